#pragma once
// The embedded engine's cursor over one open table: it joins the table's cursor list, stands in
// one index (or in the record order), moves, seeks by key, bookmark and record number within a
// key range and its filters, writes records with their keys, full-text index, BLOBs, defaults,
// validations and record revisions inside the transaction it is given or one it starts itself,
// takes record and table locks, keeps named table streams and changes the table's indices.
//
// A record write is always: the record engine first, then the keys; a refused key (9729) takes
// the record change back in the caller's transaction. The full-text index follows every change
// in the change's own transaction; referential integrity and the extenders hear of each change
// before and after it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/server/nxsrServerEngine.h"
#include "engine/storage/nxseFullTextCursorEngine.h"
#include "engine/storage/nxsrIndexPath.h"
#include "engine/storage/nxsrRefIntegrityEngine.h"

namespace korvi {

class TnxServerTableCursor;

constexpr TnxErrorCode DBIERR_TOOMANYINDEXES = 9487;     // "Too many indexes on table."
constexpr TnxErrorCode DBIERR_INVALIDDESCNUM = 9999;     // "Invalid descriptor number."
constexpr TnxErrorCode DBIERR_DIFFERENTTABLES = 10020;   // "Cannot set cursor of one table to another."
constexpr TnxErrorCode DBIERR_INVALIDINDEXNAME = 10022;  // "Invalid index name."
constexpr TnxErrorCode DBIERR_INDEXEXISTS = 10027;       // "Index already exists."
constexpr TnxErrorCode DBIERR_NOTINDEXED = 10757;        // "Table is not indexed."
constexpr TnxErrorCode DBIERR_NOTSAMESESSION = 10760;    // "Objects are not owned by the same session."
constexpr TnxErrorCode DBIERR_NOASSOCINDEX = 10764;      // "No associated index."
constexpr TnxErrorCode DBIERR_NX_INCOMPATIBLECURSORS = 15488;
constexpr TnxErrorCode DBIERR_NX_SAMETABLE = 15489;
constexpr TnxErrorCode DBIERR_NX_RECOVERYFAILED = 15509;

// The fields of the cursor's current index key, for key filters: it always speaks for the index
// that is current at the moment of the call, so a key filter survives index switches.
class TnxKeyFieldsSource : public InxFieldsSource {
public:
  explicit TnxKeyFieldsSource(TnxServerTableCursor* aOwner) : kfsOwner(aOwner) {}
  bool GetFieldForFilter(std::int32_t aField, const std::string& aName, const std::uint8_t* aData,
                         std::uint16_t& aType, std::uint16_t& aSize, bool& aIsNull, const std::uint8_t*& aValue,
                         std::uint16_t& aCodePage) override;
  TVariant fsdGetFieldByIndexAsVariant(const std::uint8_t* aData, std::int32_t aField) override;
  std::int32_t GetFieldFromName(const std::string& aName) override;
  std::int32_t GetFieldCount() override;
  InxFieldDescriptor* GetFieldDescriptor(std::int32_t aField) override;
  bool SupportsBlobs() override;
  std::int32_t FieldsOffset() override;
  // The object behind the source: the owning cursor.
  TnxServerTableCursor* Owner() const { return kfsOwner; }

private:
  // The key engine of the owner's current index (nil in record order).
  InxFieldsSource* Current();
  TnxServerTableCursor* kfsOwner;
};

// A key range end kept by the cursor: the key is its own buffer of the current key engine.
struct TnxCursorRange {
  std::uint8_t* riKey = nullptr;
  std::int32_t riFieldCount = 0;
  std::int32_t riPartitial = 0;
  bool riExclusive = false;
  bool riValid = false;
  TnxRangeInfo Info() const {
    TnxRangeInfo r;
    r.riKey = riKey;
    r.riFieldCount = riFieldCount;
    r.riPartitial = riPartitial;
    r.riExclusive = riExclusive;
    r.riValid = riValid;
    return r;
  }
};

// What a forward read outside a transaction read ahead: the entries that follow the anchor
// position on one leaf of the current index, with their records, as the table stood at the
// commit generation Generation. A later read serves them while the cursor still stands where the
// last one served left it and no commit of the table came in between; anything else reads anew.
struct TnxCursorReadAhead {
  TnxBaseIndexEngine* Index = nullptr;
  std::unique_ptr<TnxBaseIndexPath> Anchor;
  std::vector<std::unique_ptr<TnxBaseIndexPath>> Paths;
  std::vector<TnxBaseIndexPath*> PathPtrs;
  std::vector<std::int64_t> Refs;
  std::vector<std::uint8_t> Records;
  std::size_t RecordLength = 0;
  // Entries read ahead; the first Loaded of them with their records. An entry past Loaded is the
  // first key past the range's end as the fill met it: only its key was kept, so that the step
  // that reaches it reports the end without the content lock.
  std::int32_t Count = 0;
  std::int32_t Loaded = 0;
  std::int32_t Next = 0;
  std::int32_t Want = 0;
  // Records the reader still takes (sbcReadAheadLimit), counted down by every forward read served;
  // -1: no bound. Once spent, it no longer bounds anything.
  std::int32_t Left = -1;
  std::uint32_t Generation = 0;
  // In record order: the record the run was read after.
  std::int64_t RunFrom = 0;
};

// What a cursor's filter lets it narrow its walk to (TnxServerTableCursor::stcNarrowBegin): worked
// out again when the filters or the active index change; the bounds drawn from another index's
// records also when the table's content changed.
struct TnxNarrowPlan {
  // The filters and the index it was worked out for.
  std::vector<std::pair<const void*, std::uint32_t>> Filters;
  const void* Index = nullptr;
  // The database's structure generation: an index added or dropped makes the plan anew.
  std::int32_t Structure = 0;
  // The equalities on the active index's first ActiveFields fields: ActiveKey.
  std::int32_t ActiveFields = 0;
  std::vector<std::uint8_t> ActiveKey;
  // The equalities on the first OtherFields fields of another index: OtherKey there.
  TnxBaseIndexEngine* Other = nullptr;
  std::int32_t OtherFields = 0;
  std::vector<std::uint8_t> OtherKey;
  // The lowest and highest key of the active index among the records of the other index's
  // range that pass the filter, at the content generation Generation; none (Empty) or too many
  // to be worth it (GaveUp).
  bool Walked = false;
  std::uint32_t Generation = 0;
  bool Empty = false;
  bool GaveUp = false;
  std::vector<std::uint8_t> Low, High;
};


class TnxServerTableCursor : public TnxServerBaseCursor, public TnxBlobHandlerCursor {
  KORVI_NX_CLASS(TnxServerTableCursor, TnxServerBaseCursor)
public:
  TnxServerTableCursor(TnxServerDatabase* aDatabase, TnxServerBaseTable* aTable, std::uint32_t aTimeout,
                       TnxOpenMode aOpenMode, TnxShareMode aShareMode, bool aBlobCache);
  ~TnxServerTableCursor() override;
  void AfterConstruction() override;
  void PrepareDestroy() override;
  void WriteDebugInfo(InxExceptionDataContainer& aContainer) override;
  TnxHResult CreateInstanceFor(const std::string& aName, const TGUID& aClassID, IInterface* aOuter,
                               const TGUID& aInterfaceID, Ref<IInterface>& aInterface) override;
  TnxErrorCode esoOptionGetParent(const std::string& aName, std::string& aValue) override;
  TnxErrorCode esoOptionListParent(TStringList& aList) override;
  TnxErrorCode NotifyExtenders(TnxEngineAction aAction, bool aBefore, const TVarRecs& aArgs = {}) override;

