#include "engine/base/nxsdFieldConvert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/nxllUtils.h"
#include "engine/base/nxllWideString.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

const char* const nxFieldTypeNames[nxFieldTypeCount] = {
    "Boolean", "Char", "Wide Char", "Byte", "Word16", "Word32", "Int8", "Int16", "Int32", "Int64", "AutoInc",
    "Single", "Double", "Extended", "Currency", "Date", "Time", "DateTime", "Interval", "BLOB", "BLOB Memo",
    "BLOB Graphic", "Byte Array", "ShortString", "NullString", "WideString", "RecRev", "GUID", "BCD",
    "BLOB Wide Memo", "Formatted BCD"};
const char* const nxSqlFieldTypeNames[nxFieldTypeCount] = {
    "BOOLEAN", "SINGLECHAR", "NSINGLECHAR", "BYTE", "WORD", "DWORD", "SHORTINT", "SMALLINT", "INTEGER", "BIGINT",
    "AUTOINC", "FLOAT", "DOUBLE PRECISION", "EXTENDED", "MONEY", "DATE", "TIME", "TIMESTAMP", "",
    "BINARY LARGE OBJECT", "CHARACTER LARGE OBJECT", "IMAGE", "BYTEARRAY", "SHORTSTRING", "CHARACTER",
    "NATIONAL CHARACTER", "RECREV", "GUID", "DECIMAL", "NATIONAL CHARACTER LARGE OBJECT", "DECIMAL"};
const char* const nxSqlFieldTypeNamesAlt[nxFieldTypeCount] = {
    "BOOLEAN", "SINGLECHAR", "NSINGLECHAR", "BYTE", "WORD", "DWORD", "SHORTINT", "SMALLINT", "INTEGER", "BIGINT",
    "AUTOINC", "FLOAT", "DOUBLE PRECISION", "EXTENDED", "MONEY", "DATE", "TIME", "TIMESTAMP", "",
    "BINARY LARGE OBJECT", "CHARACTER LARGE OBJECT", "IMAGE", "BYTEARRAY", "SHORTSTRING", "CHARACTER VARYING",
    "NATIONAL CHARACTER VARYING", "RECREV", "GUID", "DECIMAL", "NATIONAL CHARACTER LARGE OBJECT", "DECIMAL"};

