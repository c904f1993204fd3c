// The change-archive tables on the embedded engine: actions with their free numbers, origins and
// the older layout, records with their histories, batch reads and moves between actions.

#include <gtest/gtest.h>

#include "dbaccess/tables/S_ArchiveFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {
namespace {

// A destination that interrupts the shared progress once its first batch arrived.
class TInterruptingDb : public TArchiveDbFile {
public:
  using TArchiveDbFile::TArchiveDbFile;
  bool RecordsAdd(const TArchiveDbRec* Recs, int Count) override {
    const bool ok = TArchiveDbFile::RecordsAdd(Recs, Count);
    ProgressInterrupt();
    return ok;
  }
};

class ArchiveTables : public tablestest::TablesFixture {
protected:
  Ref<IArchiveActFile> Acts(const std::string& Name = "Archive_Act") {
    TJivError e;
    Ref<IArchiveActFile> f = TArchiveActFile::Open(Session, "DATA", Name, "Zeleň", 77, false, &e);
    EXPECT_TRUE(f) << JivErrorText(e);
    return f;
  }
  Ref<IArchiveDbFile> Recs(const std::string& Name = "Archive_Db") {
    TJivError e;
    Ref<IArchiveDbFile> f = TArchiveDbFile::Open(Session, "DATA", Name, "Zeleň", 77, false, &e);
    EXPECT_TRUE(f) << JivErrorText(e);
    return f;
  }
  static TArchiveActRec Act(std::int32_t Id, const std::string& Name, std::uint32_t Server = 0, std::uint32_t Orig = 0) {
    TArchiveActRec a;
    a.GroupId = Id;
    a.GroupName = Name;
    a.OriginalServerId = Server;
    a.OriginalId = Orig;
    a.User = 2;
    a.Rect.P1.Y = 100;
    a.Rect.P2.X = 900;
    return a;
  }
  // Adds records Id 1..Count of an action, each of object number Id.
  static void AddRecs(const Ref<IArchiveDbFile>& F, std::int32_t Group, int Count, const std::string& Table = "Stromy") {
    std::vector<TArchiveDbRec> recs(static_cast<std::size_t>(Count));
    for (int i = 0; i < Count; ++i) {
      recs[i] = TArchiveDbRec{};
      recs[i].GroupId = Group;
      recs[i].Id = i + 1;
      recs[i].TableName.SetText(Table);
      recs[i].Kind = 2;
      recs[i].Number = i + 1;
      recs[i].State = asEdit;
      recs[i].NewRec.SetText("<r n=\"" + std::to_string(i + 1) + "\"/>");
    }
    ASSERT_TRUE(F->RecordsAdd(recs.data(), Count));
    for (TArchiveDbRec& r : recs) ArchiveRecNull(r);
  }
  static std::vector<std::int32_t> Ids(const Ref<IArchiveDbFile>& F, std::int32_t Group) {
    std::vector<std::int32_t> r;
    F->ReadActionRecs(pmNone, "", Group, rdForward, [&](void* b) { r.push_back(std::int32_t{static_cast<TArchiveDbRec*>(b)->Id}); });
    return r;
  }
};

TEST_F(ArchiveTables, ActionsNumberReadFindAndDelete) {
  Ref<IArchiveActFile> a = Acts();
  EXPECT_EQ(a->FreeGroupId(), 1);
  for (int id : {3, 57, 12}) ASSERT_TRUE(a->Write(Act(id, "akce " + std::to_string(id), 5, 1000 + id)));
  EXPECT_EQ(a->FreeGroupId(), 58);
  TArchiveActRec r;
  ASSERT_TRUE(a->Read(12, r));
  EXPECT_EQ(r.GroupName, "akce 12");
  EXPECT_EQ(r.User, 2u);
  EXPECT_EQ(r.Rect.P2.X, 900u);
  // Writing again replaces.
  r.GroupName = "přejmenovaná";
  r.Lock = 46000;
  ASSERT_TRUE(a->Write(r));
  ASSERT_TRUE(a->Find(5, 1012, r));
  EXPECT_EQ(r.GroupId, 12);
  EXPECT_EQ(r.GroupName, "přejmenovaná");
  EXPECT_DOUBLE_EQ(r.Lock, 46000);
  EXPECT_FALSE(a->Find(5, 999, r));
  a->Delete(57);
  EXPECT_FALSE(a->Read(57, r));
  EXPECT_EQ(a->FreeGroupId(), 13);
  // A fresh origin number is one that no action of the server has.
  for (int i = 0; i < 20; ++i) {
    const std::uint32_t id = a->UniqueOriginalId(5);
    EXPECT_LE(id, 2147483646u);
    EXPECT_FALSE(a->Find(5, id, r));
  }
  a->Close();
}

// Two clients that found the same free number both add their action: the second gets the next
// number, and neither action replaces the other.
TEST_F(ArchiveTables, AnAddedActionNeverReplacesAnotherClientsAction) {
  Ref<IArchiveActFile> first = Acts();
  Ref<IArchiveActFile> second = Acts();
  ASSERT_TRUE(first->Write(Act(4, "dřívější")));
  TArchiveActRec a = Act(first->FreeGroupId(), "první klient");
  TArchiveActRec b = Act(second->FreeGroupId(), "druhý klient");
  ASSERT_EQ(a.GroupId, 5);
  ASSERT_EQ(b.GroupId, 5);
  ASSERT_TRUE(first->Add(a));
  ASSERT_TRUE(second->Add(b));
  EXPECT_EQ(a.GroupId, 5);
  EXPECT_EQ(b.GroupId, 6);
  TArchiveActRec r;
  ASSERT_TRUE(first->Read(5, r));
  EXPECT_EQ(r.GroupName, "první klient");
  ASSERT_TRUE(first->Read(6, r));
  EXPECT_EQ(r.GroupName, "druhý klient");
  // Without a number the next free one is taken.
  TArchiveActRec c = Act(0, "třetí");
  ASSERT_TRUE(first->Add(c));
  EXPECT_EQ(c.GroupId, 7);
  first->Close();
  second->Close();
}

TEST_F(ArchiveTables, AnOlderActionTableIsReadAndWrittenInItsOwnLayout) {
  TjivFields old;
  for (const TjivField& f : ArchiveActFields)
    if (f.Name != "DeviceId" && f.Name != "Lock") old.push_back(f);
  TjivTableInfo info;
  info.FileType = ftArchiveAct;
  info.Version.Make(2, 4);
  ASSERT_TRUE(Open("Archive_Act", old, ArchiveActIndices, {ooCanCreate}, info));
  TJivError e;
  Ref<IArchiveActFile> a = TArchiveActFile::ServerOpen(Session, "DATA", "Archive_Act", "Zeleň", 77, e);
  ASSERT_TRUE(a) << JivErrorText(e);
  EXPECT_EQ(e.Number, jivNone);
  EXPECT_EQ(a->RecordSize(), 64u);
  TArchiveActRec r = Act(1, "hotová");
  r.DeviceId = "tablet";
  ASSERT_TRUE(a->Write(r));
  r = Act(2, "rozpracovaná");
  r.Lock = 46001;
  ASSERT_TRUE(a->Write(r));
  ASSERT_TRUE(a->Read(1, r));
  EXPECT_EQ(r.GroupName, "hotová");
  EXPECT_EQ(r.DeviceId, "");
  ASSERT_TRUE(a->Read(2, r));
  EXPECT_EQ(r.GroupName, "nedokončená akce");
  EXPECT_EQ(r.Lock, 0);
  a->Close();

  // A newer table than this client knows is handed back with the error.
  info.Version.Make(2, 6);
  ASSERT_TRUE(Open("Archive_New", ArchiveActFields, ArchiveActIndices, {ooCanCreate}, info));
  a = TArchiveActFile::ServerOpen(Session, "DATA", "Archive_New", "Zeleň", 77, e);
  ASSERT_TRUE(a);
  EXPECT_EQ(e.Number, jivTblTestVersionProgramFailed);
  a->Close();
}

TEST_F(ArchiveTables, RecordsHistoriesAndBatches) {
  Ref<IArchiveActFile> a = Acts();
  Ref<IArchiveDbFile> d = Recs();
  ASSERT_TRUE(a->Write(Act(7, "úprava stromů", 3, 44)));
  AddRecs(d, 7, 5);
  AddRecs(d, 8, 2, "KEŘE");
  EXPECT_TRUE(d->RecordsAdd(nullptr, 0));
  EXPECT_EQ(Ids(d, 7), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));

