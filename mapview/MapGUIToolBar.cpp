#include "mapview/MapGUIToolBar.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QComboBox>
#include <QMainWindow>
#include <QMenu>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "base/R_CoordText.h"
#include "mapview/MapGUIToolWindow.h"

namespace korvi {

namespace {
int gToolBarCounter = 0;
const char* const AngleFormatCaptions[4] = {"společný", "ve stupních", "v radiánech", "v gradech"};
const char* const DockableKeys[4] = {"DockableTo\\Top", "DockableTo\\Bottom", "DockableTo\\Left",
                                     "DockableTo\\Right"};
const char* const DockableCaptions[4] = {"Nahoře", "Dole", "Vlevo", "Vpravo"};

Qt::ToolBarArea ToolBarAreaOfPosition(int Position) {
  switch (Position) {
    case 0: return Qt::TopToolBarArea;
    case 1: return Qt::BottomToolBarArea;
    case 2: return Qt::LeftToolBarArea;
    case 3: return Qt::RightToolBarArea;
    default: return Qt::NoToolBarArea;
  }
}

int PositionOfToolBarArea(Qt::ToolBarArea Area) {
  switch (Area) {
    case Qt::TopToolBarArea: return 0;
    case Qt::BottomToolBarArea: return 1;
    case Qt::LeftToolBarArea: return 2;
    case Qt::RightToolBarArea: return 3;
    default: return -1;
  }
}
}  // namespace

TMapGUIToolBar::TMapGUIToolBar(QWidget* Owner) : TMapToolBar(Owner) {
  FToolBar->hide();
  QFont f("Tahoma");
  FToolBar->setFont(f);
  FToolBar->installEventFilter(this);

  FPopup = new QMenu(FToolBar);
  FShowToolsMnu = FPopup->addMenu(QString::fromUtf8("Zobrazit nástroje"));
  FShowToolsMnu->setToolTip(QString::fromUtf8("Zobrazit / skrýt panely nástrojů"));
  QObject::connect(FShowToolsMnu, &QMenu::aboutToShow, this, [this] {
    FShowToolsMnu->clear();
    if (auto gui = ViewGUIMgr()) gui->CreateMenuVisibilityItems(FShowToolsMnu);
  });
  FAutoShowMnu = FPopup->addAction(QString::fromUtf8("Automaticky zobrazovat panel"));
  FAutoShowMnu->setToolTip(QString::fromUtf8("Automaticky zobrazovat panel s nástroji při zahájení režimu"));
  FAutoShowMnu->setCheckable(true);
  QObject::connect(FAutoShowMnu, &QAction::triggered, this, [this] { FAutoShow = !FAutoShow; });
  FAutoHideMnu = FPopup->addAction(QString::fromUtf8("Automaticky skrývat panel"));
  FAutoHideMnu->setToolTip(QString::fromUtf8("Automaticky skrývat panel s nástroji při ukončení režimu"));
  FAutoHideMnu->setCheckable(true);
  QObject::connect(FAutoHideMnu, &QAction::triggered, this, [this] { FAutoHide = !FAutoHide; });
  QMenu* dockable = FPopup->addMenu(QString::fromUtf8("Přichytávat panel"));
  dockable->setToolTip(QString::fromUtf8("Povolí přichytávání panelu k okrajům hlavního okna"));
  for (int i = 0; i < 4; ++i) {
    FDockable[i] = dockable->addAction(QString::fromUtf8(DockableCaptions[i]));
    FDockable[i]->setCheckable(true);
    QObject::connect(FDockable[i], &QAction::triggered, this,
                     [this, i] { DockableClick(i, (FDockableTo >> i) & 1u); });
  }
  // The multi-row mode of the user-interface library's stand-in: Qt's toolbar shows the items
  // that do not fit behind its extension button, the wrapping mode keeps them all in the row.
  FPopup->addAction(ShrinkAction());
  ShrinkAction()->setToolTip(QString::fromUtf8(
      "Zobrazují se vždy všechny položky v panelu za cenu zvýšení počtu řádků panelu"));
  QObject::connect(ShrinkAction(), &QAction::triggered, this, [this] { ShrinkModeClick(); });
  FPopup->addSeparator();
  FAngleFormatMnu = FPopup->addMenu(QString::fromUtf8("Formát úhlů"));
  FAngleFormatMnu->setToolTip(QString::fromUtf8("Formát zadávaných úhlů"));
  FAngleFormatMnu->menuAction()->setVisible(false);
  auto* group = new QActionGroup(FAngleFormatMnu);
  for (int i = 0; i < 4; ++i) {
    QAction* a = FAngleFormatMnu->addAction(QString::fromUtf8(AngleFormatCaptions[i]));
    a->setCheckable(true);
    group->addAction(a);
    QObject::connect(a, &QAction::triggered, this,
                     [this, i] { SetAngleFormat(static_cast<TSettingMapAngleFormat>(i)); });
  }
  FCfgMnu = FPopup->addAction(QString::fromUtf8("Vlastnosti"));
  FCfgMnu->setToolTip(QString::fromUtf8("Nastavení vlastností"));
  FCfgMnu->setVisible(false);
  QObject::connect(FCfgMnu, &QAction::triggered, this, [this] {
    if (auto cfg = ViewCfgMgr()) cfg->EditCfg(cfg->ActiveUser(), FCfgFrame);
  });
  FToolBar->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(FToolBar, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    TBXPopupMenuPopup();
    FPopup->popup(FToolBar->mapToGlobal(p));
  });
  SetAngleFormat(safCommon);
}

