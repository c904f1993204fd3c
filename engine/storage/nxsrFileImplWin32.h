#pragma once
// The engine's file classes on this platform. The class names are the engine's own; underneath
// they are POSIX descriptors:
// - TnxBaseWin32File: synchronous I/O through one file position (journals and other plain files);
// - TnxOverlappedWin32File: positional I/O that several threads may issue at once (table files).
//
// Share modes are kept between every opener of a file, in this process or another, with advisory
// locks: each open holds shared locks that say what it accesses (read, write) and what it denies
// others (read, write); a new open first checks them under a short gate lock. An open that would
// break another's share mode is refused like a sharing violation.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/storage/nxsrBaseFile.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseWin32FileException, EnxBaseFileException)
KORVI_NX_EXCEPTION(EnxOverlappedWin32FileException, EnxBaseWin32FileException)

// The size of an open file, and the device and inode a name leads to: 0, or the error. Neither
// asks for the file's times. On a file system with fine-grained time stamps (ext4 on recent
// kernels) a query of the times makes the next write stamp the file anew, and on ext4 without a
// journal every data sync after a new stamp writes the inode's table block as well: a commit that
// asked a file's size through fstat paid one more disk write and wait in its sync.
int nxFileSizeOf(int aFd, std::int64_t& aSize);
int nxFileIdentityOf(const std::string& aName, dev_t& aDevice, ino_t& aInode);

// OpenFilePrim flags.
constexpr std::uint32_t nxOpenFileNew = 1;

class TnxBaseWin32File : public TnxBaseFile {
  KORVI_NX_CLASS(TnxBaseWin32File, TnxBaseFile)
public:
  TnxBaseWin32File() = default;
  ~TnxBaseWin32File() override;
  static std::unique_ptr<TnxBaseFile> CreateInstance() { return std::make_unique<TnxBaseWin32File>(); }

  void CloseFile() override;
  bool FileIsOpen() override;
  void PrepareFlushFile() override;
  void FlushFile(bool aFailSafe) override;
  void OpenFile(TnxOpenMode aOpenMode, TnxShareMode aShareMode, bool aWriteThru, bool aCreateFile) override;
  void CreateNewFile(TnxOpenMode aOpenMode, TnxShareMode aShareMode, bool aWriteThru) override;
  std::int64_t PositionFileEOF() override;
  std::int64_t FileSize() override;
  std::uint32_t ReadFile(std::uint32_t aToRead, void* aBuffer) override;
  void ReadFileExact(std::uint32_t aToRead, void* aBuffer) override;
  std::uint32_t ReadFileAt(std::int64_t aOffset, std::uint32_t aToRead, void* aBuffer) override;
  void ReadFileExactAt(std::int64_t aOffset, std::uint32_t aToRead, void* aBuffer) override;
  void WriteFileExact(std::uint32_t aToWrite, const void* aBuffer) override;
  void WriteFileExactAt(std::int64_t aOffset, std::uint32_t aToWrite, const void* aBuffer) override;
  std::int64_t CalcMaxFileSize() override;
  void ReadDecryptFileExactAt(std::int64_t aOffset, std::uint32_t aToRead, void* aBuffer,
                              std::vector<std::uint8_t>& aCookie) override;
  void WriteEncryptFileExactAt(std::int64_t aOffset, std::uint32_t aToWrite, void* aBuffer,
                               std::vector<std::uint8_t>& aCookie) override;
  void ReadBlock(TnxReadOnlyBlock* aBlock) override;
  void WriteBlock(TnxReadOnlyBlock* aBlock) override;
  void RollbackUnwritten() override;
  void GatherQueued(TnxGatheredWrites& aOut, TnxBlockCoding* aCoding = nullptr) override;
  void WriteGathered(const TnxGatheredWrites& aWrites, TGatheredPart aPart = gpAll) override;
  void SyncData() override;
  void StartWriteback(std::int64_t aOffset, std::int64_t aBytes) override;
  void SyncFolder() override;

  // Opens the descriptor with the share-mode locks: the descriptor, or an exception 9221. With
  // nxOpenFileNew in aFlags the file is made exclusively (never an existing file, never a link).
  virtual int OpenFilePrim(const std::string& aName, TnxOpenMode aOpenMode, TnxShareMode aShareMode, bool aWriteThru,
                           bool aCreateFile, std::uint32_t aFlags);
  // Closes the descriptor and opens the file again with the stored modes (one retry after 25 ms).
  virtual void Reopen();
  // Sets the end of the file (growing or cutting it).
  void SetEndOfFile(std::int64_t aSize);

  // Codes aCount queued images (up to eight) into aOut as the file holds them, each checked by
  // the header format first; the caller holds the cache lock. With aCoding the blocks to be coded
  // are pinned and left there for its Code (the header block is copied at once).
  void CodeForWrite(TnxReadOnlyBlock* const* aBlocks, std::uint32_t aCount, std::uint8_t* aOut,
                    TnxBlockCoding* aCoding = nullptr);

  int Handle() const { return dfiHandle; }
  int OpenError() const { return dfiOpenError; }
  std::size_t QueuedWrites() const { return fiWriteQueue.size(); }

  // The largest file the file system of aPath allows (0 when it cannot be told).
  static std::int64_t nxMaxFileSizeForPath(const std::string& aPath);

protected:
  // Raised with the class of the file: the overlapped class raises its own exception.
  [[noreturn]] void RaiseFileError(TnxErrorCode aCode, const std::string& aFormat, const TVarRecs& aArgs);
  [[noreturn]] void RaiseOSFileError(TnxErrorCode aCode, const char* aWhat, int aError);
  void CheckOpen();
  void DropLocks();
  bool Positional() const { return dfiPositional; }

  int dfiHandle = -1;
  int dfiLockHandle = -1;  // a readable descriptor that holds the share-mode locks of a write-only open
  int dfiOpenError = 0;
  bool dfiPositional = false;
  bool dfiTemporaryOpen = false;
  std::int64_t dfiPosition = 0;
  // A size the open file has at least: the largest PrepareFlushFile saw it at, or the one
  // SetEndOfFile gave it (0: none yet). Nothing else shrinks a table file while it is open here
  // (writes past the end only extend it), so a flush whose queue lies wholly below this size
  // needs no size query.
  std::int64_t dfiSizeAtLeast = 0;
};

class TnxOverlappedWin32File : public TnxBaseWin32File {
  KORVI_NX_CLASS(TnxOverlappedWin32File, TnxBaseWin32File)
public:
  TnxOverlappedWin32File() { dfiPositional = true; }
  static std::unique_ptr<TnxBaseFile> CreateInstance() { return std::make_unique<TnxOverlappedWin32File>(); }

  // Sequential I/O has no meaning for positional files: refused with error 50.
  std::uint32_t ReadFile(std::uint32_t aToRead, void* aBuffer) override;
  void ReadFileExact(std::uint32_t aToRead, void* aBuffer) override;
  void WriteFileExact(std::uint32_t aToWrite, const void* aBuffer) override;
  std::int64_t PositionFileEOF() override;
  std::int64_t FileSize() override;
};

}  // namespace korvi
