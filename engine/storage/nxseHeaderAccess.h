#pragma once
// The two formats of a table file's header block. Format 1 ("NX!1") can only be opened; every new
// file is written in format 2 ("NX!2"), which tags each block with its owner, keeps free blocks in
// a small cache in the header and a chain of free-block maps, gives each sub-engine a header block
// of its own and lets engines carve named sections out of their header block.
//
// Block 0 (little-endian):
//   0 signature, 4 zero, 8 LSN of the last commit, 16 block size code, 17 size of the encryption
//   engine's area (format 2), 20 usable bytes per block U, 24 free chain (format 1: first free
//   block; format 2: first free-block map; 4294967295 when empty), 28 free count (format 2: numbers
//   in the free cache, 0 to 20), 32 used blocks, 36 version x 10000, 40 encryption engine name and
//   72 stream engine name (length byte and up to 31 characters), 104 the free cache (20 numbers),
//   256 the section limit, 258 the section directory.
// Every numbered field read from a file is checked before it is used; chains are walked at most as
// many steps as the file has blocks, so a damaged file is refused with the engine's error.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/storage/nxsrBlockAccess.h"
#include "engine/storage/nxsrBlocks.h"

namespace korvi {

class TnxBaseTransaction;

KORVI_NX_EXCEPTION(Enx1xFileHeaderAccessException, EnxFileHeaderAccessException)
KORVI_NX_EXCEPTION(Enx2xFileHeaderAccessException, EnxFileHeaderAccessException)

// Offsets of block 0.
constexpr std::uint32_t nxfhBlockSize = 16;
constexpr std::uint32_t nxfhEngineAreaSize = 17;
constexpr std::uint32_t nxfhUsableBytes = 20;
constexpr std::uint32_t nxfhFreeChain = 24;
constexpr std::uint32_t nxfhFreeCount = 28;
constexpr std::uint32_t nxfhUsedBlocks = 32;
constexpr std::uint32_t nxfhVersion = 36;
constexpr std::uint32_t nxfhEncryptionEngine = 40;
constexpr std::uint32_t nxfhStreamEngine = 72;
constexpr std::uint32_t nxfhFreeCache = 104;
constexpr std::uint32_t nxfhSectionLimit = 256;
constexpr std::uint32_t nxfhDirectory = 258;
constexpr std::uint32_t nxFreeCacheSize = 20;
constexpr std::uint32_t nxFreeCacheRefill = 15;
constexpr std::uint32_t nxFreeCacheKeep = 5;
constexpr std::uint32_t nxFreeCacheSpill = 19;

// Block tags of format 2 and the bodies of its own block kinds.
constexpr std::int32_t nxFreeBlockMapOwner = 2147483647;
constexpr std::int32_t nxHeaderOverflowOwner = 2147483646;
constexpr std::uint32_t nxfbmNext = 16;
constexpr std::uint32_t nxfbmCapacity = 20;
constexpr std::uint32_t nxfbmCount = 24;
constexpr std::uint32_t nxfbmEntries = 28;
constexpr std::uint32_t nxchofNext = 16;
constexpr std::uint32_t nxchofCapacity = 20;
constexpr std::uint32_t nxchofCount = 22;
constexpr std::uint32_t nxchofPairs = 24;
constexpr std::uint32_t nxSubHeadersSize = 253;
constexpr std::uint32_t nxSubHeadersPairs = 31;
constexpr const char* nxSubHeadersSection = "SubHeaders";
constexpr std::uint32_t nx1xDeadNext = 16;

// The version of a new table file (times 10000).
constexpr std::uint32_t nxNewTableFileVersion = 30000;

// Registers "NX!1" and "NX!2" (done on first use of the registry); the second undoes it.
void nxRegisterStandardHeaderAccessFactories();
void nxUnregisterStandardHeaderAccessFactories();

class TnxCommonFileHeaderAccessFactory : public TnxBaseFileHeaderAccessFactory {
  KORVI_NX_CLASS(TnxCommonFileHeaderAccessFactory, TnxBaseFileHeaderAccessFactory)
public:
  TnxCommonFileHeaderAccessFactory(TnxBaseFile* aFile, std::uint32_t aTail) : TnxBaseFileHeaderAccessFactory(aFile), FTail(aTail) {
    bfhafQuickChecks = true;
  }
  std::uint32_t GetUsedBlocks(PnxBlock aHeader) override { return nxGetCardinal(aHeader + nxfhUsedBlocks); }
  void VerifyID(PnxBlock aBlock, TnxBlockNumber aBlockNum, std::int32_t aID) override;
  void ValidateBlock(PnxBlock aBlock, TnxBlockNumber aBlockNum) override;
  std::int32_t GetID(PnxBlock aBlock) override { return 0; }
  // The reserved tail of every block of the format.
  std::uint32_t Tail() const { return FTail; }

protected:
  // Takes the common fields of an existing header into the file, checking each.
  void LoadCommonFields(PnxBlock aHeader, const char* aSignature);
  // The format's number (1 or 2): its errors are raised with its own exception class.
  virtual int FormatVersion() const = 0;
  [[noreturn]] void RaiseCorrupt(TnxErrorCode aCode, const std::string& aMessage) const;
  void CheckNumber(PnxBlock aBlock, TnxBlockNumber aBlockNum, std::int32_t aID);
  std::uint32_t FTail;
};

class Tnx1xFileHeaderAccessFactory : public TnxCommonFileHeaderAccessFactory {
  KORVI_NX_CLASS(Tnx1xFileHeaderAccessFactory, TnxCommonFileHeaderAccessFactory)
public:
  Tnx1xFileHeaderAccessFactory(const std::string& aSignature, TnxBaseFile* aFile, PnxBlock aHeader);
  static const TnxFileHeaderAccessFactoryClass& Class();
  std::unique_ptr<TnxBaseFileHeaderAccess> CreateFileHeaderAccess(TnxBaseTransaction* aTrans, bool aMarkDirty,
                                                                  TnxBlockAccess* aBlockAccess) override;
  PnxBlock GetEncryptionEngineHeader(PnxBlock aHeader) override { return aHeader + 256; }
  PnxBlock GetTableChecksum(PnxBlock aHeader) override { return nullptr; }

protected:
  int FormatVersion() const override { return 1; }
};

class Tnx2xFileHeaderAccessFactory : public TnxCommonFileHeaderAccessFactory {
  KORVI_NX_CLASS(Tnx2xFileHeaderAccessFactory, TnxCommonFileHeaderAccessFactory)
public:
  Tnx2xFileHeaderAccessFactory(const std::string& aSignature, TnxBaseFile* aFile, PnxBlock aHeader);
  static const TnxFileHeaderAccessFactoryClass& Class();
  std::unique_ptr<TnxBaseFileHeaderAccess> CreateFileHeaderAccess(TnxBaseTransaction* aTrans, bool aMarkDirty,
                                                                  TnxBlockAccess* aBlockAccess) override;
  void VerifyID(PnxBlock aBlock, TnxBlockNumber aBlockNum, std::int32_t aID) override;
  void ValidateBlock(PnxBlock aBlock, TnxBlockNumber aBlockNum) override;
  std::int32_t GetID(PnxBlock aBlock) override;
  PnxBlock GetEncryptionEngineHeader(PnxBlock aHeader) override;
  PnxBlock GetTableChecksum(PnxBlock aHeader) override;

protected:
  int FormatVersion() const override { return 2; }
};

class TnxCommonFileHeaderAccess : public TnxBaseFileHeaderAccess {
  KORVI_NX_CLASS(TnxCommonFileHeaderAccess, TnxBaseFileHeaderAccess)
public:
  using TnxBaseFileHeaderAccess::TnxBaseFileHeaderAccess;
  std::uint32_t GetUsedBlocks() override;
  std::uint32_t FetchAvailableBlocks() override;

protected:
  // The header must be changeable in the transaction.
  void CheckDirty() const;
  virtual int FormatVersion() const = 0;
  [[noreturn]] void RaiseFormat(TnxErrorCode aCode, const std::string& aMessage) const;
  [[noreturn]] void RaiseCorruptHeader(const std::string& aDetail) const;
  // A free block number read from the file must name a block of it.
  void CheckFreeNumber(TnxBlockNumber aNumber, const char* aWhere) const;
  // Extends the file by one block.
  PnxBlock ExtendFile(TnxBaseTransaction* aTrans, TnxReleaseMethod& aReleaseMethod);
  // Clears a block that is handed out anew: zero but for its number and LSN.
  static void ClearNewBlock(PnxBlock aBlock, std::uint32_t aBlockSize);
};

class Tnx1xFileHeaderAccess : public TnxCommonFileHeaderAccess {
  KORVI_NX_CLASS(Tnx1xFileHeaderAccess, TnxCommonFileHeaderAccess)
public:
  using TnxCommonFileHeaderAccess::TnxCommonFileHeaderAccess;
  void LoadHeader(TnxBaseTransaction* aTrans) override;
  PnxBlock GetNewBlock(TnxBaseTransaction* aTrans, std::int32_t aID, TnxReleaseMethod& aReleaseMethod) override;
  void DeleteBlock(TnxBaseTransaction* aTrans, PnxBlock aBlock) override;
  std::uint16_t RegisterHeaderSection(const std::string& aName, std::uint8_t aSize, bool aCreate,
                                      bool aOverwrite) override;

protected:
  int FormatVersion() const override { return 1; }
};

class Tnx2xFileHeaderAccess : public TnxCommonFileHeaderAccess {
  KORVI_NX_CLASS(Tnx2xFileHeaderAccess, TnxCommonFileHeaderAccess)
public:
  using TnxCommonFileHeaderAccess::TnxCommonFileHeaderAccess;
  // Made and freed for every record operation: the thread's last freed ones are used again.
  static void* operator new(std::size_t aSize);
  static void operator delete(void* aBlock, std::size_t aSize) noexcept;
  void LoadHeader(TnxBaseTransaction* aTrans) override;
  PnxBlock GetNewBlock(TnxBaseTransaction* aTrans, std::int32_t aID, TnxReleaseMethod& aReleaseMethod) override;
  void DeleteBlock(TnxBaseTransaction* aTrans, PnxBlock aBlock) override;
  std::uint16_t RegisterHeaderSection(const std::string& aName, std::uint8_t aSize, bool aCreate,
                                      bool aOverwrite) override;
  void ChangePassword(const std::string& aNewPassword) override;
  // The header block of the sub-engine aID, made (with a transaction) when it has none yet.
  TnxBlockNumber GetHeaderBlockForID(TnxBaseTransaction* aTrans, std::int32_t aID);

