#pragma once
// The shell's own commands until the kernel's action module replaces them: log-out, program end,
// the map windows (new, tiled, cascaded, the list of open windows), the tool visibility and the
// about box. Each is placed in its top-level entry of the main menu at activation.

#include <functional>

#include "ui/T_xForm.h"

namespace korvi {

class TMapGUI;

class TShellActions : public TMapActionModule {
  Q_OBJECT
public:
  static constexpr const char* StaticClassName = "TShellActions";
  TShellActions(QObject* Owner, TMapGUI* GUI);

  void Activate() override;
  void UpdateActions() override;

  QAction* A_Logout;
  QAction* A_Exit;
  QAction* A_NewMapWindow;
  QAction* A_TileWindows;
  QAction* A_CascadeWindows;
  QAction* A_About;

  // What log-out and the about box run (start-up sets them).
  std::function<void()> OnLogout;
  std::function<void()> OnAbout;

private:
  TMapGUI* FGUI;
};

}  // namespace korvi
