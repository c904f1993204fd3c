#pragma once
// The client side of the engine's remote protocol: a server engine, session, transaction context,
// database, cursor, statement and background task that do their work on a server by sending one
// numbered request per operation through a pooled transport and returning the reply's code.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/remote/nxrmKeyDeletes.h"
#include "engine/remote/transport/nxtrTransport.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/server/nxsrAbstractServer.h"
#include "engine/server/nxsrBaseServerEngine.h"

namespace korvi {

class TnxRemoteSession;
class TnxRemoteDatabase;
class TnxRemoteTransContext;

KORVI_NX_EXCEPTION(EnxRemoteServerEngineException, EnxBaseException)

class TnxRemoteServerEngine : public TnxBaseServerEngine {
  KORVI_NX_CLASS(TnxRemoteServerEngine, TnxBaseServerEngine)
public:
  explicit TnxRemoteServerEngine(TnxComponent* aOwner = nullptr);
  ~TnxRemoteServerEngine() override;

  TnxClientTransport* Transport() const { return rseTransport; }
  // The engine must be inactive.
  void SetTransport(TnxClientTransport* aTransport);
  TnxThreadPriority RemoteThreadPriority = 0;

  void scInitialize() override;
  void scStart() override;
  [[noreturn]] void bseRaise(TnxErrorCode aErrorCode) override;
  TGUID FetchServerGuid() override { return TGUID{}; }
  std::string FetchServerName() override;
  TnxErrorCode SessionOpenEx(TnxAbstractSession*& aSession, const std::string& aUserName, const std::string& aPassword,
                             const std::string& aConnectedFrom, std::uint32_t aTimeout,
                             std::uint32_t aClientVersion) override;

private:
  TnxClientTransport* rseTransport = nullptr;
};

// Writes the typed value stream of a request.
using TnxTypedArgs = std::function<void(TnxWriter& aWriter)>;
// Reads a typed reply; a malformed reply is turned into 15498 by the caller.
using TnxTypedReply = std::function<void(TnxReader& aReader)>;

class TnxRemoteSession : public TnxAbstractSession {
  KORVI_NX_CLASS(TnxRemoteSession, TnxAbstractSession)
public:
  TnxRemoteSession(TnxRemoteServerEngine* aEngine, std::uint32_t aTimeout, const std::string& aUserName,
                   const std::string& aPassword, const std::string& aConnectedFrom, std::uint32_t aServerVersion,
                   std::uint32_t aSessionID);
  ~TnxRemoteSession() override;
  void PrepareDestroy() override;

  TnxBaseID FetchRemoteID() override { return rsSessionID; }
  std::uint32_t FetchServerVersion() override { return rsServerVersion; }
  TnxThreadPriority FetchRemoteThreadPriority() override { return rsRemoteThreadPriority; }
  void PutRemoteThreadPriority(TnxThreadPriority aValue) override { rsRemoteThreadPriority = aValue; }
  void PutTimeout(std::uint32_t aValue) override;

  // The request routine: the reply's code (10756 when none came, 15522 for another number, the
  // transport's code when the exchange failed); aReply receives the reply's body.
  TnxErrorCode ProcessRequest(const void* aSource, std::uint32_t aMsgID, std::uint32_t aTimeout, const void* aData,
                              std::size_t aLen, std::vector<std::uint8_t>* aReply);
  // ProcessRequest with the reply's body appended to aOut instead of a vector (batch reads: one
  // copy of the records less).
  TnxErrorCode ProcessRequestInto(const void* aSource, std::uint32_t aMsgID, std::uint32_t aTimeout, const void* aData,
                                  std::size_t aLen, TnxMemoryStream& aOut);
  // The queued reply to aMsgID from aSource, dropping what is queued before it; null if none.
  std::unique_ptr<TnxDataMessage> TakeQueuedReply(const void* aSource, std::uint32_t aMsgID);
  // The request with the standard reply handling instead of the session's queue: the reply goes
  // straight into aReply (its code as ProcessRequest gives it). Takes no lock of the session, so
  // any thread may send at any time; the transport carries each request on its own.
  TnxErrorCode ProcessRequestDirect(std::uint32_t aMsgID, std::uint32_t aTimeout, const void* aData, std::size_t aLen,
                                    std::vector<std::uint8_t>* aReply);
  // A typed request; aReply, when given, reads the reply of a successful request.
  TnxErrorCode TypedRequest(const void* aSource, std::uint32_t aMsgID, std::uint32_t aTimeout,
                            const TnxTypedArgs& aArgs, const TnxTypedReply& aReply = nullptr,
                            std::vector<std::uint8_t>* aRawReply = nullptr);
  TnxRemoteServerEngine* RemoteEngine() const { return static_cast<TnxRemoteServerEngine*>(asServerEngine); }

