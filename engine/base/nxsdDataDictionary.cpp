#include "engine/base/nxsdDataDictionary.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxsdAuditDescriptor.h"
#include "engine/base/nxsdCustomDescriptors.h"
#include "engine/base/nxsdDefaultValueDescriptors.h"
#include "engine/base/nxsdDictionaryItem.h"
#include "engine/base/nxsdFieldConvert.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdFileDescriptors.h"
#include "engine/base/nxsdFilterEngine.h"
#include "engine/base/nxsdFullTextDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdLocaleDescriptors.h"
#include "engine/base/nxsdRefIntegrityDescriptors.h"
#include "engine/base/nxsdSimpleExpressionFilter.h"
#include "engine/base/nxsdSqlFilter.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/base/nxsdTableDescriptors.h"
#include "engine/base/nxsdValidationDescriptors.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

// ==== Versions, switches, small helpers ===========================================================

namespace {

std::atomic<int> gDisableLocaleFixes{-1};  // -1: not yet taken from the command line

// Depth of dictionary assignments running on this thread: a copy keeps its own identifiers.
thread_local int tlAssignDepth = 0;
// Depth of nested tables being read on this thread: a stream cannot nest them without end.
thread_local int tlTableReadDepth = 0;
constexpr int nxMaxNestedTableDepth = 32;

struct TAssignDepthScope {
  TAssignDepthScope() { ++tlAssignDepth; }
  ~TAssignDepthScope() { --tlAssignDepth; }
};

template <class E>
[[noreturn]] void RaiseCode(TnxErrorCode aCode) {
  throw E(aCode);
}

template <class E>
[[noreturn]] void RaiseMsg(TnxErrorCode aCode, const std::string& aMsg) {
  throw E(aCode, aMsg);
}

template <class E>
[[noreturn]] void RaiseIncompatibleItem() {
  throw E(DBIERR_NX_INCOMPATIBLESTREAM);
}

template <class E>
[[noreturn]] void RaiseClassNotSupported(const std::string& aSection, const std::string& aName) {
  throw E(DBIERR_NX_UNSUPPORTEDDESCRIPTOR, Format("%s class is not supported: %s", aSection, aName));
}

template <class E>
[[noreturn]] void RaiseServerVersion() {
  throw E(DBIERR_SERVERVERSION);
}

// The identifier check of the dictionary; a refused name raises E with the check's message.
template <class E>
void CheckItemIdent(const std::string& aName, TnxErrorCode aCode, bool aAllowEmpty, bool aAllowDollar) {
  if (nxCheckIdentifier(aName, aCode, aAllowEmpty, aAllowDollar) != 0) throw E(aCode);
}

bool NamesEqual(const std::string& a, const std::string& b) { return AnsiSameText(a, b); }

// A count read from a stream: refused when negative or larger than what the stream still holds,
// so that a damaged stream never makes the reader allocate from it.
template <class E>
std::int32_t CheckedCount(TnxReader& aReader, std::int32_t aCount) {
  if (aCount < 0 || aCount > aReader.Available()) RaiseIncompatibleItem<E>();
  return aCount;
}

// Reads a class name and finds it in the family's registry; E with 15499 when it is missing or
// not of the expected kind.
template <class E, class T>
const TnxItemClass* ReadItemClass(TnxReader& aReader, TnxClassRegistry* aList, const std::string& aSection) {
  std::string name = aReader.ReadString();
  const TnxItemClass* c = nxFindItemClass(aList, name);
  if (!c || !c->Info->InheritsFrom(T::StaticClass()) || !c->Make) RaiseClassNotSupported<E>(aSection, name);
  return c;
}

// Makes an item of a class reference and checks its kind.
template <class T>
std::unique_ptr<T> MakeDictionaryItem(const TnxItemClass& aClass, const TnxItemArgs& aArgs) {
  std::unique_ptr<TnxDictionaryItem> item(aClass.Create(aArgs));
  T* t = dynamic_cast<T*>(item.get());
  if (!t)
    throw EnxDictionaryItemException(DBIERR_INVALIDPARAM,
                                     Format("%s is not a %s", aClass.Name(), T::StaticClass().Name));
  item.release();
  return std::unique_ptr<T>(t);
}

const TnxItemClass& ClassOr(const TnxItemClass* aClass, const TnxItemClass& aDefault) {
  return aClass ? *aClass : aDefault;
}

// Checks that a class reference given by a caller is of the expected kind.
template <class T>
void CheckItemClassKind(const TnxItemClass& aClass) {
  if (!aClass.Info->InheritsFrom(T::StaticClass()) || !aClass.Make)
    throw EnxDictionaryItemException(DBIERR_INVALIDPARAM,
                                     Format("%s is not a %s", aClass.Name(), T::StaticClass().Name));
}

}  // namespace

bool nxDisable30900LocaleFixes() {
  int v = gDisableLocaleFixes.load();
  if (v < 0) {
    v = nxFindCmdLineSwitch("Disable30900LocaleFixes") ? 1 : 0;
    int expected = -1;
    gDisableLocaleFixes.compare_exchange_strong(expected, v);
    v = gDisableLocaleFixes.load();
  }
  return v == 1;
}

void nxSetDisable30900LocaleFixes(bool aValue) { gDisableLocaleFixes.store(aValue ? 1 : 0); }

bool nxDefaultUseByteOrderForWideString() { return !nxDisable30900LocaleFixes(); }

std::uint32_t nxConvertDefaultLocale(std::uint32_t aLocale) {
  switch (aLocale) {
    case 0x0000:  // LANG_NEUTRAL
    case 0x0400:  // LOCALE_USER_DEFAULT
    case 0x0800:  // LOCALE_SYSTEM_DEFAULT
    case 0x0C00:  // LOCALE_CUSTOM_DEFAULT
    case 0x1000:  // LOCALE_CUSTOM_UNSPECIFIED
    case 0x1400:  // LOCALE_CUSTOM_UI_DEFAULT
      return nxSystemDefaultLocale;
    default:
      return aLocale;
  }
}

std::uint32_t nxBlockSizeBytes(TnxBlockSize aBlockSize) {
  switch (aBlockSize) {
    case nxbs4k: return 4096;
    case nxbs8k: return 8192;
    case nxbs16k: return 16384;
    case nxbs32k: return 32768;
    case nxbs64k: return 65536;
    case nxbs4M: return 4u * 1024u * 1024u;
  }
  return 4096;
}

namespace {
const char* const kNullBehaviourNames[] = {"nbTop", "nbBottom", "nbAsAscend", "nbFilterNull", "nbFilterNonNull"};
}

const char* nxNullBehaviourName(TnxNullBehaviour a) {
  return a <= nbFilterNonNull ? kNullBehaviourNames[a] : "";
}

bool nxNullBehaviourFromName(const std::string& aName, TnxNullBehaviour& aValue) {
  for (int i = 0; i <= nbFilterNonNull; ++i)
    if (SameText(aName, kNullBehaviourNames[i])) {
      aValue = static_cast<TnxNullBehaviour>(i);
      return true;
    }
  return false;
}

// ==== Class references and registries =============================================================

TnxDictionaryItem* TnxItemClass::Create(const TnxItemArgs& a) const {
  if (!Make) throw EnxDictionaryItemException(DBIERR_INVALIDPARAM, Format("%s is an abstract class", Info->Name));
  TnxDictionaryItem* item = Make(a);
  if (!item) throw EnxDictionaryItemException(DBIERR_INVALIDPARAM, Format("%s is an abstract class", Info->Name));
  return item;
}

namespace {

std::mutex& ItemClassMapLock() {
  static std::mutex m;
  return m;
}
std::unordered_map<const TnxClass*, const TnxItemClass*>& ItemClassMap() {
  static std::unordered_map<const TnxClass*, const TnxItemClass*> m;
  return m;
}

}  // namespace

void nxRegisterItemClass(TnxClassRegistry* aList, const TnxItemClass& aClass, const std::string& aName) {
  if (!aList) return;
  {
    std::lock_guard<std::mutex> g(ItemClassMapLock());
    ItemClassMap()[aClass.Info] = &aClass;
  }
  TnxRegistryEntry e;
  e.Class = aClass.Info;
  aList->Register(aName.empty() ? std::string(aClass.Name()) : aName, e);
}

void nxUnregisterItemClass(TnxClassRegistry* aList, const TnxItemClass& aClass) {
  if (aList) aList->Unregister(*aClass.Info);
}

const TnxItemClass* nxFindItemClass(TnxClassRegistry* aList, const std::string& aName) {
  if (!aList) return nullptr;
  const TnxRegistryEntry* e = aList->Find(aName);
  if (!e || !e->Class) return nullptr;
  std::lock_guard<std::mutex> g(ItemClassMapLock());
  auto it = ItemClassMap().find(e->Class);
  return it == ItemClassMap().end() ? nullptr : it->second;
}

#define KORVI_NX_REGISTRY(Cls)             \
  TnxClassRegistry* Cls::GetList() {       \
    static TnxClassRegistry r;             \
    return &r;                             \
  }

KORVI_NX_REGISTRY(TnxFileDescriptor)
KORVI_NX_REGISTRY(TnxFilesDescriptor)
KORVI_NX_REGISTRY(TnxLocaleDescriptor)
KORVI_NX_REGISTRY(TnxBaseDefaultValueDescriptor)
KORVI_NX_REGISTRY(TnxFieldDescriptor)
KORVI_NX_REGISTRY(TnxFieldsDescriptor)
KORVI_NX_REGISTRY(TnxBaseKeyDescriptor)
KORVI_NX_REGISTRY(TnxKeyFieldDescriptor)
KORVI_NX_REGISTRY(TnxIndexDescriptor)
KORVI_NX_REGISTRY(TnxBaseIndicesDescriptor)
KORVI_NX_REGISTRY(TnxMainIndicesDescriptor)
KORVI_NX_REGISTRY(TnxBaseBlockHeapDescriptor)
KORVI_NX_REGISTRY(TnxBaseHeapDescriptor)
KORVI_NX_REGISTRY(TnxBaseRecordCompressionDescriptor)
KORVI_NX_REGISTRY(TnxBaseRecordDescriptor)
KORVI_NX_REGISTRY(TnxBaseBlobDescriptor)
KORVI_NX_REGISTRY(TnxBaseAutoIncDescriptor)
KORVI_NX_REGISTRY(TnxBaseStreamDescriptor)
KORVI_NX_REGISTRY(TnxBaseFieldValidationDescriptor)
KORVI_NX_REGISTRY(TnxFieldValidationsDescriptor)
KORVI_NX_REGISTRY(TnxBaseCustomDescriptor)
KORVI_NX_REGISTRY(TnxCustomDescsDescriptor)
KORVI_NX_REGISTRY(TnxTablesDescriptor)
KORVI_NX_REGISTRY(TnxNestedTableDescriptor)

namespace {

struct TDictionaryRegistration {
  TDictionaryRegistration() {
    nxRegisterItemClass(TnxFileDescriptor::GetList(), TnxFileDescriptor::ItemClass());
    nxRegisterItemClass(TnxFilesDescriptor::GetList(), TnxFilesDescriptor::ItemClass());
    nxRegisterItemClass(TnxLocaleDescriptor::GetList(), TnxLocaleDescriptor::ItemClass());
    auto* dv = TnxBaseDefaultValueDescriptor::GetList();
    nxRegisterItemClass(dv, TnxConstDefaultValueDescriptor::ItemClass());
    nxRegisterItemClass(dv, TnxCurrentDateTimeDefaultValueDescriptor::ItemClass());
    nxRegisterItemClass(dv, TnxCurrentUserDefaultValueDescriptor::ItemClass());
    nxRegisterItemClass(dv, TnxAutoGuidDefaultValueDescriptor::ItemClass());
    nxRegisterItemClass(dv, TnxEmptyDefaultValueDescriptor::ItemClass());
    nxRegisterItemClass(TnxFieldDescriptor::GetList(), TnxFieldDescriptor::ItemClass());
    auto* keys = TnxBaseKeyDescriptor::GetList();
    nxRegisterItemClass(keys, TnxRefKeyDescriptor::ItemClass());
    nxRegisterItemClass(keys, TnxCompKeyDescriptor::ItemClass());
    nxRegisterItemClass(keys, TnxNoNullCompKeyDescriptor::ItemClass());
    auto* kf = TnxKeyFieldDescriptor::GetList();
    nxRegisterItemClass(kf, TnxKeyFieldDescriptor::ItemClass());
    nxRegisterItemClass(kf, TnxTextKeyFieldDescriptor::ItemClass());
    nxRegisterItemClass(kf, TnxExtTextKeyFieldDescriptor::ItemClass());
    nxRegisterItemClass(TnxIndexDescriptor::GetList(), TnxIndexDescriptor::ItemClass());
    nxRegisterItemClass(TnxFieldsDescriptor::GetList(), TnxFieldsDescriptor::ItemClass());
    nxRegisterItemClass(TnxBaseIndicesDescriptor::GetList(), TnxBaseIndicesDescriptor::ItemClass());
    nxRegisterItemClass(TnxMainIndicesDescriptor::GetList(), TnxMainIndicesDescriptor::ItemClass());
    nxRegisterItemClass(TnxBaseBlockHeapDescriptor::GetList(), TnxBaseBlockHeapDescriptor::ItemClass());
    nxRegisterItemClass(TnxBaseHeapDescriptor::GetList(), TnxBaseHeapDescriptor::ItemClass());
    nxRegisterItemClass(TnxBaseRecordDescriptor::GetList(), TnxBaseRecordDescriptor::ItemClass());
    nxRegisterItemClass(TnxBaseRecordDescriptor::GetList(), TnxHeapRecordDescriptor::ItemClass());
    nxRegisterItemClass(TnxBaseBlobDescriptor::GetList(), TnxBaseBlobDescriptor::ItemClass());
    nxRegisterItemClass(TnxBaseBlobDescriptor::GetList(), TnxHeapBlobDescriptor::ItemClass());
    nxRegisterItemClass(TnxBaseCustomDescriptor::GetList(), TnxBaseCustomDescriptor::ItemClass());
    nxRegisterItemClass(TnxBaseAutoIncDescriptor::GetList(), TnxBaseAutoIncDescriptor::ItemClass());
    nxRegisterItemClass(TnxBaseAutoIncDescriptor::GetList(), TnxAdvAutoIncDescriptor::ItemClass());
    nxRegisterItemClass(TnxBaseStreamDescriptor::GetList(), TnxBaseStreamDescriptor::ItemClass());
    nxRegisterItemClass(TnxCustomDescsDescriptor::GetList(), TnxCustomDescsDescriptor::ItemClass());
    nxRegisterItemClass(TnxTablesDescriptor::GetList(), TnxTablesDescriptor::ItemClass());
    nxRegisterItemClass(TnxNestedTableDescriptor::GetList(), TnxNestedTableDescriptor::ItemClass());
    auto* val = TnxBaseFieldValidationDescriptor::GetList();
    nxRegisterItemClass(val, TnxMinMaxValidationDescriptor::ItemClass());
    nxRegisterItemClass(val, TnxNoChangeValidationDescriptor::ItemClass());
    auto* vals = TnxFieldValidationsDescriptor::GetList();
    nxRegisterItemClass(vals, TnxFieldValidationsDescriptor::ItemClass());
    nxRegisterItemClass(TnxBaseRecordCompressionDescriptor::GetList(), TnxBaseRecordCompressionDescriptor::ItemClass());
    nxRegisterItemClass(val, TnxSqlCheckValidationDescriptor::ItemClass());
    nxRegisterItemClass(vals, TnxFieldsValidationsDescriptor::ItemClass());
    // Streams of older engines name the field validation list by its former class name.
    nxRegisterItemClass(vals, TnxFieldValidationsDescriptor::ItemClass(), "TnxValidationsDescriptor");
  }
};

}  // namespace

void nxRegisterDictionaryClasses() {
  static TDictionaryRegistration r;
  // Classes a stored dictionary may name, kept in their own units.
  nxRegisterFilterEngineClasses();
  nxRegisterSimpleExpressionFilterClasses();
  nxRegisterSqlFilterClasses();
  nxRegisterAuditDescriptorClasses();
  nxRegisterRefIntegrityClasses();
  nxRegisterFulltextClasses();
}

namespace {
// Registered when the engine's library is loaded.
const bool gDictionaryRegistered = (nxRegisterDictionaryClasses(), true);
}  // namespace

// ==== TnxDictionaryItem ============================================================================

TnxDictionaryItem::TnxDictionaryItem(TnxDictionaryItem* aParent) : diParent(aParent) {
  (void)gDictionaryRegistered;
  if (aParent) {
    diRoot = aParent->diRoot;
    if (diRoot) diID = ++diRoot->diRootCurrentID;
    aParent->AddChild(this);
  }
}

TnxDictionaryItem::TnxDictionaryItem(TnxRootTag) : diParent(nullptr) {
  (void)gDictionaryRegistered;
  diRoot = this;
}

TnxDictionaryItem::~TnxDictionaryItem() {
  // Lists this item listens to forget it; lists it kept forget their listeners.
  UnregisterFieldChangeNotify();
  UnregisterFileChangeNotify();
  UnregisterIndexChangeNotify();
  for (TnxDictionaryItem* c : diChilds) c->diParent = nullptr;
  diChilds.clear();
  if (diParent) diParent->RemoveChild(this);
  try {
    PutConstraintName(std::string());
  } catch (...) {
    // A destructor never raises; the table forgets the name with the item anyway.
  }
}

TnxDataDictionary* TnxDictionaryItem::Dictionary() const { return static_cast<TnxDataDictionary*>(diRoot); }

std::vector<std::string>& TnxDictionaryItem::CustomStrings() {
  if (!diCustomStrings) diCustomStrings = std::make_unique<std::vector<std::string>>();
  return *diCustomStrings;
}

void TnxDictionaryItem::SetCustomStrings(const std::vector<std::string>* aStrings) {
  CheckReadOnly();
  if (aStrings)
    CustomStrings() = *aStrings;
  else
    diCustomStrings.reset();
}

void TnxDictionaryItem::CheckReadOnly() {
  if (diRoot && diRoot != this) diRoot->CheckReadOnly();
}

void TnxDictionaryItem::ActivateCache() {
  if (diCacheActive) return;
  diCacheActive = true;
  for (std::size_t i = 0; i < diChilds.size(); ++i) diChilds[i]->ActivateCache();
}

void TnxDictionaryItem::DeactivateCache() {
  if (!diCacheActive) return;
  diCacheActive = false;
  for (std::size_t i = 0; i < diChilds.size(); ++i) diChilds[i]->DeactivateCache();
}

void TnxDictionaryItem::AddChild(TnxDictionaryItem* aItem) { diChilds.push_back(aItem); }

void TnxDictionaryItem::RemoveChild(TnxDictionaryItem* aItem) {
  auto it = std::find(diChilds.begin(), diChilds.end(), aItem);
  if (it != diChilds.end()) diChilds.erase(it);
  if (diChilds.empty()) diChilds.shrink_to_fit();
}

void TnxDictionaryItem::RegisterConstraintName(TnxDictionaryItem* aItem, const std::string& aName) {
  if (diParent) diParent->RegisterConstraintName(aItem, aName);
}

void TnxDictionaryItem::UnregisterConstraintName(TnxDictionaryItem* aItem, const std::string& aName) {
  if (diParent) diParent->UnregisterConstraintName(aItem, aName);
}

bool TnxDictionaryItem::FindRelatedDescriptorOfType(const TnxClass& aType, TnxDictionaryItem*& aDescriptor,
                                                    TnxDictionaryItem* aFrom) {
  if (ClassType().InheritsFrom(aType)) {
    aDescriptor = this;
    return true;
  }
  if (diParent) return diParent->FindRelatedDescriptorOfType(aType, aDescriptor, aFrom ? aFrom : this);
  aDescriptor = nullptr;
  return false;
}

bool TnxDictionaryItem::FindParentOfType(const TnxClass& aType, TnxDictionaryItem*& aParent) const {
  for (TnxDictionaryItem* p = diParent; p; p = p->diParent)
    if (p->ClassType().InheritsFrom(aType)) {
      aParent = p;
      return true;
    }
  aParent = nullptr;
  return false;
}

TnxDictionaryItem* TnxDictionaryItem::GetParentOfType(const TnxClass& aType) const {
  TnxDictionaryItem* p = nullptr;
  if (!FindParentOfType(aType, p))
    throw EnxDictionaryItemException(8712, Format("No Parent of type %s could be found", aType.Name));
  return p;
}

TnxDictionaryItem* TnxDictionaryItem::GetRelatedDescriptorOfType(const TnxClass& aType) {
  TnxDictionaryItem* d = nullptr;
  if (!FindRelatedDescriptorOfType(aType, d, nullptr) || !d)
    throw EnxDictionaryItemException(8712, Format("No related Descriptor of type %s could be found", aType.Name));
  return d;
}

bool TnxDictionaryItem::RequiresPack() {
  if (NeedsPack()) return true;
  for (std::size_t i = 0; i < diChilds.size(); ++i)
    if (diChilds[i]->RequiresPack()) return true;
  return false;
}

TnxIteratorResult TnxDictionaryItem::IterateReferencing(const TnxDictionaryItemIterator& aIterator, void* aCookie,
                                                        TnxDictionaryItem* aItem, bool aRecursive) {
  TnxIteratorResult result = irContinue;
  // A copy: an iterator may change the tree below the item it is shown.
  std::vector<TnxDictionaryItem*> childs = diChilds;
  for (TnxDictionaryItem* c : childs) {
    if (c->References(aItem)) {
      result = aIterator(c, aCookie);
      if (result == irStop) return result;
    }
    if (aRecursive) {
      result = c->IterateReferencing(aIterator, aCookie, aItem, aRecursive);
      if (result == irStop) return result;
    }
  }
  return result;
}

bool TnxDictionaryItem::IsEqual(TnxDictionaryItem* aItem) {
  return aItem && (SameClassAs(*aItem) || aItem->SameClassAs(*this));
}

bool nxDescriptorsEqual(TnxDictionaryItem* a, TnxDictionaryItem* b) {
  if (!a || !b) return !a && !b;
  return a->IsEqual(b);
}

void TnxDictionaryItem::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  std::int32_t v = aClientVersion < nxClientVersion20000 ? 1 : 3;
  aWriter.WriteInteger(v);
  aWriter.WriteListBegin();
  if (diCustomStrings)
    for (const std::string& s : *diCustomStrings) aWriter.WriteString(s);
  aWriter.WriteListEnd();
  if (v == 3) {
    aWriter.WriteInteger(diID);
    aWriter.WriteString(diConstraintName);
  }
}

void TnxDictionaryItem::LoadFromReader(TnxReader& aReader) {
  std::int32_t v = aReader.ReadInteger();
  if (v < 1 || v > 3) RaiseIncompatibleItem<EnxDictionaryItemException>();
  aReader.ReadListBegin();
  while (!aReader.EndOfList()) CustomStrings().push_back(aReader.ReadString());
  aReader.ReadListEnd();
  if (v >= 2) {
    std::int32_t id = aReader.ReadInteger();
    if (!nxAssignInProgress()) diID = id;
  }
  if (v == 3) PutConstraintName(aReader.ReadString());
}

bool TnxDictionaryItem::nxAssignInProgress() { return tlAssignDepth > 0; }

void TnxDictionaryItem::Assign(TnxDictionaryItem* aSource) {
  if (!aSource || &aSource->ClassType() != &ClassType())
    throw EConvertError(Format("Cannot assign a %s to a %s", aSource ? aSource->ClassName() : std::string("nil"),
                               ClassName()));
  TnxMemoryStream stream;
  {
    TnxWriter writer(stream);
    aSource->SaveToWriter(writer, nxEngineVersion);
  }
  stream.Seek(0, soBeginning);
  TAssignDepthScope depth;
  TnxReader reader(stream);
  LoadFromReader(reader);
}

void TnxDictionaryItem::PutConstraintName(const std::string& aValue) {
  CheckItemIdent<EnxDictionaryItemException>(aValue, 10068, true, true);
  if (aValue == diConstraintName) return;
  if (!aValue.empty()) RegisterConstraintName(this, aValue);
  if (!diConstraintName.empty()) {
    try {
      UnregisterConstraintName(this, diConstraintName);
    } catch (...) {
      if (!aValue.empty()) UnregisterConstraintName(this, aValue);
      throw;
    }
  }
  diConstraintName = aValue;
}

std::int32_t TnxDictionaryItem::nxFollowNumber(std::int32_t aNumber, std::int32_t aOld, std::int32_t aNew) {
  if (aOld == aNumber) return aNew;
  if (aOld >= 0 && aOld < aNumber && (aNew < 0 || aNew >= aNumber)) return aNumber - 1;
  if ((aOld < 0 || aOld > aNumber) && aNew >= 0 && aNew <= aNumber) return aNumber + 1;
  return aNumber;
}

void TnxDictionaryItem::RegisterFieldChangeNotify() {
  if (diFieldSource) return;
  if (auto* f = Related<TnxFieldsDescriptor>()) {
    f->AddFieldChangeNotify(this);
    diFieldSource = f;
  }
}

void TnxDictionaryItem::UnregisterFieldChangeNotify() {
  if (diFieldSource) diFieldSource->RemoveFieldChangeNotify(this);
  diFieldSource = nullptr;
}

void TnxDictionaryItem::RegisterFileChangeNotify() {
  if (diFileSource) return;
  if (auto* f = Related<TnxFilesDescriptor>()) {
    f->AddFileChangeNotify(this);
    diFileSource = f;
  }
}

void TnxDictionaryItem::UnregisterFileChangeNotify() {
  if (diFileSource) diFileSource->RemoveFileChangeNotify(this);
  diFileSource = nullptr;
}

void TnxDictionaryItem::RegisterIndexChangeNotify() {
  if (diIndexSource) return;
  if (auto* f = Related<TnxMainIndicesDescriptor>()) {
    f->AddIndexChangeNotify(this);
    diIndexSource = f;
  }
}

void TnxDictionaryItem::UnregisterIndexChangeNotify() {
  if (diIndexSource) diIndexSource->RemoveIndexChangeNotify(this);
  diIndexSource = nullptr;
}

void TnxDictionaryItem::ForgetNotifySource(TnxDictionaryItem* aSource) {
  if (static_cast<TnxDictionaryItem*>(diFieldSource) == aSource) diFieldSource = nullptr;
  if (static_cast<TnxDictionaryItem*>(diFileSource) == aSource) diFileSource = nullptr;
  if (static_cast<TnxDictionaryItem*>(diIndexSource) == aSource) diIndexSource = nullptr;
}

void TnxChangeNotifyList::Add(TnxDictionaryItem* aItem) {
  if (std::find(FItems.begin(), FItems.end(), aItem) == FItems.end()) FItems.push_back(aItem);
}

void TnxChangeNotifyList::Remove(TnxDictionaryItem* aItem) {
  auto it = std::find(FItems.begin(), FItems.end(), aItem);
  if (it != FItems.end()) FItems.erase(it);
  if (FItems.empty()) FItems.shrink_to_fit();
}

void TnxChangeNotifyList::Detach(TnxDictionaryItem* aSource) {
  for (TnxDictionaryItem* i : FItems) i->ForgetNotifySource(aSource);
  FItems.clear();
}

// ==== Files ========================================================================================

TnxFileDescriptor::TnxFileDescriptor(TnxDictionaryItem* aParent, const std::string& aExtension)
    : TnxDictionaryItem(aParent), fdExtension(aExtension) {}

