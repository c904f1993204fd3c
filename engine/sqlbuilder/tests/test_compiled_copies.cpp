// Tables made from other tables, written as text: CREATE TABLE ... AS (query), SELECT INTO and
// LIKE clauses make their columns and rows, refuse what they cannot make without leaving a table
// behind, and survive their text and stored forms; temporary tables stay with their session.

#include <filesystem>

#include "engine/base/nxsdSqlFilter.h"
#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlbuilder/tests/StatementTestKit.h"
#include "engine/sqlrun/nxsqlEngine.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class CompiledCopies : public QueryFixture {
protected:
  void SetUp() override {
    QueryFixture::SetUp();
    nxSqlInstallBuilder();
    Stmt = NewSqlStatement(Engine, Db);
    ASSERT_EQ(Exec("CREATE TABLE Stromy (Id AUTOINC PRIMARY KEY, Druh NULLSTRING(30) NOT NULL,"
                   " Obvod SMALLINT DEFAULT 10, Cena DECIMAL(8, 2), Foto BLOB);"
                   "INSERT INTO Stromy (Druh, Obvod, Cena, Foto) VALUES ('buk', 120, 10.5, X'0102'),"
                   " ('dub', 80, NULL, NULL), ('lípa', 150, 3.25, NULL)"),
              "");
  }
  void TearDown() override {
    TnxAbstractServerObject::Free(Stmt);
    QueryFixture::TearDown();
  }
  std::string Exec(const std::string& aText) { return StatementExec(Stmt, aText); }
  std::vector<std::string> Rows(const std::string& aTable) { return TableRows(Open(aTable).get()); }
  bool Exists(const std::string& aTable) { return Proxy->TableExists(aTable, ""); }
  // Name, type, size and required flag of every column.
  std::vector<std::string> Columns(const std::string& aTable) {
    std::vector<std::string> cols;
    auto t = Open(aTable);
    for (std::int32_t i = 0; i < t->FieldCount(); ++i) {
      TnxSqlFieldProxy* f = t->FieldNC(i);
      cols.push_back(f->Name() + ":" + std::to_string(static_cast<int>(f->GetRealType())) + ":" +
                     std::to_string(f->GetSize()) + (f->Descriptor()->Required() ? ":req" : ""));
    }
    return cols;
  }
  static std::string Col(const std::string& aName, TnxFieldType aType, std::int32_t aSize, bool aRequired = false) {
    return aName + ":" + std::to_string(static_cast<int>(aType)) + ":" + std::to_string(aSize) + (aRequired ? ":req" : "");
  }
  TnxSqlEngine Engine;
  TnxSqlStatement* Stmt = nullptr;
};

