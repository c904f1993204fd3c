// Power loss, simulated. A SIGKILL leaves the page cache alone, so it cannot tell a missing or
// misordered sync from a right one; a power cut can. Here the engine's file classes are replaced
// by ones that report every write, every sync of a file and of a folder, and (by watching the
// folder between two of them) every file made, deleted or resized, in the order they happen. One
// run of a workload gives the log; a cut after any entry of it is then played back:
// - what a file sync or a folder sync made durable is there;
// - of the writes and size changes not yet synced a random subset survives, and one write is torn
//   (part of its bytes reaches the disk);
// - of the folder changes not yet synced a random prefix survives (the file system keeps them in
//   order).
// The folder is then opened with recovery, and it must hold exactly the state after the last
// commit reported durable before the cut, or after the commit under way, whole, and pass the
// structural check.
//
// Beside the cuts, each run's log is checked for the order the cuts rely on: no table write
// outside a complete journal that holds the block's durable image. KORVI_POWER_JITTER=<us> pauses
// at random around every file operation, to shake the order in which threads meet.
//
// The test cases are named PowerLoss.* so that they can be scheduled apart from the quick tests.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <mutex>
#include <functional>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "engine/storage/nxsrFileImplWin32.h"
#include "engine/storage/tests/BlobKit.h"
#include "engine/storage/tests/CrashModel.h"
#include "engine/storage/tests/IndexKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

// ---- The log of what reaches the disk ---------------------------------------------------------------

struct TDiskOp {
  enum TKind { okWrite, okResize, okCreate, okUnlink, okSyncFile, okSyncFolder, okCommitted } Kind = okWrite;
  std::uint32_t File = 0;  // the model's file (an inode)
  std::string Name;        // okCreate, okUnlink
  std::int64_t Offset = 0; // okWrite: where; okResize: the new size
  std::vector<std::uint8_t> Data;
  std::uint64_t Commit = 0;  // okCommitted: commits reported durable so far
};

TDiskOp Op(TDiskOp::TKind aKind, std::uint32_t aFile = 0, std::string aName = {}, std::int64_t aOffset = 0,
           std::vector<std::uint8_t> aData = {}) {
  TDiskOp op;
  op.Kind = aKind;
  op.File = aFile;
  op.Name = std::move(aName);
  op.Offset = aOffset;
  op.Data = std::move(aData);
  return op;
}

class TPowerLossDisk {
 public:
  // The folder's files as they are now are durable.
  explicit TPowerLossDisk(const std::string& aFolder) : FFolder(aFolder) {
    for (const auto& [name, st] : List()) {
      std::uint32_t id = FNextFile++;
      FLive[name] = TLive{id, st.st_ino, st.st_size};
      BaselineDir[name] = id;
      std::ifstream in(FFolder + "/" + name, std::ios::binary);
      BaselineFiles[id].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }

  // Folder changes since the last look: files made, deleted, replaced or resized.
  void Scan() {
    std::map<std::string, struct stat> now = List();
    for (auto it = FLive.begin(); it != FLive.end();) {
      auto n = now.find(it->first);
      if (n == now.end() || n->second.st_ino != it->second.Ino) {
        Ops.push_back(Op(TDiskOp::okUnlink, it->second.File, it->first));
        it = FLive.erase(it);
      } else {
        ++it;
      }
    }
    for (const auto& [name, st] : now) {
      auto it = FLive.find(name);
      if (it == FLive.end()) {
        std::uint32_t id = FNextFile++;
        it = FLive.emplace(name, TLive{id, st.st_ino, 0}).first;
        Ops.push_back(Op(TDiskOp::okCreate, id, name));
      }
      if (it->second.Size != st.st_size) {
        Ops.push_back(Op(TDiskOp::okResize, it->second.File, {}, st.st_size));
        it->second.Size = st.st_size;
      }
    }
  }

  void Write(int aFd, std::int64_t aOffset, std::uint32_t aCount, const void* aData) {
    Scan();
    TLive* f = Of(aFd);
    if (!f) return;
    const auto* p = static_cast<const std::uint8_t*>(aData);
    Ops.push_back(Op(TDiskOp::okWrite, f->File, {}, aOffset, std::vector<std::uint8_t>(p, p + aCount)));
    f->Size = std::max<std::int64_t>(f->Size, aOffset + aCount);
  }
  void SyncFile(int aFd) {
    Scan();
    if (TLive* f = Of(aFd)) Ops.push_back(Op(TDiskOp::okSyncFile, f->File));
  }
  void SyncFolder(const std::string& aFolder) {
    Scan();
    std::error_code ec;
    if (std::filesystem::equivalent(aFolder, FFolder, ec)) Ops.push_back(Op(TDiskOp::okSyncFolder));
  }
  void Committed(std::uint64_t aCommits) {
    Scan();
    TDiskOp op = Op(TDiskOp::okCommitted);
    op.Commit = aCommits;
    Ops.push_back(op);
  }

  std::vector<TDiskOp> Ops;
  std::map<std::uint32_t, std::vector<std::uint8_t>> BaselineFiles;
  std::map<std::string, std::uint32_t> BaselineDir;

 private:
  struct TLive {
    std::uint32_t File;
    ino_t Ino;
    std::int64_t Size;
  };
  std::map<std::string, struct stat> List() const {
    std::map<std::string, struct stat> out;
    if (DIR* d = ::opendir(FFolder.c_str())) {
      while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        struct stat st {};
        if (::lstat((FFolder + "/" + n).c_str(), &st) == 0 && S_ISREG(st.st_mode)) out[n] = st;
      }
      ::closedir(d);
    }
    return out;
  }
  TLive* Of(int aFd) {
    struct stat st {};
    if (::fstat(aFd, &st) != 0) return nullptr;
    for (auto& [name, f] : FLive)
      if (f.Ino == st.st_ino) return &f;
    return nullptr;  // not a file of the folder
  }

  std::string FFolder;
  std::map<std::string, TLive> FLive;
  std::uint32_t FNextFile = 1;
};

TPowerLossDisk* gDisk = nullptr;
// The log is kept by several threads where sessions commit side by side. Each operation is done
// and logged under this lock, so that the log's order is the order the file system saw: were a
// write logged before it was done, another thread's look at the folder in between would see the
// file's old size and log a shrink after the write. Recursive, as a base class may write from
// inside its flush.
std::recursive_mutex gDiskLock;
using TDiskGuard = std::lock_guard<std::recursive_mutex>;
// Called before a journal is forced to disk (a workload that lets commits meet in groups).
std::function<void()> gBeforeJournalSync;

// KORVI_POWER_JITTER=<us>: a random pause of up to that many microseconds before and after each
// file operation, so that threads meet in orders a quiet machine seldom shows.
int JitterMicroseconds() {
  static const int us = [] {
    const char* v = std::getenv("KORVI_POWER_JITTER");
    return v ? std::atoi(v) : 0;
  }();
  return us;
}
std::mt19937& JitterRng() {
  thread_local std::mt19937 rng(std::random_device{}());
  return rng;
}
bool JitterCoin() { return JitterRng()() & 1; }
void Jitter() {
  const int us = JitterMicroseconds();
  if (us <= 0) return;
  unsigned r = JitterRng()() % 4;
  if (r == 0) return;
  if (r == 1) std::this_thread::yield();
  else std::this_thread::sleep_for(std::chrono::microseconds(JitterRng()() % (us + 1)));
}
struct TJitter {
  TJitter() { Jitter(); }
  ~TJitter() { Jitter(); }
};

