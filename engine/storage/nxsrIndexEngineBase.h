#pragma once
// The indices of a table: one indices engine per table owns one index engine per index, keeps a
// key buffer pair per index and is what the table's record operations call. Every inserted record
// gets its keys inserted into every index, every deleted record loses them, every modified record
// has its changed keys moved; a failure half-way undoes what was done (or marks the transaction
// corrupted when even that fails). Index engines are the structures that hold the keys; their
// root, page count and key count are reached only through an index header access.
//
// Both families are storage sub-engines found by the names the table's dictionary stores
// ("nx1xDefault"). Bulk builders fill an empty index from many records at once.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/nxsdBookmarkHandler.h"
#include "engine/base/nxsdKeyEngine.h"
#include "engine/storage/nxsrRecordEngineBase.h"
#include "engine/storage/nxsrSubEngines.h"
#include "engine/storage/nxsrTransactions.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseIndicesEngineException, EnxBaseSubEngineException)
KORVI_NX_EXCEPTION(EnxBaseIndexEngineException, EnxBaseSubEngineException)
KORVI_NX_EXCEPTION(EnxBaseBulkBuilder, EnxBaseException)
KORVI_NX_EXCEPTION(EnxBaseIndexBulkBuilder, EnxBaseBulkBuilder)

constexpr TnxErrorCode DBIERR_KEYVIOL = 9729;              // "Key violation."
constexpr TnxErrorCode DBIERR_BOF = 8705;                  // "At beginning of table."
constexpr TnxErrorCode DBIERR_KEYORRECDELETED = 8708;      // "Record/Key deleted."
constexpr TnxErrorCode DBIERR_NX_NOTINDEXBLOCK = 15424;    // not a valid index block
constexpr TnxErrorCode DBIERR_NX_INDEXOUTOFRANGE = 15425;  // index number out of range
constexpr TnxErrorCode DBIERR_NX_MAXKEYSIZE = 15494;       // "Maximum key size has been exceeded"
constexpr TnxErrorCode DBIERR_NX_INDEXNOTEMPTY = 15511;    // "Index is not empty."

enum TnxKeyErrorType { etInsert, etDelete, etModifyDelete, etModifyInsert, etBulkCreate };
// "Insert", "Delete", "Modify/Delete", "Modify/Insert", "BulkCreate".
const char* nxKeyErrorTypeText(TnxKeyErrorType aType);

// One end of a key range; an end that is not valid leaves that end open.
struct TnxRangeInfo {
  const std::uint8_t* riKey = nullptr;
  std::int32_t riFieldCount = 0;
  std::int32_t riPartitial = 0;
  bool riExclusive = false;
  bool riValid = false;
};

enum TnxSearchKeyAction : std::uint8_t {
  skaEqualFirst,
  skaGreaterEqual,
  skaGreater,
  skaEqualLast,
  skaSmallerEqual,
  skaSmaller,
  skaAnyEqual,
  skaAnyGreaterEqual,
  skaAnyGreater,
  skaAnySmallerEqual,
  skaAnySmaller
};

enum TnxKeyIteratorResult { kirContinue, kirSkipKey, kirStop };
// (aCookie, aRefNr, aKey): what the walk does with the entry.
using TnxKeyIterator =
    std::function<TnxKeyIteratorResult(void* aCookie, std::int64_t aRefNr, const std::uint8_t* aKey)>;

class TnxBaseIndexPath;
class TnxBlockHold;
class TnxBaseIndicesEngine;
class TnxBaseIndexEngine;
class TnxBaseIndexHeaderAccess;
class TnxBaseBulkBuilder;

// ---- Bulk builders -----------------------------------------------------------------------------------

class TnxBaseBulkBuilder : public TnxObject {
  KORVI_NX_CLASS(TnxBaseBulkBuilder, TnxObject)
 public:
  // 0 or an error code (the message left for the thread).
  virtual TnxErrorCode InsertKey(std::int64_t aRefNr, const std::uint8_t* aRecord, TnxBaseTransaction* aTrans) = 0;
  virtual TnxErrorCode Finalize(TnxBaseTransaction* aTrans) = 0;
};
using TnxBaseBulkBuilders = std::vector<std::unique_ptr<TnxBaseBulkBuilder>>;

// Forwards every call to the builders of all indices in index order.
class TnxBulkBuilderHub : public TnxBaseBulkBuilder {
  KORVI_NX_CLASS(TnxBulkBuilderHub, TnxBaseBulkBuilder)
 public:
  TnxBulkBuilderHub(TnxBaseTransaction* aTrans, const std::vector<TnxBaseIndexEngine*>& aIndexEngines);
  TnxErrorCode InsertKey(std::int64_t aRefNr, const std::uint8_t* aRecord, TnxBaseTransaction* aTrans) override;
  TnxErrorCode Finalize(TnxBaseTransaction* aTrans) override;

