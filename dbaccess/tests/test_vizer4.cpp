// The engine back end through the access layer, embedded, in-process and on korvi-server over
// each of its channels: sessions and connection kinds, creating tables
// from definitions with their storage parameters and identity, opening with version tests and
// restructuring, the record conversion of every type, key search, ranges, bookmarks, batches,
// BLOBs, side streams, locks, table operations, result codes and the temporary-table list.

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>

#include "base/R_Common.h"
#include "dbaccess/JIV_DataSet.h"
#include "dbaccess/JIV_Vizer4Cipher.h"
#include "dbaccess/JIV_Vizer4Engine.h"
#include "dbaccess/R_JivCsv.h"
#include "dbaccess/T_JivBrowser.h"
#include "rtl/CodePage.h"
#include "dbaccess/tests/QtTestEnv.h"
#include "dbaccess/tests/VizerTestUtils.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdLocaleDescriptors.h"
#include "engine/base/nxsdFieldConvert.h"
#include "engine/base/nxllErrors.h"
#include "engine/base/nxllMemoryStream.h"
#include "engine/remote/client/nxrcRemoteServer.h"
#include "engine/remote/transport/nxtrTransport.h"
#include "engine/sqlrun/nxsqlEngine.h"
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

// Every case runs on each route to the engine: embedded, in-process and on korvi-server.
class Vizer4 : public VizerFixture, public ::testing::WithParamInterface<TVizerRoute> {
protected:
  Vizer4() { Route = GetParam(); }
  bool Embedded() const { return Route.Conn == ctLocalServer; }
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

TEST_P(Vizer4, OpeningAMissingTableCreatesItWithItsIdentity) {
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

// A record given to a search, a seek or a range serves only as its active index's key: the other
// fields, holding another tree's values, change nothing, and each index in turn is searched by
// its own fields (the conversion of the index before must never serve the next one).
TEST_P(Vizer4, KeyedSearchesTakeTheActiveIndexsFieldsOfTheirRecord) {
  Ref<IjivTable> t = Open("Stromy", TreeFields(), TreeIndices());
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  const char* druhy[] = {"lípa", "dub", "Javor", "buk", "Dub"};
  for (int i = 0; i < 5; ++i) AddTree(t, (i + 1) * 10, druhy[i], 3.5 * i);
  struct TCase {
    const char* Index;
    TjivValues Key;
    int Id;
  };
  const TCase cases[] = {
      {"PK", {TjivValue(30)}, 30},
      {"ByDruh", {TjivValue("buk")}, 40},
      {"PK", {TjivValue(10)}, 10},
      {"ByDruh", {TjivValue("DUB"), TjivValue(50)}, 50},
      {"ByDruh", {TjivValue("lípa")}, 10},
      {"PK", {TjivValue(20)}, 20},
      // An index named in other letters' case is the same index, its own fields its key.
      {"bydruh", {TjivValue("Javor")}, 30},
      {"pk", {TjivValue(40)}, 40},
  };
  TRec r(t);
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Index) + " " + std::to_string(c.Id));
    t->SetActiveIndex(c.Index);
    ASSERT_TRUE(t->RecordFindF(c.Key, r.data(), false)) << t->LastErrorStr();
    EXPECT_EQ(r.Get("Id").AsInteger(), c.Id);
    ASSERT_TRUE(t->SeekF(c.Key, true)) << t->LastErrorStr();
    ASSERT_TRUE(t->RecordRead(r.data(), false));
    EXPECT_EQ(r.Get("Id").AsInteger(), c.Id);
    ASSERT_TRUE(t->RangeApplyF(c.Key, c.Key)) << t->LastErrorStr();
    TRec first(t);
    t->First();
    ASSERT_TRUE(t->RecordRead(first.data(), false));
    EXPECT_EQ(first.Get("Id").AsInteger(), c.Id);
    t->RangeClear();
  }
  // A whole record of one tree searched on the other tree's key field finds the other tree.
  TRec mixed(t);
  mixed.Set("Id", 30);
  mixed.Set("Druh", "buk");
  mixed.Set("Vyska", 1.0);
  t->SetActiveIndex("ByDruh");
  ASSERT_TRUE(t->RecordFind(mixed.data(), false, 1)) << t->LastErrorStr();
  EXPECT_EQ(mixed.Get("Id").AsInteger(), 40);
  mixed.Set("Druh", "lípa");
  t->SetActiveIndex("PK");
  ASSERT_TRUE(t->RecordFind(mixed.data(), false, 1)) << t->LastErrorStr();
  EXPECT_EQ(mixed.Get("Id").AsInteger(), 40);
  EXPECT_EQ(mixed.Get("Druh").AsString(), "buk");
}

TEST_P(Vizer4, NavigationKeysRangesAndBookmarks) {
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
  // Before the first key, between two, past the last (the engine finds no key at all there):
  // the same answer each time, and raised as that error when the table is asked to raise.
  for (int missing : {5, 31, 99}) {
    EXPECT_FALSE(t->SeekF({TjivValue(missing)}, true)) << missing;
    EXPECT_EQ(t->LastError().Number, jivTblNoRecord) << missing;
    EXPECT_EQ(t->LastError().DbResult, 8710) << missing;
    t->SetExceptionOnError(true);
    try {
      t->SeekF({TjivValue(missing)}, true);
      ADD_FAILURE() << missing << " did not raise";
    } catch (const EjivException& e) {
      EXPECT_EQ(e.Error().Number, jivTblNoRecord) << missing;
    }
    t->SetExceptionOnError(false);
  }
  ASSERT_TRUE(t->SeekF({TjivValue(40)}, true));
  ASSERT_TRUE(t->SeekF({TjivValue(31)}, false));
  ASSERT_TRUE(t->RecordRead(r.data(), false));
  EXPECT_EQ(r.Get("Id").AsInteger(), 40);
  ASSERT_TRUE(t->RecordFindF({TjivValue(50)}, r.data(), false));
  EXPECT_EQ(r.Get("Druh").AsString(), "Dub");
  t->SetExceptionOnError(true);
  EXPECT_FALSE(t->RecordFindF({TjivValue(55)}, r.data(), false));  // a missing record never raises
  EXPECT_EQ(t->LastError().Number, jivTblNoRecord);
  // A step past either end raises its error when asked to, and answers it otherwise, with the
  // engine's code.
  for (const bool raising : {true, false}) {
    t->SetExceptionOnError(raising);
    for (const bool forward : {true, false}) {
      const TjivErrorNumber end = forward ? jivTblEof : jivTblBof;
      TJivError error;
      if (forward) t->Last();
      else t->First();
      try {
        EXPECT_FALSE(forward ? t->Next() : t->Prior());
        EXPECT_FALSE(raising);
        error = t->LastError();
      } catch (const EjivException& e) {
        EXPECT_TRUE(raising);
        error = e.Error();
      }
      EXPECT_EQ(error.Number, end);
      EXPECT_NE(error.DbResult, 0);
      EXPECT_FALSE(error.Info.empty());
    }
  }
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

TjivFields VizerAllTypes() {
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

Ref<IStream> VizerStreamOf(const std::string& Bytes) {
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

// The bytes of Pattern(N, Seed) made as they are read, held nowhere.
class TPatternStream : public TStream {
public:
  TPatternStream(std::size_t N, int Seed) : FSize(static_cast<std::int64_t>(N)), FSeed(Seed) {}
  std::int64_t Read(void* Buffer, std::int64_t Count) override {
    const std::int64_t n = std::max<std::int64_t>(0, std::min(Count, FSize - FPos));
    for (std::int64_t i = 0; i < n; ++i)
      static_cast<char*>(Buffer)[i] = static_cast<char>((static_cast<std::size_t>(FPos + i) * 31 + static_cast<std::size_t>(FSeed)) & 0xFF);
    FPos += n;
    return n;
  }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override {
    const std::int64_t base = Origin == TSeekOrigin::soBeginning ? 0 : Origin == TSeekOrigin::soCurrent ? FPos : FSize;
    FPos = std::clamp<std::int64_t>(base + Offset, 0, FSize);
    return FPos;
  }
  std::int64_t Size() override { return FSize; }

private:
  std::int64_t FSize;
  std::int64_t FPos = 0;
  int FSeed;
};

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
  r.Set("Blob", VizerStreamOf(Pattern(300000 + static_cast<std::size_t>(i), i)));  // more than two blocks
  r.Set("Picture", VizerStreamOf("PIC" + std::to_string(i)));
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

TEST_P(Vizer4, EveryTypeRoundTripsOneByOneAndInBatches) {
  Ref<IjivTable> t = Open("Typy", VizerAllTypes(), {TjivIndex::Make("PK", "Auto", "", true, true, false, false)});
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  EXPECT_EQ(t->GetRecordSize(), JivFieldsDataSize(VizerAllTypes()));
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

// A batch with BLOBs where each record leaves a different BLOB field null: every null stays null,
// every other field gets its own record's bytes, also in buffers that held BLOBs before.
TEST_P(Vizer4, BatchKeepsEachRecordsNullAndFilledBlobsApart) {
  Ref<IjivTable> t = Open("Nully", VizerAllTypes(), {TjivIndex::Make("PK", "Auto", "", true, true, false, false)});
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  constexpr int kRecs = 9;
  // By i % 4: both BLOBs, only Blob, only Picture, neither.
  auto blobSet = [](int i) { return i % 4 < 2; };
  auto pictureSet = [](int i) { return i % 4 == 0 || i % 4 == 2; };
  for (int i = 0; i < kRecs; ++i) {
    TRec r(t);
    if (blobSet(i)) r.Set("Blob", VizerStreamOf(Pattern(100 + static_cast<std::size_t>(i), i)));
    if (pictureSet(i)) r.Set("Picture", VizerStreamOf("PIC" + std::to_string(i)));
    ASSERT_TRUE(t->RecordAdd(r.data())) << t->LastErrorStr();
  }
  TRec recs(t, kRecs);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    int got = 0;
    t->First();
    ASSERT_TRUE(t->RecordsRead(recs.data(), kRecs, got, true, rdForward)) << t->LastErrorStr();
    ASSERT_EQ(got, kRecs);
    for (int i = 0; i < kRecs; ++i) {
      SCOPED_TRACE(i);
      const TjivValue blob = recs.Get("Blob", i);
      const TjivValue picture = recs.Get("Picture", i);
      if (blobSet(i)) EXPECT_EQ(BytesOf(blob), Pattern(100 + static_cast<std::size_t>(i), i));
      else EXPECT_TRUE(blob.IsNull());
      if (pictureSet(i)) EXPECT_EQ(BytesOf(picture), "PIC" + std::to_string(i));
      else EXPECT_TRUE(picture.IsNull());
    }
  }
}

// Numbers side by side in the record, each record of a batch leaving a different one of them
// null (none, the first, a middle one, the last, all): a null one reads as 0 while its neighbours
// keep their values, also in buffers that held a record with every field set, and a record
// with none null after one with some null reads whole.
TEST_P(Vizer4, BatchNumbersReadEachRecordsNullsBesideItsValues) {
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("A", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("B", "", jivDouble, 0, fmData, ""),
                                      TjivField::Make("C", "", jivWord16, 0, fmData, ""),
                                      TjivField::Make("D", "", jivInt64, 0, fmData, "")});
  Ref<IjivTable> t = Open("Vedle", f, {TjivIndex::Make("PK", "Id", "", true, true, false, false)});
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  const char* const names[] = {"A", "B", "C", "D"};
  // Which of A..D each record leaves null, by bits.
  const unsigned nulls[] = {0, 1, 2, 4, 8, 15, 0, 6, 0};
  const int n = static_cast<int>(std::size(nulls));
  auto value = [](int Rec, int Field) -> std::int64_t { return Field == 2 ? 60000 + Rec : -1 - 1000 * Rec - Field; };
  for (int i = 0; i < n; ++i) {
    TRec r(t);
    r.Set("Id", i);
    for (int k = 0; k < 4; ++k) {
      if (nulls[i] & (1u << k)) continue;
      if (k == 1) r.Set(names[k], static_cast<double>(value(i, k)) + 0.25);
      else if (k == 3) r.Set(names[k], TjivValue(TVariant(static_cast<std::int64_t>(value(i, k)) * 4000000000LL)));
      else r.Set(names[k], static_cast<int>(value(i, k)));
    }
    ASSERT_TRUE(t->RecordAdd(r.data())) << t->LastErrorStr();
  }
  auto check = [&](TRec& r, int Rec, int Id) {
    SCOPED_TRACE(Id);
    EXPECT_EQ(r.Get("Id", Rec).AsInteger(), Id);
    const bool isNull[] = {(nulls[Id] & 1) != 0, (nulls[Id] & 2) != 0, (nulls[Id] & 4) != 0, (nulls[Id] & 8) != 0};
    EXPECT_EQ(r.Get("A", Rec).AsInteger(), isNull[0] ? 0 : value(Id, 0));
    EXPECT_EQ(r.Get("B", Rec).AsDouble(), isNull[1] ? 0.0 : static_cast<double>(value(Id, 1)) + 0.25);
    EXPECT_EQ(r.Get("C", Rec).AsInteger(), isNull[2] ? 0 : value(Id, 2));
    EXPECT_EQ(r.Get("D", Rec).AsInt64(), isNull[3] ? 0 : value(Id, 3) * 4000000000LL);
  };
  // The whole table, then from each later start into the same buffers: every buffer holds
  // another record's fields before each read.
  TRec recs(t, n);
  for (int from = 0; from < 3; ++from) {
    SCOPED_TRACE(from);
    int got = 0;
    t->First();
    for (int k = 0; k < from; ++k) t->Next();
    ASSERT_TRUE(t->RecordsRead(recs.data(), n, got, false, rdForward)) << t->LastErrorStr();
    ASSERT_EQ(got, n - from);
    for (int i = 0; i < got; ++i) check(recs, i, i + from);
  }
  // A record whose null flag stands over bytes that are not zero (a writer that leaves the old
  // value under the flag): the field still reads as 0 and its neighbours as they are.
  auto* vt = dynamic_cast<TjivVizerTable*>(t.get());
  ASSERT_NE(vt, nullptr);
  TnxFieldsDescriptor* fd = vt->EngineCursor()->FieldsDescriptor();
  const std::int64_t len = fd->RecordLength();
  std::vector<std::uint8_t> batch(12 + static_cast<std::size_t>(len), 0);
  t->First();
  ASSERT_EQ(vt->EngineCursor()->RecordGetNext(nxltNoLock, batch.data() + 12), 0u);
  batch[4] = 1;
  batch[8] = static_cast<std::uint8_t>(len);
  batch[9] = static_cast<std::uint8_t>(len >> 8);
  int phyB = -1;
  for (const TjivFieldInfo& i : t->GetFieldsInfo())
    if (i.Def.Name == "B") phyB = i.PhyIndex;
  ASSERT_GE(phyB, 0);
  batch[12 + static_cast<std::size_t>(fd->NullFlagByte(phyB))] |= TnxFieldsDescriptor::NullFlagMask(phyB);
  TRec one(t);
  const TVizerBatch read = VizerReadBatch(fd, t->GetFieldsInfo(), batch.data(), static_cast<std::int64_t>(batch.size()),
                                          false, one.data(), t->GetRecordSize(), 1);
  ASSERT_EQ(read.Count, 1);
  EXPECT_EQ(one.Get("Id").AsInteger(), 0);
  EXPECT_EQ(one.Get("A").AsInteger(), value(0, 0));
  EXPECT_EQ(one.Get("B").AsDouble(), 0.0);
  EXPECT_EQ(one.Get("C").AsInteger(), value(0, 2));
  EXPECT_EQ(one.Get("D").AsInt64(), value(0, 3) * 4000000000LL);
}

// Bytes, words, logical values and ANSI texts (ASCII, with diacritics, cut, empty, null) read
// alike one by one and in batches, and a batch read into buffers that held other records leaves
// none of their values behind.
TEST_P(Vizer4, SmallNumbersAndAnsiTextsReadAlikeOneByOneAndInBatches) {
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Byte", "", jivByte, 0, fmData, ""),
                                      TjivField::Make("Word16", "", jivWord16, 0, fmData, ""),
                                      TjivField::Make("Int16", "", jivInt16, 0, fmData, ""),
                                      TjivField::Make("Bool", "", jivBoolean, 0, fmData, ""),
                                      TjivField::Make("AnsiStr", "", jivAnsiString, 12, fmData, "")});
  Ref<IjivTable> t = Open("Male", f, {TjivIndex::Make("PK", "Id", "", true, true, false, false)});
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  struct TCase {
    int Byte, Word16, Int16;
    bool Bool;
    const char* Text;  // nullptr: nothing set
    const char* Read;
  };
  const TCase cases[] = {{255, 65535, -32768, true, "Řeřicha", "Řeřicha"},
                         {0, 0, 0, false, nullptr, ""},
                         {7, 300, -2, true, "Lipa malolista", "Lipa malolis"},
                         {1, 1, 1, false, "", ""},
                         {200, 40000, 12345, true, "javor", "javor"},
                         {0, 0, 0, false, "Šípek ÁÉÍ", "Šípek ÁÉÍ"}};
  const int n = static_cast<int>(std::size(cases));
  for (int i = 0; i < n; ++i) {
    TRec r(t);
    r.Set("Id", i);
    const TCase& c = cases[i];
    if (c.Text) {
      r.Set("Byte", c.Byte);
      r.Set("Word16", c.Word16);
      r.Set("Int16", c.Int16);
      r.Set("Bool", c.Bool);
      r.Set("AnsiStr", std::string(c.Text));
    }
    ASSERT_TRUE(t->RecordAdd(r.data())) << t->LastErrorStr();
  }
  auto check = [&](TRec& r, int Rec, int Case) {
    const TCase& c = cases[Case];
    SCOPED_TRACE(Case);
    EXPECT_EQ(r.Get("Id", Rec).AsInteger(), Case);
    EXPECT_EQ(r.Get("Byte", Rec).AsInteger(), c.Byte);
    EXPECT_EQ(r.Get("Word16", Rec).AsInteger(), c.Word16);
    EXPECT_EQ(r.Get("Int16", Rec).AsInteger(), c.Int16);
    EXPECT_EQ(r.Get("Bool", Rec).AsBoolean(), c.Bool);
    EXPECT_EQ(r.Get("AnsiStr", Rec).AsString(), c.Read);
  };
  TRec one(t);
  t->First();
  for (int i = 0; i < n; ++i) {
    ASSERT_TRUE(t->RecordRead(one.data(), false)) << t->LastErrorStr();
    check(one, 0, i);
    t->Next();
  }
  // The whole table, then again from its second record into the same buffers: each buffer now
  // holds the record after the one it held.
  TRec recs(t, n);
  int got = 0;
  t->First();
  ASSERT_TRUE(t->RecordsRead(recs.data(), n, got, false, rdForward)) << t->LastErrorStr();
  ASSERT_EQ(got, n);
  for (int i = 0; i < n; ++i) check(recs, i, i);
  t->First();
  t->Next();
  ASSERT_TRUE(t->RecordsRead(recs.data(), n, got, false, rdForward)) << t->LastErrorStr();
  ASSERT_EQ(got, n - 1);
  for (int i = 0; i + 1 < n; ++i) check(recs, i, i + 1);
}

// A batch with a key taken is refused whole on every route: none of its records stay, no
// transaction is left open, and inside the caller's transaction only that batch is undone.
TEST_P(Vizer4, ARefusedBatchLeavesNoneOfItsRecords) {
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Druh", "", jivUniString, 20, fmData, "")});
  Ref<IjivTable> t = Open("Davky", f, {TjivIndex::Make("PK", "Id", "", true, true, false, false)});
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  auto add = [&](const std::vector<int>& ids) {
    TRec batch(t, static_cast<int>(ids.size()));
    for (std::size_t i = 0; i < ids.size(); ++i) {
      batch.Set("Id", ids[i], static_cast<int>(i));
      batch.Set("Druh", "Jasan " + std::to_string(ids[i]), static_cast<int>(i));
    }
    return t->RecordsAdd(batch.data(), static_cast<int>(ids.size()));
  };
  EXPECT_TRUE(add({1, 2, 3})) << t->LastErrorStr();
  EXPECT_FALSE(add({4, 2, 5}));
  EXPECT_EQ(t->LastError().Number, jivTblCannotWriteRecord);
  EXPECT_FALSE(Db()->TransactionInProgress());
  ASSERT_TRUE(Db()->TransactionStart(false));
  EXPECT_TRUE(add({6, 7})) << t->LastErrorStr();
  EXPECT_FALSE(add({8, 1}));
  EXPECT_TRUE(Db()->TransactionInProgress());
  EXPECT_TRUE(Db()->TransactionCommit()) << Db()->LastError().Info;
  EXPECT_EQ(Ids(t), (std::vector<int>{1, 2, 3, 6, 7}));
  EXPECT_EQ(t->GetRecordCount(), 5);
}

TEST_P(Vizer4, DatesTimesAndNullsFollowTheConversionRules) {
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

// Unicode texts read back whole, one by one and in batches: empty, plain ASCII, ASCII before
// other letters, a pair of surrogates after ASCII, and a text that fills its field to the end.
TEST_P(Vizer4, UnicodeTextsReadBackWhole) {
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Name", "", jivUniString, 10, fmData, ""),
                                      TjivField::Make("Note", "", jivUniString, 200, fmData, "")});
  Ref<IjivTable> t = Open("Texty", f, {TjivIndex::Make("PK", "Id", "", true, true, false, false)});
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  const std::vector<std::string> texts = {"", "Strom 12", "Lípa ř", "Smrk \xF0\x9F\x8C\xB2", "abcdefghij", "Žďár"};
  // Long ASCII runs around the reader's piece of 128 characters, alone and before other letters.
  const std::vector<std::string> notes = {std::string(127, 'a'), std::string(128, 'b'), std::string(129, 'c'),
                                          std::string(200, 'd'), std::string(150, 'e') + "řeka", "ň" + std::string(180, 'f')};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    TRec r(t);
    r.Set("Id", static_cast<int>(i));
    r.Set("Name", texts[i]);
    r.Set("Note", notes[i]);
    ASSERT_TRUE(t->RecordAdd(r.data())) << t->LastErrorStr();
  }
  TRec one(t);
  t->First();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    ASSERT_TRUE(t->RecordRead(one.data(), false)) << i;
    EXPECT_EQ(one.Get("Name").AsString(), texts[i]) << i;
    EXPECT_EQ(one.Get("Note").AsString(), notes[i]) << i;
    t->Next();
  }
  // Twice into the same buffers: the second batch sets its texts over the first one's.
  TRec recs(t, 10);
  for (int pass = 0; pass < 2; ++pass) {
    int got = 0;
    t->First();
    ASSERT_TRUE(t->RecordsRead(recs.data(), 10, got, false, rdForward)) << t->LastErrorStr();
    ASSERT_EQ(got, static_cast<int>(texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i) {
      t->RecordMove(recs.At(static_cast<int>(i)), one.data());
      EXPECT_EQ(one.Get("Name").AsString(), texts[i]) << pass << " " << i;
      EXPECT_EQ(one.Get("Note").AsString(), notes[i]) << pass << " " << i;
    }
  }
}

