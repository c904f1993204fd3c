#pragma once
// Full-text indexing of a table, as its data dictionary describes it. The custom descriptor
// "Fulltext" owns the table's full-text indices; each names the table index that identifies the
// records (its location index) and three hubs: the token extractors that say where text comes
// from, the token filters that cut and transform it, and the token indices that keep the tokens.
// The full-text descriptor also owns the BLOB descriptor and the indices descriptor in which the
// token indices keep their data.
//
// Every item below a full-text index writes, after the dictionary item header, one version
// integer per class level from the base class down, then that level's own values. The hubs,
// extractors, filters and token indices are in nxsdFullTextTokenSources.h and
// nxsdFullTextTokenIndices.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/nxsdCustomDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdLocaleDescriptors.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxFulltextDescriptorException, EnxBaseCustomDescriptorException)
KORVI_NX_EXCEPTION(EnxBaseFulltextDictionaryItemException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxFulltextIndexDescriptorException, EnxBaseFulltextDictionaryItemException)
KORVI_NX_EXCEPTION(EnxBaseFulltextIndexDictionaryItemException, EnxBaseFulltextDictionaryItemException)
KORVI_NX_EXCEPTION(EnxNumberedFulltextIndexDictionaryItemException, EnxBaseFulltextIndexDictionaryItemException)
KORVI_NX_EXCEPTION(EnxBaseTokenSourceDescriptorException, EnxNumberedFulltextIndexDictionaryItemException)
KORVI_NX_EXCEPTION(EnxBaseTokenIndexDescriptorException, EnxNumberedFulltextIndexDictionaryItemException)
KORVI_NX_EXCEPTION(EnxBaseBitArrayStorageHandlerDescriptorException, EnxBaseFulltextIndexDictionaryItemException)

class TnxFulltextDescriptor;
class TnxFulltextIndexDescriptor;
class TnxTokenIndicesDescriptor;
class TnxBaseTokenExtractorDescriptor;
class TnxTokenExtractorHubDescriptor;
class TnxFieldTokenExtractorDescriptor;
class TnxBaseTokenFilterDescriptor;
class TnxTokenFilterHubDescriptor;
class TnxBaseTokenIndexDescriptor;
class TnxTokenIndexHubDescriptor;

// A hub: it holds its members under names, and a member's number is its position.
class InxFulltextHub {
public:
  virtual ~InxFulltextHub() = default;
  // The name under which the hub holds aMember at position aNumber; empty when it does not.
  virtual std::string HubMemberName(const TnxDictionaryItem* aMember, std::int32_t aNumber) const = 0;
};

// ---- Common bases ---------------------------------------------------------------------------------

// Every full-text item may carry a locale of its own and otherwise uses its parent's.
class TnxBaseFulltextDictionaryItem : public TnxLocalizedDictionaryItem {
  KORVI_NX_ITEM(TnxBaseFulltextDictionaryItem, TnxLocalizedDictionaryItem, nullptr)
public:
  explicit TnxBaseFulltextDictionaryItem(TnxDictionaryItem* aParent) : TnxLocalizedDictionaryItem(aParent) {}

  // The full-text descriptor above the item, nullptr when there is none.
  TnxFulltextDescriptor* FulltextDescriptor() const;

  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
};

// The base of everything that lives inside one full-text index.
class TnxBaseFulltextIndexDictionaryItem : public TnxBaseFulltextDictionaryItem {
  KORVI_NX_ITEM(TnxBaseFulltextIndexDictionaryItem, TnxBaseFulltextDictionaryItem, nullptr)
public:
  explicit TnxBaseFulltextIndexDictionaryItem(TnxDictionaryItem* aParent) : TnxBaseFulltextDictionaryItem(aParent) {}

  // The full-text index above the item, nullptr when there is none.
  TnxFulltextIndexDescriptor* FulltextIndex() const;

  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
};

// An item held by a hub: its number is its position there.
class TnxNumberedFulltextIndexDictionaryItem : public TnxBaseFulltextIndexDictionaryItem {
  KORVI_NX_ITEM(TnxNumberedFulltextIndexDictionaryItem, TnxBaseFulltextIndexDictionaryItem, nullptr)
public:
  explicit TnxNumberedFulltextIndexDictionaryItem(TnxDictionaryItem* aParent)
      : TnxBaseFulltextIndexDictionaryItem(aParent) {}

