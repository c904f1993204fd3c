// The tests' register of trees, registered when the program starts: the test binary and the
// server program built for the tests (korvi-server-objtest) serve it, the product server does not.

#include <atomic>
#include <map>
#include <mutex>

#include "engine/remote/tests/ObjectsKit.h"

namespace korvi::test {

namespace {

std::atomic<std::int64_t> gLiveTreeObjects{0};

class TTree : public ITree {
public:
  TTree(std::int32_t aId, std::string aSpecies) : trId(aId), trSpecies(std::move(aSpecies)) { gLiveTreeObjects++; }
  ~TTree() override { gLiveTreeObjects--; }
  std::string Species() override { return trSpecies; }
  std::int32_t Id() override { return trId; }

private:
  std::int32_t trId;
  std::string trSpecies;
};

class TTreeRegister : public ITreeRegister, public InxClass, public InxClassActivator {
public:
  // A register creates further registers of its own process (through the class factories).
  TnxHResult CreateInstance(const TGUID& aClassID, const Ref<IInterface>& aOuter, const TGUID& aInterfaceID,
                            Ref<IInterface>& aInterface) override {
    return GetClassFactoryRegistry()->CreateInstance(aClassID, aOuter, aInterfaceID, aInterface);
  }
  TTreeRegister() { gLiveTreeObjects++; }
  ~TTreeRegister() override { gLiveTreeObjects--; }
  TGUID GetClassID() override { return CLSID_TreeRegister; }

