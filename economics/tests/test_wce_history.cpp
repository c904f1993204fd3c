// The events' history of the map objects: the table's writes (a fresh order taken meanwhile by
// another client retried, an object's events deleted together), the editor's totals, units and
// checks as tables of cases, the ranges of the browsers' indices, the browser adding, editing and
// deleting one object's events each in an archive step (an event another user holds left alone, a
// table the server refuses only shown), the review's type filter and its finding on the map, and
// the object actions that do nothing while the module is off.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <limits>

#include "dbaccess/R_JIV.h"
#include "dbaccess/T_JivBrowser.h"
#include "dbaccess/tables/M_CodeBook.h"
#include "dbaccess/tables/S_LockFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "economics/A_WCE.h"
#include "economics/F_WCEHistoryBrw.h"
#include "economics/F_WCEHistoryDlg.h"
#include "economics/R_WCEEntry.h"
#include "economics/S_WCEHistoryFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "objects/R_GrfAttr.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/I_MapCfg.h"
#include "ui/I_MapInterface.h"

namespace korvi {
// Named, so that the unity batch keeps these apart from the neighbours' doubles.
namespace wcehistorytest {

const TGrfIdt Tree{1, 30, 0, 15};
const TGrfIdt Lawn{3, 80, 0, 4};

TWCEHistoryRec Event(std::uint8_t Type, const TGrfIdt& Idt, std::int32_t Order, double Total, TDateTime When = 46000) {
  TWCEHistoryRec r;
  r.WCEType = Type;
  r.Idt = Idt;
  r.Order = Order;
  r.TotalPrice = Total;
  r.FinishDate = When;
  r.IdPrice = {7, Idt.Level, 5, false, "", 0};
  return r;
}

TEST(WCEEventEditor, CalculatedTotal) {
  struct TCase {
    bool BySlope;
    TWCE_PriceUnitsMeasure Price;
    TWCE_CountUnitsMeasure Count;
    double Total;
  } cases[] = {
      // Without slope prices every count is at the first price: the application's three slope
      // counts are summed.
      {false, {10, 0, 0}, {1, 2, 3}, 60},
      {false, {12.5, 99, 99}, {4, 0, 0}, 50},
      // By slope each count at its own price.
      {true, {10, 20, 30}, {1, 2, 3}, 140},
      {true, {10, 20, 30}, {0, 0, 0}, 0},
  };
  for (const TCase& c : cases) {
    TWCE_SpecifPriceRec p;
    p.PriceBySlope = c.BySlope;
    p.Price = c.Price;
    EXPECT_DOUBLE_EQ(WCECalculatedTotal(p, c.Count), c.Total) << c.BySlope << " " << c.Price[0];
  }
}

TEST(WCEEventEditor, UnitOfKindAndConfirmationChecks) {
  EXPECT_EQ(WCEUnitOfKind(1), twceUM_Item);
  EXPECT_EQ(WCEUnitOfKind(2), twceUM_Meter);
  EXPECT_EQ(WCEUnitOfKind(9), twceUM_Meter);
  EXPECT_EQ(WCEUnitOfKind(3), twceUM_SquareMeter);
  EXPECT_EQ(WCEUnitOfKind(4), twceUM_All);
  const TWCEHistoryRec ok = Event(WCETypeOperating, Tree, 0, 150);
  struct TCase {
    std::function<void(TWCEHistoryRec&)> Change;
    std::uint16_t Level;
    const char* Field;  // nullptr: accepted
    bool Ask;
  } cases[] = {
      {[](TWCEHistoryRec&) {}, 30, nullptr, false},
      {[](TWCEHistoryRec& r) { r.IdPrice.Firm = 0; }, 30, "edtFirm", false},
      // The firm is asked before the level, the level before the operation.
      {[](TWCEHistoryRec& r) { r.IdPrice.Firm = 0; r.IdPrice.Operation = 0; }, 0, "edtFirm", false},
      {[](TWCEHistoryRec&) {}, 0, "cmbLevel", false},
      {[](TWCEHistoryRec& r) { r.IdPrice.Operation = 0; }, 30, "cbOperation", false},
      {[](TWCEHistoryRec& r) { r.FinishDate = 0; }, 30, "dtDate", false},
      {[](TWCEHistoryRec& r) { r.TotalPrice = 0; }, 30, "edtTotalPrice", true},
  };
  for (const TCase& c : cases) {
    TWCEHistoryRec r = ok;
    c.Change(r);
    TWCEHistoryCheckFailure f;
    const bool accepted = WCEHistoryCheck(r, c.Level, f);
    EXPECT_EQ(accepted, c.Field == nullptr) << f.Text;
    if (c.Field) {
      EXPECT_EQ(f.Field, c.Field);
      EXPECT_EQ(f.AskZeroTotal, c.Ask);
    }
  }
}

TEST(WCEHistoryKeys, KeyTextAndLockKey) {
  EXPECT_EQ(WCEHistoryKeyText(1, Tree, 3), "1/" + GrfIdtText(Tree) + "/3");
  // The type and the order are part of the lock: the operating and capital events of one object
  // with the same order are locked apart.
  EXPECT_NE(WCEHistoryLockKey(0, Tree, 1), WCEHistoryLockKey(1, Tree, 1));
  EXPECT_NE(WCEHistoryLockKey(0, Tree, 1), WCEHistoryLockKey(0, Tree, 2));
  EXPECT_EQ(WCEHistoryLockKey(0, Tree, 1), WCEHistoryLockKey(0, Tree, 1));
}

TEST(WCEHistoryRanges, ByIndexAndChosenType) {
  struct TCase {
    const char* Index;
    int Chosen;
    std::size_t Parts;  // 0: no range
    std::int64_t FirstFrom;
  } cases[] = {
      {"IDate", -1, 6, 1},   // the object's type (1 here), then its identity and the dates
      {"Date", -1, 1, 0},
      {"TDate", 0, 2, 0},
      {"TDate", 1, 2, 1},
      {"PLOP", -1, 2, 0},
      {"TPLOP", 1, 3, 1},
      {"Id", -1, 0, 0},
  };
  for (const TCase& c : cases) {
    const TWCEHistoryRange r = WCEHistoryRangeOf(c.Index, WCETypeCapital, Tree, c.Chosen);
    EXPECT_EQ(r.Applies, c.Parts > 0) << c.Index;
    ASSERT_EQ(r.From.size(), c.Parts) << c.Index;
    ASSERT_EQ(r.To.size(), c.Parts) << c.Index;
    if (c.Parts == 0) continue;
    const std::string index = c.Index;
    if (index != "Date" && index != "PLOP") {
      EXPECT_EQ(r.From[0].AsInteger(), c.FirstFrom) << c.Index;
    }
    // The date indices run from the newest down.
    if (index == "IDate" || index == "Date" || index == "TDate") {
      EXPECT_GT(r.From.back().AsDouble(), r.To.back().AsDouble()) << c.Index;
    }
    if (index == "PLOP" || index == "TPLOP") {
      EXPECT_EQ(r.To[c.Parts - 2].AsInteger(), 65535) << c.Index;
      EXPECT_EQ(r.To.back().AsInteger(), 2147483647) << c.Index;
    }
  }
}

TEST(WCECodeValues, MatchesTheLinkedPosition) {
  WCECodeBookHooks().LinkedCodeBooks = [](std::uint16_t L) {
    return L == 30 ? std::vector<std::string>{"TYPSTROMU", "FYZIO"} : std::vector<std::string>{};
  };
  const std::array<std::int32_t, 4> values{4, 9, 0, 0};
  struct TCase {
    std::uint16_t Level;
    const char* Book;
    std::int32_t Code;
    bool Matches;
  } cases[] = {
      {30, "TYPSTROMU", 4, true}, {30, "typstromu", 4, true}, {30, "FYZIO", 9, true}, {30, "FYZIO", 4, false},
      {30, "TVAROVANI", 0, false},  // a code book the level does not link
      {80, "TYPSTROMU", 4, false},  // a level without a linkage entry
  };
  for (const TCase& c : cases) EXPECT_EQ(WCECodeValueMatches(c.Level, c.Book, c.Code, values), c.Matches) << c.Book;
  WCECodeBookHooks() = {};
}

class WCEHistory : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    TJivError error;
    Db = TWCEHistoryFile::Open(WCEHistoryOpenOptions(), "DATA", "Zelen", "", error);
    ASSERT_TRUE(Db) << JivErrorText(error);
    WCEHistoryMapHooks().WorkFile = [](std::string& D, std::string& T, std::string& P) {
      D = "DATA";
      T = "Zelen";
      P.clear();
      return true;
    };
  }
  void TearDown() override {
    WCEHistoryMapHooks() = {};
    WCEHistorySync() = {};
    WCEActionHooks() = {};
    WCECodeBookHooks() = {};
    if (Db) Db->Close();
    Db = nullptr;
    TablesFixture::TearDown();
  }
  Ref<IWCEHistoryFile> Db;
};

