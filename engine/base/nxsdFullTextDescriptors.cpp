#include "engine/base/nxsdFullTextDescriptors.h"

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdFullTextTokenIndices.h"
#include "engine/base/nxsdFullTextTokenSources.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/base/nxsdTableDescriptors.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

using namespace nxfulltext;

namespace {

thread_local int tlHubReadDepth = 0;
constexpr int nxMaxHubReadDepth = 64;

}  // namespace

nxfulltext::TnxHubReadDepth::TnxHubReadDepth(const std::function<void()>& aRefuse) {
  if (tlHubReadDepth >= nxMaxHubReadDepth) aRefuse();
  ++tlHubReadDepth;
}

nxfulltext::TnxHubReadDepth::~TnxHubReadDepth() { --tlHubReadDepth; }

// ==== Common bases =================================================================================

TnxFulltextDescriptor* TnxBaseFulltextDictionaryItem::FulltextDescriptor() const {
  return FindParent<TnxFulltextDescriptor>();
}

// The level's version is 1; an item with a locale of its own writes 2 and the locale after it,
// so that the locale its token keys are built with survives the stream.
void TnxBaseFulltextDictionaryItem::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxLocalizedDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  if (ldiLocaleDescriptor) {
    aWriter.WriteInteger(std::int32_t{2});
    SaveLocaleToWriter(aWriter, aClientVersion);
  } else {
    aWriter.WriteInteger(std::int32_t{1});
  }
}

void TnxBaseFulltextDictionaryItem::LoadFromReader(TnxReader& aReader) {
  TnxLocalizedDictionaryItem::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  if (v != 1 && v != 2) RaiseIncompatible<EnxBaseFulltextDictionaryItemException>();
  ldiLocaleDescriptor.reset();
  if (v == 2) LoadLocaleFromReader(aReader);
}

TnxFulltextIndexDescriptor* TnxBaseFulltextIndexDictionaryItem::FulltextIndex() const {
  return FindParent<TnxFulltextIndexDescriptor>();
}

void TnxBaseFulltextIndexDictionaryItem::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseFulltextDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
}

void TnxBaseFulltextIndexDictionaryItem::LoadFromReader(TnxReader& aReader) {
  TnxBaseFulltextDictionaryItem::LoadFromReader(aReader);
  ExpectVersion<EnxBaseFulltextIndexDictionaryItemException>(aReader, 1);
}

std::string TnxNumberedFulltextIndexDictionaryItem::Name() const {
  if (auto* hub = dynamic_cast<InxFulltextHub*>(diParent)) return hub->HubMemberName(this, nfidiNumber);
  return std::string();
}

void TnxNumberedFulltextIndexDictionaryItem::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseFulltextIndexDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteInteger(nfidiNumber);
}

void TnxNumberedFulltextIndexDictionaryItem::LoadFromReader(TnxReader& aReader) {
  TnxBaseFulltextIndexDictionaryItem::LoadFromReader(aReader);
  ExpectVersion<EnxNumberedFulltextIndexDictionaryItemException>(aReader, 1);
  // The stream must place the item where the hub placed it.
  if (aReader.ReadInteger() != nfidiNumber) RaiseIncompatible<EnxNumberedFulltextIndexDictionaryItemException>();
}

// ==== Full-text index ==============================================================================

TnxClassRegistry* TnxFulltextIndexDescriptor::GetList() {
  static TnxClassRegistry r;
  return &r;
}

TnxFulltextIndexDescriptor::TnxFulltextIndexDescriptor(TnxDictionaryItem* aParent, std::int32_t aLocationIndexNumber,
                                                       const std::string& aName)
    : TnxBaseFulltextDictionaryItem(aParent), fidName(aName) {
  CheckIdent<EnxFulltextIndexDescriptorException>(aName, 10068);
  if (aLocationIndexNumber < 0) aLocationIndexNumber = DefaultLocationIndex();
  ValidateLocationIndex(aLocationIndexNumber);
  fidLocationIndexNumber = aLocationIndexNumber;
  fidTokenExtractorHub = std::make_unique<TnxTokenExtractorHubDescriptor>(this);
  fidTokenFilterHub = std::make_unique<TnxTokenFilterHubDescriptor>(this);
  fidTokenIndexHub = std::make_unique<TnxTokenIndexHubDescriptor>(this);
  RegisterIndexChangeNotify();
}

