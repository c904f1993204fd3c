// The mask designer driven by mouse events: controls drawn and dragged, their properties edited,
// the mask kept on OK and reopened equal, controls copied between designers in their clipboard
// format, and a mask the mask control would refuse not kept; the designer over a table or a query
// of a database, keeping its mask as a template of a group under the name it is given.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <map>
#include <tuple>

#include "dbaccess/tables/S_Template.h"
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

// The template store of the designer's masks, in memory.
class TMaskTemplates : public virtual ITemplateMgr, public virtual TInterfacedObject {
public:
  using TKey = std::tuple<TTemplateMode, std::string, TTemplateAccess, std::string>;
  void Activate() override {}
  void Deactivate() override {}
  void RegisterRights(const Ref<IRightsReg>&) override {}
  bool HasRight(TTemplateMode, TTemplateAccess) override { return true; }
  bool HasRight(TTemplateMode) override { return true; }
  bool Exists(TTemplateMode M, const std::string& G, TTemplateAccess A, const std::string& N) override {
    return Data.count({M, G, A, N}) > 0;
  }
  bool Read(TTemplateMode M, const std::string& G, TTemplateAccess A, const std::string& N, std::string& D) override {
    const auto it = Data.find({M, G, A, N});
    if (it == Data.end()) return false;
    D = it->second;
    return true;
  }
  bool Read(TTemplateMode, const std::string&, TTemplateCfg&) override { return false; }
  bool Write(TTemplateMode M, const std::string& G, TTemplateAccess A, const std::string& N, const std::string& D,
             bool) override {
    if (RefuseWrites) return false;
    Data[{M, G, A, N}] = D;
    return true;
  }
  bool Delete(TTemplateMode, const std::string&, TTemplateAccess, const std::string&) override { return false; }
  void ListNames(TTemplateMode, const std::string&, TTemplateAccess, TStringList&) override {}
  int Count(TTemplateMode, const std::string&, TTemplateAccess) override { return static_cast<int>(Data.size()); }
  std::string Default(TTemplateMode, const std::string&) override { return {}; }
  std::string DefaultFactory(TTemplateMode, const std::string&) override { return {}; }
  void RegisterTemplate(TTemplateMode, const std::string&, const std::string&, const std::string&, bool) override {}
  std::map<TKey, std::string> Data;
  bool RefuseWrites = false;
};

class MaskWizardStore : public printingtest::PrintingFixture {
protected:
  void SetUp() override {
    PrintingFixture::SetUp();
    Store = MakeRef<TMaskTemplates>();
    Registry->SetTemplate(Store);
  }
  void TearDown() override {
    Registry->SetTemplate(nullptr);
    Store = nullptr;
    PrintingFixture::TearDown();
  }
  TDbMask Stored(const std::string& Name) {
    TDbMask m;
    std::string xml, error;
    EXPECT_TRUE(Store->Read(tmDbMask, "SGF", tacCommon, Name, xml)) << Name;
    EXPECT_TRUE(DbMaskFromXml(xml, m, error)) << error;
    return m;
  }
  // The designer as the user sees it: Body acts on it once it is shown.
  bool Design(std::string& Name, const std::string& Source, std::function<void(TfrmMaskWizard&)> Body) {
    OnModal<TfrmMaskWizard>(std::move(Body));
    return TfrmMaskWizard::Execute("SGF", Name, "", Source, "DATA", "eng");
  }
  static QStringList Fields(TfrmMaskWizard& D) {
    QStringList names;
    for (int i = 0; i < D.FieldBox()->count(); ++i) names << D.FieldBox()->itemText(i);
    return names;
  }
  Ref<TMaskTemplates> Store;
};

