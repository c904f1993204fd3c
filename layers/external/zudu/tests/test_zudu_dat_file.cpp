// The action register on the embedded engine: its cached number list as stored and as rebuilt,
// the free number, the reads by number and by evidence number, writes and deletes.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/external/zudu/R_ZuduActions.h"
#include "layers/external/zudu/S_ZuduDatFile.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

std::vector<std::uint8_t> Bytes(std::initializer_list<std::int64_t> Words) {
  std::vector<std::uint8_t> out;
  for (std::int64_t w : Words)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(w) >> (8 * i)));
  return out;
}

TEST(ZuduActionsStream, WritesCountAndNumbersLittleEndianAndReadsThemBack) {
  const TZuduActionList cases[] = {{}, {1}, {1, 2, 7, 100000}, {-5, 0, 0x7fffffff}};
  for (const TZuduActionList& list : cases) {
    const std::vector<std::uint8_t> bytes = EncodeZuduActions(list);
    ASSERT_EQ(bytes.size(), 4 + 4 * list.size());
    std::vector<std::int64_t> words{static_cast<std::int64_t>(list.size())};
    for (std::int32_t a : list) words.push_back(a);
    std::vector<std::uint8_t> expected;
    for (std::int64_t w : words) {
      const std::vector<std::uint8_t> b = Bytes({w});
      expected.insert(expected.end(), b.begin(), b.end());
    }
    EXPECT_EQ(bytes, expected);
    TZuduActionList back{99};
    EXPECT_TRUE(DecodeZuduActions(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back, list);
  }
}

TEST(ZuduActionsStream, CountsAreBoundedByTheData) {
  struct TCase {
    const char* What;
    std::vector<std::uint8_t> Data;
    bool Ok;
    TZuduActionList List;
  };
  std::vector<std::uint8_t> trailing = Bytes({1, 42});
  trailing.push_back(0xAB);
  std::vector<std::uint8_t> cut = Bytes({2, 5});
  cut.push_back(6);
  const TCase cases[] = {
      {"no stream data is the empty list", {}, true, {}},
      {"a count alone of zero", Bytes({0}), true, {}},
      {"a broken count", {1, 0}, false, {}},
      {"a negative count", Bytes({-1, 3}), false, {}},
      {"a count beyond the data", Bytes({0x7fffffff, 1, 2}), false, {}},
      {"one number too few", Bytes({3, 1, 2}), false, {}},
      {"the last number cut short", cut, false, {}},
      {"bytes after the numbers are left", trailing, true, {42}},
  };
  for (const TCase& c : cases) {
    TZuduActionList list{7, 8};
    EXPECT_EQ(DecodeZuduActions(c.Data.data(), c.Data.size(), list), c.Ok) << c.What;
    EXPECT_EQ(list, c.List) << c.What;
  }
}

class ZuduDatFile : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
  }
  void TearDown() override {
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  Ref<IZuduDatFile> Make() {
    TJivError e;
    Ref<IZuduDatFile> f = TZuduDatFile::Open("DATA", ZuduDatTable, true, e);
    EXPECT_TRUE(f) << e.ToString();
    return f;
  }
  static TZuduDatRec Rec(std::int32_t Id, const std::string& Ec, const std::string& Nazev) {
    TZuduDatRec r;
    r.Id = Id;
    r.Ec = Ec;
    r.Nazev = Nazev;
    r.Rok = 2026;
    r.Rect = {{1000, 2000}, {3000, 4000}};
    r.Investor = "Město Žďár";
    r.Poznamka = std::string(300, 'x') + "ěščřžýáíé";
    r.DatumPrevzeti = 46000;
    r.Historie.CreationUser = 2;
    return r;
  }
};

TEST_F(ZuduDatFile, AnEmptyTableStartsAtOneWithAnEmptyStoredList) {
  Ref<IZuduDatFile> f = Make();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->LastFreeNumber(), 1);
  EXPECT_TRUE(f->Actions().empty());
  auto* t = dynamic_cast<TZuduDatFile*>(f.get());
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->StoredActions().empty());
  // The first number after a write and a delete of the only action is free again.
  ASSERT_TRUE(f->RecordWrite(Rec(1, "A", "Jedna")));
  EXPECT_EQ(f->LastFreeNumber(), 2);
  ASSERT_TRUE(f->RecordDelete(1));
  EXPECT_EQ(f->LastFreeNumber(), 1);
  EXPECT_TRUE(t->StoredActions().empty());
}