void TnxFileDescriptor::SetBlockSize(TnxBlockSize aValue) {
  if (aValue == fdBlockSize) return;
  CheckReadOnly();
  fdBlockSize = aValue;
}

void TnxFileDescriptor::SetBlockSizeBytes(std::uint32_t aValue) {
  switch (aValue) {
    case 4096: SetBlockSize(nxbs4k); break;
    case 8192: SetBlockSize(nxbs8k); break;
    case 16384: SetBlockSize(nxbs16k); break;
    case 32768: SetBlockSize(nxbs32k); break;
    case 65536: SetBlockSize(nxbs64k); break;
    default:
      throw EnxFileDescriptorException(10004, Format("%d is not a valid BlockSize", aValue));
  }
}

std::uint32_t TnxFileDescriptor::UsableBlockSize() {
  TnxDataDictionary* dd = Dictionary();
  if (!dd)
    throw EnxDictionaryItemException(8712, Format("No Parent of type %s could be found", "TnxDataDictionary"));
  return dd->UsableBlockSize(fdBlockSize);
}

void TnxFileDescriptor::CheckValid(bool aForBuild) {
  TnxDictionaryItem::CheckValid(aForBuild);
  if (fdNumber != 0) {
    CheckItemIdent<EnxFileDescriptorException>(fdExtension, 10042, false, true);
  } else if (!fdExtension.empty()) {
    throw EnxFileDescriptorException(10042);
  }
}

bool TnxFileDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxDictionaryItem::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxFileDescriptor*>(aItem);
  return o && fdExtension == o->fdExtension && fdDesc == o->fdDesc && fdBlockSize == o->fdBlockSize &&
         fdInitialSize == o->fdInitialSize && fdGrowSize == o->fdGrowSize;
}

void TnxFileDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteString(fdDesc);
  aWriter.WriteInteger(static_cast<std::int64_t>(BlockSizeBytes()));
  aWriter.WriteInteger(fdInitialSize);
  aWriter.WriteInteger(fdGrowSize);
}

void TnxFileDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatibleItem<EnxFileDescriptorException>();
  fdDesc = aReader.ReadString();
  std::int64_t bytes = aReader.ReadInt64();
  if (bytes < 0 || bytes > UINT32_MAX) throw EnxFileDescriptorException(10004, Format("%d is not a valid BlockSize", bytes));
  SetBlockSizeBytes(static_cast<std::uint32_t>(bytes));
  fdInitialSize = aReader.ReadInteger();
  fdGrowSize = aReader.ReadInteger();
}

TnxFilesDescriptor::TnxFilesDescriptor(TnxDictionaryItem* aParent) : TnxDictionaryItem(aParent) {}

TnxFilesDescriptor::~TnxFilesDescriptor() {
  try {
    Clear(false);
  } catch (...) {
  }
  FFiles.clear();
  fidFileChangeNotifies.Detach(this);
}

void TnxFilesDescriptor::CheckExtension(const std::string& aExtension, bool aFirst) const {
  bool bad = aFirst ? !aExtension.empty() : nxCheckIdentifier(aExtension, 10042, false, true) != 0;
  if (bad) throw EnxFilesDescriptorException(10042, "Invalid file extension: \"" + aExtension + "\"");
}

void TnxFilesDescriptor::Renumber(std::size_t aFrom) {
  for (std::size_t i = aFrom; i < FFiles.size(); ++i) FFiles[i]->fdNumber = static_cast<std::int32_t>(i);
}

TnxFileDescriptor* TnxFilesDescriptor::AddFile(const std::string& aExtension, TnxBlockSize aBlockSize,
                                               const std::string& aDesc, const TnxItemClass* aClass) {
  CheckReadOnly();
  CheckExtension(aExtension, FFiles.empty());
  if (GetFileFromExt(aExtension) >= 0)
    throw EnxFilesDescriptorException(10009, "Duplicated file extension: \"" + aExtension + "\"");
  const TnxItemClass& cls = ClassOr(aClass, TnxFileDescriptor::ItemClass());
  CheckItemClassKind<TnxFileDescriptor>(cls);
  TnxItemArgs a;
  a.Parent = this;
  a.Name = aExtension;
  auto f = MakeDictionaryItem<TnxFileDescriptor>(cls, a);
  f->fdDesc = aDesc;
  f->fdBlockSize = aBlockSize;
  f->fdNumber = FileCount();
  FFiles.push_back(std::move(f));
  return FFiles.back().get();
}

TnxFileDescriptor* TnxFilesDescriptor::InsertFileAt(std::int32_t aInx, const std::string& aExtension,
                                                    TnxBlockSize aBlockSize, const std::string& aDesc,
                                                    const TnxItemClass* aClass) {
  CheckReadOnly();
  if (aInx < 0 || aInx > FileCount()) throw EnxFilesDescriptorException(9999, Format("Index out of bounds: %d", aInx));
  fidFileChangeNotification(true, -1, aInx);
  TnxFileDescriptor* f = AddFile(aExtension, aBlockSize, aDesc, aClass);
  if (f->fdNumber == aInx) return f;
  std::unique_ptr<TnxFileDescriptor> moved = std::move(FFiles.back());
  FFiles.pop_back();
  FFiles.insert(FFiles.begin() + aInx, std::move(moved));
  Renumber(static_cast<std::size_t>(aInx));
  fidFileChangeNotification(false, -1, aInx);
  return f;
}

void TnxFilesDescriptor::MoveFile(std::int32_t aFrom, std::int32_t aTo) {
  CheckReadOnly();
  if (aFrom < 1 || aFrom >= FileCount()) throw EnxFilesDescriptorException(9999, Format("Index out of bounds: %d", aFrom));
  if (aTo < 1 || aTo >= FileCount()) throw EnxFilesDescriptorException(9999, Format("Index out of bounds: %d", aTo));
  if (aFrom == aTo) return;
  fidFileChangeNotification(true, aFrom, aTo);
  std::unique_ptr<TnxFileDescriptor> f = std::move(FFiles[static_cast<std::size_t>(aFrom)]);
  FFiles.erase(FFiles.begin() + aFrom);
  FFiles.insert(FFiles.begin() + aTo, std::move(f));
  Renumber(static_cast<std::size_t>(std::min(aFrom, aTo)));
  fidFileChangeNotification(false, aFrom, aTo);
}

void TnxFilesDescriptor::RemoveFile(std::int32_t aInx) {
  CheckReadOnly();
  if (aInx == 0) throw EnxFilesDescriptorException(15502, "Cannot remove the base file descriptor");
  if (aInx < 0 || aInx >= FileCount()) return;
  fidFileChangeNotification(true, aInx, -1);
  std::unique_ptr<TnxFileDescriptor> f = std::move(FFiles[static_cast<std::size_t>(aInx)]);
  FFiles.erase(FFiles.begin() + aInx);
  fidFileChangeNotification(false, aInx, -1);
  Renumber(static_cast<std::size_t>(aInx));
}

void TnxFilesDescriptor::RenameFile(std::int32_t aInx, const std::string& aNewExtension) {
  CheckReadOnly();
  if (aInx < 1 || aInx >= FileCount()) throw EnxFilesDescriptorException(9999, Format("Index out of bounds: %d", aInx));
  CheckExtension(aNewExtension, false);
  TnxFileDescriptor* f = FFiles[static_cast<std::size_t>(aInx)].get();
  if (!NamesEqual(f->fdExtension, aNewExtension) && GetFileFromExt(aNewExtension) >= 0)
    throw EnxFilesDescriptorException(10009, "Duplicated file extension: \"" + aNewExtension + "\"");
  f->fdExtension = aNewExtension;
}

void TnxFilesDescriptor::RenameFile(const std::string& aOldExtension, const std::string& aNewExtension) {
  RenameFile(GetFileFromExt(aOldExtension), aNewExtension);
}

std::int32_t TnxFilesDescriptor::GetFileFromExt(const std::string& aFileExt) const {
  for (std::size_t i = 0; i < FFiles.size(); ++i)
    if (NamesEqual(FFiles[i]->fdExtension, aFileExt)) return static_cast<std::int32_t>(i);
  return -1;
}

void TnxFilesDescriptor::Clear(bool aNotify) {
  CheckReadOnly();
  std::int32_t n = FileCount();
  if (aNotify)
    for (std::int32_t i = n - 1; i >= 0; --i) fidFileChangeNotification(true, i, -1);
  while (!FFiles.empty()) FFiles.pop_back();
  if (aNotify)
    for (std::int32_t i = n - 1; i >= 0; --i) fidFileChangeNotification(false, i, -1);
}

void TnxFilesDescriptor::fidFileChangeNotification(bool aBefore, std::int32_t aOld, std::int32_t aNew) {
  std::vector<TnxDictionaryItem*> items = fidFileChangeNotifies.Items();
  for (TnxDictionaryItem* i : items) i->FileChanged(aBefore, aOld, aNew);
}

void TnxFilesDescriptor::CheckValid(bool aForBuild) {
  TnxDictionaryItem::CheckValid(aForBuild);
  if (FileCount() <= 0) throw EnxFilesDescriptorException(10003, "FilesDescriptor requires a minimum of one file");
  for (std::size_t i = 0; i < FFiles.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j)
      if (NamesEqual(FFiles[j]->fdExtension, FFiles[i]->fdExtension))
        throw EnxFilesDescriptorException(10009, "Duplicated file extension: \"" + FFiles[i]->fdExtension + "\"");
    FFiles[i]->fdNumber = static_cast<std::int32_t>(i);
    FFiles[i]->CheckValid(aForBuild);
  }
}

bool TnxFilesDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxDictionaryItem::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxFilesDescriptor*>(aItem);
  if (!o || o->FileCount() != FileCount()) return false;
  for (std::size_t i = 0; i < FFiles.size(); ++i)
    if (!FFiles[i]->IsEqual(o->FFiles[i].get())) return false;
  return true;
}

void TnxFilesDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  if (aClientVersion < nxClientVersion20000) RaiseServerVersion<EnxFilesDescriptorException>();
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteInteger(FileCount());
  for (auto& f : FFiles) {
    aWriter.WriteString(f->ClassName());
    aWriter.WriteString(f->fdExtension);
    f->SaveToWriter(aWriter, aClientVersion);
  }
}

void TnxFilesDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatibleItem<EnxFilesDescriptorException>();
  Clear(false);
  std::int32_t n = CheckedCount<EnxFilesDescriptorException>(aReader, aReader.ReadInteger());
  for (std::int32_t i = 0; i < n; ++i) {
    const TnxItemClass* c =
        ReadItemClass<EnxFilesDescriptorException, TnxFileDescriptor>(aReader, TnxFileDescriptor::GetList(), "FileDescriptor");
    std::string ext = aReader.ReadString();
    if (i == 0) ext.clear();
    TnxItemArgs a;
    a.Parent = this;
    a.Name = ext;
    auto f = MakeDictionaryItem<TnxFileDescriptor>(*c, a);
    f->fdNumber = i;
    FFiles.push_back(std::move(f));
    FFiles.back()->LoadFromReader(aReader);
  }
}

// ==== Locale =======================================================================================

TnxLocaleDescriptor::TnxLocaleDescriptor(TnxDictionaryItem* aParent)
    : TnxDictionaryItem(aParent), ldLocale(nxConvertDefaultLocale(nxSystemDefaultLocale)) {}

TnxLocaleDescriptor::~TnxLocaleDescriptor() { delete ldNLSVersionInfoCurrent.load(); }

void TnxLocaleDescriptor::SetLocale(std::uint32_t aValue) {
  CheckReadOnly();
  ldLocale = aValue ? nxConvertDefaultLocale(aValue) : 0;
}

std::uint32_t TnxLocaleDescriptor::Flags() const {
  std::uint32_t f = 0;
  if (ldIgnoreKanaType) f |= 0x10000;
  if (ldIgnoreNonSpace) f |= 0x2;
  if (ldIgnoreSymbols) f |= 0x4;
  if (ldIgnoreWidth) f |= 0x20000;
  if (ldUseStringSort) f |= 0x1000;
  return f;
}

void TnxLocaleDescriptor::SetFlags(std::uint32_t aValue) {
  CheckReadOnly();
  ldIgnoreKanaType = (aValue & 0x10000) != 0;
  ldIgnoreNonSpace = (aValue & 0x2) != 0;
  ldIgnoreSymbols = (aValue & 0x4) != 0;
  ldIgnoreWidth = (aValue & 0x20000) != 0;
  ldUseStringSort = (aValue & 0x1000) != 0;
}

std::uint16_t TnxLocaleDescriptor::CompareCodepage() const {
  if (ldLocale == 0) return 0;
  std::int32_t cp = nxLocaleCodePage(static_cast<std::int32_t>(ldLocale));
  if (cp <= 0 || cp > 0xFFFF)
    throw EnxLocaleDescriptorException(
        DBIERR_OSUNKNOWN, Format("Operating system error in %s: %s", "GetLocaleInfo",
                                 Format("the locale %d has no ANSI code page", ldLocale)));
  return static_cast<std::uint16_t>(cp);
}

std::uint16_t TnxLocaleDescriptor::StorageCodepage() const {
  return ldOverrideStorageCodepage ? ldOverrideStorageCodepage : CompareCodepage();
}

void TnxLocaleDescriptor::FetchVersion(TnxNLSVersionInfo& aInfo) const {
  aInfo = TnxNLSVersionInfo();
  aInfo.dwEffectiveId = ldLocale;
  nxLocaleNLSVersion(static_cast<std::int32_t>(ldLocale), aInfo);
  if (!nxIsKnownLocale(static_cast<std::int32_t>(aInfo.dwEffectiveId))) aInfo.dwEffectiveId = 0;
}

bool TnxLocaleDescriptor::CurrentLocaleVersionEqualToBuildVersion() {
  if (ldLocale == 0 || !ldNLSVersionInfoBuild) return true;
  TnxNLSVersionInfo* cur = ldNLSVersionInfoCurrent.load();
  if (!cur) {
    auto fresh = std::make_unique<TnxNLSVersionInfo>();
    FetchVersion(*fresh);
    TnxNLSVersionInfo* expected = nullptr;
    if (ldNLSVersionInfoCurrent.compare_exchange_strong(expected, fresh.get()))
      cur = fresh.release();
    else
      cur = expected;  // another thread installed its record first
  }
  const TnxNLSVersionInfo& b = *ldNLSVersionInfoBuild;
  return cur->dwNLSVersion == b.dwNLSVersion && cur->dwDefinedVersion == b.dwDefinedVersion &&
         cur->dwEffectiveId == b.dwEffectiveId && cur->guidCustomVersion == b.guidCustomVersion;
}

void TnxLocaleDescriptor::SetBuildVersion(const TnxNLSVersionInfo* aInfo) {
  CheckReadOnly();
  if (aInfo)
    ldNLSVersionInfoBuild = std::make_unique<TnxNLSVersionInfo>(*aInfo);
  else
    ldNLSVersionInfoBuild.reset();
}

bool TnxLocaleDescriptor::IsCompareable(TnxLocaleDescriptor* aOther) {
  return TnxDictionaryItem::IsEqual(aOther) && ldLocale == aOther->ldLocale &&
         ldIgnoreKanaType == aOther->ldIgnoreKanaType && ldIgnoreNonSpace == aOther->ldIgnoreNonSpace &&
         ldIgnoreSymbols == aOther->ldIgnoreSymbols && ldIgnoreWidth == aOther->ldIgnoreWidth &&
         ldUseStringSort == aOther->ldUseStringSort;
}

bool TnxLocaleDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxLocaleDescriptor*>(aItem);
  return o && IsCompareable(o) && ldOverrideStorageCodepage == o->ldOverrideStorageCodepage;
}

void TnxLocaleDescriptor::CheckValid(bool aForBuild) {
  TnxDictionaryItem::CheckValid(aForBuild);
  if (ldLocale != 0 && !nxIsKnownLocale(static_cast<std::int32_t>(ldLocale)))
    throw EnxLocaleDescriptorException(10043, Format("Locale not supported/installed: %d", ldLocale));
  if (ldOverrideStorageCodepage != 0 && !nxIsKnownCodePage(ldOverrideStorageCodepage))
    throw EnxLocaleDescriptorException(10043, Format("Invalid codepage: %d", ldOverrideStorageCodepage));
  if (aForBuild) {
    // Building records the collation the table is sorted with.
    if (!nxDisable30900LocaleFixes() && ldLocale != 0) {
      if (!ldNLSVersionInfoBuild) ldNLSVersionInfoBuild = std::make_unique<TnxNLSVersionInfo>();
      FetchVersion(*ldNLSVersionInfoBuild);
    } else {
      ldNLSVersionInfoBuild.reset();
    }
  }
}

void TnxLocaleDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  if (aClientVersion < nxClientVersion20000) RaiseServerVersion<EnxLocaleDescriptorException>();
  std::int32_t v = (aClientVersion < nxClientVersion30900 || nxDisable30900LocaleFixes()) ? 1 : 2;
  aWriter.WriteInteger(v);
  aWriter.WriteInteger(static_cast<std::int64_t>(ldLocale));
  aWriter.WriteBoolean(ldIgnoreKanaType);
  aWriter.WriteBoolean(ldIgnoreNonSpace);
  aWriter.WriteBoolean(ldIgnoreSymbols);
  aWriter.WriteBoolean(ldIgnoreWidth);
  aWriter.WriteBoolean(ldUseStringSort);
  aWriter.WriteInteger(static_cast<std::int32_t>(ldOverrideStorageCodepage));
  if (v == 2) {
    aWriter.WriteBoolean(ldNLSVersionInfoBuild != nullptr);
    if (ldNLSVersionInfoBuild) {
      aWriter.WriteInteger(static_cast<std::int64_t>(ldNLSVersionInfoBuild->dwNLSVersion));
      aWriter.WriteInteger(static_cast<std::int64_t>(ldNLSVersionInfoBuild->dwDefinedVersion));
      aWriter.WriteInteger(static_cast<std::int64_t>(ldNLSVersionInfoBuild->dwEffectiveId));
      aWriter.WriteGuid(ldNLSVersionInfoBuild->guidCustomVersion);
    }
  }
}

void TnxLocaleDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  if (v < 1 || v > 2) RaiseIncompatibleItem<EnxLocaleDescriptorException>();
  ldVersion = v;
  ldLocale = static_cast<std::uint32_t>(aReader.ReadInt64());
  ldIgnoreKanaType = aReader.ReadBoolean();
  ldIgnoreNonSpace = aReader.ReadBoolean();
  ldIgnoreSymbols = aReader.ReadBoolean();
  ldIgnoreWidth = aReader.ReadBoolean();
  ldUseStringSort = aReader.ReadBoolean();
  ldOverrideStorageCodepage = static_cast<std::uint16_t>(aReader.ReadInteger());
  if (v == 2 && aReader.ReadBoolean()) {
    if (!ldNLSVersionInfoBuild) ldNLSVersionInfoBuild = std::make_unique<TnxNLSVersionInfo>();
    ldNLSVersionInfoBuild->dwNLSVersion = static_cast<std::uint32_t>(aReader.ReadInt64());
    ldNLSVersionInfoBuild->dwDefinedVersion = static_cast<std::uint32_t>(aReader.ReadInt64());
    ldNLSVersionInfoBuild->dwEffectiveId = static_cast<std::uint32_t>(aReader.ReadInt64());
    ldNLSVersionInfoBuild->guidCustomVersion = aReader.ReadGuid();
  } else {
    ldNLSVersionInfoBuild.reset();
  }
}

// ==== Localized items ==============================================================================

TnxLocalizedDictionaryItem::~TnxLocalizedDictionaryItem() { ldiLocaleDescriptor.reset(); }

TnxLocaleDescriptor* TnxLocalizedDictionaryItem::AddLocaleDescriptor(const TnxItemClass* aClass) {
  CheckReadOnly();
  ldiLocaleDescriptor.reset();
  const TnxItemClass& cls = ClassOr(aClass, TnxLocaleDescriptor::ItemClass());
  CheckItemClassKind<TnxLocaleDescriptor>(cls);
  TnxItemArgs a;
  a.Parent = this;
  ldiLocaleDescriptor = MakeDictionaryItem<TnxLocaleDescriptor>(cls, a);
  return ldiLocaleDescriptor.get();
}

void TnxLocalizedDictionaryItem::RemoveLocaleDescriptor() {
  CheckReadOnly();
  ldiLocaleDescriptor.reset();
}

TnxLocaleDescriptor* TnxLocalizedDictionaryItem::FetchUsedLocaleDescriptor() {
  if (diCacheActive) return ldiCachedLocaleDescriptor;
  if (ldiLocaleDescriptor) return ldiLocaleDescriptor.get();
  return FetchInheritedLocaleDescriptor();
}

TnxLocaleDescriptor* TnxLocalizedDictionaryItem::FetchInheritedLocaleDescriptor() {
  if (!diParent) return nullptr;
  TnxDictionaryItem* d = nullptr;
  if (diParent->FindRelatedDescriptorOfType(TnxLocaleDescriptor::StaticClass(), d, this))
    return dynamic_cast<TnxLocaleDescriptor*>(d);
  return nullptr;
}

std::uint16_t TnxLocalizedDictionaryItem::UsedStorageCodePage() {
  if (diCacheActive) return ldiCachedStorageCodePage;
  TnxLocaleDescriptor* l = FetchUsedLocaleDescriptor();
  return l ? l->StorageCodepage() : 0;
}

void TnxLocalizedDictionaryItem::ActivateCache() {
  if (diCacheActive) return;
  ldiCachedLocaleDescriptor = FetchUsedLocaleDescriptor();
  ldiCachedStorageCodePage = ldiCachedLocaleDescriptor ? ldiCachedLocaleDescriptor->StorageCodepage() : 0;
  TnxDictionaryItem::ActivateCache();
}

bool TnxLocalizedDictionaryItem::FindRelatedDescriptorOfType(const TnxClass& aType, TnxDictionaryItem*& aDescriptor,
                                                             TnxDictionaryItem* aFrom) {
  if (aType.InheritsFrom(TnxLocaleDescriptor::StaticClass())) {
    aDescriptor = FetchUsedLocaleDescriptor();
    return true;
  }
  return TnxDictionaryItem::FindRelatedDescriptorOfType(aType, aDescriptor, aFrom);
}

void TnxLocalizedDictionaryItem::CheckValid(bool aForBuild) {
  TnxDictionaryItem::CheckValid(aForBuild);
  if (ldiLocaleDescriptor) ldiLocaleDescriptor->CheckValid(aForBuild);
}

bool TnxLocalizedDictionaryItem::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxDictionaryItem::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxLocalizedDictionaryItem*>(aItem);
  return o && nxDescriptorsEqual(ldiLocaleDescriptor.get(), o->ldiLocaleDescriptor.get());
}

void TnxLocalizedDictionaryItem::SaveLocaleToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  if (aClientVersion < nxClientVersion20000) RaiseServerVersion<EnxLocaleizedDictionaryItemException>();
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteBoolean(ldiLocaleDescriptor != nullptr);
  if (ldiLocaleDescriptor) {
    aWriter.WriteString(ldiLocaleDescriptor->ClassName());
    ldiLocaleDescriptor->SaveToWriter(aWriter, aClientVersion);
  }
}

void TnxLocalizedDictionaryItem::LoadLocaleFromReader(TnxReader& aReader) {
  if (aReader.ReadInteger() != 1) RaiseIncompatibleItem<EnxLocaleizedDictionaryItemException>();
  if (aReader.ReadBoolean()) {
    const TnxItemClass* c = ReadItemClass<EnxLocaleizedDictionaryItemException, TnxLocaleDescriptor>(
        aReader, TnxLocaleDescriptor::GetList(), "LocaleDescriptor");
    AddLocaleDescriptor(c)->LoadFromReader(aReader);
  }
}

// ==== Default values ===============================================================================

namespace {
[[noreturn]] void RaiseUnsupportedType(const TnxDictionaryItem& aItem, TnxFieldType aType) {
  throw EnxBaseDefaultValueDescriptorException(
      10001, "\"" + aItem.ClassName() + "\" is not supported for field type \"" + nxFieldTypeEnumName(aType) + "\"");
}
}  // namespace

TnxBaseDefaultValueDescriptor::TnxBaseDefaultValueDescriptor(TnxDictionaryItem* aParent)
    : TnxDictionaryItem(aParent) {
  TnxFieldDescriptor* f = FieldDescriptor();
  if (nxIsBlobFieldType(f->FieldType())) RaiseUnsupportedType(*this, f->FieldType());
}

TnxFieldDescriptor* TnxBaseDefaultValueDescriptor::FieldDescriptor() {
  // The field that owns the value; a default is never made outside a field.
  return dynamic_cast<TnxFieldDescriptor*>(GetRelatedDescriptorOfType(TnxFieldDescriptor::StaticClass()));
}

void TnxBaseDefaultValueDescriptor::SetApplyAt(TnxApplyAtSet v) {
  CheckReadOnly();
  bdvApplyAt = v & nxApplyAtBoth;
}
void TnxBaseDefaultValueDescriptor::SetApplyOnInsert(bool v) {
  CheckReadOnly();
  bdvApplyOnInsert = v;
}
void TnxBaseDefaultValueDescriptor::SetApplyOnModify(bool v) {
  CheckReadOnly();
  bdvApplyOnModify = v;
}
void TnxBaseDefaultValueDescriptor::SetOverwriteNonNull(bool v) {
  CheckReadOnly();
  bdvOverwriteNonNull = v;
}

void TnxBaseDefaultValueDescriptor::CheckValid(bool aForBuild) {
  TnxDictionaryItem::CheckValid(aForBuild);
  TnxFieldDescriptor* f = FieldDescriptor();
  if (nxInFieldTypes(UnsupportedFieldTypes(), f->FieldType())) RaiseUnsupportedType(*this, f->FieldType());
}

bool TnxBaseDefaultValueDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxDictionaryItem::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxBaseDefaultValueDescriptor*>(aItem);
  return o && bdvApplyOnInsert == o->bdvApplyOnInsert && bdvApplyOnModify == o->bdvApplyOnModify &&
         bdvOverwriteNonNull == o->bdvOverwriteNonNull && bdvApplyAt == o->bdvApplyAt;
}

void TnxBaseDefaultValueDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  if (aClientVersion >= nxClientVersion20000) {
    aWriter.WriteIdent("BDVD");
    aWriter.WriteInteger(std::int32_t{1});
    aWriter.WriteBoolean(bdvApplyOnInsert);
    aWriter.WriteBoolean(bdvApplyOnModify);
    aWriter.WriteBoolean(bdvOverwriteNonNull);
    aWriter.WriteBoolean(nxInApplyAt(bdvApplyAt, aaServer));
    aWriter.WriteBoolean(nxInApplyAt(bdvApplyAt, aaClient));
  } else if (!bdvApplyOnInsert || bdvApplyOnModify || bdvOverwriteNonNull || bdvApplyAt != nxApplyAtBoth) {
    RaiseServerVersion<EnxBaseDefaultValueDescriptorException>();
  }
}

void TnxBaseDefaultValueDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  if (aReader.NextValue() == vaIdent) {
    if (aReader.ReadIdent() != "BDVD" || aReader.ReadInteger() != 1)
      RaiseIncompatibleItem<EnxBaseDefaultValueDescriptorException>();
    bdvApplyOnInsert = aReader.ReadBoolean();
    bdvApplyOnModify = aReader.ReadBoolean();
    bdvOverwriteNonNull = aReader.ReadBoolean();
    TnxApplyAtSet s = 0;
    if (aReader.ReadBoolean()) s |= nxApplyAtBit(aaServer);
    if (aReader.ReadBoolean()) s |= nxApplyAtBit(aaClient);
    bdvApplyAt = s;
  } else {
    bdvApplyOnInsert = true;
    bdvApplyOnModify = false;
    bdvOverwriteNonNull = false;
    bdvApplyAt = nxApplyAtBoth;
  }
}