  // The history of object 2: its records in the table named without regard to case.
  std::vector<TArchiveDbRec> h = d->DbHistory({TGrfIdt::Make(2, 0, 0, 2)}, "stromy");
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].NewRec.Text(), "<r n=\"2\"/>");
  std::vector<TArchiveDbRec> k = d->DbHistory({TGrfIdt::Make(2, 0, 0, 1), TGrfIdt::Make(2, 0, 0, 2)}, "keře");
  EXPECT_EQ(k.size(), 2u);
  EXPECT_TRUE(d->DbHistory({TGrfIdt::Make(2, 0, 0, 2)}, "Stromy' OR 1=1 OR 'x").empty());
  const std::vector<TArchiveDbHistoryRec> joined = a->DbHistory(h);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].GroupName, "úprava stromů");
  EXPECT_EQ(joined[0].OriginalId, 44u);
  EXPECT_EQ(joined[0].State, asEdit);
  for (auto* v : {&h, &k})
    for (TArchiveDbRec& r : *v) ArchiveRecNull(r);

  TArchiveDbRec one{};
  ASSERT_TRUE(d->Find(7, 3, one));
  EXPECT_EQ(std::int32_t{one.Number}, 3);  // copied out of the packed record
  ArchiveRecNull(one);

  // Batches from a record on, and an interruption after a batch.
  std::vector<int> sizes;
  EXPECT_EQ(d->ReadActionRecs(pmNone, "", 7, 2, 3, [&](const std::vector<void*>& b) { sizes.push_back(int(b.size())); }),
            lrOK);
  EXPECT_EQ(sizes, (std::vector<int>{3, 1}));
  sizes.clear();
  EXPECT_EQ(d->ReadActionRecs(pmNone, "", 7, 0, 2,
                              [&](const std::vector<void*>& b) {
                                sizes.push_back(int(b.size()));
                                ProgressInterrupt();
                              }),
            lrAbort);
  EXPECT_EQ(sizes, (std::vector<int>{2}));

  ASSERT_TRUE(d->Delete(7, 4));
  EXPECT_EQ(Ids(d, 7), (std::vector<std::int32_t>{1, 2, 3}));
  a->Close();
  d->Close();
}

