// Foreign keys run from their text: CREATE TABLE and ALTER TABLE put them into both tables'
// dictionaries, every write of the detail and every change of the master's key is held to them
// with the action the key names, and every refused statement or definition leaves all tables as
// they were, also when a cascade fails half way.

#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlbuilder/tests/StatementTestKit.h"
#include "engine/sqlrun/nxsqlEngine.h"
#include "rtl/CodePage.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class ForeignKeys : public QueryFixture {
protected:
  void SetUp() override {
    QueryFixture::SetUp();
    nxSqlInstallBuilder();
    AllocStatement();
  }
  void TearDown() override {
    TnxAbstractServerObject::Free(Stmt);
    QueryFixture::TearDown();
  }
  void AllocStatement() {
    TnxAbstractStatement* st = nullptr;
    ASSERT_EQ(Engine.ServerStatementAlloc(Db, st, 10000), 0u) << LastMessage();
    Stmt = static_cast<TnxSqlStatement*>(st);
  }
  std::string Exec(const std::string& aText) { return StatementExec(Stmt, aText); }
  std::vector<std::string> Run(const std::string& aText) {
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(aText);
    auto* q = dynamic_cast<TnxSqlTableExp*>(b->StatementList().front());
    if (!q) return {"not a query"};
    b->BindDatabase(Proxy, nullptr);
    ++Context->ContextID;
    return TableRows(q->GetResultTable(Context.get(), true));
  }
  void Reopen() {
    TnxAbstractServerObject::Free(Stmt);
    ReopenDatabase();
    Context = std::make_unique<TnxSqlContext>(Proxy, 45000.5, nullptr);
    AllocStatement();
  }
  // Parks with their trees; a tree's park and its species refer to their masters.
  void MakeParks(const std::string& aActions) {
    ASSERT_EQ(Exec("CREATE TABLE Parky (Id INT PRIMARY KEY, Nazev VARCHAR(20))"), "");
    ASSERT_EQ(Exec("CREATE TABLE Stromy (Id INT PRIMARY KEY, Park INT DEFAULT 1 REFERENCES Parky " + aActions +
                   ", Druh VARCHAR(10))"),
              "");
    ASSERT_EQ(Exec("INSERT INTO Parky VALUES (1, 'Stromovka'), (2, 'Letná'), (3, 'Riegrovy sady')"), "");
    ASSERT_EQ(Exec("INSERT INTO Stromy VALUES (10, 1, 'buk'), (11, 2, 'dub'), (12, 2, 'lípa'), (13, NULL, 'habr')"), "");
  }
  TnxSqlEngine Engine;
  TnxSqlStatement* Stmt = nullptr;
};

TEST_F(ForeignKeys, DetailRowsMustReferToAMaster) {
  MakeParks("");
  // A row refers to an existing park or to none (null); anything else is refused with the code
  // of a missing master (9733), and the statement changes nothing, also rows before the bad one.
  EXPECT_EQ(Exec("INSERT INTO Stromy VALUES (14, 3, 'javor')"), "");
  const std::string bad = Exec("INSERT INTO Stromy VALUES (15, 1, 'jilm'), (16, 9, 'tis')");
  EXPECT_NE(bad.find("9733"), std::string::npos) << bad;
  EXPECT_NE(Exec("UPDATE Stromy SET Park = 7 WHERE Id = 10"), "");
  EXPECT_EQ(Exec("UPDATE Stromy SET Park = NULL WHERE Id = 10"), "");
  EXPECT_EQ(Run("SELECT Id, Park FROM Stromy ORDER BY Id"),
            (std::vector<std::string>{"10|∅", "11|2", "12|2", "13|∅", "14|3"}));

  // The table cursor itself enforces the key: a record written past SQL is held to it too.
  {
    auto t = Open("Stromy");
    Start();
    t->Insert();
    t->FieldByName("Id")->SetValue(TVariant(std::int32_t{20}), false, false);
    t->FieldByName("Park")->SetValue(TVariant(std::int32_t{8}), false, false);
    EXPECT_EQ(t->Post(true), 9733u);
    t->Insert();
    t->FieldByName("Id")->SetValue(TVariant(std::int32_t{21}), false, false);
    t->FieldByName("Park")->SetValue(TVariant(std::int32_t{1}), false, false);
    EXPECT_EQ(t->Post(false), 0u) << LastMessage();
    Commit();
  }
  {
    auto t = Open("Parky");
    Start();
    ASSERT_TRUE(t->First());
    EXPECT_EQ(t->Delete(), 9734u);
    Commit();
  }
  EXPECT_EQ(Run("SELECT Id FROM Stromy WHERE Id >= 20"), std::vector<std::string>{"21"});
  EXPECT_EQ(Run("SELECT COUNT(*) FROM Parky"), std::vector<std::string>{"3"});
}

