#pragma once
// The field mappers of the engine: one converter class per source type (Boolean, the integers,
// the floating-point types, currency and BCD, date, time, date-time and GUID, the three text
// types, the two character types, byte arrays and formatted BCD). Each answers for a pair of
// field types once, choosing a routine by the target and the data-loss action: the best-fit
// routine clamps or cuts and never fails, the checking routine refuses a value that does not fit
// with 10002 ("Invalid field transformation."). A routine only reads the source field's bytes and
// writes the target field's bytes; null flags are the field mapper engine's.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/mappers/nxsdFieldMapperBase.h"
#include "engine/mappers/nxsdFieldMapperUtils.h"

namespace korvi {

// Declares the class function and class record of a converter class.
#define KORVI_NX_FIELD_MAPPER(Cls, ParentCls)                                                              \
  KORVI_NX_CLASS(Cls, ParentCls)                                                                           \
public:                                                                                                    \
  static const TnxFieldMapperClass& Class();                                                               \
  static std::unique_ptr<TnxBaseFieldMapper> TryCreateMapper(                                              \
      TnxFieldDescriptor* aSourceField, InxMapperCursor* aSourceCursor, TnxFieldDescriptor* aTargetField, \
      InxMapperCursor* aTargetCursor, TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper);

// The converters that keep data of the target field (the classes that make an instance per field).
class TnxTargetFieldMapper : public TnxBaseFieldMapper {
  KORVI_NX_CLASS(TnxTargetFieldMapper, TnxBaseFieldMapper)
public:
  std::int32_t TargetLength() const { return FTargetLength; }
  std::int32_t TargetUnits() const { return FTargetUnits; }
  std::int32_t TargetDecPl() const { return FTargetDecPl; }

protected:
  explicit TnxTargetFieldMapper(TnxFieldDescriptor* aTargetField);
  std::int32_t FTargetLength;
  std::int32_t FTargetUnits;
  std::int32_t FTargetDecPl;
};

// ---- Boolean and integer sources ----------------------------------------------------------------

class TnxBooleanMapper : public TnxBaseFieldMapper {
  KORVI_NX_FIELD_MAPPER(TnxBooleanMapper, TnxBaseFieldMapper)
};

// The integer sources share one set of rules; each class knows its source's range, width and
// widest text.
class TnxIntegerMapper : public TnxTargetFieldMapper {
  KORVI_NX_CLASS(TnxIntegerMapper, TnxTargetFieldMapper)
protected:
  using TnxTargetFieldMapper::TnxTargetFieldMapper;
};

class TnxInt8Mapper : public TnxIntegerMapper {
  KORVI_NX_FIELD_MAPPER(TnxInt8Mapper, TnxIntegerMapper)
  explicit TnxInt8Mapper(TnxFieldDescriptor* aTargetField) : TnxIntegerMapper(aTargetField) {}
};
class TnxInt16Mapper : public TnxIntegerMapper {
  KORVI_NX_FIELD_MAPPER(TnxInt16Mapper, TnxIntegerMapper)
  explicit TnxInt16Mapper(TnxFieldDescriptor* aTargetField) : TnxIntegerMapper(aTargetField) {}
};
class TnxInt32Mapper : public TnxIntegerMapper {
  KORVI_NX_FIELD_MAPPER(TnxInt32Mapper, TnxIntegerMapper)
  explicit TnxInt32Mapper(TnxFieldDescriptor* aTargetField) : TnxIntegerMapper(aTargetField) {}
};
class TnxInt64Mapper : public TnxIntegerMapper {
  KORVI_NX_FIELD_MAPPER(TnxInt64Mapper, TnxIntegerMapper)
  explicit TnxInt64Mapper(TnxFieldDescriptor* aTargetField) : TnxIntegerMapper(aTargetField) {}
};
class TnxByte8Mapper : public TnxIntegerMapper {
  KORVI_NX_FIELD_MAPPER(TnxByte8Mapper, TnxIntegerMapper)
  explicit TnxByte8Mapper(TnxFieldDescriptor* aTargetField) : TnxIntegerMapper(aTargetField) {}
};
class TnxWord16Mapper : public TnxIntegerMapper {
  KORVI_NX_FIELD_MAPPER(TnxWord16Mapper, TnxIntegerMapper)
  explicit TnxWord16Mapper(TnxFieldDescriptor* aTargetField) : TnxIntegerMapper(aTargetField) {}
};
class TnxWord32Mapper : public TnxIntegerMapper {
  KORVI_NX_FIELD_MAPPER(TnxWord32Mapper, TnxIntegerMapper)
  explicit TnxWord32Mapper(TnxFieldDescriptor* aTargetField) : TnxIntegerMapper(aTargetField) {}
};

// ---- Floating-point and currency sources --------------------------------------------------------

class TnxFloatMapper : public TnxTargetFieldMapper {
  KORVI_NX_CLASS(TnxFloatMapper, TnxTargetFieldMapper)
public:
  const TFormatSettings& FormatSettings() const { return *FFormatSettings; }

protected:
  explicit TnxFloatMapper(TnxFieldDescriptor* aTargetField);
  const TFormatSettings* FFormatSettings;
};

class TnxSingleMapper : public TnxFloatMapper {
  KORVI_NX_FIELD_MAPPER(TnxSingleMapper, TnxFloatMapper)
  explicit TnxSingleMapper(TnxFieldDescriptor* aTargetField) : TnxFloatMapper(aTargetField) {}
};
class TnxDoubleMapper : public TnxFloatMapper {
  KORVI_NX_FIELD_MAPPER(TnxDoubleMapper, TnxFloatMapper)
  explicit TnxDoubleMapper(TnxFieldDescriptor* aTargetField) : TnxFloatMapper(aTargetField) {}
};
class TnxExtendedMapper : public TnxFloatMapper {
  KORVI_NX_FIELD_MAPPER(TnxExtendedMapper, TnxFloatMapper)
  explicit TnxExtendedMapper(TnxFieldDescriptor* aTargetField) : TnxFloatMapper(aTargetField) {}
};
class TnxCurrencyMapper : public TnxFloatMapper {
  KORVI_NX_FIELD_MAPPER(TnxCurrencyMapper, TnxFloatMapper)
  explicit TnxCurrencyMapper(TnxFieldDescriptor* aTargetField) : TnxFloatMapper(aTargetField) {}
};

// ---- Date, time and GUID sources ----------------------------------------------------------------

// The fixed sample whose text is the widest a date or time can have in a locale (two-digit day,
// month and hour), measured instead of the clock so that the choice of routine does not depend on
// the moment the mapper is made.
TDateTime nxWidestDateTimeSample();

class TnxDateTimeSourceMapper : public TnxTargetFieldMapper {
  KORVI_NX_CLASS(TnxDateTimeSourceMapper, TnxTargetFieldMapper)
public:
  TnxFieldType SourceType() const { return FSourceType; }

protected:
  TnxDateTimeSourceMapper(TnxFieldDescriptor* aSourceField, TnxFieldDescriptor* aTargetField);
  TnxFieldType FSourceType;
  TnxFieldDescriptor* FTargetField;
  const TFormatSettings* FFormatSettings;
};

class TnxTimeMapper : public TnxDateTimeSourceMapper {
  KORVI_NX_FIELD_MAPPER(TnxTimeMapper, TnxDateTimeSourceMapper)
  TnxTimeMapper(TnxFieldDescriptor* aSourceField, TnxFieldDescriptor* aTargetField)
      : TnxDateTimeSourceMapper(aSourceField, aTargetField) {}
};
class TnxDateMapper : public TnxDateTimeSourceMapper {
  KORVI_NX_FIELD_MAPPER(TnxDateMapper, TnxDateTimeSourceMapper)
  TnxDateMapper(TnxFieldDescriptor* aSourceField, TnxFieldDescriptor* aTargetField)
      : TnxDateTimeSourceMapper(aSourceField, aTargetField) {}
};
class TnxDateTimeMapper : public TnxDateTimeSourceMapper {
  KORVI_NX_FIELD_MAPPER(TnxDateTimeMapper, TnxDateTimeSourceMapper)
  TnxDateTimeMapper(TnxFieldDescriptor* aSourceField, TnxFieldDescriptor* aTargetField)
      : TnxDateTimeSourceMapper(aSourceField, aTargetField) {}
};
class TnxGuidMapper : public TnxBaseFieldMapper {
  KORVI_NX_FIELD_MAPPER(TnxGuidMapper, TnxBaseFieldMapper)
};

// ---- Text to text -------------------------------------------------------------------------------

// The text mappers are also made by the BLOB mappers over a BLOB field as source: such a source
// has no declared length (aSourceUnbounded) and its code page is the BLOB field's.
class TnxTextToTextMapper : public TnxBaseFieldMapper {
  KORVI_NX_CLASS(TnxTextToTextMapper, TnxBaseFieldMapper)
public:
  std::uint16_t SourceCodepage() const { return FSourceCodepage; }
  std::uint16_t TargetCodepage() const { return FTargetCodepage; }
  std::int32_t TargetLength() const { return FTargetLength; }
  bool Trimming() const { return FTrim; }

protected:
  TnxTextToTextMapper(TnxFieldDescriptor* aSourceField, TnxFieldDescriptor* aTargetField, bool aSourceUnbounded);
  std::int32_t FSourceLength;  // the bound of the source's text in bytes
  std::int32_t FTargetLength;
  std::uint16_t FSourceCodepage;
  std::uint16_t FTargetCodepage;
  TnxFieldType FSourceType;
  TnxFieldType FTargetType;
  bool FTrim;  // the target drops trailing blanks
};

#define KORVI_NX_TEXT_MAPPER(Cls)                                                                         \
  KORVI_NX_FIELD_MAPPER(Cls, TnxTextToTextMapper)                                                          \
  Cls(TnxFieldDescriptor* aSourceField, TnxFieldDescriptor* aTargetField, TnxFieldMapperDescriptor* aMapperDesc, \
      TnxMappingMethod& aMapper, bool aSourceUnbounded = false);

class TnxShortStringToShortStringMapper : public TnxTextToTextMapper {
  KORVI_NX_TEXT_MAPPER(TnxShortStringToShortStringMapper)
};
class TnxShortStringToNullStringMapper : public TnxTextToTextMapper {
  KORVI_NX_TEXT_MAPPER(TnxShortStringToNullStringMapper)
};
class TnxNullStringToNullStringMapper : public TnxTextToTextMapper {
  KORVI_NX_TEXT_MAPPER(TnxNullStringToNullStringMapper)
};
class TnxNullStringToShortStringMapper : public TnxTextToTextMapper {
  KORVI_NX_TEXT_MAPPER(TnxNullStringToShortStringMapper)
};
class TnxWideStringToAnsiStringMapper : public TnxTextToTextMapper {
  KORVI_NX_TEXT_MAPPER(TnxWideStringToAnsiStringMapper)
};
class TnxAnsiStringToWideStringMapper : public TnxTextToTextMapper {
  KORVI_NX_TEXT_MAPPER(TnxAnsiStringToWideStringMapper)
};
class TnxWideStringToWideStringMapper : public TnxTextToTextMapper {
  KORVI_NX_TEXT_MAPPER(TnxWideStringToWideStringMapper)
  std::int32_t TargetUnits() const { return FTargetUnits; }

private:
  std::int32_t FTargetUnits;
};

// ---- Characters ---------------------------------------------------------------------------------

class TnxCharMapper : public TnxBaseFieldMapper {
  KORVI_NX_FIELD_MAPPER(TnxCharMapper, TnxBaseFieldMapper)
  TnxCharMapper(TnxFieldDescriptor* aSourceField, TnxFieldDescriptor* aTargetField,
                TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper);

private:
  std::int32_t ccTargetLength;
  std::uint16_t ccSourceCodepage;
  std::uint16_t ccTargetCodepage;
};

class TnxWideCharMapper : public TnxBaseFieldMapper {
  KORVI_NX_FIELD_MAPPER(TnxWideCharMapper, TnxBaseFieldMapper)
  TnxWideCharMapper(TnxFieldDescriptor* aSourceField, TnxFieldDescriptor* aTargetField,
                    TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper);

private:
  std::int32_t wccTargetLength;
  std::uint16_t wccSourceCodepage;
  std::uint16_t wccTargetCodepage;
};

// ---- Text to other types ------------------------------------------------------------------------

class TnxTextSourceMapper : public TnxBaseFieldMapper {
  KORVI_NX_CLASS(TnxTextSourceMapper, TnxBaseFieldMapper)
public:
  const TFormatSettings& FormatSettings() const { return *FFormatSettings; }

protected:
  TnxTextSourceMapper(TnxFieldDescriptor* aSourceField, TnxFieldDescriptor* aTargetField,
                      TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper);
  const TFormatSettings* FFormatSettings;
  std::int32_t FSourceLength;
  std::int32_t FTargetLength;
  std::uint16_t FSourceCodepage;
  std::uint16_t FTargetCodepage;
  std::int32_t FMaxCharSize;
  std::int32_t FTargetUnits;
  std::int32_t FTargetDecPl;
  TnxFieldType FSourceType;
  TnxFieldType FTargetType;
  std::string FRoutineName;
};

class TnxShortStringMapper : public TnxTextSourceMapper {
  KORVI_NX_FIELD_MAPPER(TnxShortStringMapper, TnxTextSourceMapper)
  TnxShortStringMapper(TnxFieldDescriptor* aSourceField, TnxFieldDescriptor* aTargetField,
                       TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper)
      : TnxTextSourceMapper(aSourceField, aTargetField, aMapperDesc, aMapper) {}
};
class TnxNullStringMapper : public TnxTextSourceMapper {
  KORVI_NX_FIELD_MAPPER(TnxNullStringMapper, TnxTextSourceMapper)
  TnxNullStringMapper(TnxFieldDescriptor* aSourceField, TnxFieldDescriptor* aTargetField,
                      TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper)
      : TnxTextSourceMapper(aSourceField, aTargetField, aMapperDesc, aMapper) {}
};
class TnxWideStringMapper : public TnxTextSourceMapper {
  KORVI_NX_FIELD_MAPPER(TnxWideStringMapper, TnxTextSourceMapper)
  TnxWideStringMapper(TnxFieldDescriptor* aSourceField, TnxFieldDescriptor* aTargetField,
                      TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper)
      : TnxTextSourceMapper(aSourceField, aTargetField, aMapperDesc, aMapper) {}
};

// ---- Byte arrays and formatted BCD --------------------------------------------------------------

class TnxByteArrayMapper : public TnxBaseFieldMapper {
  KORVI_NX_FIELD_MAPPER(TnxByteArrayMapper, TnxBaseFieldMapper)
  // May assign no routine: a target that could be too small is mapped only with best fit.
  TnxByteArrayMapper(TnxFieldDescriptor* aSourceField, TnxFieldDescriptor* aTargetField,
                     TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper);

private:
  std::int32_t bamSourceLength;
  std::int32_t bamTargetLength;
  std::uint16_t bamSourceCodepage;
  std::uint16_t bamTargetCodepage;
};

class TnxFmtBCDMapper : public TnxBaseFieldMapper {
  KORVI_NX_FIELD_MAPPER(TnxFmtBCDMapper, TnxBaseFieldMapper)
  TnxFmtBCDMapper(TnxFieldDescriptor* aSourceField, TnxFieldDescriptor* aTargetField,
                  TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper);

private:
  TnxFieldType fbmSourceType;
  std::int32_t fbmSourceLength, fbmSourceUnits, fbmSourceDecPl;
  TnxFieldType fbmTargetType;
  std::int32_t fbmTargetLength, fbmTargetUnits, fbmTargetDecPl;
  std::int64_t fbmTargetMaxInt = 0, fbmTargetMinInt = 0;
};

}  // namespace korvi