void TMapGUIToolBar::Init() {
  if (FInitDone) return;
  FInitDone = true;
  setObjectName(ClassName());
  DoOnCreate();
  if (auto actions = MapActions())
    for (QAction* a : TBActions) actions->RegisterAction(a);
  FToolBar->setWindowTitle(ClassName());
  SetDockableTo(0xF);
  if (QMainWindow* main = ViewMainWindow()) {
    main->addToolBar(Qt::TopToolBarArea, FToolBar);
    FLastDock = 0;
  }
  FToolBar->hide();
  SetDefaultVisible(false);
}

TMapGUIToolBar::~TMapGUIToolBar() {
  if (FInitDone) DoOnDestroy();
}

void TMapGUIToolBar::PutCfgFrame(const std::string& Value) {
  FCfgFrame = Value;
  FCfgMnu->setVisible(!FCfgFrame.empty() && FCfgHasRight);
}

void TMapGUIToolBar::SetAngleFormat(TSettingMapAngleFormat Value) {
  if (Value == FSettingAngleFormat && Value != safCommon) return;
  FSettingAngleFormat = Value;
  const TMapAngleFormat old = FAngleFormat;
  FAngleFormat = MapAngleFormatOf(Value, CommonAngleFormat());
  if (FAngleFormat != old) ApplyAngleFormat(old, FAngleFormat);
}

void TMapGUIToolBar::SetProperties() { TMapToolBar::SetProperties(); }

bool TMapGUIToolBar::RebuildLater(std::function<void()> Rebuild) {
  if (FOwnCommands == 0) return false;
  const bool pending = static_cast<bool>(FPendingRebuild);
  FPendingRebuild = std::move(Rebuild);
  // A fixed interval, not 0: a command that runs a dialog would otherwise keep the dialog's
  // event loop spinning until it closes.
  if (!pending) QTimer::singleShot(50, this, [this] { RunPendingRebuild(); });
  return true;
}

void TMapGUIToolBar::RunPendingRebuild() {
  if (FOwnCommands > 0) {
    QTimer::singleShot(50, this, [this] { RunPendingRebuild(); });
    return;
  }
  std::function<void()> rebuild = std::move(FPendingRebuild);
  FPendingRebuild = nullptr;
  if (rebuild) rebuild();
}

void TMapGUIToolBar::FollowMode(bool ModeRuns) {
  if (ModeRuns && ToolBar()->isHidden() && !FShownByMode) {
    ToolBar()->show();
    FShownByMode = true;
  } else if (!ModeRuns && FShownByMode) {
    ToolBar()->hide();
    FShownByMode = false;
  }
}

void TMapGUIToolBar::UpdateControls() {
  SetAngleFormat(FSettingAngleFormat);
  PutCfgFrame(FCfgFrame);
}

