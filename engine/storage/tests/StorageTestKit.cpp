#include "engine/storage/tests/StorageTestKit.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/storage/nxseBTreeIndexEngine.h"
#include "engine/storage/nxseStaticRecordEngine.h"

namespace korvi::test {

TTempFolder::TTempFolder() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "korvi-storage-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  Path = buf.data();
}

TTempFolder::~TTempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(Path, ec);
}

void TTestTransaction::Commit() {
  if (TnxErrorCode c = CheckState()) throw EnxServerException(c);
  if (Nested()) {
    if (!TransLevel()->StopNested()) return;
    btBufferManager->CommitTransaction(this, nullptr, false);
    FreeLevel();
    if (!Nested() && btWriteThroughCommit) {
      btWriteThroughCommit = false;
      btBufferManager->CommitTransaction(this, nullptr, true);
    }
    return;
  }
  // A fail-safe commit goes as the server's does when it can: a group of one, whose after images
  // go into the folder's appended journal and whose one sync is that journal's. The ordinary way
  // (journal, table files and the journal's end each synced) stays for the rest, and for a
  // database that asks for it.
  if (FGroupCommits && Journal() && btBufferManager->ReadyForGroupCommit(this)) {
    TnxGroupCommitTicket ticket;
    btBufferManager->JoinGroupCommit(this, ticket);
    btBufferManager->AwaitGroupCommit(ticket);
    FreeLevel();
    return;
  }
  TnxFlushList list;
  btBufferManager->CommitTransaction(this, &list, false);
  list.Flush(false);
  FreeLevel();
}

void TTestTransaction::Rollback() {
  if (Nested() && !TransLevel()->StopNested()) {
    TransLevel()->MarkCorrupted();
    return;
  }
  btBufferManager->RollbackTransaction(this);
  FreeLevel();
}

TTestDatabase::TTestDatabase(const std::string& aFolder, bool aRecover) : Folder(aFolder), BufMgr(aFolder) {
  if (aRecover) nxJournalEngineClass()->Check("test", aFolder);
}

std::unique_ptr<TTestTransaction> TTestDatabase::Begin(bool aFailSafe, bool aSnapshot) {
  auto t = std::make_unique<TTestTransaction>(BufMgr, nullptr, aSnapshot);
  t->SetGroupCommits(GroupCommits);
  if (aFailSafe)
    t->SetJournal(nxJournalEngineClass()->Create(nxJoinPath(Folder, std::to_string(++JournalNumber) + "." +
                                                                        nxJournalExtension)));
  return t;
}

void TTestTable::Create(const TTableOptions& aOptions) {
  Options = aOptions;
  File = TnxBaseFile::Alloc(true, Db.Path(Name), &Db.BufMgr);
  File->SetAttributes(aOptions.Attributes);
  File->SetEncryptionEngineName(aOptions.EncryptionEngine);
  File->SetStreamEngineName("nx1xDefault");
  File->SetInitialSize(aOptions.InitialSize);
  File->SetGrowSize(aOptions.GrowSize);
  File->OpenFile(omReadWrite, aOptions.Share, true, true);
  File->SetBlockSize(aOptions.BlockSize);
  File->SetVersion(nxNewTableFileVersion);
  auto t = Db.Begin(false);
  TnxErrorCode code = File->AddHeader(t.get(), aOptions.Passwords, "NX!2");
  if (code != 0) {
    t->Rollback();
    Db.BufMgr.RemoveFile(File.get());
    File->CloseFile();
    File.reset();
    throw EnxServerException(code);
  }
  Main = std::make_unique<TnxBlockAccess>(File.get(), nullptr, Name, 0);
  Streams = TnxBaseStreamEngine::CreateEngine(static_cast<TnxBaseStreamDescriptor*>(nullptr), Main.get(), t.get());
  AutoInc = std::make_unique<TnxSimpleAutoIncEngine>(nullptr, Main.get(), File->Version(), t.get());
  t->Commit();
}