TEST_F(ForeignKeys, MasterChangesFollowTheActionsOfTheKey) {
  struct TCase {
    const char* Actions;
    const char* Delete;   // the rows of Stromy after DELETE FROM Parky WHERE Id = 2, "" when refused
    const char* Update;   // the rows after UPDATE Parky SET Id = 5 WHERE Id = 1, "" when refused
  } cases[] = {
      {"", "", ""},
      {"ON DELETE RESTRICT ON UPDATE RESTRICT", "", ""},
      {"ON DELETE CASCADE ON UPDATE CASCADE", "10:1 13:∅", "10:5 11:2 12:2 13:∅"},
      {"ON DELETE SET NULL ON UPDATE SET NULL", "10:1 11:∅ 12:∅ 13:∅", "10:∅ 11:2 12:2 13:∅"},
      // The default (park 1) must be a master itself: after the update it no longer is.
      {"ON DELETE SET DEFAULT ON UPDATE SET DEFAULT", "10:1 11:1 12:1 13:∅", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Actions);
    MakeParks(c.Actions);
    auto rows = [&]() {
      std::string s;
      for (const std::string& r : Run("SELECT Id, Park FROM Stromy ORDER BY Id")) s += (s.empty() ? "" : " ") + r;
      for (char& ch : s)
        if (ch == '|') ch = ':';
      return s;
    };
    const std::string before = rows();
    const std::string parks = Run("SELECT COUNT(*) FROM Parky").front();
    const std::string del = Exec("DELETE FROM Parky WHERE Id = 2");
    if (*c.Delete) {
      EXPECT_EQ(del, "");
      EXPECT_EQ(rows(), c.Delete);
    } else {
      EXPECT_NE(del.find("9734"), std::string::npos) << del;
      EXPECT_EQ(rows(), before);
      EXPECT_EQ(Run("SELECT COUNT(*) FROM Parky").front(), parks);
    }
    ASSERT_EQ(Exec("DELETE FROM Stromy"), "");
    ASSERT_EQ(Exec("DELETE FROM Parky"), "");
    ASSERT_EQ(Exec("INSERT INTO Parky VALUES (1, 'Stromovka'), (2, 'Letná'), (3, 'Riegrovy sady')"), "");
    ASSERT_EQ(Exec("INSERT INTO Stromy VALUES (10, 1, 'buk'), (11, 2, 'dub'), (12, 2, 'lípa'), (13, NULL, 'habr')"),
              "");
    const std::string upd = Exec("UPDATE Parky SET Id = 5 WHERE Id = 1");
    if (*c.Update) {
      EXPECT_EQ(upd, "");
      EXPECT_EQ(rows(), c.Update);
    } else {
      EXPECT_NE(upd, "");
      EXPECT_EQ(rows(), "10:1 11:2 12:2 13:∅");
      EXPECT_EQ(Run("SELECT Id FROM Parky ORDER BY Id"), (std::vector<std::string>{"1", "2", "3"}));
    }
    ASSERT_EQ(Exec("DROP TABLE Stromy"), "");
    ASSERT_EQ(Exec("DROP TABLE Parky"), "");
  }
}

