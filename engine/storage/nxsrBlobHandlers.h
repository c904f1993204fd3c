#pragma once
// BLOB handlers stand between a server table cursor and the BLOB engine of its table. Every BLOB
// operation of the cursor and four record hooks (before insert, before modify, after modify,
// after delete) go through the handler the cursor received when it was opened:
// - TnxNullBlobHandler: tables without a BLOB engine or without BLOB fields; refuses everything;
// - TnxPassthroughBlobHandler: hands every operation straight to the BLOB engine;
// - TnxCachingBlobHandler: keeps the cursor's changes to BLOBs of stored records in a private
//   cache table and carries them into the table only when the record that holds the BLOB is
//   posted, so that a record change and its BLOB changes take effect together.
// The BLOB link handler answers reads and lengths of BLOB links for the engines.
//
// The server's objects are reached through small bases of this unit: TnxStorageServerObject, the
// root of every server object (the server's own object base derives from it, so that any of its
// objects can be a handler's parent and converts exceptions its own way), and TnxBlobHandlerCursor
// (what the caching handler asks of the cursor that owns it and of its cache cursor, implemented by
// the server's table cursor).

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/nxsdDictionaryTypes.h"
#include "engine/storage/nxsrBlobEngineBase.h"
#include "rtl/Stream.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBlobHandlerException, EnxServerException)

// The root of the server's objects as the handlers use it.
class TnxStorageServerObject : public TnxLifetimeTrackedPersistent {
  KORVI_NX_CLASS(TnxStorageServerObject, TnxLifetimeTrackedPersistent)
 public:
  explicit TnxStorageServerObject(TnxStorageServerObject* aParent) : esoParent(aParent) {}
  ~TnxStorageServerObject() override = default;
  // Runs before the object is destroyed, while everything it refers to still exists.
  virtual void PrepareDestroy() {}
  // The engine error code an exception stands for; its message becomes the calling thread's last
  // converted exception.
  virtual TnxErrorCode asoConvertException(const std::exception& E);
  TnxStorageServerObject* Parent() const { return esoParent; }

 protected:
  TnxStorageServerObject* esoParent;
};

// Resolves BLOB links: reads and lengths of a BLOB of another table.
class TnxBaseBlobLinkHandler : public TnxStorageServerObject {
  KORVI_NX_CLASS(TnxBaseBlobLinkHandler, TnxStorageServerObject)
 public:
  using TnxStorageServerObject::TnxStorageServerObject;
  virtual TnxErrorCode BlobLinkRead(const std::string& aTableName, std::int64_t aBlobNr, std::uint32_t aOffset,
                                    std::uint32_t aLen, TStream& aStream) = 0;
  virtual TnxErrorCode BlobLinkGetLength(const std::string& aTableName, std::int64_t aBlobNr,
                                         std::uint32_t& aLength) = 0;
  // The two operations as the engines' link callbacks.
  TnxBlobLinkRead ReadMethod();
  TnxBlobLinkGetLength LengthMethod();
};

