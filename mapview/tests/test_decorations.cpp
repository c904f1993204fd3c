// Map decorations (scale bar, north arrow, location mark), the canvas over a dialog canvas and
// the samples of attribute lists, checked by sampled pixels.

#include <gtest/gtest.h>

#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

#include "CanvasTestKit.h"
#include "base/R_Jtsk.h"
#include "base/R_Log.h"
#include "mapview/I_ObjDefs.h"
#include "mapview/MapCanvasVcl.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

using namespace testkit;

TEST(Decorations, ScaleEntryChoice) {
  auto pr = MakeRef<TMapProjection>(200, 200);
  SetUnitProjection(pr.get());  // one metre per pixel
  struct Case {
    TMapUnit Units;
    double MaxLen;
    std::string_view Caption;
    int Divisions;
  } cases[] = {
      {muMeter, 120, "100 m", 5},     {muMeter, 0.0005, "1 mm", 5}, {muMeter, 3, "2.5 m", 5},
      {muMeter, 2.1, "2 m", 4},       {muMeter, 1e9, "5000 km", 5}, {muPixel, 5, "10 px", 5},
      {muPixel, 150, "100 px", 5},    {muPixel, 250, "200 px", 4},  {muPoint, 1e6, "500 pt", 5},
  };
  for (const auto& c : cases) {
    const TScaleRec& e = PickScaleEntry(pr.get(), c.Units, c.MaxLen);
    EXPECT_EQ(e.S, c.Caption) << c.MaxLen;
    EXPECT_EQ(e.P, c.Divisions) << c.MaxLen;
  }
}

TEST(Decorations, ScaleBarPixels) {
  // A 100 m bar with 5 divisions from P upwards along map Y (to the left on the screen).
  for (std::uint8_t opacity : {std::uint8_t(0), std::uint8_t(255)}) {
    QImage img = NewImage(300, 200);
    auto c = MakeRef<TMapCanvasGdi>(img);
    SetUnitProjection(c->Projection().get());
    const TMapCoordF p = At(img, 250, 100);
    DrawScale(c.get(), muMeter, p, TMapSize{120, muMeter}, TMapSize{40, muMeter},
              TMapSize{1, muPixel}, TMapSize{8, muPixel}, opacity);
    c.reset();
    // The bar runs from x 250 to 150 (local Y 0..1), across from y 100 down to 140 (local X);
    // the first division (i = 0) is black in the inner half 0.4..0.5, i.e. rows 116..120.
    EXPECT_EQ(img.pixel(240, 118), 0xFF000000u);
    // The second division is black in the outer half 0.5..0.6 (rows 120..124), white in the inner.
    EXPECT_EQ(img.pixel(220, 122), 0xFF000000u);
    EXPECT_EQ(img.pixel(220, 117), 0xFFFFFFFFu);
    // Background plate from local X 0.1 (row 104) to 0.9, 5 % beyond both ends.
    const QRgb plate = img.pixel(200, 108);
    const QRgb beyond = img.pixel(252, 108);
    if (opacity == 255) {
      EXPECT_EQ(plate, 0xFFFFFFFFu);
      EXPECT_EQ(beyond, 0xFFFFFFFFu);
    } else {
      EXPECT_EQ(qAlpha(plate), 0);
      EXPECT_EQ(qAlpha(beyond), 0);
    }
    EXPECT_EQ(qAlpha(img.pixel(258, 108)), 0) << "the plate ends 5 m beyond the bar";
  }
}

TEST(Decorations, ScaleBarUnknownUnitDrawsNothing) {
  SetSilentMode(true);
  QImage img = NewImage(100, 100);
  auto c = MakeRef<TMapCanvasGdi>(img);
  SetUnitProjection(c->Projection().get());
  const int before = LogCounter(mtErr);
  DrawScale(c.get(), static_cast<TMapUnit>(7), At(img, 50, 50), TMapSize{50, muMeter},
            TMapSize{10, muMeter}, TMapSize{1, muPixel}, TMapSize{5, muPixel}, 255);
  c.reset();
  EXPECT_EQ(DifferentPixels(img, NewImage(100, 100)), 0);
  EXPECT_EQ(LogCounter(mtErr), before + 1);
  SetSilentMode(false);
}

