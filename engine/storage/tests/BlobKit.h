#pragma once
// Test kit of the BLOB engines: a table file with a BLOB engine of either kind made from a
// dictionary, reading and writing whole BLOBs, patching blocks on disk, and walkers through which
// the structural check of a table file accounts for the blocks of the BLOB engines.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/storage/nxseSegmentedBlobEngine.h"
#include "engine/storage/nxseSimpleBlobEngine.h"
#include "engine/storage/nxsrBlobEngineBase.h"
#include "engine/storage/tests/StorageTestKit.h"
#include "rtl/Format.h"

namespace korvi::test {

// Bytes that differ from position to position and from seed to seed.
std::vector<std::uint8_t> Bytes(std::size_t aCount, std::uint32_t aSeed);

// The error code of an engine exception raised by the action, 0 when none was raised.
TnxErrorCode CodeOf(const std::function<void()>& aAction);

// A table file with a BLOB engine made through the registry by its name.
class TBlobTable {
 public:
  explicit TBlobTable(const std::string& aEngineName, TnxBlockSize aBlockSize = nxbs4k);
  ~TBlobTable();

  TnxBlockAccessList Files() const { return TnxBlockAccessList{Table->Main.get()}; }
  std::string Path() const { return Db->Path("t.nx1"); }
  std::uint32_t BlockBytes() const { return nxBlockSizeBytes(BlockSize); }

  // Closes and opens the table again (the engine finds its state in the file).
  void Reopen();
  // Writes bytes straight into the file (the table closed meanwhile).
  void Patch(TnxBlockNumber aBlock, std::uint32_t aOffset, const std::vector<std::uint8_t>& aBytes);
  // The structural check of the file (the table closed meanwhile, as the check opens it alone).
  TStructureReport Check(const TStructureOwners& aOwners = {});
  // The first block of the file with the signature (0 when there is none).
  TnxBlockNumber FindBlock(const char* aSignature);
  std::vector<std::uint8_t> RawBlock(TnxBlockNumber aBlock);

  std::int64_t Add(TnxBaseTransaction* aTrans);
  std::uint32_t Length(TnxBaseTransaction* aTrans, std::int64_t aNr);
  std::vector<std::uint8_t> Read(TnxBaseTransaction* aTrans, std::int64_t aNr, std::uint32_t aOffset = 0,
                                 std::uint32_t aLen = 0xFFFFFFFFu);
  void Write(TnxBaseTransaction* aTrans, std::int64_t aNr, std::uint32_t aOffset,
             const std::vector<std::uint8_t>& aBytes);
  // The BLOB read whole with its length in one call, appended to a stream that already holds a few
  // bytes (which must stay as they were); raises the engine's code as the others do.
  std::vector<std::uint8_t> ReadWithLength(TnxBaseTransaction* aTrans, std::int64_t aNr, std::uint32_t& aLength,
                                           const TnxBlobLinkGetLength& aLengthMethod = nullptr,
                                           const TnxBlobLinkRead& aReadMethod = nullptr);

  std::string EngineName;
  TnxBlockSize BlockSize;
  TTempFolder Folder;
  std::unique_ptr<TTestDatabase> Db;
  std::unique_ptr<TnxDataDictionary> Dict;
  std::unique_ptr<TTestTable> Table;
  std::unique_ptr<TnxBaseBlobEngine> Engine;
};

// Claims the block chains of the simple engine's BLOBs, read past the cache and checked here on
// their own: signature, own number, kind, counts, full blocks before the last, and a length that
// the chain holds.
TStructureOwners SimpleBlobOwners(const std::vector<std::int64_t>& aBlobs);

// Claims the heap blocks of the segmented engine: the chain of management blocks from the
// engine's header section and every data block that a BLOB tree reaches; each segment is read from
// the block heap layout here on its own. Trees are checked (kinds, sizes, end offsets), and every
// live segment of a claimed data block must belong to one of the BLOBs: anything else is a leak.
TStructureOwners SegmentedBlobOwners(const std::vector<std::int64_t>& aBlobs,
                                     const std::string& aSection = "Blob");

}  // namespace korvi::test
