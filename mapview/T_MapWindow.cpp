#include "mapview/T_MapWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "base/R_GlobalFlags.h"
#include "base/R_Log.h"
#include "mapview/Ed_PictureHint.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/MapGUIToolWindow.h"
#include "mapview/T_MapCanvasGdi.h"
#include "mapview/Tb_View.h"
#include "mapview/Tw_Preview.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr double MsPerDay = 24.0 * 3600 * 1000;

bool AnyGlobalFlag() {
  return TestGlobalFlag(gfStarting) || TestGlobalFlag(gfClosing) ||
         TestGlobalFlag(gfProcessRunning) || TestGlobalFlag(gfViewChanging);
}

bool IsNullCoord(const TMapCoordF& P) { return std::abs(P.Y) < 0.0001 && std::abs(P.X) < 0.0001; }

double Distance(const TMapCoordF& A, const TMapCoordF& B) { return std::hypot(A.Y - B.Y, A.X - B.X); }

TShiftState ShiftOf(Qt::KeyboardModifiers M, Qt::MouseButtons B) {
  TShiftState s = 0;
  if (M & Qt::ShiftModifier) s |= ssShift;
  if (M & Qt::AltModifier) s |= ssAlt;
  if (M & Qt::ControlModifier) s |= ssCtrl;
  if (B & Qt::LeftButton) s |= ssLeft;
  if (B & Qt::RightButton) s |= ssRight;
  if (B & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

TMouseButton ButtonOf(Qt::MouseButton B) {
  switch (B) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbLeft;
  }
}

// The number as the default floating-point text of the user's format (decimal comma).
std::string CoordNumber(double V) {
  std::string s = FloatToStrDot(V, 3);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

std::string MetresText(double V) { return FloatToStrDot(V, 3) + " m"; }

int NoQuickInfo(const TSnapInfo&) { return -1; }

bool SameIdt(const TGrfIdt& A, const TGrfIdt& B) {
  return A.Kind == B.Kind && A.Level == B.Level && A.Specif == B.Specif && A.Number == B.Number;
}

const char* const DocKindNames[12] = {"???", "Obr.", "Word", "Excel", "PDF",      "Video",
                                      "Text", "RTF",  "Web",  "Url",  "Kalibrace", "Audio"};

}  // namespace

std::string CoordToCfgText(const TMapCoordF& P) {
  return FloatToStrDot(P.Y, 4) + ";" + FloatToStrDot(P.X, 4);
}

TMapCoordF CfgTextToCoord(const std::string& Text, const TMapCoordF& Default) {
  const auto sep = Text.find(';');
  if (sep == std::string::npos) return Default;
  const double nan = std::nan("");
  const double y = StrToFloatDot(Text.substr(0, sep), nan), x = StrToFloatDot(Text.substr(sep + 1), nan);
  if (std::isnan(y) || std::isnan(x)) return Default;
  return TMapCoordF{y, x};
}

std::string FloatToCfgText(double V) { return FloatToStrDot(V, 6); }

double CfgTextToScale(const std::string& Text, double Default) {
  const double v = StrToFloatDot(Text, Default);
  return v > 0 && std::isfinite(v) ? v : Default;
}

template <class F>
void TMapWindow::Guard(const char* Handler, F&& Body) {
  try {
    Body();
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    MessageError(std::string("TMapWindow.") + Handler + ": " + e.what());
  }
}

TMapWindow::TMapWindow(int WinID, QWidget* Parent) : QWidget(Parent), FWinID(WinID) {
  // The window belongs to its Qt parent; references handed out never free it.
  _AddRef();
  Now = [] { return korvi::Now(); };
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(220, 130);
  QFont f = font();
  f.setBold(true);
  f.setPointSize(8);
  setFont(f);
  setWindowTitle(QString::fromStdString(GetCaption()));
  FPr = MakeRef<TMapProjection>(0, 0);
  FWheelTimer.setInterval(1000);
  FWheelTimer.setSingleShot(false);
  QObject::connect(&FWheelTimer, &QTimer::timeout, this, [this] { OnWheelTimer(); });
  FGestureTimer.setInterval(1000);
  QObject::connect(&FGestureTimer, &QTimer::timeout, this, [this] { OnGestureTimer(); });
  FRefreshTimer.setInterval(250);
  QObject::connect(&FRefreshTimer, &QTimer::timeout, this, [this] { TimerOnAutoRefresh(); });
  FFlashingTimer.setInterval(250);
  QObject::connect(&FFlashingTimer, &QTimer::timeout, this, [this] { TimerOnFlashing(); });
  FHintTimer.setInterval(100);
  QObject::connect(&FHintTimer, &QTimer::timeout, this, [this] { HintTimerTimer(); });
  FHintTimer.start();
  grabGesture(Qt::PinchGesture);
  grabGesture(Qt::PanGesture);
  if (QWidget* p = parentWidget()) resize(p->size());
}

TMapWindow::~TMapWindow() {
  // FormDestroy: the view goes to the running session's store, and the window is not open.
  if (!TestGlobalFlag(gfClosing))
    if (auto dyn = MapCfgDyn()) {
      SaveConfiguration(dyn);
      dyn->WriteBool("Windows\\" + std::to_string(FWinID), "Visible", false);
    }
  delete FToolHint;
  FToolHint = nullptr;
  FHint.Picture = nullptr;
}

std::string TMapWindow::GetCaption() { return "Mapové okno č." + std::to_string(FWinID + 1); }

Ref<IXORCanvas> TMapWindow::GetXorCanvas() {
  if (!FPr->Assigned()) return nullptr;
  if (FOverlay.size() != size()) {
    FOverlay = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    FOverlay.fill(0);
  }
  return MakeRef<TXorCanvas>(FOverlay, Ref<IMapPixelProjection>(FPr.get()));
}

void TMapWindow::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, bool SetProjection,
                                   const TMapRectF* InitRect) {
  QApplication::processEvents();
  const std::string section = "Windows\\" + std::to_string(FWinID);
  FPr->SetClientWidth(width());
  FPr->SetClientHeight(height());
  if (!SetProjection) return;
  auto mgrs = ViewMgrs();
  const double dpi = ViewMonitorResolution();
  if (InitRect) {
    TMapScaleRange range;
    if (mgrs && mgrs->Localization()) range = mgrs->Localization()->ScaleRange();
    FPr->SetProjection(dpi, *InitRect, range);
  } else {
    const TMapCoordF centre =
        Cfg ? CfgTextToCoord(Cfg->ReadString(section, "Proj\\Center", ""), TMapCoordF{}) : TMapCoordF{};
    if (IsNullCoord(centre)) {
      TMapRectF work{};
      if (mgrs && mgrs->ViewAsc()) work = mgrs->ViewAsc()->WorkingRect();
      FPr->SetProjection(dpi, MapRectScale(work, 1.05), TMapScaleRange{});
    } else {
      const double scale = CfgTextToScale(Cfg->ReadString(section, "Proj\\Scale", ""), 1000);
      const double rot = StrToFloatDot(Cfg->ReadString(section, "Proj\\Rotation", ""), 0);
      FPr->SetProjection(dpi, centre, scale, static_cast<float>(rot));
    }
  }
  RedrawMap();
  Memory("zapamatovaný výřez", 0, wzClear);
}

