// INSERT, UPDATE, DELETE and the transaction statements on a database of the server's own table
// cursors, with the statement trees built by hand as the parser's builders build them.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlstmt/tests/StmtSamples.h"
#include "engine/storage/tests/StorageTestKit.h"

namespace korvi::test {
namespace {

std::string DmlError(const std::function<void()>& f) {
  try {
    f();
  } catch (const EnxBaseException& e) {
    return e.ErrorString();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

class DmlExecute : public QueryFixture {
protected:
  void SetUp() override {
    QueryFixture::SetUp();
    nxSqlRegisterStatementNodes();
    // Stromy: Id INT with a unique key, Nazev NULLSTRING(20), Vyska INT.
    MakeTable("Stromy", {{"Id", nxtInt32}, {"Nazev", nxtNullString, 20}, {"Vyska", nxtInt32}}, {{0}}, true);
  }
  template <class T>
  std::unique_ptr<T> Statement() {
    return std::make_unique<T>(Block.get());
  }
  TnxErrorCode Run(TnxSqlRootNode* aStatement, std::int32_t& aAffected) {
    bool live = false;
    TnxAbstractCursor* cursor = nullptr;
    std::int32_t read = 0;
    aAffected = -1;
    return aStatement->Execute(Context.get(), live, cursor, read, aAffected);
  }
  std::vector<std::string> Rows(const std::string& aTable) {
    auto t = Open(aTable);
    return TableRows(t.get());
  }
  // A second session's cursor on aTable holding the stored row aIndex (from 0) with a write lock,
  // its record in FHeldRecord; ReleaseHeld gives the lock up and ends the session.
  void HoldStoredRow(const char* aTable, int aIndex) {
    FOther = E.Session();
    TnxServerDatabase* db = E.Database(FOther, Folder.Path);
    ASSERT_EQ(db->CursorOpen(FHeld, aTable, "", omReadWrite, smShared, 500, false), 0u);
    ASSERT_EQ(FHeld->SwitchToIndex("", -1, false), 0u);
    FHeldRecord.assign(static_cast<std::size_t>(FHeld->FieldsDescriptor()->RecordLength()) + 4, 0);
    for (int i = 0; i < aIndex; ++i) ASSERT_EQ(FHeld->RecordGetNext(nxltNoLock, FHeldRecord.data()), 0u);
    ASSERT_EQ(FHeld->RecordGetNext(nxltWriteLock, FHeldRecord.data()), 0u);
  }
  void ReleaseHeld() {
    ASSERT_EQ(FHeld->RecordLockRelease(true), 0u);
    TnxAbstractServerObject::Free(FHeld);
    TnxAbstractServerObject::Close(FOther);
    FHeld = nullptr;
    FOther = nullptr;
  }
  TnxServerSession* FOther = nullptr;
  TnxAbstractCursor* FHeld = nullptr;
  std::vector<std::uint8_t> FHeldRecord;
  // VALUES rows of literal values; "DEFAULT" and "NULL" stand for themselves.
  static TnxSqlValueListList* ValuesOf(const std::vector<std::vector<std::string>>& aRows) {
    auto* rows = new TnxSqlValueListList(nullptr);
    for (const auto& r : aRows) {
      auto* row = new TnxSqlValueList(nullptr);
      for (const std::string& v : r) {
        auto* item = new TnxSqlValueItem(nullptr);
        if (v == "DEFAULT") item->FDefault = true;
        else if (v != "NULL") item->SetSimplex(v[0] == '\'' ? Str(v.substr(1, v.size() - 2)) : Int(std::stoll(v)));
        row->Add(item);
      }
      rows->Add(row);
    }
    return rows;
  }
  std::unique_ptr<TnxSqlINSERT> Insert(const std::string& aTable, const std::vector<std::string>& aColumns,
                                       const std::vector<std::vector<std::string>>& aRows) {
    auto i = Statement<TnxSqlINSERT>();
    i->SetTableNameStr(aTable);
    if (!aColumns.empty()) i->SetInsertColumnList(InsertColumns(aColumns));
    i->SetValueListList(ValuesOf(aRows));
    return i;
  }
  void Seed() {
    std::int32_t n;
    auto i = Insert("Stromy", {}, {{"1", "'dub'", "20"}, {"2", "'lípa'", "15"}, {"3", "'buk'", "30"}, {"4", "NULL", "5"}});
    ASSERT_EQ(Run(i.get(), n), 0u);
    ASSERT_EQ(n, 4);
  }
};

TEST_F(DmlExecute, InsertValuesFillsNamedColumnsAndLeavesTheRestAtTheirDefaults) {
  std::int32_t n;
  auto i = Insert("Stromy", {"Id", "Nazev"}, {{"1", "'dub'"}, {"2", "DEFAULT"}, {"3", "NULL"}});
  EXPECT_EQ(Run(i.get(), n), 0u);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(Rows("Stromy"), (std::vector<std::string>{"1|dub|∅", "2|∅|∅", "3|∅|∅"}));
  auto d = Statement<TnxSqlINSERT>();
  d->SetTableNameStr("Stromy");
  d->SetDefaultValues(true);
  // A record of defaults only: no Id, which the unique key takes once.
  EXPECT_EQ(Run(d.get(), n), 0u);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(Rows("Stromy").size(), 4u);
}

TEST_F(DmlExecute, RowsOfTheWrongWidthAreRefusedAndNothingIsInserted) {
  std::int32_t n;
  auto wide = Insert("Stromy", {"Id", "Nazev"}, {{"1", "'dub'"}, {"2", "'buk'", "3"}});
  EXPECT_EQ(DmlError([&] { Run(wide.get(), n); }), "Column number mismatch. Source has more columns than target (3 vs 2)");
  auto narrow = Insert("Stromy", {}, {{"1", "'dub'"}});
  EXPECT_EQ(DmlError([&] { Run(narrow.get(), n); }),
            "Error in INSERT statement:Source table expression's column count does not match target table");
  EXPECT_TRUE(Rows("Stromy").empty());
}

TEST_F(DmlExecute, StrictRulesRefuseTextIntoANumberColumn) {
  std::int32_t n;
  auto i = Insert("Stromy", {"Id", "Vyska"}, {{"1", "2"}, {"2", "'vysoký'"}});
  EXPECT_EQ(DmlError([&] { Run(i.get(), n); }),
            "Type mismatch: The source value type (NULLSTRING(6)) and the target site type (column: Vyska, [INT]) "
            "are not assignment compatible");
  EXPECT_TRUE(Rows("Stromy").empty());
}

TEST_F(DmlExecute, AFailingRowUndoesTheRowsBeforeIt) {
  std::int32_t n;
  // The third row repeats the key of the first: the unique index refuses it.
  auto i = Insert("Stromy", {"Id"}, {{"1"}, {"2"}, {"1"}});
  TnxErrorCode r = Run(i.get(), n);
  EXPECT_NE(r, 0u);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(Rows("Stromy").empty());
  // The statement runs again once the rows are right.
  auto ok = Insert("Stromy", {"Id"}, {{"1"}, {"2"}});
  EXPECT_EQ(Run(ok.get(), n), 0u);
  EXPECT_EQ(n, 2);
}

TEST_F(DmlExecute, InsertSelectCopiesTheRowsOfAQuery) {
  Seed();
  MakeTable("Vysoke", {{"Id", nxtInt32}, {"Nazev", nxtNullString, 20}});
  std::int32_t n;
  auto i = Statement<TnxSqlINSERT>();
  i->SetTableNameStr("Vysoke");
  auto* te = new TnxSqlTableExp(nullptr);
  te->SetOperand(Select({{Col("Id"), ""}, {Col("Nazev"), ""}}, {TableRef("Stromy")}, Cmp(Col("Vyska"), roGE, Int(15))));
  i->SetTableExp(te);
  EXPECT_EQ(Run(i.get(), n), 0u);
  EXPECT_EQ(n, 3);
  auto rows = Rows("Vysoke");
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"1|dub", "2|lípa", "3|buk"}));
  // A query without rows inserts nothing and succeeds.
  auto none = Statement<TnxSqlINSERT>();
  none->SetTableNameStr("Vysoke");
  auto* te2 = new TnxSqlTableExp(nullptr);
  te2->SetOperand(Select({{Col("Id"), ""}, {Col("Nazev"), ""}}, {TableRef("Stromy")}, Cmp(Col("Vyska"), roG, Int(100))));
  none->SetTableExp(te2);
  EXPECT_EQ(Run(none.get(), n), 0u);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(Rows("Vysoke").size(), 3u);
}

// Floating columns of the same type on both sides are copied as stored, every value exactly (a
// negative zero, the largest float, a denormal, a NULL); a column of another floating type takes
// the value converted, as before.
TEST_F(DmlExecute, InsertSelectCopiesFloatingColumnsExactly) {
  const std::vector<TColumnDef> shape{{"Id", nxtInt32}, {"F", nxtSingle}, {"D", nxtDouble}};
  MakeTable("Mira", shape, {{0}}, true);
  MakeTable("Kopie", shape, {{0}}, true);
  MakeTable("Prevod", {{"Id", nxtInt32}, {"F", nxtDouble}, {"D", nxtSingle}}, {{0}}, true);
  const float fs[] = {0.1f, -0.0f, 3.4028235e38f, 1.4e-45f, 0.0f, -2.5f};
  const double ds[] = {0.1, -0.0, 1e30, 5e-324, 0.0, 123456789.123456789};
  std::vector<std::vector<TVariant>> rows;
  for (int i = 0; i < 6; ++i)
    rows.push_back({TVariant(i + 1), i == 4 ? TVariant() : TVariant(static_cast<double>(fs[i])),
                    i == 4 ? TVariant() : TVariant(ds[i])});
  Fill("Mira", rows);
  for (const char* target : {"Kopie", "Prevod"}) {
    SCOPED_TRACE(target);
    std::int32_t n;
    auto ins = Statement<TnxSqlINSERT>();
    ins->SetTableNameStr(target);
    auto* te = new TnxSqlTableExp(nullptr);
    te->SetOperand(Select({{Col("Id"), ""}, {Col("F"), ""}, {Col("D"), ""}}, {TableRef("Mira")}, nullptr));
    ins->SetTableExp(te);
    ASSERT_EQ(Run(ins.get(), n), 0u) << LastMessage();
    EXPECT_EQ(n, 6);
    const bool converted = std::string(target) == "Prevod";
    auto t = Open(target);
    int seen = 0;
    for (bool ok = t->First(); ok; ok = t->Next(), ++seen) {
      const int i = t->FieldNC(0)->GetValue().AsInteger() - 1;
      ASSERT_GE(i, 0);
      ASSERT_LT(i, 6);
      const TVariant f = t->FieldNC(1)->GetValue(), d = t->FieldNC(2)->GetValue();
      if (i == 4) {
        EXPECT_TRUE(f.IsNull());
        EXPECT_TRUE(d.IsNull());
        continue;
      }
      const double wantF = fs[i];
      const double wantD = converted ? static_cast<double>(static_cast<float>(ds[i])) : ds[i];
      EXPECT_EQ(f.AsDouble(), wantF) << i;
      EXPECT_EQ(std::signbit(f.AsDouble()), std::signbit(wantF)) << i;
      EXPECT_EQ(d.AsDouble(), wantD) << i;
      EXPECT_EQ(std::signbit(d.AsDouble()), std::signbit(wantD)) << i;
    }
    EXPECT_EQ(seen, 6);
  }
}

TEST_F(DmlExecute, DeleteRemovesTheRowsItSelects) {
  Seed();
  std::int32_t n;
  auto d = Statement<TnxSqlDELETE>();
  d->SetTableRef(TargetRef("Stromy"));
  d->SetCondExpWhere(Cmp(Col("Vyska"), roL, Int(20)));
  EXPECT_EQ(Run(d.get(), n), 0u);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(Rows("Stromy"), (std::vector<std::string>{"1|dub|20", "3|buk|30"}));
  // Run again: nothing matches any more.
  EXPECT_EQ(Run(d.get(), n), 0u);
  EXPECT_EQ(n, 0);
  auto all = Statement<TnxSqlDELETE>();
  all->SetTableRef(TargetRef("Stromy", "s"));
  EXPECT_EQ(Run(all.get(), n), 0u);
  EXPECT_EQ(n, 2);
  EXPECT_TRUE(Rows("Stromy").empty());
}

// More rows than one chunk of collected record numbers holds: every row is reached once.
TEST_F(DmlExecute, ManyCollectedRowsAreEachChangedOnce) {
  std::vector<std::vector<std::string>> values;
  for (int i = 0; i < 10000; ++i) values.push_back({std::to_string(i), "'s'", std::to_string(i % 10)});
  std::int32_t n;
  auto ins = Insert("Stromy", {}, values);
  ASSERT_EQ(Run(ins.get(), n), 0u);
  ASSERT_EQ(n, 10000);
  auto u = Statement<TnxSqlUPDATE>();
  u->SetTableRef(TargetRef("Stromy"));
  auto* list = new TnxSqlUpdateList(nullptr);
  auto* a = new TnxSqlUpdateItem(list);
  a->SetColumnNameStr("Vyska");
  a->SetSimplex(Int(100));
  list->Add(a);
  u->SetUpdateList(list);
  u->SetCondExpWhere(Cmp(Col("Id"), roGE, Int(1000)));
  EXPECT_EQ(Run(u.get(), n), 0u);
  EXPECT_EQ(n, 9000);
  auto d = Statement<TnxSqlDELETE>();
  d->SetTableRef(TargetRef("Stromy"));
  d->SetCondExpWhere(Cmp(Col("Vyska"), roEQ, Int(100)));
  EXPECT_EQ(Run(d.get(), n), 0u);
  EXPECT_EQ(n, 9000);
  const std::vector<std::string> rows = Rows("Stromy");
  ASSERT_EQ(rows.size(), 1000u);
  EXPECT_EQ(rows.front(), "0|s|0");
  EXPECT_EQ(rows.back(), "999|s|9");
}

// A DELETE of many rows (more than one run of numbers, over many blocks) inside a transaction is
// undone with it, rows and keys; a DELETE that meets a row another session holds fails and leaves
// the table as it was, rows and keys; once the row is free the same DELETE goes through.
TEST_F(DmlExecute, DeletedRowsComeBackWithTheirKeys) {
  // Kere: a unique key on Id and a key on Vyska.
  MakeTable("Kere", {{"Id", nxtInt32}, {"Nazev", nxtNullString, 20}, {"Vyska", nxtInt32}}, {{0}, {2}}, true);
  std::vector<std::vector<TVariant>> values;
  for (int i = 0; i < 3000; ++i) values.push_back({TVariant(i), TVariant("k" + std::to_string(i)), TVariant(i % 10)});
  Fill("Kere", values);
  const std::vector<std::string> all = Rows("Kere");
  ASSERT_EQ(all.size(), 3000u);
  // What the keys find: how many rows of Vyska 3, and the row of Id 1503.
  auto byKeys = [&] {
    auto* three = QueryFixture::Statement(Select({{Col("Id"), ""}}, {TableRef("Kere")}, Cmp(Col("Vyska"), roEQ, Int(3))));
    auto* one = QueryFixture::Statement(Select({{Col("Nazev"), ""}}, {TableRef("Kere")}, Cmp(Col("Id"), roEQ, Int(1503))));
    return std::make_pair(QueryFixture::Rows(three).size(), QueryFixture::Rows(one));
  };
  const auto keys = byKeys();
  ASSERT_EQ(keys, std::make_pair(std::size_t(300), std::vector<std::string>{"k1503"}));
  auto d = Statement<TnxSqlDELETE>();
  d->SetTableRef(TargetRef("Kere"));
  d->SetCondExpWhere(Cmp(Col("Vyska"), roL, Int(5)));
  std::int32_t n;

  Start();
  ASSERT_EQ(Run(d.get(), n), 0u);
  EXPECT_EQ(n, 1500);
  EXPECT_EQ(Rows("Kere").size(), 1500u);
  EXPECT_EQ(byKeys(), std::make_pair(std::size_t(0), std::vector<std::string>{}));
  ASSERT_EQ(Db->TransactionRollback(), 0u);
  EXPECT_EQ(Rows("Kere"), all);
  EXPECT_EQ(byKeys(), keys);
  auto again = Insert("Kere", {"Id"}, {{"1503"}});
  EXPECT_NE(Run(again.get(), n), 0u) << "the unique key of a row brought back is taken";

  // Another session holds row 1503 (stored 1504th).
  ASSERT_NO_FATAL_FAILURE(HoldStoredRow("Kere", 1503));
  ASSERT_EQ(FHeld->FieldsDescriptor()->fsdGetFieldByIndexAsVariant(FHeldRecord.data(), 0).AsInteger(), 1503);
  // The wait for the held row ends at the thread's deadline.
  nxSetThreadTimeout(300, true);
  EXPECT_NE(Run(d.get(), n), 0u);
  nxSetThreadTimeout(0, true);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(Rows("Kere"), all);
  EXPECT_EQ(byKeys(), keys);
  ASSERT_NO_FATAL_FAILURE(ReleaseHeld());
  ASSERT_EQ(Run(d.get(), n), 0u);
  EXPECT_EQ(n, 1500);
  EXPECT_EQ(byKeys(), std::make_pair(std::size_t(0), std::vector<std::string>{}));
  std::vector<std::string> left;
  for (const std::string& r : all)
    if (r.back() >= '5') left.push_back(r);
  EXPECT_EQ(Rows("Kere"), left);
}

// A DELETE without a condition empties the table whole (its records' blocks freed in one pass,
// its indices' nodes given back): the count is every row, the keys find nothing, the unique keys
// are free again; inside a transaction the rollback brings every row and key back. While another
// session holds a row the table is not emptied whole: the statement meets the held row as a
// deletion row by row does, fails, and leaves the table as it was.
TEST_F(DmlExecute, DeleteOfEveryRowEmptiesTheTableWithItsKeys) {
  MakeTable("Kere", {{"Id", nxtInt32}, {"Nazev", nxtNullString, 20}, {"Vyska", nxtInt32}}, {{0}, {2}}, true);
  std::vector<std::vector<TVariant>> values;
  for (int i = 0; i < 3000; ++i) values.push_back({TVariant(i), TVariant("k" + std::to_string(i)), TVariant(i % 10)});
  Fill("Kere", values);
  const std::vector<std::string> all = Rows("Kere");
  ASSERT_EQ(all.size(), 3000u);
  auto byKeys = [&] {
    auto* three = QueryFixture::Statement(Select({{Col("Id"), ""}}, {TableRef("Kere")}, Cmp(Col("Vyska"), roEQ, Int(3))));
    auto* one = QueryFixture::Statement(Select({{Col("Nazev"), ""}}, {TableRef("Kere")}, Cmp(Col("Id"), roEQ, Int(1503))));
    return std::make_pair(QueryFixture::Rows(three).size(), QueryFixture::Rows(one));
  };
  const auto keys = byKeys();
  const auto none = std::make_pair(std::size_t(0), std::vector<std::string>{});
  auto d = Statement<TnxSqlDELETE>();
  d->SetTableRef(TargetRef("Kere"));
  std::int32_t n;

  Start();
  ASSERT_EQ(Run(d.get(), n), 0u);
  EXPECT_EQ(n, 3000);
  EXPECT_TRUE(Rows("Kere").empty());
  EXPECT_EQ(byKeys(), none);
  ASSERT_EQ(Run(d.get(), n), 0u);
  EXPECT_EQ(n, 0) << "an emptied table has nothing more to delete";
  ASSERT_EQ(Db->TransactionRollback(), 0u);
  EXPECT_EQ(Rows("Kere"), all);
  EXPECT_EQ(byKeys(), keys);
  auto taken = Insert("Kere", {"Id"}, {{"1503"}});
  EXPECT_NE(Run(taken.get(), n), 0u) << "the unique key of a row brought back is taken";

  // Another session holds row 1503.
  ASSERT_NO_FATAL_FAILURE(HoldStoredRow("Kere", 1503));
  nxSetThreadTimeout(300, true);
  EXPECT_NE(Run(d.get(), n), 0u);
  nxSetThreadTimeout(0, true);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(Rows("Kere"), all);
  EXPECT_EQ(byKeys(), keys);
  ASSERT_NO_FATAL_FAILURE(ReleaseHeld());

  // Committed on its own: empty after the commit, the keys free for new rows.
  ASSERT_EQ(Run(d.get(), n), 0u);
  EXPECT_EQ(n, 3000);
  EXPECT_TRUE(Rows("Kere").empty());
  EXPECT_EQ(byKeys(), none);
  auto again = Insert("Kere", {"Id", "Nazev", "Vyska"}, {{"1503", "'nova'", "3"}, {"7", "'sedm'", "3"}});
  ASSERT_EQ(Run(again.get(), n), 0u);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(byKeys(), std::make_pair(std::size_t(2), std::vector<std::string>{"nova"}));
  EXPECT_EQ(Rows("Kere"), (std::vector<std::string>{"7|sedm|3", "1503|nova|3"}));
}

// A table whose rows name BLOBs is emptied row by row, each BLOB freed with its row: the same
// rows written again take the room their BLOBs left, and the file does not grow. Once no row
// names a BLOB, the same statement empties the table whole.
TEST_F(DmlExecute, DeleteOfEveryRowFreesTheBlobsItsRowsName) {
  MakeTable("Notes", {{"Id", nxtInt32}, {"Note", nxtBlobMemo}}, {{0}}, true);
  const std::string file = Folder.Path + "/Notes.nx1";
  std::vector<std::vector<TVariant>> rows;
  for (int i = 0; i < 300; ++i)
    rows.push_back({i, i % 3 == 0 ? TVariant(std::string(3000, char('a' + i % 26))) : TVariant::Null()});
  std::int32_t n;
  auto d = Statement<TnxSqlDELETE>();
  d->SetTableRef(TargetRef("Notes"));
  Fill("Notes", rows);
  const std::vector<std::string> all = Rows("Notes");
  ASSERT_EQ(all.size(), 300u);
  const auto size = std::filesystem::file_size(file);
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(Run(d.get(), n), 0u);
    EXPECT_EQ(n, 300);
    EXPECT_TRUE(Rows("Notes").empty());
    Fill("Notes", rows);
    EXPECT_EQ(Rows("Notes"), all);
    EXPECT_EQ(std::filesystem::file_size(file), size) << "round " << round;
  }
  for (auto& r : rows) r[1] = TVariant::Null();
  ASSERT_EQ(Run(d.get(), n), 0u);
  Fill("Notes", rows);
  ASSERT_EQ(Run(d.get(), n), 0u);
  EXPECT_EQ(n, 300);
  EXPECT_TRUE(Rows("Notes").empty());
}

