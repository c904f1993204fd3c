#include "engine/storage/nxsrIndexEngineBase.h"

#include <mutex>
#include <optional>

#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdTableDescriptors.h"
#include "engine/storage/nxseBTreeIndexEngine.h"
#include "engine/storage/nxsrBufferManager.h"
#include "engine/storage/nxseSimpleIndicesEngine.h"
#include "engine/storage/nxsrIndexPath.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

TnxEngineRegistry<TnxIndicesEngineFactory>& IndicesRegistryRaw() {
  static TnxEngineRegistry<TnxIndicesEngineFactory> r;
  return r;
}

TnxEngineRegistry<TnxIndexEngineFactory>& IndexRegistryRaw() {
  static TnxEngineRegistry<TnxIndexEngineFactory> r;
  return r;
}

std::once_flag gStandardOnce;

void RegisterStandardOnce() {
  // The stream and auto-increment kinds come first in the kind list.
  nxRegisterStandardSubEngines();
  nxAddSubEngineClass(TnxBaseIndicesEngine::Kind());
  try {
    IndicesRegistryRaw().Register(TnxSimpleIndicesEngine::StaticClass(), TnxSimpleIndicesEngine::Factory(),
                                  "nx1xDefault");
  } catch (const std::exception&) {
    // Another unit serves the name already.
  }
  try {
    IndexRegistryRaw().Register(TnxStaticKeyBstarTreeIndexEngine::StaticClass(),
                                TnxStaticKeyBstarTreeIndexEngine::Factory(), "nx1xDefault");
  } catch (const std::exception&) {
  }
}

// A table that uses indices links this unit; its kind joins the list when the program starts.
[[maybe_unused]] const bool gRegistered = (nxRegisterStandardIndexEngines(), true);

[[noreturn]] void RaiseUnknownIndices(const std::string& aName) {
  throw EnxBaseIndicesEngineException(DBIERR_NX_SUBENGINENOTSUPPORTED, "Unknown indices engine: \"" + aName + "\"");
}

[[noreturn]] void RaiseUnknownIndex(const std::string& aName) {
  throw EnxBaseIndexEngineException(DBIERR_NX_SUBENGINENOTSUPPORTED, "Unknown index engine: \"" + aName + "\"");
}

[[noreturn]] void RaiseIndexOutOfRange(std::int32_t aIndex) {
  throw EnxBaseIndicesEngineException(
      DBIERR_NX_INDEXOUTOFRANGE, std::string("Index number passed to routine is out of range [%d]"), TVarRecs{aIndex});
}

}  // namespace

void nxRegisterStandardIndexEngines() {
  std::call_once(gStandardOnce, [] { RegisterStandardOnce(); });
}

const char* nxKeyErrorTypeText(TnxKeyErrorType aType) {
  switch (aType) {
    case etInsert: return "Insert";
    case etDelete: return "Delete";
    case etModifyDelete: return "Modify/Delete";
    case etModifyInsert: return "Modify/Insert";
    case etBulkCreate: return "BulkCreate";
  }
  return "";
}

// ---- Bulk builders -----------------------------------------------------------------------------------

TnxBulkBuilderHub::TnxBulkBuilderHub(TnxBaseTransaction* aTrans,
                                     const std::vector<TnxBaseIndexEngine*>& aIndexEngines) {
  for (TnxBaseIndexEngine* e : aIndexEngines) bbhBulkBuilders.push_back(e->CreateBulkBuilder(aTrans));
}

TnxErrorCode TnxBulkBuilderHub::InsertKey(std::int64_t aRefNr, const std::uint8_t* aRecord,
                                          TnxBaseTransaction* aTrans) {
  for (auto& b : bbhBulkBuilders)
    if (TnxErrorCode c = b->InsertKey(aRefNr, aRecord, aTrans)) return c;
  return 0;
}

TnxErrorCode TnxBulkBuilderHub::Finalize(TnxBaseTransaction* aTrans) {
  for (auto& b : bbhBulkBuilders)
    if (TnxErrorCode c = b->Finalize(aTrans)) return c;
  return 0;
}

TnxBaseIndexBulkBuilder::TnxBaseIndexBulkBuilder(TnxBaseTransaction* aTrans, TnxBaseIndexEngine* aIndexEngine)
    : bibbIndexEngine(aIndexEngine), bibbKeyEngine(aIndexEngine->KeyEngine()) {
  std::unique_ptr<TnxBaseIndexHeaderAccess> ha = aIndexEngine->CreateHeaderAccess(aTrans, false, true, 0, 0);
  if (ha->IndexRoot() != nxNoBlock || ha->IndexPageCount() != 0 || ha->IndexKeyCount() != 0)
    throw EnxBaseIndexBulkBuilder(DBIERR_NX_INDEXNOTEMPTY);
}

TnxDefaultIndexBulkBuilder::TnxDefaultIndexBulkBuilder(TnxBaseTransaction* aTrans, TnxBaseIndexEngine* aIndexEngine)
    : TnxBaseIndexBulkBuilder(aTrans, aIndexEngine), dibbKey(bibbKeyEngine->AllocKey()) {}