void TMapWindow::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg) {
  if (!Cfg) return;
  const std::string section = "Windows\\" + std::to_string(FWinID);
  Cfg->WriteString(section, "Proj\\Center", CoordToCfgText(FPr->Center()));
  Cfg->WriteString(section, "Proj\\Scale", FloatToCfgText(FPr->Scale()));
  Cfg->WriteString(section, "Proj\\Rotation", FloatToCfgText(FPr->Rotation()));
}

void TMapWindow::RefreshCfg() {
  auto omd = ViewOMD();
  if (!omd) return;
  if (omd->GetGestureUse(mgPan)) grabGesture(Qt::PanGesture); else ungrabGesture(Qt::PanGesture);
  if (omd->GetGestureUse(mgZoom) || omd->GetGestureUse(mgRotate))
    grabGesture(Qt::PinchGesture);
  else
    ungrabGesture(Qt::PinchGesture);
}

void TMapWindow::SetCursor(const QCursor& Value, bool Now) {
  setCursor(Value);
  if (Now) QApplication::processEvents();
}

void TMapWindow::StartAutoRefresh(int msRate) {
  FRefreshTimer.setInterval(msRate);
  FRefreshTimer.start();
}

void TMapWindow::TimerOnAutoRefresh() {
  Guard("TimerOnAutoRefresh", [&] { repaint(); });
}

void TMapWindow::SpareCache() {
  if (!FCacheBmp.isNull() && FCacheBmp.isDetached()) FSpareCacheBmp = std::move(FCacheBmp);
  FCacheBmp = QImage();
}

void TMapWindow::FreeBitmaps() {
  FMapBmp = QImage();
  FIdentBmp = QImage();
  FSelectBmp = QImage();
  SpareCache();
  FStretchBmp = QImage();
  FQuickTable.clear();
  FQuickCount = 0;
  FQuickNames.clear();
  FQuickNameIndex.clear();
  FQuickLastName = 0;
}

int TMapWindow::AddQuickInfo(const TSnapInfo& Info) {
  if (FQuickCount >= QuickInfoLimit) return -1;
  if (FQuickNames.empty() || FQuickNames[FQuickLastName] != Info.TableName) {
    const auto [it, added] =
        FQuickNameIndex.try_emplace(Info.TableName, static_cast<std::uint32_t>(FQuickNames.size()));
    if (added) FQuickNames.push_back(Info.TableName);
    FQuickLastName = it->second;
  }
  TQuickEntry e;
  e.Origin = Info.Origin;
  e.Idt = Info.Idt;
  e.Name = FQuickLastName;
  e.Layer = Info.Layer;
  // Entries past the count are those of an earlier redraw: written over.
  if (FQuickCount < static_cast<int>(FQuickTable.size()))
    FQuickTable[FQuickCount] = e;
  else
    FQuickTable.push_back(e);
  return FQuickCount++;
}

void TMapWindow::RedrawMap() {
  auto mgrs = ViewMgrs();
  auto pc = mgrs ? mgrs->ProcessControl() : nullptr;
  if (mgrs && mgrs->Snap()) mgrs->Snap()->OutlineClear(FWinID);
  if (pc) pc->Start("Kreslení - okno č. " + std::to_string(FWinID + 1));
  StartAutoRefresh(1000);
  if (auto gui = ViewGUIMgr()) {
    gui->RefreshControls();
    gui->UpdateControls();
  }
  StopFlashing();
  // The controls' repaints (a process disables the commands) and a flash's wiping happen now,
  // while the window still holds its last picture: left for the drawing's first display update,
  // they would show the new picture empty and be counted in the drawing's time. The progress
  // window shows the run in the same pass, which is the run's display update: the first layer's
  // would otherwise process the messages again at once, inside the drawing.
  if (pc) pc->DisplayUpdating();
  QApplication::processEvents();
  // Bitmaps of the window's size that nothing else shares are drawn into again (they are
  // cleared below): no new memory of their size per redraw.
  QImage oldMap = std::move(FMapBmp), oldIdent = std::move(FIdentBmp);
  // The quick-info table keeps its entries too; only the count starts again.
  std::vector<TQuickEntry> quick = std::move(FQuickTable);
  FreeBitmaps();
  FQuickTable = std::move(quick);
  FPr->SetClientWidth(width());
  FPr->SetClientHeight(height());
  if (FPr->Assigned()) FPr->SetProjection(FPr->ClientDpi(), FPr->Center(), FPr->Scale(), FPr->Rotation());
  const QSize size(std::max(width(), 1), std::max(height(), 1));
  auto reusable = [&](QImage& Old) {
    return Old.size() == size && Old.format() == QImage::Format_ARGB32_Premultiplied && Old.isDetached();
  };
  FMapBmp = reusable(oldMap) ? std::move(oldMap) : QImage(size, QImage::Format_ARGB32_Premultiplied);
  FIdentBmp = reusable(oldIdent) ? std::move(oldIdent) : QImage(size, QImage::Format_ARGB32_Premultiplied);
  oldMap = QImage();
  oldIdent = QImage();
  FMapBmp.fill(0);
  FIdentBmp.fill(0);
  try {
    auto paint = ViewPaintMgr();
    auto canvas = MakeRef<TMapCanvasWindow>(MakeTargetID(twPaint, static_cast<std::uint8_t>(FWinID)),
                                            FMapBmp, FIdentBmp,
                                            [this](const TSnapInfo& i) { return AddQuickInfo(i); },
                                            mgrs ? mgrs->Snap() : nullptr, mgrs ? mgrs->Ident() : nullptr);
    struct TDrawingNow {
      TMapCanvasWindow*& At;
      ~TDrawingNow() { At = nullptr; }
    } drawing{FDrawing};
    FDrawing = canvas.get();
    if (paint) ApplyPaintSettings(*canvas, *paint);
    canvas->SetShapedFonts(FShapedText);
    canvas->Clear();
    canvas->Projection()->SetProjection(Ref<IMapProjection>(FPr.get()));
    if (paint && FPr->Assigned()) paint->DrawMap(FWinID, canvas);
    FShapedText = canvas->ShapedFonts();
    if (pc) pc->StartLayer("Vyprázdnění zásobníku");
    canvas->Flush();
  } catch (...) {
    if (pc) pc->Stop();
    StopRefresh();
    throw;
  }
  if (pc) pc->Stop();
  FLastDrawnCenter = FPr->Center();
  FLastDrawnScale = FPr->Scale();
  FLastDrawnRotation = FPr->Rotation();
  RedrawSelect();
  StopRefresh();
  TTwPreview::Update();
  FocusWindow();
}

