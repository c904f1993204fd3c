// The raster layer: the level it draws at a pixel size, the images' order per window, its
// settings under the layer's section, the display tree's branch, and what a drawing pass puts on
// the map: tiles of the chosen level with each image's colour settings against colours the test
// computes itself, clipped tiles, and images that cannot be read.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "config/T_ldItem.h"
#include "config/T_MapCfgStorage.h"
#include "layers/thematic/raster/tests/RasTestKit.h"
#include "mapview/T_MapCanvasWindow.h"

namespace korvi {
namespace {

using rastest::RasFixture;
using rastest::SolidPng;

TEST(RasLevelChoice, TheCoarsestLevelStillFinerThanThePixelTimesTheFactor) {
  const TRasLevels levels{{0, 0.1, 100}, {1, 0.2, 200}, {2, 0.4, 400}, {3, 0.8, 800}};
  const struct {
    double Pixel;
    TRasQuality Quality;
    int Level;
  } cases[] = {
      {0.3, rqNormal, 2},  // threshold 0.45
      {0.3, rqHigh, 1},    // threshold 0.3: 0.2 only
      {0.3, rqFast, 2},    // threshold 0.6
      {0.05, rqNormal, 0}, // nothing beyond the first is fine enough
      {0.41, rqHigh, 2},
      {5.0, rqNormal, 3},
      {0.2, rqHigh, 0},    // strictly smaller: 0.2 is not below 0.2
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseRasLevel(levels, c.Pixel, RasQualityFactor(c.Quality)), c.Level)
        << c.Pixel << " m, quality " << static_cast<int>(c.Quality);
  EXPECT_EQ(ChooseRasLevel({}, 1, 1.5), -1);
  // A single level is drawn at every pixel size.
  EXPECT_EQ(ChooseRasLevel({{0, 10, 1000}}, 0.01, 1.0), 0);
}

class LayerRas : public RasFixture {
protected:
  void SetUp() override {
    RasFixture::SetUp();
    Layer = TLayerRAS::CreateWithCfg();
    Layer->Cfg()->SetDatabaseName("DATA");
  }
  void TearDown() override {
    Layer = nullptr;
    RasFixture::TearDown();
  }

  // One level of 100 m tiles of 10 px (10 m a pixel) over Y 1000..1300, X 500..700.
  void SolidImage(const std::string& Table, QRgb Color) {
    Ref<IRasFile> f = NewPyramid(Table, {{0, 10, 100}}, TMapRectF{{1000, 500}, {1300, 700}, 0});
    ASSERT_TRUE(f);
    for (std::int32_t y : {1000, 1100, 1200})
      for (std::int32_t x : {500, 600}) {
        TRasFileRec t;
        t.Y = y;
        t.X = x;
        t.Tile = SolidPng(Color, 10);
        ASSERT_TRUE(f->WriteTile(t));
      }
  }

  // A view of 200 by 200 pixels of 2 m each around (1150, 600) in window 0.
  TReadResult DrawView(int WinID = 0) {
    Map = QImage(200, 200, QImage::Format_ARGB32);
    Map.fill(0xFFFFFFFF);
    QImage ident(200, 200, QImage::Format_ARGB32);
    ident.fill(0xFF000000);
    Ref<TMapCanvasWindow> canvas = MakeRef<TMapCanvasWindow>(TTargetID{twPaint, static_cast<std::uint8_t>(WinID)}, Map,
                                                             ident, [](const TSnapInfo&) { return 1; });
    canvas->Projection()->SetProjection(96, TMapCoordF{1150, 600}, 2.0 / 0.0254 * 96, 0);
    Projection = canvas->Projection();
    const TReadResult r = Layer->Draw(twPaint, WinID, canvas);
    canvas->Flush();
    return r;
  }
  // The drawn pixel at a map point.
  QRgb At(double Y, double X) {
    const QPoint p = Projection->TransformR2W(TMapCoordF{Y, X});
    return Map.pixel(p);
  }