TnxDefaultIndexBulkBuilder::~TnxDefaultIndexBulkBuilder() { bibbKeyEngine->FreeKey(dibbKey); }

TnxErrorCode TnxDefaultIndexBulkBuilder::InsertKey(std::int64_t aRefNr, const std::uint8_t* aRecord,
                                                   TnxBaseTransaction* aTrans) {
  TnxErrorCode c = bibbKeyEngine->BuildKey(aRecord, dibbKey, false, aRefNr);
  if (c == 1) return 0;
  if (c != 0) return c;
  if (!bibbIndexEngine->InsertKey(aTrans, dibbKey, nullptr, aRefNr)) {
    c = bibbIndexEngine->GetKeyError(etInsert, dibbKey, aRefNr);
    aTrans->MarkCorrupted();
  }
  return c;
}

// ---- Index header access -------------------------------------------------------------------------------

TnxBaseIndexHeaderAccess::TnxBaseIndexHeaderAccess(TnxBaseTransaction* aTrans, bool aFileMarkDirty,
                                                   bool aIndexMarkDirty, std::int32_t aFieldCount,
                                                   std::int32_t aPartialLen, TnxBaseIndexEngine* aIndex)
    : bhaTrans(aTrans),
      bhaFileMarkDirty(aFileMarkDirty),
      bhaIndexMarkDirty(aIndexMarkDirty),
      bhaID(aIndex->IndicesEngine()->ID()),
      bhaIndex(aIndex),
      bhaFieldCount(aFieldCount),
      bhaPartialLen(aPartialLen) {
  if (aFileMarkDirty && aIndexMarkDirty) bhaShared = TnxSharedIndexHeaders::For(aIndex->IndicesEngine(), aTrans);
}

TnxBaseIndexHeaderAccess::~TnxBaseIndexHeaderAccess() = default;

TnxBaseFileHeaderAccess* TnxBaseIndexHeaderAccess::FileHeader() {
  if (bhaShared) {
    if (!bhaSharedFileHeader) bhaSharedFileHeader = bhaShared->FileHeader(bhaIndex->IndexFile(), bhaTrans);
    return bhaSharedFileHeader;
  }
  if (!bhaFileHeader) bhaFileHeader = bhaIndex->IndexFile()->HeaderAccess(bhaTrans, bhaFileMarkDirty);
  return bhaFileHeader.get();
}

// ---- Shared header blocks ------------------------------------------------------------------------

namespace {
thread_local TnxSharedIndexHeaders* tlSharedIndexHeaders = nullptr;
}

TnxSharedIndexHeaders::TnxSharedIndexHeaders(TnxBaseIndicesEngine* aEngine, TnxBaseTransaction* aTrans)
    : shEngine(aEngine),
      shTrans(aTrans),
      shBaseLevel(aTrans ? aTrans->TransLevel() : nullptr),
      shOuter(tlSharedIndexHeaders) {
  tlSharedIndexHeaders = this;
}

TnxSharedIndexHeaders::~TnxSharedIndexHeaders() {
  tlSharedIndexHeaders = shOuter;
  // The blocks the indices' states hold and the data block first, as they were taken last.
  shIndexStates.clear();
  DropDataBlock();
  // Index header blocks first, then the file headers (an owner's header before the main one).
  for (auto it = shBlocks.rbegin(); it != shBlocks.rend(); ++it)
    if (it->Release) it->Release(it->Block);
  while (!shFiles.empty()) shFiles.pop_back();
}

TnxSharedIndexHeaders* TnxSharedIndexHeaders::For(const TnxBaseIndicesEngine* aEngine,
                                                  const TnxBaseTransaction* aTrans) {
  for (TnxSharedIndexHeaders* s = tlSharedIndexHeaders; s; s = s->shOuter)
    if (s->shEngine == aEngine) return s->shTrans == aTrans && aTrans && s->Usable() ? s : nullptr;
  return nullptr;
}

bool TnxSharedIndexHeaders::Usable() {
  if (!shTainted && shTrans->TransLevel() != shBaseLevel) {
    shTainted = true;
    DropDataBlock();
    // An index's state may hold a block of its own (a leaf's copy); a state taken out for a change
    // under way is not here and goes with that change.
    for (auto& [index, state] : shIndexStates) state.reset();
  }
  return !shTainted;
}

TnxBaseFileHeaderAccess* TnxSharedIndexHeaders::SharedFileHeader(const TnxBaseRecordEngine* aRecords,
                                                                  TnxBlockAccess* aFile, TnxBaseTransaction* aTrans) {
  if (!aTrans || !aRecords) return nullptr;
  for (TnxSharedIndexHeaders* s = tlSharedIndexHeaders; s; s = s->shOuter)
    if (s->shTrans == aTrans && s->shEngine->RecordEngine() == aRecords)
      return s->Usable() ? s->FileHeader(aFile, aTrans) : nullptr;
  return nullptr;
}

