// Literals, factors, terms and simple expressions over a real table: values, typing errors, null
// propagation, date-interval arithmetic, static values and their cache, parameters, and the text
// and stored forms of every literal class.

#include "engine/sqleval/tests/EvalTestKit.h"

using namespace korvi;
using namespace korvi::test;

class SqlEvalExpr : public EvalFixture {
protected:
  void SetUp() override {
    EvalFixture::SetUp();
    MakeTrees({
        {1, "Lípa", TVariant(12.5), TVariant(9007199254740993LL), TVariant::FromCurrency(125000),
         TVariant::FromDate(EncodeDate(2020, 1, 31)), TVariant(true)},
        {2, "Čárkovaný javor", TVariant(), TVariant(-7LL), TVariant(), TVariant(), TVariant(false)},
        {3, nullptr, TVariant(3.0), TVariant(), TVariant::FromCurrency(5), TVariant::FromDate(EncodeDate(2021, 2, 28)),
         TVariant()},
    });
  }
};

TEST_F(SqlEvalExpr, ArithmeticOverColumnsWithNulls) {
  // Big + 1, Height * 2, Big / 2, Price + 1 on every row.
  auto* sum = Adopt(Add(Col("Big"), aoPlus, Int(1)));
  auto* prod = Adopt(Mul(Col("Height"), moMul, Int(2)));
  auto* quot = Adopt(Mul(Col("Big"), moDiv, Int(2)));
  auto* money = Adopt(Add(Col("Price"), aoPlus, Int(1)));
  auto s = Values(sum);
  EXPECT_EQ(s[0].AsInt64(), 9007199254740994LL);  // exact above 2^53
  EXPECT_EQ(s[1].AsInt64(), -6);
  EXPECT_TRUE(s[2].IsNull());
  auto p = Values(prod);
  EXPECT_DOUBLE_EQ(p[0].AsDouble(), 25.0);
  EXPECT_TRUE(p[1].IsNull());
  auto q = Values(quot);
  EXPECT_EQ(q[1].AsInt64(), -3);  // truncated toward zero
  auto m = Values(money);
  EXPECT_EQ(m[0].AsCurrency(), 135000);
  TnxSqlContext c(Proxy, 0, nullptr);
  EXPECT_EQ(sum->GetType(&c), nxtInt64);
  EXPECT_EQ(prod->GetType(&c), nxtDouble);
  EXPECT_EQ(money->GetType(&c), nxtCurrency);
}

TEST_F(SqlEvalExpr, DivisionByZeroAndNullShortCut) {
  TnxSqlContext c(Proxy, 0, nullptr);
  c.AllowNull = true;
  auto* e = Adopt(Mul(Int(5), moDiv, Int(0)));
  EXPECT_EQ(ErrorOf([&] { e->GetValue(&c); }), "Division by 0.\rOperand source:  0");
  auto* f = Adopt(Mul(Int(5), moDiv, Flt("0.0")));
  EXPECT_THROW(f->GetValue(&c), EnxInternalSQLException);
  // NULL / 0: the division is never attempted.
  auto* g = Adopt(Mul(Null(), moDiv, Int(0)));
  EXPECT_TRUE(g->GetValue(&c).IsNull());
  auto* h = Adopt(Mul(Flt("7.0"), moDiv, Int(2)));
  EXPECT_DOUBLE_EQ(h->GetValue(&c).AsDouble(), 3.5);
}

