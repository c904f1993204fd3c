// The projection between map metres and client pixels: the worked numbers, round trips at any
// scale and rotation, fitting a rectangle, sizes with units, failure of a zero resolution.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <vector>

#include "base/R_Log.h"
#include "mapview/T_MapProjection.h"

namespace korvi {
namespace {

Ref<TMapProjection> PrjProjection(int w, int h, double dpi, TMapCoordF c, double scale, float rot) {
  auto p = MakeRef<TMapProjection>(w, h);
  p->SetProjection(dpi, c, scale, rot);
  return p;
}

TEST(MapProjection, WorkedNumbers) {
  auto p = PrjProjection(960, 480, 96, {-740000, -1040000}, 1000, 0);
  EXPECT_NEAR(p->ViewWidth(), 254.0, 1e-9);
  EXPECT_NEAR(p->ViewHeight(), 127.0, 1e-9);
  EXPECT_NEAR(p->OnePixelSize(), 0.2645833333333, 1e-12);
  EXPECT_TRUE(p->Assigned());
  // 10 m further in Y lies 10·kx pixels to the left, 10 m further in X below.
  QPointF c = p->TransformR2WF(p->Center());
  EXPECT_DOUBLE_EQ(c.x(), 479.5);
  EXPECT_DOUBLE_EQ(c.y(), 239.5);
  QPointF y = p->TransformR2WF({-740000 + 10, -1040000});
  EXPECT_NEAR(y.x(), 479.5 - 10 * p->Kx(), 1e-9);
  EXPECT_NEAR(y.y(), 239.5, 1e-9);
  QPointF x = p->TransformR2WF({-740000, -1040000 + 10});
  EXPECT_NEAR(x.y(), 239.5 + 10 * p->Ky(), 1e-9);
  EXPECT_NEAR(x.x(), 479.5, 1e-9);
}

TEST(MapProjection, CentrePixelRoundsHalvesToEven) {
  for (int size : {100, 101}) {
    auto p = PrjProjection(size, size, 96, {5, 5}, 500, 0);
    EXPECT_EQ(p->TransformR2W({5, 5}), QPoint(50, 50)) << size;
  }
}

TEST(MapProjection, WholePixelsRoundHalvesToEvenEverywhere) {
  // Points on and next to half pixels on both sides of the centre, ordinary points, and a point so
  // far away that its pixel is clamped: the integer form is always the nearest integer, halves to
  // the even one (exact halves at the centre are checked above).
  auto p = PrjProjection(1000, 800, 96, {-740000, -1040000}, 1000, 0);
  const double ps = p->OnePixelSize();
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> off(-3000, 3000);
  std::vector<TMapCoordF> pts;
  for (int k = -6; k <= 6; ++k) {
    // TransformR2WF gives 499.5 - dY / ps and 399.5 + dX / ps: whole steps land on or next to halves.
    pts.push_back(TMapCoordF{-740000 + k * ps, -1040000 - k * ps});
    pts.push_back(TMapCoordF{-740000 + (k + 0.5) * ps, -1040000 + (k + 0.25) * ps});
  }
  for (int i = 0; i < 500; ++i) pts.push_back(TMapCoordF{-740000 + off(rng), -1040000 + off(rng)});
  pts.push_back(TMapCoordF{1e15, -1e15});
  for (const TMapCoordF& q : pts) {
    const QPointF f = p->TransformR2WF(q);
    const auto expect = [](double v) {
      return static_cast<int>(std::clamp(std::nearbyint(v), -2147483648.0, 2147483647.0));
    };
    EXPECT_EQ(p->TransformR2W(q), QPoint(expect(f.x()), expect(f.y()))) << f.x() << " " << f.y();
  }
}

TEST(MapProjection, ManyPointsAtOnceAreEachTheOnePointsPixel) {
  // Rotated and plain views at several scales; points on and next to half pixels, ordinary ones,
  // ones whose pixel is clamped or lies between 2^51 and 2^53, and no numbers at all (NaN and the
  // infinities give 0).
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> off(-3000, 3000);
  for (const float rot : {0.0f, 0.3f, -2.5f, 3.14159265f}) {
    for (const double scale : {1.0, 500.0, 5000.0, 1e7}) {
      auto p = PrjProjection(1001, 800, 96, {-740000, -1040000}, scale, rot);
      const double ps = p->OnePixelSize();
      std::vector<TMapCoordF> pts;
      for (int k = -6; k <= 6; ++k) {
        pts.push_back(TMapCoordF{-740000 + k * ps, -1040000 - k * ps});
        pts.push_back(TMapCoordF{-740000 + (k + 0.5) * ps, -1040000 + (k + 0.5) * ps});
        pts.push_back(TMapCoordF{-740000 + (k + 0.5) * ps, -1040000 + (k + 0.25) * ps});
      }
      for (int i = 0; i < 300; ++i) pts.push_back(TMapCoordF{-740000 + off(rng), -1040000 + off(rng)});
      for (const double far : {1e15, -1e15, 3e6 * ps, -3e9 * ps, 2251799813685248.5 * ps, 4503599627370497.0 * ps})
        pts.push_back(TMapCoordF{-740000 + far, -1040000 - far});
      for (const double odd : {inf, -inf, nan}) {
        pts.push_back(TMapCoordF{odd, -1040000});
        pts.push_back(TMapCoordF{-740000, odd});
      }
      std::vector<QPoint> many(pts.size() + 1, QPoint(-7, -7));
      p->TransformR2W(pts.data(), pts.size(), many.data());
      for (std::size_t i = 0; i < pts.size(); ++i)
        ASSERT_EQ(many[i], p->TransformR2W(pts[i])) << "rotation " << rot << ", scale " << scale << ", point " << i;
      EXPECT_EQ(many.back(), QPoint(-7, -7));  // nothing written past the points
    }
  }
}

TEST(MapProjection, RoundTripAtAnyScaleAndRotation) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> scale(1, 500000), rot(-10, 10), off(-5000, 5000);
  for (int i = 0; i < 2000; ++i) {
    TMapCoordF c{-700000 + off(rng), -1100000 + off(rng)};
    auto p = PrjProjection(800 + i % 7, 600 + i % 5, 72 + i % 100, c, scale(rng), static_cast<float>(rot(rng)));
    TMapCoordF q{c.Y + off(rng), c.X + off(rng)};
    TMapCoordF back = p->TransformWF2R(p->TransformR2WF(q));
    EXPECT_NEAR(back.Y, q.Y, 1e-6) << i;
    EXPECT_NEAR(back.X, q.X, 1e-6) << i;
    // The integer form is within half a pixel diagonal of the point.
    TMapCoordF near = p->TransformW2R(p->TransformR2W(q));
    EXPECT_LE(std::hypot(near.Y - q.Y, near.X - q.X), p->OnePixelSize() * 0.75) << i;
  }
}

TEST(MapProjection, RotationTurnsClockwiseOnTheClient) {
  // A quarter turn brings +X (down at rotation 0) to the left.
  auto p = PrjProjection(101, 101, 96, {0, 0}, 1000, static_cast<float>(3.14159265358979 / 2));
  QPointF x = p->TransformR2WF({0, 10});
  EXPECT_LT(x.x(), 50 - 10);
  EXPECT_NEAR(x.y(), 50, 1e-4);
}

TEST(MapProjection, UnassignedGivesNullPoints) {
  TMapProjection p(100, 100);
  EXPECT_FALSE(p.Assigned());
  EXPECT_TRUE(p.TransformW2R(QPoint(10, 20)).IsNull());
  EXPECT_TRUE(MapRectIsNull(p.BoundingRect()));
}

TEST(MapProjection, ZeroResolutionLogsAndKeepsDerivedValues) {
  std::filesystem::path log = std::filesystem::temp_directory_path() / "korvi_prj_test.log";
  std::filesystem::remove(log);
  SetLogFileName(log.string());
  auto p = PrjProjection(960, 480, 96, {0, 0}, 1000, 0.5f);
  double kx = p->Kx(), ky = p->Ky(), ks = p->KS(), kc = p->KC(), ps = p->OnePixelSize();
  p->SetProjection(0, {10, 10}, 2000, 1.0f);
  SetLogFileName("");
  EXPECT_EQ(p->Kx(), kx);
  EXPECT_EQ(p->Ky(), ky);
  EXPECT_EQ(p->KS(), ks);
  EXPECT_EQ(p->KC(), kc);
  EXPECT_EQ(p->OnePixelSize(), ps);
  // The first step's fields took the new values.
  EXPECT_EQ(p->Scale(), 2000);
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("ERR: TMapProjection: Unknown exception ("), std::string::npos) << text;
  std::filesystem::remove(log);
}