TnxSharedIndexHeaders* TnxSharedIndexHeaders::ForRecords(const TnxBaseRecordEngine* aRecords,
                                                         const TnxBaseTransaction* aTrans) {
  if (!aTrans || !aRecords) return nullptr;
  for (TnxSharedIndexHeaders* s = tlSharedIndexHeaders; s; s = s->shOuter)
    if (s->shTrans == aTrans && s->shEngine->RecordEngine() == aRecords) return s->Usable() ? s : nullptr;
  return nullptr;
}

PnxBlock TnxSharedIndexHeaders::KeptDataBlock(const TnxBlockAccess* aFile, TnxBlockNumber aBlock) const {
  return shData.Get(shTrans, aFile, aBlock);
}

void TnxSharedIndexHeaders::KeepDataBlock(const TnxBlockAccess* aFile, TnxBlockNumber aBlock, PnxBlock aPtr,
                                          TnxReleaseMethod aRelease) {
  shData.Keep(shTrans, aFile, aBlock, aPtr, std::move(aRelease));
}

void TnxSharedIndexHeaders::DropDataBlock() { shData.Drop(); }

// ---- A block kept for change ---------------------------------------------------------------------------

std::uint64_t TnxKeptBlockForChange::Stamp(const TnxBaseTransaction* aTrans) {
  const TnxBaseTransactionLevel* level = aTrans->TransLevel();
  if (level && level->Prev()) return aTrans->TransBufferManager()->CopyEpoch();
  return static_cast<std::uint64_t>(aTrans->LSN());
}

void TnxKeptBlockForChange::Keep(const TnxBaseTransaction* aTrans, const TnxBlockAccess* aFile, TnxBlockNumber aBlock,
                                 PnxBlock aPtr, TnxReleaseMethod aRelease) {
  const std::uint64_t stamp = aTrans ? Stamp(aTrans) : 0;
  if (!kbKept.Keep(aTrans, aFile, aBlock, aPtr, aRelease, stamp, true) && aRelease) aRelease(aPtr);
}

void TnxKeptBlockForChange::Keep(const TnxBaseTransaction* aTrans, const TnxBlockAccess* aFile, TnxBlockNumber aBlock,
                                 TnxBlockHold& aHold) {
  PnxBlock b = aHold.Block;
  TnxReleaseMethod m = std::move(aHold.Method);
  aHold.Block = nullptr;
  aHold.Method = TnxReleaseMethod();
  Keep(aTrans, aFile, aBlock, b, std::move(m));
}

TnxBaseFileHeaderAccess* TnxSharedIndexHeaders::FileHeader(TnxBlockAccess* aFile, TnxBaseTransaction* aTrans) {
  for (auto& [f, h] : shFiles)
    if (f == aFile) return h.get();
  std::unique_ptr<TnxBaseFileHeaderAccess> h = aFile->HeaderAccess(aTrans, true);
  shFiles.emplace_back(aFile, std::move(h));
  return shFiles.back().second.get();
}

PnxBlock TnxSharedIndexHeaders::Kept(const TnxBlockAccess* aFile, TnxBlockNumber aBlock) const {
  for (const TKeptBlock& k : shBlocks)
    if (k.File == aFile && k.Number == aBlock) return k.Block;
  return nullptr;
}

void TnxSharedIndexHeaders::Keep(TnxBlockAccess* aFile, TnxBlockNumber aBlock, PnxBlock aPtr,
                                 TnxReleaseMethod aRelease) {
  shBlocks.push_back({aFile, aBlock, aPtr, std::move(aRelease)});
}

std::unique_ptr<TnxSharedIndexHeaders::TIndexState> TnxSharedIndexHeaders::TakeIndexState(const void* aIndex) {
  for (auto& [index, state] : shIndexStates)
    if (index == aIndex) return std::move(state);
  return nullptr;
}

void TnxSharedIndexHeaders::PutIndexState(const void* aIndex, std::unique_ptr<TIndexState> aState) {
  for (auto& [index, state] : shIndexStates)
    if (index == aIndex) {
      state = std::move(aState);
      return;
    }
  shIndexStates.emplace_back(aIndex, std::move(aState));
}

// ---- Indices engine ----------------------------------------------------------------------------------

const TnxSubEngineKind& TnxBaseIndicesEngine::Kind() {
  static const TnxSubEngineKind k{"TnxBaseIndicesEngine", "indices", &TnxBaseIndicesEngine::CheckValidDictionary};
  return k;
}

TnxEngineRegistry<TnxIndicesEngineFactory>& TnxBaseIndicesEngine::GetList() {
  nxRegisterStandardIndexEngines();
  return IndicesRegistryRaw();
}

void TnxBaseIndicesEngine::RegisterEngine(const TnxClass& aClass, const TnxIndicesEngineFactory& aFactory,
                                          const std::string& aName) {
  nxRegisterStandardIndexEngines();
  IndicesRegistryRaw().Register(aClass, aFactory, aName);
}

void TnxBaseIndicesEngine::UnregisterEngine(const TnxClass& aClass) { IndicesRegistryRaw().Unregister(aClass); }

void TnxBaseIndicesEngine::CheckValidDictionary(TnxBaseTableDescriptor* aDictionary) {
  if (aDictionary && aDictionary->IndicesDescriptor()) CheckValidBaseFromDescriptor(aDictionary->IndicesDescriptor());
}

