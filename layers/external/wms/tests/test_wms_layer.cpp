// The WMS layer against a scripted server on the loopback: which services and tiles are asked,
// what the drawing report says for each kind of failure, that the other tiles and services are
// still drawn, the process control's stop, and identification objects with the answers. The HTTP
// client's own rules (credentials, size cap, proxy port, error status) are checked here too.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <string>
#include <vector>

#include "base/R_Conv.h"
#include "layers/external/wms/R_WmsHttp.h"
#include "layers/external/wms/S_LayerWMS.h"
#include "layers/external/wms/tests/WmsTestKit.h"
#include "layers/grf/tests/LayerRegistryKit.h"
#include "layers/grf/tests/ViewPaintKit.h"
#include "objects/T_GrfObject.h"
#include "objects/T_MapObject.h"
#include "objects/T_ObjLine.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

using wmstest::TAnswer;
using wmstest::TCanvasImage;
using wmstest::TScriptedServer;
using wmstest::TestService;

using wmstest::Centre;
using wmstest::MetrePerPixel;

std::string Png(QRgb Colour, int W, int H) {
  QImage img(W, H, QImage::Format_ARGB32);
  img.fill(Colour);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string Param(const std::string& Target, const std::string& Name) {
  const std::size_t p = Target.find("&" + Name + "=");
  if (p == std::string::npos) return {};
  const std::size_t s = p + Name.size() + 2, e = Target.find('&', s);
  return Target.substr(s, e == std::string::npos ? std::string::npos : e - s);
}

class TWmsProcessDouble : public virtual IProcessControlMgr, public virtual TInterfacedObject {
public:
  void Start(const std::string&) override {}
  void StartLayer(const std::string&) override {}
  void Stop() override {}
  bool Running() override { return true; }
  void Increment(int N) override { Steps += N; }
  bool Abort() override { return Steps >= AbortAt; }
  void SetAbort(bool) override {}
  int Steps = 0;
  int AbortAt = 1000;
};

class WmsLayer : public ::testing::Test {
protected:
  void SetUp() override {
    SetSilentMode(true);
    Reg = MakeRef<layertest::TLayerTestRegistry>();
    Paint = MakeRef<layertest::TViewReportPaint>();
    Reg->ViewPaintMgr = Paint;
    Process = MakeRef<TWmsProcessDouble>();
    Reg->Process = Process;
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
  Ref<IWmsServiceCfg> Add(const std::string& Name, const std::string& Url) {
    Ref<IWmsServiceCfg> s = TestService(Name, Url, "1.3.0");
    Cfg->ServiceAdd();
    Cfg->SetServices(Cfg->ServiceCount() - 1, s);
    return s;
  }

  Ref<layertest::TLayerTestRegistry> Reg;
  Ref<layertest::TViewReportPaint> Paint;
  Ref<TWmsProcessDouble> Process;
  Ref<TLayerWMS> Layer;
  Ref<TLayerWmsCfg> Cfg;
};

TEST_F(WmsLayer, AnExceptionReportSpoilsOneTileOnly) {
  int n = 0;
  TScriptedServer server([&](const std::string&) {
    ++n;
    if (n == 2)
      return TAnswer{200, "application/vnd.ogc.se_xml",
                     "<?xml version='1.0'?>\n<!DOCTYPE ServiceExceptionReport SYSTEM \"http://127.0.0.1:1/e.dtd\">\n"
                     "<ServiceExceptionReport version=\"1.1.1\"><ServiceException code=\"LayerNotDefined\">\nNení\n"
                     "</ServiceException></ServiceExceptionReport>"};
    return TAnswer{200, "image/png", Png(0xFF2080C0u, 50, 50)};
  });
  Ref<IWmsServiceCfg> s = Add("A", server.Url());
  s->SetMaxWidth(50);
  s->SetMaxHeight(50);
  TCanvasImage view(100, 100, Centre, MetrePerPixel);
  EXPECT_EQ(Layer->Draw(twPaint, 0, view.Canvas), lrOK);
  view.Canvas->Flush();
  EXPECT_EQ(server.Targets().size(), 4u);
  EXPECT_EQ(Layer->DrawnTiles(), 3);
  ASSERT_EQ(Paint->Report.size(), 1u);
  EXPECT_EQ(Paint->Report[0], "WMS: Služba A!<BR>Chybový kód: LayerNotDefined<BR>Popis chyby: Není");
  // Columns first: the second tile asked is the first column's lower one.
  EXPECT_EQ(view.Map.pixel(25, 75), 0xFFFFFFFFu);
  for (const QPoint p : {QPoint(25, 25), QPoint(75, 25), QPoint(75, 75), QPoint(0, 0), QPoint(99, 99)})
    EXPECT_EQ(view.Map.pixel(p), 0xFF2080C0u) << p.x() << "," << p.y();
  const std::vector<std::string> t = server.Targets();
  EXPECT_EQ(Param(t[0], "width"), "50");
  EXPECT_EQ(Param(t[1], "bbox"), "-743049.5,-1043050.5,-742999.5,-1043000.5");
}

TEST_F(WmsLayer, AnswersThatAreNeitherPicturesNorReports) {
  struct Case {
    std::string Body;
    std::size_t Requests;
    TReadResult Result;
    std::string Line;
  };
  const Case cases[] = {
      // Well-formed XML but no report: one line per tile, the other tiles still asked.
      {"<html><body>nic</body></html>", 4, lrOK, "WMS: Služba A!<BR>Chybový kód: Neočekávaná chyba<BR>Popis chyby: Wms server generoval neznámou chybu."},
      // Not XML at all: the parser's message, and the service's remaining tiles are skipped.
      {"Internal error <b>", 1, lrError, "WMS: Služba A!<BR>Chybový kód: Neočekávaná chyba<BR>Popis chyby: "},
  };
  for (const Case& c : cases) {
    Paint->Report.clear();
    TScriptedServer server([&](const std::string&) { return TAnswer{200, "text/html", c.Body}; });
    Cfg->ServiceClear();
    Ref<IWmsServiceCfg> s = Add("A", server.Url());
    s->SetMaxWidth(50);
    s->SetMaxHeight(50);
    TCanvasImage view(100, 100, Centre, MetrePerPixel);
    EXPECT_EQ(Layer->Draw(twPaint, 0, view.Canvas), c.Result) << c.Body;
    EXPECT_EQ(server.Targets().size(), c.Requests) << c.Body;
    ASSERT_EQ(Paint->Report.size(), c.Requests == 4 ? 4u : 1u) << c.Body;
    EXPECT_EQ(Paint->Report[0].rfind(c.Line, 0), 0u) << Paint->Report[0];
    if (c.Result == lrError) {
      EXPECT_GT(Paint->Report[0].size(), c.Line.size());
    }
  }
}

TEST_F(WmsLayer, AStalledServiceEndsAtTheTimeOutAndTheNextIsDrawn) {
  Cfg->SetTotalTimeout(3000);
  TScriptedServer stalled([](const std::string&) { return TAnswer{200, "", "", true}; });
  TScriptedServer good([](const std::string&) { return TAnswer{200, "image/png", Png(0xFF00A000u, 100, 100)}; });
  Add("A", stalled.Url());
  Ref<IWmsServiceCfg> b = Add("B", good.Url());
  TCanvasImage view(100, 100, Centre, MetrePerPixel);
  EXPECT_EQ(Layer->Draw(twPaint, 0, view.Canvas), lrError);
  view.Canvas->Flush();
  ASSERT_EQ(Paint->Report.size(), 1u);
  EXPECT_EQ(Paint->Report[0],
            "WMS: Služba A!<BR>Chybový kód: Chyba komunikace s http serverem<BR>Popis chyby: Vypršel časový limit pro "
            "zpracování požadavku");
  EXPECT_EQ(good.Targets().size(), 1u);
  EXPECT_EQ(view.Map.pixel(50, 50), 0xFF00A000u);
  EXPECT_EQ(Process->Steps, 2);
}

TEST_F(WmsLayer, ServicesAskedAndTheProcessControlsStop) {
  TScriptedServer server([](const std::string&) { return TAnswer{200, "image/png", Png(0xFF000080u, 10, 10)}; });
  Ref<IWmsServiceCfg> a = Add("A", server.Url("/a"));
  Ref<IWmsServiceCfg> b = Add("B", server.Url("/b"));
  Ref<IWmsServiceCfg> c = Add("C", server.Url("/c"));
  Ref<IWmsServiceCfg> d = Add("D", server.Url("/d"));
  Ref<IWmsServiceCfg> e = Add("E", server.Url("/e"));
  b->SetUse(false);
  c->SetLevels(nullptr);
  // Every level switched off for window 0: nothing to ask for there.
  d->Levels()->SetDraw(0, false);
  e->SetDraw(1, false);
  Cfg->SetServiceOrder(0, {4, 3, 2, 1, 0});
  TCanvasImage view(40, 30, Centre, MetrePerPixel);
  EXPECT_EQ(Layer->Draw(twPaint, 0, view.Canvas), lrOK);
  std::vector<std::string> t = server.Targets();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].rfind("/e?", 0), 0u);
  EXPECT_EQ(t[1].rfind("/a?", 0), 0u);
  // A stop asked for after the first service drawn leaves the others undrawn.
  Process->Steps = 0;
  Process->AbortAt = 1;
  EXPECT_EQ(Layer->Draw(twPaint, 0, view.Canvas), lrAbort);
  EXPECT_EQ(server.Targets().size(), 3u);
  // The layer switched off for the window, or outside its scales, asks nothing.
  Process->AbortAt = 1000;
  Cfg->SetDraw(2, false);
  EXPECT_EQ(Layer->Draw(twPaint, 2, view.Canvas), lrOK);
  Cfg->SetScaleRange({100, 1000});
  EXPECT_EQ(Layer->Draw(twPaint, 0, view.Canvas), lrOK);
  EXPECT_EQ(server.Targets().size(), 3u);
}

