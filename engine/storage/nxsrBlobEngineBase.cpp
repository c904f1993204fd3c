#include "engine/storage/nxsrBlobEngineBase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxsdTableDescriptors.h"
#include "engine/storage/nxseJournalEngine.h"
#include "engine/storage/nxseSegmentedBlobEngine.h"
#include "engine/storage/nxseSimpleBlobEngine.h"
#include "rtl/SysUtils.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KORVI_BLOB_LINE_COPY 1
#endif

namespace korvi {

#ifdef KORVI_BLOB_LINE_COPY
namespace {

// Below this the set-up is not repaid. The copy needs at least 64 bytes: its first and its last
// 64 are moved as they lie, unaligned.
constexpr std::size_t nxLineCopyFrom = 256;

bool LineCopyPossible() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
}

// The line copy answers the string copy's loss at differing line offsets. On an AMD processor
// with the same byte permutes memcpy read a 1 MiB BLOB from the cache about a tenth faster than
// the line copy, so on AMD's processors memcpy is taken.
bool LineCopyPays() {
  __builtin_cpu_init();
  return LineCopyPossible() && __builtin_cpu_is("intel");
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void CopyByLines(std::uint8_t* aTo,
                                                                         const std::uint8_t* aFrom,
                                                                         std::size_t aLen) {
  alignas(64) static constexpr std::uint8_t kIota[64] = {
      0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
      22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
      44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};
  std::uint8_t* const toEnd = aTo + aLen;
  const std::uint8_t* const fromEnd = aFrom + aLen;
  // The first 64 bytes as they lie; from the destination's next line boundary on, whole lines.
  _mm512_storeu_si512(aTo, _mm512_loadu_si512(aFrom));
  const std::size_t head = 64 - (reinterpret_cast<std::uintptr_t>(aTo) & 63);
  std::uint8_t* to = aTo + head;
  const std::uint8_t* from = aFrom + head;
  const unsigned shift = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(from) & 63);
  const std::uint8_t* line = from - shift;
  // Byte i of a stored line is byte i + shift of the two source lines side by side.
  const __m512i pick = _mm512_add_epi8(_mm512_load_si512(kIota), _mm512_set1_epi8(static_cast<char>(shift)));
  // The masked loads leave out the bytes before the source and after its end: they are not read.
  __m512i lo = _mm512_maskz_loadu_epi8(~0ULL << shift, line);
  while (toEnd - to >= 64) {
    const std::uint8_t* next = line + 64;
    const std::ptrdiff_t left = fromEnd - next;
    const __m512i hi = left >= 64 ? _mm512_load_si512(next)
                                  : _mm512_maskz_loadu_epi8(left > 0 ? (~0ULL >> (64 - left)) : 0, next);
    _mm512_store_si512(to, _mm512_permutex2var_epi8(lo, pick, hi));
    lo = hi;
    line = next;
    to += 64;
  }
  // The last bytes: the source's last 64 to the destination's last 64, over what is there already.
  if (to != toEnd) _mm512_storeu_si512(toEnd - 64, _mm512_loadu_si512(fromEnd - 64));
}

}  // namespace
#endif

void nxCopyBlockBytes(std::uint8_t* aTo, const std::uint8_t* aFrom, std::size_t aLen) {
#ifdef KORVI_BLOB_LINE_COPY
  if (nxBlockCopyByLines() && aLen >= nxLineCopyFrom) {
    CopyByLines(aTo, aFrom, aLen);
    return;
  }
#endif
  // An empty piece may come with no source at all, which memcpy may not be given.
  if (aLen != 0) std::memcpy(aTo, aFrom, aLen);
}

bool nxBlockCopyByLines() {
#ifdef KORVI_BLOB_LINE_COPY
  static const bool lines = LineCopyPays();
  return lines;
#else
  return false;
#endif
}

bool nxCopyBlockBytesByLines(std::uint8_t* aTo, const std::uint8_t* aFrom, std::size_t aLen) {
#ifdef KORVI_BLOB_LINE_COPY
  static const bool possible = LineCopyPossible();
  if (!possible) return false;
  if (aLen >= nxLineCopyFrom)
    CopyByLines(aTo, aFrom, aLen);
  else if (aLen != 0)
    std::memcpy(aTo, aFrom, aLen);
  return true;
#else
  (void)aTo;
  (void)aFrom;
  (void)aLen;
  return false;
#endif
}

