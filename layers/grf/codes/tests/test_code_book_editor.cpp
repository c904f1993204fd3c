// The code-book administration on the embedded engine, with two clients (each its own code-book
// manager and lock manager over the same tables, told apart by the active user): the tree of
// registered code books, the lock identity other clients use, editing guarded by the item's lock,
// a changed code written before the old item goes and recorded in the code-change table that the
// attached files' run then applies, deletion by the 64-bit code with a substitute, and the
// questions about the code-change table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include "base/R_Hash.h"
#include "dbaccess/tables/M_CodeBook.h"
#include "dbaccess/tables/S_LockFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/codes/S_CodeBookEditor.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

std::string TreeText(const TCodeBookNode& N, int Depth = 0) {
  std::string s;
  for (const auto& c : N.Children) {
    s += std::string(static_cast<std::size_t>(Depth) * 2, ' ') + c->Text + (c->IsCodeBook() ? "=" + c->Name : "") + "\n";
    s += TreeText(*c, Depth + 1);
  }
  return s;
}

TEST(CodeBookTree, FoldersAreSharedWithoutRegardToCase) {
  std::vector<TGrfAppCodeBookRec> books(4);
  books[0].Name = "C";
  books[0].Caption = "A\\B\\Cecko";
  books[1].Name = "D";
  books[1].Caption = "a\\B\\Decko";
  books[2].Name = "Top";
  books[2].Caption = "Druhy";
  books[3].Name = "E";
  books[3].Caption = "A\\Ecko";
  EXPECT_EQ(TreeText(*BuildCodeBookTree(books)),
            "A\n"
            "  B\n"
            "    Cecko=C\n"
            "    Decko=D\n"
            "  Ecko=E\n"
            "Druhy=Top\n");
}

TEST(CodeBookTree, LockIdentityAndRight) {
  const TGrfIdt i = CodeBookLockIdt("Druhy", (std::int64_t{7} << 32) | 0x80000005);
  EXPECT_EQ(i.Kind, 0);
  EXPECT_EQ(i.Level, 0);
  EXPECT_EQ(i.Specif, static_cast<std::int32_t>(StrElfHash("Druhy")));
  EXPECT_EQ(static_cast<std::uint32_t>(i.Number), 0x80000005u);
  EXPECT_EQ(CodeBookEditRight("Zeleň\\Druhy"), "Tools\\Grf\\CodeBook\\Edit\\Zeleň\\Druhy");
}

class CodeBookEditor : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    TJivError e;
    Book1 = TCodeBookMgr::Open("DATA", "CodeBook", "", true, e);
    ASSERT_TRUE(Book1) << JivErrorText(e);
    Book2 = TCodeBookMgr::Open("DATA", "CodeBook", "", false, e);
    ASSERT_TRUE(Book2) << JivErrorText(e);
    Lock1 = MakeRef<TLockMgr>();
    Lock1->Activate();
    Lock2 = MakeRef<TLockMgr>();
    Lock2->Activate();
    Node.Name = "Druhy";
    Node.Caption = "Zeleň\\Druhy";
    Node.Text = "Druhy";
    for (std::int64_t c : {1, 2, 3}) Add(c, 0, "druh " + std::to_string(c));
  }
  void TearDown() override {
    Lock1->Deactivate();
    Lock2->Deactivate();
    Lock1 = Lock2 = nullptr;
    Book1 = Book2 = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  void Add(std::int64_t Code, std::int64_t Parent, const std::string& Text, const std::string& Name = "Druhy") {
    TCodeBookRec r;
    r.CodeBookName = Name;
    r.CodeBookCaption = Node.Caption;
    r.Code = Code;
    r.ParentCode = Parent;
    r.Text = Text;
    r.Order = static_cast<std::int32_t>(Code);
    ASSERT_TRUE(Book1->Write(r));
  }
  TCodeBookRec Item(std::int64_t Code, const std::string& Name = "Druhy") {
    TCodeBookRec r;
    Book1->UpdateAll();
    EXPECT_TRUE(Book1->Read(Name, Code, r)) << Code;
    return r;
  }
  bool Exists(std::int64_t Code, const std::string& Name = "Druhy") {
    Book1->UpdateAll();
    return Book1->GetCodeExists(Name, Code);
  }
  // The first client's editor answering the item dialog with Change.
  TCodeBookEditorHooks Hooks(std::function<void(TCodeBookRec&)> Change) {
    TCodeBookEditorHooks h;
    h.Edit = [Change](TCodeBookAction, TCodeBookRec& R, const std::string&) {
      if (Change) Change(R);
      return true;
    };
    h.AskChangesFile = [this](std::string& Name) {
      ++Asked;
      Name = ChangesName;
      return !ChangesName.empty();
    };
    h.AskOverwrite = [this](const std::string&, int Count) {
      SeenCount = Count;
      return Overwrite;
    };
    h.AskSubstitute = [this](std::int64_t, std::int64_t& S) {
      S = Substitute;
      return true;
    };
    return h;
  }
  std::vector<TCodeChangesRec> StoredChanges(const std::string& Name) {
    TJivError e;
    Ref<ICodeChanges> c = TCodeChanges::Open("DATA", "_CHG_" + Name, false, e);
    return c ? c->Read("Druhy") : std::vector<TCodeChangesRec>{};
  }

  Ref<ICodeBookTableMgr> Book1, Book2;
  Ref<TLockMgr> Lock1, Lock2;
  TCodeBookNode Node;
  std::string ChangesName = "Jaro";
  TCodeChangesFileAnswer Overwrite = ccfAdd;
  std::int64_t Substitute = 0;
  int Asked = 0;
  int SeenCount = -1;
};

