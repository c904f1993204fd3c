#include "engine/base/nxsdValidationEngine.h"

#include <cstring>

#include "engine/base/nxsdFieldConvert.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdLocaleDescriptors.h"
#include "engine/base/nxsdValidationDescriptors.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

template <class T>
TnxBaseValidationEngine* MakeValidationEngine(TnxBaseValidationsEngine* p, InxCursorContext* c,
                                              TnxBaseFieldValidationDescriptor* d) {
  return new T(p, c, d);
}

struct TValidationRegistration {
  TValidationRegistration() {
    auto& r = TnxBaseValidationEngine::Registry();
    r.Register(TnxMinMaxValidationEngine::StaticClass(), &MakeValidationEngine<TnxMinMaxValidationEngine>);
    r.Register(TnxNoChangeValidationEngine::StaticClass(), &MakeValidationEngine<TnxNoChangeValidationEngine>);
    r.Register(TnxSqlCheckValidationEngine::StaticClass(), &MakeValidationEngine<TnxSqlCheckValidationEngine>);
  }
};
const TValidationRegistration gValidationRegistration;

std::string UnknownEngine(const char* aFamily, const std::string& aName) {
  return std::string("Unknown ") + aFamily + " engine: \"" + aName + "\"";
}

const std::uint8_t* FieldOf(TnxFieldsDescriptor* aFields, std::int32_t aField, const std::uint8_t* aRecord) {
  if (!aRecord || aFields->IsRecordFieldNull(aField, aRecord)) return nullptr;
  return aRecord + aFields->FieldDescriptor(aField)->Offset();
}

}  // namespace

TnxSqlCheckStatementFactory& SqlCheckStatementClass() {
  static TnxSqlCheckStatementFactory f;
  return f;
}

// ==== The CHECK statement base ========================================================================

TnxBaseSqlCheckStatement::TnxBaseSqlCheckStatement(TnxFieldsDescriptor* aFieldsDescriptor,
                                                   TnxFieldDescriptor* aFieldDescriptor, InxCursorContext* aCursor,
                                                   const WideString& aSqlText)
    : bscsFieldsDescriptor(aFieldsDescriptor), bscsFieldDescriptor(aFieldDescriptor), bscsCursor(aCursor) {
  (void)aSqlText;
  if (aFieldDescriptor) {
    bscsFieldIndex = aFieldDescriptor->Number();
    bscsFieldSize = aFieldDescriptor->Length();
    bscsFieldType = aFieldDescriptor->FieldType();
    bscsFieldCodepage = aFieldDescriptor->GetUsedStorageCodePage();
    bscsFieldUnits = aFieldDescriptor->Units();
    bscsFieldDecPl = aFieldDescriptor->DecPl();
  }
}

bool TnxBaseSqlCheckStatement::ValidateField(const std::uint8_t* aOldField, const std::uint8_t* aOldRecord,
                                             const std::uint8_t* aNewField, const std::uint8_t* aNewRecord) {
  bscsOldField = aOldField;
  bscsOldRecord = aOldRecord;
  bscsNewField = aNewField;
  bscsNewRecord = aNewRecord;
  bool result;
  try {
    result = Evaluate();
  } catch (...) {
    // A condition that cannot be evaluated for the record does not hold: the record is refused.
    result = false;
  }
  bscsOldField = bscsOldRecord = bscsNewField = bscsNewRecord = nullptr;
  return result;
}

std::int32_t TnxBaseSqlCheckStatement::ResolveCheckColumn(const std::string& aColumnName, TnxFieldType& aColType,
                                                          std::int32_t& aColSize, std::int32_t& aColDec,
                                                          TnxLocaleDescriptor*& aColLocaleDesc) {
  std::string name = UpperCase(aColumnName);
  auto describe = [&](TnxFieldDescriptor* f) {
    aColType = f->FieldType();
    aColSize = f->Units();
    aColDec = f->DecPl();
    aColLocaleDesc = f->UsedLocaleDescriptor();
  };
  if (bscsFieldDescriptor && (name == "NEW" || name == "OLD")) {
    describe(bscsFieldDescriptor);
    return name == "NEW" ? 0xFFFF : 0x1FFFF;
  }
  bool old = name.rfind("OLD$", 0) == 0;
  std::string field = old ? aColumnName.substr(4) : aColumnName;
  std::int32_t index = bscsFieldsDescriptor->GetFieldFromName(field);
  if (index < 0) return index;
  TnxFieldDescriptor* f = bscsFieldsDescriptor->FieldDescriptor(index);
  if (nxIsBlobFieldType(f->FieldType()) && !BlobsSupported()) return -1;
  describe(f);
  return index + (old ? 0x10000 : 0);
}

