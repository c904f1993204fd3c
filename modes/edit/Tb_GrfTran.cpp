#include "modes/edit/Tb_GrfTran.h"

#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>

#include <cmath>
#include <numbers>

#include "layers/grf/S_LayerGRFCfg.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"
#include "modes/edit/O_GrfTran.h"
#include "modes/edit/Tb_ActiveLevel.h"
#include "objects/I_ObjServices.h"
#include "shell/gui/MapGUI.h"
#include "ui/I_MapInterface.h"
#include "ui/I_MapToolBar.h"

namespace korvi {

namespace {

// The view and tool modes the unbound transformation and duplication buttons end first.
constexpr TOperatingModeTypes TranToolViewModes =
    ModeBit(omGrfSelect) | ModeBit(omZoom) | ModeBit(omMoveView) | ModeBit(omRotateView) | ModeBit(omScaleView) |
    ModeBit(omSkewView) | ModeBit(omMeasureDistance) | ModeBit(omIdent) | ModeBit(omGeodetic) | ModeBit(omPrint) |
    ModeBit(omCutOut);

constexpr double NoLimit = 1e12;

struct TUpdatedGuard {
  bool& Flag;
  explicit TUpdatedGuard(bool& F) : Flag(F) { Flag = true; }
  ~TUpdatedGuard() { Flag = false; }
};

Ref<ILayerGrfCfgEx> TranLayerCfg() {
  Ref<ILayerGRF> layer = ObjLayerGrf();
  return layer ? QueryInterface<ILayerGrfCfgEx>(layer->Cfg()) : nullptr;
}

// The image and hint of the draw-object switch for the layer's setting.
void ShowDrawObject(QAction* A) {
  Ref<ILayerGrfCfgEx> cfg = TranLayerCfg();
  const TDrawEditedObject d = cfg ? cfg->DrawEditedObject() : deoBasic;
  static const int images[3] = {639, 640, 641};
  static const char* const hints[3] = {"plná kresba", "průhledná kresba", "kreslit pouze tvar"};
  A->setProperty("ImageIndex", images[d]);
  A->setToolTip(QString::fromUtf8(hints[d]));
}

void NextDrawObject() {
  Ref<ILayerGrfCfgEx> cfg = TranLayerCfg();
  if (!cfg) return;
  cfg->SetDrawEditedObject(static_cast<TDrawEditedObject>((cfg->DrawEditedObject() + 1) % 3));
  if (IMapWindows* w = ViewMapWindows()) w->RedrawModes();
}

// The state of a button: a bound shared action keeps its own and only this toolbar's button
// follows the mode.
void EnableItem(QToolBar* Bar, QAction* A, bool Bound, bool Enabled) {
  if (Bound) {
    if (QWidget* w = Bar->widgetForAction(A)) w->setEnabled(A->isEnabled() && Enabled);
  } else {
    A->setEnabled(Enabled);
  }
}

}  // namespace

// --- the transformation toolbar ---------------------------------------------------------------------

TTBGrfTran::TTBGrfTran(QWidget* Owner) : TMapGUIToolBar(Owner) {}

QAction* TTBGrfTran::NewButton(const char* Name, const char* Caption, const char* Hint, std::function<void()> OnClick) {
  auto* a = new QAction(QString::fromUtf8(Caption), this);
  a->setObjectName(Name);
  a->setToolTip(QString::fromUtf8(Hint));
  a->setStatusTip(a->toolTip());
  a->setProperty("Category", QString::fromUtf8("Režimy\\Grafická transformace"));
  QObject::connect(a, &QAction::triggered, this, [OnClick = std::move(OnClick)] { OnClick(); });
  FOwn[Name] = a;
  TBActions.push_back(a);
  ToolBar()->addAction(a);
  return a;
}

namespace {

// Return in a box also stands for the main window's accept command, whose shortcut Qt runs before
// the box sees the key: the typed text is taken into the box (and so into the mode) when the
// shortcut is looked up, so that the command acts on the value the user typed.
class TBoxReturnCommit : public QObject {
public:
  explicit TBoxReturnCommit(QAbstractSpinBox* Box) : QObject(Box), FBox(Box) {}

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

}  // namespace

QDoubleSpinBox* TTBGrfTran::NewBox(const char* Name, const char* Hint, int Decimals, double Step, double Min,
                                   double Max, void (TTBGrfTran::*Handler)(double)) {
  auto* b = new QDoubleSpinBox(ToolBar());
  b->setObjectName(Name);
  b->setToolTip(QString::fromUtf8(Hint));
  b->setDecimals(Decimals);
  b->setSingleStep(Step);
  b->setRange(Min, Max);
  // A value reaches the mode when it is complete (Enter, leaving the box, the arrows), not at
  // every digit typed.
  b->setKeyboardTracking(false);
  QObject::connect(b, &QDoubleSpinBox::valueChanged, this, [this, Handler](double v) { (this->*Handler)(v); });
  // The key may come to the box or to its edit line, whichever holds the focus.
  auto* commit = new TBoxReturnCommit(b);
  b->installEventFilter(commit);
  if (QLineEdit* edit = b->findChild<QLineEdit*>()) edit->installEventFilter(commit);
  ToolBar()->addWidget(b);
  FBoxes[Name] = b;
  return b;
}

void TTBGrfTran::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  QToolBar* tb = ToolBar();
  QAction* dup = NewButton("DuplicateBtn", "Duplikace", "Režim duplikování objektu", [this] { A_GrfDuplicateExecute(); });
  dup->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
  QAction* tran = NewButton("TranBtn", "Transformace", "Režim geometrické transformace grafických objektů",
                            [this] { A_GrfTranExecute(); });
  tran->setShortcut(QKeySequence(QStringLiteral("Ctrl+T")));
  tb->addSeparator();
  NewButton("A_GrfTranMove", "Posun, rozměry", "Posun, natočení, natažení a zkosení (shift)",
            [this] { A_GrfTranMoveExecute(); })
      ->setCheckable(true);
  NewButton("A_GrfTranMatch", "Natočení, zkosení", "Sesouhlasení pomocí 3 bodů", [this] { A_GrfTranMatchExecute(); })
      ->setCheckable(true);
  NewButton("A_GrfTranMirrorHorz", "Převrátit vodorovně", "Převrátit podle vodorovné osy",
            [this] { A_GrfTranMirrorHorzExecute(); });
  NewButton("A_GrfTranMirrorVert", "Převrátit svisle", "Převrátit podle svislé osy",
            [this] { A_GrfTranMirrorVertExecute(); });
  tb->addSeparator();
  tb->addWidget(new QLabel(QStringLiteral("Pozice Y"), tb));
  NewBox("MoveYEdi", "Pozice Y", 3, 5, -NoLimit, NoLimit, &TTBGrfTran::MoveYEdiValueChange)->setFixedWidth(100);
  tb->addWidget(new QLabel(QStringLiteral("m   X"), tb));
  NewBox("MoveXEdi", "Pozice X", 3, 5, -NoLimit, NoLimit, &TTBGrfTran::MoveXEdiValueChange)->setFixedWidth(100);
  tb->addWidget(new QLabel(QStringLiteral("m  "), tb));
  tb->addSeparator();
  tb->addWidget(new QLabel(QString::fromUtf8("Šířka"), tb));
  NewBox("WidthEdi", "Šířka", 2, 1, -NoLimit, NoLimit, &TTBGrfTran::WidthEdiValueChange);
  tb->addWidget(new QLabel(QStringLiteral("m"), tb));
  NewBox("ZoomYEdi", "Zvětšení do šířky", 1, 10, -NoLimit, NoLimit, &TTBGrfTran::ZoomYEdiValueChange);
  tb->addWidget(new QLabel(QStringLiteral("%  "), tb));
  tb->addWidget(new QLabel(QString::fromUtf8("Výška"), tb));
  NewBox("HeightEdi", "Výška", 2, 1, -NoLimit, NoLimit, &TTBGrfTran::HeightEdiValueChange);
  tb->addWidget(new QLabel(QStringLiteral("m"), tb));
  NewBox("ZoomXEdi", "Zvětšení do výšky", 1, 10, -NoLimit, NoLimit, &TTBGrfTran::ZoomXEdiValueChange);
  tb->addWidget(new QLabel(QStringLiteral("%"), tb));
  NewButton("A_GrfTranLockAspect", "Zámek rozměrů", "zachovat poměr stran", [this] { A_GrfTranLockAspectExecute(); });
  tb->addSeparator();
  tb->addWidget(new QLabel(QString::fromUtf8(" Natočení"), tb));
  NewBox("RotationEdi", "Natočení", 1, 5, -1000, 1000, &TTBGrfTran::RotationEdiValueChange);
  tb->addWidget(new QLabel(QString::fromUtf8("°  "), tb));
  tb->addSeparator();
  tb->addWidget(new QLabel(QString::fromUtf8("Zkosení"), tb));
  NewBox("SkewEdi", "Zkosení", 1, 10, -NoLimit, NoLimit, &TTBGrfTran::SkewEdiValueChange);
  tb->addWidget(new QLabel(QStringLiteral("%  "), tb));
  tb->addSeparator();
  NewButton("A_GrfTranDrawObject", "Kreslit objekt", "Kreslit editovaný / tvořený objekt",
            [this] { A_GrfTranDrawObjectExecute(); });
  NewButton("ClearBtn", "Vymazat", "Vymazat všechny transformace", [] {
    if (Ref<IMapOMD> omd = ViewOMD(); omd && omd->ActiveMode() == omGrfTran) omd->Clear();
  });
  tb->addSeparator();
  NewButton("AcceptBtn", "Provést", "Provede připravenou transformaci na grafických objektech", [] {
    if (Ref<IMapOMD> omd = ViewOMD(); omd && omd->ActiveMode() == omGrfTran && omd->CanAccept()) omd->Accept();
  });
  NewButton("CancelBtn", "Zrušit", "Zrušit režim transformací", [] {
    if (Ref<IMapOMD> omd = ViewOMD(); omd && omd->ActiveMode() == omGrfTran) omd->ModeDeactivate(omGrfTran);
  });
}

void TTBGrfTran::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(QString::fromUtf8("Grafická transformace"));
  SetDockableTo(0x3u);
  SetCurrentDock(1);
  SetDockPlace(0, 2);
  SetImageIndex(56);
  SetDefaultVisible(false);
  SetDependentModes(ModeBit(omGrfTran));
  SetShrinkMode(tbsmWrap);
}

