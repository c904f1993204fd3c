#pragma once
// The default values of a field in the data dictionary: a constant, the current date and time, the
// current user, a new GUID or an empty value, applied on the server or the client, on insert or
// modify.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxsdDictionaryItem.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseDefaultValueDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxConstDefaultValueDescriptorException, EnxBaseDefaultValueDescriptorException)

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

}  // namespace korvi
