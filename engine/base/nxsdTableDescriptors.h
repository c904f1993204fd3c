#pragma once
// The tables of the data dictionary: the table descriptor that owns the fields, storage engines,
// indices, custom descriptors and nested tables of a table, the nested tables themselves, and the
// list of them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxsdDictionaryItem.h"
#include "engine/base/nxsdLocaleDescriptors.h"
#include "rtl/StringList.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxTablesDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxBaseTableDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxNestedTableDescriptorException, EnxBaseTableDescriptorException)

// ---- Nested tables ------------------------------------------------------------------------------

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

}  // namespace korvi
