// Table files as the cache sees them: naming, the block index, reading and adding the file
// header, walking the physical blocks; the bases of the header formats and the block access of
// the sub-engines.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "engine/base/nxllUtils.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/storage/nxseHeaderAccess.h"
#include "engine/storage/nxsrBufferManager.h"
#include "engine/storage/nxsrFileImplWin32.h"
#include "engine/storage/nxseJournalEngine.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace fs = std::filesystem;

// ---- File classes -----------------------------------------------------------------------------------

namespace {
std::mutex gFileClassLock;
TnxBaseFile::TnxFileFactory gTableFileClass = nullptr;
TnxBaseFile::TnxFileFactory gPlainFileClass = nullptr;
bool gFileClassesDefaulted = false;

void DefaultFileClasses() {
  if (gFileClassesDefaulted) return;
  gFileClassesDefaulted = true;
  if (!gTableFileClass) gTableFileClass = &TnxOverlappedWin32File::CreateInstance;
  if (!gPlainFileClass) gPlainFileClass = &TnxBaseWin32File::CreateInstance;
}

std::string ExpandFolder(const std::string& aFolder) {
  std::error_code ec;
  fs::path p = aFolder.empty() ? fs::current_path(ec) : fs::path(aFolder);
  fs::path r;
  if (fs::exists(p, ec)) r = fs::canonical(p, ec);
  if (r.empty()) r = fs::absolute(p, ec).lexically_normal();
  std::string s = r.string();
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}
}  // namespace

TnxBaseFile::TnxFileFactory TnxBaseFile::TableFileClass() {
  std::lock_guard<std::mutex> g(gFileClassLock);
  DefaultFileClasses();
  return gTableFileClass;
}

TnxBaseFile::TnxFileFactory TnxBaseFile::PlainFileClass() {
  std::lock_guard<std::mutex> g(gFileClassLock);
  DefaultFileClasses();
  return gPlainFileClass;
}

void TnxBaseFile::SetTableFileClass(TnxFileFactory aFactory) {
  std::lock_guard<std::mutex> g(gFileClassLock);
  gTableFileClass = aFactory;
}

void TnxBaseFile::SetPlainFileClass(TnxFileFactory aFactory) {
  std::lock_guard<std::mutex> g(gFileClassLock);
  gPlainFileClass = aFactory;
}

TnxBaseFile::TnxBaseFile() = default;

TnxBaseFile::~TnxBaseFile() {
  // A file that goes takes its cached blocks with it, so that no image outlives its file.
  if (fiBufMgr && (fiBlockListHead || fiBlockZero)) {
    try {
      fiBufMgr->RemoveFile(this);
    } catch (...) {
    }
  }
  FreeBlockIndex();
  while (fiSnapShotLinkHead) delete fiSnapShotLinkHead;
}

std::unique_ptr<TnxBaseFile> TnxBaseFile::Alloc(bool aForTable, const std::string& aName, TnxBufferManager* aBufMgr,
                                                TnxFileAttributes aAttributes) {
  TnxFileFactory table = TableFileClass();
  TnxFileFactory plain = PlainFileClass();
  TnxFileFactory f = (aForTable && table) ? table : plain;
  if (!f) throw EnxBaseFileException(DBIERR_NOTSUPPORTED, std::string("No file class is registered"));
  std::unique_ptr<TnxBaseFile> file = f();
  file->fiName = aName;
  file->fiAttributes = aAttributes;
  // Resolving the folder asks the file system (a canonical path and a stat) for every result
  // table of every query; a file that lives only in the cache never uses the folder.
  if (!file->IsTemporary()) file->fiPath = ExpandFolder(fs::path(aName).parent_path().string());
  file->fiBufMgr = aBufMgr;
  return file;
}

std::string TnxBaseFile::FileName() const {
  if (IsTemporary()) return "(memory)";
  // The name's last part as the path's filename() gives it (all after the last separator; empty
  // after a trailing one), without parsing the path: a group commit asks it of each file.
  const std::string::size_type slash = fiName.rfind('/');
  std::string out;
  out.reserve(fiPath.size() + fiName.size() - (slash == std::string::npos ? 0 : slash + 1));
  out += fiPath;
  out.append(fiName, slash == std::string::npos ? 0 : slash + 1, std::string::npos);
  return out;
}

