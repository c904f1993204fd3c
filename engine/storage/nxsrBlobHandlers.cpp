#include "engine/storage/nxsrBlobHandlers.h"

#include <cstring>

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxllSync.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/storage/nxsrTransactions.h"

namespace korvi {

namespace {

constexpr std::uint32_t kWholeBlob = 0xFFFFFFFFu;

// The thread's nested deadline scope, left on every path.
class TDeadlineScope {
 public:
  TDeadlineScope() { nxTimeoutNestingEnter(); }
  ~TDeadlineScope() { nxTimeoutNestingLeave(); }
  TDeadlineScope(const TDeadlineScope&) = delete;
  TDeadlineScope& operator=(const TDeadlineScope&) = delete;
};

// The BLOB number of a BLOB field of a record buffer (0 when null).
bool ReadBlobField(TnxFieldsDescriptor* aFields, const std::uint8_t* aRecord, std::int32_t aField,
                   std::int64_t& aBlobNr) {
  aBlobNr = 0;
  if (aFields->IsRecordFieldNull(aField, aRecord)) return false;
  const TnxFieldDescriptor* f = aFields->FieldDescriptor(aField);
  std::uint8_t v[8] = {};
  if (f->Length() <= 0 || f->Length() > 8)
    throw EnxBlobHandlerException(DBIERR_BLOBERROR, std::string("Field %d cannot hold a BLOB number"),
                                  TVarRecs{aField});
  bool isNull = false;
  aFields->GetRecordField(aField, aRecord, isNull, v);
  aBlobNr = nxGetInt64(v);
  return true;
}

// Walks the BLOB fields of a record: the first code other than 0 stops the walk, an exception
// becomes its code, and any failure marks the transaction corrupted.
template <class Step>
TnxErrorCode WalkBlobFields(TnxStorageServerObject& aSelf, TnxBaseTransaction* aTrans,
                            const std::vector<std::int32_t>& aFields, Step aStep) {
  TnxErrorCode code = 0;
  try {
    for (std::int32_t f : aFields) {
      code = aStep(f);
      if (code != 0) break;
    }
  } catch (const std::exception& e) {
    code = aSelf.asoConvertException(e);
    if (code == 0) code = DBIERR_BLOBERROR;
  }
  if (code != 0 && aTrans) aTrans->MarkCorrupted();
  return code;
}

std::vector<std::int32_t> BlobFieldsOf(TnxFieldsDescriptor* aFields) {
  std::vector<std::int32_t> list;
  if (aFields) aFields->HasBlobFields(&list);
  return list;
}

}  // namespace

// ---- Server object bases ----------------------------------------------------------------------------

TnxErrorCode TnxStorageServerObject::asoConvertException(const std::exception& E) { return nxConvertException(E); }

TnxBlobLinkRead TnxBaseBlobLinkHandler::ReadMethod() {
  return [this](const std::string& aTableName, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                TStream& aStream) { return BlobLinkRead(aTableName, aBlobNr, aOffset, aLen, aStream); };
}

TnxBlobLinkGetLength TnxBaseBlobLinkHandler::LengthMethod() {
  return [this](const std::string& aTableName, std::int64_t aBlobNr, std::uint32_t& aLength) {
    return BlobLinkGetLength(aTableName, aBlobNr, aLength);
  };
}

TnxErrorCode TnxBaseBlobHandler::BlobReadWithLength(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, bool aReadOld,
                                                    std::int64_t aBlobNr, TStream& aStream, std::uint32_t& aLength) {
  aLength = 0;
  TnxErrorCode r = BlobGetLength(aTrans, aFieldNo, aReadOld, aBlobNr, aLength);
  if (r == 0 && aLength != 0) r = BlobRead(aTrans, aFieldNo, aReadOld, aBlobNr, 0, aLength, aStream);
  return r;
}

TnxErrorCode TnxBaseBlobHandler::BlobCreateWith(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::uint32_t aLen,
                                                const void* aBlob, std::int64_t& aBlobNr) {
  TnxErrorCode r = BlobCreate(aTrans, aFieldNo, aBlobNr);
  if (r == 0 && aLen > 0) r = BlobWrite(aTrans, aFieldNo, aBlobNr, 0, aLen, aBlob);
  return r;
}

// ---- Null handler -----------------------------------------------------------------------------------

TnxErrorCode TnxNullBlobHandler::NotSupported() {
  return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED,
                                        std::string("Operation not supported by TnxNullBlobHandler"));
}