TEST(MapProjection, FittingRectangles) {
  TMapProjection p(1000, 500);
  // Zero width and height: scale 1, then limited by the range.
  p.SetProjection(96, TMapRectF{{10, 10}, {10, 10}, 0}, TMapScaleRange{});
  EXPECT_DOUBLE_EQ(p.Scale(), 1);
  p.SetProjection(96, TMapRectF{{10, 10}, {10, 10}, 0}, TMapScaleRange{500, 0});
  EXPECT_DOUBLE_EQ(p.Scale(), 500);
  // 100 m wide, 0 m high: the width governs.
  p.SetProjection(96, TMapRectF{{0, 0}, {100, 0}, 0}, TMapScaleRange{});
  EXPECT_NEAR(p.ViewWidth(), 100, 1e-9);
  EXPECT_NEAR(p.Center().Y, 50, 1e-12);
  // Tall rectangle: the height governs.
  p.SetProjection(96, TMapRectF{{0, 0}, {10, 100}, 0}, TMapScaleRange{});
  EXPECT_NEAR(p.ViewHeight(), 100, 1e-9);
  // Max bounds it above, 0 leaves it open.
  p.SetProjection(96, TMapRectF{{0, 0}, {100000, 0}, 0}, TMapScaleRange{0, 2000});
  EXPECT_DOUBLE_EQ(p.Scale(), 2000);
  // The rectangle's angle becomes the rotation, while Rect reports its opposite.
  p.SetProjection(96, TMapRectF{{0, 0}, {100, 50}, 0.3f}, TMapScaleRange{});
  EXPECT_FLOAT_EQ(p.Rotation(), 0.3f);
  EXPECT_FLOAT_EQ(p.Rect().Angle, -0.3f);
  // Zero resolution: nothing happens.
  double s = p.Scale();
  p.SetProjection(0, TMapRectF{{0, 0}, {1, 1}, 0}, TMapScaleRange{});
  EXPECT_EQ(p.Scale(), s);
}