 protected:
  TnxBaseBulkBuilders bbhBulkBuilders;
};

// The builder of one index; it refuses an index that holds anything (15511).
class TnxBaseIndexBulkBuilder : public TnxBaseBulkBuilder {
  KORVI_NX_CLASS(TnxBaseIndexBulkBuilder, TnxBaseBulkBuilder)
 public:
  TnxBaseIndexBulkBuilder(TnxBaseTransaction* aTrans, TnxBaseIndexEngine* aIndexEngine);
  // The operation a key violation names: a new index filled from its table's records reports
  // the duplicate as the insert of the later record would have ("Insert"), a rebuild as
  // "BulkCreate" (the default).
  void SetKeyErrorType(TnxKeyErrorType aType) { bibbKeyErrorType = aType; }

 protected:
  TnxBaseIndexEngine* bibbIndexEngine;
  TnxBaseKeyEngine* bibbKeyEngine;
  TnxKeyErrorType bibbKeyErrorType = etBulkCreate;
};

// Inserts key by key.
class TnxDefaultIndexBulkBuilder : public TnxBaseIndexBulkBuilder {
  KORVI_NX_CLASS(TnxDefaultIndexBulkBuilder, TnxBaseIndexBulkBuilder)
 public:
  TnxDefaultIndexBulkBuilder(TnxBaseTransaction* aTrans, TnxBaseIndexEngine* aIndexEngine);
  ~TnxDefaultIndexBulkBuilder() override;
  TnxErrorCode InsertKey(std::int64_t aRefNr, const std::uint8_t* aRecord, TnxBaseTransaction* aTrans) override;
  TnxErrorCode Finalize(TnxBaseTransaction* aTrans) override { return 0; }

 protected:
  std::uint8_t* dibbKey = nullptr;
};

// ---- Index header access -------------------------------------------------------------------------------

// One block kept for change across the changes of a run (see TnxSharedIndexHeaders): the
// transaction's copy of a block of a file, with the hold it was fetched under (TnxKeptBlock). Within
// a run at the outermost level only the transaction's own levels can change its copies, so the
// rule there is the transaction's LSN as kept. At a nested level (a batch that goes in whole or
// not at all) the rule is the cache's count of copy changes, as for a transaction's own copies:
// the level's end or one above it handed down moves the copy, and counts.
class TnxKeptBlockForChange {
 public:
  // Block aBlock of aFile as aTrans's copy, or null when another is kept or the one kept may no
  // longer be that copy.
  PnxBlock Get(const TnxBaseTransaction* aTrans, const TnxBlockAccess* aFile, TnxBlockNumber aBlock) const {
    return aTrans ? kbKept.Get(aTrans, aFile, aBlock, Stamp(aTrans)) : nullptr;
  }
  // Whether block aBlock of aFile is the one kept (whatever the transaction's state).
  bool Holds(const TnxBlockAccess* aFile, TnxBlockNumber aBlock) const { return kbKept.Holds(aFile, aBlock); }
  // Keeps a block the caller has just made aTrans's copy at its current level, in place of the
  // one kept before, taking over the caller's hold; at a nested level the hold is let go instead.
  void Keep(const TnxBaseTransaction* aTrans, const TnxBlockAccess* aFile, TnxBlockNumber aBlock, PnxBlock aPtr,
            TnxReleaseMethod aRelease);
  // As Keep, taking the block and its method out of aHold.
  void Keep(const TnxBaseTransaction* aTrans, const TnxBlockAccess* aFile, TnxBlockNumber aBlock,
            TnxBlockHold& aHold);
  // Lets the kept block go.
  void Drop() { kbKept.Drop(); }
  // The kept block whatever the transaction's state since, or null: for a change made to it
  // under the kept hold that must reach it before it is let go.
  PnxBlock HeldBlock() const { return kbKept.HeldBlock(); }

 private:
  // The rule of aTrans's current level.
  static std::uint64_t Stamp(const TnxBaseTransaction* aTrans);
  TnxKeptBlock kbKept;
};

