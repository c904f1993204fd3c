#pragma once
// TPEActions: the asset register in the main menu: its code lists and the history overview under
// "Seznamy \ Majetková evidence", the batch settings under "Nástroje \ Majetková evidence", with
// its five rights; and the two object actions that show or edit an object's history. What the
// module opens in the map (the work file, the selection, the running modes) it takes as hooks;
// a command whose hook is not set stays hidden.

#include <cstdint>
#include <functional>
#include <string>

#include <QAction>

#include "base/T_Common.h"
#include "economics/S_PECodeFile.h"
#include "economics/S_PEHistoryFile.h"
#include "mapview/I_OperatingMode.h"
#include "ui/T_xForm.h"

namespace korvi {

class TMapGUI;

struct TPEActionHooks {
  // The vector layer has an active file.
  std::function<bool()> IsActiveFile;
  // The operating modes running now.
  std::function<TOperatingModeTypes()> RunningModes;
  // The number of objects of the map's selection.
  std::function<int()> SelectCount;
  // The first object of the layer's work set with its file (false: none).
  std::function<bool(TGrfIdt& Idt, TPEWorkFile& File)> WorkFirst;
  // Whether the object action may start now; false with the explanation.
  std::function<bool(int Action, std::string& Why)> AcceptAction;
  // The application module's switch on the server (module 8).
  std::function<bool()> ModuleEnabled;
};
TPEActionHooks& PEActionHooks();
// The map's selection count (0 without the hook).
int PEActionSelectCount();

// The modes during which the batch commands stay disabled.
TOperatingModeTypes PEBatchBlockingModes();

class TPEActions : public TMapActionModule {
public:
  static constexpr const char* StaticClassName = "TPEActions";
  // The object actions of the vector layer's application interface that belong here.
  static constexpr int dbaShowPE = 51;
  static constexpr int dbaEditPE = 52;

  TPEActions(QObject* Owner, TMapGUI* GUI);

  QAction* A_PECodeFile[7];
  QAction* A_PECodeFileTD;
  QAction* A_PECodeFileTransfer;
  QAction* A_PEHistory;
  QAction* A_SettingPE_Prijem;
  QAction* A_SettingPE_Vydej;
  QAction* A_SettingPE_ZmenaCeny;
  QAction* A_SettingPE_TechZh;
  // The installation's values of the outside records system.
  QAction* A_PEDeployment;

  void Activate() override;
  void UpdateActions() override;
  void RegisterRights(const Ref<IRightsReg>& Rights) override;
  void RefreshRights(const Ref<IRightsMgr>& Rights) override;

  // The object actions: 51 shows, 52 edits the history of the work set's first object; nothing
  // while the asset-register module is off.
  static void ActionExecute(int Action);
  static void ShowPEExecute();
  static void EditPEExecute();

  void CodeListClick(int Tag);
  void CodeBookClick(const char* Name, const char* Caption);
  void HistoryClick();
  void BatchClick(int PEType);
  void DeploymentClick();

protected:
  virtual bool HasRight(const std::string& KeyPath);
  virtual void Warn(const std::string& Text);

private:
  TMapGUI* FGUI;
};

// Registers the module with the GUI manager of the log-in being made (once).
void RegisterPEActions();

}  // namespace korvi
