#include "engine/mappers/nxsdFieldMapperUtils.h"

#include <unicode/ucnv.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "engine/base/nxllUtils.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdLocaleDescriptors.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"

namespace korvi {

// ---- Numbers ------------------------------------------------------------------------------------

int nxNumericWidth(TnxFieldType aType) {
  switch (aType) {
    case nxtBoolean: case nxtByte: case nxtInt8: case nxtChar: return 1;
    case nxtWord16: case nxtInt16: case nxtWideChar: return 2;
    case nxtWord32: case nxtAutoInc: case nxtRecRev: case nxtInt32: case nxtSingle: return 4;
    case nxtInt64: case nxtDouble: case nxtCurrency: case nxtBCD: return 8;
    case nxtExtended: return 10;
    default: return 0;
  }
}

bool nxIsIntegerType(TnxFieldType aType) {
  switch (aType) {
    case nxtByte: case nxtWord16: case nxtWord32: case nxtInt8: case nxtInt16: case nxtInt32: case nxtInt64:
    case nxtAutoInc: case nxtRecRev:
      return true;
    default:
      return false;
  }
}

bool nxIsSignedIntegerType(TnxFieldType aType) {
  return aType == nxtInt8 || aType == nxtInt16 || aType == nxtInt32 || aType == nxtInt64;
}

void nxIntegerRange(TnxFieldType aType, std::int64_t& aMin, std::int64_t& aMax) {
  switch (aType) {
    case nxtByte: aMin = 0; aMax = 255; break;
    case nxtInt8: aMin = -128; aMax = 127; break;
    case nxtWord16: aMin = 0; aMax = 65535; break;
    case nxtInt16: aMin = -32768; aMax = 32767; break;
    case nxtWord32: case nxtAutoInc: case nxtRecRev: aMin = 0; aMax = 4294967295LL; break;
    case nxtInt32: aMin = INT32_MIN; aMax = INT32_MAX; break;
    default: aMin = INT64_MIN; aMax = INT64_MAX; break;
  }
}

void nxPutInteger(std::uint8_t* aTarget, TnxFieldType aType, std::int64_t aValue) {
  switch (aType) {
    case nxtByte: case nxtInt8: aTarget[0] = static_cast<std::uint8_t>(aValue); break;
    case nxtWord16: case nxtInt16: nxPutField<std::uint16_t>(aTarget, static_cast<std::uint16_t>(aValue)); break;
    case nxtWord32: case nxtAutoInc: case nxtRecRev: case nxtInt32:
      nxPutField<std::uint32_t>(aTarget, static_cast<std::uint32_t>(aValue));
      break;
    default: nxPutField<std::int64_t>(aTarget, aValue); break;
  }
}

std::int64_t nxGetInteger(const std::uint8_t* aSource, TnxFieldType aType) {
  switch (aType) {
    case nxtByte: return aSource[0];
    case nxtInt8: return static_cast<std::int8_t>(aSource[0]);
    case nxtWord16: return nxGetField<std::uint16_t>(aSource);
    case nxtInt16: return nxGetField<std::int16_t>(aSource);
    case nxtWord32: case nxtAutoInc: case nxtRecRev: return nxGetField<std::uint32_t>(aSource);
    case nxtInt32: return nxGetField<std::int32_t>(aSource);
    default: return nxGetField<std::int64_t>(aSource);
  }
}

long double nxRoundHalfEven(long double aValue) {
  long double f = std::floor(aValue);
  long double d = aValue - f;
  if (d > 0.5L) return f + 1;
  if (d < 0.5L) return f;
  return std::fmod(f, 2.0L) == 0 ? f : f + 1;
}

std::int64_t nxCurrencyRound(std::int64_t r) {
  std::int64_t q = r / 10000, m = r % 10000;
  if (m < 0) {
    m += 10000;
    --q;
  }
  if (m > 5000 || (m == 5000 && (q & 1))) ++q;
  return q;
}

// ---- Code pages ---------------------------------------------------------------------------------

std::uint16_t nxFieldCodePage(TnxFieldDescriptor* aField) { return aField ? aField->UsedStorageCodePage() : 0; }

const TFormatSettings& nxFieldFormatSettings(TnxFieldDescriptor* aField) {
  std::uint32_t locale = 2048;  // the system default locale
  if (aField)
    if (TnxLocaleDescriptor* l = aField->UsedLocaleDescriptor()) locale = l->Locale();
  return nxLocaleFormatSettings(static_cast<std::int32_t>(nxConvertDefaultLocale(locale)));
}

namespace {

std::uint32_t ActualCodePage(std::uint32_t aCodePage) { return aCodePage == 0 ? 1250 : aCodePage; }

struct TConverterClose {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

// ICU converters are not shared between threads: each thread keeps its own per code page.
UConverter* Converter(std::uint32_t aCodePage) {
  thread_local std::map<std::uint32_t, std::unique_ptr<UConverter, TConverterClose>> cache;
  auto it = cache.find(aCodePage);
  if (it != cache.end()) return it->second.get();
  std::string icu = nxCodePageToIcu(static_cast<std::int32_t>(aCodePage));
  if (aCodePage == 65001) icu = "UTF-8";
  if (icu.empty()) return nullptr;
  UErrorCode e = U_ZERO_ERROR;
  UConverter* c = ucnv_open(icu.c_str(), &e);
  if (!c || U_FAILURE(e)) {
    if (c) ucnv_close(c);
    return nullptr;
  }
  ucnv_setFallback(c, 1);
  e = U_ZERO_ERROR;
  ucnv_setSubstChars(c, "?", 1, &e);
  cache[aCodePage].reset(c);
  return c;
}

}  // namespace

int nxCodePageMaxCharSize(std::uint32_t aCodePage) {
  std::uint32_t cp = ActualCodePage(aCodePage);
  if (cp == 1250) return 1;
  UConverter* c = Converter(cp);
  if (!c) {
    errno = EINVAL;
    nxRaiseLastOSError("GetCPInfo");
  }
  return ucnv_getMaxCharSize(c);
}

TnxConvResult nxMultiByteToWide(std::uint32_t aCodePage, const std::uint8_t* aSource, std::size_t aCount,
                                char16_t* aDest, std::size_t aCapacity, std::size_t& aWritten) {
  aWritten = 0;
  std::uint32_t cp = ActualCodePage(aCodePage);
  if (cp == 1250) {
    if (aCount > aCapacity) {
      errno = ENOBUFS;
      return TnxConvResult::TooSmall;
    }
    for (std::size_t i = 0; i < aCount; ++i) aDest[i] = static_cast<char16_t>(Cp1250ToCodePoint(aSource[i]));
    aWritten = aCount;
    return TnxConvResult::Ok;
  }
  UConverter* c = Converter(cp);
  if (!c) {
    errno = EINVAL;
    return TnxConvResult::Failed;
  }
  if (aCount == 0) return TnxConvResult::Ok;
  UErrorCode e = U_ZERO_ERROR;
  ucnv_resetToUnicode(c);
  int32_t n = ucnv_toUChars(c, reinterpret_cast<UChar*>(aDest), static_cast<int32_t>(aCapacity),
                            reinterpret_cast<const char*>(aSource), static_cast<int32_t>(aCount), &e);
  if (e == U_BUFFER_OVERFLOW_ERROR || (U_SUCCESS(e) && static_cast<std::size_t>(n) > aCapacity)) {
    errno = ENOBUFS;
    return TnxConvResult::TooSmall;
  }
  if (U_FAILURE(e)) {
    errno = EINVAL;
    return TnxConvResult::Failed;
  }
  aWritten = static_cast<std::size_t>(n);
  return TnxConvResult::Ok;
}

TnxConvResult nxWideToMultiByte(std::uint32_t aCodePage, const char16_t* aSource, std::size_t aCount,
                                std::uint8_t* aDest, std::size_t aCapacity, std::size_t& aWritten) {
  aWritten = 0;
  std::uint32_t cp = ActualCodePage(aCodePage);
  if (cp == 1250) {
    std::string s = Utf8ToCp1250(Utf16ToUtf8(std::u16string_view(aSource, aCount)));
    if (s.size() > aCapacity) {
      errno = ENOBUFS;
      return TnxConvResult::TooSmall;
    }
    std::memcpy(aDest, s.data(), s.size());
    aWritten = s.size();
    return TnxConvResult::Ok;
  }
  UConverter* c = Converter(cp);
  if (!c) {
    errno = EINVAL;
    return TnxConvResult::Failed;
  }
  if (aCount == 0) return TnxConvResult::Ok;
  UErrorCode e = U_ZERO_ERROR;
  ucnv_resetFromUnicode(c);
  int32_t n = ucnv_fromUChars(c, reinterpret_cast<char*>(aDest), static_cast<int32_t>(aCapacity),
                              reinterpret_cast<const UChar*>(aSource), static_cast<int32_t>(aCount), &e);
  if (e == U_BUFFER_OVERFLOW_ERROR || (U_SUCCESS(e) && static_cast<std::size_t>(n) > aCapacity)) {
    errno = ENOBUFS;
    return TnxConvResult::TooSmall;
  }
  if (U_FAILURE(e)) {
    errno = EINVAL;
    return TnxConvResult::Failed;
  }
  aWritten = static_cast<std::size_t>(n);
  return TnxConvResult::Ok;
}

void nxRaiseMapperOSError(const char* aClass, const char* aRoutine, const char* aFunction) {
  nxRaiseLastOSError(std::string(aClass) + "." + aRoutine + "/" + aFunction);
}

// ---- Texts --------------------------------------------------------------------------------------

std::string nxFloatToGeneralText(long double aValue, const std::string& aDecimalSeparator) {
  if (std::isnan(aValue)) return "NAN";
  if (std::isinf(aValue)) return aValue < 0 ? "-INF" : "INF";
  if (aValue == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14Le", aValue);
  // "-d.dddddddddddddde+XX"
  std::string s = buf;
  bool negative = s[0] == '-';
  if (negative) s.erase(0, 1);
  std::size_t e = s.find('e');
  std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
  int exponent = std::stoi(s.substr(e + 1));
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = negative ? "-" : "";
  if (exponent < 15 && exponent >= -5) {
    if (exponent < 0) {
      out += "0" + aDecimalSeparator + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (static_cast<std::size_t>(exponent) + 1 >= digits.size()) {
      out += digits + std::string(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
    } else {
      out += digits.substr(0, static_cast<std::size_t>(exponent) + 1) + aDecimalSeparator +
             digits.substr(static_cast<std::size_t>(exponent) + 1);
    }
  } else {
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += aDecimalSeparator + digits.substr(1);
    out += "E" + std::to_string(exponent);
  }
  return out;
}

std::size_t TnxTextTarget::TextLength(const std::string& aUtf8) const {
  if (Type == nxtWideString) return Utf8ToUtf16(aUtf8).size();
  return Utf8ToCp1250(aUtf8).size();
}

bool TnxTextTarget::Fits(std::size_t aLength) const {
  if (Type == nxtWideString) return aLength < static_cast<std::size_t>(Length / 2);
  return aLength < static_cast<std::size_t>(Length);
}

TnxErrorCode TnxTextTarget::Write(const std::string& aUtf8, std::uint8_t* aTarget) const {
  if (Type == nxtWideString) {
    std::u16string w = Utf8ToUtf16(aUtf8);
    std::size_t cap = static_cast<std::size_t>(Length / 2 - 1);
    std::size_t n = w.size();
    if (n > cap) {
      if (!Truncate) return DBIERR_INVALIDXLATION;
      n = cap;
    }
    std::memcpy(aTarget, w.data(), n * 2);
    aTarget[2 * n] = 0;
    aTarget[2 * n + 1] = 0;
    return 0;
  }
  std::string a = Utf8ToCp1250(aUtf8);
  std::size_t cap = static_cast<std::size_t>(Length - 1);
  std::size_t n = a.size();
  if (n > cap) {
    if (!Truncate) return DBIERR_INVALIDXLATION;
    n = cap;
  }
  if (Type == nxtShortString) {
    aTarget[0] = static_cast<std::uint8_t>(n);
    std::memcpy(aTarget + 1, a.data(), n);
  } else {
    std::memcpy(aTarget, a.data(), n);
    aTarget[n] = 0;
  }
  return 0;
}

TnxTextTarget TnxTextTarget::For(TnxFieldDescriptor* aTarget, bool aBestFit, const std::string& aWidestText) {
  TnxTextTarget t;
  t.Type = aTarget->FieldType();
  t.Length = aTarget->Length();
  t.Truncate = aBestFit || t.Fits(t.TextLength(aWidestText));
  return t;
}

void nxWriteFirstChar(const std::string& aUtf8, TnxFieldType aTargetType, std::uint8_t* aTarget) {
  if (aTargetType == nxtWideChar) {
    std::u16string w = Utf8ToUtf16(aUtf8);
    nxPutField<char16_t>(aTarget, w.empty() ? u'\0' : w[0]);
  } else {
    std::string a = Utf8ToCp1250(aUtf8);
    aTarget[0] = a.empty() ? 0 : static_cast<std::uint8_t>(a[0]);
  }
}

void nxWriteDigit(int aDigit, TnxFieldType aTargetType, std::uint8_t* aTarget) {
  if (aTargetType == nxtWideChar)
    nxPutField<char16_t>(aTarget, static_cast<char16_t>(u'0' + aDigit));
  else
    aTarget[0] = static_cast<std::uint8_t>('0' + aDigit);
}

// ---- BCD ----------------------------------------------------------------------------------------

TnxFmtBcd nxBcdMaxValue(int aPrecision, int aScale, bool aNegative) {
  TnxFmtBcd b;
  b.Precision = static_cast<std::uint8_t>(aPrecision);
  b.SignSpecialPlaces = static_cast<std::uint8_t>((aNegative ? 0x80 : 0) | (aScale & 0x3F));
  for (int i = 0; i < aPrecision; ++i) b.SetDigit(i, 9);
  return b;
}

std::uint8_t nxBcdRescaleBestFit(const TnxFmtBcd& aSource, TnxFmtBcd& aTarget, int aPrecision, int aScale) {
  std::uint8_t flags = nxBcdRescale(aSource, aTarget, aPrecision, aScale);
  if (flags & nxBcdLossLeft) aTarget = nxBcdMaxValue(aPrecision, aScale, aSource.Negative());
  return flags;
}

bool nxBcdToCurrencyChecked(const TnxFmtBcd& aBcd, bool aBestFit, std::int64_t& aValue) {
  if (nxBcdToCurrency(aBcd, aValue)) {
    if (aValue < nxCurrencyMin) aValue = nxCurrencyMin;
    return true;
  }
  if (!aBestFit) return false;
  aValue = aBcd.Negative() ? nxCurrencyMin : nxCurrencyMax;
  return true;
}

}  // namespace korvi