TnxErrorCode TnxNullBlobHandler::BlobCreate(TnxBaseTransaction*, std::int32_t, std::int64_t&) { return NotSupported(); }
TnxErrorCode TnxNullBlobHandler::BlobCreateFile(TnxBaseTransaction*, std::int32_t, const std::string&, std::int64_t&) {
  return NotSupported();
}
TnxErrorCode TnxNullBlobHandler::BlobCreateLink(TnxBaseTransaction*, std::int32_t, const std::string&, std::int64_t,
                                                std::int64_t&) {
  return NotSupported();
}
TnxErrorCode TnxNullBlobHandler::BlobDelete(TnxBaseTransaction*, std::int32_t, std::int64_t) { return NotSupported(); }
TnxErrorCode TnxNullBlobHandler::BlobFree(TnxBaseTransaction*, std::int32_t, std::int64_t, bool&) {
  return NotSupported();
}
TnxErrorCode TnxNullBlobHandler::BlobTruncate(TnxBaseTransaction*, std::int32_t, std::int64_t, std::uint32_t) {
  return NotSupported();
}
TnxErrorCode TnxNullBlobHandler::BlobWrite(TnxBaseTransaction*, std::int32_t, std::int64_t, std::uint32_t,
                                           std::uint32_t, const void*) {
  return NotSupported();
}
TnxErrorCode TnxNullBlobHandler::BlobGetLength(TnxBaseTransaction*, std::int32_t, bool, std::int64_t, std::uint32_t&) {
  return NotSupported();
}
bool TnxNullBlobHandler::BlobIsLink(TnxBaseTransaction*, std::int32_t, std::int64_t, std::string& aSrcTableName,
                                    std::int64_t&) {
  aSrcTableName.clear();
  return false;
}
TnxErrorCode TnxNullBlobHandler::BlobRead(TnxBaseTransaction*, std::int32_t, bool, std::int64_t, std::uint32_t,
                                          std::uint32_t, TStream&) {
  return NotSupported();
}
TnxErrorCode TnxNullBlobHandler::BlobModified(TnxBaseTransaction*, std::int32_t, std::int64_t, bool&) {
  return NotSupported();
}

// ---- Passthrough handler ------------------------------------------------------------------------------

TnxPassthroughBlobHandler::TnxPassthroughBlobHandler(TnxStorageServerObject* aParent, TnxBaseBlobEngine* aBlobEngine,
                                                     TnxBaseBlobLinkHandler* aBlobLinkHandler,
                                                     TnxFieldsDescriptor* aFieldsDescriptor)
    : TnxBaseBlobHandler(aParent),
      ptbhBlobEngine(aBlobEngine),
      ptbhBlobLinkHandler(aBlobLinkHandler),
      ptbhFieldsDescriptor(aFieldsDescriptor),
      ptbhBlobFields(BlobFieldsOf(aFieldsDescriptor)) {}

TnxErrorCode TnxPassthroughBlobHandler::BlobCreate(TnxBaseTransaction* aTrans, std::int32_t, std::int64_t& aBlobNr) {
  ptbhBlobEngine->AddBlob(aTrans, aBlobNr);
  return 0;
}

TnxErrorCode TnxPassthroughBlobHandler::BlobCreateWith(TnxBaseTransaction* aTrans, std::int32_t, std::uint32_t aLen,
                                                       const void* aBlob, std::int64_t& aBlobNr) {
  // The engine lays a BLOB that one segment holds out at once.
  ptbhBlobEngine->AddBlobWith(aTrans, aBlobNr, aLen, aBlob);
  return 0;
}

TnxErrorCode TnxPassthroughBlobHandler::BlobCreateFile(TnxBaseTransaction* aTrans, std::int32_t,
                                                       const std::string& aFileName, std::int64_t& aBlobNr) {
  ptbhBlobEngine->AddFileBlob(aTrans, aFileName, aBlobNr);
  return 0;
}

TnxErrorCode TnxPassthroughBlobHandler::BlobCreateLink(TnxBaseTransaction* aTrans, std::int32_t,
                                                       const std::string& aTableName, std::int64_t aTableBlobNr,
                                                       std::int64_t& aBlobNr) {
  ptbhBlobEngine->AddBlobLink(aTrans, aTableName, aTableBlobNr, aBlobNr);
  return 0;
}

TnxErrorCode TnxPassthroughBlobHandler::BlobDelete(TnxBaseTransaction* aTrans, std::int32_t, std::int64_t aBlobNr) {
  ptbhBlobEngine->DeleteBlob(aTrans, aBlobNr);
  return 0;
}

