#include "mapview/Tw_Preview.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QDockWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "base/R_Geom.h"
#include "base/R_GlobalFlags.h"
#include "base/R_Log.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapWindow.h"
#include "rtl/SysUtils.h"

namespace korvi {

// The paint box of the overview: paints the last composed picture and the rubber band, and hands
// its mouse events to the overview.
class TPreviewPaintBox : public QWidget {
public:
  explicit TPreviewPaintBox(TTwPreview* Owner) : QWidget(Owner), FOwner(Owner) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (!FOwner->FScreen.isNull())
      p.drawImage(0, 0, FOwner->FScreen);
    else
      p.fillRect(rect(), Qt::white);
    if (!FOwner->FBand.isNull()) {
      p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      p.drawImage(0, 0, FOwner->FBand);
    }
  }
  void mousePressEvent(QMouseEvent* E) override { FOwner->PaintMouseDown(E->button(), E->position().toPoint()); }
  void mouseMoveEvent(QMouseEvent* E) override { FOwner->PaintMouseMove(E->position().toPoint()); }
  void mouseReleaseEvent(QMouseEvent* E) override { FOwner->PaintMouseUp(E->button(), E->position().toPoint()); }
  void leaveEvent(QEvent*) override { FOwner->PaintMouseLeave(); }
  // The paint box fills the frame: a new size of either is a new size of the overview.
  void resizeEvent(QResizeEvent*) override {
    if (TestGlobalFlag(gfStarting) || TestGlobalFlag(gfClosing)) return;
    FOwner->Rebuild();
  }

private:
  TTwPreview* FOwner;
};

namespace {

struct TPreviewLayer {
  TLayerType Layer;
  const char* Caption;
};
constexpr TPreviewLayer PreviewLayerItems[] = {
    {ltDst, "Městské části"}, {ltCad, "Katastry"}, {ltMsh, "Mapové listy"}, {ltSec, "Oblasti vlivu"},
    {ltReg, "Kraje"},         {ltTws, "Okresy"},   {ltVlg, "Obce"}};

TTwPreview* FindOverview() {
  if (!MapInterface()) return nullptr;
  auto gui = ViewGUIMgr();
  return gui ? dynamic_cast<TTwPreview*>(gui->FindToolWindow(TTwPreview::StaticClassName)) : nullptr;
}

std::string CoordNumberPreview(double V) {
  std::string s = FloatToStr(V);
  return s;
}

}  // namespace

TTwPreview::TTwPreview(QMainWindow* Owner) : TMapToolWindow(Owner) {
  setMinimumSize(180, 100);
  resize(200, 144);
  FPaint = new TPreviewPaintBox(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FPaint);
}

TTwPreview::~TTwPreview() = default;

QWidget* TTwPreview::PaintBox() const { return FPaint; }

void TTwPreview::DoOnCreate() {
  // The own selection and the administrative layers form one radio group in the context menu.
  auto* group = new QActionGroup(PopupMenu());
  PopupMenu()->addSeparator();
  FSelfSelection = PopupMenu()->addAction(QString::fromUtf8("Vlastní výběr"));
  FSelfSelection->setObjectName("mniSelfSelection");
  FSelfSelection->setCheckable(true);
  FSelfSelection->setChecked(true);
  FSelfSelection->setData(int(ltNone));
  group->addAction(FSelfSelection);
  QObject::connect(FSelfSelection, &QAction::triggered, this, [this] { MenuMnuClick(ltNone); });
  auto mgrs = ViewMgrs();
  const std::uint32_t valid = mgrs && mgrs->ViewLayers() ? mgrs->ViewLayers()->ValidActiveLayers() : 0;
  for (const auto& item : PreviewLayerItems) {
    if (!(valid & (1u << item.Layer))) continue;
    QAction* a = PopupMenu()->addAction(QString::fromUtf8(item.Caption));
    a->setObjectName(QString::fromStdString("Ident" + LayerTypeCode(item.Layer)));
    a->setCheckable(true);
    a->setData(int(item.Layer));
    group->addAction(a);
    const TLayerType lt = item.Layer;
    QObject::connect(a, &QAction::triggered, this, [this, lt] { MenuMnuClick(lt); });
    FLayerItems.push_back(a);
  }
}

void TTwPreview::DoOnDestroy() {
  FBmp = FIdent = FCchBmp = QImage();
}

void TTwPreview::SetProperties() {
  TMapToolWindow::SetProperties();
  ToolWin()->setWindowTitle(QString::fromUtf8("Mapový přehled"));
  SetDockableTo((1u << 2) | (1u << 3));
  SetCurrentDock(3);
  SetResizable(true);
  SetCfgFrame("Paint\\PreviewLayers");
  SetImageIndex(534);
  DefaultVisible = true;
}

