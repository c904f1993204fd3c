// The field mappers of floating-point, currency and BCD sources.

#include <cfloat>
#include <cmath>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/mappers/nxsdFieldMapper.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

namespace korvi {

TnxFloatMapper::TnxFloatMapper(TnxFieldDescriptor* aTargetField)
    : TnxTargetFieldMapper(aTargetField), FFormatSettings(&nxFieldFormatSettings(aTargetField)) {}

namespace {

long double GetFloat(const std::uint8_t* s, TnxFieldType aType) {
  switch (aType) {
    case nxtSingle: return nxGetField<float>(s);
    case nxtDouble: return nxGetField<double>(s);
    default: return nxGetExtended(s);
  }
}

void PutFloatFieldMapperFloat(std::uint8_t* t, TnxFieldType aType, long double aValue) {
  switch (aType) {
    case nxtSingle: nxPutField<float>(t, static_cast<float>(aValue)); break;
    case nxtDouble: nxPutField<double>(t, static_cast<double>(aValue)); break;
    default: nxPutExtended(t, aValue); break;
  }
}

int FloatRank(TnxFieldType aType) { return aType == nxtSingle ? 0 : aType == nxtDouble ? 1 : 2; }

long double FloatMax(TnxFieldType aType) {
  return aType == nxtSingle ? FLT_MAX : aType == nxtDouble ? DBL_MAX : LDBL_MAX;
}
long double FloatMinNormal(TnxFieldType aType) {
  return aType == nxtSingle ? FLT_MIN : aType == nxtDouble ? DBL_MIN : LDBL_MIN;
}

// The width of the text of the widest values (R8).
const char* WidestFloatText(TnxFieldType aSource) { return aSource == nxtSingle ? "-3.4E38" : "-1.7E308"; }

std::string LocalWidest(const char* aWidest, const TFormatSettings& aSettings) {
  std::string s = aWidest;
  std::size_t p = s.find('.');
  if (p != std::string::npos) s.replace(p, 1, aSettings.DecimalSeparator);
  return s;
}

bool HasFraction(long double x) { return std::fabs(x - std::trunc(x)) > 1e-16L; }

using TCode = TnxMappingMethod::TCode;

// A float into the 8-byte form of a BCD field through its 15-digit decimal text.
TnxErrorCode FloatToBcdFieldMapperFloat(long double x, std::int32_t aUnits, std::int32_t aDecPl, bool aBestFit, std::uint8_t* t) {
  double d = static_cast<double>(x);
  TnxFmtBcd bcd;
  if (!std::isfinite(d)) {
    if (!aBestFit) return DBIERR_INVALIDXLATION;
    bcd = nxBcdMaxValue(aUnits, aDecPl, std::isnan(d) || d < 0);
  } else {
    TnxFmtBcd src = nxDoubleToBcd(d);
    std::uint8_t flags = aBestFit ? nxBcdRescaleBestFit(src, bcd, aUnits, aDecPl) : nxBcdRescale(src, bcd, aUnits, aDecPl);
    if (!aBestFit && flags) return DBIERR_INVALIDXLATION;
  }
  std::int64_t c;
  if (!nxBcdToCurrencyChecked(bcd, aBestFit, c)) return DBIERR_INVALIDXLATION;
  nxPutField<std::int64_t>(t, c);
  return 0;
}

[[noreturn]] void RaiseTimestamp(std::int64_t aDay, std::int64_t aMSecs) {
  throw EConvertError(Format("'%d.%d' is not a valid timestamp", aDay, aMSecs));
}

template <class Cls>
std::unique_ptr<TnxBaseFieldMapper> TryCreateFloatMapper(TnxFieldType aSourceType, TnxFieldDescriptor* aSourceField,
                                                         TnxFieldDescriptor* aTargetField,
                                                         TnxFieldMapperDescriptor* aMapperDesc,
                                                         TnxMappingMethod& aMapper) {
  aMapper.Clear();
  const TnxFieldType st = aSourceField->FieldType();
  if (st != aSourceType) return nullptr;
  const bool bestFit = nxIsBestFit(aMapperDesc);
  const TnxFieldType tt = aTargetField->FieldType();
  const TnxClass& cls = Cls::StaticClass();

  switch (tt) {
    case nxtBoolean: {
      const long double eps = st == nxtSingle ? 1e-4L : st == nxtDouble ? 1e-12L : 1e-16L;
      if (bestFit)
        nxAssignRoutine(aMapper, cls, nullptr, "ToBoolean", [st, eps](const std::uint8_t* s, std::uint8_t* t) {
          t[0] = std::fabs(GetFloat(s, st)) <= eps ? 0 : 255;
          return TnxErrorCode(0);
        });
      else
        nxAssignRoutine(aMapper, cls, nullptr, "ToBooleanCheck", [st, eps](const std::uint8_t* s, std::uint8_t* t) {
          long double x = GetFloat(s, st);
          if (std::fabs(x) <= eps)
            t[0] = 0;
          else if (std::fabs(x - 1) <= eps)
            t[0] = 255;
          else
            return DBIERR_INVALIDXLATION;
          return TnxErrorCode(0);
        });
      return nullptr;
    }

    case nxtByte: case nxtWord16: case nxtWord32: case nxtAutoInc: case nxtRecRev:
    case nxtInt8: case nxtInt16: case nxtInt32: case nxtInt64: {
      std::int64_t lo, hi;
      nxIntegerRange(tt, lo, hi);
      const long double flo = static_cast<long double>(lo), fhi = static_cast<long double>(hi);
      if (bestFit)
        nxAssignRoutine(aMapper, cls, nullptr, nxRoutineName(tt, false),
                        [st, tt, lo, hi, flo, fhi](const std::uint8_t* s, std::uint8_t* t) {
                          long double x = GetFloat(s, st);
                          std::int64_t v;
                          if (std::isnan(x) || x < flo)
                            v = lo;  // unsigned targets: 0
                          else if (x > fhi)
                            v = hi;
                          else
                            v = static_cast<std::int64_t>(nxRoundHalfEven(x));
                          nxPutInteger(t, tt, v);
                          return TnxErrorCode(0);
                        });
      else
        nxAssignRoutine(aMapper, cls, nullptr, nxRoutineName(tt, true),
                        [st, tt, flo, fhi](const std::uint8_t* s, std::uint8_t* t) {
                          long double x = GetFloat(s, st);
                          if (std::isnan(x) || x < flo || x > fhi || HasFraction(x)) return DBIERR_INVALIDXLATION;
                          nxPutInteger(t, tt, static_cast<std::int64_t>(nxRoundHalfEven(x)));
                          return TnxErrorCode(0);
                        });
      return nullptr;
    }

    case nxtCurrency: {
      const long double cmin = static_cast<long double>(nxCurrencyMin), cmax = static_cast<long double>(nxCurrencyMax);
      if (bestFit)
        nxAssignRoutine(aMapper, cls, nullptr, "ToCurrency", [st, cmin, cmax](const std::uint8_t* s, std::uint8_t* t) {
          long double f = GetFloat(s, st) * 10000.0L;
          std::int64_t v;
          if (std::isnan(f) || f < cmin)
            v = nxCurrencyMin;
          else if (f > cmax)
            v = nxCurrencyMax;
          else
            v = static_cast<std::int64_t>(nxRoundHalfEven(f));
          nxPutField<std::int64_t>(t, v);
          return TnxErrorCode(0);
        });
      else
        nxAssignRoutine(aMapper, cls, nullptr, "ToCurrencyCheck", [st, cmin, cmax](const std::uint8_t* s, std::uint8_t* t) {
          long double f = GetFloat(s, st) * 10000.0L;
          if (std::isnan(f) || f < cmin || f > cmax || HasFraction(f)) return DBIERR_INVALIDXLATION;
          nxPutField<std::int64_t>(t, static_cast<std::int64_t>(nxRoundHalfEven(f)));
          return TnxErrorCode(0);
        });
      return nullptr;
    }

    case nxtSingle: case nxtDouble: case nxtExtended: {
      if (FloatRank(tt) >= FloatRank(st)) {
        nxAssignRoutine(aMapper, cls, nullptr, nxRoutineName(tt, false), [st, tt](const std::uint8_t* s, std::uint8_t* t) {
          PutFloatFieldMapperFloat(t, tt, GetFloat(s, st));
          return TnxErrorCode(0);
        });
        return nullptr;
      }
      const long double fmax = FloatMax(tt), fmin = FloatMinNormal(tt);
      if (bestFit)
        nxAssignRoutine(aMapper, cls, nullptr, nxRoutineName(tt, false), [st, tt, fmax](const std::uint8_t* s, std::uint8_t* t) {
          long double x = GetFloat(s, st);
          if (std::isnan(x))
            x = fmax;
          else if (std::fabs(x) > fmax)
            x = x < 0 ? -fmax : fmax;
          PutFloatFieldMapperFloat(t, tt, x);
          return TnxErrorCode(0);
        });
      else
        nxAssignRoutine(aMapper, cls, nullptr, nxRoutineName(tt, true),
                        [st, tt, fmax, fmin](const std::uint8_t* s, std::uint8_t* t) {
                          long double x = GetFloat(s, st);
                          if (std::isnan(x) || std::fabs(x) > fmax || (x != 0 && std::fabs(x) < fmin))
                            return DBIERR_INVALIDXLATION;
                          PutFloatFieldMapperFloat(t, tt, x);
                          return TnxErrorCode(0);
                        });
      return nullptr;
    }

    case nxtByteArray: {
      const int width = nxNumericWidth(st);
      if (aTargetField->Units() < width) return nullptr;
      nxAssignRoutine(aMapper, cls, nullptr, "ToByteArray", [width](const std::uint8_t* s, std::uint8_t* t) {
        std::memcpy(t, s, static_cast<std::size_t>(width));
        return TnxErrorCode(0);
      });
      return nullptr;
    }

    case nxtDateTime: {
      if (st != nxtDouble) return nullptr;
      nxAssignRoutine(aMapper, cls, nullptr, "ToDateTime", [](const std::uint8_t* s, std::uint8_t* t) {
        long double x = nxGetField<double>(s);
        if (!std::isfinite(x) || std::fabs(x) > 1e7L) RaiseTimestamp(0, 0);
        std::int64_t m = static_cast<std::int64_t>(nxRoundHalfEven(x * 86400000.0L));
        std::int64_t day, ms;
        if (m >= 0) {
          day = m / 86400000 + 693594;
          ms = m % 86400000;
        } else {
          day = 693594 - (-m) / 86400000;
          ms = (-m) % 86400000;
        }
        if (day < 1) RaiseTimestamp(day, ms);
        nxPutField<double>(t, static_cast<double>(day) * 86400000.0 + static_cast<double>(ms));
        return TnxErrorCode(0);
      });
      return nullptr;
    }

    case nxtBCD: {
      auto inst = std::make_unique<Cls>(aTargetField);
      const std::int32_t units = inst->TargetUnits(), decpl = inst->TargetDecPl();
      nxAssignRoutine(aMapper, cls, inst.get(), bestFit ? "ToBcd" : "ToBcdCheck",
                      [st, units, decpl, bestFit](const std::uint8_t* s, std::uint8_t* t) {
                        return FloatToBcdFieldMapperFloat(GetFloat(s, st), units, decpl, bestFit, t);
                      });
      return inst;
    }

    case nxtChar: case nxtWideChar: {
      auto inst = std::make_unique<Cls>(aTargetField);
      const std::string sep = inst->FormatSettings().DecimalSeparator;
      if (bestFit)
        nxAssignRoutine(aMapper, cls, inst.get(), nxRoutineName(tt, false), [st, tt, sep](const std::uint8_t* s, std::uint8_t* t) {
          nxWriteFirstChar(nxFloatToGeneralText(GetFloat(s, st), sep), tt, t);
          return TnxErrorCode(0);
        });
      else
        nxAssignRoutine(aMapper, cls, inst.get(), nxRoutineName(tt, true), [st, tt](const std::uint8_t* s, std::uint8_t* t) {
          long double x = GetFloat(s, st);
          if (!(x >= 0 && x <= 9) || x != std::trunc(x)) return DBIERR_INVALIDXLATION;
          nxWriteDigit(static_cast<int>(x), tt, t);
          return TnxErrorCode(0);
        });
      return inst;
    }

    case nxtShortString: case nxtNullString: case nxtWideString: {
      auto inst = std::make_unique<Cls>(aTargetField);
      const TFormatSettings& fs = inst->FormatSettings();
      TnxTextTarget target = TnxTextTarget::For(aTargetField, bestFit, LocalWidest(WidestFloatText(st), fs));
      const std::string sep = fs.DecimalSeparator;
      nxAssignRoutine(aMapper, cls, inst.get(), nxRoutineName(tt, !target.Truncate),
                      [st, target, sep](const std::uint8_t* s, std::uint8_t* t) {
                        return target.Write(nxFloatToGeneralText(GetFloat(s, st), sep), t);
                      });
      return inst;
    }

    default:
      return nullptr;
  }
}

}  // namespace

#define KORVI_NX_FLOAT_MAPPER(Cls, SourceType)                                                                 \
  const TnxFieldMapperClass& Cls::Class() {                                                                   \
    static const TnxFieldMapperClass c{&StaticClass(), &Cls::TryCreateMapper};                                \
    return c;                                                                                                 \
  }                                                                                                           \
  std::unique_ptr<TnxBaseFieldMapper> Cls::TryCreateMapper(TnxFieldDescriptor* aSourceField, InxMapperCursor*, \
                                                           TnxFieldDescriptor* aTargetField, InxMapperCursor*, \
                                                           TnxFieldMapperDescriptor* aMapperDesc,             \
                                                           TnxMappingMethod& aMapper) {                       \
    return TryCreateFloatMapper<Cls>(SourceType, aSourceField, aTargetField, aMapperDesc, aMapper);           \
  }

KORVI_NX_FLOAT_MAPPER(TnxSingleMapper, nxtSingle)
KORVI_NX_FLOAT_MAPPER(TnxDoubleMapper, nxtDouble)
KORVI_NX_FLOAT_MAPPER(TnxExtendedMapper, nxtExtended)

// ---- TnxCurrencyMapper --------------------------------------------------------------------------

const TnxFieldMapperClass& TnxCurrencyMapper::Class() {
  static const TnxFieldMapperClass c{&StaticClass(), &TnxCurrencyMapper::TryCreateMapper};
  return c;
}

std::unique_ptr<TnxBaseFieldMapper> TnxCurrencyMapper::TryCreateMapper(TnxFieldDescriptor* aSourceField,
                                                                       InxMapperCursor*,
                                                                       TnxFieldDescriptor* aTargetField,
                                                                       InxMapperCursor*,
                                                                       TnxFieldMapperDescriptor* aMapperDesc,
                                                                       TnxMappingMethod& aMapper) {
  aMapper.Clear();
  const TnxFieldType st = aSourceField->FieldType();
  if (st != nxtCurrency && st != nxtBCD) return nullptr;
  const bool bestFit = nxIsBestFit(aMapperDesc);
  const TnxFieldType tt = aTargetField->FieldType();
  const TnxClass& cls = StaticClass();
  auto get = [](const std::uint8_t* s) { return nxGetField<std::int64_t>(s); };

  switch (tt) {
    case nxtBoolean:
      if (bestFit)
        nxAssignRoutine(aMapper, cls, nullptr, "ToBoolean", [get](const std::uint8_t* s, std::uint8_t* t) {
          t[0] = get(s) == 0 ? 0 : 255;
          return TnxErrorCode(0);
        });
      else
        nxAssignRoutine(aMapper, cls, nullptr, "ToBooleanCheck", [get](const std::uint8_t* s, std::uint8_t* t) {
          std::int64_t r = get(s);
          if (r != 0 && r != 10000) return DBIERR_INVALIDXLATION;
          t[0] = r ? 255 : 0;
          return TnxErrorCode(0);
        });
      return nullptr;

    case nxtByte: case nxtWord16: case nxtWord32: case nxtAutoInc: case nxtRecRev:
    case nxtInt8: case nxtInt16: case nxtInt32: case nxtInt64: {
      std::int64_t lo, hi;
      nxIntegerRange(tt, lo, hi);
      const bool whole = tt == nxtInt64;  // every currency value fits
      if (bestFit)
        nxAssignRoutine(aMapper, cls, nullptr, nxRoutineName(tt, false),
                        [get, tt, lo, hi, whole](const std::uint8_t* s, std::uint8_t* t) {
                          std::int64_t r = get(s), v;
                          if (!whole && r < lo * 10000)
                            v = lo;
                          else if (!whole && r > hi * 10000)
                            v = hi;
                          else
                            v = nxCurrencyRound(r);
                          nxPutInteger(t, tt, v);
                          return TnxErrorCode(0);
                        });
      else
        nxAssignRoutine(aMapper, cls, nullptr, nxRoutineName(tt, true),
                        [get, tt, lo, hi, whole](const std::uint8_t* s, std::uint8_t* t) {
                          std::int64_t r = get(s);
                          if ((!whole && (r < lo * 10000 || r > hi * 10000)) || r % 10000 != 0)
                            return DBIERR_INVALIDXLATION;
                          nxPutInteger(t, tt, r / 10000);
                          return TnxErrorCode(0);
                        });
      return nullptr;
    }

    case nxtSingle: case nxtDouble: case nxtExtended:
      nxAssignRoutine(aMapper, cls, nullptr, nxRoutineName(tt, false), [get, tt](const std::uint8_t* s, std::uint8_t* t) {
        PutFloatFieldMapperFloat(t, tt, static_cast<long double>(get(s)) / 10000.0L);
        return TnxErrorCode(0);
      });
      return nullptr;

    case nxtCurrency:
      nxAssignRoutine(aMapper, cls, nullptr, "ToCurrency", [get](const std::uint8_t* s, std::uint8_t* t) {
        nxPutField<std::int64_t>(t, std::max(get(s), nxCurrencyMin));
        return TnxErrorCode(0);
      });
      return nullptr;

    case nxtBCD: {
      auto inst = std::make_unique<TnxCurrencyMapper>(aTargetField);
      const std::int32_t units = inst->TargetUnits(), decpl = inst->TargetDecPl();
      if (units >= 20) {
        nxAssignRoutine(aMapper, cls, inst.get(), "ToBcd", [get](const std::uint8_t* s, std::uint8_t* t) {
          nxPutField<std::int64_t>(t, std::max(get(s), nxCurrencyMin));
          return TnxErrorCode(0);
        });
      } else {
        nxAssignRoutine(aMapper, cls, inst.get(), bestFit ? "ToBcd" : "ToBcdCheck",
                        [get, units, decpl, bestFit](const std::uint8_t* s, std::uint8_t* t) {
                          std::int64_t r = std::max(get(s), nxCurrencyMin);
                          TnxFmtBcd bcd;
                          std::uint8_t flags = nxCurrencyToBcd(bcd, units, decpl, r);
                          if (flags && !bestFit) return DBIERR_INVALIDXLATION;
                          if (flags & nxBcdLossLeft) bcd = nxBcdMaxValue(units, decpl, r < 0);
                          std::int64_t c;
                          if (!nxBcdToCurrencyChecked(bcd, bestFit, c)) return DBIERR_INVALIDXLATION;
                          nxPutField<std::int64_t>(t, c);
                          return TnxErrorCode(0);
                        });
      }
      return inst;
    }

    case nxtByteArray:
      if (aTargetField->Units() < 8) return nullptr;
      nxAssignRoutine(aMapper, cls, nullptr, "ToByteArray", [](const std::uint8_t* s, std::uint8_t* t) {
        std::memcpy(t, s, 8);
        return TnxErrorCode(0);
      });
      return nullptr;

    case nxtChar: case nxtWideChar: {
      auto inst = std::make_unique<TnxCurrencyMapper>(aTargetField);
      const std::string sep = inst->FormatSettings().DecimalSeparator;
      if (bestFit)
        nxAssignRoutine(aMapper, cls, inst.get(), nxRoutineName(tt, false), [get, tt, sep](const std::uint8_t* s, std::uint8_t* t) {
          nxWriteFirstChar(nxFloatToGeneralText(static_cast<long double>(get(s)) / 10000.0L, sep), tt, t);
          return TnxErrorCode(0);
        });
      else
        nxAssignRoutine(aMapper, cls, inst.get(), nxRoutineName(tt, true), [get, tt](const std::uint8_t* s, std::uint8_t* t) {
          std::int64_t r = get(s);
          if (r < 0 || r > 90000 || r % 10000 != 0) return DBIERR_INVALIDXLATION;
          nxWriteDigit(static_cast<int>(r / 10000), tt, t);
          return TnxErrorCode(0);
        });
      return inst;
    }

    case nxtShortString: case nxtNullString: case nxtWideString: {
      auto inst = std::make_unique<TnxCurrencyMapper>(aTargetField);
      const std::string sep = inst->FormatSettings().DecimalSeparator;
      TnxTextTarget target = TnxTextTarget::For(
          aTargetField, bestFit, nxFloatToGeneralText(static_cast<long double>(nxCurrencyMin) / 10000.0L, sep));
      nxAssignRoutine(aMapper, cls, inst.get(), nxRoutineName(tt, !target.Truncate),
                      [get, target, sep](const std::uint8_t* s, std::uint8_t* t) {
                        return target.Write(nxFloatToGeneralText(static_cast<long double>(get(s)) / 10000.0L, sep), t);
                      });
      return inst;
    }

    default:
      return nullptr;
  }
}

}  // namespace korvi
