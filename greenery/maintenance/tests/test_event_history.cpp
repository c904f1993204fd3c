// The history of operating and capital events as the maintenance writes into it: its identity
// beside the work file, the orders per object and type, the server's time on every new event and
// the price identification an existing event is recognised by.
#include <gtest/gtest.h>

#include "economics/S_WCEHistoryFile.h"
#include "greenery/maintenance/tests/MaintenanceTestKit.h"

namespace korvi::udrzbatest {
namespace {

const TjivTableOpenOptions HistoryOpenOptions{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize};

const TGrfIdt HistTree = TGrfIdt::Make(1, 30, 0, 17);
const TGrfIdt HistLawn = TGrfIdt::Make(3, 80, 0, 4);

TWCEHistoryRec HistEvent(const TGrfIdt& Idt, std::int32_t Order, TDateTime Date, std::uint8_t Type = WCETypeOperating) {
  TWCEHistoryRec r;
  r.WCEType = Type;
  r.Idt = Idt;
  r.Order = Order;
  r.FinishDate = Date;
  r.IdPrice = {3, Idt.Level, 12, false, "", 0};
  r.SpecifPrice.Price = {4.5, 0, 0};
  r.CountUnitsMeasure = {2, 0, 0};
  r.UnitMeasure = twceUM_Item;
  r.TotalPrice = 9;
  r.SourceFinance = 1;
  return r;
}

class EventHistory : public MaintenanceFixture {
protected:
  void SetUp() override {
    MaintenanceFixture::SetUp();
    TJivError error;
    History = TWCEHistoryFile::Open(HistoryOpenOptions, "DATA", "Zelen", "", error);
    ASSERT_TRUE(History) << JivErrorText(error);
  }
  void TearDown() override {
    if (History) History->Close();
    History = nullptr;
    MaintenanceFixture::TearDown();
  }
  Ref<IWCEHistoryFile> History;
};

TEST_F(EventHistory, TheTableLiesBesideTheWorkFileWithItsIdentity) {
  EXPECT_EQ(History->FetchTableName(), "Zelen_HPKU");
  EXPECT_EQ(History->FetchTableInfo().Version, TVersion(0x0105));
  EXPECT_EQ(History->FetchTableInfo().RecordSize, 169);
  EXPECT_EQ(History->FetchTableInfo().Owner, SyncAsc->Owner);
  EXPECT_EQ(History->FetchDataSource()->GetFieldCount(), 36);
  EXPECT_EQ(History->FetchDataSource()->GetPrimaryIndex(), "Id");
}

TEST_F(EventHistory, OrdersFollowTheLastEventOfTheObjectAndType) {
  // No events: 1. Orders 1, 2 and 5 of the tree: 6, whatever the capital events or another
  // object hold.
  EXPECT_EQ(History->NewOrder(WCETypeOperating, HistTree), 1);
  for (std::int32_t order : {1, 2, 5}) ASSERT_TRUE(History->AddRec(HistEvent(HistTree, order, 46000 + order)));
  ASSERT_TRUE(History->AddRec(HistEvent(HistTree, 9, 46100, WCETypeCapital)));
  ASSERT_TRUE(History->AddRec(HistEvent(HistLawn, 40, 46100)));
  EXPECT_EQ(History->NewOrder(WCETypeOperating, HistTree), 6);
  EXPECT_EQ(History->NewOrder(WCETypeCapital, HistTree), 10);
  EXPECT_EQ(History->NewOrder(WCETypeCapital, HistLawn), 1);
  EXPECT_EQ(History->NewOrder(WCETypeOperating, TGrfIdt::Make(1, 30, 0, 16)), 1);
  EXPECT_EQ(History->NewOrder(WCETypeOperating, TGrfIdt::Make(1, 30, 0, 18)), 1);

  // The key is the type, the object and the order: a taken one is refused.
  EXPECT_FALSE(History->AddRec(HistEvent(HistTree, 2, 47000)));
  const TWCEHistoryRecs events = History->ReadRecs(WCETypeOperating, HistTree, false);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].Order, 1);
  EXPECT_EQ(events[2].Order, 5);
  EXPECT_EQ(events[1].FinishDate, 46002);
  EXPECT_TRUE(History->ExistId(WCETypeCapital, HistTree, 9));
  EXPECT_FALSE(History->ExistId(WCETypeOperating, HistTree, 9));
  EXPECT_DOUBLE_EQ(History->GetSumTotalPrice(WCETypeOperating, HistTree), 27);
  EXPECT_DOUBLE_EQ(History->GetSumTotalPrice(WCETypeCapital, HistLawn), 0);
}

