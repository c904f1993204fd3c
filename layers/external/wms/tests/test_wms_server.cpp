// The WMS client against MapServer on the loopback (tests/data/wms_test_server.sh), in both
// versions: capabilities read into the dialog's nodes and the stored level tree, a window drawn
// in tiles against the server's own one-piece picture of the same view, GetFeatureInfo answers,
// the server's exception report for an unknown layer, basic authentication, and a stalled server
// ending at the time-out with the fixed texts.

#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "base/R_Conv.h"
#include "layers/external/wms/R_WmsConfigModel.h"
#include "layers/external/wms/R_WmsHttp.h"
#include "layers/external/wms/R_WmsProtocol.h"
#include "layers/external/wms/S_LayerWMS.h"
#include "layers/external/wms/tests/WmsTestKit.h"
#include "layers/grf/tests/LayerRegistryKit.h"
#include "layers/grf/tests/ViewPaintKit.h"
#include "objects/T_GrfObject.h"
#include "objects/T_MapObject.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

using wmstest::Centre;
using wmstest::MetrePerPixel;
using wmstest::TCanvasImage;

// Drawn in tiles against one piece: the pictures differ only where a tree's symbol or the
// hedge's line is cut at a tile's edge and where the edges' antialiasing falls differently.
constexpr double TileRmseBudget = 0.03;

class WmsServer : public ::testing::TestWithParam<const char*> {
protected:
  void SetUp() override {
    const wmstest::TMapServer& s = wmstest::MapServer();
    ASSERT_GT(s.Port, 0) << "the MapServer test server did not start (exit " << s.ExitCode << "): " << s.Reason;
    SetSilentMode(true);
    Reg = MakeRef<layertest::TLayerTestRegistry>();
    Paint = MakeRef<layertest::TViewReportPaint>();
    Reg->ViewPaintMgr = Paint;
    SetMapInterface(Reg);
    Layer = TLayerWMS::CreateWithCfg();
    Cfg = Layer->WmsCfg();
    for (int w = 0; w < 4; ++w) {
      Cfg->SetDraw(w, true);
      Cfg->SetIdent(w, true);
    }
    Cfg->SetProxyConnectionType(pctNone);
  }
  void TearDown() override {
    SetMapInterface(nullptr);
    SetSilentMode(false);
  }
  std::string Version() const { return GetParam(); }
  std::string Url(const std::string& Path = "/wms.cgi") const { return wmstest::MapServer().Url(Path); }
  // The service as the dialog makes it from the server's capabilities, stored in the settings.
  Ref<IWmsServiceCfg> Connect(const std::string& Path = "/wms.cgi", const std::string& User = "",
                              const std::string& Password = "") {
    std::vector<TWmsServiceNode> nodes;
    const std::string doc = WmsCapabilitiesFetcher(*Cfg)(Url(Path) + "?version=" + Version(), User, Password);
    EXPECT_EQ(WmsMakeServiceNode(nodes, "Wms0001", Url(Path) + "?version=" + Version(), doc, Password, User), wnAdded)
        << doc;
    if (nodes.empty()) return nullptr;
    nodes[0].Top.SetAll(wcChecked);
    nodes[0].CRSCode = "EPSG:5514";
    nodes[0].Transparent = false;
    nodes[0].InfoFormat = "text/html";
    WmsSaveNodes(*Cfg, nodes);
    return Cfg->GetServices(0);
  }

  Ref<layertest::TLayerTestRegistry> Reg;
  Ref<layertest::TViewReportPaint> Paint;
  Ref<TLayerWMS> Layer;
  Ref<TLayerWmsCfg> Cfg;
};

