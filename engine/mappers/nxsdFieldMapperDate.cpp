// The field mappers of date, time, date-time and GUID sources.

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/base/nxllUtils.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/mappers/nxsdFieldMapper.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"

namespace korvi {

TDateTime nxWidestDateTimeSample() {
  // 28 December 2088, 22:58:58: every field of the locale's date and time forms at its widest.
  return EncodeDateTime(2088, 12, 28, 22, 58, 58, 0);
}

TnxDateTimeSourceMapper::TnxDateTimeSourceMapper(TnxFieldDescriptor* aSourceField, TnxFieldDescriptor* aTargetField)
    : TnxTargetFieldMapper(aTargetField), FSourceType(aSourceField->FieldType()), FTargetField(aTargetField),
      FFormatSettings(&nxFieldFormatSettings(aTargetField)) {}

namespace {

constexpr std::int64_t kMSecsPerDay = 86400000;
constexpr std::int32_t kDateDelta = 693594;

// The platform's date-time value of an engine day and milliseconds; a pair that is no time stamp
// raises the conversion error.
TDateTime ToDateTime(std::int64_t aDay, std::int64_t aMSecs) {
  if (aMSecs < 0 || aMSecs >= kMSecsPerDay || aDay < 1)
    throw EConvertError(Format("'%d.%d' is not a valid timestamp", aDay, aMSecs));
  double fraction = static_cast<double>(aMSecs) / static_cast<double>(kMSecsPerDay);
  double days = static_cast<double>(aDay - kDateDelta);
  return aDay >= kDateDelta ? days + fraction : days - fraction;
}

// Splits the stored date-time: whole days towards zero, then the milliseconds left.
void SplitDateTime(double s, std::int64_t& aDay, std::int64_t& aMSecs) {
  if (!std::isfinite(s) || std::fabs(s) > 9e18) throw EConvertError(Format("'%s' is not a valid timestamp", s));
  aDay = static_cast<std::int64_t>(std::trunc(s / static_cast<double>(kMSecsPerDay)));
  aMSecs = static_cast<std::int64_t>(std::trunc(s - static_cast<double>(aDay) * static_cast<double>(kMSecsPerDay)));
}

using TCode = TnxMappingMethod::TCode;

// Text targets: the text of the value and the choice between cutting and checking made on the
// widest sample's text.
template <class Cls>
std::unique_ptr<TnxBaseFieldMapper> TextTarget(TnxFieldDescriptor* aSourceField, TnxFieldDescriptor* aTargetField,
                                               bool aBestFit, TnxMappingMethod& aMapper,
                                               std::string (*aText)(const TFormatSettings&, TDateTime),
                                               TDateTime (*aValue)(const std::uint8_t*)) {
  auto inst = std::make_unique<Cls>(aSourceField, aTargetField);
  const TFormatSettings* fs = &nxFieldFormatSettings(aTargetField);
  TnxTextTarget target = TnxTextTarget::For(aTargetField, aBestFit, aText(*fs, nxWidestDateTimeSample()));
  const TnxFieldType tt = aTargetField->FieldType();
  nxAssignRoutine(aMapper, Cls::StaticClass(), inst.get(), nxRoutineName(tt, !target.Truncate),
                  [target, fs, aText, aValue](const std::uint8_t* s, std::uint8_t* t) {
                    return target.Write(aText(*fs, aValue(s)), t);
                  });
  return inst;
}

TnxErrorCode Nothing(const std::uint8_t*, std::uint8_t*) { return 0; }

TDateTime TimeValue(const std::uint8_t* s) { return ToDateTime(kDateDelta, nxGetField<std::int32_t>(s)); }
TDateTime DateValue(const std::uint8_t* s) { return ToDateTime(nxGetField<std::int32_t>(s), 0); }
TDateTime DateTimeValue(const std::uint8_t* s) {
  std::int64_t day, ms;
  SplitDateTime(nxGetField<double>(s), day, ms);
  return ToDateTime(day, ms);
}

}  // namespace

// ---- TnxTimeMapper ------------------------------------------------------------------------------

const TnxFieldMapperClass& TnxTimeMapper::Class() {
  static const TnxFieldMapperClass c{&StaticClass(), &TnxTimeMapper::TryCreateMapper};
  return c;
}

std::unique_ptr<TnxBaseFieldMapper> TnxTimeMapper::TryCreateMapper(TnxFieldDescriptor* aSourceField, InxMapperCursor*,
                                                                   TnxFieldDescriptor* aTargetField, InxMapperCursor*,
                                                                   TnxFieldMapperDescriptor* aMapperDesc,
                                                                   TnxMappingMethod& aMapper) {
  aMapper.Clear();
  if (aSourceField->FieldType() != nxtTime) return nullptr;
  const bool bestFit = nxIsBestFit(aMapperDesc);
  switch (aTargetField->FieldType()) {
    case nxtTime:
      nxSetClassRoutine(aMapper, StaticClass(), "ToTime", [](const std::uint8_t* s, std::uint8_t* t) {
        std::memcpy(t, s, 4);
        return TnxErrorCode(0);
      });
      return nullptr;
    case nxtByteArray:
      if (aTargetField->Units() < 8) return nullptr;
      nxSetClassRoutine(aMapper, StaticClass(), "ToByteArray", [](const std::uint8_t* s, std::uint8_t* t) {
        std::memcpy(t, s, 4);
        return TnxErrorCode(0);
      });
      return nullptr;
    case nxtDate: case nxtDateTime: {
      // A time has no date: only best fit maps it, leaving the fresh target's zero.
      if (!bestFit) return nullptr;
      auto inst = std::make_unique<TnxTimeMapper>(aSourceField, aTargetField);
      nxAssignRoutine(aMapper, StaticClass(), inst.get(), nxRoutineName(aTargetField->FieldType(), false), &Nothing);
      return inst;
    }
    case nxtShortString: case nxtNullString: case nxtWideString:
      return TextTarget<TnxTimeMapper>(aSourceField, aTargetField, bestFit, aMapper, &nxTimeToStr, &TimeValue);
    default:
      return nullptr;
  }
}

// ---- TnxDateMapper ------------------------------------------------------------------------------

const TnxFieldMapperClass& TnxDateMapper::Class() {
  static const TnxFieldMapperClass c{&StaticClass(), &TnxDateMapper::TryCreateMapper};
  return c;
}

std::unique_ptr<TnxBaseFieldMapper> TnxDateMapper::TryCreateMapper(TnxFieldDescriptor* aSourceField, InxMapperCursor*,
                                                                   TnxFieldDescriptor* aTargetField, InxMapperCursor*,
                                                                   TnxFieldMapperDescriptor* aMapperDesc,
                                                                   TnxMappingMethod& aMapper) {
  aMapper.Clear();
  if (aSourceField->FieldType() != nxtDate) return nullptr;
  const bool bestFit = nxIsBestFit(aMapperDesc);
  switch (aTargetField->FieldType()) {
    case nxtDate:
      nxSetClassRoutine(aMapper, StaticClass(), "ToDate", [](const std::uint8_t* s, std::uint8_t* t) {
        std::memcpy(t, s, 4);
        return TnxErrorCode(0);
      });
      return nullptr;
    case nxtDateTime:
      nxSetClassRoutine(aMapper, StaticClass(), "ToDateTime", [](const std::uint8_t* s, std::uint8_t* t) {
        nxPutField<double>(t, static_cast<double>(nxGetField<std::int32_t>(s)) * 86400000.0);
        return TnxErrorCode(0);
      });
      return nullptr;
    case nxtTime: {
      if (!bestFit) return nullptr;
      auto inst = std::make_unique<TnxDateMapper>(aSourceField, aTargetField);
      nxAssignRoutine(aMapper, StaticClass(), inst.get(), "ToTime", &Nothing);
      return inst;
    }
    case nxtByteArray:
      if (aTargetField->Units() < 8) return nullptr;
      nxSetClassRoutine(aMapper, StaticClass(), "ToByteArray", [](const std::uint8_t* s, std::uint8_t* t) {
        std::memcpy(t, s, 4);
        return TnxErrorCode(0);
      });
      return nullptr;
    case nxtShortString: case nxtNullString: case nxtWideString:
      return TextTarget<TnxDateMapper>(aSourceField, aTargetField, bestFit, aMapper, &nxDateToStr, &DateValue);
    default:
      return nullptr;
  }
}

// ---- TnxDateTimeMapper --------------------------------------------------------------------------

const TnxFieldMapperClass& TnxDateTimeMapper::Class() {
  static const TnxFieldMapperClass c{&StaticClass(), &TnxDateTimeMapper::TryCreateMapper};
  return c;
}

std::unique_ptr<TnxBaseFieldMapper> TnxDateTimeMapper::TryCreateMapper(TnxFieldDescriptor* aSourceField,
                                                                       InxMapperCursor*,
                                                                       TnxFieldDescriptor* aTargetField,
                                                                       InxMapperCursor*,
                                                                       TnxFieldMapperDescriptor* aMapperDesc,
                                                                       TnxMappingMethod& aMapper) {
  aMapper.Clear();
  if (aSourceField->FieldType() != nxtDateTime) return nullptr;
  const bool bestFit = nxIsBestFit(aMapperDesc);
  const TnxClass& cls = StaticClass();
  switch (aTargetField->FieldType()) {
    case nxtDateTime:
      nxSetClassRoutine(aMapper, cls, "ToDateTime", [](const std::uint8_t* s, std::uint8_t* t) {
        std::memcpy(t, s, 8);
        return TnxErrorCode(0);
      });
      return nullptr;
    case nxtDouble:
      nxSetClassRoutine(aMapper, cls, "ToDouble", [](const std::uint8_t* s, std::uint8_t* t) {
        nxPutField<double>(t, DateTimeValue(s));
        return TnxErrorCode(0);
      });
      return nullptr;
    case nxtDate:
      if (bestFit)
        nxSetClassRoutine(aMapper, cls, "ToDate", [](const std::uint8_t* s, std::uint8_t* t) {
          double q = nxGetField<double>(s) / 86400000.0;
          // A day number beyond the date field's range is held at its bounds.
          q = std::isfinite(q) ? std::clamp(std::trunc(q), static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)) : 0;
          nxPutField<std::int32_t>(t, static_cast<std::int32_t>(q));
          return TnxErrorCode(0);
        });
      else
        nxSetClassRoutine(aMapper, cls, "ToDateCheck", [](const std::uint8_t* s, std::uint8_t* t) {
          double q = nxGetField<double>(s) / 86400000.0;
          if (!std::isfinite(q) || std::fabs(q - std::trunc(q)) > 1e-16 || std::fabs(q) > INT32_MAX)
            return DBIERR_INVALIDXLATION;
          nxPutField<std::int32_t>(t, static_cast<std::int32_t>(std::trunc(q)));
          return TnxErrorCode(0);
        });
      return nullptr;
    case nxtTime:
      if (bestFit)
        nxSetClassRoutine(aMapper, cls, "ToTime", [](const std::uint8_t* s, std::uint8_t* t) {
          // The remainder of the milliseconds themselves is exact; going through the fraction of a
          // day lost a millisecond (12:30:00.123 became 45 000 122).
          double ms = nxGetField<double>(s);
          double f = std::isfinite(ms) ? std::fmod(ms, 86400000.0) : 0;
          nxPutField<std::int32_t>(t, static_cast<std::int32_t>(std::trunc(f)));
          return TnxErrorCode(0);
        });
      else
        nxSetClassRoutine(aMapper, cls, "ToTimeCheck", [](const std::uint8_t* s, std::uint8_t* t) {
          double q = nxGetField<double>(s) / 86400000.0;
          if (!std::isfinite(q) || std::fabs(std::trunc(q)) > 1e-16) return DBIERR_INVALIDXLATION;
          nxPutField<std::int32_t>(t, static_cast<std::int32_t>(std::trunc(std::fmod(nxGetField<double>(s), 86400000.0))));
          return TnxErrorCode(0);
        });
      return nullptr;
    case nxtByteArray:
      if (aTargetField->Units() < 8) return nullptr;
      nxSetClassRoutine(aMapper, cls, "ToByteArray", [](const std::uint8_t* s, std::uint8_t* t) {
        std::memcpy(t, s, 8);
        return TnxErrorCode(0);
      });
      return nullptr;
    case nxtShortString: case nxtNullString: case nxtWideString:
      return TextTarget<TnxDateTimeMapper>(aSourceField, aTargetField, bestFit, aMapper, &nxDateTimeToStr,
                                           &DateTimeValue);
    default:
      return nullptr;
  }
}

