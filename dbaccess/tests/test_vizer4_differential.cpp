// The engine back end against SQLite: random runs (fixed seeds, 100 000 operations in all) of
// RecordAdd, RecordsAdd, RecordModify, RecordDelete, Seek, RecordFind, ranges, filters,
// bookmarks, steps and RecordsRead both ways through IjivTable, the same changes made to the
// same table in SQLite, and every read compared with SQLite's answer.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>

#include "dbaccess/tests/VizerTestUtils.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"

using namespace korvi;
using namespace korvi::vizertest;

namespace {

struct TDiffRow {
  int Id = 0;
  int Grp = 0;
  std::string Name;
  double Val = 0;
  int Day = 0;  // days after 1.1.2020; 0: no date
  std::string Note;
  bool operator==(const TDiffRow&) const = default;
};

std::string Show(const TDiffRow& r) {
  return Format("{%d, %d, %s, %g, %d, %d chars}", r.Id, r.Grp, r.Name, r.Val, r.Day, static_cast<int>(r.Note.size()));
}
std::string Show(const std::vector<TDiffRow>& v) {
  std::string s;
  for (const auto& r : v) s += Show(r) + " ";
  return s;
}

class TSqlite {
public:
  TSqlite() {
    if (sqlite3_open(":memory:", &Db) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
    Exec("CREATE TABLE D (Id INTEGER PRIMARY KEY, Grp INTEGER NOT NULL, Name TEXT NOT NULL, Val REAL NOT NULL,"
         " Day INTEGER, Note TEXT NOT NULL)");
    Exec("CREATE INDEX ByGrp ON D (Grp, Id)");
    Exec("CREATE INDEX ByName ON D (Name, Id)");
  }
  ~TSqlite() { sqlite3_close(Db); }
  void Exec(const std::string& Sql) {
    char* err = nullptr;
    if (sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string e = err ? err : "?";
      sqlite3_free(err);
      throw std::runtime_error(Sql + ": " + e);
    }
  }
  bool Insert(const TDiffRow& r) {
    sqlite3_stmt* s = Prepare("INSERT INTO D VALUES (?, ?, ?, ?, ?, ?)");
    Bind(s, r, 1);
    const int rc = sqlite3_step(s);
    sqlite3_finalize(s);
    return rc == SQLITE_DONE;
  }
  bool Update(int OldId, const TDiffRow& r) {
    sqlite3_stmt* s = Prepare("UPDATE D SET Id = ?, Grp = ?, Name = ?, Val = ?, Day = ?, Note = ? WHERE Id = ?");
    Bind(s, r, 1);
    sqlite3_bind_int(s, 7, OldId);
    const int rc = sqlite3_step(s);
    sqlite3_finalize(s);
    return rc == SQLITE_DONE;
  }
  void Delete(int Id) { Exec(Format("DELETE FROM D WHERE Id = %d", Id)); }
  std::vector<TDiffRow> Select(const std::string& Where, const std::string& Order) {
    std::vector<TDiffRow> rows;
    sqlite3_stmt* s = Prepare("SELECT Id, Grp, Name, Val, Day, Note FROM D" + (Where.empty() ? "" : " WHERE " + Where) +
                              " ORDER BY " + Order);
    while (sqlite3_step(s) == SQLITE_ROW) {
      TDiffRow r;
      r.Id = sqlite3_column_int(s, 0);
      r.Grp = sqlite3_column_int(s, 1);
      r.Name = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
      r.Val = sqlite3_column_double(s, 3);
      r.Day = sqlite3_column_type(s, 4) == SQLITE_NULL ? 0 : sqlite3_column_int(s, 4);
      r.Note = reinterpret_cast<const char*>(sqlite3_column_text(s, 5));
      rows.push_back(r);
    }
    sqlite3_finalize(s);
    return rows;
  }
  std::optional<TDiffRow> First(const std::string& Where, const std::string& Order) {
    auto v = Select(Where, Order + " LIMIT 1");
    if (v.empty()) return std::nullopt;
    return v.front();
  }
  int Count() { return static_cast<int>(Select("", "Id").size()); }

private:
  sqlite3_stmt* Prepare(const std::string& Sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(Db, Sql.c_str(), -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(Sql);
    return s;
  }
  void Bind(sqlite3_stmt* s, const TDiffRow& r, int From) {
    sqlite3_bind_int(s, From, r.Id);
    sqlite3_bind_int(s, From + 1, r.Grp);
    sqlite3_bind_text(s, From + 2, r.Name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(s, From + 3, r.Val);
    if (r.Day == 0) sqlite3_bind_null(s, From + 4);
    else sqlite3_bind_int(s, From + 4, r.Day);
    sqlite3_bind_text(s, From + 5, r.Note.c_str(), -1, SQLITE_TRANSIENT);
  }
  sqlite3* Db = nullptr;
};

// The three orders of the table's indices, as SQLite writes them.
struct TOrder {
  const char* Index;
  const char* Sql;
  const char* SqlDesc;
};
const TOrder kOrders[] = {{"PK", "Id", "Id DESC"}, {"ByGrp", "Grp, Id", "Grp DESC, Id DESC"},
                          {"ByName", "Name, Id", "Name DESC, Id DESC"}};

// Embedded, through the in-process server (the remote protocol end to end without a socket) and
// through korvi-server over TLS (the same protocol with its frames on a real socket).
class Vizer4Differential : public VizerFixture, public ::testing::WithParamInterface<TVizerRoute> {
protected:
  Vizer4Differential() {
    InMemoryFolder = true;
    Route = GetParam();
  }
  TjivFields Fields() {
    return MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                          TjivField::Make("Grp", "", jivInt32, 0, fmData, ""),
                          TjivField::Make("Name", "", jivUniString, 12, fmData, ""),
                          TjivField::Make("Val", "", jivDouble, 0, fmData, ""),
                          TjivField::Make("Day", "", jivDate, 0, fmData, ""),
                          TjivField::Make("Note", "", jivUniText, 0, fmData, "")});
  }
  TjivIndices Indices() {
    return MakeJivIndices({TjivIndex::Make("PK", "Id", "", true, true, false, false),
                           TjivIndex::Make("ByGrp", "Grp;Id", "", false, true, false, false),
                           TjivIndex::Make("ByName", "Name;Id", "", false, true, false, false)});
  }
  void Put(TRec& r, const TDiffRow& row, int I = 0) {
    r.Set("Id", row.Id, I);
    r.Set("Grp", row.Grp, I);
    r.Set("Name", row.Name, I);
    r.Set("Val", row.Val, I);
    r.Set("Day", TjivValue::FromDate(row.Day == 0 ? 0.0 : EncodeDate(2020, 1, 1) + row.Day), I);
    r.Set("Note", row.Note, I);
  }
  TDiffRow Get(TRec& r, int I = 0) {
    TDiffRow row;
    row.Id = r.Get("Id", I).AsInteger();
    row.Grp = r.Get("Grp", I).AsInteger();
    row.Name = r.Get("Name", I).AsString();
    row.Val = r.Get("Val", I).AsDouble();
    const double d = r.Get("Day", I).AsDouble();
    row.Day = d == 0.0 ? 0 : static_cast<int>(d - EncodeDate(2020, 1, 1));
    row.Note = r.Get("Note", I).AsString();
    return row;
  }

  void Run(std::uint32_t Seed, int Steps);
};

void Vizer4Differential::Run(std::uint32_t Seed, int Steps) {
  const std::string name = Format("D%u", Seed);
  Ref<IjivTable> t = Open(name, Fields(), Indices());
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  TSqlite lite;
  std::mt19937 rng(Seed);
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // Names of letters whose order is the same in Czech collation and byte order (no "ch").
  auto randomName = [&] {
    static const char kLetters[] = "abdefgijklmnoprstuvz";
    std::string s;
    const int n = rnd(1, 6);
    for (int i = 0; i < n; ++i) s += kLetters[rnd(0, 19)];
    return s;
  };
  auto randomRow = [&](int id) {
    TDiffRow r;
    r.Id = id;
    r.Grp = rnd(0, 20);
    r.Name = randomName();
    r.Val = rnd(-1000, 1000) / 8.0;
    r.Day = rnd(0, 3) == 0 ? 0 : rnd(1, 400);
    const int len = rnd(0, 9) == 0 ? rnd(1, 3000) : rnd(0, 2) == 0 ? 0 : rnd(1, 20);
    r.Note = std::string(static_cast<std::size_t>(len), static_cast<char>('a' + id % 26));
    return r;
  };
  int orderNo = 0;
  std::string where;   // the filter in force, in SQL for SQLite
  std::string where2;  // a second filter beside it
  std::string range;  // the range in force
  std::optional<TDiffRow> current;  // the row the table stands on, as SQLite knows it
  auto order = [&] { return kOrders[orderNo]; };
  auto keyWhere = [&](const TDiffRow& r, const char* op) {
    switch (orderNo) {
      case 0: return Format("Id %s %d", op, r.Id);
      case 1: return Format("(Grp, Id) %s (%d, %d)", op, r.Grp, r.Id);
      default: return Format("(Name, Id) %s ('%s', %d)", op, r.Name, r.Id);
    }
  };
  auto visible = [&](const std::string& extra) {
    std::string w;
    for (const std::string& part : {where, where2, range, extra})
      if (!part.empty()) w += (w.empty() ? "" : " AND ") + ("(" + part + ")");
    return w;
  };
  auto readCurrent = [&](bool withBlobs) -> std::optional<TDiffRow> {
    TRec r(t);
    if (!t->RecordRead(r.data(), withBlobs)) return std::nullopt;
    TDiffRow row = Get(r);
    if (!withBlobs) row.Note = current ? current->Note : std::string();
    return row;
  };
  auto checkCurrent = [&](int step, const char* what) {
    auto got = readCurrent(true);
    ASSERT_EQ(got.has_value(), current.has_value()) << what << " step " << step << " " << t->LastErrorStr();
    if (got) {
      ASSERT_EQ(*got, *current) << what << " step " << step;
    }
  };
  // Every visible row in the active order, both ways, in batches of a random size.
  auto checkAll = [&](int step) {
    const auto want = lite.Select(visible(""), order().Sql);
    const int batch = rnd(1, 64);
    const bool blobs = rnd(0, 1) == 1;
    for (int dir = 0; dir < 2; ++dir) {
      std::vector<TDiffRow> got;
      TRec recs(t, batch);
      if (dir == 0) t->First();
      else t->Last();
      int n = 0;
      while (t->RecordsRead(recs.data(), batch, n, blobs, dir == 0 ? rdForward : rdBackward) && n > 0) {
        for (int i = 0; i < n; ++i) {
          TDiffRow row = Get(recs, i);
          got.push_back(row);
        }
      }
      ASSERT_NE(t->LastError().Number, jivError) << t->LastErrorStr();
      if (dir == 1) std::reverse(got.begin(), got.end());
      if (!blobs)
        for (std::size_t i = 0; i < got.size() && i < want.size(); ++i) got[i].Note = want[i].Note;
      ASSERT_EQ(got, want) << "step " << step << " order " << order().Index << " dir " << dir << "\n got "
                           << Show(got) << "\nwant " << Show(want);
    }
    ASSERT_EQ(t->GetRecordCount(), static_cast<int>(want.size())) << "step " << step;
    current.reset();
  };

  for (int step = 0; step < Steps; ++step) {
    const int op = rnd(0, 99);
    if (op < 18) {  // RecordAdd
      TDiffRow row = randomRow(rnd(1, 600));
      TRec r(t);
      Put(r, row);
      const bool ok = t->RecordAdd(r.data());
      ASSERT_EQ(ok, lite.Insert(row)) << "add step " << step << " " << t->LastErrorStr();
      if (!ok) {
        ASSERT_EQ(t->LastError().Number, jivTblCannotWriteRecord);
      }
      current.reset();
    } else if (op < 22) {  // RecordsAdd: all or nothing
      const int n = rnd(1, 12);
      TRec recs(t, n);
      std::vector<TDiffRow> rows;
      for (int i = 0; i < n; ++i) {
        rows.push_back(randomRow(rnd(1, 600)));
        Put(recs, rows.back(), i);
      }
      const bool ok = t->RecordsAdd(recs.data(), n);
      lite.Exec("SAVEPOINT b");
      bool liteOk = true;
      for (const auto& row : rows) liteOk = liteOk && lite.Insert(row);
      lite.Exec(liteOk ? "RELEASE b" : "ROLLBACK TO b; RELEASE b");
      ASSERT_EQ(ok, liteOk) << "batch step " << step << " " << t->LastErrorStr();
      current.reset();
    } else if (op < 40) {  // Seek in the active order, equal or not, then read
      TDiffRow key = randomRow(rnd(0, 610));
      const bool equal = rnd(0, 1) == 1;
      TjivValues values;
      std::string w;
      switch (orderNo) {
        case 0:
          values = {TjivValue(key.Id)};
          w = Format(equal ? "Id = %d" : "Id >= %d", key.Id);
          break;
        case 1:
          values = {TjivValue(key.Grp)};
          w = Format(equal ? "Grp = %d" : "Grp >= %d", key.Grp);
          break;
        default:
          values = {TjivValue(key.Name)};
          w = Format(equal ? "Name = '%s'" : "Name >= '%s'", key.Name);
          break;
      }
      const bool ok = t->SeekF(values, equal);
      auto want = lite.First(visible(w), order().Sql);
      ASSERT_EQ(ok, want.has_value()) << "seek step " << step << " " << w << " " << t->LastErrorStr();
      current = want;
      if (ok) {
        ASSERT_NO_FATAL_FAILURE(checkCurrent(step, "seek"));
      }
    } else if (op < 48) {  // RecordFind on the primary key
      if (orderNo != 0) {
        // Another index: the range of the former one is gone.
        t->SetActiveIndex("PK");
        orderNo = 0;
        range.clear();
      }
      const int id = rnd(0, 610);
      TRec r(t);
      const bool ok = t->RecordFindF({TjivValue(id)}, r.data(), true);
      auto want = lite.First(visible(Format("Id = %d", id)), "Id");
      ASSERT_EQ(ok, want.has_value()) << "find step " << step;
      if (ok) {
        ASSERT_EQ(Get(r), *want) << "find step " << step;
      } else {
        ASSERT_EQ(t->LastError().Number, jivTblNoRecord);
      }
      current = want;
    } else if (op < 60) {  // steps from the current row
      if (!current) continue;
      const bool forward = rnd(0, 1) == 1;
      const bool ok = forward ? t->Next() : t->Prior();
      auto want = lite.First(visible(keyWhere(*current, forward ? ">" : "<")), forward ? order().Sql : order().SqlDesc);
      ASSERT_EQ(ok, want.has_value()) << "step " << step << " " << (forward ? "next" : "prior");
      if (!ok) {
        ASSERT_EQ(t->LastError().Number, forward ? jivTblEof : jivTblBof);
        current.reset();
        continue;
      }
      current = want;
      ASSERT_NO_FATAL_FAILURE(checkCurrent(step, "move"));
    } else if (op < 70) {  // modify the current row
      if (!current) continue;
      TDiffRow row = randomRow(rnd(0, 5) == 0 ? rnd(1, 600) : current->Id);
      TRec r(t);
      Put(r, row);
      const bool ok = t->RecordModify(r.data(), true);
      const bool liteOk = lite.Update(current->Id, row);
      ASSERT_EQ(ok, liteOk) << "modify step " << step << " " << t->LastErrorStr();
      current.reset();
    } else if (op < 77) {  // delete the current row
      if (!current) continue;
      ASSERT_TRUE(t->RecordDelete()) << "delete step " << step << " " << t->LastErrorStr();
      lite.Delete(current->Id);
      current.reset();
    } else if (op < 82) {  // bookmarks
      if (!current) continue;
      TBytes mark;
      ASSERT_TRUE(t->GetBookmark(mark)) << "step " << step;
      const TDiffRow marked = *current;
      t->Last();
      ASSERT_TRUE(t->SetToBookmark(mark)) << "step " << step;
      current = marked;
      ASSERT_NO_FATAL_FAILURE(checkCurrent(step, "bookmark"));
    } else if (op < 87) {  // ranges on the active index
      if (rnd(0, 2) == 0) {
        t->RangeClear();
        range.clear();
      } else if (orderNo == 1) {
        int a = rnd(0, 20), b = rnd(0, 20);
        if (a > b) std::swap(a, b);
        ASSERT_TRUE(t->RangeApplyF({TjivValue(a)}, {TjivValue(b)})) << t->LastErrorStr();
        range = Format("Grp BETWEEN %d AND %d", a, b);
      } else if (orderNo == 0) {
        int a = rnd(0, 600), b = rnd(0, 600);
        if (a > b) std::swap(a, b);
        ASSERT_TRUE(t->RangeApplyF({TjivValue(a)}, {TjivValue(b)})) << t->LastErrorStr();
        range = Format("Id BETWEEN %d AND %d", a, b);
      } else {
        const std::string a = randomName();
        ASSERT_TRUE(t->RangeApplyF({TjivValue(a)}, {})) << t->LastErrorStr();
        range = Format("Name >= '%s'", a);
      }
      current.reset();
    } else if (op < 91) {  // filters
      const int kind = rnd(0, 12);
      std::string def, sql;
      const int v = rnd(-100, 100);
      const int g = rnd(0, 20);
      const int id = rnd(0, 610);
      const std::string n = randomName();
      std::string upper = n;
      for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
      switch (kind) {
        case 1: def = Format("Val > %d AND Grp <> %d", v, g); break;
        case 2: def = Format("Day IS NULL OR Day >= DATE '2020-%.2d-01'", rnd(1, 12)); break;
        case 3: def = Format("NOT (Grp < %d OR Val <= %d)", g, v); break;
        // Equalities on indexed fields, which the walk may be narrowed by: the leading field of
        // an index, one of two, a field that leads no index, beside conditions they do not
        // decide, within OR, with NULL, and texts whose case the index may not tell apart.
        case 4: def = Format("Grp = %d", g); break;
        case 5: def = Format("Name = '%s' AND Val > %d", n, v); break;
        case 6: def = Format("Id = %d", id); break;
        case 7: def = Format("Grp = %d AND Id = %d", g, id); break;
        case 8: def = Format("Grp = %d OR Name = '%s'", g, n); break;
        case 9: def = Format("Day IS NULL AND Grp = %d", g); break;
        case 10: def = Format("Name = '%s'", upper); break;
        case 11:
          def = Format("Name LIKE '%s' IGNORE CASE AND Grp >= %d", upper, g);
          sql = Format("lower(Name) = '%s' AND Grp >= %d", n, g);
          break;
        case 12: def = Format("Val = %d AND Grp = %d", v / 8, g); break;
        default: break;
      }
      if (kind == 2) {
        // SQLite's days count from 1.1.2020; the condition's date is the first of a month.
        const int month = std::stoi(def.substr(def.find("2020-") + 5, 2));
        sql = Format("Day IS NULL OR Day >= %d", static_cast<int>(EncodeDate(2020, month, 1) - EncodeDate(2020, 1, 1)));
      } else if (sql.empty()) {
        sql = def;
      }
      if (kind == 0) {
        t->FilterRemove("*");
        where.clear();
        where2.clear();
      } else if (kind >= 4 && rnd(0, 2) == 0) {
        // A second filter joined to the first: both must pass.
        ASSERT_TRUE(t->FilterApply("g", def)) << def << ": " << t->LastErrorStr();
        where2 = sql;
      } else {
        ASSERT_TRUE(t->FilterApply("f", def)) << def << ": " << t->LastErrorStr();
        where = sql;
      }
      current.reset();
    } else if (op < 94) {  // another index
      orderNo = rnd(0, 2);
      t->SetActiveIndex(kOrders[orderNo].Index);
      t->RangeClear();
      range.clear();
      current.reset();
    } else {  // whole reads both ways
      ASSERT_NO_FATAL_FAILURE(checkAll(step));
    }
  }
  t->RangeClear();
  t->FilterRemove("*");
  range.clear();
  where.clear();
  where2.clear();
  ASSERT_NO_FATAL_FAILURE(checkAll(Steps));
  EXPECT_EQ(t->GetRecordCount(), lite.Count());
}

// Four runs of 25 000 operations each (KORVI_DIFF_STEPS sets another number, for a quick look).
int StepsPerRun() {
  const char* e = std::getenv("KORVI_DIFF_STEPS");
  return e && *e ? std::atoi(e) : 25000;
}

TEST_P(Vizer4Differential, RandomRunsAgreeWithSqlite) {
  for (std::uint32_t seed : {20261214u, 7u, 4242u, 90001u}) {
    SCOPED_TRACE(seed);
    ASSERT_NO_FATAL_FAILURE(Run(seed, StepsPerRun()));
  }
}

INSTANTIATE_TEST_SUITE_P(Routes, Vizer4Differential,
                         ::testing::Values(kVizerRoutes[0], kVizerRoutes[1], kVizerRoutes[2]), VizerRouteName);

}  // namespace
