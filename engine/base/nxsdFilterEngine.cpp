#include "engine/base/nxsdFilterEngine.h"

#include <cctype>

#include "engine/base/nxllExceptionData.h"
#include "rtl/Format.h"

namespace korvi {

std::string nxEngineNameForDescriptor(const std::string& aDescriptorClassName) {
  static const std::string kWord = "descriptor";
  std::string result;
  std::size_t i = 0;
  while (i < aDescriptorClassName.size()) {
    bool match = i + kWord.size() <= aDescriptorClassName.size();
    for (std::size_t j = 0; match && j < kWord.size(); ++j)
      match = std::tolower(static_cast<unsigned char>(aDescriptorClassName[i + j])) == kWord[j];
    if (match) {
      result += "Engine";
      i += kWord.size();
    } else {
      result += aDescriptorClassName[i++];
    }
  }
  return result;
}

namespace {
std::atomic<TnxFilterID> gNextFilterID{0};

template <class T>
TnxBaseFilterEngine* MakeFilterEngine(TnxBaseFilterDescriptor* d, InxFieldsSource* s) {
  return new T(d, s);
}

struct TFilterRegistration {
  TFilterRegistration() {
    TnxBaseRegisterableDescriptor::RegisterDescriptor<TnxCallbackFilterDescriptor>();
    TnxBaseRegisterableDescriptor::RegisterDescriptor<TnxFilterDescriptorHub>();
    TnxBaseFilterEngine::Registry().Register(TnxCallbackFilterEngine::StaticClass(),
                                             &MakeFilterEngine<TnxCallbackFilterEngine>);
    TnxBaseFilterEngine::Registry().Register(TnxFilterEngineHub::StaticClass(), &MakeFilterEngine<TnxFilterEngineHub>);
  }
};

}  // namespace

void nxRegisterFilterEngineClasses() { static TFilterRegistration r; }

namespace {
const bool gFilterRegistration = (nxRegisterFilterEngineClasses(), true);
}  // namespace

TnxEngineRegistry<TnxFilterEngineFactory>& TnxBaseFilterEngine::Registry() {
  static TnxEngineRegistry<TnxFilterEngineFactory> r;
  return r;
}

std::unique_ptr<TnxBaseFilterEngine> TnxBaseFilterEngine::CreateFor(TnxBaseFilterDescriptor* aDescriptor,
                                                                    InxFieldsSource* aFieldsSource) {
  if (!aDescriptor) throw EnxBaseFilterEngineException(DBIERR_INVALIDPARAM, "A filter needs a descriptor");
  std::string name = nxEngineNameForDescriptor(aDescriptor->ClassName());
  const TnxClass* cls = nullptr;
  TnxFilterEngineFactory factory = nullptr;
  if (!Registry().Find(name, cls, factory))
    throw EnxBaseFilterEngineException(DBIERR_NX_SUBENGINENOTSUPPORTED,
                                       std::string("Unknown ") + "Filter" + " engine: \"" + name + "\"");
  return std::unique_ptr<TnxBaseFilterEngine>(factory(aDescriptor, aFieldsSource));
}

TnxBaseFilterEngine::TnxBaseFilterEngine(TnxBaseFilterDescriptor* aDescriptor, InxFieldsSource* aFieldsSource)
    : bfFieldsSource(aFieldsSource), bfFilterID(++gNextFilterID) {
  (void)aDescriptor;
  (void)gFilterRegistration;
  if (bfFilterID == 0) bfFilterID = ++gNextFilterID;  // 0 stands for all filters
}

TnxBaseFilterEngine::~TnxBaseFilterEngine() = default;

std::unique_ptr<TnxBaseFilterEngine> TnxBaseFilterEngine::Duplicate(InxFieldsSource* aFieldsSource) {
  std::unique_ptr<TnxBaseFilterDescriptor> d = CreateDescriptor();
  std::unique_ptr<TnxBaseFilterEngine> e = CreateFor(d.get(), aFieldsSource);
  e->SetActive(FetchActive());
  return e;
}

void TnxBaseFilterEngine::StartAnew() {
  bfActive = false;
  kfCheckTimeOut = nullptr;
  kfResult = nullptr;
  bfFilterID = ++gNextFilterID;
  if (bfFilterID == 0) bfFilterID = ++gNextFilterID;  // 0 stands for all filters
}

TnxErrorCode TnxBaseFilterEngine::RemoveFilter(TnxFilterID aFilterID, std::unique_ptr<TnxBaseFilterEngine>& aFilterVar) {
  if (aFilterID != bfFilterID) return DBIERR_INVALIDFILTERHANDLE;
  if (aFilterVar.get() == this)
    aFilterVar.reset();  // frees this engine: nothing of it is touched afterwards
  return 0;
}

TnxErrorCode TnxBaseFilterEngine::ActivateFilter(TnxFilterID aFilterID) {
  if (aFilterID != 0 && aFilterID != bfFilterID) return DBIERR_INVALIDFILTERHANDLE;
  SetActive(true);
  return 0;
}

TnxErrorCode TnxBaseFilterEngine::DeactivateFilter(TnxFilterID aFilterID) {
  if (aFilterID != 0 && aFilterID != bfFilterID) return DBIERR_INVALIDFILTERHANDLE;
  SetActive(false);
  return 0;
}

void TnxBaseFilterEngine::WriteDebugInfo(InxExceptionDataContainer& aContainer) {
  TnxBaseRegisterableEngine::WriteDebugInfo(aContainer);
  aContainer.AddBoolean("Active", FetchActive());
}

// ---- Callback filters ---------------------------------------------------------------------------

TnxCallbackFilterEngine::TnxCallbackFilterEngine(TnxBaseFilterDescriptor* aDescriptor, InxFieldsSource* aFieldsSource)
    : TnxBaseFilterEngine(aDescriptor, aFieldsSource) {
  auto* d = dynamic_cast<TnxCallbackFilterDescriptor*>(aDescriptor);
  if (!d) throw EConvertError("Invalid class typecast");
  cbfeCallback = d->cbfdCallback;
  cbfeCookie = d->cbfdCookie;
}

std::unique_ptr<TnxBaseFilterDescriptor> TnxCallbackFilterEngine::CreateDescriptor() {
  return std::make_unique<TnxCallbackFilterDescriptor>(cbfeCookie, cbfeCallback);
}

bool TnxCallbackFilterEngine::MatchesBuffer(const std::uint8_t* aBuffer) {
  if (!FetchActive() || !cbfeCallback) return true;
  return cbfeCallback(cbfeCookie, aBuffer);
}

void TnxCallbackFilterEngine::WriteDebugInfo(InxExceptionDataContainer& aContainer) {
  TnxBaseFilterEngine::WriteDebugInfo(aContainer);
  // The cookie is the caller's: shown as present or not, never as an address.
  aContainer.AddBoolean("Cookie", cbfeCookie != nullptr);
}

// ---- Hubs ---------------------------------------------------------------------------------------

TnxFilterDescriptorHub::~TnxFilterDescriptorHub() {
  while (!fdhList.empty()) fdhList.pop_back();
}

void TnxFilterDescriptorHub::AddFilter(std::unique_ptr<TnxBaseFilterDescriptor> aFilter) {
  fdhList.push_back(std::move(aFilter));
}

void TnxFilterDescriptorHub::RemoveFilter(std::int32_t aInx) {
  if (aInx < 0 || aInx >= FilterCount())
    throw EnxBaseFilterDescriptorException(9999, Format("Index out of bounds: %d", aInx));
  fdhList.erase(fdhList.begin() + aInx);
}

void TnxFilterDescriptorHub::RemoveFilter(TnxBaseFilterDescriptor* aFilter) {
  for (std::size_t i = 0; i < fdhList.size(); ++i)
    if (fdhList[i].get() == aFilter) {
      RemoveFilter(static_cast<std::int32_t>(i));
      return;
    }
  throw EnxBaseFilterDescriptorException(9999, "The filter is not a member of the hub");
}

TnxBaseFilterDescriptor* TnxFilterDescriptorHub::fdhGetFilter(std::int32_t aInx) const {
  if (aInx < 0 || aInx >= FilterCount())
    throw EnxBaseFilterDescriptorException(9999, Format("Index out of bounds: %d", aInx));
  return fdhList[static_cast<std::size_t>(aInx)].get();
}

void TnxFilterDescriptorHub::WriteDebugInfo(InxExceptionDataContainer& aContainer) {
  TnxBaseFilterDescriptor::WriteDebugInfo(aContainer);
  for (std::size_t i = 0; i < fdhList.size(); ++i) {
    Ref<InxExceptionDataContainer> c = aContainer.AddContainer("Filters[" + std::to_string(i) + "]");
    fdhList[i]->WriteDebugInfo(*c);
  }
}

TnxFilterEngineHub::TnxFilterEngineHub(TnxBaseFilterDescriptor* aDescriptor, InxFieldsSource* aFieldsSource)
    : TnxBaseFilterEngine(aDescriptor, aFieldsSource) {
  if (!aDescriptor) return;
  auto* hub = dynamic_cast<TnxFilterDescriptorHub*>(aDescriptor);
  if (!hub) throw EConvertError("Invalid class typecast");
  for (std::int32_t i = 0; i < hub->FilterCount(); ++i) fehList.push_back(CreateFor(hub->fdhGetFilter(i), aFieldsSource));
}

TnxFilterEngineHub::TnxFilterEngineHub(std::unique_ptr<TnxBaseFilterEngine> aFilter1,
                                       std::unique_ptr<TnxBaseFilterEngine> aFilter2)
    : TnxBaseFilterEngine(nullptr, aFilter1 ? aFilter1->FieldsSource() : nullptr) {
  if (aFilter1) fehList.push_back(std::move(aFilter1));
  if (aFilter2) fehList.push_back(std::move(aFilter2));
}

TnxFilterEngineHub::~TnxFilterEngineHub() {
  while (!fehList.empty()) fehList.pop_back();
}

void TnxFilterEngineHub::AddFilter(std::unique_ptr<TnxBaseFilterEngine> aFilter) {
  if (aFilter) fehList.push_back(std::move(aFilter));
}

TnxBaseFilterEngine* TnxFilterEngineHub::fehGetFilter(std::int32_t aInx) const {
  if (aInx < 0 || aInx >= FilterCount())
    throw EnxBaseFilterEngineException(9999, Format("Index out of bounds: %d", aInx));
  return fehList[static_cast<std::size_t>(aInx)].get();
}

bool TnxFilterEngineHub::FetchActive() {
  for (auto& f : fehList)
    if (f->FetchActive()) return true;
  return false;
}

std::unique_ptr<TnxBaseFilterEngine> TnxFilterEngineHub::Duplicate(InxFieldsSource* aFieldsSource) {
  auto hub = std::make_unique<TnxFilterEngineHub>(nullptr, aFieldsSource);
  for (auto& f : fehList) hub->AddFilter(f->Duplicate(aFieldsSource));
  return hub;
}

std::unique_ptr<TnxBaseFilterDescriptor> TnxFilterEngineHub::CreateDescriptor() {
  auto d = std::make_unique<TnxFilterDescriptorHub>();
  for (auto& f : fehList) d->AddFilter(f->CreateDescriptor());
  return d;
}

bool TnxFilterEngineHub::MatchesBuffer(const std::uint8_t* aBuffer) {
  for (auto& f : fehList)
    if (!f->MatchesBuffer(aBuffer)) return false;
  return true;
}

TnxErrorCode TnxFilterEngineHub::RemoveFilter(TnxFilterID aFilterID, std::unique_ptr<TnxBaseFilterEngine>& aFilterVar) {
  if (aFilterID == FilterID()) return TnxBaseFilterEngine::RemoveFilter(aFilterID, aFilterVar);
  std::size_t i = 0;
  while (i < fehList.size() && fehList[i]->FilterID() != aFilterID) ++i;
  if (i == fehList.size()) return DBIERR_INVALIDFILTERHANDLE;
  fehList.erase(fehList.begin() + static_cast<std::ptrdiff_t>(i));
  if (fehList.size() >= 2 || aFilterVar.get() != this) return 0;
  // The caller's variable names what is left: the last member, or nothing. The hub goes.
  std::unique_ptr<TnxBaseFilterEngine> rest = fehList.empty() ? nullptr : std::move(fehList.front());
  fehList.clear();
  aFilterVar = std::move(rest);
  return 0;
}

TnxErrorCode TnxFilterEngineHub::ActivateFilter(TnxFilterID aFilterID) {
  TnxErrorCode result = DBIERR_INVALIDFILTERHANDLE;
  for (auto& f : fehList) {
    result = f->ActivateFilter(aFilterID);
    if (aFilterID != 0 && result == 0) break;
  }
  return result;
}

TnxErrorCode TnxFilterEngineHub::DeactivateFilter(TnxFilterID aFilterID) {
  TnxErrorCode result = DBIERR_INVALIDFILTERHANDLE;
  for (auto& f : fehList) {
    result = f->DeactivateFilter(aFilterID);
    if (aFilterID != 0 && result == 0) break;
  }
  return result;
}

void TnxFilterEngineHub::Disconnect() {
  TnxBaseFilterEngine::Disconnect();
  for (auto& f : fehList) f->Disconnect();
}

bool TnxFilterEngineHub::IsEvalLocal() {
  for (auto& f : fehList)
    if (f->IsEvalLocal()) return true;
  return false;
}

bool TnxFilterEngineHub::IsEvalRemote() {
  for (auto& f : fehList)
    if (f->IsEvalRemote()) return true;
  return false;
}

}  // namespace korvi
