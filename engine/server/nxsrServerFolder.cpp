// Folders of table files: the folder's log sequence number in "nxTrans.cfg", journals of
// fail-safe commits, the open tables and databases of the folder, its place in the engine's
// inactive list, and the file-level table operations (build, delete, empty, rename, exists,
// dictionary, list, unique names).

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxllUtils.h"
#include "engine/server/nxsrServerEngine.h"
#include "engine/storage/nxsrFileHandling.h"
#include "rtl/DateTime.h"
#include "engine/base/nxsdFileDescriptors.h"

namespace korvi {

namespace fs = std::filesystem;

constexpr const char* nxTransConfigName = "nxTrans.cfg";

std::string nxTableKey(const std::string& aName) {
  // ASCII letters only, whatever the process locale: names are ASCII identifiers, and a byte of a
  // file name beyond ASCII stays as it is (as the "C" and UTF-8 locales leave it). Every look-up
  // of a table makes a key, so no locale is asked per letter either.
  std::string k = aName;
  for (char& c : k)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return k;
}

namespace {
bool SameAsciiText(const std::string& a, const std::string& b) { return nxTableKey(a) == nxTableKey(b); }

// Moves a file without ever replacing one that exists under the new name.
void RenameNoReplace(const std::string& aOldName, const std::string& aNewName) {
  if (::renameat2(AT_FDCWD, aOldName.c_str(), AT_FDCWD, aNewName.c_str(), RENAME_NOREPLACE) != 0)
    throw nxCreateOSErrorFmt<EnxFileManagementException>(DBIERR_NX_RENAMEFAILED,
                                                         "RenameFile (from \"%s\" to \"%s\")",
                                                         TVarRecs{aOldName, aNewName});
}

// A log sequence number read from a file is believed only below this bound: a damaged number
// near the type's end would let the folder's numbers run over.
constexpr TnxLSN nxLargestStoredLSN = TnxLSN(1) << 60;

// Forgets the folder's kept listing of table files, and the dictionaries kept for the tables
// named, when it goes out of scope, on every way out of an operation that makes, deletes or
// renames table files.
class TnxForgetTableFilesOnExit {
public:
  explicit TnxForgetTableFilesOnExit(TnxServerFolder* aFolder, std::vector<std::string> aTables = {})
      : fFolder(aFolder), fTables(std::move(aTables)) {}
  ~TnxForgetTableFilesOnExit() {
    fFolder->sfForgetTableFiles();
    for (const std::string& t : fTables) fFolder->sfForgetDictionary(t);
  }
  TnxForgetTableFilesOnExit(const TnxForgetTableFilesOnExit&) = delete;
  TnxForgetTableFilesOnExit& operator=(const TnxForgetTableFilesOnExit&) = delete;

private:
  TnxServerFolder* fFolder;
  std::vector<std::string> fTables;
};

std::string NotFoundMessageServerFolder(const std::string& aName) {
  return nxOriginalMessageMarker() + " Root table \"" + aName + "\" not found";
}
}  // namespace

// ---- The folder's transaction manager --------------------------------------------------------------

TnxServerTransactionMgr::TnxServerTransactionMgr(TnxServerFolder* aFolder)
    : TnxBaseTransactionMgr(aFolder->Engine()->BufferManager()), stmFolder(aFolder) {
  stmLoadLSN();
}

TnxServerTransactionMgr::~TnxServerTransactionMgr() {
  try {
    stmSaveLSN(true);
  } catch (...) {
  }
}

std::unique_ptr<TnxBaseJournalEngine> TnxServerTransactionMgr::CreateJournal(TnxLSN aLSN) {
  if (stmFolder->InMemOnly() || stmFolder->ReadOnly()) return nullptr;
  const TnxJournalEngineClass* cls = nxJournalEngineClass();
  if (!cls) return nullptr;
  return cls->Create(nxJoinPath(stmFolder->Path(), std::to_string(aLSN) + "." + nxJournalExtension));
}

TnxLSN TnxServerTransactionMgr::stmScanLSN() {
  TnxLSN largest = 0;
  std::error_code ec;
  std::string ext = "." + nxTableKey(stmFolder->Engine()->TableExtension());
  for (const fs::directory_entry& e : fs::directory_iterator(stmFolder->Path(), ec)) {
    std::error_code ec2;
    if (!e.is_regular_file(ec2)) continue;
    std::string name = e.path().filename().string();
    if (name.size() <= ext.size() || nxTableKey(name.substr(name.size() - ext.size())) != ext) continue;
    TnxLSN lsn = nxReadTableFileLSN(e.path().string());
    if (lsn > 0 && lsn < nxLargestStoredLSN) largest = std::max(largest, lsn);
  }
  return largest + 1;
}

void TnxServerTransactionMgr::stmLoadLSN() {
  TnxBufferManager* bm = btmBufferManager;
  if (stmFolder->InMemOnly()) {
    stmLoadedLSN = 1;
    bm->SetNextLSN(stmLoadedLSN);
    return;
  }
  std::string cfg = nxJoinPath(stmFolder->Path(), nxTransConfigName);
  std::error_code ec;
  bool valid = fs::is_regular_file(cfg, ec) && fs::file_size(cfg, ec) == 8;
  // A table file changed at or after the number was written: the scan takes over. Times are
  // compared exactly; a file written in the same tick as the number counts as changed, since
  // file systems give times of a coarse clock.
  bool tablesNewer = false;
  if (valid) {
    fs::file_time_type cfgTime = fs::last_write_time(cfg, ec);
    std::string ext = "." + nxTableKey(stmFolder->Engine()->TableExtension());
    for (const fs::directory_entry& e : fs::directory_iterator(stmFolder->Path(), ec)) {
      std::error_code ec2;
      if (!e.is_regular_file(ec2)) continue;
      std::string name = e.path().filename().string();
      if (name.size() <= ext.size() || nxTableKey(name.substr(name.size() - ext.size())) != ext) continue;
      if (e.last_write_time(ec2) >= cfgTime) {
        tablesNewer = true;
        break;
      }
    }
  }
  auto readNumber = [&]() -> TnxLSN {
    std::uint8_t buf[8];
    stmConfigFile->ReadFileExactAt(0, 8, buf);
    TnxLSN n = nxGetInt64(buf);
    if (n <= 0 || n >= nxLargestStoredLSN)
      throw EnxServerEngineException(DBIERR_FILECORRUPT, std::string("The folder's number %d is not one"),
                                     TVarRecs{n});
    return n;
  };
  TnxLSN number = 0;
  if (!stmFolder->ReadOnly()) {
    bool done = false;
    if (valid) {
      try {
        stmConfigFile = TnxBaseFile::Alloc(false, cfg, nullptr);
        stmConfigFile->OpenFile(omReadWrite, smExclusive, false, false);
        try {
          number = readNumber();
          if (tablesNewer) number = std::max(number, stmScanLSN());
        } catch (...) {
          number = stmScanLSN();
        }
        done = true;
      } catch (...) {
        stmConfigFile.reset();
      }
    }
    if (!done) {
      try {
        stmConfigFile = TnxBaseFile::Alloc(false, cfg, nullptr);
        stmConfigFile->OpenFile(omReadWrite, smExclusive, false, true);
        number = stmScanLSN();
        done = true;
      } catch (...) {
        stmConfigFile.reset();
        // Another engine holds the folder for writing, or the folder cannot be written.
        stmFolder->SetReadOnly();
      }
    }
  }
  if (stmFolder->ReadOnly()) {
    if (fs::exists(cfg, ec)) {
      // Not guarded: a folder that another engine holds for writing cannot be opened here.
      stmConfigFile = TnxBaseFile::Alloc(false, cfg, nullptr);
      stmConfigFile->OpenFile(omReadOnly, smShareRead, false, false);
      try {
        number = valid ? readNumber() : stmScanLSN();
        if (valid && tablesNewer) number = std::max(number, stmScanLSN());
      } catch (...) {
        number = stmScanLSN();
      }
    } else {
      number = stmScanLSN();
    }
  }
  stmLoadedLSN = number;
  // The folder's number reaches the cache first, so that the number written now is above every
  // number the folder's files carry.
  bm->SetNextLSN(number);
  stmSaveLSN(false);
}

void TnxServerTransactionMgr::stmSaveLSN(bool aClose) {
  if (stmConfigFile && stmConfigFile->FileIsOpen() && !stmFolder->ReadOnly() && !stmFolder->InMemOnly()) {
    try {
      std::uint8_t buf[8];
      nxPutInt64(buf, btmBufferManager->NextLSN());
      stmConfigFile->WriteFileExactAt(0, 8, buf);
    } catch (...) {
    }
  }
  if (aClose && stmConfigFile) {
    try {
      if (stmConfigFile->FileIsOpen()) stmConfigFile->CloseFile();
    } catch (...) {
    }
    stmConfigFile.reset();
  }
}

TnxLSN nxReadTableFileLSN(const std::string& aFileName) {
  int fd = ::open(aFileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::uint8_t buf[8];
  ssize_t n = ::pread(fd, buf, 8, 8);
  ::close(fd);
  return n == 8 ? nxGetInt64(buf) : 0;
}

// ---- The folder --------------------------------------------------------------------------------

TnxServerFolder::TnxServerFolder(TnxServerEngine* aServerEngine, const std::string& aPath)
    : TnxLockedOptionsExtendableServerObject(nullptr), sfServerEngine(aServerEngine), sfPath(aPath) {
  sfInMemOnly = aServerEngine->HasOption(seoInMemOnly) || aPath.empty() || aPath[0] == '#';
  sfReadOnly = !sfInMemOnly && aServerEngine->HasOption(seoReadOnly);
  stTransManager = std::make_unique<TnxServerTransactionMgr>(this);
  sfForceFailSafe = aServerEngine->HasOption(seoForceFailSafe);
  sfRegister();
}

TnxServerFolder::~TnxServerFolder() {
  TnxPadlockGuard g(sfDatabasesPadlock);
  sfRemoveFromInactiveList();
  sfUnregister();
  {
    TnxPadlockGuard t(sfTablesPadlock);
    while (!sfTables.empty()) {
      TnxServerRootTable* table = std::prev(sfTables.end())->second;
      try {
        Free(table);
      } catch (const std::exception& e) {
        asoConvertException(e);
      }
      // A table whose destruction failed still leaves the list.
      for (auto it = sfTables.begin(); it != sfTables.end(); ++it)
        if (it->second == table) {
          sfTables.erase(it);
          break;
        }
    }
  }
  stTransManager.reset();
  sfCloseWatch();
}

void TnxServerFolder::AfterConstruction() {
  TnxLockedOptionsExtendableServerObject::AfterConstruction();
  sfServerEngine->seFolderCount.fetch_add(1);
  sfLockedIncDone = true;
}

void TnxServerFolder::BeforeDestruction() {
  if (sfLockedIncDone) sfServerEngine->seFolderCount.fetch_sub(1);
  sfLockedIncDone = false;
  TnxLockedOptionsExtendableServerObject::BeforeDestruction();
}

void TnxServerFolder::sfRegister() {
  TnxPadlockGuard g(sfServerEngine->seFoldersPadlock);
  sfServerEngine->seFolders[sfPath] = this;
}

void TnxServerFolder::sfUnregister() {
  TnxPadlockGuard g(sfServerEngine->seFoldersPadlock);
  auto it = sfServerEngine->seFolders.find(sfPath);
  if (it != sfServerEngine->seFolders.end() && it->second == this) sfServerEngine->seFolders.erase(it);
}

void TnxServerFolder::WriteDebugInfo(InxExceptionDataContainer& aContainer) {
  TnxLockedOptionsExtendableServerObject::WriteDebugInfo(aContainer);
  aContainer.AddString("Path", sfPath);
  aContainer.AddBoolean("InMemOnly", sfInMemOnly);
  aContainer.AddBoolean("ReadOnly", sfReadOnly);
  int n = 0;
  {
    TnxPadlockGuard g(sfDatabasesPadlock);
    for (TnxServerDatabase* d = sfDatabasesHead; d; d = d->sdFolderNext) ++n;
  }
  aContainer.AddString("OpenDatabases", n == 0 ? "None" : n == 1 ? "One" : "Multiple");
  TnxPadlockGuard g(sfTablesPadlock);
  aContainer.AddInteger("OpenTables", static_cast<std::uint32_t>(sfTables.size()));
}

// ---- Inactivity ---------------------------------------------------------------------------------

bool TnxServerFolder::sfTryFreeTable(TnxServerRootTable* aTable, bool aIgnoreKeepInMemory, bool aRequestClose) {
  aTable->sbtLockIsInactive.fetch_add(1);
  bool can = aTable->srtCanClose(aIgnoreKeepInMemory, aRequestClose, 1);
  aTable->sbtLockIsInactive.fetch_sub(1);
  std::int32_t zero = 0;
  if (!can || !aTable->sbtLockIsInactive.compare_exchange_strong(zero, 0)) return false;
  Free(aTable);
  return true;
}

bool TnxServerFolder::sfIsInactive(bool aIgnoreKeepInMemory, bool aRequestClose) {
  {
    TnxPadlockGuard g(sfDatabasesPadlock);
    if (sfDatabasesHead) return false;
  }
  TnxPadlockGuard g(sfTablesPadlock);
  std::vector<TnxServerRootTable*> tables;
  for (auto& [k, t] : sfTables) tables.push_back(t);
  for (auto it = tables.rbegin(); it != tables.rend(); ++it) {
    bool present = false;
    for (auto& [k, t] : sfTables)
      if (t == *it) present = true;
    if (!present) continue;  // a test before closed it
    if (!(*it)->srtCanClose(aIgnoreKeepInMemory, aRequestClose, 0)) return false;
  }
  return true;
}

void TnxServerFolder::sfCheckInactive() {
  bool noDatabase;
  {
    TnxPadlockGuard g(sfDatabasesPadlock);
    noDatabase = sfDatabasesHead == nullptr;
  }
  if (noDatabase && sfInMemoryCount.load() == 0 && sfIsInactive(false, false)) sfAddToInactiveList();
  else sfRemoveFromInactiveList();
}

void TnxServerFolder::sfAddToInactiveList() {
  TnxPadlockGuard g(sfServerEngine->seInactiveFoldersPadlock);
  if (Destroying() || sfInServerEngineInactiveFolders) return;
  sfInactiveSince = Now();
  nxListAppend<TnxServerFolder, &TnxServerFolder::sfServerEngineInactiveFoldersPrev,
               &TnxServerFolder::sfServerEngineInactiveFoldersNext>(sfServerEngine->seInactiveFoldersHead,
                                                                    sfServerEngine->seInactiveFoldersTail, this);
  sfInServerEngineInactiveFolders = true;
  sfServerEngine->seInactiveFoldersCount++;
}

void TnxServerFolder::sfRemoveFromInactiveList() {
  TnxPadlockGuard g(sfServerEngine->seInactiveFoldersPadlock);
  if (!sfInServerEngineInactiveFolders) return;
  nxListRemove<TnxServerFolder, &TnxServerFolder::sfServerEngineInactiveFoldersPrev,
               &TnxServerFolder::sfServerEngineInactiveFoldersNext>(sfServerEngine->seInactiveFoldersHead,
                                                                    sfServerEngine->seInactiveFoldersTail, this);
  sfInServerEngineInactiveFolders = false;
  sfServerEngine->seInactiveFoldersCount--;
}

TnxErrorCode TnxServerFolder::sfCloseInactiveTables() {
  if (!sfTablesPadlock.TryLock()) return DBIERR_LOCKED;
  TnxErrorCode result = 0;
  try {
    result = NotifyExtenders(eaCloseInactiveTables, true);
    if (result == 0) {
      bool freed = true;
      while (freed) {
        freed = false;
        std::vector<TnxServerRootTable*> tables;
        for (auto& [k, t] : sfTables) tables.push_back(t);
        for (auto it = tables.rbegin(); it != tables.rend(); ++it) {
          bool present = false;
          for (auto& [k, t] : sfTables)
            if (t == *it) present = true;
          if (!present) continue;
          try {
            if (sfTryFreeTable(*it, false, true)) freed = true;
          } catch (const std::exception& e) {
            asoConvertException(e);
          }
        }
      }
      result = NotifyExtenders(eaCloseInactiveTables, false);
    }
  } catch (const std::exception& e) {
    result = asoConvertException(e);
  }
  sfTablesPadlock.Unlock();
  return result;
}

// ---- Names and files ----------------------------------------------------------------------------

std::string TnxServerFolder::sfStripExtension(const std::string& aName) {
  // Compared in place: every look-up of a table strips its name.
  const std::string& ext = sfServerEngine->TableExtension();
  const std::size_t n = ext.size() + 1;
  if (aName.size() <= n || aName[aName.size() - n] != '.') return aName;
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (std::size_t i = 0; i < ext.size(); ++i)
    if (upper(aName[aName.size() - ext.size() + i]) != upper(ext[i])) return aName;
  return aName.substr(0, aName.size() - n);
}

std::string TnxServerFolder::sfFilePath(const std::string& aTableName, const std::string& aExtension) {
  return nxJoinPath(sfPath, nxJoinExtension(aTableName, aExtension));
}

namespace {
// How long after the folder's last change a listing must have been taken to be trusted: a later
// change may carry the same time when it falls in the same tick of the file system's clock (the
// kernel stamps with a coarse clock, a few milliseconds; file systems that keep whole seconds
// have a granularity of up to two).
constexpr std::int64_t nxFineListingMargin = 100'000'000;     // ns
constexpr std::int64_t nxCoarseListingMargin = 2'100'000'000;  // ns
// The largest main file of a table just built whose bytes are hashed to check a kept dictionary
// (a new table's file is a few blocks).
constexpr std::int64_t nxHashedTableFileLimit = 256 * 1024;
// How many dictionaries a folder keeps before it stops keeping those of the tables it builds: a
// build keeps one whether or not its columns are ever listed.
constexpr std::size_t nxKeptBuiltDictionaryLimit = 8192;

// A hash of a file's bytes, to tell whether the file still holds them: four lanes of 64-bit words
// mixed by multiplication (a few gigabytes a second), the tail bytes and the length folded in.
std::uint64_t HashFileBytes(const char* aBytes, std::size_t aCount) {
  constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
  std::uint64_t a = 0x243F6A8885A308D3ull, b = 0x13198A2E03707344ull, c = 0xA4093822299F31D0ull,
                d = 0x082EFA98EC4E6C89ull;
  auto word = [&](std::size_t aAt) {
    std::uint64_t w;
    std::memcpy(&w, aBytes + aAt, sizeof w);
    return w;
  };
  std::size_t i = 0;
  for (; i + 32 <= aCount; i += 32) {
    a = std::rotl((a ^ word(i)) * k, 29);
    b = std::rotl((b ^ word(i + 8)) * k, 29);
    c = std::rotl((c ^ word(i + 16)) * k, 29);
    d = std::rotl((d ^ word(i + 24)) * k, 29);
  }
  std::uint64_t h = static_cast<std::uint64_t>(aCount) * k;
  for (; i < aCount; ++i) h = (h ^ static_cast<std::uint8_t>(aBytes[i])) * 0x100000001B3ull;
  for (std::uint64_t l : {a, b, c, d}) h = std::rotl((h ^ l) * k, 31);
  return h ^ (h >> 29);
}

std::int64_t TimespecNanoseconds(const struct timespec& aTime) {
  return static_cast<std::int64_t>(aTime.tv_sec) * 1'000'000'000 + aTime.tv_nsec;
}

std::int64_t RealTimeNanoseconds() {
  struct timespec t {};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return TimespecNanoseconds(t);
}
}  // namespace

bool TnxServerFolder::sfIsRegularTableFile(const std::string& aFolder, const TnxTableFileListing::TEntry& aEntry) {
  if (aEntry.LinkName.empty()) return true;
  struct stat st {};
  return ::stat(nxJoinPath(aFolder, aEntry.LinkName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

TnxServerFolder::TnxTableFilesPin::TnxTableFilesPin(TnxServerFolder* aFolder) : FFolder(aFolder) {
  std::lock_guard<std::mutex> g(FFolder->sfTableFilesMutex);
  const std::thread::id me = std::this_thread::get_id();
  if (FFolder->sfTableFilesPinDepth > 0 && FFolder->sfTableFilesPinnedBy != me) return;
  FFolder->sfTableFilesPinnedBy = me;
  if (FFolder->sfTableFilesPinDepth == 0) FFolder->sfWalkHeardWatch = false;
  ++FFolder->sfTableFilesPinDepth;
  FActive = true;
}

TnxServerFolder::TnxTableFilesPin::~TnxTableFilesPin() {
  if (!FActive) return;
  std::lock_guard<std::mutex> g(FFolder->sfTableFilesMutex);
  if (--FFolder->sfTableFilesPinDepth > 0) return;
  FFolder->sfTableFilesPinnedBy = std::thread::id();
  FFolder->sfTableFilesPinned.reset();
  FFolder->sfWalkHeardWatch = false;
}

std::shared_ptr<const TnxServerFolder::TnxTableFileListing> TnxServerFolder::sfTableFiles() {
  const bool pinned = [&] {
    std::lock_guard<std::mutex> g(sfTableFilesMutex);
    return sfTableFilesPinDepth > 0 && sfTableFilesPinnedBy == std::this_thread::get_id();
  }();
  if (pinned) {
    std::lock_guard<std::mutex> g(sfTableFilesMutex);
    if (sfTableFilesPinned) return sfTableFilesPinned;
  }
  std::shared_ptr<const TnxTableFileListing> listing = sfTableFilesNow();
  if (pinned) {
    std::lock_guard<std::mutex> g(sfTableFilesMutex);
    sfTableFilesPinned = listing;
  }
  return listing;
}

std::shared_ptr<const TnxServerFolder::TnxTableFileListing> TnxServerFolder::sfTableFilesNow() {
  std::int64_t seenAt = RealTimeNanoseconds();
  struct stat st {};
  bool known = ::stat(sfPath.c_str(), &st) == 0;
  std::int64_t modified = known ? TimespecNanoseconds(st.st_mtim) : 0;
  std::int64_t changed = known ? TimespecNanoseconds(st.st_ctim) : 0;
  {
    std::lock_guard<std::mutex> g(sfTableFilesMutex);
    const TnxTableFileListing* kept = sfTableFilesKept.get();
    if (known && kept && kept->Device == static_cast<std::uint64_t>(st.st_dev) &&
        kept->Inode == static_cast<std::uint64_t>(st.st_ino) && kept->Modified == modified &&
        kept->Changed == changed &&
        kept->SeenAt - std::max(modified, changed) >=
            (kept->CoarseTimes ? nxCoarseListingMargin : nxFineListingMargin))
      return sfTableFilesKept;
  }
  auto listing = std::make_shared<TnxTableFileListing>();
  listing->Device = known ? static_cast<std::uint64_t>(st.st_dev) : 0;
  listing->Inode = known ? static_cast<std::uint64_t>(st.st_ino) : 0;
  listing->Modified = modified;
  listing->Changed = changed;
  listing->SeenAt = seenAt;
  // Whole seconds in both times: a file system that keeps no finer times (or, rarely, a change on
  // the second), the longer margin either way.
  listing->CoarseTimes = known && st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0;
  const std::string ext = "." + nxTableKey(sfServerEngine->TableExtension());
  if (DIR* dir = known ? ::opendir(sfPath.c_str()) : nullptr) {
    while (const struct dirent* e = ::readdir(dir)) {
      std::string name = e->d_name;
      if (name.size() <= ext.size() || nxTableKey(name.substr(name.size() - ext.size())) != ext) continue;
      unsigned char type = e->d_type;
      if (type == DT_UNKNOWN) {
        struct stat fst {};
        if (::fstatat(::dirfd(dir), e->d_name, &fst, AT_SYMLINK_NOFOLLOW) != 0) continue;
        type = S_ISREG(fst.st_mode) ? DT_REG : S_ISLNK(fst.st_mode) ? DT_LNK : DT_DIR;
      }
      if (type != DT_REG && type != DT_LNK) continue;
      std::string stem = name.substr(0, name.size() - ext.size());
      listing->ByKey[nxTableKey(stem)].push_back({stem, type == DT_LNK ? name : std::string()});
    }
    ::closedir(dir);
  } else {
    // An unreadable folder is listed again next time.
    known = false;
  }
  std::lock_guard<std::mutex> g(sfTableFilesMutex);
  if (known) sfTableFilesKept = listing;
  else sfTableFilesKept.reset();
  return listing;
}

void TnxServerFolder::sfForgetTableFiles() {
  std::lock_guard<std::mutex> g(sfTableFilesMutex);
  sfTableFilesKept.reset();
  sfTableFilesPinned.reset();
}

bool TnxServerFolder::sfStampTableFile(const std::string& aDiskName, bool aForServer, TnxKeptDictionary& aStamp) {
  // The clock is read before the file: a change after it that keeps the file's times is one
  // within the times' granularity, which the margin of the look-up rules out.
  aStamp.SeenAt = RealTimeNanoseconds();
  struct stat st {};
  if (::stat(sfFilePath(aDiskName, sfServerEngine->TableExtension()).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return false;
  aStamp.Device = static_cast<std::uint64_t>(st.st_dev);
  aStamp.Inode = static_cast<std::uint64_t>(st.st_ino);
  aStamp.Size = static_cast<std::int64_t>(st.st_size);
  aStamp.Modified = TimespecNanoseconds(st.st_mtim);
  aStamp.Changed = TimespecNanoseconds(st.st_ctim);
  aStamp.CoarseTimes = st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0;
  aStamp.ForServer = aForServer;
  return true;
}

bool TnxServerFolder::sfHashTableFile(const std::string& aDiskName, std::int64_t aExpectedSize, std::uint64_t& aHash) {
  aHash = 0;
  if (aExpectedSize > nxHashedTableFileLimit) return false;
  const std::int64_t room = aExpectedSize < 0 ? nxHashedTableFileLimit : aExpectedSize;
  int fd = ::open(sfFilePath(aDiskName, sfServerEngine->TableExtension()).c_str(), O_RDONLY | O_CLOEXEC | O_NOATIME);
  if (fd < 0 && errno == EPERM)
    fd = ::open(sfFilePath(aDiskName, sfServerEngine->TableExtension()).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // One byte more than there is room for tells a file that grew.
  const std::size_t size = static_cast<std::size_t>(room) + 1;
  std::unique_ptr<char[]> bytes(new char[size]);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, bytes.get() + got, size - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
    // A regular file reads short only at its end: no call more to hear it.
    if (static_cast<std::size_t>(n) < size - (got - static_cast<std::size_t>(n))) break;
  }
  ::close(fd);
  if (got > static_cast<std::size_t>(room) || (aExpectedSize >= 0 && got != static_cast<std::size_t>(aExpectedSize)))
    return false;
  aHash = HashFileBytes(bytes.get(), got);
  return true;
}

void TnxServerFolder::sfKeepBuiltDictionary(const std::string& aDiskName, bool aForServer, std::uint64_t aContentHash,
                                            std::unique_ptr<TnxServerDataDict> aDictionary,
                                            const TnxBuildWatch& aWatch) {
  TnxKeptDictionary stamp;
  if (!aDictionary || !sfStampTableFile(aDiskName, aForServer, stamp)) return;
  stamp.HasContentHash = true;
  stamp.ContentHash = aContentHash;
  // A name that is a link leads elsewhere: such tables are read as they are asked for.
  struct stat own {};
  if (::lstat(sfFilePath(aDiskName, sfServerEngine->TableExtension()).c_str(), &own) != 0 || !S_ISREG(own.st_mode))
    return;
  aDictionary->ForceOffReadOnly();
  stamp.FileIsLink = false;
  stamp.Dictionary = std::shared_ptr<TnxDataDictionary>(std::move(aDictionary));
  std::lock_guard<std::mutex> kg(sfTableFilesMutex);
  if (sfDictionariesKept.size() >= nxKeptBuiltDictionaryLimit) return;
  const std::string key = nxTableKey(aDiskName);
  if (aWatch.Watched) {
    // Everything heard since the file's watch began must be the build's own closing of its files:
    // then the file holds the bytes hashed, and the entry is answered without a look at it until
    // the watch hears a change.
    sfWatchBuildCloseKey = key;
    const std::uint64_t closes = sfWatchBuildClosesHeard;
    const bool watching = sfDrainWatch();
    sfWatchBuildCloseKey.clear();
    stamp.Watched = watching && sfWatchHeard - aWatch.Heard == sfWatchBuildClosesHeard - closes;
  }
  sfDictionariesKept[key] = std::move(stamp);
}

namespace {
// File systems whose changes all pass through this machine's kernel: a watch hears every one.
// Network and user-space file systems change behind it and are stamped per look-up.
bool nxWatchableFileSystem(const std::string& aPath) {
  struct statfs fs {};
  if (::statfs(aPath.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:      // ext2/3/4
    case 0x58465342UL:  // xfs
    case 0x9123683EUL:  // btrfs
    case 0x01021994UL:  // tmpfs
    case 0xF2F52010UL:  // f2fs
      return true;
    default:
      return false;
  }
}
}  // namespace

namespace {
std::atomic<std::size_t> gFolderWatchesMost{64};
std::atomic<std::size_t> gFolderFileWatchesMost{1024};
std::atomic<std::size_t> gFolderWatchesOpen{0};
}  // namespace

void nxSetFolderWatchBounds(std::size_t aFolders, std::size_t aFilesPerFolder) {
  gFolderWatchesMost = aFolders;
  gFolderFileWatchesMost = aFilesPerFolder;
}

void TnxServerFolder::sfCloseWatch() {
  if (sfWatchFd >= 0) {
    ::close(sfWatchFd);
    gFolderWatchesOpen.fetch_sub(1);
  }
  sfWatchFd = -1;
  sfWatchDirWd = -1;
  sfWatchFileKeys.clear();
}

bool TnxServerFolder::sfWatchFile(const std::string& aDiskName) {
  if (sfWatchFd < 0) return false;
  if (sfWatchFileKeys.size() >= gFolderFileWatchesMost.load()) return false;
  const int wd = ::inotify_add_watch(sfWatchFd, sfFilePath(aDiskName, sfServerEngine->TableExtension()).c_str(),
                                     IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF);
  if (wd < 0) return false;
  sfWatchFileKeys[wd] = nxTableKey(aDiskName);
  return true;
}

bool TnxServerFolder::sfDrainWatch() {
  if (sfInMemOnly) return false;
  if (sfWatchFd < 0 && !sfWatchTried) {
    sfWatchTried = true;
    // A place among the process's watched folders, taken before the watch is made.
    std::size_t open = gFolderWatchesOpen.load();
    bool place = false;
    while (open < gFolderWatchesMost.load() && !(place = gFolderWatchesOpen.compare_exchange_weak(open, open + 1))) {
    }
    if (place && !nxWatchableFileSystem(sfPath)) {
      gFolderWatchesOpen.fetch_sub(1);
      place = false;
    }
    if (place) {
      int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      // The folder hears names come and go; what is written into a file is heard only on the
      // file's own watch, which every entry handed out unlooked-at has. Writes into the folder's
      // other files (every commit's journal) then queue nothing: the queue does not fill with
      // them until it overflows, and no write of a commit pays for an event.
      const int wd = fd < 0 ? -1
                            : ::inotify_add_watch(fd, sfPath.c_str(),
                                                  IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                                      IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
      if (fd >= 0 && wd < 0) {
        ::close(fd);
        fd = -1;
      }
      if (fd < 0) gFolderWatchesOpen.fetch_sub(1);
      sfWatchFd = fd;
      sfWatchDirWd = wd;
      // Nothing kept so far was checked under the watch.
      for (auto& [key, kept] : sfDictionariesKept) kept.Watched = false;
    }
  }
  if (sfWatchFd < 0) return false;
  sfWatchDrainCount.fetch_add(1, std::memory_order_relaxed);
  const std::string ext = "." + nxTableKey(sfServerEngine->TableExtension());
  alignas(struct inotify_event) char buf[16384];
  bool all = false;
  for (;;) {
    const ssize_t n = ::read(sfWatchFd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Nothing more to hear (EAGAIN); any other failure ends the watch.
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) all = true, sfCloseWatch();
      break;
    }
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const struct inotify_event*>(buf + at);
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
      ++sfWatchHeard;
      // Only the close of a descriptor that could write, which changes no byte (a write is heard
      // as IN_MODIFY), of a file of the table whose build is ending.
      if (!sfWatchBuildCloseKey.empty() && e->mask == IN_CLOSE_WRITE) {
        std::string key;
        if (e->wd == sfWatchDirWd && e->len > 0) {
          const std::string name(e->name);
          key = nxTableKey(name.substr(0, std::min(name.rfind('.'), name.size())));
        } else if (auto w = sfWatchFileKeys.find(e->wd); w != sfWatchFileKeys.end()) {
          key = w->second;
        }
        if (key == sfWatchBuildCloseKey) ++sfWatchBuildClosesHeard;
      }
      if (e->wd >= 0 && e->wd != sfWatchDirWd) {
        // A table file's own watch: its entry is checked again; a watch the kernel ended goes.
        auto w = sfWatchFileKeys.find(e->wd);
        if (w != sfWatchFileKeys.end()) {
          auto it = sfDictionariesKept.find(w->second);
          if (it != sfDictionariesKept.end()) it->second.Watched = false;
          if (e->mask & IN_IGNORED) sfWatchFileKeys.erase(w);
        }
        continue;
      }
      if (e->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
        all = true;
        // The folder went or moved, or events were lost: the watch no longer speaks for it.
        if (!(e->mask & IN_Q_OVERFLOW)) sfCloseWatch(), sfWatchTried = false;
        continue;
      }
      if (e->len == 0) continue;
      std::string name(e->name);
      if (name.size() <= ext.size() || nxTableKey(name.substr(name.size() - ext.size())) != ext) continue;
      auto it = sfDictionariesKept.find(nxTableKey(name.substr(0, name.size() - ext.size())));
      if (it != sfDictionariesKept.end()) it->second.Watched = false;
    }
    if (sfWatchFd < 0) break;
  }
  if (all)
    for (auto& [key, kept] : sfDictionariesKept) kept.Watched = false;
  return sfWatchFd >= 0;
}

bool TnxServerFolder::sfDrainWatchForLookUp() {
  const bool walk = sfTableFilesPinDepth > 0 && sfTableFilesPinnedBy == std::this_thread::get_id();
  if (walk && sfWalkHeardWatch && sfWatchFd >= 0) return true;
  const bool watching = sfDrainWatch();
  if (walk) sfWalkHeardWatch = watching;
  return watching;
}

void TnxServerFolder::sfForgetDictionary(const std::string& aTableName, bool aUnwatch) {
  std::lock_guard<std::mutex> g(sfTableFilesMutex);
  const std::string key = nxTableKey(aTableName);
  sfDictionariesKept.erase(key);
  if (!aUnwatch || sfWatchFd < 0) return;
  // No entry is left that the file's watch speaks for, and the table's own writes would each
  // queue an event: the watch goes, and the next look-up watches the file again before its check
  // (a check under way hears the watch's removal and marks nothing). Every watch of the name
  // goes: a file replaced under it may keep its old one until the kernel's removal is heard.
  for (auto it = sfWatchFileKeys.begin(); it != sfWatchFileKeys.end();)
    if (it->second == key) {
      ::inotify_rm_watch(sfWatchFd, it->first);
      it = sfWatchFileKeys.erase(it);
    } else {
      ++it;
    }
}

TnxErrorCode TnxServerFolder::sfFindTableFile(const std::string& aTableName, std::string& aDiskName, bool* aIsLink) {
  aDiskName.clear();
  if (aIsLink) *aIsLink = false;
  if (sfInMemOnly) return DBIERR_OBJNOTFOUND;
  std::shared_ptr<const TnxTableFileListing> files = sfTableFiles();
  auto it = files->ByKey.find(nxTableKey(aTableName));
  if (it == files->ByKey.end()) return DBIERR_OBJNOTFOUND;
  int found = 0;
  for (const TnxTableFileListing::TEntry& e : it->second) {
    if (!sfIsRegularTableFile(sfPath, e)) continue;
    if (++found > 1)
      return EnxBaseException::nxSetMessage(
          DBIERR_NOSUCHTABLE, nxOriginalMessageMarker() + " Two table files named \"" + aTableName +
                                  "\" differ only in letter case");
    aDiskName = e.Stem;
    if (aIsLink) *aIsLink = !e.LinkName.empty();
  }
  return found == 1 ? 0 : DBIERR_OBJNOTFOUND;
}

TnxServerRootTable* TnxServerFolder::sfFindTable(const std::string& aTableName) {
  auto it = sfTables.find(nxTableKey(aTableName));
  return it == sfTables.end() ? nullptr : it->second;
}

// ---- Table operations ---------------------------------------------------------------------------

TnxErrorCode TnxServerFolder::sfTableExists(const std::string& aTableName) {
  std::string name = sfStripExtension(aTableName);
  TnxPadlockGuard g(sfTablesPadlock);
  if (TnxServerRootTable* t = sfFindTable(name))
    return t->TableScope() == tsTempDatabase || t->TableScope() == tsTempUnnamed ? DBIERR_OBJNOTFOUND : 0;
  if (sfInMemOnly) return DBIERR_OBJNOTFOUND;
  if (nxIsBracketOrTripleHashName(name) || nxIsDoubleHashPrefixedName(name)) return DBIERR_OBJNOTFOUND;
  std::string disk;
  return sfFindTableFile(name, disk);
}

TnxErrorCode TnxServerFolder::sfTableCreate(const std::string& aTableName, const std::string& aPassword,
                                            TnxServerRootTable*& aTable, TnxTableScope aTableScope,
                                            TnxDataDictionary* aDictionary, bool aForServer) {
  return sfTableCreateFrom(aTableName, aPassword, aTable, aTableScope, aDictionary, nullptr, aForServer);
}

TnxErrorCode TnxServerFolder::sfTableCreate(const std::string& aTableName, const std::string& aPassword,
                                            TnxServerRootTable*& aTable, TnxTableScope aTableScope,
                                            std::unique_ptr<TnxServerDataDict>& aDictionary, bool aForServer) {
  TnxDataDictionary* d = aDictionary.get();
  return sfTableCreateFrom(aTableName, aPassword, aTable, aTableScope, d, &aDictionary, aForServer);
}

TnxErrorCode TnxServerFolder::sfTableCreateFrom(const std::string& aTableName, const std::string& aPassword,
                                                TnxServerRootTable*& aTable, TnxTableScope aTableScope,
                                                TnxDataDictionary* aDictionary, std::unique_ptr<TnxServerDataDict>* aOwn,
                                                bool aForServer, bool aSyncedLater) {
  aTable = nullptr;
  if (sfReadOnly && (aTableScope == tsPersistent || aTableScope == tsTempGlobal)) return DBIERR_READONLYDB;
  if (sfInMemOnly && aTableScope == tsPersistent)
    return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED,
                                          "TableScope tsPersistent is not supported for in-memory database");
  // Tables of the other scopes have no files.
  std::optional<TnxForgetTableFilesOnExit> forgetTableFiles;
  if (aTableScope == tsPersistent) forgetTableFiles.emplace(this);
  TnxServerRootTable* table =
      nxCreateServerObject<TnxServerRootTable>(this, aTableName, omReadWrite, smExclusive, aTableScope);
  const bool adopted = aOwn && *aOwn;
  if (adopted) table->srtAdoptDictionary(std::move(*aOwn));
  TnxServerTransaction trans(sfServerEngine->BufferManager(), nullptr, false, false);
  TnxUnicodeStrings passwords;
  if (!aPassword.empty()) passwords.push_back(aPassword);
  TnxFileAttributes attributes = 0;
  if (aTableScope != tsPersistent) attributes |= nxfaTemporary;
  if (aTableScope == tsTempGlobal || aTableScope == tsTempDatabase) attributes |= nxfaMemTable;
  TnxErrorCode r;
  try {
    r = table->srtBuildFiles(&trans, passwords, aTableName, nullptr, attributes, aDictionary, aForServer, !aSyncedLater);
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  if (r == 0) {
    try {
      trans.Commit();
    } catch (const std::exception& e) {
      r = asoConvertException(e);
    }
  }
  if (r != 0) {
    try {
      if (!trans.Finished()) trans.Rollback();
    } catch (...) {
    }
    table->srtCloseFiles();
    if (aTableScope == tsPersistent) table->srtDeleteFiles();
    if (adopted) *aOwn = table->srtReleaseDictionary();
    Free(table);
    return r;
  }
  aTable = table;
  return 0;
}

TnxErrorCode TnxServerFolder::sfTableBuild(bool aOverWrite, const std::string& aTableName, const std::string& aPassword,
                                           bool aForServer, TnxDataDictionary* aDictionary,
                                           TnxTableScope aTableScope, bool aSyncedLater) {
  try {
    TnxErrorCode r = NotifyExtenders(eaTableBuild, true,
                                     {aOverWrite, aTableName, static_cast<const void*>(aDictionary), int(aTableScope)});
    if (r != 0) return r;
    if (sfReadOnly) return DBIERR_READONLYDB;
    {
      TnxPadlockGuard g(sfTablesPadlock);
      if (TnxServerRootTable* open = sfFindTable(aTableName))
        if (!sfTryFreeTable(open, true, true)) return DBIERR_TABLEOPEN;
      if (aTableName.empty() || (aTableScope == tsPersistent && !nxIsValidTableFileName(aTableName)))
        return DBIERR_INVALIDTABLENAME;
      TnxErrorCode exists = sfTableExists(aTableName);
      if (exists == DBIERR_NOSUCHTABLE) return exists;
      if (exists == 0) {
        if (!aOverWrite) return DBIERR_TABLEEXISTS;
        TnxUnicodeStrings pw;
        if (!aPassword.empty()) pw.push_back(aPassword);
        if (sfTableDelete(aTableName, pw, aForServer) != 0) return DBIERR_TABLEREADONLY;
      }
      TnxServerRootTable* table = nullptr;
      r = sfTableCreateFrom(aTableName, aPassword, table, aTableScope, aDictionary, nullptr, aForServer, aSyncedLater);
      if (r != 0) return r;
      if (table->srtCanClose(false, false, 0)) {
        // What the new table's files hold is the dictionary it was built with, committed: it is
        // kept as it is (no copy) once the files are closed, for the look-ups that would read it back.
        // Its bytes are hashed while the table still holds its file, so that no other writer
        // comes between the build and the hash.
        std::unique_ptr<TnxServerDataDict> built;
        const std::string disk = table->TableName();
        std::uint64_t hash = 0;
        TnxBuildWatch watch;
        if (aTableScope == tsPersistent && !sfInMemOnly && table->MainFile() &&
            !table->MainFile()->EncryptionEngine() && !table->FileIsLink()) {
          {
            // Watched before its bytes are hashed: from then on every change of the file, through
            // any of its names, is heard, and the entry need not be checked at its first look-up.
            std::lock_guard<std::mutex> kg(sfTableFilesMutex);
            watch.Watched = sfDrainWatch() && sfWatchFile(disk);
            watch.Heard = sfWatchHeard;
          }
          if (sfHashTableFile(disk, -1, hash) && table->srtCloseFiles() == 0) built = table->srtReleaseDictionary();
        }
        Free(table);
        if (built) sfKeepBuiltDictionary(disk, aForServer, hash, std::move(built), watch);
      }
      RaiseStructureGeneration();
    }
    NotifyExtenders(eaTableBuild, false,
                    {aOverWrite, aTableName, static_cast<const void*>(aDictionary), int(aTableScope)});
    return 0;
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

TnxErrorCode TnxServerFolder::sfTableDelete(const std::string& aTableName, const TnxUnicodeStrings& aPasswords,
                                            bool aForServer) {
  try {
    TnxErrorCode r = NotifyExtenders(eaTableDelete, true, {aTableName});
    if (r != 0) return r;
    if (sfReadOnly) return DBIERR_READONLYDB;
    if (aTableName.empty()) return DBIERR_INVALIDTABLENAME;
    std::optional<TnxForgetTableFilesOnExit> forgetTableFiles;
    std::string name = sfStripExtension(aTableName);
    TnxPadlockGuard g(sfTablesPadlock);
    TnxServerDataDict dict;
    bool isLink = false;
    if (TnxServerRootTable* open = sfFindTable(name)) {
      TnxTableScope scope = open->TableScope();
      // A password that does not open the table does not delete it either.
      r = open->srtAuthenticate(aPasswords);
      if (r != 0 && r != DBIERR_TABLEREADONLY) return r;
      isLink = open->FileIsLink();
      if (scope == tsPersistent) dict.Assign(open->Dictionary());
      std::string diskName = open->TableName();
      if (!sfTryFreeTable(open, true, true)) return DBIERR_TABLEOPEN;
      if (scope != tsPersistent) {
        RaiseStructureGeneration();
        NotifyExtenders(eaTableDelete, false, {aTableName});
        return 0;
      }
      forgetTableFiles.emplace(this, std::vector<std::string>{name, diskName});
      name = diskName;
    } else {
      forgetTableFiles.emplace(this, std::vector<std::string>{name});
      bool link = false;
      r = sfTableGetDictionary(name, aPasswords, aForServer, &dict, &link, nullptr);
      isLink = link;
      if (r != 0) {
        // A wrong password or a missing table is refused; only a damaged dictionary leaves the
        // main file to be deleted alone.
        if (r == DBIERR_INVALIDTABLENAME || r == DBIERR_NOSUCHTABLE || r == DBIERR_INVALIDPASSWORD) return r;
        std::string disk;
        if (sfFindTableFile(name, disk) != 0) return DBIERR_NOSUCHTABLE;
        nxDeleteFile(sfFilePath(disk, sfServerEngine->TableExtension()));
        RaiseStructureGeneration();
        NotifyExtenders(eaTableDelete, false, {aTableName});
        return 0;
      }
      std::string disk;
      if (sfFindTableFile(name, disk) == 0) name = disk;
    }
    if (isLink) return DBIERR_TABLEREADONLY;
    TnxFilesDescriptor* files = dict.FilesDescriptor();
    for (std::int32_t i = 0; i < files->FileCount(); ++i) {
      std::string ext = i == 0 ? sfServerEngine->TableExtension() : files->FileDescriptor(i)->Extension();
      nxDeleteFile(sfFilePath(name, ext));
    }
    RaiseStructureGeneration();
    NotifyExtenders(eaTableDelete, false, {aTableName});
    return 0;
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

TnxErrorCode TnxServerFolder::sfTableEmpty(const std::string& aTableName, const TnxUnicodeStrings& aPasswords,
                                           bool aForServer) {
  try {
    if (sfReadOnly) return DBIERR_READONLYDB;
    if (aTableName.empty()) return DBIERR_INVALIDTABLENAME;
    TnxPadlockGuard g(sfTablesPadlock);
    TnxServerDataDict dict;
    std::string password;
    TnxTableScope scope = tsPersistent;
    bool isLink = false;
    TnxErrorCode r;
    if (TnxServerRootTable* open = sfFindTable(aTableName)) {
      scope = open->TableScope();
      r = NotifyExtenders(eaTableEmpty, true, {aTableName, int(scope)});
      if (r != 0) return r;
      r = open->srtAuthenticate(aPasswords);
      if (r != 0 && r != DBIERR_TABLEREADONLY) return r;
      dict.Assign(open->Dictionary());
      password = open->ExtractPassword();
      isLink = open->FileIsLink();
      if (!sfTryFreeTable(open, true, true)) return DBIERR_TABLEOPEN;
    } else {
      r = NotifyExtenders(eaTableEmpty, true, {aTableName, int(tsPersistent)});
      if (r != 0) return r;
      r = sfTableGetDictionary(aTableName, aPasswords, aForServer, &dict, &isLink, &password);
      if (r != 0) return r;
    }
    if (isLink) return DBIERR_TABLEREADONLY;
    dict.ForceOffReadOnly();
    r = sfTableBuild(true, aTableName, password, aForServer, &dict, scope);
    if (r == 0) NotifyExtenders(eaTableEmpty, false, {aTableName, int(scope)});
    return r;
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

TnxErrorCode TnxServerFolder::sfTableRename(const std::string& aOldName, const std::string& aNewName,
                                            const TnxUnicodeStrings& aPasswords, bool aForServer) {
  try {
    std::optional<TnxForgetTableFilesOnExit> forgetTableFiles;
    if (sfReadOnly) return DBIERR_READONLYDB;
    TnxPadlockGuard g(sfTablesPadlock);
    TnxServerDataDict dict;
    bool sameKey = SameAsciiText(sfStripExtension(aOldName), sfStripExtension(aNewName));
    if (!sameKey) {
      if (TnxServerRootTable* clash = sfFindTable(aNewName))
        if (!sfTryFreeTable(clash, false, true)) return DBIERR_TABLEEXISTS;
      TnxErrorCode exists = sfTableExists(aNewName);
      if (exists == 0 || exists == DBIERR_NOSUCHTABLE) return DBIERR_TABLEEXISTS;
    }
    bool isLink = false;
    std::string oldDisk = sfStripExtension(aOldName);
    TnxErrorCode r;
    if (TnxServerRootTable* open = sfFindTable(aOldName)) {
      r = NotifyExtenders(eaTableRename, true, {aOldName, aNewName, int(open->TableScope())});
      if (r != 0) return r;
      if (open->TableScope() != tsPersistent) {
        // A table without files changes its name in place.
        open->srtRename(aNewName);
        RaiseStructureGeneration();
        NotifyExtenders(eaTableRename, false, {aOldName, aNewName, int(open->TableScope())});
        return 0;
      }
      r = open->srtAuthenticate(aPasswords);
      if (r != 0 && r != DBIERR_TABLEREADONLY) return r;
      dict.Assign(open->Dictionary());
      isLink = open->FileIsLink();
      oldDisk = open->TableName();
      if (!sfTryFreeTable(open, true, true)) return DBIERR_TABLEOPEN;
    } else {
      r = NotifyExtenders(eaTableRename, true, {aOldName, aNewName});
      if (r != 0) return r;
      r = sfTableGetDictionary(aOldName, aPasswords, aForServer, &dict, &isLink, nullptr);
      if (r != 0) return r;
      std::string disk;
      if (sfFindTableFile(sfStripExtension(aOldName), disk) == 0) oldDisk = disk;
    }
    if (isLink) return DBIERR_TABLEREADONLY;
    forgetTableFiles.emplace(this, std::vector<std::string>{oldDisk, sfStripExtension(aOldName), sfStripExtension(aNewName)});
    std::string newName = sfStripExtension(aNewName);
    if (!nxIsValidTableFileName(newName)) return DBIERR_INVALIDTABLENAME;
    TnxFilesDescriptor* files = dict.FilesDescriptor();
    std::vector<std::pair<std::string, std::string>> moved;
    try {
      for (std::int32_t i = 0; i < files->FileCount(); ++i) {
        std::string ext = i == 0 ? sfServerEngine->TableExtension() : files->FileDescriptor(i)->Extension();
        std::string from = sfFilePath(oldDisk, ext), to = sfFilePath(newName, ext);
        RenameNoReplace(from, to);
        moved.emplace_back(from, to);
      }
    } catch (...) {
      // The files already moved get their old names back, last first.
      for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        try {
          RenameNoReplace(it->second, it->first);
        } catch (...) {
        }
      }
      throw;
    }
    RaiseStructureGeneration();
    NotifyExtenders(eaTableRename, false, {aOldName, aNewName});
    return 0;
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

TnxErrorCode TnxServerFolder::sfTableSyncFiles(const std::string& aTableName) {
  try {
    std::string name = sfStripExtension(aTableName);
    TnxPadlockGuard g(sfTablesPadlock);
    if (TnxServerRootTable* open = sfFindTable(name)) {
      for (const std::unique_ptr<TnxBaseFile>& f : open->Files())
        if (f) f->FlushFile(true);
      return 0;
    }
    if (sfInMemOnly) return 0;
    std::string disk;
    TnxErrorCode r = sfFindTableFile(name, disk);
    if (r != 0) return r;
    // Every file of the table bears its name with an extension of its own. They are found in the
    // folder rather than through the dictionary, which a protected table opens only with its
    // password (a copy may have been made under another).
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(sfPath.c_str())) {
      while (dirent* e = ::readdir(dir)) {
        const std::string entry = e->d_name;
        const std::size_t dot = entry.rfind('.');
        if (dot != std::string::npos && dot > 0 && SameAsciiText(entry.substr(0, dot), disk)) names.push_back(entry);
      }
      ::closedir(dir);
    }
    for (const std::string& entry : names) {
      std::unique_ptr<TnxBaseFile> f = TnxBaseFile::Alloc(false, nxJoinPath(sfPath, entry), nullptr);
      f->OpenFile(omReadOnly, smShareRead, false, false);
      f->SyncData();
      f->CloseFile();
    }
    return 0;
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

TnxErrorCode TnxServerFolder::sfTableGetDictionary(const std::string& aTableName, const TnxUnicodeStrings& aPasswords,
                                                   bool aForServer, TnxDataDictionary* aDict, bool* aFileIsLink,
                                                   std::string* aPassword,
                                                   std::shared_ptr<TnxDataDictionary>* aShared) {
  if (aFileIsLink) *aFileIsLink = false;
  if (aPassword) aPassword->clear();
  if (aShared) aShared->reset();
  // A dictionary that is not kept is handed out as a copy of its own.
  auto shareCopy = [&](TnxDataDictionary* aSource) {
    if (!aShared) return;
    auto d = std::make_shared<TnxDataDictionary>();
    d->Assign(aSource);
    *aShared = std::move(d);
  };
  TnxErrorCode r = 0;
  try {
    std::string name = sfStripExtension(aTableName);
    TnxPadlockGuard g(sfTablesPadlock);
    if (TnxServerRootTable* open = sfFindTable(name)) {
      r = open->srtAuthenticate(aPasswords);
      if (r == DBIERR_TABLEREADONLY) r = 0;
      if (r == 0) {
        if (aDict) aDict->Assign(open->Dictionary());
        shareCopy(open->Dictionary());
        if (aPassword) *aPassword = open->ExtractPassword();
        if (aFileIsLink) *aFileIsLink = open->FileIsLink();
      }
    } else if (sfInMemOnly) {
      r = EnxBaseException::nxSetMessage(DBIERR_NOSUCHTABLE, NotFoundMessageServerFolder(name));
    } else if (!nxIsValidTableFileName(name)) {
      r = DBIERR_INVALIDTABLENAME;
    } else {
      std::string disk;
      bool isLink = false;
      r = sfFindTableFile(name, disk, &isLink);
      if (r == DBIERR_OBJNOTFOUND) r = EnxBaseException::nxSetMessage(DBIERR_NOSUCHTABLE, NotFoundMessageServerFolder(name));
      // Only files without encryption are kept: passwords do not matter to them.
      TnxKeptDictionary stamp;
      // What the folder's watch had heard before the file was looked at: an entry read from the
      // file is marked watched only when nothing was heard meanwhile.
      bool watching = false;
      std::uint64_t heard = 0;
      if (r == 0) {
        std::lock_guard<std::mutex> kg(sfTableFilesMutex);
        watching = sfDrainWatchForLookUp() && !isLink;
        auto it = sfDictionariesKept.find(nxTableKey(disk));
        if (watching && it != sfDictionariesKept.end() && it->second.Watched && it->second.ForServer == aForServer) {
          // Checked once under the watch and not changed since: no look at the file.
          if (aDict) aDict->Assign(it->second.Dictionary.get());
          if (aShared) *aShared = it->second.Dictionary;
          if (aFileIsLink) *aFileIsLink = it->second.FileIsLink;
          return 0;
        }
        // The file itself is watched before it is looked at: what changes it from then on, through
        // any of its names, is heard.
        if (watching) watching = sfWatchFile(disk);
        heard = sfWatchHeard;
      }
      if (r == 0) sfDictionaryFileStampCount.fetch_add(1, std::memory_order_relaxed);
      const bool stamped = r == 0 && sfStampTableFile(disk, aForServer, stamp);
      if (stamped) {
        std::lock_guard<std::mutex> kg(sfTableFilesMutex);
        // Events heard since the drain above may concern this file.
        if (watching) watching = sfDrainWatch() && heard == sfWatchHeard;
        auto it = sfDictionariesKept.find(nxTableKey(disk));
        if (it != sfDictionariesKept.end()) {
          TnxKeptDictionary& k = it->second;
          const std::int64_t margin = k.CoarseTimes ? nxCoarseListingMargin : nxFineListingMargin;
          bool same = k.Device == stamp.Device && k.Inode == stamp.Inode && k.Size == stamp.Size &&
                      k.Modified == stamp.Modified && k.Changed == stamp.Changed && k.ForServer == stamp.ForServer;
          if (same && k.SeenAt - std::max(k.Modified, k.Changed) < margin) {
            // Stamped too soon after the file's last change: a table built here whose file still
            // holds the bytes the build left holds its dictionary. Bytes seen well after the
            // change let the stamp count from now on. Anything else is read again.
            std::uint64_t hash = 0;
            same = k.HasContentHash && sfHashTableFile(disk, k.Size, hash) && hash == k.ContentHash;
            if (same && stamp.SeenAt - std::max(k.Modified, k.Changed) >= margin) k.SeenAt = stamp.SeenAt;
          }
          if (same) {
            // Times within the margin of the last change still need the next look (or the bytes).
            k.Watched = watching && stamp.SeenAt - std::max(k.Modified, k.Changed) >= margin;
            if (aDict) aDict->Assign(k.Dictionary.get());
            if (aShared) *aShared = k.Dictionary;
            if (aFileIsLink) *aFileIsLink = k.FileIsLink;
            return 0;
          }
        }
      }
      if (r == 0) {
        sfDictionaryFileReadCount.fetch_add(1, std::memory_order_relaxed);
        TnxServerRootTable* table =
            nxCreateServerObject<TnxServerRootTable>(this, disk, omReadOnly, smShareRead, tsPersistent);
        TnxServerObjectPtr<TnxServerRootTable> hold(table);
        bool ro = false;
        r = table->srtOpenFiles(nullptr, aPasswords, ro, 0, aForServer, true);
        if (r == 0) {
          if (aDict) aDict->Assign(table->Dictionary());
          std::string password = table->ExtractPassword();
          if (aPassword) *aPassword = password;
          if (aFileIsLink) *aFileIsLink = table->FileIsLink();
          if (stamped && table->MainFile() && !table->MainFile()->EncryptionEngine()) {
            stamp.FileIsLink = table->FileIsLink();
            // The table was opened for its dictionary alone and goes now: the dictionary it read
            // is kept as it is rather than copied (a copy writes it out and reads it back).
            table->srtCloseFiles();
            std::unique_ptr<TnxServerDataDict> own = table->srtReleaseDictionary();
            own->ForceOffReadOnly();
            stamp.Dictionary = std::shared_ptr<TnxDataDictionary>(std::move(own));
            if (aShared) *aShared = stamp.Dictionary;
            std::lock_guard<std::mutex> kg(sfTableFilesMutex);
            // Marked only when the file was read well after its last change and nothing of the
            // folder was heard since the stamp: the next look-up checks the times once more.
            const std::int64_t margin = stamp.CoarseTimes ? nxCoarseListingMargin : nxFineListingMargin;
            stamp.Watched = watching && sfDrainWatch() && heard == sfWatchHeard &&
                            stamp.SeenAt - std::max(stamp.Modified, stamp.Changed) >= margin;
            sfDictionariesKept[nxTableKey(disk)] = std::move(stamp);
          } else {
            shareCopy(table->Dictionary());
          }
        }
      }
    }
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  if (r != 0 && aDict) {
    try {
      aDict->Clear();
    } catch (...) {
    }
  }
  if (r != 0 && aShared) aShared->reset();
  return r;
}

TnxErrorCode TnxServerFolder::sfTableGetList(TStringList& aList) {
  try {
    aList.Clear();
    TnxPadlockGuard g(sfTablesPadlock);
    // Each key once, in the order of the keys, spelt as an open table spells it, else as its first
    // file: a system table lists the folder at every query, so the names are sorted as views of
    // the open tables and of the listing rather than copied into a tree.
    std::vector<std::pair<std::string_view, const std::string*>> names;  // key, spelling
    std::vector<std::string_view> hidden;                                 // in order (the tables' map is)
    std::shared_ptr<const TnxTableFileListing> files = sfInMemOnly ? nullptr : sfTableFiles();
    names.reserve(sfTables.size() + (files ? files->ByKey.size() : 0));
    for (auto& [k, t] : sfTables) {
      if (t->TableScope() == tsTempDatabase || t->TableScope() == tsTempUnnamed) hidden.push_back(k);
      else names.emplace_back(k, &t->TableName());
    }
    const std::size_t open = names.size();
    if (files)
      for (const auto& [k, entries] : files->ByKey) {
        if (std::binary_search(hidden.begin(), hidden.end(), std::string_view(k))) continue;
        for (const TnxTableFileListing::TEntry& e : entries)
          if (sfIsRegularTableFile(sfPath, e)) names.emplace_back(k, &e.Stem);
      }
    // The open tables come first, then the files in the listing's order: a stable sort keeps the
    // first of a key first.
    std::stable_sort(names.begin() + static_cast<std::ptrdiff_t>(open), names.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::inplace_merge(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(open), names.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < names.size(); ++i)
      if (i == 0 || names[i].first != names[i - 1].first) aList.Add(*names[i].second);
    return 0;
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

TnxErrorCode TnxServerFolder::sfTableMakeUniqueName(const std::string& aBaseName, std::string& aTableName) {
  try {
    TnxPadlockGuard g(sfTablesPadlock);
    aTableName = aBaseName;
    for (std::int32_t i = 1; sfTableExists(aTableName) != DBIERR_OBJNOTFOUND; ++i)
      aTableName = aBaseName + std::to_string(i);
    return 0;
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

}  // namespace korvi
