#include "modes/Tb_Measure.h"

#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "base/R_GlobalFlags.h"
#include "modes/O_Measure.h"
#include "rtl/Format.h"
#include "ui/I_MapInterface.h"

namespace korvi {

namespace {

// The modes that measuring replaces when it starts: the view, selection, identification and
// construction modes that may run above the mode beneath.
constexpr TOperatingModeTypes MeasureOtherModes =
    ModeBit(omGrfSelect) | ModeBit(omZoom) | ModeBit(omMoveView) | ModeBit(omRotateView) | ModeBit(omScaleView) |
    ModeBit(omSkewView) | ModeBit(omIdent) | ModeBit(omFollowContour) | ModeBit(omIntersection) |
    ModeBit(omInterpolation) | ModeBit(omGeodetic) | ModeBit(omStreetView) | ModeBit(omPanorama);

constexpr const char* MeasureShowSizeCaptions[4] = {"nezobrazovat", "malé", "střední", "velké"};

}  // namespace

TtbMeasureDistance::TtbMeasureDistance(QWidget* Owner) : TMapGUIToolBar(Owner) {}

QAction* TtbMeasureDistance::NewAction(const char* Name, const char* Caption, const char* Hint) {
  auto* a = new QAction(QString::fromUtf8(Caption), this);
  a->setObjectName(Name);
  a->setToolTip(QString::fromUtf8(Hint));
  a->setStatusTip(QString::fromUtf8(Hint));
  a->setProperty("Category", QString::fromUtf8("Režimy\\Měření vzdálenosti"));
  FActions[Name] = a;
  return a;
}

QAction* TtbMeasureDistance::Action(const std::string& Name) const {
  auto it = FActions.find(Name);
  return it == FActions.end() ? nullptr : it->second;
}

void TtbMeasureDistance::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  QAction* a = NewAction("A_MeasureDistance", "Měření", "Režim měření");
  a->setShortcut(QKeySequence("Ctrl+M"));
  a->setCheckable(true);
  QObject::connect(a, &QAction::triggered, this, [this] { A_MeasureDistanceExecute(); });
  TBActions.push_back(a);
  a = NewAction("A_MDDelete", "Vymazat bod", "Vymazání posledního bodu měření");
  a->setShortcut(QKeySequence(Qt::Key_Backspace));
  QObject::connect(a, &QAction::triggered, this, [this] { A_MDDeleteExecute(); });
  TBActions.push_back(a);
  a = NewAction("A_MDInfo", "Info", "Informace o měření");
  QObject::connect(a, &QAction::triggered, this, [this] { A_MDInfoExecute(); });
  TBActions.push_back(a);

  // Items of their own: the kernel's mode commands they stand for serve every toolbar.
  a = NewAction("tbiDeleteAll", "Vymazat vše", "Vymazání celého měření");
  a->setShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Backspace)));
  QObject::connect(a, &QAction::triggered, this, [this] { RunKernelAction("A_ClearMode"); });
  a = NewAction("tbiAccept", "Přenos údajů", "Přenos naměřených údajů");
  a->setVisible(false);
  QObject::connect(a, &QAction::triggered, this, [this] { A_AcceptExecute(); });
  a = NewAction("tbiCancel", "Zrušit", "Zrušit měření");
  a->setVisible(false);
  QObject::connect(a, &QAction::triggered, this, [this] { RunKernelAction("A_CancelMode"); });

  QToolBar* tb = ToolBar();
  tb->addAction(Action("A_MeasureDistance"));
  tb->addAction(Action("A_MDDelete"));
  tb->addAction(Action("tbiDeleteAll"));
  FInfoMenu = new QMenu(tb);
  for (int i = 1; i <= 5; ++i) {
    const std::string name = "tbiV" + std::to_string(i);
    static constexpr const char* Captions[5] = {"Počet bodů", "Délka poslední úsečky", "Délka celého měření",
                                                "Velikost plochy", "Obvod plochy"};
    QAction* v = FInfoMenu->addAction(QString::fromUtf8(Captions[i - 1]));
    v->setObjectName(QString::fromStdString(name));
    FActions[name] = v;
  }
  FInfoMenu->addSeparator();
  FShowSizeMenu = FInfoMenu->addMenu(QString::fromUtf8("Zobrazit rozměry"));
  for (int tag = 0; tag < 4; ++tag) {
    QAction* item = FShowSizeMenu->addAction(QString::fromUtf8(MeasureShowSizeCaptions[tag]));
    const std::string name = "ShowSize" + std::to_string(tag);
    item->setObjectName(QString::fromStdString(name));
    item->setCheckable(true);
    item->setData(tag);
    QObject::connect(item, &QAction::triggered, this, [this, tag] { ShowSizeClick(tag); });
    FActions[name] = item;
  }
  // The drop-down fills itself from the measurement as it opens.
  QObject::connect(FInfoMenu, &QMenu::aboutToShow, this, [this] { A_MDInfoExecute(); });
  Action("A_MDInfo")->setMenu(FInfoMenu);
  tb->addAction(Action("A_MDInfo"));
  if (auto* button = qobject_cast<QToolButton*>(tb->widgetForAction(Action("A_MDInfo"))))
    button->setPopupMode(QToolButton::MenuButtonPopup);
  tb->addSeparator();
  tb->addAction(Action("tbiAccept"));
  tb->addAction(Action("tbiCancel"));
}

