#include "objects/attributes/R_GrfAttrKinds.h"

#include <cmath>
#include <numbers>

#include "base/R_CoordText.h"

namespace korvi {

bool GrfAttrKindShown(TGrfAttrKind Kind) {
  if (!GrfAttrTypeHasNode(GrfAttrDefs[Kind].AttrType)) return false;
  for (int k = 1; k <= 9; ++k)
    if (AttrKindsOfKind(static_cast<TGrfKind>(k)).test(Kind)) return true;
  return false;
}

TGrfAttrKinds GrfAttrKindsOffered(TGrfKind Kind, bool Advanced) {
  if (Kind < 1 || Kind > 9 || Kind == 8) return {};
  return Advanced ? AttrKindsOfKind(Kind) : BasicAttrKindsOfKind(Kind);
}

std::vector<TGrfKind> GrfAttrTabKinds(TDroKinds Set) {
  std::vector<TGrfKind> kinds;
  for (int k = 1; k <= 9; ++k)
    if (k != 8 && DroKindIn(Set, k)) kinds.push_back(static_cast<TGrfKind>(k));
  return kinds;
}

TAttrSpinRange GrfAttrAngleRange(TMapAngleFormat Format) {
  TAttrSpinRange r;
  switch (Format) {
    case afRad: r = {3, -12.5663, 12.5663, 1, 0}; break;
    case afGrad: r = {1, -800, 800, 5, 0}; break;
    default: r = {1, -720, 720, 5, 0}; break;
  }
  r.MaxLength = AttrSpinMaxLength(r.Min, r.Max, r.Decimals);
  return r;
}

double GrfAttrAngleToStored(TMapAngleFormat Format, double Value) {
  constexpr double turn = 2 * std::numbers::pi;
  double rad = AngleToRad(Format, Value);
  if (!std::isfinite(rad)) return 0;
  rad = std::fmod(rad, turn);
  if (rad < 0) rad += turn;
  if (rad < 1e-8 || rad > turn - 1e-8) return 0;
  return rad;
}

TMapAngleFormat GrfAttrEffectiveAngleFormat(TSettingMapAngleFormat Choice, TMapAngleFormat Common) {
  switch (Choice) {
    case safDeg: return afDeg;
    case safRad: return afRad;
    case safGrad: return afGrad;
    default: return Common <= afGrad ? Common : afDeg;
  }
}

int GrfAttrDimensionDecimals(int UnitIndex) { return DimensionUnitMaxDecimals(UnitIndex); }

}  // namespace korvi