namespace {

const char* const STooWide = "Source string data is too wide (%d) for the target field (%d)";
const char* const STooWideRoom = "Source string data is too wide for the target field (%d)";

template <class T>
T GetFieldConvert(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);  // the buffers are little-endian like the machine
  return v;
}
template <class T>
void PutFieldConvert(void* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// The fixed size of a type's buffer, or 0 for the sized ones.
std::int32_t FixedSize(std::uint8_t aType) {
  switch (aType) {
    case nxtBoolean: case nxtChar: case nxtByte: case nxtInt8: return 1;
    case nxtWideChar: case nxtWord16: case nxtInt16: return 2;
    case nxtWord32: case nxtInt32: case nxtAutoInc: case nxtSingle: case nxtDate: case nxtTime: case nxtRecRev: return 4;
    case nxtInt64: case nxtDouble: case nxtCurrency: case nxtDateTime: case nxtBCD: return 8;
    case nxtExtended: return 10;
    case nxtGuid: return 16;
    default: return 0;
  }
}

void CheckRoom(std::uint8_t aType, std::int32_t aLength) {
  std::int32_t need = FixedSize(aType);
  if (aType == nxtShortString || aType == nxtNullString || aType == nxtWideString || aType == nxtBlobMemo ||
      aType == nxtBlobWideMemo)
    need = 1;
  if (aLength < need) throw EnxBaseException(DBIERR_INVALIDPARAM);
}

std::string PadTo(std::string aText, std::int32_t aDecPl) {
  if (aDecPl > 0) {
    std::size_t n = Utf8Length(aText);
    if (n < static_cast<std::size_t>(aDecPl)) aText.append(static_cast<std::size_t>(aDecPl) - n, ' ');
  }
  return aText;
}

std::string FromCodePage(const std::string& aBytes, std::uint32_t aCodePage) {
  WideString w;
  nxStringToWideString(aBytes, aCodePage, w);
  return Utf16ToUtf8(w);
}

std::string ToCodePage(const std::string& aUtf8, std::uint32_t aCodePage) {
  AnsiString a;
  nxWideStringToString(aUtf8, aCodePage, a);
  return a;
}

std::string TrimRightBlanks(const std::string& s) {
  std::size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

[[noreturn]] void CharFormatError() { throw EnxBaseException("Invalid char format (length must be exactly 1)"); }

bool IsAsciiConvertText(const std::string& aText) {
  for (char c : aText)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool IsBcd(const TVariant& v) { return v.VarType() == varDecimal; }

// An integer from a value: ordinals exactly, others as a number truncated toward zero; a BCD
// through its text, refusing a fraction.
std::int64_t IntegerOf(const TVariant& v) {
  if (IsBcd(v)) {
    std::int64_t r;
    std::string text = v.AsDecimal().Text();
    if (!TryStrToInt64(text, r)) throw EConvertError(Format("'%s' is not a valid integer value", text));
    return r;
  }
  if (v.IsOrdinal()) return v.AsInt64();
  if (v.VarType() == varCurrency) return v.AsCurrency() / 10000;
  double d = std::trunc(v.AsDouble());
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
    throw EConvertError(Format("Value out of range for the target column type: %s", FloatToStr(d)));
  return static_cast<std::int64_t>(d);
}

double FloatOf(const TVariant& v, const TFormatSettings& fs, bool aExtended) {
  if (IsBcd(v)) {
    double d;
    if (!TryStrToFloat(v.AsDecimal().Text(), d, InvariantFormatSettings())) {
      if (aExtended) throw EConvertError("Could not convert FmtBCD to Extended");
      throw EConvertError(Format("'%s' is not a valid floating point value", v.AsDecimal().Text()));
    }
    return d;
  }
  if (v.IsNumeric() && v.VarType() != varDate) return v.AsDouble();
  std::string text = VarToStr(v);
  double d;
  if (!TryStrToFloat(text, d, fs)) throw EConvertError(Format("'%s' is not a valid floating point value", text));
  return d;
}

TDateTime DateTimeOf(const TVariant& v, const TFormatSettings& fs, bool aParseText) {
  if (aParseText && v.IsString()) {
    TDateTime d;
    if (!TryStrToDateTime(v.AsString(), d, fs))
      throw EConvertError(Format("'%s' is not a valid date and time", v.AsString()));
    return d;
  }
  return v.AsDateTime();
}

// Day number (1 = 1 January of year 1) and milliseconds of the day of a date-time.
void SplitDateTime(TDateTime aValue, std::int32_t& aDay, std::int32_t& aMs) {
  double whole = std::trunc(aValue);
  double frac = std::fabs(aValue - whole);
  std::int64_t ms = static_cast<std::int64_t>(std::llround(frac * MSecsPerDay));
  if (ms >= 86400000) ms = 86399999;
  aDay = static_cast<std::int32_t>(whole) + DateDelta;
  aMs = static_cast<std::int32_t>(ms);
}

TDateTime JoinDateTime(double aDay, double aMs) {
  double d = aDay - DateDelta;
  double t = aMs / MSecsPerDay;
  return d < 0 ? d - t : d + t;
}

bool IsNumericZero(const TVariant& v) {
  switch (v.VarType()) {
    case varSmallint: case varInteger: case varInt64: case varByte: case varWord: case varLongWord:
    case varSingle: case varDouble: case varCurrency:
      return v.AsDouble() == 0;
    default:
      return false;
  }
}

// Writes 8-bit text into room bytes (zero-filled after it).
void StoreBytes(const std::string& aBytes, void* aBuffer, std::int32_t aRoom, bool aAllowCut) {
  if (static_cast<std::int64_t>(aBytes.size()) > aRoom && !aAllowCut)
    throw EConvertError(Format(STooWide, static_cast<std::int64_t>(aBytes.size()), aRoom));
  std::size_t n = std::min<std::size_t>(aBytes.size(), static_cast<std::size_t>(std::max(aRoom, 0)));
  std::memset(aBuffer, 0, static_cast<std::size_t>(std::max(aRoom, 0)));
  std::memcpy(aBuffer, aBytes.data(), n);
}

std::string VariantText(const TVariant& v) {
  if (v.VarType() == varBytes) {
    TBytes b = v.AsBytes();
    return Cp1250ToUtf8(std::string(b.begin(), b.end()));
  }
  return VarToStr(v);
}

}  // namespace

bool nxVarIsNullOrEmpty(const TVariant& aValue) { return aValue.IsNull() || aValue.IsEmpty(); }

std::string nxVarArrayToString(const TVariant& aBytes) {
  std::string r;
  for (std::uint8_t b : aBytes.AsBytes()) Utf8Append(r, b);
  return r;
}

// ---- Range checks -------------------------------------------------------------------------------

namespace {
bool CheckRange(bool aRaise, std::int64_t aValue, std::int64_t aMin, std::int64_t aMax) {
  if (aValue >= aMin && aValue <= aMax) return true;
  if (aRaise) throw EConvertError(Format("Value out of range for the target column type: %d", aValue));
  return false;
}
}  // namespace

bool nxCheckRangeByte(bool aRaise, std::int64_t v) { return CheckRange(aRaise, v, 0, 255); }
bool nxCheckRangeWord(bool aRaise, std::int64_t v) { return CheckRange(aRaise, v, 0, 65535); }
bool nxCheckRangeCardinal(bool aRaise, std::int64_t v) { return CheckRange(aRaise, v, 0, 4294967295LL); }
bool nxCheckRangeShortInt(bool aRaise, std::int64_t v) { return CheckRange(aRaise, v, -128, 127); }
bool nxCheckRangeSmallInt(bool aRaise, std::int64_t v) { return CheckRange(aRaise, v, -32768, 32767); }
bool nxCheckRangeInteger(bool aRaise, std::int64_t v) { return CheckRange(aRaise, v, INT32_MIN, INT32_MAX); }

// ---- Reading ------------------------------------------------------------------------------------

void nxFieldBufferToVariant(std::uint8_t aType, std::uint32_t aCodePage, std::int32_t aUnits, std::int32_t aDecPl,
                            const void* aBuffer, std::int32_t aLength, TVariant& aValue) {
  aType &= 0x7F;
  if (aType == nxtInterval || aType >= nxFieldTypeCount) return;
  CheckRoom(aType, aLength);
  auto* b = static_cast<const std::uint8_t*>(aBuffer);
  switch (aType) {
    case nxtBoolean: aValue = TVariant(b[0] != 0); break;
    case nxtChar: {
      std::string s;
      if (b[0] == 0)
        s.assign(1, '\0');
      else if (aCodePage == 0)
        Utf8Append(s, b[0]);
      else
        s = FromCodePage(std::string(1, static_cast<char>(b[0])), aCodePage);
      aValue = TVariant(s);
      break;
    }
    case nxtWideChar: aValue = TVariant(Utf16ToUtf8(std::u16string(1, GetFieldConvert<char16_t>(b)))); break;
    case nxtByte: aValue = TVariant(static_cast<unsigned char>(b[0])); break;
    case nxtWord16: aValue = TVariant(GetFieldConvert<unsigned short>(b)); break;
    case nxtInt8: aValue = TVariant(static_cast<signed char>(b[0])); break;
    case nxtInt16: aValue = TVariant(GetFieldConvert<short>(b)); break;
    case nxtInt32: aValue = TVariant(GetFieldConvert<int>(b)); break;
    case nxtInt64: aValue = TVariant(GetFieldConvert<long long>(b)); break;
    case nxtWord32: case nxtAutoInc: case nxtRecRev: {
      std::uint32_t v = GetFieldConvert<std::uint32_t>(b);
      aValue = v < 2147483648u ? TVariant(static_cast<int>(v)) : TVariant(static_cast<double>(v));
      break;
    }
    case nxtSingle: aValue = TVariant(static_cast<double>(GetFieldConvert<float>(b))); break;
    case nxtDouble: aValue = TVariant(GetFieldConvert<double>(b)); break;
    case nxtExtended: {
      TExtended10 e;
      std::memcpy(e.data(), b, 10);
      aValue = TVariant(ExtendedToDouble(e));
      break;
    }
    case nxtCurrency: case nxtBCD: aValue = TVariant::FromCurrency(GetFieldConvert<std::int64_t>(b)); break;
    case nxtDate: aValue = TVariant::FromDate(static_cast<double>(GetFieldConvert<std::int32_t>(b)) - DateDelta); break;
    case nxtTime: aValue = TVariant::FromDate(GetFieldConvert<std::int32_t>(b) / MSecsPerDay); break;
    case nxtDateTime: {
      double ms = GetFieldConvert<double>(b);
      double day = std::floor(ms / MSecsPerDay);
      aValue = TVariant::FromDate(JoinDateTime(day, ms - day * MSecsPerDay));
      break;
    }
    case nxtBlob: case nxtBlobGraphic: case nxtByteArray:
      aValue = TVariant(TBytes(b, b + std::max(aLength, 0)));
      break;
    case nxtNullString: case nxtBlobMemo: {
      const void* end = std::memchr(b, 0, static_cast<std::size_t>(aLength));
      std::size_t n = end ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - b)
                          : static_cast<std::size_t>(aLength);
      aValue = TVariant(PadTo(FromCodePage(std::string(reinterpret_cast<const char*>(b), n), aCodePage), aDecPl));
      break;
    }
    case nxtShortString: {
      std::size_t n = std::min<std::size_t>(b[0], static_cast<std::size_t>(aLength - 1));
      aValue = TVariant(PadTo(FromCodePage(std::string(reinterpret_cast<const char*>(b + 1), n), aCodePage), aDecPl));
      break;
    }
    case nxtWideString: case nxtBlobWideMemo: {
      std::size_t units = static_cast<std::size_t>(aLength) / 2, n = 0;
      bool ascii = true;
      for (char16_t u; n < units && (u = GetFieldConvert<char16_t>(b + 2 * n)) != 0; ++n) ascii = ascii && u < 0x80;
      if (ascii) {
        // Names and codes are mostly ASCII: each unit is its own byte of UTF-8, without the
        // UTF-16 string between.
        std::string text(n, '\0');
        for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>(b[2 * i]);
        aValue = TVariant(PadTo(std::move(text), aDecPl));
        break;
      }
      std::u16string w(n, u'\0');
      for (std::size_t i = 0; i < n; ++i) w[i] = GetFieldConvert<char16_t>(b + 2 * i);
      aValue = TVariant(PadTo(Utf16ToUtf8(w), aDecPl));
      break;
    }
    case nxtGuid: {
      TGUID g;
      g.D1 = GetFieldConvert<std::uint32_t>(b);
      g.D2 = GetFieldConvert<std::uint16_t>(b + 4);
      g.D3 = GetFieldConvert<std::uint16_t>(b + 6);
      std::memcpy(g.D4.data(), b + 8, 8);
      aValue = TVariant(nxGuidToStr(g));
      break;
    }
    case nxtFmtBCD: aValue = nxBcdToVariant(nxReadFmtBcdBuffer(b, aLength)); break;
    default: break;
  }
  (void)aUnits;
}

// ---- Writing ------------------------------------------------------------------------------------

void nxVariantToFieldBufferFmt(const TFormatSettings& fs, std::uint8_t aType, std::uint32_t aCodePage,
                               std::int32_t aUnits, std::int32_t aDecPl, const TVariant& v, void* aBuffer,
                               std::int32_t aLength, bool aAllowCut) {
  aType &= 0x7F;
  if (aType == nxtInterval || aType == nxtBlob || aType == nxtBlobGraphic || aType >= nxFieldTypeCount) return;
  CheckRoom(aType, aLength);
  auto* b = static_cast<std::uint8_t*>(aBuffer);
  switch (aType) {
    case nxtBoolean:
      b[0] = IsBcd(v) ? (nxBcdCompare(nxVariantToBcd(v), nxBcdZero()) > 0) : v.AsBoolean();
      break;
    case nxtChar: {
      if (aCodePage != 0) {
        std::string text = VarToStr(v);
        if (Utf8Length(text) != 1) CharFormatError();
        std::string bytes = ToCodePage(text, aCodePage);
        if (bytes.size() != 1) CharFormatError();
        b[0] = static_cast<std::uint8_t>(bytes[0]);
      } else if (v.IsString()) {
        std::string bytes = Utf8ToCp1250(v.AsString());
        if (bytes.size() != 1) CharFormatError();
        b[0] = static_cast<std::uint8_t>(bytes[0]);
      } else if (v.VarType() == varInteger) {
        b[0] = static_cast<std::uint8_t>(v.AsInteger());
      } else {
        CharFormatError();
      }
      break;
    }
    case nxtWideChar: {
      std::u16string w = Utf8ToUtf16(VarToStr(v));
      if (w.size() != 1) CharFormatError();
      PutFieldConvert<char16_t>(b, w[0]);
      break;
    }
    case nxtByte: { std::int64_t i = IntegerOf(v); nxCheckRangeByte(true, i); b[0] = static_cast<std::uint8_t>(i); break; }
    case nxtWord16: { std::int64_t i = IntegerOf(v); nxCheckRangeWord(true, i); PutFieldConvert<std::uint16_t>(b, static_cast<std::uint16_t>(i)); break; }
    case nxtWord32: { std::int64_t i = IntegerOf(v); nxCheckRangeCardinal(true, i); PutFieldConvert<std::uint32_t>(b, static_cast<std::uint32_t>(i)); break; }
    case nxtInt8: { std::int64_t i = IntegerOf(v); nxCheckRangeShortInt(true, i); b[0] = static_cast<std::uint8_t>(i); break; }
    case nxtInt16: { std::int64_t i = IntegerOf(v); nxCheckRangeSmallInt(true, i); PutFieldConvert<std::int16_t>(b, static_cast<std::int16_t>(i)); break; }
    case nxtInt32: {
      if (v.VarType() == varInteger) {
        PutFieldConvert<std::int32_t>(b, v.AsInteger());
      } else {
        std::int64_t i = IntegerOf(v);
        nxCheckRangeInteger(true, i);
        PutFieldConvert<std::int32_t>(b, static_cast<std::int32_t>(i));
      }
      break;
    }
    case nxtInt64: {
      std::int64_t i;
      if (v.VarType() == varUInt64)
        i = static_cast<std::int64_t>(v.AsUInt64());
      else if (v.VarType() == varDate)
        i = static_cast<std::int64_t>(std::trunc(v.AsDateTime()));
      else
        i = IntegerOf(v);
      PutFieldConvert<std::int64_t>(b, i);
      break;
    }
    case nxtAutoInc: case nxtRecRev:
      PutFieldConvert<std::uint32_t>(b, static_cast<std::uint32_t>(IsBcd(v) ? IntegerOf(v) : v.AsInt64()));
      break;
    case nxtSingle: PutFieldConvert<float>(b, static_cast<float>(FloatOf(v, fs, false))); break;
    case nxtDouble: PutFieldConvert<double>(b, FloatOf(v, fs, false)); break;
    case nxtExtended: {
      TExtended10 e = DoubleToExtended(FloatOf(v, fs, true));
      std::memcpy(b, e.data(), 10);
      break;
    }
    case nxtCurrency: {
      Currency c;
      if (IsBcd(v)) {
        if (!nxBcdToCurrency(nxVariantToBcd(v), c)) throw EnxBcdOverflow();
      } else {
        c = v.AsCurrency();
      }
      PutFieldConvert<std::int64_t>(b, c);
      break;
    }
    case nxtDate: {
      std::int32_t day, ms;
      SplitDateTime(DateTimeOf(v, fs, true), day, ms);
      PutFieldConvert<std::int32_t>(b, day);
      break;
    }
    case nxtTime: {
      std::int32_t day, ms;
      SplitDateTime(DateTimeOf(v, fs, true), day, ms);
      PutFieldConvert<std::int32_t>(b, ms);
      break;
    }
    case nxtDateTime: {
      if (IsNumericZero(v)) throw EConvertError("0 (zero) is not a valid timestamp");
      std::int32_t day, ms;
      SplitDateTime(DateTimeOf(v, fs, true), day, ms);
      PutFieldConvert<double>(b, static_cast<double>(day) * MSecsPerDay + ms);
      break;
    }
    case nxtNullString: case nxtBlobMemo: {
      std::int32_t room = aLength - 1;
      std::string text = VariantText(v);
      if (aDecPl > 0) text = TrimRightBlanks(text);
      if (aCodePage == 0) {
        std::string bytes = ToCodePage(text, 0);
        while (v.IsString() && static_cast<std::int32_t>(bytes.size()) > room && !text.empty() && text.back() == ' ') {
          text.pop_back();
          bytes.pop_back();
        }
        std::memset(b, 0, static_cast<std::size_t>(aLength));
        StoreBytes(bytes, b, room, aAllowCut);
      } else if (nxCodePageKeepsAscii(aCodePage) && nxIsAsciiText(text)) {
        // ASCII is its own bytes and one unit a character: cut and trimmed as the general way
        // below does it, without converting the text to UTF-16 and back twice.
        if (aAllowCut && static_cast<std::int32_t>(text.size()) > room) text.resize(static_cast<std::size_t>(room));
        while (v.IsString() && static_cast<std::int32_t>(text.size()) > room && !text.empty() && text.back() == ' ')
          text.pop_back();
        if (static_cast<std::int32_t>(text.size()) > room) throw EConvertError(Format(STooWideRoom, room));
        std::memset(b, 0, static_cast<std::size_t>(aLength));
        StoreBytes(text, b, room, false);
      } else {
        std::u16string w = Utf8ToUtf16(text);
        if (aAllowCut && static_cast<std::int32_t>(w.size()) > room) w.resize(static_cast<std::size_t>(room));
        std::string bytes = ToCodePage(Utf16ToUtf8(w), aCodePage);
        while (v.IsString() && static_cast<std::int32_t>(bytes.size()) > room && !w.empty() && w.back() == u' ') {
          w.pop_back();
          bytes = ToCodePage(Utf16ToUtf8(w), aCodePage);
        }
        if (static_cast<std::int32_t>(bytes.size()) > room) throw EConvertError(Format(STooWideRoom, room));
        std::memset(b, 0, static_cast<std::size_t>(aLength));
        StoreBytes(bytes, b, room, false);
      }
      break;
    }
    case nxtShortString: {
      std::int32_t room = std::min(aLength - 1, 255);
      std::memset(b, 0, static_cast<std::size_t>(aLength));
      std::string text = VariantText(v);
      if (aDecPl > 0) text = TrimRightBlanks(text);
      std::string bytes;
      if (aCodePage != 0) {
        bytes = ToCodePage(text, aCodePage);
        if (static_cast<std::int32_t>(bytes.size()) > room) throw EConvertError(Format(STooWideRoom, room));
      } else if (aDecPl > 0 || !v.IsString()) {
        bytes = ToCodePage(text, 0);
        if (static_cast<std::int32_t>(bytes.size()) > room && !aAllowCut)
          throw EConvertError(Format(STooWide, static_cast<std::int64_t>(bytes.size()), room));
        bytes.resize(std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(room)));
      } else {
        bytes = ToCodePage(text, 0);
        while (static_cast<std::int32_t>(bytes.size()) > room && !text.empty() && text.back() == ' ') {
          text.pop_back();
          bytes.pop_back();
        }
        if (static_cast<std::int32_t>(bytes.size()) > room) throw EConvertError(Format(STooWideRoom, room));
      }
      b[0] = static_cast<std::uint8_t>(bytes.size());
      std::memcpy(b + 1, bytes.data(), bytes.size());
      break;
    }
    case nxtWideString: case nxtBlobWideMemo: {
      std::string text = VariantText(v);
      std::int32_t room = aLength - 2;
      if (IsAsciiConvertText(text)) {
        // ASCII text is its own UTF-16 unit by unit: written straight, with the same trimming,
        // room and cut as the general path below.
        std::size_t n = text.size();
        if (aDecPl > 0) {
          while (n > 0 && text[n - 1] == ' ') --n;
        } else {
          while (n > 0 && text[n - 1] == ' ' && 2 * static_cast<std::int64_t>(n) >= aLength) --n;
        }
        std::int64_t bytes = 2 * static_cast<std::int64_t>(n);
        if (bytes > room && !aAllowCut) throw EConvertError(Format(STooWide, bytes, room));
        std::memset(b, 0, static_cast<std::size_t>(aLength));
        std::size_t units = std::min<std::size_t>(n, static_cast<std::size_t>(std::max(room, 0) / 2));
        for (std::size_t i = 0; i < units; ++i) b[2 * i] = static_cast<std::uint8_t>(text[i]);
        break;
      }
      std::u16string w = Utf8ToUtf16(text);
      if (aDecPl > 0) {
        while (!w.empty() && w.back() == u' ') w.pop_back();
      } else {
        while (!w.empty() && w.back() == u' ' && 2 * static_cast<std::int64_t>(w.size()) >= aLength) w.pop_back();
      }
      std::int64_t bytes = 2 * static_cast<std::int64_t>(w.size());
      if (bytes > room && !aAllowCut) throw EConvertError(Format(STooWide, bytes, room));
      std::memset(b, 0, static_cast<std::size_t>(aLength));
      std::size_t units = std::min<std::size_t>(w.size(), static_cast<std::size_t>(std::max(room, 0) / 2));
      for (std::size_t i = 0; i < units; ++i) PutFieldConvert<char16_t>(b + 2 * i, w[i]);
      break;
    }
    case nxtByteArray: {
      std::memset(b, 0, static_cast<std::size_t>(aLength));
      if (v.VarType() == varBytes) {
        TBytes bytes = v.AsBytes();
        if (static_cast<std::int64_t>(bytes.size()) > aLength && !aAllowCut)
          throw EConvertError(Format(STooWide, static_cast<std::int64_t>(bytes.size()), aLength));
        std::memcpy(b, bytes.data(), std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(aLength)));
      }
      break;
    }
    case nxtGuid: {
      TGUID g;
      std::string text = VarToStr(v);
      if (!nxTryStrToGuid(text, g)) throw EConvertError(Format("'%s' is not a valid GUID value", text));
      PutFieldConvert<std::uint32_t>(b, g.D1);
      PutFieldConvert<std::uint16_t>(b + 4, g.D2);
      PutFieldConvert<std::uint16_t>(b + 6, g.D3);
      std::memcpy(b + 8, g.D4.data(), 8);
      break;
    }
    case nxtBCD: {
      Currency c;
      if (IsBcd(v)) {
        if (!nxBcdToCurrency(nxVariantToBcd(v), c)) throw EnxBcdOverflow();
      } else {
        c = nxCurrencyFieldValue(v, aUnits, aDecPl, fs);
      }
      PutFieldConvert<std::int64_t>(b, c);
      break;
    }
    case nxtFmtBCD: nxWriteFmtBcdField(v, aUnits, aDecPl, b, aLength); break;
    default: break;
  }
}

