#pragma once
// The contract of a record engine: the records of one table in a table file, addressed by a 64-bit
// record reference (high 32 bits the block, low 32 bits the slot; 0 is no record). The server's
// table and cursor objects insert, read, update and delete through it, walk the records in
// storage order both ways, count them, turn a reference into a position and back (with or
// without a filter) and let recovery read records straight from raw blocks.
//
// A record address handed to an iterator, a callback or through aData is valid only until the
// operation returns: it points into a block that is released afterwards.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxsdFilterEngine.h"
#include "engine/storage/nxsrSubEngines.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseRecordEngineException, EnxBaseSubEngineException)

enum TnxRecordIteratorResult { rirContinue, rirStop };

// (aCookie, aRefNr, aRecord): whether the walk goes on.
using TnxRecordIterator = std::function<TnxRecordIteratorResult(void* aCookie, std::int64_t aRefNr, std::uint8_t* aRecord)>;
// Changes a record in place: 0 or an error code.
using TnxGetRecordCallback = std::function<std::uint32_t(std::uint8_t* aRecord)>;
// Asked for each record of a run of deletions before it goes (see DeleteRecordRun): aRecord is
// the record as stored, valid until the answer, or null for a record that is no longer there.
// 0 lets the record go (a missing one is passed by); any other answer ends the run there.
using TnxDeleteRunCheck = std::function<TnxErrorCode(std::int64_t aRefNr, const std::uint8_t* aRecord)>;

// Codes the record engines raise or answer.
constexpr TnxErrorCode DBIERR_EOF = 8706;              // "At end of table."
constexpr TnxErrorCode DBIERR_RECDELETED = 8708;       // "Record has been deleted ..."
constexpr TnxErrorCode DBIERR_NOCURRREC = 8709;        // "No current record."
constexpr TnxErrorCode DBIERR_NX_BADREFNR = 15412;     // not a valid record reference
constexpr TnxErrorCode DBIERR_NX_NOTDATABLOCK = 15413; // not a valid data block
constexpr TnxErrorCode DBIERR_NX_RECTOOBIG = 15495;    // "Maximum record size has been exceeded"

inline TnxBlockNumber nxRefBlock(std::int64_t aRefNr) {
  return static_cast<TnxBlockNumber>(static_cast<std::uint64_t>(aRefNr) >> 32);
}
inline std::uint32_t nxRefSlot(std::int64_t aRefNr) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(aRefNr));
}
inline std::int64_t nxMakeRef(TnxBlockNumber aBlock, std::uint32_t aSlot) {
  return static_cast<std::int64_t>((std::uint64_t(aBlock) << 32) | aSlot);
}

class TnxBaseRecordEngine;
class TnxBlockHold;

// How a registered record engine is made and how it checks a table that names it.
struct TnxRecordEngineFactory {
  // aDataFile is the file at the descriptor's file number; aRecordLength that of the table's fields.
  std::unique_ptr<TnxBaseRecordEngine> (*Create)(TnxBaseRecordDescriptor* aDescriptor, TnxBlockAccess* aDataFile,
                                                 std::uint16_t aRecordLength, std::uint32_t aTableVersion,
                                                 TnxBaseTransaction* aTrans);
  // Refuses a table the engine cannot store and raises its record file's block size when needed.
  void (*CheckValidDescriptor)(TnxBaseTableDescriptor* aTable);
};

class TnxBaseRecordEngine : public TnxBaseSubEngine {
  KORVI_NX_CLASS(TnxBaseRecordEngine, TnxBaseSubEngine)
public:
  // The engine's blocks are tagged with aDataFile's identifier.
  TnxBaseRecordEngine(TnxBlockAccess* aDataFile, std::uint16_t aRecordLength, std::uint32_t aTableVersion);
  // The engine's blocks are tagged with the descriptor's identifier.
  TnxBaseRecordEngine(TnxBaseRecordDescriptor* aDescriptor, TnxBlockAccess* aDataFile, std::uint16_t aRecordLength,
                      std::uint32_t aTableVersion);

