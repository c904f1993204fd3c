// Composed and precompiled filters run on the embedded engine and, translated mechanically, on
// SQLite over the same fixture table: both must give the same records.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <regex>
#include <set>

#include "dbaccess/tables/R_FilterConditions.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "rtl/DateTime.h"

namespace korvi {
namespace {

TjivFields FixtureFields() {
  return MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                        TjivField::Make("Name", "", jivAnsiString, 40, fmData, "Jméno"),
                        TjivField::Make("Height", "", jivInt32, 0, fmData, "Výška"),
                        TjivField::Make("Planted", "", jivDateTime, 0, fmData, "Vysazeno"),
                        TjivField::Make("Healthy", "", jivBoolean, 0, fmData, "Zdravý"),
                        TjivField::Make("Tags", "", jivAnsiString, 40, fmData, "Štítky"),
                        TjivField::Make("Owner", "", jivWord32, 0, fmData, "Vlastník"),
                        TjivField::Make("Y1", "", jivWord32, 0, fmData, ""),
                        TjivField::Make("X1", "", jivWord32, 0, fmData, ""),
                        TjivField::Make("Y2", "", jivWord32, 0, fmData, ""),
                        TjivField::Make("X2", "", jivWord32, 0, fmData, ""),
                        TjivField::Make("Defects", "", jivInt64, 0, fmData, "Vady"),
                        TjivField::Make("Watered", "", jivTime, 0, fmData, "Zalito")});
}

// The engine's filter text in SQLite's dialect.
std::string ToSqlite(std::string S) {
  S = std::regex_replace(S, std::regex(" ignore case", std::regex::icase), "");
  S = std::regex_replace(S, std::regex("(TIMESTAMP|DATE) '([^']*)'"), "(julianday('$2') - 2415018.5)");
  S = std::regex_replace(S, std::regex("TIME '([^']*)'"), "(julianday('2000-01-01 $1') - julianday('2000-01-01'))");
  S = std::regex_replace(S, std::regex("mod\\(([^/]+)/([0-9]+) , 2\\)"), "(($1/$2) % 2)");
  return S;
}

