#include "modes/O_Print.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QToolBar>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>

#include "base/R_Geom.h"
#include "base/R_GlobalFlags.h"
#include "base/R_Polyline.h"
#include "base/T_SharedRecords.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapProjection.h"
#include "mapview/T_MapWindow.h"
#include "modes/O_View.h"
#include "ui/I_MapCfg.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Cursor.h"

namespace korvi {

namespace {

std::function<TMapPrintSettings()>& SettingsSource() {
  static std::function<TMapPrintSettings()> s;
  return s;
}

std::function<std::string()>& FileNameSource() {
  static std::function<std::string()> s;
  return s;
}

std::function<std::string()>& ActiveFileSource() {
  static std::function<std::string()> s;
  return s;
}

double ReadReal(const Ref<IMapCfgStorage>& Cfg, const std::string& Section, const char* Ident, double Default) {
  const std::string text = Cfg->ReadString(Section, Ident, "");
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(v) ? v : Default;
}

std::string RealText(double V) {
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, V);
  return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// The modes that the print mode replaces when it starts: the view, selection, identification and
// measuring modes that may run above the mode beneath.
constexpr TOperatingModeTypes PrintOtherModes =
    ModeBit(omGrfSelect) | ModeBit(omZoom) | ModeBit(omMoveView) | ModeBit(omRotateView) | ModeBit(omScaleView) |
    ModeBit(omSkewView) | ModeBit(omIdent) | ModeBit(omMeasureDistance) | ModeBit(omGeodetic) | ModeBit(omCutOut);

constexpr double PointInch = 25.4;

TRenderQuality QualityOf(int LayerQuality, const TMapPrintSettings& S) {
  switch (LayerQuality) {
    case 1: return rqStandard;
    case 2: return rqBest;
    default: return S.RenderQuality >= 2 ? rqBest : rqStandard;
  }
}

bool PointInPolygon(const TDynCoordFArray& Poly, const TMapCoordF& P) {
  bool in = false;
  for (std::size_t i = 0, j = Poly.size() - 1; i < Poly.size(); j = i++) {
    const TMapCoordF& a = Poly[i];
    const TMapCoordF& b = Poly[j];
    if ((a.X > P.X) != (b.X > P.X) && P.Y < (b.Y - a.Y) * (P.X - a.X) / (b.X - a.X) + a.Y) in = !in;
  }
  return in;
}

// Keeps the keys for the line edit it watches while it has the focus: the program's shortcuts (Enter
// accepts the running mode and so prints, Ctrl+A selects every object, Backspace deletes a
// measured point) would take them first. Escape still reaches the program.
class TKeysKeeper : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* E) override {
    if (E->type() != QEvent::ShortcutOverride) return false;
    if (static_cast<QKeyEvent*>(E)->key() == Qt::Key_Escape) return false;
    E->accept();
    return true;
  }
};

}  // namespace

void SetMapPrintSettingsSource(std::function<TMapPrintSettings()> Source) { SettingsSource() = std::move(Source); }

TMapPrintSettings MapPrintSettings() { return SettingsSource() ? SettingsSource()() : TMapPrintSettings{}; }

void SetMapPrintFileNameSource(std::function<std::string()> Source) { FileNameSource() = std::move(Source); }
void SetMapPrintActiveFileSource(std::function<std::string()> Source) { ActiveFileSource() = std::move(Source); }

std::string MapPrintTitle() {
  std::string file = ActiveFileSource() ? ActiveFileSource()() : std::string();
  if (file.empty() && FileNameSource()) file = FileNameSource()();
  const std::string date = QDate::currentDate().toString(QStringLiteral("d.M.yyyy")).toStdString();
  return file.empty() ? date : file + "   " + date;
}

const std::vector<TPrintPaper>& PrintPapers() {
  static const std::vector<TPrintPaper> papers = {{"A5", 148, 210}, {"A4", 210, 297}, {"A3", 297, 420},
                                                  {"A2", 420, 594}, {"A1", 594, 841}, {"A0", 841, 1189}};
  return papers;
}

