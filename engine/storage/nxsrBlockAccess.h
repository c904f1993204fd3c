#pragma once
// How an engine reaches the blocks of its file: the bases of the file header formats (the format
// of an open file with its registry, and a short-lived access of one engine to its header block)
// and TnxBlockAccess, a sub-engine's handle on one file and the only way it gets, adds, changes
// and discards blocks, with TnxBlockRun, the consecutive blocks of one file read inside a read
// run. The block fetches themselves and the read run are the buffer manager's
// (nxsrBufferManager.h).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxllTypes.h"
#include "engine/storage/nxsrBaseFile.h"
#include "engine/storage/nxsrBlocks.h"
#include "engine/storage/nxsrTypes.h"

namespace korvi {

class TnxDataDictionary;
class TnxBufferManager;
class TnxReadOnlyBlock;
class TnxBaseTransaction;
class TnxBaseFileHeaderAccess;
class TnxBlockAccess;

// Errors of the header formats.
KORVI_NX_EXCEPTION(EnxFileHeaderAccessException, EnxServerException)

// ---- Header formats: bases ------------------------------------------------------------------------

// A header format class as it registers: its signature and what it offers without an instance.
struct TnxFileHeaderAccessFactoryClass {
  const char* Name;
  std::unique_ptr<TnxBaseFileHeaderAccessFactory> (*Create)(const std::string& aSignature, TnxBaseFile* aFile,
                                                            PnxBlock aHeader);
  // Refuses a dictionary the format cannot serve.
  void (*CheckValid)(TnxDataDictionary* aDataDictionary, bool aForBuild);
  // The reserved tail of every block (0 for "NX!1", 4 for "NX!2").
  std::uint32_t AdditionalReservedSpace;
};

// One per open file: the header format of the file.
class TnxBaseFileHeaderAccessFactory : public TnxObject {
  KORVI_NX_CLASS(TnxBaseFileHeaderAccessFactory, TnxObject)
public:
  explicit TnxBaseFileHeaderAccessFactory(TnxBaseFile* aFile) : bfhafFile(aFile) {}

  // The registry, keyed by the four signature characters; a duplicate is refused.
  static void Register(const std::string& aSignature, const TnxFileHeaderAccessFactoryClass& aClass);
  static void UnRegister(const TnxFileHeaderAccessFactoryClass& aClass);
  // The format of aSignature (a new file) or of the header's first four bytes (an existing one).
  static std::unique_ptr<TnxBaseFileHeaderAccessFactory> CreateFactory(const std::string& aSignature,
                                                                       PnxBlock aHeader, TnxBaseFile* aFile);
  static void CheckValid(TnxDataDictionary* aDataDictionary, bool aForBuild);
  static std::uint32_t GetAdditionalReservedSpace(const std::string& aSignature);

  virtual void SetupChecksum(PnxBlock aHeader, bool aNew);
  virtual std::unique_ptr<TnxBaseFileHeaderAccess> CreateFileHeaderAccess(TnxBaseTransaction* aTrans,
                                                                            bool aMarkDirty,
                                                                            TnxBlockAccess* aBlockAccess) = 0;
  // The block fetched for an engine carries its own number and (format 2) the engine's tag.
  virtual void VerifyID(PnxBlock aBlock, TnxBlockNumber aBlockNum, std::int32_t aID) = 0;
  // VerifyID's checks without a call, for the formats that say they are theirs: false when the
  // block fails them or the format keeps checks of its own (then VerifyID decides, and raises).
  bool VerifiesQuickly(const std::uint8_t* aBlock, TnxBlockNumber aBlockNum, std::int32_t aID) const {
    if (!bfhafQuickChecks) return false;
    const TnxBlockNumber stored = nxGetCardinal(aBlock + nxbhThisBlock);
    if (stored != aBlockNum && !(stored == 0 && aID == 0)) return false;
    return aID == 0 || !bfhafOwnerTags ||
           static_cast<std::int32_t>(nxGetCardinal(aBlock + bfhafFile->UsableBlockBytes())) == aID;
  }
  // Checks a block before it is written and when an image is committed.
  virtual void ValidateBlock(PnxBlock aBlock, TnxBlockNumber aBlockNum) = 0;
  virtual std::int32_t GetID(PnxBlock aBlock) = 0;
  virtual std::uint32_t GetUsedBlocks(PnxBlock aHeader) = 0;
  // The encryption engine's area of the header and the table checksum in it (nil when none).
  virtual PnxBlock GetEncryptionEngineHeader(PnxBlock aHeader) = 0;
  virtual PnxBlock GetTableChecksum(PnxBlock aHeader) = 0;

protected:
  TnxBaseFile* bfhafFile;
  // Set by a format whose VerifyID checks the number and (with owner tags, right after the
  // usable bytes) the owner's tag, and nothing else.
  bool bfhafQuickChecks = false;
  bool bfhafOwnerTags = false;
};

// A short-lived access of one engine to its header block.
class TnxBaseFileHeaderAccess : public TnxObject {
  KORVI_NX_CLASS(TnxBaseFileHeaderAccess, TnxObject)
public:
  TnxBaseFileHeaderAccess(TnxBaseTransaction* aTrans, bool aMarkDirty, TnxBlockAccess* aBlockAccess);
  ~TnxBaseFileHeaderAccess() override;