TnxConstDefaultValueDescriptor::TnxConstDefaultValueDescriptor(TnxDictionaryItem* aParent)
    : TnxBaseDefaultValueDescriptor(aParent) {
  TnxFieldDescriptor* f = FieldDescriptor();
  TakeSnapshot(f);
  cdvDefaultValue.assign(static_cast<std::size_t>(std::max<std::int32_t>(0, cdvFieldLength)), 0);
}

void TnxConstDefaultValueDescriptor::TakeSnapshot(TnxFieldDescriptor* aField) {
  cdvFieldType = aField->FieldType();
  cdvFieldCodePage = aField->GetUsedStorageCodePage();
  cdvFieldUnits = aField->Units();
  cdvFieldDecPl = aField->DecPl();
  cdvFieldLength = aField->Length();
}

void TnxConstDefaultValueDescriptor::UpdateToField(bool aConvert) {
  TnxFieldDescriptor* f = FieldDescriptor();
  if (f->FieldType() == cdvFieldType && f->GetUsedStorageCodePage() == cdvFieldCodePage &&
      f->Units() == cdvFieldUnits && f->DecPl() == cdvFieldDecPl && f->Length() == cdvFieldLength)
    return;
  TnxBytes old = std::move(cdvDefaultValue);
  TnxFieldType oldType = cdvFieldType;
  std::uint16_t oldCodePage = cdvFieldCodePage;
  std::int32_t oldUnits = cdvFieldUnits, oldDecPl = cdvFieldDecPl, oldLength = cdvFieldLength;
  cdvDefaultValue.assign(static_cast<std::size_t>(std::max<std::int32_t>(0, f->Length())), 0);
  // The snapshot follows the field even when the conversion fails.
  TakeSnapshot(f);
  if (!aConvert) return;
  try {
    TVariant v;
    if (old.size() >= static_cast<std::size_t>(std::max(0, oldLength)))
      nxFieldBufferToVariant(oldType, oldCodePage, oldUnits, oldDecPl, old.data(), oldLength, v);
    else
      v = TVariant::Null();
    f->fdSetBufferAsVariant(cdvDefaultValue.data(), v);
  } catch (...) {
    std::fill(cdvDefaultValue.begin(), cdvDefaultValue.end(), 0);
    throw EnxConstDefaultValueDescriptorException(10002);
  }
}

TVariant TnxConstDefaultValueDescriptor::AsVariant() {
  UpdateToField(true);
  return FieldDescriptor()->fdGetBufferAsVariant(cdvDefaultValue.data());
}

void TnxConstDefaultValueDescriptor::SetAsVariant(const TVariant& aValue) {
  UpdateToField(false);
  FieldDescriptor()->fdSetBufferAsVariant(cdvDefaultValue.data(), aValue);
}

bool TnxConstDefaultValueDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxBaseDefaultValueDescriptor::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxConstDefaultValueDescriptor*>(aItem);
  return o && cdvDefaultValue == o->cdvDefaultValue;
}

void TnxConstDefaultValueDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseDefaultValueDescriptor::SaveToWriter(aWriter, aClientVersion);
  UpdateToField(true);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.Write(cdvDefaultValue.data(), static_cast<std::int64_t>(cdvDefaultValue.size()));
}

void TnxConstDefaultValueDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseDefaultValueDescriptor::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatibleItem<EnxConstDefaultValueDescriptorException>();
  aReader.Read(cdvDefaultValue.data(), static_cast<std::int64_t>(cdvDefaultValue.size()));
}

// ==== Field descriptor ==============================================================================

TnxFieldDescriptor::TnxFieldDescriptor(TnxDictionaryItem* aParent, const std::string& aName, const std::string& aDesc,
                                       TnxFieldType aType, std::int32_t aUnits, std::int32_t aDecPl, bool aRequired)
    : TnxLocalizedDictionaryItem(aParent),
      fdName(aName),
      fdNameLowerCase(AnsiLowerCase(aName)),
      fdDesc(aDesc),
      fdType(aType),
      fdUnits(aUnits),
      fdDecPl(aDecPl),
      fdRequired(aRequired) {
  CheckItemIdent<EnxFieldDescriptorException>(aName, 10038, false, true);
  SetupField(fdType, fdUnits, fdDecPl, fdRequired, fdLength);
}

TnxFieldDescriptor::~TnxFieldDescriptor() {
  fdDefaultValue.reset();
  fdValidations.reset();
}

void TnxFieldDescriptor::SetupField(TnxFieldType aType, std::int32_t& aUnits, std::int32_t& aDecPl, bool& aRequired,
                                    std::int32_t& aLength) {
  if (aType == nxtAutoInc || aType == nxtRecRev) aRequired = false;
  auto keep = [](std::int32_t v, std::int32_t hi) { return v >= 1 && v <= hi ? v : hi; };
  switch (aType) {
    case nxtBoolean: aUnits = 0; aDecPl = 0; aLength = 1; break;
    case nxtChar: aUnits = 1; aDecPl = 0; aLength = 1; break;
    case nxtWideChar: aUnits = 1; aDecPl = 0; aLength = 2; break;
    case nxtByte: case nxtInt8: aUnits = keep(aUnits, 3); aDecPl = 0; aLength = 1; break;
    case nxtWord16: case nxtInt16: aUnits = keep(aUnits, 5); aDecPl = 0; aLength = 2; break;
    case nxtWord32: case nxtInt32: aUnits = keep(aUnits, 10); aDecPl = 0; aLength = 4; break;
    case nxtInt64: aUnits = keep(aUnits, 20); aDecPl = 0; aLength = 8; break;
    case nxtAutoInc: case nxtRecRev: aUnits = 10; aDecPl = 0; aLength = 4; break;
    case nxtSingle: aLength = 4; break;
    case nxtDouble: aLength = 8; break;
    case nxtExtended: aLength = 10; break;
    case nxtCurrency: case nxtBCD: {
      if (aDecPl < 0 || aDecPl > 4) aDecPl = 4;
      if (aUnits <= 0 || aUnits > 16 + aDecPl) aUnits = 16 + aDecPl;
      if (aUnits <= aDecPl) aUnits = aDecPl + 1;
      aLength = 8;
      break;
    }
    case nxtDate: case nxtTime: aUnits = 0; aDecPl = 0; aLength = 4; break;
    case nxtDateTime: case nxtInterval: aUnits = 0; aDecPl = 0; aLength = 8; break;
    case nxtBlob: case nxtBlobMemo: case nxtBlobGraphic: case nxtBlobWideMemo:
      aUnits = 0; aDecPl = 0; aLength = 8; break;
    case nxtByteArray: aDecPl = 0; aLength = aUnits; break;
    case nxtShortString:
      if (aUnits > 255) aUnits = 255;
      if (aDecPl > 0) aDecPl = aUnits;
      aLength = aUnits + 1;
      break;
    case nxtNullString:
      if (aDecPl > 0) aDecPl = aUnits;
      aLength = aUnits < INT32_MAX ? aUnits + 1 : INT32_MAX;
      break;
    case nxtWideString:
      if (aDecPl > 0) aDecPl = aUnits;
      aLength = aUnits < INT32_MAX / 2 - 1 ? (aUnits + 1) * 2 : INT32_MAX;
      break;
    case nxtGuid: aUnits = 0; aDecPl = 0; aLength = 16; break;
    case nxtFmtBCD: {
      if (aDecPl < 0) aDecPl = 0;
      if (aDecPl > 63) aDecPl = 63;
      if (aUnits <= aDecPl)
        aUnits = aDecPl + 1;
      else if (aUnits > 64)
        aUnits = 64;
      aLength = (aUnits + 1) / 2 + 2;
      break;
    }
    default: break;  // a type beyond the last leaves everything as it is
  }
}

void TnxFieldDescriptor::UpdateSetup() { SetupField(fdType, fdUnits, fdDecPl, fdRequired, fdLength); }

void TnxFieldDescriptor::SetFieldType(TnxFieldType aType) {
  CheckReadOnly();
  fdType = aType;
  UpdateSetup();
}

void TnxFieldDescriptor::SetUnits(std::int32_t aUnits) {
  CheckReadOnly();
  fdUnits = aUnits;
  UpdateSetup();
}

void TnxFieldDescriptor::SetDecPl(std::int32_t aDecPl) {
  CheckReadOnly();
  fdDecPl = aDecPl;
  UpdateSetup();
}

void TnxFieldDescriptor::SetRequired(bool aRequired) {
  CheckReadOnly();
  fdRequired = aRequired;
  UpdateSetup();
}

void TnxFieldDescriptor::ChangeName(const std::string& aNewName) {
  CheckReadOnly();
  CheckItemIdent<EnxFieldDescriptorException>(aNewName, 10038, false, true);
  auto* fields = dynamic_cast<TnxFieldsDescriptor*>(GetParentOfType(TnxFieldsDescriptor::StaticClass()));
  if (fields->GetFieldFromName(aNewName) >= 0) throw EnxFieldDescriptorException(10009);
  fdName = aNewName;
  fdNameLowerCase = AnsiLowerCase(aNewName);
}

TnxBaseDefaultValueDescriptor* TnxFieldDescriptor::AddDefaultValue(const TnxItemClass* aClass) {
  CheckReadOnly();
  RemoveDefaultValue();
  const TnxItemClass& cls = ClassOr(aClass, TnxConstDefaultValueDescriptor::ItemClass());
  CheckItemClassKind<TnxBaseDefaultValueDescriptor>(cls);
  // No kind of default value can be made for a BLOB field; the message names the kind asked for.
  if (nxIsBlobFieldType(fdType))
    throw EnxBaseDefaultValueDescriptorException(10001, std::string("\"") + cls.Name() +
                                                            "\" is not supported for field type \"" +
                                                            nxFieldTypeEnumName(fdType) + "\"");
  TnxItemArgs a;
  a.Parent = this;
  fdDefaultValue = MakeDictionaryItem<TnxBaseDefaultValueDescriptor>(cls, a);
  return fdDefaultValue.get();
}

void TnxFieldDescriptor::RemoveDefaultValue() {
  CheckReadOnly();
  fdDefaultValue.reset();
}

TnxFieldValidationsDescriptor* TnxFieldDescriptor::AddValidations(const TnxItemClass* aClass) {
  CheckReadOnly();
  RemoveValidations();
  const TnxItemClass& cls = ClassOr(aClass, TnxFieldValidationsDescriptor::ItemClass());
  CheckItemClassKind<TnxFieldValidationsDescriptor>(cls);
  TnxItemArgs a;
  a.Parent = this;
  fdValidations = MakeDictionaryItem<TnxFieldValidationsDescriptor>(cls, a);
  return fdValidations.get();
}

TnxFieldValidationsDescriptor* TnxFieldDescriptor::EnsureValidations() {
  return fdValidations ? fdValidations.get() : AddValidations(nullptr);
}

void TnxFieldDescriptor::RemoveValidations() {
  CheckReadOnly();
  fdValidations.reset();
}

TnxLocaleDescriptor* TnxFieldDescriptor::GetUsedLocaleDescriptor() const {
  return const_cast<TnxFieldDescriptor*>(this)->UsedLocaleDescriptor();
}

std::uint16_t TnxFieldDescriptor::GetUsedStorageCodePage() const {
  return const_cast<TnxFieldDescriptor*>(this)->UsedStorageCodePage();
}

bool TnxFieldDescriptor::FindRelatedDescriptorOfType(const TnxClass& aType, TnxDictionaryItem*& aDescriptor,
                                                     TnxDictionaryItem* aFrom) {
  if (aType.InheritsFrom(TnxBaseDefaultValueDescriptor::StaticClass())) {
    aDescriptor = fdDefaultValue.get();
    return true;
  }
  if (aType.InheritsFrom(TnxFieldValidationsDescriptor::StaticClass())) {
    aDescriptor = fdValidations.get();
    return true;
  }
  return TnxLocalizedDictionaryItem::FindRelatedDescriptorOfType(aType, aDescriptor, aFrom);
}

TVariant TnxFieldDescriptor::fdGetBufferAsVariant(const std::uint8_t* aFieldBuffer) {
  if (!aFieldBuffer) return TVariant::Null();
  TVariant v;
  nxFieldBufferToVariant(fdType, GetUsedStorageCodePage(), fdUnits, fdDecPl, aFieldBuffer, fdLength, v);
  return v;
}

void TnxFieldDescriptor::fdSetBufferAsVariant(std::uint8_t* aFieldBuffer, const TVariant& aValue) {
  if (!aFieldBuffer || fdLength <= 0) return;
  if (nxVarIsNullOrEmpty(aValue)) {
    std::memset(aFieldBuffer, 0, static_cast<std::size_t>(fdLength));
    return;
  }
  try {
    nxVariantToFieldBuffer(fdType, GetUsedStorageCodePage(), fdUnits, fdDecPl, aValue, aFieldBuffer, fdLength);
  } catch (...) {
    std::memset(aFieldBuffer, 0, static_cast<std::size_t>(fdLength));
    throw;
  }
}

std::string TnxFieldDescriptor::ToString() const {
  std::string s = "[" + IntToStr(fdNumber) + "] " + fdName + " - " + (nxFieldTypeEnumName(fdType) + 3);
  if (fdType == nxtByteArray || nxIsStringFieldType(fdType))
    s += "(" + IntToStr(fdUnits) + ")";
  else if (fdType == nxtFmtBCD)
    s += "(" + IntToStr(fdUnits) + "," + IntToStr(fdDecPl) + ")";
  return s;
}

bool TnxFieldDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxLocalizedDictionaryItem::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxFieldDescriptor*>(aItem);
  return o && fdName == o->fdName && fdDesc == o->fdDesc && nxFieldTypesCompatible(fdType, o->fdType) &&
         fdUnits == o->fdUnits && fdDecPl == o->fdDecPl && fdOffset == o->fdOffset && fdLength == o->fdLength &&
         fdRequired == o->fdRequired && nxDescriptorsEqual(fdDefaultValue.get(), o->fdDefaultValue.get()) &&
         nxDescriptorsEqual(fdValidations.get(), o->fdValidations.get()) && fdNoClientAccess == o->fdNoClientAccess;
}

void TnxFieldDescriptor::CheckValid(bool aForBuild) {
  TnxLocalizedDictionaryItem::CheckValid(aForBuild);
  CheckItemIdent<EnxFieldDescriptorException>(fdName, 10038, false, true);
  std::int32_t units = fdUnits, decPl = fdDecPl, length = fdLength;
  bool required = fdRequired;
  SetupField(fdType, units, decPl, required, length);
  if (units != fdUnits)
    throw EnxFieldDescriptorException(10003, Format("fdUnits is wrong for field %d (%s). Expected %d found %d.",
                                                    fdNumber, fdName, units, fdUnits));
  if (decPl != fdDecPl)
    throw EnxFieldDescriptorException(10003, Format("fdDecPl is wrong for field %d (%s). Expected %d found %d.",
                                                    fdNumber, fdName, decPl, fdDecPl));
  if (required != fdRequired)
    throw EnxFieldDescriptorException(10003, Format("fdRequired is wrong for field %d (%s). Expected %s found %s.",
                                                    fdNumber, fdName, required ? "True" : "False",
                                                    fdRequired ? "True" : "False"));
  if (length != fdLength)
    throw EnxFieldDescriptorException(10003, Format("fdLength is wrong for field %d (%s). Expected %d found %d.",
                                                    fdNumber, fdName, length, fdLength));
  if (fdDefaultValue) fdDefaultValue->CheckValid(aForBuild);
  if (fdValidations) fdValidations->CheckValid(aForBuild);
  switch (fdType) {
    case nxtAutoInc:
      if (auto* t = FindParent<TnxBaseTableDescriptor>())
        if (!t->AutoIncDescriptor()) t->AddAutoIncDescriptor(nullptr);
      break;
    case nxtInterval:
      throw EnxFieldDescriptorException(10001, "Interval is not supported as a field type");
    case nxtBlob: case nxtBlobMemo: case nxtBlobGraphic: case nxtBlobWideMemo:
      if (auto* t = FindParent<TnxBaseTableDescriptor>())
        if (!t->BlobDescriptor()) t->AddBlobDescriptor(nullptr);
      break;
    case nxtByteArray: case nxtShortString: case nxtNullString: case nxtWideString:
      if (fdUnits <= 0) throw EnxFieldDescriptorException(10001, "Units must be > 0");
      break;
    default: break;
  }
}

void TnxFieldDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxLocalizedDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  std::int32_t v = 3;
  if (aClientVersion < nxClientVersion20000) {
    if (ldiLocaleDescriptor || fdValidations) RaiseServerVersion<EnxFieldDescriptorException>();
    v = 1;
  }
  aWriter.WriteInteger(v);
  aWriter.WriteInteger(fdOffset);
  aWriter.WriteInteger(fdLength);
  aWriter.WriteBoolean(fdDefaultValue != nullptr);
  if (fdDefaultValue) {
    aWriter.WriteString(fdDefaultValue->ClassName());
    fdDefaultValue->SaveToWriter(aWriter, aClientVersion);
  }
  aWriter.WriteBoolean(fdNoClientAccess);
  if (v >= 2) SaveLocaleToWriter(aWriter, aClientVersion);
  if (v == 3) {
    aWriter.WriteBoolean(fdValidations != nullptr);
    if (fdValidations) {
      aWriter.WriteString(fdValidations->ClassName());
      fdValidations->SaveToWriter(aWriter, aClientVersion);
    }
  }
}

void TnxFieldDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxLocalizedDictionaryItem::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  if (v < 1 || v > 3) RaiseIncompatibleItem<EnxFieldDescriptorException>();
  fdOffset = aReader.ReadInteger();
  fdLength = aReader.ReadInteger();
  if (aReader.ReadBoolean()) {
    const TnxItemClass* c = ReadItemClass<EnxFieldDescriptorException, TnxBaseDefaultValueDescriptor>(
        aReader, TnxBaseDefaultValueDescriptor::GetList(), "DefaultValueDescriptor");
    // The constant's bytes follow the field's stored length: a length the stream cannot hold
    // is damage, not a value to allocate.
    if (fdLength < 0 || fdLength > aReader.Available()) RaiseIncompatibleItem<EnxFieldDescriptorException>();
    AddDefaultValue(c)->LoadFromReader(aReader);
  }
  fdNoClientAccess = aReader.ReadBoolean();
  if (v >= 2) LoadLocaleFromReader(aReader);
  if (v == 3 && aReader.ReadBoolean()) {
    const TnxItemClass* c = ReadItemClass<EnxFieldDescriptorException, TnxFieldValidationsDescriptor>(
        aReader, TnxFieldValidationsDescriptor::GetList(), "ValidationsDescriptor");
    AddValidations(c)->LoadFromReader(aReader);
  }
}

// ==== Fields descriptor and record layout ==========================================================

TnxFieldsDescriptor::TnxFieldsDescriptor(TnxDictionaryItem* aParent) : TnxDictionaryItem(aParent) {}

TnxFieldsDescriptor::~TnxFieldsDescriptor() {
  fsdFieldHashList.clear();
  fsdValidations.reset();
  FFields.clear();
  fsdFieldChangeNotifies.Detach(this);
}

void TnxFieldsDescriptor::UpdateAlign() {
  TnxDataDictionary* dd = Dictionary();
  if (dd && dd->Version() == 1)
    fsdLogRecLenAlign = fsdLogRecLen;
  else
    UpdateLogRecLenAlign();
}

void TnxFieldsDescriptor::UpdateLogRecLenAlign() { fsdLogRecLenAlign = (fsdLogRecLen + 3) & ~3; }

std::int32_t TnxFieldsDescriptor::RecordLength() const {
  if (diCacheActive) return fsdCachedGetRecordLength;
  std::int32_t nullWords = 4 * ((FieldCount() + 31) / 32);
  TnxDataDictionary* dd = Dictionary();
  if (dd && dd->Version() == 1) return ((fsdLogRecLen + 3) & ~3) + nullWords;
  return fsdLogRecLenAlign + nullWords;
}

void TnxFieldsDescriptor::RecomputeFrom(std::size_t aFrom) {
  std::int64_t offset = aFrom > 0 ? static_cast<std::int64_t>(FFields[aFrom - 1]->fdOffset) + FFields[aFrom - 1]->fdLength : 0;
  for (std::size_t i = aFrom; i < FFields.size(); ++i) {
    FFields[i]->fdNumber = static_cast<std::int32_t>(i);
    FFields[i]->fdOffset = static_cast<std::int32_t>(offset);
    offset += FFields[i]->fdLength;
  }
  std::int64_t total = 0;
  for (auto& f : FFields) total += f->fdLength;
  if (total > INT32_MAX - 64) throw EnxFieldsDescriptorException(10003, "The record is too long");
  fsdLogRecLen = static_cast<std::int32_t>(total);
  UpdateAlign();
}

TnxFieldDescriptor* TnxFieldsDescriptor::AddField(const std::string& aName, const std::string& aDesc,
                                                  TnxFieldType aType, std::int32_t aUnits, std::int32_t aDecPl,
                                                  bool aRequired, const TnxItemClass* aClass) {
  CheckReadOnly();
  CheckItemIdent<EnxFieldsDescriptorException>(aName, 10038, false, true);
  if (GetFieldFromName(aName) >= 0) throw EnxFieldsDescriptorException(10009, Format("Duplicated field name: %s", aName));
  const TnxItemClass& cls = ClassOr(aClass, TnxFieldDescriptor::ItemClass());
  CheckItemClassKind<TnxFieldDescriptor>(cls);
  TnxItemArgs a;
  a.Parent = this;
  a.Name = aName;
  a.Desc = aDesc;
  a.FieldType = aType;
  a.Units = aUnits;
  a.DecPl = aDecPl;
  a.Required = aRequired;
  auto f = MakeDictionaryItem<TnxFieldDescriptor>(cls, a);
  if (f->fdLength < 0 || static_cast<std::int64_t>(fsdLogRecLen) + f->fdLength > INT32_MAX - 64)
    throw EnxFieldsDescriptorException(10003, "The record is too long");
  f->fdNumber = FieldCount();
  f->fdOffset = fsdLogRecLen;
  fsdLogRecLen += f->fdLength;
  FFields.push_back(std::move(f));
  UpdateAlign();
  return FFields.back().get();
}

TnxFieldDescriptor* TnxFieldsDescriptor::InsertFieldAt(std::int32_t aInx, const std::string& aName,
                                                       const std::string& aDesc, TnxFieldType aType,
                                                       std::int32_t aUnits, std::int32_t aDecPl, bool aRequired,
                                                       const TnxItemClass* aClass) {
  CheckReadOnly();
  CheckItemIdent<EnxFieldsDescriptorException>(aName, 10038, false, true);
  if (aInx < 0 || aInx > FieldCount()) throw EnxFieldsDescriptorException(9999, Format("Index out of bounds: %d", aInx));
  fsdFieldChangeNotification(true, -1, aInx);
  TnxFieldDescriptor* f = AddField(aName, aDesc, aType, aUnits, aDecPl, aRequired, aClass);
  if (f->fdNumber == aInx) return f;
  std::unique_ptr<TnxFieldDescriptor> moved = std::move(FFields.back());
  FFields.pop_back();
  FFields.insert(FFields.begin() + aInx, std::move(moved));
  RecomputeFrom(static_cast<std::size_t>(aInx));
  fsdFieldChangeNotification(false, -1, aInx);
  return f;
}

void TnxFieldsDescriptor::MoveField(std::int32_t aFrom, std::int32_t aTo) {
  CheckReadOnly();
  if (aFrom < 0 || aFrom >= FieldCount()) throw EnxFieldsDescriptorException(9999, Format("Index out of bounds: %d", aFrom));
  if (aTo < 0 || aTo >= FieldCount()) throw EnxFieldsDescriptorException(9999, Format("Index out of bounds: %d", aTo));
  if (aFrom == aTo) return;
  fsdFieldChangeNotification(true, aFrom, aTo);
  std::unique_ptr<TnxFieldDescriptor> f = std::move(FFields[static_cast<std::size_t>(aFrom)]);
  FFields.erase(FFields.begin() + aFrom);
  FFields.insert(FFields.begin() + aTo, std::move(f));
  RecomputeFrom(static_cast<std::size_t>(std::min(aFrom, aTo)));
  fsdFieldChangeNotification(false, aFrom, aTo);
}

void TnxFieldsDescriptor::RemoveField(std::int32_t aInx) {
  CheckReadOnly();
  if (aInx < 0 || aInx >= FieldCount()) return;
  fsdFieldChangeNotification(true, aInx, -1);
  bool hadLater = aInx < FieldCount() - 1;
  std::unique_ptr<TnxFieldDescriptor> f = std::move(FFields[static_cast<std::size_t>(aInx)]);
  FFields.erase(FFields.begin() + aInx);
  if (hadLater) fsdFieldChangeNotification(false, aInx, -1);
  RecomputeFrom(static_cast<std::size_t>(aInx));
}

void TnxFieldsDescriptor::Clear(bool aNotify) {
  CheckReadOnly();
  RemoveValidations();
  std::int32_t n = FieldCount();
  if (aNotify)
    for (std::int32_t i = n - 1; i >= 0; --i) fsdFieldChangeNotification(true, i, -1);
  fsdLogRecLen = 0;
  fsdLogRecLenAlign = 0;
  fsdFieldHashList.clear();
  while (!FFields.empty()) FFields.pop_back();
  if (aNotify)
    for (std::int32_t i = n - 1; i >= 0; --i) fsdFieldChangeNotification(false, i, -1);
}

TnxFieldsValidationsDescriptor* TnxFieldsDescriptor::AddValidations(const TnxItemClass* aClass) {
  CheckReadOnly();
  RemoveValidations();
  const TnxItemClass& cls = ClassOr(aClass, TnxFieldsValidationsDescriptor::ItemClass());
  CheckItemClassKind<TnxFieldsValidationsDescriptor>(cls);
  TnxItemArgs a;
  a.Parent = this;
  fsdValidations = MakeDictionaryItem<TnxFieldsValidationsDescriptor>(cls, a);
  return fsdValidations.get();
}

TnxFieldsValidationsDescriptor* TnxFieldsDescriptor::EnsureValidations() {
  return fsdValidations ? fsdValidations.get() : AddValidations(nullptr);
}

void TnxFieldsDescriptor::RemoveValidations() {
  CheckReadOnly();
  fsdValidations.reset();
}

void TnxFieldsDescriptor::UpdateSetupAndOffsets() {
  std::int64_t sum = 0;
  for (auto& f : FFields) {
    f->fdOffset = static_cast<std::int32_t>(sum);
    f->UpdateSetup();
    sum += f->fdLength;
    if (sum > INT32_MAX - 64) throw EnxFieldsDescriptorException(10003, "The record is too long");
  }
  fsdLogRecLen = static_cast<std::int32_t>(sum);
  UpdateLogRecLenAlign();
}

void TnxFieldsDescriptor::GetFields(TStringList& aStrings) const {
  aStrings.Clear();
  for (auto& f : FFields) aStrings.AddObject(f->fdName, f.get());
}

