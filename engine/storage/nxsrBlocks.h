#pragma once
// What every user of block bytes needs, without the cache behind them: block numbers and LSNs,
// the common header of a stored block and the little-endian fields of stored blocks, the sizes
// of the block size codes, and the release methods (with the holds and lists built on them)
// that every operation handing out block bytes hands out too.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/nxsdDictionaryTypes.h"

namespace korvi {

class TnxBufferManager;
class TnxReadOnlyBlock;

// ---- Blocks ---------------------------------------------------------------------------------------

using TnxBlockNumber = std::uint32_t;
using TnxLSN = std::int64_t;
using PnxBlock = std::uint8_t*;
constexpr TnxBlockNumber nxNoBlock = 0xFFFFFFFFu;
constexpr std::uint32_t nxMaxBlockSize = 65536;

// The common block header: signature, the block's own number, the LSN of its last change.
constexpr std::uint32_t nxbhSignature = 0;
constexpr std::uint32_t nxbhThisBlock = 4;
constexpr std::uint32_t nxbhLSN = 8;
constexpr std::uint32_t nxBlockCommonHeaderSize = 16;

// Little-endian fields of stored blocks.
inline std::uint16_t nxGetWord(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t nxGetCardinal(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline std::int64_t nxGetInt64(const std::uint8_t* p) {
  return static_cast<std::int64_t>(std::uint64_t(nxGetCardinal(p)) | (std::uint64_t(nxGetCardinal(p + 4)) << 32));
}
inline void nxPutWord(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void nxPutCardinal(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void nxPutInt64(std::uint8_t* p, std::int64_t v) {
  nxPutCardinal(p, static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
  nxPutCardinal(p + 4, static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32));
}
// A block's four signature letters against the four of aSignature (a literal, or a stored
// signature of four letters), as one little-endian word each, read as nxGetCardinal reads them: the
// check runs on every fetch of a block, and a literal's word is folded at compile time.
inline bool nxHasSignature(const std::uint8_t* aBlock, const char* aSignature) {
  return nxGetCardinal(aBlock) == nxGetCardinal(reinterpret_cast<const std::uint8_t*>(aSignature));
}
inline void nxSetSignature(std::uint8_t* aBlock, const char* aSignature) {
  for (int i = 0; i < 4; ++i) aBlock[i] = static_cast<std::uint8_t>(aSignature[i]);
}
// The four signature bytes as text (for messages).
std::string nxSignatureText(const std::uint8_t* aBlock);

// Bytes and shift of a table file's block size code.
std::uint32_t nxBlockSizeShift(TnxBlockSizeAll aSize);
// Pages of 4 KiB per image of the size code.
std::uint32_t nxBlockSizePages(TnxBlockSizeAll aSize);

// ---- Release methods ------------------------------------------------------------------------------

// Every operation that hands out block bytes hands out one of these too: calling it sets the
// caller's pointer to nil and gives back the hold on the image. The method forgets its image once
// called, so a second call of the same method does nothing.
class TnxReleaseMethod {
public:
  TnxReleaseMethod() = default;
  void operator()(PnxBlock& aBlock);
  explicit operator bool() const { return FBlock != nullptr; }
  // The image whose hold this releases, or null.
  const TnxReadOnlyBlock* Image() const { return FBlock; }

private:
  friend class TnxReadOnlyBlock;
  friend class TnxBufferManager;
  TnxReadOnlyBlock* FBlock = nullptr;
};

// Holds block bytes with their release method and releases them when it goes.
class TnxBlockHold {
public:
  TnxBlockHold() = default;
  ~TnxBlockHold() { Release(); }
  TnxBlockHold(const TnxBlockHold&) = delete;
  TnxBlockHold& operator=(const TnxBlockHold&) = delete;
  void Release() {
    if (Method) Method(Block);
    Block = nullptr;
  }
  PnxBlock Block = nullptr;
  TnxReleaseMethod Method;
};

// Collects holds and releases them all at once.
class TnxReleaseList {
public:
  ~TnxReleaseList() { Release(); }
  void Add(PnxBlock aBlock, const TnxReleaseMethod& aMethod) { rlItems.push_back({aBlock, aMethod}); }
  void Release();
  std::size_t Count() const { return rlItems.size(); }

private:
  struct TItem {
    PnxBlock Block;
    TnxReleaseMethod Method;
  };
  std::vector<TItem> rlItems;
};

}  // namespace korvi