  // The table cursor of a new nameless temporary table (a query result); raises on failure.
  static TnxServerTableCursor* CreateResultSet(TnxServerDatabase* aDatabase, TnxDataDictionary* aDictionary,
                                               std::uint32_t aTimeout);
  // The factory the engine opens table cursors with.
  static TnxTableCursorFactory Factory();

  TnxServerBaseTable* Table() const { return stcTable; }
  TnxBaseIndexPath* IndexPath() const { return stcIndexPath.get(); }
  TnxBaseIndexEngine* IndexEngine() const { return stcIndexEngine; }
  const TnxCursorRange& RangeStart() const { return stcRangeStart; }
  const TnxCursorRange& RangeEnd() const { return stcRangeEnd; }
  bool SQLCache() const { return stcSQLCache; }
  void SetSQLCache(bool aValue) { stcSQLCache = aValue; }
  std::int64_t SelfRefNr() const { return stcSelfRefNr; }
  TnxShareMode ShareMode() const { return stcShareMode; }
  void stcSetInsertOptions(TnxInsertOptions aValue) { sbcInsertOptions = aValue; }
  TnxServerRootTable* Root() const { return stcTable->Root(); }

  TnxServerBaseTable* sbcBaseTable() override { return stcTable; }
  bool sbcInSQLCache() override { return stcSQLCache; }
  TnxDataDictionary* FetchDictionary() override;
  TnxBaseTableDescriptor* FetchTableDescriptor() override;
  std::string acGetFullName() override;
  TnxErrorCode GetRecordCountExAsync(TnxRecordCountOption aOption, TnxAbstractTaskInfo*& aTaskInfo) override;
  // The table's commit brackets (srtContentGeneration).
  TnxErrorCode TableChangeCount(std::uint64_t& aCount) override;
  // nxTableChangeCountOption answers TableChangeCount (a remote client asks by it); every other
  // name is the cursor's own option as before.
  TnxErrorCode OptionGet(const std::string& aName, std::string& aValue) override;

