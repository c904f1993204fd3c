// The colour and display-mode items of the attribute toolbar, offscreen, picked with real mouse
// clicks: the grid's rows and columns from the colour count, programmatic selection that raises no
// change against a user's pick that raises one, the own-colour cell "neměnit" against the colours,
// the item's square (colour, cross, disabled frame), the cell hints, and the picture drop-down.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "base/T_GrfObject.h"
#include "modes/edit/Tb_GrfAttrItems.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

// A palette of 20 colours: index i is 0x0000ii with the name "barva i".
void Info(TGrfAttrComboColorPalette*, int Index, unsigned& Color, std::string& Name) {
  Color = 0x010000u * unsigned(Index) + 0x0000FFu;
  Name = "barva " + std::to_string(Index);
}

class AttrItems : public ::testing::Test {
protected:
  void SetUp() override {
    Bar = std::make_unique<QToolBar>();
    Bar->resize(400, 40);
    Bar->show();
  }
  void TearDown() override { Bar.reset(); }

  template <class T>
  T* Palette(int Count, int Cols) {
    auto* p = new T(Bar.get());
    p->OnGetColorInfo = Info;
    p->OnChange = [this](QObject*) { ++Changes; };
    p->SetColorCount(Count);
    p->SetColCountValue(Cols);
    Bar->addAction(p);
    QApplication::processEvents();
    return p;
  }
  // The user opens the drop-down with the item's button and clicks the cell.
  void Pick(TGrfAttrComboColorPalette* P, int Col, int Row) {
    QTest::mouseClick(P->Button(), Qt::LeftButton);
    ASSERT_TRUE(P->DropDown()->isVisible());
    QTest::mouseClick(P->Palette(), Qt::LeftButton, Qt::NoModifier, P->Palette()->CellRect(Col, Row).center());
  }

  std::unique_ptr<QToolBar> Bar;
  int Changes = 0;
};

TEST_F(AttrItems, TheGridHasTheRowsItsColoursNeed) {
  struct TCase {
    int Count, Cols, Rows, ExpectedCols;
  } cases[] = {
      {20, 8, 3, 8}, {16, 8, 2, 8}, {1, 8, 1, 8}, {0, 8, 0, 8}, {20, 0, 0, 0}, {7, 3, 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Count) + " / " + std::to_string(c.Cols));
    auto* p = Palette<TGrfAttrComboColorPalette>(c.Count, c.Cols);
    EXPECT_EQ(p->Palette()->RowCount(), c.Rows);
    EXPECT_EQ(p->ColCount(), c.ExpectedCols);
    EXPECT_EQ(p->ColorCount(), c.Count);
  }
}

TEST_F(AttrItems, OnlyTheUsersPickRaisesAChange) {
  auto* p = Palette<TGrfAttrComboColorPalette>(20, 8);
  EXPECT_EQ(p->ColorIndex(), -1);
  p->PutColorIndex(11);
  EXPECT_EQ(p->ColorIndex(), 11);
  EXPECT_EQ(p->Palette()->SelectedCol(), 3);
  EXPECT_EQ(p->Palette()->SelectedRow(), 1);
  p->PutColorIndex(11);
  EXPECT_EQ(Changes, 0) << "programmatic selection, also of the index already selected";
  EXPECT_FALSE(p->IsDropDown());

  Pick(p, 2, 2);
  EXPECT_TRUE(p->IsDropDown());
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(p->ColorIndex(), 18);
  EXPECT_EQ(p->Color(), 0x1200FFu);
  EXPECT_EQ(p->ColorName(), "barva 18");
  EXPECT_FALSE(p->DropDown()->isVisible()) << "the pick closes the drop-down";

  // A cell past the colours (the fourth row has none) is empty and picks nothing.
  QTest::mouseClick(p->Button(), Qt::LeftButton);
  QTest::mouseClick(p->Palette(), Qt::LeftButton, Qt::NoModifier, p->Palette()->CellRect(5, 2).center());
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(p->ColorIndex(), 18);
}

