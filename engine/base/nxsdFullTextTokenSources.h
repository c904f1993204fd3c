#pragma once
// Token extractors and token filters of a full-text index. Extractors say where the text comes
// from (a field of the record, or a group of extractors); filters say how the text is cut into
// tokens and how tokens are transformed before they are indexed (separators, case mapping,
// Unicode folding, string replacement). Filters hang on the full-text index as a whole, on each
// extractor and on each token index. Both kinds live in hubs: named, ordered, numbered lists.
// The full-text engines of the storage layer apply them; here they are described, checked,
// compared and streamed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxllWideString.h"
#include "engine/base/nxsdFullTextDescriptors.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseTokenExtractorDescriptorException, EnxBaseTokenSourceDescriptorException)
KORVI_NX_EXCEPTION(EnxTokenExtractorHubDescriptorException, EnxBaseTokenExtractorDescriptorException)
KORVI_NX_EXCEPTION(EnxFieldTokenExtractorDescriptorException, EnxBaseTokenExtractorDescriptorException)
KORVI_NX_EXCEPTION(EnxBaseTokenFilterDescriptorException, EnxBaseTokenSourceDescriptorException)
KORVI_NX_EXCEPTION(EnxTokenFilterHubDescriptorException, EnxBaseTokenFilterDescriptorException)
KORVI_NX_EXCEPTION(EnxBaseSeparatorTokenFilterDescriptorException, EnxBaseTokenFilterDescriptorException)
KORVI_NX_EXCEPTION(EnxWideCharSeparatorTokenFilterDescriptorException, EnxBaseSeparatorTokenFilterDescriptorException)
KORVI_NX_EXCEPTION(EnxCategorySeparatorTokenFilterDescriptorException, EnxBaseSeparatorTokenFilterDescriptorException)
KORVI_NX_EXCEPTION(EnxBaseLocaleMappingTokenFilterDescriptorException, EnxBaseTokenFilterDescriptorException)
KORVI_NX_EXCEPTION(EnxCustomLocaleMappingTokenFilterDescriptorException, EnxBaseLocaleMappingTokenFilterDescriptorException)
KORVI_NX_EXCEPTION(EnxBaseFoldStringTokenFilterDescriptorException, EnxBaseTokenFilterDescriptorException)
KORVI_NX_EXCEPTION(EnxCustomFoldStringTokenFilterDescriptorException, EnxBaseFoldStringTokenFilterDescriptorException)
KORVI_NX_EXCEPTION(EnxStringReplaceTokenFilterDescriptorException, EnxBaseTokenFilterDescriptorException)

// ---- Token sources ---------------------------------------------------------------------------------

// The base of extractors and filters.
class TnxBaseTokenSourceDescriptor : public TnxNumberedFulltextIndexDictionaryItem {
  KORVI_NX_ITEM(TnxBaseTokenSourceDescriptor, TnxNumberedFulltextIndexDictionaryItem, nullptr)
public:
  explicit TnxBaseTokenSourceDescriptor(TnxDictionaryItem* aParent) : TnxNumberedFulltextIndexDictionaryItem(aParent) {}
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
};

// ---- Token filters ---------------------------------------------------------------------------------

class TnxBaseTokenFilterDescriptor : public TnxBaseTokenSourceDescriptor {
  KORVI_NX_ITEM(TnxBaseTokenFilterDescriptor, TnxBaseTokenSourceDescriptor, nullptr)
public:
  static TnxClassRegistry* GetList();
  explicit TnxBaseTokenFilterDescriptor(TnxDictionaryItem* aParent) : TnxBaseTokenSourceDescriptor(aParent) {}
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
};

// An ordered group of filters. Its own operations do not check for a read-only dictionary: the
// descriptors that forward to it check first.
class TnxTokenFilterHubDescriptor : public TnxBaseTokenFilterDescriptor, public InxFulltextHub {
  KORVI_NX_ITEM(TnxTokenFilterHubDescriptor, TnxBaseTokenFilterDescriptor, new TnxTokenFilterHubDescriptor(a.Parent))
public:
  explicit TnxTokenFilterHubDescriptor(TnxDictionaryItem* aParent) : TnxBaseTokenFilterDescriptor(aParent) {}
  ~TnxTokenFilterHubDescriptor() override;

