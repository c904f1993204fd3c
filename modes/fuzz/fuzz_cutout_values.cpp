// libFuzzer target: the scale and the angle typed into the cut-out toolbar's own boxes and the
// frame they give. Any text is read or refused without fault; a read scale is finite, positive and
// within the view's range, a read angle lies from 0 up to a whole turn and its text in the format
// reads back within the shown precision; the frame of a page at that scale and angle is closed,
// finite, has the page's sides at the scale and its centre where it was put; an extent typed for a
// page without that side is refused.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/R_CoordText.h"
#include "modes/T_CutOut.h"

using namespace korvi;

namespace {

void CutOutFuzzCheck(bool Condition) {
  if (!Condition) std::abort();
}

bool CutOutFuzzFinite(const TMapCoordF& P) { return std::isfinite(P.Y) && std::isfinite(P.X); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const auto format = static_cast<TMapAngleFormat>(data[0] % 3);
  // The page: from nothing up to a metre on each side, in centimetres.
  const double pageW = (data[1] % 101) / 100.0;
  const double pageH = (data[2] % 101) / 100.0;
  const std::string rest(reinterpret_cast<const char*>(data) + 3, size - 3);
  const auto cut = rest.find('\n');
  const std::string scaleText = rest.substr(0, cut);
  const std::string angleText = cut == std::string::npos ? std::string() : rest.substr(cut + 1);

  const TMapScaleRange range{1, 500000};
  tOMCutOutRec frame;
  frame.Origin = TMapCoordF{737500, 1042500};
  double scale = 0;
  if (CutOutScaleValue(scaleText, range, scale)) {
    CutOutFuzzCheck(std::isfinite(scale) && scale >= range.Min && scale <= range.Max);
    frame.Scale = scale;
  }
  double angle = 0;
  if (CutOutAngleValue(angleText, format, angle)) {
    CutOutFuzzCheck(std::isfinite(angle) && angle >= 0 && angle < 6.283185307179587);
    const int decimals = CutOutAngleDecimals(format);
    double back = 0;
    CutOutFuzzCheck(CutOutAngleValue(AngleToStr(format, decimals, false, angle), format, back));
    // Shown rounded to its decimals: back within half a unit of the last one (or across zero).
    const double unit = AngleToRad(format, std::pow(10.0, -decimals));
    const double d = std::fabs(back - angle);
    CutOutFuzzCheck(d <= unit || std::fabs(d - 6.283185307179586) <= unit);
    frame.Rotation = static_cast<float>(angle);
  }
  const TDynCoordFArray c = CutOutContour(frame, pageW, pageH);
  CutOutFuzzCheck(c.size() == 5 && c[4].Y == c[0].Y && c[4].X == c[0].X);
  for (const TMapCoordF& p : c) CutOutFuzzCheck(CutOutFuzzFinite(p));
  const double w = pageW * frame.Scale, h = pageH * frame.Scale;
  const double slack = 1e-3 * (1 + w + h);
  CutOutFuzzCheck(std::fabs(std::hypot(c[1].Y - c[0].Y, c[1].X - c[0].X) - w) <= slack);
  CutOutFuzzCheck(std::fabs(std::hypot(c[2].Y - c[1].Y, c[2].X - c[1].X) - h) <= slack);
  CutOutFuzzCheck(std::fabs((c[0].Y + c[2].Y) / 2 - frame.Origin.Y) <= slack);
  CutOutFuzzCheck(std::fabs((c[0].X + c[2].X) / 2 - frame.Origin.X) <= slack);
  // An extent typed for each side: a page without the side gives no scale, another one the scale
  // that gives back the extent.
  for (double page : {pageW, pageH}) {
    double s = -1;
    const double extent = scale > 0 ? scale / 7 : 100;
    const bool ok = CutOutScaleOfExtent(extent, page, s);
    CutOutFuzzCheck(ok == (page != 0));
    if (ok) CutOutFuzzCheck(std::fabs(s * page - extent) <= 1e-9 * (1 + extent));
  }
  return 0;
}
