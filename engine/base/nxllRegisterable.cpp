#include "engine/base/nxllRegisterable.h"

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxllUtils.h"
#include "rtl/CodePage.h"

namespace korvi {

// ---- TnxClassRegistry ---------------------------------------------------------------------------

TnxClassRegistry::~TnxClassRegistry() {
  if (FList) FList->Clear(true);
}

namespace {
struct TEntryObject : public TnxObject {
  explicit TEntryObject(TnxRegistryEntry aEntry) : Entry(std::move(aEntry)) {}
  TnxRegistryEntry Entry;
};
}  // namespace

void TnxClassRegistry::Register(const std::string& aName, const TnxRegistryEntry& aEntry) {
  if (!FList) FList = std::make_unique<TnxFastStringListIC>(dupError);
  auto* obj = new TEntryObject(aEntry);
  try {
    FList->AddObject(aName, obj);
  } catch (...) {
    delete obj;  // the registry keeps the first entry
    throw;
  }
}

void TnxClassRegistry::Unregister(const TnxClass& aClass) {
  if (!FList) return;
  for (int i = FList->Count() - 1; i >= 0; --i) {
    auto* e = static_cast<TEntryObject*>(FList->Objects(i));
    if (e->Entry.Class == &aClass) {
      delete e;
      FList->Delete(i);
    }
  }
  if (FList->Count() == 0) FList.reset();
}

const TnxRegistryEntry* TnxClassRegistry::Find(const std::string& aName) const {
  if (!FList) return nullptr;
  int i = FList->IndexOf(aName);
  return i < 0 ? nullptr : &static_cast<TEntryObject*>(FList->Objects(i))->Entry;
}

void TnxClassRegistry::GetRegistered(std::vector<std::pair<std::string, const TnxClass*>>& aList,
                                     bool aIncludeAliases) const {
  aList.clear();
  if (!FList) return;
  for (int i = 0; i < FList->Count(); ++i) {
    const TnxClass* c = static_cast<TEntryObject*>(FList->Objects(i))->Entry.Class;
    aList.emplace_back((*FList)[i], c);
  }
  if (!aIncludeAliases)
    for (int i = static_cast<int>(aList.size()) - 1; i >= 0; --i)
      if (CompareText(aList[i].first, aList[i].second->Name) != 0) aList.erase(aList.begin() + i);
}

// ---- TnxBaseFilterDescriptor --------------------------------------------------------------------

TnxClassRegistry* TnxBaseFilterDescriptor::GetList() {
  static TnxClassRegistry registry;
  return &registry;
}

TnxBaseFilterDescriptor::TnxBaseFilterDescriptor(TStream&) {
  throw EnxBaseFilterDescriptorException(DBIERR_NOTSUPPORTED, std::string("%s can not be created from a stream"),
                                         TVarRecs{"TnxBaseFilterDescriptor"});
}

TnxErrorCode TnxBaseFilterDescriptor::WriteToStream(TStream&, std::uint32_t) {
  return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, std::string("WriteToStream is not supported by %s"),
                                        TVarRecs{ClassName()});
}

void TnxBaseFilterDescriptor::WriteHeader(TStream& aStream) const {
  AnsiString name = Utf8ToCp1250(ClassName());
  std::uint8_t n = static_cast<std::uint8_t>(std::min<std::size_t>(name.size(), 255));
  aStream.WriteBuffer(&n, 1);
  aStream.WriteBuffer(name.data(), n);
}

TnxErrorCode TnxBaseFilterDescriptor::CreateFromStream(TStream& aStream,
                                                       std::unique_ptr<TnxBaseFilterDescriptor>& aFilter) {
  aFilter.reset();
  std::uint8_t n;
  if (aStream.Read(&n, 1) < 1) return DBIERR_INVALIDPARAM;
  std::string name(n, '\0');
  if (n > 0 && aStream.Read(name.data(), n) < n) return DBIERR_INVALIDPARAM;
  name = Cp1250ToUtf8(name);
  const TnxRegistryEntry* e = GetList()->Find(name);
  if (!e) e = GetList()->Find(name + "Descriptor");
  if (!e || !e->CreateFromStream) {
    return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, std::string("Filter descriptor not supported: %s"),
                                          TVarRecs{name});
  }
  try {
    TnxObject* obj = e->CreateFromStream(aStream);
    aFilter.reset(dynamic_cast<TnxBaseFilterDescriptor*>(obj));
    if (!aFilter) {
      delete obj;
      return DBIERR_NOTSUPPORTED;
    }
  } catch (const Exception& ex) {
    return nxConvertException(ex, nullptr, nullptr, nxEngineVersion);
  }
  return 0;
}

// ---- TnxSessionNotifications --------------------------------------------------------------------

TnxSessionNotifications::TnxSessionNotifications() : FListID(nxObjectHandles().Register(this)) {}

TnxSessionNotifications::~TnxSessionNotifications() {
  Disconnected();
  nxObjectHandles().Unregister(FListID);
}

TnxNotifierID TnxSessionNotifications::NotifierAdd(const Ref<InxSessionNotifier>& aNotifier) {
  TnxNotifierID id;
  if (!aNotifier) return id;
  auto* item = new TItem;
  item->sniTickCount = nxGetTickCount();
  item->sniNotifier = aNotifier;
  {
    TnxPadlockGuard guard(snPadlock);
    do {
      item->ID = ++FNextID;
    } while (item->ID == 0 || FLive.count(item->ID));
    item->sniPrev = snTail;
    if (snTail)
      snTail->sniNext = item;
    else
      snHead = item;
    snTail = item;
    FLive[item->ID] = item;
  }
  id.Words[0] = FListID;
  id.Words[1] = item->ID;
  id.Words[2] = item->sniTickCount;
  id.Words[3] = id.Words[0] ^ id.Words[1] ^ id.Words[2];
  return id;
}

void TnxSessionNotifications::Unlink(TItem* aItem) {
  if (aItem->sniPrev)
    aItem->sniPrev->sniNext = aItem->sniNext;
  else
    snHead = aItem->sniNext;
  if (aItem->sniNext)
    aItem->sniNext->sniPrev = aItem->sniPrev;
  else
    snTail = aItem->sniPrev;
  aItem->sniNext = aItem->sniPrev = nullptr;
  FLive.erase(aItem->ID);
}

void TnxSessionNotifications::NotifierRemove(const TnxNotifierID& aID) {
  if (aID.Words[0] != FListID || aID.Words[3] != (aID.Words[0] ^ aID.Words[1] ^ aID.Words[2])) return;
  TItem* item = nullptr;
  {
    TnxPadlockGuard guard(snPadlock);
    auto it = FLive.find(aID.Words[1]);
    if (it == FLive.end() || it->second->sniTickCount != aID.Words[2]) return;
    item = it->second;
    item->sniTickCount = 0;
    Unlink(item);
  }
  try {
    item->sniNotifier = nullptr;
  } catch (...) {
  }
  delete item;
}

void TnxSessionNotifications::Disconnected() {
  for (;;) {
    TItem* item;
    {
      TnxPadlockGuard guard(snPadlock);
      item = snHead;
      if (!item) return;
      item->sniTickCount = 0;
      Unlink(item);
    }
    // Told outside the lock, so that the party may remove other registrations meanwhile.
    try {
      item->sniNotifier->SessionDisconnected();
    } catch (...) {
    }
    try {
      item->sniNotifier = nullptr;
    } catch (...) {
    }
    delete item;
  }
}

int TnxSessionNotifications::Count() {
  TnxPadlockGuard guard(snPadlock);
  return static_cast<int>(FLive.size());
}

}  // namespace korvi
