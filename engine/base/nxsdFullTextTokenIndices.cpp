#include "engine/base/nxsdFullTextTokenIndices.h"

#include <algorithm>

#include "engine/base/nxsdFileDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdLocaleDescriptors.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

using namespace nxfulltext;

namespace {

// A key of MaxTokenSize code units plus aFixed bytes; 0 when no key can be that long.
std::uint32_t TokenKeyLen(std::int32_t aMaxTokenSize, std::int64_t aFixed) {
  if (aMaxTokenSize < 1) return 0;
  std::int64_t len = 2 * static_cast<std::int64_t>(aMaxTokenSize) + aFixed;
  return len > 0xFFFF ? 0 : static_cast<std::uint32_t>(len);
}

}  // namespace

// ==== Token keys ===================================================================================

void TnxBitArrayTokenKeyDescriptor::SetMaxTokenSize(std::int32_t aValue) {
  CheckReadOnly();
  batkdMaxTokenSize = aValue;
}

void TnxBitArrayTokenKeyDescriptor::SetPerFieldIndex(bool aValue) {
  CheckReadOnly();
  batkdPerFieldIndex = aValue;
}

void TnxBitArrayTokenKeyDescriptor::SetReverse(bool aValue) {
  CheckReadOnly();
  batkdReverse = aValue;
}

void TnxBitArrayTokenKeyDescriptor::SetLocale(std::uint32_t aValue) {
  CheckReadOnly();
  batkdLocale = aValue;
}

void TnxBitArrayTokenKeyDescriptor::SetFlags(std::uint32_t aValue) {
  CheckReadOnly();
  batkdFlags = aValue;
}

std::uint32_t TnxBitArrayTokenKeyDescriptor::GetKeyLen() {
  return TokenKeyLen(batkdMaxTokenSize, batkdPerFieldIndex ? 6 : 4);
}

bool TnxBitArrayTokenKeyDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxBaseKeyDescriptor::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxBitArrayTokenKeyDescriptor*>(aItem);
  return o && batkdMaxTokenSize == o->batkdMaxTokenSize && batkdPerFieldIndex == o->batkdPerFieldIndex &&
         batkdReverse == o->batkdReverse && batkdLocale == o->batkdLocale && batkdFlags == o->batkdFlags;
}

void TnxBitArrayTokenKeyDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseKeyDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteInteger(batkdMaxTokenSize);
  aWriter.WriteBoolean(batkdPerFieldIndex);
  aWriter.WriteBoolean(batkdReverse);
  aWriter.WriteInteger(static_cast<std::int64_t>(batkdLocale));
  aWriter.WriteInteger(static_cast<std::int64_t>(batkdFlags));
}

void TnxBitArrayTokenKeyDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseKeyDescriptor::LoadFromReader(aReader);
  ExpectVersion<EnxBitArrayTokenKeyDescriptorException>(aReader, 1);
  batkdMaxTokenSize = aReader.ReadInteger();
  batkdPerFieldIndex = aReader.ReadBoolean();
  batkdReverse = aReader.ReadBoolean();
  batkdLocale = static_cast<std::uint32_t>(aReader.ReadInt64());
  batkdFlags = static_cast<std::uint32_t>(aReader.ReadInt64());
}

void TnxMainIndexTokenKeyDescriptor::SetMaxTokenSize(std::int32_t aValue) {
  CheckReadOnly();
  mitkdMaxTokenSize = aValue;
}

void TnxMainIndexTokenKeyDescriptor::SetIncludeLocation(bool aValue) {
  CheckReadOnly();
  mitkdIncludeLocation = aValue;
}

void TnxMainIndexTokenKeyDescriptor::SetLocale(std::uint32_t aValue) {
  CheckReadOnly();
  mitkdLocale = aValue;
}

void TnxMainIndexTokenKeyDescriptor::SetFlags(std::uint32_t aValue) {
  CheckReadOnly();
  mitkdFlags = aValue;
}

std::uint32_t TnxMainIndexTokenKeyDescriptor::GetKeyLen() {
  return TokenKeyLen(mitkdMaxTokenSize, mitkdIncludeLocation ? 6 : 2);
}

bool TnxMainIndexTokenKeyDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxBaseKeyDescriptor::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxMainIndexTokenKeyDescriptor*>(aItem);
  return o && mitkdMaxTokenSize == o->mitkdMaxTokenSize && mitkdIncludeLocation == o->mitkdIncludeLocation &&
         mitkdLocale == o->mitkdLocale && mitkdFlags == o->mitkdFlags;
}

void TnxMainIndexTokenKeyDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseKeyDescriptor::SaveToWriter(aWriter, aClientVersion);
  if (mitkdIncludeLocation && aClientVersion < nxClientVersion20700) throw EnxFilesDescriptorException(DBIERR_SERVERVERSION);
  aWriter.WriteInteger(std::int32_t{mitkdIncludeLocation ? 2 : 1});
  aWriter.WriteInteger(mitkdMaxTokenSize);
  aWriter.WriteInteger(static_cast<std::int64_t>(mitkdLocale));
  aWriter.WriteInteger(static_cast<std::int64_t>(mitkdFlags));
  if (mitkdIncludeLocation) aWriter.WriteBoolean(true);
}

void TnxMainIndexTokenKeyDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseKeyDescriptor::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  if (v != 1 && v != 2) RaiseIncompatible<EnxMainIndexTokenKeyDescriptorException>();
  mitkdMaxTokenSize = aReader.ReadInteger();
  mitkdLocale = static_cast<std::uint32_t>(aReader.ReadInt64());
  mitkdFlags = static_cast<std::uint32_t>(aReader.ReadInt64());
  mitkdIncludeLocation = v == 2 ? aReader.ReadBoolean() : false;
}

// ==== Storage handlers =============================================================================

TnxClassRegistry* TnxBaseBitArrayStorageHandlerDescriptor::GetList() {
  static TnxClassRegistry r;
  return &r;
}

void TnxSimpleBitArrayStorageHandlerDescriptor::CheckValid(bool aForBuild) {
  TnxBaseBitArrayStorageHandlerDescriptor::CheckValid(aForBuild);
  // The bit arrays are kept as BLOBs.
  if (TnxFulltextDescriptor* f = FulltextDescriptor())
    if (!f->BlobDescriptor()) f->AddBlobDescriptor(nullptr);
}

// ==== Token indices ================================================================================

TnxClassRegistry* TnxBaseTokenIndexDescriptor::GetList() {
  static TnxClassRegistry r;
  return &r;
}

TnxBaseTokenIndexDescriptor::TnxBaseTokenIndexDescriptor(TnxDictionaryItem* aParent)
    : TnxNumberedFulltextIndexDictionaryItem(aParent),
      btidTokenFilterHub(std::make_unique<TnxTokenFilterHubDescriptor>(this)) {}

TnxBaseTokenIndexDescriptor::~TnxBaseTokenIndexDescriptor() { btidTokenFilterHub.reset(); }

TnxBaseTokenFilterDescriptor* TnxBaseTokenIndexDescriptor::AddTokenFilter(const std::string& aName,
                                                                          const TnxItemClass* aClass) {
  CheckReadOnly();
  return btidTokenFilterHub->AddTokenFilter(aName, aClass);
}

void TnxBaseTokenIndexDescriptor::RemoveTokenFilter(std::int32_t aIndex) {
  CheckReadOnly();
  btidTokenFilterHub->RemoveTokenFilter(aIndex);
}

void TnxBaseTokenIndexDescriptor::RemoveTokenFilter(TnxBaseTokenFilterDescriptor* aDescriptor) {
  CheckReadOnly();
  btidTokenFilterHub->RemoveTokenFilter(aDescriptor);
}

void TnxBaseTokenIndexDescriptor::RemoveTokenFilter(const std::string& aName) {
  CheckReadOnly();
  btidTokenFilterHub->RemoveTokenFilter(aName);
}

void TnxBaseTokenIndexDescriptor::ClearTokenFilter() {
  CheckReadOnly();
  btidTokenFilterHub->Clear();
}

TnxBaseTokenFilterDescriptor* TnxBaseTokenIndexDescriptor::btidGetTokenFilter(std::int32_t aInx) const {
  if (aInx == -1) return btidTokenFilterHub.get();
  return btidTokenFilterHub->tfhdGetTokenFilter(aInx);
}

