#pragma once
// Validation engines: a handler per cursor checks each new or changed record against the field
// validations (minimum and maximum, no change, required) and the record validations (SQL CHECK
// constraints, evaluated by the SQL engine through a statement class it plugs in). The first
// failed check raises and the record is not stored.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxsdDefaultValueEngine.h"
#include "engine/base/nxsdDictionaryTypes.h"
#include "engine/base/nxsdEngineRegistry.h"
#include "engine/base/nxsdKeyFieldEngine.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseValidationsEngineException, EnxBaseRegisterableEngineException)
KORVI_NX_EXCEPTION(EnxFieldsValidationsEngineException, EnxBaseValidationsEngineException)
KORVI_NX_EXCEPTION(EnxFieldValidationsEngineException, EnxBaseValidationsEngineException)
KORVI_NX_EXCEPTION(EnxBaseFieldValidationEngineException, EnxBaseRegisterableEngineException)
KORVI_NX_EXCEPTION(EnxMinMaxValidationEngineException, EnxBaseFieldValidationEngineException)
KORVI_NX_EXCEPTION(EnxNoChangeValidationEngineException, EnxBaseFieldValidationEngineException)
KORVI_NX_EXCEPTION(EnxSqlCheckValidationEngineException, EnxBaseFieldValidationEngineException)
KORVI_NX_EXCEPTION(EnxNotNullValidationEngineException, EnxBaseFieldValidationEngineException)
KORVI_NX_EXCEPTION(EnxBaseSqlCheckStatementException, EnxBaseException)

class TnxBaseValidationsEngine;
class TnxBaseValidationEngine;

// ---- The SQL engine's plug-in for CHECK constraints ---------------------------------------------

class TnxBaseSqlCheckStatement : public TnxObject {
public:
  // aSqlText is the condition; the SQL engine compiles it in its own constructor.
  TnxBaseSqlCheckStatement(TnxFieldsDescriptor* aFieldsDescriptor, TnxFieldDescriptor* aFieldDescriptor,
                           InxCursorContext* aCursor, const WideString& aSqlText);
  virtual bool BlobsSupported() { return false; }
  virtual TVariant GetBlobValue(TnxFieldDescriptor* aFieldDescriptor, bool aOld, std::int64_t aBlobNr) {
    return TVariant::Null();
  }
  virtual bool Evaluate() = 0;

  // Swaps the record pointers in, evaluates, swaps them out; an evaluation that raises fails.
  bool ValidateField(const std::uint8_t* aOldField, const std::uint8_t* aOldRecord, const std::uint8_t* aNewField,
                     const std::uint8_t* aNewRecord);
  // The SQL context's column resolver: NEW and OLD for a field check, field names (with OLD$ for
  // the old record) otherwise; 65535 NEW, 131071 OLD, field index (+65536 for OLD), negative
  // when unknown, -1 for BLOB fields the statement cannot read.
  std::int32_t ResolveCheckColumn(const std::string& aColumnName, TnxFieldType& aColType, std::int32_t& aColSize,
                                  std::int32_t& aColDec, TnxLocaleDescriptor*& aColLocaleDesc);
  TVariant GetCheckColumn(std::int32_t aIndex);

protected:
  TnxFieldsDescriptor* bscsFieldsDescriptor;
  TnxFieldDescriptor* bscsFieldDescriptor;
  std::int32_t bscsFieldIndex = -1;
  std::int32_t bscsFieldSize = 0;
  TnxFieldType bscsFieldType = nxtBoolean;
  std::uint16_t bscsFieldCodepage = 0;
  std::int32_t bscsFieldUnits = 0;
  std::int32_t bscsFieldDecPl = 0;
  InxCursorContext* bscsCursor;
  const std::uint8_t* bscsOldRecord = nullptr;
  const std::uint8_t* bscsOldField = nullptr;
  const std::uint8_t* bscsNewRecord = nullptr;
  const std::uint8_t* bscsNewField = nullptr;
};