  std::int32_t Number() const { return nfidiNumber; }
  // The name under which the hub above holds the item; empty when its parent is no hub.
  std::string Name() const;
  // Only the hub that holds the item numbers it.
  void nfidiSetNumber(std::int32_t aNumber) { nfidiNumber = aNumber; }

  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

protected:
  std::int32_t nfidiNumber = 0;
};

// ---- The members of a hub -------------------------------------------------------------------------

// Named, ordered members, each numbered with its position. The hub that holds them keeps the names
// unique without regard to case and passing the dictionary's identifier check.
template <class TMember>
class TnxFulltextHubMembers {
public:
  ~TnxFulltextHubMembers() { Clear(); }

  std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
  TMember* Item(std::int32_t aIndex) const {
    return aIndex >= 0 && aIndex < Count() ? FItems[static_cast<std::size_t>(aIndex)].second.get() : nullptr;
  }
  std::string Name(std::int32_t aIndex) const {
    return aIndex >= 0 && aIndex < Count() ? FItems[static_cast<std::size_t>(aIndex)].first : std::string();
  }
  // The name of aMember when it is held at aIndex, else empty.
  std::string NameOf(const TnxDictionaryItem* aMember, std::int32_t aIndex) const {
    TMember* m = Item(aIndex);
    return m && static_cast<const TnxDictionaryItem*>(m) == aMember ? Name(aIndex) : std::string();
  }
  std::int32_t IndexOf(const std::string& aName) const;
  std::int32_t IndexOf(const TnxDictionaryItem* aMember) const;
  // Appends an item made by aMake (which answers a new member), numbered with its position.
  template <class Make>
  TMember* Append(const std::string& aName, Make&& aMake) {
    FItems.emplace_back(aName, nullptr);
    try {
      FItems.back().second = aMake();
    } catch (...) {
      FItems.pop_back();
      throw;
    }
    FItems.back().second->nfidiSetNumber(Count() - 1);
    return FItems.back().second.get();
  }
  // Frees the member while it is still listed (its destructor may ask for its name), closes the
  // gap and renumbers the members after it. An index outside the list does nothing.
  void Remove(std::int32_t aIndex);
  // From the last to the first.
  void Clear() {
    while (!FItems.empty()) Remove(Count() - 1);
  }
  // Same count and members equal by position; names are not compared.
  bool Equal(const TnxFulltextHubMembers& aOther) const;

private:
  std::vector<std::pair<std::string, std::unique_ptr<TMember>>> FItems;
};

template <class TMember>
std::int32_t TnxFulltextHubMembers<TMember>::IndexOf(const std::string& aName) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (AnsiSameText(FItems[i].first, aName)) return static_cast<std::int32_t>(i);
  return -1;
}

template <class TMember>
std::int32_t TnxFulltextHubMembers<TMember>::IndexOf(const TnxDictionaryItem* aMember) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (aMember && FItems[i].second.get() == aMember) return static_cast<std::int32_t>(i);
  return -1;
}

template <class TMember>
void TnxFulltextHubMembers<TMember>::Remove(std::int32_t aIndex) {
  if (aIndex < 0 || aIndex >= Count()) return;
  auto pos = FItems.begin() + aIndex;
  std::unique_ptr<TMember> gone(pos->second.get());
  // The entry keeps pointing at the member while it is freed, so that it still finds its name.
  gone.reset();
  pos->second.release();
  FItems.erase(pos);
  for (std::size_t i = static_cast<std::size_t>(aIndex); i < FItems.size(); ++i)
    FItems[i].second->nfidiSetNumber(static_cast<std::int32_t>(i));
}

template <class TMember>
bool TnxFulltextHubMembers<TMember>::Equal(const TnxFulltextHubMembers& aOther) const {
  if (aOther.Count() != Count()) return false;
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (!FItems[i].second->IsEqual(aOther.FItems[i].second.get())) return false;
  return true;
}

// ---- The full-text index --------------------------------------------------------------------------

class TnxFulltextIndexDescriptor : public TnxBaseFulltextDictionaryItem {
  KORVI_NX_ITEM(TnxFulltextIndexDescriptor, TnxBaseFulltextDictionaryItem,
                new TnxFulltextIndexDescriptor(a.Parent, a.Number, a.Name))
public:
  static TnxClassRegistry* GetList();
  // A negative location index number takes the default location index; the number must then be
  // a valid location index of the table (10004).
  TnxFulltextIndexDescriptor(TnxDictionaryItem* aParent, std::int32_t aLocationIndexNumber, const std::string& aName);
  ~TnxFulltextIndexDescriptor() override;

