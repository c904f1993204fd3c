#pragma once
// The bases of the engine's long-lived objects: TnxPersistent for descriptors and engines, and
// TnxComponent for components (server engine, SQL engine, transports, logs, monitors) with their
// dependents, notifications, graph walks, broadcasts, statistics, configuration settings,
// settings streams, component information and exception data. Also the registerable
// component, the event log and the loggable component.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/base/nxllException.h"
#include "engine/base/nxllExceptionData.h"
#include "engine/base/nxllList.h"
#include "engine/base/nxllStreams.h"
#include "engine/base/nxllUtils.h"
#include "engine/base/nxllTypes.h"
#include "rtl/Variant.h"

namespace korvi {

class TnxComponent;

// Whether debug information carries the object's identifier, and statistics. Both on.
extern std::atomic<bool> nxDebugInfoIncludesSelf;
extern std::atomic<bool> nxDebugInfoIncludesStats;

// The process-wide registry of classes by name (FindClassRecursive looks here).
void nxRegisterClass(const TnxClass& aClass);
void nxUnregisterClass(const TnxClass& aClass);
const TnxClass* nxFindClass(const std::string& aName);

// ---- Lifetime monitor ---------------------------------------------------------------------------

class InxLifetimeMonitorRef : public virtual IInterface {
public:
  virtual bool IsAlive() const = 0;
};

class TnxLifetimeMonitor : public InxLifetimeMonitorRef {
public:
  bool IsAlive() const override { return FAlive.load(); }
  void ObjectDied() { FAlive.store(false); }

private:
  std::atomic<bool> FAlive{true};
};

// ---- TnxPersistent ------------------------------------------------------------------------------

class TnxPersistent : public TnxObject, public InxExceptionData {
  KORVI_NX_CLASS(TnxPersistent, TnxObject)
public:
  TnxPersistent() = default;
  TnxPersistent(const TnxPersistent&) : TnxObject() {}
  TnxPersistent& operator=(const TnxPersistent&) { return *this; }
  ~TnxPersistent() override;

