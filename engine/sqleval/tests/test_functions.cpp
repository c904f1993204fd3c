// Scalar functions (POSITION, SUBSTRING and OVERLAY in all their forms, TRIM, CHAR_LENGTH,
// OCTET_LENGTH, UPPER, LOWER), CASE, COALESCE, NULLIF, CAST and EXTRACT, and the aggregates with
// their counters.

#include "engine/sqleval/tests/EvalTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

TnxSqlSimpleExpression* Substr(TnxSqlSimpleExpression* s, TnxSqlSimpleExpression* from, TnxSqlSimpleExpression* n,
                               TnxSqlDirection fromDir = dirLeft, bool to = false, TnxSqlDirection nDir = dirLeft) {
  auto* f = new TnxSqlsfSubString(nullptr);
  f->FArg1 = s;
  f->FArg2 = from;
  f->FArg3 = n;
  for (auto* a : {s, from, n})
    if (a) a->SetParent(f);
  f->FFromDirection = fromDir;
  f->FArg3IsTo = to;
  f->FArg3Direction = n ? nDir : fromDir;
  return Func(f);
}

std::string Text(TnxSqlExprNode* e, TnxSqlContext* c) {
  std::string err = ErrorOf([&] { e->GetValue(c); });
  if (!err.empty()) return err;
  TVariant v = e->GetValue(c);
  return v.IsNull() ? "<null>" : VarToStr(v);
}

}  // namespace

class SqlEvalFunc : public EvalFixture {
protected:
  void SetUp() override {
    EvalFixture::SetUp();
    MakeTrees({
        {1, "Lípa", TVariant(12.5), TVariant(3LL), TVariant::FromCurrency(10000), TVariant(), TVariant(true)},
        {2, "Javor", TVariant(1.0), TVariant(1LL), TVariant::FromCurrency(20000), TVariant(), TVariant(false)},
        {3, nullptr, TVariant(), TVariant(), TVariant(), TVariant(), TVariant()},
        {4, "Buk", TVariant(2.0), TVariant(2147483647LL), TVariant(), TVariant(), TVariant(true)},
        {5, "Javor", TVariant(4.0), TVariant(2LL), TVariant(), TVariant(), TVariant(true)},
    });
  }
  TnxSqlContext C{nullptr, 0, nullptr};
};

TEST_F(SqlEvalFunc, SubstringForms) {
  struct {
    TnxSqlSimpleExpression* e;
    const char* result;
  } cases[] = {
      {Substr(Str("abcdef"), Int(3), nullptr), "cdef"},
      {Substr(Str("abcdef"), Int(3), Int(2)), "cd"},
      {Substr(Str("abcdef"), Int(3), Int(4), dirLeft, true), "cd"},
      {Substr(Str("abcdef"), Int(5), Int(2), dirLeft, false, dirLeft), "ef"},
      {Substr(Str("abcdef"), Int(5), Int(2), dirLeft, false, dirRight), "de"},
      {Substr(Str("abcdef"), Int(2), Int(2), dirLeft, true, dirRight), "bcde"},
      {Substr(Str("abcdef"), Int(10), nullptr), ""},
      {Substr(Str("abcdef"), Int(0), Int(2)), "a"},
      {Substr(Str("abcdef"), Int(-1), Int(3)), "a"},
      {Substr(Str("abcdef"), Int(2), Int(-1)), ""},
      {Substr(Str("abcdef"), Int(2), nullptr, dirRight), "abcde"},
      {Substr(Str("abcdef"), Int(2), Int(1), dirRight, false, dirRight), "e"},
      {Substr(Str("abcdef"), Int(1), Int(3), dirRight, false, dirRight), "def"},
      {Substr(Str("abcdef"), Int(2), Int(2), dirRight, false, dirLeft), "ef"},
      {Substr(Str("žluťoučký"), Int(2), Int(3)), "luť"},
      {Substr(Null(), Int(2), Int(3)), "<null>"},
  };
  C.AllowNull = true;
  for (auto& k : cases) {
    auto* e = Adopt(k.e);
    EXPECT_EQ(Text(e, &C), k.result) << e->ToString();
    auto back = RoundTrip(e, Scope);
    EXPECT_TRUE(back->Equals(e)) << e->ToString();
  }
}

