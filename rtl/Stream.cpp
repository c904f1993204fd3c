#include "rtl/Stream.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvi {

namespace {

constexpr std::int64_t MaxInt64 = std::numeric_limits<std::int64_t>::max();

std::string SystemText(int code) {
  char buf[256];
  // GNU strerror_r may return a static string instead of filling buf.
  return strerror_r(code, buf, sizeof buf);
}

[[noreturn]] void RaiseBadPosition() { throw EStreamError("Neplatná pozice v proudu"); }
[[noreturn]] void RaiseBadSize() { throw EStreamError("Neplatná velikost proudu"); }
[[noreturn]] void RaiseNoMemory() {
  throw EStreamError("Nedostatek paměti pro rozšíření paměťového proudu");
}

// The position a seek asks for; refused when before the start or beyond the 64-bit range.
std::int64_t SeekTarget(std::int64_t current, std::int64_t size, std::int64_t offset,
                        TSeekOrigin origin) {
  std::int64_t base = 0;
  switch (origin) {
    case soBeginning: base = 0; break;
    case soCurrent: base = current; break;
    case soEnd: base = size; break;
    default: RaiseBadPosition();
  }
  // base is never negative, so only a positive offset can overflow.
  if (offset > 0 && base > MaxInt64 - offset) RaiseBadPosition();
  const std::int64_t result = base + offset;
  if (result < 0) RaiseBadPosition();
  return result;
}

// Read and write over a contiguous byte buffer (std::vector<uint8_t> or std::string).
template <class Buf>
std::int64_t BufRead(const Buf& data, std::int64_t& pos, void* buffer, std::int64_t count) {
  const auto size = static_cast<std::int64_t>(data.size());
  if (count <= 0 || pos >= size) return 0;
  const std::int64_t n = std::min(count, size - pos);
  std::memcpy(buffer, data.data() + pos, static_cast<std::size_t>(n));
  pos += n;
  return n;
}

// Grows or shrinks `data` to `newSize` through `change`, refusing a size no process can hold
// before the allocator is asked (it may abort instead of failing, e.g. sanitized: no process on a
// 64-bit machine has more than 2^47 bytes of address space) and turning its failures into ours.
template <class Buf, class Change>
void BufChangeSize(Buf& data, std::int64_t newSize, Change&& change) {
  if (newSize < 0) RaiseBadSize();
  constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 47;
  if (static_cast<std::uint64_t>(newSize) > std::min<std::uint64_t>(data.max_size(), kAddressSpace))
    RaiseNoMemory();
  try {
    change();
  } catch (const std::bad_alloc&) {
    RaiseNoMemory();
  } catch (const std::length_error&) {
    RaiseNoMemory();
  }
}

template <class Buf>
void BufResize(Buf& data, std::int64_t newSize) {
  // New bytes are zero.
  BufChangeSize(data, newSize, [&] { data.resize(static_cast<std::size_t>(newSize)); });
}

// Appends `count` bytes at the end of `data`, whose size becomes `newSize`.
template <class Buf>
void BufAppend(Buf& data, const std::uint8_t* src, std::int64_t count, std::int64_t newSize) {
  const auto* from = reinterpret_cast<const typename Buf::value_type*>(src);
  BufChangeSize(data, newSize, [&] { data.insert(data.end(), from, from + count); });
}

template <class Buf>
std::int64_t BufWrite(Buf& data, std::int64_t& pos, const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  if (pos > MaxInt64 - count) return 0;  // the end would lie beyond any possible stream
  const std::int64_t end = pos + count;
  const auto* src = static_cast<const std::uint8_t*>(buffer);
  const auto size = static_cast<std::int64_t>(data.size());
  if (end > size) {
    // The source may lie inside our own buffer, which growing can move.
    const auto* begin = reinterpret_cast<const std::uint8_t*>(data.data());
    const bool inside = std::greater_equal<const std::uint8_t*>()(src, begin) &&
                        std::less<const std::uint8_t*>()(src, begin + data.size());
    if (!inside && pos <= size) {
      // Appending: the new bytes are copied in as the buffer grows, not zeroed first and then
      // overwritten (a stream filled part by part would write its whole content twice).
      const std::int64_t over = size - pos;
      // An empty buffer has no memory at all: nothing to overwrite, and no null target to copy to.
      if (over > 0) std::memmove(reinterpret_cast<std::uint8_t*>(data.data()) + pos, src, static_cast<std::size_t>(over));
      BufAppend(data, src + over, count - over, end);
      pos = end;
      return count;
    }
    const std::size_t offset = inside ? static_cast<std::size_t>(src - begin) : 0;
    BufResize(data, end);
    if (inside) src = reinterpret_cast<const std::uint8_t*>(data.data()) + offset;
  }
  std::memmove(reinterpret_cast<std::uint8_t*>(data.data()) + pos, src,
               static_cast<std::size_t>(count));
  pos = end;
  return count;
}

template <class T>
T ReadLE(TStream& s) {
  std::uint8_t b[sizeof(T)];
  s.ReadBuffer(b, sizeof b);
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<std::uint64_t>(b[i]) << (8 * i);
  return static_cast<T>(v);
}

template <class T>
void WriteLE(TStream& s, T value) {
  std::uint8_t b[sizeof(T)];
  const auto v = static_cast<std::uint64_t>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
  s.WriteBuffer(b, sizeof b);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TStream

std::int64_t TStream::Size() {
  const std::int64_t pos = Seek(0, soCurrent);
  const std::int64_t result = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return result;
}

void TStream::SetSize(std::int64_t) { throw EStreamError("Velikost proudu nelze změnit"); }

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
  if (count == 0) return;
  if (count < 0 || Read(buffer, count) != count) throw EReadError("Chyba čtení z proudu");
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
  if (count == 0) return;
  if (count < 0 || Write(buffer, count) != count) throw EWriteError("Chyba zápisu do proudu");
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  if (count < 0) throw EStreamError("Neplatný počet bajtů ke kopírování");
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  constexpr std::int64_t MaxBufSize = 64 * 1024;
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(std::min(count, MaxBufSize)));
  const std::int64_t result = count;
  while (count > 0) {
    const std::int64_t n = std::min(count, MaxBufSize);
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    count -= n;
  }
  return result;
}

