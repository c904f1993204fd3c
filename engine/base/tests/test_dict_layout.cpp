// Field descriptors, the record layout and the numbered lists (fields, files, indices) of the
// data dictionary.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdFileDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/base/tests/test_dict_helpers.h"

using namespace korvi;
using namespace korvi::dicttest;

namespace {

TnxFieldsDescriptor& Fields(TnxDataDictionary& d) { return *d.FieldsDescriptor(); }

}  // namespace

TEST(DictFieldSetup, UnitsDecimalsAndLengthFollowTheType) {
  struct Case {
    TnxFieldType type;
    std::int32_t units, decPl;
    std::int32_t wantUnits, wantDecPl, wantLength;
  };
  const Case cases[] = {
      {nxtShortString, 300, 0, 255, 0, 256},
      {nxtWideString, 20, 0, 20, 0, 42},
      {nxtNullString, 20, 5, 20, 20, 21},
      {nxtInt32, 0, 0, 10, 0, 4},
      {nxtByte, 4, 0, 3, 0, 1},
      {nxtCurrency, 0, 6, 20, 4, 8},
      {nxtBCD, 1, 2, 3, 2, 8},
      {nxtFmtBCD, 0, 0, 1, 0, 3},
      {nxtFmtBCD, 100, 70, 64, 63, 34},
      {nxtFmtBCD, 12, 2, 12, 2, 8},
      {nxtGuid, 7, 7, 0, 0, 16},
      {nxtExtended, 5, 2, 5, 2, 10},
      {nxtByteArray, 16, 3, 16, 0, 16},
      {nxtDateTime, 3, 3, 0, 0, 8},
      {nxtWideChar, 0, 0, 1, 0, 2},
  };
  for (const Case& c : cases) {
    std::int32_t units = c.units, decPl = c.decPl, length = -1;
    bool required = true;
    TnxFieldDescriptor::SetupField(c.type, units, decPl, required, length);
    EXPECT_EQ(units, c.wantUnits) << nxFieldTypeEnumName(c.type);
    EXPECT_EQ(decPl, c.wantDecPl) << nxFieldTypeEnumName(c.type);
    EXPECT_EQ(length, c.wantLength) << nxFieldTypeEnumName(c.type);
  }
  std::int32_t units = 0, decPl = 0, length = 0;
  bool required = true;
  TnxFieldDescriptor::SetupField(nxtAutoInc, units, decPl, required, length);
  EXPECT_FALSE(required);
  EXPECT_EQ(units, 10);
}

TEST(DictFieldDescriptor, CheckValidRefusesAStoredLengthThatDoesNotFitTheType) {
  // A field form as a stream carries it: offset 0 and a length of 5 bytes for an Int32.
  TnxBytes badBytes = Written([&](TnxWriter& w) {
    TnxDictionaryItem item(nullptr);
    item.SaveToWriter(w, nxEngineVersion);
    w.WriteInteger(3);
    w.WriteInteger(0);
    w.WriteInteger(5);
    w.WriteBoolean(false);  // no default value
    w.WriteBoolean(false);  // client access
    w.WriteInteger(1);      // locale part
    w.WriteBoolean(false);
    w.WriteBoolean(false);  // no validations
  });
  TnxFieldDescriptor bad(nullptr, "Bad", "", nxtInt32, 0, 0, false);
  EXPECT_EQ(ErrorOf([&] { bad.CheckValid(false); }), 0u);
  ReadBytes(badBytes, [&](TnxReader& r) { bad.LoadFromReader(r); });
  std::string msg;
  EXPECT_EQ(ErrorOf([&] { bad.CheckValid(false); }, &msg), 10003u);
  EXPECT_EQ(msg, "fdLength is wrong for field 0 (Bad). Expected 4 found 5.");

  TnxFieldDescriptor interval(nullptr, "Span", "", nxtInterval, 0, 0, false);
  EXPECT_EQ(ErrorOf([&] { interval.CheckValid(false); }, &msg), 10001u);
  EXPECT_EQ(msg, "Interval is not supported as a field type");
  TnxFieldDescriptor empty(nullptr, "Text", "", nxtNullString, 0, 0, false);
  EXPECT_EQ(ErrorOf([&] { empty.CheckValid(false); }, &msg), 10001u);
  EXPECT_EQ(msg, "Units must be > 0");
  std::int32_t units = 0, decPl = 0, length = 0;
  bool required = true;
  TnxFieldDescriptor::SetupField(nxtRecRev, units, decPl, required, length);
  EXPECT_FALSE(required);
}

