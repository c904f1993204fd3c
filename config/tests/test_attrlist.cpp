// The level style page and the attribute dialog: several levels edited at once keep what the
// user did not set, groups are headings only, and the changed state decides what is written.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "config/Fr_CfgAttrList.h"
#include "objects/R_PileStreams.h"
#include "ui/crValueState.h"

using namespace korvi;

namespace {

class AttrListTest : public ::testing::Test {
protected:
  void SetUp() override {
    DefaultPalette(Palette);
    Page.SetSection("Layers\\DIG\\Styles");
    Page.SetDescription("Atributy");
    Page.SetOnActivate([this](ICfgFrame* F) {
      auto* p = dynamic_cast<ICfgAttrListFrame*>(F);
      p->Items() = {"12=Skupina\\Vrstva", "5=Alej", "100001=Skupina", "7=Skupina\\Keře"};
      Page.SetPalette(Palette);
      Page.SetTypes((1u << ptDraw) | (1u << ptFill));
      Page.SetOnDefault([](int Level, TPileAttr& S) { S.LineColor = static_cast<TPaletteColor>(Level); });
    });
    Page.Activate();
    Page.show();
  }
  TPalette Palette;
  TCfgAttrListFrm Page;
};

TEST_F(AttrListTest, GroupsLevelsAndTheChangedState) {
  QTreeWidget* t = Page.Tree();
  ASSERT_EQ(t->topLevelItemCount(), 2);
  QTreeWidgetItem* group = t->topLevelItem(0);  // groups before levels
  EXPECT_EQ(group->text(0), "Skupina");
  EXPECT_TRUE(group->font(0).bold());
  EXPECT_TRUE(group->isDisabled());
  ASSERT_EQ(group->childCount(), 2);
  EXPECT_EQ(group->child(1)->text(0), "12 Vrstva");

  Ref<IMapCfgStore> cfg = NewMapCfgStorage();
  TPileAttr seven{};
  seven.FillingStyle = hsDouble;
  WritePileAttrToCfg(Ref<ICfgStorage>(cfg.get()), "Layers\\DIG\\Styles", "Style7", seven);
  Page.Load(cfg);
  QTreeWidgetItem* n5 = Page.NodeOf(5);
  EXPECT_EQ(Page.StyleOf(n5).LineColor, 5);  // the level's own default
  EXPECT_EQ(Page.ImageIndex(n5), 83);
  EXPECT_EQ(Page.ImageIndex(Page.NodeOf(7)), 82);
  EXPECT_EQ(Page.StyleOf(Page.NodeOf(7)).FillingStyle, hsDouble);
  t->scrollToItem(n5);
  const QRect r = t->visualItemRect(n5);
  QTest::mouseClick(t->viewport(), Qt::LeftButton, {},
                    QPoint(t->header()->sectionViewportPosition(1) + 8, r.center().y()));
  EXPECT_EQ(Page.ImageIndex(n5), 81);
  Ref<IMapCfgStore> out = NewMapCfgStorage();
  Page.Save(out);
  EXPECT_TRUE(out->KeyExists("Layers\\DIG\\Styles", "Style5"));
  EXPECT_FALSE(out->KeyExists("Layers\\DIG\\Styles", "Style7"));
  Page.Select();
  Page.Save(out);
  EXPECT_FALSE(out->KeyExists("Layers\\DIG\\Styles", "Style100001"));  // a group is never saved
}

TEST_F(AttrListTest, EditingTwoLevelsKeepsWhatTheyDoNotShare) {
  Page.Load(NewMapCfgStorage());  // levels 5 and 12: line colours 5 and 12
  bool shown = false;
  Page.EditDialog = [&](const std::string& D, TPileAttr& A, TXPileAttr& G, const TPalette& P, TPileTypes T,
                        const TPileAttr& Def) {
    TPileAttrDlg dlg(nullptr, D, A, G, P, T, Def);
    dlg.show();
    shown = true;
    TCfgUniFrm* f = dlg.Frame();
    EXPECT_FALSE(f->Indicator(2, 0)->Equivalent());  // the line colour differs: not given
    EXPECT_TRUE(f->Indicator(0, 0)->Equivalent());   // the line style is shared
    QWidget* style = f->ItemControl(4 + 1, 0);       // "Styl vzorku"
    style->setFocus();
    QTest::keyClick(style, Qt::Key_Down);
    QTest::keyClick(style, Qt::Key_Down);
    QTest::mouseClick(dlg.OKBtn(), Qt::LeftButton);
    dlg.Result(A, G);
    return dlg.result() == QDialog::Accepted;
  };
  Page.Tree()->clearSelection();
  Page.NodeOf(5)->setSelected(true);
  Page.NodeOf(12)->setSelected(true);
  Page.Tree()->setFocus();
  QTest::keyClick(Page.Tree(), Qt::Key_Space);
  ASSERT_TRUE(shown);
  EXPECT_EQ(Page.StyleOf(Page.NodeOf(5)).FillingStyle, hsDouble);
  EXPECT_EQ(Page.StyleOf(Page.NodeOf(12)).FillingStyle, hsDouble);
  EXPECT_EQ(Page.StyleOf(Page.NodeOf(5)).LineColor, 5);
  EXPECT_EQ(Page.StyleOf(Page.NodeOf(12)).LineColor, 12);
  EXPECT_EQ(Page.ImageIndex(Page.NodeOf(12)), 81);
  EXPECT_EQ(Page.ImageIndex(Page.NodeOf(7)), 83);
}

TEST(PileAttrDlg, RowsOfTheOfferedGroups) {
  TPalette palette;
  DefaultPalette(palette);
  TXPileAttr given{};
  TPileAttrDlg text(nullptr, "Nastavení", TPileAttr{}, given, palette, 1u << ptText, TPileAttr{});
  EXPECT_EQ(text.DesignedHeight(), 3 * 24 + 65);
  EXPECT_TRUE(text.Frame()->ItemControl(0, 0));   // "Zvětšení textů"
  EXPECT_TRUE(text.Frame()->ItemControl(1, 1));   // "Krytí textů"
  EXPECT_FALSE(text.Frame()->ItemControl(2, 0));
  TPileAttrDlg all(nullptr, "Nastavení", TPileAttr{}, given, palette, 7, TPileAttr{});
  EXPECT_EQ(all.DesignedHeight(), 14 * 24 + 65);
  EXPECT_TRUE(all.Frame()->ItemControl(11, 0));   // the text group after the fill group
}

}  // namespace
