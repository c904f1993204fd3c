#include "layers/thematic/points/Tb_LgtConnect.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

#include "base/R_GlobalFlags.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "layers/thematic/points/O_LgtConnect.h"
#include "layers/thematic/points/S_LayerLgt.h"
#include "objects/I_ObjServices.h"
#include "shell/gui/MapGUI.h"
#include "ui/I_MapInterface.h"

namespace korvi {

namespace {

// The process control's run flag: a long operation is running.
constexpr std::uint8_t LgtConnectBusyFlag = 2;

}  // namespace

TTBLgtConnect::TTBLgtConnect(QWidget* Owner) : TMapGUIToolBar(Owner) {}

void TTBLgtConnect::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  QToolBar* tb = ToolBar();
  auto own = [this](const char* Name, const char* Caption, const char* Hint, int Image) {
    auto* a = new QAction(QString::fromUtf8(Caption), this);
    a->setObjectName(Name);
    a->setToolTip(QString::fromUtf8(Hint));
    a->setStatusTip(QString::fromUtf8(Hint));
    a->setProperty("ImageIndex", Image);
    // Until the shell's command is bound, the item does nothing.
    a->setEnabled(false);
    return a;
  };
  A_LgtSelect = new QAction(QString::fromUtf8("Vyhledat zařízení"), this);
  A_LgtSelect->setObjectName("A_LgtSelect");
  A_LgtSelect->setToolTip(QString::fromUtf8("Vyhledat světelné zařízení"));
  A_LgtSelect->setStatusTip(A_LgtSelect->toolTip());
  A_LgtSelect->setProperty("Category", QString::fromUtf8("Režimy\\Připojení světelného zařízení"));
  A_LgtSelect->setProperty("ImageIndex", 150);
  TBActions.push_back(A_LgtSelect);
  QObject::connect(A_LgtSelect, &QAction::triggered, this, [this] { A_LgtSelectExecute(); });

  LgtConnectBtn = own("LgtConnectBtn", "Změna připojení", "Připojit k jinému světelnému zařízení", 152);
  tb->addAction(LgtConnectBtn);
  auto* label = new QLabel(QString::fromUtf8("  Inv. č."), tb);
  label->setObjectName("TBXLabelItem3");
  tb->addWidget(label);
  InventoryNumberEdi = new QLineEdit(tb);
  InventoryNumberEdi->setObjectName("InventoryNumberEdi");
  InventoryNumberEdi->setReadOnly(true);
  InventoryNumberEdi->setFixedWidth(120);
  InventoryNumberEdi->setToolTip(QString::fromUtf8("Inventářní číslo světelného zařízení"));
  tb->addWidget(InventoryNumberEdi);
  tb->addSeparator();
  tb->addAction(A_LgtSelect);
  ClearBtn = own("ClearBtn", "Vymazat", "Vymazat připojení k světelnému zařízení", 39);
  tb->addAction(ClearBtn);
  tb->addSeparator();
  AcceptBtn = own("AcceptBtn", "Potvrdit", "Potvrzení připojení k světelnému zařízení", 1);
  tb->addAction(AcceptBtn);
  CancelBtn = own("CancelBtn", "Přerušit", "Zrušit režim připojení k světelnému zařízení", 2);
  tb->addAction(CancelBtn);
}

void TTBLgtConnect::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(QString::fromUtf8("Připojení světelného zařízení"));
  SetCurrentDock(1);
  SetDockableTo(1u | 2u);
  SetDockPlace(3, 0);
  SetImageIndex(492);
  SetDefaultVisible(false);
  SetDependentModes(ModeBit(omLgtConnect));
}

QAction* TTBLgtConnect::Bind(QAction* Own, const char* Name) {
  Ref<IMapActions> actions = MapActions();
  QAction* command = actions ? actions->Find(Name) : nullptr;
  if (!command || command == Own) return Own;
  ToolBar()->insertAction(Own, command);
  ToolBar()->removeAction(Own);
  return command;
}

void TTBLgtConnect::Activate() {
  LgtConnectBtn = Bind(LgtConnectBtn, "A_LgtConnect");
  AcceptBtn = Bind(AcceptBtn, "A_AcceptMode");
  CancelBtn = Bind(CancelBtn, "A_CancelMode");
  ClearBtn = Bind(ClearBtn, "A_ClearMode");
  // The shell's commands speak of modes in general; here they are about the device.
  AcceptBtn->setToolTip(QString::fromUtf8("Potvrzení připojení k světelnému zařízení"));
  CancelBtn->setToolTip(QString::fromUtf8("Zrušit režim připojení k světelnému zařízení"));
  ClearBtn->setToolTip(QString::fromUtf8("Vymazat připojení k světelnému zařízení"));
}

TOMLgtConnect* TTBLgtConnect::Mode() const {
  Ref<IMapOMD> omd = ViewOMD();
  Ref<IOperatingMode> mode = omd ? omd->GetRunningMode(omLgtConnect) : nullptr;
  return dynamic_cast<TOMLgtConnect*>(mode.get());
}

void TTBLgtConnect::A_LgtSelectExecute() {
  TOMLgtConnect* mode = Mode();
  TLayerLgt* layer = LgtLayerOfMap();
  if (!mode || !layer) return;
  Ref<IOperatingMode> keep(mode);
  std::string number = mode->InventoryNumber();
  if (layer->Select(number, 0)) mode->SetInventoryNumber(number);
  UpdateControls();
}

void TTBLgtConnect::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  QToolBar* tb = ToolBar();
  Ref<ILayerGRF> grf = ObjLayerGrf();
  Ref<IGrfAppInterfaceEx> app = grf ? QueryInterface<IGrfAppInterfaceEx>(grf->App()) : nullptr;
  if (!app || !app->ActionExists(dbaLgtConnect)) tb->setVisible(false);
  Ref<IMapOMD> omd = ViewOMD();
  const bool active = omd && omd->ActiveMode() == omLgtConnect;
  const bool live = active && !TestGlobalFlag(LgtConnectBusyFlag);
  TOMLgtConnect* mode = Mode();
  if (AcceptBtn && AcceptBtn->objectName() == "AcceptBtn") AcceptBtn->setEnabled(active && mode && mode->CanAccept());
  if (ClearBtn && ClearBtn->objectName() == "ClearBtn") ClearBtn->setEnabled(active && mode && mode->CanClear());
  if (CancelBtn && CancelBtn->objectName() == "CancelBtn") CancelBtn->setEnabled(active);
  A_LgtSelect->setEnabled(live);
  InventoryNumberEdi->setEnabled(live);
  InventoryNumberEdi->setText(mode ? QString::fromStdString(mode->InventoryNumber()) : QString());
}

void RegisterLgtConnectToolBar(TMapGUI& Gui) {
  Gui.RegisterToolBar(TTBLgtConnect::StaticClassName, [](QWidget* o) { return new TTBLgtConnect(o); });
}

}  // namespace korvi