std::int32_t TnxFieldsDescriptor::GetFieldFromName(const std::string& aFieldName) {
  return GetFieldFromNameFast(AnsiLowerCase(aFieldName));
}

std::int32_t TnxFieldsDescriptor::GetFieldFromNameFast(const std::string& aLowerName) const {
  if (!fsdFieldHashList.empty()) {
    std::size_t b = nxStringHash(aLowerName) % fsdFieldHashList.size();
    for (TnxFieldDescriptor* f = fsdFieldHashList[b]; f; f = f->fdSameHashNext)
      if (f->fdNameLowerCase == aLowerName) return f->fdNumber;
    return -1;
  }
  for (std::size_t i = 0; i < FFields.size(); ++i)
    if (FFields[i]->fdNameLowerCase == aLowerName) return static_cast<std::int32_t>(i);
  return -1;
}

bool TnxFieldsDescriptor::HasAutoIncField(std::int32_t& aField) const {
  for (std::size_t i = 0; i < FFields.size(); ++i)
    if (FFields[i]->fdType == nxtAutoInc) {
      aField = static_cast<std::int32_t>(i);
      return true;
    }
  return false;
}

bool TnxFieldsDescriptor::HasRecRevField(std::int32_t& aField) const {
  for (std::size_t i = 0; i < FFields.size(); ++i)
    if (FFields[i]->fdType == nxtRecRev) {
      aField = static_cast<std::int32_t>(i);
      return true;
    }
  return false;
}

bool TnxFieldsDescriptor::HasBlobFields(std::vector<std::int32_t>* aBlobFields) const {
  if (aBlobFields) aBlobFields->clear();
  for (std::size_t i = 0; i < FFields.size(); ++i)
    if (nxIsBlobFieldType(FFields[i]->fdType)) {
      if (!aBlobFields) return true;
      aBlobFields->push_back(static_cast<std::int32_t>(i));
    }
  return aBlobFields && !aBlobFields->empty();
}

bool TnxFieldsDescriptor::HasSameFields(const TnxFieldsDescriptor& aSource, std::vector<std::int32_t>* aBlobFields) const {
  if (FieldCount() != aSource.FieldCount()) return false;
  if (aBlobFields) aBlobFields->clear();
  if (FFields.empty()) return false;
  for (std::size_t i = 0; i < FFields.size(); ++i) {
    const TnxFieldDescriptor& a = *FFields[i];
    const TnxFieldDescriptor& b = *aSource.FFields[i];
    if (a.fdLength != b.fdLength || !nxFieldTypesCompatible(a.fdType, b.fdType)) return false;
    if (aBlobFields && nxIsBlobFieldType(a.fdType)) aBlobFields->push_back(static_cast<std::int32_t>(i));
  }
  return true;
}

void TnxFieldsDescriptor::fsdFieldChangeNotification(bool aBefore, std::int32_t aOldField, std::int32_t aNewField) {
  std::vector<TnxDictionaryItem*> items = fsdFieldChangeNotifies.Items();
  for (TnxDictionaryItem* i : items) i->FieldChanged(aBefore, aOldField, aNewField);
}

void TnxFieldsDescriptor::CheckIndex(std::int32_t aField) const {
  if (aField < 0 || aField >= FieldCount())
    throw EnxFieldsDescriptorException(9999, Format("Index out of bounds: %d", aField));
}

void TnxFieldsDescriptor::InitRecord(std::uint8_t* aData) const {
  if (!aData || FFields.empty()) return;
  std::memset(aData, 0, static_cast<std::size_t>(RecordLength()));
  std::memset(aData + fsdLogRecLenAlign, 0xFF, static_cast<std::size_t>((FieldCount() + 7) / 8));
}

bool TnxFieldsDescriptor::IsRecordFieldNull(std::int32_t aField, const std::uint8_t* aData) const {
  CheckIndex(aField);
  return !aData || IsRecordFieldNullFast(aField, aData);
}

void TnxFieldsDescriptor::GetRecordField(std::int32_t aField, const std::uint8_t* aData, bool& aIsNull,
                                         void* aValue) const {
  aIsNull = IsRecordFieldNull(aField, aData);
  if (!aIsNull && aValue) {
    const TnxFieldDescriptor& f = *FFields[static_cast<std::size_t>(aField)];
    std::memcpy(aValue, aData + f.fdOffset, static_cast<std::size_t>(f.fdLength));
  }
}

void TnxFieldsDescriptor::SetRecordField(std::int32_t aField, std::uint8_t* aData, const void* aValue) const {
  CheckIndex(aField);
  const TnxFieldDescriptor& f = *FFields[static_cast<std::size_t>(aField)];
  std::uint8_t& bits = aData[fsdLogRecLenAlign + (aField >> 3)];
  if (aValue) {
    bits = static_cast<std::uint8_t>(bits & ~(1u << (aField & 7)));
    std::memcpy(aData + f.fdOffset, aValue, static_cast<std::size_t>(f.fdLength));
  } else {
    bits = static_cast<std::uint8_t>(bits | (1u << (aField & 7)));
    std::memset(aData + f.fdOffset, 0, static_cast<std::size_t>(f.fdLength));
  }
}

void TnxFieldsDescriptor::SetRecordFieldNull(std::int32_t aField, std::uint8_t* aData, bool aIsNull) const {
  CheckIndex(aField);
  const TnxFieldDescriptor& f = *FFields[static_cast<std::size_t>(aField)];
  std::uint8_t& bits = aData[fsdLogRecLenAlign + (aField >> 3)];
  if (aIsNull) {
    bits = static_cast<std::uint8_t>(bits | (1u << (aField & 7)));
    std::memset(aData + f.fdOffset, 0, static_cast<std::size_t>(f.fdLength));
  } else {
    bits = static_cast<std::uint8_t>(bits & ~(1u << (aField & 7)));
  }
}

bool TnxFieldsDescriptor::GetRecordFieldForFilter(std::int32_t aField, const std::uint8_t* aData, TnxFieldType& aType,
                                                  std::uint16_t& aSize, const std::uint8_t*& aValue) const {
  if (aField < 0 || aField >= FieldCount()) return false;
  const TnxFieldDescriptor& f = *FFields[static_cast<std::size_t>(aField)];
  aType = f.fdType;
  aSize = static_cast<std::uint16_t>(f.fdLength);
  bool has = aData && !IsRecordFieldNullFast(aField, aData);
  aValue = has ? aData + f.fdOffset : nullptr;
  return has;
}

const std::uint8_t* TnxFieldsDescriptor::GetRecordFieldForFilter(std::int32_t aField, const std::uint8_t* aData) const {
  if (!aData || IsRecordFieldNullFast(aField, aData)) return nullptr;
  return aData + FFields[static_cast<std::size_t>(aField)]->fdOffset;
}

bool TnxFieldsDescriptor::GetFieldForFilter(std::int32_t aField, const std::string& aName, const std::uint8_t* aData,
                                            std::uint16_t& aType, std::uint16_t& aSize, bool& aIsNull,
                                            const std::uint8_t*& aValue, std::uint16_t& aCodePage) {
  (void)aName;
  if (aField < 0 || aField >= FieldCount()) return false;
  TnxFieldDescriptor& f = *FFields[static_cast<std::size_t>(aField)];
  aIsNull = !aData || IsRecordFieldNullFast(aField, aData);
  aType = f.fdType;
  aSize = static_cast<std::uint16_t>(f.fdUnits);
  aValue = aData ? aData + f.fdOffset : nullptr;
  aCodePage = f.GetUsedStorageCodePage();
  if (f.fdType == nxtShortString && aValue) {
    // A length byte beyond the field's room is damage; the text never reaches past the field.
    aSize = std::min<std::uint16_t>(aValue[0], static_cast<std::uint16_t>(std::max(0, f.fdLength - 1)));
    aValue = aValue + 1;
  }
  return true;
}

bool TnxFieldsDescriptor::FilterFieldPlace(std::int32_t aField, TnxFilterFieldPlace& aPlace) {
  if (aField < 0 || aField >= FieldCount()) return false;
  TnxFieldDescriptor& f = *FFields[static_cast<std::size_t>(aField)];
  aPlace.Offset = f.fdOffset;
  aPlace.NullByte = NullFlagByte(aField);
  aPlace.NullMask = NullFlagMask(aField);
  aPlace.Type = f.fdType;
  aPlace.Size = static_cast<std::uint16_t>(f.fdUnits);
  aPlace.CodePage = f.GetUsedStorageCodePage();
  aPlace.ShortString = f.fdType == nxtShortString;
  aPlace.ShortRoom = static_cast<std::uint16_t>(std::max(0, f.fdLength - 1));
  return true;
}

TVariant TnxFieldsDescriptor::fsdGetFieldByIndexAsVariant(const std::uint8_t* aData, std::int32_t aField) {
  CheckIndex(aField);
  if (!aData || IsRecordFieldNullFast(aField, aData)) return TVariant::Null();
  TnxFieldDescriptor& f = *FFields[static_cast<std::size_t>(aField)];
  return f.fdGetBufferAsVariant(aData + f.fdOffset);
}

TVariant TnxFieldsDescriptor::fsdGetFieldByNameAsVariant(const std::uint8_t* aRecordBuffer, const std::string& aName) {
  return fsdGetFieldByIndexAsVariant(aRecordBuffer, GetFieldFromName(aName));
}

void TnxFieldsDescriptor::fsdSetFieldByIndexAsVariant(std::uint8_t* aRecordBuffer, std::int32_t aIndex,
                                                      const TVariant& aValue) {
  CheckIndex(aIndex);
  if (nxVarIsNullOrEmpty(aValue)) {
    SetRecordFieldNull(aIndex, aRecordBuffer, true);
    return;
  }
  SetRecordFieldNull(aIndex, aRecordBuffer, false);
  TnxFieldDescriptor& f = *FFields[static_cast<std::size_t>(aIndex)];
  f.fdSetBufferAsVariant(aRecordBuffer + f.fdOffset, aValue);
}

void TnxFieldsDescriptor::fsdSetFieldByNameAsVariant(std::uint8_t* aRecordBuffer, const std::string& aName,
                                                     const TVariant& aValue) {
  fsdSetFieldByIndexAsVariant(aRecordBuffer, GetFieldFromName(aName), aValue);
}

std::string TnxFieldsDescriptor::RecordBufferToString(const std::uint8_t* aRecordBuffer) {
  std::string s;
  for (std::int32_t i = 0; i < FieldCount(); ++i) {
    TVariant v = fsdGetFieldByIndexAsVariant(aRecordBuffer, i);
    s += FFields[static_cast<std::size_t>(i)]->fdName + ": " + (v.IsNull() ? std::string("<?>") : VarToStr(v)) + "\r\n";
  }
  return s;
}

void TnxFieldsDescriptor::ActivateCache() {
  if (diCacheActive) return;
  fsdCachedGetRecordLength = RecordLength();
  TnxDictionaryItem::ActivateCache();
  fsdFieldHashList.assign(FFields.size(), nullptr);
  for (auto& f : FFields) {
    std::size_t b = nxStringHash(f->fdNameLowerCase) % fsdFieldHashList.size();
    f->fdSameHashNext = fsdFieldHashList[b];
    fsdFieldHashList[b] = f.get();
  }
}

void TnxFieldsDescriptor::DeactivateCache() {
  if (!diCacheActive) return;
  fsdFieldHashList.clear();
  for (auto& f : FFields) f->fdSameHashNext = nullptr;
  TnxDictionaryItem::DeactivateCache();
}

void TnxFieldsDescriptor::CheckValid(bool aForBuild) {
  TnxDictionaryItem::CheckValid(aForBuild);
  if (FieldCount() <= 0) throw EnxFieldsDescriptorException(10003, "FieldsDescriptor requires a minimum of one field");
  std::int64_t sum = 0;
  bool autoInc = false, recRev = false;
  for (std::size_t i = 0; i < FFields.size(); ++i) {
    TnxFieldDescriptor& f = *FFields[i];
    if (f.fdOffset != sum)
      throw EnxFieldsDescriptorException(10003, Format("fdOffset is wrong for field %d (%s). Expected %d found %d.",
                                                       static_cast<std::int64_t>(i), f.fdName, sum, f.fdOffset));
    for (std::size_t j = 0; j < i; ++j)
      if (FFields[j]->fdNameLowerCase == f.fdNameLowerCase)
        throw EnxFieldsDescriptorException(10009, Format("Duplicated field name: %s", f.fdName));
    f.fdNumber = static_cast<std::int32_t>(i);
    f.CheckValid(aForBuild);
    if (f.fdType == nxtAutoInc) {
      if (autoInc) throw EnxFieldsDescriptorException(15501);
      autoInc = true;
    } else if (f.fdType == nxtRecRev) {
      if (recRev) throw EnxFieldsDescriptorException(15506);
      recRev = true;
    }
    sum += f.fdLength;
    if (sum > INT32_MAX - 64) throw EnxFieldsDescriptorException(10003, "The record is too long");
  }
  // The null flags must lie behind the field data, where every record buffer has room for them.
  if (fsdLogRecLen != sum || (fsdLogRecLenAlign != sum && fsdLogRecLenAlign != ((sum + 3) & ~3)))
    throw EnxFieldsDescriptorException(
        10003, Format("The record length is wrong. Expected %d found %d.", sum, fsdLogRecLen));
}

bool TnxFieldsDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxDictionaryItem::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxFieldsDescriptor*>(aItem);
  if (!o || o->FieldCount() != FieldCount() || fsdLogRecLen != o->fsdLogRecLen ||
      fsdLogRecLenAlign != o->fsdLogRecLenAlign || !nxDescriptorsEqual(fsdValidations.get(), o->fsdValidations.get()))
    return false;
  for (std::size_t i = 0; i < FFields.size(); ++i)
    if (!FFields[i]->IsEqual(o->FFields[i].get())) return false;
  return true;
}

void TnxFieldsDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  if (aClientVersion < nxClientVersion20000) RaiseServerVersion<EnxFieldsDescriptorException>();
  aWriter.WriteInteger(std::int32_t{2});
  aWriter.WriteInteger(FieldCount());
  for (auto& f : FFields) {
    aWriter.WriteString(f->ClassName());
    aWriter.WriteString(f->fdName);
    aWriter.WriteString(f->fdDesc);
    aWriter.WriteString(nxFieldTypeEnumName(f->fdType));
    aWriter.WriteInteger(f->fdUnits);
    aWriter.WriteInteger(f->fdDecPl);
    aWriter.WriteBoolean(f->fdRequired);
    f->SaveToWriter(aWriter, aClientVersion);
  }
  aWriter.WriteInteger(fsdLogRecLen);
  aWriter.WriteInteger(fsdLogRecLenAlign);
  aWriter.WriteBoolean(fsdValidations != nullptr);
  if (fsdValidations) {
    aWriter.WriteString(fsdValidations->ClassName());
    fsdValidations->SaveToWriter(aWriter, aClientVersion);
  }
}

namespace {
// Reads the head of a field entry (class, name, description, type, units, decimals, required)
// and makes the field; the shared part of the current and the legacy layout.
std::unique_ptr<TnxFieldDescriptor> ReadFieldHead(TnxReader& aReader, TnxDictionaryItem* aParent,
                                                  const std::string& aSection, bool aLegacy) {
  const TnxItemClass* c =
      aLegacy ? ReadItemClass<EnxDataDictionaryException, TnxFieldDescriptor>(aReader, TnxFieldDescriptor::GetList(), aSection)
              : ReadItemClass<EnxFieldsDescriptorException, TnxFieldDescriptor>(aReader, TnxFieldDescriptor::GetList(), aSection);
  TnxItemArgs a;
  a.Parent = aParent;
  a.Name = aReader.ReadString();
  a.Desc = aReader.ReadString();
  std::string typeName = aReader.ReadString();
  if (!nxFieldTypeFromEnumName(typeName, a.FieldType)) {
    // A type this engine does not know cannot be laid out: the stream is refused.
    if (aLegacy) RaiseIncompatibleItem<EnxDataDictionaryException>();
    RaiseIncompatibleItem<EnxFieldsDescriptorException>();
  }
  a.Units = aReader.ReadInteger();
  a.DecPl = aReader.ReadInteger();
  a.Required = aReader.ReadBoolean();
  return MakeDictionaryItem<TnxFieldDescriptor>(*c, a);
}
}  // namespace

void TnxFieldsDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  if (v < 1 || v > 2) RaiseIncompatibleItem<EnxFieldsDescriptorException>();
  Clear(false);
  std::int32_t n = CheckedCount<EnxFieldsDescriptorException>(aReader, aReader.ReadInteger());
  for (std::int32_t i = 0; i < n; ++i) {
    auto f = ReadFieldHead(aReader, this, "FieldDescriptor", false);
    f->fdNumber = i;
    FFields.push_back(std::move(f));
    FFields.back()->LoadFromReader(aReader);
  }
  fsdLogRecLen = aReader.ReadInteger();
  fsdLogRecLenAlign = aReader.ReadInteger();
  if (v == 2 && aReader.ReadBoolean()) {
    const TnxItemClass* c = ReadItemClass<EnxFieldsDescriptorException, TnxFieldsValidationsDescriptor>(
        aReader, TnxFieldValidationsDescriptor::GetList(), "ValidationsDescriptor");
    AddValidations(c)->LoadFromReader(aReader);
  }
}

// ==== Keys =========================================================================================

TnxBaseKeyDescriptor::~TnxBaseKeyDescriptor() { FFilter.reset(); }

void TnxBaseKeyDescriptor::SetFilter(std::unique_ptr<TnxBaseFilterDescriptor> aFilter) {
  CheckReadOnly();
  FFilter = std::move(aFilter);
}

bool TnxBaseKeyDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxDictionaryItem::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxBaseKeyDescriptor*>(aItem);
  return o && (FFilter != nullptr) == (o->FFilter != nullptr);
}

void TnxBaseKeyDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  if (aClientVersion >= nxClientVersion20000) {
    aWriter.WriteIdent("BKD");
    aWriter.WriteInteger(std::int32_t{1});
    aWriter.WriteBoolean(FFilter != nullptr);
    if (FFilter) {
      TnxMemoryStream ms;
      TnxErrorCode code = FFilter->WriteToStream(ms, aClientVersion);
      if (code != 0) throw EnxBaseKeyDescriptorException(code);
      aWriter.WriteInteger(static_cast<std::int64_t>(ms.Size()));
      aWriter.Write(ms.Memory(), ms.Size());
    }
  } else if (FFilter) {
    RaiseServerVersion<EnxBaseKeyDescriptorException>();
  }
}

void TnxBaseKeyDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  FFilter.reset();
  if (aReader.NextValue() != vaIdent) return;
  if (aReader.ReadIdent() != "BKD" || aReader.ReadInteger() != 1) RaiseIncompatibleItem<EnxBaseKeyDescriptorException>();
  if (!aReader.ReadBoolean()) return;
  std::int64_t n = aReader.ReadInt64();
  if (n < 0 || n > aReader.Available()) RaiseIncompatibleItem<EnxBaseKeyDescriptorException>();
  TnxMemoryStream ms;
  ms.SetSize(n);
  aReader.Read(ms.Memory(), n);
  ms.Seek(0, soBeginning);
  std::unique_ptr<TnxBaseFilterDescriptor> filter;
  TnxErrorCode code = TnxBaseFilterDescriptor::CreateFromStream(ms, filter);
  if (code != 0) throw EnxBaseKeyDescriptorException(code);
  FFilter = std::move(filter);
}

void TnxRefKeyDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseKeyDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
}

void TnxRefKeyDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseKeyDescriptor::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatibleItem<EnxRefKeyDescriptorException>();
}

TnxCompKeyDescriptor::~TnxCompKeyDescriptor() { ckdKeyFields.clear(); }

TnxKeyFieldDescriptor* TnxCompKeyDescriptor::ckdGetKeyField(std::int32_t aInx) const {
  if (aInx < 0 || aInx >= KeyFieldCount())
    throw EnxCompKeyDescriptorException(9999, Format("Index out of bounds: %d", aInx));
  return ckdKeyFields[static_cast<std::size_t>(aInx)].get();
}

const TnxItemClass& TnxCompKeyDescriptor::KeyFieldClass() const { return TnxKeyFieldDescriptor::ItemClass(); }

TnxKeyFieldDescriptor* TnxCompKeyDescriptor::Add(std::int32_t aFieldNumber, const TnxItemClass* aClass) {
  return Insert(KeyFieldCount(), aFieldNumber, aClass);
}

TnxKeyFieldDescriptor* TnxCompKeyDescriptor::Add(const std::string& aFieldName, const TnxItemClass* aClass) {
  auto* fields = Related<TnxFieldsDescriptor>();
  return Add(fields ? fields->GetFieldFromName(aFieldName) : -1, aClass);
}

TnxKeyFieldDescriptor* TnxCompKeyDescriptor::Insert(std::int32_t aInx, std::int32_t aFieldNumber,
                                                    const TnxItemClass* aClass) {
  CheckReadOnly();
  if (aInx < 0 || aInx > KeyFieldCount())
    throw EnxCompKeyDescriptorException(9999, Format("Index out of bounds: %d", aInx));
  const TnxItemClass& cls = ClassOr(aClass, KeyFieldClass());
  CheckItemClassKind<TnxKeyFieldDescriptor>(cls);
  TnxItemArgs a;
  a.Parent = this;
  a.Number = aFieldNumber;
  auto kf = MakeDictionaryItem<TnxKeyFieldDescriptor>(cls, a);
  TnxKeyFieldDescriptor* result = kf.get();
  ckdKeyFields.insert(ckdKeyFields.begin() + aInx, std::move(kf));
  ckdKeyLen = -1;
  return result;
}

TnxKeyFieldDescriptor* TnxCompKeyDescriptor::Insert(std::int32_t aInx, const std::string& aFieldName,
                                                    const TnxItemClass* aClass) {
  auto* fields = Related<TnxFieldsDescriptor>();
  return Insert(aInx, fields ? fields->GetFieldFromName(aFieldName) : -1, aClass);
}

void TnxCompKeyDescriptor::Delete(std::int32_t aInx) {
  CheckReadOnly();
  ckdGetKeyField(aInx);
  ckdKeyFields.erase(ckdKeyFields.begin() + aInx);
  ckdKeyLen = -1;
}

void TnxCompKeyDescriptor::Move(std::int32_t aFrom, std::int32_t aTo) {
  CheckReadOnly();
  ckdGetKeyField(aFrom);
  ckdGetKeyField(aTo);
  std::unique_ptr<TnxKeyFieldDescriptor> kf = std::move(ckdKeyFields[static_cast<std::size_t>(aFrom)]);
  ckdKeyFields.erase(ckdKeyFields.begin() + aFrom);
  ckdKeyFields.insert(ckdKeyFields.begin() + aTo, std::move(kf));
}

void TnxCompKeyDescriptor::Clear() {
  CheckReadOnly();
  ckdKeyFields.clear();
  ckdKeyLen = -1;
}

std::uint32_t TnxCompKeyDescriptor::GetKeyLen() {
  if (ckdKeyLen >= 0) return static_cast<std::uint32_t>(ckdKeyLen);
  std::int64_t sum = NullIndicatorBytes();
  for (auto& kf : ckdKeyFields) sum += std::max<std::int32_t>(0, kf->KeyLength());
  // A key longer than an index node could ever hold is no key.
  if (sum > 0xFFFF) throw EnxCompKeyDescriptorException(10004, Format("Key length %d is too large", sum));
  ckdKeyLen = static_cast<std::int32_t>(sum);
  return static_cast<std::uint32_t>(ckdKeyLen);
}

bool TnxCompKeyDescriptor::CanContainNulls() {
  for (auto& kf : ckdKeyFields)
    if (kf->CanContainNulls()) return true;
  return false;
}

bool TnxCompKeyDescriptor::IsValidForTable(TnxBaseTableDescriptor* aTable) {
  if (ckdKeyFields.empty()) return false;
  for (auto& kf : ckdKeyFields)
    if (!kf->IsValidForTable(aTable)) return false;
  return true;
}

bool TnxCompKeyDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxBaseKeyDescriptor::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxCompKeyDescriptor*>(aItem);
  if (!o || o->KeyFieldCount() != KeyFieldCount()) return false;
  for (std::size_t i = 0; i < ckdKeyFields.size(); ++i)
    if (!ckdKeyFields[i]->IsEqual(o->ckdKeyFields[i].get())) return false;
  return true;
}

void TnxCompKeyDescriptor::CheckValid(bool aForBuild) {
  TnxBaseKeyDescriptor::CheckValid(aForBuild);
  ckdKeyLen = -1;
  if (ckdKeyFields.empty()) throw EnxCompKeyDescriptorException(10004, "Composite key requires a minimum of one field");
  for (auto& kf : ckdKeyFields) kf->CheckValid(aForBuild);
  GetKeyLen();
}

void TnxCompKeyDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseKeyDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteInteger(KeyFieldCount());
  for (auto& kf : ckdKeyFields) {
    aWriter.WriteString(kf->ClassName());
    aWriter.WriteInteger(kf->FieldNumber());
    kf->SaveToWriter(aWriter, aClientVersion);
  }
}

void TnxCompKeyDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseKeyDescriptor::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatibleItem<EnxCompKeyDescriptorException>();
  ckdKeyFields.clear();
  ckdKeyLen = -1;
  std::int32_t n = CheckedCount<EnxCompKeyDescriptorException>(aReader, aReader.ReadInteger());
  for (std::int32_t i = 0; i < n; ++i) {
    const TnxItemClass* c = ReadItemClass<EnxCompKeyDescriptorException, TnxKeyFieldDescriptor>(
        aReader, TnxKeyFieldDescriptor::GetList(), "KeyFieldDescriptor");
    std::int32_t number = aReader.ReadInteger();
    Add(number, c)->LoadFromReader(aReader);
  }
}

void TnxNoNullCompKeyDescriptor::CheckValid(bool aForBuild) {
  TnxCompKeyDescriptor::CheckValid(aForBuild);
  for (auto& kf : ckdKeyFields) {
    TnxFieldDescriptor* f = kf->Field();
    if (f && !f->Required())
      throw EnxNoNullCompKeyDescriptorException(10004, "Field \"" + f->Name() + "\" is not marked as required");
  }
}

void TnxNoNullCompKeyDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxCompKeyDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
}

void TnxNoNullCompKeyDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxCompKeyDescriptor::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatibleItem<EnxNoNullCompKeyDescriptorException>();
}

TnxKeyFieldDescriptor::TnxKeyFieldDescriptor(TnxDictionaryItem* aParent, std::int32_t aFieldNumber)
    : TnxLocalizedDictionaryItem(aParent), kfdFieldNumber(aFieldNumber) {
  if (kfdFieldNumber != nxOwningFieldNumber) RegisterFieldChangeNotify();
}

TnxKeyFieldDescriptor::~TnxKeyFieldDescriptor() { UnregisterFieldChangeNotify(); }

void TnxKeyFieldDescriptor::InvalidateOwnerKeyLen() {
  if (auto* k = dynamic_cast<TnxCompKeyDescriptor*>(diParent)) k->InvalidateKeyLen();
}

void TnxKeyFieldDescriptor::SetFieldNumber(std::int32_t aValue) {
  CheckReadOnly();
  kfdFieldNumber = aValue;
  InvalidateOwnerKeyLen();
}

void TnxKeyFieldDescriptor::SetOverrideLengthBytes(std::int32_t aValue) {
  if (aValue == kfdOverrideLengthBytes) return;
  CheckReadOnly();
  InvalidateOwnerKeyLen();
  kfdOverrideLengthBytes = aValue;
}

