#pragma once
// The data dictionary: the description of a table as a tree of descriptors (files, locale,
// fields with their default values and validations, record layout, keys, indices, storage
// engines, custom descriptors, nested tables) with the dictionary stream in which every table
// file stores it and every client receives it, written for the client's version.
//
// Ownership follows the tree: every descriptor belongs to the descriptor that created it and is
// freed by it. Items that keep the number of a field, file or index listen to the list that
// numbers them and follow every insertion, move and removal.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxllComponent.h"
#include "engine/base/nxllException.h"
#include "engine/base/nxllRegisterable.h"
#include "engine/base/nxllStreams.h"
#include "engine/base/nxllUtils.h"
#include "engine/base/nxsdFieldTypes.h"
#include "rtl/StringList.h"
#include "rtl/Variant.h"

namespace korvi {

// ---- Versions and switches ----------------------------------------------------------------------

// Client versions that change the stream forms.
constexpr std::uint32_t nxClientVersion20000 = 20000;  // below: legacy layout, older item forms
constexpr std::uint32_t nxClientVersion20400 = 20400;  // below: no unique-null indices
constexpr std::uint32_t nxClientVersion30900 = 30900;  // below: dictionary version 3 at most

// The switch Disable30900LocaleFixes: taken from the command line on first use; tests set it.
bool nxDisable30900LocaleFixes();
void nxSetDisable30900LocaleFixes(bool aValue);
// Whether new dictionaries compare and key wide strings by byte order (true unless the switch).
bool nxDefaultUseByteOrderForWideString();

// The system default locale: the Czech locale of the machine the engine serves.
constexpr std::uint32_t nxSystemDefaultLocale = 1029;
// The Windows default-locale conversion: the neutral default identifiers become the system
// default locale; every other value is kept.
std::uint32_t nxConvertDefaultLocale(std::uint32_t aLocale);

// The field number of a key field that belongs to a field directly (a validation's key field).
constexpr std::int32_t nxOwningFieldNumber = INT32_MIN;

// ---- Enumerations -------------------------------------------------------------------------------

enum TnxBlockSizeAll : std::uint8_t { nxbs4k, nxbs8k, nxbs16k, nxbs32k, nxbs64k, nxbs4M };
using TnxBlockSize = TnxBlockSizeAll;
std::uint32_t nxBlockSizeBytes(TnxBlockSize aBlockSize);

enum TnxApplyAt : std::uint8_t { aaServer, aaClient };
using TnxApplyAtSet = std::uint8_t;
constexpr TnxApplyAtSet nxApplyAtBit(TnxApplyAt a) { return static_cast<TnxApplyAtSet>(1u << a); }
constexpr TnxApplyAtSet nxApplyAtBoth = nxApplyAtBit(aaServer) | nxApplyAtBit(aaClient);
constexpr bool nxInApplyAt(TnxApplyAtSet s, TnxApplyAt a) { return (s & nxApplyAtBit(a)) != 0; }

enum TnxIndexDups : std::uint8_t { idNone, idNull, idAll };
enum TnxNullBehaviour : std::uint8_t { nbTop, nbBottom, nbAsAscend, nbFilterNull, nbFilterNonNull };
const char* nxNullBehaviourName(TnxNullBehaviour a);
bool nxNullBehaviourFromName(const std::string& aName, TnxNullBehaviour& aValue);

enum TnxIteratorResult : std::uint8_t { irContinue, irStop };

// ---- Exceptions ---------------------------------------------------------------------------------

KORVI_NX_EXCEPTION(EnxBaseDictionaryException, EnxBaseException)
KORVI_NX_EXCEPTION(EnxDictionaryItemException, EnxBaseDictionaryException)
KORVI_NX_EXCEPTION(EnxFileDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxFilesDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxLocaleDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxLocaleizedDictionaryItemException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxBaseDefaultValueDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxConstDefaultValueDescriptorException, EnxBaseDefaultValueDescriptorException)
KORVI_NX_EXCEPTION(EnxFieldDescriptorException, EnxLocaleizedDictionaryItemException)
KORVI_NX_EXCEPTION(EnxFieldsDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxBaseKeyDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxRefKeyDescriptorException, EnxBaseKeyDescriptorException)
KORVI_NX_EXCEPTION(EnxCompKeyDescriptorException, EnxBaseKeyDescriptorException)
KORVI_NX_EXCEPTION(EnxNoNullCompKeyDescriptorException, EnxCompKeyDescriptorException)
KORVI_NX_EXCEPTION(EnxKeyFieldDescriptorException, EnxLocaleizedDictionaryItemException)
KORVI_NX_EXCEPTION(EnxTextKeyFieldDescriptorException, EnxKeyFieldDescriptorException)
KORVI_NX_EXCEPTION(EnxExtTextKeyFieldDescriptorException, EnxTextKeyFieldDescriptorException)
KORVI_NX_EXCEPTION(EnxIndexDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxBaseBlockHeapDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxBaseHeapDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxBaseRecordDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxHeapRecordDescriptorException, EnxBaseRecordDescriptorException)
KORVI_NX_EXCEPTION(EnxBaseRecordCompressionDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxBaseBlobDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxHeapBlobDescriptorException, EnxBaseBlobDescriptorException)
KORVI_NX_EXCEPTION(EnxBaseAutoIncDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxAdvAutoIncDescriptorException, EnxBaseAutoIncDescriptorException)
KORVI_NX_EXCEPTION(EnxBaseStreamDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxBaseIndicesDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxMainIndicesDescriptorException, EnxBaseIndicesDescriptorException)
KORVI_NX_EXCEPTION(EnxBaseFieldValidationDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxMinMaxValidationDescriptorException, EnxBaseFieldValidationDescriptorException)
KORVI_NX_EXCEPTION(EnxNoChangeValidationDescriptorException, EnxBaseFieldValidationDescriptorException)
KORVI_NX_EXCEPTION(EnxSqlCheckValidationDescriptorException, EnxBaseFieldValidationDescriptorException)
KORVI_NX_EXCEPTION(EnxFieldValidationsDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxBaseCustomDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxCustomDescsDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxTablesDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxBaseTableDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxNestedTableDescriptorException, EnxBaseTableDescriptorException)
KORVI_NX_EXCEPTION(EnxDataDictionaryException, EnxDictionaryItemException)

// ---- Classes of dictionary items ---------------------------------------------------------------

class TnxDictionaryItem;
class TnxDataDictionary;
class TnxBaseTableDescriptor;
class TnxFieldsDescriptor;
class TnxFilesDescriptor;
class TnxFieldDescriptor;
class TnxLocaleDescriptor;
class TnxMainIndicesDescriptor;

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
};

// ---- TnxDictionaryItem --------------------------------------------------------------------------

class TnxBaseIndicesDescriptor;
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

// ---- Files --------------------------------------------------------------------------------------

class TnxFileDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxFileDescriptor, TnxDictionaryItem, new TnxFileDescriptor(a.Parent, a.Name))
public:
  static TnxClassRegistry* GetList();
  TnxFileDescriptor(TnxDictionaryItem* aParent, const std::string& aExtension);

  const std::string& Extension() const { return fdExtension; }
  const std::string& Desc() const { return fdDesc; }
  void SetDesc(const std::string& v) { fdDesc = v; }
  TnxBlockSize BlockSize() const { return fdBlockSize; }
  void SetBlockSize(TnxBlockSize aValue);
  std::uint32_t BlockSizeBytes() const { return nxBlockSizeBytes(fdBlockSize); }
  void SetBlockSizeBytes(std::uint32_t aValue);
  std::uint32_t UsableBlockSize();
  std::int32_t InitialSize() const { return fdInitialSize; }
  void SetInitialSize(std::int32_t v) { fdInitialSize = v; }
  std::int32_t GrowSize() const { return fdGrowSize; }
  void SetGrowSize(std::int32_t v) { fdGrowSize = v; }
  std::int32_t Number() const { return fdNumber; }

  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  friend class TnxFilesDescriptor;
  friend class TnxDataDictionary;
  std::string fdExtension;
  std::string fdDesc;
  TnxBlockSize fdBlockSize = nxbs4k;
  std::int32_t fdInitialSize = 4;
  std::int32_t fdGrowSize = 1;
  std::int32_t fdNumber = 0;
};

class TnxFilesDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxFilesDescriptor, TnxDictionaryItem, new TnxFilesDescriptor(a.Parent))
public:
  static TnxClassRegistry* GetList();
  explicit TnxFilesDescriptor(TnxDictionaryItem* aParent);
  ~TnxFilesDescriptor() override;

  std::int32_t FileCount() const { return static_cast<std::int32_t>(FFiles.size()); }
  TnxFileDescriptor* FileDescriptor(std::int32_t i) const { return FFiles.at(static_cast<std::size_t>(i)).get(); }

  TnxFileDescriptor* AddFile(const std::string& aExtension, TnxBlockSize aBlockSize, const std::string& aDesc,
                             const TnxItemClass* aClass = nullptr);
  TnxFileDescriptor* InsertFileAt(std::int32_t aInx, const std::string& aExtension, TnxBlockSize aBlockSize,
                                  const std::string& aDesc, const TnxItemClass* aClass = nullptr);
  void MoveFile(std::int32_t aFrom, std::int32_t aTo);
  void RemoveFile(std::int32_t aInx);
  void RenameFile(std::int32_t aInx, const std::string& aNewExtension);
  void RenameFile(const std::string& aOldExtension, const std::string& aNewExtension);
  std::int32_t GetFileFromExt(const std::string& aFileExt) const;
  virtual void Clear(bool aNotify);

  void AddFileChangeNotify(TnxDictionaryItem* aItem) { fidFileChangeNotifies.Add(aItem); }
  void RemoveFileChangeNotify(TnxDictionaryItem* aItem) { fidFileChangeNotifies.Remove(aItem); }
  void fidFileChangeNotification(bool aBefore, std::int32_t aOld, std::int32_t aNew);

  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  friend class TnxDataDictionary;
  void CheckExtension(const std::string& aExtension, bool aFirst) const;
  void Renumber(std::size_t aFrom);
  TnxChangeNotifyList fidFileChangeNotifies;
  std::vector<std::unique_ptr<TnxFileDescriptor>> FFiles;
};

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

// ---- Default values -----------------------------------------------------------------------------

class TnxBaseDefaultValueDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxBaseDefaultValueDescriptor, TnxDictionaryItem, new TnxBaseDefaultValueDescriptor(a.Parent))
public:
  static TnxClassRegistry* GetList();
  explicit TnxBaseDefaultValueDescriptor(TnxDictionaryItem* aParent);

  // The engine class found for the descriptor, cached by the engine layer.
  const void* CachedEngineClass() const { return bdvCachedEngineClass; }
  void SetCachedEngineClass(const void* v) { bdvCachedEngineClass = v; }
  TnxApplyAtSet ApplyAt() const { return bdvApplyAt; }
  void SetApplyAt(TnxApplyAtSet v);
  bool ApplyOnInsert() const { return bdvApplyOnInsert; }
  void SetApplyOnInsert(bool v);
  bool ApplyOnModify() const { return bdvApplyOnModify; }
  void SetApplyOnModify(bool v);
  bool OverwriteNonNull() const { return bdvOverwriteNonNull; }
  void SetOverwriteNonNull(bool v);

  // The field types this kind refuses.
  virtual TnxFieldTypes UnsupportedFieldTypes() const { return 0; }
  TnxFieldDescriptor* FieldDescriptor();

  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

protected:
  const void* bdvCachedEngineClass = nullptr;
  TnxApplyAtSet bdvApplyAt = nxApplyAtBoth;
  bool bdvApplyOnInsert = true;
  bool bdvApplyOnModify = false;
  bool bdvOverwriteNonNull = false;
};

class TnxConstDefaultValueDescriptor : public TnxBaseDefaultValueDescriptor {
  KORVI_NX_ITEM(TnxConstDefaultValueDescriptor, TnxBaseDefaultValueDescriptor,
                new TnxConstDefaultValueDescriptor(a.Parent))
public:
  explicit TnxConstDefaultValueDescriptor(TnxDictionaryItem* aParent);
  TnxFieldTypes UnsupportedFieldTypes() const override { return nxBlobFieldTypes; }

  const TnxBytes& DefaultValue() const { return cdvDefaultValue; }
  // Brings the stored bytes in step with a field whose definition changed.
  void UpdateToField(bool aConvert);
  TVariant AsVariant();
  void SetAsVariant(const TVariant& aValue);

  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  void TakeSnapshot(TnxFieldDescriptor* aField);
  TnxFieldType cdvFieldType = nxtBoolean;
  std::uint16_t cdvFieldCodePage = 0;
  std::int32_t cdvFieldUnits = 0;
  std::int32_t cdvFieldDecPl = 0;
  std::int32_t cdvFieldLength = 0;
  TnxBytes cdvDefaultValue;
};

class TnxCurrentDateTimeDefaultValueDescriptor : public TnxBaseDefaultValueDescriptor {
  KORVI_NX_ITEM(TnxCurrentDateTimeDefaultValueDescriptor, TnxBaseDefaultValueDescriptor,
                new TnxCurrentDateTimeDefaultValueDescriptor(a.Parent))
public:
  using TnxBaseDefaultValueDescriptor::TnxBaseDefaultValueDescriptor;
  TnxFieldTypes UnsupportedFieldTypes() const override {
    return ~(nxFieldTypeBit(nxtDate) | nxFieldTypeBit(nxtTime) | nxFieldTypeBit(nxtDateTime));
  }
};

class TnxCurrentUserDefaultValueDescriptor : public TnxBaseDefaultValueDescriptor {
  KORVI_NX_ITEM(TnxCurrentUserDefaultValueDescriptor, TnxBaseDefaultValueDescriptor,
                new TnxCurrentUserDefaultValueDescriptor(a.Parent))
public:
  using TnxBaseDefaultValueDescriptor::TnxBaseDefaultValueDescriptor;
  TnxFieldTypes UnsupportedFieldTypes() const override {
    return ~(nxFieldTypeBit(nxtShortString) | nxFieldTypeBit(nxtNullString) | nxFieldTypeBit(nxtWideString));
  }
};

class TnxAutoGuidDefaultValueDescriptor : public TnxBaseDefaultValueDescriptor {
  KORVI_NX_ITEM(TnxAutoGuidDefaultValueDescriptor, TnxBaseDefaultValueDescriptor,
                new TnxAutoGuidDefaultValueDescriptor(a.Parent))
public:
  using TnxBaseDefaultValueDescriptor::TnxBaseDefaultValueDescriptor;
  TnxFieldTypes UnsupportedFieldTypes() const override { return ~nxFieldTypeBit(nxtGuid); }
};

class TnxEmptyDefaultValueDescriptor : public TnxBaseDefaultValueDescriptor {
  KORVI_NX_ITEM(TnxEmptyDefaultValueDescriptor, TnxBaseDefaultValueDescriptor,
                new TnxEmptyDefaultValueDescriptor(a.Parent))
public:
  using TnxBaseDefaultValueDescriptor::TnxBaseDefaultValueDescriptor;
  TnxFieldTypes UnsupportedFieldTypes() const override {
    return nxFieldTypeBit(nxtDate) | nxFieldTypeBit(nxtTime) | nxFieldTypeBit(nxtDateTime) |
           nxFieldTypeBit(nxtInterval) | nxFieldTypeBit(nxtBlob) | nxFieldTypeBit(nxtBlobMemo) |
           nxFieldTypeBit(nxtBlobGraphic);
  }
};

// ---- Fields -------------------------------------------------------------------------------------

class TnxFieldValidationsDescriptor;
class TnxFieldsValidationsDescriptor;

class TnxFieldDescriptor : public TnxLocalizedDictionaryItem, public InxFieldDescriptor {
  KORVI_NX_ITEM(TnxFieldDescriptor, TnxLocalizedDictionaryItem,
                new TnxFieldDescriptor(a.Parent, a.Name, a.Desc, a.FieldType, a.Units, a.DecPl, a.Required))
public:
  static TnxClassRegistry* GetList();
  TnxFieldDescriptor(TnxDictionaryItem* aParent, const std::string& aName, const std::string& aDesc,
                     TnxFieldType aType, std::int32_t aUnits, std::int32_t aDecPl, bool aRequired);
  ~TnxFieldDescriptor() override;