// The engine's file classes, reporting to the disk.
template <class TBase>
class TReportingFile : public TBase {
 public:
  static std::unique_ptr<TnxBaseFile> Make() { return std::make_unique<TReportingFile>(); }
  void OpenFile(TnxOpenMode aMode, TnxShareMode aShare, bool aWriteThru, bool aCreate) override {
    TJitter j;
    TDiskGuard l(gDiskLock);
    TBase::OpenFile(aMode, aShare, aWriteThru, aCreate);
    if (gDisk) gDisk->Scan();
  }
  void CreateNewFile(TnxOpenMode aMode, TnxShareMode aShare, bool aWriteThru) override {
    TJitter j;
    TDiskGuard l(gDiskLock);
    TBase::CreateNewFile(aMode, aShare, aWriteThru);
    if (gDisk) gDisk->Scan();
  }
  void WriteFileExactAt(std::int64_t aOffset, std::uint32_t aCount, const void* aBuffer) override {
    TJitter j;
    TDiskGuard l(gDiskLock);
    if (gDisk && !this->IsTemporary()) gDisk->Write(this->Handle(), aOffset, aCount, aBuffer);
    ++FWrites;
    TBase::WriteFileExactAt(aOffset, aCount, aBuffer);
  }
  void FlushFile(bool aFailSafe) override {
    TJitter j;
    // The wait lets other sessions join the group; it must not hold the disk.
    if (aFailSafe && gBeforeJournalSync && !this->IsTemporary() && this->fiName.find(".n$2") != std::string::npos)
      gBeforeJournalSync();
    TDiskGuard l(gDiskLock);
    std::uint64_t before = FWrites;
    TBase::FlushFile(aFailSafe);
    // The base class forces the file to disk in exactly these cases.
    if (gDisk && !this->IsTemporary() && (aFailSafe || (this->fiWriteThru && FWrites != before)))
      gDisk->SyncFile(this->Handle());
  }
  // The file grows here, under the cache's lock, and the disk's next look logs it; a grow logged
  // late is harmless, as no write lies beyond the size it gives. Taking the disk's lock here would
  // turn the order of a flush (the disk, then the cache) around.
  void PrepareFlushFile() override {
    TJitter j;
    TBase::PrepareFlushFile();
  }
  void SyncData() override {
    TJitter j;
    TDiskGuard l(gDiskLock);
    TBase::SyncData();
    if (gDisk && !this->IsTemporary()) gDisk->SyncFile(this->Handle());
  }
  void SyncFolder() override {
    TJitter j;
    TDiskGuard l(gDiskLock);
    TBase::SyncFolder();
    if (gDisk && !this->IsTemporary()) gDisk->SyncFolder(this->fiPath);
  }

 private:
  std::uint64_t FWrites = 0;
};

// Installs the reporting classes for a scope.
class TReportingScope {
 public:
  explicit TReportingScope(TPowerLossDisk& aDisk)
      : FTable(TnxBaseFile::TableFileClass()), FPlain(TnxBaseFile::PlainFileClass()) {
    gDisk = &aDisk;
    TnxBaseFile::SetTableFileClass(&TReportingFile<TnxOverlappedWin32File>::Make);
    TnxBaseFile::SetPlainFileClass(&TReportingFile<TnxBaseWin32File>::Make);
  }
  ~TReportingScope() {
    gDisk = nullptr;
    TnxBaseFile::SetTableFileClass(FTable);
    TnxBaseFile::SetPlainFileClass(FPlain);
  }

 private:
  TnxBaseFile::TnxFileFactory FTable, FPlain;
};

// ---- Playing a cut back -----------------------------------------------------------------------------

struct TCutStats {
  std::uint64_t Dropped = 0, Kept = 0, Torn = 0, FolderChangesLost = 0;
};

class TReplay {
 public:
  explicit TReplay(const TPowerLossDisk& aDisk) : FOps(aDisk.Ops), FDurable(aDisk.BaselineFiles), FDir(aDisk.BaselineDir) {}

  // Takes entry aIndex of the log into the state before the cut.
  void Advance(std::size_t aIndex) {
    const TDiskOp& op = FOps[aIndex];
    switch (op.Kind) {
      case TDiskOp::okWrite:
      case TDiskOp::okResize:
        FPending[op.File].push_back(aIndex);
        break;
      case TDiskOp::okCreate:
      case TDiskOp::okUnlink:
        FPendingDir.push_back(aIndex);
        break;
      case TDiskOp::okSyncFile:
        for (std::size_t i : FPending[op.File]) Apply(FDurable[op.File], FOps[i], nullptr);
        FPending.erase(op.File);
        break;
      case TDiskOp::okSyncFolder:
        for (std::size_t i : FPendingDir) ApplyFolder(FDir, FOps[i]);
        FPendingDir.clear();
        break;
      case TDiskOp::okCommitted:
        Committed = op.Commit;
        break;
    }
  }

  // The files after a power cut now: name -> bytes.
  std::map<std::string, std::vector<std::uint8_t>> Cut(std::mt19937& aRng, TCutStats& aStats) const {
    std::map<std::string, std::uint32_t> dir = FDir;
    std::size_t keep = std::uniform_int_distribution<std::size_t>(0, FPendingDir.size())(aRng);
    aStats.FolderChangesLost += FPendingDir.size() - keep;
    for (std::size_t i = 0; i < keep; ++i) ApplyFolder(dir, FOps[FPendingDir[i]]);
    // One write not yet synced, of any file, is torn.
    std::vector<std::size_t> writes;
    for (const auto& [file, ops] : FPending)
      for (std::size_t i : ops)
        if (FOps[i].Kind == TDiskOp::okWrite && FOps[i].Data.size() >= 2) writes.push_back(i);
    std::size_t torn = writes.empty() ? SIZE_MAX : writes[aRng() % writes.size()];
    std::map<std::string, std::vector<std::uint8_t>> out;
    std::map<std::uint32_t, std::vector<std::uint8_t>> files;
    for (const auto& [file, ops] : FPending) {
      std::vector<std::uint8_t> bytes = Durable(file);
      for (std::size_t i : ops) {
        if (i == torn) {
          Apply(bytes, FOps[i], &aRng);
          ++aStats.Torn;
        } else if (aRng() & 1) {
          Apply(bytes, FOps[i], nullptr);
          ++aStats.Kept;
        } else {
          ++aStats.Dropped;
        }
      }
      files[file] = std::move(bytes);
    }
    for (const auto& [name, file] : dir) {
      auto it = files.find(file);
      out[name] = it != files.end() ? it->second : Durable(file);
    }
    return out;
  }

  // The files after a power cut now that keeps every write, size change and folder change not
  // yet synced whole (aKeep), or loses every one of them: the two ends of what a cut may leave.
  std::map<std::string, std::vector<std::uint8_t>> CutWhole(bool aKeep) const {
    std::map<std::string, std::uint32_t> dir = FDir;
    if (aKeep)
      for (std::size_t i : FPendingDir) ApplyFolder(dir, FOps[i]);
    std::map<std::string, std::vector<std::uint8_t>> out;
    for (const auto& [name, file] : dir) {
      std::vector<std::uint8_t> bytes = Durable(file);
      if (auto it = FPending.find(file); aKeep && it != FPending.end())
        for (std::size_t i : it->second) Apply(bytes, FOps[i], nullptr);
      out[name] = std::move(bytes);
    }
    return out;
  }

  std::uint64_t Committed = 0;

 private:
  std::vector<std::uint8_t> Durable(std::uint32_t aFile) const {
    auto it = FDurable.find(aFile);
    return it == FDurable.end() ? std::vector<std::uint8_t>() : it->second;
  }
  // A whole write or size change; with aTear only part of the write's bytes: a random choice of
  // its 512-byte sectors, or a prefix when it lies in one sector.
  static void Apply(std::vector<std::uint8_t>& aBytes, const TDiskOp& aOp, std::mt19937* aTear) {
    if (aOp.Kind == TDiskOp::okResize) {
      aBytes.resize(static_cast<std::size_t>(aOp.Offset));
      return;
    }
    const std::size_t at = static_cast<std::size_t>(aOp.Offset), n = aOp.Data.size();
    std::vector<bool> take(n, true);
    if (aTear) {
      std::size_t first = at / 512, last = (at + n - 1) / 512;
      if (first == last) {
        std::size_t prefix = 1 + (*aTear)() % (n - 1);
        for (std::size_t i = prefix; i < n; ++i) take[i] = false;
      } else {
        std::vector<bool> sector(last - first + 1);
        for (std::size_t s = 0; s < sector.size(); ++s) sector[s] = (*aTear)() & 1;
        if (std::all_of(sector.begin(), sector.end(), [](bool b) { return b; })) sector[(*aTear)() % sector.size()] = false;
        if (std::none_of(sector.begin(), sector.end(), [](bool b) { return b; })) sector[(*aTear)() % sector.size()] = true;
        for (std::size_t i = 0; i < n; ++i) take[i] = sector[(at + i) / 512 - first];
      }
    }
    std::size_t end = at;
    for (std::size_t i = 0; i < n; ++i)
      if (take[i]) end = at + i + 1;
    if (aBytes.size() < end) aBytes.resize(end);
    for (std::size_t i = 0; i < n; ++i)
      if (take[i]) aBytes[at + i] = aOp.Data[i];
  }
  static void ApplyFolder(std::map<std::string, std::uint32_t>& aDir, const TDiskOp& aOp) {
    if (aOp.Kind == TDiskOp::okCreate)
      aDir[aOp.Name] = aOp.File;
    else if (auto it = aDir.find(aOp.Name); it != aDir.end() && it->second == aOp.File)
      aDir.erase(it);
  }

  const std::vector<TDiskOp>& FOps;
  std::map<std::uint32_t, std::vector<std::uint8_t>> FDurable;
  std::map<std::uint32_t, std::vector<std::size_t>> FPending;
  std::map<std::string, std::uint32_t> FDir;
  std::vector<std::size_t> FPendingDir;
};

// ---- Workloads ----------------------------------------------------------------------------------------

