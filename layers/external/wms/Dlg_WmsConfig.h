#pragma once
// TfrmWmsConfig: the dialog "WMS", where the user connects and disconnects Web Map Services and
// chooses per service its reference system, map and information formats and which of its layers
// belong to the settings. On opening it reads every configured service's capabilities again and
// lays the stored settings over them; OK writes all services back into the layer's settings.
//
// TLayerWmsActions: the layer's action module, the command "WMS ..." in "Nástroje".

#include <QAction>

#include <functional>
#include <string>
#include <vector>

#include "layers/external/wms/R_WmsConfigModel.h"
#include "shell/gui/MapGUI.h"
#include "ui/T_xForm.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

class TLayerWMS;

constexpr const char* WmsConfigRight = "Tools\\WMS\\Config";

// What the dialog needs of the world around it: the capabilities fetch (the layer's HTTP client
// unless a test sets one) and the three values the user enters when connecting a service.
struct TWmsDialogHooks {
  std::function<TWmsFetch(ILayerWmsCfg& Cfg)> Fetcher;
  // Replaces the input dialog "Nová WMS" (URL, user, password); false: cancelled.
  std::function<bool(std::string& Url, std::string& UserName, std::string& Password)> AskService;
  std::function<void()> LayerDisplayChanged;
};
TWmsDialogHooks& WmsDialogHooks();

enum TWmsServiceColumn : int {
  scCaption, scDescription, scVersion, scUrl, scCRS, scMaxSize, scMapFormat, scInfoFormat, scDrawNodeLevel,
  scErrorCode, scErrorText, scColumnCount
};

class TfrmWmsConfig : public TxForm {
public:
  // Checks the right, shows the dialog over the settings; true after OK.
  static bool Execute(const Ref<TLayerWmsCfg>& Cfg);

  TfrmWmsConfig(QWidget* Owner, const Ref<TLayerWmsCfg>& Cfg);

  // Builds the nodes from the settings (fetching every service) and fills the trees.
  void BuildTrees();
  void FillServices();
  void FillLevels();
  void ConnectExecute();
  void DisconnectExecute();
  void SettingsExecute();
  void ReportExecute();
  // OK: asks about services without layers; true when the dialog may close (saved then).
  bool OkExecute();
  // Picks one of the values of a column (4, 6, 7) of the focused service; false when it has one.
  bool ChooseValue(int Column, const std::string& Value);

  std::vector<TWmsServiceNode>& Nodes() { return FNodes; }
  int Focused() const { return FFocused; }
  void SetFocused(int Index);
  QTreeWidget* Services() const { return trvServices; }
  QTreeWidget* Levels() const { return trvLevels; }
  QPushButton* ConnectBtn() const { return FConnectBtn; }
  QPushButton* DisconnectBtn() const { return FDisconnectBtn; }
  QPushButton* OkBtn() const { return FOkBtn; }

private:
  void LevelChanged(QTreeWidgetItem* Item, int Column);
  void ServiceChanged(QTreeWidgetItem* Item, int Column);
  void ServiceDoubleClicked(QTreeWidgetItem* Item, int Column);
  void UpdateButtons();

  Ref<TLayerWmsCfg> FCfg;
  std::vector<TWmsServiceNode> FNodes;
  int FFocused = -1;
  bool FNodeCopying = false;
  QTreeWidget* trvServices = nullptr;
  QTreeWidget* trvLevels = nullptr;
  QPushButton* FConnectBtn = nullptr;
  QPushButton* FDisconnectBtn = nullptr;
  QPushButton* FSettingsBtn = nullptr;
  QPushButton* FReportBtn = nullptr;
  QPushButton* FOkBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
};

class TLayerWmsActions : public TMapActionModule {
public:
  static constexpr const char* StaticClassName = "TLayerWmsActions";
  TLayerWmsActions(QObject* Owner, TMapGUI* GUI, const Ref<TLayerWMS>& Layer);

  QAction* actWmsConfig;

  void Activate() override;
  void UpdateActions() override;
  void RegisterRights(const Ref<IRightsReg>& Rights) override;
  void RefreshRights(const Ref<IRightsMgr>& Rights) override;
  void WmsConfigExecute();

private:
  TMapGUI* FGUI;
  // Not held: the layer outlives the GUI's modules of its log-in.
  TLayerWMS* FLayer;
};

// Registers the action module with the GUI manager of the log-in being made (once per manager).
void RegisterWmsActions(TLayerWMS& Layer);

}  // namespace korvi