TEST(MapProjection, SizesWithUnits) {
  auto p = MakeRef<TMapProjection>(960, 480);
  // OnePixelSize 0.5 at 96 dpi: scale = 0.5 · 96 / 0.0254.
  p->SetProjection(96, {0, 0}, 0.5 * 96 / 0.0254, 0);
  EXPECT_NEAR(p->OnePixelSize(), 0.5, 1e-12);
  EXPECT_NEAR(p->MapSize(10, muPoint), 10.0 / 72 * 96 * 0.5, 1e-9);
  EXPECT_NEAR(p->PixelSize(TMapSize{10, muPoint}), 13.333333333, 1e-8);
  EXPECT_NEAR(p->MapSize(3, muPixel), 1.5, 1e-12);
  EXPECT_NEAR(p->PixelSize(TMapSize{3, muMeter}), 6, 1e-9);
  p->SetProjection(96, {0, 0}, 1000, 0);
  EXPECT_NEAR(p->MapSize(2, muDynamic), 2, 1e-12);
  p->SetProjection(96, {0, 0}, 4000, 0);
  EXPECT_NEAR(p->MapSize(2, muDynamic), 4, 1e-12);
  EXPECT_NEAR(p->PixelSize(TMapSize{2, muDynamic}), 4 / p->OnePixelSize(), 1e-9);
}

TEST(MapProjection, ClientSizeIsOnlyStored) {
  auto p = PrjProjection(960, 480, 96, {0, 0}, 1000, 0);
  QPointF before = p->TransformR2WF({3, 4});
  double vw = p->ViewWidth();
  p->SetClientWidth(500);
  EXPECT_EQ(p->ViewWidth(), vw);
  EXPECT_EQ(p->ClientWidth(), 500);
  EXPECT_EQ(p->TransformR2WF({3, 4}), before);
  p->SetProjection(Ref<IMapProjection>(p.get()));
  EXPECT_NEAR(p->ViewWidth(), vw * 500 / 960, 1e-9);
  EXPECT_NE(p->TransformR2WF({3, 4}), before);
}

TEST(MapProjection, RectAndBoundingRect) {
  auto p = PrjProjection(200, 100, 96, {1000, 2000}, 1000, 0);
  TMapRectF r = p->Rect();
  EXPECT_NEAR(r.P1.Y, 1000 - p->ViewWidth() / 2, 1e-9);
  EXPECT_NEAR(r.P2.X, 2000 + p->ViewHeight() / 2, 1e-9);
  TMapRectF b = p->BoundingRect();
  EXPECT_NEAR(b.P2.Y - b.P1.Y, p->ViewWidth(), 1e-9);
  EXPECT_NEAR(b.P2.X - b.P1.X, p->ViewHeight(), 1e-9);
  // Turned by 90 degrees the bounding rectangle swaps its extents.
  auto q = PrjProjection(200, 100, 96, {1000, 2000}, 1000, static_cast<float>(3.14159265358979 / 2));
  TMapRectF bq = q->BoundingRect();
  EXPECT_NEAR(bq.P2.Y - bq.P1.Y, q->ViewHeight(), 1e-4);
  EXPECT_NEAR(bq.P2.X - bq.P1.X, q->ViewWidth(), 1e-4);
}

