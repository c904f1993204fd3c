// Definitions run from their text through the server statement: CREATE TABLE makes the columns,
// defaults and keys it names, CREATE and DROP INDEX change the table's indices, views answer
// queries in place of a table and stay after the database is opened again; a definition that
// fails leaves the database as it was.

#include <chrono>
#include <functional>
#include <optional>
#include <cstring>
#include <filesystem>
#include <thread>

#include "engine/base/nxllErrors.h"
#include "engine/base/nxllUtils.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdSqlFilter.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlbuilder/tests/StatementTestKit.h"
#include "engine/sqlrun/nxsqlEngine.h"
#include "rtl/CodePage.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class CompiledDefinitions : public QueryFixture {
protected:
  void SetUp() override {
    QueryFixture::SetUp();
    nxSqlInstallBuilder();
    AllocStatement();
    Views = nxSqlDatabaseProxyFor(Db, 1029, dmPersistant);
  }
  void TearDown() override {
    nxSqlReleaseDatabaseProxy(Views);
    TnxAbstractServerObject::Free(Stmt);
    QueryFixture::TearDown();
  }
  void AllocStatement() {
    TnxAbstractStatement* st = nullptr;
    ASSERT_EQ(Engine.ServerStatementAlloc(Db, st, 10000), 0u) << LastMessage();
    Stmt = static_cast<TnxSqlStatement*>(st);
  }
  // Runs a script; "" when it ran, else the error text.
  std::string Exec(const std::string& aText) { return StatementExec(Stmt, aText); }
  // The rows of a query, read through a proxy that knows the database's views.
  std::vector<std::string> Run(const std::string& aText) {
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(aText);
    auto* q = dynamic_cast<TnxSqlTableExp*>(b->StatementList().front());
    if (!q) return {"not a query"};
    b->BindDatabase(Views, nullptr);
    TnxSqlContext ctx(Views, 45000.5, nullptr);
    ++ctx.ContextID;
    return TableRows(q->GetResultTable(&ctx, true));
  }
  std::vector<std::string> Rows(const std::string& aTable) {
    auto t = Open(aTable);
    return TableRows(t.get());
  }
  std::vector<std::string> IndexNames(const std::string& aTable) {
    auto t = Open(aTable);
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < t->GetIndexCount(); ++i) names.push_back(t->IndexName(i));
    return names;
  }
  TnxSqlEngine Engine;
  TnxSqlStatement* Stmt = nullptr;
  TnxSqlDatabaseProxy* Views = nullptr;
};

TEST_F(CompiledDefinitions, CreateTableMakesTheColumnsKeysAndDefaultsItNames) {
  ASSERT_EQ(Exec("CREATE TABLE Stromy DESCRIPTION 'stromy v parku' BLOCKSIZE 8 ("
                 " Id AUTOINC(100, 5) PRIMARY KEY,"
                 " Druh NULLSTRING(30) NOT NULL,"
                 " Obvod SMALLINT DEFAULT 10,"
                 " Vyska DECIMAL(6, 2),"
                 " Vysazen DATE, Kontrola DATETIME, Zdravy BOOLEAN DEFAULT TRUE, Poznamka TEXT, Foto BLOB,"
                 " Kod SHORTSTRING(8) CONSTRAINT UQ_Kod UNIQUE, Cena MONEY, Plocha REAL, Velky LARGEINT,"
                 " Znacka NVARCHAR(12) DESCRIPTION 'štítek', Uid GUID, Maly TINYINT)"),
            "");
  auto t = Open("Stromy");
  struct TCol {
    const char* Name;
    TnxFieldType Type;
  } cols[] = {{"Id", nxtAutoInc},      {"Druh", nxtNullString}, {"Obvod", nxtInt16},      {"Vyska", nxtBCD},
              {"Vysazen", nxtDate},    {"Kontrola", nxtDateTime}, {"Zdravy", nxtBoolean}, {"Poznamka", nxtBlobMemo},
              {"Foto", nxtBlob},       {"Kod", nxtShortString}, {"Cena", nxtCurrency},    {"Plocha", nxtDouble},
              {"Velky", nxtInt64},     {"Znacka", nxtWideString}, {"Uid", nxtGuid},       {"Maly", nxtByte}};
  ASSERT_EQ(t->FieldCount(), static_cast<std::int32_t>(std::size(cols)));
  for (std::int32_t i = 0; i < t->FieldCount(); ++i) {
    EXPECT_EQ(t->FieldNC(i)->Name(), cols[i].Name);
    EXPECT_EQ(t->FieldNC(i)->GetRealType(), cols[i].Type) << cols[i].Name;
  }
  EXPECT_EQ(t->FieldByName("Znacka")->Description(), "štítek");
  t.reset();
  // AUTOINC counts from 100 by 5; the defaults fill the columns the insert leaves out.
  EXPECT_EQ(Exec("INSERT INTO Stromy (Druh, Kod) VALUES ('buk', 'A1'), ('dub', NULL), ('lípa', NULL)"), "");
  EXPECT_EQ(Run("SELECT Id, Druh, Obvod, Zdravy, Kod FROM Stromy ORDER BY Id"),
            (std::vector<std::string>{"100|buk|10|1|A1", "105|dub|10|1|∅", "110|lípa|10|1|∅"}));
  // NOT NULL, the primary key and the unique key refuse; repeated nulls in a unique key do not.
  for (const char* bad : {"INSERT INTO Stromy (Druh) VALUES (NULL)", "INSERT INTO Stromy (Id, Druh) VALUES (100, 'x')",
                          "INSERT INTO Stromy (Druh, Kod) VALUES ('x', 'A1')"})
    EXPECT_NE(Exec(bad), "") << bad;
  EXPECT_EQ(Run("SELECT COUNT(*) FROM Stromy"), std::vector<std::string>{"3"});
  EXPECT_EQ(IndexNames("Stromy"), (std::vector<std::string>{"Sequential Access Index", "$SQL$PRIMARYKEY$INDEX#0",
                                                             "$SQL$UNIQUE$INDEX#0"}));
}

TEST_F(CompiledDefinitions, EveryColumnTypeOfTheDialectMakesItsFieldType) {
  struct TCase {
    const char* Type;
    TnxFieldType Field;
  } cases[] = {{"BOOLEAN", nxtBoolean},        {"SINGLECHAR", nxtChar},         {"CHAR", nxtChar},
               {"NSINGLECHAR", nxtWideChar},   {"NCHAR", nxtWideChar},          {"TINYINT", nxtByte},
               {"BYTE", nxtByte},              {"WORD", nxtWord16},             {"DWORD", nxtWord32},
               {"SHORTINT", nxtInt8},          {"SMALLINT", nxtInt16},          {"INTEGER", nxtInt32},
               {"BIGINT", nxtInt64},           {"AUTOINC", nxtAutoInc},         {"FLOAT", nxtSingle},
               {"REAL", nxtDouble},            {"DOUBLE PRECISION", nxtDouble}, {"EXTENDED", nxtExtended},
               {"MONEY", nxtCurrency},         {"DATE", nxtDate},               {"TIME", nxtTime},
               {"TIMESTAMP", nxtDateTime},     {"BLOB", nxtBlob},               {"IMAGE", nxtBlobGraphic},
               {"TEXT", nxtBlobMemo},          {"CLOB", nxtBlobMemo},           {"NTEXT", nxtBlobWideMemo},
               {"BYTEARRAY(16)", nxtByteArray}, {"SHORTSTRING(20)", nxtShortString}, {"VARCHAR(20)", nxtNullString},
               {"CHAR(20)", nxtNullString},    {"NVARCHAR(20)", nxtWideString}, {"NCHAR(20)", nxtWideString},
               {"RECREV", nxtRecRev},          {"GUID", nxtGuid},               {"NUMERIC(10, 2)", nxtBCD},
               {"FMTBCD(12, 3)", nxtFmtBCD}};
  std::string text = "CREATE TABLE Typy (";
  for (std::size_t i = 0; i < std::size(cases); ++i) text += (i ? ", c" : "c") + std::to_string(i) + " " + cases[i].Type;
  ASSERT_EQ(Exec(text + ")"), "") << text;
  auto t = Open("Typy");
  ASSERT_EQ(t->FieldCount(), static_cast<std::int32_t>(std::size(cases)));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(t->FieldNC(static_cast<std::int32_t>(i))->GetRealType(), cases[i].Field) << cases[i].Type;
  t.reset();
  // A row of nulls (and the AUTOINC number) goes in and reads back.
  EXPECT_EQ(Exec("INSERT INTO Typy (c11) VALUES (1)"), "");
  EXPECT_EQ(Rows("Typy").size(), 1u);
}

