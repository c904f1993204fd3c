// Coordinate, length and angle texts.

#include <gtest/gtest.h>

#include <cmath>

#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "base/R_Jtsk.h"

using namespace korvi;

namespace {
TMapCoordF TextP(double y, double x) { return TMapCoordF{y, x}; }
}  // namespace

TEST(GeomCoordText, Degrees) {
  EXPECT_EQ(DegreesToStr(0, 50.5), "50,500000000°");
  EXPECT_EQ(DegreesToStr(1, 50.5), "50° 30,0000000'");
  EXPECT_EQ(DegreesToStr(2, 50.5125), "50° 30' 45,00000''");
  EXPECT_EQ(DegreesToStr(2, 14.0025), "14°  0' 9,00000''");
  EXPECT_EQ(DegreesToStr(7, 50.5), "");
  // Minutes and seconds that round up to 60 carry into the next unit.
  EXPECT_EQ(DegreesToStr(1, 14.9999999999), "15° 0,0000000'");
  EXPECT_EQ(DegreesToStr(2, 14.99999999999), "15°  0' 0,00000''");
  EXPECT_EQ(DegreesToStr(2, 14.5 - 1e-11), "14° 30' 0,00000''");
  EXPECT_EQ(DegreesToStr(1, -14.9999999999), "-15° 0,0000000'");
  EXPECT_EQ(WGS84ToText(0, "%s, %s", 50, 15), "N 50,000000000°, E 15,000000000°");
  EXPECT_EQ(WGS84ToText(0, "%d", 50, 15), "%d");  // a template that does not fit comes back

  struct Case {
    const char* Text;
    double Deg;
  } cases[] = {
      {"50° 30' 45''", 50.5125},  {"50°30'45\"", 50.5125},   {"50.25", 50.25},
      {"50,25", 50.25},           {"50° 30' 45'' N", 0},     {"50° 30", 50},
      {"50° 30'", 50.5},          {"x", 0},                  {"", 0},
      {" 49° 15.5' ", 49.258333333333333}, {"50° 30' 45''  ", 50.5125}, {"50°x'", 0},
  };
  for (const auto& c : cases) EXPECT_NEAR(StrToDegrees(c.Text), c.Deg, 1e-12) << c.Text;

  double d, m, s;
  DegreesToDegMin(50.5125, d, m);
  EXPECT_EQ(d, 50);
  EXPECT_NEAR(m, 30.75, 1e-9);
  DegreesToDegMinSec(50.5125, d, m, s);
  EXPECT_EQ(m, 30);
  EXPECT_NEAR(s, 45, 1e-7);
}

TEST(GeomCoordText, CoordinatesAndLengths) {
  EXPECT_EQ(CoordToText(TextP(740123.4567, 1040000.1), cfJTSKcm, "[%s, %s]"),
            "[Y 740 123,46 m, X 1 040 000,1 m]");
  EXPECT_EQ(CoordToText(TextP(740123.4567, 1040000.1), cfJTSKmm, "[%s, %s]"),
            "[Y 740 123,457 m, X 1 040 000,1 m]");
  EXPECT_EQ(CoordToText(TextP(740123.4567, 1040000.1), cfJTSKm, "%s / %s"), "Y 740 123 m / X 1 040 000 m");
  EXPECT_EQ(CoordToText(TextP(0, 0), cfWGSdeg, "%s %s"), "N 0,000000000° E 0,000000000°");
  TMapCoordF p;
  ASSERT_TRUE(WGS84ToJTSK(50, 15, p));
  // The search comes within about 1e-9 degrees of the exact position.
  EXPECT_EQ(CoordToText(p, cfWGSmin, "%s, %s"), "N 50° 0,0000000', E 15° 0,0000000'");
  EXPECT_EQ(CoordToText(p, cfWGSsec, "%s, %s"), "N 50°  0' 0,00000'', E 15°  0' 0,00000''");
  EXPECT_EQ(CoordToText(p, cfWGSdeg, "%s").substr(0, 13), "N 50,00000000");
  EXPECT_EQ(CoordToMetresText(TextP(1.5, -2), "dY=%s, dX=%s"), "dY=1,5 m, dX=-2 m");
  EXPECT_EQ(DistanceToStr(cfJTSKm, 12.6), "13 m");
  EXPECT_EQ(DistanceToStr(cfWGSsec, 12.6), "12,6 m");
  EXPECT_EQ(DistanceToStr(cfJTSKdm, 1234.56), "1 234,6 m");
  EXPECT_EQ(AbscissaToStr(TAbscissa{TextP(1, 2), TextP(3, 4)}, cfJTSKmm), "[Y 1 m, X 2 m] - [Y 3 m, X 4 m]");
}

TEST(GeomCoordText, Angles) {
  EXPECT_EQ(AngleToStr(afDeg, 2, true, Pi / 2), "90 °");
  EXPECT_EQ(AngleToStr(afGrad, 1, false, Pi / 4), "50");
  EXPECT_EQ(AngleToStr(afRad, 3, true, 1.23456), "1,235 rad");
  EXPECT_EQ(AngleToStr(afDeg, 1, false, 0.1), "5,7");
  EXPECT_NEAR(AngleFromRad(afGrad, Pi), 200, 1e-12);
  EXPECT_NEAR(AngleToRad(afDeg, 180), Pi, 1e-15);
  EXPECT_NEAR(AngleToRad(afGrad, 100), Pi / 2, 1e-15);
  EXPECT_EQ(AngleToRad(afRad, 2), 2);
  EXPECT_EQ(MapAngleFormatOf(safCommon, afGrad), afGrad);
  EXPECT_EQ(MapAngleFormatOf(safRad, afGrad), afRad);
  EXPECT_EQ(MapAngleFormatOf(safDeg, afGrad), afDeg);
  EXPECT_EQ(MapAngleFormatOf(safGrad, afDeg), afGrad);
}
