// libFuzzer target: the slope split of an area among slope areas, the outlines on the millimetre
// grid and the slope classes read from application data texts ("Sklon"), all from arbitrary
// bytes. The split must never raise; its classes stay finite, non-negative and within what the
// slope areas of the class can hold, class 0 is left to the caller, and a text's class reads back
// from its own number.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/R_AreaQuery.h"
#include "base/R_Polyline.h"
#include "greenery/Korvi_VymeryRun.h"

using namespace korvi;

namespace {

struct TSlopeFuzzBytes {
  const std::uint8_t* P;
  std::size_t N;
  std::uint8_t Byte() {
    if (!N) return 0;
    --N;
    return *P++;
  }
  double Metres() {
    const int low = Byte();
    return (low | Byte() << 8) / 1000.0;
  }
  // A ring of 0 to 11 points within 65.535 m, on the millimetre grid, away from the origin.
  TDynCoordFArray Ring() {
    TDynCoordFArray r;
    const int n = Byte() % 12;
    for (int i = 0; i < n; ++i) {
      const double y = Metres();
      const double x = Metres();
      r.push_back(TMapCoordF{1045000 + y, 740000 + x});
    }
    return r.size() > 2 ? CloseContour(r) : r;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TSlopeFuzzBytes in{data, size};
  const TLines lawn{in.Ring()};
  std::vector<TSlopeArea> slopes;
  double held[3] = {0, 0, 0};
  for (int k = 0; k < 6 && in.N; ++k) {
    std::string text;
    for (int i = in.Byte() % 8; i > 0; --i) text += static_cast<char>(in.Byte());
    TSlopeArea s;
    s.Outline = TLines{in.Ring()};
    s.Rect = OutlineRect(s.Outline);
    s.Sklon = SklonOfText(text);
    if (s.Sklon != 0 && SklonOfText(std::to_string(s.Sklon)) != s.Sklon) __builtin_trap();
    if (s.Sklon == 1 || s.Sklon == 2) held[s.Sklon] += LinesAreaSize(s.Outline);
    slopes.push_back(std::move(s));
  }
  const double area = LinesAreaSize(lawn);
  TWCE_CountUnitsMeasure split{};
  AddSlopeSplit(lawn, area, OutlineRect(lawn), slopes, split);
  if (split[0] != 0) __builtin_trap();
  for (int c = 1; c <= 2; ++c) {
    const double v = split[static_cast<std::size_t>(c)];
    // The grid moves crossings by up to a millimetre: a little room beyond the exact bound.
    if (!std::isfinite(v) || v < 0 || v > held[c] + 1.0) __builtin_trap();
  }
  return 0;
}
