#include "engine/storage/nxseSortEngineMerge.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdIndexDescriptors.h"

namespace korvi {

namespace {

// Registers the merge sort engine when the unit is linked in.
struct TMergeSortRegistration {
  TMergeSortRegistration() { nxRegisterMergeSortEngine(); }
  ~TMergeSortRegistration() { nxUnregisterMergeSortEngine(); }
} gMergeSortRegistration;

// The explicit stack of the quicksort: the larger part waits while the smaller one is sorted, so
// the depth stays below log2 of the record count.
constexpr int nxSortStackSize = 32;

}  // namespace

void nxRegisterMergeSortEngine() {
  if (!nxSortEngineClass()) nxSetSortEngineClass(&TnxMergeSortEngine::Create);
}

void nxUnregisterMergeSortEngine() {
  if (nxSortEngineClass() == &TnxMergeSortEngine::Create) nxSetSortEngineClass(nullptr);
}

std::unique_ptr<TnxBaseSortEngine> TnxMergeSortEngine::Create(TnxStorageServerDatabase* aDB, TnxDataDictionary* aDict,
                                                              TnxIndexDescriptor* aIndexDesc) {
  return std::make_unique<TnxMergeSortEngine>(aDB, aDict, aIndexDesc);
}

TnxMergeSortEngine::TnxMergeSortEngine(TnxStorageServerDatabase* aDB, TnxDataDictionary* aDict,
                                       TnxIndexDescriptor* aIndexDesc)
    : TnxBaseSortEngine(aDB, aDict, aIndexDesc) {
  (void)gMergeSortRegistration;
  msMaxRecCount = nxSortBufferSize / bsRecLenBuf;
  // A record longer than the buffer cannot be sorted here.
  if (msMaxRecCount == 0) throw EnxMergeSortEngineException(DBIERR_INVALIDPARAM);
  msBuffer = std::make_unique<std::uint8_t[]>(nxSortBufferSize);
  msRecBuffer.assign(bsRecLenBuf, 0);
  msBufferRefs.assign(msMaxRecCount, 0);
}

TnxMergeSortEngine::~TnxMergeSortEngine() {
  // Runs still held go from the last to the first.
  while (!msCursorList.empty()) msCursorList.pop_back();
}

// ---- Putting ------------------------------------------------------------------------------------

TnxErrorCode TnxMergeSortEngine::Put(const std::uint8_t* aRecord) {
  // Reading has handed records out already; one put now would be lost or given out of order.
  if (msState == nxspGetting)
    return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, "Records cannot be added after reading has begun");
  if (!aRecord) return EnxBaseException::nxSetMessage(DBIERR_INVALIDPARAM, nxOriginalMessageMarker());
  msState = nxspPutting;
  if (msRecCount == msMaxRecCount) {
    TnxErrorCode r = FlushRun(true);
    msBufferOffset = 0;
    if (r != 0) return r;
  }
  std::memcpy(msBuffer.get() + msBufferOffset, aRecord, bsRecLen);
  msBufferOffset += bsRecLenBuf;
  ++msRecCount;
  ++msTotalCount;
  return 0;
}