void TMapWindow::RedrawSelect() {
  FSelectBmp = QImage();
  SpareCache();
  auto mgrs = ViewMgrs();
  auto loc = mgrs ? mgrs->Localization() : nullptr;
  auto layers = mgrs ? mgrs->ViewLayers() : nullptr;
  const bool found = loc && loc->HasObjects();
  const bool selected = layers && layers->GrfIsActiveFile() && layers->GrfSelectionCount() > 0;
  if ((found || selected) && !FMapBmp.isNull()) {
    StartAutoRefresh(1000);
    auto pc = mgrs->ProcessControl();
    const bool started = pc && !pc->Running();
    if (started) {
      pc->Start("Rychlá obnova - okno č. " + std::to_string(FWinID + 1));
      if (auto gui = ViewGUIMgr()) gui->RefreshControls();
    }
    FSelectBmp = FMapBmp.copy();
    {
      auto canvas = MakeRef<TMapCanvasGdi>(FSelectBmp);
      if (auto paint = ViewPaintMgr()) {
        canvas->SetBkColor(paint->BackgroundColor());
        canvas->SetErrorColor(paint->ErrorColor());
        canvas->SetConflictColor(paint->ConflictColor());
        canvas->SetResolveConflict(paint->ResolveConflict());
        canvas->SetQuality(paint->RenderQuality());
      }
      canvas->Projection()->SetProjection(Ref<IMapProjection>(FPr.get()));
      if (found) {
        if (pc) pc->StartLayer("Vyhledané objekty");
        loc->Draw(FWinID, canvas);
      }
      auto omd = ViewOMD();
      const bool editing = omd && (omd->RunningModes() & EditingModes());
      if (!editing && selected) {
        if (pc) pc->StartLayer("Vybrané objekty");
        layers->GrfDrawSelect(FWinID, canvas);
      }
    }
    if (started) pc->Stop();
    StopRefresh();
  }
  if (auto gui = ViewGUIMgr()) gui->RefreshControls();
  RedrawModes();
}

QPoint TMapWindow::CacheOffset() const {
  return QPoint((width() - FMapBmp.width()) / 2, (height() - FMapBmp.height()) / 2);
}

void TMapWindow::RedrawModes() {
  SpareCache();
  FStretchBmp = QImage();
  if (FMapBmp.isNull()) return;
  // The memory of the previous composition when it has the window's size: a full redraw
  // otherwise maps and faults in a new picture of the window's size every time.
  const QSize size(std::max(width(), 1), std::max(height(), 1));
  QImage bmp = std::move(FSpareCacheBmp);
  FSpareCacheBmp = QImage();
  if (bmp.size() != size || bmp.format() != QImage::Format_ARGB32_Premultiplied)
    bmp = QImage(size, QImage::Format_ARGB32_Premultiplied);
  auto paint = ViewPaintMgr();
  bmp.fill(QColor::fromRgba(paint ? paint->BackgroundColor() : 0xFFFFFFFF));
  {
    QPainter p(&bmp);
    p.drawImage(CacheOffset(), FSelectBmp.isNull() ? FMapBmp : FSelectBmp);
  }
  {
    auto canvas = MakeRef<TMapCanvasGdi>(bmp);
    if (paint) {
      canvas->SetBkColor(paint->BackgroundColor());
      canvas->SetErrorColor(paint->ErrorColor());
      canvas->SetQuality(paint->RenderQuality());
    }
    canvas->Projection()->SetProjection(Ref<IMapProjection>(FPr.get()));
    if (paint) paint->DrawOverlays(FWinID, canvas);
    if (auto omd = ViewOMD()) omd->WindowPaint(this, canvas);
  }
  FCacheBmp = std::move(bmp);
  update();
}

void TMapWindow::paintEvent(QPaintEvent*) {
  Guard("PaintPaint", [&] {
    QPainter p(this);
    auto paint = ViewPaintMgr();
    const QColor bg = QColor::fromRgba(paint ? paint->BackgroundColor() : 0xFFFFFFFF);
    if (!FPr->Assigned()) {
      p.fillRect(rect(), bg);
      return;
    }
    if (!FStretchBmp.isNull())
      p.drawImage(0, 0, FStretchBmp);
    else if (!FCacheBmp.isNull())
      p.drawImage(0, 0, FCacheBmp);
    else if (!FSelectBmp.isNull() || !FMapBmp.isNull()) {
      p.fillRect(rect(), bg);
      p.drawImage(CacheOffset(), FSelectBmp.isNull() ? FMapBmp : FSelectBmp);
    } else
      p.fillRect(rect(), bg);
    if (!FOverlay.isNull()) {
      // The rubber bands of the modes: drawing a figure twice takes it away again.
      p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      p.drawImage(0, 0, FOverlay);
    }
  });
}

void TMapWindow::resizeEvent(QResizeEvent*) {
  if (TestGlobalFlag(gfClosing) || isMinimized()) return;
  if (TestGlobalFlag(gfStarting)) {
    if (!FResizePending) {
      FResizePending = true;
      QTimer::singleShot(50, this, [this] { ApplyPendingResize(); });
    }
    return;
  }
  ApplyClientSize();
}

void TMapWindow::ApplyPendingResize() {
  if (!FResizePending) return;
  if (TestGlobalFlag(gfStarting)) {
    QTimer::singleShot(50, this, [this] { ApplyPendingResize(); });
    return;
  }
  FResizePending = false;
  if (!TestGlobalFlag(gfClosing) && !isMinimized()) ApplyClientSize();
}

void TMapWindow::ApplyClientSize() {
  FPr->SetClientWidth(width());
  FPr->SetClientHeight(height());
  if (FPr->Assigned()) FPr->SetProjection(FPr->ClientDpi(), FPr->Center(), FPr->Scale(), FPr->Rotation());
  RedrawModes();
}

void TMapWindow::StretchRefresh(double Zoom, double Rotation, const TMapCoordF& Move) {
  if (FCacheBmp.isNull()) return;
  const QImage a = FCacheBmp;
  QImage b(size(), QImage::Format_ARGB32_Premultiplied);
  auto paint = ViewPaintMgr();
  b.fill(QColor::fromRgba(paint ? paint->BackgroundColor() : 0xFFFFFFFF));
  const TMapCoordF c = FPr->Center();
  TTransformation t;
  t.Zoom(c, Zoom, Zoom);
  t.Rotation(c, Rotation);
  t.Move(Move);
  const double w = width(), h = height();
  auto corner = [&](double x, double y) { return FPr->TransformR2WF(t.T(FPr->TransformWF2R(QPointF(x, y)))); };
  const QPointF p0 = corner(0, 0), p1 = corner(w, 0), p2 = corner(0, h);
  QTransform q((p1.x() - p0.x()) / w, (p1.y() - p0.y()) / w, (p2.x() - p0.x()) / h,
               (p2.y() - p0.y()) / h, p0.x(), p0.y());
  {
    QPainter p(&b);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setTransform(q);
    p.drawImage(0, 0, a);
  }
  FStretchBmp = b;
  repaint();
}

void TMapWindow::Close() { close(); }