TStream* nxLockedCopyTarget(TStream& aStream, std::uint32_t aLen) {
  if (auto* ms = dynamic_cast<TnxMemoryStream*>(&aStream)) {
    const std::int64_t end = ms->Position() + static_cast<std::int64_t>(aLen);
    if (ms->Position() < 0 || end > INT32_MAX) return nullptr;
    if (end > ms->Capacity()) ms->SetCapacity(static_cast<std::int32_t>(end));
    return ms;
  }
  // A stream over the caller's buffer never grows: its writes are copies.
  if (auto* ss = dynamic_cast<TnxStaticMemoryStream*>(&aStream)) return ss;
  return nullptr;
}

TnxStreamCopy::TnxStreamCopy(TStream& aTarget) : FTarget(aTarget) {
  auto* ms = dynamic_cast<TnxCustomMemoryStream*>(&aTarget);
  if (!ms) return;
  const std::int64_t pos = ms->Position(), size = ms->Size();
  // A gap beyond the end reads as zeros: the stream's own write makes it.
  if (pos < 0 || pos > size) return;
  std::int64_t room = 0;
  if (auto* m = dynamic_cast<TnxMemoryStream*>(ms)) {
    room = m->Capacity() - pos;
    FGrows = true;
  } else if (dynamic_cast<TnxStaticMemoryStream*>(ms)) {
    room = size - pos;
  }
  if (room <= 0) return;
  FMemory = ms;
  FStart = pos;
  FBase = FAt = ms->Memory() + pos;
  FRoom = static_cast<std::uint32_t>(std::min<std::int64_t>(room, UINT32_MAX));
}

void TnxStreamCopy::Spill(const std::uint8_t* aBytes, std::uint32_t aLen) {
  const std::uint32_t n = FRoom;
  if (n != 0) std::memcpy(FAt, aBytes, n);
  FAt += n;
  FRoom = 0;
  Close();
  FTarget.WriteBuffer(aBytes + n, aLen - n);
}

void TnxStreamCopy::Close() {
  if (!FMemory) return;
  const std::int64_t end = FStart + (FAt - FBase);
  if (FGrows) static_cast<TnxMemoryStream*>(FMemory)->TakeWritten(end);
  FMemory->Seek(end, soBeginning);
  FMemory = nullptr;
  FRoom = 0;
}

namespace fs = std::filesystem;