  const std::string& Name() const { return fdName; }
  const std::string& NameLowerCase() const { return fdNameLowerCase; }
  std::int32_t Number() const { return fdNumber; }
  const std::string& Desc() const { return fdDesc; }
  void SetDesc(const std::string& v) { fdDesc = v; }
  TnxFieldType FieldType() const { return fdType; }
  std::int32_t Units() const { return fdUnits; }
  std::int32_t DecPl() const { return fdDecPl; }
  std::int32_t Offset() const { return fdOffset; }
  std::int32_t Length() const { return fdLength; }
  bool Required() const { return fdRequired; }
  bool NoClientAccess() const { return fdNoClientAccess; }
  void SetNoClientAccess(bool v) { fdNoClientAccess = v; }
  TnxBaseDefaultValueDescriptor* DefaultValue() const { return fdDefaultValue.get(); }
  TnxFieldValidationsDescriptor* Validations() const { return fdValidations.get(); }

  // Changes the definition (units and decimals are fixed up again) while the dictionary is
  // writable; the fields descriptor then recomputes the offsets (UpdateSetupAndOffsets).
  void SetFieldType(TnxFieldType aType);
  void SetUnits(std::int32_t aUnits);
  void SetDecPl(std::int32_t aDecPl);
  void SetRequired(bool aRequired);

  static void SetupField(TnxFieldType aType, std::int32_t& aUnits, std::int32_t& aDecPl, bool& aRequired,
                         std::int32_t& aLength);
  void UpdateSetup();
  void ChangeName(const std::string& aNewName);
  TnxBaseDefaultValueDescriptor* AddDefaultValue(const TnxItemClass* aClass = nullptr);
  void RemoveDefaultValue();
  TnxFieldValidationsDescriptor* AddValidations(const TnxItemClass* aClass = nullptr);
  TnxFieldValidationsDescriptor* EnsureValidations();
  void RemoveValidations();

  TVariant fdGetBufferAsVariant(const std::uint8_t* aFieldBuffer);
  void fdSetBufferAsVariant(std::uint8_t* aFieldBuffer, const TVariant& aValue);
  std::string ToString() const;

  // InxFieldDescriptor
  std::string GetName() const override { return fdName; }
  TnxFieldType GetFieldType() const override { return fdType; }
  std::int32_t GetUnits() const override { return fdUnits; }
  std::int32_t GetDecPl() const override { return fdDecPl; }
  TnxLocaleDescriptor* GetUsedLocaleDescriptor() const override;
  std::uint16_t GetUsedStorageCodePage() const override;

  bool FindRelatedDescriptorOfType(const TnxClass& aType, TnxDictionaryItem*& aDescriptor,
                                   TnxDictionaryItem* aFrom) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  friend class TnxFieldsDescriptor;
  friend class TnxDataDictionary;
  std::string fdName;
  std::int32_t fdNumber = 0;
  std::string fdNameLowerCase;
  TnxFieldDescriptor* fdSameHashNext = nullptr;
  std::string fdDesc;
  TnxFieldType fdType;
  std::int32_t fdUnits;
  std::int32_t fdDecPl;
  std::int32_t fdOffset = 0;
  std::int32_t fdLength = 0;
  std::unique_ptr<TnxBaseDefaultValueDescriptor> fdDefaultValue;
  std::unique_ptr<TnxFieldValidationsDescriptor> fdValidations;
  bool fdRequired;
  bool fdNoClientAccess = false;
};

class TnxFieldsDescriptor : public TnxDictionaryItem, public InxFieldsSource {
  KORVI_NX_ITEM(TnxFieldsDescriptor, TnxDictionaryItem, new TnxFieldsDescriptor(a.Parent))
public:
  static TnxClassRegistry* GetList();
  explicit TnxFieldsDescriptor(TnxDictionaryItem* aParent);
  ~TnxFieldsDescriptor() override;

  std::int32_t FieldCount() const { return static_cast<std::int32_t>(FFields.size()); }
  TnxFieldDescriptor* FieldDescriptor(std::int32_t i) const { return FFields.at(static_cast<std::size_t>(i)).get(); }
  TnxFieldsValidationsDescriptor* Validations() const { return fsdValidations.get(); }
  std::int32_t LogRecLen() const { return fsdLogRecLen; }
  std::int32_t LogicalRecordLength() const { return fsdLogRecLenAlign; }
  std::int32_t RecordLength() const;
  const void* CachedEngineClass() const { return fsdCachedEngineClass; }
  void SetCachedEngineClass(const void* v) { fsdCachedEngineClass = v; }

  TnxFieldDescriptor* AddField(const std::string& aName, const std::string& aDesc, TnxFieldType aType,
                               std::int32_t aUnits, std::int32_t aDecPl, bool aRequired,
                               const TnxItemClass* aClass = nullptr);
  TnxFieldDescriptor* InsertFieldAt(std::int32_t aInx, const std::string& aName, const std::string& aDesc,
                                    TnxFieldType aType, std::int32_t aUnits, std::int32_t aDecPl, bool aRequired,
                                    const TnxItemClass* aClass = nullptr);
  void MoveField(std::int32_t aFrom, std::int32_t aTo);
  void RemoveField(std::int32_t aInx);
  virtual void Clear(bool aNotify);
  TnxFieldsValidationsDescriptor* AddValidations(const TnxItemClass* aClass = nullptr);
  TnxFieldsValidationsDescriptor* EnsureValidations();
  void RemoveValidations();
  void UpdateLogRecLenAlign();
  void UpdateSetupAndOffsets();
  void GetFields(TStringList& aStrings) const;
  std::int32_t GetFieldFromNameFast(const std::string& aLowerName) const;
  bool HasAutoIncField(std::int32_t& aField) const;
  bool HasRecRevField(std::int32_t& aField) const;
  bool HasBlobFields(std::vector<std::int32_t>* aBlobFields) const;
  bool HasSameFields(const TnxFieldsDescriptor& aSource, std::vector<std::int32_t>* aBlobFields) const;

  void AddFieldChangeNotify(TnxDictionaryItem* aItem) { fsdFieldChangeNotifies.Add(aItem); }
  void RemoveFieldChangeNotify(TnxDictionaryItem* aItem) { fsdFieldChangeNotifies.Remove(aItem); }
  void fsdFieldChangeNotification(bool aBefore, std::int32_t aOldField, std::int32_t aNewField);

  // Record buffers of RecordLength() bytes.
  void InitRecord(std::uint8_t* aData) const;
  bool IsRecordFieldNull(std::int32_t aField, const std::uint8_t* aData) const;
  bool IsRecordFieldNullFast(std::int32_t aField, const std::uint8_t* aData) const {
    return (aData[fsdLogRecLenAlign + (aField >> 3)] >> (aField & 7)) & 1;
  }
  void GetRecordField(std::int32_t aField, const std::uint8_t* aData, bool& aIsNull, void* aValue) const;
  void SetRecordField(std::int32_t aField, std::uint8_t* aData, const void* aValue) const;
  void SetRecordFieldNull(std::int32_t aField, std::uint8_t* aData, bool aIsNull) const;
  bool GetRecordFieldForFilter(std::int32_t aField, const std::uint8_t* aData, TnxFieldType& aType,
                               std::uint16_t& aSize, const std::uint8_t*& aValue) const;
  const std::uint8_t* GetRecordFieldForFilter(std::int32_t aField, const std::uint8_t* aData) const;
  TVariant fsdGetFieldByNameAsVariant(const std::uint8_t* aRecordBuffer, const std::string& aName);
  void fsdSetFieldByIndexAsVariant(std::uint8_t* aRecordBuffer, std::int32_t aIndex, const TVariant& aValue);
  void fsdSetFieldByNameAsVariant(std::uint8_t* aRecordBuffer, const std::string& aName, const TVariant& aValue);
  std::string RecordBufferToString(const std::uint8_t* aRecordBuffer);

  // InxFieldsSource
  bool GetFieldForFilter(std::int32_t aField, const std::string& aName, const std::uint8_t* aData,
                         std::uint16_t& aType, std::uint16_t& aSize, bool& aIsNull, const std::uint8_t*& aValue,
                         std::uint16_t& aCodePage) override;
  TVariant fsdGetFieldByIndexAsVariant(const std::uint8_t* aData, std::int32_t aField) override;
  std::int32_t GetFieldFromName(const std::string& aFieldName) override;
  std::int32_t GetFieldCount() override { return FieldCount(); }
  InxFieldDescriptor* GetFieldDescriptor(std::int32_t aField) override { return FieldDescriptor(aField); }

