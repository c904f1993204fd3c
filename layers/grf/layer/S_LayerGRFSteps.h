#pragma once
// What the layer's commands that rewrite objects step by step (grouping, conversion,
// reduction) share: one transaction of the work database per step, which a step that does
// not reach its commit rolls back, and a temporary lock of one object that goes on every way
// out of its step.
#include <functional>
#include <string>

#include "dbaccess/I_JIV.h"
#include "dbaccess/tables/S_LockFile.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapWindow.h"

namespace korvi::grfsteps {

// A transaction of the work database for one step. A transaction the caller already runs is
// joined as it is (nothing of it is committed or rolled back here).
class TStepTransaction {
public:
  explicit TStepTransaction(Ref<IjivDatabase> Db)
      : FDb(std::move(Db)), FOwn(FDb && !FDb->TransactionInProgress() && FDb->TransactionStart(false)) {}
  ~TStepTransaction() { Rollback(); }
  TStepTransaction(const TStepTransaction&) = delete;
  TStepTransaction& operator=(const TStepTransaction&) = delete;
  bool Own() const { return FOwn; }
  // False when the commit failed (the database then rolled the step back).
  bool Commit() {
    if (FDone) return true;
    FDone = true;
    return !FOwn || FDb->TransactionCommit();
  }
  void Rollback() {
    if (FDone) return;
    FDone = true;
    if (FOwn) FDb->TransactionRollback();
  }

private:
  Ref<IjivDatabase> FDb;
  bool FOwn = false;
  bool FDone = false;
};

// The temporary lock of one object, released when the step ends; a failed release reports
// through Failed with the lock manager's words.
class TStepLock {
public:
  TStepLock(Ref<ILockMgr> Locks, std::string Db, std::string Table, const TGrfIdt& Idt,
            std::function<void(const std::string& LastMsg)> Failed)
      : FLocks(std::move(Locks)), FDb(std::move(Db)), FTable(std::move(Table)), FIdt(Idt), FFailed(std::move(Failed)) {}
  ~TStepLock() { Release(); }
  TStepLock(const TStepLock&) = delete;
  TStepLock& operator=(const TStepLock&) = delete;
  // False (nothing held) when another holds the object.
  bool Acquire(const std::string& Description, bool IgnoreOwnLock) {
    if (!FLocks) return true;
    FHeld = FLocks->Acquire(FDb, FTable, FIdt, Description, IgnoreOwnLock);
    return FHeld;
  }
  void Release() {
    if (!FHeld) return;
    FHeld = false;
    if (!FLocks->Release(FDb, FTable, FIdt) && FFailed) FFailed(FLocks->LastMsg());
  }

private:
  Ref<ILockMgr> FLocks;
  std::string FDb, FTable;
  TGrfIdt FIdt;
  std::function<void(const std::string&)> FFailed;
  bool FHeld = false;
};

inline IMapWindow* ActiveMapWindow() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  IMapWindows* windows = gui ? gui->MapWindows() : nullptr;
  return windows ? windows->Active() : nullptr;
}

}  // namespace korvi::grfsteps
