#include "objects/dialogs/Fr_GrfPreview.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <array>
#include <cmath>

#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapWindow.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjArc.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjDimension.h"
#include "objects/T_ObjEllipse.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPicture.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_ObjText.h"
#include "objects/attributes/T_GrfAttributesFrame.h"

namespace korvi {

namespace {

constexpr std::array<int, 10> ScaleItems = {50000, 20000, 10000, 5000, 2000, 1000, 500, 200, 100, 50};
// Axes, widths and heights below this are "none" (a tenth of a millimetre).
constexpr double TinySize = 0.0001;

TMapCoordF At(double DY, double DX) {
  return TMapCoordF{TGrfPreviewFrame::PreviewCentre.Y + DY, TGrfPreviewFrame::PreviewCentre.X + DX};
}

// The rectangle of half sizes HY and HX about the centre.
TMapRectF CentredRect(double HY, double HX) { return TMapRectF{At(-HY, -HX), At(HY, HX), 0}; }

bool EmptyRect(const TMapRectF& R) {
  return std::abs(R.P2.Y - R.P1.Y) < TinySize && std::abs(R.P2.X - R.P1.X) < TinySize;
}

// The numbered definition of the configuration's tables: a styled object looks in the styles'
// link table, any other in the configuration's own (an empty link name: the object's table).
Ref<IInterface> FindDefinition(const TGrfDrawCfg& Cfg, bool Styled, TGrfKind DefKind, const std::string& Link,
                               std::int32_t Number) {
  const TJivFullName table = GrfDrawCfgLinkTable(Cfg, Styled, Link);
  if (table.DatabaseName.empty() || table.TableName.empty()) return nullptr;
  Ref<IMapObjServices> s = ObjServices();
  Ref<IGRFCache> cache = s ? s->GRFCache() : nullptr;
  return cache ? cache->CreateNumberedDefinition(ltGrf, table, Number, DefKind) : nullptr;
}

// The extent of the contour of the sample under the canvas's projection.
TMapRectF ContourExtent(const Ref<IGrfObject>& Sample, const Ref<IMapProjection>& Pr, const TGrfDrawCfg& Cfg) {
  const TLines lines = Sample->Contour(Pr, Cfg);
  bool any = false;
  for (const auto& l : lines) any = any || !l.empty();
  return any ? LinesRect(lines, 0) : TMapRectF{};
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TGrfPreviewBox::TGrfPreviewBox(TGrfPreviewFrame* Owner, QWidget* Parent) : QWidget(Parent), FOwner(Owner) {
  setObjectName("Paint");
  setAutoFillBackground(false);
  setContextMenuPolicy(Qt::DefaultContextMenu);
}

void TGrfPreviewBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  FOwner->PaintPreview(p, width(), height());
}

// ---------------------------------------------------------------------------------------------

TGrfPreviewFrame::TGrfPreviewFrame(QWidget* Parent) : TxFrame(Parent) {
  setObjectName("GrfPreviewFrame");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  Paint = new TGrfPreviewBox(this, this);
  Paint->setMinimumSize(40, 30);
  lay->addWidget(Paint);
  PreviewPic = QImage(145, 97, QImage::Format_ARGB32_Premultiplied);
  PreviewPic.fill(palette().color(QPalette::Button));

  PreviewMnu = new QMenu(this);
  PreviewMnu->setObjectName("PreviewMnu");
  PreviewMnu->setToolTipsVisible(true);
  auto addItem = [this](const char* Name, const char* Caption, const char* Hint) {
    QAction* a = PreviewMnu->addAction(QString::fromUtf8(Caption));
    a->setObjectName(Name);
    a->setCheckable(true);
    if (Hint) a->setToolTip(QString::fromUtf8(Hint));
    return a;
  };
  ShowScaleMnu = addItem("ShowScaleMnu", "Zobrazovat měřítko", nullptr);
  ShowScaleMnu->setChecked(true);
  ShowLabelMnu = addItem("ShowLabelMnu", "Zobrazovat popisku", nullptr);
  ShowLabelMnu->setChecked(true);
  ShowLabelMnu->setVisible(false);
  PreviewMnu->addSeparator();
  AutoScaleMnu = addItem("AutoScaleMnu", "Automaticky", "Vybere měřítko podle velikosti definice");
  ViewScaleMnu = addItem("ViewScaleMnu", "Podle mapového okna", "Měřítko podle měřítka aktivního mapového okna");
  FModeItems = {AutoScaleMnu, ViewScaleMnu};
  for (int s : ScaleItems) {
    const std::string caption = s == 50 ? "1: 50" : "1:" + std::to_string(s);
    const std::string name = "Scale" + std::to_string(s) + "Mnu";
    QAction* a = addItem(name.c_str(), caption.c_str(), nullptr);
    a->setData(s);
    FModeItems.push_back(a);
  }
  TickMode(AutoScaleMnu);

  connect(ShowScaleMnu, &QAction::triggered, this, [this] { Repaint(); });
  connect(ShowLabelMnu, &QAction::triggered, this, [this] { Repaint(); });
  for (QAction* a : FModeItems)
    connect(a, &QAction::triggered, this, [this, a] {
      if (a->data().isValid()) FScale = a->data().toInt();
      TickMode(a);
      Repaint();
    });
  Paint->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Paint, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { PreviewMnu->popup(Paint->mapToGlobal(At)); });
}

TGrfPreviewFrame::~TGrfPreviewFrame() = default;

void TGrfPreviewFrame::TickMode(QAction* Item) {
  for (QAction* a : FModeItems) a->setChecked(a == Item);
}

QAction* TGrfPreviewFrame::FindScaleItem(int Denominator) const {
  return findChild<QAction*>(QString::fromStdString("Scale" + std::to_string(Denominator) + "Mnu"));
}

void TGrfPreviewFrame::SetAllowShowLabel(bool Value) {
  FAllowShowLabel = Value;
  ShowLabelMnu->setVisible(Value);
}

void TGrfPreviewFrame::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  ShowScaleMnu->setChecked(Cfg->ReadBool(Section, "ShowScale", true));
  if (FAllowShowLabel) ShowLabelMnu->setChecked(Cfg->ReadBool(Section, "ShowLabel", true));
  // The fixed scale first, so that a stored automatic or window mode wins in the group.
  FScale = Cfg->ReadInteger(Section, "Scale", 200);
  if (FScale <= 0) FScale = 200;
  for (QAction* a : FModeItems) a->setChecked(false);
  if (QAction* item = FindScaleItem(FScale)) item->setChecked(true);
  if (Cfg->ReadBool(Section, "AutoScale", true)) TickMode(AutoScaleMnu);
  if (Cfg->ReadBool(Section, "ViewScale", false)) TickMode(ViewScaleMnu);
}