void TnxMergeSortEngine::SortBuffer() {
  for (std::uint32_t i = 0; i < msRecCount; ++i) msBufferRefs[i] = i;
  if (msRecCount < 2) return;
  auto rec = [this](std::int64_t i) { return BufferRecord(msBufferRefs[static_cast<std::size_t>(i)]); };
  auto swap = [this](std::int64_t a, std::int64_t b) {
    std::swap(msBufferRefs[static_cast<std::size_t>(a)], msBufferRefs[static_cast<std::size_t>(b)]);
  };
  std::int64_t stackLo[nxSortStackSize], stackHi[nxSortStackSize];
  int sp = 0;
  stackLo[sp] = 0;
  stackHi[sp] = std::int64_t(msRecCount) - 1;
  ++sp;
  std::uint32_t rounds = 0;
  while (sp > 0) {
    --sp;
    std::int64_t lo = stackLo[sp], hi = stackHi[sp];
    while (lo < hi) {
      std::int64_t i = lo, j = hi;
      std::int64_t mid = lo + (hi - lo + 1) / 2;
      std::int64_t pivotPos = mid;
      if (hi - lo + 1 > 15) {
        if (Compare(rec(mid), rec(lo)) < 0) swap(mid, lo);
        if (Compare(rec(hi), rec(lo)) < 0) swap(hi, lo);
        if (Compare(rec(hi), rec(mid)) < 0) swap(hi, mid);
        swap(mid, hi - 1);
        pivotPos = hi - 1;
        i = lo + 1;
        j = hi - 2;
      }
      // The pivot is held by its address: later swaps of references do not change it.
      const std::uint8_t* pivot = rec(pivotPos);
      do {
        while (Compare(rec(i), pivot) < 0) ++i;
        while (Compare(pivot, rec(j)) < 0) --j;
        if (i < j) {
          swap(i, j);
          ++i;
          --j;
        } else if (i == j) {
          ++i;
          --j;
        }
        if (++rounds % 100 == 0) nxCheckThreadTimeout();
      } while (j >= i);
      if (j - lo < hi - i) {
        if (i < hi) {
          if (sp >= nxSortStackSize) throw EnxMergeSortEngineException(DBIERR_OUTOFRANGE);
          stackLo[sp] = i;
          stackHi[sp] = hi;
          ++sp;
        }
        hi = j;
      } else {
        if (lo < j) {
          if (sp >= nxSortStackSize) throw EnxMergeSortEngineException(DBIERR_OUTOFRANGE);
          stackLo[sp] = lo;
          stackHi[sp] = j;
          ++sp;
        }
        lo = i;
      }
    }
  }
}

TnxErrorCode TnxMergeSortEngine::CreateRun(std::unique_ptr<TnxStorageServerCursor>& aRun) {
  aRun.reset();
  if (!bsDB) return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, "The sort has no database for its runs");
  TnxErrorCode r = bsDB->CreateResultSet(bsDictNoIdx.get(), nxThreadTimeoutRemaining(), aRun);
  if (r == 0 && !aRun) r = EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, nxOriginalMessageMarker());
  if (r != 0) aRun.reset();
  return r;
}

TnxErrorCode TnxMergeSortEngine::FlushRun(bool aWrite) {
  SortBuffer();
  if (!aWrite) return 0;
  std::unique_ptr<TnxStorageServerCursor> run;
  if (TnxErrorCode r = CreateRun(run)) return r;
  for (std::uint32_t i = 0; i < msRecCount; ++i) {
    // A failed insertion frees the half-written run with `run`.
    if (TnxErrorCode r = run->RecordInsert(nxltNoLock, SortedRecord(i))) return r;
  }
  msCursorList.push_back(std::move(run));
  msRecCount = 0;
  return 0;
}

// ---- Reading ------------------------------------------------------------------------------------

TnxErrorCode TnxMergeSortEngine::StartGetting() {
  if (msState == nxspGetting) return msStartError;
  msRunIndex = msRecCount;
  msState = nxspGetting;
  if (msRecCount == 0 && msCursorList.empty()) return msTotalCount == 0 ? DBIERR_EOF : 0;
  try {
    if (msRecCount > 0) {
      if (TnxErrorCode r = FlushRun(!msCursorList.empty())) {
        msStartError = r;
        return r;
      }
    }
    if (msCursorList.empty())
      msRunIndex = 0;
    else
      MergeRuns();
  } catch (const std::exception& e) {
    msStartError = nxConvertException(e);
    throw;
  }
  return 0;
}

