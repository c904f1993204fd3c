#pragma once
// TTbRdnConnect ("Připojení úseku silniční sítě"): the toolbar of the road connection mode, shown
// while the mode runs. It shows the chosen road lap (its two junctions) or junction and the road's
// number, offers the choice from the network's lists, clears and accepts the connection, and
// carries the vector layer's road connect command.

#include <QAction>

#include "layers/grf/layer/Tb_ConnectBase.h"

class QLineEdit;

namespace korvi {

class TMapGUI;
class TOmRdnConnect;

class TTbRdnConnect : public TConnectToolBar {
public:
  static constexpr const char* StaticClassName = "TTbRdnConnect";
  explicit TTbRdnConnect(QWidget* Owner);
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  void Activate() override;
  void UpdateControls() override;

  void A_RoadLapSelectExecute();
  void A_RoadCrossSelectExecute();
  void A_RoadLapAcceptExecute();
  void A_RoadLapClearExecute();

  QAction* RdnConnectBtn = nullptr;
  QAction* UsekLab = nullptr;
  QAction* CrossLab = nullptr;
  QLineEdit* LapNumber1Edi = nullptr;
  QAction* DotLab = nullptr;
  QLineEdit* LapNumber2Edi = nullptr;
  QAction* LapNumber2Item = nullptr;
  QLineEdit* LapNameEdi = nullptr;
  QAction* FindBtn = nullptr;
  QAction* A_RoadLapSelect = nullptr;
  QAction* A_RoadCrossSelect = nullptr;
  QAction* A_RoadLapClear = nullptr;
  QAction* A_RoadLapAccept = nullptr;

protected:
  void DoOnCreate() override;

private:
  // The running road connection mode, or none.
  TOmRdnConnect* Mode() const;
};

void RegisterRdnConnectToolBar(TMapGUI& Gui);

}  // namespace korvi
