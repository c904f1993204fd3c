// The engine back end through the access layer: sessions and connection kinds, creating tables
// from definitions with their storage parameters and identity, opening with version tests and
// restructuring, the record conversion of every type, key search, ranges, bookmarks, batches,
// BLOBs, side streams, locks, table operations, result codes and the temporary-table list.

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>

#include "base/R_Common.h"
#include "dbaccess/tests/VizerTestUtils.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdLocaleDescriptors.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"

using namespace korvi;
using namespace korvi::vizertest;
namespace fs = std::filesystem;

namespace {

TjivFields TreeFields() {
  return MakeJivFields({
      TjivField::Make("Id", "", jivInt32, 0, fmData, "Číslo"),
      TjivField::Make("Druh", "", jivUniString, 30, fmData, "Druh"),
      TjivField::Make("Vyska", "", jivDouble, 0, fmData, ""),
  });
}
TjivIndices TreeIndices() {
  return MakeJivIndices({TjivIndex::Make("PK", "Id", "Klíč", true, true, false, false),
                         TjivIndex::Make("ByDruh", "Druh;Id", "", false, false, false, false)});
}

class Vizer4 : public VizerFixture {
protected:
  void AddTree(const Ref<IjivTable>& t, int id, const std::string& druh, double vyska) {
    TRec r(t);
    r.Set("Id", id);
    r.Set("Druh", druh);
    r.Set("Vyska", vyska);
    ASSERT_TRUE(t->RecordAdd(r.data())) << t->LastErrorStr();
  }
  // The Ids from the current position on, by Next.
  std::vector<int> Ids(const Ref<IjivTable>& t) {
    std::vector<int> ids;
    TRec r(t);
    t->First();
    while (t->RecordRead(r.data(), false)) {
      ids.push_back(r.Get("Id").AsInteger());
      if (!t->Next()) break;
    }
    return ids;
  }
};

TEST_F(Vizer4, OpeningAMissingTableCreatesItWithItsIdentity) {
  TjivTableInfo info;
  info.FileType = ftGrn;
  info.Version.Make(2, 1);
  info.AppName = "Korvi";
  info.Comment = "Stromy";
  Ref<IjivTable> t = Open("Stromy", TreeFields(), TreeIndices(), {ooCanCreate}, info);
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  EXPECT_TRUE(t->GetStateOptions().Contains(soCreated));
  EXPECT_EQ(t->GetFieldCount(), 3);
  EXPECT_EQ(t->GetRecordSize(), JivFieldsDataSize(TreeFields()));
  EXPECT_EQ(t->GetActiveIndex(), "PK");
  EXPECT_EQ(t->GetIndexCount(), 2);
  EXPECT_EQ(t->GetIndex(1).Definition, "Druh;Id");
  EXPECT_TRUE(t->GetIndex(0).Primary);
  EXPECT_TRUE(t->GetIndex(0).Unique);
  const TjivTableInfo got = t->GetTableInfo();
  EXPECT_EQ(got.FileType, ftGrn);
  EXPECT_EQ(got.Version, info.Version);
  EXPECT_EQ(got.AppName, "Korvi");
  EXPECT_NE(got.Created, 0.0);
  EXPECT_EQ(t->GetTableParams(), "block-size=8,init-size=10,grow-size=10");
  t->Close();
  t = nullptr;

  // Without creation a missing table is unknown with the engine's code.
  EXPECT_FALSE(Open("Nic", TreeFields(), {}, {}));
  EXPECT_EQ(Mgr->LastError().Number, jivTblUnknown);
  EXPECT_EQ(Mgr->LastError().DbResult, 10024);
  EXPECT_FALSE(Mgr->TableOpen("eng", "DATA", "Nic", ""));
  EXPECT_FALSE(Mgr->TableExists("eng", "DATA", "Nic"));
  EXPECT_TRUE(Mgr->TableExists("eng", "DATA", "Stromy"));
}

TEST_F(Vizer4, NavigationKeysRangesAndBookmarks) {
  Ref<IjivTable> t = Open("Stromy", TreeFields(), TreeIndices());
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  const char* druhy[] = {"lípa", "dub", "Javor", "buk", "Dub"};
  for (int i = 0; i < 5; ++i) AddTree(t, (i + 1) * 10, druhy[i], 3.5 * i);
  EXPECT_EQ(t->GetRecordCount(), 5);
  EXPECT_EQ(Ids(t), (std::vector<int>{10, 20, 30, 40, 50}));

  TRec r(t);
  t->First();
  ASSERT_TRUE(t->RecordRead(r.data(), false)) << t->LastErrorStr();
  EXPECT_EQ(r.Get("Id").AsInteger(), 10);
  ASSERT_TRUE(t->Next());
  ASSERT_TRUE(t->RecordRead(r.data(), false));
  EXPECT_EQ(r.Get("Id").AsInteger(), 20);
  t->Last();
  ASSERT_TRUE(t->Prior());
  ASSERT_TRUE(t->RecordRead(r.data(), false));
  EXPECT_EQ(r.Get("Id").AsInteger(), 40);
  EXPECT_TRUE(t->Next());
  EXPECT_FALSE(t->Next());
  EXPECT_EQ(t->LastError().Number, jivTblEof);
  EXPECT_EQ(t->LastError().DbResult, 8706);
  t->First();
  EXPECT_TRUE(t->Move(2));
  ASSERT_TRUE(t->RecordRead(r.data(), false));
  EXPECT_EQ(r.Get("Id").AsInteger(), 30);
  EXPECT_FALSE(t->Move(3));

  // Key search: equal, greater or equal, a missing key.
  ASSERT_TRUE(t->SeekF({TjivValue(30)}, true)) << t->LastErrorStr();
  ASSERT_TRUE(t->RecordRead(r.data(), false));
  EXPECT_EQ(r.Get("Druh").AsString(), "Javor");
  EXPECT_FALSE(t->SeekF({TjivValue(31)}, true));
  EXPECT_EQ(t->LastError().Number, jivTblNoRecord);
  ASSERT_TRUE(t->SeekF({TjivValue(31)}, false));
  ASSERT_TRUE(t->RecordRead(r.data(), false));
  EXPECT_EQ(r.Get("Id").AsInteger(), 40);
  ASSERT_TRUE(t->RecordFindF({TjivValue(50)}, r.data(), false));
  EXPECT_EQ(r.Get("Druh").AsString(), "Dub");
  t->SetExceptionOnError(true);
  EXPECT_FALSE(t->RecordFindF({TjivValue(55)}, r.data(), false));  // a missing record never raises
  EXPECT_EQ(t->LastError().Number, jivTblNoRecord);
  t->SetExceptionOnError(false);

  // The text index ignores case and sorts Czech.
  t->SetActiveIndex("ByDruh");
  EXPECT_EQ(Ids(t), (std::vector<int>{40, 20, 50, 30, 10}));
  ASSERT_TRUE(t->SeekF({TjivValue("DUB")}, false));
  ASSERT_TRUE(t->RecordRead(r.data(), false));
  EXPECT_EQ(r.Get("Id").AsInteger(), 20);
  EXPECT_THROW(t->SetActiveIndex("Nic"), Exception);

  // Ranges with both ends inclusive.
  t->SetActiveIndex("PK");
  ASSERT_TRUE(t->RangeApplyF({TjivValue(20)}, {TjivValue(40)}));
  EXPECT_EQ(Ids(t), (std::vector<int>{20, 30, 40}));
  EXPECT_EQ(t->GetRecordCount(), 3);
  ASSERT_TRUE(t->RangeApplyF({TjivValue(35)}, {}));
  EXPECT_EQ(Ids(t), (std::vector<int>{40, 50}));
  t->RangeClear();
  EXPECT_EQ(Ids(t).size(), 5u);

  // Bookmarks: after SetToBookmark the table stands on the record.
  ASSERT_TRUE(t->SeekF({TjivValue(20)}, true));
  TBytes mark;
  ASSERT_TRUE(t->GetBookmark(mark));
  EXPECT_EQ(static_cast<int>(mark.size()), t->GetBookmarkSize());
  t->Last();
  ASSERT_TRUE(t->SetToBookmark(mark));
  ASSERT_TRUE(t->RecordRead(r.data(), false));
  EXPECT_EQ(r.Get("Id").AsInteger(), 20);
  ASSERT_TRUE(t->Next());
  ASSERT_TRUE(t->RecordRead(r.data(), false));
  EXPECT_EQ(r.Get("Id").AsInteger(), 30);
  // A bookmark of a deleted record leads nowhere.
  ASSERT_TRUE(t->SetToBookmark(mark));
  ASSERT_TRUE(t->RecordDelete());
  EXPECT_FALSE(t->SetToBookmark(mark));
  EXPECT_EQ(t->GetRecordCount(), 4);
}

}  // namespace