TEST_F(CompiledDefinitions, TableConstraintsNameTheirColumns) {
  ASSERT_EQ(Exec("CREATE TABLE Udrzba (Strom INT, Den DATE, Prace NULLSTRING(20),"
                 " CONSTRAINT PK_Udrzba PRIMARY KEY (Strom, Den), UNIQUE (Prace, Den))"),
            "");
  EXPECT_EQ(Exec("INSERT INTO Udrzba VALUES (1, DATE '2024-05-01', 'řez'), (1, DATE '2024-05-02', 'řez'),"
                 " (2, DATE '2024-05-01', 'zálivka')"),
            "");
  EXPECT_NE(Exec("INSERT INTO Udrzba VALUES (1, DATE '2024-05-01', 'jiné')"), "");
  EXPECT_NE(Exec("INSERT INTO Udrzba VALUES (3, DATE '2024-05-01', 'řez')"), "");
  // A primary key column never holds a null.
  EXPECT_NE(Exec("INSERT INTO Udrzba VALUES (NULL, DATE '2024-06-01', 'x')"), "");
  EXPECT_EQ(Rows("Udrzba").size(), 3u);
}

TEST_F(CompiledDefinitions, ARefusedDefinitionMakesOrChangesNothing) {
  ASSERT_EQ(Exec("CREATE TABLE Druhy (Id INT PRIMARY KEY, Nazev NULLSTRING(20))"), "");
  ASSERT_EQ(Exec("INSERT INTO Druhy VALUES (1, 'buk'), (2, 'dub'), (3, 'buk')"), "");
  const std::vector<std::string> rows = Rows("Druhy");
  const std::vector<std::string> indices = IndexNames("Druhy");
  struct TCase {
    const char* Text;
    const char* Message;  // a part of the error text
  } cases[] = {
      {"CREATE TABLE Nova (a INT, b INT, A SMALLINT)", "Duplicated field name: A"},
      {"CREATE TABLE Nova (a INT PRIMARY KEY, b INT, PRIMARY KEY (b))", "Only one primary key definition may exist per table"},
      {"CREATE TABLE Nova (a INT, UNIQUE (c))", "Unknown constraint column:\"c\""},
      {"CREATE TABLE Nova (a INT DEFAULT 'text')", "DEFAULT"},
      {"CREATE TABLE Druhy (a INT)", "Error: A table named \"Druhy\" already exists in the target database"},
      {"CREATE UNIQUE INDEX ixNazev ON Druhy (Nazev)", "Failed to add index \"ixNazev\" to table \"Druhy\""},
      {"CREATE INDEX ixNic ON Druhy (Nic)", "Column Nic referenced in CREATE INDEX not found in table Druhy"},
      {"CREATE INDEX ixNazev ON Nikde (Nazev)", "Unable to open table: \"Nikde\""},
      {"DROP INDEX Druhy.ixNic", "Index \"ixNic\" of table \"Druhy\" does not exist"},
      {"CREATE VIEW Pohled AS SELECT Nic FROM Druhy", "Nic"},
      {"CREATE VIEW Druhy AS SELECT Id FROM Druhy", "A table named \"Druhy\" already exists in this database"},
      {"DROP VIEW Pohled", "Unknown view:\"Pohled\""},
  };
  for (const TCase& c : cases) {
    const std::string m = Exec(c.Text);
    EXPECT_NE(m.find(c.Message), std::string::npos) << c.Text << ": " << m;
    EXPECT_FALSE(Proxy->TableExists("Nova", "")) << c.Text;
    EXPECT_EQ(Rows("Druhy"), rows) << c.Text;
    EXPECT_EQ(IndexNames("Druhy"), indices) << c.Text;
  }
  // The table still takes rows after the refused unique index.
  EXPECT_EQ(Exec("INSERT INTO Druhy VALUES (4, 'buk')"), "");
  EXPECT_EQ(Exec("DROP INDEX IF EXISTS Druhy.ixNic"), "");
  EXPECT_EQ(Exec("DROP VIEW IF EXISTS Pohled"), "");
}

TEST_F(CompiledDefinitions, CreatedIndicesOrderAndGuardTheRows) {
  ASSERT_EQ(Exec("CREATE TABLE Kmeny (Id INT, Druh NULLSTRING(20), Obvod INT)"), "");
  ASSERT_EQ(Exec("INSERT INTO Kmeny VALUES (1, 'buk', 120), (2, 'Dub', 80), (3, 'akát', 120), (4, NULL, 95)"), "");
  ASSERT_EQ(Exec("CREATE INDEX ixObvod ON Kmeny (Obvod DESC, Druh)"), "");
  ASSERT_EQ(Exec("CREATE UNIQUE INDEX ixId ON Kmeny (Id)"), "");
  EXPECT_EQ(IndexNames("Kmeny"), (std::vector<std::string>{"Sequential Access Index", "ixObvod", "ixId"}));
  {
    auto t = Open("Kmeny");
    t->SetIndex("ixObvod");
    std::vector<std::string> ids;
    for (bool ok = t->First(); ok; ok = t->Next()) ids.push_back(CellText(t->FieldNC(0)->GetValue()));
    EXPECT_EQ(ids, (std::vector<std::string>{"3", "1", "4", "2"}));
  }
  // The new unique index refuses a repeated key; rows written later go into both indices.
  EXPECT_NE(Exec("INSERT INTO Kmeny VALUES (2, 'javor', 10)"), "");
  EXPECT_EQ(Exec("INSERT INTO Kmeny VALUES (5, 'javor', 10)"), "");
  EXPECT_EQ(Run("SELECT Id FROM Kmeny WHERE Obvod = 10"), std::vector<std::string>{"5"});
  EXPECT_EQ(Exec("DROP INDEX Kmeny.ixId"), "");
  EXPECT_EQ(IndexNames("Kmeny"), (std::vector<std::string>{"Sequential Access Index", "ixObvod"}));
  EXPECT_EQ(Exec("INSERT INTO Kmeny VALUES (2, 'javor', 10)"), "");
  EXPECT_EQ(Rows("Kmeny").size(), 6u);
}

