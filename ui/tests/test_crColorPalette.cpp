// The colour palette button and its drop-down.

#include <gtest/gtest.h>

#include "ui/crColorPalette.h"
#include "ui/tests/crTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class crColorPaletteTest : public ::testing::Test {
protected:
  THost host;
  TColorPaletteButton* btn = new TColorPaletteButton(host);
  std::vector<std::string> events;
  void SetUp() override {
    btn->move(20, 20);
    btn->show();
    btn->SetPaletteCount(10);
    for (int i = 0; i < 10; ++i) {
      btn->SetPaletteColor(i, 0xFF000000u | static_cast<std::uint32_t>(i * 0x101010));
      btn->SetPaletteName(i, "barva " + std::to_string(i));
    }
    btn->SetColumnCount(8);
    btn->OnChange = [this](QObject*) { events.push_back("change " + std::to_string(btn->ColorIndex())); };
    btn->OnDefaultSelect = [this](QObject*) { events.push_back("default"); };
    btn->OnDropChanged = [this](QObject*) { events.push_back(btn->DroppedDown() ? "opened" : "closed"); };
  }
  void TearDown() override {
    if (btn->DroppedDown()) btn->SetDroppedDown(false);
    btn->OnChange = nullptr;
    btn->OnDefaultSelect = nullptr;
    btn->OnDropChanged = nullptr;
  }
  TColorPopup* Pop() const { return btn->ColorPopup(); }
  void OpenByArrow() {
    QTest::mouseClick(btn, Qt::LeftButton, {}, QPoint(btn->width() - 4, btn->height() / 2));
  }
};

TEST_F(crColorPaletteTest, DefaultsOfANewButton) {
  TColorPaletteButton b;
  EXPECT_EQ(b.size(), QSize(45, 19));
  EXPECT_EQ(b.PaletteCount(), 1);
  EXPECT_EQ(b.ColorIndex(), 0);
  EXPECT_EQ(b.DropDownWidth(), 13);
  EXPECT_EQ(b.ColumnCount(), 8);
  EXPECT_EQ(b.ColorPopup()->pos().x(), -1000);
  b.SetPaletteCount(0);  // ignored
  EXPECT_EQ(b.PaletteCount(), 1);
  b.SetPaletteCount(3);
  EXPECT_EQ(b.GetPaletteColor(2), 0xFF000000u);
  EXPECT_EQ(b.GetPaletteName(2), "");
  b.SetMargin(-5);
  EXPECT_EQ(b.Margin(), -1);
  b.SetPopupSpacing(-3);
  EXPECT_EQ(b.PopupSpacing(), 0);
}

TEST_F(crColorPaletteTest, GridGeometryAndKeys) {
  EXPECT_EQ(Pop()->RowCount(), 2);
  EXPECT_EQ(Pop()->CellRect(9), QRect(1 * 18 + 2, 18 + 4, 18, 18));
  EXPECT_EQ(Pop()->HitTest(Pop()->CellRect(9).center()), 9);
  EXPECT_EQ(Pop()->HitTest(QPoint(7 * 18 + 8, 18 + 12)), NoCell);  // cell 15 does not exist
  // Right from the last cell: the custom entry, else the default, else the first cell.
  Pop()->SetHoverIndex(9);
  Pop()->Navigate(Qt::Key_Right);
  EXPECT_EQ(Pop()->HoverIndex(), 0);
  btn->SetDefaultText("Automaticky");
  Pop()->SetHoverIndex(9);
  Pop()->Navigate(Qt::Key_Right);
  EXPECT_EQ(Pop()->HoverIndex(), DefaultCell);
  btn->SetCustomText("Jiná...");
  Pop()->SetHoverIndex(9);
  Pop()->Navigate(Qt::Key_Right);
  EXPECT_EQ(Pop()->HoverIndex(), CustomCell);
  Pop()->Navigate(Qt::Key_Right);
  EXPECT_EQ(Pop()->HoverIndex(), DefaultCell);
  Pop()->Navigate(Qt::Key_Right);
  EXPECT_EQ(Pop()->HoverIndex(), 0);
  Pop()->Navigate(Qt::Key_Left);
  EXPECT_EQ(Pop()->HoverIndex(), DefaultCell);
  Pop()->SetHoverIndex(8);
  Pop()->Navigate(Qt::Key_Up);
  EXPECT_EQ(Pop()->HoverIndex(), 0);
  Pop()->Navigate(Qt::Key_Up);
  EXPECT_EQ(Pop()->HoverIndex(), DefaultCell);
  Pop()->SetHoverIndex(3);
  Pop()->Navigate(Qt::Key_Down);
  EXPECT_EQ(Pop()->HoverIndex(), CustomCell);  // past the end of the palette
  // With a default entry the grid moves below it.
  EXPECT_EQ(Pop()->CellRect(0).top(), Pop()->DefaultTextRect().bottom() + 1);
}

