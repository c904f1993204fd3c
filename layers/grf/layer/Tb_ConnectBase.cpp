#include "layers/grf/layer/Tb_ConnectBase.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "base/R_GlobalFlags.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "objects/I_ObjServices.h"
#include "ui/I_MapInterface.h"

namespace korvi {

namespace {

// The process control's run flag: a long operation is running.
constexpr std::uint8_t ConnectBusyFlag = 2;

}  // namespace

TConnectToolBar::TConnectToolBar(QWidget* Owner, TOperatingModeType Mode, TDBAction Action)
    : TMapGUIToolBar(Owner), FMode(Mode), FAction(Action) {}

QAction* TConnectToolBar::OwnItem(const char* Name, const char* Caption, const char* Hint, int Image) {
  auto* a = new QAction(QString::fromUtf8(Caption), this);
  a->setObjectName(Name);
  a->setToolTip(QString::fromUtf8(Hint));
  a->setStatusTip(QString::fromUtf8(Hint));
  a->setProperty("ImageIndex", Image);
  a->setEnabled(false);
  return a;
}

QAction* TConnectToolBar::AddToolLabel(const char* Name, const char* Text, bool Bold) {
  auto* l = new QLabel(QString::fromUtf8(Text), ToolBar());
  l->setObjectName(Name);
  if (Bold) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }
  return ToolBar()->addWidget(l);
}

QLineEdit* TConnectToolBar::ReadOnlyEdit(const char* Name, int Width) {
  auto* e = new QLineEdit(ToolBar());
  e->setObjectName(Name);
  e->setReadOnly(true);
  e->setFixedWidth(Width);
  return e;
}

QAction* TConnectToolBar::ToolAction(const char* Name, const char* Caption, const char* Hint, const char* Category) {
  auto* a = new QAction(QString::fromUtf8(Caption), this);
  a->setObjectName(Name);
  a->setToolTip(QString::fromUtf8(Hint));
  a->setStatusTip(QString::fromUtf8(Hint));
  a->setProperty("Category", QString::fromUtf8(Category));
  TBActions.push_back(a);
  return a;
}

QAction* TConnectToolBar::AddFindMenu(std::initializer_list<QAction*> Items) {
  auto* menu = new QMenu(ToolBar());
  for (QAction* a : Items) menu->addAction(a);
  auto* find = new QAction(QString::fromUtf8("Vyhledat"), this);
  find->setObjectName("FindBtn");
  find->setProperty("ImageIndex", 150);
  find->setMenu(menu);
  ToolBar()->addAction(find);
  if (auto* button = qobject_cast<QToolButton*>(ToolBar()->widgetForAction(find)))
    button->setPopupMode(QToolButton::InstantPopup);
  return find;
}

QAction* TConnectToolBar::Bind(QAction* Own, const char* Name) {
  Ref<IMapActions> actions = MapActions();
  QAction* command = actions ? actions->Find(Name) : nullptr;
  if (!Own || !command || command == Own) return Own;
  ToolBar()->insertAction(Own, command);
  ToolBar()->removeAction(Own);
  return command;
}

void TConnectToolBar::BindModeCommands(const char* ClearHint, const char* AcceptHint, const char* CancelHint) {
  const struct {
    QAction*& Item;
    const char* Command;
    const char* Hint;
  } items[] = {{ClearBtn, "A_ClearMode", ClearHint}, {AcceptBtn, "A_AcceptMode", AcceptHint}, {CancelBtn, "A_CancelMode", CancelHint}};
  for (const auto& i : items) {
    if (!i.Item) continue;
    i.Item = Bind(i.Item, i.Command);
    if (i.Hint) i.Item->setToolTip(QString::fromUtf8(i.Hint));
  }
}

void TConnectToolBar::SetConnectProperties(const char* Caption, int Image) {
  ToolBar()->setWindowTitle(QString::fromUtf8(Caption));
  SetCurrentDock(1);
  SetDockableTo(1u | 2u);
  SetDockPlace(3, 0);
  SetImageIndex(Image);
  SetDefaultVisible(false);
  SetDependentModes(ModeBit(FMode));
}

void TConnectToolBar::HideWithoutAction() {
  Ref<ILayerGRF> grf = ObjLayerGrf();
  Ref<IGrfAppInterfaceEx> app = grf ? QueryInterface<IGrfAppInterfaceEx>(grf->App()) : nullptr;
  if (!app || !app->ActionExists(FAction)) ToolBar()->setVisible(false);
}

bool TConnectToolBar::ModeActive() const {
  Ref<IMapOMD> omd = ViewOMD();
  return omd && omd->ActiveMode() == FMode;
}

bool TConnectToolBar::Live() const { return ModeActive() && !TestGlobalFlag(ConnectBusyFlag); }

Ref<IOperatingMode> TConnectToolBar::RunningMode() const {
  Ref<IMapOMD> omd = ViewOMD();
  return omd ? omd->GetRunningMode(FMode) : nullptr;
}

void TConnectToolBar::UpdateModeCommands(IOperatingMode* Mode) {
  const bool active = ModeActive();
  if (AcceptBtn && AcceptBtn->objectName() == "AcceptBtn") AcceptBtn->setEnabled(active && Mode && Mode->CanAccept());
  if (ClearBtn && ClearBtn->objectName() == "ClearBtn") ClearBtn->setEnabled(active && Mode && Mode->CanClear());
  if (CancelBtn && CancelBtn->objectName() == "CancelBtn") CancelBtn->setEnabled(active);
}

}  // namespace korvi
