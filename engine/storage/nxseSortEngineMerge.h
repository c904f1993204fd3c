#pragma once
// The merge sort engine: records are gathered in a 1 MiB buffer; each full buffer is sorted (only
// a permutation of 32-bit references moves, the records stay where they were copied) and written
// as a sorted run into a temporary result-set table of the database; the runs are merged five at a
// time, oldest first, each merged run going to the end of the list, until at most five are left
// for the final merge that Get and the iterations read. A table that fits in one buffer is sorted
// in memory and no result set is made.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/nxsrSortEngineBase.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxMergeSortEngineException, EnxBaseSortEngineException)

// The size of the sort buffer: one buffer load is one run.
constexpr std::uint32_t nxSortBufferSize = 1048576;
// How many runs one merge reads at a time.
constexpr int nxMergeWays = 5;

enum TnxSortState : std::uint8_t { nxspEmpty, nxspPutting, nxspGetting };

class TnxMergeSortEngine : public TnxBaseSortEngine {
  KORVI_NX_CLASS(TnxMergeSortEngine, TnxBaseSortEngine)
public:
  TnxMergeSortEngine(TnxStorageServerDatabase* aDB, TnxDataDictionary* aDict, TnxIndexDescriptor* aIndexDesc);
  ~TnxMergeSortEngine() override;

  // The class reference of this engine (what nxSortEngineClass holds when it is registered).
  static std::unique_ptr<TnxBaseSortEngine> Create(TnxStorageServerDatabase* aDB, TnxDataDictionary* aDict,
                                                   TnxIndexDescriptor* aIndexDesc);

  TnxErrorCode Get(std::uint8_t* aRecord) override;
  TnxErrorCode Put(const std::uint8_t* aRecord) override;
  bool Iterate(std::uint8_t** aData, bool* aKeyChanged, const TnxRecordIterator& aIterator, void* aCookie) override;
  bool IterateSameKey(std::uint8_t** aData, const TnxRecordIterator& aIterator, void* aCookie) override;

  // State, for the server's diagnostics and for tests.
  TnxSortState State() const { return msState; }
  std::uint32_t MaxRecCount() const { return msMaxRecCount; }
  std::uint32_t TotalCount() const { return msTotalCount; }
  // Runs that exist now (before reading: the runs written so far).
  std::size_t RunCount() const { return msCursorList.size(); }

private:
  const std::uint8_t* BufferRecord(std::uint32_t aPosition) const {
    return msBuffer.get() + std::size_t(aPosition) * bsRecLenBuf;
  }
  // The record at key-order position i of the current buffer load.
  const std::uint8_t* SortedRecord(std::uint32_t i) const { return BufferRecord(msBufferRefs[i]); }
  int Compare(const std::uint8_t* a, const std::uint8_t* b) const { return bsKeyEngine->CompareRecord(a, b); }
  void SortBuffer();
  TnxErrorCode CreateRun(std::unique_ptr<TnxStorageServerCursor>& aRun);
  TnxErrorCode FlushRun(bool aWrite);
  TnxErrorCode StartGetting();
  void MergeRuns();
  void OpenMergeCursors();
  std::uint16_t PickSmallest(std::uint8_t* aRecord);
  void AdvanceMergeCursor(std::uint16_t aSlot);
  void NextMerged(std::uint8_t* aRecord);
  void MergePass();
  void RemoveRun(TnxStorageServerCursor* aRun);
  void CopyOut(std::uint8_t** aData, bool aCopyMode, const std::uint8_t* aRecord);

  std::unique_ptr<std::uint8_t[]> msBuffer;
  std::vector<std::uint32_t> msBufferRefs;
  std::uint32_t msBufferOffset = 0;
  std::vector<std::unique_ptr<TnxStorageServerCursor>> msCursorList;  // the runs, oldest first
  std::uint32_t msMaxRecCount = 0;
  std::array<TnxStorageServerCursor*, nxMergeWays> msMergeCursor{};  // the first runs of msCursorList
  std::uint16_t msMergeCursorCount = 0;
  TnxStorageServerCursor* msOutputCursor = nullptr;
  std::vector<std::uint8_t> msRecBuffer;
  // The merge's two records of Iterate and IterateSameKey, and the record last handed out by
  // pointer: a caller that gives that pointer back is still served by pointer.
  std::vector<std::uint8_t> msIterBuf[2];
  std::uint8_t* msHandedOut = nullptr;
  std::uint32_t msRecCount = 0;
  std::uint32_t msRunIndex = 0;
  TnxSortState msState = nxspEmpty;
  std::uint32_t msTotalCount = 0;
  // A failure while reading began (writing the last run or merging): every later read answers it
  // rather than handing out what is left as if it were all.
  TnxErrorCode msStartError = 0;
};

// Fills the engine-wide sort engine class with the merge sort engine when it is empty (done at
// start-up; safe to call again), and clears it when it still holds it.
void nxRegisterMergeSortEngine();
void nxUnregisterMergeSortEngine();

}  // namespace korvi
