// The SQL wizard's queries, the join editor's conditions and the result browser's selection
// statement on the embedded engine, against SQLite asked the same over the same rows; the
// "sql-query" template through xmllint and back; queries the wizard refuses.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QPlainTextEdit>
#include <QTreeWidget>

#include <map>
#include <set>
#include <tuple>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/actions/R_SqlQueryDoc.h"
#include "objects/T_ObjPoint.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "selection/Br_Sql.h"
#include "selection/Ed_SqlJoin.h"
#include "selection/Ed_SqlWizard.h"
#include "selection/R_FoundSet.h"
#include "selection/S_SelectFile.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace sqlwizardtest {

using TRow = std::vector<std::string>;
using TRows = std::multiset<TRow>;

class TLite {
public:
  TLite() { sqlite3_open(":memory:", &FDb); }
  ~TLite() { sqlite3_close(FDb); }
  void Exec(const std::string& Sql) {
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(FDb, Sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << Sql << ": " << (err ? err : "");
  }
  TRows Rows(const std::string& Sql) {
    TRows r;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(FDb, Sql.c_str(), -1, &st, nullptr), SQLITE_OK) << Sql << ": " << sqlite3_errmsg(FDb);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      TRow row;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const unsigned char* t = sqlite3_column_text(st, c);
        row.push_back(t ? reinterpret_cast<const char*>(t) : "");
      }
      r.insert(row);
    }
    sqlite3_finalize(st);
    return r;
  }

private:
  sqlite3* FDb = nullptr;
};

// The engine's dialect of the generated statements in SQLite's: LIKE there ignores the case of
// ASCII letters by itself, and dates are texts that sort as the dates do.
std::string ToSqlite(std::string Sql) {
  Sql = StringReplaceAll(Sql, " ignore case", "");
  Sql = StringReplaceAll(Sql, "DATE '", "'");
  return Sql;
}

const TjivFields TreeFields = {
    TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh objektu"),
    TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
    TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo"),
    TjivField::Make("Druh", "", jivAnsiString, 30, fmData, "Druh dřeviny"),
    TjivField::Make("Vyska", "", jivInt32, 0, fmData, "Výška"),
};
const TjivFields CareFields = {
    TjivField::Make("Id", "", jivInt32, 0, fmData, "Záznam"),
    TjivField::Make("Strom", "", jivInt32, 0, fmData, "Strom"),
    TjivField::Make("Cinnost", "", jivAnsiString, 30, fmData, "Činnost"),
    TjivField::Make("Datum", "", jivDate, 0, fmData, "Datum"),
    TjivField::Make("Cena", "", jivDouble, 0, fmData, "Cena"),
    TjivField::Make("Pocet", "", jivInt16, 0, fmData, "Počet"),
};

