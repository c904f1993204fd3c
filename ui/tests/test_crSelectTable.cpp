// The table selection dialog.

#include <gtest/gtest.h>

#include <QPushButton>

#include "base/R_Files.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/crSelectTable.h"
#include "ui/crStatusBar.h"
#include "ui/crTreeView.h"
#include "ui/tests/UiTestUtils.h"
#include "ui/tests/crTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class TTestSession : public virtual IjivSessionTables, public virtual TInterfacedObject {
public:
  std::string Path = "/data/korvi/zelen/udrzba/2024";
  std::vector<std::string> Tables = {"ZASAHY", "ZASAHY_OLD", "STROMY"};
  void DatabaseInfo(const std::string&, TStringList& Info) override {
    if (!Path.empty()) Info.Add("PATH=" + Path);
    Info.Add("TYPE=nx3");
  }
  void TableList(const std::string&, TStringList& List) override {
    for (const auto& t : Tables) List.Add(t);
  }
};

TEST(crSelectTable, ListsFiltersAndReturnsTheChosenName) {
  auto sess = MakeRef<TTestSession>();
  std::string status, path, db;
  int rows = 0;
  WhenModal([&](QWidget* w) {
    auto* dlg = dynamic_cast<TfrmSelectTable*>(w);
    ASSERT_NE(dlg, nullptr);
    status = dlg->StbStatus()->Panel(0)->Text();
    path = dlg->StbStatus()->Panel(1)->Text();
    db = dlg->StbHlavni()->Panel(0)->Text() + "|" + dlg->StbHlavni()->Panel(1)->Text();
    rows = static_cast<int>(dlg->Tree()->RootNodeCount());
    EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("Volba tabulky databáze"));
    EXPECT_EQ(dlg->focusWidget(), dlg->Tree());
    Key(dlg->Tree(), Qt::Key_Down);
    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
  });
  std::string table;
  // The filter drops the old tables and shows the others in lower case.
  const bool ok = TfrmSelectTable::VolbaTabulky(sess, "UDRZBA", [](std::string& name) {
    if (name.find("_OLD") != std::string::npos) return false;
    name = LowerCase(name);
    return true;
  }, table);
  EXPECT_TRUE(ok);
  EXPECT_EQ(table, "stromy");
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(status, " Tabulek: 2");
  EXPECT_EQ(db, "Databáze|UDRZBA");
  EXPECT_EQ(path, MinimizePath("/data/korvi/zelen/udrzba/2024/", 300 / 7));
}

TEST(crSelectTable, EmptyListSaysNothingIsChosenAndEscCancels) {
  TSilentModeScope silent;
  TTestLog log("selecttable");
  auto sess = MakeRef<TTestSession>();
  sess->Path.clear();
  std::string status, path;
  bool stillOpen = false;
  WhenModal([&](QWidget* w) {
    auto* dlg = dynamic_cast<TfrmSelectTable*>(w);
    status = dlg->StbStatus()->Panel(0)->Text();
    path = dlg->StbStatus()->Panel(1)->Text();
    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    stillOpen = dlg->isVisible();
    Key(dlg, Qt::Key_Escape);
  });
  std::string table = "x";
  EXPECT_FALSE(TfrmSelectTable::VolbaTabulky(sess, "UDRZBA", [](std::string&) { return false; }, table));
  EXPECT_EQ(table, "");
  EXPECT_EQ(status, " Tabulek: 0");
  EXPECT_EQ(path, "/");
  EXPECT_TRUE(stillOpen);
  EXPECT_NE(log.Text().find("Položka není vybrána !"), std::string::npos);
}

}  // namespace
