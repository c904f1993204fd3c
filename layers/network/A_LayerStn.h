#pragma once
// TLayerStnActions: the street network's commands in the main menu: the lists of streets, laps
// and crossings under "Seznamy\Uliční síť" and their finding under "Vyhledat\Uliční síť", with
// the rights of the register's commands; after the lists there, the code books of the laps'
// decisions and final approvals, which the lap dialog's decision lists choose from. The street layer registers it with the GUI manager when
// it is activated.

#include <QAction>

#include "shell/gui/MapGUI.h"
#include "ui/T_xForm.h"

namespace korvi {

class TLayerStnActions : public TMapActionModule {
public:
  static constexpr const char* StaticClassName = "TLayerStnActions";
  TLayerStnActions(QObject* Owner, TMapGUI* GUI);

  QAction* A_StnFindStreet;
  QAction* A_StnBrwStreet;
  QAction* A_StnFindLap;
  QAction* A_StnBrwLap;
  QAction* A_StnFindCrossing;
  QAction* A_StnBrwCrossing;
  QAction* A_StnBrwDocuments;
  QAction* A_StnBrwDecrees;
  QAction* A_StnBrwApprovals;
  QAction* A_SelectByStreet;
  QAction* A_SelectByLap;
  QAction* A_SelectByCrossing;

  void Activate() override;
  void UpdateActions() override;
  void RegisterRights(const Ref<IRightsReg>& Rights) override;
  void RefreshRights(const Ref<IRightsMgr>& Rights) override;

private:
  TMapGUI* FGUI;
};

// Registers the action module with the GUI manager of the log-in being made (once per manager).
void RegisterStnActions();

}  // namespace korvi
