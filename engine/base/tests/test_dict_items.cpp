// The descriptors below the table: the common item part, locales, default values, validations,
// storage descriptors, keys and indices on their own, and custom descriptors.

#include <gtest/gtest.h>

#include "engine/base/nxsdCustomDescriptors.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdDefaultValueDescriptors.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdLocaleDescriptors.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/base/nxsdValidationDescriptors.h"
#include "engine/base/tests/test_dict_helpers.h"

using namespace korvi;
using namespace korvi::dicttest;

namespace {

TnxBytes Bytes(std::initializer_list<int> aBytes) {
  TnxBytes r;
  for (int b : aBytes) r.push_back(static_cast<std::uint8_t>(b));
  return r;
}

}  // namespace

TEST(DictItem, ItemPartForOldAndNewClients) {
  TnxDictionaryItem loose(nullptr);
  EXPECT_EQ(loose.ID(), 0);
  EXPECT_EQ(ErrorOf([&] { loose.CheckReadOnly(); }), 0u);

  TnxDataDictionary d;
  TnxBaseCustomDescriptor* item = d.CustomDescsDescriptor()->AddCustom("Item");
  item->CustomStrings() = {"a"};
  item->SetConstraintName("C1");
  EXPECT_EQ(Written([&](TnxWriter& w) { item->SaveToWriter(w, 19999); }),
            Bytes({0x02, 0x01, 0x01, 0x06, 0x01, 'a', 0x00}));
  TnxBytes v3 = Written([&](TnxWriter& w) { item->SaveToWriter(w, 20000); });
  EXPECT_EQ(v3, Bytes({0x02, 0x03, 0x01, 0x06, 0x01, 'a', 0x00, 0x02, static_cast<int>(item->ID()), 0x06, 0x02, 'C', '1'}));

  // Reading appends the stream's strings to those present and takes the identifier.
  TnxDictionaryItem other(nullptr);
  other.CustomStrings() = {"x"};
  ReadBytes(v3, [&](TnxReader& r) { other.LoadFromReader(r); });
  EXPECT_EQ(other.CustomStrings(), (std::vector<std::string>{"x", "a"}));
  EXPECT_EQ(other.ID(), item->ID());
  EXPECT_EQ(other.ConstraintName(), "C1");
  TnxDictionaryItem bad(nullptr);
  EXPECT_EQ(ErrorOf([&] { ReadBytes(Bytes({0x02, 0x04, 0x01, 0x00}), [&](TnxReader& r) { bad.LoadFromReader(r); }); }),
            15498u);

  // Identifiers, custom strings and constraint names take no part in equality.
  TnxBaseCustomDescriptor* twin = d.CustomDescsDescriptor()->AddCustom("Twin");
  TnxBaseCustomDescriptor plain(nullptr, "Item");
  EXPECT_TRUE(item->IsEqual(&plain));
  EXPECT_FALSE(item->IsEqual(twin));  // the names differ

  // Assign copies everything but the identifier.
  TnxBaseCustomDescriptor copy(nullptr, "Item");
  copy.Assign(item);
  EXPECT_EQ(copy.CustomStrings(), (std::vector<std::string>{"a"}));
  EXPECT_EQ(copy.ConstraintName(), "C1");
  EXPECT_EQ(copy.ID(), 0);

  int calls = 0;
  EXPECT_EQ(loose.IterateReferencing([&](TnxDictionaryItem*, void*) { ++calls; return irContinue; }, nullptr, item, true),
            irContinue);
  EXPECT_EQ(calls, 0);
  std::string msg;
  EXPECT_EQ(ErrorOf([&] { loose.GetRelatedDescriptorOfType(TnxFieldsDescriptor::StaticClass()); }, &msg), 8712u);
  EXPECT_EQ(msg, "No related Descriptor of type TnxFieldsDescriptor could be found");
}

