#pragma once
// Token indices of a full-text index, the storage handlers of their record sets and the keys of
// their B*-trees. A bit-array token index keeps a B*-tree of tokens (and optionally one of
// reversed tokens) in the full-text descriptor's indices descriptor "Fulltext$Indices" and the
// set of records of each token in a bit-array storage handler; a main-index token index uses one
// of the table's own indices whose key is a token key. The token key descriptors fix the key
// width; the token key engines (nxsdKeyEngine.h) compare the keys.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/nxsdFullTextTokenSources.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxTokenIndexHubDescriptorException, EnxBaseTokenIndexDescriptorException)
KORVI_NX_EXCEPTION(EnxBitArrayTokenIndexDescriptorException, EnxBaseTokenIndexDescriptorException)
KORVI_NX_EXCEPTION(EnxMainIndexTokenIndexDescriptorException, EnxBaseTokenIndexDescriptorException)
KORVI_NX_EXCEPTION(EnxSimpleBitArrayStorageHandlerDescriptorException, EnxBaseBitArrayStorageHandlerDescriptorException)
KORVI_NX_EXCEPTION(EnxBitArrayTokenKeyDescriptorException, EnxBaseKeyDescriptorException)
KORVI_NX_EXCEPTION(EnxMainIndexTokenKeyDescriptorException, EnxBaseKeyDescriptorException)

// The first client version that reads main-index token keys with the location.
constexpr std::uint32_t nxClientVersion20700 = 20700;

// The longest token a bit-array token index keeps, in UTF-16 code units.
constexpr std::int32_t nxMaxTokenSizeLimit = 1024;

// ---- Token keys ------------------------------------------------------------------------------------

// Segment number, token length and MaxTokenSize code units of token, then the field number when
// the index is per field.
class TnxBitArrayTokenKeyDescriptor : public TnxBaseKeyDescriptor {
  KORVI_NX_ITEM(TnxBitArrayTokenKeyDescriptor, TnxBaseKeyDescriptor, new TnxBitArrayTokenKeyDescriptor(a.Parent))
public:
  explicit TnxBitArrayTokenKeyDescriptor(TnxDictionaryItem* aParent) : TnxBaseKeyDescriptor(aParent) {}

  std::int32_t MaxTokenSize() const { return batkdMaxTokenSize; }
  void SetMaxTokenSize(std::int32_t aValue);
  bool PerFieldIndex() const { return batkdPerFieldIndex; }
  void SetPerFieldIndex(bool aValue);
  bool Reverse() const { return batkdReverse; }
  void SetReverse(bool aValue);
  std::uint32_t Locale() const { return batkdLocale; }
  void SetLocale(std::uint32_t aValue);
  std::uint32_t Flags() const { return batkdFlags; }
  void SetFlags(std::uint32_t aValue);

  // 0 for a token size no key can hold (below 1, or a key longer than 65535 bytes).
  std::uint32_t GetKeyLen() override;
  bool CanContainNulls() override { return false; }
  bool IsEqual(TnxDictionaryItem* aItem) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

private:
  std::int32_t batkdMaxTokenSize = 20;
  bool batkdPerFieldIndex = false;
  bool batkdReverse = false;
  std::uint32_t batkdLocale = 0;
  std::uint32_t batkdFlags = 0;
};

// Token length and MaxTokenSize code units of token, then the location when it is included.
class TnxMainIndexTokenKeyDescriptor : public TnxBaseKeyDescriptor {
  KORVI_NX_ITEM(TnxMainIndexTokenKeyDescriptor, TnxBaseKeyDescriptor, new TnxMainIndexTokenKeyDescriptor(a.Parent))
public:
  explicit TnxMainIndexTokenKeyDescriptor(TnxDictionaryItem* aParent) : TnxBaseKeyDescriptor(aParent) {}

  std::int32_t MaxTokenSize() const { return mitkdMaxTokenSize; }
  void SetMaxTokenSize(std::int32_t aValue);
  bool IncludeLocation() const { return mitkdIncludeLocation; }
  void SetIncludeLocation(bool aValue);
  std::uint32_t Locale() const { return mitkdLocale; }
  void SetLocale(std::uint32_t aValue);
  std::uint32_t Flags() const { return mitkdFlags; }
  void SetFlags(std::uint32_t aValue);

  // 0 for a token size no key can hold (below 1, or a key longer than 65535 bytes).
  std::uint32_t GetKeyLen() override;
  bool CanContainNulls() override { return false; }
  bool IsEqual(TnxDictionaryItem* aItem) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

private:
  std::int32_t mitkdMaxTokenSize = 20;
  bool mitkdIncludeLocation = false;
  std::uint32_t mitkdLocale = 0;
  std::uint32_t mitkdFlags = 0;
};