// The header blocks that the key changes of one record share on this thread: InsertKeys fetches
// the file header and each index header block once for all its indices instead of once per
// index. Only accesses for change (file and index marked dirty) of the same indices engine and
// transaction borrow them; each borrower sees the same transaction copy the others change, so a
// root split or a new block made for an earlier index is what the next index reads. The holds
// are let go when the scope ends.
class TnxSharedIndexHeaders {
 public:
  TnxSharedIndexHeaders(TnxBaseIndicesEngine* aEngine, TnxBaseTransaction* aTrans);
  ~TnxSharedIndexHeaders();
  TnxSharedIndexHeaders(const TnxSharedIndexHeaders&) = delete;
  TnxSharedIndexHeaders& operator=(const TnxSharedIndexHeaders&) = delete;

  // The scope open on this thread for the engine and transaction, or null.
  static TnxSharedIndexHeaders* For(const TnxBaseIndicesEngine* aEngine, const TnxBaseTransaction* aTrans);
  // The header access for change of the data file of a record engine, shared by the innermost
  // scope of the transaction on this thread whose indices belong to that record engine, made on
  // first use; null without such a scope. The record engine borrows it in a run of changes,
  // which would otherwise fetch and check the header once per record.
  static TnxBaseFileHeaderAccess* SharedFileHeader(const TnxBaseRecordEngine* aRecords, TnxBlockAccess* aFile,
                                                   TnxBaseTransaction* aTrans);
  // The scope whose file header the changes of a record engine borrow (as SharedFileHeader), or null.
  static TnxSharedIndexHeaders* ForRecords(const TnxBaseRecordEngine* aRecords, const TnxBaseTransaction* aTrans);
  // The file's header access for change, made on first use.
  TnxBaseFileHeaderAccess* FileHeader(TnxBlockAccess* aFile, TnxBaseTransaction* aTrans);
  // The data block the record engine changed last in the scope, kept for change so that the next
  // record of the same block needs no fetch: block aBlock of aFile, or null when another is kept or
  // the one kept may no longer be the transaction's copy (see TnxKeptBlockForChange).
  PnxBlock KeptDataBlock(const TnxBlockAccess* aFile, TnxBlockNumber aBlock) const;
  // Keeps a block just fetched for change at the transaction's current level in place of the one
  // kept before, taking over the caller's hold; at a nested level the hold is let go instead.
  void KeepDataBlock(const TnxBlockAccess* aFile, TnxBlockNumber aBlock, PnxBlock aPtr, TnxReleaseMethod aRelease);
  // Lets the kept data block go.
  void DropDataBlock();
  // A block kept for the scope, or null; Keep takes over the caller's hold.
  PnxBlock Kept(const TnxBlockAccess* aFile, TnxBlockNumber aBlock) const;
  void Keep(TnxBlockAccess* aFile, TnxBlockNumber aBlock, PnxBlock aPtr, TnxReleaseMethod aRelease);

  // What an index keeps of one change for the next change of the scope (its own kind, e.g. the
  // way down to the leaf last changed). The index takes it out before a change and puts it back
  // only after one that completed, so a change that fails leaves nothing behind to trust. A scope
  // that meets another transaction level lets every state go.
  class TIndexState {
   public:
    virtual ~TIndexState() = default;
  };
  std::unique_ptr<TIndexState> TakeIndexState(const void* aIndex);
  void PutIndexState(const void* aIndex, std::unique_ptr<TIndexState> aState);
  // Whether a change of an index is to keep a state for a next change of the scope: not in the
  // scope of one record's new keys (SetOneChangeEach), where each index changes once and a state
  // made for every key and index was only made and freed again.
  bool KeepsIndexStates() const { return !shOneChangeEach; }
  void SetOneChangeEach() { shOneChangeEach = true; }
  // Whether the scope is that of one record's changed keys (UpdateKeys): the states it keeps die
  // with the record, so an index may take a hint of its own that outlives the scope instead.
  bool OneRecord() const { return shOneRecord; }
  void SetOneRecord() { shOneRecord = true; }

 private:
  struct TKeptBlock {
    const TnxBlockAccess* File;
    TnxBlockNumber Number;
    PnxBlock Block;
    TnxReleaseMethod Release;
  };
  // False from the first look at the scope that finds the transaction at another level than the
  // one the scope began at: a nested level changes copies of its own, and one that ends hands its
  // copy to the level below, so no block the scope holds can be trusted after it.
  bool Usable();
  TnxBaseIndicesEngine* shEngine;
  TnxBaseTransaction* shTrans;
  const TnxBaseTransactionLevel* shBaseLevel;
  bool shTainted = false;
  bool shOneChangeEach = false;
  bool shOneRecord = false;
  TnxSharedIndexHeaders* shOuter;
  std::vector<std::pair<TnxBlockAccess*, std::unique_ptr<TnxBaseFileHeaderAccess>>> shFiles;
  std::vector<TKeptBlock> shBlocks;
  TnxKeptBlockForChange shData;
  std::vector<std::pair<const void*, std::unique_ptr<TIndexState>>> shIndexStates;
};

