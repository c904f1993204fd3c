// Custom descriptors of a table: the audit log and referential integrity.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/base/nxsdAuditDescriptor.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdRefIntegrityDescriptors.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/base/nxsdTableDescriptors.h"
#include "engine/base/tests/test_dict_helpers.h"

using namespace korvi;
using namespace korvi::dicttest;

namespace {

std::vector<std::string> FieldNames(TnxBaseTableDescriptor* aTable) {
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < aTable->FieldsDescriptor()->FieldCount(); ++i)
    names.push_back(aTable->FieldsDescriptor()->FieldDescriptor(i)->Name());
  return names;
}

TnxAuditDescriptor* AddAudit(TnxDataDictionary& d) {
  auto* a = dynamic_cast<TnxAuditDescriptor*>(d.CustomDescsDescriptor()->AddCustom("Audit", &TnxAuditDescriptor::ItemClass()));
  a->SetUseAudit(true);
  return a;
}

}  // namespace

TEST(DictAudit, TheAuditLogFollowsTheTable) {
  TnxDataDictionary d;
  d.FieldsDescriptor()->AddField("A", "First", nxtInt32, 0, 0, true);
  d.FieldsDescriptor()->AddField("B", "", nxtNullString, 10, 0, false)->AddLocaleDescriptor(nullptr);
  TnxAuditDescriptor* audit = AddAudit(d);
  std::vector<std::string> events;
  audit->OnChildtableCreated = [&](const std::string& n) { events.push_back("created " + n); };
  audit->OnChildtableRenamed = [&](const std::string& o, const std::string& n) { events.push_back(o + " -> " + n); };

  // Checked without building, or without audit, nothing happens.
  d.CheckValid(false);
  EXPECT_EQ(d.TablesDescriptor()->TableCount(), 0);
  d.CheckValid(true);
  TnxNestedTableDescriptor* log = d.TablesDescriptor()->GetTableDescriptorFromName("Audit Log");
  EXPECT_EQ(FieldNames(log), (std::vector<std::string>{"A", "B", "Audit Changed At", "Audit User ID",
                                                        "Audit Custom Data", "Audit Update Type"}));
  EXPECT_FALSE(log->FieldsDescriptor()->FieldDescriptor(0)->Required());
  EXPECT_NE(log->FieldsDescriptor()->FieldDescriptor(1)->LocaleDescriptor(), nullptr);
  EXPECT_NE(log->FieldsDescriptor()->FieldDescriptor(2)->DefaultValue(), nullptr);
  EXPECT_EQ(log->IndicesDescriptor()->IndexCount(), 2);
  EXPECT_EQ(log->IndicesDescriptor()->IndexDescriptor(1)->Name(), "By User ID and Changed At");
  EXPECT_EQ(dynamic_cast<TnxHeapRecordDescriptor*>(log->RecordDescriptor())->RecordEngine(), "Variable");
  EXPECT_TRUE(TnxAuditDescriptor::FieldsDescriptorContainsAllFields(log->FieldsDescriptor(), d.FieldsDescriptor()));

  // A second check keeps the log; a new table field makes a new log and keeps the old one aside.
  d.CheckValid(true);
  EXPECT_EQ(d.TablesDescriptor()->TableCount(), 1);
  d.FieldsDescriptor()->AddField("C", "", nxtInt32, 0, 0, false);
  d.CheckValid(true);
  EXPECT_GE(d.TablesDescriptor()->GetTableIndexFromName("Audit Log Old_1"), 0);
  d.TablesDescriptor()->RenameTable("Audit Log Old_1", "Audit Log Old_2");
  d.FieldsDescriptor()->AddField("D", "", nxtInt32, 0, 0, false);
  d.CheckValid(true);
  EXPECT_GE(d.TablesDescriptor()->GetTableIndexFromName("Audit Log Old_3"), 0);
  EXPECT_EQ(events, (std::vector<std::string>{"created Audit Log", "Audit Log -> Audit Log Old_1", "created Audit Log",
                                              "Audit Log -> Audit Log Old_3", "created Audit Log"}));

  // An older log with a narrow user column is widened.
  log = d.TablesDescriptor()->GetTableDescriptorFromName("Audit Log");
  TnxFieldsDescriptor* lf = log->FieldsDescriptor();
  lf->FieldDescriptor(lf->GetFieldFromName("Audit User ID"))->SetUnits(50);
  lf->UpdateSetupAndOffsets();
  d.CheckValid(true);
  TnxFieldDescriptor* user = lf->FieldDescriptor(lf->GetFieldFromName("Audit User ID"));
  EXPECT_EQ(user->Units(), 100);
  EXPECT_EQ(user->Length(), 202);

  // A handler that lets the log go rebuilds it on every check.
  int built = 0;
  audit->OnChildtableCreated = [&](const std::string&) { ++built; };
  audit->OnCanDiscardAuditTable = [](bool& aCanDiscard) { aCanDiscard = true; };
  d.CheckValid(true);
  d.CheckValid(true);
  EXPECT_EQ(built, 2);
}

