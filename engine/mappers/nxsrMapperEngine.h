#pragma once
// Mapper engines: they carry out, record by record, the conversion that a record mapper
// descriptor describes. A record mapper engine holds one field mapper engine per target field that
// is mapped or needs a value; each field mapper engine holds the converting routine chosen for its
// pair of field types, the field's default value and, for auto-increment fields, a special engine
// that keeps the target table's counter. Errors of a run are not raised: MapRecord answers the
// code and leaves the detailed text (fields, value, table, key) as the thread's last converted
// exception for the caller, which raises it after rolling back.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxllRegisterable.h"
#include "engine/base/nxsdDefaultValueEngine.h"
#include "engine/base/nxsdDictionaryTypes.h"
#include "engine/base/nxsdEngineRegistry.h"
#include "engine/mappers/nxsdFieldMapperBase.h"
#include "engine/mappers/nxsdMapperCursor.h"
#include "engine/mappers/nxsdTableMapperDescriptor.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseFieldMapperEngineException, EnxBaseRegisterableEngineException)
KORVI_NX_EXCEPTION(EnxBaseRecordMapperEngineException, EnxBaseRegisterableEngineException)
KORVI_NX_EXCEPTION(EnxFieldMapperEngineException, EnxBaseFieldMapperEngineException)

// ---- Field mapper engines -----------------------------------------------------------------------

class TnxBaseFieldMapperEngine;
using TnxFieldMapperEngineFactory = TnxBaseFieldMapperEngine* (*)(TnxFieldMapperDescriptor* aDescriptor,
                                                                  InxMapperCursor* aSourceCursor,
                                                                  InxMapperCursor* aTargetCursor);

// A class of the special mappers: its record and its virtual constructor.
struct TnxSpecialFieldMapperClass {
  const TnxClass* Info = nullptr;
  TnxFieldMapperEngineFactory Create = nullptr;
};

class TnxBaseFieldMapperEngine : public TnxBaseRegisterableEngine {
  KORVI_NX_CLASS(TnxBaseFieldMapperEngine, TnxBaseRegisterableEngine)
public:
  // The family's engines by class name.
  static TnxEngineRegistry<TnxFieldMapperEngineFactory>& Registry();
  // The engine registered for the descriptor's class ("Descriptor" becomes "Engine"); 15503
  // "Unknown FieldMapper engine: ..." when there is none.
  static std::unique_ptr<TnxBaseFieldMapperEngine> CreateFor(TnxFieldMapperDescriptor* aDescriptor,
                                                             InxMapperCursor* aSourceCursor,
                                                             InxMapperCursor* aTargetCursor);
  static bool HasSpecialMapper(TnxFieldType aFieldType);
  // nullptr when no special mapper is registered for the type.
  static std::unique_ptr<TnxBaseFieldMapperEngine> CreateSpecialMapper(TnxFieldType aFieldType,
                                                                       TnxFieldMapperDescriptor* aDescriptor,
                                                                       InxMapperCursor* aSourceCursor,
                                                                       InxMapperCursor* aTargetCursor);

  virtual void BeforeFirstRecord() = 0;
  virtual void BeforeCommit() = 0;
  // aSource and aTarget are whole record buffers.
  virtual TnxErrorCode MapField(const std::uint8_t* aSource, std::uint8_t* aTarget) = 0;
};

// Registers a special mapper for a field type; another class already registered for the type is
// refused (registering the same class again is allowed).
void nxRegisterSpecialFieldMapper(const TnxSpecialFieldMapperClass& aClass, TnxFieldType aFieldType);
// Clears the entry only when it holds that class.
void nxUnregisterSpecialFieldMapper(const TnxSpecialFieldMapperClass& aClass, TnxFieldType aFieldType);

class TnxFieldMapperEngine : public TnxBaseFieldMapperEngine {
  KORVI_NX_CLASS(TnxFieldMapperEngine, TnxBaseFieldMapperEngine)
public:
  TnxFieldMapperEngine(TnxFieldMapperDescriptor* aDescriptor, InxMapperCursor* aSourceCursor,
                       InxMapperCursor* aTargetCursor);
  ~TnxFieldMapperEngine() override;