  void ActivateCache() override;
  void DeactivateCache() override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  friend class TnxDataDictionary;
  void CheckIndex(std::int32_t aField) const;
  void RecomputeFrom(std::size_t aFrom);
  void UpdateAlign();
  std::unique_ptr<TnxFieldsValidationsDescriptor> fsdValidations;
  std::int32_t fsdLogRecLen = 0;
  std::int32_t fsdLogRecLenAlign = 0;
  std::int32_t fsdCachedGetRecordLength = 0;
  TnxChangeNotifyList fsdFieldChangeNotifies;
  const void* fsdCachedEngineClass = nullptr;
  std::vector<TnxFieldDescriptor*> fsdFieldHashList;
  std::vector<std::unique_ptr<TnxFieldDescriptor>> FFields;
};

// ---- Keys ---------------------------------------------------------------------------------------

class TnxKeyFieldDescriptor;

class TnxBaseKeyDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxBaseKeyDescriptor, TnxDictionaryItem, nullptr)
public:
  static TnxClassRegistry* GetList();
  explicit TnxBaseKeyDescriptor(TnxDictionaryItem* aParent) : TnxDictionaryItem(aParent) {}
  ~TnxBaseKeyDescriptor() override;

  TnxBaseFilterDescriptor* Filter() const { return FFilter.get(); }
  // The key takes over the filter.
  void SetFilter(std::unique_ptr<TnxBaseFilterDescriptor> aFilter);
  std::uint32_t KeyLen() { return GetKeyLen(); }
  virtual std::uint32_t GetKeyLen() = 0;
  virtual bool IsValidForTable(TnxBaseTableDescriptor* aTable) { return true; }
  virtual bool CanContainNulls() { return true; }

  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  std::unique_ptr<TnxBaseFilterDescriptor> FFilter;
};

class TnxRefKeyDescriptor : public TnxBaseKeyDescriptor {
  KORVI_NX_ITEM(TnxRefKeyDescriptor, TnxBaseKeyDescriptor, new TnxRefKeyDescriptor(a.Parent))
public:
  using TnxBaseKeyDescriptor::TnxBaseKeyDescriptor;
  std::uint32_t GetKeyLen() override { return 8; }
  bool CanContainNulls() override { return false; }
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
};

class TnxCompKeyDescriptor : public TnxBaseKeyDescriptor {
  KORVI_NX_ITEM(TnxCompKeyDescriptor, TnxBaseKeyDescriptor, new TnxCompKeyDescriptor(a.Parent))
public:
  explicit TnxCompKeyDescriptor(TnxDictionaryItem* aParent) : TnxBaseKeyDescriptor(aParent) {}
  ~TnxCompKeyDescriptor() override;

  std::int32_t KeyFieldCount() const { return static_cast<std::int32_t>(ckdKeyFields.size()); }
  TnxKeyFieldDescriptor* ckdGetKeyField(std::int32_t aInx) const;
  virtual TnxKeyFieldDescriptor* Add(std::int32_t aFieldNumber, const TnxItemClass* aClass = nullptr);
  TnxKeyFieldDescriptor* Add(const std::string& aFieldName, const TnxItemClass* aClass = nullptr);
  virtual TnxKeyFieldDescriptor* Insert(std::int32_t aInx, std::int32_t aFieldNumber,
                                        const TnxItemClass* aClass = nullptr);
  TnxKeyFieldDescriptor* Insert(std::int32_t aInx, const std::string& aFieldName,
                                const TnxItemClass* aClass = nullptr);
  void Delete(std::int32_t aInx);
  void Move(std::int32_t aFrom, std::int32_t aTo);
  void Clear();
  virtual const TnxItemClass& KeyFieldClass() const;
  void InvalidateKeyLen() { ckdKeyLen = -1; }

  std::uint32_t GetKeyLen() override;
  bool CanContainNulls() override;
  bool IsValidForTable(TnxBaseTableDescriptor* aTable) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

protected:
  virtual std::uint32_t NullIndicatorBytes() const { return static_cast<std::uint32_t>((KeyFieldCount() + 7) / 8); }
  std::vector<std::unique_ptr<TnxKeyFieldDescriptor>> ckdKeyFields;
  std::int32_t ckdKeyLen = -1;
};

class TnxNoNullCompKeyDescriptor : public TnxCompKeyDescriptor {
  KORVI_NX_ITEM(TnxNoNullCompKeyDescriptor, TnxCompKeyDescriptor, new TnxNoNullCompKeyDescriptor(a.Parent))
public:
  using TnxCompKeyDescriptor::TnxCompKeyDescriptor;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;

protected:
  std::uint32_t NullIndicatorBytes() const override { return 0; }
};

class TnxKeyFieldDescriptor : public TnxLocalizedDictionaryItem {
  KORVI_NX_ITEM(TnxKeyFieldDescriptor, TnxLocalizedDictionaryItem, new TnxKeyFieldDescriptor(a.Parent, a.Number))
public:
  static TnxClassRegistry* GetList();
  TnxKeyFieldDescriptor(TnxDictionaryItem* aParent, std::int32_t aFieldNumber);
  ~TnxKeyFieldDescriptor() override;

  std::int32_t FieldNumber() const { return kfdFieldNumber; }
  void SetFieldNumber(std::int32_t aValue);
  const std::string& Desc() const { return kfdDesc; }
  void SetDesc(const std::string& v) { kfdDesc = v; }
  const std::string& KeyFieldEngine() const { return kfdKeyFieldEngine; }
  void SetKeyFieldEngine(const std::string& v) { kfdKeyFieldEngine = v; }
  bool Ascend() const { return kfdAscend; }
  void SetAscend(bool v) { kfdAscend = v; }
  std::int32_t OverrideLengthBytes() const { return kfdOverrideLengthBytes; }
  void SetOverrideLengthBytes(std::int32_t aValue);
  std::int32_t OverrideLengthChars() const { return kfdOverrideLengthChars; }
  void SetOverrideLengthChars(std::int32_t aValue);
  TnxNullBehaviour NullBehaviour() const { return kfdNullBehaviour; }
  void SetNullBehaviour(TnxNullBehaviour v) { kfdNullBehaviour = v; }

  TnxFieldDescriptor* Field();
  std::int32_t KeyChars();
  std::int32_t KeyLength();
  virtual bool IsValidForTable(TnxBaseTableDescriptor* aTable);
  virtual bool CanContainNulls();

  TnxLocaleDescriptor* FetchInheritedLocaleDescriptor() override;
  void FieldChanged(bool aBefore, std::int32_t aOldField, std::int32_t aNewField) override;
  bool NeedsPack() override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  void InvalidateOwnerKeyLen();
  std::int32_t kfdFieldNumber;
  std::string kfdDesc;
  std::string kfdKeyFieldEngine;
  bool kfdAscend = true;
  std::int32_t kfdOverrideLengthBytes = 0;
  std::int32_t kfdOverrideLengthChars = 0;
  TnxNullBehaviour kfdNullBehaviour = nbTop;
};

class TnxTextKeyFieldDescriptor : public TnxKeyFieldDescriptor {
  KORVI_NX_ITEM(TnxTextKeyFieldDescriptor, TnxKeyFieldDescriptor, new TnxTextKeyFieldDescriptor(a.Parent, a.Number))
public:
  using TnxKeyFieldDescriptor::TnxKeyFieldDescriptor;
  bool IgnoreCase() const { return tkfIgnoreCase; }
  void SetIgnoreCase(bool v) { tkfIgnoreCase = v; }
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  bool tkfIgnoreCase = false;
};

class TnxExtTextKeyFieldDescriptor : public TnxTextKeyFieldDescriptor {
  KORVI_NX_ITEM(TnxExtTextKeyFieldDescriptor, TnxTextKeyFieldDescriptor,
                new TnxExtTextKeyFieldDescriptor(a.Parent, a.Number))
public:
  using TnxTextKeyFieldDescriptor::TnxTextKeyFieldDescriptor;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
};

// ---- Indices ------------------------------------------------------------------------------------

class TnxIndexDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxIndexDescriptor, TnxDictionaryItem,
                new TnxIndexDescriptor(a.Parent, a.Name, a.Number, a.SubClass))