// What the caching handler asks of a server cursor (the cursor that owns the handler and the
// handler's cache cursor). Every operation answers 0 or an engine error code, with the message
// left as the calling thread's last converted exception.
class TnxBlobHandlerCursor {
 public:
  virtual ~TnxBlobHandlerCursor() = default;
  virtual TnxErrorCode sbcBlobGetLength(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t& aLength,
                                        bool aReadOrg) = 0;
  // Appends up to aLen bytes of the BLOB from aOffset to aStream.
  virtual TnxErrorCode sbcBlobRead(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset,
                                   std::uint32_t aLen, TStream& aStream, bool aReadOrg) = 0;
  virtual TnxErrorCode sbcBlobWrite(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset,
                                    std::uint32_t aLen, const void* aBlob) = 0;
  virtual TnxErrorCode sbcBlobTruncate(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aLen) = 0;
  virtual TnxErrorCode sbcBlobIsLink(std::int32_t aFieldNo, std::int64_t aBlobNr, std::string& aSrcTableName,
                                     std::int64_t& aSrcTableBlobNr, bool& aIsLink) = 0;
  // A new BLOB of field aDestFieldNo holding at most aMaxLength bytes (4294967295: all) of BLOB
  // aBlobNr of field aSrcFieldNo of aSrcCursor's table; a file BLOB is copied as a reference to
  // the same file (only with aMaxLength 4294967295, else 10502).
  virtual TnxErrorCode sbcBlobCopyPrim(TnxBlobHandlerCursor* aSrcCursor, std::int32_t aSrcFieldNo, std::int64_t aBlobNr,
                                       std::int32_t aDestFieldNo, std::int64_t& aDestBlobNr,
                                       std::uint32_t aMaxLength) = 0;
  // Replaces the contents of BLOB aDestBlobNr with those of the source BLOB.
  virtual TnxErrorCode sbcBlobCopyContentPrim(TnxBlobHandlerCursor* aSrcCursor, std::int32_t aSrcFieldNo,
                                              std::int64_t aBlobNr, std::int32_t aDestFieldNo, std::int64_t aDestBlobNr,
                                              std::uint32_t aMaxLength) = 0;
  // Finds a record by the key built from aKeyData (a record when not aDirectKey) over aFieldCount
  // key fields and aPartialLen characters; copies it into aData and makes it current. 8712 when
  // there is none.
  virtual TnxErrorCode RecordGetForKey(std::int32_t aFieldCount, std::int32_t aPartialLen, bool aDirectKey,
                                       const std::uint8_t* aKeyData, std::uint8_t* aData, bool aMatchFirst,
                                       bool aFirstCall) = 0;
  // Inserts a copy of the record (no lock is kept).
  virtual TnxErrorCode RecordInsert(const std::uint8_t* aData) = 0;
  // Deletes the current record.
  virtual TnxErrorCode RecordDelete() = 0;
  virtual TnxErrorCode sbcGetRecordCount(std::uint32_t& aRecCount) = 0;
  virtual TnxErrorCode SwitchToIndex(const std::string& aIndexName, std::int32_t aIndexID, bool aPosnOnRec) = 0;
  // A cursor on a new result set in this cursor's database, with this cursor's time-out and the
  // fields, indices and BLOB engine of aDictionary; the caller owns it.
  virtual TnxErrorCode CreateResultSet(TnxDataDictionary* aDictionary,
                                       std::unique_ptr<TnxBlobHandlerCursor>& aCursor) = 0;
};

// ---- Handlers ---------------------------------------------------------------------------------------

class TnxBaseBlobHandler : public TnxStorageServerObject {
  KORVI_NX_CLASS(TnxBaseBlobHandler, TnxStorageServerObject)
 public:
  using TnxStorageServerObject::TnxStorageServerObject;
  virtual TnxErrorCode BlobCreate(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t& aBlobNr) = 0;
  // A new BLOB holding aLen bytes of aBlob: by default BlobCreate, then BlobWrite. A refusal may
  // leave the BLOB made (aBlobNr not 0) for the caller to delete.
  virtual TnxErrorCode BlobCreateWith(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::uint32_t aLen,
                                      const void* aBlob, std::int64_t& aBlobNr);
  virtual TnxErrorCode BlobCreateFile(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, const std::string& aFileName,
                                      std::int64_t& aBlobNr) = 0;
  virtual TnxErrorCode BlobCreateLink(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, const std::string& aTableName,
                                      std::int64_t aTableBlobNr, std::int64_t& aBlobNr) = 0;
  virtual TnxErrorCode BlobDelete(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t aBlobNr) = 0;
  virtual TnxErrorCode BlobFree(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t aBlobNr,
                                bool& aBlobDeleted) = 0;
  virtual TnxErrorCode BlobTruncate(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t aBlobNr,
                                    std::uint32_t aBlobLength) = 0;
  virtual TnxErrorCode BlobWrite(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t aBlobNr,
                                 std::uint32_t aOffset, std::uint32_t aLen, const void* aBlob) = 0;
  virtual TnxErrorCode BlobGetLength(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, bool aReadOld,
                                     std::int64_t aBlobNr, std::uint32_t& aLength) = 0;
  virtual bool BlobIsLink(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t aBlobNr,
                          std::string& aSrcTableName, std::int64_t& aSrcTableBlobNr) = 0;
  virtual TnxErrorCode BlobRead(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, bool aReadOld, std::int64_t aBlobNr,
                                std::uint32_t aOffset, std::uint32_t aLen, TStream& aStream) = 0;
  // The BLOB's length and its bytes from its start appended to aStream: by default BlobGetLength,
  // then BlobRead; a handler whose engine answers both from one read says so.
  virtual TnxErrorCode BlobReadWithLength(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, bool aReadOld,
                                          std::int64_t aBlobNr, TStream& aStream, std::uint32_t& aLength);
  virtual TnxErrorCode BlobModified(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t aBlobNr,
                                    bool& aChanged) = 0;
  virtual TnxErrorCode AfterDelete(TnxBaseTransaction* aTrans, const std::uint8_t* aRecord) = 0;
  virtual TnxErrorCode BeforeInsert(TnxBaseTransaction* aTrans, std::uint8_t* aRecord) = 0;
  virtual TnxErrorCode BeforeModify(TnxBaseTransaction* aTrans, std::uint8_t* aRecord) = 0;
  virtual TnxErrorCode AfterModify(TnxBaseTransaction* aTrans, const std::uint8_t* aOldRecord,
                                   const std::uint8_t* aNewRecord) = 0;
  // Whether the cursor must run its next record write in a nested transaction.
  virtual bool NeedNested() = 0;
};