// ---- Storage handlers -------------------------------------------------------------------------------

class TnxBaseBitArrayStorageHandlerDescriptor : public TnxBaseFulltextIndexDictionaryItem {
  KORVI_NX_ITEM(TnxBaseBitArrayStorageHandlerDescriptor, TnxBaseFulltextIndexDictionaryItem, nullptr)
public:
  static TnxClassRegistry* GetList();
  explicit TnxBaseBitArrayStorageHandlerDescriptor(TnxDictionaryItem* aParent)
      : TnxBaseFulltextIndexDictionaryItem(aParent) {}
};

// Keeps the bit arrays as BLOBs of the full-text descriptor's BLOB descriptor.
class TnxSimpleBitArrayStorageHandlerDescriptor : public TnxBaseBitArrayStorageHandlerDescriptor {
  KORVI_NX_ITEM(TnxSimpleBitArrayStorageHandlerDescriptor, TnxBaseBitArrayStorageHandlerDescriptor,
                new TnxSimpleBitArrayStorageHandlerDescriptor(a.Parent))
public:
  using TnxBaseBitArrayStorageHandlerDescriptor::TnxBaseBitArrayStorageHandlerDescriptor;
  // Adds the default BLOB descriptor to the full-text descriptor when it has none.
  void CheckValid(bool aForBuild) override;
};

// ---- Token indices ----------------------------------------------------------------------------------

class TnxBaseTokenIndexDescriptor : public TnxNumberedFulltextIndexDictionaryItem {
  KORVI_NX_ITEM(TnxBaseTokenIndexDescriptor, TnxNumberedFulltextIndexDictionaryItem, nullptr)
public:
  static TnxClassRegistry* GetList();
  explicit TnxBaseTokenIndexDescriptor(TnxDictionaryItem* aParent);
  ~TnxBaseTokenIndexDescriptor() override;

  // The filters applied for this token index.
  TnxTokenFilterHubDescriptor* TokenFilterHub() const { return btidTokenFilterHub.get(); }
  std::int32_t TokenFilterCount() const { return btidTokenFilterHub->TokenFilterCount(); }
  TnxBaseTokenFilterDescriptor* AddTokenFilter(const std::string& aName, const TnxItemClass* aClass = nullptr);
  void RemoveTokenFilter(std::int32_t aIndex);
  void RemoveTokenFilter(TnxBaseTokenFilterDescriptor* aDescriptor);
  void RemoveTokenFilter(const std::string& aName);
  void ClearTokenFilter();
  // -1 answers the filter hub itself.
  TnxBaseTokenFilterDescriptor* btidGetTokenFilter(std::int32_t aInx) const;
  std::string btidGetTokenFilterName(std::int32_t aInx) const;

  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

private:
  std::unique_ptr<TnxTokenFilterHubDescriptor> btidTokenFilterHub;
};

class TnxTokenIndexHubDescriptor : public TnxBaseTokenIndexDescriptor, public InxFulltextHub {
  KORVI_NX_ITEM(TnxTokenIndexHubDescriptor, TnxBaseTokenIndexDescriptor, new TnxTokenIndexHubDescriptor(a.Parent))
public:
  explicit TnxTokenIndexHubDescriptor(TnxDictionaryItem* aParent) : TnxBaseTokenIndexDescriptor(aParent) {}
  ~TnxTokenIndexHubDescriptor() override;

  std::int32_t TokenIndexCount() const { return tihdTokenIndexes.Count(); }
  // An empty name becomes "Default"; the class defaults to the bit-array token index.
  TnxBaseTokenIndexDescriptor* AddTokenIndex(const std::string& aName, const TnxItemClass* aClass = nullptr);
  void RemoveTokenIndex(std::int32_t aIndex);
  void RemoveTokenIndex(TnxBaseTokenIndexDescriptor* aDescriptor);
  void RemoveTokenIndex(const std::string& aName);
  void Clear();
  TnxBaseTokenIndexDescriptor* tihdGetTokenIndex(std::int32_t aInx) const { return tihdTokenIndexes.Item(aInx); }
  std::string tihdGetTokenIndexName(std::int32_t aInx) const { return tihdTokenIndexes.Name(aInx); }
  std::int32_t GetTokenIndexFromName(const std::string& aName) const { return tihdTokenIndexes.IndexOf(aName); }

