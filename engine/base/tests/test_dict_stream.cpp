// The data dictionary as a whole: its default state, validation for build, the dictionary stream
// for every client version (the current, the version-3 and the legacy layouts) and the refusal of
// damaged streams.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/base/nxsdCustomDescriptors.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdDefaultValueDescriptors.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdFileDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdLocaleDescriptors.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/base/nxsdTableDescriptors.h"
#include "engine/base/nxsdValidationDescriptors.h"
#include "engine/base/tests/test_dict_helpers.h"

using namespace korvi;
using namespace korvi::dicttest;

namespace {

TnxBytes BytesDictStream(std::initializer_list<int> aBytes) {
  TnxBytes r;
  for (int b : aBytes) r.push_back(static_cast<std::uint8_t>(b));
  return r;
}

TnxBytes Ascii(const std::string& s) { return TnxBytes(s.begin(), s.end()); }

TnxBytes Concat(std::initializer_list<TnxBytes> aParts) {
  TnxBytes r;
  for (const TnxBytes& p : aParts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

bool StartsWith(const TnxBytes& aBytes, const TnxBytes& aPrefix) {
  return aBytes.size() >= aPrefix.size() && std::equal(aPrefix.begin(), aPrefix.end(), aBytes.begin());
}

// Replaces the first occurrence of a byte sequence (test streams are damaged on purpose).
void Patch(TnxBytes& aBytes, const std::string& aFrom, const std::string& aTo) {
  auto it = std::search(aBytes.begin(), aBytes.end(), aFrom.begin(), aFrom.end());
  ASSERT_NE(it, aBytes.end()) << aFrom;
  std::copy(aTo.begin(), aTo.end(), it);
}

// A table with most of what a description can hold.
std::unique_ptr<TnxDataDictionary> RichDictionary() {
  auto d = std::make_unique<TnxDataDictionary>();
  d->_BaseName("Trees");
  TnxFilesDescriptor& files = *d->FilesDescriptor();
  files.AddFile("ix1", nxbs8k, "Indices");
  files.AddFile("blb", nxbs16k, "BLOBs");
  d->AddBlobDescriptor(nullptr)->SetFileNumber(2);
  d->AddAutoIncDescriptor(&TnxAdvAutoIncDescriptor::ItemClass());
  dynamic_cast<TnxAdvAutoIncDescriptor*>(d->AutoIncDescriptor())->SetStep(5);

  TnxFieldsDescriptor& f = *d->FieldsDescriptor();
  f.AddField("Id", "Identifier", nxtAutoInc, 0, 0, false);
  f.AddField("Name", "Czech name", nxtWideString, 40, 0, true);
  TnxFieldDescriptor* code = f.AddField("Code", "", nxtNullString, 10, 0, false);
  TnxLocaleDescriptor* l = code->AddLocaleDescriptor(nullptr);
  l->SetLocale(1029);
  l->SetIgnoreNonSpace(true);
  TnxFieldDescriptor* planted = f.AddField("Planted", "", nxtDate, 0, 0, false);
  planted->AddDefaultValue(&TnxCurrentDateTimeDefaultValueDescriptor::ItemClass())->SetApplyOnModify(true);
  TnxFieldDescriptor* height = f.AddField("Height", "", nxtDouble, 0, 0, false);
  auto* minmax = dynamic_cast<TnxMinMaxValidationDescriptor*>(
      height->EnsureValidations()->AddValidation("Range", &TnxMinMaxValidationDescriptor::ItemClass()));
  minmax->SetMinAsVariant(TVariant(0.5));
  minmax->SetMaxAsVariant(TVariant(120.0));
  height->Validations()->AddValidation("Fixed", &TnxNoChangeValidationDescriptor::ItemClass());
  TnxFieldDescriptor* price = f.AddField("Price", "", nxtCurrency, 12, 2, false);
  dynamic_cast<TnxConstDefaultValueDescriptor*>(price->AddDefaultValue(nullptr))->SetAsVariant(TVariant(10.5));
  f.AddField("Photo", "", nxtBlobGraphic, 0, 0, false);
  f.AddField("Key", "", nxtGuid, 0, 0, false)->AddDefaultValue(&TnxAutoGuidDefaultValueDescriptor::ItemClass());
  f.AddField("Amount", "", nxtFmtBCD, 12, 3, false)->SetNoClientAccess(true);
  auto* check = dynamic_cast<TnxSqlCheckValidationDescriptor*>(
      f.EnsureValidations()->AddValidation("Positive", &TnxSqlCheckValidationDescriptor::ItemClass()));
  check->SetConstraint(u"Height > 0");
  check->SetErrorMessage("Výška musí být kladná");

  TnxMainIndicesDescriptor& ix = *d->IndicesDescriptor();
  TnxIndexDescriptor* byName = ix.AddIndex("ByName", 1, idNull, "By name");
  byName->SetConstraintName("UQ_Name");
  auto* key = dynamic_cast<TnxCompKeyDescriptor*>(byName->KeyDescriptor());
  auto* text = dynamic_cast<TnxTextKeyFieldDescriptor*>(key->Add("Name", &TnxTextKeyFieldDescriptor::ItemClass()));
  text->SetIgnoreCase(true);
  text->SetOverrideLengthChars(20);
  text->SetNullBehaviour(nbBottom);
  auto* ext = dynamic_cast<TnxExtTextKeyFieldDescriptor*>(key->Add("Code", &TnxExtTextKeyFieldDescriptor::ItemClass()));
  ext->AddLocaleDescriptor(nullptr)->SetLocale(1029);
  ext->SetAscend(false);
  ix.AddIndex("ByPlanted", 1, idAll, "")->KeyDescriptor();
  dynamic_cast<TnxCompKeyDescriptor*>(ix.IndexDescriptor(2)->KeyDescriptor())->Add("Planted")->SetKeyFieldEngine("DateOnly");
  ix.SetDefaultIndex(1);

  d->CustomDescsDescriptor()->AddCustom("Extra")->CustomStrings() = {"one", "two"};
  TnxNestedTableDescriptor* child = d->TablesDescriptor()->AddTable("Child");
  child->FieldsDescriptor()->AddField("Note", "", nxtShortString, 30, 0, false);
  child->AddRecordDescriptor(&TnxHeapRecordDescriptor::ItemClass());
  d->AddLocaleDescriptor(nullptr)->SetLocale(1029);
  d->CheckValid(true);
  return d;
}

// A table that the legacy layout can carry whole.
std::unique_ptr<TnxDataDictionary> LegacyDictionary(int aVersion) {
  auto d = std::make_unique<TnxDataDictionary>();
  d->SetVersion(aVersion);
  d->FilesDescriptor()->AddFile("ix1", nxbs4k, "");
  d->FilesDescriptor()->AddFile("blb", nxbs4k, "");
  TnxFieldsDescriptor& f = *d->FieldsDescriptor();
  f.AddField("Id", "", nxtAutoInc, 0, 0, false);
  f.AddField("Name", "", nxtNullString, 21, 0, true);
  f.AddField("Flag", "", nxtBoolean, 0, 0, false);
  f.AddField("Memo", "", nxtBlobMemo, 0, 0, false);
  dynamic_cast<TnxConstDefaultValueDescriptor*>(f.FieldDescriptor(2)->AddDefaultValue(nullptr))->SetAsVariant(TVariant(true));
  auto* idx = d->IndicesDescriptor()->AddIndex("ByName", 1, idAll, "");
  auto* ext = dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor())->Add("Name", &TnxExtTextKeyFieldDescriptor::ItemClass());
  ext->AddLocaleDescriptor(nullptr)->SetLocale(1029);
  d->AddBlobDescriptor(nullptr)->SetFileNumber(2);
  d->AddAutoIncDescriptor(nullptr);
  d->CheckValid(false);
  return d;
}

}  // namespace

TEST(DictDataDictionary, DefaultDictionary) {
  TnxDataDictionary d;
  EXPECT_EQ(d.Version(), 3);
  EXPECT_EQ(d.HeaderSignature(), "NX!2");
  EXPECT_EQ(d.EncryptionEngine(), "");
  EXPECT_FALSE(d.ReadOnly());
  ASSERT_NE(d.StreamDescriptor(), nullptr);
  EXPECT_EQ(d.StreamDescriptor()->StreamEngine(), "nx1xDefault");
  EXPECT_EQ(d.StreamDescriptor()->HeaderSection(), "Stream");
  EXPECT_EQ(d.RecordDescriptor()->ClassType().Name, std::string("TnxBaseRecordDescriptor"));
  ASSERT_EQ(d.IndicesDescriptor()->IndexCount(), 1);
  TnxIndexDescriptor* seq = d.IndicesDescriptor()->IndexDescriptor(0);
  EXPECT_EQ(seq->Name(), "Sequential Access Index");
  EXPECT_EQ(seq->Desc(), "Sequential Access Index");
  EXPECT_NE(dynamic_cast<TnxRefKeyDescriptor*>(seq->KeyDescriptor()), nullptr);
  EXPECT_EQ(d.IndicesDescriptor()->DefaultIndex(), 0);
  EXPECT_EQ(d.FieldsDescriptor()->FieldCount(), 0);
  EXPECT_EQ(d.BlobDescriptor(), nullptr);
  EXPECT_EQ(d.AutoIncDescriptor(), nullptr);
  EXPECT_EQ(d.tdGetBookmarkSize(0), 32u);
  // Every item of the tree took an identifier from the dictionary.
  EXPECT_GT(seq->ID(), 0);
  EXPECT_EQ(d.CurrentID(), seq->KeyDescriptor()->ID());
}

TEST(DictDataDictionary, BuildCheckRaisesTheFormatVersion) {
  TnxDataDictionary d;
  // An empty table cannot be built, but the format is brought up to date first.
  EXPECT_EQ(ErrorOf([&] { d.CheckValid(true); }), 10003u);
  EXPECT_EQ(d.Version(), 4);
  EXPECT_TRUE(d.UseByteOrderForWideString());

  TnxBytes current = DictBytes(d, nxEngineVersion);
  TnxBytes expected = Concat({BytesDictStream({0x07, 0x07}), Ascii("Talvoka"), BytesDictStream({0x02, 0x04}), Ascii("NX!2"),
                              BytesDictStream({0x12, 0, 0, 0, 0}), BytesDictStream({0x09}), BytesDictStream({0x07, 0x10}), Ascii("StreamDescriptor"),
                              BytesDictStream({0x09}), BytesDictStream({0x06, 0x17}), Ascii("TnxBaseStreamDescriptor")});
  EXPECT_TRUE(StartsWith(current, expected));

  TnxBytes v3 = DictBytes(d, 30000);
  EXPECT_TRUE(StartsWith(v3, Concat({BytesDictStream({0x07, 0x07}), Ascii("Talvoka"), BytesDictStream({0x02, 0x03}), Ascii("NX!2"),
                                     BytesDictStream({0x12, 0, 0, 0, 0}), BytesDictStream({0x07, 0x10}), Ascii("StreamDescriptor")})));
  TnxBytes legacy = DictBytes(d, 19999);
  EXPECT_TRUE(StartsWith(legacy, Concat({BytesDictStream({0x07, 0x07}), Ascii("Talvoka"), BytesDictStream({0x02, 0x02}), Ascii("NX!2"),
                                         BytesDictStream({0x12, 0, 0, 0, 0}), BytesDictStream({0x06, 0x0B}), Ascii("nx1xDefault")})));
  EXPECT_EQ(std::search(legacy.begin(), legacy.end(), std::string("CurrentID").begin(), std::string("CurrentID").end()),
            legacy.end());

  nxSetDisable30900LocaleFixes(true);
  EXPECT_EQ(ErrorOf([&] { d.CheckValid(true); }), 10003u);
  EXPECT_EQ(d.Version(), 3);
  EXPECT_FALSE(d.UseByteOrderForWideString());
  nxSetDisable30900LocaleFixes(false);
}

TEST(DictDataDictionary, RoundTripForEveryCurrentClientVersion) {
  auto d = RichDictionary();
  ASSERT_EQ(d->Version(), 4);
  for (std::uint32_t client : {nxEngineVersion, 41200u, 30900u, 30000u, 20400u}) {
    SCOPED_TRACE(client);
    auto back = DictFromBytes(DictBytes(*d, client), "Trees");
    EXPECT_TRUE(back->IsEqual(d.get()));
    EXPECT_TRUE(d->IsEqual(back.get()));
    EXPECT_EQ(back->Version(), client >= 30900 ? 4 : 3);
    EXPECT_EQ(back->CurrentID(), d->CurrentID());
    EXPECT_EQ(back->BaseName(), "Trees");
    EXPECT_EQ(back->TablesDescriptor()->GetTableDescriptorFromName("child")->btdFullName(), "Trees:Child");
    EXPECT_EQ(back->GetConstraintByName("uq_name"), back->IndicesDescriptor()->IndexDescriptor(1));
    auto* price = back->FieldsDescriptor()->FieldDescriptor(back->FieldsDescriptor()->GetFieldFromName("Price"));
    EXPECT_EQ(dynamic_cast<TnxConstDefaultValueDescriptor*>(price->DefaultValue())->AsVariant().AsDouble(), 10.5);
    // The record layout is the same.
    EXPECT_EQ(back->FieldsDescriptor()->RecordLength(), d->FieldsDescriptor()->RecordLength());
  }
  // The unique-null index cannot go to a client below 20400.
  EXPECT_EQ(ErrorOf([&] { DictBytes(*d, 20399); }), 12039u);
  // Table locales, GUID and BCD fields have no legacy form.
  std::string msg;
  EXPECT_EQ(ErrorOf([&] { DictBytes(*d, 19999); }, &msg), 15498u);
  EXPECT_EQ(msg, "Higher dictionary version required");
}

TEST(DictDataDictionary, LegacyLayoutRoundTrip) {
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    auto d = LegacyDictionary(version);
    TnxBytes bytes = DictBytes(*d, 19999);
    auto back = DictFromBytes(bytes);
    EXPECT_EQ(back->Version(), version);
    EXPECT_TRUE(back->IsEqual(d.get()));
    EXPECT_EQ(back->BlobDescriptor()->FileNumber(), 2);
    EXPECT_EQ(back->FieldsDescriptor()->LogicalRecordLength(), version == 1 ? 35 : 36);
    EXPECT_EQ(back->RequiresPack(), version == 1);
    back->CheckValid(true);
    EXPECT_EQ(back->Version(), 4);
    EXPECT_EQ(back->FieldsDescriptor()->LogicalRecordLength(), 36);
    EXPECT_FALSE(back->RequiresPack());
  }
  // A legacy dictionary without indices has no indices descriptor.
  auto d = LegacyDictionary(2);
  d->IndicesDescriptor()->Clear(false);
  auto back = DictFromBytes(DictBytes(*d, 19999));
  EXPECT_EQ(back->IndicesDescriptor(), nullptr);
}

