#pragma once
// The camera-photo toolbar "Připojování fotek k objektu": "Přidat foto" starts the configured
// photo program, waits until it ends or the user comes back here, ends that child (and only it,
// by its process id), waits the processing delay, and loads every picture that appeared in the
// photo folder since the start into the work file's document store, linked to the one selected
// object. A photo attached already (same name, size and time) is skipped; a name the store holds
// in its root topic gets four random digits before its extension, on disk too.
//
// The program is started from its path alone, as an argument list without a shell, so nothing of
// the setting is ever read as a command line.

#include <QAction>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "config/I_CfgServices.h"
#include "dbaccess/T_JIV.h"
#include "mapview/MapGUIToolBar.h"

class QMenu;
class QTimer;

namespace korvi {

class TMapGUI;
class IMapCfgStorage;

struct tMgrDocCfg {
  std::string PhotosExe;    // the photo program's executable
  std::string PhotosProcs;  // kept for the settings of other systems; not used here
  std::string PhotosDir;    // where the program stores new photos
  bool PhotosDel = true;    // delete the files once stored
  std::uint16_t PhotosDelay = 2500;  // ms between the program's end and the collection
  std::uint16_t AppDelay = 50;
};

extern const char* const MgrDocCfgSection;  // "Layers\GRF\MgrDoc"
// The picture masks of the document type "picture".
extern const char* const PhotoMasks;

void LoadMgrDocCfg(const Ref<IMapCfgStorage>& Cfg, tMgrDocCfg& Value);
void SaveMgrDocCfg(const Ref<IMapCfgStorage>& Cfg, const tMgrDocCfg& Value);

// The photo settings of this log-in, as the configuration manager loaded them. They outlive the
// toolbar: the manager loads the user's settings before the GUI manager makes its toolbars, and
// the settings dialog saves them again before it opens.
tMgrDocCfg& MgrDocCfg();
// The settings page "Mapové vrstvy\Aplikační soubory\Připojování fotek k objektu" (section
// "Layers\GRF\MgrDoc"); its rows show the current settings as their defaults.
void RegisterMgrDocConfiguration(const Ref<ICfgReg>& Reg);
// The rows of that page, built each time the page is activated.
void MgrDocConfigurationActivated(ICfgUniFrame* Frame);
// The photo settings as a participant of the configuration manager (its slot of the camera
// toolbar): loads and saves MgrDocCfg and registers the page. The log-in gives it to the manager
// where IsMgrDocEnabled holds.
Ref<ICfgParticipant> MgrDocCfgParticipant();
// What the page's buttons open; the program's file dialogs unless a test puts its own here.
// True with the chosen path in Value.
struct TMgrDocPickers {
  std::function<bool(std::string& Value)> Program;
  std::function<bool(std::string& Value)> Folder;
};
TMgrDocPickers& MgrDocPickers();

// What the photo road asks of the vector layer and the user. The toolbar fills it from the
// program's vector layer and message boxes; the tests give doubles.
struct TPhotoRoadHost {
  // Whether editing the object's documents may start now; Why the refusal.
  std::function<bool(std::string& Why)> AcceptAction;
  std::function<TGrfIdt()> WorkFirstIdt;
  // The work file: database, data table, password.
  std::function<TJivFullName()> WorkTable;
  std::function<void(const std::string&)> Error;
  std::function<void(const std::string&)> Warning;
  std::function<void(const std::string& Key, const std::string& Text)> Notification;
  // The application closes or logs out.
  std::function<bool()> Closing;
};

// One run of the photo road over a configuration.
class TPhotoRoad {
public:
  TPhotoRoad(tMgrDocCfg Cfg, TPhotoRoadHost Host) : FCfg(std::move(Cfg)), FHost(std::move(Host)) {}
  // The number of photos attached; -1 when the road ended before collecting (after its message).
  int Run();
  // Set when the user comes back to the application while the program runs.
  void Activated() { FGisAct = true; }
  // The files taken as the run's candidates (in the folder's order), after the time filter.
  const std::vector<std::string>& Fotos() const { return FFotos; }
  // The process id of the program while it ran; 0 before.
  std::int64_t ProgramPid() const { return FPid; }

private:
  bool Wait(const std::function<bool()>& Done);
  bool Closing() const { return FHost.Closing && FHost.Closing(); }

  tMgrDocCfg FCfg;
  TPhotoRoadHost FHost;
  bool FGisAct = false;
  bool FReady = false;
  std::int64_t FPid = 0;
  std::vector<std::string> FFotos;
  std::vector<std::int64_t> FTimes;  // the kept last-write seconds of the candidates
};

class TTbMgrDoc : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TTbMgrDoc";
  explicit TTbMgrDoc(QWidget* Owner);
  const char* ClassName() const override { return StaticClassName; }

  // Module 3 (documents) is on and the vector layer is there.
  static bool IsMgrDocEnabled();

  void SetProperties() override;
  void Activate() override;
  void UpdateControls() override;
  void RefreshRights() override;
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  // The photo settings (MgrDocCfg) in the section "Layers\GRF\MgrDoc", and their page.
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg);
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg);
  void RegisterConfiguration(const Ref<ICfgReg>& Reg);

  void A_NewPhotoExecute();
  void ShowCaptionsMnuClick();

  QAction* NewPhotoAction() const { return A_NewPhoto; }
  QAction* ShowCaptionsAction() const { return ShowCaptionsMnu; }
  // The toolbar's submenu "Fotky" and its items "Nová" and "Předchozí".
  QAction* PhotosSubmenu() const { return TBXSubmenuItem1; }
  QMenu* PhotosMenu() const { return FSubmenu; }
  QAction* NewPhotoItem() const { return DocNewMnu; }
  QAction* PreviousPhotosItem() const { return DocEditMnu; }
  // The road of a run under way (none between runs).
  TPhotoRoad* Road() const { return FRoad; }

protected:
  void DoOnCreate() override;

private:
  QAction* A_NewPhoto = nullptr;
  QAction* TBXSubmenuItem1 = nullptr;
  QAction* DocNewMnu = nullptr;
  QAction* DocEditMnu = nullptr;
  QAction* ShowCaptionsMnu = nullptr;
  QMenu* FSubmenu = nullptr;
  TPhotoRoad* FRoad = nullptr;
};

// The toolbar for the GUI manager (where IsMgrDocEnabled holds).
void RegisterMgrDocToolBar(TMapGUI& Gui);

}  // namespace korvi
