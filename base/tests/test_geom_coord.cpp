// Geometry records and the affine transformation.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/R_Geom.h"
#include "base/T_Coord.h"
#include "base/T_Dgn.h"

using namespace korvi;

namespace {
TMapCoordF P(double y, double x) { return TMapCoordF{y, x}; }

void ExpectNear(const TMapCoordF& a, const TMapCoordF& b, double tol = 1e-9) {
  EXPECT_NEAR(a.Y, b.Y, tol);
  EXPECT_NEAR(a.X, b.X, tol);
}
}  // namespace

TEST(GeomCoord, EqualityAndNullWithinATenthOfAMillimetre) {
  struct Case {
    TMapCoordF A, B;
    bool Equal;
  } cases[] = {
      {P(10, 20), P(10.00009, 20), true},  {P(0, 20), P(0.0001, 20), false},
      {P(10, 20), P(10, 19.99991), true},  {P(10, 20), P(10.00009, 20.00009), true},
      {P(0, 0), P(-0.00009, 0), true},     {P(1e6, 1e6), P(1e6 + 0.0002, 1e6), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.A == c.B, c.Equal) << c.B.Y << " " << c.B.X;
    EXPECT_EQ(c.A != c.B, !c.Equal);
  }
  EXPECT_TRUE(P(0.00005, -0.00005).IsNull());
  TMapCoordF m;
  m.Make(0, 0.0001);
  EXPECT_FALSE(m.IsNull());
  EXPECT_TRUE(m.NotNull());
  m.Null();
  EXPECT_TRUE(m.IsNull());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(P(nan, 0) == P(nan, 0));  // not a number equals nothing
  EXPECT_FALSE(P(nan, 0).IsNull());
}

TEST(GeomCoord, Arithmetic) {
  EXPECT_EQ(P(1, 2) + P(3, 4), P(4, 6));
  EXPECT_EQ(P(1, 2) - P(3, 5), P(-2, -3));
  EXPECT_EQ(-P(1, -2), P(-1, 2));
  EXPECT_EQ(P(1.5, -2).Scale(2), P(3, -4));
  const TGPPointF f = P(1.5, 2.5).asPointF();
  EXPECT_EQ(f.X, 2.5f);
  EXPECT_EQ(f.Y, 1.5f);
  // Integer points wrap around in 32 bits and compare as unsigned numbers.
  const TMapCoordI big{4294967295u, 0}, one{1, 0};
  EXPECT_EQ((big + one).Y, 0u);
  EXPECT_EQ((one - TMapCoordI{2, 0}).Y, 4294967295u);
  EXPECT_EQ((-one).Y, 4294967295u);
  EXPECT_GT(std::max(big.Y, one.Y), one.Y);
  EXPECT_TRUE((TMapCoordI{0, 0}).IsNull());
  EXPECT_TRUE(MapRectIIsNull(TMapRectI{}));
  const TMapRectI u = MapRectIUnion(TMapRectI{{1, 1}, {2, 2}}, TMapRectI{{0, 3}, {4294967295u, 3}});
  EXPECT_EQ(u.P1.Y, 0u);
  EXPECT_EQ(u.P2.Y, 4294967295u);
  EXPECT_EQ(u.P2.X, 3u);
}

TEST(GeomCoord, ThousandthsRoundHalfToEvenAndWrap) {
  struct Case {
    TMapCoordF F;
    std::uint32_t Y, X;
  } cases[] = {
      {P(0.0005, 0.0015), 0, 2},
      {P(0.0025, 0.0035), 2, 4},
      {P(740123.4567, 1040000.0004), 740123457u, 1040000000u},
      {P(-0.001, 0), 4294967295u, 0},
      {P(std::numeric_limits<double>::quiet_NaN(), 1e300), 0, 0},
  };
  for (const auto& c : cases) {
    const TMapCoordI i = CoordFToCoordI(c.F);
    EXPECT_EQ(i.Y, c.Y) << c.F.Y;
    EXPECT_EQ(i.X, c.X) << c.F.X;
  }
  EXPECT_EQ(CoordIToCoordF(TMapCoordI{740123457u, 1}), P(740123.457, 0.001));
}

TEST(GeomCoord, SmallRoutinesAndNames) {
  EXPECT_EQ(CoordsOf(P(1, 2)).size(), 1u);
  const TDynCoordFArray two = CoordsOf(P(1, 2), P(3, 4));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1], P(3, 4));
  EXPECT_EQ(CoordsIOf(TMapCoordI{5, 6})[0].X, 6u);
  TMapCoordF a = P(1, 1), b = P(2, 2);
  SwapCoords(a, b);
  EXPECT_EQ(a, P(2, 2));
  EXPECT_EQ(MakeAbscissa(a, b).P2, P(1, 1));
  EXPECT_TRUE(MapRectIsNull(TMapRectF{P(0.00001, 0), P(0, 0.00002), 1.0f}));
  EXPECT_TRUE(MapRectNotNull(TMapRectF{P(0, 0), P(0, 0.0002), 0}));

  struct Unit {
    const char* Text;
    TMapUnit U;
  } units[] = {{"m", muMeter}, {"PX", muPixel}, {"pt", muPoint}, {"Dn", muDynamic}, {"km", muMeter}, {"", muMeter}};
  for (const auto& u : units) EXPECT_EQ(StrToMapUnit(u.Text), u.U) << u.Text;
  EXPECT_EQ(MapUnitNames[muPixel], "pixely");
  EXPECT_EQ(MapAngleFormatSigns[afDeg], "°");
  EXPECT_EQ(SettingMapAngleFormatNames[safCommon], "společný");
  EXPECT_EQ(CoordFormatNames[cfWGSsec], "WGS84 ve vteřinách");

  const TMapSize s{2.5, muPoint};
  EXPECT_EQ(+(s * 2).Size, 5);
  EXPECT_EQ((s * 2).Units, muPoint);
  EXPECT_EQ(+(s / 2).Size, 1.25);
  EXPECT_EQ(sizeof(TMapSize), 9u);

  EXPECT_EQ(DgnFontName(dfENGINEERING), "ENGINEERING");
  EXPECT_EQ(DgnFontName(dfSTANDARD), "STANDARD");
  EXPECT_TRUE(tDgnPoint2d{}.IsNull());
  EXPECT_FALSE((tDgnPoint2d{1, 0}).IsNull());
}

