#include "engine/storage/nxseTemporaryStorageChunked.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/falloc.h>
#include <unistd.h>

#include "engine/base/nxllUtils.h"
#include "engine/storage/nxsrFileHandling.h"

namespace korvi {

namespace {

constexpr const char* nxTempStoreAction = "Temporary Storage Manager";

std::uint32_t SlotsPerChunk(TnxBlockSizeAll aSize) { return nxTempChunkSize / nxBlockSizeAllBytes(aSize); }
std::uint32_t PagesPerSlot(TnxBlockSizeAll aSize) { return nxBlockSizeAllBytes(aSize) / nxTempPageSize; }

// Groups of chunk bookkeeping are whole 64 KiB blocks, zero-filled when taken.
TnxChunkInfoBlock* NewInfoBlock() {
  void* p = std::calloc(1, 65536);
  if (!p) throw EnxChunkedTempStorageException(DBIERR_NOMEMORY);
  return static_cast<TnxChunkInfoBlock*>(p);
}

std::unique_ptr<TnxBaseTempStorage> CreateChunked(const std::string& aDir) {
  return std::make_unique<TnxChunkedTempStorage>(aDir);
}

}  // namespace

const TnxTempStorageClass& TnxChunkedTempStorage::Class() {
  static const TnxTempStorageClass c{"TnxChunkedTempStorage", &CreateChunked, &TnxChunkedTempStorage::GetStatsCaptions,
                                     &TnxChunkedTempStorage::GetStatsValuesStatic};
  return c;
}

void TnxChunkedTempStorage::RaiseOSError(int aError) {
  throw nxCreateOSError<EnxChunkedTempStorageException>(DBIERR_OSUNKNOWN, nxTempStoreAction, aError);
}

TnxChunkedTempStorage::TnxChunkedTempStorage(const std::string& aDir) {
  // A file without a name that nobody else can open, replace or have made for us through a link;
  // its space goes when the handle closes.
  tsFileName = aDir;
  try {
    tsFile = nxCreateTemporaryFile(aDir, "Talvoka_TemporaryStorage_", nxTempStoreAction);
  } catch (const EnxBaseException& e) {
    RaiseOSError(static_cast<int>(e.OSError()));
  }
  // Files here are sparse when the file system can punch holes; a probe on the empty file tells.
  tsSparse = ::fallocate(tsFile, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, nxTempChunkSize) == 0;
}

TnxChunkedTempStorage::~TnxChunkedTempStorage() {
  if (tsFile >= 0) ::close(tsFile);
  for (TnxChunkInfoBlock* b : tsChunkBlocks) std::free(b);
}

std::int32_t TnxChunkedTempStorage::ChunkCount() const {
  if (tsChunkBlocks.empty()) return 0;
  return nxChunksPerInfoBlock * static_cast<std::int32_t>(tsChunkBlocks.size() - 1) + tsChunkBlocks.back()->cibUsedCount;
}

std::int64_t TnxChunkedTempStorage::GetSize() { return std::int64_t(ChunkCount()) * nxTempChunkSize; }

std::int64_t TnxChunkedTempStorage::FileLength() const {
  off_t end = ::lseek(tsFile, 0, SEEK_END);
  return end < 0 ? -1 : end;
}

TnxChunkInfo& TnxChunkedTempStorage::Info(TnxChunkIndex aChunk) {
  return tsChunkBlocks[aChunk / nxChunksPerInfoBlock]->cibChunkInfos[aChunk % nxChunksPerInfoBlock];
}

void TnxChunkedTempStorage::LinkFront(TnxChunkIndex& aHead, TnxChunkIndex aChunk) {
  TnxChunkInfo& ci = Info(aChunk);
  ci.ciNextChunk = aHead;
  if (aHead >= 0) Info(aHead).ciPrevChunk = aChunk;
  ci.ciPrevChunk = -1;
  aHead = aChunk;
}

void TnxChunkedTempStorage::Unlink(TnxChunkIndex& aHead, TnxChunkIndex aChunk) {
  TnxChunkInfo& ci = Info(aChunk);
  if (ci.ciPrevChunk >= 0) Info(ci.ciPrevChunk).ciNextChunk = ci.ciNextChunk;
  if (ci.ciNextChunk >= 0) Info(ci.ciNextChunk).ciPrevChunk = ci.ciPrevChunk;
  if (aHead == aChunk) aHead = ci.ciNextChunk;
  ci.ciPrevChunk = -1;
  ci.ciNextChunk = -1;
}

void TnxChunkedTempStorage::SetFileLength(std::int32_t aChunks) {
  if (::ftruncate(tsFile, off_t(aChunks) * nxTempChunkSize) != 0) RaiseOSError(errno);
}

void TnxChunkedTempStorage::InitChunk(TnxChunkIndex aChunk, TnxBlockSizeAll aSize) {
  TnxChunkInfo& ci = Info(aChunk);
  ci.ciBlockSize = aSize;
  ci.ciUsedCount = 0;
  std::uint32_t slots = SlotsPerChunk(aSize), pages = PagesPerSlot(aSize);
  for (std::uint32_t i = 0; i < slots; ++i) ci.ciFreeSlots[i] = static_cast<std::uint16_t>(i * pages);
  std::memset(ci.ciUsedBits, 0, sizeof(ci.ciUsedBits));
  LinkFront(PartialHead(aSize), aChunk);
}

TnxChunkIndex TnxChunkedTempStorage::AddChunk() {
  TnxChunkIndex chunk = ChunkCount();
  bool newGroup = tsChunkBlocks.empty() || tsChunkBlocks.back()->cibUsedCount == nxChunksPerInfoBlock;
  if (newGroup) {
    TnxChunkInfoBlock* b = NewInfoBlock();
    try {
      tsChunkBlocks.push_back(b);
    } catch (...) {
      std::free(b);
      throw EnxChunkedTempStorageException(DBIERR_NOMEMORY);
    }
    b->cibUsedCount = 1;
  } else {
    tsChunkBlocks.back()->cibUsedCount++;
  }
  try {
    SetFileLength(chunk + 1);
  } catch (...) {
    // Take the chunk back: the bookkeeping stays as it was.
    if (--tsChunkBlocks.back()->cibUsedCount == 0) {
      std::free(tsChunkBlocks.back());
      tsChunkBlocks.pop_back();
    }
    throw;
  }
  TnxChunkInfo& ci = Info(chunk);
  ci.ciPrevChunk = -1;
  ci.ciNextChunk = -1;
  return chunk;
}

TnxChunkIndex TnxChunkedTempStorage::GetChunkForSize(TnxBlockSizeAll aSize) {
  TnxChunkIndex chunk = PartialHead(aSize);
  if (chunk >= 0) return chunk;
  chunk = tsEmptyChunkHead;
  if (chunk >= 0)
    Unlink(tsEmptyChunkHead, chunk);
  else
    chunk = AddChunk();
  InitChunk(chunk, aSize);
  return chunk;
}

TnxBlockTmpNum TnxChunkedTempStorage::WriteBlock(const void* aBlock, TnxBlockSizeAll aBlockSize) {
  std::uint32_t bytes = nxBlockSizeAllBytes(aBlockSize);
  TnxChunkIndex chunk = GetChunkForSize(aBlockSize);
  TnxChunkInfo& ci = Info(chunk);
  std::uint32_t page = ci.ciFreeSlots[ci.ciUsedCount];
  TnxBlockTmpNum num = static_cast<TnxBlockTmpNum>(chunk) * nxTempChunkPages + page;
  std::int64_t offset = std::int64_t(num) * nxTempPageSize;
  const std::uint8_t* p = static_cast<const std::uint8_t*>(aBlock);
  std::uint32_t done = 0;
  while (done < bytes) {
    ssize_t n = ::pwrite(tsFile, p + done, bytes - done, offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) RaiseOSError(n < 0 ? errno : ENOSPC);
    done += static_cast<std::uint32_t>(n);
  }
  ci.ciUsedBits[page >> 5] |= (1u << (page & 31));
  ci.ciUsedCount++;
  if (ci.ciUsedCount == SlotsPerChunk(aBlockSize)) Unlink(PartialHead(aBlockSize), chunk);
  tsInUse += bytes;
  tsTotalWrite += bytes;
  return num;
}

void TnxChunkedTempStorage::CheckBlock(TnxBlockTmpNum aBlockNum, TnxBlockSizeAll aSize, TnxChunkIndex& aChunk,
                                       std::uint32_t& aPage) {
  aPage = aBlockNum % nxTempChunkPages;
  std::uint32_t chunk = aBlockNum / nxTempChunkPages;
  if (chunk >= static_cast<std::uint32_t>(ChunkCount()))
    throw EnxChunkedTempStorageException(DBIERR_NX_TEMPSTOREINVALID);
  aChunk = static_cast<TnxChunkIndex>(chunk);
  TnxChunkInfo& ci = Info(aChunk);
  if (ci.ciUsedCount == 0 || ci.ciBlockSize != aSize || (ci.ciUsedBits[aPage >> 5] & (1u << (aPage & 31))) == 0)
    throw EnxChunkedTempStorageException(DBIERR_NX_TEMPSTOREINVALID);
}

void TnxChunkedTempStorage::ReadAt(std::int64_t aOffset, void* aBuffer, std::uint32_t aCount) {
  std::uint8_t* p = static_cast<std::uint8_t*>(aBuffer);
  std::uint32_t done = 0;
  while (done < aCount) {
    ssize_t n = ::pread(tsFile, p + done, aCount - done, aOffset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) RaiseOSError(n < 0 ? errno : EIO);
    done += static_cast<std::uint32_t>(n);
  }
  tsTotalRead += aCount;
}

void TnxChunkedTempStorage::ReadBlock(TnxBlockTmpNum aBlockNum, TnxBlockSizeAll aBlockSize, void* aBlock) {
  TnxChunkIndex chunk;
  std::uint32_t page;
  CheckBlock(aBlockNum, aBlockSize, chunk, page);
  ReadAt(std::int64_t(aBlockNum) * nxTempPageSize, aBlock, nxBlockSizeAllBytes(aBlockSize));
  ReleaseSlot(chunk, page);
}

void TnxChunkedTempStorage::PeekBlock(TnxBlockTmpNum aBlockNum, TnxBlockSizeAll aBlockSize, void* aBlock) {
  TnxChunkIndex chunk;
  std::uint32_t page;
  CheckBlock(aBlockNum, aBlockSize, chunk, page);
  ReadAt(std::int64_t(aBlockNum) * nxTempPageSize, aBlock, nxBlockSizeAllBytes(aBlockSize));
}

void TnxChunkedTempStorage::ReleaseBlock(TnxBlockTmpNum aBlockNum, TnxBlockSizeAll aBlockSize) {
  TnxChunkIndex chunk;
  std::uint32_t page;
  CheckBlock(aBlockNum, aBlockSize, chunk, page);
  ReleaseSlot(chunk, page);
}

void TnxChunkedTempStorage::ReleaseSlot(TnxChunkIndex aChunk, std::uint32_t aPage) {
  TnxChunkInfo& ci = Info(aChunk);
  tsInUse -= nxBlockSizeAllBytes(ci.ciBlockSize);
  ci.ciUsedBits[aPage >> 5] &= ~(1u << (aPage & 31));
  ci.ciUsedCount--;
  if (ci.ciUsedCount == 0) {
    ChunkEmptied(aChunk);
    return;
  }
  ci.ciFreeSlots[ci.ciUsedCount] = static_cast<std::uint16_t>(aPage);
  if (ci.ciUsedCount + 1u == SlotsPerChunk(ci.ciBlockSize)) LinkFront(PartialHead(ci.ciBlockSize), aChunk);
}

void TnxChunkedTempStorage::ChunkEmptied(TnxChunkIndex aChunk) {
  Unlink(PartialHead(Info(aChunk).ciBlockSize), aChunk);
  LinkFront(tsEmptyChunkHead, aChunk);
  bool removed = false;
  while (ChunkCount() > 0 && Info(ChunkCount() - 1).ciUsedCount == 0) {
    RemoveLastChunk();
    removed = true;
  }
  if (removed) SetFileLength(ChunkCount());
  if (tsSparse && aChunk < ChunkCount())
    (void)::fallocate(tsFile, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(aChunk) * nxTempChunkSize,
                      nxTempChunkSize);
}

void TnxChunkedTempStorage::RemoveLastChunk() {
  TnxChunkIndex last = ChunkCount() - 1;
  Unlink(tsEmptyChunkHead, last);
  TnxChunkInfoBlock* b = tsChunkBlocks.back();
  b->cibUsedCount--;
  if (b->cibUsedCount > 0) {
    std::memset(&b->cibChunkInfos[last % nxChunksPerInfoBlock], 0, sizeof(TnxChunkInfo));
  } else {
    std::free(b);
    tsChunkBlocks.pop_back();
  }
}

void TnxChunkedTempStorage::GetStatsCaptions(TStringList& aList) {
  TnxBaseTempStorage::GetStatsCaptions(aList);
  aList.Add("Temporary Storage Total Written");
  aList.Add("Temporary Storage Total Read");
}

void TnxChunkedTempStorage::GetStatsValues(TStringList& aList) {
  TnxBaseTempStorage::GetStatsValues(aList);
  aList.Add(nxFormatCount(tsTotalWrite / 1024) + " kbyte");
  aList.Add(nxFormatCount(tsTotalRead / 1024) + " kbyte");
}

void TnxChunkedTempStorage::GetStatsValuesStatic(TStringList& aList) {
  TnxBaseTempStorage::GetStatsValuesStatic(aList);
  aList.Add("0 kbyte");
  aList.Add("0 kbyte");
}

}  // namespace korvi