namespace {

TnxEngineRegistry<TnxBlobEngineFactory>& BlobRegistryRaw() {
  static TnxEngineRegistry<TnxBlobEngineFactory> r;
  return r;
}

std::once_flag gBlobStandardOnce;

void RegisterBlobStandardOnce() {
  // The kinds of the table file itself come first in the kind list.
  nxRegisterStandardSubEngines();
  nxAddSubEngineClass(TnxBaseBlobEngine::Kind());
  try {
    TnxBaseBlobEngine::RegisterEngine(TnxSegmentedBlobEngine::StaticClass(), TnxSegmentedBlobEngine::Factory(),
                                      "nx1xDefault");
  } catch (const std::exception&) {
    // Another unit serves the name already.
  }
  try {
    TnxBaseBlobEngine::RegisterEngine(TnxSimpleBlobEngine::StaticClass(), TnxSimpleBlobEngine::Factory(), "nx1xSimple");
  } catch (const std::exception&) {
    // Another unit serves the name already.
  }
}

// Registered as soon as the unit is part of the program, so that a dictionary check sees the
// BLOB kind even before an engine was made.
const bool gBlobKindRegistered = [] {
  nxRegisterStandardBlobEngines();
  return true;
}();

[[noreturn]] void RaiseUnknownBlob(const std::string& aName) {
  throw EnxBaseBlobEngineException(DBIERR_NX_SUBENGINENOTSUPPORTED, "Unknown BLOB engine: \"" + aName + "\"");
}

// Whether a path (lexically normal, absolute) lies inside a folder (with its trailing separator).
bool Inside(const std::string& aPath, const std::string& aFolder) {
  return aPath.size() > aFolder.size() && aPath.compare(0, aFolder.size(), aFolder) == 0;
}

std::string WithSeparator(std::string s) {
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

TnxErrorCode FileBlobError(TnxErrorCode aCode, const std::string& aFileName, const std::string& aReason) {
  return EnxBaseException::nxSetMessage(aCode, nxErrorCodeToText(aCode) + Format(" [%s: %s]", aFileName, aReason));
}

// Files the process keeps for itself and never lets a file BLOB name (nxKeepFromFileBlobs): by
// their identity, so that another name of the same file (a hard link) is refused as well, and by
// their path, so that a file made anew under the name is refused too.
struct TKeptFile {
  dev_t Dev;
  ino_t Ino;
  std::string Path;
};
std::mutex gKeptFilesLock;
std::vector<TKeptFile> gKeptFiles;

bool IsKeptFile(const struct stat& aStat) {
  std::lock_guard<std::mutex> g(gKeptFilesLock);
  for (const TKeptFile& k : gKeptFiles)
    if (k.Dev == aStat.st_dev && k.Ino == aStat.st_ino) return true;
  return false;
}

bool IsKeptPath(const std::string& aPath) {
  std::lock_guard<std::mutex> g(gKeptFilesLock);
  for (const TKeptFile& k : gKeptFiles)
    if (k.Path == aPath) return true;
  return false;
}

// The engine's own files in a database folder: the folder's number, the restructure's markers,
// journals and table files. Their bytes are the tables' (past their passwords and rights) or
// the engine's bookkeeping, never a document of a table. aOwnExtension: the extension of the
// table file the BLOBs live in (the engine's table extension may be set otherwise than "nx1").
bool IsEngineFileName(const fs::path& aPath, const std::string& aOwnExtension) {
  const std::string name = aPath.filename().string();
  if (SameText(name, "nxTrans.cfg") || SameText(name, "nxRestructure.swp")) return true;
  std::string ext = aPath.extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  if (ext.empty()) return false;
  return SameText(ext, nxJournalExtension) || SameText(ext, "nxcopy") || SameText(ext, "nx1") ||
         (!aOwnExtension.empty() && SameText(ext, aOwnExtension));
}

// Whatever its name, a file that begins as a table file's header block ("NX!1", "NX!2") or a
// journal ("NXJH") is the engine's.
bool HasEngineSignature(int aFd) {
  char head[4] = {};
  ssize_t got = ::pread(aFd, head, sizeof head, 0);
  if (got != static_cast<ssize_t>(sizeof head)) return false;
  return std::memcmp(head, "NX!", 3) == 0 || std::memcmp(head, "NXJH", 4) == 0;
}

// Why an opened file may not be read as a file BLOB (empty: it may).
std::string OpenedFileBlobRefusal(int aFd, const struct stat& aStat) {
  if (!S_ISREG(aStat.st_mode)) return "not a regular file";
  if (IsKeptFile(aStat)) return "soubor patří serveru, ne tabulce";
  if (HasEngineSignature(aFd)) return "soubor je souborem databázového stroje, ne dokumentem tabulky";
  return std::string();
}

// Closes a descriptor once; the close's failure is reported by Close().
class TFileBlobHandle {
 public:
  explicit TFileBlobHandle(int aFd) : FFd(aFd) {}
  ~TFileBlobHandle() {
    if (FFd >= 0) ::close(FFd);
  }
  TFileBlobHandle(const TFileBlobHandle&) = delete;
  TFileBlobHandle& operator=(const TFileBlobHandle&) = delete;
  int Fd() const { return FFd; }
  bool Close() {
    int fd = FFd;
    FFd = -1;
    return ::close(fd) == 0;
  }

 private:
  int FFd;
};

}  // namespace

void nxRegisterStandardBlobEngines() {
  std::call_once(gBlobStandardOnce, [] { RegisterBlobStandardOnce(); });
}

// ---- Kind and registry ------------------------------------------------------------------------------

TnxBaseBlobEngine::TnxBaseBlobEngine(TnxBaseBlobDescriptor* aDescriptor, TnxBlockAccess* aBlobFile,
                                     std::uint32_t aTableVersion)
    : TnxBaseSubEngine(aDescriptor, aTableVersion), bbeBlobFile(aBlobFile) {}

const TnxSubEngineKind& TnxBaseBlobEngine::Kind() {
  static const TnxSubEngineKind k{"TnxBaseBlobEngine", "BLOB", &TnxBaseBlobEngine::CheckValidDictionary};
  return k;
}

TnxEngineRegistry<TnxBlobEngineFactory>& TnxBaseBlobEngine::Registry() {
  nxRegisterStandardBlobEngines();
  return BlobRegistryRaw();
}

void TnxBaseBlobEngine::RegisterEngine(const TnxClass& aClass, const TnxBlobEngineFactory& aFactory,
                                       const std::string& aName) {
  BlobRegistryRaw().Register(aClass, aFactory, aName);
}

void TnxBaseBlobEngine::UnregisterEngine(const TnxClass& aClass) { BlobRegistryRaw().Unregister(aClass); }

bool TnxBaseBlobEngine::FindSubEngineClass(const std::string& aName, const TnxClass*& aClass,
                                           TnxBlobEngineFactory& aFactory) {
  return Registry().Find(aName, aClass, aFactory);
}

std::unique_ptr<TnxBaseBlobEngine> TnxBaseBlobEngine::CreateEngine(TnxBaseTableDescriptor* aTable,
                                                                   const TnxBlockAccessList& aFiles,
                                                                   TnxBaseTransaction* aTrans) {
  return CreateEngine(aTable ? aTable->BlobDescriptor() : nullptr, aFiles, aTrans);
}

std::unique_ptr<TnxBaseBlobEngine> TnxBaseBlobEngine::CreateEngine(TnxBaseBlobDescriptor* aDescriptor,
                                                                   const TnxBlockAccessList& aFiles,
                                                                   TnxBaseTransaction* aTrans) {
  if (!aDescriptor) return nullptr;
  const TnxClass* cls = nullptr;
  TnxBlobEngineFactory f{};
  if (!FindSubEngineClass(aDescriptor->BlobEngine(), cls, f) || !f.Create) RaiseUnknownBlob(aDescriptor->BlobEngine());
  std::int32_t n = aDescriptor->FileNumber();
  if (aFiles.empty() || n < 0 || static_cast<std::size_t>(n) >= aFiles.size() || !aFiles[static_cast<std::size_t>(n)])
    throw EnxBaseBlobEngineException(DBIERR_INVALIDPARAM, std::string("The table has no file %d"), TVarRecs{n});
  std::uint32_t version = aFiles[0] && aFiles[0]->File() ? aFiles[0]->File()->Version() : 0;
  return f.Create(aDescriptor, aFiles[static_cast<std::size_t>(n)], version, aTrans);
}

void TnxBaseBlobEngine::CheckValidFromDescriptor(TnxBaseBlobDescriptor* aDescriptor) {
  if (!aDescriptor) return;
  const TnxClass* cls = nullptr;
  TnxBlobEngineFactory f{};
  if (!FindSubEngineClass(aDescriptor->BlobEngine(), cls, f)) RaiseUnknownBlob(aDescriptor->BlobEngine());
  if (f.CheckValidDescriptor) f.CheckValidDescriptor(aDescriptor);
}

void TnxBaseBlobEngine::CheckValidDictionary(TnxBaseTableDescriptor* aTable) {
  if (aTable) CheckValidFromDescriptor(aTable->BlobDescriptor());
}

// ---- File BLOBs -------------------------------------------------------------------------------------

bool TnxBaseBlobEngine::ResolveFileBlobName(const std::string& aFileName, bool aMustExist, std::string& aPath,
                                            std::string& aReason) const {
  aPath.clear();
  // A NUL would cut the name short in every call of the system: the name is refused, not cut.
  if (aFileName.find('\0') != std::string::npos) {
    aReason = "jméno souboru obsahuje nulový znak";
    return false;
  }
  std::string name = Trim(aFileName);
  if (name.empty()) {
    aReason = "the file name is empty";
    return false;
  }
  // A ".." part can only lead upwards; it is refused outright, whatever it resolves to. Both
  // separators count, so that names written on another platform are judged the same way.
  {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= name.size(); ++i)
      if (i == name.size() || name[i] == '/' || name[i] == '\\') {
        if (name.compare(start, i - start, "..") == 0 && i - start == 2) {
          aReason = "the name leads out of the database folder";
          return false;
        }
        start = i + 1;
      }
  }
  TnxBaseFile* file = bbeBlobFile ? bbeBlobFile->File() : nullptr;
  if (!file) {
    aReason = "the table has no folder";
    return false;
  }
  const std::string folder = WithSeparator(fs::path(file->ExpandRelativeFileName("")).lexically_normal().string());
  const std::string full = fs::path(file->ExpandRelativeFileName(name)).lexically_normal().string();
  if (!Inside(full, folder)) {
    aReason = "the file does not lie in the database folder";
    return false;
  }
  const std::string ownExtension = fs::path(file->Name()).extension().string();
  auto engineOrKept = [&](const std::string& aCandidate) {
    if (IsEngineFileName(aCandidate, ownExtension.empty() ? ownExtension : ownExtension.substr(1))) {
      aReason = "soubor je souborem databázového stroje, ne dokumentem tabulky";
      return true;
    }
    if (IsKeptPath(aCandidate)) {
      aReason = "soubor patří serveru, ne tabulce";
      return true;
    }
    return false;
  };
  if (engineOrKept(full)) return false;
  std::error_code ec;
  bool exists = fs::exists(fs::symlink_status(full, ec)) && !ec;
  if (!exists) {
    if (aMustExist) {
      aReason = "the file does not exist";
      return false;
    }
    aPath = full;
    return true;
  }
  // Symbolic links may point anywhere: the real place of the file decides.
  fs::path realFolder = fs::canonical(folder, ec);
  if (ec) {
    aReason = "the database folder cannot be resolved";
    return false;
  }
  fs::path real = fs::canonical(full, ec);
  if (ec) {
    // A link that leads nowhere.
    aReason = aMustExist ? "the file does not exist" : "the name cannot be resolved";
    if (aMustExist) return false;
    aPath = full;
    return true;
  }
  if (!Inside(real.string(), WithSeparator(realFolder.string()))) {
    aReason = "the file does not lie in the database folder";
    return false;
  }
  // A link inside the folder may still point at the engine's own files.
  if (engineOrKept(real.string())) return false;
  aPath = real.string();
  return true;
}

