#pragma once
// Test kit of the heaps: a header handler that keeps the heap's root in a section of its own, a
// table with a heap on it, raw block patching past the cache, and a structural walker for
// CheckTableStructure that claims the heap's management and data blocks and checks them.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/storage/nxseBlockHeapEngine.h"
#include "engine/storage/nxseHeapEngine.h"
#include "engine/storage/tests/StorageTestKit.h"
#include "rtl/Format.h"

namespace korvi::test {

// The root of the heap in an 8-byte section; the data blocks carry the common 16-byte header and
// are not linked (the owner knows its segments).
class THeapTestHandler : public TnxHeapHeaderHandler {
public:
  explicit THeapTestHandler(std::uint16_t aSection) : FSection(aSection) {}
  TnxBlockNumber GetManagementRoot(TnxBaseFileHeaderAccess* aHeaderAccess) override;
  void SetManagementRoot(TnxBaseFileHeaderAccess* aHeaderAccess, TnxBlockNumber aBlockNumber) override;
  void BlockAdded(TnxBaseTransaction*, TnxBaseFileHeaderAccess*, PnxBlock) override { ++Added; }
  void BlockRemoved(TnxBaseTransaction*, TnxBaseFileHeaderAccess*, PnxBlock) override { ++Removed; }
  int Added = 0;
  int Removed = 0;

private:
  std::uint16_t FSection;
};

inline const char* kHeapSection = "HeapTest";

// Writes bytes straight into the file (the table must be closed).
void PatchFile(const std::string& aPath, std::uint64_t aOffset, const std::vector<std::uint8_t>& aBytes);

std::vector<std::uint8_t> ReadFileBlock(const std::string& aPath, TnxBlockNumber aBlock, std::uint32_t aSize);

// Claims the management chain from the root at aRootOffset of section aSection and every data
// block of aDataBlocks; checks each block's kind, the directory entries against the blocks' real
// free space and that every listed block is one of the data blocks. aCheckBlock, when given,
// checks the segments of a data block (a copy the check may use freely).
void WalkHeap(const TStructureWalk& w, const std::string& aSection, std::uint32_t aRootOffset,
              std::uint16_t aHeapHeaderSize, const std::set<TnxBlockNumber>& aDataBlocks,
              const std::function<void(TnxBlockNumber, std::vector<std::uint8_t>&,
                                       TnxNonfragmentingBlockHeapEngine&)>& aCheckBlock = {});

}  // namespace korvi::test
