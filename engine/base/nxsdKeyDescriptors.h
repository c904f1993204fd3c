#pragma once
// The keys of the data dictionary: the key descriptors (reference key, composite key of key fields,
// composite key without null flags) with their filter, and the key fields that say which field is
// keyed, in which direction, with which length, null placement and text comparison.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxsdDictionaryItem.h"
#include "engine/base/nxsdLocaleDescriptors.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseKeyDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxRefKeyDescriptorException, EnxBaseKeyDescriptorException)
KORVI_NX_EXCEPTION(EnxCompKeyDescriptorException, EnxBaseKeyDescriptorException)
KORVI_NX_EXCEPTION(EnxNoNullCompKeyDescriptorException, EnxCompKeyDescriptorException)
KORVI_NX_EXCEPTION(EnxKeyFieldDescriptorException, EnxLocaleizedDictionaryItemException)
KORVI_NX_EXCEPTION(EnxTextKeyFieldDescriptorException, EnxKeyFieldDescriptorException)
KORVI_NX_EXCEPTION(EnxExtTextKeyFieldDescriptorException, EnxTextKeyFieldDescriptorException)

// ---- Keys ---------------------------------------------------------------------------------------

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

}  // namespace korvi