void TTwPreview::Update() {
  if (TTwPreview* p = FindOverview()) p->PaintPaint();
}

void TTwPreview::Redraw() {
  if (TTwPreview* p = FindOverview()) p->Rebuild();
}

int TTwPreview::AddPreviewQuickInfo(const TSnapInfo& Info) {
  if (FQuickCount >= static_cast<int>(FQuickTable.size()))
    FQuickTable.resize(FQuickTable.size() > 8 ? 2 * FQuickTable.size() : 10);
  if (Info.Layer == ltNone || Info.Layer != FActiveLayer) return -1;
  FQuickTable[FQuickCount] = Info;
  return FQuickCount++;
}

void TTwPreview::Rebuild() {
  ++FRebuilds;
  FBmp = FIdent = FCchBmp = QImage();
  FPr = nullptr;
  if (ToolWin()->isVisible() && FPaint->width() > 0 && FPaint->height() > 0) {
    FBmp = QImage(FPaint->size(), QImage::Format_ARGB32_Premultiplied);
    FIdent = QImage(FPaint->size(), QImage::Format_ARGB32_Premultiplied);
    FBmp.fill(0);
    FIdent.fill(0);
    FPr = MakeRef<TMapProjection>(FPaint->width(), FPaint->height());
    auto mgrs = ViewMgrs();
    TMapRectF work{};
    if (mgrs && mgrs->ViewAsc()) work = mgrs->ViewAsc()->WorkingRect();
    FPr->SetProjection(ViewMonitorResolution(), work, TMapScaleRange{});
    FQuickTable.clear();
    FQuickCount = 0;
    {
      auto canvas = MakeRef<TMapCanvasWindow>(MakeTargetID(twPreview, 0), FBmp, FIdent,
                                              [this](const TSnapInfo& i) { return AddPreviewQuickInfo(i); });
      canvas->Projection()->SetProjection(Ref<IMapProjection>(FPr.get()));
      auto paint = ViewPaintMgr();
      if (paint) {
        canvas->SetBkColor(paint->BackgroundColor());
        canvas->SetErrorColor(paint->ErrorColor());
      }
      canvas->Clear();
      if (paint) paint->DrawPreview(canvas, paint->PreviewLayers());
    }
    FCchBmp = FBmp.copy();
  }
  PaintPaint();
}

void TTwPreview::DrawWindowFrame(IMapCanvas* Canvas, IMapWindow* W, bool Active) {
  auto p = W->GetProjection();
  const TMapRectF r = p->BoundingRect();
  const TMapCoordF c = p->Center();
  const float rot = p->Rotation();
  const std::string text = std::to_string(W->FetchWinID() + 1) + ".";
  auto* font = Canvas->GetFont();
  font->Assign("Tahoma", TMapSize{12, muPoint}, 0, MakeJustification(1, 1), TMapSize{0, muMeter},
               0x00FFFFFF, 0xFFFF0000);
  const double px = FPr->OnePixelSize();
  if (std::abs(r.P2.X - r.P1.X) < 10 * px) font->SetJustify(MakeJustification(0, 3));
  if (Active) font->SetFontStyles(FontStyleBit(fsBold));
  Canvas->GetBrush()->AssignSolid(Canvas->BkColor());
  Canvas->FillPolygon(Canvas->StringBoundPolygon(c, -rot, 1, 0, text));
  Canvas->DrawString(c, -rot, 1, 0, text);
  Canvas->GetPen()->Assign(dsSolid, TMapSize{Active ? 1.2 : 0.6, muPoint}, 0xFFFF0000, lcNone, lcwStandard,
                           lchStandard, lcsCenter, lcNone, lcwStandard, lchStandard, lcsCenter, dcFlat);
  Canvas->GetBrush()->AssignSolid(0x0FFF0000);
  if (std::abs(r.P2.Y - r.P1.Y) < 5 * px && std::abs(r.P2.X - r.P1.X) < 5 * px) {
    const TMapCoordF m{(r.P1.Y + r.P2.Y) / 2, (r.P1.X + r.P2.X) / 2};
    Canvas->DrawCircle(m, 4 * px);
    Canvas->DrawCircle(m, px);
  } else {
    const int w = p->ClientWidth(), h = p->ClientHeight();
    TDynCoordFArray poly{p->TransformW2R(QPoint(0, 0)), p->TransformW2R(QPoint(w, 0)),
                         p->TransformW2R(QPoint(w, h)), p->TransformW2R(QPoint(0, h))};
    Canvas->FillPolygon(poly);
    Canvas->DrawPolygon(poly);
  }
}

