// The code-book window on the embedded engine: the tree of registered code books and the list of
// one level, descending and climbing, the enabled states of its commands by the right, the node
// and the sort order, the moves in the order, the item commands wired to the editing, pictures
// reduced and converted, and the import from an older code-book table with its code changes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/tests/BaseTestKit.h"
#include "dbaccess/tables/M_CodeBook.h"
#include "dbaccess/tables/R_RecordCounter.h"
#include "dbaccess/tables/S_LockFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/codes/Br_CodeBook.h"
#include "ui/R_Graphics.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

// The application's side: its registered code books and its item dialog.
class TBookApp : public TGrfAppInterface {
public:
  TBookApp() : TGrfAppInterface(nullptr) {}
  bool CodeBookEdit(TDBAction, TCodeBookRec& Rec, const std::string&) override {
    if (!Change) return false;
    Change(Rec);
    return true;
  }
  void DoRegisterStyles() override { ++Styles; }
  // The application's registrations (without the module check of the real registration).
  int CodeBookCount() override { return static_cast<int>(Books.size()); }
  TGrfAppCodeBookRec GetCodeBook(int Index) override { return Books.at(static_cast<std::size_t>(Index)); }
  TGrfAppCodeBookRecs Books;
  std::function<void(TCodeBookRec&)> Change;
  int Styles = 0;
};

class CodeBookBrowser : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    TJivError e;
    Shared = TCodeBookMgr::Open("DATA", "CodeBook", "", true, e);
    ASSERT_TRUE(Shared) << JivErrorText(e);
    List = TCodeBookMgr::Open("DATA", "CodeBook", "", false, e);
    ASSERT_TRUE(List) << JivErrorText(e);
    Lock = MakeRef<TLockMgr>();
    Lock->Activate();
    App = MakeRef<TBookApp>();
    TGrfAppCodeBookRecs books(3);
    books[0].Name = "Druhy";
    books[0].Caption = "Zeleň\\Druhy";
    books[0].MaxLevel = 1;
    books[1].Name = "Stav";
    books[1].Caption = "Zeleň\\Stav";
    books[1].ReadOnly = true;
    books[2].Name = "Jine";
    books[2].Caption = "Ostatní";
    books[2].MinValue = 100;
    books[2].MaxValue = 200;
    App->Books = books;
    Add("Druhy", 1, 0, "lípa", 1);
    Add("Druhy", 2, 0, "dub", 2);
    Add("Druhy", 3, 0, "buk", 3);
    Add("Druhy", 10, 1, "lípa malolistá", 1);
    Add("Stav", 1, 0, "dobrý", 1);
    Brw = std::make_unique<TCodeBookBrw>(nullptr, Ref<IGrfAppInterfaceEx>(App), Shared, Lock);
    ASSERT_TRUE(Brw->Open(List));
    QApplication::processEvents();
  }
  void TearDown() override {
    if (Brw) Brw->Close();
    Brw.reset();
    Lock->Deactivate();
    Lock = nullptr;
    Shared = List = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  void Add(const std::string& Book, std::int64_t Code, std::int64_t Parent, const std::string& Text, int Order) {
    TCodeBookRec r;
    r.CodeBookName = Book;
    r.CodeBookCaption = Book;
    r.Code = Code;
    r.ParentCode = Parent;
    r.Text = Text;
    r.Order = Order;
    ASSERT_TRUE(Shared->Write(r));
    Shared->UpdateAll();
  }
  bool Enabled(const char* Name) {
    Brw->UpdateActions();
    return Brw->Action(Name)->isEnabled();
  }
  std::vector<std::int64_t> Listed() { return Brw->ListedCodes(); }
  TCodeBookRec Stored(const std::string& Book, std::int64_t Code) {
    TCodeBookRec r;
    Shared->UpdateAll();
    EXPECT_TRUE(Shared->Read(Book, Code, r)) << Code;
    return r;
  }
  std::string TempFile(const std::string& Name) {
    return (std::filesystem::temp_directory_path() / ("korvi_cb_" + std::to_string(::getpid()) + "_" + Name)).string();
  }

  Ref<ICodeBookTableMgr> Shared, List;
  Ref<TLockMgr> Lock;
  Ref<TBookApp> App;
  std::unique_ptr<TCodeBookBrw> Brw;
};

