#pragma once
// Journal files of fail-safe commits and their recovery.
//
// A journal ("<folder>/<number>.n$2") is written before any table file of a commit is touched and
// ended once every table file was written and forced to disk: its complete flag is zeroed and
// forced to disk (for a group's journal of gathered after images, later: nxEndPendingJournals),
// and the file stays open, idle, for the next commit of the folder, which writes over it (at most
// four idle journals per folder and type, of up to 16 MiB but one of up to 128 MiB:
// nxSetIdleJournalMaxBytes; the engine deletes them when its buffer manager ends). Its form
// (little-endian):
//   file header, 28 bytes: "NXJH", complete flag (0 while written and once ended, 4294967295
//     while complete), journal type (0 both images, 1 after images, 2 before images) plus 256
//     (nxJournalChecked), the bytes of the records with the end record, and a 64-bit hash of
//     those bytes (both 0 once ended). Records, end record and header are forced to disk by one
//     sync: a complete flag whose records do not all match the hash is a commit cut short before
//     it touched any table file, and recovery discards it. Journals written before the hash
//     (type without 256) have a 12-byte header ("NXJH", flag, type), records right behind it,
//     and were forced to disk before their flag was set; recovery applies them as before (a
//     record or the end record must follow their header: else it is a new header torn short);
//   block records, each a 268-byte header: "NXJR", block number, block size code, image kind
//     (255 before, 0 after), a flag byte (1: a before image of a block that was new in the commit,
//     no data follows), a zero byte, the table file's full name (length byte and up to 255
//     bytes), then the block's bytes as the table file holds them (encrypted when it is);
//   the end record, a 268-byte header "NXJE" and zeros: what follows it is left from an earlier
//     commit (a journal without one ends with its file).
// A journal of groups' gathered images that stays complete across groups (type 1 plus 256 plus
// 512, nxJournalAppended) keeps, instead of the records' size and hash, a random 64-bit epoch at
// the header's offset 12; behind the header follow segments, one a group, each a 32-byte header
// ("NXJS", its ordinal from 1, the size of its records, a 64-bit hash of the epoch, the ordinal
// and the records, 8 zero bytes) and its block records (no end record). Recovery applies the
// segments in order from the first up to the first that is missing or does not match its hash
// (a group cut short in its one sync, which touched no table file yet); a segment left from an
// earlier epoch of the file never matches.
// A journal of gathered images may leave out blocks made past their table files' committed ends
// (nxSetNewBlocksAheadMinBytes): those are in the table files, synced, before it is complete.
//
// Recovery of a folder applies every complete journal and deletes incomplete (and idle) ones. A
// journal that an engine holds open (a commit under way, an idle journal) is left alone. A complete
// journal that cannot be applied (damaged, naming a file outside the folder, a block size other
// than the file's, a table file that is missing or in use) stays in place and the folder is
// refused with an error, so that no database opens half-recovered.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/nxsrBaseFile.h"
#include "engine/storage/nxsrStoredReadAhead.h"
#include "engine/storage/nxsrTransactions.h"