TEST_F(WCEHistory, AnOrderTakenMeanwhileIsFollowedByTheNextFreeOne) {
  ASSERT_TRUE(Db->AddRec(Event(WCETypeOperating, Tree, 1, 10)));
  ASSERT_TRUE(Db->AddRec(Event(WCETypeOperating, Tree, 2, 20)));
  // A synchronised table whose server hands out an order another client has written since.
  WCEHistorySync().TableExists = [](const std::string&, const std::string&, bool& E, std::string&) {
    E = true;
    return true;
  };
  std::string askedKey;
  WCEHistorySync().UniqueNumber = [&](const std::string&, const std::string& Key, std::int32_t Min,
                                      std::int32_t& Number, std::string&) {
    askedKey = Key;
    EXPECT_EQ(Min, 3);
    Number = 2;
    return true;
  };
  TWCEHistoryRec rec = Event(WCETypeOperating, Tree, 0, 30);
  std::string error;
  ASSERT_TRUE(Db->AddRecUnique(rec, error)) << error;
  EXPECT_EQ(rec.Order, 3);
  EXPECT_EQ(askedKey, "Zelen_HPKU\\0\\" + GrfIdtText(Tree));
  const TWCEHistoryRecs rows = Db->ReadRecs(WCETypeOperating, Tree, true);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_DOUBLE_EQ(rows[1].TotalPrice, 20);  // the event of order 2 kept its own
  EXPECT_DOUBLE_EQ(rows[2].TotalPrice, 30);
  // The server's refusal is the message; nothing is written.
  WCEHistorySync().UniqueNumber = [](const std::string&, const std::string&, std::int32_t, std::int32_t&,
                                     std::string& E) {
    E = "Server odmítl číslo";
    return false;
  };
  TWCEHistoryRec refused = Event(WCETypeOperating, Tree, 0, 40);
  EXPECT_FALSE(Db->AddRecUnique(refused, error));
  EXPECT_EQ(error, "Server odmítl číslo");
  EXPECT_EQ(Db->ReadRecs(WCETypeOperating, Tree, false).size(), 3u);
}

