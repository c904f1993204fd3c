#pragma once
// The locks of one open table: one write lock on the whole table, shared read locks, and record
// locks on single records. A conflicting request waits in a first-come queue until the holder
// lets go or the thread's deadline runs out; a request that would wait for its own session fails
// at once. A refusal can be explained in words and the whole state dumped into exception data.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxllExceptionData.h"
#include "engine/base/nxllSync.h"
#include "engine/storage/nxsrTypes.h"

namespace korvi {

class TnxBaseTransaction;

enum TnxLockResult : std::uint8_t {
  lrGrantedNew,
  lrGrantedExisting,
  lrConflictUnknown,
  lrConflictCursorWriteLock,
  lrConflictCursorReadLockSingle,
  lrConflictCursorReadLockMultiple,
  lrConflictCursorRecordLockSingle,
  lrConflictCursorRecordLockMultiple,
  lrConflictTransaction,
};
enum TnxLockRequestType : std::uint8_t { lrtRecordLock, lrtReadLock, lrtWriteLock };
enum TnxLockPresent : std::uint8_t { lpNotAtAll, lpYesByUs, lpYesByAnother };

const char* nxLockResultName(TnxLockResult aResult);
const char* nxLockRequestTypeName(TnxLockRequestType aType);
inline bool nxLockGranted(TnxLockResult aResult) { return aResult == lrGrantedNew || aResult == lrGrantedExisting; }

// What the locks need of a cursor (the server's cursors offer it): the session it works for, and
// itself as an engine object for exception data.
class InxLockingCursor {
public:
  virtual ~InxLockingCursor() = default;
  virtual TnxObject* LockSession() const = 0;
  virtual TnxObject* LockCursorObject() { return nullptr; }
};

// Offered by sessions that can describe their user in a refusal.
class InxLockSessionInfo {
public:
  virtual ~InxLockSessionInfo() = default;
  virtual void GetUserInfo(TStringList& aLines) = 0;
};

struct TnxCursorLock {
  InxLockingCursor* clCursor;
  std::int32_t clCount;
};

struct TnxRecordLock {
  InxLockingCursor* rlCursor;
  std::int64_t rlRefNr;
};

class TnxTableLockContainer;

class TnxWaitingLockRequest : public TnxObject {
  KORVI_NX_CLASS(TnxWaitingLockRequest, TnxObject)
public:
  TnxWaitingLockRequest(TnxTableLockContainer* aContainer, TnxLockRequestType aType, InxLockingCursor* aCursor,
                        std::int64_t aRefNr);
  ~TnxWaitingLockRequest() override;
  // Waits for the deadline's remaining time when more than 5 ms remain: whether it was woken.
  bool WaitFor();
  void Signal() { wlrEvent.SignalEvent(); }
  void GetExceptionData(InxExceptionDataContainer& aContainer);

  TnxTableLockContainer* wlrContainer;
  TnxLockRequestType wlrType;
  InxLockingCursor* wlrCursor;
  std::int64_t wlrRefNr;
  TnxWaitingLockRequest* wlrPrev = nullptr;
  TnxWaitingLockRequest* wlrNext = nullptr;
  TnxEvent wlrEvent;
};

class TnxTableLockContainer : public TnxObject {
  KORVI_NX_CLASS(TnxTableLockContainer, TnxObject)
public:
  TnxTableLockContainer() = default;
  ~TnxTableLockContainer() override;

