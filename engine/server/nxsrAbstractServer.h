#pragma once
// The abstract server interface every server engine offers and the database access layer and the
// SQL runtime call: sessions, databases, transaction contexts, cursors and statements, with their
// arguments, results, ownership and the name checks both engines make before they touch storage.
// Every operation answers 0 or an engine error code; out-parameters are cleared first and stay
// cleared on failure.
//
// Ownership: a session owns its databases, transaction contexts and task handles; a database owns
// its cursors, its statements and the transaction context it made for itself. Every object links
// itself into its owner's list under the owner's padlock and unlinks itself when it goes.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxllRegisterable.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFilterEngine.h"
#include "engine/base/nxsdSimpleExpressionFilter.h"
#include "engine/server/nxsrServerObjects.h"
#include "engine/storage/nxsrIndexEngineBase.h"
#include "engine/storage/nxsrRecordEngineBase.h"
#include "engine/storage/nxsrTableLockContainer.h"
#include "rtl/Stream.h"
#include "rtl/Variant.h"

namespace korvi {

class TnxAbstractDatabase;
class TnxAbstractTransContext;
class TnxAbstractCursor;
class TnxAbstractStatement;
class TnxBaseTableMapperDescriptor;
class TnxServerDataDict;
class TnxSqlParamList;

// ---- Types of the interface ---------------------------------------------------------------------

enum TnxTableScope : std::uint8_t { tsPersistent, tsTempGlobal, tsTempDatabase, tsTempUnnamed };
enum TnxStatementExecDirectPhase : std::uint8_t { sedAlloc, sedPrepare, sedSetParams, sedExec, sedGetParams, sedFree };
enum TnxClassListType : std::uint8_t {
  setAutoIncEngines,
  setBlobEngines,
  setIndicesEngines,
  setEncryptionEngines,
  setDefaultDescriptors,
  setValidationDescriptors,
  setRecordDescriptors,
  setRIActionDescriptors,
};
enum TnxStatementType : std::uint8_t { stQuery, stStoredProcedure };
enum TnxRecordCountOption : std::uint8_t {
  rcoTotalRecordCount,
  rcoTotalKeyCount,
  rcoRangedKeyCount,
  rcoServerFilteredKeyCount,
  rcoClientFilteredKeyCount,
};
enum TnxBlobCopyMode : std::uint8_t { nxbcmNoCopy, nxbcmCopyFull, nxbcmCreateLink };
// Options of a batch read, as bit flags.
using TnxRecordGetBatchExOptions = std::uint8_t;
constexpr TnxRecordGetBatchExOptions gboBlobs = 1;
constexpr TnxRecordGetBatchExOptions gboBookmarks = 2;
constexpr TnxRecordGetBatchExOptions gboBackwards = 4;
using TnxKeyFilterID = TnxFilterID;
// Insert options of a record insert, as bit flags (all three by default).
using TnxInsertOptions = std::uint8_t;
constexpr TnxInsertOptions ioSetDefault = 1;
constexpr TnxInsertOptions ioSetAutoInc = 2;
constexpr TnxInsertOptions ioValidate = 4;
constexpr TnxInsertOptions nxAllInsertOptions = ioSetDefault | ioSetAutoInc | ioValidate;

// One alias as AliasGetList answers it.
struct TnxAliasDescriptor {
  std::string adAlias;
  std::string adPath;
};

// Supplies cursors for names that are no tables of a database.
class InxDatabaseCursorSource : public IInterface {
public:
  // A cursor of that name (belonging to the database), or nil.
  virtual TnxAbstractCursor* CursorFor(const std::string& aTableName) = 0;
};
// Unregisters a cursor source.
class InxDatabaseCursorSourceControl : public IInterface {
public:
  virtual TnxErrorCode Unregister() = 0;
};

// A BLOB made by aCreate and given its aLen bytes by aWrite; one whose contents are refused is
// deleted again by aDelete, so that a refused create leaves no BLOB behind (aBlobNr 0).
template <class TCreate, class TWrite, class TDelete>
TnxErrorCode nxBlobCreateThenWrite(std::uint32_t aLen, std::int64_t& aBlobNr, TCreate&& aCreate, TWrite&& aWrite,
                                   TDelete&& aDelete) {
  TnxErrorCode r = aCreate(aBlobNr);
  if (r != 0 || aLen == 0) return r;
  r = aWrite(aBlobNr);
  if (r != 0) {
    aDelete(aBlobNr);
    aBlobNr = 0;
  }
  return r;
}

// Intrusive doubly linked lists of the owners (head, tail, and the links in the items).
template <class T, T* T::*Prev, T* T::*Next>
void nxListAppend(T*& aHead, T*& aTail, T* aItem) {
  aItem->*Prev = aTail;
  aItem->*Next = nullptr;
  if (aTail) aTail->*Next = aItem;
  else aHead = aItem;
  aTail = aItem;
}
template <class T, T* T::*Prev, T* T::*Next>
void nxListRemove(T*& aHead, T*& aTail, T* aItem) {
  if (aItem->*Prev) (aItem->*Prev)->*Next = aItem->*Next;
  else if (aHead == aItem) aHead = aItem->*Next;
  else return;  // not in the list
  if (aItem->*Next) (aItem->*Next)->*Prev = aItem->*Prev;
  else aTail = aItem->*Prev;
  aItem->*Prev = nullptr;
  aItem->*Next = nullptr;
}

// ---- Name checks --------------------------------------------------------------------------------

// A table name: no ":" (10039 with the separator detail), a name in angle brackets is tested
// without them, then the identifier rules (a leading "$" only with aAllowReserved) with 10039; an
// empty name gives 10024 when aEmptyIsMissing.
TnxErrorCode nxCheckTableName(const std::string& aName, bool aEmptyIsMissing, bool aAllowReserved);
// The parts after a table name: "." and ".." or identifiers, separated by ":".
TnxErrorCode nxCheckChildNames(const std::string& aPath);
// A table name with optional child parts.
TnxErrorCode nxCheckTablePath(const std::string& aPath, bool aEmptyIsMissing, bool aAllowReserved);
// An alias: the identifier rules with 10067; an empty alias gives 10014 when aEmptyIsUnknown.
TnxErrorCode nxCheckAliasName(const std::string& aAlias, bool aEmptyIsUnknown);
// "#x...": at least 2 characters, "#" and then no "#".
bool nxIsHashPrefixedName(const std::string& aName);
// "##x...": at least 3 characters.
bool nxIsDoubleHashPrefixedName(const std::string& aName);
// "<...>" of at least 3 characters, or "###x..." of at least 4.
bool nxIsBracketOrTripleHashName(const std::string& aName);

// ---- Session ------------------------------------------------------------------------------------

class TnxAbstractSession : public TnxAbstractTimeoutObject {
  KORVI_NX_CLASS(TnxAbstractSession, TnxAbstractTimeoutObject)
public:
  TnxAbstractSession(TnxBaseServerEngine* aServerEngine, std::uint32_t aTimeout, const std::string& aUserName,
                     const std::string& aPassword, const std::string& aConnectedFrom);
  ~TnxAbstractSession() override;