void nxVariantToFieldBuffer(std::uint8_t aType, std::uint32_t aCodePage, std::int32_t aUnits, std::int32_t aDecPl,
                            const TVariant& aValue, void* aBuffer, std::int32_t aLength) {
  nxVariantToFieldBufferFmt(nxLocaleFormatSettings(nxThreadLocale()), aType, aCodePage, aUnits, aDecPl, aValue,
                            aBuffer, aLength, false);
}

void nxVariantToFieldBytes(std::uint8_t aType, std::uint32_t aCodePage, std::int32_t aUnits, std::int32_t aDecPl,
                           const TVariant& v, TnxBytes& aBytes) {
  aType &= 0x7F;
  if (aType == nxtBlob) return;  // left as given
  if (v.IsNull()) {
    aBytes.clear();
    return;
  }
  const TFormatSettings& fs = nxLocaleFormatSettings(nxThreadLocale());
  auto fixed = [&](std::int32_t n) { aBytes.assign(static_cast<std::size_t>(n), 0); };
  switch (aType) {
    case nxtBoolean: fixed(1); aBytes[0] = v.AsBoolean() ? 255 : 0; return;
    case nxtByte: case nxtInt8: fixed(1); aBytes[0] = static_cast<std::uint8_t>(v.AsInt64()); return;
    case nxtWord16: case nxtInt16: fixed(2); PutFieldConvert<std::uint16_t>(aBytes.data(), static_cast<std::uint16_t>(v.AsInt64())); return;
    case nxtWord32: case nxtAutoInc: case nxtRecRev: case nxtInt32:
      fixed(4);
      PutFieldConvert<std::uint32_t>(aBytes.data(), static_cast<std::uint32_t>(v.AsInt64()));
      return;
    case nxtSingle: fixed(4); PutFieldConvert<float>(aBytes.data(), static_cast<float>(v.AsDouble())); return;
    case nxtDouble: fixed(8); PutFieldConvert<double>(aBytes.data(), v.AsDouble()); return;
    case nxtExtended: {
      fixed(10);
      TExtended10 e = DoubleToExtended(v.AsDouble());
      std::memcpy(aBytes.data(), e.data(), 10);
      return;
    }
    case nxtCurrency: fixed(8); PutFieldConvert<std::int64_t>(aBytes.data(), v.AsCurrency()); return;
    case nxtDate: case nxtTime: case nxtDateTime: {
      TDateTime d = aType == nxtDate ? nxVariantToDate(v) : aType == nxtTime ? nxVariantToTime(v) : nxVariantToDateTime(v);
      if (aType == nxtDateTime && IsNumericZero(v)) throw EConvertError("0 (zero) is not a valid timestamp");
      std::int32_t day, ms;
      SplitDateTime(d, day, ms);
      if (aType == nxtDateTime) {
        fixed(8);
        PutFieldConvert<double>(aBytes.data(), static_cast<double>(day) * MSecsPerDay + ms);
      } else {
        fixed(4);
        PutFieldConvert<std::int32_t>(aBytes.data(), aType == nxtDate ? day : ms);
      }
      return;
    }
    case nxtNullString: case nxtBlobMemo: {
      std::string text = VariantText(v);
      if (aDecPl > 0) text = TrimRightBlanks(text);
      std::string bytes = ToCodePage(text, aCodePage);
      aBytes.assign(bytes.begin(), bytes.end());
      aBytes.push_back(0);
      return;
    }
    case nxtShortString: {
      std::string text = VariantText(v);
      if (aDecPl > 0) text = TrimRightBlanks(text);
      std::string bytes = ToCodePage(text, aCodePage);
      if (bytes.size() > 255) throw EConvertError(Format(STooWide, static_cast<std::int64_t>(bytes.size()), 255));
      aBytes.assign(1, static_cast<std::uint8_t>(bytes.size()));
      aBytes.insert(aBytes.end(), bytes.begin(), bytes.end());
      return;
    }
    case nxtWideString: case nxtBlobWideMemo: {
      std::string text = VariantText(v);
      if (aDecPl > 0) text = TrimRightBlanks(text);
      std::u16string w = Utf8ToUtf16(text);
      fixed(static_cast<std::int32_t>(2 * w.size() + 2));
      for (std::size_t i = 0; i < w.size(); ++i) PutFieldConvert<char16_t>(aBytes.data() + 2 * i, w[i]);
      return;
    }
    case nxtByteArray: {
      TBytes b = v.AsBytes();
      aBytes.assign(b.begin(), b.end());
      return;
    }
    case nxtChar: fixed(1); break;
    case nxtWideChar: fixed(2); break;
    case nxtInt64: fixed(8); break;
    case nxtGuid: fixed(16); break;
    case nxtBCD: fixed(8); PutFieldConvert<std::int64_t>(aBytes.data(), nxCurrencyFieldValue(v, aUnits, aDecPl, fs)); return;
    case nxtFmtBCD: fixed(nxFmtBcdFieldSize(aUnits)); break;
    default: aBytes.clear(); return;
  }
  nxVariantToFieldBufferFmt(fs, aType, aCodePage, aUnits, aDecPl, v, aBytes.data(),
                            static_cast<std::int32_t>(aBytes.size()), false);
}

