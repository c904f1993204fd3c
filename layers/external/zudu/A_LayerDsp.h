#pragma once
// TLayerDspActions: the construction actions' commands in the main menu ("Nástroje\ZUDU") and the
// rights of the layer's commands, registered with the GUI manager when the layer is activated.

#include <QAction>

#include "shell/gui/MapGUI.h"
#include "ui/T_xForm.h"

namespace korvi {

class TLayerDsp;

class TLayerDspActions : public TMapActionModule {
public:
  static constexpr const char* StaticClassName = "TLayerDspActions";
  TLayerDspActions(QObject* Owner, TMapGUI* GUI, TLayerDsp* Layer);

  QAction* A_DspBrowser;

  void Activate() override;
  void UpdateActions() override;
  void RegisterRights(const Ref<IRightsReg>& Rights) override;
  void RefreshRights(const Ref<IRightsMgr>& Rights) override;

private:
  TMapGUI* FGUI;
  // Not held: the layer outlives the GUI's modules of its log-in.
  TLayerDsp* FLayer;
};

// Registers the action module with the GUI manager of the log-in being made (once per manager).
void RegisterDspActions(TLayerDsp& Layer);

}  // namespace korvi
