#include "modes/edit/Tb_FollowContour.h"

#include <QMenu>
#include <QToolBar>

#include "base/R_GlobalFlags.h"
#include "modes/edit/O_FollowContour.h"
#include "shell/gui/MapGUI.h"
#include "ui/I_MapInterface.h"
#include "ui/I_MapToolBar.h"

namespace korvi {

namespace {

constexpr std::uint8_t FollowBusyFlag = 2;

constexpr TOperatingModeTypes FollowViewModes = ModeBit(omZoom) | ModeBit(omMoveView) | ModeBit(omRotateView) |
                                                ModeBit(omScaleView) | ModeBit(omSkewView) | ModeBit(omVideo);

// The modes under which no contour is followed.
constexpr TOperatingModeTypes FollowBlockingModes =
    ModeBit(omGrfSelect) | ModeBit(omIdent) | ModeBit(omEditPoint) | ModeBit(omEditText) | ModeBit(omEditArc) |
    ModeBit(omEditEllipse) | ModeBit(omEditDimension) | ModeBit(omEditPicture) | ModeBit(omEditGroup) |
    ModeBit(omEquidistantLine) | ModeBit(omIntersection) | ModeBit(omInterpolation) | ModeBit(omDropper) |
    ModeBit(omGeodetic) | ModeBit(omPrint) | ModeBit(omCutOut) | ModeBit(omGrfTran) | ModeBit(omGrfAlign) |
    ModeBit(omStnConnect) | ModeBit(omAdrConnect) | ModeBit(omRdnConnect) | ModeBit(omLgtConnect) |
    ModeBit(omGrfLabel) | ModeBit(omCreateByStn) | ModeBit(omConnect) | ModeBit(omJumper) | ModeBit(omContent) |
    ModeBit(omMonitoring) | ModeBit(omUdiLap) | ModeBit(omCollision) | ModeBit(omDbUpdate) | ModeBit(omCreateParcel);

const char* const FollowCategory = "Režimy\\Následování linie";

}  // namespace

TTbFollowContour::TTbFollowContour(QWidget* Owner) : TMapGUIToolBar(Owner) {}

QAction* TTbFollowContour::NewAction(const char* Name, const char* Caption, const char* Hint, int Image) {
  auto* a = new QAction(QString::fromUtf8(Caption), this);
  a->setObjectName(Name);
  a->setToolTip(QString::fromUtf8(Hint));
  a->setStatusTip(a->toolTip());
  a->setProperty("FollowCategory", QString::fromUtf8(FollowCategory));
  a->setProperty("ImageIndex", Image);
  FActions[Name] = a;
  TBActions.push_back(a);
  return a;
}

QAction* TTbFollowContour::Action(const std::string& Name) const {
  if (Name == "ClearBtn" && FClearBound) return FClearBound;
  auto it = FActions.find(Name);
  return it == FActions.end() ? nullptr : it->second;
}

void TTbFollowContour::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  QAction* far = NewAction("A_FollowGoFar", "Následovat linii", "Následovat linii co nejdál bez ptaní vždy směrem doleva", 239);
  far->setCheckable(true);
  far->setEnabled(false);
  QObject::connect(far, &QAction::triggered, this, [this] { A_FollowGoFarExecute(); });
  QAction* select =
      NewAction("A_FollowSelect", "Následovat linii", "Následovat linii k nejbližší křižovatce a tam určit další směr", 240);
  select->setCheckable(true);
  select->setEnabled(false);
  QObject::connect(select, &QAction::triggered, this, [this] { A_FollowSelectExecute(); });
  QObject::connect(NewAction("A_FollowLeftSolution", "Vybrat linii s nižším úhlem",
                             "Vybrat linii s nižším úhlem (ležící více vlevo)", 241),
                   &QAction::triggered, this, [this] { A_FollowLeftSolutionExecute(); });
  QObject::connect(NewAction("A_FollowGo", "Následovat po vybrané linii", "Následovat vybranou linii", 242),
                   &QAction::triggered, this, [this] { A_FollowGoExecute(); });
  QObject::connect(NewAction("A_FollowRightSolution", "Vybrat linii s vyšším úhlem",
                             "Vybrat linii s vyšším úhlem (ležící více vpravo)", 243),
                   &QAction::triggered, this, [this] { A_FollowRightSolutionExecute(); });
  QAction* del = NewAction("A_FollowDeleteLatsPoint", "Odebrat poslední linii", "Odebrat poslední linii", 38);
  del->setShortcut(QKeySequence(Qt::Key_Backspace));
  QObject::connect(del, &QAction::triggered, this, [this] { A_FollowDeleteLatsPointExecute(); });
  QAction* clear = NewAction("ClearBtn", "Celé znovu", "Odebrat celé řešení", 39);
  clear->setShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Backspace)));
  QObject::connect(clear, &QAction::triggered, this, [] {
    if (Ref<IMapOMD> omd = ViewOMD(); omd && omd->ActiveMode() == omFollowContour && omd->CanClear()) omd->Clear();
  });
  // The menu's item runs the variant last chosen.
  QAction* menu = new QAction(QString::fromUtf8("Následovat linii"), this);
  menu->setObjectName("FollowContour");
  menu->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
  QObject::connect(menu, &QAction::triggered, this, [this] { FGoFar ? A_FollowGoFarExecute() : A_FollowSelectExecute(); });
  FActions["FollowContour"] = menu;

  QToolBar* tb = ToolBar();
  tb->addAction(far);
  tb->addAction(select);
  tb->addSeparator();
  tb->addAction(Action("A_FollowLeftSolution"));
  tb->addAction(Action("A_FollowGo"));
  tb->addAction(Action("A_FollowRightSolution"));
  tb->addSeparator();
  tb->addAction(del);
  tb->addAction(clear);
}

