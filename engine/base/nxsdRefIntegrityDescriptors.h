#pragma once
// Referential-integrity descriptors: a table's foreign keys and the actions that keep them
// consistent, kept as the custom descriptor "RefIntegrity". Each reference names where the
// referenced records are (its target cursor), the fields of this table that make up the key
// (sources) and what happens on insert, modify and delete (actions). The storage layer's engine
// turns them into checks.

#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxsdCustomDescriptors.h"


namespace korvi {

KORVI_NX_EXCEPTION(EnxRefIntegrityDescriptorException, EnxBaseCustomDescriptorException)
KORVI_NX_EXCEPTION(EnxReferenceDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxBaseTargetCursorDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxCloneTargetCursorDescriptorException, EnxBaseTargetCursorDescriptorException)
KORVI_NX_EXCEPTION(EnxTableTargetCursorDescriptorException, EnxBaseTargetCursorDescriptorException)
KORVI_NX_EXCEPTION(EnxRelativeTargetCursorDescriptorException, EnxBaseTargetCursorDescriptorException)
KORVI_NX_EXCEPTION(EnxBaseSourceDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxFieldSourceDescriptorException, EnxBaseSourceDescriptorException)
KORVI_NX_EXCEPTION(EnxBaseActionDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxBaseDeleteActionDescriptorException, EnxBaseActionDescriptorException)
KORVI_NX_EXCEPTION(EnxBaseModifyActionDescriptorException, EnxBaseActionDescriptorException)
KORVI_NX_EXCEPTION(EnxTargetRequiredActionDescriptorException, EnxBaseActionDescriptorException)

// The checks of table names the server applies (0 when the name is fine, else the error code).
TnxErrorCode nxCheckTablePath(const std::string& aPath, bool aAllowEmpty);
TnxErrorCode nxCheckChildNames(const std::string& aPath, bool aAllowEmpty);

class TnxReferenceDescriptor;

class TnxBaseTargetCursorDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxBaseTargetCursorDescriptor, TnxDictionaryItem, nullptr)
public:
  static TnxClassRegistry* GetList();
  explicit TnxBaseTargetCursorDescriptor(TnxDictionaryItem* aParent) : TnxDictionaryItem(aParent) {}
  const void* CachedEngineClass() const { return btcCachedEngineClass; }
  void SetCachedEngineClass(const void* v) { btcCachedEngineClass = v; }
  virtual std::string ReferencedTableName() = 0;
  bool References(TnxDictionaryItem* aItem) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

protected:
  // The table descriptor the reference belongs to.
  TnxBaseTableDescriptor* OwningTable() const;

private:
  const void* btcCachedEngineClass = nullptr;
};

class TnxCloneTargetCursorDescriptor : public TnxBaseTargetCursorDescriptor {
  KORVI_NX_ITEM(TnxCloneTargetCursorDescriptor, TnxBaseTargetCursorDescriptor, new TnxCloneTargetCursorDescriptor(a.Parent))
public:
  using TnxBaseTargetCursorDescriptor::TnxBaseTargetCursorDescriptor;
  std::string ReferencedTableName() override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
};

class TnxTableTargetCursorDescriptor : public TnxBaseTargetCursorDescriptor {
  KORVI_NX_ITEM(TnxTableTargetCursorDescriptor, TnxBaseTargetCursorDescriptor, new TnxTableTargetCursorDescriptor(a.Parent))
public:
  using TnxBaseTargetCursorDescriptor::TnxBaseTargetCursorDescriptor;
  const std::string& TableName() const { return ttcTableName; }
  void SetTableName(const std::string& aValue);
  const std::string& Password() const { return ttcPassword; }
  void SetPassword(const std::string& aValue);
  std::string ReferencedTableName() override { return ttcTableName; }
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

private:
  std::string ttcTableName;
  std::string ttcPassword;
};

