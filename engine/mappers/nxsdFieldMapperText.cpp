// The field mappers that read a text field as a truth value, a character, a number, a date or
// time, a GUID or raw bytes.

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "engine/base/nxllUtils.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/mappers/nxsdFieldMapper.h"
#include "rtl/CodePage.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

// ---- Readings -----------------------------------------------------------------------------------

bool IsAsciiText(const std::u16string& t) {
  for (char16_t c : t)
    if (c > 0x7F) return false;
  return true;
}

std::string Ascii(const std::u16string& t) {
  std::string r;
  r.reserve(t.size());
  for (char16_t c : t) r.push_back(static_cast<char>(c));
  return r;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The platform's integer reading: leading blanks, a sign, decimal digits or hexadecimal digits
// after "$", "x", "X", "0x" or "0X"; nothing after them; within the reading's signed range.
bool ReadInteger(const std::u16string& aText, bool a64, std::int64_t& aValue) {
  if (!IsAsciiText(aText)) return false;
  std::string s = Ascii(aText);
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return false;
  const unsigned __int128 limit = a64 ? (negative ? (static_cast<unsigned __int128>(1) << 63)
                                                  : static_cast<unsigned __int128>(INT64_MAX))
                                      : (negative ? static_cast<unsigned __int128>(2147483648ULL)
                                                  : static_cast<unsigned __int128>(INT32_MAX));
  unsigned __int128 v = 0;
  for (; i < s.size(); ++i) {
    int d = base == 16 ? HexDigit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
    if (d < 0) return false;
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    if (v > limit) return false;
  }
  aValue = negative ? static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(v)) : static_cast<std::int64_t>(v);
  return true;
}

// Floating-point text with "." as the decimal point whatever the locale.
bool ReadFloat(const std::u16string& aText, long double& aValue) {
  if (!IsAsciiText(aText)) return false;
  std::string s = Ascii(aText);
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  std::size_t start = i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != s.size()) return false;
  errno = 0;
  aValue = std::strtold(s.c_str() + start, nullptr);
  return !std::isnan(aValue);
}

bool IsWord(const std::u16string& aText, std::initializer_list<const char*> aWords) {
  if (!IsAsciiText(aText)) return false;
  std::string s = Ascii(aText);
  for (const char* w : aWords)
    if (SameText(s, w)) return true;
  return false;
}

// Engine day and milliseconds of a date-time value read from text.
void SplitValue(TDateTime aValue, std::int64_t& aDay, std::int64_t& aMSecs) {
  aDay = static_cast<std::int64_t>(std::trunc(aValue)) + 693594;
  aMSecs = static_cast<std::int64_t>(nxRoundHalfEven(std::fabs(aValue - std::trunc(aValue)) * 86400000.0L));
  if (aMSecs >= 86400000) {
    aMSecs -= 86400000;
    ++aDay;
  }
}

}  // namespace

// ---- TnxTextSourceMapper ------------------------------------------------------------------------