std::string TnxBaseFile::ExpandRelativeFileName(const std::string& aFileName) {
  std::string n = Trim(aFileName);
  if (!n.empty() && n[0] == '/') return n;
  return ExpandFolder(fs::path(fiName).parent_path().string()) + n;
}

std::int64_t TnxBaseFile::PhysicalBlockCount() { return FileSize() >> BlockShift(); }

// ---- Block index ------------------------------------------------------------------------------------

TnxReadOnlyBlock* TnxBaseFile::FindBlock(TnxBlockNumber n) const {
  TnxBlockContainer* c2 = fiBlocks[n >> 24];
  if (!c2) return nullptr;
  auto* c1 = static_cast<TnxBlockContainer*>(c2->bcBlocks[(n >> 16) & 255]);
  if (!c1) return nullptr;
  auto* c0 = static_cast<TnxBlockContainer*>(c1->bcBlocks[(n >> 8) & 255]);
  if (!c0) return nullptr;
  return static_cast<TnxReadOnlyBlock*>(c0->bcBlocks[n & 255]);
}

const TnxBlockContainer* TnxBaseFile::BlockLevel(TnxBlockNumber n) const {
  TnxBlockContainer* c2 = fiBlocks[n >> 24];
  if (!c2) return nullptr;
  auto* c1 = static_cast<TnxBlockContainer*>(c2->bcBlocks[(n >> 16) & 255]);
  if (!c1) return nullptr;
  return static_cast<TnxBlockContainer*>(c1->bcBlocks[(n >> 8) & 255]);
}

void TnxBaseFile::InsertBlock(TnxReadOnlyBlock* aBlock) {
  TnxBlockNumber n = aBlock->robBlockNum;
  auto newContainer = [this]() {
    auto* c = new (std::nothrow) TnxBlockContainer();
    if (!c) throw EnxServerException(DBIERR_NOMEMORY);
    c->bcNext = fiBlockContainerList;
    if (fiBlockContainerList) fiBlockContainerList->bcPrev = c;
    fiBlockContainerList = c;
    return c;
  };
  TnxBlockContainer*& c2 = fiBlocks[n >> 24];
  if (!c2) c2 = newContainer();
  void*& s1 = c2->bcBlocks[(n >> 16) & 255];
  if (!s1) {
    s1 = newContainer();
    c2->bcCount++;
  }
  auto* c1 = static_cast<TnxBlockContainer*>(s1);
  void*& s0 = c1->bcBlocks[(n >> 8) & 255];
  if (!s0) {
    s0 = newContainer();
    c1->bcCount++;
  }
  auto* c0 = static_cast<TnxBlockContainer*>(s0);
  void*& slot = c0->bcBlocks[n & 255];
  if (!slot) c0->bcCount++;
  slot = aBlock;
  aBlock->robInIndex = true;
}

namespace {
void FreeContainer(TnxBlockContainer*& aList, TnxBlockContainer* c) {
  if (c->bcPrev) c->bcPrev->bcNext = c->bcNext;
  else aList = c->bcNext;
  if (c->bcNext) c->bcNext->bcPrev = c->bcPrev;
  delete c;
}
}  // namespace

void TnxBaseFile::RemoveBlock(TnxReadOnlyBlock* aBlock) {
  if (!aBlock->robInIndex) return;
  aBlock->robInIndex = false;
  TnxBlockNumber n = aBlock->robBlockNum;
  TnxBlockContainer* c2 = fiBlocks[n >> 24];
  if (!c2) return;
  auto* c1 = static_cast<TnxBlockContainer*>(c2->bcBlocks[(n >> 16) & 255]);
  if (!c1) return;
  auto* c0 = static_cast<TnxBlockContainer*>(c1->bcBlocks[(n >> 8) & 255]);
  if (!c0 || c0->bcBlocks[n & 255] != aBlock) return;
  c0->bcBlocks[n & 255] = nullptr;
  if (--c0->bcCount > 0) return;
  FreeContainer(fiBlockContainerList, c0);
  c1->bcBlocks[(n >> 8) & 255] = nullptr;
  if (--c1->bcCount > 0) return;
  FreeContainer(fiBlockContainerList, c1);
  c2->bcBlocks[(n >> 16) & 255] = nullptr;
  if (--c2->bcCount > 0) return;
  FreeContainer(fiBlockContainerList, c2);
  fiBlocks[n >> 24] = nullptr;
}