  // "SelfPtr" (the object's identifier in the handle table, never its address) and "ClassName".
  virtual void WriteDebugInfo(InxExceptionDataContainer& aContainer);
  void WriteExceptionData(InxExceptionDataContainer& aContainer, bool aFlag) override { WriteDebugInfo(aContainer); }
  // The identifier that names this object to the outside (registered on first use).
  std::uint32_t HandleID();

private:
  std::atomic<std::uint32_t> FHandleID{0};
};

class TnxLifetimeTrackedPersistent : public TnxPersistent {
  KORVI_NX_CLASS(TnxLifetimeTrackedPersistent, TnxPersistent)
public:
  ~TnxLifetimeTrackedPersistent() override;
  Ref<InxLifetimeMonitorRef> GetLifetimeMontior();

private:
  std::atomic<TnxLifetimeMonitor*> ltpLifetimeMonitor{nullptr};
};

// ---- Configuration settings ---------------------------------------------------------------------

enum TnxSettingType {
  nxstString, nxstInteger, nxstBoolean, nxstStream, nxstList, nxstThreadPriority, nxstSingleOption,
  nxstMultiOption, nxstAliases, nxstUsers, nxstExtended, nxstPasswordString, nxstCaption, nxstMemo,
  nxstPasswordMemo,
};

class TnxBaseSetting : public TnxObject {
  KORVI_NX_CLASS(TnxBaseSetting, TnxObject)
public:
  bool EnforceValues() const { return fEnforceValues; }
  void SetEnforceValues(bool v) { fEnforceValues = v; }
  const TVariant& DefaultValue() const { return fDefaultValue; }
  void SetDefaultValue(const TVariant& v) { fDefaultValue = v; }
  const TVariant& Min() const { return fMin; }
  void SetMin(const TVariant& v) { fMin = v; }
  const TVariant& Max() const { return fMax; }
  void SetMax(const TVariant& v) { fMax = v; }
  const std::string& ValueList() const { return fValueList; }
  void SetValueList(const std::string& v) { fValueList = v; }
  const std::string& PropertyName() const { return fPropertyName; }
  void SetPropertyName(const std::string& v) { fPropertyName = v; }
  const std::string& Name() const { return fName; }
  void SetName(const std::string& v) { fName = v; }
  const std::string& Hint() const { return fHint; }
  void SetHint(const std::string& v) { fHint = v; }
  TnxSettingType SettingType() const { return fSettingType; }
  void SetSettingType(TnxSettingType v) { fSettingType = v; }
  bool HideFromGUI() const { return fHideFromGUI; }
  void SetHideFromGUI(bool v) { fHideFromGUI = v; }
  bool NotQueryable() const { return fNotQueryable; }
  void SetNotQueryable(bool v) { fNotQueryable = v; }
  // The label when set; otherwise the name with a blank before every inner upper-case letter.
  std::string _Label() const;
  void SetLabel(const std::string& v) { fLabel = v; }

protected:
  bool fEnforceValues = false;
  TVariant fDefaultValue;
  TVariant fMin;
  TVariant fMax;
  std::string fValueList;
  std::string fPropertyName;
  std::string fName;
  std::string fHint;
  TnxSettingType fSettingType = nxstString;
  std::string fLabel;
  bool fHideFromGUI = false;
  bool fNotQueryable = false;
};

// The concrete setting of the engine's components.
class TnxSetting : public TnxBaseSetting {
  KORVI_NX_CLASS(TnxSetting, TnxBaseSetting)
public:
  // Copies everything but Min and Max (the label through its reader).
  void Assign(const TnxBaseSetting& aSource);
};

// A list of settings; the stores behind it belong to the configuration front ends.
class TnxBaseSettings : public TnxObject {
public:
  virtual TnxBaseSetting* GetSetting(int aIndex) = 0;
  virtual void SetSetting(int aIndex, std::unique_ptr<TnxBaseSetting> aSetting) = 0;
  virtual int Count() const = 0;
  virtual TnxBaseSetting* AddSetting(std::unique_ptr<TnxBaseSetting> aSetting) = 0;
  virtual void RemoveSetting(int aIndex) = 0;
};

class TnxBaseServerConfiguration;

class TnxBaseComponentConfiguration : public TnxObject {
public:
  explicit TnxBaseComponentConfiguration(TnxBaseServerConfiguration* aConfig) : fConfig(aConfig) {}
  TnxBaseServerConfiguration* Config() const { return fConfig; }
  virtual void SetValueStream(const std::string& aName, TStream& aStream) {}
  virtual void GetValueStream(const std::string& aName, TStream& aStream) {}
  virtual void SetValue(const std::string& aName, const TVariant& aValue) {}
  virtual TVariant GetValue(const std::string& aName, const TVariant& aDefault) { return TVariant(); }

private:
  TnxBaseServerConfiguration* fConfig;
};

class TnxBaseServerConfiguration : public TnxObject {
public:
  explicit TnxBaseServerConfiguration(const std::string& aFileName) : fFileName(aFileName) {}
  bool ReportErrors() const { return fReportErrors; }
  void SetReportErrors(bool v) { fReportErrors = v; }
  const std::string& FileName() const { return fFileName; }
  std::vector<std::string>& Errors() { return fConfigErrors; }
  virtual void EnsureComponentConfiguration(const std::string& aComponent, TnxBaseSettings& aSettings) = 0;
  virtual TnxBaseComponentConfiguration* GetComponentConfiguration(const std::string& aComponent) = 0;
  virtual void Save() = 0;

private:
  bool fReportErrors = false;
  std::string fFileName;
  std::vector<std::string> fConfigErrors;
};

// ---- Notifications ------------------------------------------------------------------------------

using TnxNotifyOp = std::uint8_t;
constexpr TnxNotifyOp nxnDestroying = 1;
constexpr TnxNotifyOp nxnStateChanging = 4;
constexpr TnxNotifyOp nxnStateChanged = 5;
constexpr TnxNotifyOp nxnIterate = 6;
constexpr TnxNotifyOp nxnBroadcast = 9;

class TnxIterationList;

struct TnxIterationData {
  TnxIterationList* IteratonList = nullptr;
  TnxFastStringListIC IgnoreIterateClasses;
  // The components already met, by identity (two components may share a display name).
  std::set<const TnxComponent*> Visited;
  virtual ~TnxIterationData() = default;
};

struct TnxBroadcastData : public TnxIterationData {
  TnxComponent* bdSender = nullptr;
  TnxNotifyOp bdNotifyOp = 0;
  void* bdParam = nullptr;
};

// Components ordered by display name, compared without regard to case.
class TnxIterationList : public TnxSortedList {
public:
  TnxIterationList() = default;
  int Compare(void* aItem1, void* aItem2) const override;
  std::int32_t AddData(void* aItem, void* aData) override;
  // Whether a component is wanted in the list; every one in the base.
  virtual bool Filter(TnxComponent* aComponent) { return true; }
  TnxComponent* Items(int i) const { return static_cast<TnxComponent*>(blGet(i)); }
  virtual void LoadSetttingsFromStream(TnxReader& aReader);
  virtual void SaveSettingsToStream(TnxWriter& aWriter);
};

using TnxIterationListFactory = std::function<std::unique_ptr<TnxIterationList>()>;

// ---- Component information ----------------------------------------------------------------------

class InxComponentInfo31000 : public virtual IInterface {
public:
  virtual std::string GetClassName() = 0;
  virtual std::string GetName() = 0;
  virtual std::string GetDisplayName() = 0;
  virtual std::string GetDisplayCategory() = 0;
  virtual TnxStringArray GetStatsCaptions() = 0;
  virtual TnxStringArray GetStatsValues() = 0;
};

class InxComponentInfoDisconnect : public virtual IInterface {
public:
  virtual void DisconnectComponent() = 0;
};

class TnxComponentInfo : public virtual InxComponentInfo31000, public virtual InxComponentInfoDisconnect {
public:
  explicit TnxComponentInfo(TnxComponent* aComponent) : ciComponent(aComponent) {}
  std::string GetClassName() override;
  std::string GetName() override;
  std::string GetDisplayName() override;
  std::string GetDisplayCategory() override;
  TnxStringArray GetStatsCaptions() override;
  TnxStringArray GetStatsValues() override;
  // Once disconnected (its component gone) it answers empty values and never reaches it.
  void DisconnectComponent() override;

protected:
  template <class F, class R>
  R WithComponent(F&& f, R aDefault) {
    std::lock_guard<std::mutex> lock(FLock);
    return ciComponent ? f(*ciComponent) : aDefault;
  }
  std::mutex FLock;
  TnxComponent* ciComponent;
};

// {9A00537F-49C8-456A-8770-E2143749D2FC}
constexpr TGUID nxComponentInfoClassID{0x9A00537F, 0x49C8, 0x456A, {0x87, 0x70, 0xE2, 0x14, 0x37, 0x49, 0xD2, 0xFC}};
constexpr std::int32_t nxS_OK = 0;

// ---- EnxComponentException ----------------------------------------------------------------------

// The text naming a component in messages: its name, "<unnamed %s instance>", "<nil pointer>".
std::string nxComponentText(const TnxComponent* aComponent);

class EnxComponentException : public EnxBaseException {
public:
  using EnxBaseException::EnxBaseException;  // the base forms name no component
  EnxComponentException(const TnxComponent* aComponent, const std::string& aMsg);
  EnxComponentException(const TnxComponent* aComponent, const std::string& aMsg, const TVarRecs& aArgs);
  EnxComponentException(const TnxComponent* aComponent, TnxResString aMsgRes);
  EnxComponentException(const TnxComponent* aComponent, TnxResString aMsgRes, const TVarRecs& aArgs);
  EnxComponentException(const TnxComponent* aComponent, TnxErrorCode aErrorCode);
  EnxComponentException(const TnxComponent* aComponent, TnxErrorCode aErrorCode, const std::string& aAltMsg);
  EnxComponentException(const TnxComponent* aComponent, TnxErrorCode aErrorCode, const std::string& aAltMsg,
                        const TVarRecs& aArgs);
  EnxComponentException(const TnxComponent* aComponent, TnxErrorCode aErrorCode, TnxResString aAltMsgRes);
  EnxComponentException(const TnxComponent* aComponent, TnxErrorCode aErrorCode, TnxResString aAltMsgRes,
                        const TVarRecs& aArgs);

private:
  void nxBuildComponentMessage(const TnxComponent* aComponent);
};

KORVI_NX_EXCEPTION(EnxRegisterableComponentException, EnxComponentException)
KORVI_NX_EXCEPTION(EnxBaseLogException, EnxRegisterableComponentException)
KORVI_NX_EXCEPTION(EnxLoggableComponentException, EnxRegisterableComponentException)

// Declares the exception class a component raises (nxcExceptionClass).
#define KORVI_NX_COMPONENT_EXCEPTION(ExceptionCls)                                                 \
public:                                                                                           \
  using ExceptionType = ExceptionCls;                                                             \
  [[noreturn]] void nxcThrow(TnxErrorCode aErrorCode, const std::string* aMsg) const override {   \
    if (aMsg && aErrorCode == 0) throw ExceptionCls(this, *aMsg);                                 \
    if (aMsg) throw ExceptionCls(this, aErrorCode, *aMsg);                                        \
    throw ExceptionCls(this, aErrorCode);                                                         \
  }

// ---- TnxComponent -------------------------------------------------------------------------------

enum TnxComponentStateFlag : std::uint32_t {
  csLoading = 1,
  csDesigning = 2,
  csUpdating = 4,
  csDestroying = 8,
};

class TnxComponent : public TnxObject, public InxExceptionData {
  KORVI_NX_CLASS(TnxComponent, TnxObject)
public:
  using ExceptionType = EnxComponentException;

