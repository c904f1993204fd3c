#include "engine/storage/nxseStreamEngine.h"

#include <algorithm>
#include <cstring>

#include "engine/base/nxllList.h"
#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

std::unique_ptr<TnxBaseStreamEngine> CreateSimpleStreamEngine(TnxBaseStreamDescriptor* aDescriptor, TnxBlockAccess* aDataFile,
                                                  TnxBaseTransaction* aTrans) {
  return std::make_unique<TnxSimpleStreamEngine>(aDescriptor, aDataFile, aTrans);
}

int CompareNames(const std::string& a, const std::string& b) { return nxCompareUtf16Order(a, b, true); }

// A stream name as the map stores it: 1 to 255 bytes of the 8-bit code page.
std::string StoredName(const std::string& aName) {
  if (aName.empty() || !IsCp1250Representable(aName))
    throw EnxseStreamEngineExcpetion(DBIERR_INVALIDPARAM,
                                     std::string("The stream name \"%s\" cannot be stored"), TVarRecs{aName});
  std::string s = Utf8ToCp1250(aName);
  if (s.size() > 255)
    throw EnxseStreamEngineExcpetion(DBIERR_INVALIDPARAM,
                                     std::string("The stream name \"%s\" is longer than 255 bytes"), TVarRecs{aName});
  return s;
}

}  // namespace

const TnxStreamEngineFactory& TnxSimpleStreamEngine::Factory() {
  static const TnxStreamEngineFactory f{&CreateSimpleStreamEngine, nullptr};
  return f;
}

TnxSimpleStreamEngine::TnxSimpleStreamEngine(TnxBaseStreamDescriptor* aDescriptor, TnxBlockAccess* aDataFile,
                                             TnxBaseTransaction* aTrans)
    : TnxBaseStreamEngine(aDescriptor, aDataFile) {
  std::string name = aDescriptor && !aDescriptor->HeaderSection().empty() ? aDescriptor->HeaderSection() : "Stream";
  std::unique_ptr<TnxBaseFileHeaderAccess> ha = bseDataFile->HeaderAccess(aTrans, aTrans != nullptr);
  if (aTrans) {
    seHeaderSection = ha->RegisterHeaderSection(name, 8, true, true);
    std::memset(ha->Header() + seHeaderSection, 0, 8);
  } else {
    seHeaderSection = ha->RegisterHeaderSection(name, 8, false, false);
  }
}

std::uint32_t TnxSimpleStreamEngine::DataBytes() const { return bseDataFile->fiBlockSizeBytes() - nxshData; }

void TnxSimpleStreamEngine::RaiseDamaged(std::uint32_t aStreamNr, const std::string& aWhat) {
  throw EnxseStreamEngineExcpetion(DBIERR_FILECORRUPT,
                                   std::string("The stream of block %d in file %s is damaged: %s"),
                                   TVarRecs{aStreamNr, bseDataFile->fiName(), aWhat});
}

std::uint32_t TnxSimpleStreamEngine::SectionValue(TnxBaseTransaction* aTrans, std::uint32_t aOffset) {
  std::unique_ptr<TnxBaseFileHeaderAccess> ha = bseDataFile->HeaderAccess(aTrans, false);
  return nxGetCardinal(ha->Header() + seHeaderSection + aOffset);
}

void TnxSimpleStreamEngine::SetSectionValue(TnxBaseTransaction* aTrans, std::uint32_t aOffset, std::uint32_t aValue) {
  std::unique_ptr<TnxBaseFileHeaderAccess> ha = bseDataFile->HeaderAccess(aTrans, true);
  nxPutCardinal(ha->Header() + seHeaderSection + aOffset, aValue);
}

std::uint32_t TnxSimpleStreamEngine::DictStreamNr(TnxBaseTransaction* aTrans) { return SectionValue(aTrans, 0); }
std::uint32_t TnxSimpleStreamEngine::MapStreamNr(TnxBaseTransaction* aTrans) { return SectionValue(aTrans, 4); }

void TnxSimpleStreamEngine::ReadStreamBlock(TnxBaseTransaction* aTrans, TnxBlockNumber aBlock, bool aMarkDirty,
                                            TnxBlockHold& aHold) {
  aHold.Release();
  if (!bseDataFile->ValidBlock(aBlock, aTrans))
    throw EnxseStreamEngineExcpetion(DBIERR_NX_BADBLOCKNUMBER,
                                     std::string("Block number is either < 0, or >= number of blocks in file [%s, "
                                                 "block %d]"),
                                     TVarRecs{bseDataFile->fiName(), aBlock});
  aHold.Block = bseDataFile->GetBlock(aTrans, aBlock, bseID, aMarkDirty, aHold.Method);
  if (!nxHasSignature(aHold.Block, "NXSH") || nxGetCardinal(aHold.Block + nxbhThisBlock) != aBlock) {
    aHold.Release();
    throw EnxseStreamEngineExcpetion(DBIERR_NX_NOTSTREAMBLOCK,
                                     std::string("Block just read from file is not a valid stream block [%s, block "
                                                 "%d]"),
                                     TVarRecs{bseDataFile->fiName(), aBlock});
  }
}

