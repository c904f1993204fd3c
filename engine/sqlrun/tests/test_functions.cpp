// The built-in SQL functions: declarations, values and refusals, from tables of cases.

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/sqlrun/nxsqlFunctions.h"
#include "engine/sqlrun/tests/SqlTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

struct TArg {
  TVariant V;
  TnxFieldType T;
};

TVariant Call(const std::string& aName, std::vector<TArg> aArgs, TnxSqlContext* aContext = nullptr) {
  TnxSqlBuiltinFunc* f = nxSqlFindBuiltinFunction(aName);
  if (!f) throw std::runtime_error("no function " + aName);
  Ref<InxTypedVariantList> l = nxCreateTypedVariantList(static_cast<std::int32_t>(aArgs.size()));
  for (std::size_t i = 0; i < aArgs.size(); ++i)
    l->SetValue(static_cast<std::int32_t>(i), aArgs[i].V, nullptr, aArgs[i].T, 0);
  TnxSqlContext own(nullptr, 45000.25, nullptr);
  return f->GetValue(l.get(), aContext ? aContext : &own);
}

std::string Refusal(const std::string& aName, std::vector<TArg> aArgs) {
  try {
    Call(aName, aArgs);
  } catch (const EnxInternalSQLException& e) {
    return e.ProcessedErrorString();
  }
  return "<no refusal>";
}

const TVariant N = TVariant::Null();

TEST(SqlFunctions, FiftyNamesAndTheirDeclarations) {
  std::vector<std::string> names = nxSqlBuiltinFunctionNames();
  EXPECT_EQ(names.size(), 50u);
  EXPECT_EQ(names.front(), "ABS");
  EXPECT_EQ(names.back(), "SYS_REPARSEALL");
  EXPECT_EQ(nxSqlFindBuiltinFunction("atan2"), nxSqlFindBuiltinFunction("ATAN2"));
  EXPECT_NE(nxSqlFindBuiltinFunction("ATN2"), nxSqlFindBuiltinFunction("ATAN2"));  // one instance per name
  EXPECT_EQ(nxSqlFindBuiltinFunction("NOPE"), nullptr);
  // Every name in any case, and none of the names next to it: one character more or less at
  // either end, another first character (column names mostly), nothing at all.
  for (const std::string& n : names) {
    std::string lower = n, mixed = n;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    mixed[0] = lower[0];
    EXPECT_EQ(nxSqlFindBuiltinFunction(lower), nxSqlFindBuiltinFunction(n)) << n;
    EXPECT_EQ(nxSqlFindBuiltinFunction(mixed), nxSqlFindBuiltinFunction(n)) << n;
    ASSERT_NE(nxSqlFindBuiltinFunction(n), nullptr) << n;
    for (const std::string& other : {n + "X", "X" + n, n.substr(1), n.substr(0, n.size() - 1), "Q" + n.substr(1)})
      if (std::find(names.begin(), names.end(), other) == names.end()) {
        EXPECT_EQ(nxSqlFindBuiltinFunction(other), nullptr) << other;
      }
  }
  EXPECT_EQ(nxSqlFindBuiltinFunction(""), nullptr);
  EXPECT_EQ(nxSqlFindBuiltinFunction(std::string(80, 'A')), nullptr);
  struct Decl {
    const char* Name;
    std::int32_t Args;
    TnxSqlReturnTypeType Kind;
    TnxFieldType Type;
    std::int32_t Dec, Size;
  } decls[] = {
      {"ABS", 1, rttAsArg1x, nxtBoolean, 0, 0},     {"MOD", 2, rttAsArg2x, nxtBoolean, 0, 0},
      {"PI", 0, rttExplicit, nxtDouble, 5, 0},      {"CURRENT_USER", 0, rttExplicit, nxtNullString, 0, 256},
      {"TOSTRING", 1, rttExplicit, nxtNullString, 0, 8192}, {"CHR", 1, rttExplicit, nxtChar, 0, 1},
      {"NCHR", 1, rttExplicit, nxtWideChar, 0, 2},  {"CURRENT_DATE", 0, rttExplicit, nxtDate, 0, 1},
      {"NEWGUID", 0, rttExplicit, nxtGuid, 0, 0},   {"IDENTITY", 0, rttExplicit, nxtWord32, 0, 0},
      {"ROWSREAD", 0, rttExplicit, nxtInt64, 0, 0}, {"SYS_REPARSEALL", 0, rttExplicit, nxtBlobWideMemo, 0, 0},
  };
  for (const Decl& d : decls) {
    TnxSqlBuiltinFunc* f = nxSqlFindBuiltinFunction(d.Name);
    ASSERT_NE(f, nullptr) << d.Name;
    EXPECT_EQ(f->ArgCount(), d.Args) << d.Name;
    EXPECT_EQ(f->ReturnTypeType(), d.Kind) << d.Name;
    if (d.Kind == rttExplicit) {
      EXPECT_EQ(f->ReturnType(), d.Type) << d.Name;
      EXPECT_EQ(f->ReturnDecimals(), d.Dec) << d.Name;
      EXPECT_EQ(f->ReturnSize(), d.Size) << d.Name;
    }
  }
  for (const char* n : {"LOWER", "UPPER", "OPTION"}) EXPECT_TRUE(nxSqlFindBuiltinFunction(n)->CanOptimizeOn()) << n;
  EXPECT_FALSE(nxSqlFindBuiltinFunction("ABS")->CanOptimizeOn());
  // Every call of RAND and NEWGUID gives a new value: neither may be cached per statement.
  for (const char* n : {"RAND", "NEWGUID", "ROWSAFFECTED", "ROWSREAD"})
    EXPECT_FALSE(nxSqlFindBuiltinFunction(n)->IsDeterministic()) << n;
  EXPECT_TRUE(nxSqlFindBuiltinFunction("PI")->IsDeterministic());
}

