// The parser base (marks, codes, expected tokens) and the SQL grammar: the corpora of accepted and
// refused texts, the shape of what the grammar recognises, the wrapped conditions, nesting, and
// the rules and decisions the corpus reaches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cmake/ProgramPaths.h"
#include "engine/sqlparse/nxsqlParser.h"
#include "rtl/CodePage.h"

namespace korvi {
namespace {

// ---- Parser base ----------------------------------------------------------------------------------

class TProbe : public TBaseParser {
public:
  using TBaseParser::TBaseParser;
  bool Parse() override { return false; }
  std::string TokenName(int aIndex) const override { return nxSqlTokenName(aIndex); }
  using TBaseParser::AddCode;
  using TBaseParser::BeginParse;
  using TBaseParser::CodePtr;
  using TBaseParser::Expect;
  using TBaseParser::FCodes;
  using TBaseParser::Mark;
  using TBaseParser::PopRestore;
  using TBaseParser::PopRestore0;
  using TBaseParser::Push1;
  using TBaseParser::RestoreN;
  using TBaseParser::TokenPtr;
};

struct TProbeText {
  std::u16string Text;
  std::unique_ptr<TTokenList> Tokens;
  explicit TProbeText(const char16_t* aText) : Text(aText), Tokens(nxSqlTokenize(Text)) {}
};

TEST(SqlParserBase, MarkStackHolds350) {
  TProbeText t(u"a");
  TProbe p(t.Tokens.get());
  p.BeginParse(0);
  for (int i = 0; i < TBaseParser::MaxMarks; ++i) p.Mark();
  EXPECT_EQ(p.MarkCount(), 350);
  try {
    p.Mark();
    FAIL() << "no overflow";
  } catch (const EParseStackOverflow& e) {
    EXPECT_STREQ(e.what(), "Parse stack overflow");
  }
}

TEST(SqlParserBase, BacktrackingRewritesCodesInPlace) {
  TProbeText t(u"a b c");
  TProbe p(t.Tokens.get());
  p.BeginParse(0);
  p.AddCode(7);
  p.Push1();              // [7, 1]
  p.Expect(tkIdentifier);
  p.AddCode(5);           // [7, 1, 5]
  p.RestoreN(2);          // back to the mark: [7, 2, 5], the token too
  EXPECT_EQ(p.TokenPtr, 0);
  EXPECT_EQ(p.CodePtr, 2);
  p.AddCode(9);
  p.PopRestore0();        // [7, 0, 9]
  EXPECT_EQ(p.CodePtr, 2);
  ASSERT_GE(p.FCodes.size(), 3u);
  EXPECT_EQ(p.FCodes[0], 7);
  EXPECT_EQ(p.FCodes[1], 0);
  // Backtracking rewrites in place: the buffer only grows with the furthest code written.
  const std::size_t size = p.FCodes.size();
  for (int i = 0; i < 1000; ++i) {
    p.Push1();
    p.AddCode(i);
    p.PopRestore();
  }
  EXPECT_EQ(p.CodePtr, 2);
  EXPECT_EQ(p.FCodes.size(), size);
}

TEST(SqlParserBase, ExpectedTokens) {
  TProbeText t(u"a b c");
  TProbe p(t.Tokens.get());
  p.BeginParse(0);
  EXPECT_EQ(p.ExpectedTokensString(), "");  // nothing recorded yet
  EXPECT_EQ(p.FailedTokenIndex(), -1);
  p.TokenPtr = 1;
  for (int tk : {tkWHERE, tkFROM, tkORDER, tkFROM}) EXPECT_FALSE(p.Expect(tk));
  EXPECT_EQ(p.ExpectedTokensString(), "FROM, ORDER or WHERE");
  EXPECT_EQ(p.FailedTokenIndex(), 1);
  EXPECT_EQ(p.ExpectedTokenCount(), 4);
  std::string found;
  int foundIndex = -1;
  p.ExpectedTokensString(found, foundIndex);
  EXPECT_EQ(found, "<identifier>");
  EXPECT_EQ(foundIndex, 1);
  // An earlier position records nothing; a further one starts again.
  p.TokenPtr = 0;
  EXPECT_FALSE(p.Expect(tkSELECT));
  EXPECT_EQ(p.ExpectedTokensString(), "FROM, ORDER or WHERE");
  p.TokenPtr = 2;
  EXPECT_FALSE(p.Expect(tkSemicolon));
  EXPECT_EQ(p.ExpectedTokensString(), "';'");
  EXPECT_FALSE(p.Expect(tkEof));
  EXPECT_EQ(p.ExpectedTokensString(), "';' or <eof>");
  // The list holds 312 entries; the 313th at the same place is dropped.
  p.TokenPtr = 3;
  for (int i = 0; i < TBaseParser::MaxExpected; ++i) p.Expect(tkCOUNT);
  p.Expect(tkSELECT);
  EXPECT_EQ(p.ExpectedTokenCount(), 312);
  EXPECT_EQ(p.ExpectedTokensString(), "COUNT");
  EXPECT_EQ(p.ExpectedToken(311), tkCOUNT);
  EXPECT_THROW(p.ExpectedToken(312), Exception);
  try {
    p.ExpectedToken(-1);
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Invalid failed token index");
  }
}

// ---- Corpus ---------------------------------------------------------------------------------------

struct TEntry {
  std::string File;
  int Line = 0;  // of the entry's first line in the file
  std::string Text;
  std::string Message;  // "!! " of a refused text
  std::string Mode;     // "!~ " of a refused text
};

// Entries are separated by lines of exactly four hyphens.
std::vector<TEntry> ReadEntries(const std::string& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  std::vector<TEntry> out;
  TEntry cur;
  cur.File = std::filesystem::path(aPath).filename().string();
  cur.Line = 1;
  std::string line;
  int n = 0;
  auto flush = [&](int next) {
    while (!cur.Text.empty() && cur.Text.back() == '\n') cur.Text.pop_back();
    out.push_back(cur);
    cur.Text.clear();
    cur.Message.clear();
    cur.Mode.clear();
    cur.Line = next;
  };
  while (std::getline(in, line)) {
    ++n;
    if (line == "----") {
      flush(n + 1);
      continue;
    }
    if (cur.Text.empty() && line.rfind("!! ", 0) == 0) {
      cur.Message = line.substr(3);
      cur.Line = n + 1;
      continue;
    }
    if (cur.Text.empty() && line.rfind("!~ ", 0) == 0) {
      cur.Mode = line.substr(3);
      cur.Line = n + 1;
      continue;
    }
    cur.Text += line + "\n";
  }
  flush(n + 1);
  return out;
}

std::vector<TEntry> AcceptedCorpus() {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(std::string(KORVI_TEST_DATA) + "/accepted"))
    files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  std::vector<TEntry> all;
  for (const std::string& f : files)
    for (TEntry& e : ReadEntries(f)) all.push_back(std::move(e));
  return all;
}

// Filter and check conditions, parsed as wrapped; the file's opening comment is left out.
std::vector<TEntry> ConditionCorpus() {
  std::vector<TEntry> all = ReadEntries(std::string(KORVI_TEST_DATA) + "/conditions.sql");
  all.erase(all.begin());
  return all;
}

std::unique_ptr<TnxSqlRecognition> RecogniseCondition(const TEntry& e) {
  return std::make_unique<TnxSqlRecognition>(nxSqlWrapCondition(Utf8ToUtf16(e.Text)),
                                             TnxSqlStartRule::WrappedCondition, TnxSqlErrorForm::Full);
}

// What the walk meets: rules entered and decision outcomes.
class TCoverage : public TnxGrammarVisitor {
public:
  std::vector<int> Rules = std::vector<int>(TnxSqlGrammar::RuleCount, 0);
  std::vector<std::vector<int>> Outcomes;
  int Tokens = 0;
  TCoverage() {
    for (int d = 0; d < TnxSqlGrammar::DecisionCount; ++d)
      Outcomes.emplace_back(static_cast<std::size_t>(TnxSqlGrammar::Decision(d).Outcomes), 0);
  }
  void EnterRule(int aRule, int) override { ++Rules[static_cast<std::size_t>(aRule)]; }
  void Token(int) override { ++Tokens; }
  void Decision(int aDecision, int aOutcome) override {
    ++Outcomes[static_cast<std::size_t>(aDecision)][static_cast<std::size_t>(aOutcome)];
  }
};

std::string Where(const TEntry& e) { return e.File + ":" + std::to_string(e.Line); }

TEST(SqlGrammar, AcceptedCorpusParsesAndReplays) {
  const std::vector<TEntry> corpus = AcceptedCorpus();
  ASSERT_GT(corpus.size(), 300u);
  for (const TEntry& e : corpus) {
    try {
      TnxSqlRecognition r(e.Text);
      TCoverage c;
      r.Parser().Walk(c);
      // The walk passes every token exactly once, the end of the text included.
      EXPECT_EQ(c.Tokens, r.Tokens().TokenCount()) << Where(e);
      EXPECT_EQ(c.Rules[TnxSqlGrammar::rSqlScript], 1) << Where(e);
    } catch (const EnxBaseException& x) {
      ADD_FAILURE() << Where(e) << ": " << x.ErrorString() << "\n" << e.Text;
    }
  }
}

TEST(SqlGrammar, ConditionCorpusParsesWrapped) {
  const std::vector<TEntry> corpus = ConditionCorpus();
  ASSERT_GT(corpus.size(), 10u);
  for (const TEntry& e : corpus) {
    try {
      auto r = RecogniseCondition(e);
      TCoverage c;
      r->Parser().Walk(c);
      EXPECT_EQ(c.Rules[TnxSqlGrammar::rWrappedCondition], 1) << Where(e);
      EXPECT_EQ(c.Rules[TnxSqlGrammar::rSqlScript], 0) << Where(e);
    } catch (const EnxBaseException& x) {
      ADD_FAILURE() << Where(e) << ": " << x.ErrorString() << "\n" << e.Text;
    }
  }
}

TEST(SqlGrammar, RefusedCorpusFailsWhereExpected) {
  const std::vector<TEntry> corpus = ReadEntries(std::string(KORVI_TEST_DATA) + "/rejected.sql");
  int checked = 0;
  for (const TEntry& e : corpus) {
    if (e.Message.empty()) {
      // Only the file's opening comment stands without a message.
      EXPECT_EQ(e.Line, 1) << Where(e);
      continue;
    }
    ++checked;
    try {
      if (e.Mode == "filter")
        TnxSqlRecognition r(nxSqlWrapCondition(Utf8ToUtf16(e.Text)), TnxSqlStartRule::WrappedCondition,
                            TnxSqlErrorForm::Full);
      else if (e.Mode == "short")
        TnxSqlRecognition r(Utf8ToUtf16(e.Text), TnxSqlStartRule::Script, TnxSqlErrorForm::Short);
      else
        TnxSqlRecognition r(e.Text);
      ADD_FAILURE() << Where(e) << ": accepted\n" << e.Text;
    } catch (const EnxInternalSQLException& x) {
      EXPECT_EQ(x.ErrorString(), e.Message) << Where(e) << "\n" << e.Text;
    }
  }
  EXPECT_GT(checked, 50);
}

// Remembering rule outcomes saves time only: with it switched off, every text gives the same
// codes, or fails at the same place with the same expected tokens.
TEST(SqlGrammar, RememberingChangesNothingButTime) {
  auto same = [](const std::u16string& aText, TnxSqlStartRule aStart, const std::string& aWhere) {
    std::unique_ptr<TTokenList> tokens;
    try {
      tokens = nxSqlTokenize(aText);
    } catch (const EnxInternalSQLException&) {
      return;
    }
    TnxSQLParser a(tokens.get(), aStart), b(tokens.get(), aStart);
    b.SetRemembering(false);
    const bool ra = a.Parse(), rb = b.Parse();
    ASSERT_EQ(ra, rb) << aWhere;
    if (ra) {
      EXPECT_EQ(a.Codes(), b.Codes()) << aWhere;
    } else {
      EXPECT_EQ(a.FailedTokenIndex(), b.FailedTokenIndex()) << aWhere;
      EXPECT_EQ(a.ExpectedTokensString(), b.ExpectedTokensString()) << aWhere;
    }
  };
  for (const TEntry& e : AcceptedCorpus()) same(Utf8ToUtf16(e.Text), TnxSqlStartRule::Script, Where(e));
  for (const TEntry& e : ConditionCorpus())
    same(nxSqlWrapCondition(Utf8ToUtf16(e.Text)), TnxSqlStartRule::WrappedCondition, Where(e));
  for (const TEntry& e : ReadEntries(std::string(KORVI_TEST_DATA) + "/rejected.sql"))
    if (e.Mode.empty()) same(Utf8ToUtf16(e.Text), TnxSqlStartRule::Script, Where(e));
}

// Statements of a script whose tokens have the numbers of one recognised before take its decisions:
// the same codes and, for a script that fails, the same place and expected tokens as a
// recognition that remembers nothing; statements that differ only in a token read ahead (a
// continuation, a later failure) are recognised on their own.
TEST(SqlGrammar, StatementsOfOneShapeTakeTheDecisionsOfTheFirst) {
  struct TCase {
    const char16_t* Text;
    bool Matches;
    int Replays;  // at least
  } cases[] = {
      {u"INSERT INTO t VALUES (1, 'a'); INSERT INTO t VALUES (2, 'b'); INSERT INTO v VALUES (3, 'c');", true, 1},
      {u"INSERT INTO t VALUES (1, 'a');\nINSERT INTO t VALUES (-1, 'a');\nINSERT INTO t VALUES (1, 'a') ;\n"
       u"INSERT INTO t VALUES (-1, 'b');",
       true, 1},
      {u"SELECT a FROM t; SELECT a FROM t WHERE b = 1; SELECT a FROM t ORDER BY a; SELECT b FROM u;"
       u"SELECT a FROM t WHERE c = 2;",
       true, 1},
      {u"INSERT INTO t VALUES (1); SELECT a FROM t; INSERT INTO t VALUES (2); SELECT c FROM t;", true, 1},
      // The same tokens as the statement before, up to a token that continues this one.
      {u"SELECT a FROM t; SELECT a FROM t; SELECT a FROM t UNION SELECT b FROM u; SELECT a FROM t ORDER BY a;"
       u"SELECT a FROM t;",
       true, 1},
      {u"INSERT INTO t VALUES (1, 2); INSERT INTO t VALUES (1, 2 + 3); INSERT INTO t VALUES (1, 2) x", false, 0},
      {u"SELECT a - 1 FROM t; SELECT a - 1 FROM t; SELECT a - 1 - FROM t;", false, 0},
      {u"INSERT INTO t VALUES (1); INSERT INTO t VALUES (1); INSERT INTO t VALUES (1", false, 0},
      {u"DELETE FROM t WHERE a = 1; DELETE FROM t WHERE a = 2; DELETE FROM t WHERE a = 3 AND", false, 0},
      {u"UPDATE t SET a = 1; UPDATE t SET a = 1, b = 2; UPDATE t SET a = 1; UPDATE t SET a = 1 WHERE", false, 0},
  };
  for (const TCase& c : cases) {
    const std::u16string text = c.Text;
    std::unique_ptr<TTokenList> tokens = nxSqlTokenize(text);
    TnxSQLParser a(tokens.get()), b(tokens.get());
    b.SetRemembering(false);
    const bool ra = a.Parse(), rb = b.Parse();
    const std::string where = Utf16ToUtf8(text);
    ASSERT_EQ(ra, c.Matches) << where;
    ASSERT_EQ(rb, c.Matches) << where;
    EXPECT_EQ(b.ShapeReplays(), 0) << where;
    if (ra) {
      EXPECT_EQ(a.Codes(), b.Codes()) << where;
      EXPECT_GE(a.ShapeReplays(), c.Replays) << where;
    } else {
      EXPECT_EQ(a.FailedTokenIndex(), b.FailedTokenIndex()) << where;
      EXPECT_EQ(a.ExpectedTokensString(), b.ExpectedTokensString()) << where;
      EXPECT_EQ(nxSqlSyntaxErrorText(a, TnxSqlErrorForm::Full), nxSqlSyntaxErrorText(b, TnxSqlErrorForm::Full)) << where;
    }
  }
  // A long script of one form: every statement after the second by its shape (the first is tried
  // at another depth of marks than the statements after a ";").
  std::u16string script;
  for (int i = 0; i < 300; ++i) script += u"INSERT INTO t VALUES (" + Utf8ToUtf16(std::to_string(i)) + u", 'x');\n";
  std::unique_ptr<TTokenList> tokens = nxSqlTokenize(script);
  TnxSQLParser a(tokens.get()), b(tokens.get());
  b.SetRemembering(false);
  ASSERT_TRUE(a.Parse());
  ASSERT_TRUE(b.Parse());
  EXPECT_EQ(a.Codes(), b.Codes());
  EXPECT_EQ(a.ShapeReplays(), 298);
}

// Rules the corpus never reaches, and outcomes of decisions it never sees. Every rule must be
// reached. Some outcomes cannot be seen by any text: the ordered choice lets an earlier part take
// them first; those are listed here, so that a corpus that stops reaching anything else shows.
TEST(SqlGrammar, CorpusReachesEveryRule) {
  TCoverage total;
  for (const TEntry& e : AcceptedCorpus()) {
    TnxSqlRecognition r(e.Text);
    r.Parser().Walk(total);
  }
  for (const TEntry& e : ConditionCorpus()) RecogniseCondition(e)->Parser().Walk(total);
  std::vector<std::string> rules, outcomes, where;
  for (int i = 0; i < TnxSqlGrammar::RuleCount; ++i)
    if (total.Rules[static_cast<std::size_t>(i)] == 0) rules.push_back(TnxSqlGrammar::RuleName(i));
  for (int d = 0; d < TnxSqlGrammar::DecisionCount; ++d) {
    const TGrammarDecision& info = TnxSqlGrammar::Decision(d);
    for (int k = 0; k < info.Outcomes; ++k)
      if (total.Outcomes[static_cast<std::size_t>(d)][static_cast<std::size_t>(k)] == 0) {
        outcomes.push_back(std::string(TnxSqlGrammar::RuleName(info.Rule)) + ": " + info.Texts[k]);
        where.push_back(" (grammar line " + std::to_string(info.Line) + ")");
      }
  }
  std::printf("Rules never reached by the corpus: %zu of %d\n", rules.size(), TnxSqlGrammar::RuleCount);
  for (const std::string& r : rules) std::printf("  %s\n", r.c_str());
  std::printf("Decision outcomes never seen: %zu of %d decisions\n", outcomes.size(), TnxSqlGrammar::DecisionCount);
  for (std::size_t i = 0; i < outcomes.size(); ++i) std::printf("  %s%s\n", outcomes[i].c_str(), where[i].c_str());
  EXPECT_TRUE(rules.empty());
  const std::set<std::string> unreachable = {
      // The statement list takes every ";", so the closing one never remains for the option.
      "SqlScript: present: \";\"",
      // A full-text term may be empty, so the optional condition around it always matches.
      "FullTextCondition: absent: FullTextTerm {\"OR\" FullTextTerm}",
  };
  for (const std::string& o : outcomes) EXPECT_TRUE(unreachable.count(o)) << o;
}

// ---- Shapes ---------------------------------------------------------------------------------------

// A tree of what the walk meets: rules and their tokens.
class TTreeBuilder : public TnxGrammarVisitor {
public:
  struct TNode {
    int Rule = -1;
    std::string Token;
    std::vector<TNode> Kids;
  };
  explicit TTreeBuilder(const TTokenList& aTokens) : FTokens(aTokens) { FStack.push_back(&Root); }
  void EnterRule(int aRule, int) override {
    FStack.back()->Kids.push_back(TNode{aRule, {}, {}});
    FStack.push_back(&FStack.back()->Kids.back());
  }
  void LeaveRule(int, int) override { FStack.pop_back(); }
  void Token(int aIndex) override { FStack.back()->Kids.push_back(TNode{-1, Utf16ToUtf8(FTokens.TokenStr(aIndex)), {}}); }