TEST(DictLocale, OptionsCodePagesAndVersions) {
  TnxDataDictionary d;
  TnxLocaleDescriptor* l = d.AddLocaleDescriptor(nullptr);
  EXPECT_EQ(l->Locale(), nxSystemDefaultLocale);
  l->SetFlags(0x1006);
  EXPECT_TRUE(l->UseStringSort());
  EXPECT_TRUE(l->IgnoreNonSpace());
  EXPECT_TRUE(l->IgnoreSymbols());
  EXPECT_FALSE(l->IgnoreKanaType());
  EXPECT_FALSE(l->IgnoreWidth());
  EXPECT_EQ(l->Flags(), 0x1006u);
  EXPECT_EQ(l->CompareCodepage(), 1250);
  EXPECT_EQ(l->StorageCodepage(), 1250);

  // A field without a locale of its own uses the table's.
  d.FieldsDescriptor()->AddField("Name", "", nxtNullString, 10, 0, false);
  EXPECT_EQ(d.FieldsDescriptor()->FieldDescriptor(0)->UsedLocaleDescriptor(), l);
  EXPECT_EQ(d.FieldsDescriptor()->FieldDescriptor(0)->UsedStorageCodePage(), 1250);

  TnxLocaleDescriptor a(nullptr), b(nullptr);
  b.SetOverrideStorageCodepage(1252);
  EXPECT_TRUE(a.IsCompareable(&b));
  EXPECT_FALSE(a.IsEqual(&b));
  b.SetLocale(0);
  EXPECT_EQ(b.CompareCodepage(), 0);
  EXPECT_EQ(b.StorageCodepage(), 1252);

  std::string msg;
  TnxLocaleDescriptor unknown(nullptr);
  unknown.SetLocale(0x7777);
  EXPECT_EQ(ErrorOf([&] { unknown.CheckValid(false); }, &msg), 10043u);
  EXPECT_EQ(msg, "Locale not supported/installed: 30583");

  // Building records the collation version; clients before 30900 get no version.
  l->CheckValid(true);
  ASSERT_NE(l->BuildVersion(), nullptr);
  EXPECT_TRUE(l->CurrentLocaleVersionEqualToBuildVersion());
  TnxLocaleDescriptor back(nullptr);
  ReadBytes(Written([&](TnxWriter& w) { l->SaveToWriter(w, nxEngineVersion); }), [&](TnxReader& r) { back.LoadFromReader(r); });
  EXPECT_EQ(back.StreamVersion(), 2);
  ASSERT_NE(back.BuildVersion(), nullptr);
  EXPECT_TRUE(back.IsEqual(l));
  ReadBytes(Written([&](TnxWriter& w) { l->SaveToWriter(w, 30899); }), [&](TnxReader& r) { back.LoadFromReader(r); });
  EXPECT_EQ(back.StreamVersion(), 1);
  EXPECT_EQ(back.BuildVersion(), nullptr);
  EXPECT_TRUE(back.CurrentLocaleVersionEqualToBuildVersion());
  nxSetDisable30900LocaleFixes(true);
  ReadBytes(Written([&](TnxWriter& w) { l->SaveToWriter(w, nxEngineVersion); }), [&](TnxReader& r) { back.LoadFromReader(r); });
  nxSetDisable30900LocaleFixes(false);
  EXPECT_EQ(back.StreamVersion(), 1);
  EXPECT_EQ(ErrorOf([&] { Written([&](TnxWriter& w) { l->SaveToWriter(w, 19999); }); }), 12039u);

  // A table built under other collation rules must be packed.
  TnxDataDictionary t;
  t.FieldsDescriptor()->AddField("Name", "", nxtNullString, 10, 0, false)->AddLocaleDescriptor(nullptr);
  auto* key = dynamic_cast<TnxCompKeyDescriptor*>(t.IndicesDescriptor()->AddIndex("ByName", 0, idAll, "")->KeyDescriptor());
  key->Add("Name");
  EXPECT_FALSE(t.RequiresPack());
  TnxNLSVersionInfo old;
  old.dwNLSVersion = 1;
  old.dwEffectiveId = 1029;
  t.FieldsDescriptor()->FieldDescriptor(0)->LocaleDescriptor()->SetBuildVersion(&old);
  EXPECT_TRUE(t.RequiresPack());
}

