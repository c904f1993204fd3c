#include "mapview/MapGUIToolWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QRandomGenerator>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

#include "base/R_CoordText.h"
#include "ui/I_MapToolBar.h"

namespace korvi {

namespace {
int gToolWinCounter = 0;
const char* const WindowAngleFormatCaptions[4] = {"společný", "ve stupních", "v radiánech", "v gradech"};
const char* const WindowDockableKeys[4] = {"DockableTo\\Top", "DockableTo\\Bottom", "DockableTo\\Left",
                                     "DockableTo\\Right"};
const char* const WindowDockableCaptions[4] = {"Nahoře", "Dole", "Vlevo", "Vpravo"};
}  // namespace

Qt::DockWidgetArea DockAreaOfPosition(int Position) {
  switch (Position) {
    case 0: return Qt::TopDockWidgetArea;
    case 1: return Qt::BottomDockWidgetArea;
    case 2: return Qt::LeftDockWidgetArea;
    case 3: return Qt::RightDockWidgetArea;
    default: return Qt::NoDockWidgetArea;
  }
}

int DockPositionOfArea(Qt::DockWidgetArea Area) {
  switch (Area) {
    case Qt::TopDockWidgetArea: return 0;
    case Qt::BottomDockWidgetArea: return 1;
    case Qt::LeftDockWidgetArea: return 2;
    case Qt::RightDockWidgetArea: return 3;
    default: return -1;
  }
}

QMainWindow* ViewMainWindow() {
  if (auto gui = ViewGUIMgr())
    if (QMainWindow* w = gui->MainWindow()) return w;
  return MapMainDock();
}

std::string PointToCfgText(const QPoint& P) {
  return std::to_string(P.x()) + "," + std::to_string(P.y());
}

QPoint CfgTextToPoint(const std::string& Text, const QPoint& Default) {
  const auto comma = Text.find(',');
  if (comma == std::string::npos) return Default;
  int x = 0, y = 0;
  if (!CfgTextToInt(Text.substr(0, comma), x) || !CfgTextToInt(Text.substr(comma + 1), y))
    return Default;
  return QPoint(x, y);
}

TSettingMapAngleFormat ReadSettingAngleFormat(const Ref<IMapCfgStorage>& Cfg, const std::string& Section,
                                              const std::string& Ident, TSettingMapAngleFormat Default) {
  const int v = Cfg->ReadInteger(Section, Ident, Default);
  return v >= safCommon && v <= safGrad ? static_cast<TSettingMapAngleFormat>(v) : Default;
}

TMapAngleFormat CommonAngleFormat() {
  auto cfg = ViewCfgMgr();
  return cfg ? cfg->AngleFormat() : afDeg;
}

int ConfiguredControlSize() {
  auto cfg = ViewCfgMgr();
  return cfg ? cfg->ControlSize() : 100;
}

TMapToolWindow::TMapToolWindow(QMainWindow* Owner) : QWidget(nullptr), FOrigParent(Owner) {
  FToolWin = new QDockWidget(Owner);
  FToolWinObject = FToolWin.data();
  FToolWin->hide();
  setMinimumSize(50, 50);
  resize(218, 100);
  QFont f("Tahoma");
  f.setPixelSize(11);
  setFont(f);
  FToolWin->setWidget(this);
  FToolWin->setObjectName(QString("ToolWin%1").arg(++gToolWinCounter));
  QObject::connect(FToolWin, &QDockWidget::visibilityChanged, this,
                   [this](bool v) { VisibleChanged(v); });
  QObject::connect(FToolWin, &QDockWidget::dockLocationChanged, this, [this](Qt::DockWidgetArea a) {
    const int pos = DockPositionOfArea(a);
    if (pos >= 0) FLastDock = pos;
  });

  // The context menu.
  FPopup = new QMenu(this);
  FShowToolsMnu = FPopup->addMenu(QString::fromUtf8("Zobrazit nástroje"));
  FShowToolsMnu->setToolTip(QString::fromUtf8("Zobrazit / skrýt panely nástrojů"));
  QObject::connect(FShowToolsMnu, &QMenu::aboutToShow, this, [this] {
    FShowToolsMnu->clear();
    if (auto gui = ViewGUIMgr()) gui->CreateMenuVisibilityItems(FShowToolsMnu);
  });
  FAutoShowMnu = FPopup->addAction(QString::fromUtf8("Automaticky zobrazovat okno"));
  FAutoShowMnu->setToolTip(QString::fromUtf8("Automaticky zobrazovat panel s nástroji při zahájení režimu"));
  FAutoShowMnu->setCheckable(true);
  QObject::connect(FAutoShowMnu, &QAction::triggered, this, [this] { FAutoShow = !FAutoShow; });
  FAutoHideMnu = FPopup->addAction(QString::fromUtf8("Automaticky skrývat okno"));
  FAutoHideMnu->setToolTip(QString::fromUtf8("Automaticky skrývat panel s nástroji při ukončení režimu"));
  FAutoHideMnu->setCheckable(true);
  QObject::connect(FAutoHideMnu, &QAction::triggered, this, [this] { FAutoHide = !FAutoHide; });
  QMenu* dockable = FPopup->addMenu(QString::fromUtf8("Přichytávat okno"));
  for (int i = 0; i < 4; ++i) {
    FDockable[i] = dockable->addAction(QString::fromUtf8(WindowDockableCaptions[i]));
    FDockable[i]->setCheckable(true);
    QObject::connect(FDockable[i], &QAction::triggered, this, [this, i] {
      // The item shows the state before the click: a checked edge is being switched off.
      DockableClick(i, (FDockableTo >> i) & 1u);
    });
  }
  FStretchMnu = FPopup->addAction(QString::fromUtf8("Dynamická velikost"));
  FStretchMnu->setCheckable(true);
  QObject::connect(FStretchMnu, &QAction::triggered, this, [this](bool c) { FStretch = c; });
  FPopup->addSeparator();
  FAngleFormatMnu = FPopup->addMenu(QString::fromUtf8("Formát úhlů"));
  FAngleFormatMnu->menuAction()->setVisible(false);
  auto* group = new QActionGroup(FAngleFormatMnu);
  for (int i = 0; i < 4; ++i) {
    QAction* a = FAngleFormatMnu->addAction(QString::fromUtf8(WindowAngleFormatCaptions[i]));
    a->setCheckable(true);
    group->addAction(a);
    QObject::connect(a, &QAction::triggered, this,
                     [this, i] { SetAngleFormat(static_cast<TSettingMapAngleFormat>(i)); });
  }
  FCfgMnu = FPopup->addAction(QString::fromUtf8("Vlastnosti"));
  FCfgMnu->setToolTip(QString::fromUtf8("Nastavení vlastností"));
  QObject::connect(FCfgMnu, &QAction::triggered, this, [this] {
    if (auto cfg = ViewCfgMgr()) cfg->EditCfg(cfg->ActiveUser(), FCfgFrame);
  });
  setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    TWXPopupMenuPopup();
    FPopup->popup(mapToGlobal(p));
  });

  SetAngleFormat(safCommon);
  SetDockableTo(0);
  FToolWin->setFloating(true);
  // A first floating place somewhere inside the main window.
  if (Owner) {
    const int x = QRandomGenerator::global()->bounded(std::max(Owner->width(), 1));
    const int y = QRandomGenerator::global()->bounded(std::max(Owner->height(), 1));
    FToolWin->move(Owner->mapToGlobal(QPoint(x, y)));
  }
  MoveOnScreen();
  FOrigSize = size();
}