TEST(DictDataDictionary, LegacyFileRolesAreChecked) {
  auto d = LegacyDictionary(2);
  TnxBytes bytes = DictBytes(*d, 19999);
  // Roles follow the extension of each file: 03 "blb" 02 02 is the BLOB file's.
  TnxBytes badRole = bytes;
  Patch(badRole, std::string("\x06\x03ix1\x02\x01", 7), std::string("\x06\x03ix1\x02\x00", 7));
  EXPECT_EQ(ErrorOf([&] { DictFromBytes(badRole); }), 15498u);
  TnxBytes twoBlobs = bytes;
  Patch(twoBlobs, std::string("\x06\x03ix1\x02\x01", 7), std::string("\x06\x03ix1\x02\x02", 7));
  std::string msg;
  EXPECT_EQ(ErrorOf([&] { DictFromBytes(twoBlobs); }, &msg), 10004u);
  EXPECT_EQ(msg, "A BLOB file has already been defined");
}

TEST(DictDataDictionary, DamagedStreamsLeaveTheDefaultDictionary) {
  auto d = RichDictionary();
  TnxBytes bytes = DictBytes(*d, nxEngineVersion);
  auto check = [](TnxBytes aBytes, TnxErrorCode aCode, const std::string& aMsg = {}) {
    TnxDataDictionary target;
    target.FieldsDescriptor()->AddField("Old", "", nxtInt32, 0, 0, false);
    TnxMemoryStream s;
    s.Write(aBytes.data(), static_cast<std::int64_t>(aBytes.size()));
    s.Seek(0, soBeginning);
    std::string msg;
    EXPECT_EQ(ErrorOf([&] { target.ReadFromStream(s, "X"); }, &msg), aCode);
    if (!aMsg.empty()) {
      EXPECT_EQ(msg, aMsg);
    }
    TnxDataDictionary fresh;
    EXPECT_TRUE(target.IsEqual(&fresh));
    EXPECT_EQ(target.BaseName(), "");
  };
  TnxBytes v5 = bytes;
  v5[10] = 5;
  check(v5, 15498);
  TnxBytes closing = bytes;
  std::copy_n("Talvokx", 7, closing.end() - 7);
  check(closing, 15498);
  TnxBytes unknown = bytes;
  Patch(unknown, "TnxBaseStreamDescriptor", "TnxBaseStreamDescriptoX");
  check(unknown, 15499, "StreamDescriptor class is not supported: TnxBaseStreamDescriptoX");
  TnxBytes noFields = bytes;
  Patch(noFields, std::string("FieldsDescriptor\x09", 17), std::string("FieldsDescriptor\x08", 17));
  check(noFields, 15498);
  // Cut short anywhere: refused, never read past the end.
  for (std::size_t n : {std::size_t{5}, bytes.size() / 3, bytes.size() / 2, bytes.size() - 1}) {
    TnxDataDictionary target;
    TnxMemoryStream s;
    s.Write(bytes.data(), static_cast<std::int64_t>(n));
    s.Seek(0, soBeginning);
    EXPECT_THROW(target.ReadFromStream(s, "X"), Exception);
    EXPECT_EQ(target.IndicesDescriptor()->IndexCount(), 1);
  }
  // A table without record descriptor reads, and fails the check that follows.
  TnxDataDictionary noRecord;
  noRecord.FieldsDescriptor()->AddField("A", "", nxtInt32, 0, 0, false);
  noRecord.RemoveRecordDescriptor();
  std::string msg;
  EXPECT_EQ(ErrorOf([&] { DictFromBytes(DictBytes(noRecord, nxEngineVersion)); }, &msg), 10004u);
  EXPECT_EQ(msg, "A record descriptor is required");
}

