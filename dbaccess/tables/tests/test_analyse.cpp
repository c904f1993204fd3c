// Analyses on the embedded engine: groups, classes, subtotals and summaries, compared with
// SQLite's GROUP BY over the same records, and the HTML table they make.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "base/R_Collation.h"
#include "dbaccess/tables/R_Analyse.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

class TAnalyseTextReport : public THtmlReport {
public:
  TAnalyseTextReport() : THtmlReport("Analýza") {}
  std::string Body;
  void Add(const std::string& Str) override { Body += Str; }
};

Ref<IXmlDocument> Recipe(const std::string& Text) {
  Ref<IXmlDocument> d = MakeRef<TXmlDocument>();
  EXPECT_TRUE(d->LoadFromXml("<?xml version=\"1.0\"?>" + Text)) << Text;
  return d;
}

class Analyse : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    const TjivFields fields = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, "Číslo"),
                                             TjivField::Make("Species", "", jivAnsiString, 20, fmData, "Druh"),
                                             TjivField::Make("Height", "", jivInt32, 0, fmData, "Výška"),
                                             TjivField::Make("Value", "", jivDouble, 0, fmData, "Cena")});
    Table = Open("Trees", fields, {TjivIndex::Make("Id", "Id", "", true, true, false, false)});
    ASSERT_TRUE(Table);
    ASSERT_EQ(sqlite3_open(":memory:", &Lite), SQLITE_OK);
    sqlite3_exec(Lite, "CREATE TABLE t(Id INTEGER, Species TEXT, Height INTEGER, Value REAL)", nullptr, nullptr, nullptr);
    const char* species[] = {"dub", "Dub", "lipa", "javor", "buk", "Lipa", "habr"};
    for (int i = 1; i <= 300; ++i) {
      vizertest::TRec r(Table);
      const std::string s = species[(i * 5) % 7];
      const int h = (i * 13) % 47 - 7;  // some below zero
      const bool hasValue = i % 6 != 0;
      const double v = (i % 17) * 12.5;
      r.Set("Id", i);
      r.Set("Species", s);
      r.Set("Height", h);
      if (hasValue) r.Set("Value", v);
      ASSERT_TRUE(Table->RecordAdd(r.data()));
      const std::string sql = "INSERT INTO t VALUES(" + std::to_string(i) + ",'" + s + "'," + std::to_string(h) + "," +
                              // Record buffers hold no null number: an unset one reads as 0 here too.
                              (hasValue ? std::to_string(v) : std::string("0")) + ")";
      ASSERT_EQ(sqlite3_exec(Lite, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    Wizards.resize(4);
    const char* names[] = {"Id", "Species", "Height", "Value"};
    for (int i = 0; i < 4; ++i) Wizards[i].Name = names[i];
  }
  void TearDown() override {
    sqlite3_close(Lite);
    Table = nullptr;
    TablesFixture::TearDown();
  }
  // Rows of SQLite: key -> the columns of the query after the key.
  std::map<std::string, std::vector<double>> LiteGroups(const std::string& Sql) {
    std::map<std::string, std::vector<double>> r;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(Lite, Sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(Lite);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      std::vector<double> v;
      for (int c = 1; c < sqlite3_column_count(st); ++c) v.push_back(sqlite3_column_double(st, c));
      r[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = v;
    }
    sqlite3_finalize(st);
    return r;
  }
  bool Evaluate(const std::string& Xml, TAnalyseRows& Rows) {
    std::vector<TAnalyseItem> a, s;
    std::string error;
    bool interrupted = false;
    return EvaluateAnalyse(Table, Wizards, Recipe(Xml), a, s, Rows, error, interrupted);
  }

  Ref<IjivTable> Table;
  sqlite3* Lite = nullptr;
  TWizardFields Wizards;
  TSilentModeScope Silent{true};
};

TEST_F(Analyse, GroupsAgreeWithSqlite) {
  TAnalyseRows rows;
  ASSERT_TRUE(Evaluate("<Analyse><Agregate><Species Sort=\"1\"/></Agregate><Sum>"
                       "<Value Agregation=\"1\"/><Value Agregation=\"5\"/><Height Agregation=\"3\"/>"
                       "<Height Agregation=\"4\"/></Sum></Analyse>",
                       rows));
  const auto want = LiteGroups("SELECT lower(Species), COUNT(*), SUM(Value), AVG(Value), MIN(Height), MAX(Height) FROM t "
                         "GROUP BY lower(Species)");
  ASSERT_EQ(rows.size(), want.size() + 1);  // and the grand total
  for (const TAnalyseRow& r : rows) {
    if (r.Agregate[0] == "*Summ*") {
      EXPECT_EQ(r.Count, 300);
      continue;
    }
    const auto it = want.find(AnsiLowerCase(r.Agregate[0]));
    ASSERT_NE(it, want.end()) << r.Agregate[0];
    EXPECT_EQ(r.Count, it->second[0]) << r.Agregate[0];
    EXPECT_NEAR(r.Sum[0].Sum, it->second[1], 1e-9);
    EXPECT_NEAR(r.Sum[1].Sum / r.Sum[1].ValueCount, it->second[2], 1e-9);  // records with a value only
    EXPECT_EQ(r.Sum[2].Min, it->second[3]);
    EXPECT_EQ(r.Sum[3].Max, it->second[4]);
  }
  // Rows come in the order of the key, the total last.
  EXPECT_EQ(AnsiLowerCase(rows.front().Agregate[0]), "buk");
  EXPECT_EQ(rows.back().Agregate[0], "*Summ*");

  // Classes of ten round down, also below zero.
  ASSERT_TRUE(Evaluate("<Analyse><Agregate><Height Interval=\"10\" Sort=\"1\"/></Agregate><Sum/></Analyse>", rows));
  const auto classes = LiteGroups("SELECT (Height - (((Height % 10) + 10) % 10)), COUNT(*) FROM t GROUP BY 1");
  ASSERT_EQ(rows.size(), classes.size() + 1);
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    const auto it = classes.find(std::to_string(static_cast<int>(rows[i].AgregateValue[0])));
    ASSERT_NE(it, classes.end()) << rows[i].Agregate[0];
    EXPECT_EQ(rows[i].Count, it->second[0]) << rows[i].Agregate[0];
    if (i > 0) {
      EXPECT_LT(rows[i - 1].AgregateValue[0], rows[i].AgregateValue[0]);  // 9 before 10: numeric order
    }
  }
  EXPECT_EQ(rows.front().Agregate[0], "-10 - 0");
}

TEST_F(Analyse, SubtotalsCasesErrorsAndTheTable) {
  TAnalyseTextReport report;
  AddAnalyse(report, Table, Wizards,
             Recipe("<Analyse><Agregate><Species Sum=\"1\"/><Height Interval=\"20\"/></Agregate>"
                    "<Sum><Species Agregation=\"2\"/><Species Agregation=\"3\"/></Sum></Analyse>"),
             true);
  const std::string& b = report.Body;
  EXPECT_NE(b.find("<th>Č.</th><th>Druh</th><th>Výška</th><th>Počet</th>"), std::string::npos);
  // Subtotals span the level below them, the grand total both.
  EXPECT_NE(b.find("colspan=1><b>&#931;</b>"), std::string::npos);
  EXPECT_NE(b.find("colspan=2><b>&#931;</b>"), std::string::npos);
  // A text has no minimum: the cell says so.
  EXPECT_NE(b.find("<font color=\"#FF0000\">Chyba!</font>"), std::string::npos);
  // Values that differ in letter case count under one text.
  const std::size_t total = b.rfind("colspan=2");
  const std::string last = b.substr(total);
  EXPECT_NE(last.find(">dub<") == std::string::npos ? last.find(">Dub<") : last.find(">dub<"), std::string::npos);

  // A definition that names no field, and one of another kind.
  TAnalyseTextReport bad;
  AddAnalyse(bad, Table, Wizards, Recipe("<Analyse><Agregate><Nic/></Agregate></Analyse>"), false);
  EXPECT_EQ(bad.Body, "<p><b>Nenalezena agregační položka Nic</b></p>");
  TAnalyseTextReport other;
  AddAnalyse(other, Table, Wizards, Recipe("<Filter/>"), false);
  EXPECT_EQ(other.Body, "<p><b>Chybná struktura předpisu!</b></p>");

  // No aggregate field: one row with all records and the total, no numbers.
  TAnalyseTextReport one;
  AddAnalyse(one, Table, Wizards, Recipe("<Analyse><Agregate/><Sum><Id Agregation=\"1\"/></Sum></Analyse>"), true);
  EXPECT_EQ(one.Body.find("Č."), std::string::npos);
  EXPECT_NE(one.Body.find("<th valign=\"top\" align=\"right\">300</th>"), std::string::npos);
  EXPECT_NE(one.Body.find("45&nbsp;150") == std::string::npos ? one.Body.find("45 150") : 0, std::string::npos)
      << one.Body;
}

TEST_F(Analyse, KeysOfTwoLevelsKeepTheCzechOrderFieldByField) {
  Table->Clear();
  const std::pair<const char*, int> records[] = {{"h", 1}, {"ch", 1}, {"Cz", 2}, {"cz", 1}, {"h", 2}, {"č", 1}, {"c", 30}};
  int id = 0;
  for (const auto& [species, height] : records) {
    vizertest::TRec r(Table);
    r.Set("Id", ++id);
    r.Set("Species", std::string(species));
    r.Set("Height", height);
    ASSERT_TRUE(Table->RecordAdd(r.data()));
  }
  TAnalyseRows rows;
  ASSERT_TRUE(Evaluate("<Analyse><Agregate><Species/><Height/></Agregate><Sum/></Analyse>", rows));
  // "c" before "cz" although "c30" > "cz1" as one text; case ignored ("Cz" and "cz" one group, each
  // row under the first text seen); "č" after "c", "ch" after "h".
  const std::vector<std::pair<std::string, std::string>> want = {
      {"c", "30"}, {"cz", "1"}, {"Cz", "2"}, {"č", "1"}, {"h", "1"}, {"h", "2"}, {"ch", "1"}, {"*Summ*", "*Summ*"}};
  ASSERT_EQ(rows.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(rows[i].Agregate[0], want[i].first) << i;
    EXPECT_EQ(rows[i].Agregate[1], want[i].second) << i;
  }
}

// The grouping against a plain model: rows keyed by their fields' joined collation sort keys, each
// under the texts and numbers of its first record, sorted by count and then by key. Texts that
// differ only in case, and full-width letters that first appear after their ASCII twins (the
// field leaves its ASCII grouping half way), share a row; numbers whose texts round to one text
// share one; a stored procedure that rewrites a value from another field decides the groups.
TEST_F(Analyse, GroupsFollowTheCzechComparisonHoweverValuesAreRecognised) {
  Table->Clear();
  const char* species[] = {"dub", "Dub", "DUB", "lípa", "Lípa", "ch", "Ch", "h", "c", "č", "Č", "a", "A", "b ", "b", ""};
  const double values[] = {0.1231, 0.1232, 1234.5, -2, 0, 7.0004};
  for (int i = 1; i <= 1200; ++i) {
    vizertest::TRec r(Table);
    r.Set("Id", i);
    // The full-width "Ａ" (equal to "a" with case ignored) and a control character come late.
    std::string s = species[(i * 7) % 16];
    if (i > 900 && i % 5 == 0) s = i % 10 == 0 ? "\xEF\xBC\xA1" : "x\x01";
    r.Set("Species", s);
    // Heights close together, until a far one sends them from the array to the hash table.
    r.Set("Height", i % 50 == 0 ? i * 100000 : (i * 11) % 13 - 6);
    r.Set("Value", values[(i * 5) % 6]);
    ASSERT_TRUE(Table->RecordAdd(r.data()));
  }
  struct TModelRow {
    std::vector<std::string> Texts;
    std::vector<double> Numbers;
    int Count = 0;
    double Sum = 0;
    std::string Key;
  };
  auto model = [&](const std::vector<std::string>& Fields, bool Subtotals, std::vector<int> Sorts) {
    std::map<std::string, TModelRow> keyed;
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(Table->GetRecordSize()));
    Table->SetActiveIndex("Id");
    Table->First();
    while (Table->RecordRead(rec.data(), false)) {
      const int n = static_cast<int>(Fields.size());
      for (int level = -1; level < n; ++level) {
        if (level != -1 && level != n - 1 && !(Subtotals && level == 0)) continue;
        TModelRow row;
        for (int i = 0; i < n; ++i) {
          const int f = Table->FieldIndex(Fields[i]);
          const std::string text = i <= level ? Table->GetValueAsString(rec.data(), f) : "*Summ*";
          const TjivValue v = Table->GetValue(rec.data(), f);
          row.Texts.push_back(text);
          row.Numbers.push_back(i <= level && v.IsNumeric() ? v.AsDouble() : 0);
          row.Key += CzechSortKey(text, false);
        }
        TModelRow& r = keyed.emplace(row.Key, row).first->second;
        ++r.Count;
        r.Sum += Table->GetValue(rec.data(), "Value").AsDouble();
      }
      Table->RecordNullDynFields(rec.data());
      if (!Table->Next()) break;
    }
    std::vector<TModelRow> rows;
    for (auto& [k, r] : keyed) rows.push_back(r);
    // Field by field: a row summed over the field after the rows that are not (the subtotal under
    // its group), then the field's value where the definition sorts by it.
    Sorts.resize(Fields.size(), 0);
    std::stable_sort(rows.begin(), rows.end(), [&](const TModelRow& a, const TModelRow& b) {
      for (std::size_t i = 0; i < Fields.size(); ++i) {
        const bool sa = a.Texts[i] == "*Summ*", sb = b.Texts[i] == "*Summ*";
        if (sa != sb) return sb;
        if (Sorts[i] == 0 || sa) continue;
        const int c = a.Numbers[i] != b.Numbers[i] ? (a.Numbers[i] < b.Numbers[i] ? -1 : 1)
                                                   : CzechCompare(a.Texts[i], b.Texts[i], false);
        if (c != 0) return Sorts[i] == 1 ? c < 0 : c > 0;
      }
      return a.Count > b.Count;
    });
    return rows;
  };
  auto check = [&](const std::string& Xml, const std::vector<std::string>& Fields, bool Subtotals,
                   const std::vector<int>& Sorts = {}) {
    TAnalyseRows rows;
    ASSERT_TRUE(Evaluate(Xml, rows));
    const std::vector<TModelRow> want = model(Fields, Subtotals, Sorts);
    ASSERT_EQ(rows.size(), want.size()) << Xml;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      EXPECT_EQ(rows[r].Agregate, want[r].Texts) << Xml << " row " << r;
      EXPECT_EQ(rows[r].AgregateValue, want[r].Numbers) << Xml << " row " << r;
      EXPECT_EQ(rows[r].Count, want[r].Count) << Xml << " row " << r;
      EXPECT_NEAR(rows[r].Sum[0].Sum, want[r].Sum, 1e-6) << Xml << " row " << r;
    }
  };
  const std::string sum = "<Sum><Value Agregation=\"1\"/></Sum></Analyse>";
  check("<Analyse><Agregate><Species Sum=\"1\"/><Height/></Agregate>" + sum, {"Species", "Height"}, true);
  check("<Analyse><Agregate><Value/><Species/></Agregate>" + sum, {"Value", "Species"}, false);
  check("<Analyse><Agregate><Height Sort=\"2\" Sum=\"1\"/><Species Sort=\"1\"/></Agregate>" + sum,
        {"Height", "Species"}, true, {2, 1});
  // Heights rewritten from the species: equal stored heights no longer mean one group.
  Table->SetStoredProc([&](const void* Rec, int Field, TjivValue& Value, const std::string& Name) {
    if (Name != "Height") return;
    const std::string s = JivSlotText(static_cast<const std::uint8_t*>(Rec) + Table->GetFieldsInfo()[1].LogOffset);
    Value = TjivValue(Value.AsInteger() + static_cast<int>(s.size()) * 100);
  });
  check("<Analyse><Agregate><Height/></Agregate>" + sum, {"Height"}, false);
  Table->SetStoredProc(nullptr);
}

TEST_F(Analyse, CasesCountUnderTheLatestLetterCase) {
  Table->Clear();
  const char* values[] = {"b", "A", "a"};
  for (int i = 0; i < 3; ++i) {
    vizertest::TRec r(Table);
    r.Set("Id", i + 1);
    r.Set("Species", values[i]);
    ASSERT_TRUE(Table->RecordAdd(r.data()));
  }
  TAnalyseRows rows;
  ASSERT_TRUE(Evaluate("<Analyse><Sum><Species Agregation=\"2\"/></Sum></Analyse>", rows));
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].Sum[0].Cases.size(), 2u);
  EXPECT_EQ(rows[0].Sum[0].Cases[0], (std::pair<std::string, int>{"a", 2}));
  EXPECT_EQ(rows[0].Sum[0].Cases[1], (std::pair<std::string, int>{"b", 1}));
}

}  // namespace
}  // namespace korvi