void TMapToolWindow::Init() {
  if (FInitDone) return;
  FInitDone = true;
  setObjectName(ClassName());
  DoOnCreate();
  if (auto actions = MapActions())
    for (QAction* a : TWActions) actions->RegisterAction(a);
  DefaultVisible = false;
  FOrigSize = size();
}

TMapToolWindow::~TMapToolWindow() {
  if (FInitDone) DoOnDestroy();
  // The frame leaves its host as it is destroyed; a host that is not already being destroyed
  // (the frame freed on its own) follows it.
  if (FToolWinObject) FToolWinObject->deleteLater();
}

void TMapToolWindow::SetAngleFormat(TSettingMapAngleFormat Value) {
  if (Value == FSettingAngleFormat && Value != safCommon) return;
  FSettingAngleFormat = Value;
  const TMapAngleFormat old = FAngleFormat;
  FAngleFormat = MapAngleFormatOf(Value, CommonAngleFormat());
  if (FAngleFormat != old) ApplyAngleFormat(old, FAngleFormat);
}

void TMapToolWindow::UpdateControls() {
  SetAngleFormat(FSettingAngleFormat);
  FCfgMnu->setVisible(!FCfgFrame.empty());
}

void TMapToolWindow::RefreshCfg() {
  const int value = ConfiguredControlSize();
  if (value == CurrentControlSize) return;
  // The first application scales from 100 %, never through a size of 0.
  const int previous = CurrentControlSize > 0 ? CurrentControlSize : 100;
  for (QLineEdit* e : findChildren<QLineEdit*>()) e->setFixedWidth(value * e->width() / previous);
  for (QTreeView* t : findChildren<QTreeView*>()) {
    QFont f = t->font();
    f.setPointSize(static_cast<int>(std::nearbyint(value * 8 / 100.0)));
    t->setFont(f);
  }
  CurrentControlSize = value;
}