void TnxBaseFile::FreeBlockIndex() {
  while (fiBlockContainerList) FreeContainer(fiBlockContainerList, fiBlockContainerList);
  for (auto& c : fiBlocks) c = nullptr;
}

std::uint32_t TnxBaseFile::CachedBlockCount() const {
  std::uint32_t n = fiBlockZero ? 1 : 0;
  for (TnxReadOnlyBlock* b = fiBlockListHead; b; b = b->robFileNext)
    if (b->robBlockNum != 0) ++n;
  return n;
}

// ---- Walking the physical blocks ---------------------------------------------------------------------

TnxBlockIteratorResult TnxBaseFile::IterateBlocks(const TnxBlockIterator& aIterator) {
  return IterateBlockCookies([&](TnxBlockNumber n, PnxBlock b, const std::vector<std::uint8_t>&) {
    return aIterator ? aIterator(n, b) : birContinue;
  });
}

TnxBlockIteratorResult TnxBaseFile::IterateBlocksRaw(const TnxBlockIterator& aIterator) {
  std::uint32_t size = BlockSizeBytes();
  std::vector<std::uint8_t> buf(size);
  std::int64_t count = PhysicalBlockCount();
  TnxBlockIteratorResult r = birContinue;
  for (std::int64_t n = 0; n < count; ++n) {
    PnxBlock p = buf.data();
    try {
      ReadFileExactAt(n << BlockShift(), size, p);
    } catch (const EnxBaseException&) {
      p = nullptr;
    }
    if (aIterator) r = aIterator(static_cast<TnxBlockNumber>(n), p);
    if (r == birStop) break;
  }
  return r;
}

TnxBlockIteratorResult TnxBaseFile::IterateBlockCookies(const TnxBlockCookieIterator& aIterator) {
  // An enciphered file is read eight blocks to a call and its blocks deciphered together (two
  // side by side): the walk of a recovery reads the whole file in order.
  constexpr std::uint32_t kRun = 8;
  const std::uint32_t size = BlockSizeBytes();
  std::vector<std::uint8_t> buf(std::size_t(size) * kRun);
  std::vector<std::uint8_t> cookies[kRun];
  const std::int64_t count = PhysicalBlockCount();
  TnxBlockIteratorResult r = birContinue;
  for (std::int64_t n = 0; n < count && r != birStop;) {
    std::uint32_t whole = 0;
    if (n > 0 && fiEncryptionEngine) {
      const auto m = static_cast<std::uint32_t>(std::min<std::int64_t>(kRun, count - n));
      try {
        whole = std::min(m, ReadFileAt(n << BlockShift(), size * m, buf.data()) / size);
      } catch (const EnxBaseException&) {
        whole = 0;
      }
    }
    if (whole == 0) {
      // Block 0 (the header is checked, not deciphered), a plain file, or a run that could not
      // be read: the block alone, as a single read gives it.
      PnxBlock p = buf.data();
      cookies[0].clear();
      try {
        ReadDecryptFileExactAt(n << BlockShift(), size, p, cookies[0]);
      } catch (const EnxBaseException&) {
        p = nullptr;
      }
      if (aIterator) r = aIterator(static_cast<TnxBlockNumber>(n), p, cookies[0]);
      ++n;
      continue;
    }
    void* blocks[kRun];
    std::uint32_t numbers[kRun];
    std::vector<std::uint8_t>* cookieRefs[kRun];
    bool authentic[kRun] = {};
    for (std::uint32_t k = 0; k < whole; ++k) {
      blocks[k] = buf.data() + std::size_t(size) * k;
      numbers[k] = static_cast<std::uint32_t>(n + k);
      cookies[k].clear();
      cookieRefs[k] = &cookies[k];
    }
    fiEncryptionEngine->DecodeBlocksEx(whole, blocks, size, numbers, cookieRefs, authentic);
    for (std::uint32_t k = 0; k < whole && r != birStop; ++k)
      if (aIterator)
        r = aIterator(static_cast<TnxBlockNumber>(n + k), authentic[k] ? static_cast<PnxBlock>(blocks[k]) : nullptr,
                      cookies[k]);
    n += whole;
  }
  return r;
}