// The header values of one index seen through one transaction.
class TnxBaseIndexHeaderAccess : public TnxObject {
  KORVI_NX_CLASS(TnxBaseIndexHeaderAccess, TnxObject)
 public:
  TnxBaseIndexHeaderAccess(TnxBaseTransaction* aTrans, bool aFileMarkDirty, bool aIndexMarkDirty,
                           std::int32_t aFieldCount, std::int32_t aPartialLen, TnxBaseIndexEngine* aIndex);
  ~TnxBaseIndexHeaderAccess() override;

  TnxBaseTransaction* Transaction() const { return bhaTrans; }
  std::int32_t FieldCount() const { return bhaFieldCount; }
  std::int32_t PartialLen() const { return bhaPartialLen; }
  void SetCompareDate(std::int32_t aFieldCount, std::int32_t aPartialLen) {
    bhaFieldCount = aFieldCount;
    bhaPartialLen = aPartialLen;
  }
  bool FileMarkDirty() const { return bhaFileMarkDirty; }
  bool IndexMarkDirty() const { return bhaIndexMarkDirty; }
  // The owner identifier of the index's blocks.
  std::int32_t ID() const { return bhaID; }
  TnxBaseIndexEngine* Index() const { return bhaIndex; }
  // Fetched on first use.
  TnxBaseFileHeaderAccess* FileHeader();
  // The scope of shared header blocks this access belongs to, or null.
  TnxSharedIndexHeaders* Shared() const { return bhaShared; }

  std::uint32_t IndexRoot() { return FetchIndexRoot(); }
  void SetIndexRoot(std::uint32_t aValue) { PutIndexRoot(aValue); }
  std::uint32_t IndexPageCount() { return FetchIndexPageCount(); }
  void SetIndexPageCount(std::uint32_t aValue) { PutIndexPageCount(aValue); }
  std::uint32_t IndexKeyCount() { return FetchIndexKeyCount(); }
  void SetIndexKeyCount(std::uint32_t aValue) { PutIndexKeyCount(aValue); }
  TnxLSN IndexLSN() { return FetchIndexLSN(); }

  virtual std::uint32_t FetchIndexRoot() = 0;
  virtual void PutIndexRoot(std::uint32_t aValue) = 0;
  virtual std::uint32_t FetchIndexPageCount() = 0;
  virtual void PutIndexPageCount(std::uint32_t aValue) = 0;
  virtual std::uint32_t FetchIndexKeyCount() = 0;
  virtual void PutIndexKeyCount(std::uint32_t aValue) = 0;
  virtual TnxLSN FetchIndexLSN() = 0;

 protected:
  TnxBaseTransaction* bhaTrans;
  bool bhaFileMarkDirty;
  bool bhaIndexMarkDirty;
  std::int32_t bhaID;
  TnxBaseIndexEngine* bhaIndex;
  std::unique_ptr<TnxBaseFileHeaderAccess> bhaFileHeader;
  // The scope whose header blocks this access borrows (see TnxSharedIndexHeaders), or null.
  TnxSharedIndexHeaders* bhaShared = nullptr;
  TnxBaseFileHeaderAccess* bhaSharedFileHeader = nullptr;
  std::int32_t bhaFieldCount;
  std::int32_t bhaPartialLen;
};

// ---- Registries ----------------------------------------------------------------------------------------

struct TnxIndicesEngineFactory {
  std::unique_ptr<TnxBaseIndicesEngine> (*Create)(TnxBaseIndicesDescriptor* aDescriptor, bool aAllowExisting,
                                                  TnxBaseTransaction* aTrans, TnxBaseRecordEngine* aRecordEngine,
                                                  const TnxBlockAccessList& aFiles);
  void (*CheckValidDescriptor)(TnxBaseIndicesDescriptor* aDescriptor);
};

struct TnxIndexEngineFactory {
  std::unique_ptr<TnxBaseIndexEngine> (*Create)(TnxBaseIndicesEngine* aIndicesEngine,
                                                TnxIndexDescriptor* aIndexDescriptor,
                                                std::unique_ptr<TnxBaseKeyEngine> aKeyEngine);
  void (*CheckValidDescriptor)(TnxIndexDescriptor* aIndexDescriptor);
};

// Registers the indices kind and the "nx1xDefault" engines (done on first use; safe to call again).
void nxRegisterStandardIndexEngines();

// ---- Indices engine ----------------------------------------------------------------------------------

