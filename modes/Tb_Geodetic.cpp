#include "modes/Tb_Geodetic.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <functional>

#include "base/R_GlobalFlags.h"
#include "modes/O_Geodetic.h"
#include "ui/I_MapInterface.h"

namespace korvi {

namespace {

// The view modes end before a construction starts over the working mode.
constexpr TOperatingModeTypes GeodeticViewModes =
    ModeBit(omZoom) | ModeBit(omMoveView) | ModeBit(omRotateView) | ModeBit(omScaleView) | ModeBit(omSkewView);

struct TGeodeticAction {
  const char* Name;
  const char* Caption;
  const char* Hint;
  int Image;
  int TickedImage;
};

constexpr TGeodeticAction GeodeticActions[4] = {
    {"A_Geodetic1", "Průnik dvou kružnic", "Výpočet bodu průnikem dvou kružnic", 59, 286},
    {"A_Geodetic2", "Průnik přímky a kružnice", "Výpočet bodu z průniku přímky a kružnice", 60, 287},
    {"A_Geodetic3", "Trasování po přímce", "Výpočet bodu trasováním po přímce", 61, 288},
    {"A_Geodetic4", "Průnik dvou přímek", "Výpočet bodu průnikem dvou rovnoběžek se zadanými přímkami", 62, 289},
};

// The hints and captions of the two fields per construction (1 to 4).
struct TGeodeticFields {
  const char* HintA;
  const char* HintB;
  const char* CaptionA;
  const char* CaptionB;
};
constexpr TGeodeticFields GeodeticFieldTexts[5] = {
    {"", "", "", ""},
    {"Poloměr první kružnice", "Poloměr druhékružnice", "Ra", "Rb"},
    {"Poloměr kružnice", "Vzdálenost od přímky", "R", "V"},
    {"Staničení na přímce", "Vzdálenost od přímky", "S", "V"},
    {"Vzdálenost od první přímky", "Vzdálenost od druhé přímky", "V1", "V2"},
};

// Enter in a field hands its text to the construction and stays there: the window's Enter would
// accept the solution and end the mode before the user sees what the value did.
class TGeodeticEnter : public QObject {
public:
  TGeodeticEnter(QLineEdit* Edit, std::function<void()> Commit) : QObject(Edit), FCommit(std::move(Commit)) {}

protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::ShortcutOverride) {
      const int key = static_cast<QKeyEvent*>(Event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Event->accept();
        return true;
      }
    }
    if (Event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(Event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        FCommit();
        return true;
      }
    }
    return false;
  }

private:
  std::function<void()> FCommit;
};

std::string GeodeticFieldText(double Value) {
  // The field shows the value as the user types it: a decimal comma, no trailing zeros.
  std::string s = GeodeticValueText(Value, 3);
  s.resize(s.size() - 2);  // without " m"
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  for (char& c : s)
    if (c == '.') c = ',';
  return s == "-0" ? "0" : s;
}

}  // namespace

TtbGeodetic::TtbGeodetic(QWidget* Owner) : TMapGUIToolBar(Owner) {}

QAction* TtbGeodetic::NewAction(const char* Name, const char* Caption, const char* Hint, int Image) {
  auto* a = new QAction(QString::fromUtf8(Caption), this);
  a->setObjectName(Name);
  a->setToolTip(QString::fromUtf8(Hint));
  a->setStatusTip(QString::fromUtf8(Hint));
  a->setProperty("Category", QString::fromUtf8("Režimy\\Geodetické funkce"));
  if (Image >= 0) a->setProperty("ImageIndex", Image);
  FActions[Name] = a;
  return a;
}

QAction* TtbGeodetic::Action(const std::string& Name) const {
  auto it = FActions.find(Name);
  return it == FActions.end() ? nullptr : it->second;
}

QLineEdit* TtbGeodetic::NewEdit(const char* Name, QLabel*& Caption, QAction*& Item) {
  QToolBar* tb = ToolBar();
  Caption = new QLabel(tb);
  Caption->setObjectName(QString::fromUtf8(Name) + "Caption");
  Caption->setMinimumWidth(Caption->fontMetrics().horizontalAdvance("V2") + 6);
  Caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* e = new QLineEdit(tb);
  e->setObjectName(Name);
  e->setMinimumWidth(e->fontMetrics().horizontalAdvance("-000 000,000") + 12);
  e->setMaximumWidth(e->fontMetrics().horizontalAdvance("-000 000 000,000") + 12);
  Caption->setBuddy(e);
  QAction* labelItem = tb->addWidget(Caption);
  Item = tb->addWidget(e);
  if (std::string(Name) == "EdRA")
    FEdRALabelItem = labelItem;
  else
    FEdRBLabelItem = labelItem;
  return e;
}