TEST_F(CodeBookEditor, AnotherClientsLockRefusesTheEditAndOwnLockIsFreed) {
  // The second client edits item 2: its lock has the identity every client uses.
  SysAdmin->User = 2;
  ASSERT_TRUE(Lock2->Acquire("DATA", "CodeBook", CodeBookLockIdt("Druhy", 2), "editace položky číselníku", false));
  SysAdmin->User = 1;
  TCodeBookEditor ed(Book1, Lock1, Hooks([](TCodeBookRec& R) { R.Text = "jiný"; }));
  EXPECT_FALSE(ed.EditItem(Node, Item(2)));
  EXPECT_EQ(Item(2).Text, "druh 2");
  // Released, the edit goes through and leaves no lock of its own behind.
  SysAdmin->User = 2;
  ASSERT_TRUE(Lock2->Release("DATA", "CodeBook", CodeBookLockIdt("Druhy", 2)));
  SysAdmin->User = 1;
  EXPECT_TRUE(ed.EditItem(Node, Item(2)));
  EXPECT_EQ(Item(2).Text, "jiný");
  SysAdmin->User = 2;
  EXPECT_TRUE(Lock2->Unlocked("DATA", "CodeBook", CodeBookLockIdt("Druhy", 2), false));
  // The second client's own manager sees the write after its cache is emptied.
  Book2->UpdateAll();
  EXPECT_EQ(Book2->GetText("Druhy", 2), "jiný");
}

TEST_F(CodeBookEditor, ChangedCodeIsWrittenRecordedAndRefusedWhenTaken) {
  TCodeBookEditor ed(Book1, Lock1, Hooks([](TCodeBookRec& R) { R.Code = 40; }));
  ASSERT_TRUE(ed.EditItem(Node, Item(1)));
  EXPECT_FALSE(Exists(1));
  EXPECT_EQ(Item(40).Text, "druh 1");
  const auto changes = StoredChanges("Jaro");
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].OldCode, 1);
  EXPECT_EQ(changes[0].NewCode, 40);
  EXPECT_EQ(changes[0].Text, "druh 1");
  EXPECT_EQ(Asked, 1);
  // A code that exists is refused; nothing changes and nothing is recorded.
  TCodeBookEditor ed2(Book1, Lock1, Hooks([](TCodeBookRec& R) { R.Code = 3; }));
  EXPECT_FALSE(ed2.EditItem(Node, Item(2)));
  EXPECT_TRUE(Exists(2));
  EXPECT_EQ(StoredChanges("Jaro").size(), 1u);
  // The code of an item with children stays.
  Add(10, 2, "poddruh");
  TCodeBookEditor ed3(Book1, Lock1, Hooks([](TCodeBookRec& R) { R.Code = 77; }));
  EXPECT_FALSE(ed3.EditItem(Node, Item(2)));
  EXPECT_TRUE(Exists(2));
  EXPECT_FALSE(Exists(77));
}

