#include "modes/Tb_CutOut.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <cmath>
#include <functional>

#include "base/R_CoordText.h"
#include "base/R_GlobalFlags.h"
#include "base/R_Geom.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapProjection.h"
#include "modes/O_CutOut.h"
#include "modes/T_CutOut.h"
#include "rtl/SysUtils.h"
#include "ui/I_MapInterface.h"

namespace korvi {

namespace {

// Busy flag of a controlled long process.
constexpr std::uint8_t CutOutBusyFlag = 2;

struct TCutOutScaleItem {
  const char* Name;
  int Scale;
};
constexpr TCutOutScaleItem CutOutScales[] = {{"TBItem2", 20000}, {"TBItem3", 10000}, {"TBItem4", 5000},
                                             {"TBItem1", 2880},  {"TBItem5", 2000},  {"TBItem6", 1000},
                                             {"TBItem7", 500},   {"TBItem8", 200},   {"TBItem9", 100},
                                             {"TBItem10", 50}};

QString Q(const std::string& S) { return QString::fromStdString(S); }

// Enter in a custom box takes its text and goes no further: the list around the box would take
// the key for its first item, and the map's Enter would accept and end the mode.
class TCutOutEnterKeeper : public QObject {
public:
  TCutOutEnterKeeper(QLineEdit* Edit, std::function<void()> OnEnter) : QObject(Edit), FOnEnter(std::move(OnEnter)) {
    Edit->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() != QEvent::KeyPress && Event->type() != QEvent::ShortcutOverride) return false;
    const int key = static_cast<QKeyEvent*>(Event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    Event->accept();
    if (Event->type() == QEvent::KeyPress) FOnEnter();
    return true;
  }

private:
  std::function<void()> FOnEnter;
};

}  // namespace

TtbCutOut::TtbCutOut(QWidget* Owner) : TMapGUIToolBar(Owner) {}

QAction* TtbCutOut::NewAction(const char* Name, const char* Caption, const char* Hint, int Image) {
  auto* a = new QAction(QString::fromUtf8(Caption), this);
  a->setObjectName(Name);
  a->setToolTip(QString::fromUtf8(Hint));
  a->setStatusTip(QString::fromUtf8(Hint));
  a->setProperty("Category", QString::fromUtf8("Režimy\\Výřez"));
  if (Image >= 0) a->setProperty("ImageIndex", Image);
  FOwn[Name] = a;
  return a;
}

QLineEdit* TtbCutOut::NewEditItem(QMenu* Menu, const char* Name, const char* Hint) {
  auto* box = new QWidget(Menu);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(6, 2, 6, 2);
  row->addWidget(new QLabel(QString::fromUtf8("Vlastní"), box));
  auto* edit = new QLineEdit(QStringLiteral("0"), box);
  edit->setObjectName(Name);
  edit->setFixedWidth(80);
  edit->setToolTip(QString::fromUtf8(Hint));
  row->addWidget(edit);
  auto* item = new QWidgetAction(Menu);
  item->setObjectName(Name);
  item->setDefaultWidget(box);
  Menu->addAction(item);
  FOwn[Name] = item;
  return edit;
}

void TtbCutOut::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  QToolBar* tb = ToolBar();
  QAction* scale = NewAction("A_CutOutScale", "Měřítko výřezu", "Měřítko výřezu", 392);
  QAction* rotation = NewAction("A_CutOutRotation", "Natočení  výřezu", "Natočení  výřezu", 27);
  TBActions.push_back(scale);
  TBActions.push_back(rotation);

  FScaleMnu = new QMenu(tb);
  FScaleMnu->setObjectName("mnScale");
  for (const TCutOutScaleItem& s : CutOutScales) {
    QAction* item = FScaleMnu->addAction(Q("1:" + std::to_string(s.Scale)));
    item->setObjectName(s.Name);
    item->setData(s.Scale);
    item->setToolTip(QString::fromUtf8("Tisk mapy v měřítku"));
    item->setStatusTip(item->toolTip());
    FOwn[s.Name] = item;
    const double value = s.Scale;
    QObject::connect(item, &QAction::triggered, this, [this, value] { ScaleClick(value); });
  }
  FScaleEdit = NewEditItem(FScaleMnu, "TBEditItem1", "Tisk mapy v měřítku");
  new TCutOutEnterKeeper(FScaleEdit, [this] {
    ScaleAccept(FScaleEdit->text().toStdString());
    FScaleMnu->close();
  });
  scale->setMenu(FScaleMnu);

