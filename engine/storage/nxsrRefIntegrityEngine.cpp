#include "engine/storage/nxsrRefIntegrityEngine.h"

#include <algorithm>
#include <utility>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdTableDescriptors.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

// How deep the notifications of the calling thread are nested now.
thread_local int tlNesting = 0;

struct TNestingScope {
  TNestingScope() { ++tlNesting; }
  ~TNestingScope() { --tlNesting; }
  TNestingScope(const TNestingScope&) = delete;
  TNestingScope& operator=(const TNestingScope&) = delete;
};

// The engine class of a descriptor: cached in the descriptor, else looked up by name ("...Descriptor"
// becomes "...Engine") in the kind's registry. A miss raises the kind's exception with 15503.
template <class Exception, bool UseCache, class Factory, class Descriptor>
Factory FindFactory(TnxEngineRegistry<Factory>& aRegistry, Descriptor* aDescriptor, const char* aKindWord) {
  Factory factory = nullptr;
  if constexpr (UseCache) factory = reinterpret_cast<Factory>(const_cast<void*>(aDescriptor->CachedEngineClass()));
  if (factory) return factory;
  std::string name = nxEngineNameForDescriptor(aDescriptor->ClassName());
  const TnxClass* cls = nullptr;
  if (!aRegistry.Find(name, cls, factory) || !factory)
    throw Exception(DBIERR_NX_SUBENGINENOTSUPPORTED, Format("Unknown %s engine: ", aKindWord) + "\"" + name + "\"");
  if constexpr (UseCache) aDescriptor->SetCachedEngineClass(reinterpret_cast<const void*>(factory));
  return factory;
}

// The standard text of the code stands in the message; a stale message of an earlier failure of
// the same code is not picked up.
TnxErrorCode FreshCode(TnxErrorCode aCode) {
  EnxBaseException::SetLastConvertedException(aCode, std::string());
  return aCode;
}

template <class Cls, class Base, class... Args>
Base* Make(Args... aArgs) {
  return new Cls(aArgs...);
}

struct TRegistration {
  TRegistration() { nxRegisterRefIntegrityEngines(); }
} gRegistration;

}  // namespace

void nxRegisterRefIntegrityEngines() {
  static const bool done = [] {
    TnxBaseRefIntegrityEngine::Registry().Register(
        TnxRefIntegrityEngine::StaticClass(),
        &Make<TnxRefIntegrityEngine, TnxBaseRefIntegrityEngine, TnxRefIntegrityDescriptor*, TnxStorageCursor*>);
    TnxReferenceEngine::Registry().Register(
        TnxReferenceEngine::StaticClass(),
        &Make<TnxReferenceEngine, TnxReferenceEngine, TnxRefIntegrityEngine*, TnxReferenceDescriptor*>);
    auto& targets = TnxBaseTargetCursorEngine::Registry();
    targets.Register(TnxCloneTargetCursorEngine::StaticClass(),
                     &Make<TnxCloneTargetCursorEngine, TnxBaseTargetCursorEngine, TnxReferenceEngine*,
                           TnxBaseTargetCursorDescriptor*>);
    targets.Register(TnxTableTargetCursorEngine::StaticClass(),
                     &Make<TnxTableTargetCursorEngine, TnxBaseTargetCursorEngine, TnxReferenceEngine*,
                           TnxBaseTargetCursorDescriptor*>);
    targets.Register(TnxRelativeTargetCursorEngine::StaticClass(),
                     &Make<TnxRelativeTargetCursorEngine, TnxBaseTargetCursorEngine, TnxReferenceEngine*,
                           TnxBaseTargetCursorDescriptor*>);
    TnxBaseSourceEngine::Registry().Register(
        TnxFieldSourceEngine::StaticClass(),
        &Make<TnxFieldSourceEngine, TnxBaseSourceEngine, TnxReferenceEngine*, TnxBaseSourceDescriptor*>);
    auto& actions = TnxBaseActionEngine::Registry();
#define KORVI_REGISTER_ACTION(Cls) \
  actions.Register(Cls::StaticClass(), &Make<Cls, TnxBaseActionEngine, TnxReferenceEngine*, TnxBaseActionDescriptor*>);
    KORVI_REGISTER_ACTION(TnxCascadeDeleteActionEngine)
    KORVI_REGISTER_ACTION(TnxClearDeleteActionEngine)
    KORVI_REGISTER_ACTION(TnxSetDefaultDeleteActionEngine)
    KORVI_REGISTER_ACTION(TnxBlockDeleteActionEngine)
    KORVI_REGISTER_ACTION(TnxCascadeModifyActionEngine)
    KORVI_REGISTER_ACTION(TnxClearModifyActionEngine)
    KORVI_REGISTER_ACTION(TnxSetDefaultModifyActionEngine)
    KORVI_REGISTER_ACTION(TnxBlockModifyActionEngine)
    KORVI_REGISTER_ACTION(TnxTargetRequiredActionEngine)
#undef KORVI_REGISTER_ACTION
    return true;
  }();
  (void)done;
}