void TnxSimpleStreamEngine::CreateStreamBlock(TnxBaseTransaction* aTrans, TnxBaseFileHeaderAccess& aHeader,
                                              PnxBlock aPrevious, TnxBlockHold& aHold) {
  aHold.Release();
  aHold.Block = aHeader.GetNewBlock(aTrans, bseID, aHold.Method);
  PnxBlock b = aHold.Block;
  std::memset(b + nxshData, 0, DataBytes());
  nxSetSignature(b, "NXSH");
  nxPutInt64(b + nxbhLSN, 0);
  nxPutCardinal(b + nxshNext, nxNoBlock);
  std::memset(b + nxshKind, 0, 4);
  nxPutCardinal(b + nxshLength, 0);
  nxPutCardinal(b + nxshFirst, 0);
  if (aPrevious) nxPutCardinal(aPrevious + nxshNext, nxGetCardinal(b + nxbhThisBlock));
}

std::vector<TnxBlockNumber> TnxSimpleStreamEngine::StreamBlocks(TnxBaseTransaction* aTrans, std::uint32_t aStreamNr) {
  std::vector<TnxBlockNumber> r;
  std::uint32_t limit = bseDataFile->UsedBlocksFor(aTrans);
  TnxBlockHold h;
  ReadStreamBlock(aTrans, aStreamNr, false, h);
  std::uint32_t length = nxGetCardinal(h.Block + nxshLength);
  if (nxGetCardinal(h.Block + nxshFirst) != aStreamNr) RaiseDamaged(aStreamNr, "its first block is not its own");
  std::uint64_t needed = length == 0 ? 1 : (std::uint64_t(length) + DataBytes() - 1) / DataBytes();
  if (needed >= limit) RaiseDamaged(aStreamNr, "its length exceeds the file");
  r.push_back(aStreamNr);
  TnxBlockNumber next = nxGetCardinal(h.Block + nxshNext);
  // The chain may be longer than the length needs only by blocks that follow the data.
  while (next != nxNoBlock) {
    if (r.size() >= limit) RaiseDamaged(aStreamNr, "its chain of blocks does not end");
    ReadStreamBlock(aTrans, next, false, h);
    if (nxGetCardinal(h.Block + nxshFirst) != aStreamNr) RaiseDamaged(aStreamNr, "a block belongs to another stream");
    r.push_back(next);
    next = nxGetCardinal(h.Block + nxshNext);
  }
  if (r.size() < needed) RaiseDamaged(aStreamNr, "its chain of blocks ends before its data");
  return r;
}

void TnxSimpleStreamEngine::ReadStream(TnxBaseTransaction* aTrans, std::uint32_t aStreamNr, TStream& aStream) {
  aStream.SetSize(0);
  aStream.SetPosition(0);
  std::uint32_t limit = bseDataFile->UsedBlocksFor(aTrans);
  TnxBlockHold h;
  ReadStreamBlock(aTrans, aStreamNr, false, h);
  if (nxGetCardinal(h.Block + nxshFirst) != aStreamNr) RaiseDamaged(aStreamNr, "its first block is not its own");
  std::uint32_t remaining = nxGetCardinal(h.Block + nxshLength);
  std::uint64_t needed = remaining == 0 ? 1 : (std::uint64_t(remaining) + DataBytes() - 1) / DataBytes();
  if (needed >= limit) RaiseDamaged(aStreamNr, "its length exceeds the file");
  std::uint32_t steps = 1;
  while (true) {
    std::uint32_t n = std::min(DataBytes(), remaining);
    aStream.WriteBuffer(h.Block + nxshData, n);
    remaining -= n;
    if (remaining == 0) break;
    TnxBlockNumber next = nxGetCardinal(h.Block + nxshNext);
    if (next == nxNoBlock) RaiseDamaged(aStreamNr, "its chain of blocks ends before its data");
    if (++steps > limit) RaiseDamaged(aStreamNr, "its chain of blocks does not end");
    ReadStreamBlock(aTrans, next, false, h);
    if (nxGetCardinal(h.Block + nxshFirst) != aStreamNr) RaiseDamaged(aStreamNr, "a block belongs to another stream");
  }
  aStream.SetPosition(0);
}

