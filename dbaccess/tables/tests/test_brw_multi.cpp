// The multi-select browser on the engine, driven offscreen with key and mouse events: marks by
// Space, Ctrl and Shift clicks, the whole-list commands, the switch that shows only the marked
// records, confirming without marks, the filter's effect on emptying and the header's box.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <set>

#include "base/R_Log.h"
#include "dbaccess/tables/F_BrwMulti.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

TjivFields MultiTreeFields() {
  return MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, "Číslo"),
                        TjivField::Make("Name", "", jivAnsiString, 40, fmData, "Jméno"),
                        TjivField::Make("Height", "", jivWord16, 0, fmData, "Výška"),
                        TjivField::Make("Select", "", jivBoolean, 0, fmCalculated, "Výběr")});
}
TjivIndices MultiTreeIndices() {
  return {TjivIndex::Make("Id", "Id", "Podle čísla", true, true, false, false),
          TjivIndex::Make("Name", "Name", "Podle jména", false, false, false, false)};
}
TWizardFields MultiTreeWizards(bool WithSelect = true) {
  TWizardFields w(4);
  w[0].Name = "Id";
  w[0].LinkIndex = "Id";
  w[1].Name = "Name";
  w[1].LinkIndex = "Name";
  w[2].Name = "Height";
  w[3].Name = "Select";
  if (WithSelect) w[3].DataType = wtSelect;
  return w;
}

class BrwMulti : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    Cfg = MakeRef<TMemCfgStorage>();
    Registry->SetCfg(MakeRef<TCfgMgr>(Cfg));
    Table = Open("Trees", MultiTreeFields(), MultiTreeIndices());
    Sel = Open("TreesSel", MultiTreeFields(), MultiTreeIndices());
    ASSERT_TRUE(Table && Sel);
    const char* names[] = {"lípa", "dub", "javor", "buk", "jasan", "bříza"};
    for (int i = 0; i < 6; ++i) {
      vizertest::TRec r(Table);
      r.Set("Id", (i + 1) * 10);
      r.Set("Name", names[i]);
      r.Set("Height", 5 + i);
      ASSERT_TRUE(Table->RecordAdd(r.data()));
    }
  }
  void TearDown() override {
    Table = nullptr;
    Sel = nullptr;
    TablesFixture::TearDown();
  }
  void Mark(std::initializer_list<int> Ids) {
    for (int id : Ids) {
      vizertest::TRec r(Table);
      ASSERT_TRUE(Table->RecordFindF({TjivValue(id)}, r.data(), true));
      ASSERT_TRUE(Sel->RecordAdd(r.data()));
    }
  }
  std::set<int> Marked() {
    std::set<int> ids;
    Ref<IjivDataSource> d = Sel->Duplicate();
    vizertest::TRec r(d);
    d->First();
    while (d->RecordRead(r.data(), false)) {
      ids.insert(d->GetTrueValue(r.data(), "Id").AsInteger());
      if (!d->Next()) break;
    }
    return ids;
  }
  static void OnModal(std::function<void(TbrwMulti&)> Body) {
    QTimer::singleShot(0, [Body] {
      auto* dlg = dynamic_cast<TbrwMulti*>(QApplication::activeModalWidget());
      ASSERT_TRUE(dlg);
      Body(*dlg);
      if (dlg->isVisible()) dlg->SetModalResult(mrCancel);
    });
  }
  static int Rows(TbrwMulti& D) { return D.Grid()->model()->rowCount(); }
  static int RowId(TbrwMulti& D, int Row) {
    return D.Grid()->model()->index(Row, 0).data().toString().toInt();
  }
  // The check box the grid shows in the row (asks the main column's text first, as painting does).
  static bool RowChecked(TbrwMulti& D, int Row) {
    QAbstractItemModel* m = D.Grid()->model();
    const QModelIndex i = m->index(Row, D.SelectFieldColumn());
    (void)i.data(Qt::DisplayRole);
    return i.data(Qt::CheckStateRole).toInt() == Qt::Checked;
  }
  static void ClickRow(TbrwMulti& D, int Row, Qt::KeyboardModifiers Mods) {
    const QRect r = D.Grid()->visualRect(D.Grid()->model()->index(Row, 1));
    QTest::mouseClick(D.Grid()->viewport(), Qt::LeftButton, Mods, r.center());
  }
  bool RunMultiSelect() {
    return TbrwMulti::MultiSelect(Table, Sel, MultiTreeWizards(), "Stromy", "", "Stromy");
  }

  Ref<TMemCfgStorage> Cfg;
  Ref<IjivTable> Table, Sel;
  TSilentModeScope Silent{true};
};

