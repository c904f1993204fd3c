#pragma once
// The bases of every object a client of the server holds (session, database, transaction
// context, cursor, statement, background-task handle) and of the embedded engine's own shared
// objects (folders, tables): lifetime flags and the owning session, identity through the engine's
// handle table, conversion of exceptions into error codes, closing, interface instances along a
// dotted name path, a parent link, named options inherited along the parents, the engine
// extenders that hear of every engine action before and after it and may refuse it, and the
// session lock through which one thread at a time works in a session.
//
// Objects are made with nxCreateServerObject and freed with Free or Close, never with a plain
// delete: the hooks that run after construction and before destruction are virtual and need the
// whole object.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/base/nxllComponent.h"
#include "rtl/CastByClass.h"
#include "engine/base/nxllException.h"
#include "engine/base/nxllSync.h"
#include "engine/base/nxllThread.h"
#include "engine/storage/nxsrBlobHandlers.h"
#include "engine/storage/nxsrCursorBase.h"
#include "engine/storage/nxsrIndexEngineBase.h"
#include "engine/storage/nxsrRecordEngineBase.h"
#include "engine/storage/nxsrTypes.h"
#include "rtl/Interfaces.h"
#include "rtl/StringList.h"

namespace korvi {

// ---- Error codes of the server (the storage's own are in its units) ---------------------------

constexpr TnxErrorCode DBIERR_REENTERED = 8455;              // "System has been illegally re-entered."
constexpr TnxErrorCode DBIERR_RECNOTFOUND = 8710;            // "Could not find record."
constexpr TnxErrorCode DBIERR_OBJNOTFOUND = DBIERR_NOSUCHFILE;  // "Could not find object."
constexpr TnxErrorCode DBIERR_DIRBUSY = 9219;                // "Cannot access directory."
constexpr TnxErrorCode DBIERR_INVALIDHNDL = 9990;            // "Invalid handle to the function."
constexpr TnxErrorCode DBIERR_UNKNOWNDB = 10014;             // "Unknown database."
constexpr TnxErrorCode DBIERR_NOSUCHTABLE = 10024;           // "Table does not exist."
constexpr TnxErrorCode DBIERR_TABLEOPEN = 10031;             // "Table is open."
constexpr TnxErrorCode DBIERR_INVALIDUSRPASS = 10036;        // "Unknown user name or password."
constexpr TnxErrorCode DBIERR_INVALIDTABLENAME = 10039;      // "Invalid table name."
constexpr TnxErrorCode DBIERR_INVALIDFILEEXTN = 10042;       // "Invalid file extension."
constexpr TnxErrorCode DBIERR_INVALIDALIASNAME = 10067;      // "Invalid alias name."
constexpr TnxErrorCode DBIERR_INVALIDNAME = 10068;           // "Invalid name."
constexpr TnxErrorCode DBIERR_LOCKED = 10241;                // "Record locked by another user."
constexpr TnxErrorCode DBIERR_FILELOCKED = 10245;            // "File is locked."
constexpr TnxErrorCode DBIERR_LOCKTIMEOUT = 10249;           // "Lock time out."
constexpr TnxErrorCode DBIERR_NEEDEXCLACCESS = 10253;        // "Object cannot be opened for exclusive use."
constexpr TnxErrorCode DBIERR_CONFLICTINGLOCKSESSION = 10254;  // "Conflicting lock in this session."
constexpr TnxErrorCode DBIERR_NOACTIVETRAN = 10257;          // "No user transaction is currently in progress."
constexpr TnxErrorCode DBIERR_RECLOCKFAILED = 10258;         // "Record lock failed."
constexpr TnxErrorCode DBIERR_RECCHANGED = 10259;            // "Couldn't perform the edit because another user changed the record."
constexpr TnxErrorCode DBIERR_READONLYDB = 10501;            // "Database is read only."
constexpr TnxErrorCode DBIERR_TABLELEVEL = 12040;            // "Higher table level required"
constexpr TnxErrorCode DBIERR_BLOBMODIFIED = 13058;          // "BLOB has been modified."
constexpr TnxErrorCode DBIERR_TABLEEXISTS = 13060;           // "Table already exists."
constexpr TnxErrorCode DBIERR_UPDATEABORT = 13062;           // "Update aborted."
constexpr TnxErrorCode DBIERR_NX_FILTERTIMEOUT = 15444;      // "The filter timed out."

// The error class of the embedded engine.
KORVI_NX_EXCEPTION(EnxServerEngineException, EnxServerException)

// Results of interface-instance requests (COM-style codes).
using TnxHResult = std::int32_t;
constexpr TnxHResult nxS_FALSE = 1;
constexpr TnxHResult nxE_NOINTERFACE = static_cast<TnxHResult>(0x80004002u);

// The class id by which a name path asks for an object itself; its instance is a
// TnxServerObjectInstance naming the object.
// {762A2DA1-44B8-447A-8CCA-74EBEAA4E9F1}
constexpr TGUID nxSelfClassID{0x762A2DA1, 0x44B8, 0x447A, {0x8C, 0xCA, 0x74, 0xEB, 0xEA, 0xA4, 0xE9, 0xF1}};

// Identities handed to clients: handles of the engine's handle table (nxObjectHandles), never
// addresses.
using TnxBaseID = std::uint32_t;
using TnxSessionID = std::uint32_t;

// The engine's own protocol version.
constexpr std::uint32_t nxServerVersion = 45015;

class TnxAbstractServerObject;
class TnxExtendableServerObject;

// What dynamic_cast<To*> answers for a server object, by its class: every request looks its handle
// up twice (the handle table's object as a server object, then as the kind the request serves).
// To is a class the server classes derive from once and never virtually (the handle kinds the
// requests name), so the answer holds also for an object still being built or destroyed.
template <class To, class From>
To* nxServerObjectAs(From* aObject) {
  return CastByClass<To>(aObject);
}

class TnxAbstractSession;
class TnxBaseServerEngine;
class TnxBaseEngineMonitor;
class TnxBaseEngineExtender;
class TnxSessionStats;

// ---- Exception hooking ------------------------------------------------------------------------

// Who the calling thread works for while it is inside a session: made current by the session lock
// so that an exception raised in the call can tell user, origin, session and client.
struct TnxExceptionHookInfo {
  std::string ehiUserName;
  std::string ehiConnectedFrom;
  TnxSessionID ehiSessionID = 0;
  std::string ehiClient;
};

// Whether the session lock makes its information current (on unless switched off).
extern std::atomic<bool> nxExceptionHooking;
// Makes aInfo the calling thread's current information (nil clears it); nil is stored while
// hooking is off.
void nxNoteThreadLock(const TnxExceptionHookInfo* aInfo);
// The calling thread's current information, nil outside a session.
const TnxExceptionHookInfo* nxCurrentExceptionHookInfo();

// ---- Background tasks --------------------------------------------------------------------------

// The progress record of a background task.
struct TnxTaskStatus {
  std::uint32_t tsStartTime = 0;     // tick count at creation
  std::uint32_t tsSnapshotTime = 0;  // tick count of the last progress report
  std::uint32_t tsTotalRecs = 0;
  std::uint32_t tsRecsRead = 0;
  std::uint32_t tsRecsWritten = 0;
  std::uint32_t tsErrorCode = 0;
  std::uint8_t tsPercentDone = 0;
  bool tsFinished = false;
  std::string tsErrorMessage;
};

// ---- Interface instances ---------------------------------------------------------------------------

// What a name path ending at an object answers for nxSelfClassID: the object and the interface
// asked for.
class TnxServerObjectInstance : public IInterface {
public:
  TnxServerObjectInstance(TnxAbstractServerObject* aObject, const TGUID& aInterfaceID)
      : Object(aObject), InterfaceID(aInterfaceID) {}
  TnxAbstractServerObject* Object;
  TGUID InterfaceID;
};

// ---- TnxAbstractServerObject ----------------------------------------------------------------------

class TnxAbstractServerObject : public TnxStorageServerObject {
  KORVI_NX_CLASS(TnxAbstractServerObject, TnxStorageServerObject)
public:
  TnxAbstractServerObject(TnxAbstractSession* aSession, TnxExtendableServerObject* aParent);
  ~TnxAbstractServerObject() override;
  TnxAbstractServerObject(const TnxAbstractServerObject&) = delete;
  TnxAbstractServerObject& operator=(const TnxAbstractServerObject&) = delete;

