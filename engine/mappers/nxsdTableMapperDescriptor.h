#pragma once
// Mapper descriptors: what maps to what when a table is rebuilt in a new layout (restructure,
// pack, backup, recovery, ALTER TABLE). A table mapper holds one record mapper for the table's
// own records and one nested table mapper per nested table; a record mapper holds one field
// mapper per target field: its source field, what to do with a value that does not fit, and
// whether to apply the target's default. The client builds them and sends them in the typed
// value stream with a restructure request; the server reads them back.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxllRegisterable.h"
#include "engine/base/nxllStreams.h"
#include "engine/base/nxsdDictionaryTypes.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseTableMapperDescriptorException, EnxBaseRegisterableDescriptorException)
KORVI_NX_EXCEPTION(EnxTableMapperDescriptorException, EnxBaseTableMapperDescriptorException)
KORVI_NX_EXCEPTION(EnxBaseRecordMapperDescriptorException, EnxBaseRegisterableDescriptorException)
KORVI_NX_EXCEPTION(EnxRecordMapperDescriptorException, EnxBaseRecordMapperDescriptorException)
KORVI_NX_EXCEPTION(EnxFieldMapperDescriptorException, EnxBaseRegisterableDescriptorException)

// What a conversion does with a value that does not fit its target field.
enum TnxDataLossAction : std::uint8_t {
  dlaFail = 0,     // the record fails
  dlaNull = 1,     // the target takes its default value, or null
  dlaBestFit = 2,  // the converter clamps or cuts
};
const char* nxDataLossActionName(TnxDataLossAction aAction);
// False for a name that is none of "dlaFail", "dlaNull", "dlaBestFit".
bool nxDataLossActionFromName(const std::string& aName, TnxDataLossAction& aAction);

// How deep nested table mappers may go in a stream.
constexpr int nxMaxMapperNesting = 64;

class TnxBaseRecordMapperDescriptor;

// ---- Field mapper descriptor --------------------------------------------------------------------

class TnxFieldMapperDescriptor : public TnxBaseRegisterableDescriptor {
  KORVI_NX_CLASS(TnxFieldMapperDescriptor, TnxBaseRegisterableDescriptor)
public:
  static TnxClassRegistry* GetList();
  TnxFieldMapperDescriptor() = default;
  TnxFieldMapperDescriptor(const std::string& aSourceName, const std::string& aTargetName,
                           TnxDataLossAction aDataLossAction);

  // Reads the class name, the two names and the action, makes the instance and reads the rest.
  static std::unique_ptr<TnxFieldMapperDescriptor> CreateFromReader(TnxReader& aReader);
  void WriteToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion);
  virtual void WriteContents(TnxWriter& aWriter, std::uint32_t aClientVersion);
  virtual void ReadContents(TnxReader& aReader);

  // Empty: the target has no source and only takes a default or a special value.
  const std::string& SourceName() const { return bfcdSourceName; }
  void SetSourceName(const std::string& aValue) { bfcdSourceName = aValue; }
  // Changed through the record mapper, which keeps its list sorted by it.
  const std::string& TargetName() const { return bfcdTargetName; }
  TnxDataLossAction DataLossAction() const { return bfcdDataLossAction; }
  void SetDataLossAction(TnxDataLossAction aValue) { bfcdDataLossAction = aValue; }
  bool ApplyDefault() const { return bfcdApplyDefault; }
  void SetApplyDefault(bool aValue) { bfcdApplyDefault = aValue; }

private:
  friend class TnxRecordMapperDescriptor;
  std::string bfcdSourceName;
  std::string bfcdTargetName;
  TnxDataLossAction bfcdDataLossAction = dlaFail;
  bool bfcdApplyDefault = false;
};

// ---- Record mapper descriptors ------------------------------------------------------------------

class TnxBaseRecordMapperDescriptor : public TnxBaseRegisterableDescriptor {
  KORVI_NX_CLASS(TnxBaseRecordMapperDescriptor, TnxBaseRegisterableDescriptor)
public:
  static TnxClassRegistry* GetList();
  TnxBaseRecordMapperDescriptor() = default;

  static std::unique_ptr<TnxBaseRecordMapperDescriptor> CreateFromReader(TnxReader& aReader);
  void WriteToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion);
  virtual void WriteContents(TnxWriter& aWriter, std::uint32_t aClientVersion);
  virtual void ReadContents(TnxReader& aReader);
  // A copy through the stream form; it has no parent.
  std::unique_ptr<TnxBaseRecordMapperDescriptor> Duplicate();
};

class TnxRecordMapperDescriptor : public TnxBaseRecordMapperDescriptor {
  KORVI_NX_CLASS(TnxRecordMapperDescriptor, TnxBaseRecordMapperDescriptor)
public:
  TnxRecordMapperDescriptor() = default;

