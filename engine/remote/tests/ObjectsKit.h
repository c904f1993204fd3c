#pragma once
// The test classes of the remoting framework: a register of trees whose interface takes and returns
// every kind of value the framework carries, and the trees it hands out. Only the tests' builds
// register the class (ObjectsTestClass.cpp: the test binary and korvi-server-objtest); the product
// server knows nothing of it.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/remote/objects/nxroChannel.h"
#include "engine/remote/objects/nxroInvoke.h"
#include "engine/remote/objects/nxroProxies.h"

namespace korvi::test {

constexpr TGUID CLSID_TreeRegister = nxGuid("{6B1D7A52-3C1E-4F0A-9E4B-2D8C5A7F1E01}");

class ITree : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{6B1D7A52-3C1E-4F0A-9E4B-2D8C5A7F1E02}");
  virtual std::string Species() = 0;
  virtual std::int32_t Id() = 0;
};

// Counters of the serving process: its live trees and registers, class stubs and channel exits.
struct TServerCounts {
  std::int64_t Objects = 0;
  std::int64_t Stubs = 0;
  std::int64_t Exits = 0;
};

// An object of the client's that a register calls back: told of every tree planted.
class ITreeWatcher : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{6B1D7A52-3C1E-4F0A-9E4B-2D8C5A7F1E04}");
  // The watcher's answer comes back to the register.
  virtual std::int32_t Planted(std::int32_t aId, const std::string& aSpecies) = 0;
};

class ITreeRegister : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{6B1D7A52-3C1E-4F0A-9E4B-2D8C5A7F1E03}");
  virtual std::int32_t Ping() = 0;
  virtual std::int32_t Send(const std::vector<std::uint8_t>& aData, std::int32_t& aLength) = 0;
  // In, out: a new tree's number.
  virtual std::int32_t AddTree(const std::string& aSpecies, double aHeight, std::int32_t aAge, std::int32_t& aId) = 0;
  // In-out: the height grows by the tree's yearly growth; the old one goes in.
  virtual std::int32_t Grow(std::int32_t aId, double& aHeight) = 0;
  virtual std::string Describe(std::int32_t aId) = 0;
  virtual std::int64_t Count() = 0;
  // Variants both ways: the value is stored and the previous one comes back.
  virtual std::int32_t Note(const TVariant& aValue, TVariant& aPrevious) = 0;
  virtual std::int32_t Mix(float aFactor, std::uint32_t aMask, bool aFlag, std::int64_t& aBig, TGUID& aTag) = 0;
  // An interface out, and one back in: the server must find its own tree again.
  virtual std::int32_t OpenTree(std::int32_t aId, Ref<ITree>& aTree) = 0;
  virtual std::int32_t TreeNumber(const Ref<ITree>& aTree, std::int32_t& aId) = 0;
  // Raises on the server with the given text.
  virtual std::int32_t Fail(const std::string& aMessage) = 0;
  virtual double Height(std::int32_t aId) = 0;
  virtual void Counts(std::int64_t& aObjects, std::int64_t& aStubs, std::int64_t& aExits) = 0;
  // Keeps the watcher and calls it back at once (tree 0, "kontrola"): its answer comes out; every
  // later AddTree calls it too, until Unwatch lets it go.
  virtual std::int32_t Watch(const Ref<ITreeWatcher>& aWatcher, std::int32_t& aAnswer) = 0;
  virtual std::int32_t Unwatch() = 0;
};

class TTreeWatcherStub : public TnxInvokeStubOf<ITreeWatcher> {
public:
  using TnxInvokeStubOf<ITreeWatcher>::TnxInvokeStubOf;
  std::int32_t Planted(std::int32_t aId, const std::string& aSpecies) override {
    return Call<0, std::int32_t>(aId, aSpecies);
  }
};

// The client's dynamic implementations (the methods in the description's order).
class TTreeStub : public TnxInvokeStubOf<ITree> {
public:
  using TnxInvokeStubOf<ITree>::TnxInvokeStubOf;
  std::string Species() override { return Call<0, std::string>(); }
  std::int32_t Id() override { return Call<1, std::int32_t>(); }
};

class TTreeRegisterStub : public TnxInvokeStubOf<ITreeRegister> {
public:
  using TnxInvokeStubOf<ITreeRegister>::TnxInvokeStubOf;
  std::int32_t Ping() override { return Call<0, std::int32_t>(); }
  std::int32_t Send(const std::vector<std::uint8_t>& aData, std::int32_t& aLength) override {
    return Call<1, std::int32_t>(aData, aLength);
  }
  std::int32_t AddTree(const std::string& aSpecies, double aHeight, std::int32_t aAge, std::int32_t& aId) override {
    return Call<2, std::int32_t>(aSpecies, aHeight, aAge, aId);
  }
  std::int32_t Grow(std::int32_t aId, double& aHeight) override { return Call<3, std::int32_t>(aId, aHeight); }
  std::string Describe(std::int32_t aId) override { return Call<4, std::string>(aId); }
  std::int64_t Count() override { return Call<5, std::int64_t>(); }
  std::int32_t Note(const TVariant& aValue, TVariant& aPrevious) override {
    return Call<6, std::int32_t>(aValue, aPrevious);
  }
  std::int32_t Mix(float aFactor, std::uint32_t aMask, bool aFlag, std::int64_t& aBig, TGUID& aTag) override {
    return Call<7, std::int32_t>(aFactor, aMask, aFlag, aBig, aTag);
  }
  std::int32_t OpenTree(std::int32_t aId, Ref<ITree>& aTree) override { return Call<8, std::int32_t>(aId, aTree); }
  std::int32_t TreeNumber(const Ref<ITree>& aTree, std::int32_t& aId) override {
    return Call<9, std::int32_t>(aTree, aId);
  }
  std::int32_t Fail(const std::string& aMessage) override { return Call<10, std::int32_t>(aMessage); }
  double Height(std::int32_t aId) override { return Call<11, double>(aId); }
  void Counts(std::int64_t& aObjects, std::int64_t& aStubs, std::int64_t& aExits) override {
    Call<12, void>(aObjects, aStubs, aExits);
  }
  std::int32_t Watch(const Ref<ITreeWatcher>& aWatcher, std::int32_t& aAnswer) override {
    return Call<13, std::int32_t>(aWatcher, aAnswer);
  }
  std::int32_t Unwatch() override { return Call<14, std::int32_t>(); }
};

// Registers the two descriptions (both sides need them); idempotent.
void RegisterTreeInterfaces();
// Registers the class with the process's class factory registry (the serving side of the tests).
void RegisterTreeRegisterClass();
// Trees and registers alive in this process.
std::int64_t LiveTreeObjects();

}  // namespace korvi::test