void TtbGeodetic::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  QToolBar* tb = ToolBar();
  for (int k = 1; k <= 4; ++k) {
    const TGeodeticAction& g = GeodeticActions[k - 1];
    QAction* a = NewAction(g.Name, g.Caption, g.Hint, g.Image);
    a->setCheckable(true);
    QObject::connect(a, &QAction::triggered, this, [this, k] { A_GeodeticExecute(k); });
    TBActions.push_back(a);
  }
  QAction* show = NewAction("A_GeodeticShow", "Zobrazit vzdálenosti", "Zobrazit vzdálenosti", 41);
  show->setCheckable(true);
  QObject::connect(show, &QAction::triggered, this, [this] { A_GeodeticShowExecute(); });
  TBActions.push_back(show);

  // Items of their own that stand for the kernel's mode commands (which serve every toolbar).
  QAction* a = NewAction("ClearBtn", "Celé znovu", "Odebrat celé řešení", -1);
  QObject::connect(a, &QAction::triggered, this, [this] { RunKernelAction("A_ClearMode"); });
  a = NewAction("AcceptBtn", "Přijmout řešení", "Potvrzení výsledku", 1);
  // Enter is the kernel's accept command itself: a second shortcut of the key would leave both
  // silent.
  QObject::connect(a, &QAction::triggered, this, [this] { RunKernelAction("A_AcceptMode"); });
  a = NewAction("CancelBtn", "Zrušit", "Zrušit geodetické funkce", -1);
  QObject::connect(a, &QAction::triggered, this, [this] { RunKernelAction("A_CancelMode"); });

  for (int k = 1; k <= 4; ++k) {
    const std::string name = "BtnGeodetic" + std::to_string(k);
    tb->addAction(Action("A_Geodetic" + std::to_string(k)));
    if (QWidget* w = tb->widgetForAction(Action("A_Geodetic" + std::to_string(k)))) w->setObjectName(name.c_str());
  }
  tb->addSeparator();
  FEdRA = NewEdit("EdRA", FEdRALabel, FEdRAItem);
  FEdRB = NewEdit("EdRB", FEdRBLabel, FEdRBItem);
  FEdRA->installEventFilter(new TGeodeticEnter(FEdRA, [this] { EdRAValueChange(); }));
  FEdRB->installEventFilter(new TGeodeticEnter(FEdRB, [this] { EdRBValueChange(); }));
  // A value also counts when the field is left.
  QObject::connect(FEdRA, &QLineEdit::editingFinished, this, [this] { EdRAValueChange(); });
  QObject::connect(FEdRB, &QLineEdit::editingFinished, this, [this] { EdRBValueChange(); });
  tb->addAction(show);
  tb->addAction(Action("ClearBtn"));
  tb->addSeparator();
  tb->addAction(Action("AcceptBtn"));
  tb->addAction(Action("CancelBtn"));
  QObject::connect(tb, &QToolBar::orientationChanged, this, [this] { DockChanged(); });
  QObject::connect(tb, &QToolBar::topLevelChanged, this, [this] { DockChanged(); });

  // The menu of the operating modes and the main tools toolbar show the construction started
  // last through items of their own.
  a = new QAction(this);
  a->setObjectName("Geodetic");
  FActions["Geodetic"] = a;
  QObject::connect(a, &QAction::triggered, this, [this] { A_GeodeticExecute(FMode); });
  a = new QAction(QString::fromUtf8("Geodetické funkce"), this);
  a->setObjectName("GeodeticDone");
  // Created without a command; it stays out of sight.
  a->setVisible(false);
  FActions["GeodeticDone"] = a;
}

void TtbGeodetic::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(QString::fromUtf8("Geodetické funkce"));
  SetDockPlace(1, 2);
  SetImageIndex(59);
  SetDefaultVisible(false);
  SetDependentModes(ModeBit(omGeodetic));
  if (Ref<IViewGUI> gui = ViewGUIMgr())
    if (QMenu* modes = gui->MainMenu("OperatingModesMnu")) {
      modes->addAction(Action("Geodetic"));
      modes->addAction(Action("GeodeticDone"));
    }
  BindCurrent();
}