TEST_F(SqlEvalFunc, SimilarSubstringAndOverlay) {
  auto similar = [](const char* text, const char* pattern, TnxSqlSimpleExpression* group) {
    auto* f = new TnxSqlsfSubString(nullptr);
    f->FArg1 = Str(text);
    f->FArg2 = Str(pattern);
    f->FArg3 = group;
    f->FArg2IsSimilar = true;
    for (auto* a : {f->FArg1, f->FArg2, f->FArg3})
      if (a) a->SetParent(f);
    return Func(f);
  };
  auto overlay = [](const char* text, const char* placing, long long from, long long n) {
    auto* f = new TnxSqlsfOverlay(nullptr);
    f->FArg1 = Str(text);
    f->FArgPlacing = Str(placing);
    f->FArg2 = Int(from);
    f->FArg3 = n >= 0 ? Int(n) : nullptr;
    for (auto* a : {f->FArg1, f->FArgPlacing, f->FArg2, f->FArg3})
      if (a) a->SetParent(f);
    return Func(f);
  };
  auto component = [](TnxSqlSimpleExpression* d, TnxSqlSimpleExpression* v, TnxSqlIntervalDef part) {
    auto* f = new TnxSqlsfOverlay(nullptr);
    f->FArg1 = d;
    f->FArgPlacing = v;
    f->FDateTimeComponent = part;
    d->SetParent(f);
    v->SetParent(f);
    return Func(f);
  };
  struct {
    TnxSqlSimpleExpression* e;
    const char* result;
  } cases[] = {
      {similar("abc123def", "[0-9]+", nullptr), "123"},
      {similar("abc123def", "c([0-9])", Int(1)), "1"},
      {similar("abc123def", "(?<n>d.f)", Str("n")), "def"},
      {similar("abcdef", "[0-9]", nullptr), "abcdef"},
      {overlay("abcdef", "XY", 2, 3), "aXYef"},
      {overlay("abcdef", "XY", 2, -1), "aXYdef"},
      {component(DateLit("'2020-02-29'"), Int(2021), iYear), "28.02.2021"},
      {component(DateLit("'2021-01-31'"), Int(2), iMonth), "28.02.2021"},
  };
  for (auto& k : cases) {
    auto* e = Adopt(k.e);
    EXPECT_EQ(Text(e, &C), k.result) << e->ToString();
    auto back = RoundTrip(e, Scope);
    EXPECT_TRUE(back->Equals(e)) << e->ToString();
  }
}

TEST_F(SqlEvalFunc, TrimPositionLengthsAndCase) {
  auto trim = [](TnxSqlSimpleExpression* c, TnxSqlSimpleExpression* s, TnxSqlLTB side) {
    auto* f = new TnxSqlsfTrim(nullptr);
    f->FArg1 = c;
    f->FArg2 = s;
    for (auto* a : {c, s})
      if (a) a->SetParent(f);
    f->FLTB = side;
    return Func(f);
  };
  auto position = [](TnxSqlSimpleExpression* a, TnxSqlSimpleExpression* b) {
    auto* f = new TnxSqlsfPosition(nullptr);
    f->FArg1 = a;
    f->FArg2 = b;
    a->SetParent(f);
    b->SetParent(f);
    return Func(f);
  };
  auto charLen = [](TnxSqlSimpleExpression* a) {
    auto* f = new TnxSqlsfCharLen(nullptr);
    f->FArg1 = a;
    a->SetParent(f);
    return Func(f);
  };
  auto octetLen = [](TnxSqlSimpleExpression* a) {
    auto* f = new TnxSqlsfOctetLen(nullptr);
    f->FArg1 = a;
    a->SetParent(f);
    return Func(f);
  };
  auto upper = [](TnxSqlSimpleExpression* a, bool up) {
    auto* f = new TnxSqlsfUpperLower(nullptr);
    f->FArg1 = a;
    f->FUpper = up;
    a->SetParent(f);
    return Func(f);
  };
  auto blob = [] {
    auto* l = new TnxSqlBlobLiteral(nullptr);
    l->AddValueNewFormat("'0102030405'");
    return Lit(l);
  };
  C.AllowNull = true;
  struct {
    TnxSqlSimpleExpression* e;
    const char* result;
  } cases[] = {
      {trim(nullptr, Str("  ab  "), ltbBoth), "ab"},
      {trim(Str("x"), Str("xxaxx"), ltbLeading), "axx"},
      {trim(Str(" "), Str("a   "), ltbTrailing), "a"},
      {trim(nullptr, Str("  a "), ltbLeading), "a "},  // TRIM(LEADING FROM s)
      {trim(Str("x"), Null(), ltbBoth), ""},
      {trim(Null(), Str("abc"), ltbBoth), "<null>"},
      {trim(Str("xy"), Str("xxaxx"), ltbBoth),
       "Error in statement: Type mismatch in Trim. First parameter character must be of type CHAR or a string of "
       "length 1! [ TRIM(BOTH 'xy' FROM 'xxaxx')]"},
      {position(Str("c"), Str("abcabc")), "3"},
      {position(Str(""), Str("abc")), "1"},
      {position(Str("x"), Null()), "0"},
      {position(Str("č"), Str("příčina")), "4"},
      {charLen(Str("abc")), "3"},
      {charLen(Str("žluťoučký")), "9"},
      {charLen(Null()), "<null>"},
      {octetLen(blob()), "5"},
      {upper(Str("žluťoučký kůň"), true), "ŽLUŤOUČKÝ KŮŇ"},
      {upper(Str("ŘEKA"), false), "řeka"},
  };
  for (auto& k : cases) {
    auto* e = Adopt(k.e);
    EXPECT_EQ(Text(e, &C), k.result) << e->ToString();
    if (std::string(k.result).rfind("Error", 0) == 0) continue;
    auto back = RoundTrip(e, Scope);
    EXPECT_TRUE(back->Equals(e)) << e->ToString();
    EXPECT_EQ(back->ToString(), e->ToString());
  }
}