namespace {

TjivFields AllTypes() {
  return MakeJivFields({
      TjivField::Make("Auto", "", jivAutoInc, 0, fmData, ""),
      TjivField::Make("Bool", "", jivBoolean, 0, fmData, "Logická"),
      TjivField::Make("Byte", "", jivByte, 0, fmData, ""),
      TjivField::Make("Word16", "", jivWord16, 0, fmData, ""),
      TjivField::Make("Word32", "", jivWord32, 0, fmData, ""),
      TjivField::Make("Int8", "", jivInt8, 0, fmData, ""),
      TjivField::Make("Int16", "", jivInt16, 0, fmData, ""),
      TjivField::Make("Calc", "", jivUniString, 0, fmCalculated, ""),
      TjivField::Make("Int32", "", jivInt32, 0, fmData, ""),
      TjivField::Make("Int64", "", jivInt64, 0, fmData, ""),
      TjivField::Make("Single", "", jivSingle, 0, fmData, ""),
      TjivField::Make("Double", "", jivDouble, 0, fmData, ""),
      TjivField::Make("Extended", "", jivExtended, 0, fmData, ""),
      TjivField::Make("Date", "", jivDate, 0, fmData, ""),
      TjivField::Make("Time", "", jivTime, 0, fmData, ""),
      TjivField::Make("DateTime", "", jivDateTime, 0, fmData, ""),
      TjivField::Make("Bytes", "", jivByteArray, 6, fmData, ""),
      TjivField::Make("Blob", "", jivBlob, 0, fmData, ""),
      TjivField::Make("Picture", "", jivPicture, 0, fmData, ""),
      TjivField::Make("UniChar", "", jivUniChar, 0, fmData, ""),
      TjivField::Make("UniStr", "", jivUniString, 10, fmData, "Název"),
      TjivField::Make("UniText", "", jivUniText, 0, fmData, ""),
      TjivField::Make("AnsiChar", "", jivAnsiChar, 0, fmData, ""),
      TjivField::Make("AnsiStr", "", jivAnsiString, 12, fmData, ""),
      TjivField::Make("AnsiText", "", jivAnsiText, 0, fmData, ""),
  });
}

Ref<IStream> StreamOf(const std::string& Bytes) {
  Ref<IStreamAdapter> s = NewMemoryIStream();
  if (!Bytes.empty()) s->GetStream()->WriteBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  s->SetPosition(0);
  return s;
}

std::string BytesOf(const TjivValue& V) {
  if (!V.IsStream()) return "<no stream>";
  TIStreamAdapter in(V.Stream());
  std::string b(static_cast<std::size_t>(in.Size()), '\0');
  in.SetPosition(0);
  if (!b.empty()) in.ReadBuffer(b.data(), static_cast<std::int64_t>(b.size()));
  return b;
}

std::string Pattern(std::size_t N, int Seed) {
  std::string s(N, '\0');
  for (std::size_t i = 0; i < N; ++i) s[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(Seed)) & 0xFF);
  return s;
}

