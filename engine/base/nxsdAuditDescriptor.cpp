#include "engine/base/nxsdAuditDescriptor.h"

#include "engine/base/nxsdDefaultValueDescriptors.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdLocaleDescriptors.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/base/nxsdTableDescriptors.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

struct TAuditRegistration {
  TAuditRegistration() { nxRegisterItemClass(TnxBaseCustomDescriptor::GetList(), TnxAuditDescriptor::ItemClass()); }
};

}  // namespace

void nxRegisterAuditDescriptorClasses() { static TAuditRegistration r; }

namespace {
const bool gAuditRegistration = (nxRegisterAuditDescriptorClasses(), true);

const char* const kChangedAt = "Audit Changed At";
const char* const kUserID = "Audit User ID";
const char* const kCustomData = "Audit Custom Data";
const char* const kUpdateType = "Audit Update Type";

void CopyLocale(TnxLocalizedDictionaryItem* aTarget, TnxLocaleDescriptor* aSource) {
  if (!aSource) return;
  const TnxItemClass* c = nxFindItemClass(TnxLocaleDescriptor::GetList(), aSource->ClassName());
  aTarget->AddLocaleDescriptor(c)->Assign(aSource);
}

}  // namespace

bool TnxAuditDescriptor::FieldsDescriptorContainsAllFields(TnxFieldsDescriptor* aAudit, TnxFieldsDescriptor* aOriginal) {
  (void)gAuditRegistration;
  std::int32_t n = aOriginal->FieldCount();
  if (aAudit->FieldCount() <= n) return false;
  for (std::int32_t i = 0; i < n; ++i) {
    TnxFieldDescriptor* a = aAudit->FieldDescriptor(i);
    TnxFieldDescriptor* o = aOriginal->FieldDescriptor(i);
    if (a->Name() != o->Name() || !nxFieldTypesCompatible(a->FieldType(), o->FieldType()) || a->Units() != o->Units() ||
        a->DecPl() != o->DecPl() || a->Offset() != o->Offset() || a->Length() != o->Length() ||
        !nxDescriptorsEqual(a->LocaleDescriptor(), o->LocaleDescriptor()))
      return false;
  }
  for (const char* name : {kChangedAt, kUpdateType, kUserID, kCustomData})
    if (aAudit->GetFieldFromName(name) < 0) return false;
  return true;
}

void TnxAuditDescriptor::BuildAuditTable(TnxBaseTableDescriptor& aTable) {
  TnxNestedTableDescriptor* log = aTable.TablesDescriptor()->AddTable(AuditTableName);
  TnxFieldsDescriptor* src = aTable.FieldsDescriptor();
  TnxFieldsDescriptor* dst = log->FieldsDescriptor();
  for (std::int32_t i = 0; i < src->FieldCount(); ++i) {
    TnxFieldDescriptor* f = src->FieldDescriptor(i);
    TnxFieldDescriptor* c = dst->AddField(f->Name(), f->Desc(), f->FieldType(), f->Units(), f->DecPl(), false);
    CopyLocale(c, f->LocaleDescriptor());
  }
  dst->AddField(kChangedAt, "Audit Timestamp", nxtDateTime, 0, 0, false)
      ->AddDefaultValue(&TnxCurrentDateTimeDefaultValueDescriptor::ItemClass());
  dst->AddField(kUserID, "Audit User Identification", nxtWideString, 100, 0, false);
  dst->AddField(kCustomData, "Audit Custom Data", nxtWideString, 100, 0, false);
  dst->AddField(kUpdateType, "Audit Update Type", nxtWideChar, 0, 0, false);
  TnxMainIndicesDescriptor* ix = log->EnsureIndicesDescriptor();
  auto* k1 = dynamic_cast<TnxCompKeyDescriptor*>(ix->AddIndex("By Changed At and User ID", 0, idAll, "")->KeyDescriptor());
  k1->Add(kChangedAt);
  k1->Add(kUserID);
  auto* k2 = dynamic_cast<TnxCompKeyDescriptor*>(ix->AddIndex("By User ID and Changed At", 0, idAll, "")->KeyDescriptor());
  k2->Add(kUserID);
  k2->Add(kChangedAt);
  auto* rec = dynamic_cast<TnxHeapRecordDescriptor*>(log->AddRecordDescriptor(&TnxHeapRecordDescriptor::ItemClass()));
  rec->SetRecordEngine("Variable");
  rec->AddRecordCompressionDescriptor(nullptr)->SetRecordCompressionEngine("Smart");
  if (OnChildtableCreated) OnChildtableCreated(AuditTableName);
}