TEST_F(CodeBookBrowser, TheTreeChoosesTheCodeBookAndTheLevelsAreWalked) {
  QTreeWidget* tree = Brw->Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), "Ostatní");
  EXPECT_EQ(tree->topLevelItem(1)->text(0).toStdString(), "Zeleň");
  EXPECT_TRUE(Listed().empty()) << "no code book chosen on entry";

  // A folder lists nothing and disables the item commands.
  ASSERT_TRUE(Brw->FocusPath("Zeleň"));
  EXPECT_TRUE(Listed().empty());
  EXPECT_FALSE(Enabled("InsertBtn"));
  EXPECT_EQ(Brw->windowTitle().toStdString(), "Číselníky interních databází");

  ASSERT_TRUE(Brw->FocusPath("Zeleň\\Druhy"));
  EXPECT_EQ(Brw->windowTitle().toStdString(), "Číselníky interních databází - Druhy");
  EXPECT_EQ(Listed(), (std::vector<std::int64_t>{1, 2, 3})) << "the top level in its order";
  EXPECT_TRUE(Enabled("InsertBtn"));
  EXPECT_FALSE(Enabled("LevelBackBtn"));
  ASSERT_TRUE(Brw->FocusCode(1));
  ASSERT_TRUE(Enabled("LevelUpBtn"));
  Brw->Action("LevelUpBtn")->trigger();
  EXPECT_EQ(Brw->Level(), 1);
  EXPECT_EQ(Brw->ParentCode(), 1);
  EXPECT_EQ(Listed(), (std::vector<std::int64_t>{10}));
  EXPECT_EQ(Brw->windowTitle().toStdString(), "Číselníky interních databází - Druhy - lípa");
  ASSERT_TRUE(Brw->FocusCode(10));
  EXPECT_FALSE(Enabled("LevelUpBtn")) << "the code book allows one nested level";
  ASSERT_TRUE(Enabled("LevelBackBtn"));
  Brw->Action("LevelBackBtn")->trigger();
  EXPECT_EQ(Brw->Level(), 0);
  EXPECT_EQ(Listed(), (std::vector<std::int64_t>{1, 2, 3}));
  TCodeBookRec focused;
  ASSERT_TRUE(Brw->SelectedItem(focused));
  EXPECT_EQ(focused.Code, 1) << "the parent is focused again";
  EXPECT_EQ(Brw->windowTitle().toStdString(), "Číselníky interních databází - Druhy");

  // An inactive item is painted grey, an active one as the list paints it; a row's hint names the
  // item for the picture hint.
  TCodeBookRec inactive = Stored("Druhy", 3);
  inactive.Active = false;
  ASSERT_TRUE(Shared->Write(inactive));
  Brw->Grid()->RereadRecords();
  auto paint = [&](std::int64_t Code) {
    EXPECT_TRUE(Brw->FocusCode(Code));
    TVTPaintTextInfo info;
    info.Color = clBlack;
    Brw->Grid()->OnPaintText(Brw->Grid(), Brw->Grid()->FocusedNode(), 5, ttNormal, info);
    return info.Color;
  };
  EXPECT_EQ(paint(3), clGray);
  EXPECT_EQ(paint(2), clBlack);
  std::string hint;
  Brw->Grid()->OnGetHint(Brw->Grid(), Brw->Grid()->FocusedNode(), 0, hint);
  EXPECT_EQ(hint, "%CODEBOOK:Druhy:2");

  // Another node starts at its top level again.
  Brw->Action("LevelUpBtn")->trigger();
  ASSERT_TRUE(Brw->FocusPath("Zeleň\\Stav"));
  EXPECT_EQ(Brw->Level(), 0);
  EXPECT_EQ(Listed(), (std::vector<std::int64_t>{1}));
  ASSERT_TRUE(Brw->FocusCode(1));
  EXPECT_FALSE(Enabled("InsertBtn")) << "a read-only code book";
  EXPECT_FALSE(Enabled("EditBtn"));

  // Without the right of the code book nothing is edited.
  ASSERT_TRUE(Brw->FocusPath("Zeleň\\Druhy"));
  SysAdmin->RightsMgr->AllowAll = false;
  EXPECT_FALSE(Enabled("InsertBtn"));
  SysAdmin->RightsMgr->Granted[CodeBookEditRight("Zeleň\\Druhy")] = true;
  EXPECT_TRUE(Enabled("InsertBtn"));
  EXPECT_FALSE(Brw->Action("ExportMnu")->isVisible()) << "no right to export";
}