TnxErrorCode TTestTable::Open(const TTableOptions& aOptions) {
  Options = aOptions;
  File = TnxBaseFile::Alloc(true, Db.Path(Name), &Db.BufMgr);
  File->OpenFile(aOptions.Mode, aOptions.Share, true, false);
  TnxReleaseMethod rel;
  PnxBlock b = nullptr;
  bool ro = false;
  TnxErrorCode code;
  try {
    code = Db.BufMgr.AddFile(File.get(), nullptr, aOptions.Passwords, false, rel, b, ro);
  } catch (...) {
    Db.BufMgr.RemoveFile(File.get());
    File->CloseFile();
    File.reset();
    throw;
  }
  rel(b);
  ReadOnly = ro;
  if (code != 0) {
    Db.BufMgr.RemoveFile(File.get());
    File->CloseFile();
    File.reset();
    return code;
  }
  Main = std::make_unique<TnxBlockAccess>(File.get(), nullptr, Name, 0);
  Streams = TnxBaseStreamEngine::CreateEngine(static_cast<TnxBaseStreamDescriptor*>(nullptr), Main.get(), nullptr);
  AutoInc = std::make_unique<TnxSimpleAutoIncEngine>(nullptr, Main.get(), File->Version(), nullptr);
  return 0;
}

void TTestTable::Close() {
  AutoInc.reset();
  Streams.reset();
  Main.reset();
  if (File) {
    Db.BufMgr.RemoveFile(File.get());
    if (File->FileIsOpen()) File->CloseFile();
    File.reset();
  }
}

std::string TTestTable::ReadText(TnxBaseTransaction* aTrans, const std::string& aStream, bool* aFound) {
  TnxMemoryStream ms;
  TnxErrorCode c = Streams->ReadNamedStream(aTrans, aStream, ms);
  if (aFound) *aFound = c == 0;
  if (c != 0) return std::string();
  return std::string(reinterpret_cast<const char*>(ms.Memory()), static_cast<std::size_t>(ms.Size()));
}

void TTestTable::WriteText(TnxBaseTransaction* aTrans, const std::string& aStream, const std::string& aText) {
  TnxMemoryStream ms;
  if (!aText.empty()) ms.WriteBuffer(aText.data(), static_cast<std::int64_t>(aText.size()));
  if (TnxErrorCode c = Streams->WriteNamedStream(aTrans, aStream, ms)) throw EnxServerException(c);
}

std::string TStructureReport::Text() const {
  std::string s;
  for (const std::string& p : Problems) s += p + "\n";
  return s;
}

