#pragma once
// The tool window of process control ("Průběh kreslení"): the running layer and its count with a
// running progress bar, or the last run's title and time; the commands to show the timing table
// and to abort the run (Esc).

#include "mapview/MapGUIToolWindow.h"
#include "shell/managers/M_ProcessControl.h"

class QLabel;
class QProgressBar;
class QToolBar;

namespace korvi {

class TTwProcessControl : public TMapToolWindow {
public:
  TTwProcessControl(QMainWindow* Owner, Ref<TProcessControlMgr> Manager);
  const char* ClassName() const override { return "TTwProcessControl"; }

  void SetProperties() override;
  void UpdateControls() override;
  void RefreshCfg() override;

  QLabel* Text() const { return FText; }
  QProgressBar* Progress() const { return FProgress; }
  QAction* A_ProcessInfo() const { return FInfo; }
  QAction* A_ProcessAbort() const { return FAbort; }

protected:
  void DoOnCreate() override;

private:
  Ref<TProcessControlMgr> FManager;
  QLabel* FText = nullptr;
  QProgressBar* FProgress = nullptr;
  QToolBar* FTools = nullptr;
  QAction* FInfo = nullptr;
  QAction* FAbort = nullptr;
};

// Connects the manager's display updates to the tool window (then the pending messages).
void ConnectProcessControlWindow(TProcessControlMgr& Manager, TTwProcessControl* Window);

}  // namespace korvi