TEST(DictFieldDescriptor, TextFormsAndRenaming) {
  TnxDataDictionary d;
  Fields(d).AddField("A", "", nxtInt32, 0, 0, false);
  Fields(d).AddField("B", "", nxtInt32, 0, 0, false);
  Fields(d).AddField("C", "", nxtInt32, 0, 0, false);
  TnxFieldDescriptor* price = Fields(d).AddField("Price", "", nxtFmtBCD, 12, 2, false);
  EXPECT_EQ(price->ToString(), "[3] Price - FmtBCD(12,2)");
  EXPECT_EQ(Fields(d).FieldDescriptor(0)->ToString(), "[0] A - Int32");

  EXPECT_EQ(ErrorOf([&] { price->ChangeName("price"); }), 10009u);
  EXPECT_EQ(ErrorOf([&] { price->ChangeName(" Price"); }), 10038u);
  price->ChangeName("Cost");
  EXPECT_EQ(Fields(d).GetFieldFromName("COST"), 3);
  EXPECT_EQ(Fields(d).GetFieldFromName("Price"), -1);
}

TEST(DictRecordLayout, FieldsLieOneAfterAnotherWithNullFlagsBehind) {
  TnxDataDictionary d;
  Fields(d).AddField("I", "", nxtInt32, 0, 0, false);
  Fields(d).AddField("S", "", nxtShortString, 10, 0, false);
  Fields(d).AddField("B", "", nxtBoolean, 0, 0, false);
  EXPECT_EQ(Fields(d).FieldDescriptor(1)->Offset(), 4);
  EXPECT_EQ(Fields(d).FieldDescriptor(2)->Offset(), 15);
  EXPECT_EQ(Fields(d).LogRecLen(), 16);
  EXPECT_EQ(Fields(d).LogicalRecordLength(), 16);
  EXPECT_EQ(Fields(d).RecordLength(), 20);

  TnxDataDictionary e;
  Fields(e).AddField("B", "", nxtBoolean, 0, 0, false);
  Fields(e).AddField("W", "", nxtInt16, 0, 0, false);
  EXPECT_EQ(Fields(e).LogRecLen(), 3);
  EXPECT_EQ(Fields(e).LogicalRecordLength(), 4);
  EXPECT_EQ(Fields(e).RecordLength(), 8);

  TnxDataDictionary v1;
  v1.SetVersion(1);
  Fields(v1).AddField("B", "", nxtBoolean, 0, 0, false);
  Fields(v1).AddField("W", "", nxtInt16, 0, 0, false);
  EXPECT_EQ(Fields(v1).LogicalRecordLength(), 3);
  EXPECT_EQ(Fields(v1).RecordLength(), 8);
}