void TTBGrfTran::Bind(const std::string& ItemName, const std::string& ActionName, const char* Hint) {
  Ref<IMapActions> registry = MapActions();
  QAction* action = registry && !ActionName.empty() ? registry->Find(ActionName) : nullptr;
  if (!action) return;
  QAction* current = Item(ItemName);
  if (current == action) return;
  ToolBar()->insertAction(current, action);
  ToolBar()->removeAction(current);
  FBound[ItemName] = action;
  if (Hint)
    if (auto* b = qobject_cast<QToolButton*>(ToolBar()->widgetForAction(action))) b->setToolTip(QString::fromUtf8(Hint));
}

void TTBGrfTran::Activate() {
  Bind("DuplicateBtn", DbActionDef(dbaDuplicate).Name, nullptr);
  Bind("TranBtn", DbActionDef(dbaTran).Name, nullptr);
  Bind("AcceptBtn", "A_AcceptMode", "Provede připravenou transformaci na grafických objektech");
  Bind("CancelBtn", "A_CancelMode", "Zrušit režim transformací");
  Bind("ClearBtn", "A_ClearMode", "Vymazat všechny transformace");
}

QAction* TTBGrfTran::Item(const std::string& Name) const {
  if (auto it = FBound.find(Name); it != FBound.end()) return it->second;
  auto it = FOwn.find(Name);
  return it == FOwn.end() ? nullptr : it->second;
}

