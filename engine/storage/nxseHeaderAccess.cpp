#include "engine/storage/nxseHeaderAccess.h"

#include <algorithm>
#include <cstring>

#include "engine/base/nxllUtils.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/storage/nxsrBufferManager.h"
#include "engine/storage/nxsrRecycled.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// A name field: length byte and up to 31 characters.
std::string ReadName(const std::uint8_t* p) {
  std::uint8_t n = p[0];
  if (n > 31) n = 31;
  return std::string(reinterpret_cast<const char*>(p + 1), n);
}

void WriteName(std::uint8_t* p, const std::string& aName) {
  std::size_t n = std::min<std::size_t>(aName.size(), 31);
  p[0] = static_cast<std::uint8_t>(n);
  std::memcpy(p + 1, aName.data(), n);
}

std::uint32_t EngineReservePerBlock(const std::string& aEngine, bool aForServer, TnxBlockSize aBlockSize) {
  if (aEngine.empty()) return 0;
  return TnxBaseEncryptionEngine::ReservedSpacePerBlock(aEngine, aForServer, aBlockSize);
}

std::uint32_t EngineHeaderSpace(const std::string& aEngine, bool aForServer) {
  if (aEngine.empty()) return 0;
  return TnxBaseEncryptionEngine::ReservedHeaderSpace(aEngine, aForServer);
}

std::unique_ptr<TnxBaseFileHeaderAccessFactory> Create1x(const std::string& aSignature, TnxBaseFile* aFile,
                                                         PnxBlock aHeader) {
  return std::make_unique<Tnx1xFileHeaderAccessFactory>(aSignature, aFile, aHeader);
}

std::unique_ptr<TnxBaseFileHeaderAccessFactory> Create2x(const std::string& aSignature, TnxBaseFile* aFile,
                                                         PnxBlock aHeader) {
  return std::make_unique<Tnx2xFileHeaderAccessFactory>(aSignature, aFile, aHeader);
}

void CheckValid1x(TnxDataDictionary*, bool aForBuild) {
  if (aForBuild)
    throw Enx1xFileHeaderAccessException(DBIERR_NOTSUPPORTED, std::string("Can't create new files with v1 header"));
}

void CheckValid2x(TnxDataDictionary*, bool) {}

}  // namespace

const TnxFileHeaderAccessFactoryClass& Tnx1xFileHeaderAccessFactory::Class() {
  static const TnxFileHeaderAccessFactoryClass c{"Tnx1xFileHeaderAccessFactory", &Create1x, &CheckValid1x, 0};
  return c;
}

const TnxFileHeaderAccessFactoryClass& Tnx2xFileHeaderAccessFactory::Class() {
  static const TnxFileHeaderAccessFactoryClass c{"Tnx2xFileHeaderAccessFactory", &Create2x, &CheckValid2x, 4};
  return c;
}

void nxRegisterStandardHeaderAccessFactories() {
  TnxBaseFileHeaderAccessFactory::Register("NX!1", Tnx1xFileHeaderAccessFactory::Class());
  TnxBaseFileHeaderAccessFactory::Register("NX!2", Tnx2xFileHeaderAccessFactory::Class());
}

void nxUnregisterStandardHeaderAccessFactories() {
  TnxBaseFileHeaderAccessFactory::UnRegister(Tnx1xFileHeaderAccessFactory::Class());
  TnxBaseFileHeaderAccessFactory::UnRegister(Tnx2xFileHeaderAccessFactory::Class());
}

// ---- Factories -----------------------------------------------------------------------------------------

void TnxCommonFileHeaderAccessFactory::LoadCommonFields(PnxBlock h, const char* aSignature) {
  TnxBaseFile* f = bfhafFile;
  if (!nxHasSignature(h, aSignature) || nxGetCardinal(h + nxbhThisBlock) != 0)
    RaiseCorrupt(DBIERR_NOTABLEFILE,
                 Quoted(f->FileName()) + " is not a Talvoka formatted file, or its file header is corrupt");
  std::uint8_t code = h[nxfhBlockSize];
  if (code > nxbs64k) RaiseCorrupt(DBIERR_HEADERCORRUPT, "Block size code " + std::to_string(code) + " is not valid");
  std::string engine = ReadName(h + nxfhEncryptionEngine);
  std::string stream = ReadName(h + nxfhStreamEngine);
  if (h[nxfhEncryptionEngine] > 31 || h[nxfhStreamEngine] > 31)
    RaiseCorrupt(DBIERR_HEADERCORRUPT, "An engine name of the header is too long");
  std::uint32_t size = nxBlockSizeAllBytes(static_cast<TnxBlockSizeAll>(code));
  std::uint32_t u = nxGetCardinal(h + nxfhUsableBytes);
  std::uint32_t expected = size - EngineReservePerBlock(engine, f->ForServer(), static_cast<TnxBlockSize>(code)) - FTail;
  if (u != expected)
    RaiseCorrupt(DBIERR_HEADERCORRUPT,
                 Format("The header gives %d usable bytes per block where the format has %d", u, expected));
  std::uint32_t used = nxGetCardinal(h + nxfhUsedBlocks);
  if (used < 1 || used == nxNoBlock) RaiseCorrupt(DBIERR_HEADERCORRUPT, "The header's block count is not valid");
  f->SetBlockSize(static_cast<TnxBlockSizeAll>(code));
  f->SetUsableBlockBytes(u);
  f->SetUsedBlocks(used);
  f->SetTransUsedBlocks(used);
  f->SetEncryptionEngineName(engine);
  f->SetStreamEngineName(stream);
  f->SetVersion(nxGetCardinal(h + nxfhVersion));
}