  // ---- Content lock and frames ----
  TnxErrorCode sbcBeginContentLock(bool aExclusive, bool aConditional) override;
  void sbcEndContentLock() override;
  TnxErrorCode sbcCheckTransactionState() override;
  // The implicit-transaction frame of the small writing operations.
  TnxErrorCode stcWriteFrame(const std::function<TnxErrorCode()>& aWork);
  // The read frame: the shared content lock around aWork, exceptions as codes. A template: the
  // BLOB reads of a batch pass through it once a record, and a std::function made for each
  // of them was an allocation and two indirect calls a BLOB.
  template <class TWork>
  TnxErrorCode stcReadFrame(TWork&& aWork) {
    return sbcUnderContentLock(false, [&]() -> TnxErrorCode {
      try {
        return aWork();
      } catch (const std::exception& e) {
        return asoConvertException(e);
      }
    });
  }

  // ---- Navigation, indices and ranges ----
  std::string sbcGetRootName() override;
  TnxIndexPathPosition sbcGetPosition() override;
  void sbcSetOnRequestClose(const Ref<InxRequestCloseHandler>& aHandler) override;
  bool sbcIdle() override;
  void sbcGetStats(TnxServerTableStats& aStats) override;
  std::string sbcExtractPassword() override;
  InxFieldsSource* sbcGetKeyFieldsSource() override;
  TnxErrorCode sbcSwitchToIndex(const std::string& aIndexName, std::int32_t aIndexID, bool aPosnOnRec) override;
  TnxErrorCode sbcGetIndexID(std::int32_t& aIndexID) override;
  void sbcSetToBegin() override;
  void sbcSetToEnd() override;
  TnxErrorCode sbcRangeSet(std::int32_t aFieldCount1, std::int32_t aPartialLen1, bool aDirectKey1,
                           const std::uint8_t* aKeyData1, bool aKeyIncl1, std::int32_t aFieldCount2,
                           std::int32_t aPartialLen2, bool aDirectKey2, const std::uint8_t* aKeyData2,
                           bool aKeyIncl2) override;
  void sbcRangeReset() override;
  TnxErrorCode sbcRecordGet(TnxLockType aLockType, std::uint8_t* aData) override;
  TnxErrorCode sbcRecordGetNext(TnxLockType aLockType, std::uint8_t* aData) override;
  TnxErrorCode sbcRecordGetNextRun(std::uint8_t* aDest, std::size_t aStride, std::int32_t aMax,
                                   std::int32_t& aGot) override;
  // A step reads or copies the stored record whole: so long as it is as long as the descriptor's.
  bool sbcReadsWholeRecords() override;
  void sbcReadAheadLimit(std::int32_t aRows) override;
  TnxErrorCode sbcRecordGetPrior(TnxLockType aLockType, std::uint8_t* aData) override;
  TnxErrorCode sbcRecordGetForKey(std::int32_t aFieldCount, std::int32_t aPartialLen, bool aDirectKey,
                                  const std::uint8_t* aKeyData, std::uint8_t* aData, bool aMatchFirst,
                                  bool aFirstCall) override;
  TnxErrorCode sbcSetToKey(TnxSearchKeyAction aSearchAction, std::int32_t aFieldCount, std::int32_t aPartialLen,
                           bool aDirectKey, const std::uint8_t* aKeyData) override;
  TnxErrorCode sbcCompareKeys(std::int32_t aFieldCount, std::int32_t aPartialLen, bool aDirectKey1,
                              const std::uint8_t* aKeyData1, bool aDirectKey2, const std::uint8_t* aKeyData2,
                              int& aResult) override;
  TnxErrorCode sbcGetBookmarkSize(std::uint32_t& aSize) override;
  TnxErrorCode sbcGetBookmark(std::uint8_t* aBookmark, std::uint32_t aSize) override;
  TnxErrorCode sbcCompareBookmarks(const std::uint8_t* aBookmark1, const std::uint8_t* aBookmark2,
                                   std::uint32_t aSize, int& aCompResult) override;
  TnxErrorCode sbcSetToBookmark(const std::uint8_t* aBookmark, std::uint32_t aSize) override;
  TnxErrorCode sbcBookmarkAsVariant(const std::uint8_t* aBookmark, std::uint32_t aSize, TVariant& aVariant) override;
  TnxErrorCode sbcSetToCursor(TnxAbstractCursor* aCursor) override;
  TnxErrorCode sbcSetToFilter(TnxBaseFilterEngine* aFilter, TnxBaseFilterEngine* aKeyFilter, bool aForward) override;
  TnxErrorCode sbcRecNoGet(std::uint32_t& aRecNo, bool aFlipOrder) override;
  TnxErrorCode sbcRecNoSet(std::uint32_t aRecNo, bool aFlipOrder) override;
  void sbcIterate(std::uint8_t** aData, const TnxKeyIterator& aKeyIterator, const TnxRecordIterator& aRecIterator,
                  bool aBackward, void* aCookie) override;
  std::int64_t sbcCountRange() override;
  bool sbcCountKeys(std::int32_t aFieldCount, const std::uint8_t* aRecords, std::size_t aStride, std::int32_t aCount,
                    std::int64_t* aCounts) override;
  // -1 where the walk keeps an index's order or a filter passes only some records.
  std::int32_t sbcReadStoredRun(std::int64_t aAfter, std::int64_t* aRefs, std::uint8_t* aRecords, std::size_t aStride,
                                std::int32_t aMost) override;
  TnxErrorCode sbcGetRecordCount(TnxRecordCountOption aOption, std::uint32_t& aRecCount, bool aEstimate) override;
  std::int64_t sacGetRefNr() override;
  void sacSetRefNr(std::int64_t aRefNr) override;
  TnxErrorCode sacGetRecordByID(std::int64_t aRefNr, std::uint8_t* aRecordBuffer) override;
  bool sacHasKey(std::int32_t aIndex, const TVariant& aValue) override;
  TnxErrorCode sacAddIndex(TnxIndexDescriptor* aIndexDesc) override { return stcAddIndex(aIndexDesc, false); }