int TnxBaseBlobEngine::OpenFileBlob(const std::string& aFileName, TnxErrorCode& aCode, std::string& aReason) const {
  std::string path;
  aCode = DBIERR_NX_FILEBLOBOPEN;
  if (!ResolveFileBlobName(aFileName, true, path, aReason)) return -1;
  // O_NONBLOCK: a pipe put in the file's place must not hold the server's thread; the check below
  // refuses it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    aReason = nxSysErrorMessage(errno);
    return -1;
  }
  // What is checked is what was opened: the descriptor's file, not the name's.
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    aReason = nxSysErrorMessage(errno);
  } else {
    aReason = OpenedFileBlobRefusal(fd, st);
    if (aReason.empty()) return fd;
  }
  ::close(fd);
  return -1;
}

TnxErrorCode TnxBaseBlobEngine::ReadWithLength(TnxBaseTransaction* aTrans, std::int64_t aBlobNr,
                                               const TnxBlobLinkGetLength& aLengthMethod,
                                               const TnxBlobLinkRead& aReadMethod, TStream& aStream,
                                               std::uint32_t& aLength) {
  aLength = 0;
  TnxErrorCode r = GetBlobLength(aTrans, aBlobNr, aLengthMethod, aLength);
  if (r == 0 && aLength != 0) r = Read(aTrans, aBlobNr, 0, aLength, aReadMethod, aStream);
  return r;
}