void TnxCommonFileHeaderAccessFactory::CheckNumber(PnxBlock aBlock, TnxBlockNumber aBlockNum, std::int32_t aID) {
  TnxBlockNumber stored = nxGetCardinal(aBlock + nxbhThisBlock);
  if (stored == aBlockNum || (stored == 0 && aID == 0)) return;
  throw EnxFileHeaderAccessException(
      DBIERR_FILECORRUPT,
      Format("Block %d is identified as block %d in the block header in file ", aBlockNum, stored) +
          Quoted(bfhafFile->FileName()));
}

void TnxCommonFileHeaderAccessFactory::VerifyID(PnxBlock aBlock, TnxBlockNumber aBlockNum, std::int32_t aID) {
  CheckNumber(aBlock, aBlockNum, aID);
}

void TnxCommonFileHeaderAccessFactory::ValidateBlock(PnxBlock aBlock, TnxBlockNumber aBlockNum) {
  CheckNumber(aBlock, aBlockNum, 0);
}

Tnx1xFileHeaderAccessFactory::Tnx1xFileHeaderAccessFactory(const std::string& aSignature, TnxBaseFile* aFile,
                                                           PnxBlock aHeader)
    : TnxCommonFileHeaderAccessFactory(aFile, 0) {
  if (!aSignature.empty())
    throw Enx1xFileHeaderAccessException(DBIERR_NOTSUPPORTED, std::string("Can't create new files with v1 header"));
  LoadCommonFields(aHeader, "NX!1");
  std::uint32_t chain = nxGetCardinal(aHeader + nxfhFreeChain);
  if (chain != nxNoBlock && (chain == 0 || chain >= aFile->UsedBlocks()))
    RaiseCorrupt(DBIERR_HEADERCORRUPT, "The free chain of the header is not valid");
}

void TnxCommonFileHeaderAccessFactory::RaiseCorrupt(TnxErrorCode aCode, const std::string& aMessage) const {
  if (FormatVersion() == 1) throw Enx1xFileHeaderAccessException(aCode, aMessage);
  throw Enx2xFileHeaderAccessException(aCode, aMessage);
}

std::unique_ptr<TnxBaseFileHeaderAccess> Tnx1xFileHeaderAccessFactory::CreateFileHeaderAccess(
    TnxBaseTransaction* aTrans, bool aMarkDirty, TnxBlockAccess* aBlockAccess) {
  auto a = std::make_unique<Tnx1xFileHeaderAccess>(aTrans, aMarkDirty, aBlockAccess);
  a->LoadHeader(aTrans);
  return a;
}

Tnx2xFileHeaderAccessFactory::Tnx2xFileHeaderAccessFactory(const std::string& aSignature, TnxBaseFile* aFile,
                                                           PnxBlock h)
    : TnxCommonFileHeaderAccessFactory(aFile, 4) {
  bfhafOwnerTags = true;
  if (!aSignature.empty()) {
    // A new file: the whole header is written here.
    TnxBaseFile* f = aFile;
    std::uint32_t size = f->BlockSizeBytes();
    std::memset(h, 0, size);
    nxSetSignature(h, "NX!2");
    nxPutCardinal(h + nxbhThisBlock, 0);
    nxPutInt64(h + nxbhLSN, 0);
    h[nxfhBlockSize] = static_cast<std::uint8_t>(f->BlockSize());
    std::uint32_t area = EngineHeaderSpace(f->EncryptionEngineName(), f->ForServer());
    nxPutWord(h + nxfhEngineAreaSize, static_cast<std::uint16_t>(area));
    std::uint32_t u = size - EngineReservePerBlock(f->EncryptionEngineName(), f->ForServer(), f->BlockSize()) - FTail;
    nxPutCardinal(h + nxfhUsableBytes, u);
    f->SetUsableBlockBytes(u);
    WriteName(h + nxfhEncryptionEngine, f->EncryptionEngineName());
    WriteName(h + nxfhStreamEngine, f->StreamEngineName());
    nxPutCardinal(h + nxfhUsedBlocks, 1);
    f->SetUsedBlocks(1);
    f->SetTransUsedBlocks(1);
    nxPutCardinal(h + nxfhFreeCount, 0);
    nxPutCardinal(h + nxfhFreeChain, nxNoBlock);
    nxPutCardinal(h + nxfhVersion, f->Version());
    nxPutWord(h + nxfhSectionLimit, static_cast<std::uint16_t>(u - area - 1));
    h[nxfhDirectory] = 0;
    std::int64_t maxBlocks = f->CalcMaxFileSize() >> f->BlockShift();
    f->SetMaxBlocks(maxBlocks > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<std::uint32_t>(maxBlocks));
    f->SetHeaderSignature("NX!2");
    return;
  }
  LoadCommonFields(h, "NX!2");
  TnxBaseFile* f = aFile;
  std::uint32_t u = f->UsableBlockBytes();
  std::uint32_t area = nxGetWord(h + nxfhEngineAreaSize);
  if (area != EngineHeaderSpace(f->EncryptionEngineName(), f->ForServer()))
    RaiseCorrupt(DBIERR_HEADERCORRUPT, "The encryption engine's area of the header has the wrong size");
  if (nxGetWord(h + nxfhSectionLimit) != u - area - 1)
    RaiseCorrupt(DBIERR_HEADERCORRUPT, "The section limit of the header is not valid");
  if (nxGetCardinal(h + nxfhFreeCount) > nxFreeCacheSize)
    RaiseCorrupt(DBIERR_HEADERCORRUPT, "The free block cache of the header is not valid");
  std::uint32_t chain = nxGetCardinal(h + nxfhFreeChain);
  if (chain != nxNoBlock && (chain == 0 || chain >= f->UsedBlocks()))
    RaiseCorrupt(DBIERR_HEADERCORRUPT, "The free block map chain of the header is not valid");
}

