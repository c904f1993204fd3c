// The family combo box: read-only mode, the flat button and its arrow, state colours.

#include <gtest/gtest.h>

#include <QAbstractItemView>

#include "ui/crComboBox.h"
#include "ui/tests/crTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class crComboBoxTest : public ::testing::Test {
protected:
  THost host;
  TcrComboBox* combo = new TcrComboBox(host);
  void SetUp() override {
    combo->SetItems({"jedna", "dva", "tři"});
    combo->SetItemIndex(0);
    combo->move(10, 10);
    combo->show();
  }
  QPoint ArrowTip(bool open) const {
    QRect b = combo->ButtonRect().adjusted(-1, 0, 1, 0);
    int mx = b.left() + b.width() / 2, y0 = b.top() + b.height() / 2 - 1;
    return open ? QPoint(mx, y0) : QPoint(mx, y0 + 2);
  }
};

TEST_F(crComboBoxTest, NewComboHasTheFamilyDefaults) {
  EXPECT_EQ(combo->Style(), csOwnerDrawFixed);
  EXPECT_FALSE(combo->isEditable());
  EXPECT_EQ(combo->font().family(), "Verdana");
  EXPECT_EQ(combo->DropDownCount(), 8);
  EXPECT_EQ(combo->height(), QFontMetrics(combo->font()).height() + 6);
}

TEST_F(crComboBoxTest, ReadOnlyComboKeepsItsSelection) {
  combo->SetReadOnly(true);
  int drops = 0, changes = 0;
  combo->OnDropDown = [&](QObject*) { ++drops; };
  combo->OnChange = [&](QObject*) { ++changes; };
  QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(20, combo->height() / 2));
  EXPECT_TRUE(combo->hasFocus());  // the click only gives the focus
  EXPECT_FALSE(combo->view()->isVisible());
  EXPECT_FALSE(combo->DroppedDown());
  for (Qt::Key k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Home, Qt::Key_Right})
    Key(combo, k);
  Type(combo, "d");
  Key(combo, Qt::Key_Down, Qt::AltModifier);  // the platform's own key for opening the list
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_FALSE(combo->view()->isVisible());
  EXPECT_EQ(drops, 0);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(combo->Color(), RGBToColor(248, 248, 248));
  // Editable styles: the text part refuses typing too.
  combo->SetStyle(csDropDown);
  combo->lineEdit()->setFocus();
  Type(combo->lineEdit(), "x");
  EXPECT_EQ(combo->Text(), "jedna");
}

TEST_F(crComboBoxTest, EditableComboKeepsTheTextClearOfTheButton) {
  combo->SetStyle(csDropDown);
  combo->resize(150, combo->height());
  QApplication::processEvents();
  ASSERT_TRUE(combo->lineEdit());
  EXPECT_EQ(combo->lineEdit()->geometry(),
            QRect(3, 3, 150 - combo->ButtonWidth() - 8, combo->height() - 6));
}

TEST_F(crComboBoxTest, UserChoiceFiresTheEvents) {
  std::vector<std::string> events;
  combo->OnDropDown = [&](QObject*) { events.push_back("drop"); };
  combo->OnChange = [&](QObject*) { events.push_back("change " + combo->Text()); };
  combo->OnCloseUp = [&](QObject*) { events.push_back("closeup"); };
  THost::Focus(combo);
  combo->showPopup();
  EXPECT_TRUE(combo->DroppedDown());
  EXPECT_EQ(Pixel(combo, ArrowTip(true).x(), ArrowTip(true).y()), QColor(Qt::black));
  QModelIndex second = combo->view()->model()->index(1, 0);
  QTest::mouseClick(combo->view()->viewport(), Qt::LeftButton, {},
                    combo->view()->visualRect(second).center());
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_FALSE(combo->DroppedDown());
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front(), "drop");
  EXPECT_NE(std::find(events.begin(), events.end(), "change dva"), events.end());
  // A programmatic change fires nothing.
  events.clear();
  combo->SetItemIndex(2);
  EXPECT_TRUE(events.empty());
}

TEST_F(crComboBoxTest, ArrowPointsDownWhileClosed) {
  QImage img = combo->grab().toImage();
  QPoint tip = ArrowTip(false);
  EXPECT_EQ(img.pixelColor(tip), QColor(Qt::black));
  EXPECT_EQ(img.pixelColor(tip.x() - 2, tip.y()), Rgb(217, 214, 197));  // the button face
  EXPECT_EQ(img.pixelColor(combo->width() - 1, 0), Rgb(160, 150, 131));  // button frame
}

TEST_F(crComboBoxTest, DisabledComboShowsAGreyArrowWithAWhiteShadow) {
  combo->setEnabled(false);
  QImage img = combo->grab().toImage();
  QPoint tip = ArrowTip(false);
  EXPECT_EQ(img.pixelColor(tip), Rgb(128, 128, 128));
  EXPECT_EQ(img.pixelColor(tip + QPoint(1, 1)), QColor(Qt::white));
  EXPECT_EQ(combo->Color(), RGBToColor(228, 225, 220));
  EXPECT_EQ(img.pixelColor(5, combo->height() / 2), Rgb(228, 225, 220));
}

TEST_F(crComboBoxTest, RequiredComboShowsTheRequiredColour) {
  combo->SetIndicateAsRequired(true);
  combo->SetItemIndex(-1);
  QImage img = combo->grab().toImage();
  EXPECT_EQ(img.pixelColor(8, combo->height() / 2), Rgb(255, 255, 231));
  EXPECT_EQ(img.pixelColor(0, 0), Rgb(160, 150, 131));
  THost::Focus(combo);
  EXPECT_EQ(combo->Color(), RGBToColor(255, 255, 231));
}

}  // namespace
