#pragma once
// Registries of engine and descriptor classes by name (one per family), the base of filter
// descriptors with their stored header, and the list of parties a session tells when it is
// disconnected.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/base/nxllComponent.h"
#include "engine/base/nxllList.h"
#include "engine/base/nxllSync.h"
#include "rtl/Interfaces.h"
#include "rtl/Stream.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseRegisterableEngineException, EnxBaseException)
KORVI_NX_EXCEPTION(EnxBaseRegisterableDescriptorException, EnxBaseException)
KORVI_NX_EXCEPTION(EnxBaseFilterDescriptorException, EnxBaseRegisterableDescriptorException)

// One registered class: its class record and how to make an instance.
struct TnxRegistryEntry {
  const TnxClass* Class = nullptr;
  std::function<TnxObject*()> Create;
  std::function<TnxObject*(TStream&)> CreateFromStream;
};

// A family's registry: (name, class) sorted without regard to case, refusing duplicate names;
// it exists from the first registration until its last entry is removed.
class TnxClassRegistry {
public:
  ~TnxClassRegistry();
  void Register(const std::string& aName, const TnxRegistryEntry& aEntry);
  void Unregister(const TnxClass& aClass);
  const TnxRegistryEntry* Find(const std::string& aName) const;
  void GetRegistered(std::vector<std::pair<std::string, const TnxClass*>>& aList, bool aIncludeAliases) const;
  bool Exists() const { return static_cast<bool>(FList); }

private:
  std::unique_ptr<TnxFastStringListIC> FList;
};

template <class Cls>
TnxRegistryEntry nxRegistryEntryOf() {
  TnxRegistryEntry e;
  e.Class = &Cls::StaticClass();
  if constexpr (std::is_default_constructible_v<Cls>) e.Create = [] { return static_cast<TnxObject*>(new Cls()); };
  if constexpr (std::is_constructible_v<Cls, TStream&>)
    e.CreateFromStream = [](TStream& s) { return static_cast<TnxObject*>(new Cls(s)); };
  return e;
}

// The class operations of a registerable family; Base::GetList() names the family's registry.
#define KORVI_NX_REGISTRY_OPS(Kind)                                                                     \
  template <class Cls>                                                                                \
  static void Register##Kind(const std::string& aName = std::string()) {                             \
    if (TnxClassRegistry* r = Cls::GetList())                                                         \
      r->Register(aName.empty() ? Cls::StaticClass().Name : aName, nxRegistryEntryOf<Cls>());         \
  }                                                                                                   \
  template <class Cls>                                                                                \
  static void Unregister##Kind() {                                                                    \
    if (TnxClassRegistry* r = Cls::GetList()) r->Unregister(Cls::StaticClass());                      \
  }

class TnxBaseRegisterableEngine : public TnxPersistent {
  KORVI_NX_CLASS(TnxBaseRegisterableEngine, TnxPersistent)
public:
  // The family's registry: none in the base; each family's base class answers its own.
  static TnxClassRegistry* GetList() { return nullptr; }
  KORVI_NX_REGISTRY_OPS(Engine)
  template <class Family>
  static const TnxRegistryEntry* FindEngineClass(const std::string& aName) {
    TnxClassRegistry* r = Family::GetList();
    return r ? r->Find(aName) : nullptr;
  }
  template <class Family>
  static void GetRegisteredEngines(std::vector<std::pair<std::string, const TnxClass*>>& aList, bool aIncludeAliases) {
    aList.clear();
    if (TnxClassRegistry* r = Family::GetList()) r->GetRegistered(aList, aIncludeAliases);
  }
};

class TnxBaseRegisterableDescriptor : public TnxLifetimeTrackedPersistent {
  KORVI_NX_CLASS(TnxBaseRegisterableDescriptor, TnxLifetimeTrackedPersistent)
public:
  static TnxClassRegistry* GetList() { return nullptr; }
  KORVI_NX_REGISTRY_OPS(Descriptor)
  template <class Family>
  static const TnxRegistryEntry* FindDescriptorClass(const std::string& aName) {
    TnxClassRegistry* r = Family::GetList();
    return r ? r->Find(aName) : nullptr;
  }
  template <class Family>
  static void GetRegisteredDescriptors(std::vector<std::pair<std::string, const TnxClass*>>& aList,
                                       bool aIncludeAliases) {
    aList.clear();
    if (TnxClassRegistry* r = Family::GetList()) r->GetRegistered(aList, aIncludeAliases);
  }
};

// The base of filter descriptors. Stored form: one byte n, n bytes of the class name in the
// 8-bit code page, then the descriptor's own data.
class TnxBaseFilterDescriptor : public TnxBaseRegisterableDescriptor {
  KORVI_NX_CLASS(TnxBaseFilterDescriptor, TnxBaseRegisterableDescriptor)
public:
  static TnxClassRegistry* GetList();
  TnxBaseFilterDescriptor() = default;
  // The base cannot be made from a stream: 12289 "%s can not be created from a stream".
  explicit TnxBaseFilterDescriptor(TStream& aStream);
  // The base records "WriteToStream is not supported by %s" and answers 12289.
  virtual TnxErrorCode WriteToStream(TStream& aStream, std::uint32_t aVersion);
  // Reads the header, finds the class (also as the name followed by "Descriptor") and makes it.
  static TnxErrorCode CreateFromStream(TStream& aStream, std::unique_ptr<TnxBaseFilterDescriptor>& aFilter);

protected:
  void WriteHeader(TStream& aStream) const;
};

// ---- Session notifications ----------------------------------------------------------------------

class InxSessionNotifier : public virtual IInterface {
public:
  virtual void SessionDisconnected() = 0;
};

// 16 bytes shaped like a GUID: the list's identifier, the registration's identifier, the
// registration's tick count and the exclusive or of the three (identifiers, never addresses).
struct TnxNotifierID {
  std::uint32_t Words[4] = {0, 0, 0, 0};
  bool IsNull() const { return !Words[0] && !Words[1] && !Words[2] && !Words[3]; }
  friend bool operator==(const TnxNotifierID&, const TnxNotifierID&) = default;
};

class InxSessionNotifications : public virtual IInterface {
public:
  virtual TnxNotifierID NotifierAdd(const Ref<InxSessionNotifier>& aNotifier) = 0;
  virtual void NotifierRemove(const TnxNotifierID& aID) = 0;
};

class TnxSessionNotifications : public TnxObject, public virtual InxSessionNotifications {
public:
  TnxSessionNotifications();
  ~TnxSessionNotifications() override;
  TnxNotifierID NotifierAdd(const Ref<InxSessionNotifier>& aNotifier) override;
  void NotifierRemove(const TnxNotifierID& aID) override;
  // Tells every registered party once, in registration order, and empties the list.
  void Disconnected();
  int Count();

private:
  struct TItem {
    std::uint32_t sniTickCount;
    std::uint32_t ID;
    TItem* sniNext = nullptr;
    TItem* sniPrev = nullptr;
    Ref<InxSessionNotifier> sniNotifier;
  };
  void Unlink(TItem* aItem);

  TnxPadlock snPadlock{true};
  TItem* snHead = nullptr;
  TItem* snTail = nullptr;
  std::map<std::uint32_t, TItem*> FLive;
  std::uint32_t FNextID = 0;
  std::uint32_t FListID;
};

}  // namespace korvi