// Rows put into the places of deleted ones lie in the table out of key order. DELETE and UPDATE
// read the table in stored order: each row they select is changed once, by its own number, and a
// shift of the unique key over rows stored out of its order still goes through.
TEST_F(DmlExecute, RowsStoredOutOfKeyOrderAreEachChangedOnce) {
  std::int32_t n;
  std::vector<std::vector<std::string>> first, second;
  for (int i = 1; i <= 600; ++i) first.push_back({std::to_string(i), "'a'", std::to_string(i % 3)});
  for (int i = 1001; i <= 1200; ++i) second.push_back({std::to_string(i), "'b'", "7"});
  auto ins = Insert("Stromy", {}, first);
  ASSERT_EQ(Run(ins.get(), n), 0u);
  auto gaps = Statement<TnxSqlDELETE>();
  gaps->SetTableRef(TargetRef("Stromy"));
  gaps->SetCondExpWhere(Cmp(Col("Vyska"), roEQ, Int(0)));
  ASSERT_EQ(Run(gaps.get(), n), 0u);
  ASSERT_EQ(n, 200);
  auto refill = Insert("Stromy", {}, second);
  ASSERT_EQ(Run(refill.get(), n), 0u);
  // Every key from 1 to 1200 up by one, over 1 to 600 without the multiples of three and 1001
  // to 1200 stored in their places: a row meets the next one's old key on the way.
  auto u = Statement<TnxSqlUPDATE>();
  u->SetTableRef(TargetRef("Stromy"));
  auto* list = new TnxSqlUpdateList(nullptr);
  auto* a = new TnxSqlUpdateItem(list);
  a->SetColumnNameStr("Id");
  a->SetSimplex(Add(Col("Id"), aoPlus, Int(1)));
  list->Add(a);
  u->SetUpdateList(list);
  // A condition on a column without an index: the rows come from a scan.
  u->SetCondExpWhere(Cmp(Col("Vyska"), roGE, Int(0)));
  EXPECT_EQ(Run(u.get(), n), 0u);
  EXPECT_EQ(n, 600);
  auto d = Statement<TnxSqlDELETE>();
  d->SetTableRef(TargetRef("Stromy"));
  d->SetCondExpWhere(Cmp(Col("Vyska"), roEQ, Int(7)));
  EXPECT_EQ(Run(d.get(), n), 0u);
  EXPECT_EQ(n, 200);
  std::vector<std::string> expected;
  for (int i = 1; i <= 600; ++i)
    if (i % 3 != 0) expected.push_back(std::to_string(i + 1) + "|a|" + std::to_string(i % 3));
  EXPECT_EQ(Rows("Stromy"), expected);
}