TVariant TnxBaseSqlCheckStatement::GetCheckColumn(std::int32_t aIndex) {
  bool old = aIndex >= 0x10000;
  if (old) aIndex -= 0x10000;
  if (aIndex == 0xFFFF) {
    const std::uint8_t* p = old ? bscsOldField : bscsNewField;
    if (!p || !bscsFieldDescriptor) return TVariant::Null();
    TVariant v;
    nxFieldBufferToVariant(bscsFieldType, bscsFieldCodepage, bscsFieldUnits, bscsFieldDecPl, p, bscsFieldSize, v);
    return v;
  }
  const std::uint8_t* rec = old ? bscsOldRecord : bscsNewRecord;
  if (!rec || aIndex < 0 || aIndex >= bscsFieldsDescriptor->FieldCount()) return TVariant::Null();
  const std::uint8_t* p = FieldOf(bscsFieldsDescriptor, aIndex, rec);
  if (!p) return TVariant::Null();
  TnxFieldDescriptor* f = bscsFieldsDescriptor->FieldDescriptor(aIndex);
  if (nxIsBlobFieldType(f->FieldType())) {
    std::int64_t blobNr;
    std::memcpy(&blobNr, p, 8);
    return GetBlobValue(f, old, blobNr);
  }
  return f->fdGetBufferAsVariant(p);
}

// ==== Single validations ==============================================================================

TnxEngineRegistry<TnxValidationEngineFactory>& TnxBaseValidationEngine::Registry() {
  static TnxEngineRegistry<TnxValidationEngineFactory> r;
  return r;
}

std::unique_ptr<TnxBaseValidationEngine> TnxBaseValidationEngine::CreateFor(TnxBaseValidationsEngine* aParent,
                                                                            TnxBaseFieldValidationDescriptor* aDescriptor,
                                                                            InxCursorContext* aCursor, TnxApplyAt aApplyAt) {
  (void)gValidationRegistration;
  if (!aDescriptor || !nxInApplyAt(aDescriptor->ApplyAt(), aApplyAt)) return nullptr;
  std::string name = nxEngineNameForDescriptor(aDescriptor->ClassName());
  const TnxClass* cls = nullptr;
  TnxValidationEngineFactory factory = nullptr;
  if (!Registry().Find(name, cls, factory))
    throw EnxBaseFieldValidationEngineException(DBIERR_NX_SUBENGINENOTSUPPORTED, UnknownEngine("Validation", name));
  return std::unique_ptr<TnxBaseValidationEngine>(factory(aParent, aCursor, aDescriptor));
}

TnxBaseValidationEngine::TnxBaseValidationEngine(TnxBaseValidationsEngine* aParent, InxCursorContext* aCursor,
                                                 TnxBaseFieldValidationDescriptor* aDescriptor)
    : bveParent(aParent), bveDescriptor(aDescriptor), bveName(aDescriptor ? aDescriptor->Name() : std::string()),
      bveCursor(aCursor) {}

TnxBaseFieldValidationEngine::TnxBaseFieldValidationEngine(TnxBaseValidationsEngine* aParent, InxCursorContext* aCursor,
                                                           TnxBaseFieldValidationDescriptor* aDescriptor)
    : TnxBaseValidationEngine(aParent, aCursor, aDescriptor) {
  if (TnxFieldDescriptor* f = aParent ? aParent->FieldDescriptor() : nullptr) bfvFieldName = f->Name();
}

void TnxBaseFieldValidationEngine::RaiseValidationError(TnxErrorCode aErrorCode) {
  std::string text;
  GetErrorText(text);
  RaiseAs(aErrorCode, "Field validation \"" + bveName + "\" for field \"" + bfvFieldName + "\" failed: " + text);
  throw EnxBaseFieldValidationEngineException(aErrorCode);  // not reached: RaiseAs raises
}

void TnxBaseFieldsValidationEngine::RaiseValidationError(TnxErrorCode aErrorCode) {
  if (!bfvFieldName.empty()) TnxBaseFieldValidationEngine::RaiseValidationError(aErrorCode);
  std::string text;
  GetErrorText(text);
  RaiseAs(aErrorCode, "Fields validation \"" + bveName + "\" failed: " + text);
  throw EnxBaseFieldValidationEngineException(aErrorCode);  // not reached: RaiseAs raises
}

