#include "engine/storage/tests/HeapKit.h"

#include <stdexcept>

namespace korvi::test {

TnxBlockNumber THeapTestHandler::GetManagementRoot(TnxBaseFileHeaderAccess* aHeaderAccess) {
  return nxGetCardinal(aHeaderAccess->Header() + FSection);
}

void THeapTestHandler::SetManagementRoot(TnxBaseFileHeaderAccess* aHeaderAccess, TnxBlockNumber aBlockNumber) {
  nxPutCardinal(aHeaderAccess->Header() + FSection, aBlockNumber);
}

void PatchFile(const std::string& aPath, std::uint64_t aOffset, const std::vector<std::uint8_t>& aBytes) {
  int fd = ::open(aPath.c_str(), O_RDWR);
  if (fd < 0) throw std::runtime_error("cannot open " + aPath);
  ssize_t w = ::pwrite(fd, aBytes.data(), aBytes.size(), static_cast<off_t>(aOffset));
  ::close(fd);
  if (w != static_cast<ssize_t>(aBytes.size())) throw std::runtime_error("short write");
}

std::vector<std::uint8_t> ReadFileBlock(const std::string& aPath, TnxBlockNumber aBlock, std::uint32_t aSize) {
  std::vector<std::uint8_t> b(aSize);
  int fd = ::open(aPath.c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + aPath);
  ssize_t r = ::pread(fd, b.data(), aSize, static_cast<off_t>(std::uint64_t(aBlock) * aSize));
  ::close(fd);
  if (r != static_cast<ssize_t>(aSize)) throw std::runtime_error("short read");
  return b;
}

void WalkHeap(const TStructureWalk& w, const std::string& aSection, std::uint32_t aRootOffset,
              std::uint16_t aHeapHeaderSize, const std::set<TnxBlockNumber>& aDataBlocks,
              const std::function<void(TnxBlockNumber, std::vector<std::uint8_t>&,
                                       TnxNonfragmentingBlockHeapEngine&)>& aCheckBlock) {
  TnxBaseBlockHeapDescriptor d(nullptr);
  TnxNonfragmentingBlockHeapEngine bh(&d, nxNewTableFileVersion, aHeapHeaderSize, w.UsableSize);
  auto sec = w.Sections.find(aSection);
  if (sec == w.Sections.end()) {
    w.Problem("the heap section is missing");
    return;
  }
  std::map<TnxBlockNumber, std::uint16_t> listed;
  TnxBlockNumber m = nxGetCardinal(w.Header + sec->second + aRootOffset);
  std::uint32_t steps = 0;
  std::vector<std::uint8_t> b;
  bool lastEmpty = false;
  while (m != 0) {
    if (++steps > w.UsedBlocks || !w.Claim(m, "heap management block")) break;
    if (!w.Read(m, b)) break;
    if (!nxHasSignature(b.data(), "NXHM") || nxGetCardinal(b.data() + nxbhThisBlock) != m) {
      w.Problem(Format("block %d is not a heap management block", m));
      break;
    }
    std::uint16_t n = nxGetWord(b.data() + nxhmCount);
    if (n > (w.UsableSize - nxhmEntries) / nxhmEntrySize) {
      w.Problem(Format("management block %d holds too many entries", m));
      break;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
      TnxBlockNumber e = nxGetCardinal(b.data() + nxhmEntries + nxhmEntrySize * i);
      if (listed.count(e)) w.Problem(Format("block %d is listed twice", e));
      listed[e] = nxGetWord(b.data() + nxhmEntries + nxhmEntrySize * i + 4);
    }
    lastEmpty = n == 0;
    m = nxGetCardinal(b.data() + nxhmNext);
  }
  if (lastEmpty) w.Problem("the last management block is empty");
  for (TnxBlockNumber blk : aDataBlocks) {
    if (!w.Claim(blk, "heap data block") || !w.Read(blk, b)) continue;
    if (!nxHasSignature(b.data(), "NXHD") || nxGetCardinal(b.data() + nxbhThisBlock) != blk ||
        !bh.CheckBlockLayout(b.data())) {
      w.Problem(Format("block %d is not a heap data block", blk));
      continue;
    }
    std::uint16_t free = bh.GetFreespace(b.data());
    if (bh.GetSegmentCount(b.data()) == 0) w.Problem(Format("data block %d holds no segment", blk));
    auto it = listed.find(blk);
    if (it != listed.end()) {
      if (it->second > free) w.Problem(Format("block %d is listed with %d free bytes but has %d", blk, it->second, free));
      if (it->second < 40) w.Problem(Format("block %d is listed with less than 40 bytes free", blk));
    }
    if (aCheckBlock) aCheckBlock(blk, b, bh);
  }
  for (const auto& [blk, free] : listed)
    if (!aDataBlocks.count(blk)) w.Problem(Format("listed block %d is not a data block of the heap", blk));
}

}  // namespace korvi::test