class SqlWizard : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
  }
  void TearDown() override {
    if (Grf) Grf->Close();
    Grf = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }

  void Run(const std::string& Sql) {
    Ref<IjivQuery> q = Mgr->ExecQuery("eng", "DATA", "", Sql, 60000);
    ASSERT_TRUE(Mgr->LastError() == jivNone) << Sql << ": " << Mgr->LastErrorStr();
    if (q) q->Close();
  }

  TRows EngineRows(const std::string& Sql) {
    TRows r;
    Ref<IjivQuery> q = Mgr->ExecQuery("eng", "DATA", "", Sql, 60000);
    EXPECT_TRUE(q) << Sql << ": " << Mgr->LastErrorStr();
    if (!q) return r;
    const int n = q->GetFieldCount();
    TJivFile::ReadRecords(pmNone, "", q, "", false, rdForward, [&](void* Rec) {
      TRow row;
      for (int c = 0; c < n; ++c) row.push_back(q->GetValueAsString(Rec, c));
      r.insert(row);
    });
    q->Close();
    return r;
  }

  // Trees on levels 1 to 3 and their care: two to three works per tree, dated in January; among the
  // works texts with an apostrophe and with the wildcards of LIKE.
  void MakeTables() {
    ASSERT_TRUE(Mgr->TableCreate("eng", "DATA", "Stromy", "", TreeFields,
                                 {TjivIndex{"Idt", "Kind;Level;Specif;Number", "Objekt", true, true}}, TjivTableInfo{},
                                 true, ""))
        << Mgr->LastErrorStr();
    ASSERT_TRUE(Mgr->TableCreate("eng", "DATA", "Udrzba", "", CareFields, {TjivIndex{"Id", "Id", "Záznam", true, true}},
                                 TjivTableInfo{}, true, ""))
        << Mgr->LastErrorStr();
    Lite.Exec("CREATE TABLE Stromy(Kind INT, Level INT, Specif INT, Number INT, Druh TEXT, Vyska INT)");
    Lite.Exec("CREATE TABLE Udrzba(Id INT, Strom INT, Cinnost TEXT, Datum TEXT, Cena REAL, Pocet INT)");
    const char* kinds[] = {"Javor", "Lipa", "Jasan", "Buk"};
    for (int i = 1; i <= 30; ++i) {
      const std::string v = Format("1, %d, %d, %d, '%s', %d", 1 + i % 3, i % 2, i, kinds[i % 4], (i * 7) % 19);
      Run("INSERT INTO \"Stromy\" VALUES(" + v + ")");
      Lite.Exec("INSERT INTO Stromy VALUES(" + v + ")");
    }
    const char* works[] = {"Rez", "Zalivka", "Kaceni", "O'Brienuv rez 50%", "O'Brienuv rez 50x", "REZ"};
    int id = 0;
    for (int i = 1; i <= 30; ++i)
      for (int w = 0; w < 2 + i % 2; ++w) {
        ++id;
        const std::string work = SqlQuotedText(works[(i + w * 5) % 6]);
        const std::string day = Format("2026-01-%.2d", 1 + (i * 3 + w) % 28);
        Run(Format("INSERT INTO \"Udrzba\" VALUES(%d, %d, %s, DATE '%s', %d.5, %d)", id, i, work, day, id % 7, w));
        Lite.Exec(Format("INSERT INTO Udrzba VALUES(%d, %d, %s, '%s', %d.5, %d)", id, i, work, day, id % 7, w));
      }
  }

  Ref<IGrfFile> Grf;
  TLite Lite;
};

// --- the generated statements on both engines ---------------------------------------------------