public:
  static TnxClassRegistry* GetList();
  TnxIndexDescriptor(TnxDictionaryItem* aParent, const std::string& aName, std::int32_t aFileNumber,
                     const TnxItemClass* aKeyClass);
  ~TnxIndexDescriptor() override;
  static std::unique_ptr<TnxIndexDescriptor> CreateStandalone(std::int32_t aNumber, const std::string& aName,
                                                              std::int32_t aFileNumber,
                                                              const TnxItemClass* aKeyClass,
                                                              const TnxItemClass* aClass = nullptr);
  static std::unique_ptr<TnxIndexDescriptor> CreateStandaloneFromReader(TnxReader& aReader);
  void SaveStandalone(TnxWriter& aWriter, std::uint32_t aVersion);

  const std::string& Name() const { return idName; }
  const std::string& IndexEngine() const { return idIndexEngine; }
  void SetIndexEngine(const std::string& v) { idIndexEngine = v; }
  const std::string& Desc() const { return idDesc; }
  void SetDesc(const std::string& v) { idDesc = v; }
  std::int32_t FileNumber() const { return idFileNumber; }
  void SetFileNumber(std::int32_t v) { idFileNumber = v; }
  TnxBaseKeyDescriptor* KeyDescriptor() const { return idKeyDescriptor.get(); }
  TnxIndexDups Dups() const { return idDups; }
  void SetDups(TnxIndexDups v) { idDups = v; }
  std::int32_t Number() const { return idNumber; }
  TnxFileDescriptor* IndexFile();
  bool HasKeyFilter() const { return idKeyDescriptor && idKeyDescriptor->Filter(); }

  virtual bool IsValidForTable(TnxBaseTableDescriptor* aTable);
  void FileChanged(bool aBefore, std::int32_t aOld, std::int32_t aNew) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  friend class TnxBaseIndicesDescriptor;
  friend class TnxDataDictionary;
  std::string idName;
  std::string idIndexEngine;
  std::string idDesc;
  std::int32_t idFileNumber;
  std::unique_ptr<TnxBaseKeyDescriptor> idKeyDescriptor;
  TnxIndexDups idDups = idNone;
  std::int32_t idNumber = 0;
};

class TnxBaseIndicesDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxBaseIndicesDescriptor, TnxDictionaryItem, new TnxBaseIndicesDescriptor(a.Parent, a.HeaderSection))
public:
  static TnxClassRegistry* GetList();
  TnxBaseIndicesDescriptor(TnxDictionaryItem* aParent, const std::string& aHeaderSection);
  ~TnxBaseIndicesDescriptor() override;

  const std::string& HeaderSection() const { return bidHeaderSection; }
  std::int32_t IndexCount() const { return static_cast<std::int32_t>(FIndices.size()); }
  TnxIndexDescriptor* IndexDescriptor(std::int32_t i) const { return FIndices.at(static_cast<std::size_t>(i)).get(); }
  const std::string& IndicesEngine() const { return FIndicesEngine; }
  void SetIndicesEngine(const std::string& v) { FIndicesEngine = v; }

  virtual const TnxItemClass& DefaultKeyDescriptorClass() const;
  virtual const TnxItemClass& DefaultIndexDescriptorClass() const;
  virtual TnxIndexDescriptor* AddIndex(const std::string& aName, std::int32_t aFileNumber, TnxIndexDups aDups,
                                       const std::string& aDesc, const TnxItemClass* aKeyClass = nullptr,
                                       const TnxItemClass* aIndexClass = nullptr);
  TnxIndexDescriptor* AddIndex(const std::string& aName, std::int32_t aFileNumber, bool aDups,
                               const std::string& aDesc, const TnxItemClass* aKeyClass = nullptr,
                               const TnxItemClass* aIndexClass = nullptr);
  TnxIndexDescriptor* AddIndex(TnxIndexDescriptor* aIndexDescriptor);
  TnxIndexDescriptor* InsertIndexAt(std::int32_t aPos, const std::string& aName, std::int32_t aFileNumber,
                                    TnxIndexDups aDups, const std::string& aDesc,
                                    const TnxItemClass* aKeyClass = nullptr, const TnxItemClass* aIndexClass = nullptr);
  TnxIndexDescriptor* InsertIndexAt(std::int32_t aPos, const std::string& aName, std::int32_t aFileNumber, bool aDups,
                                    const std::string& aDesc, const TnxItemClass* aKeyClass = nullptr,
                                    const TnxItemClass* aIndexClass = nullptr);
  void MoveIndex(std::int32_t aFrom, std::int32_t aTo);
  void RemoveIndex(std::int32_t aNumber);
  void RemoveIndex(const std::string& aName);
  virtual void Clear(bool aNotify);
  std::int32_t GetIndexFromName(const std::string& aName) const;
  TnxIndexDescriptor* GetDescriptorFromName(const std::string& aName) const;
  void AddIndexChangeNotify(TnxDictionaryItem* aItem) { bidIndexChangeNotifies.Add(aItem); }
  void RemoveIndexChangeNotify(TnxDictionaryItem* aItem) { bidIndexChangeNotifies.Remove(aItem); }
  virtual void NotifyIndexChange(bool aBefore, std::int32_t aOld, std::int32_t aNew);

  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

protected:
  friend class TnxDataDictionary;
  void Renumber(std::size_t aFrom);
  std::string bidHeaderSection;
  TnxChangeNotifyList bidIndexChangeNotifies;
  std::vector<std::unique_ptr<TnxIndexDescriptor>> FIndices;
  std::string FIndicesEngine;
};

class TnxMainIndicesDescriptor : public TnxBaseIndicesDescriptor {
  KORVI_NX_ITEM(TnxMainIndicesDescriptor, TnxBaseIndicesDescriptor,
                new TnxMainIndicesDescriptor(a.Parent, a.HeaderSection))
public:
  static TnxClassRegistry* GetList();
  TnxMainIndicesDescriptor(TnxDictionaryItem* aParent, const std::string& aHeaderSection);

  std::int32_t DefaultIndex() const { return midDefaultIndex; }
  void SetDefaultIndex(std::int32_t aValue);
  void NotifyIndexChange(bool aBefore, std::int32_t aOld, std::int32_t aNew) override;
  void Clear(bool aNotify) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  std::int32_t midDefaultIndex = -1;
};

// ---- Storage descriptors ------------------------------------------------------------------------

class TnxBaseBlockHeapDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxBaseBlockHeapDescriptor, TnxDictionaryItem, new TnxBaseBlockHeapDescriptor(a.Parent))
public:
  static TnxClassRegistry* GetList();
  explicit TnxBaseBlockHeapDescriptor(TnxDictionaryItem* aParent) : TnxDictionaryItem(aParent) {}
  const std::string& BlockHeapEngine() const { return bbhdBlockHeapEngine; }
  void SetBlockHeapEngine(const std::string& v) { bbhdBlockHeapEngine = v; }
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  std::string bbhdBlockHeapEngine = "nx1xDefault";
};

class TnxBaseHeapDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxBaseHeapDescriptor, TnxDictionaryItem, new TnxBaseHeapDescriptor(a.Parent))
public:
  static TnxClassRegistry* GetList();
  explicit TnxBaseHeapDescriptor(TnxDictionaryItem* aParent) : TnxDictionaryItem(aParent) {}
  ~TnxBaseHeapDescriptor() override;
  const std::string& HeapEngine() const { return bhdHeapEngine; }
  void SetHeapEngine(const std::string& v) { bhdHeapEngine = v; }
  TnxBaseBlockHeapDescriptor* BlockHeapDescriptor() const { return bhdBlockHeapDescriptor.get(); }
  TnxBaseBlockHeapDescriptor* AddBlockHeapDescriptor(const TnxItemClass* aClass = nullptr);
  void RemoveBlockHeapDescriptor();
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  std::string bhdHeapEngine = "nx1xDefault";
  std::unique_ptr<TnxBaseBlockHeapDescriptor> bhdBlockHeapDescriptor;
};

class TnxBaseRecordCompressionDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxBaseRecordCompressionDescriptor, TnxDictionaryItem,
                new TnxBaseRecordCompressionDescriptor(a.Parent))
public:
  static TnxClassRegistry* GetList();
  explicit TnxBaseRecordCompressionDescriptor(TnxDictionaryItem* aParent) : TnxDictionaryItem(aParent) {}
  const std::string& RecordCompressionEngine() const { return brcdRecordCompressionEngine; }
  void SetRecordCompressionEngine(const std::string& aValue);
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  std::string brcdRecordCompressionEngine = "Smart";
};

