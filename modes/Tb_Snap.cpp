#include "modes/Tb_Snap.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

#include "base/R_GlobalFlags.h"
#include "base/R_Geom.h"
#include "mapview/T_MapWindow.h"
#include "shell/gui/MapGUI.h"
#include "shell/paint/M_Grid.h"
#include "shell/paint/M_Paint.h"

namespace korvi {

namespace {

struct TSnapAction {
  const char* Name;
  const char* Caption;
  const char* Hint;
  TSnapMode Mode;
  int Image, Once;
};
// In the order of the toolbar's buttons.
constexpr TSnapAction SnapActions[] = {
    {"A_SnapPoint", "Příchyt na bod", "Příchyt na bod objektu", smPoint, 85, 92},
    {"A_SnapNearest", "Příchyt na nejbližší bod", "Příchyt na nejbližší bod čáry objektu", smNearest, 86, 93},
    {"A_SnapCenter", "Příchyt na střed čáry", "Příchyt na střed čáry objektu", smCenter, 87, 94},
    {"A_SnapLine", "Příchyt na čáru", "Příchyt na čáru objektu", smLine, 88, 95},
    {"A_SnapCross", "Příchyt na křížení", "Příchyt na křížení dvou čar objektů", smCross, 89, 96},
    {"A_SnapOrigin", "Příchyt na střed objetu", "", smOrigin, 248, 249},
    {"A_SnapIntersection", "Příchyt na konstrukci průsečíku", "Příchyt na konstrukci průsečíku", smIntersection, 90,
     97},
    {"A_SnapInterpolation", "Příchyt na vložený bod ", "Přichyt na bod vložený mezi dva zadané body",
     smInterpolation, 91, 98},
};

Ref<ISnapMgr> SnapMgr() {
  Ref<IMapViewMgrs> m = ViewMgrs();
  return m ? m->Snap() : nullptr;
}

// The topmost running mode of the active kind.
Ref<IOperatingMode> ActiveModeOf(const Ref<IMapOMD>& Omd) {
  return Omd ? Omd->GetRunningMode(Omd->ActiveMode()) : nullptr;
}

bool Busy() { return TestGlobalFlag(gfProcessRunning); }

QAction* MakeAction(QObject* Owner, std::map<std::string, QAction*>& Map, std::vector<QAction*>& List,
                    const char* Name, const char* Caption, const char* Hint, const char* Category, int Image) {
  auto* a = new QAction(QString::fromUtf8(Caption), Owner);
  a->setObjectName(Name);
  a->setToolTip(QString::fromUtf8(Hint));
  a->setStatusTip(QString::fromUtf8(Hint));
  a->setProperty("Category", QString::fromUtf8(Category));
  a->setProperty("ImageIndex", Image);
  Map[Name] = a;
  List.push_back(a);
  return a;
}

}  // namespace

IGridMgr* MapGridMgr() {
  auto paint = QueryInterface<TPaintMgr>(ViewPaintMgr());
  return paint ? paint->Grid().get() : nullptr;
}

// --- snap toolbar -------------------------------------------------------------------------------

TTbSnap::TTbSnap(QWidget* Owner) : TMapGUIToolBar(Owner) {}

QAction* TTbSnap::NewAction(const char* Name, const char* Caption, const char* Hint, int Image) {
  return MakeAction(this, FActions, TBActions, Name, Caption, Hint, "Režimy\\Příchyt", Image);
}

QAction* TTbSnap::Action(const std::string& Name) const {
  auto it = FActions.find(Name);
  return it == FActions.end() ? nullptr : it->second;
}

void TTbSnap::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  for (const TSnapAction& s : SnapActions) {
    QAction* a = NewAction(s.Name, s.Caption, s.Hint, s.Image);
    a->setCheckable(true);
    const TSnapMode mode = s.Mode;
    QObject::connect(a, &QAction::triggered, this, [this, mode] { SnapModeExecute(mode); });
    FToolBar->addAction(a);
  }
  FToolBar->addSeparator();
  QAction* make = NewAction("A_SnapMake", "Vynutit příchyt ", "Vynutit příchyt ", 516);
  QObject::connect(make, &QAction::triggered, this, [this] { A_SnapMakeExecute(); });
  FToolBar->addAction(make);
  if (QWidget* button = FToolBar->widgetForAction(make))
    button->setToolTip(QString::fromUtf8("Vynutit příchyt aktivního prvku"));
}