void TtbMeasureDistance::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(QString::fromUtf8("Měření vzdáleností"));
  SetDockPlace(1, 2);
  SetImageIndex(37);
  SetDefaultVisible(false);
  SetDependentModes(ModeBit(omMeasureDistance));
  if (Ref<IViewGUI> gui = ViewGUIMgr())
    if (QMenu* modes = gui->MainMenu("OperatingModesMnu")) modes->addAction(Action("A_MeasureDistance"));
}

void TtbMeasureDistance::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::LoadConfiguration(Cfg, Section);
  // A long row of items: only the top and the bottom edge.
  SetDockableTo(DockableTo() & 0x3u);
}

void TtbMeasureDistance::Activate() {
  // The kernel's mode commands name what the items stand for; the items keep their own texts.
  Ref<IMapActions> actions = MapActions();
  for (const auto& [item, kernel] : {std::pair{"tbiAccept", "A_AcceptMode"}, std::pair{"tbiCancel", "A_CancelMode"},
                                     std::pair{"tbiDeleteAll", "A_ClearMode"}})
    if (QAction* k = actions ? actions->Find(kernel) : nullptr) {
      Action(item)->setIcon(k->icon());
      // The kernel's command holds the key (Ctrl+Backspace) and does what the item does: a key
      // of the item's own would make the key reach neither while the toolbar shows.
      if (!k->shortcut().isEmpty() && k->shortcut() == Action(item)->shortcut()) Action(item)->setShortcut(QKeySequence());
    }
}

Ref<IOMMeasureDistance> TtbMeasureDistance::Measuring() const {
  Ref<IMapOMD> omd = ViewOMD();
  Ref<IOperatingMode> mode = omd ? omd->GetRunningMode(omMeasureDistance) : nullptr;
  Ref<IOMMeasureDistance> m;
  return mode && Supports(mode, m) ? m : nullptr;
}

bool TtbMeasureDistance::EndOtherModes() const {
  Ref<IMapOMD> omd = ViewOMD();
  return omd && omd->ModesDeactivate(MeasureOtherModes);
}

void TtbMeasureDistance::RunKernelAction(const char* Name) {
  Ref<IMapActions> actions = MapActions();
  if (QAction* k = actions ? actions->Find(Name) : nullptr) {
    k->trigger();
    return;
  }
  // Without the kernel's module the dispatcher is asked directly.
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd || omd->ActiveMode() != omMeasureDistance) return;
  if (std::string(Name) == "A_ClearMode")
    omd->Clear();
  else if (std::string(Name) == "A_CancelMode")
    omd->ModeDeactivate(omMeasureDistance);
}

void TtbMeasureDistance::A_MeasureDistanceExecute() {
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd || !EndOtherModes()) {
    UpdateControls();
    return;
  }
  if (omd->ActiveMode() == omMeasureDistance)
    omd->ModeDeactivate(omMeasureDistance);
  else
    omd->ModeActivate(omMeasureDistance, ModeNoAction);
  UpdateControls();
}

void TtbMeasureDistance::A_AcceptExecute() {
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd || !EndOtherModes() || omd->ActiveMode() != omMeasureDistance) return;
  omd->Accept();
}

void TtbMeasureDistance::A_MDDeleteExecute() {
  if (Ref<IOMMeasureDistance> m = Measuring()) m->DeleteLastPoint();
  UpdateControls();
}

void TtbMeasureDistance::A_MDInfoExecute() {
  Ref<IOMMeasureDistance> m = Measuring();
  const TDynCoordFArray points = m ? m->GetPoints() : TDynCoordFArray{};
  const TMeasureInfo info = MeasureInfo(points);
  const int n = info.Count;
  const auto set = [this](const char* Name, bool Visible, const std::string& Text) {
    QAction* a = Action(Name);
    a->setVisible(Visible);
    a->setText(QString::fromStdString(Text));
  };
  set("tbiV1", true, "Počet bodů měření: " + std::to_string(n));
  set("tbiV2", n > 2, Format("Délka poslední úsečky: %0.3f m", info.LastSegment));
  set("tbiV3", n > 1, Format("Délka celého měření: %0.3f m", info.Length));
  set("tbiV4", n > 2, Format("Velikost plochy: %0.3f m2", info.Area));
  set("tbiV5", n > 2, Format("Obvod plochy: %0.3f m", info.Perimeter));
  const int size = m ? m->GetShowSize() : -1;
  for (int tag = 0; tag < 4; ++tag) Action("ShowSize" + std::to_string(tag))->setChecked(tag == size);
}

void TtbMeasureDistance::ShowSizeClick(int Tag) {
  if (Ref<IOMMeasureDistance> m = Measuring()) m->SetShowSize(static_cast<TShowSize>(Tag));
  A_MDInfoExecute();
}

void TtbMeasureDistance::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  Ref<IMapOMD> omd = ViewOMD();
  IMapWindows* windows = ViewMapWindows();
  const bool running = omd && omd->GetIsRunning(omMeasureDistance);
  QAction* mode = Action("A_MeasureDistance");
  mode->setVisible(true);
  mode->setEnabled(windows && windows->Active() && !TestGlobalFlag(gfProcessRunning) &&
                   (!omd || !omd->GetIsRunning(omFollowContour) || running));
  mode->setChecked(running);
  Ref<IOMMeasureDistance> m = Measuring();
  const bool active = m && omd->ActiveMode() == omMeasureDistance && !m->GetPoints().empty();
  Action("A_MDDelete")->setEnabled(active);
  Action("A_MDInfo")->setEnabled(active);
  const bool offer = m && m->GetAllowAccept();
  Action("tbiAccept")->setVisible(offer);
  Action("tbiCancel")->setVisible(offer);
}

}  // namespace korvi
