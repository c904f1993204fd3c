#include "engine/base/nxllStateComponent.h"

#include <cmath>

#include "engine/base/nxllConvertException.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

const TnxState NextStates[4][4] = {
    {nxsInactive, nxsUnsupported, nxsStopped, nxsStopped},
    {nxsUnsupported, nxsUnsupported, nxsUnsupported, nxsUnsupported},
    {nxsInactive, nxsInactive, nxsStopped, nxsStarted},
    {nxsStopped, nxsStopped, nxsStopped, nxsStarted},
};

const TnxStateTransition Transitions[4][4] = {
    {nxstNone, nxstNone, nxstInitializing, nxstInvalid},
    {nxstInvalid, nxstNone, nxstInvalid, nxstInvalid},
    {nxstDeactivating, nxstInvalid, nxstNone, nxstStarting},
    {nxstInvalid, nxstInvalid, nxstStopping, nxstNone},
};

constexpr TnxResString SInvalidTransition{"Invalid state transition."};
constexpr TnxResString SComponentDisabled{"The Component is disabled."};
constexpr TnxResString SMustBeInactive{"This component must be inactive when performing this operation."};
constexpr TnxResString SMustBeInactiveOrStopped{
    "This component must be inactive or stopped when performing this operation."};
constexpr TnxResString SMustBeStarted{"This component must be started when performing this operation."};

class TnxLoggableComponentInfo : public TnxComponentInfo, public virtual InxLoggableComponentInfo31000 {
public:
  using TnxComponentInfo::TnxComponentInfo;
  bool GetLogEnabled() override {
    return WithComponent([](TnxComponent& c) { return static_cast<TnxLoggableComponent&>(c).EventLogEnabled(); }, false);
  }
  Ref<InxComponentInfo31000> GetEventLogInfo() override {
    return WithComponent(
        [](TnxComponent& c) {
          TnxBaseLog* log = static_cast<TnxLoggableComponent&>(c).EventLog();
          Ref<IInterface> info;
          if (log) log->nxcCreateInstance(nullptr, nxComponentInfoClassID, nullptr, info);
          return Ref<InxComponentInfo31000>(dynamic_cast<InxComponentInfo31000*>(info.get()));
        },
        Ref<InxComponentInfo31000>());
  }
};

class TnxStateComponentInfo : public TnxLoggableComponentInfo, public virtual InxStateComponentInfo31000 {
public:
  using TnxLoggableComponentInfo::TnxLoggableComponentInfo;
  TnxState GetState() override {
    return WithComponent([](TnxComponent& c) { return static_cast<TnxStateComponent&>(c).State(); }, nxsInactive);
  }
};

}  // namespace

std::string nxStateName(int aState) {
  static const char* const names[] = {"Inactive", "Unsupported", "Stopped", "Started"};
  return aState >= 0 && aState < 4 ? names[aState] : "";
}

std::string nxStateTransitionName(int aTransition) {
  static const char* const names[] = {"None", "Initializing", "Deactivating", "Starting", "Stopping", "Invalid"};
  return aTransition >= 0 && aTransition < 6 ? names[aTransition] : "";
}

TnxState nxNextState(TnxState aCurrent, TnxState aTarget) { return NextStates[aCurrent & 3][aTarget & 3]; }
TnxStateTransition nxStateTransition(TnxState aCurrent, TnxState aNext) { return Transitions[aCurrent & 3][aNext & 3]; }
bool nxIsUpwardTransition(TnxStateTransition aTransition) {
  return aTransition == nxstInitializing || aTransition == nxstStarting;
}

std::string nxUptimeText(TDateTime aElapsed) {
  if (aElapsed < 0) aElapsed = 0;
  double days = std::floor(aElapsed);
  return std::to_string(static_cast<long long>(days)) + "." + FormatDateTime("hh:nn:ss", aElapsed - days);
}

TnxStateComponent::TnxStateComponent(TnxComponent* aOwner) : TnxLoggableComponent(aOwner) {}

TnxStateComponent::~TnxStateComponent() {
  try {
    Close();
  } catch (...) {
    // A destructor cannot report; the descent to inactive swallows its own step failures.
  }
}

void TnxStateComponent::SetEnabled(bool aValue) {
  if (aValue == scEnabled) return;
  if (!aValue) SetActive(false);
  scEnabled = aValue;
}

void TnxStateComponent::SetActive(bool aValue) {
  if (aValue)
    SetState(nxsStarted);
  else if (scState != nxsUnsupported)
    SetState(nxsInactive);
}

void TnxStateComponent::SetActiveDesigntime(bool aValue) {
  scActiveDesigntime = aValue;
  if (Designing() && !Loading()) {
    struct Store {
      TnxStateComponent& C;
      ~Store() { C.scActiveDesigntime = C.Active(); }
    } store{*this};
    SetActive(aValue);
  }
}