void TGrfPreviewFrame::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  Cfg->WriteBool(Section, "ShowScale", ShowScaleMnu->isChecked());
  if (FAllowShowLabel) Cfg->WriteBool(Section, "ShowLabel", ShowLabelMnu->isChecked());
  Cfg->WriteInteger(Section, "Scale", FScale);
  Cfg->WriteBool(Section, "AutoScale", AutoScaleMnu->isChecked());
  Cfg->WriteBool(Section, "ViewScale", ViewScaleMnu->isChecked());
}

void TGrfPreviewFrame::Preview(const Ref<IGrfObject>& Obj) {
  FObj = Obj;
  Repaint();
}

void TGrfPreviewFrame::Repaint() { Paint->repaint(); }

QImage TGrfPreviewFrame::PreviewImage(int Width, int Height) {
  QImage img(Width, Height, QImage::Format_ARGB32_Premultiplied);
  img.fill(0);
  QPainter p(&img);
  PaintPreview(p, Width, Height);
  return img;
}

void TGrfPreviewFrame::DrawMessage(QPainter& Painter, int Width, int Height, const char* Text) {
  FMessage = Text;
  Ref<IViewPaintMgr> paint = ViewPaintMgr();
  Painter.fillRect(QRect(0, 0, Width, Height), ArgbColor(paint ? paint->BackgroundColor() : 0xFFF0F0F0u));
  QFont f = Painter.font();
  f.setPointSize(15);
  Painter.setFont(f);
  Painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
  Painter.drawText(QRect(0, 0, Width, Height), Qt::AlignCenter | Qt::TextSingleLine, QString::fromUtf8(Text));
}

