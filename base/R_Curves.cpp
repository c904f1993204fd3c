#include "base/R_Curves.h"

#include <algorithm>
#include <cmath>

#include "base/R_Geom.h"

namespace korvi {

namespace {

// Samples per piece stop here rather than run for ever on an absurdly small step.
constexpr double MaxSamples = 1e7;

int SampleCount(double Length, double Step) {
  if (!(Step > 0)) return 0;
  const double m = std::trunc(Length / Step);
  if (!(m >= 0)) return 0;
  return static_cast<int>(std::min(m, MaxSamples));
}

TMapCoordF Add(const TMapCoordF& a, const TMapCoordF& b, double k) {
  return {a.Y + k * b.Y, a.X + k * b.X};
}

// The unit direction of segment k and the Akima tangent at point I (false when out of range).
TMapCoordF SegDir(const TDynCoordFArray& P, int k) { return UnitDirection(P[k], P[k + 1]); }

bool AkimaTangent(int I, const TDynCoordFArray& P, TMapCoordF& T) {
  if (I < 2 || I + 2 >= static_cast<int>(P.size())) return false;
  const TMapCoordF m2 = SegDir(P, I - 2), m1 = SegDir(P, I - 1), m0 = SegDir(P, I),
                   p1 = SegDir(P, I + 1);
  const double e = CoordDistance(p1, m0);
  const double f = CoordDistance(m1, m2);
  if (e + f <= 0.0001) {
    T = {(m1.Y + m0.Y) / 2, (m1.X + m0.X) / 2};
  } else {
    T = {(e * m1.Y + f * m0.Y) / (e + f), (e * m1.X + f * m0.X) / (e + f)};
  }
  return true;
}

}  // namespace

TMapCoordF BezierPoint(const TMapCoordF& P0, const TMapCoordF& P1, const TMapCoordF& P2,
                       const TMapCoordF& P3, double T) {
  auto coord = [T](double p0, double p1, double p2, double p3) {
    const double l = 3 * (p1 - p0);
    const double m = 3 * (p2 - p1) - l;
    const double n = p3 - p0 - l - m;
    return p0 + l * T + m * T * T + n * T * T * T;
  };
  return {coord(P0.Y, P1.Y, P2.Y, P3.Y), coord(P0.X, P1.X, P2.X, P3.X)};
}

void SmoothCurveToCoords(const TDynCoordFArray& Coords, TDynCoordFArray& Result, double Tension,
                         double Step) {
  const int n = static_cast<int>(Coords.size());
  if (n < 4) return;
  const auto& P = Coords;
  for (int j = 1; j <= n - 3; ++j) {
    const double e = CoordDistance(P[j], P[j + 1]);
    if (e == 0) {  // coinciding points: no chord to sample along
      Result.push_back(P[j]);
      continue;
    }
    const double d = Tension * e;
    const TMapCoordF u1 = j == 1 ? UnitDirection(P[j - 1], P[j]) : UnitDirection(P[j - 1], P[j + 1]);
    const TMapCoordF u2 =
        j == n - 3 ? UnitDirection(P[n - 2], P[n - 1]) : UnitDirection(P[j], P[j + 2]);
    const TMapCoordF c1 = Add(P[j], u1, d);
    const TMapCoordF c2 = Add(P[j + 1], u2, -d);
    const int m = SampleCount(e, Step);
    for (int k = 0; k <= m; ++k) Result.push_back(BezierPoint(P[j], c1, c2, P[j + 1], Step * k / e));
  }
  Result.push_back(P[n - 2]);
}

TDynCoordFArray BSplineToCoords(const TDynCoordFArray& Coords, double Step) {
  TDynCoordFArray r;
  if (Coords.empty() || Step == 0) return r;
  r.reserve(20);
  r.push_back(Coords.front());
  SmoothCurveToCoords(Coords, r, 0.33, Step);
  r.push_back(Coords.back());
  return r;
}

double AkimaTangentX(int I, const TDynCoordFArray& Coords) {
  TMapCoordF t;
  return AkimaTangent(I, Coords, t) ? t.X : 0;
}

double AkimaTangentY(int I, const TDynCoordFArray& Coords) {
  TMapCoordF t;
  return AkimaTangent(I, Coords, t) ? t.Y : 0;
}

TDynCoordFArray CurveToCoords(const TDynCoordFArray& Coords, double Step) {
  TDynCoordFArray r;
  const int n = static_cast<int>(Coords.size());
  if (n < 3 || Step == 0) return r;
  const auto& P = Coords;
  r.reserve(20);
  r.push_back(P[2]);
  for (int i = 2; i <= n - 4; ++i) {
    const double c = CoordDistance(P[i], P[i + 1]);
    if (c < 0.0001) continue;
    TMapCoordF t0, t1;
    AkimaTangent(i, P, t0);
    AkimaTangent(i + 1, P, t1);
    const TMapCoordF D = P[i + 1] - P[i];
    auto cubic = [&](double p, double d, double a0, double a1, double s) {
      const double c2 = (3 * d / c - 2 * a0 - a1) / c;
      const double c3 = (a0 + a1 - 2 * d / c) / (c * c);
      return p + a0 * s + c2 * s * s + c3 * s * s * s;
    };
    const int count = SampleCount(c, Step);
    for (int k = 1; k <= count + 1; ++k) {
      const double s = c * k / (count + 1);
      r.push_back({cubic(P[i].Y, D.Y, t0.Y, t1.Y, s), cubic(P[i].X, D.X, t0.X, t1.X, s)});
    }
  }
  return r;
}

TMapCoordF EllipsePointRaw(const TMapCoordF& Centre, double AxisB, double AxisA,
                           double SinRotation, double CosRotation, double T) {
  const double ct = std::cos(T), st = std::sin(T);
  return {Centre.Y + SinRotation * AxisA * ct + CosRotation * AxisB * st,
          Centre.X + CosRotation * AxisA * ct - SinRotation * AxisB * st};
}

TMapCoordF EllipsePoint(const TMapCoordF& Centre, double AxisB, double AxisA, double Rotation,
                        double T) {
  return EllipsePointRaw(Centre, AxisB, AxisA, std::sin(Rotation), std::cos(Rotation), T);
}

float EllipsePointAngle(const TMapCoordF& Centre, const TMapCoordF& Point, double AxisB,
                        double AxisA, double Rotation) {
  if (AxisB == 0 || AxisA == 0) return 0;
  TTransformation m;
  m.Rotation(Centre, -Rotation);
  m.Zoom(Centre, 1 / AxisB, 1 / AxisA);
  return DirectionAngle(Centre, m.T(Point), true);
}

namespace {

int LimitCount(double v) {
  if (std::isnan(v)) return ArcSegmentsDefault;
  return static_cast<int>(std::clamp(std::nearbyint(v), double(ArcSegmentsMin), double(ArcSegmentsMax)));
}

}  // namespace

int ArcSegmentCount(double AxisB, double AxisA, double SegmentLength) {
  if (!(SegmentLength > 0.0001)) return ArcSegmentsDefault;
  return LimitCount(TwoPi * std::max(AxisB, AxisA) / SegmentLength);
}

int ArcSegmentCountForPixel(double AxisB, double AxisA, double PixelSize) {
  if (!(PixelSize > 0.0001)) return ArcSegmentsDefault;
  const double r = std::max(AxisB, AxisA) / PixelSize;
  return LimitCount((r - 50) / 150 * 40 + 40);
}

TDynCoordFArray ArcCoords(const TMapCoordF& Centre, double AxisB, double AxisA, double Rotation,
                          double StartAngle, double EndAngle, double PixelSize, int Count) {
  double s = NormalizeAngle(StartAngle), e = NormalizeAngle(EndAngle);
  if (std::fabs(s) < 0.0001 && std::fabs(e) < 0.0001) {
    s = 0;
    e = TwoPi;
  }
  if (s >= e) e += TwoPi;
  if (Count == 0) Count = ArcSegmentCountForPixel(AxisB, AxisA, PixelSize);
  Count = std::clamp(Count, 6, 3600);
  int N = static_cast<int>(std::nearbyint(Count * (e - s) / TwoPi));
  if (N < 3) N = 2;
  const double sr = std::sin(Rotation), cr = std::cos(Rotation);
  TDynCoordFArray r;
  r.reserve(N);
  for (int i = 0; i < N; ++i)
    r.push_back(EllipsePointRaw(Centre, AxisB, AxisA, sr, cr, s + (e - s) * i / (N - 1)));
  return r;
}

TDynCoordFArray EllipseCoords(const TMapCoordF& Centre, double AxisB, double AxisA,
                              double Rotation, double StartAngle, double EndAngle,
                              double PixelSize, int Count) {
  TDynCoordFArray r =
      ArcCoords(Centre, AxisB, AxisA, Rotation, StartAngle, EndAngle, PixelSize, Count);
  if (r.size() >= 3 && r.front() != r.back()) r.push_back(Centre);
  return r;
}

void TransformEllipse(TMapCoordF& Centre, double& AxisB, double& AxisA, double& Rotation,
                      double& StartAngle, double& EndAngle, const TTransformation& Tran) {
  if (AxisA == 0 || AxisB == 0) {
    Centre = Tran.T(Centre);
    return;
  }
  if (Tran.K[0][0] * Tran.K[1][1] - Tran.K[0][1] * Tran.K[1][0] == 0) {
    Centre = Tran.T(Centre);
    AxisB = AxisA = Rotation = StartAngle = EndAngle = 0;
    return;
  }
  StartAngle = NormalizeAngle(StartAngle);
  EndAngle = NormalizeAngle(EndAngle);
  const bool whole = std::fabs(StartAngle) < 0.0001 && std::fabs(EndAngle) < 0.0001;
  TMapCoordF S = EllipsePoint(Centre, AxisB, AxisA, Rotation, StartAngle);
  TMapCoordF E = EllipsePoint(Centre, AxisB, AxisA, Rotation, EndAngle);
  if (AxisA < AxisB) {
    std::swap(AxisA, AxisB);
    Rotation += Pi / 2;
  }
  const double a = AxisA, b = AxisB, c = std::sqrt(a * a - b * b), th = Rotation;
  const double sth = std::sin(th);
  const double qxx = (1 + (c * sth / b) * (c * sth / b)) / (a * a);
  const double qyy = (1 - (c * sth / a) * (c * sth / a)) / (b * b);
  const double qxy = -std::sin(2 * th) * (c / (a * b)) * (c / (a * b)) / 2;
  TTransformation inv = Tran;
  inv.Inversion();
  const double l00 = inv.K[0][0], l01 = inv.K[0][1], l10 = inv.K[1][0], l11 = inv.K[1][1];
  // Q·L, then Lᵀ·(Q·L).
  const double m00 = qxx * l00 + qxy * l10, m01 = qxx * l01 + qxy * l11;
  const double m10 = qxy * l00 + qyy * l10, m11 = qxy * l01 + qyy * l11;
  const double pxx = l00 * m00 + l10 * m10;
  const double pxy = l00 * m01 + l10 * m11;
  const double pyy = l01 * m01 + l11 * m11;
  Centre = Tran.T(Centre);
  S = Tran.T(S);
  E = Tran.T(E);
  const double sum = pxx + pyy, diff = pxx - pyy;
  const double P = std::sqrt(4 * pxy * pxy + diff * diff);
  AxisB = std::sqrt(2 / (sum - P));
  AxisA = std::sqrt(2 / (sum + P));
  if (std::fabs(AxisA - AxisB) <= 0.0001) {
    Rotation = 0;
  } else {
    Rotation = NormalizeAngle(VectorAngle(-2 * pxy, -diff) / 2 - Pi / 2);
  }
  StartAngle = NormalizeAngle(EllipsePointAngle(Centre, S, AxisB, AxisA, Rotation));
  EndAngle = NormalizeAngle(EllipsePointAngle(Centre, E, AxisB, AxisA, Rotation));
  if (SignedDistanceToLine(Tran.T(1, 0), Tran.T(0, 0), Tran.T(0, 1)) > 0)
    std::swap(StartAngle, EndAngle);
  if (whole) StartAngle = EndAngle = 0;
}

}  // namespace korvi
