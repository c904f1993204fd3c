// The field mappers of Boolean and integer sources, and the registration of every converter of
// the record layout.

#include "engine/mappers/nxsdFieldMapper.h"

#include <algorithm>
#include <initializer_list>

#include "engine/base/nxsdFieldDescriptors.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"

namespace korvi {

TnxTargetFieldMapper::TnxTargetFieldMapper(TnxFieldDescriptor* aTargetField)
    : FTargetLength(aTargetField->Length()), FTargetUnits(aTargetField->Units()), FTargetDecPl(aTargetField->DecPl()) {}

namespace {

using TCode = TnxMappingMethod::TCode;

bool OneOf(TnxFieldType t, std::initializer_list<TnxFieldType> aTypes) {
  return std::find(aTypes.begin(), aTypes.end(), t) != aTypes.end();
}


void PutFloat(std::uint8_t* aTarget, TnxFieldType aType, long double aValue) {
  switch (aType) {
    case nxtSingle: nxPutField<float>(aTarget, static_cast<float>(aValue)); break;
    case nxtDouble: nxPutField<double>(aTarget, static_cast<double>(aValue)); break;
    default: nxPutExtended(aTarget, aValue); break;
  }
}

// Where an integer value lies beyond the currency range, the BCD takes it through its text.
constexpr std::int64_t nxCurrencyWholeMax = 922337203685477LL;

// A BCD of (aPrecision, aScale) from a currency count; best fit keeps the magnitude.
std::uint8_t CurrencyToBcd(std::int64_t aCurrency, int aPrecision, int aScale, bool aBestFit, TnxFmtBcd& aBcd) {
  std::uint8_t flags = nxCurrencyToBcd(aBcd, aPrecision, aScale, aCurrency);
  if (aBestFit && (flags & nxBcdLossLeft)) aBcd = nxBcdMaxValue(aPrecision, aScale, aCurrency < 0);
  return flags;
}

// ---- Integer sources ----------------------------------------------------------------------------

struct TIntSource {
  std::int64_t Min, Max;
  int Width;
  const char* Widest;  // the text of the widest value
  int D;               // digits of the largest magnitude; 0: always through a BCD
};

// Writes an integer into a BCD field (the currency form): directly when every source value fits
// the field's digits, otherwise through a BCD of the field's precision and scale.
TCode IntegerToBcd(TnxFieldType aSourceType, const TIntSource& aSource, std::int32_t aUnits, std::int32_t aDecPl,
                   bool aBestFit, bool& aChecked) {
  aChecked = false;
  if (aSource.D > 0 && aUnits - aDecPl >= aSource.D)
    return [aSourceType](const std::uint8_t* s, std::uint8_t* t) {
      nxPutField<std::int64_t>(t, nxGetInteger(s, aSourceType) * 10000);
      return TnxErrorCode(0);
    };
  aChecked = !aBestFit;
  return [aSourceType, aUnits, aDecPl, aBestFit](const std::uint8_t* s, std::uint8_t* t) {
    std::int64_t v = nxGetInteger(s, aSourceType);
    TnxFmtBcd bcd;
    std::uint8_t flags;
    if (v >= -nxCurrencyWholeMax && v <= nxCurrencyWholeMax) {
      flags = CurrencyToBcd(v * 10000, aUnits, aDecPl, aBestFit, bcd);
    } else {
      TnxFmtBcd text = nxAnsiStrToBcd(nxInt64ToAnsiStr(v));
      flags = aBestFit ? nxBcdRescaleBestFit(text, bcd, aUnits, aDecPl) : nxBcdRescale(text, bcd, aUnits, aDecPl);
    }
    if (!aBestFit && flags) return DBIERR_INVALIDXLATION;
    std::int64_t c;
    if (!nxBcdToCurrencyChecked(bcd, aBestFit, c)) return DBIERR_INVALIDXLATION;
    nxPutField<std::int64_t>(t, c);
    return TnxErrorCode(0);
  };
}

template <class Cls>
std::unique_ptr<TnxBaseFieldMapper> TryCreateIntegerMapper(const TIntSource& S,
                                                           std::initializer_list<TnxFieldType> aSourceTypes,
                                                           TnxFieldDescriptor* aSourceField,
                                                           TnxFieldDescriptor* aTargetField,
                                                           TnxFieldMapperDescriptor* aMapperDesc,
                                                           TnxMappingMethod& aMapper) {
  aMapper.Clear();
  const TnxFieldType st = aSourceField->FieldType();
  if (!OneOf(st, aSourceTypes)) return nullptr;
  const bool bestFit = nxIsBestFit(aMapperDesc);
  const TnxFieldType tt = aTargetField->FieldType();
  const TnxClass& cls = Cls::StaticClass();

  switch (tt) {
    case nxtBoolean:
      if (bestFit)
        nxAssignRoutine(aMapper, cls, nullptr, "ToBoolean", [st](const std::uint8_t* s, std::uint8_t* t) {
          t[0] = nxGetInteger(s, st) == 0 ? 0 : 255;
          return TnxErrorCode(0);
        });
      else
        nxAssignRoutine(aMapper, cls, nullptr, "ToBooleanCheck", [st](const std::uint8_t* s, std::uint8_t* t) {
          std::int64_t v = nxGetInteger(s, st);
          if (v != 0 && v != 1) return DBIERR_INVALIDXLATION;
          t[0] = v ? 255 : 0;
          return TnxErrorCode(0);
        });
      return nullptr;

    case nxtByte: case nxtWord16: case nxtWord32: case nxtAutoInc: case nxtRecRev:
    case nxtInt8: case nxtInt16: case nxtInt32: case nxtInt64: {
      std::int64_t lo, hi;
      nxIntegerRange(tt, lo, hi);
      if (S.Min >= lo && S.Max <= hi)
        nxAssignRoutine(aMapper, cls, nullptr, nxRoutineName(tt, false), [st, tt](const std::uint8_t* s, std::uint8_t* t) {
          nxPutInteger(t, tt, nxGetInteger(s, st));
          return TnxErrorCode(0);
        });
      else if (bestFit)
        nxAssignRoutine(aMapper, cls, nullptr, nxRoutineName(tt, false),
                        [st, tt, lo, hi](const std::uint8_t* s, std::uint8_t* t) {
                          nxPutInteger(t, tt, std::clamp(nxGetInteger(s, st), lo, hi));
                          return TnxErrorCode(0);
                        });
      else
        nxAssignRoutine(aMapper, cls, nullptr, nxRoutineName(tt, true),
                        [st, tt, lo, hi](const std::uint8_t* s, std::uint8_t* t) {
                          std::int64_t v = nxGetInteger(s, st);
                          if (v < lo || v > hi) return DBIERR_INVALIDXLATION;
                          nxPutInteger(t, tt, v);
                          return TnxErrorCode(0);
                        });
      return nullptr;
    }

    case nxtSingle: case nxtDouble: case nxtExtended:
      // Rounded to nearest, ties to even, where the type has too few digits.
      nxAssignRoutine(aMapper, cls, nullptr, nxRoutineName(tt, false), [st, tt](const std::uint8_t* s, std::uint8_t* t) {
        std::int64_t v = nxGetInteger(s, st);
        if (tt == nxtSingle)
          nxPutField<float>(t, static_cast<float>(v));
        else if (tt == nxtDouble)
          nxPutField<double>(t, static_cast<double>(v));
        else
          nxPutExtended(t, static_cast<long double>(v));
        return TnxErrorCode(0);
      });
      return nullptr;

    case nxtCurrency:
      if (S.D == 0)
        // Beyond the currency range the value is held at its bounds' whole part.
        nxAssignRoutine(aMapper, cls, nullptr, "ToCurrency", [st](const std::uint8_t* s, std::uint8_t* t) {
          std::int64_t v = std::clamp(nxGetInteger(s, st), -nxCurrencyWholeMax, nxCurrencyWholeMax);
          nxPutField<std::int64_t>(t, v * 10000);
          return TnxErrorCode(0);
        });
      else
        nxAssignRoutine(aMapper, cls, nullptr, "ToCurrency", [st](const std::uint8_t* s, std::uint8_t* t) {
          nxPutField<std::int64_t>(t, nxGetInteger(s, st) * 10000);
          return TnxErrorCode(0);
        });
      return nullptr;

    case nxtByteArray: {
      if (aTargetField->Units() < S.Width) return nullptr;
      const int width = S.Width;
      nxAssignRoutine(aMapper, cls, nullptr, "ToByteArray", [width](const std::uint8_t* s, std::uint8_t* t) {
        std::memcpy(t, s, static_cast<std::size_t>(width));
        return TnxErrorCode(0);
      });
      return nullptr;
    }

    case nxtBCD: {
      auto inst = std::make_unique<Cls>(aTargetField);
      bool checked;
      TCode code = IntegerToBcd(st, S, inst->TargetUnits(), inst->TargetDecPl(), bestFit, checked);
      nxAssignRoutine(aMapper, cls, inst.get(), checked ? "ToBcdCheck" : "ToBcd", std::move(code));
      return inst;
    }

    case nxtChar: case nxtWideChar: {
      auto inst = std::make_unique<Cls>(aTargetField);
      if (bestFit)
        nxAssignRoutine(aMapper, cls, inst.get(), nxRoutineName(tt, false), [st, tt](const std::uint8_t* s, std::uint8_t* t) {
          nxWriteFirstChar(nxInt64ToStr(nxGetInteger(s, st)), tt, t);
          return TnxErrorCode(0);
        });
      else
        nxAssignRoutine(aMapper, cls, inst.get(), nxRoutineName(tt, true), [st, tt](const std::uint8_t* s, std::uint8_t* t) {
          std::int64_t v = nxGetInteger(s, st);
          if (v < 0 || v > 9) return DBIERR_INVALIDXLATION;
          nxWriteDigit(static_cast<int>(v), tt, t);
          return TnxErrorCode(0);
        });
      return inst;
    }

    case nxtShortString: case nxtNullString: case nxtWideString: {
      auto inst = std::make_unique<Cls>(aTargetField);
      TnxTextTarget target = TnxTextTarget::For(aTargetField, bestFit, S.Widest);
      nxAssignRoutine(aMapper, cls, inst.get(), nxRoutineName(tt, !target.Truncate),
                      [st, target](const std::uint8_t* s, std::uint8_t* t) {
                        return target.Write(nxInt64ToStr(nxGetInteger(s, st)), t);
                      });
      return inst;
    }

    default:
      return nullptr;
  }
}

const TIntSource kInt8{-128, 127, 1, "-128", 3};
const TIntSource kInt16{-32768, 32767, 2, "-32768", 5};
const TIntSource kInt32{INT32_MIN, INT32_MAX, 4, "-2147483648", 10};
const TIntSource kInt64{INT64_MIN, INT64_MAX, 8, "-9223372036854775808", 0};
const TIntSource kByte{0, 255, 1, "255", 3};
const TIntSource kWord16{0, 65535, 2, "65535", 5};
const TIntSource kWord32{0, 4294967295LL, 4, "4294967295", 10};

}  // namespace

#define KORVI_NX_INTEGER_MAPPER(Cls, Source, ...)                                                              \
  const TnxFieldMapperClass& Cls::Class() {                                                                   \
    static const TnxFieldMapperClass c{&StaticClass(), &Cls::TryCreateMapper};                                \
    return c;                                                                                                 \
  }                                                                                                           \
  std::unique_ptr<TnxBaseFieldMapper> Cls::TryCreateMapper(TnxFieldDescriptor* aSourceField, InxMapperCursor*, \
                                                           TnxFieldDescriptor* aTargetField, InxMapperCursor*, \
                                                           TnxFieldMapperDescriptor* aMapperDesc,             \
                                                           TnxMappingMethod& aMapper) {                       \
    return TryCreateIntegerMapper<Cls>(Source, {__VA_ARGS__}, aSourceField, aTargetField, aMapperDesc, aMapper); \
  }

KORVI_NX_INTEGER_MAPPER(TnxInt8Mapper, kInt8, nxtInt8)
KORVI_NX_INTEGER_MAPPER(TnxInt16Mapper, kInt16, nxtInt16)
KORVI_NX_INTEGER_MAPPER(TnxInt32Mapper, kInt32, nxtInt32)
KORVI_NX_INTEGER_MAPPER(TnxInt64Mapper, kInt64, nxtInt64)
KORVI_NX_INTEGER_MAPPER(TnxByte8Mapper, kByte, nxtByte)
KORVI_NX_INTEGER_MAPPER(TnxWord16Mapper, kWord16, nxtWord16)
KORVI_NX_INTEGER_MAPPER(TnxWord32Mapper, kWord32, nxtWord32, nxtAutoInc, nxtRecRev)

// ---- TnxBooleanMapper ---------------------------------------------------------------------------

const TnxFieldMapperClass& TnxBooleanMapper::Class() {
  static const TnxFieldMapperClass c{&StaticClass(), &TnxBooleanMapper::TryCreateMapper};
  return c;
}

std::unique_ptr<TnxBaseFieldMapper> TnxBooleanMapper::TryCreateMapper(TnxFieldDescriptor* aSourceField,
                                                                      InxMapperCursor*,
                                                                      TnxFieldDescriptor* aTargetField,
                                                                      InxMapperCursor*, TnxFieldMapperDescriptor*,
                                                                      TnxMappingMethod& aMapper) {
  aMapper.Clear();
  if (aSourceField->FieldType() != nxtBoolean || aTargetField->Length() <= 0) return nullptr;
  const TnxFieldType tt = aTargetField->FieldType();
  const TnxClass& cls = StaticClass();
  const char* name = nxRoutineName(tt, false);
  // No routine tests the value: every stored byte has a counterpart.
  switch (tt) {
    case nxtBoolean: case nxtByte: case nxtInt8:
      nxAssignRoutine(aMapper, cls, nullptr, name, [](const std::uint8_t* s, std::uint8_t* t) {
        t[0] = s[0];
        return TnxErrorCode(0);
      });
      break;
    case nxtInt16: case nxtInt32:
      nxAssignRoutine(aMapper, cls, nullptr, name, [tt](const std::uint8_t* s, std::uint8_t* t) {
        nxPutInteger(t, tt, s[0]);
        return TnxErrorCode(0);
      });
      break;
    case nxtInt64:
      nxAssignRoutine(aMapper, cls, nullptr, name, [](const std::uint8_t* s, std::uint8_t* t) {
        nxPutField<std::int64_t>(t, static_cast<std::int8_t>(s[0]));
        return TnxErrorCode(0);
      });
      break;
    case nxtWord16: case nxtWord32: case nxtAutoInc: case nxtRecRev:
      nxAssignRoutine(aMapper, cls, nullptr, name, [tt](const std::uint8_t* s, std::uint8_t* t) {
        int v = static_cast<std::int8_t>(s[0]);
        nxPutInteger(t, tt, v < 0 ? -v : v);
        return TnxErrorCode(0);
      });
      break;
    case nxtSingle: case nxtDouble: case nxtExtended:
      nxAssignRoutine(aMapper, cls, nullptr, name, [tt](const std::uint8_t* s, std::uint8_t* t) {
        PutFloat(t, tt, static_cast<std::int8_t>(s[0]));
        return TnxErrorCode(0);
      });
      break;
    case nxtCurrency: case nxtBCD:
      nxAssignRoutine(aMapper, cls, nullptr, name, [](const std::uint8_t* s, std::uint8_t* t) {
        nxPutField<std::int64_t>(t, static_cast<std::int64_t>(static_cast<std::int8_t>(s[0])) * 10000);
        return TnxErrorCode(0);
      });
      break;
    case nxtByteArray:
      nxAssignRoutine(aMapper, cls, nullptr, name, [](const std::uint8_t* s, std::uint8_t* t) {
        t[0] = s[0] ? 255 : 0;
        return TnxErrorCode(0);
      });
      break;
    case nxtChar: case nxtWideChar:
      nxAssignRoutine(aMapper, cls, nullptr, name, [tt](const std::uint8_t* s, std::uint8_t* t) {
        nxWriteDigit(s[0] ? 1 : 0, tt, t);
        return TnxErrorCode(0);
      });
      break;
    case nxtShortString:
      nxAssignRoutine(aMapper, cls, nullptr, name, [](const std::uint8_t* s, std::uint8_t* t) {
        t[0] = 1;
        t[1] = s[0] ? '1' : '0';
        return TnxErrorCode(0);
      });
      break;
    case nxtNullString:
      nxAssignRoutine(aMapper, cls, nullptr, name, [](const std::uint8_t* s, std::uint8_t* t) {
        t[0] = s[0] ? '1' : '0';
        t[1] = 0;
        return TnxErrorCode(0);
      });
      break;
    case nxtWideString:
      nxAssignRoutine(aMapper, cls, nullptr, name, [](const std::uint8_t* s, std::uint8_t* t) {
        nxPutField<char16_t>(t, s[0] ? u'1' : u'0');
        nxPutField<char16_t>(t + 2, u'\0');
        return TnxErrorCode(0);
      });
      break;
    default:
      break;
  }
  return nullptr;
}

// ---- Registration -------------------------------------------------------------------------------

namespace {

void RegisterTargets(const TnxFieldMapperClass& aClass, TnxFieldType aSource,
                     std::initializer_list<TnxFieldType> aTargets) {
  for (TnxFieldType t : aTargets) nxRegisterFieldMapper(aClass, aSource, t);
}

}  // namespace

void nxRegisterEngineFieldMappers() {
  // The 21 targets of the numeric sources, in their registration order.
  const std::initializer_list<TnxFieldType> numeric = {
      nxtBoolean, nxtInt8,     nxtInt16,      nxtInt32,       nxtInt64,       nxtByte,      nxtWord16,
      nxtWord32,  nxtAutoInc,  nxtRecRev,     nxtSingle,      nxtDouble,      nxtExtended,  nxtCurrency,
      nxtBCD,     nxtByteArray, nxtChar,      nxtWideChar,    nxtNullString,  nxtShortString, nxtWideString};
  const std::initializer_list<TnxFieldType> doubleTargets = {
      nxtBoolean, nxtInt8,     nxtInt16,   nxtInt32,    nxtInt64,    nxtByte,     nxtWord16,      nxtWord32,
      nxtAutoInc, nxtRecRev,   nxtSingle,  nxtDouble,   nxtExtended, nxtCurrency, nxtDateTime,    nxtBCD,
      nxtByteArray, nxtChar,   nxtWideChar, nxtNullString, nxtShortString, nxtWideString};

  RegisterTargets(TnxBooleanMapper::Class(), nxtBoolean, numeric);
  RegisterTargets(TnxInt8Mapper::Class(), nxtInt8, numeric);
  RegisterTargets(TnxInt16Mapper::Class(), nxtInt16, numeric);
  RegisterTargets(TnxInt32Mapper::Class(), nxtInt32, numeric);
  RegisterTargets(TnxInt64Mapper::Class(), nxtInt64, numeric);
  RegisterTargets(TnxByte8Mapper::Class(), nxtByte, numeric);
  RegisterTargets(TnxWord16Mapper::Class(), nxtWord16, numeric);
  for (TnxFieldType s : {nxtWord32, nxtAutoInc, nxtRecRev}) RegisterTargets(TnxWord32Mapper::Class(), s, numeric);
  RegisterTargets(TnxSingleMapper::Class(), nxtSingle, numeric);
  RegisterTargets(TnxDoubleMapper::Class(), nxtDouble, doubleTargets);
  RegisterTargets(TnxExtendedMapper::Class(), nxtExtended, numeric);
  RegisterTargets(TnxCurrencyMapper::Class(), nxtCurrency, numeric);
  RegisterTargets(TnxCurrencyMapper::Class(), nxtBCD, numeric);

  // Formatted BCD to and from every numeric type but Boolean.
  for (TnxFieldType s : {nxtInt8, nxtInt16, nxtInt32, nxtInt64, nxtByte, nxtWord16, nxtWord32, nxtAutoInc, nxtRecRev,
                         nxtSingle, nxtDouble, nxtExtended, nxtCurrency, nxtBCD})
    nxRegisterFieldMapper(TnxFmtBCDMapper::Class(), s, nxtFmtBCD);
  RegisterTargets(TnxFmtBCDMapper::Class(), nxtFmtBCD,
                  {nxtFmtBCD, nxtBCD, nxtCurrency, nxtSingle, nxtDouble, nxtExtended, nxtByte, nxtWord16, nxtWord32,
                   nxtInt8, nxtInt16, nxtInt32, nxtInt64, nxtAutoInc, nxtRecRev});

  const std::initializer_list<TnxFieldType> dateTargets = {nxtDateTime,  nxtDate,       nxtTime,       nxtByteArray,
                                                           nxtNullString, nxtShortString, nxtWideString};
  RegisterTargets(TnxTimeMapper::Class(), nxtTime, dateTargets);
  RegisterTargets(TnxDateMapper::Class(), nxtDate, dateTargets);
  RegisterTargets(TnxDateTimeMapper::Class(), nxtDateTime,
                  {nxtDateTime, nxtDate, nxtTime, nxtDouble, nxtByteArray, nxtNullString, nxtShortString,
                   nxtWideString});
  RegisterTargets(TnxGuidMapper::Class(), nxtGuid,
                  {nxtGuid, nxtByteArray, nxtNullString, nxtShortString, nxtWideString});

  const std::initializer_list<TnxFieldType> charTargets = {
      nxtBoolean, nxtChar,    nxtWideChar, nxtByte,     nxtWord16,   nxtWord32,    nxtInt8,
      nxtInt16,   nxtInt32,   nxtInt64,    nxtAutoInc,  nxtRecRev,   nxtSingle,    nxtDouble,
      nxtExtended, nxtCurrency, nxtBCD,    nxtByteArray, nxtShortString, nxtNullString, nxtWideString};
  RegisterTargets(TnxCharMapper::Class(), nxtChar, charTargets);
  RegisterTargets(TnxWideCharMapper::Class(), nxtWideChar, charTargets);

  const std::initializer_list<TnxFieldType> textTargets = {
      nxtBoolean,  nxtInt8,     nxtInt16, nxtInt32, nxtInt64,     nxtByte,  nxtWord16,   nxtWord32, nxtAutoInc,
      nxtRecRev,   nxtSingle,   nxtDouble, nxtExtended, nxtBCD,   nxtCurrency, nxtDate,  nxtTime,   nxtDateTime,
      nxtByteArray, nxtGuid,    nxtChar,  nxtWideChar};
  RegisterTargets(TnxShortStringMapper::Class(), nxtShortString, textTargets);
  RegisterTargets(TnxNullStringMapper::Class(), nxtNullString, textTargets);
  RegisterTargets(TnxWideStringMapper::Class(), nxtWideString, textTargets);

  nxRegisterFieldMapper(TnxShortStringToShortStringMapper::Class(), nxtShortString, nxtShortString);
  nxRegisterFieldMapper(TnxShortStringToNullStringMapper::Class(), nxtShortString, nxtNullString);
  nxRegisterFieldMapper(TnxAnsiStringToWideStringMapper::Class(), nxtShortString, nxtWideString);
  nxRegisterFieldMapper(TnxNullStringToNullStringMapper::Class(), nxtNullString, nxtNullString);
  nxRegisterFieldMapper(TnxNullStringToShortStringMapper::Class(), nxtNullString, nxtShortString);
  nxRegisterFieldMapper(TnxAnsiStringToWideStringMapper::Class(), nxtNullString, nxtWideString);
  nxRegisterFieldMapper(TnxWideStringToAnsiStringMapper::Class(), nxtWideString, nxtNullString);
  nxRegisterFieldMapper(TnxWideStringToAnsiStringMapper::Class(), nxtWideString, nxtShortString);
  nxRegisterFieldMapper(TnxWideStringToWideStringMapper::Class(), nxtWideString, nxtWideString);

  RegisterTargets(TnxByteArrayMapper::Class(), nxtByteArray,
                  {nxtByteArray, nxtGuid, nxtNullString, nxtShortString, nxtWideString});
}

}  // namespace korvi
