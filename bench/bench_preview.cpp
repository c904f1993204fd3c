// The preview frame's redraw of one sample (a line, an area) against bare QPainter drawing the
// same picture. Both sides paint a 300 x 200 image through a painter: the background (filled by
// the painter, as on a widget in a paint event), the sample's pen or filling, then the white and
// black crosses on its vertices, with the same smoothing; the scale bar is switched off. Ours also does what every redraw of the frame does: it duplicates the
// object, asks the layer for the drawing configuration, sets up the canvas and projection and
// draws through the object model. Before timing, the two images are compared pixel for pixel.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "bench/QtBenchMain.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapProjection.h"
#include "objects/I_ObjServices.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/dialogs/Fr_GrfPreview.h"
#include "ui/I_MapCfg.h"

namespace korvi {
namespace {

constexpr int W = 300;
constexpr int H = 200;
constexpr int Scale = 500;
constexpr TARGB Background = 0xFFF4F0E0u;
constexpr TARGB LineColour = 0xFF2050A0u;
constexpr TARGB FillColour = 0xFF40A040u;

class TRegistry : public TMapViewMgrsSlots, public TObjServicesSlots {
public:
  Ref<IMapGUI> GUI() override { return TMapViewMgrsSlots::GUI(); }
  Ref<ICfgMgr> Cfg() override { return TMapViewMgrsSlots::Cfg(); }
  Ref<IDbToolsMgr> DbTools() override { return TMapViewMgrsSlots::DbTools(); }
  Ref<IProcessControlMgr> ProcessControl() override { return TMapViewMgrsSlots::ProcessControl(); }
};

class TViewPaint : public virtual IViewPaintMgr, public virtual TInterfacedObject {
public:
  TARGB BackgroundColor() override { return Background; }
  TARGB ErrorColor() override { return 0xFFFF0000u; }
  TARGB ConflictColor() override { return 0xFFFFFFFFu; }
  bool ResolveConflict() override { return false; }
  TRenderQuality RenderQuality() override { return rqBest; }
  double PixelZoom() override { return 1; }
  double PointZoom() override { return 1; }
  double MonitorResolution() override { return 96; }
  std::uint32_t PreviewLayers() override { return 0; }
  void DrawMap(int, const Ref<IMapCanvas>&) override {}
  void DrawPreview(const Ref<IMapCanvas>&, std::uint32_t) override {}
  void DrawOverlays(int, const Ref<IMapCanvas>&) override {}
};

class TObjPaint : public virtual IPaintMgr, public virtual TInterfacedObject {
public:
  THighLightedCfg DisplaySelected() override { return {}; }
  THighLightedCfg DisplayIdent() override { return {}; }
  THighLightedCfg DisplayLocalization() override { return {}; }
};

class TCache : public virtual IGRFCache, public virtual TInterfacedObject {
public:
  Ref<IInterface> CreateDefinition(TLayerType, const TJivFullName&, TGrfKind Kind) override {
    return Kind == 130 ? Ref<IInterface>(Palette) : nullptr;
  }
  Ref<IObjPalette> Palette;
};

// The drawing configuration of any table: a palette whose colour 1 is the line's, 2 the filling's.
class TLayer : public virtual ILayerGRF, public virtual TInterfacedObject {
public:
  std::string ObjectName(const Ref<IGrfObject>&) override { return ""; }
  void GetDrawCfg(const std::string&, const TJivFullName& Table, TGrfDrawCfg& Cfg) override {
    Cfg = EmptyGrfDrawCfg();
    Cfg.Table = Table;
    Cfg.Palette = Palette;
  }
  Ref<ILayerGrfCfg> Cfg() override { return nullptr; }
  Ref<IGrfAppInterface> App() override { return nullptr; }
  Ref<IObjPalette> Palette;
};

class TLayers : public virtual ILayerMgr, public virtual TInterfacedObject {
public:
  Ref<ILayerComm> GetLayer(TLayerType Kind) override { return Kind == ltGrf ? Ref<ILayerComm>(Layer) : nullptr; }
  Ref<ILayerGRF> Grf() override { return Layer; }
  Ref<TLayer> Layer = MakeRef<TLayer>();
};

struct TFixture {
  TFixture() {
    TPalette colours(3);
    colours[0].Color = 0xFF000000u;
    colours[1].Color = LineColour;
    colours[2].Color = FillColour;
    auto palette = MakeRef<TObjPaletteTable>(colours);
    Registry = MakeRef<TRegistry>();
    Registry->TMapViewMgrsSlots::FPaint = MakeRef<TViewPaint>();
    Registry->SetPaint(Ref<IPaintMgr>(MakeRef<TObjPaint>()));
    auto cache = MakeRef<TCache>();
    cache->Palette = palette;
    Registry->SetGRFCache(Ref<IGRFCache>(cache));
    auto layers = MakeRef<TLayers>();
    layers->Layer->Palette = palette;
    Registry->SetLayers(Ref<ILayerMgr>(layers));
    SetMapInterface(Ref<IMapInterface>(Registry));
    Frame = std::make_unique<TGrfPreviewFrame>();
    auto cfg = MakeRef<TMemCfgStorage>();
    cfg->WriteBool("P", "AutoScale", false);
    cfg->WriteBool("P", "ShowScale", false);
    cfg->WriteInteger("P", "Scale", Scale);
    Frame->LoadConfiguration(cfg, "P");

    Line = MakeRef<TObjLine>();
    TLineDisplayRec ld = Line->DisplayRec();
    ld.LineWidth = TMapSize{3, muPixel};
    ld.LineColor = 1;
    Line->SetDisplayRec(ld);
    Area = MakeRef<tObjArea>();
    TAreaDisplayRec ad = Area->AreaDisplay();
    ad.OutlineMode = dmNone;
    ad.FillingMode = dmStandard;
    ad.FillingHatchStyle = hsSolid;
    ad.FillingFgColor = 2;
    Area->SetAreaDisplay(ad);
    for (const Ref<IGrfObject>& o : {Ref<IGrfObject>(Line), Ref<IGrfObject>(Area)}) {
      o->SetLayerType(ltGrf);
      o->SetTable(TJivFullName::Make("applic", "trees", ""));
    }

    auto pr = MakeRef<TMapProjection>(W, H);
    pr->SetProjection(96, TGrfPreviewFrame::PreviewCentre, Scale, 0);
    const double vw = pr->ViewWidth(), vh = pr->ViewHeight();
    auto at = [&](double dy, double dx) {
      return pr->TransformR2W(
          TMapCoordF{TGrfPreviewFrame::PreviewCentre.Y + dy, TGrfPreviewFrame::PreviewCentre.X + dx});
    };
    LinePoints = QPolygon({at(-0.4 * vw, 0), at(0.4 * vw, 0)});
    AreaPoints = QPolygon({at(-0.4 * vw, -0.4 * vh), at(-0.4 * vw, 0.4 * vh), at(0.4 * vw, 0.4 * vh),
                           at(0.4 * vw, -0.4 * vh)});
    Image = QImage(W, H, QImage::Format_ARGB32_Premultiplied);
  }
  ~TFixture() { SetMapInterface(nullptr); }