TEST(DictRecordLayout, ThirtyThreeFieldsNeedTwoNullWords) {
  for (int version : {1, 3}) {
    TnxDataDictionary d;
    d.SetVersion(version);
    for (int i = 0; i < 33; ++i) Fields(d).AddField("F" + std::to_string(i), "", nxtBoolean, 0, 0, false);
    EXPECT_EQ(Fields(d).LogRecLen(), 33);
    EXPECT_EQ(Fields(d).LogicalRecordLength(), version == 1 ? 33 : 36);
    EXPECT_EQ(Fields(d).RecordLength(), 44);
  }
  TnxDataDictionary d;
  for (int i = 0; i < 33; ++i) Fields(d).AddField("F" + std::to_string(i), "", nxtBoolean, 0, 0, false);
  std::vector<std::uint8_t> rec(44, 0x55);
  Fields(d).InitRecord(rec.data());
  for (int i = 0; i < 36; ++i) EXPECT_EQ(rec[i], 0) << i;
  for (int i = 36; i < 41; ++i) EXPECT_EQ(rec[i], 0xFF) << i;
  for (int i = 41; i < 44; ++i) EXPECT_EQ(rec[i], 0) << i;
  for (int i = 0; i < 33; ++i) EXPECT_TRUE(Fields(d).IsRecordFieldNull(i, rec.data()));
}

TEST(DictRecordLayout, FieldAccessThroughTheRecordBuffer) {
  TnxDataDictionary d;
  Fields(d).AddField("Flag", "", nxtBoolean, 0, 0, false);
  Fields(d).AddField("Pad", "", nxtWord16, 0, 0, false);
  Fields(d).AddField("B", "", nxtBoolean, 0, 0, false);
  Fields(d).AddField("N", "", nxtInt32, 0, 0, false);  // at offset 4
  Fields(d).AddField("Name", "", nxtShortString, 10, 0, false);
  ASSERT_EQ(Fields(d).FieldDescriptor(3)->Offset(), 4);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(Fields(d).RecordLength()));
  Fields(d).InitRecord(rec.data());

  std::int32_t v = 0x01020304;
  Fields(d).SetRecordField(3, rec.data(), &v);
  EXPECT_FALSE(Fields(d).IsRecordFieldNull(3, rec.data()));
  Fields(d).SetRecordField(3, rec.data(), nullptr);
  EXPECT_TRUE(Fields(d).IsRecordFieldNull(3, rec.data()));
  for (int i = 4; i < 8; ++i) EXPECT_EQ(rec[i], 0);
  Fields(d).SetRecordFieldNull(3, rec.data(), false);
  EXPECT_FALSE(Fields(d).IsRecordFieldNull(3, rec.data()));
  for (int i = 4; i < 8; ++i) EXPECT_EQ(rec[i], 0);

  Fields(d).fsdSetFieldByIndexAsVariant(rec.data(), 4, TVariant("abc"));
  std::uint16_t type = 0, size = 0, cp = 0;
  bool isNull = true;
  const std::uint8_t* value = nullptr;
  ASSERT_TRUE(Fields(d).GetFieldForFilter(4, "", rec.data(), type, size, isNull, value, cp));
  EXPECT_FALSE(isNull);
  EXPECT_EQ(type, nxtShortString);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(value), 3), "abc");
  EXPECT_FALSE(Fields(d).GetFieldForFilter(5, "", rec.data(), type, size, isNull, value, cp));
  EXPECT_EQ(ErrorOf([&] { Fields(d).IsRecordFieldNull(5, rec.data()); }), 9999u);
  EXPECT_EQ(VarToStr(Fields(d).fsdGetFieldByNameAsVariant(rec.data(), "NAME")), "abc");
  EXPECT_EQ(Fields(d).RecordBufferToString(rec.data()),
            "Flag: <?>\r\nPad: <?>\r\nB: <?>\r\nN: 0\r\nName: abc\r\n");
}

