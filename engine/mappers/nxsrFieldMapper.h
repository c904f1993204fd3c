#pragma once
// The field mappers whose source or target is a BLOB field. A BLOB field of a record holds only
// the number of a BLOB kept by the table's BLOB storage, so converting it reads the source BLOB
// through the source cursor and creates a new BLOB through the target cursor: copied as it is,
// recoded between code pages and between 8-bit and wide text, made from a text field, or read
// into a text field by the text mappers.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/mappers/nxsdFieldMapper.h"

namespace korvi {

// "General BLOB error.": a write into a new BLOB failed.
constexpr TnxErrorCode DBIERR_BLOBERROR = 11896;

class TnxBlobMapper : public TnxBaseFieldMapper {
  KORVI_NX_FIELD_MAPPER(TnxBlobMapper, TnxBaseFieldMapper)
  TnxBlobMapper(TnxFieldDescriptor* aSourceField, InxMapperCursor* aSourceCursor, TnxFieldDescriptor* aTargetField,
                InxMapperCursor* aTargetCursor, TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper);

  // The answer for an empty source: 1 (default or null) under best fit, else 10002.
  TnxErrorCode NullError() const { return bmNullError; }

protected:
  // Reads the whole source BLOB (at most aMaxLength bytes); a non-zero answer ends the routine.
  TnxErrorCode ReadSource(const std::uint8_t* aSource, std::string& aBytes,
                          std::uint32_t aMaxLength = 0xFFFFFFFFu) const;
  // Creates the target BLOB with the bytes. A failed write deletes the new BLOB again and fails
  // the record: the target never keeps a BLOB that lost data.
  TnxErrorCode WriteTarget(const void* aBytes, std::size_t aCount, std::uint8_t* aTarget) const;
  TnxErrorCode PlainCopy(const std::uint8_t* aSource, std::uint8_t* aTarget) const;

  InxMapperCursor* bmSourceCursor;
  InxMapperCursor* bmTargetCursor;
  TnxFieldDescriptor* bmSourceField;
  TnxFieldDescriptor* bmTargetField;
  TnxErrorCode bmNullError;
};

#define KORVI_NX_BLOB_MAPPER(Cls)                                                                           \
  KORVI_NX_FIELD_MAPPER(Cls, TnxBlobMapper)                                                                  \
  Cls(TnxFieldDescriptor* aSourceField, InxMapperCursor* aSourceCursor, TnxFieldDescriptor* aTargetField,    \
      InxMapperCursor* aTargetCursor, TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper);

class TnxBlobMemoToBlobMemoMapper : public TnxBlobMapper {
  KORVI_NX_BLOB_MAPPER(TnxBlobMemoToBlobMemoMapper)
private:
  std::uint16_t mtmSourceCodepage, mtmTargetCodepage;
};

class TnxBlobMemoToBlobWideMemoMapper : public TnxBlobMapper {
  KORVI_NX_BLOB_MAPPER(TnxBlobMemoToBlobWideMemoMapper)
private:
  std::uint16_t mtwSourceCodepage;
};

class TnxBlobWideMemoToBlobMemoMapper : public TnxBlobMapper {
  KORVI_NX_BLOB_MAPPER(TnxBlobWideMemoToBlobMemoMapper)
private:
  std::uint16_t wtmTargetCodepage;
};

// Text fields into BLOBs.
class TnxTextToBlobMapper : public TnxBlobMapper {
  KORVI_NX_CLASS(TnxTextToBlobMapper, TnxBlobMapper)
protected:
  TnxTextToBlobMapper(TnxFieldDescriptor* aSourceField, InxMapperCursor* aSourceCursor, TnxFieldDescriptor* aTargetField,
                      InxMapperCursor* aTargetCursor, TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper);
  std::uint16_t FSourceCodepage, FTargetCodepage;
};

#define KORVI_NX_TEXT_TO_BLOB_MAPPER(Cls)                                                                   \
  KORVI_NX_FIELD_MAPPER(Cls, TnxTextToBlobMapper)                                                            \
  Cls(TnxFieldDescriptor* aSourceField, InxMapperCursor* aSourceCursor, TnxFieldDescriptor* aTargetField,    \
      InxMapperCursor* aTargetCursor, TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper);

class TnxNullStringToBlobMapper : public TnxTextToBlobMapper {
  KORVI_NX_TEXT_TO_BLOB_MAPPER(TnxNullStringToBlobMapper)
};
class TnxShortStringToBlobMapper : public TnxTextToBlobMapper {
  KORVI_NX_TEXT_TO_BLOB_MAPPER(TnxShortStringToBlobMapper)
};
class TnxWideStringToBlobMapper : public TnxTextToBlobMapper {
  KORVI_NX_TEXT_TO_BLOB_MAPPER(TnxWideStringToBlobMapper)
};

// BLOBs into text fields, through a text mapper over the BLOB's text.
class TnxBlobToTextMapper : public TnxBlobMapper {
  KORVI_NX_CLASS(TnxBlobToTextMapper, TnxBlobMapper)
protected:
  TnxBlobToTextMapper(TnxFieldDescriptor* aSourceField, InxMapperCursor* aSourceCursor, TnxFieldDescriptor* aTargetField,
                      InxMapperCursor* aTargetCursor, TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper);
  std::unique_ptr<TnxBaseFieldMapper> FInnerMapper;
  TnxMappingMethod FInnerMethod;
};

#define KORVI_NX_BLOB_TO_TEXT_MAPPER(Cls)                                                                   \
  KORVI_NX_FIELD_MAPPER(Cls, TnxBlobToTextMapper)                                                            \
  Cls(TnxFieldDescriptor* aSourceField, InxMapperCursor* aSourceCursor, TnxFieldDescriptor* aTargetField,    \
      InxMapperCursor* aTargetCursor, TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper);

class TnxBlobToNullStringMapper : public TnxBlobToTextMapper {
  KORVI_NX_BLOB_TO_TEXT_MAPPER(TnxBlobToNullStringMapper)
};
class TnxBlobToShortStringMapper : public TnxBlobToTextMapper {
  KORVI_NX_BLOB_TO_TEXT_MAPPER(TnxBlobToShortStringMapper)
};
class TnxBlobToWideStringMapper : public TnxBlobToTextMapper {
  KORVI_NX_BLOB_TO_TEXT_MAPPER(TnxBlobToWideStringMapper)
private:
  std::uint16_t btwSourceCodepage;
};
class TnxBlobWideMemoToAnsiStringMapper : public TnxBlobToTextMapper {
  KORVI_NX_BLOB_TO_TEXT_MAPPER(TnxBlobWideMemoToAnsiStringMapper)
};
class TnxBlobWideMemoToWideStringMapper : public TnxBlobToTextMapper {
  KORVI_NX_BLOB_TO_TEXT_MAPPER(TnxBlobWideMemoToWideStringMapper)
};

}  // namespace korvi
