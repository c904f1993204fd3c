#pragma once
// The locale of the data dictionary: the locale descriptor with its comparison flags, code pages and
// the collation version a table was built with, and the base of the items (tables, fields, key
// fields) that may carry their own locale or inherit their owner's.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxsdDictionaryItem.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxLocaleDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxLocaleizedDictionaryItemException, EnxDictionaryItemException)

// ---- Locale -------------------------------------------------------------------------------------

class TnxLocaleDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxLocaleDescriptor, TnxDictionaryItem, new TnxLocaleDescriptor(a.Parent))
public:
  static TnxClassRegistry* GetList();
  explicit TnxLocaleDescriptor(TnxDictionaryItem* aParent);

  std::int32_t StreamVersion() const { return ldVersion; }
  std::uint32_t Locale() const { return ldLocale; }
  void SetLocale(std::uint32_t aValue);
  bool IgnoreKanaType() const { return ldIgnoreKanaType; }
  void SetIgnoreKanaType(bool v) { ldIgnoreKanaType = v; }
  bool IgnoreNonSpace() const { return ldIgnoreNonSpace; }
  void SetIgnoreNonSpace(bool v) { ldIgnoreNonSpace = v; }
  bool IgnoreSymbols() const { return ldIgnoreSymbols; }
  void SetIgnoreSymbols(bool v) { ldIgnoreSymbols = v; }
  bool IgnoreWidth() const { return ldIgnoreWidth; }
  void SetIgnoreWidth(bool v) { ldIgnoreWidth = v; }
  bool UseStringSort() const { return ldUseStringSort; }
  void SetUseStringSort(bool v) { ldUseStringSort = v; }
  std::uint16_t OverrideStorageCodepage() const { return ldOverrideStorageCodepage; }
  void SetOverrideStorageCodepage(std::uint16_t v) { ldOverrideStorageCodepage = v; }
  bool IsDefaultStringLiteralLocale() const { return ldIsDefaultStringLiteralLocale; }
  void SetIsDefaultStringLiteralLocale(bool v) { ldIsDefaultStringLiteralLocale = v; }

  std::uint32_t Flags() const;
  void SetFlags(std::uint32_t aValue);
  std::uint16_t CompareCodepage() const;
  std::uint16_t StorageCodepage() const;
  bool CurrentLocaleVersionEqualToBuildVersion();
  const TnxNLSVersionInfo* BuildVersion() const { return ldNLSVersionInfoBuild.get(); }
  // Replaces the recorded build version (for a table built under other collation rules).
  void SetBuildVersion(const TnxNLSVersionInfo* aInfo);

  virtual bool IsCompareable(TnxLocaleDescriptor* aOther);
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  void FetchVersion(TnxNLSVersionInfo& aInfo) const;
  std::int32_t ldVersion = 0;
  std::uint32_t ldLocale = 0;
  bool ldIgnoreKanaType = false;
  bool ldIgnoreNonSpace = false;
  bool ldIgnoreSymbols = false;
  bool ldIgnoreWidth = false;
  bool ldUseStringSort = false;
  std::uint16_t ldOverrideStorageCodepage = 0;
  bool ldIsDefaultStringLiteralLocale = false;
  std::atomic<TnxNLSVersionInfo*> ldNLSVersionInfoCurrent{nullptr};
  std::unique_ptr<TnxNLSVersionInfo> ldNLSVersionInfoBuild;

public:
  ~TnxLocaleDescriptor() override;
};

class TnxLocalizedDictionaryItem : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxLocalizedDictionaryItem, TnxDictionaryItem, nullptr)
public:
  explicit TnxLocalizedDictionaryItem(TnxDictionaryItem* aParent) : TnxDictionaryItem(aParent) {}
  ~TnxLocalizedDictionaryItem() override;

protected:
  explicit TnxLocalizedDictionaryItem(TnxRootTag aTag) : TnxDictionaryItem(aTag) {}

public:

  TnxLocaleDescriptor* LocaleDescriptor() const { return ldiLocaleDescriptor.get(); }
  TnxLocaleDescriptor* AddLocaleDescriptor(const TnxItemClass* aClass = nullptr);
  void RemoveLocaleDescriptor();
  TnxLocaleDescriptor* UsedLocaleDescriptor() { return FetchUsedLocaleDescriptor(); }
  std::uint16_t UsedStorageCodePage();

  virtual TnxLocaleDescriptor* FetchUsedLocaleDescriptor();
  virtual TnxLocaleDescriptor* FetchInheritedLocaleDescriptor();
  virtual void SaveLocaleToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion);
  virtual void LoadLocaleFromReader(TnxReader& aReader);

  void ActivateCache() override;
  bool FindRelatedDescriptorOfType(const TnxClass& aType, TnxDictionaryItem*& aDescriptor,
                                   TnxDictionaryItem* aFrom) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

protected:
  std::unique_ptr<TnxLocaleDescriptor> ldiLocaleDescriptor;
  TnxLocaleDescriptor* ldiCachedLocaleDescriptor = nullptr;
  std::uint16_t ldiCachedStorageCodePage = 0;
};

}  // namespace korvi