using TnxIndexEngines = std::vector<std::unique_ptr<TnxBaseIndexEngine>>;

class TnxBaseIndicesEngine : public TnxBaseSubEngine {
  KORVI_NX_CLASS(TnxBaseIndicesEngine, TnxBaseSubEngine)
 public:
  ~TnxBaseIndicesEngine() override;

  static const TnxSubEngineKind& Kind();
  static TnxEngineRegistry<TnxIndicesEngineFactory>& GetList();
  static void RegisterEngine(const TnxClass& aClass, const TnxIndicesEngineFactory& aFactory, const std::string& aName);
  static void UnregisterEngine(const TnxClass& aClass);
  static void CheckValidDictionary(TnxBaseTableDescriptor* aDictionary);
  static void CheckValidDescriptor(TnxBaseIndicesDescriptor* aDescriptor);
  // 15503 when the descriptor names no registered engine.
  static void CheckValidBaseFromDescriptor(TnxBaseIndicesDescriptor* aDescriptor);
  // nullptr for a nil descriptor.
  static std::unique_ptr<TnxBaseIndicesEngine> CreateEngine(TnxBaseIndicesDescriptor* aDescriptor,
                                                            const TnxBlockAccessList& aFiles, bool aAllowExisting,
                                                            TnxBaseTransaction* aTrans,
                                                            TnxBaseRecordEngine* aRecordEngine = nullptr);
  static std::unique_ptr<TnxBaseIndicesEngine> CreateEngine(TnxBaseTableDescriptor* aTable,
                                                            const TnxBlockAccessList& aFiles, bool aAllowExisting,
                                                            TnxBaseTransaction* aTrans,
                                                            TnxBaseRecordEngine* aRecordEngine = nullptr);

  // Hooks after an index was added and after an index's keys were removed.
  virtual void IndexAdded(TnxBaseTransaction* aTrans, std::int32_t aIndex) {}
  virtual void IndexRemoved(TnxBaseTransaction* aTrans, std::int32_t aIndex) {}
  // An instance of this engine's header access class for one of its indices.
  virtual std::unique_ptr<TnxBaseIndexHeaderAccess> CreateHeaderAccess(TnxBaseTransaction* aTrans, bool aFileMarkDirty,
                                                                       bool aIndexMarkDirty, std::int32_t aFieldCount,
                                                                       std::int32_t aPartialLen,
                                                                       TnxBaseIndexEngine* aIndex) = 0;
  // nullptr without indices; the index's own builder with one; else a hub over all of them.
  virtual std::unique_ptr<TnxBaseBulkBuilder> CreateBulkBuilder(TnxBaseTransaction* aTrans);

  // The descriptor must already hold the new index as its last one (15425 otherwise).
  void AddIndex(TnxBaseTransaction* aTrans, std::int32_t aIndex);
  // The descriptor must no longer hold the index (15425 otherwise).
  void RemoveIndex(TnxBaseTransaction* aTrans, std::int32_t aIndex);

  // 0 or an error code: 9729 with the key violation message, or the key engine's code.
  TnxErrorCode InsertKeys(TnxBaseTransaction* aTrans, const std::uint8_t* aRecord, std::int64_t aRefNr,
                          TnxBaseIndexPath* aPath);
  TnxErrorCode DeleteKeys(TnxBaseTransaction* aTrans, const std::uint8_t* aRecord, std::int64_t aRefNr,
                          TnxBaseIndexPath* aPath);
  TnxErrorCode UpdateKeys(TnxBaseTransaction* aTrans, const std::uint8_t* aOldRecord, const std::uint8_t* aNewRecord,
                          std::int64_t aOldRefNr, std::int64_t aNewRefNr, TnxBaseIndexPath* aPath);

  TnxBlockAccess* biseGetFile(std::int32_t aInx) const;
  TnxBaseIndexEngine* biseGetIndex(std::int32_t aInx) const;
  TnxBaseIndexEngine* Index(std::int32_t aInx) const { return biseGetIndex(aInx); }

  TnxBaseIndicesDescriptor* Descriptor() const { return biseDescriptor; }
  std::int32_t FileCount() const { return static_cast<std::int32_t>(biseFiles.size()); }
  std::int32_t IndexCount() const { return static_cast<std::int32_t>(biseIndices.size()); }
  TnxBaseRecordEngine* RecordEngine() const { return biseRecordEngine; }
  void SetRecordEngine(TnxBaseRecordEngine* aValue) { biseRecordEngine = aValue; }
  bool NLSVersionChanged() const { return biseNLSVersionChanged; }
  bool ContainsExtended() const { return biseContainsExtended; }

