// Predicates: the LIKE matcher (lead, trail and floating pieces, escapes, case), LIKE over a
// column with its prefix relation, IN lists with NULL items, BETWEEN, IS, and SIMILAR TO with the
// limits that stop a runaway pattern.

#include "engine/sqleval/tests/EvalTestKit.h"
#include "rtl/CodePage.h"

using namespace korvi;
using namespace korvi::test;

TEST(SqlEvalLike, PatternMatcher) {
  struct {
    const char* pattern;
    const char* escape;
    bool ignoreCase;
    const char* text;
    bool match;
  } cases[] = {
      {"%", "", false, "", true},
      {"%%", "", false, "", true},  // only wildcards: the empty text matches
      {"", "", false, "", true},
      {"", "", false, "a", false},
      {"a%", "", false, "abc", true},
      {"%c", "", false, "abc", true},
      {"a%c", "", false, "ac", true},
      {"ab%bc", "", false, "abc", false},  // lead and trail may not overlap
      {"a_c", "", false, "abc", true},
      {"a_c", "", false, "ac", false},
      {"ab_%x%%y_", "", false, "abQzzxzzyZ", true},
      {"ab_%x%%y_", "", false, "abQzzzzyZ", false},
      {"%b_d%", "", false, "abcde", true},
      {"%b_d%", "", false, "abde", false},
      {"100!%", "!", false, "100%", true},
      {"100!%", "!", false, "1000", false},
      {"a!_c", "!", false, "a_c", true},
      {"a!_c", "!", false, "abc", false},
      {"a!!c", "!", false, "a!c", true},
      {"%!%%", "!", false, "50% off", true},
      // Escapes are read from the right: an escape that another escape stands before is passed
      // over at first, so two escapes before "%" are one literal escape and a wildcard, three are
      // two literal escapes and a wildcard, four three and a wildcard.
      {"a\\\\%", "\\", false, "a\\bc", true},
      {"a\\%c", "\\", false, "a%c", true},
      {"a\\%c", "\\", false, "abc", false},
      {"a!!", "!", false, "a!", true},
      {"!!%", "!", false, "!x", true},
      {"!!!%", "!", false, "!!x", true},
      {"!!!%", "!", false, "!%", false},
      {"!!!!%", "!", false, "!!!", true},
      {"!!!!%", "!", false, "!!", false},
      {"a!", "!", false, "a!", true},  // an escape at the very end stands for itself
      {"LÍPA%", "", true, "lípa srdčitá", true},
      {"lípa", "", false, "Lípa", false},
      {"%čá%", "", true, "ČÁRKA", true},
      {"_", "", false, "ř", true},  // one character, however many bytes
  };
  for (auto& k : cases) {
    TnxSqlLikePattern p(k.pattern, k.escape, k.ignoreCase);
    EXPECT_EQ(p.Find(TVariant(std::string(k.text))), k.match) << k.pattern << " on " << k.text;
  }
  EXPECT_THROW(TnxSqlLikePattern("a", "ab", false), EnxInternalSQLException);
  TnxSqlLikePattern prefix("Lí_a%", "", false);
  EXPECT_EQ(prefix.Prefix(), "Lí");
  EXPECT_FALSE(prefix.IsExact());
  EXPECT_TRUE(TnxSqlLikePattern("abc", "", false).IsExact());
}