void TtbGeodetic::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::LoadConfiguration(Cfg, Section);
  // A row of buttons and fields: only the top and the bottom edge.
  SetDockableTo(DockableTo() & 0x3u);
  // The construction started last is the user's, in the current store.
  if (Ref<IMapCfgStorage> dyn = MapCfgDyn()) {
    const int mode = dyn->ReadInteger(Section, "GeodeticMode", gmCirclesIntersection);
    FMode = mode >= gmCirclesIntersection && mode <= gmParalelLinesIntersection ? static_cast<TGeodeticMode>(mode)
                                                                                 : gmCirclesIntersection;
  }
  BindCurrent();
}

void TtbGeodetic::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::SaveConfiguration(Cfg, Section);
  if (Ref<IMapCfgStorage> dyn = MapCfgDyn()) dyn->WriteInteger(Section, "GeodeticMode", FMode);
}

void TtbGeodetic::Activate() {
  // The kernel's mode commands name what the items stand for; the items keep their own texts.
  Ref<IMapActions> actions = MapActions();
  struct TItem {
    const char* Item;
    const char* Kernel;
    const char* Caption;
    const char* Hint;
  };
  for (const TItem& i : {TItem{"ClearBtn", "A_ClearMode", "Celé znovu", "Odebrat celé řešení"},
                         TItem{"AcceptBtn", "A_AcceptMode", "Přijmout řešení", "Přijmout řešení a přenést výsledek"},
                         TItem{"CancelBtn", "A_CancelMode", "Zrušit", "Zrušit geodetické funkce"}}) {
    QAction* a = Action(i.Item);
    a->setText(QString::fromUtf8(i.Caption));
    a->setToolTip(QString::fromUtf8(i.Hint));
    a->setStatusTip(QString::fromUtf8(i.Hint));
    if (QAction* k = actions ? actions->Find(i.Kernel) : nullptr) a->setIcon(k->icon());
  }
}

Ref<IOMGeodetic> TtbGeodetic::Geodetic() const {
  Ref<IMapOMD> omd = ViewOMD();
  Ref<IOperatingMode> mode = omd ? omd->GetRunningMode(omGeodetic) : nullptr;
  Ref<IOMGeodetic> g;
  return mode && Supports(mode, g) ? g : nullptr;
}

void TtbGeodetic::RunKernelAction(const char* Name) {
  Ref<IMapActions> actions = MapActions();
  if (QAction* k = actions ? actions->Find(Name) : nullptr) {
    k->trigger();
    UpdateControls();
    return;
  }
  // Without the kernel's module the dispatcher is asked directly.
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd || omd->ActiveMode() != omGeodetic) return;
  const std::string name = Name;
  if (name == "A_ClearMode")
    omd->Clear();
  else if (name == "A_AcceptMode")
    omd->Accept();
  else if (name == "A_CancelMode")
    omd->ModeDeactivate(omGeodetic);
  UpdateControls();
}

void TtbGeodetic::A_GeodeticExecute(int K) {
  if (K < gmCirclesIntersection || K > gmParalelLinesIntersection) return;
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd || !omd->ModesDeactivate(GeodeticViewModes)) {
    UpdateControls();
    return;
  }
  if (omd->ActiveMode() != omGeodetic && omd->ModeActivate(omGeodetic, ModeNoAction) && AutoShow() &&
      ToolBar()->isHidden()) {
    // The fields and the accept button come with the mode and go with it again.
    ToolBar()->show();
    FShownByMode = true;
  }
  const auto mode = static_cast<TGeodeticMode>(K);
  if (Ref<IOMGeodetic> g = Geodetic()) {
    // The button of the running construction ends the mode.
    if (g->GetGeodeticMode() == mode)
      omd->ModeDeactivate(omGeodetic);
    else
      g->SetGeodeticMode(mode);
  }
  FMode = mode;
  BindCurrent();
  UpdateControls();
}

void TtbGeodetic::A_GeodeticShowExecute() {
  if (Ref<IOMGeodetic> g = Geodetic()) g->SetShowDistances(!g->GetShowDistances());
  UpdateControls();
}

void TtbGeodetic::EdRAValueChange() {
  if (FUpdating) return;
  double v = 0;
  Ref<IOMGeodetic> g = Geodetic();
  // The same value again (Enter, then leaving the field) is no new step.
  if (g && ReadGeodeticValue(FEdRA->text().toStdString(), v) && !(g->GetIA() && g->GetRA() == v)) g->SetRA(v);
  UpdateControls();
}

void TtbGeodetic::EdRBValueChange() {
  if (FUpdating) return;
  double v = 0;
  Ref<IOMGeodetic> g = Geodetic();
  if (g && ReadGeodeticValue(FEdRB->text().toStdString(), v) && !(g->GetIB() && g->GetRB() == v)) g->SetRB(v);
  UpdateControls();
}