void TnxSimpleStreamEngine::DeleteStream(TnxBaseTransaction* aTrans, std::uint32_t aStreamNr) {
  std::vector<TnxBlockNumber> blocks = StreamBlocks(aTrans, aStreamNr);
  std::unique_ptr<TnxBaseFileHeaderAccess> ha = bseDataFile->HeaderAccess(aTrans, true);
  TnxBlockHold h;
  for (TnxBlockNumber b : blocks) {
    ReadStreamBlock(aTrans, b, true, h);
    ha->DeleteBlock(aTrans, h.Block);
    h.Release();
  }
}

void TnxSimpleStreamEngine::WriteStream(TnxBaseTransaction* aTrans, std::uint32_t& aStreamNr, TStream& aStream,
                                        bool aCreateNew, const char* aStreamSig) {
  std::int64_t size = aStream.Size();
  if (size < 0 || size > 0xFFFFFFFFll)
    throw EnxseStreamEngineExcpetion(DBIERR_INVALIDPARAM, std::string("A stream holds at most 4294967295 bytes"));
  std::unique_ptr<TnxBaseFileHeaderAccess> ha = bseDataFile->HeaderAccess(aTrans, true);
  TnxBlockHold first;
  if (aCreateNew) {
    CreateStreamBlock(aTrans, *ha, nullptr, first);
    aStreamNr = nxGetCardinal(first.Block + nxbhThisBlock);
    nxPutCardinal(first.Block + nxshFirst, aStreamNr);
  } else {
    // Everything after the first block goes; the first keeps the stream's number.
    std::vector<TnxBlockNumber> blocks = StreamBlocks(aTrans, aStreamNr);
    TnxBlockHold h;
    for (std::size_t i = 1; i < blocks.size(); ++i) {
      ReadStreamBlock(aTrans, blocks[i], true, h);
      ha->DeleteBlock(aTrans, h.Block);
      h.Release();
    }
    ReadStreamBlock(aTrans, aStreamNr, true, first);
    nxPutCardinal(first.Block + nxshNext, nxNoBlock);
  }
  std::memcpy(first.Block + nxshKind, aStreamSig, 4);
  nxPutCardinal(first.Block + nxshLength, static_cast<std::uint32_t>(size));
  aStream.SetPosition(0);
  std::uint32_t remaining = static_cast<std::uint32_t>(size);
  std::uint32_t n = std::min(DataBytes(), remaining);
  std::memset(first.Block + nxshData, 0, DataBytes());
  aStream.ReadBuffer(first.Block + nxshData, n);
  remaining -= n;
  PnxBlock prevBlock = first.Block;
  std::unique_ptr<TnxBlockHold> prevHold;
  while (remaining > 0) {
    auto cur = std::make_unique<TnxBlockHold>();
    CreateStreamBlock(aTrans, *ha, prevBlock, *cur);
    nxPutCardinal(cur->Block + nxshFirst, aStreamNr);
    std::memcpy(cur->Block + nxshKind, aStreamSig, 4);
    n = std::min(DataBytes(), remaining);
    aStream.ReadBuffer(cur->Block + nxshData, n);
    remaining -= n;
    prevHold = std::move(cur);
    prevBlock = prevHold->Block;
  }
}

// ---- Named streams ---------------------------------------------------------------------------------

TnxSimpleStreamEngine::TStreamMap TnxSimpleStreamEngine::LoadMap(TnxBaseTransaction* aTrans) {
  TStreamMap map;
  std::uint32_t nr = MapStreamNr(aTrans);
  if (nr == 0) return map;
  TnxMemoryStream ms;
  ReadStream(aTrans, nr, ms);
  const std::uint8_t* p = ms.Memory();
  std::int64_t size = ms.Size();
  if (size < 4) RaiseDamaged(nr, "the stream map is too short");
  std::uint32_t count = nxGetCardinal(p);
  std::int64_t pos = 4;
  if (count > (size - 4) / 6) RaiseDamaged(nr, "the stream map counts more names than it holds");
  for (std::uint32_t i = 0; i < count; ++i) {
    if (pos + 1 > size) RaiseDamaged(nr, "the stream map is cut short");
    std::uint8_t len = p[pos];
    if (len == 0 || pos + 1 + len + 4 > size) RaiseDamaged(nr, "the stream map is cut short");
    std::string name = Cp1250ToUtf8(std::string_view(reinterpret_cast<const char*>(p + pos + 1), len));
    std::uint32_t s = nxGetCardinal(p + pos + 1 + len);
    if (s == 0) RaiseDamaged(nr, "the stream map names an empty stream");
    map.emplace_back(name, s);
    pos += 1 + len + 4;
  }
  std::sort(map.begin(), map.end(), [](const auto& a, const auto& b) { return CompareNames(a.first, b.first) < 0; });
  for (std::size_t i = 1; i < map.size(); ++i)
    if (CompareNames(map[i - 1].first, map[i].first) == 0) RaiseDamaged(nr, "the stream map names a stream twice");
  return map;
}