  Ref<TLayerRAS> Layer;
  QImage Map;
  Ref<IMapProjection> Projection;
};

TEST_F(LayerRas, TheWindowOrderOfTheImages) {
  Ref<TLayerRasCfg> cfg = Layer->Cfg();
  for (const char* t : {"A", "B", "C", "D"}) cfg->FileAdd(true, t, "");
  cfg->SetFileUse(3, false);
  const struct {
    std::vector<int> Stored;
    std::vector<int> Order;
  } cases[] = {
      {{2, 0}, {2, 0, 1}},
      {{}, {0, 1, 2}},
      {{7, -1, 1, 1, 3}, {1, 0, 2}},  // out of range, repeated and unused entries are skipped
      {{2, 1, 0}, {2, 1, 0}},
  };
  for (const auto& c : cases) {
    cfg->PutWindowFileOrder(1, c.Stored);
    EXPECT_EQ(cfg->GetWindowFileOrder(1), c.Order);
  }
  EXPECT_EQ(cfg->GetWindowFileOrder(0), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(cfg->GetFileIndex("c"), 2) << "table names compare without the case";
  cfg->FileDelete("b");
  EXPECT_EQ(cfg->FileCount(), 3);
  EXPECT_EQ(cfg->GetFileIndex("C"), 1);
  EXPECT_EQ(cfg->GetFileCfg(-1), nullptr);
  EXPECT_EQ(cfg->GetFileReadCache(-1), nullptr);
  cfg->FileDelete("nothing");
  EXPECT_EQ(cfg->FileCount(), 3);
}

TEST_F(LayerRas, SettingsUnderTheLayersSectionAndTheImageOfTheApplication) {
  Ref<TLayerRasCfg> cfg = Layer->Cfg();
  Ref<IMapCfgStore> store = NewMapCfgStorage();
  // A new user without images gets the application's "RasData" when that table exists.
  cfg->LoadConfiguration(*store, "Layers\\RAS");
  EXPECT_EQ(cfg->FileCount(), 0);
  SolidImage("RasData", 0xFF808080);
  cfg->LoadConfiguration(*store, "Layers\\RAS");
  ASSERT_EQ(cfg->FileCount(), 1);
  EXPECT_TRUE(cfg->GetFileUse(0));
  EXPECT_FALSE(cfg->GetDraw(0)) << "the layer draws nothing until switched on";

  cfg->FileAdd(false, "Orto2020", "tajné");
  cfg->SetDraw(2, true);
  cfg->SetQuality(rqHigh);
  cfg->SetScaleRange(TMapScaleRange{500, 0});
  cfg->PutWindowFileOrder(3, {1, 0});
  TRasFileCfgRec rec = cfg->GetFileCfg(1)->Cfg();
  rec.Brightness = -30;
  rec.Contrast = 40;
  rec.Gamma = 2.5f;
  rec.Opacity = 128;
  rec.MonochromeUse = true;
  rec.MonochromeColor = 0xFF3366CCu;
  rec.Draw[1] = false;
  cfg->GetFileCfg(1)->SetCfg(rec);
  cfg->SaveConfiguration(*store, "Layers\\RAS");
  // The password is kept enciphered, never in clear.
  EXPECT_FALSE(store->KeyExists("Layers\\RAS\\File-Orto2020", "Password"));
  const std::string stored = store->ReadString("Layers\\RAS\\File-Orto2020", "BPassword", "");
  EXPECT_FALSE(stored.empty());
  EXPECT_EQ(stored.find("tajn"), std::string::npos);
  EXPECT_EQ(store->ReadInt64("Layers\\RAS\\File-Orto2020", "MonochromeColor", 0), 0xFF3366CCll);

  Ref<TLayerRAS> other = TLayerRAS::CreateWithCfg();
  Ref<TLayerRasCfg> back = other->Cfg();
  back->SetDatabaseName("DATA");
  back->LoadConfiguration(*store, "Layers\\RAS");
  ASSERT_EQ(back->FileCount(), 2);
  const int orto = back->GetFileIndex("Orto2020");
  ASSERT_GE(orto, 0);
  EXPECT_FALSE(back->GetFileUse(orto));
  EXPECT_EQ(back->FilePassword("orto2020"), "tajné");
  EXPECT_TRUE(back->GetDraw(2));
  EXPECT_FALSE(back->GetDraw(0));
  EXPECT_EQ(back->Quality(), rqHigh);
  EXPECT_EQ(back->ScaleRange().Min, 500);
  const TRasFileCfgRec r = back->GetFileCfg(orto)->Cfg();
  EXPECT_EQ(r.Brightness, -30);
  EXPECT_EQ(r.Contrast, 40);
  EXPECT_FLOAT_EQ(r.Gamma, 2.5f);
  EXPECT_EQ(r.Opacity, 128);
  EXPECT_TRUE(r.MonochromeUse);
  EXPECT_EQ(r.MonochromeColor, 0xFF3366CCu);
  EXPECT_FALSE(r.Draw[1]);
  EXPECT_TRUE(r.Draw[0]);
  EXPECT_FALSE(back->GetIdent(0)) << "pictures identify nothing";

  // A detached image does not come back from the same store; a password in clear of older
  // settings is read and then kept enciphered.
  back->FileDelete("Orto2020");
  store->WriteString("Layers\\RAS\\File-Stary", "Password", "staré");
  store->WriteBoolean("Layers\\RAS\\File-Stary", "Use", true);
  Ref<TLayerRasCfg> third = MakeRef<TLayerRasCfg>();
  third->SetDatabaseName("DATA");
  third->LoadConfiguration(*store, "Layers\\RAS");
  ASSERT_EQ(third->FileCount(), 3);
  EXPECT_EQ(third->FilePassword("Stary"), "staré");
  back->LoadConfiguration(*store, "Layers\\RAS");
  back->FileDelete("Orto2020");
  back->SaveConfiguration(*store, "Layers\\RAS");
  EXPECT_FALSE(store->ExistsSection("Layers\\RAS\\File-Orto2020"));
  EXPECT_FALSE(store->KeyExists("Layers\\RAS\\File-Stary", "Password"));
  third->LoadConfiguration(*store, "Layers\\RAS");
  EXPECT_EQ(third->FileCount(), 2);
  EXPECT_FALSE(third->FileExists("Orto2020"));
  EXPECT_EQ(third->FilePassword("Stary"), "staré");
}

TEST_F(LayerRas, TheDisplayTreeShowsTheUsedImagesAndSwitchesThem) {
  Ref<TLayerRasCfg> cfg = Layer->Cfg();
  cfg->FileAdd(true, "A", "");
  cfg->FileAdd(false, "B", "");
  cfg->FileAdd(true, "C", "");
  Ref<IldItem> root = TldItem::CreateRoot();
  cfg->WDADefine(root);
  ASSERT_EQ(root->ItemCount(), 1);
  Ref<IldItem> layer = root->Items(0);
  EXPECT_EQ(layer->Text(), "Rastrové snímky");
  EXPECT_EQ(layer->CfgFrame(), "Layers\\RAS");
  ASSERT_EQ(layer->ItemCount(), 2) << "unused images are not shown";
  Ref<IldItem> c = layer->Items(1);
  EXPECT_EQ(c->Text(), "C");
  EXPECT_EQ(c->CfgFrame(), "Layers\\RAS\\file-C");
  EXPECT_EQ(cfg->WdaFileIndex(c.get()), 2);
  EXPECT_EQ(cfg->WdaFileIndex(layer.get()), -1);
  cfg->WDASaveValue(atDraw, layer.get(), 1, true);
  EXPECT_TRUE(cfg->GetDraw(1));
  EXPECT_TRUE(cfg->WDALoadValue(atDraw, c.get(), 1));
  cfg->WDASaveValue(atDraw, c.get(), 1, false);
  EXPECT_FALSE(cfg->GetFileCfg(2)->GetDraw(1));
  EXPECT_FALSE(cfg->WDALoadValue(atIdent, layer.get(), 1));
  // The order of the branch is the window's order of the images.
  cfg->WDASaveOrder(layer.get(), 3, TWdaOrder{TVariant(std::string("C")), TVariant(std::string("A"))});
  EXPECT_EQ(cfg->GetWindowFileOrder(3), (std::vector<int>{2, 0}));
  const TWdaOrder o = cfg->WDALoadOrder(layer.get(), 3);
  ASSERT_EQ(o.size(), 2u);
  EXPECT_EQ(VarToStr(o[0]), "C");
}

TEST_F(LayerRas, TilesAreDrawnOnlyWhereTheSwitchesAndScaleRangesAdmit) {
  SolidImage("RasRed", 0xFFFF0000);
  Ref<TLayerRasCfg> cfg = Layer->Cfg();
  cfg->FileAdd(true, "RasRed", "");
  EXPECT_EQ(DrawView(), lrOK);
  EXPECT_EQ(At(1150, 600), 0xFFFFFFFFu) << "the layer's switch is off by default";
  cfg->SetDraw(0, true);
  EXPECT_EQ(DrawView(), lrOK);
  EXPECT_EQ(At(1150, 600), 0xFFFF0000u);
  EXPECT_EQ(At(1010, 510), 0xFFFF0000u);
  EXPECT_EQ(At(1290, 690), 0xFFFF0000u);
  EXPECT_EQ(At(1150, 720), 0xFFFFFFFFu) << "beyond the image";
  // The view is at 1:7559: an image's range with a maximum below it hides the image, a range
  // with maximum 0 has no upper limit.
  TRasFileCfgRec rec = cfg->GetFileCfg(0)->Cfg();
  rec.ScaleRange = TMapScaleRange{100, 5000};
  cfg->GetFileCfg(0)->SetCfg(rec);
  DrawView();
  EXPECT_EQ(At(1150, 600), 0xFFFFFFFFu);
  rec.ScaleRange = TMapScaleRange{7000, 0};
  cfg->GetFileCfg(0)->SetCfg(rec);
  DrawView();
  EXPECT_EQ(At(1150, 600), 0xFFFF0000u);
  cfg->GetFileCfg(0)->SetDraw(0, false);
  DrawView();
  EXPECT_EQ(At(1150, 600), 0xFFFFFFFFu);
  EXPECT_TRUE(Paint->Report.empty());
}

// The colour the canvas should give a channel, worked out here from the settings' definition:
// contrast scales the channel and moves it back by half, brightness moves it, the result is
// clamped, then raised to 1/gamma; opacity mixes it over the white background.
int Expected(int Channel, double Brightness, double Contrast, double Gamma, int Opacity, double Mono = -1) {
  double v = Channel / 255.0;
  v = Mono >= 0 ? Mono : v * (1 + Contrast) + std::clamp(Brightness - Contrast / 2, -1.0, 1.0);
  v = std::clamp(v, 0.0, 1.0);
  v = std::pow(v, 1.0 / Gamma);
  const double a = Opacity / 255.0;
  return static_cast<int>(std::lround((v * 255) * a + 255 * (1 - a)));
}

TEST_F(LayerRas, ColourSettingsOfAnImageMeetTheColoursComputedFromTheirDefinition) {
  const QRgb base = qRgb(60, 120, 200);
  SolidImage("RasC", base);
  Ref<TLayerRasCfg> cfg = Layer->Cfg();
  cfg->FileAdd(true, "RasC", "");
  cfg->SetDraw(0, true);
  const struct {
    int Brightness, Contrast;
    float Gamma;
    int Opacity;
  } cases[] = {
      {0, 0, 1.0f, 255}, {30, 0, 1.0f, 255}, {-40, 0, 1.0f, 255}, {0, 50, 1.0f, 255}, {0, -60, 1.0f, 255},
      {0, 0, 2.2f, 255}, {0, 0, 0.5f, 255},  {20, 30, 1.6f, 255}, {0, 0, 1.0f, 128},  {100, 0, 1.0f, 255},
      {-20, 40, 0.8f, 200},
  };
  for (const auto& c : cases) {
    TRasFileCfgRec rec;
    rec.Brightness = static_cast<std::int16_t>(c.Brightness);
    rec.Contrast = static_cast<std::int16_t>(c.Contrast);
    rec.Gamma = c.Gamma;
    rec.Opacity = static_cast<std::uint8_t>(c.Opacity);
    cfg->GetFileCfg(0)->SetCfg(rec);
    DrawView();
    // Inside a tile: along the tiles' borders neighbours overlap by a pixel, which a part opacity
    // shows twice.
    const QRgb got = At(1150, 650);
    const double b = c.Brightness / 100.0, k = c.Contrast / 100.0;
    const std::string what = "brightness " + std::to_string(c.Brightness) + ", contrast " + std::to_string(c.Contrast) +
                             ", gamma " + std::to_string(c.Gamma) + ", opacity " + std::to_string(c.Opacity);
    EXPECT_NEAR(qRed(got), Expected(qRed(base), b, k, c.Gamma, c.Opacity), 2) << what;
    EXPECT_NEAR(qGreen(got), Expected(qGreen(base), b, k, c.Gamma, c.Opacity), 2) << what;
    EXPECT_NEAR(qBlue(got), Expected(qBlue(base), b, k, c.Gamma, c.Opacity), 2) << what;
  }
  // Each tile is decoded and transformed once per settings: drawing the view again reuses them.
  const int misses = Layer->Pictures().Misses();
  DrawView();
  EXPECT_EQ(Layer->Pictures().Misses(), misses);
  // One colour: the grey of the pixel (a third of each channel) moved by the chosen colour.
  TRasFileCfgRec mono;
  mono.MonochromeUse = true;
  mono.MonochromeColor = 0xFF402000u;
  cfg->GetFileCfg(0)->SetCfg(mono);
  DrawView();
  const QRgb got = At(1150, 650);
  EXPECT_EQ(Layer->Pictures().Misses(), misses + 6) << "the new settings transform the six tiles again";
  const double grey = 0.33 * (60 + 120 + 200) / 255.0;
  EXPECT_NEAR(qRed(got), Expected(0, 0, 0, 1, 255, grey + 0x40 / 255.0), 2);
  EXPECT_NEAR(qGreen(got), Expected(0, 0, 0, 1, 255, grey + 0x20 / 255.0), 2);
  EXPECT_NEAR(qBlue(got), Expected(0, 0, 0, 1, 255, grey), 2);
}

TEST_F(LayerRas, ClippedTilesShowOnlyInsideTheirPolygonsAndBadOnesAreReported) {
  Ref<IRasFile> f = NewPyramid("RasClip", {{0, 10, 100}}, TMapRectF{{1000, 500}, {1300, 700}, 0});
  ASSERT_TRUE(f);
  auto tile = [&](std::int32_t Y, std::int32_t X, bool Clip, const std::string& Clipes) {
    TRasFileRec t;
    t.Y = Y;
    t.X = X;
    t.Tile = SolidPng(0xFF0000FF, 10);
    t.Clip = Clip;
    t.Clipes = Clipes;
    ASSERT_TRUE(f->WriteTile(t));
  };
  tile(1000, 500, true, WriteRasClipes({{{1000, 500}, {1050, 500}, {1050, 550}, {1000, 550}}}));  // its corner
  tile(1100, 500, true, WriteRasClipes({}));                                                     // no polygon
  std::string unknown(2, '\0');
  unknown[0] = '\x01';
  unknown[1] = '\x80';  // 32769
  tile(1200, 500, true, unknown);
  tile(1000, 600, false, "");
  TRasFileRec broken;
  broken.Y = 1100;
  broken.X = 600;
  broken.Tile = "not a picture";
  ASSERT_TRUE(f->WriteTile(broken));
  tile(1200, 600, false, "");
  f = nullptr;

  Ref<TLayerRasCfg> cfg = Layer->Cfg();
  cfg->FileAdd(true, "RasClip", "");
  cfg->SetDraw(0, true);
  EXPECT_EQ(DrawView(), lrOK);
  const QRgb blue = 0xFF0000FFu, white = 0xFFFFFFFFu;
  EXPECT_EQ(At(1020, 520), blue) << "inside the clip polygon";
  EXPECT_EQ(At(1080, 580), white) << "the rest of the clipped tile";
  EXPECT_EQ(At(1150, 550), white) << "a clip without a polygon hides the tile";
  EXPECT_EQ(At(1250, 550), white) << "a clip of an unknown format";
  EXPECT_EQ(At(1050, 650), blue) << "the tiles after the bad ones are drawn";
  EXPECT_EQ(At(1150, 650), white) << "a tile whose picture does not decode";
  EXPECT_EQ(At(1250, 650), blue);
  std::vector<std::string> report = Paint->Report;
  std::sort(report.begin(), report.end());
  EXPECT_EQ(report, (std::vector<std::string>{"RasClip: BufReadRasClipes: neznámý formát ořezu",
                                              "RasClip: dlaždici 1100, 600 nelze načíst"}));
}

TEST_F(LayerRas, AnImageThatCannotBeReadIsReportedAndTheOthersAreDrawn) {
  SolidImage("RasGreen", 0xFF00FF00);
  Ref<TLayerRasCfg> cfg = Layer->Cfg();
  cfg->FileAdd(true, "RasGone", "");  // no such table
  cfg->FileAdd(true, "RasGreen", "");
  cfg->SetDraw(0, true);
  EXPECT_EQ(DrawView(), lrOK);
  EXPECT_EQ(At(1150, 600), 0xFF00FF00u);
  ASSERT_EQ(Paint->Report.size(), 1u);
  EXPECT_EQ(Paint->Report[0].rfind("RasGone: ", 0), 0u) << Paint->Report[0];
  // A table that opens but describes no level says so, and the image after it is still drawn.
  ASSERT_TRUE(NewPyramid("RasEmpty", {}, TMapRectF{{1000, 500}, {1300, 700}, 0}));
  cfg->FileDelete("RasGone");
  cfg->FileDelete("RasGreen");
  cfg->FileAdd(true, "RasEmpty", "");
  cfg->FileAdd(true, "RasGreen", "");
  Paint->DrawingReportClear();
  EXPECT_EQ(DrawView(), lrOK);
  EXPECT_EQ(At(1150, 600), 0xFF00FF00u);
  EXPECT_EQ(Paint->Report, std::vector<std::string>{"RasEmpty: žádná úroveň rozlišení"});
  cfg->FileDelete("RasEmpty");
  cfg->FileDelete("RasGreen");
  cfg->FileAdd(true, "RasGone", "");
  cfg->FileAdd(true, "RasGreen", "");
  // The order of the window puts the second image under the first: both are drawn, the later on
  // top.
  SolidImage("RasRed", 0xFFFF0000);
  cfg->FileAdd(true, "RasRed", "");
  cfg->PutWindowFileOrder(0, {2, 1});
  DrawView();
  EXPECT_EQ(At(1150, 600), 0xFF00FF00u);
  cfg->PutWindowFileOrder(0, {1, 2});
  DrawView();
  EXPECT_EQ(At(1150, 600), 0xFFFF0000u);
}

}  // namespace
}  // namespace korvi