TEST_F(BrwMulti, MarksFollowSpaceCtrlAndShiftClicksAndGoToTheSelectionTable) {
  Mark({30, 50});
  OnModal([](TbrwMulti& d) {
    ASSERT_EQ(Rows(d), 6);
    EXPECT_TRUE(d.MultiMode());
    EXPECT_TRUE(d.SelectAction()->isVisible());
    // The preselected records show marked, the others not.
    for (int row = 0; row < 6; ++row) EXPECT_EQ(RowChecked(d, row), RowId(d, row) == 30 || RowId(d, row) == 50) << row;
    EXPECT_EQ(d.StatusText(1), " Vybrané: 2  ");
    // Space marks the focused row (the first), again unmarks it, and once more marks it.
    d.Grid()->setFocus();
    QTest::keyClick(d.Grid(), Qt::Key_Home);
    QTest::keyClick(d.Grid(), Qt::Key_Space);
    EXPECT_TRUE(RowChecked(d, 0));
    QTest::keyClick(d.Grid(), Qt::Key_Space);
    EXPECT_FALSE(RowChecked(d, 0));
    // Ctrl toggles the clicked row: 30 goes.
    ClickRow(d, 2, Qt::ControlModifier);
    EXPECT_FALSE(RowChecked(d, 2));
    // Shift adds the rows from the focused one to the clicked one, both included.
    QTest::keyClick(d.Grid(), Qt::Key_Home);
    ClickRow(d, 1, Qt::ShiftModifier);
    EXPECT_TRUE(RowChecked(d, 0));
    EXPECT_TRUE(RowChecked(d, 1));
    EXPECT_EQ(d.StatusText(1), " Vybrané: 3  ");
    d.OkButton()->click();
  });
  ASSERT_TRUE(RunMultiSelect());
  EXPECT_EQ(Marked(), (std::set<int>{10, 20, 50}));
  // The tables have their own hooks again.
  EXPECT_FALSE(Table->GetStoredProc());
  EXPECT_FALSE(Sel->GetStoredProc());
}

TEST_F(BrwMulti, ConfirmingWithoutMarksChoosesTheFocusedRecordAndCancelChoosesNothing) {
  Mark({30, 50});
  OnModal([](TbrwMulti& d) {
    // Unmarking both leaves an empty selection: OK takes the focused record.
    ClickRow(d, 2, Qt::ControlModifier);
    ClickRow(d, 4, Qt::ControlModifier);
    EXPECT_EQ(d.StatusText(1), "");
    QTest::keyClick(d.Grid(), Qt::Key_Home);
    QTest::keyClick(d.Grid(), Qt::Key_Down);
    QTest::keyClick(d.Grid(), Qt::Key_Return);
  });
  ASSERT_TRUE(RunMultiSelect());
  EXPECT_EQ(Marked(), (std::set<int>{20}));

  OnModal([](TbrwMulti& d) { QTest::keyClick(d.Grid(), Qt::Key_Escape); });
  EXPECT_FALSE(RunMultiSelect());
  EXPECT_EQ(Marked(), (std::set<int>{20}));
}