TEST(DictFieldsDescriptor, NamesAreUniqueWithoutRegardToCase) {
  TnxDataDictionary d;
  Fields(d).AddField("Price", "", nxtCurrency, 0, 0, false);
  EXPECT_EQ(Fields(d).GetFieldFromName("PRICE"), 0);
  std::string msg;
  EXPECT_EQ(ErrorOf([&] { Fields(d).AddField("PRICE", "", nxtInt32, 0, 0, false); }, &msg), 10009u);
  EXPECT_EQ(msg, "Duplicated field name: PRICE");
  EXPECT_EQ(ErrorOf([&] { Fields(d).AddField("", "", nxtInt32, 0, 0, false); }), 10038u);
  // The hash of a read-only dictionary finds the same fields.
  Fields(d).AddField("Name", "", nxtNullString, 20, 0, false);
  d.MakeReadOnly();
  EXPECT_EQ(Fields(d).GetFieldFromName("name"), 1);
  EXPECT_EQ(Fields(d).GetFieldFromName("price"), 0);
  EXPECT_EQ(Fields(d).GetFieldFromName("nope"), -1);
  EXPECT_EQ(ErrorOf([&] { Fields(d).AddField("X", "", nxtInt32, 0, 0, false); }), 15500u);
}

TEST(DictFieldsDescriptor, KeyFieldsFollowInsertMoveAndRemove) {
  TnxDataDictionary d;
  for (int i = 0; i < 6; ++i) Fields(d).AddField("F" + std::to_string(i), "", nxtInt32, 0, 0, false);
  auto* idx = d.IndicesDescriptor()->AddIndex("ByThree", 0, idAll, "");
  auto* key = dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
  key->Add(1);
  key->Add(3);
  key->Add(5);
  auto numbers = [&] {
    return std::vector<int>{key->ckdGetKeyField(0)->FieldNumber(), key->ckdGetKeyField(1)->FieldNumber(),
                            key->ckdGetKeyField(2)->FieldNumber()};
  };
  std::string msg;
  EXPECT_EQ(ErrorOf([&] { Fields(d).RemoveField(3); }, &msg), 15502u);
  EXPECT_EQ(msg, "Cannot remove field F3 because it is still referenced by an index");
  EXPECT_EQ(Fields(d).FieldCount(), 6);
  Fields(d).RemoveField(2);
  EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 4}));
  Fields(d).InsertFieldAt(0, "New", "", nxtInt32, 0, 0, false);
  EXPECT_EQ(numbers(), (std::vector<int>{2, 3, 5}));
  Fields(d).MoveField(5, 0);
  EXPECT_EQ(numbers(), (std::vector<int>{3, 4, 0}));
  for (int i = 0; i < Fields(d).FieldCount(); ++i) EXPECT_EQ(Fields(d).FieldDescriptor(i)->Offset(), 4 * i);
  EXPECT_EQ(key->ckdGetKeyField(2)->Field()->Name(), "F5");
}

TEST(DictFieldsDescriptor, CheckValidAndSameFields) {
  TnxDataDictionary d;
  EXPECT_EQ(ErrorOf([&] { Fields(d).CheckValid(false); }), 10003u);
  Fields(d).AddField("A", "", nxtWord32, 0, 0, false);
  Fields(d).AddField("B", "", nxtAutoInc, 0, 0, false);
  Fields(d).AddField("C", "", nxtAutoInc, 0, 0, false);
  EXPECT_EQ(ErrorOf([&] { Fields(d).CheckValid(false); }), 15501u);

  TnxDataDictionary x, y;
  Fields(x).AddField("A", "", nxtWord32, 0, 0, false);
  Fields(y).AddField("A", "", nxtAutoInc, 0, 0, false);
  EXPECT_TRUE(Fields(x).HasSameFields(Fields(y), nullptr));
  TnxDataDictionary z;
  Fields(z).AddField("A", "", nxtInt32, 0, 0, false);
  EXPECT_FALSE(Fields(x).HasSameFields(Fields(z), nullptr));
  TnxDataDictionary e1, e2;
  EXPECT_FALSE(Fields(e1).HasSameFields(Fields(e2), nullptr));

  // Removing the last field sends only the before-notification; any other both.
  struct Listener : TnxDictionaryItem {
    using TnxDictionaryItem::TnxDictionaryItem;
    std::vector<std::string> calls;
    void FieldChanged(bool b, std::int32_t o, std::int32_t n) override {
      calls.push_back((b ? "before " : "after ") + std::to_string(o) + "," + std::to_string(n));
    }
  };
  TnxDataDictionary l;
  Fields(l).AddField("A", "", nxtInt32, 0, 0, false);
  Fields(l).AddField("B", "", nxtInt32, 0, 0, false);
  Listener* listener = new Listener(l.TablesDescriptor());
  listener->RegisterFieldChangeNotify();
  Fields(l).RemoveField(1);
  Fields(l).AddField("C", "", nxtInt32, 0, 0, false);
  Fields(l).RemoveField(0);
  EXPECT_EQ(listener->calls, (std::vector<std::string>{"before 1,-1", "before 0,-1", "after 0,-1"}));
  delete listener;
}