  void AfterConstruction() override;
  void BeforeDestruction() override;
  void PrepareDestroy() override;
  TnxBaseServerEngine* asoGetServerEngine() override { return asServerEngine; }
  std::uint32_t FetchMinVersion() override;

  // Cancels the current call, or kills the session when permanent.
  void Failed(bool aPermanent);
  static TnxErrorCode LookupByID(TnxSessionID aSessionID, TnxAbstractSession*& aSession);
  TnxErrorCode OptionSet(const std::string& aName, const std::string& aValue) override;
  // Up to three description lines with their data tags.
  virtual void GetUserInfo(TStringList& aStrings);

  virtual TnxErrorCode AliasAdd(const std::string& aAlias, const std::string& aPath, bool aEnforce) = 0;
  virtual TnxErrorCode AliasDelete(const std::string& aAlias) = 0;
  virtual TnxErrorCode AliasModify(const std::string& aAlias, const std::string& aNewName, const std::string& aNewPath,
                                   bool aEnforce) = 0;
  virtual TnxErrorCode AliasGetList(std::vector<TnxAliasDescriptor>& aList) = 0;
  virtual TnxErrorCode AliasGetPath(const std::string& aAlias, std::string& aPath) = 0;
  virtual TnxErrorCode PasswordAdd(const std::string& aPassword) = 0;
  virtual TnxErrorCode PasswordRemove(const std::string& aPassword) = 0;
  virtual TnxErrorCode PasswordRemoveAll() = 0;
  virtual TnxErrorCode CloseInactiveFolders() = 0;
  virtual TnxErrorCode CloseInactiveTables() = 0;
  virtual TnxErrorCode DatabaseOpen(TnxAbstractDatabase*& aDatabase, const std::string& aAliasType,
                                    const std::string& aAlias, TnxAbstractTransContext* aTransContext,
                                    TnxOpenMode aOpenMode, TnxShareMode aShareMode, std::uint32_t aTimeout) = 0;
  virtual TnxErrorCode TransContextCreate(TnxAbstractTransContext*& aTransContext, std::uint32_t aTimeout) = 0;
  virtual TnxErrorCode GetRegisteredClassList(TnxClassListType aClassListType, TStringList& aList) = 0;

  virtual std::uint32_t FetchClientVersion() { return nxServerVersion; }
  virtual std::uint32_t FetchServerVersion() { return nxServerVersion; }
  virtual TnxLocaleDescriptor* FetchClientDefaultLocale() { return nullptr; }
  std::uint32_t ClientVersion() { return FetchClientVersion(); }
  std::uint32_t ServerVersion() { return FetchServerVersion(); }
  TnxLocaleDescriptor* ClientDefaultLocale() { return FetchClientDefaultLocale(); }
  Ref<InxSessionNotifications> SessionNotifications();

  TnxBaseServerEngine* ServerEngine() const { return asServerEngine; }
  TnxSimpleLock* Lock() const { return asLock.get(); }
  // True once the failed session's cleanup has freed its objects; another thread may ask.
  bool CleanedUp() const { return asCleanedUp.load(std::memory_order_acquire); }
  const std::string& UserName() const { return asUserName; }
  const std::string& Password() const { return asPassword; }
  bool Authenticated() const { return asAuthenticated; }
  const std::string& ConnectedFrom() const { return asConnectedFrom; }
  TDateTime ConnectedSince() const { return asConnectedSince; }
  TnxSessionStats* Stats() const { return asStats; }

  // The child lists (the children link and unlink themselves).
  TnxPadlock asDatabasesPadlock;
  TnxAbstractDatabase* asDatabasesHead = nullptr;
  TnxAbstractDatabase* asDatabasesTail = nullptr;
  TnxPadlock asTransContextsPadlock;
  TnxAbstractTransContext* asTransContextsHead = nullptr;
  TnxAbstractTransContext* asTransContextsTail = nullptr;
  TnxPadlock asTaskInfosPadlock;
  TnxAbstractTaskInfo* asTaskInfosHead = nullptr;
  TnxAbstractTaskInfo* asTaskInfosTail = nullptr;
  // Links in the engine's session list.
  TnxAbstractSession* asServerEnginePrev = nullptr;
  TnxAbstractSession* asServerEngineNext = nullptr;

protected:
  virtual void asRemoveFromServerEngine();
  virtual void asFailed(bool aPermanent, bool aWait);
  // Runs once after a permanent failure, when no call is inside: frees the children.
  virtual void asFailedCleanup();
  // A new statistics object (the process-wide list keeps it after the session).
  virtual TnxSessionStats* asCreateStats();

  Ref<TnxSimpleLock> asLock;
  std::atomic<bool> asCleanedUp{false};  // set by the thread that ran the cleanup
  TnxBaseServerEngine* asServerEngine;
  TDateTime asConnectedSince;
  bool asLockedIncDone = false;
  std::string asUserName;
  std::string asPassword;
  bool asAuthenticated = false;
  std::string asConnectedFrom;

private:
  TnxSessionStats* asStats = nullptr;
  std::atomic<InxSessionNotifications*> asSessionNotifications{nullptr};
};

// ---- Transactions: the shared base of databases and transaction contexts -----------------------

class TnxBaseTransContext : public TnxAbstractTimeoutObject {
  KORVI_NX_CLASS(TnxBaseTransContext, TnxAbstractTimeoutObject)
public:
  using TnxAbstractTimeoutObject::TnxAbstractTimeoutObject;
  virtual TnxErrorCode TransactionStart(bool aFailSafe, bool aSnapShot) = 0;
  virtual TnxErrorCode TransactionStartWith(bool aFailSafe, bool aSnapShot,
                                            const std::vector<TnxAbstractCursor*>& aCursors) = 0;
  virtual TnxErrorCode TransactionCommit() = 0;
  virtual TnxErrorCode TransactionRollback() = 0;
  virtual TnxErrorCode TransactionCorrupted() = 0;
  virtual TnxErrorCode TransactionGetLevel(std::int32_t& aTransLevel) = 0;
};

// ---- Transaction context ------------------------------------------------------------------------

class TnxAbstractTransContext : public TnxBaseTransContext {
  KORVI_NX_CLASS(TnxAbstractTransContext, TnxBaseTransContext)
public:
  TnxAbstractTransContext(TnxAbstractSession* aSession, std::uint32_t aTimeout);
  ~TnxAbstractTransContext() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void PrepareDestroy() override;
  TnxHResult CreateInstanceFor(const std::string& aName, const TGUID& aClassID, IInterface* aOuter,
                               const TGUID& aInterfaceID, Ref<IInterface>& aInterface) override;

  // Marks the context failed (one way) and rolls back what runs.
  virtual void Failed();
  virtual void atcForceRollback() {}
  bool IsFailed() const { return atcFailed.load(); }