void TnxMergeSortEngine::MergeRuns() {
  while (msCursorList.size() > std::size_t(nxMergeWays)) {
    OpenMergeCursors();
    std::unique_ptr<TnxStorageServerCursor> out;
    if (TnxErrorCode r = CreateRun(out)) throw EnxMergeSortEngineException(r);
    msOutputCursor = out.get();
    msCursorList.push_back(std::move(out));
    MergePass();
    msOutputCursor = nullptr;
  }
  OpenMergeCursors();
}

void TnxMergeSortEngine::OpenMergeCursors() {
  msMergeCursorCount = 0;
  std::size_t n = std::min(msCursorList.size(), std::size_t(nxMergeWays));
  for (std::size_t i = 0; i < n; ++i) {
    TnxStorageServerCursor* c = msCursorList[i].get();
    TnxErrorCode r = c->SetToBegin();
    if (r == 0) r = c->RecordGetNext(nxltNoLock, msRecBuffer.data());
    // Every run holds at least one record: a run that cannot stand on its first one is broken.
    if (r != 0) throw EnxMergeSortEngineException(r);
    msMergeCursor[msMergeCursorCount++] = c;
  }
}

std::uint16_t TnxMergeSortEngine::PickSmallest(std::uint8_t* aRecord) {
  if (TnxErrorCode r = msMergeCursor[0]->RecordGet(nxltNoLock, aRecord)) throw EnxMergeSortEngineException(r);
  std::uint16_t slot = 0;
  for (std::uint16_t s = 1; s < msMergeCursorCount; ++s) {
    if (TnxErrorCode r = msMergeCursor[s]->RecordGet(nxltNoLock, msRecBuffer.data()))
      throw EnxMergeSortEngineException(r);
    if (Compare(msRecBuffer.data(), aRecord) < 0) {
      std::memcpy(aRecord, msRecBuffer.data(), bsRecLen);
      slot = s;
    }
  }
  return slot;
}

void TnxMergeSortEngine::RemoveRun(TnxStorageServerCursor* aRun) {
  auto it = std::find_if(msCursorList.begin(), msCursorList.end(),
                         [aRun](const std::unique_ptr<TnxStorageServerCursor>& c) { return c.get() == aRun; });
  if (it != msCursorList.end()) msCursorList.erase(it);
}

void TnxMergeSortEngine::AdvanceMergeCursor(std::uint16_t aSlot) {
  TnxErrorCode r = msMergeCursor[aSlot]->RecordGetNext(nxltNoLock, msRecBuffer.data());
  if (r == DBIERR_EOF) {
    RemoveRun(msMergeCursor[aSlot]);
    msMergeCursor[aSlot] = msMergeCursor[msMergeCursorCount - 1];
    msMergeCursor[msMergeCursorCount - 1] = nullptr;
    --msMergeCursorCount;
  } else if (r != 0) {
    // The run would stay on the record just handed out and give it again.
    throw EnxMergeSortEngineException(r);
  }
}

void TnxMergeSortEngine::NextMerged(std::uint8_t* aRecord) { AdvanceMergeCursor(PickSmallest(aRecord)); }

void TnxMergeSortEngine::MergePass() {
  std::vector<std::uint8_t> scratch(bsRecLenBuf);
  std::uint32_t count = 0;
  do {
    NextMerged(scratch.data());
    if (TnxErrorCode r = msOutputCursor->RecordInsert(nxltNoLock, scratch.data()))
      throw EnxMergeSortEngineException(r);
    if (msMergeCursorCount == 0) break;
    if (++count % 1000 == 1) nxCheckThreadTimeout();
  } while (true);
}

TnxErrorCode TnxMergeSortEngine::Get(std::uint8_t* aRecord) {
  if (msState != nxspGetting) {
    if (TnxErrorCode r = StartGetting()) return r;
  } else if (msStartError != 0) {
    return msStartError;
  }
  if (msMergeCursorCount > 0) {
    // The merge compares into the record: without a buffer of the caller's the engine's own serves.
    std::vector<std::uint8_t> own;
    if (!aRecord) {
      own.assign(bsRecLenBuf, 0);
      aRecord = own.data();
    }
    NextMerged(aRecord);
    return 0;
  }
  if (msRunIndex >= msRecCount) return DBIERR_EOF;
  if (aRecord) std::memcpy(aRecord, SortedRecord(msRunIndex), bsRecLen);
  ++msRunIndex;
  return 0;
}