// The status bar counts the rows of the chosen code book and level, not the empty list of the
// window's entry: the list's filter changes without the browser's own filter command.
TEST_F(CodeBookBrowser, TheRecordCountIsTheCountOfTheListedItems) {
  auto count = [&] { return Brw->StatusText(0); };
  auto expectCount = [&](const char* Step) {
    EXPECT_EQ(count(), " Počet záznamů: " + std::to_string(Listed().size())) << Step;
  };
  expectCount("entry");
  EXPECT_EQ(count(), " Počet záznamů: 0");
  struct TStep {
    const char* Path;
    std::size_t Rows;
  };
  for (const TStep& s : {TStep{"Zeleň\\Druhy", 3}, TStep{"Zeleň\\Stav", 1}, TStep{"Zeleň", 0}, TStep{"Ostatní", 0},
                         TStep{"Zeleň\\Druhy", 3}}) {
    ASSERT_TRUE(Brw->FocusPath(s.Path));
    EXPECT_EQ(Listed().size(), s.Rows) << s.Path;
    expectCount(s.Path);
  }
  ASSERT_TRUE(Brw->FocusCode(1));
  Brw->Action("LevelUpBtn")->trigger();
  expectCount("the nested level");
  EXPECT_EQ(count(), " Počet záznamů: 1");
  Brw->Action("LevelBackBtn")->trigger();
  expectCount("back at the top");

  // An added and a deleted item count at once.
  App->Change = [](TCodeBookRec& R) { R.Text = "javor"; };
  Brw->Action("InsertBtn")->trigger();
  EXPECT_EQ(count(), " Počet záznamů: 4");
  TCodeBookRec added;
  ASSERT_TRUE(Brw->SelectedItem(added));
  Brw->Hooks.AskSubstitute = [](std::int64_t, std::int64_t& S) {
    S = 0;
    return true;
  };
  Brw->Hooks.AskChangesFile = [](std::string&) { return false; };
  Brw->Action("DeleteMnu")->trigger();
  EXPECT_EQ(Listed().size(), 3u);
  expectCount("after the delete");
}

// Typing in the list searches the listed code book and level: its name and parent are kept fixed
// in the search, whatever the other code books hold.
TEST_F(CodeBookBrowser, TheIncrementalSearchStaysInTheListedLevel) {
  Add("Stav", 2, 0, "dub suchý", 2);
  auto search = [&](const std::string& Typed) -> std::int64_t {
    Brw->Grid()->HandleIncrementalSearch(27);
    for (char c : Typed) Brw->Grid()->HandleIncrementalSearch(static_cast<char16_t>(c));
    Brw->Grid()->RunIncrementalSearch();
    TCodeBookRec r;
    return Brw->SelectedItem(r) ? r.Code : -1;
  };
  ASSERT_TRUE(Brw->FocusPath("Zeleň\\Druhy"));
  Brw->Grid()->ChangeIndex("Text");
  struct TCase {
    const char* Typed;
    std::int64_t Code;
  };
  for (const TCase& c : {TCase{"b", 3}, TCase{"d", 2}, TCase{"l", 1}, TCase{"du", 2}}) EXPECT_EQ(search(c.Typed), c.Code) << c.Typed;
  EXPECT_EQ(Brw->Grid()->BuildSearchHint().find("CodeBookName"), std::string::npos) << "the fixed parts are not asked for";

  // One level down the parent is the descended item.
  ASSERT_TRUE(Brw->FocusCode(1));
  Brw->Action("LevelUpBtn")->trigger();
  EXPECT_EQ(search("l"), 10);
  Brw->Action("LevelBackBtn")->trigger();
  EXPECT_EQ(search("d"), 2);

  // The code index holds the name only: the typed number is the code.
  Brw->Grid()->ChangeIndex("Code");
  EXPECT_EQ(search("3"), 3);
  // Another code book searches its own items.
  ASSERT_TRUE(Brw->FocusPath("Zeleň\\Stav"));
  Brw->Grid()->ChangeIndex("Text");
  EXPECT_EQ(search("du"), 2);
  EXPECT_EQ(search("do"), 1);

  // Without the further-data editor of the application the command is not offered.
  Brw->UpdateActions();
  EXPECT_FALSE(Brw->Action("DataEditBtn")->isVisible());
  Brw->DataEdit = [](const std::string&, std::int64_t, std::string&) { return false; };
  Brw->UpdateActions();
  EXPECT_TRUE(Brw->Action("DataEditBtn")->isVisible());
}