void TMapWindow::closeEvent(QCloseEvent* Event) {
  if (TestGlobalFlag(gfProcessRunning)) {
    if (auto m = ViewMgrs())
      if (m->Sound()) m->Sound()->Beep(btError);
    Event->ignore();
  } else {
    if (IMapWindows* list = ViewMapWindows())
      if (list->Window(FWinID) == this) list->SetWindow(FWinID, nullptr);
    Event->accept();
    setAttribute(Qt::WA_DeleteOnClose);
  }
  if (auto gui = ViewGUIMgr()) gui->RefreshControls();
}

void TMapWindow::focusInEvent(QFocusEvent*) {
  if (TestGlobalFlag(gfClosing)) return;
  if (IMapWindows* list = ViewMapWindows())
    if (list->Window(FWinID) == this && list->Active() != this) list->SetActive(FWinID);
}

void TMapWindow::FocusWindow() {
  // No toolbar keeps the keyboard: the map window takes it.
  if (isVisible()) setFocus(Qt::OtherFocusReason);
}

void TMapWindow::DrawObject(const Ref<IViewObject>& Obj, TViewDrawMode Mode, bool Refresh) {
  if (!Obj || FMapBmp.isNull()) return;
  // Over the drawing's identification shapes, not among them.
  if (FDrawing) FDrawing->Flush();
  Ref<TMapCanvasGdi> canvas;
  auto mgrs = ViewMgrs();
  if (Mode == vdmNormal || Mode == vdmErase) {
    TAddQuickProc add = Mode == vdmNormal ? TAddQuickProc([this](const TSnapInfo& i) { return AddQuickInfo(i); })
                                          : TAddQuickProc(NoQuickInfo);
    canvas = MakeRef<TMapCanvasWindow>(MakeTargetID(twPaint, static_cast<std::uint8_t>(FWinID)), FMapBmp,
                                       FIdentBmp, add, mgrs ? mgrs->Snap() : nullptr, mgrs ? mgrs->Ident() : nullptr);
  } else {
    canvas = MakeRef<TMapCanvasGdi>(FMapBmp);
  }
  if (auto paint = ViewPaintMgr()) {
    canvas->SetBkColor(paint->BackgroundColor());
    canvas->SetErrorColor(paint->ErrorColor());
    canvas->SetQuality(paint->RenderQuality());
  }
  canvas->Projection()->SetProjection(Ref<IMapProjection>(FPr.get()));
  Obj->Draw(canvas, Mode);
  canvas.reset();
  if (Refresh) {
    RedrawSelect();
    FocusWindow();
  }
}

void TMapWindow::StartFlashing(const Ref<IViewObject>& Obj, int Count, int Interval) {
  FFlashingObj = Obj;
  FFlashingTimer.setInterval(Interval);
  FFlashCounter = Count == 0 ? -1 : 2 * Count;
  FFlashingTimer.start();
}

void TMapWindow::StopFlashing() {
  // Only a flash can be on the screen to be wiped; without one the picture is left as it is.
  const bool flashing = FFlashingObj || FFlashingTimer.isActive();
  FFlashingObj = nullptr;
  FFlashingTimer.stop();
  FFlashCounter = 0;
  if (flashing) update();
}

void TMapWindow::TimerOnFlashing() {
  Guard("TimerOnFlashing", [&] {
    if (!FFlashingObj) return StopFlashing();
    if (FFlashCounter % 2 != 0) {
      FStretchBmp = QImage();
      repaint();
    } else if (!FCacheBmp.isNull()) {
      // The contours straight over the screen picture, in red 4 pixels wide.
      FStretchBmp = FCacheBmp.copy();
      QPainter p(&FStretchBmp);
      p.setPen(QPen(QColor(255, 0, 0), 4));
      p.setBrush(Qt::NoBrush);
      const auto start = std::chrono::steady_clock::now();
      for (const auto& line : FFlashingObj->Contour(Ref<IMapProjection>(FPr.get()))) {
        QPolygonF poly;
        for (const auto& pt : line) poly << FPr->TransformR2WF(pt);
        p.drawPolyline(poly);
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(200)) break;
      }
      p.end();
      repaint();
      FStretchBmp = QImage();
    }
    if (FFlashCounter > 0) --FFlashCounter;
    else if (FFlashCounter < 0) FFlashCounter = FFlashCounter == -1 ? -2 : -1;
    if (FFlashCounter == 0) StopFlashing();
  });
}

void TMapWindow::CopyCacheToBmp(QImage& Bmp) {
  Bmp = QImage(std::max(FPr->ClientWidth(), 1), std::max(FPr->ClientHeight(), 1),
               QImage::Format_ARGB32_Premultiplied);
  Bmp.fill(0);
  if (!FCacheBmp.isNull()) {
    QPainter p(&Bmp);
    p.drawImage(0, 0, FCacheBmp);
  }
}

QImage TMapWindow::CreateCachedBitmap() {
  QImage b;
  CopyCacheToBmp(b);
  return b;
}

void TMapWindow::Memory(const std::string& Caption, int IconIndex, TWindowZoom Zoom) {
  auto mgrs = ViewMgrs();
  auto vc = mgrs ? mgrs->ViewControl() : nullptr;
  const int steps = vc ? vc->MemorySteps() : 20;
  while (!FMemory.empty() && FIndex >= steps) {
    FMemory.erase(FMemory.begin());
    --FIndex;
  }
  if (Zoom == wzClear)
    for (auto& m : FMemory) m.Zoom = false;
  ++FIndex;
  FMemory.resize(FIndex + 1);
  TViewMemoryItem& item = FMemory[FIndex];
  item = TViewMemoryItem{};
  item.Caption = Caption;
  item.Center = FPr->Center();
  item.Scale = FPr->Scale();
  item.Rotation = FPr->Rotation();
  item.IconIndex = IconIndex;
  item.Zoom = Zoom == wzMark;
  if (vc && vc->MemoryPictures() && !FCacheBmp.isNull()) {
    auto pic = MakeRef<TGdiPicture>();
    pic->LoadFromBitmap(CreateCachedBitmap());
    PictureResizeJpeg(pic, 85, 200.0 / std::max(pic->Width(), pic->Height()));
    item.Picture = pic;
  }
  TMapGUIToolBar::UpdateControlls(TTBView::StaticClassName);
}

std::string TMapWindow::ViewCaption(int Index) {
  const int i = Index < 0 ? FIndex + Index + 1 : FIndex + Index;
  return i >= 0 && i < static_cast<int>(FMemory.size()) ? FMemory[i].Caption : std::string();
}

Ref<IGdiPicture> TMapWindow::ViewPicture(int Index) {
  const int i = FIndex + Index;
  return i >= 0 && i < static_cast<int>(FMemory.size()) ? FMemory[i].Picture : nullptr;
}

int TMapWindow::ViewIconIndex(int Index) {
  const int i = Index < 0 ? FIndex + Index + 1 : FIndex + Index;
  return i >= 0 && i < static_cast<int>(FMemory.size()) ? FMemory[i].IconIndex : -1;
}