  // Runs once the whole object is built (nxCreateServerObject calls it); an exception frees the
  // object again.
  virtual void AfterConstruction() {}
  // Runs before the destructors, with the whole object: flags, extenders, PrepareDestroy.
  virtual void BeforeDestruction();
  // Frees an object unless it is nil or already being destroyed (never twice).
  static void Free(TnxAbstractServerObject* aObject);
  // The interface way to free an object: 0, 8455 when it is already being destroyed, or the code
  // of an exception raised while it was freed.
  virtual TnxErrorCode Close();
  static TnxErrorCode Close(TnxAbstractServerObject* aObject) { return aObject ? aObject->Close() : 0; }

  TnxAbstractSession* Session() const { return asoSession; }
  bool Destroying() const { return asoDestroying.load(); }
  // A caller's flag that becomes non-zero when destruction begins (nil: none). Answers the old one.
  std::atomic<int>* SetDestroyFlag(std::atomic<int>* aFlag) { return std::exchange(asoDestroyFlag, aFlag); }
  std::atomic<int>* DestroyFlag() const { return asoDestroyFlag; }

  TnxBaseID RemoteID() { return FetchRemoteID(); }
  TnxThreadPriority RemoteThreadPriority() { return FetchRemoteThreadPriority(); }
  void SetRemoteThreadPriority(TnxThreadPriority aValue) { PutRemoteThreadPriority(aValue); }
  std::uint32_t MinVersion() { return FetchMinVersion(); }

