// What the building pass refuses and where it stops: statements and parts whose nodes do not exist
// yet are refused by name and place (whatever was built is freed), a condition text builds one
// SELECT and nothing else, nesting as deep as the recogniser follows builds, prints, compares,
// copies and frees, and the SQL statement of the engine prepares and runs compiled text.

#include <cstring>

#include "engine/base/nxllMemoryStream.h"
#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlrun/nxsqlEngine.h"
#include "rtl/CodePage.h"

using namespace korvi;
using namespace korvi::test;

namespace {

// The message and code of a compile that fails ("" and 0 when it builds).
std::pair<std::string, TnxErrorCode> CompileFailure(const std::string& aText) {
  try {
    nxSqlCompile(aText);
  } catch (const EnxBaseException& e) {
    return {e.ErrorString(), e.ErrorCode()};
  }
  return {"", 0};
}

class CompileLimits : public ::testing::Test {
protected:
  void SetUp() override { nxSqlInstallBuilder(); }
};

TEST_F(CompileLimits, MissingNodesAreRefusedByNameAndPlace) {
  struct TCase {
    const char* Text;
    const char* Message;
  } cases[] = {
      {"SELECT a FROM t;\nSELECT a FROM t WHERE UNIQUE (SELECT b FROM u UNION SELECT c FROM w)",
       "UNIQUE over a set operation or a join is not supported yet at line 2, pos 31"},
      // Parts of a query: the refusal comes where the part starts, after the nodes before it were
      // made (they are freed with the refusal).
      {"SELECT a FROM t WHERE a = 1 AND UNIQUE (SELECT b FROM u UNION SELECT c FROM w)",
       "UNIQUE over a set operation or a join is not supported yet at line 1, pos 41"},
      {"SELECT a FROM t WHERE UNIQUE (SELECT b FROM u UNION SELECT c FROM w)",
       "UNIQUE over a set operation or a join is not supported yet at line 1, pos 31"},
  };
  for (const TCase& c : cases) {
    auto [message, code] = CompileFailure(c.Text);
    EXPECT_EQ(message, c.Message) << c.Text;
    EXPECT_EQ(code, DBIERR_NOTSUPPORTED) << c.Text;
  }
  // Syntax errors are the recogniser's, with what was expected, or the builder's where the
  // grammar lets a form through that the language forbids.
  auto [message, code] = CompileFailure("SELECT FROM t");
  EXPECT_EQ(message.rfind("Syntax error at line 1 pos 8: ", 0), 0u) << message;
  EXPECT_EQ(CompileFailure("SELECT t.*(1) FROM t").first, "Syntax error at line 1 pos 11: no arguments may follow *");
  EXPECT_EQ(CompileFailure("SELECT t.* x FROM t").first, "Syntax error at line 1 pos 12: a wildcard takes no alias");
  // A derived table has one name, for all of it.
  EXPECT_EQ(CompileFailure("SELECT 1 FROM t JOIN (u JOIN w ON u.a = w.a j) AS k ON k.a = t.a").first,
            "Syntax error at line 1 pos 48: a derived table takes one alias");
  EXPECT_EQ(CompileFailure("SELECT 1 FROM t JOIN ((SELECT a FROM u UNION SELECT a FROM w) v UNION SELECT a FROM x) ON 1 = 1")
                .first,
            "Syntax error at line 1 pos 63: an alias names the whole derived table");
  EXPECT_EQ(CompileFailure("SELECT a / \"\" FROM t").first, "Syntax error at line 1 pos 12: a name may not be empty");
  EXPECT_EQ(CompileFailure("SELECT a FROM t WHERE a % ANY (SELECT b FROM u)").first,
            "Syntax error at line 1 pos 27: ALL, ANY and SOME follow only =, <>, <, <=, > and >=");
}

TEST_F(CompileLimits, PasswordsAreKeptAndNeverPrinted) {
  struct TCase {
    const char* Text;
    TnxSqlSetPasswordsMode Mode;
    std::vector<std::string> Passwords;
    const char* Printed;
  } cases[] = {
      {"SET PASSWORDS", spRemoveAll, {}, "SET PASSWORDS;"},
      {"SET PASSWORDS 'a''b', 'c'", spReplaceWithList, {"a'b", "c"}, "SET PASSWORDS '***', '***';"},
      {"SET PASSWORDS ADD 'x'", spAddList, {"x"}, "SET PASSWORDS ADD '***';"},
      {"SET PASSWORDS REMOVE 'x'", spRemoveList, {"x"}, "SET PASSWORDS REMOVE '***';"},
  };
  for (const TCase& c : cases) {
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(c.Text);
    ASSERT_EQ(b->StatementList().size(), 1u);
    auto* p = dynamic_cast<TnxSqlSetPasswords*>(b->StatementList()[0]);
    ASSERT_NE(p, nullptr) << c.Text;
    EXPECT_EQ(p->Mode(), c.Mode) << c.Text;
    EXPECT_EQ(p->Passwords() ? *p->Passwords() : std::vector<std::string>{}, c.Passwords) << c.Text;
    EXPECT_EQ(b->ToString(), c.Printed);
  }
}

TEST_F(CompileLimits, AConditionBuildsOneSelectAndNothingElse) {
  std::unique_ptr<TnxSqlBlock> b = nxSqlCompileCondition("Obvod > 100 AND Druh LIKE 'A%'");
  TnxSqlCondExp* c = nxSqlConditionOf(b.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->ToString(), " Obvod > 100 AND Druh LIKE 'A%'");
  for (const char* bad : {"a = 1; DROP TABLE t", "a = 1 UNION SELECT * FROM u", "a = 1 ORDER BY x; SELECT 1 FROM t"}) {
    try {
      nxSqlCompileCondition(bad);
      ADD_FAILURE() << bad;
    } catch (const EnxBaseException& e) {
      EXPECT_EQ(e.ErrorString().rfind("Syntax error", 0), 0u) << bad << ": " << e.ErrorString();
    }
  }
  // The short form names no found text.
  try {
    nxSqlCompileCondition("a = ", TnxSqlErrorForm::Short);
    ADD_FAILURE();
  } catch (const EnxBaseException& e) {
    EXPECT_EQ(e.ErrorString().find("expected:"), std::string::npos) << e.ErrorString();
  }
}

// The deepest nesting of each kind that the recogniser follows: the tree builds, prints to a text
// that builds an equal tree, copies to an equal tree and frees; one level more is refused as too
// deep, never by exhausting the stack.
TEST_F(CompileLimits, NestingAsDeepAsRecognisedBuildsPrintsComparesAndFrees) {
  struct TKind {
    const char* Name;
    std::function<std::string(int)> Text;
  } kinds[] = {
      {"parentheses", [](int n) { return "SELECT " + std::string(n, '(') + "1" + std::string(n, ')') + " FROM t"; }},
      {"negated conditions",
       [](int n) {
         std::string s = "a = 1";
         for (int i = 0; i < n; ++i) s = "NOT (" + s + ")";
         return "SELECT a FROM t WHERE " + s;
       }},
      {"derived tables",
       [](int n) {
         std::string s = "SELECT a FROM t";
         for (int i = 0; i < n; ++i) s = "SELECT a FROM (" + s + ") x";
         return s;
       }},
      {"functions",
       [](int n) {
         std::string s = "a";
         for (int i = 0; i < n; ++i) s = "COALESCE(" + s + ", 1)";
         return "SELECT " + s + " FROM t";
       }},
  };
  for (const TKind& k : kinds) {
    int deepest = 0;
    for (int n = 1; n < 2000; n = n < 16 ? n + 1 : n + n / 8) {
      auto [message, code] = CompileFailure(k.Text(n));
      if (!message.empty()) {
        EXPECT_NE(message.find("nesting too deep"), std::string::npos) << k.Name << " " << n << ": " << message;
        break;
      }
      deepest = n;
    }
    ASSERT_GT(deepest, 8) << k.Name;
    // Between the last depth that built and the first that did not, find the exact bound.
    while (CompileFailure(k.Text(deepest + 1)).first.empty()) ++deepest;
    std::unique_ptr<TnxSqlBlock> tree = nxSqlCompile(k.Text(deepest));
    std::unique_ptr<TnxSqlBlock> again = nxSqlCompile(tree->ToString());
    EXPECT_TRUE(tree->Equals(again.get())) << k.Name;
    EXPECT_EQ(again->ToString(), tree->ToString()) << k.Name;
    std::unique_ptr<TnxSqlNode> copy(tree->Clone(nullptr));
    EXPECT_TRUE(copy->Equals(tree.get())) << k.Name;
    std::printf("%s: %d levels\n", k.Name, deepest);
  }
}

class CompiledStatement : public QueryFixture {
protected:
  void SetUp() override {
    QueryFixture::SetUp();
    nxSqlInstallBuilder();
    MakeTable("Trees", {{"Id", nxtInt32}, {"Kind", nxtInt32}}, {{0}}, true);
    Fill("Trees", {{1, 10}, {2, 20}, {3, 10}});
    TnxAbstractStatement* st = nullptr;
    ASSERT_EQ(Engine.ServerStatementAlloc(Db, st, 10000), 0u) << LastMessage();
    Stmt = static_cast<TnxSqlStatement*>(st);
  }
  void TearDown() override {
    TnxAbstractServerObject::Free(Stmt);
    QueryFixture::TearDown();
  }
  static std::string ErrorText(TnxMemoryStream& s) {
    if (s.Size() < 4) return "<empty>";
    std::int32_t n;
    std::memcpy(&n, s.Memory(), 4);
    return Cp1250ToUtf8(std::string(reinterpret_cast<const char*>(s.Memory()) + 4, static_cast<std::size_t>(n)));
  }
  TnxSqlEngine Engine;
  TnxSqlStatement* Stmt = nullptr;
};

TEST_F(CompiledStatement, PreparesAndRunsCompiledText) {
  TnxMemoryStream s;
  ASSERT_EQ(Stmt->Prepare(stQuery, u"SELECT Id FROM Trees WHERE Kind = 10 ORDER BY Id DESC", &s), 0u) << ErrorText(s);
  ASSERT_NE(Stmt->RootNode(), nullptr);
  TnxMemoryStream reply;
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(Stmt->Exec(c, omReadOnly, &reply), 0u) << ErrorText(reply);
  ASSERT_NE(c, nullptr);
  std::uint32_t count = 0;
  EXPECT_EQ(c->GetRecordCount(count, false), 0u);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(c->Dictionary()->FieldsDescriptor()->FieldDescriptor(0)->Name(), "Id");
  TnxAbstractServerObject::Free(c);

  // A data change runs the same way and reports no cursor; the query sees what it left.
  TnxMemoryStream deleted;
  ASSERT_EQ(Stmt->Prepare(stQuery, u"DELETE FROM Trees WHERE Kind = 10", &deleted), 0u) << ErrorText(deleted);
  c = nullptr;
  ASSERT_EQ(Stmt->Exec(c, omReadOnly, &deleted), 0u) << ErrorText(deleted);
  EXPECT_EQ(c, nullptr);
  TnxMemoryStream again;
  ASSERT_EQ(Stmt->Prepare(stQuery, u"SELECT Id FROM Trees WHERE Kind = 10", &again), 0u) << ErrorText(again);
  ASSERT_EQ(Stmt->Exec(c, omReadOnly, &again), 0u) << ErrorText(again);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetRecordCount(count, false), 0u);
  EXPECT_EQ(count, 0u);
  TnxAbstractServerObject::Free(c);

  // A text with a syntax error leaves no tree behind.
  TnxMemoryStream refused;
  EXPECT_NE(Stmt->Prepare(stQuery, u"DELETE Trees", &refused), 0u);
  EXPECT_NE(ErrorText(refused).find("Syntax error at line 1 pos 8"), std::string::npos) << ErrorText(refused);
  EXPECT_EQ(Stmt->RootNode(), nullptr);
}

}  // namespace