TEST_P(Vizer4, ModifyKeepsOrReplacesBlobs) {
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Data", "", jivBlob, 0, fmData, ""),
                                      TjivField::Make("Pozn", "", jivUniText, 0, fmData, "")});
  Ref<IjivTable> t = Open("B", f);
  ASSERT_TRUE(t);
  TRec r(t);
  r.Set("Id", 1);
  r.Set("Data", VizerStreamOf("obsah"));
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
  r.Set("Data", VizerStreamOf("jiný obsah"));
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

// A record with BLOBs is written in a transaction of its own only when no caller's transaction
// is open: inside one it belongs to it, so the caller's rollback takes it back and nothing is
// committed (made durable) before the caller's commit.
TEST_P(Vizer4, BlobRecordsBelongToTheCallersTransaction) {
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Data", "", jivBlob, 0, fmData, "")});
  const TjivIndices pk = MakeJivIndices({TjivIndex::Make("PK", "Id", "", true, true, false, false)});
  Ref<IjivTable> t = Open("BT", f, pk);
  ASSERT_TRUE(t);
  const auto add = [&](int id) {
    TRec r(t);
    r.Set("Id", id);
    r.Set("Data", VizerStreamOf("obsah " + std::to_string(id)));
    return t->RecordAdd(r.data());
  };
  const auto modify = [&](int id, const std::string& text) {
    TRec r(t);
    r.Set("Id", id);
    if (!t->RecordFind(r.data(), false, 1)) return false;
    r.Set("Data", VizerStreamOf(text));
    return t->RecordModify(r.data(), true);
  };
  ASSERT_TRUE(add(1));
  ASSERT_TRUE(Db()->TransactionStart(false));
  ASSERT_TRUE(add(2)) << t->LastErrorStr();
  ASSERT_TRUE(add(3)) << t->LastErrorStr();
  ASSERT_TRUE(modify(1, "změněno")) << t->LastErrorStr();
  EXPECT_TRUE(Db()->TransactionInProgress());
  Db()->TransactionRollback();
  EXPECT_EQ(t->GetRecordCount(), 1);
  TRec r(t);
  t->First();
  ASSERT_TRUE(t->RecordRead(r.data(), true));
  EXPECT_EQ(BytesOf(r.Get("Data")), "obsah 1");
  // Committed with the caller's commit.
  ASSERT_TRUE(Db()->TransactionStart(false));
  ASSERT_TRUE(add(4));
  ASSERT_TRUE(Db()->TransactionCommit());
  EXPECT_EQ(t->GetRecordCount(), 2);
}

// A caller's transaction outlives the tables opened in it: when its last table closes and the
// next one opens, the writes of both still go with its rollback.
TEST_P(Vizer4, ATransactionOutlivesTheClosingOfItsLastTable) {
  const TjivFields f = TreeFields();
  {
    Ref<IjivTable> t = Open("Stromy", f, TreeIndices());
    ASSERT_TRUE(t);
    AddTree(t, 1, "lípa", 12);
  }
  Ref<IjivDatabase> db = Db();
  ASSERT_TRUE(db->TransactionStart(false));
  for (int id : {2, 3}) {
    Ref<IjivTable> t = Open("Stromy", f, TreeIndices());
    ASSERT_TRUE(t);
    AddTree(t, id, "javor", 8);
    t->Close();
  }
  EXPECT_TRUE(Db()->TransactionInProgress());
  db->TransactionRollback();
  Ref<IjivTable> t = Open("Stromy", f, TreeIndices());
  ASSERT_TRUE(t);
  EXPECT_EQ(Ids(t), (std::vector<int>{1}));
}

}  // namespace

namespace {

TEST_P(Vizer4, CreationParametersAndDefinitionChecks) {
  struct TCase {
    const char* Params;
    const char* Expected;
  } cases[] = {
      {"", "block-size=8,init-size=10,grow-size=10"},
      {"block-size=16", "block-size=16,init-size=10,grow-size=10"},
      {"block-size=12", "block-size=8,init-size=10,grow-size=10"},
      {"init-size=0,grow-size=-5", "block-size=8,init-size=1,grow-size=1"},
      // The sizes reach the dictionary as given: no byte to wrap them around.
      {"init-size=300,grow-size=256", "block-size=8,init-size=300,grow-size=256"},
      {"record-engine=VARIABLE,block-size=4", "record-engine=Variable,block-size=4,init-size=10,grow-size=10"},
      {"record-engine=static", "record-engine=Static,block-size=8,init-size=10,grow-size=10"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "P" + std::to_string(n++);
    ASSERT_TRUE(Mgr->TableCreate("eng", "DATA", name, "", TreeFields(), TreeIndices(), EmptyJivTableInfo, false, c.Params))
        << c.Params << ": " << Mgr->LastErrorStr();
    std::string params;
    ASSERT_TRUE(Db()->TableParams(name, "", params));
    EXPECT_EQ(params, c.Expected) << c.Params;
  }
  // An existing table is not overwritten unless asked.
  EXPECT_FALSE(Mgr->TableCreate("eng", "DATA", "P0", "", TreeFields(), {}, EmptyJivTableInfo, false, ""));
  EXPECT_EQ(Mgr->LastError().Number, jivTblExists);
  EXPECT_TRUE(Mgr->TableCreate("eng", "DATA", "P0", "", TreeFields(), {}, EmptyJivTableInfo, true, ""));

  struct TBad {
    TjivFields Fields;
    TjivIndices Indices;
    TjivErrorNumber Error;
    const char* Detail;
  } bad[] = {
      {TreeFields(), {TjivIndex::Make("X", "Id;Nic", "", false, false, false, false)}, jivTblInvalidIndexDef,
       "invalide index definition X"},
      {TreeFields(),
       {TjivIndex::Make("A", "Id", "", true, true, false, false), TjivIndex::Make("B", "Druh", "", true, false, false, false)},
       jivTblInvalidIndexDef, "duplicate primary index B"},
      {MakeJivFields({TjivField::Make("X", "", jivUnknown, 0, fmData, "")}), {}, jivTblInvalidFieldDef, nullptr},
      {MakeJivFields({TjivField::Make("X", "", jivInt32, 0, fmData, ""), TjivField::Make("x", "", jivInt32, 0, fmData, "")}),
       {}, jivTblInvalidFieldDef, nullptr},
  };
  for (const auto& b : bad) {
    EXPECT_FALSE(Mgr->TableCreate("eng", "DATA", "Bad", "", b.Fields, b.Indices, EmptyJivTableInfo, true, ""));
    EXPECT_EQ(Db()->LastError().Number, b.Error) << Db()->LastErrorStr();
    if (b.Detail) {
      EXPECT_EQ(Db()->LastError().Info, b.Detail);
    }
    EXPECT_FALSE(Mgr->TableExists("eng", "DATA", "Bad"));
  }

  // A calculated field is not stored; a type maps to its engine type and size.
  TjivFields f = TreeFields();
  f.push_back(TjivField::Make("Calc", "", jivInt32, 0, fmCalculated, ""));
  f.push_back(TjivField::Make("Kod", "", jivAnsiString, 40, fmData, ""));
  f.push_back(TjivField::Make("Zn", "", jivUniChar, 0, fmData, ""));
  auto dict = TjivVizerDatabase::BuildDataDictionary(f, {}, TjivVizerTableParams{});
  EXPECT_EQ(dict->GetFieldFromName("Calc"), -1);
  const TnxFieldDescriptor* kod = dict->FieldsDescriptor()->FieldDescriptor(dict->GetFieldFromName("Kod"));
  EXPECT_EQ(kod->FieldType(), nxtShortString);
  EXPECT_EQ(kod->Units(), 40);
  EXPECT_EQ(dict->FieldsDescriptor()->FieldDescriptor(dict->GetFieldFromName("Zn"))->FieldType(), nxtWideChar);
  EXPECT_EQ(dict->EncryptionEngine(), "Qeld");
}

// The engine's name in a table file's header (block 0, a length byte and the name at 40).
std::string HeaderEncryptionEngine(const std::string& File) {
  std::ifstream in(File, std::ios::binary);
  char head[72] = {};
  if (!in.read(head, sizeof head)) return "<no header>";
  return std::string(head + 41, std::min<std::size_t>(static_cast<std::uint8_t>(head[40]), 31));
}

// Whether the file holds the bytes anywhere.
bool FileHolds(const std::string& File, const std::string& Bytes) {
  std::ifstream in(File, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return all.find(Bytes) != std::string::npos;
}

TEST_P(Vizer4, PlainTablesOnlyThroughTheSwitchAndTheDefaultEnciphers) {
  // The switch is back off whatever the test's end.
  struct TPlainOff {
    ~TPlainOff() { SetVizerPlainTables(false); }
  } off;
  const std::string marker = "Quercus-robur-Fastigiata";
  std::string wide;  // the marker as the UTF-16 field stores it
  for (char c : marker) wide += std::string{c, '\0'};
  const auto make = [&](const std::string& Name) {
    ASSERT_TRUE(Mgr->TableCreate("eng", "DATA", Name, "", TreeFields(), TreeIndices(), EmptyJivTableInfo, false, ""))
        << Mgr->LastErrorStr();
    Ref<IjivTable> t = Open(Name, TreeFields(), TreeIndices(), {});
    ASSERT_TRUE(t) << Mgr->LastErrorStr();
    for (int i = 0; i < 50; ++i) AddTree(t, i, marker, i);
    t->Close();
  };
  const auto readBack = [&](const std::string& Name) {
    Ref<IjivTable> t = Open(Name, TreeFields(), TreeIndices(), {});
    if (!t) return -1;
    int n = 0;
    TRec r(t);
    t->First();
    while (t->RecordRead(r.data(), false)) {
      n += r.Get("Druh").AsString() == marker;
      if (!t->Next()) break;
    }
    return n;
  };
  struct TCase {
    const char* Table;
    bool Plain;
    const char* Engine;
  } cases[] = {{"Coded", false, "Qeld"}, {"Plain", true, ""}, {"CodedAgain", false, "Qeld"}};
  // The program's default: the switch off, every table named to the system's engine.
  EXPECT_FALSE(VizerPlainTables());
  EXPECT_STREQ(VizerTableEncryptionEngine, "Qeld");
  for (const TCase& c : cases) {
    SetVizerPlainTables(c.Plain);
    EXPECT_EQ(VizerPlainTables(), c.Plain);
    make(c.Table);
    // The table's file, under the database's folder on every route (the server's keeps it below).
    std::string file;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(Folder))
      if (e.path().stem() == c.Table) file = e.path().string();
    ASSERT_FALSE(file.empty()) << c.Table;
    EXPECT_EQ(HeaderEncryptionEngine(file), c.Engine) << c.Table;
    // A plain table's records lie in its file as they are; an enciphered one's do not.
    EXPECT_EQ(FileHolds(file, wide), c.Plain) << c.Table;
    EXPECT_EQ(readBack(c.Table), 50) << c.Table;
    TnxDataDictionary dict;
    const Ref<IjivDatabase> base = Db();
    auto* db = dynamic_cast<IjivVizerDatabase*>(base.get());
    ASSERT_TRUE(db);
    ASSERT_EQ(db->GetEngineDatabase()->TableGetDictionary(c.Table, "", &dict), 0u);
    EXPECT_EQ(dict.EncryptionEngine(), c.Engine) << c.Table;
  }
  // Both forms read alike with the switch either way.
  SetVizerPlainTables(false);
  EXPECT_EQ(readBack("Plain"), 50);
  SetVizerPlainTables(true);
  EXPECT_EQ(readBack("Coded"), 50);
}

TEST_P(Vizer4, DefinitionsAreMatchedWithTheStoredSchema) {
  ASSERT_TRUE(Mgr->TableCreate("eng", "DATA", "S", "", TreeFields(), TreeIndices(), EmptyJivTableInfo, false, ""));
  // Only some fields given: they come first, in the caller's order, the others after them.
  const TjivFields some = MakeJivFields({TjivField::Make("Vyska", "", jivDouble, 0, fmData, "Výška"),
                                         TjivField::Make("Id", "", jivInt32, 0, fmData, "")});
  Ref<IjivTable> t = Open("S", some, {}, {});
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  ASSERT_EQ(t->GetFieldCount(), 3);
  EXPECT_EQ(t->GetField(0).Name, "Vyska");
  EXPECT_EQ(t->GetField(0).Caption, "Výška");
  EXPECT_EQ(t->GetField(1).Name, "Id");
  EXPECT_EQ(t->GetField(2).Name, "Druh");
  EXPECT_EQ(t->GetFieldsInfo()[1].LogOffset, 8);
  EXPECT_EQ(t->GetRecordSize(), 8 + 4 + 4);
  t = nullptr;

  // A text of another size: refused with ooTestFields, passed over without it.
  const TjivFields wider = MakeJivFields({TjivField::Make("Druh", "", jivUniString, 40, fmData, "")});
  EXPECT_FALSE(Open("S", wider, {}, {ooTestFields}));
  EXPECT_EQ(Mgr->LastError().Number, jivTblTestStructureField);
  t = Open("S", wider, {}, {});
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetField(0).Name, "Id");
  t = nullptr;
  // Indices: a definition that differs fails only with ooTestIndices.
  const TjivIndices other = {TjivIndex::Make("PK", "Id", "", true, true, true, false)};
  EXPECT_FALSE(Open("S", {}, other, {ooTestIndices}));
  EXPECT_EQ(Mgr->LastError().Number, jivTblTestStructureIndex);
  EXPECT_TRUE(Open("S", {}, TreeIndices(), {ooTestIndices}));
  // The record size test compares the layout's size.
  TjivTableInfo info;
  info.RecordSize = JivFieldsDataSize(TreeFields()) + 1;
  EXPECT_FALSE(Open("S", TreeFields(), {}, {ooTestRecordSize}, info));
  EXPECT_EQ(Mgr->LastError().Number, jivTblTestRecSizeFailed);
}

TEST_P(Vizer4, OpeningTestsVersionsAndRestructures) {
  TjivTableInfo v21;
  v21.FileType = ftGrn;
  v21.Version.Make(2, 1);
  v21.AppName = "Korvi";
  const TjivFields oldFields = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                              TjivField::Make("Jmeno", "", jivUniString, 30, fmData, ""),
                                              TjivField::Make("Pozn", "", jivUniString, 20, fmData, "")});
  {
    Ref<IjivTable> t = Open("V", oldFields, {TjivIndex::Make("PK", "Id", "", true, true, false, false)}, {ooCanCreate}, v21);
    ASSERT_TRUE(t);
    for (int i = 1; i <= 50; ++i) {
      TRec r(t);
      r.Set("Id", i);
      r.Set("Jmeno", "strom " + std::to_string(i));
      r.Set("Pozn", std::string("p") + std::to_string(i));
      ASSERT_TRUE(t->RecordAdd(r.data()));
    }
  }
  TjivTableInfo want = v21;
  // Kind and program tests.
  want.FileType = ftGrf;
  EXPECT_FALSE(Open("V", {}, {}, {ooTestType}, want));
  EXPECT_EQ(Mgr->LastError().Number, jivTblTestTypeFailed);
  want = v21;
  want.AppName = "KORVI";
  EXPECT_TRUE(Open("V", {}, {}, {ooTestApp}, want));
  want.AppName = "Jiný";
  EXPECT_FALSE(Open("V", {}, {}, {ooTestApp}, want));
  EXPECT_EQ(Mgr->LastError().Number, jivTblTestAppFailed);
  // A newer stored version, or an older major one, is for another program.
  want = v21;
  want.Version.Make(2, 0);
  EXPECT_FALSE(Open("V", {}, {}, {ooTestVersion}, want));
  EXPECT_EQ(Mgr->LastError().Number, jivTblTestVersionProgramFailed);
  want.Version.Make(3, 0);
  EXPECT_FALSE(Open("V", {}, {}, {ooTestVersion, ooCanRestructure}, want));
  EXPECT_EQ(Mgr->LastError().Number, jivTblTestVersionProgramFailed);
  // An older minor version without restructuring is refused as data of another version.
  want.Version.Make(2, 3);
  EXPECT_FALSE(Open("V", {}, {}, {ooTestVersion}, want));
  EXPECT_EQ(Mgr->LastError().Number, jivTblTestVersionDataFailed);

  // The new version renames Jmeno (its former names "Nazev;Jmeno"), drops Pozn, adds Vyska.
  const TjivFields newFields = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                              TjivField::Make("Popis", "Nazev; Jmeno", jivUniString, 30, fmData, ""),
                                              TjivField::Make("Vyska", "", jivDouble, 0, fmData, "")});
  const TjivIndices newIndices = {TjivIndex::Make("PK", "Id", "", true, true, false, false),
                                  TjivIndex::Make("ByPopis", "Popis", "", false, false, false, false)};
  // Asked first: a refusal leaves the table as it was.
  std::vector<std::string> asked;
  auto refuse = [&](const std::string& s, const std::string& d, const std::string& n, const std::string&, TVersion v) {
    asked.push_back(s + "/" + d + "/" + n + Format(" %d.%d", int(v.Major), int(v.Minor)));
    return false;
  };
  EXPECT_FALSE(Mgr->TableOpen("eng", "DATA", "V", "", newFields, newIndices, want, {ooTestVersion, ooCanRestructure},
                              nullptr, refuse));
  EXPECT_EQ(Mgr->LastError().Number, jivTblTestVersionDataFailed);
  EXPECT_EQ(asked, (std::vector<std::string>{"eng/DATA/V 2.1"}));
  TjivTableInfo now;
  ASSERT_TRUE(Db()->TableInfo("V", "", now));
  EXPECT_EQ(now.Version, v21.Version);

  std::vector<std::string> progress;
  Session->SetOnProgress([&](const std::string& c, std::int64_t total, std::int64_t done) {
    progress.push_back(c);
    EXPECT_GE(total, done);
  });
  Ref<IjivTable> t = Open("V", newFields, newIndices, {ooTestVersion, ooCanRestructure, ooTestFields, ooTestIndices}, want);
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  EXPECT_TRUE(t->GetStateOptions().Contains(soRestructured));
  EXPECT_EQ(t->GetAuthenticVersion(), v21.Version);
  EXPECT_EQ(t->GetTableInfo().Version, want.Version);
  EXPECT_EQ(t->GetTableInfo().AppName, "Korvi");
  for (const auto& c : progress) EXPECT_EQ(c, "Restrukturalizace tabulky V na ver. 2.3");
  EXPECT_EQ(t->GetFieldCount(), 3);
  EXPECT_EQ(t->GetRecordCount(), 50);
  t->SetActiveIndex("ByPopis");
  ASSERT_TRUE(t->SeekF({TjivValue("strom 17")}, true));
  TRec r(t);
  ASSERT_TRUE(t->RecordRead(r.data(), false));
  EXPECT_EQ(r.Get("Id").AsInteger(), 17);
  EXPECT_TRUE(r.Get("Vyska").IsNull() || r.Get("Vyska").AsDouble() == 0.0);
}

TEST_P(Vizer4, RestructureMapsFieldsAndReportsProgress) {
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Jmeno", "", jivUniString, 30, fmData, "")});
  {
    Ref<IjivTable> t = Open("R", f);
    ASSERT_TRUE(t);
    TRec recs(t, 2000);
    for (int i = 0; i < 2000; ++i) {
      recs.Set("Id", i, i);
      recs.Set("Jmeno", "j" + std::to_string(i), i);
    }
    ASSERT_TRUE(t->RecordsAdd(recs.data(), 2000)) << t->LastErrorStr();
  }
  const TjivFields g = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Nazev", "", jivUniString, 30, fmData, ""),
                                      TjivField::Make("Text", "", jivUniText, 0, fmData, "")});
  TVersion v;
  v.Make(1, 2);
  ASSERT_TRUE(Db()->TableRestructure("R", "", g, {}, v, "Id=Id,Nazev=Jmeno,Text=Jmeno")) << Db()->LastErrorStr();
  Ref<IjivTable> t = Open("R", g, {}, {});
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetTableInfo().Version, v);
  TRec r(t);
  t->First();
  t->Move(1234);
  ASSERT_TRUE(t->RecordRead(r.data(), true));
  EXPECT_EQ(r.Get("Nazev").AsString(), "j" + std::to_string(r.Get("Id").AsInteger()));
  t = nullptr;

  // A progress callback that stops the waiting cancels the engine's task: the table stays as it
  // was and its identity keeps its version.
  Session->SetOnProgress([](const std::string&, std::int64_t, std::int64_t) { throw EAbort(); });
  TVersion v2;
  v2.Make(1, 3);
  const TjivFields h = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Nazev", "", jivUniString, 30, fmData, ""),
                                      TjivField::Make("Vyska", "", jivDouble, 0, fmData, "")});
  const bool done = Db()->TableRestructure("R", "", h, {}, v2, "Id=Id,Nazev=Nazev");
  Session->SetOnProgress(nullptr);
  TjivTableInfo info;
  ASSERT_TRUE(Db()->TableInfo("R", "", info));
  if (done) {
    // The task ended before the first report: then it did all its work.
    EXPECT_EQ(info.Version, v2);
  } else {
    EXPECT_EQ(info.Version, v);
    t = Open("R", g, {}, {ooTestFields});
    ASSERT_TRUE(t) << Mgr->LastErrorStr();
    EXPECT_EQ(t->GetRecordCount(), 2000);
  }
}