// ---- The file header --------------------------------------------------------------------------------

void TnxBaseFile::fiUpdateTableChecksum(PnxBlock aHeader) {
  if (!fiHeaderAccessFactory || fiCheckSumSize == 0) return;
  if (PnxBlock c = fiHeaderAccessFactory->GetTableChecksum(aHeader))
    std::memcpy(c, fiChecksum.data(), std::min<std::size_t>(fiCheckSumSize, fiChecksum.size()));
}

TnxErrorCode TnxBaseFile::AddHeader(TnxBaseTransaction* aTrans, const TnxUnicodeStrings& aPasswords,
                                    const std::string& aSignature) {
  TnxBlockHold h;
  h.Block = fiBufMgr->AddBlock(this, aTrans, 0, h.Method);
  fiHeaderAccessFactory.reset();
  fiHeaderAccessFactory = TnxBaseFileHeaderAccessFactory::CreateFactory(aSignature, h.Block, this);
  fiPrecoded.Clear(true);
  fiEncryptionEngine.reset();
  TnxErrorCode code = 0;
  if (!fiEncryptionEngineName.empty()) {
    code = TnxBaseEncryptionEngine::CreateEngine(fiEncryptionEngineName, aPasswords,
                                                 fiHeaderAccessFactory->GetEncryptionEngineHeader(h.Block), true,
                                                 fiForServer, fiEncryptionEngine);
  }
  if (code == 0) {
    fiHeaderAccessFactory->SetupChecksum(h.Block, true);
  } else {
    fiHeaderAccessFactory.reset();
    fiPrecoded.Clear(true);
    fiEncryptionEngine.reset();
  }
  return code;
}

TnxErrorCode TnxBaseFile::ReadHeader(const TnxUnicodeStrings& aPasswords, bool& aIsReadOnly) {
  aIsReadOnly = false;
  fiHeaderAccessFactory.reset();
  std::vector<std::uint8_t> buf(nxMaxBlockSize);
  try {
    if (FileSize() < 4096)
      throw EnxFileHeaderAccessException(
          DBIERR_NOTABLEFILE, "\"" + FileName() + "\" is not a Talvoka formatted file, or its file header is corrupt");
    ReadFileExactAt(0, 4096, buf.data());
    fiHeaderSignature = nxSignatureText(buf.data());
    fiHeaderAccessFactory = TnxBaseFileHeaderAccessFactory::CreateFactory(std::string(), buf.data(), this);
    std::uint32_t size = BlockSizeBytes();
    if (size != 4096) {
      if (FileSize() < size)
        throw EnxFileHeaderAccessException(DBIERR_HEADERCORRUPT,
                                           "\"" + FileName() + "\" is shorter than its header block");
      ReadFileExactAt(0, size, buf.data());
    }
    // The header must describe a file that is there: every block handed out lies in the file.
    if (std::int64_t(fiUsedBlocks) > PhysicalBlockCount())
      throw EnxFileHeaderAccessException(
          DBIERR_HEADERCORRUPT, std::string("The header of \"%s\" counts %d blocks but the file holds %d"),
          TVarRecs{FileName(), fiUsedBlocks, PhysicalBlockCount()});
    if (fiVersion > nxEngineVersion) {
      TnxErrorCode code = EnxBaseException::nxSetMessage(
          DBIERR_NX_NEWERVERSION,
          FormatV("Table \"%s\" was created with version %5.4f of Talvoka, which is newer than this "
                  "server's version (%5.4f).",
                  TVarRecs{FileName(), double(fiVersion) / 10000.0, double(nxEngineVersion) / 10000.0},
                  nxInvariantFormatSettings()));
      fiHeaderAccessFactory.reset();
      return code;
    }
    std::int64_t maxSize = CalcMaxFileSize();
    std::int64_t maxBlocks = maxSize >> BlockShift();
    fiMaxBlocks = maxBlocks > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<std::uint32_t>(maxBlocks);
    fiPrecoded.Clear(true);
    fiEncryptionEngine.reset();
    if (!fiEncryptionEngineName.empty()) {
      TnxErrorCode code = TnxBaseEncryptionEngine::CreateEngine(
          fiEncryptionEngineName, aPasswords, fiHeaderAccessFactory->GetEncryptionEngineHeader(buf.data()), false,
          fiForServer, fiEncryptionEngine);
      if (code == DBIERR_TABLEREADONLY) {
        aIsReadOnly = true;
        code = 0;
      }
      if (code != 0) {
        fiHeaderAccessFactory.reset();
        fiPrecoded.Clear(true);
        fiEncryptionEngine.reset();
        return code;
      }
      fiHeaderAccessFactory->SetupChecksum(buf.data(), false);
      if (fiEncryptionEngine) fiEncryptionEngine->VerifyHeaderChecksum(buf.data(), size);
    }
  } catch (...) {
    fiHeaderAccessFactory.reset();
    fiPrecoded.Clear(true);
    fiEncryptionEngine.reset();
    throw;
  }
  return 0;
}