class TnxNullBlobHandler : public TnxBaseBlobHandler {
  KORVI_NX_CLASS(TnxNullBlobHandler, TnxBaseBlobHandler)
 public:
  using TnxBaseBlobHandler::TnxBaseBlobHandler;
  TnxErrorCode BlobCreate(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t& aBlobNr) override;
  TnxErrorCode BlobCreateFile(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, const std::string& aFileName,
                              std::int64_t& aBlobNr) override;
  TnxErrorCode BlobCreateLink(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, const std::string& aTableName,
                              std::int64_t aTableBlobNr, std::int64_t& aBlobNr) override;
  TnxErrorCode BlobDelete(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t aBlobNr) override;
  TnxErrorCode BlobFree(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t aBlobNr,
                        bool& aBlobDeleted) override;
  TnxErrorCode BlobTruncate(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t aBlobNr,
                            std::uint32_t aBlobLength) override;
  TnxErrorCode BlobWrite(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset,
                         std::uint32_t aLen, const void* aBlob) override;
  TnxErrorCode BlobGetLength(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, bool aReadOld, std::int64_t aBlobNr,
                             std::uint32_t& aLength) override;
  bool BlobIsLink(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t aBlobNr, std::string& aSrcTableName,
                  std::int64_t& aSrcTableBlobNr) override;
  TnxErrorCode BlobRead(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, bool aReadOld, std::int64_t aBlobNr,
                        std::uint32_t aOffset, std::uint32_t aLen, TStream& aStream) override;
  TnxErrorCode BlobModified(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t aBlobNr,
                            bool& aChanged) override;
  TnxErrorCode AfterDelete(TnxBaseTransaction* aTrans, const std::uint8_t* aRecord) override { return 0; }
  TnxErrorCode BeforeInsert(TnxBaseTransaction* aTrans, std::uint8_t* aRecord) override { return 0; }
  TnxErrorCode BeforeModify(TnxBaseTransaction* aTrans, std::uint8_t* aRecord) override { return 0; }
  TnxErrorCode AfterModify(TnxBaseTransaction* aTrans, const std::uint8_t* aOldRecord,
                           const std::uint8_t* aNewRecord) override {
    return 0;
  }
  bool NeedNested() override { return false; }

 private:
  static TnxErrorCode NotSupported();
};