TEST_F(SqlEvalFunc, CaseCoalesceNullIf) {
  // Searched CASE over the rows: Big < 3 → 'malý', Big < 100 → 'střední', else Name.
  auto* cs = new TnxSqlCaseExpression(nullptr);
  auto when = [&](TnxSqlCondExp* c, TnxSqlSimpleExpression* then) {
    auto* w = new TnxSqlCaseWhen(nullptr);
    w->FWhenCond = c;
    c->SetParent(w);
    w->FThen = then;
    then->SetParent(w);
    cs->AddWhen(w);
  };
  when(Cmp(Col("Big"), roL, Int(3)), Str("malý"));
  when(Cmp(Col("Big"), roL, Int(100)), Str("střední"));
  cs->FElse = Col("Name");
  cs->FElse->SetParent(cs);
  auto* e = Adopt(Func(cs));
  auto v = Values(e);
  std::vector<std::string> got;
  for (auto& x : v) got.push_back(x.IsNull() ? "<null>" : x.AsString());
  EXPECT_EQ(got, (std::vector<std::string>{"střední", "malý", "<null>", "Buk", "malý"}));
  auto back = RoundTrip(e, Scope);
  EXPECT_TRUE(back->Equals(e));
  // Simple CASE: the operand compared with each WHEN value.
  auto* simple = new TnxSqlCaseExpression(nullptr);
  simple->FOperand = Col("Name");
  simple->FOperand->SetParent(simple);
  auto* w = new TnxSqlCaseWhen(nullptr);
  w->FWhenValue = Str("Javor");
  w->FThen = Int(1);
  w->FWhenValue->SetParent(w);
  w->FThen->SetParent(w);
  simple->AddWhen(w);
  simple->FElse = Int(0);
  simple->FElse->SetParent(simple);
  auto* se = Adopt(Func(simple));
  std::vector<long long> ints;
  for (auto& x : Values(se)) ints.push_back(x.AsInt64());
  EXPECT_EQ(ints, (std::vector<long long>{0, 1, 0, 0, 1}));
  // Branch types that cannot be one column.
  auto* mixed = new TnxSqlCaseExpression(nullptr);
  auto* w2 = new TnxSqlCaseWhen(nullptr);
  w2->FWhenCond = Cmp(Int(1), roEQ, Int(1));
  w2->FThen = Int(1);
  w2->FWhenCond->SetParent(w2);
  w2->FThen->SetParent(w2);
  mixed->AddWhen(w2);
  mixed->FElse = Str("x");
  mixed->FElse->SetParent(mixed);
  auto* me = Adopt(Func(mixed));
  EXPECT_EQ(ErrorOf([&] { me->GetType(&C); }), "Error: Type mismatch between cases in CASE statement");

  auto* co = new TnxSqlCoalesceExpression(nullptr);
  co->List()->Add(Col("Height"));
  co->List()->Add(Flt("-1.5"));
  auto* ce = Adopt(Func(co));
  std::vector<double> heights;
  for (auto& x : Values(ce)) heights.push_back(x.AsDouble());
  EXPECT_EQ(heights, (std::vector<double>{12.5, 1.0, -1.5, 2.0, 4.0}));
  auto* ni = new TnxSqlNullIfExpression(nullptr);
  ni->FArg1 = Col("Name");
  ni->FArg2 = Str("Javor");
  ni->FArg1->SetParent(ni);
  ni->FArg2->SetParent(ni);
  auto* ne = Adopt(Func(ni));
  got.clear();
  for (auto& x : Values(ne)) got.push_back(x.IsNull() ? "<null>" : x.AsString());
  EXPECT_EQ(got, (std::vector<std::string>{"Lípa", "<null>", "<null>", "Buk", "<null>"}));
  for (TnxSqlSimpleExpression* x : {ce, ne}) {
    auto b = RoundTrip(x, Scope);
    EXPECT_TRUE(b->Equals(x)) << x->ToString();
  }
}

