// The dialog "Automatická tvorba" driven by keys, presses and its actions: the levels it offers
// (only those permitting automatic creation), the default rules and the grid they give, Space and
// Shift+Space and the two halves of a station cell, the in-place editor of a distance, the
// station actions with their inputs and the chainage correction's question, the check before
// confirming with the focus on the faulty cell, refused template data with the rules kept, the
// popup and the caption.

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "modes/edit/Dlg_AutoCreate.h"
#include "modes/edit/tests/LevelTestKit.h"

namespace korvi {
namespace {

using namespace leveltest;

// Level 1 allows points, level 2 lines and areas, both permit automatic creation; level 3 does
// not permit it.
class AutoCreateDialog : public TLevelFixture {
protected:
  void SetUp() override {
    TLevelFixture::SetUp();
    Layer->Levels = MakeRef<TObjLevels>();
    for (auto [n, name] : std::vector<std::pair<int, std::string>>{{1, "Stromy"}, {2, "Živé ploty"}, {3, "Archiv"}})
      Layer->Levels->AddLevel(static_cast<std::uint16_t>(n), name);
    Env = MakeRef<apptest::TEnvDouble>();
    // Automatic creation is a module of the application.
    Env->AscD->Modules.insert(amAutoCreate);
    App = MakeRef<apptest::TTestApp>(Env);
    App->RegisterLevelSections({{"ZEL", "Zeleň", "PARK"}});
    auto level = [](std::uint16_t N, std::initializer_list<TDBAction> Permit, TDroKinds Kinds) {
      TGrfAppLevelRec r;
      r.Section = "ZEL";
      r.Number = N;
      r.Name = "L" + std::to_string(N);
      r.Kinds = Kinds;
      for (TDBAction a : Permit) r.PermitActions.set(a);
      return r;
    };
    App->RegisterLevels({level(1, {dbaAutoCreate}, TDroKinds(1u << 1)),
                         level(2, {dbaAutoCreate}, TDroKinds((1u << 2) | (1u << 3))), level(3, {dbaCreate}, 0x0E)});
    Layer->AppI = App;
    Dlg = std::make_unique<TAutoCreateDlg>(Main.get());
    Dlg->Warning = [this](const std::string& Text) { Warnings.push_back(Text); };
    // A straight guide line of 30 m.
    Dlg->Setup({{1000, 2000}, {1030, 2000}}, AutoCreateWorkLevels());
    Dlg->SetTemplateData("");
    Dlg->show();
  }
  void TearDown() override {
    Dlg.reset();
    TLevelFixture::TearDown();
  }
  QTreeWidget* Tree() { return Dlg->Tree(); }
  std::string Cell(int Row, int Column) { return Tree()->topLevelItem(Row)->text(Column).toStdString(); }
  void Key(int Row, int Column, Qt::KeyboardModifiers M = Qt::NoModifier) {
    Dlg->FocusCell(Row, Column);
    QApplication::setActiveWindow(Dlg.get());
    Tree()->setFocus();
    QTest::keyClick(Tree(), Qt::Key_Space, M);
  }
  // A press on the left (start) or right (stop) half of a cell.
  void Press(int Row, int Column, bool Right) {
    QTreeWidgetItem* item = Tree()->topLevelItem(Row);
    const QRect r = Tree()->visualItemRect(item);
    const int left = Tree()->header()->sectionViewportPosition(Column);
    const int x = left + (Right ? Tree()->columnWidth(Column) * 3 / 4 : Tree()->columnWidth(Column) / 4);
    QTest::mousePress(Tree()->viewport(), Qt::LeftButton, {}, QPoint(x, r.center().y()));
    QTest::mouseRelease(Tree()->viewport(), Qt::LeftButton, {}, QPoint(x, r.center().y()));
  }
  // Stations 0, 10, 20, 30 through the input "Přidat nové staničení" with a repeat.
  void TenMetreStations() {
    Dlg->StationInput = [](double& V, double& R) {
      V = 10;
      R = 10;
      return true;
    };
    Dlg->A_StanInsert->trigger();
  }
  std::string Marks(int Rule) {
    std::string out;
    for (int s = 0; s < static_cast<int>(Dlg->Data().Stat.size()); ++s) {
      if (Dlg->Data().HasSign(Rule, s, stStart)) out += std::to_string(s) + ":S ";
      if (Dlg->Data().HasSign(Rule, s, stStop)) out += std::to_string(s) + ":E ";
    }
    return out;
  }