// ---- Literals -----------------------------------------------------------------------------------

namespace {
std::string Unquote(const std::string& s) {
  if (s.size() >= 2 && s.front() == '\'' && s.back() == '\'') return s.substr(1, s.size() - 2);
  return s;
}
bool DigitsAt(const std::string& s, std::size_t pos, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (pos + i >= s.size() || s[pos + i] < '0' || s[pos + i] > '9') return false;
  return true;
}
bool ParseDate(const std::string& s, TDateTime& aDate) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !DigitsAt(s, 0, 4) || !DigitsAt(s, 5, 2) || !DigitsAt(s, 8, 2))
    return false;
  return TryEncodeDate(nxParseDigits(s, 1, 4), nxParseDigits(s, 6, 2), nxParseDigits(s, 9, 2), aDate);
}
bool ParseTime(const std::string& s, TDateTime& aTime) {
  if ((s.size() != 8 && s.size() != 12) || s[2] != ':' || s[5] != ':' || !DigitsAt(s, 0, 2) || !DigitsAt(s, 3, 2) ||
      !DigitsAt(s, 6, 2))
    return false;
  int ms = 0;
  if (s.size() == 12) {
    if (s[8] != '.' || !DigitsAt(s, 9, 3)) return false;
    ms = nxParseDigits(s, 10, 3);
  }
  return TryEncodeTime(nxParseDigits(s, 1, 2), nxParseDigits(s, 4, 2), nxParseDigits(s, 7, 2), ms, aTime);
}
bool ParseTimestamp(const std::string& s, TDateTime& aValue) {
  if ((s.size() != 19 && s.size() != 23) || s[10] != ' ') return false;
  TDateTime d, t;
  if (!ParseDate(s.substr(0, 10), d) || !ParseTime(s.substr(11), t)) return false;
  aValue = d < 0 ? d - t : d + t;
  return true;
}
}  // namespace