  // ---- Record writes ----
  TnxErrorCode sbcRecordInsert(TnxLockType aLockType, TnxInsertOptions aInsertOptions, std::uint8_t* aData) override;
  TnxErrorCode sbcRecordInsertBatch(TnxMemoryStream& aStream) override;
  TnxErrorCode sbcRecordModify(std::uint8_t* aData, bool aReleaseLock) override;
  TnxErrorCode sbcRecordDelete(std::uint8_t* aData) override;
  TnxErrorCode sacRecordGetForChange(std::int64_t aRefNr, std::uint8_t* aData) override;
  TnxErrorCode sacRecordModifyAt(std::int64_t aRefNr, std::uint8_t* aData) override;
  TnxErrorCode sacRecordModifyAtFrom(std::int64_t aRefNr, std::uint8_t* aData, const std::uint8_t* aOld) override;
  TnxErrorCode sacRecordChangeAt(std::int64_t aRefNr, std::uint8_t* aData, std::uint8_t* aOld, std::size_t aLength,
                                 const std::function<void()>& aChange) override;
  TnxErrorCode sacRecordDeleteAt(std::int64_t aRefNr) override;
  TnxErrorCode sacRecordDeleteRun(const std::int64_t* aRefNrs, std::size_t aCount, std::int32_t& aDeleted) override;
  TnxErrorCode sacRecordDeleteAll(std::int32_t& aDeleted, bool& aDone) override;
  void sacChangeRun(bool aBegin) override;
  TnxErrorCode sbcDeleteRecords() override;
  TnxErrorCode sbcCopyRecords(TnxAbstractCursor* aDestCursor, TnxBlobCopyMode aBlobCopyMode,
                              std::int32_t aMaxTransSize, bool aCheckValFields) override;
  TnxErrorCode sbcRecordIsLocked(TnxLockType aLockType, TnxLockPresent& aLockPresent) override;
  TnxErrorCode sbcRecordLockRelease(bool aAllLocks) override;
  std::uint32_t sbcAutoIncGet() override;
  TnxErrorCode sbcAutoIncSet(std::uint32_t aAutoInc) override;
  void sbcAutoIncSetDirect(std::uint32_t aAutoInc) override;

  // ---- BLOBs, streams and table locks ----
  TnxErrorCode sbcBlobCreate(std::int32_t aFieldNo, std::int64_t& aBlobNr) override;
  TnxErrorCode sbcBlobCreateWith(std::int32_t aFieldNo, std::uint32_t aLen, const void* aBlob,
                                 std::int64_t& aBlobNr) override;
  TnxErrorCode sbcBlobCreateFile(std::int32_t aFieldNo, const std::string& aFileName, std::int64_t& aBlobNr) override;
  TnxErrorCode sbcBlobCreateLink(std::int32_t aFieldNo, const std::string& aTableName, std::int64_t aTableBlobNr,
                                 std::int64_t& aBlobNr) override;
  TnxErrorCode sbcBlobDelete(std::int32_t aFieldNo, std::int64_t aBlobNr) override;
  TnxErrorCode sbcBlobFree(std::int32_t aFieldNo, std::int64_t aBlobNr) override;
  TnxErrorCode sbcBlobTruncate(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aLength) override;
  TnxErrorCode sbcBlobWrite(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                            const void* aBlob) override;
  TnxErrorCode sbcBlobWriteOver(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                                const void* aBlob) override;
  TnxErrorCode sbcBlobGetLength(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t& aLength,
                                bool aReadOrg) override;
  TnxErrorCode sbcBlobRead(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                           TStream& aStream, bool aReadOrg) override;
  TnxErrorCode sbcBlobReadWithLength(std::int32_t aFieldNo, std::int64_t aBlobNr, TStream& aStream,
                                     std::uint32_t& aLength) override;
  TnxErrorCode sbcBlobModified(std::int32_t aFieldNo, std::int64_t aBlobNr, bool& aModified) override;
  bool sbcBlobIsLink(std::int32_t aFieldNo, std::int64_t aBlobNr, std::string& aSrcTableName,
                     std::int64_t& aSrcTableBlobNr) override;
  TnxErrorCode sbcBlobIsLink(std::int32_t aFieldNo, std::int64_t aBlobNr, std::string& aSrcTableName,
                             std::int64_t& aSrcTableBlobNr, bool& aIsLink) override;
  // Copies run inside the caller's frame; the source must be a table cursor.
  TnxErrorCode sbcBlobCopyPrim(TnxBlobHandlerCursor* aSrcCursor, std::int32_t aSrcFieldNo, std::int64_t aBlobNr,
                               std::int32_t aDestFieldNo, std::int64_t& aDestBlobNr, std::uint32_t aMaxLength) override;
  TnxErrorCode sbcBlobCopyContentPrim(TnxBlobHandlerCursor* aSrcCursor, std::int32_t aSrcFieldNo,
                                      std::int64_t aBlobNr, std::int32_t aDestFieldNo, std::int64_t aDestBlobNr,
                                      std::uint32_t aMaxLength) override;
  TnxErrorCode sbcTableStreamGetList(TStringList& aStreams, bool aInternal) override;
  TnxErrorCode sbcTableStreamWrite(const std::string& aName, TStream& aStream, bool aInternal) override;
  TnxErrorCode sbcTableStreamRead(const std::string& aName, TStream& aStream, bool aInternal) override;
  TnxErrorCode sbcTableStreamDelete(const std::string& aName, bool aInternal) override;
  TnxLockPresent sbcTableIsLocked(TnxLockType aLockType) override;
  TnxErrorCode sbcTableLockAcquire(TnxLockType aLockType) override;
  TnxErrorCode sbcTableLockRelease(TnxLockType aLockType, bool aAllLocks) override;