  TnxErrorCode OptionClear(const std::string& aName) override;
  TnxErrorCode OptionSet(const std::string& aName, const std::string& aValue) override;
  TnxErrorCode OptionGet(const std::string& aName, std::string& aValue) override;
  TnxErrorCode OptionGetEffective(const std::string& aName, std::string& aValue) override;
  TnxErrorCode OptionList(TStringList& aList) override;
  TnxErrorCode OptionListEffective(TStringList& aList) override;

  TnxErrorCode AliasAdd(const std::string& aAlias, const std::string& aPath, bool aEnforce) override;
  TnxErrorCode AliasDelete(const std::string& aAlias) override;
  TnxErrorCode AliasModify(const std::string& aAlias, const std::string& aNewName, const std::string& aNewPath,
                           bool aEnforce) override;
  TnxErrorCode AliasGetList(std::vector<TnxAliasDescriptor>& aList) override;
  TnxErrorCode AliasGetPath(const std::string& aAlias, std::string& aPath) override;
  TnxErrorCode PasswordAdd(const std::string& aPassword) override;
  TnxErrorCode PasswordRemove(const std::string& aPassword) override;
  TnxErrorCode PasswordRemoveAll() override;
  TnxErrorCode CloseInactiveFolders() override;
  TnxErrorCode CloseInactiveTables() override;
  TnxErrorCode DatabaseOpen(TnxAbstractDatabase*& aDatabase, const std::string& aAliasType, const std::string& aAlias,
                            TnxAbstractTransContext* aTransContext, TnxOpenMode aOpenMode, TnxShareMode aShareMode,
                            std::uint32_t aTimeout) override;
  TnxErrorCode TransContextCreate(TnxAbstractTransContext*& aTransContext, std::uint32_t aTimeout) override;
  TnxErrorCode GetRegisteredClassList(TnxClassListType aClassListType, TStringList& aList) override;

protected:
  void asFailed(bool aPermanent, bool aWait) override;

private:
  TnxThreadPriority rsRemoteThreadPriority = 0;
  std::uint32_t rsServerVersion;
  std::uint32_t rsSessionID;
  std::recursive_mutex rsRequestLock;
  TnxDataMessageQueue rsMsgQueue;
};

class TnxRemoteTransContext : public TnxAbstractTransContext {
  KORVI_NX_CLASS(TnxRemoteTransContext, TnxAbstractTransContext)
public:
  TnxRemoteTransContext(TnxRemoteSession* aSession, std::uint32_t aTimeout, bool aOwnsID, std::uint32_t aID);
  ~TnxRemoteTransContext() override;
  TnxBaseID FetchRemoteID() override { return rtcID; }
  void PutTimeout(std::uint32_t aValue) override;
  TnxErrorCode TransactionStart(bool aFailSafe, bool aSnapShot) override;
  TnxErrorCode TransactionStartWith(bool aFailSafe, bool aSnapShot,
                                    const std::vector<TnxAbstractCursor*>& aCursors) override;
  TnxErrorCode TransactionCommit() override;
  TnxErrorCode TransactionRollback() override;
  TnxErrorCode TransactionCorrupted() override;
  TnxErrorCode TransactionGetLevel(std::int32_t& aTransLevel) override;

private:
  TnxErrorCode Simple(std::uint32_t aMsgID, std::vector<std::uint8_t>* aReply = nullptr);
  TnxRemoteSession* rtcSession;
  bool rtcOwnsID;
  std::uint32_t rtcID;
};

class TnxRemoteDatabase : public TnxAbstractDatabase {
  KORVI_NX_CLASS(TnxRemoteDatabase, TnxAbstractDatabase)
public:
  TnxRemoteDatabase(TnxRemoteSession* aSession, std::uint32_t aTimeout, TnxRemoteTransContext* aOwnedContext,
                    TnxAbstractTransContext* aContext, std::uint32_t aID);
  ~TnxRemoteDatabase() override;
  TnxBaseID FetchRemoteID() override { return rdID; }
  void PutTimeout(std::uint32_t aValue) override;
  TnxRemoteSession* RemoteSession() const { return rdSession; }

  TnxErrorCode OptionClear(const std::string& aName) override;
  TnxErrorCode OptionSet(const std::string& aName, const std::string& aValue) override;
  TnxErrorCode OptionGet(const std::string& aName, std::string& aValue) override;