TEST(DictDefaultValues, ConstantFollowsItsField) {
  TnxDataDictionary d;
  TnxFieldDescriptor* f = d.FieldsDescriptor()->AddField("N", "", nxtInt32, 0, 0, false);
  auto* c = dynamic_cast<TnxConstDefaultValueDescriptor*>(f->AddDefaultValue(nullptr));
  EXPECT_EQ(c->DefaultValue().size(), 4u);
  c->SetAsVariant(TVariant(123456));
  f->SetFieldType(nxtInt64);
  d.FieldsDescriptor()->UpdateSetupAndOffsets();
  EXPECT_EQ(c->AsVariant().AsInt64(), 123456);
  EXPECT_EQ(c->DefaultValue().size(), 8u);

  f->SetFieldType(nxtInt16);
  c->SetAsVariant(TVariant(7));  // the old bytes are dropped, not converted
  EXPECT_EQ(c->AsVariant().AsInteger(), 7);
  EXPECT_EQ(c->DefaultValue().size(), 2u);

  f->SetFieldType(nxtByte);
  c->SetAsVariant(TVariant());  // Unassigned: all zero
  c->SetAsVariant(TVariant(200));
  f->SetFieldType(nxtInt8);  // 200 does not fit
  EXPECT_EQ(ErrorOf([&] { c->AsVariant(); }), 10002u);
  EXPECT_EQ(c->DefaultValue(), TnxBytes(1, 0));

  // Kinds and the types they accept.
  TnxFieldDescriptor* date = d.FieldsDescriptor()->AddField("D", "", nxtDate, 0, 0, false);
  TnxFieldDescriptor* num = d.FieldsDescriptor()->AddField("I", "", nxtInt32, 0, 0, false);
  EXPECT_EQ(ErrorOf([&] { date->AddDefaultValue(&TnxCurrentDateTimeDefaultValueDescriptor::ItemClass())->CheckValid(false); }), 0u);
  std::string msg;
  EXPECT_EQ(ErrorOf([&] { num->AddDefaultValue(&TnxCurrentDateTimeDefaultValueDescriptor::ItemClass())->CheckValid(false); }, &msg),
            10001u);
  EXPECT_EQ(msg, "\"TnxCurrentDateTimeDefaultValueDescriptor\" is not supported for field type \"nxtInt32\"");
  EXPECT_EQ(ErrorOf([&] { date->AddDefaultValue(&TnxEmptyDefaultValueDescriptor::ItemClass())->CheckValid(false); }), 10001u);
  TnxFieldDescriptor* memo = d.FieldsDescriptor()->AddField("M", "", nxtBlobWideMemo, 0, 0, false);
  EXPECT_EQ(ErrorOf([&] { memo->AddDefaultValue(&TnxEmptyDefaultValueDescriptor::ItemClass()); }, &msg), 10001u);
  EXPECT_EQ(msg, "\"TnxEmptyDefaultValueDescriptor\" is not supported for field type \"nxtBlobWideMemo\"");
  EXPECT_EQ(memo->DefaultValue(), nullptr);

  // Old clients get the form without settings, and only when the settings are the defaults.
  TnxBaseDefaultValueDescriptor* e = num->AddDefaultValue(&TnxEmptyDefaultValueDescriptor::ItemClass());
  TnxBytes old = Written([&](TnxWriter& w) { e->SaveToWriter(w, 19999); });
  EXPECT_EQ(old, Bytes({0x02, 0x01, 0x01, 0x00}));
  e->SetApplyOnModify(true);
  e->SetApplyAt(nxApplyAtBit(aaServer));
  // In a field's form a further value always follows the default value's part.
  TnxBytes followed = old;
  followed.push_back(0x08);
  ReadBytes(followed, [&](TnxReader& r) { e->LoadFromReader(r); });
  EXPECT_FALSE(e->ApplyOnModify());
  EXPECT_EQ(e->ApplyAt(), nxApplyAtBoth);
  e->SetApplyOnModify(true);
  EXPECT_EQ(ErrorOf([&] { Written([&](TnxWriter& w) { e->SaveToWriter(w, 19999); }); }), 12039u);
}