TEST(GeomTransformation, Steps) {
  TTransformation t;
  EXPECT_TRUE(t.IsNull());
  t.Make(P(100, 200), 1, 1, 0, 0);
  EXPECT_EQ(t.T(0, 0), P(100, 200));
  EXPECT_EQ(t.T(P(1, 2)), P(101, 202));

  TTransformation r;
  r.Rotation(P(0, 0), Pi / 2);
  ExpectNear(r.T(P(0, 1)), P(1, 0));  // +X turns towards +Y

  TTransformation sk;
  sk.Skew(P(0, 0), 0.5);
  EXPECT_EQ(sk.T(P(0, 2)), P(1, 2));
  EXPECT_EQ(sk.T(P(7, 0)), P(7, 0));

  TTransformation z;
  z.Zoom(P(10, 10), 2, 3);  // Y by 2, X by 3 about (10, 10)
  EXPECT_EQ(z.T(P(11, 11)), P(12, 13));
  EXPECT_DOUBLE_EQ(z.TY(11, 11), 12);
  EXPECT_DOUBLE_EQ(z.TX(P(11, 11)), 13);

  TTransformation m1, m2;  // Product appends: order matters
  m1.Move(1, 1);
  m1.Zoom(P(0, 0), 2, 2);
  m2.Zoom(P(0, 0), 2, 2);
  m2.Move(P(1, 1));
  EXPECT_EQ(m1.T(0, 0), P(2, 2));
  EXPECT_EQ(m2.T(0, 0), P(1, 1));
  EXPECT_FALSE(m1.Same(m2));
}

TEST(GeomTransformation, InversionMatchAndDecomposition) {
  TTransformation t;
  t.Make(P(700000, 1000000), 2, 3, 0, 1);
  TTransformation inv = t;
  inv.Inversion();
  inv.Product(t);
  const double id[6] = {inv.K[0][0], inv.K[0][1], inv.K[1][0], inv.K[1][1], inv.B[0], inv.B[1]};
  const double want[6] = {1, 0, 0, 1, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(id[i], want[i], 1e-6) << i;

  TTransformation zero;
  zero.K[0][0] = zero.K[1][1] = 0;
  zero.B[0] = 5;
  zero.Inversion();
  EXPECT_EQ(zero.K[0][0], 0);
  EXPECT_EQ(zero.B[0], 0);
  EXPECT_EQ(zero.B[1], 0);

  // Three point pairs.
  const TMapCoordF a1 = P(0, 0), a2 = P(0, 10), a3 = P(10, 0);
  TTransformation src;
  src.Make(P(500, 700), 1.5, 0.5, 0.2, 0.3);
  TTransformation m;
  m.Match(a1, a2, a3, src.T(a1), src.T(a2), src.T(a3));
  for (const auto& p : {P(3, 4), P(-7, 100), P(55, -2)}) ExpectNear(m.T(p), src.T(p), 1e-7);
  TTransformation same = m;
  same.Match(a1, a2, P(0, 20), P(1, 1), P(2, 2), P(3, 3));  // collinear: left as it was
  EXPECT_TRUE(same.Same(m));

  // Angle, skew and scale factors of a composed transformation.
  TTransformation c;
  c.Make(P(0, 0), 2, 3, 0.25, 1);
  EXPECT_NEAR(c.Angle(), 1.0f, 1e-6);
  EXPECT_NEAR(c.Skewed(), 0.25, 1e-6);
  EXPECT_NEAR(c.ZoomY(), 2, 1e-6);
  EXPECT_NEAR(c.ZoomX(), 3, 1e-6);
  EXPECT_NEAR(c.ZoomXY(), std::sqrt(6.0), 1e-6);

  TTransformation ident;
  EXPECT_EQ(ident.Angle(), 0.0f);
  TTransformation zoom2;
  zoom2.Zoom(P(0, 0), 2, 2);
  EXPECT_NEAR(zoom2.Angle(), static_cast<float>(TwoPi), 1e-6);
  EXPECT_TRUE(AngleIsNull(zoom2.Angle()));

  TTransformation a, b;
  b.K[0][0] = 1.0000000001;
  EXPECT_FALSE(a.Same(b));
}
