// Folders: the folder's number in "nxTrans.cfg", a folder held by another process, in-memory and
// read-only folders, and the file-level table operations at their edges.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <thread>
#include <utility>

#include "cmake/ProgramPaths.h"
#include "engine/server/tests/ServerKit.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdFileDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/mappers/nxsdTableMapperDescriptor.h"

#ifndef KORVI_SERVER_CHILD
#error "The folder tests need the server's child process"
#endif

using namespace korvi;
using namespace korvi::test;

namespace {

namespace fs = std::filesystem;

std::int64_t ConfigNumber(const std::string& aFolder) {
  std::ifstream f(aFolder + "/nxTrans.cfg", std::ios::binary);
  std::uint8_t b[8] = {};
  f.read(reinterpret_cast<char*>(b), 8);
  return f.gcount() == 8 ? nxGetInt64(b) : -1;
}

// Runs the child and answers what it printed (its first line).
std::string RunChildServerFolder(const std::vector<std::string>& aArgs, pid_t* aPid = nullptr) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    std::vector<const char*> argv{KORVI_SERVER_CHILD};
    for (const std::string& a : aArgs) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    ::execv(argv[0], const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  if (aPid) *aPid = pid;
  else ::waitpid(pid, nullptr, 0);
  return line;
}

class ServerFolder : public ::testing::Test {
protected:
  TTempFolder Folder;
};

TEST_F(ServerFolder, AFolderHeldForWritingByAnotherProcessIsRefused) {
  {
    TEngine e;
    TnxServerSession* s = e.Session();
    e.Database(s, Folder.Path);
    EXPECT_EQ(RunChildServerFolder({"open", Folder.Path}), std::to_string(DBIERR_OPENFAILED));
    TnxAbstractServerObject::Close(s);
  }
  // The other way round: this process is refused while a child holds the folder, and no folder
  // object stays behind.
  pid_t pid = 0;
  ASSERT_EQ(RunChildServerFolder({"hold", Folder.Path}, &pid), "ready");
  TEngine e;
  TnxServerSession* s = e.Session();
  TnxAbstractDatabase* d = nullptr;
  EXPECT_EQ(s->DatabaseOpen(d, "Path", Folder.Path, nullptr, omReadWrite, smShared, 1000), DBIERR_OPENFAILED);
  EXPECT_EQ(e.Engine->FolderCount(), 0);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  // Once the holder is gone the folder opens again.
  EXPECT_EQ(s->DatabaseOpen(d, "Path", Folder.Path, nullptr, omReadWrite, smShared, 1000), 0u);
  TnxAbstractServerObject::Close(s);
}

TEST_F(ServerFolder, TheFolderNumberIsAboveEveryTableFile) {
  std::int64_t tableLsn = 0;
  {
    TEngine e;
    TCursorScope cursors;
    TnxServerSession* s = e.Session();
    TnxServerDatabase* db = e.Database(s, Folder.Path);
    auto d = SampleDictionary();
    ASSERT_EQ(db->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u);
    for (int i = 0; i < 3; ++i) {
      TnxAbstractCursor* c = nullptr;
      ASSERT_EQ(db->CursorOpen(c, "Trees", "", omReadWrite, smShared, 1000, false), 0u);
      ASSERT_EQ(db->TransactionStart(false, false), 0u);
      auto r = SampleRecord(c->FieldsDescriptor(), i, "x");
      ASSERT_EQ(c->RecordInsert(nxltNoLock, r.data()), 0u);
      ASSERT_EQ(db->TransactionCommit(), 0u);
      TnxAbstractServerObject::Close(c);
    }
    EXPECT_EQ(fs::file_size(Folder.File("nxTrans.cfg")), 8u);
    TnxAbstractServerObject::Close(s);
  }
  tableLsn = nxReadTableFileLSN(Folder.File("Trees.nx1"));
  EXPECT_GT(tableLsn, 0);
  EXPECT_GT(ConfigNumber(Folder.Path), tableLsn) << "written when the folder closed";
  // A number file of the wrong size is ignored: the table files are scanned and it is rewritten.
  { std::ofstream(Folder.File("nxTrans.cfg"), std::ios::binary | std::ios::trunc) << "123456789"; }
  {
    TEngine e;
    TnxServerSession* s = e.Session();
    TnxServerDatabase* db = e.Database(s, Folder.Path);
    EXPECT_EQ(db->Folder()->TransManager()->LoadedLSN(), tableLsn + 1);
    EXPECT_EQ(fs::file_size(Folder.File("nxTrans.cfg")), 8u);
    TnxAbstractServerObject::Close(s);
  }
  // A table file written after the number: the larger of the two counts.
  {
    std::uint8_t b[8];
    nxPutInt64(b, 3);
    std::ofstream f(Folder.File("nxTrans.cfg"), std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b), 8);
  }
  fs::last_write_time(Folder.File("Trees.nx1"), fs::last_write_time(Folder.File("nxTrans.cfg")) + std::chrono::seconds(1));
  {
    TEngine e;
    TnxServerSession* s = e.Session();
    TnxServerDatabase* db = e.Database(s, Folder.Path);
    EXPECT_EQ(db->Folder()->TransManager()->LoadedLSN(), tableLsn + 1);
    TnxAbstractServerObject::Close(s);
  }
  // A damaged number near the type's end or below 1 is not believed: the scan takes over.
  for (std::int64_t damaged : {std::numeric_limits<std::int64_t>::max(), std::int64_t(-5), std::int64_t(0)}) {
    {
      std::uint8_t b[8];
      nxPutInt64(b, damaged);
      std::ofstream f(Folder.File("nxTrans.cfg"), std::ios::binary | std::ios::trunc);
      f.write(reinterpret_cast<const char*>(b), 8);
    }
    fs::last_write_time(Folder.File("Trees.nx1"), fs::last_write_time(Folder.File("nxTrans.cfg")) - std::chrono::seconds(5));
    TEngine e;
    TnxServerSession* s = e.Session();
    TnxServerDatabase* db = e.Database(s, Folder.Path);
    EXPECT_EQ(db->Folder()->TransManager()->LoadedLSN(), tableLsn + 1) << damaged;
    TnxAbstractServerObject::Close(s);
  }
}

TEST_F(ServerFolder, InMemoryFolders) {
  TEngine e;
  TnxServerSession* s = e.Session();
  for (const std::string path : {"", "#scratch"}) {
    TnxServerDatabase* db = e.Database(s, path);
    EXPECT_TRUE(db->Folder()->InMemOnly());
    auto d = SampleDictionary();
    EXPECT_EQ(db->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), DBIERR_NOTSUPPORTED);
    EXPECT_EQ(LastMessage(), "TableScope tsPersistent is not supported for in-memory database");
    EXPECT_EQ(db->TableBuild(false, "Trees", "", d.get(), tsTempGlobal, false), 0u) << LastMessage();
    TStringList l;
    ASSERT_EQ(db->TableGetList(l), 0u);
    EXPECT_EQ(l.Count(), 1);
    EXPECT_EQ(db->TableDelete("Trees", ""), 0u);
  }
  EXPECT_FALSE(fs::exists("nxTrans.cfg"));
  TnxAbstractServerObject::Close(s);
}