  virtual TnxBaseID FetchRemoteID() { return HandleID(); }
  virtual TnxThreadPriority FetchRemoteThreadPriority() { return nxtpIdle; }
  virtual void PutRemoteThreadPriority(TnxThreadPriority aValue) {}
  virtual std::uint32_t FetchMinVersion();
  virtual TnxHResult asoCreateInstance(const TGUID& aClassID, IInterface* aOuter, const TGUID& aInterfaceID,
                                       Ref<IInterface>& aInterface);
  virtual TnxBaseServerEngine* asoGetServerEngine() { return nullptr; }
  TnxErrorCode asoConvertException(const std::exception& E) override;
  // Creates an instance of a class id for the object a dotted name path addresses.
  virtual TnxHResult CreateInstanceFor(const std::string& aName, const TGUID& aClassID, IInterface* aOuter,
                                       const TGUID& aInterfaceID, Ref<IInterface>& aInterface);
  void WriteDebugInfo(InxExceptionDataContainer& aContainer) override;

  // An identity received from a client turned back into a live object of class T that belongs
  // to the session aSessionID (0 for a session itself): 0, or 9990 and nil.
  template <class T>
  static TnxErrorCode LookupByID(TnxSessionID aSessionID, TnxBaseID aBaseID, T*& aBase) {
    aBase = nullptr;
    TnxAbstractServerObject* obj = LookupObject(aSessionID, aBaseID);
    T* typed = nxServerObjectAs<T>(obj);
    if (!typed) return DBIERR_INVALIDHNDL;
    aBase = typed;
    return 0;
  }

protected:
  // The head of a name path and its rest ("<Self>" when empty).
  static void SplitNamePath(const std::string& aName, std::string& aHead, std::string& aRest);
  // The base resolution: "<Self>", "<Session>", else the engine.
  TnxHResult asoResolveNamePath(const std::string& aName, const TGUID& aClassID, IInterface* aOuter,
                                const TGUID& aInterfaceID, Ref<IInterface>& aInterface);