TEST_F(ArchiveTables, AMoveDeletesTheSourceOnlyWhenAllOfItArrived) {
  Ref<IArchiveDbFile> src = Recs();
  Ref<IArchiveDbFile> dst = Recs("<Archive_Tmp>");
  AddRecs(src, 1, 2500);
  ASSERT_TRUE(src->ActMove(1, 40, dst));
  EXPECT_TRUE(Ids(src, 1).empty());
  EXPECT_EQ(Ids(dst, 40).size(), 2500u);

  // The destination refuses the second batch (its keys are taken): the source stays whole.
  AddRecs(src, 2, 1500);
  AddRecs(dst, 41, 1);
  std::vector<TArchiveDbRec> clash(1);
  clash[0] = TArchiveDbRec{};
  clash[0].GroupId = 41;
  clash[0].Id = 1200;
  ASSERT_TRUE(dst->RecordsAdd(clash.data(), 1));
  EXPECT_FALSE(src->ActMove(2, 41, dst));
  EXPECT_EQ(Ids(src, 2).size(), 1500u);

  // An interruption keeps the source too.
  AddRecs(src, 3, 1200);
  TJivError e;
  Ref<TInterruptingDb> stop = TJivFile::OpenAs<TInterruptingDb>(
      e, Session, omOpen, TjivTableOpenOptions{ooCanCreate}, EmptyJivTableInfo, ArchiveDbFields, ArchiveDbIndices,
      TJivFullName::Make("DATA", "Archive_Stop", ""));
  ASSERT_TRUE(stop) << JivErrorText(e);
  EXPECT_FALSE(src->ActMove(3, 42, stop));
  EXPECT_EQ(Ids(stop, 42).size(), 1000u);
  stop->Close();
  EXPECT_EQ(Ids(src, 3).size(), 1200u);
  src->Close();
  dst->Close();
}

}  // namespace
}  // namespace korvi
