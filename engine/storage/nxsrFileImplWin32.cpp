#include "engine/storage/nxsrFileImplWin32.h"
#include "engine/storage/nxsrBufferManager.h"
#include "engine/storage/nxsrBlockAccess.h"
#include "engine/storage/nxsrCacheBlocks.h"
#include "engine/storage/nxseJournalEngine.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <thread>

#include "engine/base/nxllUtils.h"

namespace korvi {

namespace {
// A table file is about to change outside a group's own flush: a journal of gathered images that
// names it and is still complete on disk ends first (applied again after a power cut, it would
// write over the change).
void EndJournalsNaming(const TnxBaseFile& aFile) {
  if (gnxPendingJournalEnds.load(std::memory_order_acquire) == 0 || aFile.IsTemporary() || !aFile.BufferManager())
    return;
  const std::string name = aFile.FileName();
  nxEndPendingJournals(&name);
}
}  // namespace


namespace {

// The share-mode lock bytes lie far beyond any block a file can hold.
constexpr off_t nxShareLockBase = off_t(0x7FFF000000000000ll);
constexpr off_t nxLockAccessRead = nxShareLockBase + 1;
constexpr off_t nxLockAccessWrite = nxShareLockBase + 2;
constexpr off_t nxLockDenyRead = nxShareLockBase + 3;
constexpr off_t nxLockDenyWrite = nxShareLockBase + 4;

// Windows' "request not supported", the error of sequential calls on positional files.
constexpr int nxErrorNotSupported = 50;

bool HeldByOthers(int aFd, off_t aByte) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = aByte;
  fl.l_len = 1;
  if (::fcntl(aFd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

bool HoldShared(int aFd, off_t aByte) {
  struct flock fl {};
  fl.l_type = F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = aByte;
  fl.l_len = 1;
  return ::fcntl(aFd, F_OFD_SETLK, &fl) == 0;
}

std::string SysText(int aError) {
  if (aError == nxErrorNotSupported) return "The request is not supported.";
  return nxSysErrorMessage(aError);
}

}  // namespace

int nxFileSizeOf(int aFd, std::int64_t& aSize) {
  struct statx sx {};
  if (::statx(aFd, "", AT_EMPTY_PATH, STATX_SIZE, &sx) == 0 && (sx.stx_mask & STATX_SIZE) != 0) {
    aSize = static_cast<std::int64_t>(sx.stx_size);
    return 0;
  }
  struct stat st {};
  if (::fstat(aFd, &st) != 0) return errno;
  aSize = st.st_size;
  return 0;
}

int nxFileIdentityOf(const std::string& aName, dev_t& aDevice, ino_t& aInode) {
  struct statx sx {};
  if (::statx(AT_FDCWD, aName.c_str(), 0, STATX_INO, &sx) == 0 && (sx.stx_mask & STATX_INO) != 0) {
    aDevice = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    aInode = static_cast<ino_t>(sx.stx_ino);
    return 0;
  }
  struct stat st {};
  if (::stat(aName.c_str(), &st) != 0) return errno;
  aDevice = st.st_dev;
  aInode = st.st_ino;
  return 0;
}

TnxBaseWin32File::~TnxBaseWin32File() {
  // An appended journal's end syncs this file through its name from now on.
  nxForgetPendingTableFile(this);
  if (dfiHandle >= 0 && !dfiTemporaryOpen) ::close(dfiHandle);
  if (dfiLockHandle >= 0) ::close(dfiLockHandle);
}

void TnxBaseWin32File::RaiseFileError(TnxErrorCode aCode, const std::string& aFormat, const TVarRecs& aArgs) {
  if (dfiPositional) throw EnxOverlappedWin32FileException(aCode, aFormat, aArgs);
  throw EnxBaseWin32FileException(aCode, aFormat, aArgs);
}

void TnxBaseWin32File::RaiseOSFileError(TnxErrorCode aCode, const char* aWhat, int aError) {
  RaiseFileError(aCode, std::string("INTERNAL: ") + aWhat + " [%s, error %d, %s]",
                 TVarRecs{fiName, aError, SysText(aError)});
}

bool TnxBaseWin32File::FileIsOpen() { return !fiName.empty() && dfiHandle != -1; }

void TnxBaseWin32File::CheckOpen() {
  if (FileIsOpen()) return;
  if (dfiOpenError == 0) RaiseFileError(DBIERR_NX_FILEINVALID, "TnxBaseFile contains invalid data", {});
  RaiseFileError(DBIERR_OPENFAILED, "INTERNAL: File could not be opened [%s, error %d, %s]",
                 TVarRecs{fiName, dfiOpenError, SysText(dfiOpenError)});
}

// ---- Opening and closing --------------------------------------------------------------------------------

int TnxBaseWin32File::OpenFilePrim(const std::string& aName, TnxOpenMode aOpenMode, TnxShareMode aShareMode,
                                   bool aWriteThru, bool aCreateFile, std::uint32_t aFlags) {
  int flags = O_CLOEXEC;
  switch (aOpenMode) {
    case omReadOnly: flags |= O_RDONLY; break;
    case omWriteOnly: flags |= O_WRONLY; break;
    default: flags |= O_RDWR; break;
  }
  bool wantRead = aOpenMode != omWriteOnly;
  bool wantWrite = aOpenMode != omReadOnly;
  bool denyRead = aShareMode == smExclusive;
  bool denyWrite = aShareMode != smShared;
  // A new file is emptied only once the share modes allow this open; a file made exclusively is
  // empty already, and whatever holds its name is refused instead.
  const bool fresh = (aFlags & nxOpenFileNew) != 0;
  if (fresh)
    flags |= O_CREAT | O_EXCL | O_NOFOLLOW;
  else if (aCreateFile)
    flags |= O_CREAT;
  // Reads leave the access time alone: a commit reads the images its journal keeps back from its
  // table file, and each such read after a write stamped the file's access time, which the next
  // data sync wrote to disk with the inode (ext4 without a journal). Only the file's owner may ask
  // for that; anybody else opens it as before.
  int fd = ::open(aName.c_str(), flags | O_NOATIME, 0644);
  if (fd < 0 && errno == EPERM) fd = ::open(aName.c_str(), flags, 0644);
  if (fd < 0) {
    dfiOpenError = errno;
    RaiseFileError(DBIERR_OPENFAILED, "INTERNAL: File could not be opened [%s, error %d, %s]",
                   TVarRecs{aName, dfiOpenError, SysText(dfiOpenError)});
  }
  int lockFd = -1;
  int lfd = fd;
  if (!wantRead) {
    lockFd = ::open(aName.c_str(), O_RDONLY | O_CLOEXEC);
    lfd = lockFd;
  }
  int err = 0;
  if (lfd < 0) {
    err = errno;
  } else {
    // The gate: one opener at a time checks and takes the share locks.
    while (::flock(lfd, LOCK_EX) != 0 && errno == EINTR) {
    }
    bool conflict = (wantRead && HeldByOthers(lfd, nxLockDenyRead)) ||
                    (wantWrite && HeldByOthers(lfd, nxLockDenyWrite)) ||
                    (denyRead && HeldByOthers(lfd, nxLockAccessRead)) ||
                    (denyWrite && HeldByOthers(lfd, nxLockAccessWrite));
    if (conflict) {
      err = EBUSY;
    } else if ((wantRead && !HoldShared(lfd, nxLockAccessRead)) || (wantWrite && !HoldShared(lfd, nxLockAccessWrite)) ||
               (denyRead && !HoldShared(lfd, nxLockDenyRead)) || (denyWrite && !HoldShared(lfd, nxLockDenyWrite))) {
      err = errno ? errno : ENOLCK;
    }
    if (err == 0 && aCreateFile && !fresh) {
      int r = wantWrite ? ::ftruncate(fd, 0) : ::truncate(aName.c_str(), 0);
      if (r != 0) err = errno;
    }
    ::flock(lfd, LOCK_UN);
  }
  if (err != 0) {
    ::close(fd);
    if (lockFd >= 0) ::close(lockFd);
    if (fresh) ::unlink(aName.c_str());  // made by this call: nobody else knows it
    dfiOpenError = err;
    RaiseFileError(DBIERR_OPENFAILED, "INTERNAL: File could not be opened [%s, error %d, %s]",
                   TVarRecs{aName, err, SysText(err)});
  }
  if (dfiLockHandle >= 0) ::close(dfiLockHandle);
  dfiLockHandle = lockFd;
  (void)aWriteThru;
  return fd;
}

void TnxBaseWin32File::OpenFile(TnxOpenMode aOpenMode, TnxShareMode aShareMode, bool aWriteThru, bool aCreateFile) {
  if (fiName.empty() || dfiHandle != -1) RaiseFileError(DBIERR_NX_FILEINVALID, "TnxBaseFile contains invalid data", {});
  dfiOpenError = 0;
  fiIsLink = false;
  if (IsTemporary()) {
    // No file on disk: a marker stands for the open handle.
    dfiHandle = INT_MAX;
    dfiTemporaryOpen = true;
    fiOpenMode = aOpenMode;
    fiShareMode = aShareMode;
    fiWriteThru = aWriteThru;
    return;
  }
  TnxOpenMode mode = aOpenMode;
  if (!aCreateFile) {
    std::error_code ec;
    std::filesystem::path exact = std::filesystem::canonical(fiName, ec);
    if (!ec && !exact.empty()) fiName = exact.string();
    struct stat st {};
    if (::stat(fiName.c_str(), &st) == 0) {
      // A read-only file (no write permission for anybody, or none for us) is opened for
      // reading whatever was asked.
      if ((st.st_mode & 0222) == 0 || ::access(fiName.c_str(), W_OK) != 0) mode = omReadOnly;
    }
    struct stat lst {};
    if (::lstat(fiName.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) fiIsLink = true;
  }
  dfiHandle = OpenFilePrim(fiName, mode, aShareMode, aWriteThru, aCreateFile, 0);
  dfiPosition = 0;
  dfiSizeAtLeast = 0;
  fiOpenMode = mode;
  fiShareMode = aShareMode;
  fiWriteThru = aWriteThru && mode != omReadOnly;
}

void TnxBaseWin32File::CreateNewFile(TnxOpenMode aOpenMode, TnxShareMode aShareMode, bool aWriteThru) {
  if (fiName.empty() || dfiHandle != -1 || IsTemporary())
    RaiseFileError(DBIERR_NX_FILEINVALID, "TnxBaseFile contains invalid data", {});
  dfiOpenError = 0;
  fiIsLink = false;
  dfiHandle = OpenFilePrim(fiName, aOpenMode, aShareMode, aWriteThru, true, nxOpenFileNew);
  dfiPosition = 0;
  dfiSizeAtLeast = 0;
  fiOpenMode = aOpenMode;
  fiShareMode = aShareMode;
  fiWriteThru = aWriteThru && aOpenMode != omReadOnly;
}

void TnxBaseWin32File::DropLocks() {
  if (dfiLockHandle >= 0) {
    ::close(dfiLockHandle);
    dfiLockHandle = -1;
  }
}

void TnxBaseWin32File::CloseFile() {
  if (dfiOpenError != 0 && dfiHandle == -1) {
    dfiOpenError = 0;
    return;
  }
  CheckOpen();
  // Once closed, the file may be replaced or rewritten by anyone.
  EndJournalsNaming(*this);
  if (!dfiTemporaryOpen) {
    if (::close(dfiHandle) != 0) {
      int e = errno;
      dfiHandle = -1;
      DropLocks();
      RaiseFileError(DBIERR_NX_FILECLOSEFAILED, "INTERNAL: File could not be closed [%s, error %d, %s]",
                     TVarRecs{fiName, e, SysText(e)});
    }
  }
  dfiHandle = -1;
  dfiSizeAtLeast = 0;
  dfiTemporaryOpen = false;
  DropLocks();
}

void TnxBaseWin32File::Reopen() {
  if (dfiOpenError != 0)
    RaiseFileError(DBIERR_OPENFAILED, "INTERNAL: File could not be opened [%s, error %d, %s]",
                   TVarRecs{fiName, dfiOpenError, SysText(dfiOpenError)});
  if (dfiTemporaryOpen) return;
  if (dfiHandle >= 0) ::close(dfiHandle);
  dfiHandle = -1;
  dfiSizeAtLeast = 0;
  DropLocks();
  try {
    dfiHandle = OpenFilePrim(fiName, fiOpenMode, fiShareMode, fiWriteThru, false, 0);
  } catch (const EnxBaseException&) {
    dfiOpenError = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    dfiHandle = OpenFilePrim(fiName, fiOpenMode, fiShareMode, fiWriteThru, false, 0);
  }
  dfiPosition = 0;
}

void TnxBaseWin32File::SyncFolder() {
  if (IsTemporary() || fiPath.empty()) return;
  int d = ::open(fiPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int err = d < 0 ? errno : 0;
  if (d >= 0) {
    if (::fsync(d) != 0) err = errno;
    ::close(d);
  }
  // EINVAL: a file system whose folders cannot be forced (and need not be).
  if (err != 0 && err != EINVAL)
    RaiseFileError(DBIERR_WRITEERR, "INTERNAL: Folder could not be flushed [%s, error %d, %s]",
                   TVarRecs{fiPath, err, SysText(err)});
}

// ---- Sizes and positions -----------------------------------------------------------------------------

std::int64_t TnxBaseWin32File::PositionFileEOF() {
  CheckOpen();
  std::int64_t size = 0;
  if (int e = nxFileSizeOf(dfiHandle, size))
    RaiseFileError(DBIERR_READERR, "INTERNAL: Error when seeking to position in file [%s, offset %d, error %d, %s]",
                   TVarRecs{fiName, 0, e, SysText(e)});
  dfiPosition = size;
  return dfiPosition;
}

std::int64_t TnxBaseWin32File::FileSize() {
  if (IsTemporary()) return std::int64_t(CachedBlockCount()) << BlockShift();
  CheckOpen();
  std::int64_t size = 0;
  if (int e = nxFileSizeOf(dfiHandle, size))
    RaiseFileError(DBIERR_READERR, "INTERNAL: Error when getting size of file [%s, error %d, %s]",
                   TVarRecs{fiName, e, SysText(e)});
  return size;
}

std::int64_t TnxOverlappedWin32File::FileSize() {
  if (IsTemporary()) return std::int64_t(CachedBlockCount()) << BlockShift();
  CheckOpen();
  std::int64_t size = 0;
  if (int e = nxFileSizeOf(dfiHandle, size))
    RaiseFileError(DBIERR_READERR, "INTERNAL: Error when seeking to position in file [%s, offset %d, error %d, %s]",
                   TVarRecs{fiName, 0, e, SysText(e)});
  return size;
}

std::int64_t TnxOverlappedWin32File::PositionFileEOF() {
  RaiseFileError(DBIERR_WRITEERR, "INTERNAL: Error when setting end-of-file [%s, error %d, %s]",
                 TVarRecs{fiName, nxErrorNotSupported, SysText(nxErrorNotSupported)});
}

void TnxBaseWin32File::SetEndOfFile(std::int64_t aSize) {
  CheckOpen();
  // A file that grows keeps every block a journal could write again; one that shrinks does not.
  if (gnxPendingJournalEnds.load(std::memory_order_acquire) > 0) {
    std::int64_t now = 0;
    if (nxFileSizeOf(dfiHandle, now) != 0 || aSize < now) EndJournalsNaming(*this);
  }
  if (::ftruncate(dfiHandle, aSize) != 0) {
    int e = errno;
    dfiSizeAtLeast = 0;
    RaiseFileError(DBIERR_WRITEERR, "INTERNAL: Error when setting end-of-file [%s, error %d, %s]",
                   TVarRecs{fiName, e, SysText(e)});
  }
  dfiSizeAtLeast = aSize;
}

std::int64_t TnxBaseWin32File::nxMaxFileSizeForPath(const std::string& aPath) {
  struct statfs sf {};
  if (::statfs(aPath.c_str(), &sf) != 0) return 0;
  switch (sf.f_type) {
    case MSDOS_SUPER_MAGIC: return 4294967294ll;
    case ISOFS_SUPER_MAGIC: return 0;
    default: return INT64_MAX;
  }
}

std::int64_t TnxBaseWin32File::CalcMaxFileSize() {
  if (IsTemporary()) return INT64_MAX;
  return nxMaxFileSizeForPath(fiPath.empty() ? fiName : fiPath);
}

// ---- Reads and writes ------------------------------------------------------------------------------------

std::uint32_t TnxBaseWin32File::ReadFileAt(std::int64_t aOffset, std::uint32_t aToRead, void* aBuffer) {
  CheckOpen();
  std::uint8_t* p = static_cast<std::uint8_t*>(aBuffer);
  std::uint32_t done = 0;
  while (done < aToRead) {
    ssize_t n = ::pread(dfiHandle, p + done, aToRead - done, aOffset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseOSFileError(DBIERR_READERR, "Error when reading from file", errno);
    if (n == 0) break;
    done += static_cast<std::uint32_t>(n);
  }
  if (!Positional()) dfiPosition = aOffset + done;
  return done;
}

void TnxBaseWin32File::ReadFileExactAt(std::int64_t aOffset, std::uint32_t aToRead, void* aBuffer) {
  if (aOffset < 0)
    RaiseFileError(DBIERR_READERR, "INTERNAL: Error when seeking to position in file [%s, offset %d, error %d, %s]",
                   TVarRecs{fiName, aOffset, EINVAL, SysText(EINVAL)});
  if (ReadFileAt(aOffset, aToRead, aBuffer) != aToRead)
    RaiseFileError(DBIERR_READERR, "INTERNAL: Could not read exact number of bytes from file [%s, %d bytes]",
                   TVarRecs{fiName, aToRead});
}

std::uint32_t TnxBaseWin32File::ReadFile(std::uint32_t aToRead, void* aBuffer) {
  return ReadFileAt(dfiPosition, aToRead, aBuffer);
}

void TnxBaseWin32File::ReadFileExact(std::uint32_t aToRead, void* aBuffer) {
  ReadFileExactAt(dfiPosition, aToRead, aBuffer);
}

void TnxBaseWin32File::WriteFileExactAt(std::int64_t aOffset, std::uint32_t aToWrite, const void* aBuffer) {
  CheckOpen();
  const std::uint8_t* p = static_cast<const std::uint8_t*>(aBuffer);
  std::uint32_t done = 0;
  while (done < aToWrite) {
    ssize_t n = ::pwrite(dfiHandle, p + done, aToWrite - done, aOffset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseOSFileError(DBIERR_WRITEERR, "Error when writing to file", errno);
    if (n == 0) break;
    done += static_cast<std::uint32_t>(n);
  }
  if (!Positional()) dfiPosition = aOffset + done;
  if (done != aToWrite)
    RaiseFileError(DBIERR_WRITEERR, "INTERNAL: Could not write exact number of bytes to file [%s, %d bytes]",
                   TVarRecs{fiName, aToWrite});
}

void TnxBaseWin32File::WriteFileExact(std::uint32_t aToWrite, const void* aBuffer) {
  WriteFileExactAt(dfiPosition, aToWrite, aBuffer);
}

std::uint32_t TnxOverlappedWin32File::ReadFile(std::uint32_t, void*) {
  RaiseOSFileError(DBIERR_READERR, "Error when reading from file", nxErrorNotSupported);
}

void TnxOverlappedWin32File::ReadFileExact(std::uint32_t, void*) {
  RaiseOSFileError(DBIERR_READERR, "Error when reading from file", nxErrorNotSupported);
}

void TnxOverlappedWin32File::WriteFileExact(std::uint32_t, const void*) {
  RaiseOSFileError(DBIERR_WRITEERR, "Error when writing to file", nxErrorNotSupported);
}

void TnxBaseWin32File::ReadDecryptFileExactAt(std::int64_t aOffset, std::uint32_t aToRead, void* aBuffer,
                                              std::vector<std::uint8_t>& aCookie) {
  ReadFileExactAt(aOffset, aToRead, aBuffer);
  if (!fiEncryptionEngine) return;
  if (aOffset == 0)
    fiEncryptionEngine->VerifyHeaderChecksum(aBuffer, aToRead);
  else
    fiEncryptionEngine->DecodeBlockEx(aBuffer, aToRead, static_cast<std::uint32_t>(aOffset / aToRead), aCookie);
}

void TnxBaseWin32File::WriteEncryptFileExactAt(std::int64_t aOffset, std::uint32_t aToWrite, void* aBuffer,
                                               std::vector<std::uint8_t>& aCookie) {
  if (!fiEncryptionEngine) {
    WriteFileExactAt(aOffset, aToWrite, aBuffer);
    return;
  }
  if (aOffset == 0) {
    if (fiCheckSumSize > 0) fiUpdateTableChecksum(static_cast<PnxBlock>(aBuffer));
    fiEncryptionEngine->UpdateHeaderChecksum(aBuffer, aToWrite);
    WriteFileExactAt(0, aToWrite, aBuffer);
    return;
  }
  std::vector<std::uint8_t> coded(aToWrite);
  fiEncryptionEngine->CodeBlockEx(aBuffer, coded.data(), aToWrite, static_cast<std::uint32_t>(aOffset / aToWrite),
                                  aCookie, fiChecksum);
  WriteFileExactAt(aOffset, aToWrite, coded.data());
}

// ---- Blocks ---------------------------------------------------------------------------------------------

void TnxBaseWin32File::ReadBlock(TnxReadOnlyBlock* aBlock) {
  aBlock->EncryptionCookie().clear();
  ReadDecryptFileExactAt(std::int64_t(aBlock->BlockNumber()) << BlockShift(), BlockSizeBytes(),
                         aBlock->CacheBlock()->MappedBytes(), aBlock->EncryptionCookie());
  if (fiBufMgr) fiBufMgr->CountBlockRead();
}

void TnxBaseWin32File::WriteBlock(TnxReadOnlyBlock* aBlock) {
  aBlock->SetUnwritten(true);
  fiWriteQueue.push_back(aBlock);
}

void TnxBaseWin32File::RollbackUnwritten() {
  TnxBufferManagerLock g(fiBufMgr);
  // An image that is given up for good leaves the queue (its other entries become empty).
  for (std::size_t i = 0; i < fiWriteQueue.size(); ++i) {
    TnxReadOnlyBlock* b = fiWriteQueue[i];
    if (!b || !b->Unwritten()) continue;
    b->RollbackUnwritten();
  }
  fiWriteQueue.clear();
  // Block 0 read back from the file brings the file's committed block count with it.
  if (fiHeaderAccessFactory && FileIsOpen() && (!fiBlockZero || !fiBlockZero->CacheBlock())) {
    try {
      std::vector<std::uint8_t> buf(BlockSizeBytes());
      std::vector<std::uint8_t> cookie;
      ReadDecryptFileExactAt(0, BlockSizeBytes(), buf.data(), cookie);
      fiUsedBlocks = fiHeaderAccessFactory->GetUsedBlocks(buf.data());
      fiTransUsedBlocks = fiUsedBlocks;
    } catch (const EnxBaseException&) {
    }
  }
}

namespace {
// Write order: blocks beyond the file's end first, then blocks inside it, then blocks 1 and 2,
// block 0 last; within each group by number.
int WriteGroup(TnxBlockNumber n, std::int64_t aPhysical) {
  if (n == 0) return 3;
  if (std::int64_t(n) >= aPhysical) return 0;
  if (n == 1 || n == 2) return 2;
  return 1;
}
}  // namespace

void TnxBaseWin32File::PrepareFlushFile() {
  if (IsTemporary()) return;
  auto& q = fiWriteQueue;
  std::erase(q, nullptr);
  if (q.empty()) return;
  // A queue wholly inside a size the file had (a commit changing blocks it holds) is ordered and
  // left unsized as the file's present size would have it, which can only be larger: no query.
  // A block at or past that size, or a file that may need its initial size, asks the file.
  std::int64_t physical = dfiSizeAtLeast >> BlockShift();
  bool inside = physical > std::max<std::int64_t>(fiInitialSize, 3);
  for (std::size_t k = 0; inside && k < q.size(); ++k) inside = std::int64_t(q[k]->BlockNumber()) < physical;
  if (!inside) {
    const std::int64_t bytes = FileSize();
    dfiSizeAtLeast = std::max(dfiSizeAtLeast, bytes);
    physical = bytes >> BlockShift();
  }
  std::stable_sort(q.begin(), q.end(), [physical](TnxReadOnlyBlock* a, TnxReadOnlyBlock* b) {
    int ga = WriteGroup(a->BlockNumber(), physical), gb = WriteGroup(b->BlockNumber(), physical);
    if (ga != gb) return ga < gb;
    return a->BlockNumber() < b->BlockNumber();
  });
  // Grow once, to cover the highest new block, in steps of the grow size.
  std::int64_t t = std::max<std::int64_t>(fiInitialSize, 3);
  for (TnxReadOnlyBlock* b : q)
    if (std::int64_t(b->BlockNumber()) >= physical && std::int64_t(b->BlockNumber()) > t) t = b->BlockNumber();
  if (t >= physical) {
    std::int64_t g = std::max<std::int64_t>(fiGrowSize, t / 10);
    std::int64_t blocks = (g > 1 && fiInitialSize < t) ? ((t / g) + 1) * g : t + 1;
    SetEndOfFile(blocks << BlockShift());
  }
}

namespace {

// Blocks coded together at a flush; the cipher codes up to eight side by side.
constexpr std::uint32_t kCodeGroup = 8;

// The most a flush gathers before it writes.
constexpr std::size_t kFlushRunBytes = 256u * 1024u;

// The runs of one batch the flush codes before it writes them, at most: a large commit takes most
// of its blocks coded ahead, and the few left in a batch of one run's size (fewer than the coding
// helper shares) went through the cipher on the flush's thread alone.
constexpr std::size_t kFlushBatchRuns = 8;

// The buffer a flush codes its blocks into, kept by the thread from flush to flush: a commit
// flushes a dozen blocks, and a buffer made for each flush was cleared first (a hundred kilobytes
// of stores per commit, every byte of them overwritten by the coding or the copy) and, beyond the
// allocator's mapping threshold, mapped and its pages made present again each time.
std::uint8_t* FlushBuffer(std::size_t aBytes) {
  thread_local std::unique_ptr<std::uint8_t[]> buf;
  thread_local std::size_t size = 0;
  if (size < aBytes) {
    buf.reset();
    size = 0;
    buf.reset(new std::uint8_t[aBytes]);  // uncleared: only bytes the flush wrote are written out
    size = aBytes;
  }
  return buf.get();
}

// The blocks of one coding group stay pinned until the group is coded, also when a block
// fails its check.
class TGroupPins {
public:
  ~TGroupPins() {
    for (std::uint32_t k = 0; k < FCount; ++k) FBlocks[k]->Unpin();
  }
  void Add(TnxReadOnlyBlock* aBlock) {
    FBlocks.push_back(aBlock);  // a failed growth leaves the block unpinned
    aBlock->Pin();
    ++FCount;
  }

private:
  std::vector<TnxReadOnlyBlock*> FBlocks;
  std::uint32_t FCount = 0;
};

}  // namespace

// ---- Gathered bytes, kept from flush to flush ----
// Group flushes run on whichever member leads, so the buffers are kept here rather than by a
// thread; a few are enough, as flushes of one folder follow each other.
namespace {
constexpr std::size_t kGatherBuffersKept = 4;
constexpr std::size_t kGatherBytesKept = 64u << 20;
struct TGatherBuffer {
  std::unique_ptr<std::uint8_t[]> Data;
  std::size_t Capacity;
};
std::mutex& GatherPoolLock() {
  static std::mutex m;
  return m;
}
// Never destroyed: a flush that ends while the process exits may still give its buffer back.
std::vector<TGatherBuffer>& GatherPool() {
  static auto* p = new std::vector<TGatherBuffer>();
  return *p;
}
}  // namespace

TnxGatheredWrites::TBytes::TBytes(TBytes&& aOther) noexcept
    : FData(aOther.FData), FSize(aOther.FSize), FCapacity(aOther.FCapacity) {
  aOther.FData = nullptr;
  aOther.FSize = aOther.FCapacity = 0;
}

TnxGatheredWrites::TBytes& TnxGatheredWrites::TBytes::operator=(TBytes&& aOther) noexcept {
  if (this != &aOther) {
    GiveBack();
    FData = aOther.FData;
    FSize = aOther.FSize;
    FCapacity = aOther.FCapacity;
    aOther.FData = nullptr;
    aOther.FSize = aOther.FCapacity = 0;
  }
  return *this;
}

TnxGatheredWrites::TBytes::~TBytes() { GiveBack(); }

// ---- Blocks of several files coded together ----

TnxBlockCoding::~TnxBlockCoding() {
  for (TnxReadOnlyBlock* b : FPinned) b->Unpin();
}

void TnxBlockCoding::Pin(TnxReadOnlyBlock* aBlock) {
  FPinned.push_back(aBlock);  // a failed growth leaves the block unpinned
  aBlock->Pin();
}

void TnxBlockCoding::Add(TnxBaseEncryptionEngine* aEngine, const void* aIn, void* aOut, std::uint32_t aLen,
                         std::uint32_t aNumber, std::vector<std::uint8_t>* aCookie,
                         std::vector<std::uint8_t>* aChecksum) {
  FEngines.push_back(aEngine);
  FIn.push_back(aIn);
  FOut.push_back(aOut);
  FLens.push_back(aLen);
  FNumbers.push_back(aNumber);
  FCookies.push_back(aCookie);
  FChecksums.push_back(aChecksum);
}

void TnxBlockCoding::Code() {
  if (!FEngines.empty())
    TnxBaseEncryptionEngine::CodeBlocksOfFiles(static_cast<std::uint32_t>(FEngines.size()), FEngines.data(),
                                               FIn.data(), FOut.data(), FLens.data(), FNumbers.data(),
                                               FCookies.data(), FChecksums.data());
  FEngines.clear();
  FIn.clear();
  FOut.clear();
  FLens.clear();
  FNumbers.clear();
  FCookies.clear();
  FChecksums.clear();
}

void TnxGatheredWrites::TBytes::GiveBack() {
  if (!FData) return;
  std::uint8_t* data = FData;
  const std::size_t capacity = FCapacity;
  FData = nullptr;
  FSize = FCapacity = 0;
  {
    std::lock_guard<std::mutex> g(GatherPoolLock());
    std::vector<TGatherBuffer>& pool = GatherPool();
    std::size_t kept = 0;
    for (const TGatherBuffer& b : pool) kept += b.Capacity;
    if (pool.size() < kGatherBuffersKept && kept + capacity <= kGatherBytesKept) {
      pool.push_back({std::unique_ptr<std::uint8_t[]>(data), capacity});
      return;
    }
  }
  delete[] data;
}

void TnxGatheredWrites::TBytes::Allocate(std::size_t aSize) {
  if (FData && FCapacity >= aSize) {
    FSize = aSize;
    return;
  }
  GiveBack();
  {
    // The smallest kept buffer that holds them.
    std::lock_guard<std::mutex> g(GatherPoolLock());
    std::vector<TGatherBuffer>& pool = GatherPool();
    std::size_t pick = pool.size();
    for (std::size_t i = 0; i < pool.size(); ++i)
      if (pool[i].Capacity >= aSize && (pick == pool.size() || pool[i].Capacity < pool[pick].Capacity)) pick = i;
    if (pick < pool.size()) {
      FData = pool[pick].Data.release();
      FCapacity = pool[pick].Capacity;
      pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(pick));
    }
  }
  if (!FData) {
    const std::size_t capacity = (std::max<std::size_t>(aSize, 1) + 0xFFFF) & ~std::size_t(0xFFFF);
    FData = new std::uint8_t[capacity];  // uncleared: only bytes the flush coded are written out
    FCapacity = capacity;
  }
  FSize = aSize;
}

void TnxBaseWin32File::CodeForWrite(TnxReadOnlyBlock* const* aBlocks, std::uint32_t aCount, std::uint8_t* aOut,
                                    TnxBlockCoding* aCoding) {
  const std::uint32_t size = BlockSizeBytes();
  TGroupPins pins;
  // Only blocks coded here are gathered for the engine: a group commit's go to aCoding, and
  // the four lists were four allocations a commit for nothing.
  const std::uint32_t codesHere = fiEncryptionEngine && !aCoding ? aCount : 0;
  std::vector<const void*> codeIn(codesHere);
  std::vector<void*> codeOut(codesHere);
  std::vector<std::uint32_t> codeNumbers(codesHere);
  std::vector<std::vector<std::uint8_t>*> codeCookies(codesHere);
  std::uint32_t coded = 0;
  for (std::uint32_t k = 0; k < aCount; ++k) {
    TnxReadOnlyBlock* b = aBlocks[k];
    std::uint8_t* out = aOut + static_cast<std::size_t>(k) * size;
    if (aCoding)
      aCoding->Pin(b);
    else
      pins.Add(b);
    // Its bytes go to the disk now: from here on a state that recovery brings back may hold them.
    b->ClearPastCommittedEnd();
    if (!b->CacheBlock()) b->NewCacheBlock(true);
    PnxBlock bytes = b->CacheBlock()->Block();
    fiBufMgr->CountBlockWritten();
    if (fiHeaderAccessFactory) fiHeaderAccessFactory->ValidateBlock(bytes, b->BlockNumber());
    if (fiEncryptionEngine && b->BlockNumber() == 0) {
      if (fiCheckSumSize > 0) fiUpdateTableChecksum(bytes);
      fiEncryptionEngine->UpdateHeaderChecksum(bytes, size);
      std::memcpy(out, bytes, size);
    } else if (fiEncryptionEngine && fiPrecoded.Take(fiEncryptionEngine.get(), b->BlockNumber(), bytes, size, out)) {
      // Coded ahead from these very bytes.
    } else if (fiEncryptionEngine && aCoding) {
      aCoding->Add(fiEncryptionEngine.get(), bytes, out, size, b->BlockNumber(), &b->EncryptionCookie(), &fiChecksum);
    } else if (fiEncryptionEngine) {
      codeIn[coded] = bytes;
      codeOut[coded] = out;
      codeNumbers[coded] = b->BlockNumber();
      codeCookies[coded] = &b->EncryptionCookie();
      ++coded;
    } else {
      std::memcpy(out, bytes, size);
    }
  }
  if (coded > 0)
    fiEncryptionEngine->CodeBlocksEx(coded, codeIn.data(), codeOut.data(), size, codeNumbers.data(), codeCookies.data(),
                                     fiChecksum);
}

void TnxBaseWin32File::GatherQueued(TnxGatheredWrites& aOut, TnxBlockCoding* aCoding) {
  aOut = TnxGatheredWrites();
  if (IsTemporary()) return;
  auto& q = fiWriteQueue;
  std::erase(q, nullptr);
  if (q.empty()) return;
  // What the coding thread has not taken up yet the flush codes itself, beside its helper.
  fiPrecoded.CancelQueued();
  struct TDone {
    TnxPrecodedBlocks& P;
    ~TDone() { P.Clear(false); }
  } done{fiPrecoded};
  const std::uint32_t size = BlockSizeBytes();
  // The queue is in write order (PrepareFlushFile); an image queued twice is written once.
  std::vector<TnxReadOnlyBlock*> blocks;
  blocks.reserve(q.size());
  TnxBlockNumber prevNum = nxNoBlock;
  for (TnxReadOnlyBlock* b : q) {
    if (b->BlockNumber() == prevNum) continue;
    blocks.push_back(b);
    prevNum = b->BlockNumber();
  }
  const std::uint32_t count = static_cast<std::uint32_t>(blocks.size());
  // Taken before the coding, which clears the mark.
  std::vector<bool> pastEnd(count);
  for (std::uint32_t k = 0; k < count; ++k) pastEnd[k] = blocks[k]->PastCommittedEnd();
  aOut.Bytes.Allocate(blocks.size() * static_cast<std::size_t>(size));
  const std::uint32_t groupSize = nxEvenPartSize(count, kCodeGroup);
  for (std::uint32_t g = 0; g < count; g += groupSize)
    CodeForWrite(blocks.data() + g, std::min<std::uint32_t>(groupSize, count - g),
                 aOut.Bytes.data() + static_cast<std::size_t>(g) * size, aCoding);
  for (std::uint32_t k = 0; k < count; ++k) {
    TnxGatheredWrites::TRun* last = aOut.Runs.empty() ? nullptr : &aOut.Runs.back();
    if (last && blocks[k]->BlockNumber() == last->Start + last->Count && last->Count * size < kFlushRunBytes &&
        last->PastEnd == pastEnd[k]) {
      ++last->Count;
    } else {
      aOut.Runs.push_back({blocks[k]->BlockNumber(), 1, static_cast<std::size_t>(k) * size, bool(pastEnd[k])});
    }
    if (pastEnd[k]) aOut.PastEndBytes += size;
  }
  aOut.Images = std::move(blocks);
  q.clear();
}

void TnxBaseWin32File::WriteGathered(const TnxGatheredWrites& aWrites, TGatheredPart aPart) {
  const std::uint32_t size = BlockSizeBytes();
  for (const TnxGatheredWrites::TRun& r : aWrites.Runs)
    if (aPart == gpAll || r.PastEnd == (aPart == gpPastEnd))
      WriteFileExactAt(std::int64_t(r.Start) << BlockShift(), r.Count * size, aWrites.Bytes.data() + r.Offset);
}

void TnxBaseWin32File::SyncData() {
  CheckOpen();
  if (::fdatasync(dfiHandle) != 0) RaiseOSFileError(DBIERR_WRITEERR, "Error when flushing file", errno);
}

void TnxBaseWin32File::StartWriteback(std::int64_t aOffset, std::int64_t aBytes) {
  if (dfiHandle < 0 || aBytes <= 0 || IsTemporary()) return;
  // A hint: a failure here (a file system without it) shows, if it matters, in the sync.
  (void)::sync_file_range(dfiHandle, aOffset, aBytes, SYNC_FILE_RANGE_WRITE);
}

void TnxBaseWin32File::FlushFile(bool aFailSafe) {
  if (IsTemporary()) return;
  auto& q = fiWriteQueue;
  const std::uint32_t size = BlockSizeBytes();
  bool wrote = false;
  if (!q.empty()) {
    EndJournalsNaming(*this);
    // What the coding thread has not taken up yet the flush codes itself, beside its helper.
    fiPrecoded.CancelQueued();
    struct TDone {
      TnxPrecodedBlocks& P;
      ~TDone() { P.Clear(false); }
    } done{fiPrecoded};
    // Neighbouring blocks of the queue (its order is the write order) go to the file in one
    // write of up to 256 KiB: the order of the writes stays that of the queue. Several such runs
    // are gathered into the buffer before any is coded, so that blocks of different runs (an
    // index leaf, its parent, a data block) go through the cipher side by side too.
    const std::size_t maxRun = std::max<std::size_t>(1, kFlushRunBytes / size);
    const std::size_t maxBatch = std::min(maxRun * kFlushBatchRuns, q.size());
    std::uint8_t* const buf = FlushBuffer(static_cast<std::size_t>(size) * maxBatch);
    std::vector<TnxReadOnlyBlock*> batch;
    batch.reserve(maxBatch);
    struct TRun {
      std::size_t End;  // the queue entry after the run's last
      TnxBlockNumber Start;
      std::size_t First;  // the run's first block in the batch
      std::uint32_t Count;
    };
    std::vector<TRun> runs;
    std::size_t i = 0;  // the first entry not yet written
    TnxBlockNumber prevNum = nxNoBlock;
    // A flush that ends in a sync, or that a sync of the file follows, starts the disk on what it
    // wrote every few hundred KiB, so that the disk writes while the rest is coded and written and
    // the sync waits only for the tail.
    const bool syncs = aFailSafe || fiWriteThru || fiSyncFollows;
    std::int64_t behindFrom = INT64_MAX, behindTo = 0, behindBytes = 0;
    try {
      while (i < q.size()) {
        batch.clear();
        runs.clear();
        std::size_t j = i;
        while (j < q.size() && batch.size() < maxBatch) {
          TRun r{j, nxNoBlock, batch.size(), 0};
          for (; j < q.size(); ++j) {
            TnxReadOnlyBlock* b = q[j];
            if (!b) continue;
            // The same image queued twice: written once, marked with the run it falls in.
            if (b->BlockNumber() == prevNum) continue;
            if (r.Count > 0 && (batch.size() == maxBatch || r.Count == maxRun || b->BlockNumber() != r.Start + r.Count))
              break;
            if (r.Count == 0 && batch.size() == maxBatch) break;
            if (r.Count == 0) r.Start = b->BlockNumber();
            batch.push_back(b);
            ++r.Count;
            prevNum = b->BlockNumber();
          }
          r.End = j;
          runs.push_back(r);
        }
        // The batch's blocks are coded in one call: the cipher chains the 8-byte pieces within
        // a block, so only separate blocks go through it side by side, and the coding helper
        // shares runs of eight and more. The blocks coded ahead leave gaps anywhere in the batch:
        // the rest, coded in groups of the batch, went through one by one at a fraction of the
        // speed. The bytes are taken under the cache lock: a later commit may replace the
        // image's memory.
        {
          TnxBufferManagerLock lock(fiBufMgr);
          CodeForWrite(batch.data(), static_cast<std::uint32_t>(batch.size()), buf);
        }
        for (const TRun& r : runs) {
          if (r.Count > 0) {
            const std::int64_t at = std::int64_t(r.Start) << BlockShift();
            WriteFileExactAt(at, r.Count * size, buf + r.First * static_cast<std::size_t>(size));
            wrote = true;
            if (syncs) {
              behindFrom = std::min(behindFrom, at);
              behindTo = std::max(behindTo, at + std::int64_t(r.Count) * size);
              behindBytes += std::int64_t(r.Count) * size;
              if (behindBytes >= nxWritebackStartBytes) {
                StartWriteback(behindFrom, behindTo - behindFrom);
                behindFrom = INT64_MAX;
                behindTo = 0;
                behindBytes = 0;
              }
            }
          }
          TnxBufferManagerLock g(fiBufMgr);
          for (std::size_t k = i; k < r.End; ++k)
            if (q[k]) q[k]->SetUnwritten(false);
          i = r.End;
        }
      }
    } catch (...) {
      // What was written leaves the queue; the rest stays, still marked unwritten.
      q.erase(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(i));
      throw;
    }
    q.clear();
  }
  // A write-through file has its blocks on disk when the flush ends, as a fail-safe one does.
  // Through the virtual call, so that a class that watches the disk sees the sync as its own step.
  if (aFailSafe || (fiWriteThru && wrote)) SyncData();
}

}  // namespace korvi