// The next order is read from the object's own last event of the type alone: the neighbours in
// the key's order on either side (the object before and after, the other type of the same
// object, an order below the range), the table's first and last rows and an empty table never
// give it; past the largest order there is none.
TEST_F(WCEHistory, TheNextOrderIsTheObjectsOwnLastOfTheType) {
  const TGrfIdt before{1, 30, 0, 14}, after{1, 30, 0, 16}, first{1, 30, 0, 1}, last{9, 999, 0, 1};
  EXPECT_EQ(Db->NewOrder(WCETypeOperating, Tree), 1);  // an empty table
  ASSERT_TRUE(Db->AddRec(Event(WCETypeOperating, before, 9, 1)));
  ASSERT_TRUE(Db->AddRec(Event(WCETypeOperating, after, 7, 1)));
  ASSERT_TRUE(Db->AddRec(Event(WCETypeCapital, Tree, 4, 1)));
  ASSERT_TRUE(Db->AddRec(Event(WCETypeOperating, Tree, -3, 1)));
  struct TCase {
    std::uint8_t Type;
    TGrfIdt Idt;
    std::int32_t Next;
  } const cases[] = {
      {WCETypeOperating, Tree, 1},   // neighbours on both sides, its own order below the range
      {WCETypeCapital, Tree, 5},     // the last row of the table
      {WCETypeOperating, before, 10},
      {WCETypeOperating, after, 8},
      {WCETypeOperating, first, 1},  // before the table's first row
      {WCETypeCapital, last, 1},     // past the table's last row
      {WCETypeCapital, after, 1},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Db->NewOrder(c.Type, c.Idt), c.Next) << int(c.Type) << " " << GrfIdtText(c.Idt);
  ASSERT_TRUE(Db->AddRec(Event(WCETypeOperating, Tree, 2, 1)));
  EXPECT_EQ(Db->NewOrder(WCETypeOperating, Tree), 3);
  ASSERT_TRUE(Db->AddRec(Event(WCETypeOperating, Tree, std::numeric_limits<std::int32_t>::max(), 1)));
  EXPECT_EQ(Db->NewOrder(WCETypeOperating, Tree), 0);
}

TEST_F(WCEHistory, WriteDeleteAndDeleteAllOfAnObject) {
  // Capital and operating events of one object are numbered apart.
  for (std::int32_t o : {1, 2}) ASSERT_TRUE(Db->AddRec(Event(WCETypeOperating, Tree, o, 10.0 * o)));
  ASSERT_TRUE(Db->AddRec(Event(WCETypeCapital, Tree, 1, 500)));
  ASSERT_TRUE(Db->AddRec(Event(WCETypeOperating, Lawn, 1, 7)));
  TWCEHistoryRec changed = Event(WCETypeOperating, Tree, 2, 99);
  changed.Comment = "Řez po bouřce";
  ASSERT_TRUE(Db->WriteRec(changed));
  TWCEHistoryRec read;
  ASSERT_TRUE(Db->ReadRec(WCETypeOperating, Tree, 2, read, true));
  EXPECT_DOUBLE_EQ(read.TotalPrice, 99);
  EXPECT_EQ(read.Comment, "Řez po bouřce");
  EXPECT_DOUBLE_EQ(Db->GetSumTotalPrice(WCETypeOperating, Tree), 109);
  // A key without an event is added by WriteRec.
  ASSERT_TRUE(Db->WriteRec(Event(WCETypeOperating, Tree, 5, 1)));
  EXPECT_EQ(Db->NewOrder(WCETypeOperating, Tree), 6);
  ASSERT_TRUE(Db->DeleteRec(Event(WCETypeOperating, Tree, 5, 0)));
  EXPECT_FALSE(Db->DeleteRec(Event(WCETypeOperating, Tree, 5, 0)));
  // Outside an archive step nothing went to the archive.
  EXPECT_TRUE(Archive->Entries.empty());
  {
    const TWCEArchiveStep step("vymazání", "Zelen");
    ASSERT_TRUE(Db->DeleteRecs(WCETypeOperating, Tree));
  }
  EXPECT_FALSE(TWCEArchiveStep::Open());
  EXPECT_TRUE(Archive->Outside.empty());
  EXPECT_TRUE(Db->ReadRecs(WCETypeOperating, Tree, false).empty());
  // The capital event and the lawn's stay; each deleted event is in the archive with its old row.
  EXPECT_EQ(Db->ReadRecs(WCETypeCapital, Tree, false).size(), 1u);
  EXPECT_EQ(Db->ReadRecs(WCETypeOperating, Lawn, false).size(), 1u);
  ASSERT_EQ(Archive->Entries.size(), 2u);
  for (const auto& e : Archive->Entries) EXPECT_TRUE(e.HasOld && !e.HasNew);
  Archive->Entries.clear();
  EXPECT_TRUE(Db->DeleteRecs(WCETypeOperating, Tree));
  EXPECT_TRUE(Archive->Entries.empty());
}