// A master's key changed by an UPDATE whose SET reads a table (each row read for the change, then
// written in a step of its own) cascades from the key each row had, also where the rows' new keys
// pass the old keys of rows after them.
TEST_F(ForeignKeys, KeysChangedByAQueryInSetCascadeFromTheKeysTheRowsHad) {
  MakeParks("ON UPDATE CASCADE");
  ASSERT_EQ(Exec("CREATE TABLE Posun (Id INT PRIMARY KEY, Krok INT)"), "");
  ASSERT_EQ(Exec("INSERT INTO Posun VALUES (1, 10), (2, 20), (3, 30)"), "");
  EXPECT_EQ(Exec("UPDATE Parky SET Id = Id + (SELECT p.Krok FROM Posun AS p WHERE p.Id = Parky.Id)"), "");
  EXPECT_EQ(Run("SELECT Id FROM Parky ORDER BY Id"), (std::vector<std::string>{"11", "22", "33"}));
  EXPECT_EQ(Run("SELECT Id, Park FROM Stromy ORDER BY Id"),
            (std::vector<std::string>{"10|11", "11|22", "12|22", "13|∅"}));
  EXPECT_EQ(Exec("UPDATE Parky SET Id = (SELECT MIN(p.Krok) FROM Posun AS p) - 9 WHERE Id = 22"), "");
  EXPECT_EQ(Run("SELECT Id, Park FROM Stromy ORDER BY Id"), (std::vector<std::string>{"10|11", "11|1", "12|1", "13|∅"}));
}

TEST_F(ForeignKeys, ACascadeThatFailsHalfWayLeavesEveryTableAsItWas) {
  // Parks cascade into trees, trees into their checks; a check that a further table still holds
  // on to stops the cascade two levels down, after trees were already deleted.
  ASSERT_EQ(Exec("CREATE TABLE Parky (Id INT PRIMARY KEY)"), "");
  ASSERT_EQ(Exec("CREATE TABLE Stromy (Id INT PRIMARY KEY, Park INT REFERENCES Parky ON DELETE CASCADE)"), "");
  ASSERT_EQ(Exec("CREATE TABLE Kontroly (Id INT PRIMARY KEY, Strom INT REFERENCES Stromy ON DELETE CASCADE)"), "");
  ASSERT_EQ(Exec("CREATE TABLE Nalezy (Id INT PRIMARY KEY, Kontrola INT REFERENCES Kontroly)"), "");
  ASSERT_EQ(Exec("INSERT INTO Parky VALUES (1), (2)"), "");
  ASSERT_EQ(Exec("INSERT INTO Stromy VALUES (10, 1), (11, 1), (12, 2)"), "");
  ASSERT_EQ(Exec("INSERT INTO Kontroly VALUES (100, 10), (101, 11), (102, 12)"), "");
  ASSERT_EQ(Exec("INSERT INTO Nalezy VALUES (1000, 101)"), "");
  EXPECT_NE(Exec("DELETE FROM Parky WHERE Id = 1"), "");
  EXPECT_EQ(Run("SELECT COUNT(*) FROM Parky"), std::vector<std::string>{"2"});
  EXPECT_EQ(Run("SELECT Id FROM Stromy ORDER BY Id"), (std::vector<std::string>{"10", "11", "12"}));
  EXPECT_EQ(Run("SELECT Id FROM Kontroly ORDER BY Id"), (std::vector<std::string>{"100", "101", "102"}));
  // Without the finding the same cascade goes through all three levels.
  ASSERT_EQ(Exec("DELETE FROM Nalezy"), "");
  EXPECT_EQ(Exec("DELETE FROM Parky WHERE Id = 1"), "");
  EXPECT_EQ(Run("SELECT Id FROM Stromy"), std::vector<std::string>{"12"});
  EXPECT_EQ(Run("SELECT Id FROM Kontroly"), std::vector<std::string>{"102"});
}