  // ---- The rest of what the BLOB handlers may ask of a cursor ----
  using TnxServerBaseCursor::RecordDelete;
  using TnxServerBaseCursor::RecordInsert;
  TnxErrorCode RecordGetForKey(std::int32_t aFieldCount, std::int32_t aPartialLen, bool aDirectKey,
                               const std::uint8_t* aKeyData, std::uint8_t* aData, bool aMatchFirst,
                               bool aFirstCall) override {
    return TnxServerBaseCursor::RecordGetForKey(aFieldCount, aPartialLen, aDirectKey, aKeyData, aData, aMatchFirst,
                                                aFirstCall);
  }
  TnxErrorCode RecordInsert(const std::uint8_t* aData) override;
  TnxErrorCode RecordDelete() override { return TnxServerBaseCursor::RecordDelete(nullptr); }
  TnxErrorCode sbcGetRecordCount(std::uint32_t& aRecCount) override {
    return sbcGetRecordCount(rcoTotalRecordCount, aRecCount, false);
  }
  TnxErrorCode SwitchToIndex(const std::string& aIndexName, std::int32_t aIndexID, bool aPosnOnRec) override {
    return TnxServerBaseCursor::SwitchToIndex(aIndexName, aIndexID, aPosnOnRec);
  }
  TnxErrorCode CreateResultSet(TnxDataDictionary* aDictionary, std::unique_ptr<TnxBlobHandlerCursor>& aCursor) override;

  // ---- Table-wide operations ----
  TnxErrorCode sbcDuplicate(TnxOpenMode aOpenMode, TnxAbstractCursor*& aNewCursor, bool aForceWrite) override;
  TnxErrorCode sbcChangePassword(const std::string& aNewPassword) override;
  TnxErrorCode sbcRenameField(std::int32_t aFieldNo, const std::string& aNewName) override;
  TnxErrorCode stcAddIndex(TnxIndexDescriptor* aIndexDesc, bool aIsNewDefault);
  TnxErrorCode stcDropIndex(const std::string& aIndexName, std::int32_t aIndexID);
  TnxErrorCode stcSortRecords(TnxIndexDescriptor* aIndexDesc);
  TnxErrorCode stcCreateBulkBuilder(std::unique_ptr<TnxBaseBulkBuilder>& aBulkBuilder);

  // What a recovered record needs: the target and the table of failures.
  struct TnxRecoverCookie {
    std::vector<std::uint8_t> Record;
    TnxServerTableCursor* Target = nullptr;
    TnxServerTableCursor* Failed = nullptr;
    TnxErrorCode Error = 0;
    std::int32_t TransCount = 0;
    std::vector<std::int32_t> BlobFields;
  };
  // Copies one recovered record (aRecord, of this cursor's table) to the target or the failed
  // table; true stops the walk.
  bool stcRecoverRecord(TnxRecoverCookie& aCookie, const std::uint8_t* aRecord);