// A workload makes its tables, runs its commits (reporting each one durable), and judges a folder
// after a cut: "" when it holds the state after commit aCommitted or aCommitted + 1, whole and
// sound (aWhich tells which), else what is wrong.
class TWorkload {
 public:
  virtual ~TWorkload() = default;
  virtual void Setup(const std::string& aFolder) = 0;
  virtual void Run(const std::string& aFolder, TPowerLossDisk& aDisk) = 0;
  virtual std::string Judge(const std::string& aFolder, std::uint64_t aCommitted, int& aWhich) = 0;
  virtual std::uint64_t Commits() const = 0;
};

// Commits of named streams and the auto-increment value, with nested levels and whole
// transactions rolled back between them (the crash test's model).
class TStreamWorkload : public TWorkload {
 public:
  explicit TStreamWorkload(std::uint64_t aCommits) : FCommits(aCommits) {}
  std::uint64_t Commits() const override { return FCommits; }
  void Setup(const std::string& aFolder) override {
    TTestDatabase db(aFolder);
    TTestTable t(db, "s.nx1");
    t.Create();
  }
  void Run(const std::string& aFolder, TPowerLossDisk& aDisk) override {
    TTestDatabase db(aFolder);
    TTestTable t(db, "s.nx1");
    if (t.Open() != 0) throw std::runtime_error("the table does not open");
    for (std::uint64_t k = 1; k <= FCommits; ++k) {
      crash::RunTransaction(db, t, k);
      aDisk.Committed(k);
    }
  }
  std::string Judge(const std::string& aFolder, std::uint64_t aCommitted, int& aWhich) override {
    TTestDatabase db(aFolder);
    TTestTable t(db, "s.nx1");
    if (TnxErrorCode c = t.Open()) return "the table does not open (" + std::to_string(c) + ")";
    TStringList names;
    t.Streams->GetNamedStreamList(nullptr, names);
    std::map<std::string, std::string> actual;
    for (int i = 0; i < names.Count(); ++i) actual[names[i]] = t.ReadText(nullptr, names[i]);
    std::uint32_t ai = t.AutoInc->ReadAutoIncValue(nullptr);
    t.Close();
    aWhich = -1;
    for (std::uint64_t k : {aCommitted, aCommitted + 1})
      if (k <= FCommits && actual == crash::ExpectedStreams(k) && ai == k) aWhich = int(k - aCommitted);
    if (aWhich < 0) {
      auto last = actual.find("LAST");
      return "the streams are neither those after commit " + std::to_string(aCommitted) +
             " nor after the next (the last commit found is " + (last == actual.end() ? "none" : last->second) + ")";
    }
    TStructureReport rep = CheckTableStructure(aFolder + "/s.nx1");
    return rep.Ok() ? std::string() : "structural check: " + rep.Text();
  }

 private:
  std::uint64_t FCommits;
};

// BLOBs added, rewritten in part, grown, truncated and deleted; every commit spans several BLOB
// blocks and the engine's management blocks.
class TBlobWorkload : public TWorkload {
 public:
  TBlobWorkload(std::string aEngine, std::uint64_t aCommits, std::uint32_t aSeed)
      : FEngine(std::move(aEngine)), FCommits(aCommits), FSeed(aSeed) {}
  std::uint64_t Commits() const override { return FCommits; }
  void Setup(const std::string& aFolder) override {
    TTestDatabase db(aFolder);
    TTestTable t(db, "b.nx1");
    t.Create();
    auto tr = db.Begin(false);
    auto e = TnxBaseBlobEngine::CreateEngine(Dict().BlobDescriptor(), {t.Main.get()}, tr.get());
    tr->Commit();
    FStates.assign(1, TState());
  }
  void Run(const std::string& aFolder, TPowerLossDisk& aDisk) override {
    std::mt19937 rng(FSeed);
    TTestDatabase db(aFolder);
    TTestTable t(db, "b.nx1");
    if (t.Open() != 0) throw std::runtime_error("the table does not open");
    auto e = TnxBaseBlobEngine::CreateEngine(Dict().BlobDescriptor(), {t.Main.get()}, nullptr);
    TState s = FStates.back();
    std::uint32_t seed = 1;
    auto bytes = [&](std::size_t n) { return Bytes(n, seed++); };
    for (std::uint64_t k = 1; k <= FCommits; ++k) {
      auto tr = db.Begin(true);
      int ops = 1 + int(rng() % 4);
      for (int op = 0; op < ops; ++op) {
        unsigned kind = s.empty() ? 0 : rng() % 6;
        if (kind <= 1) {
          std::int64_t nr = 0;
          e->AddBlob(tr.get(), nr);
          std::vector<std::uint8_t> v = bytes(rng() % 24000);
          if (!v.empty()) e->Write(tr.get(), nr, 0, static_cast<std::uint32_t>(v.size()), v.data());
          s[nr] = v;
        } else {
          auto it = s.begin();
          std::advance(it, rng() % s.size());
          std::vector<std::uint8_t>& v = it->second;
          if (kind == 2 || kind == 3) {
            // Rewrites part of it and may grow it.
            std::uint32_t at = static_cast<std::uint32_t>(rng() % (v.size() + 1));
            std::vector<std::uint8_t> w = bytes(1 + rng() % 9000);
            e->Write(tr.get(), it->first, at, static_cast<std::uint32_t>(w.size()), w.data());
            if (v.size() < at + w.size()) v.resize(at + w.size());
            std::copy(w.begin(), w.end(), v.begin() + at);
          } else if (kind == 4) {
            std::uint32_t len = static_cast<std::uint32_t>(rng() % (v.size() + 1));
            e->Truncate(tr.get(), it->first, len);
            v.resize(len);
          } else {
            e->DeleteBlob(tr.get(), it->first);
            s.erase(it);
          }
        }
      }
      tr->Commit();
      FStates.push_back(s);
      aDisk.Committed(k);
    }
  }
  std::string Judge(const std::string& aFolder, std::uint64_t aCommitted, int& aWhich) override {
    TTestDatabase db(aFolder);
    TTestTable t(db, "b.nx1");
    if (TnxErrorCode c = t.Open()) return "the table does not open (" + std::to_string(c) + ")";
    auto e = TnxBaseBlobEngine::CreateEngine(Dict().BlobDescriptor(), {t.Main.get()}, nullptr);
    auto holds = [&](const TState& aState) {
      for (const auto& [nr, v] : aState) {
        try {
          std::uint32_t len = 0;
          if (e->GetBlobLength(nullptr, nr, nullptr, len) != 0 || len != v.size()) return false;
          TnxMemoryStream ms;
          if (e->Read(nullptr, nr, 0, len, nullptr, ms) != 0) return false;
          if (!std::equal(v.begin(), v.end(), ms.Memory(), ms.Memory() + ms.Size())) return false;
        } catch (const std::exception&) {
          return false;
        }
      }
      return true;
    };
    // A BLOB added by the next commit does not show in the BLOBs of this one: the state is the
    // one whose BLOBs are there and which accounts for every block of the file.
    std::vector<std::uint64_t> candidates;
    for (std::uint64_t k : {aCommitted, aCommitted + 1})
      if (k <= FCommits && holds(FStates[k])) candidates.push_back(k);
    e.reset();
    t.Close();
    aWhich = -1;
    if (candidates.empty())
      return "the BLOBs are neither those after commit " + std::to_string(aCommitted) + " nor after the next";
    std::string problems;
    for (std::uint64_t k : candidates) {
      std::vector<std::int64_t> blobs;
      for (const auto& [nr, v] : FStates[k]) blobs.push_back(nr);
      TStructureReport rep = CheckTableStructure(
          aFolder + "/b.nx1", {}, FEngine == "nx1xSimple" ? SimpleBlobOwners(blobs) : SegmentedBlobOwners(blobs));
      if (rep.Ok()) {
        aWhich = int(k - aCommitted);
        return std::string();
      }
      problems += "structural check with the BLOBs of commit " + std::to_string(k) + ": " + rep.Text();
    }
    return problems;
  }

 private:
  using TState = std::map<std::int64_t, std::vector<std::uint8_t>>;
  TnxDataDictionary& Dict() {
    if (!FDict) {
      FDict = std::make_unique<TnxDataDictionary>();
      TnxBaseBlobDescriptor* bd = FDict->AddBlobDescriptor();
      bd->SetBlobEngine(FEngine);
      if (auto* hb = dynamic_cast<TnxHeapBlobDescriptor*>(bd)) hb->AddHeapDescriptor()->AddBlockHeapDescriptor();
    }
    return *FDict;
  }
  std::string FEngine;
  std::uint64_t FCommits;
  std::uint32_t FSeed;
  std::unique_ptr<TnxDataDictionary> FDict;
  std::vector<TState> FStates;
};