namespace {
// The key field engine that compares the values of a min/max or no-change validation.
std::unique_ptr<TnxCompositeKeyFieldEngine> KeyFieldEngineOf(TnxBaseFieldValidationDescriptor* aDescriptor) {
  auto* kv = dynamic_cast<TnxKeyFieldValidationDescriptor*>(aDescriptor);
  if (!kv || !kv->KeyField())
    throw EnxBaseFieldValidationEngineException(10004, "The validation has no key field to compare with");
  return TnxCompositeKeyFieldEngine::CreateEngine(kv->KeyField());
}
}  // namespace

TnxMinMaxValidationEngine::TnxMinMaxValidationEngine(TnxBaseValidationsEngine* aParent, InxCursorContext* aCursor,
                                                     TnxBaseFieldValidationDescriptor* aDescriptor)
    : TnxBaseFieldValidationEngine(aParent, aCursor, aDescriptor) {
  mmveMinMaxDescriptor = dynamic_cast<TnxMinMaxValidationDescriptor*>(aDescriptor);
  if (!mmveMinMaxDescriptor) throw EConvertError("Invalid class typecast");
  mmveKeyFieldEngine = KeyFieldEngineOf(aDescriptor);
  // A bound is kept only when it is exactly the field's length: nothing is compared past it.
  std::size_t len = static_cast<std::size_t>(std::max(0, mmveKeyFieldEngine->FieldLength()));
  if (mmveMinMaxDescriptor->Min().size() == len) mmveMin = mmveMinMaxDescriptor->Min();
  if (mmveMinMaxDescriptor->Max().size() == len) mmveMax = mmveMinMaxDescriptor->Max();
}

void TnxMinMaxValidationEngine::ValidateField(const std::uint8_t*, const std::uint8_t*, const std::uint8_t* aNewField,
                                              const std::uint8_t*) {
  if (!aNewField) return;
  if (!mmveMin.empty() && mmveKeyFieldEngine->CompareFieldDirect(aNewField, mmveMin.data()) < 0)
    RaiseValidationError(9730);
  if (!mmveMax.empty() && mmveKeyFieldEngine->CompareFieldDirect(aNewField, mmveMax.data()) > 0)
    RaiseValidationError(9731);
}

TnxNoChangeValidationEngine::TnxNoChangeValidationEngine(TnxBaseValidationsEngine* aParent, InxCursorContext* aCursor,
                                                         TnxBaseFieldValidationDescriptor* aDescriptor)
    : TnxBaseFieldValidationEngine(aParent, aCursor, aDescriptor) {
  if (!dynamic_cast<TnxNoChangeValidationDescriptor*>(aDescriptor)) throw EConvertError("Invalid class typecast");
  ncveKeyFieldEngine = KeyFieldEngineOf(aDescriptor);
}

void TnxNoChangeValidationEngine::ValidateField(const std::uint8_t* aOldField, const std::uint8_t* aOldRecord,
                                                const std::uint8_t* aNewField, const std::uint8_t* aNewRecord) {
  if (!aOldRecord || !aNewRecord || !aOldField) return;
  if (!aNewField || ncveKeyFieldEngine->CompareFieldDirect(aOldField, aNewField) != 0) RaiseValidationError(10502);
}

TnxSqlCheckValidationEngine::TnxSqlCheckValidationEngine(TnxBaseValidationsEngine* aParent, InxCursorContext* aCursor,
                                                         TnxBaseFieldValidationDescriptor* aDescriptor)
    : TnxBaseFieldsValidationEngine(aParent, aCursor, aDescriptor) {
  scveSqlCheckDescriptor = dynamic_cast<TnxSqlCheckValidationDescriptor*>(aDescriptor);
  if (!scveSqlCheckDescriptor) throw EConvertError("Invalid class typecast");
  if (SqlCheckStatementClass())
    scveSqlCheckStatement = SqlCheckStatementClass()(aParent ? aParent->FieldsDescriptor() : nullptr,
                                                     aParent ? aParent->FieldDescriptor() : nullptr, aCursor,
                                                     scveSqlCheckDescriptor->Constraint());
}

TnxSqlCheckValidationEngine::~TnxSqlCheckValidationEngine() = default;

void TnxSqlCheckValidationEngine::GetErrorText(std::string& aText) {
  if (!scveSqlCheckDescriptor->ErrorMessage().empty())
    aText = scveSqlCheckDescriptor->ErrorMessage();
  else
    TnxBaseFieldsValidationEngine::GetErrorText(aText);
}