TnxTextSourceMapper::TnxTextSourceMapper(TnxFieldDescriptor* aSourceField, TnxFieldDescriptor* aTargetField,
                                         TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper)
    : FFormatSettings(&nxFieldFormatSettings(aSourceField)), FSourceLength(aSourceField->Length()),
      FTargetLength(aTargetField->Length()), FSourceCodepage(nxFieldCodePage(aSourceField)),
      FTargetCodepage(nxFieldCodePage(aTargetField)), FMaxCharSize(1), FTargetUnits(aTargetField->Units()),
      FTargetDecPl(aTargetField->DecPl()), FSourceType(aSourceField->FieldType()),
      FTargetType(aTargetField->FieldType()) {
  const bool bestFit = nxIsBestFit(aMapperDesc);
  const TnxFieldType st = FSourceType, tt = FTargetType;
  const bool wide = st == nxtWideString;
  const std::uint16_t scp = FSourceCodepage, tcp = FTargetCodepage;
  const std::int32_t srcLen = FSourceLength, tgtLen = FTargetLength;

  bool decode = false;
  if (wide) {
    if (tcp != 0) FMaxCharSize = nxCodePageMaxCharSize(tcp);
  } else {
    const bool multiByteSource = scp != 0 && nxCodePageMaxCharSize(scp) > 1;
    decode = scp != 0 && tcp != 0 &&
             (((tt == nxtChar || tt == nxtWideChar) && scp != tcp) || (multiByteSource && tgtLen < srcLen));
    if (tt == nxtWideChar) decode = true;
  }

  // The routine's name: the target, "Convert" for the variant that decodes with the source's code
  // page, "Check" for the refusing routine.
  static const char* const targetNames[nxFieldTypeCount] = {
      "Boolean", "AnsiChar", "WideChar", "Byte", "Word16", "Word32", "Int8", "Int16", "Int32", "Int64", "Word32",
      "Single", "Double", "Extended", "Currency", "Date", "Time", "DateTime", "", "", "", "", "ByteArray", "", "", "",
      "Word32", "Guid", "Bcd", "", ""};
  FRoutineName = std::string("To") + targetNames[tt] + (decode && tt != nxtWideChar ? "Convert" : "") +
                 (bestFit || tt == nxtChar || (tt == nxtWideChar && !wide) ? "" : "Check");
  if (tt == nxtWideChar && !wide) FRoutineName = "ToWideCharConvert";
  // Constructed as the base here: the routines carry the class of the source type.
  const TnxClass& klass = st == nxtShortString  ? TnxShortStringMapper::StaticClass()
                          : st == nxtNullString ? TnxNullStringMapper::StaticClass()
                                                : TnxWideStringMapper::StaticClass();
  const char* cls = klass.Name;
  const char* name = FRoutineName.c_str();

  // The text of the source as UTF-16: decoded with the source's code page for the Convert
  // variants (and the date and currency readings of null strings), else widened with the system's
  // ANSI code page; never beyond the field.
  const bool sourceCpForReading =
      decode || (st == nxtNullString && (tt == nxtCurrency || tt == nxtDate || tt == nxtTime || tt == nxtDateTime));
  auto rawBytes = [st, srcLen](const std::uint8_t* s) {
    if (st == nxtShortString) {
      std::size_t n = std::min<std::size_t>(s[0], static_cast<std::size_t>(srcLen - 1));
      return std::string(reinterpret_cast<const char*>(s + 1), n);
    }
    std::size_t n = 0, limit = static_cast<std::size_t>(srcLen - 1);
    while (n < limit && s[n]) ++n;
    return std::string(reinterpret_cast<const char*>(s), n);
  };
  auto text = [=](const std::uint8_t* s) {
    if (wide) {
      std::u16string r;
      std::size_t limit = static_cast<std::size_t>(srcLen / 2 - 1);
      for (std::size_t i = 0; i < limit; ++i) {
        char16_t u = nxGetField<char16_t>(s + 2 * i);
        if (!u) break;
        r.push_back(u);
      }
      return r;
    }
    std::string b = rawBytes(s);
    std::u16string w(b.size(), u'\0');
    std::size_t n = 0;
    if (!b.empty() && nxMultiByteToWide(sourceCpForReading ? scp : 0, reinterpret_cast<const std::uint8_t*>(b.data()),
                                        b.size(), w.data(), w.size(), n) != TnxConvResult::Ok)
      nxRaiseMapperOSError(cls, name, "MultiByteToWideChar");
    w.resize(n);
    return w;
  };
  auto assign = [&](TnxMappingMethod::TCode aCode) { nxAssignRoutine(aMapper, klass, this, name, std::move(aCode)); };
  const TFormatSettings* fs = FFormatSettings;

  switch (tt) {
    case nxtBoolean:
      assign([text, bestFit](const std::uint8_t* s, std::uint8_t* t) {
        std::u16string T = text(s);
        if (IsWord(T, {"1", "Y", "Yes", "T", "True"}))
          t[0] = 255;
        else if (IsWord(T, {"0", "N", "No", "F", "False"}) || bestFit)
          t[0] = 0;
        else
          return DBIERR_INVALIDXLATION;
        return TnxErrorCode(0);
      });
      break;

    case nxtChar:
      assign([=](const std::uint8_t* s, std::uint8_t* t) {
        if (!wide && !decode) {
          std::string b = rawBytes(s);
          t[0] = b.empty() ? 0 : static_cast<std::uint8_t>(b[0]);
          return TnxErrorCode(0);
        }
        std::u16string T = text(s);
        std::vector<std::uint8_t> out(T.size() * 4 + 4);
        std::size_t n = 0;
        if (!T.empty() && nxWideToMultiByte(tcp, T.data(), T.size(), out.data(), out.size(), n) != TnxConvResult::Ok)
          nxRaiseMapperOSError(cls, name, "WidecharToMultiByte");
        t[0] = n ? out[0] : 0;
        return TnxErrorCode(0);
      });
      break;

    case nxtWideChar:
      assign([=](const std::uint8_t* s, std::uint8_t* t) {
        std::u16string T = text(s);
        if (wide && !bestFit && T.size() > 1) return DBIERR_INVALIDXLATION;
        nxPutField<char16_t>(t, T.empty() ? u'\0' : T[0]);
        return TnxErrorCode(0);
      });
      break;

    case nxtByte: case nxtInt8: case nxtInt16: case nxtWord16: case nxtInt32:
    case nxtWord32: case nxtAutoInc: case nxtRecRev: case nxtInt64: {
      std::int64_t lo, hi;
      nxIntegerRange(tt, lo, hi);
      const bool reading64 = tt == nxtWord32 || tt == nxtAutoInc || tt == nxtRecRev || tt == nxtInt64;
      // A Byte reading knows no invalid text: it reads as 0.
      const bool invalidIsZero = bestFit || tt == nxtByte;
      assign([text, tt, lo, hi, reading64, invalidIsZero, bestFit](const std::uint8_t* s, std::uint8_t* t) {
        std::int64_t v;
        if (!ReadInteger(text(s), reading64, v)) {
          if (!invalidIsZero) return DBIERR_INVALIDXLATION;
          v = 0;
        }
        // A value beyond the field is held at its bounds (best fit) or refused.
        if (v < lo || v > hi) {
          if (!bestFit) return DBIERR_INVALIDXLATION;
          v = v < lo ? lo : hi;
        }
        nxPutInteger(t, tt, v);
        return TnxErrorCode(0);
      });
      break;
    }

    case nxtSingle: case nxtDouble: case nxtExtended: {
      const long double fmax = tt == nxtSingle ? FLT_MAX : tt == nxtDouble ? DBL_MAX : LDBL_MAX;
      assign([text, tt, fmax, bestFit](const std::uint8_t* s, std::uint8_t* t) {
        long double x;
        if (!ReadFloat(text(s), x)) {
          if (!bestFit) return DBIERR_INVALIDXLATION;
          x = 0;
        }
        if (std::fabs(x) > fmax) {
          if (!bestFit) return DBIERR_INVALIDXLATION;
          x = x < 0 ? -fmax : fmax;
        }
        if (tt == nxtSingle)
          nxPutField<float>(t, static_cast<float>(x));
        else if (tt == nxtDouble)
          nxPutField<double>(t, static_cast<double>(x));
        else
          nxPutExtended(t, x);
        return TnxErrorCode(0);
      });
      break;
    }

    case nxtCurrency:
      assign([text, bestFit](const std::uint8_t* s, std::uint8_t* t) {
        long double x;
        if (!ReadFloat(text(s), x)) {
          if (!bestFit) return DBIERR_INVALIDXLATION;
          x = 0;
        }
        long double f = x * 10000.0L;
        std::int64_t v;
        // The range is checked before the product becomes an integer.
        if (f < static_cast<long double>(nxCurrencyMin) || f > static_cast<long double>(nxCurrencyMax)) {
          if (!bestFit) return DBIERR_INVALIDXLATION;
          v = f < 0 ? nxCurrencyMin : nxCurrencyMax;
        } else {
          v = static_cast<std::int64_t>(nxRoundHalfEven(f));
        }
        nxPutField<std::int64_t>(t, v);
        return TnxErrorCode(0);
      });
      break;

    case nxtBCD: {
      const std::int32_t units = FTargetUnits, decpl = FTargetDecPl;
      assign([text, units, decpl, bestFit](const std::uint8_t* s, std::uint8_t* t) {
        std::u16string T = text(s);
        TnxFmtBcd read;
        std::int64_t c = 0;
        if (!IsAsciiText(T) || !nxTryAnsiStrToBcd(Ascii(T), read)) {
          if (!bestFit) return DBIERR_INVALIDXLATION;
        } else {
          TnxFmtBcd bcd;
          std::uint8_t flags =
              bestFit ? nxBcdRescaleBestFit(read, bcd, units, decpl) : nxBcdRescale(read, bcd, units, decpl);
          if (!bestFit && flags) return DBIERR_INVALIDXLATION;
          if (!nxBcdToCurrencyChecked(bcd, bestFit, c)) return DBIERR_INVALIDXLATION;
        }
        nxPutField<std::int64_t>(t, c);
        return TnxErrorCode(0);
      });
      break;
    }

    case nxtDate:
      assign([text, fs, bestFit](const std::uint8_t* s, std::uint8_t* t) {
        TDateTime v;
        std::int64_t day = 1, ms = 0;
        std::u16string T = text(s);
        if (TryStrToDate(Utf16ToUtf8(T), v, *fs)) SplitValue(v, day, ms);
        if (day < 1 || day > INT32_MAX) day = 1;
        if (day == 1 && !bestFit) return DBIERR_INVALIDXLATION;
        nxPutField<std::int32_t>(t, static_cast<std::int32_t>(day));
        return TnxErrorCode(0);
      });
      break;

    case nxtTime:
      assign([text, fs, bestFit](const std::uint8_t* s, std::uint8_t* t) {
        TDateTime v;
        std::u16string T = text(s);
        if (!TryStrToTime(Utf16ToUtf8(T), v, *fs) || v < 0 || v >= 1) {
          if (!bestFit) return DBIERR_INVALIDXLATION;
          v = 0;
        }
        std::int64_t ms = static_cast<std::int64_t>(nxRoundHalfEven(static_cast<long double>(v) * 86400000.0L));
        if (ms >= 86400000) ms = 86399999;
        nxPutField<std::int32_t>(t, static_cast<std::int32_t>(ms));
        return TnxErrorCode(0);
      });
      break;

    case nxtDateTime:
      assign([text, fs, bestFit](const std::uint8_t* s, std::uint8_t* t) {
        TDateTime v;
        std::int64_t day = 1, ms = 0;
        std::u16string T = text(s);
        if (TryStrToDateTime(Utf16ToUtf8(T), v, *fs)) SplitValue(v, day, ms);
        if (day < 1) day = 1, ms = 0;
        if (day == 1 && ms == 0 && !bestFit) return DBIERR_INVALIDXLATION;
        nxPutField<double>(t, static_cast<double>(day) * 86400000.0 + static_cast<double>(ms));
        return TnxErrorCode(0);
      });
      break;

    case nxtByteArray: {
      const std::size_t len = static_cast<std::size_t>(tgtLen);
      assign([=](const std::uint8_t* s, std::uint8_t* t) {
        std::string bytes;
        if (wide) {
          std::u16string T = text(s);
          bytes.assign(reinterpret_cast<const char*>(T.data()), T.size() * 2);
        } else {
          bytes = rawBytes(s);
        }
        if (bytes.size() > len) {
          if (!bestFit) return DBIERR_INVALIDXLATION;
          bytes.resize(len);
        }
        std::memcpy(t, bytes.data(), bytes.size());
        return TnxErrorCode(0);
      });
      break;
    }

    case nxtGuid:
      assign([text, bestFit](const std::uint8_t* s, std::uint8_t* t) {
        TGUID g;
        if (!nxTryStrToGuid(Utf16ToUtf8(text(s)), g)) {
          if (!bestFit) return DBIERR_INVALIDXLATION;
          g = TGUID{};
        }
        nxPutField<std::uint32_t>(t, g.D1);
        nxPutField<std::uint16_t>(t + 4, g.D2);
        nxPutField<std::uint16_t>(t + 6, g.D3);
        std::memcpy(t + 8, g.D4.data(), 8);
        return TnxErrorCode(0);
      });
      break;

    default:
      break;
  }
}

