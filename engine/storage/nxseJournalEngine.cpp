#include "engine/storage/nxseJournalEngine.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>

#include "engine/storage/nxseHeaderAccess.h"
#include "engine/storage/nxsrCacheBlocks.h"
#include "engine/storage/nxsrFileHandling.h"
#include "engine/storage/nxsrFileImplWin32.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace fs = std::filesystem;

namespace {

thread_local TnxJournalRecoveryReport tlReport;

std::unique_ptr<TnxBaseJournalEngine> Create0(const std::string& n) { return std::make_unique<Tnx1xJournalEngine>(n); }
std::unique_ptr<TnxBaseJournalEngine> Create1(const std::string& n) {
  return std::make_unique<Tnx1xCommitJournalEngine>(n);
}
std::unique_ptr<TnxBaseJournalEngine> Create2(const std::string& n) {
  return std::make_unique<Tnx1xRollbackJournalEngine>(n);
}
void Check0(const std::string& a, const std::string& p) { Tnx1xJournalEngine::CheckFolder(a, p, 0); }
void Check1(const std::string& a, const std::string& p) { Tnx1xJournalEngine::CheckFolder(a, p, 1); }
void Check2(const std::string& a, const std::string& p) { Tnx1xJournalEngine::CheckFolder(a, p, 2); }

std::string QuotedJournalEngine(const std::string& s) { return "\"" + s + "\""; }

// The canonical folder of a path (the path itself when it cannot be resolved).
std::string CanonicalFolder(const std::string& aPath) {
  std::error_code ec;
  fs::path p = fs::canonical(aPath, ec);
  return ec ? aPath : p.string();
}

// ---- Idle journals ----
// A commit that ended leaves its journal open, its complete flag zeroed and synced, for the next
// commit of the same folder: that one overwrites it and syncs its data only, instead of making a
// file, forcing the folder, deleting the file and forcing the folder again. Recovery treats an
// idle journal as the incomplete one it is, and leaves alone a journal that an engine holds open.

struct TIdleJournal {
  std::string Name;
  std::unique_ptr<TnxBaseFile> File;
  dev_t Device = 0;
  ino_t Inode = 0;
  const TnxBufferManager* Owner = nullptr;
  std::vector<std::uint8_t> Buffer;  // the journal's record buffer, kept for the next commit
  std::int64_t Size = -1;            // the file's size where known
  bool Large = false;                // larger than nxIdleJournalMaxBytes() when it was put idle
};

constexpr std::size_t nxIdleJournalsPerFolder = 4;
// The record buffer an idle journal keeps (a larger one is given back).
constexpr std::size_t nxIdleBufferMaxBytes = 4u << 20;
// An appended journal that grows is written with this many zero bytes behind its segment. A sync
// that also moves the file's end forces the file system's own journal besides the data (on ext4
// twice the time of a sync within the file); with the zeros, one sync in this many bytes of
// segments does. Recovery reads the zeros as no segment, as it reads whatever an earlier epoch
// left there.
constexpr std::int64_t nxJournalZeroAheadBytes = 1ll << 20;

std::mutex& PoolLock() {
  static auto* m = new std::mutex;
  return *m;
}
// Keyed by the folder and the journal type. The pool and its lock live until the process ends,
// never destroyed: an engine shut down by another static's destructor at exit still releases its
// idle journals and ends their pending ends through them. What is idle when the process ends is
// closed by the system; on disk an idle journal is incomplete, and a pending end is completed by
// recovery, as after any end of the process.
std::map<std::string, std::vector<TIdleJournal>>& Pool() {
  static auto* p = new std::map<std::string, std::vector<TIdleJournal>>;
  return *p;
}

std::string PoolKey(const std::string& aJournalName, std::uint32_t aType) {
  // A journal's name as the engine makes it, "<folder>/<number>.n$2", is cut at its last
  // separator: parsing it as a path took a fifth of a lone commit's instructions (twice a
  // commit). Any other form (no folder, doubled separators) is still parsed as a path.
  const std::string::size_type slash = aJournalName.rfind('/');
  std::string key = slash != std::string::npos && slash > 0 && slash + 1 < aJournalName.size() &&
                            aJournalName[slash - 1] != '/'
                        ? aJournalName.substr(0, slash)
                        : fs::path(aJournalName).parent_path().string();
  key += '|';
  key += std::to_string(aType);
  return key;
}

// An idle journal that is no longer the file of its name (deleted or replaced while it waited)
// is given up: a commit must journal into a file that recovery finds.
bool StillNamed(const TIdleJournal& aJournal) {
  dev_t device = 0;
  ino_t inode = 0;
  return nxFileIdentityOf(aJournal.Name, device, inode) == 0 && device == aJournal.Device && inode == aJournal.Inode;
}

void CloseAndDelete(TIdleJournal& aJournal, bool aDelete);

}  // namespace

// ---- Journals of gathered images whose end is pending ----
// Such a journal stays complete on disk after its group returned. Its file is idle (or taken by
// the next journal of its folder, which writes over it); File points to the file's object until
// the end is on disk or a complete journal replaced it.
struct TnxPendingJournalEnd {
  TnxBaseFile* File = nullptr;
  std::vector<std::string> Tables;
  bool Done = false;
  // An appended journal: its groups' table files were not synced since their images were
  // written (TablesUnsynced), and its end syncs them first. TableFiles are the objects of Tables
  // (nil where the object went; such a file is synced by its name). Epoch, Ordinal and Position
  // are where the next group appends.
  bool Appended = false;
  bool TablesUnsynced = false;
  std::vector<TnxBaseFile*> TableFiles;
  std::uint64_t Epoch = 0;
  std::uint32_t Ordinal = 0;
  std::int64_t Position = 0;
  // A group's leader has synced its segment and is writing its images into the table files:
  // an end now would leave them unprotected. An end asked for meanwhile (which the group's hold
  // on its files should rule out) is made by the leader once the writes are done.
  bool Busy = false;
  bool EndRequested = false;
};

std::atomic<int> gnxPendingJournalEnds{0};

namespace {
std::atomic<bool> gGroupJournalsEndLater{true};
std::atomic<bool> gGroupJournalsAppend{true};
std::atomic<std::int64_t> gAppendedJournalMaxBytes{4ll << 20};
std::atomic<std::int64_t> gNewBlocksAheadMinBytes{256ll << 10};
std::atomic<std::int64_t> gIdleJournalMaxBytes{16ll << 20};
std::atomic<std::int64_t> gLargeIdleJournalMaxBytes{128ll << 20};
}  // namespace

void nxSetIdleJournalMaxBytes(std::int64_t aAny, std::int64_t aOne) {
  gIdleJournalMaxBytes.store(aAny);
  gLargeIdleJournalMaxBytes.store(aOne);
}
std::int64_t nxIdleJournalMaxBytes() { return gIdleJournalMaxBytes.load(); }
std::int64_t nxLargeIdleJournalMaxBytes() { return gLargeIdleJournalMaxBytes.load(); }

void nxSetNewBlocksAheadMinBytes(std::int64_t aBytes) { gNewBlocksAheadMinBytes.store(aBytes); }
std::int64_t nxNewBlocksAheadMinBytes() { return gNewBlocksAheadMinBytes.load(); }

void nxSetGroupJournalsEndLater(bool aValue) { gGroupJournalsEndLater.store(aValue); }
bool nxGroupJournalsEndLater() { return gGroupJournalsEndLater.load(); }
void nxSetGroupJournalsAppend(bool aValue) { gGroupJournalsAppend.store(aValue); }
bool nxGroupJournalsAppend() { return gGroupJournalsAppend.load(); }
void nxSetAppendedJournalMaxBytes(std::int64_t aBytes) { gAppendedJournalMaxBytes.store(aBytes); }
std::int64_t nxAppendedJournalMaxBytes() { return gAppendedJournalMaxBytes.load(); }