std::unique_ptr<TnxBaseFileHeaderAccess> Tnx2xFileHeaderAccessFactory::CreateFileHeaderAccess(
    TnxBaseTransaction* aTrans, bool aMarkDirty, TnxBlockAccess* aBlockAccess) {
  auto a = std::make_unique<Tnx2xFileHeaderAccess>(aTrans, aMarkDirty, aBlockAccess);
  if (aBlockAccess->Main() && aBlockAccess->ID() != 0) {
    auto m = std::make_unique<Tnx2xFileHeaderAccess>(aTrans, aMarkDirty, aBlockAccess->Main());
    m->LoadHeader(aTrans);
    a->SetMainHeader(std::move(m));
  }
  a->LoadHeader(aTrans);
  return a;
}

std::int32_t Tnx2xFileHeaderAccessFactory::GetID(PnxBlock aBlock) {
  return static_cast<std::int32_t>(nxGetCardinal(aBlock + bfhafFile->UsableBlockBytes()));
}

void Tnx2xFileHeaderAccessFactory::VerifyID(PnxBlock aBlock, TnxBlockNumber aBlockNum, std::int32_t aID) {
  CheckNumber(aBlock, aBlockNum, aID);
  if (aID != 0) {
    std::int32_t owner = GetID(aBlock);
    if (owner != aID)
      throw Enx2xFileHeaderAccessException(
          DBIERR_FILECORRUPT, Format("Expected BlockOwnerID %d but found %d in file ", aID, owner) +
                                  Quoted(bfhafFile->FileName()) + Format(" for block %d", aBlockNum));
  }
}

void Tnx2xFileHeaderAccessFactory::ValidateBlock(PnxBlock aBlock, TnxBlockNumber aBlockNum) {
  CheckNumber(aBlock, aBlockNum, 0);
  // The file name is made only for a message: this runs for every block written.
  auto name = [this] { return Quoted(bfhafFile->FileName()); };
  if (aBlockNum == 0) {
    if (!nxHasSignature(aBlock, "NX!2"))
      throw Enx2xFileHeaderAccessException(DBIERR_FILECORRUPT, std::string("Block 0 has not the correct signature"));
    return;
  }
  std::int32_t owner = GetID(aBlock);
  if (owner == nxHeaderOverflowOwner) {
    if (!nxHasSignature(aBlock, "CHOF"))
      throw Enx2xFileHeaderAccessException(
          DBIERR_FILECORRUPT, Format("Block %d in file ", aBlockNum) + name() +
                                  " has the BlockOwnerID of a child header overflow block but has a signature of " +
                                  Quoted(nxSignatureText(aBlock)));
  } else if (owner == nxFreeBlockMapOwner) {
    if (!nxHasSignature(aBlock, "FBMH"))
      throw Enx2xFileHeaderAccessException(
          DBIERR_FILECORRUPT, Format("Block %d in file ", aBlockNum) + name() +
                                  " has the BlockOwnerID of the free block map but has a signature of " +
                                  Quoted(nxSignatureText(aBlock)));
  } else if (owner < 0 || owner > bfhafFile->MaxID()) {
    throw Enx2xFileHeaderAccessException(
        DBIERR_FILECORRUPT, Format("Expected BlockOwnerID smaller or equal to %d but found %d in file ",
                                   bfhafFile->MaxID(), owner) +
                                name() + Format(" for block %d. The header signature is ", aBlockNum) +
                                Quoted(bfhafFile->HeaderSignature()));
  }
}

PnxBlock Tnx2xFileHeaderAccessFactory::GetEncryptionEngineHeader(PnxBlock aHeader) {
  std::uint32_t area = nxGetWord(aHeader + nxfhEngineAreaSize);
  return aHeader + bfhafFile->UsableBlockBytes() - area - 1;
}

PnxBlock Tnx2xFileHeaderAccessFactory::GetTableChecksum(PnxBlock aHeader) {
  if (bfhafFile->CheckSumSize() == 0) return nullptr;
  return aHeader + bfhafFile->UsableBlockBytes() - bfhafFile->CheckSumSize() - 1;
}

// ---- Header accesses: common ------------------------------------------------------------------------

std::uint32_t TnxCommonFileHeaderAccess::GetUsedBlocks() {
  if (bfhaMainHeader) return bfhaMainHeader->GetUsedBlocks();
  return nxGetCardinal(bfhaHeader + nxfhUsedBlocks);
}

std::uint32_t TnxCommonFileHeaderAccess::FetchAvailableBlocks() {
  if (bfhaMainHeader) return bfhaMainHeader->FetchAvailableBlocks();
  return nxGetCardinal(bfhaHeader + nxfhFreeCount);
}

void TnxCommonFileHeaderAccess::CheckDirty() const {
  if (!bfhaIsDirty) RaiseFormat(DBIERR_WRITEERR, std::string());
}

void TnxCommonFileHeaderAccess::RaiseCorruptHeader(const std::string& aDetail) const {
  RaiseFormat(DBIERR_HEADERCORRUPT, aDetail + " in file " + Quoted(bfhaHeaderFile->FileName()));
}

void TnxCommonFileHeaderAccess::CheckFreeNumber(TnxBlockNumber aNumber, const char* aWhere) const {
  if (aNumber == 0 || aNumber >= nxGetCardinal(bfhaHeader + nxfhUsedBlocks))
    RaiseCorruptHeader(Format("The %s holds block number %d, which is not a block of the file", aWhere, aNumber));
}

void TnxCommonFileHeaderAccess::ClearNewBlock(PnxBlock aBlock, std::uint32_t aBlockSize) {
  std::memset(aBlock, 0, 4);
  std::memset(aBlock + nxBlockCommonHeaderSize, 0, aBlockSize - nxBlockCommonHeaderSize);
}