TEST_F(CodeBookEditor, IntervalAndTextChecks) {
  Node.MinValue = 100;
  Node.MaxValue = 200;
  struct Case {
    std::int64_t Code;
    std::string Text;
    bool Ok;
  };
  const Case cases[] = {
      {99, "nový", false},       // below the interval
      {201, "nový", false},      // above it
      {150, "DRUH 1", false},    // a sibling has the text (without regard to case)
      {150, "nový", true},
  };
  for (const Case& c : cases) {
    TCodeBookEditor ed(Book1, Lock1, Hooks([&](TCodeBookRec& R) {
      R.Code = c.Code;
      R.Text = c.Text;
    }));
    EXPECT_EQ(ed.Insert(Node), c.Ok) << c.Code << " " << c.Text;
    EXPECT_EQ(Exists(c.Code), c.Ok) << c.Code;
  }
  // The proposed code respects the interval's lower bound.
  TCodeBookEditor ed(Book1, Lock1, {});
  EXPECT_GE(ed.ProposedCode(Node), 100);
  // Changing only the case of an item's own text is no clash.
  Node.MinValue = Node.MaxValue = 0;
  TCodeBookEditor ed2(Book1, Lock1, Hooks([](TCodeBookRec& R) { R.Text = "DRUH 3"; }));
  EXPECT_TRUE(ed2.EditItem(Node, Item(3)));
  EXPECT_EQ(Item(3).Text, "DRUH 3");
}

TEST_F(CodeBookEditor, DeleteTakesTheWholeCodeAndRecordsTheSubstitute) {
  // Two codes with the same low 32 bits.
  const std::int64_t big = (std::int64_t{1} << 32) | 3;
  Add(big, 0, "velký");
  Substitute = 2;
  TCodeBookEditor ed(Book1, Lock1, Hooks(nullptr));
  ASSERT_TRUE(ed.DeleteItem(Node, Item(big)));
  EXPECT_FALSE(Exists(big));
  EXPECT_TRUE(Exists(3));
  auto changes = StoredChanges("Jaro");
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].OldCode, big);
  EXPECT_EQ(changes[0].NewCode, 2);
  // A substitute that does not exist is refused; an item with children is refused.
  Substitute = 999;
  EXPECT_FALSE(ed.DeleteItem(Node, Item(3)));
  EXPECT_TRUE(Exists(3));
  Add(11, 1, "dítě");
  Substitute = 0;
  EXPECT_FALSE(ed.DeleteItem(Node, Item(1)));
  EXPECT_TRUE(Exists(1));
  // Another client's lock refuses; the substitute 0 records the change to 0.
  SysAdmin->User = 2;
  ASSERT_TRUE(Lock2->Acquire("DATA", "CodeBook", CodeBookLockIdt("Druhy", 3), "", false));
  SysAdmin->User = 1;
  EXPECT_FALSE(ed.DeleteItem(Node, Item(3)));
  EXPECT_TRUE(Exists(3));
  SysAdmin->User = 2;
  ASSERT_TRUE(Lock2->Release("DATA", "CodeBook", CodeBookLockIdt("Druhy", 3)));
  SysAdmin->User = 1;
  EXPECT_TRUE(ed.DeleteItem(Node, Item(3)));
  changes = StoredChanges("Jaro");
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1].OldCode, 3);
  EXPECT_EQ(changes[1].NewCode, 0);
}

