#pragma once
// Test kit of the storage: transactions driven in the order the engine's server drives them, a
// database folder with its journal numbers and recovery, a table file with its stream and
// auto-increment engines, and an independent structural check of a table file that reads every
// block past the cache and accounts for each one.
//
// The code is in StorageTestKit.cpp: the unit tests, the crash helper, the fuzz targets and the
// benchmarks build it with them.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/storage/nxseAutoIncEngine.h"
#include "engine/storage/nxseHeaderAccess.h"
#include "engine/storage/nxseJournalEngine.h"
#include "engine/storage/nxseStreamEngine.h"
#include "engine/storage/nxsrBufferManager.h"
#include "engine/storage/nxsrFileHandling.h"
#include "rtl/Format.h"

namespace korvi::test {

// A folder of its own for a test, removed afterwards.
class TTempFolder {
public:
  TTempFolder();
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  std::string File(const std::string& aName) const { return Path + "/" + aName; }
  std::string Path;
};

// ---- Transactions ---------------------------------------------------------------------------------

class TTestTransaction : public TnxBaseTransaction {
public:
  TTestTransaction(TnxBufferManager& aBufMgr, TnxObject* aSession = nullptr, bool aSnapshot = false)
      : TnxBaseTransaction(&aBufMgr, aSession, aSnapshot, false) {}

  // Nested commit merges into the level below; the outermost writes everything.
  void Commit() override;

  void Rollback() override;

  bool Done() const { return TransLevel() == nullptr; }
  // Whether an outermost fail-safe commit joins a group of its folder when it can (as the
  // server's transactions do); off, it always commits the ordinary way.
  void SetGroupCommits(bool aValue) { FGroupCommits = aValue; }

private:
  bool FGroupCommits = true;
};

// ---- A database folder -------------------------------------------------------------------------------

class TTestDatabase {
public:
  // Recovers the folder (journals of interrupted commits) before anything opens in it.
  explicit TTestDatabase(const std::string& aFolder, bool aRecover = true);

  std::unique_ptr<TTestTransaction> Begin(bool aFailSafe = true, bool aSnapshot = false);

  std::string Path(const std::string& aName) const { return nxJoinPath(Folder, aName); }

  std::string Folder;
  TnxBufferManager BufMgr;
  std::uint64_t JournalNumber = static_cast<std::uint64_t>(::getpid()) * 1000000;
  // Given to every transaction Begin makes (TTestTransaction::SetGroupCommits).
  bool GroupCommits = true;
};

// ---- A table file ----------------------------------------------------------------------------------------

struct TTableOptions {
  TnxBlockSize BlockSize = nxbs4k;
  std::string EncryptionEngine;
  TnxUnicodeStrings Passwords;
  TnxShareMode Share = smExclusive;
  TnxOpenMode Mode = omReadWrite;
  std::int32_t InitialSize = 1;
  std::int32_t GrowSize = 1;
  TnxFileAttributes Attributes = 0;
};

class TTestTable {
public:
  TTestTable(TTestDatabase& aDb, const std::string& aName) : Db(aDb), Name(aName) {}
  ~TTestTable() { Close(); }
  TTestTable(const TTestTable&) = delete;
  TTestTable& operator=(const TTestTable&) = delete;

  // Makes the file with its header, stream and auto-increment sections in one transaction.
  void Create(const TTableOptions& aOptions = {});

  // Opens an existing file: 0 or the error code of the header or the encryption engine.
  TnxErrorCode Open(const TTableOptions& aOptions = {});

  void Close();

  // A named stream as text (empty text when it does not exist).
  std::string ReadText(TnxBaseTransaction* aTrans, const std::string& aStream, bool* aFound = nullptr);

  void WriteText(TnxBaseTransaction* aTrans, const std::string& aStream, const std::string& aText);