TEST(DictValidations, ListsKindsAndStreams) {
  TnxDataDictionary d;
  TnxFieldDescriptor* f = d.FieldsDescriptor()->AddField("Height", "", nxtDouble, 0, 0, false);
  TnxFieldValidationsDescriptor* list = f->EnsureValidations();
  EXPECT_NE(list->AddValidation("Sql", &TnxSqlCheckValidationDescriptor::ItemClass()), nullptr);
  std::string msg;
  EXPECT_EQ(ErrorOf([&] { d.FieldsDescriptor()->EnsureValidations()->AddValidation("M", &TnxMinMaxValidationDescriptor::ItemClass()); },
                    &msg),
            9986u);
  EXPECT_EQ(msg,
            "TnxFieldsValidationsDescriptor.AddValidation: aClass must be of type TnxBaseFieldsValidationDescriptor but is "
            "of type TnxMinMaxValidationDescriptor");
  EXPECT_EQ(ErrorOf([&] { list->AddValidation("SQL", &TnxSqlCheckValidationDescriptor::ItemClass()); }, &msg), 10009u);
  EXPECT_EQ(msg, "Duplicated validation descriptor name: SQL");

  auto* sql = dynamic_cast<TnxSqlCheckValidationDescriptor*>(list->ValidationDescriptor(0));
  sql->SetApplyAt(nxApplyAtBoth);
  EXPECT_EQ(sql->ApplyAt(), nxApplyAtBit(aaServer));

  auto* mm = dynamic_cast<TnxMinMaxValidationDescriptor*>(list->AddValidation("Range", &TnxMinMaxValidationDescriptor::ItemClass()));
  mm->SetMinAsVariant(TVariant(1.5));
  mm->SetMaxAsVariant(TVariant(9.0));
  EXPECT_EQ(mm->Max().size(), 8u);
  mm->SetMaxAsVariant(TVariant::Null());
  EXPECT_TRUE(mm->Max().empty());
  EXPECT_TRUE(mm->MaxAsVariant().IsNull());
  EXPECT_DOUBLE_EQ(mm->MinAsVariant().AsDouble(), 1.5);
  list->CheckValid(false);
  ASSERT_NE(mm->KeyField(), nullptr);
  EXPECT_EQ(mm->KeyField()->Field(), f);

  // The list round-trips, with the bound the field's length long.
  TnxBytes bytes = Written([&](TnxWriter& w) { list->SaveToWriter(w, nxEngineVersion); });
  TnxFieldDescriptor* g = d.FieldsDescriptor()->AddField("Copy", "", nxtDouble, 0, 0, false);
  TnxFieldValidationsDescriptor* back = g->EnsureValidations();
  ReadBytes(bytes, [&](TnxReader& r) { back->LoadFromReader(r); });
  EXPECT_TRUE(back->IsEqual(list));
  EXPECT_EQ(ErrorOf([&] { Written([&](TnxWriter& w) { list->SaveToWriter(w, 19999); }); }), 12039u);

  // A list written under its former class name reads as a field validation list.
  TnxBytes fieldForm = Written([&](TnxWriter& w) { f->SaveToWriter(w, nxEngineVersion); });
  std::string from = "TnxFieldValidationsDescriptor";
  auto it = std::search(fieldForm.begin(), fieldForm.end(), from.begin(), from.end());
  ASSERT_NE(it, fieldForm.end());
  TnxBytes renamed(fieldForm.begin(), it - 1);
  std::string to = "TnxValidationsDescriptor";
  renamed.push_back(static_cast<std::uint8_t>(to.size()));
  renamed.insert(renamed.end(), to.begin(), to.end());
  renamed.insert(renamed.end(), it + static_cast<std::ptrdiff_t>(from.size()), fieldForm.end());
  TnxFieldDescriptor* h = d.FieldsDescriptor()->AddField("Third", "", nxtDouble, 0, 0, false);
  ReadBytes(renamed, [&](TnxReader& r) { h->LoadFromReader(r); });
  ASSERT_NE(h->Validations(), nullptr);
  EXPECT_EQ(h->Validations()->ClassName(), "TnxFieldValidationsDescriptor");
  EXPECT_EQ(h->Validations()->ValidationCount(), 2);

  // Server-and-client Booleans of the base form: a client-only SQL check reads as empty.
  TnxBytes sqlBytes = Written([&](TnxWriter& w) { sql->SaveToWriter(w, nxEngineVersion); });
  std::size_t boolPos = sqlBytes.size();
  for (std::size_t i = 0; i + 1 < sqlBytes.size(); ++i)
    if (sqlBytes[i] == 0x09 && sqlBytes[i + 1] == 0x08) {
      boolPos = i;
      break;
    }
  ASSERT_LT(boolPos, sqlBytes.size());
  sqlBytes[boolPos] = 0x08;
  sqlBytes[boolPos + 1] = 0x09;
  ReadBytes(sqlBytes, [&](TnxReader& r) { sql->LoadFromReader(r); });
  EXPECT_EQ(sql->ApplyAt(), 0);

  TnxFieldDescriptor* memo = d.FieldsDescriptor()->AddField("Memo", "", nxtBlobWideMemo, 0, 0, false);
  memo->EnsureValidations()->AddValidation("R", &TnxMinMaxValidationDescriptor::ItemClass());
  EXPECT_EQ(ErrorOf([&] { memo->Validations()->CheckValid(false); }, &msg), 10001u);
  EXPECT_EQ(msg, "\"TnxMinMaxValidationDescriptor\" is not supported for field type \"nxtBlobWideMemo\"");
}