TEST(DictFilesDescriptor, ExtensionsNumbersAndMoves) {
  TnxDataDictionary d;
  TnxFilesDescriptor& files = *d.FilesDescriptor();
  ASSERT_EQ(files.FileCount(), 1);
  EXPECT_EQ(files.FileDescriptor(0)->Desc(), "Data/DataDict File");
  EXPECT_EQ(ErrorOf([&] { files.AddFile("", nxbs4k, ""); }), 10042u);
  files.AddFile("ix1", nxbs4k, "");
  std::string msg;
  EXPECT_EQ(ErrorOf([&] { files.AddFile("IX1", nxbs4k, ""); }, &msg), 10009u);
  EXPECT_EQ(msg, "Duplicated file extension: \"IX1\"");
  EXPECT_EQ(files.GetFileFromExt("Ix1"), 1);
  EXPECT_EQ(files.GetFileFromExt(""), 0);
  EXPECT_EQ(ErrorOf([&] { files.RemoveFile(0); }, &msg), 15502u);
  EXPECT_EQ(msg, "Cannot remove the base file descriptor");
  files.AddFile("blb", nxbs8k, "");
  files.RemoveFile(7);
  EXPECT_EQ(files.FileCount(), 3);
  EXPECT_EQ(ErrorOf([&] { files.MoveFile(0, 1); }, &msg), 9999u);
  EXPECT_EQ(msg, "Index out of bounds: 0");
  EXPECT_EQ(ErrorOf([&] { files.MoveFile(1, 3); }, &msg), 9999u);
  EXPECT_EQ(msg, "Index out of bounds: 3");
  EXPECT_EQ(ErrorOf([&] { files.RenameFile(files.FileCount(), "x"); }), 9999u);
  files.RenameFile("ix1", "IX1");
  EXPECT_EQ(files.FileDescriptor(1)->Extension(), "IX1");
  EXPECT_EQ(ErrorOf([&] { files.FileDescriptor(1)->SetBlockSizeBytes(5000); }, &msg), 10004u);
  EXPECT_EQ(msg, "5000 is not a valid BlockSize");
  files.FileDescriptor(1)->SetBlockSizeBytes(16384);
  EXPECT_EQ(files.FileDescriptor(1)->BlockSize(), nxbs16k);
  EXPECT_EQ(files.FileDescriptor(1)->UsableBlockSize(), 16384u);

  // Inserting with an extension at position 0 makes the base file carry one: refused later.
  files.InsertFileAt(0, "new", nxbs4k, "");
  EXPECT_EQ(files.FileDescriptor(0)->Extension(), "new");
  EXPECT_EQ(ErrorOf([&] { files.CheckValid(false); }), 10042u);
  EXPECT_EQ(ErrorOf([&] { TnxMemoryStream s; TnxWriter w(s); files.SaveToWriter(w, 19999); }), 12039u);
}