TEST_F(CompiledDefinitions, IndexDefinitionsInsideATransactionAreRefusedAndTheIndicesStayWhole) {
  // A rollback takes back the files of a new or dropped index but not the table's dictionary in
  // memory, so the definitions are refused inside a transaction, however they are reached; every
  // index the dictionary names then answers as a scan does, after ROLLBACK and after COMMIT.
  for (const std::string table : {"Kmeny", "##Kmeny"}) {
    SCOPED_TRACE(table);
    ASSERT_EQ(Exec("CREATE TABLE " + table + " (Id INT, Obvod INT)"), "");
    ASSERT_EQ(Exec("INSERT INTO " + table + " VALUES (1, 120), (2, 80), (3, 120), (4, NULL), (5, 120)"), "");
    ASSERT_EQ(Exec("CREATE INDEX ixStare ON " + table + " (Obvod)"), "");
    // Obvod = 120 is read through an index on Obvod when there is one, Obvod + 0 = 120 by a scan;
    // a walk along each index meets every row.
    auto agree = [&](const std::string& aWhen) {
      const std::vector<std::string> scan = Run("SELECT COUNT(*) FROM " + table + " WHERE Obvod + 0 = 120");
      EXPECT_EQ(Run("SELECT COUNT(*) FROM " + table + " WHERE Obvod = 120"), scan) << aWhen;
      EXPECT_EQ(Run("SELECT COUNT(*) FROM " + table + " WHERE Obvod BETWEEN 100 AND 130"), scan) << aWhen;
      const std::size_t rows = Rows(table).size();
      for (const std::string& name : IndexNames(table)) {
        auto t = Open(table);
        t->SetIndex(name);
        std::size_t n = 0;
        for (bool ok = t->First(); ok; ok = t->Next()) ++n;
        EXPECT_EQ(n, rows) << aWhen << ", index " << name;
      }
    };
    const std::vector<std::string> before = IndexNames(table);
    const std::string definitions[] = {
        "CREATE INDEX ixNovy ON " + table + " (Obvod)",
        "CREATE UNIQUE INDEX ixNovy ON " + table + " (Id)",
        "DROP INDEX " + table + ".ixStare",
    };
    // The statement alone, and inside procedural code, where the script's look ahead for
    // definitions after its START TRANSACTION does not reach.
    const std::pair<const char*, const char*> wraps[] = {
        {"", ""}, {"BEGIN ", "; END"}, {"BEGIN IF TRUE THEN ", "; END IF; END"}};
    std::int32_t id = 10;
    for (const std::string& d : definitions) {
      for (const char* end : {"ROLLBACK", "COMMIT"}) {
        for (const auto& [head, tail] : wraps) {
          const std::string definition = head + d + tail;
          const std::string when = definition + "; " + end;
          ASSERT_EQ(Exec("START TRANSACTION"), "") << when;
          ASSERT_EQ(Exec("INSERT INTO " + table + " VALUES (" + std::to_string(id++) + ", 120)"), "") << when;
          const std::size_t rows = Rows(table).size();
          const std::string m = Exec(definition);
          EXPECT_NE(m.find("DDL statements cannot execute while a transaction is active"), std::string::npos)
              << when << ": " << m;
          // A failure inside the script's statements ends the transaction with it; a refusal of
          // the script as a whole leaves it to its end.
          if (Proxy->TransactionActive()) {
            EXPECT_EQ(Exec(end), "") << when;
            EXPECT_EQ(Rows(table).size(), std::string(end) == "COMMIT" ? rows : rows - 1) << when;
          } else {
            EXPECT_EQ(Rows(table).size(), rows - 1) << when;
          }
          EXPECT_EQ(IndexNames(table), before) << when;
          agree(when);
        }
        // In one script the definition is refused before the transaction starts.
        const std::string script = "START TRANSACTION; INSERT INTO " + table + " VALUES (" + std::to_string(id++) +
                                   ", 120); " + d + "; " + end;
        const std::size_t rows = Rows(table).size();
        EXPECT_NE(Exec(script).find("DDL statements cannot execute while a transaction is active"), std::string::npos)
            << script;
        EXPECT_FALSE(Proxy->TransactionActive()) << script;
        EXPECT_EQ(Rows(table).size(), rows) << script;
        EXPECT_EQ(IndexNames(table), before) << script;
        agree(script);
      }
    }
    // Outside a transaction both definitions do what they say.
    ASSERT_EQ(Exec("CREATE INDEX ixNovy ON " + table + " (Obvod DESC)"), "");
    ASSERT_EQ(Exec("DROP INDEX " + table + ".ixStare"), "");
    EXPECT_EQ(IndexNames(table), (std::vector<std::string>{"Sequential Access Index", "ixNovy"}));
    agree("outside a transaction");
    // A routine that makes and drops an index works outside a transaction and is refused inside one.
    const std::string routine = table[0] == '#' ? "IndexyT" : "Indexy";
    ASSERT_EQ(Exec("CREATE PROCEDURE " + routine + "() MODIFIES SQL DATA BEGIN CREATE INDEX ixRutina ON " + table +
                   " (Id); DROP INDEX " + table + ".ixRutina; END"),
              "");
    EXPECT_EQ(Exec("CALL " + routine + "()"), "");
    ASSERT_EQ(Exec("START TRANSACTION"), "");
    EXPECT_NE(Exec("CALL " + routine + "()").find("DDL statements cannot execute while a transaction is active"),
              std::string::npos);
    if (Proxy->TransactionActive()) {
      EXPECT_EQ(Exec("ROLLBACK"), "");
    }
    EXPECT_EQ(IndexNames(table), (std::vector<std::string>{"Sequential Access Index", "ixNovy"}));
    agree("a routine");
    // A missing index is no change, so IF EXISTS stays quiet inside a transaction.
    ASSERT_EQ(Exec("START TRANSACTION"), "");
    EXPECT_EQ(Exec("BEGIN DROP INDEX IF EXISTS " + table + ".ixNic; END"), "");
    EXPECT_EQ(Exec("COMMIT"), "");
  }
  const std::vector<std::string> count = Run("SELECT COUNT(*) FROM Kmeny WHERE Obvod + 0 = 120");
  // Opened again, the lasting table has the indices as they were left, whole.
  nxSqlReleaseDatabaseProxy(Views);
  TnxAbstractServerObject::Free(Stmt);
  ReopenDatabase();
  Views = nxSqlDatabaseProxyFor(Db, 1029, dmPersistant);
  AllocStatement();
  EXPECT_EQ(IndexNames("Kmeny"), (std::vector<std::string>{"Sequential Access Index", "ixNovy"}));
  EXPECT_EQ(Run("SELECT COUNT(*) FROM Kmeny WHERE Obvod = 120"), count);
  EXPECT_EQ(Run("SELECT COUNT(*) FROM Kmeny WHERE Obvod + 0 = 120"), count);
}

TEST_F(CompiledDefinitions, TableOptionsReachTheTablesDictionary) {
  // A character set is named as the system's code page list names it.
  ASSERT_EQ(Exec("CREATE TABLE Volne STORAGE ENGINE 'variable' DEFAULT CHARACTER SET '" + nxCodePageToName(1250) +
                 "' DEFAULT LOCALE 1029 IGNORE WIDTH USE STRING SORT (Id INT, Nazev NULLSTRING(20))"),
            "");
  TnxDataDictionary d;
  ASSERT_EQ(Db->TableGetDictionary("Volne", "", &d), 0u);
  auto* heap = dynamic_cast<TnxHeapRecordDescriptor*>(d.RecordDescriptor());
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(heap->RecordEngine(), "Variable");
  TnxLocaleDescriptor* l = d.LocaleDescriptor();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->Locale(), 1029u);
  EXPECT_EQ(l->OverrideStorageCodepage(), 1250);
  EXPECT_TRUE(l->IgnoreWidth());
  EXPECT_TRUE(l->UseStringSort());
  EXPECT_FALSE(l->IgnoreSymbols());
  // Rows go in and out of the variable-length records alike.
  ASSERT_EQ(Exec("INSERT INTO Volne VALUES (1, 'lípa'), (2, 'javor')"), "");
  EXPECT_EQ(Run("SELECT Nazev FROM Volne ORDER BY Id"), (std::vector<std::string>{"lípa", "javor"}));

  // A table without options keeps the default record storage and no locale of its own.
  ASSERT_EQ(Exec("CREATE TABLE Prosta STORAGE 'heap' (Id INT)"), "");
  TnxDataDictionary plain;
  ASSERT_EQ(Db->TableGetDictionary("Prosta", "", &plain), 0u);
  EXPECT_EQ(dynamic_cast<TnxHeapRecordDescriptor*>(plain.RecordDescriptor()), nullptr);
  EXPECT_EQ(plain.LocaleDescriptor(), nullptr);

  // An encrypted table takes its key as its password: the dictionary is not read without it.
  ASSERT_EQ(Exec("CREATE TABLE Tajna ENCRYPTION ENGINE 'nx1xDefault' ENCRYPT WITH 'heslo' (Id INT)"), "");
  TnxDataDictionary secret;
  EXPECT_NE(Db->TableGetDictionary("Tajna", "", &secret), 0u);
  EXPECT_EQ(Db->TableGetDictionary("Tajna", "heslo", &secret), 0u);
  EXPECT_EQ(secret.EncryptionEngine(), "nx1xDefault");

  // Unknown names are refused before anything is made.
  struct TCase {
    const char* Text;
    const char* Message;
  } refused[] = {
      {"CREATE TABLE Spatna DEFAULT CHARACTER SET 'klingon' (Id INT)", "Invalid character set:klingon"},
      {"CREATE TABLE Spatna DEFAULT COLLATION 'klingon' (Id INT)", "klingon"},
      {"CREATE TABLE Spatna DEFAULT CODEPAGE 9999 (Id INT)", "Invalid code page id:9999"},
      {"CREATE TABLE Spatna ENCRYPTION ENGINE 'nic' ENCRYPT WITH 'x' (Id INT)", ""},
  };
  for (const TCase& c : refused) {
    SCOPED_TRACE(c.Text);
    const std::string r = Exec(c.Text);
    EXPECT_NE(r, "");
    EXPECT_NE(r.find(c.Message), std::string::npos) << r;
    EXPECT_FALSE(Views->TableExists("Spatna", ""));
  }
}

TEST_F(CompiledDefinitions, APrimaryIndexBecomesTheDefaultIndexOverRequiredColumns) {
  ASSERT_EQ(Exec("CREATE TABLE Kmeny (Id INT, Druh NULLSTRING(20))"), "");
  ASSERT_EQ(Exec("INSERT INTO Kmeny VALUES (2, 'dub'), (1, 'buk'), (NULL, 'javor')"), "");
  // A null already in the key column refuses the index and leaves the table as it was.
  EXPECT_NE(Exec("CREATE PRIMARY INDEX pk ON Kmeny (Id DESC)"), "");
  EXPECT_EQ(IndexNames("Kmeny"), std::vector<std::string>{"Sequential Access Index"});
  EXPECT_EQ(Rows("Kmeny").size(), 3u);
  ASSERT_EQ(Exec("DELETE FROM Kmeny WHERE Id IS NULL"), "");
  ASSERT_EQ(Exec("CREATE PRIMARY INDEX pk ON Kmeny (Id DESC)"), "");
  EXPECT_EQ(IndexNames("Kmeny"), (std::vector<std::string>{"Sequential Access Index", "pk"}));
  {
    TnxDataDictionary d;
    ASSERT_EQ(Db->TableGetDictionary("Kmeny", "", &d), 0u);
    EXPECT_EQ(d.IndicesDescriptor()->DefaultIndex(), d.IndicesDescriptor()->GetIndexFromName("pk"));
    EXPECT_TRUE(d.FieldsDescriptor()->FieldDescriptor(0)->Required());
    EXPECT_FALSE(d.FieldsDescriptor()->FieldDescriptor(1)->Required());
  }
  // The rows stay; the key refuses a null and a repeated value and orders the table.
  EXPECT_NE(Exec("INSERT INTO Kmeny VALUES (NULL, 'lípa')"), "");
  EXPECT_NE(Exec("INSERT INTO Kmeny VALUES (1, 'lípa')"), "");
  EXPECT_EQ(Exec("INSERT INTO Kmeny VALUES (3, 'lípa')"), "");
  auto t = Open("Kmeny");
  t->SetIndex("pk");
  std::vector<std::string> ids;
  for (bool ok = t->First(); ok; ok = t->Next()) ids.push_back(CellText(t->FieldNC(0)->GetValue()));
  EXPECT_EQ(ids, (std::vector<std::string>{"3", "2", "1"}));
}