std::int32_t nxParseDigits(const std::string& aText, std::int32_t aStart, std::int32_t aCount) {
  std::int32_t r = 0;
  for (std::int32_t i = aStart - 1; i < aStart - 1 + aCount && i < static_cast<std::int32_t>(aText.size()); ++i)
    if (i >= 0 && aText[i] >= '0' && aText[i] <= '9') r = r * 10 + (aText[i] - '0');
  return r;
}

bool nxIsDateLiteral(const std::string& aText) {
  TDateTime d;
  return ParseDate(Unquote(aText), d);
}
TDateTime nxDateLiteralToDate(const std::string& aText) {
  TDateTime d;
  if (!ParseDate(Unquote(aText), d)) throw EConvertError(Format("Invalid date format %s", aText));
  return d;
}
bool nxIsTimeLiteral(const std::string& aText) {
  TDateTime d;
  return ParseTime(Unquote(aText), d);
}
TDateTime nxTimeLiteralToTime(const std::string& aText) {
  TDateTime d;
  if (!ParseTime(Unquote(aText), d)) throw EConvertError(Format("Invalid time format %s", aText));
  return d;
}
bool nxIsTimestampLiteral(const std::string& aText) {
  TDateTime d;
  return ParseTimestamp(Unquote(aText), d);
}
TDateTime nxTimestampLiteralToDateTime(const std::string& aText) {
  TDateTime d;
  if (!ParseTimestamp(Unquote(aText), d)) throw EConvertError(Format("Invalid date/time format %s", aText));
  return d;
}
TDateTime nxVariantToDate(const TVariant& aValue) {
  if (!aValue.IsString()) return aValue.AsDateTime();
  return nxDateLiteralToDate(aValue.AsString());
}
TDateTime nxVariantToTime(const TVariant& aValue) {
  if (!aValue.IsString()) return aValue.AsDateTime();
  return nxTimeLiteralToTime(aValue.AsString());
}
TDateTime nxVariantToDateTime(const TVariant& aValue) {
  if (!aValue.IsString()) return aValue.AsDateTime();
  return nxTimestampLiteralToDateTime(aValue.AsString());
}

}  // namespace korvi