  TTestDatabase& Db;
  std::string Name;
  TTableOptions Options;
  bool ReadOnly = false;
  std::unique_ptr<TnxBaseFile> File;
  std::unique_ptr<TnxBlockAccess> Main;
  std::unique_ptr<TnxBaseStreamEngine> Streams;
  std::unique_ptr<TnxSimpleAutoIncEngine> AutoInc;
};

// ---- Structural check -----------------------------------------------------------------------------

struct TStructureReport {
  std::vector<std::string> Problems;
  std::uint32_t UsedBlocks = 0;
  std::uint32_t FreeBlocks = 0;
  std::uint32_t MapBlocks = 0;
  std::uint32_t StreamBlocks = 0;
  std::uint32_t HeaderBlocks = 0;
  std::map<std::string, std::string> Streams;  // name -> contents
  std::uint32_t AutoInc = 0;
  bool Ok() const { return Problems.empty(); }
  std::string Text() const;
};

// Reads the file past any cache (decrypting with the table's engine) and checks the format 2
// layout: the header, the free cache and the chain of free-block maps, the section directory, the
// sub-headers and their overflow chain, every stream reachable from the stream section and the
// stream map; then that every block is accounted for exactly once and passes the block checks.
//
// Blocks of the record, heap, BLOB and index engines are the business of those engines: a test
// that has them passes aOwners, which walks them from the section map with the reader given and
// claims each one ("what" names it in problems); a walker reports its own problems through the
// third callback.
struct TStructureWalk {
  std::uint32_t BlockSize = 0;   // of the file
  std::uint32_t UsableSize = 0;  // bytes the engines may use
  std::uint32_t UsedBlocks = 0;
  std::map<std::string, std::uint32_t> Sections;  // name -> offset in block 0
  const std::uint8_t* Header = nullptr;           // block 0
  std::function<bool(TnxBlockNumber, std::vector<std::uint8_t>&)> Read;
  std::function<bool(TnxBlockNumber, const std::string&)> Claim;
  std::function<void(const std::string&)> Problem;
};
using TStructureOwners = std::function<void(const TStructureWalk&)>;

TStructureReport CheckTableStructure(const std::string& aPath, const TnxUnicodeStrings& aPasswords = {},
                                     const TStructureOwners& aOwners = {});

// ---- Where a file's bytes go ---------------------------------------------------------------------------

// Every block of a table file read past the cache (deciphered with the table's engine) and
// counted by what it is: the header and its overflow, free-block maps, free blocks, streams, the
// record engine's data blocks with their live records, each index's header, inner nodes and
// leaves with their entries, BLOB and heap blocks; a block of none of these is "other" and its
// signature.
struct TBlockCensus {
  struct TKind {
    std::uint32_t Blocks = 0;
    std::uint64_t Entries = 0;  // live records of data blocks, keys of index nodes
  };
  std::uint32_t BlockSize = 0;    // bytes of a block in the file
  std::uint32_t UsableSize = 0;   // what the engines may use of it (the rest is the cipher's)
  std::uint32_t UsedBlocks = 0;   // the header's count
  std::int64_t FileBytes = 0;
  std::map<std::string, TKind> Kinds;  // "data", "free", "index 2 leaf", ...
  std::vector<std::string> Problems;
  // One line a kind: blocks, bytes, entries and bytes an entry.
  std::string Text() const;
};
TBlockCensus CensusTableFile(const std::string& aPath, const TnxUnicodeStrings& aPasswords = {});

// The journals of a folder whose complete flag is set: those recovery would apply. An ended
// journal stays as an idle file with its flag zeroed, so "no journal left" means none of these.
std::vector<std::string> CompleteJournals(const std::string& aFolder);
// Every file of the folder named like a journal.
std::vector<std::string> JournalFiles(const std::string& aFolder);
// What a commit that has returned may leave behind: a complete journal only while its end is
// pending, and only one whose images recovery would write are those the table files hold already
// (so that applying it after a power cut changes nothing). Answers what breaks that: "not
// pending" for complete journals nobody owes an end, "<journal>: block <n> of <table>" for an
// image that differs from the file.
std::vector<std::string> JournalsLeftThatChangeFiles(const std::string& aFolder);
// Where the block records of a complete journal's bytes lie, as recovery reads them (for a journal
// of appended groups, its segments that apply, oldest first).
std::vector<std::pair<std::size_t, std::size_t>> JournalRecordRanges(const std::vector<std::uint8_t>& aJournal);

// The machine's figures come from a folder the test writes: meminfo with plenty, and a cgroup
// whose limit leaves aRoomMB; statm says what is mapped against an address-space limit.
class TMemoryFolder {
 public:
  TMemoryFolder() {
    Sources.MemInfo = Dir.File("meminfo");
    Sources.SelfCGroup = Dir.File("cgroup");
    Sources.CGroupRoot = Dir.File("fs");
    Sources.SelfStatm = Dir.File("statm");
    Sources.AddressSpaceLimit = [this] { return AddressLimit; };
    std::filesystem::create_directories(Dir.File("fs/db"));
    Put("meminfo", "MemTotal: 16000000 kB\nMemAvailable: 12000000 kB\n");
    Put("cgroup", "0::/db\n");
    Put("fs/cgroup.controllers", "memory\n");
    Put("statm", "1000 1 1\n");
  }
  void Put(const std::string& aName, const std::string& aText) { std::ofstream(Dir.File(aName)) << aText; }
  void Room(std::uint64_t aMB) {
    Put("fs/db/memory.max", std::to_string(4096ull << 20));
    Put("fs/db/memory.current", std::to_string((4096ull - aMB) << 20));
  }
  TTempFolder Dir;
  TnxMemorySources Sources;
  std::uint64_t AddressLimit = 0;
};

}  // namespace korvi::test