using TnxSqlCheckStatementFactory = std::function<std::unique_ptr<TnxBaseSqlCheckStatement>(
    TnxFieldsDescriptor* aFieldsDescriptor, TnxFieldDescriptor* aFieldDescriptor, InxCursorContext* aCursor,
    const WideString& aSqlText)>;
// Set by the SQL engine when it starts, cleared when it stops.
TnxSqlCheckStatementFactory& SqlCheckStatementClass();

// ---- Single validations -------------------------------------------------------------------------

using TnxValidationEngineFactory = TnxBaseValidationEngine* (*)(TnxBaseValidationsEngine* aParent, InxCursorContext* aCursor,
                                                                TnxBaseFieldValidationDescriptor* aDescriptor);

class TnxBaseValidationEngine : public TnxBaseRegisterableEngine {
  KORVI_NX_CLASS(TnxBaseValidationEngine, TnxBaseRegisterableEngine)
public:
  static TnxEngineRegistry<TnxValidationEngineFactory>& Registry();
  // Nil when the descriptor does not apply at aApplyAt.
  static std::unique_ptr<TnxBaseValidationEngine> CreateFor(TnxBaseValidationsEngine* aParent,
                                                            TnxBaseFieldValidationDescriptor* aDescriptor,
                                                            InxCursorContext* aCursor, TnxApplyAt aApplyAt);
  TnxBaseValidationEngine(TnxBaseValidationsEngine* aParent, InxCursorContext* aCursor,
                          TnxBaseFieldValidationDescriptor* aDescriptor);
  const std::string& Name() const { return bveName; }

protected:
  TnxBaseValidationsEngine* bveParent;
  TnxBaseFieldValidationDescriptor* bveDescriptor;
  std::string bveName;
  InxCursorContext* bveCursor;
};

class TnxBaseFieldValidationEngine : public TnxBaseValidationEngine {
  KORVI_NX_CLASS(TnxBaseFieldValidationEngine, TnxBaseValidationEngine)
public:
  TnxBaseFieldValidationEngine(TnxBaseValidationsEngine* aParent, InxCursorContext* aCursor,
                               TnxBaseFieldValidationDescriptor* aDescriptor);
  virtual void GetErrorText(std::string& aText) { aText = nxOriginalMessageMarker(); }
  [[noreturn]] virtual void RaiseValidationError(TnxErrorCode aErrorCode);
  virtual void ValidateField(const std::uint8_t* aOldField, const std::uint8_t* aOldRecord,
                             const std::uint8_t* aNewField, const std::uint8_t* aNewRecord) = 0;

protected:
  [[noreturn]] virtual void RaiseAs(TnxErrorCode aErrorCode, const std::string& aMessage) = 0;
  std::string bfvFieldName;
};

class TnxBaseFieldsValidationEngine : public TnxBaseFieldValidationEngine {
  KORVI_NX_CLASS(TnxBaseFieldsValidationEngine, TnxBaseFieldValidationEngine)
public:
  using TnxBaseFieldValidationEngine::TnxBaseFieldValidationEngine;
  virtual void ValidateRecord(const std::uint8_t* aOldRecord, const std::uint8_t* aNewRecord) = 0;
  [[noreturn]] void RaiseValidationError(TnxErrorCode aErrorCode) override;
};

class TnxMinMaxValidationEngine : public TnxBaseFieldValidationEngine {
  KORVI_NX_CLASS(TnxMinMaxValidationEngine, TnxBaseFieldValidationEngine)
public:
  TnxMinMaxValidationEngine(TnxBaseValidationsEngine* aParent, InxCursorContext* aCursor,
                            TnxBaseFieldValidationDescriptor* aDescriptor);
  void ValidateField(const std::uint8_t* aOldField, const std::uint8_t* aOldRecord, const std::uint8_t* aNewField,
                     const std::uint8_t* aNewRecord) override;

protected:
  [[noreturn]] void RaiseAs(TnxErrorCode aErrorCode, const std::string& aMessage) override {
    throw EnxMinMaxValidationEngineException(aErrorCode, aMessage);
  }

private:
  TnxMinMaxValidationDescriptor* mmveMinMaxDescriptor;
  std::unique_ptr<TnxCompositeKeyFieldEngine> mmveKeyFieldEngine;
  TnxBytes mmveMin;
  TnxBytes mmveMax;
};