// The browser with the editor as a double; the checks run while the modal list is open.
class TTestHistoryBrw : public TWCEHistoryBrw {
public:
  using TWCEHistoryBrw::TWCEHistoryBrw;
  std::vector<std::string> Warnings, Errors;
  std::vector<TWCEMaskActionType> Dialogs;
  bool ValuesGiven = false;
  double NextTotal = 120;
  std::function<void(TTestHistoryBrw&)> WhileOpen;
  bool Rights = true;

protected:
  bool RunDialog(TWCEHistoryRec& Rec, TWCEMaskActionType Action, bool WithValues) override {
    Dialogs.push_back(Action);
    ValuesGiven = ValuesGiven || WithValues;
    if (Action == wcematShow) return false;
    Rec.IdPrice = {7, Rec.Idt.Level, 5, false, "", 0};
    Rec.FinishDate = 46000 + NextTotal / 1000;
    Rec.TotalPrice = NextTotal;
    return true;
  }
  void Warn(const std::string& Text) override { Warnings.push_back(Text); }
  void Error(const std::string& Text) override { Errors.push_back(Text); }
  bool Ask(const std::string&) override { return true; }
  bool Allowed(const std::string& Right) override { return Rights || Right == WCERightView; }
  void showEvent(QShowEvent* Event) override {
    TWCEHistoryBrw::showEvent(Event);
    QTimer::singleShot(0, this, [this] {
      if (WhileOpen) WhileOpen(*this);
      reject();
    });
  }
};

int Rows(TWCEHistoryBrw& B) { return static_cast<int>(B.Grid()->RootNodeCount()); }
void GoToRow(TBrowserDlg& D, int Row) {
  QTest::keyClick(D.Grid(), Qt::Key_Home);
  for (int i = 0; i < Row; ++i) QTest::keyClick(D.Grid(), Qt::Key_Down);
}

TEST_F(WCEHistory, ObjectHistoryAddsEditsAndDeletesEachInAStep) {
  ASSERT_TRUE(Db->AddRec(Event(WCETypeCapital, Tree, 1, 500)));
  ASSERT_TRUE(Db->AddRec(Event(WCETypeOperating, Lawn, 1, 7)));
  const TWCEValuesCodebook values{4, 0, 0, 0};
  const TWCE_CountUnitsMeasure counts{1, 0, 0};
  const tWCE_UnitMeasure unit = twceUM_Item;
  Archive->Outside.clear();
  TTestHistoryBrw brw;
  bool ran = false;
  brw.WhileOpen = [&](TTestHistoryBrw& B) {
    ran = true;
    EXPECT_TRUE(B.Button("InsertBtn")->isVisible());
    EXPECT_FALSE(B.Button("ViewBtn")->isVisible());
    EXPECT_FALSE(B.TypeBox()->isVisible());
    // Only the tree's operating events: none yet (its capital event and the lawn's are not listed).
    EXPECT_EQ(Rows(B), 0);
    B.InsertClick();
    B.NextTotal = 80;
    B.InsertClick();
    EXPECT_EQ(Rows(B), 2);
    GoToRow(B, 0);
    B.NextTotal = 95;
    B.EditClick();
    B.DeleteClick();
    EXPECT_EQ(Rows(B), 1);
  };
  ASSERT_TRUE(brw.RunExecute(WCETypeOperating, Tree, "Zelen", "", true, &values, &counts, &unit));
  ASSERT_TRUE(ran);
  EXPECT_TRUE(brw.Warnings.empty());
  EXPECT_TRUE(brw.Errors.empty());
  EXPECT_TRUE(brw.ValuesGiven);
  EXPECT_EQ(std::count(brw.Dialogs.begin(), brw.Dialogs.end(), wcematCreate), 2);
  EXPECT_EQ(std::count(brw.Dialogs.begin(), brw.Dialogs.end(), wcematEdit), 1);
  const TWCEHistoryRecs rows = Db->ReadRecs(WCETypeOperating, Tree, false);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(Db->ReadRecs(WCETypeCapital, Tree, false).size(), 1u);
  for (const char* step : {"přidání do databáze historie PKU", "editace v databázi historie PKU",
                           "vymazání z databáze historie PKU"})
    EXPECT_GE(std::count(Archive->Steps.begin(), Archive->Steps.end(), step), 1) << step;
  // Every change of the browser lay inside a step.
  EXPECT_TRUE(Archive->Outside.empty());
}

