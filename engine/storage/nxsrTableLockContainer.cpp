#include "engine/storage/nxsrTableLockContainer.h"
#include "engine/storage/nxsrTransactions.h"

#include <algorithm>
#include <functional>

namespace korvi {

const char* nxLockResultName(TnxLockResult aResult) {
  static const char* const names[] = {"lrGrantedNew",
                                      "lrGrantedExisting",
                                      "lrConflictUnknown",
                                      "lrConflictCursorWriteLock",
                                      "lrConflictCursorReadLockSingle",
                                      "lrConflictCursorReadLockMultiple",
                                      "lrConflictCursorRecordLockSingle",
                                      "lrConflictCursorRecordLockMultiple",
                                      "lrConflictTransaction"};
  return aResult <= lrConflictTransaction ? names[aResult] : "lrConflictUnknown";
}

const char* nxLockRequestTypeName(TnxLockRequestType aType) {
  static const char* const names[] = {"lrtRecordLock", "lrtReadLock", "lrtWriteLock"};
  return aType <= lrtWriteLock ? names[aType] : "lrtRecordLock";
}

namespace {
bool CursorLess(InxLockingCursor* a, InxLockingCursor* b) { return std::less<InxLockingCursor*>()(a, b); }
}  // namespace

// ---- Waiting requests ----------------------------------------------------------------------------------

TnxWaitingLockRequest::TnxWaitingLockRequest(TnxTableLockContainer* aContainer, TnxLockRequestType aType,
                                             InxLockingCursor* aCursor, std::int64_t aRefNr)
    : wlrContainer(aContainer), wlrType(aType), wlrCursor(aCursor), wlrRefNr(aRefNr) {
  wlrPrev = aContainer->tlcWaitingTail;
  if (aContainer->tlcWaitingTail) aContainer->tlcWaitingTail->wlrNext = this;
  else aContainer->tlcWaitingHead = this;
  aContainer->tlcWaitingTail = this;
}

TnxWaitingLockRequest::~TnxWaitingLockRequest() {
  TnxTableLockContainer* c = wlrContainer;
  if (wlrPrev) wlrPrev->wlrNext = wlrNext;
  else c->tlcWaitingHead = wlrNext;
  if (wlrNext) wlrNext->wlrPrev = wlrPrev;
  else c->tlcWaitingTail = wlrPrev;
}

bool TnxWaitingLockRequest::WaitFor() {
  std::uint32_t remaining = nxThreadTimeoutRemaining();
  if (remaining <= 5) return false;
  return wlrEvent.WaitForQuietly(remaining) == TnxWaitResult::nxwrSignaled;
}

void TnxWaitingLockRequest::GetExceptionData(InxExceptionDataContainer& aContainer) {
  aContainer.AddString("Type", nxLockRequestTypeName(wlrType));
  aContainer.AddObject("Cursor", wlrCursor ? wlrCursor->LockCursorObject() : nullptr, false);
  if (wlrType == lrtRecordLock) aContainer.AddInt64("RefNr", wlrRefNr);
}

// ---- The container ---------------------------------------------------------------------------------------

TnxTableLockContainer::~TnxTableLockContainer() {
  while (tlcWaitingHead) delete tlcWaitingHead;
}

std::int32_t TnxTableLockContainer::WaitingCount() {
  TnxPadlockGuard g(tlcGate);
  std::int32_t n = 0;
  for (TnxWaitingLockRequest* r = tlcWaitingHead; r; r = r->wlrNext) ++n;
  return n;
}

std::int32_t TnxTableLockContainer::FindReadLock(InxLockingCursor* aCursor) const {
  auto it = std::lower_bound(tlcReadLockList.begin(), tlcReadLockList.end(), aCursor,
                             [](const TnxCursorLock& l, InxLockingCursor* c) { return CursorLess(l.clCursor, c); });
  if (it != tlcReadLockList.end() && it->clCursor == aCursor) return static_cast<std::int32_t>(it - tlcReadLockList.begin());
  return -1;
}

std::int32_t TnxTableLockContainer::FindRecordLock(std::int64_t aRefNr) const {
  auto it = std::lower_bound(tlcRecordLockList.begin(), tlcRecordLockList.end(), aRefNr,
                             [](const TnxRecordLock& l, std::int64_t r) { return l.rlRefNr < r; });
  if (it != tlcRecordLockList.end() && it->rlRefNr == aRefNr)
    return static_cast<std::int32_t>(it - tlcRecordLockList.begin());
  return -1;
}

void TnxTableLockContainer::PublishEntryFree() {
  const bool empty = tlcWriteLockPresent <= 0 && tlcReadLockList.empty() && tlcRecordLockList.empty();
  tlcEntryFreeTrans.store(empty ? tlcTrans : nullptr, std::memory_order_release);
}

void TnxTableLockContainer::WakeFirst() {
  if (tlcWaitingHead) tlcWaitingHead->Signal();
}

TnxLockResult TnxTableLockContainer::Decide(TnxLockRequestType aType, TnxBaseTransaction* aTrans,
                                            InxLockingCursor* aCursor, std::int64_t aRefNr,
                                            InxLockingCursor*& aConflict) {
  aConflict = nullptr;
  switch (aType) {
    case lrtWriteLock: {
      if (tlcTrans && tlcTrans != aTrans) return lrConflictTransaction;
      if (tlcWriteLockPresent > 0) {
        if (tlcWriteLockCursor == aCursor) {
          ++tlcWriteLockPresent;
          return lrGrantedExisting;
        }
        aConflict = tlcWriteLockCursor;
        return lrConflictCursorWriteLock;
      }
      std::int32_t others = 0;
      for (const TnxCursorLock& l : tlcReadLockList)
        if (l.clCursor != aCursor) {
          if (!aConflict) aConflict = l.clCursor;
          ++others;
        }
      if (others > 0) return others == 1 ? lrConflictCursorReadLockSingle : lrConflictCursorReadLockMultiple;
      others = 0;
      for (auto it = tlcRecordLockList.rbegin(); it != tlcRecordLockList.rend(); ++it)
        if (it->rlCursor != aCursor) {
          if (!aConflict) aConflict = it->rlCursor;
          ++others;
        }
      if (others > 0) return others == 1 ? lrConflictCursorRecordLockSingle : lrConflictCursorRecordLockMultiple;
      tlcWriteLockCursor = aCursor;
      tlcWriteLockPresent = 1;
      return lrGrantedNew;
    }
    case lrtReadLock: {
      if (tlcTrans && tlcTrans != aTrans) return lrConflictTransaction;
      if (!tlcRecordLockList.empty()) {
        aConflict = tlcRecordLockList.front().rlCursor;
        return tlcRecordLockList.size() == 1 ? lrConflictCursorRecordLockSingle : lrConflictCursorRecordLockMultiple;
      }
      if (tlcWriteLockPresent > 0 && tlcWriteLockCursor != aCursor) {
        aConflict = tlcWriteLockCursor;
        return lrConflictCursorWriteLock;
      }
      std::int32_t i = FindReadLock(aCursor);
      if (i >= 0) {
        tlcReadLockList[i].clCount++;
        return lrGrantedExisting;
      }
      auto it = std::lower_bound(tlcReadLockList.begin(), tlcReadLockList.end(), aCursor,
                                 [](const TnxCursorLock& l, InxLockingCursor* c) { return CursorLess(l.clCursor, c); });
      if (tlcReadLockList.size() == tlcReadLockList.capacity()) tlcReadLockList.reserve(tlcReadLockList.size() + 64);
      it = std::lower_bound(tlcReadLockList.begin(), tlcReadLockList.end(), aCursor,
                            [](const TnxCursorLock& l, InxLockingCursor* c) { return CursorLess(l.clCursor, c); });
      tlcReadLockList.insert(it, TnxCursorLock{aCursor, 1});
      return lrGrantedNew;
    }
    case lrtRecordLock: {
      if (tlcWriteLockPresent > 0 && tlcWriteLockCursor != aCursor) {
        aConflict = tlcWriteLockCursor;
        return lrConflictCursorWriteLock;
      }
      if (!tlcReadLockList.empty()) {
        aConflict = tlcReadLockList.front().clCursor;
        return tlcReadLockList.size() == 1 ? lrConflictCursorReadLockSingle : lrConflictCursorReadLockMultiple;
      }
      std::int32_t i = FindRecordLock(aRefNr);
      if (i >= 0) {
        if (tlcRecordLockList[i].rlCursor == aCursor) return lrGrantedExisting;
        aConflict = tlcRecordLockList[i].rlCursor;
        return lrConflictCursorRecordLockSingle;
      }
      if (tlcTrans && tlcTrans != aTrans) return lrConflictTransaction;
      if (tlcRecordLockList.size() == tlcRecordLockList.capacity())
        tlcRecordLockList.reserve(tlcRecordLockList.size() + 64);
      auto it = std::lower_bound(tlcRecordLockList.begin(), tlcRecordLockList.end(), aRefNr,
                                 [](const TnxRecordLock& l, std::int64_t r) { return l.rlRefNr < r; });
      tlcRecordLockList.insert(it, TnxRecordLock{aCursor, aRefNr});
      return lrGrantedNew;
    }
  }
  return lrConflictUnknown;
}

TnxLockResult TnxTableLockContainer::Acquire(TnxLockRequestType aType, TnxBaseTransaction* aTrans,
                                             InxLockingCursor* aCursor, std::int64_t aRefNr, bool aConditional,
                                             TnxLockFailureReason* aReason) {
  std::unique_ptr<TnxWaitingLockRequest> request;
  bool conditional = aConditional;
  while (true) {
    tlcGate.Lock();
    TnxLockResult r;
    try {
      InxLockingCursor* conflict = nullptr;
      r = Decide(aType, aTrans, aCursor, aRefNr, conflict);
      PublishEntryFree();
      bool granted = nxLockGranted(r);
      bool giveUp = granted || conditional;
      if (!giveUp) {
        TnxObject* conflictSession = nullptr;
        if (r == lrConflictTransaction) conflictSession = tlcTrans ? tlcTrans->OwningSession() : nullptr;
        else if (conflict) conflictSession = conflict->LockSession();
        // Waiting for one's own session would wait for ever.
        if (conflictSession && aCursor && conflictSession == aCursor->LockSession()) giveUp = true;
      }
      if (giveUp) {
        if (request) {
          request.reset();
          if (granted) WakeFirst();
        }
        if (!granted && aReason) FillReason(*aReason, aType, r, aCursor, conflict);
        tlcGate.Unlock();
        return r;
      }
      if (!request) {
        request = std::make_unique<TnxWaitingLockRequest>(this, aType, aCursor, aRefNr);
      } else if (aType == lrtRecordLock && request->wlrNext) {
        // Let the next waiting record lock check again too.
        request->wlrNext->Signal();
      }
    } catch (...) {
      tlcGate.Unlock();
      throw;
    }
    tlcGate.Unlock();
    if (!request->WaitFor()) conditional = true;
  }
}

TnxLockResult TnxTableLockContainer::GetWriteLock(TnxBaseTransaction* aTrans, InxLockingCursor* aCursor,
                                                  bool aConditional, TnxLockFailureReason* aReason) {
  return Acquire(lrtWriteLock, aTrans, aCursor, 0, aConditional, aReason);
}

TnxLockResult TnxTableLockContainer::GetReadLock(TnxBaseTransaction* aTrans, InxLockingCursor* aCursor,
                                                 bool aConditional, TnxLockFailureReason* aReason) {
  return Acquire(lrtReadLock, aTrans, aCursor, 0, aConditional, aReason);
}

TnxLockResult TnxTableLockContainer::GetRecordLock(TnxBaseTransaction* aTrans, InxLockingCursor* aCursor,
                                                   std::int64_t aRefNr, bool aConditional,
                                                   TnxLockFailureReason* aReason) {
  return Acquire(lrtRecordLock, aTrans, aCursor, aRefNr, aConditional, aReason);
}

TnxLockResult TnxTableLockContainer::GetRecordLockForChange(TnxBaseTransaction* aTrans, InxLockingCursor* aCursor,
                                                            std::int64_t aRefNr, bool aConditional,
                                                            TnxLockFailureReason* aReason, bool& aImplied) {
  aImplied = false;
  if (aTrans && tlcEntryFreeTrans.load(std::memory_order_acquire) == aTrans) {
    aImplied = true;
    return lrGrantedNew;
  }
  if (aTrans) {
    TnxPadlockGuard g(tlcGate);
    if (tlcTrans == aTrans && (tlcWriteLockPresent <= 0 || tlcWriteLockCursor == aCursor) && tlcReadLockList.empty() &&
        FindRecordLock(aRefNr) < 0) {
      aImplied = true;
      return lrGrantedNew;
    }
  }
  return Acquire(lrtRecordLock, aTrans, aCursor, aRefNr, aConditional, aReason);
}

bool TnxTableLockContainer::ReleaseWriteLock(InxLockingCursor* aCursor) {
  TnxPadlockGuard g(tlcGate);
  if (tlcWriteLockPresent <= 0 || tlcWriteLockCursor != aCursor) return false;
  if (--tlcWriteLockPresent == 0) {
    tlcWriteLockCursor = nullptr;
    PublishEntryFree();
    WakeFirst();
  }
  return true;
}

bool TnxTableLockContainer::ReleaseReadLock(InxLockingCursor* aCursor) {
  TnxPadlockGuard g(tlcGate);
  std::int32_t i = FindReadLock(aCursor);
  if (i < 0) return false;
  if (--tlcReadLockList[i].clCount == 0) {
    tlcReadLockList.erase(tlcReadLockList.begin() + i);
    PublishEntryFree();
    WakeFirst();
  }
  return true;
}

bool TnxTableLockContainer::ReleaseRecordLock(InxLockingCursor* aCursor, std::int64_t aRefNr,
                                              TnxBaseTransaction* aTrans) {
  TnxPadlockGuard g(tlcGate);
  if (!tlcTrans && aTrans && aTrans->TransLevel() &&
      (aTrans->TransLevel()->State() & (tlsCorrupted | tlsDeadlocked)) == 0)
    tlcTrans = aTrans;
  std::int32_t i = FindRecordLock(aRefNr);
  if (i < 0 || tlcRecordLockList[i].rlCursor != aCursor) {
    PublishEntryFree();
    return false;
  }
  tlcRecordLockList.erase(tlcRecordLockList.begin() + i);
  PublishEntryFree();
  WakeFirst();
  return true;
}

TnxLockPresent TnxTableLockContainer::IsWriteLocked(InxLockingCursor* aCursor) {
  TnxPadlockGuard g(tlcGate);
  if (tlcWriteLockPresent <= 0) return lpNotAtAll;
  return tlcWriteLockCursor == aCursor ? lpYesByUs : lpYesByAnother;
}

TnxLockPresent TnxTableLockContainer::IsReadLocked(InxLockingCursor* aCursor) {
  TnxPadlockGuard g(tlcGate);
  if (FindReadLock(aCursor) >= 0) return lpYesByUs;
  return tlcReadLockList.empty() ? lpNotAtAll : lpYesByAnother;
}

TnxLockPresent TnxTableLockContainer::IsRecordLocked(InxLockingCursor* aCursor, std::int64_t aRefNr) {
  TnxPadlockGuard g(tlcGate);
  std::int32_t i = FindRecordLock(aRefNr);
  if (i < 0) return lpNotAtAll;
  return tlcRecordLockList[i].rlCursor == aCursor ? lpYesByUs : lpYesByAnother;
}

void TnxTableLockContainer::ClearCursorLocks(InxLockingCursor* aCursor) {
  TnxPadlockGuard g(tlcGate);
  bool removed = false;
  std::int32_t i = FindReadLock(aCursor);
  if (i >= 0) {
    tlcReadLockList.erase(tlcReadLockList.begin() + i);
    removed = true;
  }
  if (tlcWriteLockPresent > 0 && tlcWriteLockCursor == aCursor) {
    tlcWriteLockPresent = 0;
    tlcWriteLockCursor = nullptr;
    removed = true;
  }
  if (removed) {
    PublishEntryFree();
    WakeFirst();
  }
}

void TnxTableLockContainer::ClearRecordLocks(InxLockingCursor* aCursor) {
  TnxPadlockGuard g(tlcGate);
  std::size_t before = tlcRecordLockList.size();
  std::erase_if(tlcRecordLockList, [aCursor](const TnxRecordLock& l) { return l.rlCursor == aCursor; });
  if (tlcRecordLockList.size() != before) {
    PublishEntryFree();
    WakeFirst();
  }
}

void TnxTableLockContainer::ClearAllLocks(InxLockingCursor* aCursor) {
  ClearCursorLocks(aCursor);
  ClearRecordLocks(aCursor);
}

void TnxTableLockContainer::EndTransaction(TnxBaseTransaction* aTrans) {
  TnxPadlockGuard g(tlcGate);
  if (aTrans && aTrans == tlcTrans) {
    tlcTrans = nullptr;
    PublishEntryFree();
    WakeFirst();
  }
}

void TnxTableLockContainer::FillReason(TnxLockFailureReason& aReason, TnxLockRequestType aType, TnxLockResult aResult,
                                       InxLockingCursor* aCursor, InxLockingCursor* aConflict) {
  aReason.Clear();
  const char* request = aType == lrtRecordLock ? "record lock" : aType == lrtReadLock ? "read lock" : "write lock";
  const char* conflict = "unknown";
  switch (aResult) {
    case lrConflictCursorWriteLock: conflict = "write lock"; break;
    case lrConflictCursorReadLockSingle:
    case lrConflictCursorReadLockMultiple: conflict = "read lock"; break;
    case lrConflictCursorRecordLockSingle:
    case lrConflictCursorRecordLockMultiple: conflict = "record lock"; break;
    case lrConflictTransaction: conflict = "transaction"; break;
    default: break;
  }
  bool multiple = aResult == lrConflictCursorReadLockMultiple || aResult == lrConflictCursorRecordLockMultiple;
  std::string line = Format("The requested content %s could not be granted due to ", request) +
                     (multiple ? Format("multiple %s conflicts.", conflict) : Format("a %s conflict.", conflict));
  line += nxExceptionDataTag("LockError.Type", "content");
  line += nxExceptionDataTag("LockError.Request", nxLockRequestTypeName(aType));
  line += nxExceptionDataTag("LockError.Result", nxLockResultName(aResult));
  aReason.Add(line);
  aReason.Add("");
  TnxObject* session = nullptr;
  if (aResult == lrConflictTransaction) session = tlcTrans ? tlcTrans->OwningSession() : nullptr;
  else if (aConflict) session = aConflict->LockSession();
  if (!session) {
    aReason.Add("The conflict occurred with an unknown session." + nxExceptionDataTag("LockError.UnknownSession", "1"));
  } else if (aCursor && session == aCursor->LockSession()) {
    aReason.Add(nxExceptionDataTag("LockError.SameSession", "1"));
    aReason.SetSameSession(true);
  } else {
    aReason.Add("The conflict occurred with the following session:");
    if (auto* info = dynamic_cast<InxLockSessionInfo*>(session)) info->GetUserInfo(aReason);
  }
}

void TnxTableLockContainer::GetExceptionData(InxExceptionDataContainer& aContainer) {
  TnxPadlockGuard g(tlcGate);
  Ref<InxExceptionDataContainer> active = aContainer.AddContainer("ActiveLocks");
  Ref<InxExceptionDataContainer> table = active->AddContainer("TableLocks");
  Ref<InxExceptionDataContainer> w = table->AddContainer("WriteLock");
  w->AddInteger("Count", static_cast<std::uint32_t>(tlcWriteLockPresent));
  w->AddObject("Cursor", tlcWriteLockCursor ? tlcWriteLockCursor->LockCursorObject() : nullptr, false);
  Ref<InxExceptionDataContainer> reads = table->AddContainer("ReadLocks");
  for (std::size_t i = 0; i < tlcReadLockList.size(); ++i) {
    Ref<InxExceptionDataContainer> c = reads->AddContainer("[" + std::to_string(i) + "]");
    c->AddInteger("Count", static_cast<std::uint32_t>(tlcReadLockList[i].clCount));
    c->AddObject("Cursor", tlcReadLockList[i].clCursor->LockCursorObject(), false);
  }
  Ref<InxExceptionDataContainer> recs = active->AddContainer("RecordLocks");
  for (std::size_t i = 0; i < tlcRecordLockList.size(); ++i) {
    Ref<InxExceptionDataContainer> c = recs->AddContainer("[" + std::to_string(i) + "]");
    c->AddInt64("RefNr", tlcRecordLockList[i].rlRefNr);
    c->AddObject("Cursor", tlcRecordLockList[i].rlCursor->LockCursorObject(), false);
  }
  Ref<InxExceptionDataContainer> waiting = aContainer.AddContainer("WaitingLockRequest");
  std::size_t n = 0;
  for (TnxWaitingLockRequest* r = tlcWaitingHead; r; r = r->wlrNext, ++n) {
    Ref<InxExceptionDataContainer> c = waiting->AddContainer("[" + std::to_string(n) + "]");
    r->GetExceptionData(*c);
  }
}

}  // namespace korvi