// ---- TnxBaseRefIntegrityEngine -----------------------------------------------------------------

TnxEngineRegistry<TnxRefIntegrityEngineFactory>& TnxBaseRefIntegrityEngine::Registry() {
  static TnxEngineRegistry<TnxRefIntegrityEngineFactory> r;
  return r;
}

std::unique_ptr<TnxBaseRefIntegrityEngine> TnxBaseRefIntegrityEngine::CreateFor(TnxBaseTableDescriptor* aTable,
                                                                                TnxStorageCursor* aCursor) {
  TnxRefIntegrityDescriptor* d = aTable ? nxFindRefIntegrityDescriptor(aTable) : nullptr;
  if (!d) return nullptr;
  return CreateFor(d, aCursor);
}

std::unique_ptr<TnxBaseRefIntegrityEngine> TnxBaseRefIntegrityEngine::CreateFor(TnxRefIntegrityDescriptor* aDescriptor,
                                                                                TnxStorageCursor* aCursor) {
  (void)gRegistration;
  nxRegisterRefIntegrityEngines();
  auto factory =
      FindFactory<EnxBaseRefIntegrityEngineException, false>(Registry(), aDescriptor, "RefIntegrity");
  return std::unique_ptr<TnxBaseRefIntegrityEngine>(factory(aDescriptor, aCursor));
}

// ---- TnxRefIntegrityEngine ---------------------------------------------------------------------

TnxRefIntegrityEngine::TnxRefIntegrityEngine(TnxRefIntegrityDescriptor* aDescriptor, TnxStorageCursor* aCursor)
    : rieDescriptor(aDescriptor), rieCursor(aCursor) {
  for (std::int32_t i = 0; i < aDescriptor->ReferenceCount(); ++i)
    rieReferences.push_back(TnxReferenceEngine::CreateFor(this, aDescriptor->Reference(i)));
}

TnxRefIntegrityEngine::~TnxRefIntegrityEngine() {
  while (!rieReferences.empty()) rieReferences.pop_back();
}

TnxErrorCode TnxRefIntegrityEngine::Notify(TnxEngineAction aAction, bool aBefore, const TnxEngineActionArgs& aArgs) {
  if (!Actions(aBefore).Contains(aAction)) return 0;
  if (tlNesting >= nxMaxRefIntegrityNesting)
    return EnxBaseException::nxSetMessage(
        DBIERR_OUTOFRANGE, Format("Referential integrity actions nest deeper than %d levels on table %s",
                                  nxMaxRefIntegrityNesting, rieCursor->FullName()));
  TNestingScope scope;
  for (std::size_t i = rieReferences.size(); i-- > 0;) {
    if (TnxErrorCode r = rieReferences[i]->Notify(aAction, aBefore, aArgs)) return r;
  }
  return 0;
}

// ---- TnxReferenceEngine ------------------------------------------------------------------------

TnxEngineRegistry<TnxReferenceEngineFactory>& TnxReferenceEngine::Registry() {
  static TnxEngineRegistry<TnxReferenceEngineFactory> r;
  return r;
}

std::unique_ptr<TnxReferenceEngine> TnxReferenceEngine::CreateFor(TnxRefIntegrityEngine* aParent,
                                                                  TnxReferenceDescriptor* aDescriptor) {
  nxRegisterRefIntegrityEngines();
  auto factory = FindFactory<EnxReferenceEngineException, true>(Registry(), aDescriptor, "Reference");
  std::unique_ptr<TnxReferenceEngine> e(factory(aParent, aDescriptor));
  e->CreateChildren();
  return e;
}

TnxReferenceEngine::TnxReferenceEngine(TnxRefIntegrityEngine* aParent, TnxReferenceDescriptor* aDescriptor)
    : reParent(aParent), reDescriptor(aDescriptor) {}

void TnxReferenceEngine::CreateChildren() {
  reTargetCursor = TnxBaseTargetCursorEngine::CreateFor(this, reDescriptor->TargetCursor());
  for (std::int32_t i = 0; i < reDescriptor->SourceCount(); ++i)
    reSources.push_back(TnxBaseSourceEngine::CreateFor(this, reDescriptor->Source(i)));
  for (std::int32_t i = 0; i < reDescriptor->ActionCount(); ++i)
    reActions.push_back(TnxBaseActionEngine::CreateFor(this, reDescriptor->Action(i)));
  BuildActionMapping();
}

