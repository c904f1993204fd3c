#pragma once
// The byte readers and writers of the stored forms of map objects and pile elements: the tagged
// dynamic part of a graphic object row, the stream form of objects and object lists, and the
// element records of tiled geometry. Numbers are little-endian and written field by field.
//
// Reading follows the rules of the stored forms: a fixed-size field cut off by the end of the
// data reads as zeros for its missing bytes, while every count and length is checked against the
// bytes that are left, so that damaged or hostile data fails with an error (EGrfDataError) instead
// of making the reader allocate or loop without end.

#include <cmath>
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

  // A little-endian number at P (one load on this machine).
  static std::uint32_t Get32(const std::uint8_t* P) {
    return std::uint32_t(P[0]) | (std::uint32_t(P[1]) << 8) | (std::uint32_t(P[2]) << 16) |
           (std::uint32_t(P[3]) << 24);
  }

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

  // N more bytes at the end of the output, to be written in place: one growth of the vector for
  // a whole field or run of fields instead of an insert per number.
  std::uint8_t* Append(std::size_t N) {
    const std::size_t n = FOut.size();
    FOut.resize(n + N);
    return FOut.data() + n;
  }
  // Little-endian numbers into bytes made room for by Append.
  static void Put16(std::uint8_t* P, std::uint16_t V) {
    P[0] = static_cast<std::uint8_t>(V);
    P[1] = static_cast<std::uint8_t>(V >> 8);
  }
  static void Put32(std::uint8_t* P, std::uint32_t V) {
    P[0] = static_cast<std::uint8_t>(V);
    P[1] = static_cast<std::uint8_t>(V >> 8);
    P[2] = static_cast<std::uint8_t>(V >> 16);
    P[3] = static_cast<std::uint8_t>(V >> 24);
  }
  static void Put64(std::uint8_t* P, std::uint64_t V) {
    Put32(P, static_cast<std::uint32_t>(V));
    Put32(P + 4, static_cast<std::uint32_t>(V >> 32));
  }

  void Bytes(const void* Src, std::size_t N) {
    if (N) std::memcpy(Append(N), Src, N);
  }
  void U8(std::uint8_t V) { FOut.push_back(V); }
  void U16(std::uint16_t V) { Put16(Append(2), V); }
  void U32(std::uint32_t V) { Put32(Append(4), V); }
  void I32(std::int32_t V) { U32(static_cast<std::uint32_t>(V)); }
  void U64(std::uint64_t V) { Put64(Append(8), V); }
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
    std::uint8_t* p = Append(9);
    std::uint64_t u;
    std::memcpy(&u, &S.Size, 8);
    Put64(p, u);
    p[8] = static_cast<std::uint8_t>(S.Units);
  }
  void MapSizeI(const TMapSizeI& S) {
    std::uint8_t* p = Append(3);
    Put16(p, S.Size);
    p[2] = static_cast<std::uint8_t>(S.Units);
  }
  void CoordI(const TMapCoordI& P) {
    std::uint8_t* p = Append(8);
    Put32(p, P.Y);
    Put32(p + 4, P.X);
  }
  // Points in thousandths of a metre (Y, then X, as CoordToStored), all of them in one run.
  // A point that thousandths cannot hold throws EGrfDataError, as MetresToStored does.
  void Coords(const TMapCoordF* Points, std::size_t N);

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
// MetresToStored without the exception: false for a value it refuses.
inline bool TryMetresToStored(double Metres, std::uint32_t& Stored) {
  double t = Metres * 1000.0;
#if defined(__GNUC__) && defined(__x86_64__)
  // The product is rounded on its own before the addition below, as in MetresToStored (no fused
  // multiply-add whatever the target's instruction set).
  __asm__("" : "+x"(t));
  if (t >= 0.0 && t < 4294967296.0) {
    // Adding 2^52 leaves no fraction bits: the sum is rounded to an integer, halves to even,
    // exactly as nearbyint rounds in the default rounding mode, without a call per number.
    double r = t + 4503599627370496.0;
    __asm__("" : "+x"(r));
    r -= 4503599627370496.0;
    if (r > 4294967295.0) return false;
    Stored = static_cast<std::uint32_t>(r);
    return true;
  }
  // Just below zero rounds to zero, which is kept; anything else (a NaN too) is refused.
  if (t >= -0.5 && t < 0.0) {
    Stored = 0;
    return true;
  }
  return false;
#else
  t = std::nearbyint(t);
  if (!(t >= 0.0 && t <= 4294967295.0)) return false;
  Stored = static_cast<std::uint32_t>(t);
  return true;
#endif
}

// A row's data stream holding these bytes (an owned memory stream positioned at its end).
Ref<IStreamAdapter> BytesToIStream(std::vector<std::uint8_t>&& Bytes);
Ref<IStreamAdapter> BytesToIStream(const std::uint8_t* Bytes, std::size_t Size);
// Stream gets these bytes (positioned at their end): a row stream that no one else holds keeps
// its memory for them, anything else is replaced by a new one.
void StoreBytesInIStream(Ref<IStreamAdapter>& Stream, const std::uint8_t* Bytes, std::size_t Size);
// The bytes of a stream from its start (FromStart) or from its position to its end, without a
// copy when it is a memory stream (Buffer receives them otherwise). Start gets the position the
// bytes begin at; the stream's position is not changed.
TGrfReader IStreamBytes(const Ref<IStream>& Stream, std::vector<std::uint8_t>& Buffer,
                        bool FromStart, std::int64_t& Start);
// The bytes of a row's data stream from its start (IStreamBytes with FromStart).
TGrfReader RowStreamBytes(const Ref<IStreamAdapter>& Stream, std::vector<std::uint8_t>& Buffer);
// Appends bytes at the stream's position.
void IStreamWriteBytes(const Ref<IStream>& Stream, const std::vector<std::uint8_t>& Bytes);

}  // namespace korvi