TBlockCensus CensusTableFile(const std::string& aPath, const TnxUnicodeStrings& aPasswords) {
  TBlockCensus c;
  std::unique_ptr<TnxBaseFile> f;
  try {
    f = TnxBaseFile::Alloc(true, aPath, nullptr);
    f->OpenFile(omReadOnly, smShareRead, false, false);
    bool ro = false;
    if (TnxErrorCode code = f->ReadHeader(aPasswords, ro)) {
      c.Problems.push_back(Format("the header is refused with %d", code));
      return c;
    }
  } catch (const std::exception& e) {
    c.Problems.push_back(std::string("the file cannot be opened: ") + e.what());
    return c;
  }
  c.BlockSize = f->BlockSizeBytes();
  c.UsableSize = f->UsableBlockBytes();
  c.FileBytes = f->FileSize();
  std::vector<std::uint8_t> b(c.BlockSize);
  std::vector<std::uint8_t> cookie;
  auto read = [&](TnxBlockNumber n) {
    try {
      f->ReadDecryptFileExactAt(std::int64_t(n) * c.BlockSize, c.BlockSize, b.data(), cookie);
      return true;
    } catch (const std::exception& e) {
      c.Problems.push_back(Format("block %d cannot be read: %s", n, std::string(e.what())));
      return false;
    }
  };
  if (!read(0)) return c;
  c.UsedBlocks = nxGetCardinal(b.data() + nxfhUsedBlocks);
  // Free blocks keep what they held: they are known by the header's free cache and the chain of
  // free-block maps, not by their bytes.
  std::set<TnxBlockNumber> free;
  const std::uint32_t cached = std::min(nxGetCardinal(b.data() + nxfhFreeCount), nxFreeCacheSize);
  for (std::uint32_t i = 0; i < cached; ++i) free.insert(nxGetCardinal(b.data() + nxfhFreeCache + 4 * i));
  for (TnxBlockNumber m = nxGetCardinal(b.data() + nxfhFreeChain), steps = 0; m != nxNoBlock && steps < c.UsedBlocks;
       ++steps) {
    if (!read(m) || !nxHasSignature(b.data(), "FBMH")) break;
    const std::uint32_t n = std::min(nxGetCardinal(b.data() + nxfbmCount), (c.UsableSize - nxfbmEntries) / 4);
    for (std::uint32_t i = 0; i < n; ++i) free.insert(nxGetCardinal(b.data() + nxfbmEntries + 4 * i));
    m = nxGetCardinal(b.data() + nxfbmNext);
  }
  for (TnxBlockNumber n = 0; n < c.UsedBlocks; ++n) {
    if (free.count(n)) {
      ++c.Kinds["free"].Blocks;
      continue;
    }
    if (!read(n)) continue;
    const std::uint8_t* p = b.data();
    // A block of no kind the census knows is named by its signature's letters.
    std::string kind = "other " + nxSignatureText(p);
    std::uint64_t entries = 0;
    if (nxHasSignature(p, "NX!2") || nxHasSignature(p, "NX!1")) kind = "header";
    else if (nxHasSignature(p, "CHOF")) kind = "header overflow";
    else if (nxHasSignature(p, "FBMH")) kind = "free-block map";
    else if (nxHasSignature(p, "DEAD")) kind = "free";
    else if (nxHasSignature(p, "NXSH")) kind = "stream";
    else if (nxHasSignature(p, "NXBH")) kind = "blob";
    else if (nxHasSignature(p, "NXHD") || nxHasSignature(p, "NXHM")) kind = "heap";
    else if (nxHasSignature(p, "NXDH")) {
      kind = "data";
      entries = nxGetWord(p + nxdbLiveCount);
    } else if (nxHasSignature(p, "NXIH")) {
      const char* what = p[nxinNodeKind] == nxnkLeaf ? "leaf" : p[nxinNodeKind] == nxnkInternal ? "inner" : "header";
      kind = Format("index %d %s", static_cast<std::int32_t>(p[nxinIndexNumber]), std::string(what));
      if (p[nxinNodeKind] != nxnkHeader) entries = nxGetWord(p + nxinSlotCount);
    }
    TBlockCensus::TKind& k = c.Kinds[kind];
    ++k.Blocks;
    k.Entries += entries;
  }
  return c;
}

std::string TBlockCensus::Text() const {
  char line[256];
  std::snprintf(line, sizeof line, "%u blocks of %u bytes (%u usable), %lld bytes in the file\n", UsedBlocks, BlockSize,
                UsableSize, static_cast<long long>(FileBytes));
  std::string r = line;
  for (const auto& [name, k] : Kinds) {
    const double bytes = double(k.Blocks) * BlockSize;
    std::snprintf(line, sizeof line, "  %-22s %8u blocks %12.0f bytes", name.c_str(), k.Blocks, bytes);
    r += line;
    if (k.Entries) {
      std::snprintf(line, sizeof line, " %10llu entries %7.2f bytes each, %.1f a block",
                    static_cast<unsigned long long>(k.Entries), bytes / double(k.Entries), double(k.Entries) / k.Blocks);
      r += line;
    }
    r += "\n";
  }
  for (const std::string& p : Problems) r += "  problem: " + p + "\n";
  return r;
}

