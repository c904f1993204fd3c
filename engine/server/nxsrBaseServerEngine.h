#pragma once
// The abstract server engine: a state component that keeps its sessions, counts its live
// sessions, databases, transaction contexts, cursors and statements, knows its engine monitors,
// converts exceptions raised for its objects into error codes and opens sessions. Engine monitors
// hear of every server object made and freed and may attach extenders to it. Session statistics
// count the calls, time and work of one session for the statistics tables.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxllList.h"
#include "engine/base/nxllStateComponent.h"
#include "engine/server/nxsrAbstractServer.h"
#include "rtl/DateTime.h"

namespace korvi {

class TnxBaseEngineMonitor;

// ---- Session statistics --------------------------------------------------------------------------

enum TnxSessionStatsCounter : std::uint8_t {
  sscCalls,
  sscStatements,
  sscTime,
  sscCycles,
  sscBlocksRead,
  sscBlocksWritten,
  sscTransCommit,
  sscTransRollback,
  sscTransNestedCommit,
  sscTransNestedRollback,
  sscTransDeadlock,
  sscTransCorrupted,
};
constexpr int nxSessionStatsCounterCount = 12;
using TnxSessionStatsCounters = std::array<std::int64_t, nxSessionStatsCounterCount>;

class TnxSessionStats : public TnxObject {
  KORVI_NX_CLASS(TnxSessionStats, TnxObject)
public:
  // Joins the process-wide list (newest first), which keeps it after its session is gone.
  static TnxSessionStats* Create(const std::string& aUserName, const std::string& aConnectedFrom);
  ~TnxSessionStats() override;

  // The newest statistics object, and the calling thread's current one (nil outside a session
  // that keeps statistics).
  static TnxSessionStats* Head();
  static TnxSessionStats* Current();
  // Adds aCount to the counter of the calling thread's current object.
  static void Count(TnxSessionStatsCounter aCounter, std::int64_t aCount = 1);

  // A copy of the counters with the time in milliseconds; takes in a call still running.
  TnxSessionStatsCounters Update();
  void assEnter();
  void assLeave();
  void assClose();

  TnxSessionStats* Next() const { return assNext; }
  std::int32_t SessionNumber() const { return assSessionNumber; }
  TDateTime Started() const { return assStarted; }
  TDateTime Closed() const { return assExtClosed; }
  const std::string& UserName() const { return assUserName; }
  const std::string& ConnectedFrom() const { return assConnectedFrom; }

private:
  TnxSessionStats(const std::string& aUserName, const std::string& aConnectedFrom);
  void LeaveLocked();

  TnxPadlock assLock;
  TnxSessionStats* assNext = nullptr;
  std::int32_t assSessionNumber = 0;
  TDateTime assStarted = 0;
  TDateTime assClosed = 0;
  std::string assUserName;
  std::string assConnectedFrom;
  std::uint32_t assCurrentThread = 0;
  std::int64_t assEnterTime = 0;         // monotonic nanoseconds at the start of the call
  std::int64_t assEnterThreadCycle = 0;  // thread CPU nanoseconds at the start of the call
  TnxSessionStatsCounters assCounters{};
  TDateTime assExtClosed = 0;
};

// ---- The abstract engine ---------------------------------------------------------------------------

class TnxBaseServerEngine : public TnxStateComponent {
  KORVI_NX_CLASS(TnxBaseServerEngine, TnxStateComponent)
public:
  explicit TnxBaseServerEngine(TnxComponent* aOwner = nullptr);
  ~TnxBaseServerEngine() override;

  // Opens a session with the engine's own version as the client's.
  TnxErrorCode SessionOpen(TnxAbstractSession*& aSession, const std::string& aUserName, const std::string& aPassword,
                           const std::string& aConnectedFrom, std::uint32_t aTimeout);
  virtual TnxErrorCode SessionOpenEx(TnxAbstractSession*& aSession, const std::string& aUserName,
                                     const std::string& aPassword, const std::string& aConnectedFrom,
                                     std::uint32_t aTimeout, std::uint32_t aClientVersion) = 0;
  virtual bool IsSecureServer() { return false; }