void TTbFollowContour::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(QString::fromUtf8("Následování linie"));
  SetCurrentDock(1);
  SetDockPlace(1, 0);
  SetImageIndex(239);
  SetDependentModes(ModeBit(omFollowContour));
  SetDefaultVisible(false);
  if (Ref<IViewGUI> gui = ViewGUIMgr())
    if (QMenu* modes = gui->MainMenu("OperatingModesMnu")) modes->addAction(Action("FollowContour"));
}

void TTbFollowContour::Activate() {
  // The dispatcher's clear command, with the toolbar's caption and hint.
  Ref<IMapActions> actions = MapActions();
  QAction* kernel = actions ? actions->Find("A_ClearMode") : nullptr;
  QAction* own = FActions["ClearBtn"];
  if (!kernel || kernel == FClearBound) return;
  ToolBar()->insertAction(own, kernel);
  ToolBar()->removeAction(own);
  FClearBound = kernel;
  if (QWidget* w = ToolBar()->widgetForAction(kernel)) {
    w->setToolTip(QString::fromUtf8("Odebrat celé řešení"));
    w->setStatusTip(w->toolTip());
  }
}

void TTbFollowContour::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::LoadConfiguration(Cfg, Section);
  // The variant lives in the run-time store, beside the toolbar's placement.
  if (Ref<IMapCfgStorage> dyn = MapCfgDyn()) FGoFar = dyn->ReadBool(Section, "GoFar", true);
}

void TTbFollowContour::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::SaveConfiguration(Cfg, Section);
  if (Ref<IMapCfgStorage> dyn = MapCfgDyn()) dyn->WriteBool(Section, "GoFar", FGoFar);
}

Ref<IOMFollowContour> TTbFollowContour::Mode() const {
  Ref<IMapOMD> omd = ViewOMD();
  return omd ? QueryInterface<IOMFollowContour>(omd->GetRunningMode(omFollowContour)) : nullptr;
}

void TTbFollowContour::Start(bool GoFar) {
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd || !omd->ModesDeactivate(FollowViewModes)) return;
  if (omd->ActiveMode() != omFollowContour)
    omd->ModeActivate(omFollowContour);
  else if (FGoFar == GoFar)
    // The second press of the running variant ends the mode.
    omd->ModeDeactivate(omFollowContour);
  if (Ref<IOMFollowContour> mode = Mode()) mode->SetGoFar(GoFar);
  FGoFar = GoFar;
  UpdateControls();
}

void TTbFollowContour::A_FollowGoFarExecute() { Start(true); }

void TTbFollowContour::A_FollowSelectExecute() { Start(false); }

void TTbFollowContour::A_FollowLeftSolutionExecute() {
  if (Ref<IOMFollowContour> mode = Mode()) mode->Left();
}

void TTbFollowContour::A_FollowGoExecute() {
  if (Ref<IOMFollowContour> mode = Mode()) mode->Go();
}

void TTbFollowContour::A_FollowRightSolutionExecute() {
  if (Ref<IOMFollowContour> mode = Mode()) mode->Right();
}

void TTbFollowContour::A_FollowDeleteLatsPointExecute() {
  if (Ref<IOMFollowContour> mode = Mode()) mode->DeleteLastLine();
}

void TTbFollowContour::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  Ref<IMapOMD> omd = ViewOMD();
  FollowMode(omd && omd->GetIsRunning(omFollowContour));
  IMapWindows* windows = ViewMapWindows();
  const bool base = windows && windows->Active() && !TestGlobalFlag(FollowBusyFlag);
  const bool start = base && !(omd && (omd->RunningModes() & FollowBlockingModes));
  const bool running = omd && omd->GetIsRunning(omFollowContour);
  const bool active = omd && omd->ActiveMode() == omFollowContour;
  Ref<IOMFollowContour> mode = Mode();
  QAction* far = Action("A_FollowGoFar");
  QAction* select = Action("A_FollowSelect");
  far->setVisible(true);
  select->setVisible(true);
  far->setEnabled(start);
  select->setEnabled(start);
  far->setChecked(running && FGoFar);
  select->setChecked(running && !FGoFar);
  far->setProperty("ImageIndex", running && FGoFar ? 296 : 239);
  select->setProperty("ImageIndex", running && !FGoFar ? 297 : 240);
  far->setShortcut(QKeySequence());
  select->setShortcut(QKeySequence());
  // The menu's item is the variant last chosen; while the mode runs, Ctrl+Space is the other one.
  QAction* menu = Action("FollowContour");
  menu->setEnabled(start);
  menu->setToolTip((FGoFar ? far : select)->toolTip());
  menu->setCheckable(true);
  menu->setChecked(running);
  if (start && running) (FGoFar ? select : far)->setShortcut(QKeySequence(QStringLiteral("Ctrl+Space")));
  const int sols = mode ? mode->GetSolCount() : 0;
  Action("A_FollowLeftSolution")->setEnabled(active && sols > 0 && mode->GetSolIndex() > 0);
  Action("A_FollowRightSolution")->setEnabled(active && sols > 0 && mode->GetSolIndex() < sols - 1);
  Action("A_FollowGo")->setEnabled(active && sols > 0);
  Action("A_FollowDeleteLatsPoint")->setEnabled(active && mode && mode->GetLineCount() > 0);
  if (!FClearBound) FActions["ClearBtn"]->setEnabled(active && mode && mode->GetLineCount() > 0);
}

void RegisterFollowContourToolBar(TMapGUI& Gui) {
  Gui.RegisterToolBar(TTbFollowContour::StaticClassName, [](QWidget* o) { return new TTbFollowContour(o); });
}

}  // namespace korvi