void TnxBaseIndicesEngine::CheckValidDescriptor(TnxBaseIndicesDescriptor* aDescriptor) {
  for (std::int32_t i = 0; i < aDescriptor->IndexCount(); ++i)
    TnxBaseIndexEngine::CheckValidBaseFromDescriptor(aDescriptor->IndexDescriptor(i));
}

void TnxBaseIndicesEngine::CheckValidBaseFromDescriptor(TnxBaseIndicesDescriptor* aDescriptor) {
  if (!aDescriptor) return;
  const TnxClass* cls = nullptr;
  TnxIndicesEngineFactory f{};
  if (!GetList().Find(aDescriptor->IndicesEngine(), cls, f)) RaiseUnknownIndices(aDescriptor->IndicesEngine());
  if (f.CheckValidDescriptor) f.CheckValidDescriptor(aDescriptor);
}

std::unique_ptr<TnxBaseIndicesEngine> TnxBaseIndicesEngine::CreateEngine(TnxBaseIndicesDescriptor* aDescriptor,
                                                                         const TnxBlockAccessList& aFiles,
                                                                         bool aAllowExisting,
                                                                         TnxBaseTransaction* aTrans,
                                                                         TnxBaseRecordEngine* aRecordEngine) {
  if (!aDescriptor) return nullptr;
  const TnxClass* cls = nullptr;
  TnxIndicesEngineFactory f{};
  if (!GetList().Find(aDescriptor->IndicesEngine(), cls, f) || !f.Create)
    RaiseUnknownIndices(aDescriptor->IndicesEngine());
  return f.Create(aDescriptor, aAllowExisting, aTrans, aRecordEngine, aFiles);
}

std::unique_ptr<TnxBaseIndicesEngine> TnxBaseIndicesEngine::CreateEngine(TnxBaseTableDescriptor* aTable,
                                                                         const TnxBlockAccessList& aFiles,
                                                                         bool aAllowExisting,
                                                                         TnxBaseTransaction* aTrans,
                                                                         TnxBaseRecordEngine* aRecordEngine) {
  return CreateEngine(aTable ? aTable->IndicesDescriptor() : nullptr, aFiles, aAllowExisting, aTrans, aRecordEngine);
}

TnxBaseIndicesEngine::TnxBaseIndicesEngine(TnxBaseIndicesDescriptor* aDescriptor, TnxBaseTransaction*,
                                           TnxBaseRecordEngine* aRecordEngine, const TnxBlockAccessList& aFiles)
    : TnxBaseSubEngine(aDescriptor, !aFiles.empty() && aFiles[0]->File() ? aFiles[0]->File()->Version() : 0),
      biseDescriptor(aDescriptor),
      biseFiles(aFiles),
      biseRecordEngine(aRecordEngine) {
  try {
    for (std::int32_t i = 0; i < aDescriptor->IndexCount(); ++i) CreateIndexEngine(aDescriptor->IndexDescriptor(i));
    AllocKeys();
  } catch (...) {
    FreeKeys();
    while (!biseIndices.empty()) biseIndices.pop_back();
    throw;
  }
}

TnxBaseIndicesEngine::~TnxBaseIndicesEngine() {
  FreeKeys();
  while (!biseIndices.empty()) biseIndices.pop_back();
}

void TnxBaseIndicesEngine::CreateIndexEngine(TnxIndexDescriptor* aIndexDescriptor) {
  std::unique_ptr<TnxBaseKeyEngine> key = TnxBaseKeyEngine::CreateFor(aIndexDescriptor->KeyDescriptor());
  std::unique_ptr<TnxBaseIndexEngine> e = TnxBaseIndexEngine::CreateEngine(this, std::move(key), aIndexDescriptor);
  if (e->NLSVersionChanged()) biseNLSVersionChanged = true;
  if (e->ContainsExtended()) biseContainsExtended = true;
  biseIndices.push_back(std::move(e));
}

void TnxBaseIndicesEngine::AllocKeys() {
  FreeKeys();
  std::size_t n = biseIndices.size();
  biseNewKeys.assign(n, nullptr);
  biseOldKeys.assign(n, nullptr);
  biseKeysAllocated = true;
  for (std::size_t i = 0; i < n; ++i) {
    biseNewKeys[i] = biseIndices[i]->KeyEngine()->AllocKey();
    biseOldKeys[i] = biseIndices[i]->KeyEngine()->AllocKey();
  }
  biseNewKeysValid.assign(n, false);
  biseOldKeysValid.assign(n, false);
  biseComp.assign(n, 0);
}

void TnxBaseIndicesEngine::FreeKeys() {
  if (!biseKeysAllocated) return;
  for (std::size_t i = 0; i < biseNewKeys.size(); ++i) {
    TnxBaseKeyEngine* k = i < biseIndices.size() ? biseIndices[i]->KeyEngine() : nullptr;
    if (k) {
      if (biseNewKeys[i]) k->FreeKey(biseNewKeys[i]);
      if (biseOldKeys[i]) k->FreeKey(biseOldKeys[i]);
    }
  }
  biseNewKeys.clear();
  biseOldKeys.clear();
  biseKeysAllocated = false;
}

