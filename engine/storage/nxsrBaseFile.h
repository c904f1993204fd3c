#pragma once
// A file as the block cache, the header formats and transactions know it (TnxBaseFile): its name,
// modes and attributes, its block size and format, the index of its cached images, and the
// virtual file layer (opening, positional I/O, the write queue and its flush) that the platform's
// file classes give. With it go the open and share modes, the file attributes, the walks over a
// file's physical blocks and the coded writes a group commit gathers.
//
// The block index, the transaction fields and the snapshot fields of a file are the buffer
// manager's (nxsrBufferManager.h) and change only under its lock.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/nxsrBlockPrecoder.h"

#include "engine/base/nxllTypes.h"
#include "engine/mappers/nxsrEncryptionEngine.h"
#include "engine/storage/nxsrBlocks.h"
#include "engine/storage/nxsrTemporaryStorageBase.h"
#include "engine/storage/nxsrTypes.h"

namespace korvi {

class TnxBufferManager;
class TnxReadOnlyBlock;
class TnxFileSnapShotLink;
class TnxBaseTransaction;
class TnxBaseTransactionLevel;
class TnxBaseFileHeaderAccessFactory;
// The storage tests' narrow view of the cache's internals (defined by the tests only).
struct TnxBufferManagerTestAccess;

// File-level errors of the cache.
KORVI_NX_EXCEPTION(EnxBaseFileException, EnxServerOSException)

// ---- Modes and attributes ---------------------------------------------------------------------------

// The last value means "no mode given" (printed "omNone"); its own name keeps it apart from the
// map operating modes' omNone in programs that include both.
enum TnxOpenMode : std::uint8_t { omReadOnly, omWriteOnly, omReadWrite, omNotOpen };
enum TnxShareMode : std::uint8_t { smExclusive, smShared, smShareRead };

// File attributes as bit flags.
using TnxFileAttributes = std::uint8_t;
constexpr TnxFileAttributes nxfaTemporary = 1;          // no file: blocks live only in the cache
constexpr TnxFileAttributes nxfaMemTable = 2;           // a memory table
constexpr TnxFileAttributes nxfaTransWriteThrough = 4;  // changed blocks may be written while the transaction runs

enum TnxBlockIteratorResult : std::uint8_t { birContinue, birStop };

// ---- Files --------------------------------------------------------------------------------------------

// One level of the four-level block index of a file.
struct TnxBlockContainer {
  TnxBlockContainer* bcNext = nullptr;
  TnxBlockContainer* bcPrev = nullptr;
  void* bcBlocks[256] = {};
  std::uint16_t bcCount = 0;
};

using TnxBlockIterator = std::function<TnxBlockIteratorResult(TnxBlockNumber aNumber, PnxBlock aBlock)>;
using TnxBlockCookieIterator = std::function<TnxBlockIteratorResult(
    TnxBlockNumber aNumber, PnxBlock aBlock, const std::vector<std::uint8_t>& aCookie)>;

// The queued images of a file, coded as the file holds them, taken for a write after the cache
// has moved on (TnxBaseFile::GatherQueued).
struct TnxGatheredWrites {
  struct TRun {
    TnxBlockNumber Start = 0;
    std::uint32_t Count = 0;
    std::size_t Offset = 0;  // of its first block in Bytes
    // Blocks made past the file's committed end (TnxReadOnlyBlock::PastCommittedEnd): a run
    // holds only such blocks or none.
    bool PastEnd = false;
  };
  // The coded bytes. Not cleared when made (every byte is coded or copied over) and kept for the
  // next flush when given back: a flush of a few megabytes in fresh memory would fault and zero
  // every page of it first.
  class TBytes {
  public:
    TBytes() = default;
    TBytes(TBytes&& aOther) noexcept;
    TBytes& operator=(TBytes&& aOther) noexcept;
    ~TBytes();
    // aSize bytes, their contents undefined.
    void Allocate(std::size_t aSize);
    std::uint8_t* data() { return FData; }
    const std::uint8_t* data() const { return FData; }
    std::size_t size() const { return FSize; }