TEST_F(ServerFolder, ReadOnlyEngineRefusesEveryChange) {
  {
    TEngine e;
    TnxServerSession* s = e.Session();
    auto d = SampleDictionary();
    ASSERT_EQ(e.Database(s, Folder.Path)->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u);
    TnxAbstractServerObject::Close(s);
  }
  TEngine e(nxOption(seoReadOnly));
  TnxServerSession* s = e.Session();
  TnxServerDatabase* db = e.Database(s, Folder.Path);
  EXPECT_EQ(db->OpenMode(), omReadOnly);
  auto d = SampleDictionary();
  EXPECT_EQ(db->TableBuild(false, "Hedges", "", d.get(), tsPersistent, false), DBIERR_READONLYDB);
  EXPECT_EQ(db->TableDelete("Trees", ""), DBIERR_READONLYDB);
  EXPECT_EQ(db->TableRename("Trees", "Lawns", ""), DBIERR_READONLYDB);
  EXPECT_EQ(db->TableEmpty("Trees", ""), DBIERR_READONLYDB);
  TnxDataDictionary back;
  EXPECT_EQ(db->TableGetDictionary("Trees", "", &back), 0u) << "reading still works";
  TnxAbstractServerObject::Close(s);
}

TEST_F(ServerFolder, AFolderWhoseNumberCannotBeWrittenIsReadOnly) {
  if (::geteuid() == 0) GTEST_SKIP() << "file permissions do not bind root";
  ::chmod(Folder.Path.c_str(), 0555);
  TEngine e;
  TnxServerSession* s = e.Session();
  TnxServerDatabase* db = e.Database(s, Folder.Path);
  EXPECT_TRUE(db->Folder()->ReadOnly());
  auto d = SampleDictionary();
  EXPECT_EQ(db->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), DBIERR_READONLYDB);
  ::chmod(Folder.Path.c_str(), 0755);
  TnxAbstractServerObject::Close(s);
}

TEST_F(ServerFolder, TableNamesAreVerifiedAgainstTheStoredName) {
  TEngine e(nxOption(seoVerifyTableNames));
  auto getTable = [&](const std::string& aName) {
    TnxServerSession* s = e.Session();
    TnxServerDatabase* db = e.Database(s, Folder.Path);
    TnxServerBaseTable* t = nullptr;
    bool ro = false;
    TnxErrorCode r = db->sdGetTable(t, aName, "", false, ro, false);
    TnxAbstractServerObject::Close(s);
    e.Engine->seCloseInactiveTables();
    return r;
  };
  {
    TnxServerSession* s = e.Session();
    TnxServerDatabase* db = e.Database(s, Folder.Path);
    auto d = SampleDictionary(false);
    ASSERT_EQ(db->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u);
    TnxAbstractServerObject::Close(s);
    e.Engine->seCloseInactiveTables();
  }
  fs::copy_file(Folder.File("Trees.nx1"), Folder.File("Copy.nx1"));
  EXPECT_EQ(getTable("Trees"), 0u);
  EXPECT_EQ(getTable("Copy"), DBIERR_INVALIDTABLENAME) << "a copied table file keeps its name";
  EXPECT_NE(LastMessage().find("Trees"), std::string::npos) << LastMessage();
  // A stored name that cannot be read matches nothing.
  {
    TnxServerSession* s = e.Session();
    TnxServerDatabase* db = e.Database(s, Folder.Path);
    TnxServerBaseTable* t = nullptr;
    bool ro = false;
    ASSERT_EQ(db->sdGetTable(t, "Trees", "", false, ro, true), 0u);
    ASSERT_EQ(db->TransactionStart(false, false), 0u);
    TnxServerTransaction* trans = db->ServerTransContext()->Transaction();
    ASSERT_EQ(trans->stLockTable(t->Root(), true, false, nullptr, DBIERR_FILELOCKED), 0u);
    TnxMemoryStream ms;
    ms.WriteBuffer("\x03\xab", 2);
    ASSERT_EQ(t->Root()->StreamEngine()->WriteNamedStream(trans, "$TableName", ms), 0u);
    ASSERT_EQ(db->TransactionCommit(), 0u);
    TnxAbstractServerObject::Close(s);
    e.Engine->seCloseInactiveTables();
  }
  EXPECT_EQ(getTable("Trees"), DBIERR_INVALIDTABLENAME);
}

class ServerFolderTables : public ::testing::Test {
protected:
  void SetUp() override {
    Session = E.Session();
    Db = E.Database(Session, Folder.Path);
    auto d = SampleDictionary();
    d->FilesDescriptor()->AddFile("blb", nxbs4k, "BLOBs");
    d->BlobDescriptor()->SetFileNumber(1);
    ASSERT_EQ(Db->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u) << LastMessage();
    ASSERT_TRUE(fs::exists(Folder.File("Trees.blb")));
  }
  void TearDown() override { TnxAbstractServerObject::Close(Session); }
  // The folder's list of tables, each name followed by ";".
  std::string ListedTables() {
    TStringList list;
    EXPECT_EQ(Db->Folder()->sfTableGetList(list), 0u);
    std::string all;
    for (std::int32_t i = 0; i < list.Count(); ++i) all += list[i] + ";";
    return all;
  }
  TTempFolder Folder;
  TEngine E;
  TnxServerSession* Session = nullptr;
  TnxServerDatabase* Db = nullptr;
};

TEST_F(ServerFolderTables, RenameMovesEveryFileOrNone) {
  // The second file cannot be moved: a file of the new name is in its way. Nothing is replaced,
  // and the first file gets its name back.
  { std::ofstream(Folder.File("Lawns.blb")) << "in the way"; }
  EXPECT_EQ(Db->TableRename("Trees", "Lawns", ""), DBIERR_NX_RENAMEFAILED);
  EXPECT_TRUE(fs::exists(Folder.File("Trees.nx1")));
  EXPECT_TRUE(fs::exists(Folder.File("Trees.blb")));
  EXPECT_FALSE(fs::exists(Folder.File("Lawns.nx1")));
  std::ifstream f(Folder.File("Lawns.blb"));
  std::string text;
  std::getline(f, text);
  EXPECT_EQ(text, "in the way");
  fs::remove(Folder.File("Lawns.blb"));
  ASSERT_EQ(Db->TableRename("Trees", "Lawns", ""), 0u);
  EXPECT_TRUE(fs::exists(Folder.File("Lawns.blb")));
  // A change of letter case alone is a rename too.
  ASSERT_EQ(Db->TableRename("Lawns", "LAWNS", ""), 0u) << LastMessage();
  EXPECT_TRUE(fs::exists(Folder.File("LAWNS.nx1")));
}

