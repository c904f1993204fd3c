#include "exchange/dgn/R_DgnTrans.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/R_Geom.h"
#include "exchange/dgn/DgnSettings.h"

namespace korvi {

namespace {

constexpr MATRIX Identity{1, 0, 0, 0, 1, 0, 0, 0, 1};

}  // namespace

tDgnTrans::tDgnTrans() : fMatice(Identity) {}

void tDgnTrans::MatrixProduct(const MATRIX& N) {
  MATRIX r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += fMatice[i * 3 + k] * N[k * 3 + j];
      r[i * 3 + j] = s;
    }
  fMatice = r;
}

void tDgnTrans::VlozeniMatice(const tMatrix2x2& T, const tDgnPoint2d& Origin) {
  Ref = {static_cast<double>(Origin.X), static_cast<double>(Origin.Y)};
  MATRIX n = Identity;
  n[0] = T[0];
  n[1] = T[1];
  n[3] = T[2];
  n[4] = T[3];
  if (std::fabs(T[0]) <= 0.0001)
    FAngle = T[2] > 0 ? 3 * std::numbers::pi / 2 : std::numbers::pi / 2;
  else
    FAngle = NormalizeAngle(std::atan2(T[0], T[2]) - std::numbers::pi / 2);
  fMatice = Identity;
  fMatice[0] = std::cos(FAngle);
  fMatice[1] = -std::sin(FAngle);
  fMatice[3] = std::sin(FAngle);
  fMatice[4] = std::cos(FAngle);
  MatrixProduct(n);
  FKoefY = fMatice[0];
  FKoefX = fMatice[4];
  FSkew = std::fabs(FKoefX) <= 0.0001 ? 0 : fMatice[1] / FKoefX;
  fMatice = n;
}

void tDgnTrans::New_Point2D(double& X, double& Y) const {
  const double dx = X - Ref.X;
  const double dy = Y - Ref.Y;
  const MATRIX& m = fMatice;
  const double x = Ref.X + dx * m[0] + dy * m[3] + m[6];
  const double y = Ref.Y + dx * m[1] + dy * m[4] + m[7];
  X = x;
  Y = y;
}

void tDgnTrans::New_Point2D(std::int32_t& X, std::int32_t& Y) const {
  double x = X;
  double y = Y;
  New_Point2D(x, y);
  const std::int32_t rx = DgnRound(x);
  Y = DgnRound(y);
  X = rx;
}

void tDgnTrans::New_Range(tDgnRange& Range) const {
  const tDgnPoint2d corners[4] = {{Range.xLow, Range.yLow}, {Range.xLow, Range.yHigh},
                                  {Range.xHigh, Range.yHigh}, {Range.xHigh, Range.yLow}};
  tDgnRange r = Range;
  for (int i = 0; i < 4; ++i) {
    tDgnPoint2d p = corners[i];
    New_Point2D(p.X, p.Y);
    if (i == 0) {
      r.xLow = r.xHigh = p.X;
      r.yLow = r.yHigh = p.Y;
    } else {
      r.xLow = std::min(r.xLow, p.X);
      r.yLow = std::min(r.yLow, p.Y);
      r.xHigh = std::max(r.xHigh, p.X);
      r.yHigh = std::max(r.yHigh, p.Y);
    }
  }
  Range = r;
}

std::int32_t tDgnTrans::New_OsaX(std::int32_t D) const { return FKoefX == 1.0 ? D : DgnRound(D * FKoefX); }
std::int32_t tDgnTrans::New_OsaY(std::int32_t D) const { return FKoefY == 1.0 ? D : DgnRound(D * FKoefY); }

void tDgnTrans::Shift_SharedCell(const tDgnPoint2d& Origin) {
  Ref = {0, 0};
  fMatice[6] = Origin.X;
  fMatice[7] = Origin.Y;
}

}  // namespace korvi