void TnxKeyFieldDescriptor::SetOverrideLengthChars(std::int32_t aValue) {
  if (aValue == kfdOverrideLengthChars) return;
  CheckReadOnly();
  InvalidateOwnerKeyLen();
  kfdOverrideLengthChars = aValue;
}

TnxFieldDescriptor* TnxKeyFieldDescriptor::Field() {
  if (kfdFieldNumber == nxOwningFieldNumber) return Related<TnxFieldDescriptor>();
  auto* fields = Related<TnxFieldsDescriptor>();
  if (!fields || kfdFieldNumber < 0 || kfdFieldNumber >= fields->FieldCount()) return nullptr;
  return fields->FieldDescriptor(kfdFieldNumber);
}

std::int32_t TnxKeyFieldDescriptor::KeyChars() {
  TnxFieldDescriptor* f = Field();
  if (!f || !nxIsStringFieldType(f->FieldType())) return 0;
  return kfdOverrideLengthChars > 0 && kfdOverrideLengthChars < f->Units() ? kfdOverrideLengthChars : f->Units();
}

std::int32_t TnxKeyFieldDescriptor::KeyLength() {
  TnxFieldDescriptor* f = Field();
  if (!f) return 0;
  std::int32_t l = f->Length();
  switch (f->FieldType()) {
    case nxtByteArray:
      return kfdOverrideLengthBytes > 0 && kfdOverrideLengthBytes < l ? kfdOverrideLengthBytes : l;
    case nxtShortString: case nxtNullString: case nxtWideString:
      if (kfdOverrideLengthChars > 0 && kfdOverrideLengthChars < f->Units()) {
        l = kfdOverrideLengthChars + 1;
        if (f->FieldType() == nxtWideString) l *= 2;
      }
      if (f->FieldType() == nxtWideString) return l;
      return l < kfdOverrideLengthBytes ? kfdOverrideLengthBytes : l;
    default:
      return l;
  }
}

bool TnxKeyFieldDescriptor::CanContainNulls() {
  if (kfdNullBehaviour == nbFilterNull) return false;
  TnxFieldDescriptor* f = Field();
  return !f || !f->Required();
}

bool TnxKeyFieldDescriptor::IsValidForTable(TnxBaseTableDescriptor* aTable) {
  return aTable && kfdFieldNumber >= 0 && kfdFieldNumber < aTable->FieldsDescriptor()->FieldCount();
}

TnxLocaleDescriptor* TnxKeyFieldDescriptor::FetchInheritedLocaleDescriptor() {
  if (TnxFieldDescriptor* f = Field())
    if (TnxLocaleDescriptor* l = f->UsedLocaleDescriptor()) return l;
  return TnxLocalizedDictionaryItem::FetchInheritedLocaleDescriptor();
}

bool TnxKeyFieldDescriptor::NeedsPack() {
  if (TnxLocalizedDictionaryItem::NeedsPack()) return true;
  TnxLocaleDescriptor* l = UsedLocaleDescriptor();
  TnxFieldDescriptor* f = Field();
  if (!l || !f) return false;
  switch (f->FieldType()) {
    case nxtChar: case nxtWideChar: case nxtBlobMemo: case nxtShortString: case nxtNullString: case nxtWideString:
    case nxtBlobWideMemo:
      return !l->CurrentLocaleVersionEqualToBuildVersion();
    default:
      return false;
  }
}

void TnxKeyFieldDescriptor::FieldChanged(bool aBefore, std::int32_t aOldField, std::int32_t aNewField) {
  if (kfdFieldNumber == nxOwningFieldNumber) return;
  if (aBefore) {
    if (aOldField == kfdFieldNumber && aNewField < 0) {
      TnxFieldDescriptor* f = Field();
      throw EnxKeyFieldDescriptorException(
          15502, Format("Cannot remove field %s because it is still referenced by an index",
                        f ? f->Name() : IntToStr(kfdFieldNumber)));
    }
    return;
  }
  std::int32_t n = nxFollowNumber(kfdFieldNumber, aOldField, aNewField);
  if (n != kfdFieldNumber) {
    kfdFieldNumber = n;
    InvalidateOwnerKeyLen();
  }
}

void TnxKeyFieldDescriptor::CheckValid(bool aForBuild) {
  TnxLocalizedDictionaryItem::CheckValid(aForBuild);
  if (kfdFieldNumber == nxOwningFieldNumber) {
    if (!Related<TnxFieldDescriptor>())
      throw EnxKeyFieldDescriptorException(9999, Format("Invalid field number: %d", kfdFieldNumber));
    return;
  }
  if (auto* fields = Related<TnxFieldsDescriptor>())
    if (kfdFieldNumber < 0 || kfdFieldNumber >= fields->FieldCount())
      throw EnxKeyFieldDescriptorException(9999, Format("Invalid field number: %d", kfdFieldNumber));
}

bool TnxKeyFieldDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxLocalizedDictionaryItem::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxKeyFieldDescriptor*>(aItem);
  return o && kfdFieldNumber == o->kfdFieldNumber && kfdDesc == o->kfdDesc &&
         NamesEqual(kfdKeyFieldEngine, o->kfdKeyFieldEngine) && kfdAscend == o->kfdAscend &&
         kfdOverrideLengthBytes == o->kfdOverrideLengthBytes && kfdOverrideLengthChars == o->kfdOverrideLengthChars &&
         kfdNullBehaviour == o->kfdNullBehaviour;
}

void TnxKeyFieldDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxLocalizedDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  std::int32_t v = 2;
  if (aClientVersion < nxClientVersion20000) {
    if (ldiLocaleDescriptor && !dynamic_cast<TnxExtTextKeyFieldDescriptor*>(this))
      RaiseServerVersion<EnxKeyFieldDescriptorException>();
    v = 1;
  }
  aWriter.WriteInteger(v);
  aWriter.WriteString(kfdDesc);
  aWriter.WriteString(kfdKeyFieldEngine);
  aWriter.WriteBoolean(kfdAscend);
  if (v == 2) {
    SaveLocaleToWriter(aWriter, aClientVersion);
    aWriter.WriteInteger(kfdOverrideLengthBytes);
    aWriter.WriteInteger(kfdOverrideLengthChars);
    aWriter.WriteString(nxNullBehaviourName(kfdNullBehaviour));
  } else if (kfdOverrideLengthBytes > 0 || kfdOverrideLengthChars > 0) {
    RaiseServerVersion<EnxKeyFieldDescriptorException>();
  }
}

void TnxKeyFieldDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxLocalizedDictionaryItem::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  if (v < 1 || v > 2) RaiseIncompatibleItem<EnxKeyFieldDescriptorException>();
  kfdDesc = aReader.ReadString();
  kfdKeyFieldEngine = aReader.ReadString();
  kfdAscend = aReader.ReadBoolean();
  if (v == 2) {
    LoadLocaleFromReader(aReader);
    kfdOverrideLengthBytes = aReader.ReadInteger();
    kfdOverrideLengthChars = aReader.ReadInteger();
    std::string nb = aReader.ReadString();
    // An unknown null behaviour would leave the key engine without a rule for nulls.
    if (!nxNullBehaviourFromName(nb, kfdNullBehaviour)) RaiseIncompatibleItem<EnxKeyFieldDescriptorException>();
    InvalidateOwnerKeyLen();
  }
}

void TnxTextKeyFieldDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxKeyFieldDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteBoolean(tkfIgnoreCase);
}

void TnxTextKeyFieldDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxKeyFieldDescriptor::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatibleItem<EnxTextKeyFieldDescriptorException>();
  tkfIgnoreCase = aReader.ReadBoolean();
}

bool TnxTextKeyFieldDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxKeyFieldDescriptor::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxTextKeyFieldDescriptor*>(aItem);
  return o && tkfIgnoreCase == o->tkfIgnoreCase;
}

void TnxExtTextKeyFieldDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxTextKeyFieldDescriptor::SaveToWriter(aWriter, aClientVersion);
  if (aClientVersion >= nxClientVersion20000) {
    aWriter.WriteInteger(std::int32_t{2});
    SaveLocaleToWriter(aWriter, aClientVersion);
    return;
  }
  aWriter.WriteInteger(std::int32_t{1});
  if (TnxLocaleDescriptor* l = ldiLocaleDescriptor.get()) {
    if (l->OverrideStorageCodepage() != 0) RaiseServerVersion<EnxExtTextKeyFieldDescriptorException>();
    aWriter.WriteInteger(static_cast<std::int64_t>(l->Locale()));
    aWriter.WriteBoolean(l->IgnoreKanaType());
    aWriter.WriteBoolean(l->IgnoreNonSpace());
    aWriter.WriteBoolean(l->IgnoreSymbols());
    aWriter.WriteBoolean(l->IgnoreWidth());
    aWriter.WriteBoolean(l->UseStringSort());
  } else {
    aWriter.WriteInteger(std::int32_t{0});
    for (int i = 0; i < 5; ++i) aWriter.WriteBoolean(false);
  }
}

void TnxExtTextKeyFieldDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxTextKeyFieldDescriptor::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  if (v < 1 || v > 2) RaiseIncompatibleItem<EnxExtTextKeyFieldDescriptorException>();
  if (v == 2) {
    LoadLocaleFromReader(aReader);
    return;
  }
  RemoveLocaleDescriptor();
  std::uint32_t locale = static_cast<std::uint32_t>(aReader.ReadInt64());
  if (locale != 0) {
    TnxLocaleDescriptor* l = AddLocaleDescriptor(nullptr);
    l->SetLocale(locale);
    l->SetIgnoreKanaType(aReader.ReadBoolean());
    l->SetIgnoreNonSpace(aReader.ReadBoolean());
    l->SetIgnoreSymbols(aReader.ReadBoolean());
    l->SetIgnoreWidth(aReader.ReadBoolean());
    l->SetUseStringSort(aReader.ReadBoolean());
  } else {
    for (int i = 0; i < 5; ++i) aReader.ReadBoolean();
  }
}

// ==== Index descriptor =============================================================================

TnxIndexDescriptor::TnxIndexDescriptor(TnxDictionaryItem* aParent, const std::string& aName, std::int32_t aFileNumber,
                                       const TnxItemClass* aKeyClass)
    : TnxDictionaryItem(aParent), idName(aName), idFileNumber(aFileNumber) {
  CheckItemIdent<EnxIndexDescriptorException>(aName, 10022, false, true);
  RegisterFileChangeNotify();
  const TnxItemClass& kc = ClassOr(aKeyClass, TnxCompKeyDescriptor::ItemClass());
  CheckItemClassKind<TnxBaseKeyDescriptor>(kc);
  TnxItemArgs a;
  a.Parent = this;
  idKeyDescriptor = MakeDictionaryItem<TnxBaseKeyDescriptor>(kc, a);
  idIndexEngine = "nx1xDefault";
}

TnxIndexDescriptor::~TnxIndexDescriptor() {
  idKeyDescriptor.reset();
  UnregisterFileChangeNotify();
}

std::unique_ptr<TnxIndexDescriptor> TnxIndexDescriptor::CreateStandalone(std::int32_t aNumber, const std::string& aName,
                                                                         std::int32_t aFileNumber,
                                                                         const TnxItemClass* aKeyClass,
                                                                         const TnxItemClass* aClass) {
  const TnxItemClass& cls = ClassOr(aClass, TnxIndexDescriptor::ItemClass());
  CheckItemClassKind<TnxIndexDescriptor>(cls);
  TnxItemArgs a;
  a.Name = aName;
  a.Number = aFileNumber;
  a.SubClass = aKeyClass;
  auto idx = MakeDictionaryItem<TnxIndexDescriptor>(cls, a);
  idx->idNumber = aNumber;
  return idx;
}

std::unique_ptr<TnxIndexDescriptor> TnxIndexDescriptor::CreateStandaloneFromReader(TnxReader& aReader) {
  const TnxItemClass* c =
      ReadItemClass<EnxIndexDescriptorException, TnxIndexDescriptor>(aReader, TnxIndexDescriptor::GetList(), "IndexDescriptor");
  const TnxItemClass* kc =
      ReadItemClass<EnxIndexDescriptorException, TnxBaseKeyDescriptor>(aReader, TnxBaseKeyDescriptor::GetList(), "KeyDescriptor");
  std::int32_t number = aReader.ReadInteger();
  std::string name = aReader.ReadString();
  std::int32_t file = aReader.ReadInteger();
  auto idx = CreateStandalone(number, name, file, kc, c);
  idx->LoadFromReader(aReader);
  return idx;
}

void TnxIndexDescriptor::SaveStandalone(TnxWriter& aWriter, std::uint32_t aVersion) {
  aWriter.WriteString(ClassName());
  aWriter.WriteString(idKeyDescriptor->ClassName());
  aWriter.WriteInteger(idNumber);
  aWriter.WriteString(idName);
  aWriter.WriteInteger(idFileNumber);
  SaveToWriter(aWriter, aVersion);
}

TnxFileDescriptor* TnxIndexDescriptor::IndexFile() {
  auto* files = Related<TnxFilesDescriptor>();
  if (!files || idFileNumber < 0 || idFileNumber >= files->FileCount()) return nullptr;
  return files->FileDescriptor(idFileNumber);
}

bool TnxIndexDescriptor::IsValidForTable(TnxBaseTableDescriptor* aTable) {
  if (!aTable) return false;
  auto* files = aTable->Related<TnxFilesDescriptor>();
  if (!files || idFileNumber < 0 || idFileNumber >= files->FileCount()) return false;
  return idKeyDescriptor->IsValidForTable(aTable);
}

void TnxIndexDescriptor::FileChanged(bool aBefore, std::int32_t aOld, std::int32_t aNew) {
  if (aBefore) {
    if (aOld == idFileNumber && aNew < 0)
      throw EnxIndexDescriptorException(
          15502, Format("Cannot remove file %d because it is still referenced by an index", idFileNumber));
    return;
  }
  idFileNumber = nxFollowNumber(idFileNumber, aOld, aNew);
}

void TnxIndexDescriptor::CheckValid(bool aForBuild) {
  TnxDictionaryItem::CheckValid(aForBuild);
  CheckItemIdent<EnxIndexDescriptorException>(idName, 10022, false, true);
  if (auto* files = Related<TnxFilesDescriptor>())
    if (idFileNumber < 0 || idFileNumber >= files->FileCount())
      throw EnxIndexDescriptorException(9999, Format("Invalid file number: %d", idFileNumber));
  idKeyDescriptor->CheckValid(aForBuild);
}

bool TnxIndexDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxDictionaryItem::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxIndexDescriptor*>(aItem);
  return o && idName == o->idName && idDesc == o->idDesc && NamesEqual(idIndexEngine, o->idIndexEngine) &&
         idFileNumber == o->idFileNumber && idDups == o->idDups &&
         nxDescriptorsEqual(idKeyDescriptor.get(), o->idKeyDescriptor.get());
}

void TnxIndexDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  std::int32_t v = 1;
  if (idDups == idNull) {
    v = 2;
    if (aClientVersion < nxClientVersion20400) RaiseServerVersion<EnxIndexDescriptorException>();
  }
  aWriter.WriteInteger(v);
  aWriter.WriteString(idIndexEngine);
  aWriter.WriteString(idDesc);
  if (v == 1)
    aWriter.WriteBoolean(idDups == idAll);
  else
    aWriter.WriteInteger(static_cast<std::int32_t>(idDups));
  idKeyDescriptor->SaveToWriter(aWriter, aClientVersion);
}

void TnxIndexDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  if (v < 1 || v > 2) RaiseIncompatibleItem<EnxIndexDescriptorException>();
  idIndexEngine = aReader.ReadString();
  idDesc = aReader.ReadString();
  if (v == 1) {
    idDups = aReader.ReadBoolean() ? idAll : idNone;
  } else {
    std::int32_t d = aReader.ReadInteger();
    if (d < idNone || d > idAll) RaiseIncompatibleItem<EnxIndexDescriptorException>();
    idDups = static_cast<TnxIndexDups>(d);
  }
  idKeyDescriptor->LoadFromReader(aReader);
}

// ==== Indices descriptor ===========================================================================

TnxBaseIndicesDescriptor::TnxBaseIndicesDescriptor(TnxDictionaryItem* aParent, const std::string& aHeaderSection)
    : TnxDictionaryItem(aParent), bidHeaderSection(aHeaderSection), FIndicesEngine("nx1xDefault") {}

TnxBaseIndicesDescriptor::~TnxBaseIndicesDescriptor() {
  while (!FIndices.empty()) FIndices.pop_back();
  bidIndexChangeNotifies.Detach(this);
}

const TnxItemClass& TnxBaseIndicesDescriptor::DefaultKeyDescriptorClass() const { return TnxCompKeyDescriptor::ItemClass(); }
const TnxItemClass& TnxBaseIndicesDescriptor::DefaultIndexDescriptorClass() const { return TnxIndexDescriptor::ItemClass(); }

void TnxBaseIndicesDescriptor::Renumber(std::size_t aFrom) {
  for (std::size_t i = aFrom; i < FIndices.size(); ++i) FIndices[i]->idNumber = static_cast<std::int32_t>(i);
}

TnxIndexDescriptor* TnxBaseIndicesDescriptor::AddIndex(const std::string& aName, std::int32_t aFileNumber,
                                                       TnxIndexDups aDups, const std::string& aDesc,
                                                       const TnxItemClass* aKeyClass, const TnxItemClass* aIndexClass) {
  CheckReadOnly();
  CheckItemIdent<EnxBaseIndicesDescriptorException>(aName, 10022, false, true);
  if (GetIndexFromName(aName) >= 0)
    throw EnxBaseIndicesDescriptorException(10027, Format("Duplicated index name: %s", aName));
  if (auto* files = Related<TnxFilesDescriptor>())
    if (aFileNumber < 0 || aFileNumber >= files->FileCount())
      throw EnxBaseIndicesDescriptorException(9999, Format("Invalid file number: %d", aFileNumber));
  const TnxItemClass& ic = ClassOr(aIndexClass, DefaultIndexDescriptorClass());
  CheckItemClassKind<TnxIndexDescriptor>(ic);
  TnxItemArgs a;
  a.Parent = this;
  a.Name = aName;
  a.Number = aFileNumber;
  a.SubClass = &ClassOr(aKeyClass, DefaultKeyDescriptorClass());
  auto idx = MakeDictionaryItem<TnxIndexDescriptor>(ic, a);
  idx->idDups = aDups;
  idx->idDesc = aDesc;
  idx->idNumber = IndexCount();
  FIndices.push_back(std::move(idx));
  NotifyIndexChange(false, -1, IndexCount() - 1);
  return FIndices.back().get();
}

TnxIndexDescriptor* TnxBaseIndicesDescriptor::AddIndex(const std::string& aName, std::int32_t aFileNumber, bool aDups,
                                                       const std::string& aDesc, const TnxItemClass* aKeyClass,
                                                       const TnxItemClass* aIndexClass) {
  return AddIndex(aName, aFileNumber, aDups ? idAll : idNone, aDesc, aKeyClass, aIndexClass);
}

TnxIndexDescriptor* TnxBaseIndicesDescriptor::AddIndex(TnxIndexDescriptor* aIndexDescriptor) {
  CheckReadOnly();
  TnxIndexDescriptor* idx =
      AddIndex(aIndexDescriptor->Name(), aIndexDescriptor->FileNumber(), aIndexDescriptor->Dups(),
               aIndexDescriptor->Desc(), nxFindItemClass(TnxBaseKeyDescriptor::GetList(),
                                                        aIndexDescriptor->KeyDescriptor()->ClassName()),
               nxFindItemClass(TnxIndexDescriptor::GetList(), aIndexDescriptor->ClassName()));
  try {
    TnxMemoryStream ms;
    {
      TnxWriter w(ms);
      aIndexDescriptor->SaveToWriter(w, nxEngineVersion);
    }
    ms.Seek(0, soBeginning);
    // The copy keeps its own identifier.
    TAssignDepthScope depth;
    TnxReader r(ms);
    idx->LoadFromReader(r);
  } catch (...) {
    RemoveIndex(idx->Number());
    throw;
  }
  return idx;
}

TnxIndexDescriptor* TnxBaseIndicesDescriptor::InsertIndexAt(std::int32_t aPos, const std::string& aName,
                                                            std::int32_t aFileNumber, TnxIndexDups aDups,
                                                            const std::string& aDesc, const TnxItemClass* aKeyClass,
                                                            const TnxItemClass* aIndexClass) {
  CheckReadOnly();
  CheckItemIdent<EnxBaseIndicesDescriptorException>(aName, 10022, false, true);
  if (aPos < 0 || aPos > IndexCount())
    throw EnxBaseIndicesDescriptorException(9999, Format("Index out of bounds: %d", aPos));
  NotifyIndexChange(true, -1, aPos);
  TnxIndexDescriptor* idx = AddIndex(aName, aFileNumber, aDups, aDesc, aKeyClass, aIndexClass);
  if (idx->idNumber > aPos) {
    std::unique_ptr<TnxIndexDescriptor> moved = std::move(FIndices.back());
    FIndices.pop_back();
    FIndices.insert(FIndices.begin() + aPos, std::move(moved));
    Renumber(static_cast<std::size_t>(aPos));
    NotifyIndexChange(false, -1, aPos);
  }
  return idx;
}

TnxIndexDescriptor* TnxBaseIndicesDescriptor::InsertIndexAt(std::int32_t aPos, const std::string& aName,
                                                            std::int32_t aFileNumber, bool aDups,
                                                            const std::string& aDesc, const TnxItemClass* aKeyClass,
                                                            const TnxItemClass* aIndexClass) {
  return InsertIndexAt(aPos, aName, aFileNumber, aDups ? idAll : idNone, aDesc, aKeyClass, aIndexClass);
}

void TnxBaseIndicesDescriptor::MoveIndex(std::int32_t aFrom, std::int32_t aTo) {
  CheckReadOnly();
  if (aFrom < 0 || aFrom >= IndexCount())
    throw EnxBaseIndicesDescriptorException(9999, Format("Index out of bounds: %d", aFrom));
  if (aTo < 0 || aTo >= IndexCount()) throw EnxBaseIndicesDescriptorException(9999, Format("Index out of bounds: %d", aTo));
  if (aFrom == aTo) return;
  NotifyIndexChange(true, aFrom, aTo);
  std::unique_ptr<TnxIndexDescriptor> idx = std::move(FIndices[static_cast<std::size_t>(aFrom)]);
  FIndices.erase(FIndices.begin() + aFrom);
  FIndices.insert(FIndices.begin() + aTo, std::move(idx));
  Renumber(static_cast<std::size_t>(std::min(aFrom, aTo)));
  NotifyIndexChange(false, aFrom, aTo);
}

void TnxBaseIndicesDescriptor::RemoveIndex(std::int32_t aNumber) {
  CheckReadOnly();
  if (aNumber < 0 || aNumber >= IndexCount()) return;
  NotifyIndexChange(true, aNumber, -1);
  FIndices.erase(FIndices.begin() + aNumber);
  Renumber(static_cast<std::size_t>(aNumber));
  NotifyIndexChange(false, aNumber, -1);
}

void TnxBaseIndicesDescriptor::RemoveIndex(const std::string& aName) {
  std::int32_t i = GetIndexFromName(aName);
  if (i >= 0) RemoveIndex(i);
}

void TnxBaseIndicesDescriptor::Clear(bool aNotify) {
  CheckReadOnly();
  std::int32_t n = IndexCount();
  if (aNotify)
    for (std::int32_t i = n - 1; i >= 0; --i) NotifyIndexChange(true, i, -1);
  while (!FIndices.empty()) FIndices.pop_back();
  FIndicesEngine = "nx1xDefault";
  if (aNotify)
    for (std::int32_t i = n - 1; i >= 0; --i) NotifyIndexChange(false, i, -1);
}

std::int32_t TnxBaseIndicesDescriptor::GetIndexFromName(const std::string& aName) const {
  // Names are unique as NamesEqual compares them, so a name spelled as stored is that index: most
  // callers (the planner among them, for every statement) spell it so, and are spared the
  // comparison by letters of every name.
  for (std::size_t i = 0; i < FIndices.size(); ++i)
    if (FIndices[i]->idName == aName) return static_cast<std::int32_t>(i);
  for (std::size_t i = 0; i < FIndices.size(); ++i)
    if (NamesEqual(FIndices[i]->idName, aName)) return static_cast<std::int32_t>(i);
  return -1;
}

TnxIndexDescriptor* TnxBaseIndicesDescriptor::GetDescriptorFromName(const std::string& aName) const {
  std::int32_t i = GetIndexFromName(aName);
  return i >= 0 ? FIndices[static_cast<std::size_t>(i)].get() : nullptr;
}

void TnxBaseIndicesDescriptor::NotifyIndexChange(bool aBefore, std::int32_t aOld, std::int32_t aNew) {
  std::vector<TnxDictionaryItem*> items = bidIndexChangeNotifies.Items();
  for (TnxDictionaryItem* i : items) i->IndexChanged(aBefore, aOld, aNew);
}

void TnxBaseIndicesDescriptor::CheckValid(bool aForBuild) {
  TnxDictionaryItem::CheckValid(aForBuild);
  if (FIndices.empty())
    throw EnxBaseIndicesDescriptorException(10005, "IndicesDescriptor requires a minimum of one index");
  if (FIndices.size() > 256) throw EnxBaseIndicesDescriptorException(9487);
  for (std::size_t i = 0; i < FIndices.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j)
      if (NamesEqual(FIndices[j]->idName, FIndices[i]->idName))
        throw EnxBaseIndicesDescriptorException(10009, Format("Duplicated index name: %s", FIndices[i]->idName));
    FIndices[i]->idNumber = static_cast<std::int32_t>(i);
    FIndices[i]->CheckValid(aForBuild);
  }
}

bool TnxBaseIndicesDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxDictionaryItem::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxBaseIndicesDescriptor*>(aItem);
  if (!o || o->IndexCount() != IndexCount() || !NamesEqual(FIndicesEngine, o->FIndicesEngine)) return false;
  for (std::size_t i = 0; i < FIndices.size(); ++i)
    if (!FIndices[i]->IsEqual(o->FIndices[i].get())) return false;
  return true;
}

void TnxBaseIndicesDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  if (aClientVersion < nxClientVersion20000) RaiseServerVersion<EnxBaseIndicesDescriptorException>();
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteString(FIndicesEngine);
  aWriter.WriteInteger(IndexCount());
  for (auto& idx : FIndices) {
    aWriter.WriteString(idx->ClassName());
    aWriter.WriteString(idx->KeyDescriptor()->ClassName());
    aWriter.WriteString(idx->idName);
    aWriter.WriteInteger(idx->idFileNumber);
    idx->SaveToWriter(aWriter, aClientVersion);
  }
}

namespace {
// Reads the head of an index entry (classes, name, file number) and makes the index.
template <class E>
std::unique_ptr<TnxIndexDescriptor> ReadIndexHead(TnxReader& aReader, TnxDictionaryItem* aParent) {
  const TnxItemClass* c =
      ReadItemClass<E, TnxIndexDescriptor>(aReader, TnxIndexDescriptor::GetList(), "IndexDescriptor");
  const TnxItemClass* kc =
      ReadItemClass<E, TnxBaseKeyDescriptor>(aReader, TnxBaseKeyDescriptor::GetList(), "KeyDescriptor");
  TnxItemArgs a;
  a.Parent = aParent;
  a.Name = aReader.ReadString();
  a.Number = aReader.ReadInteger();
  a.SubClass = kc;
  return MakeDictionaryItem<TnxIndexDescriptor>(*c, a);
}
}  // namespace

void TnxBaseIndicesDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatibleItem<EnxBaseIndicesDescriptorException>();
  Clear(false);
  FIndicesEngine = aReader.ReadString();
  std::int32_t n = CheckedCount<EnxBaseIndicesDescriptorException>(aReader, aReader.ReadInteger());
  for (std::int32_t i = 0; i < n; ++i) {
    auto idx = ReadIndexHead<EnxBaseIndicesDescriptorException>(aReader, this);
    idx->idNumber = i;
    FIndices.push_back(std::move(idx));
    FIndices.back()->LoadFromReader(aReader);
  }
}

TnxMainIndicesDescriptor::TnxMainIndicesDescriptor(TnxDictionaryItem* aParent, const std::string& aHeaderSection)
    : TnxBaseIndicesDescriptor(aParent, aHeaderSection) {}

void TnxMainIndicesDescriptor::SetDefaultIndex(std::int32_t aValue) {
  CheckReadOnly();
  if (FIndices.empty()) {
    midDefaultIndex = -1;
    return;
  }
  if (aValue < 0) aValue = 0;
  if (aValue > IndexCount() - 1)
    throw EnxMainIndicesDescriptorException(9999, Format("Invalid default index number: %d", aValue));
  midDefaultIndex = aValue;
}

void TnxMainIndicesDescriptor::NotifyIndexChange(bool aBefore, std::int32_t aOld, std::int32_t aNew) {
  TnxBaseIndicesDescriptor::NotifyIndexChange(aBefore, aOld, aNew);
  if (aBefore) return;
  midDefaultIndex = nxFollowNumber(midDefaultIndex, aOld, aNew);
  if (!FIndices.empty() && midDefaultIndex < 0) midDefaultIndex = 0;
  if (FIndices.empty()) midDefaultIndex = -1;
}

void TnxMainIndicesDescriptor::Clear(bool aNotify) {
  TnxBaseIndicesDescriptor::Clear(aNotify);
  midDefaultIndex = -1;
}

void TnxMainIndicesDescriptor::CheckValid(bool aForBuild) {
  TnxBaseIndicesDescriptor::CheckValid(aForBuild);
  if (FIndices.empty()) {
    midDefaultIndex = -1;
    return;
  }
  if (midDefaultIndex < 0) midDefaultIndex = 0;
  if (midDefaultIndex > IndexCount() - 1)
    throw EnxBaseIndicesDescriptorException(9999, Format("Invalid default index number: %d", midDefaultIndex));
}

bool TnxMainIndicesDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxBaseIndicesDescriptor::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxMainIndicesDescriptor*>(aItem);
  return o && midDefaultIndex == o->midDefaultIndex;
}

void TnxMainIndicesDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseIndicesDescriptor::SaveToWriter(aWriter, aClientVersion);
  if (aClientVersion < nxClientVersion20000) RaiseServerVersion<EnxMainIndicesDescriptorException>();
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteInteger(midDefaultIndex);
}

void TnxMainIndicesDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseIndicesDescriptor::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatibleItem<EnxMainIndicesDescriptorException>();
  SetDefaultIndex(aReader.ReadInteger());
}

// ==== Storage descriptors ==========================================================================

namespace {

// Writes "present", the class name and the stream form of an optional child.
void WriteOptional(TnxWriter& aWriter, TnxDictionaryItem* aItem, std::uint32_t aClientVersion) {
  aWriter.WriteBoolean(aItem != nullptr);
  if (aItem) {
    aWriter.WriteString(aItem->ClassName());
    aItem->SaveToWriter(aWriter, aClientVersion);
  }
}

}  // namespace

void TnxBaseBlockHeapDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteString(bbhdBlockHeapEngine);
}

void TnxBaseBlockHeapDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatibleItem<EnxBaseBlockHeapDescriptorException>();
  bbhdBlockHeapEngine = aReader.ReadString();
}

bool TnxBaseBlockHeapDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxBaseBlockHeapDescriptor*>(aItem);
  return TnxDictionaryItem::IsEqual(aItem) && o && NamesEqual(bbhdBlockHeapEngine, o->bbhdBlockHeapEngine);
}

TnxBaseHeapDescriptor::~TnxBaseHeapDescriptor() { bhdBlockHeapDescriptor.reset(); }

TnxBaseBlockHeapDescriptor* TnxBaseHeapDescriptor::AddBlockHeapDescriptor(const TnxItemClass* aClass) {
  CheckReadOnly();
  bhdBlockHeapDescriptor.reset();
  const TnxItemClass& cls = ClassOr(aClass, TnxBaseBlockHeapDescriptor::ItemClass());
  CheckItemClassKind<TnxBaseBlockHeapDescriptor>(cls);
  TnxItemArgs a;
  a.Parent = this;
  bhdBlockHeapDescriptor = MakeDictionaryItem<TnxBaseBlockHeapDescriptor>(cls, a);
  return bhdBlockHeapDescriptor.get();
}

void TnxBaseHeapDescriptor::RemoveBlockHeapDescriptor() {
  CheckReadOnly();
  bhdBlockHeapDescriptor.reset();
}

void TnxBaseHeapDescriptor::CheckValid(bool aForBuild) {
  TnxDictionaryItem::CheckValid(aForBuild);
  if (!bhdBlockHeapDescriptor) AddBlockHeapDescriptor(nullptr);
  bhdBlockHeapDescriptor->CheckValid(aForBuild);
}

bool TnxBaseHeapDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxBaseHeapDescriptor*>(aItem);
  return TnxDictionaryItem::IsEqual(aItem) && o && NamesEqual(bhdHeapEngine, o->bhdHeapEngine) &&
         nxDescriptorsEqual(bhdBlockHeapDescriptor.get(), o->bhdBlockHeapDescriptor.get());
}

void TnxBaseHeapDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{aClientVersion < nxClientVersion20000 ? 1 : 2});
  aWriter.WriteString(bhdHeapEngine);
  WriteOptional(aWriter, bhdBlockHeapDescriptor.get(), aClientVersion);
}

void TnxBaseHeapDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  if (v < 1 || v > 2) RaiseIncompatibleItem<EnxBaseHeapDescriptorException>();
  bhdHeapEngine = aReader.ReadString();
  if (aReader.ReadBoolean()) {
    const TnxItemClass* c = ReadItemClass<EnxBaseHeapDescriptorException, TnxBaseBlockHeapDescriptor>(
        aReader, TnxBaseBlockHeapDescriptor::GetList(), "BlockHeapDescriptor");
    AddBlockHeapDescriptor(c)->LoadFromReader(aReader);
  } else if (v == 1) {
    AddBlockHeapDescriptor(nullptr);
  }
}

void TnxBaseRecordCompressionDescriptor::SetRecordCompressionEngine(const std::string& aValue) {
  CheckReadOnly();
  brcdRecordCompressionEngine = aValue;
}

void TnxBaseRecordCompressionDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteString(brcdRecordCompressionEngine);
}

void TnxBaseRecordCompressionDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatibleItem<EnxBaseRecordCompressionDescriptorException>();
  brcdRecordCompressionEngine = aReader.ReadString();
}

bool TnxBaseRecordCompressionDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxBaseRecordCompressionDescriptor*>(aItem);
  return TnxDictionaryItem::IsEqual(aItem) && o && NamesEqual(brcdRecordCompressionEngine, o->brcdRecordCompressionEngine);
}

TnxFileBoundDescriptor::TnxFileBoundDescriptor(TnxDictionaryItem* aParent, const std::string& aHeaderSection)
    : TnxDictionaryItem(aParent), FHeaderSection(aHeaderSection) {
  RegisterFileChangeNotify();
}

TnxFileBoundDescriptor::~TnxFileBoundDescriptor() { UnregisterFileChangeNotify(); }

void TnxFileBoundDescriptor::SetFileNumber(std::int32_t aValue) {
  CheckReadOnly();
  if (auto* files = Related<TnxFilesDescriptor>())
    if (aValue < 0 || aValue >= files->FileCount()) RaiseFamily(9999, Format("Invalid file number: %d", aValue));
  FFileNumber = aValue;
}

void TnxFileBoundDescriptor::FileChanged(bool aBefore, std::int32_t aOld, std::int32_t aNew) {
  if (aBefore) {
    if (aOld == FFileNumber && aNew < 0)
      RaiseFamily(15502, Format("Cannot remove file %d because it is still referenced by %s", FFileNumber, EngineWord()));
    return;
  }
  FFileNumber = nxFollowNumber(FFileNumber, aOld, aNew);
}

void TnxFileBoundDescriptor::CheckValid(bool aForBuild) {
  TnxDictionaryItem::CheckValid(aForBuild);
  if (auto* files = Related<TnxFilesDescriptor>())
    if (FFileNumber < 0 || FFileNumber >= files->FileCount())
      RaiseFamily(9999, Format("Invalid file number: %d", FFileNumber));
}

void TnxBaseRecordDescriptor::RaiseFamily(TnxErrorCode aCode, const std::string& aMsg) const {
  throw EnxBaseRecordDescriptorException(aCode, aMsg);
}

void TnxBaseRecordDescriptor::SetRecordEngine(const std::string& aValue) {
  CheckReadOnly();
  brdRecordEngine = aValue;
}

bool TnxBaseRecordDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxBaseRecordDescriptor*>(aItem);
  return TnxDictionaryItem::IsEqual(aItem) && o && NamesEqual(brdRecordEngine, o->brdRecordEngine) &&
         FFileNumber == o->FFileNumber;
}

void TnxBaseRecordDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  std::int32_t v = aClientVersion < nxClientVersion20000 ? 1 : 2;
  aWriter.WriteInteger(v);
  aWriter.WriteString(brdRecordEngine);
  if (v == 2) aWriter.WriteInteger(FFileNumber);
}

void TnxBaseRecordDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  if (v < 1 || v > 2) RaiseIncompatibleItem<EnxBaseRecordDescriptorException>();
  brdRecordEngine = aReader.ReadString();
  if (v == 2) FFileNumber = aReader.ReadInteger();
}

TnxHeapRecordDescriptor::~TnxHeapRecordDescriptor() {
  hrdRecordCompressionDescriptor.reset();
  hrdHeapDescriptor.reset();
}

TnxBaseHeapDescriptor* TnxHeapRecordDescriptor::AddHeapDescriptor(const TnxItemClass* aClass) {
  CheckReadOnly();
  hrdHeapDescriptor.reset();
  const TnxItemClass& cls = ClassOr(aClass, TnxBaseHeapDescriptor::ItemClass());
  CheckItemClassKind<TnxBaseHeapDescriptor>(cls);
  TnxItemArgs a;
  a.Parent = this;
  hrdHeapDescriptor = MakeDictionaryItem<TnxBaseHeapDescriptor>(cls, a);
  return hrdHeapDescriptor.get();
}

void TnxHeapRecordDescriptor::RemoveHeapDescriptor() {
  CheckReadOnly();
  hrdHeapDescriptor.reset();
}

TnxBaseRecordCompressionDescriptor* TnxHeapRecordDescriptor::AddRecordCompressionDescriptor(const TnxItemClass* aClass) {
  CheckReadOnly();
  hrdRecordCompressionDescriptor.reset();
  const TnxItemClass& cls = ClassOr(aClass, TnxBaseRecordCompressionDescriptor::ItemClass());
  CheckItemClassKind<TnxBaseRecordCompressionDescriptor>(cls);
  TnxItemArgs a;
  a.Parent = this;
  hrdRecordCompressionDescriptor = MakeDictionaryItem<TnxBaseRecordCompressionDescriptor>(cls, a);
  return hrdRecordCompressionDescriptor.get();
}

void TnxHeapRecordDescriptor::RemoveRecordCompressionDescriptor() {
  CheckReadOnly();
  hrdRecordCompressionDescriptor.reset();
}

void TnxHeapRecordDescriptor::CheckValid(bool aForBuild) {
  TnxBaseRecordDescriptor::CheckValid(aForBuild);
  if (!hrdHeapDescriptor) AddHeapDescriptor(nullptr);
  hrdHeapDescriptor->CheckValid(aForBuild);
  if (hrdRecordCompressionDescriptor) hrdRecordCompressionDescriptor->CheckValid(aForBuild);
}

bool TnxHeapRecordDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxHeapRecordDescriptor*>(aItem);
  return TnxBaseRecordDescriptor::IsEqual(aItem) && o &&
         nxDescriptorsEqual(hrdHeapDescriptor.get(), o->hrdHeapDescriptor.get()) &&
         nxDescriptorsEqual(hrdRecordCompressionDescriptor.get(), o->hrdRecordCompressionDescriptor.get());
}

void TnxHeapRecordDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseRecordDescriptor::SaveToWriter(aWriter, aClientVersion);
  std::int32_t v = aClientVersion < nxClientVersion20000 ? 1 : 3;
  aWriter.WriteInteger(v);
  WriteOptional(aWriter, hrdHeapDescriptor.get(), aClientVersion);
  if (v == 3) WriteOptional(aWriter, hrdRecordCompressionDescriptor.get(), aClientVersion);
}

void TnxHeapRecordDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseRecordDescriptor::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  if (v < 1 || v > 3) RaiseIncompatibleItem<EnxBaseHeapDescriptorException>();
  if (aReader.ReadBoolean()) {
    const TnxItemClass* c = ReadItemClass<EnxHeapRecordDescriptorException, TnxBaseHeapDescriptor>(
        aReader, TnxBaseHeapDescriptor::GetList(), "HeapDescriptor");
    AddHeapDescriptor(c)->LoadFromReader(aReader);
  } else if (v == 1) {
    AddHeapDescriptor(nullptr);
  }
  if (v >= 3 && aReader.ReadBoolean()) {
    const TnxItemClass* c = ReadItemClass<EnxHeapRecordDescriptorException, TnxBaseRecordCompressionDescriptor>(
        aReader, TnxBaseRecordCompressionDescriptor::GetList(), "RecordCompressionDescriptor");
    AddRecordCompressionDescriptor(c)->LoadFromReader(aReader);
  }
}

void TnxBaseBlobDescriptor::RaiseFamily(TnxErrorCode aCode, const std::string& aMsg) const {
  throw EnxBaseBlobDescriptorException(aCode, aMsg);
}

void TnxBaseBlobDescriptor::SetBlobEngine(const std::string& aValue) {
  CheckReadOnly();
  bbdBlobEngine = aValue;
}

bool TnxBaseBlobDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxBaseBlobDescriptor*>(aItem);
  return TnxDictionaryItem::IsEqual(aItem) && o && NamesEqual(bbdBlobEngine, o->bbdBlobEngine) &&
         FFileNumber == o->FFileNumber;
}

void TnxBaseBlobDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  std::int32_t v = aClientVersion < nxClientVersion20000 ? 1 : 2;
  aWriter.WriteInteger(v);
  aWriter.WriteString(bbdBlobEngine);
  if (v == 2) aWriter.WriteInteger(FFileNumber);
}

void TnxBaseBlobDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  if (v < 1 || v > 2) RaiseIncompatibleItem<EnxBaseBlobDescriptorException>();
  bbdBlobEngine = aReader.ReadString();
  if (v == 2) FFileNumber = aReader.ReadInteger();
}

TnxHeapBlobDescriptor::~TnxHeapBlobDescriptor() { hbdHeapDescriptor.reset(); }

TnxBaseHeapDescriptor* TnxHeapBlobDescriptor::AddHeapDescriptor(const TnxItemClass* aClass) {
  CheckReadOnly();
  hbdHeapDescriptor.reset();
  const TnxItemClass& cls = ClassOr(aClass, TnxBaseHeapDescriptor::ItemClass());
  CheckItemClassKind<TnxBaseHeapDescriptor>(cls);
  TnxItemArgs a;
  a.Parent = this;
  hbdHeapDescriptor = MakeDictionaryItem<TnxBaseHeapDescriptor>(cls, a);
  return hbdHeapDescriptor.get();
}

void TnxHeapBlobDescriptor::RemoveHeapDescriptor() {
  CheckReadOnly();
  hbdHeapDescriptor.reset();
}

void TnxHeapBlobDescriptor::CheckValid(bool aForBuild) {
  TnxBaseBlobDescriptor::CheckValid(aForBuild);
  if (!hbdHeapDescriptor) AddHeapDescriptor(nullptr);
  hbdHeapDescriptor->CheckValid(aForBuild);
}

bool TnxHeapBlobDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxHeapBlobDescriptor*>(aItem);
  return TnxBaseBlobDescriptor::IsEqual(aItem) && o && nxDescriptorsEqual(hbdHeapDescriptor.get(), o->hbdHeapDescriptor.get());
}

void TnxHeapBlobDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseBlobDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{aClientVersion < nxClientVersion20000 ? 1 : 2});
  WriteOptional(aWriter, hbdHeapDescriptor.get(), aClientVersion);
}

void TnxHeapBlobDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseBlobDescriptor::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  if (v < 1 || v > 2) RaiseIncompatibleItem<EnxBaseHeapDescriptorException>();
  if (aReader.ReadBoolean()) {
    const TnxItemClass* c = ReadItemClass<EnxHeapBlobDescriptorException, TnxBaseHeapDescriptor>(
        aReader, TnxBaseHeapDescriptor::GetList(), "HeapDescriptor");
    AddHeapDescriptor(c)->LoadFromReader(aReader);
  } else if (v == 1) {
    AddHeapDescriptor(nullptr);
  }
}

void TnxBaseAutoIncDescriptor::RaiseFamily(TnxErrorCode aCode, const std::string& aMsg) const {
  throw EnxBaseAutoIncDescriptorException(aCode, aMsg);
}

void TnxBaseAutoIncDescriptor::SetAutoIncEngine(const std::string& aValue) {
  CheckReadOnly();
  baidAutoIncEngine = aValue;
}

bool TnxBaseAutoIncDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxBaseAutoIncDescriptor*>(aItem);
  return TnxDictionaryItem::IsEqual(aItem) && o && NamesEqual(baidAutoIncEngine, o->baidAutoIncEngine) &&
         FFileNumber == o->FFileNumber;
}

void TnxBaseAutoIncDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteString(baidAutoIncEngine);
  aWriter.WriteInteger(FFileNumber);
}

void TnxBaseAutoIncDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatibleItem<EnxBaseAutoIncDescriptorException>();
  baidAutoIncEngine = aReader.ReadString();
  FFileNumber = aReader.ReadInteger();
}

void TnxAdvAutoIncDescriptor::SetInitialValue(std::uint32_t aValue) {
  CheckReadOnly();
  aaidInitialValue = aValue;
}

void TnxAdvAutoIncDescriptor::SetStep(std::uint32_t aValue) {
  CheckReadOnly();
  // The step range starts at 1: a step of 0 would hand out the same value again and again.
  if (aValue == 0) throw EnxAdvAutoIncDescriptorException(9985, "The auto-increment step must be at least 1");
  aaidStep = aValue;
}

bool TnxAdvAutoIncDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxAdvAutoIncDescriptor*>(aItem);
  return TnxBaseAutoIncDescriptor::IsEqual(aItem) && o && aaidInitialValue == o->aaidInitialValue &&
         aaidStep == o->aaidStep;
}

void TnxAdvAutoIncDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseAutoIncDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{2});
  aWriter.WriteInteger(static_cast<std::int64_t>(aaidInitialValue));
  aWriter.WriteInteger(static_cast<std::int64_t>(aaidStep));
}

void TnxAdvAutoIncDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseAutoIncDescriptor::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  if (v < 1 || v > 2) RaiseIncompatibleItem<EnxAdvAutoIncDescriptorException>();
  std::uint32_t first = static_cast<std::uint32_t>(aReader.ReadInt64());
  std::uint32_t step = static_cast<std::uint32_t>(aReader.ReadInt64());
  if (step == 0) RaiseIncompatibleItem<EnxAdvAutoIncDescriptorException>();
  aaidStep = step;
  // Version 1 kept the value before the first one.
  aaidInitialValue = v == 1 ? first + step : first;
}

void TnxBaseStreamDescriptor::SetStreamEngine(const std::string& aValue) {
  CheckReadOnly();
  bsdStreamEngine = aValue;
}

bool TnxBaseStreamDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxBaseStreamDescriptor*>(aItem);
  return TnxDictionaryItem::IsEqual(aItem) && o && NamesEqual(bsdStreamEngine, o->bsdStreamEngine);
}

void TnxBaseStreamDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteString(bsdStreamEngine);
}

void TnxBaseStreamDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatibleItem<EnxBaseStreamDescriptorException>();
  bsdStreamEngine = aReader.ReadString();
}

// ==== Validations ==================================================================================

TnxBaseFieldValidationDescriptor::TnxBaseFieldValidationDescriptor(TnxDictionaryItem* aParent, const std::string& aName)
    : TnxDictionaryItem((CheckItemIdent<EnxBaseFieldValidationDescriptorException>(aName, 10068, false, true), aParent)),
      bvdName(aName) {}

void TnxBaseFieldValidationDescriptor::PutApplyAt(TnxApplyAtSet aValue) {
  CheckReadOnly();
  bvdApplyAt = aValue & nxApplyAtBoth;
}

TnxFieldDescriptor* TnxBaseFieldValidationDescriptor::OwningField() {
  return dynamic_cast<TnxFieldDescriptor*>(GetRelatedDescriptorOfType(TnxFieldDescriptor::StaticClass()));
}

void TnxBaseFieldValidationDescriptor::CheckValid(bool aForBuild) {
  TnxDictionaryItem::CheckValid(aForBuild);
  CheckItemIdent<EnxBaseFieldValidationDescriptorException>(bvdName, 10068, false, true);
}

bool TnxBaseFieldValidationDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxBaseFieldValidationDescriptor*>(aItem);
  return TnxDictionaryItem::IsEqual(aItem) && o && FetchApplyAt() == o->FetchApplyAt();
}

void TnxBaseFieldValidationDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  if (aClientVersion < nxClientVersion20000) RaiseServerVersion<EnxBaseFieldValidationDescriptorException>();
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteBoolean(nxInApplyAt(bvdApplyAt, aaServer));
  aWriter.WriteBoolean(nxInApplyAt(bvdApplyAt, aaClient));
}

void TnxBaseFieldValidationDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatibleItem<EnxBaseFieldValidationDescriptorException>();
  TnxApplyAtSet s = 0;
  if (aReader.ReadBoolean()) s |= nxApplyAtBit(aaServer);
  if (aReader.ReadBoolean()) s |= nxApplyAtBit(aaClient);
  bvdApplyAt = s;
}

TnxKeyFieldValidationDescriptor::~TnxKeyFieldValidationDescriptor() { FKeyField.reset(); }

TnxKeyFieldDescriptor* TnxKeyFieldValidationDescriptor::AddKeyField(const TnxItemClass* aClass) {
  CheckReadOnly();
  FKeyField.reset();
  const TnxItemClass& cls = ClassOr(aClass, TnxKeyFieldDescriptor::ItemClass());
  CheckItemClassKind<TnxKeyFieldDescriptor>(cls);
  TnxItemArgs a;
  a.Parent = this;
  a.Number = nxOwningFieldNumber;
  FKeyField = MakeDictionaryItem<TnxKeyFieldDescriptor>(cls, a);
  return FKeyField.get();
}

void TnxKeyFieldValidationDescriptor::RemoveKeyField() {
  CheckReadOnly();
  FKeyField.reset();
}

void TnxKeyFieldValidationDescriptor::CheckValid(bool aForBuild) {
  TnxBaseFieldValidationDescriptor::CheckValid(aForBuild);
  TnxFieldDescriptor* f = OwningField();
  if (nxInFieldTypes(UnsupportedFieldTypes(), f->FieldType()))
    RaiseFamily(10001, "\"" + ClassName() + "\" is not supported for field type \"" +
                           nxFieldTypeEnumName(f->FieldType()) + "\"");
  if (!FKeyField) AddKeyField(nullptr);
  FKeyField->CheckValid(aForBuild);
}

void TnxKeyFieldValidationDescriptor::WriteKeyField(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  WriteOptional(aWriter, FKeyField.get(), aClientVersion);
}

void TnxKeyFieldValidationDescriptor::ReadKeyField(TnxReader& aReader) {
  FKeyField.reset();
  if (!aReader.ReadBoolean()) return;
  std::string name = aReader.ReadString();
  const TnxItemClass* c = nxFindItemClass(TnxKeyFieldDescriptor::GetList(), name);
  if (!c || !c->Info->InheritsFrom(TnxKeyFieldDescriptor::StaticClass()))
    RaiseFamily(DBIERR_NX_UNSUPPORTEDDESCRIPTOR, Format("%s class is not supported: %s", "KeyFieldDescriptor", name));
  AddKeyField(c)->LoadFromReader(aReader);
}

void TnxMinMaxValidationDescriptor::RaiseFamily(TnxErrorCode aCode, const std::string& aMsg) const {
  throw EnxMinMaxValidationDescriptorException(aCode, aMsg);
}

TVariant TnxMinMaxValidationDescriptor::BoundAsVariant(const TnxBytes& aBound) {
  if (aBound.empty()) return TVariant::Null();
  TnxFieldDescriptor* f = OwningField();
  if (static_cast<std::int32_t>(aBound.size()) != f->Length()) return TVariant::Null();
  return f->fdGetBufferAsVariant(aBound.data());
}

void TnxMinMaxValidationDescriptor::SetBound(TnxBytes& aBound, const TVariant& aValue) {
  aBound.clear();
  if (nxVarIsNullOrEmpty(aValue)) return;
  TnxFieldDescriptor* f = OwningField();
  TnxBytes b(static_cast<std::size_t>(std::max<std::int32_t>(0, f->Length())), 0);
  f->fdSetBufferAsVariant(b.data(), aValue);
  aBound = std::move(b);
}

TVariant TnxMinMaxValidationDescriptor::MinAsVariant() { return BoundAsVariant(mmvdMin); }
void TnxMinMaxValidationDescriptor::SetMinAsVariant(const TVariant& aValue) { SetBound(mmvdMin, aValue); }
TVariant TnxMinMaxValidationDescriptor::MaxAsVariant() { return BoundAsVariant(mmvdMax); }
void TnxMinMaxValidationDescriptor::SetMaxAsVariant(const TVariant& aValue) { SetBound(mmvdMax, aValue); }

bool TnxMinMaxValidationDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxMinMaxValidationDescriptor*>(aItem);
  return TnxBaseFieldValidationDescriptor::IsEqual(aItem) && o && mmvdMin == o->mmvdMin && mmvdMax == o->mmvdMax &&
         nxDescriptorsEqual(FKeyField.get(), o->FKeyField.get());
}

void TnxMinMaxValidationDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseFieldValidationDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteBoolean(!mmvdMin.empty());
  aWriter.Write(mmvdMin.data(), static_cast<std::int64_t>(mmvdMin.size()));
  aWriter.WriteBoolean(!mmvdMax.empty());
  aWriter.Write(mmvdMax.data(), static_cast<std::int64_t>(mmvdMax.size()));
  WriteKeyField(aWriter, aClientVersion);
}

void TnxMinMaxValidationDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseFieldValidationDescriptor::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatibleItem<EnxMinMaxValidationDescriptorException>();
  std::int32_t len = OwningField()->Length();
  for (TnxBytes* bound : {&mmvdMin, &mmvdMax}) {
    bound->clear();
    if (aReader.ReadBoolean()) {
      if (len < 0 || len > aReader.Available()) RaiseIncompatibleItem<EnxMinMaxValidationDescriptorException>();
      bound->resize(static_cast<std::size_t>(len));
      aReader.Read(bound->data(), len);
    }
  }
  ReadKeyField(aReader);
}