class TnxRelativeTargetCursorDescriptor : public TnxBaseTargetCursorDescriptor {
  KORVI_NX_ITEM(TnxRelativeTargetCursorDescriptor, TnxBaseTargetCursorDescriptor,
                new TnxRelativeTargetCursorDescriptor(a.Parent))
public:
  using TnxBaseTargetCursorDescriptor::TnxBaseTargetCursorDescriptor;
  const std::string& TableName() const { return rtcTableName; }
  void SetTableName(const std::string& aValue);
  std::string ReferencedTableName() override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

private:
  TnxBaseTableDescriptor* ResolvedTable();
  std::string rtcTableName;
};

class TnxBaseSourceDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxBaseSourceDescriptor, TnxDictionaryItem, new TnxBaseSourceDescriptor(a.Parent))
public:
  static TnxClassRegistry* GetList();
  explicit TnxBaseSourceDescriptor(TnxDictionaryItem* aParent) : TnxDictionaryItem(aParent) {}
  bool SkipOnNull() const { return bsdSkipOnNull; }
  void SetSkipOnNull(bool aValue);
  const void* CachedEngineClass() const { return bsdCachedEngineClass; }
  void SetCachedEngineClass(const void* v) { bsdCachedEngineClass = v; }
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

private:
  bool bsdSkipOnNull = false;
  const void* bsdCachedEngineClass = nullptr;
};

class TnxFieldSourceDescriptor : public TnxBaseSourceDescriptor {
  KORVI_NX_ITEM(TnxFieldSourceDescriptor, TnxBaseSourceDescriptor, new TnxFieldSourceDescriptor(a.Parent))
public:
  explicit TnxFieldSourceDescriptor(TnxDictionaryItem* aParent);
  ~TnxFieldSourceDescriptor() override;
  std::int32_t FieldNumber() const { return fsdFieldNumber; }
  void SetFieldNumber(std::int32_t v) { fsdFieldNumber = v; }
  TnxFieldDescriptor* Field();
  void FieldChanged(bool aBefore, std::int32_t aOldField, std::int32_t aNewField) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

private:
  std::int32_t fsdFieldNumber = -1;
};

class TnxBaseActionDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxBaseActionDescriptor, TnxDictionaryItem, nullptr)
public:
  static TnxClassRegistry* GetList();
  explicit TnxBaseActionDescriptor(TnxDictionaryItem* aParent) : TnxDictionaryItem(aParent) {}
  bool SkipOnNull() const { return badSkipOnNull; }
  void SetSkipOnNull(bool aValue);
  const void* CachedEngineClass() const { return badCachedEngineClass; }
  void SetCachedEngineClass(const void* v) { badCachedEngineClass = v; }
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

private:
  bool badSkipOnNull = false;
  const void* badCachedEngineClass = nullptr;
};

// The nine actions: the class alone says what the engine does.
#define KORVI_NX_RI_ACTION(Cls)                                                    \
  class Cls : public TnxBaseActionDescriptor {                                     \
    KORVI_NX_ITEM(Cls, TnxBaseActionDescriptor, new Cls(a.Parent))                 \
  public:                                                                          \
    using TnxBaseActionDescriptor::TnxBaseActionDescriptor;                        \
    void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;  \
    void LoadFromReader(TnxReader& aReader) override;                              \
  };
KORVI_NX_RI_ACTION(TnxCascadeDeleteActionDescriptor)
KORVI_NX_RI_ACTION(TnxClearDeleteActionDescriptor)
KORVI_NX_RI_ACTION(TnxSetDefaultDeleteActionDescriptor)
KORVI_NX_RI_ACTION(TnxBlockDeleteActionDescriptor)
KORVI_NX_RI_ACTION(TnxCascadeModifyActionDescriptor)
KORVI_NX_RI_ACTION(TnxClearModifyActionDescriptor)
KORVI_NX_RI_ACTION(TnxSetDefaultModifyActionDescriptor)
KORVI_NX_RI_ACTION(TnxBlockModifyActionDescriptor)
KORVI_NX_RI_ACTION(TnxTargetRequiredActionDescriptor)
#undef KORVI_NX_RI_ACTION

class TnxReferenceDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxReferenceDescriptor, TnxDictionaryItem, new TnxReferenceDescriptor(a.Parent, a.SubClass))
public:
  static TnxClassRegistry* GetList();
  TnxReferenceDescriptor(TnxDictionaryItem* aParent, const TnxItemClass* aTargetCursorClass);
  ~TnxReferenceDescriptor() override;

  const void* CachedEngineClass() const { return rdCachedEngineClass; }
  void SetCachedEngineClass(const void* v) { rdCachedEngineClass = v; }
  TnxBaseTargetCursorDescriptor* TargetCursor() const { return rdTargetCursor.get(); }
  const std::string& TargetIndex() const { return rdTargetIndex; }
  void SetTargetIndex(const std::string& v) { rdTargetIndex = v; }
  std::int32_t SourceCount() const { return static_cast<std::int32_t>(rdSources.size()); }
  TnxBaseSourceDescriptor* Source(std::int32_t i) const { return rdSources.at(static_cast<std::size_t>(i)).get(); }
  std::int32_t ActionCount() const { return static_cast<std::int32_t>(rdActions.size()); }
  TnxBaseActionDescriptor* Action(std::int32_t i) const { return rdActions.at(static_cast<std::size_t>(i)).get(); }

  TnxBaseSourceDescriptor* AddSource(const TnxItemClass* aClass = nullptr);
  TnxBaseActionDescriptor* AddAction(const TnxItemClass* aClass = nullptr);
  void RemoveSource(std::int32_t aIndex);
  void RemoveSource(TnxBaseSourceDescriptor* aSource);
  void RemoveAction(std::int32_t aIndex);
  void RemoveAction(TnxBaseActionDescriptor* aAction);

  bool References(TnxDictionaryItem* aItem) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

private:
  const void* rdCachedEngineClass = nullptr;
  std::unique_ptr<TnxBaseTargetCursorDescriptor> rdTargetCursor;
  std::string rdTargetIndex;
  std::vector<std::unique_ptr<TnxBaseSourceDescriptor>> rdSources;
  std::vector<std::unique_ptr<TnxBaseActionDescriptor>> rdActions;
};

class TnxRefIntegrityDescriptor : public TnxBaseCustomDescriptor {
  KORVI_NX_ITEM(TnxRefIntegrityDescriptor, TnxBaseCustomDescriptor, new TnxRefIntegrityDescriptor(a.Parent, a.Name))
public:
  static constexpr const char* DescriptorName = "RefIntegrity";
  TnxRefIntegrityDescriptor(TnxDictionaryItem* aParent, const std::string& aName) : TnxBaseCustomDescriptor(aParent, aName) {}
  ~TnxRefIntegrityDescriptor() override;

  std::int32_t ReferenceCount() const { return static_cast<std::int32_t>(ridReferences.size()); }
  TnxReferenceDescriptor* Reference(std::int32_t i) const { return ridReferences.at(static_cast<std::size_t>(i)).get(); }
  TnxReferenceDescriptor* AddReference(const TnxItemClass* aReferenceClass = nullptr,
                                       const TnxItemClass* aTargetCursorClass = nullptr);
  void RemoveReference(std::int32_t aIndex);
  void RemoveReference(TnxReferenceDescriptor* aReference);

  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

private:
  std::vector<std::unique_ptr<TnxReferenceDescriptor>> ridReferences;
};

// Registers the descriptor classes of this unit (done at start-up; safe to call again).
void nxRegisterRefIntegrityClasses();

TnxRefIntegrityDescriptor* nxEnsureRefIntegrityDescriptor(TnxDataDictionary* aDictionary);
TnxRefIntegrityDescriptor* nxFindRefIntegrityDescriptor(TnxBaseTableDescriptor* aTable);

}  // namespace korvi