class TnxPassthroughBlobHandler : public TnxBaseBlobHandler {
  KORVI_NX_CLASS(TnxPassthroughBlobHandler, TnxBaseBlobHandler)
 public:
  TnxPassthroughBlobHandler(TnxStorageServerObject* aParent, TnxBaseBlobEngine* aBlobEngine,
                            TnxBaseBlobLinkHandler* aBlobLinkHandler, TnxFieldsDescriptor* aFieldsDescriptor);
  TnxErrorCode BlobCreate(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t& aBlobNr) override;
  TnxErrorCode BlobCreateWith(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::uint32_t aLen,
                              const void* aBlob, std::int64_t& aBlobNr) override;
  TnxErrorCode BlobCreateFile(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, const std::string& aFileName,
                              std::int64_t& aBlobNr) override;
  TnxErrorCode BlobCreateLink(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, const std::string& aTableName,
                              std::int64_t aTableBlobNr, std::int64_t& aBlobNr) override;
  TnxErrorCode BlobDelete(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t aBlobNr) override;
  TnxErrorCode BlobFree(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t aBlobNr,
                        bool& aBlobDeleted) override;
  TnxErrorCode BlobTruncate(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t aBlobNr,
                            std::uint32_t aBlobLength) override;
  TnxErrorCode BlobWrite(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset,
                         std::uint32_t aLen, const void* aBlob) override;
  TnxErrorCode BlobGetLength(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, bool aReadOld, std::int64_t aBlobNr,
                             std::uint32_t& aLength) override;
  bool BlobIsLink(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t aBlobNr, std::string& aSrcTableName,
                  std::int64_t& aSrcTableBlobNr) override;
  TnxErrorCode BlobRead(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, bool aReadOld, std::int64_t aBlobNr,
                        std::uint32_t aOffset, std::uint32_t aLen, TStream& aStream) override;
  TnxErrorCode BlobReadWithLength(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, bool aReadOld,
                                  std::int64_t aBlobNr, TStream& aStream, std::uint32_t& aLength) override;
  TnxErrorCode BlobModified(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t aBlobNr,
                            bool& aChanged) override;
  TnxErrorCode AfterDelete(TnxBaseTransaction* aTrans, const std::uint8_t* aRecord) override;
  TnxErrorCode BeforeInsert(TnxBaseTransaction* aTrans, std::uint8_t* aRecord) override { return 0; }
  TnxErrorCode BeforeModify(TnxBaseTransaction* aTrans, std::uint8_t* aRecord) override { return 0; }
  TnxErrorCode AfterModify(TnxBaseTransaction* aTrans, const std::uint8_t* aOldRecord,
                           const std::uint8_t* aNewRecord) override {
    return 0;
  }
  bool NeedNested() override { return false; }

  const std::vector<std::int32_t>& BlobFields() const { return ptbhBlobFields; }
  // Whether a BLOB field of aRecord names a BLOB: only then has AfterDelete anything to free.
  bool HoldsBlobs(const std::uint8_t* aRecord) const;

 protected:
  TnxBaseBlobEngine* ptbhBlobEngine;
  TnxBaseBlobLinkHandler* ptbhBlobLinkHandler;
  TnxFieldsDescriptor* ptbhFieldsDescriptor;
  std::vector<std::int32_t> ptbhBlobFields;
};

// States of a BLOB in the caching handler's cache.
enum TnxBlobStateInfo : std::uint8_t {
  bsiCreated = 0,         // made through the handler since the record was last posted; changed in place
  bsiDeleteDeferred = 1,  // deleted; the table's BLOB stays until the record change that drops it is posted
  bsiModified = 2,        // the new contents in the entry's copy; the table still holds the old ones
};

class TnxCachingBlobHandler : public TnxBaseBlobHandler {
  KORVI_NX_CLASS(TnxCachingBlobHandler, TnxBaseBlobHandler)
 public:
  // aOwner is the cursor that owns the handler; aParent its server object (may be nil).
  TnxCachingBlobHandler(TnxBlobHandlerCursor* aOwner, TnxStorageServerObject* aParent,
                        TnxBaseBlobEngine* aBlobEngine, TnxBaseBlobLinkHandler* aBlobLinkHandler,
                        TnxFieldsDescriptor* aFieldsDescriptor);
  ~TnxCachingBlobHandler() override;