  TnxErrorCode TableBuild(bool aOverWrite, const std::string& aTableName, const std::string& aPassword,
                          TnxDataDictionary* aDictionary, TnxTableScope aTableScope, bool aAllowSystem) override;
  TnxErrorCode TablePack(const std::string& aTableName, const std::string& aPassword,
                         TnxAbstractTaskInfo*& aTaskInfo) override;
  TnxErrorCode TableBackup(const std::string& aTableName, const std::string& aPassword,
                           TnxAbstractDatabase* aTargetDatabase, TnxAbstractTaskInfo*& aTaskInfo) override;
  TnxErrorCode TableRebuildIndex(const std::string& aTableName, const std::string& aPassword,
                                 const std::string& aIndexName, std::int32_t aIndexID,
                                 TnxAbstractTaskInfo*& aTaskInfo) override;
  TnxErrorCode TableRestructure(const std::string& aTableName, const std::string& aPassword,
                                TnxDataDictionary* aDictionary, TnxBaseTableMapperDescriptor* aMapperDesc,
                                bool aAllowSystem, TnxAbstractTaskInfo*& aTaskInfo) override;
  TnxErrorCode TableAddIndex(const std::string& aTableName, const std::string& aPassword,
                             TnxIndexDescriptor* aIndexDesc, bool aNewDefault) override;
  TnxErrorCode TableDropIndex(const std::string& aTableName, const std::string& aPassword,
                              const std::string& aIndexName, std::int32_t aIndexID) override;
  TnxErrorCode TableRename(const std::string& aOldName, const std::string& aNewName,
                           const std::string& aPassword) override;
  TnxErrorCode TableRecover(const std::string& aTableName, const std::string& aPassword,
                            TnxAbstractTaskInfo*& aTaskInfo) override;
  TnxErrorCode TableVerifyChecksum(const std::string& aTableName, const std::string& aPassword, bool aRaw,
                                   bool aForceRecheck, TnxAbstractTaskInfo*& aTaskInfo) override;
  TnxErrorCode TableDelete(const std::string& aTableName, const std::string& aPassword) override;
  TnxErrorCode TableEmpty(const std::string& aTableName, const std::string& aPassword) override;
  TnxErrorCode TableChangePassword(const std::string& aTableName, const std::string& aOldPassword,
                                   const std::string& aNewPassword) override;
  TnxErrorCode TableExists(const std::string& aTableName, const std::string& aPassword, bool& aExists,
                           bool aAllowSystem) override;
  TnxErrorCode TableGetDictionary(const std::string& aTableName, const std::string& aPassword,
                                  TnxDataDictionary* aDictionary) override;
  TnxErrorCode TableGetList(TStringList& aList) override;
  TnxErrorCode TableAutoIncGet(const std::string& aTableName, const std::string& aPassword,
                               std::uint32_t& aValue) override;
  TnxErrorCode GetChangedTables(TStringList& aTables) override;
  TnxErrorCode CursorOpen(TnxAbstractCursor*& aCursor, const std::string& aTableName, const std::string& aPassword,
                          TnxOpenMode aOpenMode, TnxShareMode aShareMode, std::uint32_t aTimeout,
                          bool aAllowSystem) override;
  TnxErrorCode StatementAlloc(TnxAbstractStatement*& aStatement, std::uint32_t aTimeout) override;
  TnxErrorCode StatementExecDirect(std::uint32_t aTimeout, TnxStatementType aStatementType,
                                   const std::u16string& aQueryText, TStream* aPrepareStream,
                                   const TnxSqlParamList* aParams, TStream* aSetParamsStream,
                                   TnxAbstractCursor*& aCursor, TnxOpenMode aOpenMode, TStream* aExecStream,
                                   TStream* aGetParamsStream, TnxStatementExecDirectPhase& aPhase) override;
  TnxErrorCode GetFreespace(std::int64_t& aFreeSpace) override;
  TnxErrorCode GetPath(std::string& aPath) override;

  // A cursor for a result set the server opened (statements): its handle, index and dictionary
  // in a typed section; a damaged section is 15498 (nothing made).
  TnxErrorCode MakeResultCursor(const std::uint8_t* aData, std::size_t aLen, std::uint32_t aTimeout,
                                TnxAbstractCursor*& aCursor);
  // The result-set part of a statement's reply at aAt (a 32-bit length, 0 for none, and the
  // section); aEnd is where the part ends.
  TnxErrorCode ReadResultSection(const std::vector<std::uint8_t>& aReply, std::size_t aAt, std::uint32_t aTimeout,
                                 TnxAbstractCursor*& aCursor, std::size_t& aEnd);

private:
  TnxErrorCode TaskReply(TnxErrorCode aResult, const std::vector<std::uint8_t>& aReply, TnxAbstractTaskInfo*& aTask);
  TnxRemoteSession* rdSession;
  std::uint32_t rdID;
  TnxRemoteTransContext* rdOwnedContext = nullptr;
};

class TnxRemoteCursor : public TnxSqlAbstractCursor {
  KORVI_NX_CLASS(TnxRemoteCursor, TnxSqlAbstractCursor)
public:
  TnxRemoteCursor(TnxRemoteDatabase* aDatabase, std::uint32_t aTimeout, std::uint32_t aCursorID,
                  std::int32_t aIndexID, std::unique_ptr<TnxDataDictionary> aDictionary, const std::string& aTableName);
  ~TnxRemoteCursor() override;
  TnxBaseID FetchRemoteID() override { return rcID; }
  void PutTimeout(std::uint32_t aValue) override;
  TnxRemoteSession* RemoteSession() const { return rcSession; }