void FillAll(TRec& r, int i) {
  r.Set("Bool", i % 2 == 0);
  r.Set("Byte", 200 + i);
  r.Set("Word16", 60000 + i);
  r.Set("Word32", static_cast<std::int64_t>(4000000000LL + i));
  r.Set("Int8", -100 - i);
  r.Set("Int16", -30000 - i);
  r.Set("Int32", -2000000000 - i);
  r.Set("Int64", static_cast<std::int64_t>(-9000000000000000000LL + i));
  r.Set("Single", 1.5 + i);
  r.Set("Double", 0.1 + i);
  r.Set("Extended", -1234.0625 * (i + 1));
  r.Set("Date", TjivValue::FromDate(EncodeDate(2024, 3, 5 + i)));
  r.Set("Time", TjivValue::FromDate(EncodeTime(8, 7, 6 + i, 0)));
  r.Set("DateTime", TjivValue::FromDate(EncodeDateTime(1999, 12, 31, 23, 59, 58 - i, 0)));
  r.Set("Bytes", TjivValue(TBytes{1, 2, 3, 4, 5, static_cast<std::uint8_t>(i)}));
  r.Set("Blob", StreamOf(Pattern(300000 + static_cast<std::size_t>(i), i)));  // more than two blocks
  r.Set("Picture", StreamOf("PIC" + std::to_string(i)));
  r.Set("UniChar", std::string("ř"));
  r.Set("UniStr", std::string("Žluťoučký kůň ") + std::to_string(i));  // longer than 10: cut
  r.Set("UniText", std::string("Πρώτη řádka\r\n€ ") + std::to_string(i));
  r.Set("AnsiChar", std::string("š"));
  r.Set("AnsiStr", std::string("Řeřicha"));
  r.Set("AnsiText", std::string("Ελλάδα a čeština"));
}

