// Conversions between design files and the map, and cell placements.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "exchange/dgn/DgnSettings.h"
#include "exchange/dgn/R_DgnTrans.h"

namespace korvi {
namespace {

using std::numbers::pi;

tDgnSettings MetreSettings(TCoordKind Kind) {
  tDgnSettings s;
  s.PutUnits({1, 1000, 1, "", "m"});
  s.SetCoordKind(Kind);
  return s;
}

TEST(DgnSettings, PointsFollowTheQuadrantAndSwapTheAxes) {
  const tDgnSettings pos = MetreSettings(ckPositive);
  const TMapCoordF a = pos.ConvertToMapCoord(tDgnPoint2d{1000, -2000});
  EXPECT_DOUBLE_EQ(a.Y, 1.0);
  EXPECT_DOUBLE_EQ(a.X, -2.0);
  const tDgnSettings neg = MetreSettings(ckNegative);
  const TMapCoordF b = neg.ConvertToMapCoord(tDgnPoint2d{1000, -2000});
  EXPECT_DOUBLE_EQ(b.Y, -1.0);
  EXPECT_DOUBLE_EQ(b.X, 2.0);
  // Back to the design file, rounded; both quadrants give the point they came from.
  for (const tDgnSettings* s : {&pos, &neg}) {
    const tDgnPoint2d p = s->ConvertFromMapCoord(s->ConvertToMapCoord(tDgnPoint2d{-734512, 1043217}));
    EXPECT_EQ(p, (tDgnPoint2d{-734512, 1043217}));
  }
}

TEST(DgnSettings, ImportShiftZoomOriginAndPointDefinitions) {
  tDgnSettings s = MetreSettings(ckPositive);
  s.SetGlobalOrigin({500, 100, 0});
  s.SetImportZoom(2);
  s.SetImportMove({10, 20});
  const TMapCoordF m = s.ConvertToMapCoord(tDgnDoublePoint2d{1500, 1100});
  EXPECT_DOUBLE_EQ(m.Y, (1500 - 500) * 0.001 * 2 + 10);
  EXPECT_DOUBLE_EQ(m.X, (1100 - 100) * 0.001 * 2 + 20);
  // A point definition is drawn about its centre: no origin, no shift.
  s.SetIsDefineCell(true);
  const TMapCoordF d = s.ConvertToMapCoord(tDgnDoublePoint2d{1500, 1100});
  EXPECT_DOUBLE_EQ(d.Y, 2 * 1.5 + 1000000);
  EXPECT_DOUBLE_EQ(d.X, 2 * 1.1 + 1000000);
  EXPECT_EQ(s.ConvertFromMapCoord({1000001.5, 1000001.1}), (tDgnPoint2d{1500, 1100}));
}

TEST(DgnSettings, MasterUnitNamesAreComparedExactlyAfterTrimming) {
  struct Case {
    const char* Name;
    double Multiplier;
  } cases[] = {{"km", 1000}, {" km ", 1000}, {"m", 1}, {"dm", 0.1}, {"cm", 0.01}, {"mm", 0.001}, {"M", 1}, {"KM", 1}, {"ft", 1}};
  for (const auto& c : cases) {
    tDgnSettings s;
    s.PutUnits({1, 10, 100, "", c.Name});
    EXPECT_DOUBLE_EQ(s.UnitsMultipilier(), c.Multiplier / 10 / 100) << c.Name;
  }
}

TEST(DgnSettings, AZeroRatioIsRefusedAndKeepsTheMultiplier) {
  tDgnSettings s;
  s.PutUnits({1, 1000, 1, "", "m"});
  EXPECT_THROW(s.PutUnits({1, 1000, 0, "", "km"}), EDgnError);
  EXPECT_DOUBLE_EQ(s.UnitsMultipilier(), 0.001);
  EXPECT_EQ(s.Units().NameOfMaster, "km");  // the record itself is stored
  EXPECT_THROW(s.PutUnits({1, 0, 1, "", "m"}), EDgnError);
}

TEST(DgnSettings, Angles) {
  const tDgnSettings pos = MetreSettings(ckPositive);
  const tDgnSettings neg = MetreSettings(ckNegative);
  EXPECT_DOUBLE_EQ(pos.ConvertToMapAngle(0), pi);
  EXPECT_DOUBLE_EQ(neg.ConvertToMapAngle(0), 0);
  EXPECT_EQ(pos.ConvertFromMapAngle(pos.ConvertToMapAngle(0)), 0);
  EXPECT_EQ(neg.ConvertFromMapAngle(neg.ConvertToMapAngle(0)), 0);
  // Inverse to each other modulo a full turn.
  for (std::int32_t a : {1, 90 * 360000, 123456789, 359 * 360000 + 359999})
    for (const tDgnSettings* s : {&pos, &neg})
      EXPECT_EQ(s->ConvertFromMapAngle(s->ConvertToMapAngle(a)), a) << a;
  EXPECT_NEAR(tDgnSettings::ConvertToAngle(45 * 360000), pi / 4, 1e-15);
  EXPECT_EQ(tDgnSettings::ConvertFromAngle(pi / 2), 90 * 360000);
}

TEST(DgnSettings, SweepsAreSignAndMagnitudeAndAFullTurnStaysWhole) {
  struct Case {
    std::uint32_t Stored;
    double Radians;
  } cases[] = {{90u * 360000, pi / 2},
               {0x80000000u | (90u * 360000), -pi / 2},
               {360u * 360000, 2 * pi},
               {0x80000000u | (360u * 360000), -2 * pi},
               {450u * 360000, pi / 2},
               {0, 0}};
  for (const auto& c : cases)
    EXPECT_NEAR(tDgnSettings::ConvertSweepAngleToMap(static_cast<std::int32_t>(c.Stored)), c.Radians, 1e-12) << c.Stored;
}

TEST(DgnSettings, RoundingIsHalfToEvenAndRefusesWhatDoesNotFit) {
  EXPECT_EQ(DgnRound(2.5), 2);
  EXPECT_EQ(DgnRound(3.5), 4);
  EXPECT_EQ(DgnRound(-2.5), -2);
  EXPECT_THROW(DgnRound(3e9), EDgnError);
  EXPECT_THROW(DgnRound(std::nan("")), EDgnError);
  tDgnSettings s = MetreSettings(ckPositive);
  // 3 000 km east is beyond the 32-bit range in millimetres: refused, never wrapped.
  EXPECT_THROW(s.ConvertFromMapCoord({3000000, 0}), EDgnError);
}

TEST(DgnTrans, RotationScalesAndSkewFromTheCellMatrix) {
  struct Case {
    tMatrix2x2 T;
    double Rotation;
  } cases[] = {{{0, 1, -1, 0}, pi / 2}, {{0, -1, 1, 0}, 3 * pi / 2}, {{1, 0, 0, 1}, 0}};
  for (const auto& c : cases) {
    tDgnTrans t;
    t.VlozeniMatice(c.T, {0, 0});
    EXPECT_NEAR(t.Rotace(), c.Rotation, 1e-12);
    EXPECT_NEAR(t.XZoom(), 1, 1e-12);
    EXPECT_NEAR(t.YZoom(), 1, 1e-12);
    EXPECT_NEAR(t.Skew(), 0, 1e-12);
  }
  // R' x shear x scale, as cells are placed, gives its parts back.
  for (double r : {0.3, 1.9, 4.0})
    for (double k : {0.0, 0.25, -0.4}) {
      const double c = std::cos(r);
      const double sn = std::sin(r);
      const double yz = 2.0;
      const double xz = 0.5;
      const tMatrix2x2 m = {c * yz, (c * k + sn) * xz, -sn * yz, (c - sn * k) * xz};
      tDgnTrans t;
      t.VlozeniMatice(m, {0, 0});
      EXPECT_NEAR(t.Rotace(), r, 1e-9);
      EXPECT_NEAR(t.YZoom(), yz, 1e-9);
      EXPECT_NEAR(t.XZoom(), xz, 1e-9);
      EXPECT_NEAR(t.Skew(), k, 1e-9);
    }
}

TEST(DgnTrans, PointsRangesAndAxes) {
  tDgnTrans t;
  t.VlozeniMatice({0, 1, -1, 0}, {100, 200});
  // About the reference point: (110, 200) turns to (100, 210).
  std::int32_t x = 110;
  std::int32_t y = 200;
  t.New_Point2D(x, y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 210);
  tDgnRange r{110, 200, 7, 120, 205, 9};
  t.New_Range(r);
  EXPECT_EQ(r, (tDgnRange{95, 210, 7, 100, 220, 9}));
  // An axis under a unit zoom is returned bit for bit.
  const double d = 0.1 + 0.2;
  double same = t.New_OsaX(d);
  EXPECT_EQ(std::memcmp(&same, &d, sizeof d), 0);
  tDgnTrans shift;
  shift.Shift_SharedCell({1000, -50});
  std::int32_t sx = 5;
  std::int32_t sy = 6;
  shift.New_Point2D(sx, sy);
  EXPECT_EQ(sx, 1005);
  EXPECT_EQ(sy, -44);
}

}  // namespace
}  // namespace korvi
