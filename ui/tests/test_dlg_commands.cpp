#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

#include "ui/T_DlgCommands.h"

using namespace korvi;

namespace {

QTreeWidget* TreeOf(QWidget* Owner, std::initializer_list<const char*> Names) {
  auto* tree = new QTreeWidget(Owner);
  tree->setColumnCount(2);
  tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  for (const char* n : Names) {
    auto* it = new QTreeWidgetItem(tree);
    it->setText(1, QString::fromUtf8(n));
  }
  return tree;
}

}  // namespace

TEST(DlgCommands, CommandsAreFoundByNameAndRunTheirHandlers) {
  QDialog dlg;
  TDlgCommands commands(&dlg);
  int runs = 0;
  QAction* a = commands.Add("A_Go", "Spustit", "Spustí to", [&] { ++runs; });
  QAction* quiet = commands.Add("A_Quiet", "Tiše", "");
  EXPECT_EQ(commands.Find("A_Go"), a);
  EXPECT_EQ(commands.At("A_Quiet"), quiet);
  EXPECT_EQ(commands.Find("A_None"), nullptr);
  EXPECT_THROW(commands.At("A_None"), std::out_of_range);
  EXPECT_EQ(a->objectName(), "A_Go");
  EXPECT_EQ(a->parent(), &dlg);
  EXPECT_EQ(a->toolTip(), QString::fromUtf8("Spustí to"));
  EXPECT_EQ(a->statusTip(), QString::fromUtf8("Spustí to"));
  EXPECT_TRUE(quiet->statusTip().isEmpty()) << "no hint, no status tip";
  a->trigger();
  quiet->trigger();
  EXPECT_EQ(runs, 1);
}

TEST(DlgCommands, FileTableCommandsRunTheirHandlersAndCloseAccepts) {
  QDialog dlg;
  TDlgCommands commands(&dlg);
  std::string ran;
  commands.AddFileTableCommands(&dlg, {[&] { ran += "R"; }, [&] { ran += "I"; }, [&] { ran += "D"; },
                                       [&] { ran += "P"; }, [&] { ran += "C"; }});
  const struct {
    const char* Name;
    const char* Caption;
    const char* Hint;
  } expected[] = {{"A_Refresh", "Přenačíst", "Vybudovat tabulku podle přítomných grafických souborů"},
                  {"A_Insert", "Připojit", ""},
                  {"A_Remove", "Odpojit", "Odpojit aplikační soubor z tabulky"},
                  {"A_Report", "Report", "Sestava s tabulkou"},
                  {"A_Cfg", "Nastavit", "Konfiguravat soubor"},
                  {"A_Close", "Zavřít", ""}};
  for (const auto& e : expected) {
    QAction* a = commands.Find(e.Name);
    ASSERT_NE(a, nullptr) << e.Name;
    EXPECT_EQ(a->text(), QString::fromUtf8(e.Caption)) << e.Name;
    if (*e.Hint) {
      EXPECT_EQ(a->toolTip(), QString::fromUtf8(e.Hint)) << e.Name;
    }
    EXPECT_EQ(a->statusTip(), QString::fromUtf8(e.Hint)) << e.Name;
  }
  for (const char* n : {"A_Refresh", "A_Insert", "A_Remove", "A_Report", "A_Cfg"}) commands.At(n)->trigger();
  EXPECT_EQ(ran, "RIDPC");
  dlg.setResult(QDialog::Rejected);
  commands.At("A_Close")->trigger();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(ran, "RIDPC") << "closing runs none of the others";
}

TEST(DlgCommands, ButtonsTriggerAndFollowTheirCommands) {
  for (const bool followVisible : {false, true}) {
    SCOPED_TRACE(followVisible ? "following the shown state" : "enabled state only");
    QDialog dlg;
    TDlgCommands commands(&dlg);
    int runs = 0;
    QAction* a = commands.Add("A_Go", "Spustit", "Spustí to", [&] { ++runs; });
    commands.Add("A_Close", "Zavřít", "");
    auto* layout = new QVBoxLayout(&dlg);
    layout->addLayout(commands.ButtonColumn({"A_Go", "A_Close"}, followVisible));
    dlg.show();
    auto* b = dlg.findChild<QPushButton*>("A_GoBtn");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(dlg.findChild<QPushButton*>("A_CloseBtn"), nullptr);
    EXPECT_EQ(b->text(), a->text());
    EXPECT_EQ(b->toolTip(), a->toolTip());
    b->click();
    EXPECT_EQ(runs, 1);
    a->setEnabled(false);
    EXPECT_FALSE(b->isEnabled());
    a->setEnabled(true);
    EXPECT_TRUE(b->isEnabled());
    a->setVisible(false);
    EXPECT_EQ(b->isVisible(), !followVisible);
  }
}

