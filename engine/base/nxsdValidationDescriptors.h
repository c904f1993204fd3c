#pragma once
// The validations of the data dictionary: the validations of a field (minimum and maximum, no
// change) that compare through a key field, the SQL check of a record, and the lists that hold
// them for a field and for the fields of a table.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxllTypes.h"
#include "engine/base/nxsdDictionaryItem.h"
#include "engine/base/nxsdKeyDescriptors.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseFieldValidationDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxMinMaxValidationDescriptorException, EnxBaseFieldValidationDescriptorException)
KORVI_NX_EXCEPTION(EnxNoChangeValidationDescriptorException, EnxBaseFieldValidationDescriptorException)
KORVI_NX_EXCEPTION(EnxSqlCheckValidationDescriptorException, EnxBaseFieldValidationDescriptorException)
KORVI_NX_EXCEPTION(EnxFieldValidationsDescriptorException, EnxDictionaryItemException)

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

}  // namespace korvi