namespace {

// Both live until the process ends, never destroyed, as the pool of idle journals does: a table
// file closed by a destructor at exit still finds the pending ends that name it.
std::mutex& PendingLock() {
  static std::mutex* m = new std::mutex;
  return *m;
}
std::vector<std::shared_ptr<TnxPendingJournalEnd>>& Pending() {
  static auto* p = new std::vector<std::shared_ptr<TnxPendingJournalEnd>>;
  return *p;
}

// A table file whose object went while an appended journal named it: synced through a
// descriptor of its own (any descriptor of a file syncs all its written data). A file no longer
// there has nothing to keep.
void SyncTableByName(const std::string& aName) {
  // Without touching its access time where the owner may (as the table layer opens it).
  int fd = ::open(aName.c_str(), O_RDONLY | O_CLOEXEC | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = ::open(aName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return;
    throw nxCreateOSError<Enx1xJournalEngineException>(DBIERR_WRITEERR, "Error when flushing file (\"" + aName + "\")", errno);
  }
  int err = ::fdatasync(fd) != 0 ? errno : 0;
  ::close(fd);
  if (err != 0)
    throw nxCreateOSError<Enx1xJournalEngineException>(DBIERR_WRITEERR, "Error when flushing file (\"" + aName + "\")", err);
}

// Under PendingLock: the end on disk (flag, size and hash zeroed, synced), or raises and stays
// pending. An appended journal's table files reach the disk first: until they do, the journal
// is what holds its groups' images.
void EndPendingLocked(TnxPendingJournalEnd& aEnd) {
  if (aEnd.Done) return;
  if (aEnd.Busy) {
    aEnd.EndRequested = true;
    return;
  }
  if (aEnd.TablesUnsynced) {
    for (std::size_t i = 0; i < aEnd.Tables.size(); ++i) {
      TnxBaseFile* f = i < aEnd.TableFiles.size() ? aEnd.TableFiles[i] : nullptr;
      if (f && f->FileIsOpen())
        f->SyncData();
      else
        SyncTableByName(aEnd.Tables[i]);
    }
    aEnd.TablesUnsynced = false;
  }
  std::uint8_t h[nxJournalCheckedHeaderSize] = {};
  std::memcpy(h, "NXJH", 4);
  nxPutCardinal(h + 8, 1 | nxJournalChecked);
  aEnd.File->WriteFileExactAt(0, nxJournalCheckedHeaderSize, h);
  aEnd.File->FlushFile(true);
  aEnd.Done = true;
}

// Whether a pending end names one of the tables.
bool NamesAny(const TnxPendingJournalEnd& aEnd, const std::vector<std::string>& aTables) {
  for (const std::string& t : aTables)
    if (std::find(aEnd.Tables.begin(), aEnd.Tables.end(), t) != aEnd.Tables.end()) return true;
  return false;
}

// Under PendingLock: drops the records that are done.
void PrunePendingLocked() {
  auto& list = Pending();
  const auto gone = std::erase_if(list, [](const std::shared_ptr<TnxPendingJournalEnd>& e) { return e->Done; });
  if (gone > 0) gnxPendingJournalEnds.fetch_sub(static_cast<int>(gone), std::memory_order_release);
}

std::shared_ptr<TnxPendingJournalEnd> PendingOf(const TnxBaseFile* aFile) {
  if (!aFile || gnxPendingJournalEnds.load(std::memory_order_acquire) == 0) return nullptr;
  std::lock_guard<std::mutex> g(PendingLock());
  for (const auto& e : Pending())
    if (e->File == aFile && !e->Done) return e;
  return nullptr;
}

// Before a journal's file object goes (closed, deleted, or given up): a pending end reaches the
// disk first, since a journal that came back complete would write over later commits.
void EndPendingOf(const TnxBaseFile* aFile) {
  if (!aFile || gnxPendingJournalEnds.load(std::memory_order_acquire) == 0) return;
  std::lock_guard<std::mutex> g(PendingLock());
  for (const auto& e : Pending())
    if (e->File == aFile) EndPendingLocked(*e);
  PrunePendingLocked();
}

// A journal that stays complete on disk for recovery (its flush failed): nothing ends it while
// the engine runs, and its file object goes.
void AbandonPendingOf(const TnxBaseFile* aFile) {
  if (!aFile || gnxPendingJournalEnds.load(std::memory_order_acquire) == 0) return;
  std::lock_guard<std::mutex> g(PendingLock());
  for (const auto& e : Pending())
    if (e->File == aFile) e->Done = true;
  PrunePendingLocked();
}

// Whether the file holds an appended journal a next group may extend.
bool AppendableLocked(const TnxBaseFile* aFile) {
  for (const auto& e : Pending())
    if (e->File == aFile && !e->Done && e->Appended) return e->Position < nxAppendedJournalMaxBytes();
  return false;
}

void CloseAndDelete(TIdleJournal& aJournal, bool aDelete) {
  try {
    EndPendingOf(aJournal.File.get());
  } catch (...) {
    // Its end could not be forced: the file stays for recovery, which applies it again.
    aJournal.File.release();
    return;
  }
  try {
    if (aJournal.File && aJournal.File->FileIsOpen()) aJournal.File->CloseFile();
  } catch (...) {
  }
  aJournal.File.reset();
  // Idle: its flag is zero on disk, so a deletion lost to a power cut leaves nothing to apply.
  if (aDelete) ::unlink(aJournal.Name.c_str());
}

// A group that appends takes the file whose appended journal it can extend; any other journal
// takes a file without one where there is such, so that it need not end that journal first.
bool TakeIdle(const std::string& aKey, TIdleJournal& aOut, bool aAppending) {
  while (true) {
    TIdleJournal j;
    {
      std::lock_guard<std::mutex> g(PoolLock());
      auto it = Pool().find(aKey);
      if (it == Pool().end() || it->second.empty()) return false;
      std::vector<TIdleJournal>& list = it->second;
      std::size_t pick = list.size() - 1;
      if (gnxPendingJournalEnds.load(std::memory_order_acquire) > 0) {
        std::lock_guard<std::mutex> p(PendingLock());
        for (std::size_t k = list.size(); k-- > 0;)
          if (AppendableLocked(list[k].File.get()) == aAppending) {
            pick = k;
            break;
          }
      }
      j = std::move(list[pick]);
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    if (StillNamed(j)) {
      aOut = std::move(j);
      return true;
    }
    CloseAndDelete(j, false);
  }
}

void PutIdle(const std::string& aKey, TIdleJournal&& aJournal) {
  TIdleJournal extra;
  {
    std::lock_guard<std::mutex> g(PoolLock());
    std::vector<TIdleJournal>& list = Pool()[aKey];
    // A folder keeps the disk space of one large journal at most.
    const bool roomForLarge =
        !aJournal.Large || std::none_of(list.begin(), list.end(), [](const TIdleJournal& j) { return j.Large; });
    if (list.size() < nxIdleJournalsPerFolder && roomForLarge) {
      list.push_back(std::move(aJournal));
      return;
    }
    extra = std::move(aJournal);
  }
  CloseAndDelete(extra, true);
}

}  // namespace

void nxReleaseIdleJournals(const TnxBufferManager* aOwner) {
  std::vector<TIdleJournal> gone;
  {
    std::lock_guard<std::mutex> g(PoolLock());
    for (auto& [key, list] : Pool()) {
      for (auto it = list.begin(); it != list.end();) {
        if (aOwner && it->Owner != aOwner) {
          ++it;
          continue;
        }
        gone.push_back(std::move(*it));
        it = list.erase(it);
      }
    }
  }
  for (TIdleJournal& j : gone) CloseAndDelete(j, StillNamed(j));
}

void nxForgetPendingTableFile(const TnxBaseFile* aFile) {
  if (!aFile || gnxPendingJournalEnds.load(std::memory_order_acquire) == 0) return;
  std::lock_guard<std::mutex> g(PendingLock());
  for (const auto& e : Pending())
    for (TnxBaseFile*& f : e->TableFiles)
      if (f == aFile) f = nullptr;
}

void nxEndPendingJournals(const std::string* aTable) {
  if (gnxPendingJournalEnds.load(std::memory_order_acquire) == 0) return;
  std::lock_guard<std::mutex> g(PendingLock());
  for (const auto& e : Pending())
    if (!aTable || std::find(e->Tables.begin(), e->Tables.end(), *aTable) != e->Tables.end()) EndPendingLocked(*e);
  PrunePendingLocked();
}

const TnxJournalRecoveryReport& nxLastJournalRecovery() { return tlReport; }

// ---- The records' hash --------------------------------------------------------------------------------
// Four lanes of 64-bit multiply-rotate rounds over 32-byte stripes, the tail folded in at the end,
// and a final avalanche: every input bit reaches every output bit.

namespace {
constexpr std::uint64_t kP1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kP2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kP3 = 0x165667B19E3779F9ull;
constexpr std::uint64_t kP4 = 0x85EBCA77C2B2AE63ull;
constexpr std::uint64_t kP5 = 0x27D4EB2F165667C5ull;

inline std::uint64_t Rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
inline std::uint64_t Round(std::uint64_t aAcc, std::uint64_t aInput) { return Rotl(aAcc + aInput * kP2, 31) * kP1; }
inline std::uint64_t Word64(const std::uint8_t* p) { return static_cast<std::uint64_t>(nxGetInt64(p)); }
}  // namespace

TnxJournalHash::TnxJournalHash() : FLane{kP1 + kP2, kP2, 0, 0 - kP1} {}

void TnxJournalHash::Stripe(const std::uint8_t* p) {
  for (int i = 0; i < 4; ++i) FLane[i] = Round(FLane[i], Word64(p + 8 * i));
}

void TnxJournalHash::Add(const void* aData, std::size_t aBytes) {
  const auto* p = static_cast<const std::uint8_t*>(aData);
  FTotal += aBytes;
  if (FBuffered > 0) {
    std::size_t take = std::min(aBytes, sizeof(FBuffer) - FBuffered);
    std::memcpy(FBuffer + FBuffered, p, take);
    FBuffered += take;
    p += take;
    aBytes -= take;
    if (FBuffered < sizeof(FBuffer)) return;
    Stripe(FBuffer);
    FBuffered = 0;
  }
  // The lanes in locals: stored in the object, each stripe would write them back and read them
  // again, as the bytes read might be the object's own.
  std::uint64_t l0 = FLane[0], l1 = FLane[1], l2 = FLane[2], l3 = FLane[3];
  for (; aBytes >= 32; p += 32, aBytes -= 32) {
    l0 = Round(l0, Word64(p));
    l1 = Round(l1, Word64(p + 8));
    l2 = Round(l2, Word64(p + 16));
    l3 = Round(l3, Word64(p + 24));
  }
  FLane[0] = l0;
  FLane[1] = l1;
  FLane[2] = l2;
  FLane[3] = l3;
  std::memcpy(FBuffer, p, aBytes);
  FBuffered = aBytes;
}

std::uint64_t TnxJournalHash::Digest() const {
  std::uint64_t h;
  if (FTotal >= 32) {
    h = Rotl(FLane[0], 1) + Rotl(FLane[1], 7) + Rotl(FLane[2], 12) + Rotl(FLane[3], 18);
    for (std::uint64_t v : FLane) h = (h ^ Round(0, v)) * kP1 + kP4;
  } else {
    h = kP5;
  }
  h += FTotal;
  const std::uint8_t* p = FBuffer;
  std::size_t n = FBuffered;
  for (; n >= 8; p += 8, n -= 8) h = Rotl(h ^ Round(0, Word64(p)), 27) * kP1 + kP4;
  if (n >= 4) {
    h = Rotl(h ^ (std::uint64_t(nxGetCardinal(p)) * kP1), 23) * kP2 + kP3;
    p += 4;
    n -= 4;
  }
  for (; n > 0; ++p, --n) h = Rotl(h ^ (*p * kP5), 11) * kP1;
  h ^= h >> 33;
  h *= kP2;
  h ^= h >> 29;
  h *= kP3;
  h ^= h >> 32;
  return h;
}

const TnxJournalEngineClass& Tnx1xJournalEngine::Class() {
  static const TnxJournalEngineClass c{"Tnx1xJournalEngine", &Create0, &Check0};
  return c;
}
const TnxJournalEngineClass& Tnx1xCommitJournalEngine::Class() {
  static const TnxJournalEngineClass c{"Tnx1xCommitJournalEngine", &Create1, &Check1};
  return c;
}
const TnxJournalEngineClass& Tnx1xRollbackJournalEngine::Class() {
  static const TnxJournalEngineClass c{"Tnx1xRollbackJournalEngine", &Create2, &Check2};
  return c;
}

void nxRegisterStandardJournalEngines() {
  nxRegisterJournalEngineClass(Tnx1xJournalEngine::Class());
  nxRegisterJournalEngineClass(Tnx1xCommitJournalEngine::Class());
  nxRegisterJournalEngineClass(Tnx1xRollbackJournalEngine::Class());
}

// ---- Writing a journal ----------------------------------------------------------------------------------

Tnx1xJournalEngine::Tnx1xJournalEngine(const std::string& aFileName)
    : TnxBaseJournalEngine(aFileName),
      jeTakesGathered(nxGroupJournalsEndLater()),
      jeAppends(nxGroupJournalsAppend()) {}

Tnx1xJournalEngine::~Tnx1xJournalEngine() {
  // An appended journal whose flush failed stays complete on disk for recovery; one given up
  // otherwise (its group went no further than its segment, or its end could not be forced when
  // its group returned) ends first: its earlier groups' table files are synced, then its end.
  if (jeJournalFile && (jeExtending || jeAppending)) {
    if (jeExtending) {
      std::lock_guard<std::mutex> g(PendingLock());
      jeExtending->Busy = false;
    }
    if (bjeKeepFile) {
      AbandonPendingOf(jeJournalFile.get());
    } else {
      try {
        EndPendingOf(jeJournalFile.get());
      } catch (...) {
        AbandonPendingOf(jeJournalFile.get());
        jeJournalFile.release();  // stays on disk for recovery
        return;
      }
    }
    jeExtending.reset();
  }
  // A file taken while the journal it held was still complete on disk, given up before this
  // journal replaced it: that journal ends first.
  if (jeReplacing) {
    try {
      EndPendingOf(jeJournalFile.get());
    } catch (...) {
      jeJournalFile.release();  // stays on disk for recovery
      return;
    }
  }
  // A journal that became complete but whose commit went no further (nothing of it reached a
  // table file) is ended before it goes: a deletion lost to a power cut must not bring back
  // images that later commits have overwritten.
  if (jeCreated && !bjeKeepFile && jeCompleteOnDisk) {
    try {
      WriteJournalHeader(false);
      jeJournalFile->FlushFile(true);
    } catch (...) {
    }
  }
  try {
    if (jeJournalFile && jeJournalFile->FileIsOpen()) jeJournalFile->CloseFile();
  } catch (...) {
  }
  jeJournalFile.reset();
  // Only a journal this engine made or took is deleted: a file of the same name left by a crash
  // is recovery's business.
  if (jeCreated && !bjeKeepFile) {
    try {
      nxDeleteFile(bjeFileName);
    } catch (...) {
    }
  }
}

void Tnx1xJournalEngine::PrepareJournal() {
  // A group commit's records were gathered before the file was chosen.
  if (!bjeGatheredAhead) jePendingSize = 0;
  jeCompleteOnDisk = false;
  jeHash = TnxJournalHash();
  jeReadAhead.Clear();
  jeGatheredImages = false;
  jeTables.clear();
  jeTableFiles.clear();
  jeReplacing.reset();
  jeExtending.reset();
  // A group's journal of gathered images appends them as a segment.
  jeAppending = jeAppends && TakesGatheredImages() && bjeGatheredAhead;
  if (jeAppending && jePendingSize != 0)
    throw Enx1xJournalEngineException(DBIERR_WRITEERR,
                                      std::string("INTERNAL: The journal %s holds before images already"),
                                      TVarRecs{QuotedJournalEngine(bjeFileName)});
  jePoolKey = PoolKey(bjeFileName, JournalType());
  const std::string& key = jePoolKey;
  TIdleJournal idle;
  if (TakeIdle(key, idle, jeAppending)) {
    // Its flag is zero on disk, or it holds a group's gathered images whose end is pending: the
    // records are written over the old ones, and this journal's sync replaces that one. An
    // appended journal is extended by the next group, and ended first by anything else: written
    // over, its first groups' images would be applied without the later ones'.
    bjeFileName = idle.Name;
    jeJournalFile = std::move(idle.File);
    if (jePending.empty()) jePending = std::move(idle.Buffer);
    jeDevice = idle.Device;
    jeInode = idle.Inode;
    jeFileBytes = idle.Size;
    jeCreated = true;
    jeNewFile = false;
    jePosition = nxJournalCheckedHeaderSize;
    std::shared_ptr<TnxPendingJournalEnd> pending = PendingOf(jeJournalFile.get());
    if (pending && jeAppending && pending->Appended && pending->Position < nxAppendedJournalMaxBytes()) {
      std::lock_guard<std::mutex> g(PendingLock());
      jeExtending = pending;
      jeEpoch = pending->Epoch;
      jeOrdinal = pending->Ordinal + 1;
      jePosition = pending->Position;
    } else if (pending && (jeAppending || pending->Appended)) {
      EndPendingOf(jeJournalFile.get());
    } else {
      jeReplacing = std::move(pending);
    }
    if (jeAppending) {
      if (!jeExtending) StartEpoch();
      PendingSpace(nxJournalSegmentHeaderSize);
    }
    return;
  }
  jeJournalFile = TnxBaseFile::Alloc(false, bjeFileName, nullptr);
  // Made exclusively: a journal of this name is an interrupted commit's, which only recovery may
  // apply or discard. Truncating it would lose the images that repair its table files.
  try {
    jeJournalFile->CreateNewFile(omReadWrite, smExclusive, true);
  } catch (const EnxBaseException&) {
    struct stat st {};
    if (::lstat(bjeFileName.c_str(), &st) != 0) throw;
    throw Enx1xJournalEngineException(
        DBIERR_WRITEERR,
        std::string("INTERNAL: The journal %s of an interrupted commit is still in place: the database must be "
                    "recovered before it takes new commits"),
        TVarRecs{QuotedJournalEngine(bjeFileName)});
  }
  jeCreated = true;
  jeNewFile = true;
  dev_t device = 0;
  ino_t inode = 0;
  if (nxFileIdentityOf(bjeFileName, device, inode) == 0) {
    jeDevice = device;
    jeInode = inode;
  }
  jePosition = 0;
  WriteJournalHeader(false);
  jePosition = nxJournalCheckedHeaderSize;
  jeFileBytes = jePosition;
  if (jeAppending) {
    StartEpoch();
    PendingSpace(nxJournalSegmentHeaderSize);
  }
}

std::string Tnx1xJournalEngine::PoolKeyOfJournal() const {
  // The name is the one PrepareJournal keyed, or an idle journal's taken from that very pool.
  return jePoolKey.empty() ? PoolKey(bjeFileName, JournalType()) : jePoolKey;
}

void Tnx1xJournalEngine::StartEpoch() {
  // Random, so that segments an earlier epoch left in the file never match this one's.
  static std::mutex m;
  static std::mt19937_64 rng([] {
    std::random_device rd;
    return (std::uint64_t(rd()) << 32) ^ rd() ^
           std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  }());
  std::lock_guard<std::mutex> g(m);
  do jeEpoch = rng();
  while (jeEpoch == 0);
  jeOrdinal = 1;
  jePosition = nxJournalCheckedHeaderSize;
}

std::vector<TnxBaseFile*> Tnx1xJournalEngine::EarlierGroupsFiles() const {
  std::vector<TnxBaseFile*> out;
  std::shared_ptr<TnxPendingJournalEnd> e = jeExtending ? jeExtending : PendingOf(jeJournalFile.get());
  if (!e) return out;
  std::lock_guard<std::mutex> g(PendingLock());
  for (TnxBaseFile* f : e->TableFiles)
    if (f) out.push_back(f);
  return out;
}

void Tnx1xJournalEngine::WriteJournalHeader(bool aComplete) {
  std::uint8_t h[nxJournalCheckedHeaderSize];
  std::memcpy(h, "NXJH", 4);
  nxPutCardinal(h + 4, aComplete ? nxJournalComplete : 0);
  if (jeAppending) {
    // Each segment carries its own size and hash; the header names the epoch they belong to.
    nxPutCardinal(h + 8, 1 | nxJournalChecked | nxJournalAppended);
    nxPutInt64(h + 12, aComplete ? static_cast<std::int64_t>(jeEpoch) : 0);
    nxPutInt64(h + 20, 0);
    jeJournalFile->WriteFileExactAt(0, nxJournalCheckedHeaderSize, h);
    return;
  }
  nxPutCardinal(h + 8, (jeGatheredImages ? 1 : JournalType()) | nxJournalChecked);
  // An ended journal keeps no hash: a flag torn back to complete matches nothing.
  nxPutInt64(h + 12, aComplete ? static_cast<std::int64_t>(jeHash.Bytes()) : 0);
  nxPutInt64(h + 20, aComplete ? static_cast<std::int64_t>(jeHash.Digest()) : 0);
  jeJournalFile->WriteFileExactAt(0, nxJournalCheckedHeaderSize, h);
}

void Tnx1xJournalEngine::AddBlock(TnxBaseTransaction* aTrans, TnxReadOnlyBlock* aBlock) {
  std::uint32_t size = aBlock->BlockSize();
  std::uint32_t type = JournalType();
  if (type == 0 || type == 2) WriteBlockRecord(aBlock, aTrans, size, true);
  if (type == 0 || type == 1) WriteBlockRecord(aBlock, aTrans, size, false);
}

void Tnx1xJournalEngine::AddGathered(TnxBaseFile* aTable, const TnxGatheredWrites& aWrites, bool aPastEndSynced) {
  // After images only: a journal that holds before images as well would be applied one way.
  if (!jeGatheredImages && !jeAppending &&
      (jePendingSize > 0 || jePosition > std::int64_t(nxJournalCheckedHeaderSize)))
    throw Enx1xJournalEngineException(DBIERR_WRITEERR,
                                      std::string("INTERNAL: The journal %s holds before images already"),
                                      TVarRecs{QuotedJournalEngine(bjeFileName)});
  jeGatheredImages = true;
  if (aWrites.Runs.empty()) return;
  const std::string name = aTable->FileName();
  if (name.size() > 255)
    throw Enx1xJournalEngineException(DBIERR_WRITEERR,
                                      std::string("The name of table file %s is too long for the journal"),
                                      TVarRecs{QuotedJournalEngine(name)});
  if (std::find(jeTables.begin(), jeTables.end(), name) == jeTables.end()) {
    jeTables.push_back(name);
    jeTableFiles.push_back(aTable);
  }
  const std::uint32_t size = nxBlockSizeAllBytes(aTable->BlockSize());
  for (const TnxGatheredWrites::TRun& r : aWrites.Runs)
    for (std::uint32_t k = 0; k < r.Count && !(aPastEndSynced && r.PastEnd); ++k) {
      std::uint8_t* rec = PendingSpace(nxJournalRecordSize + size);
      std::memset(rec, 0, nxJournalRecordSize);
      std::memcpy(rec, "NXJR", 4);
      nxPutCardinal(rec + 4, r.Start + k);
      rec[8] = static_cast<std::uint8_t>(aTable->BlockSize());
      rec[9] = nxJournalAfterImage;
      rec[12] = static_cast<std::uint8_t>(name.size());
      std::memcpy(rec + 13, name.data(), name.size());
      std::memcpy(rec + nxJournalRecordSize, aWrites.Bytes.data() + r.Offset + std::size_t(k) * size, size);
    }
}

void Tnx1xJournalEngine::WriteBlockRecord(TnxReadOnlyBlock* aBlock, TnxBaseTransaction* aTrans,
                                          std::uint32_t aBlockSize, bool aBeforeImage) {
  TnxBaseFile* table = aBlock->FileObject();
  // The name of the table the last record named is that record's: a file's name is made anew
  // (folder and name joined) at each call, once per block of a large commit otherwise.
  std::string made;
  const bool sameTable = !jeTableFiles.empty() && jeTableFiles.back() == table;
  if (!sameTable) made = table->FileName();
  const std::string& name = sameTable ? jeTables.back() : made;
  if (name.size() > 255)
    throw Enx1xJournalEngineException(DBIERR_WRITEERR,
                                      std::string("The name of table file %s is too long for the journal"),
                                      TVarRecs{QuotedJournalEngine(name)});
  // The tables it names: a pending end naming one of them ends before this journal is complete.
  if (!sameTable && (jeTables.empty() || jeTables.back() != name)) {
    if (std::find(jeTables.begin(), jeTables.end(), name) == jeTables.end()) {
      jeTables.push_back(name);
      jeTableFiles.push_back(table);
    }
  }
  std::size_t start = jePendingSize;
  std::uint8_t* rec = PendingSpace(nxJournalRecordSize + aBlockSize);
  // A record that fails half-way is taken back whole.
  struct TTakeBack {
    std::size_t& Size;
    std::size_t Start;
    bool Done = false;
    ~TTakeBack() {
      if (!Done) Size = Start;
    }
  } takeBack{jePendingSize, start};
  std::memset(rec, 0, nxJournalRecordSize);
  std::memcpy(rec, "NXJR", 4);
  nxPutCardinal(rec + 4, aBlock->BlockNumber());
  rec[8] = static_cast<std::uint8_t>(table->BlockSize());
  rec[9] = aBeforeImage ? nxJournalBeforeImage : nxJournalAfterImage;
  bool noData = aBeforeImage && aBlock->New();
  rec[10] = noData ? nxJournalNoData : 0;
  rec[12] = static_cast<std::uint8_t>(name.size());
  std::memcpy(rec + 13, name.data(), name.size());
  std::uint32_t length = nxJournalRecordSize;
  // A before image is the block as the file holds it: when the file still has the committed
  // bytes they are taken from there as they stand, so that a coded block is neither decoded (its
  // cache copy may have gone to the transaction's copy) nor coded again for the journal.
  if (!noData && aBeforeImage && aBlock->ReadCommittedAsStored(rec + nxJournalRecordSize, aBlockSize, &jeReadAhead)) {
    jePendingSize = start + nxJournalRecordSize + aBlockSize;
    takeBack.Done = true;
    return;
  }
  if (!noData) {
    PnxBlock bytes;
    TnxReleaseMethod rel;
    if (aBeforeImage) {
      bytes = aBlock->CommittedBytes();
    } else {
      bytes = aBlock->Block(aTrans, false, rel);
    }
    std::uint8_t* out = rec + nxJournalRecordSize;
    try {
      if (table->EncryptionEngine() && aBlock->BlockNumber() != 0) {
        // Exactly as the table file holds the block.
        table->EncryptionEngine()->CodeBlockEx(bytes, out, aBlockSize, aBlock->BlockNumber(),
                                               aBlock->EncryptionCookie(), table->Checksum());
      } else {
        std::memcpy(out, bytes, aBlockSize);
        if (table->EncryptionEngine()) {
          table->fiUpdateTableChecksum(out);
          table->EncryptionEngine()->UpdateHeaderChecksum(out, aBlockSize);
        }
      }
    } catch (...) {
      if (rel) rel(bytes);
      throw;
    }
    if (rel) rel(bytes);
    length += aBlockSize;
  }
  jePendingSize = start + length;
  takeBack.Done = true;
}

std::uint8_t* Tnx1xJournalEngine::PendingSpace(std::size_t aBytes) {
  // The buffer only grows, and goes with the file while it is idle: a commit that uses it again
  // neither allocates nor faults pages in.
  if (jePendingSize + aBytes > jePending.size())
    jePending.resize(std::max(jePending.size() * 2, jePendingSize + aBytes + (64u << 10)));
  std::uint8_t* p = jePending.data() + jePendingSize;
  jePendingSize += aBytes;
  return p;
}

void Tnx1xJournalEngine::WritePending() {
  jeReadAhead.Clear();
  if (jePendingSize == 0) return;
  jeHash.Add(jePending.data(), jePendingSize);
  jeJournalFile->WriteFileExactAt(jePosition, static_cast<std::uint32_t>(jePendingSize), jePending.data());
  // Every journal written is synced when it is finalized: a large one's disk starts on its
  // records while the rest are made, so the sync waits only for the tail.
  if (static_cast<std::int64_t>(jePendingSize) >= nxWritebackStartBytes)
    jeJournalFile->StartWriteback(jePosition, static_cast<std::int64_t>(jePendingSize));
  jePosition += static_cast<std::int64_t>(jePendingSize);
  jePendingSize = 0;
  if (jeFileBytes >= 0) jeFileBytes = std::max(jeFileBytes, jePosition);
}

void Tnx1xJournalEngine::FinalizeJournal() {
  if (jeAppending) {
    FinalizeSegment();
    return;
  }
  // The records end with the end record: a journal used again may hold older records behind it.
  std::uint8_t* end = PendingSpace(nxJournalRecordSize);
  std::memset(end, 0, nxJournalRecordSize);
  std::memcpy(end, "NXJE", 4);
  // Records and complete flag go to disk in one sync, before any table file is touched, and the
  // file's folder entry after them. The flag may reach the disk before the records: its hash then
  // tells recovery that the commit was cut short while no table file had been touched yet.
  WritePending();
  if (gnxPendingJournalEnds.load(std::memory_order_acquire) > 0) {
    // Two complete journals of one file never stand side by side: a pending end in another
    // file reaches the disk first; one in this file is replaced by this sync.
    std::lock_guard<std::mutex> g(PendingLock());
    for (const auto& e : Pending())
      if (e != jeReplacing && NamesAny(*e, jeTables)) EndPendingLocked(*e);
    WriteJournalHeader(true);
    jeJournalFile->FlushFile(true);
    if (jeReplacing) jeReplacing->Done = true;
    PrunePendingLocked();
  } else {
    WriteJournalHeader(true);
    jeJournalFile->FlushFile(true);
  }
  jeReplacing.reset();
  jeCompleteOnDisk = true;
  if (jeNewFile) jeJournalFile->SyncFolder();
  jeNewFile = false;
}

void Tnx1xJournalEngine::FinalizeSegment() {
  // Under the pending ends' lock from here to the sync: nothing ends the journal this segment
  // extends while it is written, and nothing can find it half registered.
  std::lock_guard<std::mutex> g(PendingLock());
  // A journal is extended only by a group that holds every table file it names: those files then
  // take no other change, journal or close until this group's images are written into them. Else
  // it ends (its table files synced first) and this group starts a new epoch over it.
  if (jeExtending) {
    bool held = !jeExtending->Done;
    for (const std::string& t : jeExtending->Tables)
      held = held && std::find(jeTables.begin(), jeTables.end(), t) != jeTables.end();
    if (!held) {
      EndPendingLocked(*jeExtending);
      jeExtending.reset();
      StartEpoch();
    }
  }
  // The segment's header in front of its records: their size, and a hash that binds them to this
  // epoch and ordinal.
  std::uint8_t* seg = jePending.data();
  const std::size_t records = jePendingSize - nxJournalSegmentHeaderSize;
  std::uint8_t bound[12];
  nxPutInt64(bound, static_cast<std::int64_t>(jeEpoch));
  nxPutCardinal(bound + 8, jeOrdinal);
  TnxJournalHash hash;
  hash.Add(bound, sizeof bound);
  hash.Add(seg + nxJournalSegmentHeaderSize, records);
  std::memset(seg, 0, nxJournalSegmentHeaderSize);
  std::memcpy(seg, "NXJS", 4);
  nxPutCardinal(seg + 4, jeOrdinal);
  nxPutInt64(seg + 8, static_cast<std::int64_t>(records));
  nxPutInt64(seg + 16, static_cast<std::int64_t>(hash.Digest()));
  // Two complete journals of one file never stand side by side: a pending end in another file
  // that names one of this group's tables reaches the disk first (its table files synced before
  // it, where it is appended).
  if (gnxPendingJournalEnds.load(std::memory_order_acquire) > 0)
    for (const auto& e : Pending())
      if (e != jeExtending && NamesAny(*e, jeTables)) EndPendingLocked(*e);
  PrunePendingLocked();
  // The first segment goes to disk with the header that makes the journal complete, in the same
  // sync; a later one behind the segments already on disk. Either may reach the disk without the
  // other: a header without its first segment, or a segment that does not match, applies nothing
  // of this group, which has touched no table file yet.
  jeGatheredImages = true;
  if (jeOrdinal == 1) WriteJournalHeader(true);
  jeJournalFile->WriteFileExactAt(jePosition, static_cast<std::uint32_t>(jePendingSize), jePending.data());
  const std::int64_t end = jePosition + static_cast<std::int64_t>(jePendingSize);
  if (jeFileBytes < 0) jeFileBytes = jeJournalFile->FileSize();
  if (end > jeFileBytes) {
    static const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(nxJournalZeroAheadBytes), 0);
    jeJournalFile->WriteFileExactAt(end, static_cast<std::uint32_t>(zeros.size()), zeros.data());
    jeFileBytes = end + nxJournalZeroAheadBytes;
  }
  jeJournalFile->FlushFile(true);
  jePosition += static_cast<std::int64_t>(jePendingSize);
  jePendingSize = 0;
  jeCompleteOnDisk = true;
  if (jeNewFile) jeJournalFile->SyncFolder();
  jeNewFile = false;
  // The journal now holds this group's images: its end syncs this group's table files too. Until
  // the images are written into them (DeleteJournal) it does not end.
  std::shared_ptr<TnxPendingJournalEnd> e = jeExtending ? jeExtending : std::make_shared<TnxPendingJournalEnd>();
  e->File = jeJournalFile.get();
  e->Appended = true;
  e->Epoch = jeEpoch;
  e->Ordinal = jeOrdinal;
  e->Position = jePosition;
  e->TableFiles.resize(e->Tables.size(), nullptr);
  for (std::size_t i = 0; i < jeTables.size(); ++i) {
    auto it = std::find(e->Tables.begin(), e->Tables.end(), jeTables[i]);
    if (it == e->Tables.end()) {
      e->Tables.push_back(jeTables[i]);
      e->TableFiles.push_back(jeTableFiles[i]);
    } else {
      e->TableFiles[std::size_t(it - e->Tables.begin())] = jeTableFiles[i];
    }
  }
  e->TablesUnsynced = true;
  e->Busy = true;
  if (!jeExtending) {
    Pending().push_back(e);
    gnxPendingJournalEnds.fetch_add(1, std::memory_order_release);
    jeExtending = e;
  }
}

void Tnx1xJournalEngine::DeleteJournal() {
  if (!jeCreated) return;
  if (jeAppending && jeExtending && jeJournalFile && jeJournalFile->FileIsOpen() && jeInode != 0) {
    // The group's images are written into its table files, not synced: the journal stays
    // complete and holds them, and the next group of the folder appends behind them. Whatever
    // else changes those files, or makes another journal complete naming them, ends it first,
    // its table files synced before its end. A journal grown this far ends now.
    {
      std::lock_guard<std::mutex> g(PendingLock());
      jeExtending->Busy = false;
      if (jeExtending->EndRequested || jePosition >= nxAppendedJournalMaxBytes()) EndPendingLocked(*jeExtending);
      PrunePendingLocked();
    }
    jeExtending.reset();
    jeAppending = false;
    jeCompleteOnDisk = false;
    jeCreated = false;  // nothing left for the destructor
    TIdleJournal idle;
    idle.Name = bjeFileName;
    idle.File = std::move(jeJournalFile);
    idle.Device = jeDevice;
    idle.Inode = jeInode;
    idle.Owner = bjeOwner;
    idle.Size = jeFileBytes;
    if (jePending.size() <= nxIdleBufferMaxBytes) idle.Buffer = std::move(jePending);
    PutIdle(PoolKeyOfJournal(), std::move(idle));
    return;
  }
  if (jeJournalFile && jeJournalFile->FileIsOpen() && jeInode != 0) {
    const std::int64_t bytes = jeJournalFile->FileSize();
    const bool large = bytes > nxIdleJournalMaxBytes();
    if (jeGatheredImages && !large) {
      // A group's images, all on disk in its table files: applied again, the journal writes
      // what they hold. Its end waits for the next change of those files (nxEndPendingJournals).
      auto pending = std::make_shared<TnxPendingJournalEnd>();
      pending->File = jeJournalFile.get();
      pending->Tables = jeTables;
      {
        std::lock_guard<std::mutex> g(PendingLock());
        Pending().push_back(std::move(pending));
        gnxPendingJournalEnds.fetch_add(1, std::memory_order_release);
      }
    } else {
      // The commit ends with the complete flag zeroed on disk; the file waits for the next commit.
      WriteJournalHeader(false);
      jeJournalFile->FlushFile(true);
    }
    jeCompleteOnDisk = false;
    jeCreated = false;  // nothing left for the destructor
    // A large journal waits idle too (PutIdle keeps one a folder), so that the next large
    // commit writes over pages the file system has already allocated instead of allocating
    // them again and freeing them at every end; beyond the second bound it keeps no disk
    // space while idle.
    if ((large && jeGatheredImages) || bytes > nxLargeIdleJournalMaxBytes()) {
      // Its flag is zero on disk, so a deletion lost to a power cut leaves nothing to apply:
      // the folder need not be forced.
      try {
        jeJournalFile->CloseFile();
      } catch (...) {
      }
      ::unlink(bjeFileName.c_str());
      return;
    }
    TIdleJournal idle;
    idle.Name = bjeFileName;
    idle.File = std::move(jeJournalFile);
    idle.Device = jeDevice;
    idle.Inode = jeInode;
    idle.Owner = bjeOwner;
    idle.Size = jeFileBytes;
    idle.Large = large;
    if (jePending.size() <= nxIdleBufferMaxBytes) idle.Buffer = std::move(jePending);
    PutIdle(PoolKeyOfJournal(), std::move(idle));
    return;
  }
  if (jeJournalFile && jeJournalFile->FileIsOpen()) jeJournalFile->CloseFile();
  nxDeleteFile(bjeFileName);
  jeCreated = false;  // nothing left for the destructor
  jeCompleteOnDisk = false;
  if (jeJournalFile) jeJournalFile->SyncFolder();
}

// ---- Recovery ----------------------------------------------------------------------------------------

namespace {

struct TRecord {
  TnxBlockNumber Block;
  std::uint8_t SizeCode;
  std::uint8_t Kind;
  bool NoData;
  std::string Table;
  std::int64_t DataOffset;
};

[[noreturn]] void RaiseJournal(const std::string& aJournal, const std::string& aReason) {
  throw Enx1xJournalEngineException(DBIERR_FILECORRUPT, QuotedJournalEngine(aJournal) + ": " + aReason);
}

bool JournalRecordsOf(TnxBaseFile& aJournal, std::int64_t aSize, std::int64_t& aStart, std::int64_t& aEnd,
                      std::vector<std::pair<std::int64_t, std::int64_t>>& aRanges);

bool HashMatches(TnxBaseFile& aJournal, std::int64_t aStart, std::int64_t aBytes, TnxJournalHash& aSum, std::uint64_t aHash) {
  std::vector<std::uint8_t> buf(std::size_t(std::min<std::int64_t>(std::max<std::int64_t>(aBytes, 1), 1 << 20)));
  for (std::int64_t pos = aStart; pos < aStart + aBytes;) {
    std::uint32_t n = static_cast<std::uint32_t>(std::min<std::int64_t>(aStart + aBytes - pos, std::int64_t(buf.size())));
    aJournal.ReadFileExactAt(pos, n, buf.data());
    aSum.Add(buf.data(), n);
    pos += n;
  }
  return aSum.Digest() == aHash;
}

// The segments of an appended journal that apply: from the first, each whole and matching its
// hash, up to the first that is not (a group cut short in its sync, or what an earlier epoch
// left). None: the first group was cut short, nothing of it reached a table file.
bool AppendedSegments(TnxBaseFile& aJournal, std::int64_t aSize, std::uint64_t aEpoch,
                      std::vector<std::pair<std::int64_t, std::int64_t>>& aRanges) {
  std::int64_t pos = nxJournalCheckedHeaderSize;
  for (std::uint32_t ordinal = 1; pos + std::int64_t(nxJournalSegmentHeaderSize) <= aSize; ++ordinal) {
    std::uint8_t s[nxJournalSegmentHeaderSize];
    aJournal.ReadFileExactAt(pos, nxJournalSegmentHeaderSize, s);
    const std::int64_t bytes = nxGetInt64(s + 8);
    const std::int64_t start = pos + nxJournalSegmentHeaderSize;
    if (!nxHasSignature(s, "NXJS") || nxGetCardinal(s + 4) != ordinal || bytes < 0 || bytes > aSize - start) break;
    std::uint8_t bound[12];
    nxPutInt64(bound, static_cast<std::int64_t>(aEpoch));
    nxPutCardinal(bound + 8, ordinal);
    TnxJournalHash sum;
    sum.Add(bound, sizeof bound);
    if (!HashMatches(aJournal, start, bytes, sum, static_cast<std::uint64_t>(nxGetInt64(s + 16)))) break;
    aRanges.emplace_back(start, start + bytes);
    pos = start + bytes;
  }
  return !aRanges.empty();
}

// Where a journal's records lie: behind the header, up to the size its header gives (a journal
// with the hash) or to the file's end (one written before it); in the segments that apply for an
// appended one. False for a journal with the hash whose records are not all on disk as its
// header says: its commit was cut short in its one sync.
bool JournalRecords(TnxBaseFile& aJournal, std::int64_t aSize, std::vector<std::pair<std::int64_t, std::int64_t>>& aRanges) {
  aRanges.clear();
  std::int64_t aStart = 0, aEnd = 0;
  if (!JournalRecordsOf(aJournal, aSize, aStart, aEnd, aRanges)) return false;
  if (aRanges.empty()) aRanges.emplace_back(aStart, aEnd);
  return true;
}

bool JournalRecordsOf(TnxBaseFile& aJournal, std::int64_t aSize, std::int64_t& aStart, std::int64_t& aEnd,
                      std::vector<std::pair<std::int64_t, std::int64_t>>& aRanges) {
  std::uint8_t h[nxJournalCheckedHeaderSize] = {};
  if (aSize < std::int64_t(nxJournalHeaderSize)) return false;
  aJournal.ReadFileExactAt(0, nxJournalHeaderSize, h);
  if ((nxGetCardinal(h + 8) & nxJournalChecked) == 0) {
    // A journal of the old form has its first record (or its end record) right behind its
    // header: its records were on disk before its flag was set. The header of a new journal
    // goes to disk with its records in one sync, and a power cut may leave only the first bytes
    // of its last write: the complete flag without the type's high byte, over the zeros of the
    // header's first write that never reached the disk. That is a commit cut short, not an
    // old journal: its records begin 16 bytes further on.
    if (aSize > std::int64_t(nxJournalHeaderSize)) {
      std::uint8_t sig[4] = {};
      if (aSize < std::int64_t(nxJournalHeaderSize + sizeof sig)) return false;
      aJournal.ReadFileExactAt(nxJournalHeaderSize, sizeof sig, sig);
      if (!nxHasSignature(sig, "NXJR") && !nxHasSignature(sig, "NXJE")) return false;
    }
    aStart = nxJournalHeaderSize;
    aEnd = aSize;
    return true;
  }
  if (aSize < std::int64_t(nxJournalCheckedHeaderSize)) return false;
  aJournal.ReadFileExactAt(0, nxJournalCheckedHeaderSize, h);
  if (nxGetCardinal(h + 8) & nxJournalAppended)
    return AppendedSegments(aJournal, aSize, static_cast<std::uint64_t>(nxGetInt64(h + 12)), aRanges);
  const std::int64_t bytes = nxGetInt64(h + 12);
  const std::uint64_t hash = static_cast<std::uint64_t>(nxGetInt64(h + 20));
  aStart = nxJournalCheckedHeaderSize;
  if (bytes < std::int64_t(nxJournalRecordSize) || bytes > aSize - aStart) return false;
  aEnd = aStart + bytes;
  TnxJournalHash sum;
  return HashMatches(aJournal, aStart, bytes, sum, hash);
}

}  // namespace

void Tnx1xJournalEngine::ApplyJournal(const std::string& aJournalName, const std::string& aFolder, bool aCommit) {
  std::unique_ptr<TnxBaseFile> j = TnxBaseFile::Alloc(false, aJournalName, nullptr);
  j->OpenFile(omReadOnly, smExclusive, false, false);
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
  if (!JournalRecords(*j, j->FileSize(), ranges))
    RaiseJournal(aJournalName, "its records do not match the hash of its header");
  std::string folder = CanonicalFolder(aFolder);
  // Pass 1: read and check every record and every table file it names.
  std::vector<TRecord> records;
  struct TTable {
    std::uint32_t BlockSize;
    std::int64_t Size;
  };
  std::map<std::string, TTable> tables;
  std::uint8_t h[nxJournalRecordSize];
  // The ranges in their order (an appended journal's groups oldest first): a later image of a
  // block is written after an earlier one.
  for (const auto& [from, size] : ranges)
  for (std::int64_t pos = from; pos < size;) {
    if (size - pos < nxJournalRecordSize)
      throw Enx1xJournalEngineException(DBIERR_READERR,
                                        std::string("INTERNAL: Could not read exact number of bytes from file "
                                                    "[%s, %d bytes]"),
                                        TVarRecs{aJournalName, nxJournalRecordSize});
    j->ReadFileExactAt(pos, nxJournalRecordSize, h);
    // What follows the end record is left from an earlier commit that used the same file.
    if (nxHasSignature(h, "NXJE")) break;
    TRecord r;
    r.Block = nxGetCardinal(h + 4);
    r.SizeCode = h[8];
    r.Kind = h[9];
    r.NoData = h[10] == nxJournalNoData;
    if (!nxHasSignature(h, "NXJR") || r.SizeCode > nxbs64k ||
        (r.Kind != nxJournalBeforeImage && r.Kind != nxJournalAfterImage) || h[10] > nxJournalNoData || h[11] != 0 ||
        (r.NoData && r.Kind != nxJournalBeforeImage) || h[12] == 0)
      RaiseJournal(aJournalName, Format("the record at offset %d is damaged", pos));
    r.Table.assign(reinterpret_cast<const char*>(h + 13), h[12]);
    std::uint32_t bs = nxBlockSizeAllBytes(static_cast<TnxBlockSizeAll>(r.SizeCode));
    r.DataOffset = pos + nxJournalRecordSize;
    pos = r.DataOffset + (r.NoData ? 0 : bs);
    if (pos > size)
      throw Enx1xJournalEngineException(DBIERR_READERR,
                                        std::string("INTERNAL: Could not read exact number of bytes from file "
                                                    "[%s, %d bytes]"),
                                        TVarRecs{aJournalName, bs});
    bool matches = (r.Kind == nxJournalAfterImage) == aCommit;
    if (!matches || r.NoData) continue;
    records.push_back(r);
  }
  // The records' table files: only files of the database's own folder, and only with their own
  // block size. A header that cannot be read (a commit that died while writing it) is known from
  // the journal's own image of it.
  auto headerOf = [&](const std::string& aTable, std::uint8_t* aOut) {
    int fd = ::open(aTable.c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = fd >= 0 && ::pread(fd, aOut, 20, 0) == 20;
    if (fd >= 0) ::close(fd);
    auto valid = [&] { return (nxHasSignature(aOut, "NX!1") || nxHasSignature(aOut, "NX!2")) && aOut[nxfhBlockSize] <= nxbs64k; };
    if (ok && valid()) return true;
    for (const TRecord& r : records)
      if (r.Table == aTable && r.Block == 0) {
        j->ReadFileExactAt(r.DataOffset, 20, aOut);
        if (valid()) return true;
      }
    return false;
  };
  for (const TRecord& r : records) {
    std::uint32_t bs = nxBlockSizeAllBytes(static_cast<TnxBlockSizeAll>(r.SizeCode));
    fs::path tp(r.Table);
    if (!tp.is_absolute() || CanonicalFolder(tp.parent_path().string()) != folder)
      RaiseJournal(aJournalName, "it names " + QuotedJournalEngine(r.Table) + ", which is not a file of the database's folder");
    auto it = tables.find(r.Table);
    if (it == tables.end()) {
      struct stat st {};
      if (::stat(r.Table.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        RaiseJournal(aJournalName, "its table file " + QuotedJournalEngine(r.Table) + " is missing");
      std::uint8_t th[20] = {};
      if (!headerOf(r.Table, th))
        RaiseJournal(aJournalName, "the header of its table file " + QuotedJournalEngine(r.Table) + " cannot be read");
      it = tables.emplace(r.Table, TTable{nxBlockSizeAllBytes(static_cast<TnxBlockSizeAll>(th[nxfhBlockSize])),
                                          std::int64_t(st.st_size)})
               .first;
    }
    if (it->second.BlockSize != bs)
      RaiseJournal(aJournalName, Format("it holds blocks of %d bytes for %s, whose blocks have %d bytes", bs,
                                        QuotedJournalEngine(r.Table), it->second.BlockSize));
    if (r.Block == nxNoBlock ||
        (r.Kind == nxJournalBeforeImage && (std::int64_t(r.Block) + 1) * bs > it->second.Size))
      RaiseJournal(aJournalName, Format("block %d lies outside its table file %s", r.Block, QuotedJournalEngine(r.Table)));
  }
  // Pass 2: write the images. Each table file is opened once, exclusively.
  std::map<std::string, std::unique_ptr<TnxBaseFile>> open;
  std::vector<std::uint8_t> data(nxMaxBlockSize);
  for (const TRecord& r : records) {
    std::unique_ptr<TnxBaseFile>& f = open[r.Table];
    if (!f) {
      f = TnxBaseFile::Alloc(false, r.Table, nullptr);
      f->OpenFile(omReadWrite, smExclusive, true, false);
    }
    std::uint32_t bs = nxBlockSizeAllBytes(static_cast<TnxBlockSizeAll>(r.SizeCode));
    j->ReadFileExactAt(r.DataOffset, bs, data.data());
    f->WriteFileExactAt(std::int64_t(r.Block) * bs, bs, data.data());
  }
  for (auto& [name, f] : open) {
    f->FlushFile(true);
    f->CloseFile();
  }
  j->CloseFile();
}

void Tnx1xJournalEngine::CheckFolder(const std::string& aAlias, const std::string& aPath, std::uint32_t aEngineType) {
  tlReport = TnxJournalRecoveryReport();
  std::string path = aPath;
  if (path.empty() || path.back() != nxPathDelimiter) path += nxPathDelimiter;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) throw Enx1xJournalEngineException(DBIERR_INVALIDALIASPATH);
  std::vector<std::string> names;
  std::string suffix = std::string(".") + nxJournalExtension;
  if (DIR* d = ::opendir(path.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n.size() <= suffix.size() || !SameText(n.substr(n.size() - suffix.size()), suffix)) continue;
      struct stat fst {};
      if (::stat((path + n).c_str(), &fst) != 0 || S_ISDIR(fst.st_mode)) continue;
      names.push_back(n);
    }
    ::closedir(d);
  }
  // Newest first: journals carry rising numbers, and before images of an older commit must have
  // the last word when two interrupted commits touched the same block.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    bool da = !a.empty() && std::isdigit(static_cast<unsigned char>(a[0]));
    bool db = !b.empty() && std::isdigit(static_cast<unsigned char>(b[0]));
    if (da && db && a.size() != b.size()) return a.size() > b.size();
    return a > b;
  });
  std::vector<std::string> failures;
  for (const std::string& n : names) {
    std::string full = path + n;
    try {
      std::uint8_t h[nxJournalHeaderSize] = {};
      std::int64_t size;
      bool whole = false;
      {
        std::unique_ptr<TnxBaseFile> j = TnxBaseFile::Alloc(false, full, nullptr);
        try {
          j->OpenFile(omReadOnly, smExclusive, false, false);
        } catch (const EnxBaseException&) {
          // Held open by a running engine (a commit under way, or an idle journal): it is
          // that engine's, not an interrupted commit's.
          auto* w = dynamic_cast<TnxBaseWin32File*>(j.get());
          if (!w || w->OpenError() != EBUSY) throw;
          tlReport.Live.push_back(full);
          continue;
        }
        size = j->FileSize();
        if (size >= std::int64_t(nxJournalHeaderSize)) j->ReadFileExactAt(0, nxJournalHeaderSize, h);
        std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
        whole = nxHasSignature(h, "NXJH") && nxGetCardinal(h + 4) == nxJournalComplete &&
                JournalRecords(*j, size, ranges);
        j->CloseFile();
      }
      if (size < std::int64_t(nxJournalHeaderSize)) {
        // Cut short while it was being made: it never became complete, and no table file was
        // touched after it.
        nxDeleteFile(full);
        tlReport.Discarded.push_back(full);
        continue;
      }
      if (!nxHasSignature(h, "NXJH")) {
        tlReport.Skipped.push_back(full);
        continue;
      }
      std::uint32_t type = nxGetCardinal(h + 8) & ~(nxJournalChecked | nxJournalAppended);
      if (nxGetCardinal(h + 4) == nxJournalComplete && type > 2)
        RaiseJournal(full, Format("its journal type %d is unknown", type));
      // Not complete, or complete with records that did not all reach the disk in its one sync:
      // either way no table file was touched after it.
      if (!whole) {
        nxDeleteFile(full);
        tlReport.Discarded.push_back(full);
        continue;
      }
      std::uint32_t t = type != 0 ? type : aEngineType;
      bool commit = t != 2;
      ApplyJournal(full, path, commit);
      nxDeleteFile(full);
      tlReport.Applied.push_back(full);
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception& e) {
      failures.push_back(e.what());
    }
  }
  // The journals' going reaches the disk before anything new is written beside them: a journal
  // that came back after a power cut would put its images over later commits.
  if (!tlReport.Applied.empty() || !tlReport.Discarded.empty()) {
    int d = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int err = d < 0 ? errno : 0;
    if (d >= 0) {
      if (::fsync(d) != 0) err = errno;
      ::close(d);
    }
    if (err != 0 && err != EINVAL)
      throw nxCreateOSError<Enx1xJournalEngineException>(DBIERR_WRITEERR, "Recovery (\"" + path + "\")", err);
  }
  if (!failures.empty()) {
    std::string text;
    for (const std::string& f : failures) text += (text.empty() ? "" : "; ") + f;
    throw Enx1xJournalEngineException(
        DBIERR_FILECORRUPT,
        "The database " + QuotedJournalEngine(aAlias) + " in " + QuotedJournalEngine(path) +
            " cannot be opened: an interrupted commit could not be completed from its journal (" + text +
            "). The journal stays in place for another attempt.");
  }
}

}  // namespace korvi