  TnxAbstractTransContext* atcSessionPrev = nullptr;
  TnxAbstractTransContext* atcSessionNext = nullptr;
  TnxPadlock atcDatabasesPadlock;
  TnxAbstractDatabase* atcDatabasesHead = nullptr;
  TnxAbstractDatabase* atcDatabasesTail = nullptr;

protected:
  // Moves every database still attached into a context of its own.
  void atcReleaseDatabases();
  std::atomic<bool> atcFailed{false};
  bool atcLockedIncDone = false;
};

// ---- Database -----------------------------------------------------------------------------------

class TnxAbstractDatabase : public TnxBaseTransContext {
  KORVI_NX_CLASS(TnxAbstractDatabase, TnxBaseTransContext)
public:
  // Without aTransContext the database makes a context of its own with its time-out.
  TnxAbstractDatabase(TnxAbstractSession* aSession, TnxAbstractTransContext* aTransContext, std::uint32_t aTimeout);
  ~TnxAbstractDatabase() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void PrepareDestroy() override;
  TnxExtendableServerObject* esoGetOptionParent() override { return adTransContext; }
  TnxHResult CreateInstanceFor(const std::string& aName, const TGUID& aClassID, IInterface* aOuter,
                               const TGUID& aInterfaceID, Ref<IInterface>& aInterface) override;
  void PutTimeout(std::uint32_t aValue) override;

  // The database's own option "ALLOWSYSTEMTABLEACCESS" is exactly "1".
  bool ExplicitAllowSystem();
  TnxAbstractTransContext* TransContext() const { return adTransContext; }
  void SetCursorAutoFree(bool aValue) { adCursorAutoFree = aValue; }
  bool CursorAutoFree() const { return adCursorAutoFree; }

  // The transaction operations go to the transaction context.
  TnxErrorCode TransactionStart(bool aFailSafe, bool aSnapShot) override;
  TnxErrorCode TransactionStartWith(bool aFailSafe, bool aSnapShot,
                                    const std::vector<TnxAbstractCursor*>& aCursors) override;
  TnxErrorCode TransactionCommit() override;
  TnxErrorCode TransactionRollback() override;
  TnxErrorCode TransactionCorrupted() override;
  TnxErrorCode TransactionGetLevel(std::int32_t& aTransLevel) override;

  virtual TnxErrorCode RegisterCursorSource(const Ref<InxDatabaseCursorSource>& aSource,
                                            Ref<InxDatabaseCursorSourceControl>& aControl);
  virtual TnxErrorCode TableBuild(bool aOverWrite, const std::string& aTableName, const std::string& aPassword,
                                  TnxDataDictionary* aDictionary, TnxTableScope aTableScope, bool aAllowSystem) = 0;
  virtual TnxErrorCode TablePack(const std::string& aTableName, const std::string& aPassword,
                                 TnxAbstractTaskInfo*& aTaskInfo) = 0;
  virtual TnxErrorCode TableBackup(const std::string& aTableName, const std::string& aPassword,
                                   TnxAbstractDatabase* aTargetDatabase, TnxAbstractTaskInfo*& aTaskInfo) = 0;
  virtual TnxErrorCode TableRebuildIndex(const std::string& aTableName, const std::string& aPassword,
                                         const std::string& aIndexName, std::int32_t aIndexID,
                                         TnxAbstractTaskInfo*& aTaskInfo) = 0;
  virtual TnxErrorCode TableRestructure(const std::string& aTableName, const std::string& aPassword,
                                        TnxDataDictionary* aDictionary, TnxBaseTableMapperDescriptor* aMapperDesc,
                                        bool aAllowSystem, TnxAbstractTaskInfo*& aTaskInfo) = 0;
  virtual TnxErrorCode TableAddIndex(const std::string& aTableName, const std::string& aPassword,
                                     TnxIndexDescriptor* aIndexDesc, bool aNewDefault) = 0;
  virtual TnxErrorCode TableDropIndex(const std::string& aTableName, const std::string& aPassword,
                                      const std::string& aIndexName, std::int32_t aIndexID) = 0;
  virtual TnxErrorCode TableRename(const std::string& aOldName, const std::string& aNewName,
                                   const std::string& aPassword) = 0;
  virtual TnxErrorCode TableRecover(const std::string& aTableName, const std::string& aPassword,
                                    TnxAbstractTaskInfo*& aTaskInfo) = 0;
  virtual TnxErrorCode TableVerifyChecksum(const std::string& aTableName, const std::string& aPassword, bool aRaw,
                                           bool aForceRecheck, TnxAbstractTaskInfo*& aTaskInfo) = 0;
  virtual TnxErrorCode TableDelete(const std::string& aTableName, const std::string& aPassword) = 0;
  virtual TnxErrorCode TableEmpty(const std::string& aTableName, const std::string& aPassword) = 0;
  virtual TnxErrorCode TableChangePassword(const std::string& aTableName, const std::string& aOldPassword,
                                           const std::string& aNewPassword) = 0;
  virtual TnxErrorCode TableExists(const std::string& aTableName, const std::string& aPassword, bool& aExists,
                                   bool aAllowSystem) = 0;
  virtual TnxErrorCode TableGetDictionary(const std::string& aTableName, const std::string& aPassword,
                                          TnxDataDictionary* aDictionary) = 0;
  virtual TnxErrorCode TableGetList(TStringList& aList) = 0;
  virtual TnxErrorCode TableAutoIncGet(const std::string& aTableName, const std::string& aPassword,
                                       std::uint32_t& aValue) = 0;
  virtual TnxErrorCode GetChangedTables(TStringList& aTables) = 0;
  virtual TnxErrorCode CursorOpen(TnxAbstractCursor*& aCursor, const std::string& aTableName,
                                  const std::string& aPassword, TnxOpenMode aOpenMode, TnxShareMode aShareMode,
                                  std::uint32_t aTimeout, bool aAllowSystem) = 0;
  virtual TnxErrorCode StatementAlloc(TnxAbstractStatement*& aStatement, std::uint32_t aTimeout) = 0;
  virtual TnxErrorCode StatementExecDirect(std::uint32_t aTimeout, TnxStatementType aStatementType,
                                           const std::u16string& aQueryText, TStream* aPrepareStream,
                                           const TnxSqlParamList* aParams, TStream* aSetParamsStream,
                                           TnxAbstractCursor*& aCursor, TnxOpenMode aOpenMode, TStream* aExecStream,
                                           TStream* aGetParamsStream, TnxStatementExecDirectPhase& aPhase) = 0;
  virtual TnxErrorCode GetFreespace(std::int64_t& aFreeSpace) = 0;
  virtual TnxErrorCode GetPath(std::string& aPath) = 0;

  TnxAbstractDatabase* adSessionPrev = nullptr;
  TnxAbstractDatabase* adSessionNext = nullptr;
  TnxAbstractDatabase* adTransContextPrev = nullptr;
  TnxAbstractDatabase* adTransContextNext = nullptr;
  TnxPadlock adCursorsPadlock;
  TnxAbstractCursor* adCursorsHead = nullptr;
  TnxAbstractCursor* adCursorsTail = nullptr;
  TnxPadlock adStatementsPadlock;
  TnxAbstractStatement* adStatementsHead = nullptr;
  TnxAbstractStatement* adStatementsTail = nullptr;