TEST_P(WmsServer, CapabilitiesIntoTheTree) {
  std::vector<TWmsServiceNode> nodes;
  const std::string url = Url() + "?version=" + Version();
  const std::string doc = WmsCapabilitiesFetcher(*Cfg)(url, "", "");
  ASSERT_EQ(WmsMakeServiceNode(nodes, "Wms0001", url, doc, "", ""), wnAdded) << doc;
  const TWmsServiceNode& n = nodes[0];
  EXPECT_TRUE(n.Enabled);
  EXPECT_EQ(n.Version, Version());
  EXPECT_EQ(n.Caption, "Zkušební zeleň");
  EXPECT_EQ(n.Description, "Stromy, trávníky a živé ploty pro zkoušky");
  // The largest size is a 1.3.0 element.
  EXPECT_EQ(n.MaxWidth, Version() == "1.3.0" ? 4096 : 0);
  EXPECT_EQ(n.CRSCodes, (std::vector<std::string>{"EPSG:5514", "EPSG:2065"}));
  EXPECT_EQ(n.MapFormat, "image/png");
  EXPECT_TRUE(n.EnabledInfoFormat);
  EXPECT_EQ(n.InfoFormat, "text/html");
  EXPECT_TRUE(n.EnabledDrawNodeLevel);  // named layers with children
  ASSERT_TRUE(n.HasLayers);
  EXPECT_EQ(n.Top.Tag, "korvi_test");
  ASSERT_EQ(n.Top.Children.size(), 2u);
  const TWmsLevelNode& green = n.Top.Children[0];
  EXPECT_EQ(green.Tag, "korvi_test\\zelen");
  EXPECT_EQ(green.Caption, "Zeleň");
  ASSERT_EQ(green.Children.size(), 2u);
  const TWmsLevelNode& lawns = green.Children[0];
  EXPECT_EQ(lawns.Tag, "korvi_test\\zelen\\travniky");
  EXPECT_EQ(lawns.Caption, "Trávníky");
  EXPECT_TRUE(lawns.Identifiable);
  if (Version() == "1.3.0") {
    EXPECT_EQ(lawns.ScaleRange.Min, 100);
    EXPECT_EQ(lawns.ScaleRange.Max, 50000);
  } else {
    // 1.1.1 gives the range as ground pixel diagonals.
    EXPECT_GT(lawns.ScaleRange.Max, lawns.ScaleRange.Min);
    EXPECT_GT(lawns.ScaleRange.Min, 0);
  }
  EXPECT_EQ(n.Top.Children[1].Tag, "korvi_test\\zive_ploty");
  EXPECT_FALSE(n.Top.Children[1].Identifiable);

  // Stored: the levels give the names a window asks for.
  nodes[0].Top.SetAll(wcChecked);
  nodes[0].Top.Children[0].Children[1].Check = wcUnchecked;  // no trees
  WmsSaveNodes(*Cfg, nodes);
  Ref<IWmsServiceCfg> s = Cfg->GetServices(0);
  ASSERT_TRUE(s && s->Levels());
  EXPECT_EQ(s->Levels()->DrawNames(0, false), "travniky,zive_ploty");
  EXPECT_EQ(s->Levels()->IdentNames(0), "travniky");
  EXPECT_FALSE(s->Levels()->FindByTag("korvi_test\\zelen\\stromy"));
}

