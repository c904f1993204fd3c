#pragma once
// Long table operations of the embedded engine run as background tasks on threads of their own:
// record counts, index rebuilds, restructures (pack and backup are restructures onto a copy of
// the table), recoveries of damaged tables. The client polls the task's status and may cancel;
// the worker stops at its next progress report. A client in the same process may instead wait
// for the end (nxWaitForTask), woken as soon as the task finishes.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/server/nxsrServerTableCursor.h"

namespace korvi {

class TnxServerTaskInfo : public TnxSqlAbstractTaskInfo {
  KORVI_NX_CLASS(TnxServerTaskInfo, TnxSqlAbstractTaskInfo)
public:
  TnxServerTaskInfo(TnxServerSession* aSession, std::uint32_t aTotalRecords);
  ~TnxServerTaskInfo() override;
  void BeforeDestruction() override;
  TnxErrorCode GetStatus(bool& aCompleted, TnxTaskStatus& aStatus) override;
  TnxErrorCode Cancel() override;
  // Waits at most aTimeoutMs for the task to finish (its work done, failed or cancelled), then
  // reports as GetStatus does.
  TnxErrorCode WaitForStatus(std::uint32_t aTimeoutMs, bool& aCompleted, TnxTaskStatus& aStatus);
  void WriteDebugInfo(InxExceptionDataContainer& aContainer) override;
  virtual void Init() {}