TEST_F(WCEHistory, WithoutTheEditRightTheHistoryOnlyShows) {
  TTestHistoryBrw brw;
  brw.Rights = false;
  bool ran = false;
  brw.WhileOpen = [&](TTestHistoryBrw& B) {
    ran = true;
    EXPECT_FALSE(B.EditAllowed());
    for (const char* n : {"InsertBtn", "EditBtn", "DeleteBtn"}) EXPECT_FALSE(B.Button(n)->isVisible()) << n;
    B.InsertClick();
  };
  ASSERT_TRUE(brw.RunExecute(WCETypeOperating, Tree, "Zelen", "", true, nullptr, nullptr, nullptr));
  EXPECT_TRUE(ran);
  EXPECT_TRUE(brw.Dialogs.empty());
  EXPECT_TRUE(Db->ReadRecs(WCETypeOperating, Tree, false).empty());
}

class THistoryLockTools : public virtual IDbToolsMgr, public virtual IDbToolsLocks, public virtual TInterfacedObject {
public:
  Ref<ICodeBookMgr> CodeBookMgr() override { return nullptr; }
  Ref<ILockMgr> LockMgr() override { return Locks; }
  Ref<TLockMgr> Locks = MakeRef<TLockMgr>();
};

// The server's synchronisation: the history table shared, and its access refused.
class THistorySyncAsc : public tablestest::TTestAsc, public virtual IAscSyncNumbers {
public:
  bool SyncTableExists(const std::string&, const std::string&, bool& Exists, std::string&) override {
    Exists = true;
    return true;
  }
  bool SyncTableAccess(const std::string&, const std::string&, bool, std::string& ErrorText) override {
    ErrorText = AccessError;
    return AccessError.empty();
  }
  bool SyncUniqueNumber(const std::string&, const std::string&, std::int32_t Min, int, std::int32_t& Number,
                        std::string&) override {
    Number = Min;
    return true;
  }
  TSyncKeyMode SyncKeyMode() override { return smOnline; }
  std::string AccessError;
};

// An event another user edits is neither edited nor deleted, each refusal naming the event and
// the lock; a history table the synchronisation server refuses opens read-only after its message.
TEST_F(WCEHistory, AnEventHeldElsewhereStaysAndARefusedTableOnlyShows) {
  ASSERT_TRUE(Db->AddRec(Event(WCETypeOperating, Tree, 1, 10)));
  const Ref<THistoryLockTools> tools = MakeRef<THistoryLockTools>();
  Registry->SetCfg(MakeRef<TCfgMgr>(MakeRef<TMemCfgStorage>()));
  Registry->SetDbTools(tools);
  tools->Locks->Activate();
  const TGrfIdt key{0, 0, 0, static_cast<std::int32_t>(WCEHistoryLockKey(WCETypeOperating, Tree, 1))};
  const std::string table = std::string("Zelen") + WCEHistorySuffix;
  TTestHistoryBrw brw;
  brw.WhileOpen = [&](TTestHistoryBrw& B) {
    SysAdmin->User = 2;
    ASSERT_TRUE(tools->Locks->Acquire("DATA", table, key, "editace", false));
    SysAdmin->User = 1;
    GoToRow(B, 0);
    B.EditClick();
    B.DeleteClick();
    SysAdmin->User = 2;
    ASSERT_TRUE(tools->Locks->Release("DATA", table, key));
    SysAdmin->User = 1;
    B.NextTotal = 33;
    B.EditClick();
  };
  ASSERT_TRUE(brw.RunExecute(WCETypeOperating, Tree, "Zelen", "", true, nullptr, nullptr, nullptr));
  const std::string named = "Záznam historie PKU " + WCEHistoryKeyText(WCETypeOperating, Tree, 1) + " ";
  ASSERT_EQ(brw.Warnings.size(), 2u);
  for (const std::string& w : brw.Warnings) {
    EXPECT_EQ(w.rfind(named, 0), 0u) << w;
    EXPECT_GT(w.size(), named.size()) << w;  // and the lock manager's message
  }
  // Only the edit after the release reached the editor, and wrote.
  EXPECT_EQ(brw.Dialogs, std::vector<TWCEMaskActionType>{wcematEdit});
  TWCEHistoryRec read;
  ASSERT_TRUE(Db->ReadRec(WCETypeOperating, Tree, 1, read, false));
  EXPECT_EQ(read.TotalPrice, 33);
  EXPECT_TRUE(brw.Errors.empty());
  tools->Locks->Deactivate();
  Registry->SetDbTools(nullptr);

  const Ref<THistorySyncAsc> sync = MakeRef<THistorySyncAsc>();
  sync->AccessError = "Tabulku právě upravuje jiný klient";
  Registry->SetASC(sync);
  TTestHistoryBrw refused;
  bool ran = false;
  refused.WhileOpen = [&](TTestHistoryBrw& B) {
    ran = true;
    EXPECT_FALSE(B.EditAllowed());
    for (const char* n : {"InsertBtn", "EditBtn", "DeleteBtn"}) EXPECT_FALSE(B.Button(n)->isVisible()) << n;
  };
  ASSERT_TRUE(refused.RunExecute(WCETypeOperating, Tree, "Zelen", "", true, nullptr, nullptr, nullptr));
  EXPECT_TRUE(ran);
  EXPECT_EQ(refused.Warnings, std::vector<std::string>{"Tabulku právě upravuje jiný klient"});
  Registry->SetASC(Asc);
}

