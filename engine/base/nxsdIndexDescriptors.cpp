#include "engine/base/nxsdIndexDescriptors.h"

#include <algorithm>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdDictionaryDetail.h"
#include "engine/base/nxsdDictionaryItem.h"
#include "engine/base/nxsdFileDescriptors.h"
#include "engine/base/nxsdTableDescriptors.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

using namespace dictionary_detail;

// ==== Index descriptor =============================================================================

TnxIndexDescriptor::TnxIndexDescriptor(TnxDictionaryItem* aParent, const std::string& aName, std::int32_t aFileNumber,
                                       const TnxItemClass* aKeyClass)
    : TnxDictionaryItem(aParent), idName(aName), idFileNumber(aFileNumber) {
  CheckIdent<EnxIndexDescriptorException>(aName, 10022, false, true);
  RegisterFileChangeNotify();
  const TnxItemClass& kc = ClassOr(aKeyClass, TnxCompKeyDescriptor::ItemClass());
  CheckClassKind<TnxBaseKeyDescriptor>(kc);
  TnxItemArgs a;
  a.Parent = this;
  idKeyDescriptor = MakeItem<TnxBaseKeyDescriptor>(kc, a);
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
  CheckClassKind<TnxIndexDescriptor>(cls);
  TnxItemArgs a;
  a.Name = aName;
  a.Number = aFileNumber;
  a.SubClass = aKeyClass;
  auto idx = MakeItem<TnxIndexDescriptor>(cls, a);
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
  CheckIdent<EnxIndexDescriptorException>(idName, 10022, false, true);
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
  if (v < 1 || v > 2) RaiseIncompatible<EnxIndexDescriptorException>();
  idIndexEngine = aReader.ReadString();
  idDesc = aReader.ReadString();
  if (v == 1) {
    idDups = aReader.ReadBoolean() ? idAll : idNone;
  } else {
    std::int32_t d = aReader.ReadInteger();
    if (d < idNone || d > idAll) RaiseIncompatible<EnxIndexDescriptorException>();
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
  CheckIdent<EnxBaseIndicesDescriptorException>(aName, 10022, false, true);
  if (GetIndexFromName(aName) >= 0)
    throw EnxBaseIndicesDescriptorException(10027, Format("Duplicated index name: %s", aName));
  if (auto* files = Related<TnxFilesDescriptor>())
    if (aFileNumber < 0 || aFileNumber >= files->FileCount())
      throw EnxBaseIndicesDescriptorException(9999, Format("Invalid file number: %d", aFileNumber));
  const TnxItemClass& ic = ClassOr(aIndexClass, DefaultIndexDescriptorClass());
  CheckClassKind<TnxIndexDescriptor>(ic);
  TnxItemArgs a;
  a.Parent = this;
  a.Name = aName;
  a.Number = aFileNumber;
  a.SubClass = &ClassOr(aKeyClass, DefaultKeyDescriptorClass());
  auto idx = MakeItem<TnxIndexDescriptor>(ic, a);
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
  CheckIdent<EnxBaseIndicesDescriptorException>(aName, 10022, false, true);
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

void TnxBaseIndicesDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatible<EnxBaseIndicesDescriptorException>();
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
  if (aReader.ReadInteger() != 1) RaiseIncompatible<EnxMainIndicesDescriptorException>();
  SetDefaultIndex(aReader.ReadInteger());
}

}  // namespace korvi