TEST_P(Vizer4, PackEmptyDeleteAndRename) {
  TjivTableInfo info;
  info.FileType = ftCodeBook;
  info.Version.Make(4, 2);
  {
    Ref<IjivTable> t = Open("T", TreeFields(), TreeIndices(), {ooCanCreate}, info);
    ASSERT_TRUE(t);
    for (int i = 0; i < 300; ++i) AddTree(t, i, "d" + std::to_string(i % 7), i);
    ASSERT_TRUE(t->TableStreamWrite("Nastaveni", VizerStreamOf("a=1")));
    t->First();
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(t->RecordDelete());
    EXPECT_EQ(t->GetRecordCount(), 200);
    // A table that is open cannot be deleted, emptied or renamed.
    EXPECT_FALSE(Mgr->TableDelete("eng", "DATA", "T"));
    EXPECT_EQ(Mgr->LastError().Number, jivTblOpened);
  }
  std::vector<std::string> captions;
  Session->SetOnProgress([&](const std::string& c, std::int64_t, std::int64_t) { captions.push_back(c); });
  ASSERT_TRUE(Mgr->TablePack("eng", "DATA", "T", "")) << Mgr->LastErrorStr();
  Session->SetOnProgress(nullptr);
  for (const auto& c : captions) EXPECT_EQ(c, "Pakuji tabulku T");
  {
    Ref<IjivTable> t = Open("T", TreeFields(), TreeIndices(), {});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetRecordCount(), 200);
  }
  // Emptying keeps the identity and the side streams.
  ASSERT_TRUE(Mgr->TableEmpty("eng", "DATA", "T", "")) << Mgr->LastErrorStr();
  TjivTableInfo after;
  ASSERT_TRUE(Db()->TableInfo("T", "", after));
  EXPECT_EQ(after.FileType, ftCodeBook);
  EXPECT_EQ(after.Version, info.Version);
  {
    Ref<IjivTable> t = Open("T", TreeFields(), TreeIndices(), {});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetRecordCount(), 0);
    Ref<IStreamAdapter> s = NewMemoryIStream();
    ASSERT_TRUE(t->TableStreamRead("Nastaveni", s));
    EXPECT_EQ(BytesOf(TjivValue(Ref<IStream>(s))), "a=1");
  }
  // Rename and delete with their errors.
  ASSERT_TRUE(Mgr->TableCreate("eng", "DATA", "U", "", TreeFields(), {}, EmptyJivTableInfo, false, ""));
  EXPECT_FALSE(Mgr->TableRename("eng", "DATA", "T", "U"));
  EXPECT_EQ(Mgr->LastError().Number, jivTblExists);
  EXPECT_FALSE(Mgr->TableRename("eng", "DATA", "Nic", "X"));
  EXPECT_EQ(Mgr->LastError().Number, jivTblUnknown);
  ASSERT_TRUE(Mgr->TableRename("eng", "DATA", "T", "T2")) << Mgr->LastErrorStr();
  EXPECT_FALSE(Mgr->TableExists("eng", "DATA", "T"));
  ASSERT_TRUE(Db()->TableInfo("T2", "", after));
  EXPECT_EQ(after.FileType, ftCodeBook);
  TStringList list;
  Mgr->TableList("eng", "DATA", list);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_TRUE(Mgr->TableDelete("eng", "DATA", "T2"));
  EXPECT_FALSE(Mgr->TableDelete("eng", "DATA", "T2"));
  EXPECT_EQ(Mgr->LastError().Number, jivTblUnknown);
}

TEST_P(Vizer4, SideStreamsLocksAndExclusiveUse) {
  Ref<IjivTable> t = Open("L", TreeFields(), TreeIndices());
  ASSERT_TRUE(t);
  AddTree(t, 1, "lípa", 1);
  // The reserved names are neither listed, written nor deleted.
  EXPECT_FALSE(t->TableStreamWrite("info", VizerStreamOf("x")));
  EXPECT_FALSE(t->TableStreamDelete("DICT"));
  ASSERT_TRUE(t->TableStreamWrite("Vrstvy", VizerStreamOf("v1")));
  TStringList names;
  t->TableStreamList(names);
  EXPECT_EQ(names.Text(), "Vrstvy\r\n");
  ASSERT_TRUE(t->TableStreamDelete("Vrstvy"));
  t->TableStreamList(names);
  EXPECT_EQ(names.Count(), 0);
  EXPECT_EQ(t->GetTableInfo().RecordSize, t->GetRecordSize());

  // Table locks: ours, seen by another cursor as another's.
  Ref<IjivTable> other = Open("L", TreeFields(), TreeIndices(), {});
  ASSERT_TRUE(other);
  EXPECT_EQ(t->TableIsLocked(), ltNotAtAll);
  ASSERT_TRUE(t->TableLockAcquire()) << t->LastErrorStr();
  EXPECT_EQ(t->TableIsLocked(), ltYesByUs);
  EXPECT_EQ(other->TableIsLocked(), ltYesByAnother);
  ASSERT_TRUE(t->TableLockRelease());
  EXPECT_EQ(other->TableIsLocked(), ltNotAtAll);
  // Record locks.
  t->First();
  ASSERT_TRUE(t->RecordLockAcquire()) << t->LastErrorStr();
  EXPECT_EQ(t->RecordIsLocked(), ltYesByUs);
  other->First();
  EXPECT_EQ(other->RecordIsLocked(), ltYesByAnother);
  ASSERT_TRUE(t->RecordLockRelease());
  EXPECT_EQ(other->RecordIsLocked(), ltNotAtAll);
  other = nullptr;

  // An exclusive open while another user holds the table, and the other way round.
  EXPECT_FALSE(Open("L", {}, {}, {ooExclusive}));
  EXPECT_EQ(Mgr->LastError().Number, jivTblOpened);
  t = nullptr;
  Ref<IjivTable> ex = Open("L", {}, {}, {ooExclusive});
  ASSERT_TRUE(ex) << Mgr->LastErrorStr();
  EXPECT_TRUE(ex->GetStateOptions().Contains(soExclusive));
  EXPECT_FALSE(Open("L", {}, {}, {}));
  EXPECT_EQ(Mgr->LastError().Number, jivTblOpened);
  // Names of in-memory tables are bracketed.
  EXPECT_FALSE(Open("<a>b>", TreeFields(), {}, {ooCanCreate, ooInMemory}));
  EXPECT_EQ(Mgr->LastError().Number, jivTblInvalidName);
}

TEST_P(Vizer4, ATableInMemoryKeepsItsOwnIndicesOnly) {
  // A table kept in the server's memory with a primary index goes without the engine's order of
  // insertion: it opens on its primary index and serves every index of its own as a stored
  // table does.
  Ref<IjivTable> t = Open("<Stromy>", TreeFields(), TreeIndices(), {ooCanCreate, ooInMemory, ooTemporary});
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  EXPECT_EQ(t->GetActiveIndex(), "PK");
  EXPECT_EQ(t->GetIndexCount(), 2);
  const char* druhy[] = {"lípa", "dub", "Javor", "buk", "Dub"};
  const int ids[] = {30, 10, 50, 20, 40};
  for (int i = 0; i < 5; ++i) AddTree(t, ids[i], druhy[i], 1.0 + i);
  EXPECT_EQ(t->GetRecordCount(), 5);
  EXPECT_EQ(Ids(t), (std::vector<int>{10, 20, 30, 40, 50}));
  TRec r(t);
  ASSERT_TRUE(t->SeekF({TjivValue(50)}, true)) << t->LastErrorStr();
  ASSERT_TRUE(t->RecordRead(r.data(), false));
  EXPECT_EQ(r.Get("Druh").AsString(), "Javor");
  TBytes mark;
  ASSERT_TRUE(t->GetBookmark(mark));
  t->SetActiveIndex("ByDruh");
  EXPECT_EQ(Ids(t), (std::vector<int>{20, 10, 40, 50, 30}));
  t->SetActiveIndex("PK");
  ASSERT_TRUE(t->SetToBookmark(mark));
  ASSERT_TRUE(t->RecordRead(r.data(), false));
  EXPECT_EQ(r.Get("Id").AsInteger(), 50);
  ASSERT_TRUE(t->SeekF({TjivValue(30)}, true));
  ASSERT_TRUE(t->RecordDelete()) << t->LastErrorStr();
  EXPECT_EQ(Ids(t), (std::vector<int>{10, 20, 40, 50}));
  // A second client of the server sees the same records in the same order.
  Ref<IjivTable> other = Open("<Stromy>", TreeFields(), TreeIndices(), {ooInMemory});
  ASSERT_TRUE(other) << Mgr->LastErrorStr();
  EXPECT_EQ(other->GetActiveIndex(), "PK");
  EXPECT_EQ(Ids(other), (std::vector<int>{10, 20, 40, 50}));

  // Without a primary index a table in memory is read in the order its records came, as one
  // stored is (a query's rows kept in their order), and its index serves when chosen.
  Ref<IjivTable> rows = Open("<Radky>", TreeFields(),
                             {TjivIndex::Make("ByDruh", "Druh;Id", "", false, false, false, false)},
                             {ooCanCreate, ooInMemory, ooTemporary});
  ASSERT_TRUE(rows) << Mgr->LastErrorStr();
  EXPECT_EQ(rows->GetActiveIndex(), "");
  for (int i = 0; i < 5; ++i) AddTree(rows, ids[i], druhy[i], 1.0 + i);
  EXPECT_EQ(Ids(rows), (std::vector<int>{30, 10, 50, 20, 40}));
  rows->SetActiveIndex("ByDruh");
  EXPECT_EQ(Ids(rows), (std::vector<int>{20, 10, 40, 50, 30}));
}

TEST_P(Vizer4, TemporaryTablesAreListedUntilDeleted) {
  {
    Ref<IjivTable> t = Open("Tmp1", TreeFields(), {}, {ooCanCreate, ooTemporary});
    ASSERT_TRUE(t) << Mgr->LastErrorStr();
    EXPECT_TRUE(t->GetStateOptions().Contains(soTemporary));
    EXPECT_EQ(VizerTempTables(), (std::vector<std::string>{"eng\\DATA\\Tmp1"}));
  }
  EXPECT_FALSE(Mgr->TableExists("eng", "DATA", "Tmp1"));
  EXPECT_TRUE(VizerTempTables().empty());

  // Twice added, once removed: one item stays; letter case does not matter.
  AddTempTable("eng", "DATA", "X");
  AddTempTable("eng", "DATA", "X");
  RemoveTempTable("ENG", "data", "x");
  EXPECT_EQ(VizerTempTables(), (std::vector<std::string>{"eng\\DATA\\X"}));
  // The retry deletes what exists, drops what is gone, keeps what cannot be deleted.
  ASSERT_TRUE(Mgr->TableCreate("eng", "DATA", "Left", "", TreeFields(), {}, EmptyJivTableInfo, false, ""));
  ASSERT_TRUE(Mgr->TableCreate("eng", "DATA", "Busy", "", TreeFields(), {}, EmptyJivTableInfo, false, ""));
  AddTempTable("eng", "DATA", "Left");
  AddTempTable("eng", "DATA", "Busy");
  Ref<IjivTable> busy = Open("Busy", TreeFields(), {}, {});
  RetryDeleteTempTables(Mgr);
  EXPECT_FALSE(Mgr->TableExists("eng", "DATA", "Left"));
  EXPECT_TRUE(Mgr->TableExists("eng", "DATA", "Busy"));
  EXPECT_EQ(VizerTempTables(), (std::vector<std::string>{"eng\\DATA\\Busy"}));
  busy = nullptr;
  RetryDeleteTempTables(Mgr);
  EXPECT_TRUE(VizerTempTables().empty());
  // Other settings in the file stay.
  {
    std::ofstream(Folder + "/temp-tables.ini") << "[Jine]\nKlic=1\n";
  }
  AddTempTable("a b", "c,d", "e\"f");
  EXPECT_EQ(VizerTempTables(), (std::vector<std::string>{"a b\\c,d\\e\"f"}));
  std::ifstream in(Folder + "/temp-tables.ini");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("Klic=1"), std::string::npos);

  // An in-memory temporary table is listed and taken off like any other (its item unsynced when
  // the engine is in this process), and a list that shrinks leaves no bytes of the longer one.
  RemoveTempTable("a b", "c,d", "e\"f");
  {
    Ref<IjivTable> m = Open("<Tmp2>", TreeFields(), {}, {ooCanCreate, ooInMemory, ooTemporary});
    ASSERT_TRUE(m) << Mgr->LastErrorStr();
    EXPECT_EQ(VizerTempTables(), (std::vector<std::string>{"eng\\DATA\\<Tmp2>"}));
    for (int i = 0; i < 40; ++i) AddTempTable("eng", "DATA", "Dlouhy_nazev_docasne_tabulky_" + std::to_string(i));
  }
  EXPECT_EQ(VizerTempTables().size(), 40u);
  for (int i = 0; i < 40; ++i) RemoveTempTable("eng", "DATA", "Dlouhy_nazev_docasne_tabulky_" + std::to_string(i), i % 2 == 0);
  EXPECT_TRUE(VizerTempTables().empty());
  std::ifstream shrunk(Folder + "/temp-tables.ini", std::ios::binary);
  const std::string left((std::istreambuf_iterator<char>(shrunk)), std::istreambuf_iterator<char>());
  EXPECT_EQ(left.find("Dlouhy"), std::string::npos) << left;
  EXPECT_NE(left.find("Klic=1"), std::string::npos) << left;
}

TEST(Vizer4Codes, ResultCodesMapToLayerErrors) {
  EXPECT_NO_THROW(VizerCheckResult(0));
  struct TCase {
    TnxErrorCode Code;
    TjivErrorNumber Number;
  } cases[] = {{8710, jivTblNoRecord},  {10014, jivDbUnknown},        {10018, jivDbUnknown},
               {10015, jivTblInvalidPassword}, {10024, jivTblUnknown}, {10039, jivTblUnknown},
               {10031, jivTblOpened},    {10036, jivConnInvalidUserPass}, {10253, jivTblNotExclusive},
               {12039, jivConnInvalidServerVersion}, {12289, jivNotSupported}, {13060, jivTblExists},
               {15461, jivTimeout},      {9999, jivError}};
  for (const auto& c : cases) {
    try {
      VizerCheckResult(c.Code);
      ADD_FAILURE() << c.Code;
    } catch (const EjivException& e) {
      EXPECT_EQ(e.Error().Number, c.Number) << c.Code;
      EXPECT_EQ(e.Error().DbResult, static_cast<std::int32_t>(c.Code));
    }
  }
  try {
    VizerCheckResult(10024);
  } catch (const EjivException& e) {
    EXPECT_EQ(e.Error().Info, "Table does not exist.");
  }
  try {
    VizerRaiseError(jivSqlCannotPrepare, 0);
  } catch (const EjivException& e) {
    EXPECT_EQ(e.Error().Info, "");
  }
  EXPECT_NO_THROW(VizerRaiseError(jivNone, 10024));
}

