#pragma once
// Record compression engines of the variable record engine: every record passes through one
// before it is stored in the heap and after it is read back. "Null" declines, so that records are
// stored as they are; "Smart" drops null fields and the unused tails of text fields.
//
// Compressed form of the smart engine: a copy of the record's null-flag bitmap, then for each
// field that is not null, in field order: a ShortString as its length byte and characters, a
// NullString as its characters and one zero byte, a WideString as its code units and one zero
// unit, any other field as all its bytes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxllException.h"
#include "engine/base/nxsdDictionaryTypes.h"
#include "engine/base/nxsdFieldTypes.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseRecordCompressionEngineException, EnxBaseException)
KORVI_NX_EXCEPTION(EnxNullRecordCompressionEngineException, EnxBaseRecordCompressionEngineException)
KORVI_NX_EXCEPTION(EnxSmartRecordCompressionEngineException, EnxBaseRecordCompressionEngineException)

class TnxBaseRecordCompressionEngine;

using TnxRecordCompressionEngineFactory = std::unique_ptr<TnxBaseRecordCompressionEngine> (*)(
    TnxBaseRecordCompressionDescriptor* aDescriptor, std::uint32_t aTableVersion);

class TnxBaseRecordCompressionEngine : public TnxObject {
  KORVI_NX_CLASS(TnxBaseRecordCompressionEngine, TnxObject)
public:
  TnxBaseRecordCompressionEngine(TnxBaseRecordCompressionDescriptor* aDescriptor, std::uint32_t aTableVersion);
  TnxBaseRecordCompressionEngine(const TnxBaseRecordCompressionEngine&) = delete;
  TnxBaseRecordCompressionEngine& operator=(const TnxBaseRecordCompressionEngine&) = delete;

  // The null engine without a descriptor; otherwise the engine registered under the descriptor's
  // engine name (an unknown name raises 15503).
  static std::unique_ptr<TnxBaseRecordCompressionEngine> CreateEngine(TnxBaseRecordCompressionDescriptor* aDescriptor,
                                                                      std::uint32_t aTableVersion);
  // Refuses a descriptor whose engine is not registered (15503).
  static void CheckValidBaseFromDescriptor(TnxBaseRecordCompressionDescriptor* aDescriptor);

  // Engines by name (without regard to case); "Null" and "Smart" are there from the start.
  static void RegisterEngine(const std::string& aName, TnxRecordCompressionEngineFactory aFactory);
  static void UnregisterEngine(const std::string& aName);
  static bool HasEngine(const std::string& aName);

  // The bytes written to aTarget, or 0 when the engine declines (the record is stored as it is).
  // aTarget has room for a whole record.
  virtual std::uint16_t CompressRecord(const std::uint8_t* aSource, std::uint8_t* aTarget) = 0;
  // Rebuilds the record in aTarget (a whole record buffer) from aSize bytes at aSource.
  virtual void DecompressRecord(const std::uint8_t* aSource, std::uint16_t aSize, std::uint8_t* aTarget) = 0;

  TnxBaseRecordCompressionDescriptor* Descriptor() const { return brceDescriptor; }
  std::int32_t DescriptorID() const { return brceDescriptorID; }
  std::uint32_t TableVersion() const { return brceTableVersion; }

protected:
  TnxBaseRecordCompressionDescriptor* brceDescriptor;
  std::int32_t brceDescriptorID;
  std::uint32_t brceTableVersion;
};

class TnxNullRecordCompressionEngine : public TnxBaseRecordCompressionEngine {
  KORVI_NX_CLASS(TnxNullRecordCompressionEngine, TnxBaseRecordCompressionEngine)
public:
  using TnxBaseRecordCompressionEngine::TnxBaseRecordCompressionEngine;
  std::uint16_t CompressRecord(const std::uint8_t* aSource, std::uint8_t* aTarget) override { return 0; }
  // Records of the null engine are never compressed: 12289.
  void DecompressRecord(const std::uint8_t* aSource, std::uint16_t aSize, std::uint8_t* aTarget) override;
};

// The part of a record layout the smart engine needs, taken once from the fields descriptor.
struct TnxCompressionLayout {
  struct TField {
    TnxFieldType Type;
    std::int32_t Length;
  };
  std::vector<TField> Fields;
  std::int32_t LogicalLength = 0;  // where the null-flag bitmap starts
  std::int32_t BitmapLength() const { return static_cast<std::int32_t>((Fields.size() + 7) / 8); }
  std::int32_t RecordLength() const { return LogicalLength + BitmapLength(); }
  static TnxCompressionLayout FromFields(const TnxFieldsDescriptor& aFields);
};

class TnxSmartRecordCompressionEngine : public TnxBaseRecordCompressionEngine {
  KORVI_NX_CLASS(TnxSmartRecordCompressionEngine, TnxBaseRecordCompressionEngine)
public:
  // The fields descriptor is the one related to the descriptor in its dictionary.
  TnxSmartRecordCompressionEngine(TnxBaseRecordCompressionDescriptor* aDescriptor, std::uint32_t aTableVersion);
  // Over a fields descriptor directly (a table without a compression descriptor of its own).
  explicit TnxSmartRecordCompressionEngine(TnxFieldsDescriptor& aFields);
  // Over a layout alone (no fields descriptor behind it).
  explicit TnxSmartRecordCompressionEngine(const TnxCompressionLayout& aLayout);

  // Text fields are taken up to their terminator or length byte, never beyond their field: a
  // length byte above the field's capacity or a text without its terminator is cut to the
  // field's capacity, so the compressed form is never longer than the record.
  std::uint16_t CompressRecord(const std::uint8_t* aSource, std::uint8_t* aTarget) override;
  // A compressed record that does not match the layout (too short, too long, a text longer than
  // its field) is refused with 8962 before anything is written outside the record.
  void DecompressRecord(const std::uint8_t* aSource, std::uint16_t aSize, std::uint8_t* aTarget) override;

  TnxFieldsDescriptor* FieldsDescriptor() const { return srceFieldsDescriptor; }
  const TnxCompressionLayout& Layout() const { return FLayout; }

private:
  TnxFieldsDescriptor* srceFieldsDescriptor = nullptr;
  TnxCompressionLayout FLayout;
};

}  // namespace korvi