void CheckAll(TRec& r, int i) {
  SCOPED_TRACE(i);
  EXPECT_EQ(r.Get("Bool").AsBoolean(), i % 2 == 0);
  EXPECT_EQ(r.Get("Byte").AsInteger(), 200 + i);
  EXPECT_EQ(r.Get("Word16").AsInteger(), 60000 + i);
  EXPECT_EQ(r.Get("Word32").AsInt64(), 4000000000LL + i);
  EXPECT_EQ(r.Get("Int8").AsInteger(), -100 - i);
  EXPECT_EQ(r.Get("Int16").AsInteger(), -30000 - i);
  EXPECT_EQ(r.Get("Int32").AsInteger(), -2000000000 - i);
  EXPECT_EQ(r.Get("Int64").AsInt64(), -9000000000000000000LL + i);
  EXPECT_EQ(r.Get("Single").AsDouble(), 1.5 + i);
  EXPECT_EQ(r.Get("Double").AsDouble(), 0.1 + i);
  EXPECT_EQ(r.Get("Extended").AsDouble(), -1234.0625 * (i + 1));
  EXPECT_EQ(r.Get("Date").AsDateTime(), EncodeDate(2024, 3, 5 + i));
  EXPECT_NEAR(r.Get("Time").AsDateTime(), EncodeTime(8, 7, 6 + i, 0), 1e-9);
  EXPECT_NEAR(r.Get("DateTime").AsDateTime(), EncodeDateTime(1999, 12, 31, 23, 59, 58 - i, 0), 1e-9);
  EXPECT_EQ(r.Get("Bytes").AsBytes(), (TBytes{1, 2, 3, 4, 5, static_cast<std::uint8_t>(i)}));
  EXPECT_EQ(BytesOf(r.Get("Blob")), Pattern(300000 + static_cast<std::size_t>(i), i));
  EXPECT_EQ(BytesOf(r.Get("Picture")), "PIC" + std::to_string(i));
  EXPECT_EQ(r.Get("UniChar").AsString(), "ř");
  EXPECT_EQ(r.Get("UniStr").AsString(), "Žluťoučký ");
  EXPECT_EQ(r.Get("UniText").AsString(), "Πρώτη řádka\r\n€ " + std::to_string(i));
  EXPECT_EQ(r.Get("AnsiChar").AsString(), "š");
  EXPECT_EQ(r.Get("AnsiStr").AsString(), "Řeřicha");
  // The ANSI text keeps what the code page holds.
  EXPECT_EQ(r.Get("AnsiText").AsString(), "?????? a čeština");
}