TnxErrorCode TnxPassthroughBlobHandler::BlobFree(TnxBaseTransaction* aTrans, std::int32_t, std::int64_t aBlobNr,
                                                 bool& aBlobDeleted) {
  aBlobDeleted = ptbhBlobEngine->FreeBlob(aTrans, aBlobNr);
  return 0;
}

TnxErrorCode TnxPassthroughBlobHandler::BlobTruncate(TnxBaseTransaction* aTrans, std::int32_t, std::int64_t aBlobNr,
                                                     std::uint32_t aBlobLength) {
  ptbhBlobEngine->Truncate(aTrans, aBlobNr, aBlobLength);
  return 0;
}

TnxErrorCode TnxPassthroughBlobHandler::BlobWrite(TnxBaseTransaction* aTrans, std::int32_t, std::int64_t aBlobNr,
                                                  std::uint32_t aOffset, std::uint32_t aLen, const void* aBlob) {
  ptbhBlobEngine->Write(aTrans, aBlobNr, aOffset, aLen, aBlob);
  return 0;
}

TnxErrorCode TnxPassthroughBlobHandler::BlobGetLength(TnxBaseTransaction* aTrans, std::int32_t, bool aReadOld,
                                                      std::int64_t aBlobNr, std::uint32_t& aLength) {
  if (aReadOld)
    return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED,
                                          std::string("%s with aReadOld = True is not supported by %s"),
                                          TVarRecs{std::string("BlobGetLength"), std::string(ClassType().Name)});
  return ptbhBlobEngine->GetBlobLength(
      aTrans, aBlobNr, ptbhBlobLinkHandler ? ptbhBlobLinkHandler->LengthMethod() : TnxBlobLinkGetLength(), aLength);
}

bool TnxPassthroughBlobHandler::BlobIsLink(TnxBaseTransaction* aTrans, std::int32_t, std::int64_t aBlobNr,
                                           std::string& aSrcTableName, std::int64_t& aSrcTableBlobNr) {
  aSrcTableName.clear();
  return ptbhBlobEngine->IsBlobLink(aTrans, aBlobNr, aSrcTableName, aSrcTableBlobNr);
}

TnxErrorCode TnxPassthroughBlobHandler::BlobRead(TnxBaseTransaction* aTrans, std::int32_t, bool aReadOld,
                                                 std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                                                 TStream& aStream) {
  if (aReadOld)
    return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED,
                                          std::string("%s with aReadOld = True is not supported by %s"),
                                          TVarRecs{std::string("BlobRead"), std::string(ClassType().Name)});
  return ptbhBlobEngine->Read(aTrans, aBlobNr, aOffset, aLen,
                              ptbhBlobLinkHandler ? ptbhBlobLinkHandler->ReadMethod() : TnxBlobLinkRead(), aStream);
}

TnxErrorCode TnxPassthroughBlobHandler::BlobReadWithLength(TnxBaseTransaction* aTrans, std::int32_t aFieldNo,
                                                           bool aReadOld, std::int64_t aBlobNr, TStream& aStream,
                                                           std::uint32_t& aLength) {
  if (aReadOld) return TnxBaseBlobHandler::BlobReadWithLength(aTrans, aFieldNo, aReadOld, aBlobNr, aStream, aLength);
  return ptbhBlobEngine->ReadWithLength(
      aTrans, aBlobNr, ptbhBlobLinkHandler ? ptbhBlobLinkHandler->LengthMethod() : TnxBlobLinkGetLength(),
      ptbhBlobLinkHandler ? ptbhBlobLinkHandler->ReadMethod() : TnxBlobLinkRead(), aStream, aLength);
}

TnxErrorCode TnxPassthroughBlobHandler::BlobModified(TnxBaseTransaction*, std::int32_t, std::int64_t, bool&) {
  return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, std::string("%s not supported by %s"),
                                        TVarRecs{std::string("BlobModified"), std::string(ClassType().Name)});
}

bool TnxPassthroughBlobHandler::HoldsBlobs(const std::uint8_t* aRecord) const {
  for (std::int32_t f : ptbhBlobFields) {
    std::int64_t nr = 0;
    if (ReadBlobField(ptbhFieldsDescriptor, aRecord, f, nr) && nr != 0) return true;
  }
  return false;
}