  explicit TnxComponent(TnxComponent* aOwner = nullptr);
  ~TnxComponent() override;
  TnxComponent(const TnxComponent&) = delete;
  TnxComponent& operator=(const TnxComponent&) = delete;

  // The platform component's part: name, owner and state flags (a host without a design mode
  // leaves the flags clear).
  const std::string& Name() const { return FName; }
  void SetName(const std::string& aName) { FName = aName; }
  TnxComponent* Owner() const { return FOwner; }
  std::uint32_t ComponentState() const { return FComponentState; }
  void SetComponentState(std::uint32_t aFlags) { FComponentState = aFlags; }
  bool Designing() const { return FComponentState & csDesigning; }
  bool Loading() const { return FComponentState & csLoading; }
  bool Updating() const { return FComponentState & csUpdating; }

  std::string Version() const;
  void SetVersion(const std::string&) {}
  std::string DisplayName() const;
  void SetDisplayName(const std::string& aValue) { nxcDisplayName = aValue; }
  bool DisplayNameStored() const;
  const std::string& DisplayCategory() const { return nxcDisplayCategory; }
  void SetDisplayCategory(const std::string& aValue) { nxcDisplayCategory = aValue; }
  std::function<void(TnxComponent&)> OnSettingsLoaded;

  // 1. The exception-data operation.
  virtual void WriteComponentInfo(InxExceptionDataContainer& aContainer, bool aFlag);
  void WriteExceptionData(InxExceptionDataContainer& aContainer, bool aFlag) override {
    WriteComponentInfo(aContainer, aFlag);
  }
  // 2.
  virtual Ref<InxComponentInfo31000> nxcCreateComponentInfo();
  // 3. Raises this component's exception class (nxcExceptionClass).
  [[noreturn]] virtual void nxcThrow(TnxErrorCode aErrorCode, const std::string* aMsg) const;
  // 4, 5.
  void nxcCheck(TnxErrorCode aErrorCode) const;
  [[noreturn]] void nxcRaise(TnxErrorCode aErrorCode) const {
    nxcThrow(aErrorCode, nullptr);
    __builtin_unreachable();
  }
  [[noreturn]] void nxcRaise(const std::string& aMsg) const {
    nxcThrow(0, &aMsg);
    __builtin_unreachable();
  }
  [[noreturn]] void nxcRaise(const std::string& aMsg, const TVarRecs& aArgs) const;
  [[noreturn]] void nxcRaise(TnxResString aMsgRes) const;
  [[noreturn]] void nxcRaise(TnxResString aMsgRes, const TVarRecs& aArgs) const;
  [[noreturn]] void nxcRaise(TnxErrorCode aErrorCode, TnxResString aAltMsgRes) const;
  [[noreturn]] void nxcRaise(TnxErrorCode aErrorCode, TnxResString aAltMsgRes, const TVarRecs& aArgs) const;
  // 6 - 10.
  virtual void nxcAddDependent(TnxComponent* aComponent);
  virtual void nxcRemoveDependent(TnxComponent* aComponent);
  virtual void nxcNotify(TnxComponent* aSender, TnxNotifyOp aOp, void* aData);
  virtual void nxcNotifyDependents(TnxNotifyOp aOp, void* aData, TnxComponent* aExcept);
  virtual void nxcBroadcast(TnxNotifyOp aOp, void* aParam, const std::vector<std::string>& aIgnoreClasses);
  // 11 - 24.
  virtual void LoadConfig(TnxBaseComponentConfiguration& aConfig) {}
  virtual bool Supported() { return true; }
  virtual const TnxClass* FindClassRecursive(const std::string& aSuffix) const;
  virtual bool UISettingsVisible() { return true; }
  virtual bool UIStatsVisible();
  virtual void GetStatsCaptions(std::vector<std::string>& aList) {}
  virtual void GetStatsValues(std::vector<std::string>& aList) {}
  virtual void ClearStats() {}
  virtual std::string GetDisplayOnlyValue(const std::string& aValueName) { return "(not implemented)"; }
  virtual void GetConfigSettings(TnxBaseSettings& aSettings) {}
  virtual void SaveConfig(TnxBaseComponentConfiguration& aConfig) {}
  virtual void LoadSettingsFromStream(TnxReader& aReader);
  virtual void SaveSettingsToStream(TnxWriter& aWriter);
  virtual std::int32_t nxcCreateInstance(void* aSession, const TGUID& aClassID, void* aOuter,
                                         Ref<IInterface>& aInterface);

