// A process replacing a document's content (ModifyDoc) killed by SIGKILL at random points: the
// store opened afterwards holds every document whole, with the content from before the change or
// from after it, and takes further changes. The replacing process is this test program started
// again in the child mode below, which tells the parent through a pipe where it is; the parent
// kills it and checks the store itself.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "dbaccess/JIV.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tests/QtTestEnv.h"
#include "documents/S_DocumentLink.h"
#include "documents/S_DocumentSite.h"
#include "documents/R_DocFiles.h"
#include "documents/tests/DocConvertKit.h"

using namespace korvi;

namespace {

const char* const CrashDirEnv = "KORVI_DOC_KILL_DIR";

// The two contents the child swaps document 1 between (three parts and one), and the
// document it never touches.
std::string Content(int Which) {
  std::mt19937 rng(1000 + Which);
  std::string s(Which == 0 ? 2 * DocumentPartSize + 777 : DocumentPartSize - 3, '\0');
  for (char& c : s) c = static_cast<char>(rng() % (Which == 0 ? 12 : 256));
  return s;
}
const std::string Untouched = "tento dokument se nemění";

// The engine on a folder, with the tables' registry offering its manager.
struct TEngine {
  Ref<TjivManager> Mgr;
  Ref<IjivSession> Session;
  Ref<TTableMgrsSlots> Registry;
  Ref<TDocumentSiteFile> Site;

  bool Open(const std::string& Folder, bool Create, const std::string& Table = "Doc") {
    RegisterJivVizer4();
    SetVizerTempTablesFile(Folder + "/temp-tables.ini");
    Mgr = MakeRef<TjivManager>();
    TjivSessionConfig cfg;
    cfg.Name = "eng";
    cfg.DBType = stVizer4;
    cfg.ConnType = ctLocalServer;
    cfg.Params = "MaxRAM=50";
    if (!Mgr->SessionAdd(cfg)) return false;
    Mgr->SetDefaultSession("eng");
    Session = Mgr->SessionOpen("eng");
    if (!Session) return false;
    if (!Session->DatabaseExists("DATA") && !Session->DatabaseCreate("DATA", {TVariant(Folder)})) return false;
    Registry = MakeRef<TTableMgrsSlots>();
    Registry->SetJIV(Mgr);
    SetMapInterface(Registry);
    TJivError err;
    Site = TDocumentSiteFile::Open("eng", "DATA", Table, "", Create, err);
    return static_cast<bool>(Site);
  }
  void Close() {
    if (Site) Site->Close();
    Site = nullptr;
    SetMapInterface(nullptr);
    Registry = nullptr;
    Session = nullptr;
    Mgr = nullptr;
    SetVizerTempTablesFile("");
  }
};

std::string Read(TDocumentSiteFile& Site, std::int32_t Id, TReadResult& R) {
  TMemoryStream out;
  R = Site.ReadDocData(Id, out);
  return std::string(reinterpret_cast<const char*>(out.Memory()), static_cast<std::size_t>(out.Size()));
}

const char* const KillPipeEnv = "KORVI_DOC_KILL_PIPE";

// What the child tells the parent through a pipe, one byte each: the store is open, a part is
// read or written, the new parts of a swap are written (the swap's transaction comes next), a swap
// is done.
const char ChildOpened = 'o';
const char ChildPartDone = 'w';
const char ChildPartsWritten = 'p';
const char ChildSwapped = 's';
const char ChildRenaming = 'r';  // the conversion renames a table next

void Tell(char What) {
  static const int fd = [] {
    const char* e = std::getenv(KillPipeEnv);
    return e ? std::atoi(e) : -1;
  }();
  if (fd >= 0) (void)!::write(fd, &What, 1);
}

// Waits up to TimeoutMs for the byte What from the child, keeping the last byte read in Last.
bool AwaitFromChild(int Fd, char What, int TimeoutMs, char& Last) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{Fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char c = 0;
    if (::read(Fd, &c, 1) != 1) return false;
    Last = c;
    if (c == What) return true;
  }
}

// The last byte the child wrote before it died.
void DrainChild(int Fd, char& Last) {
  char buf[256];
  for (;;) {
    pollfd p{Fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return;
    const ssize_t n = ::read(Fd, buf, sizeof buf);
    if (n <= 0) return;
    Last = buf[n - 1];
  }
}

}  // namespace

// The child: swaps the content of document 1 until it is killed.
TEST(DocumentSiteKill, Child) {
  const char* dir = std::getenv(CrashDirEnv);
  if (!dir) GTEST_SKIP() << "started by ModifyDocKilledLeavesDocumentsWhole only";
  qttest::EnsureApp();
  TEngine e;
  ASSERT_TRUE(e.Open(dir, false));
  e.Site->OnPartsWritten = [] { Tell(ChildPartsWritten); };
  Tell(ChildOpened);
  for (int i = 0;; ++i) {
    TDocumentSiteRec head;
    ASSERT_TRUE(e.Site->ReadHead(1, head));
    TMemoryStream data;
    const std::string c = Content(i % 2);
    data.Write(c.data(), static_cast<std::int64_t>(c.size()));
    ASSERT_EQ(e.Site->ModifyDoc(head, data, [](int, int, bool&) { Tell(ChildPartDone); }), lrOK)
        << e.Site->LastErrorStr();
    Tell(ChildSwapped);
  }
}

