#include "engine/base/nxllMemoryStream.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace korvi {

namespace {
constexpr std::int64_t PageSize = 4096;
constexpr std::int64_t MaxReservation = 1073741823;
const char* const StreamClassName = "TnxMemoryStream";

// Address space is reserved readable and writable without swap reservation; the stream's
// capacity (4096-byte steps) is its own bookkeeping of what it has committed.
std::uint8_t* Reserve(std::size_t aBytes) {
  void* p = ::mmap(nullptr, aBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
}

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// Commits pages in one call rather than one page fault at a time (much cheaper under a
// hypervisor); a kernel without the call commits them on first touch instead.
bool Commit(std::uint8_t* aAddress, std::size_t aBytes) {
  if (aBytes) ::madvise(aAddress, aBytes, MADV_POPULATE_WRITE);
  return true;
}

// Most streams live for one request, one dictionary copy or one record batch. Mapping, populating
// and unmapping their memory each time costs three system calls, and unmapping in a process with
// several threads flushes the address translations of every core running it. So a thread keeps a
// few small mappings of finished streams and hands them to its next streams of the same reserved
// size, zeroed where they were used so that a stream still starts on zeros.
struct TSpareMapping {
  std::uint8_t* Base;
  std::size_t Size;
  std::int64_t Populated;
};

constexpr std::size_t SpareMaxCount = 4;
constexpr std::size_t SpareMaxSize = 1 << 20;       // reservation
constexpr std::int64_t SpareMaxPopulated = 256 << 10;  // resident memory kept per mapping

// Trivially destructible, so that it stays usable while other objects of the thread go away; the
// guard below gives the mappings back when the thread ends and closes the store.
struct TSpareMappings {
  TSpareMapping Items[SpareMaxCount];
  std::size_t Count;
  bool Open;
  bool Closed;
};
thread_local TSpareMappings tlSpare{};

struct TSpareMappingsGuard {
  ~TSpareMappingsGuard() {
    for (std::size_t i = 0; i < tlSpare.Count; ++i) ::munmap(tlSpare.Items[i].Base, tlSpare.Items[i].Size);
    tlSpare.Count = 0;
    tlSpare.Closed = true;
  }
};

bool SpareOpen() {
  if (tlSpare.Closed) return false;
  if (!tlSpare.Open) {
    thread_local TSpareMappingsGuard guard;
    (void)guard;
    tlSpare.Open = true;
  }
  return true;
}

// A kept mapping of exactly aSize bytes, or nullptr.
std::uint8_t* TakeSpare(std::size_t aSize, std::int64_t& aPopulated) {
  for (std::size_t i = tlSpare.Count; i-- > 0;) {
    if (tlSpare.Items[i].Size != aSize) continue;
    std::uint8_t* base = tlSpare.Items[i].Base;
    aPopulated = tlSpare.Items[i].Populated;
    for (std::size_t j = i + 1; j < tlSpare.Count; ++j) tlSpare.Items[j - 1] = tlSpare.Items[j];
    --tlSpare.Count;
    return base;
  }
  return nullptr;
}

// Keeps a mapping whose first aDirty bytes may have been written; false when it is not kept. When
// all places are taken the oldest mapping goes, so that sizes no stream asks for again (a stream
// grown by remapping) do not hold the places.
bool GiveSpare(std::uint8_t* aBase, std::size_t aSize, std::int64_t aPopulated, std::int64_t aDirty) {
  if (aSize > SpareMaxSize || aPopulated > SpareMaxPopulated || !SpareOpen()) return false;
  if (tlSpare.Count >= SpareMaxCount) {
    ::munmap(tlSpare.Items[0].Base, tlSpare.Items[0].Size);
    for (std::size_t i = 1; i < tlSpare.Count; ++i) tlSpare.Items[i - 1] = tlSpare.Items[i];
    --tlSpare.Count;
  }
  std::memset(aBase, 0, static_cast<std::size_t>(std::min(aDirty, aPopulated)));
  tlSpare.Items[tlSpare.Count++] = {aBase, aSize, aPopulated};
  return true;
}
}  // namespace

// ---- TnxCustomMemoryStream ----------------------------------------------------------------------

std::int64_t TnxCustomMemoryStream::Read(void* aBuffer, std::int64_t aCount) {
  if (cmsPosition < 0 || aCount < 0 || cmsPosition >= cmsSize) return 0;
  std::int64_t n = std::min<std::int64_t>(aCount, cmsSize - cmsPosition);
  if (n > 0) std::memcpy(aBuffer, cmsMemory + cmsPosition, static_cast<std::size_t>(n));
  cmsPosition += static_cast<std::int32_t>(n);
  return n;
}

std::int64_t TnxCustomMemoryStream::Seek(std::int64_t aOffset, TSeekOrigin aOrigin) {
  std::int64_t p = aOrigin == soBeginning ? aOffset : aOrigin == soCurrent ? cmsPosition + aOffset : cmsSize + aOffset;
  if (p > INT32_MAX || p < INT32_MIN) throw EStreamError("TnxMemoryStream: position out of range");
  cmsPosition = static_cast<std::int32_t>(p);
  return cmsPosition;
}

void TnxCustomMemoryStream::SaveToStream(TStream& aStream) {
  if (cmsSize > 0) aStream.WriteBuffer(cmsMemory, cmsSize);
}

void TnxCustomMemoryStream::SaveToFile(const std::string& aFileName) {
  TFileStream f(aFileName, fmCreate);
  SaveToStream(f);
}

// ---- TnxMemoryStream ----------------------------------------------------------------------------

TnxMemoryStream::TnxMemoryStream(std::int32_t aInitial) {
  if (aInitial == -1)
    msReserveInitial = 65536;
  else if (aInitial < 65536)
    msReserveInitial = 524288;
  else
    msReserveInitial = (static_cast<std::int64_t>(aInitial) + 65535) / 65536 * 65536;
}

TnxMemoryStream::~TnxMemoryStream() { ReleaseAll(); }

void TnxMemoryStream::ReleaseAll() {
  // Pages beyond the populated extent were never touched; those below the committed capacity may
  // have been written through Memory().
  std::int64_t dirty = std::max<std::int64_t>(msCommited, cmsSize);
  for (auto& [base, len] : msReservedBases)
    if (msReservedBases.size() != 1 || !GiveSpare(base, len, msPopulated, dirty)) ::munmap(base, len);
  msReservedBases.clear();
  msReserved = 0;
  msCommited = 0;
  msPopulated = 0;
  cmsMemory = nullptr;
}

void TnxMemoryStream::Populate(std::uint8_t* aBase, std::int64_t aCapacity) {
  // The pages are made present ahead of the capacity (up to 4 MiB more, within the
  // reservation), so that a stream growing by small writes makes few calls.
  if (aCapacity <= msPopulated) return;
  std::int64_t ahead = std::min<std::int64_t>(msPopulated, 4 << 20);
  std::int64_t target = std::min<std::int64_t>(msReserved, std::max(aCapacity, msPopulated + ahead));
  target = (target + PageSize - 1) / PageSize * PageSize;
  Commit(aBase + msPopulated, static_cast<std::size_t>(target - msPopulated));
  msPopulated = target;
}

void TnxMemoryStream::TakeWritten(std::int64_t aEnd) {
  if (aEnd < 0 || aEnd > msCommited)
    throw EStreamError("TnxMemoryStream: written end outside the stream's memory");
  if (aEnd > cmsSize) cmsSize = static_cast<std::int32_t>(aEnd);
}

std::uint8_t* TnxMemoryStream::Realloc(std::int32_t& aNewCapacity) {
  if (aNewCapacity <= 0) {
    ReleaseAll();
    aNewCapacity = 0;
    return nullptr;
  }
  std::int64_t c = (static_cast<std::int64_t>(aNewCapacity) + PageSize - 1) / PageSize * PageSize;
  if (c == msCommited) return cmsMemory;
  if (c > msReserved) {
    std::int64_t n = msReserved ? msReserved : msReserveInitial;
    if (n >= MaxReservation) throw EOutOfMemory("Out of memory");
    while (n < c) n *= 2;
    if (n > MaxReservation + 1) throw EOutOfMemory("Out of memory");
    if (cmsMemory) {
      // The mapping grows where it stands when the address space behind it is free; otherwise
      // the kernel moves its pages to a new place without copying the data.
      void* p = ::mremap(cmsMemory, static_cast<std::size_t>(msReserved), static_cast<std::size_t>(n), MREMAP_MAYMOVE);
      if (p == MAP_FAILED) throw nxCreateOSError<EnxBaseException>(DBIERR_OSUNKNOWN, StreamClassName);
      auto* base = static_cast<std::uint8_t*>(p);
      msReservedBases.assign(1, {base, static_cast<std::size_t>(n)});
      msReserved = n;
      Populate(base, c);
      aNewCapacity = static_cast<std::int32_t>(c);
      return base;
    }
    std::int64_t populated = 0;
    std::uint8_t* p = TakeSpare(static_cast<std::size_t>(n), populated);
    if (!p) p = Reserve(static_cast<std::size_t>(n));
    if (!p) throw nxCreateOSError<EnxBaseException>(DBIERR_OSUNKNOWN, StreamClassName);
    msPopulated = populated;
    msReserved = n;
    Populate(p, c);
    msReservedBases.assign(1, {p, static_cast<std::size_t>(n)});
    aNewCapacity = static_cast<std::int32_t>(c);
    return p;
  }
  if (msCommited >= c) {
    // Committed memory is only given back all at once.
    aNewCapacity = msCommited;
    return cmsMemory;
  }
  Populate(cmsMemory, c);
  aNewCapacity = static_cast<std::int32_t>(c);
  return cmsMemory;
}

void TnxMemoryStream::SetCapacity(std::int32_t aValue) {
  std::int32_t c = aValue;
  std::uint8_t* p = Realloc(c);
  cmsMemory = p;
  msCommited = c;
}

std::int64_t TnxMemoryStream::Write(const void* aBuffer, std::int64_t aCount) {
  if (cmsPosition < 0 || aCount < 0) return 0;
  std::int64_t end = static_cast<std::int64_t>(cmsPosition) + aCount;
  if (end <= 0) return 0;
  if (end > INT32_MAX) throw EOutOfMemory("Out of memory");
  if (end > cmsSize) {
    if (end > msCommited) SetCapacity(static_cast<std::int32_t>(end));
    // A gap left by a seek beyond the end reads as zeros, also on reused memory.
    if (cmsPosition > cmsSize) std::memset(cmsMemory + cmsSize, 0, static_cast<std::size_t>(cmsPosition - cmsSize));
    cmsSize = static_cast<std::int32_t>(end);
  }
  std::memcpy(cmsMemory + cmsPosition, aBuffer, static_cast<std::size_t>(aCount));
  cmsPosition = static_cast<std::int32_t>(end);
  return aCount;
}

void TnxMemoryStream::SetSize(std::int64_t aNewSize) {
  if (aNewSize < 0 || aNewSize > INT32_MAX) throw EStreamError("TnxMemoryStream: size out of range");
  std::int32_t newSize = static_cast<std::int32_t>(aNewSize);
  if (newSize > msCommited) SetCapacity(newSize);
  if (newSize > cmsSize) std::memset(cmsMemory + cmsSize, 0, static_cast<std::size_t>(newSize - cmsSize));
  cmsSize = newSize;
  if (cmsPosition > cmsSize) cmsPosition = cmsSize;
}

void TnxMemoryStream::Clear() {
  SetCapacity(0);
  cmsSize = 0;
  cmsPosition = 0;
}

void TnxMemoryStream::LoadFromStream(TStream& aStream) {
  aStream.SetPosition(0);
  std::int64_t n = aStream.Size();
  SetSize(n);
  if (n > 0) aStream.ReadBuffer(cmsMemory, n);
}

void TnxMemoryStream::LoadFromFile(const std::string& aFileName) {
  TFileStream f(aFileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(f);
}

// ---- TnxStaticMemoryStream ----------------------------------------------------------------------

TnxStaticMemoryStream::TnxStaticMemoryStream(void* aMemory, std::int32_t aSize) {
  cmsMemory = static_cast<std::uint8_t*>(aMemory);
  cmsSize = aSize < 0 ? 0 : aSize;
}

std::int64_t TnxStaticMemoryStream::Write(const void* aBuffer, std::int64_t aCount) {
  if (cmsPosition < 0 || aCount < 0 || cmsPosition + aCount <= 0) return 0;
  if (cmsPosition >= cmsSize) return 0;  // nothing can be written beyond the buffer
  std::int64_t n = std::min<std::int64_t>(aCount, cmsSize - cmsPosition);
  std::memcpy(cmsMemory + cmsPosition, aBuffer, static_cast<std::size_t>(n));
  cmsPosition += static_cast<std::int32_t>(n);
  return n;
}

// ---- TnxAnsiStringStream ------------------------------------------------------------------------

std::int64_t TnxAnsiStringStream::Read(void* aBuffer, std::int64_t aCount) {
  std::int64_t n = std::min<std::int64_t>(aCount, static_cast<std::int64_t>(assDataString.size()) - assPosition);
  if (n <= 0) return 0;
  std::memcpy(aBuffer, assDataString.data() + assPosition, static_cast<std::size_t>(n));
  assPosition += static_cast<std::int32_t>(n);
  return n;
}

std::int64_t TnxAnsiStringStream::Write(const void* aBuffer, std::int64_t aCount) {
  if (aCount <= 0) return 0;
  std::int64_t end = assPosition + aCount;
  if (end > INT32_MAX) throw EOutOfMemory("Out of memory");
  if (static_cast<std::int64_t>(assDataString.size()) < end) assDataString.resize(static_cast<std::size_t>(end));
  std::memcpy(assDataString.data() + assPosition, aBuffer, static_cast<std::size_t>(aCount));
  assPosition = static_cast<std::int32_t>(end);
  return aCount;
}

std::int64_t TnxAnsiStringStream::Seek(std::int64_t aOffset, TSeekOrigin aOrigin) {
  std::int64_t len = static_cast<std::int64_t>(assDataString.size());
  std::int64_t p = aOrigin == soBeginning ? aOffset : aOrigin == soCurrent ? assPosition + aOffset : len - aOffset;
  assPosition = static_cast<std::int32_t>(std::clamp<std::int64_t>(p, 0, len));
  return assPosition;
}

void TnxAnsiStringStream::SetSize(std::int64_t aNewSize) {
  if (aNewSize < 0 || aNewSize > INT32_MAX) throw EStreamError("TnxAnsiStringStream: size out of range");
  assDataString.resize(static_cast<std::size_t>(aNewSize));
  if (assPosition > aNewSize) assPosition = static_cast<std::int32_t>(aNewSize);
}

std::string TnxAnsiStringStream::ReadString(std::int32_t aCount) {
  std::int64_t n = std::min<std::int64_t>(aCount, static_cast<std::int64_t>(assDataString.size()) - assPosition);
  if (n <= 0) return {};
  std::string r = assDataString.substr(static_cast<std::size_t>(assPosition), static_cast<std::size_t>(n));
  assPosition += static_cast<std::int32_t>(n);
  return r;
}

void TnxAnsiStringStream::WriteString(const std::string& aString) {
  Write(aString.data(), static_cast<std::int64_t>(aString.size()));
}

}  // namespace korvi
