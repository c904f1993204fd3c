#pragma once
// The storage tests' narrow view of the cache's internals: the few fields the tests of the cache,
// its snapshots and its transactions look at (or arrange) directly. Nothing outside the tests
// uses it; the engines go through the operations of the classes.

#include "engine/storage/nxsrBufferManager.h"

namespace korvi {

struct TnxBufferManagerTestAccess {
  // A file object whose name has been lost (open must refuse it).
  static void ClearFileName(TnxBaseFile& aFile) { aFile.fiName.clear(); }
  // The containers of the file's block index (nil when the index is freed).
  static TnxBlockContainer* BlockIndex(const TnxBaseFile& aFile) { return aFile.fiBlockContainerList; }
  // The first of the file's cached images (under the cache lock).
  static TnxReadOnlyBlock* FirstImage(const TnxBaseFile& aFile) { return aFile.fiBlockListHead; }
  // The snapshot identifiers that have looked at the file, a bit each.
  static const std::vector<std::uint8_t>& SnapShotFlags(const TnxBaseFile& aFile) { return aFile.fiSnapShotFlags; }
  static TnxFileSnapShotLink* FirstSnapShotLink(const TnxBaseFile& aFile) { return aFile.fiSnapShotLinkHead; }
};

}  // namespace korvi