TEST_F(SqlEvalExpr, TypeMismatchesNameOperatorAndExpression) {
  TnxSqlContext c(Proxy, 0, nullptr);
  struct {
    std::function<TnxSqlSimpleExpression*()> make;
    const char* message;
  } cases[] = {
      {[] { return Add(Str("a"), aoMinus, Str("b")); }, "Error in statement: Operator/operand mismatch  [ 'a' -  'b']"},
      {[] { return Add(Str("a"), aoConcat, Int(1)); }, "Error in statement: Operator/operand mismatch  [ 'a' ||  1]"},
      {[] { return Add(DateLit("'2020-01-01'"), aoPlus, Int(1)); },
       "Error in statement: Operator/operand mismatch  [ DATE '2020-01-01' +  1]"},
      {[] { return Neg(Str("x")); }, "Error in statement: Operator/operand mismatch  [ -  'x']"},
      {[] { return Mul(Str("x"), moMul, Int(2)); }, "Error in statement: Operator/operand mismatch  [ 'x' *  2]"},
  };
  for (auto& k : cases) {
    auto* e = Adopt(k.make());
    e->FLocation = "";
    EXPECT_EQ(ErrorOf([&] { e->GetType(&c); }), k.message);
  }
  // The operator's position, when the front end gave one, stands before the text.
  auto* e = Adopt(Add(Str("a"), aoMinus, Str("b")));
  e->Term(1)->FAddOpLoc = " at line 1, pos 5";
  EXPECT_EQ(ErrorOf([&] { e->GetType(&c); }),
            "Error in statement: Operator/operand mismatch  at line 1, pos 5 [ 'a' -  'b']");
}

TEST_F(SqlEvalExpr, DateIntervalArithmetic) {
  TnxSqlContext c(Proxy, 0, nullptr);
  struct {
    TnxSqlSimpleExpression* interval;
    TnxSqlAddOp op;
    const char* start;
    const char* result;
  } cases[] = {
      {Interval("'1-6'", iYear, iMonth), aoPlus, "2020-01-31 00:00", "2021-07-31 00:00"},
      {Interval("'1'", iMonth), aoPlus, "2020-03-31 00:00", "2020-04-30 00:00"},
      {Interval("'2 10:30'", iDay, iMinute), aoPlus, "2020-01-01 00:00", "2020-01-03 10:30"},
      {Interval("'1'", iDay, iUnspec, true), aoPlus, "2020-03-01 00:00", "2020-02-29 00:00"},
      {Interval("'90'", iMinute), aoMinus, "2020-01-02 01:00", "2020-01-01 23:30"},
  };
  for (auto& k : cases) {
    auto* e = Adopt(Add(TimestampLit(std::string("'") + k.start + ":00'"), k.op, k.interval));
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", e->GetValue(&c).AsDateTime()), k.result) << e->ToString();
  }
  auto* bad = Adopt(Add(DateLit("'2020-01-01'"), aoPlus, Interval("'21030'", iDay, iMinute)));
  EXPECT_EQ(ErrorOf([&] { bad->GetValue(&c); }), "Error in statement: Syntax error in interval literal: \" \" expected.");
  auto* sec = Adopt(Add(TimestampLit("'2020-01-01 00:00:00'"), aoPlus, Interval("'1:30'", iSecond)));
  EXPECT_EQ(ErrorOf([&] { sec->GetValue(&c); }),
            "Error in statement: Syntax error in interval literalUse \".\" to specify milliseconds.");
  auto* ch = Adopt(Add(TimestampLit("'2020-01-01 00:00:00'"), aoPlus, Interval("'1x'", iDay)));
  EXPECT_EQ(ErrorOf([&] { ch->GetValue(&c); }), "Invalid character in interval literal:x");
  // A column date plus an interval, row by row.
  auto* planted = Adopt(Add(Col("Planted"), aoPlus, Interval("'1'", iMonth)));
  auto v = Values(planted);
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", v[0].AsDateTime()), "2020-02-29");
  EXPECT_TRUE(v[1].IsNull());
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", v[2].AsDateTime()), "2021-03-28");
}