PnxBlock TnxCommonFileHeaderAccess::ExtendFile(TnxBaseTransaction* aTrans, TnxReleaseMethod& aReleaseMethod) {
  TnxBaseFile* f = bfhaHeaderFile;
  TnxBlockNumber n = nxGetCardinal(bfhaHeader + nxfhUsedBlocks);
  if (n >= nxNoBlock - 1 || (f->MaxBlocks() != 0 && n >= f->MaxBlocks())) RaiseFormat(DBIERR_TABLEFULL, std::string());
  // A block whose copy was just made zeroed is not cleared a second time (8 KiB written again for
  // every new block of a growing table).
  bool zeroed = false;
  PnxBlock b = f->BufferManager()->AddBlock(f, aTrans, n, aReleaseMethod, &zeroed);
  if (!zeroed) ClearNewBlock(b, f->BlockSizeBytes());
  nxPutCardinal(bfhaHeader + nxfhUsedBlocks, n + 1);
  {
    TnxBufferManagerLock g(f->BufferManager());
    if (f->Transaction() == aTrans) f->SetTransUsedBlocks(n + 1);
  }
  nxPutCardinal(b + nxbhThisBlock, n);
  return b;
}

// ---- Format 1 -------------------------------------------------------------------------------------------

void TnxCommonFileHeaderAccess::RaiseFormat(TnxErrorCode aCode, const std::string& aMessage) const {
  if (FormatVersion() == 1) {
    if (aMessage.empty()) throw Enx1xFileHeaderAccessException(aCode);
    throw Enx1xFileHeaderAccessException(aCode, aMessage);
  }
  if (aMessage.empty()) throw Enx2xFileHeaderAccessException(aCode);
  throw Enx2xFileHeaderAccessException(aCode, aMessage);
}

void Tnx1xFileHeaderAccess::LoadHeader(TnxBaseTransaction* aTrans) {
  // Every engine of a format 1 file keeps its state in block 0.
  bfhaHeaderBlock = 0;
  bfhaHeader = bfhaBlockAccess->GetBlock(aTrans, 0, 0, bfhaIsDirty, bfhaRelease);
}

PnxBlock Tnx1xFileHeaderAccess::GetNewBlock(TnxBaseTransaction* aTrans, std::int32_t aID,
                                            TnxReleaseMethod& aReleaseMethod) {
  CheckDirty();
  TnxBaseFile* f = bfhaHeaderFile;
  if (nxGetCardinal(bfhaHeader + nxfhFreeCount) > 0) {
    TnxBlockNumber head = nxGetCardinal(bfhaHeader + nxfhFreeChain);
    CheckFreeNumber(head, "free chain");
    PnxBlock b = bfhaBlockAccess->GetBlock(aTrans, head, 0, true, aReleaseMethod);
    TnxBlockNumber next = nxGetCardinal(b + nx1xDeadNext);
    if (!nxHasSignature(b, "DEAD") || (next != nxNoBlock && (next == 0 || next >= GetUsedBlocks()))) {
      aReleaseMethod(b);
      RaiseCorruptHeader(Format("Block %d of the free chain is not a free block", head));
    }
    nxPutCardinal(bfhaHeader + nxfhFreeChain, next);
    nxPutCardinal(bfhaHeader + nxfhFreeCount, nxGetCardinal(bfhaHeader + nxfhFreeCount) - 1);
    ClearNewBlock(b, f->BlockSizeBytes());
    nxPutCardinal(b + nxbhThisBlock, head);
    return b;
  }
  return ExtendFile(aTrans, aReleaseMethod);
}

void Tnx1xFileHeaderAccess::DeleteBlock(TnxBaseTransaction* aTrans, PnxBlock aBlock) {
  CheckDirty();
  TnxBlockNumber n = nxGetCardinal(aBlock + nxbhThisBlock);
  if (n == 0 || n >= GetUsedBlocks()) RaiseCorruptHeader(Format("Block %d cannot be given back", n));
  nxSetSignature(aBlock, "DEAD");
  nxPutCardinal(aBlock + nx1xDeadNext, nxGetCardinal(bfhaHeader + nxfhFreeChain));
  nxPutCardinal(bfhaHeader + nxfhFreeChain, n);
  nxPutCardinal(bfhaHeader + nxfhFreeCount, nxGetCardinal(bfhaHeader + nxfhFreeCount) + 1);
}

std::uint16_t Tnx1xFileHeaderAccess::RegisterHeaderSection(const std::string& aName, std::uint8_t, bool aCreate,
                                                           bool) {
  static const std::pair<const char*, std::uint16_t> fixed[] = {{"Encryption", 256}, {"Stream", 512},
                                                                {"AutoInc", 768},    {"Record", 1024},
                                                                {"Blob", 1280},      {"Indices", 1536}};
  if (aCreate) CheckDirty();
  for (const auto& f : fixed)
    if (SameText(aName, f.first)) return f.second;
  RaiseFormat(DBIERR_NOTSUPPORTED, "Custom HeaderSections are not supported in a v1 header");
}

// ---- Format 2 -------------------------------------------------------------------------------------------

void* Tnx2xFileHeaderAccess::operator new(std::size_t aSize) {
  return TnxRecycled<sizeof(Tnx2xFileHeaderAccess)>::Take(aSize);
}

void Tnx2xFileHeaderAccess::operator delete(void* aBlock, std::size_t aSize) noexcept {
  TnxRecycled<sizeof(Tnx2xFileHeaderAccess)>::Give(aBlock, aSize);
}