TEST(DictStorageDescriptors, FormsForOldClientsAndDefaults) {
  TnxDataDictionary d;
  auto* rec = dynamic_cast<TnxHeapRecordDescriptor*>(d.AddRecordDescriptor(&TnxHeapRecordDescriptor::ItemClass()));
  rec->AddRecordCompressionDescriptor(nullptr);
  TnxBytes old = Written([&](TnxWriter& w) { rec->SaveToWriter(w, 19999); });
  auto* back = dynamic_cast<TnxHeapRecordDescriptor*>(d.AddRecordDescriptor(&TnxHeapRecordDescriptor::ItemClass()));
  ReadBytes(old, [&](TnxReader& r) { back->LoadFromReader(r); });
  EXPECT_EQ(back->RecordCompressionDescriptor(), nullptr);
  ASSERT_NE(back->HeapDescriptor(), nullptr);  // absent in version 1: a default one

  // The heap check adds the block heap it needs.
  back->CheckValid(false);
  ASSERT_NE(back->HeapDescriptor()->BlockHeapDescriptor(), nullptr);
  EXPECT_EQ(back->HeapDescriptor()->BlockHeapDescriptor()->BlockHeapEngine(), "nx1xDefault");

  // An auto-increment counter stored in version 1 kept the value before the first one.
  TnxAdvAutoIncDescriptor adv(nullptr, "AutoInc");
  TnxBytes v1 = Written([&](TnxWriter& w) {
    TnxDictionaryItem(nullptr).SaveToWriter(w, nxEngineVersion);
    w.WriteInteger(1);
    w.WriteString("nx1xDefault");
    w.WriteInteger(0);
    w.WriteInteger(1);
    w.WriteInteger(10);
    w.WriteInteger(5);
  });
  ReadBytes(v1, [&](TnxReader& r) { adv.LoadFromReader(r); });
  EXPECT_EQ(adv.InitialValue(), 15u);
  EXPECT_EQ(adv.Step(), 5u);
  EXPECT_EQ(ErrorOf([&] { adv.SetStep(0); }), 9985u);

  TnxBaseRecordDescriptor r1(nullptr, "Record"), r2(nullptr, "Record");
  r1.SetRecordEngine("Variable");
  r2.SetRecordEngine("VARIABLE");
  EXPECT_TRUE(r1.IsEqual(&r2));
}