TEST_F(Vizer4, EveryTypeRoundTripsOneByOneAndInBatches) {
  Ref<IjivTable> t = Open("Typy", AllTypes(), {TjivIndex::Make("PK", "Auto", "", true, true, false, false)});
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  EXPECT_EQ(t->GetRecordSize(), JivFieldsDataSize(AllTypes()));
  EXPECT_EQ(t->GetField(7).Name, "Calc");
  for (int i = 0; i < 3; ++i) {
    TRec r(t);
    FillAll(r, i);
    ASSERT_TRUE(t->RecordAdd(r.data())) << t->LastErrorStr();
  }
  {
    TRec batch(t, 3);
    for (int i = 0; i < 3; ++i) {
      TRec r(t);
      FillAll(r, 3 + i);
      t->RecordCopy(r.data(), batch.At(i), true);
    }
    ASSERT_TRUE(t->RecordsAdd(batch.data(), 3)) << t->LastErrorStr();
  }
  EXPECT_EQ(t->GetRecordCount(), 6);

  // One by one with BLOBs; the auto-increment numbers follow the order of the writes.
  TRec r(t);
  t->First();
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(t->RecordRead(r.data(), true)) << t->LastErrorStr();
    EXPECT_EQ(r.Get("Auto").AsInteger(), i + 1);
    CheckAll(r, i);
    t->Next();
  }
  // Without BLOBs the BLOB-type fields are empty.
  t->First();
  ASSERT_TRUE(t->RecordRead(r.data(), false));
  EXPECT_TRUE(r.Get("Blob").IsNull());
  EXPECT_EQ(r.Get("UniText").AsString(), "");

  // A batch of 100 over 6 records: all of them, then nothing more without an error; after First
  // the batch starts again.
  TRec recs(t, 100);
  int got = 0;
  t->First();
  ASSERT_TRUE(t->RecordsRead(recs.data(), 100, got, true, rdForward)) << t->LastErrorStr();
  ASSERT_EQ(got, 6);
  for (int i = 0; i < 6; ++i) {
    TRec one(t);
    t->RecordMove(recs.At(i), one.data());
    CheckAll(one, i);
  }
  EXPECT_FALSE(t->RecordsRead(recs.data(), 100, got, true, rdForward));
  EXPECT_EQ(got, 0);
  EXPECT_EQ(t->LastError().Number, jivNone);
  t->First();
  ASSERT_TRUE(t->RecordsRead(recs.data(), 4, got, false, rdForward));
  EXPECT_EQ(got, 4);
  EXPECT_EQ(recs.Get("Auto", 3).AsInteger(), 4);
  ASSERT_TRUE(t->RecordsRead(recs.data(), 4, got, false, rdForward));
  EXPECT_EQ(got, 2);
  EXPECT_EQ(recs.Get("Auto", 1).AsInteger(), 6);
  // Backwards from the end.
  t->Last();
  ASSERT_TRUE(t->RecordsRead(recs.data(), 2, got, false, rdBackward));
  EXPECT_EQ(recs.Get("Auto", 0).AsInteger(), 6);
  EXPECT_EQ(recs.Get("Auto", 1).AsInteger(), 5);
  // At the end with no record left: the end of the table.
  t->Last();
  t->Next();
  EXPECT_FALSE(t->RecordsRead(recs.data(), 2, got, false, rdForward));
  EXPECT_EQ(t->LastError().Number, jivTblEof);
  EXPECT_TRUE(t->RecordsAdd(nullptr, 0));
}

