#pragma once
// TTBAdrConnect ("Připojení adresy"): the toolbar of the address connect mode, shown while the
// mode runs. It shows the connected address (cadastral area, descriptive number, street and
// orientation number), offers the choice of an address from the address list, and carries the
// vector layer's connect command and the shell's clear, accept and cancel commands of the running
// mode.

#include <QAction>

#include "layers/grf/layer/Tb_ConnectBase.h"

class QLineEdit;

namespace korvi {

class TMapGUI;
class TOMAdrConnect;

class TTBAdrConnect : public TConnectToolBar {
public:
  static constexpr const char* StaticClassName = "TTBAdrConnect";
  explicit TTBAdrConnect(QWidget* Owner);
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  void Activate() override;
  void UpdateControls() override;

  void A_AdrSelectExecute();

  QAction* A_AdrSelect = nullptr;
  QAction* AdrConnectBtn = nullptr;
  QLineEdit* CadasterEdi = nullptr;
  QLineEdit* DescriptiveNumberEdi = nullptr;
  QLineEdit* StreetEdi = nullptr;
  QLineEdit* OrientationNumberEdi = nullptr;

protected:
  void DoOnCreate() override;

private:
  TOMAdrConnect* Mode() const;
};

void RegisterAdrConnectToolBar(TMapGUI& Gui);

}  // namespace korvi