void TnxMergeSortEngine::CopyOut(std::uint8_t** aData, bool aCopyMode, const std::uint8_t* aRecord) {
  if (aCopyMode) {
    std::memcpy(*aData, aRecord, bsRecLen);
  } else {
    *aData = const_cast<std::uint8_t*>(aRecord);
    msHandedOut = *aData;
  }
}

bool TnxMergeSortEngine::Iterate(std::uint8_t** aData, bool* aKeyChanged, const TnxRecordIterator& aIterator,
                                 void* aCookie) {
  std::uint8_t* local = nullptr;
  if (!aData) aData = &local;
  bool copyMode = *aData != nullptr && *aData != msHandedOut;
  if (StartGetting() != 0) return false;
  bool result = false;
  if (msMergeCursorCount > 0) {
    // The engine's own: a record handed out by pointer outlives the call.
    std::vector<std::uint8_t>* buf = msIterBuf;
    for (int i = 0; i < 2; ++i)
      if (buf[i].size() != bsRecLenBuf) buf[i].assign(bsRecLenBuf, 0);
    int cur = 0;
    bool first = true;
    while (msMergeCursorCount > 0) {
      NextMerged(buf[cur].data());
      CopyOut(aData, copyMode, buf[cur].data());
      if (aKeyChanged) *aKeyChanged = first || Compare(buf[0].data(), buf[1].data()) != 0;
      first = false;
      if (aIterator(aCookie, 0, *aData) == rirStop) return false;
      result = true;
      cur ^= 1;
    }
    return result;
  }
  while (msRunIndex < msRecCount) {
    if (aKeyChanged)
      *aKeyChanged = msRunIndex == 0 || Compare(SortedRecord(msRunIndex - 1), SortedRecord(msRunIndex)) != 0;
    CopyOut(aData, copyMode, SortedRecord(msRunIndex));
    ++msRunIndex;
    if (aIterator(aCookie, 0, *aData) == rirStop) return false;
    result = true;
  }
  return result;
}

bool TnxMergeSortEngine::IterateSameKey(std::uint8_t** aData, const TnxRecordIterator& aIterator, void* aCookie) {
  std::uint8_t* local = nullptr;
  if (!aData) aData = &local;
  bool copyMode = *aData != nullptr && *aData != msHandedOut;
  if (StartGetting() != 0) return false;
  bool result = false;
  bool first = true;
  if (msMergeCursorCount > 0) {
    // The engine's own: a record handed out by pointer outlives the call.
    std::vector<std::uint8_t>* buf = msIterBuf;
    for (int i = 0; i < 2; ++i)
      if (buf[i].size() != bsRecLenBuf) buf[i].assign(bsRecLenBuf, 0);
    int cur = 0;
    while (msMergeCursorCount > 0) {
      std::uint16_t slot = PickSmallest(buf[cur].data());
      // The first record of another key is not consumed: the next call starts with it.
      if (!first && Compare(buf[cur].data(), buf[cur ^ 1].data()) != 0) return true;
      AdvanceMergeCursor(slot);
      first = false;
      CopyOut(aData, copyMode, buf[cur].data());
      if (aIterator(aCookie, 0, *aData) == rirStop) return false;
      result = true;
      cur ^= 1;
    }
    return result;
  }
  while (msRunIndex < msRecCount) {
    if (!first && Compare(SortedRecord(msRunIndex - 1), SortedRecord(msRunIndex)) != 0) return true;
    first = false;
    CopyOut(aData, copyMode, SortedRecord(msRunIndex));
    ++msRunIndex;
    if (aIterator(aCookie, 0, *aData) == rirStop) return false;
    result = true;
  }
  return result;
}

}  // namespace korvi