 protected:
  TnxBaseIndicesEngine(TnxBaseIndicesDescriptor* aDescriptor, TnxBaseTransaction* aTrans,
                       TnxBaseRecordEngine* aRecordEngine, const TnxBlockAccessList& aFiles);
  // DeleteKeys with the record's scope of header blocks (or none), let go before an error.
  TnxErrorCode DeleteKeysIn(TnxBaseTransaction* aTrans, const std::uint8_t* aRecord, std::int64_t aRefNr,
                            TnxBaseIndexPath* aPath, std::optional<TnxSharedIndexHeaders>* aShared);
  void CreateIndexEngine(TnxIndexDescriptor* aIndexDescriptor);
  void AllocKeys();
  void FreeKeys();

  TnxBaseIndicesDescriptor* biseDescriptor;
  TnxBlockAccessList biseFiles;
  TnxIndexEngines biseIndices;
  TnxBaseRecordEngine* biseRecordEngine;
  bool biseKeysAllocated = false;
  std::vector<std::uint8_t*> biseNewKeys;
  std::vector<std::uint8_t*> biseOldKeys;
  std::vector<bool> biseNewKeysValid;
  std::vector<bool> biseOldKeysValid;
  std::vector<std::int32_t> biseComp;
  bool biseNLSVersionChanged = false;
  bool biseContainsExtended = false;
};

// ---- Index engine --------------------------------------------------------------------------------------

class TnxBaseIndexEngine : public TnxBaseSubEngine {
  KORVI_NX_CLASS(TnxBaseIndexEngine, TnxBaseSubEngine)
 public:
  ~TnxBaseIndexEngine() override;

  static TnxEngineRegistry<TnxIndexEngineFactory>& GetList();
  static void RegisterEngine(const TnxClass& aClass, const TnxIndexEngineFactory& aFactory, const std::string& aName);
  static void UnregisterEngine(const TnxClass& aClass);
  // The key descriptor's check.
  static void CheckValidDescriptor(TnxIndexDescriptor* aIndexDescriptor);
  // 15503 when the descriptor names no registered engine.
  static void CheckValidBaseFromDescriptor(TnxIndexDescriptor* aIndexDescriptor);
  static std::unique_ptr<TnxBaseIndexEngine> CreateEngine(TnxBaseIndicesEngine* aIndicesEngine,
                                                          std::unique_ptr<TnxBaseKeyEngine> aKeyEngine,
                                                          TnxIndexDescriptor* aIndexDescriptor);

  void WriteDebugInfo(InxExceptionDataContainer& aContainer) override;

  std::unique_ptr<TnxBaseIndexHeaderAccess> CreateHeaderAccess(TnxBaseTransaction* aTrans, bool aFileMarkDirty,
                                                               bool aIndexMarkDirty, std::int32_t aFieldCount = 0,
                                                               std::int32_t aPartialLen = 0);
  virtual std::unique_ptr<TnxBaseIndexPath> CreateIndexPath() = 0;
  virtual void ValidateIndexPath(TnxBaseTransaction* aTrans, TnxBaseIndexPath* aPath) = 0;
  // ValidateIndexPath for a change through the path that follows at once (a cursor deleting its
  // record): an engine that finds the path's node unchanged may keep it held in aNode and lend it
  // to the path, so that the removal through the path takes that hold instead of fetching the
  // node again. Nothing but the change's own steps may touch the index until EndNodeLoan, which
  // the caller calls before aNode goes, whether the loan was taken or not.
  virtual void ValidateIndexPathLending(TnxBaseTransaction* aTrans, TnxBaseIndexPath* aPath, TnxBlockHold& aNode) {
    (void)aNode;
    ValidateIndexPath(aTrans, aPath);
  }
  virtual void EndNodeLoan(TnxBaseIndexPath* aPath) { (void)aPath; }
  virtual std::unique_ptr<TnxBaseBulkBuilder> CreateBulkBuilder(TnxBaseTransaction* aTrans);