TEST_F(MaskWizardStore, AMaskDesignedOverATableIsSavedUnderItsNameAndReopened) {
  std::string name = "pasport";
  QStringList fields;
  EXPECT_TRUE(Design(name, "Trees", [&](TfrmMaskWizard& d) {
    fields = Fields(d);
    EXPECT_TRUE(d.NameEdit()->isVisible());
    EXPECT_EQ(d.NameEdit()->text(), QStringLiteral("pasport"));
    QTest::mouseClick(PlaceButton(d, "edit"), Qt::LeftButton);
    MaskDrag(d.Canvas(), QPoint(40, 30), QPoint(40, 30));
    d.FieldBox()->setCurrentText(QStringLiteral("Name"));
    // The designer may give the mask another name.
    d.NameEdit()->setText(QStringLiteral("  stromy  "));
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  }));
  EXPECT_EQ(fields, (QStringList{"Id", "Name", "Height"}));
  EXPECT_EQ(name, "stromy");
  EXPECT_FALSE(Store->Exists(tmDbMask, "SGF", tacCommon, "pasport"));
  const TDbMask saved = Stored("stromy");
  EXPECT_EQ(saved.Title, "stromy");
  ASSERT_EQ(saved.Controls.size(), 1u);
  EXPECT_EQ(saved.Controls[0].Field, "Name");
  EXPECT_EQ(saved.Controls[0].Left, 40);

  // Opened again it starts from the template; a cancelled designer keeps name and template.
  std::size_t controls = 0;
  EXPECT_FALSE(Design(name, "Trees", [&](TfrmMaskWizard& d) {
    controls = d.Mask().Controls.size();
    d.DeleteSelected();
    d.Select(0);
    d.DeleteSelected();
  }));
  EXPECT_EQ(controls, 1u);
  EXPECT_EQ(name, "stromy");
  EXPECT_EQ(Stored("stromy"), saved);
}

TEST_F(MaskWizardStore, WithoutANameOrAWritableStoreOrOverAnotherMaskNothingIsSavedAndTheDesignerStays) {
  for (const bool refuse : {false, true}) {
    Store->RefuseWrites = refuse;
    std::string name = refuse ? "pasport" : "";
    bool stayed = false;
    const int before = LogCounter(refuse ? mtErr : mtWrn);
    EXPECT_FALSE(Design(name, "Trees", [&](TfrmMaskWizard& d) {
      QTest::mouseClick(d.OkButton(), Qt::LeftButton);
      stayed = d.isVisible();
    }));
    EXPECT_TRUE(stayed) << refuse;
    EXPECT_EQ(LogCounter(refuse ? mtErr : mtWrn), before + 1) << refuse;
    EXPECT_TRUE(Store->Data.empty());
    EXPECT_EQ(name, refuse ? "pasport" : "");
  }
  // Another mask's name is taken only when the user agrees to replace that mask (here: not).
  Store->RefuseWrites = false;
  Store->Data[{tmDbMask, "SGF", tacCommon, "jiny"}] = "jina maska";
  std::string name = "pasport";
  bool stayed = false;
  EXPECT_FALSE(Design(name, "Trees", [&](TfrmMaskWizard& d) {
    d.NameEdit()->setText(QStringLiteral("jiny"));
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    stayed = d.isVisible();
  }));
  EXPECT_TRUE(stayed);
  EXPECT_EQ(name, "pasport");
  EXPECT_EQ(Store->Data.size(), 1u);
  EXPECT_EQ((Store->Data[{tmDbMask, "SGF", tacCommon, "jiny"}]), "jina maska");
}

TEST_F(MaskWizardStore, AQueryGivesItsColumnsAndOnlyOneSelectIsRun) {
  std::string name = "dotaz";
  QStringList fields;
  EXPECT_TRUE(Design(name, "SELECT Id, Name FROM Trees WHERE Id = %NUMBER%", [&](TfrmMaskWizard& d) {
    fields = Fields(d);
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  }));
  EXPECT_EQ(fields, (QStringList{"Id", "Name"}));
  EXPECT_TRUE(Store->Exists(tmDbMask, "SGF", tacCommon, "dotaz"));

  // Texts that are no single SELECT, and a table that is not there, open no designer.
  const int rows = Table->GetRecordCount();
  for (const char* source : {"DELETE FROM Trees WHERE Id > 0 OR Name = 'SELECT'", "SELECT Id FROM Trees; DELETE FROM Trees",
                             "SELECT Id, Name INTO Kopie FROM Trees", "Chybi"}) {
    std::string n = "jiny";
    const int errors = LogCounter(mtErr);
    bool opened = false;
    QTimer::singleShot(0, [&opened] {
      if (auto* w = dynamic_cast<TfrmMaskWizard*>(QApplication::activeModalWidget())) {
        opened = true;
        w->reject();
      }
    });
    EXPECT_FALSE(TfrmMaskWizard::Execute("SGF", n, "", source, "DATA", "eng")) << source;
    QApplication::processEvents();
    EXPECT_FALSE(opened) << source;
    EXPECT_EQ(LogCounter(mtErr), errors + 1) << source;
    EXPECT_EQ(n, "jiny");
  }
  EXPECT_EQ(Table->GetRecordCount(), rows);
  EXPECT_FALSE(Store->Exists(tmDbMask, "SGF", tacCommon, "jiny"));
}

}  // namespace
}  // namespace korvi