TEST(DictKeyAndIndexStreams, VersionsForOldClients) {
  TnxDataDictionary d;
  d.FieldsDescriptor()->AddField("A", "", nxtInt32, 0, 0, false);
  TnxIndexDescriptor* idx = d.IndicesDescriptor()->AddIndex("ByA", 0, idAll, "desc");
  auto* key = dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
  TnxKeyFieldDescriptor* kf = key->Add("A");

  // idAll for an old client: version 1 with the Boolean true.
  TnxBytes old = Written([&](TnxWriter& w) { idx->SaveToWriter(w, 19999); });
  EXPECT_EQ(TnxBytes(old.begin() + 4, old.begin() + 6), Bytes({0x02, 0x01}));
  TnxIndexDescriptor* other = d.IndicesDescriptor()->AddIndex("Other", 0, idNone, "");
  ReadBytes(old, [&](TnxReader& r) { other->LoadFromReader(r); });
  EXPECT_EQ(other->Dups(), idAll);

  idx->SetDups(idNull);
  EXPECT_EQ(ErrorOf([&] { Written([&](TnxWriter& w) { idx->SaveToWriter(w, 20399); }); }), 12039u);
  TnxBytes v2 = Written([&](TnxWriter& w) { idx->SaveToWriter(w, 20400); });
  ReadBytes(v2, [&](TnxReader& r) { other->LoadFromReader(r); });
  EXPECT_EQ(other->Dups(), idNull);

  kf->SetOverrideLengthBytes(6);
  EXPECT_EQ(ErrorOf([&] { Written([&](TnxWriter& w) { kf->SaveToWriter(w, 19999); }); }), 12039u);

  // A standalone index round-trips with its number.
  TnxBytes alone = Written([&](TnxWriter& w) { idx->SaveStandalone(w, nxEngineVersion); });
  std::unique_ptr<TnxIndexDescriptor> copy;
  ReadBytes(alone, [&](TnxReader& r) { copy = TnxIndexDescriptor::CreateStandaloneFromReader(r); });
  EXPECT_TRUE(copy->IsEqual(idx));
  EXPECT_EQ(copy->Number(), idx->Number());

  // A reference key for an old client: the item part and its version only.
  TnxRefKeyDescriptor ref(nullptr);
  EXPECT_EQ(Written([&](TnxWriter& w) { ref.SaveToWriter(w, 19999); }), Bytes({0x02, 0x01, 0x01, 0x00, 0x02, 0x01}));

  // An extended text key field of stream version 3.
  TnxExtTextKeyFieldDescriptor* ext =
      dynamic_cast<TnxExtTextKeyFieldDescriptor*>(key->Add("A", &TnxExtTextKeyFieldDescriptor::ItemClass()));
  TnxBytes form = Written([&](TnxWriter& w) { ext->SaveToWriter(w, nxEngineVersion); });
  // The last values: 02 02 (version), 02 01 08 (locale part without locale).
  ASSERT_GE(form.size(), 5u);
  form[form.size() - 4] = 0x03;
  EXPECT_EQ(ErrorOf([&] { ReadBytes(form, [&](TnxReader& r) { ext->LoadFromReader(r); }); }), 15498u);
}

TEST(DictCustomDescriptors, NamesAndEquality) {
  TnxDataDictionary a, b;
  a.CustomDescsDescriptor()->AddCustom("Audit");
  b.CustomDescsDescriptor()->AddCustom("AUDIT");
  EXPECT_FALSE(a.CustomDescsDescriptor()->IsEqual(b.CustomDescsDescriptor()));
  EXPECT_EQ(ErrorOf([&] { a.CustomDescsDescriptor()->AddCustom("audit"); }), 10009u);
  EXPECT_EQ(ErrorOf([&] { a.CustomDescsDescriptor()->AddCustom("bad name?"); }), 10068u);
  EXPECT_EQ(a.CustomDescsDescriptor()->GetCustomDescriptorFromName("AUDIT"), 0);
  a.CustomDescsDescriptor()->RemoveCustom("nothing");
  a.CustomDescsDescriptor()->RemoveCustom("audit");
  EXPECT_EQ(a.CustomDescsDescriptor()->CustomCount(), 0);
}
