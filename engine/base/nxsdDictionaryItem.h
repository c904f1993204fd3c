#pragma once
// The item every descriptor of the data dictionary derives from: its place in the descriptor tree,
// identifier, constraint name, stream form and the notifications of the numbered lists (fields,
// files, indices) it listens to; with the class references that make items by class name and the
// interfaces through which filters, key engines and SQL read the fields of a record.
//
// Ownership follows the tree: every descriptor belongs to the descriptor that created it and is
// freed by it. Items that keep the number of a field, file or index listen to the list that
// numbers them and follow every insertion, move and removal.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxllComponent.h"
#include "engine/base/nxllException.h"
#include "engine/base/nxllRegisterable.h"
#include "engine/base/nxllStreams.h"
#include "engine/base/nxllUtils.h"
#include "engine/base/nxsdDictionaryTypes.h"
#include "engine/base/nxsdFieldTypes.h"
#include "rtl/Variant.h"

namespace korvi {

// ---- Exceptions ---------------------------------------------------------------------------------

KORVI_NX_EXCEPTION(EnxBaseDictionaryException, EnxBaseException)
KORVI_NX_EXCEPTION(EnxDictionaryItemException, EnxBaseDictionaryException)

// ---- Classes of dictionary items ---------------------------------------------------------------

// Everything a descriptor's constructor may be given. A class reference makes an item from the
// values its class needs (the engine's virtual constructors).
struct TnxItemArgs {
  TnxDictionaryItem* Parent = nullptr;
  std::string Name;  // field, index, table, custom descriptor or validation name; file extension
  std::string Desc;
  TnxFieldType FieldType = nxtBoolean;
  std::int32_t Units = 0;
  std::int32_t DecPl = 0;
  bool Required = false;
  std::int32_t Number = 0;  // file number of an index, field number of a key field
  std::string HeaderSection;
  const struct TnxItemClass* SubClass = nullptr;  // key class of an index
};

// A class reference of the dictionary: the class record and how to make an instance.
struct TnxItemClass {
  const TnxClass* Info;
  TnxDictionaryItem* (*Make)(const TnxItemArgs& a);
  const char* Name() const { return Info->Name; }
  bool InheritsFrom(const TnxItemClass& aOther) const { return Info->InheritsFrom(*aOther.Info); }
  TnxDictionaryItem* Create(const TnxItemArgs& a) const;
};

// Declares the class record and the class reference of a dictionary class; MakeExpr builds an
// instance from the TnxItemArgs `a` (nullptr for abstract classes).
#define KORVI_NX_ITEM(Cls, ParentCls, MakeExpr)                                                      \
  KORVI_NX_CLASS(Cls, ParentCls)                                                                     \
public:                                                                                              \
  static const ::korvi::TnxItemClass& ItemClass() {                                                  \
    static const ::korvi::TnxItemClass c{&Cls::StaticClass(),                                        \
                                         [](const ::korvi::TnxItemArgs& a) -> ::korvi::TnxDictionaryItem* { \
                                           (void)a;                                                  \
                                           return MakeExpr;                                          \
                                         }};                                                         \
    return c;                                                                                        \
  }

// Registration of dictionary classes in a family's registry, and the look-up of a class name
// read from a stream (nullptr when the family has no such class).
void nxRegisterItemClass(TnxClassRegistry* aList, const TnxItemClass& aClass, const std::string& aName = {});
void nxUnregisterItemClass(TnxClassRegistry* aList, const TnxItemClass& aClass);
const TnxItemClass* nxFindItemClass(TnxClassRegistry* aList, const std::string& aName);
// Makes sure the dictionary's classes are registered (done at start-up; safe to call again).
void nxRegisterDictionaryClasses();

// ---- Record-layout interfaces -------------------------------------------------------------------

// A field as filters, key engines and SQL see it.
class InxFieldDescriptor {
public:
  virtual ~InxFieldDescriptor() = default;
  virtual std::string GetName() const = 0;
  virtual TnxFieldType GetFieldType() const = 0;
  virtual std::int32_t GetUnits() const = 0;
  virtual std::int32_t GetDecPl() const = 0;
  virtual TnxLocaleDescriptor* GetUsedLocaleDescriptor() const = 0;
  virtual std::uint16_t GetUsedStorageCodePage() const = 0;
};

class TnxFieldsDescriptor;

// Something that reads single fields out of a buffer: a record layout or a key engine.
class InxFieldsSource {
public:
  virtual ~InxFieldsSource() = default;
  // False when the field is out of range. With aData nil the field is null. For ShortString the
  // size is the length byte and the value pointer skips it. A non-empty aName may pick the field
  // by name where the source supports it.
  virtual bool GetFieldForFilter(std::int32_t aField, const std::string& aName, const std::uint8_t* aData,
                                 std::uint16_t& aType, std::uint16_t& aSize, bool& aIsNull,
                                 const std::uint8_t*& aValue, std::uint16_t& aCodePage) = 0;
  virtual TVariant fsdGetFieldByIndexAsVariant(const std::uint8_t* aData, std::int32_t aField) = 0;
  virtual std::int32_t GetFieldFromName(const std::string& aName) = 0;
  virtual std::int32_t GetFieldCount() = 0;
  virtual InxFieldDescriptor* GetFieldDescriptor(std::int32_t aField) = 0;
  virtual bool SupportsBlobs() { return false; }
  virtual std::int32_t FieldsOffset() { return 0; }
  // The record layout GetFieldForFilter reads from, when the source reads its fields straight out
  // of record buffers of that layout and nothing else (nil otherwise): a filter evaluated at every
  // record then finds each field's place once instead of asking for it at every record.
  virtual TnxFieldsDescriptor* FilterRecordLayout() { return nullptr; }
};

// ---- TnxDictionaryItem --------------------------------------------------------------------------

// Marks the construction of the item at the top of a dictionary tree.
struct TnxRootTag {};

using TnxDictionaryItemIterator = std::function<TnxIteratorResult(TnxDictionaryItem* aItem, void* aCookie)>;

class TnxDictionaryItem : public TnxBaseRegisterableDescriptor {
  KORVI_NX_ITEM(TnxDictionaryItem, TnxBaseRegisterableDescriptor, nullptr)
public:
  explicit TnxDictionaryItem(TnxDictionaryItem* aParent);
  ~TnxDictionaryItem() override;
  TnxDictionaryItem(const TnxDictionaryItem&) = delete;
  TnxDictionaryItem& operator=(const TnxDictionaryItem&) = delete;