TEST_F(DmlExecute, UpdateComputesEveryValueFromTheRowAsItWas) {
  Seed();
  std::int32_t n;
  auto u = Statement<TnxSqlUPDATE>();
  u->SetTableRef(TargetRef("Stromy", "s"));
  auto* list = new TnxSqlUpdateList(nullptr);
  // SET Id = Vyska, Vyska = Id: a swap, since both read the row before the change.
  auto* a = new TnxSqlUpdateItem(list);
  a->SetColumnNameStr("Id");
  a->SetSimplex(Col("Vyska"));
  list->Add(a);
  auto* b = new TnxSqlUpdateItem(list);
  b->SetColumnNameStr("Vyska");
  b->SetSimplex(Col("Id", "s"));
  list->Add(b);
  u->SetUpdateList(list);
  u->SetCondExpWhere(Cmp(Col("Id"), roLE, Int(2)));
  EXPECT_EQ(Run(u.get(), n), 0u);
  EXPECT_EQ(n, 2);
  auto rows = Rows("Stromy");
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"15|lípa|2", "20|dub|1", "3|buk|30", "4|∅|5"}));
}

// SET values of integer columns of every width: a value the column holds is written as the
// conversion writes it (negative, at the limits, eight bytes), NULL stays NULL, a value the column
// cannot hold refuses the statement and leaves the table as it was, and every item reads the row
// as it was before the statement's other items changed it.
TEST_F(DmlExecute, IntegerColumnsTakeTheirNewValuesInEveryWidth) {
  MakeTable("Cisla", {{"Id", nxtInt32}, {"B", nxtByte}, {"S", nxtInt16}, {"W", nxtWord16}, {"L", nxtInt64}}, {{0}},
            true);
  std::int32_t n;
  auto ins = Insert("Cisla", {}, {{"1", "254", "-32767", "1", "9000000000"}, {"2", "NULL", "5", "65534", "-1"}});
  ASSERT_EQ(Run(ins.get(), n), 0u);
  struct TSet {
    const char* Column;
    TnxSqlSimpleExpression* Value;
  };
  auto update = [&](std::vector<TSet> aSets, TnxSqlCondExp* aWhere) {
    auto u = Statement<TnxSqlUPDATE>();
    u->SetTableRef(TargetRef("Cisla"));
    auto* list = new TnxSqlUpdateList(nullptr);
    for (const TSet& s : aSets) {
      auto* item = new TnxSqlUpdateItem(list);
      item->SetColumnNameStr(s.Column);
      item->SetSimplex(s.Value);
      list->Add(item);
    }
    u->SetUpdateList(list);
    if (aWhere) u->SetCondExpWhere(aWhere);
    return u;
  };
  auto all = update({{"B", Add(Col("B"), aoPlus, Int(1))},
                     {"S", Add(Col("S"), aoMinus, Int(1))},
                     {"W", Add(Col("W"), aoPlus, Int(1))},
                     {"L", Mul(Col("L"), moMul, Int(2))}},
                    nullptr);
  EXPECT_EQ(Run(all.get(), n), 0u);
  EXPECT_EQ(n, 2);
  const std::vector<std::string> after{"1|255|-32768|2|18000000000", "2|∅|4|65535|-2"};
  EXPECT_EQ(Rows("Cisla"), after);
  // One past each limit, on the second row only for W: the whole statement goes back.
  const struct {
    const char* Column;
    TnxSqlSimpleExpression* Value;
  } beyond[] = {{"B", Add(Col("B"), aoPlus, Int(1))},
                {"S", Add(Col("S"), aoMinus, Int(1))},
                {"W", Add(Col("W"), aoPlus, Int(1))},
                {"W", Add(Col("W"), aoMinus, Int(3))}};
  for (const auto& c : beyond) {
    SCOPED_TRACE(c.Column);
    auto u = update({{c.Column, c.Value}}, nullptr);
    EXPECT_NE(DmlError([&] {
                if (TnxErrorCode r = Run(u.get(), n); r != 0) throw EnxBaseException(r);
              }),
              "");
    EXPECT_EQ(Rows("Cisla"), after);
  }
  // Each item reads the row as it was: the columns change places.
  auto swap = update({{"S", Col("B")}, {"B", Add(Col("S"), aoPlus, Int(32768))}}, Cmp(Col("Id"), roEQ, Int(1)));
  EXPECT_EQ(Run(swap.get(), n), 0u);
  EXPECT_EQ(Rows("Cisla"), (std::vector<std::string>{"1|0|255|2|18000000000", "2|∅|4|65535|-2"}));
}

