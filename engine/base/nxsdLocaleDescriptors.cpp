#include "engine/base/nxsdLocaleDescriptors.h"

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdDictionaryDetail.h"
#include "engine/base/nxsdDictionaryItem.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

using namespace dictionary_detail;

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
  if (v < 1 || v > 2) RaiseIncompatible<EnxLocaleDescriptorException>();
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
  CheckClassKind<TnxLocaleDescriptor>(cls);
  TnxItemArgs a;
  a.Parent = this;
  ldiLocaleDescriptor = MakeItem<TnxLocaleDescriptor>(cls, a);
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
  if (aReader.ReadInteger() != 1) RaiseIncompatible<EnxLocaleizedDictionaryItemException>();
  if (aReader.ReadBoolean()) {
    const TnxItemClass* c = ReadItemClass<EnxLocaleizedDictionaryItemException, TnxLocaleDescriptor>(
        aReader, TnxLocaleDescriptor::GetList(), "LocaleDescriptor");
    AddLocaleDescriptor(c)->LoadFromReader(aReader);
  }
}

}  // namespace korvi