TEST(DictDataDictionary, ReadOnlyDictionaryAndAssign) {
  auto d = RichDictionary();
  d->MakeReadOnly();
  std::string msg;
  EXPECT_EQ(ErrorOf([&] { d->FieldsDescriptor()->AddField("X", "", nxtInt32, 0, 0, false); }, &msg), 15500u);
  EXPECT_EQ(msg, "The data dictionary is read only");
  EXPECT_EQ(ErrorOf([&] { d->FilesDescriptor()->AddFile("x", nxbs4k, ""); }), 15500u);
  EXPECT_EQ(ErrorOf([&] { d->IndicesDescriptor()->IndexDescriptor(1)->KeyDescriptor()->SetFilter(nullptr); }), 15500u);
  EXPECT_EQ(ErrorOf([&] { d->LocaleDescriptor()->SetLocale(1033); }), 15500u);
  EXPECT_EQ(ErrorOf([&] { d->Clear(); }), 15500u);
  // The cache answers the record length and finds names through the hash.
  EXPECT_EQ(d->FieldsDescriptor()->GetFieldFromName("photo"), 6);

  TnxDataDictionary copy;
  copy.Assign(d.get());
  EXPECT_FALSE(copy.ReadOnly());
  EXPECT_TRUE(copy.IsEqual(d.get()));
  EXPECT_EQ(copy.BaseName(), "Trees");
  EXPECT_EQ(copy.CurrentID(), d->CurrentID());
  EXPECT_EQ(copy.FieldsDescriptor()->FieldDescriptor(3)->ID(), d->FieldsDescriptor()->FieldDescriptor(3)->ID());
  copy.FieldsDescriptor()->AddField("More", "", nxtInt32, 0, 0, false);
  EXPECT_FALSE(copy.IsEqual(d.get()));
}