  private:
    void GiveBack();
    std::uint8_t* FData = nullptr;
    std::size_t FSize = 0, FCapacity = 0;
  };
  TBytes Bytes;
  std::vector<TRun> Runs;       // in the queue's write order
  std::vector<TnxReadOnlyBlock*> Images;  // the images written, marked written once on disk
  std::size_t PastEndBytes = 0;  // in the runs made past the file's committed end
};

// The blocks of a group commit's files waiting to be coded: each file's gathering hands its
// blocks here (pinned, checked, their coded copies' places in the file's gathered bytes), and one
// call codes them all, so that blocks of different files (each with its own key) go through the
// cipher side by side: a commit changes a block or two of each of a few files, and a block coded
// alone waits on every table read of its rounds. The pins go when the collection goes.
class TnxBlockCoding {
public:
  TnxBlockCoding() = default;
  TnxBlockCoding(const TnxBlockCoding&) = delete;
  TnxBlockCoding& operator=(const TnxBlockCoding&) = delete;
  ~TnxBlockCoding();
  // Pins aBlock until the collection goes.
  void Pin(TnxReadOnlyBlock* aBlock);
  // The block's bytes aIn, coded by aEngine into aOut (aLen bytes, numbered aNumber, with its
  // cookie and its file's checksum), at the next Code.
  void Add(TnxBaseEncryptionEngine* aEngine, const void* aIn, void* aOut, std::uint32_t aLen, std::uint32_t aNumber,
           std::vector<std::uint8_t>* aCookie, std::vector<std::uint8_t>* aChecksum);
  // Codes what was added since the last call.
  void Code();
  std::size_t Waiting() const { return FEngines.size(); }

private:
  std::vector<TnxReadOnlyBlock*> FPinned;
  std::vector<TnxBaseEncryptionEngine*> FEngines;
  std::vector<const void*> FIn;
  std::vector<void*> FOut;
  std::vector<std::uint32_t> FLens, FNumbers;
  std::vector<std::vector<std::uint8_t>*> FCookies, FChecksums;
};

// A flush or journal that will be synced asks the disk to begin writing (StartWriteback) once
// it has written this much since it last asked.
constexpr std::int64_t nxWritebackStartBytes = std::int64_t(512) << 10;

// Every file of the engine, table files as well as journals. The file layer itself (opening,
// positional I/O, the write queue and its flush) is given by the file classes of the platform;
// this class keeps what the cache, the header formats and transactions know of a file.
class TnxBaseFile : public TnxObject {
  KORVI_NX_CLASS(TnxBaseFile, TnxObject)
public:
  using TnxFileFactory = std::unique_ptr<TnxBaseFile> (*)();

  TnxBaseFile();
  ~TnxBaseFile() override;
  TnxBaseFile(const TnxBaseFile&) = delete;
  TnxBaseFile& operator=(const TnxBaseFile&) = delete;

  // The classes Alloc makes: table files and plain files. Set at start-up unless set before.
  static TnxFileFactory TableFileClass();
  static TnxFileFactory PlainFileClass();
  static void SetTableFileClass(TnxFileFactory aFactory);
  static void SetPlainFileClass(TnxFileFactory aFactory);
  // A new file object for the name (folder expanded, with a trailing separator in fiPath) and
  // its attributes. A temporary file has no folder on disk: its path stays empty.
  static std::unique_ptr<TnxBaseFile> Alloc(bool aForTable, const std::string& aName, TnxBufferManager* aBufMgr,
                                            TnxFileAttributes aAttributes = 0);