  std::atomic<bool> asoDestroying{false};
  std::atomic<int>* asoDestroyFlag = nullptr;
  TnxAbstractSession* asoSession;

private:
  static TnxAbstractServerObject* LookupObject(TnxSessionID aSessionID, TnxBaseID aBaseID);
  bool asoBeforeDestructionDone = false;
};

// Makes a server object: the constructor, then AfterConstruction; an exception there frees the
// half-built object and passes on.
template <class T, class... Args>
T* nxCreateServerObject(Args&&... aArgs) {
  T* obj = new T(std::forward<Args>(aArgs)...);
  try {
    obj->AfterConstruction();
  } catch (...) {
    TnxAbstractServerObject::Free(obj);
    throw;
  }
  return obj;
}

// Frees a server object when it goes out of scope (Free, never delete).
struct TnxServerObjectFree {
  void operator()(TnxAbstractServerObject* aObject) const { TnxAbstractServerObject::Free(aObject); }
};
template <class T>
using TnxServerObjectPtr = std::unique_ptr<T, TnxServerObjectFree>;

// ---- TnxExtendableServerObject --------------------------------------------------------------------

class TnxExtendableServerObject : public TnxAbstractServerObject {
  KORVI_NX_CLASS(TnxExtendableServerObject, TnxAbstractServerObject)
public:
  explicit TnxExtendableServerObject(TnxExtendableServerObject* aParent);
  ~TnxExtendableServerObject() override;

  void AfterConstruction() override;
  void BeforeDestruction() override;
  void PrepareDestroy() override;
  TnxBaseServerEngine* asoGetServerEngine() override;
  TnxHResult CreateInstanceFor(const std::string& aName, const TGUID& aClassID, IInterface* aOuter,
                               const TGUID& aInterfaceID, Ref<IInterface>& aInterface) override;
  void WriteDebugInfo(InxExceptionDataContainer& aContainer) override;

  TnxExtendableServerObject* ParentObject() const { return static_cast<TnxExtendableServerObject*>(esoParent); }

  void BeginIgnoreSecurity() { ++esoIgnoreSecurity; }
  void EndIgnoreSecurity() { --esoIgnoreSecurity; }
  bool IgnoreSecurity() const;

  // The first attached extender of the class or a subclass, nil when none.
  TnxBaseEngineExtender* GetExtenderOfType(const TnxClass& aClass);
  // Tells the extenders of the action; the first non-zero answer stops the walk and is the result.
  virtual TnxErrorCode NotifyExtenders(TnxEngineAction aAction, bool aBefore, const TVarRecs& aArgs = {});
  // Whether any extender asked for the action: a caller builds the arguments only then.
  bool ExtendersWant(TnxEngineAction aAction) const {
    return ((esoExtendersActions.load(std::memory_order_acquire) >> aAction) & 1u) != 0;
  }

  // Options (name=value, names without regard to case).
  virtual TnxErrorCode OptionClear(const std::string& aName) { return esoOptionClear(aName); }
  virtual TnxErrorCode OptionSet(const std::string& aName, const std::string& aValue) {
    return esoOptionSet(aName, aValue);
  }
  virtual TnxErrorCode OptionGet(const std::string& aName, std::string& aValue) { return esoOptionGet(aName, aValue); }
  virtual TnxErrorCode OptionGetEffective(const std::string& aName, std::string& aValue) {
    return esoOptionGetEffective(aName, aValue);
  }
  virtual TnxErrorCode OptionList(TStringList& aList) { return esoOptionList(aList); }
  virtual TnxErrorCode OptionListEffective(TStringList& aList) { return esoOptionListEffective(aList); }