TEST(Decorations, NorthArrowGridAndAstronomical) {
  // Far east of the grid the meridian convergence is several degrees, so the arrow of mode 1
  // turns: its tip (local X 0.5 = half the size towards map -X, i.e. up) moves sideways.
  const TMapCoordF centre{480000, 1150000};
  auto draw = [&](std::uint8_t mode) {
    QImage img = NewImage(200, 200);
    auto c = MakeRef<TMapCanvasGdi>(img);
    c->Projection()->SetProjection(96, centre, MetrePerPixelScale, 0);
    DrawNorthArrow(c.get(), centre, mode, TMapSize{160, muMeter}, TMapSize{1, muPixel}, 0);
    return img;
  };
  QImage grid = draw(0), astro = draw(1);
  const float conv = MeridianConvergence(centre);
  ASSERT_GT(std::abs(conv), 0.05f);
  // The shaft on the row 70 px above the centre: straight up for grid north, turned by the
  // convergence (70·tan(conv) px aside) for astronomical north.
  auto shaftX = [](const QImage& img) {
    double sum = 0;
    int n = 0;
    for (int x = 80; x <= 120; ++x)
      if (qAlpha(img.pixel(x, 30)) > 0) sum += x, ++n;
    return n ? sum / n : -1.0;
  };
  EXPECT_NEAR(shaftX(grid), 99.5, 1.0);
  const double dx = 70 * std::tan(std::abs(conv));
  ASSERT_GE(dx, 3);
  EXPECT_NEAR(std::abs(shaftX(astro) - 99.5), dx, 1.5);
}

TEST(Decorations, LocationMark) {
  QImage img = NewImage(200, 200);
  auto c = MakeRef<TMapCanvasGdi>(img);
  SetUnitProjection(c->Projection().get());
  DrawLocationMark(c.get(), TMapCoordF{0, 0}, TMapSize{40, muMeter}, 0, 0, 0xFF0000FF, true);
  EXPECT_EQ(DifferentPixels(img, NewImage(200, 200)), 0) << "a null point draws nothing";
  const TMapCoordF p = At(img, 100, 100) + TMapCoordF{0.5, 0.5};
  DrawLocationMark(c.get(), p, TMapSize{40, muMeter}, 0, 0, 0xFF0000FF, true);
  c.reset();
  EXPECT_EQ(img.pixel(100, 100), 0xFF0000FFu) << "the centre dot is opaque";
  const QRgb ring = img.pixel(100, 87);  // inside r = 20, outside r/2 = 10
  EXPECT_EQ(qBlue(ring) > 0 && qAlpha(ring) < 255 && qAlpha(ring) > 0, true) << "half alpha";
  EXPECT_EQ(qAlpha(img.pixel(100, 60)), 0);
}

TEST(Decorations, LocationPinPointsAlongHeading) {
  QImage img = NewImage(200, 200);
  auto c = MakeRef<TMapCanvasGdi>(img);
  SetUnitProjection(c->Projection().get());
  const TMapCoordF p = At(img, 100, 100) + TMapCoordF{0.5, 0.5};
  // Heading 0 points along map +X (down on the screen): the pin's tip is 1.5 r away.
  DrawLocationMark(c.get(), p, TMapSize{40, muMeter}, 0, 250, 0xFF00FF00, false);
  c.reset();
  EXPECT_GT(qAlpha(img.pixel(100, 127)), 0) << "the tip at 1.5 r = 30 px";
  EXPECT_EQ(qAlpha(img.pixel(100, 134)), 0);
  EXPECT_GT(qAlpha(img.pixel(100, 82)), 0) << "the round back at r";
  EXPECT_EQ(qAlpha(img.pixel(100, 76)), 0);
}

