#pragma once
// Power loss, simulated: the disk model, the reporting file classes, the replay of cuts and the
// runners of a workload's series, shared by the storage's power-loss tests and the server's (see
// test_power_loss.cpp for what a cut keeps and what a run must show). Test code only.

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

// Each test program includes it in one unit; what a program does not use stays unused.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"

namespace korvi::test::powerloss {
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
// file's old size and log a shrink after the write. Recursive, as a reported operation of a base
// class may call another one.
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
    TBase::WriteFileExactAt(aOffset, aCount, aBuffer);
  }
  void FlushFile(bool aFailSafe) override {
    TJitter j;
    // The wait lets other sessions join the group; it must not hold the disk.
    if (aFailSafe && gBeforeJournalSync && !this->IsTemporary() && this->fiName.find(".n$2") != std::string::npos)
      gBeforeJournalSync();
    // Not under the disk's lock: the flush first ends the journals that name the file, under the
    // journal engine's lock, while a group's commit holds that lock and writes its journal, which
    // takes the disk's lock; held here, the two locks would be taken in both orders. The flush's
    // writes and its closing sync (SyncData) are each done and logged under the disk's lock.
    TBase::FlushFile(aFailSafe);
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
// Opens the cut folder as the next start does (recovering it) and judges what it holds: empty when
// it is sound (aWhich tells which state it holds), else what is wrong. The journals the recovery
// applied and discarded are added to the counts given.
inline std::string RecoverAndJudge(const std::string& aPath, TWorkload& aWork, int aCommitted, int& aWhich,
                                   int* aApplied = nullptr, int* aDiscarded = nullptr) {
  try {
    {
      TTestDatabase recover(aPath);
      if (aApplied) *aApplied += static_cast<int>(nxLastJournalRecovery().Applied.size());
      if (aDiscarded) *aDiscarded += static_cast<int>(nxLastJournalRecovery().Discarded.size());
    }
    return aWork.Judge(aPath, aCommitted, aWhich);
  } catch (const std::exception& e) {
    return std::string("recovery or opening failed: ") + e.what();
  }
}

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
    const std::string problem =
        RecoverAndJudge(dir.Path, aWork, replay.Committed, which, &journalsApplied, &journalsDiscarded);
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
      const std::string problem = RecoverAndJudge(dir.Path, aWork, replay.Committed, which);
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
      const std::string problem = RecoverAndJudge(dir.Path, aWork, replay.Committed, which);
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
}  // namespace korvi::test::powerloss

#pragma GCC diagnostic pop
