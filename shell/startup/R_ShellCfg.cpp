#include "shell/startup/R_ShellCfg.h"

#include <filesystem>

#include <sys/stat.h>

#include "config/T_MapCfgFile.h"
#include "dbaccess/JIV.h"
#include "dbaccess/JIV_Vizer4.h"
#include "rtl/DateTime.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMain.h"
#include "shell/layers/MapLayerMgr.h"
#include "shell/managers/M_DbTools.h"
#include "shell/managers/M_Ident.h"
#include "shell/managers/M_ViewControl.h"
#include "shell/paint/M_Paint.h"
#include "shell/startup/MapInterface.h"

namespace korvi {

void TShellSysAdmin::Activate(std::uint32_t UserID, const std::string& LoginName) {
  FUserID = UserID;
  FLoginName = LoginName;
}

void TShellSysAdmin::Deactivate() {
  FUserID = 0;
  FLoginName.clear();
  FRights = nullptr;
  UserNames = nullptr;
}

namespace {

// A manager whose settings are read and written with a section of the store.
template <class TManager>
class TShellCfgParticipant : public virtual ICfgParticipant, public virtual TInterfacedObject {
public:
  explicit TShellCfgParticipant(Ref<TManager> Manager) : FManager(std::move(Manager)) {}
  void LoadConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) override {
    FManager->LoadConfiguration(*Cfg, Section);
  }
  void SaveConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) override {
    FManager->SaveConfiguration(*Cfg, Section);
  }
  void RegisterConfiguration(const Ref<ICfgReg>& Reg, const std::string& Section,
                             const std::string& Description) override {
    FManager->RegisterConfiguration(Reg, Section, Description);
  }

private:
  Ref<TManager> FManager;
};

// The layer manager keeps its own sections ("Layers", "DrawOrder<n>").
class TShellCfgLayers : public virtual ICfgParticipant, public virtual TInterfacedObject {
public:
  explicit TShellCfgLayers(Ref<TLayerMgr> Layers) : FLayers(std::move(Layers)) {}
  void LoadConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string&) override {
    FLayers->LoadConfiguration(Ref<IMapCfgStorage>(Cfg));
  }
  void SaveConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string&) override {
    FLayers->SaveConfiguration(Ref<IMapCfgStorage>(Cfg));
  }
  void RegisterConfiguration(const Ref<ICfgReg>&, const std::string&, const std::string&) override {}

private:
  Ref<TLayerMgr> FLayers;
};

// The main window's part: its status bar under its own section and tree path.
class TShellCfgMainForm : public virtual ICfgParticipant, public virtual TInterfacedObject {
public:
  explicit TShellCfgMainForm(Ref<IStatusBar> Bar) : FBar(std::move(Bar)) {}
  void LoadConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) override {
    FBar->LoadConfiguration(*Cfg, Section + "\\StatusBar");
    FBar->Update();
  }
  void SaveConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) override {
    FBar->SaveConfiguration(*Cfg, Section + "\\StatusBar");
  }
  void RegisterConfiguration(const Ref<ICfgReg>& Reg, const std::string& Section,
                             const std::string& Description) override {
    FBar->RegisterConfiguration(Reg, Section + "\\StatusBar", Description + "\\Stavový řádek");
  }

private:
  Ref<IStatusBar> FBar;
};

// The GUI manager's desktop: toolbars, the user's toolbars and shortcuts, the map windows.
class TShellCfgGui : public virtual ICfgGui, public virtual TInterfacedObject {
public:
  explicit TShellCfgGui(Ref<TMapGUI> Gui) : FGui(std::move(Gui)) {}
  void LoadDesktop(const Ref<IMapCfgStore>& Dyn) override { FGui->LoadConfiguration(Ref<IMapCfgStorage>(Dyn)); }
  void SaveDesktop(const Ref<IMapCfgStore>& Dyn) override { FGui->SaveConfiguration(Ref<IMapCfgStorage>(Dyn)); }
  void MaximizeMainWindow() override {
    if (FGui->Main()) FGui->Main()->showMaximized();
  }
  void RedrawModes() override { FGui->RedrawModes(); }
  QMenu* MainMenu(const std::string& Name) override { return FGui->MainMenu(Name); }
  void RefreshControls() override { FGui->RefreshControls(); }

private:
  Ref<TMapGUI> FGui;
};

}  // namespace

