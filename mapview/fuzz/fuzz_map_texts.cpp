// libFuzzer target: the map view's size and position texts, from the user and from the stored
// configuration. Every reader takes any text; what it accepts is a usable value whose stored form
// reads back to the same stored form (points exactly), a typed scale is above zero, and a
// window's stored centre, scale and rotation give a projection that puts the centre on the
// client's middle pixel.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/R_Conv.h"
#include "base/R_Geom.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/MapGUIToolWindow.h"
#include "mapview/T_MapProjection.h"
#include "mapview/T_MapWindow.h"

using namespace korvi;

namespace {

bool SameBits(const TMapCoordF& A, const TMapCoordF& B) {
  return std::memcmp(&A.Y, &B.Y, sizeof(double)) == 0 && std::memcmp(&A.X, &B.X, sizeof(double)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  // A window's centre: the default, or a finite point whose stored form is stable.
  const TMapCoordF none{std::nan(""), std::nan("")};
  const TMapCoordF c = CfgTextToCoord(text, none);
  if (!SameBits(c, none)) {
    if (!std::isfinite(c.Y) || !std::isfinite(c.X)) __builtin_trap();
    const std::string t = CoordToCfgText(c);
    const TMapCoordF back = CfgTextToCoord(t, none);
    if (SameBits(back, none) || CoordToCfgText(back) != t) __builtin_trap();
  }

  // A window's scale: above zero whatever is stored; its stored form reads back to itself.
  const double scale = CfgTextToScale(text, 1000);
  if (!(scale > 0) || !std::isfinite(scale)) __builtin_trap();
  {
    const std::string t = FloatToCfgText(scale);
    if (FloatToCfgText(StrToFloatDot(t, -1)) != t) __builtin_trap();
  }
  const double rotation = StrToFloatDot(text, 0);
  if (!std::isfinite(rotation)) __builtin_trap();

  // The projection the window builds from them: the centre lands on the middle pixel whenever
  // the scale leaves the transform finite.
  {
    auto pr = MakeRef<TMapProjection>(1920, 1080);
    const TMapCoordF centre = SameBits(c, none) ? TMapCoordF{-740000, -1045000} : c;
    pr->SetProjection(96, centre, scale, static_cast<float>(NormalizeAngle(rotation)));
    if (std::isfinite(pr->Kx()) && std::isfinite(pr->Ky()) && pr->Assigned() &&
        pr->TransformR2W(centre) != QPoint(960, 540))
      __builtin_trap();
  }

  // A tool window's position: the default or a point whose stored form gives it back exactly.
  const QPoint def(-12345, 67890);
  const QPoint p = CfgTextToPoint(text, def);
  if (p != def && CfgTextToPoint(PointToCfgText(p), def) != p) __builtin_trap();

  // A scale typed in the view toolbar: taken only above zero, and then it has a text.
  double typed = -1;
  if (TextToScale(text, typed)) {
    if (!(typed > 0) || ScaleToText(typed).empty()) __builtin_trap();
    const double limited = ScaleRangeLimit(TMapScaleRange{100, 50000}, typed);
    if (limited < 100 || limited > 50000) __builtin_trap();
  } else if (typed != -1) {
    __builtin_trap();
  }
  return 0;
}