  virtual std::uint32_t GetUsedBlocks() = 0;
  virtual std::uint32_t FetchAvailableBlocks() = 0;
  virtual void LoadHeader(TnxBaseTransaction* aTrans) = 0;
  // A new block tagged with aID: zero but for its common header and tag; its number at offset 4.
  virtual PnxBlock GetNewBlock(TnxBaseTransaction* aTrans, std::int32_t aID, TnxReleaseMethod& aReleaseMethod) = 0;
  virtual void DeleteBlock(TnxBaseTransaction* aTrans, PnxBlock aBlock) = 0;
  // The offset of a named section of the engine's header block.
  virtual std::uint16_t RegisterHeaderSection(const std::string& aName, std::uint8_t aSize, bool aCreate,
                                              bool aOverwrite) = 0;
  virtual void ChangePassword(const std::string& aNewPassword);

  std::uint32_t UsedBlocks() { return GetUsedBlocks(); }
  std::uint32_t AvailableBlocks() { return FetchAvailableBlocks(); }
  TnxLSN CurrentLSN() { return nxGetInt64(Header() + nxbhLSN); }
  bool IsDirty() const { return bfhaIsDirty; }
  // Makes the header changeable in the transaction (fetching it again).
  void MarkDirty(TnxBaseTransaction* aTrans);
  TnxBlockAccess* BlockAccess() const { return bfhaBlockAccess; }
  PnxBlock Header() const { return bfhaHeader; }
  TnxBaseFile* HeaderFile() const { return bfhaHeaderFile; }
  // Releases the header bytes.
  void ReleaseHeader();
  // The access of the main engine's header that an access of a sub-engine's header works through.
  void SetMainHeader(std::unique_ptr<TnxBaseFileHeaderAccess> aMain) { bfhaMainHeader = std::move(aMain); }

protected:
  TnxBaseFile* bfhaHeaderFile;
  bool bfhaIsDirty;
  TnxReleaseMethod bfhaRelease;
  TnxBlockAccess* bfhaBlockAccess;
  std::unique_ptr<TnxBaseFileHeaderAccess> bfhaMainHeader;
  PnxBlock bfhaHeader = nullptr;
  TnxBlockNumber bfhaHeaderBlock = 0;
};

// ---- Block access of a sub-engine ------------------------------------------------------------------

// A sub-engine's handle on one file: the only way it gets, adds, changes and discards blocks.
class TnxBlockAccess : public TnxObject {
  KORVI_NX_CLASS(TnxBlockAccess, TnxObject)
public:
  TnxBlockAccess(TnxBaseFile* aFile, TnxBlockAccess* aMain, const std::string& aBaseName, std::int32_t aID);

  // The buffer manager's GetBlock, then the format's check of number and tag; a block that fails
  // the check is released before the error passes on.
  PnxBlock GetBlock(TnxBaseTransaction* aTrans, TnxBlockNumber aBlockNumber, std::int32_t aID, bool aMarkDirty,
                    TnxReleaseMethod& aReleaseMethod);
  // ValidBlock and then GetBlock under one hold of the cache lock (the usual way an engine
  // reads its blocks, one lock round trip less): nil, with nothing held, for a number the
  // transaction does not see.
  PnxBlock GetValidBlock(TnxBaseTransaction* aTrans, TnxBlockNumber aBlockNumber, std::int32_t aID, bool aMarkDirty,
                         TnxReleaseMethod& aReleaseMethod);
  // Inside a read run (TnxBufferManagerRun) only: the block's bytes for reading with the format's
  // check, without a hold. They stay valid until the run fetches another block or ends, so the
  // caller reads what it needs of them first.
  PnxBlock PeekBlock(TnxBaseTransaction* aTrans, TnxBlockNumber aBlockNumber, std::int32_t aID);
  // aHeld: see TnxBufferManager::DirtyBlock.
  void DirtyBlock(TnxBlockNumber aBlockNumber, TnxBaseTransaction* aTrans, PnxBlock& aModifiableBlock,
                  PnxBlock aHeld = nullptr);
  std::unique_ptr<TnxBaseFileHeaderAccess> HeaderAccess(TnxBaseTransaction* aTrans, bool aMarkDirty);
  bool ValidBlock(TnxBlockNumber aBlockNumber, TnxBaseTransaction* aTrans);
  bool ValidBlock(TnxBlockNumber aBlockNumber, TnxBaseFileHeaderAccess* aHeaderAccess);
  // The number of blocks aTrans sees in the file (the bound of every chain walk).
  std::uint32_t UsedBlocksFor(TnxBaseTransaction* aTrans);
  void ChangePassword(TnxBaseTransaction* aTrans, const std::string& aNewPassword);
  TnxLSN baGetCurrentLSN(TnxBaseTransaction* aTrans);