const std::vector<double>& PrintScales() {
  static const std::vector<double> scales = {20000, 10000, 5000, 2880, 2000, 1000, 500, 200, 100, 50};
  return scales;
}

// --- the job ------------------------------------------------------------------------------------

TMapPrintJob::TMapPrintJob(const TPrintArea& Area, const TMapPrintSettings& Settings, int WinID, std::string Title)
    : FArea(Area), FSettings(Settings), FWinID(WinID), FTitle(std::move(Title)) {
  FArea.Paper = std::clamp(FArea.Paper, 0, static_cast<int>(PrintPapers().size()) - 1);
  FArea.Columns = std::clamp(FSettings.Tiles ? FArea.Columns : 1, 1, PrintSheetsMax);
  FArea.Rows = std::clamp(FSettings.Tiles ? FArea.Rows : 1, 1, PrintSheetsMax);
  if (!(FArea.Scale > 0) || !std::isfinite(FArea.Scale)) FArea.Scale = 500;
}

double TMapPrintJob::PageWidth() const {
  const TPrintPaper& p = PrintPapers()[FArea.Paper];
  return FArea.Landscape ? p.Height : p.Width;
}

double TMapPrintJob::PageHeight() const {
  const TPrintPaper& p = PrintPapers()[FArea.Paper];
  return FArea.Landscape ? p.Width : p.Height;
}

QRectF TMapPrintJob::TitleRectMm() const {
  if (!FSettings.Title) return {};
  return QRectF(PrintMarginMm, PrintMarginMm, PageWidth() - 2 * PrintMarginMm, PrintTitleMm - 2);
}

QRectF TMapPrintJob::MapRectMm() const {
  const double top = PrintMarginMm + (FSettings.Title ? PrintTitleMm : 0);
  return QRectF(PrintMarginMm, top, PageWidth() - 2 * PrintMarginMm, PageHeight() - top - PrintMarginMm);
}

double TMapPrintJob::OverlapMm() const {
  const QRectF r = MapRectMm();
  // Sheets must still advance: the overlap stays below half a sheet.
  return std::clamp(FSettings.TileOverlap, 0.0, std::min(r.width(), r.height()) / 2);
}

double TMapPrintJob::SheetMapWidth() const { return MapRectMm().width() / 1000 * FArea.Scale; }
double TMapPrintJob::SheetMapHeight() const { return MapRectMm().height() / 1000 * FArea.Scale; }

double TMapPrintJob::AreaMapWidth() const {
  const double w = MapRectMm().width(), o = OverlapMm();
  return (FArea.Columns * w - (FArea.Columns - 1) * o) / 1000 * FArea.Scale;
}

double TMapPrintJob::AreaMapHeight() const {
  const double h = MapRectMm().height(), o = OverlapMm();
  return (FArea.Rows * h - (FArea.Rows - 1) * o) / 1000 * FArea.Scale;
}

TMapCoordF TMapPrintJob::AreaPoint(double XMm, double YMm) const {
  // The whole area as a client of one pixel per millimetre of paper: the projection turns its
  // places into map points with the map's rotation, as the printed sheets show them.
  const double wMm = AreaMapWidth() * 1000 / FArea.Scale, hMm = AreaMapHeight() * 1000 / FArea.Scale;
  TMapProjection pr(0, 0);
  pr.SetClientWidth(static_cast<int>(std::lround(wMm * 1000)));
  pr.SetClientHeight(static_cast<int>(std::lround(hMm * 1000)));
  // A thousand pixels to the millimetre keep the rounding of the client far below the page's.
  pr.SetProjection(PointInch * 1000, FArea.Origin, FArea.Scale, FArea.Rotation);
  return pr.TransformWF2R(QPointF(XMm * 1000 + (pr.ClientWidth() / 2.0 - wMm * 500),
                                  YMm * 1000 + (pr.ClientHeight() / 2.0 - hMm * 500)));
}