int TMapWindow::LastZoomIndex() {
  for (int i = FIndex; i >= 1; --i)
    if (FMemory[i].Zoom) return i - FIndex - 1;
  return 0;
}

void TMapWindow::ViewTo(int Index) {
  const int i = FIndex + Index;
  if (i < 0 || i >= static_cast<int>(FMemory.size())) return;
  FIndex = i;
  const TViewMemoryItem& m = FMemory[i];
  FPr->SetProjection(FPr->ClientDpi(), m.Center, m.Scale, m.Rotation);
  RedrawMap();
  TMapGUIToolBar::UpdateControlls(TTBView::StaticClassName);
}

TSnapInfo TMapWindow::QuickInfo(const TMapCoordF& Coord, const std::vector<TLayerType>& Layers) {
  TSnapInfo result;
  if (!FPr->Assigned() || FIdentBmp.isNull()) return result;
  if (FDrawing) FDrawing->Flush();
  const QPoint px = FPr->TransformR2W(Coord) - CacheOffset();
  auto omd = ViewOMD();
  const int r = SensitivityPixels(omd ? omd->Sensitivity() : 0);
  auto layers = ViewMgrs() ? ViewMgrs()->ViewLayers() : nullptr;
  double best = 1e24;
  TSnapInfo e;
  int made = -1;
  for (int i = std::max(px.x() - r, 0); i <= std::min(px.x() + r, FIdentBmp.width() - 1); ++i)
    for (int j = std::max(px.y() - r, 0); j <= std::min(px.y() + r, FIdentBmp.height() - 1); ++j) {
      const int c = static_cast<int>(FIdentBmp.pixel(i, j) & 0xFFFFFFu);
      if (c == 0 || c - 1 >= FQuickCount) continue;
      const TQuickEntry& q = FQuickTable[c - 1];
      if (q.Layer == ltNone) continue;
      // Neighbouring pixels mostly name the same object: its record is made once.
      if (c != made) {
        e = QuickEntry(q);
        made = c;
      }
      auto layer = layers ? layers->GetLayer(e.Layer) : nullptr;
      if (layer && !layer->IsIdent(FWinID, e)) continue;
      const auto pos = std::find(Layers.begin(), Layers.end(), e.Layer);
      if (pos == Layers.end()) continue;
      const double score = std::hypot(i - px.x(), j - px.y()) - 100.0 * (pos - Layers.begin());
      if (score < best) {
        best = score;
        result = e;
      }
    }
  return result;
}

// --- input --------------------------------------------------------------------------------------

void TMapWindow::SetHint(const TMapCoordF& P) {
  auto omd = ViewOMD();
  FHintText = (omd ? omd->Hint() : std::string()) + "%COORD:" + CoordNumber(P.Y) + ";" + CoordNumber(P.X);
  setToolTip(QString());
}

void TMapWindow::Status(const std::string& Text) {
  FStatusText = Text;
  if (auto gui = ViewGUIMgr()) gui->StatusMessage(Text);
}

void TMapWindow::FormKeyDown(int Key, TShiftState Shift) {
  if (ViewProcessRunning()) return;
  if (Key == Qt::Key_Control) FHintText = "Tažením posunout mapový výřez";
  if ((Shift & ssShift) != (FShift & ssShift)) FormMouseMove(Shift, mapFromGlobal(QCursor::pos()));
}

void TMapWindow::FormMouseDown(TMouseButton Button, TShiftState Shift, const QPoint& Pos, bool Double) {
  auto omd = ViewOMD();
  if (AnyGlobalFlag() || !omd) return;
  Guard("FormMouseDown", [&] {
    if (ViewProcessRunning()) return;
    FocusWindow();
    HintHide();
    FClickCoord = MouseCoord(Pos);
    FClickTime = Now();
    if ((Button == mbLeft && (Shift & ssCtrl)) || Button == mbMiddle) {
      FWheelDown = FClickCoord - FWheelMove;
      FWheel = true;
      FWheelTimer.stop();
    } else if (!FWheel && !FGesture) {
      if (Double)
        omd->PointingDeviceDblClick(this, FClickCoord, Button, Shift);
      else
        omd->PointingDeviceDown(this, FClickCoord, Button, Shift);
      SetHint(FClickCoord);
      FocusWindow();
    }
  });
}

void TMapWindow::TrimToAxes(TMapCoordF& P, const TMapCoordF& Origin) {
  auto omd = ViewOMD();
  const double tol = 2.0 * SensitivityPixels(omd ? omd->Sensitivity() : 0) * FPr->OnePixelSize();
  const TMapCoordF o0 = FPr->TransformWF2R(QPointF(0, 0));
  for (const QPointF& axis : {QPointF(1, 0), QPointF(0, 1)}) {
    TMapCoordF d = FPr->TransformWF2R(axis) - o0;
    const double len = std::hypot(d.Y, d.X);
    if (len <= 0) continue;
    d = TMapCoordF{d.Y / len, d.X / len};
    const TMapCoordF v = P - Origin;
    const double along = v.Y * d.Y + v.X * d.X;
    const TMapCoordF proj{Origin.Y + d.Y * along, Origin.X + d.X * along};
    double dist = Distance(P, proj);
    if (dist < 0.0001) dist = 0;
    if (dist < tol) P = proj;
  }
}

void TMapWindow::FormMouseMove(TShiftState Shift, const QPoint& Pos) {
  auto omd = ViewOMD();
  if (AnyGlobalFlag() || !omd) return;
  Guard("FormMouseMove", [&] {
    if (ViewProcessRunning()) return;
    FShift = Shift;
    TMapCoordF p = MouseCoord(Pos);
    HintTrack(p);
    if (FWheel && !IsNullCoord(FWheelDown)) {
      if (omd->Trim() && FWheelCount == 0) TrimToAxes(p, FWheelDown);
      FWheelMove = p - FWheelDown;
      StretchRefresh(std::pow(WheelStep, FWheelCount), 0, FWheelMove);
      Status("Tažením posunout o dY=" + MetresText(FWheelMove.Y) + ", dX=" + MetresText(FWheelMove.X));
    } else if (!FGesture && !(Shift & ssCtrl) && !(Shift & ssMiddle)) {
      omd->PointingDeviceMove(this, p, Shift);
      SetHint(p);
    }
  });
}

void TMapWindow::FormMouseUp(TMouseButton Button, TShiftState Shift, const QPoint& Pos) {
  auto omd = ViewOMD();
  if (!omd) return;
  if (ViewProcessRunning()) {
    // Right-click stops a running drawing and goes nowhere else.
    if (Button == mbRight)
      if (auto pc = ProcessControl()) pc->SetAbort(true);
    return;
  }
  if (AnyGlobalFlag()) return;
  Guard("FormMouseUp", [&] {
    HintHide();
    FWheelDown = TMapCoordF{};
    if (FWheel) {
      if (FWheelCount != 0)
        FWheelTimer.start();
      else
        WheelRepaint("posunout myší");
    } else if (!FGesture && !(Shift & ssCtrl) && !(Shift & ssMiddle) && !IsNullCoord(FClickCoord)) {
      const TMapCoordF p = MouseCoord(Pos);
      omd->PointingDeviceUp(this, p, Button, Shift);
      omd->PointingDeviceClick(this, FClickCoord, Button, Shift);
      SetHint(p);
      FocusWindow();
      FClickCoord = TMapCoordF{};
      if (auto gui = ViewGUIMgr()) gui->RefreshControls();
    }
  });
}

