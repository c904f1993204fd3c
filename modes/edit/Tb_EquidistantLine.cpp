#include "modes/edit/Tb_EquidistantLine.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolBar>

#include <algorithm>
#include <cmath>

#include "base/R_GlobalFlags.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"
#include "modes/edit/I_OmEquidistantLine.h"
#include "objects/I_ObjServices.h"
#include "shell/gui/MapGUI.h"
#include "ui/I_MapInterface.h"
#include "ui/I_MapToolBar.h"

namespace korvi {

namespace {

// Busy flag of a controlled long process.
constexpr std::uint8_t EquidistantBusyFlag = 2;

struct TEquidistantUpdating {
  bool& Flag;
  explicit TEquidistantUpdating(bool& F) : Flag(F) { Flag = true; }
  ~TEquidistantUpdating() { Flag = false; }
};

// Return in a box also stands for the accept command, whose shortcut Qt runs before the box sees
// the key: the typed text is taken into the box (and so into the mode) when the shortcut is
// looked up, so that the command accepts the value the user typed.
class TEquidistantReturnCommit : public QObject {
public:
  explicit TEquidistantReturnCommit(QAbstractSpinBox* Box) : QObject(Box), FBox(Box) {}

protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::ShortcutOverride) {
      const int key = static_cast<QKeyEvent*>(Event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) FBox->interpretText();
    }
    return false;
  }

private:
  QAbstractSpinBox* FBox;
};

// Writes the value only when it differs from the box's: setting a box rewrites its text, which
// would take away what the user is typing into it at the refresh of the controls.
template <class B, class V>
void EquidistantShowValue(B* Box, V Value) {
  if (Box->value() != Value) Box->setValue(Value);
}

void EquidistantCommitOnReturn(QAbstractSpinBox* Box) {
  auto* commit = new TEquidistantReturnCommit(Box);
  Box->installEventFilter(commit);
  if (QLineEdit* edit = Box->findChild<QLineEdit*>()) edit->installEventFilter(commit);
}

}  // namespace

TTbEquidistantLine::TTbEquidistantLine(QWidget* Owner) : TMapGUIToolBar(Owner) {}

QAction* TTbEquidistantLine::NewButton(const char* Name, const char* Caption, std::function<void()> OnClick) {
  auto* a = new QAction(QString::fromUtf8(Caption), this);
  a->setObjectName(Name);
  a->setToolTip(a->text());
  a->setStatusTip(a->text());
  QObject::connect(a, &QAction::triggered, this, [OnClick = std::move(OnClick)] { OnClick(); });
  FOwn[Name] = a;
  TBActions.push_back(a);
  return a;
}

QDoubleSpinBox* TTbEquidistantLine::NewBox(const char* Name) {
  auto* b = new QDoubleSpinBox(ToolBar());
  b->setObjectName(Name);
  b->setDecimals(2);
  b->setSingleStep(0.1);
  b->setRange(0, 1000);
  // A value reaches the mode when it is complete (Enter, leaving the box, the arrows), not at
  // every digit typed: each write is an undo step.
  b->setKeyboardTracking(false);
  EquidistantCommitOnReturn(b);
  return b;
}

