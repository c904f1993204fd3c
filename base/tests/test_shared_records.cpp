#include <gtest/gtest.h>

#include "base/T_SharedRecords.h"
#include "base/T_Synchronization.h"

using namespace korvi;

TEST(SyncTablePermition, PermitedByKindAndWholeEntries) {
  struct Case {
    TSyncTablePermitionKind kind;
    const char* servers;
    std::uint32_t server;
    bool permited;
  };
  const Case cases[] = {
      {stpkGranted, "3;15", 15, true},  {stpkGranted, "3;15", 3, true},
      {stpkGranted, "3;15", 1, false},  {stpkGranted, "3;15", 5, false},   // not part of 15
      {stpkGranted, "3;15", 31, false}, {stpkGranted, "", 0, false},
      {stpkGranted, "3; 15", 15, false},                                   // no blanks allowed
      {stpkDenied, "3;15", 15, false},  {stpkDenied, "3;15", 1, true},
      {stpkDenied, "3;15", 5, true},    {stpkCommon, "3;15", 1, true},
      {stpkCommon, "", 42, true},       {stpkGranted, "4294967295", 4294967295u, true},
  };
  for (const Case& c : cases) {
    TSyncTablePermition p{c.kind, c.servers};
    EXPECT_EQ(p.Permited(c.server), c.permited) << int(c.kind) << " " << c.servers << " " << c.server;
  }
}

TEST(SyncTablePermition, ExclusiveAndEquality) {
  EXPECT_TRUE((TSyncTablePermition{stpkGranted, "3"}.ExclusivePermited(3)));
  EXPECT_FALSE((TSyncTablePermition{stpkGranted, "3;15"}.ExclusivePermited(3)));
  EXPECT_FALSE((TSyncTablePermition{stpkDenied, "3"}.ExclusivePermited(3)));
  EXPECT_FALSE((TSyncTablePermition{stpkCommon, "3"}.ExclusivePermited(3)));
  EXPECT_FALSE((TSyncTablePermition{stpkGranted, "3"}.ExclusivePermited(4)));
  EXPECT_TRUE((TSyncTablePermition{stpkGranted, "3;15"} == TSyncTablePermition{stpkGranted, "3;15"}));
  EXPECT_TRUE((TSyncTablePermition{stpkGranted, "3;15"} != TSyncTablePermition{stpkDenied, "3;15"}));
  EXPECT_TRUE((TSyncTablePermition{stpkGranted, "3;15"} != TSyncTablePermition{stpkGranted, "15;3"}));
}

TEST(ArchiveActRec, OlderLayoutDropsDeviceAndLock) {
  TArchiveActRec act;
  act.GroupId = -7;
  act.OriginalServerId = 4000000000u;
  act.OriginalId = 123;
  act.DeviceId = "MW-0000000042";
  act.User = 17;
  act.Lock = 45000.5;
  act.GrfTableName = "GRF_ZELEN";
  act.GroupName = "Úprava stromů";
  act.ObjectName = "Strom 12";
  act.Street = 301;
  act.UpdateTime = 45001.25;
  act.Rect.P1 = TMapCoordI{1, 2};
  act.Rect.P2 = TMapCoordI{3, 4};
  act.GrfCount = 5;
  act.DbCount = 6;

  TArchiveActRec4 old;
  ArchiveActRecToV4(act, old);
  EXPECT_EQ(old.GroupId, -7);
  EXPECT_EQ(old.OriginalServerId, 4000000000u);
  EXPECT_EQ(old.OriginalId, 123);
  EXPECT_EQ(old.User, 17u);
  EXPECT_EQ(old.GroupName, "Úprava stromů");
  EXPECT_EQ(old.Street, 301);
  EXPECT_EQ(old.Rect.P2.X, 4u);
  EXPECT_EQ(old.DbCount, 6);

  TArchiveActRec back;
  back.DeviceId = "zbytek";
  back.Lock = 1;
  ArchiveActRecFromV4(back, old);
  EXPECT_EQ(back.DeviceId, "");
  EXPECT_EQ(back.Lock, 0);
  TArchiveActRec expected = act;
  expected.DeviceId.clear();
  expected.Lock = 0;
  EXPECT_EQ(back.GroupId, expected.GroupId);
  EXPECT_EQ(back.OriginalServerId, expected.OriginalServerId);
  EXPECT_EQ(back.OriginalId, expected.OriginalId);
  EXPECT_EQ(back.User, expected.User);
  EXPECT_EQ(back.GrfTableName, expected.GrfTableName);
  EXPECT_EQ(back.GroupName, expected.GroupName);
  EXPECT_EQ(back.ObjectName, expected.ObjectName);
  EXPECT_EQ(back.Street, expected.Street);
  EXPECT_EQ(back.UpdateTime, expected.UpdateTime);
  EXPECT_EQ(back.Rect.P1.Y, 1u);
  EXPECT_EQ(back.GrfCount, expected.GrfCount);
  EXPECT_EQ(back.DbCount, expected.DbCount);
}

TEST(StreetLap, Operations) {
  const TStreetLap a{12, 0}, b{12, 0}, c{0, 5}, null{};
  EXPECT_EQ(a.ToString(), "12 - 0");
  EXPECT_EQ((TStreetLap{-1, 7}.ToString()), "-1 - 7");
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a != c);
  EXPECT_TRUE(null.IsNull());
  EXPECT_FALSE(null.NotNull());
  EXPECT_TRUE(a.NotNull());
  EXPECT_TRUE(c.IsCrossing());
  EXPECT_FALSE(a.IsCrossing());
  EXPECT_FALSE(null.IsCrossing());
  EXPECT_TRUE(a > c);
  EXPECT_TRUE((TStreetLap{12, 3} > a));
  EXPECT_FALSE(a > b);
}

TEST(SharedRecords, ThreeStateDocumentLinkAndTarget) {
  EXPECT_EQ(CycleThreeState(0), 1);
  EXPECT_EQ(CycleThreeState(1), 2);
  EXPECT_EQ(CycleThreeState(2), 0);
  EXPECT_EQ(CycleThreeState(200), 0);
  EXPECT_STREQ(ThreeStateCaptions[2], "kreslit pouze tvar");

  TDocumentObjectRec doc;
  doc.Site = "Archiv";
  doc.Head.DocId = 77;
  doc.TopicName = "Fotky";
  const TDocumentLink link = doc.Link();
  EXPECT_EQ(link.Site, "Archiv");
  EXPECT_EQ(link.Id, 77);

  const TTargetID id = MakeTargetID(twIdent, 2);
  EXPECT_EQ(id.Target, twIdent);
  EXPECT_EQ(id.WinID, 2);
  EXPECT_EQ(id.AsWord(), 2 * 256 + 3);
  EXPECT_EQ(MakeTargetID(twFind, 255).AsWord(), 0xFF04);
}