  // Moves the database into aContext's list (used when its shared context goes).
  void adAttachToTransContext(TnxAbstractTransContext* aContext, bool aOwned);
  void adDetachFromTransContext();

protected:
  // Frees the statements, then the cursors (each unlinks itself).
  void adFreeChildren();

  TnxAbstractTransContext* adTransContext = nullptr;
  TnxAbstractTransContext* adOwnedTransContext = nullptr;
  bool adCursorAutoFree = false;
  bool adLockedIncDone = false;
};

// ---- Cursor -------------------------------------------------------------------------------------

// A client's handle on the records of one table or result set. Record buffers have the layout of
// the fields descriptor of the cursor's table descriptor.
// The cursor option a remote client reads TableChangeCount by (a decimal number; engine names
// begin with "$").
inline constexpr const char* nxTableChangeCountOption = "$TableChangeCount";

class TnxAbstractCursor : public TnxAbstractTimeoutObject, public InxFieldsSource {
  KORVI_NX_CLASS(TnxAbstractCursor, TnxAbstractTimeoutObject)
public:
  TnxAbstractCursor(TnxAbstractDatabase* aDatabase, std::uint32_t aTimeout);
  ~TnxAbstractCursor() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  TnxHResult CreateInstanceFor(const std::string& aName, const TGUID& aClassID, IInterface* aOuter,
                               const TGUID& aInterfaceID, Ref<IInterface>& aInterface) override;
  void WriteDebugInfo(InxExceptionDataContainer& aContainer) override;

  TnxAbstractDatabase* Database() const { return acDatabase; }
  TnxDataDictionary* Dictionary() { return FetchDictionary(); }
  TnxBaseTableDescriptor* TableDescriptor() { return FetchTableDescriptor(); }
  TnxFieldsDescriptor* FieldsDescriptor() { return FetchTableDescriptor()->FieldsDescriptor(); }
  std::string FullName() { return acGetFullName(); }

  virtual TnxDataDictionary* FetchDictionary() = 0;
  virtual TnxBaseTableDescriptor* FetchTableDescriptor() = 0;
  virtual std::string acGetFullName() = 0;
  // A field of a record buffer as a Variant (BLOB fields read through the cursor; raises).
  virtual TVariant acGetFieldByIndexAsVariant(const std::uint8_t* aData, std::int32_t aField);
  // A Variant into a field (BLOB fields written through the cursor; raises).
  virtual void acSetFieldByIndexAsVariant(std::uint8_t* aData, std::int32_t aField, const TVariant& aValue);
  // Refused in the base with 12289.
  virtual void RequestNestedTransactions();

  // Record buffers: the record length plus 4 bytes, all fields null.
  virtual std::uint8_t* RecordBufferAlloc();
  virtual void RecordBufferFree(std::uint8_t* aBuffer);
  virtual void RecordBufferClear(std::uint8_t* aBuffer);

  // InxFieldsSource over the cursor's fields descriptor.
  bool GetFieldForFilter(std::int32_t aField, const std::string& aName, const std::uint8_t* aData,
                         std::uint16_t& aType, std::uint16_t& aSize, bool& aIsNull, const std::uint8_t*& aValue,
                         std::uint16_t& aCodePage) override;
  TVariant fsdGetFieldByIndexAsVariant(const std::uint8_t* aData, std::int32_t aField) override {
    return acGetFieldByIndexAsVariant(aData, aField);
  }
  std::int32_t GetFieldFromName(const std::string& aName) override;
  std::int32_t GetFieldCount() override;
  InxFieldDescriptor* GetFieldDescriptor(std::int32_t aField) override;
  TnxFieldsDescriptor* FilterRecordLayout() override { return FieldsDescriptor(); }
  bool SupportsBlobs() override { return true; }