TEST_F(AttrItems, TheOwnColourCellAndTheColoursExcludeEachOther) {
  auto* p = Palette<TGrfAttrComboOwnColorPalette>(20, 8);
  p->PutColorIndex(-1);
  EXPECT_TRUE(p->OwnPalette()->Selected());
  EXPECT_EQ(p->ColorIndex(), -1);
  EXPECT_EQ(Changes, 0);
  EXPECT_EQ(p->OwnPalette()->CellWidth(), 8 * 16 + 8 + 2);

  Pick(p, 4, 0);
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(p->ColorIndex(), 4);
  EXPECT_FALSE(p->OwnPalette()->Selected()) << "a colour deselects \"neměnit\"";

  QTest::mouseClick(p->Button(), Qt::LeftButton);
  QTest::mouseClick(p->OwnPalette(), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
  EXPECT_EQ(Changes, 2);
  EXPECT_EQ(p->ColorIndex(), -1);
  EXPECT_EQ(p->Palette()->SelectedCol(), -1) << "\"neměnit\" deselects every colour";
  EXPECT_EQ(p->OwnPalette()->toolTip().toStdString(), "Neměnit");

  p->PutColorIndex(7);
  EXPECT_FALSE(p->OwnPalette()->Selected());
  EXPECT_EQ(p->ColorIndex(), 7);
  EXPECT_EQ(Changes, 2);
}

TEST_F(AttrItems, TheSquareShowsTheColourACrossOrADisabledFrame) {
  auto* p = Palette<TGrfAttrComboOwnColorPalette>(20, 8);
  const int mid = 16 / 2;  // the picture is 16 pixels at 100 %
  p->PutColorIndex(3);
  QImage img = p->ItemImage();
  EXPECT_EQ(img.pixel(mid, mid) & 0xFFFFFF, 0x0300FFu) << "filled with the colour";
  EXPECT_EQ(QColor(img.pixel(2, 2)).rgb() & 0xFFFFFF, 0x808080u) << "inside a grey frame";

  p->PutColorIndex(-1);
  img = p->ItemImage();
  EXPECT_EQ(img.pixel(mid, mid) & 0xFFFFFF, 0x808080u) << "the grey cross of the definition's colour";
  EXPECT_EQ(qAlpha(img.pixel(mid, 4)), 0) << "beside the cross nothing is painted";

  p->setEnabled(false);
  img = p->ItemImage();
  EXPECT_EQ(qAlpha(img.pixel(mid, mid)), 0) << "a disabled item shows only its frame";
  EXPECT_NE(qAlpha(img.pixel(2, 2)), 0);
  EXPECT_FALSE(p->Button()->isEnabled());
}

TEST_F(AttrItems, CellHintsNameTheIndexTheColourAndItsHexadecimalValue) {
  auto* p = Palette<TGrfAttrComboColorPalette>(20, 8);
  // Written as the system's colour values, red in the low byte.
  EXPECT_EQ(p->CellHint(10), "Barva (10 - barva 10 $FF000A)");
  EXPECT_EQ(p->CellHint(0), "Barva (0 - barva 0 $FF0000)");
}

TEST_F(AttrItems, TheDropDownSelectsAnEntryAndShowsItsPicture) {
  auto* d = new TGrfAttrDropDownItem(Bar.get());
  d->SetCount(3);
  const int images[3] = {19, 15, 220};
  d->OnGetImageIndex = [&](QObject*, int Index, int& Image) { Image = images[Index]; };
  std::vector<int> changes;
  d->OnChange = [&](QObject*) { changes.push_back(d->ItemIndex()); };
  for (int i = 0; i < 3; ++i) d->SetEntryHint(i, std::string(DisplayModeCaptions[i]));
  d->SetEntryVisible(0, false);
  Bar->addAction(d);
  QApplication::processEvents();
  d->SetItemIndex(1);
  EXPECT_EQ(d->ImageIndex(), 15);
  EXPECT_EQ(changes, std::vector<int>{1});

  QTest::mouseClick(d->Button(), Qt::LeftButton);
  ASSERT_TRUE(d->DropDown()->isVisible());
  EXPECT_FALSE(d->Entry(0)->isVisible()) << "a hidden entry is not offered";
  EXPECT_EQ(d->Entry(2)->property("ImageIndex").toInt(), 220);
  QTest::mouseClick(d->Entry(2), Qt::LeftButton);
  EXPECT_EQ(d->ItemIndex(), 2);
  EXPECT_TRUE(d->Entry(2)->isChecked());
  EXPECT_FALSE(d->Entry(1)->isChecked()) << "one entry at a time";
  EXPECT_EQ(d->ImageIndex(), 220);
  EXPECT_EQ(changes, (std::vector<int>{1, 2}));
  EXPECT_FALSE(d->DropDown()->isVisible());
  EXPECT_EQ(d->Button()->toolTip().toStdString(), "uživatelský");
  d->SetItemIndex(7);
  EXPECT_EQ(d->ItemIndex(), 2) << "an index past the entries selects nothing";
}

}  // namespace
}  // namespace korvi
