// The print of a map to PDF: 100 000 objects (short lines of four points, 0.3 m wide, spread over
// an A4 landscape sheet at 1:500) printed by the print mode's job, against bare QPainter into
// QPdfWriter drawing the same paths. Both sides write one A4 landscape page at 1200 dpi into
// memory: ours sets up the page, the map's place and the canvas, walks the window's layers with the
// print target and projects every point to the printer's pixels; the peer draws the same points in
// map metres through one world transformation onto the same place of the page, the same pen.
// Neither draws the frame, the title or the decorations.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>
#include <memory>
#include <random>

#include "base/T_SharedRecords.h"
#include "bench/QtBenchMain.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapCanvas.h"
#include "modes/O_Print.h"
#include "ui/I_MapInterface.h"

namespace korvi {
namespace {

constexpr TMapCoordF Centre{737500, 1042500};
constexpr int Objects = 100000;

// The objects: four points each, within the sheet's map of 138.5 × 91 m.
const std::vector<TDynCoordFArray>& Paths() {
  static const std::vector<TDynCoordFArray> paths = [] {
    std::vector<TDynCoordFArray> p;
    p.reserve(Objects);
    std::mt19937 rnd(7);
    std::uniform_real_distribution<double> y(-65, 65), x(-42, 42), d(-2, 2);
    for (int i = 0; i < Objects; ++i) {
      TDynCoordFArray line;
      TMapCoordF at{Centre.Y + y(rnd), Centre.X + x(rnd)};
      for (int k = 0; k < 4; ++k) {
        line.push_back(at);
        at = TMapCoordF{at.Y + d(rnd), at.X + d(rnd)};
      }
      p.push_back(std::move(line));
    }
    return p;
  }();
  return paths;
}

class TPathsLayer : public virtual IViewLayer, public virtual IViewLayerDraw, public virtual TInterfacedObject {
public:
  bool IsIdent(int, const TSnapInfo&) override { return false; }
  std::string ObjectName(const TSnapInfo&) override { return {}; }
  std::string ObjectName(const Ref<IViewObject>&) override { return {}; }
  Ref<IViewObject> GetObject(const TGrfIdt&) override { return nullptr; }
  int RenderQuality() override { return 1; }
  TReadResult Draw(TTarget, int, const Ref<IMapCanvas>& C) override {
    IMCPen* pen = C->GetPen();
    pen->SetDashStyle(dsSolid);
    pen->SetColor(0xFF2050A0u);
    pen->SetWidth(TMapSize{0.3, muMeter});
    for (const TDynCoordFArray& p : Paths()) C->DrawLine(p);
    return lrOK;
  }
  TReadResult Preview(const Ref<IMapCanvas>&) override { return lrOK; }
};

class TLayers : public virtual IViewLayerMgr, public virtual TInterfacedObject {
public:
  Ref<IViewLayer> GetLayer(TLayerType Layer) override { return Layer == ltGrf ? Ref<IViewLayer>(Paths) : nullptr; }
  std::vector<TLayerType> GetDrawOrder(int) override { return {ltGrf}; }
  std::uint32_t ValidActiveLayers() override { return 1u << ltGrf; }
  Ref<IViewDisplaySettings> DisplaySettings() override { return nullptr; }
  bool GrfIsActiveFile() override { return true; }
  int GrfSelectionCount() override { return 0; }
  void GrfDrawSelect(int, const Ref<IMapCanvas>&) override {}
  Ref<IViewObject> GrfReadObject(const std::string&, std::string&) override { return nullptr; }
  Ref<TPathsLayer> Paths = MakeRef<TPathsLayer>();
};

struct TFixture {
  TFixture() {
    Registry = MakeRef<TMapViewMgrsSlots>();
    Registry->FLayers = MakeRef<TLayers>();
    SetMapInterface(Ref<IMapInterface>(Registry));
    Paths();
  }
  ~TFixture() { SetMapInterface(nullptr); }
  Ref<TMapViewMgrsSlots> Registry;
};

// Made at the first run and dropped while the application still exists (the registry's managers
// hold painters' fonts).
std::unique_ptr<TFixture>& FixtureSlot() {
  static std::unique_ptr<TFixture> f;
  return f;
}

TFixture& Fixture() {
  if (!FixtureSlot()) FixtureSlot() = std::make_unique<TFixture>();
  return *FixtureSlot();
}

TMapPrintJob Job() {
  TPrintArea a;
  a.Origin = Centre;
  a.Scale = 500;
  a.Paper = PrintPaperA4;
  a.Landscape = true;
  TMapPrintSettings s;
  s.Border = false;
  s.Title = false;
  return TMapPrintJob(a, s, 0, "");
}

void BM_MapPrintPdf100k(benchmark::State& State) {
  Fixture();
  const TMapPrintJob job = Job();
  std::int64_t bytes = 0;
  for (auto _ : State) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    {
      QPdfWriter writer(&buffer);
      writer.setResolution(1200);
      job.SetUpDevice(writer);
      job.Print(writer);
    }
    bytes = out.size();
  }
  State.counters["bytes"] = static_cast<double>(bytes);
}

void BM_MapPrintPdf100k_Qt(benchmark::State& State) {
  Fixture();
  const TMapPrintJob job = Job();
  const QRectF mm = job.MapRectMm();
  std::int64_t bytes = 0;
  for (auto _ : State) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    {
      QPdfWriter writer(&buffer);
      writer.setResolution(1200);
      job.SetUpDevice(writer);
      QPainter p(&writer);
      const double px = 1200 / 25.4;
      const QRectF map(mm.left() * px, mm.top() * px, mm.width() * px, mm.height() * px);
      p.setClipRect(map);
      // Map metres to the page: 1 m = 2 mm at 1:500; Y grows to the left, X downwards.
      const double k = 1000.0 / 500 * px;
      QTransform t(-k, 0, 0, k, map.center().x() + Centre.Y * k, map.center().y() - Centre.X * k);
      p.setTransform(t);
      p.setPen(QPen(QColor::fromRgba(0xFF2050A0u), 0.3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
      QPolygonF poly(4);
      for (const TDynCoordFArray& path : Paths()) {
        for (int i = 0; i < 4; ++i) poly[i] = QPointF(path[i].Y, path[i].X);
        p.drawPolyline(poly);
      }
    }
    bytes = out.size();
  }
  State.counters["bytes"] = static_cast<double>(bytes);
}

// aim: 1.5
BENCHMARK(BM_MapPrintPdf100k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapPrintPdf100k_Qt)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korvi

int main(int argc, char** argv) {
  return korvi::RunQtBenchmarks(argc, argv, [] { korvi::FixtureSlot().reset(); });
}