// Assemblies are external modules, which are never loaded here: the statements build and print,
// and running them refuses (DROP finds nothing to drop).
TEST_F(CompiledDefinitions, AssembliesAreRefusedWhenTheyRun) {
  struct TCase {
    const char* Text;
    const char* Outcome;  // "" when it runs, else a part of the error
  } cases[] = {
      {"CREATE SCRIPT ASSEMBLY Pomocne AUTHORIZATION dbo FROM 'pomocne.js'", "Pomocne cannot be loaded"},
      {"CREATE NET ASSEMBLY \"Dalsi modul\" FROM '/opt/x.dll'", "Dalsi modul cannot be loaded"},
      {"CREATE ASSEMBLY P3 FROM 'x'", "P3 cannot be loaded"},
      {"DROP ASSEMBLY Pomocne", "[Pomocne] is not loaded"},
      {"DROP ASSEMBLY IF EXISTS Pomocne", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const std::string r = Exec(c.Text);
    if (*c.Outcome == 0) EXPECT_EQ(r, "");
    else EXPECT_NE(r.find(c.Outcome), std::string::npos) << r;
  }
  try {
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(std::string("CREATE ASSEMBLY P3 FROM 'x'"));
    b->BindDatabase(Views, nullptr);
    TnxSqlContext ctx(Views, 45000.5, nullptr);
    bool live = false;
    TnxAbstractCursor* cursor = nullptr;
    std::int32_t read = 0, affected = 0;
    b->StatementList().front()->Execute(&ctx, live, cursor, read, affected);
    ADD_FAILURE() << "CREATE ASSEMBLY ran";
  } catch (const EnxBaseException& e) {
    EXPECT_EQ(e.ErrorCode(), 12289u) << e.ErrorString();
  }
}

TEST_F(CompiledDefinitions, ViewsAnswerQueriesAndStayAfterTheDatabaseOpensAgain) {
  ASSERT_EQ(Exec("CREATE TABLE Stromy (Id INT PRIMARY KEY, Druh NULLSTRING(20), Obvod INT)"), "");
  ASSERT_EQ(Exec("INSERT INTO Stromy VALUES (1, 'buk', 120), (2, 'dub', 80), (3, 'buk', 150), (4, 'lípa', 95)"), "");
  ASSERT_EQ(Exec("CREATE VIEW Velke DESCRIPTION 'nad metr' AS SELECT Id, Druh, Obvod FROM Stromy WHERE Obvod > 90"), "");
  ASSERT_EQ(Exec("CREATE VIEW Souhrn AS SELECT Druh, COUNT(*) AS Pocet FROM Velke GROUP BY Druh"), "");
  const std::vector<std::string> big{"1|buk", "4|lípa"};
  const std::vector<std::string> summary{"buk|2", "lípa|1"};
  EXPECT_EQ(Run("SELECT Id, Druh FROM Velke WHERE Obvod < 140 ORDER BY Id"), big);
  EXPECT_EQ(Run("SELECT Druh, Pocet FROM Souhrn ORDER BY Druh"), summary);
  EXPECT_EQ(Run("SELECT v.Id, s.Pocet FROM Velke v JOIN Souhrn s ON s.Druh = v.Druh ORDER BY v.Id"),
            (std::vector<std::string>{"1|2", "3|2", "4|1"}));
  EXPECT_NE(Exec("CREATE VIEW Velke AS SELECT Id FROM Stromy"), "");

  // A view reads the table as it is when the query runs.
  ASSERT_EQ(Exec("UPDATE Stromy SET Obvod = 200 WHERE Id = 2"), "");
  EXPECT_EQ(Run("SELECT Druh, Pocet FROM Souhrn ORDER BY Druh"), (std::vector<std::string>{"buk|2", "dub|1", "lípa|1"}));
  ASSERT_EQ(Exec("UPDATE Stromy SET Obvod = 80 WHERE Id = 2"), "");

  // Closed and opened again, the database still has both views with the same answers.
  nxSqlReleaseDatabaseProxy(Views);
  TnxAbstractServerObject::Free(Stmt);
  ReopenDatabase();
  Views = nxSqlDatabaseProxyFor(Db, 1029, dmPersistant);
  AllocStatement();
  EXPECT_EQ(Run("SELECT Id, Druh FROM Velke WHERE Obvod < 140 ORDER BY Id"), big);
  EXPECT_EQ(Run("SELECT Druh, Pocet FROM Souhrn ORDER BY Druh"), summary);

  EXPECT_EQ(Exec("DROP VIEW Souhrn"), "");
  EXPECT_NE(Exec("SELECT * FROM Souhrn"), "");
  EXPECT_EQ(Run("SELECT COUNT(*) FROM Velke"), std::vector<std::string>{"3"});
}

// What a view reads stays while the view does: a table or view that another view reads is not
// dropped, and a temporary table, which ends with its session, is read by no view.
TEST_F(CompiledDefinitions, WhatAViewReadsIsNotDroppedUnderIt) {
  ASSERT_EQ(Exec("CREATE TABLE Stromy (Id INT, Obvod INT)"), "");
  ASSERT_EQ(Exec("INSERT INTO Stromy VALUES (1, 120), (2, 80)"), "");
  ASSERT_EQ(Exec("CREATE VIEW Velke AS SELECT Id, Obvod FROM Stromy WHERE Obvod > 90"), "");
  ASSERT_EQ(Exec("CREATE VIEW Pocty AS SELECT COUNT(*) AS N FROM (SELECT Id FROM Velke) v"), "");
  const struct {
    const char* Text;
    const char* Message;
  } refused[] = {
      {"DROP TABLE Stromy", "The table \"Stromy\" cannot be dropped. It is referred to from the view \"Velke\""},
      {"DROP VIEW Velke", "The view \"Velke\" cannot be dropped. It is referred to from the view \"Pocty\""},
  };
  for (const auto& c : refused) {
    const std::string m = Exec(c.Text);
    EXPECT_NE(m.find(c.Message), std::string::npos) << c.Text << ": " << m;
  }
  EXPECT_EQ(Run("SELECT N FROM Pocty"), std::vector<std::string>{"1"});
  // Dropped from the last reader back, each goes.
  EXPECT_EQ(Exec("DROP VIEW Pocty"), "");
  EXPECT_EQ(Exec("DROP VIEW Velke"), "");
  EXPECT_EQ(Exec("DROP TABLE Stromy"), "");
  ASSERT_EQ(Exec("CREATE TABLE #Docasne (Id INT)"), "");
  for (const char* text : {"CREATE VIEW Docasny AS SELECT Id FROM #Docasne",
                           "CREATE VIEW Docasny AS SELECT Id FROM Druhy WHERE Id IN (SELECT Id FROM #Docasne)"}) {
    const std::string m = Exec(text);
    EXPECT_NE(m.find("Views on temporary tables are not supported"), std::string::npos) << text << ": " << m;
  }
  EXPECT_EQ(Exec("DROP TABLE #Docasne"), "");
}

// Two keys on the same columns in the same order, and a key naming a column twice, are refused.
TEST_F(CompiledDefinitions, AKeyIsDefinedOnceOverItsColumns) {
  const struct {
    const char* Text;
    const char* Message;
  } cases[] = {
      {"CREATE TABLE Nova (a INT, b INT, UNIQUE (a), UNIQUE (a))", "Multiple unique constraints defined for columns a"},
      {"CREATE TABLE Nova (a INT UNIQUE, b INT, CONSTRAINT u UNIQUE (a))", "Multiple unique constraints defined for columns a"},
      {"CREATE TABLE Nova (a INT PRIMARY KEY, b INT, UNIQUE (a))", "Multiple unique constraints defined for columns a"},
      {"CREATE TABLE Nova (a INT, b INT, CONSTRAINT u1 UNIQUE (a, b), CONSTRAINT u2 UNIQUE (a, b))",
       "Multiple unique constraints defined for columns a, b"},
      {"CREATE TABLE Nova (a INT, b INT, UNIQUE (a, b, a))", "Compound constraints may refer to the same column only once"},
  };
  for (const auto& c : cases) {
    const std::string m = Exec(c.Text);
    EXPECT_NE(m.find(c.Message), std::string::npos) << c.Text << ": " << m;
    EXPECT_FALSE(Proxy->TableExists("Nova", "")) << c.Text;
  }
  // The same columns in another order are another key.
  EXPECT_EQ(Exec("CREATE TABLE Nova (a INT, b INT, UNIQUE (a, b), UNIQUE (b, a))"), "");
}

TEST_F(CompiledDefinitions, CheckConstraintsRefuseBadRowsOnEveryWay) {
  ASSERT_EQ(Exec("CREATE TABLE Sazenice (Id INT PRIMARY KEY, Vyska INT CHECK (Vyska BETWEEN 10 AND 300),"
                 " Druh NULLSTRING(20), CONSTRAINT CK_Druh CHECK (Druh <> 'bolševník' OR Vyska < 50))"),
            "");
  // A null makes the condition unknown, which is no violation.
  EXPECT_EQ(Exec("INSERT INTO Sazenice VALUES (1, 120, 'lípa'), (2, NULL, 'bolševník'), (3, 40, 'bolševník')"), "");
  struct TCase {
    const char* Text;
  } bad[] = {{"INSERT INTO Sazenice VALUES (4, 5, 'buk')"},
             {"INSERT INTO Sazenice VALUES (4, 60, 'bolševník')"},
             {"UPDATE Sazenice SET Vyska = Vyska * 10"},
             {"UPDATE Sazenice SET Vyska = 80 WHERE Id = 3"},
             {"INSERT INTO Sazenice VALUES (5, 20, 'dub'), (6, 400, 'dub')"}};
  const std::vector<std::string> before = Rows("Sazenice");
  for (const TCase& c : bad) {
    EXPECT_NE(Exec(c.Text), "") << c.Text;
    EXPECT_EQ(Rows("Sazenice"), before) << c.Text;
  }
  // A plain table cursor is held to the same constraints.
  {
    auto t = Open("Sazenice");
    t->Insert();
    t->FieldByName("Id")->SetValue(TVariant(7), false, false);
    t->FieldByName("Vyska")->SetValue(TVariant(500), false, false);
    EXPECT_THROW(t->Post(false), EnxBaseException);

    // With no Druh the OR is the value of its last term (the dialect's logic): 50 < 50 is false.
    t->Insert();
    t->FieldByName("Id")->SetValue(TVariant(7), false, false);
    t->FieldByName("Vyska")->SetValue(TVariant(50), false, false);
    EXPECT_THROW(t->Post(false), EnxBaseException);

    t->Insert();
    t->FieldByName("Id")->SetValue(TVariant(7), false, false);
    t->FieldByName("Vyska")->SetValue(TVariant(50), false, false);
    t->FieldByName("Druh")->SetValue(TVariant("dub"), false, false);
    EXPECT_EQ(t->Post(false), 0u) << LastMessage();
  }
  EXPECT_EQ(Run("SELECT Id FROM Sazenice ORDER BY Id"), (std::vector<std::string>{"1", "2", "3", "7"}));
}

TEST_F(CompiledDefinitions, IntegerChecksAgainstConstantsKeepTheirAnswers) {
  // A CHECK of integer columns against constants is decided from the record's bytes. Every width
  // and signedness must read as its value does, a null column (or no record) passes whatever the
  // operator, a constant on the left swaps the operator, NOT negates it, and every comparison of
  // an AND must hold. A negated column, a column against a column and an OR keep the general
  // evaluation and must agree too.
  ASSERT_TRUE(SqlCheckStatementClass());
  TnxDataDictionary d;
  const std::vector<std::pair<std::string, TnxFieldType>> columns = {
      {"B", nxtByte}, {"T", nxtInt8}, {"W", nxtWord16}, {"S", nxtInt16}, {"D", nxtWord32}, {"I", nxtInt32}, {"L", nxtInt64}};
  for (const auto& c : columns) d.FieldsDescriptor()->AddField(c.first, "", c.second, 0, 0, false);
  TnxFieldsDescriptor& f = *d.FieldsDescriptor();
  using TValue = std::optional<long long>;
  const std::vector<std::vector<TValue>> rows = {
      {0, -128, 0, -32768, 0, INT32_MIN, INT64_MIN + 1},
      {255, 127, 65535, 32767, 4294967295LL, INT32_MAX, INT64_MAX},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {7, -1, 7, -1, 7, -7, -7},
      {128, 5, 32768, 5, 2147483648LL, 5, 5}};
  std::vector<std::vector<std::uint8_t>> records;
  for (const auto& row : rows) {
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(f.RecordLength()));
    f.InitRecord(rec.data());
    for (std::size_t c = 0; c < row.size(); ++c)
      if (row[c]) f.fsdSetFieldByIndexAsVariant(rec.data(), static_cast<std::int32_t>(c), TVariant(static_cast<std::int64_t>(*row[c])));
    records.push_back(std::move(rec));
  }
  auto holds = [](const std::string& op, long long a, long long b) {
    if (op == "=") return a == b;
    if (op == "<>") return a != b;
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    return a >= b;
  };
  // Whether the check passes every row as expected, and a call without a record.
  auto expect = [&](const std::string& aText, const std::function<bool(const std::vector<TValue>&)>& aPasses) {
    auto s = SqlCheckStatementClass()(&f, nullptr, nullptr, Utf8ToUtf16(aText));
    for (std::size_t r = 0; r < rows.size(); ++r)
      EXPECT_EQ(s->ValidateField(nullptr, nullptr, nullptr, records[r].data()), aPasses(rows[r])) << aText << " row " << r;
    EXPECT_TRUE(s->ValidateField(nullptr, nullptr, nullptr, nullptr)) << aText;
  };
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const std::string& name = columns[c].first;
    for (const char* op : {"=", "<>", "<", "<=", ">", ">="})
      for (long long k : {-200LL, -1LL, 0LL, 5LL, 128LL, 3000000000LL}) {
        const std::string ks = std::to_string(k);
        expect(name + " " + op + " " + ks, [&](const std::vector<TValue>& v) { return !v[c] || holds(op, *v[c], k); });
        expect(ks + " " + op + " " + name, [&](const std::vector<TValue>& v) { return !v[c] || holds(op, k, *v[c]); });
        expect("NOT (" + name + " " + op + " " + ks + ")",
               [&](const std::vector<TValue>& v) { return !v[c] || !holds(op, *v[c], k); });
      }
  }
  // Columns: B 0, T 1, W 2, S 3, D 4, I 5, L 6.
  expect("I >= -7 AND L < 100 AND B <> 255", [&](const std::vector<TValue>& v) {
    return !((v[5] && *v[5] < -7) || (v[6] && *v[6] >= 100) || (v[0] && *v[0] == 255));
  });
  expect("-I > 0", [&](const std::vector<TValue>& v) { return !v[5] || -*v[5] > 0; });
  expect("I > T", [&](const std::vector<TValue>& v) { return !v[5] || !v[1] || *v[5] > *v[1]; });
  expect("I >= 0 OR L < 0", [&](const std::vector<TValue>& v) { return !v[5] || *v[5] >= 0 || *v[6] < 0; });
}