TEST_F(CodeBookEditor, ChangeFileQuestions) {
  // A file with one change already: the question tells the count; overwrite empties it first.
  {
    TJivError e;
    Ref<ICodeChanges> c = TCodeChanges::Open("DATA", "_CHG_Jaro", true, e);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->Write("Druhy", 8, 9, "staré"));
  }
  Overwrite = ccfOverwrite;
  TCodeBookEditor ed(Book1, Lock1, Hooks(nullptr));
  ed.RecordCodeChange("Druhy", "a", 1, 5);
  ed.RecordCodeChange("Druhy", "b", 2, 6);
  EXPECT_EQ(SeenCount, 1);
  EXPECT_EQ(Asked, 1);
  auto changes = StoredChanges("Jaro");
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].OldCode, 1);
  // Cancelling the overwrite question asks again on the next change.
  Overwrite = ccfCancel;
  TCodeBookEditor ed2(Book1, Lock1, Hooks(nullptr));
  ed2.RecordCodeChange("Druhy", "c", 3, 7);
  Overwrite = ccfAdd;
  ed2.RecordCodeChange("Druhy", "d", 4, 8);
  EXPECT_EQ(Asked, 3);
  changes = StoredChanges("Jaro");
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[2].OldCode, 4);
  // Declining once means nothing is recorded until the editor goes.
  ChangesName.clear();
  TCodeBookEditor ed3(Book1, Lock1, Hooks(nullptr));
  ed3.RecordCodeChange("Druhy", "e", 5, 9);
  ChangesName = "Jaro";
  ed3.RecordCodeChange("Druhy", "f", 6, 10);
  EXPECT_EQ(StoredChanges("Jaro").size(), 3u);
  EXPECT_FALSE(ed3.Changes());
}