  virtual bool esoIsMonitored() { return true; }
  virtual TnxExtendableServerObject* esoGetOptionParent() { return ParentObject(); }
  virtual TnxErrorCode esoOptionClear(const std::string& aName);
  virtual TnxErrorCode esoOptionSet(const std::string& aName, const std::string& aValue);
  virtual void esoOptionChanged(const std::string& aName, const std::string& aValue) {}
  virtual TnxErrorCode esoOptionGet(const std::string& aName, std::string& aValue);
  virtual TnxErrorCode esoOptionGetParent(const std::string& aName, std::string& aValue);
  virtual TnxErrorCode esoOptionGetEffective(const std::string& aName, std::string& aValue);
  virtual TnxErrorCode esoOptionList(TStringList& aList);
  virtual TnxErrorCode esoOptionListParent(TStringList& aList);
  virtual TnxErrorCode esoOptionListEffective(TStringList& aList);
  // Adds every line of aSecond whose name aTarget does not hold yet.
  virtual TnxErrorCode esoOptionListMerge(TStringList& aTarget, const TStringList& aSecond);
  virtual TnxHResult esoCreateExtenderInstance(const TGUID& aClassID, IInterface* aOuter, const TGUID& aInterfaceID,
                                               Ref<IInterface>& aInterface);

  // The extender list, changed by the extenders themselves.
  void esoAttachExtender(TnxBaseEngineExtender* aExtender);
  void esoDetachExtender(TnxBaseEngineExtender* aExtender);
  TnxBaseEngineExtender* ExtendersHead() const { return esoExtendersHead; }

protected:
  // Option lines as "name=value"; nil until the first is set.
  std::unique_ptr<TStringList> esoOptions;

private:
  std::atomic<TnxPadlock*> esoExtendersLock{nullptr};
  TnxBaseEngineExtender* esoExtendersHead = nullptr;
  TnxBaseEngineExtender* esoExtendersTail = nullptr;
  std::atomic<std::uint64_t> esoExtendersActions{0};
  std::int32_t esoIgnoreSecurity = 0;
};

// The same, with the options guarded by a padlock of their own (objects shared between sessions).
class TnxLockedOptionsExtendableServerObject : public TnxExtendableServerObject {
  KORVI_NX_CLASS(TnxLockedOptionsExtendableServerObject, TnxExtendableServerObject)
public:
  using TnxExtendableServerObject::TnxExtendableServerObject;
  TnxErrorCode esoOptionClear(const std::string& aName) override;
  TnxErrorCode esoOptionSet(const std::string& aName, const std::string& aValue) override;
  TnxErrorCode esoOptionGet(const std::string& aName, std::string& aValue) override;
  TnxErrorCode esoOptionList(TStringList& aList) override;
  void WriteDebugInfo(InxExceptionDataContainer& aContainer) override;

private:
  TnxPadlock loesoOptionsLock;
};

// ---- Engine extenders -------------------------------------------------------------------------------

// Hears of the actions of one object before and after they happen; an answer other than 0 to a
// "before" call refuses the action. Made by a monitor or attached directly by code that holds the
// object; freed with the object or when its monitor stops.
class TnxBaseEngineExtender : public TnxLifetimeTrackedPersistent {
  KORVI_NX_CLASS(TnxBaseEngineExtender, TnxLifetimeTrackedPersistent)
public:
  // An empty action set means all 42 actions.
  TnxBaseEngineExtender(TnxBaseEngineMonitor* aMonitor, TnxExtendableServerObject* aExtendableObject,
                        TnxEngineActions aActions = {});
  ~TnxBaseEngineExtender() override;

  virtual TnxErrorCode Notify(TnxEngineAction aAction, bool aBefore, const TVarRecs& aArgs) = 0;
  virtual void PrepareDestroy() {}
  virtual TnxHResult beeCreateInstance(const TGUID& aClassID, IInterface* aOuter, const TGUID& aInterfaceID,
                                       Ref<IInterface>& aInterface) {
    return nxE_NOINTERFACE;
  }
  void WriteDebugInfo(InxExceptionDataContainer& aContainer) override;

