#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <set>
#include <utility>

#include "base/T_XorCanvas.h"
#include "rtl/Exceptions.h"

using namespace korvi;

namespace {

// Map X to the right and map Y downwards, PixelSize map units a pixel.
class TTestProjection : public IMapPixelProjection, public virtual TInterfacedObject {
public:
  explicit TTestProjection(double pixelSize) : FPixelSize(pixelSize) {}
  QPoint TransformR2W(const TMapCoordF& P) override {
    return QPoint(static_cast<int>(std::lround(P.X / FPixelSize)),
                  static_cast<int>(std::lround(P.Y / FPixelSize)));
  }
  double OnePixelSize() override { return FPixelSize; }

private:
  double FPixelSize;
};

// The pixel (x, y) as a map point of a projection with pixel size 1.
TMapCoordF Px(double x, double y) { return TMapCoordF{y, x}; }

// A picture with a different colour in almost every pixel, so that a wrong XOR shows.
QImage Background(int w = 120, int h = 100) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, qRgba((x * 7) & 0xFF, (y * 13) & 0xFF, (x * y) & 0xFF, 0xFF));
  return image;
}

using Pixels = std::set<std::pair<int, int>>;

// The pixels that differ; every one of them must be the original XORed once with the pen.
Pixels Changed(const QImage& before, const QImage& after, std::uint32_t xorValue) {
  Pixels changed;
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x) {
      const QRgb a = before.pixel(x, y), b = after.pixel(x, y);
      if (a == b) continue;
      EXPECT_EQ(b, a ^ xorValue) << x << "," << y;
      changed.insert({x, y});
    }
  return changed;
}

class XorCanvasTest : public ::testing::Test {
protected:
  QImage image = Background();
  const QImage original = image;
  Ref<TXorCanvas> canvas = MakeRef<TXorCanvas>(image, MakeRef<TTestProjection>(1.0));
  Pixels changed() { return Changed(original, image, canvas->XorValue()); }
};

}  // namespace

TEST_F(XorCanvasTest, DrawingTwiceRestoresEveryPixel) {
  const TDynCoordFArray zigzag = {Px(5, 5), Px(60, 40), Px(10, 70), Px(110, 95), Px(5, 5)};
  for (int width : {1, 2, 5}) {
    canvas->SetPenWidth(width);
    for (int pass = 0; pass < 2; ++pass) {
      canvas->DrawLine(Px(3, 97), Px(117, 2));
      canvas->DrawLine(zigzag, true);
      canvas->DrawRectangle(Px(20, 20), Px(90, 60));
      canvas->DrawCircle(Px(60, 50), 30);
      canvas->DrawPoint(Px(40, 30), ptCross, ps9);
      if (pass == 0) {
        EXPECT_FALSE(changed().empty());
      }
    }
    EXPECT_TRUE(image == original) << "pen width " << width;
  }
}

TEST_F(XorCanvasTest, LineEndsAreDrawnAndEachPixelOnce) {
  canvas->DrawLine(Px(10, 20), Px(30, 20));
  Pixels expected;
  for (int x = 10; x <= 30; ++x) expected.insert({x, 20});
  EXPECT_EQ(changed(), expected);
}

TEST_F(XorCanvasTest, PolylineWithOnePointDrawsNothingAndAutoCloseClosesIt) {
  const TMapCoordF one[1] = {Px(10, 10)};
  canvas->DrawLine(one, 1, true);
  canvas->DrawLine(TDynCoordFArray{}, true);
  EXPECT_TRUE(changed().empty());

  const TMapCoordF triangle[3] = {Px(10, 10), Px(50, 10), Px(10, 50)};
  canvas->DrawLine(triangle, 3, false);
  const Pixels open = changed();
  canvas->DrawLine(triangle, 3, false);
  canvas->DrawLine(triangle, 3, true);
  const Pixels closed = changed();
  // the closed triangle is the open one and its third side; every corner pixel is drawn
  EXPECT_TRUE(std::includes(closed.begin(), closed.end(), open.begin(), open.end()));
  EXPECT_GT(closed.size(), open.size() + 30);
  for (auto corner : {std::pair{10, 10}, std::pair{50, 10}, std::pair{10, 50}})
    EXPECT_TRUE(closed.count(corner)) << corner.first << "," << corner.second;
  EXPECT_TRUE(closed.count({10, 30}));  // on the closing side, not on the open polyline
  EXPECT_FALSE(open.count({10, 30}));
}

TEST_F(XorCanvasTest, PointMarksPixelByPixel) {
  struct Case {
    TPointType type;
    TPointSize size;
    Pixels pixels;
  };
  auto square = [](int x0, int y0, int h, bool outlineOnly) {
    Pixels p;
    for (int y = y0 - h; y <= y0 + h; ++y)
      for (int x = x0 - h; x <= x0 + h; ++x)
        if (!outlineOnly || x == x0 - h || x == x0 + h || y == y0 - h || y == y0 + h) p.insert({x, y});
    return p;
  };
  Pixels plus, star, diamond;
  for (int d = -2; d <= 2; ++d) {
    plus.insert({50 + d, 50});
    plus.insert({50, 50 + d});
    star.insert({50 + d, 50 + d});
    star.insert({50 + d, 50 - d});
    diamond.insert({50 + d, 50 + (2 - std::abs(d))});
    diamond.insert({50 + d, 50 - (2 - std::abs(d))});
  }
  const Case cases[] = {
      {ptCross, ps5, plus},  // from x-2 to x+2 and y-2 to y+2, the centre once
      {ptStar, ps5, star},
      {ptDiamond, ps5, diamond},
      {ptRect, ps5, square(50, 50, 2, true)},
      {ptRect, ps19, square(50, 50, 9, true)},
      {ptFullRect, ps3, square(50, 50, 1, false)},
      {ptFullRect, ps7, square(50, 50, 3, false)},
      {ptCross, ps1, {{50, 50}}},
      {ptFullCircle, ps1, {{50, 50}}},
      {ptRhomb, ps9, {}},
      {ptCircle, ps9, {}},
      {ptFullCircle, ps9, {}},
  };
  canvas->SetPenWidth(4);  // marks are drawn with width 1 whatever the pen
  for (const Case& c : cases) {
    canvas->DrawPoint(Px(50, 50), c.type, c.size);
    EXPECT_EQ(changed(), c.pixels) << int(c.type) << " size " << int(c.size);
    canvas->DrawPoint(Px(50, 50), c.type, c.size);
    ASSERT_TRUE(image == original);
  }
}

