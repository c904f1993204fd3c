#include "base/T_Coord.h"

#include <cmath>

#include "base/R_Geom.h"

namespace korvi {

bool operator==(const TMapCoordF& A, const TMapCoordF& B) {
  return std::fabs(A.Y - B.Y) < CoordTolerance && std::fabs(A.X - B.X) < CoordTolerance;
}

bool TMapCoordF::IsNull() const {
  return std::fabs(Y) < CoordTolerance && std::fabs(X) < CoordTolerance;
}

namespace {

// Metres to thousandths with banker's rounding, wrapped into 32 bits as the stored form is.
std::uint32_t ToThousandths(double Value) {
  double r = std::nearbyint(Value * 1000.0);
  if (!std::isfinite(r)) return 0;
  r = std::fmod(r, 4294967296.0);
  if (r < 0) r += 4294967296.0;
  return static_cast<std::uint32_t>(r);
}

}  // namespace

TMapCoordF CoordIToCoordF(const TMapCoordI& Point) {
  return {Point.Y / 1000.0, Point.X / 1000.0};
}

TMapCoordI CoordFToCoordI(const TMapCoordF& Point) {
  return {ToThousandths(Point.Y), ToThousandths(Point.X)};
}

TDynCoordFArray CoordsOf(const TMapCoordF& Point) { return {Point}; }

TDynCoordFArray CoordsOf(const TMapCoordF& A, const TMapCoordF& B) { return {A, B}; }

TDynCoordIArray CoordsIOf(const TMapCoordI& Point) { return {Point}; }

TAbscissa MakeAbscissa(const TMapCoordF& A, const TMapCoordF& B) { return {A, B}; }

void SwapCoords(TMapCoordF& A, TMapCoordF& B) { std::swap(A, B); }

bool MapRectIsNull(const TMapRectF& Rect) { return Rect.P1.IsNull() && Rect.P2.IsNull(); }

bool MapRectNotNull(const TMapRectF& Rect) { return !MapRectIsNull(Rect); }

bool MapRectIIsNull(const TMapRectI& Rect) { return Rect.P1.IsNull() && Rect.P2.IsNull(); }

TMapUnit StrToMapUnit(std::string_view Text) {
  for (std::size_t u = 0; u < MapUnitSigns.size(); ++u) {
    const std::string_view sign = MapUnitSigns[u];
    if (sign.size() != Text.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < sign.size() && same; ++i) {
      char c = Text[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == sign[i];
    }
    if (same) return static_cast<TMapUnit>(u);
  }
  return muMeter;
}

// --- TTransformation ---------------------------------------------------------------------------

void TTransformation::Null() {
  K[0][0] = 1;
  K[0][1] = 0;
  K[1][0] = 0;
  K[1][1] = 1;
  B[0] = 0;
  B[1] = 0;
}

bool TTransformation::IsNull() const { return Same(TTransformation{}); }

bool TTransformation::Same(const TTransformation& Tran) const {
  return K[0][0] == Tran.K[0][0] && K[0][1] == Tran.K[0][1] && K[1][0] == Tran.K[1][0] &&
         K[1][1] == Tran.K[1][1] && B[0] == Tran.B[0] && B[1] == Tran.B[1];
}

void TTransformation::Make(const TMapCoordF& Origin, double AZoomY, double AZoomX, double SkewK,
                           double AAngle) {
  Null();
  Move(Origin);
  Zoom(Origin, AZoomY, AZoomX);
  Skew(Origin, SkewK);
  Rotation(Origin, AAngle);
}

void TTransformation::Match(const TMapCoordF& A1, const TMapCoordF& A2, const TMapCoordF& A3,
                            const TMapCoordF& B1, const TMapCoordF& B2, const TMapCoordF& B3) {
  const TMapCoordF U = A2 - A1;
  const TMapCoordF V = A3 - A1;
  const double d = U.X * V.Y - V.X * U.Y;
  if (d == 0) return;  // the source points lie on one line: no affine map is defined
  // Inverse of the matrix whose columns are U and V (rows X, Y).
  const double i00 = V.Y / d, i01 = -V.X / d;
  const double i10 = -U.Y / d, i11 = U.X / d;
  const TMapCoordF P = B2 - B1;
  const TMapCoordF Q = B3 - B1;
  // The matrix whose columns are P and Q, times the inverse.
  K[0][0] = P.X * i00 + Q.X * i10;
  K[0][1] = P.X * i01 + Q.X * i11;
  K[1][0] = P.Y * i00 + Q.Y * i10;
  K[1][1] = P.Y * i01 + Q.Y * i11;
  B[0] = B1.X - (K[0][0] * A1.X + K[0][1] * A1.Y);
  B[1] = B1.Y - (K[1][0] * A1.X + K[1][1] * A1.Y);
}

void TTransformation::Product(const TTransformation& Tran) {
  const double k00 = Tran.K[0][0] * K[0][0] + Tran.K[0][1] * K[1][0];
  const double k01 = Tran.K[0][0] * K[0][1] + Tran.K[0][1] * K[1][1];
  const double k10 = Tran.K[1][0] * K[0][0] + Tran.K[1][1] * K[1][0];
  const double k11 = Tran.K[1][0] * K[0][1] + Tran.K[1][1] * K[1][1];
  const double b0 = Tran.K[0][0] * B[0] + Tran.K[0][1] * B[1] + Tran.B[0];
  const double b1 = Tran.K[1][0] * B[0] + Tran.K[1][1] * B[1] + Tran.B[1];
  K[0][0] = k00;
  K[0][1] = k01;
  K[1][0] = k10;
  K[1][1] = k11;
  B[0] = b0;
  B[1] = b1;
}

void TTransformation::Inversion() {
  const double d = K[0][0] * K[1][1] - K[0][1] * K[1][0];
  if (d != 0) {
    const double k00 = K[1][1] / d, k01 = -K[0][1] / d;
    const double k10 = -K[1][0] / d, k11 = K[0][0] / d;
    K[0][0] = k00;
    K[0][1] = k01;
    K[1][0] = k10;
    K[1][1] = k11;
  }
  const double b0 = -(K[0][0] * B[0] + K[0][1] * B[1]);
  const double b1 = -(K[1][0] * B[0] + K[1][1] * B[1]);
  B[0] = b0;
  B[1] = b1;
}

void TTransformation::Zoom(const TMapCoordF& Origin, double AZoomY, double AZoomX) {
  TTransformation step;
  step.K[0][0] = AZoomX;
  step.K[1][1] = AZoomY;
  step.B[0] = Origin.X - AZoomX * Origin.X;
  step.B[1] = Origin.Y - AZoomY * Origin.Y;
  Product(step);
}

void TTransformation::Skew(const TMapCoordF& Origin, double SkewK) {
  TTransformation step;
  step.K[1][0] = SkewK;
  step.B[1] = -SkewK * Origin.X;
  Product(step);
}

void TTransformation::Rotation(const TMapCoordF& Origin, double AAngle) {
  const double c = std::cos(AAngle), s = std::sin(AAngle);
  TTransformation step;
  step.K[0][0] = c;
  step.K[0][1] = -s;
  step.K[1][0] = s;
  step.K[1][1] = c;
  step.B[0] = Origin.X - c * Origin.X + s * Origin.Y;
  step.B[1] = Origin.Y - s * Origin.X - c * Origin.Y;
  Product(step);
}

void TTransformation::Move(double MoveY, double MoveX) {
  B[0] += MoveX;
  B[1] += MoveY;
}

void TTransformation::Move(const TMapCoordF& AMove) { Move(AMove.Y, AMove.X); }

TMapCoordF TTransformation::T(const TMapCoordF& Point) const { return T(Point.Y, Point.X); }

TMapCoordF TTransformation::T(double Y, double X) const { return {TY(Y, X), TX(Y, X)}; }

double TTransformation::TY(const TMapCoordF& Point) const { return TY(Point.Y, Point.X); }

double TTransformation::TY(double Y, double X) const { return K[1][0] * X + K[1][1] * Y + B[1]; }

double TTransformation::TX(const TMapCoordF& Point) const { return TX(Point.Y, Point.X); }

double TTransformation::TX(double Y, double X) const { return K[0][0] * X + K[0][1] * Y + B[0]; }

float TTransformation::Angle() const {
  // The image of the unit vector along +Y, less the image of the origin.
  const TMapCoordF v{K[1][1], K[0][1]};
  return Angle3Points(TMapCoordF{1, 0}, TMapCoordF{0, 0}, v, true);
}

double TTransformation::Skewed() const {
  TTransformation t = *this;
  t.Rotation(TMapCoordF{0, 0}, -static_cast<double>(Angle()));
  if (std::fabs(t.K[0][0]) <= 0.0001) return 0;
  return t.K[1][0] / t.K[0][0];
}

double TTransformation::ZoomY() const {
  TTransformation t = *this;
  const double skew = Skewed();
  t.Rotation(TMapCoordF{0, 0}, -static_cast<double>(Angle()));
  t.Skew(TMapCoordF{0, 0}, -skew);
  return t.K[1][1];
}

double TTransformation::ZoomX() const {
  TTransformation t = *this;
  const double skew = Skewed();
  t.Rotation(TMapCoordF{0, 0}, -static_cast<double>(Angle()));
  t.Skew(TMapCoordF{0, 0}, -skew);
  return t.K[0][0];
}

double TTransformation::ZoomXY() const { return std::sqrt(std::fabs(ZoomX() * ZoomY())); }

}  // namespace korvi