// ---- TnxGuidMapper ------------------------------------------------------------------------------

namespace {

TGUID ReadGuid(const std::uint8_t* s) {
  TGUID g;
  g.D1 = nxGetField<std::uint32_t>(s);
  g.D2 = nxGetField<std::uint16_t>(s + 4);
  g.D3 = nxGetField<std::uint16_t>(s + 6);
  std::memcpy(g.D4.data(), s + 8, 8);
  return g;
}

constexpr std::int32_t kGuidTextLength = 38;

}  // namespace

const TnxFieldMapperClass& TnxGuidMapper::Class() {
  static const TnxFieldMapperClass c{&StaticClass(), &TnxGuidMapper::TryCreateMapper};
  return c;
}

std::unique_ptr<TnxBaseFieldMapper> TnxGuidMapper::TryCreateMapper(TnxFieldDescriptor* aSourceField, InxMapperCursor*,
                                                                   TnxFieldDescriptor* aTargetField, InxMapperCursor*,
                                                                   TnxFieldMapperDescriptor*, TnxMappingMethod& aMapper) {
  aMapper.Clear();
  if (aSourceField->FieldType() != nxtGuid) return nullptr;
  const TnxFieldType tt = aTargetField->FieldType();
  const TnxClass& cls = StaticClass();
  switch (tt) {
    case nxtGuid:
      nxSetClassRoutine(aMapper, cls, "ToGuid", [](const std::uint8_t* s, std::uint8_t* t) {
        std::memcpy(t, s, 16);
        return TnxErrorCode(0);
      });
      break;
    case nxtByteArray:
      if (aTargetField->Units() < 16) return nullptr;
      nxSetClassRoutine(aMapper, cls, "ToByteArray", [](const std::uint8_t* s, std::uint8_t* t) {
        std::memcpy(t, s, 16);
        return TnxErrorCode(0);
      });
      break;
    case nxtShortString: case nxtNullString: case nxtWideString: {
      // The registry form always has 38 characters: the target must hold them whole.
      if (aTargetField->Units() <= kGuidTextLength) return nullptr;
      TnxTextTarget target;
      target.Type = tt;
      target.Length = aTargetField->Length();
      target.Truncate = false;
      nxAssignRoutine(aMapper, cls, nullptr, nxRoutineName(tt, false), [target](const std::uint8_t* s, std::uint8_t* t) {
        return target.Write(nxGuidToStr(ReadGuid(s)), t);
      });
      break;
    }
    default:
      break;
  }
  return nullptr;
}

}  // namespace korvi