// ---- Header formats: registry and bases -----------------------------------------------------------

namespace {
std::recursive_mutex gFactoryLock;
std::map<std::string, const TnxFileHeaderAccessFactoryClass*>* gFactories = nullptr;
bool gFactoriesDefaulted = false;

std::map<std::string, const TnxFileHeaderAccessFactoryClass*>* Factories() {
  if (!gFactoriesDefaulted) {
    gFactoriesDefaulted = true;
    nxRegisterStandardHeaderAccessFactories();
  }
  return gFactories;
}

const TnxFileHeaderAccessFactoryClass* FindFactoryClass(const std::string& aKey, TnxErrorCode aUnknownCode,
                                                        const std::string& aUnknownMessage) {
  std::map<std::string, const TnxFileHeaderAccessFactoryClass*>* m;
  {
    std::lock_guard<std::recursive_mutex> g(gFactoryLock);
    m = Factories();
    if (!m || m->empty()) throw EnxFileHeaderAccessException(DBIERR_NX_NOHEADERFACTORIES);
    auto it = m->find(aKey);
    if (it != m->end()) return it->second;
  }
  if (aUnknownMessage.empty()) throw EnxFileHeaderAccessException(aUnknownCode);
  throw EnxFileHeaderAccessException(aUnknownCode, aUnknownMessage);
}
}  // namespace

void TnxBaseFileHeaderAccessFactory::Register(const std::string& aSignature,
                                              const TnxFileHeaderAccessFactoryClass& aClass) {
  std::lock_guard<std::recursive_mutex> g(gFactoryLock);
  if (!gFactories) gFactories = new std::map<std::string, const TnxFileHeaderAccessFactoryClass*>();
  std::string key = aSignature.substr(0, 4);
  if (gFactories->count(key))
    throw EnxFileHeaderAccessException(DBIERR_NAMENOTUNIQUE, std::string("Duplicate file header signature \"%s\""),
                                       TVarRecs{key});
  (*gFactories)[key] = &aClass;
}

void TnxBaseFileHeaderAccessFactory::UnRegister(const TnxFileHeaderAccessFactoryClass& aClass) {
  std::lock_guard<std::recursive_mutex> g(gFactoryLock);
  gFactoriesDefaulted = true;
  if (!gFactories) return;
  for (auto it = gFactories->begin(); it != gFactories->end();) {
    if (it->second == &aClass) it = gFactories->erase(it);
    else ++it;
  }
  if (gFactories->empty()) {
    delete gFactories;
    gFactories = nullptr;
  }
}

std::unique_ptr<TnxBaseFileHeaderAccessFactory> TnxBaseFileHeaderAccessFactory::CreateFactory(
    const std::string& aSignature, PnxBlock aHeader, TnxBaseFile* aFile) {
  std::string key = !aSignature.empty() ? aSignature.substr(0, 4) : std::string(reinterpret_cast<char*>(aHeader), 4);
  const TnxFileHeaderAccessFactoryClass* c = FindFactoryClass(
      key, DBIERR_NOTABLEFILE, "\"" + aFile->FileName() + "\" is not a Talvoka formatted file, or its file header is corrupt");
  return c->Create(aSignature, aFile, aHeader);
}