TEST_F(ZuduDatFile, WritesKeepTheListAscendingWithoutRepeats) {
  Ref<IZuduDatFile> f = Make();
  ASSERT_TRUE(f);
  for (std::int32_t id : {3, 1, 2}) ASSERT_TRUE(f->RecordWrite(Rec(id, "EC-" + std::to_string(id), "Akce č. " + std::to_string(id))));
  EXPECT_EQ(f->Actions(), (TZuduActionList{1, 2, 3}));
  TZuduDatRec changed = Rec(2, "EC-2", "Přejmenovaná");
  changed.Count = 17;
  ASSERT_TRUE(f->RecordWrite(changed));
  auto* t = dynamic_cast<TZuduDatFile*>(f.get());
  EXPECT_EQ(t->StoredActions(), (TZuduActionList{1, 2, 3}));
  EXPECT_EQ(f->LastFreeNumber(), 4);
  TZuduDatRec back;
  ASSERT_TRUE(f->RecordRead(2, back));
  EXPECT_EQ(back, changed);
  ASSERT_TRUE(f->RecordRead(std::string("EC-3"), back));
  EXPECT_EQ(back, Rec(3, "EC-3", "Akce č. 3"));
  EXPECT_TRUE(f->EcExists("ec-1"));  // the index ignores case
  EXPECT_FALSE(f->EcExists("EC-9"));
  EXPECT_TRUE(f->RecordExists(3));
  EXPECT_FALSE(f->RecordExists(4));
}

TEST_F(ZuduDatFile, UnknownKeysReadNothingAndLeaveThePrimaryIndex) {
  Ref<IZuduDatFile> f = Make();
  ASSERT_TRUE(f);
  ASSERT_TRUE(f->RecordWrite(Rec(1, "A", "Jedna")));
  TZuduDatRec back = Rec(5, "x", "y");
  EXPECT_FALSE(f->RecordRead(std::string("NIC"), back));
  EXPECT_EQ(back, TZuduDatRec{});
  EXPECT_FALSE(f->RecordRead(9, back));
  EXPECT_EQ(f->FetchDataSource()->GetActiveIndex(), f->FetchDataSource()->GetPrimaryIndex());
  EXPECT_FALSE(f->RecordDelete(9));
  EXPECT_EQ(f->Actions(), (TZuduActionList{1}));
}

TEST_F(ZuduDatFile, DeleteTakesTheNumberOutAndAStaleListIsRebuilt) {
  Ref<IZuduDatFile> f = Make();
  ASSERT_TRUE(f);
  for (std::int32_t id : {1, 2, 3, 4}) ASSERT_TRUE(f->RecordWrite(Rec(id, "E" + std::to_string(id), "N")));
  ASSERT_TRUE(f->RecordDelete(2));
  EXPECT_EQ(f->Actions(), (TZuduActionList{1, 3, 4}));
  EXPECT_FALSE(f->RecordExists(2));
  // A record taken away behind the register's back (the plain table delete) leaves the cache
  // stale: the next list comes from the table.
  std::vector<std::uint8_t> buf(f->RecordSize(), 0);
  const std::int32_t three = 3;
  std::memcpy(buf.data(), &three, 4);
  IjivFile* plain = f.get();
  ASSERT_TRUE(plain->RecordDelete(static_cast<const void*>(buf.data())));
  auto* t = dynamic_cast<TZuduDatFile*>(f.get());
  EXPECT_EQ(t->StoredActions(), (TZuduActionList{1, 3, 4}));
  EXPECT_EQ(f->Actions(), (TZuduActionList{1, 4}));
  EXPECT_EQ(t->StoredActions(), (TZuduActionList{1, 4}));
  EXPECT_EQ(f->LastFreeNumber(), 5);
}

TEST_F(ZuduDatFile, TheRecordIsTheStatedSize) {
  Ref<IZuduDatFile> f = Make();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->RecordSize(), 99u);
  EXPECT_EQ(f->FetchTableInfo().FileType, ftZuduDb);
}

}  // namespace
}  // namespace korvi
