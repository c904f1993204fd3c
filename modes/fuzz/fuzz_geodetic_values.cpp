// libFuzzer target: the values typed into the geodetic toolbar's two fields and what a
// construction makes of them. Any text is read or refused without fault; a read value is finite
// and its text on the map reads back within the shown precision; a construction given the value
// computes a solution that is finite or the null point, and its hit test and dragged values stay
// finite.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "modes/T_Geodetic.h"

using namespace korvi;

namespace {

void GeodeticFuzzCheck(bool Condition) {
  if (!Condition) std::abort();
}

bool GeodeticFuzzFinite(const TMapCoordF& P) { return std::isfinite(P.Y) && std::isfinite(P.X); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const auto mode = static_cast<TGeodeticMode>(1 + data[0] % 4);
  // The points: a few metres apart near a town's coordinates, placed by the next two bytes.
  const double spread = 1 + data[1] % 64;
  const double turn = data[2] / 255.0 * 6.283185307179586;
  const std::string rest(reinterpret_cast<const char*>(data) + 3, size - 3);
  const auto cut = rest.find('\n');
  const std::string first = rest.substr(0, cut);
  const std::string second = cut == std::string::npos ? std::string() : rest.substr(cut + 1);

  TGeodeticRec r;
  r.GeodeticMode = mode;
  const TMapCoordF o{737500, 1042500};
  r.A = o;
  r.B = {o.Y + spread * std::sin(turn), o.X + spread * std::cos(turn)};
  r.C = {o.Y - spread, o.X + spread / 2};
  r.D = {o.Y + spread / 3, o.X - spread};

  for (const std::string* text : {&first, &second}) {
    double v = 0;
    if (!ReadGeodeticValue(*text, v)) continue;
    GeodeticFuzzCheck(std::isfinite(v));
    if (std::fabs(v) < 1e12) {
      double back = 0;
      std::string shown = GeodeticValueText(v, 3);
      shown.resize(shown.size() - 2);
      GeodeticFuzzCheck(ReadGeodeticValue(shown, back));
      GeodeticFuzzCheck(std::fabs(back - v) <= 0.0005 + std::fabs(v) * 1e-15);
    }
    const std::string caption = text == &first ? GeodeticSetRA(r, v) : GeodeticSetRB(r, v);
    // A radius that is not positive is never taken.
    if (!caption.empty() && (mode == gmCirclesIntersection || mode == gmCircleLineIntersection) && text == &first)
      GeodeticFuzzCheck(r.Ra > 0);
  }
  const TMapCoordF s = GeodeticSolution(r);
  const TMapCoordF t = GeodeticOtherSolution(r);
  GeodeticFuzzCheck(GeodeticFuzzFinite(s) && GeodeticFuzzFinite(t));
  std::string hint;
  const TMapCoordF pointer{o.Y + spread / 2, o.X + spread / 5};
  GeodeticHitTest(r, pointer, 0.5, hint);
  for (TGMovingMode m : {TGMovingMode::mmRA, TGMovingMode::mmRB})
    GeodeticFuzzCheck(std::isfinite(GeodeticDragValue(r, m, pointer, 0.5, true)));
  // A construction finished with the values solves to a point on its defining figures.
  if (s.NotNull() && mode == gmCirclesIntersection) {
    GeodeticFuzzCheck(std::fabs(std::hypot(s.Y - r.A.Y, s.X - r.A.X) - r.Ra) < 1e-6 * (1 + r.Ra));
    GeodeticFuzzCheck(std::fabs(std::hypot(s.Y - r.B.Y, s.X - r.B.X) - r.Rb) < 1e-6 * (1 + r.Rb));
  }
  return 0;
}