  Ref<apptest::TEnvDouble> Env;
  Ref<apptest::TTestApp> App;
  std::unique_ptr<TAutoCreateDlg> Dlg;
  std::vector<std::string> Warnings;
};

TEST_F(AutoCreateDialog, OnlyLevelsPermittingAutomaticCreationGiveTheDefaultRulesAndTheGrid) {
  const TAutoCreateLevels levels = AutoCreateWorkLevels();
  ASSERT_EQ(levels.Offered.size(), 2u);
  EXPECT_EQ(levels.Offered[0].Number, 1);
  EXPECT_EQ(levels.Offered[1].ShortName, "Živé ploty");
  EXPECT_EQ(levels.NameOf(3), "Archiv");
  EXPECT_EQ(levels.NameOf(9), "???");

  // One rule per level; the level of lines and areas gives a line rule.
  ASSERT_EQ(Tree()->columnCount(), 3);
  EXPECT_EQ(Tree()->headerItem()->text(2).toStdString(), "2.");
  const std::vector<std::string> rows = {"Vrstva", "Druh", "Umístění", "Odstup", "Šířka", "0", "30"};
  ASSERT_EQ(Tree()->topLevelItemCount(), static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) EXPECT_EQ(Cell(r, 0), rows[static_cast<std::size_t>(r)]);
  EXPECT_EQ(Cell(0, 1), "1 Stromy");
  EXPECT_EQ(Cell(1, 1), "Bod");
  EXPECT_EQ(Cell(0, 2), "2 Živé ploty");
  EXPECT_EQ(Cell(1, 2), "Linie");
  EXPECT_EQ(Cell(2, 2), "doprostřed");
  // The first station row is focused, in the first rule's column.
  EXPECT_EQ(Dlg->FocusedRow(), TAutoCreateDlg::StationRow0);
  EXPECT_EQ(Dlg->FocusedColumn(), 1);
  EXPECT_EQ(Dlg->windowTitle().toStdString(), "Automatická tvorba - nové předpisy");
}

TEST_F(AutoCreateDialog, SpaceShiftSpaceAndTheHalvesOfACellSetTheMarks) {
  TenMetreStations();
  ASSERT_EQ(Dlg->Data().Stat, (std::vector<double>{0, 10, 20, 30}));
  const int s0 = TAutoCreateDlg::StationRow0;
  Key(s0 + 1, 2);
  EXPECT_EQ(Marks(1), "1:S 3:E ");
  EXPECT_EQ(Cell(s0 + 1, 2), "▶ ◁");
  EXPECT_EQ(Cell(s0 + 3, 2), "  ◀");
  Key(s0 + 2, 2);
  EXPECT_EQ(Marks(1), "1:S 2:S 2:E 3:E ");
  Key(s0 + 3, 2, Qt::ShiftModifier);
  EXPECT_EQ(Marks(1), "1:S 2:E ");
  // The right half of a cell works with the stop mark, the left with the start mark.
  Press(s0 + 3, 2, true);
  EXPECT_EQ(Marks(1), "1:S 3:E ");
  Press(s0 + 1, 2, false);
  EXPECT_EQ(Marks(1), "");
  // A point rule has one mark whichever half is pressed.
  Press(s0 + 3, 1, true);
  Key(s0 + 0, 1);
  EXPECT_EQ(Marks(0), "0:S 3:S ");
  EXPECT_EQ(Cell(s0 + 3, 1), "●");
  // Space on the kind cycles the kinds the level allows.
  Key(1, 2);
  EXPECT_EQ(Cell(1, 2), "Plocha");
}

TEST_F(AutoCreateDialog, TheDistanceIsTypedInPlace) {
  Dlg->FocusCell(3, 2);
  Dlg->ToggleCell(3, 2, false);
  auto* spin = Tree()->viewport()->findChild<QDoubleSpinBox*>();
  ASSERT_TRUE(spin);
  EXPECT_EQ(spin->maximum(), 1000);
  EXPECT_EQ(spin->decimals(), 3);
  spin->setValue(2.25);
  QApplication::setActiveWindow(Dlg.get());
  spin->setFocus();
  QTest::keyClick(spin, Qt::Key_Return);
  // The view commits a typed value after the key, from its event queue.
  QApplication::processEvents();
  EXPECT_EQ(Dlg->Data().Rule[1].Distance, 2.25);
  EXPECT_EQ(Cell(3, 2), "2,25");
}

TEST_F(AutoCreateDialog, StationActionsAndTheChainageCorrection) {
  Dlg->StationInput = [](double& V, double& R) {
    V = 30;  // the end: refused
    R = 0;
    return true;
  };
  Dlg->A_StanInsert->trigger();
  EXPECT_EQ(Warnings, (std::vector<std::string>{"Staničení nelze přidat!"}));
  TenMetreStations();
  EXPECT_EQ(Tree()->topLevelItemCount(), TAutoCreateDlg::StationRow0 + 4);
  EXPECT_EQ(Cell(TAutoCreateDlg::StationRow0 + 2, 0), "20");

  int asked = 0;
  Dlg->RecalcQuestion = [&] {
    ++asked;
    return true;
  };
  Dlg->CorrectionInput = [](double& A, double& B) {
    A = 0;
    B = 60;
    return true;
  };
  Dlg->A_StanDim->trigger();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Dlg->Data().Stat, (std::vector<double>{0, 20, 40, 60}));
  EXPECT_EQ(Cell(TAutoCreateDlg::StationRow0 + 3, 0), "60");
  Dlg->CorrectionInput = [](double& A, double& B) {
    A = 50;
    B = 50;
    return true;
  };
  Dlg->A_StanDim->trigger();
  EXPECT_EQ(Warnings.back(), "Počáteční staničení nesmí být za koncovým!");
  EXPECT_EQ(Dlg->Data().StatStop, 60);