// The bounding rectangle is kept between changes of the projection: after each step of a run it
// must be the one of the client's corners as the projection turns them at that moment, also
// after a size change alone (which moves nothing until the next SetProjection), after every
// overload and after a failed SetProjection that assigned its first fields (the centre).
TEST(MapProjection, BoundingRectFollowsEveryChange) {
  auto p = MakeRef<TMapProjection>(300, 200);
  // The client size the transform was last derived for: a size written alone moves nothing.
  double w = 300, h = 200;
  auto corners = [&] {
    TMapRectF r;
    bool first = true;
    for (QPointF c : {QPointF(0, 0), QPointF(w, 0), QPointF(w, h), QPointF(0, h)}) {
      const TMapCoordF m = p->TransformWF2R(c);
      if (first) {
        r.P1 = r.P2 = m;
        first = false;
      }
      r.P1.Y = std::min(r.P1.Y, m.Y);
      r.P1.X = std::min(r.P1.X, m.X);
      r.P2.Y = std::max(r.P2.Y, m.Y);
      r.P2.X = std::max(r.P2.X, m.X);
    }
    return r;
  };
  std::vector<TMapRectF> kept;
  auto expectCorners = [&](const char* step) {
    const TMapRectF b = p->BoundingRect(), c = corners();
    EXPECT_EQ(b.P1.Y, c.P1.Y) << step;
    EXPECT_EQ(b.P1.X, c.P1.X) << step;
    EXPECT_EQ(b.P2.Y, c.P2.Y) << step;
    EXPECT_EQ(b.P2.X, c.P2.X) << step;
    EXPECT_EQ(b.Angle, 0) << step;
    kept.push_back(b);
  };
  expectCorners("new");
  p->SetProjection(96, {-740000, -1040000}, 1000, 0);
  expectCorners("centre and scale");
  p->SetProjection(96, {-740100, -1040200}, 2500, 0.7f);
  expectCorners("moved, zoomed out and turned");
  p->SetClientWidth(900);
  p->SetClientHeight(50);
  expectCorners("size stored only");
  p->SetProjection(Ref<IMapProjection>(p.get()));
  w = 900;
  h = 50;
  expectCorners("size taken by SetProjection");
  p->SetProjection(96, TMapRectF{{-741000, -1041000}, {-740000, -1040500}, 0}, TMapScaleRange{});
  expectCorners("fitted to a rectangle");
  SetLogFileName((std::filesystem::temp_directory_path() / "korvi_prj_bounding.log").string());
  p->SetProjection(0, {-730000, -1030000}, 1000, 0);
  SetLogFileName("");
  expectCorners("failed after the centre");
  // Each step but the size stored alone changed the rectangle: one kept from an earlier step
  // fails above, not by chance.
  for (std::size_t i = 1; i < kept.size(); ++i)
    if (i != 3) {
      EXPECT_FALSE(kept[i].P1.Y == kept[i - 1].P1.Y && kept[i].P2.X == kept[i - 1].P2.X) << i;
    }
}

TEST(MapProjection, SaveAsXmlListsTheValues) {
  auto p = PrjProjection(960, 480, 96, {-740000, -1040000}, 1000, 0);
  Ref<IXmlDocument> doc = p->SaveAsXML();
  Ref<IXmlNode> root = doc->DocumentElement();
  EXPECT_EQ(root->Name(), "projection");
  EXPECT_NEAR(root->ReadFloat("prj-width", 0, 0), 254.0, 1e-9);
  EXPECT_EQ(root->ReadInteger("img-height", 0, 0), 480);
  EXPECT_NEAR(root->ReadFloat("center-x", 0, 0), -1040000, 1e-6);
  EXPECT_NEAR(root->ReadFloat("kc", 0, 0), 1, 1e-12);
  Ref<IXmlNode> br = root->Find("bounding-rect");
  ASSERT_TRUE(br);
  // The client corners (0, 0) and (960, 480) lie half a pixel off the centre pixel grid.
  EXPECT_NEAR(br->ReadFloat("y1", 0, 0), -740000 - 480.5 * p->OnePixelSize(), 1e-3);
  EXPECT_NEAR(br->ReadFloat("y2", 0, 0), -740000 + 479.5 * p->OnePixelSize(), 1e-3);
  std::vector<std::string> names;
  for (int i = 0; i < root->ChildCount(); ++i) names.push_back(root->GetChildNodes(i)->Name());
  std::vector<std::string> want = {"prj-width", "prj-height", "img-width", "img-height",
                                   "rotation",  "center-y",   "center-x",  "scale",
                                   "pixsize-y", "pixsize-x",  "ks",        "kc",
                                   "k-y",       "k-x",        "bounding-rect"};
  EXPECT_EQ(names, want);
}

TEST(MapProjection, ScaleRangeLimit) {
  EXPECT_EQ(ScaleRangeLimit({0, 0}, 1234), 1234);
  EXPECT_EQ(ScaleRangeLimit({500, 0}, 200), 500);
  EXPECT_EQ(ScaleRangeLimit({500, 100}, 50), 100);
  EXPECT_EQ(ScaleRangeLimit({500, 100}, 100000), 100);
}

}  // namespace
}  // namespace korvi