TnxErrorCode TnxPassthroughBlobHandler::AfterDelete(TnxBaseTransaction* aTrans, const std::uint8_t* aRecord) {
  return WalkBlobFields(*this, aTrans, ptbhBlobFields, [&](std::int32_t f) -> TnxErrorCode {
    std::int64_t nr = 0;
    if (ReadBlobField(ptbhFieldsDescriptor, aRecord, f, nr) && nr != 0) ptbhBlobEngine->DeleteBlob(aTrans, nr);
    return 0;
  });
}

// ---- Caching handler: the shared dictionary ----------------------------------------------------------------

namespace {
std::mutex gCacheDictLock;
std::unique_ptr<TnxDataDictionary> gCacheDict;

std::unique_ptr<TnxDataDictionary> BuildCacheDictionary() {
  auto d = std::make_unique<TnxDataDictionary>();
  // No sequential-access index: the one index is the key of the BLOB number.
  d->RemoveIndicesDescriptor();
  TnxFieldsDescriptor* f = d->FieldsDescriptor();
  f->AddField("BlobNr", "", nxtInt64, 0, 0, true);
  f->AddField("BlobStateInfo", "", nxtByte, 0, 0, true);
  f->AddField("CachedBlob", "", nxtBlob, 0, 0, false);
  f->AddField("FieldNo", "", nxtInt32, 0, 0, true);
  TnxMainIndicesDescriptor* ind = d->AddIndicesDescriptor();
  TnxIndexDescriptor* idx = ind->AddIndex("Default", 0, idNone, "");
  auto* key = dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
  if (!key) throw EnxBlobHandlerException(DBIERR_BLOBERROR, std::string("The BLOB cache needs a composite key"));
  key->Add(0);
  d->AddBlobDescriptor();
  return d;
}
}  // namespace

TnxDataDictionary* TnxCachingBlobHandler::CacheDictionary() {
  std::lock_guard<std::mutex> g(gCacheDictLock);
  if (!gCacheDict) {
    try {
      gCacheDict = BuildCacheDictionary();
    } catch (...) {
      // The half-built dictionary is gone with its owner; the next handler tries again.
      gCacheDict.reset();
    }
  }
  return gCacheDict.get();
}

// ---- Caching handler: cache entries ---------------------------------------------------------------------

TnxCachingBlobHandler::TnxCachingBlobHandler(TnxBlobHandlerCursor* aOwner, TnxStorageServerObject* aParent,
                                             TnxBaseBlobEngine* aBlobEngine, TnxBaseBlobLinkHandler* aBlobLinkHandler,
                                             TnxFieldsDescriptor* aFieldsDescriptor)
    : TnxBaseBlobHandler(aParent),
      cbhOwner(aOwner),
      cbhBlobEngine(aBlobEngine),
      cbhBlobLinkHandler(aBlobLinkHandler),
      cbhFieldsDescriptor(aFieldsDescriptor),
      cbhBlobFields(BlobFieldsOf(aFieldsDescriptor)) {
  CacheDictionary();
}

TnxCachingBlobHandler::~TnxCachingBlobHandler() {
  cbhCacheRecord.clear();
  cbhCache.reset();
}

TnxErrorCode TnxCachingBlobHandler::EnsureCache() {
  if (cbhCache) return 0;
  TnxDataDictionary* d = CacheDictionary();
  if (!d)
    return EnxBaseException::nxSetMessage(DBIERR_BLOBERROR, std::string("The BLOB cache of the cursor cannot be made"));
  std::unique_ptr<TnxBlobHandlerCursor> c;
  if (TnxErrorCode code = cbhOwner->CreateResultSet(d, c)) return code;
  if (!c)
    return EnxBaseException::nxSetMessage(DBIERR_BLOBERROR, std::string("The BLOB cache of the cursor cannot be made"));
  if (TnxErrorCode code = c->SwitchToIndex("Default", 0, false)) return code;
  cbhCacheRecord.assign(static_cast<std::size_t>(d->FieldsDescriptor()->RecordLength()), 0);
  d->FieldsDescriptor()->InitRecord(cbhCacheRecord.data());
  cbhCache = std::move(c);
  return 0;
}