  // The record change steps shared by inserts, batch inserts, copies and tasks.
  TnxErrorCode stcNotifyRecord(TnxEngineAction aAction, bool aBefore, const TnxEngineActionArgs& aArgs);
  TnxErrorCode stcFulltextUpdate(const std::uint8_t* aOld, std::int64_t aOldRef, const std::uint8_t* aNew,
                                 std::int64_t aNewRef);
  TnxBaseBlobHandler* BlobHandler() const { return stcBlobHandler.get(); }
  std::vector<std::uint8_t>& RecordBuffer() { return sbcRecordBuffer; }
  TnxBaseFulltextCursorEngine* FulltextEngine() const { return stcFulltextEngine.get(); }

private:
  friend class TnxKeyFieldsSource;
  // The record lock on aRefNr: 0, or the lock-failure report with aRefusedCode. aGrantedNew
  // tells whether the lock is new.
  TnxErrorCode stcLockRecord(std::int64_t aRefNr, bool aConditional, TnxErrorCode aRefusedCode, bool& aGrantedNew);
  void stcUnlockRecord(std::int64_t aRefNr, TnxBaseTransaction* aTrans);
  // The lock of a record for one change that releases it at its end; aImplied when the table's
  // lock container granted it without an entry, so that there is nothing to release.
  TnxErrorCode stcLockRecordForChange(std::int64_t aRefNr, TnxErrorCode aRefusedCode, bool& aGrantedNew,
                                      bool& aImplied);
  // The pseudo-reference lock a shared cursor takes around table-wide writes.
  TnxErrorCode stcLockSelf(bool& aGrantedNew);
  void stcUnlockSelf(bool aGrantedNew);
  // Whether a record operation runs in its own transaction level; starts it when so.
  TnxErrorCode stcChooseTransaction(bool aBlobVote, bool& aStarted);
  // Content lock, position checked again, current record read: the first step of a modify or delete.
  // For a deletion: aLeaf, the validation may lend the path's unchanged leaf to the path through
  // it (ValidateIndexPathLending), the caller ending the loan before the change's other steps;
  // aBlock, the record's block may stay held for the record's deletion (ReadRecordHolding).
  TnxErrorCode stcReadCurrentForChange(std::int64_t aRef, std::uint8_t* aOld, bool& aContentLocked,
                                       bool aByNumber = false, TnxBlockHold* aLeaf = nullptr,
                                       TnxBlockHold* aBlock = nullptr);
  // aOld (by number only): the record's present state as the caller vouches for it, taken
  // instead of reading the record again. aChange (by number only, instead of aOld): the record is
  // read into aData under the locks the write takes and aChange turns it into the new one.
  TnxErrorCode stcModifyRecord(std::int64_t aByNumber, std::uint8_t* aData, bool aReleaseLock,
                               const std::uint8_t* aOld = nullptr, const std::function<void()>* aChange = nullptr);
  TnxErrorCode stcDeleteRecord(std::int64_t aByNumber);
  // Whether a run of deletions by number can share its checks, its content lock and its blocks:
  // nothing but the record and its keys goes with a record (no referential action, full text,
  // BLOB or extender), and no record starts a transaction level of its own.
  bool stcDeletesAsRun() const;
  // Whether a change by number may take the record's old state from its write (the record engine
  // copies out what it writes over) instead of reading it first: nothing looks at the old state
  // before the write (no record revision field, no extender told of modifications).
  bool stcOldFromWrite() const;
  // Whether a record can be reached by its number alone: no filter, key filter or range decides
  // which records the cursor sees.
  bool stcSeesEveryRecord() const;
  void stcEndTransaction(bool aStarted, TnxErrorCode& aResult);
  TnxBaseTransaction* Trans() const { return ActiveTrans(); }
  // Key buffers of the current key engine.
  void stcAllocKeys();
  void stcFreeKeys();
  TnxBaseKeyEngine* KeyEngine() const { return stcIndexEngine ? stcIndexEngine->KeyEngine() : nullptr; }
  // Refuses (9986) a field count or partial length that reaches outside the current key.
  TnxErrorCode stcCheckKeyShape(std::int32_t aFieldCount, std::int32_t aPartialLen);
  // Fills aKey from caller data (a ready key, or a record to build it from).
  TnxErrorCode stcFillKey(bool aDirectKey, const std::uint8_t* aKeyData, std::uint8_t* aKey);
  int stcKeyRangePosition(const std::uint8_t* aKey);
  TnxErrorCode stcRecordRangePosition(const std::uint8_t* aData, int& aPosition);
  bool stcRecordMatchesKeyFilter(const std::uint8_t* aData, std::int64_t aRefNr);
  void stcRangeClamp();
  bool FilterOn() const { return sbcFilter && sbcFilter->Active(); }
  bool KeyFilterOn() const { return sbcKeyFilter && sbcKeyFilter->Active(); }
  TnxBaseFilterEngine* ActiveKeyFilter() const { return KeyFilterOn() ? sbcKeyFilter.get() : nullptr; }
  TnxBaseFilterEngine* ActiveFilter() const { return FilterOn() ? sbcFilter.get() : nullptr; }
  bool RecordPassesFilter(const std::uint8_t* aData);
  // The filtered form of a batch's run (sbcRecordGetNextRun): the records read ahead that pass.
  TnxErrorCode stcFilteredRun(std::uint8_t* aDest, std::size_t aStride, std::int32_t aMax, std::int32_t& aGot);
  // Whether a filtered move may take its records from a run (stcFilteredRun).
  bool stcFilteredRunUsable();
  // One step forward or backward in the current order (no filters); 0, 8706 or 8705.
  // aFillAhead: a forward step that starts a range reads the read-ahead's entries in its search
  // (stcAheadFound), for stcAheadFill to take.
  TnxErrorCode stcStep(bool aForward, std::uint8_t* aData, bool aFillAhead = false);
  // The bounds a step goes by: the range, or inside a narrowed move the narrowing's.
  const TnxCursorRange& stcStepStart() const { return stcNarrowOn ? stcNarrowStart : stcRangeStart; }
  const TnxCursorRange& stcStepEnd() const { return stcNarrowOn ? stcNarrowEnd : stcRangeEnd; }
  // The narrowing of a filtered move (nxsrTableCursorNarrow.cpp): the filter's equalities on the
  // leading fields of an index bound the active index's walk to the keys any record passing the
  // filter can have. Without aUnderLock only a narrowing drawn from the equalities alone is
  // taken; under the content lock also one drawn from another index's records. Sets the step's
  // bounds (stcNarrowOn) and answers whether the move may use them; nrEmpty: no record passes.
  enum TnxNarrowResult { nrNone, nrNarrowed, nrEmpty };
  TnxNarrowResult stcNarrowBegin(bool aUnderLock);
  void stcNarrowDone() { stcNarrowOn = false; }
  // Whether the narrowing of the current filters reads another index's records, which only the
  // ordinary move does under its content lock (a read-ahead move never narrows so). When not,
  // the bounds drawn from the equalities alone are left set for the read-ahead move.
  bool stcNarrowWantsLock();
  TnxErrorCode stcMove(bool aForward, TnxLockType aLockType, std::uint8_t* aData);
  // stcMove forward, without a lock, outside a transaction, in an index without a key filter or
  // in record order: served from the read-ahead while it holds, within the bounds
  // stcNarrowWantsLock left.
  TnxErrorCode stcMoveAhead(std::uint8_t* aData);
  bool stcAheadUsable() const;
  // The next record after the cursor's position: served from the read-ahead, or one ordinary
  // step under the content lock that reads ahead again from where it lands. aRecord points at
  // the record's bytes (the read-ahead's or the cursor's record buffer).
  // aGoingOn: a later step of the same call, which needs no check that the read-ahead holds.
  TnxErrorCode stcAheadStep(const std::uint8_t*& aRecord, bool aGoingOn);
  // Under the content lock, the cursor on the key just reached: reads ahead from there.
  void stcAheadFill();
  // The number of entries a fill reads ahead from here, with that many paths ready; 0: none.
  // aBefore: records the reader takes before those entries (the one a search lands on).
  std::int32_t stcAheadWant(std::int32_t aBefore = 0);
  // The most entries one fill reads ahead.
  std::int32_t stcAheadMost();
  // Hands the read-ahead's paths of the cursor's index back to the index for the next cursor, and
  // leaves the read-ahead without paths.
  void stcAheadGiveBack();
  // The entries a range's first search read ahead into the read-ahead's paths; -1: no such search.
  std::int32_t stcAheadFound = -1;
  // stcAheadStep and stcAheadFill in record order: a run of the records that follow in storage
  // order, read block by block.
  TnxErrorCode stcRunStep(const std::uint8_t*& aRecord, bool aGoingOn);
  void stcRunFill();
  // The ordinary step of both under the content lock, reading ahead again from where it lands.
  TnxErrorCode stcStepAndReadAhead(const std::uint8_t*& aRecord, bool aRecordOrder);
  // Counting by moving, with the filters kept or set aside.
  TnxErrorCode stcCountByMoving(bool aWithFilters, std::uint32_t& aCount);
  // stcCountByMoving, or the count a cursor of the table gave last under the same filters, index
  // and range on the same content (nxsrTableCursorCount.cpp). The caller holds the content lock.
  TnxErrorCode stcCountMemoized(bool aWithFilters, std::uint32_t& aCount);
  // The structure generation after an index change.
  void stcStructureChanged();
  TnxErrorCode stcWriteDictionary();
  // Checks a whole batch insert stream (counts, lengths, BLOB offsets) before anything is written.
  TnxErrorCode stcCheckBatchStream(const std::uint8_t* aBase, std::int64_t aSize,
                                   const std::vector<std::int32_t>& aBlobFields);
  // The record steps of an insert that does not move the cursor (a batch's). aChanged becomes true
  // once the transaction holds anything of the record; a refused key takes the record out again
  // and leaves aChanged as it was.
  TnxErrorCode stcInsertNoMove(std::uint8_t* aData, std::int64_t& aRefNr, bool& aChanged);
  // stcIndexPath copied into stcSavedIndexPath, made once per path instead of once per record.
  TnxBaseIndexPath* stcSaveIndexPath();
  // A change's copy of the path as it stood, to go back to when the change fails: the cursor's
  // kept copy (stcSaveIndexPath), given back when the change ends however it ends; or, for a
  // change nested in one that holds the kept copy (an extender's), a copy of its own.
  class TSavedPath {
   public:
    TSavedPath() = default;
    TSavedPath(const TSavedPath&) = delete;
    TSavedPath& operator=(const TSavedPath&) = delete;
    ~TSavedPath() {
      if (spBusy) *spBusy = false;
    }
    TnxBaseIndexPath* Path() const { return spPath; }