  virtual void DeleteAllKeys(TnxBaseTransaction* aTrans) = 0;
  // False when there is no such entry.
  virtual bool DeleteKey(TnxBaseTransaction* aTrans, const std::uint8_t* aKey, TnxBaseIndexPath* aPath,
                         std::int64_t aRefNr) = 0;
  // False when the key violates uniqueness (nothing changed then).
  virtual bool InsertKey(TnxBaseTransaction* aTrans, const std::uint8_t* aKey, TnxBaseIndexPath* aPath,
                         std::int64_t aRefNr) = 0;
  // The entry of aOldKey and aRefNr given the key aNewKey where that is a change of one node alone
  // that leaves the index exactly as DeleteKey of the old entry and InsertKey of the new one
  // would (a path of this index then stands on the new entry, as after InsertKey); false, with
  // nothing changed, where the change must go that way. An engine without such a change answers
  // false. Given aOldRemoved, a false answer may have removed the old entry alone (set true then,
  // the index left exactly as after DeleteKey of it): the caller inserts the new key only.
  virtual bool ChangeKeyInPlace(TnxBaseTransaction* /*aTrans*/, const std::uint8_t* /*aOldKey*/,
                                const std::uint8_t* /*aNewKey*/, TnxBaseIndexPath* /*aPath*/,
                                std::int64_t /*aRefNr*/, bool* aOldRemoved = nullptr) {
    if (aOldRemoved) *aOldRemoved = false;
    return false;
  }
  virtual bool FindKey(TnxBaseTransaction* aTrans, const std::uint8_t* aKey, std::int32_t aFieldCount,
                       std::int32_t aPartialLen, std::int64_t aRefNr, TnxBaseIndexPath* aPath,
                       TnxSearchKeyAction aAction, TnxBaseFilterEngine* aKeyFilter) = 0;
  virtual bool NextKey(TnxBaseTransaction* aTrans, TnxBaseIndexPath* aPath, TnxBaseFilterEngine* aKeyFilter) = 0;
  virtual bool PrevKey(TnxBaseTransaction* aTrans, TnxBaseIndexPath* aPath, TnxBaseFilterEngine* aKeyFilter) = 0;
  // Read-ahead of a cursor: the entries that follow aPath (on a key; it stays where it is) on the
  // same leaf, up to aMax, each step's position left in aOut[i] (paths of this engine) as NextKey
  // without a key filter would leave it. 0 when the engine has no leaves, or the path is not on a
  // key of a leaf unchanged since it was set: the caller then steps the ordinary way.
  virtual std::int32_t NextKeysOnLeaf(TnxBaseTransaction* aTrans, TnxBaseIndexPath* aPath,
                                      TnxBaseIndexPath* const* aOut, std::int32_t aMax) {
    (void)aTrans, (void)aPath, (void)aOut, (void)aMax;
    return 0;
  }
  // A range's first read ahead: FindKey without a key filter that leaves in aOut the entries
  // following the one it found, as NextKeysOnLeaf would (aFollowing of them, 0 where the path is
  // not on a key), from the leaf the search itself holds: a look-up fetches its leaf once.
  virtual bool FindKeyAndFollowing(TnxBaseTransaction* aTrans, const std::uint8_t* aKey, std::int32_t aFieldCount,
                                   std::int32_t aPartialLen, TnxBaseIndexPath* aPath, TnxSearchKeyAction aAction,
                                   TnxBaseIndexPath* const* aOut, std::int32_t aMax, std::int32_t& aFollowing);
  virtual void GetKeyCount(TnxBaseTransaction* aTrans, std::uint32_t& aCount) = 0;
  virtual void Iterate(TnxBaseTransaction* aTrans, TnxBaseIndexPath* aPath, TnxBaseFilterEngine* aKeyFilter,
                       TnxBaseFilterEngine* aFilter, const TnxRangeInfo& aRangeStart, const TnxRangeInfo& aRangeEnd,
                       void* aCookie, const TnxRecordIterator& aRecordIterator, const TnxKeyIterator& aKeyIterator,
                       std::uint8_t* aRecordBuffer) = 0;
  virtual void IterateBackward(TnxBaseTransaction* aTrans, TnxBaseIndexPath* aPath, TnxBaseFilterEngine* aKeyFilter,
                               TnxBaseFilterEngine* aFilter, const TnxRangeInfo& aRangeStart,
                               const TnxRangeInfo& aRangeEnd, void* aCookie, const TnxRecordIterator& aRecordIterator,
                               const TnxKeyIterator& aKeyIterator, std::uint8_t* aRecordBuffer) = 0;
  virtual TnxErrorCode RecNoGet(TnxBaseTransaction* aTrans, TnxBaseIndexPath* aPath, bool aBackward,
                                std::uint32_t& aRecNo, TnxBaseFilterEngine* aKeyFilter, TnxBaseFilterEngine* aFilter,
                                const TnxRangeInfo& aRangeStart, const TnxRangeInfo& aRangeEnd) = 0;
  virtual TnxErrorCode RecNoSet(TnxBaseTransaction* aTrans, std::uint32_t aRecNo, bool aBackward,
                                TnxBaseFilterEngine* aKeyFilter, TnxBaseFilterEngine* aFilter,
                                const TnxRangeInfo& aRangeStart, const TnxRangeInfo& aRangeEnd,
                                TnxBaseIndexPath* aPath) = 0;
  virtual void EstimateRecordCount(TnxBaseTransaction* aTrans, const TnxRangeInfo& aRangeStart,
                                   const TnxRangeInfo& aRangeEnd, std::uint32_t& aCount, bool aBackward) = 0;
  // The entries of a range, counted without a key filter (what Iterate's walk would hand a key
  // iterator that passes every entry by): into aCount. False when the engine cannot count so; the
  // caller walks the range then.
  virtual bool CountRange(TnxBaseTransaction* aTrans, const TnxRangeInfo& aRangeStart, const TnxRangeInfo& aRangeEnd,
                          std::int64_t& aCount) {
    (void)aTrans, (void)aRangeStart, (void)aRangeEnd;
    aCount = 0;
    return false;
  }
  // The entries equal to each of aCount keys (built keys of this index, aStride bytes apart), each
  // compared on its first aFieldCount fields (0: all), into aCounts: what CountRange counts for an
  // equality on that key, both ends included. A join counts the partners of many outer rows at
  // once: keys in the index's order cost least (the next one mostly lies on the leaf of the one
  // before), any order gives the same counts. False when the engine cannot count so (aCounts
  // then says nothing); the caller counts each key's range then.
  virtual bool CountKeys(TnxBaseTransaction* aTrans, const std::uint8_t* aKeys, std::size_t aStride,
                         std::size_t aCount, std::int32_t aFieldCount, std::int64_t* aCounts) {
    (void)aTrans, (void)aKeys, (void)aStride, (void)aCount, (void)aFieldCount, (void)aCounts;
    return false;
  }
  // Sets the key violation message for the thread and answers 9729; raises nothing.
  virtual TnxErrorCode GetKeyError(TnxKeyErrorType aErrorType, const std::uint8_t* aKey, std::int64_t aRefNr);