QDoubleSpinBox* TTBGrfTran::Box(const std::string& Name) const {
  auto it = FBoxes.find(Name);
  return it == FBoxes.end() ? nullptr : it->second;
}

Ref<IOMGrfTran> TTBGrfTran::Mode() const {
  Ref<IMapOMD> omd = ViewOMD();
  return omd ? QueryInterface<IOMGrfTran>(omd->GetRunningMode(omGrfTran)) : nullptr;
}

void TTBGrfTran::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  TUpdatedGuard guard(FUpdated);
  Ref<IMapOMD> omd = ViewOMD();
  const bool active = omd && omd->ActiveMode() == omGrfTran;
  Ref<IOMGrfTran> mode = Mode();
  for (const char* name : {"AcceptBtn", "CancelBtn", "ClearBtn"})
    EnableItem(ToolBar(), Item(name), FBound.count(name) > 0, active);
  QAction* move = Item("A_GrfTranMove");
  QAction* match = Item("A_GrfTranMatch");
  move->setEnabled(active);
  match->setEnabled(active);
  move->setChecked(active && mode && mode->GetMode() == gtMove);
  match->setChecked(active && mode && mode->GetMode() == gtMatch);
  // Ctrl+Space toggles between the two: it belongs to the one that is not shown pressed.
  move->setShortcut(QKeySequence());
  match->setShortcut(QKeySequence());
  if (match->isChecked()) move->setShortcut(QKeySequence(QStringLiteral("Ctrl+Space")));
  else if (move->isChecked()) match->setShortcut(QKeySequence(QStringLiteral("Ctrl+Space")));
  for (const char* name : {"A_GrfTranMirrorHorz", "A_GrfTranMirrorVert", "A_GrfTranLockAspect", "A_GrfTranDrawObject"})
    Item(name)->setEnabled(active);
  for (auto& [name, box] : FBoxes) box->setEnabled(active);
  if (mode) {
    const TMapCoordF o = mode->GetOrigin();
    Box("MoveYEdi")->setValue(o.Y);
    Box("MoveXEdi")->setValue(o.X);
    Box("WidthEdi")->setValue(mode->GetWidth());
    Box("ZoomYEdi")->setValue(mode->GetZoomY() * 100);
    Box("HeightEdi")->setValue(mode->GetHeight());
    Box("ZoomXEdi")->setValue(mode->GetZoomX() * 100);
    Box("RotationEdi")->setValue(mode->GetRotation() * 180 / std::numbers::pi);
    Box("SkewEdi")->setValue(mode->GetSkew() * 100);
    Item("A_GrfTranLockAspect")->setProperty("ImageIndex", mode->GetLockAspect() ? 279 : 280);
  } else {
    for (auto& [name, box] : FBoxes) box->setValue(0);
  }
  ShowDrawObject(Item("A_GrfTranDrawObject"));
}