std::vector<TPrintSheet> TMapPrintJob::Sheets() const {
  std::vector<TPrintSheet> sheets;
  const QRectF r = MapRectMm();
  const double o = OverlapMm();
  for (int row = 0; row < FArea.Rows; ++row)
    for (int col = 0; col < FArea.Columns; ++col) {
      TPrintSheet s;
      s.Column = col;
      s.Row = row;
      s.Centre = AreaPoint(r.width() / 2 + col * (r.width() - o), r.height() / 2 + row * (r.height() - o));
      sheets.push_back(s);
    }
  return sheets;
}

TDynCoordFArray TMapPrintJob::AreaContour() const {
  const double w = AreaMapWidth() * 1000 / FArea.Scale, h = AreaMapHeight() * 1000 / FArea.Scale;
  const TMapCoordF a = AreaPoint(0, 0);
  return {a, AreaPoint(w, 0), AreaPoint(w, h), AreaPoint(0, h), a};
}

TDynCoordFArray TMapPrintJob::SheetContour(const TPrintSheet& Sheet) const {
  const QRectF r = MapRectMm();
  const double o = OverlapMm();
  const double x = Sheet.Column * (r.width() - o), y = Sheet.Row * (r.height() - o);
  const TMapCoordF a = AreaPoint(x, y);
  return {a, AreaPoint(x + r.width(), y), AreaPoint(x + r.width(), y + r.height()), AreaPoint(x, y + r.height()), a};
}

void TMapPrintJob::PaintSheet(QPainter& Painter, const TPrintSheet& Sheet, double Dpi) const {
  const double px = Dpi / PointInch;  // device pixels per millimetre
  const QRectF mm = MapRectMm();
  const QRect map(static_cast<int>(std::lround(mm.left() * px)), static_cast<int>(std::lround(mm.top() * px)),
                  static_cast<int>(std::lround(mm.width() * px)), static_cast<int>(std::lround(mm.height() * px)));

  Painter.save();
  Painter.resetTransform();
  Painter.fillRect(map, QColor::fromRgba(FSettings.BackgroundColor));
  // The canvas's client is the map's rectangle: the painter's viewport puts its origin there, so
  // that the canvas's own transformations (its texts and pictures) stay within it, and the
  // window's decorations keep their corners of the map.
  Painter.setViewport(map);
  Painter.setWindow(0, 0, map.width(), map.height());
  Painter.setClipRect(QRect(0, 0, map.width(), map.height()));
  {
    Ref<TMapCanvasGdi> canvas = MakeRef<TMapCanvasGdi>(&Painter, map.width(), map.height());
    Ref<IMapProjection> pr = canvas->Projection();
    pr->SetClientWidth(map.width());
    pr->SetClientHeight(map.height());
    pr->SetProjection(Dpi, Sheet.Centre, FArea.Scale, FArea.Rotation);
    canvas->SetBkColor(FSettings.BackgroundColor);
    canvas->SetErrorColor(FSettings.ErrorColor);
    canvas->SetConflictColor(FSettings.ConflictColor);
    canvas->SetResolveConflict(FSettings.ResolveConflict);
    canvas->SetMonochrome(FSettings.Monochrome);
    canvas->SetSaturated(FSettings.Saturated);
    // Sizes in pixels (point marks, thin pens) are the screen's: on paper as large as there.
    canvas->SetPixelZoom(FSettings.PixelZoom * Dpi / ViewMonitorResolution());
    // Point marks, given in the screen's pixels, keep their size on the screen in millimetres.
    canvas->SetMarkZoom(Dpi / ViewMonitorResolution());
    canvas->SetPointZoom(FSettings.PointZoom);
    canvas->SetQuality(FSettings.RenderQuality >= 2 ? rqBest : rqStandard);
    Ref<IMapViewMgrs> mgrs = ViewMgrs();
    Ref<IViewLayerMgr> layers = mgrs ? mgrs->ViewLayers() : nullptr;
    Ref<IProcessControlMgr> process = mgrs ? mgrs->ProcessControl() : nullptr;
    if (layers) {
      // Every layer the window shows, in its draw order, as each draws for print.
      for (TLayerType kind : layers->GetDrawOrder(FWinID)) {
        Ref<IViewLayer> layer = layers->GetLayer(kind);
        Ref<IViewLayerDraw> draw = QueryInterface<IViewLayerDraw>(layer);
        if (!draw) continue;
        if (process) process->StartLayer(LayerTypeName(kind, true));
        canvas->SetQuality(QualityOf(layer->RenderQuality(), FSettings));
        if (draw->Draw(twPrint, FWinID, Ref<IMapCanvas>(canvas)) == lrAbort) break;
        if (process && process->Abort()) break;
      }
    }
    // The window's decorations: the grid, the north rose, the scale bar.
    if (Ref<IViewPaintMgr> paint = mgrs ? mgrs->ViewPaint() : nullptr) {
      paint->DrawOverlays(FWinID, Ref<IMapCanvas>(canvas));
    }
  }
  Painter.restore();
  Painter.save();
  Painter.resetTransform();
  if (FSettings.Border && FSettings.BorderWidth > 0) {
    QPen pen(Qt::black, FSettings.BorderWidth * px);
    pen.setJoinStyle(Qt::MiterJoin);
    Painter.setPen(pen);
    Painter.setBrush(Qt::NoBrush);
    Painter.drawRect(map);
  }
  if (FSettings.Title && !FTitle.empty()) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(4 * px))));
    Painter.setFont(font);
    Painter.setPen(Qt::black);
    const QRectF t = TitleRectMm();
    QString text = QString::fromStdString(FTitle);
    if (FArea.Columns * FArea.Rows > 1)
      text += QString::fromUtf8("   list %1/%2").arg(Sheet.Row + 1).arg(Sheet.Column + 1);
    Painter.drawText(QRectF(t.left() * px, t.top() * px, t.width() * px, t.height() * px),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
  }
  Painter.restore();
}

