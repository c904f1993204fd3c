#include "objects/R_GrfStream.h"

#include <cmath>

#include "base/R_Conv.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"

namespace korvi {

std::size_t TGrfReader::Count(std::int64_t N, std::size_t ItemSize, const char* What) {
  if (N < 0 || (ItemSize > 0 && static_cast<std::uint64_t>(N) > Left() / ItemSize))
    throw EGrfDataError(Format("%s: počet %d přesahuje zbývající data (%d B)", What, N,
                               static_cast<std::int64_t>(Left())));
  return static_cast<std::size_t>(N);
}

std::string TGrfReader::Utf16(std::int64_t N) {
  const std::size_t n = Count(N, 2, "text");
  if (n == 0) return {};
  std::string bytes(reinterpret_cast<const char*>(FData + FPos), n * 2);
  FPos += n * 2;
  return Utf16LEToUtf8(bytes);
}

std::string TGrfReader::Ansi(std::int64_t N) {
  const std::size_t n = Count(N, 1, "text");
  TBytes bytes(FData + FPos, FData + FPos + n);
  FPos += n;
  return AnsiBytesToStr(bytes);
}

TGrfIdt TGrfReader::Idt() {
  std::uint8_t b[TGrfIdt::StoredSize];
  Bytes(b, sizeof b);
  return TGrfIdt::ReadFrom(b);
}

THistoryRec TGrfReader::History() {
  THistoryRec h;
  h.CreationTime = F64();
  h.CreationUser = U32();
  h.UpdateTime = F64();
  h.UpdateUser = U32();
  return h;
}

TVersion TGrfReader::Version() {
  TVersion v;
  v.Minor = U8();
  v.Major = U8();
  return v;
}

TMapSize TGrfReader::MapSize() {
  TMapSize s;
  s.Size = F64();
  s.Units = static_cast<TMapUnit>(U8());
  return s;
}

TMapSizeI TGrfReader::MapSizeI() {
  TMapSizeI s;
  s.Size = U16();
  s.Units = static_cast<TMapUnit>(U8());
  return s;
}

TMapCoordI TGrfReader::CoordI() {
  TMapCoordI p;
  p.Y = U32();
  p.X = U32();
  return p;
}

void TGrfWriter::Utf16(const std::string& Text) {
  if (Text.empty()) {
    I32(0);
    return;
  }
  const std::string bytes = Utf8ToUtf16LE(Text);
  I32(static_cast<std::int32_t>(bytes.size() / 2));
  Bytes(bytes.data(), bytes.size());
}

void TGrfWriter::Idt(const TGrfIdt& Idt) {
  std::uint8_t b[TGrfIdt::StoredSize];
  Idt.WriteTo(b);
  Bytes(b, sizeof b);
}

void TGrfWriter::History(const THistoryRec& H) {
  F64(H.CreationTime);
  U32(H.CreationUser);
  F64(H.UpdateTime);
  U32(H.UpdateUser);
}

bool MetresStorable(double Metres) {
  const double t = std::nearbyint(Metres * 1000.0);
  return t >= 0.0 && t <= 4294967295.0;  // false for a NaN as well
}

std::uint32_t MetresToStored(double Metres) {
  const double t = std::nearbyint(Metres * 1000.0);
  if (!(t >= 0.0 && t <= 4294967295.0))
    throw EGrfDataError(Format("hodnotu %s m nelze uložit jako tisíciny metru (0 až 4 294 967,295 m)",
                               FloatToStrDot(Metres, 3)));
  return static_cast<std::uint32_t>(t);
}

TMapCoordI CoordToStored(const TMapCoordF& P) { return TMapCoordI{MetresToStored(P.Y), MetresToStored(P.X)}; }

Ref<IStreamAdapter> BytesToIStream(std::vector<std::uint8_t>&& Bytes) {
  auto* stream = new TBytesStream(std::move(Bytes));
  stream->Seek(0, soEnd);
  return Ref<IStreamAdapter>(new TStreamAdapter2(stream, TStreamOwnership::soOwned));
}

TGrfReader IStreamBytes(const Ref<IStream>& Stream, std::vector<std::uint8_t>& Buffer,
                        bool FromStart, std::int64_t& Start) {
  Start = 0;
  if (!Stream) return TGrfReader();
  std::uint64_t pos = 0;
  Stream->Seek(0, STREAM_SEEK_CUR, &pos);
  Start = FromStart ? 0 : static_cast<std::int64_t>(pos);
  if (auto* adapter = dynamic_cast<IStreamAdapter*>(Stream.get())) {
    if (auto* mem = dynamic_cast<TMemoryStream*>(adapter->GetStream())) {
      const std::int64_t size = mem->Size();
      if (Start >= size) return TGrfReader(mem->Memory(), 0);
      return TGrfReader(mem->Memory() + Start, static_cast<std::size_t>(size - Start));
    }
  }
  Buffer.clear();
  Stream->Seek(Start, STREAM_SEEK_SET, nullptr);
  std::uint8_t buf[65536];
  for (;;) {
    std::uint32_t got = 0;
    if (!Succeeded(Stream->Read(buf, sizeof buf, &got)) || got == 0) break;
    Buffer.insert(Buffer.end(), buf, buf + got);
  }
  Stream->Seek(static_cast<std::int64_t>(pos), STREAM_SEEK_SET, nullptr);
  return TGrfReader(Buffer.data(), Buffer.size());
}

void IStreamWriteBytes(const Ref<IStream>& Stream, const std::vector<std::uint8_t>& Bytes) {
  if (!Stream || Bytes.empty()) return;
  std::size_t done = 0;
  while (done < Bytes.size()) {
    std::uint32_t written = 0;
    const std::size_t chunk = std::min<std::size_t>(Bytes.size() - done, 1u << 30);
    if (!Succeeded(Stream->Write(Bytes.data() + done, static_cast<std::uint32_t>(chunk), &written)) ||
        written == 0)
      throw EWriteError("Zápis do proudu dat selhal");
    done += written;
  }
}

}  // namespace korvi