   private:
    friend class TnxServerTableCursor;
    TnxBaseIndexPath* spPath = nullptr;
    std::unique_ptr<TnxBaseIndexPath> spOwn;
    bool* spBusy = nullptr;
  };
  // The path as it stands now, in aSaved.
  TnxBaseIndexPath* stcSavePathFor(TSavedPath& aSaved);
  // A batch for a table that nothing watches record by record (no full-text index, referential
  // integrity or extender; BLOB fields only where aBlobsNullOnly: see stcAppendBatch), such as a
  // query's result or a client's batch: its records are prepared as single inserts prepare them
  // and go to the record engine as one run, then their keys index by index. The run takes the
  // records from the first up to the first one a unique index might refuse (its key not beyond
  // every key there) or, in a table with BLOB fields, the first one with a BLOB field not null;
  // aTaken tells how many, the rest go one by one.
  bool stcBatchAppends(bool aHasBlobFields, bool aBlobsNullOnly = false) const;
  // Whether an insert of the caller's transaction keeps its row until the commit under an insert
  // lock (see stcKeepInsert), and the insert so. aRefusal is set where the insert fails before
  // either way is taken (the exclusive lock of a transaction at the bound of kept rows that
  // could not be had: the ordinary way would only wait for it once more).
  bool stcKeepsInsert(TnxLockType aLockType, TnxErrorCode& aRefusal);
  TnxErrorCode stcKeepInsert(TnxInsertOptions aInsertOptions, std::uint8_t* aData);
  // The cursor stands on the last row it kept once that row is written (as on a row it inserted
  // at once); a row dropped by a rollback leaves it where it stood.
  void stcTakeKeptPosition();
  TnxErrorCode stcSettleKeptPosition();
  TnxErrorCode stcAppendBatch(const std::uint8_t* aBase, std::int32_t aCount, const std::vector<std::int32_t>& aBlobFields,
                              bool& aWrote, std::int32_t& aTaken);
  // The run of changes a batch of inserts begins and ends for itself (sbcRecordInsertBatch).
  class TBatchInsertRun;
  // The read content lock and the in-use mark of a walk over the records (sbcIterate and kin).
  struct TContentUse;