TEST_F(DmlExecute, SetToDefaultGivesTheColumnItsDefault) {
  TnxSqlFieldDefList defs;
  defs.AddField("Id", "", nxtInt32, 0, 0, 1, 1, true, dtNull, TVariant(), false, nullptr, nullptr);
  defs.AddField("Vyska", "", nxtInt32, 0, 0, 1, 1, false, dtLiteral, TVariant(7), false, nullptr, nullptr);
  Proxy->CreateTable(nullptr, "SVychozi", defs, {-1}, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {}, tsPersistent,
                     false, false, false, false, false);
  std::int32_t n;
  auto i = Insert("SVychozi", {"Id"}, {{"1"}, {"2"}});
  ASSERT_EQ(Run(i.get(), n), 0u);
  auto set = Insert("SVychozi", {"Id", "Vyska"}, {{"3", "40"}});
  ASSERT_EQ(Run(set.get(), n), 0u);
  EXPECT_EQ(Rows("SVychozi"), (std::vector<std::string>{"1|7", "2|7", "3|40"}));
  auto u = Statement<TnxSqlUPDATE>();
  u->SetTableRef(TargetRef("SVychozi"));
  auto* list = new TnxSqlUpdateList(nullptr);
  auto* a = new TnxSqlUpdateItem(list);
  a->SetColumnNameStr("Vyska");
  a->SetDefault(true);
  list->Add(a);
  u->SetUpdateList(list);
  u->SetCondExpWhere(Cmp(Col("Id"), roEQ, Int(3)));
  EXPECT_EQ(Run(u.get(), n), 0u);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(Rows("SVychozi"), (std::vector<std::string>{"1|7", "2|7", "3|7"}));
}