TEST(DictAudit, StreamVersions) {
  TnxDataDictionary d;
  d.FieldsDescriptor()->AddField("A", "", nxtInt32, 0, 0, false);
  TnxAuditDescriptor* audit = AddAudit(d);
  audit->SetIncludeBlobFields(true);
  auto back = DictFromBytes(DictBytes(d, nxEngineVersion));
  auto* a = dynamic_cast<TnxAuditDescriptor*>(back->CustomDescsDescriptor()->FindCustomDescriptor("audit"));
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->UseAudit());
  EXPECT_TRUE(a->IncludeBlobFields());
  EXPECT_TRUE(back->IsEqual(&d));

  // Version 1 carries only UseAudit.
  TnxBytes v1 = Written([](TnxWriter& w) {
    TnxDictionaryItem(nullptr).SaveToWriter(w, nxEngineVersion);
    w.WriteInteger(1);
    w.WriteListBegin();
    w.WriteBoolean(true);
    w.WriteListEnd();
  });
  TnxAuditDescriptor plain(nullptr, "Audit");
  ReadBytes(v1, [&](TnxReader& r) { plain.LoadFromReader(r); });
  EXPECT_TRUE(plain.UseAudit());
  EXPECT_FALSE(plain.IncludeBlobFields());
}

TEST(DictRefIntegrity, ReferencesSourcesAndActions) {
  TnxDataDictionary d;
  d._BaseName("Trees");
  for (const char* n : {"F0", "F1", "F2", "F3", "F4", "F5"}) d.FieldsDescriptor()->AddField(n, "", nxtInt32, 0, 0, false);
  TnxRefIntegrityDescriptor* ri = nxEnsureRefIntegrityDescriptor(&d);
  EXPECT_EQ(nxEnsureRefIntegrityDescriptor(&d), ri);
  EXPECT_EQ(nxFindRefIntegrityDescriptor(&d), ri);
  TnxReferenceDescriptor* ref = ri->AddReference();
  std::string msg;
  EXPECT_EQ(ErrorOf([&] { ref->CheckValid(false); }), 10024u);  // a table target needs a name
  dynamic_cast<TnxTableTargetCursorDescriptor*>(ref->TargetCursor())->SetTableName("Species");
  EXPECT_EQ(ErrorOf([&] { ref->CheckValid(false); }), 0u);
  ErrorOf([&] { ref->CheckValid(true); }, &msg);
  EXPECT_EQ(msg, "TableName: Trees - Referential Integrity Descriptor - No Referencing Fields");

  auto* src = dynamic_cast<TnxFieldSourceDescriptor*>(ref->AddSource());
  src->SetFieldNumber(3);
  ref->SetTargetIndex("ByCode");
  ref->AddAction(&TnxCascadeDeleteActionDescriptor::ItemClass());
  ref->AddAction()->SetSkipOnNull(true);
  EXPECT_EQ(ErrorOf([&] { ri->CheckValid(true); }), 0u);

  // The source follows its field.
  d.FieldsDescriptor()->MoveField(5, 1);
  EXPECT_EQ(src->FieldNumber(), 4);
  d.FieldsDescriptor()->RemoveField(1);
  EXPECT_EQ(src->FieldNumber(), 3);
  EXPECT_EQ(ErrorOf([&] { d.FieldsDescriptor()->RemoveField(3); }, &msg), 15502u);
  EXPECT_EQ(msg, "Cannot remove field F3 because it is still referenced by an index");

  // The dictionary stream carries it all; old clients cannot take skip-on-null.
  auto back = DictFromBytes(DictBytes(d, nxEngineVersion), "Trees");
  TnxRefIntegrityDescriptor* backRi = nxFindRefIntegrityDescriptor(back.get());
  ASSERT_NE(backRi, nullptr);
  EXPECT_TRUE(backRi->IsEqual(ri));
  EXPECT_TRUE(backRi->Reference(0)->Action(1)->SkipOnNull());
  EXPECT_EQ(ErrorOf([&] { Written([&](TnxWriter& w) { ri->SaveToWriter(w, 19999); }); }), 12039u);
  ref->Action(1)->SetSkipOnNull(false);
  EXPECT_EQ(ErrorOf([&] { Written([&](TnxWriter& w) { ri->SaveToWriter(w, 19999); }); }), 0u);

  // Equality ignores the password; an unknown target class is refused with its section.
  TnxRefIntegrityDescriptor other(nullptr, "RefIntegrity");
  other.Assign(ri);
  dynamic_cast<TnxTableTargetCursorDescriptor*>(other.Reference(0)->TargetCursor())->SetPassword("secret");
  EXPECT_TRUE(other.IsEqual(ri));
  TnxBytes bytes = Written([&](TnxWriter& w) { ri->SaveToWriter(w, nxEngineVersion); });
  std::string from = "TnxTableTargetCursorDescriptor";
  auto it = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
  ASSERT_NE(it, bytes.end());
  *(it + 3) = 'X';
  TnxRefIntegrityDescriptor damaged(nullptr, "RefIntegrity");
  EXPECT_EQ(ErrorOf([&] { ReadBytes(bytes, [&](TnxReader& r) { damaged.LoadFromReader(r); }); }, &msg), 15499u);
  EXPECT_EQ(msg, "TargetCursorDescriptor class is not supported: TnxXableTargetCursorDescriptor");

  ri->RemoveReference(-1);
  ri->RemoveReference(ri->ReferenceCount());
  EXPECT_EQ(ri->ReferenceCount(), 1);
}