TEST_F(crColorPaletteTest, ChoosingACellWithTheMouse) {
  OpenByArrow();
  ASSERT_TRUE(btn->DroppedDown());
  ASSERT_TRUE(Pop()->isVisible());
  EXPECT_EQ(Pop()->SelectedIndex(), 0);
  EXPECT_EQ(Pop()->pos(), btn->mapToGlobal(QPoint(-1, btn->height())));
  QTest::mouseMove(Pop(), Pop()->CellRect(5).center());
  QTest::mouseClick(Pop(), Qt::LeftButton, {}, Pop()->CellRect(5).center());
  EXPECT_FALSE(btn->DroppedDown());
  EXPECT_FALSE(Pop()->isVisible());
  EXPECT_EQ(btn->ColorIndex(), 5);
  EXPECT_EQ(events, (std::vector<std::string>{"opened", "change 5", "closed"}));
}

TEST_F(crColorPaletteTest, EnterWithNothingUnderThePointerSelectsTheDefault) {
  OpenByArrow();
  Pop()->SetHoverIndex(NoCell);
  Key(Pop(), Qt::Key_Return);
  EXPECT_EQ(events, (std::vector<std::string>{"opened", "default", "closed"}));
  events.clear();
  OpenByArrow();
  Pop()->Navigate(Qt::Key_Right);  // from the selected cell 0 to 1
  Key(Pop(), Qt::Key_Space);
  EXPECT_EQ(btn->ColorIndex(), 1);
  events.clear();
  OpenByArrow();
  Key(Pop(), Qt::Key_Escape);
  EXPECT_EQ(events, (std::vector<std::string>{"opened", "closed"}));
  EXPECT_EQ(btn->ColorIndex(), 1);
}

TEST_F(crColorPaletteTest, ColorIndexRules) {
  btn->SetColorIndex(0);
  EXPECT_TRUE(events.empty());  // unchanged: no OnChange
  OpenByArrow();
  btn->SetColorIndex(4);
  EXPECT_EQ(Pop()->SelectedIndex(), 4);  // the mark follows while open
  btn->SetDroppedDown(false);
  // -1 draws the no-colour mark; the open drop-down then shows the default entry.
  btn->SetDefaultText("Žádná");
  btn->SetColorIndex(-1);
  const QRect ind = btn->IndicatorRect();
  EXPECT_EQ(Pixel(btn, ind.left(), ind.top()), Rgb(128, 128, 128));
  OpenByArrow();
  EXPECT_EQ(Pop()->SelectedIndex(), NoCell);
  QImage img = Pop()->grab().toImage();
  const QRect def = Pop()->DefaultTextRect().adjusted(0, 2, 0, -2).translated(0, -2);
  EXPECT_EQ(img.pixel(def.left(), def.center().y()), Of(clHighlight).rgb());
}

TEST_F(crColorPaletteTest, RefusedDropChangingKeepsItClosed) {
  btn->OnDropChanging = [](QObject*, bool& allowed) { allowed = false; };
  OpenByArrow();
  EXPECT_FALSE(btn->DroppedDown());
  EXPECT_FALSE(Pop()->isVisible());
  EXPECT_TRUE(events.empty());
  btn->OnDropChanging = nullptr;
}