void TMapPrintJob::SetUpDevice(QPagedPaintDevice& Device) const {
  const TPrintPaper& p = PrintPapers()[FArea.Paper];
  const QPageSize size(QSizeF(p.Width, p.Height), QPageSize::Millimeter, QString::fromUtf8(p.Caption),
                       QPageSize::FuzzyMatch);
  QPageLayout layout(size, FArea.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                     QPageLayout::Millimeter);
  layout.setMode(QPageLayout::FullPageMode);
  Device.setPageLayout(layout);
  if (auto* printer = dynamic_cast<QPrinter*>(&Device)) printer->setFullPage(true);
}

bool TMapPrintJob::Print(QPagedPaintDevice& Device) const {
  QPainter painter;
  if (!painter.begin(&Device)) return false;
  const double dpi = Device.logicalDpiX();
  bool first = true;
  for (const TPrintSheet& s : Sheets()) {
    if (!first) Device.newPage();
    first = false;
    PaintSheet(painter, s, dpi);
  }
  painter.end();
  return true;
}

// --- the mode -----------------------------------------------------------------------------------

TOmPrint::TOmPrint(TOperatingModeType ModeType, TDBAction Action) : TOperatingMode(ModeType, Action) {
  FHint = "Tisk mapy: tažením se přesouvá tiskový výřez";
}

void TOmPrint::SetArea(const TPrintArea& Value) {
  FArea = Value;
  FArea.Paper = std::clamp(FArea.Paper, 0, static_cast<int>(PrintPapers().size()) - 1);
  FArea.Columns = std::clamp(FArea.Columns, 1, PrintSheetsMax);
  FArea.Rows = std::clamp(FArea.Rows, 1, PrintSheetsMax);
  if (!(FArea.Scale > 0) || !std::isfinite(FArea.Scale)) FArea.Scale = 500;
  FHasOrigin = true;
  RedrawModes();
}