TEST_F(DmlExecute, UpdateOfTheKeyItSelectsByChangesEachRowOnce) {
  Seed();
  std::int32_t n;
  auto u = Statement<TnxSqlUPDATE>();
  u->SetTableRef(TargetRef("Stromy"));
  auto* list = new TnxSqlUpdateList(nullptr);
  auto* a = new TnxSqlUpdateItem(list);
  a->SetColumnNameStr("Id");
  a->SetSimplex(Add(Col("Id"), aoPlus, Int(10)));
  list->Add(a);
  auto* b = new TnxSqlUpdateItem(list);
  b->SetColumnNameStr("Nazev");  // no expression: NULL
  list->Add(b);
  u->SetUpdateList(list);
  u->SetCondExpWhere(Cmp(Col("Id"), roGE, Int(1)));
  EXPECT_EQ(Run(u.get(), n), 0u);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(Rows("Stromy"), (std::vector<std::string>{"11|∅|20", "12|∅|15", "13|∅|30", "14|∅|5"}));
}

TEST_F(DmlExecute, AFailingUpdateLeavesTheTableAsItWas) {
  Seed();
  std::int32_t n;
  // Id = 5 for every row: the second row collides on the unique key.
  auto u = Statement<TnxSqlUPDATE>();
  u->SetTableRef(TargetRef("Stromy"));
  auto* list = new TnxSqlUpdateList(nullptr);
  auto* a = new TnxSqlUpdateItem(list);
  a->SetColumnNameStr("Id");
  a->SetSimplex(Int(5));
  list->Add(a);
  u->SetUpdateList(list);
  EXPECT_NE(Run(u.get(), n), 0u);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(Rows("Stromy"), (std::vector<std::string>{"1|dub|20", "2|lípa|15", "3|buk|30", "4|∅|5"}));
  // A SET column the table does not have is refused when the statement binds.
  auto bad = Statement<TnxSqlUPDATE>();
  bad->SetTableRef(TargetRef("Stromy"));
  auto* l2 = new TnxSqlUpdateList(nullptr);
  auto* c = new TnxSqlUpdateItem(l2);
  c->SetColumnNameStr("Obvod");
  l2->Add(c);
  bad->SetUpdateList(l2);
  EXPECT_NE(DmlError([&] { Run(bad.get(), n); }).find("Obvod"), std::string::npos);
}