std::unique_ptr<TnxBaseBulkBuilder> TnxBaseIndicesEngine::CreateBulkBuilder(TnxBaseTransaction* aTrans) {
  if (biseIndices.empty()) return nullptr;
  if (biseIndices.size() == 1) return biseIndices[0]->CreateBulkBuilder(aTrans);
  std::vector<TnxBaseIndexEngine*> all;
  for (auto& e : biseIndices) all.push_back(e.get());
  return std::make_unique<TnxBulkBuilderHub>(aTrans, all);
}

void TnxBaseIndicesEngine::AddIndex(TnxBaseTransaction* aTrans, std::int32_t aIndex) {
  if (biseDescriptor->IndexCount() != aIndex + 1 || biseDescriptor->IndexCount() != IndexCount() + 1)
    RaiseIndexOutOfRange(aIndex);
  FreeKeys();
  try {
    CreateIndexEngine(biseDescriptor->IndexDescriptor(aIndex));
    IndexAdded(aTrans, aIndex);
  } catch (...) {
    if (IndexCount() > aIndex) biseIndices.pop_back();
    AllocKeys();
    throw;
  }
  AllocKeys();
}

void TnxBaseIndicesEngine::RemoveIndex(TnxBaseTransaction* aTrans, std::int32_t aIndex) {
  if (aIndex < 0 || aIndex >= IndexCount() || biseDescriptor->IndexCount() != IndexCount() - 1)
    RaiseIndexOutOfRange(aIndex);
  biseIndices[static_cast<std::size_t>(aIndex)]->DeleteAllKeys(aTrans);
  IndexRemoved(aTrans, aIndex);
  FreeKeys();
  biseIndices.erase(biseIndices.begin() + aIndex);
  for (std::size_t i = static_cast<std::size_t>(aIndex); i < biseIndices.size(); ++i)
    biseIndices[i]->SetIndexNumber(static_cast<std::int32_t>(i));
  AllocKeys();
}

TnxBlockAccess* TnxBaseIndicesEngine::biseGetFile(std::int32_t aInx) const {
  if (aInx < 0 || static_cast<std::size_t>(aInx) >= biseFiles.size())
    throw EnxBaseIndicesEngineException(DBIERR_INVALIDPARAM, std::string("The table has no file %d"), TVarRecs{aInx});
  return biseFiles[static_cast<std::size_t>(aInx)];
}

TnxBaseIndexEngine* TnxBaseIndicesEngine::biseGetIndex(std::int32_t aInx) const {
  if (aInx < 0 || aInx >= IndexCount()) RaiseIndexOutOfRange(aInx);
  return biseIndices[static_cast<std::size_t>(aInx)].get();
}

TnxErrorCode TnxBaseIndicesEngine::InsertKeys(TnxBaseTransaction* aTrans, const std::uint8_t* aRecord,
                                              std::int64_t aRefNr, TnxBaseIndexPath* aPath) {
  TnxErrorCode result = 0;
  std::int32_t i = 0;
  // Which indices took their key, for the undo after a refusal: bits of a word for up to 64
  // indices (every record of a run would otherwise allocate for them), a vector beyond.
  std::uint64_t insertedBits = 0;
  std::vector<bool> insertedMore;
  if (biseIndices.size() > 64) insertedMore.assign(biseIndices.size(), false);
  auto markInserted = [&](std::int32_t aIndex) {
    if (aIndex < 64) insertedBits |= std::uint64_t(1) << aIndex;
    else insertedMore[static_cast<std::size_t>(aIndex)] = true;
  };
  auto wasInserted = [&](std::int32_t aIndex) {
    if (aIndex < 64) return ((insertedBits >> aIndex) & 1) != 0;
    return static_cast<bool>(insertedMore[static_cast<std::size_t>(aIndex)]);
  };
  {
    // The indices fetch their header blocks once for the record, not once each.
    std::optional<TnxSharedIndexHeaders> shared;
    if (aTrans && IndexCount() > 1 && !TnxSharedIndexHeaders::For(this, aTrans)) {
      shared.emplace(this, aTrans);
      shared->SetOneChangeEach();
    }
    for (; i < IndexCount(); ++i) {
      TnxBaseIndexEngine* e = biseIndices[static_cast<std::size_t>(i)].get();
      std::uint8_t* key = biseNewKeys[static_cast<std::size_t>(i)];
      TnxErrorCode c = e->KeyEngine()->BuildKey(aRecord, key, false, aRefNr);
      if (c == 1) continue;
      if (c == 0) {
        if (e->InsertKey(aTrans, key, aPath, aRefNr)) {
          markInserted(i);
          continue;
        }
        shared.reset();
        c = e->GetKeyError(etInsert, key, aRefNr);
      }
      result = c;
      break;
    }
  }
  if (result == 0) return 0;
  // Undo what was inserted; an undo that fails leaves the transaction only to be rolled back.
  for (std::int32_t j = i - 1; j >= 0; --j) {
    if (!wasInserted(j)) continue;
    TnxBaseIndexEngine* e = biseIndices[static_cast<std::size_t>(j)].get();
    bool ok = false;
    try {
      ok = e->DeleteKey(aTrans, biseNewKeys[static_cast<std::size_t>(j)], nullptr, aRefNr);
    } catch (...) {
      aTrans->MarkCorrupted();
      throw;
    }
    if (!ok) {
      aTrans->MarkCorrupted();
      break;
    }
  }
  return result;
}