  // Positioning.
  virtual TnxErrorCode SetToBegin() = 0;
  virtual TnxErrorCode SetToEnd() = 0;
  virtual TnxErrorCode SetToCursor(TnxAbstractCursor* aCursor) = 0;
  virtual TnxErrorCode SetToFilter(TnxBaseFilterDescriptor* aFilter, TnxBaseFilterDescriptor* aKeyFilter,
                                   bool aForward) = 0;
  virtual TnxErrorCode GetBookmark(std::uint8_t* aBookmark, std::uint32_t aSize) = 0;
  virtual TnxErrorCode CompareBookmarks(const std::uint8_t* aBookmark1, const std::uint8_t* aBookmark2,
                                        std::uint32_t aSize, int& aCompResult) = 0;
  virtual TnxErrorCode SetToBookmark(const std::uint8_t* aBookmark, std::uint32_t aSize) = 0;
  virtual TnxErrorCode BookmarkAsVariant(const std::uint8_t* aBookmark, std::uint32_t aSize, TVariant& aVariant) = 0;
  virtual TnxErrorCode RecNoSupported() = 0;
  virtual TnxErrorCode RecNoGet(std::uint32_t& aRecNo, bool aFlipOrder) = 0;
  virtual TnxErrorCode RecNoSet(std::uint32_t aRecNo, bool aFlipOrder) = 0;
  // Records.
  virtual TnxErrorCode RecordGet(TnxLockType aLockType, std::uint8_t* aData) = 0;
  virtual TnxErrorCode RecordGetNext(TnxLockType aLockType, std::uint8_t* aData) = 0;
  virtual TnxErrorCode RecordGetPrior(TnxLockType aLockType, std::uint8_t* aData) = 0;
  virtual TnxErrorCode RecordInsert(TnxLockType aLockType, std::uint8_t* aData) = 0;
  virtual TnxErrorCode RecordModify(std::uint8_t* aData, bool aReleaseLock) = 0;
  virtual TnxErrorCode RecordDelete(std::uint8_t* aData) = 0;
  virtual TnxErrorCode RecordIsLocked(TnxLockType aLockType, TnxLockPresent& aLockPresent) = 0;
  virtual TnxErrorCode RecordLockRelease(bool aAllLocks) = 0;
  virtual TnxErrorCode AutoIncGet(std::uint32_t& aValue) = 0;
  virtual TnxErrorCode AutoIncSet(std::uint32_t aValue) = 0;
  // Filters.
  virtual TnxErrorCode FilterAddExpression(const TnxCANExpr& aExpression, TnxFilterID& aFilterID);
  virtual TnxErrorCode FilterAddCallback(void* aCookie, TnxFilterCallback aCallback, TnxFilterID& aFilterID);
  virtual TnxErrorCode FilterAddCustom(TnxBaseFilterDescriptor* aFilter, TnxFilterID& aFilterID) = 0;
  virtual TnxErrorCode FilterSetTimeout(std::uint32_t aTimeout) = 0;
  virtual TnxErrorCode FilterActivate(TnxFilterID aFilterID) = 0;
  virtual TnxErrorCode FilterDeactivate(TnxFilterID aFilterID) = 0;
  virtual TnxErrorCode FilterRemove(TnxFilterID aFilterID) = 0;
  // Indices and keys.
  virtual TnxErrorCode SwitchToIndex(const std::string& aIndexName, std::int32_t aIndexID, bool aPosnOnRec) = 0;
  virtual TnxErrorCode GetIndexID(std::int32_t& aIndexID) = 0;
  virtual TnxErrorCode SetToKey(TnxSearchKeyAction aSearchAction, std::int32_t aFieldCount, std::int32_t aPartialLen,
                                bool aDirectKey, const std::uint8_t* aKeyData) = 0;
  virtual TnxErrorCode RecordGetForKey(std::int32_t aFieldCount, std::int32_t aPartialLen, bool aDirectKey,
                                       const std::uint8_t* aKeyData, std::uint8_t* aData, bool aMatchFirst,
                                       bool aFirstCall) = 0;
  virtual TnxErrorCode RangeReset() = 0;
  virtual TnxErrorCode RangeSet(std::int32_t aFieldCount1, std::int32_t aPartialLen1, bool aDirectKey1,
                                const std::uint8_t* aKeyData1, bool aKeyIncl1, std::int32_t aFieldCount2,
                                std::int32_t aPartialLen2, bool aDirectKey2, const std::uint8_t* aKeyData2,
                                bool aKeyIncl2) = 0;
  virtual TnxErrorCode CompareKeys(std::int32_t aFieldCount, std::int32_t aPartialLen, bool aDirectKey1,
                                   const std::uint8_t* aKeyData1, bool aDirectKey2, const std::uint8_t* aKeyData2,
                                   int& aResult) = 0;
  virtual TnxErrorCode KeyFilterAddExpression(const TnxCANExpr& aExpression, TnxKeyFilterID& aFilterID);
  virtual TnxErrorCode KeyFilterAddCallback(void* aCookie, TnxFilterCallback aCallback, TnxKeyFilterID& aFilterID);
  virtual TnxErrorCode KeyFilterAddCustom(TnxBaseFilterDescriptor* aFilter, TnxKeyFilterID& aFilterID) = 0;
  virtual TnxErrorCode KeyFilterActivate(TnxKeyFilterID aFilterID) = 0;
  virtual TnxErrorCode KeyFilterDeactivate(TnxKeyFilterID aFilterID) = 0;
  virtual TnxErrorCode KeyFilterRemove(TnxKeyFilterID aFilterID) = 0;
  // Batches, copies, deletions.
  virtual TnxErrorCode RecordGetBatch(std::int32_t aCutoffSize, TnxRecordGetBatchExOptions aOptions,
                                      TnxMemoryStream& aStream, std::int32_t aMaxRecords, bool aForward) = 0;
  virtual TnxErrorCode RecordInsertBatch(TnxMemoryStream& aStream) = 0;
  virtual TnxErrorCode CopyRecords(TnxAbstractCursor* aDestCursor, TnxBlobCopyMode aBlobCopyMode,
                                   std::int32_t aMaxTransSize) = 0;
  virtual TnxErrorCode CopyRecordsEx(TnxAbstractCursor* aDestCursor, TnxBlobCopyMode aBlobCopyMode,
                                     std::int32_t aMaxTransSize, bool aCheckValFields) = 0;
  virtual TnxErrorCode DeleteRecords() = 0;
  // BLOBs.
  virtual TnxErrorCode BlobCreate(std::int32_t aFieldNo, std::int64_t& aBlobNr) = 0;
  virtual TnxErrorCode BlobCreateFile(std::int32_t aFieldNo, const std::string& aFileName, std::int64_t& aBlobNr) = 0;
  virtual TnxErrorCode BlobDelete(std::int32_t aFieldNo, std::int64_t aBlobNr) = 0;
  virtual TnxErrorCode BlobFree(std::int32_t aFieldNo, std::int64_t aBlobNr) = 0;
  virtual TnxErrorCode BlobRead(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                                TStream& aStream, bool aReadOrg) = 0;
  virtual TnxErrorCode BlobWrite(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset,
                                 std::uint32_t aLen, const void* aBlob) = 0;
  // As BlobWrite, for a caller that puts the old contents back itself when the write or what
  // follows it is refused: in a transaction the write may then go without a level of its own, and
  // a refused write may leave part of the new contents written.
  virtual TnxErrorCode BlobWriteOver(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset,
                                     std::uint32_t aLen, const void* aBlob) {
    return BlobWrite(aFieldNo, aBlobNr, aOffset, aLen, aBlob);
  }
  // A new BLOB holding aLen bytes of aBlob into aBlobNr, for a caller that deletes it itself when
  // what follows is refused: in a transaction it may then go without a level of its own. A
  // refused create leaves no BLOB behind (aBlobNr 0). By default BlobCreate, then BlobWrite.
  virtual TnxErrorCode BlobCreateWith(std::int32_t aFieldNo, std::uint32_t aLen, const void* aBlob,
                                      std::int64_t& aBlobNr);
  virtual TnxErrorCode BlobTruncate(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aBlobLength) = 0;
  virtual TnxErrorCode BlobGetLength(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t& aLength,
                                     bool aReadOrg) = 0;
  virtual TnxErrorCode BlobModified(std::int32_t aFieldNo, std::int64_t aBlobNr, bool& aModified) = 0;
  // Reads aLen bytes of a BLOB from its start onto aStream, piece by piece as BlobRead hands
  // them over; stops at the BLOB's end (fewer bytes then) or at the first refusal, whose code it
  // returns.
  TnxErrorCode BlobReadWhole(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aLen, TStream& aStream);
  // Table streams (names beginning with "$" belong to the engine).
  virtual TnxErrorCode TableStreamGetList(TStringList& aStreams) = 0;
  virtual TnxErrorCode TableStreamWrite(const std::string& aName, TStream& aStream) = 0;
  virtual TnxErrorCode TableStreamRead(const std::string& aName, TStream& aStream) = 0;
  virtual TnxErrorCode TableStreamDelete(const std::string& aName) = 0;
  // Table locks, duplicates, passwords and counts.
  virtual TnxErrorCode TableIsLocked(TnxLockType aLockType, TnxLockPresent& aLockPresent) = 0;
  virtual TnxErrorCode TableLockAcquire(TnxLockType aLockType) = 0;
  virtual TnxErrorCode TableLockRelease(TnxLockType aLockType, bool aAllLocks) = 0;
  virtual TnxErrorCode Duplicate(TnxOpenMode aOpenMode, TnxAbstractCursor*& aNewCursor) = 0;
  virtual TnxErrorCode ChangePassword(const std::string& aNewPassword) = 0;
  virtual TnxErrorCode GetRecordCount(std::uint32_t& aRecCount, bool aEstimate) = 0;
  virtual TnxErrorCode GetRecordCountAsync(TnxAbstractTaskInfo*& aTaskInfo) = 0;
  virtual TnxErrorCode GetRecordCountEx(TnxRecordCountOption aOption, std::uint32_t& aRecCount, bool aEstimate) = 0;
  virtual TnxErrorCode GetRecordCountExAsync(TnxRecordCountOption aOption, TnxAbstractTaskInfo*& aTaskInfo) = 0;
  // How many commits have changed the cursor's table, counted by the engine that holds the table
  // while it keeps the table open (an open cursor keeps it open): two equal answers of one cursor
  // mean that no commit, of this client or another, changed the table in between. A client's
  // cache of what it read is sound while the count stays. DBIERR_NOTSUPPORTED where the cursor
  // has no table of its own or its server cannot say.
  virtual TnxErrorCode TableChangeCount(std::uint64_t& aCount);