TEST_F(SqlEvalFunc, CastConversions) {
  auto cast = [](TnxSqlSimpleExpression* e, TnxFieldType t, int size = 0, int dec = 0) {
    auto* f = new TnxSqlCastExpression(nullptr);
    f->FArg1 = e;
    if (e) e->SetParent(f);
    f->FTargetType = t;
    f->FSize = size;
    f->FDecimals = dec;
    return Func(f);
  };
  C.AllowNull = true;
  struct {
    TnxSqlSimpleExpression* e;
    const char* result;
  } cases[] = {
      {cast(Null(), nxtInt32), "<null>"},
      {cast(Int(300), nxtByte), "Range error while casting: byte value out of range:300"},
      {cast(Int(-1), nxtWord16), "Range error while casting: word value out of range:-1"},
      {cast(Int(4294967295LL), nxtWord32), "4294967295"},
      {cast(Flt("2.9"), nxtInt32), "2"},
      {cast(Flt("-2.9"), nxtInt32), "-2"},
      {cast(Str("12"), nxtInt32), "12"},
      {cast(Str("1.5"), nxtInt32), "'1.5' is not a valid integer value"},
      {cast(Bool(true), nxtInt32), "1"},
      {cast(Str("1.25"), nxtDouble), "1,25"},
      {cast(Flt("12.5"), nxtCurrency), "12,5"},
      {cast(Int(123), nxtNullString, 2), "Error in statement: Invalid cast string data truncation"},
      {cast(Str("abcdef"), nxtNullString, 2), "ab"},
      {cast(Str("ab"), nxtNullString, 5, 1), "ab   "},
      {cast(DateLit("'2020-01-31'"), nxtNullString, 30), "DATE'2020-01-31'"},
      {cast(TimestampLit("'2020-01-31 10:20:30'"), nxtNullString, 30), "TIMESTAMP'2020-01-31 10:20:30'"},
      {cast(Str("2020-01-31"), nxtDate), "31.01.2020"},
      {cast(Str("31.1.2020"), nxtDate),
       "Error in statement: Cast error: The string \"31.1.2020\" does not represent a valid SQL date"},
      {cast(Str("12:00:00"), nxtDateTime),
       "Error in statement: Cast error: The string \"12:00:00\" does not represent a valid SQL timestamp"},
      {cast(Str("yes"), nxtBoolean), "Error in statement: Invalid cast"},
      {cast(Str("true"), nxtBoolean), "True"},
      {cast(Int(0), nxtBoolean), "False"},
      {cast(Int(5), nxtInterval), "Error in statement: Invalid cast"},
      {cast(Flt("0.1"), nxtNullString, 0), "0.1"},
      {cast(Int(9007199254740993LL), nxtNullString, 0), "9007199254740993"},
  };
  for (auto& k : cases) {
    auto* e = Adopt(k.e);
    EXPECT_EQ(Text(e, &C), k.result) << e->ToString();
    auto back = RoundTrip(e, Scope);
    EXPECT_TRUE(back->Equals(e)) << e->ToString();
  }
}