void TMapWindow::FormMouseWheel(bool Up, const QPoint& Pos) {
  auto omd = ViewOMD();
  if (AnyGlobalFlag() || !omd || FGesture || ViewProcessRunning()) return;
  Guard("FormMouseWheel", [&] {
    if (FToolHint && FHint.Docs.size() > 1) {
      const int n = static_cast<int>(FHint.Docs.size());
      FHint.DocIndex = Up ? (FHint.DocIndex + n - 1) % n : (FHint.DocIndex + 1) % n;
      FHint.SlideShow = false;
      HintReload();
      return;
    }
    if (omd->ActiveMode() == omSkewView) {
      omd->SkewWheel(Up);
      return;
    }
    FWheel = true;
    if (IsNullCoord(FWheelDown)) FWheelTimer.start();
    const TMapCoordF m = MouseCoord(Pos);
    FWheelCount += Up ? 1 : -1;
    const TMapCoordF c = FPr->Center() + FWheelMove;
    double d = Distance(m, c);
    if (d < 0.0001) d = 0;
    const double k = Up ? WheelStep : 1 / WheelStep;
    const TMapCoordF np = d == 0 ? m : TMapCoordF{m.Y + (c.Y - m.Y) * k, m.X + (c.X - m.X) * k};
    FWheelMove = np - FPr->Center();
    StretchRefresh(std::pow(WheelStep, FWheelCount), 0, FWheelMove);
    Status("Kolečkem měřítko na 1:" +
           std::to_string(std::llround(FPr->Scale() / std::pow(WheelStep, FWheelCount))));
  });
}

void TMapWindow::WheelRepaint(const std::string& Caption) {
  if (IsNullCoord(FWheelMove) && FWheelCount == 0) {
    if ((Now() - FClickTime) * MsPerDay < 200) RedrawMap();
  } else {
    const double z = std::pow(WheelStep, FWheelCount);
    const TMapCoordF c = FPr->Center();
    TTransformation t;
    t.Zoom(c, z, z);
    t.Move(FWheelMove);
    t.Inversion();
    TMapScaleRange range;
    if (auto m = ViewMgrs())
      if (m->ViewControl()) range = m->ViewControl()->ZoomScaleRange();
    const double scale = ScaleRangeLimit(range, FPr->Scale() / z);
    const TMapCoordF centre = t.T(c);
    FPr->SetClientWidth(width());
    FPr->SetClientHeight(height());
    FPr->SetProjection(ViewMonitorResolution(), centre, scale, FPr->Rotation());
    RedrawMap();
    Memory(Caption, 519, wzIgnore);
  }
  FWheel = false;
  FWheelMove = TMapCoordF{};
  FWheelCount = 0;
  FormMouseMove(FShift, mapFromGlobal(QCursor::pos()));
}

void TMapWindow::OnWheelTimer() {
  FWheelTimer.stop();
  Guard("OnWheelTimer", [&] { WheelRepaint("ovládání kolečkem"); });
}

void TMapWindow::FormGesture(const TGestureEventInfo& Info) {
  auto mgrs = ViewMgrs();
  auto omd = ViewOMD();
  if (!omd || !mgrs || !mgrs->ViewAsc() || !mgrs->ViewAsc()->ModuleEnabled(25)) return;
  if (ViewProcessRunning() || Info.ID == 0) return;
  Guard("FormGesture", [&] {
    TMapCoordF p = MouseCoord(Info.Location);
    if (Info.Begin) {
      FGesture = true;
      FGestureDown = p;
      FGestureDistance = Info.Distance;
      FGestureTimer.stop();
      return;
    }
    const TMapCoordF c = FPr->Center();
    TTransformation t;
    t.Zoom(c, FGestureZoom, FGestureZoom);
    t.Rotation(c, FGestureRotate);
    t.Move(FGestureMove);
    TMapCoordF o{};
    double g = 0, h = 1;
    const bool trim = omd->Trim();
    switch (Info.Gesture) {
      case mgZoom: {
        if (FGestureDistance > 0.0001) h = Info.Distance / FGestureDistance;
        if (trim) {
          if (std::abs(h - 1) < 0.1) h = 1;
          const double s = FPr->Scale() / FGestureZoom / h;
          const double round = SnapToRoundScale(s, 0.05);
          if (round > 0 && round != s) h = FPr->Scale() / round / FGestureZoom;
          if (std::abs(FGestureZoom / h - 1) < 0.05) h = 1 / FGestureZoom;
        }
        t.Zoom(FGestureDown, h, h);
        o = t.T(c) - c - FGestureMove;
        Status("Gesto zvětšit měřítko na 1:" + std::to_string(std::llround(FPr->Scale() / FGestureZoom / h)));
        break;
      }
      case mgPan: {
        if (trim && std::abs(FGestureRotate) < 0.0001 && std::abs(FGestureZoom - 1) < 0.0001)
          TrimToAxes(p, FGestureDown - FGestureMove);
        o = p - FGestureDown;
        const TMapCoordF total = FGestureMove + o;
        Status("Gesto posunout o dY=" + MetresText(total.Y) + ", dX=" + MetresText(total.X));
        break;
      }
      case mgRotate: {
        g = -Info.Angle;
        if (trim) {
          const double quarter = M_PI / 2;
          double r = FPr->Rotation() + FGestureRotate + g;
          const double snapped = std::round(r / quarter) * quarter;
          if (std::abs(r - snapped) < 5 * M_PI / 180) {
            r = snapped;
            g = r - FPr->Rotation() - FGestureRotate;
          }
          if (std::abs(FGestureRotate - g) < 5 * M_PI / 180) g = FGestureRotate;
        }
        t.Rotation(FGestureDown, g);
        o = t.T(c) - c - FGestureMove;
        const double r = NormalizeAngle(FPr->Rotation() + FGestureRotate + g);
        Status("Gesto natočit na " + AngleToStr(CommonAngleFormat(), 1, true, r));
        break;
      }
    }
    StretchRefresh(FGestureZoom * h, FGestureRotate + g, FGestureMove + o);
    if (Info.End) {
      FGesture = false;
      FGestureMove = FGestureMove + o;
      FGestureRotate += g;
      FGestureZoom *= h;
      FGestureTimer.start();
    }
  });
}