TnxReferenceEngine::~TnxReferenceEngine() {
  while (!reSources.empty()) reSources.pop_back();
  while (!reActions.empty()) reActions.pop_back();
  reTargetCursor.reset();
  reTargetRecordBuffer1.clear();
  reTargetRecordBuffer2.clear();
}

TnxStorageCursor* TnxReferenceEngine::TargetCursor() const {
  return reTargetCursor ? reTargetCursor->Cursor() : nullptr;
}

void TnxReferenceEngine::BuildActionMapping() {
  for (auto& a : reActions) {
    AddActionMapping(a.get(), a->RequiredBeforeActions(), true);
    AddActionMapping(a.get(), a->RequiredAfterActions(), false);
  }
}

void TnxReferenceEngine::AddActionMapping(TnxBaseActionEngine* aAction, const TnxEngineActions& aActions, bool aBefore) {
  for (int i = 0; i < nxEngineActionCount; ++i) {
    auto ea = static_cast<TnxEngineAction>(i);
    if (aActions.Contains(ea)) reActionMapping[aBefore ? 1 : 0][ea].push_back(aAction);
  }
  reParent->IncludeActions(aBefore, aActions);
}

void TnxReferenceEngine::PrepareTarget() {
  if (reTargetCursorPrepared) return;
  TnxStorageCursor* cursor = reTargetCursor->GetCursor();
  TnxBaseTableDescriptor* table = cursor->TableDescriptor();
  reFieldsDescriptor = table->FieldsDescriptor();
  if (reTargetRecordLength == 0) {
    reTargetRecordLength = static_cast<std::uint32_t>(reFieldsDescriptor->RecordLength());
    reTargetRecordBuffer1.assign(reTargetRecordLength, 0);
    reTargetRecordBuffer2.assign(reTargetRecordLength, 0);
  }
  if (!reTargetKeyDescriptor) {
    TnxBaseIndicesDescriptor* indices = table->IndicesDescriptor();
    TnxIndexDescriptor* index = indices ? indices->GetDescriptorFromName(reDescriptor->TargetIndex()) : nullptr;
    if (!index) throw EnxReferenceEngineException(DBIERR_NOSUCHINDEX);
    auto* key = dynamic_cast<TnxCompKeyDescriptor*>(index->KeyDescriptor());
    if (!key) throw EnxReferenceEngineException(DBIERR_INVALIDINDEXDESC, std::string("A composite index is required"));
    if (key->KeyFieldCount() < static_cast<std::int32_t>(reSources.size()))
      throw EnxReferenceEngineException(DBIERR_INVALIDDESC,
                                        std::string("The reference descriptor has more fields than the target index."));
    reTargetKeyDescriptor = key;
  }
  for (std::size_t i = 0; i < reSources.size(); ++i)
    reSources[i]->Initialize(reTargetKeyDescriptor->ckdGetKeyField(static_cast<std::int32_t>(i))->FieldNumber(), cursor);
  reTargetCursorPrepared = true;
}

void TnxReferenceEngine::UnprepareTarget() {
  reTargetRecordBuffer1.clear();
  reTargetRecordBuffer2.clear();
  reTargetRecordLength = 0;
  reTargetKeyDescriptor = nullptr;
  reFieldsDescriptor = nullptr;
  reTargetCursorPrepared = false;
}

bool TnxReferenceEngine::SetTargetRange(const std::uint8_t* aRecord, bool& aSourceNull) {
  PrepareTarget();
  aSourceNull = false;
  reFieldsDescriptor->InitRecord(reTargetRecordBuffer1.data());
  reFieldsDescriptor->InitRecord(reTargetRecordBuffer2.data());
  for (auto& s : reSources) {
    bool isNull = false;
    if (TnxErrorCode r = s->SetValueTo(nxriPurposeRangeLow, reTargetRecordBuffer1.data(), isNull, aRecord))
      throw EnxReferenceEngineException(r);
    if (TnxErrorCode r = s->SetValueTo(nxriPurposeRangeHigh, reTargetRecordBuffer2.data(), isNull, aRecord))
      throw EnxReferenceEngineException(r);
    if (isNull) {
      if (s->Descriptor()->SkipOnNull()) return false;
      aSourceNull = true;
    }
  }
  auto n = static_cast<std::int32_t>(reSources.size());
  if (TnxErrorCode r = TargetCursor()->RangeSet(n, 0, false, reTargetRecordBuffer1.data(), true, n, 0, false,
                                                reTargetRecordBuffer2.data(), true))
    throw EnxReferenceEngineException(r);
  return true;
}

