// The readers of the drawing store's application data from any bytes: they read nothing past the
// bytes given, refuse a stream shorter than its counts with a report, and what they accept is
// written back to the same leading bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "layers/network/street/R_StnPileData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace korvi;
  if (Size > 1 << 12) return 0;
  std::string report;
  TLapLineData line;
  if (ReadLapLineData(Data, Size, line, report)) {
    if (Size < 5 || std::memcmp(LapLineDataBytes(line).data(), Data, 5) != 0) std::abort();
  } else if (Size >= 5 || report.empty()) {
    std::abort();
  }
  report.clear();
  TLapLabelData label;
  if (ReadLapLabelData(Data, Size, label, report)) {
    const std::uint32_t count = std::uint32_t(Data[4]) | std::uint32_t(Data[5]) << 8 | std::uint32_t(Data[6]) << 16 |
                                std::uint32_t(Data[7]) << 24;
    if (count > Size - 8) std::abort();
    // The length always comes back; the number only when its bytes are all Windows-1250 text.
    if (std::memcmp(LapLabelDataBytes(label).data(), Data, 4) != 0) std::abort();
  } else if (report.empty()) {
    std::abort();
  }
  const std::string shoulders = ReadCrossingLabelData(Data, Size);
  if (Size > 0 && Data[Size - 1] != 0 && shoulders.empty()) std::abort();
  return 0;
}