void TnxAuditDescriptor::UpkeepAuditTable(TnxBaseTableDescriptor& aTable) {
  TnxTablesDescriptor* tables = aTable.TablesDescriptor();
  std::int32_t at = tables->GetTableIndexFromName(AuditTableName);
  TnxNestedTableDescriptor* found = at >= 0 ? tables->TableDescriptor(at) : nullptr;
  bool canDiscard = false;
  if (OnCanDiscardAuditTable) OnCanDiscardAuditTable(canDiscard);
  if (canDiscard && found) {
    tables->RemoveTable(at);
    found = nullptr;
  }
  if (!found) {
    BuildAuditTable(aTable);
    return;
  }
  TnxFieldsDescriptor* fields = found->FieldsDescriptor();
  if (FieldsDescriptorContainsAllFields(fields, aTable.FieldsDescriptor())) {
    // Older audit tables are widened.
    bool changed = false;
    for (const char* name : {kUserID, kCustomData}) {
      std::int32_t i = fields->GetFieldFromName(name);
      if (i >= 0 && fields->FieldDescriptor(i)->Units() < 100) {
        fields->FieldDescriptor(i)->SetUnits(100);
        changed = true;
      }
    }
    if (changed) fields->UpdateSetupAndOffsets();
  } else {
    std::string prefix = OldAuditTablePrefix;
    std::int64_t highest = 0;
    for (std::int32_t i = 0; i < tables->TableCount(); ++i) {
      const std::string& name = tables->TableDescriptor(i)->Name();
      if (name.size() < prefix.size() || !SameText(name.substr(0, prefix.size()), prefix)) continue;
      std::int64_t number = -1;
      if (!TryStrToInt64(name.substr(prefix.size()), number)) number = -1;
      if (number > highest) highest = number;
    }
    std::string renamed = prefix + std::to_string(highest + 1);
    tables->RenameTable(AuditTableName, renamed);
    if (OnChildtableRenamed) OnChildtableRenamed(AuditTableName, renamed);
    BuildAuditTable(aTable);
  }
  // The copied fields carry no checks and no defaults of their own, nor the log any record checks.
  fields->RemoveValidations();
  std::int32_t n = std::min(fields->FieldCount(), aTable.FieldsDescriptor()->FieldCount());
  for (std::int32_t i = 0; i < n; ++i) {
    fields->FieldDescriptor(i)->RemoveDefaultValue();
    fields->FieldDescriptor(i)->RemoveValidations();
  }
}

void TnxAuditDescriptor::CheckValid(bool aForBuild) {
  if (aForBuild && adUseAudit)
    if (auto* table = FindParent<TnxBaseTableDescriptor>()) UpkeepAuditTable(*table);
  TnxBaseCustomDescriptor::CheckValid(aForBuild);
}

bool TnxAuditDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxAuditDescriptor*>(aItem);
  return TnxBaseCustomDescriptor::IsEqual(aItem) && o && adUseAudit == o->adUseAudit &&
         adIncludeBlobFields == o->adIncludeBlobFields;
}

void TnxAuditDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseCustomDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{2});
  aWriter.WriteListBegin();
  aWriter.WriteBoolean(adUseAudit);
  aWriter.WriteBoolean(adIncludeBlobFields);
  aWriter.WriteListEnd();
}

void TnxAuditDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseCustomDescriptor::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  if (v != 1 && v != 2) throw EnxAuditDescriptorException(DBIERR_NX_INCOMPATIBLESTREAM);
  aReader.ReadListBegin();
  adUseAudit = aReader.ReadBoolean();
  if (v == 2) adIncludeBlobFields = aReader.ReadBoolean();
  aReader.ReadListEnd();
}

}  // namespace korvi
