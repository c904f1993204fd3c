#include "objects/dialogs/Tw_DefList.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

#include "base/R_Geom.h"
#include "config/Ed_InputEdit.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasGdi.h"
#include "objects/dialogs/I_DefEditor.h"
#include "objects/dialogs/Tb_LineDef.h"
#include "objects/nonvisual/T_ObjHatchDef.h"
#include "objects/nonvisual/T_ObjLineDef.h"
#include "objects/nonvisual/T_ObjPointDef.h"

namespace korvi {

namespace {

QString Q(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<int>(Text.size())); }

std::string KindSection() {
  IDefEditor* e = OpenDefEditor();
  switch (e ? e->EditedKind() : 0) {
    case 134: return "PointDef";
    case 135: return "LineDef";
    case 136: return "HatchDef";
    default: return "Map";
  }
}

double ReadFloat(const Ref<IMapCfgStorage>& Cfg, const std::string& Section, const std::string& Key, double Default) {
  const std::string t = Cfg->ReadString(Section, Key, "");
  if (t.empty()) return Default;
  try {
    std::size_t used = 0;
    const double v = std::stod(t, &used);
    return used == t.size() && std::isfinite(v) ? v : Default;
  } catch (...) {
    return Default;
  }
}

std::string FloatText(double V) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g", V);
  return buf;
}

constexpr int ScaleDenominators[10] = {50000, 20000, 10000, 5000, 2000, 1000, 500, 200, 100, 50};

}  // namespace

// --- preview -------------------------------------------------------------------------------------------

TTwDefPreview::TTwDefPreview(QMainWindow* Owner) : TMapToolWindow(Owner) {
  setMinimumSize(180, 100);
  setObjectName("TwDefPreview");
}

TTwDefPreview::~TTwDefPreview() = default;

void TTwDefPreview::DoOnCreate() {
  TMapToolWindow::DoOnCreate();
  FMenu = new QMenu(this);
  QMenu* scale = FMenu->addMenu(Q("Měřítko"));
  FShowScale = scale->addAction(Q("Zobrazit"));
  FShowScale->setCheckable(true);
  FShowScale->setChecked(true);
  FShowScale->setStatusTip(Q("Zobrazit měřítko v náhledu"));
  connect(FShowScale, &QAction::triggered, this, [this] { Render(); });
  scale->addSeparator();
  FScaleGroup = new QActionGroup(this);
  QAction* automatic = scale->addAction(Q("Automaticky"));
  automatic->setCheckable(true);
  automatic->setData(0);
  automatic->setChecked(true);
  FScaleGroup->addAction(automatic);
  connect(automatic, &QAction::triggered, this, [this] { SetScale(0); });
  for (int d : ScaleDenominators) {
    const std::string caption = "1:" + std::to_string(d);
    QAction* a = scale->addAction(Q(caption));
    a->setCheckable(true);
    a->setData(d);
    a->setStatusTip(Q("Zobrazit náhled v měřítku " + caption));
    FScaleGroup->addAction(a);
    connect(a, &QAction::triggered, this, [this, d] { SetScale(d); });
  }
  FShowVertices = FMenu->addAction(Q("Zvýraznit vrcholy"));
  FShowVertices->setCheckable(true);
  FShowVertices->setChecked(true);
  connect(FShowVertices, &QAction::triggered, this, [this] { Render(); });
  FAreaAttribs = FMenu->addAction(Q("Atributy plochy ..."));
  connect(FAreaAttribs, &QAction::triggered, this, [this] {
    TInputEditDlg dlg(this);
    double y = FYZoom, x = FXZoom;
    std::int32_t deg = static_cast<std::int32_t>(std::lround(FAreaAngle * 180 / M_PI));
    dlg.AddFloat("Zvětšení šířky", 80, y, 2, 0.01, 100, 0.1, "x", 0);
    dlg.AddFloat("Zvětšení výšky", 80, x, 2, 0.01, 100, 0.1, "x", 0);
    dlg.AddInteger("Natočení", 80, deg, 0, 360, 5, "°", 0);
    if (!dlg.Execute("Atributy ukázkové plochy")) return;
    FYZoom = y;
    FXZoom = x;
    FAreaAngle = deg / 180.0 * M_PI;
    Render();
  });
  FLineAttribs = FMenu->addAction(Q("Atributy čáry ..."));
  connect(FLineAttribs, &QAction::triggered, this, [this] {
    TInputEditDlg dlg(this);
    double x = FXZoom, y = FYZoom;
    std::uint8_t layout = FLineLayout;
    dlg.AddFloat("Zvětšení šířky", 80, x, 2, 0.01, 100, 0.1, "x", 0);
    dlg.AddFloat("Zvětšení délky", 80, y, 2, 0.01, 100, 0.1, "x", 0);
    dlg.AddCombo("Rozvržení čáry", 120, layout, {"oříznutá", "přizpůsobená", "natažená"}, 0);
    if (!dlg.Execute("Atributy ukázkové čáry")) return;
    FXZoom = x;
    FYZoom = y;
    FLineLayout = layout;
    Render();
  });
}