TEST(DlgCommands, SelectionAndDisplayFlagCommands) {
  QDialog dlg;
  QTreeWidget* tree = TreeOf(&dlg, {"a", "b", "c"});
  TDlgCommands commands(&dlg);
  int after = 0;
  std::vector<int> modes;
  commands.AddSelectionCommands(tree, [&] { ++after; });
  commands.AddVisibilityCommands([&](int Mode) { modes.push_back(Mode); });
  tree->topLevelItem(1)->setSelected(true);
  commands.At("InvertAllMnu")->trigger();
  EXPECT_EQ(SelectedTreeRowTexts(tree, 1), (std::vector<std::string>{"a", "c"}));
  commands.At("ClearAllMnu")->trigger();
  EXPECT_TRUE(SelectedTreeRowTexts(tree, 1).empty());
  commands.At("SelectAllMnu")->trigger();
  EXPECT_EQ(SelectedTreeRowTexts(tree, 1), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(after, 3);
  for (const char* n : {"ClearVisibilityMnu", "ToogleVisibilityMnu", "SetVisibilityMnu"}) commands.At(n)->trigger();
  EXPECT_EQ(modes, (std::vector<int>{2, 0, 1}));
}

TEST(DlgCommands, RowsAreFoundByTheirColumnAndSortedInCzechOrder) {
  QDialog dlg;
  QTreeWidget* tree = TreeOf(&dlg, {"ch", "b", "Č1", "h", "a", "c", "B"});
  EXPECT_EQ(FindTreeRow(tree, 1, "h"), tree->topLevelItem(3));
  EXPECT_EQ(FindTreeRow(tree, 0, "h"), nullptr) << "another column";
  EXPECT_EQ(FindTreeRow(tree, 1, "x"), nullptr);
  tree->topLevelItem(2)->setSelected(true);  // "Č1"
  tree->topLevelItem(0)->setSelected(true);  // "ch"
  tree->setCurrentItem(tree->topLevelItem(4), 0, QItemSelectionModel::NoUpdate);  // "a"
  SortTreeRows(tree, 1);
  // "ch" after "h", "č" after "c"; rows that read alike but for case keep their order.
  EXPECT_EQ(TreeRowTexts(tree, 1), (std::vector<std::string>{"a", "b", "B", "c", "Č1", "h", "ch"}));
  EXPECT_EQ(SelectedTreeRowTexts(tree, 1), (std::vector<std::string>{"Č1", "ch"}));
  ASSERT_NE(tree->currentItem(), nullptr);
  EXPECT_EQ(tree->currentItem()->text(1), "a");
}

TEST(DlgCommands, RowListsAndOpenResults) {
  QDialog dlg;
  QTreeWidget* tree = TreeOf(&dlg, {"a", "b"});
  SetRowListBehaviour(tree);
  EXPECT_FALSE(tree->rootIsDecorated());
  EXPECT_EQ(tree->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(tree->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(tree->contextMenuPolicy(), Qt::CustomContextMenu);
  QTreeWidgetItem* good = tree->topLevelItem(0);
  QTreeWidgetItem* bad = tree->topLevelItem(1);
  ShowOpenResult(good, 0, "V pořádku", true);
  ShowOpenResult(bad, 0, "Neplatné heslo", false);
  EXPECT_EQ(good->text(0), QString::fromUtf8("V pořádku"));
  EXPECT_EQ(good->foreground(0).color(), QColor(Qt::darkGreen));
  EXPECT_EQ(bad->foreground(0).color(), QColor(Qt::red));
  EXPECT_EQ(good->text(1), "a") << "other columns untouched";
  EXPECT_FALSE(good->icon(0).isNull());
  EXPECT_FALSE(bad->icon(0).isNull());
}
