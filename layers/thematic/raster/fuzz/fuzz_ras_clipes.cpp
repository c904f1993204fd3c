// Clip streams of tiles: reading stays inside the stream whatever its counts and lengths say, a
// stream that cannot be read whole yields no polygon, and what was read survives being written in
// the polygon form and read again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "layers/thematic/raster/R_RasFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size > 1 << 20) return 0;
  const std::string stream(reinterpret_cast<const char*>(Data), Size);
  korvi::TLines lines;
  const korvi::TRasClipesResult r = korvi::BufReadRasClipes(stream, lines);
  if (r != korvi::rcOK) {
    if (!lines.empty()) std::abort();
    return 0;
  }
  if (lines.size() > 65535) return 0;
  korvi::TLines again;
  if (korvi::BufReadRasClipes(korvi::WriteRasClipes(lines), again) != korvi::rcOK) std::abort();
  if (again != lines) std::abort();
  return 0;
}
