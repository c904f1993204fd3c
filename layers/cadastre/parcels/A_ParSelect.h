#pragma once
// TParSelectActions: the parcel layer's commands of finding and selecting parcels in the main
// menu: a parcel found by its number at the end of "Vyhledat", and the parcel selection (stored
// selections loaded and stored, the selected parcels shown or the selection cleared) in a submenu
// of its own at the end of "Výběr". The parcel layer registers it while it reads its settings.

#include <QAction>

#include "shell/gui/MapGUI.h"
#include "ui/T_xForm.h"

namespace korvi {

class TParSelectActions : public TMapActionModule {
public:
  static constexpr const char* StaticClassName = "TParSelectActions";
  TParSelectActions(QObject* Owner, TMapGUI* GUI);

  QAction* A_ParFindNumber;
  QAction* A_LoadSelePlot;
  QAction* A_SaveSelePlot;
  QAction* A_SaveSelePlotGrf;
  QAction* A_ShowSelected;
  QAction* A_ClearSelectPar;

  void Activate() override;
  void UpdateActions() override;
  void RegisterRights(const Ref<IRightsReg>& Rights) override;
  void RefreshRights(const Ref<IRightsMgr>& Rights) override;

private:
  TMapGUI* FGUI;
};

void RegisterParSelectActions();

}  // namespace korvi