bool TnxReferenceEngine::SourceKeyChanged(const std::uint8_t* aNewRecord, const std::uint8_t* aOldRecord) {
  PrepareTarget();
  reFieldsDescriptor->InitRecord(reTargetRecordBuffer1.data());
  reFieldsDescriptor->InitRecord(reTargetRecordBuffer2.data());
  for (auto& s : reSources) {
    bool isNull = false;
    if (TnxErrorCode r = s->SetValueTo(nxriPurposeCompare, reTargetRecordBuffer1.data(), isNull, aNewRecord))
      throw EnxReferenceEngineException(r);
    if (TnxErrorCode r = s->SetValueTo(nxriPurposeCompare, reTargetRecordBuffer2.data(), isNull, aOldRecord))
      throw EnxReferenceEngineException(r);
  }
  int result = 0;
  auto n = static_cast<std::int32_t>(reSources.size());
  if (TnxErrorCode r = TargetCursor()->CompareKeys(n, 0, false, reTargetRecordBuffer1.data(), false,
                                                   reTargetRecordBuffer2.data(), result))
    throw EnxReferenceEngineException(r);
  return result != 0;
}

namespace {
// Holds the target cursor engine in use for a notification.
struct TUseScope {
  explicit TUseScope(TnxBaseTargetCursorEngine* aEngine) : FEngine(aEngine) { FEngine->BeginUse(); }
  ~TUseScope() { FEngine->EndUse(); }
  TUseScope(const TUseScope&) = delete;
  TUseScope& operator=(const TUseScope&) = delete;
  TnxBaseTargetCursorEngine* FEngine;
};
}  // namespace

TnxErrorCode TnxReferenceEngine::Notify(TnxEngineAction aAction, bool aBefore, const TnxEngineActionArgs& aArgs) {
  const std::vector<TnxBaseActionEngine*>& actions = ActionMapping(aBefore, aAction);
  if (actions.empty()) return 0;
  TUseScope use(reTargetCursor.get());

  const std::uint8_t* rangeRecord = nullptr;
  bool rangeFromNew = true;
  const bool modifyAfter = aAction == eaRecordModify && !aBefore;
  switch (aAction) {
    case eaRecordInsert:
    case eaRecordDelete:
      rangeRecord = aArgs.Record;
      break;
    case eaRecordModify:
      if (aBefore) {
        rangeRecord = aArgs.Record;
      } else {
        if (!SourceKeyChanged(aArgs.Record, aArgs.OldRecord)) return 0;
        rangeFromNew = actions.front()->WantsNewOnAfterModify();
        rangeRecord = rangeFromNew ? aArgs.Record : aArgs.OldRecord;
      }
      break;
    default:
      EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, "Action not supported");
      return ExtendErrorMessage(DBIERR_NOTSUPPORTED);
  }

  bool sourceNull = false;
  if (!SetTargetRange(rangeRecord, sourceNull)) return 0;
  for (TnxBaseActionEngine* a : actions) {
    if (modifyAfter && a->WantsNewOnAfterModify() != rangeFromNew) {
      rangeFromNew = !rangeFromNew;
      if (!SetTargetRange(rangeFromNew ? aArgs.Record : aArgs.OldRecord, sourceNull)) return 0;
    }
    if (sourceNull && a->Descriptor()->SkipOnNull()) continue;
    if (TnxErrorCode r = a->ExecuteAction(aAction, aBefore, aArgs)) return ExtendErrorMessage(r);
  }
  return 0;
}

TnxErrorCode TnxReferenceEngine::ExtendErrorMessage(TnxErrorCode aErrorCode) {
  TnxErrorCode lastCode = 0;
  std::string text;
  EnxBaseException::GetLastConvertedException(lastCode, text);
  if (lastCode != aErrorCode || text.empty()) text = nxOriginalMessageMarker();
  std::string sources, targets;
  for (std::size_t i = 0; i < reSources.size(); ++i) {
    if (i > 0) {
      sources += ", ";
      targets += ", ";
    }
    sources += reSources[i]->GetSourceFieldName();
    targets += reSources[i]->GetTargetFieldName();
  }
  std::string referenced;
  try {
    referenced = reDescriptor->TargetCursor()->ReferencedTableName();
  } catch (const std::exception&) {
    // The message is built for an error already; a target that cannot be resolved stays unnamed.
  }
  EnxBaseException::SetLastConvertedException(aErrorCode, "Referential Integrity Violation. " +
                                                              SourceCursor()->FullName() + "(" + sources + ") -> " +
                                                              referenced + "(" + targets + "): " + text);
  return aErrorCode;
}

// ---- Target cursors ----------------------------------------------------------------------------

TnxEngineRegistry<TnxTargetCursorEngineFactory>& TnxBaseTargetCursorEngine::Registry() {
  static TnxEngineRegistry<TnxTargetCursorEngineFactory> r;
  return r;
}