TEST_F(CompiledCopies, QueriesMakeTablesOfTheirColumnsAndRows) {
  const std::int32_t idSize = Open("Stromy")->FieldNC(0)->GetSize();
  const std::int32_t cenaSize = Open("Stromy")->FieldNC(3)->GetSize();
  ASSERT_EQ(Exec("CREATE TABLE Velke (Kod, Jmeno) AS (SELECT Id, Druh FROM Stromy WHERE Obvod > 100) WITH DATA"), "");
  // A query's column of an auto-increment is a plain number: the copy keeps its values.
  EXPECT_EQ(Columns("Velke"), (std::vector<std::string>{Col("Kod", nxtWord32, idSize), Col("Jmeno", nxtNullString, 30)}));
  EXPECT_EQ(Rows("Velke"), (std::vector<std::string>{"1|buk", "3|lípa"}));

  ASSERT_EQ(Exec("CREATE TABLE Prazdna AS (SELECT Druh, Cena FROM Stromy) WITH NO DATA"), "");
  EXPECT_EQ(Columns("Prazdna"), (std::vector<std::string>{Col("Druh", nxtNullString, 30), Col("Cena", nxtBCD, cenaSize)}));
  EXPECT_TRUE(Rows("Prazdna").empty());

  ASSERT_EQ(Exec("SELECT Id, Druh, Obvod, Cena INTO Zaloha FROM Stromy ORDER BY Obvod DESC"), "");
  EXPECT_EQ(Rows("Zaloha"), (std::vector<std::string>{"3|lípa|150|3.25", "1|buk|120|10.5", "2|dub|80|∅"}));
  // Nothing numbers a new row of the copy, and no default was copied.
  ASSERT_EQ(Exec("INSERT INTO Zaloha (Druh) VALUES ('javor')"), "");
  EXPECT_EQ(Rows("Zaloha").back(), "∅|javor|∅|∅");
  // All columns, large objects with their contents.
  ASSERT_EQ(Exec("SELECT * INTO Uplna FROM Stromy"), "");
  auto t = Open("Uplna");
  ASSERT_EQ(t->FieldCount(), 5);
  ASSERT_TRUE(t->First());
  EXPECT_EQ(t->FieldNC(4)->GetValue().AsString(), std::string("\x01\x02"));
  ASSERT_EQ(Exec("SELECT Druh, Obvod * 2 AS Dvojity INTO Dvojite FROM Stromy WHERE Cena IS NULL"), "");
  EXPECT_EQ(Rows("Dvojite"), (std::vector<std::string>{"dub|160"}));
}

TEST_F(CompiledCopies, RefusedCopiesLeaveNoTable) {
  ASSERT_EQ(Exec("CREATE TABLE Obsazena (A INT); INSERT INTO Obsazena VALUES (7)"), "");
  struct TCase {
    const char* Text;
    const char* Error;
    const char* Table;
  } cases[] = {
      {"CREATE TABLE Kratka (A) AS (SELECT Id, Druh FROM Stromy) WITH DATA", "has 1 names, the query gives 2 columns", "Kratka"},
      {"SELECT Id INTO \"Spatne:jmeno\" FROM Stromy", "(Tablename: Spatne:jmeno)", "Spatne:jmeno"},
      {"SELECT Id FROM Stromy WHERE Id IN (SELECT Id INTO Vnitrni FROM Stromy)", "\"INTO\" cannot be used", "Vnitrni"},
      {"CREATE TABLE Neznama AS (SELECT Nic FROM Stromy) WITH DATA", "Nic", "Neznama"},
      {"CREATE TABLE Obsazena AS (SELECT Id FROM Stromy) WITH DATA", "A table named \"Obsazena\" already exists in the target database", nullptr},
      {"SELECT Id INTO Obsazena FROM Stromy", "A table named \"Obsazena\" already exists in the target database", nullptr},
  };
  for (const TCase& c : cases) {
    const std::string error = Exec(c.Text);
    EXPECT_NE(error.find(c.Error), std::string::npos) << c.Text << ": " << error;
    if (c.Table) {
      EXPECT_FALSE(Exists(c.Table)) << c.Text;
    }
  }
  // Nor may a table take the name of a view, which would be read in its place.
  ASSERT_EQ(Exec("CREATE VIEW Pohled AS SELECT Id FROM Stromy"), "");
  for (const char* text : {"SELECT Id INTO Pohled FROM Stromy", "CREATE TABLE Pohled AS (SELECT Id FROM Stromy) WITH DATA",
                           "CREATE TABLE Pohled (A INT)"}) {
    const std::string error = Exec(text);
    const bool create = std::string(text).rfind("CREATE", 0) == 0;
    EXPECT_NE(error.find(create ? "Error: A table (view) named \"Pohled\" already exists in the target database"
                                : "A view named \"Pohled\" already exists in the target database"),
              std::string::npos)
        << text << ": " << error;
  }
  EXPECT_FALSE(Exists("Pohled"));
  // The table that was there keeps its only row.
  EXPECT_EQ(Rows("Obsazena"), (std::vector<std::string>{"7"}));
}