TEST(CanvasVcl, CopiesOnlyWhenDestroyedAndKeepsBackgroundOpacity) {
  QImage dialog(60, 40, QImage::Format_ARGB32_Premultiplied);
  dialog.fill(0xFF00FF00);
  {
    QPainter painter(&dialog);
    painter.setBrush(QColor(0, 0, 255));
    {
      auto canvas = MakeRef<TMapCanvasVcl>(&painter, QRect(10, 10, 30, 20), 1000, 255);
      // Centred on the symbol origin: the origin lands in the middle of the rectangle.
      const QPoint o = canvas->Projection()->TransformR2W(SymbolOrigin);
      EXPECT_NEAR(o.x(), 14.5, 0.5);
      EXPECT_NEAR(o.y(), 9.5, 0.5);
      canvas->GetPen()->SetColor(0xFFFF0000);
      canvas->DrawLine(SymbolOrigin, TMapCoordF{SymbolOrigin.Y + 1, SymbolOrigin.X});
      EXPECT_EQ(dialog.pixel(25, 20), 0xFF00FF00u) << "nothing reaches the dialog before the end";
    }
    {
      auto canvas = MakeRef<TMapCanvasVcl>(&painter, QRect(45, 0, 10, 10), 1000, 0);
    }
  }
  EXPECT_EQ(dialog.pixel(12, 12), 0xFF0000FFu) << "the opaque background of the brush colour";
  EXPECT_EQ(dialog.pixel(47, 3), 0xFF00FF00u) << "a transparent background shows the dialog";
}

TEST(CanvasVcl, NumberedSamples) {
  auto item = [](int width, auto draw) {
    QImage img(width, 18, QImage::Format_ARGB32_Premultiplied);
    img.fill(0xFF808080);
    QPainter painter(&img);
    painter.setBrush(QColor(255, 255, 255));
    painter.setPen(QColor(0, 0, 0));
    draw(painter, QRect(0, 0, width, 18));
    return img;
  };
  auto inkRight = [](const QImage& img, int from) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = from; x < img.width(); ++x)
        if (img.pixel(x, y) != 0xFFFFFFFFu) ++n;
    return n;
  };
  // Narrower than 26 pixels: only the number.
  QImage narrow = item(25, [](QPainter& p, QRect r) { DrawDashStyleSample(p, r, dsDash); });
  EXPECT_EQ(inkRight(narrow, 20), 0);
  // A solid dash-style sample: a line 1.8 pt wide across the middle, beside the number.
  QImage solid = item(120, [](QPainter& p, QRect r) { DrawDashStyleSample(p, r, dsSolid); });
  EXPECT_EQ(solid.pixel(80, 8), 0xFF000000u);
  EXPECT_EQ(solid.pixel(80, 2), 0xFFFFFFFFu);
  // A dashed one has gaps along the same row.
  QImage dashed = item(120, [](QPainter& p, QRect r) { DrawDashStyleSample(p, r, dsDash); });
  int gaps = 0;
  for (int x = 22; x < 118; ++x) gaps += dashed.pixel(x, 8) == 0xFFFFFFFFu;
  EXPECT_GT(gaps, 5);
  // A cap sample: the translucent line and the opaque capped end piece.
  QImage cap = item(120, [](QPainter& p, QRect r) { DrawLineCapSample(p, r, lcFillArrow, false); });
  // Map Y grows to the left, so the end of the line (Y w - 6) and its cap lie near the number.
  EXPECT_EQ(cap.pixel(20 + 7, 9), 0xFF000000u);
  const QRgb translucent = cap.pixel(50, 8);
  EXPECT_TRUE(qRed(translucent) > 100 && qRed(translucent) < 255);
}