  TnxBaseEngineMonitor* Monitor() const { return beeMonitor; }
  TnxExtendableServerObject* ExtendableObject() const { return beeExtendableObject; }
  const TnxEngineActions& Actions() const { return beeActions; }

  // Links kept by the object's and the monitor's lists.
  TnxBaseEngineExtender* beeMonitorNext = nullptr;
  TnxBaseEngineExtender* beeMonitorPrev = nullptr;
  TnxBaseEngineExtender* beeExtendableObjectNext = nullptr;
  TnxBaseEngineExtender* beeExtendableObjectPrev = nullptr;

protected:
  TnxBaseEngineMonitor* beeMonitor;
  TnxExtendableServerObject* beeExtendableObject;
  TnxEngineActions beeActions;
};

// ---- The session lock ----------------------------------------------------------------------------

// One calling thread at a time per session, re-entrant for that thread; a second thread is
// refused at once (8455). A background task of the session that holds the lock for its whole run
// (the record count) enters with LockForTask: while it is inside, the session's other calls wait
// for it up to their thread's deadline and then get 10249, for the client did not make them
// collide. Another thread may cancel the current call (Failed(false)) or kill the session
// (Failed(true)): the cleanup then runs once, when no call is inside.
class TnxSimpleLock : public IInterface {
public:
  TnxSimpleLock(std::function<void()> aFailedCleanup, TnxSessionStats* aStats);
  ~TnxSimpleLock() override;
  TnxSimpleLock(const TnxSimpleLock&) = delete;
  TnxSimpleLock& operator=(const TnxSimpleLock&) = delete;

  void Lock();
  // Enters for a background task: waits (1 ms sleeps) while any call is inside, until aGiveUp is
  // set (13062) or the session fails. aAfterFirstTry runs once, after the first attempt, so that
  // the task's starter returns knowing whether the task is inside already.
  void LockForTask(const std::atomic<bool>& aGiveUp, const std::function<void()>& aAfterFirstTry);
  // Leaves the lock; the last exit of a cancelled call turns a 0 result into 15461.
  void Unlock(TnxErrorCode& aResult);
  void Failed(bool aPermanent, bool aWait);
  void SetFailedCleanupDone();
  bool IsFailedPermanent() const { return slFailedPermanent.load(); }
  bool IsFailed() const { return slFailed.load(); }
  // Id of the thread inside (0 = none) and its depth.
  std::uint32_t LockingThread() const { return slLockingThread.load(); }
  std::int32_t LockCount() const { return slLockCount.load(); }

  TnxExceptionHookInfo slExceptionHookInfo;

private:
  void AcquireSpin();
  void ReleaseSpin();
  // Takes the thread out again (a failed entry).
  void LeaveAfterFailedEntry();
  // Steps of Lock around taking the thread id: the failure checks before, the first entry after.
  void CheckNotFailed();
  void EnterTaken();
  // Another thread (aHolder) is inside: waits while it is a task and the deadline allows, and
  // returns holding the thread id; raises 8455 (an ordinary call inside) or 10249 (out of time).
  void WaitForTask(std::uint32_t aMe, std::uint32_t aHolder);
  [[noreturn]] void RaiseWithHookInfo(TnxErrorCode aCode);
  // The task's thread while a task holds or is about to take the lock (0 = none); set before
  // the task takes the thread id and cleared after it gives it back, so that a thread refused
  // by the id always finds the task's mark when the task is the holder.
  std::atomic<std::uint32_t> slTaskThread{0};