void TMapWindow::GestureRepaint(const std::string& Caption) {
  if (!IsNullCoord(FGestureMove) || std::abs(FGestureRotate) > 0.0001 || std::abs(FGestureZoom - 1) > 0.0001) {
    const TMapCoordF c = FPr->Center();
    TTransformation t;
    t.Zoom(c, FGestureZoom, FGestureZoom);
    t.Rotation(c, FGestureRotate);
    t.Move(FGestureMove);
    t.Inversion();
    TMapScaleRange range;
    if (auto m = ViewMgrs())
      if (m->ViewControl()) range = m->ViewControl()->ZoomScaleRange();
    const double scale = ScaleRangeLimit(range, FPr->Scale() / FGestureZoom);
    const TMapCoordF centre = t.T(c);
    const double rot = NormalizeAngle(FPr->Rotation() + FGestureRotate);
    FPr->SetClientWidth(width());
    FPr->SetClientHeight(height());
    FPr->SetProjection(ViewMonitorResolution(), centre, scale, static_cast<float>(rot));
    RedrawMap();
    Memory(Caption, 520, wzIgnore);
  }
  FGesture = false;
  FGestureMove = TMapCoordF{};
  FGestureRotate = 0;
  FGestureZoom = 1;
  FormMouseMove(FShift, mapFromGlobal(QCursor::pos()));
}

void TMapWindow::OnGestureTimer() {
  FGestureTimer.stop();
  Guard("OnGestureTimer", [&] { GestureRepaint("ovládání gestem"); });
}

void TMapWindow::PaintMouseEnter() {
  Guard("PaintMouseEnter", [&] {
    FHint.MouseIn = true;
    if (auto omd = ViewOMD()) omd->PointingDeviceEnter(this);
  });
}

void TMapWindow::PaintMouseLeave() {
  Guard("PaintMouseLeave", [&] {
    FHint.MouseIn = false;
    HintHide();
    if (auto omd = ViewOMD()) omd->PointingDeviceLeave(this);
  });
}

// --- window hint --------------------------------------------------------------------------------

void TMapWindow::HintTrack(const TMapCoordF& P) {
  FHint.LastMove = Now();
  FHint.LastPos = P;
  if (!FToolHint) return;
  auto layers = ViewMgrs() ? ViewMgrs()->ViewLayers() : nullptr;
  const TSnapInfo info = QuickInfo(P, layers ? layers->GetDrawOrder(FWinID) : std::vector<TLayerType>{});
  if (info.Layer != FHint.Info.Layer || info.TableName != FHint.Info.TableName ||
      !SameIdt(info.Idt, FHint.Info.Idt))
    HintHide();
}

void TMapWindow::HintHide() {
  FHint.LastMove = Now();
  FHint.Picture = nullptr;
  delete FToolHint;
  FToolHint = nullptr;
}

void TMapWindow::HintTimerTimer() {
  Guard("HintTimerTimer", [&] {
    auto gui = ViewGUIMgr();
    if (ViewProcessRunning() || FWheel || FGesture || !FHint.MouseIn ||
        QApplication::applicationState() != Qt::ApplicationActive || (gui && gui->ToolHintActive())) {
      if (FToolHint) HintHide();
      return;
    }
    const double sinceMove = (Now() - FHint.LastMove) * MsPerDay;
    if (!FToolHint) {
      if (sinceMove >= 500) {
        FHint.DocIndex = 0;
        auto omd = ViewOMD();
        FHint.SlideShow = omd && omd->WindowHint().SlideShow;
        FHint.LastMove = Now();
        HintReload();
      }
    } else if (FHint.SlideShow && FHint.Docs.size() > 1) {
      auto omd = ViewOMD();
      const double interval = omd ? omd->WindowHint().SlideShowInterval : 3;
      if ((Now() - FHint.ShowTime) * 86400 >= interval) {
        FHint.DocIndex = (FHint.DocIndex + 1) % static_cast<int>(FHint.Docs.size());
        FHint.LastMove = Now();
        HintReload();
      }
    }
  });
}

void TMapWindow::HintReload() {
  Guard("HintReload", [&] {
    auto mgrs = ViewMgrs();
    auto omd = ViewOMD();
    if (!mgrs || !omd) return;
    const TWindowHintCfg cfg = omd->WindowHint();
    const TOperatingModeType mode = omd->ActiveMode();
    if (!((mode == omGrfSelect && cfg.UseInSelect) || (mode == omIdent && cfg.UseInIdent))) return;
    auto layers = mgrs->ViewLayers();
    if (!layers) return;
    FHint.Info = QuickInfo(FHint.LastPos, layers->GetDrawOrder(FWinID));
    if (FHint.Info.Layer == ltNone) return;
    if (mode == omGrfSelect && FHint.Info.Layer != ltGrf) return;
    auto layer = layers->GetLayer(FHint.Info.Layer);
    FHint.Text.clear();
    std::string line = LayerTypeName(FHint.Info.Layer, false) + " ";
    const TLayerType lt = FHint.Info.Layer;
    if (lt == ltDig || lt == ltGrf || lt == ltSgf || lt == ltRef || lt == ltSap)
      line += StringReplaceAll(FHint.Info.TableName, "\\", ": ") + " ";
    if (layer) line += layer->ObjectName(FHint.Info);
    FHint.Text.push_back({0, line});
    FHint.Picture = nullptr;
    FHint.Docs.clear();
    auto docs = mgrs->Documents();
    auto asc = mgrs->ViewAsc();
    const bool docLayer = lt == ltStn || lt == ltRdn || lt == ltGrf || lt == ltSgf || lt == ltRef || lt == ltSap;
    bool haveStore = false;
    if (docs && asc && asc->ModuleEnabled(3) && cfg.ShowPicture && docLayer &&
        (lt != ltGrf || docs->ActionLevelPermitted(34, FHint.Info.Idt.Level))) {
      std::string database = "applic", table = FHint.Info.TableName;
      if (lt == ltSgf || lt == ltSap) {
        const auto sep = table.find('\\');
        if (sep != std::string::npos) {
          database = table.substr(0, sep);
          table = table.substr(sep + 1);
        }
      }
      std::vector<TViewDocLink> links;
      // The names come from the object's data: a name the session refuses is never opened.
      const TDocOpenResult r = docs->ValidTableName(database, table + "_Doc")
                                   ? docs->ReadDocs(database, table + "_Doc", FHint.Info.Idt, 4095, links)
                                   : dorError;
      haveStore = r != dorMissing;
      if (r == dorError)
        FHint.Text.push_back({255, "Chyba při otevření souboru " + table + "_DocX"});
      int counts[12] = {};
      for (const auto& l : links) {
        ++counts[(l.Kind >= 0 && l.Kind < 12) ? l.Kind : 0];
        if (l.Kind == 1) FHint.Docs.push_back({l.Address, l.Name, l.Date});
      }
      if (!links.empty()) {
        std::string list;
        for (int k = 0; k < 12; ++k)
          if (counts[k]) list += (list.empty() ? "" : ", ") + std::string(DocKindNames[k]) + ": " + std::to_string(counts[k]);
        FHint.Text.push_back({0, "Dokumentů: " + list});
      }
    }
    if (!FHint.Docs.empty()) {
      const int n = static_cast<int>(FHint.Docs.size());
      FHint.DocIndex = std::clamp(FHint.DocIndex, 0, n - 1);
      const auto& d = FHint.Docs[FHint.DocIndex];
      std::string l = d.Name + " - " + FormatDateTime("dd.mm.yyyy", d.Date);
      if (n > 1) l += " (" + std::to_string(FHint.DocIndex + 1) + "/" + std::to_string(n) + ")";
      FHint.Text.push_back({0, l});
      if (cfg.ShowPicture) {
        if (!haveStore) {
          FHint.Text.push_back({255, "Chyba při otevření úložiště"});
        } else {
          auto pc = mgrs->ProcessControl();
          if (pc) {
            pc->Start("Stahuji obrázek " + d.Name);
            pc->StartLayer("Synchronizace");
          }
          std::string data, error;
          TViewDocLink link{1, d.Name, d.Date, d.Link};
          const bool ok = docs->ReadDocData(link, data, [pc](int) { return !(pc && pc->Abort()); }, error);
          auto pic = MakeRef<TGdiPicture>();
          if (!ok)
            FHint.Text.push_back({255, error});
          else if (pic->LoadFromData(data))
            FHint.Picture = pic;
          if (pc) pc->Stop();
        }
      }
    }
    delete FToolHint;
    FToolHint = new TPictureHint(window());
    FToolHint->ActivateHintData(QRect(mapToGlobal(FPr->TransformR2W(FHint.LastPos)), QSize(1, 1)),
                                "%WINDOWHINT:" + std::to_string(FWinID));
    FHint.ShowTime = Now();
  });
}