bool TnxCachingBlobHandler::LookUp(std::int64_t aBlobNr, TEntry& aEntry) {
  aEntry = TEntry();
  if (!cbhCache) return false;
  TnxFieldsDescriptor* f = CacheDictionary()->FieldsDescriptor();
  std::uint8_t* rec = cbhCacheRecord.data();
  std::uint8_t key[8];
  nxPutInt64(key, aBlobNr);
  f->SetRecordField(cfBlobNr, rec, key);
  if (cbhCache->RecordGetForKey(1, 0, false, rec, rec, true, true) != 0) return false;
  bool isNull = false;
  std::uint8_t state = 0;
  f->GetRecordField(cfBlobStateInfo, rec, isNull, &state);
  aEntry.State = static_cast<TnxBlobStateInfo>(state);
  std::uint8_t copy[8] = {};
  f->GetRecordField(cfCachedBlob, rec, isNull, copy);
  aEntry.Copy = isNull ? 0 : nxGetInt64(copy);
  std::uint8_t field[4] = {};
  f->GetRecordField(cfFieldNo, rec, isNull, field);
  aEntry.FieldNo = static_cast<std::int32_t>(nxGetCardinal(field));
  return true;
}

TnxErrorCode TnxCachingBlobHandler::Add(std::int32_t aFieldNo, TnxBlobStateInfo aState, std::int64_t aCopy,
                                        std::int64_t aBlobNr) {
  if (TnxErrorCode code = EnsureCache()) return code;
  TnxFieldsDescriptor* f = CacheDictionary()->FieldsDescriptor();
  std::uint8_t* rec = cbhCacheRecord.data();
  std::uint8_t nr[8], copy[8], field[4];
  std::uint8_t state = aState;
  nxPutInt64(nr, aBlobNr);
  nxPutInt64(copy, aCopy);
  nxPutCardinal(field, static_cast<std::uint32_t>(aFieldNo));
  f->SetRecordField(cfBlobNr, rec, nr);
  f->SetRecordField(cfBlobStateInfo, rec, &state);
  f->SetRecordField(cfCachedBlob, rec, aCopy == 0 ? nullptr : copy);
  f->SetRecordField(cfFieldNo, rec, field);
  return cbhCache->RecordInsert(rec);
}

TnxErrorCode TnxCachingBlobHandler::Remove() {
  if (!cbhCache) return EnxBaseException::nxSetMessage(DBIERR_BLOBERROR, std::string("The BLOB cache holds no entry"));
  return cbhCache->RecordDelete();
}

TnxErrorCode TnxCachingBlobHandler::StateError(const char* aOperation, std::int64_t aBlobNr) {
  return EnxBaseException::nxSetMessage(DBIERR_BLOBERROR,
                                        std::string("General BLOB error. [%s of BLOB %d is not possible in its state]"),
                                        TVarRecs{std::string(aOperation), static_cast<long long>(aBlobNr)});
}

TnxErrorCode TnxCachingBlobHandler::ReadField(const std::uint8_t* aRecord, std::int32_t aField, bool& aIsNull,
                                              std::int64_t& aBlobNr) const {
  aIsNull = !ReadBlobField(cbhFieldsDescriptor, aRecord, aField, aBlobNr);
  return 0;
}

// ---- Caching handler: BLOB operations -------------------------------------------------------------------

TnxErrorCode TnxCachingBlobHandler::BlobCreate(TnxBaseTransaction* aTrans, std::int32_t aFieldNo,
                                               std::int64_t& aBlobNr) {
  TDeadlineScope scope;
  cbhBlobEngine->AddBlob(aTrans, aBlobNr);
  return Add(aFieldNo, bsiCreated, 0, aBlobNr);
}

TnxErrorCode TnxCachingBlobHandler::BlobCreateFile(TnxBaseTransaction* aTrans, std::int32_t aFieldNo,
                                                   const std::string& aFileName, std::int64_t& aBlobNr) {
  TDeadlineScope scope;
  cbhBlobEngine->AddFileBlob(aTrans, aFileName, aBlobNr);
  return Add(aFieldNo, bsiCreated, 0, aBlobNr);
}

TnxErrorCode TnxCachingBlobHandler::BlobCreateLink(TnxBaseTransaction* aTrans, std::int32_t aFieldNo,
                                                   const std::string& aTableName, std::int64_t aTableBlobNr,
                                                   std::int64_t& aBlobNr) {
  TDeadlineScope scope;
  cbhBlobEngine->AddBlobLink(aTrans, aTableName, aTableBlobNr, aBlobNr);
  return Add(aFieldNo, bsiCreated, 0, aBlobNr);
}