TnxErrorCode TnxBaseIndicesEngine::DeleteKeys(TnxBaseTransaction* aTrans, const std::uint8_t* aRecord,
                                              std::int64_t aRefNr, TnxBaseIndexPath* aPath) {
  // As for an insert: the header blocks once for the record, let go before a key's error is built.
  // The scope's room is set up only where a scope is made: an empty optional of it was zeroed
  // for every record, a string store of 176 bytes that took about 4 % of a DELETE of many rows.
  if (aTrans && IndexCount() > 1 && !TnxSharedIndexHeaders::For(this, aTrans)) {
    std::optional<TnxSharedIndexHeaders> shared;
    shared.emplace(this, aTrans);
    // Each index loses one key: no way is kept for a next change (made and freed per key and index).
    shared->SetOneChangeEach();
    return DeleteKeysIn(aTrans, aRecord, aRefNr, aPath, &shared);
  }
  return DeleteKeysIn(aTrans, aRecord, aRefNr, aPath, nullptr);
}

TnxErrorCode TnxBaseIndicesEngine::DeleteKeysIn(TnxBaseTransaction* aTrans, const std::uint8_t* aRecord,
                                                std::int64_t aRefNr, TnxBaseIndexPath* aPath,
                                                std::optional<TnxSharedIndexHeaders>* aShared) {
  auto letGo = [&] {
    if (aShared) aShared->reset();
  };
  for (std::int32_t i = 0; i < IndexCount(); ++i) {
    TnxBaseIndexEngine* e = biseIndices[static_cast<std::size_t>(i)].get();
    std::uint8_t* key = biseOldKeys[static_cast<std::size_t>(i)];
    TnxErrorCode c = e->KeyEngine()->BuildKey(aRecord, key, false, aRefNr);
    if (c == 1) continue;
    if (c == 0) {
      bool ok;
      try {
        ok = e->DeleteKey(aTrans, key, aPath, aRefNr);
      } catch (...) {
        aTrans->MarkCorrupted();
        throw;
      }
      if (ok) continue;
      letGo();
      c = e->GetKeyError(etDelete, key, aRefNr);
    }
    letGo();
    aTrans->MarkCorrupted();
    return c;
  }
  return 0;
}

TnxErrorCode TnxBaseIndicesEngine::UpdateKeys(TnxBaseTransaction* aTrans, const std::uint8_t* aOldRecord,
                                              const std::uint8_t* aNewRecord, std::int64_t aOldRefNr,
                                              std::int64_t aNewRefNr, TnxBaseIndexPath* aPath) {
  TnxErrorCode result = 0;
  // As for an insert: the header blocks once for the record, let go before a key's error is built
  // and the indices already changed are restored.
  std::optional<TnxSharedIndexHeaders> shared;
  if (aTrans && IndexCount() > 1 && !TnxSharedIndexHeaders::For(this, aTrans)) {
    shared.emplace(this, aTrans);
    shared->SetOneRecord();
  }
  for (std::int32_t i = 0; i < IndexCount() && result == 0; ++i) {
    std::size_t u = static_cast<std::size_t>(i);
    TnxBaseIndexEngine* e = biseIndices[u].get();
    TnxBaseKeyEngine* k = e->KeyEngine();
    // An index whose key fields the change left alone keeps its entry: nothing to build or move.
    if (aOldRefNr == aNewRefNr && k->RecordsGiveSameKey(aOldRecord, aNewRecord)) {
      biseComp[u] = 0;
      continue;
    }
    TnxErrorCode c = k->BuildKey(aOldRecord, biseOldKeys[u], false, aOldRefNr);
    biseOldKeysValid[u] = c == 0;
    if (c == 1) c = 0;
    if (c == 0) {
      c = k->BuildKey(aNewRecord, biseNewKeys[u], false, aNewRefNr);
      biseNewKeysValid[u] = c == 0;
      if (c == 1) c = 0;
    } else {
      biseNewKeysValid[u] = false;
    }
    if (c != 0) {
      result = c;
      break;
    }
    if (biseOldKeysValid[u] != biseNewKeysValid[u])
      biseComp[u] = 1;
    else if (biseOldKeysValid[u])
      biseComp[u] = k->CompareKey(biseOldKeys[u], biseNewKeys[u], 0, 0);
    else
      biseComp[u] = 0;
    if (biseComp[u] == 0 && biseOldKeysValid[u])
      biseComp[u] = aNewRefNr < aOldRefNr ? -1 : (aNewRefNr > aOldRefNr ? 1 : 0);
    if (biseComp[u] == 0) continue;
    try {
      // A key that moves among the neighbours of its own leaf (an extent moved a little) is
      // rewritten there: a removal and an insertion would each search the tree and change the
      // leaf, the removal also closing the window that the insertion opens again.
      // A key that moves farther has its old entry removed on the leaf that search found, where
      // that leaf alone changes: only the insertion then searches the tree again.
      bool oldRemoved = false;
      if (biseOldKeysValid[u] && biseNewKeysValid[u] && aOldRefNr == aNewRefNr &&
          e->ChangeKeyInPlace(aTrans, biseOldKeys[u], biseNewKeys[u], aPath, aNewRefNr, &oldRemoved))
        continue;
      if (biseOldKeysValid[u] && !oldRemoved && !e->DeleteKey(aTrans, biseOldKeys[u], aPath, aOldRefNr)) {
        shared.reset();
        result = e->GetKeyError(etModifyDelete, biseOldKeys[u], aOldRefNr);
        aTrans->MarkCorrupted();
        break;
      }
      if (biseNewKeysValid[u] && !e->InsertKey(aTrans, biseNewKeys[u], aPath, aNewRefNr)) {
        shared.reset();
        result = e->GetKeyError(etModifyInsert, biseNewKeys[u], aNewRefNr);
        // Restore indices i down to 0; the first restoring step that fails ends it.
        for (std::int32_t j = i; j >= 0; --j) {
          std::size_t v = static_cast<std::size_t>(j);
          if (biseComp[v] == 0) continue;
          TnxBaseIndexEngine* r = biseIndices[v].get();
          bool ok = true;
          if (j != i && biseNewKeysValid[v]) ok = r->DeleteKey(aTrans, biseNewKeys[v], nullptr, aNewRefNr);
          if (ok && biseOldKeysValid[v]) ok = r->InsertKey(aTrans, biseOldKeys[v], nullptr, aOldRefNr);
          if (!ok) {
            aTrans->MarkCorrupted();
            break;
          }
        }
        break;
      }
    } catch (...) {
      aTrans->MarkCorrupted();
      throw;
    }
  }
  return result;
}