  std::int32_t TokenFilterCount() const { return tfhdTokenFilters.Count(); }
  // An empty name becomes "Default"; the class defaults to the wide character separator.
  TnxBaseTokenFilterDescriptor* AddTokenFilter(const std::string& aName, const TnxItemClass* aClass = nullptr);
  void RemoveTokenFilter(std::int32_t aIndex);
  void RemoveTokenFilter(TnxBaseTokenFilterDescriptor* aDescriptor);
  void RemoveTokenFilter(const std::string& aName);
  void Clear();
  TnxBaseTokenFilterDescriptor* tfhdGetTokenFilter(std::int32_t aInx) const { return tfhdTokenFilters.Item(aInx); }
  std::string tfhdGetTokenFilterName(std::int32_t aInx) const { return tfhdTokenFilters.Name(aInx); }
  std::int32_t GetTokenFilterFromName(const std::string& aName) const { return tfhdTokenFilters.IndexOf(aName); }

  std::string HubMemberName(const TnxDictionaryItem* aMember, std::int32_t aNumber) const override {
    return tfhdTokenFilters.NameOf(aMember, aNumber);
  }
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

private:
  TnxFulltextHubMembers<TnxBaseTokenFilterDescriptor> tfhdTokenFilters;
};

// Separators split the text into tokens; the distance is the position step counted at a separator.
class TnxBaseSeparatorTokenFilterDescriptor : public TnxBaseTokenFilterDescriptor {
  KORVI_NX_ITEM(TnxBaseSeparatorTokenFilterDescriptor, TnxBaseTokenFilterDescriptor, nullptr)
public:
  explicit TnxBaseSeparatorTokenFilterDescriptor(TnxDictionaryItem* aParent) : TnxBaseTokenFilterDescriptor(aParent) {}
  std::int32_t SeparatorDistance() const { return bstfsSeparatorDistance; }
  void SetSeparatorDistance(std::int32_t aValue);
  bool IsEqual(TnxDictionaryItem* aItem) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

private:
  std::int32_t bstfsSeparatorDistance = 1;
};

class TnxWideCharSeparatorTokenFilterDescriptor : public TnxBaseSeparatorTokenFilterDescriptor {
  KORVI_NX_ITEM(TnxWideCharSeparatorTokenFilterDescriptor, TnxBaseSeparatorTokenFilterDescriptor,
                new TnxWideCharSeparatorTokenFilterDescriptor(a.Parent))
public:
  explicit TnxWideCharSeparatorTokenFilterDescriptor(TnxDictionaryItem* aParent)
      : TnxBaseSeparatorTokenFilterDescriptor(aParent) {}
  char16_t SeparatorChar() const { return wcstfsSeparatorChar; }
  void SetSeparatorChar(char16_t aValue);
  bool IsEqual(TnxDictionaryItem* aItem) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

private:
  char16_t wcstfsSeparatorChar = u' ';
};

// Blanks, line and paragraph separators and punctuation (brackets, quotes and the other marks;
// not dashes or connectors, which stay inside words).
constexpr TnxCharacterCategories nxDefaultSeparatorCategories =
    nxCategory(ccSeparatorSpace) | nxCategory(ccSeparatorLine) | nxCategory(ccSeparatorParagraph) |
    nxCategory(ccPunctuationOpen) | nxCategory(ccPunctuationClose) | nxCategory(ccPunctuationInitialQuote) |
    nxCategory(ccPunctuationFinalQuote) | nxCategory(ccPunctuationOther) | nxCategory(ccSegmentSeparator) |
    nxCategory(ccWhiteSpace) | nxCategory(ccSpaceOther);

class TnxCategorySeparatorTokenFilterDescriptor : public TnxBaseSeparatorTokenFilterDescriptor {
  KORVI_NX_ITEM(TnxCategorySeparatorTokenFilterDescriptor, TnxBaseSeparatorTokenFilterDescriptor,
                new TnxCategorySeparatorTokenFilterDescriptor(a.Parent))
public:
  explicit TnxCategorySeparatorTokenFilterDescriptor(TnxDictionaryItem* aParent)
      : TnxBaseSeparatorTokenFilterDescriptor(aParent) {}
  TnxCharacterCategories SeparatorCategories() const { return cstfsSeparatorCategories; }
  void SetSeparatorCategories(TnxCharacterCategories aValue);
  bool IsEqual(TnxDictionaryItem* aItem) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

private:
  TnxCharacterCategories cstfsSeparatorCategories = nxDefaultSeparatorCategories;
};

