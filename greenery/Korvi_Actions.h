#pragma once
// The greenery application's own commands in the main menu: the taxa catalogue, the maintenance
// areas and their operations, the exchange of maintenance data and schedules, the maintenance
// reports and price update, the area summaries, the point-field and special shapefile imports and
// the contracts list of the sibling contracts application.
//
// What a command opens in other parts of the program is a hook; a command whose hook is not set
// stays hidden whatever the user's rights, so that no menu item does nothing. Every command asks
// for its right again when it runs: a menu reached by a shortcut or a stale idle update must not
// open what the user may not see.

#include <QAction>

#include <cstdint>
#include <functional>
#include <string>

#include "greenery/Korvi_ShareDll.h"
#include "objects/T_GrfObject.h"
#include "ui/T_xForm.h"

namespace korvi {

class TMapMenuItem;
class IKorviGrfAppInterface;

class TKorviActions : public TMapActionModule {
public:
  static constexpr const char* StaticClassName = "TKorviActions";
  explicit TKorviActions(QObject* Owner = nullptr);

  void UpdateActions() override;
  void RegisterRights(const Ref<IRightsReg>& Rights) override;
  void RefreshRights(const Ref<IRightsMgr>& Rights) override;
  // Puts the commands into the menus through PlaceInMenu (the host's menu tree).
  void Activate() override;
  std::function<void(TKorviActions&)> PlaceInMenu;
  // The menu entries of the module under the main menu's top entries (found by their tags).
  void PlaceMenus(const std::function<Ref<TMapMenuItem>(const std::string& Tag)>& TopMenu);

  void A_BrwTaxonExecute();
  void A_BrwUdrzbaExecute();
  void A_BrwUdrzbaOpExecute();
  void A_ExportUdrzbaExecute();
  void A_ImportUdrzbaExecute();
  void A_ExportHMGExecute();
  void A_ImportHMGExecute();
  void A_AktualizaceCenUdrzbyExecute();
  void A_SestavaEvidenceUdrzbyExecute();
  void A_SettingWCEHistory_DleUdrzbyExecute();
  void A_ZasazeneObjektyUdrzbaExecute();
  void A_ImportBodovehoPoleExecute();
  void A_SpImportFromSHPExecute();
  void actBrwBELVIKSmlExecute();
  void A_SummaryExecute();
  // Calls the contracts application's sharing library with a command and a caption; every
  // failure is an error box, and a failed call a line in the log too.
  void CallBelvikContract(const std::string& Command, const std::string& Caption);
  // The area editing mode's end: the drawn area is handed to the next run of the summary.
  void AreaDrawn(bool Ok, const Ref<IGrfObject>& Obj);

  QAction* A_BrwTaxon() const { return FA[0]; }
  QAction* A_BrwUdrzba() const { return FA[1]; }
  QAction* A_ExportUdrzba() const { return FA[2]; }
  QAction* A_ImportUdrzba() const { return FA[3]; }
  QAction* A_SestavaEvidenceUdrzby() const { return FA[4]; }
  QAction* A_Summary() const { return FA[5]; }
  QAction* A_AktualizaceCenUdrzby() const { return FA[6]; }
  QAction* A_BrwUdrzbaOp() const { return FA[7]; }
  QAction* A_SettingWCEHistory_DleUdrzby() const { return FA[8]; }
  QAction* A_ZasazeneObjektyUdrzba() const { return FA[9]; }
  QAction* A_ImportBodovehoPole() const { return FA[10]; }
  QAction* A_ExportHMG() const { return FA[11]; }
  QAction* A_ImportHMG() const { return FA[12]; }
  QAction* actBrwBELVIKSml() const { return FA[13]; }
  QAction* A_SpImportFromSHP() const { return FA[14]; }

