#include "engine/base/nxsdDictionaryItem.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxsdAuditDescriptor.h"
#include "engine/base/nxsdCustomDescriptors.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdDefaultValueDescriptors.h"
#include "engine/base/nxsdDictionaryDetail.h"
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

using namespace dictionary_detail;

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
  if (v < 1 || v > 3) RaiseIncompatible<EnxDictionaryItemException>();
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
  CheckIdent<EnxDictionaryItemException>(aValue, 10068, true, true);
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

}  // namespace korvi