// Tokens mapped with the locale mapping (LCMAP_* flags).
class TnxBaseLocaleMappingTokenFilterDescriptor : public TnxBaseTokenFilterDescriptor {
  KORVI_NX_ITEM(TnxBaseLocaleMappingTokenFilterDescriptor, TnxBaseTokenFilterDescriptor, nullptr)
public:
  explicit TnxBaseLocaleMappingTokenFilterDescriptor(TnxDictionaryItem* aParent)
      : TnxBaseTokenFilterDescriptor(aParent) {}
  virtual std::uint32_t Flags() const = 0;
  bool IsEqual(TnxDictionaryItem* aItem) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
};

class TnxLowercaseLocaleMappingTokenFilterDescriptor : public TnxBaseLocaleMappingTokenFilterDescriptor {
  KORVI_NX_ITEM(TnxLowercaseLocaleMappingTokenFilterDescriptor, TnxBaseLocaleMappingTokenFilterDescriptor,
                new TnxLowercaseLocaleMappingTokenFilterDescriptor(a.Parent))
public:
  using TnxBaseLocaleMappingTokenFilterDescriptor::TnxBaseLocaleMappingTokenFilterDescriptor;
  std::uint32_t Flags() const override { return LCMAP_LOWERCASE; }
};

class TnxUppercaseLocaleMappingTokenFilterDescriptor : public TnxBaseLocaleMappingTokenFilterDescriptor {
  KORVI_NX_ITEM(TnxUppercaseLocaleMappingTokenFilterDescriptor, TnxBaseLocaleMappingTokenFilterDescriptor,
                new TnxUppercaseLocaleMappingTokenFilterDescriptor(a.Parent))
public:
  using TnxBaseLocaleMappingTokenFilterDescriptor::TnxBaseLocaleMappingTokenFilterDescriptor;
  std::uint32_t Flags() const override { return LCMAP_UPPERCASE; }
};

class TnxCustomLocaleMappingTokenFilterDescriptor : public TnxBaseLocaleMappingTokenFilterDescriptor {
  KORVI_NX_ITEM(TnxCustomLocaleMappingTokenFilterDescriptor, TnxBaseLocaleMappingTokenFilterDescriptor,
                new TnxCustomLocaleMappingTokenFilterDescriptor(a.Parent))
public:
  using TnxBaseLocaleMappingTokenFilterDescriptor::TnxBaseLocaleMappingTokenFilterDescriptor;
  std::uint32_t Flags() const override { return clmtfdFlags; }
  void SetFlags(std::uint32_t aValue);
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

private:
  std::uint32_t clmtfdFlags = 0;
};

// Tokens folded with the string folding (MAP_* flags).
class TnxBaseFoldStringTokenFilterDescriptor : public TnxBaseTokenFilterDescriptor {
  KORVI_NX_ITEM(TnxBaseFoldStringTokenFilterDescriptor, TnxBaseTokenFilterDescriptor, nullptr)
public:
  explicit TnxBaseFoldStringTokenFilterDescriptor(TnxDictionaryItem* aParent) : TnxBaseTokenFilterDescriptor(aParent) {}
  virtual std::uint32_t Flags() const = 0;
  bool IsEqual(TnxDictionaryItem* aItem) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
};

class TnxPreComposeFoldStringTokenFilterDescriptor : public TnxBaseFoldStringTokenFilterDescriptor {
  KORVI_NX_ITEM(TnxPreComposeFoldStringTokenFilterDescriptor, TnxBaseFoldStringTokenFilterDescriptor,
                new TnxPreComposeFoldStringTokenFilterDescriptor(a.Parent))
public:
  using TnxBaseFoldStringTokenFilterDescriptor::TnxBaseFoldStringTokenFilterDescriptor;
  std::uint32_t Flags() const override { return 0x20; }  // MAP_PRECOMPOSED
};