TEST_F(crColorPaletteTest, PushPartNeedsOnClick) {
  QTest::mousePress(btn, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(btn->State(), bsUp);
  QTest::mouseRelease(btn, Qt::LeftButton, {}, QPoint(5, 5));
  int clicks = 0;
  btn->OnClick = [&](QObject*) { ++clicks; };
  QTest::mousePress(btn, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(btn->State(), bsDown);
  QTest::mouseRelease(btn, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(btn->State(), bsUp);
  EXPECT_FALSE(btn->DroppedDown());
}

TEST_F(crColorPaletteTest, FaceShowsTheColourAndNewEntriesAreBlack) {
  btn->SetPaletteCount(12);
  btn->SetColorIndex(11);
  const QRect ind = btn->IndicatorRect();
  EXPECT_EQ(Pixel(btn, ind.center().x(), ind.center().y()), QColor(Qt::black));
  btn->SetPaletteColor(11, 0x00FF8000u);
  EXPECT_EQ(Pixel(btn, ind.center().x(), ind.center().y()), Rgb(255, 128, 0));
  EXPECT_EQ(Pixel(btn, 0, 0), Rgb(160, 150, 131));
  EXPECT_EQ(Pixel(btn, btn->width() - 3, 2), Rgb(217, 214, 197));
  btn->setEnabled(false);
  EXPECT_EQ(Pixel(btn, 2, 2), Rgb(228, 225, 220));
}

TEST_F(crColorPaletteTest, OpensAboveWhenItDoesNotFitBelow) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  host.get()->move(0, screen.bottom() - 60);
  QApplication::processEvents();
  OpenByArrow();
  const int buttonTop = btn->mapToGlobal(QPoint(0, 0)).y();
  EXPECT_LE(Pop()->geometry().bottom() + 1, screen.bottom() + 1);
  EXPECT_EQ(Pop()->geometry().bottom() + 1, buttonTop);
}

TEST_F(crColorPaletteTest, CustomAreaCombs) {
  btn->SetCustomText("&Jiná barva");
  OpenByArrow();
  Key(Pop(), Qt::Key_J, Qt::AltModifier);  // the custom entry's accelerator opens the area
  EXPECT_EQ(Pop()->SelectedIndex(), CustomCell);
  EXPECT_EQ(Pop()->height(), Pop()->BWCombRect().bottom() + 1 + 2 * Pop()->Margin());
  EXPECT_EQ(Pop()->ColorCombs().size(), 127u);
  EXPECT_EQ(Pop()->BWCombs().size(), 17u);
  EXPECT_EQ(Pop()->ColorCombs()[0].Color, clWhite);
  EXPECT_EQ(Pop()->BWCombs()[16].Color, clBlack);
  EXPECT_EQ(Pop()->BWCombs()[1].Color, RGBToColor(225, 225, 225));
  // A press on the outer ring's corner picks its colour; the release chooses it.
  const TCombEntry& corner = Pop()->ColorCombs()[1 + 6 * (1 + 2 + 3 + 4 + 5)];  // ring 6, magenta corner
  EXPECT_EQ(corner.Color, RGBToColor(255, 0, 255));
  const QPoint at = Pop()->ColorCombRect().topLeft() + corner.Position;
  QTest::mousePress(Pop(), Qt::LeftButton, {}, at);
  EXPECT_NE(Pop()->CustomIndex(), 0);
  QTest::mouseRelease(Pop(), Qt::LeftButton, {}, at);
  EXPECT_FALSE(btn->DroppedDown());
  EXPECT_EQ(btn->Color(), RGBToColor(255, 0, 255));
  // The intensity darkens the centre.
  Pop()->SetCenterIntensity(0.5);
  EXPECT_EQ(Pop()->ColorCombs()[0].Color, RGBToColor(128, 128, 128));
}

}  // namespace
