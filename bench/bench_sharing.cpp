// The shared application files layer against bare QPainter on the same shapes:
//
//   BM_SapRedraw100k      the shared application files layer with another application's file
//                         attached draws a 1920 x 1080 view at 1:5 000 holding 100 000 objects of
//                         a town district (lines, areas, trees, labels on three levels: the scene
//                         of the vector layer's redraw benchmark) into the painting canvas over a
//                         bitmap (clear + Draw); two more files of the same application, empty,
//                         are attached beside it
//   BM_SapRedraw100k_Qt   bare QPainter drawing the same shapes, held in memory in map
//                         coordinates, into a picture of the same size in the layer's order
//
// The counter "owner_asks_per_file" of the layer's run: how often a pass asked the application
// server which application owns a file's database (`AppIdentOfDatabase`), per attached file and
// pass; it must stay 1, a request to the server each.
//
// KORVI_BENCH_DUMP=<folder> writes both pictures after the runs, to see what each side drew.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchCacheKit.h"
#include "bench/EngineBenchKit.h"
#include "bench/GrfSceneKit.h"
#include "bench/LayerBenchKit.h"
#include "bench/QtBenchMain.h"
#include "layers/external/sapfiles/S_LayerSap.h"
#include "layers/external/sapfiles/S_LayerSapCfg.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasGdi.h"
#include "objects/R_ObjFactory.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "ui/R_Msg.h"

using namespace korvi;
using namespace korvi::grfscene;
namespace fs = std::filesystem;

namespace {

// The embedded engine in a folder of its own with the registry the layer reads (the database,
// the server's time, one user holding every right, the graphic-object cache); the scene in the
// graphic file "Podklad" of another application ("ZELEN", whose database the hook names), with
// two empty files of the same application beside it.
struct TSapSide {
  std::string Folder = BenchFolder("sharing", "redraw");
  Ref<TjivManager> Mgr = MakeRef<TjivManager>();
  Ref<TBenchRegistry> Registry = MakeRef<TBenchRegistry>();
  Ref<TLayerSap> Layer;
  long OwnerAsks = 0;
  static constexpr int Files = 3;
  TSapSide() {
    SetSilentMode(true);
    RegisterNVObjectClasses();
    InstallGrfObjectFactory();
    benchkit::OpenBenchEngine(*Mgr, Folder, 1024);
    Registry->SetJIV(Mgr);
    Registry->SetASC(MakeRef<benchkit::TBenchAsc>(kNow));
    Registry->SetSysAdmin(MakeRef<layerbench::TBenchSysAdmin>());
    SetMapInterface(Registry);
    Registry->Cache->Activate();
    FillSceneFile("Podklad");
    for (const char* name : {"Prazdny1", "Prazdny2"}) {
      TJivError e;
      Ref<IGrfFile> f = TGrfFile::Open("DATA", name, "", true, e);
      auto levels = MakeRef<TObjLevels>();
      levels->AddLevel(1, "Stromy");
      if (!f || !f->ObjectInsert(levels, true)) std::abort();
    }
    SapAppIdentHook() = [this](const std::string& Database) {
      ++OwnerAsks;
      return Database == "DATA" ? std::string("ZELEN") : std::string();
    };
    Layer = TLayerSap::CreateWithCfg();
    Layer->Activate();
    for (const char* name : {"Podklad", "Prazdny1", "Prazdny2"}) Layer->Cfg()->FileAdd(true, "DATA", name, "");
  }
  ~TSapSide() {
    SetMapInterface(Registry);
    if (Layer) Layer->Deactivate();
    Layer = nullptr;
    SapAppIdentHook() = nullptr;
    Registry->Cache->Deactivate();
    SetMapInterface(nullptr);
    Registry = nullptr;
    Mgr = nullptr;
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
};

std::unique_ptr<TSapSide>& SapSlot() {
  static std::unique_ptr<TSapSide> s;
  return s;
}

// Both sides draw the same 100 000 objects of the view in the same order (level by level; within
// a level areas, lines, texts, points: the file's default kind order) into a 1920 x 1080 bitmap
// cleared to white, without antialiasing. Ours reads each record through the file's rectangle
// reader (the expiry by the server's time, the window's levels and kinds), loads the object and
// draws it through the canvas with its display attributes and the file's palette; the twin takes
// the shapes from memory, turns their map coordinates into pixels and paints them with QPainter.
void BM_SapRedraw100k(benchmark::State& State) {
  if (!SapSlot()) SapSlot() = std::make_unique<TSapSide>();
  TSapSide& side = *SapSlot();
  QImage img(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  Ref<TMapCanvasGdi> canvas = MakeRef<TMapCanvasGdi>(img);
  canvas->Projection()->SetProjection(kDpi, kCentre, kScale, 0);
  SetMapInterface(side.Registry);
  const long asksBefore = side.OwnerAsks;
  long passes = 0;
  for (auto _ : State) {
    canvas->Clear(0xFFFFFFFFu);
    if (side.Layer->Draw(twPaint, 0, canvas) != lrOK) {
      State.SkipWithError("the shared application files layer's drawing failed");
      break;
    }
    ++passes;
  }
  canvas = nullptr;
  State.counters["ink"] = Ink(img);
  State.counters["owner_asks_per_file"] =
      passes ? static_cast<double>(side.OwnerAsks - asksBefore) / (passes * TSapSide::Files) : 0;
  Dump(img, "sharing");
}
// aim: 1.5
BENCHMARK(BM_SapRedraw100k)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1)->MinTime(3);

// The same shapes painted by bare QPainter in the layer's order of kinds (GrfSceneKit.h).
void BM_SapRedraw100k_Qt(benchmark::State& State) { PaintSceneQt(State, "sharing_qt"); }
BENCHMARK(BM_SapRedraw100k_Qt)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1)->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
  return RunQtBenchmarks(argc, argv, [] { SapSlot().reset(); });
}