void Tnx2xFileHeaderAccess::LoadHeader(TnxBaseTransaction* aTrans) {
  TnxBlockAccess* ba = bfhaBlockAccess;
  std::int32_t id = ba->Main() ? ba->ID() : 0;
  if (id != 0 && ba->HeaderBlock() == 0) {
    ba->SetHeaderBlock(static_cast<Tnx2xFileHeaderAccess*>(bfhaMainHeader.get())->GetHeaderBlockForID(aTrans, id));
  }
  bfhaHeaderBlock = id != 0 ? ba->HeaderBlock() : 0;
  // For change: the transaction's copy it kept from its last change of this header (see
  // TnxBaseTransaction::KeepHeaderBlock), checked when it was fetched; the fetch below keeps it.
  if (bfhaIsDirty && aTrans)
    if (PnxBlock kept = aTrans->KeptHeaderBlock(TnxBaseTransaction::khFile, ba, bfhaHeaderFile, bfhaHeaderBlock)) {
      bfhaHeader = kept;
      bfhaRelease = TnxReleaseMethod();
      return;
    }
  bfhaHeader = ba->GetBlock(aTrans, bfhaHeaderBlock, id, bfhaIsDirty, bfhaRelease);
  if (!nxHasSignature(bfhaHeader, "NX!2")) {
    ReleaseHeader();
    RaiseCorruptHeader(Format("Header block %d has not the correct signature", bfhaHeaderBlock));
  }
  if (bfhaIsDirty && aTrans)
    (void)aTrans->KeepHeaderBlock(TnxBaseTransaction::khFile, ba, bfhaHeaderFile, bfhaHeaderBlock, bfhaHeader,
                                  bfhaRelease);
}

std::uint16_t Tnx2xFileHeaderAccess::Limit() const {
  if (bfhaHeaderBlock == 0) return nxGetWord(bfhaHeader + nxfhSectionLimit);
  return static_cast<std::uint16_t>(bfhaHeaderFile->UsableBlockBytes() - 1);
}

void Tnx2xFileHeaderAccess::WalkDirectory(
    const std::function<bool(const TSection& aSection, std::uint32_t aEntryPos)>& aVisit, std::uint32_t& aDirEnd,
    std::uint16_t& aLastOffset) const {
  std::uint16_t limit = Limit();
  std::uint32_t pos = nxfhDirectory;
  std::uint16_t last = limit;
  if (limit <= nxfhDirectory || limit >= bfhaHeaderFile->UsableBlockBytes())
    RaiseCorruptHeader("The section limit of the header is not valid");
  while (true) {
    if (pos >= last) RaiseCorruptHeader("The section directory runs into its sections");
    std::uint8_t len = bfhaHeader[pos];
    if (len == 0) break;
    if (pos + 1u + len + 2u > last) RaiseCorruptHeader("The section directory runs into its sections");
    TSection s;
    s.Name.assign(reinterpret_cast<const char*>(bfhaHeader + pos + 1), len);
    s.Offset = nxGetWord(bfhaHeader + pos + 1 + len);
    if (s.Offset >= last || s.Offset < pos + 1u + len + 2u) RaiseCorruptHeader("A section of the header is not valid");
    s.Size = static_cast<std::uint16_t>(last - s.Offset);
    if (aVisit && aVisit(s, pos)) {
      aDirEnd = pos;
      aLastOffset = last;
      return;
    }
    last = s.Offset;
    pos += 1u + len + 2u;
  }
  aDirEnd = pos;
  aLastOffset = last;
}

std::vector<Tnx2xFileHeaderAccess::TSection> Tnx2xFileHeaderAccess::Sections() {
  std::vector<TSection> r;
  std::uint32_t end;
  std::uint16_t last;
  WalkDirectory([&](const TSection& s, std::uint32_t) {
    r.push_back(s);
    return false;
  }, end, last);
  return r;
}

std::uint16_t Tnx2xFileHeaderAccess::RegisterHeaderSection(const std::string& aName, std::uint8_t aSize, bool aCreate,
                                                           bool aOverwrite) {
  if (aCreate) CheckDirty();
  bool found = false;
  TSection hit{};
  std::uint32_t dirEnd;
  std::uint16_t lastOffset;
  WalkDirectory([&](const TSection& s, std::uint32_t) {
    if (SameText(s.Name, aName)) {
      found = true;
      hit = s;
      return true;
    }
    return false;
  }, dirEnd, lastOffset);
  if (found) {
    if (aCreate && !aOverwrite) RaiseFormat(DBIERR_NAMENOTUNIQUE, std::string());
    if (hit.Size != aSize)
      RaiseFormat(DBIERR_HEADERCORRUPT, Format("Section %s has %d bytes, not %d", aName, hit.Size, aSize));
    return hit.Offset;
  }
  if (!aCreate) RaiseFormat(DBIERR_NOSUCHFILE, std::string());
  if (aName.empty() || aName.size() > 255) RaiseFormat(DBIERR_INVALIDPARAM, "Section names have 1 to 255 characters");
  // The entry, the section and the directory's terminating zero must all fit.
  if (std::uint32_t(lastOffset) < dirEnd + aName.size() + aSize + 4u)
    RaiseFormat(DBIERR_NOMEMORY, "File header is full");
  std::uint16_t offset = static_cast<std::uint16_t>(lastOffset - aSize);
  bfhaHeader[dirEnd] = static_cast<std::uint8_t>(aName.size());
  std::memcpy(bfhaHeader + dirEnd + 1, aName.data(), aName.size());
  nxPutWord(bfhaHeader + dirEnd + 1 + aName.size(), offset);
  bfhaHeader[dirEnd + 3 + aName.size()] = 0;
  std::memset(bfhaHeader + offset, 0, aSize);
  return offset;
}