  TnxDataDictionary* FetchDictionary() override { return rcDictionary.get(); }
  TnxBaseTableDescriptor* FetchTableDescriptor() override { return rcDictionary.get(); }
  std::string acGetFullName() override { return rcTableName; }
  std::int32_t RecordLength() const { return rcRecordLength; }
  std::int32_t IndexID() const { return rcIndexID; }
  std::uint32_t BookmarkSize();
  std::uint32_t KeyLength();

  TnxErrorCode SetToBegin() override;
  TnxErrorCode SetToEnd() override;
  TnxErrorCode SetToCursor(TnxAbstractCursor* aCursor) override;
  TnxErrorCode SetToFilter(TnxBaseFilterDescriptor* aFilter, TnxBaseFilterDescriptor* aKeyFilter,
                           bool aForward) override;
  TnxErrorCode GetBookmark(std::uint8_t* aBookmark, std::uint32_t aSize) override;
  TnxErrorCode CompareBookmarks(const std::uint8_t* aBookmark1, const std::uint8_t* aBookmark2, std::uint32_t aSize,
                                int& aCompResult) override;
  TnxErrorCode SetToBookmark(const std::uint8_t* aBookmark, std::uint32_t aSize) override;
  TnxErrorCode BookmarkAsVariant(const std::uint8_t* aBookmark, std::uint32_t aSize, TVariant& aVariant) override;
  TnxErrorCode RecNoSupported() override;
  TnxErrorCode RecNoGet(std::uint32_t& aRecNo, bool aFlipOrder) override;
  TnxErrorCode RecNoSet(std::uint32_t aRecNo, bool aFlipOrder) override;
  TnxErrorCode RecordGet(TnxLockType aLockType, std::uint8_t* aData) override;
  TnxErrorCode RecordGetNext(TnxLockType aLockType, std::uint8_t* aData) override;
  TnxErrorCode RecordGetPrior(TnxLockType aLockType, std::uint8_t* aData) override;
  TnxErrorCode RecordInsert(TnxLockType aLockType, std::uint8_t* aData) override;
  TnxErrorCode RecordModify(std::uint8_t* aData, bool aReleaseLock) override;
  TnxErrorCode RecordDelete(std::uint8_t* aData) override;
  TnxErrorCode RecordIsLocked(TnxLockType aLockType, TnxLockPresent& aLockPresent) override;
  TnxErrorCode RecordLockRelease(bool aAllLocks) override;
  TnxErrorCode AutoIncGet(std::uint32_t& aValue) override;
  TnxErrorCode AutoIncSet(std::uint32_t aValue) override;
  TnxErrorCode FilterAddCustom(TnxBaseFilterDescriptor* aFilter, TnxFilterID& aFilterID) override;
  TnxErrorCode FilterSetTimeout(std::uint32_t aTimeout) override;
  TnxErrorCode FilterActivate(TnxFilterID aFilterID) override;
  TnxErrorCode FilterDeactivate(TnxFilterID aFilterID) override;
  TnxErrorCode FilterRemove(TnxFilterID aFilterID) override;
  TnxErrorCode SwitchToIndex(const std::string& aIndexName, std::int32_t aIndexID, bool aPosnOnRec) override;
  TnxErrorCode GetIndexID(std::int32_t& aIndexID) override;
  TnxErrorCode SetToKey(TnxSearchKeyAction aSearchAction, std::int32_t aFieldCount, std::int32_t aPartialLen,
                        bool aDirectKey, const std::uint8_t* aKeyData) override;
  TnxErrorCode RecordGetForKey(std::int32_t aFieldCount, std::int32_t aPartialLen, bool aDirectKey,
                               const std::uint8_t* aKeyData, std::uint8_t* aData, bool aMatchFirst,
                               bool aFirstCall) override;
  TnxErrorCode RangeReset() override;
  TnxErrorCode RangeSet(std::int32_t aFieldCount1, std::int32_t aPartialLen1, bool aDirectKey1,
                        const std::uint8_t* aKeyData1, bool aKeyIncl1, std::int32_t aFieldCount2,
                        std::int32_t aPartialLen2, bool aDirectKey2, const std::uint8_t* aKeyData2,
                        bool aKeyIncl2) override;
  TnxErrorCode CompareKeys(std::int32_t aFieldCount, std::int32_t aPartialLen, bool aDirectKey1,
                           const std::uint8_t* aKeyData1, bool aDirectKey2, const std::uint8_t* aKeyData2,
                           int& aResult) override;
  TnxErrorCode KeyFilterAddCustom(TnxBaseFilterDescriptor* aFilter, TnxKeyFilterID& aFilterID) override;
  TnxErrorCode KeyFilterActivate(TnxKeyFilterID aFilterID) override;
  TnxErrorCode KeyFilterDeactivate(TnxKeyFilterID aFilterID) override;
  TnxErrorCode KeyFilterRemove(TnxKeyFilterID aFilterID) override;
  TnxErrorCode RecordGetBatch(std::int32_t aCutoffSize, TnxRecordGetBatchExOptions aOptions, TnxMemoryStream& aStream,
                              std::int32_t aMaxRecords, bool aForward) override;
  TnxErrorCode RecordInsertBatch(TnxMemoryStream& aStream) override;
  // The batch in a transaction level of its own (begun, committed, or rolled back when the batch
  // is refused) in one round trip; a server without the request gets the three.
  TnxErrorCode RecordInsertBatchInTransaction(TnxMemoryStream& aStream);
  // The new contents of a BLOB the record holds already.
  struct TBlobContents {
    std::int32_t FieldNo = 0;
    std::int64_t BlobNr = 0;
    const void* Data = nullptr;
    std::uint32_t Len = 0;
  };
  // A change of the record together with the new contents of BLOBs it holds already (each cut to
  // nothing, then written whole) in a transaction level of its own, in one round trip: a refused
  // BLOB or change leaves the record and every BLOB as they were. A server without the request
  // gets the start, the truncates and writes, the change and the commit.
  TnxErrorCode RecordModifyWithBlobs(std::uint8_t* aData, bool aReleaseLock, const std::vector<TBlobContents>& aBlobs);
  // What a key search of RecordsGetForKeys found: Status as RecordGetForKey answers it and, when
  // 0, the record and the whole contents of each asked BLOB field it holds (field, contents).
  struct TFoundRecord {
    TnxErrorCode Status = 0;
    std::vector<std::uint8_t> Record;
    std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>> Blobs;
  };
  // One equal key search per key (each a record buffer holding the key's first aFieldCount
  // fields) with the BLOBs of aBlobFields, answered in order, one answer per key, in as few round
  // trips as the server's reply size allows. The cursor stands on the last record found. A server
  // without the request, or a filter evaluated here, gets one search and BLOB read per key.
  TnxErrorCode RecordsGetForKeys(std::int32_t aFieldCount, const std::vector<const std::uint8_t*>& aKeys,
                                 const std::vector<std::int32_t>& aBlobFields, std::vector<TFoundRecord>& aFound);
  // A condition of RecordsDeleteForKeys: the stored record's field equal to (or greater than, for
  // numbers and date-times) the same field of the record its key came in (nxrmKeyDeletes.h).
  struct TDeleteCondition {
    std::int32_t Field;
    TnxKeyDeleteOp Op;
  };
  // What RecordsDeleteForKeys did with a key: deleted, left (not found, its search refused or a
  // condition not met) or its delete refused (Code).
  struct TDeleteAnswer {
    enum : std::uint8_t { Deleted, NotMatched, Failed } Result = NotMatched;
    TnxErrorCode Code = 0;
  };
  // One equal key search per key (each a record buffer holding the key's first aFieldCount fields
  // and the values the conditions compare with), the record found deleted when it meets every
  // condition, in the caller's transaction, one answer per key in order, in as few round trips as
  // the request's size allows. A server without the request, or a filter evaluated here, gets a
  // search, the check here and a delete per key.
  TnxErrorCode RecordsDeleteForKeys(std::int32_t aFieldCount, const std::vector<const std::uint8_t*>& aKeys,
                                    const std::vector<TDeleteCondition>& aConditions,
                                    std::vector<TDeleteAnswer>& aAnswers);
  // An insert without a lock of each record (a record buffer of the cursor's length, its BLOB
  // fields, if any, naming BLOBs made already), each on its own in the caller's transaction:
  // aCodes[i] is 0 when record i was added, else its refusal (the unique index holding its key,
  // an earlier record of the same call among them), and a refused record leaves the others to go
  // on, in as few round trips as the request's size allows. A server without the request gets an
  // insert per record.
  TnxErrorCode RecordsInsertEach(const std::vector<const std::uint8_t*>& aRecords, std::vector<TnxErrorCode>& aCodes);
  // The new contents of a BLOB field in a change found by its key: none (Present false) where
  // the change leaves the field without a BLOB.
  struct TKeyChangeBlob {
    std::int32_t FieldNo = 0;
    bool Present = false;
    const void* Data = nullptr;
    std::uint32_t Len = 0;
  };
  // A change of the record its key finds: Record (the cursor's length) holds the key's fields
  // and the new values; Written has a bit set for every bit of Record the change sets, the other
  // bits (the BLOB fields' numbers, fields the caller does not reach) stay as stored. Blobs names
  // every BLOB field the caller reaches, each with its new contents or none.
  struct TKeyChange {
    const std::uint8_t* Record = nullptr;
    const std::uint8_t* Written = nullptr;
    std::vector<TKeyChangeBlob> Blobs;
  };
  // What RecordsModifyForKeys did with a change: Changed with Code 0 or the refusal of its BLOBs
  // or its change (taken back whole, in a level of its own, as RecordModifyWithBlobs); NotFound
  // with the key search's answer; NotCarried when the stored record holds no BLOB where the change
  // brings contents or one where it brings none (the caller makes that change its own way).
  struct TKeyChangeAnswer {
    enum : std::uint8_t { Changed, NotFound, NotCarried } Result = Changed;
    TnxErrorCode Code = 0;
  };
  // One equal key search per change (the first aFieldCount fields of the active index), the
  // found record changed as RecordModifyWithBlobs changes it, in the caller's transaction, one
  // answer per change in order, in as few round trips as the request's size allows. The answers
  // end after the first NotCarried one. A server without the request, or a filter evaluated here,
  // gets a search and a change with its BLOBs per record.
  TnxErrorCode RecordsModifyForKeys(std::int32_t aFieldCount, bool aReleaseLock, const std::vector<TKeyChange>& aChanges,
                                    std::vector<TKeyChangeAnswer>& aAnswers);
  TnxErrorCode CopyRecords(TnxAbstractCursor* aDestCursor, TnxBlobCopyMode aBlobCopyMode,
                           std::int32_t aMaxTransSize) override;
  TnxErrorCode CopyRecordsEx(TnxAbstractCursor* aDestCursor, TnxBlobCopyMode aBlobCopyMode, std::int32_t aMaxTransSize,
                             bool aCheckValFields) override;
  TnxErrorCode DeleteRecords() override;
  TnxErrorCode BlobCreate(std::int32_t aFieldNo, std::int64_t& aBlobNr) override;
  TnxErrorCode BlobCreateFile(std::int32_t aFieldNo, const std::string& aFileName, std::int64_t& aBlobNr) override;
  TnxErrorCode BlobDelete(std::int32_t aFieldNo, std::int64_t aBlobNr) override;
  TnxErrorCode BlobFree(std::int32_t aFieldNo, std::int64_t aBlobNr) override;
  TnxErrorCode BlobRead(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                        TStream& aStream, bool aReadOrg) override;
  TnxErrorCode BlobWrite(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                         const void* aBlob) override;
  TnxErrorCode BlobTruncate(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aBlobLength) override;
  TnxErrorCode BlobGetLength(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t& aLength,
                             bool aReadOrg) override;
  TnxErrorCode BlobModified(std::int32_t aFieldNo, std::int64_t aBlobNr, bool& aModified) override;
  TnxErrorCode TableStreamGetList(TStringList& aStreams) override;
  TnxErrorCode TableStreamWrite(const std::string& aName, TStream& aStream) override;
  TnxErrorCode TableStreamRead(const std::string& aName, TStream& aStream) override;
  TnxErrorCode TableStreamDelete(const std::string& aName) override;
  TnxErrorCode TableIsLocked(TnxLockType aLockType, TnxLockPresent& aLockPresent) override;
  TnxErrorCode TableLockAcquire(TnxLockType aLockType) override;
  TnxErrorCode TableLockRelease(TnxLockType aLockType, bool aAllLocks) override;
  TnxErrorCode Duplicate(TnxOpenMode aOpenMode, TnxAbstractCursor*& aNewCursor) override;
  TnxErrorCode ChangePassword(const std::string& aNewPassword) override;
  TnxErrorCode GetRecordCount(std::uint32_t& aRecCount, bool aEstimate) override;
  TnxErrorCode GetRecordCountAsync(TnxAbstractTaskInfo*& aTaskInfo) override;
  TnxErrorCode GetRecordCountEx(TnxRecordCountOption aOption, std::uint32_t& aRecCount, bool aEstimate) override;
  TnxErrorCode GetRecordCountExAsync(TnxRecordCountOption aOption, TnxAbstractTaskInfo*& aTaskInfo) override;
  // The server cursor's option nxTableChangeCountOption: one request. A server that does not know
  // it answers that the option is not there (DBIERR_OBJNOTFOUND), which is passed on.
  TnxErrorCode TableChangeCount(std::uint64_t& aCount) override;