TEST_F(ServerFolderTables, DeleteRemovesEveryFileAndKeepsAPassword) {
  auto d = SampleDictionary(false);
  ASSERT_EQ(Db->TableBuild(false, "Secret", "tajne", d.get(), tsPersistent, false), 0u) << LastMessage();
  EXPECT_EQ(Db->TableDelete("Secret", "jine"), DBIERR_INVALIDPASSWORD) << "a wrong password deletes nothing";
  EXPECT_TRUE(fs::exists(Folder.File("Secret.nx1")));
  EXPECT_EQ(Db->TableDelete("Secret", "tajne"), 0u);
  EXPECT_FALSE(fs::exists(Folder.File("Secret.nx1")));
  ASSERT_EQ(Db->TableDelete("Trees.nx1", ""), 0u) << "a name with the extension names the table";
  EXPECT_FALSE(fs::exists(Folder.File("Trees.blb")));
  // A damaged dictionary leaves the main file to go alone.
  { std::ofstream(Folder.File("Broken.nx1")) << "not a table"; }
  EXPECT_EQ(Db->TableDelete("Broken", ""), 0u);
  EXPECT_FALSE(fs::exists(Folder.File("Broken.nx1")));
}

TEST_F(ServerFolderTables, EmptyMakesTheTableAnew) {
  TCursorScope cursors;
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(Db->CursorOpen(c, "Trees", "", omReadWrite, smShared, 1000, false), 0u);
  ASSERT_EQ(Db->TransactionStart(false, false), 0u);
  auto r = SampleRecord(c->FieldsDescriptor(), 1, "oak");
  ASSERT_EQ(c->RecordInsert(nxltNoLock, r.data()), 0u);
  ASSERT_EQ(Db->TransactionCommit(), 0u);
  EXPECT_EQ(Db->TableEmpty("Trees", ""), DBIERR_TABLEOPEN);
  TnxAbstractServerObject::Close(c);
  ASSERT_EQ(Db->TableEmpty("Trees", ""), 0u) << LastMessage();
  ASSERT_EQ(Db->CursorOpen(c, "Trees", "", omReadOnly, smShared, 1000, false), 0u);
  EXPECT_EQ(c->RecordGetNext(nxltNoLock, nullptr), DBIERR_EOF);
  EXPECT_EQ(c->FieldsDescriptor()->FieldCount(), 3) << "the dictionary stays";
  TnxAbstractServerObject::Close(c);
}

TEST_F(ServerFolderTables, UniqueNamesAndOddNames) {
  TnxServerFolder* f = Db->Folder();
  std::string n;
  ASSERT_EQ(f->sfTableMakeUniqueName("_PACK", n), 0u);
  EXPECT_EQ(n, "_PACK");
  auto d = SampleDictionary(false);
  ASSERT_EQ(Db->TableBuild(false, "_PACK", "", d.get(), tsPersistent, false), 0u);
  ASSERT_EQ(f->sfTableMakeUniqueName("_PACK", n), 0u);
  EXPECT_EQ(n, "_PACK1");
  ASSERT_EQ(Db->TableBuild(false, "_PACK1", "", d.get(), tsPersistent, false), 0u);
  ASSERT_EQ(f->sfTableMakeUniqueName("_pack", n), 0u);
  EXPECT_EQ(n, "_pack2");
  for (const char* name : {"<Temp>", "###Global", "##Db"}) EXPECT_EQ(f->sfTableExists(name), DBIERR_OBJNOTFOUND) << name;
  EXPECT_EQ(f->sfTableExists("trees.NX1"), 0u);
  // The table extension goes in any case, and only as a whole extension after a dot; names
  // differ by ASCII letters' case alone.
  const std::vector<std::pair<std::string, std::string>> stripped = {
      {"Trees.nx1", "Trees"}, {"trees.NX1", "trees"}, {"a.Nx1", "a"}, {"Trees.nx", "Trees.nx"},
      {"Treesnx1", "Treesnx1"}, {".nx1", ".nx1"}, {"Trees.nx1.nx1", "Trees.nx1"}, {"Tr.ees", "Tr.ees"}};
  for (const auto& [name, stem] : stripped) EXPECT_EQ(f->sfStripExtension(name), stem) << name;
  EXPECT_EQ(nxTableKey("Stromy_1 a-z"), "STROMY_1 A-Z");
  EXPECT_EQ(nxTableKey("Keře"), "KEřE") << "bytes beyond ASCII stay";
  for (const char* name : {"TREES", "trees.nx1", "tReEs"}) EXPECT_EQ(f->sfTableExists(name), 0u) << name;
}

// The folder's list of tables: every name once (an open table and its file are one), in the order
// of the names without regard to case, spelt as the files are; a global temporary table is
// listed. Files made and removed behind the engine's back show at once.
TEST_F(ServerFolderTables, TheListOfTablesNamesEachOnceInOrder) {
  auto d = SampleDictionary(false);
  for (const char* name : {"zeta", "Birch", "alder"})
    ASSERT_EQ(Db->TableBuild(false, name, "", d.get(), tsPersistent, false), 0u) << LastMessage();
  E.Engine->seCloseInactiveTables();
  fs::copy_file(Folder.File("Birch.nx1"), Folder.File("Maple.nx1"));
  ASSERT_EQ(Db->TableBuild(false, "Oak", "", d.get(), tsTempGlobal, false), 0u) << LastMessage();
  EXPECT_EQ(ListedTables(), "alder;Birch;Maple;Oak;Trees;zeta;");
  // An open table (named in another case) and its file are one name.
  TnxAbstractCursor* open = nullptr;
  ASSERT_EQ(Db->CursorOpen(open, "MAPLE", "", omReadOnly, smShared, 0, false), 0u) << LastMessage();
  EXPECT_EQ(ListedTables(), "alder;Birch;Maple;Oak;Trees;zeta;");
  TnxAbstractServerObject::Free(open);
  fs::copy_file(Folder.File("Birch.nx1"), Folder.File("Aspen.nx1"));
  fs::remove(Folder.File("zeta.nx1"));
  EXPECT_EQ(ListedTables().substr(0, 12), "alder;Aspen;");
  EXPECT_EQ(ListedTables().find("zeta"), std::string::npos);
}