TEST_F(WmsLayer, IdentificationGivesTheAnswersAsObjects) {
  const std::string answer = "<html><body><p>Strom 1: Lípa</p></body></html>";
  TScriptedServer server([&](const std::string&) { return TAnswer{200, "text/html", answer}; });
  Ref<IWmsServiceCfg> s = Add("A", server.Url());
  TCanvasImage view(200, 100, Centre, MetrePerPixel);
  const TMapRectF rect{{742990, 1042990}, {743010, 1043010}, 0};
  // Switched off for the window: nothing asked, nothing found.
  Cfg->SetIdent(1, false);
  Ref<IMapObjects> none = MakeRef<TMapObjects>();
  EXPECT_EQ(Layer->Ident(1, view.Canvas, rect, none), lrOK);
  EXPECT_EQ(none->Count(), 0);
  EXPECT_TRUE(server.Targets().empty());

  Ref<IMapObjects> found = MakeRef<TMapObjects>();
  EXPECT_EQ(Layer->Ident(0, view.Canvas, rect, found), lrOK);
  ASSERT_EQ(found->Count(), 1);
  Ref<IGrfObject> obj = QueryInterface<IGrfObject>(found->GetObject(0));
  ASSERT_TRUE(obj);
  EXPECT_EQ(obj->LayerType(), ltWms);
  EXPECT_EQ(obj->GetAppData("Service_Caption"), "Služba A");
  EXPECT_EQ(obj->GetAppData("Service_InfoFormat"), "text/html");
  const TBytes body = DecodeTextToBytes(obj->GetAppData("Response"));
  EXPECT_EQ(std::string(body.begin(), body.end()), answer);
  EXPECT_EQ(Layer->ObjectName(obj), "Služba A");
  // The identification window names the object by its table, the service's name.
  EXPECT_EQ(obj->Table().TableName, "A");
  EXPECT_EQ(Layer->ObjectName(TSnapInfo{ltWms, "A", obj->Idt(), {}}), "Služba A");
  // A cross of 7 pixels each way at the rectangle's centre.
  Ref<IGrfLine> cross = QueryInterface<IGrfLine>(obj);
  ASSERT_TRUE(cross);
  ASSERT_EQ(cross->ElementCount(), 2);
  EXPECT_NEAR(cross->GetCoord(0, 0).Y, 743000 - 7, 1e-6);
  EXPECT_NEAR(cross->GetCoord(1, 1).X, 1043000 + 7, 1e-6);
  const std::vector<std::string> t = server.Targets();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_NE(t[0].find("request=GetFeatureInfo"), std::string::npos);
  EXPECT_EQ(Param(t[0], "query_layers"), "travniky,stromy");

  // A failure ends the identification with an error and no object.
  Cfg->ServiceClear();
  Add("B", "http://127.0.0.1:1/nikde");
  Ref<IMapObjects> failed = MakeRef<TMapObjects>();
  EXPECT_EQ(Layer->Ident(0, view.Canvas, rect, failed), lrError);
  EXPECT_EQ(failed->Count(), 0);
}

