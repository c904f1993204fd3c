// libFuzzer target: the construction-point texts the arc and ellipse modes keep in an object's
// application data. Each input line is read as a coordinate text: any text reads without fault
// to a finite number (0 when unreadable); a comma reads as a dot; the text written for the value
// carries no comma and reads back exactly; and the value survives the object's application data.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "modes/edit/O_EditArc.h"
#include "objects/T_ObjArc.h"

using namespace korvi;

namespace {

std::string ArcFuzzLine(const std::string& Input, std::size_t& At) {
  std::size_t end = Input.find('\n', At);
  if (end == std::string::npos) end = Input.size();
  std::string out = Input.substr(At, end - At);
  At = end + 1;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  Ref<tObjArc> arc(new tObjArc());
  std::size_t at = 0;
  while (at <= input.size()) {
    const std::string text = ArcFuzzLine(input, at);
    const double v = ArcPointCoordValue(text);
    if (!std::isfinite(v)) __builtin_trap();
    std::string dotted = text;
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    if (ArcPointCoordValue(dotted) != v) __builtin_trap();
    const std::string written = ArcPointCoordText(v);
    if (written.find(',') != std::string::npos || ArcPointCoordValue(written) != v) __builtin_trap();
    arc->SetAppData("B1.X", written);
    if (ArcPointCoordValue(arc->GetAppData("B1.X")) != v) __builtin_trap();
  }
  return 0;
}