void TTwDefPreview::SetProperties() {
  setWindowTitle(Q("Ukázka definice"));
  if (ToolWin()) ToolWin()->setWindowTitle(Q("Ukázka definice"));
  SetCurrentDock(3);
  SetResizable(true);
  DefaultVisible = true;
}

void TTwDefPreview::UpdateControls() {
  TMapToolWindow::UpdateControls();
  IDefEditor* e = OpenDefEditor();
  const int kind = e ? e->EditedKind() : 0;
  FLineAttribs->setVisible(kind == 135);
  FAreaAttribs->setVisible(kind == 136);
}

QAction* TTwDefPreview::ScaleItem(int Denominator) const {
  for (QAction* a : FScaleGroup->actions())
    if (a->data().toInt() == Denominator) return a;
  return nullptr;
}

void TTwDefPreview::SetScale(double Value) {
  FScale = Value;
  if (QAction* a = ScaleItem(static_cast<int>(Value))) a->setChecked(true);
  Render();
}

void TTwDefPreview::SetZooms(double X, double Y) {
  FXZoom = X;
  FYZoom = Y;
  Render();
}

void TTwDefPreview::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapToolWindow::LoadConfiguration(Cfg, Section);
  if (!Cfg) return;
  const std::string s = Section + "\\" + KindSection();
  FScale = ReadFloat(Cfg, s, "Scale", 0);
  FShowScale->setChecked(Cfg->ReadBool(s, "ShowScale", true));
  FShowVertices->setChecked(Cfg->ReadBool(s, "ShowVertices", true));
  FYZoom = ReadFloat(Cfg, s, "YZoom", 1);
  FXZoom = ReadFloat(Cfg, s, "XZoom", 1);
  const int layout = Cfg->ReadInteger(s, "LineLayout", 0);
  FLineLayout = static_cast<std::uint8_t>(layout >= 0 && layout <= 2 ? layout : 0);
  FAreaAngle = ReadFloat(Cfg, s, "AreaAngle", 0);
  if (QAction* a = ScaleItem(static_cast<int>(FScale))) a->setChecked(true);
}

void TTwDefPreview::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapToolWindow::SaveConfiguration(Cfg, Section);
  if (!Cfg) return;
  const std::string s = Section + "\\" + KindSection();
  Cfg->WriteString(s, "Scale", FloatText(FScale));
  Cfg->WriteBool(s, "ShowScale", FShowScale->isChecked());
  Cfg->WriteBool(s, "ShowVertices", FShowVertices->isChecked());
  Cfg->WriteString(s, "YZoom", FloatText(FYZoom));
  Cfg->WriteString(s, "XZoom", FloatText(FXZoom));
  Cfg->WriteInteger(s, "LineLayout", FLineLayout);
  Cfg->WriteString(s, "AreaAngle", FloatText(FAreaAngle));
}

void TTwDefPreview::Update() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  if (auto* w = gui ? dynamic_cast<TTwDefPreview*>(gui->FindToolWindow(StaticClassName)) : nullptr) w->Render();
}

void TTwDefPreview::Render() {
  IDefEditor* e = OpenDefEditor();
  FRendered = false;
  if (!e || !e->EditedObj() || FXZoom == 0 || FYZoom == 0) {
    FPicture = QImage();
    update();
    return;
  }
  const int w = std::max(1, width()), h = std::max(1, height());
  QImage bmp(w, h, QImage::Format_ARGB32_Premultiplied);
  auto mc = MakeRef<TMapCanvasGdi>(bmp);
  Ref<IMapProjection> pr = mc->Projection();
  const double dpi = ViewMonitorResolution();
  if (FScale != 0) {
    // The sample lies about the definitions' origin.
    pr->SetProjection(dpi, DefinitionOrigin, FScale, 0);
  } else {
    Ref<IObjDef> def = e->EditedObj();
    double sy = def->GetDefWidth(), sx = def->GetDefHeight();
    if (auto l = QueryInterface<INVLineDef>(def)) sy = sx = 2 * l->GetLength() + l->GetStartLength() + l->GetEndLength();
    else if (QueryInterface<INVHatchDef>(def)) sy *= 2, sx *= 2;
    sy = std::max(sy, 0.001) * 1.1;
    sx = std::max(sx, 0.001) * 1.1;
    const TMapCoordF o = DefinitionOrigin;
    pr->SetProjection(dpi, TMapRectF{{o.Y - sy / 2, o.X - sx / 2}, {o.Y + sy / 2, o.X + sx / 2}, 0}, TMapScaleRange{});
  }
  Ref<IViewPaintMgr> paint = ViewPaintMgr();
  mc->SetBkColor(paint ? paint->BackgroundColor() : 0xFFFFFFFFu);
  mc->SetErrorColor(paint ? paint->ErrorColor() : 0xFFFF0000u);
  mc->Clear();
  mc->SetQuality(rqBest);
  e->Preview(mc, FShowVertices->isChecked(), static_cast<float>(FAreaAngle), FLineLayout, FXZoom, FYZoom);
  if (FShowScale->isChecked()) {
    const TMapRectF b = pr->BoundingRect();
    const double px = pr->OnePixelSize();
    DrawScale(mc.get(), muMeter, TMapCoordF{b.P1.Y + 20 * px, b.P1.X + (h - 30) * px}, TMapSize{150, muPixel},
              TMapSize{30, muPixel}, TMapSize{1, muPixel}, TMapSize{6, muPoint}, 128);
  }
  mc = nullptr;
  FPicture = bmp;
  FRendered = true;
  update();
}

void TTwDefPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!FPicture.isNull()) p.drawImage(0, 0, FPicture);
}

void TTwDefPreview::resizeEvent(QResizeEvent* Event) {
  TMapToolWindow::resizeEvent(Event);
  Render();
}

void TTwDefPreview::contextMenuEvent(QContextMenuEvent* Event) {
  UpdateControls();
  FMenu->exec(Event->globalPos());
}

// --- element list ------------------------------------------------------------------------------------------

TTwDefList::TTwDefList(QMainWindow* Owner) : TMapToolWindow(Owner) { setObjectName("TwDefList"); }

TTwDefList::~TTwDefList() = default;

void TTwDefList::DoOnCreate() {
  TMapToolWindow::DoOnCreate();
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  FTree = new QTreeWidget(this);
  FTree->setColumnCount(2);
  FTree->setHeaderHidden(true);
  FTree->setRootIsDecorated(false);
  FTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FTree->header()->resizeSection(0, 146);
  FTree->installEventFilter(this);
  l->addWidget(FTree);
  connect(FTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Item) { ItemChanged(Item); });
}

void TTwDefList::SetProperties() {
  setWindowTitle(Q("Seznam objektů"));
  if (ToolWin()) ToolWin()->setWindowTitle(Q("Seznam objektů"));
  SetCurrentDock(3);
  SetResizable(true);
  SetStretch(true);
  DefaultVisible = true;
}

void TTwDefList::Update() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  if (auto* w = gui ? dynamic_cast<TTwDefList*>(gui->FindToolWindow(StaticClassName)) : nullptr) w->Fill();
}

int TTwDefList::RowIndex(int Row) const {
  QTreeWidgetItem* item = FTree->topLevelItem(Row);
  return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

void TTwDefList::Fill() {
  IDefEditor* e = OpenDefEditor();
  FFilling = true;
  FTree->clear();
  Ref<IObjDef> def = e ? e->EditedObj() : nullptr;
  if (!def) {
    FFilling = false;
    return;
  }
  Ref<INVLineDef> line = QueryInterface<INVLineDef>(def);
  Ref<IViewGUI> gui = ViewGUIMgr();
  auto* zone = gui ? dynamic_cast<TtbLineDef*>(gui->FindToolBar(TtbLineDef::StaticClassName)) : nullptr;
  const int one = e->OneSelectIndex();
  for (int i = 0; i < def->FetchObjectCount(); ++i) {
    if (line && zone && line->GetObjectPlacement(i) != zone->LinePlacement()) continue;
    Ref<IGrfObject> o = def->GetObjects(i);
    auto* item = new QTreeWidgetItem(FTree);
    item->setText(0, Q(std::to_string(i + 1) + ". " + DroKindName(o ? o->Kind() : 0)));
    item->setData(0, Qt::UserRole, i);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, e->GetSelected(i) ? Qt::Checked : Qt::Unchecked);
    if (o) {
      QImage sample(60, 16, QImage::Format_ARGB32_Premultiplied);
      sample.fill(0xFFFFFFFF);
      {
        auto mc = MakeRef<TMapCanvasGdi>(sample);
        mc->Projection()->SetProjection(ViewMonitorResolution(), o->Rect(0), TMapScaleRange{});
        o->DrawSample(mc.get());
      }
      item->setIcon(1, QIcon(QPixmap::fromImage(sample)));
    }
    if (i == one) FTree->setCurrentItem(item);
  }
  FFilling = false;
}

void TTwDefList::ItemChanged(QTreeWidgetItem* Item) {
  IDefEditor* e = OpenDefEditor();
  if (FFilling || !e || !Item) return;
  e->SetSelected(Item->data(0, Qt::UserRole).toInt(), Item->checkState(0) == Qt::Checked);
  e->RedrawMap();
}

void TTwDefList::SpacePressed() {
  IDefEditor* e = OpenDefEditor();
  QTreeWidgetItem* focused = FTree->currentItem();
  if (!e || !focused) return;
  const bool value = focused->checkState(0) != Qt::Checked;
  FFilling = true;
  QList<QTreeWidgetItem*> rows = FTree->selectedItems();
  if (!rows.contains(focused)) rows.push_back(focused);
  for (QTreeWidgetItem* item : rows) {
    item->setCheckState(0, value ? Qt::Checked : Qt::Unchecked);
    e->SetSelected(item->data(0, Qt::UserRole).toInt(), value);
  }
  FFilling = false;
  e->RedrawMap();
}

bool TTwDefList::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FTree && Event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Space) {
    SpacePressed();
    return true;
  }
  return TMapToolWindow::eventFilter(Watched, Event);
}

}  // namespace korvi