TEST_P(WmsServer, AWindowDrawnInTilesMatchesTheOnePiecePicture) {
  Ref<IWmsServiceCfg> s = Connect();
  ASSERT_TRUE(s);
  const TMapCoordF centre{743100, 1043190};
  // 400 × 300 pixels of a metre in tiles of 100 × 75: the first tree stands on the edge of the
  // first and the second column, the hedge runs through the first row.
  TCanvasImage tiled(400, 300, centre, MetrePerPixel);
  s->SetMaxWidth(100);
  s->SetMaxHeight(75);
  EXPECT_EQ(Layer->Draw(twPaint, 0, tiled.Canvas), lrOK) << (Paint->Report.empty() ? "" : Paint->Report[0]);
  tiled.Canvas->Flush();
  EXPECT_EQ(Layer->DrawnTiles(), 16);
  EXPECT_TRUE(Paint->Report.empty());
  // The lawn's fill and a point outside everything.
  const QPoint lawn = tiled.Canvas->Projection()->TransformR2W(TMapCoordF{743250, 1043200});
  EXPECT_EQ(tiled.Map.pixel(lawn) & 0xFFFFFFu, 0x78C850u);
  const QPoint empty = tiled.Canvas->Projection()->TransformR2W(TMapCoordF{742950, 1043300});
  EXPECT_EQ(tiled.Map.pixel(empty) & 0xFFFFFFu, 0xFFFFFFu);
  // The second tree whole; of the first, on the columns' edge, the server draws in each tile
  // only the part of the symbol whose point lies inside: the left half.
  const QPoint second = tiled.Canvas->Projection()->TransformR2W(TMapCoordF{743050, 1043150});
  EXPECT_EQ(tiled.Map.pixel(second + QPoint(2, 0)) & 0xFFFFFFu, 0x005A00u);
  EXPECT_EQ(tiled.Map.pixel(second - QPoint(2, 0)) & 0xFFFFFFu, 0x005A00u);
  const QPoint first = tiled.Canvas->Projection()->TransformR2W(TMapCoordF{743200, 1043300});
  EXPECT_EQ(first.x(), 100);
  EXPECT_EQ(tiled.Map.pixel(first - QPoint(2, 0)) & 0xFFFFFFu, 0x005A00u);
  const QPoint hedge = tiled.Canvas->Projection()->TransformR2W(TMapCoordF{743100, 1043050});
  EXPECT_EQ(tiled.Map.pixel(hedge) & 0xFFFFFFu, 0xA03C14u);

  s->SetMaxWidth(0);
  s->SetMaxHeight(0);
  TWmsHttpRequest r;
  WmsHttpSetup(r, *Cfg);
  r.Url = WmsGetMapUrl(TTargetID{twPaint, 0}, *tiled.Canvas, {0, 0}, *s);
  const TWmsHttpResult whole = WmsHttpGet(r);
  ASSERT_TRUE(whole.Ok()) << whole.Message;
  QImage one;
  ASSERT_TRUE(one.loadFromData(reinterpret_cast<const uchar*>(whole.Body.data()), static_cast<int>(whole.Body.size())));
  ASSERT_EQ(one.size(), tiled.Map.size());
  const std::string folder = wmstest::MapServer().Folder + "/";
  const std::string a = folder + "tiled-" + Version() + ".png", b = folder + "whole-" + Version() + ".png";
  ASSERT_TRUE(tiled.Map.convertToFormat(QImage::Format_RGB32).save(QString::fromStdString(a)));
  ASSERT_TRUE(one.convertToFormat(QImage::Format_RGB32).save(QString::fromStdString(b)));
  const double rmse = wmstest::CompareRmse(a, b);
  ASSERT_GE(rmse, 0) << "ImageMagick's compare did not run";
  EXPECT_LE(rmse, TileRmseBudget);
  RecordProperty("tile_rmse", std::to_string(rmse));
}

TEST_P(WmsServer, FeatureInfoAnswersReachTheObject) {
  Ref<IWmsServiceCfg> s = Connect();
  ASSERT_TRUE(s);
  TCanvasImage view(400, 300, TMapCoordF{743100, 1043200}, MetrePerPixel);
  // The first tree, at east-north (-743200, -1043300).
  const TMapRectF at{{743199, 1043299}, {743201, 1043301}, 0};
  Ref<IMapObjects> found = MakeRef<TMapObjects>();
  ASSERT_EQ(Layer->Ident(0, view.Canvas, at, found), lrOK);
  ASSERT_EQ(found->Count(), 1);
  Ref<IGrfObject> obj = QueryInterface<IGrfObject>(found->GetObject(0));
  ASSERT_TRUE(obj);
  const TBytes body = DecodeTextToBytes(obj->GetAppData("Response"));
  const std::string text(body.begin(), body.end());
  EXPECT_NE(text.find("Strom 1: Lipa malolista"), std::string::npos) << text;
  EXPECT_NE(text.find("Trávník 10: Park u skoly"), std::string::npos) << text;
  EXPECT_EQ(text.find("Strom 2:"), std::string::npos) << text;
  EXPECT_EQ(obj->GetAppData("Service_InfoFormat"), "text/html");
}