std::uint8_t TStream::ReadUInt8() { return ReadLE<std::uint8_t>(*this); }
std::int8_t TStream::ReadInt8() { return static_cast<std::int8_t>(ReadLE<std::uint8_t>(*this)); }
std::uint16_t TStream::ReadUInt16() { return ReadLE<std::uint16_t>(*this); }
std::int16_t TStream::ReadInt16() {
  return static_cast<std::int16_t>(ReadLE<std::uint16_t>(*this));
}
std::uint32_t TStream::ReadUInt32() { return ReadLE<std::uint32_t>(*this); }
std::int32_t TStream::ReadInt32() {
  return static_cast<std::int32_t>(ReadLE<std::uint32_t>(*this));
}
std::uint64_t TStream::ReadUInt64() { return ReadLE<std::uint64_t>(*this); }
std::int64_t TStream::ReadInt64() {
  return static_cast<std::int64_t>(ReadLE<std::uint64_t>(*this));
}
float TStream::ReadSingle() { return std::bit_cast<float>(ReadLE<std::uint32_t>(*this)); }
double TStream::ReadDouble() { return std::bit_cast<double>(ReadLE<std::uint64_t>(*this)); }

void TStream::WriteUInt8(std::uint8_t value) { WriteLE(*this, value); }
void TStream::WriteInt8(std::int8_t value) { WriteLE(*this, static_cast<std::uint8_t>(value)); }
void TStream::WriteUInt16(std::uint16_t value) { WriteLE(*this, value); }
void TStream::WriteInt16(std::int16_t value) { WriteLE(*this, static_cast<std::uint16_t>(value)); }
void TStream::WriteUInt32(std::uint32_t value) { WriteLE(*this, value); }
void TStream::WriteInt32(std::int32_t value) { WriteLE(*this, static_cast<std::uint32_t>(value)); }
void TStream::WriteUInt64(std::uint64_t value) { WriteLE(*this, value); }
void TStream::WriteInt64(std::int64_t value) { WriteLE(*this, static_cast<std::uint64_t>(value)); }
void TStream::WriteSingle(float value) { WriteLE(*this, std::bit_cast<std::uint32_t>(value)); }
void TStream::WriteDouble(double value) { WriteLE(*this, std::bit_cast<std::uint64_t>(value)); }