TEST_F(WCEHistory, ReviewFiltersByType) {
  ASSERT_TRUE(Db->AddRec(Event(WCETypeOperating, Tree, 1, 10, 46000)));
  ASSERT_TRUE(Db->AddRec(Event(WCETypeOperating, Lawn, 1, 20, 46100)));
  ASSERT_TRUE(Db->AddRec(Event(WCETypeCapital, Tree, 1, 500, 46200)));
  TTestHistoryBrw brw;
  struct TSeen {
    int All = -1, Operating = -1, Capital = -1, AllAgain = -1;
  } seen;
  brw.WhileOpen = [&](TTestHistoryBrw& B) {
    EXPECT_FALSE(B.EditAllowed());
    EXPECT_TRUE(B.TypeBox()->isVisible());
    seen.All = Rows(B);
    B.TypeBox()->setCurrentIndex(1);
    seen.Operating = Rows(B);
    B.TypeBox()->setCurrentIndex(2);
    seen.Capital = Rows(B);
    B.TypeBox()->setCurrentIndex(0);
    seen.AllAgain = Rows(B);
  };
  ASSERT_TRUE(brw.RunReview());
  EXPECT_EQ(seen.All, 3);
  EXPECT_EQ(seen.Operating, 2);
  EXPECT_EQ(seen.Capital, 1);
  EXPECT_EQ(seen.AllAgain, 3);
}

// "Vyhledání objektu v mapě" of the review: an object the work file has is handed to the map and
// the list closes; one it lacks is named in the error and the list stays.
TEST_F(WCEHistory, TheReviewFindsTheEventsObjectOnTheMap) {
  ASSERT_TRUE(Db->AddRec(Event(WCETypeOperating, Lawn, 1, 20, 46100)));
  std::vector<TGrfIdt> shown;
  bool present = false;
  WCEHistoryMapHooks().Localize = [&](const TGrfIdt& I) {
    shown.push_back(I);
    return present;
  };
  TTestHistoryBrw brw;
  bool stayed = false, closed = false;
  brw.WhileOpen = [&](TTestHistoryBrw& B) {
    EXPECT_TRUE(B.Button("ViewBtn")->isVisible());
    GoToRow(B, 0);
    B.ViewClick();
    stayed = B.isVisible();
    present = true;
    B.ViewClick();
    closed = !B.isVisible() && B.ModalResult() == mrCancel;
  };
  ASSERT_TRUE(brw.RunReview());
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(closed);
  EXPECT_EQ(brw.Errors, std::vector<std::string>{"Objekt " + GrfIdtText(Lawn) + " nenalezen"});
  EXPECT_EQ(shown, (std::vector<TGrfIdt>{Lawn, Lawn}));
}

TEST_F(WCEHistory, ObjectActionsNeedTheModuleAndAnEventLevel) {
  int asked = 0;
  TWCEActionHooks& h = WCEActionHooks();
  h.WorkFirst = [&](TGrfIdt& Idt, std::string& T, std::string& P) {
    ++asked;
    Idt = TGrfIdt{1, 999, 0, 1};
    T = "Zelen";
    P.clear();
    return true;
  };
  h.EventLevel = [](std::uint16_t Level) { return Level == 30; };
  // The module off: no action reaches the object.
  h.ModuleEnabled = [] { return false; };
  for (int a = 47; a <= 50; ++a) TWCEActions::ActionExecute(a);
  EXPECT_EQ(asked, 0);
  // On: each of the four asks for the object, which lies on a level without events: nothing opens
  // (a browser would hold the test in its modal loop).
  h.ModuleEnabled = [] { return true; };
  for (int a = 47; a <= 50; ++a) TWCEActions::ActionExecute(a);
  EXPECT_EQ(asked, 4);
  TWCEActions::ActionExecute(51);
  EXPECT_EQ(asked, 4);
  // Editing an object whose record cannot be read does nothing.
  h.WorkFirst = [&](TGrfIdt& Idt, std::string& T, std::string& P) {
    ++asked;
    Idt = Tree;
    T = "Zelen";
    P.clear();
    return true;
  };
  bool dataAsked = false;
  h.ObjectData = [&](const TGrfIdt&, std::array<std::int32_t, 4>&, std::array<double, 3>&, std::uint8_t&) {
    dataAsked = true;
    return false;
  };
  TWCEActions::ActionExecute(48);
  EXPECT_TRUE(dataAsked);
}

class WCEEditor : public WCEHistory {
protected:
  void SetUp() override {
    WCEHistory::SetUp();
    TWCECodeBookHooks& h = WCECodeBookHooks();
    h.Levels = [] { return std::vector<TWCELevelItem>{{30, "Stromy"}, {80, "Trávníky"}}; };
    h.SlopeLevel = [](std::uint16_t L) { return L == 80; };
    h.LinkedCodeBooks = [](std::uint16_t L) {
      return L == 30 ? std::vector<std::string>{"TYPSTROMU"} : std::vector<std::string>{};
    };
    TJivError error;
    Books = TCodeBookMgr::Open("DATA", "CodeBook", "", true, error);
    ASSERT_TRUE(Books) << JivErrorText(error);
    SetCurrentCodeBookMgr(Books);
    TCodeBookRec r;
    r.CodeBookName = "PRO_30";
    r.Code = 5;
    r.Text = "Řez stromu";
    r.Active = true;
    ASSERT_TRUE(Books->Write(r));
  }
  void TearDown() override {
    SetCurrentCodeBookMgr(nullptr);
    if (Books) Books->Close();
    Books = nullptr;
    TWCEHistoryDlg::ForgetCopies();
    WCEHistory::TearDown();
  }
  Ref<ICodeBookTableMgr> Books;
};

