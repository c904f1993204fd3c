#pragma once
// A structural check of one B*-tree index, made on an open engine within a transaction (it sees
// what the transaction sees). It walks the whole tree from the root and answers a list of
// problems, empty when the tree is sound:
// - every node is a readable index node of this index, reached once, at most 32 levels deep;
// - entries inside each node are in order (key, then reference number where the index keeps
//   duplicates), and each lies inside the bounds its parent's separators give it;
// - each separator is a copy of the largest entry of the subtree to its left;
// - every leaf is at the same depth; nodes are neither empty nor over-full (and, when asked, at
//   least half full as insertions and deletions keep them);
// - the leaves' chain runs both ways in tree order, with no link at its two ends;
// - the key and page counts of the index header match what the tree holds;
// - reference numbers are not 0 (and name existing records, when a test passes a check).
//
// The code is in BTreeCheck.cpp.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/storage/nxseBTreeIndexEngine.h"
#include "rtl/Format.h"

namespace korvi::test {

struct TBTreeCheckOptions {
  // Non-root nodes at least half full (as key-by-key insertion and deletion keep them; a tree
  // built in bulk may hold fewer in its last nodes). The nodes on the tree's right edge (no upper
  // bound) are exempt: keys appended beyond the last leave the nodes before them full and start
  // new ones there with a single entry.
  bool StrictFill = false;
  // Each separator equals the largest entry of the subtree to its left (as insertion, deletion and
  // the bulk builder keep them); off, a separator only has to bound its subtrees.
  bool ExactSeparators = true;
  // Whether a reference number names a live record; unset: not checked.
  std::function<bool(std::int64_t)> RefExists;
};

// One leaf entry in tree order.
struct TBTreeEntry {
  std::vector<std::uint8_t> Key;
  std::int64_t RefNr = 0;
  bool operator==(const TBTreeEntry&) const = default;
};

struct TBTreeCheckResult {
  std::vector<std::string> Problems;
  std::vector<TBTreeEntry> Entries;  // in tree order
  std::uint32_t Levels = 0;
  std::uint32_t Nodes = 0;
  std::uint32_t Leaves = 0;
  std::vector<std::uint32_t> LeafCounts;  // entries per leaf, in order
  bool Ok() const { return Problems.empty(); }
  std::string Text() const;
};

TBTreeCheckResult CheckBTreeStructure(TnxStaticKeyBstarTreeIndexEngine& aEngine, TnxBaseTransaction* aTrans,
                                      const TBTreeCheckOptions& aOptions = {});

}  // namespace korvi::test