  // "(memory)" for a temporary file, else the folder and the name.
  std::string FileName() const;
  virtual std::string ExpandRelativeFileName(const std::string& aFileName);
  virtual void CloseFile() = 0;
  virtual bool FileIsOpen() = 0;
  virtual void PrepareFlushFile() = 0;
  virtual void FlushFile(bool aFailSafe) = 0;
  virtual void OpenFile(TnxOpenMode aOpenMode, TnxShareMode aShareMode, bool aWriteThru, bool aCreateFile) = 0;
  // Makes a file that must not exist yet and opens it as OpenFile does. A file (or link) of that
  // name is refused with 9221 and left exactly as it is.
  virtual void CreateNewFile(TnxOpenMode aOpenMode, TnxShareMode aShareMode, bool aWriteThru) = 0;
  virtual std::int64_t PositionFileEOF() = 0;
  virtual std::int64_t FileSize() = 0;
  virtual std::uint32_t ReadFile(std::uint32_t aToRead, void* aBuffer) = 0;
  virtual void ReadFileExact(std::uint32_t aToRead, void* aBuffer) = 0;
  virtual std::uint32_t ReadFileAt(std::int64_t aOffset, std::uint32_t aToRead, void* aBuffer) = 0;
  virtual void ReadFileExactAt(std::int64_t aOffset, std::uint32_t aToRead, void* aBuffer) = 0;
  virtual void WriteFileExact(std::uint32_t aToWrite, const void* aBuffer) = 0;
  virtual void WriteFileExactAt(std::int64_t aOffset, std::uint32_t aToWrite, const void* aBuffer) = 0;
  virtual std::int64_t CalcMaxFileSize() = 0;
  virtual void ReadDecryptFileExactAt(std::int64_t aOffset, std::uint32_t aToRead, void* aBuffer,
                                      std::vector<std::uint8_t>& aCookie) = 0;
  virtual void WriteEncryptFileExactAt(std::int64_t aOffset, std::uint32_t aToWrite, void* aBuffer,
                                       std::vector<std::uint8_t>& aCookie) = 0;
  virtual void ReadBlock(TnxReadOnlyBlock* aBlock) = 0;
  virtual void WriteBlock(TnxReadOnlyBlock* aBlock) = 0;
  virtual void RollbackUnwritten() = 0;
  // A group commit's flush in two steps, so that the next group's commits may go into the cache
  // while this one's blocks go to disk: GatherQueued takes the write queue and codes its images
  // as the file holds them (the caller holds the cache lock), WriteGathered writes those bytes
  // (without the lock), and SyncData forces the file's data to disk without writing anything
  // queued since. With aCoding the blocks to be coded wait there instead (pinned), and the
  // gathered bytes are complete once the caller has called its Code (still under the lock).
  virtual void GatherQueued(TnxGatheredWrites& aOut, TnxBlockCoding* aCoding = nullptr) = 0;
  // Writes the gathered runs: all of them, only those made past the file's committed end, or
  // only the others.
  enum TGatheredPart { gpAll, gpPastEnd, gpInside };
  virtual void WriteGathered(const TnxGatheredWrites& aWrites, TGatheredPart aPart = gpAll) = 0;
  virtual void SyncData() = 0;
  // Asks the system to begin writing aBytes from aOffset, written already, to disk without
  // waiting: a large write that a sync is to follow then reaches the disk while the caller goes
  // on. No promise of any kind (the sync that follows is what forces the bytes); nothing for a
  // file that is not a plain file on disk.
  virtual void StartWriteback(std::int64_t aOffset, std::int64_t aBytes) {
    (void)aOffset;
    (void)aBytes;
  }
  // Forces the file's folder entries to disk (after the file was made or deleted); raises when
  // the folder cannot be forced.
  virtual void SyncFolder() {}

  std::uint32_t BlockSizeBytes() const { return nxBlockSizeAllBytes(fiBlockSize); }
  std::uint32_t BlockShift() const { return nxBlockSizeShift(fiBlockSize); }
  bool IsTemporary() const { return (fiAttributes & nxfaTemporary) != 0; }
  std::int64_t PhysicalBlockCount();
  // Blocks the file holds in the cache (a temporary file's size).
  std::uint32_t CachedBlockCount() const;

  // Reads every physical block (decrypted / raw / with its cookie), bypassing the cache; a block
  // that cannot be read is passed as nil.
  TnxBlockIteratorResult IterateBlocks(const TnxBlockIterator& aIterator);
  TnxBlockIteratorResult IterateBlocksRaw(const TnxBlockIterator& aIterator);
  TnxBlockIteratorResult IterateBlockCookies(const TnxBlockCookieIterator& aIterator);

  // Creates block 0 of a new file in aTrans with the header of aSignature: 0 or an error code.
  TnxErrorCode AddHeader(TnxBaseTransaction* aTrans, const TnxUnicodeStrings& aPasswords,
                         const std::string& aSignature);
  // Reads and recognises the header of an existing file: 0 or an error code.
  TnxErrorCode ReadHeader(const TnxUnicodeStrings& aPasswords, bool& aIsReadOnly);
  void fiUpdateTableChecksum(PnxBlock aHeader);

  // ---- Block index (under the cache lock) ----
  TnxReadOnlyBlock* FindBlock(TnxBlockNumber aBlockNumber) const;
  // The index's last level that holds block n and the 255 others of its group of 256 (nil when
  // none of them is cached).
  const TnxBlockContainer* BlockLevel(TnxBlockNumber n) const;
  void InsertBlock(TnxReadOnlyBlock* aBlock);
  void RemoveBlock(TnxReadOnlyBlock* aBlock);
  void FreeBlockIndex();