// ---- The three classes --------------------------------------------------------------------------

namespace {

bool IsTextSourceTarget(TnxFieldType tt) {
  switch (tt) {
    case nxtBoolean: case nxtChar: case nxtWideChar: case nxtByte: case nxtWord16: case nxtWord32: case nxtAutoInc:
    case nxtRecRev: case nxtInt8: case nxtInt16: case nxtInt32: case nxtInt64: case nxtSingle: case nxtDouble:
    case nxtExtended: case nxtCurrency: case nxtBCD: case nxtDate: case nxtTime: case nxtDateTime: case nxtByteArray:
    case nxtGuid:
      return true;
    default:
      return false;
  }
}

}  // namespace

#define KORVI_NX_TEXT_SOURCE_MAPPER(Cls)                                                                      \
  const TnxFieldMapperClass& Cls::Class() {                                                                   \
    static const TnxFieldMapperClass c{&StaticClass(), &Cls::TryCreateMapper};                                \
    return c;                                                                                                 \
  }                                                                                                           \
  std::unique_ptr<TnxBaseFieldMapper> Cls::TryCreateMapper(TnxFieldDescriptor* aSourceField, InxMapperCursor*, \
                                                           TnxFieldDescriptor* aTargetField, InxMapperCursor*, \
                                                           TnxFieldMapperDescriptor* aMapperDesc,             \
                                                           TnxMappingMethod& aMapper) {                       \
    aMapper.Clear();                                                                                          \
    if (!IsTextSourceTarget(aTargetField->FieldType())) return nullptr;                                      \
    return std::make_unique<Cls>(aSourceField, aTargetField, aMapperDesc, aMapper);                           \
  }

KORVI_NX_TEXT_SOURCE_MAPPER(TnxShortStringMapper)
KORVI_NX_TEXT_SOURCE_MAPPER(TnxNullStringMapper)
KORVI_NX_TEXT_SOURCE_MAPPER(TnxWideStringMapper)

}  // namespace korvi
