#pragma once
// Streams in the Pascal manner: an abstract TStream with byte-counted Read/Write/Seek, and the
// memory, byte, string and file streams built on it. Counts and positions are 64-bit; a negative
// count moves nothing, a position before the start or beyond 2^63 is refused with EStreamError.
// Multi-byte numbers are read and written little-endian, whatever the machine.

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/Exceptions.h"

namespace korvi {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  // Move up to `count` bytes; the result is the number moved (0 for a negative count).
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  // Returns the new position.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

  std::int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(std::int64_t value) { Seek(value, soBeginning); }
  virtual std::int64_t Size();
  // Streams that cannot change their size raise EStreamError.
  virtual void SetSize(std::int64_t newSize);

  // Move exactly `count` bytes or raise EReadError / EWriteError.
  void ReadBuffer(void* buffer, std::int64_t count);
  void WriteBuffer(const void* buffer, std::int64_t count);

  // Copies `count` bytes from the source's position; count 0 copies the whole source from its
  // start (the Pascal rule). Returns the number of bytes copied.
  std::int64_t CopyFrom(TStream& source, std::int64_t count);

  // Little-endian numbers; a short read raises EReadError.
  std::uint8_t ReadUInt8();
  std::int8_t ReadInt8();
  std::uint16_t ReadUInt16();
  std::int16_t ReadInt16();
  std::uint32_t ReadUInt32();
  std::int32_t ReadInt32();
  std::uint64_t ReadUInt64();
  std::int64_t ReadInt64();
  float ReadSingle();
  double ReadDouble();
  void WriteUInt8(std::uint8_t value);
  void WriteInt8(std::int8_t value);
  void WriteUInt16(std::uint16_t value);
  void WriteInt16(std::int16_t value);
  void WriteUInt32(std::uint32_t value);
  void WriteInt32(std::int32_t value);
  void WriteUInt64(std::uint64_t value);
  void WriteInt64(std::int64_t value);
  void WriteSingle(float value);
  void WriteDouble(double value);
};

// A stream over a growable buffer in memory. Seeking beyond the end is allowed; writing there
// fills the gap with zeros.
class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(FData.size()); }
  // Growing fills with zeros; a position beyond the new size moves back to it.
  void SetSize(std::int64_t newSize) override;
  // Makes room for a content of `capacity` bytes, keeping the size, the position and the bytes:
  // a stream about to be filled with an amount known beforehand then grows once, instead of
  // doubling and copying what it holds at each step. A capacity below the size does nothing.
  void Reserve(std::int64_t capacity);

  // The bytes of the stream (Size() of them); valid until the next change of size.
  std::uint8_t* Memory() { return FData.data(); }
  const std::uint8_t* Memory() const { return FData.data(); }
  void Clear();

  // Replaces the content by the whole of `stream` (read from its start); the position is kept
  // unless beyond the new size. On a failed read the stream keeps its old content.
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const std::string& fileName);
  // Writes the whole content, whatever the position.
  void SaveToStream(TStream& stream);
  void SaveToFile(const std::string& fileName);

protected:
  std::vector<std::uint8_t> FData;
  std::int64_t FPosition = 0;
};

// A memory stream whose content is a byte array.
class TBytesStream : public TMemoryStream {
public:
  TBytesStream() = default;
  explicit TBytesStream(std::vector<std::uint8_t> bytes) { FData = std::move(bytes); }
  const std::vector<std::uint8_t>& Bytes() const { return FData; }
};

// A stream over a std::string (the Pascal TStringStream); the text is taken byte for byte.
class TStringStream : public TStream {
public:
  TStringStream() = default;
  explicit TStringStream(std::string data) : FData(std::move(data)) {}

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(FData.size()); }
  void SetSize(std::int64_t newSize) override;

  const std::string& DataString() const { return FData; }
  // Reads up to `count` bytes from the position (fewer at the end).
  std::string ReadString(std::int64_t count);
  void WriteString(const std::string& text);

private:
  std::string FData;
  std::int64_t FPosition = 0;
};

// File modes of TFileStream: fmCreate, or one access mode combined with one share mode.
// fmCreate makes the file (or empties an existing one) and opens it for reading and writing;
// it may be combined with a share mode too.
constexpr std::uint16_t fmCreate = 0xFF00;
constexpr std::uint16_t fmOpenRead = 0x0000;
constexpr std::uint16_t fmOpenWrite = 0x0001;
constexpr std::uint16_t fmOpenReadWrite = 0x0002;
constexpr std::uint16_t fmShareCompat = 0x0000;
constexpr std::uint16_t fmShareExclusive = 0x0010;
constexpr std::uint16_t fmShareDenyWrite = 0x0020;
constexpr std::uint16_t fmShareDenyRead = 0x0030;
constexpr std::uint16_t fmShareDenyNone = 0x0040;

// A stream over a file. Share modes are kept with advisory locks (flock), so they bind every
// TFileStream of every process, also two streams of one process over the same file:
// - fmShareExclusive, fmShareCompat (no share flag, as in Pascal) and fmShareDenyRead hold an
//   exclusive lock;
// - fmShareDenyWrite holds a shared lock when reading only, an exclusive lock when writing
//   (it then has write access itself, which other deniers of writing must not meet);
// - fmShareDenyNone holds no lock; opened for writing it still refuses a file that someone
//   holds against writers.
// A conflict raises EFOpenError naming the file. Files are opened close-on-exec.
class TFileStream : public TStream {
public:
  TFileStream(const std::string& fileName, std::uint16_t mode);
  ~TFileStream() override;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override;
  // Truncates or extends the file (with zeros); a position beyond the new size moves back to it.
  void SetSize(std::int64_t newSize) override;

  // Writes the file's data through to the disk (fdatasync); raises EWriteError on failure.
  void FlushToDisk();
  const std::string& FileName() const { return FFileName; }
  int Handle() const { return FHandle; }

private:
  std::string FFileName;
  int FHandle = -1;
};

}  // namespace korvi
