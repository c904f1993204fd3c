#pragma once
// TLayerRdnActions: the road network's commands in the main menu: the lists of roads, road laps
// and junctions at the end of "Nástroje" and their finding at the end of "Vyhledat", each under
// "Silniční síť", with the rights of the lists, the record dialogs and the documents. The road
// layer registers it with the GUI manager of the log-in being made.

#include <QAction>

#include "shell/gui/MapGUI.h"
#include "ui/T_xForm.h"

namespace korvi {

class TLayerRdnActions : public TMapActionModule {
public:
  static constexpr const char* StaticClassName = "TLayerRdnActions";
  TLayerRdnActions(QObject* Owner, TMapGUI* GUI);

  QAction* A_RdnFindRoad;
  QAction* A_RdnFindRoadLap;
  QAction* A_RdnFindJunction;
  QAction* A_RdnBrwRoad;
  QAction* A_RdnBrwRoadLap;
  QAction* A_RdnBrwJunction;
  QAction* A_RdnBrwDocuments;

  void Activate() override;
  void UpdateActions() override;
  void RegisterRights(const Ref<IRightsReg>& Rights) override;
  void RefreshRights(const Ref<IRightsMgr>& Rights) override;

private:
  TMapGUI* FGUI;
};

void RegisterRdnActions();

}  // namespace korvi