TEST(DictRefIntegrity, RelativeAndCloneTargets) {
  TnxDataDictionary d;
  d._BaseName("T");
  d.FieldsDescriptor()->AddField("A", "", nxtInt32, 0, 0, false);
  TnxNestedTableDescriptor* child = d.TablesDescriptor()->AddTable("Child");
  TnxRefIntegrityDescriptor* ri = nxEnsureRefIntegrityDescriptor(&d);
  auto* rel = dynamic_cast<TnxRelativeTargetCursorDescriptor*>(
      ri->AddReference(nullptr, &TnxRelativeTargetCursorDescriptor::ItemClass())->TargetCursor());
  EXPECT_EQ(ErrorOf([&] { rel->SetTableName(""); }), 10039u);
  rel->SetTableName(".:Child");
  EXPECT_EQ(rel->ReferencedTableName(), "T:Child");
  EXPECT_TRUE(rel->References(child));
  rel->SetTableName("Missing");
  EXPECT_EQ(ErrorOf([&] { rel->CheckValid(false); }), 10024u);
  auto* clone = ri->AddReference(nullptr, &TnxCloneTargetCursorDescriptor::ItemClass())->TargetCursor();
  EXPECT_EQ(clone->ReferencedTableName(), "T");
  EXPECT_TRUE(clone->References(&d));
}
