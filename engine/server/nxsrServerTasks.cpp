// Background tasks of the embedded engine: status, progress and cancel; the record count, the
// index rebuild and the restructure with its crash-safe swap of tables.

#include "engine/server/nxsrServerTasks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/mappers/nxsrMapperEngine.h"
#include "engine/server/nxsrTableCursorViews.h"
#include "engine/storage/nxsrBufferManager.h"

namespace korvi {

// ---- The task base ------------------------------------------------------------------------------------

TnxServerTaskInfo::TnxServerTaskInfo(TnxServerSession* aSession, std::uint32_t aTotalRecords)
    : TnxSqlAbstractTaskInfo(aSession), stiPadlock(true) {
  stiStatus.tsTotalRecs = aTotalRecords;
  stiStatus.tsStartTime = nxGetTickCount();
}

TnxServerTaskInfo::~TnxServerTaskInfo() = default;

void TnxServerTaskInfo::BeforeDestruction() {
  // A running task is cancelled and waited for: its thread uses the object until it leaves. A
  // waiter woken at the end frees the task while its thread takes its last steps, so the wait
  // first yields a little before it sleeps.
  if (stiExecuting.load()) {
    stiCancelled.store(true);
    for (int i = 0; i < 1000 && stiExecuting.load(); ++i) std::this_thread::yield();
    while (stiExecuting.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  TnxSqlAbstractTaskInfo::BeforeDestruction();
}

std::uint8_t TnxServerTaskInfo::nxPercent(std::uint32_t aRead, std::uint32_t aTotal) {
  if (aRead >= (1u << 24)) {
    aRead >>= 7;
    aTotal >>= 7;
  }
  if (aTotal == 0) return 0;
  std::uint32_t p = static_cast<std::uint32_t>(static_cast<std::uint32_t>(aRead * 100u) / aTotal);
  return static_cast<std::uint8_t>(p > 100 ? 100 : p);
}

TnxErrorCode TnxServerTaskInfo::GetStatus(bool& aCompleted, TnxTaskStatus& aStatus) {
  try {
    TnxPadlockGuard g(stiPadlock);
    aCompleted = stiStatus.tsFinished;
    aStatus = stiStatus;
    if (aStatus.tsErrorCode != 0)
      EnxBaseException::SetLastConvertedException(aStatus.tsErrorCode, aStatus.tsErrorMessage);
    return 0;
  } catch (const std::exception& e) {
    return nxConvertException(e);
  }
}

TnxErrorCode TnxServerTaskInfo::Cancel() {
  if (stiCancelled.load()) return 0;
  {
    TnxPadlockGuard g(stiPadlock);
    // A task that has finished keeps its result: there is nothing left to cancel. Nor is there
    // once its work is being made final: the client would read "aborted" of a table changed.
    if (stiStatus.tsFinished || stiFinalStep) return 0;
    stiCancelled.store(true);
    stiStatus.tsErrorCode = DBIERR_UPDATEABORT;
    stiStatus.tsErrorMessage.clear();
    stiStatus.tsSnapshotTime = nxGetTickCount();
    stiStatus.tsFinished = true;
  }
  SignalFinished();
  return 0;
}

void TnxServerTaskInfo::SignalFinished() {
  {
    std::lock_guard<std::mutex> l(stiEndMutex);
    stiEnded = true;
  }
  stiEndCond.notify_all();
}

TnxErrorCode TnxServerTaskInfo::WaitForStatus(std::uint32_t aTimeoutMs, bool& aCompleted, TnxTaskStatus& aStatus) {
  {
    std::unique_lock<std::mutex> l(stiEndMutex);
    stiEndCond.wait_for(l, std::chrono::milliseconds(aTimeoutMs), [&] { return stiEnded; });
  }
  return GetStatus(aCompleted, aStatus);
}

TnxErrorCode nxWaitForTask(TnxAbstractTaskInfo* aTask, std::uint32_t aTimeoutMs, bool& aCompleted,
                           TnxTaskStatus& aStatus) {
  if (auto* t = dynamic_cast<TnxServerTaskInfo*>(aTask)) return t->WaitForStatus(aTimeoutMs, aCompleted, aStatus);
  const std::uint32_t start = nxGetTickCount();
  for (;;) {
    TnxErrorCode r = aTask->GetStatus(aCompleted, aStatus);
    if (r != 0 || aCompleted || nxGetTickCount() - start >= aTimeoutMs) return r;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool TnxServerTaskInfo::MakeSnapshot(std::uint32_t aRecordsRead, std::uint32_t aRecordsWritten,
                                     TnxErrorCode aErrorCode) {
  TnxPadlockGuard g(stiPadlock);
  if (stiCancelled.load()) return true;
  stiStatus.tsRecsRead = aRecordsRead;
  stiStatus.tsRecsWritten = aRecordsWritten;
  stiStatus.tsErrorCode = aErrorCode;
  TnxErrorCode code = 0;
  std::string msg;
  EnxBaseException::GetLastConvertedException(code, msg);
  stiStatus.tsErrorMessage = code == aErrorCode ? msg : std::string();
  stiStatus.tsSnapshotTime = nxGetTickCount();
  stiStatus.tsPercentDone = nxPercent(aRecordsRead, stiStatus.tsTotalRecs);
  return false;
}

void TnxServerTaskInfo::MarkFinished() {
  {
    TnxPadlockGuard g(stiPadlock);
    stiStatus.tsFinished = true;
  }
  SignalFinished();
}

void TnxServerTaskInfo::WriteDebugInfo(InxExceptionDataContainer& aContainer) {
  TnxSqlAbstractTaskInfo::WriteDebugInfo(aContainer);
  aContainer.AddBoolean("Cancelled", stiCancelled.load());
  aContainer.AddBoolean("Executing", stiExecuting.load());
}

std::function<void(TnxServerTaskInfo&)> nxTaskFirstStepHook;
std::function<void(TnxServerTaskInfo&, bool)> nxTaskFinalStepHook;

bool TnxServerTaskInfo::EnterFinalStep() {
  if (nxTaskFinalStepHook) nxTaskFinalStepHook(*this, false);
  {
    TnxPadlockGuard g(stiPadlock);
    if (stiCancelled.load()) return false;
    stiFinalStep = true;
  }
  if (nxTaskFinalStepHook) nxTaskFinalStepHook(*this, true);
  return true;
}

void TnxServerTaskInfo::RunFrame(const std::function<void()>& aWork) {
  if (!stiStartSignalled) stiStartEvt.SignalEvent();
  stiStartSignalled = true;
  try {
    if (nxTaskFirstStepHook) nxTaskFirstStepHook(*this);
    aWork();
  } catch (...) {
  }
  MarkFinished();
}

void TnxServerTaskInfo::ThreadMain(TnxServerTaskInfo* aTask) {
  nxSetThreadTimeout(0, true);
  nxTimeoutNestingEnter();
  try {
    aTask->Init();
    aTask->Execute();
  } catch (...) {
  }
  nxTimeoutNestingLeave();
  aTask->MarkFinished();
  Ref<TnxSimpleLock> held = std::move(aTask->stiHeldLock);
  // The last touch of the task: its owner may free it from now on.
  aTask->stiExecuting.store(false);
  // A session killed while the task was inside runs its cleanup as the lock is left, and the
  // cleanup frees the task, whose destruction waits for this thread to be done with it: done now.
  if (held) {
    TnxErrorCode ignored = 0;
    try {
      held->Unlock(ignored);
    } catch (...) {
    }
  }
}

void TnxServerTaskInfo::Start() {
  stiExecuting.store(true);
  try {
    std::thread(&TnxServerTaskInfo::ThreadMain, this).detach();
  } catch (...) {
    stiExecuting.store(false);
    throw;
  }
  stiStartEvt.WaitForQuietly(2000);
}

TnxServerDoNothingTaskInfo* TnxServerDoNothingTaskInfo::CreateFinished(TnxServerSession* aSession,
                                                                       std::uint32_t aCount) {
  auto* t = nxCreateServerObject<TnxServerDoNothingTaskInfo>(aSession, aCount);
  t->MakeSnapshot(aCount, aCount, 0);
  t->MarkFinished();
  return t;
}

// ---- Record count ----------------------------------------------------------------------------------------

TnxServerGetRecCountTaskInfo::TnxServerGetRecCountTaskInfo(TnxRecordCountOption aOption,
                                                           TnxServerTableCursor* aCursor, std::uint32_t aCount)
    : TnxServerTaskInfo(static_cast<TnxServerSession*>(aCursor->Session()), aCount),
      rciCursor(aCursor),
      rciOption(aOption) {}

TnxServerGetRecCountTaskInfo::~TnxServerGetRecCountTaskInfo() = default;

TnxServerGetRecCountTaskInfo* TnxServerGetRecCountTaskInfo::Start(TnxRecordCountOption aOption,
                                                                  TnxServerTableCursor* aCursor, std::uint32_t aCount) {
  auto* t = nxCreateServerObject<TnxServerGetRecCountTaskInfo>(aOption, aCursor, aCount);
  try {
    t->TnxServerTaskInfo::Start();
  } catch (...) {
    Free(t);
    throw;
  }
  return t;
}

void TnxServerGetRecCountTaskInfo::Execute() {
  // The count holds the session's lock for its whole run: the session's other calls wait for it.
  // It takes the lock before its starter returns when the session is free by then, so that the
  // starter's next call finds the count inside.
  TnxSimpleLock* lock = rciCursor->SessionLock();
  TnxErrorCode entry = 0;
  try {
    lock->LockForTask(stiCancelled, [this] {
      stiStartEvt.SignalEvent();
      stiStartSignalled = true;
    });
  } catch (const std::exception& e) {
    entry = nxConvertException(e);
  }
  RunFrame([&] {
    if (entry != 0) {
      MakeSnapshot(0, 0, entry);
      return;
    }
    TnxErrorCode r = 0;
    std::uint32_t count = 0;
    try {
      std::uint32_t step = std::max<std::uint32_t>(1, stiStatus.tsTotalRecs / 100);
      bool keepFilters = rciOption == rcoServerFilteredKeyCount || rciOption == rcoClientFilteredKeyCount;
      std::unique_ptr<TnxBaseIndexPath> saved = rciCursor->IndexPath()->Duplicate();
      std::unique_ptr<TnxBaseFilterEngine> filter, keyFilter;
      if (!keepFilters) rciCursor->sbcTakeFilters(filter, keyFilter);
      rciCursor->sbcDisableFilterTimeout();
      try {
        rciCursor->sbcSetToBegin();
        while (true) {
          r = rciCursor->sbcRecordGetNext(nxltNoLock, nullptr);
          if (r != 0) break;
          ++count;
          if (count % step == 0 && MakeSnapshot(count, count, 0)) {
            r = DBIERR_UPDATEABORT;
            break;
          }
        }
        if (r == DBIERR_EOF) r = 0;
      } catch (const std::exception& e) {
        r = nxConvertException(e);
      }
      rciCursor->sbcEnableFilterTimeout();
      rciCursor->IndexPath()->Assign(*saved);
      if (!keepFilters) rciCursor->sbcPutFilters(filter, keyFilter);
    } catch (const std::exception& e) {
      r = nxConvertException(e);
    }
    // The lock is left by the thread once it is done with the task (ThreadMain).
    stiHeldLock = Ref<TnxSimpleLock>(lock);
    MakeSnapshot(count, count, r);
  });
}

// ---- Index rebuild ------------------------------------------------------------------------------------------

std::uint32_t TnxServerRebuildIndexTaskInfo::nxMaxTransBlocks(std::int32_t aMaxRAM, std::uint32_t aBlockSize) {
  std::uint64_t mb = std::min<std::uint64_t>(aMaxRAM > 0 ? static_cast<std::uint64_t>(aMaxRAM) / 3 : 1, 256);
  if (mb == 0) mb = 1;
  return static_cast<std::uint32_t>(mb * 1024 * 1024 / (aBlockSize ? aBlockSize : 4096));
}

TnxServerRebuildIndexTaskInfo::TnxServerRebuildIndexTaskInfo(TnxServerTableCursor* aCursor, std::int32_t aIndexID,
                                                             bool aOwnCursor, TnxServerDatabase* aOwnDatabase)
    : TnxServerTaskInfo(static_cast<TnxServerSession*>(aCursor->Session()), 0),
      riiCursor(aCursor),
      riiIndexID(aIndexID),
      riiOwnCursor(aOwnCursor),
      riiDatabase(aOwnDatabase) {
  std::uint32_t n = 0;
  aCursor->Table()->RecordEngine()->GetRecordCount(nullptr, n);
  stiStatus.tsTotalRecs = n;
}

TnxServerRebuildIndexTaskInfo::~TnxServerRebuildIndexTaskInfo() {
  if (riiOwnCursor && riiCursor) {
    try {
      Free(riiCursor);
    } catch (...) {
    }
  }
  if (riiDatabase) {
    try {
      Free(riiDatabase);
    } catch (...) {
    }
  }
}

void TnxServerRebuildIndexTaskInfo::Execute() {
  RunFrame([&] {
    // The rebuild runs in one transaction level: a cancel, an error or a crash rolls the index
    // back whole, and no half-built index is ever in use (the cache spills to temporary storage).
    TnxErrorCode r = 0;
    std::uint32_t read = 0;
    TnxServerTransContext* tc = riiCursor->TransContext();
    r = tc->stcTransactionStart(false, false, false, false, false);
    if (r != 0) {
      MakeSnapshot(0, 0, r);
      return;
    }
    bool contentLocked = false;
    try {
      r = riiCursor->sbcBeginContentLock(true, false);
      contentLocked = r == 0;
      TnxBaseIndicesEngine* ie = riiCursor->Table()->IndicesEngine();
      TnxBaseIndexEngine* index = r == 0 && ie ? ie->Index(riiIndexID) : nullptr;
      if (r == 0 && !index) r = DBIERR_NOSUCHINDEX;
      if (r == 0) {
        // Emptied and filled again by the bulk builder: the keys sorted, the tree built bottom-up.
        index->DeleteAllKeys(tc->Transaction());
        std::unique_ptr<TnxBaseBulkBuilder> bulk = index->CreateBulkBuilder(tc->Transaction());
        std::int64_t ref = 0;
        std::vector<std::uint8_t> buf(riiCursor->RecordBuffer().size());
        std::uint8_t* data = buf.data();
        riiCursor->Table()->RecordEngine()->Iterate(
            tc->Transaction(), ref, &data,
            [&](void*, std::int64_t aRef, std::uint8_t* aRecord) -> TnxRecordIteratorResult {
              ++read;
              r = bulk->InsertKey(aRef, aRecord, tc->Transaction());
              if (r == 0 && TaskStepCancelled(read, 0)) r = DBIERR_UPDATEABORT;
              return r == 0 ? rirContinue : rirStop;
            },
            nullptr, nullptr);
        if (r == 0) r = bulk->Finalize(tc->Transaction());
        if (r == 0 && !EnterFinalStep()) r = DBIERR_UPDATEABORT;
      }
    } catch (const std::exception& e) {
      r = nxConvertException(e);
    }
    if (contentLocked) riiCursor->sbcEndContentLock();
    if (r == 0) {
      try {
        r = tc->stcTransactionCommit();
      } catch (const std::exception& e) {
        r = nxConvertException(e);
      }
    }
    if (r != 0 && tc->Transaction()) {
      try {
        tc->stcTransactionRollback();
      } catch (...) {
      }
    }
    if (Cancelled()) r = DBIERR_UPDATEABORT;
    MakeSnapshot(read, r == 0 ? read : 0, r);
  });
}

// ---- Restructure -------------------------------------------------------------------------------------------

TnxServerRestructureTaskInfo::TnxServerRestructureTaskInfo(TnxServerTableCursor* aSource,
                                                           TnxServerTableCursor* aTarget,
                                                           std::unique_ptr<TnxBaseTableMapperDescriptor> aMapperDesc,
                                                           bool aSwap, TnxServerDatabase* aSourceDatabase,
                                                           TnxServerDatabase* aTargetDatabase)
    : TnxServerTaskInfo(static_cast<TnxServerSession*>(aSource->Session()), 0),
      rtiSource(aSource),
      rtiTarget(aTarget),
      rtiMapperDesc(std::move(aMapperDesc)),
      rtiSwap(aSwap),
      rtiSourceDatabase(aSourceDatabase),
      rtiTargetDatabase(aTargetDatabase) {
  std::uint32_t n = 0;
  aSource->Table()->RecordEngine()->GetRecordCount(nullptr, n);
  stiStatus.tsTotalRecs = n;
  rtiSourceName = aSource->Root()->TableName();
  rtiTargetName = aTarget->Root()->TableName();
  rtiPassword = aSource->Root()->ExtractPassword();
  TnxBaseFile* main = aTarget->Root()->MainFile();
  if (main && (main->Attributes() & (nxfaTemporary | nxfaMemTable)) == 0)
    for (auto& f : aTarget->Root()->Files()) {
      f->IncludeAttributes(nxfaTransWriteThrough);
      // A copy that is swapped in is forced to disk whole before the swap: its commit's writes
      // start the disk early.
      if (aSwap) f->SetSyncFollows(true);
    }
}

TnxServerRestructureTaskInfo::~TnxServerRestructureTaskInfo() {
  auto freeObject = [](TnxAbstractServerObject*& aObject) {
    if (!aObject) return;
    try {
      Free(aObject);
    } catch (...) {
    }
    aObject = nullptr;
  };
  TnxAbstractServerObject* s = rtiSource;
  TnxAbstractServerObject* t = rtiTarget;
  freeObject(s);
  freeObject(t);
  TnxAbstractServerObject* sd = rtiSourceDatabase;
  TnxAbstractServerObject* td = rtiTargetDatabase != rtiSourceDatabase ? rtiTargetDatabase : nullptr;
  freeObject(td);
  freeObject(sd);
}

TnxErrorCode TnxServerRestructureTaskInfo::CopyRecords() {
  // Named streams other than the dictionary and the stored name go along; a copy that fails
  // fails the restructure before anything is swapped.
  {
    TStringList names;
    TnxErrorCode r = rtiSource->sbcTableStreamGetList(names, true);
    if (r != 0) return r;
    for (int i = 0; i < names.Count(); ++i) {
      const std::string& n = names.Strings(i);
      if (nxSameText(n, "DICT") || nxSameText(n, "$TableName")) continue;
      TnxMemoryStream ms;
      r = rtiSource->sbcTableStreamRead(n, ms, true);
      if (r == 0) {
        ms.SetPosition(0);
        r = rtiTarget->sbcTableStreamWrite(n, ms, true);
      }
      if (r != 0) return r;
    }
  }
  TnxErrorCode r = rtiSource->sbcSwitchToIndex(std::string(), -1, false);
  if (r != 0) return r;
  TnxBaseRecordMapperDescriptor* rmd = rtiMapperDesc ? rtiMapperDesc->RecordMapper() : nullptr;
  if (!rmd) return 0;
  TnxTableCursorMapperView srcView(rtiSource);
  TnxTableCursorMapperView dstView(rtiTarget);
  std::unique_ptr<TnxBaseRecordMapperEngine> mapper = TnxBaseRecordMapperEngine::CreateFor(rmd, &srcView, &dstView);
  TnxServerTransContext* tc = rtiTarget->TransContext();
  // A copy that is swapped in needs no journal: its files are new, written through, forced whole
  // before it takes the table's name, and a crash before the swap leaves its marker, which deletes
  // it. A copy into a table that stays (no swap) is journalled as every other change is.
  r = tc->stcTransactionStart(false, false, rtiSwap, true, false);
  if (r != 0) return r;
  bool contentLocked = false;
  try {
    r = rtiTarget->sbcBeginContentLock(true, false);
    contentLocked = r == 0;
    std::unique_ptr<TnxBaseBulkBuilder> bulk;
    if (r == 0) r = rtiTarget->stcCreateBulkBuilder(bulk);
    if (r == 0) {
      mapper->BeforeFirstRecord();
      TnxFieldsDescriptor* tf = rtiTarget->FieldsDescriptor();
      // The mapped records are gathered and added a batch at a time (one header access and one
      // fetch of each data block a batch, as a batch of inserts adds them; a record at a time
      // was a fifth of the copy); their keys and full text follow in their order once the
      // batch has its reference numbers. A failure rolls the whole copy back, so records still
      // gathered when one comes are simply dropped.
      const std::size_t stride = rtiTarget->RecordBuffer().size();
      const std::size_t batch = std::max<std::size_t>(1, std::min<std::size_t>(256, 65536 / std::max<std::size_t>(stride, 1)));
      std::vector<std::uint8_t> gathered(stride * batch);
      std::vector<std::int64_t> refs(batch);
      std::size_t count = 0;
      TnxBaseRecordEngine* records = rtiTarget->Table()->RecordEngine();
      auto addGathered = [&]() -> TnxErrorCode {
        if (count == 0) return 0;
        records->AddRecords(tc->Transaction(), gathered.data(), stride, count, refs.data());
        TnxErrorCode e = 0;
        for (std::size_t i = 0; i < count && e == 0; ++i) {
          const std::uint8_t* rec = gathered.data() + i * stride;
          if (bulk) e = bulk->InsertKey(refs[i], rec, tc->Transaction());
          if (e == 0) e = rtiTarget->stcFulltextUpdate(nullptr, 0, rec, refs[i]);
        }
        count = 0;
        return e;
      };
      std::vector<std::uint8_t> source(rtiSource->RecordBuffer().size());
      std::uint8_t* data = source.data();
      // The records go in as one run of changes, as a batch of inserts does: the file header and
      // the data block the record before went to are fetched once for the run, not once a record
      // (a quarter of the copy). The run ends before the keys are built, the content lock and the
      // transaction do.
      struct TRun {
        TnxServerTableCursor* Cursor;
        bool Own = false;
        void End() {
          if (Own) Cursor->sacChangeRun(false);
          Own = false;
        }
        ~TRun() { End(); }
      } run{rtiTarget};
      // The target is the task's own cursor: no run of anybody else's to keep.
      rtiTarget->sacChangeRun(true);
      run.Own = true;
      rtiSource->sbcSetToBegin();
      // A copy that replaces its source never reads a source block twice: each block it leaves
      // goes from the cache, and the copy's new blocks take its memory instead of memory the
      // system has to make present. A copy whose source stays keeps the source cached.
      std::vector<const TnxBaseFile*> readOnce;
      if (rtiSwap)
        for (const auto& f : rtiSource->Root()->Files()) readOnce.push_back(f.get());
      TnxReadOnceScope once(std::move(readOnce));
      rtiSource->sbcIterate(
          &data, nullptr,
          [&](void*, std::int64_t, std::uint8_t* aRecord) -> TnxRecordIteratorResult {
            ++rtiRead;
            std::uint8_t* target = gathered.data() + count * stride;
            tf->InitRecord(target);
            r = mapper->MapRecord(aRecord, target);
            if (r == 0 && rtiTarget->ValidationsHandler()) rtiTarget->ValidationsHandler()->ValidateRecord(nullptr, target);
            if (r == 0) {
              if (rtiTarget->Table()->RecRevField() >= 0) rtiTarget->Table()->sbtInitRecRev(target);
              if (++count == batch) r = addGathered();
            }
            if (r == 0 && TaskStepCancelled(rtiRead, rtiWritten)) r = DBIERR_UPDATEABORT;
            return r == 0 ? rirContinue : rirStop;
          },
          false, nullptr);
      if (r == DBIERR_EOF) r = 0;
      if (r == 0) r = addGathered();
      run.End();
      if (r == 0 && bulk) r = bulk->Finalize(tc->Transaction());
      if (r == 0) mapper->BeforeCommit();
    }
    if (contentLocked) {
      rtiTarget->sbcEndContentLock();
      contentLocked = false;
    }
    if (r == 0) r = tc->stcTransactionCommit();
    if (r == 0) rtiWritten = rtiRead;
  } catch (const std::exception& e) {
    r = nxConvertException(e);
  }
  if (contentLocked) rtiTarget->sbcEndContentLock();
  if (r != 0 && tc->Transaction()) {
    try {
      tc->stcTransactionRollback();
    } catch (...) {
    }
  }
  if (r == 0) {
    std::uint32_t a = 0, b = 0;
    rtiSource->Table()->RecordEngine()->GetRecordCount(nullptr, a);
    rtiTarget->Table()->RecordEngine()->GetRecordCount(nullptr, b);
    if (a != b) r = DBIERR_FILECORRUPT;
  }
  if (MakeSnapshot(rtiRead, rtiWritten, 0)) r = DBIERR_UPDATEABORT;
  return r;
}

TnxErrorCode TnxServerRestructureTaskInfo::Swap(TnxErrorCode aResult) {
  TnxServerFolder* folder = rtiSourceDatabase->Folder();
  bool persistent = rtiTarget->Root()->TableScope() == tsPersistent;
  TnxAbstractServerObject* s = rtiSource;
  TnxAbstractServerObject* t = rtiTarget;
  rtiSource = nullptr;
  rtiTarget = nullptr;
  Free(s);
  Free(t);
  TnxUnicodeStrings pw{rtiPassword};
  TnxPadlockGuard g(folder->sfTablesPadlock);
  // Whatever happens below, the new table is deleted or swapped in before this returns.
  struct TCopyDone {
    std::string Folder;
    const std::string& Target;
    bool Removed = false;
    ~TCopyDone() {
      if (!Removed) TnxRestructureMarker::RemoveCopy(Folder, Target);
    }
  } copyDone{folder->Path(), rtiTargetName};
  if (aResult != 0) {
    folder->sfTableDelete(rtiTargetName, pw, false);
    return aResult;
  }
  if (folder->InMemOnly() || !persistent) {
    TnxErrorCode r = folder->sfTableDelete(rtiSourceName, pw, false);
    if (r == 0) r = folder->sfTableRename(rtiTargetName, rtiSourceName, pw, false);
    return r;
  }
  // The copy was committed without syncing its files: they go to disk before anything points at
  // them, or a power cut after the swap (with the backup gone) would leave the name on a table
  // whose blocks never reached the disk.
  TnxErrorCode r = folder->sfTableSyncFiles(rtiTargetName);
  if (r != 0) {
    folder->sfTableDelete(rtiTargetName, pw, false);
    return r;
  }
  std::string backup;
  r = folder->sfTableMakeUniqueName(rtiSourceName + "_Backup", backup);
  TnxRestructureMarker marker{rtiSourceName, backup, rtiTargetName};
  if (r == 0 && !marker.Save(folder->Path())) r = DBIERR_OSUNKNOWN;
  if (r == 0) r = folder->sfTableRename(rtiSourceName, backup, pw, false);
  if (r != 0) {
    TnxRestructureMarker::Remove(folder->Path());
    folder->sfTableDelete(rtiTargetName, pw, false);
    return r;
  }
  r = folder->sfTableRename(rtiTargetName, rtiSourceName, pw, false);
  if (r != 0) {
    folder->sfTableRename(backup, rtiSourceName, pw, false);
    folder->sfTableDelete(rtiTargetName, pw, false);
    TnxRestructureMarker::Remove(folder->Path());
    return r;
  }
  // The new table stands under the name: from here a crash finishes the swap. The marker goes
  // only after the backup, so that a crash between the two cannot leave the backup behind; the
  // copy marker goes with it, one sync of the folder for both.
  folder->sfTableDelete(backup, pw, false);
  TnxRestructureMarker::RemoveWithCopy(folder->Path(), rtiTargetName);
  copyDone.Removed = true;
  return 0;
}

void TnxServerRestructureTaskInfo::Execute() {
  RunFrame([&] {
    TnxErrorCode r = 0;
    try {
      r = CopyRecords();
    } catch (const std::exception& e) {
      r = nxConvertException(e);
    }
    // The copy is swapped in, or kept as the new table, only past the final step.
    if (Cancelled() || (r == 0 && !EnterFinalStep())) r = DBIERR_UPDATEABORT;
    try {
      if (rtiSwap) {
        r = Swap(r);
      } else if (r != 0) {
        TnxServerFolder* folder = rtiTargetDatabase->Folder();
        TnxAbstractServerObject* t = rtiTarget;
        rtiTarget = nullptr;
        Free(t);
        TnxPadlockGuard g(folder->sfTablesPadlock);
        folder->sfTableDelete(rtiTargetName, TnxUnicodeStrings{rtiPassword}, false);
      }
    } catch (const std::exception& e) {
      if (r == 0) r = nxConvertException(e);
    }
    MakeSnapshot(rtiRead, rtiWritten, r);
  });
}

// ---- Recovery ------------------------------------------------------------------------------------------------

namespace {
constexpr TnxErrorCode DBIERR_NX_TRANSOPEN = 15520;  // transactions left open by a recovery
}

TnxServerRecoverTaskInfo::TnxServerRecoverTaskInfo(TnxServerTableCursor* aSource, TnxServerTableCursor* aTarget,
                                                   TnxServerTableCursor* aFailed, TnxServerDatabase* aDatabase)
    : TnxServerTaskInfo(static_cast<TnxServerSession*>(aSource->Session()), 0),
      rtiSource(aSource),
      rtiTarget(aTarget),
      rtiFailed(aFailed),
      rtiDatabase(aDatabase) {
  TnxBaseRecordDescriptor* rd = aSource->TableDescriptor()->RecordDescriptor();
  std::int32_t fn = rd ? rd->FileNumber() : 0;
  const auto& files = aSource->Root()->Files();
  if (fn >= 0 && static_cast<std::size_t>(fn) < files.size()) rtiFile = files[static_cast<std::size_t>(fn)].get();
  stiStatus.tsTotalRecs = TotalBlocks();
  for (TnxServerTableCursor* c : {aTarget, aFailed}) {
    TnxBaseFile* main = c->Root()->MainFile();
    if (main && (main->Attributes() & (nxfaTemporary | nxfaMemTable)) == 0)
      for (auto& f : c->Root()->Files()) f->IncludeAttributes(nxfaTransWriteThrough);
    // The new tables go on counting where the damaged one stood.
    try {
      TnxErrorCode r = c->sbcAutoIncSet(aSource->sbcAutoIncGet());
      if (r != 0 && r != DBIERR_NOTSUPPORTED) throw EnxServerEngineException(r);
    } catch (const EnxServerEngineException&) {
      throw;
    } catch (const std::exception&) {
    }
  }
}

TnxServerRecoverTaskInfo::~TnxServerRecoverTaskInfo() {
  for (TnxServerTableCursor** c : {&rtiSource, &rtiTarget, &rtiFailed}) {
    if (!*c) continue;
    try {
      Free(*c);
    } catch (...) {
    }
    *c = nullptr;
  }
  if (rtiDatabase) {
    try {
      Free(rtiDatabase);
    } catch (...) {
    }
  }
}

std::uint32_t TnxServerRecoverTaskInfo::TotalBlocks() const {
  return rtiFile ? static_cast<std::uint32_t>(rtiFile->PhysicalBlockCount()) : 0;
}

TnxErrorCode TnxServerRecoverTaskInfo::Scan(TnxServerTableCursor::TnxRecoverCookie& aCookie) {
  if (!rtiFile || !rtiFile->HeaderAccessFactory()) return DBIERR_NX_RECOVERYFAILED;
  TnxBaseRecordEngine* engine = rtiSource->Table()->RecordEngine();
  const std::int32_t id = engine->GetRecoverID();
  rtiFile->IterateBlocks([&](TnxBlockNumber aNumber, PnxBlock aBlock) -> TnxBlockIteratorResult {
    ++rtiBlocksRead;
    bool stop = false;
    if (aBlock) {
      ++rtiBlocksWritten;
      bool ours = false;
      try {
        ours = aNumber != 0 && rtiFile->HeaderAccessFactory()->GetID(aBlock) == id;
      } catch (const std::exception&) {
      }
      if (ours) {
        std::uint8_t* data = nullptr;
        TnxRecordIteratorResult walk = rirContinue;
        try {
          walk = engine->RecoverIterate(
              aBlock, aNumber, &data,
              [&](void*, std::int64_t, std::uint8_t* aRecord) -> TnxRecordIteratorResult {
                return rtiSource->stcRecoverRecord(aCookie, aRecord) ? rirStop : rirContinue;
              },
              nullptr);
        } catch (const std::exception& e) {
          aCookie.Error = nxConvertException(e);
        }
        if (aCookie.Error == 0 && walk == rirStop) aCookie.Error = DBIERR_NX_RECOVERYFAILED;
        stop = aCookie.Error != 0;
      }
    }
    if (MakeSnapshot(rtiBlocksRead, rtiBlocksWritten, 0)) {
      aCookie.Error = DBIERR_UPDATEABORT;
      stop = true;
    }
    return stop ? birStop : birContinue;
  });
  return aCookie.Error;
}

void TnxServerRecoverTaskInfo::Execute() {
  RunFrame([&] {
    // Named streams go along; a damaged one is simply not recovered.
    try {
      TStringList names;
      if (rtiSource->sbcTableStreamGetList(names, true) == 0)
        for (int i = 0; i < names.Count(); ++i) {
          const std::string& n = names.Strings(i);
          if (nxSameText(n, "DICT") || nxSameText(n, "$TableName")) continue;
          TnxMemoryStream ms;
          if (rtiSource->sbcTableStreamRead(n, ms, true) == 0) {
            ms.SetPosition(0);
            rtiTarget->sbcTableStreamWrite(n, ms, true);
          }
        }
    } catch (const std::exception&) {
    }
    nxTimeoutNestingEnter();
    nxSetThreadTimeout(86400000, true);
    TnxServerTableCursor::TnxRecoverCookie cookie;
    cookie.Target = rtiTarget;
    cookie.Failed = rtiFailed;
    std::vector<std::int32_t> blobs;
    if (rtiSource->FieldsDescriptor()->HasBlobFields(&blobs)) cookie.BlobFields = blobs;
    TnxServerTransContext* tc = rtiTarget->TransContext();
    TnxErrorCode scan = tc->stcTransactionStart(false, false, false, false, false);
    if (scan == 0) {
      cookie.TransCount = 1;
      try {
        scan = Scan(cookie);
      } catch (const std::exception& e) {
        scan = nxConvertException(e);
      }
    }
    // What was copied stays: the open transaction commits whatever stopped the scan, and the
    // reason the scan stopped stays the result when the commit succeeds.
    TnxErrorCode result = scan;
    if (cookie.TransCount > 0) {
      TnxErrorCode c = 0;
      try {
        c = tc->stcTransactionCommit();
      } catch (const std::exception& e) {
        c = nxConvertException(e);
      }
      if (c == 0) --cookie.TransCount;
      if (result == 0) result = c;
      if (cookie.TransCount > 0 && result == 0) result = DBIERR_NX_TRANSOPEN;
      while (tc->Transaction()) {
        try {
          tc->stcTransactionRollback();
        } catch (...) {
          break;
        }
      }
    }
    nxTimeoutNestingLeave();
    if (Cancelled()) result = DBIERR_UPDATEABORT;
    // The tables are let go at once; the damaged one must not stay open without its indices.
    TnxServerFolder* folder = rtiDatabase->Folder();
    std::string sourceName = rtiSource->Root()->TableName();
    for (TnxServerTableCursor** c : {&rtiSource, &rtiTarget, &rtiFailed}) {
      try {
        Free(*c);
      } catch (...) {
      }
      *c = nullptr;
    }
    try {
      TnxPadlockGuard g(folder->sfTablesPadlock);
      TnxServerRootTable* open = folder->sfFindTable(sourceName);
      if (open && open->srtCanClose(false, false, 0)) Free(open);
    } catch (...) {
    }
    MakeSnapshot(rtiBlocksRead, rtiBlocksWritten, result);
  });
}

// ---- The swap marker -----------------------------------------------------------------------------------------

std::string TnxRestructureMarker::FileName(const std::string& aFolder) {
  std::string f = aFolder;
  if (!f.empty() && f.back() != '/') f += '/';
  return f + "nxRestructure.swp";
}

namespace {

std::string FolderSlash(const std::string& aFolder) {
  std::string f = aFolder;
  if (!f.empty() && f.back() != '/') f += '/';
  return f;
}

bool SyncFolder(const std::string& aFolder) {
  int dir = ::open(aFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  bool ok = ::fsync(dir) == 0;
  ::close(dir);
  return ok;
}

// Writes aText to aName and syncs the file and its folder.
bool WriteSynced(const std::string& aFolder, const std::string& aName, const std::string& aText) {
  int fd = ::open(aName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, aText.data(), aText.size()) == static_cast<ssize_t>(aText.size()) && ::fsync(fd) == 0;
  ::close(fd);
  return SyncFolder(aFolder) && ok;
}

const char kCopySuffix[] = ".nxcopy";

}  // namespace

bool TnxRestructureMarker::Save(const std::string& aFolder) const {
  return WriteSynced(aFolder, FileName(aFolder), Source + "\n" + Backup + "\n" + Target + "\n");
}

std::string TnxRestructureMarker::CopyFileName(const std::string& aFolder, const std::string& aTarget) {
  return FolderSlash(aFolder) + aTarget + kCopySuffix;
}

bool TnxRestructureMarker::SaveCopy(const std::string& aFolder, const std::string& aTarget) {
  // The repair reads the target from the marker's name, never from its bytes: only the folder
  // entry must be on disk before the new table's is, so the folder is synced and the file is not
  // (a sync of a pack's wall time). The text is for whoever looks into the folder.
  int fd = ::open(CopyFileName(aFolder, aTarget).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const std::string text = aTarget + "\n";
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return SyncFolder(aFolder) && ok;
}

void TnxRestructureMarker::RemoveCopy(const std::string& aFolder, const std::string& aTarget) {
  if (::unlink(CopyFileName(aFolder, aTarget).c_str()) == 0) SyncFolder(aFolder);
}

void TnxRestructureMarker::RemoveWithCopy(const std::string& aFolder, const std::string& aTarget) {
  // The swap marker is unlinked first. Where the folder's changes reach the disk in their order
  // (as the renames before already rely on), a crash before the sync leaves both markers (the
  // repair checks the swap: its backup is gone, the new table stands), or the copy marker alone,
  // which names a table no longer under its own name (nothing is deleted), or neither.
  ::unlink(FileName(aFolder).c_str());
  ::unlink(CopyFileName(aFolder, aTarget).c_str());
  SyncFolder(aFolder);
}

bool TnxRestructureMarker::Load(const std::string& aFolder) {
  std::ifstream in(FileName(aFolder));
  if (!in) return false;
  return static_cast<bool>(std::getline(in, Source) && std::getline(in, Backup) && std::getline(in, Target)) &&
         !Source.empty() && !Backup.empty() && !Target.empty();
}

void TnxRestructureMarker::Remove(const std::string& aFolder) {
  ::unlink(FileName(aFolder).c_str());
  SyncFolder(aFolder);
}

void nxRepairRestructureSwap(const std::string& aFolder, const std::string& aExt) {
  std::string dir = FolderSlash(aFolder);
  auto path = [&](const std::string& aName) { return dir + aName + "." + aExt; };
  auto exists = [&](const std::string& aName) {
    struct stat st {};
    return ::stat(path(aName).c_str(), &st) == 0;
  };
  TnxRestructureMarker m;
  if (!m.Load(aFolder)) {
    ::unlink(TnxRestructureMarker::FileName(aFolder).c_str());
  } else {
    // Between the renames the source name is free and the backup holds the old table: it goes
    // back. After both renames the new table stands under the name: the backup goes. Before them
    // the half-made target goes.
    if (!exists(m.Source) && exists(m.Backup)) {
      ::rename(path(m.Backup).c_str(), path(m.Source).c_str());
      if (exists(m.Target)) ::unlink(path(m.Target).c_str());
    } else if (exists(m.Source) && exists(m.Backup) && !exists(m.Target)) {
      ::unlink(path(m.Backup).c_str());
    } else if (exists(m.Target)) {
      ::unlink(path(m.Target).c_str());
    }
    TnxRestructureMarker::Remove(aFolder);
  }
  // A new table still under its own name was never swapped in: the crash stopped its filling.
  // (A swapped one no longer exists under that name.)
  std::error_code ec;
  std::vector<std::string> copies;
  for (const auto& entry : std::filesystem::directory_iterator(aFolder, ec)) {
    std::string name = entry.path().filename().string();
    const std::size_t n = sizeof(kCopySuffix) - 1;
    if (name.size() > n && name.compare(name.size() - n, n, kCopySuffix) == 0) copies.push_back(name.substr(0, name.size() - n));
  }
  for (const std::string& target : copies) {
    if (exists(target)) ::unlink(path(target).c_str());
    TnxRestructureMarker::RemoveCopy(aFolder, target);
  }
}

}  // namespace korvi