TStructureReport CheckTableStructure(const std::string& aPath, const TnxUnicodeStrings& aPasswords,
                                     const TStructureOwners& aOwners) {
  TStructureReport rep;
  auto problem = [&](const std::string& s) { rep.Problems.push_back(s); };
  std::unique_ptr<TnxBaseFile> f;
  try {
    f = TnxBaseFile::Alloc(true, aPath, nullptr);
    f->OpenFile(omReadOnly, smShareRead, false, false);
    bool ro = false;
    TnxErrorCode code = f->ReadHeader(aPasswords, ro);
    if (code != 0) {
      problem(Format("the header is refused with %d", code));
      return rep;
    }
  } catch (const std::exception& e) {
    problem(std::string("the file cannot be opened: ") + e.what());
    return rep;
  }
  const std::uint32_t bs = f->BlockSizeBytes();
  const std::uint32_t u = f->UsableBlockBytes();
  // Every block is read (and decoded) once.
  std::map<TnxBlockNumber, std::vector<std::uint8_t>> cache;
  auto readBlock = [&](TnxBlockNumber n, std::vector<std::uint8_t>& aOut) -> bool {
    auto it = cache.find(n);
    if (it != cache.end()) {
      if (it->second.empty()) return false;
      aOut = it->second;
      return true;
    }
    aOut.resize(bs);
    std::vector<std::uint8_t> cookie;
    try {
      f->ReadDecryptFileExactAt(std::int64_t(n) * bs, bs, aOut.data(), cookie);
      cache[n] = aOut;
      return true;
    } catch (const std::exception& e) {
      cache[n].clear();
      problem(Format("block %d cannot be read: %s", n, std::string(e.what())));
      return false;
    }
  };
  std::vector<std::uint8_t> h;
  if (!readBlock(0, h)) return rep;
  const std::uint8_t* hp = h.data();
  if (!nxHasSignature(hp, "NX!2")) problem("block 0 is not a format 2 header");
  std::uint32_t used = nxGetCardinal(hp + nxfhUsedBlocks);
  rep.UsedBlocks = used;
  if (used < 1) {
    problem("the header counts no blocks");
    return rep;
  }
  if (f->FileSize() < std::int64_t(used) * bs) problem("the file is shorter than its block count");
  // owner[n]: what block n is.
  std::vector<std::string> owner(used);
  owner[0] = "header";
  auto claim = [&](TnxBlockNumber n, const std::string& what) -> bool {
    if (n == 0 || n >= used) {
      problem(Format("%s names block %d, which is not a block of the file", what, n));
      return false;
    }
    if (!owner[n].empty()) {
      problem(Format("block %d is both %s and %s", n, owner[n], what));
      return false;
    }
    owner[n] = what;
    return true;
  };
  // Free cache
  std::uint32_t freeCount = nxGetCardinal(hp + nxfhFreeCount);
  if (freeCount > nxFreeCacheSize) problem("the free cache count is out of range");
  for (std::uint32_t i = 0; i < std::min(freeCount, nxFreeCacheSize); ++i)
    if (claim(nxGetCardinal(hp + nxfhFreeCache + 4 * i), "free (cache)")) rep.FreeBlocks++;
  // Free block maps
  std::vector<std::uint8_t> b;
  TnxBlockNumber m = nxGetCardinal(hp + nxfhFreeChain);
  std::uint32_t steps = 0;
  while (m != nxNoBlock) {
    if (++steps > used) {
      problem("the free block map chain does not end");
      break;
    }
    if (!claim(m, "free block map")) break;
    rep.MapBlocks++;
    if (!readBlock(m, b)) break;
    if (!nxHasSignature(b.data(), "FBMH") || nxGetCardinal(b.data() + nxbhThisBlock) != m ||
        static_cast<std::int32_t>(nxGetCardinal(b.data() + u)) != nxFreeBlockMapOwner)
      problem(Format("free block map %d is not one", m));
    std::uint32_t cap = nxGetCardinal(b.data() + nxfbmCapacity), cnt = nxGetCardinal(b.data() + nxfbmCount);
    if (cap != (u - nxfbmEntries) / 4 || cnt > cap) {
      problem(Format("free block map %d has a wrong capacity or count", m));
      break;
    }
    for (std::uint32_t i = 0; i < cnt; ++i)
      if (claim(nxGetCardinal(b.data() + nxfbmEntries + 4 * i), "free (map)")) rep.FreeBlocks++;
    m = nxGetCardinal(b.data() + nxfbmNext);
  }
  // Sections
  std::map<std::string, std::uint16_t> sections;
  {
    std::uint16_t limit = nxGetWord(hp + nxfhSectionLimit);
    std::uint32_t pos = nxfhDirectory;
    std::uint16_t last = limit;
    while (pos < last && hp[pos] != 0) {
      std::uint8_t len = hp[pos];
      if (pos + 3u + len > last) {
        problem("the section directory runs into its sections");
        break;
      }
      std::string name(reinterpret_cast<const char*>(hp + pos + 1), len);
      std::uint16_t off = nxGetWord(hp + pos + 1 + len);
      if (off >= last || off < pos + 3u + len) {
        problem("section " + name + " lies outside the header");
        break;
      }
      sections[name] = off;
      last = off;
      pos += 3u + len;
    }
    if (pos >= last && last != limit) problem("the section directory has no end");
  }
  // Sub-headers
  if (sections.count(nxSubHeadersSection)) {
    const std::uint8_t* s = hp + sections[nxSubHeadersSection];
    std::uint8_t pairs = s[252];
    std::int32_t lastId = 0;
    auto subHeader = [&](std::int32_t id, TnxBlockNumber blk) {
      if (id <= lastId) problem("the sub-header list is out of order");
      lastId = id;
      if (!claim(blk, Format("sub-header of engine %d", id))) return;
      rep.HeaderBlocks++;
      if (readBlock(blk, b) && (!nxHasSignature(b.data(), "NX!2") ||
                                static_cast<std::int32_t>(nxGetCardinal(b.data() + u)) != id))
        problem(Format("sub-header %d of engine %d is not one", blk, id));
    };
    if (pairs > nxSubHeadersPairs) problem("the sub-header list is too long");
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(pairs, nxSubHeadersPairs); ++i)
      subHeader(static_cast<std::int32_t>(nxGetCardinal(s + 8 * i)), nxGetCardinal(s + 8 * i + 4));
    TnxBlockNumber ov = nxGetCardinal(s + 248);
    steps = 0;
    while (ov != 0) {
      if (++steps > used || !claim(ov, "sub-header overflow")) break;
      rep.HeaderBlocks++;
      if (!readBlock(ov, b)) break;
      std::vector<std::uint8_t> o = b;
      if (!nxHasSignature(o.data(), "CHOF")) problem(Format("overflow block %d is not one", ov));
      std::uint16_t n = nxGetWord(o.data() + nxchofCount);
      if (n > (u - nxchofPairs) / 8) {
        problem("an overflow block holds too many pairs");
        break;
      }
      for (std::uint32_t i = 0; i < n; ++i)
        subHeader(static_cast<std::int32_t>(nxGetCardinal(o.data() + nxchofPairs + 8 * i)),
                  nxGetCardinal(o.data() + nxchofPairs + 8 * i + 4));
      ov = nxGetCardinal(o.data() + nxchofNext);
    }
  }
  // Streams
  auto readStream = [&](TnxBlockNumber first, const std::string& what, std::string& aData) -> bool {
    std::vector<std::uint8_t> sb;
    if (!claim(first, what) || !readBlock(first, sb)) return false;
    rep.StreamBlocks++;
    std::uint32_t length = nxGetCardinal(sb.data() + nxshLength);
    std::uint32_t room = u - nxshData;
    aData.clear();
    TnxBlockNumber cur = first;
    std::uint32_t n = 0;
    while (true) {
      if (!nxHasSignature(sb.data(), "NXSH") || nxGetCardinal(sb.data() + nxbhThisBlock) != cur ||
          nxGetCardinal(sb.data() + nxshFirst) != first) {
        problem(Format("block %d of %s is not a block of that stream", cur, what));
        return false;
      }
      std::uint32_t take = std::min(room, length - std::uint32_t(aData.size()));
      aData.append(reinterpret_cast<const char*>(sb.data() + nxshData), take);
      TnxBlockNumber next = nxGetCardinal(sb.data() + nxshNext);
      if (next == nxNoBlock) break;
      if (++n > used || !claim(next, what) || !readBlock(next, sb)) return false;
      rep.StreamBlocks++;
      cur = next;
    }
    if (aData.size() != length) {
      problem(Format("%s holds %d of its %d bytes", what, std::uint32_t(aData.size()), length));
      return false;
    }
    return true;
  };
  if (sections.count("Stream")) {
    const std::uint8_t* s = hp + sections["Stream"];
    std::string data;
    if (TnxBlockNumber d = nxGetCardinal(s); d != 0 && readStream(d, "stream DICT", data)) rep.Streams["DICT"] = data;
    if (TnxBlockNumber mp = nxGetCardinal(s + 4); mp != 0 && readStream(mp, "stream map", data)) {
      const std::uint8_t* p = reinterpret_cast<const std::uint8_t*>(data.data());
      std::size_t pos = 4;
      std::uint32_t count = data.size() >= 4 ? nxGetCardinal(p) : 0;
      if (data.size() < 4) problem("the stream map is too short");
      std::string prev;
      for (std::uint32_t i = 0; i < count; ++i) {
        if (pos >= data.size() || pos + 1 + p[pos] + 4 > data.size()) {
          problem("the stream map is cut short");
          break;
        }
        std::uint8_t len = p[pos];
        std::string name(data.data() + pos + 1, len);
        TnxBlockNumber nr = nxGetCardinal(p + pos + 1 + len);
        if (i > 0 && nxCompareUtf16Order(prev, name, true) >= 0) problem("the stream map is not sorted");
        prev = name;
        std::string content;
        if (readStream(nr, "stream " + name, content)) rep.Streams[name] = content;
        pos += 1 + len + 4;
      }
      if (pos != data.size()) problem("the stream map has bytes after its last name");
    }
  }
  if (sections.count("AutoInc")) rep.AutoInc = nxGetCardinal(hp + sections["AutoInc"]);
  if (aOwners) {
    TStructureWalk w;
    w.BlockSize = bs;
    w.UsableSize = u;
    w.UsedBlocks = used;
    for (const auto& [name, ofs] : sections) w.Sections[name] = ofs;
    w.Header = hp;
    w.Read = readBlock;
    w.Claim = claim;
    w.Problem = problem;
    aOwners(w);
  }
  // Every block accounted for, and each passes the checks made before blocks are written.
  for (TnxBlockNumber n = 1; n < used; ++n) {
    if (owner[n].empty()) problem(Format("block %d belongs to nothing", n));
    if (!readBlock(n, b)) continue;
    try {
      f->HeaderAccessFactory()->ValidateBlock(b.data(), n);
    } catch (const std::exception& e) {
      if (owner[n].rfind("free", 0) != 0) problem(Format("block %d: %s", n, std::string(e.what())));
    }
  }
  try {
    f->HeaderAccessFactory()->ValidateBlock(h.data(), 0);
  } catch (const std::exception& e) {
    problem(std::string("block 0: ") + e.what());
  }
  f->CloseFile();
  return rep;
}