  // The SQL-level primitives: what a remote cursor can answer through the catalogue; the others
  // are refused with 12289.
  void sbcMarkReadonly() override {}
  std::string sbcGetRootName() override { return rcTableName; }
  TnxIndexPathPosition sbcGetPosition() override { return TnxIndexPathPosition{}; }
  TnxErrorCode sbcSwitchToIndex(const std::string& aIndexName, std::int32_t aIndexID, bool aPosnOnRec) override {
    return SwitchToIndex(aIndexName, aIndexID, aPosnOnRec);
  }
  TnxErrorCode sbcGetIndexID(std::int32_t& aIndexID) override { return GetIndexID(aIndexID); }
  void sbcRangeReset() override { RangeReset(); }
  TnxErrorCode sbcRangeSet(std::int32_t aFieldCount1, std::int32_t aPartialLen1, bool aDirectKey1,
                           const std::uint8_t* aKeyData1, bool aKeyIncl1, std::int32_t aFieldCount2,
                           std::int32_t aPartialLen2, bool aDirectKey2, const std::uint8_t* aKeyData2,
                           bool aKeyIncl2) override {
    return RangeSet(aFieldCount1, aPartialLen1, aDirectKey1, aKeyData1, aKeyIncl1, aFieldCount2, aPartialLen2,
                    aDirectKey2, aKeyData2, aKeyIncl2);
  }
  void sbcSetToBegin() override { SetToBegin(); }
  void sbcSetToEnd() override { SetToEnd(); }
  TnxErrorCode sbcRecordInsertBatch(TnxMemoryStream& aStream) override { return RecordInsertBatch(aStream); }
  TnxErrorCode sbcCopyRecords(TnxAbstractCursor* aDestCursor, TnxBlobCopyMode aBlobCopyMode,
                              std::int32_t aMaxTransSize, bool aCheckValFields) override {
    return CopyRecordsEx(aDestCursor, aBlobCopyMode, aMaxTransSize, aCheckValFields);
  }
  TnxErrorCode sbcDeleteRecords() override { return DeleteRecords(); }
  TnxErrorCode sbcBlobCreateLink(std::int32_t, const std::string&, std::int64_t, std::int64_t&) override {
    return DBIERR_NX_CAPABILITY;
  }
  TnxErrorCode sbcBlobGetLength(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t& aLength,
                                bool aReadOrg) override {
    return BlobGetLength(aFieldNo, aBlobNr, aLength, aReadOrg);
  }
  TnxErrorCode sbcBlobRead(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                           TStream& aStream, bool aReadOrg) override {
    return BlobRead(aFieldNo, aBlobNr, aOffset, aLen, aStream, aReadOrg);
  }
  TnxErrorCode sbcBlobDelete(std::int32_t aFieldNo, std::int64_t aBlobNr) override {
    return BlobDelete(aFieldNo, aBlobNr);
  }
  TnxErrorCode sbcBlobTruncate(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aLength) override {
    return BlobTruncate(aFieldNo, aBlobNr, aLength);
  }
  TnxErrorCode sbcBlobWrite(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                            const void* aBlob) override {
    return BlobWrite(aFieldNo, aBlobNr, aOffset, aLen, aBlob);
  }
  bool sbcBlobIsLink(std::int32_t, std::int64_t, std::string&, std::int64_t&) override { return false; }
  TnxErrorCode sbcRecordGet(TnxLockType aLockType, std::uint8_t* aData) override { return RecordGet(aLockType, aData); }
  TnxErrorCode sbcRecordGetNext(TnxLockType aLockType, std::uint8_t* aData) override {
    return RecordGetNext(aLockType, aData);
  }
  TnxErrorCode sbcRecordGetPrior(TnxLockType aLockType, std::uint8_t* aData) override {
    return RecordGetPrior(aLockType, aData);
  }
  TnxErrorCode sbcRecordInsert(TnxLockType aLockType, TnxInsertOptions, std::uint8_t* aData) override {
    return RecordInsert(aLockType, aData);
  }
  TnxErrorCode sbcRecordModify(std::uint8_t* aData, bool aReleaseLock) override {
    return RecordModify(aData, aReleaseLock);
  }
  TnxErrorCode sbcRecordDelete(std::uint8_t* aData) override { return RecordDelete(aData); }
  std::uint32_t sbcAutoIncGet() override {
    std::uint32_t v = 0;
    AutoIncGet(v);
    return v;
  }
  TnxErrorCode sbcGetRecordCount(TnxRecordCountOption aOption, std::uint32_t& aRecCount, bool aEstimate) override {
    return GetRecordCountEx(aOption, aRecCount, aEstimate);
  }
  TnxErrorCode sbcChangePassword(const std::string& aNewPassword) override { return ChangePassword(aNewPassword); }
  TnxErrorCode sbcDuplicate(TnxOpenMode aOpenMode, TnxAbstractCursor*& aNewCursor, bool) override {
    return Duplicate(aOpenMode, aNewCursor);
  }
  void sbcIterate(std::uint8_t**, const TnxKeyIterator&, const TnxRecordIterator&, bool, void*) override {
    throw EnxRemoteServerEngineException(DBIERR_NX_CAPABILITY);
  }
  bool sacHasKey(std::int32_t, const TVariant&) override { return false; }
  std::int64_t sacGetRefNr() override { return 0; }
  void sacSetRefNr(std::int64_t) override {}
  void sacSetDefault(std::uint8_t*, std::int32_t) override {}
  void sacSetDefaultsInsert(std::uint8_t*) override {}
  TnxErrorCode sacGetRecordByID(std::int64_t, std::uint8_t*) override { return DBIERR_NX_CAPABILITY; }

private:
  TnxErrorCode Block(std::uint32_t aMsgID, const TnxBlockWriter& aBlock, std::vector<std::uint8_t>* aReply = nullptr);
  TnxErrorCode Typed(std::uint32_t aMsgID, const TnxTypedArgs& aArgs, const TnxTypedReply& aReply = nullptr,
                     std::vector<std::uint8_t>* aRawReply = nullptr);
  TnxErrorCode ReadRecord(std::uint32_t aMsgID, TnxLockType aLockType, std::uint8_t* aData);
  bool LocalFilterActive();
  bool LocalMatch(const std::uint8_t* aData);
  TnxErrorCode TaskReply(TnxErrorCode aResult, const std::vector<std::uint8_t>& aReply, TnxAbstractTaskInfo*& aTask);
  TnxErrorCode SendInsertBatch(std::uint32_t aMsgID, TnxMemoryStream& aStream);