  TnxBaseIndicesEngine* IndicesEngine() const { return bieIndicesEngine; }
  TnxBaseKeyEngine* KeyEngine() const { return bieKeyEngine.get(); }
  TnxBookmarkHandler* BookmarkHandler() const { return bieBookmarkHandler.get(); }
  TnxBlockAccess* IndexFile() const { return bieIndexFile; }
  std::int32_t IndexNumber() const { return bieIndexNumber; }
  const std::string& IndexName() const { return bieIndexName; }
  bool Dups() const { return bieDups; }
  bool DupsNullOnly() const { return bieDupsNullOnly; }
  bool KeysAreRefs() const { return bieKeysAreRefs; }
  std::int32_t MaxFieldCount() const { return bieMaxFieldCount; }
  bool NLSVersionChanged() const { return bieKeyEngine->NLSVersionChanged(); }
  bool ContainsExtended() const { return bieKeyEngine->ContainsExtended(); }
  // Used when an earlier index is removed.
  void SetIndexNumber(std::int32_t aValue);
  // Paths of this engine that a cursor's read-ahead no longer needs (the cursor closes or leaves
  // the index), for the next cursor's read-ahead: a statement opens its cursors anew, and making
  // and freeing the paths of a read-ahead was a tenth of a small join. Their positions say
  // nothing: the read-ahead sets every field before it reads one. Paths of another engine, and
  // those beyond the number kept, are freed.
  void KeepSparePaths(std::vector<std::unique_ptr<TnxBaseIndexPath>>& aPaths);
  // Moves up to aMost kept paths to the end of aPaths.
  void TakeSparePaths(std::vector<std::unique_ptr<TnxBaseIndexPath>>& aPaths, std::size_t aMost);

 protected:
  TnxBaseIndexEngine(TnxBaseIndicesEngine* aIndicesEngine, TnxIndexDescriptor* aIndexDescriptor,
                     std::unique_ptr<TnxBaseKeyEngine> aKeyEngine);

  TnxBaseIndicesEngine* bieIndicesEngine;
  std::unique_ptr<TnxBaseKeyEngine> bieKeyEngine;
  std::unique_ptr<TnxBookmarkHandler> bieBookmarkHandler;
  TnxBlockAccess* bieIndexFile;
  std::int32_t bieIndexNumber;
  std::string bieIndexName;
  bool bieDups = false;
  bool bieDupsNullOnly = false;
  bool bieKeysAreRefs = false;
  std::int32_t bieMaxFieldCount = 0;

 private:
  // After the key engine: the paths free their keys through it.
  std::mutex bieSpareLock;
  std::vector<std::unique_ptr<TnxBaseIndexPath>> bieSparePaths;
};

}  // namespace korvi
