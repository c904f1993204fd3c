#include "engine/storage/nxsrStoredReadAhead.h"

#include "engine/storage/nxsrBaseFile.h"

#include <algorithm>
#include <cstring>

namespace korvi {

namespace {
constexpr std::uint32_t kReadAheadMaxBytes = 256u << 10;
}  // namespace

void TnxStoredReadAhead::Read(TnxBaseFile* aFile, TnxBlockNumber aBlock, std::uint32_t aBytes, void* aOut) {
  if (aFile == raFile && aBytes == raBytes && aBlock >= raFirst && aBlock - raFirst < raCount) {
    std::memcpy(aOut, raRun.data() + std::size_t(aBlock - raFirst) * aBytes, aBytes);
    raNext = aBlock + 1;
    return;
  }
  const bool follows = aFile == raFile && aBytes == raBytes && aBlock == raNext;
  const std::uint32_t most = std::max<std::uint32_t>(1, kReadAheadMaxBytes / std::max<std::uint32_t>(aBytes, 1));
  raAhead = follows ? std::min(most, raAhead * 2) : 1;
  raFile = aFile;
  raBytes = aBytes;
  raCount = 0;
  raNext = aBlock + 1;
  const std::int64_t at = std::int64_t(aBlock) << aFile->BlockShift();
  std::uint32_t got = 0;
  if (raAhead > 1) {
    raRun.resize(std::size_t(raAhead) * aBytes);
    ++raReads;
    // Short near the file's end: the blocks it holds.
    got = aFile->ReadFileAt(at, raAhead * aBytes, raRun.data()) / aBytes;
  }
  if (got == 0) {
    // One block alone, or a run that did not even give the block asked for: the plain read
    // (which raises for a block the file does not hold).
    ++raReads;
    aFile->ReadFileExactAt(at, aBytes, aOut);
    return;
  }
  raFirst = aBlock;
  raCount = got;
  std::memcpy(aOut, raRun.data(), aBytes);
}

void TnxStoredReadAhead::Clear() {
  raFile = nullptr;
  raCount = 0;
  raAhead = 1;
}

}  // namespace korvi