TEST_P(Vizer4, SessionsConnectionKindsAndDatabases) {
  // The connection kinds are tried from the embedded session's manager; the remote sessions'
  // own rules are in RemoteSessions below.
  if (!Embedded()) GTEST_SKIP() << "the embedded route's session";
  auto* vs = dynamic_cast<TjivVizerSession*>(Session.get());
  ASSERT_NE(vs, nullptr);
  EXPECT_EQ(vs->MaxRAM(), 50);
  EXPECT_EQ(Session->GetBackEndNumber(), 23);
  EXPECT_EQ(Session->GetSessionType(), stVizer4);
  EXPECT_EQ(vs->GetBatchBlockSize(), 65536u);
  struct TCase {
    TjivConnectionType Conn;
    const char* Params;
    const char* Host;
    TjivErrorNumber Error;
    std::int32_t MaxRam;
  } cases[] = {
      {ctLocalServer, "A=1;MaxRAM=300;B=2", "", jivNone, 300},
      {ctLocalServer, "MaxRAM=0", "", jivNone, -1},
      {ctLocalServer, "MaxRAM=mnoho", "", jivNone, -1},
      // Remote kinds: parameters are checked before anything is sent; a server that is not
      // there is a connection not established.
      {ctTCP, "", " ", jivConnInvalidParams, 0},
      {ctTCP, "HashPassword", "127.0.0.1", jivConnInvalidParams, 0},  // no trust of the server given
      {ctTCP, "Fingerprint=00", "127.0.0.1:x", jivConnNotEstablished, 0},
      {ctLocalCOM, "", "12345", jivConnInvalidParams, 0},  // no in-process server has that handle
      {ctLocalCOM, "", "x", jivConnInvalidParams, 0},
      {ctLocalCOM, "", "0", jivConnInvalidParams, 0},
      {ctNamedPipe, "", " ", jivConnInvalidParams, 0},
      {ctNamedPipe, "", "/nonexistent/korvi.sock", jivConnNotEstablished, 0},
      {ctSharedMemory, "", "korvi-none", jivConnNotEstablished, 0},
      {static_cast<TjivConnectionType>(5), "", "", jivConnTypeNotSupported, 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    TjivSessionConfig cfg;
    cfg.Name = "s" + std::to_string(n++);
    cfg.DBType = stVizer4;
    cfg.ConnType = c.Conn;
    cfg.Host = c.Host;
    cfg.Params = c.Params;
    cfg.Password = "tajne-heslo";
    ASSERT_TRUE(Mgr->SessionAdd(cfg));
    Ref<IjivSession> s = Mgr->SessionOpen(cfg.Name);
    EXPECT_EQ(Mgr->LastError().Number, c.Error) << cfg.Name;
    EXPECT_EQ(Mgr->LastErrorStr().find("tajne-heslo"), std::string::npos);
    if (s) {
      EXPECT_EQ(dynamic_cast<TjivVizerSession*>(s.get())->MaxRAM(), c.MaxRam) << c.Params;
    }
  }
  // Databases are aliases; their list is in upper case.
  EXPECT_TRUE(Session->DatabaseExists("DATA"));
  EXPECT_FALSE(Session->DatabaseCreate("X", {}));
  EXPECT_EQ(Session->LastError().Number, jivConnInvalidParams);
  EXPECT_FALSE(Session->DatabaseCreate("X", {TVariant(""), TVariant("b")}));
  EXPECT_FALSE(Session->DatabaseCreate("X", {TVariant(5)}));
  ASSERT_TRUE(Session->DatabaseCreate("Mapa", {TVariant(Folder)}));
  TStringList list;
  Session->DatabaseList(list);
  EXPECT_NE(list.IndexOf("MAPA"), -1);
  Session->DatabaseInfo("Mapa", list);
  EXPECT_EQ(list.Values("PATH"), Folder);
  EXPECT_TRUE(Session->DatabaseDelete("Mapa"));
  EXPECT_FALSE(Session->DatabaseDelete("Mapa"));
  EXPECT_EQ(Session->LastError().Number, jivDbUnknown);
  // A folder opens as a database of the embedded engine.
  EXPECT_TRUE(Session->DatabaseOpen(Folder));
  EXPECT_TRUE(Session->ValidTableName("Stromy"));
  EXPECT_TRUE(Session->ValidTableName("Stromy.nx3"));
  EXPECT_FALSE(Session->ValidTableName("a.b.c"));
  EXPECT_FALSE(Session->ValidTableName(""));
  Ref<IStream> reply;
  TJivError error;
  EXPECT_FALSE(Session->ProcessRequest(1, 1000, "x", 1, reply, error));
  EXPECT_EQ(error.Number, jivNotImplemented);
  // Transactions.
  EXPECT_FALSE(Db()->TransactionInProgress());
  EXPECT_EQ(Db()->LastError().Number, jivNone);
  ASSERT_TRUE(Db()->TransactionStart(false));
  EXPECT_TRUE(Db()->TransactionInProgress());
  Db()->TransactionRollback();
  EXPECT_FALSE(Db()->TransactionInProgress());
}

TEST_P(Vizer4, StatementTextsRunAndTheirRefusalsReachTheCaller) {
  {
    Ref<IjivTable> t = Open("Stromy", TreeFields(), TreeIndices());
    ASSERT_TRUE(t) << Mgr->LastErrorStr();
    AddTree(t, 1, "lípa", 3);
    AddTree(t, 2, "dub", 5);
    t->Close();
  }
  Ref<IjivQuery> q = Mgr->ExecQuery("eng", "DATA", "", "UPDATE Stromy SET Vyska = Vyska * 2 WHERE Id = 2", 1000);
  ASSERT_TRUE(q) << Mgr->LastErrorStr();
  EXPECT_EQ(q->GetRowsAffected(), 1);
  q = Mgr->ExecQuery("eng", "DATA", "", "INSERT INTO Stromy (Id, Druh) VALUES (3, 'buk'); DELETE FROM Stromy WHERE Id = 1", 1000);
  ASSERT_TRUE(q) << Mgr->LastErrorStr();
  q = nullptr;
  {
    Ref<IjivTable> t = Open("Stromy", TreeFields(), TreeIndices());
    ASSERT_TRUE(t) << Mgr->LastErrorStr();
    EXPECT_EQ(Ids(t), (std::vector<int>{2, 3}));
    TRec r(t);
    ASSERT_TRUE(t->SeekF({TjivValue(2)}, true));
    ASSERT_TRUE(t->RecordRead(r.data(), false));
    EXPECT_EQ(r.Get("Vyska").AsDouble(), 10.0);
    t->Close();
  }
  // A text the parser refuses cannot be prepared; a statement that fails reaches the caller as a
  // failed execution with the engine's code.
  EXPECT_FALSE(Mgr->ExecQuery("eng", "DATA", "", "UPDATE Stromy Vyska = 1", 1000));
  EXPECT_EQ(Mgr->LastError().Number, jivSqlCannotPrepare);
  EXPECT_FALSE(Mgr->ExecQuery("eng", "DATA", "", "UPDATE Stromy SET Id = 3 WHERE Id = 2", 1000));
  EXPECT_EQ(Mgr->LastError().Number, jivSqlCannotExec);
  EXPECT_NE(Mgr->LastError().DbResult, 0);
}

TEST_P(Vizer4, OnlyTheEmbeddedEngineTakesAFolderPathFromAStatement) {
  const std::filesystem::path elsewhere =
      std::filesystem::temp_directory_path() / ("korvi-alias-" + std::to_string(::getpid()));
  std::filesystem::create_directories(elsewhere);
  Ref<IjivQuery> q =
      Mgr->ExecQuery("eng", "DATA", "", "CREATE ALIAS Jinde FROM '" + elsewhere.string() + "'", 1000);
  if (Embedded()) {
    EXPECT_TRUE(q) << Mgr->LastErrorStr();
  } else {
    // A client must not choose which folders of the server's machine are opened.
    EXPECT_FALSE(q);
    EXPECT_EQ(Mgr->LastError().Number, jivSqlCannotExec);
  }
  q = nullptr;
  std::filesystem::remove_all(elsewhere);
}

TEST_P(Vizer4, SelectResultsReadAsATable) {
  Ref<IjivTable> t = Open("Stromy", TreeFields(), TreeIndices());
  ASSERT_TRUE(t);
  AddTree(t, 3, "lípa", 12.5);
  AddTree(t, 1, "dub", 20);
  AddTree(t, 2, "buk", 7.25);
  t = nullptr;
  Ref<IjivQuery> q = Mgr->ExecQuery("eng", "DATA", "", "SELECT Id, Druh FROM Stromy WHERE Vyska > 10 ORDER BY Id", 10000);
  ASSERT_TRUE(q) << Mgr->LastErrorStr();
  EXPECT_EQ(q->GetRecordCount(), 2);
  TRec r(q, 4);
  int got = 0;
  q->First();
  ASSERT_TRUE(q->RecordsRead(r.data(), 4, got, false, rdForward)) << q->LastErrorStr();
  ASSERT_EQ(got, 2);
  EXPECT_EQ(r.Get("Id", 0).AsInteger(), 1);
  EXPECT_EQ(r.Get("Druh", 0).AsString(), "dub");
  EXPECT_EQ(r.Get("Id", 1).AsInteger(), 3);
  EXPECT_EQ(r.Get("Druh", 1).AsString(), "lípa");
}

// Batch reads of ranges, against the rows a plain read of the whole table finds there: ranges
// that are empty (between rows, past both ends, where rows were deleted), of one row, at the
// table's ends and across all of it, read both ways in batches smaller and larger than the range,
// one after another on one table. A read that finds no record more fails with the end's error
// (jivTblEof forward, jivTblBof backward, the engine's code and text), and raises it only when
// the caller asked for exceptions; a range's last rows come with success and the read after them
// fails without an error. Results of a statement end the same way.
TEST_P(Vizer4, BatchReadsOfRangesEndAsReportedAndHandOutThePlainReadsRows) {
  Ref<IjivTable> t = Open("Stromy", TreeFields(), TreeIndices());
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  for (int id = 1; id <= 40; ++id) ASSERT_NO_FATAL_FAILURE(AddTree(t, id, id % 2 ? "dub" : "lípa", id));
  // Deleted: the first and last rows and a run in the middle.
  for (int id : {1, 40, 20, 21, 22, 23, 24}) {
    ASSERT_TRUE(t->SeekF({TjivValue(id)}, true)) << id;
    ASSERT_TRUE(t->RecordDelete()) << t->LastErrorStr();
  }
  const std::vector<int> all = Ids(t);
  ASSERT_EQ(all.size(), 33u);

  struct TCase {
    int Lo, Hi;
    const char* What;
  };
  const TCase cases[] = {
      {20, 24, "the deleted run"},   {2, 2, "the first row"},        {0, 1, "before the first row, deleted"},
      {40, 90, "after the last row"}, {39, 39, "the last row"},        {7, 7, "one row"},
      {-5, 0, "below every key"},     {2, 11, "ten rows at the start"}, {18, 26, "across the deleted run"},
      {0, 100, "the whole table"},    {22, 22, "one deleted row"},     {30, 39, "ten rows at the end"},
  };
  const std::string eofText = nxErrorCodeToText(8706), bofText = nxErrorCodeToText(8705);
  for (const bool raising : {false, true}) {
    t->SetExceptionOnError(raising);
    for (const TCase& c : cases)
      for (const TjivTableReadingDirection dir : {rdForward, rdBackward})
        for (const int batch : {1, 3, 64}) {
          SCOPED_TRACE(Format("%s [%d, %d] %s by %d%s", std::string(c.What), c.Lo, c.Hi,
                              std::string(dir == rdForward ? "forward" : "backward"), batch,
                              std::string(raising ? ", raising" : "")));
          std::vector<int> want;
          for (int id : all)
            if (id >= c.Lo && id <= c.Hi) want.push_back(id);
          if (dir == rdBackward) std::reverse(want.begin(), want.end());
          ASSERT_TRUE(t->RangeApplyF({TjivValue(c.Lo)}, {TjivValue(c.Hi)})) << t->LastErrorStr();
          if (dir == rdForward) t->First();
          else t->Last();
          TRec recs(t, batch);
          std::vector<int> got;
          int n = 0, calls = 0;
          bool ok = true, raised = false;
          while (ok && calls++ < 100) {
            try {
              ok = t->RecordsRead(recs.data(), batch, n, false, dir);
            } catch (const EjivException& e) {
              raised = true;
              ok = false;
              EXPECT_EQ(e.Error().Number, t->LastError().Number);
            }
            if (ok) {
              ASSERT_GT(n, 0);
              for (int i = 0; i < n; ++i) got.push_back(recs.Get("Id", i).AsInteger());
            } else {
              EXPECT_EQ(n, 0);
            }
          }
          EXPECT_EQ(got, want);
          // The read after the rows: a short last batch stops the range without an error; a batch
          // that found nothing (an empty range, or rows that filled the batches whole) reports the
          // end, raised when asked for.
          const bool endReported = want.empty() || want.size() % static_cast<std::size_t>(batch) == 0;
          if (endReported) {
            EXPECT_EQ(t->LastError().Number, dir == rdForward ? jivTblEof : jivTblBof);
            EXPECT_EQ(t->LastError().DbResult, dir == rdForward ? 8706 : 8705);
            EXPECT_EQ(t->LastError().Info, dir == rdForward ? eofText : bofText);
          } else {
            EXPECT_EQ(t->LastError().Number, jivNone) << t->LastErrorStr();
          }
          EXPECT_EQ(raised, raising && endReported);
          // The end leaves the table as it was: it stands in the range and reads on anew.
          EXPECT_EQ(t->GetRecordCount(), static_cast<int>(want.size()));
          t->SetExceptionOnError(false);
          TRec one(t);
          t->First();
          EXPECT_EQ(t->RecordRead(one.data(), false), !want.empty());
          if (!want.empty()) {
            EXPECT_EQ(one.Get("Id").AsInteger(), dir == rdForward ? want.front() : want.back());
          }
          t->SetExceptionOnError(raising);
        }
  }
  t->SetExceptionOnError(false);
  t->RangeClear();
  EXPECT_EQ(Ids(t), all);
  t = nullptr;

  // Results of a statement, empty and not.
  for (const char* sql : {"SELECT Id FROM Stromy WHERE Id > 100", "SELECT Id FROM Stromy WHERE Id < 5 ORDER BY Id"}) {
    SCOPED_TRACE(sql);
    for (const bool raising : {false, true}) {
      Ref<IjivQuery> q = Mgr->ExecQuery("eng", "DATA", "", sql, 10000);
      ASSERT_TRUE(q) << Mgr->LastErrorStr();
      const int rows = q->GetRecordCount();
      q->SetExceptionOnError(raising);
      TRec r(q, 8);
      int got = 0;
      q->First();
      if (rows == 0) {
        if (raising) {
          EXPECT_THROW(q->RecordsRead(r.data(), 8, got, false, rdForward), EjivException);
        } else {
          EXPECT_FALSE(q->RecordsRead(r.data(), 8, got, false, rdForward));
        }
        EXPECT_EQ(got, 0);
        EXPECT_EQ(q->LastError().Number, jivTblEof);
        EXPECT_EQ(q->LastError().DbResult, 8706);
        EXPECT_EQ(q->LastError().Info, eofText);
      } else {
        ASSERT_TRUE(q->RecordsRead(r.data(), 8, got, false, rdForward)) << q->LastErrorStr();
        ASSERT_EQ(got, 3);
        EXPECT_EQ(r.Get("Id", 0).AsInteger(), 2);
        EXPECT_EQ(r.Get("Id", 2).AsInteger(), 4);
        EXPECT_FALSE(q->RecordsRead(r.data(), 8, got, false, rdForward));
        EXPECT_EQ(got, 0);
        EXPECT_EQ(q->LastError().Number, jivNone);
      }
    }
  }
}

// Texts that SQL made (VARCHAR columns, text literals) are fields of the result like the layer's
// own: they were left out of the field list, so a query's rows had fewer columns than its text.
TEST_P(Vizer4, TextsMadeBySqlAreFieldsOfTheResultAndOfTheTable) {
  ASSERT_TRUE(Mgr->ExecQuery("eng", "DATA", "", "CREATE TABLE Druhy (Id INTEGER, Nazev VARCHAR(12), Pozn VARCHAR(40))",
                             10000))
      << Mgr->LastErrorStr();
  ASSERT_TRUE(Mgr->ExecQuery("eng", "DATA", "", "INSERT INTO Druhy VALUES (1, 'Lípa', NULL)", 10000));
  ASSERT_TRUE(Mgr->ExecQuery("eng", "DATA", "", "INSERT INTO Druhy VALUES (2, 'Javor mléč', 'u školy')", 10000));
  Ref<IjivQuery> q =
      Mgr->ExecQuery("eng", "DATA", "", "SELECT Nazev, Id, 'pevný' AS Stav, Pozn FROM Druhy ORDER BY Id", 10000);
  ASSERT_TRUE(q) << Mgr->LastErrorStr();
  ASSERT_EQ(q->GetFieldCount(), 4);
  EXPECT_EQ(q->GetField(0).Name, "Nazev");
  EXPECT_EQ(q->GetField(0).DataType, jivAnsiString);
  EXPECT_EQ(q->GetField(3).Name, "Pozn");
  TRec r(q, 2);
  int got = 0;
  q->First();
  ASSERT_TRUE(q->RecordsRead(r.data(), 2, got, false, rdForward)) << q->LastErrorStr();
  ASSERT_EQ(got, 2);
  EXPECT_EQ(r.Get("Nazev", 0).AsString(), "Lípa");
  EXPECT_EQ(r.Get("Pozn", 0).AsString(), "");  // the layer reads a missing text as an empty one
  EXPECT_EQ(r.Get("Nazev", 1).AsString(), "Javor mléč");
  EXPECT_EQ(r.Get("Stav", 1).AsString(), "pevný");
  EXPECT_EQ(r.Get("Pozn", 1).AsString(), "u školy");
  q = nullptr;

  // The same table opened by the layer: a text written through it is cut to its field and read
  // back by SQL.
  Ref<IjivTable> t = Mgr->TableOpen("eng", "DATA", "Druhy", "");
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  TRec w(t, 1);
  w.Set("Id", TjivValue(3));
  w.Set("Nazev", TjivValue(std::string("Jírovec maďal dlouhý")));
  w.Set("Pozn", TjivValue(std::string("")));
  ASSERT_TRUE(t->RecordAdd(w.data())) << t->LastErrorStr();
  t = nullptr;
  q = Mgr->ExecQuery("eng", "DATA", "", "SELECT Nazev FROM Druhy WHERE Id = 3", 10000);
  ASSERT_TRUE(q) << Mgr->LastErrorStr();
  TRec back(q, 1);
  q->First();
  ASSERT_TRUE(q->RecordsRead(back.data(), 1, got, false, rdForward));
  ASSERT_EQ(got, 1);
  EXPECT_EQ(back.Get("Nazev", 0).AsString(), "Jírovec maďa");
}

// Requests of the application server go through sessions on a server only; a server that does
// not serve the application answers the request as unknown, with an empty reply.
TEST_P(Vizer4, ApplicationRequestsTravelOnServerSessionsOnly) {
  Ref<IStream> reply;
  TJivError error;
  EXPECT_FALSE(Session->ProcessRequest(0x7F01, 1000, "x", 1, reply, error));
  if (Embedded()) {
    EXPECT_EQ(error.Number, jivNotImplemented);
    EXPECT_FALSE(reply);
  } else {
    EXPECT_EQ(error.Number, jivError) << error.Info;
    EXPECT_NE(error.DbResult, 0);
    ASSERT_TRUE(reply);
    char byte = 0;
    std::uint32_t read = 1;
    reply->Read(&byte, 1, &read);
    EXPECT_EQ(read, 0u);
  }
}

// Statement parameters reach the engine (embedded, or across the wire both ways): the same text
// with other values selects other records, by a prepared statement and by the direct execution.
TEST_P(Vizer4, StatementParametersReachTheEngine) {
  Ref<IjivTable> t = Open("Stromy", TreeFields(), TreeIndices());
  ASSERT_TRUE(t);
  for (int i = 1; i <= 5; ++i) AddTree(t, i, i % 2 ? "lípa" : "dub", i * 2.5);
  t = nullptr;
  Ref<IjivDatabase> db = Db();
  auto* vdb = dynamic_cast<IjivVizerDatabase*>(db.get());
  ASSERT_NE(vdb, nullptr);
  TnxAbstractDatabase* edb = vdb->GetEngineDatabase();
  auto count = [](TnxAbstractCursor* c) {
    int n = 0;
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(c->FieldsDescriptor()->RecordLength()));
    c->SetToBegin();
    while (c->RecordGetNext(nxltNoLock, rec.data()) == 0) ++n;
    return n;
  };
  auto params = [](int Low, const std::string& Kind) {
    TnxSqlParamList p(2);
    p[0].piParamType = nxptInput;
    p[0].piDataType = nxtInt32;
    nxVariantToFieldBytes(nxtInt32, 0, 0, 0, TVariant(Low), p[0].piData);
    p[1].piParamType = nxptInput;
    p[1].piDataType = nxtWideString;
    nxVariantToFieldBytes(nxtWideString, 0, 30, 0, TVariant(Kind), p[1].piData);
    return p;
  };
  const std::u16string text = u"SELECT Id FROM Stromy WHERE Id >= ? AND Druh = ?";
  struct TCase {
    int Low;
    const char* Kind;
    int Count;
  } cases[] = {{1, "lípa", 3}, {2, "lípa", 2}, {1, "dub", 2}, {5, "dub", 0}};
  TnxAbstractStatement* st = nullptr;
  ASSERT_EQ(edb->StatementAlloc(st, 10000), 0u);
  TnxMemoryStream ms;
  ASSERT_EQ(st->Prepare(stQuery, text, &ms), 0u);
  for (const TCase& c : cases) {
    const TnxSqlParamList p = params(c.Low, c.Kind);
    ASSERT_EQ(st->SetParams(&p, nullptr), 0u) << c.Low << c.Kind;
    TnxAbstractCursor* cur = nullptr;
    ASSERT_EQ(st->Exec(cur, omReadOnly, nullptr), 0u);
    ASSERT_NE(cur, nullptr);
    EXPECT_EQ(count(cur), c.Count) << c.Low << " " << c.Kind;
    TnxAbstractServerObject::Free(cur);

    TnxAbstractCursor* direct = nullptr;
    TnxStatementExecDirectPhase phase = sedAlloc;
    ASSERT_EQ(edb->StatementExecDirect(10000, stQuery, text, nullptr, &p, nullptr, direct, omReadOnly, nullptr,
                                       nullptr, phase),
              0u);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(count(direct), c.Count) << "direct " << c.Low << " " << c.Kind;
    TnxAbstractServerObject::Free(direct);
  }
  TnxAbstractServerObject::Free(st);
}

}  // namespace

namespace {

TEST_P(Vizer4, FiltersFollowSqlRulesForNulls) {
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Nazev", "", jivUniString, 30, fmData, ""),
                                      TjivField::Make("Pocet", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Den", "", jivDate, 0, fmData, ""),
                                      TjivField::Make("Vaha", "", jivDouble, 0, fmData, "")});
  Ref<IjivTable> t = Open("F", f, {TjivIndex::Make("PK", "Id", "", true, true, false, false)});
  ASSERT_TRUE(t);
  struct TRow {
    int Id;
    const char* Nazev;
    int Pocet;
    int Day;  // 0: no date (null)
    double Vaha;
  };
  const TRow rows[] = {{1, "Lípa malolistá", 3, 1, 1.5},  {2, "Dub letní", 0, 0, 2.5}, {3, "Lípa velkolistá", 7, 3, 0.25},
                       {4, "Javor", 10, 4, 10},            {5, "lípa", 0, 5, -1},        {6, "Buk", 0, 0, 3}};
  for (const auto& r : rows) {
    TRec rec(t);
    rec.Set("Id", r.Id);
    rec.Set("Nazev", std::string(r.Nazev));
    rec.Set("Pocet", r.Pocet);
    if (r.Day > 0) rec.Set("Den", TjivValue::FromDate(EncodeDate(2024, 5, r.Day)));
    rec.Set("Vaha", r.Vaha);
    ASSERT_TRUE(t->RecordAdd(rec.data()));
  }
  auto ids = [&]() {
    std::vector<int> v;
    TRec r(t);
    t->First();
    while (t->RecordRead(r.data(), false)) {
      v.push_back(r.Get("Id").AsInteger());
      if (!t->Next()) break;
    }
    return v;
  };
  struct TCase {
    const char* Condition;
    std::vector<int> Ids;
  } cases[] = {
      {"Pocet > 2", {1, 3, 4}},
      {"Pocet < 5", {1, 2, 5, 6}},
      {"Pocet <> 3", {2, 3, 4, 5, 6}},
      {"Den < DATE '2024-05-04'", {1, 3}},         // no date is never less than anything
      {"NOT (Den < DATE '2024-05-04')", {4, 5}},   // nor is NOT of such a comparison true for it
      {"Den IS NULL", {2, 6}},
      {"Den IS NOT NULL AND Vaha >= 1.5", {1, 4}},
      {"Pocet > 2.5", {1, 3, 4}},
      {"Pocet = 2.5", {}},
      {"Nazev = 'Javor' OR Id = 6", {4, 6}},
      {"Nazev LIKE 'Lípa%'", {1, 3}},
      {"Nazev LIKE '%list%'", {1, 3}},
      {"Den >= DATE '2024-05-04' AND NOT Id = 5", {4}},
      {"(Id < 3 OR Id > 4) AND NOT (Den IS NULL)", {1, 5}},
      {"Id < Pocet", {1, 3, 4}},
      {"\"Id\" != 1 AND Id<=2", {2}},
      // Conditions that compute go to the SQL engine's filters.
      {"mod(Pocet, 2) = 1", {1, 3}},
      {"Pocet / 2 > 2", {3, 4}},
      {"upper(Nazev) = 'JAVOR'", {4}},
      {"mod(Pocet, 2) = 1 AND NOT (Den >= DATE '2024-05-04')", {1, 3}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(t->FilterApply("f", c.Condition)) << c.Condition << ": " << t->LastErrorStr();
    EXPECT_EQ(ids(), c.Ids) << c.Condition;
    EXPECT_EQ(t->GetRecordCount(), static_cast<int>(c.Ids.size())) << c.Condition;
  }
  // Two filters narrow together; removing one by name leaves the other.
  ASSERT_TRUE(t->FilterApply("f", "Id > 1"));
  ASSERT_TRUE(t->FilterApply("g", "Id < 4"));
  EXPECT_EQ(t->GetFilterCount(), 2);
  EXPECT_EQ(ids(), (std::vector<int>{2, 3}));
  ASSERT_TRUE(t->FilterRemove("f"));
  EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(t->FilterApply("g", ""));  // an empty definition removes it
  EXPECT_EQ(t->GetFilterCount(), 0);
  EXPECT_TRUE(t->FilterRemove("nic"));
  // Conditions outside what the engine evaluates are refused, never taken for no filter.
  for (const char* bad : {"Pocet >", "Nic = 1", "Nazev LIKE 'a%b'", "Nazev LIKE '%listá'", "Vaha < Pocet", "Pocet = 'x'", "Pocet = NULL", "Id = 1 +", "mod(Nic, 2) = 1", "mod(Pocet, 2) ="}) {
    EXPECT_FALSE(t->FilterApply("x", bad)) << bad;
    EXPECT_EQ(t->LastError().Number, jivError) << bad << " " << static_cast<int>(t->LastError().Number) << " " << t->LastErrorStr();
  }
  EXPECT_EQ(t->GetFilterCount(), 0);
  EXPECT_EQ(ids().size(), 6u);
  ASSERT_TRUE(t->FilterApply("a", "Id > 2"));
  ASSERT_TRUE(t->FilterApply("b", "Id > 3"));
  ASSERT_TRUE(t->FilterRemove("*"));
  EXPECT_EQ(ids().size(), 6u);
}

// Bounds pass the records their condition passes, on every route (the embedded engine tests them
// in the records, a server takes the condition): each side of a bound counts, both ends are
// included, unsigned fields compare with negative bounds as numbers. They are
// listed by their condition, replaced and removed by name like any filter, and narrow with the
// other filters of the table.
TEST_P(Vizer4, BoundsFiltersPassWhatTheirConditionPasses) {
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Vrstva", "", jivWord16, 0, fmData, ""),
                                      TjivField::Make("Mez", "", jivWord32, 0, fmData, ""),
                                      TjivField::Make("Dalka", "", jivInt64, 0, fmData, ""),
                                      TjivField::Make("Vaha", "", jivDouble, 0, fmData, "")});
  Ref<IjivTable> t = Open("B", f, {TjivIndex::Make("PK", "Id", "", true, true, false, false)});
  ASSERT_TRUE(t);
  struct TRow {
    int Id, Vrstva;
    std::int64_t Mez, Dalka;
  };
  const TRow rows[] = {{1, 30, 4000000000LL, -5},   {2, 50, 0, 7},    {3, 30, 4000000001LL, 0},
                       {4, 65535, 200, 1LL << 41},          {5, 0, 199, 1LL << 40}, {6, 30, 201, -(1LL << 40)}};
  for (const auto& r : rows) {
    TRec rec(t);
    rec.Set("Id", r.Id);
    rec.Set("Vrstva", r.Vrstva);
    rec.Set("Mez", TjivValue(r.Mez));
    rec.Set("Dalka", TjivValue(r.Dalka));
    rec.Set("Vaha", 0.5 * r.Id);
    ASSERT_TRUE(t->RecordAdd(rec.data())) << t->LastErrorStr();
  }
  constexpr std::int64_t Low = std::numeric_limits<std::int64_t>::min(), High = std::numeric_limits<std::int64_t>::max();
  struct TCase {
    TjivFieldBoundsList Bounds;
    std::vector<int> Ids;
  } cases[] = {
      {{{"Vrstva", 30, 30}}, {1, 3, 6}},
      {{{"Vrstva", 30, 30}, {"Mez", 200}}, {1, 3, 6}},
      {{{"Mez", Low, 200}}, {2, 4, 5}},
      {{{"Mez", -10, 199}}, {2, 5}},                         // unsigned against a negative bound
      {{{"Mez", 4000000000LL, 4000000000LL}}, {1}},       // above the signed 32-bit range
      {{{"Vrstva", 65535}}, {4}},
      {{{"Dalka", -5, 1LL << 40}}, {1, 2, 3, 5}},
      {{{"Dalka", Low, -(1LL << 40)}}, {6}},
      {{{"Dalka", 1, 0}}, {}},                               // no number lies between
      {{{"vrstva", 0, 29}}, {5}},                            // names regardless of case
      {{{"Vaha", 1, 2}}, {2, 3, 4}},                         // no whole number: as the condition
      {{{"Id", 2, High}, {"Vrstva", Low, 50}, {"Mez", 0, 300}}, {2, 5, 6}},
      {{{"Dalka", 1LL << 40}}, {4, 5}},
  };
  for (const auto& c : cases) {
    const std::string condition = JivBoundsCondition(c.Bounds);
    ASSERT_TRUE(t->FilterApplyBounds("b", c.Bounds)) << condition << ": " << t->LastErrorStr();
    EXPECT_EQ(Ids(t), c.Ids) << condition;
    EXPECT_EQ(t->GetRecordCount(), static_cast<int>(c.Ids.size())) << condition;
    ASSERT_EQ(t->GetFilterCount(), 1) << condition;
    EXPECT_EQ(t->GetFilter(0).Definition, condition);
    ASSERT_TRUE(t->FilterApply("b", condition)) << condition << ": " << t->LastErrorStr();
    EXPECT_EQ(Ids(t), c.Ids) << "as the condition " << condition;
  }
  // With a condition of another name the two narrow together; each goes by its own name.
  ASSERT_TRUE(t->FilterApplyBounds("b", {{"Vrstva", 30, 30}}));
  ASSERT_TRUE(t->FilterApply("c", "Id > 1"));
  EXPECT_EQ(Ids(t), (std::vector<int>{3, 6}));
  ASSERT_TRUE(t->FilterRemove("b"));
  EXPECT_EQ(Ids(t), (std::vector<int>{2, 3, 4, 5, 6}));
  ASSERT_TRUE(t->FilterApplyBounds("b", {{"Mez", 200, 201}}));
  EXPECT_EQ(Ids(t), (std::vector<int>{4, 6}));
  ASSERT_TRUE(t->FilterRemove("*"));
  EXPECT_EQ(Ids(t).size(), 6u);
  // A field the table does not have is refused, never taken for no filter.
  EXPECT_FALSE(t->FilterApplyBounds("x", {{"Nic", 1, 2}}));
  EXPECT_EQ(t->LastError().Number, jivError);
  EXPECT_EQ(t->GetFilterCount(), 0);
  EXPECT_EQ(Ids(t).size(), 6u);
}