TnxErrorCode TnxCachingBlobHandler::BlobDelete(TnxBaseTransaction* aTrans, std::int32_t aFieldNo,
                                               std::int64_t aBlobNr) {
  TDeadlineScope scope;
  TEntry e;
  if (!LookUp(aBlobNr, e)) return Add(aFieldNo, bsiDeleteDeferred, 0, aBlobNr);
  switch (e.State) {
    case bsiCreated:
      cbhBlobEngine->DeleteBlob(aTrans, aBlobNr);
      return Remove();
    case bsiModified: {
      // The copy goes with the removed entry.
      if (TnxErrorCode code = Remove()) return code;
      return Add(aFieldNo, bsiDeleteDeferred, 0, aBlobNr);
    }
    default:
      return StateError("BlobDelete", aBlobNr);
  }
}

TnxErrorCode TnxCachingBlobHandler::BlobFree(TnxBaseTransaction* aTrans, std::int32_t, std::int64_t aBlobNr,
                                             bool& aBlobDeleted) {
  TDeadlineScope scope;
  aBlobDeleted = false;
  TEntry e;
  if (!LookUp(aBlobNr, e)) return 0;
  if (e.State == bsiCreated) cbhBlobEngine->DeleteBlob(aTrans, aBlobNr);
  return Remove();
}

TnxErrorCode TnxCachingBlobHandler::BlobTruncate(TnxBaseTransaction* aTrans, std::int32_t aFieldNo,
                                                 std::int64_t aBlobNr, std::uint32_t aBlobLength) {
  TDeadlineScope scope;
  TEntry e;
  if (LookUp(aBlobNr, e)) {
    switch (e.State) {
      case bsiCreated:
        cbhBlobEngine->Truncate(aTrans, aBlobNr, aBlobLength);
        return 0;
      case bsiModified:
        return cbhCache->sbcBlobTruncate(cfCachedBlob, e.Copy, aBlobLength);
      default:
        return StateError("BlobTruncate", aBlobNr);
    }
  }
  // The first change of a stored BLOB: the copy is the truncated BLOB.
  if (TnxErrorCode code = EnsureCache()) return code;
  std::int64_t copy = 0;
  if (TnxErrorCode code = cbhCache->sbcBlobCopyPrim(cbhOwner, aFieldNo, aBlobNr, cfCachedBlob, copy, aBlobLength))
    return code;
  return Add(aFieldNo, bsiModified, copy, aBlobNr);
}

TnxErrorCode TnxCachingBlobHandler::BlobWrite(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t aBlobNr,
                                              std::uint32_t aOffset, std::uint32_t aLen, const void* aBlob) {
  TDeadlineScope scope;
  TEntry e;
  if (LookUp(aBlobNr, e)) {
    switch (e.State) {
      case bsiCreated:
        cbhBlobEngine->Write(aTrans, aBlobNr, aOffset, aLen, aBlob);
        return 0;
      case bsiModified:
        return cbhCache->sbcBlobWrite(cfCachedBlob, e.Copy, aOffset, aLen, aBlob);
      default:
        return StateError("BlobWrite", aBlobNr);
    }
  }
  if (TnxErrorCode code = EnsureCache()) return code;
  std::int64_t copy = 0;
  if (TnxErrorCode code = cbhCache->sbcBlobCopyPrim(cbhOwner, aFieldNo, aBlobNr, cfCachedBlob, copy, kWholeBlob))
    return code;
  if (TnxErrorCode code = Add(aFieldNo, bsiModified, copy, aBlobNr)) return code;
  return cbhCache->sbcBlobWrite(cfCachedBlob, copy, aOffset, aLen, aBlob);
}

TnxErrorCode TnxCachingBlobHandler::BlobGetLength(TnxBaseTransaction* aTrans, std::int32_t, bool aReadOld,
                                                  std::int64_t aBlobNr, std::uint32_t& aLength) {
  TDeadlineScope scope;
  aLength = 0;
  TEntry e;
  if (aReadOld || !LookUp(aBlobNr, e) || e.State == bsiCreated)
    return cbhBlobEngine->GetBlobLength(
        aTrans, aBlobNr, cbhBlobLinkHandler ? cbhBlobLinkHandler->LengthMethod() : TnxBlobLinkGetLength(), aLength);
  if (e.State == bsiModified) return cbhCache->sbcBlobGetLength(cfCachedBlob, e.Copy, aLength, false);
  return StateError("BlobGetLength", aBlobNr);
}

