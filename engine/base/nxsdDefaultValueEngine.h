#pragma once
// Default-value engines: each default-value descriptor of a record layout gets an engine that
// writes the default into the field of a record buffer; a handler per cursor applies them when a
// record is inserted or modified, or when a client asks for one field's default.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxsdDictionaryTypes.h"
#include "engine/base/nxsdEngineRegistry.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseDefaultValueEngineException, EnxBaseRegisterableEngineException)

// What the engines of a cursor learn about it: the user of the session it belongs to. The
// server's cursors implement it.
class InxCursorContext {
public:
  virtual ~InxCursorContext() = default;
  virtual std::string UserName() const = 0;
};

class TnxBaseDefaultValueEngine;
using TnxDefaultValueEngineFactory = TnxBaseDefaultValueEngine* (*)(TnxBaseDefaultValueDescriptor* aDescriptor,
                                                                    InxCursorContext* aCursor);

class TnxBaseDefaultValueEngine : public TnxBaseRegisterableEngine {
  KORVI_NX_CLASS(TnxBaseDefaultValueEngine, TnxBaseRegisterableEngine)
public:
  static TnxEngineRegistry<TnxDefaultValueEngineFactory>& Registry();
  // The engine of a descriptor; the class found is cached in the descriptor.
  static std::unique_ptr<TnxBaseDefaultValueEngine> CreateFor(TnxBaseDefaultValueDescriptor* aDescriptor,
                                                              InxCursorContext* aCursor);

  TnxBaseDefaultValueEngine(TnxBaseDefaultValueDescriptor* aDescriptor, InxCursorContext* aCursor);
  TnxBaseDefaultValueDescriptor* Descriptor() const { return bdceDescriptor; }
  TnxFieldDescriptor* FieldDescriptor() const { return bdceFieldDescriptor; }
  // Writes the default into the field's bytes; false when no value was written (the field stays null).
  virtual bool SetDefaultValue(std::uint8_t* aFieldValue) = 0;

protected:
  TnxBaseDefaultValueDescriptor* bdceDescriptor;
  TnxFieldDescriptor* bdceFieldDescriptor;
};

class TnxConstDefaultValueEngine : public TnxBaseDefaultValueEngine {
  KORVI_NX_CLASS(TnxConstDefaultValueEngine, TnxBaseDefaultValueEngine)
public:
  TnxConstDefaultValueEngine(TnxBaseDefaultValueDescriptor* aDescriptor, InxCursorContext* aCursor);
  bool SetDefaultValue(std::uint8_t* aFieldValue) override;

private:
  TnxBytes FValue;
};

class TnxCurrentDateTimeDefaultValueEngine : public TnxBaseDefaultValueEngine {
  KORVI_NX_CLASS(TnxCurrentDateTimeDefaultValueEngine, TnxBaseDefaultValueEngine)
public:
  using TnxBaseDefaultValueEngine::TnxBaseDefaultValueEngine;
  bool SetDefaultValue(std::uint8_t* aFieldValue) override;
  // The local date and time the engine writes; replaceable for tests.
  static TDateTime (*Now)();
};

class TnxCurrentUserDefaultValueEngine : public TnxBaseDefaultValueEngine {
  KORVI_NX_CLASS(TnxCurrentUserDefaultValueEngine, TnxBaseDefaultValueEngine)
public:
  TnxCurrentUserDefaultValueEngine(TnxBaseDefaultValueDescriptor* aDescriptor, InxCursorContext* aCursor);
  bool SetDefaultValue(std::uint8_t* aFieldValue) override;

private:
  TnxBytes cudveUserName;
};

class TnxAutoGuidDefaultValueEngine : public TnxBaseDefaultValueEngine {
  KORVI_NX_CLASS(TnxAutoGuidDefaultValueEngine, TnxBaseDefaultValueEngine)
public:
  using TnxBaseDefaultValueEngine::TnxBaseDefaultValueEngine;
  bool SetDefaultValue(std::uint8_t* aFieldValue) override;
};

class TnxEmptyDefaultValueEngine : public TnxBaseDefaultValueEngine {
  KORVI_NX_CLASS(TnxEmptyDefaultValueEngine, TnxBaseDefaultValueEngine)
public:
  using TnxBaseDefaultValueEngine::TnxBaseDefaultValueEngine;
  bool SetDefaultValue(std::uint8_t* aFieldValue) override;
};

// A new random GUID (version 4); false when the system gives no randomness.
bool nxCreateGuid(TGUID& aGuid);

class TnxDefaultValueHandler : public TnxObject {
public:
  // Nil when no field of the layout has a default for the place.
  static std::unique_ptr<TnxDefaultValueHandler> CreateFor(TnxFieldsDescriptor* aFieldsDescriptor, TnxApplyAt aApplyAt,
                                                           InxCursorContext* aCursor);
  TnxDefaultValueHandler(TnxFieldsDescriptor* aFieldsDescriptor, TnxApplyAt aApplyAt, InxCursorContext* aCursor);
  ~TnxDefaultValueHandler() override;

  std::size_t EngineCount() const { return dvhEngines.size(); }
  void SetDefaultValuesInsert(std::uint8_t* aRecord);
  void SetDefaultValuesModify(std::uint8_t* aRecord);
  bool SetDefaultValue(std::uint8_t* aRecord, std::int32_t aField);

private:
  void Apply(const std::vector<TnxBaseDefaultValueEngine*>& aEngines, std::uint8_t* aRecord, bool aOnlyNull);
  TnxFieldsDescriptor* dvhFieldsDescriptor;
  std::vector<std::unique_ptr<TnxBaseDefaultValueEngine>> dvhEngines;
  std::vector<TnxBaseDefaultValueEngine*> dvhEnginesInsert[2];
  std::vector<TnxBaseDefaultValueEngine*> dvhEnginesModify[2];
  std::vector<TnxBaseDefaultValueEngine*> dvhEnginesByIndex;
};

}  // namespace korvi