TEST_F(BrwMulti, WholeListCommandsAndTheHeaderBox) {
  Mark({20});
  OnModal([this](TbrwMulti& d) {
    EXPECT_FALSE(d.HeaderChecked());
    // Ctrl+A through the grid's shortcut marks every listed record.
    d.Grid()->setFocus();
    QTest::keyClick(d.Grid(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Marked().size(), 6u);
    EXPECT_TRUE(d.HeaderChecked());
    // Ctrl+B inverts: nothing is left, the box goes off.
    QTest::keyClick(d.Grid(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(Marked().empty());
    EXPECT_FALSE(d.HeaderChecked());
    // Inverting a partial selection.
    ClickRow(d, 0, Qt::ControlModifier);
    d.InvertAllAction()->trigger();
    EXPECT_EQ(Marked(), (std::set<int>{20, 30, 40, 50, 60}));
    // A click on the header's box of the selection column empties the selection (the box was
    // not checked: it marks all first, then a second click empties).
    QHeaderView* h = d.Grid()->header();
    const int x = h->sectionViewportPosition(d.SelectFieldColumn()) + h->sectionSize(d.SelectFieldColumn()) / 2;
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
    EXPECT_EQ(Marked().size(), 6u);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
    EXPECT_TRUE(Marked().empty());
  });
  TbrwMulti::MultiExecute(Table, Sel, MultiTreeWizards(), "Stromy", "", "Stromy");
}

TEST_F(BrwMulti, ShowingOnlyMarkedRecordsAndLeavingItWhenTheLastGoes) {
  Mark({20, 40});
  OnModal([this](TbrwMulti& d) {
    d.SelectAction()->trigger();
    ASSERT_TRUE(d.ShowingSelected());
    ASSERT_EQ(Rows(d), 2);
    EXPECT_TRUE(RowChecked(d, 0) && RowChecked(d, 1));
    EXPECT_FALSE(d.SelectAllAction()->isEnabled());
    // Unmarking one rereads the marked ones.
    ClickRow(d, 0, Qt::ControlModifier);
    EXPECT_EQ(Rows(d), 1);
    EXPECT_TRUE(d.ShowingSelected());
    // Unmarking the last returns to the whole list with the switch off.
    d.SetNodeSelected(d.Grid()->GetFirst(), false);
    EXPECT_FALSE(d.ShowingSelected());
    EXPECT_EQ(Rows(d), 6);
    EXPECT_TRUE(Marked().empty());
    // The switch is kept on: the next run starts with it. It is offered only with marks.
    EXPECT_FALSE(d.SelectAction()->isEnabled());
    ClickRow(d, 5, Qt::ControlModifier);
    ASSERT_TRUE(d.SelectAction()->isEnabled());
    d.SelectAction()->trigger();
    EXPECT_EQ(Rows(d), 1);
  });
  TbrwMulti::MultiExecute(Table, Sel, MultiTreeWizards(), "Stromy", "", "Stromy");

  OnModal([](TbrwMulti& d) {
    EXPECT_TRUE(d.ShowingSelected());
    EXPECT_EQ(Rows(d), 1);
    EXPECT_EQ(RowId(d, 0), 60);
  });
  TbrwMulti::MultiExecute(Table, Sel, MultiTreeWizards(), "Stromy", "", "Stromy");

  // Stored on, but the selection is empty: the whole list.
  ASSERT_TRUE(Sel->Clear());
  OnModal([](TbrwMulti& d) {
    EXPECT_FALSE(d.ShowingSelected());
    EXPECT_EQ(Rows(d), 6);
  });
  TbrwMulti::MultiExecute(Table, Sel, MultiTreeWizards(), "Stromy", "", "Stromy");
}

TEST_F(BrwMulti, EmptyingUnderAFilterKeepsTheMarksTheFilterHides) {
  Mark({10, 20, 60});
  OnModal([this](TbrwMulti& d) {
    d.ApplyFilter("vysoké", "\"Height\" >= 6", "výška nejméně 6");
    ASSERT_TRUE(d.FilterResult());
    EXPECT_EQ(Rows(d), 5);
    EXPECT_EQ(d.StatusText(1), " Vybrané: 2/3  ");
    QTest::keyClick(d.Grid(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(Marked(), (std::set<int>{10}));
    EXPECT_EQ(d.StatusText(1), " Vybrané: 0/1  ");
  });
  TbrwMulti::MultiExecute(Table, Sel, MultiTreeWizards(), "Stromy", "", "Stromy");
}

TEST_F(BrwMulti, SingleModeHidesTheSelectionAndMultiModeNeedsItsColumn) {
  OnModal([](TbrwMulti& d) {
    EXPECT_FALSE(d.MultiMode());
    EXPECT_FALSE(d.SelectAction()->isVisible());
    EXPECT_TRUE(d.Grid()->actions().isEmpty());
    EXPECT_FALSE(d.Grid()->model()->index(0, 3).data(Qt::CheckStateRole).isValid());
    // Space belongs to the search here: nothing is marked.
    QTest::keyClick(d.Grid(), Qt::Key_Space);
  });
  TbrwMulti::Execute(Table, MultiTreeWizards(), "Stromy", "", "Stromy");
  EXPECT_TRUE(Marked().empty());

  // Without the column multi mode refuses with an error and never shows (a modal browser
  // would wait here for ever).
  const int errors = LogCounter(mtErr);
  EXPECT_FALSE(TbrwMulti::MultiSelect(Table, Sel, MultiTreeWizards(false), "Stromy", "", "Stromy"));
  EXPECT_GT(LogCounter(mtErr), errors);
  EXPECT_FALSE(Sel->GetStoredProc());
}

}  // namespace
}  // namespace korvi