void TnxNoChangeValidationDescriptor::RaiseFamily(TnxErrorCode aCode, const std::string& aMsg) const {
  throw EnxNoChangeValidationDescriptorException(aCode, aMsg);
}

bool TnxNoChangeValidationDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxNoChangeValidationDescriptor*>(aItem);
  return TnxBaseFieldValidationDescriptor::IsEqual(aItem) && o && nxDescriptorsEqual(FKeyField.get(), o->FKeyField.get());
}

void TnxNoChangeValidationDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseFieldValidationDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  WriteKeyField(aWriter, aClientVersion);
}

void TnxNoChangeValidationDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseFieldValidationDescriptor::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatibleItem<EnxNoChangeValidationDescriptorException>();
  ReadKeyField(aReader);
}

void TnxSqlCheckValidationDescriptor::PutApplyAt(TnxApplyAtSet aValue) {
  CheckReadOnly();
  bvdApplyAt = aValue & nxApplyAtBit(aaServer);
}

void TnxSqlCheckValidationDescriptor::SetConstraint(const WideString& aValue) {
  CheckReadOnly();
  scvdConstraint = aValue;
}

void TnxSqlCheckValidationDescriptor::SetErrorMessage(const std::string& aValue) {
  CheckReadOnly();
  scvdErrorMessage = aValue;
}

bool TnxSqlCheckValidationDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxSqlCheckValidationDescriptor*>(aItem);
  return TnxBaseFieldValidationDescriptor::IsEqual(aItem) && o && scvdConstraint == o->scvdConstraint;
}

void TnxSqlCheckValidationDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseFieldValidationDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteWideString(scvdConstraint);
  aWriter.WriteString(scvdErrorMessage);
}

void TnxSqlCheckValidationDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseFieldValidationDescriptor::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatibleItem<EnxSqlCheckValidationDescriptorException>();
  scvdConstraint = aReader.ReadWideStringUtf16();
  scvdErrorMessage = aReader.ReadString();
}

TnxFieldValidationsDescriptor::~TnxFieldValidationsDescriptor() { Clear(); }

const TnxItemClass& TnxFieldValidationsDescriptor::ValidationDescriptorClass() const {
  return TnxBaseFieldValidationDescriptor::ItemClass();
}

const TnxItemClass& TnxFieldsValidationsDescriptor::ValidationDescriptorClass() const {
  return TnxBaseFieldsValidationDescriptor::ItemClass();
}

TnxBaseFieldValidationDescriptor* TnxFieldValidationsDescriptor::AddValidation(const std::string& aName,
                                                                               const TnxItemClass* aClass) {
  CheckReadOnly();
  CheckItemIdent<EnxBaseFieldValidationDescriptorException>(aName, 10068, false, true);
  if (GetValidationDescriptorFromName(aName) >= 0)
    throw EnxFieldValidationsDescriptorException(10009, Format("Duplicated validation descriptor name: %s", aName));
  const TnxItemClass& required = ValidationDescriptorClass();
  const TnxItemClass& cls = ClassOr(aClass, required);
  if (!cls.InheritsFrom(required) || !cls.Make)
    throw EnxFieldValidationsDescriptorException(
        DBIERR_INVALIDPARAM, Format("%s.AddValidation: aClass must be of type %s but is of type %s", ClassName(),
                                    required.Name(), cls.Name()));
  TnxItemArgs a;
  a.Parent = this;
  a.Name = aName;
  FValidations.push_back(MakeDictionaryItem<TnxBaseFieldValidationDescriptor>(cls, a));
  return FValidations.back().get();
}

std::int32_t TnxFieldValidationsDescriptor::GetValidationDescriptorFromName(const std::string& aName) const {
  for (std::size_t i = 0; i < FValidations.size(); ++i)
    if (NamesEqual(FValidations[i]->bvdName, aName)) return static_cast<std::int32_t>(i);
  return -1;
}

void TnxFieldValidationsDescriptor::RemoveValidation(std::int32_t aPos) {
  CheckReadOnly();
  if (aPos < 0 || aPos >= ValidationCount()) return;
  FValidations.erase(FValidations.begin() + aPos);
}

void TnxFieldValidationsDescriptor::RemoveValidation(const std::string& aName) {
  CheckReadOnly();
  RemoveValidation(GetValidationDescriptorFromName(aName));
}

void TnxFieldValidationsDescriptor::Clear() {
  while (!FValidations.empty()) FValidations.pop_back();
}

void TnxFieldValidationsDescriptor::CheckValid(bool aForBuild) {
  TnxDictionaryItem::CheckValid(aForBuild);
  for (std::size_t i = 0; i < FValidations.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j)
      if (NamesEqual(FValidations[j]->bvdName, FValidations[i]->bvdName))
        throw EnxFieldValidationsDescriptorException(
            10009, Format("Duplicated validation descriptor name: %s", FValidations[i]->bvdName));
    FValidations[i]->CheckValid(aForBuild);
  }
}

bool TnxFieldValidationsDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxDictionaryItem::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxFieldValidationsDescriptor*>(aItem);
  if (!o || o->ValidationCount() != ValidationCount()) return false;
  for (std::size_t i = 0; i < FValidations.size(); ++i)
    if (!FValidations[i]->IsEqual(o->FValidations[i].get())) return false;
  return true;
}

void TnxFieldValidationsDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  if (aClientVersion < nxClientVersion20000) RaiseServerVersion<EnxFieldValidationsDescriptorException>();
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteInteger(ValidationCount());
  for (auto& v : FValidations) {
    aWriter.WriteString(v->ClassName());
    aWriter.WriteString(v->bvdName);
    v->SaveToWriter(aWriter, aClientVersion);
  }
}

void TnxFieldValidationsDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatibleItem<EnxFieldValidationsDescriptorException>();
  Clear();
  std::int32_t n = CheckedCount<EnxFieldValidationsDescriptorException>(aReader, aReader.ReadInteger());
  const TnxItemClass& required = ValidationDescriptorClass();
  for (std::int32_t i = 0; i < n; ++i) {
    std::string className = aReader.ReadString();
    const TnxItemClass* c = nxFindItemClass(TnxBaseFieldValidationDescriptor::GetList(), className);
    if (!c || !c->InheritsFrom(required) || !c->Make)
      RaiseClassNotSupported<EnxFieldValidationsDescriptorException>("ValidationDescriptor", className);
    TnxItemArgs a;
    a.Parent = this;
    a.Name = aReader.ReadString();
    FValidations.push_back(MakeDictionaryItem<TnxBaseFieldValidationDescriptor>(*c, a));
    FValidations.back()->LoadFromReader(aReader);
  }
}

// ==== Custom descriptors and nested tables =========================================================

TnxBaseCustomDescriptor::TnxBaseCustomDescriptor(TnxDictionaryItem* aParent, const std::string& aName)
    : TnxDictionaryItem((CheckItemIdent<EnxBaseCustomDescriptorException>(aName, 10068, false, true), aParent)),
      bcdName(aName) {}

void TnxBaseCustomDescriptor::CheckValid(bool aForBuild) {
  TnxDictionaryItem::CheckValid(aForBuild);
  CheckItemIdent<EnxBaseCustomDescriptorException>(bcdName, 10068, false, true);
}

bool TnxBaseCustomDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxBaseCustomDescriptor*>(aItem);
  return TnxDictionaryItem::IsEqual(aItem) && o && bcdName == o->bcdName;
}

TnxCustomDescsDescriptor::~TnxCustomDescsDescriptor() { Clear(); }

TnxBaseCustomDescriptor* TnxCustomDescsDescriptor::AddCustom(const std::string& aName, const TnxItemClass* aClass) {
  CheckReadOnly();
  CheckItemIdent<EnxCustomDescsDescriptorException>(aName, 10068, false, true);
  if (GetCustomDescriptorFromName(aName) >= 0)
    throw EnxCustomDescsDescriptorException(10009, Format("Duplicated custom descriptor name: %s", aName));
  const TnxItemClass& cls = ClassOr(aClass, TnxBaseCustomDescriptor::ItemClass());
  CheckItemClassKind<TnxBaseCustomDescriptor>(cls);
  TnxItemArgs a;
  a.Parent = this;
  a.Name = aName;
  FItems.push_back(MakeDictionaryItem<TnxBaseCustomDescriptor>(cls, a));
  return FItems.back().get();
}

std::int32_t TnxCustomDescsDescriptor::GetCustomDescriptorFromName(const std::string& aName) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (NamesEqual(FItems[i]->Name(), aName)) return static_cast<std::int32_t>(i);
  return -1;
}

TnxBaseCustomDescriptor* TnxCustomDescsDescriptor::FindCustomDescriptor(const std::string& aName) const {
  std::int32_t i = GetCustomDescriptorFromName(aName);
  return i >= 0 ? FItems[static_cast<std::size_t>(i)].get() : nullptr;
}

void TnxCustomDescsDescriptor::RemoveCustom(std::int32_t aPos) {
  CheckReadOnly();
  if (aPos < 0 || aPos >= CustomCount()) return;
  FItems.erase(FItems.begin() + aPos);
}

void TnxCustomDescsDescriptor::RemoveCustom(const std::string& aName) {
  CheckReadOnly();
  RemoveCustom(GetCustomDescriptorFromName(aName));
}

void TnxCustomDescsDescriptor::Clear() {
  while (!FItems.empty()) FItems.pop_back();
}

void TnxCustomDescsDescriptor::CheckValid(bool aForBuild) {
  TnxDictionaryItem::CheckValid(aForBuild);
  for (std::size_t i = 0; i < FItems.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j)
      if (NamesEqual(FItems[j]->Name(), FItems[i]->Name()))
        throw EnxCustomDescsDescriptorException(10009, Format("Duplicated custom descriptor name: %s", FItems[i]->Name()));
    FItems[i]->CheckValid(aForBuild);
  }
}

bool TnxCustomDescsDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxDictionaryItem::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxCustomDescsDescriptor*>(aItem);
  if (!o || o->CustomCount() != CustomCount()) return false;
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (!FItems[i]->IsEqual(o->FItems[i].get())) return false;
  return true;
}

void TnxCustomDescsDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  if (aClientVersion < nxClientVersion20000) RaiseServerVersion<EnxCustomDescsDescriptorException>();
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteInteger(CustomCount());
  for (auto& c : FItems) {
    aWriter.WriteString(c->ClassName());
    aWriter.WriteString(c->Name());
    c->SaveToWriter(aWriter, aClientVersion);
  }
}

void TnxCustomDescsDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatibleItem<EnxCustomDescsDescriptorException>();
  Clear();
  std::int32_t n = CheckedCount<EnxCustomDescsDescriptorException>(aReader, aReader.ReadInteger());
  for (std::int32_t i = 0; i < n; ++i) {
    const TnxItemClass* c = ReadItemClass<EnxCustomDescsDescriptorException, TnxBaseCustomDescriptor>(
        aReader, TnxBaseCustomDescriptor::GetList(), "CustomDescriptor");
    TnxItemArgs a;
    a.Parent = this;
    a.Name = aReader.ReadString();
    FItems.push_back(MakeDictionaryItem<TnxBaseCustomDescriptor>(*c, a));
    FItems.back()->LoadFromReader(aReader);
  }
}

TnxTablesDescriptor::~TnxTablesDescriptor() { Clear(); }

TnxNestedTableDescriptor* TnxTablesDescriptor::AddTable(const std::string& aName, const TnxItemClass* aClass) {
  CheckReadOnly();
  CheckItemIdent<EnxTablesDescriptorException>(aName, 10039, false, true);
  if (GetTableIndexFromName(aName) >= 0)
    throw EnxTablesDescriptorException(10009, Format("Duplicated table name: %s", aName));
  const TnxItemClass& cls = ClassOr(aClass, TnxNestedTableDescriptor::ItemClass());
  CheckItemClassKind<TnxNestedTableDescriptor>(cls);
  TnxItemArgs a;
  a.Parent = this;
  a.Name = aName;
  FItems.push_back(MakeDictionaryItem<TnxNestedTableDescriptor>(cls, a));
  return FItems.back().get();
}

std::int32_t TnxTablesDescriptor::GetTableIndexFromName(const std::string& aName) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (NamesEqual(FItems[i]->Name(), aName)) return static_cast<std::int32_t>(i);
  return -1;
}

TnxNestedTableDescriptor* TnxTablesDescriptor::GetTableDescriptorFromName(const std::string& aName) const {
  std::int32_t i = GetTableIndexFromName(aName);
  if (i < 0) throw EnxTablesDescriptorException(10024);
  return FItems[static_cast<std::size_t>(i)].get();
}

void TnxTablesDescriptor::GetTables(TStringList& aList) const {
  aList.Clear();
  for (auto& t : FItems) aList.AddObject(t->Name(), t.get());
}

void TnxTablesDescriptor::RemoveTable(std::int32_t aPos) {
  CheckReadOnly();
  if (aPos < 0 || aPos >= TableCount()) return;
  FItems.erase(FItems.begin() + aPos);
}

void TnxTablesDescriptor::RemoveTable(const std::string& aName) {
  CheckReadOnly();
  RemoveTable(GetTableIndexFromName(aName));
}

void TnxTablesDescriptor::RenameTable(const std::string& aOldName, const std::string& aNewName) {
  CheckReadOnly();
  if (aOldName == aNewName) return;
  CheckItemIdent<EnxTablesDescriptorException>(aNewName, 10039, false, true);
  if (GetTableIndexFromName(aNewName) >= 0)
    throw EnxTablesDescriptorException(10009, Format("Duplicated table name: %s", aNewName));
  GetTableDescriptorFromName(aOldName)->ntdName = aNewName;
}

void TnxTablesDescriptor::Clear() {
  while (!FItems.empty()) FItems.pop_back();
}

void TnxTablesDescriptor::CheckValid(bool aForBuild) {
  TnxDictionaryItem::CheckValid(aForBuild);
  for (std::size_t i = 0; i < FItems.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j)
      if (NamesEqual(FItems[j]->Name(), FItems[i]->Name()))
        throw EnxTablesDescriptorException(10009, Format("Duplicated table descriptor name: %s", FItems[i]->Name()));
    FItems[i]->CheckValid(aForBuild);
  }
}

bool TnxTablesDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxDictionaryItem::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxTablesDescriptor*>(aItem);
  if (!o || o->TableCount() != TableCount()) return false;
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (!FItems[i]->IsEqual(o->FItems[i].get())) return false;
  return true;
}

void TnxTablesDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  if (aClientVersion < nxClientVersion20000) RaiseServerVersion<EnxTablesDescriptorException>();
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteInteger(TableCount());
  for (auto& t : FItems) {
    aWriter.WriteString(t->ClassName());
    aWriter.WriteString(t->Name());
    t->SaveToWriter(aWriter, aClientVersion);
  }
}

void TnxTablesDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatibleItem<EnxTablesDescriptorException>();
  Clear();
  std::int32_t n = CheckedCount<EnxTablesDescriptorException>(aReader, aReader.ReadInteger());
  for (std::int32_t i = 0; i < n; ++i) {
    const TnxItemClass* c = ReadItemClass<EnxTablesDescriptorException, TnxNestedTableDescriptor>(
        aReader, TnxNestedTableDescriptor::GetList(), "TableDescriptor");
    TnxItemArgs a;
    a.Parent = this;
    a.Name = aReader.ReadString();
    FItems.push_back(MakeDictionaryItem<TnxNestedTableDescriptor>(*c, a));
    FItems.back()->LoadFromReader(aReader);
  }
}

// ==== Table descriptor =============================================================================

TnxBaseTableDescriptor::TnxBaseTableDescriptor(TnxDictionaryItem* aParent) : TnxLocalizedDictionaryItem(aParent) {
  CreateChildren();
}

TnxBaseTableDescriptor::TnxBaseTableDescriptor(TnxRootTag aTag) : TnxLocalizedDictionaryItem(aTag) { CreateChildren(); }

void TnxBaseTableDescriptor::CreateChildren() {
  tdFieldsDescriptor = std::make_unique<TnxFieldsDescriptor>(this);
  tdCustomDescsDescriptor = std::make_unique<TnxCustomDescsDescriptor>(this);
  tdTablesDescriptor = std::make_unique<TnxTablesDescriptor>(this);
}

TnxBaseTableDescriptor::~TnxBaseTableDescriptor() {
  tdConstraints.reset();
  try {
    TnxBaseTableDescriptor::btdClear(true);
  } catch (...) {
  }
  tdTablesDescriptor.reset();
  tdCustomDescsDescriptor.reset();
  tdFieldsDescriptor.reset();
}

namespace {
template <class T>
std::unique_ptr<T> MakeTableChild(const TnxItemClass* aClass, const TnxItemClass& aDefault, TnxDictionaryItem* aParent,
                                  const std::string& aHeaderSection) {
  const TnxItemClass& cls = ClassOr(aClass, aDefault);
  CheckItemClassKind<T>(cls);
  TnxItemArgs a;
  a.Parent = aParent;
  a.HeaderSection = aHeaderSection;
  return MakeDictionaryItem<T>(cls, a);
}
}  // namespace

TnxBaseRecordDescriptor* TnxBaseTableDescriptor::AddRecordDescriptor(const TnxItemClass* aClass) {
  CheckReadOnly();
  tdRecordDescriptor.reset();
  tdRecordDescriptor = MakeTableChild<TnxBaseRecordDescriptor>(aClass, TnxBaseRecordDescriptor::ItemClass(), this, "Record");
  return tdRecordDescriptor.get();
}

TnxBaseBlobDescriptor* TnxBaseTableDescriptor::AddBlobDescriptor(const TnxItemClass* aClass) {
  CheckReadOnly();
  tdBlobDescriptor.reset();
  tdBlobDescriptor = MakeTableChild<TnxBaseBlobDescriptor>(aClass, TnxHeapBlobDescriptor::ItemClass(), this, "Blob");
  return tdBlobDescriptor.get();
}

TnxBaseAutoIncDescriptor* TnxBaseTableDescriptor::AddAutoIncDescriptor(const TnxItemClass* aClass) {
  CheckReadOnly();
  tdAutoIncDescriptor.reset();
  tdAutoIncDescriptor =
      MakeTableChild<TnxBaseAutoIncDescriptor>(aClass, TnxBaseAutoIncDescriptor::ItemClass(), this, "AutoInc");
  return tdAutoIncDescriptor.get();
}

TnxMainIndicesDescriptor* TnxBaseTableDescriptor::AddIndicesDescriptor(const TnxItemClass* aClass) {
  CheckReadOnly();
  RemoveIndicesDescriptor();
  tdIndicesDescriptor =
      MakeTableChild<TnxMainIndicesDescriptor>(aClass, TnxMainIndicesDescriptor::ItemClass(), this, "Indices");
  return tdIndicesDescriptor.get();
}

TnxMainIndicesDescriptor* TnxBaseTableDescriptor::EnsureIndicesDescriptor() {
  return tdIndicesDescriptor ? tdIndicesDescriptor.get() : AddIndicesDescriptor(nullptr);
}

void TnxBaseTableDescriptor::RemoveRecordDescriptor() {
  CheckReadOnly();
  tdRecordDescriptor.reset();
}

void TnxBaseTableDescriptor::RemoveBlobDescriptor() {
  CheckReadOnly();
  tdBlobDescriptor.reset();
}

void TnxBaseTableDescriptor::RemoveAutoIncDescriptor() {
  CheckReadOnly();
  tdAutoIncDescriptor.reset();
}

void TnxBaseTableDescriptor::RemoveIndicesDescriptor() {
  CheckReadOnly();
  if (!tdIndicesDescriptor) return;
  tdIndicesDescriptor->Clear(true);
  tdIndicesDescriptor.reset();
}

void TnxBaseTableDescriptor::Clear() {
  CheckReadOnly();
  btdClear(false);
}

void TnxBaseTableDescriptor::btdClear(bool aLeaveEmpty) {
  (void)aLeaveEmpty;
  if (tdCustomDescsDescriptor) tdCustomDescsDescriptor->Clear();
  RemoveIndicesDescriptor();
  if (tdFieldsDescriptor) tdFieldsDescriptor->Clear(false);
  tdRecordDescriptor.reset();
  tdBlobDescriptor.reset();
  ldiLocaleDescriptor.reset();
  tdAutoIncDescriptor.reset();
  if (tdTablesDescriptor) tdTablesDescriptor->Clear();
}

void TnxBaseTableDescriptor::AssignOnlyFields(TnxBaseTableDescriptor* aSource) {
  CheckReadOnly();
  btdClear(false);
  if (TnxLocaleDescriptor* l = aSource->LocaleDescriptor()) {
    const TnxItemClass* c = nxFindItemClass(TnxLocaleDescriptor::GetList(), l->ClassName());
    AddLocaleDescriptor(c)->Assign(l);
  }
  TnxFieldsDescriptor* src = aSource->FieldsDescriptor();
  for (std::int32_t i = 0; i < src->FieldCount(); ++i) {
    TnxFieldDescriptor* sf = src->FieldDescriptor(i);
    const TnxItemClass* fc = nxFindItemClass(TnxFieldDescriptor::GetList(), sf->ClassName());
    TnxFieldDescriptor* f =
        tdFieldsDescriptor->AddField(sf->Name(), sf->Desc(), sf->FieldType(), sf->Units(), sf->DecPl(), false, fc);
    if (TnxLocaleDescriptor* l = sf->LocaleDescriptor()) {
      const TnxItemClass* c = nxFindItemClass(TnxLocaleDescriptor::GetList(), l->ClassName());
      f->AddLocaleDescriptor(c)->Assign(l);
    }
  }
  TnxTablesDescriptor* tables = aSource->TablesDescriptor();
  for (std::int32_t i = 0; i < tables->TableCount(); ++i) {
    TnxNestedTableDescriptor* st = tables->TableDescriptor(i);
    const TnxItemClass* tc = nxFindItemClass(TnxNestedTableDescriptor::GetList(), st->ClassName());
    tdTablesDescriptor->AddTable(st->Name(), tc)->AssignOnlyFields(st);
  }
  auto* rec = dynamic_cast<TnxHeapRecordDescriptor*>(AddRecordDescriptor(&TnxHeapRecordDescriptor::ItemClass()));
  rec->SetRecordEngine("Variable");
  rec->AddRecordCompressionDescriptor(nullptr)->SetRecordCompressionEngine("Smart");
}

bool TnxBaseTableDescriptor::IsIndexDescValid(TnxIndexDescriptor* aIndexDescriptor) {
  if (!aIndexDescriptor) return false;
  const std::string& cn = aIndexDescriptor->ConstraintName();
  if (!cn.empty() && GetConstraintByName(cn)) return false;
  return aIndexDescriptor->IsValidForTable(this);
}

std::int32_t TnxBaseTableDescriptor::GetFieldFromName(const std::string& aName) const {
  return tdFieldsDescriptor ? tdFieldsDescriptor->GetFieldFromName(aName) : -1;
}

std::int32_t TnxBaseTableDescriptor::GetIndexFromName(const std::string& aName) const {
  return tdIndicesDescriptor ? tdIndicesDescriptor->GetIndexFromName(aName) : -1;
}

TnxBaseTableDescriptor* TnxBaseTableDescriptor::GetChild(const std::string& aPath) {
  if (aPath.empty()) return this;
  std::size_t p = aPath.find(':');
  std::string head = p == std::string::npos ? aPath : aPath.substr(0, p);
  std::string rest = p == std::string::npos ? std::string() : aPath.substr(p + 1);
  if (head == ".") return GetChild(rest);
  if (head == "..") {
    auto* parent = FindParent<TnxBaseTableDescriptor>();
    if (!parent) throw EnxBaseTableDescriptorException(10024);
    return parent->GetChild(rest);
  }
  return tdTablesDescriptor->GetTableDescriptorFromName(head)->GetChild(rest);
}

TnxDictionaryItem* TnxBaseTableDescriptor::GetConstraintByName(const std::string& aName) const {
  if (!tdConstraints) return nullptr;
  for (auto& c : *tdConstraints)
    if (NamesEqual(c.first, aName)) return c.second;
  return nullptr;
}

void TnxBaseTableDescriptor::GetConstraints(TStringList& aList) const {
  aList.Clear();
  if (!tdConstraints) return;
  for (auto& c : *tdConstraints) aList.AddObject(c.first, c.second);
}

void TnxBaseTableDescriptor::RegisterConstraintName(TnxDictionaryItem* aItem, const std::string& aName) {
  if (GetConstraintByName(aName))
    throw EnxBaseTableDescriptorException(10009, "Constraint name already in use: \"" + aName + "\"");
  if (!tdConstraints) tdConstraints = std::make_unique<std::vector<std::pair<std::string, TnxDictionaryItem*>>>();
  auto pos = std::lower_bound(tdConstraints->begin(), tdConstraints->end(), aName,
                              [](const std::pair<std::string, TnxDictionaryItem*>& e, const std::string& n) {
                                return AnsiCompareText(e.first, n) < 0;
                              });
  tdConstraints->insert(pos, {aName, aItem});
}

void TnxBaseTableDescriptor::UnregisterConstraintName(TnxDictionaryItem* aItem, const std::string& aName) {
  (void)aItem;
  if (!tdConstraints) return;
  for (auto it = tdConstraints->begin(); it != tdConstraints->end(); ++it)
    if (NamesEqual(it->first, aName)) {
      tdConstraints->erase(it);
      break;
    }
  if (tdConstraints->empty()) tdConstraints.reset();
}

std::uint32_t TnxBaseTableDescriptor::tdGetKeyLen(std::int32_t aIndex) {
  if (!tdIndicesDescriptor || aIndex < 0 || aIndex >= tdIndicesDescriptor->IndexCount())
    throw EnxBaseTableDescriptorException(9999, Format("Index out of bounds: %d", aIndex));
  return tdIndicesDescriptor->IndexDescriptor(aIndex)->KeyDescriptor()->KeyLen();
}

std::uint32_t TnxBaseTableDescriptor::tdGetBookmarkSize(std::int32_t aIndex) {
  if (!tdIndicesDescriptor) return 24;
  return tdGetKeyLen(aIndex) + 24;
}

bool TnxBaseTableDescriptor::FindRelatedDescriptorOfType(const TnxClass& aType, TnxDictionaryItem*& aDescriptor,
                                                         TnxDictionaryItem* aFrom) {
  if (aType.InheritsFrom(TnxTablesDescriptor::StaticClass())) {
    aDescriptor = tdTablesDescriptor.get();
    return true;
  }
  if (aType.InheritsFrom(TnxCustomDescsDescriptor::StaticClass())) {
    aDescriptor = tdCustomDescsDescriptor.get();
    return true;
  }
  if (aType.InheritsFrom(TnxFieldsDescriptor::StaticClass())) {
    aDescriptor = tdFieldsDescriptor.get();
    return true;
  }
  if (aType.InheritsFrom(TnxMainIndicesDescriptor::StaticClass())) {
    aDescriptor = tdIndicesDescriptor.get();
    return true;
  }
  if (aType.InheritsFrom(TnxBaseBlobDescriptor::StaticClass())) {
    aDescriptor = tdBlobDescriptor.get();
    return true;
  }
  if (aType.InheritsFrom(TnxBaseRecordDescriptor::StaticClass())) {
    aDescriptor = tdRecordDescriptor.get();
    return true;
  }
  if (aType.InheritsFrom(TnxBaseAutoIncDescriptor::StaticClass())) {
    aDescriptor = tdAutoIncDescriptor.get();
    return true;
  }
  return TnxLocalizedDictionaryItem::FindRelatedDescriptorOfType(aType, aDescriptor, aFrom);
}

