#include "exchange/dgn/S_DGNFile.h"

#include <algorithm>
#include <cstring>
#include <sys/types.h>
#include <unistd.h>

#include "exchange/dgn/DgnElements.h"

namespace korvi {

tDGNFile::tDGNFile(std::string FileName) : FFileName(std::move(FileName)) {}

tDGNFile::~tDGNFile() { Close(); }

bool tDGNFile::CreateFile() {
  FMode = 0;
  if (FDgn) std::fclose(FDgn);
  FDgn = std::fopen(FFileName.c_str(), "w+b");
  FWindow.clear();
  // Only a created file is written through the buffer and closed with the end-of-design word.
  if (FDgn) {
    // The write buffer is ours: the stream passes every write on as it comes.
    std::setvbuf(FDgn, nullptr, _IONBF, 0);
    FBufDGN = std::make_unique<std::array<std::uint8_t, DgnBufferSize>>();
    FBufDGN->fill(0);
    FIndexBuf = 0;
  }
  return FDgn != nullptr;
}

bool tDGNFile::ReadOnlyAccess() const {
  return (FMode & (DgnModes(rmReadNormal) | DgnModes(rmReadCellExpanding) | DgnModes(rmReadOnly))) != 0;
}

bool tDGNFile::OpenFile(tDgnOpenModes Modes) {
  FMode = Modes;
  if (FDgn) std::fclose(FDgn);
  FDgn = std::fopen(FFileName.c_str(), ReadOnlyAccess() ? "rb" : "r+b");
  // Reads go through the walk's own window.
  if (FDgn) std::setvbuf(FDgn, nullptr, _IONBF, 0);
  FWindow.clear();
  return FDgn != nullptr;
}

bool tDGNFile::WriteRaw(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return true;
  return std::fwrite(Data, 1, Size, FDgn) == Size;
}

bool tDGNFile::WriteBinHdr(TDgnExportUnit) {
  if (!FDgn) return false;
  const std::vector<std::uint8_t>& seed = DgnSeed2d();
  // Without a seed the file would lack its control block: no reader takes such a file.
  if (seed.empty()) return false;
  FIndexBuf = 0;
  if (FBufDGN) FBufDGN->fill(0);
  if (std::fflush(FDgn) != 0 || ftruncate(fileno(FDgn), 0) != 0) return false;
  if (fseeko(FDgn, 0, SEEK_SET) != 0) return false;
  if (!WriteRaw(seed.data(), seed.size())) return false;
  return std::fflush(FDgn) == 0;
}

bool tDGNFile::WriteData(const std::uint8_t* Data, std::size_t Size) {
  if (!FBufDGN || !FDgn) return false;
  if (FIndexBuf + Size > static_cast<std::size_t>(DgnFlushThreshold)) {
    if (!WriteBuf()) return false;
  }
  if (Size > static_cast<std::size_t>(DgnFlushThreshold)) return WriteRaw(Data, Size);
  std::memcpy(FBufDGN->data() + FIndexBuf, Data, Size);
  FIndexBuf += static_cast<std::int32_t>(Size);
  return true;
}

bool tDGNFile::WriteBuf() {
  if (!FBufDGN || !FDgn) return false;
  if (FIndexBuf < 1) return true;
  if (!WriteRaw(FBufDGN->data(), static_cast<std::size_t>(FIndexBuf))) return false;
  FBufDGN->fill(0);
  FIndexBuf = 0;
  return true;
}

bool tDGNFile::WriteData(const std::uint8_t* Data, std::size_t Size, std::int64_t Position) {
  if (!WriteBuf()) return false;
  if (std::fflush(FDgn) != 0) return false;
  const off_t end = ftello(FDgn);
  if (end < Position) return true;
  if (fseeko(FDgn, Position, SEEK_SET) != 0) return false;
  const bool ok = WriteRaw(Data, Size) && std::fflush(FDgn) == 0;
  if (ok) fseeko(FDgn, 0, SEEK_END);
  return ok;
}

bool tDGNFile::SetPosition(std::int64_t Position) {
  const bool ok = !FBufDGN || WriteBuf();
  if (FDgn) {
    std::fflush(FDgn);
    fseeko(FDgn, Position, SEEK_SET);
  }
  return ok;
}

std::int64_t tDGNFile::GetFilePosition() const {
  if (!FDgn) return -1;
  return static_cast<std::int64_t>(ftello(FDgn)) + FIndexBuf;
}

bool tDGNFile::Close() {
  if (!FDgn) return true;
  bool ok = true;
  if (FBufDGN) {
    ok = WriteBuf();
    std::fflush(FDgn);
    if (fseeko(FDgn, 0, SEEK_END) == 0 && ftello(FDgn) > 0) {
      static constexpr std::uint8_t EndOfDesign[2] = {0xFF, 0xFF};
      ok = WriteRaw(EndOfDesign, 2) && ok;
    }
  }
  ok = std::fclose(FDgn) == 0 && ok;
  FDgn = nullptr;
  FBufDGN.reset();
  return ok;
}

std::int64_t tDGNFile::FileSize() const {
  if (!FDgn) return 0;
  const off_t here = ftello(FDgn);
  fseeko(FDgn, 0, SEEK_END);
  const off_t size = ftello(FDgn);
  fseeko(FDgn, here, SEEK_SET);
  return size;
}

std::size_t tDGNFile::ReadAt(std::int64_t Position, std::uint8_t* Out, std::size_t Count) {
  if (!FDgn || Position < 0) return 0;
  const std::int64_t winEnd = FWindowStart + static_cast<std::int64_t>(FWindow.size());
  if (Position < FWindowStart || Position + static_cast<std::int64_t>(Count) > winEnd) {
    FWindow.resize(std::max<std::size_t>(Count, 1 << 16));
    FWindowStart = Position;
    if (fseeko(FDgn, Position, SEEK_SET) != 0) {
      FWindow.clear();
      return 0;
    }
    FWindow.resize(std::fread(FWindow.data(), 1, FWindow.size(), FDgn));
  }
  const std::int64_t offset = Position - FWindowStart;
  const std::size_t n =
      std::min<std::size_t>(Count, FWindow.size() > static_cast<std::size_t>(offset) ? FWindow.size() - offset : 0);
  if (n > 0) std::memcpy(Out, FWindow.data() + offset, n);
  return n;
}

// --- the seed ----------------------------------------------------------------------------------

const std::vector<std::uint8_t>& DgnSeed2d() {
  static const std::vector<std::uint8_t> seed = [] {
    // One control block of 1536 bytes: level 8, type 9, 766 words to follow (two-dimensional).
    std::vector<std::uint8_t> s(1536, 0);
    s[0] = 0x08;
    s[1] = 0x09;
    s[2] = 0xFE;
    s[3] = 0x02;
    auto putLong = [&](int at, std::uint32_t v) {
      // High word first, each word little-endian.
      s[at] = static_cast<std::uint8_t>(v >> 16);
      s[at + 1] = static_cast<std::uint8_t>(v >> 24);
      s[at + 2] = static_cast<std::uint8_t>(v);
      s[at + 3] = static_cast<std::uint8_t>(v >> 8);
    };
    putLong(1108, 1);     // master units per design
    putLong(1112, 1000);  // sub units (millimetres) per master unit (metre)
    putLong(1116, 1);     // units of resolution per sub unit
    s[1120] = 'm';
    s[1122] = 'm';
    s[1123] = 'm';
    // The global origin (1240, 1248, 1256) stays 0: a zero VAX double is eight zero bytes.
    return s;
  }();
  return seed;
}

}  // namespace korvi
