// The requests built from a service and a map view: the URL's base, the parameters of both
// versions, the bounding box in each reference system's axes, the tiles of a window and the
// pixel of a point inside its tile.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "base/R_Jtsk.h"
#include "layers/external/wms/R_WmsProtocol.h"
#include "layers/external/wms/tests/WmsTestKit.h"

namespace korvi {
namespace {

using wmstest::TCanvasImage;
using wmstest::TestService;

using wmstest::Centre;
using wmstest::MetrePerPixel;

std::map<std::string, std::string> Params(const std::string& Url) {
  std::map<std::string, std::string> out;
  const std::size_t q = Url.find('?');
  std::size_t p = q == std::string::npos ? Url.size() : q + 1;
  while (p < Url.size()) {
    std::size_t e = Url.find('&', p);
    if (e == std::string::npos) e = Url.size();
    const std::string kv = Url.substr(p, e - p);
    const std::size_t eq = kv.find('=');
    out[kv.substr(0, eq)] = eq == std::string::npos ? "" : kv.substr(eq + 1);
    p = e + 1;
  }
  return out;
}

TEST(WmsProtocol, TheBaseOfEveryUrl) {
  struct Case {
    const char* Url;
    const char* Base;
  };
  const Case cases[] = {{"http://h/wms", "http://h/wms?"},
                        {"http://h/wms?", "http://h/wms?"},
                        {"http://h/wms?map=a", "http://h/wms?map=a&"},
                        {"http://h/w?x?", "http://h/w?x?&"}};
  for (const Case& c : cases) {
    EXPECT_EQ(WmsBaseUrl(c.Url), c.Base) << c.Url;
    EXPECT_EQ(WmsCapabilitiesUrl(c.Url), std::string(c.Base) + "service=WMS&request=GetCapabilities");
  }
}

TEST(WmsProtocol, GetMapParametersOfBothVersions) {
  TCanvasImage view(1000, 600, Centre, MetrePerPixel);
  view.Canvas->SetBkColor(0xFF0000FFu);
  for (const std::string version : {"1.3.0", "1.1.1", "2.0"}) {
    Ref<IWmsServiceCfg> s = TestService("A", "http://h/wms?map=a b", version);
    const std::string url = WmsGetMapUrl(TTargetID{twPaint, 0}, *view.Canvas, {0, 0}, *s);
    EXPECT_EQ(url.rfind("http://h/wms?map=a b&service=WMS&request=GetMap&version=", 0), 0u) << url;
    auto p = Params(url);
    EXPECT_EQ(p["version"], version);
    EXPECT_EQ(p["layers"], "travniky,stromy,zive_ploty");
    EXPECT_EQ(p.count("styles"), 1u);
    EXPECT_EQ(p["styles"], "");
    const bool v111 = version == "1.1.1";
    EXPECT_EQ(p.count("srs"), v111 ? 1u : 0u);
    EXPECT_EQ(p.count("crs"), v111 ? 0u : 1u);
    EXPECT_EQ(p[v111 ? "srs" : "crs"], "EPSG:5514");
    // One tile: the whole window, 1000 × 600 metres around the centre, east-north; the corners
    // are those of the pixels 0 and 1000 (the projection's pixel number stands for its centre).
    EXPECT_EQ(p["bbox"], "-743499.5,-1043300.5,-742499.5,-1042700.5");
    EXPECT_EQ(p["width"], "1000");
    EXPECT_EQ(p["height"], "600");
    EXPECT_EQ(p["format"], "image%2Fpng");
    EXPECT_EQ(p["transparent"], "False");
    EXPECT_EQ(p["bgcolor"], "0x0000FF");
    EXPECT_EQ(p.size(), 13u);  // map, service, request, version and the nine map parameters
  }
}

TEST(WmsProtocol, BackgroundColourAndTransparency) {
  TCanvasImage view(100, 100, Centre, MetrePerPixel);
  Ref<IWmsServiceCfg> s = TestService("A", "http://h/wms", "1.3.0");
  s->SetTransparent(true);
  for (const auto& [argb, text] : std::map<std::uint32_t, std::string>{
           {0xFFFFFFFFu, "0xFFFFFF"}, {0x800000FFu, "0x0000FF"}, {0xFFFF0000u, "0xFF0000"}, {0xFF0A0B0Cu, "0x0A0B0C"}}) {
    view.Canvas->SetBkColor(argb);
    auto p = Params(WmsGetMapUrl(TTargetID{twPaint, 0}, *view.Canvas, {0, 0}, *s));
    EXPECT_EQ(p["bgcolor"], text);
    EXPECT_EQ(p["transparent"], "True");
  }
}

TEST(WmsProtocol, BoundingBoxInEachReferenceSystem) {
  // Y from a to b, X from c to d.
  const TMapRectF r{{743000.12345, 1043000.5}, {744000, 1043600.25}, 0};
  struct Case {
    TCRSCode Code;
    int Version;
    const char* Box;
  };
  const Case cases[] = {
      // East-north: -b, -d, -a, -c, three decimals at most, whole numbers without a point.
      {ct5514, WmsVersion130, "-744000,-1043600.25,-743000.123,-1043000.5"},
      {ct5514, WmsVersion111, "-744000,-1043600.25,-743000.123,-1043000.5"},
      {ct102067, WmsVersion130, "-744000,-1043600.25,-743000.123,-1043000.5"},
      {ct102066, WmsVersion111, "-744000,-1043600.25,-743000.123,-1043000.5"},
      {ctUnknown, WmsVersion130, "-744000,-1043600.25,-743000.123,-1043000.5"},
      // South-west: the grid's own values, X first in the registry's order of 1.3.0.
      {ct2065, WmsVersion130, "1043000.5,743000.123,1043600.25,744000"},
      {ct2065, WmsVersion111, "743000.123,1043000.5,744000,1043600.25"},
      {ct102065, WmsVersion130, "1043000.5,743000.123,1043600.25,744000"},
  };
  for (const Case& c : cases) EXPECT_EQ(WmsBBoxText(r, c.Code, c.Version), c.Box) << CRSCodeIdent(c.Code) << " " << c.Version;
}

TEST(WmsProtocol, GeographicBoxesHoldTheRectangleInBesselDegrees) {
  const TMapRectF r{{742000, 1042000}, {744000, 1044000}, 0};
  double lat = 0, lon = 0;
  ASSERT_TRUE(JTSKToBessel(TMapCoordF{743000, 1043000}, lat, lon));
  for (int version : {WmsVersion130, WmsVersion111}) {
    for (TCRSCode code : {ct4156, ct4818}) {
      const std::string box = WmsBBoxText(r, code, version);
      double v[4];
      ASSERT_EQ(std::sscanf(box.c_str(), "%lf,%lf,%lf,%lf", &v[0], &v[1], &v[2], &v[3]), 4) << box;
      // 1.3.0 asks geographic systems latitude first, 1.1.1 longitude first.
      const double minLat = version == WmsVersion130 ? v[0] : v[1], maxLat = version == WmsVersion130 ? v[2] : v[3];
      const double minLon = version == WmsVersion130 ? v[1] : v[0], maxLon = version == WmsVersion130 ? v[3] : v[2];
      const double l = code == ct4818 ? lon + 17.0 + 40.0 / 60.0 : lon;
      EXPECT_LT(minLat, lat);
      EXPECT_GT(maxLat, lat);
      EXPECT_LT(minLon, l);
      EXPECT_GT(maxLon, l);
      // Two kilometres are some 0.02 degrees of latitude around Prague.
      EXPECT_NEAR(maxLat - minLat, 0.02, 0.005) << box;
    }
  }
}

// PROJ's cs2cs, which writes each system in its registry's axis order, as the oracle of the boxes
// in the south-west and geographic systems: the box of a rectangle holds the rectangle's corners
// as cs2cs gives them from the east-north form.
TEST(WmsProtocol, BoxesAgreeWithProjInTheRegistrysAxisOrder) {
  if (std::system("command -v cs2cs >/dev/null 2>&1") != 0) GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
  const TMapRectF r{{742900, 1043040}, {743300, 1043340}, 0};
  struct Case {
    TCRSCode Code;
    const char* Target;
    double Tolerance;
  };
  const Case cases[] = {{ct2065, "EPSG:2065", 0.01}, {ct4156, "EPSG:4156", 2e-5}, {ct4818, "EPSG:4818", 2e-5}};
  for (const Case& c : cases) {
    std::string in;
    for (const TMapCoordF p : {r.P1, r.P2, TMapCoordF{r.P1.Y, r.P2.X}, TMapCoordF{r.P2.Y, r.P1.X}})
      in += std::to_string(-p.Y) + " " + std::to_string(-p.X) + "\n";
    const std::string command = "printf -- '" + in + "' | cs2cs -f %.9f EPSG:5514 " + c.Target;
    FILE* f = ::popen(command.c_str(), "r");
    ASSERT_TRUE(f);
    double lo[2] = {1e18, 1e18}, hi[2] = {-1e18, -1e18}, a = 0, b = 0, h = 0;
    int points = 0;
    while (std::fscanf(f, "%lf %lf %lf", &a, &b, &h) == 3) {
      lo[0] = std::min(lo[0], a), lo[1] = std::min(lo[1], b), hi[0] = std::max(hi[0], a), hi[1] = std::max(hi[1], b);
      ++points;
    }
    ::pclose(f);
    ASSERT_EQ(points, 4) << command;
    double v[4];
    const std::string box = WmsBBoxText(r, c.Code, WmsVersion130);
    ASSERT_EQ(std::sscanf(box.c_str(), "%lf,%lf,%lf,%lf", &v[0], &v[1], &v[2], &v[3]), 4) << box;
    EXPECT_NEAR(v[0], lo[0], c.Tolerance) << CRSCodeIdent(c.Code) << " " << box;
    EXPECT_NEAR(v[1], lo[1], c.Tolerance) << CRSCodeIdent(c.Code) << " " << box;
    EXPECT_NEAR(v[2], hi[0], c.Tolerance) << CRSCodeIdent(c.Code) << " " << box;
    EXPECT_NEAR(v[3], hi[1], c.Tolerance) << CRSCodeIdent(c.Code) << " " << box;
  }
}

TEST(WmsProtocol, TilesOfAWindow) {
  TCanvasImage view(1000, 600, Centre, MetrePerPixel);
  Ref<IWmsServiceCfg> s = TestService("A", "http://h/wms", "1.3.0");
  Ref<IMapProjection> pr = view.Canvas->Projection();
  EXPECT_EQ(WmsTileCols(*pr, *s), 1);
  EXPECT_EQ(WmsTileRows(*pr, *s), 1);
  s->SetMaxWidth(400);
  s->SetMaxHeight(300);
  EXPECT_EQ(WmsTileCols(*pr, *s), 3);
  EXPECT_EQ(WmsTileRows(*pr, *s), 2);
  int x0, y0, x1, y1;
  WmsTilePixels(*pr, *s, {2, 1}, x0, y0, x1, y1);
  EXPECT_EQ(std::vector<int>({x0, y0, x1, y1}), std::vector<int>({800, 300, 1000, 600}));
  auto p = Params(WmsGetMapUrl(TTargetID{twPaint, 0}, *view.Canvas, {2, 0}, *s));
  EXPECT_EQ(p["width"], "200");
  EXPECT_EQ(p["height"], "300");
  // The window's left edge is its largest Y; the tile's columns go west to east.
  const TMapRectF first = WmsTileRect(*view.Canvas, {0, 0}, *s), last = WmsTileRect(*view.Canvas, {2, 1}, *s);
  EXPECT_NEAR(first.P2.Y, 743499.5, 1e-6);
  EXPECT_NEAR(first.P1.Y, 743099.5, 1e-6);
  EXPECT_NEAR(first.P1.X, 1042700.5, 1e-6);
  EXPECT_NEAR(last.P1.Y, 742499.5, 1e-6);
  EXPECT_NEAR(last.P2.X, 1043300.5, 1e-6);
  // Printing asks for screen-resolution pictures: a 192 dpi page asks half the pixels.
  TCanvasImage page(1000, 600, Centre, MetrePerPixel / 2);
  page.Canvas->Projection()->SetProjection(192, Centre, MetrePerPixel, 0);
  s->SetMaxWidth(0);
  s->SetMaxHeight(0);
  p = Params(WmsGetMapUrl(TTargetID{twPrint, 0}, *page.Canvas, {0, 0}, *s));
  EXPECT_EQ(p["width"], "500");
  EXPECT_EQ(p["height"], "300");
}

TEST(WmsProtocol, GetFeatureInfoNamesThePixelInsideItsTile) {
  TCanvasImage view(1000, 600, Centre, MetrePerPixel);
  for (const std::string version : {"1.3.0", "1.1.1"}) {
    Ref<IWmsServiceCfg> s = TestService("A", "http://h/wms", version);
    s->SetMaxWidth(400);
    s->SetMaxHeight(300);
    s->Levels()->FindByTag("korvi_test\\zelen\\stromy")->SetIdent(0, false);
    const TMapCoordF point = view.Canvas->Projection()->TransformW2R(QPoint(450, 320));
    EXPECT_EQ(WmsTileOfPoint(*view.Canvas, point, *s), (TWmsTile{1, 1}));
    const std::string url = WmsGetFeatureInfoUrl(TTargetID{twIdent, 0}, *view.Canvas, point, *s);
    EXPECT_NE(url.find("request=GetFeatureInfo&version=" + version + "&layers="), std::string::npos) << url;
    auto p = Params(url);
    EXPECT_EQ(p["query_layers"], "travniky");
    EXPECT_EQ(p["info_format"], "text%2Fhtml");
    EXPECT_EQ(p["width"], "400");
    const bool v111 = version == "1.1.1";
    EXPECT_EQ(p[v111 ? "x" : "i"], "50");
    EXPECT_EQ(p[v111 ? "y" : "j"], "20");
    EXPECT_EQ(p.count(v111 ? "i" : "x"), 0u);
    // The map parameters are those of the point's tile.
    EXPECT_EQ(p["bbox"], "-743099.5,-1043300.5,-742699.5,-1043000.5");
  }
  // Without levels the names are empty.
  Ref<IWmsServiceCfg> bare = TestService("B", "http://h/wms", "1.3.0");
  bare->SetLevels(nullptr);
  auto p = Params(WmsGetFeatureInfoUrl(TTargetID{twIdent, 0}, *view.Canvas, Centre, *bare));
  EXPECT_EQ(p["layers"], "");
  EXPECT_EQ(p["query_layers"], "");
}

TEST(WmsProtocol, ValuesArePercentEncoded) {
  EXPECT_EQ(WmsEncodeValue("a,b:C-1._~"), "a,b:C-1._~");
  EXPECT_EQ(WmsEncodeValue("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
}

}  // namespace
}  // namespace korvi
