#pragma once
// TLayerPlotActions: the parcel layer's commands in the main menu. Under "Nástroje" it puts the
// submenu "Parcely" with the lists of the cadastre register (parcels, entitled subjects, title
// deeds, and documents with legal relations of parcels, buildings and units) and the account of
// the cadastre office's person-data service, guarded by their
// rights and by application module 6 (the cadastre register). The parcel layer registers it with
// the GUI manager of the log-in being made.

#include <QAction>

#include "shell/gui/MapGUI.h"
#include "ui/T_xForm.h"

namespace korvi {

class TLayerPlotActions : public TMapActionModule {
public:
  static constexpr const char* StaticClassName = "LayerPlotActions";
  TLayerPlotActions(QObject* Owner, TMapGUI* GUI);

  QAction* A_PlotBrw;
  QAction* A_SubBrw;
  QAction* A_TelBrw;
  QAction* A_JpvBrw;
  QAction* A_JpvBrw_Par;
  QAction* A_JpvBrw_Bud;
  QAction* A_JpvBrw_Jed;
  QAction* A_AccessWS;
  QAction* A_ConnectInfoGr;
  QAction* A_FindingDefPoint;
  QAction* A_ParFindPlot;
  QAction* A_ParFindPoint;

  void Activate() override;
  void UpdateActions() override;
  void RegisterRights(const Ref<IRightsReg>& Rights) override;
  void RefreshRights(const Ref<IRightsMgr>& Rights) override;
  // The entry "Parcely" of "Vyhledat" follows the setting "Seznam definičních bodů": a submenu
  // with the definition points and the boundaries, or the boundaries' command itself.
  void SetMenuPlot();

private:
  TMapGUI* FGUI;
  int FMenuPlot = -1;  // the form the entry was built in: 1 the submenu, 0 the command
};

// Linking the parcel drawing with the register (writes every parcel's "ID_ENT").
inline constexpr const char* ParAreaRight = "Tools\\Par\\Area";
// Computing the definition points (refills the parcel list).
inline constexpr const char* ParDefPointRight = "Tools\\Par\\DefPoint";
// Finding a parcel's boundary and a parcel's label from the lists.
inline constexpr const char* ParFindPlotRight = "Localization\\Par\\Plot";
inline constexpr const char* ParFindPointRight = "Localization\\Par\\Point";
// Relinking the parcel list's labels to register ids.
inline constexpr const char* IsknAktIsknRight = "Tools\\Par\\AktIskn";

// The application module of the cadastre register.
inline constexpr int IsknModule = 6;

void RegisterPlotActions();

}  // namespace korvi