  std::int32_t Ping() override { return 0; }
  std::int32_t Send(const std::vector<std::uint8_t>& aData, std::int32_t& aLength) override {
    aLength = static_cast<std::int32_t>(aData.size());
    return 0;
  }
  std::int32_t AddTree(const std::string& aSpecies, double aHeight, std::int32_t aAge, std::int32_t& aId) override {
    if (aSpecies.empty()) return static_cast<std::int32_t>(0x80070057u);  // E_INVALIDARG, as a result
    Ref<ITreeWatcher> watcher;
    {
      std::lock_guard<std::mutex> g(trLock);
      aId = ++trNext;
      trTrees[aId] = Ref<TTree>(new TTree(aId, aSpecies));
      trHeights[aId] = aHeight;
      trAges[aId] = aAge;
      watcher = trWatcher;
    }
    // Called outside the lock: the watcher may call the register back.
    return watcher ? watcher->Planted(aId, aSpecies) : 0;
  }
  std::int32_t Watch(const Ref<ITreeWatcher>& aWatcher, std::int32_t& aAnswer) override {
    aAnswer = 0;
    if (!aWatcher) return 1;
    {
      std::lock_guard<std::mutex> g(trLock);
      trWatcher = aWatcher;
    }
    aAnswer = aWatcher->Planted(0, "kontrola");
    return 0;
  }
  std::int32_t Unwatch() override {
    Ref<ITreeWatcher> gone;
    std::lock_guard<std::mutex> g(trLock);
    gone = std::move(trWatcher);
    trWatcher = nullptr;
    return gone ? 0 : 1;
  }
  std::int32_t Grow(std::int32_t aId, double& aHeight) override {
    std::lock_guard<std::mutex> g(trLock);
    if (!trTrees.count(aId)) throw Exception("Strom č. " + std::to_string(aId) + " v registru není.");
    double old = trHeights[aId];
    trHeights[aId] = aHeight + 0.5;
    aHeight = old;
    return 0;
  }
  std::string Describe(std::int32_t aId) override {
    std::lock_guard<std::mutex> g(trLock);
    auto it = trTrees.find(aId);
    if (it == trTrees.end()) throw Exception("Strom č. " + std::to_string(aId) + " v registru není.");
    return it->second->Species() + ", věk " + std::to_string(trAges[aId]) + " let";
  }
  std::int64_t Count() override {
    std::lock_guard<std::mutex> g(trLock);
    return static_cast<std::int64_t>(trTrees.size()) + (std::int64_t(1) << 40);
  }
  std::int32_t Note(const TVariant& aValue, TVariant& aPrevious) override {
    std::lock_guard<std::mutex> g(trLock);
    aPrevious = trNote;
    trNote = aValue;
    return 0;
  }
  std::int32_t Mix(float aFactor, std::uint32_t aMask, bool aFlag, std::int64_t& aBig, TGUID& aTag) override {
    aBig = static_cast<std::int64_t>(static_cast<double>(aBig) * aFactor) + (aFlag ? 1 : 0) + aMask;
    aTag.D1 ^= aMask;
    return 0;
  }
  std::int32_t OpenTree(std::int32_t aId, Ref<ITree>& aTree) override {
    std::lock_guard<std::mutex> g(trLock);
    auto it = trTrees.find(aId);
    aTree = it == trTrees.end() ? Ref<ITree>() : Ref<ITree>(it->second.get());
    return it == trTrees.end() ? 1 : 0;
  }
  std::int32_t TreeNumber(const Ref<ITree>& aTree, std::int32_t& aId) override {
    std::lock_guard<std::mutex> g(trLock);
    aId = -1;
    if (!aTree) return 1;
    // Our own tree, not a stand-in: the very object handed out.
    for (auto& [id, t] : trTrees)
      if (static_cast<ITree*>(t.get()) == aTree.get()) aId = id;
    return aId < 0 ? 1 : 0;
  }
  std::int32_t Fail(const std::string& aMessage) override { throw Exception(aMessage); }
  double Height(std::int32_t aId) override {
    std::lock_guard<std::mutex> g(trLock);
    return trHeights.count(aId) ? trHeights[aId] : -1.0;
  }
  void Counts(std::int64_t& aObjects, std::int64_t& aStubs, std::int64_t& aExits) override {
    aObjects = gLiveTreeObjects.load();
    aStubs = static_cast<std::int64_t>(nxClassStubCount());
    aExits = static_cast<std::int64_t>(nxChannelExitCount());
  }

private:
  std::mutex trLock;
  std::int32_t trNext = 0;
  std::map<std::int32_t, Ref<TTree>> trTrees;
  std::map<std::int32_t, double> trHeights;
  std::map<std::int32_t, std::int32_t> trAges;
  TVariant trNote;
  Ref<ITreeWatcher> trWatcher;
};

}  // namespace

void RegisterTreeInterfaces() {
  static std::once_flag once;
  std::call_once(once, [] {
    nxRegisterInvokable(TnxInterfaceDescriber<ITree, TTreeStub>("ITree", "objects_test")
                            .Method<&ITree::Species>("Species")
                            .Method<&ITree::Id>("Id")
                            .MetaData());
    nxRegisterInvokable(TnxInterfaceDescriber<ITreeWatcher, TTreeWatcherStub>("ITreeWatcher", "objects_test")
                            .Method<&ITreeWatcher::Planted>("Planted", {"aId", "aSpecies"})
                            .MetaData());
    nxRegisterInvokable(TnxInterfaceDescriber<ITreeRegister, TTreeRegisterStub>("ITreeRegister", "objects_test")
                            .Method<&ITreeRegister::Ping>("Ping")
                            .Method<&ITreeRegister::Send>("Send", {"aData", nxOut("aLength")})
                            .Method<&ITreeRegister::AddTree>("AddTree", {"aSpecies", "aHeight", "aAge", nxOut("aId")})
                            .Method<&ITreeRegister::Grow>("Grow", {"aId", "aHeight"})
                            .Method<&ITreeRegister::Describe>("Describe", {"aId"})
                            .Method<&ITreeRegister::Count>("Count")
                            .Method<&ITreeRegister::Note>("Note", {"aValue", nxOut("aPrevious")})
                            .Method<&ITreeRegister::Mix>("Mix", {"aFactor", "aMask", "aFlag", "aBig", "aTag"})
                            .Method<&ITreeRegister::OpenTree>("OpenTree", {"aId", nxOut("aTree")})
                            .Method<&ITreeRegister::TreeNumber>("TreeNumber", {"aTree", nxOut("aId")})
                            .Method<&ITreeRegister::Fail>("Fail", {"aMessage"})
                            .Method<&ITreeRegister::Height>("Height", {"aId"})
                            .Method<&ITreeRegister::Counts>("Counts", {nxOut("aObjects"), nxOut("aStubs"), nxOut("aExits")})
                            .Method<&ITreeRegister::Watch>("Watch", {"aWatcher", nxOut("aAnswer")})
                            .Method<&ITreeRegister::Unwatch>("Unwatch")
                            .MetaData());
  });
}

void RegisterTreeRegisterClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterTreeInterfaces();
    static Ref<InxClassFactoryControl>* control = new Ref<InxClassFactoryControl>();
    nxRegisterClass(
        CLSID_TreeRegister,
        [](const Ref<IInterface>& aOuter, const TGUID& aIID, Ref<IInterface>& aOut) -> TnxHResult {
          if (aOuter) return nxE_INVALIDARG;  // not aggregatable
          Ref<TTreeRegister> r(new TTreeRegister());
          return nxQueryInterface(static_cast<ITreeRegister*>(r.get()), aIID, aOut);
        },
        *control);
  });
}

std::int64_t LiveTreeObjects() { return gLiveTreeObjects.load(); }

namespace {
// The programs built with this file serve the class from their start.
struct TRegisterAtStart {
  TRegisterAtStart() { RegisterTreeRegisterClass(); }
} gRegisterAtStart;
}  // namespace

}  // namespace korvi::test