TnxFulltextIndexDescriptor::~TnxFulltextIndexDescriptor() {
  UnregisterIndexChangeNotify();
  // Token indices go first: they take their B*-trees out of the full-text descriptor.
  fidTokenIndexHub.reset();
  fidTokenFilterHub.reset();
  fidTokenExtractorHub.reset();
}

bool TnxFulltextIndexDescriptor::IsValidLocationIndex(TnxMainIndicesDescriptor* aIndices, std::int32_t aNumber) {
  if (!aIndices || aNumber < 0 || aNumber >= aIndices->IndexCount()) return false;
  TnxIndexDescriptor* idx = aIndices->IndexDescriptor(aNumber);
  if (idx->Dups() == idAll) return false;
  auto* key = dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
  if (!key || key->KeyFieldCount() != 1) return false;
  TnxFieldDescriptor* f = key->ckdGetKeyField(0)->Field();
  return f && (f->FieldType() == nxtWord32 || f->FieldType() == nxtAutoInc);
}

std::int32_t TnxFulltextIndexDescriptor::DefaultLocationIndex() {
  auto* indices = Related<TnxMainIndicesDescriptor>();
  if (!indices) return -1;
  if (IsValidLocationIndex(indices, indices->DefaultIndex())) return indices->DefaultIndex();
  for (std::int32_t i = 0; i < indices->IndexCount(); ++i)
    if (IsValidLocationIndex(indices, i)) return i;
  return -1;
}

void TnxFulltextIndexDescriptor::ValidateLocationIndex(std::int32_t aNumber) {
  if (!IsValidLocationIndex(Related<TnxMainIndicesDescriptor>(), aNumber))
    throw EnxFulltextIndexDescriptorException(10004, Format("Invalid location index (%d)", aNumber));
}

void TnxFulltextIndexDescriptor::SetLocationIndexNumber(std::int32_t aValue) {
  CheckReadOnly();
  if (aValue < 0) aValue = DefaultLocationIndex();
  if (aValue == fidLocationIndexNumber) return;
  ValidateLocationIndex(aValue);
  fidLocationIndexNumber = aValue;
}

TnxIndexDescriptor* TnxFulltextIndexDescriptor::LocationIndex() {
  ValidateLocationIndex(fidLocationIndexNumber);
  auto* indices = Related<TnxMainIndicesDescriptor>();
  return indices ? indices->IndexDescriptor(fidLocationIndexNumber) : nullptr;
}

std::int32_t TnxFulltextIndexDescriptor::TokenExtractorCount() const { return fidTokenExtractorHub->TokenExtractorCount(); }
std::int32_t TnxFulltextIndexDescriptor::TokenFilterCount() const { return fidTokenFilterHub->TokenFilterCount(); }
std::int32_t TnxFulltextIndexDescriptor::TokenIndexCount() const { return fidTokenIndexHub->TokenIndexCount(); }

TnxBaseTokenExtractorDescriptor* TnxFulltextIndexDescriptor::AddTokenExtractor(const std::string& aName,
                                                                               const TnxItemClass* aClass) {
  CheckReadOnly();
  return fidTokenExtractorHub->AddTokenExtractor(aName, aClass);
}

TnxFieldTokenExtractorDescriptor* TnxFulltextIndexDescriptor::AddFieldTokenExtractor(std::int32_t aFieldNumber,
                                                                                     const std::string& aName,
                                                                                     const TnxItemClass* aClass) {
  CheckReadOnly();
  return fidTokenExtractorHub->AddFieldTokenExtractor(aFieldNumber, aName, aClass);
}

TnxTokenExtractorHubDescriptor* TnxFulltextIndexDescriptor::AddTokenExtractorHub(const std::string& aName,
                                                                                 const TnxItemClass* aClass) {
  CheckReadOnly();
  return fidTokenExtractorHub->AddTokenExtractorHub(aName, aClass);
}

