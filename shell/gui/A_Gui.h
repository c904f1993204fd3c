#pragma once
// The shell's settings commands: the editor of the user's own toolbars, the editor of the
// keyboard shortcuts and the street-view key. They sit at the end of the settings menu, show
// for users with the right to edit each, and stay disabled while a controlled process runs.

#include <functional>

#include "ui/T_xForm.h"

namespace korvi {

class TMapGUI;

class TGuiActions : public TMapActionModule {
  Q_OBJECT
public:
  static constexpr const char* StaticClassName = "TGuiActions";
  TGuiActions(QObject* Owner, TMapGUI* GUI);

  void Activate() override;
  void UpdateActions() override;
  void RegisterRights(const Ref<IRightsReg>& Rights) override;
  void RefreshRights(const Ref<IRightsMgr>& Rights) override;

  QAction* A_CustomToolBarsEdit;
  QAction* A_ShortCuts;
  QAction* actStreetViewApiKey;

  // Whether the street-view key may be set (its application module is enabled and the user is an
  // administrator), whether the street-view mode runs, and its dialog: the street-view part
  // supplies them; until it does the command stays hidden.
  std::function<bool()> StreetViewAllowed;
  std::function<bool()> StreetViewRunning;
  std::function<void()> OnStreetViewApiKey;

private:
  TMapGUI* FGUI;
};

}  // namespace korvi