TEST(SqlFunctions, NumericValues) {
  struct Case {
    const char* Name;
    std::vector<TArg> Args;
    double Expected;
  } cases[] = {
      {"ABS", {{TVariant(-5), nxtInt32}}, 5},
      {"ABS", {{TVariant(-2.5), nxtDouble}}, 2.5},
      {"ATAN", {{TVariant(1), nxtInt32}}, std::atan(1.0)},
      {"ATAN2", {{TVariant(1), nxtInt32}, {TVariant(0), nxtInt32}}, M_PI / 2},
      {"CEILING", {{TVariant(2.1), nxtDouble}}, 3},
      {"CEILING", {{TVariant(-2.1), nxtDouble}}, -2},
      {"FLOOR", {{TVariant(2.9), nxtDouble}}, 2},
      {"FLOOR", {{TVariant(-2.1), nxtDouble}}, -3},
      {"COS", {{TVariant(0), nxtInt32}}, 1},
      {"EXP", {{TVariant(0), nxtInt32}}, 1},
      {"LN", {{TVariant(1), nxtInt32}}, 0},
      {"LOG", {{TVariant(2), nxtInt32}, {TVariant(8), nxtInt32}}, 3},
      {"POWER", {{TVariant(2), nxtInt32}, {TVariant(3), nxtInt32}}, 8},
      {"MOD", {{TVariant(17), nxtInt32}, {TVariant(5), nxtInt32}}, 2},
      {"MOD", {{TVariant(5000000000.0), nxtDouble}, {TVariant(7), nxtInt32}}, 5000000000LL % 7},
      {"ROUND", {{TVariant(-2.5), nxtDouble}}, -3},
      {"ROUND", {{TVariant(2.5), nxtDouble}}, 3},
      {"BROUND", {{TVariant(2.5), nxtDouble}}, 2},
      {"BROUND", {{TVariant(3.5), nxtDouble}}, 4},
      {"SIN", {{TVariant(0), nxtInt32}}, 0},
      {"SQRT", {{TVariant(16), nxtInt32}}, 4},
      {"PI", {}, 3.1415926535897932385},
  };
  for (const Case& c : cases) EXPECT_NEAR(Call(c.Name, c.Args).AsDouble(), c.Expected, 1e-12) << c.Name;
  EXPECT_EQ(Call("ABS", {{TVariant::FromCurrency(-12345), nxtCurrency}}).VarType(), varCurrency);
  EXPECT_EQ(Call("ABS", {{TVariant(TDecimalText("-1.25")), nxtFmtBCD}}).AsDecimal().Text(), "1.25");
  double r = Call("RAND", {}).AsDouble();
  EXPECT_TRUE(r >= 0 && r < 1);
}