// A reader that sets the same bounds for each of many short ranges and removes them after each
// read gets the records of the bounds each time, and none of a filter it removed: set again
// alike, while on or after its removal, with other bounds, as a condition of the same name, with
// every filter removed, on a duplicate of the table, and after the table was closed and opened.
TEST_P(Vizer4, BoundsFiltersSetAgainAlikePassTheSameRecords) {
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Oblast", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Vrstva", "", jivWord16, 0, fmData, "")});
  Ref<IjivTable> t = Open("K", f, {TjivIndex::Make("PK", "Oblast;Id", "", true, true, false, false)});
  ASSERT_TRUE(t);
  // Areas 1 to 3, five records each, of the levels 30, 50, 30, 50, 30.
  for (int a = 1; a <= 3; ++a)
    for (int i = 1; i <= 5; ++i) {
      TRec rec(t);
      rec.Set("Id", 10 * a + i);
      rec.Set("Oblast", a);
      rec.Set("Vrstva", i % 2 ? 30 : 50);
      ASSERT_TRUE(t->RecordAdd(rec.data())) << t->LastErrorStr();
    }
  const TjivFieldBoundsList trees{{"Vrstva", 30, 30}}, lawns{{"Vrstva", 50, 50}};
  const auto areaIds = [&](int Area) {
    TRec from(t), to(t);
    from.Set("Oblast", Area);
    to.Set("Oblast", Area);
    EXPECT_TRUE(t->RangeApply(from.data(), to.data(), 1, 1)) << t->LastErrorStr();
    std::vector<int> ids = Ids(t);
    t->RangeClear();
    return ids;
  };
  t->SetActiveIndex("PK");
  for (int round = 0; round < 2; ++round)
    for (int a = 1; a <= 3; ++a) {
      ASSERT_TRUE(t->FilterApplyBounds("lv", trees)) << t->LastErrorStr();
      EXPECT_EQ(areaIds(a), (std::vector<int>{10 * a + 1, 10 * a + 3, 10 * a + 5})) << a;
      ASSERT_EQ(t->GetFilterCount(), 1);
      EXPECT_EQ(t->GetFilter(0).Definition, JivBoundsCondition(trees));
      ASSERT_TRUE(t->FilterRemove("lv"));
      EXPECT_EQ(t->GetFilterCount(), 0);
      EXPECT_EQ(areaIds(a).size(), 5u) << a;
    }
  // Set twice while on; then other bounds of the name; then a condition of the name.
  ASSERT_TRUE(t->FilterApplyBounds("lv", trees));
  ASSERT_TRUE(t->FilterApplyBounds("lv", trees));
  EXPECT_EQ(areaIds(2), (std::vector<int>{21, 23, 25}));
  ASSERT_TRUE(t->FilterApplyBounds("lv", lawns));
  EXPECT_EQ(areaIds(2), (std::vector<int>{22, 24}));
  ASSERT_TRUE(t->FilterRemove("lv"));
  ASSERT_TRUE(t->FilterApplyBounds("lv", trees));
  EXPECT_EQ(areaIds(1), (std::vector<int>{11, 13, 15}));
  ASSERT_TRUE(t->FilterApply("lv", "Id > 13"));
  EXPECT_EQ(areaIds(1), (std::vector<int>{14, 15}));
  ASSERT_EQ(t->GetFilterCount(), 1);
  ASSERT_TRUE(t->FilterApplyBounds("lv", trees));
  EXPECT_EQ(areaIds(1), (std::vector<int>{11, 13, 15}));
  // A filter removed, then bounds under another name: only these narrow.
  ASSERT_TRUE(t->FilterRemove("lv"));
  ASSERT_TRUE(t->FilterApplyBounds("jiny", lawns));
  EXPECT_EQ(areaIds(3), (std::vector<int>{32, 34}));
  ASSERT_TRUE(t->FilterRemove("jiny"));
  ASSERT_TRUE(t->FilterApplyBounds("lv", trees));
  EXPECT_EQ(areaIds(3), (std::vector<int>{31, 33, 35}));
  // Every filter removed takes the one kept off too.
  ASSERT_TRUE(t->FilterRemove("lv"));
  ASSERT_TRUE(t->FilterRemove("*"));
  EXPECT_EQ(Ids(t).size(), 15u);
  ASSERT_TRUE(t->FilterApplyBounds("lv", trees));
  EXPECT_EQ(areaIds(3), (std::vector<int>{31, 33, 35}));
  ASSERT_TRUE(t->FilterRemove("lv"));
  // A duplicate reads every record; the same bounds on it narrow it alone.
  const Ref<IjivDataSource> dup = t->Duplicate();
  ASSERT_TRUE(dup);
  EXPECT_EQ(dup->GetRecordCount(), 15);
  ASSERT_TRUE(dup->FilterApplyBounds("lv", lawns));
  EXPECT_EQ(dup->GetRecordCount(), 6);
  EXPECT_EQ(Ids(t).size(), 15u);
  // Closed and opened again, the table reads every record and takes the bounds anew.
  ASSERT_TRUE(t->FilterApplyBounds("lv", trees));
  ASSERT_TRUE(t->FilterRemove("lv"));
  t->Close();
  t = Open("K", f, {TjivIndex::Make("PK", "Oblast;Id", "", true, true, false, false)});
  ASSERT_TRUE(t);
  EXPECT_EQ(Ids(t).size(), 15u);
  ASSERT_TRUE(t->FilterApplyBounds("lv", trees));
  EXPECT_EQ(Ids(t).size(), 9u);
}

// A read of some fields gives those fields as a whole read gives them and leaves the others
// empty, also in records that held texts and streams of an earlier read, over batches of every
// size, with the field lists changing and with long texts; on every route.
TEST_P(Vizer4, ReadsOfSomeFieldsGiveThemAndEmptyTheRest) {
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Jmeno", "", jivUniString, 30, fmData, ""),
                                      TjivField::Make("Obec", "", jivUniString, 30, fmData, ""),
                                      TjivField::Make("Cena", "", jivDouble, 0, fmData, ""),
                                      TjivField::Make("Den", "", jivDate, 0, fmData, ""),
                                      TjivField::Make("Pozn", "", jivUniText, 0, fmData, "")});
  Ref<IjivTable> t = Open("S", f, {TjivIndex::Make("PK", "Id", "", true, true, false, false)});
  ASSERT_TRUE(t);
  constexpr int Count = 300;
  for (int i = 1; i <= Count; ++i) {
    TRec rec(t);
    rec.Set("Id", i);
    rec.Set("Jmeno", "Jméno " + std::to_string(i));
    rec.Set("Obec", i % 2 ? "Třebíč" : "Brno");
    rec.Set("Cena", 0.5 * i);
    rec.Set("Den", TjivValue::FromDate(45000 + i));
    rec.Set("Pozn", "poznámka " + std::to_string(i));
    ASSERT_TRUE(t->RecordAdd(rec.data())) << t->LastErrorStr();
  }
  t->SetActiveIndex("PK");
  constexpr int Batch = 64;
  // Every record as a whole read gives it, and as the read of Fields gives it, in batches of Size.
  const auto values = [&](const Ref<IjivTable>& T, TRec& Recs, int I) {
    std::vector<std::string> v;
    for (int k = 0; k < 6; ++k) v.push_back(T->GetValueAsString(Recs.At(I), k));
    return v;
  };
  std::vector<std::vector<std::string>> whole;
  {
    TRec recs(t, Batch);
    t->First();
    int got = 0;
    while (t->RecordsRead(recs.data(), Batch, got, true, rdForward) && got > 0) {
      for (int i = 0; i < got; ++i) whole.push_back(values(t, recs, i));
      t->RecordsNullDynFields(recs.data(), got);
    }
  }
  ASSERT_EQ(whole.size(), static_cast<std::size_t>(Count));
  const std::vector<std::vector<int>> lists = {{0, 2}, {1}, {3, 5, 0}, {4}, {0, 1, 2, 3, 4, 5}, {0, 2}};
  for (const std::vector<int>& fields : lists)
    for (bool blobs : {false, true})
      for (int size : {1, 7, Batch}) {
        SCOPED_TRACE(testing::Message() << "fields " << fields.size() << " first " << fields[0] << " blobs " << blobs
                                        << " size " << size);
        TRec recs(t, Batch);
        // The buffers hold whole records of an earlier read first.
        t->First();
        int got = 0;
        ASSERT_TRUE(t->RecordsRead(recs.data(), Batch, got, true, rdForward));
        t->First();
        int at = 0;
        while (t->RecordsReadFields(recs.data(), size, got, blobs, rdForward, fields) && got > 0) {
          for (int i = 0; i < got; ++i, ++at) {
            const std::vector<std::string> v = values(t, recs, i);
            for (int k = 0; k < 6; ++k) {
              const bool asked = std::find(fields.begin(), fields.end(), k) != fields.end();
              const std::string want = !asked || (k == 5 && !blobs) ? std::string() : whole[at][k];
              // An empty number reads as 0 and an empty date as the day zero, as after RecordNull.
              if (!asked && (k == 0 || k == 3)) {
                EXPECT_EQ(t->GetTrueValue(recs.At(i), k).AsDouble(), 0) << at << " " << k;
              } else if (!asked && k == 4) {
                EXPECT_EQ(t->GetTrueValue(recs.At(i), k).AsDouble(), 0) << at << " " << k;
              } else {
                EXPECT_EQ(v[k], want) << at << " " << k;
              }
            }
          }
          t->RecordsNullDynFields(recs.data(), got);
          if (got < size) break;
        }
        EXPECT_EQ(at, Count);
      }
  // A whole read after reads of some fields gives whole records again.
  TRec recs(t, Batch);
  t->First();
  int got = 0;
  ASSERT_TRUE(t->RecordsRead(recs.data(), Batch, got, true, rdForward));
  ASSERT_GT(got, 0);
  EXPECT_EQ(values(t, recs, 0), whole[0]);
}

// A search of some fields gives those fields as the whole search gives them and empties the
// others, into a record that held another record's texts and streams, on either index in turn
// and with the field lists changing; a key not found leaves the record as the whole search
// leaves it (the key alone), and is no exception even when they are asked for. The searches'
// own key records keep no text once they are done.
TEST_P(Vizer4, SearchesOfSomeFieldsGiveThemAndEmptyTheRest) {
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Jmeno", "", jivUniString, 30, fmData, ""),
                                      TjivField::Make("Obec", "", jivUniString, 30, fmData, ""),
                                      TjivField::Make("Cena", "", jivDouble, 0, fmData, ""),
                                      TjivField::Make("Den", "", jivDate, 0, fmData, ""),
                                      TjivField::Make("Pozn", "", jivUniText, 0, fmData, "")});
  Ref<IjivTable> t = Open("S", f, {TjivIndex::Make("PK", "Id", "", true, true, false, false),
                                   TjivIndex::Make("ByJmeno", "Jmeno;Id", "", false, false, false, false)});
  ASSERT_TRUE(t);
  constexpr int Count = 12;
  for (int i = 1; i <= Count; ++i) {
    TRec rec(t);
    rec.Set("Id", i);
    rec.Set("Jmeno", "Jméno " + std::to_string(i));
    rec.Set("Obec", i % 2 ? "Třebíč" : "Brno");
    rec.Set("Cena", 0.5 * i);
    rec.Set("Den", TjivValue::FromDate(45000 + i));
    rec.Set("Pozn", "poznámka " + std::to_string(i));
    ASSERT_TRUE(t->RecordAdd(rec.data())) << t->LastErrorStr();
  }
  const auto texts = [&](TRec& R) {
    std::vector<std::string> v;
    for (int k = 0; k < 6; ++k) v.push_back(t->GetValueAsString(R.data(), k));
    return v;
  };
  const std::size_t live = JivRefLiveCount();
  struct TCase {
    const char* Index;
    TjivValues Key;
    std::vector<int> Fields;
  };
  const TCase cases[] = {
      {"PK", {TjivValue(3)}, {1}},
      {"ByJmeno", {TjivValue("Jméno 7")}, {0, 2}},
      {"PK", {TjivValue(8)}, {5, 3}},
      {"ByJmeno", {TjivValue("Jméno 10"), TjivValue(10)}, {4}},
      {"PK", {TjivValue(11)}, {0, 1, 2, 3, 4, 5}},
      {"PK", {TjivValue(99)}, {1, 2}},
      {"ByJmeno", {TjivValue("Nikdo")}, {2}},
      {"ByJmeno", {TjivValue("Jméno 2")}, {2}},
  };
  for (const TCase& c : cases)
    for (bool blobs : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.Index << " " << c.Key[0].AsString() << " first " << c.Fields[0]
                                      << " blobs " << blobs);
      t->SetActiveIndex(c.Index);
      TRec whole(t), some(t);
      const bool found = t->RecordFindF(c.Key, whole.data(), blobs);
      // The record held another record's texts and memo before.
      t->SetActiveIndex("PK");
      ASSERT_TRUE(t->RecordFindF({TjivValue(Count)}, some.data(), true));
      t->SetActiveIndex(c.Index);
      EXPECT_EQ(t->RecordFindFFields(c.Key, some.data(), blobs, c.Fields), found);
      const std::vector<std::string> want = texts(whole), got = texts(some);
      for (int k = 0; k < 6; ++k) {
        const bool asked = std::find(c.Fields.begin(), c.Fields.end(), k) != c.Fields.end();
        if (!found || asked) {
          EXPECT_EQ(got[k], want[k]) << k;
        } else if (k == 0 || k == 3 || k == 4) {
          // An empty number reads as 0 and an empty date as the day zero, as after RecordNull.
          EXPECT_EQ(t->GetTrueValue(some.data(), k).AsDouble(), 0) << k;
        } else {
          EXPECT_EQ(got[k], "") << k;
        }
      }
      if (!found) {
        EXPECT_EQ(t->LastError().Number, jivTblNoRecord);
      }
    }
  t->SetExceptionOnError(true);
  t->SetActiveIndex("ByJmeno");
  TRec r(t);
  EXPECT_NO_THROW(EXPECT_FALSE(t->RecordFindF({TjivValue("Nikdo")}, r.data(), true)));
  EXPECT_NO_THROW(EXPECT_FALSE(t->RecordFindFFields({TjivValue("Nikdo")}, r.data(), true, {0})));
  EXPECT_EQ(r.Get("Jmeno").AsString(), "Nikdo");
  t->SetExceptionOnError(false);
  t->RecordNull(r.data());
  EXPECT_EQ(JivRefLiveCount(), live);
}

// The export of a list reads the fields of its columns only where the handler of calculated
// values needs no other field: a handler that builds a column from a field not shown gets it, a
// handler that says it needs none meets that field empty, and either way the columns shown hold
// their values.
TEST_P(Vizer4, ListExportsReadWhatTheirHandlerNeeds) {
  qttest::EnsureApp();
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, "Číslo"),
                                      TjivField::Make("Jmeno", "", jivUniString, 30, fmData, "Jméno"),
                                      TjivField::Make("Prijmeni", "", jivUniString, 30, fmData, "Příjmení"),
                                      TjivField::Make("Cele", "", jivUniString, 60, fmCalculated, "Celé")});
  Ref<IjivTable> t = Open("E", f, {TjivIndex::Make("PK", "Id", "", true, true, false, false)});
  ASSERT_TRUE(t);
  for (const auto& [id, first, last] : {std::tuple{1, "Jan", "Novák"}, std::tuple{2, "Eva", "Malá"}}) {
    TRec rec(t);
    rec.Set("Id", id);
    rec.Set("Jmeno", std::string(first));
    rec.Set("Prijmeni", std::string(last));
    ASSERT_TRUE(t->RecordAdd(rec.data())) << t->LastErrorStr();
  }
  t->SetActiveIndex("PK");
  IjivTable* source = t.get();
  std::vector<std::string> seen;  // the surnames the handler met
  t->SetStoredProc([&](const void* Rec, int Field, TjivValue& Value, const std::string&) {
    if (Field != 3) return;
    const std::string last = source->GetTrueValue(Rec, 2).AsString();
    seen.push_back(last);
    Value = TjivValue(source->GetTrueValue(Rec, 1).AsString() + " " + last);
  });
  TWizardFields w(4);
  for (int i = 0; i < 4; ++i) w[static_cast<std::size_t>(i)].Name = t->GetField(i).Name;
  TjivBrowser browser;
  browser.Activate(Ref<IjivDataSource>(t), w, true);
  browser.Header().Column(2)->SetOptions(browser.Header().Column(2)->Options() & ~coVisible);
  const std::string file = (fs::temp_directory_path() / ("korvi_vizer_export_" + std::to_string(::getpid()) + ".csv")).string();
  const auto csv = [&] {
    ExportBrowserToCsv(file, &browser, false);
    std::ifstream in(file, std::ios::binary);
    return Cp1250ToUtf8(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  };
  EXPECT_EQ(csv(), "Číslo;Jméno;Celé\r\n1;Jan;Jan Novák\r\n2;Eva;Eva Malá\r\n");
  EXPECT_EQ(seen, (std::vector<std::string>{"Novák", "Malá"}));
  // Declared to need no other field, the handler meets the surname empty: it is not read.
  ASSERT_FALSE(t->StoredProcOwnFields());
  t->SetStoredProcOwnFields(true);
  seen.clear();
  EXPECT_EQ(csv(), "Číslo;Jméno;Celé\r\n1;Jan;Jan \r\n2;Eva;Eva \r\n");
  EXPECT_EQ(seen, (std::vector<std::string>{"", ""}));
  // A new handler is taken to need every field again.
  t->SetStoredProc(nullptr);
  EXPECT_FALSE(t->StoredProcOwnFields());
  browser.Deactivate();
  fs::remove(file);
}