TEST_F(CompiledCopies, LikeTakesTheColumnsOfATableWhereItIsWritten) {
  ASSERT_EQ(Exec("CREATE TABLE Klon (Poradi INT, LIKE Stromy, Navic INT NOT NULL, UNIQUE (Druh, Navic))"), "");
  // The source's columns as they are, between the two of the definition.
  std::vector<std::string> expected = Columns("Stromy");
  expected.insert(expected.begin(), Col("Poradi", nxtInt32, Open("Klon")->FieldNC(0)->GetSize()));
  expected.push_back(Col("Navic", nxtInt32, Open("Klon")->FieldNC(6)->GetSize(), true));
  EXPECT_EQ(Columns("Klon"), expected);
  EXPECT_EQ(Open("Klon")->FieldNC(1)->GetRealType(), nxtAutoInc);
  // The copied default still fills the column; the key lies on the named columns.
  ASSERT_EQ(Exec("INSERT INTO Klon (Druh, Navic) VALUES ('buk', 1)"), "");
  EXPECT_EQ(Rows("Klon"), (std::vector<std::string>{"∅|1|buk|10|∅|∅|1"}));
  EXPECT_NE(Exec("INSERT INTO Klon (Druh, Navic) VALUES ('buk', 1)"), "");
  // Columns of two sources may not clash; a second auto-increment column keeps plain numbers.
  const std::string clash = Exec("CREATE TABLE Dvojklon (LIKE Stromy, LIKE Klon)");
  EXPECT_NE(clash.find("Duplicated field name: Id"), std::string::npos) << clash;
  EXPECT_FALSE(Exists("Dvojklon"));
  ASSERT_EQ(Exec("CREATE TABLE Cisla (Cislo AUTOINC); CREATE TABLE Dvojklon (LIKE Stromy, LIKE Cisla)"), "");
  EXPECT_EQ(Open("Dvojklon")->FieldNC(5)->GetType(), nxtWord32);
  EXPECT_NE(Exec("CREATE TABLE Chybna (LIKE Nikde)"), "");
  EXPECT_FALSE(Exists("Chybna"));
}

