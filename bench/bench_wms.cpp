// The WMS layer's paint of a 1920 × 1080 window against curl fetching the same tile URLs one
// after another, both from MapServer behind lighttpd on the loopback (the WMS tests' server,
// layers/external/wms/tests/data/wms_test_server.sh), which draws every tile anew for both.
//
// Ours: TLayerWMS::Draw of the window in tiles of 512 × 512 (12 tiles): each tile's URL built,
// fetched over HTTP (a new connection per tile, as the layer makes one client per request),
// decoded and drawn on the window's canvas. The peer: one `curl` process given the same 12 URLs,
// each answer written to /dev/null, its start included (it keeps the connection between them, as
// a user's curl does). Both sides get the same pictures from the same server; ours also decodes
// and draws them, which the aim allows for.

#include <benchmark/benchmark.h>

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bench/QtBenchMain.h"
#include "layers/external/wms/R_WmsProtocol.h"
#include "layers/external/wms/S_LayerWMS.h"
#include "mapview/T_MapCanvasWindow.h"

namespace korvi {
namespace {

constexpr int WmsBenchWidth = 1920, WmsBenchHeight = 1080, WmsBenchTile = 512;
const TMapCoordF WmsBenchCentre{743100, 1043200};
constexpr double WmsBenchScale = 96 / 0.0254 / 5;  // a fifth of a metre per pixel

std::string WmsBenchRun(const std::string& Command, int& Code) {
  std::string out;
  FILE* p = ::popen(Command.c_str(), "r");
  if (!p) {
    Code = -1;
    return out;
  }
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  const int status = ::pclose(p);
  Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

struct TWmsBenchFixture {
  std::string Folder, Error, Url;
  int Port = 0;
  Ref<TLayerWMS> Layer;
  std::vector<std::string> TileUrls;

  TWmsBenchFixture() {
    char folder[] = "/tmp/korvi-bench-wms-XXXXXX";
    if (!::mkdtemp(folder)) {
      Error = "no temporary folder";
      return;
    }
    Folder = folder;
    int code = 0;
    const std::string out =
        WmsBenchRun("bash '" KORVI_WMS_SERVER_SCRIPT "' start '" + Folder + "' 2>&1", code);
    if (code != 0) {
      Error = "the WMS test server did not start: " + out;
      return;
    }
    std::istringstream(out) >> Port;
    Url = "http://127.0.0.1:" + std::to_string(Port) + "/wms.cgi";
    Layer = TLayerWMS::CreateWithCfg();
    Ref<TLayerWmsCfg> cfg = Layer->WmsCfg();
    cfg->SetDraw(0, true);
    cfg->SetProxyConnectionType(pctNone);
    Ref<IWmsServiceCfg> s = cfg->ServiceAdd();
    s->SetUse(true);
    s->SetName("Wms0001");
    s->SetCaption("Zkušební zeleň");
    s->SetVersion("1.3.0");
    s->SetUrl(Url);
    s->SetCRSCode(ct5514);
    s->SetMapFormat(itPng);
    s->SetMaxWidth(WmsBenchTile);
    s->SetMaxHeight(WmsBenchTile);
    s->SetOpacity(255);
    s->SetGamma(1.0f);
    s->SetDraw(0, true);
    Ref<IWmsLevel> root = MakeRef<TWmsLevel>(nullptr);
    root->SetName("korvi_test");
    for (const char* n : {"travniky", "stromy", "zive_ploty"}) root->AddLevel()->SetName(n);
    s->SetLevels(root);
    QImage map(WmsBenchWidth, WmsBenchHeight, QImage::Format_ARGB32), ident = map;
    Ref<TMapCanvasWindow> canvas = NewCanvas(map, ident);
    Ref<IMapProjection> pr = canvas->Projection();
    for (int c = 0; c < WmsTileCols(*pr, *s); ++c)
      for (int r = 0; r < WmsTileRows(*pr, *s); ++r)
        TileUrls.push_back(WmsGetMapUrl(TTargetID{twPaint, 0}, *canvas, {c, r}, *s));
  }
  ~TWmsBenchFixture() {
    if (Folder.empty()) return;
    int code = 0;
    WmsBenchRun("bash '" KORVI_WMS_SERVER_SCRIPT "' stop '" + Folder + "'; rm -rf '" + Folder + "'", code);
  }
  static Ref<TMapCanvasWindow> NewCanvas(QImage& Map, QImage& Ident) {
    Map.fill(0xFFFFFFFF);
    Ident.fill(0xFF000000);
    Ref<TMapCanvasWindow> canvas =
        MakeRef<TMapCanvasWindow>(TTargetID{twPaint, 0}, Map, Ident, [](const TSnapInfo&) { return 1; });
    canvas->SetBkColor(0xFFFFFFFFu);
    canvas->Projection()->SetProjection(96, WmsBenchCentre, WmsBenchScale, 0);
    return canvas;
  }
};

TWmsBenchFixture& WmsBenchFixture() {
  static TWmsBenchFixture f;
  return f;
}

void BM_WmsPaint(benchmark::State& State) {
  TWmsBenchFixture& f = WmsBenchFixture();
  if (!f.Error.empty()) {
    State.SkipWithError(f.Error.c_str());
    return;
  }
  QImage map(WmsBenchWidth, WmsBenchHeight, QImage::Format_ARGB32), ident = map;
  for (auto _ : State) {
    State.PauseTiming();
    Ref<TMapCanvasWindow> canvas = TWmsBenchFixture::NewCanvas(map, ident);
    State.ResumeTiming();
    if (f.Layer->Draw(twPaint, 0, canvas) != lrOK || f.Layer->DrawnTiles() != static_cast<int>(f.TileUrls.size())) {
      State.SkipWithError("the layer did not draw every tile");
      break;
    }
    canvas->Flush();
  }
  State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(f.TileUrls.size()));
}
// aim: 1.2
BENCHMARK(BM_WmsPaint)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_WmsPaint_Curl(benchmark::State& State) {
  TWmsBenchFixture& f = WmsBenchFixture();
  if (!f.Error.empty()) {
    State.SkipWithError(f.Error.c_str());
    return;
  }
  std::string command = "curl -s -f --noproxy '*'";
  for (const std::string& u : f.TileUrls) command += " -o /dev/null '" + u + "'";
  for (auto _ : State) {
    int code = 0;
    WmsBenchRun(command, code);
    if (code != 0) {
      State.SkipWithError("curl failed");
      break;
    }
  }
  State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(f.TileUrls.size()));
}
BENCHMARK(BM_WmsPaint_Curl)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace korvi

int main(int argc, char** argv) { return korvi::RunQtBenchmarks(argc, argv); }