void TnxSimpleStreamEngine::StoreMap(TnxBaseTransaction* aTrans, const TStreamMap& aMap) {
  std::uint32_t nr = MapStreamNr(aTrans);
  if (aMap.empty()) {
    if (nr != 0) {
      DeleteStream(aTrans, nr);
      SetSectionValue(aTrans, 4, 0);
    }
    return;
  }
  TnxMemoryStream ms;
  std::uint8_t c[4];
  nxPutCardinal(c, static_cast<std::uint32_t>(aMap.size()));
  ms.WriteBuffer(c, 4);
  for (const auto& [name, s] : aMap) {
    std::string stored = StoredName(name);
    std::uint8_t len = static_cast<std::uint8_t>(stored.size());
    ms.WriteBuffer(&len, 1);
    ms.WriteBuffer(stored.data(), len);
    nxPutCardinal(c, s);
    ms.WriteBuffer(c, 4);
  }
  bool create = nr == 0;
  WriteStream(aTrans, nr, ms, create, "SMAP");
  if (create) SetSectionValue(aTrans, 4, nr);
}

TnxErrorCode TnxSimpleStreamEngine::ReadNamedStream(TnxBaseTransaction* aTrans, const std::string& aName,
                                                    TStream& aStream) {
  std::uint32_t nr = 0;
  if (SameText(aName, nxDictStreamName)) {
    nr = DictStreamNr(aTrans);
  } else {
    for (const auto& [name, s] : LoadMap(aTrans))
      if (CompareNames(name, aName) == 0) nr = s;
  }
  if (nr == 0) return DBIERR_NOSUCHFILE;
  ReadStream(aTrans, nr, aStream);
  return 0;
}

TnxErrorCode TnxSimpleStreamEngine::WriteNamedStream(TnxBaseTransaction* aTrans, const std::string& aName,
                                                     TStream& aStream) {
  if (SameText(aName, nxDictStreamName)) {
    std::uint32_t nr = DictStreamNr(aTrans);
    bool create = nr == 0;
    WriteStream(aTrans, nr, aStream, create, nxDictStreamName);
    if (create) SetSectionValue(aTrans, 0, nr);
    return 0;
  }
  StoredName(aName);
  TStreamMap map = LoadMap(aTrans);
  auto it = std::find_if(map.begin(), map.end(), [&](const auto& e) { return CompareNames(e.first, aName) == 0; });
  if (it == map.end()) {
    std::uint32_t nr = 0;
    WriteStream(aTrans, nr, aStream, true, "USER");
    map.emplace_back(aName, nr);
    std::sort(map.begin(), map.end(), [](const auto& a, const auto& b) { return CompareNames(a.first, b.first) < 0; });
  } else {
    WriteStream(aTrans, it->second, aStream, false, "USER");
  }
  StoreMap(aTrans, map);
  return 0;
}

TnxErrorCode TnxSimpleStreamEngine::DeleteNamedStream(TnxBaseTransaction* aTrans, const std::string& aName) {
  if (SameText(aName, nxDictStreamName)) {
    std::uint32_t nr = DictStreamNr(aTrans);
    if (nr == 0) return DBIERR_NOSUCHFILE;
    DeleteStream(aTrans, nr);
    SetSectionValue(aTrans, 0, 0);
    return 0;
  }
  TStreamMap map = LoadMap(aTrans);
  auto it = std::find_if(map.begin(), map.end(), [&](const auto& e) { return CompareNames(e.first, aName) == 0; });
  if (it == map.end()) return DBIERR_NOSUCHFILE;
  DeleteStream(aTrans, it->second);
  map.erase(it);
  StoreMap(aTrans, map);
  return 0;
}

TnxErrorCode TnxSimpleStreamEngine::GetNamedStreamList(TnxBaseTransaction* aTrans, TStringList& aStreams) {
  TStreamMap map = LoadMap(aTrans);
  std::uint32_t dict = DictStreamNr(aTrans);
  aStreams.BeginUpdate();
  try {
    aStreams.Clear();
    for (const auto& [name, s] : map)
      aStreams.AddObject(name, reinterpret_cast<void*>(static_cast<std::uintptr_t>(s)));
    if (dict != 0) aStreams.AddObject(nxDictStreamName, reinterpret_cast<void*>(static_cast<std::uintptr_t>(dict)));
  } catch (...) {
    aStreams.EndUpdate();
    throw;
  }
  aStreams.EndUpdate();
  return 0;
}

TnxErrorCode TnxSimpleStreamEngine::GetNamedStreamCount(TnxBaseTransaction* aTrans, std::uint32_t& aCount) {
  aCount = static_cast<std::uint32_t>(LoadMap(aTrans).size());
  return 0;
}

}  // namespace korvi