void TTbSnap::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(QString::fromUtf8("Příchyt"));
  SetDockPlace(3, 1);
  SetImageIndex(516);
  SetDefaultVisible(false);
  PutCfgFrame("Modes\\Snap");
}

void TTbSnap::SnapModeExecute(TSnapMode Mode) {
  if (Ref<ISnapMgr> snap = SnapMgr()) {
    if (snap->GetSnapOnce() == Mode)
      snap->SetSnapMode(Mode);
    else
      snap->SetSnapOnce(Mode);
  }
  UpdateControls();
}

void TTbSnap::A_SnapMakeExecute() {
  if (Ref<IMapOMD> omd = ViewOMD()) omd->MakeMouseSnap();
  UpdateControls();
}

void TTbSnap::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  Ref<ISnapMgr> snap = SnapMgr();
  Ref<IMapOMD> omd = ViewOMD();
  const bool enabled = !Busy() && snap && !(omd && (omd->RunningModes() & ModeBit(omIntersection)));
  const TSnapMode mode = snap ? snap->GetSnapMode() : smPoint;
  const TSnapMode once = snap ? snap->GetSnapOnce() : smPoint;
  for (const TSnapAction& s : SnapActions) {
    QAction* a = Action(s.Name);
    a->setEnabled(enabled);
    a->setChecked(snap && (s.Mode == mode || s.Mode == once));
    a->setProperty("ImageIndex", snap && s.Mode == once ? s.Once : s.Image);
  }
  IMapWindows* windows = ViewMapWindows();
  Ref<IOperatingMode> active = ActiveModeOf(omd);
  Action("A_SnapMake")->setEnabled(enabled && windows && windows->Active() && omd && omd->RunningActiveMode() &&
                                   active && (active->CanSnap() & SnapBit(stClick)));
}

// --- grid toolbar -------------------------------------------------------------------------------

TTbGrid::TTbGrid(QWidget* Owner) : TMapGUIToolBar(Owner) {}

QAction* TTbGrid::Action(const std::string& Name) const {
  auto it = FActions.find(Name);
  return it == FActions.end() ? nullptr : it->second;
}

QDoubleSpinBox* TTbGrid::NewEdit(const char* Label, const char* Name, const char* Hint, double Min, double Max,
                                 double Step, double Value) {
  auto* label = new QLabel(QString::fromUtf8(Label), FToolBar);
  FToolBar->addWidget(label);
  auto* e = new QDoubleSpinBox(FToolBar);
  e->setObjectName(Name);
  e->setToolTip(QString::fromUtf8(Hint));
  e->setRange(Min, Max);
  e->setSingleStep(Step);
  e->setDecimals(2);
  e->setValue(Value);
  label->setBuddy(e);
  FToolBar->addWidget(e);
  return e;
}