  std::string HubMemberName(const TnxDictionaryItem* aMember, std::int32_t aNumber) const override {
    return tihdTokenIndexes.NameOf(aMember, aNumber);
  }
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

private:
  TnxFulltextHubMembers<TnxBaseTokenIndexDescriptor> tihdTokenIndexes;
};

class TnxBitArrayTokenIndexDescriptor : public TnxBaseTokenIndexDescriptor {
  KORVI_NX_ITEM(TnxBitArrayTokenIndexDescriptor, TnxBaseTokenIndexDescriptor,
                new TnxBitArrayTokenIndexDescriptor(a.Parent))
public:
  explicit TnxBitArrayTokenIndexDescriptor(TnxDictionaryItem* aParent) : TnxBaseTokenIndexDescriptor(aParent) {}
  ~TnxBitArrayTokenIndexDescriptor() override;

  TnxBaseBitArrayStorageHandlerDescriptor* BitArrayStorageHandler() const { return batidBitArrayStorageHandler.get(); }
  TnxBaseBitArrayStorageHandlerDescriptor* AddBitArrayStorageHandler(const TnxItemClass* aClass = nullptr);
  void RemoveBitArrayStorageHandler();

  std::int32_t MaxTokenSize() const { return batidMaxTokenSize; }
  // Kept between 1 and 1024.
  void SetMaxTokenSize(std::int32_t aValue);
  bool PerFieldIndex() const { return batidPerFieldIndex; }
  void SetPerFieldIndex(bool aValue);
  bool PerLocationIndex() const { return batidPerLocationIndex; }
  void SetPerLocationIndex(bool aValue);
  bool SegmentIndex() const { return batidSegmentIndex; }
  void SetSegmentIndex(bool aValue);

  // The generated names of the B*-trees: full-text index name, "$", token index name, and
  // "$Reverse" for the reverse one.
  std::string IndexName() const;
  std::string ReverseIndexName() const;
  TnxIndexDescriptor* IndexDescriptor() const;
  TnxIndexDescriptor* ReverseIndexDescriptor() const;
  TnxIndexDescriptor* AddIndex(std::int32_t aFileNumber, const TnxItemClass* aKeyClass = nullptr,
                               const TnxItemClass* aIndexClass = nullptr);
  TnxIndexDescriptor* AddReverseIndex(std::int32_t aFileNumber, const TnxItemClass* aKeyClass = nullptr,
                                      const TnxItemClass* aIndexClass = nullptr);
  void RemoveIndex();
  void RemoveReverseIndex();

  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

private:
  TnxIndexDescriptor* AddTreeIndex(const std::string& aName, bool aReverse, std::int32_t aFileNumber,
                                   const TnxItemClass* aKeyClass, const TnxItemClass* aIndexClass);
  void RemoveTreeIndex(const std::string& aName);
  TnxIndexDescriptor* FindTreeIndex(const std::string& aName) const;
  // The locale and comparison flags the keys take from the locale this token index uses.
  void UsedLocaleAndFlags(std::uint32_t& aLocale, std::uint32_t& aFlags);
  void AdjustKey(TnxIndexDescriptor* aIndex, bool aReverse);

  std::unique_ptr<TnxBaseBitArrayStorageHandlerDescriptor> batidBitArrayStorageHandler;
  std::int32_t batidMaxTokenSize = 20;
  bool batidPerFieldIndex = false;
  bool batidPerLocationIndex = true;
  bool batidSegmentIndex = false;
};

class TnxMainIndexTokenIndexDescriptor : public TnxBaseTokenIndexDescriptor {
  KORVI_NX_ITEM(TnxMainIndexTokenIndexDescriptor, TnxBaseTokenIndexDescriptor,
                new TnxMainIndexTokenIndexDescriptor(a.Parent))
public:
  explicit TnxMainIndexTokenIndexDescriptor(TnxDictionaryItem* aParent);
  ~TnxMainIndexTokenIndexDescriptor() override;

  std::int32_t MainIndexNumber() const { return mitidMainIndexNumber; }
  void SetMainIndexNumber(std::int32_t aValue);
  bool IgnoreCase() const { return mitidIgnoreCase; }
  void SetIgnoreCase(bool aValue);
  TnxIndexDescriptor* MainIndex();

  void IndexChanged(bool aBefore, std::int32_t aOldIndex, std::int32_t aNewIndex) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

private:
  void ValidateMainIndexNumber(std::int32_t aNumber);
  std::int32_t mitidMainIndexNumber = -1;
  bool mitidIgnoreCase = true;
};

}  // namespace korvi