TEST(DictTableDescriptor, PathsNamesAndConstraints) {
  TnxDataDictionary d;
  d._BaseName("T");
  TnxNestedTableDescriptor* a = d.TablesDescriptor()->AddTable("a");
  TnxNestedTableDescriptor* b = a->TablesDescriptor()->AddTable("b");
  TnxNestedTableDescriptor* c = d.TablesDescriptor()->AddTable("c");
  EXPECT_EQ(b->btdFullName(), "T:a:b");
  EXPECT_EQ(d.GetChild(""), &d);
  EXPECT_EQ(d.GetChild("a:b"), b);
  EXPECT_EQ(a->GetChild("..:c"), c);
  EXPECT_EQ(a->GetChild(".:b"), b);
  EXPECT_EQ(ErrorOf([&] { d.GetChild(".."); }), 10024u);
  EXPECT_EQ(ErrorOf([&] { d.GetChild("a:x"); }), 10024u);

  EXPECT_EQ(ErrorOf([&] { d.TablesDescriptor()->AddTable("A"); }), 10009u);
  EXPECT_EQ(ErrorOf([&] { d.TablesDescriptor()->RenameTable("a", "A"); }), 10009u);
  d.TablesDescriptor()->RenameTable("a", "a");
  d.TablesDescriptor()->RemoveTable("nothing");
  EXPECT_EQ(d.TablesDescriptor()->TableCount(), 2);
  EXPECT_EQ(ErrorOf([&] { d.TablesDescriptor()->GetTableDescriptorFromName("nothing"); }), 10024u);
  TStringList names;
  b->TablesDescriptor()->GetTables(names);
  EXPECT_EQ(names.Count(), 0);

  d.FieldsDescriptor()->AddField("F", "", nxtInt32, 0, 0, false);
  d.FieldsDescriptor()->FieldDescriptor(0)->SetConstraintName("pk");
  std::string msg;
  EXPECT_EQ(ErrorOf([&] { d.IndicesDescriptor()->IndexDescriptor(0)->SetConstraintName("PK"); }, &msg), 10009u);
  EXPECT_EQ(msg, "Constraint name already in use: \"PK\"");
  // A nested table keeps its own names.
  b->FieldsDescriptor()->AddField("G", "", nxtInt32, 0, 0, false)->SetConstraintName("PK");
  EXPECT_EQ(b->GetConstraintByName("pk"), b->FieldsDescriptor()->FieldDescriptor(0));
  EXPECT_EQ(ErrorOf([&] { d.FieldsDescriptor()->FieldDescriptor(0)->SetConstraintName(" x"); }), 10068u);
  d.FieldsDescriptor()->FieldDescriptor(0)->SetConstraintName("");
  EXPECT_EQ(d.GetConstraintByName("pk"), nullptr);

  TnxDictionaryItem* found = nullptr;
  EXPECT_TRUE(d.FindRelatedDescriptorOfType(TnxHeapBlobDescriptor::StaticClass(), found, nullptr));
  EXPECT_EQ(found, nullptr);
  d.RemoveIndicesDescriptor();
  EXPECT_EQ(d.tdGetBookmarkSize(3), 24u);
  EXPECT_EQ(ErrorOf([&] { d.tdGetKeyLen(0); }), 9999u);
}