void TTBGrfTran::Changed() {
  if (Ref<IViewGUI> gui = ViewGUIMgr()) gui->UpdateControls();
  UpdateControls();
}

void TTBGrfTran::MoveYEdiValueChange(double Value) {
  if (FUpdated) return;
  if (Ref<IOMGrfTran> m = Mode()) m->SetOrigin(TMapCoordF{Value, Box("MoveXEdi")->value()});
  Changed();
}

void TTBGrfTran::MoveXEdiValueChange(double Value) {
  if (FUpdated) return;
  if (Ref<IOMGrfTran> m = Mode()) m->SetOrigin(TMapCoordF{Box("MoveYEdi")->value(), Value});
  Changed();
}

void TTBGrfTran::WidthEdiValueChange(double Value) {
  if (FUpdated) return;
  if (Ref<IOMGrfTran> m = Mode()) m->SetWidth(std::fabs(Value) < 0.01 ? 0.01 : Value);
  Changed();
}

void TTBGrfTran::HeightEdiValueChange(double Value) {
  if (FUpdated) return;
  if (Ref<IOMGrfTran> m = Mode()) m->SetHeight(std::fabs(Value) < 0.01 ? 0.01 : Value);
  Changed();
}

void TTBGrfTran::ZoomYEdiValueChange(double Value) {
  if (FUpdated) return;
  if (Ref<IOMGrfTran> m = Mode()) m->SetZoomY(std::fabs(Value) < 0.1 ? 0.001 : Value / 100);
  Changed();
}