void TGrfPreviewFrame::PaintPreview(QPainter& Painter, int Width, int Height) {
  FMessage.clear();
  FLastScale = 0;
  if (!FObj) return DrawMessage(Painter, Width, Height, MsgNoPreview);
  const Ref<IViewPaintMgr> paint = ViewPaintMgr();
  Ref<IGrfObject> sample = FObj->DuplicateGrf();
  if (!sample) return DrawMessage(Painter, Width, Height, MsgNoPreview);
  const TGrfKind kind = sample->Kind();

  // The configuration the object has in its layer; without a layer the default one over the
  // object's own table with that table's palette and link table.
  TGrfDrawCfg cfg = EmptyGrfDrawCfg();
  Ref<IMapObjServices> services = ObjServices();
  Ref<IGRFCache> cache = services ? services->GRFCache() : nullptr;
  if (sample->LayerType() != ltNone) {
    if (Ref<ILayerMgr> layers = services ? services->Layers() : nullptr)
      if (Ref<ILayerComm> layer = layers->GetLayer(sample->LayerType()))
        layer->GetDrawCfg(sample->SharingName(), sample->Table(), cfg);
  } else {
    cfg.Table = sample->Table();
    if (cache && !cfg.Table.TableName.empty()) {
      cfg.Palette = QueryInterface<IObjPalette>(cache->CreateDefinition(ltGrf, cfg.Table, 130));
      cfg.LinkTable = QueryInterface<IObjLinkTable>(cache->CreateDefinition(ltGrf, cfg.Table, 133));
    }
  }

  Ref<TMapCanvasGdi> canvas = MakeRef<TMapCanvasGdi>(&Painter, Width, Height);
  const TARGB background = paint ? paint->BackgroundColor() : 0xFFF0F0F0u;
  canvas->SetBkColor(background);
  if (paint) canvas->SetErrorColor(paint->ErrorColor());
  // An opaque background is filled by the painter itself: the same pixels as the canvas's Clear,
  // without its save, composition switch and restore on every redraw.
  if ((background >> 24) == 0xFF)
    Painter.fillRect(QRect(0, 0, Width, Height), ArgbColor(background));
  else
    canvas->Clear();
  canvas->SetQuality(rqBest);
  const double dpi = paint ? paint->MonitorResolution() : ViewMonitorResolution();

  // The style of the configuration's theme: the file's styles, else the default ones, else one
  // the application registers.
  const std::string styleName = sample->GetStyle(cfg.StyleTheme);
  const bool styled = cfg.Styles && !styleName.empty();
  if (styled) {
    bool found = cfg.Styles->StyleApply(styleName, sample) ||
                 (cfg.DefaultStyles && cfg.DefaultStyles->StyleApply(styleName, sample));
    if (!found) {
      Ref<ILayerGRF> grf = ObjLayerGrf();
      Ref<IGrfAppInterfaceEx> app = grf ? QueryInterface<IGrfAppInterfaceEx>(grf->App()) : nullptr;
      found = app && app->RegStyleExists(cfg.StyleTheme, styleName, kind);
    }
    if (!found) return DrawMessage(Painter, Width, Height, MsgNoStyle);
  }

  // Preparation by kind; each kind's interface is asked for once (the casts of a virtual
  // hierarchy are a good part of a redraw's time).
  const TMapCoordF centre = PreviewCentre;
  Ref<IGrfPoint> pt = kind == 1 ? QueryInterface<IGrfPoint>(sample) : nullptr;
  Ref<IGrfLine> line = kind == 2 ? QueryInterface<IGrfLine>(sample) : nullptr;
  Ref<IGrfArea> area = kind == 3 ? QueryInterface<IGrfArea>(sample) : nullptr;
  Ref<IGrfText> tx = kind == 4 ? QueryInterface<IGrfText>(sample) : nullptr;
  Ref<IGrfEllipse> el = kind == 5 ? QueryInterface<IGrfEllipse>(sample) : nullptr;
  Ref<IObjDimension> dim = kind == 6 ? QueryInterface<IObjDimension>(sample) : nullptr;
  Ref<IGrfPicture> pic = kind == 7 ? QueryInterface<IGrfPicture>(sample) : nullptr;
  Ref<IGrfArc> arc = kind == 9 ? QueryInterface<IGrfArc>(sample) : nullptr;
  if (pt) pt->SetOrigin(centre);
  if (tx) {
    tx->SetOrigin(centre);
    if (tx->Text().empty()) tx->SetText("Text");
  }
  if (el) el->SetOrigin(centre);
  if (arc) arc->SetOrigin(centre);
  if (pic) {
    TPictureDescriptionRec d = pic->Description();
    d.Origin = centre;
    pic->SetDescription(d);
    if (Ref<TPictureHolder> h = pic->Holder(); h && h->IsEmpty()) h->LoadFromBitmap(PreviewPic);
  }
  if (sample->GetLabelText(cfg.LabelTheme).empty()) sample->SetLabelText(cfg.LabelTheme, "popiska");
  sample->SetLabelDraw(FAllowShowLabel && ShowLabelMnu->isChecked());

  Ref<IMapProjection> pr = canvas->Projection();
  pr->SetProjection(dpi, centre, FScale, 0);
  TMapUnit unit = muMeter;
  if (AutoScaleMnu->isChecked()) {
    pr->SetProjection(dpi, centre, 100, 0);
    TMapRectF extent{};
    switch (kind) {
      case 1: {
        if (!pt || !pt->Def(cfg)) return DrawMessage(Painter, Width, Height, MsgNoDefinition);
        unit = pt->Units();
        pt->SetUnits(muMeter);
        extent = ContourExtent(sample, pr, cfg);
        break;
      }
      case 2:
      case 9: {
        IObjLineDisplay* ld = line ? static_cast<IObjLineDisplay*>(line.get()) : static_cast<IObjLineDisplay*>(arc.get());
        TLineDisplayRec d = ld ? ld->DisplayRec() : LineDisplayDefault();
        if (arc && arc->AxisA() >= TinySize && arc->AxisB() >= TinySize) {
          extent = ContourExtent(sample, pr, cfg);
        } else if (d.LineMode == dmCustom) {
          auto def = QueryInterface<IObjLineDef>(FindDefinition(cfg, styled, 135, d.CustomDefLink, d.CustomDefNumber));
          if (!def) return DrawMessage(Painter, Width, Height, MsgNoDefinition);
          unit = d.CustomUnit;
          d.CustomUnit = muMeter;
          ld->SetDisplayRec(d);
          const double l = d.CustomZoomLength * (3.0 * def->Length() + def->StartLength() + def->EndLength());
          const double w = d.CustomZoomWidth * def->Width();
          extent = CentredRect(l / 2, w / 2);
        } else {
          unit = d.LineWidth.Units;
          const double s = 12 * pr->MapSize(d.LineWidth);
          extent = CentredRect(s / 2, s / 2);
        }
        break;
      }
      case 3:
      case 5: {
        IObjAreaDisplay* ad = area ? static_cast<IObjAreaDisplay*>(area.get()) : static_cast<IObjAreaDisplay*>(el.get());
        TAreaDisplayRec d = ad ? ad->AreaDisplay() : TAreaDisplayRec{};
        if (el && el->AxisA() >= TinySize && el->AxisB() >= TinySize) {
          extent = ContourExtent(sample, pr, cfg);
        } else if (d.FillingMode == dmCustom) {
          auto def = QueryInterface<IObjHatchDef>(
              FindDefinition(cfg, styled, 136, d.CustomFillingDefLink, d.CustomFillingDefNumber));
          if (!def) return DrawMessage(Painter, Width, Height, MsgNoDefinition);
          unit = d.CustomFillingUnit;
          d.CustomFillingUnit = muMeter;
          ad->SetAreaDisplay(d);
          const double a = d.CustomFillingZoomWidth * 3.0 * def->Width();
          const double b = d.CustomFillingZoomHeight * 3.0 * def->Width();
          extent = CentredRect(a / 2, b / 2);
        } else {
          unit = d.FillingHatchSize.Units;
          const double s = 12 * pr->MapSize(d.FillingHatchSize);
          extent = CentredRect(s / 2, s / 2);
        }
        break;
      }
      case 4:
        extent = ContourExtent(sample, pr, cfg);
        break;
      case 6: {
        const double s = dim ? 10 * pr->MapSize(dim->Display().FontHeight) : 0;
        extent = CentredRect(s / 2, s / 2);
        break;
      }
      case 7: {
        const TPictureDescriptionRec d = pic ? pic->Description() : TPictureDescriptionRec{};
        extent = d.Width >= TinySize && d.Height >= TinySize ? ContourExtent(sample, pr, cfg) : CentredRect(6, 4);
        break;
      }
      default:
        break;
    }
    // An empty extent (a group) keeps 1:100 about the centre.
    if (!EmptyRect(extent)) pr->SetProjection(dpi, MapRectScale(extent, 1.2), TMapScaleRange{});
  } else if (ViewScaleMnu->isChecked()) {
    if (IMapWindows* windows = ViewMapWindows())
      if (IMapWindow* active = windows->Active())
        if (Ref<IMapProjection> wp = active->GetProjection()) pr->SetProjection(dpi, centre, wp->Scale(), 0);
  }

  // The sample by its kind, then its vertex or origin marks.
  const double vw = pr->ViewWidth();
  const double vh = pr->ViewHeight();
  TDynCoordFArray marks;
  bool draw = true;
  switch (kind) {
    case 2: {
      if (!line) break;
      line->ClearDescription();
      const TDynCoordFArray e{At(-0.4 * vw, 0), At(0.4 * vw, 0)};
      line->SetElements(TLines{e});
      marks = e;
      break;
    }
    case 3: {
      if (!area) break;
      area->ClearDescription();
      const TDynCoordFArray e{At(-0.4 * vw, -0.4 * vh), At(-0.4 * vw, 0.4 * vh), At(0.4 * vw, 0.4 * vh),
                              At(0.4 * vw, -0.4 * vh)};
      area->SetElements(TLines{e});
      marks = e;
      break;
    }
    case 5:
      if (el && (el->AxisA() < TinySize || el->AxisB() < TinySize)) {
        el->SetLockAxes(false);
        el->SetAxisB(0.4 * vw);
        el->SetAxisA(0.4 * vh);
      }
      marks = {centre};
      break;
    case 9:
      if (arc && (arc->AxisA() < TinySize || arc->AxisB() < TinySize)) {
        arc->SetLockAxes(false);
        arc->SetAxisB(0.4 * vw);
        arc->SetAxisA(0.4 * vh);
      }
      marks = {centre};
      break;
    case 6:
      if (dim) {
        dim->SetPointA(At(0.4 * vw, 0.2 * vh));
        dim->SetPointB(At(-0.4 * vw, 0.2 * vh));
        dim->SetPointC(dim->PointB());
        dim->SetLeaderDistance(static_cast<float>(0.4 * vh));
        marks = {dim->PointA(), dim->PointB()};
      }
      break;
    case 7:
      if (pic) {
        TPictureDescriptionRec d = pic->Description();
        if (d.Width < TinySize || d.Height < TinySize) {
          d.Width = static_cast<float>(0.8 * vw);
          d.Height = static_cast<float>(0.8 * vh);
          const double ratio = static_cast<double>(PreviewPic.width()) / PreviewPic.height();
          if (d.Width / d.Height > ratio)
            d.Width = static_cast<float>(d.Height * ratio);
          else
            d.Height = static_cast<float>(d.Width / ratio);
          pic->SetDescription(d);
        }
      }
      marks = {centre};
      break;
    case 1:
    case 4:
      marks = {centre};
      break;
    default:
      draw = false;
      break;
  }
  if (draw) {
    sample->Draw(canvas.get(), cfg, dmNormal);
    // The marks: crosses of 5 pixels (the canvas's ptCross of ps5), all white shadows one pixel
    // right and down first, then all black ones. Drawn with one pen per colour on the painter, whose
    // pen and brush (all the marks change) are given back to the canvas afterwards: a saved and
    // restored state copies the whole of it on every redraw.
    const QPen canvasPen = Painter.pen();
    const QBrush canvasBrush = Painter.brush();
    Painter.setBrush(Qt::NoBrush);
    for (const auto& [colour, d] : {std::pair{0xFFFFFFFFu, 1}, std::pair{0xFF000000u, 0}}) {
      Painter.setPen(QPen(ArgbColor(colour), 1));
      for (const TMapCoordF& m : marks) {
        const QPoint q = pr->TransformR2W(m);
        const int x = q.x() + d, y = q.y() + d;
        Painter.drawLine(x - 2, y, x + 2, y);
        Painter.drawLine(x, y - 2, x, y + 2);
      }
    }
    Painter.setPen(canvasPen);
    Painter.setBrush(canvasBrush);
  }
  FLastScale = pr->Scale();
  FLastUnit = AutoScaleMnu->isChecked() ? unit : muMeter;
  if (ShowScaleMnu->isChecked()) {
    const double px = pr->OnePixelSize();
    const TMapRectF br = pr->BoundingRect();
    const TMapCoordF p = OffsetCoord(br.P1, 10 * px, vh - 30 * px);
    DrawScale(canvas.get(), FLastUnit, p, TMapSize{120, muPixel}, TMapSize{30, muPixel}, TMapSize{0.6, muPoint},
              TMapSize{8, muPixel}, 128);
  }
}

TGrfPreviewFrame* AttachPreviewFrame(TGrfAttributesFrame* Frame) {
  if (!Frame) return nullptr;
  auto* preview = new TGrfPreviewFrame();
  preview->setObjectName("frmGrfPreview");
  Frame->SetPreviewFrame(preview, preview->PreviewMnu,
                         {[preview](const Ref<IMapCfgStorage>& Cfg, const std::string& S) { preview->LoadConfiguration(Cfg, S); },
                          [preview](const Ref<IMapCfgStorage>& Cfg, const std::string& S) { preview->SaveConfiguration(Cfg, S); }});
  Frame->OnPreview = [preview](const Ref<IGrfObject>& Obj) { preview->Preview(Obj); };
  return preview;
}

}  // namespace korvi