class TnxDecomposeFoldStringTokenFilterDescriptor : public TnxBaseFoldStringTokenFilterDescriptor {
  KORVI_NX_ITEM(TnxDecomposeFoldStringTokenFilterDescriptor, TnxBaseFoldStringTokenFilterDescriptor,
                new TnxDecomposeFoldStringTokenFilterDescriptor(a.Parent))
public:
  using TnxBaseFoldStringTokenFilterDescriptor::TnxBaseFoldStringTokenFilterDescriptor;
  std::uint32_t Flags() const override { return 0x40; }  // MAP_COMPOSITE
};

class TnxCustomFoldStringTokenFilterDescriptor : public TnxBaseFoldStringTokenFilterDescriptor {
  KORVI_NX_ITEM(TnxCustomFoldStringTokenFilterDescriptor, TnxBaseFoldStringTokenFilterDescriptor,
                new TnxCustomFoldStringTokenFilterDescriptor(a.Parent))
public:
  using TnxBaseFoldStringTokenFilterDescriptor::TnxBaseFoldStringTokenFilterDescriptor;
  std::uint32_t Flags() const override { return cfstfdFlags; }
  void SetFlags(std::uint32_t aValue);
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

private:
  std::uint32_t cfstfdFlags = 0;
};

enum TnxStringReplaceKind : std::uint8_t { srkWhole, srkOne, srkAll };

struct TnxStringReplaceTokenFilterItem {
  std::string srtfiOldPattern;
  std::string srtfiNewPattern;
  TnxStringReplaceKind srtfiReplaceKind = srkWhole;
  bool srtfiIgnoreCase = false;
  friend bool operator==(const TnxStringReplaceTokenFilterItem&, const TnxStringReplaceTokenFilterItem&) = default;
};

// Ordered replacements applied to tokens. Access by index refuses a position outside the items.
class TnxStringReplaceTokenFilterDescriptor : public TnxBaseTokenFilterDescriptor {
  KORVI_NX_ITEM(TnxStringReplaceTokenFilterDescriptor, TnxBaseTokenFilterDescriptor,
                new TnxStringReplaceTokenFilterDescriptor(a.Parent))
public:
  explicit TnxStringReplaceTokenFilterDescriptor(TnxDictionaryItem* aParent) : TnxBaseTokenFilterDescriptor(aParent) {}

  std::int32_t ItemCount() const { return static_cast<std::int32_t>(srtfdItems.size()); }
  const std::vector<TnxStringReplaceTokenFilterItem>& Items() const { return srtfdItems; }
  std::int32_t AddItem(const std::string& aOldPattern, const std::string& aNewPattern, TnxStringReplaceKind aReplaceKind,
                       bool aIgnoreCase);
  void RemoveItem(std::int32_t aIndex);
  // Exchanges the items at the two positions.
  void MoveItem(std::int32_t aFrom, std::int32_t aTo);
  std::string srtfdGetOldPattern(std::int32_t aIndex) const;
  void srtfdSetOldPattern(std::int32_t aIndex, const std::string& aValue);
  std::string srtfdGetNewPattern(std::int32_t aIndex) const;
  void srtfdSetNewPattern(std::int32_t aIndex, const std::string& aValue);
  TnxStringReplaceKind srtfdGetReplaceKind(std::int32_t aIndex) const;
  void srtfdSetReplaceKind(std::int32_t aIndex, TnxStringReplaceKind aValue);
  bool srtfdGetIgnoreCase(std::int32_t aIndex) const;
  void srtfdSetIgnoreCase(std::int32_t aIndex, bool aValue);

  bool IsEqual(TnxDictionaryItem* aItem) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

private:
  void CheckIndex(std::int32_t aIndex) const;
  std::vector<TnxStringReplaceTokenFilterItem> srtfdItems;
};

// ---- Token extractors ------------------------------------------------------------------------------

class TnxBaseTokenExtractorDescriptor : public TnxBaseTokenSourceDescriptor {
  KORVI_NX_ITEM(TnxBaseTokenExtractorDescriptor, TnxBaseTokenSourceDescriptor, nullptr)
public:
  static TnxClassRegistry* GetList();
  explicit TnxBaseTokenExtractorDescriptor(TnxDictionaryItem* aParent);
  ~TnxBaseTokenExtractorDescriptor() override;