void TOmPrint::CentreOnView() {
  IMapWindows* windows = ViewMapWindows();
  IMapWindow* w = windows ? windows->Active() : nullptr;
  Ref<IMapProjection> pr = w ? w->GetProjection() : nullptr;
  if (!pr || !pr->Assigned()) return;
  TPrintArea a = FArea;
  a.Origin = pr->Center();
  a.Rotation = pr->Rotation();
  SetArea(a);
}

TMapPrintJob TOmPrint::Job() const {
  IMapWindows* windows = ViewMapWindows();
  IMapWindow* w = windows ? windows->Active() : nullptr;
  TPrintArea a = FArea;
  int win = 0;
  if (w) {
    win = w->FetchWinID();
    if (Ref<IMapProjection> pr = w->GetProjection(); pr && pr->Assigned()) a.Rotation = pr->Rotation();
  }
  return TMapPrintJob(a, MapPrintSettings(), win, MapPrintTitle());
}

void TOmPrint::Preview() {
  const TMapPrintJob job = Job();
  QPrinter printer(QPrinter::HighResolution);
  job.SetUpDevice(printer);
  QPrintPreviewDialog dlg(&printer, QApplication::activeWindow());
  dlg.setWindowTitle(QString::fromUtf8("Náhled tisku mapy"));
  QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&job](QPrinter* P) { job.Print(*P); });
  dlg.exec();
}

void TOmPrint::PrintWithDialog() {
  const TMapPrintJob job = Job();
  QPrinter printer(QPrinter::HighResolution);
  job.SetUpDevice(printer);
  bool ok;
  if (RunPrintDialog) {
    ok = RunPrintDialog(printer);
  } else {
    QPrintDialog dlg(&printer, QApplication::activeWindow());
    dlg.setWindowTitle(QString::fromUtf8("Tisk mapy"));
    ok = dlg.exec() == QDialog::Accepted;
  }
  if (!ok) return;
  // The dialog may have changed the paper: the sheets keep the job's.
  job.SetUpDevice(printer);
  const TCursor old = ScreenCursor();
  SetScreenCursorValue(crHourGlass);
  job.Print(printer);
  SetScreenCursorValue(old);
}

void TOmPrint::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  TPrintArea a;
  a.Scale = ReadReal(Cfg, Section, "Scale", 500);
  a.Paper = Cfg->ReadInteger(Section, "Paper", PrintPaperA4);
  a.Landscape = Cfg->ReadBool(Section, "Landscape", true);
  a.Columns = Cfg->ReadInteger(Section, "Columns", 1);
  a.Rows = Cfg->ReadInteger(Section, "Rows", 1);
  a.Origin.Y = ReadReal(Cfg, Section, "OriginY", 0);
  a.Origin.X = ReadReal(Cfg, Section, "OriginX", 0);
  FArea = a;
  SetArea(a);
  FHasOrigin = std::fabs(a.Origin.Y) > 0.0001 || std::fabs(a.Origin.X) > 0.0001;
}

void TOmPrint::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  Cfg->WriteString(Section, "Scale", RealText(FArea.Scale));
  Cfg->WriteInteger(Section, "Paper", FArea.Paper);
  Cfg->WriteBool(Section, "Landscape", FArea.Landscape);
  Cfg->WriteInteger(Section, "Columns", FArea.Columns);
  Cfg->WriteInteger(Section, "Rows", FArea.Rows);
  Cfg->WriteString(Section, "OriginY", RealText(FArea.Origin.Y));
  Cfg->WriteString(Section, "OriginX", RealText(FArea.Origin.X));
}

void TOmPrint::SignalActivate(bool Started) {
  FActive = true;
  SetMapCursor(ViewModeCursor("CUR_CROSS"), false);
  if (!Started) {
    RedrawModes();
    return;
  }
  // A kept area that the view does not show is brought to the view.
  IMapWindows* windows = ViewMapWindows();
  IMapWindow* w = windows ? windows->Active() : nullptr;
  Ref<IMapProjection> pr = w ? w->GetProjection() : nullptr;
  if (!FHasOrigin || (pr && pr->Assigned() && !PointInPolygon(MapRectToPolygon(pr->Rect()), FArea.Origin)))
    CentreOnView();
  else
    RedrawModes();
}

