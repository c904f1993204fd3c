// The engine back end through the access layer: sessions and connection kinds, creating tables
// from definitions with their storage parameters and identity, opening with version tests and
// restructuring, the record conversion of every type, key search, ranges, bookmarks, batches,
// BLOBs, side streams, locks, table operations, result codes and the temporary-table list.

#include <gtest/gtest.h>

#include <filesystem>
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
