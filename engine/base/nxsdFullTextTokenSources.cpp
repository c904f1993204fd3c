#include "engine/base/nxsdFullTextTokenSources.h"

#include "engine/base/nxsdFieldDescriptors.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

using namespace nxfulltext;

// ==== Token sources ================================================================================

void TnxBaseTokenSourceDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxNumberedFulltextIndexDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
}

void TnxBaseTokenSourceDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxNumberedFulltextIndexDictionaryItem::LoadFromReader(aReader);
  ExpectVersion<EnxBaseTokenSourceDescriptorException>(aReader, 1);
}

// ==== Token filters ================================================================================

TnxClassRegistry* TnxBaseTokenFilterDescriptor::GetList() {
  static TnxClassRegistry r;
  return &r;
}

void TnxBaseTokenFilterDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseTokenSourceDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
}

void TnxBaseTokenFilterDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseTokenSourceDescriptor::LoadFromReader(aReader);
  ExpectVersion<EnxBaseTokenFilterDescriptorException>(aReader, 1);
}

// ---- The filter hub -------------------------------------------------------------------------------

TnxTokenFilterHubDescriptor::~TnxTokenFilterHubDescriptor() { Clear(); }

TnxBaseTokenFilterDescriptor* TnxTokenFilterHubDescriptor::AddTokenFilter(const std::string& aName,
                                                                          const TnxItemClass* aClass) {
  return AddHubMember<EnxTokenFilterHubDescriptorException>(
      this, tfhdTokenFilters, aName.empty() ? std::string("Default") : aName,
      aClass ? *aClass : TnxWideCharSeparatorTokenFilterDescriptor::ItemClass());
}

void TnxTokenFilterHubDescriptor::RemoveTokenFilter(std::int32_t aIndex) { tfhdTokenFilters.Remove(aIndex); }

void TnxTokenFilterHubDescriptor::RemoveTokenFilter(TnxBaseTokenFilterDescriptor* aDescriptor) {
  tfhdTokenFilters.Remove(tfhdTokenFilters.IndexOf(aDescriptor));
}

void TnxTokenFilterHubDescriptor::RemoveTokenFilter(const std::string& aName) {
  tfhdTokenFilters.Remove(tfhdTokenFilters.IndexOf(aName));
}

void TnxTokenFilterHubDescriptor::Clear() { tfhdTokenFilters.Clear(); }

void TnxTokenFilterHubDescriptor::CheckValid(bool aForBuild) {
  TnxBaseTokenFilterDescriptor::CheckValid(aForBuild);
  CheckHubMembers<EnxTokenFilterHubDescriptorException>(tfhdTokenFilters, aForBuild);
}

bool TnxTokenFilterHubDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxBaseTokenFilterDescriptor::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxTokenFilterHubDescriptor*>(aItem);
  return o && tfhdTokenFilters.Equal(o->tfhdTokenFilters);
}

void TnxTokenFilterHubDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseTokenFilterDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  WriteHubMembers(aWriter, tfhdTokenFilters, aClientVersion);
}

void TnxTokenFilterHubDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseTokenFilterDescriptor::LoadFromReader(aReader);
  ExpectVersion<EnxTokenFilterHubDescriptorException>(aReader, 1);
  Clear();
  ReadHubMembers<EnxTokenFilterHubDescriptorException, TnxBaseTokenFilterDescriptor>(
      aReader, TnxBaseTokenFilterDescriptor::GetList(), "TokenFilterDescriptor",
      [this](const std::string& aName, const TnxItemClass* aClass) { return AddTokenFilter(aName, aClass); });
}

// ---- Separators -----------------------------------------------------------------------------------

void TnxBaseSeparatorTokenFilterDescriptor::SetSeparatorDistance(std::int32_t aValue) {
  CheckReadOnly();
  bstfsSeparatorDistance = aValue;
}

bool TnxBaseSeparatorTokenFilterDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxBaseTokenFilterDescriptor::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxBaseSeparatorTokenFilterDescriptor*>(aItem);
  return o && bstfsSeparatorDistance == o->bstfsSeparatorDistance;
}

void TnxBaseSeparatorTokenFilterDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseTokenFilterDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteInteger(bstfsSeparatorDistance);
}

void TnxBaseSeparatorTokenFilterDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseTokenFilterDescriptor::LoadFromReader(aReader);
  ExpectVersion<EnxBaseSeparatorTokenFilterDescriptorException>(aReader, 1);
  bstfsSeparatorDistance = aReader.ReadInteger();
}

void TnxWideCharSeparatorTokenFilterDescriptor::SetSeparatorChar(char16_t aValue) {
  CheckReadOnly();
  wcstfsSeparatorChar = aValue;
}

bool TnxWideCharSeparatorTokenFilterDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxBaseSeparatorTokenFilterDescriptor::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxWideCharSeparatorTokenFilterDescriptor*>(aItem);
  return o && wcstfsSeparatorChar == o->wcstfsSeparatorChar;
}

void TnxWideCharSeparatorTokenFilterDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseSeparatorTokenFilterDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteInteger(static_cast<std::int32_t>(wcstfsSeparatorChar));
}

void TnxWideCharSeparatorTokenFilterDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseSeparatorTokenFilterDescriptor::LoadFromReader(aReader);
  ExpectVersion<EnxWideCharSeparatorTokenFilterDescriptorException>(aReader, 1);
  std::int32_t c = aReader.ReadInteger();
  // One UTF-16 code unit; anything else is not a character this filter can hold.
  if (c < 0 || c > 0xFFFF) RaiseIncompatible<EnxWideCharSeparatorTokenFilterDescriptorException>();
  wcstfsSeparatorChar = static_cast<char16_t>(c);
}

void TnxCategorySeparatorTokenFilterDescriptor::SetSeparatorCategories(TnxCharacterCategories aValue) {
  CheckReadOnly();
  cstfsSeparatorCategories = aValue;
}

bool TnxCategorySeparatorTokenFilterDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxBaseSeparatorTokenFilterDescriptor::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxCategorySeparatorTokenFilterDescriptor*>(aItem);
  return o && cstfsSeparatorCategories == o->cstfsSeparatorCategories;
}

// The set is 7 bytes: category n is bit n mod 8 of byte n div 8.
void TnxCategorySeparatorTokenFilterDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseSeparatorTokenFilterDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  std::uint8_t bytes[7];
  for (int i = 0; i < 7; ++i) bytes[i] = static_cast<std::uint8_t>(cstfsSeparatorCategories >> (8 * i));
  aWriter.Write(bytes, 7);
}

void TnxCategorySeparatorTokenFilterDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseSeparatorTokenFilterDescriptor::LoadFromReader(aReader);
  ExpectVersion<EnxCategorySeparatorTokenFilterDescriptorException>(aReader, 1);
  std::uint8_t bytes[7];
  aReader.Read(bytes, 7);
  TnxCharacterCategories set = 0;
  for (int i = 0; i < 7; ++i) set |= static_cast<TnxCharacterCategories>(bytes[i]) << (8 * i);
  cstfsSeparatorCategories = set;
}

// ---- Locale mapping and folding -------------------------------------------------------------------

bool TnxBaseLocaleMappingTokenFilterDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxBaseTokenFilterDescriptor::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxBaseLocaleMappingTokenFilterDescriptor*>(aItem);
  return o && Flags() == o->Flags();
}

void TnxBaseLocaleMappingTokenFilterDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseTokenFilterDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
}

void TnxBaseLocaleMappingTokenFilterDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseTokenFilterDescriptor::LoadFromReader(aReader);
  ExpectVersion<EnxBaseLocaleMappingTokenFilterDescriptorException>(aReader, 1);
}

void TnxCustomLocaleMappingTokenFilterDescriptor::SetFlags(std::uint32_t aValue) {
  CheckReadOnly();
  clmtfdFlags = aValue;
}

void TnxCustomLocaleMappingTokenFilterDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseLocaleMappingTokenFilterDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteInteger(static_cast<std::int64_t>(clmtfdFlags));
}

void TnxCustomLocaleMappingTokenFilterDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseLocaleMappingTokenFilterDescriptor::LoadFromReader(aReader);
  ExpectVersion<EnxCustomLocaleMappingTokenFilterDescriptorException>(aReader, 1);
  clmtfdFlags = static_cast<std::uint32_t>(aReader.ReadInt64());
}

bool TnxBaseFoldStringTokenFilterDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxBaseTokenFilterDescriptor::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxBaseFoldStringTokenFilterDescriptor*>(aItem);
  return o && Flags() == o->Flags();
}

void TnxBaseFoldStringTokenFilterDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseTokenFilterDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
}

void TnxBaseFoldStringTokenFilterDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseTokenFilterDescriptor::LoadFromReader(aReader);
  ExpectVersion<EnxBaseFoldStringTokenFilterDescriptorException>(aReader, 1);
}

void TnxCustomFoldStringTokenFilterDescriptor::SetFlags(std::uint32_t aValue) {
  CheckReadOnly();
  cfstfdFlags = aValue;
}

void TnxCustomFoldStringTokenFilterDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseFoldStringTokenFilterDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteInteger(static_cast<std::int64_t>(cfstfdFlags));
}

void TnxCustomFoldStringTokenFilterDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseFoldStringTokenFilterDescriptor::LoadFromReader(aReader);
  ExpectVersion<EnxCustomFoldStringTokenFilterDescriptorException>(aReader, 1);
  cfstfdFlags = static_cast<std::uint32_t>(aReader.ReadInt64());
}

// ---- String replacement ---------------------------------------------------------------------------

void TnxStringReplaceTokenFilterDescriptor::CheckIndex(std::int32_t aIndex) const {
  if (aIndex < 0 || aIndex >= ItemCount())
    throw EnxStringReplaceTokenFilterDescriptorException(9999, Format("Index out of bounds: %d", aIndex));
}

std::int32_t TnxStringReplaceTokenFilterDescriptor::AddItem(const std::string& aOldPattern, const std::string& aNewPattern,
                                                            TnxStringReplaceKind aReplaceKind, bool aIgnoreCase) {
  CheckReadOnly();
  srtfdItems.push_back({aOldPattern, aNewPattern, aReplaceKind, aIgnoreCase});
  return ItemCount() - 1;
}

void TnxStringReplaceTokenFilterDescriptor::RemoveItem(std::int32_t aIndex) {
  CheckIndex(aIndex);
  CheckReadOnly();
  srtfdItems.erase(srtfdItems.begin() + aIndex);
}

void TnxStringReplaceTokenFilterDescriptor::MoveItem(std::int32_t aFrom, std::int32_t aTo) {
  CheckIndex(aFrom);
  CheckIndex(aTo);
  CheckReadOnly();
  std::swap(srtfdItems[static_cast<std::size_t>(aFrom)], srtfdItems[static_cast<std::size_t>(aTo)]);
}

std::string TnxStringReplaceTokenFilterDescriptor::srtfdGetOldPattern(std::int32_t aIndex) const {
  CheckIndex(aIndex);
  return srtfdItems[static_cast<std::size_t>(aIndex)].srtfiOldPattern;
}

void TnxStringReplaceTokenFilterDescriptor::srtfdSetOldPattern(std::int32_t aIndex, const std::string& aValue) {
  CheckIndex(aIndex);
  srtfdItems[static_cast<std::size_t>(aIndex)].srtfiOldPattern = aValue;
}

std::string TnxStringReplaceTokenFilterDescriptor::srtfdGetNewPattern(std::int32_t aIndex) const {
  CheckIndex(aIndex);
  return srtfdItems[static_cast<std::size_t>(aIndex)].srtfiNewPattern;
}

void TnxStringReplaceTokenFilterDescriptor::srtfdSetNewPattern(std::int32_t aIndex, const std::string& aValue) {
  CheckIndex(aIndex);
  srtfdItems[static_cast<std::size_t>(aIndex)].srtfiNewPattern = aValue;
}

TnxStringReplaceKind TnxStringReplaceTokenFilterDescriptor::srtfdGetReplaceKind(std::int32_t aIndex) const {
  CheckIndex(aIndex);
  return srtfdItems[static_cast<std::size_t>(aIndex)].srtfiReplaceKind;
}

void TnxStringReplaceTokenFilterDescriptor::srtfdSetReplaceKind(std::int32_t aIndex, TnxStringReplaceKind aValue) {
  CheckIndex(aIndex);
  srtfdItems[static_cast<std::size_t>(aIndex)].srtfiReplaceKind = aValue;
}

bool TnxStringReplaceTokenFilterDescriptor::srtfdGetIgnoreCase(std::int32_t aIndex) const {
  CheckIndex(aIndex);
  return srtfdItems[static_cast<std::size_t>(aIndex)].srtfiIgnoreCase;
}

