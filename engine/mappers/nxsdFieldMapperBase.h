#pragma once
// The field mapper framework: the converting routine of one field, the base of the converter
// classes and the registry that says which classes convert a value of one field type into a
// field of another. A class answers for a pair once (TryCreateMapper), fixing everything that can
// be decided per field; the routine it hands out then runs once per record.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxllException.h"
#include "engine/base/nxsdDictionaryTypes.h"
#include "engine/base/nxsdFieldTypes.h"
#include "engine/mappers/nxsdMapperCursor.h"
#include "engine/mappers/nxsdTableMapperDescriptor.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseFieldMapperException, EnxBaseException)

// "Invalid field transformation.": a value has no exact counterpart in the target.
constexpr TnxErrorCode DBIERR_INVALIDXLATION = 10002;
// A routine's answer that asks for the target's default value or null whatever the action.
constexpr TnxErrorCode nxMapUseDefault = 1;

class TnxBaseFieldMapper;

// The converting routine of one field: aSource points at the source field's bytes inside the
// source record, aTarget at the target field's bytes inside the target record. It answers 0,
// nxMapUseDefault or an engine error code, and never touches null flags.
struct TnxMappingMethod {
  using TCode = std::function<TnxErrorCode(const std::uint8_t* aSource, std::uint8_t* aTarget)>;
  TCode Code;
  // The routine's name, as operating-system errors name it ("ToInt8Check").
  const char* Name = nullptr;
  // The instance whose routine it is, or nullptr when the class itself serves.
  const TnxBaseFieldMapper* Object = nullptr;
  // The class whose routine it is.
  const TnxClass* Class = nullptr;

  bool Assigned() const { return static_cast<bool>(Code); }
  void Clear() {
    Code = nullptr;
    Name = nullptr;
    Object = nullptr;
    Class = nullptr;
  }
  TnxErrorCode operator()(const std::uint8_t* aSource, std::uint8_t* aTarget) const { return Code(aSource, aTarget); }
};

using TnxTryCreateMapper = std::unique_ptr<TnxBaseFieldMapper> (*)(
    TnxFieldDescriptor* aSourceField, InxMapperCursor* aSourceCursor, TnxFieldDescriptor* aTargetField,
    InxMapperCursor* aTargetCursor, TnxFieldMapperDescriptor* aMapperDesc, TnxMappingMethod& aMapper);

// A converter class: its class record and its class function.
struct TnxFieldMapperClass {
  const TnxClass* Info = nullptr;
  TnxTryCreateMapper TryCreateMapper = nullptr;
  const char* Name() const { return Info ? Info->Name : ""; }
};

class TnxBaseFieldMapper : public TnxObject {
  KORVI_NX_CLASS(TnxBaseFieldMapper, TnxObject)
public:
  TnxBaseFieldMapper() = default;
  TnxBaseFieldMapper(const TnxBaseFieldMapper&) = delete;
  TnxBaseFieldMapper& operator=(const TnxBaseFieldMapper&) = delete;

  // The base converts nothing.
  static std::unique_ptr<TnxBaseFieldMapper> TryCreateMapper(TnxFieldDescriptor* aSourceField,
                                                             InxMapperCursor* aSourceCursor,
                                                             TnxFieldDescriptor* aTargetField,
                                                             InxMapperCursor* aTargetCursor,
                                                             TnxFieldMapperDescriptor* aMapperDesc,
                                                             TnxMappingMethod& aMapper);

  // Asks the classes registered for the pair of field types, the last registered first, until one
  // assigns the routine; answers the instance of the last class asked (nullptr when none made one).
  // Finding no converter is no error here: aMapper stays unassigned.
  static std::unique_ptr<TnxBaseFieldMapper> CreateMapper(TnxFieldDescriptor* aSourceField,
                                                          InxMapperCursor* aSourceCursor,
                                                          TnxFieldDescriptor* aTargetField,
                                                          InxMapperCursor* aTargetCursor,
                                                          TnxFieldMapperDescriptor* aMapperDesc,
                                                          TnxMappingMethod& aMapper);
  // The same with both fields looked up by the descriptor's names in the cursors' tables; a
  // missing field raises 10038.
  static std::unique_ptr<TnxBaseFieldMapper> CreateMapper(InxMapperCursor* aSourceCursor,
                                                          InxMapperCursor* aTargetCursor,
                                                          TnxFieldMapperDescriptor* aMapperDesc,
                                                          TnxMappingMethod& aMapper);

protected:
  // Assigns a routine of this instance.
  template <class Self, class Routine>
  void SetRoutine(TnxMappingMethod& aMapper, const char* aName, Routine aRoutine) const {
    const Self* self = static_cast<const Self*>(this);
    aMapper.Code = [self, aRoutine](const std::uint8_t* s, std::uint8_t* t) { return (self->*aRoutine)(s, t); };
    aMapper.Name = aName;
    aMapper.Object = this;
    aMapper.Class = &ClassType();
  }
};

// Assigns a routine of a class (no instance).
void nxSetClassRoutine(TnxMappingMethod& aMapper, const TnxClass& aClass, const char* aName,
                       TnxErrorCode (*aRoutine)(const std::uint8_t*, std::uint8_t*));

// ---- Registry -----------------------------------------------------------------------------------

// Appends a class to the list of a pair of field types.
void nxRegisterFieldMapper(const TnxFieldMapperClass& aClass, TnxFieldType aSourceType, TnxFieldType aTargetType);
// The classes of a pair, in registration order (the registry fills itself with the engine's
// converters on first use).
const std::vector<const TnxFieldMapperClass*>& nxFieldMappers(TnxFieldType aSourceType, TnxFieldType aTargetType);
// Takes a class out of every pair (for tests and plug-ins that registered their own).
void nxUnregisterFieldMapper(const TnxFieldMapperClass& aClass);

// Whether the descriptor asks for the tolerant routines.
inline bool nxIsBestFit(const TnxFieldMapperDescriptor* aMapperDesc) {
  return aMapperDesc && aMapperDesc->DataLossAction() == dlaBestFit;
}

// Assigns a routine: the instance whose routine it is (nullptr when the class itself serves).
inline void nxAssignRoutine(TnxMappingMethod& aMapper, const TnxClass& aClass, const TnxBaseFieldMapper* aObject,
                            const char* aName, TnxMappingMethod::TCode aCode) {
  aMapper.Code = std::move(aCode);
  aMapper.Name = aName;
  aMapper.Object = aObject;
  aMapper.Class = &aClass;
}

// The routine name of a target type: "To" and the type ("ToInt8"), with "Check" appended for the
// checking routine.
const char* nxRoutineName(TnxFieldType aTarget, bool aCheck);

// Registers the converters of the engine (the registry calls them once, in this order): the
// field mappers of the record layout, then those whose source or target is a BLOB.
void nxRegisterEngineFieldMappers();
void nxRegisterBlobFieldMappers();

}  // namespace korvi