// A handler of calculated values is asked only for the fields it is said to give values of its
// own; the others come as read, a place beyond the list is asked. A copy of the source keeps the
// list, a new handler is asked for every field again.
TEST_P(Vizer4, AHandlerIsAskedOnlyForTheFieldsItAnswers) {
  const TjivFields f = MakeJivFields({TjivField::Make("Kod", "", jivUniString, 10, fmData, "Kód"),
                                      TjivField::Make("Jmeno", "", jivUniString, 30, fmData, "Jméno"),
                                      TjivField::Make("Pozn", "", jivUniString, 30, fmData, "Poznámka")});
  Ref<IjivTable> t = Open("H", f, {TjivIndex::Make("PK", "Kod", "", true, true, false, false)});
  ASSERT_TRUE(t);
  {
    TRec rec(t);
    rec.Set("Kod", std::string("A1"));
    rec.Set("Jmeno", std::string("Lípa"));
    rec.Set("Pozn", std::string("u školy"));
    ASSERT_TRUE(t->RecordAdd(rec.data())) << t->LastErrorStr();
  }
  std::vector<int> asked;
  const TjivStoredProcedure handler = [&](const void*, int Field, TjivValue& Value, const std::string&) {
    asked.push_back(Field);
    Value = TjivValue(std::string("*"));
  };
  TRec rec(t);
  t->SetActiveIndex("PK");
  t->First();
  ASSERT_TRUE(t->RecordRead(rec.data(), false)) << t->LastErrorStr();
  const auto values = [&](const Ref<IjivDataSource>& Source) {
    asked.clear();
    std::vector<std::string> v;
    for (int i = 0; i < 3; ++i) v.push_back(Source->GetValue(rec.data(), i).AsString());
    return v;
  };
  using TTexts = std::vector<std::string>;
  t->SetStoredProc(handler);
  EXPECT_EQ(values(t), (TTexts{"*", "*", "*"}));
  EXPECT_EQ(asked, (std::vector<int>{0, 1, 2}));
  t->SetStoredProcAsked({false, true});
  EXPECT_EQ(values(t), (TTexts{"A1", "*", "*"}));
  EXPECT_EQ(asked, (std::vector<int>{1, 2}));
  t->SetStoredProcAsked({true, false, false});
  EXPECT_EQ(values(t), (TTexts{"*", "Lípa", "u školy"}));
  EXPECT_EQ(asked, (std::vector<int>{0}));
  const Ref<IjivDataSource> copy = t->Duplicate();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->StoredProcAsked(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(values(copy), (TTexts{"*", "Lípa", "u školy"}));
  copy->Close();
  t->SetStoredProc(handler);
  EXPECT_TRUE(t->StoredProcAsked().empty());
  EXPECT_EQ(values(t), (TTexts{"*", "*", "*"}));
  t->SetStoredProc(nullptr);
  EXPECT_EQ(values(t), (TTexts{"A1", "Lípa", "u školy"}));
}

TEST(JivBoundsCondition, WritesTheSidesThatTestSomething) {
  constexpr std::int64_t Low = std::numeric_limits<std::int64_t>::min(), High = std::numeric_limits<std::int64_t>::max();
  const std::pair<TjivFieldBoundsList, std::string> cases[] = {
      {{{"RectX2", 5}}, "(RectX2>=5)"},
      {{{"RectX1", Low, -7}}, "(RectX1<=-7)"},
      {{{"Level", 30, 30}, {"Year", Low, High}, {"Id", -1, 9}}, "(Level>=30) and (Level<=30) and (Id>=-1) and (Id<=9)"},
      {{{"A", Low, High}}, ""},
      {{{"Big", High - 1, Low + 1}}, "(Big>=9223372036854775806) and (Big<=-9223372036854775807)"},
  };
  for (const auto& [bounds, text] : cases) EXPECT_EQ(JivBoundsCondition(bounds), text);
}

// A filter's equality on the field leading an index keeps the walk of the active index to the
// keys a passing record can have: the records found stay those a walk of every record finds, in
// the same order both ways, after other tables of the same file and the table itself changed
// them, and inside a transaction that has not committed its changes.
TEST_P(Vizer4, EqualityFiltersSeeEveryChangeOfTheirRecords) {
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Druh", "", jivUniString, 20, fmData, ""),
                                      TjivField::Make("Kniha", "", jivAnsiString, 8, fmData, "")});
  const TjivIndices ix = MakeJivIndices({TjivIndex::Make("PK", "Id", "", true, true, false, false),
                                         TjivIndex::Make("ByDruh", "Kniha;Druh", "", false, false, false, true)});
  Ref<IjivTable> t = Open("E", f, ix);
  Ref<IjivTable> other = Open("E", f, ix);
  ASSERT_TRUE(t && other) << Mgr->LastErrorStr();
  const auto put = [&](const Ref<IjivTable>& Table, int Id, const std::string& Druh, const std::string& Kniha) {
    TRec r(Table);
    r.Set("Id", Id);
    r.Set("Druh", Druh);
    r.Set("Kniha", Kniha);
    return Table->RecordAdd(r.data());
  };
  for (int i = 10; i < 60; ++i) ASSERT_TRUE(put(other, i, i % 5 == 0 ? "Lípa" : "Dub " + std::to_string(i), "A"));
  ASSERT_TRUE(put(other, 60, "Lípa", "B"));
  ASSERT_TRUE(put(other, 61, "lípa", "A"));
  // Both ways: the Ids by Next from the first and by Prior from the last.
  const auto both = [&](const Ref<IjivTable>& Table) {
    std::vector<int> forward, backward;
    TRec r(Table);
    Table->First();
    while (Table->RecordRead(r.data(), false)) {
      forward.push_back(r.Get("Id").AsInteger());
      if (!Table->Next()) break;
    }
    Table->Last();
    while (Table->RecordRead(r.data(), false)) {
      backward.insert(backward.begin(), r.Get("Id").AsInteger());
      if (!Table->Prior()) break;
    }
    EXPECT_EQ(forward, backward);
    return forward;
  };
  ASSERT_TRUE(t->FilterApply("f", "Kniha = 'A' AND Druh = 'Lípa'")) << t->LastErrorStr();
  EXPECT_EQ(both(t), (std::vector<int>{10, 15, 20, 25, 30, 35, 40, 45, 50, 55}));
  // Written through another table: below, inside and above the Ids found before; one leaves.
  ASSERT_TRUE(put(other, 1, "Lípa", "A"));
  ASSERT_TRUE(put(other, 99, "Lípa", "A"));
  TRec r(other);
  r.Set("Id", 20);
  ASSERT_TRUE(other->RecordFind(r.data(), false, 1));
  r.Set("Druh", "Buk");
  ASSERT_TRUE(other->RecordModify(r.data(), false)) << other->LastErrorStr();
  EXPECT_EQ(both(t), (std::vector<int>{1, 10, 15, 25, 30, 35, 40, 45, 50, 55, 99}));
  // A search for a key short of every passing record, then steps from it.
  ASSERT_TRUE(t->SeekF({TjivValue(2)}, false));
  TRec cur(t);
  ASSERT_TRUE(t->RecordRead(cur.data(), false));
  EXPECT_EQ(cur.Get("Id").AsInteger(), 10);
  ASSERT_TRUE(t->Prior());
  ASSERT_TRUE(t->RecordRead(cur.data(), false));
  EXPECT_EQ(cur.Get("Id").AsInteger(), 1);
  // The table's own uncommitted change inside a transaction, then gone with its rollback.
  ASSERT_TRUE(Db()->TransactionStart(false));
  ASSERT_TRUE(put(t, 120, "Lípa", "A")) << t->LastErrorStr();
  EXPECT_EQ(both(t), (std::vector<int>{1, 10, 15, 25, 30, 35, 40, 45, 50, 55, 99, 120}));
  Db()->TransactionRollback();
  EXPECT_EQ(both(t), (std::vector<int>{1, 10, 15, 25, 30, 35, 40, 45, 50, 55, 99}));
  // The descending index in the active order, against the same conditions with an OR that
  // narrows nothing; the index tells no case, the filter does.
  const auto unnarrowed = [&](const std::string& Cond) {
    EXPECT_TRUE(t->FilterApply("f", "(" + Cond + ") OR Id IS NULL"));
    const std::vector<int> ids = both(t);
    EXPECT_TRUE(t->FilterApply("f", Cond)) << Cond << ": " << t->LastErrorStr();
    return ids;
  };
  t->SetActiveIndex("ByDruh");
  for (const char* c : {"Kniha = 'A' AND Druh = 'Lípa'", "Druh = 'lípa'", "Kniha = 'B' OR Druh = 'lípa'", "Kniha = 'A'",
                        "Kniha = 'A' AND Druh = 'LÍPA'"}) {
    const std::vector<int> want = unnarrowed(c);
    EXPECT_EQ(both(t), want) << c;
  }
  EXPECT_EQ(unnarrowed("Kniha = 'A' AND Druh = 'Lípa'").size(), 11u);
  EXPECT_EQ(unnarrowed("Kniha = 'A' AND Druh = 'lípa'"), std::vector<int>{61});
  t->SetActiveIndex("PK");
  ASSERT_TRUE(t->FilterApply("f", "Druh LIKE 'LÍPA' IGNORE CASE AND Kniha = 'B'"));
  EXPECT_EQ(both(t), (std::vector<int>{60}));
  // No record has the value, or the value cannot be stored in the field.
  ASSERT_TRUE(t->FilterApply("f", "Kniha = 'C' AND Druh = 'Lípa'"));
  EXPECT_EQ(both(t), std::vector<int>{});
  ASSERT_TRUE(put(other, 62, "Lípa", "?"));
  ASSERT_TRUE(t->FilterApply("f", "Kniha = '\u6728' AND Druh = 'Lípa'"));
  EXPECT_EQ(both(t), std::vector<int>{});
  EXPECT_EQ(t->GetRecordCount(), 0);
}

// A count asked again of a filtered list that nothing changed is answered as before; every change
// of the question or of the content is counted anew: another table's writes, the table's own
// uncommitted ones, another filter, a range, another index.
TEST_P(Vizer4, ARepeatedCountOfAFilteredListFollowsEveryChange) {
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Kniha", "", jivAnsiString, 8, fmData, "")});
  const TjivIndices ix = MakeJivIndices({TjivIndex::Make("PK", "Id", "", true, true, false, false),
                                         TjivIndex::Make("ByKniha", "Kniha;Id", "", false, false, false, false)});
  Ref<IjivTable> t = Open("C", f, ix);
  Ref<IjivTable> other = Open("C", f, ix);
  ASSERT_TRUE(t && other) << Mgr->LastErrorStr();
  const auto put = [&](const Ref<IjivTable>& Table, int Id, const std::string& Kniha) {
    TRec r(Table);
    r.Set("Id", Id);
    r.Set("Kniha", Kniha);
    return Table->RecordAdd(r.data());
  };
  for (int i = 1; i <= 40; ++i) ASSERT_TRUE(put(other, i, i % 4 == 0 ? "B" : "A"));
  t->SetActiveIndex("ByKniha");
  ASSERT_TRUE(t->FilterApply("f", "Kniha = 'A'")) << t->LastErrorStr();
  EXPECT_EQ(t->GetRecordCount(), 30);
  EXPECT_EQ(t->GetRecordCount(), 30);
  ASSERT_TRUE(put(other, 41, "A"));
  EXPECT_EQ(t->GetRecordCount(), 31);
  TRec r(other);
  r.Set("Id", 5);
  ASSERT_TRUE(other->RecordFind(r.data(), false, 1));
  r.Set("Kniha", "B");
  ASSERT_TRUE(other->RecordModify(r.data(), false)) << other->LastErrorStr();
  EXPECT_EQ(t->GetRecordCount(), 30);
  ASSERT_TRUE(Db()->TransactionStart(false));
  ASSERT_TRUE(put(t, 42, "A")) << t->LastErrorStr();
  EXPECT_EQ(t->GetRecordCount(), 31);
  ASSERT_TRUE(put(t, 43, "A")) << t->LastErrorStr();
  EXPECT_EQ(t->GetRecordCount(), 32);
  Db()->TransactionRollback();
  EXPECT_EQ(t->GetRecordCount(), 30);
  ASSERT_TRUE(t->FilterApply("f", "Kniha = 'B'")) << t->LastErrorStr();
  EXPECT_EQ(t->GetRecordCount(), 11);
  ASSERT_TRUE(t->FilterApply("f", "Kniha = 'A'")) << t->LastErrorStr();
  EXPECT_EQ(t->GetRecordCount(), 30);
  t->SetActiveIndex("PK");
  ASSERT_TRUE(t->RangeApplyF({TjivValue(1)}, {TjivValue(10)}));
  EXPECT_EQ(t->GetRecordCount(), 7);  // 1-10 without 4, 8 and 5
  ASSERT_TRUE(t->RangeApplyF({TjivValue(1)}, {TjivValue(20)}));
  EXPECT_EQ(t->GetRecordCount(), 14);
  t->RangeClear();
  EXPECT_EQ(t->GetRecordCount(), 30);
  ASSERT_TRUE(other->RecordFind(r.data(), false, 1));
  ASSERT_TRUE(other->RecordDelete());
  ASSERT_TRUE(put(other, 5, "A"));
  EXPECT_EQ(t->GetRecordCount(), 31);
}

// Lists of one table opened side by side or one after another ask their counts of the same
// content: each is answered as its own filter, range, table and transaction make it, whichever
// list counted before, and a commit of another client is seen by every list.
TEST_P(Vizer4, CountsOfListsOfOneTableFollowEachListsOwnQuestion) {
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Kniha", "", jivAnsiString, 8, fmData, "")});
  const TjivIndices ix = MakeJivIndices({TjivIndex::Make("PK", "Id", "", true, true, false, false),
                                         TjivIndex::Make("ByKniha", "Kniha;Id", "", false, false, false, false)});
  Ref<IjivTable> writer = Open("C", f, ix);
  Ref<IjivTable> elsewhere = Open("D", f, ix);
  ASSERT_TRUE(writer && elsewhere) << Mgr->LastErrorStr();
  const auto put = [&](const Ref<IjivTable>& Table, int Id, const std::string& Kniha) {
    TRec r(Table);
    r.Set("Id", Id);
    r.Set("Kniha", Kniha);
    return Table->RecordAdd(r.data());
  };
  for (int i = 1; i <= 40; ++i) ASSERT_TRUE(put(writer, i, i % 4 == 0 ? "B" : "A"));
  for (int i = 1; i <= 5; ++i) ASSERT_TRUE(put(elsewhere, i, "A"));
  const auto list = [&](const std::string& Table, const std::string& Index, const std::string& Condition) {
    Ref<IjivTable> t = Open(Table, f, ix);
    EXPECT_TRUE(t) << Mgr->LastErrorStr();
    if (!t) return t;
    t->SetActiveIndex(Index);
    EXPECT_TRUE(t->FilterApply("f", Condition)) << t->LastErrorStr();
    return t;
  };
  Ref<IjivTable> a = list("C", "ByKniha", "Kniha = 'A'");
  EXPECT_EQ(a->GetRecordCount(), 30);
  EXPECT_EQ(list("C", "ByKniha", "Kniha = 'A'")->GetRecordCount(), 30);
  EXPECT_EQ(list("C", "ByKniha", "Kniha = 'B'")->GetRecordCount(), 10);
  EXPECT_EQ(list("C", "ByKniha", "Kniha <> 'A'")->GetRecordCount(), 10);
  EXPECT_EQ(list("D", "ByKniha", "Kniha = 'A'")->GetRecordCount(), 5);
  Ref<IjivTable> ranged = list("C", "PK", "Kniha = 'A'");
  ASSERT_TRUE(ranged->RangeApplyF({TjivValue(1)}, {TjivValue(10)}));
  EXPECT_EQ(ranged->GetRecordCount(), 8);  // 1-10 without 4 and 8
  EXPECT_EQ(list("C", "PK", "Kniha = 'A'")->GetRecordCount(), 30);
  ASSERT_TRUE(put(writer, 41, "A"));
  EXPECT_EQ(a->GetRecordCount(), 31);
  EXPECT_EQ(list("C", "ByKniha", "Kniha = 'A'")->GetRecordCount(), 31);
  EXPECT_EQ(ranged->GetRecordCount(), 8);
  // A list's count inside a transaction sees its uncommitted rows; the rows rolled back, no list
  // keeps that count.
  ASSERT_TRUE(Db()->TransactionStart(false));
  ASSERT_TRUE(put(writer, 42, "A")) << writer->LastErrorStr();
  EXPECT_EQ(list("C", "ByKniha", "Kniha = 'A'")->GetRecordCount(), 32);
  Db()->TransactionRollback();
  EXPECT_EQ(a->GetRecordCount(), 31);
  EXPECT_EQ(list("C", "ByKniha", "Kniha = 'A'")->GetRecordCount(), 31);
}

// A condition converted after another that differs from it in its whole numbers alone (a map
// read's rectangle) takes the first's expression with its own numbers put in: it must be the
// expression a fresh conversion gives, whatever the fields' types, the numbers' signs and sizes,
// and numbers repeated or equal to each other; conversions that change a number (a Boolean, a
// fraction's bound, a real field) are converted anew. Then the filter of one shape with new
// numbers at each application hands out what its numbers say.
TEST_P(Vizer4, ConditionsDifferingInTheirNumbersConvertAsAFreshConversionDoes) {
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Pocet", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Velky", "", jivInt64, 0, fmData, ""),
                                      TjivField::Make("Slovo", "", jivWord32, 0, fmData, ""),
                                      TjivField::Make("Vaha", "", jivDouble, 0, fmData, ""),
                                      TjivField::Make("Ano", "", jivBoolean, 0, fmData, ""),
                                      TjivField::Make("Nazev", "", jivUniString, 20, fmData, "")});
  Ref<IjivTable> t = Open("Tvary", f, {TjivIndex::Make("PK", "Id", "", true, true, false, false)});
  ASSERT_TRUE(t);
  auto* vt = dynamic_cast<TjivVizerTable*>(t.get());
  ASSERT_NE(vt, nullptr);
  ASSERT_TRUE(vt->EngineCursor());
  TnxFieldsDescriptor* fd = vt->EngineCursor()->FieldsDescriptor();
  struct TCase {
    const char* First;
    const char* Second;
  } cases[] = {
      {"(Pocet>=10) and (Pocet<=20) and (Velky>=30) and (Velky<=40)",
       "(Pocet>=-7) and (Pocet<=2147483647) and (Velky>=9000000000000000000) and (Velky<=-9000000000000000000)"},
      {"Pocet = 5 OR Pocet = 5", "Pocet = 5 OR Pocet = 6"},       // equal numbers, then not
      {"Pocet = 5 OR Pocet = 6", "Pocet = 7 OR Pocet = 7"},
      {"Pocet IN (1, 2, 3) AND NOT Slovo > 0", "Pocet IN (3, -2, 1) AND NOT Slovo > 65535"},
      {"Id < 0", "Id < 1"},                                       // every byte of the number changes
      {"Id > +12", "Id > 0012"},                                  // as written, the same numbers
      {"Vaha > 3", "Vaha > 4"},                                   // a real field: a double
      {"Ano = 1", "Ano = 0"},                                     // a Boolean from a number
      {"Ano = 0 AND Id = 1", "Ano = 2 AND Id = 3"},
      {"Pocet > 2.5 AND Id = 1", "Pocet > 2.5 AND Id = 9"},       // a fraction stays in the shape
      {"Nazev = '5' AND Id = 5", "Nazev = '5' AND Id = 6"},       // a text's digits are text
      {"Pocet = Id AND Id = 1", "Pocet = Id AND Id = 2"},
  };
  for (const auto& c : cases) {
    for (const char* second : {c.Second, c.First}) {
      VizerForgetConditionForms();
      VizerConditionToExpression(c.First, fd);
      const TnxCANExpr kept = VizerConditionToExpression(second, fd);
      VizerForgetConditionForms();
      EXPECT_EQ(kept, VizerConditionToExpression(second, fd)) << c.First << " / " << second;
    }
  }
  // A shape converted over other fields is converted for these anew.
  {
    const TjivFields g = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                        TjivField::Make("Pocet", "", jivDouble, 0, fmData, "")});
    Ref<IjivTable> u = Open("Tvary2", g, {TjivIndex::Make("PK", "Id", "", true, true, false, false)});
    ASSERT_TRUE(u);
    auto* vu = dynamic_cast<TjivVizerTable*>(u.get());
    ASSERT_TRUE(vu && vu->EngineCursor());
    TnxFieldsDescriptor* other = vu->EngineCursor()->FieldsDescriptor();
    VizerForgetConditionForms();
    VizerConditionToExpression("Pocet > 3", fd);
    const TnxCANExpr kept = VizerConditionToExpression("Pocet > 4", other);
    VizerForgetConditionForms();
    EXPECT_EQ(kept, VizerConditionToExpression("Pocet > 4", other));
  }
  // Refused texts stay refused after a kept form of another shape.
  VizerConditionToExpression("Pocet > 3", fd);
  EXPECT_THROW(VizerConditionToExpression("Pocet > 3 AND", fd), EjivException);
  EXPECT_THROW(VizerConditionToExpression("Nazev = 3", fd), EjivException);

  for (int i = 1; i <= 12; ++i) {
    TRec rec(t);
    rec.Set("Id", i);
    rec.Set("Pocet", (i * 7) % 12 - 3);
    ASSERT_TRUE(t->RecordAdd(rec.data()));
  }
  for (int lo = -4; lo <= 9; ++lo)
    for (int hi : {lo, lo + 3}) {
      const std::string cond = "(Pocet>=" + std::to_string(lo) + ") and (Pocet<=" + std::to_string(hi) + ")";
      ASSERT_TRUE(t->FilterApply("r", cond)) << cond << ": " << t->LastErrorStr();
      std::vector<int> want, got;
      for (int i = 1; i <= 12; ++i)
        if ((i * 7) % 12 - 3 >= lo && (i * 7) % 12 - 3 <= hi) want.push_back(i);
      TRec r(t);
      t->First();
      while (t->RecordRead(r.data(), false)) {
        got.push_back(r.Get("Id").AsInteger());
        if (!t->Next()) break;
      }
      EXPECT_EQ(got, want) << cond;
    }
}

}  // namespace

namespace {

TEST_P(Vizer4, FileBlobsAndDuplicates) {
  // The folder is the database's own on every route (a server of the tests runs on this machine),
  // so the link is taken; a name outside it is refused by whichever engine owns the folder.
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Foto", "", jivPicture, 0, fmData, "")});
  Ref<IjivTable> t = Open("Fotky", f, {TjivIndex::Make("PK", "Id", "", true, true, false, false)});
  ASSERT_TRUE(t);
  const std::string file = Folder + "/strom.jpg";
  std::ofstream(file, std::ios::binary) << "JPEG-obsah";
  TRec r(t);
  r.Set("Id", 1);
  r.Set("Foto", Ref<IStream>(new TFileLinkStream(file)));
  ASSERT_TRUE(t->RecordAdd(r.data())) << t->LastErrorStr();
  // Batches with a file link go record by record.
  TRec two(t, 2);
  two.Set("Id", 2, 0);
  two.Set("Foto", Ref<IStream>(new TFileLinkStream(file)), 0);
  two.Set("Id", 3, 1);
  two.Set("Foto", VizerStreamOf("vlastní obsah"), 1);
  ASSERT_TRUE(t->RecordsAdd(two.data(), 2)) << t->LastErrorStr();
  ASSERT_TRUE(t->RecordFindF({TjivValue(2)}, r.data(), true));
  EXPECT_EQ(BytesOf(r.Get("Foto")), "JPEG-obsah");
  // A file link outside the database's folder is refused.
  r.Set("Id", 9);
  r.Set("Foto", Ref<IStream>(new TFileLinkStream("/etc/hostname")));
  EXPECT_FALSE(t->RecordAdd(r.data()));
  EXPECT_EQ(t->LastError().Number, jivTblCannotWriteBlob);

  // The duplicate keeps records, BLOBs and identity; a missing file is an error, not an empty BLOB.
  t = nullptr;
  ASSERT_TRUE(Mgr->TableDuplicate("eng", "DATA", "Fotky", "Kopie", "", "")) << Mgr->LastErrorStr();
  Ref<IjivTable> c = Open("Kopie", f, {}, {});
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetRecordCount(), 3);
  TRec rc(c);
  ASSERT_TRUE(c->RecordFindF({TjivValue(3)}, rc.data(), true));
  EXPECT_EQ(BytesOf(rc.Get("Foto")), "vlastní obsah");
  fs::remove(file);
  EXPECT_FALSE(c->RecordFindF({TjivValue(1)}, rc.data(), true));
  EXPECT_EQ(c->LastError().Number, jivTblCannotReadBlob);
  EXPECT_EQ(c->LastError().DbResult, 15440);
  ASSERT_TRUE(Mgr->TableCreate("eng", "DATA", "Jina", "", f, {}, EmptyJivTableInfo, false, ""));
  EXPECT_FALSE(Mgr->TableDuplicate("eng", "DATA", "Kopie", "Jina", "", ""));
  EXPECT_EQ(static_cast<int>(Mgr->LastError().Number), static_cast<int>(jivTblExists)) << Mgr->LastErrorStr();
  EXPECT_TRUE(Mgr->TableExists("eng", "DATA", "Jina"));  // the existing table is left alone
}

