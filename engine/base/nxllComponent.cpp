#include "engine/base/nxllComponent.h"

#include <algorithm>
#include <map>

#include "engine/base/nxllUtils.h"
#include "rtl/SysUtils.h"

namespace korvi {

std::atomic<bool> nxDebugInfoIncludesSelf{true};
std::atomic<bool> nxDebugInfoIncludesStats{true};

namespace {
std::mutex& ClassLock() {
  static std::mutex m;
  return m;
}
std::map<std::string, const TnxClass*>& ClassRegistry() {
  static std::map<std::string, const TnxClass*> m;
  return m;
}

std::uint32_t LazyHandle(std::atomic<std::uint32_t>& aField, TnxObject* aObject) {
  std::uint32_t id = aField.load();
  if (id) return id;
  std::uint32_t fresh = nxObjectHandles().Register(aObject);
  if (aField.compare_exchange_strong(id, fresh)) return fresh;
  nxObjectHandles().Unregister(fresh);
  return id;
}

Ref<InxLifetimeMonitorRef> LazyMonitor(std::atomic<TnxLifetimeMonitor*>& aField) {
  TnxLifetimeMonitor* m = aField.load();
  if (!m) {
    auto* fresh = new TnxLifetimeMonitor;
    fresh->_AddRef();  // the object's own reference
    if (aField.compare_exchange_strong(m, fresh))
      m = fresh;
    else
      fresh->_Release();
  }
  return Ref<InxLifetimeMonitorRef>(m);
}

void MonitorDies(std::atomic<TnxLifetimeMonitor*>& aField) {
  if (TnxLifetimeMonitor* m = aField.exchange(nullptr)) {
    m->ObjectDied();
    m->_Release();
  }
}
}  // namespace

void nxRegisterClass(const TnxClass& aClass) {
  std::lock_guard<std::mutex> lock(ClassLock());
  ClassRegistry()[UpperCase(aClass.Name)] = &aClass;
}

void nxUnregisterClass(const TnxClass& aClass) {
  std::lock_guard<std::mutex> lock(ClassLock());
  auto it = ClassRegistry().find(UpperCase(aClass.Name));
  if (it != ClassRegistry().end() && it->second == &aClass) ClassRegistry().erase(it);
}

const TnxClass* nxFindClass(const std::string& aName) {
  std::lock_guard<std::mutex> lock(ClassLock());
  auto it = ClassRegistry().find(UpperCase(aName));
  return it == ClassRegistry().end() ? nullptr : it->second;
}

// ---- TnxPersistent ------------------------------------------------------------------------------

TnxPersistent::~TnxPersistent() {
  if (std::uint32_t id = FHandleID.load()) nxObjectHandles().Unregister(id);
}

std::uint32_t TnxPersistent::HandleID() { return LazyHandle(FHandleID, this); }

void TnxPersistent::WriteDebugInfo(InxExceptionDataContainer& aContainer) {
  if (nxDebugInfoIncludesSelf) aContainer.AddInteger("SelfPtr", HandleID());
  aContainer.AddString("ClassName", ClassName());
}

TnxLifetimeTrackedPersistent::~TnxLifetimeTrackedPersistent() { MonitorDies(ltpLifetimeMonitor); }

Ref<InxLifetimeMonitorRef> TnxLifetimeTrackedPersistent::GetLifetimeMontior() { return LazyMonitor(ltpLifetimeMonitor); }

// ---- Settings -----------------------------------------------------------------------------------

std::string TnxBaseSetting::_Label() const {
  if (!fLabel.empty()) return fLabel;
  if (fName.empty()) return {};
  std::string r(1, fName[0]);
  for (std::size_t i = 1; i < fName.size(); ++i) {
    if (fName[i] >= 'A' && fName[i] <= 'Z') r += ' ';
    r += fName[i];
  }
  return r;
}

void TnxSetting::Assign(const TnxBaseSetting& aSource) {
  fEnforceValues = aSource.EnforceValues();
  fDefaultValue = aSource.DefaultValue();
  fValueList = aSource.ValueList();
  fPropertyName = aSource.PropertyName();
  fName = aSource.Name();
  fHint = aSource.Hint();
  fSettingType = aSource.SettingType();
  fLabel = aSource._Label();
  fHideFromGUI = aSource.HideFromGUI();
  fNotQueryable = aSource.NotQueryable();
}

// ---- Component information ----------------------------------------------------------------------

std::string TnxComponentInfo::GetClassName() {
  return WithComponent([](TnxComponent& c) { return c.ClassName(); }, std::string());
}
std::string TnxComponentInfo::GetName() {
  return WithComponent([](TnxComponent& c) { return c.Name(); }, std::string());
}
std::string TnxComponentInfo::GetDisplayName() {
  return WithComponent([](TnxComponent& c) { return c.DisplayName(); }, std::string());
}
std::string TnxComponentInfo::GetDisplayCategory() {
  return WithComponent([](TnxComponent& c) { return c.DisplayCategory(); }, std::string());
}
TnxStringArray TnxComponentInfo::GetStatsCaptions() {
  return WithComponent(
      [](TnxComponent& c) {
        std::vector<std::string> l;
        c.GetStatsCaptions(l);
        return l;
      },
      TnxStringArray());
}
TnxStringArray TnxComponentInfo::GetStatsValues() {
  return WithComponent(
      [](TnxComponent& c) {
        std::vector<std::string> l;
        c.GetStatsValues(l);
        return l;
      },
      TnxStringArray());
}
void TnxComponentInfo::DisconnectComponent() {
  std::lock_guard<std::mutex> lock(FLock);
  ciComponent = nullptr;
}

// ---- EnxComponentException ----------------------------------------------------------------------

std::string nxComponentText(const TnxComponent* aComponent) {
  if (!aComponent) return "<nil pointer>";
  if (!aComponent->Name().empty()) return aComponent->Name();
  return Format("<unnamed %s instance>", aComponent->ClassName());
}

void EnxComponentException::nxBuildComponentMessage(const TnxComponent* aComponent) {
  std::string tidy = nxTidyMessageText(ProcessedErrorString());
  std::string text = nxComponentText(aComponent);
  if (beErrorCode != 0)
    SetMessage(Format("Talvoka: %s: %s [$%x/%d]", text, tidy, beErrorCode, beErrorCode));
  else
    SetMessage(Format("Talvoka: %s: %s [no error code]", text, tidy));
  nxClearLastMessage();
}

EnxComponentException::EnxComponentException(const TnxComponent* aComponent, const std::string& aMsg)
    : EnxBaseException(NoInit{}) {
  nxSetup(0, &aMsg);
  nxBuildComponentMessage(aComponent);
}
EnxComponentException::EnxComponentException(const TnxComponent* aComponent, const std::string& aMsg,
                                             const TVarRecs& aArgs)
    : EnxComponentException(aComponent, FormatV(aMsg, aArgs)) {}
EnxComponentException::EnxComponentException(const TnxComponent* aComponent, TnxResString aMsgRes)
    : EnxComponentException(aComponent, nxLoadResString(aMsgRes)) {}
EnxComponentException::EnxComponentException(const TnxComponent* aComponent, TnxResString aMsgRes,
                                             const TVarRecs& aArgs)
    : EnxComponentException(aComponent, FormatV(nxLoadResString(aMsgRes), aArgs)) {}
EnxComponentException::EnxComponentException(const TnxComponent* aComponent, TnxErrorCode aErrorCode)
    : EnxBaseException(NoInit{}) {
  nxSetupCode(aErrorCode);
  nxBuildComponentMessage(aComponent);
}
EnxComponentException::EnxComponentException(const TnxComponent* aComponent, TnxErrorCode aErrorCode,
                                             const std::string& aAltMsg)
    : EnxBaseException(NoInit{}) {
  nxSetup(aErrorCode, &aAltMsg);
  nxBuildComponentMessage(aComponent);
}
EnxComponentException::EnxComponentException(const TnxComponent* aComponent, TnxErrorCode aErrorCode,
                                             const std::string& aAltMsg, const TVarRecs& aArgs)
    : EnxComponentException(aComponent, aErrorCode, FormatV(aAltMsg, aArgs)) {}
EnxComponentException::EnxComponentException(const TnxComponent* aComponent, TnxErrorCode aErrorCode,
                                             TnxResString aAltMsgRes)
    : EnxComponentException(aComponent, aErrorCode, nxLoadResString(aAltMsgRes)) {}
EnxComponentException::EnxComponentException(const TnxComponent* aComponent, TnxErrorCode aErrorCode,
                                             TnxResString aAltMsgRes, const TVarRecs& aArgs)
    : EnxComponentException(aComponent, aErrorCode, FormatV(nxLoadResString(aAltMsgRes), aArgs)) {}

// ---- TnxIterationList ---------------------------------------------------------------------------

int TnxIterationList::Compare(void* aItem1, void* aItem2) const {
  return nxCompareTextLocale(static_cast<TnxComponent*>(aItem1)->DisplayName(),
                             static_cast<TnxComponent*>(aItem2)->DisplayName());
}

std::int32_t TnxIterationList::AddData(void* aItem, void* aData) {
  if (!Filter(static_cast<TnxComponent*>(aItem))) return -1;
  if (SortingSuspended()) return TnxSortedList::AddData(aItem, aData);
  // Components that share a display name are all kept: the position is the sorted one.
  std::int32_t i;
  Find(aItem, i);
  InsertAt(i, aItem, aData);
  return i;
}

void TnxIterationList::SaveSettingsToStream(TnxWriter& aWriter) {
  aWriter.WriteInteger(2);
  aWriter.WriteListBegin();
  for (int i = 0; i < Count(); ++i) {
    TnxComponent* c = Items(i);
    if (c->Name().empty()) continue;
    aWriter.WriteString(c->Name());
    TnxMemoryStream own(-1);
    {
      TnxWriter w(own);
      c->SaveSettingsToStream(w);
    }
    aWriter.WriteInteger(static_cast<std::int64_t>(own.Size()));
    aWriter.Write(own.Memory(), own.Size());
  }
  aWriter.WriteListEnd();
}

void TnxIterationList::LoadSetttingsFromStream(TnxReader& aReader) {
  std::int32_t version = aReader.ReadInteger();
  if (version == 2) {
    aReader.ReadListBegin();
    while (!aReader.EndOfList()) {
      std::string name = aReader.ReadString();
      std::int32_t length = aReader.ReadInteger();
      if (length < 0 || length > aReader.Available()) throw EnxComponentException(DBIERR_NX_INCOMPATIBLESTREAM);
      TnxComponent* target = nullptr;
      for (int i = 0; i < Count() && !target; ++i)
        if (CompareText(Items(i)->Name(), name) == 0) target = Items(i);
      if (!target) {
        // An entry for a component that no longer exists is skipped.
        std::vector<std::uint8_t> skip(static_cast<std::size_t>(length));
        aReader.Read(skip.data(), length);
        continue;
      }
      TnxMemoryStream own(-1);
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
      aReader.Read(bytes.data(), length);
      own.Write(bytes.data(), length);
      own.SetPosition(0);
      TnxReader r(own);
      target->LoadSettingsFromStream(r);
    }
    aReader.ReadListEnd();
  } else if (version == 1) {
    TStringList names;
    names.SetText(aReader.ReadString());
    for (int n = 0; n < names.Count(); ++n) {
      TnxComponent* target = nullptr;
      for (int i = 0; i < Count() && !target; ++i)
        if (Items(i)->Name() == names[n]) target = Items(i);
      if (!target) throw EnxComponentException(DBIERR_NX_INCOMPATIBLESTREAM);
      target->LoadSettingsFromStream(aReader);
    }
  } else {
    throw EnxComponentException(DBIERR_NX_INCOMPATIBLESTREAM);
  }
}

// ---- TnxComponent -------------------------------------------------------------------------------

namespace {

// One lock for the dependency lists of all components. A notification walks the graph holding
// each list it passes, and links run both ways: with a lock per list, two walks from the two ends
// of a link (two components destroyed or changing state in two threads) took the same two locks
// in opposite order and could wait for each other for ever. Never destroyed: components may be
// destroyed while the process ends.
TnxPadlock& ComponentGraphLock() {
  static TnxPadlock* lock = new TnxPadlock(false);
  return *lock;
}

}  // namespace

TnxComponent::TnxComponent(TnxComponent* aOwner)
    : FOwner(aOwner),
      nxcDependentList(std::make_unique<TnxListPadlock>(new TnxSortedList, &ComponentGraphLock())) {}

TnxComponent::~TnxComponent() {
  FComponentState |= csDestroying;
  nxcNotifyDependents(nxnDestroying, nullptr, nullptr);
  MonitorDies(nxcLifetimeMonitor);
  {
    std::lock_guard<std::mutex> lock(FInfoLock);
    if (nxcComponentInfo) {
      if (auto* d = dynamic_cast<InxComponentInfoDisconnect*>(nxcComponentInfo.get())) d->DisconnectComponent();
    }
  }
  if (std::uint32_t id = FHandleID.load()) nxObjectHandles().Unregister(id);
}

std::string TnxComponent::Version() const {
  std::string frac = FormatV("%.4f Korvi build, 64-bit", {(nxEngineVersion % 10000) / 10000.0},
                             InvariantFormatSettings());
  return std::to_string(nxEngineVersion / 10000) + "." + frac.substr(2);
}

std::string TnxComponent::DisplayName() const {
  if (!nxcDisplayName.empty()) return nxcDisplayName;
  if (!FName.empty()) return FName;
  return ClassName();
}

bool TnxComponent::DisplayNameStored() const {
  return !nxcDisplayName.empty() && CompareText(nxcDisplayName, FName) != 0 &&
         CompareText(nxcDisplayName, ClassName()) != 0;
}

void TnxComponent::WriteComponentInfo(InxExceptionDataContainer& aContainer, bool) {
  if (nxDebugInfoIncludesSelf) aContainer.AddInteger("SelfPtr", GetComponentID());
  aContainer.AddString("ClassName", ClassName());
  if (DisplayNameStored()) aContainer.AddString("DisplayName", DisplayName());
  if (!nxcDisplayCategory.empty()) aContainer.AddString("DisplayCategory", nxcDisplayCategory);
  if (nxDebugInfoIncludesStats) {
    auto stats = aContainer.AddContainer("Stats");
    WriteStatsInfo(*stats);
  }
}

Ref<InxComponentInfo31000> TnxComponent::nxcCreateComponentInfo() {
  return Ref<InxComponentInfo31000>(new TnxComponentInfo(this));
}

void TnxComponent::nxcThrow(TnxErrorCode aErrorCode, const std::string* aMsg) const {
  if (aMsg && aErrorCode == 0) throw EnxComponentException(this, *aMsg);
  if (aMsg) throw EnxComponentException(this, aErrorCode, *aMsg);
  throw EnxComponentException(this, aErrorCode);
}

void TnxComponent::nxcCheck(TnxErrorCode aErrorCode) const {
  if (aErrorCode != 0) nxcThrow(aErrorCode, nullptr);
}

void TnxComponent::nxcRaise(const std::string& aMsg, const TVarRecs& aArgs) const {
  std::string m = FormatV(aMsg, aArgs);
  nxcThrow(0, &m);
  __builtin_unreachable();
}
void TnxComponent::nxcRaise(TnxResString aMsgRes) const {
  std::string m = nxLoadResString(aMsgRes);
  nxcThrow(0, &m);
  __builtin_unreachable();
}
void TnxComponent::nxcRaise(TnxResString aMsgRes, const TVarRecs& aArgs) const {
  std::string m = FormatV(nxLoadResString(aMsgRes), aArgs);
  nxcThrow(0, &m);
  __builtin_unreachable();
}
void TnxComponent::nxcRaise(TnxErrorCode aErrorCode, TnxResString aAltMsgRes) const {
  std::string m = nxLoadResString(aAltMsgRes);
  nxcThrow(aErrorCode, &m);
  __builtin_unreachable();
}
void TnxComponent::nxcRaise(TnxErrorCode aErrorCode, TnxResString aAltMsgRes, const TVarRecs& aArgs) const {
  std::string m = FormatV(nxLoadResString(aAltMsgRes), aArgs);
  nxcThrow(aErrorCode, &m);
  __builtin_unreachable();
}

void TnxComponent::nxcAddDependent(TnxComponent* aComponent) {
  if (!aComponent || aComponent == this) return;
  nxcDependentList->Add(aComponent);
}

void TnxComponent::nxcRemoveDependent(TnxComponent* aComponent) {
  if (!aComponent || !nxcDependentList) return;
  nxcDependentList->Remove(aComponent);
}

bool TnxComponent::IsDependent(const TnxComponent* aComponent) {
  TnxBaseList& l = nxcDependentList->BeginRead();
  bool found = l.IndexOf(const_cast<TnxComponent*>(aComponent)) >= 0;
  nxcDependentList->EndRead();
  return found;
}

int TnxComponent::DependentCount() { return nxcDependentList->Count(); }

void TnxComponent::nxcNotifyDependents(TnxNotifyOp aOp, void* aData, TnxComponent* aExcept) {
  TnxBaseList& list = nxcDependentList->BeginRead();
  struct Leave {
    TnxListPadlock& L;
    ~Leave() { L.EndRead(); }
  } leave{*nxcDependentList};
  if (nxcDestroying && aOp == nxnDestroying) return;
  nxcDestroying = aOp == nxnDestroying;
  // Backwards, so that a receiver may unlink itself while it is being told.
  for (std::int32_t i = list.Count() - 1; i >= 0; --i) {
    if (i >= list.Count()) continue;
    auto* c = static_cast<TnxComponent*>(list.blGet(i));
    if (c != aExcept) c->nxcNotify(this, aOp, aData);
  }
}

void TnxComponent::nxcNotify(TnxComponent* aSender, TnxNotifyOp aOp, void* aData) {
  switch (aOp) {
    case nxnDestroying:
      nxcUnlinkMutually(aSender);
      break;
    case nxnIterate:
    case nxnBroadcast: {
      auto* data = static_cast<TnxIterationData*>(aData);
      if (!data || data->Visited.count(this) || data->IgnoreIterateClasses.IndexOf(ClassName()) >= 0) break;
      data->Visited.insert(this);
      if (data->IteratonList->Add(this) < 0) break;
      nxcNotifyDependents(aOp, aData, nullptr);
      if (aOp == nxnBroadcast) {
        auto* b = static_cast<TnxBroadcastData*>(data);
        nxcNotify(b->bdSender, b->bdNotifyOp, b->bdParam);
      }
      break;
    }
    default:
      break;
  }
}

void TnxComponent::nxcBroadcast(TnxNotifyOp aOp, void* aParam, const std::vector<std::string>& aIgnoreClasses) {
  TnxBroadcastData data;
  TnxIterationList visited;
  data.IteratonList = &visited;
  for (auto& c : aIgnoreClasses) data.IgnoreIterateClasses.Add(c);
  data.bdSender = this;
  data.bdNotifyOp = aOp;
  data.bdParam = aParam;
  nxcNotify(nullptr, nxnBroadcast, &data);
}

std::unique_ptr<TnxIterationList> TnxComponent::IterateDependents(const TnxIterationListFactory& aFactory) {
  return IterateDependentsEx({}, aFactory);
}

std::unique_ptr<TnxIterationList> TnxComponent::IterateDependentsEx(const std::vector<std::string>& aIgnoreClasses,
                                                                    const TnxIterationListFactory& aFactory) {
  std::unique_ptr<TnxIterationList> list = aFactory ? aFactory() : std::make_unique<TnxIterationList>();
  TnxIterationData data;
  data.IteratonList = list.get();
  for (auto& c : aIgnoreClasses) data.IgnoreIterateClasses.Add(c);
  nxcNotify(nullptr, nxnIterate, &data);
  return list;
}

void TnxComponent::nxcLinkMutually(TnxComponent* aComponent) {
  if (!aComponent || nxcDestroying || aComponent->nxcDestroying) return;
  aComponent->nxcAddDependent(this);
  nxcAddDependent(aComponent);
}

void TnxComponent::nxcUnlinkMutually(TnxComponent* aComponent) {
  if (!aComponent) return;
  aComponent->nxcRemoveDependent(this);
  nxcRemoveDependent(aComponent);
}

Ref<InxComponentInfo31000> TnxComponent::nxcGetComponentInfo() {
  std::lock_guard<std::mutex> lock(FInfoLock);
  if (!nxcComponentInfo) nxcComponentInfo = nxcCreateComponentInfo();
  return nxcComponentInfo;
}

void TnxComponent::WriteStatsInfo(InxExceptionDataContainer& aContainer) {
  std::vector<std::string> captions, values;
  GetStatsCaptions(captions);
  if (captions.empty()) return;
  GetStatsValues(values);
  for (std::size_t i = 0; i < std::min(captions.size(), values.size()); ++i) aContainer.AddString(captions[i], values[i]);
}

bool TnxComponent::UIStatsVisible() {
  std::vector<std::string> captions;
  GetStatsCaptions(captions);
  return !captions.empty();
}

const TnxClass* TnxComponent::FindClassRecursive(const std::string& aSuffix) const {
  for (const TnxClass* c = &ClassType(); c; c = c->Parent)
    if (const TnxClass* found = nxFindClass(std::string(c->Name) + aSuffix)) return found;
  return nullptr;
}

void TnxComponent::DoLoadConfig(TnxBaseComponentConfiguration& aConfig) {
  LoadConfig(aConfig);
  if (OnSettingsLoaded) OnSettingsLoaded(*this);
}

void TnxComponent::SaveSettingsToStream(TnxWriter& aWriter) {
  aWriter.WriteInteger(1);
  aWriter.WriteString(FName);
}

void TnxComponent::LoadSettingsFromStream(TnxReader& aReader) {
  if (aReader.ReadInteger() != 1) throw EnxComponentException(DBIERR_NX_INCOMPATIBLESTREAM);
  aReader.ReadString();  // the name it was saved under
}

std::int32_t TnxComponent::nxcCreateInstance(void*, const TGUID& aClassID, void* aOuter, Ref<IInterface>& aInterface) {
  aInterface = nullptr;
  if (!(aClassID == nxComponentInfoClassID) || aOuter) return nxE_NOTIMPL;
  aInterface = Ref<IInterface>(nxcGetComponentInfo().get());
  return nxS_OK;
}

std::uint32_t TnxComponent::GetComponentID() { return LazyHandle(FHandleID, this); }

TnxComponent* TnxComponent::LookupByComponentID(std::uint32_t aID) {
  auto* c = nxObjectHandles().LookupAs<TnxComponent>(aID);
  if (!c) throw EConvertError("Invalid class typecast");
  return c;
}

Ref<InxLifetimeMonitorRef> TnxComponent::GetLifetimeMontior() { return LazyMonitor(nxcLifetimeMonitor); }

std::string nxFormatCountText(std::int64_t aValue) { return nxFormatCount(aValue, DefaultFormatSettings()); }

// ---- Registerable component ---------------------------------------------------------------------

namespace {
std::mutex& ComponentClassLock() {
  static std::mutex m;
  return m;
}
// Exists only while at least one class is registered.
std::unique_ptr<std::map<std::string, const TnxClass*>>& ComponentClasses() {
  static std::unique_ptr<std::map<std::string, const TnxClass*>> m;
  return m;
}
}  // namespace

bool TnxRegisterableComponent::AddClass(const TnxClass& aClass) {
  std::lock_guard<std::mutex> lock(ComponentClassLock());
  auto& reg = ComponentClasses();
  if (!reg) reg = std::make_unique<std::map<std::string, const TnxClass*>>();
  return reg->emplace(UpperCase(aClass.Name), &aClass).second;
}

void TnxRegisterableComponent::RemoveClass(const TnxClass& aClass) {
  std::lock_guard<std::mutex> lock(ComponentClassLock());
  auto& reg = ComponentClasses();
  if (!reg) return;
  reg->erase(UpperCase(aClass.Name));
  if (reg->empty()) reg.reset();
}

const TnxClass* TnxRegisterableComponent::FindRegisteredClass(const std::string& aClassName) {
  std::lock_guard<std::mutex> lock(ComponentClassLock());
  auto& reg = ComponentClasses();
  if (!reg) return nullptr;
  auto it = reg->find(UpperCase(aClassName));
  return it == reg->end() ? nullptr : it->second;
}

void TnxRegisterableComponent::GetRegisteredClasses(std::vector<std::pair<std::string, const TnxClass*>>& aList,
                                                    const TnxClass& aBase) {
  std::lock_guard<std::mutex> lock(ComponentClassLock());
  aList.clear();
  auto& reg = ComponentClasses();
  if (!reg) return;
  for (auto& [key, cls] : *reg)
    if (cls->InheritsFrom(aBase)) aList.emplace_back(cls->Name, cls);
}

bool TnxRegisterableComponent::RegistryExists() {
  std::lock_guard<std::mutex> lock(ComponentClassLock());
  return static_cast<bool>(ComponentClasses());
}

// ---- Event log and loggable component -----------------------------------------------------------

// A flag of its own: every thread that logs asks it, and none should wait for the component graph.
bool TnxBaseLog::Enabled() { return blEnabled.load(); }

void TnxBaseLog::SetEnabled(bool aValue) { blEnabled.store(aValue); }

TnxLoggableComponent::~TnxLoggableComponent() = default;

void TnxLoggableComponent::SetEventLog(TnxBaseLog* aLog) {
  if (aLog == lcEventLog) return;
  if (lcEventLog) nxcUnlinkMutually(lcEventLog);
  lcEventLog = aLog;
  if (lcEventLog) nxcLinkMutually(lcEventLog);
}

void TnxLoggableComponent::nxcNotify(TnxComponent* aSender, TnxNotifyOp aOp, void* aData) {
  TnxRegisterableComponent::nxcNotify(aSender, aOp, aData);
  if (aOp == nxnDestroying && aSender && aSender == lcEventLog) lcEventLog = nullptr;
}

void TnxLoggableComponent::lcLog(const std::string& aMsg, std::uint32_t aMsgNumber, TnxLogPriority aPriority,
                                 const std::string& aCategory, TDateTime aWhen, std::int32_t aWhenBias) {
  if (CanLog()) lcEventLog->WriteString(aMsg, aMsgNumber, aPriority, aCategory, aWhen, aWhenBias);
}

void TnxLoggableComponent::lcLog(const std::string& aMsg, const TVarRecs& aArgs, std::uint32_t aMsgNumber,
                                 TnxLogPriority aPriority, const std::string& aCategory, TDateTime aWhen,
                                 std::int32_t aWhenBias) {
  if (CanLog()) lcEventLog->WriteString(aMsg, aArgs, aMsgNumber, aPriority, aCategory, aWhen, aWhenBias);
}

void TnxLoggableComponent::lcLog(const std::string& aMsg, const void* aData, std::int32_t aDataLen,
                                 std::uint32_t aMsgNumber, TnxLogPriority aPriority, const std::string& aCategory,
                                 TDateTime aWhen, std::int32_t aWhenBias) {
  if (CanLog()) lcEventLog->WriteBlock(aMsg, aData, aDataLen, aMsgNumber, aPriority, aCategory, aWhen, aWhenBias);
}

void TnxLoggableComponent::lcLogs(const std::vector<std::string>& aMsgs, std::uint32_t aMsgNumber,
                                  TnxLogPriority aPriority, const std::string& aCategory, TDateTime aWhen,
                                  std::int32_t aWhenBias) {
  if (CanLog()) lcEventLog->WriteStrings(aMsgs, aMsgNumber, aPriority, aCategory, aWhen, aWhenBias);
}

}  // namespace korvi
