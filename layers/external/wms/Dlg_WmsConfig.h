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
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

class TLayerWMS;

constexpr const char* WmsConfigRight = "Tools\\WMS\\Config";

// What the dialog needs of the world around it: the capabilities fetch (the layer's HTTP client
// unless a test sets one), the three values the user enters when connecting a service, the XML
// file chosen for a service read from a file and the user's settings editor.
struct TWmsDialogHooks {
  std::function<TWmsFetch(ILayerWmsCfg& Cfg)> Fetcher;
  // Replaces the input dialog "Nová WMS" (URL, user, password); false: cancelled.
  std::function<bool(std::string& Url, std::string& UserName, std::string& Password)> AskService;
  // Replaces the open-file dialog of XML files; empty: cancelled.
  std::function<std::string()> AskXmlFile;
  // Replaces the configuration manager's editor of the active user opened at a page; true when
  // the user confirmed it.
  std::function<bool(const std::string& StartFrame)> EditSettings;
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
  // Picks one of the values of a column (4, 6, 7) of the focused service or of the service at
  // Service; false (nothing changed) when the column cannot be edited there or the value is not
  // one the service offers.
  bool ChooseValue(int Column, const std::string& Value);
  bool ChooseValue(int Service, int Column, const std::string& Value);
  // The values a cell of column 4, 6 or 7 is picked from; empty when the cell cannot be edited.
  std::vector<std::string> ColumnValues(int Service, int Column) const;
  // The value a cell of column 4, 6 or 7 holds (the identifier or MIME type).
  std::string ColumnValue(int Service, int Column) const;
  // The drawing of node levels can be switched for the service at Service.
  bool DrawNodeLevelEditable(int Service) const;
  // The diagnostic commands of the hidden buttons.
  void ShowCapabilitiesExecute();
  void GetCapabilitiesExecute();
  void AddCapabilitiesExecute();

  // The levels tree's height and both trees' columns, kept with the form's placement.
  void SaveLayout();
  void RestoreLayout();

  std::vector<TWmsServiceNode>& Nodes() { return FNodes; }
  int Focused() const { return FFocused; }
  void SetFocused(int Index);
  QTreeWidget* Services() const { return trvServices; }
  QTreeWidget* Levels() const { return trvLevels; }
  QPushButton* ConnectBtn() const { return FConnectBtn; }
  QPushButton* DisconnectBtn() const { return FDisconnectBtn; }
  QPushButton* OkBtn() const { return FOkBtn; }
  QPushButton* SettingsBtn() const { return FSettingsBtn; }
  QPushButton* ShowCapabilitiesBtn() const { return sbtShowCapabilities; }
  QPushButton* AddCapabilitiesBtn() const { return sbtAddCapabilities; }
  QPushButton* GetCapabilitiesBtn() const { return sbtGetCapabilities; }
  QSplitter* Splitter() const { return FSplit; }

  void done(int Result) override;

protected:
  void AfterShow() override;

private:
  void LevelChanged(QTreeWidgetItem* Item, int Column);
  void ServiceChanged(QTreeWidgetItem* Item, int Column);
  void ServiceDoubleClicked(QTreeWidgetItem* Item, int Column);
  void UpdateButtons();
  void FillServiceRow(QTreeWidgetItem* Item, const TWmsServiceNode& Node);
  // Sizes the columns to their captions and values; once the user's layout is laid over them,
  // only widens the columns whose values would be cut.
  void FitColumns(QTreeWidget* Tree);
  // Fetches a capabilities document as the dialog does when connecting a service.
  std::string FetchCapabilities(const std::string& Url, const std::string& UserName, const std::string& Password);
  // Shows the server's exception report when Document is one; true when it was.
  bool ShowServiceException(const std::string& Document);
  // Writes the document into "Capabilities.xml" of the temporary folder and shows it.
  void ShowCapabilities(const std::string& Document);
  bool AskService(std::string& Url, std::string& UserName, std::string& Password);

  Ref<TLayerWmsCfg> FCfg;
  std::vector<TWmsServiceNode> FNodes;
  int FFocused = -1;
  bool FNodeCopying = false;
  bool FKeepWidths = false;
  QSplitter* FSplit = nullptr;
  QTreeWidget* trvServices = nullptr;
  QTreeWidget* trvLevels = nullptr;
  QPushButton* FConnectBtn = nullptr;
  QPushButton* FDisconnectBtn = nullptr;
  QPushButton* FSettingsBtn = nullptr;
  QPushButton* FReportBtn = nullptr;
  QPushButton* FOkBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
  // Diagnostic commands, built hidden: never shown to the user.
  QPushButton* sbtShowCapabilities = nullptr;
  QPushButton* sbtAddCapabilities = nullptr;
  QPushButton* sbtGetCapabilities = nullptr;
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