// ---------------------------------------------------------------------------------------------
// TMemoryStream

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  return BufRead(FData, FPosition, buffer, count);
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  return BufWrite(FData, FPosition, buffer, count);
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  FPosition = SeekTarget(FPosition, Size(), offset, origin);
  return FPosition;
}

void TMemoryStream::SetSize(std::int64_t newSize) {
  BufResize(FData, newSize);
  if (FPosition > newSize) FPosition = newSize;
}

void TMemoryStream::Reserve(std::int64_t capacity) {
  if (capacity <= static_cast<std::int64_t>(FData.capacity())) return;
  BufChangeSize(FData, capacity, [&] { FData.reserve(static_cast<std::size_t>(capacity)); });
}

void TMemoryStream::Clear() {
  std::vector<std::uint8_t>().swap(FData);
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
  stream.SetPosition(0);
  const std::int64_t count = stream.Size();
  std::vector<std::uint8_t> data;
  BufResize(data, count);
  stream.ReadBuffer(data.data(), count);
  FData.swap(data);
  if (FPosition > count) FPosition = count;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& stream) {
  stream.WriteBuffer(FData.data(), static_cast<std::int64_t>(FData.size()));
}

void TMemoryStream::SaveToFile(const std::string& fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

// ---------------------------------------------------------------------------------------------
// TStringStream

std::int64_t TStringStream::Read(void* buffer, std::int64_t count) {
  return BufRead(FData, FPosition, buffer, count);
}

std::int64_t TStringStream::Write(const void* buffer, std::int64_t count) {
  return BufWrite(FData, FPosition, buffer, count);
}

std::int64_t TStringStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  FPosition = SeekTarget(FPosition, Size(), offset, origin);
  return FPosition;
}

void TStringStream::SetSize(std::int64_t newSize) {
  BufResize(FData, newSize);
  if (FPosition > newSize) FPosition = newSize;
}

std::string TStringStream::ReadString(std::int64_t count) {
  const auto size = static_cast<std::int64_t>(FData.size());
  if (count <= 0 || FPosition >= size) return {};
  const std::int64_t n = std::min(count, size - FPosition);
  std::string result = FData.substr(static_cast<std::size_t>(FPosition), static_cast<std::size_t>(n));
  FPosition += n;
  return result;
}