void TnxFulltextIndexDescriptor::RemoveTokenExtractor(std::int32_t aIndex) {
  CheckReadOnly();
  fidTokenExtractorHub->RemoveTokenExtractor(aIndex);
}

void TnxFulltextIndexDescriptor::RemoveTokenExtractor(TnxBaseTokenExtractorDescriptor* aDescriptor) {
  CheckReadOnly();
  fidTokenExtractorHub->RemoveTokenExtractor(aDescriptor);
}

void TnxFulltextIndexDescriptor::RemoveTokenExtractor(const std::string& aName) {
  CheckReadOnly();
  fidTokenExtractorHub->RemoveTokenExtractor(aName);
}

void TnxFulltextIndexDescriptor::ClearTokenExtractor() {
  CheckReadOnly();
  fidTokenExtractorHub->Clear();
}

TnxBaseTokenExtractorDescriptor* TnxFulltextIndexDescriptor::fidGetTokenExtractor(std::int32_t aInx) const {
  if (aInx == -1) return fidTokenExtractorHub.get();
  return fidTokenExtractorHub->tehdGetTokenExtractor(aInx);
}

std::string TnxFulltextIndexDescriptor::fidGetTokenExtractorName(std::int32_t aInx) const {
  return fidTokenExtractorHub->tehdGetTokenExtractorName(aInx);
}

TnxBaseTokenFilterDescriptor* TnxFulltextIndexDescriptor::AddTokenFilter(const std::string& aName,
                                                                         const TnxItemClass* aClass) {
  CheckReadOnly();
  return fidTokenFilterHub->AddTokenFilter(aName, aClass);
}

void TnxFulltextIndexDescriptor::RemoveTokenFilter(std::int32_t aIndex) {
  CheckReadOnly();
  fidTokenFilterHub->RemoveTokenFilter(aIndex);
}

void TnxFulltextIndexDescriptor::RemoveTokenFilter(TnxBaseTokenFilterDescriptor* aDescriptor) {
  CheckReadOnly();
  fidTokenFilterHub->RemoveTokenFilter(aDescriptor);
}

void TnxFulltextIndexDescriptor::RemoveTokenFilter(const std::string& aName) {
  CheckReadOnly();
  fidTokenFilterHub->RemoveTokenFilter(aName);
}

void TnxFulltextIndexDescriptor::ClearTokenFilter() {
  CheckReadOnly();
  fidTokenFilterHub->Clear();
}

TnxBaseTokenFilterDescriptor* TnxFulltextIndexDescriptor::fidGetTokenFilter(std::int32_t aInx) const {
  if (aInx == -1) return fidTokenFilterHub.get();
  return fidTokenFilterHub->tfhdGetTokenFilter(aInx);
}

std::string TnxFulltextIndexDescriptor::fidGetTokenFilterName(std::int32_t aInx) const {
  return fidTokenFilterHub->tfhdGetTokenFilterName(aInx);
}

TnxBaseTokenIndexDescriptor* TnxFulltextIndexDescriptor::AddTokenIndex(const std::string& aName,
                                                                       const TnxItemClass* aClass) {
  CheckReadOnly();
  return fidTokenIndexHub->AddTokenIndex(aName, aClass);
}

void TnxFulltextIndexDescriptor::RemoveTokenIndex(std::int32_t aIndex) {
  CheckReadOnly();
  fidTokenIndexHub->RemoveTokenIndex(aIndex);
}

void TnxFulltextIndexDescriptor::RemoveTokenIndex(TnxBaseTokenIndexDescriptor* aDescriptor) {
  CheckReadOnly();
  fidTokenIndexHub->RemoveTokenIndex(aDescriptor);
}

void TnxFulltextIndexDescriptor::RemoveTokenIndex(const std::string& aName) {
  CheckReadOnly();
  fidTokenIndexHub->RemoveTokenIndex(aName);
}

void TnxFulltextIndexDescriptor::ClearTokenIndex() {
  CheckReadOnly();
  fidTokenIndexHub->Clear();
}

