#include "engine/base/nxsdTableDescriptors.h"

#include <algorithm>

#include "engine/base/nxsdCustomDescriptors.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdDictionaryDetail.h"
#include "engine/base/nxsdDictionaryItem.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdFileDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

using namespace dictionary_detail;

namespace {

// Depth of nested tables being read on this thread: a stream cannot nest them without end.
thread_local int tlTableReadDepth = 0;
constexpr int nxMaxNestedTableDepth = 32;

}  // namespace

// ==== Nested tables ================================================================================

TnxTablesDescriptor::~TnxTablesDescriptor() { Clear(); }

TnxNestedTableDescriptor* TnxTablesDescriptor::AddTable(const std::string& aName, const TnxItemClass* aClass) {
  CheckReadOnly();
  CheckIdent<EnxTablesDescriptorException>(aName, 10039, false, true);
  if (GetTableIndexFromName(aName) >= 0)
    throw EnxTablesDescriptorException(10009, Format("Duplicated table name: %s", aName));
  const TnxItemClass& cls = ClassOr(aClass, TnxNestedTableDescriptor::ItemClass());
  CheckClassKind<TnxNestedTableDescriptor>(cls);
  TnxItemArgs a;
  a.Parent = this;
  a.Name = aName;
  FItems.push_back(MakeItem<TnxNestedTableDescriptor>(cls, a));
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
  CheckIdent<EnxTablesDescriptorException>(aNewName, 10039, false, true);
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
  if (aReader.ReadInteger() != 1) RaiseIncompatible<EnxTablesDescriptorException>();
  Clear();
  std::int32_t n = CheckedCount<EnxTablesDescriptorException>(aReader, aReader.ReadInteger());
  for (std::int32_t i = 0; i < n; ++i) {
    const TnxItemClass* c = ReadItemClass<EnxTablesDescriptorException, TnxNestedTableDescriptor>(
        aReader, TnxNestedTableDescriptor::GetList(), "TableDescriptor");
    TnxItemArgs a;
    a.Parent = this;
    a.Name = aReader.ReadString();
    FItems.push_back(MakeItem<TnxNestedTableDescriptor>(*c, a));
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
    RaiseIncompatible<EnxBaseTableDescriptorException>();
}

struct TTableReadDepthScope {
  TTableReadDepthScope() {
    if (++tlTableReadDepth > nxMaxNestedTableDepth) {
      --tlTableReadDepth;
      RaiseIncompatible<EnxBaseTableDescriptorException>();
    }
  }
  ~TTableReadDepthScope() { --tlTableReadDepth; }
};

// A permanent child reads in place: the stream must name exactly its class.
void ReadPermanentChild(TnxReader& aReader, const char* aSection, TnxDictionaryItem* aChild, TnxClassRegistry* aList) {
  ExpectIdent(aReader, aSection);
  if (!aReader.ReadBoolean()) RaiseIncompatible<EnxBaseTableDescriptorException>();
  std::string name = aReader.ReadString();
  const TnxItemClass* c = nxFindItemClass(aList, name);
  if (!c) RaiseClassNotSupported<EnxBaseTableDescriptorException>(aSection, name);
  if (c->Info != &aChild->ClassType()) RaiseIncompatible<EnxBaseTableDescriptorException>();
  aChild->LoadFromReader(aReader);
}

}  // namespace

void TnxBaseTableDescriptor::LoadTablePart(TnxReader& aReader) {
  TTableReadDepthScope depth;
  if (aReader.ReadInteger() != 1) RaiseIncompatible<EnxBaseTableDescriptorException>();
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
    : TnxBaseTableDescriptor((CheckIdent<EnxNestedTableDescriptorException>(aName, 10039, false, true), aParent)),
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

}  // namespace korvi