void TnxBaseFileHeaderAccessFactory::CheckValid(TnxDataDictionary* aDataDictionary, bool aForBuild) {
  const TnxFileHeaderAccessFactoryClass* c =
      FindFactoryClass(aDataDictionary->HeaderSignature(), DBIERR_NX_HEADERACCESSNOTSUPPORTED, std::string());
  if (c->CheckValid) c->CheckValid(aDataDictionary, aForBuild);
}

std::uint32_t TnxBaseFileHeaderAccessFactory::GetAdditionalReservedSpace(const std::string& aSignature) {
  return FindFactoryClass(aSignature, DBIERR_NX_HEADERACCESSNOTSUPPORTED, std::string())->AdditionalReservedSpace;
}

void TnxBaseFileHeaderAccessFactory::SetupChecksum(PnxBlock aHeader, bool aNew) {
  TnxBaseFile* f = bfhafFile;
  f->fiCheckSumSize = f->fiEncryptionEngine ? f->fiEncryptionEngine->EngineClass().ChecksumSize : 0;
  f->fiChecksum.assign(f->fiCheckSumSize, 0);
  if (!aNew && f->fiCheckSumSize > 0)
    if (PnxBlock c = GetTableChecksum(aHeader)) std::memcpy(f->fiChecksum.data(), c, f->fiCheckSumSize);
}

TnxBaseFileHeaderAccess::TnxBaseFileHeaderAccess(TnxBaseTransaction* aTrans, bool aMarkDirty,
                                                 TnxBlockAccess* aBlockAccess)
    : bfhaHeaderFile(aBlockAccess->baFile), bfhaIsDirty(aMarkDirty), bfhaBlockAccess(aBlockAccess) {}

TnxBaseFileHeaderAccess::~TnxBaseFileHeaderAccess() { ReleaseHeader(); }

void TnxBaseFileHeaderAccess::ReleaseHeader() {
  if (bfhaRelease) bfhaRelease(bfhaHeader);
  bfhaHeader = nullptr;
}

void TnxBaseFileHeaderAccess::MarkDirty(TnxBaseTransaction* aTrans) {
  if (bfhaIsDirty) return;
  ReleaseHeader();
  bfhaIsDirty = true;
  if (bfhaMainHeader) bfhaMainHeader->MarkDirty(aTrans);
  LoadHeader(aTrans);
}

void TnxBaseFileHeaderAccess::ChangePassword(const std::string&) {
  throw EnxFileHeaderAccessException(DBIERR_NOTSUPPORTED, std::string("%s not supported by %s"),
                                     TVarRecs{"ChangePassword", ClassName()});
}

// ---- Block access -------------------------------------------------------------------------------------

TnxBlockAccess::TnxBlockAccess(TnxBaseFile* aFile, TnxBlockAccess* aMain, const std::string& aBaseName,
                               std::int32_t aID)
    : baFile(aFile), baID(aID), baMain(aMain), baBaseName(aBaseName) {}

const std::string& TnxBlockAccess::fiName() const { return baFile->fiName; }
TnxBufferManager* TnxBlockAccess::BufferManager() const { return baFile->fiBufMgr; }
std::uint32_t TnxBlockAccess::fiBlockSizeBytes() const { return baFile->fiBlockSizeBytes; }

PnxBlock TnxBlockAccess::GetBlock(TnxBaseTransaction* aTrans, TnxBlockNumber aBlockNumber, std::int32_t aID,
                                  bool aMarkDirty, TnxReleaseMethod& aReleaseMethod) {
  return Verified(baFile->fiBufMgr->GetBlock(baFile, aTrans, aBlockNumber, aMarkDirty, aReleaseMethod), aBlockNumber,
                  aID, aReleaseMethod);
}

PnxBlock TnxBlockAccess::Verified(PnxBlock b, TnxBlockNumber aBlockNumber, std::int32_t aID,
                                  TnxReleaseMethod& aReleaseMethod) {
  TnxBaseFileHeaderAccessFactory* factory = baFile->fiHeaderAccessFactory.get();
  if (factory->VerifiesQuickly(b, aBlockNumber, aID)) return b;
  try {
    factory->VerifyID(b, aBlockNumber, aID);
  } catch (...) {
    aReleaseMethod(b);
    throw;
  }
  return b;
}

