// The base-data provider toolbar.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>

#include "ui/crDataInfo.h"
#include "ui/tests/crTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

struct TDialogLog {
  int Created = 0;
  int Freed = 0;
  std::vector<std::string> Calls;
};

class TTestInputDlg : public IInputEditDlg {
public:
  explicit TTestInputDlg(TDialogLog& log) : FLog(log) { ++FLog.Created; }
  ~TTestInputDlg() override { ++FLog.Freed; }
  void AddMemo(const std::string& Title, int Width, int Flags, std::string& Text, int Height) override {
    FLog.Calls.push_back("memo '" + Title + "' " + std::to_string(Width) + "x" + std::to_string(Height) +
                         " flags " + std::to_string(Flags) + " " + Text.substr(0, 35));
  }
  bool Execute(const std::string& Title) override {
    FLog.Calls.push_back("execute " + Title);
    return false;
  }

private:
  TDialogLog& FLog;
};

TEST(crDataInfo, SetUpAndClosing) {
  QMainWindow main;
  SetMapMainDock(&main);
  TtbDataInfo tb(&main);
  tb.SetProperties();
  EXPECT_EQ(tb.ToolBar()->windowTitle(), QString::fromUtf8("Poskytovatel vektorových dat"));
  EXPECT_EQ(main.toolBarArea(tb.ToolBar()), Qt::TopToolBarArea);
  EXPECT_EQ(tb.DockPos(), 4);
  EXPECT_EQ(tb.DockRow(), 2);
  EXPECT_EQ(tb.ImageIndex(), 40);
  EXPECT_TRUE(tb.DefaultVisible());
  EXPECT_EQ(tb.DependentModes(), 0u);
  EXPECT_TRUE(tb.Shrinkable());
  EXPECT_EQ(tb.ShrinkAction()->text(), QString::fromUtf8("Víceřádkový panel"));
  EXPECT_FALSE(tb.ChevronMoves());
  EXPECT_FALSE(tb.CloseButton());
  EXPECT_EQ(tb.Label()->text(), QString::fromUtf8("  Podkladová data © ČÚZK  "));
  EXPECT_EQ(tb.tbxInfo()->text(), QString::fromUtf8("Podkladová data © ČÚZK"));
  main.show();
  EXPECT_FALSE(tb.Close());
  EXPECT_TRUE(tb.ToolBar()->isVisible());
  SetMapMainDock(nullptr);
}

TEST(crDataInfo, EveryClickOpensAndFreesItsOwnDialog) {
  TDialogLog log;
  SetInputEditDlgFactory([&](QWidget*) { return std::make_unique<TTestInputDlg>(log); });
  QMainWindow main;
  TtbDataInfo tb(&main);
  tb.SetProperties();
  QTest::mouseClick(tb.tbxInfo(), Qt::LeftButton);
  QTest::mouseClick(tb.tbxInfo(), Qt::LeftButton);
  EXPECT_EQ(log.Created, 2);
  EXPECT_EQ(log.Freed, 2);
  ASSERT_EQ(log.Calls.size(), 4u);
  EXPECT_EQ(log.Calls[0], "memo '' 450x100 flags 1 Podkladová data (ZABAGED® a Ortof");
  EXPECT_EQ(log.Calls[1], "execute Poskytovatel podkladových dat");
  EXPECT_NE(DataInfoNotice().find("K případnému jinému využití dat je nutný souhlas ČÚZK. Kontakt: "),
            std::string::npos);
  SetInputEditDlgFactory(nullptr);
}

}  // namespace
