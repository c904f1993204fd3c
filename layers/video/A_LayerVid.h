#pragma once
// TLayerVidActions: the video passport's commands in the main menu ("Nástroje\Videopasport") and
// the rights of its lists and managers, registered with the GUI manager when the layer is
// activated: the managers' list, the active manager's lap list and, in "Vyhledat", the find of a
// lap with video.

#include <QAction>

#include "shell/gui/MapGUI.h"
#include "ui/T_xForm.h"

namespace korvi {

class TLayerVid;

inline constexpr const char* VidRightBrwView = "Tools\\Vid\\Brw\\View";
inline constexpr const char* VidRightBrwAdd = "Tools\\Vid\\Brw\\Add";
inline constexpr const char* VidRightBrwEdit = "Tools\\Vid\\Brw\\Edit";
inline constexpr const char* VidRightBrwDel = "Tools\\Vid\\Brw\\Del";
inline constexpr const char* VidRightLapVidFind = "Localization\\LapVidFind";

// The submenu's place in "Nástroje": last, past the files' commands (2e6 and after) and the road
// network's submenu (3e6), so that no command above it moves.
inline constexpr double VidToolsMenuPosition = 4e6;
inline constexpr double VidFindMenuPosition = 3e6 + 50;

class TLayerVidActions : public TMapActionModule {
public:
  static constexpr const char* StaticClassName = "TLayerVidActions";
  TLayerVidActions(QObject* Owner, TMapGUI* GUI, TLayerVid* Layer);

  QAction* A_LapVidBrw;
  QAction* A_LapVidMgr;
  QAction* A_LapVidFind;

  void Activate() override;
  void UpdateActions() override;
  void RegisterRights(const Ref<IRightsReg>& Rights) override;
  void RefreshRights(const Ref<IRightsMgr>& Rights) override;

  // "Správa videopasportu": the managers' list; the map and the display tree follow the active
  // manager the user may have chosen there.
  void A_LapVidMgrExecute();
  // "Úseky s videopasportem": the active manager's laps; from "Vyhledat" a chosen lap is shown
  // on the map.
  void A_LapVidBrwExecute();
  void A_LapVidFindExecute();

protected:
  // The managers' list (the tests answer it).
  virtual void ShowVideoMgr();

private:
  TMapGUI* FGUI;
  // Not held: the layer outlives the GUI's modules of its log-in.
  TLayerVid* FLayer;
};

// Registers the action module with the GUI manager of the log-in being made (once per manager).
void RegisterVidActions(TLayerVid& Layer);

}  // namespace korvi