void TtbGeodetic::BindCurrent() {
  QAction* current = Action("A_Geodetic" + std::to_string(FMode));
  if (!current) return;
  const auto mirror = [current](QAction* Item) {
    Item->setText(current->text());
    Item->setToolTip(current->toolTip());
    Item->setStatusTip(current->statusTip());
    Item->setProperty("ImageIndex", current->property("ImageIndex"));
    Item->setCheckable(true);
    Item->setChecked(current->isChecked());
    Item->setEnabled(current->isEnabled());
    Item->setVisible(current->isVisible());
  };
  mirror(Action("Geodetic"));
  // The main tools toolbar carries the button where the program has that toolbar.
  Ref<IViewGUI> gui = ViewGUIMgr();
  if (TMapGUIToolBar* main = gui ? gui->FindToolBar("TTbMain") : nullptr) {
    if (auto* button = main->ToolBar()->findChild<QToolButton*>("BtnGeodetic")) {
      QAction* item = Action("Geodetic");
      if (button->defaultAction() != item) button->setDefaultAction(item);
    }
  }
}

void TtbGeodetic::DockChanged() {
  // The fields need a horizontal row.
  const bool horizontal = ToolBar()->orientation() == Qt::Horizontal;
  for (QAction* item : {FEdRALabelItem, FEdRAItem, FEdRBLabelItem, FEdRBItem})
    if (item) item->setVisible(horizontal);
}

void TtbGeodetic::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  Ref<IMapOMD> omd = ViewOMD();
  IMapWindows* windows = ViewMapWindows();
  if (FShownByMode && !(omd && omd->GetIsRunning(omGeodetic))) {
    FShownByMode = false;
    ToolBar()->hide();
  }
  const bool usable = windows && windows->Active() && !TestGlobalFlag(gfProcessRunning);
  const bool active = omd && omd->ActiveMode() == omGeodetic;
  Ref<IOMGeodetic> g = Geodetic();
  Ref<IOperatingMode> top = omd ? omd->RunningActiveMode() : nullptr;
  const bool snaps = top && (top->CanSnap() & SnapBit(stGeodetic));
  // The kernel's commands are enabled by what the top mode can do: here that is the geodetic
  // mode itself, asked directly so that the items never wait for the kernel's next refresh.
  Action("AcceptBtn")->setEnabled(active && g && g->CanAccept());
  Action("ClearBtn")->setEnabled(active && g && g->CanClear());
  Action("CancelBtn")->setEnabled(active);
  const TGeodeticMode running = g ? g->GetGeodeticMode() : gmNone;
  for (int k = 1; k <= 4; ++k) {
    const TGeodeticAction& ga = GeodeticActions[k - 1];
    QAction* a = Action(ga.Name);
    a->setVisible(true);
    a->setEnabled(usable && (g || snaps));
    const bool ticked = g && running == k;
    a->setChecked(ticked);
    a->setProperty("ImageIndex", ticked ? ga.TickedImage : ga.Image);
  }
  QAction* show = Action("A_GeodeticShow");
  show->setEnabled(usable && active);
  show->setChecked(usable && active && g && g->GetShowDistances());
  const bool fields = usable && active && g && running != gmNone;
  FEdRA->setEnabled(fields);
  FEdRB->setEnabled(fields);
  FUpdating = true;
  if (g && running != gmNone) {
    const TGeodeticFields& t = GeodeticFieldTexts[running];
    FEdRALabel->setText(QString::fromUtf8(t.CaptionA));
    FEdRBLabel->setText(QString::fromUtf8(t.CaptionB));
    FEdRA->setToolTip(QString::fromUtf8(t.HintA));
    FEdRB->setToolTip(QString::fromUtf8(t.HintB));
    FEdRALabel->setToolTip(QString::fromUtf8(t.HintA));
    FEdRBLabel->setToolTip(QString::fromUtf8(t.HintB));
    // A field being typed into keeps what the user typed.
    if (!FEdRA->hasFocus()) FEdRA->setText(g->GetIA() ? QString::fromStdString(GeodeticFieldText(g->GetRA())) : QString());
    if (!FEdRB->hasFocus()) FEdRB->setText(g->GetIB() ? QString::fromStdString(GeodeticFieldText(g->GetRB())) : QString());
  } else {
    FEdRALabel->clear();
    FEdRBLabel->clear();
    FEdRA->clear();
    FEdRB->clear();
  }
  FUpdating = false;
  BindCurrent();
}

}  // namespace korvi