// Texts go into engine records unit by unit and come back four units at a time while they are
// ASCII: every length around those steps, letters outside ASCII at each place, a pair of
// surrogates that would be cut in two at the field's end, and texts longer than the reader's
// local buffer must come back as written (cut to the field's size), one by one and in batches.
TEST_P(Vizer4, TextsOfEveryLengthAndLetterComeBackCutToTheirField) {
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Kratky", "", jivUniString, 9, fmData, ""),
                                      TjivField::Make("Dlouhy", "", jivUniString, 300, fmData, ""),
                                      TjivField::Make("Ansi", "", jivAnsiString, 6, fmData, "")});
  Ref<IjivTable> t = Open("Texty", f, {TjivIndex::Make("PK", "Id", "", true, true, false, false)});
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  const std::string tree = "\xF0\x9F\x8C\xB3";  // one letter, two UTF-16 units
  const std::string a200(200, 'a');
  struct TCase {
    std::string Written, Short, Ansi;  // the short field keeps 9 units, the code page one 6 letters
  };
  const TCase cases[] = {
      {"", "", ""},
      {"a", "a", "a"},
      {"abc", "abc", "abc"},
      {"abcd", "abcd", "abcd"},
      {"abcde", "abcde", "abcde"},
      {"abcdefgh", "abcdefgh", "abcdef"},
      {"abcdefghi", "abcdefghi", "abcdef"},
      {"abcdefghijkl", "abcdefghi", "abcdef"},
      {"é", "é", "é"},
      {"abcdéfgh", "abcdéfgh", "abcdéf"},
      {"abcdefgh€", "abcdefgh€", "abcdef"},
      {"abcdefé", "abcdefé", "abcdef"},  // the first letter past the code page's room is its own
      {"abcdeé", "abcdeé", "abcdeé"},
      {"abc" + tree + "d", "abc" + tree + "d", "abc?d"},
      {"abcdefgh" + tree, "abcdefgh", "abcdef"},  // the pair does not fit whole: neither half is kept
      {"Žluťoučký kůň", "Žluťoučký", "Žluťou"},
  };
  const std::size_t n = std::size(cases);
  // The long field: past the reader's local buffer, ASCII alone and with a letter after it.
  auto longText = [&](std::size_t i) { return i % 2 ? a200 + "ř" + cases[i].Written : a200 + cases[i].Written; };
  auto fill = [&](TRec& r, std::size_t i, int at) {
    r.Set("Id", static_cast<int>(i), at);
    r.Set("Kratky", cases[i].Written, at);
    r.Set("Dlouhy", longText(i), at);
    r.Set("Ansi", cases[i].Written, at);
  };
  // The first half one by one, the rest in one batch.
  for (std::size_t i = 0; i < n / 2; ++i) {
    TRec r(t);
    fill(r, i, 0);
    ASSERT_TRUE(t->RecordAdd(r.data())) << t->LastErrorStr();
  }
  {
    TRec batch(t, static_cast<int>(n - n / 2));
    for (std::size_t i = n / 2; i < n; ++i) fill(batch, i, static_cast<int>(i - n / 2));
    ASSERT_TRUE(t->RecordsAdd(batch.data(), static_cast<int>(n - n / 2))) << t->LastErrorStr();
  }
  auto check = [&](TRec& r, int at) {
    const std::size_t i = static_cast<std::size_t>(r.Get("Id", at).AsInteger());
    ASSERT_LT(i, n);
    SCOPED_TRACE(cases[i].Written);
    EXPECT_EQ(r.Get("Kratky", at).AsString(), cases[i].Short);
    EXPECT_EQ(r.Get("Dlouhy", at).AsString(), longText(i));
    EXPECT_EQ(r.Get("Ansi", at).AsString(), cases[i].Ansi);
  };
  // One by one, then in batches of 4 (a batch's buffers read over those of the one before).
  TRec one(t);
  t->First();
  std::size_t seen = 0;
  while (t->RecordRead(one.data(), false)) {
    check(one, 0);
    ++seen;
    if (!t->Next()) break;
  }
  EXPECT_EQ(seen, n);
  TRec four(t, 4);
  t->First();
  seen = 0;
  int got = 0;
  while (t->RecordsRead(four.data(), 4, got, false, rdForward) && got > 0) {
    for (int k = 0; k < got; ++k) check(four, k);
    seen += static_cast<std::size_t>(got);
  }
  EXPECT_EQ(seen, n);
}

// Texts go into code-page fields as one byte a letter straight into the record: Czech letters,
// a letter of three bytes the code page has, letters it has not and malformed sequences (each a
// '?'), ASCII runs of eight bytes and more on either side of a letter and across the field's end,
// in the layer's own fields (a length byte) and in SQL's (ended by a zero byte, which a text's
// own zero byte ends early).
TEST_P(Vizer4, CodePageTextsGoInLetterByLetterCutToTheirField) {
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Sest", "", jivAnsiString, 6, fmData, ""),
                                      TjivField::Make("Ctyricet", "", jivAnsiString, 40, fmData, "")});
  Ref<IjivTable> t = Open("Kody", f, {TjivIndex::Make("PK", "Id", "", true, true, false, false)});
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  ASSERT_TRUE(Mgr->ExecQuery("eng", "DATA", "", "CREATE TABLE KodySql (Id INTEGER, Nazev VARCHAR(6))", 10000))
      << Mgr->LastErrorStr();
  Ref<IjivTable> q = Mgr->TableOpen("eng", "DATA", "KodySql", "");
  ASSERT_TRUE(q) << Mgr->LastErrorStr();
  const std::string a45(45, 'a');
  struct TCase {
    std::string Written, Six, Forty;
  };
  const TCase cases[] = {
      {"", "", ""},
      {"abcdefgh", "abcdef", "abcdefgh"},
      {a45, "aaaaaa", a45.substr(0, 40)},
      {"ěščřžý", "ěščřžý", "ěščřžý"},
      {"ěščřžýáíé", "ěščřžý", "ěščřžýáíé"},
      {"a\xE2\x80\x93" "b", "a\xE2\x80\x93" "b", "a\xE2\x80\x93" "b"},  // an en dash, one byte of the code page
      {"\xC3\xB8\xC3\xA6x", "??x", "??x"},                            // letters the code page has not
      {"\xF0\x9F\x8C\xB3", "?", "?"},
      {"x\xC3", "x?", "x?"},          // a sequence cut short at the end
      {"\xC3(ab", "?(ab", "?(ab"},    // a lead byte without its continuation
      {"\xE2\x82", "?", "?"},
      {"abcdefgžluťoučký kůň úpěl", "abcdef", "abcdefgžluťoučký kůň úpěl"},
      {"ž" + a45, "žaaaaa", "ž" + a45.substr(0, 39)},
      {"abcdefghijklmnopž" + a45, "abcdef", "abcdefghijklmnopž" + a45.substr(0, 23)},
      {"12345678ř12345678ř12345678ř", "123456", "12345678ř12345678ř12345678ř"},
  };
  const int n = static_cast<int>(std::size(cases));
  TRec batch(t, n), sql(q, n);
  for (int i = 0; i < n; ++i) {
    batch.Set("Id", i, i);
    batch.Set("Sest", cases[i].Written, i);
    batch.Set("Ctyricet", cases[i].Written, i);
    sql.Set("Id", i, i);
    sql.Set("Nazev", cases[i].Written, i);
  }
  ASSERT_TRUE(t->RecordsAdd(batch.data(), n)) << t->LastErrorStr();
  ASSERT_TRUE(q->RecordsAdd(sql.data(), n)) << q->LastErrorStr();
  // A zero byte inside a text ends it in SQL's field.
  TRec zero(q);
  zero.Set("Id", n);
  zero.Set("Nazev", TjivValue(std::string("ab\0cd", 5)));
  ASSERT_TRUE(q->RecordAdd(zero.data())) << q->LastErrorStr();
  TRec r(t), s(q);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(t->RecordFindF({TjivValue(i)}, r.data(), true)) << t->LastErrorStr();
    EXPECT_EQ(r.Get("Sest").AsString(), cases[i].Six);
    EXPECT_EQ(r.Get("Ctyricet").AsString(), cases[i].Forty);
  }
  int got = 0, seen = 0;
  TRec back(q, n + 1);
  q->First();
  ASSERT_TRUE(q->RecordsRead(back.data(), n + 1, got, false, rdForward)) << q->LastErrorStr();
  ASSERT_EQ(got, n + 1);
  for (int k = 0; k < got; ++k) {
    const int i = back.Get("Id", k).AsInteger();
    SCOPED_TRACE(i);
    EXPECT_EQ(back.Get("Nazev", k).AsString(), i < n ? cases[i].Six : std::string("ab"));
    ++seen;
  }
  EXPECT_EQ(seen, n + 1);
}

// A BLOB's first piece is read without asking its length, and only one that fills the piece is
// read on: lengths of the piece, one byte either side and several of the larger pieces that
// follow must all read back whole. A BLOB made for a new record is written without being cut
// first, while one that held more before is cut to its new contents. Contents in a memory stream
// are written from where they lie (one standing at its end too), any other stream through the
// piece buffer: both kinds, at every length, read back the same.
TEST_P(Vizer4, BlobsReadBackWholeAroundThePieceSizeAndShrinkOnModify) {
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Data", "", jivBlob, 0, fmData, "")});
  Ref<IjivTable> t = Open("Kusy", f, {TjivIndex::Make("PK", "Id", "", true, true, false, false)});
  ASSERT_TRUE(t);
  const std::size_t first = 61440, piece = 131072;
  const std::size_t lengths[] = {1, first - 1, first, first + 1, first + piece, 2 * piece + 7,
                                 piece - 1, piece, piece + 1};
  constexpr int kOtherStream = 50;  // the records written from a stream that is no memory stream
  TRec r(t);
  for (std::size_t i = 0; i < std::size(lengths); ++i) {
    r.Set("Id", static_cast<int>(i));
    Ref<IStream> mem = VizerStreamOf(Pattern(lengths[i], static_cast<int>(i)));
    std::uint64_t end = 0;
    if (i % 2) mem->Seek(0, STREAM_SEEK_END, &end);
    r.Set("Data", mem);
    ASSERT_TRUE(t->RecordAdd(r.data())) << t->LastErrorStr();
    r.Set("Id", kOtherStream + static_cast<int>(i));
    r.Set("Data", Ref<IStream>(new TStreamAdapter2(new TPatternStream(lengths[i], static_cast<int>(i)),
                                                   TStreamOwnership::soOwned)));
    ASSERT_TRUE(t->RecordAdd(r.data())) << t->LastErrorStr();
  }
  for (std::size_t i = 0; i < std::size(lengths); ++i)
    for (const int id : {static_cast<int>(i), kOtherStream + static_cast<int>(i)}) {
      SCOPED_TRACE(testing::Message() << lengths[i] << " id " << id);
      ASSERT_TRUE(t->RecordFindF({TjivValue(id)}, r.data(), true)) << t->LastErrorStr();
      const std::string got = BytesOf(r.Get("Data"));
      EXPECT_EQ(got.size(), lengths[i]);
      EXPECT_TRUE(got == Pattern(lengths[i], static_cast<int>(i)));  // not printed: hundreds of KB
    }
  // Shorter contents replace longer ones whole: nothing of the old tail stays behind.
  ASSERT_TRUE(t->RecordFindF({TjivValue(5)}, r.data(), true));
  r.Set("Data", VizerStreamOf("krátký"));
  ASSERT_TRUE(t->RecordModify(r.data(), true)) << t->LastErrorStr();
  ASSERT_TRUE(t->RecordFindF({TjivValue(5)}, r.data(), true));
  EXPECT_EQ(BytesOf(r.Get("Data")), "krátký");

  // Over a connection every engine call is a round trip: adding a record with a short BLOB is
  // the transaction's start, the BLOB's creation and contents, the record and the commit, and
  // reading it back the record and one piece of its BLOB.
  auto* vs = dynamic_cast<TjivVizerSession*>(Session.get());
  ASSERT_TRUE(vs);
  auto* remote = dynamic_cast<TnxRemoteSession*>(vs->GetEngineSession());
  if (!remote) return;  // embedded: no messages to count
  TnxTransportStats& stats = remote->RemoteEngine()->Transport()->Stats;
  r.Set("Id", 100);
  r.Set("Data", VizerStreamOf("poznámka"));
  std::int64_t before = stats.MessagesSent.load();
  ASSERT_TRUE(t->RecordAdd(r.data())) << t->LastErrorStr();
  EXPECT_EQ(stats.MessagesSent.load() - before, 5);
  before = stats.MessagesSent.load();
  TRec back(t);
  ASSERT_TRUE(t->RecordRead(back.data(), true)) << t->LastErrorStr();
  EXPECT_EQ(stats.MessagesSent.load() - before, 2);
  EXPECT_EQ(BytesOf(back.Get("Data")), "poznámka");
}

// A BLOB rewritten with contents of its own length is written over where it stands: written
// again as it was, it leaves every block of the table but block 0 (the commit's number) as it
// was on disk, the last heap block with room at its end included, where a BLOB cut first was
// placed anew at that end. Contents of another length, new contents of the same length and a
// file link (which cannot be written over) still replace what the BLOB held. Over a connection
// such a change goes in one request, which writes over BLOBs of the same length on the server.
TEST_P(Vizer4, BlobOfItsOwnLengthIsWrittenOverWhereItStands) {
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Data", "", jivBlob, 0, fmData, "")});
  Ref<IjivTable> t = Open("Tvary", f, {TjivIndex::Make("PK", "Id", "", true, true, false, false)});
  ASSERT_TRUE(t);
  constexpr int kRecords = 24;
  const auto contents = [](int Id) { return Pattern(20 + Id % 3, Id); };
  TRec r(t);
  for (int id = 1; id <= kRecords; ++id) {
    r.Set("Id", id);
    r.Set("Data", VizerStreamOf(contents(id)));
    ASSERT_TRUE(t->RecordAdd(r.data())) << t->LastErrorStr();
  }
  // The table's file, under the database's folder on every route (the server's keeps it below).
  std::string file;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(Folder))
    if (e.path().stem() == "Tvary") file = e.path().string();
  ASSERT_FALSE(file.empty());
  const auto blocksPastZero = [&] {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.size() > 8192 ? bytes.substr(8192) : std::string();
  };
  const std::string before = blocksPastZero();
  ASSERT_FALSE(before.empty());
  for (int id = 1; id <= kRecords; ++id) {
    ASSERT_TRUE(t->RecordFindF({TjivValue(id)}, r.data(), true)) << t->LastErrorStr();
    r.Set("Data", VizerStreamOf(contents(id)));
    ASSERT_TRUE(t->RecordModify(r.data(), true)) << t->LastErrorStr();
  }
  EXPECT_TRUE(blocksPastZero() == before);  // not printed: the table's blocks

  const std::string link = Folder + "/tvar.bin";
  std::ofstream(link, std::ios::binary) << contents(4);
  struct TCase {
    int Id;
    Ref<IStream> Data;
    std::string Expected;
  };
  const TCase cases[] = {
      {1, VizerStreamOf(Pattern(20, 99)), Pattern(20, 99)},  // the same length, other bytes
      {2, VizerStreamOf(Pattern(9, 98)), Pattern(9, 98)},    // shorter
      {3, VizerStreamOf(Pattern(400, 97)), Pattern(400, 97)},  // longer
      {4, Ref<IStream>(new TFileLinkStream(link)), contents(4)},
  };
  for (const TCase& c : cases) {
    ASSERT_TRUE(t->RecordFindF({TjivValue(c.Id)}, r.data(), true)) << t->LastErrorStr();
    r.Set("Data", c.Data);
    ASSERT_TRUE(t->RecordModify(r.data(), true)) << c.Id << " " << t->LastErrorStr();
  }
  // Record 4 holds the link now: contents of the linked file's length replace it.
  ASSERT_TRUE(t->RecordFindF({TjivValue(4)}, r.data(), true));
  EXPECT_EQ(BytesOf(r.Get("Data")), contents(4));
  r.Set("Data", VizerStreamOf(Pattern(contents(4).size(), 96)));
  ASSERT_TRUE(t->RecordModify(r.data(), true)) << t->LastErrorStr();
  fs::remove(link);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Id);
    ASSERT_TRUE(t->RecordFindF({TjivValue(c.Id)}, r.data(), true)) << t->LastErrorStr();
    EXPECT_EQ(BytesOf(r.Get("Data")), c.Id == 4 ? Pattern(contents(4).size(), 96) : c.Expected);
  }
  for (int id = 5; id <= kRecords; ++id) {
    ASSERT_TRUE(t->RecordFindF({TjivValue(id)}, r.data(), true));
    EXPECT_EQ(BytesOf(r.Get("Data")), contents(id)) << id;
  }
}

// Key searches of many records find what a search of each finds, in order, a missing key among
// them, with their BLOBs or without; over a connection in one request. The cursor stands on the
// last record found, as after the last search.
TEST_P(Vizer4, ManyKeySearchesFindWhatEachSearchFindsInOneRequest) {
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Data", "", jivBlob, 0, fmData, ""),
                                      TjivField::Make("Pozn", "", jivAnsiString, 20, fmData, "")});
  Ref<IjivTable> t = Open("M", f, {TjivIndex::Make("PK", "Id", "", true, true, false, false)});
  ASSERT_TRUE(t);
  auto* many = dynamic_cast<IjivVizerTable*>(t.get());
  ASSERT_TRUE(many);
  {
    TRec r(t);
    for (int id : {1, 2, 3}) {
      r.Set("Id", id);
      // Record 2 has no BLOB; record 3's is longer than a first piece.
      if (id != 2) r.Set("Data", VizerStreamOf(Pattern(id == 3 ? 70000 : 10, id)));
      r.Set("Pozn", std::string("p") + std::to_string(id));
      ASSERT_TRUE(t->RecordAdd(r.data())) << t->LastErrorStr();
    }
  }
  const auto text = [](TRec& R, int I, bool WithBlobs) {
    return R.Get("Id", I).AsString() + "|" + R.Get("Pozn", I).AsString() +
           (WithBlobs ? "|" + BytesOf(R.Get("Data", I)) : "");
  };
  auto* vs = dynamic_cast<TjivVizerSession*>(Session.get());
  auto* remote = vs ? dynamic_cast<TnxRemoteSession*>(vs->GetEngineSession()) : nullptr;
  const int wanted[] = {3, 7, 1, 2};
  for (const bool withBlobs : {true, false}) {
    SCOPED_TRACE(withBlobs ? "with BLOBs" : "without BLOBs");
    std::vector<std::string> each;
    for (int id : wanted) {
      TRec one(t);
      one.Set("Id", id);
      each.push_back(t->RecordFind(one.data(), withBlobs, 1) ? text(one, 0, withBlobs) : "-");
    }
    TRec recs(t, static_cast<int>(std::size(wanted)));
    std::vector<void*> ptrs;
    for (std::size_t i = 0; i < std::size(wanted); ++i) {
      recs.Set("Id", wanted[i], static_cast<int>(i));
      ptrs.push_back(recs.At(static_cast<int>(i)));
    }
    std::vector<bool> found;
    const std::int64_t before = remote ? remote->RemoteEngine()->Transport()->Stats.MessagesSent.load() : 0;
    ASSERT_TRUE(many->RecordsFind(ptrs, withBlobs, 1, found)) << t->LastErrorStr();
    if (remote) {
      EXPECT_EQ(remote->RemoteEngine()->Transport()->Stats.MessagesSent.load() - before, 1);
    }
    ASSERT_EQ(found.size(), std::size(wanted));
    for (std::size_t i = 0; i < std::size(wanted); ++i) {
      SCOPED_TRACE(wanted[i]);
      EXPECT_EQ(found[i] ? text(recs, static_cast<int>(i), withBlobs) : std::string("-"), each[i]);
    }
    TRec back(t);
    ASSERT_TRUE(t->RecordRead(back.data(), false)) << t->LastErrorStr();
    EXPECT_EQ(back.Get("Id").AsInteger(), 2) << "the cursor stands on the last record found";
  }
}