TEST_F(SqlEvalExpr, LiteralConversionsAndErrors) {
  TnxSqlContext c(Proxy, 0, nullptr);
  struct {
    TnxSqlSimpleExpression* e;
    const char* text;       // ToString
    const char* value;      // the value as text, or the error
    TnxFieldType type;
  } cases[] = {
      {Int(2147483647), " 2147483647", "2147483647", nxtInt32},
      {Int(2147483648LL), " 2147483648", "2147483648", nxtInt64},
      {Int(-2147483648LL), " -2147483648", "-2147483648", nxtInt64},
      {Flt("12.5"), " 12.5", "12,5", nxtDouble},
      {Flt("1234567890.123456789"), " 1234567890.123456789", "1234567890,123456789", nxtFmtBCD},
      {Flt("1.5E3"), " 1.5E3", "1500", nxtDouble},
      {DateLit("'2020-02-29'"), " DATE '2020-02-29'", "29.02.2020", nxtDate},
      {DateLit("'2021-02-29'"), " DATE '2021-02-29'", "Error in statement: Syntax error in date literal", nxtDate},
      {TimestampLit("'2020-01-01 10:20:30.250'"), " TIMESTAMP '2020-01-01 10:20:30.250'", "01.01.2020 10:20:30",
       nxtDateTime},
  };
  for (auto& k : cases) {
    auto* e = Adopt(k.e);
    EXPECT_EQ(e->ToString(), k.text);
    EXPECT_EQ(e->GetType(&c), k.type) << k.text;
    std::string got;
    got = ErrorOf([&] { got = VarToStr(e->GetValue(&c)); });
    if (got.empty()) got = VarToStr(e->GetValue(&c));
    EXPECT_EQ(got, k.value) << k.text;
  }
  auto* t = new TnxSqlTimeLiteral(nullptr);
  t->SetValueStr("'12:30:15.25'");
  auto* te = Adopt(Lit(t));
  EXPECT_EQ(ErrorOf([&] { te->GetValue(&c); }), "Error in statement: Syntax error in time literal");
  auto* n = Adopt(Null());
  EXPECT_EQ(ErrorOf([&] { n->GetType(&c); }), "Literal NULL cannot be used in this context");
  c.AllowNull = true;
  EXPECT_EQ(n->GetType(&c), nxtBoolean);
}

TEST_F(SqlEvalExpr, StringAndUnicodeLiterals) {
  TnxSqlContext c(Proxy, 0, nullptr);
  auto* s = new TnxSQLStringLiteral(nullptr);
  s->AddValue("'It''s'");
  EXPECT_EQ(s->Value(), "It's");
  EXPECT_EQ(s->GetSize(&c), 4);
  EXPECT_EQ(s->ToString(), " 'It''s'");
  // Converting again (after MatchType) starts from the raw text, so no quote is lost.
  s->MatchType(&c, nxtBlobMemo);
  EXPECT_EQ(s->Value(), "It's");
  delete s;
  auto* two = new TnxSQLStringLiteral(nullptr);
  two->AddValue("'a'");
  two->AddValue("'b'");
  EXPECT_EQ(two->Value(), "ab");
  delete two;
  struct {
    const char* raw;
    const char* escape;
    const char* value;  // or the error
  } u[] = {
      {"\\0041", "", "A"},
      {"\\+01F600", "", "\xF0\x9F\x98\x80"},
      {"!0041", "!", "A"},
      {"\\\\", "", "\\"},
      {"a''b", "", "a'b"},
      {"\\0041", "+", "Invalid Unicode escape character specified"},
      {"\\0041", "A", "Invalid Unicode escape character specified"},
      {"\\0041", "ab", "A Unicode escape sequence must be a single character"},
      {"\\+110000", "", "Syntax error in Unicode escape sequence"},  // beyond Unicode: refused
      {"\\00", "", "Syntax error in Unicode escape sequence"},
      {"\\0000", "", "Syntax error in Unicode escape sequence"},
  };
  for (auto& k : u) {
    TnxSqlUnicodeLiteral l(nullptr);
    l.FRawStr = k.raw;
    l.FEscapeStr = k.escape;
    std::string got;
    got = ErrorOf([&] { got = l.Value(); });
    if (got.empty()) got = l.Value();
    EXPECT_EQ(got, k.value) << k.raw;
  }
}