// ---- Index engine --------------------------------------------------------------------------------------

TnxEngineRegistry<TnxIndexEngineFactory>& TnxBaseIndexEngine::GetList() {
  nxRegisterStandardIndexEngines();
  return IndexRegistryRaw();
}

void TnxBaseIndexEngine::RegisterEngine(const TnxClass& aClass, const TnxIndexEngineFactory& aFactory,
                                        const std::string& aName) {
  nxRegisterStandardIndexEngines();
  IndexRegistryRaw().Register(aClass, aFactory, aName);
}

void TnxBaseIndexEngine::UnregisterEngine(const TnxClass& aClass) { IndexRegistryRaw().Unregister(aClass); }

void TnxBaseIndexEngine::CheckValidDescriptor(TnxIndexDescriptor* aIndexDescriptor) {
  TnxBaseKeyEngine::CheckValidBaseFromDescriptor(aIndexDescriptor->KeyDescriptor());
}

void TnxBaseIndexEngine::CheckValidBaseFromDescriptor(TnxIndexDescriptor* aIndexDescriptor) {
  const TnxClass* cls = nullptr;
  TnxIndexEngineFactory f{};
  if (!GetList().Find(aIndexDescriptor->IndexEngine(), cls, f)) RaiseUnknownIndex(aIndexDescriptor->IndexEngine());
  if (f.CheckValidDescriptor) f.CheckValidDescriptor(aIndexDescriptor);
}

std::unique_ptr<TnxBaseIndexEngine> TnxBaseIndexEngine::CreateEngine(TnxBaseIndicesEngine* aIndicesEngine,
                                                                     std::unique_ptr<TnxBaseKeyEngine> aKeyEngine,
                                                                     TnxIndexDescriptor* aIndexDescriptor) {
  const TnxClass* cls = nullptr;
  TnxIndexEngineFactory f{};
  if (!GetList().Find(aIndexDescriptor->IndexEngine(), cls, f) || !f.Create)
    RaiseUnknownIndex(aIndexDescriptor->IndexEngine());
  return f.Create(aIndicesEngine, aIndexDescriptor, std::move(aKeyEngine));
}

TnxBaseIndexEngine::TnxBaseIndexEngine(TnxBaseIndicesEngine* aIndicesEngine, TnxIndexDescriptor* aIndexDescriptor,
                                       std::unique_ptr<TnxBaseKeyEngine> aKeyEngine)
    : TnxBaseSubEngine(aIndexDescriptor, aIndicesEngine->TableVersion()),
      bieIndicesEngine(aIndicesEngine),
      bieKeyEngine(std::move(aKeyEngine)),
      bieIndexFile(aIndicesEngine->biseGetFile(aIndexDescriptor->FileNumber())),
      bieIndexNumber(aIndexDescriptor->Number()),
      bieIndexName(aIndexDescriptor->Name()) {
  TnxBaseKeyDescriptor* kd = aIndexDescriptor->KeyDescriptor();
  bool nulls = kd && kd->CanContainNulls();
  bieDups = aIndexDescriptor->Dups() != idNone && !(aIndexDescriptor->Dups() == idNull && !nulls);
  bieDupsNullOnly = aIndexDescriptor->Dups() == idNull && nulls;
  bieKeysAreRefs = dynamic_cast<TnxRefKeyDescriptor*>(kd) != nullptr;
  bieBookmarkHandler = std::make_unique<TnxBookmarkHandler>(bieIndexNumber, bieKeyEngine.get());
  bieMaxFieldCount = bieKeyEngine->MaxFieldCount();
}