// Records with six indices on long keys: nodes hold few keys, so most commits split nodes, and
// some merge them again through deletions.
class TIndexWorkload : public TWorkload {
 public:
  TIndexWorkload(std::uint64_t aCommits, std::uint32_t aSeed) : FCommits(aCommits), FSeed(aSeed) {}
  std::uint64_t Commits() const override { return FCommits; }
  void Setup(const std::string& aFolder) override {
    TTestDatabase db(aFolder);
    TIndexTable t(db, "i.nx1", kNameLength);
    t.Create();
    FStates.assign(1, TState());
  }
  void Run(const std::string& aFolder, TPowerLossDisk& aDisk) override {
    std::mt19937 rng(FSeed);
    TTestDatabase db(aFolder);
    TIndexTable t(db, "i.nx1", kNameLength);
    t.Open();
    TState s = FStates.back();
    std::int32_t nextId = 1;
    auto row = [&](std::int32_t aId) {
      TRow r;
      r.Id = aId;
      if (rng() % 4) r.Grp = std::int32_t(rng() % 20);
      if (rng() % 3 == 0) r.Code = aId * 7;  // unique where present
      static const char* names[] = {"lipa", "javor", "dub", "buk", "jasan", "bříza", "habr", "olše"};
      r.Name = std::string(names[rng() % 8]) + std::string(20 + rng() % 100, 'a' + char(rng() % 26)) +
               std::to_string(rng() % 1000);
      return r;
    };
    for (std::uint64_t k = 1; k <= FCommits; ++k) {
      auto tr = db.Begin(true);
      int ops = 10 + int(rng() % 30);
      for (int op = 0; op < ops; ++op) {
        unsigned kind = s.size() < 20 ? 0 : rng() % 10;
        if (kind < 7) {
          std::int64_t ref = 0;
          TRow r = row(nextId++);
          if (TnxErrorCode c = t.Insert(tr.get(), r, ref)) throw std::runtime_error("insert: " + std::to_string(c));
          s[ref] = r;
        } else {
          auto it = s.begin();
          std::advance(it, rng() % s.size());
          if (kind < 9) {
            TRow r = row(it->second.Id);
            if (TnxErrorCode c = t.Update(tr.get(), it->first, r)) throw std::runtime_error("update: " + std::to_string(c));
            it->second = r;
          } else {
            if (TnxErrorCode c = t.Delete(tr.get(), it->first)) throw std::runtime_error("delete: " + std::to_string(c));
            s.erase(it);
          }
        }
      }
      tr->Commit();
      FStates.push_back(s);
      aDisk.Committed(k);
    }
    // The cuts are to meet splits: the trees must have grown beyond their root.
    std::uint32_t levels = CheckBTreeStructure(t.Tree(kiByName), nullptr).Levels;
    if (levels < 3) throw std::runtime_error("the name index has " + std::to_string(levels) + " levels only");
  }
  std::string Judge(const std::string& aFolder, std::uint64_t aCommitted, int& aWhich) override {
    TTestDatabase db(aFolder);
    TIndexTable t(db, "i.nx1", kNameLength);
    try {
      t.Open();
    } catch (const std::exception& e) {
      return std::string("the table does not open: ") + e.what();
    }
    auto holds = [&](const TState& aState) {
      try {
        std::vector<std::pair<std::int64_t, TRow>> rows(aState.begin(), aState.end());
        std::uint32_t count = 0;
        t.Records->GetRecordCount(nullptr, count);
        if (count != aState.size()) return false;
        std::vector<std::uint8_t> rec(t.RecLen);
        for (const auto& [ref, r] : aState) {
          t.Records->ReadRecord(nullptr, ref, rec.data());
          if (rec != t.Record(r)) return false;
        }
        for (std::int32_t i = 0; i < t.Indices->IndexCount(); ++i)
          if (t.Walk(nullptr, i) != t.Expected(i, rows)) return false;
        return true;
      } catch (const std::exception&) {
        return false;
      }
    };
    aWhich = -1;
    for (std::uint64_t k : {aCommitted, aCommitted + 1})
      if (aWhich < 0 && k <= FCommits && holds(FStates[k])) aWhich = int(k - aCommitted);
    if (aWhich < 0)
      return "the records and keys are neither those after commit " + std::to_string(aCommitted) +
             " nor after the next";
    std::string problems;
    const TState& s = FStates[aCommitted + aWhich];
    for (std::int32_t i = 0; i < t.Indices->IndexCount(); ++i) {
      TBTreeCheckOptions o;
      o.RefExists = [&](std::int64_t r) { return s.count(r) != 0; };
      TBTreeCheckResult res = CheckBTreeStructure(t.Tree(i), nullptr, o);
      if (!res.Ok()) problems += "index " + std::to_string(i) + ": " + res.Text();
    }
    std::vector<std::uint16_t> keys = NodeKeyLengths(t);
    t.Close();
    TStructureReport rep = CheckTableStructure(aFolder + "/i.nx1", {}, IndexOwners(keys));
    if (!rep.Ok()) problems += "structural check: " + rep.Text();
    return problems;
  }

 private:
  static constexpr std::int32_t kNameLength = 180;
  using TState = std::map<std::int64_t, TRow>;
  std::uint64_t FCommits;
  std::uint32_t FSeed;
  std::vector<TState> FStates;
};

// Sessions committing side by side into one table, their commits sharing the syncs of group
// commits: each thread takes the table in turn (as the server's table lock gives it), writes its
// own stream and the sequence number of the commit, joins the group and waits for it on its own.
// A commit reported durable means that its group and every group before it are on disk, so a cut
// must leave the state after some commit at or beyond the last one reported, whole.
// Contents that alternate between some dozens of blocks and a few: a commit either grows the
// table past its end or gives blocks back to the free list, which a later commit takes again.
std::string GrowingContent(std::uint64_t k) {
  const std::size_t len = k % 2 ? 90000 + static_cast<std::size_t>((k * 7919) % 120000)
                                : static_cast<std::size_t>((k * 977) % 6000);
  std::string s(len, '\0');
  std::uint64_t x = k * 0xD1B54A32D192ED03ull + 7;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = static_cast<char>(x);
  }
  return s;
}