  TnxRemoteSession* rcSession;
  std::uint32_t rcID;
  std::int32_t rcIndexID;
  std::unique_ptr<TnxDataDictionary> rcDictionary;
  std::string rcTableName;
  std::int32_t rcRecordLength;
  std::uint32_t rcFilterTimeout = 0;
  // The server answered the batch in its own transaction as unknown: the client brackets it.
  bool rcNoBatchInTrans = false;
  // The server answered the change carrying its BLOBs as unknown: the client sends the steps.
  bool rcNoModifyWithBlobs = false;
  // The server answered the key searches in one request as unknown: the client searches per key.
  bool rcNoGetForKeys = false;
  // The server answered the deletes of many keys in one request as unknown: per key from then on.
  bool rcNoDeleteForKeys = false;
  // The server answered the inserts of many records each on its own as unknown: per record then.
  bool rcNoInsertEach = false;
  // The server answered the changes of many keys in one request as unknown: per key from then on.
  bool rcNoModifyForKeys = false;
  TnxErrorCode ModifyForKey(std::int32_t aFieldCount, bool aReleaseLock, const TKeyChange& aChange,
                            TKeyChangeAnswer& aAnswer);
  TnxErrorCode DeleteForKey(std::int32_t aFieldCount, const std::uint8_t* aKey,
                            const std::vector<TDeleteCondition>& aConditions, TDeleteAnswer& aAnswer);
  std::int64_t BlobNrIn(std::int32_t aField, const std::uint8_t* aRecord);
  TnxErrorCode GetForKeyWithBlobs(std::int32_t aFieldCount, const std::uint8_t* aKey,
                                  const std::vector<std::int32_t>& aBlobFields, TFoundRecord& aFound);
  // Filters the server refused are evaluated here; their IDs carry the high bit.
  struct TLocalFilter {
    TnxFilterID ID;
    std::unique_ptr<TnxBaseFilterEngine> Engine;
    bool Active = false;
  };
  std::vector<TLocalFilter> rcLocalFilters;
  TnxFilterID rcNextLocalID = 0x80000001u;
};

class TnxRemoteStatement : public TnxAbstractStatement {
  KORVI_NX_CLASS(TnxRemoteStatement, TnxAbstractStatement)
public:
  TnxRemoteStatement(TnxRemoteDatabase* aDatabase, std::uint32_t aTimeout, std::uint32_t aID);
  ~TnxRemoteStatement() override;
  TnxBaseID FetchRemoteID() override { return rsID; }
  TnxErrorCode Prepare(TnxStatementType aStatementType, const std::u16string& aQueryText, TStream* aStream) override;
  TnxErrorCode Exec(TnxAbstractCursor*& aCursor, TnxOpenMode aOpenMode, TStream* aStream) override;
  TnxErrorCode SetParams(const TnxSqlParamList* aParams, TStream* aStream) override;
  TnxErrorCode GetParams(const TnxSqlParamList* aParams, TStream* aStream) override;

private:
  TnxRemoteDatabase* rsDatabase;
  std::uint32_t rsID;
};

class TnxRemoteTaskInfo : public TnxAbstractTaskInfo {
  KORVI_NX_CLASS(TnxRemoteTaskInfo, TnxAbstractTaskInfo)
public:
  TnxRemoteTaskInfo(TnxRemoteSession* aSession, std::uint32_t aTaskID);
  ~TnxRemoteTaskInfo() override;
  TnxBaseID FetchRemoteID() override { return rtID; }
  TnxErrorCode GetStatus(bool& aCompleted, TnxTaskStatus& aStatus) override;
  TnxErrorCode Cancel() override;

private:
  TnxRemoteSession* rtSession;
  std::uint32_t rtID;
};

}  // namespace korvi