void TnxBaseBlobEngine::CheckNewFileBlobName(
    const std::string& aFileName, const std::function<void(TnxErrorCode, const std::string&)>& aRaise) const {
  std::string path, reason;
  if (!ResolveFileBlobName(aFileName, false, path, reason))
    aRaise(DBIERR_NX_FILEBLOBOPEN, nxErrorCodeToText(DBIERR_NX_FILEBLOBOPEN) + Format(" [%s: %s]", aFileName, reason));
  // A file that is there already is judged by what it is, as a read will judge it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) reason = OpenedFileBlobRefusal(fd, st);
  ::close(fd);
  if (!reason.empty())
    aRaise(DBIERR_NX_FILEBLOBOPEN, nxErrorCodeToText(DBIERR_NX_FILEBLOBOPEN) + Format(" [%s: %s]", aFileName, reason));
}

TnxErrorCode TnxBaseBlobEngine::ReadFileBlob(const std::string& aFileName, std::uint32_t aOffset, std::uint32_t aLen,
                                             TStream& aStream) {
  TnxErrorCode code = 0;
  std::string reason;
  TFileBlobHandle h(OpenFileBlob(aFileName, code, reason));
  if (h.Fd() < 0) return FileBlobError(code, aFileName, reason);
  // In pieces, so that a large read never needs the whole length in memory at once.
  constexpr std::uint32_t kPiece = 1u << 20;
  std::vector<std::uint8_t> buf(std::min(aLen, kPiece));
  std::uint64_t pos = aOffset;
  std::uint32_t left = aLen;
  while (left > 0) {
    nxCheckThreadTimeout();
    std::uint32_t want = std::min(left, kPiece);
    ssize_t got = ::pread(h.Fd(), buf.data(), want, static_cast<off_t>(pos));
    if (got < 0) {
      if (errno == EINTR) continue;
      return FileBlobError(DBIERR_NX_FILEBLOBREAD, aFileName, nxSysErrorMessage(errno));
    }
    if (got == 0) break;  // the end of the file
    aStream.WriteBuffer(buf.data(), got);
    pos += static_cast<std::uint64_t>(got);
    left -= static_cast<std::uint32_t>(got);
  }
  if (!h.Close()) return FileBlobError(DBIERR_NX_FILEBLOBCLOSE, aFileName, nxSysErrorMessage(errno));
  return 0;
}