TEST_F(CodeBookEditor, AllCodeBooksExportReadsInPythonsCsv) {
  Add(4, 0, "lípa; srdčitá", "Druhy");
  Add(5, 0, "dub \"letní\"", "Druhy");
  Add(1, 0, "Město", "Firmy");
  const std::string file = Folder + "/ciselniky.csv";
  ExportAllCodeBooksCsv(file, Book1);
  const std::string out = Folder + "/ciselniky.txt";
  // Python reads the file with ";" as the delimiter and prints name, code and text of each row.
  const std::string cmd = "python3 -c \"import csv,sys\n"
                          "r=list(csv.reader(open(sys.argv[1],encoding='cp1250',newline=''),delimiter=';'))\n"
                          "h=r[0]\n"
                          "w=open(sys.argv[2],'w',encoding='utf-8')\n"
                          "[w.write('%s|%s|%s\\n'%(x[h.index('CodeBookName')],x[h.index('Code')],x[h.index('Text')])) "
                          "for x in r[1:] if len(x)==len(h)]\n"
                          "w.write('rows=%d\\n'%(len(r)-1))\" " +
                          file + " " + out;
  if (std::system("python3 -c 'import csv' 2>/dev/null") != 0) GTEST_SKIP() << "python3 is missing";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(out);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  for (const char* want : {"Druhy|1|druh 1\n", "Druhy|4|lípa; srdčitá\n", "Druhy|5|dub ''letní''\n",
                           "Firmy|1|Město\n", "rows=6\n"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

// Two clients of one server: each its own database manager, registry, user, code-book manager
// and lock manager; the server's tables are all they share.
class CodeBookTwoClients : public tablestest::TablesFixture {
protected:
  CodeBookTwoClients() { Route = vizertest::kVizerRoutes[1]; }
  struct TClient {
    Ref<TTableMgrsSlots> Reg = MakeRef<TTableMgrsSlots>();
    Ref<tablestest::TTestSysAdmin> Admin = MakeRef<tablestest::TTestSysAdmin>();
    Ref<ICodeBookTableMgr> Book;
    Ref<TLockMgr> Locks;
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
    ASSERT_TRUE(session->DatabaseExists("DATA") || Server.MakeDatabase(session, Folder)) << session->LastErrorStr();
    Start(A, Mgr, 1);
    Start(B, other, 2);
    As(A);
    for (std::int64_t c : {1, 2}) {
      TCodeBookRec r;
      r.CodeBookName = "Druhy";
      r.Code = c;
      r.Text = "druh " + std::to_string(c);
      ASSERT_TRUE(A.Book->Write(r));
    }
    Node.Name = Node.Text = "Druhy";
    Node.Caption = "Zeleň\\Druhy";
  }
  void TearDown() override {
    for (TClient* c : {&A, &B}) {
      As(*c);
      c->Locks->Deactivate();
      c->Locks = nullptr;
      c->Book = nullptr;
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
    C.Book = TCodeBookMgr::Open("DATA", "CodeBook", "", true, e);
    ASSERT_TRUE(C.Book) << JivErrorText(e);
    C.Locks = MakeRef<TLockMgr>();
    C.Locks->Activate();
  }
  void As(TClient& C) { SetMapInterface(C.Reg); }
  TCodeBookRec Read(TClient& C, std::int64_t Code) {
    As(C);
    C.Book->UpdateAll();
    TCodeBookRec r;
    EXPECT_TRUE(C.Book->Read("Druhy", Code, r)) << Code;
    return r;
  }
  TClient A, B;
  TCodeBookNode Node;
};

TEST_F(CodeBookTwoClients, LocksOfOneClientGuardTheItemsAgainstTheOther) {
  // B edits item 1 and holds its lock; A's edit and delete of it are refused.
  As(B);
  ASSERT_TRUE(B.Locks->Acquire("DATA", "CodeBook", CodeBookLockIdt("Druhy", 1), "editace položky číselníku", false));
  TCodeBookEditorHooks h;
  h.Edit = [](TCodeBookAction, TCodeBookRec& R, const std::string&) {
    R.Code = 30;
    return true;
  };
  h.AskSubstitute = [](std::int64_t, std::int64_t& S) {
    S = 0;
    return true;
  };
  h.AskChangesFile = [](std::string& N) {
    N = "Zmeny";
    return true;
  };
  As(A);
  TCodeBookEditor edA(A.Book, A.Locks, h);
  EXPECT_FALSE(edA.EditItem(Node, Read(A, 1)));
  As(A);
  EXPECT_FALSE(edA.DeleteItem(Node, Read(A, 1)));
  // B lets go: A renumbers the item, and B reads the new code and the recorded change.
  As(B);
  ASSERT_TRUE(B.Locks->Release("DATA", "CodeBook", CodeBookLockIdt("Druhy", 1)));
  As(A);
  EXPECT_TRUE(edA.EditItem(Node, Read(A, 1)));
  As(B);
  B.Book->UpdateAll();
  EXPECT_FALSE(B.Book->GetCodeExists("Druhy", 1));
  EXPECT_EQ(B.Book->GetText("Druhy", 30), "druh 1");
  TJivError e;
  Ref<ICodeChanges> changes = TCodeChanges::Open("DATA", "_CHG_Zmeny", false, e);
  ASSERT_TRUE(changes) << JivErrorText(e);
  const auto list = changes->Read("Druhy");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].OldCode, 1);
  EXPECT_EQ(list[0].NewCode, 30);
  // A's edit left no lock behind: B may take the item's lock.
  EXPECT_TRUE(B.Locks->Unlocked("DATA", "CodeBook", CodeBookLockIdt("Druhy", 1), false));
  EXPECT_TRUE(B.Locks->Unlocked("DATA", "CodeBook", CodeBookLockIdt("Druhy", 30), false));
}

TEST_F(CodeBookEditor, LevelFilterListsOneCodeBookLevelExactly) {
  Add(7, 1, "poddruh");
  Add(4, 0, "s apostrofem", "Dru'hy");
  Add(5, 0, "s procentem", "Dr%");
  struct Case {
    std::string Name;
    std::int64_t Parent;
    std::vector<std::int64_t> Codes;
  };
  const Case cases[] = {
      {"Druhy", 0, {1, 2, 3}},
      {"Druhy", 1, {7}},
      {"DRUHY", 0, {}},  // "=" compares the name exactly
      {"Dru'hy", 0, {4}},
      {"Dr%", 0, {5}},
      {"Dr_hy", 0, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::int64_t> got;
    Ref<IjivDataSource> src = Book1->FetchDataSource()->Duplicate();
    ASSERT_TRUE(src->FilterApply("CodeBook", CodeBookLevelFilter(c.Name, c.Parent))) << src->LastErrorStr();
    TJivFile::ReadRecords(pmNone, "", src, "", false, rdForward, [&](void* R) {
      got.push_back(src->GetTrueValue(R, "Code").Variant().AsInt64());
    });
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.Codes) << c.Name << " " << c.Parent;
  }
}

}  // namespace
}  // namespace korvi
