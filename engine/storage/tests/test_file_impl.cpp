#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include "engine/base/nxsdDictionaryTypes.h"
#include "engine/storage/nxsrFileImplWin32.h"
#include "engine/storage/tests/BufferManagerTestAccess.h"
#include "engine/storage/tests/StorageTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

TnxErrorCode CodeOfFileImpl(const std::function<void()>& f, std::string* aMessage = nullptr) {
  try {
    f();
  } catch (const EnxBaseException& e) {
    if (aMessage) *aMessage = e.what();
    return e.ErrorCode();
  }
  return 0;
}

std::unique_ptr<TnxBaseFile> OpenPlain(const std::string& aPath, TnxOpenMode aMode, TnxShareMode aShare,
                                       bool aCreate = false) {
  auto f = TnxBaseFile::Alloc(true, aPath, nullptr);
  f->OpenFile(aMode, aShare, false, aCreate);
  return f;
}

// A table file that records the order of its block writes.
class TRecordingFile : public TnxOverlappedWin32File {
public:
  static std::vector<std::int64_t>& Offsets() {
    static std::vector<std::int64_t> v;
    return v;
  }
  static std::unique_ptr<TnxBaseFile> Make() { return std::make_unique<TRecordingFile>(); }
  void WriteFileExactAt(std::int64_t aOffset, std::uint32_t aToWrite, const void* aBuffer) override {
    Offsets().push_back(aOffset);
    TnxOverlappedWin32File::WriteFileExactAt(aOffset, aToWrite, aBuffer);
  }
  std::int64_t FileSize() override {
    ++SizeQueries;
    return TnxOverlappedWin32File::FileSize();
  }
  int SizeQueries = 0;
};

}  // namespace

TEST(TableFiles, ShareModesBetweenOpenersOfOneFile) {
  TTempFolder dir;
  std::string path = dir.File("s.dat");
  std::ofstream(path) << "data";
  struct Case {
    TnxOpenMode M1;
    TnxShareMode S1;
    TnxOpenMode M2;
    TnxShareMode S2;
    bool Allowed;
  } cases[] = {
      {omReadWrite, smExclusive, omReadOnly, smShared, false},
      {omReadOnly, smShared, omReadWrite, smExclusive, false},
      {omReadWrite, smShared, omReadWrite, smShared, true},
      {omReadOnly, smShareRead, omReadOnly, smShareRead, true},
      {omReadOnly, smShareRead, omReadWrite, smShared, false},
      {omReadWrite, smShared, omReadOnly, smShareRead, false},
      {omReadOnly, smShared, omReadOnly, smShareRead, true},
      {omWriteOnly, smShared, omReadOnly, smShareRead, false},
      {omWriteOnly, smShared, omReadWrite, smShared, true},
  };
  for (const Case& c : cases) {
    auto first = OpenPlain(path, c.M1, c.S1);
    std::string msg;
    TnxErrorCode code = CodeOfFileImpl([&] { OpenPlain(path, c.M2, c.S2); }, &msg);
    EXPECT_EQ(code, c.Allowed ? 0u : DBIERR_OPENFAILED) << int(c.M1) << int(c.S1) << int(c.M2) << int(c.S2);
    if (!c.Allowed) {
      EXPECT_NE(msg.find("INTERNAL: File could not be opened [" + path), std::string::npos) << msg;
    }
    first->CloseFile();
    // Once the first lets go, anybody may open.
    EXPECT_EQ(CodeOfFileImpl([&] { OpenPlain(path, c.M2, c.S2)->CloseFile(); }), 0u);
  }
}

