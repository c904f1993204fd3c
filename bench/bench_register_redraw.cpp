// The register of the running program drawn by its own layers, without the map window: the
// yardstick of the program's redraw (tools/program-redraw) that draws what the program draws.
//
//   BM_RegisterRedraw/<scale>/<objects>  the program started offscreen in a data folder of its own
//                              (its first start, as a new user's), the redraw benchmark's scene
//                              written into its application file on the register's levels with
//                              their styles (bench/RegisterFillKit.h, the same objects as
//                              tools/program-redraw's), then the paint manager's drawing of the map
//                              (every layer in its order, the manager's colours, zooms and quality)
//                              into the painting canvas over a 1920 x 1080 bitmap at 1:<scale>
//
// What the map window does beside it is left out: the identification bitmap, the snap outlines,
// the quick-info table, the progress window's refresh and the labels' room (the window's canvas
// leaves out an automatic label that would cover another; the painting canvas draws them all).
// The counter "us_per_object" is the drawing's time over the objects in the view.
//
// One program start serves every case of a run: each case's objects lie about a centre of their
// own, far from the others' views. tools/program-redraw runs one case a process, so that its
// file holds that case's objects alone, as the program's does.
//
// KORVI_BENCH_DUMP=<folder> writes each case's picture (register-<scale>-<objects>.png).
// Ours alone: no peer draws the register's styles.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include <unistd.h>

#include "bench/GrfSceneKit.h"
#include "bench/QtBenchMain.h"
#include "bench/RegisterFillKit.h"
#include "cmake/ProgramPaths.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapCanvasGdi.h"

using namespace korvi;
namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
// The cases' centres lie this far apart, beyond the widest view (1:5 000 is some 2.5 km wide).
constexpr double kCaseSpacing = 30000;

// The program's data folder, made before the application starts (the program finds it through
// the environment, as tools/program-redraw's sandbox gives it).
struct TSandbox {
  std::string Root;
  TSandbox() {
    Root = (fs::temp_directory_path() / ("korvi-register-redraw-" + std::to_string(::getpid()))).string();
    for (const char* sub : {"bin", "data", "config", "run", "state"}) fs::create_directories(fs::path(Root) / sub);
    fs::permissions(Root, fs::perms::owner_all, fs::perm_options::replace);
    fs::permissions(fs::path(Root) / "run", fs::perms::owner_all, fs::perm_options::replace);
    fs::copy_file(fs::path(KORVI_PROGRAM).parent_path() / "korvi.asc", fs::path(Root) / "bin" / "korvi.asc");
    setenv("HOME", Root.c_str(), 1);
    setenv("XDG_DATA_HOME", (Root + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Root + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (Root + "/run").c_str(), 1);
    setenv("XDG_STATE_HOME", (Root + "/state").c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("KORVI_DATA_HOME");
    unsetenv("KORVI_CONFIG_HOME");
  }
  ~TSandbox() {
    std::error_code e;
    fs::remove_all(Root, e);
  }
};

struct TProgram {
  TMapMainForm* Main = nullptr;
  std::string Error;
  // The centre of each case's objects, by scale and count.
  std::map<std::pair<double, int>, TMapCoordF> Cases;
  // The objects written so far (the next case's numbers follow them).
  std::int32_t Written = 0;
};

TSandbox* Sandbox = nullptr;
TProgram* Program = nullptr;

TProgram& StartedProgram() {
  if (!Program) {
    Program = new TProgram;
    Program->Main = registerfill::StartProgram(Sandbox->Root + "/bin/korvi.asc", Program->Error);
  }
  return *Program;
}

// The centre of the case's objects, written at its first use: the first case at the scene's own
// centre, the next ones to either side of it in turn.
bool CaseCentre(TProgram& P, double Scale, int Objects, TMapCoordF& Centre) {
  const auto key = std::make_pair(Scale, Objects);
  if (auto it = P.Cases.find(key); it != P.Cases.end()) {
    Centre = it->second;
    return true;
  }
  const int slot = static_cast<int>(P.Cases.size());
  const double offset = kCaseSpacing * ((slot + 1) / 2) * (slot % 2 ? 1 : -1);
  Centre = registerfill::SceneCentre();
  Centre.Y += offset;
  if (!registerfill::FillScene(Objects, Scale, Centre, P.Written + 1, P.Error)) return false;
  P.Written += Objects;
  P.Cases.emplace(key, Centre);
  return true;
}

void BM_RegisterRedraw(benchmark::State& State) {
  const double scale = static_cast<double>(State.range(0));
  const int objects = static_cast<int>(State.range(1));
  TProgram& program = StartedProgram();
  TMapCoordF centre;
  if (!program.Main || !CaseCentre(program, scale, objects, centre)) {
    State.SkipWithError(program.Error.c_str());
    return;
  }
  Ref<IViewPaintMgr> paint = ViewPaintMgr();
  if (!paint) {
    State.SkipWithError("the program has no paint manager");
    return;
  }
  QImage img(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  {
    Ref<TMapCanvasGdi> canvas = MakeRef<TMapCanvasGdi>(img);
    ApplyPaintSettings(*canvas, *paint);
    canvas->Projection()->SetProjection(registerfill::SceneDpi, centre, scale, 0);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : State) {
      img.fill(0);
      canvas->Clear();
      paint->DrawMap(0, canvas);
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    State.counters["us_per_object"] = us / static_cast<double>(State.iterations()) / objects;
  }
  State.counters["objects"] = objects;
  const std::string name = "register-" + std::to_string(static_cast<int>(scale)) + "-" + std::to_string(objects);
  grfscene::Dump(img, name.c_str());
}
BENCHMARK(BM_RegisterRedraw)
    ->ArgsProduct({{500, 5000}, {1000, 10000, 100000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinWarmUpTime(0.5)
    ->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  TSandbox sandbox;
  Sandbox = &sandbox;
  const int r = RunQtBenchmarks(argc, argv, [] {
    if (Program) {
      if (Program->Main) registerfill::StopProgram(Program->Main);
      delete Program;
      Program = nullptr;
    }
  });
  Sandbox = nullptr;
  return r;
}