  const std::string& Name() const { return fidName; }
  std::int32_t LocationIndexNumber() const { return fidLocationIndexNumber; }
  void SetLocationIndexNumber(std::int32_t aValue);
  TnxIndexDescriptor* LocationIndex();
  // The table's default index when it can locate records, else the first index that can; -1.
  std::int32_t DefaultLocationIndex();
  // Whether an index of the table can locate records: no duplicates for all values, and a
  // composite key of one Word32 or AutoInc field.
  static bool IsValidLocationIndex(TnxMainIndicesDescriptor* aIndices, std::int32_t aNumber);

  TnxTokenExtractorHubDescriptor* TokenExtractorHub() const { return fidTokenExtractorHub.get(); }
  TnxTokenFilterHubDescriptor* TokenFilterHub() const { return fidTokenFilterHub.get(); }
  TnxTokenIndexHubDescriptor* TokenIndexHub() const { return fidTokenIndexHub.get(); }
  std::int32_t TokenExtractorCount() const;
  std::int32_t TokenFilterCount() const;
  std::int32_t TokenIndexCount() const;

  TnxBaseTokenExtractorDescriptor* AddTokenExtractor(const std::string& aName, const TnxItemClass* aClass = nullptr);
  TnxFieldTokenExtractorDescriptor* AddFieldTokenExtractor(std::int32_t aFieldNumber, const std::string& aName = {},
                                                           const TnxItemClass* aClass = nullptr);
  TnxTokenExtractorHubDescriptor* AddTokenExtractorHub(const std::string& aName, const TnxItemClass* aClass = nullptr);
  void RemoveTokenExtractor(std::int32_t aIndex);
  void RemoveTokenExtractor(TnxBaseTokenExtractorDescriptor* aDescriptor);
  void RemoveTokenExtractor(const std::string& aName);
  void ClearTokenExtractor();
  // -1 answers the hub itself.
  TnxBaseTokenExtractorDescriptor* fidGetTokenExtractor(std::int32_t aInx) const;
  std::string fidGetTokenExtractorName(std::int32_t aInx) const;

  TnxBaseTokenFilterDescriptor* AddTokenFilter(const std::string& aName, const TnxItemClass* aClass = nullptr);
  void RemoveTokenFilter(std::int32_t aIndex);
  void RemoveTokenFilter(TnxBaseTokenFilterDescriptor* aDescriptor);
  void RemoveTokenFilter(const std::string& aName);
  void ClearTokenFilter();
  TnxBaseTokenFilterDescriptor* fidGetTokenFilter(std::int32_t aInx) const;
  std::string fidGetTokenFilterName(std::int32_t aInx) const;

  TnxBaseTokenIndexDescriptor* AddTokenIndex(const std::string& aName, const TnxItemClass* aClass = nullptr);
  void RemoveTokenIndex(std::int32_t aIndex);
  void RemoveTokenIndex(TnxBaseTokenIndexDescriptor* aDescriptor);
  void RemoveTokenIndex(const std::string& aName);
  void ClearTokenIndex();
  TnxBaseTokenIndexDescriptor* fidGetTokenIndex(std::int32_t aInx) const;
  std::string fidGetTokenIndexName(std::int32_t aInx) const;

  void IndexChanged(bool aBefore, std::int32_t aOldIndex, std::int32_t aNewIndex) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

private:
  friend class TnxFulltextDescriptor;
  void ValidateLocationIndex(std::int32_t aNumber);
  std::string fidName;
  std::int32_t fidLocationIndexNumber = -1;
  std::unique_ptr<TnxTokenExtractorHubDescriptor> fidTokenExtractorHub;
  std::unique_ptr<TnxTokenFilterHubDescriptor> fidTokenFilterHub;
  std::unique_ptr<TnxTokenIndexHubDescriptor> fidTokenIndexHub;
};

// ---- The indices descriptor of the token indices --------------------------------------------------

class TnxTokenIndicesDescriptor : public TnxBaseIndicesDescriptor {
  KORVI_NX_ITEM(TnxTokenIndicesDescriptor, TnxBaseIndicesDescriptor,
                new TnxTokenIndicesDescriptor(a.Parent, a.HeaderSection))
public:
  TnxTokenIndicesDescriptor(TnxDictionaryItem* aParent, const std::string& aHeaderSection)
      : TnxBaseIndicesDescriptor(aParent, aHeaderSection) {}
};

