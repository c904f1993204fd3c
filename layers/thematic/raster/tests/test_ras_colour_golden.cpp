// The raster images' colour settings against golden pictures made by ImageMagick alone from the
// settings' definition (tests/data/colour/make.sh): the colour transform of a tile's picture, and
// a tile drawn by the layer with those settings, sampled at the picture's pixels (the drawing
// resamples the picture: each pixel within the golden values around it).

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "cmake/ProgramPaths.h"
#include "layers/thematic/raster/tests/RasTestKit.h"
#include "mapview/T_MapCanvasWindow.h"

namespace korvi {
namespace {

struct TGoldenCase {
  const char* Name;
  int Brightness, Contrast;
  float Gamma;
  std::uint32_t Colour;  // 0: one colour off
};

const TGoldenCase GoldenCases[] = {
    {"brightness30", 30, 0, 1.0f, 0},
    {"brightness-40", -40, 0, 1.0f, 0},
    {"brightness100", 100, 0, 1.0f, 0},
    {"contrast50", 0, 50, 1.0f, 0},
    {"contrast-60", 0, -60, 1.0f, 0},
    {"gamma2.2", 0, 0, 2.2f, 0},
    {"gamma0.5", 0, 0, 0.5f, 0},
    {"brightness20-contrast30-gamma1.6", 20, 30, 1.6f, 0},
    {"colour402000", 0, 0, 1.0f, 0xFF402000u},
    {"colour2050c0-brightness-20-gamma1.5", -20, 0, 1.5f, 0xFF2050C0u},
};

TRasFileCfgRec CfgOf(const TGoldenCase& C) {
  TRasFileCfgRec r;
  r.Brightness = static_cast<std::int16_t>(C.Brightness);
  r.Contrast = static_cast<std::int16_t>(C.Contrast);
  r.Gamma = C.Gamma;
  r.MonochromeUse = C.Colour != 0;
  if (C.Colour) r.MonochromeColor = C.Colour;
  return r;
}

QImage Golden(const std::string& Name) {
  return QImage(QString::fromStdString(std::string(KORVI_TEST_DATA) + "/colour/" + Name + ".png"))
      .convertToFormat(QImage::Format_ARGB32);
}

int ChannelDiff(QRgb A, QRgb B) {
  return std::max({std::abs(qRed(A) - qRed(B)), std::abs(qGreen(A) - qGreen(B)), std::abs(qBlue(A) - qBlue(B))});
}

TEST(RasColourGolden, TheTransformOfATilesPictureMeetsTheGoldenPictures) {
  const QImage source = Golden("source");
  ASSERT_FALSE(source.isNull()) << KORVI_TEST_DATA;
  // Neutral settings leave the picture as it is.
  EXPECT_EQ(RasColourImage(source, TRasFileCfgRec{}), source);
  for (const TGoldenCase& c : GoldenCases) {
    const QImage golden = Golden(c.Name);
    ASSERT_EQ(golden.size(), source.size()) << c.Name;
    const QImage got = RasColourImage(source, CfgOf(c)).convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int y = 0; y < got.height(); ++y)
      for (int x = 0; x < got.width(); ++x) {
        worst = std::max(worst, ChannelDiff(got.pixel(x, y), golden.pixel(x, y)));
        ASSERT_EQ(qAlpha(got.pixel(x, y)), 255) << c.Name;
      }
    // ImageMagick computes in 16 bits a channel: a level of rounding apart.
    EXPECT_LE(worst, 1) << c.Name;
  }
}

class RasColourDrawn : public rastest::RasFixture {};

TEST_F(RasColourDrawn, ATileDrawnWithColourSettingsMeetsTheGoldenPictures) {
  // The source as the one tile of a level of 1 m a pixel, drawn at 0.5 m a screen pixel: each
  // pixel of the picture covers some four screen pixels, whose middle shows it unblended.
  const QImage source = Golden("source");
  ASSERT_FALSE(source.isNull());
  Ref<IRasFile> f = NewPyramid("RasGold", {{0, 1, 64}}, TMapRectF{{1024, 512}, {1088, 576}, 0});
  ASSERT_TRUE(f);
  TRasFileRec tile;
  tile.Y = 1024;  // tiles are keyed by multiples of their size
  tile.X = 512;
  tile.Tile = rastest::PngBytes(source);
  ASSERT_TRUE(f->WriteTile(tile));
  f = nullptr;
  Ref<TLayerRAS> layer = TLayerRAS::CreateWithCfg();
  Ref<TLayerRasCfg> cfg = layer->Cfg();
  cfg->SetDatabaseName("DATA");
  cfg->FileAdd(true, "RasGold", "");
  cfg->SetDraw(0, true);
  for (const TGoldenCase& c : GoldenCases) {
    cfg->GetFileCfg(0)->SetCfg(CfgOf(c));
    QImage map(160, 160, QImage::Format_ARGB32);
    map.fill(0xFFFFFFFF);
    QImage ident(160, 160, QImage::Format_ARGB32);
    ident.fill(0xFF000000);
    Ref<TMapCanvasWindow> canvas =
        MakeRef<TMapCanvasWindow>(TTargetID{twPaint, 0}, map, ident, [](const TSnapInfo&) { return 1; });
    canvas->Projection()->SetProjection(96, TMapCoordF{1056.5, 544.5}, 0.5 / 0.0254 * 96, 0);
    ASSERT_EQ(layer->Draw(twPaint, 0, canvas), lrOK) << c.Name;
    canvas->Flush();
    ASSERT_TRUE(Paint->Report.empty()) << c.Name << ": " << Paint->Report.front();
    const QImage golden = Golden(c.Name);
    // The picture's top left corner lies at the tile's largest Y and smallest X, stretched over
    // its tile and one pixel more (65 m for 64 pixels).
    const double step = 65.0 / 64;
    int over = 0;
    for (int j = 2; j < 62; ++j)
      for (int i = 2; i < 62; ++i) {
        // The screen pixel nearest to the picture pixel's middle samples the picture within
        // a pixel of it: each channel lies within the golden picture's own values around it.
        const QPoint p = canvas->Projection()->TransformR2W(TMapCoordF{1089 - (i + 0.5) * step, 512 + (j + 0.5) * step});
        const QRgb got = map.pixel(p);
        for (int channel = 0; channel < 3; ++channel) {
          const auto of = [channel](QRgb C) { return channel == 0 ? qRed(C) : channel == 1 ? qGreen(C) : qBlue(C); };
          int lo = 255, hi = 0;
          for (int dj = -1; dj <= 1; ++dj)
            for (int di = -1; di <= 1; ++di) {
              lo = std::min(lo, of(golden.pixel(i + di, j + dj)));
              hi = std::max(hi, of(golden.pixel(i + di, j + dj)));
            }
          if (of(got) < lo - 2 || of(got) > hi + 2) ++over;
        }
      }
    EXPECT_EQ(over, 0) << c.Name;
  }
}

}  // namespace
}  // namespace korvi
