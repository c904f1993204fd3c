#pragma once
// The file layer under the design-file writer and reader: one design file, created from the
// header seed or opened in a chosen mode, written through a buffer (blocks rewritten at an
// earlier position bypass it), read at positions, and closed with the end-of-design word.

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/T_Dgn.h"

namespace korvi {

class tDgnElement;
class tDgnSettings;

enum tDgnOpenMode : std::uint8_t { rmReadNormal, rmReadCellExpanding, rmReadOnly, rmExclusive };
// A set of tDgnOpenMode: bit (1 << value).
using tDgnOpenModes = std::uint8_t;
constexpr tDgnOpenModes DgnModes(tDgnOpenMode M) { return static_cast<tDgnOpenModes>(1u << M); }

struct tDgnLocations {
  std::int64_t Current = 0;
  std::int64_t Prev = 0;
  std::int64_t Next = 0;
  std::int64_t LastByte = 0;
};

// The reader's element callback: the element (none for a step without one), the percentage of
// the file passed, the abort flag it may set, the file's settings.
using tDgnCallBack = std::function<void(tDgnElement* Element, float Progress, bool& aAbort, const tDgnSettings& aSet)>;

enum TDgnExportUnit : std::uint8_t { deuMm, deuM, deuKm };

inline constexpr int DgnBufferSize = 16385;
inline constexpr int DgnFlushThreshold = 16383;

class tDGNFile {
public:
  explicit tDGNFile(std::string FileName);
  virtual ~tDGNFile();
  tDGNFile(const tDGNFile&) = delete;
  tDGNFile& operator=(const tDGNFile&) = delete;

  bool CreateFile();
  bool OpenFile(tDgnOpenModes Modes);
  // Copies the compiled-in seed to the start of the (emptied) file.
  bool WriteBinHdr(TDgnExportUnit Unit);
  // Appends through the buffer; a block larger than the buffer goes to the file directly.
  bool WriteData(const std::uint8_t* Data, std::size_t Size);
  bool WriteBuf();
  // Rewrites bytes at an earlier position (nothing beyond the end, which reports success).
  bool WriteData(const std::uint8_t* Data, std::size_t Size, std::int64_t Position);
  bool SetPosition(std::int64_t Position);
  std::int64_t GetFilePosition() const;
  // Writes the buffer out, appends the end-of-design word to a written, non-empty file and
  // closes it; false when any of it failed. Destruction does the same, unreported.
  bool Close();

  bool Eof() const { return FEof; }
  bool FileIsOpen() const { return FDgn != nullptr; }
  std::int64_t FilePosition() const { return GetFilePosition(); }
  const std::string& FileName() const { return FFileName; }

protected:
  // Reads up to Count bytes at Position; the bytes read.
  std::size_t ReadAt(std::int64_t Position, std::uint8_t* Out, std::size_t Count);
  std::int64_t FileSize() const;
  bool ReadOnlyAccess() const;

  std::FILE* FDgn = nullptr;
  tDgnOpenModes FMode = 0;
  bool FEof = false;
  tDgnLocations FDgnLocations;
  std::string FFileName;
  std::unique_ptr<std::array<std::uint8_t, DgnBufferSize>> FBufDGN;
  std::int32_t FIndexBuf = 0;

private:
  bool WriteRaw(const std::uint8_t* Data, std::size_t Size);
  // A read window, so that walking small elements does not read the file for each.
  std::vector<std::uint8_t> FWindow;
  std::int64_t FWindowStart = 0;
};

// The header seed of written files: a two-dimensional control block, 1 unit of resolution a
// millimetre, master unit "m", origin 0.
const std::vector<std::uint8_t>& DgnSeed2d();

}  // namespace korvi
