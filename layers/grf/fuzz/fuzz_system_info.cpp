// "SystemInfo" streams of any content: a load ends within the stream or is refused, and what
// loads writes back into a stream that loads again to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "layers/grf/GrfSystemInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size > 1 << 20) return 0;
  korvi::TGrfSystemInfo info;
  if (!info.LoadFromBytes(Data, Size)) return 0;
  const std::vector<std::uint8_t> bytes = info.SaveToBytes();
  korvi::TGrfSystemInfo again;
  if (!again.LoadFromBytes(bytes.data(), bytes.size()) || again.SaveToBytes() != bytes) std::abort();
  return 0;
}