void TnxBaseTableDescriptor::CheckValid(bool aForBuild) {
  if (ldiLocaleDescriptor) ldiLocaleDescriptor->CheckValid(aForBuild);
  if (!tdFieldsDescriptor) throw EnxBaseTableDescriptorException(10003, "FieldsDescriptor requires a minimum of one field");
  if (!tdRecordDescriptor) throw EnxBaseTableDescriptorException(10004, "A record descriptor is required");
  tdFieldsDescriptor->CheckValid(aForBuild);
  tdRecordDescriptor->CheckValid(aForBuild);
  if (tdBlobDescriptor) tdBlobDescriptor->CheckValid(aForBuild);
  if (tdIndicesDescriptor) tdIndicesDescriptor->CheckValid(aForBuild);
  if (tdAutoIncDescriptor) tdAutoIncDescriptor->CheckValid(aForBuild);
  tdCustomDescsDescriptor->CheckValid(aForBuild);
  tdTablesDescriptor->CheckValid(aForBuild);
}

bool TnxBaseTableDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxLocalizedDictionaryItem::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxBaseTableDescriptor*>(aItem);
  return o && nxDescriptorsEqual(tdFieldsDescriptor.get(), o->tdFieldsDescriptor.get()) &&
         nxDescriptorsEqual(tdRecordDescriptor.get(), o->tdRecordDescriptor.get()) &&
         nxDescriptorsEqual(tdBlobDescriptor.get(), o->tdBlobDescriptor.get()) &&
         nxDescriptorsEqual(tdAutoIncDescriptor.get(), o->tdAutoIncDescriptor.get()) &&
         nxDescriptorsEqual(tdIndicesDescriptor.get(), o->tdIndicesDescriptor.get()) &&
         nxDescriptorsEqual(tdCustomDescsDescriptor.get(), o->tdCustomDescsDescriptor.get()) &&
         nxDescriptorsEqual(tdTablesDescriptor.get(), o->tdTablesDescriptor.get());
}

void TnxBaseTableDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxLocalizedDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  SaveTablePart(aWriter, aClientVersion);
}

void TnxBaseTableDescriptor::SaveTablePart(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  if (aClientVersion < nxClientVersion20000) RaiseServerVersion<EnxBaseTableDescriptorException>();
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteIdent("LocaleDescriptor");
  SaveLocaleToWriter(aWriter, aClientVersion);
  aWriter.WriteIdent("RecordDescriptor");
  WriteOptional(aWriter, tdRecordDescriptor.get(), aClientVersion);
  aWriter.WriteIdent("BlobDescriptor");
  WriteOptional(aWriter, tdBlobDescriptor.get(), aClientVersion);
  aWriter.WriteIdent("FieldsDescriptor");
  WriteOptional(aWriter, tdFieldsDescriptor.get(), aClientVersion);
  aWriter.WriteIdent("IndicesDescriptor");
  WriteOptional(aWriter, tdIndicesDescriptor.get(), aClientVersion);
  aWriter.WriteIdent("AutoIncDescriptor");
  WriteOptional(aWriter, tdAutoIncDescriptor.get(), aClientVersion);
  aWriter.WriteIdent("CustomDescsDescriptor");
  WriteOptional(aWriter, tdCustomDescsDescriptor.get(), aClientVersion);
  aWriter.WriteIdent("TablesDescriptor");
  WriteOptional(aWriter, tdTablesDescriptor.get(), aClientVersion);
}

void TnxBaseTableDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxLocalizedDictionaryItem::LoadFromReader(aReader);
  LoadTablePart(aReader);
}

namespace {

void ExpectIdent(TnxReader& aReader, const char* aIdent) {
  if (aReader.NextValue() != vaIdent || aReader.ReadIdent() != aIdent)
    RaiseIncompatibleItem<EnxBaseTableDescriptorException>();
}

struct TTableReadDepthScope {
  TTableReadDepthScope() {
    if (++tlTableReadDepth > nxMaxNestedTableDepth) {
      --tlTableReadDepth;
      RaiseIncompatibleItem<EnxBaseTableDescriptorException>();
    }
  }
  ~TTableReadDepthScope() { --tlTableReadDepth; }
};

// A permanent child reads in place: the stream must name exactly its class.
void ReadPermanentChild(TnxReader& aReader, const char* aSection, TnxDictionaryItem* aChild, TnxClassRegistry* aList) {
  ExpectIdent(aReader, aSection);
  if (!aReader.ReadBoolean()) RaiseIncompatibleItem<EnxBaseTableDescriptorException>();
  std::string name = aReader.ReadString();
  const TnxItemClass* c = nxFindItemClass(aList, name);
  if (!c) RaiseClassNotSupported<EnxBaseTableDescriptorException>(aSection, name);
  if (c->Info != &aChild->ClassType()) RaiseIncompatibleItem<EnxBaseTableDescriptorException>();
  aChild->LoadFromReader(aReader);
}

}  // namespace

void TnxBaseTableDescriptor::LoadTablePart(TnxReader& aReader) {
  TTableReadDepthScope depth;
  if (aReader.ReadInteger() != 1) RaiseIncompatibleItem<EnxBaseTableDescriptorException>();
  RemoveLocaleDescriptor();
  ExpectIdent(aReader, "LocaleDescriptor");
  LoadLocaleFromReader(aReader);

  RemoveRecordDescriptor();
  ExpectIdent(aReader, "RecordDescriptor");
  if (aReader.ReadBoolean()) {
    const TnxItemClass* c = ReadItemClass<EnxBaseTableDescriptorException, TnxBaseRecordDescriptor>(
        aReader, TnxBaseRecordDescriptor::GetList(), "RecordDescriptor");
    AddRecordDescriptor(c)->LoadFromReader(aReader);
  }
  RemoveBlobDescriptor();
  ExpectIdent(aReader, "BlobDescriptor");
  if (aReader.ReadBoolean()) {
    const TnxItemClass* c = ReadItemClass<EnxBaseTableDescriptorException, TnxBaseBlobDescriptor>(
        aReader, TnxBaseBlobDescriptor::GetList(), "BlobDescriptor");
    AddBlobDescriptor(c)->LoadFromReader(aReader);
  }
  ReadPermanentChild(aReader, "FieldsDescriptor", tdFieldsDescriptor.get(), TnxFieldsDescriptor::GetList());
  RemoveIndicesDescriptor();
  ExpectIdent(aReader, "IndicesDescriptor");
  if (aReader.ReadBoolean()) {
    const TnxItemClass* c = ReadItemClass<EnxBaseTableDescriptorException, TnxMainIndicesDescriptor>(
        aReader, TnxMainIndicesDescriptor::GetList(), "IndicesDescriptor");
    AddIndicesDescriptor(c)->LoadFromReader(aReader);
  }
  RemoveAutoIncDescriptor();
  ExpectIdent(aReader, "AutoIncDescriptor");
  if (aReader.ReadBoolean()) {
    const TnxItemClass* c = ReadItemClass<EnxBaseTableDescriptorException, TnxBaseAutoIncDescriptor>(
        aReader, TnxBaseAutoIncDescriptor::GetList(), "AutoIncDescriptor");
    AddAutoIncDescriptor(c)->LoadFromReader(aReader);
  }
  ReadPermanentChild(aReader, "CustomDescsDescriptor", tdCustomDescsDescriptor.get(), TnxCustomDescsDescriptor::GetList());
  ReadPermanentChild(aReader, "TablesDescriptor", tdTablesDescriptor.get(), TnxTablesDescriptor::GetList());
}

TnxNestedTableDescriptor::TnxNestedTableDescriptor(TnxDictionaryItem* aParent, const std::string& aName)
    : TnxBaseTableDescriptor((CheckItemIdent<EnxNestedTableDescriptorException>(aName, 10039, false, true), aParent)),
      ntdName(aName) {}

TnxNestedTableDescriptor::~TnxNestedTableDescriptor() = default;

std::string TnxNestedTableDescriptor::btdFullName() {
  if (auto* parent = FindParent<TnxBaseTableDescriptor>()) return parent->btdFullName() + ":" + ntdName;
  return ntdName;
}

bool TnxNestedTableDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxNestedTableDescriptor*>(aItem);
  return TnxBaseTableDescriptor::IsEqual(aItem) && o && NamesEqual(ntdName, o->ntdName);
}

// ==== The data dictionary ===========================================================================

TnxDataDictionary::TnxDataDictionary() : TnxBaseTableDescriptor(TnxRootTag{}) {
  ddFilesDescriptor = std::make_unique<TnxFilesDescriptor>(this);
  btdClear(false);
}

TnxDataDictionary::~TnxDataDictionary() {
  ddReadOnly = false;
  try {
    btdClear(true);
  } catch (...) {
  }
  TnxBaseTableDescriptor::btdClear(true);
  ddStreamDescriptor.reset();
  ddFilesDescriptor.reset();
}

void TnxDataDictionary::SetHeaderSignature(const std::string& aValue) {
  CheckReadOnly();
  if (aValue.size() != 4) throw EnxDataDictionaryException(DBIERR_INVALIDPARAM, "A header signature has 4 bytes");
  FHeaderSignature = aValue;
}

TnxBaseStreamDescriptor* TnxDataDictionary::AddStreamDescriptor(const TnxItemClass* aClass) {
  CheckReadOnly();
  ddStreamDescriptor.reset();
  ddStreamDescriptor = MakeTableChild<TnxBaseStreamDescriptor>(aClass, TnxBaseStreamDescriptor::ItemClass(), this, "Stream");
  return ddStreamDescriptor.get();
}

void TnxDataDictionary::RemoveStreamDescriptor() {
  CheckReadOnly();
  ddStreamDescriptor.reset();
}

void TnxDataDictionary::MakeReadOnly() {
  ddReadOnly = true;
  ActivateCache();
}

void TnxDataDictionary::CheckReadOnly() {
  if (ddReadOnly) throw EnxDataDictionaryException(DBIERR_NX_DICTIONARYREADONLY);
}

bool TnxDataDictionary::NeedsPack() { return TnxBaseTableDescriptor::NeedsPack() || ddVersion < 2; }

std::int32_t TnxDataDictionary::GetFileFromExt(const std::string& aExt) const {
  return ddFilesDescriptor ? ddFilesDescriptor->GetFileFromExt(aExt) : -1;
}

bool TnxDataDictionary::FindRelatedDescriptorOfType(const TnxClass& aType, TnxDictionaryItem*& aDescriptor,
                                                    TnxDictionaryItem* aFrom) {
  if (aType.InheritsFrom(TnxFilesDescriptor::StaticClass())) {
    aDescriptor = ddFilesDescriptor.get();
    return true;
  }
  if (aType.InheritsFrom(TnxBaseStreamDescriptor::StaticClass())) {
    aDescriptor = ddStreamDescriptor.get();
    return true;
  }
  return TnxBaseTableDescriptor::FindRelatedDescriptorOfType(aType, aDescriptor, aFrom);
}

void TnxDataDictionary::btdClear(bool aLeaveEmpty) {
  ddUseByteOrderForWideString = nxDefaultUseByteOrderForWideString();
  ddReadOnly = false;
  ddBaseName.clear();
  TnxBaseTableDescriptor::btdClear(aLeaveEmpty);
  DeactivateCache();
  if (ddFilesDescriptor) ddFilesDescriptor->Clear(false);
  ddVersion = 3;
  ddStreamDescriptor.reset();
  FHeaderSignature = "NX!2";
  FEncryptionEngine.clear();
  if (aLeaveEmpty) return;
  AddStreamDescriptor(nullptr);
  AddRecordDescriptor(nullptr);
  ddFilesDescriptor->AddFile("", nxbs4k, "Data/DataDict File");
  EnsureIndicesDescriptor()->AddIndex("Sequential Access Index", 0, idNone, "Sequential Access Index",
                                      &TnxRefKeyDescriptor::ItemClass());
}

void TnxDataDictionary::AssignOnlyFields(TnxBaseTableDescriptor* aSource) {
  TnxBaseTableDescriptor::AssignOnlyFields(aSource);
  RemoveIndicesDescriptor();
}

void TnxDataDictionary::Assign(TnxDictionaryItem* aSource) {
  CheckReadOnly();
  auto* src = dynamic_cast<TnxDataDictionary*>(aSource);
  if (!src) {
    TnxBaseTableDescriptor::Assign(aSource);
    return;
  }
  TnxMemoryStream ms;
  src->WriteToStream(ms, nxEngineVersion);
  ms.Seek(0, soBeginning);
  ReadFromStream(ms, src->BaseName());
}

bool TnxDataDictionary::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxBaseTableDescriptor::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxDataDictionary*>(aItem);
  return o && NamesEqual(FEncryptionEngine, o->FEncryptionEngine) &&
         nxDescriptorsEqual(ddStreamDescriptor.get(), o->ddStreamDescriptor.get()) &&
         nxDescriptorsEqual(ddFilesDescriptor.get(), o->ddFilesDescriptor.get());
}

void TnxDataDictionary::CheckValid(bool aForBuild) {
  if (aForBuild) {
    if (ddVersion == 1) {
      CheckReadOnly();
      ddVersion = 2;
      tdFieldsDescriptor->UpdateLogRecLenAlign();
    }
    if (ddVersion == 2) {
      CheckReadOnly();
      ddVersion = 3;
    }
    if (nxDisable30900LocaleFixes()) {
      if (ddVersion == 4) {
        CheckReadOnly();
        ddVersion = 3;
        ddUseByteOrderForWideString = false;
      }
    } else if (ddVersion == 3) {
      CheckReadOnly();
      ddVersion = 4;
      ddUseByteOrderForWideString = true;
    }
    if (FHeaderSignature == "NX!1") {
      CheckReadOnly();
      FHeaderSignature = "NX!2";
    }
  }
  if (!ddStreamDescriptor) throw EnxDataDictionaryException(10004, "A stream descriptor is required");
  ddStreamDescriptor->CheckValid(aForBuild);
  ddFilesDescriptor->CheckValid(aForBuild);
  TnxBaseTableDescriptor::CheckValid(aForBuild);
}

void TnxDataDictionary::WriteToStream(TStream& aStream, std::uint32_t aClientVersion) {
  TnxWriter w(aStream);
  WriteToWriter(w, aClientVersion);
}

void TnxDataDictionary::WriteToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  std::int32_t v = ddVersion;
  if (aClientVersion < nxClientVersion20000 && v > 2) v = 2;
  if (aClientVersion < nxClientVersion30900 && v > 3) v = 3;
  aWriter.WriteIdent("Talvoka");
  aWriter.WriteInteger(v);
  aWriter.Write(FHeaderSignature.data(), 4);
  aWriter.WriteString(FEncryptionEngine);
  if (v >= 3) {
    if (v == 4) aWriter.WriteBoolean(ddUseByteOrderForWideString);
    aWriter.WriteIdent("StreamDescriptor");
    WriteOptional(aWriter, ddStreamDescriptor.get(), aClientVersion);
    aWriter.WriteIdent("FilesDescriptor");
    WriteOptional(aWriter, ddFilesDescriptor.get(), aClientVersion);
    TnxBaseTableDescriptor::SaveToWriter(aWriter, aClientVersion);
    aWriter.WriteIdent("CurrentID");
    aWriter.WriteInteger(diRootCurrentID);
  } else {
    WriteLegacy(aWriter, aClientVersion, v);
  }
  aWriter.WriteIdent("Talvoka");
}

void TnxDataDictionary::WriteLegacy(TnxWriter& aWriter, std::uint32_t aClientVersion, std::int32_t aVersion) {
  aWriter.WriteString(ddStreamDescriptor ? ddStreamDescriptor->StreamEngine() : std::string("nx1xDefault"));
  aWriter.WriteString(tdAutoIncDescriptor ? tdAutoIncDescriptor->AutoIncEngine() : std::string("nx1xDefault"));
  aWriter.WriteString(tdIndicesDescriptor ? tdIndicesDescriptor->IndicesEngine() : std::string("nx1xDefault"));
  if (ldiLocaleDescriptor) throw EnxDataDictionaryException(DBIERR_NX_INCOMPATIBLESTREAM, "Higher dictionary version required");
  aWriter.WriteIdent("RecordDescriptor");
  WriteOptional(aWriter, tdRecordDescriptor.get(), aClientVersion);
  aWriter.WriteIdent("BlobDescriptor");
  WriteOptional(aWriter, tdBlobDescriptor.get(), aClientVersion);
  aWriter.WriteIdent("FileDescriptor");
  aWriter.WriteInteger(ddFilesDescriptor->FileCount());
  for (std::int32_t i = 0; i < ddFilesDescriptor->FileCount(); ++i) {
    TnxFileDescriptor* f = ddFilesDescriptor->FileDescriptor(i);
    aWriter.WriteString(f->ClassName());
    aWriter.WriteString(f->Extension());
    std::int32_t role = i == 0 ? 0 : (tdBlobDescriptor && tdBlobDescriptor->FileNumber() == i ? 2 : 1);
    aWriter.WriteInteger(role);
    f->SaveToWriter(aWriter, aClientVersion);
  }
  aWriter.WriteIdent("FieldDescriptor");
  aWriter.WriteInteger(tdFieldsDescriptor->FieldCount());
  for (std::int32_t i = 0; i < tdFieldsDescriptor->FieldCount(); ++i) {
    TnxFieldDescriptor* f = tdFieldsDescriptor->FieldDescriptor(i);
    if (f->FieldType() == nxtGuid || f->FieldType() == nxtBCD || f->FieldType() == nxtFmtBCD)
      throw EnxDataDictionaryException(DBIERR_NX_INCOMPATIBLESTREAM, "Higher dictionary version required");
    aWriter.WriteString(f->ClassName());
    aWriter.WriteString(f->Name());
    aWriter.WriteString(f->Desc());
    aWriter.WriteString(nxFieldTypeEnumName(f->FieldType()));
    aWriter.WriteInteger(f->Units());
    aWriter.WriteInteger(f->DecPl());
    aWriter.WriteBoolean(f->Required());
    f->SaveToWriter(aWriter, aClientVersion);
  }
  aWriter.WriteIdent("IndexDescriptor");
  if (tdIndicesDescriptor) {
    aWriter.WriteInteger(tdIndicesDescriptor->IndexCount());
    for (std::int32_t i = 0; i < tdIndicesDescriptor->IndexCount(); ++i) {
      TnxIndexDescriptor* idx = tdIndicesDescriptor->IndexDescriptor(i);
      aWriter.WriteString(idx->ClassName());
      aWriter.WriteString(idx->KeyDescriptor()->ClassName());
      aWriter.WriteString(idx->Name());
      aWriter.WriteInteger(idx->FileNumber());
      idx->SaveToWriter(aWriter, aClientVersion);
    }
    aWriter.WriteInteger(tdIndicesDescriptor->DefaultIndex());
  } else {
    aWriter.WriteInteger(std::int32_t{0});
    aWriter.WriteInteger(std::int32_t{-1});
  }
  aWriter.WriteInteger(tdFieldsDescriptor->fsdLogRecLen);
  if (aVersion == 2) aWriter.WriteInteger(tdFieldsDescriptor->fsdLogRecLenAlign);
  aWriter.WriteIdent("CustomDescriptor");
  aWriter.WriteInteger(tdCustomDescsDescriptor->CustomCount());
  for (std::int32_t i = 0; i < tdCustomDescsDescriptor->CustomCount(); ++i) {
    TnxBaseCustomDescriptor* c = tdCustomDescsDescriptor->CustomDescriptor(i);
    aWriter.WriteString(c->ClassName());
    aWriter.WriteString(c->Name());
    c->SaveToWriter(aWriter, aClientVersion);
  }
}

void TnxDataDictionary::ReadFromStream(TStream& aStream, const std::string& aBaseName) {
  try {
    btdClear(true);
    ddBaseName = aBaseName;
    {
      TnxReader r(aStream);
      ReadFromReader(r);
    }
    CheckValid(false);
  } catch (...) {
    // A partly read dictionary never survives: the default one takes its place.
    btdClear(false);
    throw;
  }
}

namespace {
void ExpectDictIdent(TnxReader& aReader, const char* aIdent) {
  if (aReader.NextValue() != vaIdent || aReader.ReadIdent() != aIdent) RaiseIncompatibleItem<EnxDataDictionaryException>();
}
}  // namespace

void TnxDataDictionary::ReadFromReader(TnxReader& aReader) {
  CheckReadOnly();
  ExpectDictIdent(aReader, "Talvoka");
  std::int32_t v = aReader.ReadInteger();
  if (v < 1 || v > 4) RaiseIncompatibleItem<EnxDataDictionaryException>();
  ddVersion = v;
  char sig[4];
  aReader.Read(sig, 4);
  FHeaderSignature.assign(sig, 4);
  FEncryptionEngine = aReader.ReadString();
  ddStreamDescriptor.reset();
  ddUseByteOrderForWideString = false;
  if (v >= 3) {
    if (v == 4) ddUseByteOrderForWideString = aReader.ReadBoolean();
    ExpectDictIdent(aReader, "StreamDescriptor");
    if (aReader.ReadBoolean()) {
      const TnxItemClass* c = ReadItemClass<EnxDataDictionaryException, TnxBaseStreamDescriptor>(
          aReader, TnxBaseStreamDescriptor::GetList(), "StreamDescriptor");
      AddStreamDescriptor(c)->LoadFromReader(aReader);
    }
    ExpectDictIdent(aReader, "FilesDescriptor");
    if (!aReader.ReadBoolean()) RaiseIncompatibleItem<EnxDataDictionaryException>();
    std::string name = aReader.ReadString();
    const TnxItemClass* c = nxFindItemClass(TnxFilesDescriptor::GetList(), name);
    if (!c) RaiseClassNotSupported<EnxDataDictionaryException>("FilesDescriptor", name);
    if (c->Info != &ddFilesDescriptor->ClassType()) RaiseIncompatibleItem<EnxDataDictionaryException>();
    ddFilesDescriptor->LoadFromReader(aReader);
    TnxBaseTableDescriptor::LoadFromReader(aReader);
    ExpectDictIdent(aReader, "CurrentID");
    diRootCurrentID = aReader.ReadInteger();
  } else {
    ReadLegacy(aReader);
  }
  ExpectDictIdent(aReader, "Talvoka");
}

void TnxDataDictionary::ReadLegacy(TnxReader& aReader) {
  AddStreamDescriptor(nullptr)->SetStreamEngine(aReader.ReadString());
  AddAutoIncDescriptor(&TnxBaseAutoIncDescriptor::ItemClass())->SetAutoIncEngine(aReader.ReadString());
  AddIndicesDescriptor(nullptr)->SetIndicesEngine(aReader.ReadString());

  ExpectDictIdent(aReader, "RecordDescriptor");
  if (aReader.ReadBoolean()) {
    const TnxItemClass* c = ReadItemClass<EnxDataDictionaryException, TnxBaseRecordDescriptor>(
        aReader, TnxBaseRecordDescriptor::GetList(), "RecordDescriptor");
    AddRecordDescriptor(c)->LoadFromReader(aReader);
  } else {
    AddRecordDescriptor(&TnxBaseRecordDescriptor::ItemClass());
  }
  ExpectDictIdent(aReader, "BlobDescriptor");
  if (aReader.ReadBoolean()) {
    const TnxItemClass* c = ReadItemClass<EnxDataDictionaryException, TnxBaseBlobDescriptor>(
        aReader, TnxBaseBlobDescriptor::GetList(), "BlobDescriptor");
    AddBlobDescriptor(c)->LoadFromReader(aReader);
  } else {
    AddBlobDescriptor(&TnxHeapBlobDescriptor::ItemClass());
  }

  ExpectDictIdent(aReader, "FileDescriptor");
  std::int32_t files = CheckedCount<EnxDataDictionaryException>(aReader, aReader.ReadInteger());
  for (std::int32_t i = 0; i < files; ++i) {
    const TnxItemClass* c = ReadItemClass<EnxDataDictionaryException, TnxFileDescriptor>(
        aReader, TnxFileDescriptor::GetList(), "FileDescriptor");
    std::string ext = aReader.ReadString();
    std::uint8_t role = static_cast<std::uint8_t>(aReader.ReadInteger() & 0xFF);
    if (role == 0) {
      if (i != 0) RaiseIncompatibleItem<EnxDataDictionaryException>();
      ext.clear();
    } else if (role == 2 && tdBlobDescriptor) {
      std::int32_t present = tdBlobDescriptor->FileNumber();
      if (present != 0 && present != i) throw EnxDataDictionaryException(10004, "A BLOB file has already been defined");
      tdBlobDescriptor->FFileNumber = i;
    }
    TnxItemArgs a;
    a.Parent = ddFilesDescriptor.get();
    a.Name = ext;
    auto f = MakeDictionaryItem<TnxFileDescriptor>(*c, a);
    f->fdNumber = i;
    ddFilesDescriptor->FFiles.push_back(std::move(f));
    ddFilesDescriptor->FFiles.back()->LoadFromReader(aReader);
  }

  ExpectDictIdent(aReader, "FieldDescriptor");
  std::int32_t fields = CheckedCount<EnxDataDictionaryException>(aReader, aReader.ReadInteger());
  for (std::int32_t i = 0; i < fields; ++i) {
    auto f = ReadFieldHead(aReader, tdFieldsDescriptor.get(), "FieldDescriptor", true);
    f->fdNumber = i;
    tdFieldsDescriptor->FFields.push_back(std::move(f));
    tdFieldsDescriptor->FFields.back()->LoadFromReader(aReader);
  }

  ExpectDictIdent(aReader, "IndexDescriptor");
  std::int32_t indices = CheckedCount<EnxDataDictionaryException>(aReader, aReader.ReadInteger());
  for (std::int32_t i = 0; i < indices; ++i) {
    auto idx = ReadIndexHead<EnxDataDictionaryException>(aReader, tdIndicesDescriptor.get());
    idx->idNumber = i;
    tdIndicesDescriptor->FIndices.push_back(std::move(idx));
    tdIndicesDescriptor->FIndices.back()->LoadFromReader(aReader);
  }
  tdIndicesDescriptor->SetDefaultIndex(aReader.ReadInteger());
  if (indices == 0) RemoveIndicesDescriptor();

  tdFieldsDescriptor->fsdLogRecLen = aReader.ReadInteger();
  tdFieldsDescriptor->fsdLogRecLenAlign = ddVersion == 1 ? tdFieldsDescriptor->fsdLogRecLen : aReader.ReadInteger();

  ExpectDictIdent(aReader, "CustomDescriptor");
  std::int32_t customs = CheckedCount<EnxDataDictionaryException>(aReader, aReader.ReadInteger());
  for (std::int32_t i = 0; i < customs; ++i) {
    const TnxItemClass* c = ReadItemClass<EnxDataDictionaryException, TnxBaseCustomDescriptor>(
        aReader, TnxBaseCustomDescriptor::GetList(), "CustomDescriptor");
    TnxItemArgs a;
    a.Parent = tdCustomDescsDescriptor.get();
    a.Name = aReader.ReadString();
    tdCustomDescsDescriptor->FItems.push_back(MakeDictionaryItem<TnxBaseCustomDescriptor>(*c, a));
    tdCustomDescsDescriptor->FItems.back()->LoadFromReader(aReader);
  }
}

}  // namespace korvi