namespace korvi {

class TnxBufferManager;
class TnxReadOnlyBlock;

KORVI_NX_EXCEPTION(Enx1xJournalEngineException, EnxBaseJournalEngineException)

constexpr const char* nxJournalExtension = "n$2";
constexpr const char* nxDefaultJournalEngineClassName = "Tnx1xRollbackJournalEngine";
constexpr std::uint32_t nxJournalHeaderSize = 12;         // the header of a journal without the hash
constexpr std::uint32_t nxJournalCheckedHeaderSize = 28;  // with the records' size and hash
constexpr std::uint32_t nxJournalChecked = 256;           // in the type: the header holds the hash
constexpr std::uint32_t nxJournalAppended = 512;          // in the type: segments of groups follow
constexpr std::uint32_t nxJournalSegmentHeaderSize = 32;
constexpr std::uint32_t nxJournalRecordSize = 268;
constexpr std::uint32_t nxJournalComplete = 0xFFFFFFFFu;
constexpr std::uint8_t nxJournalBeforeImage = 255;
constexpr std::uint8_t nxJournalAfterImage = 0;
constexpr std::uint8_t nxJournalNoData = 1;

// The hash of a journal's records, fed in pieces of any size (the result does not depend on
// how the bytes were cut). 64 bits: records left from an earlier commit, or torn by a power cut,
// match a complete flag's hash only by a chance of about 2^-64.
class TnxJournalHash {
public:
  TnxJournalHash();
  void Add(const void* aData, std::size_t aBytes);
  std::uint64_t Digest() const;
  std::uint64_t Bytes() const { return FTotal; }

private:
  void Stripe(const std::uint8_t* p);
  std::uint64_t FLane[4];
  std::uint8_t FBuffer[32];
  std::size_t FBuffered = 0;
  std::uint64_t FTotal = 0;
};

// A journal of a group's gathered images stays complete on disk once its group's table files are
// synced: recovery applying it again writes what the files already hold. Its end is forced to
// disk before anything else changes one of those files (a write, a size change, a close), before
// another journal becomes complete, or when its buffer manager ends, unless the next journal
// written into the same file replaces it first. Called by the file layer before a table file
// (aTable) changes; nil ends every pending one.
void nxEndPendingJournals(const std::string* aTable = nullptr);
// Journals of gathered images complete on disk whose end is still to be forced (a fast test).
extern std::atomic<int> gnxPendingJournalEnds;
// Whether group journals of the rollback class made from now on take the gathered images and end
// later (on by default: a lone commit syncs its journal and its table files, two syncs instead of
// three). A crash at any point stays safe: until the journal's one sync nothing of the group is
// in a table file and a journal whose records miss their hash is discarded; after it, recovery
// completes the group from its after images whatever the table files hold; once the files are
// synced applying it again writes what they hold, and its end is forced before anything else
// could change them. Off, every group journal holds before images and is ended before its
// members return.
void nxSetGroupJournalsEndLater(bool aValue);
bool nxGroupJournalsEndLater();
// Whether the next group of a folder appends its gathered images to the journal the group before
// left complete (on by default; takes effect with nxGroupJournalsEndLater): a group then syncs
// its journal alone, one sync a lone commit, and its table files are synced when the journal
// ends (before anything else changes them, another journal becomes complete, or the journal
// grows beyond nxAppendedJournalMaxBytes). Recovery applies the appended groups oldest first.
void nxSetGroupJournalsAppend(bool aValue);
bool nxGroupJournalsAppend();
// The size beyond which an appended journal ends once its group's images are written (4 MiB by
// default): its table files are synced, then its end, and the next group starts the file anew.
void nxSetAppendedJournalMaxBytes(std::int64_t aBytes);
std::int64_t nxAppendedJournalMaxBytes();
// The sizes up to which an ended journal waits idle for the next commit of its folder and type
// instead of being deleted: any of the four idle journals up to aAny bytes (16 MiB by default),
// one of them up to aOne (128 MiB). A group's journal of gathered images above aAny ends and goes
// at once.
void nxSetIdleJournalMaxBytes(std::int64_t aAny, std::int64_t aOne);
std::int64_t nxIdleJournalMaxBytes();
std::int64_t nxLargeIdleJournalMaxBytes();
// A group whose journal takes its gathered images writes the blocks it made past its table files'
// committed ends straight into those files and syncs them before its journal becomes complete,
// instead of copying them into the journal, once they come to at least this many bytes (256 KiB
// by default; below that the files' sync costs more than the copies it saves). A group cut short
// before its journal's sync leaves them past the end its files' headers count; once the journal
// is complete they are on disk. A negative value turns it off.
void nxSetNewBlocksAheadMinBytes(std::int64_t aBytes);
std::int64_t nxNewBlocksAheadMinBytes();
// A table file object that goes: a pending end that would sync it forgets it (after it was
// given the chance to end first).
void nxForgetPendingTableFile(const TnxBaseFile* aFile);

// Registers the three journal classes (done on first use of the setting).
void nxRegisterStandardJournalEngines();
// Closes and deletes the idle journals that aOwner's commits ended, every one for nil (a buffer
// manager that ends; the next commit of a folder makes a new journal).
void nxReleaseIdleJournals(const TnxBufferManager* aOwner = nullptr);

class Tnx1xJournalEngine : public TnxBaseJournalEngine {
  KORVI_NX_CLASS(Tnx1xJournalEngine, TnxBaseJournalEngine)
public:
  explicit Tnx1xJournalEngine(const std::string& aFileName);
  ~Tnx1xJournalEngine() override;

  static const TnxJournalEngineClass& Class();
  // 0 both images, 1 after images, 2 before images.
  virtual std::uint32_t JournalType() const { return 0; }

  void PrepareJournal() override;
  bool CanGatherAhead() const override { return JournalType() == 2; }
  bool TakesGatheredImages() const override { return jeTakesGathered && JournalType() == 2; }
  // What recovery applies of a complete journal follows the type its header carries.
  bool CompletesAtRecovery() const override { return jeGatheredImages || JournalType() == 1; }
  void AddGathered(TnxBaseFile* aTable, const TnxGatheredWrites& aWrites, bool aPastEndSynced) override;
  bool LeavesTablesUnsynced() const override { return jeAppending; }
  std::vector<TnxBaseFile*> EarlierGroupsFiles() const override;
  // Gathers the block's records in memory; WritePending and FinalizeJournal write them.
  void AddBlock(TnxBaseTransaction* aTrans, TnxReadOnlyBlock* aBlock) override;
  std::size_t PendingBytes() const override { return jePendingSize; }
  void WritePending() override;
  void FinalizeJournal() override;
  void DeleteJournal() override;
  void WriteJournalHeader(bool aComplete);
  void WriteBlockRecord(TnxReadOnlyBlock* aBlock, TnxBaseTransaction* aTrans, std::uint32_t aBlockSize,
                        bool aBeforeImage);