  // The progress report; true when the task was cancelled and the worker must stop.
  bool MakeSnapshot(std::uint32_t aRecordsRead, std::uint32_t aRecordsWritten, TnxErrorCode aErrorCode);
  void MarkFinished();
  bool Cancelled() const { return stiCancelled.load(); }
  // The step after which the work is made final (a commit, a swap): false when the task was
  // cancelled first; once it answers true a cancel no longer takes effect, so the result the
  // client reads is what happened to the table.
  bool EnterFinalStep();
  // Per record of a long task: a cancel is seen at once, the progress is reported every 1 000
  // records (a report takes the task's lock and reads the clock, as dear as a key).
  bool TaskStepCancelled(std::uint32_t aRecordsRead, std::uint32_t aRecordsWritten) {
    if (stiCancelled.load(std::memory_order_relaxed)) return true;
    return aRecordsRead % 1000 == 0 && MakeSnapshot(aRecordsRead, aRecordsWritten, 0);
  }
  // Starts the task's thread and waits up to 2000 ms for the work to begin.
  void Start();
  // The percentage of aRead in aTotal as the status reports it.
  static std::uint8_t nxPercent(std::uint32_t aRead, std::uint32_t aTotal);

protected:
  // Runs Execute's frame: executing, the start event, the work, finished.
  void RunFrame(const std::function<void()>& aWork);
  TnxPadlock stiPadlock;
  TnxTaskStatus stiStatus;
  std::atomic<bool> stiCancelled{false};
  std::atomic<bool> stiExecuting{false};
  TnxEvent stiStartEvt;
  // The work's thread signalled the start event already (only that thread reads or sets it).
  bool stiStartSignalled = false;
  // Past EnterFinalStep (guarded by stiPadlock).
  bool stiFinalStep = false;
  // The session lock a task holds until its thread is done with the task: leaving it may run a
  // killed session's cleanup, which frees the task, so the thread leaves it last of all.
  Ref<TnxSimpleLock> stiHeldLock;

private:
  static void ThreadMain(TnxServerTaskInfo* aTask);
  // Wakes the waiters of WaitForStatus: the status shows finished from now on.
  void SignalFinished();
  std::mutex stiEndMutex;
  std::condition_variable stiEndCond;
  bool stiEnded = false;
};

// Tests only: every task's thread calls it at the task's first step, after the start is signalled
// and before any work, so that a test can cancel a task that certainly has not finished: a
// cancel after the end keeps the result. Empty in the programs; a test sets it and clears it
// while none of its tasks runs.
extern std::function<void(TnxServerTaskInfo&)> nxTaskFirstStepHook;
// Called (for tests) as a task reaches its final step, before it decides whether a cancel came
// first; and with aPassed true once it has passed that step.
extern std::function<void(TnxServerTaskInfo&, bool aPassed)> nxTaskFinalStepHook;

// Waits at most aTimeoutMs for a task to finish and reports its status as GetStatus does. A task
// of this server wakes the waiter as it finishes; any other is asked every millisecond. A caller
// that shows progress or may cancel waits in slices and looks at the status between them.
TnxErrorCode nxWaitForTask(TnxAbstractTaskInfo* aTask, std::uint32_t aTimeoutMs, bool& aCompleted,
                           TnxTaskStatus& aStatus);

// A result known at once.
class TnxServerDoNothingTaskInfo : public TnxServerTaskInfo {
  KORVI_NX_CLASS(TnxServerDoNothingTaskInfo, TnxServerTaskInfo)
public:
  using TnxServerTaskInfo::TnxServerTaskInfo;
  void Execute() override {}
  static TnxServerDoNothingTaskInfo* CreateFinished(TnxServerSession* aSession, std::uint32_t aCount);
};

class TnxServerGetRecCountTaskInfo : public TnxServerTaskInfo {
  KORVI_NX_CLASS(TnxServerGetRecCountTaskInfo, TnxServerTaskInfo)
public:
  TnxServerGetRecCountTaskInfo(TnxRecordCountOption aOption, TnxServerTableCursor* aCursor, std::uint32_t aCount);
  ~TnxServerGetRecCountTaskInfo() override;
  void Execute() override;
  // Makes the task, registers it with the cursor and starts it.
  static TnxServerGetRecCountTaskInfo* Start(TnxRecordCountOption aOption, TnxServerTableCursor* aCursor,
                                             std::uint32_t aCount);

private:
  TnxServerTableCursor* rciCursor;
  TnxRecordCountOption rciOption;
};

// Rebuilds one index over the table's records.
class TnxServerRebuildIndexTaskInfo : public TnxServerTaskInfo {
  KORVI_NX_CLASS(TnxServerRebuildIndexTaskInfo, TnxServerTaskInfo)
public:
  // aOwnCursor: the task frees the cursor and aOwnDatabase when done.
  TnxServerRebuildIndexTaskInfo(TnxServerTableCursor* aCursor, std::int32_t aIndexID, bool aOwnCursor,
                                TnxServerDatabase* aOwnDatabase);
  ~TnxServerRebuildIndexTaskInfo() override;
  void Execute() override;
  // The blocks one transaction of the rebuild may hold.
  static std::uint32_t nxMaxTransBlocks(std::int32_t aMaxRAM, std::uint32_t aBlockSize);

private:
  TnxServerTableCursor* riiCursor;
  std::int32_t riiIndexID;
  bool riiOwnCursor;
  TnxServerDatabase* riiDatabase;
};

// Copies every record of a table into a new table through a record mapper, then puts the new
// table in the old one's place (a pack, a restructure) or leaves it where it is (a backup).
class TnxServerRestructureTaskInfo : public TnxServerTaskInfo {
  KORVI_NX_CLASS(TnxServerRestructureTaskInfo, TnxServerTaskInfo)
public:
  // The task owns the cursors and the private databases. aSwap: the target replaces the source
  // when done (in the source's folder).
  TnxServerRestructureTaskInfo(TnxServerTableCursor* aSource, TnxServerTableCursor* aTarget,
                               std::unique_ptr<TnxBaseTableMapperDescriptor> aMapperDesc, bool aSwap,
                               TnxServerDatabase* aSourceDatabase, TnxServerDatabase* aTargetDatabase);
  ~TnxServerRestructureTaskInfo() override;
  void Execute() override;

private:
  TnxErrorCode CopyRecords();
  TnxErrorCode Swap(TnxErrorCode aResult);
  TnxServerTableCursor* rtiSource;
  TnxServerTableCursor* rtiTarget;
  std::unique_ptr<TnxBaseTableMapperDescriptor> rtiMapperDesc;
  bool rtiSwap;
  TnxServerDatabase* rtiSourceDatabase;
  TnxServerDatabase* rtiTargetDatabase;
  std::string rtiSourceName;
  std::string rtiTargetName;
  std::string rtiPassword;
  std::uint32_t rtiRead = 0;
  std::uint32_t rtiWritten = 0;
};

// Copies every readable record of a damaged table, read block by block from its file, into a
// new table; records that the new table refuses (a damaged key, BLOB or value) go to a second
// one. What was copied stays, whatever stopped the scan; the reason it stopped is the result.
class TnxServerRecoverTaskInfo : public TnxServerTaskInfo {
  KORVI_NX_CLASS(TnxServerRecoverTaskInfo, TnxServerTaskInfo)
public:
  // The task owns the three cursors and the private database.
  TnxServerRecoverTaskInfo(TnxServerTableCursor* aSource, TnxServerTableCursor* aTarget,
                           TnxServerTableCursor* aFailed, TnxServerDatabase* aDatabase);
  ~TnxServerRecoverTaskInfo() override;
  void Execute() override;
  // The physical blocks of the file that holds the source's records.
  std::uint32_t TotalBlocks() const;

private:
  TnxErrorCode Scan(TnxServerTableCursor::TnxRecoverCookie& aCookie);
  TnxServerTableCursor* rtiSource;
  TnxServerTableCursor* rtiTarget;
  TnxServerTableCursor* rtiFailed;
  TnxServerDatabase* rtiDatabase;
  TnxBaseFile* rtiFile = nullptr;
  std::uint32_t rtiBlocksRead = 0;
  std::uint32_t rtiBlocksWritten = 0;
};

// The marker of a restructure's renames: written before the first rename, removed after the
// last, so that an interrupted swap is finished or undone when the folder opens next.
struct TnxRestructureMarker {
  std::string Source;
  std::string Backup;
  std::string Target;
  static std::string FileName(const std::string& aFolder);
  bool Save(const std::string& aFolder) const;
  bool Load(const std::string& aFolder);
  static void Remove(const std::string& aFolder);
  // The marker of a restructure's new table while it is being filled: written (and synced) before
  // the table is made, removed once the table is swapped in or deleted, so that a table left half
  // filled by a crash goes when the folder opens next. One per new table: restructures of several
  // tables may fill at once.
  static std::string CopyFileName(const std::string& aFolder, const std::string& aTarget);
  static bool SaveCopy(const std::string& aFolder, const std::string& aTarget);
  static void RemoveCopy(const std::string& aFolder, const std::string& aTarget);
  // Both markers of a finished swap, under one sync of the folder.
  static void RemoveWithCopy(const std::string& aFolder, const std::string& aTarget);
};
// Finishes or undoes a swap whose marker remains in the folder (table files with extension aExt),
// then deletes the new tables of restructures that a crash stopped while they were filled.
void nxRepairRestructureSwap(const std::string& aFolder, const std::string& aExt);

}  // namespace korvi
