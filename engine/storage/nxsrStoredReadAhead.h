#pragma once
// Reads of committed blocks as their table file holds them, for the before images of a journal:
// blocks asked for in the file's order come from one read of the run ahead of them.
#include "engine/storage/nxsrBlocks.h"

#include <cstdint>
#include <vector>

namespace korvi {

class TnxBaseFile;

// The before images of a large commit are mostly blocks whose memory went to the transaction's
// copies, in the order the transaction changed them, which for a change of many rows in order
// is the file's order: read one system call a block, they took a fifth of such a commit. The
// caller asks only for blocks whose committed bytes the file holds, and nothing writes the
// file while the reader is in use (the transaction holds its files while its journal is made);
// Clear forgets the run whenever that may no longer hold.
class TnxStoredReadAhead {
public:
  // Block aBlock of aFile (aBytes, the file's block size) into aOut, as the file holds it: from
  // the run read before where it lies in it, else from the file, where a run of the blocks after
  // it is read with it once the blocks asked for follow one another (up to 256 KiB).
  void Read(TnxBaseFile* aFile, TnxBlockNumber aBlock, std::uint32_t aBytes, void* aOut);
  // Forgets the run held.
  void Clear();
  // Calls of the file's read so far (tests).
  std::uint64_t FileReads() const { return raReads; }

private:
  TnxBaseFile* raFile = nullptr;
  std::uint32_t raBytes = 0;    // the block size of the run held
  TnxBlockNumber raFirst = 0;   // the run held: raCount blocks from raFirst
  std::uint32_t raCount = 0;
  TnxBlockNumber raNext = 0;    // the block after the one asked for last
  std::uint32_t raAhead = 1;    // blocks of the next read
  std::uint64_t raReads = 0;
  std::vector<std::uint8_t> raRun;
};

}  // namespace korvi