TEST(DictTableDescriptor, AssignOnlyFieldsCopiesTheStructure) {
  auto src = RichDictionary();
  TnxDataDictionary d;
  d.AssignOnlyFields(src.get());
  ASSERT_EQ(d.FieldsDescriptor()->FieldCount(), src->FieldsDescriptor()->FieldCount());
  for (int i = 0; i < d.FieldsDescriptor()->FieldCount(); ++i) {
    TnxFieldDescriptor* f = d.FieldsDescriptor()->FieldDescriptor(i);
    EXPECT_FALSE(f->Required());
    EXPECT_EQ(f->DefaultValue(), nullptr);
    EXPECT_EQ(f->Validations(), nullptr);
    EXPECT_EQ(f->Length(), src->FieldsDescriptor()->FieldDescriptor(i)->Length());
  }
  EXPECT_NE(d.FieldsDescriptor()->FieldDescriptor(2)->LocaleDescriptor(), nullptr);
  EXPECT_NE(d.LocaleDescriptor(), nullptr);
  auto* rec = dynamic_cast<TnxHeapRecordDescriptor*>(d.RecordDescriptor());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->RecordEngine(), "Variable");
  EXPECT_EQ(rec->RecordCompressionDescriptor()->RecordCompressionEngine(), "Smart");
  EXPECT_EQ(d.IndicesDescriptor(), nullptr);
  EXPECT_EQ(d.TablesDescriptor()->TableCount(), 1);
}