TnxErrorCode TnxCachingBlobHandler::BlobRead(TnxBaseTransaction* aTrans, std::int32_t, bool aReadOld,
                                             std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                                             TStream& aStream) {
  TDeadlineScope scope;
  TEntry e;
  if (aReadOld || !LookUp(aBlobNr, e) || e.State == bsiCreated)
    return cbhBlobEngine->Read(aTrans, aBlobNr, aOffset, aLen,
                               cbhBlobLinkHandler ? cbhBlobLinkHandler->ReadMethod() : TnxBlobLinkRead(), aStream);
  if (e.State == bsiModified) return cbhCache->sbcBlobRead(cfCachedBlob, e.Copy, aOffset, aLen, aStream, false);
  return StateError("BlobRead", aBlobNr);
}

TnxErrorCode TnxCachingBlobHandler::BlobReadWithLength(TnxBaseTransaction* aTrans, std::int32_t aFieldNo,
                                                       bool aReadOld, std::int64_t aBlobNr, TStream& aStream,
                                                       std::uint32_t& aLength) {
  TDeadlineScope scope;
  aLength = 0;
  TEntry e;
  // Only the table's own BLOB is read in one go; a changed copy in the cache goes the two ways.
  if (aReadOld || !LookUp(aBlobNr, e) || e.State == bsiCreated)
    return cbhBlobEngine->ReadWithLength(
        aTrans, aBlobNr, cbhBlobLinkHandler ? cbhBlobLinkHandler->LengthMethod() : TnxBlobLinkGetLength(),
        cbhBlobLinkHandler ? cbhBlobLinkHandler->ReadMethod() : TnxBlobLinkRead(), aStream, aLength);
  return TnxBaseBlobHandler::BlobReadWithLength(aTrans, aFieldNo, aReadOld, aBlobNr, aStream, aLength);
}

bool TnxCachingBlobHandler::BlobIsLink(TnxBaseTransaction* aTrans, std::int32_t, std::int64_t aBlobNr,
                                       std::string& aSrcTableName, std::int64_t& aSrcTableBlobNr) {
  TDeadlineScope scope;
  aSrcTableName.clear();
  TEntry e;
  if (!LookUp(aBlobNr, e) || e.State == bsiCreated)
    return cbhBlobEngine->IsBlobLink(aTrans, aBlobNr, aSrcTableName, aSrcTableBlobNr);
  if (e.State == bsiModified) {
    bool isLink = false;
    if (cbhCache->sbcBlobIsLink(cfCachedBlob, e.Copy, aSrcTableName, aSrcTableBlobNr, isLink) != 0) return false;
    return isLink;
  }
  return false;
}

TnxErrorCode TnxCachingBlobHandler::BlobModified(TnxBaseTransaction*, std::int32_t, std::int64_t aBlobNr,
                                                 bool& aChanged) {
  TDeadlineScope scope;
  TEntry e;
  aChanged = LookUp(aBlobNr, e);
  return 0;
}

bool TnxCachingBlobHandler::NeedNested() {
  if (!cbhCache) return false;
  std::uint32_t count = 0;
  return cbhCache->sbcGetRecordCount(count) == 0 && count > 0;
}

// ---- Caching handler: record hooks ---------------------------------------------------------------------

TnxErrorCode TnxCachingBlobHandler::AfterDelete(TnxBaseTransaction* aTrans, const std::uint8_t* aRecord) {
  TDeadlineScope scope;
  return WalkBlobFields(*this, aTrans, cbhBlobFields, [&](std::int32_t f) -> TnxErrorCode {
    bool isNull = false;
    std::int64_t nr = 0;
    ReadField(aRecord, f, isNull, nr);
    if (isNull || nr == 0) return 0;
    TEntry e;
    if (LookUp(nr, e))
      if (TnxErrorCode code = Remove()) return code;
    cbhBlobEngine->DeleteBlob(aTrans, nr);
    return 0;
  });
}

TnxErrorCode TnxCachingBlobHandler::BeforeInsert(TnxBaseTransaction* aTrans, std::uint8_t* aRecord) {
  if (!NeedNested()) return 0;
  TDeadlineScope scope;
  return WalkBlobFields(*this, aTrans, cbhBlobFields, [&](std::int32_t f) -> TnxErrorCode {
    bool isNull = false;
    std::int64_t nr = 0;
    ReadField(aRecord, f, isNull, nr);
    if (isNull) return 0;
    if (nr == 0) {
      cbhFieldsDescriptor->SetRecordField(f, aRecord, nullptr);
      return 0;
    }
    bool freed = false;
    TEntry e;
    if (LookUp(nr, e)) {
      if (e.State != bsiCreated) return StateError("BeforeInsert", nr);
      freed = cbhBlobEngine->FreeBlob(aTrans, nr);
      if (Remove() != 0) return StateError("BeforeInsert", nr);
    } else {
      freed = cbhBlobEngine->FreeBlob(aTrans, nr);
    }
    // A record is never stored with an empty BLOB.
    if (freed) cbhFieldsDescriptor->SetRecordField(f, aRecord, nullptr);
    return 0;
  });
}