TnxBaseTokenIndexDescriptor* TnxFulltextIndexDescriptor::fidGetTokenIndex(std::int32_t aInx) const {
  if (aInx == -1) return fidTokenIndexHub.get();
  return fidTokenIndexHub->tihdGetTokenIndex(aInx);
}

std::string TnxFulltextIndexDescriptor::fidGetTokenIndexName(std::int32_t aInx) const {
  return fidTokenIndexHub->tihdGetTokenIndexName(aInx);
}

void TnxFulltextIndexDescriptor::IndexChanged(bool aBefore, std::int32_t aOldIndex, std::int32_t aNewIndex) {
  if (fidLocationIndexNumber < 0) return;
  if (aBefore) {
    if (aOldIndex == fidLocationIndexNumber && aNewIndex < 0) {
      auto* indices = Related<TnxMainIndicesDescriptor>();
      std::string name = indices && aOldIndex < indices->IndexCount() ? indices->IndexDescriptor(aOldIndex)->Name()
                                                                      : IntToStr(aOldIndex);
      throw EnxFulltextIndexDescriptorException(
          15502, Format("Cannot remove index %s because it is still referenced by a fulltext index", name));
    }
    return;
  }
  fidLocationIndexNumber = nxFollowNumber(fidLocationIndexNumber, aOldIndex, aNewIndex);
}

void TnxFulltextIndexDescriptor::CheckValid(bool aForBuild) {
  TnxBaseFulltextDictionaryItem::CheckValid(aForBuild);
  CheckIdent<EnxFulltextIndexDescriptorException>(fidName, 10068);
  ValidateLocationIndex(fidLocationIndexNumber);
  fidTokenExtractorHub->CheckValid(aForBuild);
  fidTokenFilterHub->CheckValid(aForBuild);
  fidTokenIndexHub->CheckValid(aForBuild);
}

bool TnxFulltextIndexDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxBaseFulltextDictionaryItem::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxFulltextIndexDescriptor*>(aItem);
  return o && fidLocationIndexNumber == o->fidLocationIndexNumber &&
         fidTokenExtractorHub->IsEqual(o->fidTokenExtractorHub.get()) &&
         fidTokenFilterHub->IsEqual(o->fidTokenFilterHub.get()) && fidTokenIndexHub->IsEqual(o->fidTokenIndexHub.get());
}

void TnxFulltextIndexDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseFulltextDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  fidTokenExtractorHub->SaveToWriter(aWriter, aClientVersion);
  fidTokenFilterHub->SaveToWriter(aWriter, aClientVersion);
  fidTokenIndexHub->SaveToWriter(aWriter, aClientVersion);
}

void TnxFulltextIndexDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseFulltextDictionaryItem::LoadFromReader(aReader);
  ExpectVersion<EnxFulltextIndexDescriptorException>(aReader, 1);
  fidTokenExtractorHub->LoadFromReader(aReader);
  fidTokenFilterHub->LoadFromReader(aReader);
  fidTokenIndexHub->LoadFromReader(aReader);
}

// ==== Full-text descriptor =========================================================================

TnxFulltextDescriptor::~TnxFulltextDescriptor() { Clear(); }

void TnxFulltextDescriptor::Clear() {
  // From the last to the first; the token indices still find the indices descriptor they use.
  while (!ftdFulltextIndices.empty()) ftdFulltextIndices.pop_back();
  ftdBlobDescriptor.reset();
  ftdIndicesDescriptor.reset();
}

std::int32_t TnxFulltextDescriptor::GetFulltextIndexFromName(const std::string& aName) const {
  for (std::size_t i = 0; i < ftdFulltextIndices.size(); ++i)
    if (AnsiSameText(ftdFulltextIndices[i]->Name(), aName)) return static_cast<std::int32_t>(i);
  return -1;
}