std::vector<std::string> JournalFiles(const std::string& aFolder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(aFolder, ec))
    if (e.path().extension() == std::string(".") + nxJournalExtension) out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Where the block records of a complete journal lie, as recovery reads them: behind the header up
// to the size it gives, or for a journal of appended groups each segment that is whole and
// matches its hash, from the first up to the first that does not.
std::vector<std::pair<std::size_t, std::size_t>> JournalRecordRanges(const std::vector<std::uint8_t>& j) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  if (j.size() < nxJournalCheckedHeaderSize) return out;
  if ((nxGetCardinal(j.data() + 8) & nxJournalAppended) == 0) {
    const std::size_t end = nxJournalCheckedHeaderSize + static_cast<std::size_t>(nxGetInt64(j.data() + 12));
    out.emplace_back(nxJournalCheckedHeaderSize, std::min(end, j.size()));
    return out;
  }
  const std::uint64_t epoch = static_cast<std::uint64_t>(nxGetInt64(j.data() + 12));
  std::size_t pos = nxJournalCheckedHeaderSize;
  for (std::uint32_t ordinal = 1; pos + nxJournalSegmentHeaderSize <= j.size(); ++ordinal) {
    const std::uint8_t* s = j.data() + pos;
    const std::int64_t bytes = nxGetInt64(s + 8);
    const std::size_t start = pos + nxJournalSegmentHeaderSize;
    if (std::memcmp(s, "NXJS", 4) != 0 || nxGetCardinal(s + 4) != ordinal || bytes < 0 ||
        std::size_t(bytes) > j.size() - start)
      break;
    std::uint8_t bound[12];
    nxPutInt64(bound, static_cast<std::int64_t>(epoch));
    nxPutCardinal(bound + 8, ordinal);
    TnxJournalHash h;
    h.Add(bound, sizeof bound);
    h.Add(j.data() + start, std::size_t(bytes));
    if (h.Digest() != static_cast<std::uint64_t>(nxGetInt64(s + 16))) break;
    out.emplace_back(start, start + std::size_t(bytes));
    pos = start + std::size_t(bytes);
  }
  return out;
}