class TnxNoChangeValidationEngine : public TnxBaseFieldValidationEngine {
  KORVI_NX_CLASS(TnxNoChangeValidationEngine, TnxBaseFieldValidationEngine)
public:
  TnxNoChangeValidationEngine(TnxBaseValidationsEngine* aParent, InxCursorContext* aCursor,
                              TnxBaseFieldValidationDescriptor* aDescriptor);
  void ValidateField(const std::uint8_t* aOldField, const std::uint8_t* aOldRecord, const std::uint8_t* aNewField,
                     const std::uint8_t* aNewRecord) override;

protected:
  [[noreturn]] void RaiseAs(TnxErrorCode aErrorCode, const std::string& aMessage) override {
    throw EnxNoChangeValidationEngineException(aErrorCode, aMessage);
  }

private:
  std::unique_ptr<TnxCompositeKeyFieldEngine> ncveKeyFieldEngine;
};

class TnxSqlCheckValidationEngine : public TnxBaseFieldsValidationEngine {
  KORVI_NX_CLASS(TnxSqlCheckValidationEngine, TnxBaseFieldsValidationEngine)
public:
  TnxSqlCheckValidationEngine(TnxBaseValidationsEngine* aParent, InxCursorContext* aCursor,
                              TnxBaseFieldValidationDescriptor* aDescriptor);
  ~TnxSqlCheckValidationEngine() override;
  void GetErrorText(std::string& aText) override;
  void ValidateField(const std::uint8_t* aOldField, const std::uint8_t* aOldRecord, const std::uint8_t* aNewField,
                     const std::uint8_t* aNewRecord) override;
  void ValidateRecord(const std::uint8_t* aOldRecord, const std::uint8_t* aNewRecord) override;

protected:
  [[noreturn]] void RaiseAs(TnxErrorCode aErrorCode, const std::string& aMessage) override {
    throw EnxSqlCheckValidationEngineException(aErrorCode, aMessage);
  }

private:
  TnxSqlCheckValidationDescriptor* scveSqlCheckDescriptor;
  std::unique_ptr<TnxBaseSqlCheckStatement> scveSqlCheckStatement;
};

class TnxNotNullValidationEngine : public TnxBaseFieldValidationEngine {
  KORVI_NX_CLASS(TnxNotNullValidationEngine, TnxBaseFieldValidationEngine)
public:
  TnxNotNullValidationEngine(TnxBaseValidationsEngine* aParent, InxCursorContext* aCursor);
  void ValidateField(const std::uint8_t* aOldField, const std::uint8_t* aOldRecord, const std::uint8_t* aNewField,
                     const std::uint8_t* aNewRecord) override;

protected:
  [[noreturn]] void RaiseAs(TnxErrorCode aErrorCode, const std::string& aMessage) override {
    throw EnxNotNullValidationEngineException(aErrorCode, aMessage);
  }
};

// ---- Lists ------------------------------------------------------------------------------------------

class TnxBaseValidationsEngine : public TnxBaseRegisterableEngine {
  KORVI_NX_CLASS(TnxBaseValidationsEngine, TnxBaseRegisterableEngine)
public:
  explicit TnxBaseValidationsEngine(TnxFieldsDescriptor* aFieldsDescriptor) : bveFieldsDescriptor(aFieldsDescriptor) {}
  TnxFieldsDescriptor* FieldsDescriptor() const { return bveFieldsDescriptor; }
  virtual void ValidateRecord(const std::uint8_t* aOldRecord, const std::uint8_t* aNewRecord) = 0;
  virtual std::size_t EngineCount() const = 0;
  // The field whose validations these are; nil for the record validations.
  virtual TnxFieldDescriptor* FieldDescriptor() const { return nullptr; }

protected:
  TnxFieldsDescriptor* bveFieldsDescriptor;
};