TEST_F(SqlWizard, JoinedQueriesGiveTheRowsSQLiteGives) {
  ASSERT_NO_FATAL_FAILURE(MakeTables());
  const TSqlJoinTable trees{"DATA", "Stromy", "", "T1"};
  const TSqlJoinTable care{"DATA", "Udrzba", "", "T2"};
  const TSqlJoinFields links = SqlJoinLinkFields({trees});
  ASSERT_EQ(links.size(), TreeFields.size());
  const std::vector<TSqlJoinRow> rows = SqlJoinRows(care);
  ASSERT_EQ(rows.size(), CareFields.size());
  auto row = [&](const std::string& Field, int Link, std::optional<std::string> Value) {
    for (TSqlJoinRow r : rows)
      if (r.FieldName == Field) {
        r.LinkIndex = Link;
        r.Value = std::move(Value);
        return r;
      }
    ADD_FAILURE() << Field;
    return TSqlJoinRow{};
  };
  const int number = 3;  // "Number" of the trees
  ASSERT_EQ(links[number].FieldName, "Number");
  struct TCase {
    const char* Name;
    std::vector<TSqlJoinRow> Rows;
  };
  const std::vector<TCase> cases = {
      {"the tree's number only", {row("Strom", number, std::nullopt)}},
      {"a work whatever its letter case", {row("Strom", number, std::nullopt), row("Cinnost", -1, "rez")}},
      {"an apostrophe and a percent sign taken literally",
       {row("Strom", number, std::nullopt), row("Cinnost", -1, "O'Brienuv rez 50%")}},
      {"a day written the Czech way", {row("Strom", number, std::nullopt), row("Datum", -1, "7.1.2026")}},
      {"a whole number and a real one", {row("Strom", number, std::nullopt), row("Id", -1, "12")}},
      {"a real number with a decimal comma", {row("Strom", number, std::nullopt), row("Cena", -1, "3,5")}},
      {"a 16-bit count gives no condition", {row("Strom", number, std::nullopt), row("Pocet", -1, "1")}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string cond, error;
    ASSERT_TRUE(SqlJoinCondition(care, links, c.Rows, cond, error)) << error;
    std::vector<TSqlWizardTable> tables(2);
    tables[0] = TSqlWizardTable{"DATA", "Stromy", "", 1, "", true, {"Kind", "Level", "Specif", "Number", "Druh"}};
    tables[1] = TSqlWizardTable{"DATA", "Udrzba", "", 2, cond, true, {"Id", "Cinnost"}};
    const std::string q = SqlWizardQuery(tables, 2, nullptr);
    EXPECT_EQ(q.rfind("SELECT T1.\"Kind\", T1.\"Level\", T1.\"Specif\", T1.\"Number\", T1.\"Druh\", T2.\"Id\", "
                      "T2.\"Cinnost\" FROM \"Stromy\" AS T1 JOIN \"Udrzba\" AS T2 ON ",
                      0),
              0u)
        << q;
    std::string refusal = SqlWizardQueryRefusal(q);
    EXPECT_EQ(refusal, "");
    const TRows want = Lite.Rows(ToSqlite(q));
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(EngineRows(q), want) << q;
  }
}

TEST_F(SqlWizard, TheWholeTableOfTheFirstAndTheValuesOfTheJoinEditor) {
  ASSERT_NO_FATAL_FAILURE(MakeTables());
  std::vector<TSqlWizardTable> one{TSqlWizardTable{"DATA", "Stromy", "", 1, "", false, {}}};
  const std::string q = SqlWizardQuery(one, 1, nullptr);
  EXPECT_EQ(q, "SELECT T1.* FROM \"Stromy\" AS T1");
  EXPECT_EQ(EngineRows(q), Lite.Rows(q));

  // The editor offers the linkable fields, then the values of a field that has at most 20 of them;
  // a field with more offers no values.
  const TSqlJoinTable care{"DATA", "Udrzba", "", "T2"};
  const TSqlJoinFields links = SqlJoinLinkFields({TSqlJoinTable{"DATA", "Stromy", "", "T1"}});
  std::vector<TSqlJoinItem> items = SqlJoinItems(care, links, "Cinnost");
  ASSERT_GE(items.size(), links.size());
  EXPECT_EQ(items[0].Text, "Stromy.Druh objektu");
  EXPECT_EQ(items[0].LinkIndex, 0);
  std::set<std::string> values;
  for (std::size_t i = links.size(); i < items.size(); ++i) {
    EXPECT_EQ(items[i].LinkIndex, -1);
    values.insert(items[i].Text);
  }
  std::set<std::string> lite;
  for (const TRow& r : Lite.Rows("SELECT Cinnost FROM Udrzba GROUP BY Cinnost")) lite.insert(r[0]);
  EXPECT_EQ(values, lite);
  EXPECT_EQ(SqlJoinItems(care, links, "Id").size(), links.size());  // 75 ids
}

TEST_F(SqlWizard, TickedRowsBecomeEachObjectOnceCombinedWithTheCurrentSelection) {
  TJivError e;
  Grf = TGrfFile::Open("DATA", "Zelen", "", true, e);
  ASSERT_TRUE(Grf) << e.ToString();
  for (int i = 1; i <= 12; ++i) {
    auto p = MakeRef<TObjPoint>();
    p->SetOrigin(TMapCoordF{700000.0 + i, 1000000.0 + i});
    p->SetIdt(TGrfIdt::Make(1, static_cast<std::uint16_t>(1 + i % 2), 0, i));
    ASSERT_TRUE(Grf->ObjectInsert(p, true));
  }
  const TjivFields fields = {TjivField::Make("SYSTEM_ROW#", "", jivInt32, 0, fmData, ""),
                             TjivField::Make("Kind", "", jivByte, 0, fmData, ""),
                             TjivField::Make("Level", "", jivWord16, 0, fmData, ""),
                             TjivField::Make("Specif", "", jivInt32, 0, fmData, ""),
                             TjivField::Make("Number", "", jivInt32, 0, fmData, ""),
                             TjivField::Make("Cinnost", "", jivAnsiString, 20, fmData, "")};
  Ref<IjivTable> ticked = Mgr->TableOpen(
      "eng", "DATA", "<SqlSelect1>", "", fields, {TjivIndex::Make("Row_Index", "SYSTEM_ROW#", "", true, true, false, false)},
      TjivTableInfo{}, TjivTableOpenOptions{ooInMemory, ooCanCreate, ooTemporary}, nullptr, nullptr);
  ASSERT_TRUE(ticked) << Mgr->LastErrorStr();
  Lite.Exec("CREATE TABLE Ticked(Row INT, Kind INT, Level INT, Specif INT, Number INT, Cinnost TEXT)");
  // Rows of the same tree under several works.
  int row = 0;
  for (int n : {2, 3, 3, 5, 8, 8, 8, 11}) {
    ++row;
    const std::string v = Format("%d, 1, %d, 0, %d, 'w%d'", row, 1 + n % 2, n, row);
    Run("INSERT INTO \"<SqlSelect1>\" VALUES(" + v + ")");
    Lite.Exec("INSERT INTO Ticked VALUES(" + v + ")");
  }
  const std::string inserted = SqlSelectInsertStatement("<Found>", "<SqlSelect1>");
  EXPECT_EQ(inserted, "INSERT INTO \"<Found>\" SELECT 0, Kind, Level, Specif, Number, 1.0 FROM \"<SqlSelect1>\" "
                      "GROUP BY Kind, Level, Specif, Number");
  std::set<int> want;
  for (const TRow& r : Lite.Rows("SELECT 0, Kind, Level, Specif, Number, 1.0 FROM Ticked GROUP BY Kind, Level, Specif, "
                                 "Number"))
    want.insert(std::stoi(r[4]));

  Ref<ISelectFile> current;
  TSelectSite site;
  site.SessionName = "eng";
  site.Active = TJivFullName::Make("DATA", "Zelen", "");
  site.Current = [&] { return current; };
  auto numbers = [](const Ref<ISelectFile>& S) {
    std::set<int> r;
    S->ReadIdts(pmNone, "", "", [&](const TGrfIdt& I, double Clip) {
      r.insert(I.Number);
      EXPECT_EQ(Clip, 1.0);
    });
    return r;
  };
  std::string error;
  Ref<ISelectFile> found = SqlSelectFoundSet(site, "<SqlSelect1>", TSetOperation::New, error);
  ASSERT_TRUE(found);
  EXPECT_EQ(error, "");
  EXPECT_EQ(numbers(found), want);
  EXPECT_EQ(found->Count(), 5);

  // An intersection with an empty selection holds nothing; with one, what both hold; a union both.
  current = NewFoundSet(site, site.Active);
  EXPECT_EQ(SqlSelectFoundSet(site, "<SqlSelect1>", TSetOperation::Conjunction, error)->Count(), 0);
  for (int n : {3, 4, 11}) current->Insert(TGrfIdt::Make(1, static_cast<std::uint16_t>(1 + n % 2), 0, n), 1.0);
  EXPECT_EQ(numbers(SqlSelectFoundSet(site, "<SqlSelect1>", TSetOperation::Conjunction, error)), (std::set<int>{3, 11}));
  EXPECT_EQ(numbers(SqlSelectFoundSet(site, "<SqlSelect1>", TSetOperation::Disjunction, error)),
            (std::set<int>{2, 3, 4, 5, 8, 11}));
  EXPECT_EQ(SqlSelectQuestion(1234), "Vybráno 1 234 objektů. Ustavit je jako nový výběr?");
  ticked->Close();
}

// --- the generator's order, aliases and cancelled joins ------------------------------------------

TEST(SqlWizardText, AliasesJoinsAndDatabasesFollowTheOrderOfChecking) {
  auto table = [](const char* Db, const char* Name, int Order, const char* Join = "") {
    return TSqlWizardTable{Db, Name, "", Order, Join, false, {}};
  };
  struct TCase {
    const char* Name;
    std::vector<TSqlWizardTable> Tables;
    int MaxOrder;
    std::string Want;
    std::vector<std::size_t> Dropped;
  };
  const std::string ask = "(T1.\"Number\" = T%d.\"Number\")";
  const std::vector<TCase> cases = {
      {"a second table of the same database", {table("DATA", "A", 1), table("DATA", "B", 2)}, 2,
       "SELECT T1.*, T2.* FROM \"A\" AS T1 JOIN \"B\" AS T2 ON (T1.\"Number\" = T2.\"Number\")", {}},
      {"a table of another database", {table("DATA", "A", 1), table("Jina", "B", 2)}, 2,
       "SELECT T1.*, T2.* FROM \"A\" AS T1 JOIN Jina.\"B\" AS T2 ON (T1.\"Number\" = T2.\"Number\")", {}},
      {"the first unchecked: the second leads and the third keeps alias and join",
       {table("DATA", "B", 2), table("DATA", "C", 3, "(T2.\"X\" = T3.\"X\")")}, 3,
       "SELECT T2.*, T3.* FROM \"B\" AS T2 JOIN \"C\" AS T3 ON (T2.\"X\" = T3.\"X\")", {}},
      {"a mixed table gives its checked fields",
       {table("DATA", "A", 1), TSqlWizardTable{"DATA", "B", "", 2, "(c)", true, {"Druh", "Vyska"}}}, 2,
       "SELECT T1.*, T2.\"Druh\", T2.\"Vyska\" FROM \"A\" AS T1 JOIN \"B\" AS T2 ON (c)", {}},
      {"a cancelled join ends the text", {table("DATA", "A", 1), table("DATA", "Zrusit", 2), table("DATA", "C", 3)},
       3, "SELECT T1.* FROM \"A\" AS T1", {1}},
  };
  for (TCase c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::size_t> dropped;
    const std::string q = SqlWizardQuery(
        c.Tables, c.MaxOrder,
        [&](const TSqlJoinTable& Join, const TSqlJoinTables& Placed) {
          EXPECT_FALSE(Placed.empty());
          return Join.TableName == "Zrusit" ? std::string() : Format(ask, std::stoi(Join.Prefix.substr(1)));
        },
        &dropped);
    EXPECT_EQ(q, c.Want);
    EXPECT_EQ(dropped, c.Dropped);
  }
}

TEST(SqlWizardText, ConstantsOfTheJoinEditorAreLiteralsOfTheirFieldsType) {
  struct TCase {
    TjivFieldType Type;
    const char* Value;
    bool Ok;
    const char* Literal;
  };
  const std::vector<TCase> cases = {
      {jivInt32, "42", true, "42"},
      {jivInt32, "42; DROP TABLE x", false, ""},
      {jivWord16, "1 OR 1=1", false, ""},
      {jivDouble, "2,75", true, "2.75"},
      {jivDouble, "1e400", false, ""},
      {jivBoolean, "ano", true, "TRUE"},
      {jivDate, "5.1.2026", true, "DATE '2026-01-05'"},
      {jivDate, "2026-01-05", true, "DATE '2026-01-05'"},
      {jivDate, "zítra", false, ""},
      {jivTime, "8:30", true, "TIME '08:30:00'"},
      {jivAnsiChar, "O'", true, "'O'''"},
      {jivAnsiString, "O'Brien 50%_\\", true, "'O''Brien 50\\%\\_\\\\' ESCAPE '\\'"},
      {jivInt16, "7", true, ""},
      {jivBlob, "x", true, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    std::string literal, error;
    EXPECT_EQ(SqlJoinLiteral(c.Type, c.Value, literal, error), c.Ok) << error;
    EXPECT_EQ(literal, c.Literal);
    EXPECT_EQ(error.empty(), c.Ok);
  }
  // Two links joined by AND; no condition at all is refused.
  const TSqlJoinTable join{"DATA", "B", "", "T2"};
  const TSqlJoinFields links = {{"", "A", "T1", "Number", "Číslo"}, {"", "A", "T1", "Level", "Vrstva"}};
  std::string cond, error;
  ASSERT_TRUE(SqlJoinCondition(join, links,
                               {TSqlJoinRow{"Strom", jivInt32, 0, std::nullopt, "Strom"},
                                TSqlJoinRow{"Pocet", jivInt16, -1, "3", "Počet"},
                                TSqlJoinRow{"Vrstva", jivWord16, 1, std::nullopt, "Vrstva"}},
                               cond, error));
  EXPECT_EQ(cond, "(T1.\"Number\" = T2.\"Strom\") AND (T1.\"Level\" = T2.\"Vrstva\")");
  EXPECT_FALSE(SqlJoinCondition(join, links, {TSqlJoinRow{"Pocet", jivInt16, -1, "3", "Počet"}}, cond, error));
  EXPECT_EQ(error, "Nastavte prosím propojení tabulek.");
  EXPECT_FALSE(SqlJoinCondition(join, links, {TSqlJoinRow{"Id", jivInt32, -1, "x", "Záznam"}}, cond, error));
  EXPECT_EQ(error.rfind("Záznam: ", 0), 0u) << error;
}

TEST(SqlWizardText, OnlyOneSelectIsConfirmed) {
  struct TCase {
    const char* Query;
    const char* Refusal;  // "*": refused with the parser's reason
  };
  const std::vector<TCase> cases = {
      {"select * from \"Stromy\" AS T1", ""},
      {"SELECT T1.* FROM \"Stromy\" AS T1 WHERE T1.\"Druh\" = 'a;b' ORDER BY T1.\"Number\";", ""},
      {"", "Dotaz není definován!"},
      {"   \n", "Dotaz není definován!"},
      {"SELECT", "Dotaz není definován!"},
      {"UPDATE \"Stromy\" SET Vyska = 0", "Dotaz nesmí obsahovat klíčové slovo \"UPDATE\"!"},
      {"delete from \"Stromy\"", "Dotaz nesmí obsahovat klíčové slovo \"delete\"!"},
      {"SELECT * FROM \"Stromy\"; DELETE FROM \"Stromy\"", "*"},
      {"SELECT * FROM \"Stromy\" WHERE", "*"},
      {"SELECT * INTO \"Kopie\" FROM \"Stromy\"", "*"},
      {"SELECT(1) FROM \"Stromy\"", "Dotaz nesmí obsahovat klíčové slovo \"SELECT(1)\"!"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Query);
    const std::string r = SqlWizardQueryRefusal(c.Query);
    if (std::string(c.Refusal) == "*")
      EXPECT_EQ(r.rfind("Dotaz není jediný příkaz SELECT.", 0), 0u) << r;
    else
      EXPECT_EQ(r, c.Refusal);
  }
}

// --- the template ---------------------------------------------------------------------------------

TSqlWizardSetting SampleSetting() {
  TSqlWizardSetting s;
  s.Query = "SELECT T1.*, T2.\"Druh\" FROM \"Stromy\" AS T1 JOIN \"Udrzba\" AS T2 ON (T2.\"Cinnost\" like '<&>' ignore case)";
  s.Changed = false;
  s.Tables.push_back({"DATA", "Stromy", 2, "tajné heslo", 1, "", {}});
  s.Tables.push_back({"DATA", "Udrzba", 4, "", 2, "(T1.\"Number\" = T2.\"Strom\")", {"Id", "Cinnost"}});
  s.Tables.push_back({"Jina", "Kopie 2026", 2, "druhé", 3, "(T1.\"Number\" = T3.\"Number\")", {}});
  s.DatabaseName = "DATA";
  s.Passwords = {"tajné heslo", "druhé"};
  s.HasFields = true;
  s.Fields = {TjivField::Make("Number", "Number", jivInt32, 0, fmData, "Číslo"),
              TjivField::Make("Number_2", "Number", jivInt32, 0, fmData, "Číslo"),
              TjivField::Make("Druh", "Druh", jivAnsiString, 30, fmData, "Druh dřeviny")};
  return s;
}

TEST(SqlWizardTemplate, PassesXmllintAndReadsBackEqualWithItsPasswordsEnciphered) {
  const TSqlWizardSetting s = SampleSetting();
  const std::string xml = SqlWizardSettingToXml(s);
  EXPECT_EQ(tablestest::XmllintComplaints(xml), "") << xml;
  EXPECT_EQ(xml.find("tajné"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("druhé"), std::string::npos) << xml;
  const TSqlWizardSetting back = SqlWizardSettingFromXml(xml);
  EXPECT_EQ(back, s);
  EXPECT_EQ(SqlWizardSettingToXml(back), xml);

  // The layer's runner reads the same document: the passwords in clear, the columns in order.
  TSqlQueryDoc doc;
  ASSERT_TRUE(ReadSqlQueryDocument(xml, doc));
  EXPECT_EQ(doc.Passwords, "tajné heslo,druhé");
  EXPECT_EQ(doc.DatabaseName, "DATA");
  ASSERT_TRUE(doc.HasFields);
  EXPECT_EQ(doc.Fields, s.Fields);

  // Edited by hand: no columns.
  TSqlWizardSetting hand = s;
  hand.Changed = true;
  hand.HasFields = false;
  hand.Fields.clear();
  const std::string handXml = SqlWizardSettingToXml(hand);
  EXPECT_NE(handXml.find("<Changed>true</Changed>"), std::string::npos) << handXml;
  EXPECT_EQ(SqlWizardSettingFromXml(handXml), hand);
}

TEST(SqlWizardTemplate, OlderClearPasswordsReadAndAnotherRootIsRefused) {
  const std::string older =
      "<?xml version=\"1.0\"?><sql-query><Query>SELECT T1.* FROM \"A\" AS T1</Query><Changed>false</Changed>"
      "<DATA.A><CheckState>2</CheckState><Password>stare</Password><Order>1</Order><Join/><Fields/></DATA.A>"
      "<DatabaseName>DATA</DatabaseName><Passwords>stare</Passwords></sql-query>";
  const TSqlWizardSetting s = SqlWizardSettingFromXml(older);
  ASSERT_EQ(s.Tables.size(), 1u);
  EXPECT_EQ(s.Tables[0].Password, "stare");
  EXPECT_EQ(s.Passwords, std::vector<std::string>{"stare"});
  TSqlQueryDoc doc;
  ASSERT_TRUE(ReadSqlQueryDocument(older, doc));
  EXPECT_EQ(doc.Passwords, "stare");
  EXPECT_EQ(DecodeSqlQueryPassword(EncodeSqlQueryPassword("x,y")), "x,y");
  EXPECT_EQ(DecodeSqlQueryPassword("{E}není base64!"), "");
  try {
    SqlWizardSettingFromXml("<?xml version=\"1.0\"?><filter><Query/></filter>");
    ADD_FAILURE() << "another root was read";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Invalid XML structure!");
  }
}

TEST(SqlWizardTemplate, AFieldNameInTwoTablesGivesTwoColumns) {
  std::vector<TSqlWizardSettingTable> tables = {{"DATA", "B", 4, "", 2, "", {"Number", "Cena"}},
                                                {"DATA", "A", 2, "", 1, "", {}},
                                                {"DATA", "C", 2, "", 3, "", {}}};
  const TjivFields fields = SqlWizardResultFields(tables, [](const TSqlWizardSettingTable& T, TjivFields& F) {
    if (T.TableName == "C") return false;  // does not open
    F = {TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo"),
         TjivField::Make("Cena", "", jivDouble, 0, fmData, ""), TjivField::Make("Vypocet", "", jivDouble, 0, fmCalculated, "")};
    if (T.TableName == "B") F.push_back(TjivField::Make("Jine", "", jivInt32, 0, fmData, ""));
    return true;
  });
  std::vector<std::string> names, old;
  for (const TjivField& f : fields) {
    names.push_back(f.Name);
    old.push_back(f.OldName);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Number", "Cena", "Number_2", "Cena_2"}));
  EXPECT_EQ(old, (std::vector<std::string>{"Number", "Cena", "Number", "Cena"}));
}

// --- the dialog over the engine ---------------------------------------------------------------------

TEST_F(SqlWizard, TheDialogChecksTablesAsksForJoinsAndKeepsItsSetting) {
  ASSERT_NO_FATAL_FAILURE(MakeTables());
  TSqlWizardSite site;
  site.LayerDatabases = [] { return std::vector<std::string>{"DATA", "NENI"}; };
  int asked = 0;
  site.JoinAsk = [&](const TSqlJoinTable& Join, const TSqlJoinTables& Placed) {
    ++asked;
    EXPECT_EQ(Join.Prefix, "T2");
    EXPECT_EQ(Placed.size(), 1u);
    return std::string("(T1.\"Number\" = T2.\"Strom\")");
  };
  std::string data;
  {
    TfrmSqlWizard dlg(nullptr, site);
    dlg.FillTables();
    EXPECT_EQ(dlg.Databases(), (std::vector<std::string>{"DATA", "NENI"}));
    ASSERT_TRUE(dlg.DatabaseNode("DATA"));
    EXPECT_FALSE(dlg.DatabaseNode("NENI"));
    QTreeWidgetItem* trees = dlg.TableNode("DATA", "Stromy");
    QTreeWidgetItem* care = dlg.TableNode("DATA", "Udrzba");
    ASSERT_TRUE(trees && care);
    EXPECT_EQ(trees->childCount(), 1);  // not loaded yet
    trees->setCheckState(0, Qt::Checked);
    EXPECT_EQ(dlg.SqlQuery()->toPlainText().toStdString(), "SELECT T1.* FROM \"Stromy\" AS T1");
    EXPECT_EQ(asked, 0);
    ASSERT_TRUE(dlg.LoadFields(care));
    ASSERT_EQ(care->childCount(), static_cast<int>(CareFields.size()));
    care->child(2)->setCheckState(0, Qt::Checked);  // Cinnost
    care->child(0)->setCheckState(0, Qt::Checked);  // Id
    EXPECT_EQ(care->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(dlg.SqlQuery()->toPlainText().toStdString(),
              "SELECT T1.*, T2.\"Id\", T2.\"Cinnost\" FROM \"Stromy\" AS T1 JOIN \"Udrzba\" AS T2 ON "
              "(T1.\"Number\" = T2.\"Strom\")");
    EXPECT_FALSE(dlg.Changed());
    data = dlg.GetTemplateData();
    EXPECT_EQ(tablestest::XmllintComplaints(data), "");
    const TSqlWizardSetting s = SqlWizardSettingFromXml(data);
    ASSERT_EQ(s.Tables.size(), 2u);
    EXPECT_EQ(s.Tables[1].Fields, (std::vector<std::string>{"Id", "Cinnost"}));
    EXPECT_EQ(s.Fields.size(), TreeFields.size() + 2);
    // The query the runner gets is the engine's to run, and SQLite's over the same rows agrees.
    EXPECT_EQ(EngineRows(s.Query), Lite.Rows(ToSqlite(s.Query)));
    dlg.SqlQuery()->setPlainText("SELECT T1.* FROM \"Stromy\" AS T1 WHERE T1.\"Vyska\" > 5");
    EXPECT_TRUE(dlg.Changed());
  }
  {
    // A new dialog reads the setting back into its tree and gives the same setting again.
    TfrmSqlWizard dlg(nullptr, site);
    dlg.FillTables();
    dlg.SetTemplateData(data);
    EXPECT_EQ(dlg.MaxOrder(), 2);
    EXPECT_EQ(dlg.TableNode("DATA", "Stromy")->checkState(0), Qt::Checked);
    EXPECT_EQ(dlg.TableNode("DATA", "Udrzba")->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(dlg.GetTemplateData(), data);
    // Unchecking the first makes the second lead the text under its own alias, its join kept.
    dlg.TableNode("DATA", "Stromy")->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(dlg.SqlQuery()->toPlainText().toStdString(), "SELECT T2.\"Id\", T2.\"Cinnost\" FROM \"Udrzba\" AS T2");
    EXPECT_EQ(dlg.MaxOrder(), 2);
    EXPECT_EQ(asked, 1);
  }
}

}  // namespace sqlwizardtest
}  // namespace korvi