TEST_F(XorCanvasTest, RectangleOutline) {
  canvas->DrawRectangle(Px(70, 40), Px(20, 10));  // any two opposite corners
  Pixels expected;
  for (int x = 20; x <= 70; ++x) expected.insert({x, 10}), expected.insert({x, 40});
  for (int y = 10; y <= 40; ++y) expected.insert({20, y}), expected.insert({70, y});
  EXPECT_EQ(changed(), expected);
}

TEST(XorCanvas, CircleRadiusInPixelsRoundsTiesToEven) {
  struct Case {
    double radius;   // map units, at 0.5 map units a pixel
    int pixels;
  };
  const Case cases[] = {{10, 20}, {10.25, 20}, {10.75, 22}, {10.6, 21}};
  for (const Case& c : cases) {
    QImage image = Background(160, 160);
    const QImage original = image;
    auto canvas = MakeRef<TXorCanvas>(image, MakeRef<TTestProjection>(0.5));
    canvas->DrawCircle(TMapCoordF{40, 40}, c.radius);  // the pixel (80, 80)
    const Pixels drawn = Changed(original, image, canvas->XorValue());
    int farthest = 0;
    for (auto [x, y] : drawn) {
      const double d = std::hypot(x - 80, y - 80);
      EXPECT_NEAR(d, c.pixels, 1.0) << c.radius;  // an outline, not a disc
      farthest = std::max(farthest, std::max(std::abs(x - 80), std::abs(y - 80)));
    }
    EXPECT_EQ(farthest, c.pixels) << c.radius;
    EXPECT_TRUE(drawn.count({80 + c.pixels, 80}) || drawn.count({80 - c.pixels, 80}));
    EXPECT_TRUE(drawn.count({80, 80 + c.pixels}) || drawn.count({80, 80 - c.pixels}));
    EXPECT_FALSE(drawn.count({80, 80}));
  }
}

TEST_F(XorCanvasTest, PenColourIsXoredWithE8E8E8) {
  QImage black(20, 20, QImage::Format_RGB32);
  black.fill(qRgb(0, 0, 0));
  auto c = MakeRef<TXorCanvas>(black, MakeRef<TTestProjection>(1.0));
  c->DrawLine(Px(1, 1), Px(5, 1));
  EXPECT_EQ(black.pixel(3, 1), qRgb(0xE8, 0xE8, 0xE8));  // the starting pen
  c->DrawLine(Px(1, 1), Px(5, 1));
  c->SetPenColor(0xFF0000);  // red
  EXPECT_EQ(c->XorValue(), 0x17E8E8u);
  c->DrawLine(Px(1, 3), Px(5, 3));
  EXPECT_EQ(black.pixel(3, 3), qRgb(0x17, 0xE8, 0xE8));
  c->SetPenColor(0xE8E8E8);  // XOR with itself: draws nothing visible
  c->DrawLine(Px(1, 5), Px(5, 5));
  EXPECT_EQ(black.pixel(3, 5), qRgb(0, 0, 0));
}

TEST_F(XorCanvasTest, AlphaIsKeptAndFiguresOutsideThePictureAreClipped) {
  QImage transparent(30, 30, QImage::Format_ARGB32);
  transparent.fill(qRgba(0, 0, 0, 0x80));
  const QImage before = transparent;
  auto c = MakeRef<TXorCanvas>(transparent, MakeRef<TTestProjection>(1.0));
  c->DrawLine(Px(-1000, 15), Px(1000, 15));
  c->DrawRectangle(Px(-50, -50), Px(5000, 5000));
  c->DrawCircle(Px(15, 15), 1e12);
  c->DrawPoint(Px(-100, -100), ptFullRect, ps19);
  for (int x = 0; x < 30; ++x) EXPECT_EQ(qAlpha(transparent.pixel(x, 15)), 0x80);
  EXPECT_NE(transparent.pixel(0, 15), before.pixel(0, 15));
  EXPECT_NE(transparent.pixel(29, 15), before.pixel(29, 15));
  EXPECT_EQ(transparent.pixel(0, 0), before.pixel(0, 0));
}

TEST(XorCanvas, RefusesPicturesItCannotXor) {
  QImage rgb888(10, 10, QImage::Format_RGB888);
  EXPECT_THROW(TXorCanvas(rgb888, MakeRef<TTestProjection>(1.0)), Exception);
  QImage ok(10, 10, QImage::Format_RGB32);
  EXPECT_THROW(TXorCanvas(ok, nullptr), Exception);
}