TEST(DictFilesDescriptor, IndexAndStorageDescriptorsFollowTheirFiles) {
  TnxDataDictionary d;
  TnxFilesDescriptor& files = *d.FilesDescriptor();
  files.AddFile("ix1", nxbs4k, "");
  files.AddFile("ix2", nxbs4k, "");
  Fields(d).AddField("A", "", nxtInt32, 0, 0, false);
  auto* i1 = d.IndicesDescriptor()->AddIndex("OnOne", 1, idAll, "");
  auto* i2 = d.IndicesDescriptor()->AddIndex("OnTwo", 2, idAll, "");
  TnxBaseBlobDescriptor* blob = d.AddBlobDescriptor(nullptr);
  blob->SetFileNumber(2);

  files.InsertFileAt(1, "pre", nxbs4k, "");
  EXPECT_EQ(i1->FileNumber(), 2);
  EXPECT_EQ(i2->FileNumber(), 3);
  EXPECT_EQ(blob->FileNumber(), 3);
  EXPECT_EQ(d.RecordDescriptor()->FileNumber(), 0);
  std::string msg;
  EXPECT_EQ(ErrorOf([&] { files.RemoveFile(2); }, &msg), 15502u);
  EXPECT_EQ(msg, "Cannot remove file 2 because it is still referenced by an index");
  EXPECT_EQ(files.FileCount(), 4);
  d.IndicesDescriptor()->RemoveIndex("OnTwo");
  EXPECT_EQ(ErrorOf([&] { files.RemoveFile(3); }, &msg), 15502u);
  EXPECT_EQ(msg, "Cannot remove file 3 because it is still referenced by a blob engine");
  files.RemoveFile(1);
  EXPECT_EQ(i1->FileNumber(), 1);
  EXPECT_EQ(blob->FileNumber(), 2);
  files.MoveFile(2, 1);
  EXPECT_EQ(blob->FileNumber(), 1);
  EXPECT_EQ(i1->FileNumber(), 2);
  EXPECT_EQ(ErrorOf([&] { d.RecordDescriptor()->SetFileNumber(9); }, &msg), 9999u);
  EXPECT_EQ(msg, "Invalid file number: 9");
}

TEST(DictKeyDescriptors, KeyLengths) {
  TnxDataDictionary d;
  Fields(d).AddField("I", "", nxtInt32, 0, 0, false);
  Fields(d).AddField("S", "", nxtShortString, 20, 0, false);
  Fields(d).AddField("W", "", nxtWideString, 50, 0, false);
  Fields(d).AddField("S10", "", nxtShortString, 10, 0, false);
  Fields(d).AddField("Bytes", "", nxtByteArray, 16, 0, false);
  auto* indices = d.IndicesDescriptor();
  auto* comp = dynamic_cast<TnxCompKeyDescriptor*>(indices->AddIndex("A", 0, idAll, "")->KeyDescriptor());
  comp->Add("I");
  comp->Add("S");
  EXPECT_EQ(comp->KeyLen(), 26u);
  auto* nonull = dynamic_cast<TnxCompKeyDescriptor*>(
      indices->AddIndex("B", 0, idAll, "", &TnxNoNullCompKeyDescriptor::ItemClass())->KeyDescriptor());
  nonull->Add("I");
  nonull->Add("S");
  EXPECT_EQ(nonull->KeyLen(), 25u);
  auto* nine = dynamic_cast<TnxCompKeyDescriptor*>(indices->AddIndex("C", 0, idAll, "")->KeyDescriptor());
  for (int i = 0; i < 9; ++i) nine->Add("I");
  EXPECT_EQ(nine->KeyLen(), 9u * 4 + 2);

  auto* other = dynamic_cast<TnxCompKeyDescriptor*>(indices->AddIndex("D", 0, idAll, "")->KeyDescriptor());
  TnxKeyFieldDescriptor* w = other->Add("W");
  w->SetOverrideLengthChars(10);
  EXPECT_EQ(w->KeyLength(), 22);
  EXPECT_EQ(w->KeyChars(), 10);
  TnxKeyFieldDescriptor* s10 = other->Add("S10");
  s10->SetOverrideLengthBytes(40);
  EXPECT_EQ(s10->KeyLength(), 40);
  TnxKeyFieldDescriptor* b = other->Add("Bytes");
  b->SetOverrideLengthBytes(8);
  EXPECT_EQ(b->KeyLength(), 8);
  b->SetOverrideLengthBytes(32);
  EXPECT_EQ(b->KeyLength(), 16);
  EXPECT_EQ(other->KeyLen(), 22u + 40 + 16 + 1);

  TnxKeyFieldDescriptor* filtered = other->Add("I");
  filtered->SetNullBehaviour(nbFilterNull);
  EXPECT_FALSE(filtered->CanContainNulls());
  EXPECT_TRUE(other->ckdGetKeyField(0)->CanContainNulls());

  // A no-null key over a field that is not required is refused.
  EXPECT_EQ(ErrorOf([&] { nonull->CheckValid(false); }), 10004u);
  std::string msg;
  auto* empty = indices->AddIndex("E", 0, idAll, "");
  EXPECT_EQ(ErrorOf([&] { empty->CheckValid(false); }, &msg), 10004u);
  EXPECT_EQ(msg, "Composite key requires a minimum of one field");
}