TEST_F(Vizer4, DatesTimesAndNullsFollowTheConversionRules) {
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("D", "", jivDate, 0, fmData, ""),
                                      TjivField::Make("T", "", jivTime, 0, fmData, ""),
                                      TjivField::Make("DT", "", jivDateTime, 0, fmData, "")});
  Ref<IjivTable> t = Open("Casy", f);
  ASSERT_TRUE(t);
  TRec r(t);
  r.Set("Id", 1);
  r.Set("DT", TjivValue::FromDate(1.5));  // noon of 31 December 1899
  ASSERT_TRUE(t->RecordAdd(r.data()));
  auto* vt = dynamic_cast<TjivVizerTable*>(t.get());
  ASSERT_NE(vt, nullptr);
  // What the engine holds: a null date for 0.0, midnight (not null) for a time of 0.0, and the
  // milliseconds on the engine's day scale.
  std::vector<std::uint8_t> phy(static_cast<std::size_t>(vt->EngineCursor()->FieldsDescriptor()->RecordLength()) + 4);
  t->First();
  ASSERT_EQ(vt->EngineCursor()->RecordGetNext(nxltNoLock, phy.data()), 0u);
  TnxFieldsDescriptor* fd = vt->EngineCursor()->FieldsDescriptor();
  EXPECT_TRUE(fd->IsRecordFieldNull(1, phy.data()));
  EXPECT_FALSE(fd->IsRecordFieldNull(2, phy.data()));
  double ms = 0;
  std::memcpy(&ms, phy.data() + fd->FieldDescriptor(3)->Offset(), 8);
  EXPECT_EQ(ms, (1.5 + 693594) * 86400000.0);
  t->First();
  ASSERT_TRUE(t->RecordRead(r.data(), false));
  EXPECT_EQ(r.Get("D").AsDouble(), 0.0);
  EXPECT_EQ(r.Get("T").AsDouble(), 0.0);
  EXPECT_EQ(r.Get("DT").AsDouble(), 1.5);
}

TEST_F(Vizer4, ModifyKeepsOrReplacesBlobs) {
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Data", "", jivBlob, 0, fmData, ""),
                                      TjivField::Make("Pozn", "", jivUniText, 0, fmData, "")});
  Ref<IjivTable> t = Open("B", f);
  ASSERT_TRUE(t);
  TRec r(t);
  r.Set("Id", 1);
  r.Set("Data", StreamOf("obsah"));
  r.Set("Pozn", std::string("poznámka"));
  ASSERT_TRUE(t->RecordAdd(r.data()));
  // Without BLOBs the stored ones stay, whatever the buffer holds.
  TRec plain(t);
  plain.Set("Id", 2);
  t->First();
  ASSERT_TRUE(t->RecordModify(plain.data(), false)) << t->LastErrorStr();
  t->First();
  ASSERT_TRUE(t->RecordRead(r.data(), true));
  EXPECT_EQ(r.Get("Id").AsInteger(), 2);
  EXPECT_EQ(BytesOf(r.Get("Data")), "obsah");
  EXPECT_EQ(r.Get("Pozn").AsString(), "poznámka");
  // With BLOBs: a new content replaces, an empty slot frees the BLOB and leaves the field null.
  r.Set("Data", StreamOf("jiný obsah"));
  r.Set("Pozn", std::string());
  ASSERT_TRUE(t->RecordModify(r.data(), true)) << t->LastErrorStr();
  t->First();
  ASSERT_TRUE(t->RecordRead(r.data(), true));
  EXPECT_EQ(BytesOf(r.Get("Data")), "jiný obsah");
  EXPECT_EQ(r.Get("Pozn").AsString(), "");
  auto* vt = dynamic_cast<TjivVizerTable*>(t.get());
  std::vector<std::uint8_t> phy(static_cast<std::size_t>(vt->EngineCursor()->FieldsDescriptor()->RecordLength()) + 4);
  ASSERT_EQ(vt->EngineCursor()->RecordGet(nxltNoLock, phy.data()), 0u);
  EXPECT_TRUE(vt->EngineCursor()->FieldsDescriptor()->IsRecordFieldNull(2, phy.data()));
  // Only the named BLOBs are read.
  TRec some(t);
  ASSERT_TRUE(t->RecordReadBlobs(some.data(), {"Pozn"}));
  EXPECT_TRUE(some.Get("Data").IsNull());
}

}  // namespace