TEST_P(WmsServer, AnUnknownLayerGivesTheServersExceptionReport) {
  Ref<IWmsServiceCfg> s = Connect();
  ASSERT_TRUE(s);
  s->Levels()->FindByTag("korvi_test\\zive_ploty")->SetName("neznama");
  TCanvasImage view(100, 100, Centre, MetrePerPixel);
  EXPECT_EQ(Layer->Draw(twPaint, 0, view.Canvas), lrOK);
  ASSERT_EQ(Paint->Report.size(), 1u);
  EXPECT_EQ(Paint->Report[0].rfind("WMS: Zkušební zeleň!<BR>Chybový kód: LayerNotDefined<BR>Popis chyby: ", 0), 0u)
      << Paint->Report[0];
  EXPECT_EQ(Layer->DrawnTiles(), 0);
}

TEST_P(WmsServer, BasicAuthentication) {
  std::vector<TWmsServiceNode> nodes;
  const std::string url = Url("/secure/wms.cgi") + "?version=" + Version();
  // Without the credentials the server refuses, and the service cannot be connected.
  EXPECT_EQ(WmsMakeServiceNode(nodes, "Wms0001", url, WmsCapabilitiesFetcher(*Cfg)(url, "", ""), "", ""), wnFailed);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].ExceptionReport.Code, "Chyba komunikace s http serverem");
  EXPECT_EQ(nodes[0].ExceptionReport.Description, "HTTP/1.1 401 Unauthorized");
  EXPECT_EQ(WmsMakeServiceNode(nodes, "Wms0002", url, WmsCapabilitiesFetcher(*Cfg)(url, "zahradnik", "spatne"), "", ""),
            wnFailed);
  // With them it reads and draws.
  Ref<IWmsServiceCfg> s = Connect("/secure/wms.cgi", "zahradnik", "Lipa-2027");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Password(), "Lipa-2027");
  TCanvasImage view(100, 100, TMapCoordF{743150, 1043250}, MetrePerPixel);
  EXPECT_EQ(Layer->Draw(twPaint, 0, view.Canvas), lrOK);
  view.Canvas->Flush();
  EXPECT_TRUE(Paint->Report.empty()) << Paint->Report[0];
  EXPECT_EQ(Layer->DrawnTiles(), 1);
  EXPECT_EQ(view.Map.pixel(50, 50) & 0xFFFFFFu, 0x78C850u);
}

TEST_P(WmsServer, AStalledServerEndsAtTheTimeOutWithTheFixedTexts) {
  wmstest::TScriptedServer stalled([](const std::string&) { return wmstest::TAnswer{200, "", "", true}; });
  Cfg->SetTotalTimeout(2000);
  std::vector<TWmsServiceNode> nodes;
  const std::string doc = WmsCapabilitiesFetcher(*Cfg)(stalled.Url() + "?version=" + Version(), "", "");
  EXPECT_EQ(WmsMakeServiceNode(nodes, "Wms0001", stalled.Url(), doc, "", ""), wnFailed);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].ExceptionReport,
            (TExceptionReportRec{"Chyba komunikace s http serverem", "Vypršel časový limit pro zpracování požadavku"}));
  EXPECT_FALSE(nodes[0].Enabled);
}

INSTANTIATE_TEST_SUITE_P(Versions, WmsServer, ::testing::Values("1.3.0", "1.1.1"),
                         [](const ::testing::TestParamInfo<const char*>& I) {
                           return std::string(I.param) == "1.3.0" ? std::string("v130") : std::string("v111");
                         });

}  // namespace
}  // namespace korvi