// A narrow text read from its record is matched on its Windows-1250 bytes when the pattern allows
// it: every answer must be the character matcher's, lead, trail and pieces that could overlap,
// escapes and characters whose byte differs from their UTF-8 included.
TEST(SqlEvalLike, Cp1250BytesGiveTheCharacterAnswer) {
  const char* patterns[] = {"%77%", "t1%",  "%3",    "t%7%7", "%aa%aa%", "ab%bc", "a%c%c", "%%",   "",
                            "%",    "abc",  "%!%%",  "100!%", "%ťuk%ťuk", "Ť%k",  "%„%“%", "%€",   "%!!%"};
  std::vector<std::string> texts = {"",     "t77",  "t177", "t7",  "t1773", "abc", "abbc", "aXbc", "acc",  "a", "aa", "aaa",
                                    "aaaa", "100%", "1000", "!",   "50% €", "Ťuk ťuk ťuk", "ťuk", "„x“", "x“„", "t 7 x 7"};
  // Short texts and long ones are searched differently: pieces at either end of texts about the
  // length where the search changes, and a near miss just before the end.
  for (std::size_t n : {62, 63, 64, 65, 200})
    for (const char* piece : {"77", "aa", "ťuk", "7"}) {
      texts.push_back(std::string(piece) + std::string(n, 'x'));
      texts.push_back(std::string(n, 'x') + piece);
      texts.push_back(std::string(n, '7') + "a");
    }
  for (const char* pattern : patterns) {
    TnxSqlLikePattern p(pattern, "!", false);
    ASSERT_TRUE(p.HasCp1250Form()) << pattern;
    for (const std::string& text : texts) {
      const std::string bytes = Utf8ToCp1250(text);
      EXPECT_EQ(p.FindInCp1250(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                p.Find(TVariant(text)))
          << pattern << " on " << text;
    }
  }
  // Patterns the bytes cannot answer: a _ wildcard, IGNORE CASE, a character Windows-1250 lacks.
  EXPECT_FALSE(TnxSqlLikePattern("%a_%", "", false).HasCp1250Form());
  EXPECT_FALSE(TnxSqlLikePattern("%a%", "", true).HasCp1250Form());
  EXPECT_FALSE(TnxSqlLikePattern("%\xE2\x88\x85%", "", false).HasCp1250Form());
  EXPECT_TRUE(TnxSqlLikePattern("%a!_%", "!", false).HasCp1250Form());  // an escaped _ is a character
}

class SqlEvalPred : public EvalFixture {
protected:
  void SetUp() override {
    EvalFixture::SetUp();
    MakeTrees({
        {1, "Lípa srdčitá", TVariant(12.5), TVariant(3LL), TVariant(), TVariant(), TVariant(true)},
        {2, "Javor", TVariant(), TVariant(7LL), TVariant(), TVariant(), TVariant(false)},
        {3, nullptr, TVariant(3.0), TVariant(), TVariant(), TVariant(), TVariant()},
        {4, "lípa malolistá", TVariant(5.0), TVariant(5LL), TVariant(), TVariant(), TVariant(true)},
    });
  }
  TnxSqlCondExp* Like(TnxSqlSimpleExpression* e, const std::string& pattern, bool ignoreCase = false,
                      bool negated = false, const char* escape = nullptr) {
    auto* p = new TnxSqlCPLike(nullptr);
    p->SetOperands(e, Str(pattern), escape ? Str(escape) : nullptr);
    p->FIgnoreCase = ignoreCase;
    p->FNegated = negated;
    return Adopt(Pred(p));
  }
  TnxSqlCondExp* In(TnxSqlSimpleExpression* e, std::vector<TnxSqlSimpleExpression*> items, bool negated = false) {
    auto* in = new TnxSqlInSimple(nullptr);
    for (auto* i : items) in->List()->Add(i);
    in->FNegated = negated;
    auto* p = new TnxSqlCPIn(nullptr);
    p->SetOperands(e, in);
    return Adopt(Pred(p));
  }
};

TEST_F(SqlEvalPred, LikeOverAColumn) {
  const TnxSqlTriStateBool U = tsbUnknown, F = tsbFalse, T = tsbTrue;
  EXPECT_EQ(Truths(Like(Col("Name"), "Lípa%")), (std::vector<TnxSqlTriStateBool>{T, F, U, F}));
  EXPECT_EQ(Truths(Like(Col("Name"), "lípa%", true)), (std::vector<TnxSqlTriStateBool>{T, F, U, T}));
  EXPECT_EQ(Truths(Like(Col("Name"), "%á", false, true)), (std::vector<TnxSqlTriStateBool>{F, T, U, F}));
  TnxSqlContext c(Proxy, 0, nullptr);
  // UPPER(x) LIKE p becomes x LIKE p IGNORE CASE, selecting the same rows.
  auto* up = new TnxSqlsfUpperLower(nullptr);
  up->FArg1 = Col("Name");
  up->FArg1->SetParent(up);
  auto* upper = Like(Func(up), "LÍPA%");
  auto before = Truths(upper);
  EXPECT_EQ(before, (std::vector<TnxSqlTriStateBool>{T, F, U, T}));
  while (upper->Simplify(&c)) {
  }
  EXPECT_EQ(upper->ToString(), " Name LIKE 'LÍPA%' IGNORE CASE");
  EXPECT_EQ(Truths(upper), before);
  // A pattern with lower-case letters is left alone: UPPER(x) never matches it, x IGNORE CASE would.
  auto* up2 = new TnxSqlsfUpperLower(nullptr);
  up2->FArg1 = Col("Name");
  up2->FArg1->SetParent(up2);
  auto* lower = Like(Func(up2), "lípa%");
  EXPECT_FALSE(lower->Simplify(&c));
  EXPECT_EQ(Truths(lower), (std::vector<TnxSqlTriStateBool>{F, F, U, F}));
  // A Null pattern or escape is the conversion's error, not an unknown test; a Null tested value
  // is unknown before the pattern is read.
  auto* columnPattern = new TnxSqlCPLike(nullptr);
  columnPattern->SetOperands(Str("Javor"), Col("Name"), nullptr);
  auto* byColumn = Adopt(Pred(columnPattern));
  EXPECT_EQ(ErrorOf([&] { Truths(byColumn); }), "Could not convert variant of type (Null) into type (String)");
  auto* selfPattern = new TnxSqlCPLike(nullptr);
  selfPattern->SetOperands(Col("Name"), Col("Name"), nullptr);
  EXPECT_EQ(Truths(Adopt(Pred(selfPattern))), (std::vector<TnxSqlTriStateBool>{T, T, U, T}));
  auto* nullEscape = new TnxSqlCPLike(nullptr);
  nullEscape->SetOperands(Col("Name"), Str("J%"), Null());
  auto* byEscape = Adopt(Pred(nullEscape));
  EXPECT_EQ(ErrorOf([&] { Truths(byEscape); }), "Could not convert variant of type (Null) into type (String)");
  auto* numeric = Like(Col("Big"), "1%");
  EXPECT_EQ(ErrorOf([&] { numeric->AsBoolean(&c); }),
            "Error in statement: The LIKE operator cannot be applied to columns of type Int64");
  // The prefix relation for an index range.
  struct {
    TnxSqlCondExp* cond;
    bool relation;
    TnxSqlRelOp op;
    const char* arg;
  } rel[] = {{Like(Col("Name"), "Lí%"), true, roBeginsWith, " 'Lí'"},
             {Like(Col("Name"), "Javor"), true, roEQ, " 'Javor'"},
             {Like(Col("Name"), "Ja_or%"), true, roBeginsWith, " 'Ja'"},
             {Like(Col("Name"), "%or"), false, roNone, ""},
             {Like(Col("Name"), "Ja%", false, true), true, roDoesNotBeginWith, " 'Ja'"},
             {Like(Col("Name"), "Ja%", true), false, roNone, ""}};
  for (auto& k : rel) {
    TnxSqlFieldProxy* f = nullptr;
    TnxSqlRelOp op = roNone;
    TnxSqlNode* arg = nullptr;
    bool nt = false;
    bool r = k.cond->CondTerm(0)->CondFactor(0)->IsRelationTo(&c, Table.get(), f, op, arg, nt);
    EXPECT_EQ(r, k.relation) << k.cond->ToString();
    if (r) {
      EXPECT_EQ(op, k.op);
      EXPECT_EQ(arg->ToString(), k.arg);
    }
  }
}

TEST_F(SqlEvalPred, InListsAndTheirNullItems) {
  const TnxSqlTriStateBool U = tsbUnknown, F = tsbFalse, T = tsbTrue;
  // Big: 3, 7, Null, 5. A NULL item never matches, as written.
  EXPECT_EQ(Truths(In(Col("Big"), {Int(1), Null(), Int(7)})), (std::vector<TnxSqlTriStateBool>{F, T, U, F}));
  EXPECT_EQ(Truths(In(Col("Big"), {Int(1), Null()}, true)), (std::vector<TnxSqlTriStateBool>{T, T, U, T}));
  EXPECT_EQ(Truths(In(Col("Name"), {Str("Javor"), Str("Buk")})), (std::vector<TnxSqlTriStateBool>{F, T, U, F}));
  // A long constant list is looked up by hash and gives the same rows.
  std::vector<TnxSqlSimpleExpression*> many;
  for (int i = 5; i < 105; ++i) many.push_back(Int(i));
  EXPECT_EQ(Truths(In(Col("Big"), many)), (std::vector<TnxSqlTriStateBool>{F, T, U, T}));
  std::vector<TnxSqlSimpleExpression*> names;
  for (const char* n : {"a", "b", "c", "d", "e", "f", "g", "Javor", "lípa malolistá"}) names.push_back(Str(n));
  EXPECT_EQ(Truths(In(Col("Name"), names)), (std::vector<TnxSqlTriStateBool>{F, T, U, T}));
  auto* e = In(Col("Big"), {Int(1), Int(2)}, true);
  EXPECT_EQ(e->ToString(), " Big NOT IN ( 1, 2)");
  auto back = RoundTrip(e, Scope);
  EXPECT_TRUE(back->Equals(e));
}

TEST_F(SqlEvalPred, BetweenAndIs) {
  const TnxSqlTriStateBool U = tsbUnknown, F = tsbFalse, T = tsbTrue;
  auto between = [&](TnxSqlSimpleExpression* lo, TnxSqlSimpleExpression* hi, bool neg) {
    auto* b = new TnxSqlCPBetween(nullptr);
    b->SetOperands(Col("Big"), lo, hi);
    b->FNegated = neg;
    return Adopt(Pred(b));
  };
  EXPECT_EQ(Truths(between(Int(3), Int(5), false)), (std::vector<TnxSqlTriStateBool>{T, F, U, T}));
  EXPECT_EQ(Truths(between(Int(3), Int(5), true)), (std::vector<TnxSqlTriStateBool>{F, T, U, F}));
  EXPECT_EQ(Truths(between(Int(3), Col("Height"), false)), (std::vector<TnxSqlTriStateBool>{T, U, U, T}));
  struct {
    TnxSqlIsOp op;
    bool negated;
    std::vector<TnxSqlTriStateBool> rows;  // Healthy: true, false, Null, true
  } is[] = {
      {ioNull, false, {F, F, T, F}},  {ioNull, true, {T, T, F, T}},   {ioTrue, false, {T, F, F, T}},
      {ioTrue, true, {F, T, T, F}},   {ioFalse, false, {F, T, F, F}}, {ioFalse, true, {T, F, T, T}},
      {ioUnknown, false, {F, F, T, F}}, {ioUnknown, true, {T, T, F, T}},
  };
  for (auto& k : is) {
    auto* p = new TnxSqlCPIs(nullptr);
    p->SetSimpleExp(Col("Healthy"));
    p->FIsOp = k.op;
    p->FUnaryNot = k.negated;
    auto* c = Adopt(Pred(p));
    EXPECT_EQ(Truths(c), k.rows) << c->ToString();
    auto back = RoundTrip(c, Scope);
    EXPECT_TRUE(back->Equals(c));
  }
  auto* p = new TnxSqlCPIs(nullptr);
  p->SetSimpleExp(Col("Big"));
  p->FIsOp = ioUnknown;
  auto* bad = Adopt(Pred(p));
  TnxSqlContext c(Proxy, 0, nullptr);
  EXPECT_EQ(ErrorOf([&] { bad->AsBoolean(&c); }),
            "Type mismatch. IS UNKNOWN may only be used in connection with Boolean expression");
}

TEST_F(SqlEvalPred, SimilarWithLimits) {
  const TnxSqlTriStateBool U = tsbUnknown, F = tsbFalse, T = tsbTrue;
  auto similar = [&](TnxSqlSimpleExpression* e, const std::string& pattern, bool ic) {
    auto* p = new TnxSqlCPSimilar(nullptr);
    p->SetOperands(e, Str(pattern));
    p->FIgnoreCase = ic;
    return Adopt(Pred(p));
  };
  EXPECT_EQ(Truths(similar(Col("Name"), "^L.pa\\s", false)), (std::vector<TnxSqlTriStateBool>{T, F, U, F}));
  EXPECT_EQ(Truths(similar(Col("Name"), "^LÍPA", true)), (std::vector<TnxSqlTriStateBool>{T, F, U, T}));
  TnxSqlContext c(Proxy, 0, nullptr);
  auto* invalid = similar(Str("abc"), "(", false);
  EXPECT_NE(ErrorOf([&] { invalid->AsBoolean(&c); }).find("Invalid regular expression"), std::string::npos);
  // A pattern with catastrophic backtracking ends in an SQL error, not in a hung engine.
  nxSqlSetRegExLimits(10000, 1000);
  auto* runaway = similar(Str(std::string(40, 'a') + "!"), "^(a+)+$", false);
  EXPECT_NE(ErrorOf([&] { runaway->AsBoolean(&c); }).find("Regular expression search failed"), std::string::npos);
  nxSqlSetRegExLimits(1000000, 1000);
}
