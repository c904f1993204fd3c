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

class TnxBaseRecordEngine : public TnxBaseSubEngine {
  KORVI_NX_CLASS(TnxBaseRecordEngine, TnxBaseSubEngine)
public:
  // The engine's blocks are tagged with aDataFile's identifier.
  TnxBaseRecordEngine(TnxBlockAccess* aDataFile, std::uint16_t aRecordLength, std::uint32_t aTableVersion);

  virtual void AddRecord(TnxBaseTransaction* aTrans, std::int64_t& aRefNr, const std::uint8_t* aRecData) = 0;
  virtual void DeleteRecord(TnxBaseTransaction* aTrans, std::int64_t aRefNr) = 0;
  virtual void ReadNextRecord(TnxBaseTransaction* aTrans, std::int64_t aFromRefNr, std::int64_t& aRefNr,
                              std::uint8_t* aRecData) = 0;
  virtual void ReadPrevRecord(TnxBaseTransaction* aTrans, std::int64_t aFromRefNr, std::int64_t& aRefNr,
                              std::uint8_t* aRecData) = 0;
  // aRecData nil only checks that the record exists.
  virtual void ReadRecord(TnxBaseTransaction* aTrans, std::int64_t aRefNr, std::uint8_t* aRecData) = 0;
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