  // --- what the commands ask of the session (defaults: the registry's managers) ---
  std::function<bool(const std::string& Right)> HasRight;
  // Application modules enabled on the server (7 asset events, 16 shapefile import, 24 shared files).
  std::function<bool(int Module)> ModuleEnabled;
  // An application variable of the server ("ImportBodPole").
  std::function<std::string(const std::string& Name)> AppVariable;
  // The server's list of applications.
  std::function<std::string()> ServerApplications;
  // The state the idle update reads: the running operating modes, the vector layer's work table
  // name, whether it has a work file and an active file, the application's configuration.
  std::function<std::uint64_t()> RunningModes;
  std::function<std::string()> WorkTableName;
  std::function<bool()> HasWorkFile;
  std::function<bool()> HasActiveFile;
  std::function<Ref<IKorviGrfAppInterface>()> App;

  // --- what the commands open; unset: the command stays hidden ---
  std::function<void(bool Edit)> BrwTaxon;
  std::function<void()> BrwUdrzba;
  std::function<void(const std::string& Name, const std::string& Password)> BrwUdrzbaOp;
  std::function<void()> ExportUdrzba, ImportUdrzba, ExportHMG, ImportHMG, AktCenUdrzby;
  std::function<void()> SestavaEvidenceUdrzby, NastaveniPKUDleUdrzby;
  // The search for objects hit by maintenance; true with the rectangle to show.
  std::function<bool(TMapRectF& Rect)> ZasazeneObjekty;
  std::function<void(const TMapRectF& Rect, const std::string& Caption)> ShowRect;
  std::function<void()> ImportBodovehoPole, SpImportFromSHP;
  // The summary dialog (Area in and out, EditArea out).
  std::function<void(Ref<IGrfObject>& Area, bool& EditArea)> SummaryDlg;
  // Ends the view modes that run; false when one refuses to end.
  std::function<bool()> EndViewModes;
  // Starts the area editing mode with the area given (none: a new one); it calls AreaDrawn at its end.
  std::function<bool(const Ref<IGrfObject>& Area)> DrawArea;
  // The contracts application's sharing library: the server's registration name of an application
  // ("BELVIK"), whether a layer kind is enabled for the application (24, the shared files), and
  // the folders the sharing libraries are loaded from. The contracts command is shown only when
  // the library of the registered contracts application lies in those folders.
  std::function<std::string(const std::string& App)> AppRegistrationName;
  std::function<bool(int LayerKind)> LayerEnabled;
  TKorviShareDlls ShareDlls;
  // The password of a graphic file from the vector layer's configuration.
  std::function<std::string(const std::string& TableName)> GrfPassword;

  bool FSelectGraphicAutoRun = false;
  bool FBelvikExist = false;
  // The contracts application's sharing library lies in the share folders (found at activation).
  bool FBelvikLibrary = false;
  Ref<IGrfObject> FSelectGraphicArea;

protected:
  // Boxes of the commands; tests collect them.
  virtual void WarnBox(const std::string& Text);
  virtual void InfoBox(const std::string& Text);
  virtual void ErrorBox(const std::string& Text);

private:
  QAction* Add(int Index, const char* Name, const char* Category, const char* Caption, const char* Hint,
               void (TKorviActions::*Execute)());
  bool IsUdrzbaFile();
  bool NoBlockingMode();
  // The application file access to the maintenance databases; a warning when refused.
  bool UdrzbaAccess(bool TrailingBlank);

  QAction* FA[15] = {};
  bool FBodPole = false;
  bool FSpImport = false;
  bool FModule7 = false;
};

class TMapGUI;
class TKorviGrfAppInterface;
// The commands' hooks on the running program's parts (the log-in calls it for its module).
void KorviWireActions(TKorviActions& M, TMapGUI* Gui);
// The maintenance on the application of a log-in: its environment (the configuration, the vector
// layer's work file and passwords, the asset economics' linkage) and the application's hooks into
// it (the areas' records, looks, names and pickers); the log-out takes them away again. The
// application outlives the hooks.
void KorviWireUdrzba(TKorviGrfAppInterface& App);
void KorviUnwireUdrzba();

}  // namespace korvi