  TnxDictionaryItem* Owner() const { return diParent; }
  // The data dictionary at the top of the tree, nullptr when there is none.
  TnxDataDictionary* Dictionary() const;

  std::vector<std::string>& CustomStrings();
  void SetCustomStrings(const std::vector<std::string>* aStrings);
  bool HasCustomStrings() const { return diCustomStrings && !diCustomStrings->empty(); }
  std::int32_t ID() const { return diID; }
  const std::string& ConstraintName() const { return diConstraintName; }
  void SetConstraintName(const std::string& aValue) { PutConstraintName(aValue); }
  bool CacheActive() const { return diCacheActive; }

  virtual void CheckReadOnly();
  virtual void ActivateCache();
  virtual void DeactivateCache();
  virtual void AddChild(TnxDictionaryItem* aItem);
  virtual void RemoveChild(TnxDictionaryItem* aItem);
  virtual void RegisterConstraintName(TnxDictionaryItem* aItem, const std::string& aName);
  virtual void UnregisterConstraintName(TnxDictionaryItem* aItem, const std::string& aName);
  virtual void FieldChanged(bool aBefore, std::int32_t aOldField, std::int32_t aNewField) {}
  virtual void FileChanged(bool aBefore, std::int32_t aOldFile, std::int32_t aNewFile) {}
  virtual void IndexChanged(bool aBefore, std::int32_t aOldIndex, std::int32_t aNewIndex) {}
  virtual bool SameClassAs(const TnxDictionaryItem& aItem) const { return &aItem.ClassType() == &ClassType(); }
  virtual bool NeedsPack() { return false; }
  virtual bool FindRelatedDescriptorOfType(const TnxClass& aType, TnxDictionaryItem*& aDescriptor,
                                           TnxDictionaryItem* aFrom);
  virtual void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion);
  virtual void LoadFromReader(TnxReader& aReader);
  virtual void CheckValid(bool aForBuild) {}
  virtual bool IsEqual(TnxDictionaryItem* aItem);
  virtual bool References(TnxDictionaryItem* aItem) { return false; }
  // A deep copy from an item of exactly this class through the stream form (the identifier stays).
  virtual void Assign(TnxDictionaryItem* aSource);