std::string TnxBaseTokenIndexDescriptor::btidGetTokenFilterName(std::int32_t aInx) const {
  return btidTokenFilterHub->tfhdGetTokenFilterName(aInx);
}

void TnxBaseTokenIndexDescriptor::CheckValid(bool aForBuild) {
  TnxNumberedFulltextIndexDictionaryItem::CheckValid(aForBuild);
  btidTokenFilterHub->CheckValid(aForBuild);
}

bool TnxBaseTokenIndexDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxNumberedFulltextIndexDictionaryItem::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxBaseTokenIndexDescriptor*>(aItem);
  return o && btidTokenFilterHub->IsEqual(o->btidTokenFilterHub.get());
}

void TnxBaseTokenIndexDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxNumberedFulltextIndexDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  btidTokenFilterHub->SaveToWriter(aWriter, aClientVersion);
}

void TnxBaseTokenIndexDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxNumberedFulltextIndexDictionaryItem::LoadFromReader(aReader);
  ExpectVersion<EnxBaseTokenIndexDescriptorException>(aReader, 1);
  btidTokenFilterHub->LoadFromReader(aReader);
}

// ---- The token index hub --------------------------------------------------------------------------

TnxTokenIndexHubDescriptor::~TnxTokenIndexHubDescriptor() { tihdTokenIndexes.Clear(); }

TnxBaseTokenIndexDescriptor* TnxTokenIndexHubDescriptor::AddTokenIndex(const std::string& aName,
                                                                       const TnxItemClass* aClass) {
  return AddHubMember<EnxTokenIndexHubDescriptorException>(
      this, tihdTokenIndexes, aName.empty() ? std::string("Default") : aName,
      aClass ? *aClass : TnxBitArrayTokenIndexDescriptor::ItemClass());
}

void TnxTokenIndexHubDescriptor::RemoveTokenIndex(std::int32_t aIndex) { tihdTokenIndexes.Remove(aIndex); }

void TnxTokenIndexHubDescriptor::RemoveTokenIndex(TnxBaseTokenIndexDescriptor* aDescriptor) {
  tihdTokenIndexes.Remove(tihdTokenIndexes.IndexOf(aDescriptor));
}

void TnxTokenIndexHubDescriptor::RemoveTokenIndex(const std::string& aName) {
  tihdTokenIndexes.Remove(tihdTokenIndexes.IndexOf(aName));
}

void TnxTokenIndexHubDescriptor::Clear() { tihdTokenIndexes.Clear(); }

void TnxTokenIndexHubDescriptor::CheckValid(bool aForBuild) {
  TnxBaseTokenIndexDescriptor::CheckValid(aForBuild);
  CheckHubMembers<EnxTokenIndexHubDescriptorException>(tihdTokenIndexes, aForBuild);
}

bool TnxTokenIndexHubDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxBaseTokenIndexDescriptor::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxTokenIndexHubDescriptor*>(aItem);
  return o && tihdTokenIndexes.Equal(o->tihdTokenIndexes);
}

void TnxTokenIndexHubDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseTokenIndexDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  WriteHubMembers(aWriter, tihdTokenIndexes, aClientVersion);
}

void TnxTokenIndexHubDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseTokenIndexDescriptor::LoadFromReader(aReader);
  ExpectVersion<EnxTokenIndexHubDescriptorException>(aReader, 1);
  Clear();
  ReadHubMembers<EnxTokenIndexHubDescriptorException, TnxBaseTokenIndexDescriptor>(
      aReader, TnxBaseTokenIndexDescriptor::GetList(), "TokenIndexDescriptor",
      [this](const std::string& aName, const TnxItemClass* aClass) { return AddTokenIndex(aName, aClass); });
}

// ---- The bit-array token index --------------------------------------------------------------------

TnxBitArrayTokenIndexDescriptor::~TnxBitArrayTokenIndexDescriptor() {
  // The B*-trees go with the token index; a dictionary that is read-only or going away keeps
  // them (they go with it).
  try {
    RemoveReverseIndex();
    RemoveIndex();
  } catch (...) {
  }
  batidBitArrayStorageHandler.reset();
}