TEST_F(CompiledDefinitions, ConditionsOfChecksAndFiltersAreExactlyOneCondition) {
  // The running engine has installed the evaluators; they compile exactly one condition.
  ASSERT_TRUE(SqlCheckStatementClass());
  ASSERT_TRUE(SqlFilterStatementClass());
  TnxDataDictionary d;
  d.FieldsDescriptor()->AddField("N", "", nxtInt32, 0, 0, false);
  d.FieldsDescriptor()->AddField("Nazev", "", nxtNullString, 20, 0, false);
  for (const char16_t* bad : {u"N = 1; DROP TABLE Sazenice", u"N = 1 UNION SELECT * FROM Sazenice",
                              u"N = 1) OR (1 = 1", u"N = 1 ORDER BY N", u""}) {
    EXPECT_ANY_THROW(SqlCheckStatementClass()(d.FieldsDescriptor(), nullptr, nullptr, bad)) << Utf16ToUtf8(bad);
    EXPECT_ANY_THROW(SqlFilterStatementClass()(d.FieldsDescriptor(), bad)) << Utf16ToUtf8(bad);
  }
  TnxSqlFilterDescriptor desc(u"N > 5 AND Nazev LIKE 'b%'");
  auto e = TnxBaseFilterEngine::CreateFor(&desc, d.FieldsDescriptor());
  e->ActivateFilter(0);
  TnxFieldsDescriptor& f = *d.FieldsDescriptor();
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(f.RecordLength()));
  struct TCase {
    TVariant N;
    const char* Name;
    bool In;
  } cases[] = {{7, "buk", true}, {7, "dub", false}, {5, "buk", false}, {TVariant::Null(), "buk", false}};
  for (const TCase& c : cases) {
    f.InitRecord(rec.data());
    if (!c.N.IsNull()) f.fsdSetFieldByIndexAsVariant(rec.data(), 0, c.N);
    f.fsdSetFieldByIndexAsVariant(rec.data(), 1, TVariant(std::string(c.Name)));
    EXPECT_EQ(e->MatchesBuffer(rec.data()), c.In) << CellText(c.N) << " " << c.Name;
  }
}

