#include "engine/remote/objects/nxroRegistries.h"

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "engine/remote/objects/nxroProxies.h"
#include "engine/server/nxsrServerEngine.h"

namespace korvi {

namespace {

// ---- The shared core of the four stub and proxy registries ------------------------------------------

// Key kinds of a level entry: the class and interface pair, the class, the interface.
enum TRegKeyKind { rkPair = 0, rkClass = 1, rkInterface = 2 };

class TRegControlBase;

// Answers whether a factory serves a class (and interface): S_OK or anything else to decline.
using TRegAccepts = TnxHResult (*)(IInterface* aFactory, const TGUID& aClassID, const TGUID& aInterfaceID);

class TRegCore : public TInterfacedObject {
public:
  explicit TRegCore(TRegAccepts aAccepts) : Accepts(aAccepts) {}
  struct Level {
    std::map<std::string, std::set<TRegControlBase*>> Maps[3];
    std::vector<TRegControlBase*> Generic;
  };
  std::recursive_mutex Lock;
  std::map<std::string, TRegControlBase*> IDs;
  std::array<Level, 11> Levels;
  TRegAccepts Accepts;

  static bool LevelOK(std::int8_t aLevel) { return aLevel >= nxMinLevel && aLevel <= nxMaxLevel; }
  Level& At(std::int8_t aLevel) { return Levels[static_cast<std::size_t>(aLevel - nxMinLevel)]; }

  TnxHResult Enumerate(const TGUID& aClassID, const TGUID* aInterfaceID, TGUID* aIDs, std::int32_t aCapacity,
                       std::int32_t& aCount);
  TnxHResult Select(const TGUID& aClassID, const TGUID* aInterfaceID, const TGUID* aCandidates, std::int32_t aCount,
                    TGUID& aChosen);
  // The factory registered under an ID (a counted reference taken under the lock).
  Ref<IInterface> FactoryOf(const TGUID& aID);
};

class TRegControlBase {
public:
  TRegControlBase(TRegCore* aCore, const TGUID& aID, Ref<IInterface> aFactory)
      : rcCore(aCore), rcID(aID), rcIDText(nxGuidText(aID)), rcFactory(std::move(aFactory)) {}
  virtual ~TRegControlBase() = default;

  TnxHResult DoRegister(TRegKeyKind aKind, std::int8_t aLevel, const std::string& aKey) {
    if (!TRegCore::LevelOK(aLevel)) return nxE_INVALIDARG;
    std::lock_guard<std::recursive_mutex> g(rcCore->Lock);
    if (rcLists[aKind].count(aKey)) return nxCO_E_OBJISREG;
    rcCore->At(aLevel).Maps[aKind][aKey].insert(this);
    rcLists[aKind][aKey] = aLevel;
    return nxS_OK;
  }
  TnxHResult DoRegisterGeneric(std::int8_t aLevel) {
    if (!TRegCore::LevelOK(aLevel)) return nxE_INVALIDARG;
    std::lock_guard<std::recursive_mutex> g(rcCore->Lock);
    if (rcGeneric) return nxCO_E_OBJISREG;
    rcCore->At(aLevel).Generic.push_back(this);
    rcGeneric = aLevel;
    return nxS_OK;
  }
  TnxHResult DoRevoke() {
    std::lock_guard<std::recursive_mutex> g(rcCore->Lock);
    for (int k = 0; k < 3; ++k) {
      for (auto& [key, level] : rcLists[k]) {
        auto& map = rcCore->At(level).Maps[k];
        auto it = map.find(key);
        if (it == map.end()) continue;
        it->second.erase(this);
        if (it->second.empty()) map.erase(it);
      }
      rcLists[k].clear();
    }
    if (rcGeneric) {
      auto& gen = rcCore->At(*rcGeneric).Generic;
      gen.erase(std::remove(gen.begin(), gen.end(), this), gen.end());
      rcGeneric.reset();
    }
    return nxS_OK;
  }
  // The withdrawal when the last reference to the control goes: the ID is freed too.
  void Withdraw() {
    std::lock_guard<std::recursive_mutex> g(rcCore->Lock);
    DoRevoke();
    auto it = rcCore->IDs.find(rcIDText);
    if (it != rcCore->IDs.end() && it->second == this) rcCore->IDs.erase(it);
  }
  // Whether a selection may take this control for the class (and interface).
  bool Matches(const std::string& aClassText, const std::string* aInterfaceText) {
    if (rcGeneric) return true;
    if (rcLists[rkClass].count(aClassText)) return true;
    if (aInterfaceText) {
      if (rcLists[rkInterface].count(*aInterfaceText)) return true;
      if (rcLists[rkPair].count(aClassText + *aInterfaceText)) return true;
    }
    return false;
  }