TnxBaseBitArrayStorageHandlerDescriptor* TnxBitArrayTokenIndexDescriptor::AddBitArrayStorageHandler(
    const TnxItemClass* aClass) {
  CheckReadOnly();
  batidBitArrayStorageHandler.reset();
  TnxItemArgs a;
  a.Parent = this;
  batidBitArrayStorageHandler = MakeItem<TnxBaseBitArrayStorageHandlerDescriptor>(
      aClass ? *aClass : TnxSimpleBitArrayStorageHandlerDescriptor::ItemClass(), a);
  return batidBitArrayStorageHandler.get();
}

void TnxBitArrayTokenIndexDescriptor::RemoveBitArrayStorageHandler() {
  CheckReadOnly();
  batidBitArrayStorageHandler.reset();
}

void TnxBitArrayTokenIndexDescriptor::SetMaxTokenSize(std::int32_t aValue) {
  CheckReadOnly();
  batidMaxTokenSize = std::max(1, std::min(aValue, nxMaxTokenSizeLimit));
}

void TnxBitArrayTokenIndexDescriptor::SetPerFieldIndex(bool aValue) {
  CheckReadOnly();
  batidPerFieldIndex = aValue;
}

void TnxBitArrayTokenIndexDescriptor::SetPerLocationIndex(bool aValue) {
  CheckReadOnly();
  batidPerLocationIndex = aValue;
}

void TnxBitArrayTokenIndexDescriptor::SetSegmentIndex(bool aValue) {
  CheckReadOnly();
  batidSegmentIndex = aValue;
}

std::string TnxBitArrayTokenIndexDescriptor::IndexName() const {
  TnxFulltextIndexDescriptor* f = FulltextIndex();
  return (f ? f->Name() : std::string()) + "$" + Name();
}

std::string TnxBitArrayTokenIndexDescriptor::ReverseIndexName() const { return IndexName() + "$Reverse"; }

TnxIndexDescriptor* TnxBitArrayTokenIndexDescriptor::FindTreeIndex(const std::string& aName) const {
  TnxFulltextDescriptor* f = FulltextDescriptor();
  if (!f || !f->IndicesDescriptor()) return nullptr;
  return f->IndicesDescriptor()->GetDescriptorFromName(aName);
}

TnxIndexDescriptor* TnxBitArrayTokenIndexDescriptor::IndexDescriptor() const { return FindTreeIndex(IndexName()); }

TnxIndexDescriptor* TnxBitArrayTokenIndexDescriptor::ReverseIndexDescriptor() const {
  return FindTreeIndex(ReverseIndexName());
}

void TnxBitArrayTokenIndexDescriptor::UsedLocaleAndFlags(std::uint32_t& aLocale, std::uint32_t& aFlags) {
  TnxLocaleDescriptor* l = UsedLocaleDescriptor();
  aLocale = l ? l->Locale() : 0;
  aFlags = l ? l->Flags() : 0;
}

// Gives the key what this token index prescribes, changing only what differs.
void TnxBitArrayTokenIndexDescriptor::AdjustKey(TnxIndexDescriptor* aIndex, bool aReverse) {
  auto* key = dynamic_cast<TnxBitArrayTokenKeyDescriptor*>(aIndex->KeyDescriptor());
  if (!key) throw EnxBitArrayTokenIndexDescriptorException(10004);
  std::uint32_t locale, flags;
  UsedLocaleAndFlags(locale, flags);
  if (key->PerFieldIndex() != batidPerFieldIndex) key->SetPerFieldIndex(batidPerFieldIndex);
  if (key->MaxTokenSize() != batidMaxTokenSize) key->SetMaxTokenSize(batidMaxTokenSize);
  if (key->Reverse() != aReverse) key->SetReverse(aReverse);
  if (key->Locale() != locale) key->SetLocale(locale);
  if (key->Flags() != flags) key->SetFlags(flags);
}

