#pragma once
// TLayerDspActions: the construction actions' commands in the main menu ("Nástroje\ZUDU") and the
// rights of the layer's commands, registered with the GUI manager when the layer is activated.

#include <QAction>

#include <cstdint>
#include <string>

#include "shell/gui/MapGUI.h"
#include "ui/T_xForm.h"

namespace korvi {

class IGrfObject;
class TLayerDsp;

class TLayerDspActions : public TMapActionModule {
public:
  static constexpr const char* StaticClassName = "TLayerDspActions";
  TLayerDspActions(QObject* Owner, TMapGUI* GUI, TLayerDsp* Layer);

  QAction* A_DspBrowser;
  QAction* A_DspLevels;
  QAction* A_DspFind;

  void Activate() override;
  void UpdateActions() override;
  void RegisterRights(const Ref<IRightsReg>& Rights) override;
  void RefreshRights(const Ref<IRightsMgr>& Rights) override;

  // "Akce ZUDU ...": an action picked in the list's select mode is shown in the map.
  void FindExecute();

protected:
  // The pick, the drawing's show in the map and the message (the tests answer them).
  virtual bool SelectAction(std::int32_t& Action);
  virtual void LocalizeAction(const std::string& Caption, const Ref<IGrfObject>& Group);
  virtual void ShowInfo(const std::string& Text);

private:
  TMapGUI* FGUI;
  // Not held: the layer outlives the GUI's modules of its log-in.
  TLayerDsp* FLayer;
};

// Registers the action module with the GUI manager of the log-in being made (once per manager).
void RegisterDspActions(TLayerDsp& Layer);

}  // namespace korvi