std::unique_ptr<TnxBaseTargetCursorEngine> TnxBaseTargetCursorEngine::CreateFor(
    TnxReferenceEngine* aParent, TnxBaseTargetCursorDescriptor* aDescriptor) {
  nxRegisterRefIntegrityEngines();
  if (!aDescriptor) throw EnxBaseTargetCursorEngineException(DBIERR_INVALIDDESC);
  auto factory = FindFactory<EnxBaseTargetCursorEngineException, true>(Registry(), aDescriptor, "TargetCursor");
  return std::unique_ptr<TnxBaseTargetCursorEngine>(factory(aParent, aDescriptor));
}

TnxBaseTargetCursorEngine::TnxBaseTargetCursorEngine(TnxReferenceEngine* aParent,
                                                     TnxBaseTargetCursorDescriptor* aDescriptor)
    : btceParent(aParent), btceDescriptor(aDescriptor) {}

TnxBaseTargetCursorEngine::~TnxBaseTargetCursorEngine() {
  if (auto* server = dynamic_cast<TnxStorageServerCursor*>(btceCursor.get())) server->sbcSetOnRequestClose(nullptr);
  btceInUse.fetch_add(1);
  TnxPadlockGuard g(btcePadlock);
  btceParent->UnprepareTarget();
  btceCursor.reset();
}

void TnxBaseTargetCursorEngine::BeginUse() {
  TnxPadlockGuard g(btcePadlock);
  btceInUse.fetch_add(1);
  nxTimeoutNestingEnter();
}

void TnxBaseTargetCursorEngine::EndUse() {
  TnxPadlockGuard g(btcePadlock);
  nxTimeoutNestingLeave();
  btceInUse.fetch_sub(1);
}

TnxStorageCursor* TnxBaseTargetCursorEngine::GetCursor() {
  if (!btceCursor) {
    std::unique_ptr<TnxStorageCursor> cursor;
    TnxErrorCode r = 0;
    try {
      r = OpenTargetCursor(btceParent->SourceCursor(), cursor);
    } catch (const EnxBaseException& e) {
      r = e.ErrorCode();
      EnxBaseException::SetLastConvertedException(r, e.ErrorString());
    }
    if (r != 0 || !cursor) {
      if (r == 0) r = FreshCode(DBIERR_NOSUCHFILE);
      throw EnxBaseTargetCursorEngineException(btceParent->ExtendErrorMessage(r));
    }
    if (TnxErrorCode s = cursor->SwitchToIndex(btceParent->Descriptor()->TargetIndex(), -1, false))
      throw EnxBaseTargetCursorEngineException(s);
    btceCursor = std::move(cursor);
    if (auto* server = dynamic_cast<TnxStorageServerCursor*>(btceCursor.get())) {
      if (!btceRequestClose)
        btceRequestClose = nxStorageRequestCloseHandler([this](TnxStorageCursor*) { RequestClose(); });
      server->sbcSetOnRequestClose(btceRequestClose);
    }
  }
  return btceCursor.get();
}

void TnxBaseTargetCursorEngine::RequestClose() {
  TnxPadlockGuard g(btcePadlock);
  if (btceInUse.load() != 0) return;
  btceParent->UnprepareTarget();
  if (auto* server = dynamic_cast<TnxStorageServerCursor*>(btceCursor.get())) server->sbcSetOnRequestClose(nullptr);
  btceCursor.reset();
}

TnxErrorCode TnxCloneTargetCursorEngine::OpenTargetCursor(TnxStorageCursor* aSourceCursor,
                                                          std::unique_ptr<TnxStorageCursor>& aCursor) {
  return aSourceCursor->Duplicate(omReadWrite, aCursor);
}

TnxErrorCode TnxTableTargetCursorEngine::OpenTargetCursor(TnxStorageCursor* aSourceCursor,
                                                          std::unique_ptr<TnxStorageCursor>& aCursor) {
  auto* d = static_cast<TnxTableTargetCursorDescriptor*>(btceDescriptor);
  return aSourceCursor->Database()->CursorOpen(aCursor, d->TableName(), d->Password(), omReadWrite, smShared,
                                               aSourceCursor->Timeout(), false);
}

std::string TnxRelativeTargetCursorEngine::TargetPath(const std::string& aTableName,
                                                      const std::string& aSourceFullName) {
  const std::string& name = aTableName;
  std::string base = aSourceFullName;
  if (name.empty() || name[0] != '.') {
    // Any other name is below the root table: the full name up to its first nested part.
    std::size_t colon = base.find(':');
    if (colon != std::string::npos) base.resize(colon);
  }
  return base + ":" + name;
}