TEST(WmsHttp, CredentialsSizeCapStatusAndProxy) {
  std::string big(5000, 'x');
  TScriptedServer server([&](const std::string& Target) {
    if (Target == "/big") return TAnswer{200, "text/plain", big};
    if (Target == "/missing") return TAnswer{404, "text/plain", "nic"};
    return TAnswer{200, "text/plain", "ok"};
  });
  TWmsHttpRequest r;
  r.ProxyType = pctNone;
  r.Url = server.Url("/ok");
  r.UserName = "zahradnik";
  r.Password = "Lipa-2027";
  TWmsHttpResult a = WmsHttpGet(r);
  ASSERT_TRUE(a.Ok()) << a.Message;
  EXPECT_EQ(a.Body, "ok");
  ASSERT_EQ(server.FHeaders.size(), 1u);
  EXPECT_NE(server.FHeaders[0].find("Authorization: Basic " + EncodeBytesToText(TBytes{'z','a','h','r','a','d','n','i','k',':','L','i','p','a','-','2','0','2','7'})),
            std::string::npos);
  r.Url = server.Url("/big");
  r.MaxBytes = 1000;
  a = WmsHttpGet(r);
  EXPECT_EQ(a.Failure, hfHttp);
  EXPECT_TRUE(a.Body.empty());
  std::string code, description;
  WmsHttpFailureTexts(a, code, description);
  EXPECT_EQ(code, "Chyba komunikace s http serverem");
  EXPECT_NE(description.find("povolenou velikost"), std::string::npos) << description;
  r.Url = server.Url("/missing");
  a = WmsHttpGet(r);
  EXPECT_EQ(a.Failure, hfHttp);
  EXPECT_EQ(a.Status, 404);
  EXPECT_EQ(a.Message, "HTTP/1.1 404 Chyba");
  // An own proxy without a port is refused before anything is sent.
  r.ProxyType = pctManual;
  r.Proxy = {"proxy.mesto.cz", 0, "", ""};
  a = WmsHttpGet(r);
  WmsHttpFailureTexts(a, code, description);
  EXPECT_EQ(description, "Port proxy serveru není nastaven");
  // Only HTTP and HTTPS.
  r.ProxyType = pctNone;
  r.Url = "file:///etc/passwd";
  a = WmsHttpGet(r);
  EXPECT_FALSE(a.Ok());
  EXPECT_TRUE(a.Body.empty());
}

}  // namespace
}  // namespace korvi