TEST_F(CompiledDefinitions, AlterTableChangesColumnsKeysAndChecksThroughTheRestructure) {
  ASSERT_EQ(Exec("CREATE TABLE Stromy (Id INT PRIMARY KEY, Druh NULLSTRING(20), Obvod INT)"), "");
  ASSERT_EQ(Exec("INSERT INTO Stromy VALUES (1, 'buk', 120), (2, 'dub', 80), (3, 'buk', NULL)"), "");
  struct TCase {
    const char* Text;
    const char* Query;
    std::vector<std::string> Rows;
  } cases[] = {
      // The rows there take the default, as later inserts do.
      {"ALTER TABLE Stromy ADD COLUMN Vyska SMALLINT DEFAULT 5", "SELECT Id, Vyska FROM Stromy ORDER BY Id",
       {"1|5", "2|5", "3|5"}},
      {"INSERT INTO Stromy (Id, Druh) VALUES (4, 'lípa')", "SELECT Id, Vyska FROM Stromy WHERE Id = 4", {"4|5"}},
      {"ALTER TABLE Stromy ALTER COLUMN Vyska SET DEFAULT 7", "SELECT COUNT(*) FROM Stromy", {"4"}},
      {"INSERT INTO Stromy (Id) VALUES (5)", "SELECT Vyska FROM Stromy WHERE Id = 5", {"7"}},
      {"ALTER TABLE Stromy ALTER Obvod CAST AS NULLSTRING(10) RESTRICT", "SELECT Obvod || '!' FROM Stromy WHERE Id = 1",
       {"120!"}},
      {"ALTER TABLE Stromy ALTER Druh RENAME TO Drevina RESTRICT", "SELECT Drevina FROM Stromy WHERE Id = 2", {"dub"}},
      {"ALTER TABLE Stromy DROP COLUMN Vyska", "SELECT * FROM Stromy WHERE Id = 2", {"2|dub|80"}},
      {"ALTER TABLE Stromy ADD CONSTRAINT UQ_Obvod UNIQUE (Obvod)", "SELECT COUNT(*) FROM Stromy", {"5"}},
      {"ALTER TABLE Stromy ADD CONSTRAINT CK_Id CHECK (Id < 100)", "SELECT MAX(Id) FROM Stromy", {"5"}},
      {"ALTER TABLE Stromy SET DESCRIPTION 'stromy v parku'", "SELECT MIN(Id) FROM Stromy", {"1"}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Exec(c.Text), "") << c.Text;
    EXPECT_EQ(Run(c.Query), c.Rows) << c.Text;
  }
  // The added key and CHECK hold for later rows; dropped, they hold no more.
  EXPECT_NE(Exec("INSERT INTO Stromy (Id, Obvod) VALUES (6, '80')"), "");
  EXPECT_NE(Exec("INSERT INTO Stromy (Id) VALUES (100)"), "");
  EXPECT_EQ(Exec("ALTER TABLE Stromy DROP CONSTRAINT UQ_Obvod"), "");
  EXPECT_EQ(Exec("ALTER TABLE Stromy DROP CONSTRAINT CK_Id"), "");
  EXPECT_EQ(Exec("INSERT INTO Stromy (Id, Obvod) VALUES (100, '80')"), "");
  EXPECT_EQ(Exec("ALTER TABLE Stromy RENAME TO Dreviny RESTRICT"), "");
  EXPECT_FALSE(Proxy->TableExists("Stromy", ""));
  EXPECT_EQ(Run("SELECT COUNT(*) FROM Dreviny"), std::vector<std::string>{"6"});
}

// "#FIELDS" lists what each table's dictionary holds after every change of it. The server hands
// out the dictionaries it keeps for closed tables without reading their files again, so each case
// is also asked a second time, when that kept dictionary answers.
TEST_F(CompiledDefinitions, TheColumnListFollowsEveryChangeOfATable) {
  auto columns = [&](const std::string& aTable) {
    std::string names;
    for (const std::string& r : Run("SELECT FIELD_NAME FROM \"#FIELDS\" WHERE TABLE_NAME = '" + aTable +
                                    "' ORDER BY FIELD_INDEX"))
      names += r + ";";
    return names;
  };
  // Closed tables, read well after their files last changed: what the folder keeps them by.
  auto settle = [&] {
    E.Engine->seCloseInactiveTables();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  };
  ASSERT_EQ(Exec("CREATE TABLE Stromy (Id INT, Druh NULLSTRING(20))"), "");
  ASSERT_EQ(Exec("CREATE TABLE Kere (Id INT, Plocha INT)"), "");
  settle();
  ASSERT_EQ(columns("Stromy"), "Id;Druh;");
  ASSERT_EQ(columns("Stromy"), "Id;Druh;");
  ASSERT_EQ(columns("Kere"), "Id;Plocha;");
  struct TCase {
    const char* Text;
    const char* Table;
    const char* Columns;
  } cases[] = {
      {"ALTER TABLE Stromy ADD COLUMN Vyska SMALLINT", "Stromy", "Id;Druh;Vyska;"},
      {"ALTER TABLE Stromy ALTER Druh RENAME TO Drevina RESTRICT", "Stromy", "Id;Drevina;Vyska;"},
      {"ALTER TABLE Stromy DROP COLUMN Vyska", "Stromy", "Id;Drevina;"},
      {"ALTER TABLE Stromy RENAME TO Dreviny RESTRICT", "Stromy", ""},
      {"SELECT COUNT(*) FROM Dreviny", "Dreviny", "Id;Drevina;"},
      {"DROP TABLE Dreviny", "Dreviny", ""},
      {"CREATE TABLE Dreviny (Kod INT)", "Dreviny", "Kod;"},
      {"CREATE INDEX IxKod ON Dreviny (Kod)", "Dreviny", "Kod;"},
  };
  for (const TCase& c : cases) {
    ASSERT_EQ(Exec(c.Text), "") << c.Text;
    EXPECT_EQ(columns(c.Table), c.Columns) << c.Text;
    settle();
    EXPECT_EQ(columns(c.Table), c.Columns) << c.Text << " (read and kept)";
    EXPECT_EQ(columns(c.Table), c.Columns) << c.Text << " (kept)";
  }
  // Another process writes the table's file: the next query reads it, however soon it comes.
  namespace fs = std::filesystem;
  fs::copy_file(Folder.File("Kere.nx1"), Folder.File("Dreviny.nx1"), fs::copy_options::overwrite_existing);
  EXPECT_EQ(columns("Dreviny"), "Id;Plocha;");
  settle();
  EXPECT_EQ(columns("Dreviny"), "Id;Plocha;");
  EXPECT_EQ(columns("Dreviny"), "Id;Plocha;");
  // A table the folder no longer holds is gone from the list, even while a dictionary is kept.
  ASSERT_TRUE(fs::remove(Folder.File("Kere.nx1")));
  EXPECT_EQ(columns("Kere"), "");
}

// A column added with PRIMARY KEY or UNIQUE gets its key: the rows already there hold Null in it,
// which the key allows any number of times; a second primary key is refused.
TEST_F(CompiledDefinitions, AColumnAddedWithAKeyGetsItsIndex) {
  ASSERT_EQ(Exec("CREATE TABLE Kere (Id INT, Plocha INT)"), "");
  ASSERT_EQ(Exec("INSERT INTO Kere VALUES (1, 10), (2, 20), (3, 30)"), "");
  EXPECT_EQ(Exec("ALTER TABLE Kere ADD Kod INT PRIMARY KEY"), "");
  EXPECT_EQ(Exec("ALTER TABLE Kere ADD Cislo INT CONSTRAINT UQ_Cislo UNIQUE"), "");
  EXPECT_EQ(IndexNames("Kere"), (std::vector<std::string>{"Sequential Access Index", "$SQL$PRIMARYKEY$INDEX#0",
                                                           "$SQL$UNIQUE$INDEX#0"}));
  EXPECT_EQ(Run("SELECT COUNT(*) FROM Kere WHERE Kod IS NULL AND Cislo IS NULL"), std::vector<std::string>{"3"});
  EXPECT_EQ(Exec("UPDATE Kere SET Kod = Id, Cislo = Id * 2"), "");
  EXPECT_NE(Exec("INSERT INTO Kere (Id, Kod) VALUES (4, 2)"), "");
  EXPECT_NE(Exec("INSERT INTO Kere (Id, Kod, Cislo) VALUES (4, 4, 6)"), "");
  EXPECT_EQ(Exec("INSERT INTO Kere (Id, Kod, Cislo) VALUES (4, 4, 8)"), "");
  EXPECT_EQ(Run("SELECT Id, Kod, Cislo FROM Kere ORDER BY Kod"),
            (std::vector<std::string>{"1|1|2", "2|2|4", "3|3|6", "4|4|8"}));
  // The unique constraint is dropped by its name.
  EXPECT_EQ(Exec("ALTER TABLE Kere DROP CONSTRAINT UQ_Cislo"), "");
  EXPECT_EQ(Exec("INSERT INTO Kere (Id, Kod, Cislo) VALUES (5, 5, 8)"), "");
  const std::string second = Exec("ALTER TABLE Kere ADD Dalsi INT PRIMARY KEY");
  EXPECT_NE(second.find("Table Kere already has a primary key"), std::string::npos) << second;
  EXPECT_EQ(Open("Kere")->FieldCount(), 4);
}