TEST(SqlFunctions, NullInNullOutAndRefusals) {
  for (const char* n : {"ABS", "CEILING", "FLOOR", "SQRT", "ROUND", "CHR", "NCHR", "ODD", "ORD", "LOWER"})
    EXPECT_TRUE(Call(n, {{N, nxtNullString}}).IsNull()) << n;  // no check runs on a Null
  EXPECT_TRUE(Call("POWER", {{TVariant(2), nxtInt32}, {N, nxtInt32}}).IsNull());
  struct Case {
    const char* Name;
    std::vector<TArg> Args;
    const char* Message;
  } cases[] = {
      {"ABS", {{TVariant("x"), nxtNullString}}, "The ABS function only accepts numeric argument values"},
      {"ATAN", {{TVariant("x"), nxtNullString}}, "The ARCTAN function only accepts numeric argument values"},
      {"ATN2", {{TVariant(1), nxtInt32}, {TVariant("x"), nxtNullString}},
       "The ARCTAN2 function only accepts numeric argument values"},
      {"CEILING", {{TVariant(2147483648.0), nxtDouble}},
       "The CEILING function only accepts argument values in the INTEGER range"},
      {"FLOOR", {{TVariant(2147483648.0), nxtDouble}},
       "The FLOOR function only accepts argument values in the INTEGER range"},
      {"CHR", {{TVariant(0), nxtInt32}}, "The CHR function does not accept 0 as an argument."},
      {"NCHR", {{TVariant(65536), nxtInt32}}, "The NCHR function only accepts argument values in the WORD range"},
      {"SQRT", {{TVariant(-1), nxtInt32}}, "The SQRT function only accepts argument values greater or equal to zero"},
      {"ORD", {{TVariant("ab"), nxtNullString}},
       "Error in argument to ORD standard function. A string with length 1 expected"},
      {"ORD", {{TVariant(5), nxtInt32}}, "Error in argument to ORD standard function. String type expected"},
      {"ERROR_MESSAGE", {}, "The ERROR_MESSAGE function may only be called from within a CATCH phrase"},
  };
  for (const Case& c : cases) EXPECT_EQ(Refusal(c.Name, c.Args), c.Message) << c.Name;
}

TEST(SqlFunctions, TextsAndCharacters) {
  EXPECT_EQ(Call("CHR", {{TVariant(0x8E), nxtInt32}}).AsString(), "Ž");  // an ANSI (Windows-1250) code
  EXPECT_EQ(Call("NCHR", {{TVariant(0x159), nxtInt32}}).AsString(), "ř");
  EXPECT_EQ(Call("ORD", {{TVariant("ř"), nxtWideString}}).AsInteger(), 0x159);
  EXPECT_EQ(Call("LOWER", {{TVariant("ABC Ž"), nxtNullString}}).AsString(), "abc Ž");  // no locale: A to Z only
  EXPECT_EQ(Call("UPPER", {{TVariant("abc ž"), nxtNullString}}).AsString(), "ABC ž");
  EXPECT_TRUE(Call("ODD", {{TVariant(3), nxtInt32}}).AsBoolean());
  EXPECT_FALSE(Call("ODD", {{TVariant(4), nxtInt32}}).AsBoolean());
  EXPECT_TRUE(Call("EQUIVALENT", {{N, nxtInt32}, {N, nxtInt32}}).AsBoolean());
  EXPECT_FALSE(Call("EQUIVALENT", {{N, nxtInt32}, {TVariant(1), nxtInt32}}).AsBoolean());
  EXPECT_TRUE(Call("EQUIVALENT", {{TVariant(1), nxtInt32}, {TVariant(1.0), nxtDouble}}).AsBoolean());
  struct Case {
    TVariant V;
    TnxFieldType T;
    const char* Text;
  } texts[] = {
      {N, nxtInt32, "<null>"},
      {TVariant(TBytes{0x0A, 0xFF}), nxtByteArray, "[0AFF]"},
      {TVariant::FromDate(45000.5), nxtDate, "2023-03-15"},
      {TVariant::FromDate(45000.5), nxtTime, "12:00:00.000"},
      {TVariant::FromDate(45000.5), nxtDateTime, "2023-03-15 12:00:00.000"},
      {TVariant::FromDate(45000.5), nxtInt32, ""},
      {TVariant(42), nxtInt32, "42"},
  };
  for (const Case& c : texts) EXPECT_EQ(Call("TOSTRING", {{c.V, c.T}}).AsString(), c.Text) << c.Text;
  EXPECT_EQ(Call("TOSTRINGLEN", {{TVariant("Lípa srdčitá"), nxtNullString}, {TVariant(4), nxtInt32}}).AsString(), "Lípa");
  std::string g = Call("NEWGUID", {}).AsString();
  ASSERT_EQ(g.size(), 38u);
  EXPECT_EQ(g[0], '{');
  EXPECT_EQ(g[37], '}');
  for (std::size_t i : {9u, 14u, 19u, 24u}) EXPECT_EQ(g[i], '-');
  EXPECT_NE(g, Call("NEWGUID", {}).AsString());
  EXPECT_NE(Call("SYS_REPARSEALL", {}).AsString().find("SELECT * FROM TABLE(SYS_REPARSEALL_IMPLEMENTATION()) AS R;"),
            std::string::npos);
}