  FRotationMnu = new QMenu(tb);
  FRotationMnu->setObjectName("TBSubmenuItem1");
  for (int i = 0; i < 8; ++i) {
    const int degrees = i * 45;
    QAction* item = FRotationMnu->addAction(Q(std::to_string(degrees)) + QString::fromUtf8("°"));
    const std::string name = "R" + std::to_string(i);
    item->setObjectName(Q(name));
    item->setData(degrees);
    item->setToolTip(QString::fromUtf8("Natočit mapu pod úhlem ") + item->text());
    FOwn[name] = item;
    QObject::connect(item, &QAction::triggered, this, [this, degrees] { RotationClick(degrees); });
  }
  FRotationEdit = NewEditItem(FRotationMnu, "TBEditItem2", "Natočit mapu podle zadaného úhlu");
  new TCutOutEnterKeeper(FRotationEdit, [this] {
    RotationAcceptText(FRotationEdit->text().toStdString());
    FRotationMnu->close();
  });
  rotation->setMenu(FRotationMnu);

  tb->addAction(scale);
  tb->addAction(rotation);
  // The buttons open their lists at once: the buttons themselves do nothing.
  for (QAction* a : {scale, rotation})
    if (auto* button = qobject_cast<QToolButton*>(tb->widgetForAction(a))) button->setPopupMode(QToolButton::InstantPopup);
  tb->addSeparator();
  QAction* clear = NewAction("ClearBtn", "Nastavení tiskového výřezu podle pohledu",
                             "Nastavení tiskového výřezu podle pohledu", 39);
  QObject::connect(clear, &QAction::triggered, this, [] {
    if (Ref<IMapOMD> omd = ViewOMD(); omd && omd->ActiveMode() == omCutOut) omd->Clear();
  });
  tb->addAction(clear);
  tb->addSeparator();
  QAction* accept = NewAction("AcceptBtn", "Tisk", "Tisk", 1);
  QObject::connect(accept, &QAction::triggered, this, [] {
    if (Ref<IMapOMD> omd = ViewOMD(); omd && omd->ActiveMode() == omCutOut) omd->Accept();
  });
  tb->addAction(accept);
  QAction* cancel = NewAction("CancelBtn", "Zrušit", "Zrušit", -1);
  QObject::connect(cancel, &QAction::triggered, this, [] {
    if (Ref<IMapOMD> omd = ViewOMD(); omd && omd->ActiveMode() == omCutOut) omd->ModeDeactivate(omCutOut);
  });
  tb->addAction(cancel);
  for (QAction* a : {clear, accept, cancel}) TBActions.push_back(a);
}

void TtbCutOut::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(QString::fromUtf8("Mapový výřez"));
  // The top (1) and the bottom (2) edge only.
  SetDockableTo(0x3u);
  SetCurrentDock(1);
  SetDockPlace(0, 2);
  SetImageIndex(121);
  SetDefaultVisible(false);
  SetDependentModes(ModeBit(omCutOut));
}

void TtbCutOut::Bind(const std::string& ItemName, const std::string& ActionName, const char* Hint) {
  Ref<IMapActions> registry = MapActions();
  QAction* action = registry ? registry->Find(ActionName) : nullptr;
  if (!action) return;
  QAction* current = Action(ItemName);
  if (current != action) {
    ToolBar()->insertAction(current, action);
    ToolBar()->removeAction(current);
    FBound[ItemName] = action;
  }
  // The shared command keeps its own hint; the button says what it does here.
  if (QWidget* w = ToolBar()->widgetForAction(action)) w->setToolTip(QString::fromUtf8(Hint));
}

void TtbCutOut::Activate() {
  Bind("AcceptBtn", "A_AcceptMode", "Provést");
  Bind("CancelBtn", "A_CancelMode", "Zrušit");
  Bind("ClearBtn", "A_ClearMode", "Nastavení výřezu podle pohledu");
}

QAction* TtbCutOut::Action(const std::string& Name) const {
  if (auto it = FBound.find(Name); it != FBound.end()) return it->second;
  auto it = FOwn.find(Name);
  return it == FOwn.end() ? nullptr : it->second;
}

Ref<IOMCutOut> TtbCutOut::Mode() const {
  Ref<IMapOMD> omd = ViewOMD();
  return omd ? QueryInterface<IOMCutOut>(omd->GetRunningMode(omCutOut)) : nullptr;
}