  bool FindParentOfType(const TnxClass& aType, TnxDictionaryItem*& aParent) const;
  TnxDictionaryItem* GetParentOfType(const TnxClass& aType) const;
  TnxDictionaryItem* GetRelatedDescriptorOfType(const TnxClass& aType);
  template <class T>
  T* FindParent() const {
    TnxDictionaryItem* p = nullptr;
    return FindParentOfType(T::StaticClass(), p) ? dynamic_cast<T*>(p) : nullptr;
  }
  // The related descriptor of a class, nullptr when none.
  template <class T>
  T* Related() {
    TnxDictionaryItem* d = nullptr;
    return FindRelatedDescriptorOfType(T::StaticClass(), d, nullptr) ? dynamic_cast<T*>(d) : nullptr;
  }
  bool RequiresPack();
  TnxIteratorResult IterateReferencing(const TnxDictionaryItemIterator& aIterator, void* aCookie,
                                       TnxDictionaryItem* aItem, bool aRecursive);

  void RegisterFieldChangeNotify();
  void UnregisterFieldChangeNotify();
  void RegisterFileChangeNotify();
  void UnregisterFileChangeNotify();
  void RegisterIndexChangeNotify();
  void UnregisterIndexChangeNotify();

  // The numbering rule a listener applies to a number it holds after a change.
  static std::int32_t nxFollowNumber(std::int32_t aNumber, std::int32_t aOld, std::int32_t aNew);

  // Used by the lists that send notifications: they forget listeners that go and listeners
  // forget lists that go.
  void ForgetNotifySource(TnxDictionaryItem* aSource);

protected:
  explicit TnxDictionaryItem(TnxRootTag);
  void PutConstraintName(const std::string& aValue);
  // True while an Assign copies into an item on this thread (identifiers are kept then).
  static bool nxAssignInProgress();

  TnxDictionaryItem* diParent;
  std::vector<TnxDictionaryItem*> diChilds;
  std::unique_ptr<std::vector<std::string>> diCustomStrings;
  std::int32_t diID = 0;
  std::string diConstraintName;
  bool diCacheActive = false;

private:
  friend class TnxDataDictionary;
  TnxDictionaryItem* diRoot = nullptr;  // the data dictionary at the top, when there is one
  std::int32_t diRootCurrentID = 0;    // the identifier counter, kept by the dictionary itself
  TnxFieldsDescriptor* diFieldSource = nullptr;
  TnxFilesDescriptor* diFileSource = nullptr;
  TnxBaseIndicesDescriptor* diIndexSource = nullptr;
};

// Both nil, or both present and equal.
bool nxDescriptorsEqual(TnxDictionaryItem* a, TnxDictionaryItem* b);

// Listeners of a numbered list (fields, files, indices).
class TnxChangeNotifyList {
public:
  void Add(TnxDictionaryItem* aItem);
  void Remove(TnxDictionaryItem* aItem);
  std::size_t Count() const { return FItems.size(); }
  TnxDictionaryItem* Item(std::size_t i) const { return FItems[i]; }
  const std::vector<TnxDictionaryItem*>& Items() const { return FItems; }
  // Tells every listener that the list goes.
  void Detach(TnxDictionaryItem* aSource);

private:
  std::vector<TnxDictionaryItem*> FItems;
};

}  // namespace korvi