TnxFulltextIndexDescriptor* TnxFulltextDescriptor::AddFulltextIndex(const std::string& aName, const TnxItemClass* aClass,
                                                                    std::int32_t aLocationIndexNumber) {
  CheckReadOnly();
  std::string name = aName.empty() ? std::string("Default") : aName;
  if (GetFulltextIndexFromName(name) >= 0) throw EnxFulltextDescriptorException(10009);
  TnxItemArgs a;
  a.Parent = this;
  a.Name = name;
  a.Number = aLocationIndexNumber;
  ftdFulltextIndices.push_back(
      MakeItem<TnxFulltextIndexDescriptor>(aClass ? *aClass : TnxFulltextIndexDescriptor::ItemClass(), a));
  return ftdFulltextIndices.back().get();
}

void TnxFulltextDescriptor::RemoveFulltextIndex(std::int32_t aIndex) {
  if (aIndex < 0 || aIndex >= FulltextIndexCount()) return;
  CheckReadOnly();
  ftdFulltextIndices.erase(ftdFulltextIndices.begin() + aIndex);
}

void TnxFulltextDescriptor::RemoveFulltextIndex(TnxFulltextIndexDescriptor* aDescriptor) {
  for (std::size_t i = 0; i < ftdFulltextIndices.size(); ++i)
    if (ftdFulltextIndices[i].get() == aDescriptor) return RemoveFulltextIndex(static_cast<std::int32_t>(i));
}

void TnxFulltextDescriptor::RemoveFulltextIndex(const std::string& aName) {
  RemoveFulltextIndex(GetFulltextIndexFromName(aName));
}

TnxBaseBlobDescriptor* TnxFulltextDescriptor::AddBlobDescriptor(const TnxItemClass* aClass) {
  CheckReadOnly();
  ftdBlobDescriptor.reset();
  TnxItemArgs a;
  a.Parent = this;
  a.HeaderSection = BlobDescriptorName;
  ftdBlobDescriptor = MakeItem<TnxBaseBlobDescriptor>(aClass ? *aClass : TnxHeapBlobDescriptor::ItemClass(), a);
  return ftdBlobDescriptor.get();
}

void TnxFulltextDescriptor::RemoveBlobDescriptor() {
  CheckReadOnly();
  ftdBlobDescriptor.reset();
}

TnxTokenIndicesDescriptor* TnxFulltextDescriptor::AddIndicesDescriptor(const TnxItemClass* aClass) {
  CheckReadOnly();
  ftdIndicesDescriptor.reset();
  TnxItemArgs a;
  a.Parent = this;
  a.HeaderSection = IndicesDescriptorName;
  ftdIndicesDescriptor =
      MakeItem<TnxTokenIndicesDescriptor>(aClass ? *aClass : TnxTokenIndicesDescriptor::ItemClass(), a);
  return ftdIndicesDescriptor.get();
}

void TnxFulltextDescriptor::RemoveIndicesDescriptor() {
  CheckReadOnly();
  ftdIndicesDescriptor.reset();
}

TnxTokenIndicesDescriptor* TnxFulltextDescriptor::ForceIndicesDescriptor() {
  return ftdIndicesDescriptor ? ftdIndicesDescriptor.get() : AddIndicesDescriptor(nullptr);
}

bool TnxFulltextDescriptor::FindRelatedDescriptorOfType(const TnxClass& aType, TnxDictionaryItem*& aDescriptor,
                                                        TnxDictionaryItem* aFrom) {
  if (aType.InheritsFrom(TnxTokenIndicesDescriptor::StaticClass())) {
    aDescriptor = ftdIndicesDescriptor.get();
    return true;
  }
  if (aType.InheritsFrom(TnxBaseBlobDescriptor::StaticClass())) {
    aDescriptor = ftdBlobDescriptor.get();
    return true;
  }
  return TnxBaseCustomDescriptor::FindRelatedDescriptorOfType(aType, aDescriptor, aFrom);
}

void TnxFulltextDescriptor::CheckValid(bool aForBuild) {
  TnxBaseCustomDescriptor::CheckValid(aForBuild);
  for (std::size_t i = 0; i < ftdFulltextIndices.size(); ++i) ftdFulltextIndices[i]->CheckValid(aForBuild);
  if (ftdBlobDescriptor) ftdBlobDescriptor->CheckValid(aForBuild);
  if (ftdIndicesDescriptor) ftdIndicesDescriptor->CheckValid(aForBuild);
}