void TTBGrfTran::ZoomXEdiValueChange(double Value) {
  if (FUpdated) return;
  if (Ref<IOMGrfTran> m = Mode()) m->SetZoomX(std::fabs(Value) < 0.1 ? 0.001 : Value / 100);
  Changed();
}

void TTBGrfTran::RotationEdiValueChange(double Value) {
  if (FUpdated) return;
  if (Ref<IOMGrfTran> m = Mode()) m->SetRotation(Value * std::numbers::pi / 180);
  Changed();
}

void TTBGrfTran::SkewEdiValueChange(double Value) {
  if (FUpdated) return;
  if (Ref<IOMGrfTran> m = Mode()) m->SetSkew(Value / 100);
  Changed();
}

void TTBGrfTran::Switch(bool Duplicate) {
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd || !omd->ModesDeactivate(TranToolViewModes)) return;
  if (omd->ActiveMode() == omGrfTran) {
    omd->ModeDeactivate(omGrfTran);
    return;
  }
  if (Ref<ILayerGrfApp> layer = ActiveGrfLayer()) Duplicate ? layer->Duplicate() : layer->Transformation();
}

void TTBGrfTran::A_GrfTranExecute() { Switch(false); }

void TTBGrfTran::A_GrfDuplicateExecute() { Switch(true); }

void TTBGrfTran::A_GrfTranMoveExecute() {
  if (Ref<IOMGrfTran> m = Mode()) m->SetMode(gtMove);
  UpdateControls();
}

void TTBGrfTran::A_GrfTranMatchExecute() {
  if (Ref<IOMGrfTran> m = Mode()) m->SetMode(gtMatch);
  UpdateControls();
}

void TTBGrfTran::A_GrfTranLockAspectExecute() {
  if (Ref<IOMGrfTran> m = Mode()) m->SetLockAspect(!m->GetLockAspect());
  UpdateControls();
}

void TTBGrfTran::A_GrfTranMirrorHorzExecute() {
  if (Ref<IOMGrfTran> m = Mode()) m->MirrorHorz();
  UpdateControls();
}

void TTBGrfTran::A_GrfTranMirrorVertExecute() {
  if (Ref<IOMGrfTran> m = Mode()) m->MirrorVert();
  UpdateControls();
}

void TTBGrfTran::A_GrfTranDrawObjectExecute() {
  NextDrawObject();
  UpdateControls();
}

// --- the alignment toolbar ----------------------------------------------------------------------------

TTBGrfAlign::TTBGrfAlign(QWidget* Owner) : TMapGUIToolBar(Owner) {}

QAction* TTBGrfAlign::NewButton(const char* Name, const char* Caption, const char* Hint, std::function<void()> OnClick) {
  auto* a = new QAction(QString::fromUtf8(Caption), this);
  a->setObjectName(Name);
  a->setToolTip(QString::fromUtf8(Hint));
  a->setStatusTip(a->toolTip());
  a->setProperty("Category", QString::fromUtf8("Režimy\\Grafické zarovnání"));
  QObject::connect(a, &QAction::triggered, this, [OnClick = std::move(OnClick)] { OnClick(); });
  FOwn[Name] = a;
  TBActions.push_back(a);
  ToolBar()->addAction(a);
  return a;
}

