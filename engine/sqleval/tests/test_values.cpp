// The value routines: result types, three-way comparison, relational operators with their
// tolerances and locales, hashing that agrees with the Czech collation, exact arithmetic, text
// search and time parts.

#include <gtest/gtest.h>

#include "engine/sqleval/nxsqlCondExpValues.h"
#include "rtl/DateTime.h"

using namespace korvi;

TEST(SqlEvalValues, ResultTypes) {
  struct {
    TnxFieldType a, b, numeric;
  } num[] = {{nxtInt32, nxtInt32, nxtInt64}, {nxtCurrency, nxtCurrency, nxtCurrency},
             {nxtCurrency, nxtDouble, nxtExtended}, {nxtByte, nxtFmtBCD, nxtFmtBCD},
             {nxtInt32, nxtSingle, nxtSingle}, {nxtBCD, nxtFmtBCD, nxtExtended}};
  for (auto& c : num) EXPECT_EQ(nxSqlNumericResultType(c.a, c.b), c.numeric) << int(c.a) << "," << int(c.b);
  EXPECT_EQ(nxSqlTextResultType(nxtBlobMemo, nxtWideChar), nxtWideString);
  EXPECT_EQ(nxSqlTextResultType(nxtWideChar, nxtBlobMemo), nxtBlobWideMemo);
  EXPECT_EQ(nxSqlTextResultType(nxtChar, nxtChar), nxtNullString);
  EXPECT_EQ(nxSqlCommonType(nxtInt16, nxtDouble), nxtDouble);
  EXPECT_EQ(nxSqlCommonType(nxtDate, nxtInt32), nxtDate);
}

TEST(SqlEvalValues, ThreeWayComparison) {
  struct {
    TVariant a, b;
    int r;
  } cases[] = {
      {TVariant(1), TVariant(2), 0},
      {TVariant(2u), TVariant(-1), 2},                      // unsigned against signed: no wrap-around
      {TVariant(4294967295u), TVariant(2147483647), 2},     // a LongWord above every Integer
      {TVariant(static_cast<signed char>(-1)), TVariant(static_cast<unsigned char>(0)), 0},
      {TVariant(true), TVariant(false), 2},
      {TVariant(1.5), TVariant(2), 0},
      {TVariant::Null(), TVariant(1), 3},
      {TVariant(1), TVariant::Null(), 3},
      {TVariant("abc"), TVariant("abd"), 0},
      {TVariant(9007199254740993LL), TVariant(9007199254740992LL), 2},  // above 2^53, still exact
  };
  for (auto& c : cases) EXPECT_EQ(nxSqlVarCompare(c.a, c.b, 0, 0), c.r) << VarToStr(c.a) << " ? " << VarToStr(c.b);
  EXPECT_EQ(nxSqlVarCompareNullsEqual(TVariant::Null(), TVariant::Null(), 0, 0), 1);
}

TEST(SqlEvalValues, CzechCollation) {
  // "ch" follows "h" in Czech; "č" follows "c"; case is a tertiary difference.
  EXPECT_EQ(nxSqlVarCompare(TVariant("chata"), TVariant("hrad"), 1029, 0), 2);
  EXPECT_EQ(nxSqlVarCompare(TVariant("čáp"), TVariant("cukr"), 1029, 0), 2);
  EXPECT_EQ(nxSqlVarCompare(TVariant("chata"), TVariant("hrad"), 0, 0), 0);  // code points without a locale
  EXPECT_NE(nxSqlVarCompare(TVariant("Lípa"), TVariant("lípa"), 1029, 0), 1);
  EXPECT_EQ(nxSqlVarCompare(TVariant("Lípa"), TVariant("lípa"), 1029, nxSqlIgnoreCaseFlag), 1);
}

TEST(SqlEvalValues, RelationalOperatorsAndTolerances) {
  TVariant a(0.1 + 0.2), b(0.3);
  EXPECT_TRUE(nxSqlCompareVariants(roEQ, a, b, nullptr, nullptr, false, false, false));
  EXPECT_FALSE(nxSqlCompareVariants(roNE, a, b, nullptr, nullptr, false, false, false));
  EXPECT_FALSE(nxSqlCompareVariants(roLE, a, b, nullptr, nullptr, false, false, false));  // exact order
  TVariant d1 = TVariant::FromDate(EncodeDateTime(2020, 1, 1, 10, 0, 0, 0));
  TVariant d2 = TVariant::FromDate(d1.AsDouble() + 0.5 / 86400000.0);
  EXPECT_TRUE(nxSqlCompareVariants(roEQ, d1, d2, nullptr, nullptr, false, false, false));
  // Boolean against Int64: false equals anything but 1, true only 1.
  EXPECT_TRUE(nxSqlCompareVariants(roEQ, TVariant(false), TVariant(0LL), nullptr, nullptr, false, false, false));
  EXPECT_TRUE(nxSqlCompareVariants(roEQ, TVariant(false), TVariant(5LL), nullptr, nullptr, false, false, false));
  EXPECT_TRUE(nxSqlCompareVariants(roEQ, TVariant(true), TVariant(1LL), nullptr, nullptr, false, false, false));
  EXPECT_FALSE(nxSqlCompareVariants(roEQ, TVariant(true), TVariant(5LL), nullptr, nullptr, false, false, false));
  for (TnxSqlRelOp op : {roEQ, roLE, roL, roG, roGE, roNE})
    EXPECT_FALSE(nxSqlCompareVariants(op, TVariant::Null(), TVariant(1), nullptr, nullptr, false, false, false));
  EXPECT_FALSE(nxSqlCompareVariants(roEQ, TVariant("abc"), TVariant("abc  "), nullptr, nullptr, false, false, false));
  EXPECT_TRUE(nxSqlCompareVariants(roEQ, TVariant("abc"), TVariant("abc  "), nullptr, nullptr, false, true, false));
}