TnxErrorCode TnxRelativeTargetCursorEngine::OpenTargetCursor(TnxStorageCursor* aSourceCursor,
                                                             std::unique_ptr<TnxStorageCursor>& aCursor) {
  std::string password;
  if (auto* server = dynamic_cast<TnxStorageServerCursor*>(aSourceCursor)) password = server->sbcExtractPassword();
  auto* d = static_cast<TnxRelativeTargetCursorDescriptor*>(btceDescriptor);
  return aSourceCursor->Database()->CursorOpen(aCursor, TargetPath(d->TableName(), aSourceCursor->FullName()), password,
                                               omReadWrite,
                                               smShared, aSourceCursor->Timeout(), false);
}

// ---- Sources -----------------------------------------------------------------------------------

TnxEngineRegistry<TnxSourceEngineFactory>& TnxBaseSourceEngine::Registry() {
  static TnxEngineRegistry<TnxSourceEngineFactory> r;
  return r;
}

std::unique_ptr<TnxBaseSourceEngine> TnxBaseSourceEngine::CreateFor(TnxReferenceEngine* aParent,
                                                                    TnxBaseSourceDescriptor* aDescriptor) {
  nxRegisterRefIntegrityEngines();
  auto factory = FindFactory<EnxBaseSourceEngineException, true>(Registry(), aDescriptor, "Source");
  return std::unique_ptr<TnxBaseSourceEngine>(factory(aParent, aDescriptor));
}

TnxBaseSourceEngine::TnxBaseSourceEngine(TnxReferenceEngine* aParent, TnxBaseSourceDescriptor* aDescriptor)
    : bseParent(aParent), bseDescriptor(aDescriptor) {
  bseSourceFields = aDescriptor->Related<TnxFieldsDescriptor>();
  if (!bseSourceFields) {
    TnxBaseTableDescriptor* t = aParent->SourceCursor()->TableDescriptor();
    bseSourceFields = t ? t->FieldsDescriptor() : nullptr;
  }
  if (!bseSourceFields) throw EnxBaseSourceEngineException(DBIERR_INVALIDDESC);
}

void TnxBaseSourceEngine::Initialize(std::int32_t aTargetField, TnxStorageCursor* aTargetCursor) {
  bseTargetFields = aTargetCursor->TableDescriptor()->FieldsDescriptor();
  if (aTargetField < 0 || aTargetField >= bseTargetFields->FieldCount())
    throw EnxBaseSourceEngineException(DBIERR_INVALIDDESC);
  bseTargetField = aTargetField;
  bseTargetOffset = bseTargetFields->FieldDescriptor(aTargetField)->Offset();
}

void TnxBaseSourceEngine::ClearField(std::int32_t aPurpose, std::uint8_t* aTargetBuffer) {
  bseTargetFields->SetRecordFieldNull(bseTargetField, aTargetBuffer, true);
}

void TnxBaseSourceEngine::SetFieldToDefault(std::int32_t aPurpose, TnxStorageCursor* aTargetCursor,
                                            std::uint8_t* aTargetBuffer) {
  TnxDefaultValueHandler* h = nullptr;
  if (auto* server = dynamic_cast<TnxStorageServerCursor*>(aTargetCursor)) h = server->DefaultValueHandler();
  // A field without a default of its own takes null: it must no longer name the old master.
  if (!h || !h->SetDefaultValue(aTargetBuffer, bseTargetField)) ClearField(aPurpose, aTargetBuffer);
}

TnxFieldSourceEngine::TnxFieldSourceEngine(TnxReferenceEngine* aParent, TnxBaseSourceDescriptor* aDescriptor)
    : TnxBaseSourceEngine(aParent, aDescriptor) {
  auto* d = dynamic_cast<TnxFieldSourceDescriptor*>(aDescriptor);
  if (!d) throw EnxBaseSourceEngineException(DBIERR_INVALIDDESC);
  fseSourceField = d->FieldNumber();
  if (fseSourceField < 0 || fseSourceField >= bseSourceFields->FieldCount())
    throw EnxBaseSourceEngineException(DBIERR_INVALIDFIELDNAME);
  TnxFieldDescriptor* f = bseSourceFields->FieldDescriptor(fseSourceField);
  fseSourceOffset = f->Offset();
  fseSourceName = f->Name();
}

void TnxFieldSourceEngine::Initialize(std::int32_t aTargetField, TnxStorageCursor* aTargetCursor) {
  TnxBaseSourceEngine::Initialize(aTargetField, aTargetCursor);
  TnxFieldDescriptor* source = bseSourceFields->FieldDescriptor(fseSourceField);
  TnxFieldDescriptor* target = bseTargetFields->FieldDescriptor(aTargetField);
  fseTargetName = target->Name();
  // A key value that does not fit the target field fails the reference rather than matching
  // some other master.
  fseMapperDesc = std::make_unique<TnxFieldMapperDescriptor>(fseSourceName, fseTargetName, dlaFail);
  fseMapperInst.reset();
  fseMapperInst = TnxBaseFieldMapper::CreateMapper(source, bseParent->SourceCursor(), target, aTargetCursor,
                                                   fseMapperDesc.get(), fseMapper);
}

