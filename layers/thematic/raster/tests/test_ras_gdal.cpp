// The layer's drawing of a pyramid cut from a GeoTIFF by GDAL against GDAL's own rendering of the
// same views ("gdal_translate -projwin ... -outsize"), compared by ImageMagick's RMSE: at scales
// that pick each level, at one finer than the finest level, with views that cut tiles at their
// edges and with a tile clipped to half its square (the reference whitened there by the test).
// The budget is an RMSE of 3 % of the full scale. Measured: 0.2 % to 0.5 % where the view shows the
// finest level or one between levels, 1.6 % and 2.5 % where a coarser level is drawn (its pixels
// resampled a second time); a view three pixels off is several times worse (the second test).

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "layers/thematic/raster/tests/RasPyramidKit.h"
#include "layers/thematic/raster/tests/RasTestKit.h"
#include "mapview/T_MapCanvasWindow.h"

namespace korvi {
namespace {

using namespace rastest;

constexpr double RmseBudget = 0.03;

// A picture of 1024 by 1024 pixels: slow waves in each channel along different axes (so that a
// mirrored or turned drawing shows) and two solid blocks (so that a shift shows at their edges).
QImage SourcePixels() {
  QImage img(1024, 1024, QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const int r = static_cast<int>(128 + 100 * std::sin(x / 97.0));
      const int g = static_cast<int>(128 + 100 * std::cos(y / 131.0));
      const int b = static_cast<int>(128 + 90 * std::sin((x + 2 * y) / 173.0));
      img.setPixel(x, y, qRgb(r, g, b));
    }
  QPainter p(&img);
  p.fillRect(QRect(600, 200, 180, 120), QColor(20, 20, 20));
  p.fillRect(QRect(150, 650, 90, 260), QColor(240, 240, 40));
  return img;
}

double Rmse(const std::string& A, const std::string& B) {
  FILE* p = ::popen(("compare -metric RMSE " + Quoted(A) + " " + Quoted(B) + " null: 2>&1").c_str(), "r");
  if (!p) return 1;
  char buf[256] = {};
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, p);
  ::pclose(p);
  const std::string said(buf, n);
  const std::size_t open = said.find('(');
  return open == std::string::npos ? 1 : std::atof(said.c_str() + open + 1);
}

class RasGdal : public RasFixture {
protected:
  void SetUp() override {
    RasFixture::SetUp();
    if (!GdalToolsPresent() || !HaveTool("compare")) GTEST_SKIP() << "GDAL's tools or ImageMagick are missing";
    Work = (std::filesystem::temp_directory_path() / ("korvi_ras_gdal_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(Work);
    // The source at 0.5 m a pixel over Y 740352..740864 and X 1040384..1040896, whose corners lie on
    // the tiles of every level.
    const std::string png = Work + "/source.png";
    ASSERT_TRUE(SourcePixels().save(QString::fromStdString(png)));
    Tif = Work + "/source.tif";
    ASSERT_TRUE(RunQuiet("gdal_translate -q -of GTiff -a_srs EPSG:5514 -a_ullr -740864 -1040384 -740352 -1040896 " +
                         Quoted(png) + " " + Quoted(Tif)));
    TPyramid pyramid;
    ASSERT_TRUE(CutPyramid(Tif, Work, {{0, 0.5, 128}, {1, 1.0, 256}, {2, 2.0, 512}}, pyramid));
    EXPECT_EQ(pyramid.Tiles.size(), 16u + 4u + 1u);
    // One tile of the finest level is clipped to the half of smaller X.
    for (TRasFileRec& t : pyramid.Tiles)
      if (t.Level == 0 && t.Y == 740608 && t.X == 1040512) {
        t.Clip = true;
        t.Clipes = WriteRasClipes({{{740608, 1040512}, {740736, 1040512}, {740736, 1040576}, {740608, 1040576}}});
      }
    TJivError e;
    Ref<IRasFile> f = TRasFile::Open(TJivFullName::Make("DATA", "Orto", ""), e, true);
    ASSERT_TRUE(f) << e.ToString();
    ASSERT_TRUE(LoadPyramid(f, pyramid));
    f = nullptr;
    Layer = TLayerRAS::CreateWithCfg();
    Layer->Cfg()->SetDatabaseName("DATA");
    Layer->Cfg()->FileAdd(true, "Orto", "");
    Layer->Cfg()->SetDraw(0, true);
  }
  void TearDown() override {
    Layer = nullptr;
    if (!Work.empty() && !std::getenv("KORVI_RAS_KEEP")) std::filesystem::remove_all(Work);
    RasFixture::TearDown();
  }

  // The view of W by H pixels of Q metres around the centre, drawn by the layer and by GDAL; the
  // RMSE between them. Where the view shows the finest level (Clipped), the clipped half-tile is
  // whitened in GDAL's picture, and the clip's border, which two painters round differently by a
  // pixel, in both.
  double Compare(const std::string& Name, const TMapCoordF& C, double Q, int W, int H, bool Clipped) {
    QImage map(W, H, QImage::Format_ARGB32);
    map.fill(0xFFFFFFFF);
    QImage ident(W, H, QImage::Format_ARGB32);
    ident.fill(0xFF000000);
    Ref<TMapCanvasWindow> canvas =
        MakeRef<TMapCanvasWindow>(TTargetID{twPaint, 0}, map, ident, [](const TSnapInfo&) { return 1; });
    canvas->Projection()->SetProjection(96, C, Q / 0.0254 * 96, 0);
    EXPECT_EQ(Layer->Draw(twPaint, 0, canvas), lrOK);
    canvas->Flush();
    EXPECT_TRUE(Paint->Report.empty());
    const std::string ours = Work + "/" + Name + "-ours.png", ref = Work + "/" + Name + "-gdal.png";
    QPolygonF hidden;
    for (const TMapCoordF& m : TDynCoordFArray{{740608, 1040576}, {740736, 1040576}, {740736, 1040640}, {740608, 1040640}})
      hidden << canvas->Projection()->TransformR2WF(m);
    const auto whiten = [&](QImage& Img, bool Inside) {
      if (!Clipped) return;
      QPainter p(&Img);
      p.setPen(QPen(Qt::white, 4));
      p.setBrush(Inside ? QBrush(Qt::white) : QBrush(Qt::NoBrush));
      p.drawPolygon(hidden);
    };
    // A copy: the canvas still paints on its picture.
    QImage drawn = map.convertToFormat(QImage::Format_RGB32);
    whiten(drawn, false);
    EXPECT_TRUE(drawn.save(QString::fromStdString(ours)));
    char win[256];
    std::snprintf(win, sizeof win, "-projwin %.4f %.4f %.4f %.4f -outsize %d %d", -(C.Y + W / 2.0 * Q), -(C.X - H / 2.0 * Q),
                  -(C.Y - W / 2.0 * Q), -(C.X + H / 2.0 * Q), W, H);
    EXPECT_TRUE(RunQuiet("gdal_translate -q -of PNG -r bilinear " + std::string(win) + " " + Quoted(Tif) + " " + Quoted(ref)));
    QImage gdal(QString::fromStdString(ref));
    EXPECT_FALSE(gdal.isNull());
    // The clip leaves the half of larger X of its tile unpainted.
    gdal = gdal.convertToFormat(QImage::Format_RGB32);
    whiten(gdal, true);
    EXPECT_TRUE(gdal.save(QString::fromStdString(ref)));
    return Rmse(ours, ref);
  }

  std::string Work, Tif;
  Ref<TLayerRAS> Layer;
};

TEST_F(RasGdal, ViewsDrawnFromThePyramidMatchGdalsRenderingOfTheSource) {
  const struct {
    const char* Name;
    TMapCoordF Centre;
    double Q;
    int W, H;
    bool Clipped;
  } views[] = {
      {"finest-level", {740652, 1040584}, 0.5, 300, 200, true},      // the clipped tile inside
      {"middle-level", {740602, 1040644}, 1.0, 320, 240, false},      // tiles cut at every edge
      {"coarsest-level", {740608, 1040640}, 2.5, 180, 180, false},    // the one tile of level 2
      {"finer-than-finest", {740483, 1040761}, 0.3, 240, 160, true}, // a part of four tiles, enlarged
      {"between-levels", {740552, 1040684}, 0.7, 300, 300, false},
  };
  for (const auto& v : views) {
    const double rmse = Compare(v.Name, v.Centre, v.Q, v.W, v.H, v.Clipped);
    EXPECT_LT(rmse, RmseBudget) << v.Name;
    std::printf("%s: RMSE %.4f\n", v.Name, rmse);
  }
}

TEST_F(RasGdal, TheComparisonSeesADrawingShiftedByThreePixels) {
  // The comparison itself must see a fault: the layer's view against GDAL's of a point 3 pixels
  // away.
  const TMapCoordF c{740602, 1040644};
  const double own = Compare("own", c, 1.0, 200, 200, false);
  std::filesystem::rename(Work + "/own-ours.png", Work + "/kept.png");
  Compare("shifted", TMapCoordF{c.Y + 3, c.X}, 1.0, 200, 200, false);
  const double shifted = Rmse(Work + "/kept.png", Work + "/shifted-gdal.png");
  EXPECT_LT(own, RmseBudget);
  EXPECT_GT(shifted, own * 2);
}

}  // namespace
}  // namespace korvi