void TOmPrint::SignalDeactivate(bool) {
  FActive = false;
  FDragging = false;
  RedrawModes();
}

void TOmPrint::Accept() { PrintWithDialog(); }

TMapRectF TOmPrint::ActiveRect(float Angle) { return CoordsRect(Job().AreaContour(), Angle); }

void TOmPrint::PointingDeviceDown(IMapWindow* W, const TMapCoordF& P, bool) {
  if (W)
    if (Ref<IMapProjection> pr = W->GetProjection(); pr && pr->Assigned()) FArea.Rotation = pr->Rotation();
  FDragging = true;
  FDragStart = P;
  if (!PointInPolygon(Job().AreaContour(), P)) {
    // A press beside the frame brings its centre there; dragging on moves it from there.
    FArea.Origin = P;
    FHasOrigin = true;
  }
  FDragOrigin = FArea.Origin;
  RedrawModes();
}

void TOmPrint::PointingDeviceMove(IMapWindow*, const TMapCoordF& P, bool) {
  if (!FDragging) return;
  FArea.Origin = TMapCoordF{FDragOrigin.Y + P.Y - FDragStart.Y, FDragOrigin.X + P.X - FDragStart.X};
  RedrawModes();
}

void TOmPrint::PointingDeviceUp(IMapWindow* W, const TMapCoordF& P, bool Shift) {
  if (!FDragging) return;
  PointingDeviceMove(W, P, Shift);
  FDragging = false;
  TMapGUIToolBar::UpdateControlls(TtbPrint::StaticClassName);
}

void TOmPrint::WindowPaint(IMapWindow* W, const Ref<IMapCanvas>& MC) {
  if (!MC) return;
  // The frame turns with the map: its sides stay along the window's.
  if (Ref<IMapProjection> pr = MC->Projection(); pr && pr->Assigned()) FArea.Rotation = pr->Rotation();
  const TMapPrintJob job(FArea, MapPrintSettings(), W ? W->FetchWinID() : 0, std::string());
  const auto colour = [this](TARGB C) { return FActive ? C : (C & 0x00FFFFFFu) | 0x50000000u; };
  IMCPen* pen = MC->GetPen();
  pen->SetDashStyle(dsSolid);
  pen->SetStartCap(lcNone);
  pen->SetEndCap(lcNone);
  const std::vector<TPrintSheet> sheets = job.Sheets();
  if (sheets.size() > 1) {
    pen->SetWidth(TMapSize{0.3, muPoint});
    pen->SetColor(colour(0xFF0080FFu));
    for (const TPrintSheet& s : sheets) MC->DrawPolygon(job.SheetContour(s));
  }
  pen->SetWidth(TMapSize{1.5, muPoint});
  pen->SetColor(colour(0xFF0000FFu));
  MC->DrawPolygon(job.AreaContour());
  MC->DrawPoint(FArea.Origin, colour(0xFF0000FFu), ptCross, ps9, 0, 0);
}

// --- the toolbar --------------------------------------------------------------------------------

TtbPrint::TtbPrint(QWidget* Owner) : TMapGUIToolBar(Owner) {}

QAction* TtbPrint::NewAction(const char* Name, const char* Caption, const char* Hint) {
  auto* a = new QAction(QString::fromUtf8(Caption), this);
  a->setObjectName(Name);
  a->setToolTip(QString::fromUtf8(Hint));
  a->setStatusTip(QString::fromUtf8(Hint));
  a->setProperty("Category", QString::fromUtf8("Režimy\\Tisk"));
  FActions.emplace_back(Name, a);
  return a;
}

QAction* TtbPrint::Action(const std::string& Name) const {
  for (const auto& [n, a] : FActions)
    if (n == Name) return a;
  return nullptr;
}

TOmPrint* TtbPrint::Mode() const {
  Ref<IMapOMD> omd = ViewOMD();
  Ref<IOperatingMode> m = omd ? omd->GetRunningMode(omPrint) : nullptr;
  return dynamic_cast<TOmPrint*>(m.get());
}