TnxErrorCode TnxFieldSourceEngine::SetValueTo(std::int32_t aPurpose, std::uint8_t* aTargetBuffer, bool& aSourceNull,
                                              const std::uint8_t* aSourceRecord) {
  aSourceNull = bseSourceFields->IsRecordFieldNull(fseSourceField, aSourceRecord);
  if (aSourceNull) {
    bseTargetFields->SetRecordFieldNull(bseTargetField, aTargetBuffer, true);
    return 0;
  }
  bseTargetFields->SetRecordFieldNull(bseTargetField, aTargetBuffer, false);
  if (!fseMapper.Assigned()) return FreshCode(DBIERR_INVALIDXLATION);
  TnxErrorCode r = fseMapper(aSourceRecord + fseSourceOffset, aTargetBuffer + bseTargetOffset);
  if (r == nxMapUseDefault) {
    bseTargetFields->SetRecordFieldNull(bseTargetField, aTargetBuffer, true);
    return 0;
  }
  return r;
}

// ---- Actions -----------------------------------------------------------------------------------

TnxEngineRegistry<TnxActionEngineFactory>& TnxBaseActionEngine::Registry() {
  static TnxEngineRegistry<TnxActionEngineFactory> r;
  return r;
}

std::unique_ptr<TnxBaseActionEngine> TnxBaseActionEngine::CreateFor(TnxReferenceEngine* aParent,
                                                                    TnxBaseActionDescriptor* aDescriptor) {
  nxRegisterRefIntegrityEngines();
  auto factory = FindFactory<EnxBaseActionEngineException, true>(Registry(), aDescriptor, "Action");
  return std::unique_ptr<TnxBaseActionEngine>(factory(aParent, aDescriptor));
}

TnxBaseActionEngine::TnxBaseActionEngine(TnxReferenceEngine* aParent, TnxBaseActionDescriptor* aDescriptor)
    : baeParent(aParent), baeDescriptor(aDescriptor) {}

void TnxBaseActionEngine::MarkTransactionCorrupted() {
  if (TnxStorageDatabase* db = baeParent->SourceCursor()->Database()) db->TransactionCorrupted();
}

TnxErrorCode TnxBaseActionEngine::RangeHasRecord() {
  TnxStorageCursor* c = Target();
  if (TnxErrorCode r = c->SetToBegin()) return r;
  TnxErrorCode r = c->RecordGetNext(nxltNoLock, nullptr);
  if (r == 0) return 1;
  if (r == DBIERR_EOF) return 0;
  return r;
}

template <class Change>
TnxErrorCode TnxBaseActionEngine::ModifyTargets(Change&& aChange) {
  TnxStorageCursor* c = Target();
  std::uint8_t* buffer = baeParent->TargetRecordBuffer1();
  if (TnxErrorCode r = c->SetToBegin()) return r;
  TnxErrorCode r = c->RecordGetNext(nxltWriteLock, buffer);
  while (r == 0) {
    for (std::size_t i = 0; i < baeParent->SourceCount(); ++i) aChange(baeParent->Source(i), buffer);
    r = c->RecordModify(buffer, true);
    if (r != 0) {
      c->RecordLockRelease(false);
      return r;
    }
    r = c->RecordGetNext(nxltWriteLock, buffer);
  }
  return r == DBIERR_EOF ? 0 : r;
}

// The engines that change the source's records in ways actions must be able to undo ask the
// source cursor for nested transactions.
#define KORVI_NX_NESTED_ACTION_CTOR(Cls)                                                   \
  Cls::Cls(TnxReferenceEngine* aParent, TnxBaseActionDescriptor* aDescriptor)              \
      : TnxBaseActionEngine(aParent, aDescriptor) {                                        \
    aParent->SourceCursor()->RequestNestedTransactions();                                  \
  }
KORVI_NX_NESTED_ACTION_CTOR(TnxCascadeDeleteActionEngine)
KORVI_NX_NESTED_ACTION_CTOR(TnxClearDeleteActionEngine)
KORVI_NX_NESTED_ACTION_CTOR(TnxSetDefaultDeleteActionEngine)
KORVI_NX_NESTED_ACTION_CTOR(TnxCascadeModifyActionEngine)
KORVI_NX_NESTED_ACTION_CTOR(TnxClearModifyActionEngine)
KORVI_NX_NESTED_ACTION_CTOR(TnxSetDefaultModifyActionEngine)
KORVI_NX_NESTED_ACTION_CTOR(TnxBlockModifyActionEngine)
KORVI_NX_NESTED_ACTION_CTOR(TnxTargetRequiredActionEngine)
#undef KORVI_NX_NESTED_ACTION_CTOR

