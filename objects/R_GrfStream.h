#pragma once
// The byte readers and writers of the stored forms of map objects and pile elements: the tagged
// dynamic part of a graphic object row, the stream form of objects and object lists, and the
// element records of tiled geometry. Numbers are little-endian and written field by field.
//
// Reading follows the rules of the stored forms: a fixed-size field cut off by the end of the
// data reads as zeros for its missing bytes, while every count and length is checked against the
// bytes that are left, so that damaged or hostile data fails with an error (EGrfDataError) instead
// of making the reader allocate or loop without end.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/R_Common.h"
#include "base/T_Common.h"
#include "base/T_Coord.h"
#include "base/T_SharedRecords.h"
#include "rtl/Exceptions.h"

namespace korvi {

// A count or length that the data cannot hold, or a value that a stored form cannot carry.
class EGrfDataError : public Exception {
  using Exception::Exception;
};

class TGrfReader {
public:
  TGrfReader() = default;
  TGrfReader(const void* Data, std::size_t Size)
      : FData(static_cast<const std::uint8_t*>(Data)), FSize(Size) {}

  std::size_t Pos() const { return FPos; }
  std::size_t Size() const { return FSize; }
  std::size_t Left() const { return FPos < FSize ? FSize - FPos : 0; }
  bool AtEnd() const { return FPos >= FSize; }
  const std::uint8_t* Data() const { return FData; }

  // The next byte when there is one.
  bool NextByte(std::uint8_t& B) {
    if (FPos >= FSize) return false;
    B = FData[FPos++];
    return true;
  }

  // Fixed-size fields: zeros for what lies beyond the end.
  void Bytes(void* Dest, std::size_t N) {
    const std::size_t have = N <= Left() ? N : Left();
    if (have) std::memcpy(Dest, FData + FPos, have);
    if (have < N) std::memset(static_cast<std::uint8_t*>(Dest) + have, 0, N - have);
    FPos += have;
    if (have < N) FPos = FSize;
  }
  void Skip(std::size_t N) { FPos = N <= Left() ? FPos + N : FSize; }

  std::uint8_t U8() {
    return FPos < FSize ? FData[FPos++] : 0;
  }
  std::uint16_t U16() {
    if (Left() >= 2) {
      const std::uint16_t v = static_cast<std::uint16_t>(FData[FPos] | (FData[FPos + 1] << 8));
      FPos += 2;
      return v;
    }
    std::uint8_t b[2];
    Bytes(b, 2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  }
  std::uint32_t U32() {
    std::uint8_t b[4];
    if (Left() >= 4) {
      std::memcpy(b, FData + FPos, 4);
      FPos += 4;
    } else {
      Bytes(b, 4);
    }
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
           (std::uint32_t(b[3]) << 24);
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::uint64_t U64() {
    const std::uint64_t lo = U32();
    const std::uint64_t hi = U32();
    return lo | (hi << 32);
  }
  std::int64_t I64() { return static_cast<std::int64_t>(U64()); }
  double F64() {
    const std::uint64_t u = U64();
    double d;
    std::memcpy(&d, &u, 8);
    return d;
  }
  float F32() {
    const std::uint32_t u = U32();
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }

  // A count of N items of ItemSize bytes each that must still be in the data.
  std::size_t Count(std::int64_t N, std::size_t ItemSize, const char* What);
  // A counted UTF-16LE text of N code units.
  std::string Utf16(std::int64_t N);
  // A counted text of N bytes in the system ANSI code page (AnsiBytesToStr).
  std::string Ansi(std::int64_t N);

  TGrfIdt Idt();
  THistoryRec History();
  TVersion Version();
  TMapSize MapSize();
  TMapSizeI MapSizeI();
  TMapCoordI CoordI();

private:
  const std::uint8_t* FData = nullptr;
  std::size_t FSize = 0;
  std::size_t FPos = 0;
};

class TGrfWriter {
public:
  explicit TGrfWriter(std::vector<std::uint8_t>& Out) : FOut(Out) {}

  std::vector<std::uint8_t>& Out() { return FOut; }
  std::size_t Size() const { return FOut.size(); }

  void Bytes(const void* Src, std::size_t N) {
    const auto* p = static_cast<const std::uint8_t*>(Src);
    FOut.insert(FOut.end(), p, p + N);
  }
  void U8(std::uint8_t V) { FOut.push_back(V); }
  void U16(std::uint16_t V) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(V), static_cast<std::uint8_t>(V >> 8)};
    Bytes(b, 2);
  }
  void U32(std::uint32_t V) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(V), static_cast<std::uint8_t>(V >> 8),
                               static_cast<std::uint8_t>(V >> 16), static_cast<std::uint8_t>(V >> 24)};
    Bytes(b, 4);
  }
  void I32(std::int32_t V) { U32(static_cast<std::uint32_t>(V)); }
  void U64(std::uint64_t V) {
    U32(static_cast<std::uint32_t>(V));
    U32(static_cast<std::uint32_t>(V >> 32));
  }
  void I64(std::int64_t V) { U64(static_cast<std::uint64_t>(V)); }
  void F64(double V) {
    std::uint64_t u;
    std::memcpy(&u, &V, 8);
    U64(u);
  }
  void F32(float V) {
    std::uint32_t u;
    std::memcpy(&u, &V, 4);
    U32(u);
  }
  // The int32 count of UTF-16 code units, then the UTF-16LE text.
  void Utf16(const std::string& Text);
  void Idt(const TGrfIdt& Idt);
  void History(const THistoryRec& H);
  void Version(TVersion V) {
    U8(V.Minor);
    U8(V.Major);
  }
  void MapSize(const TMapSize& S) {
    F64(S.Size);
    U8(S.Units);
  }
  void MapSizeI(const TMapSizeI& S) {
    U16(S.Size);
    U8(S.Units);
  }
  void CoordI(const TMapCoordI& P) {
    U32(P.Y);
    U32(P.X);
  }

private:
  std::vector<std::uint8_t>& FOut;
};

// Metres to stored thousandths: the nearest integer (halves to even). A value that an unsigned
// 32-bit number of thousandths cannot hold (below 0, above 4 294 967.295 m, not a number) is
// refused with EGrfDataError rather than wrapped around.
std::uint32_t MetresToStored(double Metres);
TMapCoordI CoordToStored(const TMapCoordF& P);
// Whether MetresToStored takes the value.
bool MetresStorable(double Metres);

// A row's data stream holding these bytes (an owned memory stream positioned at its end).
Ref<IStreamAdapter> BytesToIStream(std::vector<std::uint8_t>&& Bytes);
// The bytes of a stream from its start (FromStart) or from its position to its end, without a
// copy when it is a memory stream (Buffer receives them otherwise). Start gets the position the
// bytes begin at; the stream's position is not changed.
TGrfReader IStreamBytes(const Ref<IStream>& Stream, std::vector<std::uint8_t>& Buffer,
                        bool FromStart, std::int64_t& Start);
// Appends bytes at the stream's position.
void IStreamWriteBytes(const Ref<IStream>& Stream, const std::vector<std::uint8_t>& Bytes);

}  // namespace korvi