TEST(SqlEvalValues, HashAgreesWithCollation) {
  // Texts equal under the locale hash alike; "ch" and "h" differ.
  TnxLocaleDescriptor cs(nullptr);
  cs.SetLocale(1029);
  EXPECT_EQ(nxSqlHashVariant(TVariant("Lípa"), &cs), nxSqlHashVariant(TVariant("Lípa"), &cs));
  EXPECT_NE(nxSqlHashVariant(TVariant("chata"), &cs), nxSqlHashVariant(TVariant("hata"), &cs));
  EXPECT_EQ(nxSqlHashVariant(TVariant(static_cast<short>(-2)), nullptr), 0xFFFFFFFEu);
  EXPECT_EQ(nxSqlHashVariant(TVariant(7LL), nullptr), 7u);
  EXPECT_EQ(nxSqlSortKey("Lípa", 1029, nxSqlIgnoreCaseFlag), nxSqlSortKey("LÍPA", 1029, nxSqlIgnoreCaseFlag));
}

TEST(SqlEvalValues, ExactArithmetic) {
  EXPECT_EQ(nxSqlAdd(TVariant(2147483647), TVariant(1)).AsInt64(), 2147483648LL);
  // Beyond 64 bits the sum stays exact as a decimal.
  TVariant big = nxSqlAdd(TVariant(9223372036854775807LL), TVariant(1));
  EXPECT_EQ(big.VarType(), varDecimal);
  EXPECT_EQ(big.AsDecimal().Text(), "9223372036854775808");
  EXPECT_EQ(nxSqlAdd(TVariant(9007199254740993LL), TVariant(0)).AsInt64(), 9007199254740993LL);
  EXPECT_EQ(nxSqlDivide(TVariant(7), TVariant(2)).AsInt64(), 3);
  EXPECT_EQ(nxSqlDivide(TVariant(-7), TVariant(2)).AsInt64(), -3);
  EXPECT_DOUBLE_EQ(nxSqlDivide(TVariant(7.0), TVariant(2)).AsDouble(), 3.5);
  EXPECT_EQ(nxSqlAdd(TVariant::FromCurrency(15000), TVariant(1)).AsCurrency(), 25000);
  EXPECT_EQ(nxSqlMultiply(TVariant::FromCurrency(15000), TVariant::FromCurrency(20000)).AsCurrency(), 30000);
  EXPECT_TRUE(nxSqlAdd(TVariant::Null(), TVariant(1)).IsNull());
  EXPECT_EQ(nxSqlAdd(TVariant("ab"), TVariant("cd")).AsString(), "abcd");
  EXPECT_EQ(nxSqlNegate(TVariant(-9223372036854775807LL - 1)).AsDecimal().Text(), "9223372036854775808");
  EXPECT_TRUE(nxSqlIsZero(TVariant(0.0)));
  EXPECT_THROW(nxSqlAdd(TVariant("x"), TVariant(1)), EVariantError);
}

TEST(SqlEvalValues, TextSearch) {
  EXPECT_EQ(nxSqlStrPos(U"", U"abc"), 1);
  EXPECT_EQ(nxSqlStrPos(U"ab", U"a"), 0);
  EXPECT_EQ(nxSqlStrPos(U"c", U"abcabc"), 3);
  std::u32string t = U"abcdef";
  EXPECT_EQ(nxSqlFind(U"cd", 2, t, 0), 4);
  EXPECT_EQ(nxSqlFindWild(U"c_e", U"c_e", 3, t, 0), 5);
  EXPECT_EQ(nxSqlFind(U"x", 1, t, 0), -1);
  EXPECT_EQ(nxSqlTrimRightSpaces("ab  "), "ab");
  EXPECT_EQ(nxSqlUpperText("žluťoučký"), "ŽLUŤOUČKÝ");
}

TEST(SqlEvalValues, TimeParts) {
  TDateTime t = nxSqlAddTimeParts(EncodeDateTime(2020, 1, 1, 23, 30, 0, 0), 25, 0, 0, 0);
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", t), "2020-01-03 00:30");
  t = nxSqlAddTimeParts(EncodeDateTime(2020, 1, 2, 1, 0, 0, 0), 0, -90, 0, 0);
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", t), "2020-01-01 23:30");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", nxSqlIncMonth(EncodeDate(2020, 1, 31), 1)), "2020-02-29");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", nxSqlIncMonth(EncodeDate(2020, 3, 31), -13)), "2019-02-28");
}