TnxBaseIndexEngine::~TnxBaseIndexEngine() {
  // The paths free their keys through this engine's key engine, which is still whole here.
  bieSparePaths.clear();
}

namespace {
// A cursor's read-ahead holds at most 128 entries and an anchor; two such sets cover a statement
// that reads one index through two cursors.
constexpr std::size_t kIndexSparePathsMost = 2 * (128 + 1);
}  // namespace

void TnxBaseIndexEngine::KeepSparePaths(std::vector<std::unique_ptr<TnxBaseIndexPath>>& aPaths) {
  std::vector<std::unique_ptr<TnxBaseIndexPath>> freed;
  {
    std::lock_guard<std::mutex> g(bieSpareLock);
    for (auto& p : aPaths) {
      if (!p) continue;
      if (p->IndexEngine() == this && bieSparePaths.size() < kIndexSparePathsMost) bieSparePaths.push_back(std::move(p));
      else freed.push_back(std::move(p));
    }
  }
  aPaths.clear();
}

void TnxBaseIndexEngine::TakeSparePaths(std::vector<std::unique_ptr<TnxBaseIndexPath>>& aPaths, std::size_t aMost) {
  std::lock_guard<std::mutex> g(bieSpareLock);
  while (aMost > 0 && !bieSparePaths.empty()) {
    aPaths.push_back(std::move(bieSparePaths.back()));
    bieSparePaths.pop_back();
    --aMost;
  }
}

void TnxBaseIndexEngine::SetIndexNumber(std::int32_t aValue) {
  bieIndexNumber = aValue;
  bieBookmarkHandler->SetIndexID(aValue);
}

void TnxBaseIndexEngine::WriteDebugInfo(InxExceptionDataContainer& aContainer) {
  TnxBaseSubEngine::WriteDebugInfo(aContainer);
  aContainer.AddInt64("IndexNumber", bieIndexNumber);
  aContainer.AddString("IndexName", bieIndexName);
  aContainer.AddBoolean("Dups", bieDups);
  aContainer.AddBoolean("DupsNullOnly", bieDupsNullOnly);
  aContainer.AddBoolean("KeysAreRefs", bieKeysAreRefs);
  aContainer.AddObject("KeyEngine", static_cast<InxExceptionData*>(bieKeyEngine.get()), false);
}

std::unique_ptr<TnxBaseIndexHeaderAccess> TnxBaseIndexEngine::CreateHeaderAccess(TnxBaseTransaction* aTrans,
                                                                                 bool aFileMarkDirty,
                                                                                 bool aIndexMarkDirty,
                                                                                 std::int32_t aFieldCount,
                                                                                 std::int32_t aPartialLen) {
  return bieIndicesEngine->CreateHeaderAccess(aTrans, aFileMarkDirty, aIndexMarkDirty, aFieldCount, aPartialLen, this);
}

std::unique_ptr<TnxBaseBulkBuilder> TnxBaseIndexEngine::CreateBulkBuilder(TnxBaseTransaction* aTrans) {
  return std::make_unique<TnxDefaultIndexBulkBuilder>(aTrans, this);
}

TnxErrorCode TnxBaseIndexEngine::GetKeyError(TnxKeyErrorType aErrorType, const std::uint8_t* aKey,
                                             std::int64_t aRefNr) {
  std::string msg = std::string(nxOrgMarker) + "\r\nOperation: " + nxKeyErrorTypeText(aErrorType) + "\r\nFile: \"" +
                    bieIndexFile->fiName() + "\"\r\nIndex: \"" + bieIndexName +
                    "\"\r\nKey: " + bieKeyEngine->KeyAsString(aKey) + "\r\nRefNr: " + std::to_string(aRefNr);
  return EnxBaseException::nxSetMessage(DBIERR_KEYVIOL, msg);
}

bool TnxBaseIndexEngine::FindKeyAndFollowing(TnxBaseTransaction* aTrans, const std::uint8_t* aKey,
                                             std::int32_t aFieldCount, std::int32_t aPartialLen,
                                             TnxBaseIndexPath* aPath, TnxSearchKeyAction aAction,
                                             TnxBaseIndexPath* const* aOut, std::int32_t aMax,
                                             std::int32_t& aFollowing) {
  aFollowing = 0;
  const bool found = FindKey(aTrans, aKey, aFieldCount, aPartialLen, 0, aPath, aAction, nullptr);
  if (found && aPath->IsOnKey()) aFollowing = NextKeysOnLeaf(aTrans, aPath, aOut, aMax);
  return found;
}

}  // namespace korvi