// --- Qt events ----------------------------------------------------------------------------------

void TMapWindow::mousePressEvent(QMouseEvent* E) {
  FormMouseDown(ButtonOf(E->button()), ShiftOf(E->modifiers(), E->buttons()), E->position().toPoint(), false);
}

void TMapWindow::mouseDoubleClickEvent(QMouseEvent* E) {
  FormMouseDown(ButtonOf(E->button()), ShiftOf(E->modifiers(), E->buttons()) | ssDouble,
                E->position().toPoint(), true);
}

void TMapWindow::mouseMoveEvent(QMouseEvent* E) {
  FormMouseMove(ShiftOf(E->modifiers(), E->buttons()), E->position().toPoint());
}

void TMapWindow::mouseReleaseEvent(QMouseEvent* E) {
  // The released button still counts as held for the rules of the drag.
  FormMouseUp(ButtonOf(E->button()), ShiftOf(E->modifiers(), E->buttons() | E->button()),
              E->position().toPoint());
}

void TMapWindow::wheelEvent(QWheelEvent* E) {
  const int steps = E->angleDelta().y() / 120;
  for (int i = 0; i < std::abs(steps); ++i) FormMouseWheel(steps > 0, E->position().toPoint());
  E->accept();
}

void TMapWindow::keyPressEvent(QKeyEvent* E) {
  FormKeyDown(E->key(), ShiftOf(E->modifiers(), Qt::NoButton));
  QWidget::keyPressEvent(E);
}

void TMapWindow::keyReleaseEvent(QKeyEvent* E) {
  FormKeyDown(-1, ShiftOf(E->modifiers(), Qt::NoButton));
  QWidget::keyReleaseEvent(E);
}

void TMapWindow::enterEvent(QEnterEvent*) { PaintMouseEnter(); }
void TMapWindow::leaveEvent(QEvent*) { PaintMouseLeave(); }

bool TMapWindow::event(QEvent* E) {
  if (E->type() == QEvent::Gesture) {
    auto* ge = static_cast<QGestureEvent*>(E);
    if (auto* pinch = static_cast<QPinchGesture*>(ge->gesture(Qt::PinchGesture))) {
      TGestureEventInfo info;
      info.ID = 1;
      info.Begin = pinch->state() == Qt::GestureStarted;
      info.End = pinch->state() == Qt::GestureFinished;
      info.Location = mapFromGlobal(pinch->centerPoint().toPoint());
      info.Gesture = std::abs(pinch->totalRotationAngle()) > 1 ? mgRotate : mgZoom;
      info.Distance = 100 * pinch->totalScaleFactor();
      if (info.Begin) info.Distance = 100;
      info.Angle = pinch->totalRotationAngle() * M_PI / 180;
      FormGesture(info);
    }
    if (auto* pan = static_cast<QPanGesture*>(ge->gesture(Qt::PanGesture))) {
      TGestureEventInfo info;
      info.ID = 2;
      info.Gesture = mgPan;
      info.Begin = pan->state() == Qt::GestureStarted;
      info.End = pan->state() == Qt::GestureFinished;
      if (info.Begin) FPanStart = mapFromGlobal(QCursor::pos());
      info.Location = FPanStart + pan->offset().toPoint();
      FormGesture(info);
    }
    E->accept();
    return true;
  }
  return QWidget::event(E);
}

// --- the list of map windows --------------------------------------------------------------------

TMapWindows::~TMapWindows() {
  for (auto& w : FWindows) delete w.data();
}

int TMapWindows::Count() {
  int n = 0;
  for (int i = 0; i < MaxWindows; ++i) n += Window(i) != nullptr;
  return n;
}

IMapWindow* TMapWindows::Window(int WinID) {
  if (WinID < 0 || WinID >= MaxWindows) return nullptr;
  if (FWindows[WinID]) return FWindows[WinID].data();
  return FForeign[WinID];
}

void TMapWindows::SetWindow(int WinID, IMapWindow* Window) {
  if (WinID < 0 || WinID >= MaxWindows) return;
  FWindows[WinID] = dynamic_cast<TMapWindow*>(Window);
  FForeign[WinID] = FWindows[WinID] ? nullptr : Window;
  if (!Window && FActive == WinID) FActive = -1;
  TTwPreview::Update();
}

IMapWindow* TMapWindows::Active() { return FActive >= 0 ? Window(FActive) : nullptr; }

void TMapWindows::SetActive(int WinID) {
  FActive = Window(WinID) ? WinID : -1;
  TTwPreview::Update();
}

IMapWindow* TMapWindows::NewWindow(bool WithView) {
  int id = 0;
  while (id < MaxWindows && Window(id)) ++id;
  if (id == MaxWindows) return nullptr;
  auto* w = new TMapWindow(id, FParent);
  if (FParent) w->resize(FParent->size());
  w->show();
  FWindows[id] = w;
  // A new window is the active one as soon as it shows.
  SetActive(id);
  // Without its stored view the window shows the working rectangle.
  w->LoadConfiguration(WithView ? (FCfg ? FCfg : MapCfgDyn()) : nullptr, true, nullptr);
  w->RefreshCfg();
  return w;
}

void TMapWindows::RedrawModes() {
  for (int i = 0; i < MaxWindows; ++i)
    if (IMapWindow* w = Window(i)) w->RedrawModes();
}

}  // namespace korvi