TEST_F(CodeBookBrowser, TheChosenCodeBookIsChosenAgainWhenTheWindowOpensAgain) {
  Brw->Close();
  Brw.reset();
  // The user's configuration of the session, where the list keeps its settings.
  Registry->SetCfg(MakeRef<TCfgMgr>(Ref<IMapCfgStorage>(MakeRef<TMemCfgStorage>())));
  struct TRestore {
    TTableMgrsSlots* R;
    ~TRestore() { R->SetCfg(nullptr); }
  } restore{Registry.get()};
  auto open = [&] {
    Brw = std::make_unique<TCodeBookBrw>(nullptr, Ref<IGrfAppInterfaceEx>(App), Shared, Lock);
    ASSERT_TRUE(Brw->Open(List));
    QApplication::processEvents();
  };
  open();
  ASSERT_TRUE(Brw->FocusPath("Zeleň\\Druhy"));
  Brw->Close();
  Brw.reset();
  open();
  EXPECT_EQ(Brw->FocusedPath(), "Zeleň\\Druhy");
  EXPECT_EQ(Listed(), (std::vector<std::int64_t>{1, 2, 3}));
}

TEST_F(CodeBookBrowser, DecliningTheChangeFileOnceRecordsNoChangeUntilTheWindowCloses) {
  int asked = 0;
  Brw->Hooks.AskChangesFile = [&](std::string&) {
    ++asked;
    return false;
  };
  ASSERT_TRUE(Brw->FocusPath("Zeleň\\Druhy"));
  ASSERT_TRUE(Brw->FocusCode(3));
  App->Change = [](TCodeBookRec& R) { R.Code = 30; };
  Brw->Action("EditBtn")->trigger();
  EXPECT_EQ(Stored("Druhy", 30).Text, "buk") << "the code changed all the same";
  EXPECT_EQ(asked, 1);
  // A later import that changes a code asks no more and records nothing.
  TJivError e;
  Ref<ICodeBookTableMgr> old = TCodeBookMgr::Open("DATA", "StaryCis2", "", true, e);
  ASSERT_TRUE(old) << JivErrorText(e);
  TCodeBookRec r;
  r.CodeBookName = "Druhy";
  r.Code = 9;
  r.Text = "dub";
  ASSERT_TRUE(old->Write(r));
  Brw->ImportFrom(old);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(Brw->Editor().Changes());
}

TEST_F(CodeBookBrowser, ItemsMoveInTheirOrderOnlyWhileListedByIt) {
  ASSERT_TRUE(Brw->FocusPath("Zeleň\\Druhy"));
  ASSERT_TRUE(Brw->FocusCode(1));
  EXPECT_FALSE(Enabled("UpBtn"));
  EXPECT_FALSE(Enabled("TopBtn"));
  ASSERT_TRUE(Enabled("DownBtn"));
  Brw->Action("DownBtn")->trigger();
  EXPECT_EQ(Listed(), (std::vector<std::int64_t>{2, 1, 3}));
  TCodeBookRec r;
  ASSERT_TRUE(Brw->SelectedItem(r));
  EXPECT_EQ(r.Code, 1) << "the moved item stays focused";
  ASSERT_TRUE(Brw->FocusCode(2));
  ASSERT_TRUE(Enabled("BottomBtn"));
  Brw->Action("BottomBtn")->trigger();
  EXPECT_EQ(Listed(), (std::vector<std::int64_t>{1, 3, 2}));
  EXPECT_FALSE(Enabled("DownBtn")) << "the last item";
  Brw->Action("TopBtn")->trigger();
  EXPECT_EQ(Listed(), (std::vector<std::int64_t>{2, 1, 3}));
  EXPECT_EQ(Archive->Steps, (std::vector<std::string>(3, "zmena pořadí číselníku")));
  EXPECT_EQ(Archive->Ended, 3);

  // Listed by the code: no move, and the store keeps that order when the window goes.
  Brw->Grid()->ChangeIndex("Code");
  ASSERT_TRUE(Brw->FocusCode(1));
  for (const char* b : {"TopBtn", "UpBtn", "DownBtn", "BottomBtn"}) EXPECT_FALSE(Enabled(b)) << b;
  Brw->StoreSortOrder();
  EXPECT_EQ(Shared->SortOrder(), dsoCode);
}