void TnxStringReplaceTokenFilterDescriptor::srtfdSetIgnoreCase(std::int32_t aIndex, bool aValue) {
  CheckIndex(aIndex);
  srtfdItems[static_cast<std::size_t>(aIndex)].srtfiIgnoreCase = aValue;
}

bool TnxStringReplaceTokenFilterDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxBaseTokenFilterDescriptor::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxStringReplaceTokenFilterDescriptor*>(aItem);
  return o && srtfdItems == o->srtfdItems;
}

void TnxStringReplaceTokenFilterDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseTokenFilterDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteInteger(ItemCount());
  aWriter.WriteListBegin();
  for (const auto& item : srtfdItems) {
    aWriter.WriteString(item.srtfiOldPattern);
    aWriter.WriteString(item.srtfiNewPattern);
    aWriter.WriteInteger(static_cast<std::int32_t>(item.srtfiReplaceKind));
    aWriter.WriteBoolean(item.srtfiIgnoreCase);
  }
  aWriter.WriteListEnd();
}

void TnxStringReplaceTokenFilterDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseTokenFilterDescriptor::LoadFromReader(aReader);
  ExpectVersion<EnxStringReplaceTokenFilterDescriptorException>(aReader, 1);
  std::int32_t n = aReader.ReadInteger();
  // Every item takes at least four bytes of the stream: a count beyond what is left is damage.
  if (n < 0 || n > aReader.Available() / 4) RaiseIncompatible<EnxStringReplaceTokenFilterDescriptorException>();
  srtfdItems.assign(static_cast<std::size_t>(n), TnxStringReplaceTokenFilterItem{});
  aReader.ReadListBegin();
  for (auto& item : srtfdItems) {
    item.srtfiOldPattern = aReader.ReadString();
    item.srtfiNewPattern = aReader.ReadString();
    std::int32_t kind = aReader.ReadInteger();
    if (kind < srkWhole || kind > srkAll) RaiseIncompatible<EnxStringReplaceTokenFilterDescriptorException>();
    item.srtfiReplaceKind = static_cast<TnxStringReplaceKind>(kind);
    item.srtfiIgnoreCase = aReader.ReadBoolean();
  }
  aReader.ReadListEnd();
}

// ==== Token extractors =============================================================================

TnxClassRegistry* TnxBaseTokenExtractorDescriptor::GetList() {
  static TnxClassRegistry r;
  return &r;
}

TnxBaseTokenExtractorDescriptor::TnxBaseTokenExtractorDescriptor(TnxDictionaryItem* aParent)
    : TnxBaseTokenSourceDescriptor(aParent), btedTokenFilterHub(std::make_unique<TnxTokenFilterHubDescriptor>(this)) {}

TnxBaseTokenExtractorDescriptor::~TnxBaseTokenExtractorDescriptor() { btedTokenFilterHub.reset(); }

TnxBaseTokenFilterDescriptor* TnxBaseTokenExtractorDescriptor::AddTokenFilter(const std::string& aName,
                                                                              const TnxItemClass* aClass) {
  CheckReadOnly();
  return btedTokenFilterHub->AddTokenFilter(aName, aClass);
}

void TnxBaseTokenExtractorDescriptor::RemoveTokenFilter(std::int32_t aIndex) {
  CheckReadOnly();
  btedTokenFilterHub->RemoveTokenFilter(aIndex);
}

void TnxBaseTokenExtractorDescriptor::RemoveTokenFilter(TnxBaseTokenFilterDescriptor* aDescriptor) {
  CheckReadOnly();
  btedTokenFilterHub->RemoveTokenFilter(aDescriptor);
}

void TnxBaseTokenExtractorDescriptor::RemoveTokenFilter(const std::string& aName) {
  CheckReadOnly();
  btedTokenFilterHub->RemoveTokenFilter(aName);
}

void TnxBaseTokenExtractorDescriptor::ClearTokenFilter() {
  CheckReadOnly();
  btedTokenFilterHub->Clear();
}

TnxBaseTokenFilterDescriptor* TnxBaseTokenExtractorDescriptor::btedGetTokenFilter(std::int32_t aInx) const {
  if (aInx == -1) return btedTokenFilterHub.get();
  return btedTokenFilterHub->tfhdGetTokenFilter(aInx);
}

