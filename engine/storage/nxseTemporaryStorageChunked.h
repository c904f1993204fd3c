#pragma once
// The engine's temporary storage: one temporary file cut into chunks of 4 MiB, each chunk serving
// one block size at a time in equal slots. All bookkeeping is in memory; the file holds only
// block images and disappears when the storage is closed (it is unlinked as soon as it is made).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/nxsrTemporaryStorageBase.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxChunkedTempStorageException, EnxBaseTempStorageException)

using TnxChunkIndex = std::int32_t;

constexpr std::uint32_t nxTempPageSize = 4096;
constexpr std::uint32_t nxTempChunkPages = 1024;
constexpr std::uint32_t nxTempChunkSize = nxTempPageSize * nxTempChunkPages;
constexpr std::int32_t nxChunksPerInfoBlock = 29;

struct TnxChunkInfo {
  TnxBlockSizeAll ciBlockSize;
  std::uint16_t ciUsedCount;
  std::uint16_t ciFreeSlots[nxTempChunkPages];
  std::uint32_t ciUsedBits[nxTempChunkPages / 32];
  TnxChunkIndex ciPrevChunk;
  TnxChunkIndex ciNextChunk;
};

// The bookkeeping of 29 chunks, one 64 KiB block of memory.
struct TnxChunkInfoBlock {
  std::int32_t cibUsedCount;
  TnxChunkInfo cibChunkInfos[nxChunksPerInfoBlock];
};
static_assert(sizeof(TnxChunkInfoBlock) <= 65536, "the bookkeeping of 29 chunks fits 64 KiB");

class TnxChunkedTempStorage : public TnxBaseTempStorage {
  KORVI_NX_CLASS(TnxChunkedTempStorage, TnxBaseTempStorage)
public:
  // Opens a new temporary file in aDir.
  explicit TnxChunkedTempStorage(const std::string& aDir);
  ~TnxChunkedTempStorage() override;

  static const TnxTempStorageClass& Class();

  std::int64_t GetSize() override;
  std::int64_t FetchInUse() override { return tsInUse; }
  bool HasSpaceFor(TnxBlockSizeAll) override { return true; }
  void ReadBlock(TnxBlockTmpNum aBlockNum, TnxBlockSizeAll aBlockSize, void* aBlock) override;
  void PeekBlock(TnxBlockTmpNum aBlockNum, TnxBlockSizeAll aBlockSize, void* aBlock) override;
  void ReleaseBlock(TnxBlockTmpNum aBlockNum, TnxBlockSizeAll aBlockSize) override;
  TnxBlockTmpNum WriteBlock(const void* aBlock, TnxBlockSizeAll aBlockSize) override;

  static void GetStatsCaptions(TStringList& aList);
  void GetStatsValues(TStringList& aList) override;
  static void GetStatsValuesStatic(TStringList& aList);

  // For tests and statistics.
  std::int32_t ChunkCount() const;
  std::int32_t InfoBlockCount() const { return static_cast<std::int32_t>(tsChunkBlocks.size()); }
  std::int64_t FileLength() const;
  std::int64_t TotalWritten() const { return tsTotalWrite; }
  std::int64_t TotalRead() const { return tsTotalRead; }
  bool Sparse() const { return tsSparse; }
  // The folder of the file (which has no name of its own).
  const std::string& FileName() const { return tsFileName; }

private:
  TnxChunkInfo& Info(TnxChunkIndex aChunk);
  TnxChunkIndex GetChunkForSize(TnxBlockSizeAll aSize);
  void InitChunk(TnxChunkIndex aChunk, TnxBlockSizeAll aSize);
  TnxChunkIndex AddChunk();
  void CheckBlock(TnxBlockTmpNum aBlockNum, TnxBlockSizeAll aSize, TnxChunkIndex& aChunk, std::uint32_t& aPage);
  void ReleaseSlot(TnxChunkIndex aChunk, std::uint32_t aPage);
  void ChunkEmptied(TnxChunkIndex aChunk);
  void RemoveLastChunk();
  void SetFileLength(std::int32_t aChunks);
  void LinkFront(TnxChunkIndex& aHead, TnxChunkIndex aChunk);
  void Unlink(TnxChunkIndex& aHead, TnxChunkIndex aChunk);
  TnxChunkIndex& PartialHead(TnxBlockSizeAll aSize) { return tsPartialChunkHeads[aSize]; }
  void ReadAt(std::int64_t aOffset, void* aBuffer, std::uint32_t aCount);
  [[noreturn]] void RaiseOSError(int aError);

  int tsFile = -1;
  bool tsSparse = false;
  std::int64_t tsInUse = 0;
  std::int64_t tsTotalWrite = 0;
  std::int64_t tsTotalRead = 0;
  std::vector<TnxChunkInfoBlock*> tsChunkBlocks;
  TnxChunkIndex tsEmptyChunkHead = -1;
  TnxChunkIndex tsPartialChunkHeads[6] = {-1, -1, -1, -1, -1, -1};
  std::string tsFileName;
};

}  // namespace korvi