TEST_F(CompiledDefinitions, AFailingAlterTableLeavesTheTableAsItWas) {
  ASSERT_EQ(Exec("CREATE TABLE Stromy (Id INT PRIMARY KEY, Druh NULLSTRING(20), Obvod INT, Pozn NULLSTRING(10))"), "");
  ASSERT_EQ(Exec("INSERT INTO Stromy VALUES (1, 'buk', 120, 'x'), (2, 'dub', 80, 'abc'), (3, 'buk', NULL, NULL)"), "");
  const std::vector<std::string> rows = Rows("Stromy");
  const std::vector<std::string> indices = IndexNames("Stromy");
  struct TCase {
    const char* Text;
    const char* Message;
  } cases[] = {
      {"ALTER TABLE Stromy ADD Druh INT", "Duplicated field name: Druh"},
      {"ALTER TABLE Stromy ADD UNIQUE (Druh)", "Table \"Stromy\" could not be restructured"},
      {"ALTER TABLE Stromy ADD CHECK (Obvod > 100)", "Table \"Stromy\" could not be restructured"},
      {"ALTER TABLE Stromy ALTER Obvod ADD CONSTRAINT NOT NULL", "Table \"Stromy\" could not be restructured"},
      {"ALTER TABLE Stromy ALTER Pozn CAST AS INT RESTRICT", "Table \"Stromy\" could not be restructured"},
      {"ALTER TABLE Stromy ADD Nova INT NOT NULL", "Table \"Stromy\" could not be restructured"},
      {"ALTER TABLE Stromy ADD PRIMARY KEY (Druh)", "Table Stromy already has a primary key"},
      {"ALTER TABLE Stromy DROP Id", "The column \"Id\" cannot be dropped. It is referred to from the index \""},
      {"ALTER TABLE Stromy DROP Nic", "Column \"Stromy\".\"Nic\" not found"},
      {"ALTER TABLE Stromy DROP CONSTRAINT Nic", "Invalid DROP CONSTRAINT statement"},
      {"ALTER TABLE Stromy ADD CONSTRAINT U1 UNIQUE (Nic)", "Column Nic referenced in table constraint not found in table Stromy"},
      {"ALTER TABLE Stromy ALTER Id CAST AS NULLSTRING(5) RESTRICT",
       "The column \"Id\" cannot be recast. It is referred to from the index \""},
      {"ALTER TABLE Stromy ALTER Druh RENAME TO Obvod RESTRICT", "Duplicated field name: Obvod"},
      {"ALTER TABLE Nikde ADD a INT", "Unable to open table: \"Nikde\""},
  };
  for (const TCase& c : cases) {
    const std::string m = Exec(c.Text);
    EXPECT_NE(m.find(c.Message), std::string::npos) << c.Text << ": " << m;
    EXPECT_EQ(Rows("Stromy"), rows) << c.Text;
    EXPECT_EQ(IndexNames("Stromy"), indices) << c.Text;
    EXPECT_EQ(Open("Stromy")->FieldCount(), 4) << c.Text;
  }
  EXPECT_EQ(Exec("ALTER TABLE Stromy DROP COLUMN IF EXISTS Nic"), "");
  // A constraint's name is taken once; a table keeps its last column.
  ASSERT_EQ(Exec("ALTER TABLE Stromy ADD CONSTRAINT U1 UNIQUE (Druh, Obvod)"), "");
  const std::string taken = Exec("ALTER TABLE Stromy ADD CONSTRAINT U1 UNIQUE (Pozn)");
  EXPECT_NE(taken.find("Constraint name already in use: \"U1\""), std::string::npos) << taken;
  ASSERT_EQ(Exec("ALTER TABLE Stromy DROP CONSTRAINT U1"), "");
  ASSERT_EQ(Exec("CREATE TABLE Jeden (a INT)"), "");
  const std::string last = Exec("ALTER TABLE Jeden DROP a");
  EXPECT_NE(last.find("The table descriptor requires a minimum of one column definition"), std::string::npos) << last;
  EXPECT_EQ(Exec("ALTER TABLE Stromy DROP CONSTRAINT IF EXISTS Nic"), "");
  // IGNORE turns what does not convert into null.
  EXPECT_EQ(Exec("ALTER TABLE Stromy ALTER Pozn CAST AS INT IGNORE"), "");
  EXPECT_EQ(Run("SELECT Id, Pozn FROM Stromy ORDER BY Id"), (std::vector<std::string>{"1|∅", "2|∅", "3|∅"}));
}

// Each refusal of a definition comes back with its code and its text, and changes nothing: the
// rename, drop and key refusals, the foreign keys' masters, and the names already taken.
TEST_F(CompiledDefinitions, RefusedDefinitionsGiveTheirCodesAndTexts) {
  ASSERT_EQ(Exec("CREATE TABLE Parky (Id INT PRIMARY KEY, Nazev NULLSTRING(20), Foto BLOB)"), "");
  ASSERT_EQ(Exec("CREATE TABLE Stromy (Id INT PRIMARY KEY, Park INT REFERENCES Parky, Pozn NULLSTRING(10))"), "");
  ASSERT_EQ(Exec("CREATE TABLE Vetve (Id INT PRIMARY KEY, Nad INT REFERENCES Vetve)"), "");
  ASSERT_EQ(Exec("CREATE TABLE Druhy (Kod INT, Nazev NULLSTRING(20))"), "");
  ASSERT_EQ(Exec("CREATE TABLE Jeden (a INT)"), "");
  ASSERT_EQ(Exec("CREATE INDEX ixNazev ON Druhy (Nazev)"), "");
  ASSERT_EQ(Exec("CREATE VIEW Velke AS SELECT Id FROM Stromy"), "");
  ASSERT_EQ(Exec("INSERT INTO Parky (Id, Nazev) VALUES (1, 'Stromovka')"), "");
  ASSERT_EQ(Exec("INSERT INTO Stromy VALUES (1, 1, 'x'), (2, 1, NULL)"), "");
  ASSERT_EQ(Exec("INSERT INTO Druhy VALUES (7, 'buk')"), "");
  const std::vector<std::string> tables = {"Parky", "Stromy", "Vetve", "Druhy", "Jeden"};
  auto state = [&] {
    std::vector<std::string> r;
    for (const std::string& t : tables) {
      for (const std::string& row : Rows(t)) r.push_back(t + ":" + row);
      for (const std::string& ix : IndexNames(t)) r.push_back(t + " index " + ix);
      r.push_back(t + " columns " + std::to_string(Open(t)->FieldCount()));
    }
    return r;
  };
  const std::vector<std::string> before = state();
  // The code the statement returns, a blank, and its text.
  auto refusal = [&](const std::string& aText) {
    TnxMemoryStream s;
    if (Stmt->Prepare(stQuery, Utf8ToUtf16(aText), &s) != 0) return "prepare: " + StatementReplyText(s);
    TnxAbstractCursor* c = nullptr;
    TnxMemoryStream reply;
    const TnxErrorCode r = Stmt->Exec(c, omNotOpen, &reply);
    if (c) TnxAbstractServerObject::Free(c);
    // Every engine message starts with the platform's name; the text follows it.
    std::string text = StatementReplyText(reply);
    if (text.rfind("Talvoka: ", 0) == 0) text.erase(0, 9);
    return std::to_string(r) + " " + text;
  };
  const std::string none = std::to_string(DBIERR_NX_UNKNOWNEXCEPTIONCODE) + " ";
  struct TCase {
    const char* Text;
    std::string Refusal;  // code, blank, the start of the text
  } cases[] = {
      {"ALTER TABLE Parky RENAME TO Sady RESTRICT",
       none + "The table \"Parky\" cannot be renamed. It is referred to from the table \"Stromy\""},
      {"ALTER TABLE Stromy RENAME TO Sady RESTRICT", none + "The table \"Stromy\" cannot be renamed. It refers to the table \"Parky\""},
      {"ALTER TABLE Vetve RENAME TO Sady RESTRICT",
       none + "The table \"Vetve\" cannot be renamed. It is referred to from the table \"Vetve\""},
      {"ALTER TABLE Druhy RENAME TO Jeden RESTRICT", "13060 Table already exists."},
      {"ALTER TABLE Druhy ADD Nazev INT", "10009 Duplicated field name: Nazev"},
      {"ALTER TABLE Druhy ALTER Kod RENAME TO NAZEV RESTRICT", "10009 Duplicated field name: NAZEV"},
      {"ALTER TABLE Druhy DROP Nic", none + "Column \"Druhy\".\"Nic\" not found"},
      {"ALTER TABLE Druhy ALTER Nic SET DEFAULT 5", none + "Column Nic not found in table"},
      {"ALTER TABLE Jeden DROP a", "10003 The table descriptor requires a minimum of one column definition"},
      {"ALTER TABLE Parky ADD UNIQUE (Foto)", none + "The BLOB column \"Foto\" cannot be part of a key"},
      {"ALTER TABLE Druhy ADD Obraz BLOB UNIQUE", none + "The BLOB column \"Obraz\" cannot be part of a key"},
      {"ALTER TABLE Druhy ADD CONSTRAINT U1 UNIQUE (Nic)",
       none + "Column Nic referenced in table constraint not found in table Druhy"},
      {"ALTER TABLE Druhy ADD CONSTRAINT F1 FOREIGN KEY (Nic) REFERENCES Parky",
       none + "Column Nic referenced in table constraint not found in table Druhy"},
      {"ALTER TABLE Druhy ADD CONSTRAINT F1 FOREIGN KEY (Kod, Kod) REFERENCES Parky (Id, Id)",
       none + "Compound constraints may refer to the same column only once"},
      {"ALTER TABLE Druhy ADD CONSTRAINT F1 FOREIGN KEY (Kod) REFERENCES Nikde",
       "10024 Table \"Nikde\" could not be opened"},
      {"ALTER TABLE Druhy ADD CONSTRAINT F1 FOREIGN KEY (Kod) REFERENCES Parky (Cislo)",
       none + "Error: Table \"Parky\" does not contain a column named \"Cislo\""},
      {"ALTER TABLE Druhy ADD CONSTRAINT F1 FOREIGN KEY (Kod) REFERENCES Parky (Nazev)",
       none + "Table \"Parky\" does not have a unique key, which matches the constraint column list. Referring "
              "table:Druhy. Column(s):Kod. Constraint name:F1"},
      {"ALTER TABLE Parky ADD CONSTRAINT F1 FOREIGN KEY (Id) REFERENCES Druhy",
       none + "Error: Table Druhy does not have a primary key, which matches the requested implicit foreign key "
              "reference. Referring table:Parky. Constraint name:F1"},
      {"ALTER TABLE Druhy ADD CONSTRAINT F1 FOREIGN KEY (Nazev) REFERENCES Parky",
       none + "Type mismatch on foreign reference key. Column:\"Id\" (Column type: "},
      {"ALTER TABLE Stromy ADD CONSTRAINT F1 FOREIGN KEY (Pozn) REFERENCES Parky (Nazev)",
       none + "Table \"Parky\" does not have a unique key"},
      {"ALTER TABLE Druhy ADD CONSTRAINT F1 FOREIGN KEY (Kod) REFERENCES Vetve",
       "9733 The foreign key cannot be added: a row of table \"Druhy\" refers to no row of table \"Vetve\""},
      {"DROP TABLE Parky", none + "The table \"Parky\" cannot be dropped. It is referred to from the table \"Stromy\""},
      {"CREATE INDEX ixNic ON Druhy (Nic)", none + "Column Nic referenced in CREATE INDEX not found in table Druhy"},
      {"CREATE INDEX ixFoto ON Parky (Foto)", none + "The BLOB column \"Foto\" cannot be part of a key"},
      {"CREATE INDEX ix ON Nikde (Kod)", none + "Error in statement: Unable to open table: \"Nikde\""},
      {"CREATE UNIQUE INDEX ixPark ON Stromy (Park)", "9729 Failed to add index \"ixPark\" to table \"Stromy\""},
      {"CREATE INDEX ixNazev ON Druhy (Kod)", "10027 Index already exists."},
      {"DROP INDEX Druhy.ixNic", "9997 Index \"ixNic\" of table \"Druhy\" does not exist"},
      {"CREATE VIEW Druhy AS SELECT Id FROM Stromy", none + "Error"},
      {"CREATE VIEW Velke AS SELECT Id FROM Stromy", none + "Error in ViewAddBegin: View already exists: Velke"},
      {"DROP VIEW Mala", none + "Unknown view:\"Mala\""},
      {"CREATE TABLE Kopie (LIKE Nikde)", none + "Error in statement: Unable to open table: \"Nikde\""},
      {"CREATE TABLE Kopie (Id INT, LIKE Parky)", "10009 Duplicated field name: Id"},
  };
  for (const TCase& c : cases) {
    const std::string r = refusal(c.Text);
    EXPECT_EQ(r.substr(0, c.Refusal.size()), c.Refusal) << c.Text;
    EXPECT_EQ(state(), before) << c.Text;
  }
  // The view name's text names the table it would hide.
  EXPECT_NE(refusal("CREATE VIEW Druhy AS SELECT Id FROM Stromy").find("A table named \"Druhy\" already exists in this database"),
            std::string::npos);
  EXPECT_FALSE(Proxy->TableExists("Kopie", ""));
  EXPECT_FALSE(Proxy->TableExists("Sady", ""));
}