void TTbEquidistantLine::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  FUpdating = false;
  QToolBar* tb = ToolBar();
  QAction* start = NewButton("mniEquidistantLine", "Tvorba ekvidistanty", [] {
    if (Ref<ILayerGrfApp> layer = QueryInterface<ILayerGrfApp>(ObjLayerGrf())) layer->Equidistant();
  });
  // Ctrl+Q is the layer's command's, which takes this button's place once bound.
  start->setProperty("ImageIndex", 250);
  tb->addAction(start);
  tb->addSeparator();
  tb->addWidget(new QLabel(QStringLiteral("Pozice "), tb));
  FPosition = new QComboBox(tb);
  FPosition->setObjectName("cbiPosition");
  for (int i = 0; i < EquidistantPositionCount; ++i) FPosition->addItem(QString::fromUtf8(EquidistantPositionCaption(i)));
  FPosition->setMinimumWidth(100);
  QObject::connect(FPosition, &QComboBox::currentIndexChanged, this, [this] { cbiPositionChange(); });
  tb->addWidget(FPosition);
  tb->addWidget(new QLabel(QStringLiteral("  Odstup "), tb));
  FDistance = NewBox("seiDistance");
  QObject::connect(FDistance, &QDoubleSpinBox::valueChanged, this, [this] { seiDistanceValueChange(); });
  tb->addWidget(FDistance);
  tb->addWidget(new QLabel(QStringLiteral(" [m]  Šířka "), tb));
  FWidth = NewBox("seiWidth");
  QObject::connect(FWidth, &QDoubleSpinBox::valueChanged, this, [this] { seiWidthValueChange(); });
  tb->addWidget(FWidth);
  tb->addWidget(new QLabel(QString::fromUtf8(" [m]  Počet kopií "), tb));
  FCopies = new QSpinBox(tb);
  FCopies->setObjectName("mniNumberOfCopies");
  FCopies->setRange(1, 10);
  FCopies->setKeyboardTracking(false);
  EquidistantCommitOnReturn(FCopies);
  QObject::connect(FCopies, &QSpinBox::valueChanged, this, [this] { mniNumberOfCopiesValueChange(); });
  tb->addWidget(FCopies);
  tb->addSeparator();
  tb->addAction(NewButton("ClearBtn", "Vymazat", [] {
    if (Ref<IMapOMD> omd = ViewOMD(); omd && omd->ActiveMode() == omEquidistantLine && omd->CanClear()) omd->Clear();
  }));
  tb->addSeparator();
  tb->addAction(NewButton("AcceptBtn", "OK", [this] { actEndEquidistantLineExecute(); }));
  tb->addAction(NewButton("CancelBtn", "Zrušit", [] {
    if (Ref<IMapOMD> omd = ViewOMD(); omd && omd->ActiveMode() == omEquidistantLine) omd->ModeDeactivate(omEquidistantLine);
  }));
}

void TTbEquidistantLine::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(QString::fromUtf8(OperatingModeName(omEquidistantLine)));
  SetDockableTo(0x3u);
  SetCurrentDock(1);
  SetDockPlace(0, 2);
  SetImageIndex(250);
  SetDefaultVisible(false);
  SetDependentModes(ModeBit(omEquidistantLine));
}

void TTbEquidistantLine::Bind(const std::string& ItemName, const std::string& ActionName) {
  Ref<IMapActions> registry = MapActions();
  QAction* action = registry && !ActionName.empty() ? registry->Find(ActionName) : nullptr;
  if (!action) return;
  QAction* current = Item(ItemName);
  if (current == action) return;
  ToolBar()->insertAction(current, action);
  ToolBar()->removeAction(current);
  FBound[ItemName] = action;
}

void TTbEquidistantLine::Activate() {
  Bind("mniEquidistantLine", DbActionDef(dbaEquidistant).Name);
  Bind("AcceptBtn", "A_AcceptMode");
  Bind("CancelBtn", "A_CancelMode");
  Bind("ClearBtn", "A_ClearMode");
}

QAction* TTbEquidistantLine::Item(const std::string& Name) const {
  if (auto it = FBound.find(Name); it != FBound.end()) return it->second;
  auto it = FOwn.find(Name);
  return it == FOwn.end() ? nullptr : it->second;
}

Ref<IOmEquidistantLine> TTbEquidistantLine::Mode() const {
  Ref<IMapOMD> omd = ViewOMD();
  return omd ? QueryInterface<IOmEquidistantLine>(omd->GetRunningMode(omEquidistantLine)) : nullptr;
}

void TTbEquidistantLine::ActivateDependentMode() {
  TMapGUIToolBar::ActivateDependentMode();
  TEquidistantUpdating guard(FUpdating);
  FPosition->setCurrentIndex(0);
  FDistance->setValue(0);
  FWidth->setValue(0);
  FCopies->setValue(1);
}