  // The engine-wide conversion of an exception into a code; the message becomes the thread's.
  virtual TnxErrorCode bseConvertException(const std::exception& aException, TnxAbstractServerObject* aObject);
  // Raises the engine's exception class with a code (and the thread's message for it).
  [[noreturn]] virtual void bseRaise(TnxErrorCode aErrorCode) = 0;
  virtual void bseExtendableObjectCreated(TnxExtendableServerObject* aObject);
  virtual void bseExtendableObjectDestroyed(TnxExtendableServerObject* aObject);
  virtual TGUID FetchServerGuid() = 0;
  virtual std::string FetchServerName() = 0;
  virtual TnxHResult bseCreateInstanceFor(TnxAbstractSession* aSession, const std::string& aName,
                                          const TGUID& aClassID, IInterface* aOuter, const TGUID& aInterfaceID,
                                          Ref<IInterface>& aInterface);
  virtual void bseLastSessionClosed() {}
  virtual bool bseSessionStatsEnabled() { return false; }

  TGUID ServerGuid() { return FetchServerGuid(); }
  std::string ServerName() { return FetchServerName(); }

  std::int32_t SessionCount() const { return bseSessionCount.load(); }
  std::int32_t DatabaseCount() const { return bseDatabaseCount.load(); }
  std::int32_t TransContextCount() const { return bseTransContextCount.load(); }
  std::int32_t CursorCount() const { return bseCursorCount.load(); }
  std::int32_t StatementCount() const { return bseStatementCount.load(); }

  void GetStatsCaptions(std::vector<std::string>& aList) override;
  void GetStatsValues(std::vector<std::string>& aList) override;
  void WriteComponentInfo(InxExceptionDataContainer& aContainer, bool aFlag) override;
  void nxcAddDependent(TnxComponent* aComponent) override;
  void nxcRemoveDependent(TnxComponent* aComponent) override;
  void scStop() override;

  // The session list, changed by the sessions themselves.
  void bseAddSession(TnxAbstractSession* aSession);
  // Answers whether the list became empty.
  bool bseRemoveSession(TnxAbstractSession* aSession);

  // Live objects, changed atomically by the objects.
  std::atomic<std::int32_t> bseSessionCount{0};
  std::atomic<std::int32_t> bseDatabaseCount{0};
  std::atomic<std::int32_t> bseTransContextCount{0};
  std::atomic<std::int32_t> bseCursorCount{0};
  std::atomic<std::int32_t> bseStatementCount{0};

protected:
  TnxPadlock bseSessionsPadlock;
  TnxAbstractSession* bseSessionsHead = nullptr;
  TnxAbstractSession* bseSessionsTail = nullptr;
  // The attached monitors, read under a multi-reader lock.
  TnxInternalReadWritePortal bseMonitorsPortal;
  std::vector<TnxBaseEngineMonitor*> bseMonitors;
};

// ---- Engine monitors ----------------------------------------------------------------------------------

class TnxBaseEngineMonitor : public TnxStateComponent {
  KORVI_NX_CLASS(TnxBaseEngineMonitor, TnxStateComponent)
public:
  explicit TnxBaseEngineMonitor(TnxComponent* aOwner = nullptr);
  ~TnxBaseEngineMonitor() override;

  TnxBaseServerEngine* ServerEngine() const { return bemServerEngine; }
  virtual void PutServerEngine(TnxBaseServerEngine* aValue);
  void SetServerEngine(TnxBaseServerEngine* aValue) { PutServerEngine(aValue); }

  // A monitor makes its extenders for the object here.
  virtual void ExtendableObjectCreated(TnxExtendableServerObject* aExtendableObject) {}
  virtual void ExtendableObjectDestroyed(TnxExtendableServerObject* aExtendableObject) {}
  virtual void bemServerEngineStarted() {}
  virtual void bemServerEngineStopping() {}

  void nxcNotify(TnxComponent* aSender, TnxNotifyOp aOp, void* aData) override;
  bool scDependsOn(TnxComponent* aComponent) override;
  void scFollowState(TnxStateComponent* aComponent, bool aBefore, TnxState aNewState, TnxState aOldState) override;
  void scStop() override;

  // The extenders this monitor made (changed by the extenders).
  void bemAddExtender(TnxBaseEngineExtender* aExtender);
  void bemRemoveExtender(TnxBaseEngineExtender* aExtender);
  std::int32_t ExtenderCount();

protected:
  TnxBaseServerEngine* bemServerEngine = nullptr;
  TnxPadlock bemExtendersLock;
  TnxBaseEngineExtender* bemExtendersHead = nullptr;
  TnxBaseEngineExtender* bemExtendersTail = nullptr;
};

}  // namespace korvi