  // ---- What the header formats, the engines and the server read and set ----
  // The name without its folder (empty for a temporary file).
  const std::string& Name() const { return fiName; }
  // The folder, with a trailing separator.
  const std::string& Path() const { return fiPath; }
  TnxOpenMode OpenMode() const { return fiOpenMode; }
  bool WriteThru() const { return fiWriteThru; }
  // Whoever will force the whole file to disk after its next flushes says so: those flushes then
  // ask the disk to begin on what they write, as a synced flush does, so that the sync waits only
  // for the tail. A hint only: nothing else of the flush changes.
  void SetSyncFollows(bool aValue) { fiSyncFollows = aValue; }
  bool SyncFollows() const { return fiSyncFollows; }
  // The name was a symbolic link when the file was opened.
  bool IsLink() const { return fiIsLink; }
  TnxFileAttributes Attributes() const { return fiAttributes; }
  void SetAttributes(TnxFileAttributes aValue) { fiAttributes = aValue; }
  // Adds the flags; the others stay as they are.
  void IncludeAttributes(TnxFileAttributes aFlags) { fiAttributes |= aFlags; }
  // The block size code (BlockSizeBytes is its byte count).
  TnxBlockSizeAll BlockSize() const { return fiBlockSize; }
  void SetBlockSize(TnxBlockSizeAll aValue) { fiBlockSize = aValue; }
  // Bytes of a block the engines may use: the block less the reserve of format and encryption.
  std::uint32_t UsableBlockBytes() const { return fiBlockSizeBytes; }
  void SetUsableBlockBytes(std::uint32_t aValue) { fiBlockSizeBytes = aValue; }
  // The file format's version number times 10000.
  std::uint32_t Version() const { return fiVersion; }
  void SetVersion(std::uint32_t aValue) { fiVersion = aValue; }
  // The encryption engine of an open encrypted file (nil when the file is not encrypted).
  TnxBaseEncryptionEngine* EncryptionEngine() const { return fiEncryptionEngine.get(); }
  // The table checksum the encryption engine keeps and updates as blocks are coded.
  std::vector<std::uint8_t>& Checksum() { return fiChecksum; }
  // The blocks of the file's transaction coded ahead of its flush.
  TnxPrecodedBlocks& Precoded() { return fiPrecoded; }
  // Bytes of the table checksum in the header (0: the file keeps none).
  std::uint32_t CheckSumSize() const { return fiCheckSumSize; }
  // Blocks a new file starts with, and the step it grows by.
  std::int32_t InitialSize() const { return fiInitialSize; }
  void SetInitialSize(std::int32_t aValue) { fiInitialSize = aValue; }
  std::int32_t GrowSize() const { return fiGrowSize; }
  void SetGrowSize(std::int32_t aValue) { fiGrowSize = aValue; }
  // The most blocks the file may hold (0: no limit known).
  std::uint32_t MaxBlocks() const { return fiMaxBlocks; }
  void SetMaxBlocks(std::uint32_t aValue) { fiMaxBlocks = aValue; }
  // The cache the file's blocks live in (set when the file object is made).
  TnxBufferManager* BufferManager() const { return fiBufMgr; }
  // Where a temporary file's blocks are pushed out to (set before AddFile).
  void SetTempStore(TnxBaseTempStorage* aValue) { fiTempStore = aValue; }
  // The four signature characters of the header format.
  const std::string& HeaderSignature() const { return fiHeaderSignature; }
  void SetHeaderSignature(const std::string& aValue) { fiHeaderSignature = aValue; }
  // The header format of the open file (nil before the header is read or made).
  TnxBaseFileHeaderAccessFactory* HeaderAccessFactory() const { return fiHeaderAccessFactory.get(); }
  // The names of the encryption and stream engines the header carries.
  const std::string& EncryptionEngineName() const { return fiEncryptionEngineName; }
  void SetEncryptionEngineName(const std::string& aValue) { fiEncryptionEngineName = aValue; }
  const std::string& StreamEngineName() const { return fiStreamEngineName; }
  void SetStreamEngineName(const std::string& aValue) { fiStreamEngineName = aValue; }
  // A file of the server (its blocks carry the server's reserve).
  bool ForServer() const { return fiForServer; }
  void SetForServer(bool aValue) { fiForServer = aValue; }
  // Blocks of the file as committed, and as the transaction that changes it sees them (under the
  // cache lock).
  std::uint32_t UsedBlocks() const { return fiUsedBlocks; }
  void SetUsedBlocks(std::uint32_t aValue) { fiUsedBlocks = aValue; }
  std::uint32_t TransUsedBlocks() const { return fiTransUsedBlocks; }
  void SetTransUsedBlocks(std::uint32_t aValue) { fiTransUsedBlocks = aValue; }
  // The highest engine tag a block of the file may carry.
  std::int32_t MaxID() const { return fiMaxID; }
  void SetMaxID(std::int32_t aValue) { fiMaxID = aValue; }
  // The cached image of block 0 (nil while there is none).
  TnxReadOnlyBlock* BlockZero() const { return fiBlockZero; }
  // The transaction that changes the file (nil when none; under the cache lock).
  TnxBaseTransaction* Transaction() const { return fiTrans; }
  // Counts the older images kept for snapshots of the file (nil: not counted).
  void SetSnapshotBlockCount(std::atomic<std::int32_t>* aCounter) { fiSnapshotBlockCount = aCounter; }
  // A flush of the file failed: it takes no further changes (under the cache lock).
  bool Failed() const { return fiFailed; }

protected:
  // The platform's file classes open, read, code and write the file with these.
  std::string fiName;
  std::string fiPath;
  TnxOpenMode fiOpenMode = omNotOpen;
  TnxShareMode fiShareMode = smExclusive;
  bool fiWriteThru = false;
  bool fiSyncFollows = false;
  bool fiIsLink = false;
  std::unique_ptr<TnxBaseEncryptionEngine> fiEncryptionEngine;
  // Blocks of the file's transaction coded ahead by fiEncryptionEngine: declared after it, so
  // that it goes first and waits for the coding thread to let the engine go.
  TnxPrecodedBlocks fiPrecoded;
  std::vector<std::uint8_t> fiChecksum;
  std::uint32_t fiCheckSumSize = 0;
  std::int32_t fiInitialSize = 1;
  std::int32_t fiGrowSize = 1;
  TnxBufferManager* fiBufMgr = nullptr;
  std::unique_ptr<TnxBaseFileHeaderAccessFactory> fiHeaderAccessFactory;
  std::uint32_t fiUsedBlocks = 0;
  std::uint32_t fiTransUsedBlocks = 0;
  TnxReadOnlyBlock* fiBlockZero = nullptr;
  // Queued images in write order (the platform classes fill and empty it).
  std::vector<TnxReadOnlyBlock*> fiWriteQueue;

private:
  friend class TnxBufferManager;
  friend class TnxBlockObject;
  friend class TnxReadOnlyBlock;
  friend class TnxModifiedBlock;
  friend class TnxBlockSnapShot;
  friend class TnxFileSnapShotLink;
  friend class TnxBaseTransaction;
  friend class TnxFlushList;
  friend class TnxBaseFileHeaderAccessFactory;
  friend class TnxBlockAccess;
  friend class TnxBlockRun;
  friend struct TnxBufferManagerTestAccess;
  TnxFileAttributes fiAttributes = 0;
  std::uint32_t fiMaxBlocks = 0;  // 0: no limit known
  TnxBlockSizeAll fiBlockSize = nxbs4k;
  std::uint32_t fiVersion = 30000;  // version number of the file times 10000
  TnxBaseTempStorage* fiTempStore = nullptr;
  std::string fiHeaderSignature;
  std::string fiEncryptionEngineName;
  std::string fiStreamEngineName;
  bool fiForServer = false;
  std::uint32_t fiBlockSizeBytes = 0;
  std::int32_t fiMaxID = 2147483647;
  TnxReadOnlyBlock* fiBlockListHead = nullptr;
  TnxReadOnlyBlock* fiBlockListTail = nullptr;
  TnxBlockContainer* fiBlocks[256] = {};
  TnxBlockContainer* fiBlockContainerList = nullptr;
  TnxBaseTransaction* fiTrans = nullptr;
  TnxBaseTransactionLevel* fiTransLevel = nullptr;
  TnxBaseFile* fiTransNext = nullptr;
  TnxBaseFile* fiTransPrev = nullptr;
  std::vector<std::uint8_t> fiSnapShotFlags;
  std::vector<TnxFileSnapShotLink*> fiSnapShotLinks;
  TnxFileSnapShotLink* fiSnapShotLinkHead = nullptr;
  TnxFileSnapShotLink* fiSnapShotLinkTail = nullptr;
  std::uint32_t fiSnapShotCounter = 0;
  std::atomic<std::int32_t>* fiSnapshotBlockCount = nullptr;
  // A flush of the file failed: its blocks on disk are those of an unfinished commit, and the
  // journal that repairs them stays for recovery. The file takes no further changes (under the
  // cache lock).
  bool fiFailed = false;
  // Commits whose blocks of the file are committed but whose flush has not ended (under the cache
  // lock): a journal of the file is made only when none is left, so that no two complete journals
  // of one file stand side by side on disk.
  std::uint32_t fiCommitsInFlight = 0;
  // Of those, the groups of a group commit that hold the file (counted in fiCommitsInFlight as
  // well): a member of a group waits only for the others, which write the file by themselves.
  std::uint32_t fiGroupCommits = 0;
};

}  // namespace korvi
