#pragma once
// Journal files of fail-safe commits and their recovery.
//
// A journal ("<folder>/<number>.n$2") is written before any table file of a commit is touched and
// deleted once every table file was written and forced to disk. Its form (little-endian):
//   file header, 12 bytes: "NXJH", complete flag (0 while written, 4294967295 once complete),
//     journal type (0 both images, 1 after images, 2 before images);
//   block records, each a 268-byte header: "NXJR", block number, block size code, image kind
//     (255 before, 0 after), a flag byte (1: a before image of a block that was new in the commit,
//     no data follows), a zero byte, the table file's full name (length byte and up to 255
//     bytes), then the block's bytes as the table file holds them (encrypted when it is).
//
// Recovery of a folder applies every complete journal and deletes incomplete ones. A complete
// journal that cannot be applied (damaged, naming a file outside the folder, a block size other
// than the file's, a table file that is missing or in use) stays in place and the folder is
// refused with an error, so that no database opens half-recovered.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/nxsrBufferManager.h"

namespace korvi {

KORVI_NX_EXCEPTION(Enx1xJournalEngineException, EnxBaseJournalEngineException)

constexpr const char* nxJournalExtension = "n$2";
constexpr const char* nxDefaultJournalEngineClassName = "Tnx1xRollbackJournalEngine";
constexpr std::uint32_t nxJournalHeaderSize = 12;
constexpr std::uint32_t nxJournalRecordSize = 268;
constexpr std::uint32_t nxJournalComplete = 0xFFFFFFFFu;
constexpr std::uint8_t nxJournalBeforeImage = 255;
constexpr std::uint8_t nxJournalAfterImage = 0;
constexpr std::uint8_t nxJournalNoData = 1;

// Registers the three journal classes (done on first use of the setting).
void nxRegisterStandardJournalEngines();

class Tnx1xJournalEngine : public TnxBaseJournalEngine {
  KORVI_NX_CLASS(Tnx1xJournalEngine, TnxBaseJournalEngine)
public:
  explicit Tnx1xJournalEngine(const std::string& aFileName);
  ~Tnx1xJournalEngine() override;

  static const TnxJournalEngineClass& Class();
  // 0 both images, 1 after images, 2 before images.
  virtual std::uint32_t JournalType() const { return 0; }

  void PrepareJournal() override;
  // Gathers the block's records in memory; WritePending and FinalizeJournal write them.
  void AddBlock(TnxBaseTransaction* aTrans, TnxReadOnlyBlock* aBlock) override;
  std::size_t PendingBytes() const override { return jePending.size(); }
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

  std::int64_t JournalSize() const { return jePosition + static_cast<std::int64_t>(jePending.size()); }

protected:
  std::unique_ptr<TnxBaseFile> jeJournalFile;
  bool jeCreated = false;
  std::int64_t jePosition = 0;         // bytes in the file
  std::vector<std::uint8_t> jePending;  // records gathered, not written yet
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
};
// The report of the calling thread's last recovery.
const TnxJournalRecoveryReport& nxLastJournalRecovery();

}  // namespace korvi
