// The transformation mode's preview of 10 000 selected objects: the outlines of all of them
// carried through the mode's transformation, as the mode does at every repaint of a drag, against
// Qt's QTransform::map of the same points. Both sides write every point into an output of the same
// shape, kept from run to run, so neither allocates in the timed loop.
#include <benchmark/benchmark.h>

#include <QTransform>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "bench/QtBenchMain.h"
#include "modes/edit/O_GrfTran.h"
#include "objects/T_ObjLine.h"

namespace korvi {
namespace {

// N lines of five vertices scattered over a square kilometre.
Ref<IMapObjects> Lines(int N) {
  auto list = MakeRef<TMapObjects>();
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / (1u << 24);
  };
  for (int i = 0; i < N; ++i) {
    auto l = MakeRef<TObjLine>();
    const double y = 737000 + 1000 * next(), x = 1042000 + 1000 * next();
    TDynCoordFArray pts;
    for (int k = 0; k < 5; ++k) pts.push_back(TMapCoordF{y + 10 * next(), x + 10 * next()});
    l->SetElementCount(1);
    l->SetElementCoords(0, pts);
    list->Add(l);
  }
  return list;
}

// A drag's transformation: turned, stretched, skewed and moved.
TTransformation DragTran() {
  TTransformation t;
  const TMapCoordF o{737500, 1042500};
  t.Rotation(o, 0.3);
  t.Zoom(o, 1.2, 0.9);
  t.Skew(o, 0.1);
  t.Move(12.5, -7.25);
  return t;
}

struct TFixture {
  explicit TFixture(int N) {
    Preview.Assign(Lines(N));
    for (const auto& line : Preview.Contours()) {
      QPolygonF p;
      for (const TMapCoordF& c : line) p.append(QPointF(c.X, c.Y));
      Source.push_back(p);
    }
    Out.resize(Source.size());
    for (std::size_t i = 0; i < Source.size(); ++i) Out[i].resize(Source[i].size());
  }
  TTranPreview Preview;
  std::vector<QPolygonF> Source, Out;
};

TFixture& Fixture(int N) {
  static std::map<int, std::unique_ptr<TFixture>> fixtures;
  auto& f = fixtures[N];
  if (!f) f = std::make_unique<TFixture>(N);
  return *f;
}

// Ours: the mode's preview step on the outlines it took at Assign.
void BM_TranPreview(benchmark::State& state) {
  TFixture& f = Fixture(static_cast<int>(state.range(0)));
  const TTransformation t = DragTran();
  TLines out;
  f.Preview.Transformed(t, out);
  for (auto _ : state) {
    f.Preview.Transformed(t, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(f.Preview.PointCount()));
}

// Qt's: the same points through the same matrix (x is the map's X, y its Y).
void BM_TranPreview_Qt(benchmark::State& state) {
  TFixture& f = Fixture(static_cast<int>(state.range(0)));
  const TTransformation t = DragTran();
  const QTransform q(t.K[0][0], t.K[1][0], t.K[0][1], t.K[1][1], t.B[0], t.B[1]);
  // Both sides must agree before either is timed.
  TLines ours;
  f.Preview.Transformed(t, ours);
  const QPointF p = q.map(f.Source[0][0]);
  if (std::fabs(p.x() - ours[0][0].X) > 1e-6 || std::fabs(p.y() - ours[0][0].Y) > 1e-6) {
    state.SkipWithError("the two transformations differ");
    return;
  }
  for (auto _ : state) {
    for (std::size_t i = 0; i < f.Source.size(); ++i) {
      const QPointF* s = f.Source[i].constData();
      QPointF* d = f.Out[i].data();
      for (qsizetype k = 0, n = f.Source[i].size(); k < n; ++k) d[k] = q.map(s[k]);
    }
    benchmark::DoNotOptimize(f.Out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(f.Preview.PointCount()));
}

// aim: 1.5
BENCHMARK(BM_TranPreview)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TranPreview_Qt)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvi

int main(int argc, char** argv) { return korvi::RunQtBenchmarks(argc, argv); }