PnxBlock TnxBlockAccess::PeekBlock(TnxBaseTransaction* aTrans, TnxBlockNumber aBlockNumber, std::int32_t aID) {
  PnxBlock b = baFile->fiBufMgr->PeekBlock(baFile, aTrans, aBlockNumber);
  baFile->fiHeaderAccessFactory->VerifyID(b, aBlockNumber, aID);
  return b;
}

void TnxBlockRun::Flush() {
  if (FTaken) FAccess.File()->fiBufMgr->TouchRun(FImages, FTaken);
  FCount = 0;
  FTaken = 0;
}

PnxBlock TnxBlockRun::LookUp(TnxBlockNumber aBlock, std::int32_t aID, std::uint32_t aAhead) {
  TnxBaseFile* f = FAccess.File();
  Flush();
  FFactory = f->fiHeaderAccessFactory.get();
  FFirst = aBlock;
  FCount = f->fiBufMgr->FindRun(f, FTrans, aBlock, std::clamp<std::uint32_t>(aAhead, 1, nxMax), FImages, FBytes);
  if (FCount == 0) return FAccess.PeekBlock(FTrans, aBlock, aID);
  FTaken = 1;
  Verify(FBytes[0], aBlock, aID);
  return FBytes[0];
}

PnxBlock TnxBlockAccess::GetValidBlock(TnxBaseTransaction* aTrans, TnxBlockNumber aBlockNumber, std::int32_t aID,
                                       bool aMarkDirty, TnxReleaseMethod& aReleaseMethod) {
  // The check and the fetch under this one hold of the lock, neither taking it again (a round
  // trip of the recursive lock each, on every block an engine reads); a disk read inside still
  // lets it go completely.
  TnxBufferManager* bm = baFile->fiBufMgr;
  TnxBufferManagerLock g(bm);
  if (!ValidBlockHeld(aBlockNumber, aTrans)) return nullptr;
  return Verified(bm->GetBlockHeld(baFile, aTrans, aBlockNumber, aMarkDirty, aReleaseMethod), aBlockNumber, aID,
                  aReleaseMethod);
}

void TnxBlockAccess::DirtyBlock(TnxBlockNumber aBlockNumber, TnxBaseTransaction* aTrans, PnxBlock& aModifiableBlock,
                                PnxBlock aHeld) {
  baFile->fiBufMgr->DirtyBlock(baFile, aBlockNumber, aTrans, aModifiableBlock, aHeld);
}

std::unique_ptr<TnxBaseFileHeaderAccess> TnxBlockAccess::HeaderAccess(TnxBaseTransaction* aTrans, bool aMarkDirty) {
  if (!baFile->fiHeaderAccessFactory)
    throw EnxFileHeaderAccessException(DBIERR_HEADERCORRUPT, std::string("The file \"%s\" has no header"),
                                       TVarRecs{baFile->FileName()});
  return baFile->fiHeaderAccessFactory->CreateFileHeaderAccess(aTrans, aMarkDirty, this);
}

bool TnxBlockAccess::ValidBlock(TnxBlockNumber aBlockNumber, TnxBaseTransaction* aTrans) {
  if (aBlockNumber == 0) return false;
  TnxBufferManagerLock g(baFile->fiBufMgr);
  return ValidBlockHeld(aBlockNumber, aTrans);
}

bool TnxBlockAccess::ValidBlockHeld(TnxBlockNumber aBlockNumber, TnxBaseTransaction* aTrans) const {
  if (aBlockNumber == 0) return false;
  if (aTrans && aTrans == baFile->fiTrans) return aBlockNumber < baFile->fiTransUsedBlocks;
  if (aTrans && aTrans->IsSnapshot()) {
    std::uint32_t id = aTrans->btSnapshotID;
    if (id < baFile->fiSnapShotLinks.size() && baFile->fiSnapShotLinks[id])
      return aBlockNumber < baFile->fiSnapShotLinks[id]->fsslUsedBlocks;
  }
  return aBlockNumber < baFile->fiUsedBlocks;
}

