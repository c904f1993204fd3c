#include "engine/storage/tests/BlobKit.h"

#include <cstring>
#include <stdexcept>

namespace korvi::test {

std::vector<std::uint8_t> Bytes(std::size_t aCount, std::uint32_t aSeed) {
  std::vector<std::uint8_t> v(aCount);
  std::uint32_t x = aSeed * 2654435761u + 12345u;
  for (std::size_t i = 0; i < aCount; ++i) {
    x = x * 1103515245u + 12345u;
    v[i] = static_cast<std::uint8_t>(x >> 16);
  }
  return v;
}

TnxErrorCode CodeOf(const std::function<void()>& aAction) {
  try {
    aAction();
  } catch (const EnxBaseException& e) {
    return e.ErrorCode();
  }
  return 0;
}

TBlobTable::TBlobTable(const std::string& aEngineName, TnxBlockSize aBlockSize)
    : EngineName(aEngineName), BlockSize(aBlockSize) {
  nxSetThreadTimeout(0, true);
  Db = std::make_unique<TTestDatabase>(Folder.Path);
  Dict = std::make_unique<TnxDataDictionary>();
  TnxBaseBlobDescriptor* bd = Dict->AddBlobDescriptor();
  bd->SetBlobEngine(aEngineName);
  if (auto* hb = dynamic_cast<TnxHeapBlobDescriptor*>(bd)) {
    TnxBaseHeapDescriptor* hd = hb->AddHeapDescriptor();
    hd->AddBlockHeapDescriptor();
  }
  Table = std::make_unique<TTestTable>(*Db, "t.nx1");
  TTableOptions o;
  o.BlockSize = aBlockSize;
  Table->Create(o);
  auto t = Db->Begin(false);
  Engine = TnxBaseBlobEngine::CreateEngine(Dict->BlobDescriptor(), Files(), t.get());
  t->Commit();
}

TBlobTable::~TBlobTable() {
  Engine.reset();
  Table.reset();
  Db.reset();
}

void TBlobTable::Reopen() {
  Engine.reset();
  Table->Close();
  if (Table->Open() != 0) throw std::runtime_error("the table does not open again");
  Engine = TnxBaseBlobEngine::CreateEngine(Dict->BlobDescriptor(), Files(), nullptr);
}

void TBlobTable::Patch(TnxBlockNumber aBlock, std::uint32_t aOffset, const std::vector<std::uint8_t>& aBytes) {
  Engine.reset();
  Table->Close();
  int fd = ::open(Path().c_str(), O_RDWR);
  if (fd < 0) throw std::runtime_error("cannot patch");
  ssize_t n = ::pwrite(fd, aBytes.data(), aBytes.size(), off_t(aBlock) * BlockBytes() + aOffset);
  ::close(fd);
  if (n != ssize_t(aBytes.size())) throw std::runtime_error("cannot patch");
  if (Table->Open() != 0) throw std::runtime_error("the table does not open again");
  Engine = TnxBaseBlobEngine::CreateEngine(Dict->BlobDescriptor(), Files(), nullptr);
}

TStructureReport TBlobTable::Check(const TStructureOwners& aOwners) {
  Engine.reset();
  Table->Close();
  TStructureReport rep = CheckTableStructure(Path(), {}, aOwners);
  if (Table->Open() != 0) throw std::runtime_error("the table does not open again");
  Engine = TnxBaseBlobEngine::CreateEngine(Dict->BlobDescriptor(), Files(), nullptr);
  return rep;
}

TnxBlockNumber TBlobTable::FindBlock(const char* aSignature) {
  int fd = ::open(Path().c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot read");
  std::uint32_t used = static_cast<std::uint32_t>(::lseek(fd, 0, SEEK_END) / BlockBytes());
  ::close(fd);
  for (TnxBlockNumber n = 1; n < used; ++n)
    if (nxHasSignature(RawBlock(n).data(), aSignature)) return n;
  return 0;
}

std::vector<std::uint8_t> TBlobTable::RawBlock(TnxBlockNumber aBlock) {
  std::vector<std::uint8_t> b(BlockBytes());
  int fd = ::open(Path().c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot read");
  ssize_t n = ::pread(fd, b.data(), b.size(), off_t(aBlock) * BlockBytes());
  ::close(fd);
  if (n != ssize_t(b.size())) throw std::runtime_error("cannot read");
  return b;
}

std::int64_t TBlobTable::Add(TnxBaseTransaction* aTrans) {
  std::int64_t nr = 0;
  Engine->AddBlob(aTrans, nr);
  return nr;
}

std::uint32_t TBlobTable::Length(TnxBaseTransaction* aTrans, std::int64_t aNr) {
  std::uint32_t len = 0;
  TnxErrorCode c = Engine->GetBlobLength(aTrans, aNr, nullptr, len);
  if (c != 0) throw EnxBaseException(c);
  return len;
}

std::vector<std::uint8_t> TBlobTable::Read(TnxBaseTransaction* aTrans, std::int64_t aNr, std::uint32_t aOffset,
                                           std::uint32_t aLen) {
  TnxMemoryStream ms;
  TnxErrorCode c = Engine->Read(aTrans, aNr, aOffset, aLen, nullptr, ms);
  if (c != 0) throw EnxBaseException(c);
  return std::vector<std::uint8_t>(ms.Memory(), ms.Memory() + ms.Size());
}

std::vector<std::uint8_t> TBlobTable::ReadWithLength(TnxBaseTransaction* aTrans, std::int64_t aNr,
                                                     std::uint32_t& aLength, const TnxBlobLinkGetLength& aLengthMethod,
                                                     const TnxBlobLinkRead& aReadMethod) {
  static constexpr char kBefore[] = "before";
  TnxMemoryStream ms;
  ms.WriteBuffer(kBefore, 6);
  aLength = 12345;
  TnxErrorCode c = Engine->ReadWithLength(aTrans, aNr, aLengthMethod, aReadMethod, ms, aLength);
  if (c != 0) throw EnxBaseException(c);
  if (ms.Size() < 6 || std::memcmp(ms.Memory(), kBefore, 6) != 0 || ms.Position() != ms.Size())
    throw EnxBaseException(DBIERR_READERR, std::string("the bytes before the BLOB were touched"));
  return std::vector<std::uint8_t>(ms.Memory() + 6, ms.Memory() + ms.Size());
}

void TBlobTable::Write(TnxBaseTransaction* aTrans, std::int64_t aNr, std::uint32_t aOffset,
                       const std::vector<std::uint8_t>& aBytes) {
  Engine->Write(aTrans, aNr, aOffset, static_cast<std::uint32_t>(aBytes.size()), aBytes.data());
}

TStructureOwners SimpleBlobOwners(const std::vector<std::int64_t>& aBlobs) {
  return [aBlobs](const TStructureWalk& w) {
    const std::uint32_t cap = w.UsableSize - nxsbData;
    std::vector<std::uint8_t> b;
    for (std::int64_t nr : aBlobs) {
      TnxBlockNumber n = static_cast<TnxBlockNumber>(nr);
      std::uint64_t held = 0;
      std::uint32_t length = 0;
      std::uint8_t kind = 0;
      for (std::uint32_t steps = 0; n != nxNoBlock; ++steps) {
        std::string what = Format("BLOB %d", static_cast<long long>(nr));
        if (steps > w.UsedBlocks || !w.Claim(n, what) || !w.Read(n, b)) break;
        if (!nxHasSignature(b.data(), "NXBH") || nxGetCardinal(b.data() + nxbhThisBlock) != n) {
          w.Problem(Format("block %d of %s is not a BLOB block", n, what));
          break;
        }
        if (steps == 0) {
          kind = b[nxsbKind];
          length = nxGetCardinal(b.data() + nxsbLength);
        }
        std::uint32_t h = nxGetWord(b.data() + nxsbHeld);
        TnxBlockNumber next = nxGetCardinal(b.data() + nxsbNext);
        if (h > cap || (next != nxNoBlock && h != cap)) w.Problem(Format("block %d of %s holds %d bytes", n, what, h));
        held += h;
        n = next;
      }
      if (kind == nxsbkBlob && held != length)
        w.Problem(
            Format("BLOB %d holds %d bytes but says %d", static_cast<long long>(nr), std::uint32_t(held), length));
    }
  };
}

TStructureOwners SegmentedBlobOwners(const std::vector<std::int64_t>& aBlobs, const std::string& aSection) {
  return [aBlobs, aSection](const TStructureWalk& w) {
    const std::uint32_t u = w.UsableSize;
    std::map<TnxBlockNumber, std::vector<std::uint8_t>> blocks;  // claimed heap data blocks
    std::map<TnxBlockNumber, std::set<std::uint32_t>> used;      // segments reached per block
    auto dataBlock = [&](TnxBlockNumber n, const std::string& what) -> const std::vector<std::uint8_t>* {
      auto it = blocks.find(n);
      if (it != blocks.end()) return &it->second;
      std::vector<std::uint8_t> b;
      if (!w.Claim(n, what) || !w.Read(n, b)) return nullptr;
      if (!nxHasSignature(b.data(), "NXHD") || nxGetCardinal(b.data() + nxbhThisBlock) != n) {
        w.Problem(Format("block %d (%s) is not a heap data block", n, what));
        return nullptr;
      }
      return &(blocks[n] = std::move(b));
    };
    // A segment from the block heap layout: directory slots at the block's end.
    auto segment = [&](std::int64_t ref, std::vector<std::uint8_t>& out) -> bool {
      TnxBlockNumber n = nxHeapRefBlock(ref);
      std::uint32_t k = nxHeapRefSegment(ref);
      const std::vector<std::uint8_t>* b = dataBlock(n, "heap data");
      if (!b) return false;
      std::uint32_t slots = nxGetWord(b->data() + u - 2);
      if (k == 0 || k > slots) {
        w.Problem(Format("segment %d of block %d does not exist", k, n));
        return false;
      }
      std::uint32_t slot = nxGetWord(b->data() + u - 6 - 2 * k);
      if ((slot & 3) != 0 || slot + 2 > u) {
        w.Problem(Format("segment %d of block %d is not live", k, n));
        return false;
      }
      std::uint32_t len = nxGetWord(b->data() + slot);
      if (slot + 2 + len > u) {
        w.Problem(Format("segment %d of block %d runs out of its block", k, n));
        return false;
      }
      if (!used[n].insert(k).second) w.Problem(Format("segment %d of block %d is used twice", k, n));
      out.assign(b->begin() + slot + 2, b->begin() + slot + 2 + len);
      return true;
    };
    std::function<void(std::int64_t, std::uint32_t, std::uint32_t, int)> tree =
        [&](std::int64_t ref, std::uint32_t start, std::uint32_t end, int depth) {
          std::vector<std::uint8_t> seg;
          if (depth > nxbsMaxDepth || !segment(ref, seg) || seg.empty()) return;
          if (seg[0] == nxbskData) {
            if (seg.size() - 1 != end - start)
              w.Problem(Format("data segment %d holds the wrong count", static_cast<long long>(ref)));
            return;
          }
          if (seg[0] != nxbskIndex || (seg.size() - 1) % 12 != 0 || seg.size() < 13) {
            w.Problem(Format("segment %d is not a tree node", static_cast<long long>(ref)));
            return;
          }
          std::uint32_t prev = start;
          for (std::size_t i = 0; i + 12 < seg.size(); i += 12) {
            const std::uint8_t* p = seg.data() + 1 + i;
            std::uint32_t e = nxGetCardinal(p + 8);
            if (e <= prev) w.Problem(Format("index segment %d is out of order", static_cast<long long>(ref)));
            tree(nxMakeHeapRef(nxGetCardinal(p + 4), nxGetCardinal(p)), prev, e, depth + 1);
            prev = e;
          }
          if (prev != end) w.Problem(Format("index segment %d does not end at %d", static_cast<long long>(ref), end));
        };
    for (std::int64_t nr : aBlobs) {
      std::vector<std::uint8_t> root;
      if (!segment(nr, root) || root.empty()) continue;
      if (root[0] == nxbskIndex && root.size() >= 13 && (root.size() - 1) % 12 == 0) {
        std::uint32_t prev = 0;
        for (std::size_t i = 0; i + 12 < root.size(); i += 12) {
          const std::uint8_t* p = root.data() + 1 + i;
          std::uint32_t e = nxGetCardinal(p + 8);
          tree(nxMakeHeapRef(nxGetCardinal(p + 4), nxGetCardinal(p)), prev, e, 1);
          prev = e;
        }
      } else if (root[0] > nxbskLinkWide || (root[0] == nxbskShort && (root.size() < 13 || root[12] > 11))) {
        w.Problem(Format("BLOB %d has a damaged root", static_cast<long long>(nr)));
      }
    }
    // The directory of the heap: management blocks and the data blocks they list.
    auto sec = w.Sections.find(aSection);
    if (sec == w.Sections.end()) {
      w.Problem("the BLOB section is missing");
      return;
    }
    TnxBlockNumber m = nxGetCardinal(w.Header + sec->second);
    std::vector<std::uint8_t> b;
    for (std::uint32_t steps = 0; m != 0; ++steps) {
      if (steps > w.UsedBlocks || !w.Claim(m, "heap management") || !w.Read(m, b)) break;
      if (!nxHasSignature(b.data(), "NXHM") || nxGetCardinal(b.data() + nxbhThisBlock) != m) {
        w.Problem(Format("block %d is not a heap management block", m));
        break;
      }
      std::uint32_t count = nxGetWord(b.data() + nxhmCount);
      if (nxhmEntries + nxhmEntrySize * count > u) {
        w.Problem(Format("heap management block %d lists too many blocks", m));
        break;
      }
      for (std::uint32_t i = 0; i < count; ++i) {
        TnxBlockNumber d = nxGetCardinal(b.data() + nxhmEntries + nxhmEntrySize * i);
        dataBlock(d, "heap data (listed)");
      }
      m = nxGetCardinal(b.data() + nxhmNext);
    }
    // Every live segment of a heap data block belongs to a BLOB.
    for (const auto& [n, blk] : blocks) {
      std::uint32_t slots = nxGetWord(blk.data() + u - 2), live = 0;
      for (std::uint32_t k = 1; k <= slots && u >= 6 + 2 * k; ++k)
        if ((nxGetWord(blk.data() + u - 6 - 2 * k) & 3) == 0) ++live;
      if (live != used[n].size())
        w.Problem(Format("heap data block %d holds %d segments, %d of them in BLOBs", n, live,
                         std::uint32_t(used[n].size())));
    }
  };
}

}  // namespace korvi::test