  TnxBaseFile* File() const { return baFile; }
  // The cache the file's blocks live in (a run of fetches holds its lock once: TnxBufferManagerLock).
  TnxBufferManager* BufferManager() const;
  const std::string& fiName() const;
  std::uint32_t fiBlockSizeBytes() const;
  TnxBlockNumber HeaderBlock() const { return baHeaderBlock; }
  void SetHeaderBlock(TnxBlockNumber aValue) { baHeaderBlock = aValue; }
  std::int32_t ID() const { return baID; }
  TnxBlockAccess* Main() const { return baMain; }
  const std::string& BaseName() const { return baBaseName; }

private:
  friend class TnxBaseFileHeaderAccess;
  // ValidBlock for a caller that holds the cache's lock.
  bool ValidBlockHeld(TnxBlockNumber aBlockNumber, TnxBaseTransaction* aTrans) const;
  // The format's check of a block just fetched (GetBlock's second half); released when it fails.
  PnxBlock Verified(PnxBlock aBlock, TnxBlockNumber aBlockNumber, std::int32_t aID, TnxReleaseMethod& aReleaseMethod);
  TnxBaseFile* baFile;
  TnxBlockNumber baHeaderBlock = 0;
  std::int32_t baID;
  TnxBlockAccess* baMain;
  std::string baBaseName;
};

using TnxBlockAccessList = std::vector<TnxBlockAccess*>;

// Blocks of one file read by consecutive numbers inside a read run (TnxBufferManagerRun), as a
// BLOB's blocks mostly lie: one look-up of the cache's index for up to nxMax blocks instead of a
// fetch each. The blocks taken count as used when the next look-up starts or the object goes, in
// their order, which leaves the cache as the same fetches one by one would. Bytes handed out stay
// valid as PeekBlock's do: until the next block is asked for. The object must go before the run.
class TnxBlockRun {
public:
  static constexpr std::uint32_t nxMax = 32;
  TnxBlockRun(TnxBlockAccess& aAccess, TnxBaseTransaction* aTrans) : FAccess(aAccess), FTrans(aTrans) {}
  ~TnxBlockRun() { Flush(); }
  TnxBlockRun(const TnxBlockRun&) = delete;
  TnxBlockRun& operator=(const TnxBlockRun&) = delete;
  // Block aBlock's bytes checked as TnxBlockAccess::PeekBlock checks them. When aBlock is not
  // the next one of the current look-up, a new look-up starts at it for up to aAhead blocks (the
  // caller's guess of how many it will read in order); a block the look-up cannot give goes
  // PeekBlock's way.
  PnxBlock Peek(TnxBlockNumber aBlock, std::int32_t aID, std::uint32_t aAhead) {
    const std::uint32_t k = aBlock - FFirst;
    if (k < FCount) {
      // The block just taken again: a fetch one by one would find it last in its list already
      // and count nothing.
      if (k + 1 == FTaken) return FBytes[k];
      if (k == FTaken) {
        // Counted before the check, as a fetch counts the block before its check fails.
        ++FTaken;
        Verify(FBytes[k], aBlock, aID);
        return FBytes[k];
      }
    }
    return LookUp(aBlock, aID, aAhead);
  }
  // TnxBlockAccess::ValidBlock for the run's transaction, its block count taken once: the file
  // neither grows nor shrinks while the run holds the cache's lock.
  bool Valid(TnxBlockNumber aBlock) {
    if (!FUsedKnown) {
      FUsed = FAccess.UsedBlocksFor(FTrans);
      FUsedKnown = true;
    }
    return aBlock != 0 && aBlock < FUsed;
  }

private:
  void Flush();
  // A new look-up from aBlock on (or PeekBlock's way).
  PnxBlock LookUp(TnxBlockNumber aBlock, std::int32_t aID, std::uint32_t aAhead);
  void Verify(PnxBlock aBytes, TnxBlockNumber aBlock, std::int32_t aID) {
    if (!FFactory->VerifiesQuickly(aBytes, aBlock, aID)) FFactory->VerifyID(aBytes, aBlock, aID);
  }
  TnxBlockAccess& FAccess;
  TnxBaseFileHeaderAccessFactory* FFactory = nullptr;
  TnxBaseTransaction* FTrans;
  std::uint32_t FUsed = 0;
  bool FUsedKnown = false;
  TnxBlockNumber FFirst = 0;
  std::uint32_t FCount = 0;
  std::uint32_t FTaken = 0;
  TnxReadOnlyBlock* FImages[nxMax];
  PnxBlock FBytes[nxMax];
};

}  // namespace korvi
