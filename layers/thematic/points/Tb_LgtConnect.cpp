#include "layers/thematic/points/Tb_LgtConnect.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

#include "layers/thematic/points/O_LgtConnect.h"
#include "layers/thematic/points/S_LayerLgt.h"
#include "objects/I_ObjServices.h"
#include "shell/gui/MapGUI.h"
#include "ui/I_MapInterface.h"

namespace korvi {

namespace {


}  // namespace

TTBLgtConnect::TTBLgtConnect(QWidget* Owner) : TConnectToolBar(Owner, omLgtConnect, dbaLgtConnect) {}

void TTBLgtConnect::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  QToolBar* tb = ToolBar();
  auto own = [this](const char* Name, const char* Caption, const char* Hint, int Image) {
    return OwnItem(Name, Caption, Hint, Image);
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
  SetConnectProperties("Připojení světelného zařízení", 492);
}

void TTBLgtConnect::Activate() {
  LgtConnectBtn = Bind(LgtConnectBtn, "A_LgtConnect");
  BindModeCommands("Vymazat připojení k světelnému zařízení", "Potvrzení připojení k světelnému zařízení", "Zrušit režim připojení k světelnému zařízení");
}

TOMLgtConnect* TTBLgtConnect::Mode() const { return dynamic_cast<TOMLgtConnect*>(RunningMode().get()); }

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
  HideWithoutAction();
  const bool live = Live();
  TOMLgtConnect* mode = Mode();
  UpdateModeCommands(mode);
  A_LgtSelect->setEnabled(live);
  InventoryNumberEdi->setEnabled(live);
  InventoryNumberEdi->setText(mode ? QString::fromStdString(mode->InventoryNumber()) : QString());
}

void RegisterLgtConnectToolBar(TMapGUI& Gui) {
  Gui.RegisterToolBar(TTBLgtConnect::StaticClassName, [](QWidget* o) { return new TTBLgtConnect(o); });
}

}  // namespace korvi