TEST(DictIndicesDescriptor, DefaultIndexFollowsItsIndex) {
  auto make = [](TnxDataDictionary& d, int count) {
    d.IndicesDescriptor()->Clear(false);
    for (int i = 0; i < count; ++i) d.IndicesDescriptor()->AddIndex("I" + std::to_string(i), 0, idAll, "");
  };
  TnxDataDictionary d;
  TnxMainIndicesDescriptor& ix = *d.IndicesDescriptor();
  make(d, 4);
  ix.SetDefaultIndex(3);
  ix.RemoveIndex(1);
  EXPECT_EQ(ix.DefaultIndex(), 2);
  for (int i = 0; i < ix.IndexCount(); ++i) EXPECT_EQ(ix.IndexDescriptor(i)->Number(), i);
  make(d, 4);
  ix.SetDefaultIndex(1);
  ix.RemoveIndex(1);
  EXPECT_EQ(ix.DefaultIndex(), 0);

  make(d, 3);
  ix.SetDefaultIndex(2);
  ix.InsertIndexAt(0, "First", 0, idAll, "");
  EXPECT_EQ(ix.DefaultIndex(), 3);
  EXPECT_EQ(ix.IndexDescriptor(ix.DefaultIndex())->Name(), "I2");
  ix.InsertIndexAt(ix.IndexCount(), "Last", 0, idAll, "");
  EXPECT_EQ(ix.IndexDescriptor(ix.IndexCount() - 1)->Name(), "Last");
  EXPECT_EQ(ErrorOf([&] { ix.InsertIndexAt(ix.IndexCount() + 1, "X", 0, idAll, ""); }), 9999u);

  make(d, 3);
  ix.SetDefaultIndex(0);
  ix.MoveIndex(0, 2);
  EXPECT_EQ(ix.DefaultIndex(), 2);
  make(d, 3);
  ix.SetDefaultIndex(1);
  ix.MoveIndex(0, 2);
  EXPECT_EQ(ix.DefaultIndex(), 0);

  make(d, 0);
  ix.SetDefaultIndex(5);
  EXPECT_EQ(ix.DefaultIndex(), -1);
  make(d, 2);
  ix.SetDefaultIndex(-3);
  EXPECT_EQ(ix.DefaultIndex(), 0);
  std::string msg;
  EXPECT_EQ(ErrorOf([&] { ix.SetDefaultIndex(2); }, &msg), 9999u);
  EXPECT_EQ(msg, "Invalid default index number: 2");

  EXPECT_EQ(ErrorOf([&] { ix.AddIndex("i0", 0, idAll, ""); }), 10027u);
  EXPECT_EQ(ix.AddIndex("Dups", 0, true, "")->Dups(), idAll);
  make(d, 257);
  EXPECT_EQ(ErrorOf([&] { ix.CheckValid(false); }), 9487u);
}