  void BeforeFirstRecord() override;
  void BeforeCommit() override;
  TnxErrorCode MapField(const std::uint8_t* aSource, std::uint8_t* aTarget) override;
  virtual TnxErrorCode AddErrorContext(TnxErrorCode aErrorCode, const std::uint8_t* aSource);

  TnxFieldDescriptor* TargetField() const { return fmeTargetFieldDesc; }
  TnxFieldDescriptor* SourceField() const { return fmeSourceFieldDesc; }
  const TnxMappingMethod& Method() const { return fmeFieldMapperMethod; }
  TnxBaseFieldMapper* Converter() const { return fmeFieldMapper.get(); }
  bool HasDefault() const { return fmeDefaultValueEngine != nullptr; }
  TnxBaseFieldMapperEngine* SpecialEngine() const { return fmeSpecialMapperEngine.get(); }

private:
  // The target's default, or null when there is none (or it writes none).
  void ApplyDefaultOrNull(std::uint8_t* aTarget);

  TnxFieldsDescriptor* fmeSourceFieldsDescriptor = nullptr;
  TnxFieldDescriptor* fmeSourceFieldDesc = nullptr;
  std::int32_t fmeSourceFieldNumber = -1;
  std::int32_t fmeSourceFieldOffset = 0;
  TnxFieldsDescriptor* fmeTargetFieldsDescriptor = nullptr;
  TnxFieldDescriptor* fmeTargetFieldDesc = nullptr;
  std::int32_t fmeTargetFieldNumber = -1;
  std::int32_t fmeTargetFieldOffset = 0;
  TnxDataLossAction fmeDataLossAction = dlaFail;
  TnxMappingMethod fmeFieldMapperMethod;
  std::unique_ptr<TnxBaseFieldMapper> fmeFieldMapper;
  std::unique_ptr<TnxBaseDefaultValueEngine> fmeDefaultValueEngine;
  std::unique_ptr<TnxBaseFieldMapperEngine> fmeSpecialMapperEngine;
};

// The special mapper of auto-increment target fields: keeps the target table's counter at the
// highest value written and numbers null values when defaults apply.
class TnxFieldMapperEngineAutoInc : public TnxBaseFieldMapperEngine {
  KORVI_NX_CLASS(TnxFieldMapperEngineAutoInc, TnxBaseFieldMapperEngine)
public:
  TnxFieldMapperEngineAutoInc(TnxFieldMapperDescriptor* aDescriptor, InxMapperCursor* aSourceCursor,
                              InxMapperCursor* aTargetCursor);
  static const TnxSpecialFieldMapperClass& Class();

  void BeforeFirstRecord() override;
  void BeforeCommit() override;
  // Runs after the field's own conversion; a counter that would pass 4294967295 fails the record
  // with 9985 instead of starting again at 0.
  TnxErrorCode MapField(const std::uint8_t* aSource, std::uint8_t* aTarget) override;
  std::uint32_t HighAutoInc() const { return fmeaHighAutoInc; }

private:
  InxMapperCursor* fmeaSourceCursor = nullptr;
  InxMapperCursor* fmeaTargetCursor = nullptr;
  TnxFieldsDescriptor* fmeaTargetFieldsDescriptor = nullptr;
  std::int32_t fmeaTargetFieldNumber = -1;
  std::int32_t fmeaTargetFieldOffset = 0;
  bool fmeaApplyToNull = false;
  std::uint32_t fmeaHighAutoInc = 0;
};

// ---- Record mapper engines ----------------------------------------------------------------------

class TnxBaseRecordMapperEngine;
using TnxRecordMapperEngineFactory = TnxBaseRecordMapperEngine* (*)(TnxBaseRecordMapperDescriptor* aDescriptor,
                                                                    InxMapperCursor* aSourceCursor,
                                                                    InxMapperCursor* aTargetCursor);