TEST_F(SqlEvalExpr, BlobAndGuidLiterals) {
  TnxSqlContext c(Proxy, 0, nullptr);
  TnxSqlBlobLiteral b(nullptr);
  b.AddValueNewFormat("'1F'");
  EXPECT_EQ(b.GetSize(&c), 1);
  EXPECT_EQ(b.GetValue(&c).AsBytes(), TBytes({0x1F}));
  EXPECT_EQ(b.ToString(), " X'1F'");  // high nibble first: the text reads back as the same byte
  struct {
    const char* text;
    const char* error;
  } bad[] = {{"'ABC'", "BLOB literal does not have an even number of characters"},
             {"''", "BLOB literal can't be empty"},
             {"'1G'", "Invalid character in BLOB literal: G"}};
  for (auto& k : bad) {
    TnxSqlBlobLiteral l(nullptr);
    l.AddValueNewFormat(k.text);
    EXPECT_EQ(ErrorOf([&] { l.GetValue(&c); }), k.error);
  }
  TnxSqlGuidLiteral g(nullptr);
  g.SetValueStr("'{6f9619ff-8b86-d011-b42d-00c04fc964ff}'");
  EXPECT_EQ(g.GetValue(&c).AsString(), "{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
  TnxSqlGuidLiteral g2(nullptr);
  g2.SetValueStr("'6f9619ff-8b86-d011-b42d-00c04fc964ff'");
  EXPECT_THROW(g2.MatchType(&c, nxtGuid), EConvertError);
}

TEST_F(SqlEvalExpr, StoredFormsReadBackEqual) {
  TnxSqlIntervalLiteral* iv = new TnxSqlIntervalLiteral(nullptr);
  iv->SetValueStr("'1'");
  iv->FStartDef = iDay;
  iv->FNegated = true;
  auto* unknown = new TnxSqlBooleanLiteral(nullptr);
  unknown->FValue = TVariant::Null();
  auto* uni = new TnxSqlUnicodeLiteral(nullptr);
  uni->FRawStr = "!0041";
  uni->FEscapeStr = "!";
  auto* blob = new TnxSqlBlobLiteral(nullptr);
  blob->AddValueNewFormat("'0A1B'");
  TnxSqlLiteral* lits[] = {iv, unknown, uni, blob, new TnxSqlNullLiteral(nullptr)};
  std::vector<TnxSqlSimpleExpression*> exprs = {
      Add(Mul(Col("Big"), moMul, Neg(Int(3))), aoMinus, Flt("1.25")),
      Add(Str("Lípa's"), aoConcat, Col("Name", "Trees")),
      Add(DateLit("'2020-02-29'"), aoPlus, Interval("'1-6'", iYear, iMonth)),
      Add(TimestampLit("'2020-01-01 10:00:00'"), aoMinus, Interval("'2'", iHour)),
  };
  for (TnxSqlLiteral* l : lits) exprs.push_back(Lit(l));
  for (TnxSqlSimpleExpression* e0 : exprs) {
    auto* e = Adopt(e0);
    auto back = RoundTrip(e, Scope);
    ASSERT_TRUE(back) << e->ToString();
    EXPECT_TRUE(back->Equals(e)) << e->ToString();
    EXPECT_EQ(back->ToString(), e->ToString());
    std::unique_ptr<TnxSqlNode> copy(e->Clone(Scope));
    EXPECT_TRUE(copy->Equals(e));
  }
  // UNKNOWN keeps its own stored form and prints as it is written.
  EXPECT_EQ(unknown->ToString(), " UNKNOWN");
  EXPECT_EQ(iv->ToString(), " INTERVAL - '1' DAY");
}

// Comparisons, IN lists and BETWEEN over column arithmetic compute with plain numbers where they
// can; every answer must be the one of the general values: integers exact above 2^53, an overflow
// becoming an exact decimal, integer division truncating, doubles equal within the tolerance but
// ordered exactly, an integer against a double compared exactly, a double sum rounded as a double.
TEST_F(SqlEvalExpr, NumericComparisonsAnswerAsTheGeneralValues) {
  // Rows: Id 1, 2, 3; Height 12.5, Null, 3.0; Big 2^53 + 1, -7, Null.
  const TnxSqlTriStateBool T = tsbTrue, F = tsbFalse, U = tsbUnknown;
  struct TCase {
    const char* What;
    TnxSqlCondExp* Cond;
    std::vector<TnxSqlTriStateBool> Expected;
  } cases[] = {
      {"Big + 1 > 2^53 + 1", Cmp(Add(Col("Big"), aoPlus, Int(1)), roG, Int(9007199254740993LL)), {T, F, U}},
      {"Big * 1024 > Big (2^63 overflows)", Cmp(Mul(Col("Big"), moMul, Int(1024)), roG, Col("Big")), {T, F, U}},
      {"Big * Big > 0", Cmp(Mul(Col("Big"), moMul, Col("Big")), roG, Int(0)), {T, T, U}},
      {"-(Big * 0 - max - 1) > 0 (negated minimum)",
       Cmp(Neg(Add(Add(Mul(Col("Big"), moMul, Int(0)), aoMinus, Int(9223372036854775807LL)), aoMinus, Int(1))), roG,
           Int(0)),
       {T, T, U}},
      {"Height = 12.5000000000001", Cmp(Col("Height"), roEQ, Flt("12.5000000000001")), {T, U, F}},
      {"Height <> 12.5000000000001", Cmp(Col("Height"), roNE, Flt("12.5000000000001")), {F, U, T}},
      {"Height < 12.5000000000001", Cmp(Col("Height"), roL, Flt("12.5000000000001")), {T, U, T}},
      {"Big = 9007199254740992.0", Cmp(Col("Big"), roEQ, Flt("9007199254740992.0")), {F, F, U}},
      {"Big > 9007199254740992.0", Cmp(Col("Big"), roG, Flt("9007199254740992.0")), {T, F, U}},
      {"Big / 2 = -3", Cmp(Mul(Col("Big"), moDiv, Int(2)), roEQ, Int(-3)), {F, T, U}},
      {"-Big < 0", Cmp(Neg(Col("Big")), roL, Int(0)), {T, F, U}},
      {"(Big + 1) * 2 > Big", Cmp(Mul(Add(Col("Big"), aoPlus, Int(1)), moMul, Int(2)), roG, Col("Big")), {T, F, U}},
      {"Height * 2 + Id >= 26", Cmp(Add(Mul(Col("Height"), moMul, Int(2)), aoPlus, Col("Id")), roGE, Int(26)),
       {T, U, F}},
      {"Big + Height > Big + 12 (a double sum)",
       Cmp(Add(Col("Big"), aoPlus, Col("Height")), roG, Add(Col("Big"), aoPlus, Int(12))), {F, U, U}},
      {"Id / 2.0 <= 1", Cmp(Mul(Col("Id"), moDiv, Flt("2.0")), roLE, Int(1)), {T, T, F}},
      // Several terms of several factors, read in one pass: a Null in a later term, an overflow in
      // a later product, parenthesised factors and a division after a product.
      {"Id * 2 - Big / 2 + Height > 0",
       Cmp(Add(Add(Mul(Col("Id"), moMul, Int(2)), aoMinus, Mul(Col("Big"), moDiv, Int(2))), aoPlus, Col("Height")), roG,
           Int(0)),
       {F, U, U}},
      {"Id - Big * 1024 < 0 (the later product overflows)",
       Cmp(Add(Col("Id"), aoMinus, Mul(Col("Big"), moMul, Int(1024))), roL, Int(0)), {T, F, U}},
      {"(Id + 1) * (Id - 1) = Id * Id - 1",
       Cmp(Mul(Add(Col("Id"), aoPlus, Int(1)), moMul, Add(Col("Id"), aoMinus, Int(1))), roEQ,
           Add(Mul(Col("Id"), moMul, Col("Id")), aoMinus, Int(1))),
       {T, T, T}},
      // Integer steps that leave the integers: a sum overflowing in a later term (exact, where a
      // wrapped sum would be negative), a double literal after integer columns, a product
      // overflowing in a later term.
      {"Big * 1 + max > 0 (the sum overflows)",
       Cmp(Add(Mul(Col("Big"), moMul, Int(1)), aoPlus, Int(9223372036854775807LL)), roG, Int(0)), {T, T, U}},
      {"Id * 2 + 1.5 > 4", Cmp(Add(Mul(Col("Id"), moMul, Int(2)), aoPlus, Flt("1.5")), roG, Int(4)), {F, T, T}},
      {"Id - Id * max * 2 < 0",
       Cmp(Add(Col("Id"), aoMinus, Mul(Mul(Col("Id"), moMul, Int(9223372036854775807LL)), moMul, Int(2))), roL, Int(0)),
       {T, T, T}},
      {"Id * 7 / 2 * -Id = -(Id * 7 / 2 * Id)",
       Cmp(Mul(Mul(Mul(Col("Id"), moMul, Int(7)), moDiv, Int(2)), moMul, Neg(Col("Id"))), roEQ,
           Neg(Mul(Mul(Mul(Col("Id"), moMul, Int(7)), moDiv, Int(2)), moMul, Col("Id")))),
       {T, T, T}},
  };
  // IN lists of integers (with a Null item, negated, short and long) and one with a double item.
  auto in = [](TnxSqlSimpleExpression* aValue, std::vector<TnxSqlSimpleExpression*> aItems, bool aNot) {
    auto* list = new TnxSqlInSimple(nullptr);
    for (TnxSqlSimpleExpression* e : aItems) list->List()->Add(e);
    list->FNegated = aNot;
    auto* p = new TnxSqlCPIn(nullptr);
    p->SetOperands(aValue, list);
    return Pred(p);
  };
  auto many = [](std::vector<TnxSqlSimpleExpression*> aItems) {
    for (int i = 100; i < 110; ++i) aItems.push_back(Int(i));
    return aItems;
  };
  struct TInCase {
    const char* What;
    TnxSqlCondExp* Cond;
    const char* Expected;
  } inCases[] = {
      {"Big IN (-7, Null, 100..109)", in(Col("Big"), many({Int(-7), Null()}), false), "FTU"},
      {"Big NOT IN (-7, Null, 100..109)", in(Col("Big"), many({Int(-7), Null()}), true), "TFU"},
      {"Big + 0 IN (2^53 + 1, 1)", in(Add(Col("Big"), aoPlus, Int(0)), {Int(9007199254740993LL), Int(1)}, false),
       "TFU"},
      {"Id IN (2.0, 100..109)", in(Col("Id"), many({Flt("2.0")}), false), "FTF"},
      {"Id * 2 IN (2, 6, 100..109)", in(Mul(Col("Id"), moMul, Int(2)), many({Int(2), Int(6)}), false), "TFT"},
      {"Big IN (9007199254740992, 100..109)", in(Col("Big"), many({Int(9007199254740992LL)}), false), "FFU"},
  };
  auto between = [](TnxSqlSimpleExpression* aValue, TnxSqlSimpleExpression* aLow, TnxSqlSimpleExpression* aHigh,
                    bool aNot) {
    auto* p = new TnxSqlCPBetween(nullptr);
    p->SetOperands(aValue, aLow, aHigh);
    p->FNegated = aNot;
    return Pred(p);
  };
  TInCase betweenCases[] = {
      {"Big BETWEEN -7 AND 2^53 + 1", between(Col("Big"), Int(-7), Int(9007199254740993LL), false), "TTU"},
      {"Height BETWEEN 3 AND 12.4999999999999", between(Col("Height"), Int(3), Flt("12.4999999999999"), false), "FUT"},
      {"Id NOT BETWEEN 2 AND Big", between(Col("Id"), Int(2), Col("Big"), true), "TTU"},
      {"Id BETWEEN Null AND 5", between(Col("Id"), Null(), Int(5), false), "UUU"},
  };
  auto letters = [](const std::vector<TnxSqlTriStateBool>& v) {
    std::string s;
    for (TnxSqlTriStateBool t : v) s += t == tsbTrue ? 'T' : t == tsbFalse ? 'F' : 'U';
    return s;
  };
  for (TCase& k : cases) EXPECT_EQ(letters(Truths(Adopt(k.Cond))), letters(k.Expected)) << k.What;
  for (TInCase& k : inCases) EXPECT_EQ(letters(Truths(Adopt(k.Cond))), k.Expected) << k.What;
  for (TInCase& k : betweenCases) EXPECT_EQ(letters(Truths(Adopt(k.Cond))), k.Expected) << k.What;
  // Sums, extremes and counts of numbers: exact integers, an overflowing sum going on as a decimal,
  // a double sum, the average of integers truncated, an extreme beside an overflowed value, counts
  // skipping Nulls.
  auto aggregate = [&](TnxSQLAggFunction aFn, TnxSqlSimpleExpression* aArg) {
    auto* a = Adopt(new TnxSqlAggregate(nullptr));
    a->FAgFunction = aFn;
    a->SetSimpleExpression(aArg);
    TnxSqlContext c(Proxy, 0, nullptr);
    a->CreateCounter(a->SimpleExpression(), &c);
    a->ResetCounters();
    for (bool ok = Table->First(); ok; ok = Table->Next()) {
      ++c.RecordsRead;
      a->Update(&c);
    }
    return a->GetAggregateValue();
  };
  EXPECT_EQ(aggregate(agSum, Col("Big")).AsInt64(), 9007199254740986LL);
  EXPECT_EQ(aggregate(agSum, Mul(Col("Big"), moMul, Int(1024))).AsDecimal().Text(), "9223372036854769664");
  EXPECT_DOUBLE_EQ(aggregate(agSum, Col("Height")).AsDouble(), 15.5);
  EXPECT_EQ(aggregate(agAvg, Add(Col("Id"), aoPlus, Int(0))).AsInt64(), 2);
  EXPECT_DOUBLE_EQ(aggregate(agAvg, Col("Height")).AsDouble(), 7.75);
  EXPECT_EQ(aggregate(agMax, Col("Big")).AsInt64(), 9007199254740993LL);
  EXPECT_EQ(aggregate(agMin, Add(Col("Big"), aoPlus, Col("Id"))).AsInt64(), -5);
  EXPECT_DOUBLE_EQ(aggregate(agMax, Col("Height")).AsDouble(), 12.5);
  EXPECT_EQ(aggregate(agMin, Mul(Col("Big"), moMul, Int(1024))).AsInt64(), -7168);
  EXPECT_EQ(aggregate(agMax, Mul(Col("Big"), moMul, Int(1024))).AsDecimal().Text(), "9223372036854776832");
  EXPECT_EQ(aggregate(agCount, Col("Height")).AsInt64(), 2);
  EXPECT_EQ(aggregate(agCount, Col("Name")).AsInt64(), 2);
  EXPECT_EQ(aggregate(agCount, Mul(Col("Big"), moMul, Col("Id"))).AsInt64(), 2);
  // A zero divisor met on a row raises the division error, whatever path the row took before.
  auto* zero = Adopt(Cmp(Mul(Col("Big"), moDiv, Add(Col("Id"), aoMinus, Int(2))), roG, Int(0)));
  EXPECT_EQ(ErrorOf([&] { Truths(zero); }).rfind("Division by 0.", 0), 0u);
}

TEST_F(SqlEvalExpr, StaticValuesAreComputedOnce) {
  TnxSqlContext c(Proxy, 0, nullptr);
  auto* constant = Adopt(Add(Int(3), aoPlus, Int(4)));
  EXPECT_EQ(constant->HasStaticValue(&c), hsvYes);
  auto* withColumn = Adopt(Add(Int(3), aoPlus, Col("Big")));
  EXPECT_EQ(withColumn->HasStaticValue(&c), hsvNo);
  auto* withInterval = Adopt(Add(DateLit("'2020-01-01'"), aoPlus, Interval("'1'", iDay)));
  EXPECT_EQ(withInterval->HasStaticValue(&c), hsvNo);
  EXPECT_EQ(constant->GetValue(&c).AsInt64(), 7);
  TVariant held;
  EXPECT_TRUE(constant->IsValueCached(nullptr, held));  // a constant holds for any context
  EXPECT_EQ(held.AsInt64(), 7);
  EXPECT_FALSE(withColumn->IsValueCached(&c, held));
  EXPECT_TRUE(held.IsEmpty());
}

// A node whose state the test sets, to see the cache's stamps.
class TStateNode : public TnxSqlExprNode {
public:
  TStateNode(TnxSqlHasStaticValue s) : TnxSqlExprNode(nullptr), S(s) {}
  void CheckIfStatic(TnxSqlContext*) override { senHasStaticValue = S; }
  TVariant GetValue(TnxSqlContext*) override { return TVariant(); }
  TnxSqlHasStaticValue S;
};

TEST(SqlEvalCache, StampsDecideReuse) {
  TnxSqlContext a(nullptr, 0, nullptr), b(nullptr, 0, nullptr);
  TVariant v;
  TStateNode row(hsvRow);
  row.SetCachedValue(&a, TVariant(1));
  EXPECT_TRUE(row.IsValueCached(&a, v));
  ++a.RecordsRead;
  EXPECT_FALSE(row.IsValueCached(&a, v));  // the next row
  row.SetCachedValue(&a, TVariant(1));
  EXPECT_FALSE(row.IsValueCached(&b, v));  // another context
  row.SetCachedValue(&a, TVariant(1));
  EXPECT_FALSE(row.IsValueCached(nullptr, v));
  TStateNode gen(hsvGen);
  gen.SetCachedValue(&a, TVariant(2));
  ++a.RecordsRead;
  EXPECT_FALSE(gen.IsValueCached(&a, v));  // a generation value is checked per row as well
  TStateNode ctx(hsvContext);
  ctx.SetCachedValue(&a, TVariant(3));
  ++a.RecordsRead;
  a.IncGeneration();
  EXPECT_TRUE(ctx.IsValueCached(&a, v));
  TStateNode no(hsvNo);
  no.SetCachedValue(&a, TVariant(4));
  EXPECT_FALSE(no.IsValueCached(&a, v));
  TStateNode yes(hsvYes);
  for (TnxSqlTriStateBool t : {tsbUnknown, tsbFalse, tsbTrue}) {
    yes.SetCachedValue(&a, t);
    TnxSqlTriStateBool back = tsbTrue;
    EXPECT_TRUE(yes.IsValueCached(nullptr, back));
    EXPECT_EQ(back, t);
  }
}

TEST_F(SqlEvalExpr, ParametersTakeTypeAndValueFromTheStatement) {
  auto* p = new TnxSqlFacParm(Scope);
  auto* e = Adopt(nxSqlExprOfFactor(nullptr, p));
  TnxSqlContext c(Proxy, 0, nullptr);
  // Registered with the block but no values yet.
  EXPECT_EQ(p->GetType(&c), nxtInterval);
  EXPECT_TRUE(p->GetValue(&c).IsEmpty());
  EXPECT_EQ(e->ToString(), " ? /* 0 */");
  Block->SetParameter(0, TVariant("O'Brien"), nullptr, nxtNullString);
  EXPECT_EQ(p->GetType(&c), nxtNullString);
  EXPECT_EQ(p->GetValue(&c).AsString(), "O'Brien");
  EXPECT_EQ(e->ToString(), " 'O''Brien'");
  EXPECT_TRUE(e->IsParameter());
  EXPECT_EQ(ErrorOf([&] { RoundTrip(e, Scope); }), ":-style parameter references cannot be streamed");
}