  TnxErrorCode BlobCreate(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t& aBlobNr) override;
  TnxErrorCode BlobCreateFile(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, const std::string& aFileName,
                              std::int64_t& aBlobNr) override;
  TnxErrorCode BlobCreateLink(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, const std::string& aTableName,
                              std::int64_t aTableBlobNr, std::int64_t& aBlobNr) override;
  TnxErrorCode BlobDelete(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t aBlobNr) override;
  TnxErrorCode BlobFree(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t aBlobNr,
                        bool& aBlobDeleted) override;
  TnxErrorCode BlobTruncate(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t aBlobNr,
                            std::uint32_t aBlobLength) override;
  TnxErrorCode BlobWrite(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset,
                         std::uint32_t aLen, const void* aBlob) override;
  TnxErrorCode BlobGetLength(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, bool aReadOld, std::int64_t aBlobNr,
                             std::uint32_t& aLength) override;
  bool BlobIsLink(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t aBlobNr, std::string& aSrcTableName,
                  std::int64_t& aSrcTableBlobNr) override;
  TnxErrorCode BlobRead(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, bool aReadOld, std::int64_t aBlobNr,
                        std::uint32_t aOffset, std::uint32_t aLen, TStream& aStream) override;
  TnxErrorCode BlobReadWithLength(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, bool aReadOld,
                                  std::int64_t aBlobNr, TStream& aStream, std::uint32_t& aLength) override;
  TnxErrorCode BlobModified(TnxBaseTransaction* aTrans, std::int32_t aFieldNo, std::int64_t aBlobNr,
                            bool& aChanged) override;
  TnxErrorCode AfterDelete(TnxBaseTransaction* aTrans, const std::uint8_t* aRecord) override;
  TnxErrorCode BeforeInsert(TnxBaseTransaction* aTrans, std::uint8_t* aRecord) override;
  TnxErrorCode BeforeModify(TnxBaseTransaction* aTrans, std::uint8_t* aRecord) override;
  TnxErrorCode AfterModify(TnxBaseTransaction* aTrans, const std::uint8_t* aOldRecord,
                           const std::uint8_t* aNewRecord) override;
  bool NeedNested() override;

  // The dictionary of every caching handler's cache table: "BlobNr", "BlobStateInfo",
  // "CachedBlob", "FieldNo", unique index "Default" on "BlobNr". Built once (nil when building
  // failed; the next handler tries again).
  static TnxDataDictionary* CacheDictionary();
  static constexpr std::int32_t cfBlobNr = 0;
  static constexpr std::int32_t cfBlobStateInfo = 1;
  static constexpr std::int32_t cfCachedBlob = 2;
  static constexpr std::int32_t cfFieldNo = 3;

  TnxBlobHandlerCursor* Cache() const { return cbhCache.get(); }

 private:
  struct TEntry {
    TnxBlobStateInfo State = bsiCreated;
    std::int64_t Copy = 0;
    std::int32_t FieldNo = 0;
  };
  TnxErrorCode EnsureCache();
  // Whether the BLOB has an entry; the entry found becomes the cache cursor's current record.
  bool LookUp(std::int64_t aBlobNr, TEntry& aEntry);
  TnxErrorCode Add(std::int32_t aFieldNo, TnxBlobStateInfo aState, std::int64_t aCopy, std::int64_t aBlobNr);
  TnxErrorCode Remove();
  // Walks the record's BLOB fields; aStep answers a code for one field (number read, null or
  // not). An exception becomes its code; a final code other than 0 marks the transaction
  // corrupted.
  template <class Step>
  TnxErrorCode WalkFields(TnxBaseTransaction* aTrans, Step aStep);
  TnxErrorCode StateError(const char* aOperation, std::int64_t aBlobNr);
  TnxErrorCode ReadField(const std::uint8_t* aRecord, std::int32_t aField, bool& aIsNull, std::int64_t& aBlobNr) const;

  TnxBlobHandlerCursor* cbhOwner;
  TnxBaseBlobEngine* cbhBlobEngine;
  TnxBaseBlobLinkHandler* cbhBlobLinkHandler;
  TnxFieldsDescriptor* cbhFieldsDescriptor;
  std::vector<std::int32_t> cbhBlobFields;
  std::unique_ptr<TnxBlobHandlerCursor> cbhCache;
  std::vector<std::uint8_t> cbhCacheRecord;
};

}  // namespace korvi