  // Deleting a station: only an inner one, focused.
  Dlg->FocusCell(TAutoCreateDlg::StationRow0, 1);
  Dlg->RefreshState();
  EXPECT_FALSE(Dlg->A_StanDelete->isEnabled());
  Dlg->FocusCell(TAutoCreateDlg::StationRow0 + 1, 1);
  Dlg->RefreshState();
  ASSERT_TRUE(Dlg->A_StanDelete->isEnabled());
  Dlg->A_StanDelete->trigger();
  EXPECT_EQ(Dlg->Data().Stat, (std::vector<double>{0, 40, 60}));
  Dlg->A_StanClear->trigger();
  EXPECT_EQ(Tree()->topLevelItemCount(), TAutoCreateDlg::StationRow0 + 2);
}

TEST_F(AutoCreateDialog, ConfirmingChecksTheRulesAndFocusesTheFaultyCell) {
  Dlg->RuleAdd();  // level 0
  Dlg->OkBtnClick();
  EXPECT_EQ(Warnings.back(), "U předpisu č. 3 není zadaná vrstva");
  EXPECT_EQ(Dlg->FocusedRow(), 0);
  EXPECT_EQ(Dlg->FocusedColumn(), 3);
  EXPECT_TRUE(Dlg->isVisible());
  Dlg->A_RuleDelete->trigger();
  ASSERT_EQ(Dlg->Data().Rule.size(), 2u);
  Dlg->OkBtnClick();
  EXPECT_EQ(Warnings.back(), "Nejsou vybrány žádné staničení");
  EXPECT_EQ(Dlg->FocusedRow(), TAutoCreateDlg::StationRow0);
  EXPECT_EQ(Dlg->FocusedColumn(), 1);
  Key(TAutoCreateDlg::StationRow0, 1);
  Dlg->OkBtnClick();
  EXPECT_EQ(Dlg->ModalResult(), mrOk);
  Ref<IXmlNode> root = Dlg->ResultDocument()->DocumentElement();
  EXPECT_EQ(root->NameCount("Rule"), 2);
  EXPECT_EQ(root->NameCount("Stat"), 2);
  EXPECT_EQ(root->Find("Sign")->ReadInteger("StatIndex", 0, -1), 0);
}

TEST_F(AutoCreateDialog, RulesActionsFollowTheFocusedColumnAndThePopupShowsWhatMayRun) {
  TenMetreStations();
  Key(TAutoCreateDlg::StationRow0 + 1, 1);
  Dlg->FocusCell(0, 0);
  Dlg->RefreshState();
  EXPECT_FALSE(Dlg->A_RuleInsert->isEnabled());
  EXPECT_FALSE(Dlg->A_SignSelectRule->isEnabled());
  Dlg->BuildPopup();
  std::vector<std::string> popup;
  for (QAction* a : Dlg->PopupMenu()->actions()) popup.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  EXPECT_EQ(popup, (std::vector<std::string>{"Přidat předpis", "Vymazat všechny předpisy", "-", "-", "Přidat staničení ..",
                                             "Odebrat všechna nepoužitá staničení",
                                             "Odebrat všechna staničení"}));
  // Inserting before rule 1 moves its marks one column to the right.
  Dlg->FocusCell(0, 1);
  Dlg->A_RuleInsert->trigger();
  EXPECT_EQ(Marks(0), "");
  EXPECT_EQ(Marks(1), "1:S ");
  EXPECT_EQ(Cell(0, 1), "0 ???");
  Dlg->FocusCell(0, 3);
  Dlg->A_SignSelectRule->trigger();
  EXPECT_EQ(Marks(2), "0:S 1:S 1:E 2:S 2:E 3:E ");
  Dlg->A_StanDeleteEmpty->trigger();
  EXPECT_EQ(Dlg->Data().Stat.size(), 4u);
  Dlg->A_SignDeselectRule->trigger();
  Dlg->A_StanDeleteEmpty->trigger();
  EXPECT_EQ(Dlg->Data().Stat, (std::vector<double>{0, 10, 30}));
  Dlg->A_RuleClear->trigger();
  EXPECT_EQ(Tree()->columnCount(), 1);
  EXPECT_FALSE(Dlg->OKBtn()->isEnabled());
}

TEST_F(AutoCreateDialog, RefusedTemplateDataKeepTheRules) {
  TBoxAnswers boxes;
  const std::vector<TAutoCreateRule> before = Dlg->Data().Rule;
  {
    TSilentModeScope loud(false);
    Dlg->SetTemplateData("<?xml version=\"1.0\"?><AutoCreate><Rule><Kind>7</Kind></Rule></AutoCreate>");
  }
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_NE(boxes.Texts[0].find("druh 7 mimo rozsah 1 až 3"), std::string::npos) << boxes.Texts[0];
  EXPECT_EQ(Dlg->Data().Rule, before);
  // Good data replace the rules and start the stations again.
  Dlg->SetTemplateData("<?xml version=\"1.0\"?><AutoCreate><Rule><Level>2</Level><Kind>3</Kind><Width>4</Width>"
                       "</Rule></AutoCreate>");
  ASSERT_EQ(Dlg->Data().Rule.size(), 1u);
  EXPECT_EQ(Cell(1, 1), "Plocha");
  EXPECT_EQ(Cell(4, 1), "4");
}

}  // namespace
}  // namespace korvi