void TMapToolWindow::SetDockableTo(unsigned Value) {
  FDockableTo = Value & 0xFu;
  Qt::DockWidgetAreas areas = Qt::NoDockWidgetArea;
  for (int i = 0; i < 4; ++i)
    if ((FDockableTo >> i) & 1u) areas |= DockAreaOfPosition(i);
  FToolWin->setAllowedAreas(areas);
}

int TMapToolWindow::CurrentDock() const {
  if (FToolWin->isFloating()) return -1;
  auto* main = qobject_cast<QMainWindow*>(FToolWin->parentWidget());
  return main ? DockPositionOfArea(main->dockWidgetArea(FToolWin)) : -1;
}

void TMapToolWindow::SetCurrentDock(int Position) {
  QMainWindow* main = FOrigParent;
  if (Position < 0 || Position > 3 || !main) {
    if (!FToolWin->isFloating()) FToolWin->setFloating(true);
    return;
  }
  main->addDockWidget(DockAreaOfPosition(Position), FToolWin);
  FToolWin->setFloating(false);
  FLastDock = Position;
}

void TMapToolWindow::VisibleChanged(bool Visible) {
  if (Visible) {
    FEverShown = true;
    // A floating window that was never given a place gets one over the main window, so that the
    // place it is shown at is the place kept.
    if (FToolWin->isFloating() && FToolWin->pos() == QPoint(0, 0))
      if (QWidget* main = FOrigParent ? static_cast<QWidget*>(FOrigParent.data()) : FToolWin->parentWidget()) {
        const QRect m = main->geometry();
        FToolWin->move(m.left() + std::max(0, (m.width() - FToolWin->width()) / 2),
                       m.top() + std::max(0, (m.height() - FToolWin->height()) / 2));
      }
    // Shown grown or on a screen that changed since its place was kept: inside the screen again.
    MoveOnScreen();
    DoOnShow();
  } else {
    DoOnHide();
  }
}

void TMapToolWindow::MoveOnScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || !FToolWin->isFloating()) return;
  const QRect avail = screen->availableGeometry();
  QPoint p = FToolWin->pos();
  p.setX(std::clamp(p.x(), avail.left(), std::max(avail.left(), avail.right() - FToolWin->width())));
  p.setY(std::clamp(p.y(), avail.top(), std::max(avail.top(), avail.bottom() - FToolWin->height())));
  FToolWin->move(p);
}

