#pragma once
// TTbStnConnect ("Připojení úseku uliční sítě"): the toolbar of the street connection mode,
// shown while the mode runs. It shows the chosen lap (its two crossings) or crossing, the street's
// name and the element's global identifier, offers the choice of a lap or crossing from the
// network's lists, and carries the vector layer's connect command and the shell's clear, accept
// and cancel commands of the running mode.

#include <QAction>

#include "layers/grf/layer/Tb_ConnectBase.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace korvi {

class TMapGUI;
class TOmStnConnect;

class TTbStnConnect : public TConnectToolBar {
public:
  static constexpr const char* StaticClassName = "TTbStnConnect";
  explicit TTbStnConnect(QWidget* Owner);
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  void Activate() override;
  void UpdateControls() override;

  void A_StreetLapSelectExecute();
  void A_StreetCrossSelectExecute();

  QAction* StnConnectBtn = nullptr;
  QAction* UsekLab = nullptr;
  QAction* CrossLab = nullptr;
  QLineEdit* Crossing1Edi = nullptr;
  QAction* DotLab = nullptr;
  QLineEdit* Crossing2Edi = nullptr;
  QAction* Crossing2Item = nullptr;
  QLineEdit* LapNameEdi = nullptr;
  QAction* GIDLab = nullptr;
  QLineEdit* GidEdi = nullptr;
  QAction* GidItem = nullptr;
  QAction* FindBtn = nullptr;
  QAction* A_StreetLapSelect = nullptr;
  QAction* A_StreetCrossSelect = nullptr;

protected:
  void DoOnCreate() override;

private:
  // The running street connection mode, or none.
  TOmStnConnect* Mode() const;
  // The connection whose data could not be read was logged: once, until another one is shown.
  bool FLoggedBadData = false;
};

void RegisterStnConnectToolBar(TMapGUI& Gui);

}  // namespace korvi