std::vector<std::string> JournalsLeftThatChangeFiles(const std::string& aFolder) {
  std::vector<std::string> out;
  std::vector<std::string> complete = CompleteJournals(aFolder);
  if (!complete.empty() && gnxPendingJournalEnds.load() == 0)
    for (const std::string& j : complete) out.push_back("not pending: " + j);
  auto bytes = [](const std::string& aFile) {
    std::ifstream in(aFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const std::string& name : complete) {
    const std::string j = bytes(name);
    const auto* p = reinterpret_cast<const std::uint8_t*>(j.data());
    if (j.size() < nxJournalCheckedHeaderSize || (nxGetCardinal(p + 8) & nxJournalChecked) == 0) {
      out.push_back("no hash: " + name);
      continue;
    }
    const std::vector<std::uint8_t> v(j.begin(), j.end());
    const bool appended = (nxGetCardinal(p + 8) & nxJournalAppended) != 0;
    if (!appended) {
      const std::int64_t size = nxGetInt64(p + 12);
      if (size < std::int64_t(nxJournalRecordSize) || size > std::int64_t(j.size() - nxJournalCheckedHeaderSize)) {
        out.push_back("size: " + name);
        continue;
      }
      TnxJournalHash hash;
      hash.Add(p + nxJournalCheckedHeaderSize, std::size_t(size));
      if (hash.Digest() != static_cast<std::uint64_t>(nxGetInt64(p + 20))) continue;  // discarded by recovery
    }
    // Recovery completes a journal of after images (type 1) and takes back one of before images.
    const std::uint8_t applied = (nxGetCardinal(p + 8) & ~(nxJournalChecked | nxJournalAppended)) == 2
                                     ? nxJournalBeforeImage
                                     : nxJournalAfterImage;
    // The image recovery leaves last in each block (of appended groups, the latest).
    std::map<std::pair<std::string, std::uint32_t>, std::pair<std::size_t, std::uint32_t>> last;
    for (const auto& [from, end] : JournalRecordRanges(v))
      for (std::size_t pos = from; pos + nxJournalRecordSize <= end;) {
        const std::uint8_t* r = p + pos;
        if (nxHasSignature(r, "NXJE")) break;
        const std::uint32_t bs = nxBlockSizeAllBytes(static_cast<TnxBlockSizeAll>(r[8]));
        const bool noData = r[10] == nxJournalNoData;
        const std::string table(reinterpret_cast<const char*>(r + 13), r[12]);
        const std::size_t data = pos + nxJournalRecordSize;
        pos = data + (noData ? 0 : bs);
        if (noData || r[9] != applied) continue;
        last[{table, nxGetCardinal(r + 4)}] = {data, bs};
      }
    std::map<std::string, std::string> tables;
    for (const auto& [key, image] : last) {
      const auto& [table, block] = key;
      const auto& [data, bs] = image;
      auto t = tables.find(table);
      if (t == tables.end()) t = tables.emplace(table, bytes(table)).first;
      const std::size_t at = std::size_t(block) * bs;
      if (t->second.size() < at + bs || std::memcmp(t->second.data() + at, p + data, bs) != 0)
        out.push_back(Format("%s: block %d of %s", name, block, table));
    }
  }
  return out;
}

std::vector<std::string> CompleteJournals(const std::string& aFolder) {
  std::vector<std::string> out;
  for (const std::string& name : JournalFiles(aFolder)) {
    std::ifstream in(name, std::ios::binary);
    std::uint8_t h[8] = {};
    in.read(reinterpret_cast<char*>(h), 8);
    if (in.gcount() == 8 && nxHasSignature(h, "NXJH") && nxGetCardinal(h + 4) == nxJournalComplete) out.push_back(name);
  }
  return out;
}

}  // namespace korvi::test
