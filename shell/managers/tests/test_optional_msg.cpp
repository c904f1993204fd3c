// The list of switched-off optional questions: reading the entries, the tree of their key paths,
// removing exactly the chosen ones (groups, a group with one of its leaves, the last entry) and
// the dialog's selection, confirmation and status bar.

#include <gtest/gtest.h>

#include <QAction>
#include <QStatusBar>
#include <QTreeWidget>

#include "shell/managers/Ed_OptionalMsg.h"

namespace korvi {
namespace {

Ref<TMemCfgStorage> MsgStore(const std::vector<std::pair<std::string, bool>>& Entries) {
  Ref<TMemCfgStorage> s = MakeRef<TMemCfgStorage>();
  for (std::size_t i = 0; i < Entries.size(); ++i) {
    s->WriteString("MapMessages", "MSG" + std::to_string(i), Entries[i].first);
    s->WriteBool("MapMessages", "MSG" + std::to_string(i) + "-value", Entries[i].second);
  }
  s->WriteInteger("MapMessages", "Count", static_cast<int>(Entries.size()));
  return s;
}

std::map<std::string, bool> Remaining(IMapCfgStorage& S) {
  std::map<std::string, bool> r;
  for (const auto& e : OptionalMsgEntries(S)) r[e.Key] = e.Value;
  return r;
}

TEST(OptionalMsg, EntriesStopAtTheCount) {
  Ref<TMemCfgStorage> s = MsgStore({{"a", true}, {"b", false}});
  s->WriteString("MapMessages", "MSG2", "stale");
  const auto e = OptionalMsgEntries(*s);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[1].Key, "b");
  EXPECT_FALSE(e[1].Value);
  EXPECT_TRUE(OptionalMsgEntries(*MakeRef<TMemCfgStorage>()).empty());
}

TEST(OptionalMsg, RemovingKeepsEveryOtherEntryWithItsOwnAnswer) {
  const std::vector<std::pair<std::string, bool>> all{
      {"Přidat oprávnění", false}, {"Smazat\\Strom", true}, {"Smazat\\Keř", false}, {"Uložit", false}, {"Zavřít", true}};
  struct TCase {
    std::set<int> Remove;
  };
  for (const TCase& k : {TCase{{4}}, TCase{{1, 4}}, TCase{{0, 3}}, TCase{{0, 1, 2, 3, 4}}, TCase{{2}}, TCase{{7, -1}}}) {
    Ref<TMemCfgStorage> s = MsgStore(all);
    OptionalMsgRemove(*s, k.Remove);
    std::map<std::string, bool> want;
    for (int i = 0; i < 5; ++i)
      if (!k.Remove.count(i)) want[all[static_cast<std::size_t>(i)].first] = all[static_cast<std::size_t>(i)].second;
    EXPECT_EQ(Remaining(*s), want);
    EXPECT_EQ(s->ReadInteger("MapMessages", "Count", -1), static_cast<int>(want.size()));
  }
}

TEST(OptionalMsg, TreeOfKeyPathsInKeyOrder) {
  const TOptionalMsgNode root = OptionalMsgTree({{0, "smazat\\Strom", true},
                                                 {1, "Uložit", true},
                                                 {2, "Smazat\\Keř", true},
                                                 {3, "", true},
                                                 {4, "Archiv\\Obnova\\Vrstva", false}});
  ASSERT_EQ(root.Children.size(), 3u);
  EXPECT_EQ(root.Children[0].Text, "Archiv");
  EXPECT_EQ(root.Children[0].Number, -1);
  EXPECT_EQ(root.Children[0].Children[0].Children[0].Number, 4);
  EXPECT_EQ(root.Children[1].Children.size(), 2u) << "groups compared without regard to case";
  EXPECT_EQ(root.Children[1].Children[0].Text, "Keř");
  EXPECT_EQ(root.Children[1].Children[1].Number, 0);
  EXPECT_EQ(root.Children[2].Text, "Uložit");
  EXPECT_EQ(root.Children[2].Number, 1);
}

QTreeWidgetItem* FindItem(QTreeWidget* T, const QString& Text) {
  const auto found = T->findItems(Text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

TEST(OptionalMsg, DialogRemovesAGroupAndALeafOfItOnceAfterConfirmation) {
  Ref<TMemCfgStorage> s = MsgStore({{"Smazat\\Strom", true}, {"Uložit", false}, {"Smazat\\Keř", false}, {"Tisk", true}});
  TfrmOptionalMsg d(*s);
  EXPECT_EQ(d.Status()->currentMessage(), QString::fromUtf8(" Počet vypnutých zpráv: 4"));
  EXPECT_FALSE(d.RemoveAction()->isEnabled());
  FindItem(d.Tree(), "Smazat")->setSelected(true);
  FindItem(d.Tree(), QString::fromUtf8("Keř"))->setSelected(true);
  EXPECT_TRUE(d.RemoveAction()->isEnabled());
  int asked = 0;
  d.OnConfirm = [&](const std::string&) { return ++asked > 1; };
  EXPECT_FALSE(d.RemoveSelected()) << "refused: nothing changes";
  EXPECT_EQ(OptionalMsgEntries(*s).size(), 4u);
  EXPECT_TRUE(d.RemoveSelected());
  EXPECT_EQ(Remaining(*s), (std::map<std::string, bool>{{"Uložit", false}, {"Tisk", true}}));
  EXPECT_EQ(d.Status()->currentMessage(), QString::fromUtf8(" Počet vypnutých zpráv: 2"));
  EXPECT_EQ(FindItem(d.Tree(), "Smazat"), nullptr);
  // Without the section the list is empty and the count 0.
  Ref<TMemCfgStorage> empty = MakeRef<TMemCfgStorage>();
  TfrmOptionalMsg e(*empty);
  EXPECT_EQ(e.Tree()->topLevelItemCount(), 0);
  EXPECT_EQ(e.Status()->currentMessage(), QString::fromUtf8(" Počet vypnutých zpráv: 0"));
}

}  // namespace
}  // namespace korvi
