#include "engine/storage/tests/BTreeCheck.h"

#include <algorithm>
#include <exception>
#include <memory>

namespace korvi::test {

std::string TBTreeCheckResult::Text() const {
  std::string s;
  for (const std::string& p : Problems) s += p + "\n";
  return s;
}

TBTreeCheckResult CheckBTreeStructure(TnxStaticKeyBstarTreeIndexEngine& aEngine, TnxBaseTransaction* aTrans,
                                      const TBTreeCheckOptions& aOptions) {
  TBTreeCheckResult res;
  auto problem = [&](const std::string& s) {
    if (res.Problems.size() < 50) res.Problems.push_back(s);
  };
  TnxBaseKeyEngine* ke = aEngine.KeyEngine();
  const std::uint32_t keyLen = ke->KeyLength();
  const bool withRefs = aEngine.AddKeyRefsToKeys();
  const std::uint32_t maxLeaf = aEngine.MaxLeafNodeKeyCount(), maxInt = aEngine.MaxInternalNodeKeyCount();
  std::unique_ptr<TnxBaseIndexHeaderAccess> ha;
  std::uint32_t root = 0, pages = 0, keys = 0;
  try {
    ha = aEngine.CreateHeaderAccess(aTrans, false, false);
    root = ha->IndexRoot();
    pages = ha->IndexPageCount();
    keys = ha->IndexKeyCount();
  } catch (const std::exception& e) {
    problem(std::string("the index header cannot be read: ") + e.what());
    return res;
  }
  if (root == nxNoBlock) {
    if (pages != 0 || keys != 0) problem(Format("an empty index counts %d pages and %d keys", pages, keys));
    return res;
  }
  // (key, reference) order of two entries: the tree's order.
  auto cmp = [&](const std::uint8_t* k1, std::int64_t r1, const std::uint8_t* k2, std::int64_t r2) {
    int c = ke->CompareKey(k1, k2, 0, 0);
    if (c == 0 && withRefs) c = r1 < r2 ? -1 : (r1 > r2 ? 1 : 0);
    return c;
  };
  struct TBound {
    bool Valid = false;
    std::vector<std::uint8_t> Key;
    std::int64_t RefNr = 0;
  };
  std::set<TnxBlockNumber> seen;
  std::vector<TnxBlockNumber> leafOrder;
  std::int32_t leafDepth = -1;
  const std::uint32_t usable = aEngine.IndexFile()->fiBlockSizeBytes();
  (void)usable;
  // aLast: the largest entry of the subtree (not valid when it could not be read).
  std::function<void(TnxBlockNumber, std::uint32_t, const TBound&, const TBound&, bool, TBound&)> visit =
      [&](TnxBlockNumber n, std::uint32_t depth, const TBound& lo, const TBound& hi, bool isRoot, TBound& aLast) {
        aLast = TBound{};
        if (depth >= nxMaxTreeLevels) {
          problem(Format("node %d lies deeper than %d levels", n, nxMaxTreeLevels));
          return;
        }
        if (!seen.insert(n).second) {
          problem(Format("node %d is reached twice", n));
          return;
        }
        TnxBlockHold h;
        try {
          h.Block = aEngine.ReadNode(*ha, n, false, h.Method);
        } catch (const std::exception& e) {
          problem(Format("node %d cannot be read: %s", n, std::string(e.what())));
          return;
        }
        res.Nodes++;
        const std::uint8_t* b = h.Block;
        std::uint32_t first = nxGetWord(b + nxinFirstSlot), count = nxGetWord(b + nxinSlotCount);
        bool leaf = b[nxinNodeKind] == nxnkLeaf;
        // An entry inside its bounds: above the lower (exclusive), at most the upper.
        auto inBounds = [&](const std::uint8_t* k, std::int64_t r, const char* what, std::uint32_t slot) {
          if (lo.Valid && cmp(k, r, lo.Key.data(), lo.RefNr) <= 0)
            problem(Format("%s %d of node %d is not above its lower bound", std::string(what), slot, n));
          if (hi.Valid && cmp(k, r, hi.Key.data(), hi.RefNr) > 0)
            problem(Format("%s %d of node %d is above its upper bound", std::string(what), slot, n));
        };
        if (leaf) {
          if (leafDepth < 0) leafDepth = static_cast<std::int32_t>(depth);
          if (leafDepth != static_cast<std::int32_t>(depth))
            problem(Format("leaf %d lies at depth %d, other leaves at %d", n, depth, leafDepth));
          res.Levels = std::max(res.Levels, depth + 1);
          res.Leaves++;
          res.LeafCounts.push_back(count);
          leafOrder.push_back(n);
          if (count == 0) problem(Format("leaf %d is empty", n));
          if (count > maxLeaf) problem(Format("leaf %d holds %d of at most %d entries", n, count, maxLeaf));
          if (!isRoot && aOptions.StrictFill && hi.Valid && count < (maxLeaf + 1) / 2)
            problem(Format("leaf %d holds %d entries, below half of %d", n, count, maxLeaf));
          for (std::uint32_t s = first; s < first + count; ++s) {
            const std::uint8_t* k = b + aEngine.LeafKeyOffset(s);
            std::int64_t r = aEngine.LeafRefNr(b, s);
            if (r == 0) problem(Format("entry %d of leaf %d has reference number 0", s, n));
            if (aOptions.RefExists && !aOptions.RefExists(r))
              problem(
                  Format("entry %d of leaf %d names record %d, which does not exist", s, n, static_cast<long long>(r)));
            if (s > first) {
              const std::uint8_t* pk = b + aEngine.LeafKeyOffset(s - 1);
              if (cmp(pk, aEngine.LeafRefNr(b, s - 1), k, r) >= 0)
                problem(Format("entries %d and %d of leaf %d are out of order", s - 1, s, n));
            }
            inBounds(k, r, "entry", s);
            res.Entries.push_back({std::vector<std::uint8_t>(k, k + keyLen), r});
            aLast = {true, std::vector<std::uint8_t>(k, k + keyLen), r};
          }
          return;
        }
        if (first != 0) problem(Format("internal node %d does not start at slot 0", n));
        if (count == 0) problem(Format("internal node %d has no separator", n));
        if (count > maxInt) problem(Format("internal node %d holds %d of at most %d separators", n, count, maxInt));
        if (!isRoot && aOptions.StrictFill && hi.Valid && count + 1 < (maxInt + 1) / 2)
          problem(Format("internal node %d holds %d separators, too few for %d", n, count, maxInt));
        auto sepRef = [&](std::uint32_t i) {
          return withRefs ? nxGetInt64(b + aEngine.InternalKeyOffset(i) + aEngine.DescKeyLength()) : 0;
        };
        for (std::uint32_t i = 0; i < count; ++i) {
          const std::uint8_t* k = b + aEngine.InternalKeyOffset(i);
          if (i > 0 && cmp(b + aEngine.InternalKeyOffset(i - 1), sepRef(i - 1), k, sepRef(i)) >= 0)
            problem(Format("separators %d and %d of node %d are out of order", i - 1, i, n));
          inBounds(k, sepRef(i), "separator", i);
        }
        for (std::uint32_t i = 0; i <= count; ++i) {
          TBound clo = lo, chi = hi;
          if (i > 0) {
            const std::uint8_t* k = b + aEngine.InternalKeyOffset(i - 1);
            clo = {true, std::vector<std::uint8_t>(k, k + keyLen), sepRef(i - 1)};
          }
          if (i < count) {
            const std::uint8_t* k = b + aEngine.InternalKeyOffset(i);
            chi = {true, std::vector<std::uint8_t>(k, k + keyLen), sepRef(i)};
          }
          TBound last;
          visit(nxGetCardinal(b + aEngine.TreePointerOffset(i)), depth + 1, clo, chi, false, last);
          if (i < count && aOptions.ExactSeparators && last.Valid &&
              (ke->CompareKey(last.Key.data(), chi.Key.data(), 0, 0) != 0 || (withRefs && last.RefNr != chi.RefNr)))
            problem(Format("separator %d of node %d is not the largest entry to its left", i, n));
          if (i == count) aLast = last;
        }
      };
  TBound last;
  visit(root, 0, TBound{}, TBound{}, true, last);
  // The leaf chain in both directions.
  for (std::size_t i = 0; i < leafOrder.size(); ++i) {
    TnxBlockHold h;
    try {
      h.Block = aEngine.ReadNode(*ha, leafOrder[i], false, h.Method);
    } catch (const std::exception&) {
      continue;
    }
    TnxBlockNumber prev = nxGetCardinal(h.Block + nxinPrevLeaf), next = nxGetCardinal(h.Block + nxinNextLeaf);
    TnxBlockNumber wantPrev = i > 0 ? leafOrder[i - 1] : nxNoBlock;
    TnxBlockNumber wantNext = i + 1 < leafOrder.size() ? leafOrder[i + 1] : nxNoBlock;
    if (prev != wantPrev) problem(Format("leaf %d links back to %d instead of %d", leafOrder[i], prev, wantPrev));
    if (next != wantNext) problem(Format("leaf %d links on to %d instead of %d", leafOrder[i], next, wantNext));
  }
  if (res.Entries.size() != keys)
    problem(Format("the header counts %d keys, the tree holds %d", keys, std::uint32_t(res.Entries.size())));
  if (res.Nodes != pages) problem(Format("the header counts %d pages, the tree has %d nodes", pages, res.Nodes));
  return res;
}

}  // namespace korvi::test