void TMapGUIToolBar::UpdateControlls(const char* ClassName) {
  auto gui = ViewGUIMgr();
  if (!gui) return;
  if (TMapGUIToolBar* tb = gui->FindToolBar(ClassName)) tb->UpdateControls();
}

void TMapGUIToolBar::RefreshRights() {
  auto cfg = ViewCfgMgr();
  FCfgHasRight = cfg && cfg->HasRight("Settings\\Cfg\\Edit");
}

void TMapGUIToolBar::RefreshCfg() {
  const int value = ConfiguredControlSize();
  if (value == CurrentControlSize) return;
  const int previous = CurrentControlSize > 0 ? CurrentControlSize : 100;
  for (QComboBox* c : FToolBar->findChildren<QComboBox*>())
    c->setMinimumWidth(value * c->minimumWidth() / previous);
  for (QLineEdit* e : FToolBar->findChildren<QLineEdit*>())
    if (!qobject_cast<QComboBox*>(e->parentWidget())) e->setFixedWidth(value * e->width() / previous);
  QFont f = FToolBar->font();
  f.setPointSizeF(9.0 * value / 100.0);
  FToolBar->setFont(f);
  CurrentControlSize = value;
}

void TMapGUIToolBar::SetDockableTo(unsigned Value) {
  FDockableTo = Value & 0xFu;
  Qt::ToolBarAreas areas = Qt::NoToolBarArea;
  for (int i = 0; i < 4; ++i)
    if ((FDockableTo >> i) & 1u) areas |= ToolBarAreaOfPosition(i);
  FToolBar->setAllowedAreas(areas);
  FToolBar->setFloatable(true);
}

int TMapGUIToolBar::CurrentDock() const {
  if (FToolBar->isFloating()) return -1;
  auto* main = qobject_cast<QMainWindow*>(FToolBar->parentWidget());
  return main ? PositionOfToolBarArea(main->toolBarArea(FToolBar)) : -1;
}

void TMapGUIToolBar::SetCurrentDock(int Position) {
  QMainWindow* main = ViewMainWindow();
  if (!main) return;
  const bool visible = FToolBar->isVisibleTo(main);
  if (Position < 0 || Position > 3) {
    // Floating: a toolbar of its own window at its floating place.
    FToolBar->setParent(main, Qt::Tool | Qt::FramelessWindowHint);
    FToolBar->setVisible(visible);
    return;
  }
  main->addToolBar(ToolBarAreaOfPosition(Position), FToolBar);
  FToolBar->setVisible(visible);
  FLastDock = Position;
}

void TMapGUIToolBar::MoveOnScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || !FToolBar->isFloating()) return;
  const QRect avail = screen->availableGeometry();
  QPoint p = FToolBar->pos();
  p.setX(std::clamp(p.x(), avail.left(), std::max(avail.left(), avail.right() - FToolBar->width())));
  p.setY(std::clamp(p.y(), avail.top(), std::max(avail.top(), avail.bottom() - FToolBar->height())));
  FToolBar->move(p);
}

void TMapGUIToolBar::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  FToolBar->setObjectName(QString("ToolBar%1").arg(++gToolBarCounter));
  if (!Cfg) return;
  const QPoint floatPos = CfgTextToPoint(Cfg->ReadString(Section, "FloatPos", ""), FToolBar->pos());
  const int current = Cfg->ReadInteger(Section, "CurrentDock", -2);
  const int last = Cfg->ReadInteger(Section, "LastDock", -2);
  if (last >= 0 && last <= 3) FLastDock = last;
  if (current != -2) SetCurrentDock(current);
  if (FToolBar->isFloating()) FToolBar->move(floatPos);
  FFloatingWidth = Cfg->ReadInteger(Section, "FloatingWidth", FFloatingWidth);
  FAutoShow = Cfg->ReadBool(Section, "AutoShow", FAutoShow);
  FAutoHide = Cfg->ReadBool(Section, "AutoHide", FAutoHide);
  SetAngleFormat(ReadSettingAngleFormat(Cfg, Section, "AngleFormat", FSettingAngleFormat));
  unsigned dockable = FDockableTo;
  for (int i = 0; i < 4; ++i) {
    const bool on = Cfg->ReadBool(Section, DockableKeys[i], (FDockableTo >> i) & 1u);
    dockable = on ? (dockable | (1u << i)) : (dockable & ~(1u << i));
  }
  SetDockableTo(dockable);
  const int mode = Cfg->ReadInteger(Section, "ShrinkMode", Shrinkable() ? tbsmWrap : FShrinkMode);
  if (mode >= tbsmNone && mode <= tbsmChevron) FShrinkMode = static_cast<TShrinkMode>(mode);
  ShrinkAction()->setChecked(FShrinkMode == tbsmWrap);
  FToolBar->setVisible(Cfg->ReadBool(Section, "Visible", DefaultVisible()));
  MoveOnScreen();
}