TEST_F(CompiledDefinitions, DefinitionsPrintAsTheyAreWritten) {
  // The printed definition builds the same statement again (what the view dictionary stores).
  for (const char* text :
       {"CREATE TABLE Zelen.Stromy DESCRIPTION 'It''s' BLOCKSIZE 8 INITIALSIZE 16 GROWSIZE 4 (Id AUTOINC(100, 5) "
        "CONSTRAINT PK PRIMARY KEY, \"Druh stromu\" NULLSTRING(30) NOT NULL UNIQUE, Obvod SMALLINT DEFAULT -10 "
        "CHECK (Obvod >= 0) DESCRIPTION 'cm', Den DATE DEFAULT CURRENT_DATE, CONSTRAINT CK CHECK (Obvod < 1000), "
        "UNIQUE (Obvod, Den))",
        "CREATE UNIQUE INDEX ix ON Zelen.Stromy (Obvod DESC, Druh IGNORE CASE NULLS LAST)",
        "DROP INDEX IF EXISTS Zelen.Stromy.ix", "DROP VIEW IF EXISTS Velke",
        "CREATE VIEW Velke DESCRIPTION 'x' AS SELECT Id FROM Stromy WHERE Obvod > 90",
        "ALTER TABLE Zelen.Stromy ADD COLUMN Vyska SMALLINT DEFAULT 5 NOT NULL CHECK (Vyska > 0)",
        "ALTER TABLE Stromy ADD CONSTRAINT UQ UNIQUE (a, b)", "ALTER TABLE Stromy ADD CHECK (a < b)",
        "ALTER TABLE Stromy ALTER COLUMN a SET DEFAULT 'x'", "ALTER TABLE Stromy ALTER a DROP DEFAULT",
        "ALTER TABLE Stromy ALTER a DROP CONSTRAINT NOT NULL", "ALTER TABLE Stromy ALTER a ADD CONSTRAINT NOT NULL",
        "ALTER TABLE Stromy ALTER a SET DESCRIPTION 'popis'", "ALTER TABLE Stromy ALTER a CAST AS FLOAT IGNORE WITH BESTFIT",
        "ALTER TABLE Stromy ALTER a CAST DECIMAL(8, 2) RESTRICT", "ALTER TABLE Stromy ALTER a RENAME b IGNORE",
        "ALTER TABLE Stromy DROP COLUMN IF EXISTS a", "ALTER TABLE Stromy DROP a RESTRICT",
        "ALTER TABLE Stromy DROP CONSTRAINT IF EXISTS UQ", "ALTER TABLE Stromy SET DESCRIPTION 'x'",
        "ALTER TABLE Stromy RENAME TO \"Stare stromy\" RESTRICT",
        "CREATE TABLE t STORAGE ENGINE 'Variable' ENCRYPTION ENGINE 'nx1xDefault' DEFAULT CODEPAGE 1250 "
        "DEFAULT COLLATION 'cs-CZ' IGNORE SYMBOLS IGNORE KANA TYPE (a INT)",
        "CREATE TABLE t DEFAULT CHARACTER SET 'UTF8' DEFAULT LOCALE 1029 (a INT)",
        "CREATE PRIMARY INDEX pk ON t (a DESC, b)", "CREATE SCRIPT ASSEMBLY \"x y\" FROM 'it''s.js'",
        "CREATE ASSEMBLY x FROM 'a'", "DROP ASSEMBLY IF EXISTS \"x y\""}) {
    std::unique_ptr<TnxSqlBlock> a = nxSqlCompile(text);
    const std::string printed = a->ToString();
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(printed);
    EXPECT_TRUE(a->Equals(b.get())) << text << "\n" << printed;
    EXPECT_EQ(b->ToString(), printed);
  }
  // Names are resolved when the table is made: a statement naming unknown ones still copies.
  std::unique_ptr<TnxSqlBlock> unknown =
      nxSqlCompile(std::string("CREATE TABLE t DEFAULT CHARACTER SET 'nic' DEFAULT COLLATION 'klingon' (a INT)"));
  std::unique_ptr<TnxSqlNode> copy(unknown->Clone(nullptr));
  EXPECT_TRUE(copy->Equals(unknown.get()));
  // The encryption key is the table's password: it never shows in the text.
  std::unique_ptr<TnxSqlBlock> keyed = nxSqlCompile(std::string("CREATE TABLE t ENCRYPTION 'nx1xDefault' ENCRYPT WITH 'tajne' (a INT)"));
  EXPECT_EQ(keyed->ToString().find("tajne"), std::string::npos);
  EXPECT_NE(keyed->ToString().find("ENCRYPT WITH '***'"), std::string::npos);
}

}  // namespace