// The folder's table files are looked up in a kept listing; files made, deleted and renamed
// behind the engine's back (here straight on disk, as another process would) must show at once,
// also when the kept listing was taken long after the folder's previous change.
TEST_F(ServerFolderTables, TableFilesChangedOnDiskAreSeen) {
  TnxServerFolder* f = Db->Folder();
  auto lookUp = [&](const std::string& aName) {
    std::string disk;
    TnxErrorCode r = f->sfFindTableFile(aName, disk);
    return r == 0 ? disk : "<" + std::to_string(r) + ">";
  };
  // Lets the folder's last change grow old, then lists it, so the next look-up may use the
  // kept listing.
  auto settle = [&]() {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    lookUp("Nothing");
  };
  const std::string missing = "<" + std::to_string(DBIERR_OBJNOTFOUND) + ">";
  struct TStep {
    const char* What;
    std::function<void()> Change;
    std::vector<std::pair<std::string, std::string>> Expected;  // name looked up -> disk name
    std::string List;  // empty: not compared
  };
  TTempFolder elsewhere;
  const std::vector<TStep> steps = {
      {"copied in", [&] { fs::copy_file(Folder.File("Trees.nx1"), Folder.File("Oaks.nx1")); },
       {{"oaks", "Oaks"}, {"Trees", "Trees"}}, "Oaks;Trees;"},
      {"deleted", [&] { fs::remove(Folder.File("Oaks.nx1")); }, {{"Oaks", missing}}, "Trees;"},
      {"renamed",
       [&] {
         fs::rename(Folder.File("Trees.nx1"), Folder.File("Elms.nx1"));
         fs::rename(Folder.File("Trees.blb"), Folder.File("Elms.blb"));
       },
       {{"Trees", missing}, {"ELMS", "Elms"}}, "Elms;"},
      {"a second spelling",
       [&] { fs::copy_file(Folder.File("Elms.nx1"), Folder.File("ELMS.nx1")); },
       {{"elms", "<" + std::to_string(DBIERR_NOSUCHTABLE) + ">"}}, ""},  // the list shows either spelling
      {"second spelling gone, a link made",
       [&] {
         fs::remove(Folder.File("ELMS.nx1"));
         fs::copy_file(Folder.File("Elms.nx1"), elsewhere.File("Pines.nx1"));
         fs::create_symlink(elsewhere.File("Pines.nx1"), Folder.File("Pines.nx1"));
       },
       {{"pines", "Pines"}, {"Elms", "Elms"}}, "Elms;Pines;"},
      // The folder itself does not change here: only the link's target goes.
      {"link's target gone", [&] { fs::remove(elsewhere.File("Pines.nx1")); }, {{"Pines", missing}}, "Elms;"},
      {"a folder with the extension", [&] { fs::create_directory(Folder.File("Maples.nx1")); },
       {{"Maples", missing}}, "Elms;"},
  };
  for (const TStep& step : steps) {
    settle();
    step.Change();
    for (const auto& [name, disk] : step.Expected) EXPECT_EQ(lookUp(name), disk) << step.What << ": " << name;
    if (!step.List.empty()) {
      EXPECT_EQ(ListedTables(), step.List) << step.What;
    }
  }
  // The engine's own changes show without waiting.
  settle();
  ASSERT_EQ(Db->TableRename("Elms", "Lindens", ""), 0u) << LastMessage();
  EXPECT_EQ(lookUp("lindens"), "Lindens");
  EXPECT_EQ(lookUp("Elms"), missing);
  auto d = SampleDictionary(false);
  ASSERT_EQ(Db->TableBuild(false, "Ashes", "", d.get(), tsPersistent, false), 0u) << LastMessage();
  EXPECT_EQ(lookUp("ASHES"), "Ashes");
  ASSERT_EQ(Db->TableDelete("Ashes", ""), 0u) << LastMessage();
  EXPECT_EQ(lookUp("Ashes"), missing);
}

// Dictionaries of tables that are not open are kept between look-ups; a table file changed on
// disk, made anew by the engine, or protected by a password is read again.
TEST_F(ServerFolderTables, DictionariesOfClosedTablesFollowTheirFiles) {
  auto fields = [&](const std::string& aName, const std::string& aPassword = "") -> std::string {
    TnxDataDictionary d;
    TnxErrorCode r = Db->TableGetDictionary(aName, aPassword, &d);
    if (r != 0) return "<" + std::to_string(r) + ">";
    std::string names;
    for (std::int32_t i = 0; i < d.FieldsDescriptor()->FieldCount(); ++i)
      names += d.FieldsDescriptor()->FieldDescriptor(i)->Name() + ";";
    return names;
  };
  auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(250)); };
  auto two = SampleDictionary(false);
  ASSERT_EQ(Db->TableBuild(false, "Two", "", two.get(), tsPersistent, false), 0u) << LastMessage();
  E.Engine->seCloseInactiveTables();
  settle();
  ASSERT_EQ(fields("Trees"), "Id;Name;Data;");
  ASSERT_EQ(fields("trees"), "Id;Name;Data;");
  // Another file copied over the table's main file.
  fs::copy_file(Folder.File("Two.nx1"), Folder.File("Trees.nx1"), fs::copy_options::overwrite_existing);
  EXPECT_EQ(fields("Trees"), "Id;Name;");
  // The engine deletes the table and makes it again with other columns.
  settle();
  ASSERT_EQ(fields("Trees"), "Id;Name;");
  ASSERT_EQ(Db->TableDelete("Trees", ""), 0u) << LastMessage();
  auto three = SampleDictionary(false);
  three->FieldsDescriptor()->AddField("Height", "", nxtInt32, 0, 0, false);
  ASSERT_EQ(Db->TableBuild(false, "Trees", "", three.get(), tsPersistent, false), 0u) << LastMessage();
  E.Engine->seCloseInactiveTables();
  EXPECT_EQ(fields("Trees"), "Id;Name;Height;");
  // A table with a password: the right one reads it, and a look-up without it is refused every time.
  ASSERT_EQ(Db->TableBuild(false, "Secret", "tajne", two.get(), tsPersistent, false), 0u) << LastMessage();
  E.Engine->seCloseInactiveTables();
  settle();
  const std::string refused = "<" + std::to_string(DBIERR_INVALIDPASSWORD) + ">";
  EXPECT_EQ(fields("Secret"), refused);
  EXPECT_EQ(fields("Secret", "tajne"), "Id;Name;");
  EXPECT_EQ(fields("Secret"), refused);
}