  Ref<TRegistry> Registry;
  std::unique_ptr<TGrfPreviewFrame> Frame;
  Ref<TObjLine> Line;
  Ref<tObjArea> Area;
  QPolygon LinePoints, AreaPoints;
  QImage Image;
};

TFixture*& FixtureSlot() {
  static TFixture* f = nullptr;
  return f;
}

TFixture& Fixture() {
  if (!FixtureSlot()) FixtureSlot() = new TFixture();
  return *FixtureSlot();
}

void OursInto(TFixture& F, const Ref<IGrfObject>& Obj, QImage& Img) {
  QPainter p(&Img);
  F.Frame->PaintPreview(p, W, H);
}

void Marks(QPainter& P, const QPolygon& Points) {
  for (const auto& [colour, d] : {std::pair{0xFFFFFFFFu, 1}, std::pair{0xFF000000u, 0}}) {
    P.setPen(QPen(QColor::fromRgba(colour), 1));
    P.setBrush(Qt::NoBrush);
    for (const QPoint& q : Points) {
      const int x = q.x() + d, y = q.y() + d;
      P.drawLine(x - 2, y, x + 2, y);
      P.drawLine(x, y - 2, x, y + 2);
    }
  }
}

void BareInto(TFixture& F, bool IsLine, QImage& Img) {
  QPainter p(&Img);
  // The background through the painter, as a paint event fills a widget.
  p.fillRect(QRect(0, 0, W, H), QColor::fromRgba(Background));
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  if (IsLine) {
    QPen pen(QColor::fromRgba(LineColour), 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(5);
    p.setPen(pen);
    p.drawPolyline(F.LinePoints);
    Marks(p, F.LinePoints);
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(FillColour));
    p.drawPolygon(F.AreaPoints, Qt::OddEvenFill);
    Marks(p, F.AreaPoints);
  }
}

bool SamePictures(TFixture& F, bool IsLine, const Ref<IGrfObject>& Obj) {
  QImage ours(W, H, QImage::Format_ARGB32_Premultiplied), bare(W, H, QImage::Format_ARGB32_Premultiplied);
  F.Frame->Preview(Obj);
  OursInto(F, Obj, ours);
  BareInto(F, IsLine, bare);
  return ours == bare;
}

void Ours(benchmark::State& State, bool IsLine) {
  TFixture& f = Fixture();
  const Ref<IGrfObject> obj = IsLine ? Ref<IGrfObject>(f.Line) : Ref<IGrfObject>(f.Area);
  if (!SamePictures(f, IsLine, obj)) {
    State.SkipWithError("the preview and bare QPainter paint different pixels");
    return;
  }
  f.Frame->Preview(obj);
  for (auto _ : State) {
    OursInto(f, obj, f.Image);
    benchmark::DoNotOptimize(f.Image.constBits());
  }
}

void Bare(benchmark::State& State, bool IsLine) {
  TFixture& f = Fixture();
  const Ref<IGrfObject> obj = IsLine ? Ref<IGrfObject>(f.Line) : Ref<IGrfObject>(f.Area);
  if (!SamePictures(f, IsLine, obj)) {
    State.SkipWithError("the preview and bare QPainter paint different pixels");
    return;
  }
  for (auto _ : State) {
    BareInto(f, IsLine, f.Image);
    benchmark::DoNotOptimize(f.Image.constBits());
  }
}

// Both: one redraw of a line sample of a 3-pixel solid pen with its two vertex marks.
void BM_PreviewLine(benchmark::State& State) { Ours(State, true); }
void BM_PreviewLine_Qt(benchmark::State& State) { Bare(State, true); }
// Both: one redraw of an area sample with a solid filling and its four vertex marks.
void BM_PreviewArea(benchmark::State& State) { Ours(State, false); }
void BM_PreviewArea_Qt(benchmark::State& State) { Bare(State, false); }

// aim: 1.5
BENCHMARK(BM_PreviewLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreviewLine_Qt)->Unit(benchmark::kMicrosecond);
// aim: 1.5
BENCHMARK(BM_PreviewArea)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreviewArea_Qt)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvi

int main(int argc, char** argv) {
  return korvi::RunQtBenchmarks(argc, argv, [] {
    delete korvi::FixtureSlot();
    korvi::FixtureSlot() = nullptr;
  });
}