  // The filters applied to this extractor's tokens.
  TnxTokenFilterHubDescriptor* TokenFilterHub() const { return btedTokenFilterHub.get(); }
  std::int32_t TokenFilterCount() const { return btedTokenFilterHub->TokenFilterCount(); }
  TnxBaseTokenFilterDescriptor* AddTokenFilter(const std::string& aName, const TnxItemClass* aClass = nullptr);
  void RemoveTokenFilter(std::int32_t aIndex);
  void RemoveTokenFilter(TnxBaseTokenFilterDescriptor* aDescriptor);
  void RemoveTokenFilter(const std::string& aName);
  void ClearTokenFilter();
  // -1 answers the filter hub itself.
  TnxBaseTokenFilterDescriptor* btedGetTokenFilter(std::int32_t aInx) const;
  std::string btedGetTokenFilterName(std::int32_t aInx) const;

  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

private:
  std::unique_ptr<TnxTokenFilterHubDescriptor> btedTokenFilterHub;
};

// A group of extractors; being an extractor itself, hubs nest.
class TnxTokenExtractorHubDescriptor : public TnxBaseTokenExtractorDescriptor, public InxFulltextHub {
  KORVI_NX_ITEM(TnxTokenExtractorHubDescriptor, TnxBaseTokenExtractorDescriptor,
                new TnxTokenExtractorHubDescriptor(a.Parent))
public:
  explicit TnxTokenExtractorHubDescriptor(TnxDictionaryItem* aParent) : TnxBaseTokenExtractorDescriptor(aParent) {}
  ~TnxTokenExtractorHubDescriptor() override;

  std::int32_t TokenExtractorCount() const { return tehdTokenExtractors.Count(); }
  // The class defaults to the field extractor.
  TnxBaseTokenExtractorDescriptor* AddTokenExtractor(const std::string& aName, const TnxItemClass* aClass = nullptr);
  // An empty name (after trimming) takes the name of the table field.
  TnxFieldTokenExtractorDescriptor* AddFieldTokenExtractor(std::int32_t aFieldNumber, const std::string& aName = {},
                                                           const TnxItemClass* aClass = nullptr);
  TnxTokenExtractorHubDescriptor* AddTokenExtractorHub(const std::string& aName, const TnxItemClass* aClass = nullptr);
  void RemoveTokenExtractor(std::int32_t aIndex);
  void RemoveTokenExtractor(TnxBaseTokenExtractorDescriptor* aDescriptor);
  void RemoveTokenExtractor(const std::string& aName);
  void Clear();
  TnxBaseTokenExtractorDescriptor* tehdGetTokenExtractor(std::int32_t aInx) const { return tehdTokenExtractors.Item(aInx); }
  std::string tehdGetTokenExtractorName(std::int32_t aInx) const { return tehdTokenExtractors.Name(aInx); }
  std::int32_t GetTokenExtractorFromName(const std::string& aName) const { return tehdTokenExtractors.IndexOf(aName); }

  std::string HubMemberName(const TnxDictionaryItem* aMember, std::int32_t aNumber) const override {
    return tehdTokenExtractors.NameOf(aMember, aNumber);
  }
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

private:
  TnxFulltextHubMembers<TnxBaseTokenExtractorDescriptor> tehdTokenExtractors;
};

// The value of one table field is indexed; it follows the field when fields move.
class TnxFieldTokenExtractorDescriptor : public TnxBaseTokenExtractorDescriptor {
  KORVI_NX_ITEM(TnxFieldTokenExtractorDescriptor, TnxBaseTokenExtractorDescriptor,
                new TnxFieldTokenExtractorDescriptor(a.Parent))
public:
  explicit TnxFieldTokenExtractorDescriptor(TnxDictionaryItem* aParent);
  ~TnxFieldTokenExtractorDescriptor() override;

  std::int32_t FieldNumber() const { return ftedFieldNumber; }
  void SetFieldNumber(std::int32_t aValue);
  // The table's field of that number, nullptr for -1 or without table fields.
  TnxFieldDescriptor* Field();

  void FieldChanged(bool aBefore, std::int32_t aOldField, std::int32_t aNewField) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

private:
  std::int32_t ftedFieldNumber = -1;
};

}  // namespace korvi