// A child swaps a document's content again and again and is killed at random moments: while it
// opens the store, while it writes the new parts, and inside the swap's transaction (right after
// the parts are written). The store opened afterwards keeps every document whole, before or after
// the swap, and takes the next replacement (a kill inside a part's write must not leave the parts
// table refusing later writes).
TEST(DocumentSiteKill, ModifyDocKilledLeavesDocumentsWhole) {
  if (std::getenv(CrashDirEnv)) GTEST_SKIP();
  qttest::EnsureApp();
  const std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
  std::string tmpl = base + "/korvi_dockill_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const std::string folder = tmpl;
  {
    TEngine e;
    ASSERT_TRUE(e.Open(folder, true));
    TDocumentSiteRec rec;
    rec.DocId = 1;
    rec.SourceName = "zprava.txt";
    rec.DocType = dtTxt;
    TMemoryStream a;
    const std::string c = Content(0);
    a.Write(c.data(), static_cast<std::int64_t>(c.size()));
    ASSERT_EQ(e.Site->WriteDoc(rec, a), lrOK) << e.Site->LastErrorStr();
    rec.DocId = 2;
    rec.SourceName = "jiny.txt";
    TMemoryStream b;
    b.Write(Untouched.data(), static_cast<std::int64_t>(Untouched.size()));
    ASSERT_EQ(e.Site->WriteDoc(rec, b), lrOK);
    e.Close();
  }
  std::mt19937 rng(::getpid());
  const int rounds = 16;
  int after = 0, inSwap = 0, inParts = 0, inOpening = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The write end stays open across the program's start; the read end is the parent's.
      const int w = ::dup(fds[1]);
      ::setenv(CrashDirEnv, folder.c_str(), 1);
      ::setenv(KillPipeEnv, std::to_string(w).c_str(), 1);
      const char* args[] = {"documents_tests", "--gtest_filter=DocumentSiteKill.Child", nullptr};
      ::execv("/proc/self/exe", const_cast<char* const*>(args));
      ::_exit(127);
    }
    ::close(fds[1]);
    char last = 0;
    switch (round % 4) {
      case 0:
        if (round % 8 == 0) {  // anywhere from the program's start on, the opening included
          std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 600));
        } else {  // among the part writes and swaps of the next replacements
          AwaitFromChild(fds[0], ChildOpened, 20000, last);
          std::this_thread::sleep_for(std::chrono::microseconds(rng() % 400000));
        }
        break;
      case 1:  // inside a part's write: the old parts are read (three or one), then the new ones written
        AwaitFromChild(fds[0], ChildOpened, 20000, last);
        for (unsigned skip = 1 + rng() % 5; skip > 0; --skip) AwaitFromChild(fds[0], ChildPartDone, 20000, last);
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 8000));
        break;
      default:  // inside a swap: its transaction starts as the parts are written
        AwaitFromChild(fds[0], ChildOpened, 20000, last);
        for (unsigned skip = rng() % 3; skip > 0; --skip) AwaitFromChild(fds[0], ChildSwapped, 20000, last);
        AwaitFromChild(fds[0], ChildPartsWritten, 20000, last);
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 15000));
        break;
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    DrainChild(fds[0], last);
    ::close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
    SCOPED_TRACE(testing::Message() << "killed after '" << (last ? last : '-') << "'");
    if (last == ChildPartsWritten) ++inSwap;
    else if (last == 0) ++inOpening;
    else ++inParts;

    TEngine e;
    ASSERT_TRUE(e.Open(folder, false));
    TReadResult r;
    const std::string got = Read(*e.Site, 1, r);
    EXPECT_EQ(r, lrOK) << e.Site->LastErrorStr();
    EXPECT_TRUE(got == Content(0) || got == Content(1)) << "document 1 has " << got.size() << " bytes";
    if (got == Content(1)) ++after;
    TDocumentSiteRec head;
    ASSERT_TRUE(e.Site->ReadHead(1, head));
    EXPECT_EQ(head.Size, static_cast<std::int64_t>(got.size()));
    EXPECT_EQ(head.Crc, DocumentChecksum(0, got));
    EXPECT_EQ(Read(*e.Site, 2, r), Untouched);
    EXPECT_EQ(e.Site->Count(), 2);
    // The store takes a replacement after the kill: document 1 gets the content it holds again,
    // in whole parts as the child writes them.
    TMemoryStream same;
    same.Write(got.data(), static_cast<std::int64_t>(got.size()));
    EXPECT_EQ(e.Site->ModifyDoc(head, same), lrOK) << e.Site->LastErrorStr();
    EXPECT_EQ(Read(*e.Site, 1, r), got);
    e.Close();
    if (HasFailure()) break;
  }
  std::cout << "[          ] kills: " << inOpening << " before the store was open, " << inParts
            << " among part writes, " << inSwap << " inside a swap; document 1 held the new content after "
            << after << " of " << rounds << "\n";
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