  TNode Root;

private:
  const TTokenList& FTokens;
  std::vector<TNode*> FStack;
};

// Rules without tokens are left out and a rule with one part prints as that part, so that the
// shape shows only where the text branches.
std::string Print(const TTreeBuilder::TNode& n, bool aTop = false) {
  if (n.Rule < 0) return n.Token;
  std::vector<std::string> parts;
  for (const auto& k : n.Kids) {
    std::string s = Print(k);
    if (!s.empty()) parts.push_back(s);
  }
  if (parts.size() == 1 && !aTop) return parts[0];
  std::string s = aTop || parts.size() > 1 ? std::string(TnxSqlGrammar::RuleName(n.Rule)) + "(" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) s += (i ? " " : "") + parts[i];
  return parts.empty() ? "" : s + (aTop || parts.size() > 1 ? ")" : "");
}

const TTreeBuilder::TNode* Find(const TTreeBuilder::TNode& n, const std::string& aRule) {
  if (n.Rule >= 0 && aRule == TnxSqlGrammar::RuleName(n.Rule)) return &n;
  for (const auto& k : n.Kids)
    if (const auto* f = Find(k, aRule)) return f;
  return nullptr;
}

std::string Shape(const std::string& aText, const std::string& aRule) {
  TnxSqlRecognition r(aText);
  TTreeBuilder b(r.Tokens());
  r.Parser().Walk(b);
  const TTreeBuilder::TNode* n = Find(b.Root, aRule);
  return n ? Print(*n, true) : "(no " + aRule + ")";
}

