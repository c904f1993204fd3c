#include "base/R_Geom.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "base/R_Log.h"

namespace korvi {

namespace {

std::atomic<TGeomErrorBox> GErrorBox{nullptr};

TMapCoordF At(const TMapCoordF& P1, const TMapCoordF& P2, double t) {
  return {P1.Y + t * (P2.Y - P1.Y), P1.X + t * (P2.X - P1.X)};
}

// Offsets of the ends of S2 from the line of S1 (measured along X at their own Y, or along Y for
// a horizontal S1) and their positions along S1. False for a degenerate S1.
bool LineOffsets(const TAbscissa& S1, const TAbscissa& S2, double& g, double& e, double& f,
                 double& c) {
  const TMapCoordF& P1 = S1.P1;
  const TMapCoordF& P2 = S1.P2;
  const TMapCoordF& Q1 = S2.P1;
  const TMapCoordF& Q2 = S2.P2;
  const double dy = P2.Y - P1.Y;
  const double dx = P2.X - P1.X;
  if (dy != 0) {
    g = Q1.X - P1.X - dx * (Q1.Y - P1.Y) / dy;
    e = Q2.X - P1.X - dx * (Q2.Y - P1.Y) / dy;
    f = (Q1.Y - P1.Y) / dy;
    c = (Q2.Y - P1.Y) / dy;
    return true;
  }
  if (dx == 0) return false;
  g = -(Q1.Y - P1.Y);
  e = -(Q2.Y - P1.Y);
  f = (Q1.X - P1.X) / dx;
  c = (Q2.X - P1.X) / dx;
  return true;
}

// Turns v by W from +Y towards +X: the sense in which the circle constructions pick the side that
// their Flag promises.
TMapCoordF TurnVector(const TMapCoordF& v, double W) {
  const double c = std::cos(W), s = std::sin(W);
  return {-s * v.X + c * v.Y, c * v.X + s * v.Y};
}

}  // namespace

void SetGeomErrorBox(TGeomErrorBox Proc) { GErrorBox.store(Proc); }

void GeomErrorBox(const std::string& Text) {
  if (TGeomErrorBox proc = GErrorBox.load()) {
    proc(Text);
  } else {
    WriteLog(mtErr, Text);
  }
}

// --- points and segments -----------------------------------------------------------------------

TMapCoordF UnitDirection(const TMapCoordF& A, const TMapCoordF& B) {
  const double d = CoordDistance(A, B);
  if (!(d > 0) || !std::isfinite(d)) return {};
  return {(B.Y - A.Y) / d, (B.X - A.X) / d};
}

TMapCoordF OffsetCoord(const TMapCoordF& Point, double DY, double DX) {
  return {Point.Y + DY, Point.X + DX};
}

TMapCoordF InterpolateCoord(const TMapCoordF& A, const TMapCoordF& B, double T) {
  return At(A, B, T);
}

TMapCoordF ScaleCoord(const TMapCoordF& Point, float K) {
  return {Point.Y * static_cast<double>(K), Point.X * static_cast<double>(K)};
}

TMapCoordF PointAtScaledDistance(const TMapCoordF& A, const TMapCoordF& B, float K) {
  return At(A, B, static_cast<double>(K));
}

TMapCoordF CoordAlongSegment(const TMapCoordF& A, const TMapCoordF& B, double Along, double Perp) {
  const TMapCoordF u = UnitDirection(A, B);
  if (u.Y == 0 && u.X == 0) return A;
  // n = (Y -u.X, X u.Y)
  return {A.Y + Along * u.Y - Perp * u.X, A.X + Along * u.X + Perp * u.Y};
}

TMapCoordF PolarCoord(const TMapCoordF& Origin, double Distance, float Angle) {
  const double a = static_cast<double>(Angle);
  return {Origin.Y + Distance * std::sin(a), Origin.X + Distance * std::cos(a)};
}

double StationOnLine(const TMapCoordF& P, const TMapCoordF& A, const TMapCoordF& B) {
  const double l = CoordDistance(A, B);
  if (!(l >= CoordTolerance)) return 0;
  return ((P.Y - A.Y) * (B.Y - A.Y) + (P.X - A.X) * (B.X - A.X)) / l;
}

TMapCoordF ProjectPointOnLine(const TMapCoordF& P, const TMapCoordF& A, const TMapCoordF& B) {
  if (std::fabs(A.X - B.X) + std::fabs(A.Y - B.Y) == 0) return A;
  if (std::fabs(A.X - B.X) <= CoordTolerance) return {P.Y, A.X};
  if (std::fabs(A.Y - B.Y) <= CoordTolerance) return {A.Y, P.X};
  const double k = (B.Y - A.Y) / (B.X - A.X);
  if (std::fabs(k) < 1) {
    // Y = a + k·X
    const double a = A.Y - k * A.X;
    const double x = (P.X + k * (P.Y - a)) / (k * k + 1);
    return {a + k * x, x};
  }
  // X = a + k·Y
  const double k2 = (B.X - A.X) / (B.Y - A.Y);
  const double a2 = A.X - k2 * A.Y;
  const double y = (P.Y + k2 * (P.X - a2)) / (k2 * k2 + 1);
  return {y, a2 + k2 * y};
}

double DistanceToSegment(const TMapCoordF& P, const TMapCoordF& A, const TMapCoordF& B) {
  const double s = StationOnLine(P, A, B);
  if (s > 0 && s < CoordDistance(A, B)) return DistanceToLine(P, A, B);
  return std::min(CoordDistance(P, A), CoordDistance(P, B));
}

TMapCoordF NearestPointOnSegment(const TMapCoordF& P, const TMapCoordF& A, const TMapCoordF& B) {
  const double s = StationOnLine(P, A, B);
  if (s < 0) return A;
  if (s > CoordDistance(A, B)) return B;
  return CoordAlongSegment(A, B, s, 0);
}

double LineXAtY(const TMapCoordF& A, const TMapCoordF& B, double Y) {
  if (B.Y == A.Y) return 0;
  return A.X + (B.X - A.X) / (B.Y - A.Y) * (Y - A.Y);
}

TMapCoordF LinesIntersection(const TAbscissa& S1, const TAbscissa& S2) {
  double g, e, f, c;
  if (!LineOffsets(S1, S2, g, e, f, c)) return {};
  if (!(std::fabs(g - e) > std::max(std::fabs(g) * 1e-8, 1e-8))) return {};
  const double t = f - g * (c - f) / (e - g);
  if (!std::isfinite(t)) return {};
  return At(S1.P1, S1.P2, t);
}

int AbscissaeIntersection(const TAbscissa& S1, const TAbscissa& S2, TMapCoordF& P, TMapCoordF& Q) {
  P = TMapCoordF{};
  Q = TMapCoordF{};
  double g, e, f, c;
  if (!LineOffsets(S1, S2, g, e, f, c)) return 0;
  if (!std::isfinite(g) || !std::isfinite(e) || !std::isfinite(f) || !std::isfinite(c)) {
    WriteLogFmt(mtErr, "R_Geom.AbscissaeIntersection: %s",
                std::string("neplatná operace s reálným číslem"));
    return 0;
  }
  if (std::fabs(g - e) < 0.001) {
    if (std::fabs(g) > 0.001) return 0;  // parallel, apart
    if (!(std::max(f, c) > 0 && std::min(f, c) < 1)) return 0;
    if (c > f) {
      P = At(S1.P1, S1.P2, std::max(f, 0.0));
      Q = At(S1.P1, S1.P2, std::min(c, 1.0));
      return 2;
    }
    P = At(S1.P1, S1.P2, std::max(c, 0.0));
    Q = At(S1.P1, S1.P2, std::min(f, 1.0));
    return 3;
  }
  if (!(g * e <= 0)) return 0;
  const double t = f - g * (c - f) / (e - g);
  if (!(t >= 0 && t <= 1)) return 0;
  P = At(S1.P1, S1.P2, t);
  const bool endOf1 = P == S1.P1 || P == S1.P2;
  const bool endOf2 = P == S2.P1 || P == S2.P2;
  return endOf1 && endOf2 ? 0 : 1;
}

TMapCoordF CircleCircleIntersection(const TMapCoordF& C1, const TMapCoordF& C2, bool Flag,
                                    double R1, double R2) {
  const double d = CoordDistance(C1, C2);
  if (!(R2 > 0 && R1 > 0 && d > 0 && R1 + R2 > d && R1 < R2 + d && R2 < R1 + d)) return {};
  double cosw = (R1 * R1 + d * d - R2 * R2) / (2 * R1 * d);
  double w = cosw >= 1 ? 0.0 : cosw <= -1 ? Pi : std::acos(cosw);
  if (!Flag) w = -w;
  const TMapCoordF v{R1 * (C2.Y - C1.Y) / d, R1 * (C2.X - C1.X) / d};
  const TMapCoordF r = TurnVector(v, w);
  return {C1.Y + r.Y, C1.X + r.X};
}

TMapCoordF CircleLineIntersection(const TMapCoordF& C, const TAbscissa& Line, bool Flag, double R) {
  if (!(C.Y > 0 && C.X > 0 && Line.P1.Y > 0 && Line.P1.X > 0 && Line.P2.Y > 0 && Line.P2.X > 0))
    return {};
  if (!(R > 0)) return {};
  // A line of coinciding end points has no direction: no meeting point.
  const TMapCoordF u = UnitDirection(Line.P1, Line.P2);
  if (u.Y == 0 && u.X == 0) return {};
  const double s = SignedDistanceToLine(C, Line.P1, Line.P2);
  if (!(R >= std::fabs(s))) return {};
  const TMapCoordF n{-u.X, u.Y};
  const double k = s <= 0 ? R : -R;
  const TMapCoordF v{k * n.Y, k * n.X};
  const double q = std::fabs(s) / R;
  double w = q >= 1 ? 0.0 : std::acos(q);
  if (Flag != (s > 0)) w = -w;
  const TMapCoordF r = TurnVector(v, w);
  return {C.Y + r.Y, C.X + r.X};
}

// --- angles ------------------------------------------------------------------------------------

float Angle3Points(const TMapCoordF& A, const TMapCoordF& Vertex, const TMapCoordF& B, bool Flag) {
  const double c = CoordDistance(Vertex, B);
  const double e = CoordDistance(Vertex, A);
  const double b = CoordDistance(A, B);
  if (c == 0 || e == 0 || b == 0) return 0;
  const double cosv = (c * c + e * e - b * b) / (2 * e * c);
  double angle;
  if (cosv >= 1) {
    angle = 0;
  } else if (cosv <= -1) {
    angle = Pi;
  } else if (std::isnan(cosv)) {
    return 0;
  } else {
    angle = std::acos(cosv);
  }
  const bool positive = SignedDistanceToLine(B, A, Vertex) > 0;
  const double r = (positive == Flag) ? angle : TwoPi - angle;
  return static_cast<float>(r);
}

float DirectionAngle(const TMapCoordF& A, const TMapCoordF& B, bool Flag) {
  return Angle3Points(TMapCoordF{A.Y, A.X + 1000}, A, B, Flag);
}

float SegmentAzimuth(const TAbscissa& Segment, bool Flag) {
  return DirectionAngle(Segment.P1, Segment.P2, Flag);
}

double VectorAngle(double V, double U) {
  if (U == 0) return V >= 0 ? Pi / 2 : 3 * Pi / 2;
  double r = std::atan(V / U);
  if (U < 0) {
    r += Pi;
  } else if (V < 0) {
    r += TwoPi;
  }
  return r;
}

double NormalizeAngle(double A) {
  if (!std::isfinite(A)) return 0;
  if (A >= TwoPi) {
    A = A - TwoPi * std::trunc(A / TwoPi);
  } else if (A < 0) {
    A = A + TwoPi * (std::trunc(-A / TwoPi) + 1);
  }
  if (A < 1e-8 || A > TwoPi - 1e-8) return 0;
  return A;
}

double SnapAngle(double Angle, double Step, double Tolerance) {
  double r = NormalizeAngle(Angle);
  if (Step != 0 && std::isfinite(Step)) {
    const double k = std::nearbyint(r / Step);
    if (std::fabs(Step * k - r) < Tolerance) r = Step * k;
  }
  if (std::fabs(r - TwoPi) < 0.0001) r = 0;
  return r;
}

bool AngleIsNull(double A) {
  const double t = A / TwoPi;
  const double n = std::nearbyint(t);
  return std::fabs(t - n) < 0.0001;
}

// --- rectangles --------------------------------------------------------------------------------

TMapRectF MapRectOfPoint(const TMapCoordF& Point, float Angle) { return {Point, Point, Angle}; }

TMapCoordF MapRectCentre(const TMapRectF& R) {
  return {(R.P1.Y + R.P2.Y) / 2, (R.P1.X + R.P2.X) / 2};
}

TMapRectF MapRectRotate(const TMapRectF& R, const TMapCoordF& Centre, float NewAngle) {
  const double turn = static_cast<double>(NewAngle) - static_cast<double>(R.Angle);
  if (AngleIsNull(turn)) return R;
  TTransformation t;
  t.Rotation(Centre, turn);
  return {t.T(R.P1), t.T(R.P2), NewAngle};
}

TMapRectF MapRectRotateAtCentre(const TMapRectF& R, float NewAngle) {
  return MapRectRotate(R, MapRectCentre(R), NewAngle);
}

double MapRectSizeY(const TMapRectF& R) {
  const TMapRectF r = MapRectRotateAtCentre(R, 0);
  return std::fabs(r.P2.Y - r.P1.Y);
}

double MapRectSizeX(const TMapRectF& R) {
  const TMapRectF r = MapRectRotateAtCentre(R, 0);
  return std::fabs(r.P2.X - r.P1.X);
}

TDynCoordFArray MapRectToPolygon(const TMapRectF& R) {
  TTransformation m;
  m.Zoom(TMapCoordF{}, MapRectSizeY(R), MapRectSizeX(R));
  m.Rotation(TMapCoordF{}, R.Angle);
  m.Move(MapRectCentre(R));
  return {m.T(-0.5, -0.5), m.T(0.5, -0.5), m.T(0.5, 0.5), m.T(-0.5, 0.5)};
}

TMapRectF MapRectIncludePoint(const TMapRectF& R, const TMapCoordF& Point) {
  if (Point.IsNull()) return R;
  if (MapRectIsNull(R)) return {Point, Point, R.Angle};
  if (AngleIsNull(R.Angle)) {
    return {{std::min(R.P1.Y, Point.Y), std::min(R.P1.X, Point.X)},
            {std::max(R.P2.Y, Point.Y), std::max(R.P2.X, Point.X)},
            R.Angle};
  }
  const TMapCoordF centre = MapRectCentre(R);
  TTransformation back;
  back.Rotation(centre, -static_cast<double>(R.Angle));
  const TMapCoordF p1 = back.T(R.P1), p2 = back.T(R.P2), p = back.T(Point);
  const TMapCoordF n1{std::min(p1.Y, p.Y), std::min(p1.X, p.X)};
  const TMapCoordF n2{std::max(p2.Y, p.Y), std::max(p2.X, p.X)};
  TTransformation forth;
  forth.Rotation(centre, static_cast<double>(R.Angle));
  return {forth.T(n1), forth.T(n2), R.Angle};
}

TMapRectF MapRectUnion(const TMapRectF& A, const TMapRectF& B) {
  if (MapRectIsNull(B)) return A;
  // An axis-parallel B: its corners as its polygon gives them (the centre plus and minus half the
  // size, in the polygon's order, to the same bits), without the polygon's transformation and
  // its allocation; this is every union of an unturned view's rectangles.
  if (B.Angle == 0) {
    const double cY = (B.P1.Y + B.P2.Y) / 2, cX = (B.P1.X + B.P2.X) / 2;
    const double sY = std::fabs(B.P2.Y - B.P1.Y), sX = std::fabs(B.P2.X - B.P1.X);
    TMapRectF r = MapRectIncludePoint(A, TMapCoordF{cY + sY * -0.5, cX + sX * -0.5});
    r = MapRectIncludePoint(r, TMapCoordF{cY + sY * 0.5, cX + sX * -0.5});
    r = MapRectIncludePoint(r, TMapCoordF{cY + sY * 0.5, cX + sX * 0.5});
    return MapRectIncludePoint(r, TMapCoordF{cY + sY * -0.5, cX + sX * 0.5});
  }
  TMapRectF r = A;
  for (const TMapCoordF& corner : MapRectToPolygon(B)) r = MapRectIncludePoint(r, corner);
  return r;
}

TMapRectI MapRectIUnion(const TMapRectI& A, const TMapRectI& B) {
  if (MapRectIIsNull(A)) return B;
  return {{std::min(A.P1.Y, B.P1.Y), std::min(A.P1.X, B.P1.X)},
          {std::max(A.P2.Y, B.P2.Y), std::max(A.P2.X, B.P2.X)}};
}

TMapRectF MapRectInflate(const TMapRectF& R, double DY, double DX) {
  const double a = static_cast<double>(R.Angle);
  const double ca = std::cos(a), sa = std::sin(a);
  // Own X axis (Y sin a, X cos a); own Y axis (Y cos a, X -sin a).
  const double dY = DY * ca + DX * sa;
  const double dX = -DY * sa + DX * ca;
  return {{R.P1.Y - dY, R.P1.X - dX}, {R.P2.Y + dY, R.P2.X + dX}, R.Angle};
}

TMapRectF MapRectScale(const TMapRectF& R, double K) {
  if (!(K > 0)) return {};
  const TMapCoordF c = MapRectCentre(R);
  const double d = K * CoordDistance(c, R.P1);
  return {CoordAlongSegment(c, R.P1, d, 0), CoordAlongSegment(c, R.P1, -d, 0), R.Angle};
}

TMapRectF MapRectBounds(const TMapRectF& R) {
  if (AngleIsNull(R.Angle)) return R;
  const TDynCoordFArray corners = MapRectToPolygon(R);
  TMapRectF r{corners[0], corners[0], 0};
  for (const TMapCoordF& p : corners) {
    r.P1.Y = std::min(r.P1.Y, p.Y);
    r.P1.X = std::min(r.P1.X, p.X);
    r.P2.Y = std::max(r.P2.Y, p.Y);
    r.P2.X = std::max(r.P2.X, p.X);
  }
  return r;
}

namespace {

bool InAxisRect(const TMapCoordF& P, const TMapCoordF& P1, const TMapCoordF& P2) {
  return P1.X - CoordTolerance < P.X && P.X < P2.X + CoordTolerance &&
         P1.Y - CoordTolerance < P.Y && P.Y < P2.Y + CoordTolerance;
}

bool AxisRectsTouch(const TMapRectF& A, const TMapRectF& B) {
  return B.P2.X >= A.P1.X && B.P1.X <= A.P2.X && B.P2.Y >= A.P1.Y && B.P1.Y <= A.P2.Y;
}

}  // namespace

bool PointInRect(const TMapCoordF& Point, const TMapRectF& R) {
  if (AngleIsNull(R.Angle)) return InAxisRect(Point, R.P1, R.P2);
  TTransformation t;
  t.Rotation(Point, -static_cast<double>(R.Angle));
  return InAxisRect(Point, t.T(R.P1), t.T(R.P2));
}

bool RectIntersect(const TMapRectF& A, const TMapRectF& B) {
  if (!AngleIsNull(NormalizeAngle(static_cast<double>(A.Angle) - static_cast<double>(B.Angle)))) {
    GeomErrorBox("RectIntersect: nelze testovat pro různě natočené meze");
    return false;
  }
  if (AngleIsNull(A.Angle)) return AxisRectsTouch(A, B);
  const TMapCoordF c = MapRectCentre(B);
  return AxisRectsTouch(MapRectRotate(A, c, 0), MapRectRotateAtCentre(B, 0));
}

bool RectInRect(const TMapRectF& A, const TMapRectF& B) {
  if (!AngleIsNull(static_cast<double>(A.Angle) - static_cast<double>(B.Angle))) {
    GeomErrorBox("RectInRect: nelze testovat pro různě natočené meze");
    return false;
  }
  TMapRectF a = A, b = B;
  if (!AngleIsNull(A.Angle)) {
    const TMapCoordF c = MapRectCentre(B);
    a = MapRectRotate(A, c, 0);
    b = MapRectRotateAtCentre(B, 0);
  }
  return PointInRect(a.P1, b) && PointInRect(a.P2, b);
}

TMapRectF GetRectIntersection(const TMapRectF& A, const TMapRectF& B) {
  bool rotated = false;
  if (!AngleIsNull(A.Angle)) {
    GeomErrorBox("GetRectIntersection: not AngleIsNull(Rect1.Angle)");
    rotated = true;
  }
  if (!AngleIsNull(B.Angle)) {
    GeomErrorBox("GetRectIntersection: not AngleIsNull(Rect2.Angle)");
    rotated = true;
  }
  if (rotated || !RectIntersect(A, B)) return {};
  return {{std::max(A.P1.Y, B.P1.Y), std::max(A.P1.X, B.P1.X)},
          {std::min(A.P2.Y, B.P2.Y), std::min(A.P2.X, B.P2.X)},
          0};
}

TMapCoordF LocationMarkCoords(const TMapRectF& R, const TMapCoordF& Point) {
  const TMapCoordF centre = MapRectCentre(R);
  TTransformation in;
  in.Move(-centre);
  in.Rotation(TMapCoordF{}, -static_cast<double>(R.Angle));
  TMapCoordF p = in.T(Point);
  const TMapCoordF a = in.T(R.P1), b = in.T(R.P2);
  // Corners given the wrong way round still describe the same rectangle.
  const TMapCoordF c1{std::min(a.Y, b.Y), std::min(a.X, b.X)};
  const TMapCoordF c2{std::max(a.Y, b.Y), std::max(a.X, b.X)};
  // Each test implies a non-zero divisor (c1 <= 0 <= c2).
  if (c1.Y > p.Y) {
    p.X = c1.Y * p.X / p.Y;
    p.Y = c1.Y;
  }
  if (c1.X > p.X) {
    p.Y = c1.X * p.Y / p.X;
    p.X = c1.X;
  }
  if (p.Y > c2.Y) {
    p.X = c2.Y * p.X / p.Y;
    p.Y = c2.Y;
  }
  if (p.X > c2.X) {
    p.Y = c2.X * p.Y / p.X;
    p.X = c2.X;
  }
  TTransformation out = in;
  out.Inversion();
  return out.T(p);
}

TMapRectF TransformMapRect(const TMapRectF& R, const TTransformation& Tran) {
  TTransformation m;
  m.Zoom(TMapCoordF{}, MapRectSizeY(R), MapRectSizeX(R));
  m.Rotation(TMapCoordF{}, R.Angle);
  m.Move(MapRectCentre(R));
  m.Product(Tran);
  const TMapCoordF p1 = m.T(-0.5, -0.5);
  const TMapCoordF p2 = m.T(0.5, 0.5);
  return {p1, p2, DirectionAngle(p1, m.T(-0.5, 0.5), true)};
}

TMapRectF RoundMapRect(const TMapRectF& R) {
  return {RoundCoord(R.P1), RoundCoord(R.P2), R.Angle};
}

}  // namespace korvi