PnxBlock Tnx2xFileHeaderAccess::GetNewBlock(TnxBaseTransaction* aTrans, std::int32_t aID,
                                            TnxReleaseMethod& aReleaseMethod) {
  if (bfhaMainHeader) return bfhaMainHeader->GetNewBlock(aTrans, aID, aReleaseMethod);
  CheckDirty();
  TnxBaseFile* f = bfhaHeaderFile;
  std::uint32_t u = f->UsableBlockBytes();
  std::uint32_t count = nxGetCardinal(bfhaHeader + nxfhFreeCount);
  if (count > nxFreeCacheSize) RaiseCorruptHeader("The free block cache of the header is not valid");
  PnxBlock result = nullptr;
  TnxBlockNumber number = 0;
  if (count == 0) {
    // Refill the cache from the first free-block map; a map that empties becomes the new block.
    TnxBlockNumber head = nxGetCardinal(bfhaHeader + nxfhFreeChain);
    if (head != nxNoBlock) {
      CheckFreeNumber(head, "free block map chain");
      TnxReleaseMethod rel;
      PnxBlock m = bfhaBlockAccess->GetBlock(aTrans, head, nxFreeBlockMapOwner, true, rel);
      std::uint32_t cap = nxGetCardinal(m + nxfbmCapacity);
      std::uint32_t entries = nxGetCardinal(m + nxfbmCount);
      TnxBlockNumber next = nxGetCardinal(m + nxfbmNext);
      if (!nxHasSignature(m, "FBMH") || cap != (u - nxfbmEntries) / 4 || entries > cap ||
          (next != nxNoBlock && (next == 0 || next >= GetUsedBlocks()))) {
        rel(m);
        RaiseCorruptHeader(Format("Free block map block %d is not valid", head));
      }
      std::uint32_t take = std::min(nxFreeCacheRefill - count, entries);
      for (std::uint32_t i = 0; i < take; ++i) {
        TnxBlockNumber n = nxGetCardinal(m + nxfbmEntries + 4 * (entries - take + i));
        if (n == 0 || n == head || n >= GetUsedBlocks()) {
          rel(m);
          RaiseCorruptHeader(Format("Free block map block %d holds block number %d", head, n));
        }
      }
      for (std::uint32_t i = 0; i < take; ++i) {
        TnxBlockNumber n = nxGetCardinal(m + nxfbmEntries + 4 * (entries - take + i));
        nxPutCardinal(bfhaHeader + nxfhFreeCache + 4 * (count + i), n);
      }
      count += take;
      entries -= take;
      nxPutCardinal(m + nxfbmCount, entries);
      nxPutCardinal(bfhaHeader + nxfhFreeCount, count);
      if (entries == 0) {
        nxPutCardinal(bfhaHeader + nxfhFreeChain, next);
        ClearNewBlock(m, f->BlockSizeBytes());
        nxPutCardinal(m + nxbhThisBlock, head);
        nxPutCardinal(m + u, static_cast<std::uint32_t>(aID));
        aReleaseMethod = rel;
        return m;
      }
      rel(m);
    }
  }
  if (count > 0) {
    number = nxGetCardinal(bfhaHeader + nxfhFreeCache + 4 * (count - 1));
    CheckFreeNumber(number, "free block cache");
    nxPutCardinal(bfhaHeader + nxfhFreeCache + 4 * (count - 1), 0);
    nxPutCardinal(bfhaHeader + nxfhFreeCount, count - 1);
    result = f->BufferManager()->AddBlock(f, aTrans, number, aReleaseMethod);
    ClearNewBlock(result, f->BlockSizeBytes());
    nxPutCardinal(result + nxbhThisBlock, number);
  } else {
    result = ExtendFile(aTrans, aReleaseMethod);
  }
  nxPutCardinal(result + u, static_cast<std::uint32_t>(aID));
  return result;
}

void Tnx2xFileHeaderAccess::DeleteBlock(TnxBaseTransaction* aTrans, PnxBlock aBlock) {
  if (bfhaMainHeader) {
    bfhaMainHeader->DeleteBlock(aTrans, aBlock);
    return;
  }
  CheckDirty();
  TnxBaseFile* f = bfhaHeaderFile;
  std::uint32_t u = f->UsableBlockBytes();
  TnxBlockNumber n = nxGetCardinal(aBlock + nxbhThisBlock);
  if (n == 0 || n >= GetUsedBlocks()) RaiseCorruptHeader(Format("Block %d cannot be given back", n));
  nxPutCardinal(aBlock + u, 0);
  std::uint32_t count = nxGetCardinal(bfhaHeader + nxfhFreeCount);
  if (count > nxFreeCacheSize) RaiseCorruptHeader("The free block cache of the header is not valid");
  bool consumed = false;
  if (count > nxFreeCacheSpill) {
    while (count > nxFreeCacheKeep) {
      TnxBlockNumber head = nxGetCardinal(bfhaHeader + nxfhFreeChain);
      TnxReleaseMethod rel;
      PnxBlock m = nullptr;
      std::uint32_t cap = (u - nxfbmEntries) / 4;
      if (head != nxNoBlock) {
        CheckFreeNumber(head, "free block map chain");
        m = bfhaBlockAccess->GetBlock(aTrans, head, nxFreeBlockMapOwner, true, rel);
        if (!nxHasSignature(m, "FBMH") || nxGetCardinal(m + nxfbmCapacity) != cap ||
            nxGetCardinal(m + nxfbmCount) > cap) {
          rel(m);
          RaiseCorruptHeader(Format("Free block map block %d is not valid", head));
        }
        if (nxGetCardinal(m + nxfbmCount) >= cap) {
          rel(m);
          m = nullptr;
        }
      }
      if (!m) {
        if (consumed) RaiseCorruptHeader("The free block map cannot take more blocks");
        // The deleted block becomes the new first map block.
        m = aBlock;
        nxSetSignature(m, "FBMH");
        std::memset(m + nxBlockCommonHeaderSize, 0, u - nxBlockCommonHeaderSize);
        nxPutCardinal(m + nxfbmNext, head);
        nxPutCardinal(m + nxfbmCapacity, cap);
        nxPutCardinal(m + nxfbmCount, 0);
        nxPutCardinal(m + u, static_cast<std::uint32_t>(nxFreeBlockMapOwner));
        nxPutCardinal(bfhaHeader + nxfhFreeChain, n);
        consumed = true;
      }
      std::uint32_t entries = nxGetCardinal(m + nxfbmCount);
      std::uint32_t move = std::min(count - nxFreeCacheKeep, cap - entries);
      for (std::uint32_t i = 0; i < move; ++i) {
        TnxBlockNumber x = nxGetCardinal(bfhaHeader + nxfhFreeCache + 4 * (count - move + i));
        nxPutCardinal(m + nxfbmEntries + 4 * (entries + i), x);
      }
      for (std::uint32_t i = 0; i < move; ++i) nxPutCardinal(bfhaHeader + nxfhFreeCache + 4 * (count - move + i), 0);
      count -= move;
      nxPutCardinal(m + nxfbmCount, entries + move);
      nxPutCardinal(bfhaHeader + nxfhFreeCount, count);
      if (m != aBlock) rel(m);
    }
  }
  if (consumed) return;
  nxSetSignature(aBlock, "DEAD");
  nxPutCardinal(bfhaHeader + nxfhFreeCache + 4 * count, n);
  nxPutCardinal(bfhaHeader + nxfhFreeCount, count + 1);
  f->BufferManager()->DiscardBlock(f, n, aTrans);
}