void TTwPreview::PaintPaint() {
  if (!ViewGUIMgr()) return;
  auto paint = ViewPaintMgr();
  const TARGB bg = paint ? paint->BackgroundColor() : 0xFFFFFFFF;
  FScreen = QImage(std::max(FPaint->width(), 1), std::max(FPaint->height(), 1), QImage::Format_ARGB32_Premultiplied);
  if (FPr && FPr->Assigned() && !FCchBmp.isNull()) {
    FScreen.fill(0);
    {
      QPainter p(&FScreen);
      p.drawImage(0, 0, FCchBmp);
    }
    auto canvas = MakeRef<TMapCanvasGdi>(FScreen);
    canvas->Projection()->SetProjection(Ref<IMapProjection>(FPr.get()));
    canvas->SetBkColor(bg);
    if (FObj) FObj->Draw(canvas, vdmIdent);
    canvas->SetQuality(rqBest);
    IMapWindows* list = ViewMapWindows();
    IMapWindow* active = list ? list->Active() : nullptr;
    for (int i = 0; i < 4 && list; ++i)
      if (IMapWindow* w = list->Window(i)) {
        auto pr = w->GetProjection();
        if (pr && pr->Assigned()) DrawWindowFrame(canvas.get(), w, active && active->FetchWinID() == i);
      }
  } else {
    FScreen.fill(QColor::fromRgba(bg));
  }
  FPaint->update();
}

IMapWindow* TTwPreview::OpenWindowIfNone() {
  IMapWindows* list = ViewMapWindows();
  if (!list) return nullptr;
  if (IMapWindow* w = list->Active()) return w;
  return list->NewWindow(false);
}

void TTwPreview::PaintMouseDown(Qt::MouseButton Button, const QPoint& P) {
  if (Button == Qt::LeftButton) {
    FRect = QRect(P, P);
    FRect.setRight(P.x());
    FRect.setBottom(P.y());
    FDown = true;
  } else {
    FDown = false;
  }
}

void TTwPreview::DrawDragFrame() {
  if (FRect.left() == 0 || !FPr) return;
  const TMapCoordF p1 = FPr->TransformW2R(FRect.topLeft()), p2 = FPr->TransformW2R(QPoint(FRect.right(), FRect.bottom()));
  IMapWindows* list = ViewMapWindows();
  IMapWindow* active = list ? list->Active() : nullptr;
  const float angle = active ? -active->GetProjection()->Rotation() : 0.f;
  if (FBand.size() != FPaint->size()) {
    FBand = QImage(FPaint->size(), QImage::Format_ARGB32_Premultiplied);
    FBand.fill(0);
  }
  auto xc = MakeRef<TXorCanvas>(FBand, Ref<IMapPixelProjection>(FPr.get()));
  xc->SetPenWidth(2);
  xc->DrawLine(MapRectToPolygon(TMapRectF{p1, p2, angle}), true);
  FPaint->update();
}

void TTwPreview::PaintMouseMove(const QPoint& P) {
  auto mgrs = ViewMgrs();
  auto layers = mgrs ? mgrs->ViewLayers() : nullptr;
  if (!layers || !layers->GetLayer(FActiveLayer)) FActiveLayer = ltNone;
  if (FActiveLayer == ltNone) {
    FPaint->setCursor(Qt::CrossCursor);
    FHint = "kliknutím nebo tažením myši určit výřez";
    if (FDown) {
      DrawDragFrame();
      FRect.setRight(P.x());
      FRect.setBottom(P.y());
      DrawDragFrame();
    }
  } else {
    if (FPaint->cursor().shape() == Qt::CrossCursor) FPaint->setCursor(Qt::ArrowCursor);
    int n = 0;
    if (!FIdent.isNull() && FIdent.rect().contains(P)) n = static_cast<int>(FIdent.pixel(P) & 0xFFFFFFu);
    if (n - 1 >= FQuickCount) n = 0;
    const TGrfIdt under = n > 0 ? FQuickTable[n - 1].Idt : TGrfIdt{};
    const TGrfIdt current = FObj ? FObj->Idt() : TGrfIdt{};
    const bool same = under.Kind == current.Kind && under.Level == current.Level &&
                      under.Specif == current.Specif && under.Number == current.Number;
    if (!same) {
      FObj = nullptr;
      Ref<IViewLayer> layer = layers->GetLayer(FActiveLayer);
      if (n > 0)
        if (auto l = layers->GetLayer(FQuickTable[n - 1].Layer)) FObj = l->GetObject(under);
      const std::string name = LayerTypeName(FActiveLayer, false);
      if (FObj) {
        FPaint->setCursor(Qt::PointingHandCursor);
        FHint = "Vyhledat " + name + ": " + (layer ? layer->ObjectName(FObj) : std::string());
      } else {
        FPaint->setCursor(Qt::ArrowCursor);
        FHint = "Vyhledat " + name;
      }
      PaintPaint();
    }
  }
  if (FPr) {
    const TMapCoordF m = FPr->TransformW2R(P);
    FPaintHint = FHint + "%COORD:" + CoordNumberPreview(m.Y) + ";" + CoordNumberPreview(m.X);
  }
}