// The record, BLOB and auto-increment descriptors share the file-number handling.
class TnxFileBoundDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxFileBoundDescriptor, TnxDictionaryItem, nullptr)
public:
  TnxFileBoundDescriptor(TnxDictionaryItem* aParent, const std::string& aHeaderSection);
  ~TnxFileBoundDescriptor() override;
  std::int32_t FileNumber() const { return FFileNumber; }
  void SetFileNumber(std::int32_t aValue);
  const std::string& HeaderSection() const { return FHeaderSection; }
  void FileChanged(bool aBefore, std::int32_t aOld, std::int32_t aNew) override;
  void CheckValid(bool aForBuild) override;

protected:
  friend class TnxDataDictionary;
  [[noreturn]] virtual void RaiseFamily(TnxErrorCode aCode, const std::string& aMsg) const = 0;
  virtual const char* EngineWord() const = 0;
  std::int32_t FFileNumber = 0;
  std::string FHeaderSection;
};

class TnxBaseRecordDescriptor : public TnxFileBoundDescriptor {
  KORVI_NX_ITEM(TnxBaseRecordDescriptor, TnxFileBoundDescriptor,
                new TnxBaseRecordDescriptor(a.Parent, a.HeaderSection))
public:
  static TnxClassRegistry* GetList();
  TnxBaseRecordDescriptor(TnxDictionaryItem* aParent, const std::string& aHeaderSection)
      : TnxFileBoundDescriptor(aParent, aHeaderSection) {}
  const std::string& RecordEngine() const { return brdRecordEngine; }
  void SetRecordEngine(const std::string& aValue);
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

protected:
  [[noreturn]] void RaiseFamily(TnxErrorCode aCode, const std::string& aMsg) const override;
  const char* EngineWord() const override { return "a record engine"; }

private:
  std::string brdRecordEngine = "nx1xDefault";
};

class TnxHeapRecordDescriptor : public TnxBaseRecordDescriptor {
  KORVI_NX_ITEM(TnxHeapRecordDescriptor, TnxBaseRecordDescriptor,
                new TnxHeapRecordDescriptor(a.Parent, a.HeaderSection))
public:
  TnxHeapRecordDescriptor(TnxDictionaryItem* aParent, const std::string& aHeaderSection)
      : TnxBaseRecordDescriptor(aParent, aHeaderSection) {}
  ~TnxHeapRecordDescriptor() override;
  TnxBaseHeapDescriptor* HeapDescriptor() const { return hrdHeapDescriptor.get(); }
  TnxBaseRecordCompressionDescriptor* RecordCompressionDescriptor() const { return hrdRecordCompressionDescriptor.get(); }
  TnxBaseHeapDescriptor* AddHeapDescriptor(const TnxItemClass* aClass = nullptr);
  void RemoveHeapDescriptor();
  TnxBaseRecordCompressionDescriptor* AddRecordCompressionDescriptor(const TnxItemClass* aClass = nullptr);
  void RemoveRecordCompressionDescriptor();
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  std::unique_ptr<TnxBaseHeapDescriptor> hrdHeapDescriptor;
  std::unique_ptr<TnxBaseRecordCompressionDescriptor> hrdRecordCompressionDescriptor;
};

class TnxBaseBlobDescriptor : public TnxFileBoundDescriptor {
  KORVI_NX_ITEM(TnxBaseBlobDescriptor, TnxFileBoundDescriptor, new TnxBaseBlobDescriptor(a.Parent, a.HeaderSection))
public:
  static TnxClassRegistry* GetList();
  TnxBaseBlobDescriptor(TnxDictionaryItem* aParent, const std::string& aHeaderSection)
      : TnxFileBoundDescriptor(aParent, aHeaderSection) {}
  const std::string& BlobEngine() const { return bbdBlobEngine; }
  void SetBlobEngine(const std::string& aValue);
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

protected:
  [[noreturn]] void RaiseFamily(TnxErrorCode aCode, const std::string& aMsg) const override;
  const char* EngineWord() const override { return "a blob engine"; }

private:
  std::string bbdBlobEngine = "nx1xDefault";
};

class TnxHeapBlobDescriptor : public TnxBaseBlobDescriptor {
  KORVI_NX_ITEM(TnxHeapBlobDescriptor, TnxBaseBlobDescriptor, new TnxHeapBlobDescriptor(a.Parent, a.HeaderSection))
public:
  TnxHeapBlobDescriptor(TnxDictionaryItem* aParent, const std::string& aHeaderSection)
      : TnxBaseBlobDescriptor(aParent, aHeaderSection) {}
  ~TnxHeapBlobDescriptor() override;
  TnxBaseHeapDescriptor* HeapDescriptor() const { return hbdHeapDescriptor.get(); }
  TnxBaseHeapDescriptor* AddHeapDescriptor(const TnxItemClass* aClass = nullptr);
  void RemoveHeapDescriptor();
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  std::unique_ptr<TnxBaseHeapDescriptor> hbdHeapDescriptor;
};

class TnxBaseAutoIncDescriptor : public TnxFileBoundDescriptor {
  KORVI_NX_ITEM(TnxBaseAutoIncDescriptor, TnxFileBoundDescriptor,
                new TnxBaseAutoIncDescriptor(a.Parent, a.HeaderSection))
public:
  static TnxClassRegistry* GetList();
  TnxBaseAutoIncDescriptor(TnxDictionaryItem* aParent, const std::string& aHeaderSection)
      : TnxFileBoundDescriptor(aParent, aHeaderSection) {}
  const std::string& AutoIncEngine() const { return baidAutoIncEngine; }
  void SetAutoIncEngine(const std::string& aValue);
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

protected:
  [[noreturn]] void RaiseFamily(TnxErrorCode aCode, const std::string& aMsg) const override;
  const char* EngineWord() const override { return "an autoinc engine"; }

private:
  std::string baidAutoIncEngine = "nx1xDefault";
};

class TnxAdvAutoIncDescriptor : public TnxBaseAutoIncDescriptor {
  KORVI_NX_ITEM(TnxAdvAutoIncDescriptor, TnxBaseAutoIncDescriptor,
                new TnxAdvAutoIncDescriptor(a.Parent, a.HeaderSection))
public:
  TnxAdvAutoIncDescriptor(TnxDictionaryItem* aParent, const std::string& aHeaderSection)
      : TnxBaseAutoIncDescriptor(aParent, aHeaderSection) {}
  std::uint32_t InitialValue() const { return aaidInitialValue; }
  void SetInitialValue(std::uint32_t aValue);
  std::uint32_t Step() const { return aaidStep; }
  void SetStep(std::uint32_t aValue);
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  std::uint32_t aaidInitialValue = 1;
  std::uint32_t aaidStep = 1;
};

class TnxBaseStreamDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxBaseStreamDescriptor, TnxDictionaryItem, new TnxBaseStreamDescriptor(a.Parent, a.HeaderSection))
public:
  static TnxClassRegistry* GetList();
  TnxBaseStreamDescriptor(TnxDictionaryItem* aParent, const std::string& aHeaderSection)
      : TnxDictionaryItem(aParent), bsdHeaderSection(aHeaderSection) {}
  const std::string& StreamEngine() const { return bsdStreamEngine; }
  void SetStreamEngine(const std::string& aValue);
  const std::string& HeaderSection() const { return bsdHeaderSection; }
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  std::string bsdStreamEngine = "nx1xDefault";
  std::string bsdHeaderSection;
};

// ---- Validations --------------------------------------------------------------------------------

class TnxBaseFieldValidationDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxBaseFieldValidationDescriptor, TnxDictionaryItem,
                new TnxBaseFieldValidationDescriptor(a.Parent, a.Name))
public:
  static TnxClassRegistry* GetList();
  TnxBaseFieldValidationDescriptor(TnxDictionaryItem* aParent, const std::string& aName);

  const std::string& Name() const { return bvdName; }
  TnxApplyAtSet ApplyAt() const { return FetchApplyAt(); }
  void SetApplyAt(TnxApplyAtSet aValue) { PutApplyAt(aValue); }
  virtual TnxApplyAtSet FetchApplyAt() const { return bvdApplyAt; }
  virtual void PutApplyAt(TnxApplyAtSet aValue);
  virtual TnxFieldTypes UnsupportedFieldTypes() const { return nxBlobFieldTypes; }
  // The field the validation belongs to (error 8712 when it has none).
  TnxFieldDescriptor* OwningField();

  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