TEST_F(DmlExecute, AMissingTargetTableIsNamed) {
  std::int32_t n;
  auto i = Insert("Kere", {}, {{"1"}});
  EXPECT_EQ(DmlError([&] { Run(i.get(), n); }), "Error in statement: Unable to open table: \"Kere\" ");
  auto d = Statement<TnxSqlDELETE>();
  d->SetTableRef(TargetRef("Kere"));
  EXPECT_EQ(DmlError([&] { Run(d.get(), n); }), "Error in statement: Unable to open table: \"Kere\" ");
}

TEST_F(DmlExecute, AssertTableComparesColumnsAndRows) {
  Seed();
  MakeTable("Kopie", {{"Id", nxtInt32}, {"Nazev", nxtNullString, 20}, {"Vyska", nxtInt32}});
  std::int32_t n;
  // The same rows in another order.
  auto i = Insert("Kopie", {}, {{"4", "NULL", "5"}, {"3", "'buk'", "30"}, {"2", "'lípa'", "15"}, {"1", "'dub'", "20"}});
  ASSERT_EQ(Run(i.get(), n), 0u);
  auto a = Statement<TnxSqlAssertion>();
  a->SetTableName1Str("Stromy");
  a->SetTableName2Str("Stromy");
  EXPECT_EQ(Run(a.get(), n), 0u);
  a->SetTableName2Str("Kopie");
  EXPECT_EQ(DmlError([&] { Run(a.get(), n); }), "Value of field 0 (Id) differs in row 1 (1 vs 4)");
  a->SetIgnoreOrder(true);
  EXPECT_EQ(Run(a.get(), n), 0u);
  // One row fewer: both counts are reported.
  auto d = Statement<TnxSqlDELETE>();
  d->SetTableRef(TargetRef("Kopie"));
  d->SetCondExpWhere(Cmp(Col("Id"), roEQ, Int(3)));
  ASSERT_EQ(Run(d.get(), n), 0u);
  EXPECT_EQ(DmlError([&] { Run(a.get(), n); }), "Value of field 0 (Id) differs in row 3 (3 vs 4)");
  auto d2 = Statement<TnxSqlDELETE>();
  d2->SetTableRef(TargetRef("Kopie"));
  d2->SetCondExpWhere(Cmp(Col("Id"), roEQ, Int(4)));
  ASSERT_EQ(Run(d2.get(), n), 0u);
  auto back = Insert("Kopie", {}, {{"3", "'buk'", "30"}, {"4", "'jasan'", "5"}});
  ASSERT_EQ(Run(back.get(), n), 0u);
  // Null against a value is a difference.
  EXPECT_EQ(DmlError([&] { Run(a.get(), n); }), "Value of field 1 (Nazev) differs in row 4 (<null> vs jasan)");
  MakeTable("Jina", {{"ID", nxtInt32}, {"Nazev", nxtNullString, 20}, {"Vyska", nxtInt32}});
  a->SetTableName2Str("Jina");
  EXPECT_EQ(DmlError([&] { Run(a.get(), n); }), "The names of column #0 differs (Id <> ID)");
  a->SetTableName2Str("Neni");
  EXPECT_EQ(DmlError([&] { Run(a.get(), n); }), "Error in statement: Unable to open table: \"Neni\" ");
}