// A change of the record a key search just found is written without reading it again, and only
// then: a cursor moved since, another client's deletion and the lock the caller holds are met as
// before.
TEST_P(Vizer4, AChangeOfTheRecordJustFoundIsWrittenWithoutASecondRead) {
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Data", "", jivBlob, 0, fmData, ""),
                                      TjivField::Make("Pozn", "", jivAnsiString, 20, fmData, "")});
  const TjivIndices pk = {TjivIndex::Make("PK", "Id", "", true, true, false, false)};
  Ref<IjivTable> t = Open("Z", f, pk);
  ASSERT_TRUE(t);
  TRec r(t);
  for (int id : {1, 2, 3}) {
    r.Set("Id", id);
    r.Set("Data", VizerStreamOf("obsah " + std::to_string(id)));
    r.Set("Pozn", std::string("p") + std::to_string(id));
    ASSERT_TRUE(t->RecordAdd(r.data())) << t->LastErrorStr();
  }
  auto stored = [&](int id) {
    TRec back(t);
    if (!t->RecordFindF({TjivValue(id)}, back.data(), true)) return std::string("-");
    return back.Get("Pozn").AsString() + "|" + BytesOf(back.Get("Data"));
  };
  auto* vs = dynamic_cast<TjivVizerSession*>(Session.get());
  auto* remote = vs ? dynamic_cast<TnxRemoteSession*>(vs->GetEngineSession()) : nullptr;
  TnxTransportStats* stats = remote ? &remote->RemoteEngine()->Transport()->Stats : nullptr;

  // Found and changed at once: after the search one request carries the record with the new
  // contents of its BLOB (once the transaction's start, the BLOB's truncation and contents, the
  // record and the commit); no read of the record and no question for a lock.
  ASSERT_TRUE(t->RecordFindF({TjivValue(1)}, r.data(), false));
  r.Set("Data", VizerStreamOf("nový obsah 1"));
  r.Set("Pozn", std::string("q1"));
  const std::int64_t before = stats ? stats->MessagesSent.load() : 0;
  ASSERT_TRUE(t->RecordModify(r.data(), true)) << t->LastErrorStr();
  if (stats) {
    EXPECT_EQ(stats->MessagesSent.load() - before, 1);
  }
  EXPECT_EQ(stored(1), "q1|nový obsah 1");
  EXPECT_EQ(stored(2), "p2|obsah 2");

  // The cursor moved after the search: the record it stands on now is read and changed, with
  // its own BLOB (the one found first keeps its own).
  ASSERT_TRUE(t->RecordFindF({TjivValue(1)}, r.data(), false));
  ASSERT_TRUE(t->Next());
  r.Set("Id", 2);
  r.Set("Data", VizerStreamOf("nový obsah 2"));
  r.Set("Pozn", std::string("q2"));
  ASSERT_TRUE(t->RecordModify(r.data(), true)) << t->LastErrorStr();
  EXPECT_EQ(stored(1), "q1|nový obsah 1");
  EXPECT_EQ(stored(2), "q2|nový obsah 2");

  // The record locked by this cursor stays locked through the change, and goes with the release.
  Ref<IjivTable> other = Open("Z", {}, {}, {});
  ASSERT_TRUE(other);
  ASSERT_TRUE(t->RecordFindF({TjivValue(3)}, r.data(), false));
  ASSERT_TRUE(t->RecordLockAcquire()) << t->LastErrorStr();
  r.Set("Pozn", std::string("q3"));
  ASSERT_TRUE(t->RecordModify(r.data(), false)) << t->LastErrorStr();
  EXPECT_EQ(t->RecordIsLocked(), ltYesByUs);
  other->ActivatePrimaryIndex();
  TRec o(other);
  ASSERT_TRUE(other->RecordFindF({TjivValue(3)}, o.data(), false));
  EXPECT_EQ(other->RecordIsLocked(), ltYesByAnother);
  o.Set("Pozn", std::string("cizí"));
  EXPECT_FALSE(other->RecordModify(o.data(), false));
  ASSERT_TRUE(t->RecordLockRelease());
  ASSERT_TRUE(t->RecordFindF({TjivValue(3)}, r.data(), false));
  ASSERT_TRUE(t->RecordModify(r.data(), false)) << t->LastErrorStr();
  EXPECT_EQ(other->RecordIsLocked(), ltNotAtAll);
  EXPECT_EQ(stored(3), "q3|obsah 3");
  other = nullptr;

  // Another client deletes the record between the search and the change: the change is refused
  // and brings nothing back.
  if (!remote) return;  // embedded: a second engine cannot share the folder
  auto mgr2 = MakeRef<TjivManager>();
  TjivSessionConfig cfg;
  cfg.Name = "eng";
  Server.Fill(cfg);
  ASSERT_TRUE(mgr2->SessionAdd(cfg));
  Ref<IjivSession> s2 = mgr2->SessionOpen("eng");
  ASSERT_TRUE(s2) << mgr2->LastErrorStr();
  ASSERT_TRUE(s2->DatabaseExists("DATA") || Server.MakeDatabase(s2, Folder));
  Ref<IjivTable> t2 = mgr2->TableOpen("eng", "DATA", "Z", "", {}, {}, EmptyJivTableInfo, {}, nullptr, nullptr);
  ASSERT_TRUE(t2) << mgr2->LastErrorStr();
  t2->ActivatePrimaryIndex();
  TRec d(t2);
  ASSERT_TRUE(t->RecordFindF({TjivValue(1)}, r.data(), false));
  ASSERT_TRUE(t2->RecordFindF({TjivValue(1)}, d.data(), false));
  ASSERT_TRUE(t2->RecordDelete()) << t2->LastErrorStr();
  r.Set("Data", VizerStreamOf("vzkříšený"));
  EXPECT_FALSE(t->RecordModify(r.data(), true));
  EXPECT_EQ(stored(1), "-");
  EXPECT_EQ(stored(2), "q2|nový obsah 2");
  t2 = nullptr;
  s2 = nullptr;
  mgr2 = nullptr;
}

// Changes of many records found by their keys leave the tables as a search and a change of each
// leaves them, with the same error for each record (a change of a record without a BLOB, one
// whose key finds nothing, new contents of every length); a change that frees a BLOB ends the
// answers and the caller makes it itself. Over a connection one request until that change; the
// embedded engine has none of it.
TEST_P(Vizer4, ChangesOfManyRecordsFoundByTheirKeysLeaveWhatEachSearchAndChangeLeaves) {
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Data", "", jivBlob, 0, fmData, ""),
                                      TjivField::Make("Pozn", "", jivAnsiString, 20, fmData, "")});
  const TjivIndices pk = {TjivIndex::Make("PK", "Id", "", true, true, false, false)};
  Ref<IjivTable> each = Open("KA", f, pk), many = Open("KB", f, pk);
  ASSERT_TRUE(each && many);
  for (const Ref<IjivTable>& t : {each, many}) {
    TRec r(t);
    for (int id = 1; id <= 5; ++id) {
      r.Set("Id", id);
      r.Set("Data", id == 2 ? Ref<IStream>() : VizerStreamOf(Pattern(100 * id, id)));
      r.Set("Pozn", std::string("p") + std::to_string(id));
      ASSERT_TRUE(t->RecordAdd(r.data())) << t->LastErrorStr();
    }
    t->ActivatePrimaryIndex();
  }
  struct TChange {
    int Id;
    std::size_t Len;  // new contents, none for 0
    const char* Why;
  };
  const TChange changes[] = {{1, 100, "contents of the BLOB's length"}, {9, 10, "a key that finds nothing"},
                             {3, 20, "shorter contents"},               {2, 0, "no BLOB held, none brought"},
                             {4, 7000, "longer contents"},              {5, 0, "the BLOB freed"},
                             {1, 50, "the first again, after the change made apart"}};
  const auto fill = [&](TRec& R, int I, const TChange& C) {
    R.Set("Id", C.Id, I);
    R.Set("Data", C.Len ? VizerStreamOf(Pattern(C.Len, C.Id + 10)) : Ref<IStream>(), I);
    R.Set("Pozn", std::string("z") + std::to_string(C.Id), I);
  };
  std::vector<TjivErrorNumber> one;
  for (const TChange& c : changes) {
    TRec r(each);
    r.Set("Id", c.Id);
    if (!each->RecordFind(r.data(), false, 1)) {
      one.push_back(each->LastError().Number);
      continue;
    }
    fill(r, 0, c);
    one.push_back(each->RecordModify(r.data(), true) ? jivNone : each->LastError().Number);
  }
  auto* batch = dynamic_cast<IjivVizerTable*>(many.get());
  ASSERT_TRUE(batch);
  auto* vs = dynamic_cast<TjivVizerSession*>(Session.get());
  auto* remote = vs ? dynamic_cast<TnxRemoteSession*>(vs->GetEngineSession()) : nullptr;
  TRec recs(many, static_cast<int>(std::size(changes)));
  std::vector<const void*> ptrs;
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    fill(recs, static_cast<int>(i), changes[i]);
    ptrs.push_back(recs.At(static_cast<int>(i)));
  }
  std::vector<TJivError> errors;
  const std::int64_t before = remote ? remote->RemoteEngine()->Transport()->Stats.MessagesSent.load() : 0;
  const bool done = batch->RecordsModifyForKeys(ptrs, true, 1, errors);
  if (!remote) {
    EXPECT_FALSE(done);
    EXPECT_EQ(many->LastError().Number, jivNotImplemented);
    EXPECT_TRUE(errors.empty());
    return;
  }
  ASSERT_TRUE(done) << many->LastErrorStr();
  EXPECT_EQ(remote->RemoteEngine()->Transport()->Stats.MessagesSent.load() - before, 1);
  ASSERT_EQ(errors.size(), 5u) << "the answers end before the change that frees a BLOB";
  std::vector<TjivErrorNumber> got;
  for (const TJivError& e : errors) got.push_back(e.Number);
  // The caller changes that one itself, and asks again for the rest.
  {
    TRec r(many);
    r.Set("Id", 5);
    ASSERT_TRUE(many->RecordFind(r.data(), false, 1));
    fill(r, 0, changes[5]);
    got.push_back(many->RecordModify(r.data(), true) ? jivNone : many->LastError().Number);
  }
  ASSERT_TRUE(batch->RecordsModifyForKeys({ptrs.back()}, true, 1, errors)) << many->LastErrorStr();
  ASSERT_EQ(errors.size(), 1u);
  got.push_back(errors[0].Number);
  ASSERT_EQ(got.size(), one.size());
  for (std::size_t i = 0; i < one.size(); ++i) EXPECT_EQ(got[i], one[i]) << changes[i].Why;
  EXPECT_EQ(one[1], jivTblNoRecord);
  const auto stored = [](const Ref<IjivTable>& t, int id) {
    TRec back(t);
    if (!t->RecordFindF({TjivValue(id)}, back.data(), true)) return std::string("-");
    return back.Get("Pozn").AsString() + "|" + BytesOf(back.Get("Data"));
  };
  for (int id = 1; id <= 5; ++id) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(stored(many, id) == stored(each, id));
  }
  EXPECT_EQ(stored(many, 1), "z1|" + Pattern(50, 11));
  EXPECT_EQ(stored(many, 5), "z5|<no stream>");
}

// Changes of many records in one request, some carrying nulls where others carry values (and the
// first record of the request of either kind): each record is stored as its own change stores it,
// nulls over values and values over nulls, texts of every length over longer and shorter ones.
TEST_P(Vizer4, ChangesOfManyRecordsStoreNullsAndValuesAsEachChange) {
  const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Den", "", jivDate, 0, fmData, ""),
                                      TjivField::Make("Cas", "", jivDateTime, 0, fmData, ""),
                                      TjivField::Make("Jmeno", "", jivAnsiString, 20, fmData, ""),
                                      TjivField::Make("Nazev", "", jivUniString, 20, fmData, ""),
                                      TjivField::Make("Pocet", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Mira", "", jivDouble, 0, fmData, "")});
  const TjivIndices pk = {TjivIndex::Make("PK", "Id", "", true, true, false, false)};
  const auto fill = [](TRec& R, int I, int Id, bool Values, const std::string& Text) {
    R.Set("Id", Id, I);
    R.Set("Den", Values ? TjivValue::FromDate(46000 + Id) : TjivValue::Null(), I);
    R.Set("Cas", Values ? TjivValue::FromDate(46000.25 + Id) : TjivValue::Null(), I);
    R.Set("Jmeno", Values ? TjivValue(Text) : TjivValue::Null(), I);
    R.Set("Nazev", Values ? TjivValue(Text + " ř") : TjivValue::Null(), I);
    R.Set("Pocet", Values ? TjivValue(Id * 7) : TjivValue::Null(), I);
    R.Set("Mira", Values ? TjivValue(Id * 0.5) : TjivValue::Null(), I);
  };
  // The stored records: odd ones with values and long texts, even ones null.
  Ref<IjivTable> each = Open("NA", f, pk), many = Open("NB", f, pk);
  ASSERT_TRUE(each && many);
  for (const Ref<IjivTable>& t : {each, many}) {
    TRec r(t);
    for (int id = 1; id <= 6; ++id) {
      fill(r, 0, id, id % 2 == 1, "dlouhý text záznamu");
      ASSERT_TRUE(t->RecordAdd(r.data())) << t->LastErrorStr();
    }
    t->ActivatePrimaryIndex();
  }
  struct TChange {
    int Id;
    bool Values;
    const char* Text;
  };
  // The first change carries nulls only, the next values, then each kind over each kind.
  const TChange changes[] = {{1, false, ""}, {2, true, "lípa"}, {3, true, "x"},
                             {4, false, ""}, {5, false, ""},    {6, true, "jasan ztepilý"}};
  for (const TChange& c : changes) {
    TRec r(each);
    r.Set("Id", c.Id);
    ASSERT_TRUE(each->RecordFind(r.data(), false, 1));
    fill(r, 0, c.Id, c.Values, c.Text);
    ASSERT_TRUE(each->RecordModify(r.data(), true)) << each->LastErrorStr();
  }
  auto* batch = dynamic_cast<IjivVizerTable*>(many.get());
  ASSERT_TRUE(batch);
  TRec recs(many, static_cast<int>(std::size(changes)));
  std::vector<const void*> ptrs;
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    fill(recs, static_cast<int>(i), changes[i].Id, changes[i].Values, changes[i].Text);
    ptrs.push_back(recs.At(static_cast<int>(i)));
  }
  std::vector<TJivError> errors;
  if (!batch->RecordsModifyForKeys(ptrs, true, 1, errors)) {
    // The embedded engine has no such request.
    EXPECT_EQ(many->LastError().Number, jivNotImplemented);
    return;
  }
  ASSERT_EQ(errors.size(), std::size(changes));
  for (const TJivError& e : errors) EXPECT_EQ(e.Number, jivNone);
  const auto stored = [](const Ref<IjivTable>& t, int id) {
    TRec back(t);
    if (!t->RecordFindF({TjivValue(id)}, back.data(), true)) return std::string("-");
    std::string out;
    for (const char* n : {"Den", "Cas", "Jmeno", "Nazev", "Pocet", "Mira"}) {
      const TjivValue v = back.Get(n);
      out += std::string(n) + "=" + (v.IsNull() ? std::string("null") : v.AsString()) + " ";
    }
    return out;
  };
  for (int id = 1; id <= 6; ++id) EXPECT_EQ(stored(many, id), stored(each, id)) << id;
  // The values under the nulls are gone (a null reads as the type's empty value).
  EXPECT_EQ(stored(many, 1), "Den=30.12.1899 Cas=30.12.1899 Jmeno= Nazev= Pocet=0 Mira=0 ");
  EXPECT_NE(stored(many, 6).find("Nazev=jasan ztepilý ř"), std::string::npos) << stored(many, 6);
}

// The table's change count, by which a reader keeps what it read: it stays over reads of every
// kind and moves with every change of the table, the table's own, another cursor's of this
// program (embedded) and another client's (over a connection).
TEST_P(Vizer4, TheChangeCountStaysOverReadsAndMovesWithEveryChange) {
  Ref<IjivTable> t = Open("Stromy", TreeFields(), TreeIndices());
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  AddTree(t, 1, "lípa", 3);
  AddTree(t, 2, "dub", 5);
  Ref<IjivVizerTable> vt = QueryInterface<IjivVizerTable>(t);
  ASSERT_TRUE(vt);
  const auto count = [&] {
    std::uint64_t c = 0;
    EXPECT_TRUE(vt->TableChangeCount(c));
    return c;
  };

  // The writer: a second table of the same session on the embedded engine (a second engine
  // cannot share the folder), another client's session over a connection.
  Ref<TjivManager> mgr2;
  Ref<IjivSession> s2;
  Ref<IjivTable> other;
  if (Embedded()) {
    other = Open("Stromy", TreeFields(), TreeIndices());
  } else {
    mgr2 = MakeRef<TjivManager>();
    TjivSessionConfig cfg;
    cfg.Name = "eng";
    Server.Fill(cfg);
    ASSERT_TRUE(mgr2->SessionAdd(cfg));
    s2 = mgr2->SessionOpen("eng");
    ASSERT_TRUE(s2) << mgr2->LastErrorStr();
    other = mgr2->TableOpen("eng", "DATA", "Stromy", "", {}, {}, EmptyJivTableInfo, {}, nullptr, nullptr);
  }
  ASSERT_TRUE(other);
  other->ActivatePrimaryIndex();

  std::uint64_t before = count();
  {
    SCOPED_TRACE("reads");
    EXPECT_EQ(Ids(t), (std::vector<int>{1, 2}));
    TRec r(t);
    EXPECT_TRUE(t->RecordFindF({TjivValue(2)}, r.data(), false));
    EXPECT_EQ(t->GetRecordCount(), 2);
    EXPECT_EQ(Ids(other), (std::vector<int>{1, 2}));
    Ref<IStreamAdapter> st = NewMemoryIStream();
    t->TableStreamRead("Nastaveni", st);
    EXPECT_EQ(count(), before);
  }

  struct TCase {
    const char* Name;
    std::function<void()> Change;
  } cases[] = {
      {"another's added record", [&] { AddTree(other, 3, "javor", 7); }},
      {"another's changed record",
       [&] {
         TRec r(other);
         ASSERT_TRUE(other->RecordFindF({TjivValue(1)}, r.data(), false));
         r.Set("Vyska", 4.5);
         ASSERT_TRUE(other->RecordModify(r.data(), false)) << other->LastErrorStr();
       }},
      {"another's deleted record",
       [&] {
         ASSERT_TRUE(other->SeekF({TjivValue(2)}, true));
         ASSERT_TRUE(other->RecordDelete()) << other->LastErrorStr();
       }},
      {"another's table stream", [&] { ASSERT_TRUE(other->TableStreamWrite("Nastaveni", VizerStreamOf("a=1"))); }},
      {"the table's own record", [&] { AddTree(t, 4, "buk", 9); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Change();
    const std::uint64_t after = count();
    EXPECT_NE(after, before);
    // Reading what changed moves nothing.
    Ids(t);
    EXPECT_EQ(count(), after);
    before = after;
  }
  EXPECT_EQ(Ids(t), (std::vector<int>{1, 3, 4}));

  other = nullptr;
  s2 = nullptr;
  mgr2 = nullptr;
  t->Close();
  std::uint64_t c = 7;
  EXPECT_FALSE(vt->TableChangeCount(c));
  EXPECT_EQ(c, 0u);
}

INSTANTIATE_TEST_SUITE_P(Routes, Vizer4, ::testing::ValuesIn(kVizerRoutes), VizerRouteName);

}  // namespace

// A database opened for a question about it alone (whether a table exists, the tables it holds, a
// transaction) while none of its tables is open stays open no longer than an idle table: the
// embedded engine keeps the folder's files from other programs while it has the folder open (here
// another manager with an engine of its own on the same folder). One in a transaction, or held by
// a caller, stays until that ends; the other program's refused opens leave nothing behind.
TEST_P(Vizer4, ADatabaseNothingUsesLetsItsFilesGo) {
  if (!Embedded()) GTEST_SKIP() << "the embedded engine's files";
  qttest::EnsureApp();
  struct TBack {
    unsigned I = JivDatabaseIdleInterval();
    ~TBack() { SetJivDatabaseIdleInterval(I); }
  } back;
  SetJivDatabaseIdleInterval(50);
  {
    Ref<IjivTable> t = Open("Stromy", TreeFields(), TreeIndices());
    ASSERT_TRUE(t) << Mgr->LastErrorStr();
    AddTree(t, 1, "lípa", 3);
    AddTree(t, 2, "dub", 5);
    t->Close();
  }
  auto other = MakeRef<TjivManager>();
  TjivSessionConfig cfg;
  cfg.Name = "jiny";
  Server.Fill(cfg);
  ASSERT_TRUE(other->SessionAdd(cfg));
  ASSERT_TRUE(other->SessionOpen("jiny")) << other->LastErrorStr();
  // The rows the other program reads, -1 while it cannot open the table.
  const auto otherReads = [&] {
    Ref<IjivTable> t = other->TableOpen("jiny", Folder, "Stromy", "", {}, {}, EmptyJivTableInfo, {}, nullptr, nullptr);
    return t ? static_cast<int>(Ids(t).size()) : -1;
  };
  auto* session = dynamic_cast<TjivSession*>(Session.get());
  ASSERT_NE(session, nullptr);
  const auto released = [&] { return qttest::RunUntil([&] { return otherReads() == 2; }); };
  ASSERT_TRUE(released()) << other->LastErrorStr();

  struct TCase {
    const char* Name;
    std::function<void()> Ask;
  } cases[] = {
      {"whether a table exists", [&] { EXPECT_TRUE(Mgr->TableExists("eng", "DATA", "Stromy")); }},
      {"the folder's tables",
       [&] {
         TStringList list;
         Mgr->TableList("eng", "DATA", list);
         EXPECT_EQ(list.Count(), 1);
       }},
      {"a transaction begun and ended",
       [&] {
         ASSERT_TRUE(Db()->TransactionStart(false)) << Db()->LastErrorStr();
         // Nothing holds the database but its transaction: it stays for the commit.
         session->CloseUnusedDatabases();
         EXPECT_TRUE(Db()->TransactionInProgress());
         EXPECT_TRUE(Db()->TransactionCommit()) << Db()->LastErrorStr();
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Ask();
    EXPECT_EQ(otherReads(), -1) << "the database is not open";
    EXPECT_TRUE(session->UnusedDatabasesClosePending());
    EXPECT_TRUE(released()) << other->LastErrorStr();
    EXPECT_EQ(session->OpenDatabaseCount(), 0);
  }

  // A caller that holds the database keeps it open until it lets it go.
  Ref<IjivDatabase> held = Db();
  session->CloseUnusedDatabases();
  EXPECT_EQ(otherReads(), -1);
  held = nullptr;
  EXPECT_TRUE(released()) << other->LastErrorStr();
  // The program opens and writes the table again, whatever the other program was refused.
  Ref<IjivTable> t = Open("Stromy", TreeFields(), TreeIndices());
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  AddTree(t, 3, "javor", 1);
  EXPECT_EQ(Ids(t), (std::vector<int>{1, 2, 3}));
  t = nullptr;
  other = nullptr;
}
