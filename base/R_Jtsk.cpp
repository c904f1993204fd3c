#include "base/R_Jtsk.h"

#include <cmath>

#include "base/R_Geom.h"

namespace korvi {

namespace {

constexpr double DegToRadJtsk = 0.017453292519943295769;
constexpr double RadToDegJtsk = 57.295779513082320877;

// WGS84
constexpr double WgsA = 6378137;
constexpr double WgsE2 = 0.006694379990141317;
constexpr double WgsOneMinusE2 = 0.99330562000985868;

// Bessel 1841
constexpr double BesA = 6377397.15508;
constexpr double BesAOverB = 1.003353984791996778;
constexpr double BesOneMinusE2 = 0.9933256277693783536;
constexpr double BesE2A = 42565.12247551144126;
constexpr double BesE2sB = 42707.885248963786882;
constexpr double BesE = 0.081696831215303;

// Helmert WGS84 → Bessel; rotations given in arc seconds.
constexpr double ArcSec = DegToRadJtsk / 3600;
constexpr double Wx = 4.99821 * ArcSec;
constexpr double Wy = 1.58676 * ArcSec;
constexpr double Wz = 5.2611 * ArcSec;
constexpr double HelmertScale = 0.999996457;
constexpr double Tx = 570.69, Ty = 85.69, Tz = 462.84;

// Krovak
constexpr double KAlpha = 1.000597498371542;
constexpr double KK = 1.00685001861538;
constexpr double KSinUQ = 0.863499969506341;
constexpr double KCosUQ = 0.504348889819882;
constexpr double KCosVQ = 0.907424504992097;
constexpr double KSinVQ = 0.420215144586493;
constexpr double KN = 0.97992470462083;
constexpr double KRho0 = 12310230.12797036;

bool Finite(double a) { return std::isfinite(a); }

// exponent·ln(base) exponentiated; false for a base that has no logarithm.
bool Power(double base, double exponent, double& r) {
  if (!(base > 0) || !Finite(base)) return false;
  r = std::exp(exponent * std::log(base));
  return Finite(r);
}

}  // namespace

void GeodeticToGeocentricWGS84(double Lat, double Lon, double Height, double& X, double& Y,
                               double& Z) {
  const double sb = std::sin(Lat), cb = std::cos(Lat);
  const double N = WgsA / std::sqrt(1 - WgsE2 * sb * sb);
  X = (N + Height) * cb * std::cos(Lon);
  Y = (N + Height) * cb * std::sin(Lon);
  Z = (WgsOneMinusE2 * N + Height) * sb;
}

void HelmertWGS84ToBessel(double X, double Y, double Z, double& BX, double& BY, double& BZ) {
  BX = HelmertScale * (X + Wz * Y - Wy * Z) - Tx;
  BY = HelmertScale * (-Wz * X + Y + Wx * Z) - Ty;
  BZ = HelmertScale * (Wy * X - Wx * Y + Z) - Tz;
}

namespace {

// Bowring's step; false where the formula would divide by zero (on the axis, at the very
// centre), the place where WGS84ToBessel reports a failure.
bool Bowring(double X, double Y, double Z, double& Lat, double& Lon, double& Height) {
  const double p = std::sqrt(X * X + Y * Y);
  if (!(p > 0)) return false;
  const double th = std::atan(Z * BesAOverB / p);
  const double st = std::sin(th), ct = std::cos(th);
  const double den = p - BesE2A * ct * ct * ct;
  if (den == 0 || X + p == 0) return false;
  const double t = (Z + BesE2sB * st * st * st) / den;
  Lat = std::atan(t);
  Height = std::sqrt(1 + t * t) * (p - BesA / std::sqrt(1 + BesOneMinusE2 * t * t));
  Lon = 2 * std::atan(Y / (X + p));
  return true;
}

}  // namespace

void GeocentricToGeodeticBessel(double X, double Y, double Z, double& Lat, double& Lon,
                                double& Height) {
  if (Bowring(X, Y, Z, Lat, Lon, Height)) return;
  // The limits the formula tends to: the pole above or below the axis, the meridian of 180
  // degrees on the negative X axis.
  const double p = std::sqrt(X * X + Y * Y);
  if (!(p > 0)) {
    Lat = Z >= 0 ? Pi / 2 : -Pi / 2;
    Lon = 0;
    Height = std::fabs(Z) - BesA / BesAOverB;
    return;
  }
  const double th = std::atan(Z * BesAOverB / p);
  const double st = std::sin(th);
  Lat = Z + BesE2sB * st * st * st >= 0 ? Pi / 2 : -Pi / 2;
  Height = std::fabs(Z) - BesA / BesAOverB;
  Lon = X + p == 0 ? Pi : 2 * std::atan(Y / (X + p));
}

bool WGS84ToBessel(double& Lat, double& Lon, double& Height) {
  if (!Finite(Lat) || !Finite(Lon) || !Finite(Height)) return false;
  double x, y, z, bx, by, bz, la, lo, h;
  GeodeticToGeocentricWGS84(Lat * DegToRadJtsk, Lon * DegToRadJtsk, Height, x, y, z);
  HelmertWGS84ToBessel(x, y, z, bx, by, bz);
  // The closed formula divides by p, by p - e²a·cos³θ and by X + p.
  if (!Bowring(bx, by, bz, la, lo, h)) return false;
  if (!Finite(la) || !Finite(lo) || !Finite(h)) return false;
  Lat = la * RadToDegJtsk;
  Lon = lo * RadToDegJtsk;
  Height = h;
  return true;
}

bool WGS84ToBesselDeg(double& Lat, double& Lon) {
  double h = 0;
  return WGS84ToBessel(Lat, Lon, h);
}

bool BesselToJTSK(double Lat, double Lon, TMapCoordF& Point) {
  const double s = std::sin(Lat * DegToRadJtsk);
  const double q = BesE * s;
  double a, b, t;
  if (!Power((1 - q) / (1 + q), BesE, a) || !Power(1 + s, 2, b)) return false;
  const double den = 1 - s * s;
  if (!(den != 0)) return false;
  t = a * b / den;
  if (!Power(t, KAlpha, t)) return false;
  t = KK * t;
  const double sinU = (t - 1) / (t + 1);
  const double cosU2 = 1 - sinU * sinU;
  if (!(cosU2 >= 0)) return false;
  const double cosU = std::sqrt(cosU2);
  const double V = KAlpha * Lon * DegToRadJtsk;
  const double cv = std::cos(V), sv = std::sin(V);
  const double sinS = KSinUQ * sinU + KCosUQ * cosU * (KCosVQ * cv + KSinVQ * sv);
  const double cosS2 = 1 - sinS * sinS;
  if (!(cosS2 > 0)) return false;
  const double cosS = std::sqrt(cosS2);
  const double sinD = cosU * (KSinVQ * cv - KCosVQ * sv) / cosS;
  const double cosD2 = 1 - sinD * sinD;
  if (!(cosD2 > 0)) return false;
  const double D = std::atan(sinD / std::sqrt(cosD2));
  const double eps = KN * D;
  double rho;
  if (!Power((1 + sinS) / cosS, -KN, rho)) return false;
  rho *= KRho0;
  Point = {rho * std::sin(eps), rho * std::cos(eps)};
  return Finite(Point.Y) && Finite(Point.X);
}

bool WGS84ToJTSK(double Lat, double Lon, TMapCoordF& Point) {
  Point = TMapCoordF{};
  if (!(Lat >= 40 && Lat <= 60 && Lon >= 5 && Lon <= 25)) return false;
  double la = Lat, lo = Lon;
  if (!WGS84ToBesselDeg(la, lo)) return false;
  return BesselToJTSK(la, lo, Point);
}

bool JTSKToWGS84Search(const TMapCoordF& Point, double& Lat, double& Lon) {
  if (Point.X == 0 && Point.Y == 0) {
    Lat = 0;
    Lon = 0;
    return false;
  }
  Lat = 49;
  Lon = 18;
  double step = 6;
  int counter = 0;
  static constexpr double dLat[4] = {-1, -1, 1, 1};
  static constexpr double dLon[4] = {-1, 1, -1, 1};
  for (;;) {
    const double m = step / 2;
    double d[4];
    for (int i = 0; i < 4; ++i) {
      TMapCoordF p;
      d[i] = WGS84ToJTSK(Lat + dLat[i] * m, Lon + dLon[i] * m, p) ? CoordDistance(p, Point) : 1e32;
    }
    double best = 1e32;
    for (int i = 0; i < 4; ++i) {
      bool smallest = true;
      for (int k = 0; k < 4; ++k)
        if (k != i && !(d[i] <= d[k])) smallest = false;
      if (!smallest) continue;
      Lat += dLat[i] * m;
      Lon += dLon[i] * m;
      best = d[i];
    }
    counter += 4;
    if (best < 0.0001) break;
    step *= 0.6;
    if (counter > 200) break;
  }
  return counter < 200;
}

bool JTSKToBessel(const TMapCoordF& Point, double& Lat, double& Lon) {
  const double rho = std::hypot(Point.Y, Point.X);
  if (!(rho > 0) || !Finite(rho)) return false;
  const double D = std::atan2(Point.Y, Point.X) / KN;
  // On the oblique cone's sphere: tan(S/2 + pi/4) = (rho0 / rho)^(1/n).
  double t;
  if (!Power(KRho0 / rho, 1 / KN, t)) return false;
  const double t2 = t * t;
  const double sinS = (t2 - 1) / (t2 + 1), cosS = 2 * t / (t2 + 1);
  const double sinD = std::sin(D), cosD = std::cos(D);
  // The oblique sphere turned back about the axis through the cone's pole.
  const double sinU = KSinUQ * sinS - KCosUQ * cosS * cosD;
  const double dV = std::atan2(cosS * sinD, KSinUQ * cosS * cosD + KCosUQ * sinS);
  const double V = std::atan2(KSinVQ, KCosVQ) - dV;
  if (!(std::fabs(sinU) < 1)) return false;
  // The conformal latitude back to the ellipsoid's: 2 atanh(s) - 2e atanh(e s) = ln w for
  // s = sin(latitude), by Newton steps from the sphere's answer.
  const double lw = std::log((1 + sinU) / (1 - sinU) / KK) / KAlpha;
  double s = std::tanh(lw / 2);
  for (int k = 0; k < 3; ++k) {
    const double f = 2 * std::atanh(s) - 2 * BesE * std::atanh(BesE * s) - lw;
    const double df = 2 / (1 - s * s) - 2 * BesE * BesE / (1 - BesE * BesE * s * s);
    s -= f / df;
  }
  if (!(std::fabs(s) < 1)) return false;
  Lat = std::asin(s) * RadToDegJtsk;
  Lon = V / KAlpha * RadToDegJtsk;
  return Finite(Lat) && Finite(Lon);
}

namespace {

// Grid to WGS84 in closed form: the projection turned round, then the datum shift taken at the
// Bessel position instead of the WGS84 one (they lie some 4" apart, where the shift changes by
// a few millimetres).
bool ClosedInverse(const TMapCoordF& Point, double& Lat, double& Lon) {
  double bla, blo;
  if (!JTSKToBessel(Point, bla, blo)) return false;
  double sla = bla, slo = blo;
  if (!WGS84ToBesselDeg(sla, slo)) return false;
  Lat = bla - (sla - bla);
  Lon = blo - (slo - blo);
  return true;
}

}  // namespace

bool JTSKToWGS84(const TMapCoordF& Point, double& Lat, double& Lon) {
  if (Point.X == 0 && Point.Y == 0) {
    Lat = 0;
    Lon = 0;
    return false;
  }
  // The closed inverse G is off the forward chain F by millimetres (the shift's position,
  // Bowring's single step); one correction x1 = x0 + G(P) - G(F(x0)) takes that away, as G's
  // error hardly changes over millimetres. The forward conversion of x1 confirms it; where it
  // does not, the search answers.
  double la0, lo0, la1, lo1;
  TMapCoordF f;
  if (ClosedInverse(Point, la0, lo0) && WGS84ToJTSK(la0, lo0, f) && ClosedInverse(f, la1, lo1)) {
    const double la = la0 + (la0 - la1), lo = lo0 + (lo0 - lo1);
    if (WGS84ToJTSK(la, lo, f) && CoordDistance(f, Point) < 0.0001) {
      Lat = la;
      Lon = lo;
      return true;
    }
  }
  return JTSKToWGS84Search(Point, Lat, Lon);
}

float MeridianConvergence(const TMapCoordF& Point) {
  if (Point.X == 0) return 0;
  return static_cast<float>((Point.Y * 8.257e-6 + 2.373 * Point.Y / Point.X) * DegToRadJtsk);
}

}  // namespace korvi