TEST(CanvasVcl, DisplaySample) {
  TPalette palette;
  BasicPalette(palette);
  auto draw = [&](QRect r, const TDisplaySampleAttr& a, bool asArea) {
    QImage img(40, 20, QImage::Format_ARGB32_Premultiplied);
    img.fill(0xFF808080);
    QPainter painter(&img);
    painter.setBrush(QColor(255, 255, 255));
    DrawDisplaySample(painter, r, a, asArea, palette);
    return img;
  };
  TDisplaySampleAttr a;
  a.LineWidth = TMapSize{2, muPixel};
  a.LineColor = 9999;  // beyond the palette: the error colour
  QImage line = draw(QRect(0, 0, 40, 20), a, false);
  EXPECT_EQ(line.pixel(20, 10), 0xFFFF0000u);
  EXPECT_EQ(line.pixel(20, 2), 0xFFFFFFFFu);
  QImage empty = draw(QRect(0, 0, 0, 20), a, false);
  EXPECT_EQ(empty.pixel(0, 10), 0xFF808080u) << "a zero-width rectangle paints nothing";
  a.FillingUse = true;
  a.FillingFgColor = 9999;
  a.LineWidth = TMapSize{0, muPixel};
  QImage area = draw(QRect(0, 0, 40, 20), a, true);
  EXPECT_EQ(area.pixel(20, 5), 0xFFFF0000u);
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

// The convergence that turns the astronomical north arrow against PROJ's own (proj -V on the
// Krovak projection of the Bessel ellipsoid), over a grid of positions across the country.
TEST(Decorations, NorthArrowConvergenceAgreesWithProj) {
  struct TPos {
    double Lat, Lon;
  };
  std::vector<TPos> pos;
  for (double lat = 48.6; lat <= 51.05; lat += 0.35)
    for (double lon = 12.1; lon <= 18.9; lon += 0.85) pos.push_back({lat, lon});
  QString input;
  for (const auto& p : pos) input += QString("%1 %2\n").arg(p.Lon, 0, 'f', 6).arg(p.Lat, 0, 'f', 6);
  QProcess proj;
  proj.start("proj", {"-V", "+proj=krovak", "+lat_0=49.5", "+lon_0=24.83333333333333",
                      "+alpha=30.28813972222222", "+k=0.9999", "+x_0=0", "+y_0=0", "+ellps=bessel",
                      "+units=m", "+no_defs"});
  if (!proj.waitForStarted(5000)) GTEST_SKIP() << "proj is not installed";
  proj.write(input.toUtf8());
  proj.closeWriteChannel();
  ASSERT_TRUE(proj.waitForFinished(20000));
  const QStringList lines = QString::fromUtf8(proj.readAllStandardOutput()).split('\n');
  std::vector<double> theirs, easting;
  const QRegularExpression conv(R"(Convergence\s*:.*\[\s*([-0-9.eE+]+)\s*\])");
  const QRegularExpression east(R"(Easting \(x\):\s*([-0-9.]+))");
  for (const QString& l : lines) {
    if (auto m = conv.match(l); m.hasMatch()) theirs.push_back(m.captured(1).toDouble());
    if (auto m = east.match(l); m.hasMatch()) easting.push_back(m.captured(1).toDouble());
  }
  ASSERT_EQ(theirs.size(), pos.size());
  double worst = 0;
  for (std::size_t i = 0; i < pos.size(); ++i) {
    TMapCoordF grid;
    ASSERT_TRUE(BesselToJTSK(pos[i].Lat, pos[i].Lon, grid));
    EXPECT_NEAR(grid.Y, -easting[i], 0.01) << "the same grid point as PROJ's";
    const double ours = MeridianConvergence(grid) * 180 / M_PI;
    // Grid north turned onto true north: PROJ counts the angle the other way round.
    worst = std::max(worst, std::abs(ours + theirs[i]));
  }
  std::printf("largest difference of the meridian convergence against proj -V: %.3g degrees\n", worst);
  RecordProperty("convergence_max_diff_deg", std::to_string(worst));
  // The convergence is the system's own two-term approximation of the grid; over the territory it
  // stays within a few hundredths of a degree of the exact one (0.021° at the far corners).
  EXPECT_LT(worst, 0.03);
}

}  // namespace
}  // namespace korvi
