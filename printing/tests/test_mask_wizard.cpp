// The mask designer driven by mouse events: controls drawn and dragged, their properties edited,
// the mask kept on OK and reopened equal, controls copied between designers in their clipboard
// format, and a mask the mask control would refuse not kept.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "printing/F_MaskWizard.h"
#include "printing/M_Print.h"
#include "printing/tests/PrintingTestKit.h"

namespace korvi {
namespace {

void MaskSend(QWidget* W, QEvent::Type Type, QPoint At, Qt::MouseButtons Buttons) {
  QMouseEvent e(Type, QPointF(At), W->mapToGlobal(QPointF(At)), Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                Buttons, Qt::NoModifier);
  QApplication::sendEvent(W, &e);
}

void MaskDrag(QWidget* W, QPoint From, QPoint To) {
  MaskSend(W, QEvent::MouseButtonPress, From, Qt::LeftButton);
  MaskSend(W, QEvent::MouseMove, (From + To) / 2, Qt::LeftButton);
  MaskSend(W, QEvent::MouseMove, To, Qt::LeftButton);
  MaskSend(W, QEvent::MouseButtonRelease, To, Qt::NoButton);
}

QPushButton* PlaceButton(TfrmMaskWizard& D, const char* Kind) {
  return D.findChild<QPushButton*>(QStringLiteral("Place_") + QString::fromLatin1(Kind));
}

using MaskWizard = printingtest::PrintingFixture;

TEST_F(MaskWizard, MouseMadeMaskIsKeptAndReopensEqual) {
  TDbMask start;
  start.Title = "Strom";
  start.Width = 400;
  start.Height = 200;
  TfrmMaskWizard d(start, Table);
  d.show();
  QWidget* canvas = d.Canvas();

  // A line edit drawn as a frame, then given its field.
  QTest::mouseClick(PlaceButton(d, "edit"), Qt::LeftButton);
  EXPECT_EQ(d.Placing(), mckEdit);
  MaskDrag(canvas, QPoint(120, 20), QPoint(320, 42));
  EXPECT_EQ(d.Placing(), -1);
  ASSERT_EQ(d.Mask().Controls.size(), 1u);
  const TMaskControl& edit = d.Mask().Controls[0];
  EXPECT_EQ(edit.Kind, mckEdit);
  EXPECT_EQ(edit.Left, 120);
  EXPECT_EQ(edit.Top, 20);
  EXPECT_EQ(edit.Width, 200);
  EXPECT_EQ(edit.Height, 22);
  EXPECT_EQ(edit.Field, "Id");  // the first field until another is chosen
  d.FieldBox()->setCurrentIndex(d.FieldBox()->findText(QStringLiteral("Name")));
  EXPECT_EQ(edit.Field, "Name");

  // A label by a click, its text, dragged to the left.
  QTest::mouseClick(PlaceButton(d, "label"), Qt::LeftButton);
  MaskSend(canvas, QEvent::MouseButtonPress, QPoint(40, 24), Qt::LeftButton);
  MaskSend(canvas, QEvent::MouseButtonRelease, QPoint(40, 24), Qt::NoButton);
  ASSERT_EQ(d.Mask().Controls.size(), 2u);
  EXPECT_EQ(d.Selected(), 1);
  d.TextEdit()->setText(QStringLiteral("Název stromu"));
  MaskDrag(canvas, QPoint(50, 30), QPoint(14, 30));
  const TMaskControl& label = d.Mask().Controls[1];
  EXPECT_EQ(label.Caption, "Název stromu");
  EXPECT_EQ(label.Left, 4);
  EXPECT_EQ(label.Top, 24);
  EXPECT_EQ(label.Field, "");

  // A combo with its items typed in.
  QTest::mouseClick(PlaceButton(d, "combo"), Qt::LeftButton);
  MaskDrag(canvas, QPoint(120, 60), QPoint(250, 82));
  d.FieldBox()->setCurrentIndex(d.FieldBox()->findText(QStringLiteral("Height")));
  d.ItemsEdit()->setText(QStringLiteral("5=nízký;10=střední\\;vysoký"));
  ASSERT_EQ(d.Mask().Controls.size(), 3u);
  EXPECT_EQ(d.Mask().Controls[2].Items,
            (std::vector<std::pair<std::string, std::string>>{{"5", "nízký"}, {"10", "střední;vysoký"}}));
  d.ReadOnlyBox()->click();
  EXPECT_TRUE(d.Mask().Controls[2].ReadOnly);

  // OK keeps it; the kept mask reads back equal and reopens equal.
  QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  const TDbMask kept = d.Mask();
  TDbMask back;
  std::string error;
  ASSERT_TRUE(DbMaskFromXml(DbMaskToXml(kept), back, error)) << error;
  EXPECT_EQ(back, kept);
  TfrmMaskWizard again(back, Table);
  EXPECT_EQ(again.Mask(), kept);
  again.Select(2);
  EXPECT_EQ(again.ItemsEdit()->text().toStdString(), "5=nízký;10=střední\\;vysoký");
  EXPECT_TRUE(again.ReadOnlyBox()->isChecked());

  // Copied into another designer through the clipboard.
  TDbMask other;
  other.Width = 300;
  other.Height = 100;
  TfrmMaskWizard target(other, Table);
  again.Select(0);
  QTest::keyClick(&again, Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(&target, Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(target.Mask().Controls.size(), 1u);
  EXPECT_EQ(target.Mask().Controls[0].Field, "Name");
  EXPECT_LE(target.Mask().Controls[0].Left + target.Mask().Controls[0].Width, 300);
  EXPECT_TRUE(CheckDbMask(target.Mask(), error)) << error;
}

TEST_F(MaskWizard, AMaskTheControlWouldRefuseIsNotKept) {
  TDbMask m;
  TMaskControl check;
  check.Kind = mckCheck;
  check.Field = "Name";  // a text shown as a check box
  m.Controls = {check};
  TfrmMaskWizard d(m, Table);
  const int errors = LogCounter(mtErr);
  EXPECT_FALSE(d.Accept());
  EXPECT_EQ(LogCounter(mtErr), errors + 1);
  // Execute answers false and leaves the caller's mask when the designer is cancelled.
  QTimer::singleShot(0, [] {
    if (auto* w = dynamic_cast<TfrmMaskWizard*>(QApplication::activeModalWidget())) w->reject();
  });
  TDbMask mine = m;
  EXPECT_FALSE(TfrmMaskWizard::Execute(mine, Table));
  EXPECT_EQ(mine, m);
}

}  // namespace
}  // namespace korvi