TEST_F(EventHistory, ANewEventTakesTheServersTimeAndTheActiveUser) {
  SyncAsc->Time = 46300.75;
  SysAdmin->User = 4;
  TWCEHistoryRec rec = HistEvent(HistLawn, 1, 46250);
  rec.History.CreationTime = 1;
  rec.Performer = "Četa Háj";
  rec.CountUnitsMeasure = {120.5, 4, 2};
  {
    // Its change goes to the archive inside a step only.
    const TWCEArchiveStep step("přidání", "Zelen");
    ASSERT_TRUE(History->AddRec(rec));
  }
  TWCEHistoryRec read;
  ASSERT_TRUE(History->ReadRec(WCETypeOperating, HistLawn, 1, read, true));
  EXPECT_EQ(read.History.CreationTime, 46300.75);
  EXPECT_EQ(read.History.CreationUser, 4u);
  rec.History = read.History;
  EXPECT_EQ(read, rec);
  ASSERT_EQ(Archive->Entries.size(), 1u);
  EXPECT_EQ(Archive->Entries[0].Idt, HistLawn);
  EXPECT_TRUE(Archive->Entries[0].HasNew);
  EXPECT_FALSE(Archive->Entries[0].HasOld);
  EXPECT_FALSE(History->ReadRec(WCETypeOperating, HistLawn, 2, read, false));
}

TEST_F(EventHistory, AnExistingEventIsKnownByItsDateAndEveryPartOfItsPrice) {
  TWCEHistoryRec linked = HistEvent(HistLawn, 1, 46130);
  linked.IdPrice = {3, 80, 12, true, "DRUH_TRAVNIKU", 2};
  ASSERT_TRUE(History->AddRec(linked));
  ASSERT_TRUE(History->AddRec(HistEvent(HistLawn, 2, 46130)));

  const TWCE_IdPriceRec same = linked.IdPrice;
  EXPECT_TRUE(History->ExistIdPrice(WCETypeOperating, HistLawn, 46130, same));
  EXPECT_TRUE(History->ExistIdPrice(WCETypeOperating, HistLawn, 46130, HistEvent(HistLawn, 0, 0).IdPrice));
  const struct {
    const char* What;
    std::uint8_t Type;
    TGrfIdt Idt;
    TDateTime Date;
    TWCE_IdPriceRec IdPrice;
  } misses[] = {
      {"another day", WCETypeOperating, HistLawn, 46131, same},
      {"another time of the day", WCETypeOperating, HistLawn, 46130.5, same},
      {"capital", WCETypeCapital, HistLawn, 46130, same},
      {"another object", WCETypeOperating, TGrfIdt::Make(3, 80, 0, 5), 46130, same},
      {"another code book", WCETypeOperating, HistLawn, 46130, {3, 80, 12, true, "DRUH_ZELENE", 2}},
      {"the code book's name in other letters", WCETypeOperating, HistLawn, 46130, {3, 80, 12, true, "druh_travniku", 2}},
      {"another value", WCETypeOperating, HistLawn, 46130, {3, 80, 12, true, "DRUH_TRAVNIKU", 3}},
      {"another firm", WCETypeOperating, HistLawn, 46130, {4, 80, 12, true, "DRUH_TRAVNIKU", 2}},
      {"another operation", WCETypeOperating, HistLawn, 46130, {3, 80, 13, false, "", 0}},
  };
  for (const auto& m : misses)
    EXPECT_FALSE(History->ExistIdPrice(m.Type, m.Idt, m.Date, m.IdPrice)) << m.What;

  ASSERT_TRUE(History->ClearDb());
  EXPECT_FALSE(History->ExistIdPrice(WCETypeOperating, HistLawn, 46130, same));
  EXPECT_EQ(History->NewOrder(WCETypeOperating, HistLawn), 1);
}

}  // namespace
}  // namespace korvi::udrzbatest