TnxErrorCode TnxCachingBlobHandler::BeforeModify(TnxBaseTransaction* aTrans, std::uint8_t* aRecord) {
  if (!NeedNested()) return 0;
  TDeadlineScope scope;
  return WalkBlobFields(*this, aTrans, cbhBlobFields, [&](std::int32_t f) -> TnxErrorCode {
    bool isNull = false;
    std::int64_t nr = 0;
    ReadField(aRecord, f, isNull, nr);
    if (isNull) return 0;
    if (nr == 0) {
      cbhFieldsDescriptor->SetRecordField(f, aRecord, nullptr);
      return 0;
    }
    bool freed = false;
    TEntry e;
    if (LookUp(nr, e)) {
      switch (e.State) {
        case bsiCreated:
          freed = cbhBlobEngine->FreeBlob(aTrans, nr);
          if (freed && Remove() != 0) return StateError("BeforeModify", nr);
          break;
        case bsiModified: {
          std::uint32_t len = 0;
          if (TnxErrorCode code = cbhCache->sbcBlobGetLength(cfCachedBlob, e.Copy, len, false)) return code;
          if (len == 0) {
            // An emptied stored BLOB: its deletion waits for the record change to be posted.
            if (Remove() != 0) return StateError("BeforeModify", nr);
            if (TnxErrorCode code = Add(f, bsiDeleteDeferred, 0, nr)) return code;
            freed = true;
          }
          break;
        }
        default:
          return StateError("BeforeModify", nr);
      }
    } else {
      freed = cbhBlobEngine->FreeBlob(aTrans, nr);
    }
    if (freed) cbhFieldsDescriptor->SetRecordField(f, aRecord, nullptr);
    return 0;
  });
}

TnxErrorCode TnxCachingBlobHandler::AfterModify(TnxBaseTransaction* aTrans, const std::uint8_t* aOldRecord,
                                                const std::uint8_t* aNewRecord) {
  if (!NeedNested()) return 0;
  TDeadlineScope scope;
  return WalkBlobFields(*this, aTrans, cbhBlobFields, [&](std::int32_t f) -> TnxErrorCode {
    bool isNull = false;
    std::int64_t oldNr = 0, newNr = 0;
    ReadField(aOldRecord, f, isNull, oldNr);
    ReadField(aNewRecord, f, isNull, newNr);
    TEntry e;
    if (oldNr == 0 && newNr == 0) return 0;
    if (oldNr == 0) {
      // A BLOB made through the handler is now stored with the record.
      if (!LookUp(newNr, e) || e.State != bsiCreated) return StateError("AfterModify", newNr);
      return Remove() == 0 ? 0 : StateError("AfterModify", newNr);
    }
    if (newNr == 0) {
      if (!LookUp(oldNr, e)) return 0;
      if (e.State != bsiDeleteDeferred) return StateError("AfterModify", oldNr);
      cbhBlobEngine->DeleteBlob(aTrans, oldNr);
      return Remove() == 0 ? 0 : StateError("AfterModify", oldNr);
    }
    if (oldNr == newNr) {
      if (!LookUp(newNr, e)) return 0;
      if (e.State != bsiModified) return StateError("AfterModify", newNr);
      // The copy becomes the stored BLOB's contents.
      if (TnxErrorCode code =
              cbhOwner->sbcBlobCopyContentPrim(cbhCache.get(), cfCachedBlob, e.Copy, f, newNr, kWholeBlob))
        return code;
      if (!LookUp(newNr, e)) return StateError("AfterModify", newNr);
      return Remove() == 0 ? 0 : StateError("AfterModify", newNr);
    }
    if (!LookUp(oldNr, e) || e.State != bsiDeleteDeferred) return StateError("AfterModify", oldNr);
    cbhBlobEngine->DeleteBlob(aTrans, oldNr);
    if (Remove() != 0) return StateError("AfterModify", oldNr);
    if (!LookUp(newNr, e) || e.State != bsiCreated) return StateError("AfterModify", newNr);
    return Remove() == 0 ? 0 : StateError("AfterModify", newNr);
  });
}

}  // namespace korvi