TnxBlockDeleteActionEngine::TnxBlockDeleteActionEngine(TnxReferenceEngine* aParent, TnxBaseActionDescriptor* aDescriptor)
    : TnxBaseActionEngine(aParent, aDescriptor) {}

TnxErrorCode TnxCascadeDeleteActionEngine::ExecuteAction(TnxEngineAction, bool, const TnxEngineActionArgs&) {
  TnxErrorCode r = Target()->DeleteRecords();
  if (r != 0) MarkTransactionCorrupted();
  return r;
}

TnxErrorCode TnxClearDeleteActionEngine::ExecuteAction(TnxEngineAction, bool, const TnxEngineActionArgs&) {
  return ModifyTargets([](TnxBaseSourceEngine* s, std::uint8_t* b) { s->ClearField(nxriPurposeDelete, b); });
}

namespace {
// Sets a detail's key to its default. A default equal to the master's key that goes away would
// leave the detail referring to nothing (its key does not change, so no check follows): refused
// as a missing master.
template <class Exception>
auto RefIntegritySetDefault(TnxReferenceEngine* aParent, TnxStorageCursor* aTarget, std::int32_t aPurpose,
                            std::vector<std::uint8_t>& aBefore) {
  return [aParent, aTarget, aPurpose, &aBefore](TnxBaseSourceEngine* s, std::uint8_t* b) {
    const std::size_t n = aParent->SourceCount();
    if (s == aParent->Source(0)) aBefore.assign(b, b + aParent->TargetRecordLength());
    s->SetFieldToDefault(aPurpose, aTarget, b);
    if (s == aParent->Source(n - 1) && std::equal(aBefore.begin(), aBefore.end(), b))
      throw Exception(FreshCode(DBIERR_MASTERMISSING));
  };
}
}  // namespace

TnxErrorCode TnxSetDefaultDeleteActionEngine::ExecuteAction(TnxEngineAction, bool, const TnxEngineActionArgs&) {
  std::vector<std::uint8_t> before;
  return ModifyTargets(
      RefIntegritySetDefault<EnxSetDefaultDeleteActionEngineException>(baeParent, Target(), nxriPurposeDelete, before));
}

TnxErrorCode TnxBlockDeleteActionEngine::ExecuteAction(TnxEngineAction, bool, const TnxEngineActionArgs&) {
  TnxErrorCode r = RangeHasRecord();
  if (r == 1) return FreshCode(DBIERR_DETAILRECORDSEXIST);
  return r;
}

TnxErrorCode TnxCascadeModifyActionEngine::ExecuteAction(TnxEngineAction, bool, const TnxEngineActionArgs& aArgs) {
  const std::uint8_t* master = aArgs.Record;
  return ModifyTargets([master](TnxBaseSourceEngine* s, std::uint8_t* b) {
    bool isNull = false;
    if (TnxErrorCode r = s->SetValueTo(nxriPurposeModify, b, isNull, master))
      throw EnxCascadeModifyActionEngineException(r);
  });
}

TnxErrorCode TnxClearModifyActionEngine::ExecuteAction(TnxEngineAction, bool, const TnxEngineActionArgs&) {
  return ModifyTargets([](TnxBaseSourceEngine* s, std::uint8_t* b) { s->ClearField(nxriPurposeModify, b); });
}

TnxErrorCode TnxSetDefaultModifyActionEngine::ExecuteAction(TnxEngineAction, bool, const TnxEngineActionArgs&) {
  std::vector<std::uint8_t> before;
  return ModifyTargets(
      RefIntegritySetDefault<EnxSetDefaultModifyActionEngineException>(baeParent, Target(), nxriPurposeModify, before));
}

TnxErrorCode TnxBlockModifyActionEngine::ExecuteAction(TnxEngineAction, bool, const TnxEngineActionArgs&) {
  TnxErrorCode r = RangeHasRecord();
  if (r == 1) {
    MarkTransactionCorrupted();
    return FreshCode(DBIERR_DETAILRECORDSEXIST);
  }
  return r;
}

TnxErrorCode TnxTargetRequiredActionEngine::ExecuteAction(TnxEngineAction, bool, const TnxEngineActionArgs&) {
  if (RangeHasRecord() == 1) return 0;
  MarkTransactionCorrupted();
  return FreshCode(DBIERR_MASTERMISSING);
}

}  // namespace korvi
