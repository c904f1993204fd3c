#include "engine/base/nxsdCustomDescriptors.h"

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdDictionaryDetail.h"
#include "engine/base/nxsdDictionaryItem.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

using namespace dictionary_detail;

// ==== Custom descriptors ===========================================================================

TnxBaseCustomDescriptor::TnxBaseCustomDescriptor(TnxDictionaryItem* aParent, const std::string& aName)
    : TnxDictionaryItem((CheckIdent<EnxBaseCustomDescriptorException>(aName, 10068, false, true), aParent)),
      bcdName(aName) {}

void TnxBaseCustomDescriptor::CheckValid(bool aForBuild) {
  TnxDictionaryItem::CheckValid(aForBuild);
  CheckIdent<EnxBaseCustomDescriptorException>(bcdName, 10068, false, true);
}

bool TnxBaseCustomDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxBaseCustomDescriptor*>(aItem);
  return TnxDictionaryItem::IsEqual(aItem) && o && bcdName == o->bcdName;
}

TnxCustomDescsDescriptor::~TnxCustomDescsDescriptor() { Clear(); }

TnxBaseCustomDescriptor* TnxCustomDescsDescriptor::AddCustom(const std::string& aName, const TnxItemClass* aClass) {
  CheckReadOnly();
  CheckIdent<EnxCustomDescsDescriptorException>(aName, 10068, false, true);
  if (GetCustomDescriptorFromName(aName) >= 0)
    throw EnxCustomDescsDescriptorException(10009, Format("Duplicated custom descriptor name: %s", aName));
  const TnxItemClass& cls = ClassOr(aClass, TnxBaseCustomDescriptor::ItemClass());
  CheckClassKind<TnxBaseCustomDescriptor>(cls);
  TnxItemArgs a;
  a.Parent = this;
  a.Name = aName;
  FItems.push_back(MakeItem<TnxBaseCustomDescriptor>(cls, a));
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
  if (aReader.ReadInteger() != 1) RaiseIncompatible<EnxCustomDescsDescriptorException>();
  Clear();
  std::int32_t n = CheckedCount<EnxCustomDescsDescriptorException>(aReader, aReader.ReadInteger());
  for (std::int32_t i = 0; i < n; ++i) {
    const TnxItemClass* c = ReadItemClass<EnxCustomDescsDescriptorException, TnxBaseCustomDescriptor>(
        aReader, TnxBaseCustomDescriptor::GetList(), "CustomDescriptor");
    TnxItemArgs a;
    a.Parent = this;
    a.Name = aReader.ReadString();
    FItems.push_back(MakeItem<TnxBaseCustomDescriptor>(*c, a));
    FItems.back()->LoadFromReader(aReader);
  }
}

}  // namespace korvi