TEST_F(CodeBookBrowser, TheItemCommandsAddEditAndDeleteThroughTheEditing) {
  ASSERT_TRUE(Brw->FocusPath("Ostatní"));
  // The proposed code lies in the code book's interval.
  std::int64_t proposed = 0;
  App->Change = [&](TCodeBookRec& R) {
    proposed = R.Code;
    R.Text = "jiný";
  };
  Brw->Action("InsertBtn")->trigger();
  EXPECT_EQ(proposed, 100);
  EXPECT_EQ(Listed(), (std::vector<std::int64_t>{100}));
  TCodeBookRec r;
  ASSERT_TRUE(Brw->SelectedItem(r));
  EXPECT_EQ(r.Code, 100) << "the new item is focused";
  EXPECT_EQ(Archive->Steps.back(), "přidat položku číselníku");

  // A changed code goes through the code-change table the user names.
  Brw->Hooks.AskChangesFile = [](std::string& Name) {
    Name = "Zmeny";
    return true;
  };
  App->Change = [](TCodeBookRec& R) { R.Code = 150; };
  Brw->Action("EditBtn")->trigger();
  EXPECT_EQ(Listed(), (std::vector<std::int64_t>{150}));
  ASSERT_TRUE(Brw->Editor().Changes());
  EXPECT_EQ(Brw->Editor().Changes()->RecordCount(), 1);

  // Deleted with the substitute 0: recorded too.
  ASSERT_TRUE(Brw->FocusCode(150));
  Brw->Hooks.AskSubstitute = [](std::int64_t, std::int64_t& S) {
    S = 0;
    return true;
  };
  ASSERT_TRUE(Enabled("DeleteBtn"));
  Brw->Action("DeleteMnu")->trigger();
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(Brw->Editor().Changes()->RecordCount(), 2);
  EXPECT_FALSE(Enabled("EditBtn")) << "nothing selected";
}

TEST_F(CodeBookBrowser, APictureIsReducedOnRequestSavedInTheChosenTypeAndRemoved) {
  const std::string png = TempFile("velky.png"), jpg = TempFile("ulozeny.jpg");
  QImage big(700, 200, QImage::Format_RGB32);
  big.fill(Qt::darkGreen);
  ASSERT_TRUE(big.save(QString::fromStdString(png), "PNG"));
  ASSERT_TRUE(Brw->FocusPath("Zeleň\\Druhy"));
  ASSERT_TRUE(Brw->FocusCode(2));
  EXPECT_FALSE(Enabled("PicSaveBtn"));
  Brw->AskOpenPicture = [&](std::string& F) {
    F = png;
    return true;
  };
  int asked = 0;
  Brw->AskReduce = [&] {
    ++asked;
    return true;
  };
  ASSERT_TRUE(Enabled("PicLoadBtn"));
  Brw->Action("PicLoadBtn")->trigger();
  EXPECT_EQ(asked, 1);
  TCodeBookRec r = Stored("Druhy", 2);
  QImage stored;
  ASSERT_TRUE(stored.loadFromData(reinterpret_cast<const uchar*>(r.Picture.data()), static_cast<int>(r.Picture.size())));
  EXPECT_EQ(stored.size(), QSize(350, 100));
  EXPECT_EQ(r.CodeBookCaption, "Zeleň\\Druhy");
  EXPECT_TRUE(Lock->Unlocked("DATA", "CodeBook", CodeBookLockIdt("Druhy", 2), false)) << "the lock is let go";

  // Saved as JPEG by the extension chosen.
  ASSERT_TRUE(Brw->FocusCode(2));
  std::string ext;
  Brw->AskSavePicture = [&](const std::string& Text, const std::string& Extension, std::string& F) {
    EXPECT_EQ(Text, "dub");
    ext = Extension;
    F = jpg;
    return true;
  };
  ASSERT_TRUE(Enabled("PicSaveBtn"));
  Brw->Action("PicSaveBtn")->trigger();
  EXPECT_EQ(ext, "png");
  QImageReader reader(QString::fromStdString(jpg));
  EXPECT_EQ(reader.format().toStdString(), "jpeg");
  EXPECT_EQ(reader.size(), QSize(350, 100));

  // Removed after the question.
  Brw->AskQuestion = [](std::string& Q) { return Q == "Smazat obrázek?"; };
  ASSERT_TRUE(Brw->FocusCode(2));
  Brw->Action("PicDeleteBtn")->trigger();
  EXPECT_TRUE(Stored("Druhy", 2).Picture.empty());
  ASSERT_TRUE(Brw->FocusCode(2));
  EXPECT_FALSE(Enabled("PicDeleteBtn"));
  std::filesystem::remove(png);
  std::filesystem::remove(jpg);
}