std::string TnxBaseTokenExtractorDescriptor::btedGetTokenFilterName(std::int32_t aInx) const {
  return btedTokenFilterHub->tfhdGetTokenFilterName(aInx);
}

void TnxBaseTokenExtractorDescriptor::CheckValid(bool aForBuild) {
  TnxBaseTokenSourceDescriptor::CheckValid(aForBuild);
  btedTokenFilterHub->CheckValid(aForBuild);
}

bool TnxBaseTokenExtractorDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxBaseTokenSourceDescriptor::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxBaseTokenExtractorDescriptor*>(aItem);
  return o && btedTokenFilterHub->IsEqual(o->btedTokenFilterHub.get());
}

void TnxBaseTokenExtractorDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseTokenSourceDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  btedTokenFilterHub->SaveToWriter(aWriter, aClientVersion);
}

void TnxBaseTokenExtractorDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseTokenSourceDescriptor::LoadFromReader(aReader);
  ExpectVersion<EnxBaseTokenExtractorDescriptorException>(aReader, 1);
  btedTokenFilterHub->LoadFromReader(aReader);
}

// ---- The extractor hub ----------------------------------------------------------------------------

TnxTokenExtractorHubDescriptor::~TnxTokenExtractorHubDescriptor() { tehdTokenExtractors.Clear(); }

TnxBaseTokenExtractorDescriptor* TnxTokenExtractorHubDescriptor::AddTokenExtractor(const std::string& aName,
                                                                                   const TnxItemClass* aClass) {
  CheckReadOnly();
  return AddHubMember<EnxTokenExtractorHubDescriptorException>(
      this, tehdTokenExtractors, aName, aClass ? *aClass : TnxFieldTokenExtractorDescriptor::ItemClass());
}

TnxFieldTokenExtractorDescriptor* TnxTokenExtractorHubDescriptor::AddFieldTokenExtractor(std::int32_t aFieldNumber,
                                                                                         const std::string& aName,
                                                                                         const TnxItemClass* aClass) {
  CheckReadOnly();
  const TnxItemClass& cls = aClass ? *aClass : TnxFieldTokenExtractorDescriptor::ItemClass();
  CheckClassKind<TnxFieldTokenExtractorDescriptor>(cls);
  std::string name = Trim(aName);
  if (name.empty()) {
    auto* fields = Related<TnxFieldsDescriptor>();
    if (!fields || aFieldNumber < 0 || aFieldNumber >= fields->FieldCount())
      throw EnxTokenExtractorHubDescriptorException(9999, Format("Invalid field number: %d", aFieldNumber));
    name = fields->FieldDescriptor(aFieldNumber)->Name();
  }
  auto* member = dynamic_cast<TnxFieldTokenExtractorDescriptor*>(AddTokenExtractor(name, &cls));
  try {
    member->SetFieldNumber(aFieldNumber);
  } catch (...) {
    RemoveTokenExtractor(member);
    throw;
  }
  return member;
}

TnxTokenExtractorHubDescriptor* TnxTokenExtractorHubDescriptor::AddTokenExtractorHub(const std::string& aName,
                                                                                     const TnxItemClass* aClass) {
  const TnxItemClass& cls = aClass ? *aClass : TnxTokenExtractorHubDescriptor::ItemClass();
  CheckClassKind<TnxTokenExtractorHubDescriptor>(cls);
  return dynamic_cast<TnxTokenExtractorHubDescriptor*>(AddTokenExtractor(aName, &cls));
}

void TnxTokenExtractorHubDescriptor::RemoveTokenExtractor(std::int32_t aIndex) {
  CheckReadOnly();
  tehdTokenExtractors.Remove(aIndex);
}

void TnxTokenExtractorHubDescriptor::RemoveTokenExtractor(TnxBaseTokenExtractorDescriptor* aDescriptor) {
  RemoveTokenExtractor(tehdTokenExtractors.IndexOf(aDescriptor));
}

void TnxTokenExtractorHubDescriptor::RemoveTokenExtractor(const std::string& aName) {
  RemoveTokenExtractor(tehdTokenExtractors.IndexOf(aName));
}

void TnxTokenExtractorHubDescriptor::Clear() {
  CheckReadOnly();
  tehdTokenExtractors.Clear();
}