TEST_F(SqlEvalFunc, CastCollationGivesTheResultALocale) {
  // CAST(x AS NVARCHAR(10) COLLATE Czech IGNORE NON-SPACE): accents no longer count in comparisons.
  auto* f = new TnxSqlCastExpression(nullptr);
  f->FArg1 = Str("lipa");
  f->FArg1->SetParent(f);
  f->FTargetType = nxtWideString;
  f->FSize = 10;
  f->FLocale = 1029;
  f->FCompareFlags = std::make_unique<TnxSqlCompareFlags>(f);
  f->FCompareFlags->FIgnoreNonSpace = true;
  auto* eq = Adopt(Cmp(Func(f), roEQ, Str("lípa")));
  EXPECT_EQ(eq->AsBoolean(&C), tsbTrue);
  auto* plain = Adopt(Cmp(Str("lipa"), roEQ, Str("lípa")));
  EXPECT_EQ(plain->AsBoolean(&C), tsbFalse);
  auto back = RoundTrip(eq, Scope);
  EXPECT_TRUE(back->Equals(eq));
  auto* row = new TnxSqlsfSystemRow(nullptr);
  auto* re = Adopt(Func(row));
  EXPECT_TRUE(re->GetValue(&C).IsNull());
  EXPECT_EQ(re->GetType(&C), nxtWord32);
  EXPECT_EQ(re->ToString(), " SYSTEM_ROW#");
  EXPECT_TRUE(RoundTrip(re, Scope)->Equals(re));
}

TEST_F(SqlEvalFunc, ExtractFields) {
  auto extract = [](TnxSqlExtractDef d, TnxSqlSimpleExpression* e) {
    auto* f = new TnxSqlExtractExpression(nullptr);
    f->FArg1 = e;
    e->SetParent(f);
    f->FXDef = d;
    return Func(f);
  };
  struct {
    TnxSqlExtractDef def;
    const char* date;
    const char* result;
  } cases[] = {
      {edSecond, "'2020-01-01 10:20:30.250'", "30,25"}, {edMinute, "'2020-01-01 10:20:30.250'", "20"},
      {edISOWeek, "'2021-01-03 00:00:00'", "53"},      {edISOYear, "'2021-01-03 00:00:00'", "2020"},
      {edISODOW, "'2021-01-03 00:00:00'", "7"},        {edDOY, "'2020-12-31 00:00:00'", "366"},
      {edISOWOM, "'2021-05-01 00:00:00'", "5"},        {edISOMonth, "'2021-05-01 00:00:00'", "4"},
      {edISODOM, "'2021-05-01 00:00:00'", "34"},       {edQuarter, "'2021-05-01 00:00:00'", "2"},
      {edQuarter, "'2021-12-31 00:00:00'", "4"},       {edYear, "'1999-12-31 23:59:59'", "1999"},
  };
  for (auto& k : cases) {
    auto* e = Adopt(extract(k.def, TimestampLit(k.date)));
    EXPECT_EQ(Text(e, &C), k.result) << e->ToString();
    auto back = RoundTrip(e, Scope);
    EXPECT_TRUE(back->Equals(e));
  }
  C.AllowNull = true;
  auto* n = Adopt(extract(edYear, Col("Planted")));
  EXPECT_TRUE(Values(n)[0].IsNull());
  EXPECT_EQ(n->GetType(&C), nxtInt32);
}