  TnxAbstractCursor* acDatabasePrev = nullptr;
  TnxAbstractCursor* acDatabaseNext = nullptr;
  // The cursor is the result set of an SQL statement; its table is an unnamed temporary one.
  bool IsResultSet = false;
  bool IsUnnamed = false;

protected:
  TnxAbstractDatabase* acDatabase;
  bool acAutoFreeDatabase = false;
  bool acLockedIncDone = false;
};

// ---- Statement ----------------------------------------------------------------------------------

class TnxAbstractStatement : public TnxAbstractTimeoutObject {
  KORVI_NX_CLASS(TnxAbstractStatement, TnxAbstractTimeoutObject)
public:
  TnxAbstractStatement(TnxAbstractDatabase* aDatabase, std::uint32_t aTimeout);
  ~TnxAbstractStatement() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  TnxHResult CreateInstanceFor(const std::string& aName, const TGUID& aClassID, IInterface* aOuter,
                               const TGUID& aInterfaceID, Ref<IInterface>& aInterface) override;
  void WriteDebugInfo(InxExceptionDataContainer& aContainer) override;

  virtual TnxErrorCode Prepare(TnxStatementType aStatementType, const std::u16string& aQueryText, TStream* aStream) = 0;
  virtual TnxErrorCode Exec(TnxAbstractCursor*& aCursor, TnxOpenMode aOpenMode, TStream* aStream) = 0;
  virtual TnxErrorCode SetParams(const TnxSqlParamList* aParams, TStream* aStream) = 0;
  virtual TnxErrorCode GetParams(const TnxSqlParamList* aParams, TStream* aStream) = 0;

  TnxAbstractDatabase* Database() const { return asDatabase; }
  TnxAbstractStatement* asDatabasePrev = nullptr;
  TnxAbstractStatement* asDatabaseNext = nullptr;
  // The statement runs inside the database's StatementExecDirect.
  bool asExecDirect = false;

protected:
  TnxAbstractDatabase* asDatabase;
  bool asLockedIncDone = false;
};

// ---- The SQL engine's view: lock-free primitives, result sets, close requests -----------------

// The owner of a cursor hears through this that the engine wants the cursor back.
class InxRequestCloseHandler : public virtual IInterface {
public:
  virtual void RequestClose(TnxAbstractCursor* aSender) = 0;
};
class InxRequestCloseHandlerEvent : public virtual InxRequestCloseHandler {
public:
  // Later close requests do nothing.
  virtual void Disconnect() = 0;
};
using TnxRequestCloseEvent = std::function<void(TnxAbstractCursor* aSender)>;

class TnxRequestCloseHandlerEvent : public InxRequestCloseHandlerEvent {
public:
  // An empty event makes a handler that is disconnected at once.
  explicit TnxRequestCloseHandlerEvent(TnxRequestCloseEvent aEvent);
  void RequestClose(TnxAbstractCursor* aSender) override;
  void Disconnect() override;
  bool Disconnected() const { return rcheDisconnected.load(); }

private:
  std::mutex rcheLock;
  TnxRequestCloseEvent rcheEvent;
  std::atomic<bool> rcheDisconnected{false};
};
Ref<InxRequestCloseHandlerEvent> nxCreateRequestCloseHandler(TnxRequestCloseEvent aEvent);

class TnxSqlAbstractTaskInfo : public TnxAbstractTaskInfo {
  KORVI_NX_CLASS(TnxSqlAbstractTaskInfo, TnxAbstractTaskInfo)
public:
  using TnxAbstractTaskInfo::TnxAbstractTaskInfo;
  // The task's work, on the task's thread.
  virtual void Execute() = 0;
};

class TnxSqlAbstractCursor;

class TnxSqlAbstractDatabase : public TnxAbstractDatabase {
  KORVI_NX_CLASS(TnxSqlAbstractDatabase, TnxAbstractDatabase)
public:
  TnxSqlAbstractDatabase(TnxAbstractSession* aSession, TnxAbstractTransContext* aTransContext,
                         std::uint32_t aTimeout, TnxOpenMode aOpenMode, TnxShareMode aShareMode)
      : TnxAbstractDatabase(aSession, aTransContext, aTimeout), sdOpenMode(aOpenMode), sdShareMode(aShareMode) {}

  std::string Alias() { return FetchAlias(); }
  virtual std::string FetchAlias() { return std::string(); }
  TnxOpenMode OpenMode() const { return sdOpenMode; }
  TnxShareMode ShareMode() const { return sdShareMode; }
  std::uint32_t LastAutoInc() const { return sadLastAutoInc; }
  void SetLastAutoInc(std::uint32_t aValue) { sadLastAutoInc = aValue; }

  // The operations for callers that already hold the session lock.
  virtual TnxErrorCode sdTableRebuildIndex(const std::string& aTableName, const std::string& aPassword,
                                           const std::string& aIndexName, std::int32_t aIndexID,
                                           TnxAbstractTaskInfo*& aTaskInfo) = 0;
  virtual TnxErrorCode sdTableRestructure(const std::string& aTableName, const std::string& aPassword,
                                          TnxDataDictionary* aDictionary, TnxBaseTableMapperDescriptor* aMapperDesc,
                                          TnxAbstractTaskInfo*& aTaskInfo) = 0;
  virtual TnxSqlAbstractCursor* sadCreateResultSet(TnxDataDictionary* aDictionary, std::uint32_t aTimeout) = 0;
  // The same with a dictionary built for this table alone: the table takes it over instead of
  // copying it, which a statement's result table would otherwise pay for at every execution. It is
  // taken only when the table is made: after a failure (nil) aDictionary is the caller's as before,
  // whose fields may still be described by it.
  virtual TnxSqlAbstractCursor* sadCreateResultSet(std::unique_ptr<TnxServerDataDict>& aDictionary,
                                                   std::uint32_t aTimeout) = 0;
  using TnxDictionaryIterator = std::function<TnxIteratorResult(TnxDataDictionary* aDictionary, void* aCookie)>;
  virtual TnxIteratorResult sdIterateDictionaries(const TnxDictionaryIterator& aIterator, bool aAllowSystem,
                                                  bool aIgnoreError, void* aCookie) = 0;
  virtual void sadLockTables() = 0;
  virtual void sadUnlockTables() = 0;