class TTestEditor : public TWCEHistoryDlg {
public:
  using TWCEHistoryDlg::TWCEHistoryDlg;
  std::vector<std::string> Warnings, Questions;
  bool Answer = false;
  TWCEPriceRec Price;

protected:
  void Warning(const std::string& Text) override { Warnings.push_back(Text); }
  bool Question(const std::string& Text) override {
    Questions.push_back(Text);
    return Answer;
  }
  bool FirmName(std::int32_t Firm, std::string& Name) override {
    Name = "Firma " + std::to_string(Firm);
    return Firm == 7;
  }
  bool FindPrice(std::uint8_t, const TWCE_IdPriceRec& IdPrice, TWCEPriceRec& Rec) override {
    if (!(IdPrice == Price.IdPrice)) return false;
    Rec = Price;
    return true;
  }
};

double Shown(QLineEdit* E) {
  double v = 0;
  WCEPriceFromText(E->text().toStdString(), v);
  return v;
}

TEST_F(WCEEditor, NewEventOfAnAreaSumsTheSlopeCountsAtOnePrice) {
  TTestEditor dlg;
  TWCEHistoryRec rec = Event(WCETypeOperating, Lawn, 0, 0);
  rec.IdPrice = {};
  const TWCE_CountUnitsMeasure counts{10, 5, 2.5};
  dlg.Setup(rec, wcematCreate, nullptr, &counts, nullptr);
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Provozní událost - zakládání");
  EXPECT_EQ(dlg.UnitBox()->currentIndex(), twceUM_SquareMeter);
  EXPECT_FALSE(dlg.UnitBox()->isEnabled());
  // An operating event has no transfers.
  EXPECT_FALSE(dlg.Pages()->isTabVisible(dlg.Pages()->indexOf(dlg.TransferPage())));
  TWCE_SpecifPriceRec price;
  price.Price = {4, 0, 0};
  ASSERT_TRUE(dlg.ChoosePrice({7, 80, 5, false, "", 0}, price));
  EXPECT_DOUBLE_EQ(Shown(dlg.CalculatedEdit()), 70);
  dlg.TransferClick();
  EXPECT_DOUBLE_EQ(Shown(dlg.TotalEdit()), 70);
  // A price of another level is refused and changes nothing.
  price.Price = {100, 0, 0};
  EXPECT_FALSE(dlg.ChoosePrice({7, 30, 5, false, "", 0}, price));
  EXPECT_EQ(dlg.Warnings, std::vector<std::string>{"Zvolená operace je nepřípustná pro tento objekt !"});
  EXPECT_DOUBLE_EQ(Shown(dlg.CalculatedEdit()), 70);
}

TEST_F(WCEEditor, PointCountsAreWholeAndALinkedPriceMustMatchTheObject) {
  TTestEditor dlg;
  TWCEHistoryRec rec = Event(WCETypeOperating, Tree, 0, 0);
  rec.IdPrice = {};
  const TWCEValuesCodebook values{4, 0, 0, 0};
  dlg.Setup(rec, wcematCreate, &values, nullptr, nullptr);
  EXPECT_EQ(dlg.UnitBox()->currentIndex(), twceUM_Item);
  // Without a firm nothing is confirmed.
  EXPECT_FALSE(dlg.OKBtnClick());
  EXPECT_EQ(dlg.Warnings, std::vector<std::string>{"Není vybrána firma!"});
  dlg.Warnings.clear();
  dlg.SetFirm(7);
  dlg.CountEdit(0)->setText("3");
  EXPECT_EQ(dlg.CountEdit(0)->text().toStdString(), "3");
  TWCE_SpecifPriceRec price;
  price.Price = {25, 0, 0};
  EXPECT_FALSE(dlg.ChoosePrice({7, 30, 5, true, "TYPSTROMU", 2}, price));
  ASSERT_TRUE(dlg.ChoosePrice({7, 30, 5, true, "TYPSTROMU", 4}, price));
  EXPECT_DOUBLE_EQ(Shown(dlg.CalculatedEdit()), 75);
  // A total of 0 asks; No keeps the dialog on the price page.
  dlg.DateEdit()->setText("15.03.2027");
  dlg.TotalEdit()->setText("0");
  dlg.Answer = false;
  EXPECT_FALSE(dlg.OKBtnClick());
  ASSERT_EQ(dlg.Questions.size(), 1u);
  EXPECT_EQ(dlg.Pages()->currentIndex(), 1);
  dlg.TransferClick();
  ASSERT_TRUE(dlg.OKBtnClick());
  const TWCEHistoryRec& out = dlg.Record();
  EXPECT_DOUBLE_EQ(out.TotalPrice, 75);
  EXPECT_EQ(out.IdPrice.Level, 30);
  EXPECT_EQ(out.IdPrice.Value, 4);
  EXPECT_EQ(out.UnitMeasure, twceUM_Item);
  EXPECT_DOUBLE_EQ(std::floor(out.FinishDate), EncodeDate(2027, 3, 15));
  EXPECT_NE(out.History.CreationTime, 0);
}

