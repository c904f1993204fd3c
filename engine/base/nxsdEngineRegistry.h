#pragma once
// Registries of engine classes: an engine is found from its descriptor by name (the descriptor's
// class name with every "Descriptor" replaced by "Engine") and made through its factory.

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/nxllRegisterable.h"
#include "engine/base/nxllTypes.h"

namespace korvi {

// The engine class name that belongs to a descriptor class name: every "Descriptor", in any
// letter case, becomes "Engine".
std::string nxEngineNameForDescriptor(const std::string& aDescriptorClassName);

// A family's registry of engine classes, each with a factory of the family's signature.
template <class Factory>
class TnxEngineRegistry {
public:
  void Register(const TnxClass& aClass, Factory aFactory, const std::string& aName = {}) {
    std::lock_guard<std::mutex> g(FLock);
    TnxRegistryEntry e;
    e.Class = &aClass;
    FList.Register(aName.empty() ? std::string(aClass.Name) : aName, e);
    FFactories[&aClass] = aFactory;
  }
  void Unregister(const TnxClass& aClass) {
    std::lock_guard<std::mutex> g(FLock);
    FList.Unregister(aClass);
    FFactories.erase(&aClass);
  }
  // The class and factory registered under a name; false when there is none.
  bool Find(const std::string& aName, const TnxClass*& aClass, Factory& aFactory) {
    std::lock_guard<std::mutex> g(FLock);
    const TnxRegistryEntry* e = FList.Find(aName);
    if (!e || !e->Class) return false;
    auto it = FFactories.find(e->Class);
    if (it == FFactories.end()) return false;
    aClass = e->Class;
    aFactory = it->second;
    return true;
  }

  // (name, class) of every registered engine under each name it serves, sorted by name.
  void GetRegistered(std::vector<std::pair<std::string, const TnxClass*>>& aList) {
    std::lock_guard<std::mutex> g(FLock);
    FList.GetRegistered(aList, true);
  }

private:
  std::mutex FLock;
  TnxClassRegistry FList;
  std::map<const TnxClass*, Factory> FFactories;
};

}  // namespace korvi