std::string TTwPreview::PaintHint() const { return FPaintHint; }

void TTwPreview::PaintMouseLeave() {
  FObj = nullptr;
  PaintPaint();
}

void TTwPreview::PaintMouseUp(Qt::MouseButton Button, const QPoint& P) {
  if (Button != Qt::LeftButton || !FPr) return;
  IMapWindows* list = ViewMapWindows();
  if (!list) return;
  const double dpi = ViewMonitorResolution();
  if (FActiveLayer == ltNone) {
    FDown = false;
    FBand = QImage();
    FRect.setRight(P.x());
    FRect.setBottom(P.y());
    PaintPaint();
    if (FRect.left() == FRect.right() && FRect.top() == FRect.bottom()) {
      IMapWindow* a = list->Active();
      if (!a) return;
      auto pr = a->GetProjection();
      pr->SetProjection(dpi, FPr->TransformW2R(FRect.topLeft()), pr->Scale(), pr->Rotation());
      a->RedrawMap();
      a->Memory("přesunout podle přehledu", 0, wzClear);
    } else {
      QRect r = FRect;
      if (r.left() == r.right()) r.setRight(r.left() + 1);
      if (r.top() == r.bottom()) r.setBottom(r.top() + 1);
      const TMapCoordF p1 = FPr->TransformW2R(r.topLeft()), p2 = FPr->TransformW2R(QPoint(r.right(), r.bottom()));
      IMapWindow* a = list->Active();
      float angle = 0;
      if (!a) {
        a = list->NewWindow(false);
        if (!a) return;
      } else {
        angle = a->GetProjection()->Rotation();
      }
      a->GetProjection()->SetProjection(dpi, TMapRectF{p1, p2, angle}, TMapScaleRange{});
      a->RedrawMap();
      a->Memory("výřez podle přehledu", 0, wzClear);
    }
  } else if (FObj) {
    IMapWindow* a = OpenWindowIfNone();
    if (!a) return;
    const TMapRectF r = MapRectScale(FObj->Rect(a->GetProjection()->Rotation()), 1.05);
    a->GetProjection()->SetProjection(dpi, r, TMapScaleRange{});
    a->RedrawMap();
    a->Memory("výřez podle přehledu", 0, wzClear);
    a->StartFlashing(FObj, 3, 300);
  }
}

void TTwPreview::ClearHighlight() {
  FObj = nullptr;
  FPaint->setToolTip(QString());
  FPaintHint.clear();
  PaintPaint();
}

void TTwPreview::UpdateControls() {
  TMapToolWindow::UpdateControls();
  if (FObj) {
    const QRect screen(FPaint->mapToGlobal(QPoint(0, 0)), FPaint->mapToGlobal(QPoint(FPaint->width(), FPaint->height())));
    if (!screen.contains(QCursor::pos())) ClearHighlight();
  }
}

void TTwPreview::RefreshCfg() {
  TMapToolWindow::RefreshCfg();
  FObj = nullptr;
  Rebuild();
}

void TTwPreview::MenuMnuClick(TLayerType Layer) {
  for (QAction* a : FLayerItems)
    if (a->data().toInt() == Layer) a->setChecked(true);
  if (Layer == ltNone && FSelfSelection) FSelfSelection->setChecked(true);
  FActiveLayer = Layer;
  FObj = nullptr;
  Rebuild();
}

void TTwPreview::TWXPopupMenuPopup() {
  TMapToolWindow::TWXPopupMenuPopup();
  auto paint = ViewPaintMgr();
  const std::uint32_t layers = paint ? paint->PreviewLayers() : 0;
  for (QAction* a : FLayerItems) a->setVisible(layers & (1u << a->data().toInt()));
}

void TTwPreview::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapToolWindow::LoadConfiguration(Cfg, Section);
  if (!Cfg) return;
  const std::string code = Cfg->ReadString(Section, "ActiveLayer", "");
  FActiveLayer = ltNone;
  for (int i = 0; i <= ltSap; ++i)
    if (SameText(LayerTypeCode(static_cast<TLayerType>(i)), code)) {
      FActiveLayer = static_cast<TLayerType>(i);
      break;
    }
  if (FActiveLayer == ltNone && FSelfSelection) FSelfSelection->setChecked(true);
  for (QAction* a : FLayerItems)
    if (a->data().toInt() == FActiveLayer) a->setChecked(true);
}

void TTwPreview::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapToolWindow::SaveConfiguration(Cfg, Section);
  if (Cfg) Cfg->WriteString(Section, "ActiveLayer", LayerTypeCode(FActiveLayer));
}

void TTwPreview::resizeEvent(QResizeEvent* Event) { QWidget::resizeEvent(Event); }

}  // namespace korvi