  TnxLockResult GetWriteLock(TnxBaseTransaction* aTrans, InxLockingCursor* aCursor, bool aConditional,
                             TnxLockFailureReason* aReason);
  TnxLockResult GetReadLock(TnxBaseTransaction* aTrans, InxLockingCursor* aCursor, bool aConditional,
                            TnxLockFailureReason* aReason);
  TnxLockResult GetRecordLock(TnxBaseTransaction* aTrans, InxLockingCursor* aCursor, std::int64_t aRefNr,
                              bool aConditional, TnxLockFailureReason* aReason);
  // The lock of one record for the length of one change that releases it at once, asked by a
  // cursor of the transaction the table's records belong to already (the one a released change
  // bound them to). No cursor of another transaction, or of none, can lock a record of the table
  // until that transaction ends (Decide refuses it), and the cursors of the owning transaction's
  // session run one at a time under the session's lock: where no other cursor holds the record,
  // a read lock or the write lock, nobody can lock the record before the change ends, and the
  // lock is granted without an entry (aImplied: nothing to release). Otherwise as GetRecordLock.
  // Where the container holds no entry at all, the answer is read without the gate: see
  // tlcEntryFreeTrans.
  TnxLockResult GetRecordLockForChange(TnxBaseTransaction* aTrans, InxLockingCursor* aCursor, std::int64_t aRefNr,
                                       bool aConditional, TnxLockFailureReason* aReason, bool& aImplied);
  // GetRecordLockForChange's first answer, without a call: true where the container holds no entry
  // and its records belong to aTrans, so the lock is implied.
  bool ChangeLockImplied(const TnxBaseTransaction* aTrans) const {
    return aTrans && tlcEntryFreeTrans.load(std::memory_order_acquire) == aTrans;
  }
  bool ReleaseWriteLock(InxLockingCursor* aCursor);
  bool ReleaseReadLock(InxLockingCursor* aCursor);
  bool ReleaseRecordLock(InxLockingCursor* aCursor, std::int64_t aRefNr, TnxBaseTransaction* aTrans);
  TnxLockPresent IsWriteLocked(InxLockingCursor* aCursor);
  TnxLockPresent IsReadLocked(InxLockingCursor* aCursor);
  TnxLockPresent IsRecordLocked(InxLockingCursor* aCursor, std::int64_t aRefNr);
  void ClearCursorLocks(InxLockingCursor* aCursor);
  void ClearRecordLocks(InxLockingCursor* aCursor);
  void ClearAllLocks(InxLockingCursor* aCursor);
  void EndTransaction(TnxBaseTransaction* aTrans);
  void GetExceptionData(InxExceptionDataContainer& aContainer);

  std::int32_t WaitingCount();
  TnxBaseTransaction* LockTransaction() const { return tlcTrans; }

private:
  friend class TnxWaitingLockRequest;
  TnxLockResult Acquire(TnxLockRequestType aType, TnxBaseTransaction* aTrans, InxLockingCursor* aCursor,
                        std::int64_t aRefNr, bool aConditional, TnxLockFailureReason* aReason);
  TnxLockResult Decide(TnxLockRequestType aType, TnxBaseTransaction* aTrans, InxLockingCursor* aCursor,
                       std::int64_t aRefNr, InxLockingCursor*& aConflict);
  void FillReason(TnxLockFailureReason& aReason, TnxLockRequestType aType, TnxLockResult aResult,
                  InxLockingCursor* aCursor, InxLockingCursor* aConflict);
  void WakeFirst();
  std::int32_t FindReadLock(InxLockingCursor* aCursor) const;
  std::int32_t FindRecordLock(std::int64_t aRefNr) const;
  // Called under the gate after every change of the entries or of the bound transaction.
  void PublishEntryFree();

  TnxPadlock tlcGate{true};
  TnxBaseTransaction* tlcTrans = nullptr;
  TnxWaitingLockRequest* tlcWaitingHead = nullptr;
  TnxWaitingLockRequest* tlcWaitingTail = nullptr;
  std::int32_t tlcWriteLockPresent = 0;
  InxLockingCursor* tlcWriteLockCursor = nullptr;
  std::vector<TnxCursorLock> tlcReadLockList;      // sorted by cursor
  std::vector<TnxRecordLock> tlcRecordLockList;    // sorted by record number
  // The bound transaction while the container holds no entry (no write, read or record lock),
  // else null. While a transaction is bound nobody of another transaction, or of none, can make
  // an entry (Decide refuses it), and the binding ends only with that transaction: a cursor of
  // the bound transaction that reads itself here knows that only its own session, which runs
  // one cursor at a time, can make an entry before its change ends, so a change of every row
  // need not take the gate for a lock without an entry.
  std::atomic<TnxBaseTransaction*> tlcEntryFreeTrans{nullptr};
};

}  // namespace korvi