  TnxSessionStats* slStats;
  std::atomic<std::uint32_t> slLockingThread{0};
  std::atomic<std::int32_t> slLockCount{0};
  std::atomic<std::int32_t> slFailedSpinlock{0};
  std::atomic<bool>* slFailedFlag = nullptr;
  bool slFailedOrg = false;
  std::atomic<bool> slFailed{false};
  std::atomic<bool> slFailedPermanent{false};
  std::function<void()> slFailedCleanup;
  bool slFailedCleanedup = false;
  TnxOSEvent slFailedCleanupDone{true, false};
};

// Enters a session lock for a scope and leaves it with the scope's result.
class TnxSessionLockScope {
public:
  explicit TnxSessionLockScope(TnxSimpleLock* aLock) : FLock(aLock) {
    if (FLock) FLock->Lock();
  }
  ~TnxSessionLockScope() {
    TnxErrorCode dummy = 0;
    if (FLock) FLock->Unlock(dummy);
  }
  TnxSessionLockScope(const TnxSessionLockScope&) = delete;
  TnxSessionLockScope& operator=(const TnxSessionLockScope&) = delete;
  // Leaves now with the result (which the lock may change).
  TnxErrorCode Leave(TnxErrorCode aResult) {
    if (FLock) {
      FLock->Unlock(aResult);
      FLock = nullptr;
    }
    return aResult;
  }

private:
  TnxSimpleLock* FLock;
};

// ---- Objects with a time-out and the session lock -----------------------------------------------

class TnxAbstractTimeoutObject : public TnxExtendableServerObject {
  KORVI_NX_CLASS(TnxAbstractTimeoutObject, TnxExtendableServerObject)
public:
  // aLock: the session lock shared by all objects of the session (a session passes its own).
  TnxAbstractTimeoutObject(TnxExtendableServerObject* aParent, std::uint32_t aTimeout, Ref<TnxSimpleLock> aLock);

  std::uint32_t Timeout() const { return atoTimeout; }
  void SetTimeout(std::uint32_t aValue) { PutTimeout(aValue); }
  virtual void PutTimeout(std::uint32_t aValue) { atoTimeout = aValue; }
  TnxSimpleLock* SessionLock() const { return atoLock.get(); }
  const Ref<TnxSimpleLock>& SessionLockRef() const { return atoLock; }

  TnxErrorCode OptionClear(const std::string& aName) override;
  TnxErrorCode OptionSet(const std::string& aName, const std::string& aValue) override;
  TnxErrorCode OptionGet(const std::string& aName, std::string& aValue) override;
  TnxErrorCode OptionGetEffective(const std::string& aName, std::string& aValue) override;
  TnxErrorCode OptionList(TStringList& aList) override;
  TnxErrorCode OptionListEffective(TStringList& aList) override;
  TnxErrorCode Close() override;
  void WriteDebugInfo(InxExceptionDataContainer& aContainer) override;

protected:
  // Runs aWork inside the session lock; an exception becomes its code.
  TnxErrorCode atoLocked(const std::function<TnxErrorCode()>& aWork);

  std::uint32_t atoTimeout;
  Ref<TnxSimpleLock> atoLock;
};

// ---- Background-task handles ------------------------------------------------------------------------

class TnxAbstractTaskInfo : public TnxExtendableServerObject {
  KORVI_NX_CLASS(TnxAbstractTaskInfo, TnxExtendableServerObject)
public:
  explicit TnxAbstractTaskInfo(TnxAbstractSession* aSession);
  ~TnxAbstractTaskInfo() override;
  void PrepareDestroy() override;
  virtual TnxErrorCode GetStatus(bool& aCompleted, TnxTaskStatus& aStatus) = 0;
  virtual TnxErrorCode Cancel() = 0;
  TnxHResult CreateInstanceFor(const std::string& aName, const TGUID& aClassID, IInterface* aOuter,
                               const TGUID& aInterfaceID, Ref<IInterface>& aInterface) override;
  void WriteDebugInfo(InxExceptionDataContainer& aContainer) override;

  TnxAbstractTaskInfo* atiSessionPrev = nullptr;
  TnxAbstractTaskInfo* atiSessionNext = nullptr;
};

// Case-insensitive comparison of ASCII names (option, alias and path-part names).
bool nxSameText(const std::string& a, const std::string& b);

}  // namespace korvi