// ---- The full-text descriptor ---------------------------------------------------------------------

class TnxFulltextDescriptor : public TnxBaseCustomDescriptor {
  KORVI_NX_ITEM(TnxFulltextDescriptor, TnxBaseCustomDescriptor, new TnxFulltextDescriptor(a.Parent, a.Name))
public:
  static constexpr const char* DescriptorName = "Fulltext";
  static constexpr const char* BlobDescriptorName = "Fulltext$Blob";
  static constexpr const char* IndicesDescriptorName = "Fulltext$Indices";

  TnxFulltextDescriptor(TnxDictionaryItem* aParent, const std::string& aName) : TnxBaseCustomDescriptor(aParent, aName) {}
  ~TnxFulltextDescriptor() override;

  std::int32_t FulltextIndexCount() const { return static_cast<std::int32_t>(ftdFulltextIndices.size()); }
  TnxFulltextIndexDescriptor* FulltextIndex(std::int32_t aIndex) const {
    return ftdFulltextIndices.at(static_cast<std::size_t>(aIndex)).get();
  }
  std::int32_t GetFulltextIndexFromName(const std::string& aName) const;
  TnxBaseBlobDescriptor* BlobDescriptor() const { return ftdBlobDescriptor.get(); }
  TnxTokenIndicesDescriptor* IndicesDescriptor() const { return ftdIndicesDescriptor.get(); }
  TnxTokenIndicesDescriptor* ForceIndicesDescriptor();

  // An empty name becomes "Default"; a name present already raises 10009.
  TnxFulltextIndexDescriptor* AddFulltextIndex(const std::string& aName, const TnxItemClass* aClass = nullptr,
                                               std::int32_t aLocationIndexNumber = -1);
  void RemoveFulltextIndex(TnxFulltextIndexDescriptor* aDescriptor);
  void RemoveFulltextIndex(std::int32_t aIndex);
  void RemoveFulltextIndex(const std::string& aName);
  TnxBaseBlobDescriptor* AddBlobDescriptor(const TnxItemClass* aClass = nullptr);
  void RemoveBlobDescriptor();
  TnxTokenIndicesDescriptor* AddIndicesDescriptor(const TnxItemClass* aClass = nullptr);
  void RemoveIndicesDescriptor();

  bool FindRelatedDescriptorOfType(const TnxClass& aType, TnxDictionaryItem*& aDescriptor,
                                   TnxDictionaryItem* aFrom) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

private:
  void Clear();
  std::vector<std::unique_ptr<TnxFulltextIndexDescriptor>> ftdFulltextIndices;
  std::unique_ptr<TnxBaseBlobDescriptor> ftdBlobDescriptor;
  std::unique_ptr<TnxTokenIndicesDescriptor> ftdIndicesDescriptor;
};

// ---- Shared by the full-text units -----------------------------------------------------------------

