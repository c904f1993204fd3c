#include "objects/R_GrfStream.h"

#include <cmath>
#include <typeinfo>

#include "base/R_Conv.h"
#include "rtl/CastByClass.h"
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
  const std::uint8_t* p = FData + FPos;
  // Code units below U+0800 (ASCII and the Latin letters of Czech texts) become one or two bytes
  // straight into the result; a text with anything else goes through the general conversion,
  // which gives these units the same bytes.
  std::string out(n * 2, '\0');
  std::size_t o = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned u = p[2 * i] | (unsigned(p[2 * i + 1]) << 8);
    if (u < 0x80) {
      out[o++] = static_cast<char>(u);
    } else if (u < 0x800) {
      out[o++] = static_cast<char>(0xC0 | (u >> 6));
      out[o++] = static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out = Utf16LEToUtf8(std::string_view(reinterpret_cast<const char*>(p), n * 2));
      FPos += n * 2;
      return out;
    }
  }
  out.resize(o);
  FPos += n * 2;
  return out;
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
  // ASCII and two-byte sequences (the Latin letters of Czech texts) are converted in place into
  // room for the longest result; a text with anything else (longer sequences, broken bytes) goes
  // through the general conversion, which gives these sequences the same units.
  const std::size_t n = Text.size();
  const std::size_t start = FOut.size();
  std::uint8_t* p = Append(4 + 2 * n);
  const auto* s = reinterpret_cast<const std::uint8_t*>(Text.data());
  std::size_t units = 0;
  for (std::size_t i = 0; i < n; ++units) {
    const unsigned b = s[i];
    unsigned u;
    if (b < 0x80) {
      u = b;
      ++i;
    } else if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
      u = ((b & 0x1F) << 6) | (s[i + 1] & 0x3F);
      i += 2;
    } else {
      FOut.resize(start);
      const std::string bytes = Utf8ToUtf16LE(Text);
      I32(static_cast<std::int32_t>(bytes.size() / 2));
      Bytes(bytes.data(), bytes.size());
      return;
    }
    Put16(p + 4 + 2 * units, static_cast<std::uint16_t>(u));
  }
  Put32(p, static_cast<std::uint32_t>(units));
  FOut.resize(start + 4 + 2 * units);
}

void TGrfWriter::Coords(const TMapCoordF* Points, std::size_t N) {
  if (N == 0) return;
  const std::size_t start = FOut.size();
  std::uint8_t* p = Append(8 * N);
  for (std::size_t i = 0; i < N; ++i, p += 8) {
    std::uint32_t y = 0, x = 0;
    if (!TryMetresToStored(Points[i].Y, y) || !TryMetresToStored(Points[i].X, x)) {
      FOut.resize(start);
      CoordToStored(Points[i]);  // throws with the value that cannot be stored
    }
    Put32(p, y);
    Put32(p + 4, x);
  }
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
  std::uint32_t t;
  return TryMetresToStored(Metres, t);  // false for a NaN as well
}

std::uint32_t MetresToStored(double Metres) {
  std::uint32_t t;
  if (!TryMetresToStored(Metres, t))
    throw EGrfDataError(Format("hodnotu %s m nelze uložit jako tisíciny metru (0 až 4 294 967,295 m)",
                               FloatToStrDot(Metres, 3)));
  return t;
}

TMapCoordI CoordToStored(const TMapCoordF& P) { return TMapCoordI{MetresToStored(P.Y), MetresToStored(P.X)}; }

namespace {

// A row's data stream together with the memory stream it adapts: one object instead of an
// adapter and a stream allocated apart.
class TGrfRowStream final : public TStreamAdapter2 {
public:
  explicit TGrfRowStream(std::vector<std::uint8_t>&& Bytes)
      : TStreamAdapter2(&FBytes, TStreamOwnership::soReference), FBytes(std::move(Bytes)) {
    FBytes.Seek(0, soEnd);
  }

  // New content, positioned at its end; the memory of the old content is reused.
  void Assign(const std::uint8_t* Bytes, std::size_t Size) {
    FBytes.Seek(0, soBeginning);
    FBytes.SetSize(0);
    FBytes.Write(Bytes, static_cast<std::int64_t>(Size));
  }

private:
  TBytesStream FBytes;
};

}  // namespace

Ref<IStreamAdapter> BytesToIStream(std::vector<std::uint8_t>&& Bytes) {
  return Ref<IStreamAdapter>(new TGrfRowStream(std::move(Bytes)));
}

Ref<IStreamAdapter> BytesToIStream(const std::uint8_t* Bytes, std::size_t Size) {
  return BytesToIStream(std::vector<std::uint8_t>(Bytes, Bytes + Size));
}

void StoreBytesInIStream(Ref<IStreamAdapter>& Stream, const std::uint8_t* Bytes, std::size_t Size) {
  if (auto* own = Stream ? dynamic_cast<TGrfRowStream*>(Stream.get()) : nullptr; own && own->RefCount() == 1) {
    own->Assign(Bytes, Size);
    return;
  }
  Stream = BytesToIStream(Bytes, Size);
}

TGrfReader IStreamBytes(const Ref<IStream>& Stream, std::vector<std::uint8_t>& Buffer,
                        bool FromStart, std::int64_t& Start) {
  Start = 0;
  if (!Stream) return TGrfReader();
  std::uint64_t pos = 0;
  Stream->Seek(0, STREAM_SEEK_CUR, &pos);
  Start = FromStart ? 0 : static_cast<std::int64_t>(pos);
  // Cast by the stream's class: every object read of a run comes here, and a cast through the
  // interfaces' virtual bases costs some 400 instructions.
  if (auto* adapter = CastByClass<IStreamAdapter>(Stream.get())) {
    if (auto* mem = CastByClass<TMemoryStream>(adapter->GetStream())) {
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

TGrfReader RowStreamBytes(const Ref<IStreamAdapter>& Stream, std::vector<std::uint8_t>& Buffer) {
  if (Stream) {
    // The row streams this library makes hold a byte stream: known by its exact type without
    // the search of a cast through the interfaces' virtual bases.
    TStream* s = Stream->GetStream();
    TMemoryStream* mem = nullptr;
    if (s && typeid(*s) == typeid(TBytesStream))
      mem = static_cast<TBytesStream*>(s);
    else
      mem = dynamic_cast<TMemoryStream*>(s);
    if (mem) return TGrfReader(mem->Memory(), static_cast<std::size_t>(mem->Size()));
  }
  std::int64_t start = 0;
  return IStreamBytes(Ref<IStream>(Stream), Buffer, true, start);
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