// The confirmation run of the event editor: a field that is no number is refused on its own page
// and focused; a total of 0 asks and, answered yes, the event is taken as entered and stamped.
TEST_F(WCEEditor, ConfirmationRefusesOnTheFieldsPageAndAYesTakesAZeroTotal) {
  TTestEditor dlg;
  TWCEHistoryRec rec = Event(WCETypeOperating, Tree, 0, 0);
  rec.IdPrice = {};
  dlg.Setup(rec, wcematCreate, nullptr, nullptr, nullptr);
  dlg.SetFirm(7);
  TWCE_SpecifPriceRec price;
  price.Price = {25, 0, 0};
  ASSERT_TRUE(dlg.ChoosePrice({7, 30, 5, false, "", 0}, price));
  dlg.DateEdit()->setText("15.03.2027");
  dlg.Pages()->setCurrentIndex(0);
  dlg.CountEdit(0)->setText("dva");
  EXPECT_FALSE(dlg.OKBtnClick());
  EXPECT_EQ(dlg.Warnings, std::vector<std::string>{"Hodnota není číslo: dva"});
  EXPECT_EQ(dlg.Pages()->currentIndex(), 1);
  EXPECT_EQ(dlg.focusWidget(), dlg.CountEdit(0));
  EXPECT_EQ(dlg.Record().History.CreationTime, 0);
  dlg.CountEdit(0)->setText("1");
  dlg.TotalEdit()->setText("0");
  dlg.Pages()->setCurrentIndex(0);
  dlg.Answer = true;
  ASSERT_TRUE(dlg.OKBtnClick());
  EXPECT_EQ(dlg.Questions.size(), 1u);
  const TWCEHistoryRec& out = dlg.Record();
  EXPECT_EQ(out.TotalPrice, 0);
  EXPECT_EQ(out.IdPrice.Operation, 5);
  EXPECT_NE(out.History.UpdateTime, 0);
  EXPECT_EQ(out.History.CreationTime, out.History.UpdateTime);
  EXPECT_EQ(out.History.CreationUser, SysAdmin->ActiveUser());
}

TEST_F(WCEEditor, PasteIntoAnotherLevelTakesAllButThePrice) {
  TTestEditor first;
  TWCEHistoryRec rec = Event(WCETypeOperating, Tree, 0, 0);
  rec.IdPrice = {};
  first.Setup(rec, wcematCreate, nullptr, nullptr, nullptr);
  first.Price.WCEType = WCETypeOperating;
  first.Price.IdPrice = {7, 30, 5, false, "", 0};
  first.Price.SpecifPrice.Price = {25, 0, 0};
  ASSERT_TRUE(first.ChoosePrice(first.Price.IdPrice, first.Price.SpecifPrice));
  first.SetFirm(7);
  first.DateEdit()->setText("01.04.2027");
  first.CopyClick();
  TTestEditor other;
  TWCEHistoryRec lawn = Event(WCETypeOperating, Lawn, 0, 0);
  lawn.IdPrice = {};
  other.Setup(lawn, wcematCreate, nullptr, nullptr, nullptr);
  ASSERT_TRUE(other.PasteBtn()->isEnabled());
  other.PasteClick();
  EXPECT_EQ(other.DateEdit()->text().toStdString(), "01.04.2027");
  EXPECT_EQ(other.LevelBox()->currentIndex(), 0);  // "nezadáno": the tree's price is not the lawn's
  EXPECT_DOUBLE_EQ(Shown(other.PriceEdit(0)), 0);
  // Into another tree the price comes along.
  TTestEditor same;
  same.Price = first.Price;
  same.Setup(rec, wcematCreate, nullptr, nullptr, nullptr);
  same.PasteClick();
  EXPECT_DOUBLE_EQ(Shown(same.PriceEdit(0)), 25);
  EXPECT_TRUE(same.Warnings.empty());
}

TEST_F(WCEEditor, ViewingHasNoOKAndCapitalShowsTransfers) {
  TTestEditor dlg;
  TWCEHistoryRec rec = Event(WCETypeCapital, Tree, 2, 500);
  rec.TransferEU = 200;
  dlg.Setup(rec, wcematShow, nullptr, nullptr, nullptr);
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Kapitálová událost - prohlížení");
  EXPECT_TRUE(dlg.OKBtn()->isHidden());
  EXPECT_EQ(dlg.CancelBtn()->text().toStdString(), "Zavřít");
  EXPECT_TRUE(dlg.Pages()->isTabVisible(dlg.Pages()->indexOf(dlg.TransferPage())));
  EXPECT_TRUE(dlg.TotalEdit()->isReadOnly());
  EXPECT_FALSE(dlg.PasteBtn()->isEnabled());
}

}  // namespace wcehistorytest
}  // namespace korvi