TEST(SqlFunctions, ReturnSizes) {
  TnxSqlBuiltinFunc* f = nxSqlFindBuiltinFunction("TOSTRING");
  Ref<InxTypedVariantList> l = nxCreateTypedVariantList(1);
  l->SetValue(0, TVariant(1), nullptr, nxtInt32, 4);
  f->CalcReturnSize(l.get(), nullptr);
  EXPECT_EQ(f->ReturnSize(), 40);
  l->SetValue(0, TVariant("x"), nullptr, nxtNullString, 17);
  f->CalcReturnSize(l.get(), nullptr);
  EXPECT_EQ(f->ReturnSize(), 17);
  l->SetValue(0, TVariant::FromDate(1), nullptr, nxtDate, 8);
  f->CalcReturnSize(l.get(), nullptr);
  EXPECT_EQ(f->ReturnSize(), 30);
}

using SqlFunctionsInContext = SqlFixture;

TEST_F(SqlFunctionsInContext, ContextAndDatabaseValues) {
  TnxSqlContext c(Proxy, 45000.75, nullptr);
  EXPECT_DOUBLE_EQ(Call("CURRENT_DATE", {}, &c).AsDateTime(), 45000.0);
  EXPECT_DOUBLE_EQ(Call("LOCALTIME", {}, &c).AsDateTime(), 0.75);
  EXPECT_DOUBLE_EQ(Call("CURRENT_TIMESTAMP", {}, &c).AsDateTime(), 45000.75);
  EXPECT_EQ(Call("USER", {}, &c).AsString(), "zahradnik");
  EXPECT_TRUE(Call("IDENTITY", {}, &c).IsNull());
  Proxy->SetLastAutoInc(12);
  EXPECT_EQ(Call("LASTAUTOINC", {}, &c).AsInteger(), 12);
  c.TriggerAction = taUpdating;
  EXPECT_TRUE(Call("UPDATING", {}, &c).AsBoolean());
  EXPECT_FALSE(Call("INSERTING", {}, &c).AsBoolean());
  c.RowsAffected = 7;
  c.RowsRead = 9;
  c.FetchStatus = 0;
  EXPECT_EQ(Call("ROWSAFFECTED", {}, &c).AsInt64(), 7);
  EXPECT_EQ(Call("ROWSREAD", {}, &c).AsInt64(), 9);
  EXPECT_EQ(Call("@@FETCH_STATUS", {}, &c).AsInteger(), 0);
  c.SetExceptionMessage("chyba");
  c.SetExceptionErrorCode(10024);
  EXPECT_EQ(Call("ERROR_MESSAGE", {}, &c).AsString(), "chyba");
  EXPECT_EQ(Call("ERROR_CODE", {}, &c).AsInteger(), 10024);
  ASSERT_EQ(Session->OptionSet("MYOPTION", "ano"), 0u);
  EXPECT_EQ(Call("OPTION", {{TVariant("myoption"), nxtNullString}}, &c).AsString(), "ano");
  EXPECT_EQ(Call("OPTION", {{TVariant("none"), nxtNullString}}, &c).AsString(), "");
}

}  // namespace