  // The record engine kind: "nx1xDefault" and "Static" make a TnxStaticRecordEngine, "Variable"
  // a TnxVariableRecordEngine (names compared without regard to letter case).
  static const TnxSubEngineKind& Kind();
  static TnxEngineRegistry<TnxRecordEngineFactory>& Registry();
  static void RegisterEngine(const TnxClass& aClass, const TnxRecordEngineFactory& aFactory, const std::string& aName);
  static void UnregisterEngine(const TnxClass& aClass);
  static bool FindSubEngineClass(const std::string& aName, const TnxClass*& aClass, TnxRecordEngineFactory& aFactory);
  // The engine the table's record descriptor names (nullptr when the table has none); with aTrans
  // the table is being built and the engine initialises its header section.
  static std::unique_ptr<TnxBaseRecordEngine> CreateEngine(TnxBaseTableDescriptor* aTable,
                                                           const TnxBlockAccessList& aFiles,
                                                           TnxBaseTransaction* aTrans);
  static std::unique_ptr<TnxBaseRecordEngine> CreateEngine(TnxBaseRecordDescriptor* aDescriptor,
                                                           const TnxBlockAccessList& aFiles,
                                                           TnxBaseTransaction* aTrans);
  // Looks up the record engine the table names (15503 when unknown) and lets it check the table.
  static void CheckValidDictionary(TnxBaseTableDescriptor* aTable);
  // The record length of the table a record descriptor belongs to (0 when it has no fields).
  static std::uint16_t RecordLengthOf(TnxBaseRecordDescriptor* aDescriptor);
  // Finds the smallest block size whose usable bytes (as the table's dictionary counts them) are
  // at least aNeeded (aRaiseTooBig raises the engine's 15495 when none is) and raises the record
  // file's block size to it when that is smaller.
  static void EnsureBlockSize(TnxBaseTableDescriptor* aTable, std::uint32_t aNeeded,
                              const std::function<void()>& aRaiseTooBig);

