// The link tables of a graphic file on the embedded engine: the run around the user's editing
// with the link-table object's lock (another client's lock refuses it; the lock is freed on every
// way out, and a release that fails is reported), the missing table created only on request, the
// write whose failure answers false, and the naming rules of added and renamed links.
#include <gtest/gtest.h>

#include <string>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>

#include "dbaccess/tables/S_LockFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "documents/S_DocumentLink.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/actions/A_LayerGrf.h"
#include "layers/grf/codes/F_ObjLinkTable.h"
#include "layers/grf/codes/R_CodesInstall.h"
#include "layers/grf/codes/S_ObjLinkTableEdit.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/R_Msg.h"
#include "ui/tests/UiTestUtils.h"

namespace korvi {
namespace {

TEST(LinkNames, BatchAndRename) {
  auto t = MakeRef<tObjLinkTable>();
  ASSERT_TRUE(t->LinkAdd("Db1", "DATA", "", "Stromy"));
  ASSERT_TRUE(t->LinkAdd("abc", "DATA", "", "Kere"));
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


// The window of the link tables with its commands on the embedded engine; the questions are
// answered by the test, the rest is the window's own (its rows, checks, colours and the write).
class TLockTools : public virtual IDbToolsMgr, public virtual IDbToolsLocks, public virtual TInterfacedObject {
public:
  explicit TLockTools(Ref<ILockMgr> L) : Locks(std::move(L)) {}
  Ref<ICodeBookMgr> CodeBookMgr() override { return nullptr; }
  Ref<ILockMgr> LockMgr() override { return Locks; }
  Ref<ILockMgr> Locks;
};

class LinkTableWindow : public LinkTables {
protected:
  void SetUp() override {
    LinkTables::SetUp();
    Registry->SetDbTools(MakeRef<TLockTools>(Lock));
    // Two definition files exist, "Chybí" does not.
    TJivError e;
    ASSERT_TRUE(TGrfFile::Open("DATA", "Stromy", "", true, e)) << JivErrorText(e);
    ASSERT_TRUE(TGrfFile::Open("DATA", "Kere", "", true, e)) << JivErrorText(e);
    ASSERT_TRUE(TGrfFile::Open("DATA", "Db1File", "", true, e)) << JivErrorText(e);
  }
  void TearDown() override {
    TfrmObjLinkTable::RunHook() = nullptr;
    Registry->SetDbTools(nullptr);
    LinkTables::TearDown();
  }
  void StoreDefLinks(const std::vector<std::pair<std::string, std::string>>& Links, const std::string& File = "Park") {
    auto t = MakeRef<tObjLinkTable>();
    t->SetIdt(LinkTableIdt(linDef));
    t->SetLayerType(ltGrf);
    for (const auto& [name, table] : Links) t->LinkAdd(name, "", "", table);
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", File, "", false, e);
    ASSERT_TRUE(f && f->ObjectWrite(Ref<IMapObject>(t), true));
  }
  Ref<INVLinkTable> StoredDef() {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    return QueryInterface<INVLinkTable>(f ? f->ObjectRead(LinkTableIdt(linDef)) : nullptr);
  }
  static std::vector<std::string> Idents(TfrmObjLinkTable& D) {
    std::vector<std::string> out;
    for (TLinkTableItem* r : D.Rows()) out.push_back(r->Ident);
    return out;
  }
  static void Select(TfrmObjLinkTable& D, const std::vector<std::string>& Names) {
    D.Tree()->clearSelection();
    for (const std::string& n : Names)
      if (TLinkTableItem* r = D.RowOf(n)) {
        r->setSelected(true);
        D.Tree()->setCurrentItem(r, 0, QItemSelectionModel::NoUpdate);
      }
    D.UpdateActionStates();
  }
};

TEST_F(LinkTableWindow, TheRowsShowTheirChecksAndTheEditsAreWrittenOnOk) {
  StoreDefLinks({{"Db1", "Db1File"}, {"abc", "Kere"}, {"staré", "Chybí"}});
  bool shown = false;
  TfrmObjLinkTable::RunHook() = [&](TfrmObjLinkTable& D) {
    shown = true;
    EXPECT_EQ(D.windowTitle().toStdString(), "Tabulka definičních souborů – Park");
    EXPECT_EQ(D.StatusText(), " Počet souborů : 3");
    EXPECT_EQ(Idents(D), (std::vector<std::string>{"abc", "Db1", "staré"})) << "sorted by the identifier";
    TLinkTableItem* gone = D.RowOf("staré");
    ASSERT_NE(gone, nullptr);
    EXPECT_NE(gone->Check.Number, jivNone);
    EXPECT_FALSE(gone->Exists);
    EXPECT_EQ(gone->foreground(0).color(), QColor(0x80, 0x80, 0x80)) << "a missing table is grey";
    EXPECT_EQ(gone->text(1).toStdString(), "Databáze aktivního souboru (DATA)");
    TLinkTableItem* ok = D.RowOf("abc");
    EXPECT_EQ(ok->Check.Number, jivNone);
    EXPECT_EQ(ok->foreground(4).color(), QColor(0, 0x80, 0));

    // Three tables added at once under "Db" next to "Db1": Db0, Db2, Db3.
    std::vector<std::string> asked;
    D.AskText = [&](const std::string& Title, const std::string&, std::string& Text, char) {
      asked.push_back(Title);
      Text = "Db";
      return true;
    };
    D.ChooseTables = [](const std::string& Database, std::vector<TJivFullName>& Tables) {
      EXPECT_EQ(Database, "DATA");
      Tables = {TJivFullName::Make("DATA", "Stromy", ""), TJivFullName::Make("DATA", "Kere", ""),
                TJivFullName::Make("DATA", "Db1File", "")};
      return true;
    };
    D.UpdateActionStates();
    D.Action("actAddFiles")->trigger();
    EXPECT_EQ(asked, (std::vector<std::string>{"Přidat připojení ..."}));
    EXPECT_EQ(D.Work()->LinkTableName("Db0"), "Stromy");
    EXPECT_EQ(D.Work()->LinkTableName("Db2"), "Kere");
    EXPECT_EQ(D.Work()->LinkTableName("Db3"), "Db1File");
    EXPECT_EQ(D.SelectedRows().size(), 3u) << "the rows added are selected";
    EXPECT_EQ(D.Action("actRemoveFiles")->text().toStdString(), "Odebrat soubory ...");
    EXPECT_EQ(D.StatusText(), " Počet souborů : 6");

    // The links whose tables are gone are dropped.
    ASSERT_TRUE(D.Action("actRemoveInvalidLinks")->isEnabled());
    D.Action("actRemoveInvalidLinks")->trigger();
    EXPECT_FALSE(D.Work()->LinkExists("staré"));
    EXPECT_EQ(D.RowOf("staré"), nullptr);
    EXPECT_FALSE(D.Action("actRemoveInvalidLinks")->isEnabled());

    // A rename that changes only the case is taken; a name in use is refused and asked again.
    Select(D, {"abc"});
    std::vector<std::string> answers = {"DB0", "ABC"};
    D.AskText = [&](const std::string&, const std::string&, std::string& Text, char) {
      if (answers.empty()) return false;
      Text = answers.front();
      answers.erase(answers.begin());
      return true;
    };
    D.Action("actRenameLink")->trigger();
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(D.Work()->LinkExists("ABC"));
    EXPECT_EQ(D.RowOf("ABC")->Ident, "ABC");

    // Two rows removed.
    Select(D, {"Db2", "Db3"});
    D.Action("actRemoveFiles")->trigger();
    EXPECT_FALSE(D.Work()->LinkExists("Db2"));
    EXPECT_FALSE(D.Work()->LinkExists("Db3"));
    EXPECT_EQ(D.StatusText(), " Počet souborů : 3");
    D.done(mrOk);
  };
  EXPECT_TRUE(TfrmObjLinkTable::Execute(linDef, "DATA", "Park", ""));
  EXPECT_TRUE(shown);
  EXPECT_TRUE(Lock->Unlocked("DATA", "Park", LinkTableIdt(linDef), false));
  Ref<INVLinkTable> t = StoredDef();
  ASSERT_TRUE(t);
  std::vector<std::string> names;
  for (int i = 0; i < t->LinkCount(); ++i) names.push_back(t->GetLinkName(i));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ABC", "Db0", "Db1"}));
  EXPECT_EQ(t->LinkTableName("Db0"), "Stromy");
}

TEST_F(LinkTableWindow, PasswordsAndTheDatabaseOfTheFile) {
  auto mem = MakeRef<tObjLinkTable>();
  mem->LinkAdd("vlastní", "DATA", "", "Stromy");
  mem->LinkAdd("sdílený", "", "tajné", "Kere");
  TfrmObjLinkTable::RunHook() = [&](TfrmObjLinkTable& D) {
    EXPECT_EQ(D.windowTitle().toStdString(), "Tabulka definičních souborů") << "no dash without a name";
    int asked = 0;
    std::string given;
    D.AskText = [&](const std::string& Title, const std::string& Field, std::string& Text, char PasswordChar) {
      ++asked;
      EXPECT_EQ(Title, "Nastavit heslo sdílení");
      EXPECT_EQ(Field, "Heslo");
      EXPECT_EQ(PasswordChar, '*');
      given = Text;
      return true;  // confirmed as shown
    };
    // Every selected row protected: there is no password to set.
    Select(D, {"sdílený"});
    EXPECT_FALSE(D.Action("actSetPassword")->isEnabled());
    EXPECT_TRUE(D.Action("actSharing")->isEnabled());
    // The stars of the focused row's password, confirmed unchanged, change no row.
    Select(D, {"vlastní", "sdílený"});
    ASSERT_TRUE(D.Action("actSetPassword")->isEnabled());
    EXPECT_FALSE(D.Action("actSharing")->isEnabled()) << "not every selected row is protected";
    D.Action("actSetPassword")->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(given, "*****");
    EXPECT_EQ(D.Work()->LinkPassword("sdílený"), "tajné");
    EXPECT_EQ(D.Work()->LinkPassword("vlastní"), "");
    // Removed.
    Select(D, {"sdílený"});
    D.Action("actRemovePassword")->trigger();
    EXPECT_EQ(D.Work()->LinkPassword("sdílený"), "");
    EXPECT_FALSE(D.Action("actRemovePassword")->isEnabled());
    // A row with its own database is pointed at the file's.
    Select(D, {"vlastní"});
    ASSERT_TRUE(D.Action("actSetIdenticalDatabase")->isEnabled());
    D.Action("actSetIdenticalDatabase")->trigger();
    EXPECT_EQ(D.Work()->LinkDatabaseName("vlastní"), "");
    EXPECT_EQ(D.RowOf("vlastní")->text(1).toStdString(), "Databáze aktivního souboru (DATA)");
    EXPECT_EQ(D.RowOf("vlastní")->Check.Number, jivNone) << "checked in the file's database";
    EXPECT_FALSE(D.Action("actSetIdenticalDatabase")->isEnabled());
    D.done(mrOk);
  };
  EXPECT_TRUE(TfrmObjLinkTable::Execute(linDef, "DATA", Ref<INVLinkTable>(mem)));
  EXPECT_EQ(mem->LinkPassword("sdílený"), "");
  EXPECT_EQ(mem->LinkDatabaseName("vlastní"), "");
  // Cancelled: the caller's object keeps what it had.
  TfrmObjLinkTable::RunHook() = [](TfrmObjLinkTable& D) {
    D.Work()->LinkDelete("vlastní");
    D.done(mrCancel);
  };
  EXPECT_FALSE(TfrmObjLinkTable::Execute(linDef, "DATA", Ref<INVLinkTable>(mem)));
  EXPECT_TRUE(mem->LinkExists("vlastní"));
}

TEST_F(LinkTableWindow, ANewLinkIsRefusedUnderANameInUseAndTheListIsReported) {
  StoreDefLinks({{"A", "Stromy"}});
  TfrmObjLinkTable::RunHook() = [&](TfrmObjLinkTable& D) {
    int chosen = 0;
    D.ChooseTable = [&](TJivFullName& T, bool Lock, bool Create) {
      ++chosen;
      EXPECT_TRUE(Lock);
      EXPECT_TRUE(Create);
      T = TJivFullName::Make("DATA", "Kere", "");
      return true;
    };
    std::string name = "a";
    D.AskText = [&](const std::string&, const std::string&, std::string& Text, char) {
      Text = name;
      return true;
    };
    D.Action("actNewFile")->trigger();
    EXPECT_EQ(chosen, 0) << "an identifier in use is refused before a table is chosen";
    name = "B";
    D.Action("actNewFile")->trigger();
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(D.Work()->LinkTableName("B"), "Kere");
    ASSERT_NE(D.FocusedRow(), nullptr);
    EXPECT_EQ(D.FocusedRow()->Ident, "B");
    // A click on the header of the table column sorts by the table: Kere before Stromy.
    EXPECT_EQ(Idents(D), (std::vector<std::string>{"A", "B"}));
    D.show();
    QHeaderView* header = D.Tree()->header();
    const QPoint at(header->sectionViewportPosition(2) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(Idents(D), (std::vector<std::string>{"B", "A"}));
    // A second click on that column changes nothing (the order stays ascending).
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(Idents(D), (std::vector<std::string>{"B", "A"}));
    std::vector<std::string> body;
    D.ShowReport = [&](const std::string& Title, const std::vector<std::string>& Body) {
      EXPECT_EQ(Title, "Tabulka definičních souborů");
      body = Body;
    };
    D.Action("actReportLinkTable")->trigger();
    std::string page;
    for (const std::string& b : body) page += b;
    EXPECT_NE(page.find("<h1>Tabulka definičních souborů - Park</h1>"), std::string::npos) << page;
    EXPECT_NE(page.find("Kere"), std::string::npos);
    EXPECT_NE(page.find("Stromy"), std::string::npos);
    D.done(mrCancel);
  };
  EXPECT_FALSE(TfrmObjLinkTable::Execute(linDef, "DATA", "Park", ""));
  EXPECT_FALSE(StoredDef()->LinkExists("B")) << "Návrat writes nothing";
  EXPECT_TRUE(Lock->Unlocked("DATA", "Park", LinkTableIdt(linDef), false));
}


TEST_F(LinkTableWindow, TheLayersCommandsOpenTheWindows) {
  InstallCodeBookWindows();
  struct TRestore {
    ~TRestore() {
      for (const char* n : {"A_EditCodeBook", "A_EditObjLinkTable", "A_EditObjLinkDbTable", "A_EditObjLinkDocSite",
                            "A_EditStyleObjLinkTable"})
        LayerGrfProgramOpeners().erase(n);
    }
  } restore;
  for (const char* n : {"A_EditCodeBook", "A_EditObjLinkTable", "A_EditObjLinkDbTable", "A_EditObjLinkDocSite",
                        "A_EditStyleObjLinkTable"})
    EXPECT_TRUE(LayerGrfProgramOpeners()[n]) << n;
  // The style file's definition files: the table "Styles" of the layer's database.
  Asc->GrfDb = "DATA";
  TJivError e;
  ASSERT_TRUE(TGrfFile::Open("DATA", "Styles", "", true, e)) << JivErrorText(e);
  StoreDefLinks({{"A", "Stromy"}}, "Styles");
  std::string title;
  TfrmObjLinkTable::RunHook() = [&](TfrmObjLinkTable& D) {
    title = D.windowTitle().toStdString();
    D.done(mrCancel);
  };
  LayerGrfProgramOpeners()["A_EditStyleObjLinkTable"]();
  EXPECT_EQ(title, "Tabulka definičních souborů – Styles");
}


TEST_F(LinkTableWindow, AChangedLinkToAProtectedTableAsksForItsPassword) {
  TJivError e;
  ASSERT_TRUE(TGrfFile::Open("DATA", "Chranene", "heslo", true, e)) << JivErrorText(e);
  StoreDefLinks({{"A", "Stromy"}});
  TfrmObjLinkTable::RunHook() = [&](TfrmObjLinkTable& D) {
    Select(D, {"A"});
    D.ChooseTable = [](TJivFullName& T, bool Lock, bool Create) {
      EXPECT_TRUE(Lock) << "the row's database is the file's";
      EXPECT_TRUE(Create);
      T = TJivFullName::Make("DATA", "Chranene", "");
      return true;
    };
    std::vector<std::string> asked;
    D.AskText = [&](const std::string& Title, const std::string&, std::string& Text, char) {
      asked.push_back(Title);
      Text = "heslo";
      return true;
    };
    D.Action("actEditLink")->trigger();
    EXPECT_EQ(asked, (std::vector<std::string>{"Nastavit heslo sdílení"})) << "asked by itself";
    EXPECT_EQ(D.Work()->LinkTableName("A"), "Chranene");
    EXPECT_EQ(D.Work()->LinkPassword("A"), "heslo");
    EXPECT_EQ(D.RowOf("A")->Check.Number, jivNone) << "checked again with the password";
    D.done(mrOk);
  };
  EXPECT_TRUE(TfrmObjLinkTable::Execute(linDef, "DATA", "Park", ""));
  EXPECT_EQ(StoredDef()->LinkPassword("A"), "heslo");
}


TEST_F(LinkTableWindow, TheDocumentStoresOfAFileAreWrittenWholeOrNotAtAll) {
  auto stored = [&] {
    TJivError e;
    Ref<TDocumentLinkFile> links = TDocumentLinkFile::Open(Mgr->DefaultSession(), "DATA", "Park_Doc", "", false, e);
    std::vector<std::string> out;
    if (links)
      for (const TDocumentLinkTableRec& r : links->ReadLinkTable())
        out.push_back(r.Name + "=" + r.DatabaseName + "." + r.TableName + "/" + r.Password);
    return out;
  };
  // A file without documents: its link table is made and the stores added in the window.
  TfrmObjLinkTable::RunHook() = [&](TfrmObjLinkTable& D) {
    EXPECT_EQ(D.LinkType(), linDocSite);
    EXPECT_EQ(D.windowTitle().toStdString(), "Tabulka úložišť dokumentací – Park");
    EXPECT_EQ(D.Work()->LinkCount(), 0);
    D.Work()->LinkAdd("Archiv", "DATA", "", "ArchivDoc");
    D.Work()->LinkAdd("Fotky", "DATA", "tajné", "FotkyDoc");
    D.done(mrOk);
  };
  EXPECT_TRUE(EditDocSiteTable("DATA", "Park", ""));
  EXPECT_EQ(stored(), (std::vector<std::string>{"Archiv=DATA.ArchivDoc/", "Fotky=DATA.FotkyDoc/tajné"}));
  EXPECT_EQ(Archive->Steps, (std::vector<std::string>{"změna tabulky připojené dokumentace"}));
  EXPECT_EQ(Archive->Ended, 1);
  EXPECT_EQ(Archive->Entries.size(), 2u);

  // The window shows what is stored; one store removed and one moved: the table follows whole.
  TfrmObjLinkTable::RunHook() = [&](TfrmObjLinkTable& D) {
    EXPECT_EQ(D.Work()->LinkCount(), 2);
    EXPECT_EQ(D.Work()->LinkPassword("Fotky"), "tajné");
    D.Work()->LinkDelete("Archiv");
    D.Work()->LinkUpdate("Fotky", "DATA", "tajné", "Fotky2026");
    D.done(mrOk);
  };
  EXPECT_TRUE(EditDocSiteTable("DATA", "Park", ""));
  EXPECT_EQ(stored(), (std::vector<std::string>{"Fotky=DATA.Fotky2026/tajné"}));
  EXPECT_EQ(Archive->Ended, 2);

  // Cancelled: nothing written, no step.
  TfrmObjLinkTable::RunHook() = [&](TfrmObjLinkTable& D) {
    D.Work()->LinkDelete("Fotky");
    D.done(mrCancel);
  };
  EXPECT_FALSE(EditDocSiteTable("DATA", "Park", ""));
  EXPECT_EQ(stored(), (std::vector<std::string>{"Fotky=DATA.Fotky2026/tajné"}));
  EXPECT_EQ(Archive->Ended, 2);

  // A store whose password cannot be stored refuses the whole table: the store removed and the one
  // added before it stay as they were, and the box says so.
  TfrmObjLinkTable::RunHook() = [&](TfrmObjLinkTable& D) {
    D.Work()->LinkDelete("Fotky");
    D.Work()->LinkAdd("Nové", "DATA", "", "NoveDoc");
    D.Work()->LinkAdd("Zamčené", "DATA", std::string(80, 'x'), "ZamceneDoc");
    D.done(mrOk);
  };
  test::TTestLog log("docsites");
  EXPECT_FALSE(EditDocSiteTable("DATA", "Park", ""));
  EXPECT_NE(log.Text().find("Chyba při zápisu tabulky připojené dokumentace"), std::string::npos) << log.Text();
  EXPECT_EQ(stored(), (std::vector<std::string>{"Fotky=DATA.Fotky2026/tajné"}));
  EXPECT_EQ(Archive->Ended, 3) << "the step is closed also when the write fails";
}

}  // namespace
}  // namespace korvi