TEST_F(CodeBookBrowser, AnImportMapsTextsToTheirCodesAndRecordsTheChanges) {
  TJivError e;
  Ref<ICodeBookTableMgr> old = TCodeBookMgr::Open("DATA", "StaryCis", "", true, e);
  ASSERT_TRUE(old) << JivErrorText(e);
  auto put = [&](std::int64_t Code, std::int64_t Parent, const std::string& Text) {
    TCodeBookRec r;
    r.CodeBookName = "Druhy";
    r.Code = Code;
    r.ParentCode = Parent;
    r.Text = Text;
    r.Order = static_cast<std::int32_t>(Code);
    ASSERT_TRUE(old->Write(r));
  };
  put(1, 0, "lípa");         // the same code: unchanged
  put(7, 0, "dub");          // exists as 2: mapped to it
  put(70, 7, "dub letní");   // its child follows the parent's new code
  put(5, 0, "jasan");        // new and its code free: added
  put(3, 0, "javor");        // new, but 3 is taken by "buk": a free code
  put(80, 999, "sirotek");   // its parent is missing: not joined to the root
  Brw->Hooks.AskChangesFile = [](std::string& Name) {
    Name = "Import";
    return true;
  };
  Brw->ImportFrom(old);
  Shared->UpdateAll();
  EXPECT_EQ(Shared->GetCode("Druhy", "dub letní", -1, 2), 70) << "added under the mapped parent";
  EXPECT_EQ(Shared->GetText("Druhy", 5), "jasan");
  const std::int64_t javor = Shared->GetCode("Druhy", "javor", -1, 0);
  EXPECT_GT(javor, 0);
  EXPECT_NE(javor, 3);
  EXPECT_EQ(Shared->GetText("Druhy", 3), "buk");
  EXPECT_EQ(Shared->GetCode("Druhy", "sirotek", -1, 999), -1);
  ASSERT_TRUE(Brw->Editor().Changes());
  std::vector<std::pair<std::int64_t, std::int64_t>> changes;
  for (const TCodeChangesRec& c : Brw->Editor().Changes()->Read("Druhy")) changes.push_back({c.OldCode, c.NewCode});
  std::sort(changes.begin(), changes.end());
  EXPECT_EQ(changes, (std::vector<std::pair<std::int64_t, std::int64_t>>{{3, javor}, {7, 2}}));
  EXPECT_EQ(Archive->Steps.back(), "Import číselníku");
}

TEST_F(CodeBookBrowser, AllCodeBooksAreExportedAsCsv) {
  const std::string csv = TempFile("vse.csv");
  Brw->AskCsvFile = [&](std::string& F) {
    F = csv;
    return true;
  };
  ASSERT_TRUE(Enabled("ExportAllCsvBtn")) << "with no code book chosen too";
  Brw->Action("ExportAllCsvBtn")->trigger();
  std::ifstream in(csv);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Every item of every code book, one per line after the header.
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 6) << all;
  std::filesystem::remove(csv);
}