// The dictionaries of many tables asked at once come as each one asked alone: tables open or
// closed, names in another case, tables that are not there or need a password; a table file made
// behind the engine's back just before is found (the folder is listed as the walk starts), and
// after the walk the folder's changes show again at once.
TEST_F(ServerFolderTables, DictionariesOfManyTablesAtOnceAreThoseOfEachAlone) {
  auto names = [](const TnxDataDictionary* d) -> std::string {
    if (!d) return "<none>";
    std::string r;
    for (std::int32_t i = 0; i < d->FieldsDescriptor()->FieldCount(); ++i)
      r += d->FieldsDescriptor()->FieldDescriptor(i)->Name() + ";";
    return r;
  };
  auto two = SampleDictionary(false);
  ASSERT_EQ(Db->TableBuild(false, "Two", "", two.get(), tsPersistent, false), 0u) << LastMessage();
  ASSERT_EQ(Db->TableBuild(false, "Secret", "tajne", two.get(), tsPersistent, false), 0u) << LastMessage();
  auto three = SampleDictionary(false);
  three->FieldsDescriptor()->AddField("Height", "", nxtInt32, 0, 0, false);
  ASSERT_EQ(Db->TableBuild(false, "Three", "", three.get(), tsPersistent, false), 0u) << LastMessage();
  E.Engine->seCloseInactiveTables();
  TnxAbstractCursor* open = nullptr;
  ASSERT_EQ(Db->CursorOpen(open, "Three", "", omReadOnly, smShared, 0, false), 0u) << LastMessage();
  fs::copy_file(Folder.File("Two.nx1"), Folder.File("Copied.nx1"));
  const std::vector<std::string> asked = {"Trees", "two", "Three", "Secret", "Missing", "Copied", "Bad/Name", "TWO"};
  std::vector<std::shared_ptr<TnxDataDictionary>> many;
  Db->TableGetSharedDictionaries(asked, "", many);
  ASSERT_EQ(many.size(), asked.size());
  for (std::size_t i = 0; i < asked.size(); ++i) {
    std::shared_ptr<TnxDataDictionary> one;
    const TnxErrorCode r = Db->TableGetSharedDictionary(asked[i], "", one);
    EXPECT_EQ(names(many[i].get()), r == 0 ? names(one.get()) : "<none>") << asked[i];
  }
  EXPECT_EQ(names(many[2].get()), "Id;Name;Height;");
  EXPECT_EQ(names(many[3].get()), "<none>");
  EXPECT_EQ(names(many[5].get()), "Id;Name;");
  TnxAbstractServerObject::Free(open);
  // The walk's listing is gone with it.
  TnxServerFolder* f = Db->Folder();
  fs::copy_file(Folder.File("Two.nx1"), Folder.File("Later.nx1"));
  std::string disk;
  EXPECT_EQ(f->sfFindTableFile("later", disk), 0u);
  EXPECT_EQ(disk, "Later");
  fs::remove(Folder.File("Copied.nx1"));
  EXPECT_EQ(f->sfFindTableFile("Copied", disk), DBIERR_OBJNOTFOUND);
  Db->TableGetSharedDictionaries({"Copied", "Later"}, "", many);
  EXPECT_EQ(names(many[0].get()), "<none>");
  EXPECT_EQ(names(many[1].get()), "Id;Name;");

  // The passwords a walk tries: the one it is given and the session's, the same for every table,
  // and those an extender adds for the table it is told (each table's own).
  const std::vector<std::string> secretLast = {"Two", "Three", "Secret"};
  Db->TableGetSharedDictionaries(secretLast, "tajne", many);
  EXPECT_EQ(names(many[2].get()), "Id;Name;");
  ASSERT_EQ(Session->PasswordAdd("tajne"), 0u);
  Db->TableGetSharedDictionaries(secretLast, "", many);
  EXPECT_EQ(names(many[2].get()), "Id;Name;");
  Session->ssPasswordRemoveAll();
  Db->TableGetSharedDictionaries(secretLast, "", many);
  EXPECT_EQ(names(many[2].get()), "<none>");
  class TSecretExtender : public TnxBaseEngineExtender {
  public:
    using TnxBaseEngineExtender::TnxBaseEngineExtender;
    TnxErrorCode Notify(TnxEngineAction aAction, bool, const TVarRecs& aArgs) override {
      if (aAction == eaBuildPasswords && aArgs.size() == 3 && aArgs[1].AsString() == "Secret")
        reinterpret_cast<TnxUnicodeStrings*>(static_cast<std::uintptr_t>(aArgs[2].AsUInt()))->push_back("tajne");
      return 0;
    }
  };
  new TSecretExtender(nullptr, Session, {eaBuildPasswords});
  for (const auto& asked2 : {secretLast, std::vector<std::string>{"Secret", "Two", "Three"}}) {
    Db->TableGetSharedDictionaries(asked2, "", many);
    for (std::size_t i = 0; i < asked2.size(); ++i)
      EXPECT_EQ(names(many[i].get()), asked2[i] == "Three" ? "Id;Name;Height;" : "Id;Name;") << asked2[i];
  }
}

// A walk over many tables (the system tables' column lists) reads the folder's watch once, not once
// per table, and trusts the kept dictionaries as they stood as it started; the next walk hears what
// changed meanwhile, a table file copied over behind the engine's back included. A look-up on its
// own reads the watch every time.
TEST_F(ServerFolderTables, AWalkHearsTheFolderWatchOnceAndTheNextHearsWhatChanged) {
  TnxServerFolder* f = Db->Folder();
  auto names = [](const TnxDataDictionary* d) -> std::string {
    if (!d) return "<none>";
    std::string r;
    for (std::int32_t i = 0; i < d->FieldsDescriptor()->FieldCount(); ++i)
      r += d->FieldsDescriptor()->FieldDescriptor(i)->Name() + ";";
    return r;
  };
  auto wide = SampleDictionary(false);
  wide->FieldsDescriptor()->AddField("Height", "", nxtInt32, 0, 0, false);
  const std::vector<std::string> tables = {"Elm", "Ash", "Oak", "Yew", "Fir"};
  for (const std::string& t : tables) ASSERT_EQ(Db->TableBuild(false, t, "", wide.get(), tsPersistent, false), 0u);
  ASSERT_EQ(Db->TableBuild(false, "Narrow", "", SampleDictionary(false).get(), tsPersistent, false), 0u);
  E.Engine->seCloseInactiveTables();
  auto walk = [&]() {
    std::vector<std::shared_ptr<TnxDataDictionary>> many;
    Db->TableGetSharedDictionaries(tables, "", many);
    std::vector<std::string> r;
    for (const auto& d : many) r.push_back(names(d.get()));
    return r;
  };
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  (void)walk();
  (void)walk();
  if (!f->sfWatched()) GTEST_SKIP() << "the folder's file system has no change watch";
  const std::vector<std::string> before = walk();
  for (const std::string& n : before) EXPECT_EQ(n, "Id;Name;Height;");
  {
    const std::int64_t drains = f->sfWatchDrains(), stamps = f->sfDictionaryFileStamps();
    EXPECT_EQ(walk(), before);
    EXPECT_EQ(f->sfWatchDrains() - drains, 1) << "the watch read per table of the walk";
    EXPECT_EQ(f->sfDictionaryFileStamps(), stamps) << "files looked at with nothing heard";
  }
  // Behind the engine's back, between two walks: the next one reads the changed file.
  fs::copy_file(Folder.File("Narrow.nx1"), Folder.File("Oak.nx1"), fs::copy_options::overwrite_existing);
  std::vector<std::string> after = before;
  after[2] = "Id;Name;";
  EXPECT_EQ(walk(), after);
  // A look-up on its own hears the watch each time, after the walk as well.
  {
    const std::int64_t drains = f->sfWatchDrains();
    std::shared_ptr<TnxDataDictionary> one;
    ASSERT_EQ(Db->TableGetSharedDictionary("Elm", "", one), 0u);
    ASSERT_EQ(Db->TableGetSharedDictionary("Ash", "", one), 0u);
    EXPECT_GE(f->sfWatchDrains() - drains, 2);
  }
  fs::copy_file(Folder.File("Narrow.nx1"), Folder.File("Yew.nx1"), fs::copy_options::overwrite_existing);
  std::shared_ptr<TnxDataDictionary> one;
  ASSERT_EQ(Db->TableGetSharedDictionary("Yew", "", one), 0u);
  EXPECT_EQ(names(one.get()), "Id;Name;");
}