  virtual void AddRecord(TnxBaseTransaction* aTrans, std::int64_t& aRefNr, const std::uint8_t* aRecData) = 0;
  // Adds aCount records (record i at aRecords + i * aStride) as that many calls of AddRecord would,
  // in their order and in the same places; aRefNrs (when given) receives their reference numbers.
  // An engine that can append a run of records under one header access does so. When it fails,
  // the records before the failing one are in, as with single calls.
  virtual void AddRecords(TnxBaseTransaction* aTrans, const std::uint8_t* aRecords, std::size_t aStride,
                          std::size_t aCount, std::int64_t* aRefNrs);
  virtual void DeleteRecord(TnxBaseTransaction* aTrans, std::int64_t aRefNr) = 0;
  // Deletes the records of aRefNrs[0..aCount) in their order, each as DeleteRecord deletes it,
  // once aCheck has let it go; a record deleted before (8708 of a read) is shown to aCheck as null
  // and left out. 0 when the run went through, else aCheck's answer that stopped it: the records
  // before that one are deleted, that one and the rest are not. A reference that is no record's
  // and a damaged block are raised as the single calls raise them. An engine that can keep the
  // header and a block from one record of the run to the next does so.
  virtual TnxErrorCode DeleteRecordRun(TnxBaseTransaction* aTrans, const std::int64_t* aRefNrs, std::size_t aCount,
                                        const TnxDeleteRunCheck& aCheck);
  virtual void ReadNextRecord(TnxBaseTransaction* aTrans, std::int64_t aFromRefNr, std::int64_t& aRefNr,
                              std::uint8_t* aRecData) = 0;
  virtual void ReadPrevRecord(TnxBaseTransaction* aTrans, std::int64_t aFromRefNr, std::int64_t& aRefNr,
                              std::uint8_t* aRecData) = 0;
  // aRecData nil only checks that the record exists.
  virtual void ReadRecord(TnxBaseTransaction* aTrans, std::int64_t aRefNr, std::uint8_t* aRecData) = 0;
  // ReadRecord before the deletion of the same record in the same call (a cursor deleting its
  // record): an engine may keep the record's block held in aBlock, and DeleteRecordHeld then
  // deletes the record as DeleteRecord does, taking the block from that hold instead of fetching
  // it again. Nothing may change the record's block in between; aBlock goes after the deletion,
  // or when the deletion does not follow.
  virtual void ReadRecordHolding(TnxBaseTransaction* aTrans, std::int64_t aRefNr, std::uint8_t* aRecData,
                                 TnxBlockHold& aBlock) {
    (void)aBlock;
    ReadRecord(aTrans, aRefNr, aRecData);
  }
  virtual void DeleteRecordHeld(TnxBaseTransaction* aTrans, std::int64_t aRefNr, TnxBlockHold& aBlock) {
    (void)aBlock;
    DeleteRecord(aTrans, aRefNr);
  }
  // The records of aRefNrs[0..aCount) into aOut, aStride bytes apart, as ReadRecord reads each
  // (same refusals, in the same order); an engine may keep a block held from one to the next.
  virtual void ReadRecords(TnxBaseTransaction* aTrans, const std::int64_t* aRefNrs, std::int32_t aCount,
                           std::uint8_t* aOut, std::size_t aStride) {
    for (std::int32_t i = 0; i < aCount; ++i) ReadRecord(aTrans, aRefNrs[i], aOut + i * aStride);
  }
  // Up to aMost records that follow aFromRefNr (0: the first) in storage order, as that many calls
  // of ReadNextRecord would give them: their numbers into aRefNrs, the records into aOut, aStride
  // bytes apart. The number read; fewer than aMost only at the end. An engine that can read a run
  // of records block by block does so.
  virtual std::int32_t ReadNextRecords(TnxBaseTransaction* aTrans, std::int64_t aFromRefNr, std::int64_t* aRefNrs,
                                       std::uint8_t* aOut, std::size_t aStride, std::int32_t aMost) {
    std::int32_t n = 0;
    for (std::int64_t ref = aFromRefNr; n < aMost; ++n) {
      ReadNextRecord(aTrans, ref, ref, aOut + static_cast<std::size_t>(n) * aStride);
      if (ref == 0) break;
      aRefNrs[n] = ref;
    }
    return n;
  }
  virtual void UpdateRecord(TnxBaseTransaction* aTrans, std::int64_t aRefNr, const std::uint8_t* aNewRecord,
                            std::uint8_t* aOldRecord) = 0;
  virtual void GetRecordCount(TnxBaseTransaction* aTrans, std::uint32_t& aCount) = 0;
  // aData: a buffer to copy each record into, or (pointing at nil) the place for its address.
  virtual void Iterate(TnxBaseTransaction* aTrans, std::int64_t& aRefNr, std::uint8_t** aData,
                       const TnxRecordIterator& aIterator, void* aCookie, TnxBaseFilterEngine* aFilter) = 0;
  virtual void IterateBackward(TnxBaseTransaction* aTrans, std::int64_t& aRefNr, std::uint8_t** aData,
                               const TnxRecordIterator& aIterator, void* aCookie, TnxBaseFilterEngine* aFilter) = 0;
  virtual TnxErrorCode RecNoGet(TnxBaseTransaction* aTrans, std::int64_t aRefNr, TnxBaseFilterEngine* aFilter,
                                std::uint32_t& aRecNo, bool aFlipOrder) = 0;
  virtual TnxErrorCode RecNoSet(TnxBaseTransaction* aTrans, std::uint32_t aRecNo, std::int64_t& aRefNr,
                                TnxBaseFilterEngine* aFilter, bool aFlipOrder) = 0;
  virtual std::int32_t GetRecoverID() = 0;
  virtual TnxRecordIteratorResult RecoverIterate(PnxBlock aBlock, TnxBlockNumber aBlockNumber, std::uint8_t** aData,
                                                 const TnxRecordIterator& aIterator, void* aCookie) = 0;
  virtual TnxRecordIteratorResult ReadRecordForIterate(TnxBaseTransaction* aTrans, std::int64_t aRefNr,
                                                       std::uint8_t** aData, const TnxRecordIterator& aIterator,
                                                       void* aCookie, TnxBaseFilterEngine* aFilter) = 0;
  virtual void ReplaceAllRecords(TnxBaseTransaction* aTrans, const TnxGetRecordCallback& aCallback) = 0;
  // Frees every record at once, as deleting each would, and answers true with aCount the records
  // that were there; false (nothing changed) where the engine has no such way. The blocks stay
  // the table's, so a number of a record that was there reads as deleted (8708) afterwards.
  virtual bool ClearRecords(TnxBaseTransaction* aTrans, std::uint32_t& aCount) {
    (void)aTrans;
    aCount = 0;
    return false;
  }
  virtual void Rollback(TnxBaseTransaction* aTrans) { (void)aTrans; }

  TnxBlockAccess* DataFile() const { return breDataFile; }
  std::uint16_t RecordLength() const { return breRecordLength; }

protected:
  // An inactive filter counts as none.
  static bool Passes(TnxBaseFilterEngine* aFilter, const std::uint8_t* aRecord) {
    return !aFilter || !aFilter->Active() || aFilter->MatchesBuffer(aRecord);
  }
  static bool FilterActive(TnxBaseFilterEngine* aFilter) { return aFilter && aFilter->Active(); }

  TnxBlockAccess* breDataFile;
  std::uint16_t breRecordLength;
  std::vector<std::uint8_t> TempRecBuf;
};

}  // namespace korvi