TEST_F(DmlExecute, ABoundStatementLetsItsTableGoWhenTheTableMustClose) {
  Seed();
  std::int32_t n;
  auto d = Statement<TnxSqlDELETE>();
  d->SetTableRef(TargetRef("Stromy"));
  d->SetCondExpWhere(Cmp(Col("Id"), roEQ, Int(1)));
  EXPECT_EQ(Run(d.get(), n), 0u);
  auto i = Insert("Stromy", {"Id"}, {{"9"}});
  EXPECT_EQ(Run(i.get(), n), 0u);
  // Both statements stay bound, holding the table open; dropping it asks them to let go.
  EXPECT_EQ(Proxy->DeleteTableEx("Stromy"), 0u) << LastMessage();
  EXPECT_FALSE(d->Bound);
  EXPECT_FALSE(i->Bound);
  // Run again, they name the missing table.
  EXPECT_EQ(DmlError([&] { Run(i.get(), n); }), "Error in statement: Unable to open table: \"Stromy\" ");
}

TEST_F(DmlExecute, AStoredInsertRunsLikeTheOneItWasWrittenFrom) {
  std::int32_t n;
  auto i = Insert("Stromy", {"Id", "Nazev"}, {{"7", "'jasan'"}});
  std::string bytes = StoredForm(i.get());
  auto loaded = ReadStored(bytes, Block.get());
  EXPECT_EQ(Run(static_cast<TnxSqlRootNode*>(loaded.get()), n), 0u);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(Rows("Stromy"), (std::vector<std::string>{"7|jasan|∅"}));
}