TEST_F(SqlEvalFunc, Aggregates) {
  auto agg = [&](TnxSQLAggFunction f, TnxSqlSimpleExpression* arg, bool distinct = false) {
    auto* a = new TnxSqlAggregate(nullptr);
    a->FAgFunction = f;
    a->FDistinct = distinct;
    a->SetSimpleExpression(arg);
    Adopt(a);
    return a;
  };
  // Feeds all rows (Big: 3, 1, Null, 2147483647, 2; Name: Lípa, Javor, Null, Buk, Javor).
  auto run = [&](TnxSqlAggregate* a) {
    TnxSqlContext c(Proxy, 0, nullptr);
    a->CreateCounter(a->SimpleExpression(), &c);
    a->ResetCounters();
    for (bool ok = Table->First(); ok; ok = Table->Next()) {
      ++c.RecordsRead;
      a->Update(&c);
    }
    return a->GetAggregateValue();
  };
  EXPECT_EQ(run(agg(agCount, nullptr)).AsInt64(), 5);
  EXPECT_EQ(run(agg(agCount, Col("Name"))).AsInt64(), 4);
  EXPECT_EQ(run(agg(agCount, Col("Name"), true)).AsInt64(), 3);
  EXPECT_EQ(run(agg(agSum, Col("Big"))).AsInt64(), 2147483653LL);
  EXPECT_EQ(run(agg(agSum, Col("Big"), true)).AsInt64(), 2147483653LL);
  EXPECT_EQ(run(agg(agMin, Col("Name"))).AsString(), "Buk");
  EXPECT_EQ(run(agg(agMax, Col("Name"))).AsString(), "Lípa");
  EXPECT_EQ(run(agg(agAvg, Col("Big"))).AsInt64(), 536870913LL);  // integer average, truncated
  EXPECT_DOUBLE_EQ(run(agg(agAvg, Col("Height"))).AsDouble(), 4.875);
  EXPECT_EQ(run(agg(agSum, Col("Price"))).AsCurrency(), 30000);
  EXPECT_DOUBLE_EQ(run(agg(agMed, Col("Big"))).AsDouble(), 2.5);
  EXPECT_NEAR(run(agg(agSTD, Col("Height"))).AsDouble(), 5.2341, 1e-4);  // sample deviation
  EXPECT_EQ(run(agg(agList, Col("Name"))).AsString(), "Lípa, Javor, Buk, Javor");
  EXPECT_EQ(run(agg(agList, Col("Name"), true)).AsString(), "Buk, Javor, Lípa");
  auto* maxHealthy = agg(agMax, Col("Healthy"));
  EXPECT_TRUE(run(maxHealthy).AsBoolean());
  TnxSqlContext c(Proxy, 0, nullptr);
  EXPECT_EQ(agg(agSum, Col("Big"))->GetType(&c), nxtInt64);
  EXPECT_EQ(agg(agAvg, Col("Big"))->GetType(&c), nxtInt64);
  EXPECT_EQ(agg(agCount, Col("Name"))->GetType(&c), nxtInt64);
  auto* list = agg(agList, Col("Big"));
  EXPECT_EQ(ErrorOf([&] { list->GetType(&c); }), "The LIST aggregate function expects an argument of character type");
  // Over no rows: COUNT is 0, SUM and MIN are Null, AVG of an integer column is 0 and AVG of a
  // floating column Null.
  for (auto [f, isNull] : {std::pair{agCount, false}, {agSum, true}, {agAvg, false}, {agMin, true}}) {
    auto* a = agg(f, Col("Big"));
    a->CreateCounter(a->SimpleExpression(), &c);
    a->ResetCounters();
    TVariant v = a->GetAggregateValue();
    EXPECT_EQ(v.IsNull(), isNull) << nxSqlAggFunctionName(f);
    if (!isNull) {
      EXPECT_EQ(v.AsInt64(), 0) << nxSqlAggFunctionName(f);
    }
  }
  {
    auto* a = agg(agAvg, Col("Height"));
    a->CreateCounter(a->SimpleExpression(), &c);
    a->ResetCounters();
    EXPECT_TRUE(a->GetAggregateValue().IsNull()) << "AVG of a floating column";
  }
  // SUM of 2147483647 and 1 in a column of type Int64; beyond 64 bits the sum is exact.
  TnxSqlAggregate* big = agg(agSum, Col("Big"));
  big->CreateCounter(big->SimpleExpression(), &c);
  big->ResetCounters();
  big->Counter()->Add(TVariant(9223372036854775807LL));
  big->Counter()->Add(TVariant(9223372036854775807LL));
  EXPECT_EQ(big->GetAggregateValue().AsDecimal().Text(), "18446744073709551614");
  auto* text = agg(agCount, Col("Name"));
  EXPECT_EQ(text->ToString(), " COUNT( ALL Name)");
  auto back = RoundTrip(text, Scope);
  EXPECT_TRUE(back->Equals(text));
}