void TnxTokenExtractorHubDescriptor::CheckValid(bool aForBuild) {
  TnxBaseTokenExtractorDescriptor::CheckValid(aForBuild);
  CheckHubMembers<EnxTokenExtractorHubDescriptorException>(tehdTokenExtractors, aForBuild);
}

bool TnxTokenExtractorHubDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxBaseTokenExtractorDescriptor::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxTokenExtractorHubDescriptor*>(aItem);
  return o && tehdTokenExtractors.Equal(o->tehdTokenExtractors);
}

void TnxTokenExtractorHubDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseTokenExtractorDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  WriteHubMembers(aWriter, tehdTokenExtractors, aClientVersion);
}

void TnxTokenExtractorHubDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseTokenExtractorDescriptor::LoadFromReader(aReader);
  ExpectVersion<EnxTokenExtractorHubDescriptorException>(aReader, 1);
  tehdTokenExtractors.Clear();
  ReadHubMembers<EnxTokenExtractorHubDescriptorException, TnxBaseTokenExtractorDescriptor>(
      aReader, TnxBaseTokenExtractorDescriptor::GetList(), "TokenExtractorDescriptor",
      [this](const std::string& aName, const TnxItemClass* aClass) { return AddTokenExtractor(aName, aClass); });
}

// ---- The field extractor --------------------------------------------------------------------------

TnxFieldTokenExtractorDescriptor::TnxFieldTokenExtractorDescriptor(TnxDictionaryItem* aParent)
    : TnxBaseTokenExtractorDescriptor(aParent) {
  RegisterFieldChangeNotify();
}

TnxFieldTokenExtractorDescriptor::~TnxFieldTokenExtractorDescriptor() { UnregisterFieldChangeNotify(); }

void TnxFieldTokenExtractorDescriptor::SetFieldNumber(std::int32_t aValue) {
  CheckReadOnly();
  if (aValue == ftedFieldNumber) return;
  if (aValue != -1)
    if (auto* fields = Related<TnxFieldsDescriptor>())
      if (aValue < 0 || aValue >= fields->FieldCount())
        throw EnxFieldTokenExtractorDescriptorException(9999, Format("Invalid field number: %d", aValue));
  ftedFieldNumber = aValue;
}

TnxFieldDescriptor* TnxFieldTokenExtractorDescriptor::Field() {
  auto* fields = Related<TnxFieldsDescriptor>();
  if (!fields || ftedFieldNumber < 0 || ftedFieldNumber >= fields->FieldCount()) return nullptr;
  return fields->FieldDescriptor(ftedFieldNumber);
}

void TnxFieldTokenExtractorDescriptor::FieldChanged(bool aBefore, std::int32_t aOldField, std::int32_t aNewField) {
  if (ftedFieldNumber < 0) return;
  if (aBefore) {
    if (aOldField == ftedFieldNumber && aNewField < 0) {
      TnxFieldDescriptor* f = Field();
      throw EnxFieldTokenExtractorDescriptorException(
          15502, Format("Cannot remove field %s because it is still referenced by an index",
                        f ? f->Name() : IntToStr(ftedFieldNumber)));
    }
    return;
  }
  ftedFieldNumber = nxFollowNumber(ftedFieldNumber, aOldField, aNewField);
}

void TnxFieldTokenExtractorDescriptor::CheckValid(bool aForBuild) {
  TnxBaseTokenExtractorDescriptor::CheckValid(aForBuild);
  if (auto* fields = Related<TnxFieldsDescriptor>())
    if (ftedFieldNumber < 0 || ftedFieldNumber >= fields->FieldCount())
      throw EnxFieldTokenExtractorDescriptorException(9999, Format("Invalid field number: %d", ftedFieldNumber));
}

bool TnxFieldTokenExtractorDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxBaseTokenExtractorDescriptor::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxFieldTokenExtractorDescriptor*>(aItem);
  return o && ftedFieldNumber == o->ftedFieldNumber;
}

void TnxFieldTokenExtractorDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseTokenExtractorDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteInteger(ftedFieldNumber);
}

void TnxFieldTokenExtractorDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseTokenExtractorDescriptor::LoadFromReader(aReader);
  ExpectVersion<EnxFieldTokenExtractorDescriptorException>(aReader, 1);
  SetFieldNumber(aReader.ReadInteger());
}

}  // namespace korvi