// Two clients of the in-process server, each with its own database manager, registry, user, code
// books and lock manager, each in its own code-book window: the server's tables and locks are all
// they share.
class CodeBookBrowsersOfTwoClients : public tablestest::TablesFixture {
protected:
  CodeBookBrowsersOfTwoClients() { Route = vizertest::kVizerRoutes[1]; }
  struct TClient {
    Ref<TTableMgrsSlots> Reg = MakeRef<TTableMgrsSlots>();
    Ref<tablestest::TTestSysAdmin> Admin = MakeRef<tablestest::TTestSysAdmin>();
    Ref<TBookApp> App = MakeRef<TBookApp>();
    Ref<ICodeBookTableMgr> Shared, List;
    Ref<TLockMgr> Locks;
    std::unique_ptr<TCodeBookBrw> Brw;
  };
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    auto other = MakeRef<TjivManager>();
    TjivSessionConfig cfg;
    cfg.Name = "eng";
    Server.Fill(cfg);
    ASSERT_TRUE(other->SessionAdd(cfg));
    other->SetDefaultSession("eng");
    Ref<IjivSession> session = other->SessionOpen("eng");
    ASSERT_TRUE(session) << other->LastErrorStr();
    ASSERT_TRUE(session->DatabaseExists("DATA")) << session->LastErrorStr();
    Start(A, Mgr, 1);
    Start(B, other, 2);
    As(A);
    for (std::int64_t c : {1, 2}) {
      TCodeBookRec r;
      r.CodeBookName = "Druhy";
      r.CodeBookCaption = "Zeleň\\Druhy";
      r.Code = c;
      r.Order = static_cast<std::int32_t>(c);
      r.Text = "druh " + std::to_string(c);
      ASSERT_TRUE(A.Shared->Write(r));
    }
    for (TClient* c : {&A, &B}) {
      As(*c);
      c->Brw = std::make_unique<TCodeBookBrw>(nullptr, Ref<IGrfAppInterfaceEx>(c->App), c->Shared, c->Locks);
      ASSERT_TRUE(c->Brw->Open(c->List));
      QApplication::processEvents();
      ASSERT_TRUE(c->Brw->FocusPath("Zeleň\\Druhy"));
    }
  }
  void TearDown() override {
    for (TClient* c : {&A, &B}) {
      As(*c);
      if (c->Brw) c->Brw->Close();
      c->Brw.reset();
      if (c->Locks) c->Locks->Deactivate();
      c->Locks = nullptr;
      c->Shared = c->List = nullptr;
    }
    SetSilentMode(false);
    SetMapInterface(Registry);
    TablesFixture::TearDown();
  }
  void Start(TClient& C, const Ref<TjivManager>& M, std::uint32_t User) {
    C.Admin->User = User;
    C.Reg->SetJIV(M);
    C.Reg->SetASC(Asc);
    C.Reg->SetSysAdmin(C.Admin);
    C.Reg->SetArchive(Archive);
    SetMapInterface(C.Reg);
    TJivError e;
    C.Shared = TCodeBookMgr::Open("DATA", "CodeBook", "", true, e);
    ASSERT_TRUE(C.Shared) << JivErrorText(e);
    C.List = TCodeBookMgr::Open("DATA", "CodeBook", "", false, e);
    ASSERT_TRUE(C.List) << JivErrorText(e);
    C.Locks = MakeRef<TLockMgr>();
    C.Locks->Activate();
    TGrfAppCodeBookRecs books(1);
    books[0].Name = "Druhy";
    books[0].Caption = "Zeleň\\Druhy";
    books[0].MaxLevel = 1;
    C.App->Books = books;
  }
  void As(TClient& C) { SetMapInterface(C.Reg); }
  // The client's edit of the listed item: true when its item dialog was shown.
  bool Edit(TClient& C, std::int64_t Code) {
    As(C);
    C.Brw->Grid()->RereadRecords();
    EXPECT_TRUE(C.Brw->FocusCode(Code));
    bool asked = false;
    auto change = C.App->Change;
    C.App->Change = [&](TCodeBookRec& R) {
      asked = true;
      if (change) change(R);
    };
    C.Brw->Action("EditBtn")->trigger();
    C.App->Change = change;
    return asked;
  }
  std::string Text(TClient& C, std::int64_t Code) {
    As(C);
    C.Shared->UpdateAll();
    return C.Shared->GetText("Druhy", Code);
  }
  // An item whose dialog one client has open is refused to the other until the dialog closes.
  void EditedItemIsRefusedUntilItsDialogCloses() {
    testkit::LogCapture log;
    bool bAsked = true;
    std::string lastMsg;
    // A's item dialog is open (A holds the item's lock) while B tries the same item.
    A.App->Change = [&](TCodeBookRec& R) {
      R.Text = "lípa";
      bAsked = Edit(B, 1);
      lastMsg = B.Locks->LastMsg();
      As(A);
    };
    EXPECT_TRUE(Edit(A, 1));
    EXPECT_FALSE(bAsked) << "B's dialog must not open over A's lock";
    const std::string prefix = "Číselník Druhy kód 1  dočasně uzamčeno uživatelem Novák (od ";
    EXPECT_EQ(lastMsg.rfind("dočasně uzamčeno uživatelem Novák (od ", 0), 0u) << lastMsg;
    const std::string reason = " z důvodu editace položky číselníku";
    EXPECT_TRUE(lastMsg.size() > reason.size() && lastMsg.compare(lastMsg.size() - reason.size(), reason.size(), reason) == 0)
        << lastMsg;
    EXPECT_TRUE(log.Has("Číselník Druhy kód 1  " + lastMsg)) << log.Text();
    EXPECT_TRUE(log.Has(prefix)) << log.Text();
    EXPECT_EQ(Text(B, 1), "lípa") << "A's edit is written and B reads it";

    // A's dialog closed: its lock is gone and B's edit goes through; A reads B's text.
    B.App->Change = [](TCodeBookRec& R) { R.Text = "dub"; };
    EXPECT_TRUE(Edit(B, 1));
    EXPECT_EQ(Text(A, 1), "dub");
    // Neither client left a lock on the item.
    for (TClient* c : {&A, &B}) {
      As(*c);
      EXPECT_TRUE(c->Locks->Unlocked("DATA", "CodeBook", CodeBookLockIdt("Druhy", 1), false)) << c->Locks->LastMsg();
    }
    // Another item is not guarded by that lock: B edits item 2 while A's dialog of item 1 is open.
    bAsked = false;
    A.App->Change = [&](TCodeBookRec& R) {
      R.Text = "javor";
      bAsked = Edit(B, 2);
      As(A);
    };
    B.App->Change = [](TCodeBookRec& R) { R.Text = "buk"; };
    EXPECT_TRUE(Edit(A, 1));
    EXPECT_TRUE(bAsked);
    EXPECT_EQ(Text(A, 2), "buk");
    EXPECT_EQ(Text(B, 1), "javor");
  }
  TClient A, B;
};