void TTBGrfAlign::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  QToolBar* tb = ToolBar();
  QAction* align = NewButton("AlignBtn", "Zarovnání", "Režim zarovnání/rozmístění grafických objektů", [] {
    Ref<IMapOMD> omd = ViewOMD();
    if (omd && omd->GetIsRunning(omGrfAlign))
      omd->ModeDeactivate(omGrfAlign);
    else if (Ref<ILayerGrfApp> layer = ActiveGrfLayer())
      layer->Align();
  });
  align->setShortcut(QKeySequence(QStringLiteral("Ctrl+J")));
  tb->addSeparator();
  struct TOrder {
    const char* Name;
    const char* Caption;
    const char* Hint;
    bool Horz;
    int Value;
  };
  static const TOrder orders[] = {
      {"A_GrfAlignLeftEdges", "Zarovnat levé okraje", "Zarovlat levé okraje podle naposledy vybraného objektu", true,
       haAlignLeft},
      {"A_GrfAlignHorzCenters", "Zarovnat středy vodorovně",
       "Zarovnat středy objektů vodorovně podle naposledy vybraného objektu", true, haAlignCenter},
      {"A_GrfAlignRightEdges", "Zarovnat pravé okraje", "Zarovnat pravé okraje objektů podle naposledy vybraného objektu",
       true, haAlignRight},
      {"A_GrfArrangeLeftEdges", "Rozmístit levé okraje",
       "Rozmístit levé okraje objektů mezi prvním a posledním vybraným objektem", true, haArrangeLeft},
      {"A_GrfArrangeHorzCenters", "Rozmístit středy vodorovně",
       "Rozmístit středy objektů vodorovně mezi prvním a posledním vybraným objektem", true, haArrangeCenter},
      {"A_GrfArrangeRightEdges", "Rozmístit pravé okraje",
       "Rozmístit pravé okraje objektů mezi prvním a posledním vybraným objektem", true, haArrangeRight},
      {"A_GrfAlignTopEdges", "Zarovnat horní okraje", "Zarovnat horní okraje objektů podle  naposledy vybraného objektu",
       false, vaAlignTop},
      {"A_GrfAlignVertCenters", "Zarovnat středy svisle",
       "Zarovnat středy objektů svisle podle  naposledy vybraného objektu", false, vaAlignCenter},
      {"A_GrfAlignBottomEdges", "Zarovnat spodní okraje",
       "Zarovnat spodní okraje objektů podle  naposledy vybraného objektu", false, vaAlignBottom},
      {"A_GrfArrangeTopEdges", "Rozmístit horní okraje",
       "Rozmístit horní okraje objektů mezi prvním a posledním vybraným objektem", false, vaArrangeTop},
      {"A_GrfArrangeVertCenters", "Rozmístit středy svisle",
       "Rozmístit středy objektů svisle mezi prvním a posledním vybraným objektem", false, vaArrangeCenter},
      {"A_GrfArrangeBottomEdges", "Rozmístit spodní okraje",
       "Rozmístit spodní okraje objektů mezi prvním a posledním vybraným objektem", false, vaArrangeBottom},
  };
  for (const TOrder& o : orders) {
    if (std::string(o.Name) == "A_GrfAlignTopEdges") tb->addSeparator();
    FOrders[o.Name] = {o.Horz, o.Value};
    const bool horz = o.Horz;
    const int value = o.Value;
    NewButton(o.Name, o.Caption, o.Hint, [this, horz, value] {
      if (Ref<IOMGrfAlign> m = Mode())
        horz ? m->SetHorzAlign(static_cast<TGrfHorzAlign>(value)) : m->SetVertAlign(static_cast<TGrfVertAlign>(value));
      UpdateControls();
    })->setCheckable(true);
  }
  tb->addSeparator();
  NewButton("A_GrfAlignDrawObject", "Kreslit objekt", "Kreslit zarovnávané objekty", [this] {
    NextDrawObject();
    UpdateControls();
  });
  NewButton("ClearBtn", "Vymazat", "Vymazat všechny změny", [] {
    if (Ref<IMapOMD> omd = ViewOMD(); omd && omd->ActiveMode() == omGrfAlign) omd->Clear();
  });
  tb->addSeparator();
  NewButton("AcceptBtn", "Provést", "Provede připravené změny na grafických objektech", [] {
    if (Ref<IMapOMD> omd = ViewOMD(); omd && omd->ActiveMode() == omGrfAlign && omd->CanAccept()) omd->Accept();
  });
  NewButton("CancelBtn", "Zrušit", "Zrušit režim zarovnání / rozmístění", [] {
    if (Ref<IMapOMD> omd = ViewOMD(); omd && omd->ActiveMode() == omGrfAlign) omd->ModeDeactivate(omGrfAlign);
  });
}