void TtbPrint::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  QAction* a = NewAction("A_Print", "Tisk", "Tisk mapy: tiskový výřez na mapě");
  a->setCheckable(true);
  QObject::connect(a, &QAction::triggered, this, [this] { A_PrintExecute(); });
  TBActions.push_back(a);
  a = NewAction("A_PrintFromView", "Nastavení tiskového výřezu podle pohledu",
                "Nastavení tiskového výřezu podle pohledu");
  QObject::connect(a, &QAction::triggered, this, [this] {
    if (TOmPrint* m = Mode()) m->CentreOnView();
  });
  TBActions.push_back(a);
  a = NewAction("A_PrintLandscape", "Na šířku", "Papír na šířku");
  a->setCheckable(true);
  QObject::connect(a, &QAction::triggered, this, [this] { ApplyControls(); });
  TBActions.push_back(a);
  a = NewAction("A_PrintPreview", "Náhled", "Náhled listů tisku");
  QObject::connect(a, &QAction::triggered, this, [this] {
    if (TOmPrint* m = Mode()) m->Preview();
  });
  TBActions.push_back(a);
  a = NewAction("A_PrintAccept", "Tisknout ...", "Vytisknout mapu na tiskárnu nebo do PDF");
  QObject::connect(a, &QAction::triggered, this, [this] {
    if (TOmPrint* m = Mode()) m->PrintWithDialog();
  });
  TBActions.push_back(a);

  QToolBar* tb = ToolBar();
  tb->addAction(Action("A_Print"));
  tb->addSeparator();
  FScale = new QComboBox(tb);
  FScale->setObjectName("PrintScale");
  FScale->setEditable(true);
  FScale->setToolTip(QString::fromUtf8("Tisk mapy v měřítku"));
  for (double s : PrintScales()) FScale->addItem(QString::fromStdString("1:" + std::to_string(std::lround(s))));
  FScale->setInsertPolicy(QComboBox::NoInsert);
  // A typed "1:500" is that scale: the inline completion would make it the list's "1:5000".
  FScale->setCompleter(nullptr);
  FScale->setMinimumContentsLength(8);
  QObject::connect(FScale, &QComboBox::activated, this, [this] { ApplyScaleText(); });
  QObject::connect(FScale->lineEdit(), &QLineEdit::returnPressed, this, [this] { ApplyScaleText(); });
  // Enter in the box takes the typed scale: it must not reach the map's Enter, which prints.
  // The box is the focus widget (its line edit's keys come through it), the line edit once
  // clicked into.
  auto* keeper = new TKeysKeeper(FScale);
  FScale->installEventFilter(keeper);
  FScale->lineEdit()->installEventFilter(keeper);
  tb->addWidget(FScale);
  FPaper = new QComboBox(tb);
  FPaper->setObjectName("PrintPaper");
  FPaper->setToolTip(QString::fromUtf8("Formát papíru"));
  for (const TPrintPaper& p : PrintPapers()) FPaper->addItem(QString::fromUtf8(p.Caption));
  QObject::connect(FPaper, &QComboBox::activated, this, [this] { ApplyControls(); });
  tb->addWidget(FPaper);
  tb->addAction(Action("A_PrintLandscape"));
  auto* sheets = new QLabel(QString::fromUtf8(" Listy:"), tb);
  sheets->setObjectName("PrintSheetsLabel");
  tb->addWidget(sheets);
  FColumns = new QSpinBox(tb);
  FColumns->setObjectName("PrintColumns");
  FColumns->setToolTip(QString::fromUtf8("Listů vedle sebe (tisk po dlaždicích)"));
  FRows = new QSpinBox(tb);
  FRows->setObjectName("PrintRows");
  FRows->setToolTip(QString::fromUtf8("Listů pod sebou (tisk po dlaždicích)"));
  for (QSpinBox* b : {FColumns, FRows}) {
    b->setRange(1, PrintSheetsMax);
    QObject::connect(b, &QSpinBox::valueChanged, this, [this] { ApplyControls(); });
  }
  tb->addWidget(FColumns);
  tb->addWidget(FRows);
  tb->addSeparator();
  tb->addAction(Action("A_PrintFromView"));
  tb->addAction(Action("A_PrintPreview"));
  tb->addAction(Action("A_PrintAccept"));
}