// A table built here is answered at its first look-up without a look at its file: the file was
// watched before the build hashed its bytes, and nothing but the build's own closing of its files
// was heard until its dictionary was kept. A change heard in between (at the build's end, as
// another process might make it), or later through any name of the file, is read from the file.
TEST_F(ServerFolderTables, ATableJustBuiltIsAnsweredWithoutALookAtItsFileUntilAChangeIsHeard) {
  TnxServerFolder* f = Db->Folder();
  if (!f->sfWatched()) GTEST_SKIP() << "the folder's file system has no change watch";
  auto fields = [&](const std::string& aTable) -> std::string {
    std::shared_ptr<TnxDataDictionary> d;
    if (Db->TableGetSharedDictionary(aTable, "", d) != 0 || !d) return "<none>";
    std::string r;
    for (std::int32_t i = 0; i < d->FieldsDescriptor()->FieldCount(); ++i)
      r += d->FieldsDescriptor()->FieldDescriptor(i)->Name() + ";";
    return r;
  };
  auto wide = SampleDictionary(false);
  wide->FieldsDescriptor()->AddField("Height", "", nxtInt32, 0, 0, false);
  // The bytes of a narrow "Oak", to be put into the wide one's file.
  TTempFolder elsewhere;
  ASSERT_EQ(Db->TableBuild(false, "Oak", "", SampleDictionary(false).get(), tsPersistent, false), 0u);
  fs::copy_file(Folder.File("Oak.nx1"), elsewhere.File("Narrow.nx1"));
  ASSERT_EQ(Db->TableDelete("Oak", ""), 0u) << LastMessage();
  // Runs a change as the build lets its table go, after its files were closed.
  class TAtBuildEnd : public TnxBaseEngineExtender {
  public:
    using TnxBaseEngineExtender::TnxBaseEngineExtender;
    TnxErrorCode Notify(TnxEngineAction aAction, bool, const TVarRecs&) override {
      if (aAction == eaChildDestroy && Change) std::exchange(Change, nullptr)();
      return 0;
    }
    std::function<void()> Change;
  };
  auto* atBuildEnd = new TAtBuildEnd(nullptr, f, {eaChildDestroy});
  {
    ASSERT_EQ(Db->TableBuild(false, "Elm", "", wide.get(), tsPersistent, false), 0u);
    const std::int64_t stamps = f->sfDictionaryFileStamps(), reads = f->sfDictionaryFileReads();
    EXPECT_EQ(fields("Elm"), "Id;Name;Height;");
    EXPECT_EQ(f->sfDictionaryFileStamps(), stamps) << "the file of the table just built was looked at";
    EXPECT_EQ(f->sfDictionaryFileReads(), reads);
  }
  const std::string putBack = elsewhere.File("Narrow.nx1");
  struct TCase {
    const char* What;
    std::function<void()> AtBuildEnd, After;
  };
  const TCase cases[] = {
      {"the narrow file copied over it as the build ends",
       [&] { fs::copy_file(putBack, Folder.File("Oak.nx1"), fs::copy_options::overwrite_existing); }, nullptr},
      {"the narrow file copied over it through a hard link in another folder", nullptr,
       [&] {
         fs::create_hard_link(Folder.File("Oak.nx1"), elsewhere.File("Linked.nx1"));
         fs::copy_file(putBack, elsewhere.File("Linked.nx1"), fs::copy_options::overwrite_existing);
         fs::remove(elsewhere.File("Linked.nx1"));
       }},
      {"the narrow file copied over it", nullptr,
       [&] { fs::copy_file(putBack, Folder.File("Oak.nx1"), fs::copy_options::overwrite_existing); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    atBuildEnd->Change = c.AtBuildEnd;
    ASSERT_EQ(Db->TableBuild(false, "Oak", "", wide.get(), tsPersistent, false), 0u);
    EXPECT_FALSE(atBuildEnd->Change) << "the change was not made";
    if (c.After) c.After();
    EXPECT_EQ(fields("Oak"), "Id;Name;");
    ASSERT_EQ(Db->TableDelete("Oak", ""), 0u) << LastMessage();
  }
}

// A table written here makes its folder's watch hear nothing: neither the commits' journal in the
// folder nor the table's own blocks queue an event (each write paid for one, and a busy folder's
// queue overflowed, taking every kept entry's mark off). The file's own watch goes while the table
// is open to be written and is made again by the next look-up after it closed, so that a change
// behind the engine's back is still read.
TEST_F(ServerFolderTables, ATableWrittenHereQueuesNothingOnTheFolderWatch) {
  TnxServerFolder* f = Db->Folder();
  if (!f->sfWatched()) GTEST_SKIP() << "the folder's file system has no change watch";
  auto fields = [&](const std::string& aTable) {
    std::shared_ptr<TnxDataDictionary> d;
    EXPECT_EQ(Db->TableGetSharedDictionary(aTable, "", d), 0u) << aTable;
    return d ? d->FieldsDescriptor()->FieldCount() : -1;
  };
  auto wide = SampleDictionary(false);
  wide->FieldsDescriptor()->AddField("Height", "", nxtInt32, 0, 0, false);
  ASSERT_EQ(Db->TableBuild(false, "Elm", "", wide.get(), tsPersistent, false), 0u);
  ASSERT_EQ(Db->TableBuild(false, "Narrow", "", SampleDictionary(false).get(), tsPersistent, false), 0u);
  E.Engine->seCloseInactiveTables();
  EXPECT_EQ(fields("Elm"), 3);
  const std::size_t watched = f->sfWatchedFiles();
  // Rows committed one transaction at a time, fail-safe and not, each through the folder's journal.
  {
    TnxServerSession* writer = E.Session();
    TnxServerDatabase* db = E.Database(writer, Folder.Path);
    TnxServerBaseTable* t = nullptr;
    bool ro = false;
    ASSERT_EQ(db->sdGetTable(t, "Elm", "", false, ro, false), 0u) << LastMessage();
    EXPECT_EQ(f->sfWatchedFiles(), watched - 1) << "the file of a table open to be written is watched";
    // The first commit of each kind makes its journal, a name the folder hears come.
    std::uint64_t heard = 0;
    for (int i = 0; i < 22; ++i) {
      if (i == 2) heard = f->sfWatchEventsHeard();
      ASSERT_EQ(db->TransactionStart(i % 2 == 0, false), 0u);
      TnxServerTransaction* trans = db->ServerTransContext()->Transaction();
      ASSERT_EQ(trans->stLockTable(t->Root(), true, false, nullptr, DBIERR_FILELOCKED), 0u);
      std::vector<std::uint8_t> r = SampleRecord(t->FieldsDescriptor(), i, "row");
      std::int64_t ref = 0;
      t->RecordEngine()->AddRecord(trans, ref, r.data());
      ASSERT_EQ(db->TransactionCommit(), 0u) << LastMessage();
    }
    EXPECT_EQ(f->sfWatchEventsHeard(), heard) << "the commits' writes were heard";
    TnxAbstractServerObject::Close(writer);
  }
  E.Engine->seCloseInactiveTables();
  // Looked up again once its times are old enough: watched, and answered without a look at the file.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(fields("Elm"), 3);
  EXPECT_EQ(f->sfWatchedFiles(), watched);
  {
    const std::int64_t stamps = f->sfDictionaryFileStamps();
    EXPECT_EQ(fields("Elm"), 3);
    EXPECT_EQ(f->sfDictionaryFileStamps(), stamps) << "the file was looked at with nothing heard";
  }
  fs::copy_file(Folder.File("Narrow.nx1"), Folder.File("Elm.nx1"), fs::copy_options::overwrite_existing);
  EXPECT_EQ(fields("Elm"), 2) << "a change behind the engine's back after the table was written";
}

// What the folders' watches take of the kernel is bounded: past the folders watched at once a
// folder looks at its files per look-up, and past a folder's file watches a table's file is looked
// at per look-up; either way a file changed behind the engine's back is read anew.
TEST(ServerFolderWatch, FoldersAndFilesPastTheirWatchesAreLookedAtPerLookUp) {
  struct TBounds {
    ~TBounds() { nxSetFolderWatchBounds(64, 1024); }
  } bounds;
  for (const bool noFolderWatch : {false, true}) {
    SCOPED_TRACE(noFolderWatch ? "no folder watched" : "two files watched");
    nxSetFolderWatchBounds(noFolderWatch ? 0 : 64, 2);
    TTempFolder folder;
    TEngine e;
    TnxServerSession* s = e.Session();
    TnxServerDatabase* db = e.Database(s, folder.Path);
    auto wide = SampleDictionary(false);
    wide->FieldsDescriptor()->AddField("Height", "", nxtInt32, 0, 0, false);
    const std::vector<std::string> tables = {"Elm", "Ash", "Oak", "Yew"};
    for (const std::string& t : tables) ASSERT_EQ(db->TableBuild(false, t, "", wide.get(), tsPersistent, false), 0u);
    ASSERT_EQ(db->TableBuild(false, "Narrow", "", SampleDictionary(false).get(), tsPersistent, false), 0u);
    e.Engine->seCloseInactiveTables();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    TnxServerFolder* f = db->Folder();
    auto fields = [&](const std::string& aTable) {
      std::shared_ptr<TnxDataDictionary> d;
      EXPECT_EQ(db->TableGetSharedDictionary(aTable, "", d), 0u) << aTable;
      return d ? d->FieldsDescriptor()->FieldCount() : -1;
    };
    for (int round = 0; round < 2; ++round)
      for (const std::string& t : tables) EXPECT_EQ(fields(t), 3) << t;
    if (noFolderWatch) {
      EXPECT_FALSE(f->sfWatched());
    } else {
      if (!f->sfWatched()) GTEST_SKIP() << "the folder's file system has no change watch";
      EXPECT_EQ(f->sfWatchedFiles(), 2u);
    }
    // The last two tables' files are not watched on their own (or nothing is): changed behind the
    // engine's back, they are read anew.
    const std::int64_t stamps = f->sfDictionaryFileStamps();
    EXPECT_EQ(fields("Yew"), 3);
    EXPECT_GT(f->sfDictionaryFileStamps(), stamps) << "an unwatched file is looked at per look-up";
    fs::copy_file(folder.File("Narrow.nx1"), folder.File("Yew.nx1"), fs::copy_options::overwrite_existing);
    EXPECT_EQ(fields("Yew"), 2);
    TnxAbstractServerObject::Close(s);
  }
}

// A table this engine builds is kept with the dictionary it was built with: once its file's times
// are old enough to be trusted, the look-ups of every column list (the system tables' walk) answer
// it without opening the file, and other tables made, renamed or deleted meanwhile leave it kept.
// What they answer is what another engine reads from the files, after every change of the table
// here, in another session, and behind the engine's back.
TEST_F(ServerFolderTables, BuiltTablesAreAnsweredAsTheirFilesSayWithoutOpeningThem) {
  TnxServerFolder* f = Db->Folder();
  auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(250)); };
  // What a dictionary says of its columns and indices, in text.
  auto describe = [](const TnxDataDictionary* d) -> std::string {
    if (!d) return "<none>";
    std::string r;
    TnxFieldsDescriptor* fs = d->FieldsDescriptor();
    for (std::int32_t i = 0; i < fs->FieldCount(); ++i) {
      TnxFieldDescriptor* fd = fs->FieldDescriptor(i);
      r += fd->Name() + ":" + std::to_string(fd->FieldType()) + ":" + std::to_string(fd->Length()) + ":" +
           std::to_string(fd->Offset()) + (fd->Required() ? ":req" : "") + ";";
    }
    r += "|";
    if (TnxMainIndicesDescriptor* ix = d->IndicesDescriptor())
      for (std::int32_t i = 0; i < ix->IndexCount(); ++i) r += ix->IndexDescriptor(i)->Name() + ";";
    r += "|" + std::to_string(d->FilesDescriptor()->FileCount());
    return r;
  };
  const std::vector<std::string> names = {"Made", "Trees", "Gone", "Renamed", "Young"};
  // The dictionaries as a walk over the tables asks for them, and as a fresh engine reads them
  // from the files; the walk's must equal the fresh ones.
  auto walk = [&]() {
    std::vector<std::shared_ptr<TnxDataDictionary>> many;
    Db->TableGetSharedDictionaries(names, "", many);
    std::vector<std::string> r;
    for (const auto& d : many) r.push_back(describe(d.get()));
    return r;
  };
  // The folder's table files copied as they are into a folder of their own, read by an engine
  // that never saw them.
  auto freshFolder = [&]() {
    // A commit's journal may still be complete, its end pending (what it holds is in the table
    // files): it ends first, as it would before anything else read the files.
    nxEndPendingJournals();
    auto copy = std::make_unique<TTempFolder>();
    for (const auto& e : fs::directory_iterator(Folder.Path))
      if (e.is_regular_file() && e.path().extension() != ".cfg")
        fs::copy_file(e.path(), copy->File(e.path().filename().string()));
    return copy;
  };
  auto fresh = [&]() {
    auto copy = freshFolder();
    TEngine other;
    TnxServerSession* s = other.Session();
    TnxServerDatabase* db = other.Database(s, copy->Path);
    std::vector<std::string> r;
    for (const std::string& n : names) {
      TnxDataDictionary d;
      r.push_back(db->TableGetDictionary(n, "", &d) == 0 ? describe(&d) : "<none>");
    }
    TnxAbstractServerObject::Close(s);
    return r;
  };
  auto made = SampleDictionary(false);
  made->FieldsDescriptor()->AddField("Height", "", nxtInt32, 0, 0, false);
  ASSERT_EQ(Db->TableBuild(false, "Made", "", made.get(), tsPersistent, false), 0u) << LastMessage();
  // The dictionary kept at the build is the one its file holds.
  {
    settle();
    const std::int64_t before = f->sfDictionaryFileReads();
    std::shared_ptr<TnxDataDictionary> kept;
    ASSERT_EQ(Db->TableGetSharedDictionary("Made", "", kept), 0u) << LastMessage();
    EXPECT_EQ(f->sfDictionaryFileReads(), before) << "the built table's file was opened";
    auto copy = freshFolder();
    TEngine other;
    TnxServerSession* s = other.Session();
    TnxServerDatabase* db = other.Database(s, copy->Path);
    TnxDataDictionary read;
    ASSERT_EQ(db->TableGetDictionary("Made", "", &read), 0u) << LastMessage();
    EXPECT_TRUE(kept->IsEqual(&read));
    EXPECT_TRUE(read.IsEqual(kept.get()));
    TnxAbstractServerObject::Close(s);
  }
  // Other tables made, renamed and deleted: the built ones stay kept.
  for (const char* other : {"Elm", "Ash"}) ASSERT_EQ(Db->TableBuild(false, other, "", made.get(), tsPersistent, false), 0u);
  ASSERT_EQ(Db->TableRename("Elm", "Oak", ""), 0u) << LastMessage();
  ASSERT_EQ(Db->TableDelete("Ash", ""), 0u) << LastMessage();
  {
    const std::int64_t before = f->sfDictionaryFileReads();
    EXPECT_EQ(walk(), fresh());
    EXPECT_EQ(f->sfDictionaryFileReads(), before) << "kept dictionaries were read again";
  }
  TTempFolder elsewhere;
  ASSERT_EQ(Db->TableBuild(false, "Gone", "", SampleDictionary(false).get(), tsPersistent, false), 0u);
  fs::copy_file(Folder.File("Gone.nx1"), elsewhere.File("Gone.nx1"));
  TnxServerSession* second = E.Session();
  TnxServerDatabase* secondDb = E.Database(second, Folder.Path);
  auto byHeight = [] {
    auto desc = TnxIndexDescriptor::CreateStandalone(1, "ByHeight", 0, &TnxCompKeyDescriptor::ItemClass());
    desc->SetDups(idAll);
    dynamic_cast<TnxCompKeyDescriptor*>(desc->KeyDescriptor())->Add(2, &TnxKeyFieldDescriptor::ItemClass());
    return desc;
  };
  struct TStep {
    const char* What;
    std::function<void()> Change;
    bool Settle;  // whether the files' times grow old before the change
  };
  const std::vector<TStep> steps = {
      {"an index added here", [&] { ASSERT_EQ(Db->TableAddIndex("Made", "", byHeight().get(), false), 0u) << LastMessage(); }, true},
      {"the index dropped in another session",
       [&] { ASSERT_EQ(secondDb->TableDropIndex("Made", "", "ByHeight", 0), 0u) << LastMessage(); }, true},
      {"an index added in another session, at once",
       [&] { ASSERT_EQ(secondDb->TableAddIndex("Made", "", byHeight().get(), false), 0u) << LastMessage(); }, false},
      {"the table restructured with a column more",
       [&] {
         auto wider = SampleDictionary(false);
         wider->FieldsDescriptor()->AddField("Height", "", nxtInt32, 0, 0, false);
         wider->FieldsDescriptor()->AddField("Crown", "", nxtInt16, 0, 0, false);
         TnxDataDictionary old;
         ASSERT_EQ(Db->TableGetDictionary("Made", "", &old), 0u);
         TnxTableMapperDescriptor mapper;
         mapper.MapAllTablesAndFieldsByName(&old, wider.get(), dlaFail);
         TnxAbstractTaskInfo* task = nullptr;
         ASSERT_EQ(secondDb->TableRestructure("Made", "", wider.get(), &mapper, false, task), 0u) << LastMessage();
         bool done = false;
         TnxTaskStatus st;
         while (task->GetStatus(done, st) == 0 && !done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
         ASSERT_EQ(st.tsErrorCode, 0u) << st.tsErrorMessage;
         TnxAbstractServerObject::Free(task);
       },
       true},
      {"another table's file copied over it behind the engine's back",
       [&] { fs::copy_file(Folder.File("Made.nx1"), Folder.File("Gone.nx1"), fs::copy_options::overwrite_existing); },
       true},
      {"a file put back under the name as another process does it",
       [&] {
         fs::remove(Folder.File("Gone.nx1"));
         fs::copy_file(elsewhere.File("Gone.nx1"), Folder.File("Gone.nx1"));
       },
       true},
      // More events than the watch's queue holds: the change's own is lost, the overflow is all
      // that tells of it.
      {"a file copied over one behind the engine's back after the watch's queue overflowed",
       [&] {
         int most = 16384;
         if (std::ifstream limit("/proc/sys/fs/inotify/max_queued_events"); limit) limit >> most;
         // A name moved back and forth: two events the folder hears each time.
         const std::string noise[2] = {Folder.File("noise-a.txt"), Folder.File("noise-b.txt")};
         std::ofstream(noise[0]) << "x";
         for (int i = 0; i <= most / 2 + 16; ++i)
           ASSERT_EQ(std::rename(noise[i % 2].c_str(), noise[(i + 1) % 2].c_str()), 0);
         fs::copy_file(Folder.File("Made.nx1"), Folder.File("Gone.nx1"), fs::copy_options::overwrite_existing);
       },
       true},
      {"a file removed behind the engine's back", [&] { fs::remove(Folder.File("Gone.nx1")); }, true},
      // A change through another folder's name of the file is not heard by this folder's watch.
      {"a hard link to a table's file made in another folder",
       [&] { fs::create_hard_link(Folder.File("Made.nx1"), elsewhere.File("Linked.nx1")); }, true},
      {"the file changed through its hard link in another folder",
       [&] {
         fs::copy_file(elsewhere.File("Gone.nx1"), elsewhere.File("Linked.nx1"), fs::copy_options::overwrite_existing);
         ASSERT_EQ(fs::hard_link_count(Folder.File("Made.nx1")), 2u);
       },
       true},
      // Within the times' granularity of the build: only the bytes tell.
      {"a table built and at once another table's file copied over it",
       [&] {
         ASSERT_EQ(Db->TableBuild(false, "Young", "", made.get(), tsPersistent, false), 0u);
         fs::copy_file(elsewhere.File("Gone.nx1"), Folder.File("Young.nx1"), fs::copy_options::overwrite_existing);
       },
       false},
      {"renamed in another session", [&] { ASSERT_EQ(secondDb->TableRename("Made", "Renamed", ""), 0u) << LastMessage(); }, true},
      {"deleted here", [&] { ASSERT_EQ(Db->TableDelete("Renamed", ""), 0u) << LastMessage(); }, false},
      {"made anew with other columns",
       [&] { ASSERT_EQ(Db->TableBuild(false, "Renamed", "", SampleDictionary(false).get(), tsPersistent, false), 0u); },
       false},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.What);
    if (step.Settle) {
      settle();
      (void)walk();  // the kept dictionaries and listing are used, and old enough to be trusted
      // Checked once while the folder's watch listens, they are answered without a look at the
      // files until a change is heard.
      if (f->sfWatched()) {
        const std::int64_t stamps = f->sfDictionaryFileStamps();
        (void)walk();
        EXPECT_EQ(f->sfDictionaryFileStamps(), stamps) << "files looked at again with nothing heard";
      }
    }
    step.Change();
    E.Engine->seCloseInactiveTables();
    const std::vector<std::string> expected = fresh();
    EXPECT_EQ(walk(), expected);
    // One by one, and in another session.
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::shared_ptr<TnxDataDictionary> one;
      EXPECT_EQ(secondDb->TableGetSharedDictionary(names[i], "", one) == 0 ? describe(one.get()) : "<none>",
                expected[i])
          << names[i];
    }
  }
  TnxAbstractServerObject::Close(second);
}

}  // namespace