class FiltersOnTheEngine : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    Table = Open("Plants", FixtureFields(), {TjivIndex::Make("Id", "Id", "", true, true, false, false)});
    ASSERT_TRUE(Table);
    ASSERT_EQ(sqlite3_open(":memory:", &Lite), SQLITE_OK);
    Exec("CREATE TABLE \"Plants\"(\"Id\" INTEGER, \"Name\" TEXT, \"Height\" INTEGER, \"Planted\" REAL, \"Healthy\" "
         "INTEGER, \"Tags\" TEXT, \"Owner\" INTEGER, \"Y1\" INTEGER, \"X1\" INTEGER, \"Y2\" INTEGER, \"X2\" INTEGER, "
         "\"Defects\" INTEGER, \"Watered\" REAL)");
    const char* names[] = {"Lipa", "lipa srdcita", "LIPA alej", "O'Brien", "dub", "Dub letni", "javor", "buk", "Žluťák",
                           "50% buk"};
    const TDateTime today = EncodeDate(2026, 12, 11);  // a Friday
    for (int i = 1; i <= 40; ++i) {
      vizertest::TRec r(Table);
      const std::string name = names[i % 10];
      const int height = (i * 7) % 31;
      // Quarter days around today, some without a date.
      const bool hasDate = i % 9 != 0;
      const TDateTime planted = today + (i - 20) * 0.25;
      const bool healthy = i % 3 != 0;
      const std::string tags = i % 4 == 0 ? "" : ";" + std::to_string(i % 5) + ";" + std::to_string(i % 7) + ";";
      const std::uint32_t owner = i % 4;
      const std::uint32_t y1 = 1000u * (i % 10), x1 = 2000u * (i % 6), y2 = y1 + 500, x2 = x1 + 700;
      const std::int64_t defects = (i * 37) % 64;
      // Whole seconds through the day, never midnight.
      const TDateTime watered = EncodeTime((i * 5) % 24, (i * 13) % 60, (i * 7) % 60 + (i % 24 == 0 ? 1 : 0), 0);
      r.Set("Id", i);
      r.Set("Name", name);
      r.Set("Height", height);
      if (hasDate) r.Set("Planted", TjivValue::FromDate(planted));
      r.Set("Healthy", healthy);
      if (!tags.empty()) r.Set("Tags", tags);
      r.Set("Owner", owner);
      r.Set("Y1", y1);
      r.Set("X1", x1);
      r.Set("Y2", y2);
      r.Set("X2", x2);
      r.Set("Defects", defects);
      r.Set("Watered", TjivValue::FromDate(watered));
      ASSERT_TRUE(Table->RecordAdd(r.data()));
      sqlite3_stmt* st = nullptr;
      ASSERT_EQ(sqlite3_prepare_v2(Lite, "INSERT INTO \"Plants\" VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &st, nullptr),
                SQLITE_OK);
      sqlite3_bind_int(st, 1, i);
      sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 3, height);
      if (hasDate) sqlite3_bind_double(st, 4, planted); else sqlite3_bind_null(st, 4);
      sqlite3_bind_int(st, 5, healthy);
      if (tags.empty()) sqlite3_bind_null(st, 6); else sqlite3_bind_text(st, 6, tags.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(st, 7, owner);
      sqlite3_bind_int64(st, 8, y1);
      sqlite3_bind_int64(st, 9, x1);
      sqlite3_bind_int64(st, 10, y2);
      sqlite3_bind_int64(st, 11, x2);
      sqlite3_bind_int64(st, 12, defects);
      sqlite3_bind_double(st, 13, watered);
      ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
      sqlite3_finalize(st);
    }
  }
  void TearDown() override {
    sqlite3_close(Lite);
    Table = nullptr;
    TablesFixture::TearDown();
  }
  void Exec(const std::string& Sql) { ASSERT_EQ(sqlite3_exec(Lite, Sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << Sql; }
  std::set<int> OnEngine(const std::string& Filter, bool& Refused) {
    std::set<int> ids;
    Refused = !Table->FilterApply("BrBase", Filter);
    if (Refused) return ids;
    TJivFile::ReadRecords(pmNone, "", Table, "", false, rdForward, [&](void* b) {
      std::int32_t id;
      std::memcpy(&id, b, 4);
      ids.insert(id);
    });
    Table->FilterRemove("BrBase");
    return ids;
  }
  std::set<int> OnSqlite(const std::string& Filter) {
    std::set<int> ids;
    const std::string sql = "SELECT \"Id\" FROM \"Plants\" WHERE " + ToSqlite(Filter);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(Lite, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql << sqlite3_errmsg(Lite);
    while (st && sqlite3_step(st) == SQLITE_ROW) ids.insert(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    return ids;
  }
  // Checks the conditions of one column as the wizard composes them.
  std::string ComposeOne(const TWizardField& W, TjivFieldType T, std::vector<std::pair<std::string, std::string>> Checks,
                         const std::function<void(TFilterCondition&)>& Enter = nullptr) {
    TFilterField f;
    f.Wizard = W;
    f.FieldType = T;
    f.Caption = W.Name;
    bool offered = false;
    f.Conditions = FilterConditionsOf(W, T, Rect, offered);
    for (auto& [name, value] : Checks)
      for (TFilterCondition& c : f.Conditions)
        if (c.Name == name) {
          c.Checked = true;
          c.Value = value;
          if (Enter) Enter(c);
        }
    std::string filter, desc, error;
    EXPECT_TRUE(FilterCompose({f}, filter, desc, &error)) << error;
    return filter;
  }

  Ref<IjivTable> Table;
  sqlite3* Lite = nullptr;
  TWizardFields Rect;
};

TWizardField Col(const std::string& Name, TWizardDataType Type = wtUnchanged, const std::string& Params = "") {
  TWizardField w;
  w.Name = Name;
  w.DataType = Type;
  w.Params = Params;
  return w;
}

TEST_F(FiltersOnTheEngine, EveryKindOfConditionSelectsWhatSqliteSelects) {
  const TDateTime now = EncodeDateTime(2026, 12, 11, 15, 30, 0, 0);
  Asc->Working = TMapRectF{{1.5, 1.0}, {8.6, 9.0}};
  Registry->SetActiveMapRect(true, TMapRectF{{2.5, 0}, {7.9, 11.0}});
  Rect = {Col("Y1", wtRectY1), Col("X1", wtRectX1), Col("Y2", wtRectY2), Col("X2", wtRectX2)};
  auto day = [](TFilterCondition& c) { FilterEnterCurrentDay(c, std::stoll(c.Value)); };
  auto curStamp = [](TFilterCondition& c) { FilterEnterCurrentDateTime(c, 0, std::stoll(c.Value)); };
  auto time = [](TFilterCondition& c) {
    FilterEnterTime(c, EncodeTime(std::stoi(c.Value.substr(0, 2)), std::stoi(c.Value.substr(3, 2)),
                                  std::stoi(c.Value.substr(6, 2)), 0));
  };
  const std::vector<std::string> filters = {
      ComposeOne(Col("Height"), jivInt32, {{"More", "20"}}),
      ComposeOne(Col("Height"), jivInt32, {{"Equal", "7"}, {"LessEqual", "3"}}),
      ComposeOne(Col("Height"), jivInt32, {{"Different", "14"}}),
      ComposeOne(Col("Name"), jivAnsiString, {{"Start", "lipa"}}),
      ComposeOne(Col("Name"), jivAnsiString, {{"Equal", "DUB"}}),
      ComposeOne(Col("Name"), jivAnsiString, {{"Contain", "'"}}),
      ComposeOne(Col("Name"), jivAnsiString, {{"Equal", "O'Brien"}}),
      ComposeOne(Col("Name"), jivAnsiString, {{"NotContain", "a"}}),
      ComposeOne(Col("Name"), jivAnsiString, {{"NonStart", "d"}, {"Contain", "Žluť"}}),
      ComposeOne(Col("Healthy"), jivBoolean, {{"True", ""}}),
      ComposeOne(Col("Healthy"), jivBoolean, {{"False", ""}}),
      ComposeOne(Col("Planted"), jivDateTime, {{"NullDateTime", ""}}),
      ComposeOne(Col("Planted"), jivDateTime, {{"AfterCurrentDay", "0"}}, day),
      ComposeOne(Col("Planted"), jivDateTime, {{"AfterCurrentDay", "-2"}, {"BeforeCurrentDay", "1"}}, day),
      ComposeOne(Col("Planted", wtCreationTime), jivDateTime, {{"BeforeCurrentDay", "-1"}}, day),
      ComposeOne(Col("Planted"), jivDateTime, {{"AfterCurrentWorkDay", "-1"}}, day),
      ComposeOne(Col("Planted", wtUpdateTime), jivDateTime, {{"BeforeCurrentWorkDay", "1"}}, day),
      ComposeOne(Col("Planted"), jivDateTime, {{"AfterCurrentDateTime", "-30"}}, curStamp),
      ComposeOne(Col("Tags", wtCodeText, "Nic"), jivAnsiString, {{"NullDate", ""}}),
      ComposeOne(Col("Watered"), jivTime, {{"AfterTime", "14:30:00"}}, time),
      ComposeOne(Col("Watered"), jivTime, {{"AfterTime", "06:00:00"}, {"BeforeTime", "11:45:30"}}, time),
      ComposeOne(Col("Owner", wtUser), jivWord32, {{"equal", "1,3"}}),
      ComposeOne(Col("Y1", wtRectY1), jivWord32, {{"InsideWorkingRect", ""}}),
      ComposeOne(Col("Y1", wtRectY1), jivWord32, {{"OutsideWorkingRect", ""}}),
      ComposeOne(Col("Y1", wtRectY1), jivWord32, {{"TrenchActiveWindow", ""}}),
      ComposeOne(Col("Y1", wtRectY1), jivWord32, {{"InsideActiveWindow", ""}}),
      // Text sets match whole codes.
      "\"Tags\" like '%;1;%'",
      "\"Tags\" like '%;3;%' OR \"Tags\" like '%;6;%'",
  };
  for (const std::string& f : filters) {
    const TFilterPrecompiled p = FilterPrecompile(f, now);
    ASSERT_TRUE(p.Ok) << f;
    bool refused = false;
    const std::set<int> engine = OnEngine(p.Text, refused);
    EXPECT_FALSE(refused) << p.Text << ": " << Table->LastErrorStr();
    const std::set<int> lite = OnSqlite(p.Text);
    EXPECT_EQ(engine, lite) << p.Text;
    // Every case selects some records and leaves others: none passes by selecting all or nothing.
    EXPECT_FALSE(lite.empty()) << p.Text;
    EXPECT_LT(lite.size(), 40u) << p.Text;
  }
}

TEST_F(FiltersOnTheEngine, SetBitsComputeAndRelativeDatesAreResolved) {
  // A set-bit condition computes, which the expression filter cannot: the SQL engine's filters
  // take it and select what SQLite selects.
  const std::string bits = ComposeOne(Col("Defects", wtSet, "0=a,3=b"), jivInt64, {{"Name3", ""}});
  EXPECT_EQ(bits, "mod(\"Defects\"/8 , 2) = 1");
  std::set<int> want;
  for (int i = 1; i <= 40; ++i)
    if ((((i * 37) % 64) >> 3) & 1) want.insert(i);
  EXPECT_EQ(OnSqlite(bits), want);
  bool refused = false;
  EXPECT_EQ(OnEngine(bits, refused), want) << Table->LastErrorStr();
  EXPECT_FALSE(refused);
  const std::string two = ComposeOne(Col("Defects", wtSet, "0=a,3=b"), jivInt64, {{"Name0", ""}, {"Name3", ""}});
  EXPECT_EQ(OnEngine(two, refused), OnSqlite(two)) << two;
  EXPECT_FALSE(refused);
  // A misspelt name in a computing condition is refused, never a filter that matches nothing;
  // texts and quoted names that look like computing do not send a condition there.
  EXPECT_TRUE(OnEngine("mod(\"Defekty\"/8 , 2) = 1", refused).empty());
  EXPECT_TRUE(refused);
  EXPECT_NE(Table->LastErrorStr(), "");
  EXPECT_FALSE(Table->GetFiltered());
  EXPECT_EQ(OnEngine("\"Name\" = 'a/b*(c)'", refused), OnSqlite("\"Name\" = 'a/b*(c)'"));
  EXPECT_FALSE(refused);

  // "Current" forms are resolved by the precompilation at the moment of use.
  const TDateTime now = EncodeDateTime(2026, 12, 11, 15, 30, 0, 0);
  const std::string rel = ComposeOne(Col("Planted"), jivDateTime, {{"AfterCurrentDateTime", "0"}},
                                     [](TFilterCondition& c) { FilterEnterCurrentDateTime(c, -1, 0); });
  EXPECT_EQ(rel, "\"Planted\">=Current_Timestamp-interval '1 0' day to hour");
  const TFilterPrecompiled p = FilterPrecompile(rel, now);
  ASSERT_TRUE(p.Ok);
  EXPECT_EQ(p.Text, "\"Planted\">=TIMESTAMP '2026-12-10 15:30:00'");
  EXPECT_EQ(OnEngine(p.Text, refused), OnSqlite(p.Text));
}

}  // namespace
}  // namespace korvi