namespace nxfulltext {

// The dictionary's identifier check; a refused name raises E with aCode and the check's message.
template <class E>
void CheckIdent(const std::string& aName, TnxErrorCode aCode) {
  if (nxCheckIdentifier(aName, aCode, false, true) != 0) throw E(aCode);
}

template <class E>
[[noreturn]] void RaiseIncompatible() {
  throw E(DBIERR_NX_INCOMPATIBLESTREAM);
}

// Reads a layout version and refuses any other than aVersion with E and 15498.
template <class E>
void ExpectVersion(TnxReader& aReader, std::int32_t aVersion) {
  if (aReader.ReadInteger() != aVersion) RaiseIncompatible<E>();
}

// A class reference of a family that makes items of kind T; nullptr when there is none.
template <class T>
const TnxItemClass* FindClassOfKind(TnxClassRegistry* aList, const std::string& aName) {
  const TnxItemClass* c = nxFindItemClass(aList, aName);
  if (!c || !c->Make || !c->Info->InheritsFrom(T::StaticClass())) return nullptr;
  return c;
}

// Refuses a class given by a caller that does not make items of kind T.
template <class T>
void CheckClassKind(const TnxItemClass& aClass) {
  if (!aClass.Make || !aClass.Info->InheritsFrom(T::StaticClass()))
    throw EnxDictionaryItemException(DBIERR_INVALIDPARAM, Format("%s is not a %s", aClass.Name(), T::StaticClass().Name));
}

// Makes an item of a class reference as a T.
template <class T>
std::unique_ptr<T> MakeItem(const TnxItemClass& aClass, const TnxItemArgs& aArgs) {
  CheckClassKind<T>(aClass);
  std::unique_ptr<TnxDictionaryItem> item(aClass.Create(aArgs));
  T* t = dynamic_cast<T*>(item.get());
  if (!t) throw EnxDictionaryItemException(DBIERR_INVALIDPARAM, Format("%s is not a %s", aClass.Name(), T::StaticClass().Name));
  item.release();
  return std::unique_ptr<T>(t);
}

// Adds a member to a hub: identifier check (10068), unique name (10009), made with the hub as
// parent and numbered with its position.
template <class E, class TMember>
TMember* AddHubMember(TnxDictionaryItem* aHub, TnxFulltextHubMembers<TMember>& aMembers, const std::string& aName,
                      const TnxItemClass& aClass) {
  CheckIdent<E>(aName, 10068);
  if (aMembers.IndexOf(aName) >= 0) throw E(10009);
  CheckClassKind<TMember>(aClass);
  return aMembers.Append(aName, [&] {
    TnxItemArgs a;
    a.Parent = aHub;
    return MakeItem<TMember>(aClass, a);
  });
}

// The members' names pass the identifier check (10068 with E), then each member's own check.
template <class E, class TMember>
void CheckHubMembers(const TnxFulltextHubMembers<TMember>& aMembers, bool aForBuild) {
  for (std::int32_t i = 0; i < aMembers.Count(); ++i) {
    CheckIdent<E>(aMembers.Name(i), 10068);
    aMembers.Item(i)->CheckValid(aForBuild);
  }
}

// List start; per member its name, class name and stream; list end.
template <class TMember>
void WriteHubMembers(TnxWriter& aWriter, const TnxFulltextHubMembers<TMember>& aMembers, std::uint32_t aClientVersion) {
  aWriter.WriteListBegin();
  for (std::int32_t i = 0; i < aMembers.Count(); ++i) {
    aWriter.WriteString(aMembers.Name(i));
    aWriter.WriteString(aMembers.Item(i)->ClassName());
    aMembers.Item(i)->SaveToWriter(aWriter, aClientVersion);
  }
  aWriter.WriteListEnd();
}

// Counts the nesting of hubs read on this thread: a stream cannot nest them without end.
class TnxHubReadDepth {
public:
  explicit TnxHubReadDepth(const std::function<void()>& aRefuse);
  ~TnxHubReadDepth();
  TnxHubReadDepth(const TnxHubReadDepth&) = delete;
  TnxHubReadDepth& operator=(const TnxHubReadDepth&) = delete;
};

// Reads a hub's list: each member's class is looked up in aList (an unknown one raises E with
// 15499 naming aWord and the member), aAdd adds it under its name and it reads its own stream.
template <class E, class TMember, class Add>
void ReadHubMembers(TnxReader& aReader, TnxClassRegistry* aList, const char* aWord, Add&& aAdd) {
  TnxHubReadDepth depth([] { RaiseIncompatible<E>(); });
  aReader.ReadListBegin();
  while (!aReader.EndOfList()) {
    std::string name = aReader.ReadString();
    std::string className = aReader.ReadString();
    const TnxItemClass* c = FindClassOfKind<TMember>(aList, className);
    if (!c) throw E(DBIERR_NX_UNSUPPORTEDDESCRIPTOR, Format("%s class is not supported: %s", aWord, name));
    TMember* m = aAdd(name, c);
    m->LoadFromReader(aReader);
  }
  aReader.ReadListEnd();
}

}  // namespace nxfulltext

// The table's custom descriptor "Fulltext" as aClass (TnxFulltextDescriptor by default; a
// descriptor of another class raises the class-cast error); nullptr when the table has none.
TnxFulltextDescriptor* nxFindFulltextDescriptor(TnxBaseTableDescriptor* aTableDescriptor,
                                                const TnxItemClass* aClass = nullptr);
// The table's full-text descriptor, added first when it has none.
TnxFulltextDescriptor* nxEnsureFulltextDescriptor(TnxBaseTableDescriptor* aTableDescriptor);

// Registers the full-text classes with their families (done at start-up; safe to call again).
void nxRegisterFulltextClasses();

}  // namespace korvi