void TStringStream::WriteString(const std::string& text) {
  WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

// ---------------------------------------------------------------------------------------------
// TFileStream

namespace {

// What a share mode asks of the advisory lock: hold one of `hold` (0 for none), or, holding
// none, make sure nobody holds the file against writers (`probeWriters`).
struct TShareLock {
  int hold = 0;
  bool probeWriters = false;
};

bool LockUnsupported(int code) { return code == ENOSYS || code == EOPNOTSUPP; }

int FlockRetry(int fd, int op) {
  int rc;
  do {
    rc = ::flock(fd, op);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName, std::uint16_t mode) : FFileName(fileName) {
  const bool create = (mode & fmCreate) == fmCreate;
  const int access = mode & 0x0003;
  const int share = mode & 0x00F0;

  auto fail = [&](const std::string& reason) -> void {
    if (FHandle >= 0) {
      ::close(FHandle);
      FHandle = -1;
    }
    if (create) throw EFCreateError("Soubor " + fileName + " nelze vytvořit: " + reason);
    throw EFOpenError("Soubor " + fileName + " nelze otevřít: " + reason);
  };

  if ((!create && access == 3) || share > fmShareDenyNone) fail("neplatný režim otevření");

  const bool writes = create || access != fmOpenRead;
  TShareLock lock;
  switch (share) {
    case fmShareDenyWrite: lock.hold = writes ? LOCK_EX : LOCK_SH; break;
    case fmShareDenyNone: lock.probeWriters = writes; break;
    default: lock.hold = LOCK_EX; break;  // exclusive, compatibility (Pascal: exclusive), deny read
  }

  int flags = O_CLOEXEC;
  if (create)
    flags |= O_RDWR | O_CREAT;  // emptied only once the lock is ours
  else if (access == fmOpenRead)
    flags |= O_RDONLY;
  else if (access == fmOpenWrite)
    flags |= O_WRONLY;
  else
    flags |= O_RDWR;

  do {
    FHandle = ::open(fileName.c_str(), flags, 0666);
  } while (FHandle < 0 && errno == EINTR);
  if (FHandle < 0) fail(SystemText(errno));

  struct stat st {};
  if (::fstat(FHandle, &st) != 0) fail(SystemText(errno));
  if (S_ISDIR(st.st_mode)) fail(SystemText(EISDIR));

  const std::string conflict = "soubor je používán a jeho sdílení to nedovoluje";
  if (lock.hold != 0) {
    if (FlockRetry(FHandle, lock.hold | LOCK_NB) != 0) {
      const int code = errno;
      if (code == EWOULDBLOCK) fail(conflict);
      if (!LockUnsupported(code)) fail(SystemText(code));
    }
  } else if (lock.probeWriters) {
    if (FlockRetry(FHandle, LOCK_EX | LOCK_NB) != 0) {
      const int code = errno;
      if (code == EWOULDBLOCK) fail(conflict);
      if (!LockUnsupported(code)) fail(SystemText(code));
    } else {
      FlockRetry(FHandle, LOCK_UN);
    }
  }

  if (create && ::ftruncate(FHandle, 0) != 0) fail(SystemText(errno));
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  auto* p = static_cast<std::uint8_t*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(count - done, 1 << 30));
    const ssize_t n = ::read(FHandle, p + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      if (done > 0) break;  // report what arrived; the error shows on the next read
      throw EReadError("Chyba čtení ze souboru " + FFileName + ": " + SystemText(code));
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(count - done, 1 << 30));
    const ssize_t n = ::write(FHandle, p + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      // A full disk or a lost device must reach the user with its reason.
      throw EWriteError("Chyba zápisu do souboru " + FFileName + ": " + SystemText(errno));
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  int whence = SEEK_SET;
  switch (origin) {
    case soBeginning: whence = SEEK_SET; break;
    case soCurrent: whence = SEEK_CUR; break;
    case soEnd: whence = SEEK_END; break;
    default: RaiseBadPosition();
  }
  const off_t result = ::lseek(FHandle, static_cast<off_t>(offset), whence);
  if (result < 0) {
    throw EStreamError("Neplatná pozice v souboru " + FFileName + ": " + SystemText(errno));
  }
  return static_cast<std::int64_t>(result);
}

std::int64_t TFileStream::Size() {
  struct stat st {};
  if (::fstat(FHandle, &st) != 0) {
    throw EStreamError("Velikost souboru " + FFileName + " nelze zjistit: " + SystemText(errno));
  }
  return static_cast<std::int64_t>(st.st_size);
}

void TFileStream::SetSize(std::int64_t newSize) {
  if (newSize < 0) RaiseBadSize();
  int rc;
  do {
    rc = ::ftruncate(FHandle, static_cast<off_t>(newSize));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    throw EStreamError("Velikost souboru " + FFileName + " nelze změnit: " + SystemText(errno));
  }
  if (Position() > newSize) Seek(newSize, soBeginning);
}

void TFileStream::FlushToDisk() {
  if (::fdatasync(FHandle) != 0) {
    throw EWriteError("Soubor " + FFileName + " nelze zapsat na disk: " + SystemText(errno));
  }
}

}  // namespace korvi