TnxIndexDescriptor* TnxBitArrayTokenIndexDescriptor::AddTreeIndex(const std::string& aName, bool aReverse,
                                                                  std::int32_t aFileNumber,
                                                                  const TnxItemClass* aKeyClass,
                                                                  const TnxItemClass* aIndexClass) {
  CheckReadOnly();
  TnxFulltextDescriptor* f = FulltextDescriptor();
  if (!f)
    throw EnxBitArrayTokenIndexDescriptorException(
        8712, Format("No Parent of type %s could be found", TnxFulltextDescriptor::StaticClass().Name));
  RemoveTreeIndex(aName);
  TnxIndexDescriptor* idx =
      f->ForceIndicesDescriptor()->AddIndex(aName, aFileNumber, idNone, std::string(),
                                            aKeyClass ? aKeyClass : &TnxBitArrayTokenKeyDescriptor::ItemClass(),
                                            aIndexClass);
  try {
    AdjustKey(idx, aReverse);
  } catch (...) {
    RemoveTreeIndex(aName);
    throw;
  }
  return idx;
}

void TnxBitArrayTokenIndexDescriptor::RemoveTreeIndex(const std::string& aName) {
  TnxFulltextDescriptor* f = FulltextDescriptor();
  if (!f || !f->IndicesDescriptor() || f->IndicesDescriptor()->GetIndexFromName(aName) < 0) return;
  f->IndicesDescriptor()->RemoveIndex(aName);
}

TnxIndexDescriptor* TnxBitArrayTokenIndexDescriptor::AddIndex(std::int32_t aFileNumber, const TnxItemClass* aKeyClass,
                                                              const TnxItemClass* aIndexClass) {
  return AddTreeIndex(IndexName(), false, aFileNumber, aKeyClass, aIndexClass);
}

TnxIndexDescriptor* TnxBitArrayTokenIndexDescriptor::AddReverseIndex(std::int32_t aFileNumber,
                                                                     const TnxItemClass* aKeyClass,
                                                                     const TnxItemClass* aIndexClass) {
  return AddTreeIndex(ReverseIndexName(), true, aFileNumber, aKeyClass, aIndexClass);
}

void TnxBitArrayTokenIndexDescriptor::RemoveIndex() { RemoveTreeIndex(IndexName()); }

void TnxBitArrayTokenIndexDescriptor::RemoveReverseIndex() { RemoveTreeIndex(ReverseIndexName()); }

void TnxBitArrayTokenIndexDescriptor::CheckValid(bool aForBuild) {
  TnxBaseTokenIndexDescriptor::CheckValid(aForBuild);
  TnxIndexDescriptor* idx = IndexDescriptor();
  TnxIndexDescriptor* rev = ReverseIndexDescriptor();
  if (idx) AdjustKey(idx, false);
  if (rev) AdjustKey(rev, true);
  if ((idx || rev) && !batidBitArrayStorageHandler) AddBitArrayStorageHandler(nullptr);
  if (batidBitArrayStorageHandler) batidBitArrayStorageHandler->CheckValid(aForBuild);
}

bool TnxBitArrayTokenIndexDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxBaseTokenIndexDescriptor::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxBitArrayTokenIndexDescriptor*>(aItem);
  return o && batidMaxTokenSize == o->batidMaxTokenSize && batidPerFieldIndex == o->batidPerFieldIndex &&
         batidPerLocationIndex == o->batidPerLocationIndex && batidSegmentIndex == o->batidSegmentIndex &&
         nxDescriptorsEqual(batidBitArrayStorageHandler.get(), o->batidBitArrayStorageHandler.get());
}

void TnxBitArrayTokenIndexDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseTokenIndexDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteInteger(batidMaxTokenSize);
  aWriter.WriteBoolean(batidPerFieldIndex);
  aWriter.WriteBoolean(batidPerLocationIndex);
  aWriter.WriteBoolean(batidSegmentIndex);
}

void TnxBitArrayTokenIndexDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseTokenIndexDescriptor::LoadFromReader(aReader);
  ExpectVersion<EnxBitArrayTokenIndexDescriptorException>(aReader, 1);
  batidMaxTokenSize = aReader.ReadInteger();
  batidPerFieldIndex = aReader.ReadBoolean();
  batidPerLocationIndex = aReader.ReadBoolean();
  batidSegmentIndex = aReader.ReadBoolean();
}

// ---- The main-index token index -------------------------------------------------------------------

TnxMainIndexTokenIndexDescriptor::TnxMainIndexTokenIndexDescriptor(TnxDictionaryItem* aParent)
    : TnxBaseTokenIndexDescriptor(aParent) {
  RegisterIndexChangeNotify();
}

