#pragma once
// The fields of a table in the data dictionary: each field with its type, size, default value and
// validations, and the fields descriptor that lays them out in a record buffer (offsets, null
// flags) and reads and writes single fields of a record.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxsdDictionaryItem.h"
#include "engine/base/nxsdLocaleDescriptors.h"
#include "rtl/StringList.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxFieldDescriptorException, EnxLocaleizedDictionaryItemException)
KORVI_NX_EXCEPTION(EnxFieldsDescriptorException, EnxDictionaryItemException)

// ---- Fields -------------------------------------------------------------------------------------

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

// Where a filter finds one field in a record of a layout, as GetFieldForFilter gives it: the
// value at Offset (a short string's text one byte further, its size the length byte but at most
// ShortRoom), null when the NullMask bit of the byte NullByte is set.
struct TnxFilterFieldPlace {
  std::int32_t Offset = 0;
  std::int32_t NullByte = 0;
  std::uint8_t NullMask = 0;
  bool ShortString = false;
  std::uint16_t Type = 0;
  std::uint16_t Size = 0;
  std::uint16_t ShortRoom = 0;
  std::uint16_t CodePage = 0;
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
    return (aData[NullFlagByte(aField)] & NullFlagMask(aField)) != 0;
  }
  // Where a field's null flag stands in a record: its byte, and the bit within that byte.
  std::int32_t NullFlagByte(std::int32_t aField) const { return fsdLogRecLenAlign + (aField >> 3); }
  static std::uint8_t NullFlagMask(std::int32_t aField) { return static_cast<std::uint8_t>(1u << (aField & 7)); }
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
  TnxFieldsDescriptor* FilterRecordLayout() override { return this; }
  // The place GetFieldForFilter reads aField from; false when the field is out of range.
  bool FilterFieldPlace(std::int32_t aField, TnxFilterFieldPlace& aPlace);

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

}  // namespace korvi