// --- the conversion of a store of version 2.7, killed ---

namespace {

const char* const ConvertDirEnv = "KORVI_DOC_CONVERT_DIR";

// Ten objects with their documents: pictures of one and a half parts, two of them of one content,
// packed texts and a web address.
std::vector<doctest::TConvOldDoc> OldDocs() {
  std::vector<doctest::TConvOldDoc> out;
  for (int i = 0; i < 10; ++i) {
    std::mt19937 rng(500 + (i == 7 ? 3 : i));  // object 7 holds the content of object 3
    const bool text = i % 4 == 1;
    std::string c(DocumentPartSize + DocumentPartSize / 2 + static_cast<std::size_t>(i), '\0');
    for (char& ch : c) ch = static_cast<char>(rng() % (text ? 9 : 256));
    if (i == 7) c.resize(DocumentPartSize + DocumentPartSize / 2 + 3);
    out.push_back({TGrfIdt::Make(10, 1, 100, i + 1), 1, text ? dtTxt : dtPicture, "dokument " + std::to_string(i),
                   dsBlob, "d" + std::to_string(i) + (text ? ".txt" : ".jpg"), c, ""});
  }
  out.push_back({TGrfIdt::Make(10, 1, 100, 1), 2, dtUrl, "adresa", dsUrl, "www.mesto.cz", "", ""});
  return out;
}

}  // namespace

// The child: opens the old store, which converts it, and ends.
TEST(DocumentSiteKill, ConvertChild) {
  const char* dir = std::getenv(ConvertDirEnv);
  if (!dir) GTEST_SKIP() << "started by ConversionKilledLeavesEveryDocumentWhole only";
  qttest::EnsureApp();
  // The parent learns of each old head converted and of each rename of the last step.
  TDocumentConvertOptions opt;
  opt.Progress = [](int, int, bool&) { Tell(ChildPartDone); };
  opt.OnRename = [](int) {
    Tell(ChildRenaming);
    return true;
  };
  SetDocumentConvertOptions(opt);
  TEngine e;
  ASSERT_TRUE(e.Open(dir, false, "Stare"));
  e.Close();
}

// The conversion is killed at random moments, and in half of the rounds while it renames its tables
// at the end: the store opened afterwards (which converts what is left or finishes the renames)
// holds every document whole with its objects.
TEST(DocumentSiteKill, ConversionKilledLeavesEveryDocumentWhole) {
  if (std::getenv(ConvertDirEnv) || std::getenv(CrashDirEnv)) GTEST_SKIP();
  qttest::EnsureApp();
  const std::string base =
      std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
  const auto docs = OldDocs();
  std::mt19937 rng(::getpid());
  int finished = 0, renaming = 0;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    std::string tmpl = base + "/korvi_docconv_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::string folder = tmpl;
    {
      TEngine e;
      ASSERT_TRUE(e.Open(folder, true));
      std::string why;
      ASSERT_TRUE(doctest::WriteOldStore(*e.Mgr, "eng", "DATA", "Stare", docs, why)) << why;
      e.Close();
    }
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int w = ::dup(fds[1]);
      ::setenv(ConvertDirEnv, folder.c_str(), 1);
      ::setenv(KillPipeEnv, std::to_string(w).c_str(), 1);
      const char* args[] = {"documents_tests", "--gtest_filter=DocumentSiteKill.ConvertChild", nullptr};
      ::execv("/proc/self/exe", const_cast<char* const*>(args));
      ::_exit(127);
    }
    ::close(fds[1]);
    char last = 0;
    if (round % 2 == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100 + rng() % 800));
    } else {  // after one of the seven renames has begun
      for (unsigned skip = 1 + rng() % 7; skip > 0; --skip) AwaitFromChild(fds[0], ChildRenaming, 60000, last);
      std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    DrainChild(fds[0], last);
    ::close(fds[0]);
    if (WIFSIGNALED(status) && last == ChildRenaming) ++renaming;
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0) << "the converting child failed";
      ++finished;
    }

    TEngine e;
    ASSERT_TRUE(e.Open(folder, true, "Stare"));
    TJivError err;
    Ref<TDocumentLinkFile> links = TDocumentLinkFile::Open("eng", "DATA", "Stare", "", false, err);
    ASSERT_TRUE(links);
    // Object 7's content is object 3's: nine pictures and texts and one address.
    EXPECT_EQ(e.Site->Count(), 10);
    for (const auto& d : docs) {
      const auto linked = links->ReadLinks(d.Idt);
      bool found = false;
      for (const auto& l : linked) {
        TReadResult r;
        const std::string got = Read(*e.Site, l.Doc.Id, r);
        EXPECT_EQ(r, lrOK) << e.Site->LastErrorStr();
        found = found || (d.Site == dsBlob ? got == d.Content : ReadInternetShortcut(got) == "http://www.mesto.cz");
      }
      EXPECT_TRUE(found) << d.Name;
    }
    links->Close();
    e.Close();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (HasFailure()) break;
  }
  std::cout << "[          ] the conversion ended before its kill in " << finished << " of 8 rounds, was killed "
            << renaming << " times while renaming\n";
}