void TTbEquidistantLine::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  Ref<IMapOMD> omd = ViewOMD();
  FollowMode(omd && omd->GetIsRunning(omEquidistantLine));
  const bool active = omd && omd->ActiveMode() == omEquidistantLine;
  Ref<IOmEquidistantLine> mode = Mode();
  {
    TEquidistantUpdating guard(FUpdating);
    const int position = mode ? mode->GetPosition() : 0;
    if (FPosition->currentIndex() != position) FPosition->setCurrentIndex(position);
    // The boxes show two decimals: the mode's value is compared as they would show it.
    EquidistantShowValue(FDistance, std::round((mode ? mode->GetDistance() : 0) * 100) / 100);
    EquidistantShowValue(FWidth, std::round((mode ? mode->GetWidth() : 0) * 100) / 100);
    EquidistantShowValue(FCopies, mode ? static_cast<int>(mode->GetNumberOfCopies()) : 1);
  }
  for (const char* name : {"AcceptBtn", "CancelBtn", "ClearBtn"}) {
    QAction* a = Item(name);
    if (!a) continue;
    if (FBound.count(name)) {
      // The shared command stays as its owner keeps it; only this toolbar's button follows the mode.
      if (QWidget* w = ToolBar()->widgetForAction(a)) w->setEnabled(a->isEnabled() && active);
    } else {
      a->setEnabled(active);
    }
  }
  const bool editable = active && !TestGlobalFlag(EquidistantBusyFlag);
  const bool sided = mode && mode->GetPosition() != epCenter;
  FPosition->setEnabled(editable);
  FDistance->setEnabled(editable && sided);
  FCopies->setEnabled(editable && sided);
  // Strips only where the work object's level admits areas (a level the application does not
  // know admits them), and never over the line editing mode.
  bool areas = true;
  Ref<ILayerGrfApp> layer = QueryInterface<ILayerGrfApp>(ObjLayerGrf());
  if (Ref<IGrfAppInterfaceEx> app = layer ? QueryInterface<IGrfAppInterfaceEx>(layer->App()) : nullptr) {
    const int index = app->GetLevelIndex(layer->WorkFirstIdt().Level);
    if (index >= 0) {
      const TDroKinds kinds = app->GetLevelRec(index).Kinds;
      areas = kinds == 0 || KindIn(kinds, 3);
    }
  }
  FWidth->setEnabled(editable && !(omd && omd->GetIsRunning(omEditLine)) && areas);
}

void TTbEquidistantLine::cbiPositionChange() {
  if (FUpdating) return;
  if (Ref<IOmEquidistantLine> mode = Mode()) {
    const int i = FPosition->currentIndex();
    mode->SetPosition(i >= 0 && i < EquidistantPositionCount ? static_cast<TEquidistantPosition>(i) : epCenter);
  }
  UpdateControls();
}

void TTbEquidistantLine::seiDistanceValueChange() {
  if (FUpdating) return;
  if (Ref<IOmEquidistantLine> mode = Mode()) mode->SetDistance(FDistance->value());
  UpdateControls();
}

void TTbEquidistantLine::seiWidthValueChange() {
  if (FUpdating) return;
  if (Ref<IOmEquidistantLine> mode = Mode()) mode->SetWidth(FWidth->value());
  UpdateControls();
}

void TTbEquidistantLine::mniNumberOfCopiesValueChange() {
  if (FUpdating) return;
  if (Ref<IOmEquidistantLine> mode = Mode())
    mode->SetNumberOfCopies(static_cast<std::uint8_t>(std::lround(std::clamp(FCopies->value(), 1, 10))));
  UpdateControls();
}

void TTbEquidistantLine::actEndEquidistantLineExecute() {
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd || omd->ActiveMode() != omEquidistantLine) return;
  if (Ref<IOmEquidistantLine> mode = Mode()) omd->Accept();
}

void RegisterEquidistantToolBar(TMapGUI& Gui) {
  Gui.RegisterToolBar(TTbEquidistantLine::StaticClassName, [](QWidget* o) { return new TTbEquidistantLine(o); });
}

}  // namespace korvi
