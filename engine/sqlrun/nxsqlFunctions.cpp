// The built-in SQL functions: 42 function classes over 23 bases, one instance per name.

#include "engine/sqlrun/nxsqlFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>

#include "engine/base/nxllWideStrings.h"
#include "rtl/CodePage.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"

namespace korvi {

// ---- Checks ---------------------------------------------------------------------------------------------

std::string TnxSqlBuiltinFunc::CheckName() const {
  if (FName == "ATAN") return "ARCTAN";
  if (FName == "ATAN2" || FName == "ATN2") return "ARCTAN2";
  return FName;
}

bool TnxSqlBuiltinFunc::AnyNull(InxTypedVariantList* Args) {
  for (std::int32_t i = 0; Args && i < Args->GetCount(); ++i) {
    TVariantListEntry* e = Args->GetValuePtr(i);
    if (!e || e->V.IsNull() || e->V.IsEmpty()) return true;
  }
  return false;
}

void TnxSqlBuiltinFunc::CheckNumeric(InxTypedVariantList* Args, std::int32_t i) {
  TnxFieldType t = Args->GetType(i);
  if (!((t >= nxtByte && t <= nxtCurrency) || t == nxtRecRev || t == nxtBCD || t == nxtFmtBCD))
    throw EnxInternalSQLException(Format("The %s function only accepts numeric argument values", CheckName()));
}

std::int32_t TnxSqlBuiltinFunc::CheckIntegerRange(const TVariant& V) {
  double d = 0;
  bool ok = V.IsNumeric();
  if (ok) d = V.AsDouble();
  if (!ok || !(d <= 2147483647.0 && d >= -2147483648.0))
    throw EnxInternalSQLException(
        Format("The %s function only accepts argument values in the INTEGER range", CheckName()));
  return static_cast<std::int32_t>(d);
}

std::int32_t TnxSqlBuiltinFunc::CheckWordRange(const TVariant& V) {
  std::int64_t v = V.AsInt64();
  if (v < 0 || v > 65535)
    throw EnxInternalSQLException(Format("The %s function only accepts argument values in the WORD range", CheckName()));
  return static_cast<std::int32_t>(v);
}

std::int32_t TnxSqlBuiltinFunc::CheckPositive(const TVariant& V) {
  std::int64_t v = V.AsInt64();
  if (v < 1) throw EnxInternalSQLException(Format("The %s function does not accept 0 as an argument.", CheckName()));
  return static_cast<std::int32_t>(v);
}

double TnxSqlBuiltinFunc::CheckNotNegative(const TVariant& V) {
  double d = V.IsNumeric() ? V.AsDouble() : -1;
  if (!(d >= 0))
    throw EnxInternalSQLException(
        Format("The %s function only accepts argument values greater or equal to zero", CheckName()));
  return d;
}

// ---- Texts ------------------------------------------------------------------------------------------------

std::string nxSqlNewGuidText() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  std::uint64_t a = rng(), b = rng();
  a = (a & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL;
  b = (b & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%04X-%012llX}", static_cast<unsigned>(a >> 32),
                static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                static_cast<unsigned>(b >> 48), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
  return buf;
}

std::string nxSqlValueText(const TVariant& aValue, TnxFieldType aType) {
  if (aValue.IsNull() || aValue.IsEmpty()) return "<null>";
  if (aValue.VarType() == varBytes) {
    std::string s = "[";
    char h[3];
    for (std::uint8_t b : aValue.AsBytes()) {
      std::snprintf(h, sizeof h, "%02X", b);
      s += h;
    }
    return s + "]";
  }
  if (aValue.VarType() == varDate) {
    TDateTime d = aValue.AsDateTime();
    if (aType == nxtDate) return FormatDateTime("yyyy-mm-dd", d);
    if (aType == nxtTime) return FormatDateTime("hh:nn:ss.zzz", d);
    if (aType == nxtDateTime) return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", d);
    return std::string();
  }
  return VarToStr(aValue);
}

TnxSqlTableProxy* TnxSqlAbstractFunc::GetResultTable(TnxSqlContext*, const std::vector<TVariant>&) {
  throw EnxInternalSQLException("Invalid function call");
}

const std::string& nxSqlReparseAllScript() {
  static const std::string script =
      "CREATE OR ALTER FUNCTION SYS_REPARSEALL_IMPLEMENTATION()\r\n"
      "RETURNS TABLE\r\n"
      "MODIFIES SQL DATA\r\n"
      "BEGIN\r\n"
      "  DECLARE TYPE_ NVARCHAR(9);\r\n"
      "  DECLARE NAME_ NVARCHAR(255);\r\n"
      "  DECLARE SOURCE_ NCLOB;\r\n"
      "  DECLARE C CURSOR FOR SELECT TYPE, NAME, SOURCE FROM \"#ROUTINES\" ORDER BY TYPE, NAME;\r\n"
      "  CREATE TABLE \"#ROUTINES\" (TYPE NVARCHAR(9), NAME NVARCHAR(255), SOURCE NCLOB, SUCCESS BOOLEAN,\r\n"
      "    ERROR_MSG NCLOB, PRIMARY KEY (TYPE, NAME));\r\n"
      "  INSERT INTO \"#ROUTINES\" (TYPE, NAME, SOURCE)\r\n"
      "    SELECT 'PROCEDURE', PROCEDURE_NAME, PROCEDURE_SOURCE FROM \"#PROCEDURES\";\r\n"
      "  INSERT INTO \"#ROUTINES\" (TYPE, NAME, SOURCE)\r\n"
      "    SELECT 'FUNCTION', FUNCTION_NAME, FUNCTION_SOURCE FROM \"#FUNCTIONS\";\r\n"
      "  INSERT INTO \"#ROUTINES\" (TYPE, NAME, SOURCE)\r\n"
      "    SELECT 'TRIGGER', TRIGGER_NAME, TRIGGER_SOURCE FROM \"#TRIGGERS\";\r\n"
      "  OPEN C;\r\n"
      "  FETCH FROM C INTO TYPE_, NAME_, SOURCE_;\r\n"
      "  WHILE @@FETCH_STATUS = 0 DO\r\n"
      "    TRY\r\n"
      "      EXECUTE IMMEDIATE 'CREATE OR ALTER' || SUBSTRING(SOURCE_ FROM 7);\r\n"
      "      UPDATE \"#ROUTINES\" SET SUCCESS = TRUE WHERE TYPE = TYPE_ AND NAME = NAME_;\r\n"
      "    CATCH TRUE\r\n"
      "      UPDATE \"#ROUTINES\" SET SUCCESS = FALSE, ERROR_MSG = ERROR_MESSAGE() WHERE TYPE = TYPE_ AND NAME = NAME_;\r\n"
      "    END;\r\n"
      "    FETCH FROM C INTO TYPE_, NAME_, SOURCE_;\r\n"
      "  END WHILE;\r\n"
      "  CLOSE C;\r\n"
      "  RETURN SELECT * FROM \"#ROUTINES\";\r\n"
      "END;\r\n"
      "SELECT * FROM TABLE(SYS_REPARSEALL_IMPLEMENTATION()) AS R;";
  return script;
}

namespace {

// ---- Bases ------------------------------------------------------------------------------------------------

template <std::int32_t N, TnxFieldType T, std::int32_t Dec, std::int32_t Size>
class TsfExplicit : public TnxSqlBuiltinFunc {
public:
  TsfExplicit() {
    FArgCount = N;
    FReturnType = T;
    FReturnDecimals = Dec;
    FReturnSize = Size;
  }
};

class TsfOneAsFirst : public TnxSqlBuiltinFunc {
public:
  TsfOneAsFirst() {
    FArgCount = 1;
    FReturnTypeType = rttAsArg1x;
  }
};
class TsfTwoAsSecond : public TnxSqlBuiltinFunc {
public:
  TsfTwoAsSecond() {
    FArgCount = 2;
    FReturnTypeType = rttAsArg2x;
  }
};
using TsfNoneBoolean = TsfExplicit<0, nxtBoolean, 0, 0>;
using TsfOneBoolean = TsfExplicit<1, nxtBoolean, 0, 0>;
using TsfTwoBoolean = TsfExplicit<2, nxtBoolean, 0, 0>;
using TsfNoneGuid = TsfExplicit<0, nxtGuid, 0, 0>;
using TsfNoneFloat = TsfExplicit<0, nxtDouble, 5, 0>;
using TsfOneFloat = TsfExplicit<1, nxtDouble, 5, 0>;
using TsfTwoFloat = TsfExplicit<2, nxtDouble, 5, 0>;
using TsfNoneString = TsfExplicit<0, nxtNullString, 0, 256>;
using TsfOneString = TsfExplicit<1, nxtNullString, 0, 8192>;
using TsfTwoString = TsfExplicit<2, nxtNullString, 0, 8192>;
using TsfNoneWord32 = TsfExplicit<0, nxtWord32, 0, 0>;
using TsfNoneInt32 = TsfExplicit<0, nxtInt32, 0, 0>;
using TsfOneInt32 = TsfExplicit<1, nxtInt32, 0, 0>;
using TsfNoneInt64 = TsfExplicit<0, nxtInt64, 0, 0>;
using TsfOneChar = TsfExplicit<1, nxtChar, 0, 1>;
using TsfOneWChar = TsfExplicit<1, nxtWideChar, 0, 2>;
using TsfNoneDate = TsfExplicit<0, nxtDate, 0, 1>;
using TsfNoneTime = TsfExplicit<0, nxtTime, 0, 1>;
using TsfNoneDateTime = TsfExplicit<0, nxtDateTime, 0, 1>;

TVariant Arg(InxTypedVariantList* A, std::int32_t i) { return A->GetValueFast(i); }

// A function whose value is one expression of the arguments and the context.
#define KORVI_SQL_FUNC(Cls, Base, ...)                                              \
  class Cls : public Base {                                                          \
  public:                                                                            \
    TVariant GetValue(InxTypedVariantList* Args, TnxSqlContext* Context) override { \
      (void)Args;                                                                    \
      (void)Context;                                                                 \
      __VA_ARGS__                                                                    \
    }                                                                                \
  };

// A float function of numeric arguments, Null in, Null out.
#define KORVI_SQL_FLOAT1(Cls, Expr)                   \
  KORVI_SQL_FUNC(Cls, TsfOneFloat, {                  \
    if (AnyNull(Args)) return TVariant::Null();       \
    CheckNumeric(Args, 0);                            \
    double x = Arg(Args, 0).AsDouble();               \
    return TVariant(static_cast<double>(Expr));       \
  })
#define KORVI_SQL_FLOAT2(Cls, Expr)                   \
  KORVI_SQL_FUNC(Cls, TsfTwoFloat, {                  \
    if (AnyNull(Args)) return TVariant::Null();       \
    CheckNumeric(Args, 0);                            \
    CheckNumeric(Args, 1);                            \
    double x = Arg(Args, 0).AsDouble();               \
    double y = Arg(Args, 1).AsDouble();               \
    return TVariant(static_cast<double>(Expr));       \
  })

KORVI_SQL_FUNC(TsfABS, TsfOneAsFirst, {
  if (AnyNull(Args)) return TVariant::Null();
  CheckNumeric(Args, 0);
  TVariant v = Arg(Args, 0);
  switch (v.VarType()) {
    case varDecimal: {
      std::string t = v.AsDecimal().Text();
      if (!t.empty() && t[0] == '-') t.erase(0, 1);
      return TVariant(TDecimalText(t));
    }
    case varSingle: case varDouble:
      return TVariant(std::fabs(v.AsDouble()));
    case varCurrency: {
      Currency c = v.AsCurrency();
      return TVariant::FromCurrency(c < 0 ? -c : c);
    }
    default: {
      std::int64_t i = v.AsInt64();
      return TVariant(static_cast<long long>(i < 0 ? -i : i));
    }
  }
})
KORVI_SQL_FLOAT1(TsfARCTAN, std::atan(x))
KORVI_SQL_FLOAT2(TsfARCTAN2, std::atan2(x, y))
KORVI_SQL_FUNC(TsfCEILING, TsfOneAsFirst, {
  if (AnyNull(Args)) return TVariant::Null();
  CheckNumeric(Args, 0);
  CheckIntegerRange(Arg(Args, 0));
  double c = std::ceil(Arg(Args, 0).AsDouble());
  if (!(c <= 2147483647.0))
    throw EnxInternalSQLException(Format("The %s function only accepts argument values in the INTEGER range", CheckName()));
  return TVariant(static_cast<std::int32_t>(c));
})
KORVI_SQL_FUNC(TsfCHR, TsfOneChar, {
  if (AnyNull(Args)) return TVariant::Null();
  std::int32_t code = CheckPositive(Arg(Args, 0));
  // The character of that ANSI (Windows-1250) code.
  return TVariant(Cp1250ToUtf8(std::string(1, static_cast<char>(code & 0xFF))));
})
KORVI_SQL_FUNC(TsfCURRENTDATE, TsfNoneDate, { return TVariant::FromDate(std::floor(Context->StartDateTime())); })
KORVI_SQL_FUNC(TsfCURRENTTIME, TsfNoneTime, {
  TDateTime d = Context->StartDateTime();
  return TVariant::FromDate(d - std::floor(d));
})
KORVI_SQL_FUNC(TsfFETCH_STATUS, TsfNoneInt32, { return TVariant(Context->FetchStatus); })
KORVI_SQL_FUNC(TsfCURRENTDATETIME, TsfNoneDateTime, { return TVariant::FromDate(Context->StartDateTime()); })
KORVI_SQL_FUNC(TsfCURRENTUSER, TsfNoneString, {
  TnxSqlDatabaseProxy* db = Context ? Context->DatabaseProxy() : nullptr;
  return TVariant(db ? db->User() : std::string());
})
KORVI_SQL_FLOAT1(TsfCOS, std::cos(x))
KORVI_SQL_FUNC(TsfDELETING, TsfNoneBoolean, { return TVariant(Context->TriggerAction == taDeleting); })
KORVI_SQL_FUNC(TsfEQUIVALENT, TsfTwoBoolean, {
  TVariant a = Arg(Args, 0), b = Arg(Args, 1);
  bool an = a.IsNull() || a.IsEmpty(), bn = b.IsNull() || b.IsEmpty();
  if (an || bn) return TVariant(an && bn);
  return TVariant(VarSameValue(a, b));
})
KORVI_SQL_FUNC(TsfEXCEPTIONMESSAGE, TsfNoneString, {
  if (Context->ExceptionMessage().empty())
    throw EnxInternalSQLException("The ERROR_MESSAGE function may only be called from within a CATCH phrase");
  return TVariant(Context->ExceptionMessage());
})
KORVI_SQL_FUNC(TsfEXCEPTIONErrorCode, TsfNoneInt32, { return TVariant(Context->ExceptionErrorCode()); })
KORVI_SQL_FLOAT1(TsfEXP, std::exp(x))
KORVI_SQL_FUNC(TsfFLOOR, TsfOneAsFirst, {
  if (AnyNull(Args)) return TVariant::Null();
  CheckNumeric(Args, 0);
  CheckIntegerRange(Arg(Args, 0));
  return TVariant(std::floor(Arg(Args, 0).AsDouble()));
})
KORVI_SQL_FUNC(TsfIDENTITY, TsfNoneWord32, {
  TnxSqlDatabaseProxy* db = Context ? Context->DatabaseProxy() : nullptr;
  return db ? db->LastAutoincValue() : TVariant::Null();
})
KORVI_SQL_FUNC(TsfINSERTING, TsfNoneBoolean, { return TVariant(Context->TriggerAction == taInserting); })
KORVI_SQL_FLOAT1(TsfLN, std::log(x))
KORVI_SQL_FLOAT2(TsfLOG, std::log(y) / std::log(x))

// LOWER and UPPER: by the argument's locale when it has one, else the letters A to Z only.
class TsfCaseBase : public TsfOneAsFirst {
public:
  explicit TsfCaseBase(bool aUpper) : FUpper(aUpper) {}
  bool CanOptimizeOn() override { return true; }
  void CalcReturnSize(InxTypedVariantList* aArgs, TnxSqlContext*) override {
    if (TVariantListEntry* e = aArgs ? aArgs->GetValuePtr(0) : nullptr) FReturnSize = e->ValueSize;
  }
  TVariant GetValue(InxTypedVariantList* Args, TnxSqlContext*) override {
    TVariant v = Arg(Args, 0);
    if (v.IsNull() || v.IsEmpty()) return v;
    std::string s = v.AsString();
    TnxLocaleDescriptor* loc = Args->GetLocale(0);
    if (loc) {
      std::u16string w = Utf8ToUtf16(s);
      TnxWideString src(w.begin(), w.end()), dst;
      if (FUpper) TnxWideStringUpperCaseTransformer(loc->Locale()).Transform(src, dst);
      else TnxWideStringLowerCaseTransformer(loc->Locale()).Transform(src, dst);
      return TVariant(Utf16ToUtf8(std::u16string(dst.begin(), dst.end())));
    }
    for (char& c : s) {
      if (FUpper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (!FUpper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return TVariant(s);
  }

private:
  bool FUpper;
};
class TsfLOWER : public TsfCaseBase {
public:
  TsfLOWER() : TsfCaseBase(false) {}
};
class TsfUPPER : public TsfCaseBase {
public:
  TsfUPPER() : TsfCaseBase(true) {}
};

KORVI_SQL_FUNC(TsfMOD, TsfTwoAsSecond, {
  if (AnyNull(Args)) return TVariant::Null();
  CheckNumeric(Args, 0);
  CheckNumeric(Args, 1);
  TVariant a = Arg(Args, 0);
  std::int64_t x = (a.VarType() == varDouble || a.VarType() == varSingle) && a.AsDouble() > 2147483647.0
                       ? static_cast<std::int64_t>(a.AsDouble())
                       : a.AsInt64();
  std::int64_t y = Arg(Args, 1).AsInt64();
  if (y == 0) throw EnxInternalSQLException("Division by zero in MOD");
  return TVariant(static_cast<long long>(x % y));
})
KORVI_SQL_FUNC(TsfNCHR, TsfOneWChar, {
  if (AnyNull(Args)) return TVariant::Null();
  std::int32_t code = CheckWordRange(Arg(Args, 0));
  return TVariant(Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(code))));
})
class TsfNEWGUID : public TsfNoneGuid {
public:
  // Every call gives a new value: caching it as deterministic would give every row one GUID.
  bool IsDeterministic() override { return false; }
  TVariant GetValue(InxTypedVariantList*, TnxSqlContext*) override { return TVariant(nxSqlNewGuidText()); }
};
KORVI_SQL_FUNC(TsfODD, TsfOneBoolean, {
  TVariant v = Arg(Args, 0);
  if (v.IsNull() || v.IsEmpty()) return TVariant::Null();
  return TVariant((v.AsInt64() & 1) != 0);
})
KORVI_SQL_FUNC(TsfORD, TsfOneInt32, {
  TVariant v = Arg(Args, 0);
  if (v.IsNull() || v.IsEmpty()) return TVariant::Null();
  if (!v.IsString()) throw EnxInternalSQLException("Error in argument to ORD standard function. String type expected");
  std::u16string w = Utf8ToUtf16(v.AsString());
  if (w.size() != 1)
    throw EnxInternalSQLException("Error in argument to ORD standard function. A string with length 1 expected");
  return TVariant(static_cast<std::int32_t>(w[0]));
})
KORVI_SQL_FUNC(TsfPI, TsfNoneFloat, { return TVariant(3.1415926535897932385); })
KORVI_SQL_FLOAT2(TsfPOWER, std::pow(x, y))
class TsfRAND : public TsfNoneFloat {
public:
  bool IsDeterministic() override { return false; }
  TVariant GetValue(InxTypedVariantList*, TnxSqlContext*) override {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    return TVariant(std::uniform_real_distribution<double>(0.0, 1.0)(rng));
  }
};
KORVI_SQL_FUNC(TsfBROUND, TsfOneAsFirst, {
  if (AnyNull(Args)) return TVariant::Null();
  CheckNumeric(Args, 0);
  return TVariant(static_cast<long long>(std::nearbyint(Arg(Args, 0).AsDouble())));
})
KORVI_SQL_FUNC(TsfROUND, TsfOneAsFirst, {
  if (AnyNull(Args)) return TVariant::Null();
  CheckNumeric(Args, 0);
  double x = Arg(Args, 0).AsDouble();
  return TVariant(x >= 0 ? std::trunc(x + 0.5) : -std::trunc(0.5 - x));
})
class TsfROWSAFFECTED : public TsfNoneInt64 {
public:
  bool IsDeterministic() override { return false; }
  TVariant GetValue(InxTypedVariantList*, TnxSqlContext* Context) override {
    return TVariant(static_cast<long long>(Context->RowsAffected));
  }
};
class TsfROWSREAD : public TsfNoneInt64 {
public:
  bool IsDeterministic() override { return false; }
  TVariant GetValue(InxTypedVariantList*, TnxSqlContext* Context) override {
    return TVariant(static_cast<long long>(Context->RowsRead));
  }
};
KORVI_SQL_FLOAT1(TsfSIN, std::sin(x))
KORVI_SQL_FUNC(TsfSQRT, TsfOneFloat, {
  if (AnyNull(Args)) return TVariant::Null();
  CheckNumeric(Args, 0);
  return TVariant(std::sqrt(CheckNotNegative(Arg(Args, 0))));
})
class TsfTOSTRING : public TsfOneString {
public:
  void CalcReturnSize(InxTypedVariantList* aArgs, TnxSqlContext*) override {
    TVariantListEntry* e = aArgs ? aArgs->GetValuePtr(0) : nullptr;
    if (!e) return;
    if (nxIsTextFieldType(e->ValueType)) FReturnSize = e->ValueSize;
    else if (nxIsNumericFieldType(e->ValueType)) FReturnSize = 40;
    else if (nxIsDateTimeFieldType(e->ValueType)) FReturnSize = 30;
    else FReturnSize = 8192;
  }
  TVariant GetValue(InxTypedVariantList* Args, TnxSqlContext*) override {
    return TVariant(nxSqlValueText(Arg(Args, 0), Args->GetType(0)));
  }
};
class TsfTOSTRINGLEN : public TsfTwoString {
public:
  void CalcReturnSize(InxTypedVariantList* aArgs, TnxSqlContext*) override {
    TVariantListEntry* e = aArgs ? aArgs->GetValuePtr(1) : nullptr;
    if (e && e->V.IsNumeric()) FReturnSize = e->V.AsInteger();
  }
  TVariant GetValue(InxTypedVariantList* Args, TnxSqlContext*) override {
    std::string text = nxSqlValueText(Arg(Args, 0), Args->GetType(0));
    TVariant n = Arg(Args, 1);
    std::int64_t len = n.IsNumeric() ? n.AsInt64() : 0;
    std::u16string w = Utf8ToUtf16(text);
    if (len < 0) len = 0;
    if (static_cast<std::size_t>(len) < w.size()) w.resize(static_cast<std::size_t>(len));
    return TVariant(Utf16ToUtf8(w));
  }
};
KORVI_SQL_FUNC(TsfUPDATING, TsfNoneBoolean, { return TVariant(Context->TriggerAction == taUpdating); })
class TsfOPTION : public TsfOneString {
public:
  bool CanOptimizeOn() override { return true; }
  TVariant GetValue(InxTypedVariantList* Args, TnxSqlContext* Context) override {
    TVariant v = Arg(Args, 0);
    TnxSqlDatabaseProxy* db = Context ? Context->DatabaseProxy() : nullptr;
    if (v.IsNull() || !db) return TVariant(std::string());
    return TVariant(db->EffectiveOption(v.AsString()));
  }
};
class TsfSYS_REPARSEALL : public TnxSqlBuiltinFunc {
public:
  TsfSYS_REPARSEALL() { FReturnType = nxtBlobWideMemo; }
  TVariant GetValue(InxTypedVariantList*, TnxSqlContext*) override { return TVariant(nxSqlReparseAllScript()); }
};

// ---- Registry ---------------------------------------------------------------------------------------------

struct TBuiltins {
  std::vector<std::unique_ptr<TnxSqlBuiltinFunc>> Items;
  std::map<std::string, TnxSqlBuiltinFunc*, TnxSqlNameLess> ByName;
  // The lengths of the names by their first character as names compare (bit n: a name of n
  // characters, bit 63: of 63 or more): most names looked up are columns, which no function
  // shares, and they are told without a search of the names.
  std::uint64_t LengthsByFirst[256] = {};
  static unsigned char Fold(char aChar) {
    const auto c = static_cast<unsigned char>(aChar);
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
  }
  static std::uint64_t LengthBit(std::size_t aLength) { return std::uint64_t(1) << std::min<std::size_t>(aLength, 63); }
  bool MayHold(const std::string& aName) const {
    return !aName.empty() && (LengthsByFirst[Fold(aName[0])] & LengthBit(aName.size())) != 0;
  }
  template <class T>
  void Add(const char* aName) {
    auto f = std::make_unique<T>();
    f->SetName(aName);
    ByName[aName] = f.get();
    LengthsByFirst[Fold(aName[0])] |= LengthBit(std::strlen(aName));
    Items.push_back(std::move(f));
  }
  TBuiltins() {
    Add<TsfABS>("ABS");
    Add<TsfARCTAN>("ATAN");
    Add<TsfARCTAN2>("ATAN2");
    Add<TsfARCTAN2>("ATN2");
    Add<TsfCEILING>("CEILING");
    Add<TsfCHR>("CHR");
    Add<TsfCURRENTDATE>("CURRENT_DATE");
    Add<TsfCURRENTTIME>("CURRENT_TIME");
    Add<TsfCURRENTTIME>("LOCALTIME");
    Add<TsfFETCH_STATUS>("@@FETCH_STATUS");
    Add<TsfCURRENTDATETIME>("CURRENT_TIMESTAMP");
    Add<TsfCURRENTDATETIME>("LOCALTIMESTAMP");
    Add<TsfCURRENTDATETIME>("CURRENT_DATETIME");
    Add<TsfCURRENTDATETIME>("LOCALDATETIME");
    Add<TsfCURRENTUSER>("CURRENT_USER");
    Add<TsfCURRENTUSER>("SESSION_USER");
    Add<TsfCURRENTUSER>("USER");
    Add<TsfCOS>("COS");
    Add<TsfDELETING>("DELETING");
    Add<TsfEQUIVALENT>("EQUIVALENT");
    Add<TsfEXCEPTIONMESSAGE>("ERROR_MESSAGE");
    Add<TsfEXCEPTIONErrorCode>("ERROR_CODE");
    Add<TsfEXP>("EXP");
    Add<TsfFLOOR>("FLOOR");
    Add<TsfIDENTITY>("IDENTITY");
    Add<TsfIDENTITY>("LASTAUTOINC");
    Add<TsfINSERTING>("INSERTING");
    Add<TsfLN>("LN");
    Add<TsfLOG>("LOG");
    Add<TsfLOWER>("LOWER");
    Add<TsfMOD>("MOD");
    Add<TsfNCHR>("NCHR");
    Add<TsfNEWGUID>("NEWGUID");
    Add<TsfODD>("ODD");
    Add<TsfORD>("ORD");
    Add<TsfPI>("PI");
    Add<TsfPOWER>("POWER");
    Add<TsfRAND>("RAND");
    Add<TsfBROUND>("BROUND");
    Add<TsfROUND>("ROUND");
    Add<TsfROWSAFFECTED>("ROWSAFFECTED");
    Add<TsfROWSREAD>("ROWSREAD");
    Add<TsfSIN>("SIN");
    Add<TsfSQRT>("SQRT");
    Add<TsfTOSTRING>("TOSTRING");
    Add<TsfTOSTRINGLEN>("TOSTRINGLEN");
    Add<TsfUPPER>("UPPER");
    Add<TsfUPDATING>("UPDATING");
    Add<TsfOPTION>("OPTION");
    Add<TsfSYS_REPARSEALL>("SYS_REPARSEALL");
  }
};

TBuiltins& Builtins() {
  static TBuiltins b;
  return b;
}

}  // namespace

namespace {
std::mutex& StoredFunctionLoaderLock() {
  static std::mutex m;
  return m;
}
TnxSqlStoredFunctionLoader& StoredFunctionLoaderSlot() {
  static TnxSqlStoredFunctionLoader loader;
  return loader;
}
}  // namespace

void nxSqlSetStoredFunctionLoader(TnxSqlStoredFunctionLoader aLoader) {
  std::lock_guard<std::mutex> g(StoredFunctionLoaderLock());
  StoredFunctionLoaderSlot() = std::move(aLoader);
}

std::unique_ptr<TnxSqlAbstractFunc> nxSqlLoadStoredFunction(TnxSqlDatabaseProxy* aDatabase, const std::string& aName,
                                                            TnxSqlNode* aCaller) {
  TnxSqlStoredFunctionLoader loader;
  {
    std::lock_guard<std::mutex> g(StoredFunctionLoaderLock());
    loader = StoredFunctionLoaderSlot();
  }
  if (!loader || !aDatabase) return nullptr;
  return loader(aDatabase, aName, aCaller);
}

TnxSqlBuiltinFunc* nxSqlFindBuiltinFunction(const std::string& aName) {
  const TBuiltins& all = Builtins();
  if (!all.MayHold(aName)) return nullptr;
  auto it = all.ByName.find(aName);
  return it == all.ByName.end() ? nullptr : it->second;
}

std::vector<std::string> nxSqlBuiltinFunctionNames() {
  std::vector<std::string> v;
  for (auto& f : Builtins().Items) v.push_back(f->Name());
  return v;
}

}  // namespace korvi