TEST_F(CompiledCopies, RoutinesThatCopyMustSayTheyChangeData) {
  const std::string reads = Exec("CREATE PROCEDURE Zalohuj() READS SQL DATA BEGIN SELECT Id INTO Zaloha FROM Stromy; END");
  EXPECT_NE(reads.find("MODIFIES SQL DATA"), std::string::npos) << reads;
  ASSERT_EQ(Exec("CREATE PROCEDURE Zalohuj() MODIFIES SQL DATA BEGIN SELECT Id INTO Zaloha FROM Stromy; END"), "");
  ASSERT_EQ(Exec("CALL Zalohuj()"), "");
  EXPECT_EQ(Rows("Zaloha"), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_NE(Exec("CALL Zalohuj()").find("A table named \"Zaloha\" already exists"), std::string::npos);
}

TEST_F(CompiledCopies, TemporaryTablesStayWithTheirSession) {
  ASSERT_EQ(Exec("CREATE LOCAL TEMPORARY TABLE ##Moje (A INT); INSERT INTO ##Moje VALUES (1);"
                 "CREATE GLOBAL TEMPORARY TABLE ###Spolecna (B INT); INSERT INTO ###Spolecna VALUES (2)"),
            "");
  ASSERT_EQ(Exec("SELECT A INTO ##Kopie FROM ##Moje"), "");
  // Another statement of the same session sees them.
  TnxSqlStatement* again = NewSqlStatement(Engine, Db);
  EXPECT_EQ(StatementExec(again, "INSERT INTO ##Moje SELECT A + 10 FROM ##Kopie"), "");
  TnxAbstractServerObject::Free(again);
  EXPECT_EQ(Rows("##Moje"), (std::vector<std::string>{"1", "11"}));

  // A second session has its own local tables and shares the global one.
  TnxServerSession* other = E.Session(600000, "druhy");
  TnxServerDatabase* otherDb = E.Database(other, Folder.Path, nullptr, omReadWrite, smShared, 600000);
  TnxSqlStatement* second = NewSqlStatement(Engine, otherDb);
  EXPECT_NE(StatementExec(second, "SELECT * FROM ##Moje"), "");
  EXPECT_EQ(StatementExec(second, "CREATE TABLE ##Moje (A INT); INSERT INTO ##Moje VALUES (5);"
                                  "INSERT INTO ###Spolecna VALUES (3)"),
            "");
  TnxAbstractServerObject::Free(second);
  EXPECT_EQ(Rows("##Moje"), (std::vector<std::string>{"1", "11"}));
  EXPECT_EQ(Rows("###Spolecna"), (std::vector<std::string>{"2", "3"}));
  TnxAbstractServerObject::Close(other);

  // No file of a temporary table is written: nothing of them is left after a crash.
  for (const auto& f : std::filesystem::directory_iterator(Folder.Path)) {
    const std::string file = f.path().filename().string();
    EXPECT_EQ(file.find('#'), std::string::npos) << file;
  }
  // A database opened again has none of the local tables of the one before; lasting tables stay.
  TnxServerDatabase* reopened = E.Database(Session, Folder.Path, nullptr, omReadWrite, smShared, 600000);
  TnxSqlDatabaseProxy* view = nxSqlDatabaseProxyFor(reopened, 1029, dmDisabled);
  EXPECT_FALSE(view->TableExists("##Moje", ""));
  EXPECT_FALSE(view->TableExists("##Kopie", ""));
  EXPECT_TRUE(view->TableExists("###Spolecna", ""));
  EXPECT_TRUE(view->TableExists("Stromy", ""));
  nxSqlReleaseDatabaseProxy(view);
  TnxAbstractServerObject::Free(reopened);
}

TEST_F(CompiledCopies, AServerTakesNoFolderPathFromAStatement) {
  TnxServerSession* session = Session;
  ASSERT_EQ(session->AliasAdd("Konfig", Folder.Path, false), 0u);
  TTempFolder elsewhere;
  std::string path;
  // A path from the statement is refused and no alias is made; a database in memory is made.
  const std::string folderAlias = Exec("CREATE ALIAS Cizi FROM '" + elsewhere.Path + "'");
  EXPECT_NE(folderAlias.find("the server takes no folder paths from a client"), std::string::npos) << folderAlias;
  EXPECT_NE(session->AliasGetPath("Cizi", path), 0u);
  ASSERT_EQ(Exec("CREATE ALIAS Pamet FROM MEMORY"), "");
  ASSERT_EQ(session->AliasGetPath("Pamet", path), 0u);
  EXPECT_EQ(path.rfind("#memorydb", 0), 0u) << path;
  EXPECT_NE(Exec("ALTER ALIAS Pamet SET PATH TO '" + elsewhere.Path + "'").find("takes no folder paths"), std::string::npos);
  // The configuration's aliases are used by name and are not the client's to change.
  EXPECT_EQ(Exec("SELECT COUNT(*) FROM Konfig.Stromy"), "");
  EXPECT_EQ(Exec("USE Konfig"), "");
  EXPECT_NE(Exec("DROP ALIAS Konfig").find("belongs to the server's configuration"), std::string::npos);
  EXPECT_NE(Exec("ALTER ALIAS Konfig SET NAME TO Jiny").find("belongs to the server's configuration"), std::string::npos);
  ASSERT_EQ(session->AliasGetPath("Konfig", path), 0u);
  EXPECT_EQ(path, Folder.Path);
  const std::string usePath = Exec("USE Nezname");
  EXPECT_NE(usePath.find("is no alias the server knows"), std::string::npos) << usePath;
  // A database in memory may be renamed and dropped; dropping it twice says so unless IF EXISTS.
  EXPECT_EQ(Exec("ALTER ALIAS Pamet SET NAME TO Pamet2"), "");
  EXPECT_EQ(Exec("DROP ALIAS Pamet2"), "");
  EXPECT_NE(Exec("DROP ALIAS Pamet2"), "");
  EXPECT_EQ(Exec("DROP ALIAS IF EXISTS Pamet2"), "");
}

TEST_F(CompiledCopies, AnEngineInTheUsersProcessTakesFolderAliases) {
  Engine.SetAllowFolderPaths(true);
  TnxAbstractServerObject::Free(Stmt);
  Stmt = NewSqlStatement(Engine, Db);
  TTempFolder elsewhere;
  std::string path;
  ASSERT_EQ(Exec("CREATE ALIAS Zelen FROM '" + elsewhere.Path + "'"), "");
  ASSERT_EQ(Session->AliasGetPath("Zelen", path), 0u);
  EXPECT_EQ(path, elsewhere.Path);
  ASSERT_EQ(Exec("ALTER ALIAS Zelen SET NAME TO Zelen2"), "");
  ASSERT_EQ(Session->AliasGetPath("Zelen2", path), 0u);
  EXPECT_EQ(path, elsewhere.Path);
  EXPECT_EQ(Exec("DROP ALIAS Zelen2"), "");
  EXPECT_NE(Session->AliasGetPath("Zelen2", path), 0u);
}

TEST_F(CompiledCopies, SqlFiltersOfATableCursorReadNotEqualAndKnowTheirColumns) {
  auto t = Open("Stromy");
  auto names = [&]() {
    std::vector<std::string> v;
    for (bool ok = t->First(); ok; ok = t->Next()) v.push_back(t->FieldNC(1)->GetValue().AsString());
    return v;
  };
  struct TCase {
    const char16_t* Filter;
    std::vector<std::string> Names;
  } cases[] = {
      {u"Obvod != 80", {"buk", "lípa"}},
      {u"Obvod!=80 AND Druh!='lípa'", {"buk"}},
      {u"NOT Obvod != 80", {"dub"}},
      {u"Cena <> 10.5", {"lípa"}},
  };
  for (const TCase& c : cases) {
    TnxSqlFilterDescriptor filter(c.Filter);
    TnxFilterID id = 0;
    ASSERT_EQ(t->Cursor()->FilterAddCustom(&filter, id), 0u) << LastMessage();
    ASSERT_EQ(t->Cursor()->FilterActivate(id), 0u) << LastMessage();
    EXPECT_EQ(names(), c.Names) << Utf16ToUtf8(c.Filter);
    ASSERT_EQ(t->Cursor()->FilterRemove(id), 0u);
  }
  // A name that is no column is refused when the filter is made, also beside known ones; the
  // cursor goes on unfiltered.
  for (const char16_t* bad : {u"Obvood = 80", u"Obvod = 80 OR Nic IS NULL", u"UPPER(Drruh) = 'BUK'"}) {
    TnxSqlFilterDescriptor filter(bad);
    TnxFilterID id = 0;
    EXPECT_EQ(t->Cursor()->FilterAddCustom(&filter, id), 10038u) << Utf16ToUtf8(bad);  // "Invalid field name."
    EXPECT_NE(LastMessage().find("Filtr: neznámé pole"), std::string::npos) << LastMessage();
  }
  EXPECT_EQ(names().size(), 3u);
}

TEST_F(CompiledCopies, TextAndStoredFormsGiveTheSameTree) {
  const char* texts[] = {
      "SELECT Id, Druh INTO Kopie FROM Stromy WHERE Obvod > 1",
      "SELECT * INTO \"jina\".\"Kopie\" FROM Stromy",
      "CREATE TABLE Kopie (A, \"B c\") AS (SELECT Id, Druh FROM Stromy) WITH NO DATA",
      "CREATE TABLE Kopie AS (SELECT DISTINCT Druh FROM Stromy) WITH DATA",
      "CREATE TABLE Klon (Poradi INT, LIKE Stromy, LIKE jina.Stromy, Navic INT, PRIMARY KEY (Poradi))",
      "CREATE LOCAL TEMPORARY TABLE ##Docasna (A INT)",
      "CREATE GLOBAL TEMPORARY TABLE ###Spolecna (LIKE Stromy)",
      "CREATE ALIAS Zelen FROM '/data/zel''en' ENFORCE",
      "CREATE ALIAS \"Pamet x\" FROM MEMORY",
      "ALTER ALIAS Zelen SET PATH TO '/data/nova'",
      "ALTER ALIAS Zelen SET PATH TO MEMORY",
      "ALTER ALIAS Zelen SET NAME TO Zelen3",
      "DROP ALIAS IF EXISTS Zelen",
      "USE Zelen",
      "USE DEFAULT_ALIAS",
  };
  for (const char* text : texts) {
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(text);
    const std::string printed = b->ToString();
    std::unique_ptr<TnxSqlBlock> again = nxSqlCompile(printed);
    EXPECT_TRUE(b->Equals(again.get())) << text << "\n" << printed;
    EXPECT_EQ(again->ToString(), printed) << text;
    TnxSqlRootNode* st = b->StatementList().front();
    std::unique_ptr<TnxSqlNode> stored = RoundTrip(st, b.get());
    ASSERT_NE(stored, nullptr) << text;
    EXPECT_TRUE(st->Equals(stored.get())) << text;
    EXPECT_EQ(stored->ToString(), st->ToString()) << text;
  }
  // The target and the data clause are part of the statement.
  const char* pairs[][2] = {
      {"SELECT Id INTO A FROM Stromy", "SELECT Id INTO B FROM Stromy"},
      {"SELECT Id INTO A FROM Stromy", "SELECT Id FROM Stromy"},
      {"CREATE TABLE A AS (SELECT Id FROM Stromy) WITH DATA", "CREATE TABLE A AS (SELECT Id FROM Stromy) WITH NO DATA"},
      {"CREATE TABLE A (X) AS (SELECT Id FROM Stromy) WITH DATA", "CREATE TABLE A AS (SELECT Id FROM Stromy) WITH DATA"},
      {"CREATE TABLE A (LIKE S, X INT)", "CREATE TABLE A (X INT, LIKE S)"},
      {"CREATE ALIAS A FROM MEMORY", "CREATE ALIAS A FROM ''"},
      {"DROP ALIAS IF EXISTS A", "DROP ALIAS A"},
      {"USE A", "USE DEFAULT_ALIAS"},
  };
  for (const auto& p : pairs) EXPECT_FALSE(nxSqlCompile(p[0])->Equals(nxSqlCompile(p[1]).get())) << p[0];
  // A temporary table's name carries its kind.
  for (const char* wrong : {"CREATE LOCAL TEMPORARY TABLE Trvala (A INT)", "CREATE GLOBAL TEMPORARY TABLE ##T (A INT)",
                            "CREATE LOCAL TEMPORARY TABLE ###T (A INT)"})
    EXPECT_NE(ErrorOf([&] { nxSqlCompile(wrong); }).find("temporary table must start with"), std::string::npos) << wrong;
  // The texts are the dialect's build errors, not syntax errors.
  EXPECT_EQ(ErrorOf([&] { nxSqlCompile("CREATE LOCAL TEMPORARY TABLE Trvala (A INT)"); }),
            "The name of a local temporary table must start with either a # or a ## prefix");
  EXPECT_EQ(ErrorOf([&] { nxSqlCompile("CREATE GLOBAL TEMPORARY TABLE ##T (A INT)"); }),
            "The name of a global temporary table must start with a ### prefix");
}

}  // namespace