  Ref<TRegCore> rcCore;
  TGUID rcID;
  std::string rcIDText;
  Ref<IInterface> rcFactory;
  std::map<std::string, std::int8_t> rcLists[3];
  std::optional<std::int8_t> rcGeneric;
};

class TClassLevelControl : public InxClassLevelControl, public TRegControlBase {
public:
  using TRegControlBase::TRegControlBase;
  ~TClassLevelControl() override { Withdraw(); }
  TnxHResult Revoke() override { return DoRevoke(); }
  TnxHResult RegisterForClass(std::int8_t aLevel, const TGUID& aClassID) override {
    return DoRegister(rkClass, aLevel, nxGuidText(aClassID));
  }
  TnxHResult RegisterGeneric(std::int8_t aLevel) override { return DoRegisterGeneric(aLevel); }
};

class TInterfaceLevelControl : public InxInterfaceLevelControl, public TRegControlBase {
public:
  using TRegControlBase::TRegControlBase;
  ~TInterfaceLevelControl() override { Withdraw(); }
  TnxHResult Revoke() override { return DoRevoke(); }
  TnxHResult RegisterForClassInterface(std::int8_t aLevel, const TGUID& aClassID, const TGUID& aInterfaceID) override {
    return DoRegister(rkPair, aLevel, nxGuidText(aClassID) + nxGuidText(aInterfaceID));
  }
  TnxHResult RegisterForClass(std::int8_t aLevel, const TGUID& aClassID) override {
    return DoRegister(rkClass, aLevel, nxGuidText(aClassID));
  }
  TnxHResult RegisterForInterface(std::int8_t aLevel, const TGUID& aInterfaceID) override {
    return DoRegister(rkInterface, aLevel, nxGuidText(aInterfaceID));
  }
  TnxHResult RegisterGeneric(std::int8_t aLevel) override { return DoRegisterGeneric(aLevel); }
};

TnxHResult TRegCore::Enumerate(const TGUID& aClassID, const TGUID* aInterfaceID, TGUID* aIDs, std::int32_t aCapacity,
                               std::int32_t& aCount) {
  aCount = 0;
  if ((aIDs && aCapacity < 1) || (aCapacity > 0 && !aIDs)) return nxE_INVALIDARG;
  std::string classText = nxGuidText(aClassID);
  std::vector<std::pair<int, std::string>> keys;
  if (aInterfaceID) {
    std::string iidText = nxGuidText(*aInterfaceID);
    keys = {{rkPair, classText + iidText}, {rkClass, classText}, {rkInterface, iidText}};
  } else {
    keys = {{rkClass, classText}};
  }
  TGUID none;
  std::lock_guard<std::recursive_mutex> g(Lock);
  std::set<TRegControlBase*> visited;
  bool full = false;
  auto visit = [&](TRegControlBase* c) {
    if (!visited.insert(c).second) return;
    if (Accepts(c->rcFactory.get(), aClassID, aInterfaceID ? *aInterfaceID : none) != nxS_OK) return;
    if (aIDs) {
      if (aCount >= aCapacity) {
        full = true;
        return;
      }
      aIDs[aCount] = c->rcID;
    }
    ++aCount;
  };
  for (Level& lv : Levels) {
    for (auto& [kind, key] : keys) {
      auto it = lv.Maps[kind].find(key);
      if (it == lv.Maps[kind].end()) continue;
      std::vector<TRegControlBase*> list(it->second.begin(), it->second.end());
      for (TRegControlBase* c : list) {
        visit(c);
        if (full) return nxS_FALSE;
      }
    }
    std::vector<TRegControlBase*> gen = lv.Generic;
    for (TRegControlBase* c : gen) {
      visit(c);
      if (full) return nxS_FALSE;
    }
  }
  return aCount > 0 ? nxS_OK : nxE_NOINTERFACE;
}

TnxHResult TRegCore::Select(const TGUID& aClassID, const TGUID* aInterfaceID, const TGUID* aCandidates,
                            std::int32_t aCount, TGUID& aChosen) {
  aChosen = TGUID{};
  if ((aCount > 0 && !aCandidates) || (aCandidates && aCount < 1)) return nxE_INVALIDARG;
  std::string classText = nxGuidText(aClassID);
  std::string iidText = aInterfaceID ? nxGuidText(*aInterfaceID) : std::string();
  TGUID none;
  std::lock_guard<std::recursive_mutex> g(Lock);
  for (std::int32_t i = 0; i < aCount; ++i) {
    auto it = IDs.find(nxGuidText(aCandidates[i]));
    if (it == IDs.end()) continue;
    TRegControlBase* c = it->second;
    // Levels play no part here: the client's order decides, and the first registered candidate
    // ends the search.
    if (!c->Matches(classText, aInterfaceID ? &iidText : nullptr)) return nxS_FALSE;
    TnxHResult r = Accepts(c->rcFactory.get(), aClassID, aInterfaceID ? *aInterfaceID : none);
    if (r == nxS_OK) aChosen = c->rcID;
    return r;
  }
  return nxE_NOINTERFACE;
}

Ref<IInterface> TRegCore::FactoryOf(const TGUID& aID) {
  std::lock_guard<std::recursive_mutex> g(Lock);
  auto it = IDs.find(nxGuidText(aID));
  return it == IDs.end() ? Ref<IInterface>() : it->second->rcFactory;
}

template <class Control, class ControlIntf>
TnxHResult RegisterIn(TRegCore* aCore, const TGUID& aID, const Ref<IInterface>& aFactory, Ref<ControlIntf>& aControl) {
  aControl = nullptr;
  std::lock_guard<std::recursive_mutex> g(aCore->Lock);
  std::string text = nxGuidText(aID);
  if (aCore->IDs.count(text)) return nxCO_E_OBJISREG;
  if (!aFactory) return nxE_INVALIDARG;
  Control* c = new Control(aCore, aID, aFactory);
  aControl = Ref<ControlIntf>(c);
  aCore->IDs[text] = c;
  return nxS_OK;
}

template <class F>
F* FactoryAs(const Ref<IInterface>& aFactory) {
  return dynamic_cast<F*>(aFactory.get());
}

// ---- The four registries --------------------------------------------------------------------------------

TnxHResult AcceptsClassStub(IInterface* f, const TGUID& c, const TGUID&) {
  auto* x = dynamic_cast<InxClassStubFactory*>(f);
  return x ? x->AcceptsClass(c) : nxE_NOINTERFACE;
}
TnxHResult AcceptsClassProxy(IInterface* f, const TGUID& c, const TGUID&) {
  auto* x = dynamic_cast<InxClassProxyFactory*>(f);
  return x ? x->AcceptsClass(c) : nxE_NOINTERFACE;
}
TnxHResult AcceptsInterfaceStub(IInterface* f, const TGUID& c, const TGUID& i) {
  auto* x = dynamic_cast<InxInterfaceStubFactory*>(f);
  return x ? x->AcceptsInterface(c, i) : nxE_NOINTERFACE;
}
TnxHResult AcceptsInterfaceProxy(IInterface* f, const TGUID& c, const TGUID& i) {
  auto* x = dynamic_cast<InxInterfaceProxyFactory*>(f);
  return x ? x->AcceptsInterface(c, i) : nxE_NOINTERFACE;
}

class TClassStubRegistry : public InxClassStubFactoryRegistry {
public:
  TClassStubRegistry() : r(new TRegCore(&AcceptsClassStub)) {}
  TnxHResult RegisterClassStubFactory(const TGUID& aID, const Ref<InxClassStubFactory>& aFactory,
                                      Ref<InxClassStubFactoryControl>& aControl) override {
    return RegisterIn<TClassLevelControl>(r.get(), aID, Ref<IInterface>(aFactory), aControl);
  }
  TnxHResult GetClassStubIDs(const TGUID& aClassID, TGUID* aIDs, std::int32_t aCapacity,
                             std::int32_t& aCount) override {
    return r->Enumerate(aClassID, nullptr, aIDs, aCapacity, aCount);
  }
  TnxHResult SelectClassStubID(const TGUID& aClassID, const TGUID* aCandidates, std::int32_t aCount,
                               TGUID& aChosen) override {
    return r->Select(aClassID, nullptr, aCandidates, aCount, aChosen);
  }
  TnxHResult CreateClassStub(const TGUID& aClassStubID, const TGUID& aClassID, const Ref<IInterface>& aObject,
                             Ref<InxClassStub>& aClassStub) override {
    aClassStub = nullptr;
    if (!aObject) return nxE_INVALIDARG;
    auto* f = FactoryAs<InxClassStubFactory>(r->FactoryOf(aClassStubID));
    Ref<IInterface> keep(f);
    if (!f) return nxCO_E_OBJNOTREG;
    return f->GetClassStub(aClassID, aObject, aClassStub);
  }
  TnxHResult ResolveClassStub(const TGUID& aClassStubID, const TGUID& aInstanceID,
                              Ref<InxClassStub>& aClassStub) override {
    aClassStub = nullptr;
    auto* f = FactoryAs<InxClassStubFactory>(r->FactoryOf(aClassStubID));
    Ref<IInterface> keep(f);
    if (!f) return nxCO_E_OBJNOTREG;
    return f->ResolveInstance(aInstanceID, aClassStub);
  }
  TnxHResult FindClassStub(const Ref<IInterface>& aObject, Ref<InxClassStub>& aClassStub) override {
    aClassStub = nullptr;
    if (!aObject) return nxE_INVALIDARG;
    std::lock_guard<std::recursive_mutex> g(r->Lock);
    for (auto& [text, c] : r->IDs) {
      auto* f = dynamic_cast<InxClassStubFactory*>(c->rcFactory.get());
      if (!f) continue;
      TnxHResult res = f->FindClassStub(aObject, aClassStub);
      if (res >= 0) return res;
    }
    return nxCO_E_OBJNOTREG;
  }

private:
  Ref<TRegCore> r;
};

class TClassProxyRegistry : public InxClassProxyFactoryRegistry {
public:
  TClassProxyRegistry() : r(new TRegCore(&AcceptsClassProxy)) {}
  TnxHResult RegisterClassProxyFactory(const TGUID& aID, const Ref<InxClassProxyFactory>& aFactory,
                                       Ref<InxClassProxyFactoryControl>& aControl) override {
    return RegisterIn<TClassLevelControl>(r.get(), aID, Ref<IInterface>(aFactory), aControl);
  }
  TnxHResult GetClassProxyIDs(const TGUID& aClassID, TGUID* aIDs, std::int32_t aCapacity,
                              std::int32_t& aCount) override {
    return r->Enumerate(aClassID, nullptr, aIDs, aCapacity, aCount);
  }
  TnxHResult CreateClassProxy(const Ref<IInterface>& aOuter, const TGUID& aClassProxyID,
                              const Ref<InxChannelEntrance>& aChannel, const TGUID& aClassID,
                              const TnxRoutingPath& aPath, TnxReader& aReader,
                              Ref<InxClassProxy>& aClassProxy) override {
    aClassProxy = nullptr;
    auto* f = FactoryAs<InxClassProxyFactory>(r->FactoryOf(aClassProxyID));
    Ref<IInterface> keep(f);
    if (!f) return nxCO_E_OBJNOTREG;
    return f->GetClassProxy(aOuter, aChannel, aClassID, aPath, aReader, aClassProxy);
  }

private:
  Ref<TRegCore> r;
};

class TInterfaceStubRegistry : public InxInterfaceStubFactoryRegistry {
public:
  TInterfaceStubRegistry() : r(new TRegCore(&AcceptsInterfaceStub)) {}
  TnxHResult RegisterInterfaceStubFactory(const TGUID& aID, const Ref<InxInterfaceStubFactory>& aFactory,
                                          Ref<InxInterfaceStubFactoryControl>& aControl) override {
    return RegisterIn<TInterfaceLevelControl>(r.get(), aID, Ref<IInterface>(aFactory), aControl);
  }
  TnxHResult GetInterfaceStubIDs(const TGUID& aClassID, const TGUID& aInterfaceID, TGUID* aIDs,
                                 std::int32_t aCapacity, std::int32_t& aCount) override {
    return r->Enumerate(aClassID, &aInterfaceID, aIDs, aCapacity, aCount);
  }
  TnxHResult SelectInterfaceStubID(const TGUID& aClassID, const TGUID& aInterfaceID, const TGUID* aCandidates,
                                   std::int32_t aCount, TGUID& aChosen) override {
    return r->Select(aClassID, &aInterfaceID, aCandidates, aCount, aChosen);
  }
  TnxHResult CreateInterfaceStub(const TGUID& aInterfaceStubID, const TGUID& aClassID, const TGUID& aInterfaceID,
                                 const Ref<IInterface>& aObject, Ref<InxInterfaceStub>& aInterfaceStub) override {
    aInterfaceStub = nullptr;
    if (!aObject) return nxE_INVALIDARG;
    auto* f = FactoryAs<InxInterfaceStubFactory>(r->FactoryOf(aInterfaceStubID));
    Ref<IInterface> keep(f);
    if (!f) return nxCO_E_OBJNOTREG;
    return f->CreateInterfaceStub(aClassID, aInterfaceID, aObject, aInterfaceStub);
  }

private:
  Ref<TRegCore> r;
};

class TInterfaceProxyRegistry : public InxInterfaceProxyFactoryRegistry {
public:
  TInterfaceProxyRegistry() : r(new TRegCore(&AcceptsInterfaceProxy)) {}
  TnxHResult RegisterInterfaceProxyFactory(const TGUID& aID, const Ref<InxInterfaceProxyFactory>& aFactory,
                                           Ref<InxInterfaceProxyFactoryControl>& aControl) override {
    return RegisterIn<TInterfaceLevelControl>(r.get(), aID, Ref<IInterface>(aFactory), aControl);
  }
  TnxHResult GetInterfaceProxyIDs(const TGUID& aClassID, const TGUID& aInterfaceID, TGUID* aIDs,
                                  std::int32_t aCapacity, std::int32_t& aCount) override {
    return r->Enumerate(aClassID, &aInterfaceID, aIDs, aCapacity, aCount);
  }
  TnxHResult CreateInterfaceProxy(const TGUID& aInterfaceStubID, const TGUID& aClassID, const TGUID& aInterfaceID,
                                  InxClassProxy* aClassProxy, TnxReader& aReader,
                                  Ref<InxInterfaceProxy>& aInterfaceProxy) override {
    aInterfaceProxy = nullptr;
    auto* f = FactoryAs<InxInterfaceProxyFactory>(r->FactoryOf(aInterfaceStubID));
    Ref<IInterface> keep(f);
    if (!f) return nxCO_E_OBJNOTREG;
    return f->CreateInterfaceProxy(aClassID, aInterfaceID, aInterfaceStubID, aClassProxy, aReader, aInterfaceProxy);
  }

private:
  Ref<TRegCore> r;
};

// ---- Class factories ------------------------------------------------------------------------------------

class TClassFactoryRegistry;

class TClassFactoryControl : public InxClassFactoryControl {
public:
  TClassFactoryControl(TClassFactoryRegistry* aRegistry, const TGUID& aClassID, Ref<InxClassFactory> aFactory);
  ~TClassFactoryControl() override { Revoke(); }
  TnxHResult Revoke() override;
  TnxHResult NotifyClassFactory() override {
    Ref<InxClassFactoryNotify> n;
    TnxHResult r = nxQuery<InxClassFactoryNotify>(cfcClassFactory.get(), n);
    if (r < 0) return r;
    return n->Notify();
  }
  Ref<IInterface> cfcRegistryRef;
  TClassFactoryRegistry* cfcRegistry;
  TGUID cfcClassID;
  Ref<InxClassFactory> cfcClassFactory;
  bool cfcRegistered = false;
};

class TClassFactoryRegistry : public InxClassFactoryRegistry {
public:
  TnxHResult CreateInstance(const TGUID& aClassID, const Ref<IInterface>& aOuter, const TGUID& aInterfaceID,
                            Ref<IInterface>& aInterface) override {
    Ref<InxClassFactory> f;
    {
      std::lock_guard<std::recursive_mutex> g(Lock);
      auto it = Factories.find(nxGuidText(aClassID));
      if (it != Factories.end()) f = it->second->cfcClassFactory;
    }
    if (!f) {
      aInterface = nullptr;
      return nxCO_E_OBJNOTREG;
    }
    return f->CreateInstance(aOuter, aInterfaceID, aInterface);
  }
  TnxHResult RegisterClassFactory(const TGUID& aClassID, const Ref<InxClassFactory>& aClassFactory,
                                  Ref<InxClassFactoryControl>& aControl) override {
    aControl = nullptr;
    std::lock_guard<std::recursive_mutex> g(Lock);
    std::string text = nxGuidText(aClassID);
    if (Factories.count(text)) return nxCO_E_OBJISREG;
    if (!aClassFactory) return nxE_INVALIDARG;
    auto* c = new TClassFactoryControl(this, aClassID, aClassFactory);
    aControl = Ref<InxClassFactoryControl>(c);
    Factories[text] = c;
    c->cfcRegistered = true;
    return nxS_OK;
  }
  TnxHResult NotifyClassFactories() override {
    std::lock_guard<std::recursive_mutex> g(Lock);
    for (auto& [text, c] : Factories) {
      Ref<InxClassFactoryNotify> n;
      if (nxQuery<InxClassFactoryNotify>(c->cfcClassFactory.get(), n) < 0) continue;
      TnxHResult r = n->Notify();
      if (r < 0) return r;
    }
    return nxS_OK;
  }
  std::recursive_mutex Lock;
  std::map<std::string, TClassFactoryControl*> Factories;
};

TClassFactoryControl::TClassFactoryControl(TClassFactoryRegistry* aRegistry, const TGUID& aClassID,
                                           Ref<InxClassFactory> aFactory)
    : cfcRegistryRef(aRegistry), cfcRegistry(aRegistry), cfcClassID(aClassID), cfcClassFactory(std::move(aFactory)) {}

TnxHResult TClassFactoryControl::Revoke() {
  std::lock_guard<std::recursive_mutex> g(cfcRegistry->Lock);
  if (!cfcRegistered) return nxS_FALSE;
  auto it = cfcRegistry->Factories.find(nxGuidText(cfcClassID));
  if (it == cfcRegistry->Factories.end() || it->second != this) return nxE_UNEXPECTED;
  cfcRegistry->Factories.erase(it);
  cfcRegistered = false;
  return nxS_OK;
}

class TFunctionClassFactory : public InxClassFactory {
public:
  explicit TFunctionClassFactory(std::function<TnxHResult(const Ref<IInterface>&, const TGUID&, Ref<IInterface>&)> f)
      : fcCreate(std::move(f)) {}
  TnxHResult CreateInstance(const Ref<IInterface>& aOuter, const TGUID& aInterfaceID,
                            Ref<IInterface>& aInterface) override {
    aInterface = nullptr;
    try {
      return fcCreate(aOuter, aInterfaceID, aInterface);
    } catch (const std::exception&) {
      return nxE_FAIL;
    }
  }

private:
  std::function<TnxHResult(const Ref<IInterface>&, const TGUID&, Ref<IInterface>&)> fcCreate;
};

// The process-wide accessors: one registry each, made once.
template <class Intf, class Impl>
Ref<Intf> ProcessRegistry() {
  static Ref<Intf>* r = new Ref<Intf>(new Impl());  // alive for the whole process: stubs may outlive statics
  return *r;
}

}  // namespace

Ref<InxClassFactoryRegistry> GetClassFactoryRegistry() {
  return ProcessRegistry<InxClassFactoryRegistry, TClassFactoryRegistry>();
}

namespace {
TnxHResult RegistriesCreateForServer(const TGUID& aClassID, IInterface* aOuter, const TGUID& aInterfaceID,
                                     Ref<IInterface>& aInterface) {
  Ref<InxClassFactoryRegistry> reg = GetClassFactoryRegistry();
  if (!reg) return nxE_NOTIMPL;
  return reg->CreateInstance(aClassID, Ref<IInterface>(aOuter), aInterfaceID, aInterface);
}
// The server engines of a program with the remoting framework create "<Registry>" instances
// through the process registry from the start.
[[maybe_unused]] const bool gRegistriesHookInstalled = (nxInstallRegistryHooks(), true);
}  // namespace

void nxInstallRegistryHooks() { nxSetRegistryCreateInstanceHook(&RegistriesCreateForServer); }
Ref<InxClassStubFactoryRegistry> GetClassStubFactoryRegistry() {
  return ProcessRegistry<InxClassStubFactoryRegistry, TClassStubRegistry>();
}
Ref<InxClassProxyFactoryRegistry> GetClassProxyFactoryRegistry() {
  return ProcessRegistry<InxClassProxyFactoryRegistry, TClassProxyRegistry>();
}
Ref<InxInterfaceStubFactoryRegistry> GetInterfaceStubFactoryRegistry() {
  return ProcessRegistry<InxInterfaceStubFactoryRegistry, TInterfaceStubRegistry>();
}
Ref<InxInterfaceProxyFactoryRegistry> GetInterfaceProxyFactoryRegistry() {
  return ProcessRegistry<InxInterfaceProxyFactoryRegistry, TInterfaceProxyRegistry>();
}

Ref<InxClassFactoryRegistry> nxNewClassFactoryRegistry() { return Ref<InxClassFactoryRegistry>(new TClassFactoryRegistry()); }
Ref<InxClassStubFactoryRegistry> nxNewClassStubFactoryRegistry() {
  return Ref<InxClassStubFactoryRegistry>(new TClassStubRegistry());
}
Ref<InxClassProxyFactoryRegistry> nxNewClassProxyFactoryRegistry() {
  return Ref<InxClassProxyFactoryRegistry>(new TClassProxyRegistry());
}
Ref<InxInterfaceStubFactoryRegistry> nxNewInterfaceStubFactoryRegistry() {
  return Ref<InxInterfaceStubFactoryRegistry>(new TInterfaceStubRegistry());
}
Ref<InxInterfaceProxyFactoryRegistry> nxNewInterfaceProxyFactoryRegistry() {
  return Ref<InxInterfaceProxyFactoryRegistry>(new TInterfaceProxyRegistry());
}

TnxHResult DisconnectRemoteObject(const Ref<IInterface>& aObject) {
  Ref<InxClassStub> stub;
  TnxHResult r = GetClassStubFactoryRegistry()->FindClassStub(aObject, stub);
  if (r < 0) return r;
  return stub->DisconnectObject();
}

TnxHResult nxRegisterClass(const TGUID& aClassID,
                           std::function<TnxHResult(const Ref<IInterface>&, const TGUID&, Ref<IInterface>&)> aCreate,
                           Ref<InxClassFactoryControl>& aControl) {
  return GetClassFactoryRegistry()->RegisterClassFactory(
      aClassID, Ref<InxClassFactory>(new TFunctionClassFactory(std::move(aCreate))), aControl);
}

}  // namespace korvi