  void WriteContents(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void ReadContents(TnxReader& aReader) override;

  // A second mapping for the same target name (without regard to case) is refused (10009).
  TnxFieldMapperDescriptor* AddMapping(const std::string& aSourceName, const std::string& aTargetName,
                                       TnxDataLossAction aDataLossAction, const TnxClass* aDescriptorClass = nullptr);
  // A target name without a mapping raises 10038.
  void DeleteMapping(const std::string& aTargetName);
  TnxFieldMapperDescriptor* UpdateSourceName(const std::string& aTargetName, const std::string& aNewSourceName);
  TnxFieldMapperDescriptor* UpdateTargetName(const std::string& aOldTargetName, const std::string& aNewTargetName);
  std::int32_t FieldMapperIndexOf(const std::string& aTargetName) const;
  TnxFieldMapperDescriptor* rmdGetMapper(std::int32_t aInx) const;
  std::int32_t FieldMapperCount() const { return static_cast<std::int32_t>(rmdFieldMapperDescriptors.size()); }
  bool ApplyDefaultForUnmapped() const { return rmdApplyDefaultForUnmapped; }
  void SetApplyDefaultForUnmapped(bool aValue) { rmdApplyDefaultForUnmapped = aValue; }

  void MapAllFieldsByName(TnxFieldsDescriptor* aOldFields, TnxFieldsDescriptor* aNewFields,
                          TnxDataLossAction aDataLossAction);
  void MapAllFieldsByPosition(TnxFieldsDescriptor* aOldFields, TnxFieldsDescriptor* aNewFields,
                              TnxDataLossAction aDataLossAction);

private:
  // Inserts under the descriptor's target name, keeping the order; refuses a duplicate.
  void InsertSorted(std::unique_ptr<TnxFieldMapperDescriptor> aDescriptor);
  std::int32_t MustIndexOf(const std::string& aTargetName) const;

  std::vector<std::unique_ptr<TnxFieldMapperDescriptor>> rmdFieldMapperDescriptors;  // by target name
  bool rmdApplyDefaultForUnmapped = true;
};

// ---- Table mapper descriptors -------------------------------------------------------------------

class TnxBaseTableMapperDescriptor : public TnxBaseRegisterableDescriptor {
  KORVI_NX_CLASS(TnxBaseTableMapperDescriptor, TnxBaseRegisterableDescriptor)
public:
  static TnxClassRegistry* GetList();
  TnxBaseTableMapperDescriptor() = default;
  ~TnxBaseTableMapperDescriptor() override;

  static std::unique_ptr<TnxBaseTableMapperDescriptor> CreateFromReader(TnxReader& aReader);
  void WriteToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion);
  virtual void WriteContents(TnxWriter& aWriter, std::uint32_t aClientVersion);
  virtual void ReadContents(TnxReader& aReader);
  std::unique_ptr<TnxBaseTableMapperDescriptor> Duplicate();

  // A nested table mapper of the class (TnxBaseTableMapperDescriptor for nullptr); a name that is
  // there already is refused with 10009.
  TnxBaseTableMapperDescriptor* AddTable(const std::string& aName, const TnxClass* aClass = nullptr);
  void RemoveTable(std::int32_t aInx);
  void RemoveTable(const std::string& aName);
  // Frees the record mapper and every nested table mapper, the last first.
  void Clear();
  std::int32_t GetTableIndexFromName(const std::string& aName) const;
  // 10024 when there is none.
  TnxBaseTableMapperDescriptor* GetTableDescriptorFromName(const std::string& aName) const;
  // Replaces any record mapper by a new one of the class (TnxBaseRecordMapperDescriptor for nullptr).
  TnxBaseRecordMapperDescriptor* AddRecordMapper(const TnxClass* aClass = nullptr);
  void RemoveRecordMapper();

  TnxBaseTableMapperDescriptor* Parent() const { return btmdParent; }
  const std::string& Name() const { return btmdName; }
  void SetName(const std::string& aValue) { btmdName = aValue; }
  const std::string& MapTo() const { return btmdMapTo; }
  void SetMapTo(const std::string& aValue) { btmdMapTo = aValue; }
  std::int32_t TableCount() const { return static_cast<std::int32_t>(TableDescriptor.size()); }
  TnxBaseRecordMapperDescriptor* RecordMapper() const { return FRecordMapper.get(); }
  TnxBaseTableMapperDescriptor* Table(std::int32_t aInx) const { return TableDescriptor.at(static_cast<std::size_t>(aInx)).get(); }

protected:
  TnxBaseTableMapperDescriptor* btmdParent = nullptr;
  std::string btmdName = ".";
  std::string btmdMapTo = ".";
  std::vector<std::unique_ptr<TnxBaseTableMapperDescriptor>> TableDescriptor;
  std::unique_ptr<TnxBaseRecordMapperDescriptor> FRecordMapper;
};

class TnxTableMapperDescriptor : public TnxBaseTableMapperDescriptor {
  KORVI_NX_CLASS(TnxTableMapperDescriptor, TnxBaseTableMapperDescriptor)
public:
  TnxTableMapperDescriptor() = default;
  void WriteContents(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void ReadContents(TnxReader& aReader) override;
  // A record mapper over the fields of the same names (without regard to case) and, to any
  // depth, the nested tables of the same names.
  void MapAllTablesAndFieldsByName(TnxBaseTableDescriptor* aOldTable, TnxBaseTableDescriptor* aNewTable,
                                   TnxDataLossAction aDataLossAction);
};

// Makes sure the four descriptor classes are registered (their registries do it on first use).
void nxRegisterMapperDescriptors();

}  // namespace korvi