Ref<ICfgParticipant> TShellCfgRegistry::Participant(TCfgParticipantKind Kind) {
  if (!FRegistry) return nullptr;
  switch (Kind) {
    case cpLayers:
      if (auto m = FRegistry->As<TLayerMgr>(msLayers)) return MakeRef<TShellCfgLayers>(m);
      return nullptr;
    case cpPaint:
      if (auto m = FRegistry->As<TPaintMgr>(msPaint)) return MakeRef<TShellCfgParticipant<TPaintMgr>>(m);
      return nullptr;
    case cpIdent:
      if (auto m = FRegistry->As<TIdentMgr>(msIdent)) return MakeRef<TShellCfgParticipant<TIdentMgr>>(m);
      return nullptr;
    case cpViewControl:
      if (auto m = FRegistry->As<TViewControlMgr>(msViewControl))
        return MakeRef<TShellCfgParticipant<TViewControlMgr>>(m);
      return nullptr;
    case cpMainForm:
      if (Ref<IStatusBar> bar = StatusBar ? StatusBar() : nullptr) return MakeRef<TShellCfgMainForm>(bar);
      return nullptr;
    case cpDbTools:
      if (auto m = FRegistry->As<TDbToolsMgr>(msDbTools)) return MakeRef<TShellCfgParticipant<TDbToolsMgr>>(m);
      return nullptr;
    default:
      return nullptr;
  }
}

Ref<ICfgSysAdmin> TShellCfgRegistry::SysAdmin() {
  return FRegistry ? FRegistry->As<ICfgSysAdmin>(msSysAdmin) : nullptr;
}

Ref<ICfgGui> TShellCfgRegistry::Gui() {
  auto gui = FRegistry ? FRegistry->As<TMapGUI>(msGUI) : nullptr;
  return gui ? MakeRef<TShellCfgGui>(gui) : nullptr;
}

void TShellCfgRegistry::RefreshCfg() {
  if (FRegistry) FRegistry->RefreshCfg();
  if (Ref<IStatusBar> bar = StatusBar ? StatusBar() : nullptr) {
    bar->RefreshCfg();
    bar->Update();
  }
}

std::string ShellCfgDatabaseFolder(const std::string& DataFolder) { return DataFolder + "/nastaveni"; }

const char* const ShellSettingsSession = "nastaveni";
const char* const ShellSettingsDatabase = "NASTAVENI";

bool EnsureShellSettingsSession(IjivManager& Jiv, const std::string& DataFolder) {
  const std::string folder = ShellCfgDatabaseFolder(DataFolder);
  if (!Jiv.SessionExists(ShellSettingsSession)) {
    RegisterJivVizer4();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
    TjivSessionConfig cfg;
    cfg.Name = ShellSettingsSession;
    cfg.DBType = stVizer4;
    cfg.ConnType = ctLocalServer;
    cfg.Params = "MaxRAM=20";
    if (!Jiv.SessionAdd(cfg)) return false;
  }
  Ref<IjivSession> s = Jiv.SessionOpen(ShellSettingsSession);
  return s && (s->DatabaseExists(ShellSettingsDatabase) || s->DatabaseCreate(ShellSettingsDatabase, {TVariant(folder)}));
}

TCfgFileOpener ShellCfgFileOpener(TMapInterface* Registry, const std::string& DataFolder) {
  return [Registry, DataFolder](bool ShowMessage) -> Ref<IMapCfgFile> {
    Ref<TjivManager> jiv = Registry ? Registry->As<TjivManager>(msJIV) : nullptr;
    TAsc* asc = Registry ? Registry->AscClient() : nullptr;
    if (!jiv || !EnsureShellSettingsSession(*jiv, DataFolder)) return nullptr;
    const char* const session = ShellSettingsSession;
    TMapCfgFileSource src;
    src.Manager = jiv;
    src.Session = session;
    src.Database = ShellSettingsDatabase;
    src.AppOwner = asc && asc->App() ? asc->App()->AppOwner() : 0;
    src.AppName = asc ? asc->AppName() : std::string();
    src.ServerTime = [] { return Now(); };
    src.ActiveUser = [Registry] {
      auto admin = Registry ? Registry->As<ICfgSysAdmin>(msSysAdmin) : nullptr;
      return admin ? admin->ActiveUser() : 0u;
    };
    return TMapCfgFile::Open(src, ShowMessage);
  };
}

}  // namespace korvi