class TGroupWorkload : public TWorkload {
 public:
  TGroupWorkload(int aThreads, int aPerThread, std::string (*aContent)(std::uint64_t) = &crash::Content)
      : FThreads(aThreads), FPerThread(aPerThread), FContent(aContent) {}
  std::uint64_t Commits() const override { return std::uint64_t(FThreads) * FPerThread; }
  void Setup(const std::string& aFolder) override {
    TTestDatabase db(aFolder);
    TTestTable t(db, "g.nx1");
    t.Create();
  }
  void Run(const std::string& aFolder, TPowerLossDisk& aDisk) override {
    TTestDatabase db(aFolder);
    TTestTable t(db, "g.nx1");
    if (t.Open() != 0) throw std::runtime_error("the table does not open");
    FThreadOf.assign(Commits() + 1, -1);
    std::mutex table, acks;
    std::uint64_t seq = 0, acked = 0;
    std::atomic<int> inFlight{0}, finished{0};
    // A journal's sync waits (briefly) until every thread has joined a group: the others gather
    // the next group while this one is written.
    gBeforeJournalSync = [&] {
      // Under the jitter every other leader does not wait: members then join during its writes.
      if (JitterMicroseconds() > 0 && JitterCoin()) return;
      auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (inFlight.load() + finished.load() < FThreads && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    };
    std::vector<std::thread> threads;
    std::vector<std::string> errors(static_cast<std::size_t>(FThreads));
    for (int th = 0; th < FThreads; ++th)
      threads.emplace_back([&, th] {
        nxSetThreadTimeout(0, true);
        try {
          for (int n = 0; n < FPerThread; ++n) {
            std::unique_ptr<TTestTransaction> tr;
            TnxGroupCommitTicket ticket;
            std::uint64_t mine;
            {
              std::lock_guard<std::mutex> l(table);
              tr = db.Begin(true);
              mine = ++seq;
              FThreadOf[mine] = th;
              t.WriteText(tr.get(), "T" + std::to_string(th), FContent(mine));
              t.WriteText(tr.get(), "SEQ", std::to_string(mine));
              if (!db.BufMgr.ReadyForGroupCommit(tr.get())) throw std::runtime_error("the commit cannot join a group");
              db.BufMgr.JoinGroupCommit(tr.get(), ticket);
              ++inFlight;
            }
            db.BufMgr.AwaitGroupCommit(ticket);
            --inFlight;
            tr->FreeLevel();
            std::lock_guard<std::mutex> l(acks);
            acked = std::max(acked, mine);
            TDiskGuard d(gDiskLock);
            aDisk.Committed(acked);
          }
        } catch (const std::exception& e) {
          errors[static_cast<std::size_t>(th)] = e.what();
        }
        ++finished;
      });
    for (std::thread& x : threads) x.join();
    gBeforeJournalSync = nullptr;
    for (const std::string& e : errors)
      if (!e.empty()) throw std::runtime_error(e);
    FFlushes = db.BufMgr.GroupCommitFlushes();
  }
  std::string Judge(const std::string& aFolder, std::uint64_t aCommitted, int& aWhich) override {
    TTestDatabase db(aFolder);
    TTestTable t(db, "g.nx1");
    if (TnxErrorCode c = t.Open()) return "the table does not open (" + std::to_string(c) + ")";
    TStringList names;
    t.Streams->GetNamedStreamList(nullptr, names);
    std::map<std::string, std::string> actual;
    for (int i = 0; i < names.Count(); ++i) actual[names[i]] = t.ReadText(nullptr, names[i]);
    t.Close();
    aWhich = -1;
    std::uint64_t found = actual.count("SEQ") ? std::stoull(actual["SEQ"]) : 0;
    if (found < aCommitted)
      return "commit " + std::to_string(aCommitted) + " was reported durable, the table holds " + std::to_string(found);
    if (found > Commits()) return "the sequence number " + std::to_string(found) + " was never written";
    if (actual != Expected(found)) return "the streams are not those after commit " + std::to_string(found);
    aWhich = found == aCommitted ? 0 : 1;
    TStructureReport rep = CheckTableStructure(aFolder + "/g.nx1");
    return rep.Ok() ? std::string() : "structural check: " + rep.Text();
  }
  std::uint64_t Flushes() const { return FFlushes; }

 private:
  std::map<std::string, std::string> Expected(std::uint64_t aSeq) const {
    std::map<std::string, std::string> m;
    for (std::uint64_t i = 1; i <= aSeq; ++i) {
      m["T" + std::to_string(FThreadOf[i])] = FContent(i);
      m["SEQ"] = std::to_string(i);
    }
    return m;
  }
  int FThreads, FPerThread;
  std::string (*FContent)(std::uint64_t);
  std::vector<int> FThreadOf;  // by sequence number
  std::uint64_t FFlushes = 0;
};

// ---- The series ------------------------------------------------------------------------------------

void ClearFolder(const std::string& aFolder) {
  for (const auto& e : std::filesystem::directory_iterator(aFolder)) std::filesystem::remove_all(e.path());
}

void WriteFolder(const std::string& aFolder, const std::map<std::string, std::vector<std::uint8_t>>& aFiles) {
  ClearFolder(aFolder);
  for (const auto& [name, bytes] : aFiles) {
    std::ofstream out(aFolder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
}

// A folder in memory where there is one: what is durable is the model's business, and the real
// syncs of the engine and of recovery cost disk time without telling anything here.
class TWorkFolder {
 public:
  TWorkFolder() {
    std::error_code ec;
    std::string base = std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                           ? std::string("/dev/shm")
                           : std::filesystem::temp_directory_path().string();
    std::string tmpl = base + "/korvi-power-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    Path = buf.data();
  }
  ~TWorkFolder() {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
  TWorkFolder(const TWorkFolder&) = delete;
  TWorkFolder& operator=(const TWorkFolder&) = delete;
  std::string Path;
};

// One session's commits into two tables that take every way to the disk in turn: group commits,
// whose journal of gathered images stays complete on disk after they return (a group of the
// other table behind one of them), followed by a
// commit with a journal of its own (in the file the group's journal left, or in another one while
// the group's waits idle behind it), and by the table closed and opened again with the idle
// journals released. Whatever follows a group commit must end (or replace) the journal it left.
class TMixedWorkload : public TWorkload {
 public:
  explicit TMixedWorkload(std::uint64_t aRounds) : FRounds(aRounds) {}
  std::uint64_t Commits() const override { return FRounds * 6; }
  void Setup(const std::string& aFolder) override {
    TTestDatabase db(aFolder);
    TTestTable m(db, "m.nx1"), n(db, "n.nx1");
    m.Create();
    n.Create();
  }
  void Run(const std::string& aFolder, TPowerLossDisk& aDisk) override {
    TTestDatabase db(aFolder);
    std::map<std::string, std::unique_ptr<TTestTable>> tables;
    for (const char* name : {"m.nx1", "n.nx1"}) {
      tables[name] = std::make_unique<TTestTable>(db, name);
      if (tables[name]->Open() != 0) throw std::runtime_error("the tables do not open");
    }
    FChanges.clear();
    // Each commit's change: a stream of one table set to a text.
    auto change = [&](TTestTransaction& aTrans, const std::string& aTable, const std::string& aStream) {
      const std::string text = crash::Content(FChanges.size() + 1) + aStream;
      tables[aTable]->WriteText(&aTrans, aStream, text);
      return TChange{aTable, aStream, text};
    };
    auto committed = [&](const TChange& aChange) {
      FChanges.push_back(aChange);
      aDisk.Committed(FChanges.size());
    };
    auto group = [&](const std::string& aTable, const std::string& aStream) {
      auto tr = db.Begin(true);
      TChange c = change(*tr, aTable, aStream);
      TnxGroupCommitTicket ticket;
      if (!db.BufMgr.ReadyForGroupCommit(tr.get())) throw std::runtime_error("the commit cannot join a group");
      db.BufMgr.JoinGroupCommit(tr.get(), ticket);
      db.BufMgr.AwaitGroupCommit(ticket);
      tr->FreeLevel();
      committed(c);
    };
    for (std::uint64_t r = 0; r < FRounds; ++r) {
      const std::string t = r % 2 ? "m.nx1" : "n.nx1", other = r % 2 ? "n.nx1" : "m.nx1";
      // A group commit, then a commit with its own journal: it takes the file the group's
      // journal left idle.
      group(t, "G" + std::to_string(r % 3));
      // A group of the other table: a journal the group before left names a table this group
      // does not hold, so it ends (its table synced) before this group's images follow.
      group(other, "K" + std::to_string(r % 2));
      {
        auto tr = db.Begin(true);
        TChange c = change(*tr, t, "J");
        tr->Commit();
        committed(c);
      }
      // The other table's commit holds a journal file, written ahead, while a group commit of
      // this table takes another; the file comes back idle in front of the group's, and this
      // table's next commit journals into it while the group's journal is still complete.
      {
        auto x = db.Begin(true);
        TChange cx = change(*x, other, "X");
        db.BufMgr.JournalTransaction(x.get());
        group(t, "H");
        x->Commit();
        committed(cx);
        auto y = db.Begin(true);
        TChange cy = change(*y, t, "Y");
        y->Commit();
        committed(cy);
      }
      // The table closes after a group commit; the idle journals go.
      if (r % 2 == 0) {
        tables[t]->Close();
        nxReleaseIdleJournals(&db.BufMgr);
        tables[t] = std::make_unique<TTestTable>(db, t);
        if (tables[t]->Open() != 0) throw std::runtime_error("the table does not open again");
      }
    }
  }
  std::string Judge(const std::string& aFolder, std::uint64_t aCommitted, int& aWhich) override {
    TTestDatabase db(aFolder);
    std::map<std::string, std::string> actual;
    for (const char* name : {"m.nx1", "n.nx1"}) {
      TTestTable t(db, name);
      if (TnxErrorCode c = t.Open()) return std::string(name) + " does not open (" + std::to_string(c) + ")";
      TStringList names;
      t.Streams->GetNamedStreamList(nullptr, names);
      for (int i = 0; i < names.Count(); ++i) actual[std::string(name) + ":" + names[i]] = t.ReadText(nullptr, names[i]);
    }
    aWhich = -1;
    for (std::uint64_t k : {aCommitted, aCommitted + 1})
      if (k <= FChanges.size() && actual == Expected(k)) aWhich = int(k - aCommitted);
    if (aWhich < 0)
      return "the tables are neither those after commit " + std::to_string(aCommitted) + " nor after the next";
    for (const char* name : {"m.nx1", "n.nx1"}) {
      TStructureReport rep = CheckTableStructure(aFolder + "/" + name);
      if (!rep.Ok()) return std::string("structural check of ") + name + ": " + rep.Text();
    }
    return "";
  }

 private:
  struct TChange {
    std::string Table, Stream, Text;
  };
  std::map<std::string, std::string> Expected(std::uint64_t aLast) const {
    std::map<std::string, std::string> e;
    for (std::uint64_t k = 0; k < aLast; ++k) e[FChanges[k].Table + ":" + FChanges[k].Stream] = FChanges[k].Text;
    return e;
  }
  std::uint64_t FRounds;
  std::vector<TChange> FChanges;  // by commit, in the order they returned
};

// ---- What every run must show ------------------------------------------------------------------------

// The order a run's log must keep, whatever the cuts: a table file is written only while a journal
// is complete on disk, and that journal holds an image of every block written. A before image
// (or the note that the block was new) must be what the table file held durably when the journal
// became complete; an after image must be exactly what is written over the block, for as long as
// the journal stays complete: a journal of after images left complete once its commit returned
// is applied again by recovery, and a later write it does not hold would be undone. A cut misses
// an order fault unless it falls in its window and keeps the write; this check finds it in every
// run. Block 0 may be written without a before image when only its LSN changed. Two journals
// complete on disk at once never name the same table file: recovery could not tell which to
// apply last. A journal of after images ends only once every table file it names is synced:
// after its end nothing else repairs what those files have not made durable. Of a journal of
// appended groups the latest image of a block counts. A block past the end that every header
// recovery could bring back counts (the table file's, on disk or not yet synced, and every
// complete journal's image of it) may be written without a journal; it must be synced before a
// journal that counts it becomes complete.
std::vector<std::string> JournalOrderFaults(const TPowerLossDisk& aDisk, std::uint64_t* aPastEndWrites = nullptr) {
  std::vector<std::string> out;
  std::map<std::uint32_t, std::string> names;
  for (const auto& [n, id] : aDisk.BaselineDir) names[id] = n;
  std::map<std::uint32_t, std::vector<std::uint8_t>> now = aDisk.BaselineFiles, durable = aDisk.BaselineFiles;
  auto isJournal = [&](std::uint32_t f) { return names[f].find(std::string(".") + nxJournalExtension) != std::string::npos; };
  auto block = [](const std::vector<std::uint8_t>& aBytes, std::uint64_t aAt, std::uint32_t aSize) {
    std::vector<std::uint8_t> b(aSize, 0);
    for (std::uint64_t i = aAt; i < aAt + aSize && i < aBytes.size(); ++i) b[i - aAt] = aBytes[i];
    return b;
  };
  struct TImage {
    bool NoData;
    bool After;
    std::vector<std::uint8_t> Bytes;
  };
  // Where the last complete journal became complete, and its images by table and block.
  std::size_t completeAt = 0;
  std::map<std::pair<std::string, std::uint32_t>, TImage> images;
  // The images of every journal complete on disk.
  std::map<std::uint32_t, std::map<std::pair<std::string, std::uint32_t>, TImage>> imagesOf;
  // Every journal complete on disk, with the tables it names.
  std::map<std::uint32_t, std::set<std::string>> completeJournals;
  // Files written since their last sync (a file grown by a commit under way, not written, does
  // not count: no journal covers its new blocks until they are written).
  std::set<std::uint32_t> unsyncedWrites;
  // Blocks written past every header's count, not yet synced, by table file.
  std::map<std::uint32_t, std::set<std::uint32_t>> pastEndUnsynced;
  auto usedOf = [](const std::vector<std::uint8_t>& aHeader) -> std::uint32_t {
    return aHeader.size() >= nxfhUsedBlocks + 4 ? nxGetCardinal(aHeader.data() + nxfhUsedBlocks) : 0;
  };
  // The most blocks any header recovery could bring back counts for the table file.
  auto countedBlocks = [&](std::uint32_t aFile) {
    std::uint32_t n = std::max(usedOf(now[aFile]), usedOf(durable[aFile]));
    for (const auto& [jf, held] : imagesOf)
      if (auto h = held.find({names[aFile], 0u}); h != held.end() && !h->second.NoData)
        n = std::max(n, usedOf(h->second.Bytes));
    return n;
  };
  for (std::size_t i = 0; i < aDisk.Ops.size(); ++i) {
    const TDiskOp& o = aDisk.Ops[i];
    const std::string at = "log entry " + std::to_string(i) + ": ";
    if (o.Kind == TDiskOp::okCreate) {
      names[o.File] = o.Name;
    } else if (o.Kind == TDiskOp::okResize) {
      now[o.File].resize(static_cast<std::size_t>(o.Offset));
    } else if (o.Kind == TDiskOp::okWrite) {
      unsyncedWrites.insert(o.File);
      std::vector<std::uint8_t>& f = now[o.File];
      if (!isJournal(o.File) && f.size() > nxfhBlockSize) {
        const std::uint32_t size = nxBlockSizeAllBytes(static_cast<TnxBlockSizeAll>(f[nxfhBlockSize]));
        const std::uint32_t counted = countedBlocks(o.File);
        for (std::uint64_t b = std::uint64_t(o.Offset) / size; b * size < std::uint64_t(o.Offset) + o.Data.size(); ++b) {
          const std::string what = names[o.File] + " block " + std::to_string(b);
          if (b > 0 && counted > 0 && b >= counted) {
            pastEndUnsynced[o.File].insert(std::uint32_t(b));
            if (aPastEndWrites) ++*aPastEndWrites;
            continue;
          }
          // An after image, where a journal holds one, must be what is written.
          const TImage* it = nullptr;
          for (const auto& [jf, held] : imagesOf)
            if (auto h = held.find({names[o.File], std::uint32_t(b)}); h != held.end() && (!it || h->second.After))
              it = &h->second;
          if (imagesOf.empty()) {
            out.push_back(at + what + " is written while no journal is complete");
          } else if (it && it->After) {
            bool same = true;
            for (std::uint64_t p = std::max<std::uint64_t>(b * size, std::uint64_t(o.Offset));
                 p < std::min<std::uint64_t>((b + 1) * size, std::uint64_t(o.Offset) + o.Data.size()); ++p)
              same = same && o.Data[p - std::uint64_t(o.Offset)] == it->Bytes[p - b * size];
            if (!same)
              out.push_back(at + what + " is written over its after image in the journal complete since entry " +
                            std::to_string(completeAt));
          } else if (!it) {
            std::vector<std::uint8_t> mine = block(durable[o.File], b * size, size), theirs(size, 0);
            for (std::size_t k = 0; k < size; ++k) {
              std::uint64_t p = b * size + k;
              theirs[k] = p >= std::uint64_t(o.Offset) && p < std::uint64_t(o.Offset) + o.Data.size()
                              ? o.Data[p - std::uint64_t(o.Offset)]
                              : mine[k];
            }
            std::fill_n(mine.begin() + nxbhLSN, 8, 0);
            std::fill_n(theirs.begin() + nxbhLSN, 8, 0);
            if (b != 0 || mine != theirs)
              out.push_back(at + what + " is written without an image in the journal complete since entry " +
                            std::to_string(completeAt));
          }
        }
      }
      const std::size_t end = static_cast<std::size_t>(o.Offset) + o.Data.size();
      if (f.size() < end) f.resize(end);
      std::copy(o.Data.begin(), o.Data.end(), f.begin() + o.Offset);
    } else if (o.Kind == TDiskOp::okSyncFile) {
      durable[o.File] = now[o.File];
      unsyncedWrites.erase(o.File);
      pastEndUnsynced.erase(o.File);
      if (!isJournal(o.File)) continue;
      const std::vector<std::uint8_t>& j = now[o.File];
      const bool complete = j.size() >= nxJournalCheckedHeaderSize && nxGetCardinal(j.data() + 4) == nxJournalComplete;
      if (!complete) {
        if (auto was = imagesOf.find(o.File); was != imagesOf.end()) {
          std::set<std::string> unsynced;
          for (const auto& [key, img] : was->second)
            if (img.After)
              for (const auto& [id, n] : names)
                if (n == key.first && !isJournal(id) && unsyncedWrites.count(id)) unsynced.insert(n);
          for (const std::string& t : unsynced)
            out.push_back(at + "the journal " + names[o.File] + " of after images ends while " + t +
                          " has writes not synced");
        }
        completeJournals.erase(o.File);
        imagesOf.erase(o.File);
        continue;
      }
      completeAt = i;
      images.clear();
      std::map<std::string, std::uint32_t> tables;
      for (const auto& [id, n] : names)
        if (!isJournal(id)) tables[n] = id;
      for (const auto& [from, end] : JournalRecordRanges(j))
      for (std::size_t pos = from; pos + nxJournalRecordSize <= end && std::memcmp(j.data() + pos, "NXJR", 4) == 0;) {
        const std::uint8_t* r = j.data() + pos;
        const std::uint32_t size = nxBlockSizeAllBytes(static_cast<TnxBlockSizeAll>(r[8]));
        const bool noData = r[10] == nxJournalNoData;
        const std::string table = std::filesystem::path(std::string(reinterpret_cast<const char*>(r + 13), r[12])).filename();
        const std::uint32_t b = nxGetCardinal(r + 4);
        TImage& img = images[{table, b}];
        img.NoData = noData;
        img.After = r[9] == nxJournalAfterImage;
        if (!noData) {
          img.Bytes.assign(r + nxJournalRecordSize, r + nxJournalRecordSize + size);
          auto t = tables.find(table);
          if (img.After) {
            pos += nxJournalRecordSize + size;
            continue;
          }
          if (t == tables.end() || block(durable[t->second], std::uint64_t(b) * size, size) != img.Bytes)
            out.push_back(at + "the journal's image of " + table + " block " + std::to_string(b) +
                          " is not what the table holds on disk");
        }
        pos += nxJournalRecordSize + (noData ? 0 : size);
      }
      imagesOf[o.File] = images;
      // A header this journal brings back counts no block that is not on disk yet.
      for (const auto& [key, img] : images) {
        if (key.second != 0 || img.NoData) continue;
        auto t = tables.find(key.first);
        if (t == tables.end()) continue;
        for (std::uint32_t b : pastEndUnsynced[t->second])
          if (b < usedOf(img.Bytes))
            out.push_back(at + "the journal " + names[o.File] + " counts " + key.first + " block " +
                          std::to_string(b) + ", written past the end and not yet synced");
      }
      std::set<std::string>& mine = completeJournals[o.File];
      mine.clear();
      for (const auto& [key, img] : images) mine.insert(key.first);
      for (const auto& [other, named] : completeJournals)
        for (const std::string& t : mine)
          if (other != o.File && named.count(t))
            out.push_back(at + "two complete journals name " + t + ": " + names[other] + " and " + names[o.File]);
    }
  }
  return out;
}

// Runs the workload once under the reporting file classes, then plays aCuts cuts back at random
// places of its log (each with its own random loss), judging each.
void RunPowerLossSeries(const char* aName, TWorkload& aWork, int aCuts, std::uint32_t aSeed) {
  nxSetThreadTimeout(0, true);
  auto start = std::chrono::steady_clock::now();
  TWorkFolder dir;
  aWork.Setup(dir.Path);
  TPowerLossDisk disk(dir.Path);
  {
    TReportingScope scope(disk);
    aWork.Run(dir.Path, disk);
  }
  ASSERT_FALSE(disk.Ops.empty());
  std::vector<std::string> order = JournalOrderFaults(disk);
  for (std::size_t i = 0; i < order.size() && i < 10; ++i) ADD_FAILURE() << order[i];
  EXPECT_TRUE(order.empty()) << order.size() << " writes out of the journal's order";
  // The cuts, in log order: a cut after entry n keeps entries 0 .. n-1.
  std::mt19937 rng(aSeed);
  std::vector<std::size_t> at(static_cast<std::size_t>(aCuts));
  for (std::size_t& n : at) n = std::uniform_int_distribution<std::size_t>(0, disk.Ops.size())(rng);
  std::sort(at.begin(), at.end());
  TReplay replay(disk);
  std::size_t done = 0;
  TCutStats stats;
  std::vector<std::string> failures;
  int whole = 0, next = 0, journalsApplied = 0, journalsDiscarded = 0;
  for (std::size_t n : at) {
    while (done < n) replay.Advance(done++);
    WriteFolder(dir.Path, replay.Cut(rng, stats));
    int which = -1;
    std::string problem;
    try {
      {
        TTestDatabase recover(dir.Path);
        journalsApplied += static_cast<int>(nxLastJournalRecovery().Applied.size());
        journalsDiscarded += static_cast<int>(nxLastJournalRecovery().Discarded.size());
      }
      problem = aWork.Judge(dir.Path, replay.Committed, which);
    } catch (const std::exception& e) {
      problem = std::string("recovery or opening failed: ") + e.what();
    }
    if (!problem.empty())
      failures.push_back("cut after log entry " + std::to_string(n) + " of " + std::to_string(disk.Ops.size()) +
                         " (" + std::to_string(replay.Committed) + " commits reported durable): " + problem);
    else
      ++(which == 0 ? whole : next);
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("[power loss %s] cuts %d, failures %zu, log entries %zu over %llu commits; state of the last reported "
              "commit %d, of the commit under way %d; unsynced writes kept %llu, dropped %llu, torn %llu; folder "
              "changes lost %llu; journals applied %d, discarded %d; %.1f s\n",
              aName, aCuts, failures.size(), disk.Ops.size(), static_cast<unsigned long long>(aWork.Commits()), whole,
              next, static_cast<unsigned long long>(stats.Kept), static_cast<unsigned long long>(stats.Dropped),
              static_cast<unsigned long long>(stats.Torn), static_cast<unsigned long long>(stats.FolderChangesLost),
              journalsApplied, journalsDiscarded, secs);
  ::testing::Test::RecordProperty("cuts", aCuts);
  ::testing::Test::RecordProperty("failures", static_cast<int>(failures.size()));
  for (std::size_t i = 0; i < failures.size() && i < 10; ++i) ADD_FAILURE() << failures[i];
  EXPECT_EQ(failures.size(), 0u);
  EXPECT_GT(next, 0) << "no cut found the commit under way durable";
}

// Runs the workload once under the reporting file classes, then cuts the power right where each
// commit was reported durable, twice: once losing everything not yet synced and once keeping all
// of it. Either way the folder must hold the state after that commit (or after a later one whose
// group reached the disk with it, whole): a commit that
// returned owes nothing to a sync still to come (a journal's end left to a later sync, a table
// file synced late), and a random cut meets that window only by chance.
void RunReturnedCommitCuts(const char* aName, TWorkload& aWork) {
  nxSetThreadTimeout(0, true);
  TWorkFolder dir;
  aWork.Setup(dir.Path);
  TPowerLossDisk disk(dir.Path);
  {
    TReportingScope scope(disk);
    aWork.Run(dir.Path, disk);
  }
  TReplay replay(disk);
  std::vector<std::string> failures;
  int cuts = 0;
  for (std::size_t n = 0; n < disk.Ops.size(); ++n) {
    replay.Advance(n);
    if (disk.Ops[n].Kind != TDiskOp::okCommitted) continue;
    for (bool keep : {false, true}) {
      ++cuts;
      WriteFolder(dir.Path, replay.CutWhole(keep));
      int which = -1;
      std::string problem;
      try {
        { TTestDatabase recover(dir.Path); }
        problem = aWork.Judge(dir.Path, replay.Committed, which);
      } catch (const std::exception& e) {
        problem = std::string("recovery or opening failed: ") + e.what();
      }
      if (!problem.empty())
        failures.push_back("cut where commit " + std::to_string(replay.Committed) + " returned (log entry " +
                           std::to_string(n) + "), unsynced changes " + (keep ? "kept" : "lost") + ": " + problem);
    }
  }
  std::printf("[returned commits %s] cuts %d, failures %zu, log entries %zu\n", aName, cuts, failures.size(),
              disk.Ops.size());
  for (std::size_t i = 0; i < failures.size() && i < 10; ++i) ADD_FAILURE() << failures[i];
  EXPECT_EQ(failures.size(), 0u);
  EXPECT_EQ(cuts, 2 * static_cast<int>(aWork.Commits())) << "every commit is reported once";
}

// Runs the workload once under the reporting file classes and cuts the power right after every
// sync of a table file and every sync of a journal, losing everything not yet synced, keeping
// all of it, and keeping a random part of it with a torn write: the cuts between a table file's
// sync of the blocks a group wrote past its end and its journal's sync, and those right after the
// journal's. The workload must have written such blocks ahead of a journal (aPastEndWrites, from
// the order check) and synced them with a journal's sync next (aWindows).
void RunCutsAroundSyncs(const char* aName, TWorkload& aWork, std::uint32_t aSeed, std::uint64_t& aPastEndWrites,
                        int& aWindows) {
  nxSetThreadTimeout(0, true);
  TWorkFolder dir;
  aWork.Setup(dir.Path);
  TPowerLossDisk disk(dir.Path);
  {
    TReportingScope scope(disk);
    aWork.Run(dir.Path, disk);
  }
  aPastEndWrites = 0;
  std::vector<std::string> order = JournalOrderFaults(disk, &aPastEndWrites);
  for (std::size_t i = 0; i < order.size() && i < 10; ++i) ADD_FAILURE() << order[i];
  EXPECT_TRUE(order.empty()) << order.size() << " writes out of the journal's order";
  std::map<std::uint32_t, std::string> names;
  for (const auto& [n, id] : disk.BaselineDir) names[id] = n;
  auto isJournal = [&](std::uint32_t f) { return names[f].find(std::string(".") + nxJournalExtension) != std::string::npos; };
  TReplay replay(disk);
  std::mt19937 rng(aSeed);
  TCutStats stats;
  std::vector<std::string> failures;
  int cuts = 0;
  aWindows = 0;
  bool tableSynced = false;  // a table file's sync, and no journal's since
  for (std::size_t n = 0; n < disk.Ops.size(); ++n) {
    const TDiskOp& o = disk.Ops[n];
    if (o.Kind == TDiskOp::okCreate) names[o.File] = o.Name;
    replay.Advance(n);
    if (o.Kind != TDiskOp::okSyncFile) continue;
    if (isJournal(o.File)) {
      if (tableSynced) ++aWindows;
      tableSynced = false;
    } else {
      tableSynced = true;
    }
    for (int way = 0; way < 3; ++way) {
      ++cuts;
      WriteFolder(dir.Path, way < 2 ? replay.CutWhole(way == 1) : replay.Cut(rng, stats));
      int which = -1;
      std::string problem;
      try {
        { TTestDatabase recover(dir.Path); }
        problem = aWork.Judge(dir.Path, replay.Committed, which);
      } catch (const std::exception& e) {
        problem = std::string("recovery or opening failed: ") + e.what();
      }
      if (!problem.empty())
        failures.push_back("cut right after the sync of " + names[o.File] + " (log entry " + std::to_string(n) + ", " +
                           std::to_string(replay.Committed) + " commits reported durable), " +
                           (way == 0 ? "unsynced changes lost" : way == 1 ? "unsynced changes kept" : "some kept, one torn") +
                           ": " + problem);
    }
  }
  std::printf("[cuts around syncs %s] cuts %d, failures %zu, log entries %zu, blocks written past the end %llu, "
              "table syncs followed by a journal's %d\n",
              aName, cuts, failures.size(), disk.Ops.size(), static_cast<unsigned long long>(aPastEndWrites), aWindows);
  for (std::size_t i = 0; i < failures.size() && i < 10; ++i) ADD_FAILURE() << failures[i];
  EXPECT_EQ(failures.size(), 0u);
}

// Sets how many bytes of blocks made past the end a group writes ahead of its journal, for a scope.
struct TNewBlocksAheadScope {
  explicit TNewBlocksAheadScope(std::int64_t aBytes) : FWas(nxNewBlocksAheadMinBytes()) {
    nxSetNewBlocksAheadMinBytes(aBytes);
  }
  ~TNewBlocksAheadScope() { nxSetNewBlocksAheadMinBytes(FWas); }
  std::int64_t FWas;
};

}  // namespace

TEST(PowerLoss, ReturnedCommitsSurviveACutRightAfterThem) {
  TStreamWorkload streams(30);
  RunReturnedCommitCuts("streams", streams);
  TBlobWorkload blobs("nx1xDefault", 20, 606);
  RunReturnedCommitCuts("segmented BLOBs", blobs);
}

// The ways a group's journal can take, for a scope (and the settings as they were after it):
// before images ended before the members return; gathered images whose end comes later, the
// table files synced by the group; gathered images appended group after group to one journal
// whose end syncs the table files, with the default size at which it ends and with one so small
// that it ends every group or two.
struct TGroupJournalMode {
  const char* Name;
  bool EndLater, Append;
  std::int64_t MaxBytes;
};
const TGroupJournalMode kBeforeImages{"journals of before images", false, false, 4ll << 20};
const TGroupJournalMode kEndLater{"journals of gathered images that end later", true, false, 4ll << 20};
const TGroupJournalMode kAppended{"groups appended to one journal", true, true, 4ll << 20};
const TGroupJournalMode kAppendedSmall{"groups appended to a journal that ends at 16 KiB", true, true, 16 << 10};

struct TGroupJournalScope {
  explicit TGroupJournalScope(const TGroupJournalMode& aMode)
      : FEndLater(nxGroupJournalsEndLater()), FAppend(nxGroupJournalsAppend()), FMax(nxAppendedJournalMaxBytes()) {
    nxSetGroupJournalsEndLater(aMode.EndLater);
    nxSetGroupJournalsAppend(aMode.Append);
    nxSetAppendedJournalMaxBytes(aMode.MaxBytes);
  }
  ~TGroupJournalScope() {
    nxSetGroupJournalsEndLater(FEndLater);
    nxSetGroupJournalsAppend(FAppend);
    nxSetAppendedJournalMaxBytes(FMax);
  }
  bool FEndLater, FAppend;
  std::int64_t FMax;
};

TEST(PowerLoss, ReturnedGroupCommitsSurviveACutRightAfterThem) {
  for (const TGroupJournalMode& mode : {kBeforeImages, kEndLater, kAppended, kAppendedSmall}) {
    TGroupJournalScope scope(mode);
    SCOPED_TRACE(mode.Name);
    TGroupWorkload w(3, 8);
    RunReturnedCommitCuts("group commits", w);
    TMixedWorkload mixed(8);
    RunReturnedCommitCuts("group commits and others", mixed);
  }
}

TEST(PowerLoss, ChangesAfterAGroupCommitSurviveEveryCut) {
  for (const TGroupJournalMode& mode : {kBeforeImages, kEndLater, kAppended, kAppendedSmall}) {
    TGroupJournalScope scope(mode);
    SCOPED_TRACE(mode.Name);
    TMixedWorkload w(10);
    RunPowerLossSeries((std::string(mode.Name) + ", group commits and others").c_str(), w, 300, 707);
  }
}

TEST(PowerLoss, GroupCommitsWhoseJournalsEndLaterSurviveEveryCut) {
  for (const TGroupJournalMode& mode : {kEndLater, kAppended, kAppendedSmall}) {
    TGroupJournalScope scope(mode);
    SCOPED_TRACE(mode.Name);
    TGroupWorkload w(4, 12);
    RunPowerLossSeries(mode.Name, w, 300, 808);
    EXPECT_LT(w.Flushes(), w.Commits());
  }
}

TEST(PowerLoss, CommitsOfStreamsSurviveEveryCut) {
  TStreamWorkload w(45);
  RunPowerLossSeries("streams", w, 350, 101);
}

TEST(PowerLoss, BlobWritesSurviveEveryCut) {
  TBlobWorkload w("nx1xDefault", 40, 202);
  RunPowerLossSeries("segmented BLOBs", w, 300, 202);
}

TEST(PowerLoss, SimpleBlobWritesSurviveEveryCut) {
  TBlobWorkload w("nx1xSimple", 30, 404);
  RunPowerLossSeries("simple BLOBs", w, 200, 404);
}

TEST(PowerLoss, GroupCommitsOfSessionsSideBySideSurviveEveryCut) {
  TGroupWorkload w(4, 12);
  RunPowerLossSeries("group commits", w, 300, 505);
  // The cuts met shared syncs: the commits went to disk in fewer flushes than there were commits.
  EXPECT_LT(w.Flushes(), w.Commits());
}

TEST(PowerLoss, IndexSplitsSurviveEveryCut) {
  TIndexWorkload w(35, 303);
  RunPowerLossSeries("index splits", w, 300, 303);
}

// Groups whose commits grow the table by dozens of blocks and give blocks back in turn: the
// blocks made past the end go into the table file, synced, ahead of the journal, and blocks
// taken again from the free list go through the journal. Every way a group's journal can take
// that holds gathered images, cut right after every sync and at random.
TEST(PowerLoss, BlocksWrittenAheadOfTheJournalSurviveCutsAroundTheirSync) {
  TNewBlocksAheadScope ahead(0);
  for (const TGroupJournalMode& mode : {kEndLater, kAppended, kAppendedSmall}) {
    TGroupJournalScope scope(mode);
    SCOPED_TRACE(mode.Name);
    std::uint64_t pastEnd = 0;
    int windows = 0;
    {
      TGroupWorkload w(3, 10, &GrowingContent);
      RunCutsAroundSyncs(mode.Name, w, 909, pastEnd, windows);
    }
    EXPECT_GT(pastEnd, 0u) << "no block was written past the end ahead of a journal";
    EXPECT_GT(windows, 0) << "no table sync was followed by a journal's";
    TGroupWorkload w(3, 10, &GrowingContent);
    RunPowerLossSeries(mode.Name, w, 200, 910);
    TGroupWorkload returned(2, 8, &GrowingContent);
    RunReturnedCommitCuts(mode.Name, returned);
  }
}

// The series of the other group workloads with every block made past the end written ahead of
// the journal, however few (the mixed workload's groups have commits of every other way and a
// close behind them; the plain group workload's streams grow a block or two at a time).
TEST(PowerLoss, GroupCommitsWithEveryNewBlockWrittenAheadSurviveEveryCut) {
  TNewBlocksAheadScope ahead(0);
  for (const TGroupJournalMode& mode : {kAppended, kAppendedSmall}) {
    TGroupJournalScope scope(mode);
    SCOPED_TRACE(mode.Name);
    TMixedWorkload mixed(10);
    RunPowerLossSeries((std::string(mode.Name) + ", new blocks ahead, group commits and others").c_str(), mixed, 300,
                       711);
    TGroupWorkload w(4, 12);
    RunPowerLossSeries((std::string(mode.Name) + ", new blocks ahead").c_str(), w, 300, 812);
  }
}
