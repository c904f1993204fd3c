#pragma once
// Components with an activity state (inactive, unsupported, stopped, started) that change it
// only through a fixed table of transitions, with hooks, notifications before and after each
// step, following of the components they depend on, configuration, settings and statistics.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/nxllComponent.h"
#include "rtl/DateTime.h"

namespace korvi {

enum TnxState : std::uint8_t { nxsInactive = 0, nxsUnsupported = 1, nxsStopped = 2, nxsStarted = 3 };
enum TnxStateTransition : std::uint8_t {
  nxstNone = 0,
  nxstInitializing = 1,
  nxstDeactivating = 2,
  nxstStarting = 3,
  nxstStopping = 4,
  nxstInvalid = 5,
};

std::string nxStateName(int aState);
std::string nxStateTransitionName(int aTransition);
TnxState nxNextState(TnxState aCurrent, TnxState aTarget);
TnxStateTransition nxStateTransition(TnxState aCurrent, TnxState aNext);
bool nxIsUpwardTransition(TnxStateTransition aTransition);

KORVI_NX_EXCEPTION(EnxStateComponentException, EnxLoggableComponentException)

// Raised by a dependent to refuse a state change; ends the change silently.
class EnxAbortStateChange : public EAbort {
public:
  EnxAbortStateChange() : EAbort("State change refused") {}
};

// The two state bytes of a state notification, old state first.
struct TnxStateChangeData {
  std::uint8_t OldState;
  std::uint8_t NewState;
};

class InxLoggableComponentInfo31000 : public virtual IInterface {
public:
  virtual bool GetLogEnabled() = 0;
  virtual Ref<InxComponentInfo31000> GetEventLogInfo() = 0;
};

class InxStateComponentInfo31000 : public virtual IInterface {
public:
  virtual TnxState GetState() = 0;
};

class TnxStateComponent : public TnxLoggableComponent {
  KORVI_NX_CLASS(TnxStateComponent, TnxLoggableComponent)
  KORVI_NX_COMPONENT_EXCEPTION(EnxStateComponentException)
public:
  explicit TnxStateComponent(TnxComponent* aOwner = nullptr);
  // Derived components close themselves in their own destructors so that their hooks run;
  // this one closes what is left with the base hooks.
  ~TnxStateComponent() override;

  // 1 - 6.
  bool Enabled() const { return scEnabled; }
  virtual void SetEnabled(bool aValue);
  virtual bool Active() const { return scState == nxsStopped || scState == nxsStarted; }
  virtual void SetActive(bool aValue);
  bool Connected() const { return Active(); }
  void SetConnected(bool aValue) { SetActive(aValue); }
  bool ActiveDesigntime() const { return scActiveDesigntime; }
  virtual void SetActiveDesigntime(bool aValue);
  bool ActiveRuntime() const { return scActiveRuntime; }
  virtual void SetActiveRuntime(bool aValue);
  TnxState State() const { return scState; }
  virtual void SetState(TnxState aState);
  TnxStateTransition StateTransition() const { return scStateTransition; }
  TDateTime StartTime() const { return scStartTime; }
  std::uint8_t SavedActive() const { return scSavedActive; }
  void SetSavedActive(std::uint8_t aValue) { scSavedActive = aValue; }
  const std::string& LastStartError() const { return scLastStartError; }
  void SetLastStartError(const std::string&) {}

  // 7 - 25.
  virtual void scFollowState(TnxStateComponent* aComponent, bool aBefore, TnxState aNewState, TnxState aOldState);
  virtual bool scShouldFollowState(TnxStateComponent* aComponent, bool aBefore, TnxState aNewState,
                                   TnxStateTransition aOtherTransition);
  virtual bool scDependsOn(TnxComponent* aComponent) { return false; }
  virtual void scCheckInactive();
  virtual void scCheckInactiveOrStopped();
  virtual void scCheckStarted();
  virtual void scInitialize() {}
  virtual void scDeactivate() {}
  virtual void scStart() {}
  virtual void scStop() {}
  virtual void scStarted() {}
  virtual void scStopped() {}
  virtual bool scStateChanging(TnxState aFromState, TnxState aToState);
  virtual void scStateChanged(TnxState aOldState, TnxState aNewState);
  virtual void scStateTransitionChanged(TnxStateTransition aTransition);
  virtual bool scHasUptimeStat() { return false; }
  virtual bool scHasLastStartErrorStat() { return false; }
  virtual bool UIStateVisible() { return true; }
  virtual void SwitchToSavedActive();

  void Open() { SetActive(true); }
  void Connect() { SetActive(true); }
  void Close() { SetActive(false); }
  // The host's after-loading step.
  virtual void Loaded();

  std::function<void(TnxStateComponent&)> OnStateChanged;
  std::function<void(TnxStateComponent&)> OnStateTransChanged;

  void WriteComponentInfo(InxExceptionDataContainer& aContainer, bool aFlag) override;
  Ref<InxComponentInfo31000> nxcCreateComponentInfo() override;
  void nxcNotify(TnxComponent* aSender, TnxNotifyOp aOp, void* aData) override;
  void GetConfigSettings(TnxBaseSettings& aSettings) override;
  void LoadConfig(TnxBaseComponentConfiguration& aConfig) override;
  void SaveConfig(TnxBaseComponentConfiguration& aConfig) override;
  void SaveSettingsToStream(TnxWriter& aWriter) override;
  void LoadSettingsFromStream(TnxReader& aReader) override;
  void GetStatsCaptions(std::vector<std::string>& aList) override;
  void GetStatsValues(std::vector<std::string>& aList) override;

private:
  TDateTime scStartTime = 0;
  std::uint8_t scSavedActive = 0;
  bool scEnabled = true;
  bool scActiveRuntime = false;
  bool scActiveDesigntime = false;
  TnxState scState = nxsInactive;
  TnxStateTransition scStateTransition = nxstNone;
  std::string scLastStartError;
};

// Text of an elapsed time: whole days, ".", then "hh:mm:ss".
std::string nxUptimeText(TDateTime aElapsed);

}  // namespace korvi