  TnxServerBaseTable* stcTable;
  TnxShareMode stcShareMode;
  std::int64_t stcSelfRefNr;
  std::int32_t stcInUseCount = 0;
  TnxBaseIndexEngine* stcIndexEngine = nullptr;
  std::unique_ptr<TnxBaseIndexPath> stcIndexPath;
  // The path as a change found it, for the undo of a refused one (stcSaveIndexPath); made
  // on the current path's engine and let go with that path.
  std::unique_ptr<TnxBaseIndexPath> stcSavedIndexPath;
  // Set while a change holds stcSavedIndexPath: one nested in it (an extender's) saves its own.
  bool stcSavedIndexPathBusy = false;
  std::unique_ptr<TnxBaseFulltextCursorEngine> stcFulltextEngine;
  std::unique_ptr<TnxBaseRefIntegrityEngine> stcRefIntEngine;
  std::shared_ptr<TnxKeptInsert> stcKeptPosition;
  // The index header blocks kept for a run of changes (sacChangeRun), or null.
  std::unique_ptr<class TnxSharedIndexHeaders> stcChangeRun;
  std::unique_ptr<class TnxTableCursorStorageView> stcStorageView;
  std::unique_ptr<class TnxTableCursorMapperView> stcMapperView;
  std::uint8_t* stcKeyBuffer = nullptr;
  // sbcCountKeys: the keys built from the records handed over, kept between calls.
  std::vector<std::uint8_t> stcCountKeys;
  TnxCursorRange stcRangeStart;
  TnxCursorRange stcRangeEnd;
  std::unique_ptr<TnxBaseBlobHandler> stcBlobHandler;
  std::unique_ptr<TnxKeyFieldsSource> stcKeyFieldsSource;
  bool stcSQLCache = false;
  // Which content locks of this thread entered the table's read portal (a stack: they nest).
  std::vector<bool> stcPortalStack;
  std::unique_ptr<TnxCursorReadAhead> stcAhead;
  std::unique_ptr<TnxNarrowPlan> stcNarrow;
  TnxCursorRange stcNarrowStart;
  TnxCursorRange stcNarrowEnd;
  bool stcNarrowOn = false;
};

}  // namespace korvi