void TnxSqlCheckValidationEngine::ValidateField(const std::uint8_t* aOldField, const std::uint8_t* aOldRecord,
                                                const std::uint8_t* aNewField, const std::uint8_t* aNewRecord) {
  if (!scveSqlCheckStatement)
    throw EnxSqlCheckValidationEngineException(DBIERR_NOTSUPPORTED, "Evaluation of CHECK constraint requires an SQL engine");
  if (!scveSqlCheckStatement->ValidateField(aOldField, aOldRecord, aNewField, aNewRecord)) RaiseValidationError(9751);
}

void TnxSqlCheckValidationEngine::ValidateRecord(const std::uint8_t* aOldRecord, const std::uint8_t* aNewRecord) {
  ValidateField(nullptr, aOldRecord, nullptr, aNewRecord);
}

TnxNotNullValidationEngine::TnxNotNullValidationEngine(TnxBaseValidationsEngine* aParent, InxCursorContext* aCursor)
    : TnxBaseFieldValidationEngine(aParent, aCursor, nullptr) {
  bveName = "$required";
}

void TnxNotNullValidationEngine::ValidateField(const std::uint8_t*, const std::uint8_t*, const std::uint8_t* aNewField,
                                               const std::uint8_t*) {
  if (!aNewField) RaiseValidationError(9732);
}

// ==== Lists =============================================================================================

std::unique_ptr<TnxFieldsValidationsEngine> TnxFieldsValidationsEngine::CreateFor(TnxFieldsDescriptor* aFieldsDescriptor,
                                                                                  TnxApplyAt aApplyAt,
                                                                                  InxCursorContext* aCursor) {
  TnxFieldsValidationsDescriptor* d = aFieldsDescriptor->Validations();
  if (!d) return nullptr;
  std::string name = nxEngineNameForDescriptor(d->ClassName());
  if (!SameText(name, StaticClass().Name))
    throw EnxFieldsValidationsEngineException(DBIERR_NX_SUBENGINENOTSUPPORTED, UnknownEngine("Validations", name));
  auto e = std::make_unique<TnxFieldsValidationsEngine>(aFieldsDescriptor, aCursor, aApplyAt, d);
  if (e->EngineCount() == 0) e.reset();
  return e;
}

TnxFieldsValidationsEngine::TnxFieldsValidationsEngine(TnxFieldsDescriptor* aFieldsDescriptor, InxCursorContext* aCursor,
                                                       TnxApplyAt aApplyAt, TnxFieldsValidationsDescriptor* aDescriptor)
    : TnxBaseValidationsEngine(aFieldsDescriptor), veFieldsValidationsDescriptor(aDescriptor) {
  for (std::int32_t i = 0; i < aDescriptor->ValidationCount(); ++i) {
    auto e = TnxBaseValidationEngine::CreateFor(this, aDescriptor->ValidationDescriptor(i), aCursor, aApplyAt);
    if (!e) continue;
    if (!dynamic_cast<TnxBaseFieldsValidationEngine*>(e.get()))
      throw EnxFieldsValidationsEngineException(DBIERR_INVALIDPARAM,
                                                Format("%s cannot validate a record", e->ClassName()));
    veEngines.push_back(std::move(e));
  }
}

void TnxFieldsValidationsEngine::ValidateRecord(const std::uint8_t* aOldRecord, const std::uint8_t* aNewRecord) {
  for (auto& e : veEngines) static_cast<TnxBaseFieldsValidationEngine*>(e.get())->ValidateRecord(aOldRecord, aNewRecord);
}

std::unique_ptr<TnxFieldValidationsEngine> TnxFieldValidationsEngine::CreateFor(TnxFieldsDescriptor* aFieldsDescriptor,
                                                                                std::int32_t aFieldIndex,
                                                                                InxCursorContext* aCursor,
                                                                                TnxApplyAt aApplyAt) {
  TnxFieldDescriptor* f = aFieldsDescriptor->FieldDescriptor(aFieldIndex);
  TnxFieldValidationsDescriptor* d = f->Validations();
  std::unique_ptr<TnxFieldValidationsEngine> e;
  if (d) {
    std::string name = nxEngineNameForDescriptor(d->ClassName());
    if (!SameText(name, StaticClass().Name))
      throw EnxFieldValidationsEngineException(DBIERR_NX_SUBENGINENOTSUPPORTED, UnknownEngine("Validations", name));
    e = std::make_unique<TnxFieldValidationsEngine>(aFieldsDescriptor, aCursor, aApplyAt, d, f);
  } else if (f->Required()) {
    e = std::make_unique<TnxFieldValidationsEngine>(aFieldsDescriptor, aCursor, aApplyAt, nullptr, f);
  }
  if (e && e->EngineCount() == 0) e.reset();
  return e;
}