class TnxFieldsValidationsEngine : public TnxBaseValidationsEngine {
  KORVI_NX_CLASS(TnxFieldsValidationsEngine, TnxBaseValidationsEngine)
public:
  static std::unique_ptr<TnxFieldsValidationsEngine> CreateFor(TnxFieldsDescriptor* aFieldsDescriptor,
                                                               TnxApplyAt aApplyAt, InxCursorContext* aCursor);
  TnxFieldsValidationsEngine(TnxFieldsDescriptor* aFieldsDescriptor, InxCursorContext* aCursor, TnxApplyAt aApplyAt,
                             TnxFieldsValidationsDescriptor* aDescriptor);
  void ValidateRecord(const std::uint8_t* aOldRecord, const std::uint8_t* aNewRecord) override;
  std::size_t EngineCount() const override { return veEngines.size(); }

private:
  TnxFieldsValidationsDescriptor* veFieldsValidationsDescriptor;
  std::vector<std::unique_ptr<TnxBaseValidationEngine>> veEngines;
};

class TnxFieldValidationsEngine : public TnxBaseValidationsEngine {
  KORVI_NX_CLASS(TnxFieldValidationsEngine, TnxBaseValidationsEngine)
public:
  static std::unique_ptr<TnxFieldValidationsEngine> CreateFor(TnxFieldsDescriptor* aFieldsDescriptor,
                                                              std::int32_t aFieldIndex, InxCursorContext* aCursor,
                                                              TnxApplyAt aApplyAt);
  TnxFieldValidationsEngine(TnxFieldsDescriptor* aFieldsDescriptor, InxCursorContext* aCursor, TnxApplyAt aApplyAt,
                            TnxFieldValidationsDescriptor* aDescriptor, TnxFieldDescriptor* aFieldDescriptor);
  void ValidateRecord(const std::uint8_t* aOldRecord, const std::uint8_t* aNewRecord) override;
  std::size_t EngineCount() const override { return veEngines.size(); }
  TnxFieldDescriptor* FieldDescriptor() const override { return veFieldDescriptor; }

private:
  TnxFieldDescriptor* veFieldDescriptor;
  std::int32_t veFieldIndex;
  TnxFieldValidationsDescriptor* veFieldValidationsDescriptor;
  std::vector<std::unique_ptr<TnxBaseFieldValidationEngine>> veEngines;
};

class TnxValidationsHandler : public TnxObject {
public:
  // Nil when the layout has nothing to validate at the place.
  static std::unique_ptr<TnxValidationsHandler> CreateFor(TnxFieldsDescriptor* aFieldsDescriptor, TnxApplyAt aApplyAt,
                                                          InxCursorContext* aCursor);
  TnxValidationsHandler(TnxFieldsDescriptor* aFieldsDescriptor, TnxApplyAt aApplyAt, InxCursorContext* aCursor);
  ~TnxValidationsHandler() override;
  std::size_t EngineCount() const { return vhEngines.size(); }
  // aOldRecord is nil for an insert.
  void ValidateRecord(const std::uint8_t* aOldRecord, const std::uint8_t* aNewRecord);
  // -1 runs the record validations only.
  void ValidateField(const std::uint8_t* aOldRecord, const std::uint8_t* aNewRecord, std::int32_t aField);

private:
  TnxFieldsDescriptor* vhFieldsDescriptor;
  std::vector<std::unique_ptr<TnxBaseValidationsEngine>> vhEngines;
  TnxBaseValidationsEngine* vhFieldsEngine = nullptr;
  std::vector<TnxBaseValidationsEngine*> vhEnginesByIndex;
};

}  // namespace korvi