TEST_F(ForeignKeys, ADeleteRefusedAfterRowsItDeletedLeavesThemAll) {
  // Parks 2 and 3 go before the key refuses park 4, which a tree refers to; then without the tree.
  ASSERT_EQ(Exec("CREATE TABLE Parky (Id INT PRIMARY KEY, Plocha INT)"), "");
  ASSERT_EQ(Exec("CREATE TABLE Stromy (Id INT PRIMARY KEY, Park INT REFERENCES Parky)"), "");
  ASSERT_EQ(Exec("INSERT INTO Parky VALUES (1, 10), (2, 20), (3, 30), (4, 40), (5, 50)"), "");
  ASSERT_EQ(Exec("INSERT INTO Stromy VALUES (10, 4)"), "");
  const std::string refused = Exec("DELETE FROM Parky WHERE Plocha >= 20");
  EXPECT_NE(refused.find("9734"), std::string::npos) << refused;
  EXPECT_EQ(Run("SELECT Id FROM Parky ORDER BY Id"), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  ASSERT_EQ(Exec("DELETE FROM Stromy"), "");
  EXPECT_EQ(Exec("DELETE FROM Parky WHERE Plocha >= 20"), "");
  EXPECT_EQ(Run("SELECT Id FROM Parky"), std::vector<std::string>{"1"});
}

TEST_F(ForeignKeys, TableConstraintsAlterTableAndReopening) {
  ASSERT_EQ(Exec("CREATE TABLE Druhy (Rod VARCHAR(10), Druh VARCHAR(10), CONSTRAINT PK_Druhy PRIMARY KEY (Rod, Druh))"),
            "");
  ASSERT_EQ(Exec("CREATE TABLE Stromy (Id INT PRIMARY KEY, Rod VARCHAR(10), Druh VARCHAR(10))"), "");
  ASSERT_EQ(Exec("INSERT INTO Druhy VALUES ('Tilia', 'cordata'), ('Quercus', 'robur')"), "");
  ASSERT_EQ(Exec("INSERT INTO Stromy VALUES (1, 'Tilia', 'cordata'), (2, 'Acer', 'campestre'), (3, NULL, 'x')"), "");
  // A key the rows do not keep is refused and leaves both tables without it.
  const std::string orphan =
      Exec("ALTER TABLE Stromy ADD CONSTRAINT FK_Druh FOREIGN KEY (Rod, Druh) REFERENCES Druhy (Rod, Druh)");
  EXPECT_NE(orphan, "");
  EXPECT_EQ(Exec("INSERT INTO Stromy VALUES (4, 'Ulmus', 'minor')"), "");
  ASSERT_EQ(Exec("DELETE FROM Stromy WHERE Id IN (2, 4)"), "");
  ASSERT_EQ(Exec("ALTER TABLE Stromy ADD CONSTRAINT FK_Druh FOREIGN KEY (Rod, Druh) REFERENCES Druhy"), "");

  // The system table lists the key from its master's dictionary, with its rules.
  EXPECT_EQ(Run("SELECT FK_CONSTRAINT_TABLE_NAME, FK_CONSTRAINT_NAME, FK_CONSTRAINT_REFERENCES_TABLE_NAME, "
                "FK_CONSTRAINT_UPDATE_RULE, FK_CONSTRAINT_DELETE_RULE FROM #FOREIGNKEY_CONSTRAINTS"),
            std::vector<std::string>{"Stromy|FK_Druh|Druhy|RESTRICT|RESTRICT"});
  // The key survives closing and opening the database.
  Reopen();
  EXPECT_NE(Exec("INSERT INTO Stromy VALUES (5, 'Ulmus', 'minor')"), "");
  EXPECT_EQ(Exec("INSERT INTO Stromy VALUES (5, 'Quercus', 'robur')"), "");
  EXPECT_NE(Exec("DELETE FROM Druhy WHERE Rod = 'Quercus'"), "");
  // A master in a key cannot go, nor be renamed while the key names it; a duplicate name is refused.
  EXPECT_NE(Exec("DROP TABLE Druhy"), "");
  EXPECT_NE(Exec("ALTER TABLE Druhy RENAME TO Taxony RESTRICT"), "");
  EXPECT_NE(Exec("ALTER TABLE Stromy ADD CONSTRAINT FK_Druh FOREIGN KEY (Rod, Druh) REFERENCES Druhy"), "");
  // Wrong references are refused before anything is made.
  for (const char* bad : {"CREATE TABLE T1 (a INT REFERENCES Nikde)", "CREATE TABLE T2 (a INT REFERENCES Druhy)",
                          "CREATE TABLE T3 (a VARCHAR(10), b INT, FOREIGN KEY (a, b) REFERENCES Druhy)",
                          "CREATE TABLE T4 (a VARCHAR(10), FOREIGN KEY (a) REFERENCES Druhy (Druh))",
                          "CREATE TABLE T5 (a VARCHAR(10), FOREIGN KEY (zzz) REFERENCES Stromy)",
                          "CREATE TABLE T6 (a INT, b INT, FOREIGN KEY (a, b) REFERENCES Druhy)"}) {
    EXPECT_NE(Exec(bad), "") << bad;
  }
  for (const char* t : {"T1", "T2", "T3", "T4", "T5", "T6"}) EXPECT_FALSE(Proxy->TableExists(t, "")) << t;

  EXPECT_EQ(Exec("ALTER TABLE Stromy DROP CONSTRAINT FK_Druh"), "");
  EXPECT_EQ(Exec("INSERT INTO Stromy VALUES (6, 'Ulmus', 'minor')"), "");
  EXPECT_EQ(Exec("DELETE FROM Druhy WHERE Rod = 'Quercus'"), "");
  EXPECT_EQ(Exec("DROP TABLE Druhy"), "");
}

TEST_F(ForeignKeys, DroppingTheDetailFreesTheMaster) {
  MakeParks("ON DELETE CASCADE");
  ASSERT_EQ(Exec("ALTER TABLE Stromy ADD Sousedni INT REFERENCES Stromy (Id) ON DELETE SET NULL"), "");
  ASSERT_EQ(Exec("UPDATE Stromy SET Sousedni = 11 WHERE Id = 10"), "");
  EXPECT_NE(Exec("UPDATE Stromy SET Sousedni = 99 WHERE Id = 10"), "");
  // Deleting park 2 cascades to trees 11 and 12, and tree 10's neighbour (11) becomes null.
  ASSERT_EQ(Exec("DELETE FROM Parky WHERE Id = 2"), "");
  EXPECT_EQ(Run("SELECT Id, Sousedni FROM Stromy ORDER BY Id"), (std::vector<std::string>{"10|∅", "13|∅"}));
  EXPECT_NE(Exec("DROP TABLE Parky"), "");
  EXPECT_EQ(Exec("DROP TABLE Stromy"), "");
  EXPECT_EQ(Exec("DELETE FROM Parky"), "");
  EXPECT_EQ(Exec("DROP TABLE Parky"), "");
}

// A unique key is checked when the statement ends: an UPDATE that shifts key values over each
// other is done, one that ends with a repeated key is refused and changes nothing. Cascades of a
// master's key go along with the shift.
TEST_F(ForeignKeys, UpdateShiftingAUniqueKeyIsCheckedWhenTheStatementEnds) {
  struct TCase {
    const char* Update;
    std::int32_t Affected;  // -1: refused
    const char* Rows;       // Id|k after the statement
  } cases[] = {
      {"UPDATE Cisla SET k = k + 1", 3, "1|6 2|7 3|8"},
      {"UPDATE Cisla SET k = k + 1 WHERE Id > 1", 2, "1|5 2|7 3|8"},
      {"UPDATE Cisla SET k = k - 1 WHERE Id > 1", -1, "1|5 2|6 3|7"},
      {"UPDATE Cisla SET Id = Id + 1", 3, "2|5 3|6 4|7"},
      {"UPDATE Cisla SET Id = Id * 2", 3, "2|5 4|6 6|7"},
      {"UPDATE Cisla SET k = k + 1 WHERE Id < 3", -1, "1|5 2|6 3|7"},
      {"UPDATE Cisla SET k = 9", -1, "1|5 2|6 3|7"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Update);
    ASSERT_EQ(Exec("CREATE TABLE Cisla (Id INT PRIMARY KEY, k INT UNIQUE)"), "");
    ASSERT_EQ(Exec("INSERT INTO Cisla VALUES (1, 5), (2, 6), (3, 7)"), "");
    const TStatementOutcome o = StatementOutcome(Stmt, c.Update);
    EXPECT_EQ(o.Failed, c.Affected < 0);
    if (c.Affected >= 0) {
      EXPECT_EQ(o.Affected, c.Affected);
    }
    std::string rows;
    for (const std::string& r : Run("SELECT Id, k FROM Cisla ORDER BY Id")) rows += (rows.empty() ? "" : " ") + r;
    EXPECT_EQ(rows, c.Rows);
    // The key's index agrees with the rows: every row is found through it.
    EXPECT_EQ(Run("SELECT COUNT(*) FROM Cisla WHERE k IN (SELECT k FROM Cisla)"), std::vector<std::string>{"3"});
    ASSERT_EQ(Exec("DROP TABLE Cisla"), "");
  }

  MakeParks("ON UPDATE CASCADE");
  const TStatementOutcome o = StatementOutcome(Stmt, "UPDATE Parky SET Id = Id + 1");
  EXPECT_FALSE(o.Failed);
  EXPECT_EQ(o.Affected, 3);
  EXPECT_EQ(Run("SELECT Id, Park FROM Stromy ORDER BY Id"),
            (std::vector<std::string>{"10|2", "11|3", "12|3", "13|∅"}));
}

}  // namespace