void TtbPrint::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(QString::fromUtf8("Tisk"));
  SetDockPlace(1, 2);
  SetDefaultVisible(false);
  SetDependentModes(ModeBit(omPrint));
  if (Ref<IViewGUI> gui = ViewGUIMgr())
    if (QMenu* modes = gui->MainMenu("OperatingModesMnu")) modes->addAction(Action("A_Print"));
}

void TtbPrint::A_PrintExecute() {
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd || !omd->ModesDeactivate(PrintOtherModes)) {
    UpdateControls();
    return;
  }
  if (omd->ActiveMode() == omPrint) {
    omd->ModeDeactivate(omPrint);
  } else if (omd->ModeActivate(omPrint, ModeNoAction) && ToolBar()->isHidden()) {
    // The mode's scale, paper and sheets are set here: the toolbar comes with the mode and goes
    // with it again.
    ToolBar()->show();
    FShownByMode = true;
  }
  UpdateControls();
}

void TtbPrint::ApplyScaleText() {
  if (FUpdating) return;
  TOmPrint* m = Mode();
  if (!m) return;
  std::string text = FScale->currentText().trimmed().toStdString();
  if (const auto colon = text.find(':'); colon != std::string::npos) text = text.substr(colon + 1);
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  double scale = 0;
  if (!TextToScale(text, scale) || !(scale >= 1) || scale > 1e7) {
    UpdateControls();
    return;
  }
  TPrintArea a = m->Area();
  a.Scale = scale;
  m->SetArea(a);
  UpdateControls();
}

void TtbPrint::ApplyControls() {
  if (FUpdating) return;
  TOmPrint* m = Mode();
  if (!m) return;
  TPrintArea a = m->Area();
  a.Paper = FPaper->currentIndex();
  a.Landscape = Action("A_PrintLandscape")->isChecked();
  a.Columns = FColumns->value();
  a.Rows = FRows->value();
  m->SetArea(a);
  UpdateControls();
}

void TtbPrint::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  Ref<IMapOMD> omd = ViewOMD();
  IMapWindows* windows = ViewMapWindows();
  const bool running = omd && omd->GetIsRunning(omPrint);
  if (!running && FShownByMode) {
    FShownByMode = false;
    ToolBar()->hide();
  }
  QAction* mode = Action("A_Print");
  mode->setEnabled(windows && windows->Active() && !TestGlobalFlag(gfProcessRunning));
  mode->setChecked(running);
  TOmPrint* m = Mode();
  const bool tiles = MapPrintSettings().Tiles;
  FUpdating = true;
  for (const char* n : {"A_PrintFromView", "A_PrintLandscape", "A_PrintPreview", "A_PrintAccept"})
    Action(n)->setEnabled(m != nullptr);
  FScale->setEnabled(m);
  FPaper->setEnabled(m);
  FColumns->setEnabled(m && tiles);
  FRows->setEnabled(m && tiles);
  if (m) {
    const TPrintArea& a = m->Area();
    if (!FScale->lineEdit()->hasFocus())
      FScale->setEditText(QString::fromStdString("1:" + std::to_string(std::lround(a.Scale))));
    FPaper->setCurrentIndex(a.Paper);
    Action("A_PrintLandscape")->setChecked(a.Landscape);
    FColumns->setValue(tiles ? a.Columns : 1);
    FRows->setValue(tiles ? a.Rows : 1);
  }
  FUpdating = false;
}

void RegisterPrintMode(IMapOMD& Omd) { Omd.RegisterMode(omPrint, ModeClass<TOmPrint>("TOmPrint")); }

}  // namespace korvi
