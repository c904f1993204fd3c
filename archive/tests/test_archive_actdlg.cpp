// The browser of archived actions undoes and redoes the user's last step: the tables return to
// before and after the step, the list gains each reversal and the buttons follow what can be done.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>

#include "archive/D_ArchiveAct.h"
#include "archive/tests/ArchiveTestKit.h"

namespace korvi {
namespace {

using archivetest::ArchiveFixture;

class ArchiveActDlg : public ArchiveFixture {};

TEST_F(ArchiveActDlg, UndoAndRedoFromTheBrowserRestoreTheTablesAndListTheReversals) {
  PutTree(1, "Dub", 10);
  PutObject(1, "bod");
  const auto before = State();
  Mgr_->MemoryBegin("úprava", "DATA");
  PutTree(1, "Dub letní", 12.5);
  PutTree(2, "Buk", 3);
  PutObject(1, "plocha");
  Mgr_->MemoryEnd();
  const auto after = State();
  ASSERT_NE(before, after);

  TArchiveActDlg dlg(nullptr, "DATA", "Archive", "", "pro vybrané objekty (2)");
  ASSERT_TRUE(dlg.Loaded());
  QTableWidget* grid = dlg.Grid();
  const auto cell = [&](int r, int c) { return grid->item(r, c)->text().toStdString(); };
  ASSERT_EQ(grid->rowCount(), 1);
  EXPECT_EQ(cell(0, 3), "úprava");
  EXPECT_TRUE(dlg.UndoButton()->isEnabled());
  EXPECT_FALSE(dlg.RedoButton()->isEnabled());
  EXPECT_EQ(dlg.UndoButton()->toolTip().toStdString(), "Zpět: úprava");

  // Each press is one step of the archive manager; the newest action heads the list.
  struct TPress {
    QPushButton* Button;
    const std::vector<std::vector<std::string>>* Tables;
    const char* Newest;
    bool CanUndo, CanRedo;
  };
  const TPress presses[] = {{dlg.UndoButton(), &before, "Zpět: úprava", false, true},
                            {dlg.RedoButton(), &after, "Znovu: úprava", true, false},
                            {dlg.UndoButton(), &before, "Zpět: úprava", false, true}};
  int rows = 1;
  for (const TPress& p : presses) {
    SCOPED_TRACE(p.Newest);
    p.Button->click();
    EXPECT_TRUE(Mgr_->LastError().empty()) << Mgr_->LastError();
    EXPECT_EQ(State(), *p.Tables);
    ASSERT_EQ(grid->rowCount(), ++rows);
    EXPECT_EQ(cell(0, 3), p.Newest);
    EXPECT_EQ(cell(0, 0), std::to_string(rows));
    EXPECT_EQ(dlg.UndoButton()->isEnabled(), p.CanUndo);
    EXPECT_EQ(dlg.RedoButton()->isEnabled(), p.CanRedo);
  }
  EXPECT_EQ(dlg.RedoButton()->toolTip().toStdString(), "Znovu: úprava");
}

TEST_F(ArchiveActDlg, ARefusedUndoChangesNeitherTheTablesNorTheList) {
  PutTree(1, "Dub", 10);
  Mgr_->MemoryBegin("výška", "DATA");
  PutTree(1, "Dub", 11);
  Mgr_->MemoryEnd();
  PutTree(1, "Dub", 15);  // outside any step: undo must not write over it
  const auto now = State();

  TArchiveActDlg dlg(nullptr, "DATA", "Archive", "", "");
  ASSERT_TRUE(dlg.Loaded());
  const int rows = dlg.Grid()->rowCount();
  ASSERT_TRUE(dlg.UndoButton()->isEnabled());
  dlg.UndoButton()->click();
  EXPECT_NE(Mgr_->LastError().find("byl po této akci změněn"), std::string::npos) << Mgr_->LastError();
  EXPECT_EQ(State(), now);
  EXPECT_EQ(dlg.Grid()->rowCount(), rows);
  EXPECT_TRUE(dlg.UndoButton()->isEnabled()) << "the refused step stays to be undone";
  EXPECT_FALSE(dlg.RedoButton()->isEnabled());
}

}  // namespace
}  // namespace korvi