void Tnx2xFileHeaderAccess::ChangePassword(const std::string& aNewPassword) {
  TnxBaseFile* f = bfhaHeaderFile;
  if (!f->EncryptionEngine()) TnxBaseFileHeaderAccess::ChangePassword(aNewPassword);
  CheckDirty();
  f->EncryptionEngine()->ChangePassword(f->HeaderAccessFactory()->GetEncryptionEngineHeader(bfhaHeader), aNewPassword);
}

// ---- Sub-headers ------------------------------------------------------------------------------------

std::vector<std::pair<std::int32_t, TnxBlockNumber>> Tnx2xFileHeaderAccess::SubHeaders(TnxBaseTransaction* aTrans) {
  std::vector<std::pair<std::int32_t, TnxBlockNumber>> r;
  std::uint16_t sec;
  try {
    sec = RegisterHeaderSection(nxSubHeadersSection, nxSubHeadersSize, false, false);
  } catch (const EnxBaseException& e) {
    if (e.ErrorCode() == DBIERR_NOSUCHFILE) return r;
    throw;
  }
  std::uint32_t used = GetUsedBlocks();
  PnxBlock s = bfhaHeader + sec;
  std::uint8_t pairs = s[252];
  if (pairs > nxSubHeadersPairs) RaiseCorruptHeader("The sub-header list of the header is not valid");
  auto add = [&](std::int32_t id, TnxBlockNumber b) {
    if (id <= 0 || b == 0 || b >= used || (!r.empty() && id <= r.back().first))
      RaiseCorruptHeader(Format("The sub-header of engine %d is not valid", id));
    r.emplace_back(id, b);
  };
  for (std::uint32_t i = 0; i < pairs; ++i)
    add(static_cast<std::int32_t>(nxGetCardinal(s + 8 * i)), nxGetCardinal(s + 8 * i + 4));
  TnxBlockNumber ov = nxGetCardinal(s + 248);
  std::uint32_t steps = 0;
  std::uint32_t cap = (bfhaHeaderFile->UsableBlockBytes() - nxchofPairs) / 8;
  while (ov != 0) {
    if (ov >= used || ++steps > used) RaiseCorruptHeader("The sub-header overflow chain is not valid");
    TnxBlockHold h;
    h.Block = bfhaBlockAccess->GetBlock(aTrans, ov, nxHeaderOverflowOwner, false, h.Method);
    if (!nxHasSignature(h.Block, "CHOF") || nxGetWord(h.Block + nxchofCapacity) != cap ||
        nxGetWord(h.Block + nxchofCount) > cap)
      RaiseCorruptHeader(Format("Sub-header overflow block %d is not valid", ov));
    std::uint16_t n = nxGetWord(h.Block + nxchofCount);
    for (std::uint32_t i = 0; i < n; ++i)
      add(static_cast<std::int32_t>(nxGetCardinal(h.Block + nxchofPairs + 8 * i)),
          nxGetCardinal(h.Block + nxchofPairs + 8 * i + 4));
    ov = nxGetCardinal(h.Block + nxchofNext);
  }
  return r;
}

TnxBlockNumber Tnx2xFileHeaderAccess::GetHeaderBlockForID(TnxBaseTransaction* aTrans, std::int32_t aID) {
  // Looking up changes nothing; only a missing sub-header makes the header change.
  for (const auto& p : SubHeaders(aTrans))
    if (p.first == aID) return p.second;
  if (!aTrans)
    RaiseFormat(DBIERR_HEADERCORRUPT, Format("The header of engine %d is missing in file ", aID) +
                                          Quoted(bfhaHeaderFile->FileName()));
  if (aID <= 0 || aID >= nxHeaderOverflowOwner)
    RaiseFormat(DBIERR_INVALIDPARAM, Format("%d is not a sub-engine identifier", aID));
  MarkDirty(aTrans);
  std::uint16_t sec = RegisterHeaderSection(nxSubHeadersSection, nxSubHeadersSize, true, true);
  TnxBlockNumber block = NewSubHeader(aTrans, aID);
  InsertSubHeader(aTrans, aID, block, sec);
  return block;
}