void TnxStateComponent::SetActiveRuntime(bool aValue) {
  scActiveRuntime = aValue;
  if (!Designing() && !Loading()) {
    struct Store {
      TnxStateComponent& C;
      ~Store() { C.scActiveRuntime = C.Active(); }
    } store{*this};
    SetActive(aValue);
  }
}

void TnxStateComponent::SetState(TnxState aState) {
  if (aState == nxsStarted && scState != aState) scLastStartError.clear();
  TnxState prev = scState, next = scState;
  try {
    while (scState != aState) {
      prev = scState;
      next = nxNextState(scState, aState);
      TnxStateTransition saved = scStateTransition;
      scStateTransition = nxStateTransition(scState, next);
      scStateTransitionChanged(scStateTransition);
      bool leave = false;
      try {
        if (next == scState || !scStateChanging(scState, next)) {
          leave = true;
        } else {
          switch (scStateTransition) {
            case nxstNone:
              break;
            case nxstDeactivating:
              scDeactivate();
              break;
            case nxstStopping:
              scStop();
              break;
            case nxstInvalid:
              nxcRaise(SInvalidTransition);
            case nxstInitializing:
            case nxstStarting:
              if (!scEnabled) nxcRaise(SComponentDisabled);
              if (scStateTransition == nxstInitializing) {
                try {
                  scInitialize();
                } catch (...) {
                  scDeactivate();
                  throw;
                }
              } else {
                try {
                  scStart();
                } catch (...) {
                  scStop();
                  throw;
                }
              }
              break;
          }
          scState = next;
          scStateChanged(prev, scState);
          if (scState == nxsStopped) scStopped();
          if (scState == nxsStarted) scStarted();
        }
      } catch (...) {
        scStateTransition = saved;
        scStateTransitionChanged(saved);
        if (aState == nxsInactive) {
          // The descent goes on: the failed step is taken without its hooks' completion.
          scState = next;
          continue;
        }
        throw;
      }
      scStateTransition = saved;
      scStateTransitionChanged(saved);
      if (leave) return;
    }
  } catch (const Exception& e) {
    if (aState == nxsStarted) scLastStartError = e.Message();
    TnxErrorCode code = nxConvertException(e, nullptr, this);
    lcLog(Format("Error while changing state (%s -> %s): %s: %s", nxStateName(prev), nxStateName(next),
                 nxClassName(e), e.Message()),
          code, lpError, "default", 0, nxNoTimeBias);
    try {
      SetState(nxsInactive);
    } catch (...) {
    }
    throw;
  }
}

bool TnxStateComponent::scStateChanging(TnxState aFromState, TnxState aToState) {
  TnxStateChangeData data{aFromState, aToState};
  try {
    nxcNotifyDependents(nxnStateChanging, &data, nullptr);
  } catch (const EnxAbortStateChange&) {
    return false;
  }
  return true;
}

void TnxStateComponent::scStateChanged(TnxState aOldState, TnxState aNewState) {
  if (Designing())
    scActiveDesigntime = aNewState == nxsStarted;
  else
    scActiveRuntime = aNewState == nxsStarted;
  TnxStateChangeData data{aOldState, aNewState};
  nxcNotifyDependents(nxnStateChanged, &data, nullptr);
  if (OnStateChanged) OnStateChanged(*this);
  scStartTime = (aNewState == nxsStarted && aNewState != aOldState) ? Now() : 0;
}

void TnxStateComponent::scStateTransitionChanged(TnxStateTransition) {
  if (OnStateTransChanged) OnStateTransChanged(*this);
}

void TnxStateComponent::scFollowState(TnxStateComponent* aComponent, bool aBefore, TnxState aNewState,
                                      TnxState aOldState) {
  if (scStateTransition != nxstNone) return;  // in a transition of its own: breaks cycles
  TnxStateTransition other = nxStateTransition(aOldState, aNewState);
  if (other == nxstNone || other == nxstInvalid) return;
  if (scShouldFollowState(aComponent, aBefore, aNewState, other)) SetState(aNewState);
}

bool TnxStateComponent::scShouldFollowState(TnxStateComponent* aComponent, bool aBefore, TnxState aNewState,
                                            TnxStateTransition aOtherTransition) {
  if (!aBefore) return false;
  TnxStateTransition mine = nxStateTransition(scState, nxNextState(scState, aNewState));
  if (nxIsUpwardTransition(aOtherTransition)) return nxIsUpwardTransition(mine) && aComponent->scDependsOn(this);
  return !nxIsUpwardTransition(mine) && scDependsOn(aComponent);
}

void TnxStateComponent::scCheckInactive() {
  if (scState == nxsStopped || scState == nxsStarted) {
    if (Designing() || Updating() || (ComponentState() & csDestroying) || Loading())
      SetActive(false);
    else
      nxcRaise(SMustBeInactive);
  }
}