bool TnxFulltextDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxBaseCustomDescriptor::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxFulltextDescriptor*>(aItem);
  if (!o || o->FulltextIndexCount() != FulltextIndexCount()) return false;
  for (std::size_t i = 0; i < ftdFulltextIndices.size(); ++i)
    if (!ftdFulltextIndices[i]->IsEqual(o->ftdFulltextIndices[i].get())) return false;
  return nxDescriptorsEqual(ftdBlobDescriptor.get(), o->ftdBlobDescriptor.get()) &&
         nxDescriptorsEqual(ftdIndicesDescriptor.get(), o->ftdIndicesDescriptor.get());
}

void TnxFulltextDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseCustomDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteListBegin();
  for (auto& idx : ftdFulltextIndices) {
    aWriter.WriteString(idx->ClassName());
    aWriter.WriteString(idx->Name());
    aWriter.WriteInteger(idx->LocationIndexNumber());
    idx->SaveToWriter(aWriter, aClientVersion);
  }
  aWriter.WriteListEnd();
  aWriter.WriteBoolean(ftdBlobDescriptor != nullptr);
  if (ftdBlobDescriptor) {
    aWriter.WriteString(ftdBlobDescriptor->ClassName());
    ftdBlobDescriptor->SaveToWriter(aWriter, aClientVersion);
  }
  aWriter.WriteBoolean(ftdIndicesDescriptor != nullptr);
  if (ftdIndicesDescriptor) {
    aWriter.WriteString(ftdIndicesDescriptor->ClassName());
    ftdIndicesDescriptor->SaveToWriter(aWriter, aClientVersion);
  }
}

void TnxFulltextDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseCustomDescriptor::LoadFromReader(aReader);
  ExpectVersion<EnxFulltextDescriptorException>(aReader, 1);
  Clear();
  aReader.ReadListBegin();
  while (!aReader.EndOfList()) {
    std::string className = aReader.ReadString();
    const TnxItemClass* c = FindClassOfKind<TnxFulltextIndexDescriptor>(TnxFulltextIndexDescriptor::GetList(), className);
    if (!c)
      throw EnxFulltextDescriptorException(
          DBIERR_NX_UNSUPPORTEDDESCRIPTOR, Format("%s class is not supported: %s", "FulltextIndexDescriptor", className));
    std::string name = aReader.ReadString();
    std::int32_t location = aReader.ReadInteger();
    AddFulltextIndex(name, c, location)->LoadFromReader(aReader);
  }
  aReader.ReadListEnd();
  if (aReader.ReadBoolean()) {
    std::string className = aReader.ReadString();
    const TnxItemClass* c = FindClassOfKind<TnxBaseBlobDescriptor>(TnxBaseBlobDescriptor::GetList(), className);
    if (!c)
      throw EnxFulltextDescriptorException(DBIERR_NX_UNSUPPORTEDDESCRIPTOR,
                                           Format("%s class is not supported: %s", "BlobDescriptor", className));
    AddBlobDescriptor(c)->LoadFromReader(aReader);
  }
  if (aReader.ReadBoolean()) {
    std::string className = aReader.ReadString();
    const TnxItemClass* c = FindClassOfKind<TnxTokenIndicesDescriptor>(TnxBaseIndicesDescriptor::GetList(), className);
    if (!c)
      throw EnxFulltextDescriptorException(DBIERR_NX_UNSUPPORTEDDESCRIPTOR,
                                           Format("%s class is not supported: %s", "IndicesDescriptor", className));
    AddIndicesDescriptor(c)->LoadFromReader(aReader);
  }
}