TEST(TableFiles, ExclusiveOpenHoldsAgainstAnotherProcess) {
  TTempFolder dir;
  std::string path = dir.File("p.dat");
  std::ofstream(path) << "data";
  int sync[2];
  ASSERT_EQ(::pipe(sync), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    auto f = OpenPlain(path, omReadWrite, smExclusive);
    char c = 1;
    if (::write(sync[1], &c, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(sync[0], &c, 1), 1);
  EXPECT_EQ(CodeOfFileImpl([&] { OpenPlain(path, omReadOnly, smShared); }), DBIERR_OPENFAILED);
  // A new table file in place of one another process holds is refused too, and the file survives.
  EXPECT_EQ(CodeOfFileImpl([&] { OpenPlain(path, omReadWrite, smExclusive, true); }), DBIERR_OPENFAILED);
  EXPECT_EQ(std::filesystem::file_size(path), 4u);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  EXPECT_EQ(CodeOfFileImpl([&] { OpenPlain(path, omReadOnly, smShared)->CloseFile(); }), 0u);
  ::close(sync[0]);
  ::close(sync[1]);
}

TEST(TableFiles, ReadOnlyFilesAndWriteThrough) {
  TTempFolder dir;
  std::string path = dir.File("ro.dat");
  std::ofstream(path) << "data";
  ::chmod(path.c_str(), 0444);
  auto f = TnxBaseFile::Alloc(true, path, nullptr);
  f->OpenFile(omReadWrite, smShared, true, false);
  EXPECT_EQ(f->OpenMode(), omReadOnly);
  EXPECT_FALSE(f->WriteThru());
  f->CloseFile();
  ::chmod(path.c_str(), 0644);
  auto g = TnxBaseFile::Alloc(true, dir.File("new.dat"), nullptr);
  g->OpenFile(omReadOnly, smShared, true, true);
  EXPECT_FALSE(g->WriteThru());
  g->CloseFile();
  auto h = TnxBaseFile::Alloc(true, dir.File("new.dat"), nullptr);
  h->OpenFile(omReadWrite, smShared, true, false);
  EXPECT_TRUE(h->WriteThru());
  EXPECT_EQ(h->Path(), std::filesystem::canonical(dir.Path).string() + "/");
  EXPECT_EQ(h->ExpandRelativeFileName(" blob.bin "), h->Path() + "blob.bin");
  EXPECT_EQ(h->ExpandRelativeFileName("/abs/x"), "/abs/x");
}

TEST(TableFiles, FailedOpenIsRememberedUntilClosed) {
  TTempFolder dir;
  auto f = TnxBaseFile::Alloc(true, dir.File("missing.dat"), nullptr);
  std::string msg;
  EXPECT_EQ(CodeOfFileImpl([&] { f->OpenFile(omReadOnly, smShared, false, false); }), DBIERR_OPENFAILED);
  EXPECT_EQ(CodeOfFileImpl([&] { f->FileSize(); }, &msg), DBIERR_OPENFAILED);
  EXPECT_NE(msg.find("error 2"), std::string::npos) << msg;
  f->CloseFile();  // only forgets the error
  EXPECT_EQ(CodeOfFileImpl([&] { f->FileSize(); }), DBIERR_NX_FILEINVALID);
  auto nameless = TnxBaseFile::Alloc(true, "", nullptr);
  TnxBufferManagerTestAccess::ClearFileName(*nameless);
  EXPECT_EQ(CodeOfFileImpl([&] { nameless->OpenFile(omReadOnly, smShared, false, false); }), DBIERR_NX_FILEINVALID);
}

TEST(TableFiles, PositionalFilesRefuseSequentialIO) {
  TTempFolder dir;
  auto f = OpenPlain(dir.File("o.dat"), omReadWrite, smExclusive, true);
  std::uint8_t b[16] = {};
  std::string msg;
  EXPECT_EQ(CodeOfFileImpl([&] { f->ReadFile(16, b); }, &msg), DBIERR_READERR);
  EXPECT_NE(msg.find("error 50"), std::string::npos) << msg;
  EXPECT_EQ(CodeOfFileImpl([&] { f->WriteFileExact(16, b); }), DBIERR_WRITEERR);
  EXPECT_EQ(CodeOfFileImpl([&] { f->PositionFileEOF(); }), DBIERR_WRITEERR);
  f->WriteFileExactAt(100, 16, b);
  EXPECT_EQ(f->FileSize(), 116);
  EXPECT_EQ(CodeOfFileImpl([&] { f->ReadFileExactAt(110, 16, b); }, &msg), DBIERR_READERR);
  EXPECT_NE(msg.find("Could not read exact number of bytes"), std::string::npos);
  // A positional file raises its own class.
  EXPECT_THROW(f->ReadFileExactAt(110, 16, b), EnxOverlappedWin32FileException);
  // The plain class keeps one position.
  auto p = TnxBaseFile::Alloc(false, dir.File("plain.dat"), nullptr);
  p->OpenFile(omReadWrite, smExclusive, false, true);
  p->WriteFileExact(4, "abcd");
  p->WriteFileExact(4, "efgh");
  EXPECT_EQ(p->PositionFileEOF(), 8);
  char r[4];
  p->ReadFileExactAt(2, 4, r);
  EXPECT_EQ(std::string(r, 4), "cdef");
  EXPECT_EQ(p->ReadFile(4, r), 2u);
}

// A read through the engine's files leaves the access time alone (so that a commit, which reads
// back the images its journal keeps, does not make its data sync write the inode too), and the
// size and identity queries give what stat gives.
TEST(TableFiles, ReadsLeaveTheAccessTimeAloneAndQueriesMatchStat) {
  TTempFolder dir;
  std::string path = dir.File("atime.dat");
  std::ofstream(path) << std::string(8192, 'a');
  // An access time older than the change: a relatime mount stamps the next read.
  auto makeOld = [&] {
    timespec times[2] = {{946684800, 0}, {0, UTIME_NOW}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  auto accessTime = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_atim.tv_sec;
  };
  makeOld();
  {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char c;
    ASSERT_EQ(::pread(fd, &c, 1, 0), 1);
    ::close(fd);
  }
  const bool stamps = accessTime() != 946684800;
  for (bool positional : {true, false}) {
    makeOld();
    for (TnxOpenMode mode : {omReadOnly, omReadWrite}) {
      auto f = TnxBaseFile::Alloc(positional, path, nullptr);
      f->OpenFile(mode, smShared, false, false);
      char b[4096];
      f->ReadFileExactAt(4096, sizeof(b), b);
      EXPECT_EQ(f->FileSize(), 8192);
      f->CloseFile();
    }
    if (stamps) {
      EXPECT_EQ(accessTime(), 946684800) << "positional " << positional;
    }
  }
  // Only the owner may open a file without access time updates: anybody else opens it as before.
  // (Root may do so with any file; the child gives that right up.)
  if (::geteuid() == 0) {
    ASSERT_EQ(::chmod(dir.Path.c_str(), 0755), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      int code = 1;
      if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
        try {
          auto f = TnxBaseFile::Alloc(true, path, nullptr);
          f->OpenFile(omReadOnly, smShared, false, false);
          char b[16];
          f->ReadFileExactAt(0, sizeof(b), b);
          code = b[0] == 'a' ? 0 : 2;
        } catch (...) {
          code = 3;
        }
      }
      ::_exit(code);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::int64_t size = -1;
  EXPECT_EQ(nxFileSizeOf(fd, size), 0);
  EXPECT_EQ(size, st.st_size);
  ::close(fd);
  EXPECT_EQ(nxFileSizeOf(fd, size), EBADF);
  dev_t device = 0;
  ino_t inode = 0;
  EXPECT_EQ(nxFileIdentityOf(path, device, inode), 0);
  EXPECT_EQ(device, st.st_dev);
  EXPECT_EQ(inode, st.st_ino);
  EXPECT_EQ(nxFileIdentityOf(dir.File("none"), device, inode), ENOENT);
}

TEST(TableFiles, QueuedBlocksAreWrittenInCrashSafeOrder) {
  TTempFolder dir;
  TnxBaseFile::TnxFileFactory old = TnxBaseFile::TableFileClass();
  TnxBaseFile::SetTableFileClass(&TRecordingFile::Make);
  {
    TTestDatabase db(dir.Path);
    TTestTable t(db, "q.nx1");
    t.Create();
    auto* f = static_cast<TRecordingFile*>(t.File.get());
    f->SetEndOfFile(100 * 4096);
    std::vector<TnxReadOnlyBlock*> imgs;
    {
      TnxBufferManagerLock g(&db.BufMgr);
      for (TnxBlockNumber n : {5u, 200u}) {
        TnxReadOnlyBlock* b = db.BufMgr.CreateImage(f, n, true);
        b->NewCacheBlock(true);
        nxPutCardinal(b->CacheBlock()->Block() + nxbhThisBlock, n);
        imgs.push_back(b);
      }
    }
    f->WriteBlock(f->BlockZero());
    f->WriteBlock(imgs[0]);
    f->WriteBlock(imgs[0]);
    f->WriteBlock(imgs[1]);
    f->PrepareFlushFile();
    EXPECT_GE(f->FileSize(), 201 * 4096);
    TRecordingFile::Offsets().clear();
    f->FlushFile(false);
    EXPECT_EQ(TRecordingFile::Offsets(), (std::vector<std::int64_t>{200 * 4096, 5 * 4096, 0}));
    EXPECT_EQ(f->QueuedWrites(), 0u);
    EXPECT_FALSE(imgs[0]->Unwritten());
  }
  TnxBaseFile::SetTableFileClass(old);
}

// A flush orders its queue by the file's size. Within a size the file is known to have it asks
// none; a block at or past that size asks the file, which may have grown meanwhile (here by
// another hand): taken for past the end, the block would be written first and the file cut back
// to the step that covers it.
TEST(TableFiles, AFlushAsksTheFileSizeOnlyForBlocksPastTheSizeItKnows) {
  TTempFolder dir;
  TnxBaseFile::TnxFileFactory old = TnxBaseFile::TableFileClass();
  TnxBaseFile::SetTableFileClass(&TRecordingFile::Make);
  {
    TTestDatabase db(dir.Path);
    TTestTable t(db, "s.nx1");
    t.Create();
    auto* f = static_cast<TRecordingFile*>(t.File.get());
    f->SetEndOfFile(100 * 4096);
    std::map<TnxBlockNumber, TnxReadOnlyBlock*> imgs;
    {
      TnxBufferManagerLock g(&db.BufMgr);
      for (TnxBlockNumber n : {5u, 200u}) {
        TnxReadOnlyBlock* b = db.BufMgr.CreateImage(f, n, true);
        b->NewCacheBlock(true);
        nxPutCardinal(b->CacheBlock()->Block() + nxbhThisBlock, n);
        imgs[n] = b;
      }
    }
    struct TCase {
      std::vector<TnxBlockNumber> Queue;
      std::int64_t GrownTo;  // the file's size set from outside first (0: left)
      int Queries;
      std::vector<std::int64_t> Writes;
      std::int64_t Size;
    };
    const TCase cases[] = {
        {{5}, 0, 0, {5 * 4096, 0}, 100 * 4096},
        {{5, 200}, 300 * 4096, 1, {5 * 4096, 200 * 4096, 0}, 300 * 4096},
        {{5, 200}, 0, 0, {5 * 4096, 200 * 4096, 0}, 300 * 4096},
    };
    for (const TCase& c : cases) {
      if (c.GrownTo > 0) {
        ASSERT_EQ(::truncate(t.File->FileName().c_str(), c.GrownTo), 0);
      }
      for (TnxBlockNumber n : c.Queue) f->WriteBlock(imgs[n]);
      f->WriteBlock(f->BlockZero());
      f->SizeQueries = 0;
      f->PrepareFlushFile();
      EXPECT_EQ(f->SizeQueries, c.Queries) << c.Queue.size() << " blocks";
      TRecordingFile::Offsets().clear();
      f->FlushFile(false);
      EXPECT_EQ(TRecordingFile::Offsets(), c.Writes) << c.Queue.size() << " blocks";
      struct stat st {};
      ASSERT_EQ(::stat(t.File->FileName().c_str(), &st), 0);
      EXPECT_EQ(st.st_size, c.Size) << c.Queue.size() << " blocks";
    }
  }
  TnxBaseFile::SetTableFileClass(old);
}

// The file's name is its folder and the last part of the name it was made with.
TEST(TableFiles, FileNameIsTheFolderAndTheLastPartOfTheName) {
  TTempFolder dir;
  const std::string folder = std::filesystem::canonical(dir.Path).string() + "/";
  for (const std::string& name : {dir.File("a.nx1"), dir.Path + "//b.nx1", dir.File("c"), dir.Path + "/./d.nx1"}) {
    auto f = TnxBaseFile::Alloc(true, name, nullptr);
    EXPECT_EQ(f->FileName(), folder + std::filesystem::path(name).filename().string()) << name;
  }
}

TEST(TableFiles, TemporaryFilesLiveInTheCacheAlone) {
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  auto f = TnxBaseFile::Alloc(true, dir.File("mem"), &db.BufMgr);
  f->SetAttributes(nxfaTemporary);
  f->SetBlockSize(nxbs8k);
  f->OpenFile(omReadWrite, smExclusive, false, true);
  EXPECT_TRUE(f->FileIsOpen());
  EXPECT_FALSE(std::filesystem::exists(dir.File("mem")));
  EXPECT_EQ(f->FileName(), "(memory)");
  auto t = db.Begin(false);
  ASSERT_EQ(f->AddHeader(t.get(), {}, "NX!2"), 0u);
  TnxBlockAccess ba(f.get(), nullptr, "mem", 0);
  {
    auto ha = ba.HeaderAccess(t.get(), true);
    for (int i = 0; i < 3; ++i) {
      TnxBlockHold h;
      h.Block = ha->GetNewBlock(t.get(), 0, h.Method);
    }
  }
  t->Commit();
  EXPECT_EQ(f->FileSize(), 4 * 8192);
  f->FlushFile(true);  // nothing to write and no file to force
  EXPECT_FALSE(std::filesystem::exists(dir.File("mem")));
  db.BufMgr.RemoveFile(f.get());
  f->CloseFile();
  EXPECT_EQ(f->FileSize(), 0);
}

TEST(TableFiles, EncryptedFilesKeepTheHeaderInClearAndNothingElse) {
  TTempFolder dir;
  std::string secret = "The quick brown fox jumps over the lazy dog, again and again.";
  std::string payload;
  for (int i = 0; i < 100; ++i) payload += secret;
  {
    TTestDatabase db(dir.Path);
    TTestTable t(db, "e.nx1");
    TTableOptions o;
    o.EncryptionEngine = "Qeld";
    o.Passwords = {"heslo"};
    t.Create(o);
    auto tr = db.Begin();
    t.WriteText(tr.get(), "Secret", payload);
    tr->Commit();
  }
  std::ifstream in(dir.File("e.nx1"), std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(raw.substr(0, 4), "NX!2");
  EXPECT_EQ(raw.find("quick brown fox"), std::string::npos);
  EXPECT_EQ(raw.find("NXSH"), std::string::npos);  // even the block headers are coded
  EXPECT_NE(raw.find("Stream"), std::string::npos);  // the header's directory is in clear
  // The right password opens it, a wrong one alone does not.
  TTestDatabase db(dir.Path);
  TTestTable bad(db, "e.nx1");
  TTableOptions o;
  o.EncryptionEngine = "Qeld";
  o.Passwords = {"spatne"};
  EXPECT_EQ(bad.Open(o), DBIERR_INVALIDPASSWORD);
  o.Passwords = {"spatne", "heslo"};
  TTestTable good(db, "e.nx1");
  ASSERT_EQ(good.Open(o), 0u);
  EXPECT_EQ(good.ReadText(nullptr, "Secret"), payload);
  good.Close();
  TStructureReport rep = CheckTableStructure(dir.File("e.nx1"), {"heslo"});
  EXPECT_TRUE(rep.Ok()) << rep.Text();
}

// A commit's blocks are coded in groups across runs and in batches of the write buffer: streams
// long enough for several buffers, short ones between them (runs of one block beside block 0),
// then a second commit that rewrites some of them. Another database reads every byte back and
// the file's structure holds.
TEST(TableFiles, EncryptedCommitsOfManyRunsReadBackWhole) {
  TTempFolder dir;
  TTableOptions o;
  o.EncryptionEngine = "Qeld";
  o.Passwords = {"heslo"};
  std::map<std::string, std::string> streams;
  auto text = [](char c, std::size_t n) {
    std::string s(n, c);
    for (std::size_t i = 0; i < n; i += 97) s[i] = static_cast<char>('a' + (i / 97) % 26);
    return s;
  };
  {
    TTestDatabase db(dir.Path);
    TTestTable t(db, "m.nx1");
    t.Create(o);
    auto tr = db.Begin();
    std::size_t sizes[] = {700000, 10, 3000, 300000, 1, 9000, 5000};
    for (std::size_t k = 0; k < std::size(sizes); ++k) {
      const std::string name = "S" + std::to_string(k);
      streams[name] = text(static_cast<char>('A' + k), sizes[k]);
      t.WriteText(tr.get(), name, streams[name]);
    }
    tr->Commit();
    tr = db.Begin();
    for (const char* name : {"S1", "S3", "S5"}) {
      streams[name] = text('z', streams[name].size() + 4100);
      t.WriteText(tr.get(), name, streams[name]);
    }
    tr->Commit();
  }
  TTestDatabase db(dir.Path);
  TTestTable t(db, "m.nx1");
  ASSERT_EQ(t.Open(o), 0u);
  for (const auto& [name, value] : streams) EXPECT_EQ(t.ReadText(nullptr, name), value) << name;
  t.Close();
  TStructureReport rep = CheckTableStructure(dir.File("m.nx1"), {"heslo"});
  EXPECT_TRUE(rep.Ok()) << rep.Text();
}

// The walk reads an enciphered file in runs of blocks and deciphers them together: every block
// must come out as the engine deciphers it alone, a damaged one as nil without its neighbours in
// the same run, in runs whole and cut short by the file's end, and a stop inside a run ends the
// walk there.
TEST(TableFiles, WalkingAnEncipheredFileInRunsGivesEachBlockAsAlone) {
  TTempFolder dir;
  TTableOptions o;
  o.EncryptionEngine = "Qeld";
  {
    TTestDatabase db(dir.Path);
    TTestTable t(db, "r.nx1");
    t.Create(o);
    auto tr = db.Begin();
    std::string text;
    for (int i = 0; i < 9000; ++i) text += static_cast<char>('a' + i * 7 % 26);
    for (int k = 0; k < 9; ++k) t.WriteText(tr.get(), "S" + std::to_string(k), text);
    tr->Commit();
  }
  {
    std::fstream f(dir.File("r.nx1"), std::ios::in | std::ios::out | std::ios::binary);
    for (int block : {3, 9, 16}) {
      f.seekp(block * 4096 + 200);
      f << "damage";
    }
  }
  TTestDatabase db(dir.Path);
  TTestTable t(db, "r.nx1");
  ASSERT_EQ(t.Open(o), 0u);
  TnxBaseEncryptionEngine* engine = t.File->EncryptionEngine();
  ASSERT_NE(engine, nullptr);
  std::vector<std::vector<std::uint8_t>> raw;
  t.File->IterateBlocksRaw([&](TnxBlockNumber, PnxBlock b) {
    raw.emplace_back(b, b + 4096);
    return birContinue;
  });
  ASSERT_GE(raw.size(), 20u);
  ASSERT_NE(raw.size() % 8, 1u) << "the last run should hold more than one block";
  std::vector<std::vector<std::uint8_t>> walked;
  t.File->IterateBlocks([&](TnxBlockNumber n, PnxBlock b) {
    EXPECT_EQ(n, walked.size());
    walked.push_back(b ? std::vector<std::uint8_t>(b, b + 4096) : std::vector<std::uint8_t>());
    return birContinue;
  });
  ASSERT_EQ(walked.size(), raw.size());
  EXPECT_EQ(nxSignatureText(walked[0].data()), "NX!2");
  for (std::size_t n = 1; n < raw.size(); ++n) {
    std::vector<std::uint8_t> alone = raw[n];
    try {
      engine->DecodeBlock(alone.data(), 4096, 0);
    } catch (const EnxBaseException&) {
      alone.clear();
    }
    // Blocks past what the table wrote (the file grows ahead of it) are no enciphered blocks.
    const bool damaged = n == 3 || n == 9 || n == 16;
    if (damaged || n < 16) {
      EXPECT_EQ(alone.empty(), damaged) << "block " << n;
    }
    // The trailing vector and value are not the block's contents.
    if (!alone.empty()) alone.resize(4096 - 16);
    std::vector<std::uint8_t> got = walked[n];
    if (!got.empty()) got.resize(4096 - 16);
    EXPECT_EQ(got, alone) << "block " << n;
  }
  int visited = 0;
  EXPECT_EQ(t.File->IterateBlocks([&](TnxBlockNumber n, PnxBlock) {
    ++visited;
    return n == 5 ? birStop : birContinue;
  }),
            birStop);
  EXPECT_EQ(visited, 6);
}

TEST(TableFiles, WalkingThePhysicalBlocksPastTheCache) {
  TTempFolder dir;
  TTableOptions o;
  o.EncryptionEngine = "Qeld";
  {
    TTestDatabase db(dir.Path);
    TTestTable t(db, "w.nx1");
    t.Create(o);
    auto tr = db.Begin();
    t.WriteText(tr.get(), "S", std::string(5000, 's'));
    tr->Commit();
  }
  // Damage block 2: its authentication fails.
  {
    std::fstream f(dir.File("w.nx1"), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(2 * 4096 + 100);
    f << "damage";
  }
  TTestDatabase db(dir.Path);
  TTestTable t(db, "w.nx1");
  ASSERT_EQ(t.Open(o), 0u);
  std::vector<std::string> seen;
  t.File->IterateBlocks([&](TnxBlockNumber n, PnxBlock b) {
    seen.push_back(b ? nxSignatureText(b) : "nil");
    return birContinue;
  });
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen[0], "NX!2");
  EXPECT_EQ(seen[1], "NXSH");
  EXPECT_EQ(seen[2], "nil");
  std::vector<std::string> raw;
  t.File->IterateBlocksRaw([&](TnxBlockNumber n, PnxBlock b) {
    raw.push_back(b ? nxSignatureText(b) : "nil");
    return n == 1 ? birStop : birContinue;
  });
  ASSERT_EQ(raw.size(), 2u);
  EXPECT_EQ(raw[0], "NX!2");
  EXPECT_NE(raw[1], "NXSH");
  int cookies = 0;
  EXPECT_EQ(t.File->IterateBlockCookies([&](TnxBlockNumber, PnxBlock, const std::vector<std::uint8_t>&) {
    ++cookies;
    return birContinue;
  }),
            birContinue);
  EXPECT_EQ(cookies, static_cast<int>(seen.size()));
}