protected:
  friend class TnxFieldValidationsDescriptor;
  std::string bvdName;
  TnxApplyAtSet bvdApplyAt = nxApplyAtBit(aaServer);
};

class TnxBaseFieldsValidationDescriptor : public TnxBaseFieldValidationDescriptor {
  KORVI_NX_ITEM(TnxBaseFieldsValidationDescriptor, TnxBaseFieldValidationDescriptor,
                new TnxBaseFieldsValidationDescriptor(a.Parent, a.Name))
public:
  using TnxBaseFieldValidationDescriptor::TnxBaseFieldValidationDescriptor;
};

// The key field that says how a min/max or no-change validation compares values.
class TnxKeyFieldValidationDescriptor : public TnxBaseFieldValidationDescriptor {
  KORVI_NX_ITEM(TnxKeyFieldValidationDescriptor, TnxBaseFieldValidationDescriptor, nullptr)
public:
  using TnxBaseFieldValidationDescriptor::TnxBaseFieldValidationDescriptor;
  ~TnxKeyFieldValidationDescriptor() override;
  TnxKeyFieldDescriptor* KeyField() const { return FKeyField.get(); }
  TnxKeyFieldDescriptor* AddKeyField(const TnxItemClass* aClass = nullptr);
  void RemoveKeyField();
  void CheckValid(bool aForBuild) override;

protected:
  [[noreturn]] virtual void RaiseFamily(TnxErrorCode aCode, const std::string& aMsg) const = 0;
  void WriteKeyField(TnxWriter& aWriter, std::uint32_t aClientVersion);
  void ReadKeyField(TnxReader& aReader);
  std::unique_ptr<TnxKeyFieldDescriptor> FKeyField;
};

class TnxMinMaxValidationDescriptor : public TnxKeyFieldValidationDescriptor {
  KORVI_NX_ITEM(TnxMinMaxValidationDescriptor, TnxKeyFieldValidationDescriptor,
                new TnxMinMaxValidationDescriptor(a.Parent, a.Name))
public:
  using TnxKeyFieldValidationDescriptor::TnxKeyFieldValidationDescriptor;
  const TnxBytes& Min() const { return mmvdMin; }
  const TnxBytes& Max() const { return mmvdMax; }
  TVariant MinAsVariant();
  void SetMinAsVariant(const TVariant& aValue);
  TVariant MaxAsVariant();
  void SetMaxAsVariant(const TVariant& aValue);
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

protected:
  [[noreturn]] void RaiseFamily(TnxErrorCode aCode, const std::string& aMsg) const override;

private:
  TVariant BoundAsVariant(const TnxBytes& aBound);
  void SetBound(TnxBytes& aBound, const TVariant& aValue);
  TnxBytes mmvdMin;
  TnxBytes mmvdMax;
};

class TnxNoChangeValidationDescriptor : public TnxKeyFieldValidationDescriptor {
  KORVI_NX_ITEM(TnxNoChangeValidationDescriptor, TnxKeyFieldValidationDescriptor,
                new TnxNoChangeValidationDescriptor(a.Parent, a.Name))
public:
  using TnxKeyFieldValidationDescriptor::TnxKeyFieldValidationDescriptor;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

protected:
  [[noreturn]] void RaiseFamily(TnxErrorCode aCode, const std::string& aMsg) const override;
};

class TnxSqlCheckValidationDescriptor : public TnxBaseFieldsValidationDescriptor {
  KORVI_NX_ITEM(TnxSqlCheckValidationDescriptor, TnxBaseFieldsValidationDescriptor,
                new TnxSqlCheckValidationDescriptor(a.Parent, a.Name))
public:
  using TnxBaseFieldsValidationDescriptor::TnxBaseFieldsValidationDescriptor;
  const WideString& Constraint() const { return scvdConstraint; }
  void SetConstraint(const WideString& aValue);
  const std::string& ErrorMessage() const { return scvdErrorMessage; }
  void SetErrorMessage(const std::string& aValue);
  TnxApplyAtSet FetchApplyAt() const override { return bvdApplyAt & nxApplyAtBit(aaServer); }
  void PutApplyAt(TnxApplyAtSet aValue) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  WideString scvdConstraint;
  std::string scvdErrorMessage;
};

class TnxFieldValidationsDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxFieldValidationsDescriptor, TnxDictionaryItem, new TnxFieldValidationsDescriptor(a.Parent))
public:
  static TnxClassRegistry* GetList();
  explicit TnxFieldValidationsDescriptor(TnxDictionaryItem* aParent) : TnxDictionaryItem(aParent) {}
  ~TnxFieldValidationsDescriptor() override;

  std::int32_t ValidationCount() const { return static_cast<std::int32_t>(FValidations.size()); }
  TnxBaseFieldValidationDescriptor* ValidationDescriptor(std::int32_t i) const {
    return FValidations.at(static_cast<std::size_t>(i)).get();
  }
  virtual const TnxItemClass& ValidationDescriptorClass() const;
  TnxBaseFieldValidationDescriptor* AddValidation(const std::string& aName, const TnxItemClass* aClass = nullptr);
  std::int32_t GetValidationDescriptorFromName(const std::string& aName) const;
  void RemoveValidation(std::int32_t aPos);
  void RemoveValidation(const std::string& aName);
  void Clear();

  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  std::vector<std::unique_ptr<TnxBaseFieldValidationDescriptor>> FValidations;
};

class TnxFieldsValidationsDescriptor : public TnxFieldValidationsDescriptor {
  KORVI_NX_ITEM(TnxFieldsValidationsDescriptor, TnxFieldValidationsDescriptor,
                new TnxFieldsValidationsDescriptor(a.Parent))
public:
  using TnxFieldValidationsDescriptor::TnxFieldValidationsDescriptor;
  const TnxItemClass& ValidationDescriptorClass() const override;
};

// ---- Custom descriptors and nested tables -------------------------------------------------------

class TnxBaseCustomDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxBaseCustomDescriptor, TnxDictionaryItem, new TnxBaseCustomDescriptor(a.Parent, a.Name))
public:
  static TnxClassRegistry* GetList();
  TnxBaseCustomDescriptor(TnxDictionaryItem* aParent, const std::string& aName);
  const std::string& Name() const { return bcdName; }
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  std::string bcdName;
};

class TnxCustomDescsDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxCustomDescsDescriptor, TnxDictionaryItem, new TnxCustomDescsDescriptor(a.Parent))
public:
  static TnxClassRegistry* GetList();
  explicit TnxCustomDescsDescriptor(TnxDictionaryItem* aParent) : TnxDictionaryItem(aParent) {}
  ~TnxCustomDescsDescriptor() override;

  std::int32_t CustomCount() const { return static_cast<std::int32_t>(FItems.size()); }
  TnxBaseCustomDescriptor* CustomDescriptor(std::int32_t i) const { return FItems.at(static_cast<std::size_t>(i)).get(); }
  TnxBaseCustomDescriptor* AddCustom(const std::string& aName, const TnxItemClass* aClass = nullptr);
  std::int32_t GetCustomDescriptorFromName(const std::string& aName) const;
  TnxBaseCustomDescriptor* FindCustomDescriptor(const std::string& aName) const;
  void RemoveCustom(std::int32_t aPos);
  void RemoveCustom(const std::string& aName);
  void Clear();

  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  friend class TnxDataDictionary;
  std::vector<std::unique_ptr<TnxBaseCustomDescriptor>> FItems;
};

class TnxNestedTableDescriptor;

class TnxTablesDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxTablesDescriptor, TnxDictionaryItem, new TnxTablesDescriptor(a.Parent))
public:
  static TnxClassRegistry* GetList();
  explicit TnxTablesDescriptor(TnxDictionaryItem* aParent) : TnxDictionaryItem(aParent) {}
  ~TnxTablesDescriptor() override;

  std::int32_t TableCount() const { return static_cast<std::int32_t>(FItems.size()); }
  TnxNestedTableDescriptor* TableDescriptor(std::int32_t i) const { return FItems.at(static_cast<std::size_t>(i)).get(); }
  TnxNestedTableDescriptor* AddTable(const std::string& aName, const TnxItemClass* aClass = nullptr);
  std::int32_t GetTableIndexFromName(const std::string& aName) const;
  TnxNestedTableDescriptor* GetTableDescriptorFromName(const std::string& aName) const;
  void GetTables(TStringList& aList) const;
  void RemoveTable(std::int32_t aPos);
  void RemoveTable(const std::string& aName);
  void RenameTable(const std::string& aOldName, const std::string& aNewName);
  void Clear();

  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  std::vector<std::unique_ptr<TnxNestedTableDescriptor>> FItems;
};