TnxFulltextDescriptor* nxFindFulltextDescriptor(TnxBaseTableDescriptor* aTableDescriptor, const TnxItemClass* aClass) {
  if (!aTableDescriptor || !aTableDescriptor->CustomDescsDescriptor()) return nullptr;
  TnxBaseCustomDescriptor* c =
      aTableDescriptor->CustomDescsDescriptor()->FindCustomDescriptor(TnxFulltextDescriptor::DescriptorName);
  if (!c) return nullptr;
  const TnxItemClass& cls = aClass ? *aClass : TnxFulltextDescriptor::ItemClass();
  auto* f = dynamic_cast<TnxFulltextDescriptor*>(c);
  if (!f || !c->ClassType().InheritsFrom(*cls.Info)) throw EConvertError("Invalid class typecast");
  return f;
}

TnxFulltextDescriptor* nxEnsureFulltextDescriptor(TnxBaseTableDescriptor* aTableDescriptor) {
  if (TnxFulltextDescriptor* f = nxFindFulltextDescriptor(aTableDescriptor)) return f;
  return dynamic_cast<TnxFulltextDescriptor*>(aTableDescriptor->CustomDescsDescriptor()->AddCustom(
      TnxFulltextDescriptor::DescriptorName, &TnxFulltextDescriptor::ItemClass()));
}

// ==== Registration =================================================================================

namespace {

struct TFulltextRegistration {
  TFulltextRegistration() {
    nxRegisterItemClass(TnxBaseCustomDescriptor::GetList(), TnxFulltextDescriptor::ItemClass());
    nxRegisterItemClass(TnxBaseIndicesDescriptor::GetList(), TnxTokenIndicesDescriptor::ItemClass());
    nxRegisterItemClass(TnxFulltextIndexDescriptor::GetList(), TnxFulltextIndexDescriptor::ItemClass());
    auto* ex = TnxBaseTokenExtractorDescriptor::GetList();
    nxRegisterItemClass(ex, TnxTokenExtractorHubDescriptor::ItemClass());
    nxRegisterItemClass(ex, TnxFieldTokenExtractorDescriptor::ItemClass());
    auto* fl = TnxBaseTokenFilterDescriptor::GetList();
    nxRegisterItemClass(fl, TnxTokenFilterHubDescriptor::ItemClass());
    nxRegisterItemClass(fl, TnxWideCharSeparatorTokenFilterDescriptor::ItemClass());
    nxRegisterItemClass(fl, TnxCategorySeparatorTokenFilterDescriptor::ItemClass());
    nxRegisterItemClass(fl, TnxLowercaseLocaleMappingTokenFilterDescriptor::ItemClass());
    nxRegisterItemClass(fl, TnxUppercaseLocaleMappingTokenFilterDescriptor::ItemClass());
    nxRegisterItemClass(fl, TnxCustomLocaleMappingTokenFilterDescriptor::ItemClass());
    nxRegisterItemClass(fl, TnxPreComposeFoldStringTokenFilterDescriptor::ItemClass());
    nxRegisterItemClass(fl, TnxDecomposeFoldStringTokenFilterDescriptor::ItemClass());
    nxRegisterItemClass(fl, TnxCustomFoldStringTokenFilterDescriptor::ItemClass());
    nxRegisterItemClass(fl, TnxStringReplaceTokenFilterDescriptor::ItemClass());
    auto* ti = TnxBaseTokenIndexDescriptor::GetList();
    nxRegisterItemClass(ti, TnxTokenIndexHubDescriptor::ItemClass());
    nxRegisterItemClass(ti, TnxBitArrayTokenIndexDescriptor::ItemClass());
    nxRegisterItemClass(ti, TnxMainIndexTokenIndexDescriptor::ItemClass());
    nxRegisterItemClass(TnxBaseBitArrayStorageHandlerDescriptor::GetList(),
                        TnxSimpleBitArrayStorageHandlerDescriptor::ItemClass());
    nxRegisterItemClass(TnxBaseKeyDescriptor::GetList(), TnxBitArrayTokenKeyDescriptor::ItemClass());
    nxRegisterItemClass(TnxBaseKeyDescriptor::GetList(), TnxMainIndexTokenKeyDescriptor::ItemClass());
  }
};

}  // namespace

void nxRegisterFulltextClasses() { static TFulltextRegistration r; }

namespace {
const bool gFulltextRegistration = (nxRegisterFulltextClasses(), true);
}  // namespace

}  // namespace korvi