TnxErrorCode TnxBaseBlobEngine::FileBlobLength(const std::string& aFileName, std::uint32_t& aLength) {
  aLength = 0;
  TnxErrorCode code = 0;
  std::string reason;
  TFileBlobHandle h(OpenFileBlob(aFileName, code, reason));
  if (h.Fd() < 0) return FileBlobError(code, aFileName, reason);
  struct stat st {};
  if (::fstat(h.Fd(), &st) != 0) return FileBlobError(DBIERR_NX_FILEBLOBOPEN, aFileName, nxSysErrorMessage(errno));
  // Lengths are 32-bit: a larger file cannot be a BLOB.
  if (static_cast<std::uint64_t>(st.st_size) > 0xFFFFFFFFull)
    return EnxBaseException::nxSetMessage(DBIERR_NX_BLOBTOOBIG,
                                          nxErrorCodeToText(DBIERR_NX_BLOBTOOBIG) + Format(" [%s]", aFileName));
  aLength = static_cast<std::uint32_t>(st.st_size);
  if (!h.Close()) return FileBlobError(DBIERR_NX_FILEBLOBCLOSE, aFileName, nxSysErrorMessage(errno));
  return 0;
}

void nxKeepFromFileBlobs(const std::string& aPath) {
  // The file stays open (a path handle, never closed) while the process runs: its identity cannot
  // pass to another file made after it is deleted, which would then be refused in its stead.
  const int fd = ::open(aPath.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return;
  }
  std::error_code ec;
  fs::path real = fs::canonical(aPath, ec);
  std::lock_guard<std::mutex> g(gKeptFilesLock);
  gKeptFiles.push_back(TKeptFile{st.st_dev, st.st_ino, ec ? aPath : real.string()});
}

}  // namespace korvi