TEST(SqlGrammar, ShapesOfExpressions) {
  struct Case {
    const char* Text;
    const char* Rule;
    const char* Shape;
  } cases[] = {
      {"SELECT a + b * c FROM t", "ValueExpression", "ValueExpression(a + Term(b * c))"},
      {"SELECT (a + b) * c FROM t", "Term", "Term(ParenthesizedFactor(( ValueExpression(a + b) )) * c)"},
      {"SELECT a - -1 FROM t", "ValueExpression", "ValueExpression(a - Factor(- 1))"},
      {"SELECT a || b - c FROM t", "ValueExpression", "ValueExpression(a || b - c)"},
      {"SELECT x NOT BETWEEN 1 AND 2 AND y = 3 FROM t", "ConditionTerm",
       "ConditionTerm(ConditionPrimary(x NOT BetweenPredicate(BETWEEN 1 AND 2)) AND ConditionPrimary(y Comparison(= 3)))"},
      {"SELECT NOT a OR b AND c FROM t", "ConditionExpression",
       "ConditionExpression(ConditionFactor(NOT a) OR ConditionTerm(b AND c))"},
      {"SELECT CASE WHEN a THEN NULL END FROM t", "CaseBody", "CaseBody(SearchedWhen(WHEN a THEN NULL) END)"},
      {"SELECT CASE x WHEN 1 THEN 2 WHEN 3 THEN 4 ELSE 5 END FROM t", "CaseBody",
       "CaseBody(x SimpleWhenList(SimpleWhen(WHEN 1 THEN 2) SimpleWhen(WHEN 3 THEN 4)) ELSE 5 END)"},
      {"SELECT 'ab' 'cd' FROM t", "StringLiteral", "StringLiteral('ab' 'cd')"},
      {"SELECT N'ab' FROM t", "StringLiteral", "StringLiteral(N 'ab')"},
      {"SELECT N FROM t", "ColumnOrFunction", "ColumnOrFunction(N)"},
      {"SELECT CURRENT_DATE FROM t", "ColumnOrFunction", "ColumnOrFunction(CURRENT_DATE)"},
      {"SELECT f(1, x.y) FROM t", "ColumnOrFunction", "ColumnOrFunction(f FieldArguments(( ArgumentList(1 , ColumnOrFunction(x . y)) )))"},
      {"SELECT t.* FROM t", "ColumnOrFunction", "ColumnOrFunction(t . *)"},
      {"SELECT db.t.c FROM t", "ColumnOrFunction", "ColumnOrFunction(db . t . c)"},
      {"SELECT COUNT(*) FROM t", "Aggregate", "Aggregate(COUNT ( * ))"},
      {"SELECT x FROM t WHERE x IS NOT NULL", "IsPredicate", "IsPredicate(IS NOT NULL)"},
      {"SELECT x FROM t WHERE x % 'ab'", "Comparison", "Comparison(% 'ab')"},
      {"SELECT x FROM t WHERE CONTAINS(idx, )", "ContainsPredicate", "ContainsPredicate(CONTAINS ( idx , ))"},
      {"SELECT INTERVAL '1' DAY TO HOUR FROM t", "IntervalLiteral", "IntervalLiteral(INTERVAL '1' DAY TO HOUR)"},
      {"SELECT CAST(a AS NCHAR LARGE OBJECT) FROM t", "NationalCharacterType",
       "NationalCharacterType(NCHAR LARGE OBJECT)"},
      {"SELECT CAST(a AS NATIONAL CHARACTER LARGE OBJECT(5)) FROM t", "NationalCharacterType",
       "NationalCharacterType(NATIONAL CHARACTER LARGE OBJECT LobLength(( 5 )))"},
      {"SELECT CAST(a AS NCHAR(4)) FROM t", "NationalCharacterType", "NationalCharacterType(NCHAR StringLength(( 4 )))"},
      {"SELECT CAST(a AS CHAR LARGE OBJECT) FROM t", "CharacterType", "CharacterType(CHAR LARGE OBJECT)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Shape(c.Text, c.Rule), c.Shape) << c.Text;
}

TEST(SqlGrammar, ShapesOfQueriesAndStatements) {
  struct Case {
    const char* Text;
    const char* Rule;
    const char* Shape;
  } cases[] = {
      {"SELECT a FROM t INTERSECT SELECT a FROM u UNION SELECT b FROM v", "QueryExpression",
       "QueryExpression(QueryTerm(QueryBlock(SELECT a FROM t) INTERSECT QueryBlock(SELECT a FROM u)) "
       "UNION QueryBlock(SELECT b FROM v))"},
      {"SELECT * FROM a JOIN b ON x JOIN c ON y", "JoinedTable",
       "JoinedTable(a JoinClause(JOIN b ON x) JoinClause(JOIN c ON y))"},
      {"SELECT * FROM t1 JOIN t2 ON x", "FromItem", "FromItem(JoinedTable(t1 JoinClause(JOIN t2 ON x)))"},
      {"SELECT * FROM (SELECT a FROM t) AS d (x)", "FromItem",
       "FromItem(JoinedOrNested(NestedQuery(( QueryBlock(SELECT a FROM t) )) TableAlias(AS d)) "
       "ColumnListClause(( x )))"},
      {"SELECT * FROM t", "FromItem", "FromItem(t)"},
      {"SELECT TOP 5, 10 * FROM t", "QueryBlock", "QueryBlock(SELECT TOP 5 , 10 * FROM t)"},
      {"SELECT a = b FROM t", "Selection", "Selection(ConditionPrimary(a Comparison(= b)))"},
      {"t1 JOIN t2 ON x", "Statement", "Statement(JoinedTable(t1 JoinClause(JOIN t2 ON x)))"},
      {"OPEN(1)", "Statement", "Statement(FunctionCallStatement(OPEN ( 1 )))"},
      {"OPEN c", "Statement", "Statement(OpenStatement(OPEN c))"},
      {"LOGMESSAGE('x')", "Statement", "Statement(LogStatement(LOGMESSAGE ( 'x' )))"},
      {"USE(1)", "Statement", "Statement(FunctionCallStatement(USE ( 1 )))"},
      {"RETURN (SELECT x FROM t)", "ReturnStatement",
       "ReturnStatement(RETURN ParenthesizedFactor(( QueryBlock(SELECT x FROM t) )))"},
      {"RETURN SELECT x FROM t", "ReturnStatement", "ReturnStatement(RETURN QueryBlock(SELECT x FROM t))"},
      {"SET PASSWORDS 'a'", "Statement", "Statement(SetPasswords(SET PASSWORDS 'a'))"},
      {"#L + #T 10 SELECT a FROM t", "SqlScript",
       "SqlScript(LoggingDirective(#L +) TimeoutDirective(#T 10) QueryBlock(SELECT a FROM t))"},
      {"SELECT #L FROM #T", "QueryBlock", "QueryBlock(SELECT #L FROM #T)"},
      {";;", "SqlScript", "SqlScript(; ;)"},  // the end of the text is an empty token
  };
  for (const Case& c : cases) EXPECT_EQ(Shape(c.Text, c.Rule), c.Shape) << c.Text;
}

// ---- Driver ---------------------------------------------------------------------------------------

std::string Refusal(const std::u16string& aText, TnxSqlStartRule aStart = TnxSqlStartRule::Script,
                    TnxSqlErrorForm aForm = TnxSqlErrorForm::Full) {
  try {
    TnxSqlRecognition r(aText, aStart, aForm);
    return "accepted";
  } catch (const EnxInternalSQLException& e) {
    return e.ErrorString();
  }
}

TEST(SqlParser, EmptyTextsAndRepeatedParses) {
  for (const char16_t* t : {u"", u";", u";;;", u"  -- nothing\n", u"/* x */"}) {
    EXPECT_EQ(Refusal(t), "accepted") << Utf16ToUtf8(t);
  }
  const std::u16string text = u"SELECT a FROM t";
  auto tokens = nxSqlTokenize(text);
  TnxSQLParser p(tokens.get());
  TCoverage c;
  EXPECT_THROW(p.Walk(c), Exception);  // nothing recognised yet
  EXPECT_TRUE(p.Parse());
  const int codes = p.CodeCount();
  EXPECT_TRUE(p.Parse());
  EXPECT_EQ(p.CodeCount(), codes);
  p.Walk(c);
  p.Walk(c);  // the codes stay for as many replays as wanted
  EXPECT_EQ(c.Rules[TnxSqlGrammar::rQueryBlock], 2);
  // The same parser refuses another start rule's text and accepts its own again afterwards.
  const std::u16string bad = u"SELECT FROM";
  auto badTokens = nxSqlTokenize(bad);
  TnxSQLParser q(badTokens.get());
  EXPECT_FALSE(q.Parse());
  EXPECT_FALSE(q.Matched());
  EXPECT_THROW(q.Walk(c), Exception);
  EXPECT_EQ(q.FailedTokenIndex(), 1);
}

TEST(SqlParser, FormsOfTheSyntaxError) {
  // At the end of the text: its place, and nothing found.
  EXPECT_EQ(Refusal(u"DROP INDEX i"), "Syntax error at line 1 pos 13: '.' expected: ");
  EXPECT_EQ(Refusal(u"DROP INDEX i", TnxSqlStartRule::Script, TnxSqlErrorForm::Short),
            "Syntax error at line 1 pos 13: '.' expected");
  // The function hint is put in front only in the full form.
  const std::string full = Refusal(u"SELECT a FROM t WHERE");
  const std::string shortForm = Refusal(u"SELECT a FROM t WHERE", TnxSqlStartRule::Script, TnxSqlErrorForm::Short);
  EXPECT_EQ(full.rfind("Syntax error at line 1 pos 22: <builtin_function>, <stored_function>, '(', ", 0), 0u) << full;
  EXPECT_EQ(shortForm.rfind("Syntax error at line 1 pos 22: '(', ", 0), 0u) << shortForm;
  EXPECT_EQ(shortForm.substr(shortForm.size() - 9), " expected");
  // Without SUBSTRING among the expected tokens there is no hint.
  EXPECT_EQ(Refusal(u"FETCH FROM c INTO"), "Syntax error at line 1 pos 18: <identifier> expected: ");
}

TEST(SqlParser, WrappedConditionsAreOneSelect) {
  struct Case {
    const char16_t* Condition;
    const char* Result;
  } cases[] = {
      {u"a = 1", "accepted"},
      {u"ID IN (SELECT Objekt FROM Udrzba) AND Druh LIKE 'A%'", "accepted"},
      {u"(a = 1) OR EXISTS (SELECT * FROM u WHERE u.b = x.b)", "accepted"},
      {u"a = 1; DROP TABLE t", "Syntax error at line 1 pos 30: <eof> expected: DROP"},
      {u"a = 1;", "Syntax error at line 1 pos 29: <eof> expected: ;"},
      {u"a = 1\n; DELETE FROM t", "Syntax error at line 2 pos 3: <eof> expected: DELETE"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Refusal(nxSqlWrapCondition(c.Condition), TnxSqlStartRule::WrappedCondition), c.Result)
        << Utf16ToUtf8(c.Condition);
  EXPECT_EQ(nxSqlWrapCondition(u"a = 1"), u"SELECT * FROM x WHERE a = 1;");
  // The script start takes the same texts as two statements.
  EXPECT_EQ(Refusal(nxSqlWrapCondition(u"a = 1; DROP TABLE t")), "accepted");
}

std::string Nested(int aDepth, const std::string& aOpen, const std::string& aInner, const std::string& aClose) {
  std::string s;
  for (int i = 0; i < aDepth; ++i) s += aOpen;
  s += aInner;
  for (int i = 0; i < aDepth; ++i) s += aClose;
  return s;
}

TEST(SqlParser, NestingWithinTheMarkStack) {
  // Forty levels of parentheses and of derived tables are recognised.
  const std::string expr = "SELECT " + Nested(40, "(", "a + 1", ")") + " FROM t";
  const std::string derived = "SELECT * FROM " + Nested(40, "(SELECT * FROM ", "t", ") d") + " WHERE b = 1";
  const std::string joins = "SELECT * FROM " + Nested(40, "(t JOIN ", "u", " ON c = d)");
  for (const std::string& t : {expr, derived, joins}) {
    TnxSqlRecognition r(t);
    TCoverage c;
    r.Parser().Walk(c);
    EXPECT_EQ(c.Tokens, r.Tokens().TokenCount());
  }
  // Deeper than the marks hold: Parse fails without raising, and says why.
  const std::u16string deep = Utf8ToUtf16("SELECT " + Nested(400, "(", "a", ")") + " FROM t");
  auto tokens = nxSqlTokenize(deep);
  TnxSQLParser p(tokens.get());
  EXPECT_FALSE(p.Parse());
  EXPECT_TRUE(p.StackOverflowed());
  const std::string msg = nxSqlSyntaxErrorText(p, TnxSqlErrorForm::Full);
  EXPECT_EQ(msg.rfind("Syntax error at line 1 pos ", 0), 0u) << msg;
  EXPECT_NE(msg.find(": nesting too deep"), std::string::npos) << msg;
  // A text that failed by overflow leaves no codes to replay; the next text parses as before.
  TCoverage c;
  EXPECT_THROW(p.Walk(c), Exception);
  const std::u16string ok = u"SELECT (((a))) FROM t";
  auto okTokens = nxSqlTokenize(ok);
  TnxSQLParser q(okTokens.get());
  EXPECT_TRUE(q.Parse());
  EXPECT_FALSE(q.StackOverflowed());
}

}  // namespace
}  // namespace korvi