  // A section directory entry.
  struct TSection {
    std::string Name;
    std::uint16_t Offset;
    std::uint16_t Size;
  };
  // The sections of the header block in directory order (checked as they are read).
  std::vector<TSection> Sections();
  // The sub-engine identifiers and their header blocks, in order, header first, then the overflow
  // chain (walked at most as many steps as the file has blocks).
  std::vector<std::pair<std::int32_t, TnxBlockNumber>> SubHeaders(TnxBaseTransaction* aTrans);

protected:
  int FormatVersion() const override { return 2; }

private:
  Tnx2xFileHeaderAccess* Root() { return bfhaMainHeader ? static_cast<Tnx2xFileHeaderAccess*>(bfhaMainHeader.get()) : this; }
  std::uint16_t Limit() const;
  void WalkDirectory(const std::function<bool(const TSection& aSection, std::uint32_t aEntryPos)>& aVisit,
                     std::uint32_t& aDirEnd, std::uint16_t& aLastOffset) const;
  TnxBlockNumber NewSubHeader(TnxBaseTransaction* aTrans, std::int32_t aID);
  void InsertSubHeader(TnxBaseTransaction* aTrans, std::int32_t aID, TnxBlockNumber aBlock, std::uint16_t aSection);
};

}  // namespace korvi
