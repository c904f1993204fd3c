#include "shell/startup/R_ShellCfg.h"

#include "shell/paint/M_LayerConfig.h"

#include <filesystem>
#include <mutex>

#include <sys/stat.h>

#include "config/T_MapCfgFile.h"
#include "dbaccess/JIV.h"
#include "dbaccess/JIV_Vizer4.h"
#include "base/R_Log.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "ui/R_Msg.h"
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
  // Each layer's pages under its own section and "Mapové vrstvy\" and its name.
  void RegisterConfiguration(const Ref<ICfgReg>& Reg, const std::string&, const std::string&) override {
    for (TLayerType kind : FLayers->GetDrawOrder(0))
      if (auto life = QueryInterface<IViewLayerLife>(FLayers->GetLayer(kind)))
        if (auto cfg = QueryInterface<ILayerConfig>(life->Settings()))
          cfg->RegisterConfiguration(Reg, "Layers\\" + LayerTypeCode(kind), "Mapové vrstvy\\" + life->LayerCaption());
  }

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
    // Managers that take part themselves, among them those a module above the shell puts into
    // the registry (the graphic-object cache of the vector layer).
    case cpArchive:
      return FRegistry->As<ICfgParticipant>(msArchive);
    case cpGRFCache:
      return FRegistry->As<ICfgParticipant>(msGRFCache);
    case cpSnap:
      return FRegistry->As<ICfgParticipant>(msSnap);
    case cpPrint:
      return FRegistry->As<ICfgParticipant>(msPrint);
    // The operating-mode dispatcher keeps its own keys ("Modes", "Modes\WindowHint", ...).
    case cpOMD:
      return FRegistry->As<ICfgParticipant>(msOMD);
    case cpDbTools:
      if (auto m = FRegistry->As<TDbToolsMgr>(msDbTools)) return MakeRef<TShellCfgParticipant<TDbToolsMgr>>(m);
      return nullptr;
    case cpDocToolbar:
      return DocToolbar ? DocToolbar() : nullptr;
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

namespace {
// Why the settings table could not be opened the last time (empty after an opening that worked).
std::mutex gShellCfgOpenErrorLock;
std::string gShellCfgOpenError;

void SetShellCfgOpenError(const std::string& Text) {
  std::lock_guard<std::mutex> guard(gShellCfgOpenErrorLock);
  gShellCfgOpenError = Text;
}
}  // namespace

std::string ShellCfgOpenError() {
  std::lock_guard<std::mutex> guard(gShellCfgOpenErrorLock);
  return gShellCfgOpenError;
}

std::string ShellCfgTableFileName(const std::string& DataFolder) {
  return ShellCfgDatabaseFolder(DataFolder) + "/Config.nx3";
}

std::string SetAsideDamagedFile(const std::string& FileName) {
  const std::string stem = FileName + ".poskozeno-" + FormatDateTime("yyyy-mm-dd-hhnnss", Now());
  std::string target = stem;
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(target, ec) || std::filesystem::is_symlink(target, ec); ++n)
    target = stem + "-" + std::to_string(n);
  std::filesystem::rename(FileName, target, ec);
  if (ec) throw Exception("Soubor " + FileName + " nelze přejmenovat na " + target + ": " + ec.message());
  return target;
}

namespace {
// A settings table that is there but cannot be opened is damaged: the user may set it aside (it
// stays beside as a copy) and go on with a new one and the default settings, instead of a
// program that never starts again. Declined, the table stays as it is. True when set aside.
bool OfferToSetAsideCfgTable(const std::string& FileName, const std::string& Why) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(FileName, ec)) return false;
  WriteLog(mtErr, "Tabulka nastavení " + FileName + " je poškozená: " + Why);
  if (!MessageQuestion("<B>Tabulka nastavení uživatelů je poškozená a nelze ji otevřít.</B><BR>"
                       "Soubor: <plaintext>" + FileName + "</plaintext><BR>Popis chyby: <plaintext>" + Why +
                       "</plaintext><BR><BR>Odložit ji stranou jako kopii a pokračovat s výchozím nastavením?<BR>"
                       "(Uložená nastavení zůstanou jen v odložené kopii.)"))
    return false;
  try {
    const std::string copy = SetAsideDamagedFile(FileName);
    WriteLog(mtWrn, "Poškozená tabulka nastavení odložena jako " + copy + "; program pokračuje s výchozím nastavením.");
    MessageInfo("Poškozená tabulka nastavení je odložena jako<BR><plaintext>" + copy +
                "</plaintext><BR>Program pokračuje s výchozím nastavením.");
    return true;
  } catch (const std::exception& e) {
    MessageError("Poškozenou tabulku nastavení nelze odložit: %s", {std::string(e.what())});
    return false;
  }
}
}  // namespace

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
    std::string why;
    if (Ref<IMapCfgFile> file = TMapCfgFile::Open(src, false, &why)) {
      SetShellCfgOpenError("");
      return file;
    }
    const std::string table = ShellCfgTableFileName(DataFolder);
    if (OfferToSetAsideCfgTable(table, why)) {
      why.clear();
      if (Ref<IMapCfgFile> file = TMapCfgFile::Open(src, ShowMessage, &why)) {
        SetShellCfgOpenError("");
        return file;
      }
    } else if (ShowMessage) {
      MessageJivTableError(ShellSettingsDatabase, "Config", why);
    }
    SetShellCfgOpenError("tabulka nastavení " + table + ": " + why);
    return nullptr;
  };
}

}  // namespace korvi
