// libFuzzer target: scale-range and scale texts. Any text reads as a range; the range written
// reads back to the same range, and the scale texts of its bounds never fail.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "mapview/MapCanvasVcl.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const TMapScaleRange r = TextToScaleRange(text);
  const std::string t = ScaleRangeToText(r);
  const TMapScaleRange back = TextToScaleRange(t);
  if (ScaleRangeToText(back) != t) __builtin_trap();
  ScaleToText(r.Min);
  ScaleToText(r.Max);
  SnapToRoundScale(r.Min, 0.05);
  return 0;
}