class TnxBaseRecordMapperEngine : public TnxBaseRegisterableEngine {
  KORVI_NX_CLASS(TnxBaseRecordMapperEngine, TnxBaseRegisterableEngine)
public:
  static TnxEngineRegistry<TnxRecordMapperEngineFactory>& Registry();
  // 15503 "Unknown RecordMapper engine: ..." when no engine is registered for the descriptor.
  static std::unique_ptr<TnxBaseRecordMapperEngine> CreateFor(TnxBaseRecordMapperDescriptor* aDescriptor,
                                                              InxMapperCursor* aSourceCursor,
                                                              InxMapperCursor* aTargetCursor);
  virtual void BeforeFirstRecord() = 0;
  virtual void BeforeCommit() = 0;
  // The target record is initialised (zeroed, every field null) by the caller.
  virtual TnxErrorCode MapRecord(const std::uint8_t* aSource, std::uint8_t* aTarget) = 0;
};

class TnxRecordMapperEngine : public TnxBaseRecordMapperEngine {
  KORVI_NX_CLASS(TnxRecordMapperEngine, TnxBaseRecordMapperEngine)
public:
  TnxRecordMapperEngine(TnxBaseRecordMapperDescriptor* aDescriptor, InxMapperCursor* aSourceCursor,
                        InxMapperCursor* aTargetCursor);
  ~TnxRecordMapperEngine() override;

  void BeforeFirstRecord() override;
  void BeforeCommit() override;
  TnxErrorCode MapRecord(const std::uint8_t* aSource, std::uint8_t* aTarget) override;
  virtual TnxErrorCode AddErrorContext(TnxErrorCode aErrorCode, const std::uint8_t* aSource);

  // The field engines in the order they are applied.
  std::int32_t FieldMapperCount() const { return static_cast<std::int32_t>(rmeFieldMapper.size()); }
  TnxBaseFieldMapperEngine* FieldMapper(std::int32_t i) const { return rmeFieldMapper.at(static_cast<std::size_t>(i)).get(); }

  // Whether records are mapped by the copy plan: fields whose conversion is a copy of their
  // value (an integer or boolean into its own type, an 8-bit text into its own type and code
  // page, at least as long) are copied as their converter would write them, the others go
  // through their engines in the same order. SetCopyPlan(false) maps every field through its
  // engine (the tests compare the two).
  bool CopiesByPlan() const { return rmeCopyByPlan; }
  void SetCopyPlan(bool aValue) { rmeCopyByPlan = aValue && rmeCopyPlanned; }

private:
  void AddUnmappedField(TnxFieldDescriptor* aField, bool aApplyDefault, InxMapperCursor* aSourceCursor,
                        InxMapperCursor* aTargetCursor);
  void PlanCopies();

  enum TCopyKind : std::uint8_t { ckValue, ckNullText, ckShortText, ckEngine };
  struct TCopyStep {
    TCopyKind Kind;
    std::uint8_t SourceNullMask;
    std::uint8_t TargetNullMask;
    std::int32_t SourceNullByte;
    std::int32_t TargetNullByte;
    std::int32_t SourceOffset;
    std::int32_t TargetOffset;
    std::int32_t Length;  // the value's bytes; a text's bound (its field's length)
    TnxBaseFieldMapperEngine* Engine;
  };

  InxMapperCursor* rmeSourceCursor;
  TnxFieldsDescriptor* rmeSourceFields;
  TnxFieldsDescriptor* rmeTargetFields;
  std::vector<TCopyStep> rmeCopyPlan;
  bool rmeCopyPlanned = false;
  bool rmeCopyByPlan = false;
  bool rmePlanHasEngines = false;
  std::vector<std::unique_ptr<TnxBaseFieldMapperEngine>> rmeFieldMapper;
  std::vector<std::unique_ptr<TnxFieldMapperDescriptor>> rmeFieldMapperDescriptors;
};

// Makes sure the engines and the auto-increment special mapper are registered (their registries
// do it on first use).
void nxRegisterMapperEngines();

}  // namespace korvi