// ---- Tables -------------------------------------------------------------------------------------

class TnxBaseTableDescriptor : public TnxLocalizedDictionaryItem {
  KORVI_NX_ITEM(TnxBaseTableDescriptor, TnxLocalizedDictionaryItem, nullptr)
public:
  explicit TnxBaseTableDescriptor(TnxDictionaryItem* aParent);
  ~TnxBaseTableDescriptor() override;

protected:
  explicit TnxBaseTableDescriptor(TnxRootTag aTag);
  void CreateChildren();

public:

  TnxFieldsDescriptor* FieldsDescriptor() const { return tdFieldsDescriptor.get(); }
  TnxBaseBlobDescriptor* BlobDescriptor() const { return tdBlobDescriptor.get(); }
  TnxBaseRecordDescriptor* RecordDescriptor() const { return tdRecordDescriptor.get(); }
  TnxMainIndicesDescriptor* IndicesDescriptor() const { return tdIndicesDescriptor.get(); }
  TnxBaseAutoIncDescriptor* AutoIncDescriptor() const { return tdAutoIncDescriptor.get(); }
  TnxCustomDescsDescriptor* CustomDescsDescriptor() const { return tdCustomDescsDescriptor.get(); }
  TnxTablesDescriptor* TablesDescriptor() const { return tdTablesDescriptor.get(); }

  TnxBaseRecordDescriptor* AddRecordDescriptor(const TnxItemClass* aClass = nullptr);
  TnxBaseBlobDescriptor* AddBlobDescriptor(const TnxItemClass* aClass = nullptr);
  TnxBaseAutoIncDescriptor* AddAutoIncDescriptor(const TnxItemClass* aClass = nullptr);
  TnxMainIndicesDescriptor* AddIndicesDescriptor(const TnxItemClass* aClass = nullptr);
  TnxMainIndicesDescriptor* EnsureIndicesDescriptor();
  void RemoveRecordDescriptor();
  void RemoveBlobDescriptor();
  void RemoveAutoIncDescriptor();
  void RemoveIndicesDescriptor();
  void Clear();
  virtual void btdClear(bool aLeaveEmpty);
  virtual std::string btdFullName() = 0;
  virtual void AssignOnlyFields(TnxBaseTableDescriptor* aSource);
  virtual bool IsIndexDescValid(TnxIndexDescriptor* aIndexDescriptor);

  std::int32_t GetFieldFromName(const std::string& aName) const;
  std::int32_t GetIndexFromName(const std::string& aName) const;
  TnxBaseTableDescriptor* GetChild(const std::string& aPath);
  TnxDictionaryItem* GetConstraintByName(const std::string& aName) const;
  void GetConstraints(TStringList& aList) const;
  std::uint32_t tdGetKeyLen(std::int32_t aIndex);
  std::uint32_t tdGetBookmarkSize(std::int32_t aIndex);

  void RegisterConstraintName(TnxDictionaryItem* aItem, const std::string& aName) override;
  void UnregisterConstraintName(TnxDictionaryItem* aItem, const std::string& aName) override;
  bool FindRelatedDescriptorOfType(const TnxClass& aType, TnxDictionaryItem*& aDescriptor,
                                   TnxDictionaryItem* aFrom) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

protected:
  friend class TnxDataDictionary;
  // The table part of the stream after the item part.
  void SaveTablePart(TnxWriter& aWriter, std::uint32_t aClientVersion);
  void LoadTablePart(TnxReader& aReader);
  std::unique_ptr<TnxFieldsDescriptor> tdFieldsDescriptor;
  std::unique_ptr<TnxBaseBlobDescriptor> tdBlobDescriptor;
  std::unique_ptr<TnxBaseRecordDescriptor> tdRecordDescriptor;
  std::unique_ptr<TnxMainIndicesDescriptor> tdIndicesDescriptor;
  std::unique_ptr<TnxBaseAutoIncDescriptor> tdAutoIncDescriptor;
  std::unique_ptr<TnxCustomDescsDescriptor> tdCustomDescsDescriptor;
  std::unique_ptr<TnxTablesDescriptor> tdTablesDescriptor;
  std::unique_ptr<std::vector<std::pair<std::string, TnxDictionaryItem*>>> tdConstraints;
};

class TnxNestedTableDescriptor : public TnxBaseTableDescriptor {
  KORVI_NX_ITEM(TnxNestedTableDescriptor, TnxBaseTableDescriptor, new TnxNestedTableDescriptor(a.Parent, a.Name))
public:
  static TnxClassRegistry* GetList();
  TnxNestedTableDescriptor(TnxDictionaryItem* aParent, const std::string& aName);
  ~TnxNestedTableDescriptor() override;
  const std::string& Name() const { return ntdName; }
  std::string btdFullName() override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  friend class TnxTablesDescriptor;
  std::string ntdName;
};

// ---- The data dictionary ------------------------------------------------------------------------

class TnxDataDictionary : public TnxBaseTableDescriptor {
  KORVI_NX_ITEM(TnxDataDictionary, TnxBaseTableDescriptor, nullptr)
public:
  TnxDataDictionary();
  ~TnxDataDictionary() override;

  std::int32_t Version() const { return ddVersion; }
  void SetVersion(std::int32_t v) { ddVersion = v; }
  std::int32_t CurrentID() const { return diRootCurrentID; }
  const std::string& BaseName() const { return ddBaseName; }
  void _BaseName(const std::string& v) { ddBaseName = v; }
  bool ReadOnly() const { return ddReadOnly; }
  TnxFilesDescriptor* FilesDescriptor() const { return ddFilesDescriptor.get(); }
  TnxBaseStreamDescriptor* StreamDescriptor() const { return ddStreamDescriptor.get(); }
  bool UseByteOrderForWideString() const { return ddUseByteOrderForWideString; }
  void SetUseByteOrderForWideString(bool v) { ddUseByteOrderForWideString = v; }
  const std::string& HeaderSignature() const { return FHeaderSignature; }
  void SetHeaderSignature(const std::string& aValue);
  const std::string& EncryptionEngine() const { return FEncryptionEngine; }
  void SetEncryptionEngine(const std::string& v) { FEncryptionEngine = v; }

  TnxBaseStreamDescriptor* AddStreamDescriptor(const TnxItemClass* aClass = nullptr);
  void RemoveStreamDescriptor();
  std::int32_t NextID() { return ++diRootCurrentID; }
  void MakeReadOnly();
  std::int32_t GetFileFromExt(const std::string& aExt) const;
  virtual std::uint32_t UsableBlockSize(TnxBlockSize aBlockSize) { return nxBlockSizeBytes(aBlockSize); }

  void WriteToStream(TStream& aStream, std::uint32_t aClientVersion);
  void WriteToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion);
  void ReadFromStream(TStream& aStream, const std::string& aBaseName);
  void ReadFromReader(TnxReader& aReader);

  void Assign(TnxDictionaryItem* aSource) override;
  void CheckReadOnly() override;
  bool NeedsPack() override;
  bool FindRelatedDescriptorOfType(const TnxClass& aType, TnxDictionaryItem*& aDescriptor,
                                   TnxDictionaryItem* aFrom) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;
  void btdClear(bool aLeaveEmpty) override;
  std::string btdFullName() override { return ddBaseName; }
  void AssignOnlyFields(TnxBaseTableDescriptor* aSource) override;

protected:
  // For dictionaries of the storage engine, which publish and withdraw the read-only state.
  void SetReadOnlyFlag(bool aValue) { ddReadOnly = aValue; }

private:
  void WriteLegacy(TnxWriter& aWriter, std::uint32_t aClientVersion, std::int32_t aVersion);
  void ReadLegacy(TnxReader& aReader);
  std::int32_t ddVersion = 3;
  std::string ddBaseName;
  bool ddReadOnly = false;
  std::unique_ptr<TnxFilesDescriptor> ddFilesDescriptor;
  std::unique_ptr<TnxBaseStreamDescriptor> ddStreamDescriptor;
  bool ddUseByteOrderForWideString = true;
  std::string FHeaderSignature = "NX!2";
  std::string FEncryptionEngine;
};

}  // namespace korvi