TnxMainIndexTokenIndexDescriptor::~TnxMainIndexTokenIndexDescriptor() { UnregisterIndexChangeNotify(); }

void TnxMainIndexTokenIndexDescriptor::ValidateMainIndexNumber(std::int32_t aNumber) {
  auto* indices = Related<TnxMainIndicesDescriptor>();
  if (!indices) return;
  if (aNumber < 0 || aNumber >= indices->IndexCount()) throw EnxMainIndexTokenIndexDescriptorException(9997);
  if (!dynamic_cast<TnxMainIndexTokenKeyDescriptor*>(indices->IndexDescriptor(aNumber)->KeyDescriptor()))
    throw EnxMainIndexTokenIndexDescriptorException(10004, "Index must use a TnxMainIndexTokenIndexKeyDescriptor");
}

void TnxMainIndexTokenIndexDescriptor::SetMainIndexNumber(std::int32_t aValue) {
  CheckReadOnly();
  if (aValue >= 0) ValidateMainIndexNumber(aValue);
  mitidMainIndexNumber = aValue;
}

void TnxMainIndexTokenIndexDescriptor::SetIgnoreCase(bool aValue) {
  CheckReadOnly();
  mitidIgnoreCase = aValue;
}

TnxIndexDescriptor* TnxMainIndexTokenIndexDescriptor::MainIndex() {
  ValidateMainIndexNumber(mitidMainIndexNumber);
  auto* indices = Related<TnxMainIndicesDescriptor>();
  return indices ? indices->IndexDescriptor(mitidMainIndexNumber) : nullptr;
}

void TnxMainIndexTokenIndexDescriptor::IndexChanged(bool aBefore, std::int32_t aOldIndex, std::int32_t aNewIndex) {
  // Without a main index there is nothing to follow.
  if (mitidMainIndexNumber < 0) return;
  if (aBefore) {
    if (aOldIndex == mitidMainIndexNumber && aNewIndex < 0) {
      auto* indices = Related<TnxMainIndicesDescriptor>();
      std::string name = indices && aOldIndex < indices->IndexCount() ? indices->IndexDescriptor(aOldIndex)->Name()
                                                                      : IntToStr(aOldIndex);
      throw EnxMainIndexTokenIndexDescriptorException(
          15502, Format("Cannot remove index %s because it is still referenced by a fulltext index", name));
    }
    return;
  }
  mitidMainIndexNumber = nxFollowNumber(mitidMainIndexNumber, aOldIndex, aNewIndex);
}

void TnxMainIndexTokenIndexDescriptor::CheckValid(bool aForBuild) {
  TnxBaseTokenIndexDescriptor::CheckValid(aForBuild);
  auto* indices = Related<TnxMainIndicesDescriptor>();
  if (!indices) return;
  ValidateMainIndexNumber(mitidMainIndexNumber);
  TnxLocaleDescriptor* l = UsedLocaleDescriptor();
  std::uint32_t locale = l ? l->Locale() : 0;
  std::uint32_t flags = (l ? l->Flags() : 0) | (mitidIgnoreCase ? 1u : 0u);
  auto* key = dynamic_cast<TnxMainIndexTokenKeyDescriptor*>(indices->IndexDescriptor(mitidMainIndexNumber)->KeyDescriptor());
  if (key->Locale() != locale) key->SetLocale(locale);
  if (key->Flags() != flags) key->SetFlags(flags);
}

bool TnxMainIndexTokenIndexDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxBaseTokenIndexDescriptor::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxMainIndexTokenIndexDescriptor*>(aItem);
  return o && mitidMainIndexNumber == o->mitidMainIndexNumber;
}

void TnxMainIndexTokenIndexDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseTokenIndexDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteInteger(mitidMainIndexNumber);
  aWriter.WriteBoolean(mitidIgnoreCase);
}

void TnxMainIndexTokenIndexDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseTokenIndexDescriptor::LoadFromReader(aReader);
  ExpectVersion<EnxMainIndexTokenIndexDescriptorException>(aReader, 1);
  SetMainIndexNumber(aReader.ReadInteger());
  mitidIgnoreCase = aReader.ReadBoolean();
}

}  // namespace korvi