  // Recovery of a database folder; aEngineType is the type of the class the setting names.
  static void CheckFolder(const std::string& aAlias, const std::string& aPath, std::uint32_t aEngineType);
  // Applies one complete journal: every record of the matching kind is written into its table
  // file. Everything is checked before the first byte is written.
  static void ApplyJournal(const std::string& aJournalName, const std::string& aFolder, bool aCommit);

  std::int64_t JournalSize() const { return jePosition + static_cast<std::int64_t>(jePendingSize); }

protected:
  std::unique_ptr<TnxBaseFile> jeJournalFile;
  bool jeCreated = false;         // the file is this engine's (made, or taken idle) until it ends
  bool jeNewFile = false;         // made by this engine: its folder entry is forced with the journal
  bool jeCompleteOnDisk = false;  // the complete flag is on disk and not yet zeroed
  dev_t jeDevice = 0;             // the file's identity, checked when it is taken idle again
  ino_t jeInode = 0;
  std::int64_t jePosition = 0;         // bytes in the file
  std::int64_t jeFileBytes = -1;       // the file's size where known (written records and zeros)
  std::string jePoolKey;               // the idle journals' pool of its folder and type (PrepareJournal)
  std::vector<std::uint8_t> jePending;  // the record buffer
  std::size_t jePendingSize = 0;        // bytes of records gathered, not written yet
  TnxJournalHash jeHash;                // of the records written so far
  // The before images read from their table files, a run at a time (forgotten whenever the
  // cache lock has been let go for a write of the records).
  TnxStoredReadAhead jeReadAhead;
  // A journal of a group's gathered images only (after images: written as type 1), and the
  // table files they belong to.
  bool jeGatheredImages = false;
  bool jeTakesGathered;  // nxGroupJournalsEndLater when the engine was made
  std::vector<std::string> jeTables;
  // The file was taken idle while a journal of gathered images it held was still complete on
  // disk: this journal's complete flag replaces that one in its sync.
  std::shared_ptr<struct TnxPendingJournalEnd> jeReplacing;
  // Appended journals: this group's images go into a segment (jeAppending), behind the earlier
  // groups' of the pending end it extends (jeExtending, nil for the first segment of an epoch).
  bool jeAppends;  // nxGroupJournalsAppend when the engine was made
  bool jeAppending = false;
  std::uint64_t jeEpoch = 0;
  std::uint32_t jeOrdinal = 0;
  std::shared_ptr<struct TnxPendingJournalEnd> jeExtending;
  std::vector<TnxBaseFile*> jeTableFiles;  // the objects of jeTables

private:
  // aBytes more of the buffer, not cleared.
  std::uint8_t* PendingSpace(std::size_t aBytes);
  // A new epoch of an appended journal: its first segment follows the header.
  void StartEpoch();
  // The key of the idle journals' pool the journal goes back to.
  std::string PoolKeyOfJournal() const;
  // Writes and syncs the group's segment (FinalizeJournal of an appended journal).
  void FinalizeSegment();
};

class Tnx1xCommitJournalEngine : public Tnx1xJournalEngine {
  KORVI_NX_CLASS(Tnx1xCommitJournalEngine, Tnx1xJournalEngine)
public:
  using Tnx1xJournalEngine::Tnx1xJournalEngine;
  static const TnxJournalEngineClass& Class();
  std::uint32_t JournalType() const override { return 1; }
};

class Tnx1xRollbackJournalEngine : public Tnx1xJournalEngine {
  KORVI_NX_CLASS(Tnx1xRollbackJournalEngine, Tnx1xJournalEngine)
public:
  using Tnx1xJournalEngine::Tnx1xJournalEngine;
  static const TnxJournalEngineClass& Class();
  std::uint32_t JournalType() const override { return 2; }
};

// What recovery of a folder did (for logs and tests).
struct TnxJournalRecoveryReport {
  std::vector<std::string> Applied;
  std::vector<std::string> Discarded;  // incomplete journals, deleted unapplied
  std::vector<std::string> Skipped;    // files named like journals that are none, left in place
  std::vector<std::string> Live;       // journals a running engine holds open, left alone
};
// The report of the calling thread's last recovery.
const TnxJournalRecoveryReport& nxLastJournalRecovery();

}  // namespace korvi
