// A text that a thread compiles again and again takes its tokens and decisions from an earlier
// compile (from its third compile on: the second keeps them): the tree built from them is the one
// a new recognition builds, it is bound to the database as it stands when it runs (after columns,
// indices and tables changed, here or in another session), and texts that differ in anything at
// all, or that fail, are never taken for one another.

#include <gtest/gtest.h>

#include <thread>

#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlbuilder/tests/StatementTestKit.h"
#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlrun/nxsqlEngine.h"
#include "rtl/CodePage.h"

using namespace korvi;
using namespace korvi::test;

namespace {

// The statements of a compiled block as the tree prints them.
std::string TreeText(TnxSqlBlock& aBlock) {
  std::string s;
  for (TnxSqlNode* n : aBlock.StatementList()) s += n->ToString() + ";\n";
  return s;
}

// A text no compile on this thread has seen: the same statement with blanks at its end that no
// other call uses.
std::string Unseen(const std::string& aText) {
  static int n = 0;
  return aText + std::string(static_cast<std::size_t>(++n), ' ');
}

TEST(RecognisedTexts, ATextCompiledAgainBuildsTheTreeOfANewRecognition) {
  nxSqlInstallBuilder();
  const char* texts[] = {
      "SELECT TOP 10 Id, T FROM Scan ORDER BY T",
      "SELECT Id, Name FROM Scan WHERE K = 7919 AND NOT Name LIKE 't1%' ORDER BY Name DESC, Id",
      "SELECT K, COUNT(*), SUM(V * 3 + C) FROM Scan s JOIN Other o ON o.K = s.K GROUP BY K HAVING COUNT(*) > 1",
      "INSERT INTO Scan (Id, K) VALUES (1, 2), (3, 4); UPDATE Scan SET V = V + 1 WHERE Id = ?; DELETE FROM Scan",
      "CREATE TABLE Novy (Id INTEGER, Nazev VARCHAR(40) DEFAULT 'x', CHECK (Id > 0))",
      "SELECT\n  Id\nFROM Scan\nWHERE Name = 'o''neil' -- a comment\n",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const std::string fresh = TreeText(*nxSqlCompile(Unseen(text)));
    const std::uint64_t before = nxSqlRecognisedTextsReused();
    const std::string first = TreeText(*nxSqlCompile(text));
    const std::string kept = TreeText(*nxSqlCompile(text));
    EXPECT_EQ(nxSqlRecognisedTextsReused(), before);
    const std::string again = TreeText(*nxSqlCompile(text));
    EXPECT_EQ(nxSqlRecognisedTextsReused(), before + 1);
    EXPECT_EQ(first, fresh);
    EXPECT_EQ(kept, fresh);
    EXPECT_EQ(again, fresh);
  }
  // A condition text is its own kind of text: the same characters compiled as a script are not
  // taken from it, nor the other way round.
  const std::uint64_t before = nxSqlRecognisedTextsReused();
  for (int i = 0; i < 2; ++i) ASSERT_NE(nxSqlConditionOf(nxSqlCompileCondition("Id > 5").get()), nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_THROW(nxSqlCompile(std::string("Id > 5")), Exception);
  EXPECT_EQ(nxSqlRecognisedTextsReused(), before);
  ASSERT_NE(nxSqlConditionOf(nxSqlCompileCondition("Id > 5").get()), nullptr);
  EXPECT_EQ(nxSqlRecognisedTextsReused(), before + 1);
}

TEST(RecognisedTexts, TextsThatDifferOrFailAreNeverTakenForOneAnother) {
  nxSqlInstallBuilder();
  // Texts one character apart (case inside a literal, a digit, a blank, a quote) each keep their
  // own tree.
  const char* near[] = {"SELECT Id FROM Scan WHERE Name = 'a'", "SELECT Id FROM Scan WHERE Name = 'A'",
                        "SELECT Id FROM Scan WHERE Name = 'a' ", "SELECT Id FROM Scan WHERE Name = \"a\"",
                        "SELECT Id FROM Scan WHERE K = 1", "SELECT Id FROM Scan WHERE K = 10"};
  std::vector<std::string> trees;
  for (const char* t : near) trees.push_back(TreeText(*nxSqlCompile(t)));
  for (int round = 0; round < 2; ++round)
    for (std::size_t i = 0; i < std::size(near); ++i) EXPECT_EQ(TreeText(*nxSqlCompile(near[i])), trees[i]) << near[i];
  for (std::size_t i = 1; i < trees.size(); ++i) EXPECT_NE(trees[i], trees[i - 1]) << near[i];

  // A text that does not parse fails every time with the same message, and is never kept.
  auto message = [](const std::string& aText) {
    try {
      nxSqlCompile(aText);
    } catch (const Exception& e) {
      return std::string(e.what());
    }
    return std::string("compiled");
  };
  const std::uint64_t before = nxSqlRecognisedTextsReused();
  const std::string bad = "SELECT Id FROM WHERE K = 1";
  const std::string first = message(bad);
  EXPECT_NE(first, "compiled");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(message(bad), first);
  EXPECT_EQ(nxSqlRecognisedTextsReused(), before);

  // More texts than are kept, in turns: each still compiles to its own tree after the others
  // have taken its place.
  std::vector<std::string> many, manyTrees;
  for (int i = 0; i < 20; ++i) many.push_back("SELECT Id + " + std::to_string(i) + " FROM Scan");
  for (const std::string& t : many) manyTrees.push_back(TreeText(*nxSqlCompile(t)));
  for (int round = 0; round < 3; ++round)
    for (std::size_t i = 0; i < many.size(); ++i) EXPECT_EQ(TreeText(*nxSqlCompile(many[i])), manyTrees[i]) << many[i];
}

// The tree a thread that has compiled nothing yet builds of a text: recognised from its tokens.
std::string TreeOfNewThread(const std::string& aText) {
  std::string tree;
  std::thread([&] {
    try {
      tree = TreeText(*nxSqlCompile(aText));
    } catch (const Exception& e) {
      tree = std::string("error: ") + e.what();
    }
  }).join();
  return tree;
}

TEST(RecognisedShapes, TextsWhoseTokensHaveTheSameNumbersShareTheirDecisionsAndKeepTheirOwnTokens) {
  nxSqlInstallBuilder();
  // Each group: texts whose tokens have the same numbers one by one (other values, names,
  // quotes, blanks, comments), each of which must build its own tree from its own tokens.
  const std::vector<std::vector<std::string>> groups = {
      {"SELECT Id, Name FROM Scan WHERE K = 7919", "SELECT Id, Name FROM Scan WHERE K = 15838",
       "SELECT Kod, Name FROM Stromy WHERE Cislo = 0", "select  Id ,Name from Scan where K=1",
       "SELECT Id, Name FROM Scan -- a comment\nWHERE K = 99999999999"},
      {"SELECT TOP 10 Id, T FROM Scan ORDER BY T", "SELECT TOP 1 K, V FROM Other ORDER BY V",
       "SELECT TOP 100000 Ident, Tx FROM Scan2 ORDER BY Tx"},
      {"SELECT \"Id\" FROM \"Scan\" s", "SELECT \"T x\" FROM \"Jina 2\" j"},
      {"SELECT Id FROM Scan WHERE Name = 'a' AND V BETWEEN 1 AND 2",
       "SELECT Id FROM Scan WHERE Name = 'o''neil' AND V BETWEEN 10 AND 20",
       "SELECT Id FROM Scan WHERE Name = '' AND V BETWEEN 3 AND 3"},
      {"UPDATE Scan SET V = V + 1 WHERE Id = 5; DELETE FROM Scan WHERE K = 6",
       "UPDATE Other SET W = Q + 7 WHERE Id = 8; DELETE FROM Other WHERE Z = 9"},
  };
  for (const auto& group : groups) {
    std::vector<std::string> expected;
    for (const std::string& t : group) expected.push_back(TreeOfNewThread(t));
    for (std::size_t i = 1; i < expected.size(); ++i) EXPECT_NE(expected[i], expected[0]) << group[i];
    // The first text, compiled twice, has its shape kept; every other text of the group, new to
    // this thread, then takes its decisions and builds the tree a new recognition builds.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(TreeText(*nxSqlCompile(group[0])), expected[0]);
    for (std::size_t i = 1; i < group.size(); ++i) {
      const std::uint64_t before = nxSqlRecognisedShapesReused();
      EXPECT_EQ(TreeText(*nxSqlCompile(group[i])), expected[i]) << group[i];
      EXPECT_EQ(nxSqlRecognisedShapesReused(), before + 1) << group[i];
    }
    for (int round = 0; round < 3; ++round)
      for (std::size_t i = 0; i < group.size(); ++i)
        EXPECT_EQ(TreeText(*nxSqlCompile(group[i])), expected[i]) << group[i];
  }

  // Texts of the same length whose token numbers differ somewhere (a number where a text stood,
  // a name where a keyword stood, one more token) never take each other's decisions: each
  // builds its own tree, or fails as it does alone.
  const std::vector<std::string> apart = {
      "SELECT Id FROM Scan WHERE K = 1",       "SELECT Id FROM Scan WHERE K = 'a'",
      "SELECT Id FROM Scan WHERE K = K",       "SELECT Id FROM Scan WHERE K = ?",
      "SELECT Id FROM Scan WHERE K IS NULL",   "SELECT Id FROM Scan WHERE K = -1",
      "SELECT Id FROM Scan WHERE NOT K = 1",   "SELECT Id FROM Scan WHERE K = 1 = 1",
      "SELECT Id FROM Scan WHERE K = FROM",    "SELECT COUNT(*) FROM Scan WHERE K = 1",
  };
  std::vector<std::string> alone;
  for (const std::string& t : apart) alone.push_back(TreeOfNewThread(t));
  for (int round = 0; round < 3; ++round)
    for (std::size_t i = 0; i < apart.size(); ++i) {
      std::string tree;
      try {
        tree = TreeText(*nxSqlCompile(apart[i]));
      } catch (const Exception& e) {
        tree = std::string("error: ") + e.what();
      }
      EXPECT_EQ(tree, alone[i]) << apart[i];
    }
  EXPECT_EQ(alone[8].rfind("error: ", 0), 0u);
}

TEST(CompiledText, AUtf8TextBuildsTheTreeOfItsUtf16FormWhetherPlainAsciiOrNot) {
  nxSqlInstallBuilder();
  // Plain ASCII (with a tab, a line feed and the highest ASCII characters in a literal), Czech
  // letters in a literal and a quoted name, a character beyond the basic plane, and a text that
  // is not valid UTF-8 at all: each compiles as its UTF-16 form does, or fails as it does.
  const std::vector<std::string> texts = {
      "SELECT Id, Name FROM Scan WHERE K = 7919",
      "SELECT\tId\nFROM Scan WHERE Name = '~}|{' AND V <> 127",
      "SELECT Id FROM Scan WHERE Name = 'lípa žlutá'",
      "SELECT \"Výška\" FROM Scan",
      "SELECT Id FROM Scan WHERE Name = '\xF0\x9F\x8C\xB3'",
      "SELECT Id FROM Scan WHERE Name = '\xC3'",
  };
  auto tree = [](const auto& aText) {
    try {
      return TreeText(*nxSqlCompile(aText));
    } catch (const Exception& e) {
      return std::string("error: ") + e.what();
    }
  };
  for (const std::string& t : texts) EXPECT_EQ(tree(t), tree(Utf8ToUtf16(t))) << t;
  EXPECT_NE(tree(texts[2]).find("lípa žlutá"), std::string::npos);
}

class RecognisedTextsBound : public QueryFixture {
protected:
  void SetUp() override {
    QueryFixture::SetUp();
    nxSqlInstallBuilder();
    MakeTable("Trees", {{"Id", nxtInt32}, {"Kind", nxtInt32}, {"Name", nxtNullString, 20}});
    Fill("Trees", {{1, 10, "buk"}, {2, 20, "dub"}, {3, 10, "lípa"}, {4, TVariant::Null(), "jasan"}});
    Stmt = NewSqlStatement(Engine, Db);
  }
  void TearDown() override {
    TnxAbstractServerObject::Free(Stmt);
    for (TnxServerSession* s : Others) TnxAbstractServerObject::Close(s);
    QueryFixture::TearDown();
  }
  // The column names and rows of a query text, or its error (on the fixture's database unless
  // another is named).
  std::string Answer(const std::string& aText, TnxSqlDatabaseProxy* aDatabase = nullptr) {
    try {
      std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(aText);
      auto* q = dynamic_cast<TnxSqlTableExp*>(b->StatementList().front());
      if (!q) return "no query";
      b->BindDatabase(aDatabase ? aDatabase : Proxy, nullptr);
      ++Context->ContextID;
      TnxSqlTableProxy* t = q->GetResultTable(Context.get(), true);
      std::string s;
      for (std::int32_t i = 0; i < t->FieldCount(); ++i) s += (i ? "," : "") + t->FieldNC(i)->Name();
      for (const std::string& r : TableRows(t)) s += "\n" + r;
      return s;
    } catch (const Exception& e) {
      return std::string("error: ") + e.what();
    }
  }
  // The answers of a text compiled three times more (the third time at the latest a reuse: the
  // statements in between may have made room for theirs), each that of a new text.
  void ExpectAsNew(const std::string& aText, const std::string& aWhen) {
    SCOPED_TRACE(aWhen);
    const std::string once = Answer(aText);
    const std::string twice = Answer(aText);
    const std::uint64_t before = nxSqlRecognisedTextsReused();
    const std::string thrice = Answer(aText);
    EXPECT_EQ(nxSqlRecognisedTextsReused(), before + 1);
    const std::string fresh = Answer(Unseen(aText));
    EXPECT_EQ(once, fresh);
    EXPECT_EQ(twice, fresh);
    EXPECT_EQ(thrice, fresh);
  }
  // A text run by a statement of another session on the same folder ("" when it ran).
  std::string ExecElsewhere(const std::string& aText) {
    TnxServerSession* session = E.Session(600000, "jiny");
    Others.push_back(session);
    TnxServerDatabase* db = E.Database(session, Folder.Path, nullptr, omReadWrite, smShared, 600000);
    TnxSqlStatement* st = NewSqlStatement(Engine, db);
    std::string r = StatementExec(st, aText);
    TnxAbstractServerObject::Free(st);
    return r;
  }

  TnxSqlEngine Engine;
  TnxSqlStatement* Stmt = nullptr;
  std::vector<TnxServerSession*> Others;
};

TEST_F(RecognisedTextsBound, AKeptTextIsBoundToTheDatabaseAsItIsWhenItRuns) {
  const std::string star = "SELECT * FROM Trees ORDER BY Id";
  const std::string top = "SELECT TOP 2 Id, Name FROM Trees WHERE Kind = 10 ORDER BY Name DESC";
  const std::string name = "SELECT Id, Name FROM Trees WHERE Name = 'dub'";
  for (const std::string& t : {star, top, name}) Answer(t);
  EXPECT_EQ(Answer(star), "Id,Kind,Name\n1|10|buk\n2|20|dub\n3|10|lípa\n4|∅|jasan");
  ExpectAsNew(top, "before any change");

  // Definitions changed by this session's statements.
  ASSERT_EQ(StatementExec(Stmt, "ALTER TABLE Trees ADD COLUMN Height INTEGER"), "");
  ASSERT_EQ(StatementExec(Stmt, "UPDATE Trees SET Height = Id * 3"), "");
  EXPECT_EQ(Answer(star), "Id,Kind,Name,Height\n1|10|buk|3\n2|20|dub|6\n3|10|lípa|9\n4|∅|jasan|12");
  ExpectAsNew(star, "after ALTER TABLE");
  ASSERT_EQ(StatementExec(Stmt, "CREATE INDEX ixName ON Trees (Name)"), "");
  ExpectAsNew(top, "after CREATE INDEX");
  ExpectAsNew(name, "after CREATE INDEX");
  ASSERT_EQ(StatementExec(Stmt, "DROP INDEX Trees.ixName"), "");
  ExpectAsNew(name, "after DROP INDEX");

  // Definitions changed by another session: a column dropped, then the table dropped and made
  // again with other columns.
  ASSERT_EQ(ExecElsewhere("ALTER TABLE Trees DROP COLUMN Kind"), "");
  EXPECT_EQ(Answer(star), "Id,Name,Height\n1|buk|3\n2|dub|6\n3|lípa|9\n4|jasan|12");
  ExpectAsNew(star, "after another session's ALTER TABLE");
  ExpectAsNew(top, "a column gone");
  EXPECT_EQ(Answer(top).rfind("error: ", 0), 0u);
  ASSERT_EQ(ExecElsewhere("DROP TABLE Trees"), "");
  ExpectAsNew(star, "after another session's DROP TABLE");
  EXPECT_EQ(Answer(star).rfind("error: ", 0), 0u);
  ASSERT_EQ(ExecElsewhere("CREATE TABLE Trees (Id INTEGER, Kind INTEGER, Note VARCHAR(10))"), "");
  ASSERT_EQ(ExecElsewhere("INSERT INTO Trees VALUES (7, 10, 'nový')"), "");
  EXPECT_EQ(Answer(star), "Id,Kind,Note\n7|10|nový");
  ExpectAsNew(star, "after another session's CREATE TABLE");
}

TEST_F(RecognisedTextsBound, AKeptTextAsksForTheRightsAndTheDatabaseOfItsRun) {
  const std::string star = "SELECT * FROM Trees ORDER BY Id";
  for (int i = 0; i < 3; ++i) Answer(star);
  // Another session makes the table anew under a password: this session, which does not hold
  // it, is refused as it would be with a new text; once it holds the password, it reads.
  ASSERT_EQ(ExecElsewhere("DROP TABLE Trees"), "");
  ASSERT_EQ(ExecElsewhere("CREATE TABLE Trees ENCRYPTION ENGINE 'nx1xDefault' ENCRYPT WITH 'heslo' (Id INT, Tajne VARCHAR(10))"), "");
  ASSERT_EQ(ExecElsewhere("SET PASSWORDS 'heslo'; INSERT INTO Trees VALUES (5, 'skryte')"), "");
  ExpectAsNew(star, "without the password");
  EXPECT_EQ(Answer(star).rfind("error: ", 0), 0u);
  ASSERT_EQ(StatementExec(Stmt, "SET PASSWORDS 'heslo'"), "");
  ExpectAsNew(star, "with the password");
  EXPECT_EQ(Answer(star), "Id,Tajne\n5|skryte");

  // Another database, whose Trees has other columns: the same text reads that one.
  TTempFolder other;
  TnxServerDatabase* db = E.Database(Session, other.Path, nullptr, omReadWrite, smShared, 600000);
  TnxSqlDatabaseProxy* proxy = nxSqlDatabaseProxyFor(db, 1029, dmDisabled);
  TnxSqlStatement* st = NewSqlStatement(Engine, db);
  ASSERT_EQ(StatementExec(st, "CREATE TABLE Trees (Kod VARCHAR(5), Id INTEGER); INSERT INTO Trees VALUES ('x', 9)"), "");
  TnxAbstractServerObject::Free(st);
  const std::uint64_t before = nxSqlRecognisedTextsReused();
  EXPECT_EQ(Answer(star, proxy), "Kod,Id\nx|9");
  EXPECT_EQ(nxSqlRecognisedTextsReused(), before + 1);
  EXPECT_EQ(Answer(star), "Id,Tajne\n5|skryte");
  nxSqlReleaseDatabaseProxy(proxy);
  TnxAbstractServerObject::Close(db);
}

}  // namespace