TEST_F(DmlExecute, AnExplicitTransactionEndsWithRollbackOrCommit) {
  std::int32_t n;
  auto begin = Statement<TnxSqlBeginTransaction>();
  auto rollback = Statement<TnxSqlRollbackTransaction>();
  auto commit = Statement<TnxSqlCommitTransaction>();
  begin->SetDatabase(Proxy);
  rollback->SetDatabase(Proxy);
  commit->SetDatabase(Proxy);
  EXPECT_EQ(Run(begin.get(), n), 0u);
  EXPECT_EQ(DmlError([&] { Run(begin.get(), n); }),
            "Explicit transaction already in progress - nested transactions are not supported");
  auto i = Insert("Stromy", {"Id"}, {{"1"}, {"2"}});
  EXPECT_EQ(Run(i.get(), n), 0u);
  EXPECT_EQ(Run(rollback.get(), n), 0u);
  EXPECT_TRUE(Rows("Stromy").empty());
  EXPECT_EQ(DmlError([&] { Run(commit.get(), n); }), "No explicit transaction is currently in progress");
  EXPECT_EQ(DmlError([&] { Run(rollback.get(), n); }), "No explicit transaction is currently in progress");
  EXPECT_EQ(Run(begin.get(), n), 0u);
  EXPECT_EQ(Run(i.get(), n), 0u);
  EXPECT_EQ(Run(commit.get(), n), 0u);
  EXPECT_EQ(Rows("Stromy").size(), 2u);
}

}  // namespace
}  // namespace korvi::test