  void DoLoadConfig(TnxBaseComponentConfiguration& aConfig);
  std::unique_ptr<TnxIterationList> IterateDependents(const TnxIterationListFactory& aFactory = nullptr);
  std::unique_ptr<TnxIterationList> IterateDependentsEx(const std::vector<std::string>& aIgnoreClasses,
                                                        const TnxIterationListFactory& aFactory = nullptr);
  void nxcLinkMutually(TnxComponent* aComponent);
  void nxcUnlinkMutually(TnxComponent* aComponent);
  Ref<InxComponentInfo31000> nxcGetComponentInfo();
  void WriteStatsInfo(InxExceptionDataContainer& aContainer);
  // The identifier naming this component to the outside: a handle, never its address.
  std::uint32_t GetComponentID();
  // The component of an identifier; an unknown one raises EConvertError "Invalid class typecast".
  static TnxComponent* LookupByComponentID(std::uint32_t aID);
  Ref<InxLifetimeMonitorRef> GetLifetimeMontior();

  bool IsDependent(const TnxComponent* aComponent);
  int DependentCount();
  bool Destroying() const { return nxcDestroying; }

protected:
  // The dependents list; its padlock is the lock of a log's Enabled flag too.
  TnxListPadlock& DependentList() { return *nxcDependentList; }

private:
  std::string FName;
  TnxComponent* FOwner;
  std::uint32_t FComponentState = 0;
  std::atomic<TnxLifetimeMonitor*> nxcLifetimeMonitor{nullptr};
  std::mutex FInfoLock;
  Ref<InxComponentInfo31000> nxcComponentInfo;
  std::unique_ptr<TnxListPadlock> nxcDependentList;
  bool nxcDestroying = false;
  std::string nxcDisplayName;
  std::string nxcDisplayCategory;
  std::atomic<std::uint32_t> FHandleID{0};
};

// A count with the thousands separators of the current settings and no decimals.
std::string nxFormatCountText(std::int64_t aValue);

// ---- Registerable component ---------------------------------------------------------------------

class TnxRegisterableComponent : public TnxComponent {
  KORVI_NX_CLASS(TnxRegisterableComponent, TnxComponent)
  KORVI_NX_COMPONENT_EXCEPTION(EnxRegisterableComponentException)
public:
  using TnxComponent::TnxComponent;