void TtbCutOut::Beep() const {
  if (Ref<IMapViewMgrs> m = ViewMgrs())
    if (Ref<ISoundMgr> sound = m->Sound()) sound->Beep(btError);
}

void TtbCutOut::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  Ref<IMapOMD> omd = ViewOMD();
  IMapWindows* windows = ViewMapWindows();
  FollowMode(omd && omd->GetIsRunning(omCutOut));
  const bool base = windows && windows->Active() && !TestGlobalFlag(CutOutBusyFlag);
  const bool active = omd && omd->ActiveMode() == omCutOut;
  Ref<IOMCutOut> mode = Mode();
  for (const char* name : {"AcceptBtn", "CancelBtn", "ClearBtn"}) {
    QAction* a = Action(name);
    if (!a) continue;
    if (FBound.count(name)) {
      // The shared command stays as its owner keeps it; only this toolbar's button follows the mode.
      if (QWidget* w = ToolBar()->widgetForAction(a)) w->setEnabled(a->isEnabled() && active);
    } else {
      a->setEnabled(active);
    }
  }
  const bool editable = base && active && mode;
  const std::string scale = ScaleToText(mode ? mode->GetScale() : 500);
  QAction* s = Action("A_CutOutScale");
  s->setEnabled(editable);
  s->setText(Q(scale));
  s->setToolTip(QString::fromUtf8("Výřez v měřítku ") + Q(scale));
  const std::string angle =
      AngleToStr(AngleFormat(), 1, true, mode ? NormalizeAngle(static_cast<double>(mode->GetRotation())) : 0.0);
  QAction* r = Action("A_CutOutRotation");
  r->setEnabled(editable);
  r->setText(Q(angle));
  r->setToolTip(QString::fromUtf8("Natočit výřez o ") + Q(angle));
}

void TtbCutOut::ApplyAngleFormat(TMapAngleFormat, TMapAngleFormat NewFormat) {
  if (!FRotationMnu) return;
  for (int i = 0; i < 8; ++i)
    if (QAction* item = Action("R" + std::to_string(i))) {
      const std::string text = AngleToStr(NewFormat, 1, true, i * M_PI / 4);
      item->setText(Q(text));
      item->setToolTip(QString::fromUtf8("Natočit mapu o ") + Q(text));
    }
  Ref<IOMCutOut> mode = Mode();
  const double rotation = mode ? NormalizeAngle(static_cast<double>(mode->GetRotation())) : 0.0;
  FRotationText = Q(AngleToStr(NewFormat, CutOutAngleDecimals(NewFormat), false, rotation));
  FRotationEdit->setText(FRotationText);
}

void TtbCutOut::ScaleClick(double Scale) {
  if (Ref<IOMCutOut> mode = Mode()) mode->SetScale(Scale);
  UpdateControls();
}

void TtbCutOut::ScaleAccept(const std::string& Text) {
  Ref<IMapViewMgrs> mgrs = ViewMgrs();
  Ref<IViewControlMgr> view = mgrs ? mgrs->ViewControl() : nullptr;
  double scale = 0;
  if (!CutOutScaleValue(Text, view ? view->ZoomScaleRange() : TMapScaleRange{}, scale)) {
    Beep();
    FScaleEdit->setText(FScaleText);
    return;
  }
  FScaleText = Q(FloatToStr(scale));
  FScaleEdit->setText(FScaleText);
  if (Ref<IOMCutOut> mode = Mode()) mode->SetScale(scale);
  UpdateControls();
}

void TtbCutOut::RotationClick(int Degrees) {
  if (Ref<IOMCutOut> mode = Mode()) mode->SetRotation(static_cast<float>(Degrees * M_PI / 180));
  UpdateControls();
}

void TtbCutOut::RotationAcceptText(const std::string& Text) {
  double radians = 0;
  if (!CutOutAngleValue(Text, AngleFormat(), radians)) {
    Beep();
    FRotationEdit->setText(FRotationText);
    return;
  }
  FRotationText = Q(AngleToStr(AngleFormat(), CutOutAngleDecimals(AngleFormat()), false, radians));
  FRotationEdit->setText(FRotationText);
  if (Ref<IOMCutOut> mode = Mode()) mode->SetRotation(static_cast<float>(radians));
  UpdateControls();
}

}  // namespace korvi
