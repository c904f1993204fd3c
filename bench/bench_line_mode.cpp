// The line editing mode on long lines: one element of 10 000 or 100 000 vertices (a street-like
// path 1 m per vertex with small bends, so that it seldom crosses itself) in a 1920 × 1080 map
// window at 1:1 000.
//
// Ours alone (no peer does the same work):
//   BM_LineHover/N     one pointer move without a button over empty space beside the line: the
//                      hover test runs over every vertex and segment, names the hint and sets the
//                      cursor (what happens on every mouse move)
//   BM_LineDrag/N      one pointer move while a selected vertex is dragged: the snap-target search
//                      and the preview duplicate with the vertex moved
//   BM_LineRepaint/N   one repaint of the mode layer: the object, the self-crossings, the
//                      elements with their vertices and the first-vertex mark
//   BM_LineRepaintSizes/N   the same with the segment lengths and running totals labelled
//
// Aim: every case under 16 ms (one frame), on 100 000 vertices too.
//
// Measured (release, pinned to cores 6,7 shared with other helpers' builds and benchmarks, load
// average 9-11 on eight cores, three interleaved runs of each build, medians, 10 000 / 100 000
// vertices): hover 0.035 / 0.355 ms, drag 0.027 / 0.258 ms, repaint 0.92 / 5.5 ms, repaint with
// sizes 3.7 / 9.5 ms. The hover and snap-target tests on one copy of the elements (instead of a
// bounds-checked call per vertex), the self-crossings swept once per shape, and marks and labels
// left out off the canvas brought them there from 0.71 / 10.5, 0.47 / 4.5, 4.6 / 36.6 and
// 39.8 / 388 ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <cmath>
#include <cstdlib>

#include "mapview/I_MapViewMgrs.h"
#include "ui/I_MapInterface.h"
#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapWindow.h"
#include "modes/edit/O_EditLine.h"
#include "objects/T_ObjLine.h"

using namespace korvi;

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr double Scale = 1000;
constexpr TMapCoordF Start{737000, 1042000};

void EnsureApp() {
  static QApplication* app = [] {
    if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_line_mode";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

TDynCoordFArray Path(int N) {
  TDynCoordFArray out;
  out.reserve(static_cast<std::size_t>(N));
  for (int i = 0; i < N; ++i)
    out.push_back(TMapCoordF{Start.Y + i, Start.X + 3 * std::sin(i / 25.0) + 0.4 * std::sin(i / 3.0)});
  return out;
}

// The registry with one map window centred on the middle of the line, and the mode editing it.
struct TScene {
  explicit TScene(int N) : Reg(MakeRef<TMapViewMgrsSlots>()) {
    EnsureApp();
    SetMapInterface(Reg);
    Window = std::make_unique<TMapWindow>(0);
    Window->resize(Width, Height);
    Window->GetProjection()->SetClientWidth(Width);
    Window->GetProjection()->SetClientHeight(Height);
    Middle = TMapCoordF{Start.Y + N / 2.0, Start.X};
    Window->GetProjection()->SetProjection(96, Middle, Scale, 0);
    Mode = QueryInterface<TOMEditLine>(ModeClass<TOMEditLine>("TOMEditLine").Create(omEditLine, ModeNoAction));
    Ref<TObjLine> line(new TObjLine());
    line->ElementAdd(Path(N));
    Mode->SetGrfObject(Ref<IGrfObject>(line));
    Mode->SignalActivate(false);
  }
  ~TScene() {
    Mode = nullptr;
    Window.reset();
    SetMapInterface(nullptr);
  }
  Ref<TMapViewMgrsSlots> Reg;
  std::unique_ptr<TMapWindow> Window;
  Ref<TOMEditLine> Mode;
  TMapCoordF Middle;
};

void BM_LineHover(benchmark::State& state) {
  TScene s(static_cast<int>(state.range(0)));
  // 20 m beside the line: nothing in reach, so every vertex and segment is tested.
  const TMapCoordF p{s.Middle.Y, s.Middle.X + 20};
  for (auto _ : state) {
    s.Mode->PointingDeviceMove(s.Window.get(), p, false);
    benchmark::DoNotOptimize(s.Mode->Hint());
  }
  state.SetLabel(s.Mode->Hint());
}

void BM_LineDrag(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TScene s(n);
  Ref<IGrfLine> line = QueryInterface<IGrfLine>(s.Mode->FetchGrfObject());
  const TMapCoordF v = line->GetCoord(0, n / 2);
  s.Mode->PointingDeviceDown(s.Window.get(), v, false);
  double dx = 0;
  for (auto _ : state) {
    dx = dx > 10 ? 0 : dx + 0.5;
    s.Mode->PointingDeviceMove(s.Window.get(), TMapCoordF{v.Y, v.X + 5 + dx}, false);
  }
  if (s.Mode->MovingMode() != TELMovingMode::mmMove) state.SkipWithError("no drag");
}

void Repaint(benchmark::State& state, TShowSize Sizes) {
  TScene s(static_cast<int>(state.range(0)));
  s.Mode->SetShowSize(Sizes);
  QImage img(Width, Height, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    img.fill(0xFFFFFFFFu);
    auto c = MakeRef<TMapCanvasGdi>(img);
    c->Projection()->SetProjection(s.Window->GetProjection());
    c->SetBkColor(0xFFFFFFFFu);
    s.Mode->WindowPaint(s.Window.get(), c);
  }
}

void BM_LineRepaint(benchmark::State& state) { Repaint(state, ssNone); }
void BM_LineRepaintSizes(benchmark::State& state) { Repaint(state, ssSmall); }

}  // namespace

BENCHMARK(BM_LineHover)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(100000);
BENCHMARK(BM_LineDrag)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(100000);
BENCHMARK(BM_LineRepaint)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(100000);
BENCHMARK(BM_LineRepaintSizes)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(100000);

BENCHMARK_MAIN();
