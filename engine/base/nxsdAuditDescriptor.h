#pragma once
// The audit descriptor: a custom descriptor of a table that switches on an audit log. When the
// dictionary is checked for building, it makes sure the table owns a nested table "Audit Log"
// whose records copy the table's fields and add who changed the record, when, how, and free
// custom data.

#include <functional>
#include <string>

#include "engine/base/nxsdCustomDescriptors.h"


namespace korvi {

KORVI_NX_EXCEPTION(EnxAuditDescriptorException, EnxBaseCustomDescriptorException)

using TnxAuditOnChildtableCreated = std::function<void(const std::string& aChildname)>;
using TnxAuditOnChildtableRenamed = std::function<void(const std::string& aOldChildname, const std::string& aNewChildname)>;
using TnxAuditOnCanDiscardAuditTable = std::function<void(bool& aCanDiscard)>;

class TnxAuditDescriptor : public TnxBaseCustomDescriptor {
  KORVI_NX_ITEM(TnxAuditDescriptor, TnxBaseCustomDescriptor, new TnxAuditDescriptor(a.Parent, a.Name))
public:
  static constexpr const char* AuditTableName = "Audit Log";
  static constexpr const char* OldAuditTablePrefix = "Audit Log Old_";

  TnxAuditDescriptor(TnxDictionaryItem* aParent, const std::string& aName) : TnxBaseCustomDescriptor(aParent, aName) {}

  bool UseAudit() const { return adUseAudit; }
  void SetUseAudit(bool v) { adUseAudit = v; }
  bool IncludeBlobFields() const { return adIncludeBlobFields; }
  void SetIncludeBlobFields(bool v) { adIncludeBlobFields = v; }
  TnxAuditOnChildtableCreated OnChildtableCreated;
  TnxAuditOnChildtableRenamed OnChildtableRenamed;
  TnxAuditOnCanDiscardAuditTable OnCanDiscardAuditTable;

  static bool FieldsDescriptorContainsAllFields(TnxFieldsDescriptor* aAuditFieldsDescriptor,
                                                TnxFieldsDescriptor* aOriginalFieldsDescriptor);
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;

private:
  void UpkeepAuditTable(TnxBaseTableDescriptor& aTable);
  void BuildAuditTable(TnxBaseTableDescriptor& aTable);
  bool adUseAudit = false;
  bool adIncludeBlobFields = false;
};

// Registers the audit descriptor class (done at start-up; safe to call again).
void nxRegisterAuditDescriptorClasses();

}  // namespace korvi
