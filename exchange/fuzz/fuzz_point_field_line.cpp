// The point-field file's line parser over arbitrary bytes: the first bytes choose the separator,
// the coordinate system, the unit and the swap, the rest is the line. A point that comes out is a
// finite grid position; a grid point is the absolute values divided by the unit.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "exchange/PointFieldText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace korvi;
  if (Size < 2) return 0;
  TPointFieldFormat f;
  f.Separator = static_cast<char>(Data[0]);
  f.Coord = (Data[1] & 1) ? pfcWGS84 : pfcJTSK;
  f.Unit = static_cast<TPointFieldUnit>((Data[1] >> 1) % 3);
  f.SwapXY = (Data[1] & 8) != 0;
  const std::string line(reinterpret_cast<const char*>(Data + 2), Size - 2);
  const TPointFieldLine l = ParsePointFieldLine(line, f);
  if (l.Kind == pflPoint) {
    if (!std::isfinite(l.Point.Y) || !std::isfinite(l.Point.X)) __builtin_trap();
    if (f.Coord == pfcJTSK && (l.Point.Y < 0 || l.Point.X < 0)) __builtin_trap();
    if (l.Id.find(f.Separator) != std::string::npos) __builtin_trap();
  }
  (void)CollapseSeparators(line, f.Separator);
  (void)PointFieldLabel(l.Id, Data[1] % 16);
  return 0;
}