void TnxStateComponent::scCheckInactiveOrStopped() {
  if (scState == nxsStarted) {
    if (Designing() || Updating())
      SetState(nxsStopped);
    else
      nxcRaise(SMustBeInactiveOrStopped);
  }
}

void TnxStateComponent::scCheckStarted() {
  if (scState != nxsStarted && (Designing() || Updating())) SetActive(true);
  if (scState != nxsStarted) nxcRaise(SMustBeStarted);
}

void TnxStateComponent::SwitchToSavedActive() {
  if (scSavedActive != 0) SetActive(true);
  scSavedActive = 0;
}

void TnxStateComponent::Loaded() {
  if (Active()) return;
  if (Designing()) {
    try {
      SetActive(scActiveDesigntime);
    } catch (...) {
    }
  } else {
    SetActive(scActiveRuntime);
  }
}

void TnxStateComponent::WriteComponentInfo(InxExceptionDataContainer& aContainer, bool aFlag) {
  TnxLoggableComponent::WriteComponentInfo(aContainer, aFlag);
  aContainer.AddString("State", nxStateName(scState));
  aContainer.AddString("StateTransition", nxStateTransitionName(scStateTransition));
}

Ref<InxComponentInfo31000> TnxStateComponent::nxcCreateComponentInfo() {
  return Ref<InxComponentInfo31000>(new TnxStateComponentInfo(this));
}

void TnxStateComponent::nxcNotify(TnxComponent* aSender, TnxNotifyOp aOp, void* aData) {
  TnxLoggableComponent::nxcNotify(aSender, aOp, aData);
  if ((aOp == nxnStateChanging || aOp == nxnStateChanged) && aData && aSender != this) {
    if (auto* other = dynamic_cast<TnxStateComponent*>(aSender)) {
      auto* d = static_cast<TnxStateChangeData*>(aData);
      scFollowState(other, aOp == nxnStateChanging, static_cast<TnxState>(d->NewState & 3),
                    static_cast<TnxState>(d->OldState & 3));
    }
  }
}

void TnxStateComponent::GetConfigSettings(TnxBaseSettings& aSettings) {
  TnxLoggableComponent::GetConfigSettings(aSettings);
  for (const char* name : {"Active", "EventLogEnabled"}) {
    auto s = std::make_unique<TnxSetting>();
    s->SetSettingType(nxstBoolean);
    s->SetDefaultValue(TVariant("false"));
    s->SetName(name);
    s->SetPropertyName(name);
    aSettings.AddSetting(std::move(s));
  }
}

void TnxStateComponent::LoadConfig(TnxBaseComponentConfiguration& aConfig) {
  TnxLoggableComponent::LoadConfig(aConfig);
  TVariant v = aConfig.GetValue("EventLogEnabled", TVariant(EventLogEnabled()));
  if (!v.IsEmpty() && !v.IsNull()) SetEventLogEnabled(v.AsBoolean());
  TVariant a = aConfig.GetValue("Active", TVariant(static_cast<int>(scSavedActive)));
  if (!a.IsEmpty() && !a.IsNull()) scSavedActive = static_cast<std::uint8_t>(a.AsBoolean() ? 1 : 0);
}

void TnxStateComponent::SaveConfig(TnxBaseComponentConfiguration& aConfig) {
  TnxLoggableComponent::SaveConfig(aConfig);
  aConfig.SetValue("EventLogEnabled", TVariant(EventLogEnabled()));
  aConfig.SetValue("Active", TVariant(Active()));
}

void TnxStateComponent::SaveSettingsToStream(TnxWriter& aWriter) {
  TnxLoggableComponent::SaveSettingsToStream(aWriter);
  aWriter.WriteInteger(1);
  aWriter.WriteBoolean(EventLogEnabled());
  aWriter.WriteBoolean(Active());
}

void TnxStateComponent::LoadSettingsFromStream(TnxReader& aReader) {
  TnxLoggableComponent::LoadSettingsFromStream(aReader);
  if (aReader.ReadInteger() != 1) throw EnxComponentException(DBIERR_NX_INCOMPATIBLESTREAM);
  SetEventLogEnabled(aReader.ReadBoolean());
  scSavedActive = aReader.ReadBoolean() ? 1 : 0;
}

void TnxStateComponent::GetStatsCaptions(std::vector<std::string>& aList) {
  if (scHasUptimeStat()) aList.push_back("Uptime");
  if (scHasLastStartErrorStat()) aList.push_back("Last Start Error");
  TnxLoggableComponent::GetStatsCaptions(aList);
}

void TnxStateComponent::GetStatsValues(std::vector<std::string>& aList) {
  if (scHasUptimeStat()) aList.push_back(scStartTime != 0 ? nxUptimeText(Now() - scStartTime) : std::string());
  if (scHasLastStartErrorStat()) aList.push_back(scLastStartError);
  TnxLoggableComponent::GetStatsValues(aList);
}

}  // namespace korvi
