#pragma once
// TTBLgtConnect ("Připojení světelného zařízení"): the toolbar of the lighting connect mode, shown
// while the mode runs. It shows the connected device's inventory number, offers the choice of a
// device from the lighting list, and carries the vector layer's connect command and the shell's
// clear, accept and cancel commands of the running mode.

#include <QAction>

#include "layers/grf/layer/Tb_ConnectBase.h"

class QLineEdit;

namespace korvi {

class TMapGUI;
class TOMLgtConnect;

class TTBLgtConnect : public TConnectToolBar {
public:
  static constexpr const char* StaticClassName = "TTBLgtConnect";
  explicit TTBLgtConnect(QWidget* Owner);
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  void Activate() override;
  void UpdateControls() override;

  void A_LgtSelectExecute();

  QAction* A_LgtSelect = nullptr;
  QAction* LgtConnectBtn = nullptr;
  QLineEdit* InventoryNumberEdi = nullptr;

protected:
  void DoOnCreate() override;

private:
  TOMLgtConnect* Mode() const;
};

void RegisterLgtConnectToolBar(TMapGUI& Gui);

}  // namespace korvi