void TTBGrfAlign::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(QString::fromUtf8("Zarovnání / rozmístění"));
  SetDockableTo(0x3u);
  SetCurrentDock(1);
  SetDockPlace(0, 2);
  SetImageIndex(56);
  SetDefaultVisible(false);
  SetDependentModes(ModeBit(omGrfAlign));
}

void TTBGrfAlign::Bind(const std::string& ItemName, const std::string& ActionName, const char* Hint) {
  Ref<IMapActions> registry = MapActions();
  QAction* action = registry && !ActionName.empty() ? registry->Find(ActionName) : nullptr;
  if (!action) return;
  QAction* current = Item(ItemName);
  if (current == action) return;
  ToolBar()->insertAction(current, action);
  ToolBar()->removeAction(current);
  FBound[ItemName] = action;
  if (Hint)
    if (auto* b = qobject_cast<QToolButton*>(ToolBar()->widgetForAction(action))) b->setToolTip(QString::fromUtf8(Hint));
}

void TTBGrfAlign::Activate() {
  Bind("AlignBtn", DbActionDef(dbaAlign).Name, nullptr);
  Bind("AcceptBtn", "A_AcceptMode", "Provede připravené změny na grafických objektech");
  Bind("CancelBtn", "A_CancelMode", "Zrušit režim zarovnání / rozmístění");
  Bind("ClearBtn", "A_ClearMode", "Vymazat všechny změny");
}

QAction* TTBGrfAlign::Item(const std::string& Name) const {
  if (auto it = FBound.find(Name); it != FBound.end()) return it->second;
  auto it = FOwn.find(Name);
  return it == FOwn.end() ? nullptr : it->second;
}

Ref<IOMGrfAlign> TTBGrfAlign::Mode() const {
  Ref<IMapOMD> omd = ViewOMD();
  return omd ? QueryInterface<IOMGrfAlign>(omd->GetRunningMode(omGrfAlign)) : nullptr;
}

void TTBGrfAlign::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  Ref<IMapOMD> omd = ViewOMD();
  const bool active = omd && omd->ActiveMode() == omGrfAlign;
  Ref<IOMGrfAlign> mode = Mode();
  for (const char* name : {"AcceptBtn", "CancelBtn", "ClearBtn"})
    EnableItem(ToolBar(), Item(name), FBound.count(name) > 0, active);
  for (const auto& [name, order] : FOrders) {
    QAction* a = Item(name);
    a->setEnabled(active);
    const int now = !mode ? -1 : order.first ? static_cast<int>(mode->GetHorzAlign()) : static_cast<int>(mode->GetVertAlign());
    a->setChecked(mode && now == order.second);
  }
  QAction* draw = Item("A_GrfAlignDrawObject");
  draw->setEnabled(active);
  ShowDrawObject(draw);
}

void RegisterTransformToolBars(TMapGUI& Gui) {
  Gui.RegisterToolBar(TTBGrfTran::StaticClassName, [](QWidget* o) { return new TTBGrfTran(o); });
  Gui.RegisterToolBar(TTBGrfAlign::StaticClassName, [](QWidget* o) { return new TTBGrfAlign(o); });
}

}  // namespace korvi