TnxFieldValidationsEngine::TnxFieldValidationsEngine(TnxFieldsDescriptor* aFieldsDescriptor, InxCursorContext* aCursor,
                                                     TnxApplyAt aApplyAt, TnxFieldValidationsDescriptor* aDescriptor,
                                                     TnxFieldDescriptor* aFieldDescriptor)
    : TnxBaseValidationsEngine(aFieldsDescriptor),
      veFieldDescriptor(aFieldDescriptor),
      veFieldIndex(aFieldDescriptor->Number()),
      veFieldValidationsDescriptor(aDescriptor) {
  if (aFieldDescriptor->Required() && aApplyAt == aaServer)
    veEngines.push_back(std::make_unique<TnxNotNullValidationEngine>(this, aCursor));
  if (!aDescriptor) return;
  for (std::int32_t i = 0; i < aDescriptor->ValidationCount(); ++i) {
    auto e = TnxBaseValidationEngine::CreateFor(this, aDescriptor->ValidationDescriptor(i), aCursor, aApplyAt);
    if (!e) continue;
    auto* fe = dynamic_cast<TnxBaseFieldValidationEngine*>(e.get());
    if (!fe) throw EnxFieldValidationsEngineException(DBIERR_INVALIDPARAM, Format("%s cannot validate a field", e->ClassName()));
    e.release();
    veEngines.emplace_back(fe);
  }
}

void TnxFieldValidationsEngine::ValidateRecord(const std::uint8_t* aOldRecord, const std::uint8_t* aNewRecord) {
  const std::uint8_t* oldField = FieldOf(bveFieldsDescriptor, veFieldIndex, aOldRecord);
  const std::uint8_t* newField = FieldOf(bveFieldsDescriptor, veFieldIndex, aNewRecord);
  for (auto& e : veEngines) e->ValidateField(oldField, aOldRecord, newField, aNewRecord);
}

std::unique_ptr<TnxValidationsHandler> TnxValidationsHandler::CreateFor(TnxFieldsDescriptor* aFieldsDescriptor,
                                                                        TnxApplyAt aApplyAt, InxCursorContext* aCursor) {
  auto h = std::make_unique<TnxValidationsHandler>(aFieldsDescriptor, aApplyAt, aCursor);
  if (h->EngineCount() == 0) h.reset();
  return h;
}

TnxValidationsHandler::TnxValidationsHandler(TnxFieldsDescriptor* aFieldsDescriptor, TnxApplyAt aApplyAt,
                                             InxCursorContext* aCursor)
    : vhFieldsDescriptor(aFieldsDescriptor) {
  if (auto fe = TnxFieldsValidationsEngine::CreateFor(aFieldsDescriptor, aApplyAt, aCursor)) {
    vhFieldsEngine = fe.get();
    vhEngines.push_back(std::move(fe));
  }
  vhEnginesByIndex.assign(static_cast<std::size_t>(aFieldsDescriptor->FieldCount()), nullptr);
  for (std::int32_t i = 0; i < aFieldsDescriptor->FieldCount(); ++i)
    if (auto e = TnxFieldValidationsEngine::CreateFor(aFieldsDescriptor, i, aCursor, aApplyAt)) {
      vhEnginesByIndex[static_cast<std::size_t>(i)] = e.get();
      vhEngines.push_back(std::move(e));
    }
}

TnxValidationsHandler::~TnxValidationsHandler() = default;

void TnxValidationsHandler::ValidateRecord(const std::uint8_t* aOldRecord, const std::uint8_t* aNewRecord) {
  for (auto& e : vhEngines) e->ValidateRecord(aOldRecord, aNewRecord);
}

void TnxValidationsHandler::ValidateField(const std::uint8_t* aOldRecord, const std::uint8_t* aNewRecord,
                                          std::int32_t aField) {
  TnxBaseValidationsEngine* e = nullptr;
  if (aField == -1)
    e = vhFieldsEngine;
  else if (aField >= 0 && aField < static_cast<std::int32_t>(vhEnginesByIndex.size()))
    e = vhEnginesByIndex[static_cast<std::size_t>(aField)];
  if (e) e->ValidateRecord(aOldRecord, aNewRecord);
}

}  // namespace korvi
