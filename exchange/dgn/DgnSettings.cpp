#include "exchange/dgn/DgnSettings.h"

#include <cmath>
#include <numbers>

#include "base/R_Geom.h"
#include "base/R_Strings.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"

namespace korvi {

std::int32_t DgnRound(double Value) {
  const double r = std::nearbyint(Value);
  if (!(r >= -2147483648.0 && r <= 2147483647.0))
    throw EDgnError("Hodnota mimo rozsah souřadnic DGN");
  return static_cast<std::int32_t>(r);
}

void tDgnSettings::PutUnits(const tDgnUnits& Value) {
  fUnits = Value;
  const std::string name = Trim(Value.NameOfMaster);
  double m = 1;
  if (name == "km") m = 1000;
  else if (name == "m") m = 1;
  else if (name == "dm") m = 0.1;
  else if (name == "cm") m = 0.01;
  else if (name == "mm") m = 0.001;
  // A zero ratio would make every coordinate infinite: the units are not taken.
  if (Value.UorPerSub == 0 || Value.SubPerMaster == 0) throw EDgnError("Nulový poměr jednotek DGN");
  fUnitsMultipilier = m / Value.UorPerSub / Value.SubPerMaster;
}

TMapCoordF tDgnSettings::ConvertToMapCoord(const tDgnPoint2d& P) const {
  return ConvertToMapCoord(tDgnDoublePoint2d{static_cast<double>(P.X), static_cast<double>(P.Y)});
}

TMapCoordF tDgnSettings::ConvertToMapCoord(const tDgnDoublePoint2d& P) const {
  const double m = fUnitsMultipilier;
  const double z = FImportZoom;
  const double s = Sign();
  if (FIsDefineCell)
    return {z * (P.X * m) * s + DgnPointDefCentre.Y, z * (P.Y * m) * s + DgnPointDefCentre.X};
  return {(P.X - fGlobalOrigin.X) * m * z * s + FImportMove.Y, (P.Y - fGlobalOrigin.Y) * m * z * s + FImportMove.X};
}

tDgnPoint2d tDgnSettings::ConvertFromMapCoord(const TMapCoordF& M) const {
  TMapCoordF p = M;
  if (FIsDefineCell) p = p - DgnPointDefCentre;
  const double m = fUnitsMultipilier;
  const std::int32_t s = FCoordKind == ckPositive ? 1 : -1;
  const std::int32_t x = DgnRound(p.Y / m);
  const std::int32_t y = DgnRound(p.X / m);
  // The negated lowest value has no 32-bit form.
  if (s < 0 && (x == INT32_MIN || y == INT32_MIN)) throw EDgnError("Hodnota mimo rozsah souřadnic DGN");
  return {x * s, y * s};
}

tDgnDoublePoint2d tDgnSettings::ConvertFromMapCoordD(const TMapCoordF& M) const {
  TMapCoordF p = M;
  if (FIsDefineCell) p = p - DgnPointDefCentre;
  const double m = fUnitsMultipilier;
  return {p.Y / m * Sign(), p.X / m * Sign()};
}

double tDgnSettings::ConvertToAngle(std::int32_t A) { return A / 360000.0 * std::numbers::pi / 180.0; }

std::int32_t tDgnSettings::ConvertFromAngle(double Theta) {
  return DgnRound(Theta * 360000.0 * 180.0 / std::numbers::pi);
}

double tDgnSettings::AngleOffset() const { return FCoordKind == ckPositive ? std::numbers::pi : 0.0; }

double tDgnSettings::ConvertToMapAngle(std::int32_t A) const {
  return NormalizeAngle(-AngleOffset() - A / 360000.0 * std::numbers::pi / 180.0);
}

std::int32_t tDgnSettings::ConvertFromMapAngle(double Theta) const {
  return DgnRound(NormalizeAngle(AngleOffset() - Theta) * 180.0 / std::numbers::pi * 360000.0);
}

std::string tDgnSettings::DecodeText(std::string_view Bytes) const {
  // The imports number the tables 2 and 4; in the base's tables ISO 8859-2 is cctIso88592.
  if (FTextEncoding == 4) return Cp1250ToUtf8(RecodeCzech(Bytes, cctIso88592, cctWin1250Dash));
  return Cp1250ToUtf8(Bytes);
}

double tDgnSettings::ConvertSweepAngleToMap(std::int32_t V) {
  const auto u = static_cast<std::uint32_t>(V);
  double r = (u & 0x7FFFFFFFu) / 360000.0 * std::numbers::pi / 180.0;
  if (u & 0x80000000u) r = -r;
  double n = NormalizeAngle(std::fabs(r));
  // A whole turn stays a whole turn: an arc stored with a 360 degree sweep is a full ellipse.
  if (n == 0 && (u & 0x7FFFFFFFu) != 0) n = 2 * std::numbers::pi;
  return r < 0 ? -n : n;
}

}  // namespace korvi