TEST_F(CodeBookBrowsersOfTwoClients, AnItemBeingEditedByOneClientIsRefusedToTheOtherUntilItsDialogCloses) {
  EditedItemIsRefusedUntilItsDialogCloses();
}

// The same over the server program, reached through TCP by both clients.
class CodeBookBrowsersOfTwoClientsOverTcp : public CodeBookBrowsersOfTwoClients {
protected:
  CodeBookBrowsersOfTwoClientsOverTcp() { Route = vizertest::kVizerRoutes[2]; }
};

TEST_F(CodeBookBrowsersOfTwoClientsOverTcp, AnItemBeingEditedByOneClientIsRefusedToTheOtherUntilItsDialogCloses) {
  ASSERT_EQ(Route.Conn, ctTCP);
  EditedItemIsRefusedUntilItsDialogCloses();
}

// Where the program connects the browsers' counting thread, the thread counts on a session of its
// own and still counts the listed level: the window's filter goes with it.
TEST_F(CodeBookBrowsersOfTwoClients, ACountingThreadOfItsOwnCountsTheListedLevel) {
  auto cfgOf = [this] {
    TjivSessionConfig cfg;
    cfg.Name = "counter";
    Server.Fill(cfg);
    return cfg;
  };
  const TjivSessionConfig counterCfg = cfgOf();
  std::atomic<int> connections{0};
  SetRecordCounterConnect([counterCfg, &connections]() -> Ref<IjivManager> {
    Ref<TjivManager> m = MakeRef<TjivManager>();
    if (!m->SessionAdd(counterCfg)) return nullptr;
    Ref<IjivSession> s = m->SessionOpen("counter");
    if (!s || !s->DatabaseExists("DATA")) return nullptr;
    ++connections;
    m->SetDefaultSession("counter");
    return m;
  });
  struct TDisconnect {
    ~TDisconnect() {
      RecordCounterJoinAll();
      SetRecordCounterConnect(nullptr);
    }
  } disconnect;
  As(A);
  // Another code book's items are in the same table.
  TCodeBookRec other;
  other.CodeBookName = "Stav";
  other.Code = 1;
  other.Text = "dobrý";
  ASSERT_TRUE(A.Shared->Write(other));
  auto waitFor = [&](const std::string& Want) {
    for (int i = 0; i < 250 && A.Brw->StatusText(0) != Want; ++i) {
      QTest::qWait(20);
      A.Brw->CounterTimerTimer();
    }
    EXPECT_EQ(A.Brw->StatusText(0), Want);
  };
  A.Brw->Grid()->RereadRecords();
  ASSERT_TRUE(A.Brw->FocusCode(1));
  A.Brw->Action("LevelUpBtn")->trigger();
  EXPECT_TRUE(A.Brw->ListedCodes().empty());
  EXPECT_GT(A.Brw->RecordCounterId(), 0) << "the thread counts";
  waitFor(" Počet záznamů: 0");
  A.Brw->Action("LevelBackBtn")->trigger();
  ASSERT_EQ(A.Brw->ListedCodes().size(), 2u);
  EXPECT_GT(A.Brw->RecordCounterId(), 0);
  waitFor(" Počet záznamů: 2");
  EXPECT_GE(connections.load(), 2);
}

}  // namespace
}  // namespace korvi