  // Adds (class name, class); a second registration of the name raises the class's exception.
  template <class Cls>
  static void RegisterComponentClass() {
    if (!AddClass(Cls::StaticClass()))
      throw typename Cls::ExceptionType(static_cast<const TnxComponent*>(nullptr),
                                        std::string("The class \"%s\" is already registered"),
                                        TVarRecs{Cls::StaticClass().Name});
  }
  template <class Cls>
  static void UnregisterComponentClass() {
    RemoveClass(Cls::StaticClass());
  }
  static const TnxClass* FindRegisteredClass(const std::string& aClassName);
  // (name, class) of every registered class that is aBase or derives from it, sorted by name.
  static void GetRegisteredClasses(std::vector<std::pair<std::string, const TnxClass*>>& aList, const TnxClass& aBase);
  static bool RegistryExists();

private:
  static bool AddClass(const TnxClass& aClass);
  static void RemoveClass(const TnxClass& aClass);
};

// ---- Event log ----------------------------------------------------------------------------------

enum TnxLogPriority { lpDebug, lpInfo, lpWarn, lpError, lpFatal };

constexpr std::int32_t nxNoTimeBias = 268435455;

class TnxBaseLog : public TnxRegisterableComponent {
  KORVI_NX_CLASS(TnxBaseLog, TnxRegisterableComponent)
  KORVI_NX_COMPONENT_EXCEPTION(EnxBaseLogException)
public:
  using TnxRegisterableComponent::TnxRegisterableComponent;
  bool Enabled();
  virtual void SetEnabled(bool aValue);
  virtual void Clear() {}
  virtual void Flush() {}
  virtual void WriteBlock(const std::string& S, const void* Buf, std::int32_t BufLen, std::uint32_t aMsgNumber,
                          TnxLogPriority aPriority, const std::string& aCategory, TDateTime aWhen,
                          std::int32_t aWhenBias) = 0;
  virtual void WriteString(const std::string& aMsg, std::uint32_t aMsgNumber, TnxLogPriority aPriority,
                           const std::string& aCategory, TDateTime aWhen, std::int32_t aWhenBias) = 0;
  virtual void WriteString(const std::string& aMsg, const TVarRecs& aArgs, std::uint32_t aMsgNumber,
                           TnxLogPriority aPriority, const std::string& aCategory, TDateTime aWhen,
                           std::int32_t aWhenBias) {
    WriteString(FormatV(aMsg, aArgs), aMsgNumber, aPriority, aCategory, aWhen, aWhenBias);
  }
  virtual void WriteStrings(const std::vector<std::string>& Msgs, std::uint32_t aMsgNumber, TnxLogPriority aPriority,
                            const std::string& aCategory, TDateTime aWhen, std::int32_t aWhenBias) = 0;

private:
  std::atomic<bool> blEnabled{false};
};

class TnxLoggableComponent : public TnxRegisterableComponent {
  KORVI_NX_CLASS(TnxLoggableComponent, TnxRegisterableComponent)
  KORVI_NX_COMPONENT_EXCEPTION(EnxLoggableComponentException)
public:
  using TnxRegisterableComponent::TnxRegisterableComponent;
  ~TnxLoggableComponent() override;
  virtual bool EventLogEnabled() const { return lcLogEnabled; }
  TnxBaseLog* EventLog() const { return lcEventLog; }
  virtual void SetEventLog(TnxBaseLog* aLog);
  virtual void SetEventLogEnabled(bool aValue) { lcLogEnabled = aValue; }
  virtual void lcLog(const std::string& aMsg, std::uint32_t aMsgNumber, TnxLogPriority aPriority,
                     const std::string& aCategory, TDateTime aWhen, std::int32_t aWhenBias);
  virtual void lcLog(const std::string& aMsg, const TVarRecs& aArgs, std::uint32_t aMsgNumber,
                     TnxLogPriority aPriority, const std::string& aCategory, TDateTime aWhen, std::int32_t aWhenBias);
  virtual void lcLog(const std::string& aMsg, const void* aData, std::int32_t aDataLen, std::uint32_t aMsgNumber,
                     TnxLogPriority aPriority, const std::string& aCategory, TDateTime aWhen, std::int32_t aWhenBias);
  virtual void lcLogs(const std::vector<std::string>& aMsgs, std::uint32_t aMsgNumber, TnxLogPriority aPriority,
                      const std::string& aCategory, TDateTime aWhen, std::int32_t aWhenBias);
  void nxcNotify(TnxComponent* aSender, TnxNotifyOp aOp, void* aData) override;

private:
  bool CanLog() const { return lcLogEnabled && lcEventLog; }
  TnxBaseLog* lcEventLog = nullptr;
  bool lcLogEnabled = false;
};

}  // namespace korvi