void TMapGUIToolBar::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  Cfg->WriteInteger(Section, "CurrentDock", CurrentDock());
  Cfg->WriteInteger(Section, "LastDock", FLastDock);
  QWidget* parent = FToolBar->parentWidget();
  Cfg->WriteBool(Section, "Visible", parent ? FToolBar->isVisibleTo(parent) : FToolBar->isVisible());
  Cfg->WriteString(Section, "FloatPos", PointToCfgText(FToolBar->pos()));
  Cfg->WriteInteger(Section, "FloatingWidth", FFloatingWidth);
  Cfg->WriteBool(Section, "AutoShow", FAutoShow);
  Cfg->WriteBool(Section, "AutoHide", FAutoHide);
  Cfg->WriteInteger(Section, "AngleFormat", FSettingAngleFormat);
  for (int i = 0; i < 4; ++i) Cfg->WriteBool(Section, DockableKeys[i], (FDockableTo >> i) & 1u);
  Cfg->WriteInteger(Section, "ShrinkMode", FShrinkMode);
}

QAction* TMapGUIToolBar::AddActionItem(const std::string& Name) {
  auto actions = MapActions();
  QAction* a = actions ? actions->Find(Name) : nullptr;
  if (!a) return nullptr;
  FToolBar->addAction(a);
  return a;
}

void TMapGUIToolBar::AddSeparator() { FToolBar->addSeparator(); }

QAction* TMapGUIToolBar::AddActionSubmenu(const std::string& Name, std::function<void(QMenu*)> OnPopup) {
  QAction* a = AddActionItem(Name);
  if (!a) return nullptr;
  auto* menu = new QMenu(FToolBar);
  QObject::connect(menu, &QMenu::aboutToShow, this, [menu, OnPopup] {
    if (OnPopup) OnPopup(menu);
  });
  if (auto* button = qobject_cast<QToolButton*>(FToolBar->widgetForAction(a))) {
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
  }
  return a;
}

bool TMapGUIToolBar::ToolBarShortCut(int Key) {
  if (Key != Qt::Key_Escape) return false;
  auto pc = ProcessControl();
  if (!pc || !pc->Running()) return false;
  pc->SetAbort(true);
  return true;
}

bool TMapGUIToolBar::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FToolBar && Event->type() == QEvent::KeyPress &&
      ToolBarShortCut(static_cast<QKeyEvent*>(Event)->key()))
    return true;
  return TMapToolBar::eventFilter(Watched, Event);
}

void TMapGUIToolBar::TBXPopupMenuPopup() {
  FAutoShowMnu->setVisible(DependentModes() != 0);
  FAutoHideMnu->setVisible(DependentModes() != 0);
  FAutoShowMnu->setChecked(FAutoShow);
  FAutoHideMnu->setChecked(FAutoHide);
  for (int i = 0; i < 4; ++i) FDockable[i]->setChecked((FDockableTo >> i) & 1u);
  const auto items = FAngleFormatMnu->actions();
  if (FSettingAngleFormat < items.size()) items[FSettingAngleFormat]->setChecked(true);
}

void TMapGUIToolBar::DockableClick(int Tag, bool Checked) {
  if (Tag < 0 || Tag > 3) return;
  if (Checked) {
    SetDockableTo(FDockableTo & ~(1u << Tag));
    if (CurrentDock() == Tag) SetCurrentDock(-1);
  } else {
    SetDockableTo(FDockableTo | (1u << Tag));
  }
}

void TMapGUIToolBar::ShrinkModeClick() {
  // The action has toggled its check mark already.
  FShrinkMode = ShrinkAction()->isChecked() ? tbsmWrap : tbsmChevron;
}

}  // namespace korvi