void TMapToolWindow::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  const int current = Cfg->ReadInteger(Section, "CurrentDock", -2);
  const int last = Cfg->ReadInteger(Section, "LastDock", -2);
  if (last >= 0 && last <= 3) FLastDock = last;
  if (current != -2) SetCurrentDock(current);
  // After the dock: making a window float places it anew.
  FToolWin->move(CfgTextToPoint(Cfg->ReadString(Section, "FloatPos", ""), QPoint(350, 120)));
  const int w = Cfg->ReadInteger(Section, "ClientWidth", FToolWin->width());
  const int h = Cfg->ReadInteger(Section, "ClientHeight", FToolWin->height());
  FToolWin->resize(w, h);
  FAutoShow = Cfg->ReadBool(Section, "AutoShow", FAutoShow);
  FAutoHide = Cfg->ReadBool(Section, "AutoHide", FAutoHide);
  SetAngleFormat(ReadSettingAngleFormat(Cfg, Section, "AngleFormat", FSettingAngleFormat));
  unsigned dockable = FDockableTo;
  for (int i = 0; i < 4; ++i) {
    const bool on = Cfg->ReadBool(Section, WindowDockableKeys[i], (FDockableTo >> i) & 1u);
    dockable = on ? (dockable | (1u << i)) : (dockable & ~(1u << i));
  }
  SetDockableTo(dockable);
  FStretch = Cfg->ReadBool(Section, "Stretch", FStretch);
  FToolWin->setVisible(Cfg->ReadBool(Section, "Visible", DefaultVisible));
  MoveOnScreen();
}

void TMapToolWindow::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  Cfg->WriteInteger(Section, "CurrentDock", CurrentDock());
  Cfg->WriteInteger(Section, "LastDock", FLastDock);
  Cfg->WriteBool(Section, "Visible", FToolWin->isVisibleTo(FToolWin->parentWidget()) || FToolWin->isVisible());
  if (FEverShown || !Cfg->KeyExists(Section, "FloatPos"))
    Cfg->WriteString(Section, "FloatPos", PointToCfgText(FToolWin->pos()));
  if (FResizable && FEverShown) {
    Cfg->WriteInteger(Section, "ClientWidth", FToolWin->width());
    Cfg->WriteInteger(Section, "ClientHeight", FToolWin->height());
  }
  Cfg->WriteBool(Section, "AutoShow", FAutoShow);
  Cfg->WriteBool(Section, "AutoHide", FAutoHide);
  Cfg->WriteInteger(Section, "AngleFormat", FSettingAngleFormat);
  for (int i = 0; i < 4; ++i) Cfg->WriteBool(Section, WindowDockableKeys[i], (FDockableTo >> i) & 1u);
  Cfg->WriteBool(Section, "Stretch", FStretch);
}

void TMapToolWindow::TWXPopupMenuPopup() {
  FAutoShowMnu->setVisible(FDependentModes != 0);
  FAutoHideMnu->setVisible(FDependentModes != 0);
  FAutoShowMnu->setChecked(FAutoShow);
  FAutoHideMnu->setChecked(FAutoHide);
  for (int i = 0; i < 4; ++i) FDockable[i]->setChecked((FDockableTo >> i) & 1u);
  FStretchMnu->setChecked(FStretch);
  const auto items = FAngleFormatMnu->actions();
  if (FSettingAngleFormat < items.size()) items[FSettingAngleFormat]->setChecked(true);
}

void TMapToolWindow::DockableClick(int Tag, bool Checked) {
  if (Tag < 0 || Tag > 7) return;
  if (Tag > 3) return;  // no edge of that number
  if (Checked) {
    SetDockableTo(FDockableTo & ~(1u << Tag));
    if (CurrentDock() == Tag) FToolWin->setFloating(true);
  } else {
    SetDockableTo(FDockableTo | (1u << Tag));
  }
}

}  // namespace korvi
