#include "engine/storage/nxseSimpleBlobEngine.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <unordered_set>

#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/storage/nxsrBufferManager.h"
#include "rtl/CodePage.h"

namespace korvi {

namespace {

std::unique_ptr<TnxBaseBlobEngine> CreateSimpleSimpleBlobEngine(TnxBaseBlobDescriptor* aDescriptor, TnxBlockAccess* aBlobFile,
                                                std::uint32_t aTableVersion, TnxBaseTransaction*) {
  return std::make_unique<TnxSimpleBlobEngine>(aDescriptor, aBlobFile, aTableVersion);
}

// Names are kept in the 8-bit code page: a name that cannot be written there would name another
// file or table once stored, so it is refused.
std::string ToStoredName(const std::string& aName) {
  if (!IsCp1250Representable(aName))
    throw EnxSimpleBlobEngineException(
        DBIERR_INVALIDPARAM, std::string("The name cannot be stored in the table's code page [%s]"), TVarRecs{aName});
  return Utf8ToCp1250(aName);
}

}  // namespace

TnxSimpleBlobEngine::TnxSimpleBlobEngine(TnxBaseBlobDescriptor* aDescriptor, TnxBlockAccess* aBlobFile,
                                         std::uint32_t aTableVersion)
    : TnxBaseBlobEngine(aDescriptor, aBlobFile, aTableVersion) {
  std::uint32_t u = bbeBlobFile->fiBlockSizeBytes();
  if (u <= nxsbData + 64)
    throw EnxSimpleBlobEngineException(DBIERR_INVALIDPARAM, std::string("The blocks of the file are too small"));
  sbeCapacity = u - nxsbData;
}

const TnxBlobEngineFactory& TnxSimpleBlobEngine::Factory() {
  static const TnxBlobEngineFactory f{&CreateSimpleSimpleBlobEngine, nullptr};
  return f;
}

// ---- Checks ----------------------------------------------------------------------------------------------

void TnxSimpleBlobEngine::RaiseNotBlobBlock(TnxBlockNumber aBlock) const {
  throw EnxSimpleBlobEngineException(DBIERR_BLOBERROR,
                                     std::string("Block just read from file is not a valid BLOB data block [%s, %d]"),
                                     TVarRecs{bbeBlobFile->fiName(), aBlock});
}

void TnxSimpleBlobEngine::RaiseReadOnly(std::uint8_t aKind, std::int64_t aBlobNr) const {
  throw EnxSimpleBlobEngineException(DBIERR_READONLYFLD,
                                     std::string(aKind == nxsbkFile ? "Cannot write to a file BLOB [%s, (%d)]"
                                                                    : "Cannot write to a BLOB link [%s, (%d)]"),
                                     TVarRecs{bbeBlobFile->fiName(), static_cast<long long>(aBlobNr)});
}

TnxBlockNumber TnxSimpleBlobEngine::FirstBlock(std::int64_t aBlobNr) const {
  std::uint64_t v = static_cast<std::uint64_t>(aBlobNr);
  if (v == 0 || (v >> 32) != 0)
    throw EnxSimpleBlobEngineException(DBIERR_INVALIDBLOBHANDLE,
                                       std::string("Number is not a valid Talvoka BLOB number [%s, (%d)]"),
                                       TVarRecs{bbeBlobFile->fiName(), static_cast<long long>(aBlobNr)});
  return static_cast<TnxBlockNumber>(v);
}

void TnxSimpleBlobEngine::ReadBlobBlock(TnxBaseTransaction* aTrans, TnxBlockNumber aBlock, bool aMarkDirty,
                                        TnxBlockHold& aHold, std::uint32_t aUsedBlocks) {
  aHold.Release();
  auto valid = [&](TnxBlockNumber n) {
    return aUsedBlocks != 0 ? n != 0 && n < aUsedBlocks : bbeBlobFile->ValidBlock(n, aTrans);
  };
  auto raiseBadNumber = [&]() {
    throw EnxSimpleBlobEngineException(
        DBIERR_NX_BADBLOCKNUMBER,
        std::string("Block number is either < 0, or >= number of blocks in file [%s, block %d]"),
        TVarRecs{bbeBlobFile->fiName(), aBlock});
  };
  if (aUsedBlocks != 0 && !valid(aBlock)) raiseBadNumber();
  try {
    aHold.Block = aUsedBlocks != 0 ? bbeBlobFile->GetBlock(aTrans, aBlock, ID(), aMarkDirty, aHold.Method)
                                   : bbeBlobFile->GetValidBlock(aTrans, aBlock, ID(), aMarkDirty, aHold.Method);
  } catch (const EnxFileHeaderAccessException&) {
    // A block of another owner is none of ours.
    RaiseNotBlobBlock(aBlock);
  }
  if (!aHold.Block) raiseBadNumber();
  PnxBlock b = aHold.Block;
  TnxBlockNumber next = nxGetCardinal(b + nxsbNext);
  if (!nxHasSignature(b, "NXBH") || nxGetCardinal(b + nxbhThisBlock) != aBlock || b[nxsbKind] > nxsbkLink ||
      nxGetWord(b + nxsbHeld) > sbeCapacity || next == aBlock ||
      (next != nxNoBlock && !valid(next))) {
    aHold.Release();
    RaiseNotBlobBlock(aBlock);
  }
}

PnxBlock TnxSimpleBlobEngine::PeekBlobBlock(TnxBaseTransaction* aTrans, TnxBlockNumber aBlock,
                                            std::uint32_t aUsedBlocks, TnxBlockRun& aRun, std::uint32_t aAhead) {
  if (aBlock == 0 || aBlock >= aUsedBlocks)
    throw EnxSimpleBlobEngineException(
        DBIERR_NX_BADBLOCKNUMBER,
        std::string("Block number is either < 0, or >= number of blocks in file [%s, block %d]"),
        TVarRecs{bbeBlobFile->fiName(), aBlock});
  PnxBlock b = nullptr;
  try {
    b = aRun.Peek(aBlock, ID(), std::min(aAhead, aUsedBlocks - aBlock));
  } catch (const EnxFileHeaderAccessException&) {
    RaiseNotBlobBlock(aBlock);
  }
  // The same checks as a held block's; a later block of a BLOB is never its first.
  TnxBlockNumber next = nxGetCardinal(b + nxsbNext);
  if (!nxHasSignature(b, "NXBH") || nxGetCardinal(b + nxbhThisBlock) != aBlock || b[nxsbKind] > nxsbkLink ||
      nxGetWord(b + nxsbHeld) > sbeCapacity || next == aBlock ||
      (next != nxNoBlock && (next == 0 || next >= aUsedBlocks)))
    RaiseNotBlobBlock(aBlock);
  return b;
}

void TnxSimpleBlobEngine::NewBlobBlock(TnxBaseTransaction* aTrans, TnxBaseFileHeaderAccess& aHeader,
                                       TnxBlockHold& aHold) {
  aHold.Release();
  aHold.Block = aHeader.GetNewBlock(aTrans, ID(), aHold.Method);
  PnxBlock b = aHold.Block;
  nxSetSignature(b, "NXBH");
  b[nxsbKind] = nxsbkBlob;
  nxPutCardinal(b + nxsbNext, nxNoBlock);
  nxPutCardinal(b + nxsbLength, 0);
  nxPutWord(b + nxsbHeld, 0);
}

std::vector<TnxBlockNumber> TnxSimpleBlobEngine::ChainFrom(TnxBaseTransaction* aTrans, TnxBlockNumber aStart,
                                                           PnxBlock aStartBlock) {
  std::vector<TnxBlockNumber> chain{aStart};
  std::unordered_set<TnxBlockNumber> seen{aStart};
  const std::uint32_t limit = bbeBlobFile->UsedBlocksFor(aTrans);
  TnxBlockNumber next = nxGetCardinal(aStartBlock + nxsbNext);
  bool full = nxGetWord(aStartBlock + nxsbHeld) == sbeCapacity || aStartBlock[nxsbKind] != nxsbkBlob;
  TnxBlockHold h;
  while (next != nxNoBlock) {
    // Only a full block may have a successor; a chain that comes back on itself is damaged.
    if (!full || !seen.insert(next).second || chain.size() >= limit) RaiseNotBlobBlock(next);
    nxCheckThreadTimeout();
    ReadBlobBlock(aTrans, next, false, h);
    chain.push_back(next);
    full = nxGetWord(h.Block + nxsbHeld) == sbeCapacity;
    next = nxGetCardinal(h.Block + nxsbNext);
  }
  return chain;
}

std::vector<TnxBlockNumber> TnxSimpleBlobEngine::Chain(TnxBaseTransaction* aTrans, std::int64_t aBlobNr) {
  TnxBlockNumber first = FirstBlock(aBlobNr);
  TnxBlockHold h;
  ReadBlobBlock(aTrans, first, false, h);
  return ChainFrom(aTrans, first, h.Block);
}

void TnxSimpleBlobEngine::DeleteBlocks(TnxBaseTransaction* aTrans, const std::vector<TnxBlockNumber>& aBlocks) {
  if (aBlocks.empty()) return;
  std::unique_ptr<TnxBaseFileHeaderAccess> ha = bbeBlobFile->HeaderAccess(aTrans, true);
  TnxBlockHold h;
  for (TnxBlockNumber n : aBlocks) {
    nxCheckThreadTimeout();
    ReadBlobBlock(aTrans, n, true, h);
    // A block given back no longer reads as a BLOB block: a stale BLOB number is refused.
    std::memset(h.Block, 0, 4);
    ha->DeleteBlock(aTrans, h.Block);
    h.Release();
  }
}

std::string TnxSimpleBlobEngine::FileName(PnxBlock aFirst, TnxBlockNumber aBlock) const {
  std::uint32_t n = nxGetWord(aFirst + nxsbData);
  if (nxsbData + 2 + n > bbeBlobFile->fiBlockSizeBytes()) RaiseNotBlobBlock(aBlock);
  return Cp1250ToUtf8(std::string_view(reinterpret_cast<const char*>(aFirst + nxsbData + 2), n));
}

void TnxSimpleBlobEngine::LinkTarget(PnxBlock aFirst, TnxBlockNumber aBlock, std::string& aTableName,
                                     std::int64_t& aBlobNr) const {
  std::uint64_t n = nxGetCardinal(aFirst + nxsbData);
  if (nxsbData + 4 + n + 8 > bbeBlobFile->fiBlockSizeBytes()) RaiseNotBlobBlock(aBlock);
  aTableName = Cp1250ToUtf8(std::string_view(reinterpret_cast<const char*>(aFirst + nxsbData + 4), n));
  aBlobNr = nxGetInt64(aFirst + nxsbData + 4 + n);
}

// ---- Creation ----------------------------------------------------------------------------------------------

void TnxSimpleBlobEngine::AddBlob(TnxBaseTransaction* aTrans, std::int64_t& aBlobNr) {
  std::unique_ptr<TnxBaseFileHeaderAccess> ha = bbeBlobFile->HeaderAccess(aTrans, true);
  TnxBlockHold h;
  NewBlobBlock(aTrans, *ha, h);
  aBlobNr = nxGetCardinal(h.Block + nxbhThisBlock);
}

void TnxSimpleBlobEngine::AddFileBlob(TnxBaseTransaction* aTrans, const std::string& aFileName, std::int64_t& aBlobNr) {
  CheckNewFileBlobName(
      aFileName, [](TnxErrorCode aCode, const std::string& aMsg) { throw EnxSimpleBlobEngineException(aCode, aMsg); });
  std::string name = ToStoredName(aFileName);
  if (name.size() > 0xFFFF || nxsbData + 2 + name.size() > bbeBlobFile->fiBlockSizeBytes())
    throw EnxSimpleBlobEngineException(DBIERR_INVALIDPARAM, std::string("The file name is too long [%s]"),
                                       TVarRecs{aFileName});
  std::unique_ptr<TnxBaseFileHeaderAccess> ha = bbeBlobFile->HeaderAccess(aTrans, true);
  TnxBlockHold h;
  NewBlobBlock(aTrans, *ha, h);
  PnxBlock b = h.Block;
  b[nxsbKind] = nxsbkFile;
  nxPutCardinal(b + nxsbLength, static_cast<std::uint32_t>(name.size() + 1));
  nxPutWord(b + nxsbData, static_cast<std::uint16_t>(name.size()));
  std::memcpy(b + nxsbData + 2, name.data(), name.size());
  aBlobNr = nxGetCardinal(b + nxbhThisBlock);
}

void TnxSimpleBlobEngine::AddBlobLink(TnxBaseTransaction* aTrans, const std::string& aTableName,
                                      std::int64_t aTableBlobNr, std::int64_t& aBlobNr) {
  std::string name = ToStoredName(aTableName);
  if (nxsbData + 4 + name.size() + 8 > bbeBlobFile->fiBlockSizeBytes())
    throw EnxSimpleBlobEngineException(DBIERR_INVALIDPARAM, std::string("The table name is too long [%s]"),
                                       TVarRecs{aTableName});
  std::unique_ptr<TnxBaseFileHeaderAccess> ha = bbeBlobFile->HeaderAccess(aTrans, true);
  TnxBlockHold h;
  NewBlobBlock(aTrans, *ha, h);
  PnxBlock b = h.Block;
  b[nxsbKind] = nxsbkLink;
  nxPutCardinal(b + nxsbLength, static_cast<std::uint32_t>(name.size() + 12));
  nxPutCardinal(b + nxsbData, static_cast<std::uint32_t>(name.size()));
  std::memcpy(b + nxsbData + 4, name.data(), name.size());
  nxPutInt64(b + nxsbData + 4 + name.size(), aTableBlobNr);
  aBlobNr = nxGetCardinal(b + nxbhThisBlock);
}

// ---- Changes -------------------------------------------------------------------------------------------------

void TnxSimpleBlobEngine::FindBlockReaching(TnxBaseTransaction* aTrans, TnxBlockNumber aFirstNr, PnxBlock aFirst,
                                            std::uint32_t aPos, std::uint32_t aLimit, std::uint32_t& aSteps,
                                            TnxBlockNumber& aBlockNr, std::uint32_t& aBefore) {
  aSteps = 1;
  aBlockNr = aFirstNr;
  aBefore = 0;
  TnxBlockHold walk;
  PnxBlock cur = aFirst;
  while (aPos - aBefore > nxGetWord(cur + nxsbHeld)) {
    std::uint32_t held = nxGetWord(cur + nxsbHeld);
    TnxBlockNumber next = nxGetCardinal(cur + nxsbNext);
    // The stored length promises bytes that the chain does not hold.
    if (held != sbeCapacity || next == nxNoBlock || ++aSteps > aLimit) RaiseNotBlobBlock(aBlockNr);
    nxCheckThreadTimeout();
    aBefore += held;
    ReadBlobBlock(aTrans, next, false, walk);
    cur = walk.Block;
    aBlockNr = next;
  }
}

void TnxSimpleBlobEngine::Write(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::uint32_t aOffset,
                                std::uint32_t aLen, const void* aBlob) {
  const TnxBlockNumber firstNr = FirstBlock(aBlobNr);
  TnxBlockHold first;
  ReadBlobBlock(aTrans, firstNr, true, first);
  const std::uint8_t kind = first.Block[nxsbKind];
  const std::uint32_t stored = nxGetCardinal(first.Block + nxsbLength);
  const std::uint64_t end = std::uint64_t(aOffset) + aLen;
  if (end > nxsbMaxLength) throw EnxSimpleBlobEngineException(DBIERR_NX_BLOBTOOBIG);
  if (kind != nxsbkBlob) RaiseReadOnly(kind, aBlobNr);
  if (stored > nxsbMaxLength) RaiseNotBlobBlock(firstNr);
  if (aOffset > stored)
    throw EnxSimpleBlobEngineException(
        DBIERR_BLOBINVALIDOFFSET,
        std::string("Offset value is greater than the length of the BLOB [%s, (%d), offset %d, length %d]"),
        TVarRecs{bbeBlobFile->fiName(), static_cast<long long>(aBlobNr), aOffset, stored});
  if (aLen == 0) return;

  // Find the block whose range reaches the offset: every block before it is full.
  const std::uint32_t limit = bbeBlobFile->UsedBlocksFor(aTrans);
  std::uint32_t steps = 1;
  TnxBlockNumber curNr = firstNr;
  std::uint32_t before = 0;
  FindBlockReaching(aTrans, firstNr, first.Block, aOffset, limit, steps, curNr, before);
  std::uint32_t pos = aOffset - before;
  const std::uint8_t* src = static_cast<const std::uint8_t*>(aBlob);
  std::uint32_t remaining = aLen;
  std::unique_ptr<TnxBaseFileHeaderAccess> ha;
  TnxBlockHold other;
  PnxBlock cur = first.Block;
  if (curNr != firstNr) {
    ReadBlobBlock(aTrans, curNr, true, other);
    cur = other.Block;
  }
  for (;;) {
    std::uint32_t n = std::min(remaining, sbeCapacity - pos);
    if (n > 0) {
      std::memcpy(cur + nxsbData + pos, src, n);
      if (pos + n > nxGetWord(cur + nxsbHeld)) nxPutWord(cur + nxsbHeld, static_cast<std::uint16_t>(pos + n));
      src += n;
      remaining -= n;
    }
    if (remaining == 0) break;
    nxCheckThreadTimeout();
    TnxBlockNumber next = nxGetCardinal(cur + nxsbNext);
    // The block that follows starts at before + capacity: it exists exactly when the stored
    // length reaches beyond that point.
    before += sbeCapacity;
    if ((next != nxNoBlock) != (before < stored)) RaiseNotBlobBlock(next != nxNoBlock ? next : curNr);
    TnxBlockHold nextHold;
    if (next == nxNoBlock) {
      if (!ha) ha = bbeBlobFile->HeaderAccess(aTrans, true);
      NewBlobBlock(aTrans, *ha, nextHold);
      nxPutCardinal(cur + nxsbNext, nxGetCardinal(nextHold.Block + nxbhThisBlock));
    } else {
      if (++steps > limit) RaiseNotBlobBlock(next);
      ReadBlobBlock(aTrans, next, true, nextHold);
    }
    // The first block stays held to the end; any other is given back once passed.
    other.Release();
    other.Block = nextHold.Block;
    other.Method = nextHold.Method;
    nextHold.Block = nullptr;
    nextHold.Method = TnxReleaseMethod();
    cur = other.Block;
    curNr = nxGetCardinal(cur + nxbhThisBlock);
    pos = 0;
  }
  if (end > stored) nxPutCardinal(first.Block + nxsbLength, static_cast<std::uint32_t>(end));
}

void TnxSimpleBlobEngine::Truncate(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::uint32_t aLen) {
  const TnxBlockNumber firstNr = FirstBlock(aBlobNr);
  TnxBlockHold first;
  ReadBlobBlock(aTrans, firstNr, true, first);
  const std::uint8_t kind = first.Block[nxsbKind];
  const std::uint32_t stored = nxGetCardinal(first.Block + nxsbLength);
  if (aLen == stored) return;
  if (kind != nxsbkBlob) RaiseReadOnly(kind, aBlobNr);
  if (aLen > stored)
    throw EnxSimpleBlobEngineException(
        DBIERR_INVALIDBLOBLEN,
        std::string("Truncate length is greater than length of BLOB [%s, (%d), offset %d, length %d]"),
        TVarRecs{bbeBlobFile->fiName(), static_cast<long long>(aBlobNr), aLen, stored});
  // The block in which the BLOB now ends.
  std::uint32_t steps = 1;
  TnxBlockNumber curNr = firstNr;
  std::uint32_t before = 0;
  FindBlockReaching(aTrans, firstNr, first.Block, aLen, bbeBlobFile->UsedBlocksFor(aTrans), steps, curNr, before);
  TnxBlockHold other;
  PnxBlock cur = first.Block;
  if (curNr != firstNr) {
    ReadBlobBlock(aTrans, curNr, true, other);
    cur = other.Block;
  }
  std::vector<TnxBlockNumber> rest;
  if (TnxBlockNumber next = nxGetCardinal(cur + nxsbNext); next != nxNoBlock) {
    TnxBlockHold h;
    ReadBlobBlock(aTrans, next, false, h);
    rest = ChainFrom(aTrans, next, h.Block);
  }
  nxPutCardinal(first.Block + nxsbLength, aLen);
  nxPutWord(cur + nxsbHeld, static_cast<std::uint16_t>(aLen - before));
  nxPutCardinal(cur + nxsbNext, nxNoBlock);
  other.Release();
  first.Release();
  DeleteBlocks(aTrans, rest);
}

void TnxSimpleBlobEngine::DeleteBlob(TnxBaseTransaction* aTrans, std::int64_t aBlobNr) {
  const TnxBlockNumber firstNr = FirstBlock(aBlobNr);
  std::vector<TnxBlockNumber> chain;
  {
    TnxBlockHold h;
    ReadBlobBlock(aTrans, firstNr, false, h);
    chain = ChainFrom(aTrans, firstNr, h.Block);
    // The chain must hold exactly the BLOB's bytes: a chain cut short would leave blocks behind
    // that nothing names any more.
    if (h.Block[nxsbKind] == nxsbkBlob) {
      std::uint64_t length = nxGetCardinal(h.Block + nxsbLength);
      std::uint64_t last = length == 0 ? 0 : length - std::uint64_t(chain.size() - 1) * sbeCapacity;
      if (length > std::uint64_t(chain.size()) * sbeCapacity || (chain.size() > 1 && (last == 0 || last > sbeCapacity)))
        RaiseNotBlobBlock(chain.back());
    }
  }
  DeleteBlocks(aTrans, chain);
}

bool TnxSimpleBlobEngine::FreeBlob(TnxBaseTransaction* aTrans, std::int64_t aBlobNr) {
  if (!aTrans) return false;
  const TnxBlockNumber firstNr = FirstBlock(aBlobNr);
  {
    TnxBlockHold h;
    ReadBlobBlock(aTrans, firstNr, false, h);
    if (nxGetCardinal(h.Block + nxsbLength) != 0) return false;
  }
  DeleteBlob(aTrans, aBlobNr);
  return true;
}

// ---- Reading ----------------------------------------------------------------------------------------------------

TnxErrorCode TnxSimpleBlobEngine::GetBlobLength(TnxBaseTransaction* aTrans, std::int64_t aBlobNr,
                                                const TnxBlobLinkGetLength& aLengthMethod, std::uint32_t& aLength) {
  aLength = 0;
  const TnxBlockNumber firstNr = FirstBlock(aBlobNr);
  TnxBlockHold h;
  ReadBlobBlock(aTrans, firstNr, false, h);
  switch (h.Block[nxsbKind]) {
    case nxsbkFile: {
      std::string name = FileName(h.Block, firstNr);
      h.Release();
      return FileBlobLength(name, aLength);
    }
    case nxsbkLink: {
      std::string table;
      std::int64_t src = 0;
      LinkTarget(h.Block, firstNr, table, src);
      h.Release();
      if (!aLengthMethod)
        return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, std::string("BLOB links cannot be resolved here"));
      return aLengthMethod(table, src, aLength);
    }
    default:
      aLength = nxGetCardinal(h.Block + nxsbLength);
      if (aLength > nxsbMaxLength) {
        aLength = 0;
        RaiseNotBlobBlock(firstNr);
      }
      return 0;
  }
}