  // Stored routines come from this database when set (nothing sets it yet).
  TnxSqlAbstractDatabase* sadMasterDatabase = nullptr;

protected:
  std::uint32_t sadLastAutoInc = 0;
  TnxOpenMode sdOpenMode;
  TnxShareMode sdShareMode;
};

class TnxSqlAbstractCursor : public TnxAbstractCursor {
  KORVI_NX_CLASS(TnxSqlAbstractCursor, TnxAbstractCursor)
public:
  using TnxAbstractCursor::TnxAbstractCursor;
  ~TnxSqlAbstractCursor() override;

  TnxOpenMode OpenMode() { return sacGetOpenMode(); }
  std::string RootName() { return sbcGetRootName(); }
  TnxIndexPathPosition Position() { return sbcGetPosition(); }
  // Nil when never set or while the cursor is being destroyed.
  Ref<InxRequestCloseHandler> sbcGetOnRequestClose();
  bool UseNestedTransaction() const { return sbcUseNestedTransaction; }

  virtual bool sacIsWrapper() { return false; }
  // Leaves the cursor as a fresh one of its table stands, so that it may stay open with nothing
  // to read (no range, position, locks or read-ahead held); false when it cannot, which is every
  // cursor that does not say otherwise.
  virtual bool sbcIdle() { return false; }
  virtual void sbcMarkReadonly() = 0;
  virtual std::string sbcGetRootName() = 0;
  virtual TnxIndexPathPosition sbcGetPosition() = 0;
  virtual void sbcSetOnRequestClose(const Ref<InxRequestCloseHandler>& aHandler);
  virtual TnxErrorCode sbcSwitchToIndex(const std::string& aIndexName, std::int32_t aIndexID, bool aPosnOnRec) = 0;
  virtual TnxErrorCode sbcGetIndexID(std::int32_t& aIndexID) = 0;
  virtual void sbcRangeReset() = 0;
  virtual TnxErrorCode sbcRangeSet(std::int32_t aFieldCount1, std::int32_t aPartialLen1, bool aDirectKey1,
                                   const std::uint8_t* aKeyData1, bool aKeyIncl1, std::int32_t aFieldCount2,
                                   std::int32_t aPartialLen2, bool aDirectKey2, const std::uint8_t* aKeyData2,
                                   bool aKeyIncl2) = 0;
  virtual void sbcSetToBegin() = 0;
  virtual void sbcSetToEnd() = 0;
  virtual TnxErrorCode sbcRecordInsertBatch(TnxMemoryStream& aStream) = 0;
  virtual TnxErrorCode sbcCopyRecords(TnxAbstractCursor* aDestCursor, TnxBlobCopyMode aBlobCopyMode,
                                      std::int32_t aMaxTransSize, bool aCheckValFields) = 0;
  virtual TnxErrorCode sbcDeleteRecords() = 0;
  virtual TnxErrorCode sbcBlobCreateLink(std::int32_t aFieldNo, const std::string& aTableName,
                                         std::int64_t aTableBlobNr, std::int64_t& aBlobNr) = 0;
  virtual TnxErrorCode sbcBlobGetLength(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t& aLength,
                                        bool aReadOrg) = 0;
  virtual TnxErrorCode sbcBlobRead(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset,
                                   std::uint32_t aLen, TStream& aStream, bool aReadOrg) = 0;
  // The BLOB's length into aLength and its bytes from its start appended to aStream, in one call
  // where the cursor can answer both from one read of the BLOB (most BLOBs are a few bytes); by
  // default its length, then its bytes.
  virtual TnxErrorCode sbcBlobReadWithLength(std::int32_t aFieldNo, std::int64_t aBlobNr, TStream& aStream,
                                             std::uint32_t& aLength);
  virtual TnxErrorCode sbcBlobDelete(std::int32_t aFieldNo, std::int64_t aBlobNr) = 0;
  virtual TnxErrorCode sbcBlobTruncate(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aLength) = 0;
  virtual TnxErrorCode sbcBlobWrite(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset,
                                    std::uint32_t aLen, const void* aBlob) = 0;
  // The write of BlobWriteOver (sbcBlobWrite where a cursor has no lighter way).
  virtual TnxErrorCode sbcBlobWriteOver(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset,
                                        std::uint32_t aLen, const void* aBlob) {
    return sbcBlobWrite(aFieldNo, aBlobNr, aOffset, aLen, aBlob);
  }
  virtual bool sbcBlobIsLink(std::int32_t aFieldNo, std::int64_t aBlobNr, std::string& aSrcTableName,
                             std::int64_t& aSrcTableBlobNr) = 0;
  virtual TnxErrorCode sbcRecordGet(TnxLockType aLockType, std::uint8_t* aData) = 0;
  virtual TnxErrorCode sbcRecordGetNext(TnxLockType aLockType, std::uint8_t* aData) = 0;
  virtual TnxErrorCode sbcRecordGetPrior(TnxLockType aLockType, std::uint8_t* aData) = 0;
  // Whether every successful sbcRecordGetNext and sbcRecordGetPrior writes the whole record of
  // the fields descriptor's length into its buffer (a batch then need not zero it first).
  virtual bool sbcReadsWholeRecords() { return false; }
  // A run of what consecutive sbcRecordGetNext calls without a lock would read, when the cursor
  // can hand one out without stepping (records it read ahead): at most aMax records into aDest,
  // aStride bytes apart; aGot is how many. aGot 0 is no answer: the caller steps on its own.
  virtual TnxErrorCode sbcRecordGetNextRun(std::uint8_t* aDest, std::size_t aStride, std::int32_t aMax,
                                           std::int32_t& aGot) {
    (void)aDest;
    (void)aStride;
    (void)aMax;
    aGot = 0;
    return 0;
  }
  // The reader takes at most aRows more records forward (-1: no bound), as a query with TOP does:
  // a cursor that reads ahead reads no further. Only a hint: further reads are served all the same.
  virtual void sbcReadAheadLimit(std::int32_t aRows) { (void)aRows; }
  virtual TnxErrorCode sbcRecordInsert(TnxLockType aLockType, TnxInsertOptions aInsertOptions,
                                       std::uint8_t* aData) = 0;
  virtual TnxErrorCode sbcRecordModify(std::uint8_t* aData, bool aReleaseLock) = 0;
  virtual TnxErrorCode sbcRecordDelete(std::uint8_t* aData) = 0;
  virtual std::uint32_t sbcAutoIncGet() = 0;
  virtual TnxErrorCode sbcGetRecordCount(TnxRecordCountOption aOption, std::uint32_t& aRecCount, bool aEstimate) = 0;
  virtual TnxErrorCode sbcChangePassword(const std::string& aNewPassword) = 0;
  virtual TnxErrorCode sbcDuplicate(TnxOpenMode aOpenMode, TnxAbstractCursor*& aNewCursor, bool aForceWrite) = 0;
  // Walks the records the cursor can see; a failure is raised.
  virtual void sbcIterate(std::uint8_t** aData, const TnxKeyIterator& aKeyIterator,
                          const TnxRecordIterator& aRecIterator, bool aBackward, void* aCookie) = 0;
  // The records sbcIterate would hand over next after the record aAfter (0: from the first)
  // when it walks them in the order they are stored: at most aMost, their numbers into aRefs, the
  // records into aRecords aStride bytes apart. How many, fewer than aMost only at the end; -1 when
  // the cursor cannot read so (another order, a filter, no stored records): the caller iterates
  // then. A failure is raised.
  virtual std::int32_t sbcReadStoredRun(std::int64_t aAfter, std::int64_t* aRefs, std::uint8_t* aRecords,
                                        std::size_t aStride, std::int32_t aMost) {
    return -1;
  }
  // The entries of the cursor's range in its index, as many as sbcIterate would hand a key
  // iterator that passes each by, counted without a walk; the cursor stands past the end after.
  // -1 when the cursor cannot count so (no index, a filter): the caller iterates then.
  virtual std::int64_t sbcCountRange() { return -1; }
  // The entries of the cursor's index equal to each of aCount keys, as sbcCountRange counts an
  // equality on its first aFieldCount fields: each key given as a record (aStride bytes apart)
  // holding those fields, its count into aCounts. The cursor's own range is left as it was; the
  // cursor stands past the end after. False, with nothing counted, when the cursor cannot count so
  // (no index, a filter, a key shape the index does not have): the caller counts each key's range.
  virtual bool sbcCountKeys(std::int32_t aFieldCount, const std::uint8_t* aRecords, std::size_t aStride,
                            std::int32_t aCount, std::int64_t* aCounts) {
    (void)aFieldCount, (void)aRecords, (void)aStride, (void)aCount, (void)aCounts;
    return false;
  }
  virtual bool sacHasKey(std::int32_t aIndex, const TVariant& aValue) = 0;
  // Adds an index to the open table, for this session's own use while it plans a query (a
  // temporary table's index): DBIERR_NOTSUPPORTED where the cursor reads no table of its own.
  virtual TnxErrorCode sacAddIndex(TnxIndexDescriptor* aIndexDesc) {
    (void)aIndexDesc;
    return DBIERR_NOTSUPPORTED;
  }
  virtual TnxOpenMode sacGetOpenMode() { return omReadOnly; }
  virtual std::int64_t sacGetRefNr() = 0;
  virtual void sacSetRefNr(std::int64_t aRefNr) = 0;
  virtual void sacSetDefault(std::uint8_t* aRecordBuffer, std::int32_t aIndex) = 0;
  virtual void sacSetDefaultsInsert(std::uint8_t* aRecordBuffer) = 0;
  virtual TnxErrorCode sacGetRecordByID(std::int64_t aRefNr, std::uint8_t* aRecordBuffer) = 0;
  // Changes by record number, for statements that found their records in an earlier pass: the
  // record is read with a write lock, then changed or deleted. The cursor is left on the record.
  // These forms position the cursor and use the ordinary calls; a cursor that can reach a record
  // by its number directly does so without walking its index for every record.
  virtual TnxErrorCode sacRecordGetForChange(std::int64_t aRefNr, std::uint8_t* aData) {
    sacSetRefNr(aRefNr);
    return sbcRecordGet(nxltWriteLock, aData);
  }
  virtual TnxErrorCode sacRecordModifyAt(std::int64_t aRefNr, std::uint8_t* aData) {
    if (sacGetRefNr() != aRefNr) sacSetRefNr(aRefNr);
    return sbcRecordModify(aData, true);
  }
  // As sacRecordModifyAt, with the record as the caller read it through sacRecordGetForChange:
  // the caller vouches that nothing changed it since (the write lock it took still holds it and
  // nothing of the caller's own could reach it), so a cursor may take aOld for the record's
  // present state instead of reading it again.
  virtual TnxErrorCode sacRecordModifyAtFrom(std::int64_t aRefNr, std::uint8_t* aData, const std::uint8_t* aOld) {
    (void)aOld;
    return sacRecordModifyAt(aRefNr, aData);
  }
  // Read for change, change and write back one record by number in one call: aChange computes the
  // new record in aData from the record read there and runs only when the read succeeded (a
  // caller tells a record gone since by it not having run). The same promise as for
  // sacRecordModifyAtFrom: aChange reaches no table and nothing of the caller's own changes the
  // record meanwhile. aOld is the caller's scratch of aLength bytes for the record as read; an
  // exception of aChange leaves the record as it was, under the lock the read took, and goes on
  // to the caller. A cursor that reaches records by number takes one lock and one content lock
  // for the whole change.
  virtual TnxErrorCode sacRecordChangeAt(std::int64_t aRefNr, std::uint8_t* aData, std::uint8_t* aOld,
                                         std::size_t aLength, const std::function<void()>& aChange) {
    TnxErrorCode r = sacRecordGetForChange(aRefNr, aData);
    if (r != 0) return r;
    std::copy(aData, aData + aLength, aOld);
    aChange();
    return sacRecordModifyAtFrom(aRefNr, aData, aOld);
  }
  // A run of record changes through this cursor begins (true) or ends (false): between the two the
  // cursor may keep what the changes share, such as the index header blocks, instead of fetching
  // it for each record. The caller ends the run on the same thread before its transaction commits
  // or rolls back, and nests no other run in it.
  virtual void sacChangeRun(bool aBegin) { (void)aBegin; }
  virtual TnxErrorCode sacRecordDeleteAt(std::int64_t aRefNr) {
    if (sacGetRefNr() != aRefNr) sacSetRefNr(aRefNr);
    return sbcRecordDelete(nullptr);
  }
  // Deletes the records of aRefNrs[0..aCount) by number in their order, as sacRecordDeleteAt
  // deletes each, and adds those deleted to aDeleted: a record deleted since (8708) is passed by
  // and not counted; any other failure ends the run with its code, the records before it deleted.
  // Inside a run of changes (sacChangeRun) a cursor may take what the deletions share once. The
  // thread's time limit is the caller's to check, between runs of a size it chooses.
  virtual TnxErrorCode sacRecordDeleteRun(const std::int64_t* aRefNrs, std::size_t aCount, std::int32_t& aDeleted);
  // Deletes every record of the table at once where nothing has to see the records go one by one
  // (aDone true, the records deleted added to aDeleted), inside the active transaction. aDone
  // false with 0: not done that way, nothing deleted, the caller deletes the records itself.
  // Outside a run of changes.
  virtual TnxErrorCode sacRecordDeleteAll(std::int32_t& aDeleted, bool& aDone) {
    (void)aDeleted;
    aDone = false;
    return 0;
  }

protected:
  std::atomic<TnxPadlock*> sbcOnRequestCloseLock{nullptr};
  Ref<InxRequestCloseHandler> sbcOnRequestClose;
  bool sbcUseNestedTransaction = false;
};

}  // namespace korvi
