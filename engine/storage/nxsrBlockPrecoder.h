#pragma once
// Blocks of a large transaction coded ahead, while the transaction goes on. A commit codes every
// block it writes, and a transaction that changes thousands of blocks spends as long in that
// coding as in its own changes, with the process's second core idle until the commit. A block the
// transaction has not touched for a while (it made many other blocks dirty since) is copied as it
// stands, and a thread of the process codes the copy meanwhile. The flush takes the coded bytes
// only where the block's bytes are still exactly the copy's: a block changed again after its copy
// is coded at the flush as any other, so the ahead coding changes no byte that recovery or a
// reader sees, only who codes it and when (the cipher draws a fresh vector for every coding).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace korvi {

class TnxBaseEncryptionEngine;

// The blocks of one file coded ahead, by block number. Owned by the file; every method is called
// by the thread that holds the file's transaction (or, for the flush, commits it).
class TnxPrecodedBlocks {
public:
  struct TRecord;

  TnxPrecodedBlocks() = default;
  TnxPrecodedBlocks(const TnxPrecodedBlocks&) = delete;
  TnxPrecodedBlocks& operator=(const TnxPrecodedBlocks&) = delete;
  ~TnxPrecodedBlocks();

  // Whether blocks of aEngine can be coded ahead at all: an engine whose coding keeps nothing
  // in the block's cookie, a process that may run on more than one core.
  static bool Codes(TnxBaseEncryptionEngine* aEngine);
  // Copies aBytes (aSize bytes of block aNumber) and has the copy coded by aEngine ahead; does
  // nothing when the block has a copy already or the copies of the process are at their bound.
  void Offer(TnxBaseEncryptionEngine* aEngine, std::uint32_t aNumber, const std::uint8_t* aBytes, std::uint32_t aSize);
  // Where block aNumber was coded ahead by aEngine from bytes equal to aBytes: the coded block
  // into aOut (aSize bytes), the copy let go, true. Otherwise false, and aOut untouched.
  bool Take(TnxBaseEncryptionEngine* aEngine, std::uint32_t aNumber, const std::uint8_t* aBytes, std::uint32_t aSize,
            std::uint8_t* aOut);
  // Copies not yet taken up by the coding thread are dropped (the flush codes those itself).
  void CancelQueued();
  // Every copy let go; with aWait also until the coding thread no longer uses this file's engine.
  void Clear(bool aWait);
  // Copies kept (tests).
  std::size_t Count() const;
  // Whether block aNumber's copy is coded and waits for the flush (tests).
  bool Coded(std::uint32_t aNumber) const;
  // Coded blocks the flushes of the process have taken (tests).
  static std::uint64_t TakenTotal();

  // Bytes of all files' copies and their coded blocks together at most.
  static constexpr std::size_t kMaxBytes = std::size_t(128) << 20;

private:
  mutable std::mutex FLock;
  std::unordered_map<std::uint32_t, std::shared_ptr<TRecord>> FRecords;
  bool FOffered = false;  // since the last waiting Clear
};

}  // namespace korvi