TnxErrorCode TnxSimpleBlobEngine::Read(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::uint32_t aOffset,
                                       std::uint32_t aLen, const TnxBlobLinkRead& aReadMethod, TStream& aStream) {
  if (aLen == 0) return 0;
  const TnxBlockNumber firstNr = FirstBlock(aBlobNr);
  // A read neither grows nor shrinks the file: the bound of the walk is also the bound of
  // every block number in it.
  const std::uint32_t limit = bbeBlobFile->UsedBlocksFor(aTrans);
  TnxBlockHold h;
  ReadBlobBlock(aTrans, firstNr, false, h, limit);
  if (h.Block[nxsbKind] == nxsbkFile) {
    std::string name = FileName(h.Block, firstNr);
    h.Release();
    return ReadFileBlob(name, aOffset, aLen, aStream);
  }
  if (h.Block[nxsbKind] == nxsbkLink) {
    std::string table;
    std::int64_t src = 0;
    LinkTarget(h.Block, firstNr, table, src);
    h.Release();
    if (!aReadMethod)
      return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, std::string("BLOB links cannot be resolved here"));
    return aReadMethod(table, src, aOffset, aLen, aStream);
  }
  const std::uint32_t length = nxGetCardinal(h.Block + nxsbLength);
  if (length > nxsbMaxLength) RaiseNotBlobBlock(firstNr);
  if (aOffset >= length) return 0;
  std::uint32_t steps = 1;
  TnxBlockNumber curNr = firstNr;
  std::uint32_t before = 0;
  // Walk to the block that holds the offset.
  while (aOffset - before >= nxGetWord(h.Block + nxsbHeld)) {
    std::uint32_t held = nxGetWord(h.Block + nxsbHeld);
    TnxBlockNumber next = nxGetCardinal(h.Block + nxsbNext);
    if (held != sbeCapacity || next == nxNoBlock || ++steps > limit) RaiseNotBlobBlock(curNr);
    // The deadline is looked at every 16 blocks (64 KiB and more): the clock costs more than
    // a block's bookkeeping.
    if (steps % 16 == 0) nxCheckThreadTimeout();
    before += held;
    ReadBlobBlock(aTrans, next, false, h, limit);
    curNr = next;
  }
  std::uint32_t want = std::min(aLen, length - aOffset);
  std::uint32_t pos = aOffset - before;
  if (TStream* target = nxLockedCopyTarget(aStream, want)) {
    // A memory stream: the bytes are copied straight from the cached blocks into the room made
    // in it, each block looked at and copied under one hold of the cache's lock per run of 32
    // blocks, with no hold on any block (two locked instructions a block less). The lock is let
    // go between runs, so that other sessions' fetches wait at most for a run's 128 KiB.
    constexpr std::uint32_t nxRun = TnxBlockRun::nxMax;
    TnxStreamCopy copy(*target);
    TnxBlockNumber next = nxNoBlock;
    {
      std::uint32_t held = nxGetWord(h.Block + nxsbHeld);
      std::uint32_t n = std::min(want, held - pos);
      copy.Put(h.Block + nxsbData + pos, n);
      want -= n;
      next = nxGetCardinal(h.Block + nxsbNext);
      if (want != 0 && (held != sbeCapacity || next == nxNoBlock)) RaiseNotBlobBlock(curNr);
      h.Release();
    }
    while (want != 0) {
      nxCheckThreadTimeout();
      TnxBufferManagerRun run(bbeBlobFile->BufferManager());
      // A BLOB's blocks mostly follow each other in the file: the run is looked up at once.
      TnxBlockRun blocks(*bbeBlobFile, aTrans);
      for (std::uint32_t k = 0; k < nxRun && want != 0; ++k) {
        if (++steps > limit) RaiseNotBlobBlock(curNr);
        PnxBlock b = PeekBlobBlock(aTrans, next, limit, blocks,
                                   std::min<std::uint32_t>(nxRun - k, (want + sbeCapacity - 1) / sbeCapacity));
        curNr = next;
        std::uint32_t held = nxGetWord(b + nxsbHeld);
        std::uint32_t n = std::min(want, held);
        next = nxGetCardinal(b + nxsbNext);
        copy.Put(b + nxsbData, n);
        want -= n;
        if (want != 0 && (held != sbeCapacity || next == nxNoBlock)) RaiseNotBlobBlock(curNr);
      }
    }
    return 0;
  }
  // The blocks still wanted are fetched ahead in runs of up to 16 under one hold of the cache's
  // lock (one lock round trip a run instead of one a block) and handed out in the chain's order;
  // the bytes are written with the lock let go. A fetch ahead that fails is raised only when the
  // walk reaches that block, so the stream gets what it got block by block.
  constexpr std::uint32_t nxRun = 16;
  std::array<TnxBlockHold, nxRun> ahead;
  std::array<TnxBlockNumber, nxRun> aheadNr{};
  std::uint32_t aheadAt = 0, aheadCount = 0;
  std::exception_ptr aheadFailure;
  auto fetchAhead = [&](TnxBlockNumber aFirst, std::uint32_t aWanted) {
    // The blocks already written go together: a hold's release is a locked instruction that
    // waits for the copy's stores before it, once a run instead of once a block.
    for (TnxBlockHold& a : ahead) a.Release();
    aheadAt = 0;
    aheadCount = 0;
    aheadFailure = nullptr;
    const std::uint32_t blocks = std::min<std::uint32_t>(nxRun, (aWanted + sbeCapacity - 1) / sbeCapacity);
    TnxBufferManagerRun g(bbeBlobFile->BufferManager());
    TnxBlockNumber n = aFirst;
    while (aheadCount < blocks) {
      try {
        ReadBlobBlock(aTrans, n, false, ahead[aheadCount], limit);
      } catch (...) {
        aheadFailure = std::current_exception();
        aheadNr[aheadCount] = n;
        return;
      }
      aheadNr[aheadCount++] = n;
      n = nxGetCardinal(ahead[aheadCount - 1].Block + nxsbNext);
      if (n == nxNoBlock) return;
    }
  };
  for (;;) {
    std::uint32_t held = nxGetWord(h.Block + nxsbHeld);
    std::uint32_t n = std::min(want, held - pos);
    aStream.WriteBuffer(h.Block + nxsbData + pos, n);
    want -= n;
    if (want == 0) break;
    TnxBlockNumber next = nxGetCardinal(h.Block + nxsbNext);
    if (held != sbeCapacity || next == nxNoBlock || ++steps > limit) RaiseNotBlobBlock(curNr);
    if (steps % 16 == 0) nxCheckThreadTimeout();
    if (aheadAt == aheadCount && !(aheadFailure && aheadNr[aheadAt] == next)) fetchAhead(next, want);
    if (aheadAt < aheadCount && aheadNr[aheadAt] == next) {
      // The block just written takes the slot and stays held until the run ends.
      std::swap(h.Block, ahead[aheadAt].Block);
      std::swap(h.Method, ahead[aheadAt].Method);
      ++aheadAt;
    } else if (aheadAt == aheadCount && aheadFailure && aheadNr[aheadAt] == next) {
      h.Release();
      std::rethrow_exception(aheadFailure);
    } else {
      ReadBlobBlock(aTrans, next, false, h, limit);
    }
    curNr = next;
    pos = 0;
  }
  return 0;
}

bool TnxSimpleBlobEngine::IsFileBlob(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::string& aFileName) {
  aFileName.clear();
  const TnxBlockNumber firstNr = FirstBlock(aBlobNr);
  TnxBlockHold h;
  ReadBlobBlock(aTrans, firstNr, false, h);
  if (h.Block[nxsbKind] != nxsbkFile) return false;
  aFileName = FileName(h.Block, firstNr);
  return true;
}

bool TnxSimpleBlobEngine::IsBlobLink(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::string& aSrcTableName,
                                     std::int64_t& aSrcTableBlobNr) {
  aSrcTableName.clear();
  aSrcTableBlobNr = 0;
  const TnxBlockNumber firstNr = FirstBlock(aBlobNr);
  TnxBlockHold h;
  ReadBlobBlock(aTrans, firstNr, false, h);
  if (h.Block[nxsbKind] != nxsbkLink) return false;
  LinkTarget(h.Block, firstNr, aSrcTableName, aSrcTableBlobNr);
  return true;
}

}  // namespace korvi