void TTbGrid::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  QAction* a = MakeAction(this, FActions, TBActions, "A_GridOrigin", "Počátek mřížky",
                          "Nastavit počátek mřížky na aktivní bod", "Režimy\\Mřížka", 112);
  QObject::connect(a, &QAction::triggered, this, [this] { A_GridOriginExecute(); });
  FToolBar->addAction(a);
  a = MakeAction(this, FActions, TBActions, "A_GridRotation", "Směrnice mřížky",
                 "Natočit mřížku tak aby osa procházela aktivním bodem", "Režimy\\Mřížka", 113);
  QObject::connect(a, &QAction::triggered, this, [this] { A_GridRotationExecute(); });
  FToolBar->addAction(a);
  FToolBar->addSeparator();
  FWidth = NewEdit("Š", "GridWidthEdi", "Šířka mřížky [m]", 0.01, 1000, 0.1, 2);
  FHeight = NewEdit("V", "GridHeightEdi", "Výška mřížky [m]", 0.01, 1000, 0.1, 2);
  FRotation = NewEdit("N", "GridRotationEdi", "Natočení mřížky [°]", -360, 360, 1, 0);
  auto changed = [this](void (TTbGrid::*Handler)()) {
    return [this, Handler](double) {
      if (!FUpdating) (this->*Handler)();
    };
  };
  QObject::connect(FWidth, &QDoubleSpinBox::valueChanged, this, changed(&TTbGrid::GridWidthEdiValueChange));
  QObject::connect(FHeight, &QDoubleSpinBox::valueChanged, this, changed(&TTbGrid::GridHeightEdiValueChange));
  QObject::connect(FRotation, &QDoubleSpinBox::valueChanged, this, changed(&TTbGrid::GridRotationEdiValueChange));
}

void TTbGrid::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(QString::fromUtf8("Mřížka"));
  // Its spin edits need the width of a horizontal row.
  SetDockableTo(0x3);
  SetDockPlace(2, 1);
  SetImageIndex(112);
  SetDefaultVisible(false);
}

void TTbGrid::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  IGridMgr* grid = MapGridMgr();
  Ref<IOperatingMode> active = ActiveModeOf(ViewOMD());
  const TMapCoordF point = active ? active->ActiveCoord() : TMapCoordF{};
  const bool origin = !Busy() && grid && active && point.NotNull();
  Action("A_GridOrigin")->setEnabled(origin);
  Action("A_GridRotation")->setEnabled(origin && grid->Origin().NotNull() && point != grid->Origin());
  if (!grid) return;
  FUpdating = true;
  FWidth->setValue(grid->Width());
  FHeight->setValue(grid->Height());
  FRotation->setValue(grid->Rotation() * 180 / Pi);
  FUpdating = false;
}

void TTbGrid::A_GridOriginExecute() {
  IGridMgr* grid = MapGridMgr();
  Ref<IOperatingMode> active = ActiveModeOf(ViewOMD());
  if (!grid || !active) return;
  grid->SetOrigin(active->ActiveCoord());
  if (IMapWindows* w = ViewMapWindows()) w->RedrawModes();
  UpdateControls();
}

void TTbGrid::A_GridRotationExecute() {
  IGridMgr* grid = MapGridMgr();
  Ref<IOperatingMode> active = ActiveModeOf(ViewOMD());
  if (!grid || !active) return;
  const TMapCoordF o = grid->Origin();
  // A point on the grid's axis through the origin, so that the turned axis passes the point.
  const TMapCoordF q{o.Y - 1000, o.X};
  grid->SetRotation(Angle3Points(q, o, active->ActiveCoord(), true));
  if (IMapWindows* w = ViewMapWindows()) w->RedrawModes();
  UpdateControls();
}

void TTbGrid::GridWidthEdiValueChange() {
  if (IGridMgr* grid = MapGridMgr()) grid->SetWidth(FWidth->value());
  if (IMapWindows* w = ViewMapWindows()) w->RedrawModes();
}

void TTbGrid::GridHeightEdiValueChange() {
  if (IGridMgr* grid = MapGridMgr()) grid->SetHeight(FHeight->value());
  if (IMapWindows* w = ViewMapWindows()) w->RedrawModes();
}

void TTbGrid::GridRotationEdiValueChange() {
  if (IGridMgr* grid = MapGridMgr()) grid->SetRotation(static_cast<float>(FRotation->value() * Pi / 180));
  if (IMapWindows* w = ViewMapWindows()) w->RedrawModes();
}

void RegisterSnapToolBars(TMapGUI& Gui) {
  Gui.RegisterToolBar(TTbSnap::StaticClassName, [](QWidget* o) { return new TTbSnap(o); });
  Gui.RegisterToolBar(TTbGrid::StaticClassName, [](QWidget* o) { return new TTbGrid(o); });
}

}  // namespace korvi
