#pragma once
// Byte streams held in memory: the growable TnxMemoryStream, which reserves address space ahead
// and commits pages as it grows so that it usually grows in place; a stream over a buffer the
// caller owns; and a stream over the bytes of an 8-bit string.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/nxllException.h"
#include "rtl/Stream.h"

namespace korvi {

class TnxCustomMemoryStream : public TStream {
public:
  std::int64_t Read(void* aBuffer, std::int64_t aCount) override;
  std::int64_t Seek(std::int64_t aOffset, TSeekOrigin aOrigin) override;
  std::int64_t Size() override { return cmsSize; }
  void SaveToStream(TStream& aStream);
  void SaveToFile(const std::string& aFileName);
  TStream& TheStream() { return *this; }
  std::uint8_t* Memory() const { return cmsMemory; }

protected:
  std::uint8_t* cmsMemory = nullptr;
  std::int32_t cmsSize = 0;
  std::int32_t cmsPosition = 0;
};

class TnxMemoryStream : public TnxCustomMemoryStream {
public:
  // -1: a first reservation of 64 KiB (request and reply streams); below 64 KiB: 512 KiB;
  // larger: rounded up to a multiple of 64 KiB. Nothing is taken yet.
  explicit TnxMemoryStream(std::int32_t aInitial = 0);
  ~TnxMemoryStream() override;

  std::int64_t Write(const void* aBuffer, std::int64_t aCount) override;
  void SetSize(std::int64_t aNewSize) override;
  void Clear();
  void LoadFromStream(TStream& aStream);
  void LoadFromFile(const std::string& aFileName);

  std::int32_t Capacity() const { return msCommited; }
  void SetCapacity(std::int32_t aValue);
  // The caller wrote bytes itself into Memory() up to aEnd (within Capacity()): the size grows to
  // aEnd, keeping those bytes (SetSize would zero the new room).
  void TakeWritten(std::int64_t aEnd);
  std::int64_t Reserved() const { return msReserved; }
  // Number of separate mappings behind the stream (one: it grows by remapping).
  std::size_t ReservationCount() const { return msReservedBases.size(); }

protected:
  // Reallocates to the requested capacity (rounded up to 4096 bytes) and returns the memory.
  std::uint8_t* Realloc(std::int32_t& aNewCapacity);

private:
  void ReleaseAll();
  void Populate(std::uint8_t* aBase, std::int64_t aCapacity);
  std::int64_t msReserveInitial;
  std::int64_t msPopulated = 0;
  std::int64_t msReserved = 0;
  std::vector<std::pair<std::uint8_t*, std::size_t>> msReservedBases;
  std::int32_t msCommited = 0;
};

// A stream over a buffer its caller owns; its size never changes and writes past the end are
// cut short.
class TnxStaticMemoryStream : public TnxCustomMemoryStream {
public:
  TnxStaticMemoryStream(void* aMemory, std::int32_t aSize);
  std::int64_t Write(const void* aBuffer, std::int64_t aCount) override;
};

// A stream over the bytes of an 8-bit string.
class TnxAnsiStringStream : public TStream {
public:
  explicit TnxAnsiStringStream(std::string aString = {}) : assDataString(std::move(aString)) {}
  std::int64_t Read(void* aBuffer, std::int64_t aCount) override;
  std::int64_t Write(const void* aBuffer, std::int64_t aCount) override;
  // Origin soEnd counts the offset back from the end; the result is clamped to 0 .. length.
  std::int64_t Seek(std::int64_t aOffset, TSeekOrigin aOrigin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(assDataString.size()); }
  void SetSize(std::int64_t aNewSize) override;
  std::string ReadString(std::int32_t aCount);
  void WriteString(const std::string& aString);
  const std::string& DataString() const { return assDataString; }

private:
  std::string assDataString;
  std::int32_t assPosition = 0;
};

}  // namespace korvi
