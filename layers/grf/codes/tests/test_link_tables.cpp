// The link tables of a graphic file on the embedded engine: the run around the user's editing
// with the link-table object's lock (another client's lock refuses it; the lock is freed on every
// way out, and a release that fails is reported), the missing table created only on request, the
// write whose failure answers false, and the naming rules of added and renamed links.
#include <gtest/gtest.h>

#include <string>

#include "dbaccess/tables/S_LockFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/codes/S_ObjLinkTableEdit.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "ui/R_Msg.h"
#include "ui/tests/UiTestUtils.h"

namespace korvi {
namespace {

TEST(LinkNames, BatchAndRename) {
  auto t = MakeRef<tObjLinkTable>();
  ASSERT_TRUE(t->LinkAdd("Db1", "DATA", "", "Stromy"));
  ASSERT_TRUE(t->LinkAdd("abc", "DATA", "", "Keře"));
  struct Case {
    std::string Ident;
    int Count;
    std::vector<std::string> Want;
  };
  const Case cases[] = {
      {"Db", 3, {"Db0", "Db2", "Db3"}},
      {"Db", 1, {"Db"}},
      {"db", 2, {"db0", "db2"}},  // names compare without regard to case
      {"X", 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(BatchLinkNames(t, c.Ident, c.Count), c.Want) << c.Ident << c.Count;
  EXPECT_EQ(CheckLinkRename(t, "abc", "abc"), rcSame);
  EXPECT_EQ(CheckLinkRename(t, "abc", "ABC"), rcOk);  // only the case: no existence test
  EXPECT_EQ(CheckLinkRename(t, "abc", "DB1"), rcExists);
  EXPECT_EQ(CheckLinkRename(t, "abc", "nové"), rcOk);
}

class LinkTables : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    RegisterNVObjectClasses();
    SetSilentMode(true);
    Lock = MakeRef<TLockMgr>();
    Lock->Activate();
    TJivError e;
    ASSERT_TRUE(TGrfFile::Open("DATA", "Park", "", true, e)) << JivErrorText(e);
  }
  void TearDown() override {
    Lock->Deactivate();
    Lock = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  TLinkTableRun Run(std::function<bool(const Ref<INVLinkTable>&)> Edit) {
    TLinkTableRun r;
    r.LinkType = linDb;
    r.Database = "DATA";
    r.Table = "Park";
    r.Locks = Lock;
    r.Edit = std::move(Edit);
    r.AskCreate = [this](const std::string& Q) {
      Question = Q;
      return Create;
    };
    r.UpdateDefinition = [this](const std::string&, const std::string&, TGrfKind K) { Updated = K; };
    return r;
  }
  bool Unlocked() { return Lock->Unlocked("DATA", "Park", LinkTableIdt(linDb), false); }
  Ref<INVLinkTable> Stored() {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    auto t = QueryInterface<INVLinkTable>(f ? f->ObjectRead(LinkTableIdt(linDb)) : nullptr);
    return t;
  }
  Ref<TLockMgr> Lock;
  bool Create = true;
  std::string Question;
  int Updated = -1;
};

TEST_F(LinkTables, WrittenOnOkAndTheLockFreedOnEveryWayOut) {
  // Missing table, creation declined: no editing, nothing written, no lock left.
  Create = false;
  int edits = 0;
  auto add = [&](const Ref<INVLinkTable>& W) {
    ++edits;
    return W->LinkAdd("Ext", "DATA", "", "Stromy");
  };
  EXPECT_FALSE(ExecuteLinkTable(Run(add)));
  EXPECT_EQ(edits, 0);
  EXPECT_NE(Question.find("Soubor neobsahuje tabulku externích databází."), std::string::npos) << Question;
  EXPECT_TRUE(Unlocked());
  // Created and confirmed: written, the cache told, the lock freed.
  Create = true;
  EXPECT_TRUE(ExecuteLinkTable(Run(add)));
  EXPECT_EQ(Updated, 137);
  EXPECT_TRUE(Unlocked());
  Ref<INVLinkTable> t = Stored();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->LinkTableName("Ext"), "Stromy");
  // Cancelled: the file keeps what it had.
  EXPECT_FALSE(ExecuteLinkTable(Run([](const Ref<INVLinkTable>& W) {
    W->LinkDelete("Ext");
    return false;
  })));
  EXPECT_TRUE(Stored()->LinkExists("Ext"));
  EXPECT_TRUE(Unlocked());
  // An exception inside the editing still frees the lock.
  EXPECT_FALSE(ExecuteLinkTable(Run([](const Ref<INVLinkTable>&) -> bool { throw Exception("porucha"); })));
  EXPECT_TRUE(Unlocked());
}

TEST_F(LinkTables, AnotherClientsLockRefusesAndAFailedReleaseIsReported) {
  SysAdmin->User = 2;
  Ref<TLockMgr> other = MakeRef<TLockMgr>();
  other->Activate();
  ASSERT_TRUE(other->Acquire("DATA", "Park", LinkTableIdt(linDb), "editace", false));
  SysAdmin->User = 1;
  int edits = 0;
  EXPECT_FALSE(ExecuteLinkTable(Run([&](const Ref<INVLinkTable>&) { return ++edits > 0; })));
  EXPECT_EQ(edits, 0);
  SysAdmin->User = 2;
  ASSERT_TRUE(other->Release("DATA", "Park", LinkTableIdt(linDb)));
  other->Deactivate();
  SysAdmin->User = 1;

  // The lock goes away under the dialog (here released by hand): the run's own release then
  // fails, and that is told, not passed over.
  test::TTestLog log("linktables");
  EXPECT_TRUE(ExecuteLinkTable(Run([&](const Ref<INVLinkTable>& W) {
    Lock->Release("DATA", "Park", LinkTableIdt(linDb));
    return W->LinkAdd("A", "", "", "Stromy");
  })));
  EXPECT_NE(log.Text().find("se nepodařilo uvolnit"), std::string::npos) << log.Text();
}

TEST_F(LinkTables, AFailedWriteAnswersFalse) {
  // The store refuses the write (the file's table became read-only under the dialog): the run
  // reports it, still tells the cache and the archive, frees the lock and answers false.
  TLinkTableRun r = Run([](const Ref<INVLinkTable>& W) { return W->LinkAdd("A", "", "", "Stromy"); });
  r.WriteObject = [](const Ref<IGrfFile>&, const Ref<IMapObject>&) { return false; };
  test::TTestLog log("linkwrite");
  EXPECT_FALSE(ExecuteLinkTable(r));
  EXPECT_NE(log.Text().find("Objekt se nepodařilo zapsat!"), std::string::npos) << log.Text();
  EXPECT_EQ(Updated, 137);
  ASSERT_EQ(Archive->Steps.size(), 1u);
  EXPECT_EQ(Archive->Ended, 1);
  EXPECT_TRUE(Unlocked());
  EXPECT_FALSE(Stored());
}

TEST_F(LinkTables, ExternalDatabaseCheck) {
  // A table with the identity fields and the index "Idt" passes; one without them does not.
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftExternalDatabase;
  info.Version = TVersion(0x0100);
  info.Owner = Asc->Owner;
  info.AppName = Asc->Name;
  const TjivFields idtFields = MakeJivFields({TjivField::Make("Kind", "", jivByte, 0, fmData, ""),
                                              TjivField::Make("Level", "", jivWord16, 0, fmData, ""),
                                              TjivField::Make("Specif", "", jivInt32, 0, fmData, ""),
                                              TjivField::Make("Number", "", jivInt32, 0, fmData, "")});
  ASSERT_TRUE(Mgr->TableOpen("eng", "DATA", "Ext", "", idtFields,
                             MakeJivIndices({TjivIndex::Make("Idt", "Kind;Level;Specif;Number", "", true, true, false,
                                                             false)}),
                             info, {ooCanCreate}, nullptr, nullptr));
  ASSERT_TRUE(Mgr->TableOpen("eng", "DATA", "Bez", "", MakeJivFields({TjivField::Make("Kind", "", jivByte, 0, fmData, "")}),
                             MakeJivIndices({TjivIndex::Make("K", "Kind", "", true, true, false, false)}), info,
                             {ooCanCreate}, nullptr, nullptr));
  EXPECT_EQ(TestDbLink("DATA", "Ext", "").Number, jivNone);
  EXPECT_EQ(TestDbLink("DATA", "Bez", "").Number, jivTblInvalidFieldDef);
  EXPECT_NE(TestDbLink("DATA", "Neni", "").Number, jivNone);
}

}  // namespace
}  // namespace korvi