TnxBlockNumber Tnx2xFileHeaderAccess::NewSubHeader(TnxBaseTransaction* aTrans, std::int32_t aID) {
  TnxBlockHold h;
  h.Block = GetNewBlock(aTrans, aID, h.Method);
  TnxBlockNumber n = nxGetCardinal(h.Block + nxbhThisBlock);
  std::uint32_t u = bfhaHeaderFile->UsableBlockBytes();
  nxSetSignature(h.Block, "NX!2");
  std::memset(h.Block + nxBlockCommonHeaderSize, 0, u - nxBlockCommonHeaderSize);
  nxPutWord(h.Block + nxfhSectionLimit, static_cast<std::uint16_t>(u - 1));
  return n;
}

void Tnx2xFileHeaderAccess::InsertSubHeader(TnxBaseTransaction* aTrans, std::int32_t aID, TnxBlockNumber aBlock,
                                            std::uint16_t aSection) {
  std::uint32_t u = bfhaHeaderFile->UsableBlockBytes();
  std::uint32_t cap = (u - nxchofPairs) / 8;
  PnxBlock s = bfhaHeader + aSection;
  std::pair<std::int32_t, TnxBlockNumber> carry{aID, aBlock};
  // Into the header: when it has room, or when the pair sorts before its last one.
  std::uint8_t pairs = s[252];
  std::int32_t lastId = pairs ? static_cast<std::int32_t>(nxGetCardinal(s + 8 * (pairs - 1))) : 0;
  auto insertSorted = [](PnxBlock aPairs, std::uint32_t aCount, std::pair<std::int32_t, TnxBlockNumber> aPair) {
    std::uint32_t i = aCount;
    while (i > 0 && static_cast<std::int32_t>(nxGetCardinal(aPairs + 8 * (i - 1))) > aPair.first) {
      nxPutCardinal(aPairs + 8 * i, nxGetCardinal(aPairs + 8 * (i - 1)));
      nxPutCardinal(aPairs + 8 * i + 4, nxGetCardinal(aPairs + 8 * (i - 1) + 4));
      --i;
    }
    nxPutCardinal(aPairs + 8 * i, static_cast<std::uint32_t>(aPair.first));
    nxPutCardinal(aPairs + 8 * i + 4, aPair.second);
  };
  bool passOn = true;
  if (pairs < nxSubHeadersPairs) {
    insertSorted(s, pairs, carry);
    s[252] = static_cast<std::uint8_t>(pairs + 1);
    passOn = false;
  } else if (aID < lastId) {
    std::pair<std::int32_t, TnxBlockNumber> last{lastId, nxGetCardinal(s + 8 * (pairs - 1) + 4)};
    insertSorted(s, pairs - 1, carry);
    carry = last;
  }
  if (!passOn) return;
  // Along the overflow chain: each full block passes its last pair on.
  std::uint32_t used = GetUsedBlocks();
  TnxBlockNumber prev = 0;
  TnxBlockNumber ov = nxGetCardinal(s + 248);
  std::uint32_t steps = 0;
  while (ov != 0) {
    if (ov >= used || ++steps > used) RaiseCorruptHeader("The sub-header overflow chain is not valid");
    TnxBlockHold h;
    h.Block = bfhaBlockAccess->GetBlock(aTrans, ov, nxHeaderOverflowOwner, true, h.Method);
    std::uint16_t n = nxGetWord(h.Block + nxchofCount);
    if (n > cap) RaiseCorruptHeader(Format("Sub-header overflow block %d is not valid", ov));
    PnxBlock p = h.Block + nxchofPairs;
    std::int32_t last = n ? static_cast<std::int32_t>(nxGetCardinal(p + 8 * (n - 1))) : 0;
    if (n < cap) {
      insertSorted(p, n, carry);
      nxPutWord(h.Block + nxchofCount, static_cast<std::uint16_t>(n + 1));
      return;
    }
    if (carry.first < last) {
      std::pair<std::int32_t, TnxBlockNumber> l{last, nxGetCardinal(p + 8 * (n - 1) + 4)};
      insertSorted(p, n - 1, carry);
      carry = l;
    }
    prev = ov;
    ov = nxGetCardinal(h.Block + nxchofNext);
  }
  // A new overflow block at the end of the chain (or as its first block).
  TnxBlockHold nb;
  nb.Block = GetNewBlock(aTrans, nxHeaderOverflowOwner, nb.Method);
  TnxBlockNumber nn = nxGetCardinal(nb.Block + nxbhThisBlock);
  nxSetSignature(nb.Block, "CHOF");
  std::memset(nb.Block + nxBlockCommonHeaderSize, 0, u - nxBlockCommonHeaderSize);
  nxPutCardinal(nb.Block + nxchofNext, 0);
  nxPutWord(nb.Block + nxchofCapacity, static_cast<std::uint16_t>(cap));
  nxPutWord(nb.Block + nxchofCount, 1);
  nxPutCardinal(nb.Block + nxchofPairs, static_cast<std::uint32_t>(carry.first));
  nxPutCardinal(nb.Block + nxchofPairs + 4, carry.second);
  if (prev == 0) {
    nxPutCardinal(s + 248, nn);
  } else {
    TnxBlockHold ph;
    ph.Block = bfhaBlockAccess->GetBlock(aTrans, prev, nxHeaderOverflowOwner, true, ph.Method);
    nxPutCardinal(ph.Block + nxchofNext, nn);
  }
}

}  // namespace korvi