std::uint32_t TnxBlockAccess::UsedBlocksFor(TnxBaseTransaction* aTrans) {
  TnxBufferManagerLock g(baFile->fiBufMgr);
  if (aTrans && aTrans == baFile->fiTrans) return baFile->fiTransUsedBlocks;
  if (aTrans && aTrans->IsSnapshot()) {
    std::uint32_t id = aTrans->btSnapshotID;
    if (id < baFile->fiSnapShotLinks.size() && baFile->fiSnapShotLinks[id])
      return baFile->fiSnapShotLinks[id]->fsslUsedBlocks;
  }
  return baFile->fiUsedBlocks;
}

bool TnxBlockAccess::ValidBlock(TnxBlockNumber aBlockNumber, TnxBaseFileHeaderAccess* aHeaderAccess) {
  if (aBlockNumber == 0) return false;
  if (aHeaderAccess) return aBlockNumber < aHeaderAccess->UsedBlocks();
  return aBlockNumber < baFile->fiUsedBlocks;
}

void TnxBlockAccess::ChangePassword(TnxBaseTransaction* aTrans, const std::string& aNewPassword) {
  if (baID != 0)
    throw EnxBaseFileException(DBIERR_NOTSUPPORTED, std::string("ChangePassword is only allowed for the root table"));
  if (!baFile->fiEncryptionEngine)
    throw EnxBaseFileException(DBIERR_NOTSUPPORTED,
                               std::string("ChangePassword is only supported for tables with an encryption engine"));
  std::unique_ptr<TnxBaseFileHeaderAccess> ha = HeaderAccess(aTrans, true);
  ha->ChangePassword(aNewPassword);
}

TnxLSN TnxBlockAccess::baGetCurrentLSN(TnxBaseTransaction* aTrans) {
  std::unique_ptr<TnxBaseFileHeaderAccess> ha = HeaderAccess(aTrans, false);
  return ha->CurrentLSN();
}

// ---- Journal engine classes --------------------------------------------------------------------------

namespace {
std::mutex gJournalLock;
std::vector<const TnxJournalEngineClass*> gJournalClasses;
const TnxJournalEngineClass* gJournalClass = nullptr;
bool gJournalChosen = false;  // set by the first choice or by nxSetJournalEngineClass
std::once_flag gJournalOnce;

// The standard classes join the list and the default is chosen exactly once: a thread that asks
// while another is doing it waits for it, so that nobody is handed a class not yet chosen.
void EnsureJournalClasses() {
  std::call_once(gJournalOnce, [] {
    nxRegisterStandardJournalEngines();
    std::lock_guard<std::mutex> g(gJournalLock);
    if (gJournalChosen) return;
    gJournalChosen = true;
    for (auto* c : gJournalClasses)
      if (SameText(c->Name, nxDefaultJournalEngineClassName)) gJournalClass = c;
  });
}
}  // namespace

void nxRegisterJournalEngineClass(const TnxJournalEngineClass& aClass) {
  std::lock_guard<std::mutex> g(gJournalLock);
  for (auto* c : gJournalClasses)
    if (c == &aClass || SameText(c->Name, aClass.Name)) return;
  gJournalClasses.push_back(&aClass);
}

void nxUnregisterJournalEngineClass(const TnxJournalEngineClass& aClass) {
  std::lock_guard<std::mutex> g(gJournalLock);
  std::erase(gJournalClasses, &aClass);
  if (gJournalClass == &aClass) gJournalClass = nullptr;
}

const TnxJournalEngineClass* nxFindJournalEngineClass(const std::string& aName) {
  EnsureJournalClasses();
  std::lock_guard<std::mutex> g(gJournalLock);
  for (auto* c : gJournalClasses)
    if (SameText(c->Name, aName)) return c;
  return nullptr;
}

const TnxJournalEngineClass* nxJournalEngineClass() {
  EnsureJournalClasses();
  std::lock_guard<std::mutex> g(gJournalLock);
  return gJournalClass;
}

void nxSetJournalEngineClass(const TnxJournalEngineClass* aClass) {
  std::lock_guard<std::mutex> g(gJournalLock);
  gJournalChosen = true;
  gJournalClass = aClass;
}

}  // namespace korvi
