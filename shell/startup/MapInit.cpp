#include "shell/startup/MapInit.h"

#include "dbaccess/tables/I_TableMgrs.h"

#include <chrono>
#include <map>
#include <mutex>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <set>

#include <unistd.h>

#include <QApplication>
#include <QDateTime>
#include <QProcess>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QTimer>

#include "appserver/admin/A_ASC.h"
#include "appserver/admin/A_SysAdmin.h"
#include "appserver/admin/Ed_ConnectedClients.h"
#include "appserver/admin/Ed_PluginInfo.h"
#include "appserver/admin/F_SysAdmin.h"
#include "appserver/admin/F_UsersLog.h"
#include "appserver/server/S_AppRecord.h"
#include "appserver/server/S_AppServer.h"
#include "archive/M_Archive.h"
#include "base/R_Files.h"
#include "base/R_GlobalFlags.h"
#include "base/R_Log.h"
#include "config/Ed_InputEdit.h"
#include "dbaccess/JIV.h"
#include "dbaccess/JIV_Vizer4.h"
#include "engine/remote/transport/nxtrTlsTcp.h"
#include "mapview/Tb_View.h"
#include "mapview/Tb_ViewManager.h"
#include "mapview/Tw_Preview.h"
#include "modes/M_Snap.h"
#include "modes/Tb_Snap.h"
#include "config/Fr_CfgDrawIdentTree.h"
#include "config/Tw_LayerDisplay.h"
#include "config/T_ldItem.h"
#include "shell/paint/M_LayerConfig.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "shell/dialogs/F_About.h"
#include "shell/dialogs/R_UserIni.h"
#include "config/A_Cfg.h"
#include "config/M_Cfg.h"
#include "shell/gui/A_Gui.h"
#include "shell/gui/A_MapKernel.h"
#include "shell/gui/MapGUI.h"
#include "modes/M_OMD.h"
#include "modes/O_Print.h"
#include "modes/R_LoginModes.h"
#include "modes/Tb_CutOut.h"
#include "modes/Tb_Geodetic.h"
#include "modes/Tb_Measure.h"
#include "modes/Tw_Ident.h"
#include "modes/Tw_PrecisionInput.h"
#include "base/I_AscKeyValues.h"
#include "modes/Dlg_StreetViewApiKey.h"
#include "modes/O_StreetView.h"
#include "modes/S_StreetViewAccess.h"
#include "modes/Tw_StreetView.h"
#include "dbaccess/tables/F_BrwMulti.h"
#include "shell/gui/MapOMD.h"
#include "shell/gui/Tb_Find.h"
#include "shell/gui/MapMain.h"
#include "shell/layers/MapLayerMgr.h"
#include "shell/dialogs/Ed_News.h"
#include "shell/managers/Ed_OptionalMsg.h"
#include "shell/managers/Ed_ToolHints.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "shell/managers/M_DbTools.h"
#include "shell/managers/M_Ident.h"
#include "shell/managers/M_ProcessControl.h"
#include "shell/managers/Tw_ProcessControl.h"
#include "shell/managers/M_ViewControl.h"
#include "shell/paint/M_Paint.h"
#include "shell/paint/M_StatusBar.h"
#include "mapview/T_MapWindow.h"
#include "shell/startup/R_ShellCfg.h"
#include "shell/managers/M_Localization.h"
#include "shell/startup/R_FindWiring.h"
#include "shell/startup/R_IdleGate.h"
#include "shell/startup/R_ShellAdmin.h"
#include "shell/startup/R_ShellFilterSelect.h"
#include "shell/startup/R_ShellRights.h"
#include "shell/startup/R_Instance.h"
#include "shell/startup/R_OsPassword.h"
#include "ui/I_MapToolBar.h"
#include "ui/R_Msg.h"
#include "ui/T_AplikRes.h"
#include "ui/T_xForm.h"

namespace korvi {

namespace {

// The tools manager as the vector layer asks for its object locks.
class TProgramDbToolsMgr : public TDbToolsMgr, public virtual IDbToolsLocks {
public:
  using TDbToolsMgr::TDbToolsMgr;
  Ref<ILockMgr> LockMgr() override { return Lock(); }
};

}  // namespace

TMapInitFactory MapInitClass = [] { return std::make_unique<TMapInit>(); };
TMapLoginFactory MapLoginClass = [] { return std::make_unique<TMapLogin>(); };
std::string AppIdent = "KORVI";

namespace {
// What the start-up, the log-ins, the log-outs and the program's end share while the program
// runs, in the one object that holds it.
struct TStartUpState {
  // The main window while the program runs.
  TMapMainForm* MainForm = nullptr;
  // The main window's status bar: its panels and their manager (not in the registry).
  Ref<TStatusBarMgr> StatusBar;
  // The idle update of every command, made by the first log-in.
  TIdleGate* IdleTimer = nullptr;
  // The command-line name counts for the first log-in only (once for the field, once for the step).
  std::string CmdLoginName;
  bool FirstLoginField = true;
  bool FirstLoginUser = true;
  // The log-out that cleans up after a failed log-in does not save the configuration.
  bool LogoutAfterFailure = false;
  // The exit code of the running program: set when a start-up or a log-in failed.
  int ExitCode = 0;
  // What the program's caller may replace (the tests, an application of its own).
  TInstanceQuestion InstanceQuestion;
  std::string ConnectionFileOverride;
  TEmbeddedServerInstaller EmbeddedInstaller;
  TRemoteEnd RemoteEnd;
  bool NewsAfterLogin = true;
};

TStartUpState& StartUp() {
  static TStartUpState state;
  return state;
}

// The registry's slots this unit asks for, one typed accessor each: null without a registry or
// with the slot empty (a log-out releases some of them).
template <class T>
Ref<T> RegistrySlot(TMapSlot Slot) {
  auto reg = MapRegistry();
  return reg ? reg->As<T>(Slot) : nullptr;
}
Ref<TjivManager> JivSlot() { return RegistrySlot<TjivManager>(msJIV); }
Ref<TShellSysAdmin> SysAdminSlot() { return RegistrySlot<TShellSysAdmin>(msSysAdmin); }
Ref<IMapCfgMgr> CfgSlot() { return RegistrySlot<IMapCfgMgr>(msCfg); }
Ref<TDbToolsMgr> DbToolsSlot() { return RegistrySlot<TDbToolsMgr>(msDbTools); }
Ref<TLayerMgr> LayersSlot() { return RegistrySlot<TLayerMgr>(msLayers); }
Ref<TArchiveMgr> ArchiveSlot() { return RegistrySlot<TArchiveMgr>(msArchive); }
Ref<TMapGUI> GuiSlot() { return RegistrySlot<TMapGUI>(msGUI); }
Ref<TProcessControlMgr> ProcessControlSlot() { return RegistrySlot<TProcessControlMgr>(msProcessControl); }

const char* const UnexpectedFmt = "<B>Neočekávaná chyba v modulu %s!</B><BR>Zpráva : %s";

std::string PreviousRunKey(const std::string& Value) {
  return "Software/Qeld/" + ExeStem(ExeFileName()) + "/" + Value;
}

// The embedded default keeps the program's own tables in the local settings session: the
// application record of the in-process server (its file beside the local data folder) names the
// databases, and each is a folder of the local data folder here. What the record switches on is
// the record's; only what is local is set here.
void UseLocalSettingsDatabase(TAsc& Asc) {
  auto jiv = JivSlot();
  TApplicationData* app = Asc.App();
  if (!jiv || !app || !EnsureShellSettingsSession(*jiv, EmbeddedDataFolder())) {
    WriteLog(mtWrn, "Místní databáze nastavení není k dispozici: šablony nebudou dostupné.");
    return;
  }
  // The application's own database session: one engine over the local data folder, whichever of
  // the two names a part of the program asks for.
  if (!jiv->SessionExists(AppSessionName)) jiv->SessionAddAlias(AppSessionName, ShellSettingsSession);
  if (jiv->DefaultSession().empty()) jiv->SetDefaultSession(AppSessionName);
  std::vector<std::string> databases{app->GrfProxy(), app->CfgDbName()};
  for (int m = 1; m < AppModuleCount; ++m)
    if (AppModuleHasProxy(static_cast<TAppModule>(m))) databases.push_back(app->GetAppModuleProxy(static_cast<TAppModule>(m)));
  Ref<IjivSession> s = jiv->SessionOpen(ShellSettingsSession);
  for (const std::string& name : databases) {
    if (name.empty() || !s || s->DatabaseExists(name)) continue;
    const std::string folder = EmbeddedDataFolder() + "/" + AnsiLowerCase(name);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
    if (!s->DatabaseCreate(name, {TVariant(folder)}))
      WriteLog(mtWrn, "Místní databáze " + name + " není k dispozici (" + folder + ").");
  }
}

// A server elsewhere serves the application's own tables: the session "applic" on it, opened with
// the key of this log-in (a new log-in, a new session), is the default one. The users' own
// settings stay in the local settings session.
void UseServerDataSession(TAsc& Asc) {
  auto jiv = JivSlot();
  if (!jiv) return;
  RegisterJivVizer4();
  if (jiv->SessionExists(AppSessionName)) jiv->SessionClose(AppSessionName);
  TjivSessionConfig cfg;
  cfg.Name = AppSessionName;
  cfg.DBType = stVizer4;
  cfg.AutoStart = true;
  const std::string address = Asc.ServerAddress();
  if (IsLocalSocketAddress(address)) {
    cfg.ConnType = ctNamedPipe;
    cfg.Host = address.substr(5);
  } else {
    cfg.ConnType = ctTCP;
    cfg.Host = address;
    cfg.Port = Asc.ServerPort();
    cfg.Params = !Asc.RemoteSettings.CAFile.empty() ? "CAFile=" + Asc.RemoteSettings.CAFile
                                                    : "Fingerprint=" + Asc.RemoteSettings.Fingerprint;
  }
  cfg.User = Asc.RemoteSettings.EngineUser;
  cfg.Password = Asc.EngineLoginPassword();
  const bool added = jiv->SessionAdd(cfg);
  std::fill(cfg.Password.begin(), cfg.Password.end(), '\0');
  if (!added)
    RaiseMsg("Databázovou relaci na serveru " + address + " nelze otevřít: " + jiv->LastErrorStr());
  jiv->SetDefaultSession(AppSessionName);
  WriteLog(mtInf, "Otevřena databázová relace " + std::string(AppSessionName) + " na serveru " + address);
}

// The application server this program carries; none when the server is elsewhere, whose
// accounts stay out of every client's reach.
TAppServer* LocalAppServer() {
  TAsc* asc = MapAsc();
  return asc && asc->ServerIsDLL() ? InProcessAppServer() : nullptr;
}

// The accounts of the server this program carries; none when the server is elsewhere.
IAccountStore* LocalAccounts() {
  TAppServer* server = LocalAppServer();
  return server ? &server->Store() : nullptr;
}


// The logged-in user's record as the accounts hold it now.
bool ActiveAccount(TUserAccount& User) {
  auto admin = SysAdminSlot();
  IAccountStore* store = LocalAccounts();
  return admin && store && admin->ActiveUser() != 0 && store->FindUser(admin->ActiveUser(), User);
}

// What the menus ask of the logged-in user.
bool ActiveIsAdministrator() {
  TUserAccount u;
  return ActiveAccount(u) && u.Administrator;
}
bool ActiveIsSystemLogin() {
  TUserAccount u;
  return ActiveAccount(u) && u.SystemLogin;
}
bool ActiveHasRight(const std::string& Path) {
  auto admin = SysAdminSlot();
  return admin && admin->HasRight(Path);
}

TShellRightsMgr* ActiveRights() {
  auto admin = SysAdminSlot();
  return admin ? dynamic_cast<TShellRightsMgr*>(admin->Rights().get()) : nullptr;
}

// Whether the logged-in user administers the application: by his account on the server this
// program carries, or, on a server elsewhere, by the rights that server gave at the log-in (the
// accounts are the server's there). The street view's key and statistics ask it.
bool ActiveAdministersApplication() {
  if (LocalAccounts()) return ActiveIsAdministrator();
  TShellRightsMgr* rights = ActiveRights();
  return rights && rights->Administrator();
}

std::string ThisComputerIp() { return ComputerIpv4(ThisComputerName()); }
}  // namespace

TMapMainForm* MapMainForm() { return StartUp().MainForm; }
void SetCommandLineLoginName(const std::string& Name) { StartUp().CmdLoginName = Name; }
std::string EmbeddedDataFolder() { return LocalDataHome() + "/data"; }
const char* const AppSessionName = "applic";
std::string EmbeddedAppRecordFile() { return LocalDataHome() + "/korvi-app.ini"; }
void SetInstanceQuestion(TInstanceQuestion Question) { StartUp().InstanceQuestion = std::move(Question); }
void SetConnectionFileOverride(const std::string& FileName) { StartUp().ConnectionFileOverride = FileName; }
void SetEmbeddedServerInstaller(TEmbeddedServerInstaller Installer) {
  StartUp().EmbeddedInstaller = std::move(Installer);
}
void SetRemoteEnd(TRemoteEnd End) { StartUp().RemoteEnd = std::move(End); }
void SetNewsAfterLogin(bool Value) { StartUp().NewsAfterLogin = Value; }

namespace {
// The process ends through its own "/kill" path: a second process of the same executable asks it
// to close, and the close runs in order from the event loop.
void EndThisProcess() {
  if (StartUp().RemoteEnd) {
    StartUp().RemoteEnd();
    return;
  }
  if (!QProcess::startDetached(QString::fromStdString(ExeFileName()),
                               {QStringLiteral("/kill"), QString::number(::getpid())}))
    ::kill(::getpid(), SIGTERM);
}

// The name of the user behind a message: from the server's table of clients, else the accounts.
std::string SenderName(std::uint32_t User) {
  TAsc* asc = MapAsc();
  std::string name = asc ? asc->FindClient(User).UserName : std::string();
  if (name.empty()) {
    TUserAccount u;
    if (IAccountStore* store = LocalAccounts(); store && store->FindUser(User, u)) name = u.LoginName;
  }
  return name;
}

// Another user's text is shown as it stands, never as mark-up.
std::string PlainMessageText(std::string Text) {
  for (std::size_t at; (at = AnsiUpperCase(Text).find("</PLAINTEXT>")) != std::string::npos;) Text.erase(at, 12);
  return "<plaintext>" + Text + "</plaintext>";
}

// A start that failed is never silent: the box names the cause and the log with the details,
// and the program ends with a non-zero code.
void ReportStartFailure(const std::string& Cause) {
  StartUp().ExitCode = KorviExitStartFailed;
  const std::string cause = Cause.empty() ? std::string("Neznámá chyba.") : Cause;
  const std::string log = LogFileName().empty() ? std::string("(záznam se nepíše)") : LogFileName();
  MessageError("<B>Program se nepodařilo spustit.</B><BR>Příčina: " + PlainMessageText(cause) +
               "<BR>Podrobnosti jsou v záznamu " + PlainMessageText(log));
}

// The server's messages to the main window: a text from a user or the operator, a remote halt
// and the lost connection.
void InstallServerMessageHandlers() {
  TAsc* asc = MapAsc();
  if (!asc) return;
  asc->SetReceiveMessage(mtDialog, [](std::uint32_t Sender, const std::string& Text) {
    const std::string time = FormatDateTime("hh:nn:ss", Now());
    const std::string from = Sender ? "Zpráva od uživatele " + PlainMessageText(SenderName(Sender)) + " (" + time + "):<br><b> "
                                    : "Zpráva od operátora Pondexu (" + time + "):<br><b> ";
    MessageInfo(from + PlainMessageText(Text) + "</b>");
  });
  asc->SetReceiveMessage(mtHalt, [](std::uint32_t Sender, const std::string&) {
    const std::string name = Sender ? SenderName(Sender) : std::string();
    WriteLog(mtWrn, "Vzdálené ukončení aplikace" + (Sender ? " uživatelem " + name : std::string(" operátorem")));
    MessageWarning("Aplikace bude vzdáleně ukončena " + (Sender ? "uživatelem " + PlainMessageText(name)
                                                               : std::string("operátorem Pondexu")),
                   {}, 5);
    WriteUserIni(PreviousRunKey("Terminated-time"), QDateTime::currentDateTime());
    WriteUserIni(PreviousRunKey("Terminated-sender"), QString::fromStdString(name));
    SetGlobalFlag(gfClosing);
    EndThisProcess();
  });
  asc->OnConnectionLost = [](const std::string& Reason) {
    WriteLog(mtErr, "Aplikace odpojena od serveru: " + Reason);
    MessageWarning("Aplikace odpojena od Pondexu - " + PlainMessageText(Reason), {}, 5);
    WriteUserIni(PreviousRunKey("Disconnected-time"), QDateTime::currentDateTime());
    WriteUserIni(PreviousRunKey("Disconnected-msg"), QString::fromStdString(Reason));
    SetGlobalFlag(gfClosing);
    EndThisProcess();
  };
}

void RemoveServerMessageHandlers() {
  if (TAsc* asc = MapAsc()) {
    asc->SetReceiveMessage(mtDialog, nullptr);
    asc->SetReceiveMessage(mtHalt, nullptr);
    asc->OnConnectionLost = nullptr;
  }
}
}  // namespace

// --- start-up ----------------------------------------------------------------------------------

void TMapInit::Init_Randomize() {
  std::srand(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

void TMapInit::Init_Environment() {
  // The program's look does not depend on the fonts of the desktop: Debian's free sans stands in
  // for the designed ones, for this application only.
  QFont f = QApplication::font();
  f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"), f.family()});
  QApplication::setFont(f);
}

// The shared resource module: the button pictures (the own row of the sessions list among their
// users), colour and picture dialogs. Without it every user of the module finds nothing.
void TMapInit::Init_Resources() { CreateAplikRes(); }

void TMapInit::Done_Resources() { FreeAplikRes(); }

void TMapInit::Init_Interfaces() {
  auto reg = MakeRef<TMapInterface>();
  SetMapInterface(reg);
  // The managers that exist, in the order of their dependencies: each may ask the registry for
  // those registered before it.
  reg->Set(msJIV, MakeRef<TjivManager>());
  reg->Set(msASC, MakeRef<TAscRef>());
  reg->Set(msSysAdmin, MakeRef<TShellSysAdmin>());
  TMapInterface* r = reg.get();
  auto cfgRegistry = MakeRef<TShellCfgRegistry>(r);
  cfgRegistry->StatusBar = [] { return Ref<IStatusBar>(StartUp().StatusBar); };
  reg->Set(msCfg, MakeRef<TMapCfgMgr>(cfgRegistry, ShellCfgFileOpener(r, EmbeddedDataFolder())));
  reg->Set(msIdent, MakeRef<TIdentMgr>());
  reg->Set(msLayers, MakeRef<TLayerMgr>());
  reg->Set(msPaint, MakeRef<TPaintMgr>());
  TDbToolsFactories tools;
  UseTablesTemplateStore(tools);
  UseTablesLockStore(tools);
  UseTablesCodeBookStore(tools, [r]() -> std::string {
    TAsc* asc = r->AscClient();
    TApplicationData* app = asc ? asc->App() : nullptr;
    return app ? app->GetAppModuleProxy(amCodebook) : std::string();
  });
  tools.ModuleEnabled = [r](int Module) {
    TAsc* asc = r->AscClient();
    return asc && Module > 0 && Module < 40 && asc->GetEnabledModule(static_cast<TAppModule>(Module));
  };
  reg->Set(msDbTools, MakeRef<TProgramDbToolsMgr>(std::move(tools)));
  reg->Set(msArchive, MakeRef<TArchiveMgr>());
  reg->Set(msProcessControl, MakeRef<TProcessControlMgr>());
  reg->Set(msViewControl, MakeRef<TViewControlMgr>());
  // The snap manager: the map windows' canvases fill its caches while they draw.
  reg->Set(msSnap, MakeRef<TSnapMgr>());
  // The pages of the administration dialog.
  TShellAdminLinks links;
  links.Store = LocalAccounts;
  links.Asc = [] { return MapAsc(); };
  links.Rights = ActiveRights;
  links.ActiveUser = [] {
    auto admin = SysAdminSlot();
    return admin ? admin->ActiveUser() : 0u;
  };
  links.AppName = AppIdent;
  links.ServerId = [] {
    TAsc* asc = MapAsc();
    return asc ? static_cast<std::int64_t>(asc->ServerId()) : std::int64_t(0);
  };
  links.ServerTime = [] {
    TAsc* asc = MapAsc();
    TDateTime t = asc && asc->Connected() ? asc->ServerTime() : 0;
    return t > 0 ? t : Now();
  };
  links.EditUsersCfg = [](const std::vector<std::uint32_t>& Users) {
    if (auto cfg = CfgSlot()) cfg->EditCfg(Users, "");
  };
  RegisterShellAdminFrames(std::move(links));
}

// The map window's hint as the status bar shows it: the window keeps the running mode's text from
// the pointer's last move, which outlives the mode when it ends without a move (Enter, the mask's
// OK); the mode part is taken from the modes running now, the pointer's place stays.
std::string CurrentModeHint(const std::string& WindowHint) {
  const std::size_t coord = WindowHint.find("%COORD:");
  if (coord == std::string::npos) return WindowHint;
  Ref<IMapOMD> omd = ViewOMD();
  return (omd ? omd->Hint() : std::string()) + WindowHint.substr(coord);
}

void TMapInit::Init_MainForm() {
  auto* form = new TMapMainForm();
  StartUp().MainForm = form;
  SetMainForm(form);
  SetMapMainDock(form);
  // The layer display's tree and the settings' display orders work for the active map window;
  // without one (none open, or no session) the tree stays disabled.
  SetCfgActiveMapWindow([] {
    IMapWindows* windows = ViewMapWindows();
    IMapWindow* active = windows ? windows->Active() : nullptr;
    return active ? active->FetchWinID() : -1;
  });
  form->OnLogin = [] { return TMapLogin::Login(); };
  form->OnLogout = [] { TMapLogin::Logout(); };
  // The end of the program ends the running modes first; a mode that keeps its work ("Zrušit" of
  // an edit's question) keeps the program running.
  form->OnCloseQuery = [] {
    if (!MessageQuestion("Ukončit program?")) return false;
    Ref<IMapOMD> omd = ViewOMD();
    return !omd || omd->ModesDeactivate(AllOperatingModes);
  };
  // A log-in the user cancelled ends the program quietly; any other failure is reported.
  form->OnLoginFailed = [](const std::string& Error) {
    if (Error.empty()) return;
    WriteLog(mtErr, "Přihlášení selhalo: " + Error);
    ReportStartFailure(Error);
  };
  form->OnClientResize = [] {
    if (auto gui = GuiSlot()) gui->FollowClientSize();
  };
  InstallServerMessageHandlers();
  auto* panels = new TStatusPanels(form);
  panels->setObjectName(QStringLiteral("StatusBarPro"));
  form->statusBar()->insertWidget(0, panels, 1);
  Ref<TStatusBarMgr> statusBar = MakeRef<TStatusBarMgr>(panels);
  StartUp().StatusBar = statusBar;
  // The hint of the map window under work: the cursor's coordinates ride on it.
  statusBar->OnGetHint = [] {
    auto gui = GuiSlot();
    auto* w = gui ? dynamic_cast<TMapWindow*>(gui->Active()) : nullptr;
    return w ? CurrentModeHint(w->HintText()) : std::string();
  };
  form->SetStatusMessageHandler([](const std::string& Text) {
    const Ref<TStatusBarMgr>& bar = StartUp().StatusBar;
    if (!bar) return;
    bar->ShowMessage(Text);
    bar->Update();
  });
  form->showMaximized();
}

void TMapInit::Done_MainForm() {
  RemoveServerMessageHandlers();
  TStartUpState& state = StartUp();
  state.StatusBar = nullptr;
  if (state.MainForm) {
    SetCfgActiveMapWindow(nullptr);
    SetMapMainDock(nullptr);
    SetMainForm(nullptr);
    delete std::exchange(state.MainForm, nullptr);
  }
}

void TMapInit::Done_Interfaces() {
  ClearAdminFrames();
  if (auto reg = MapRegistry()) reg->FreeInterfaces();
  SetMapInterface(nullptr);
}

void TMapInit::MapInitialization() {
  if (LogFileName().empty()) SetLogFileName(DefaultLogFileName(ExeFileName()));
  auto init = MapInitClass();
  init->Init_Randomize();
  init->Init_Environment();
  init->Init_Resources();
  SetGlobalFlag(gfStarting);
  try {
    init->Init_Interfaces();
    init->Init_MainForm();
    init->Init_Cursors();
  } catch (...) {
    ClearGlobalFlag(gfStarting);
    throw;
  }
  ClearGlobalFlag(gfStarting);
}

void TMapInit::MapFinalization() {
  auto init = MapInitClass();
  try {
    init->Done_MainForm();
    init->Done_Interfaces();
    init->Done_Resources();
  } catch (const std::exception& e) {
    WriteLog(mtErr, HtmlToLogText(Format(UnexpectedFmt, std::string(init->ClassName()), std::string(e.what()))));
  }
}

// --- log-in ------------------------------------------------------------------------------------

TMapLogin::TMapLogin() {
  std::string exe = ExeFileName();
  TStartUpState& state = StartUp();
  FAscFileName = state.ConnectionFileOverride.empty() ? ConnectionFileName(exe) : state.ConnectionFileOverride;
  FAppName = AppIdent;
  FClientIp = ThisComputerIp();
  if (state.FirstLoginField) {
    FLoginName = state.CmdLoginName;
    state.FirstLoginField = false;
  }
}

bool TMapLogin::Login() {
  auto l = MapLoginClass();
  SetGlobalFlag(gfStarting);
  try {
    l->Init_Connection();
    l->Init_User();
    l->Init_Layers();
    l->Init_MapGUI();
    l->Init_Managers();
    l->Init_AppSpecifics();
    l->Init_Rights();
    l->Init_Configuration();
    l->Init_SyncCheck();
    l->Init_AppHooks();
    l->Init_PreviousRun();
  } catch (...) {
    ClearGlobalFlag(gfStarting);
    StartUp().LogoutAfterFailure = true;
    Logout();
    StartUp().LogoutAfterFailure = false;
    throw;
  }
  ClearGlobalFlag(gfStarting);
  TMapMainForm* form = StartUp().MainForm;
  WriteLog(mtInf, "Hlavní okno přihlášeno: " + (form ? form->windowTitle().toStdString() : std::string()));
  return true;
}

void TMapLogin::Logout() {
  auto l = MapLoginClass();
  try {
    l->Done_AppHooks();
    l->Done_Configuration();
    l->Done_AppSpecifics();
    l->Done_MapGUI();
    l->Done_CfgManager();
    l->Done_Managers();
    l->Done_Rights();
    l->Done_User();
    l->Done_CacheFiles();
    l->Done_TempDir();
    l->Done_Connection();
  } catch (const std::exception& e) {
    MessageError(Format(UnexpectedFmt, std::string(l->ClassName()), std::string(e.what())));
  }
}

void TMapLogin::Init_Connection() {
  TAsc* asc = MapAsc();
  if (!asc) throw Exception("Init_Connection: není naalokováno rozhraní Map.Asc!");
  TConnectionCfg cfg;
  cfg.Address = FAddress;
  try {
    ReadConnectionFile(FAscFileName, cfg);
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("Chyba při čtení souboru ASC: ") + e.what());
    MessageError("Chyba při čtení souboru ASC");
  }
  if (ConnectionNeedsDialog(cfg)) {
    if (cfg.Address.empty()) cfg.Address = DllAddress;
    if (cfg.Port == ServicePort) cfg.Port = DefaultAppPort;
    bool oldPlacement = UseCfgFormPlacement();
    SetUseCfgFormPlacement(false);
    TInputEditDlg dlg(StartUp().MainForm);
    std::int32_t port = cfg.Port;
    dlg.AddString("Adresa serveru", 200, cfg.Address, 255, 0, "", ipRequired);
    dlg.AddInteger("Port", 50, port, 1024, 9999, 1, "", 0);
    dlg.AddString("Cesta pro log soubor", 200, cfg.LogFileName, 255, 0, "", 0);
    dlg.AddString("Cesta knihovny sdílení", 200, cfg.ShareDllPath, 255, 0, "", 0);
    bool ok = dlg.Execute("Připojení ke Pondexu");
    SetUseCfgFormPlacement(oldPlacement);
    if (!ok) RaiseMsg("Nezadané připojení k serveru");
    cfg.Port = port;
    if (cfg.Port == ServicePort) RaiseMsg("Nesmí být použit výchozí servisní port");
    try {
      WriteConnectionFile(FAscFileName, cfg);
    } catch (const std::exception& e) {
      WriteLog(mtErr, std::string("Chyba při zápisu souboru ASC: ") + e.what());
      MessageError("Chyba při zápisu souboru ASC");
    }
  }
  FAddress = cfg.Address;
  FPort = cfg.Port;
  ActiveShareDllPath() = cfg.ShareDllPath;
  if (!cfg.LogFileName.empty()) SetLogFileName(cfg.LogFileName);
  if (!IsDllAddress(FAddress)) {
    // A server elsewhere: its trust and its engine account come from the connection file.
    // Over TCP a server that proves nothing is never talked to.
    if (!IsLocalSocketAddress(FAddress) && cfg.Fingerprint.empty() && cfg.CAFile.empty())
      RaiseMsg("Server nelze ověřit: soubor připojení " + FAscFileName +
               " neuvádí otisk certifikátu serveru (Fingerprint=) ani soubor certifikačních autorit (CAFile=).");
    asc->RemoteSettings.Fingerprint = cfg.Fingerprint;
    asc->RemoteSettings.CAFile = cfg.CAFile;
    if (!cfg.CAFile.empty() && std::filesystem::path(cfg.CAFile).is_relative())
      asc->RemoteSettings.CAFile = (std::filesystem::path(FAscFileName).parent_path() / cfg.CAFile).string();
    if (!cfg.EngineUser.empty()) asc->RemoteSettings.EngineUser = cfg.EngineUser;
    if (!cfg.EnginePasswordFile.empty()) {
      try {
        asc->RemoteSettings.EnginePassword = ReadEnginePasswordFile(FAscFileName, cfg.EnginePasswordFile);
      } catch (const Exception& e) {
        RaiseMsg(e.what());
      }
    }
  }
  if (IsDllAddress(FAddress)) {
    // The embedded default: the local data folder (made on the first start) holds the server's
    // data; its accounts live beside it, and an empty store gets its first user.
    bool created = false;
    EnsurePrivateFolder(LocalDataHome(), created);
    if (created) WriteLog(mtInf, "Založena místní datová složka " + LocalDataHome());
    bool dataCreated = false;
    EnsurePrivateFolder(EmbeddedDataFolder(), dataCreated);
    if (const TEmbeddedServerInstaller& install = StartUp().EmbeddedInstaller) {
      install(EmbeddedDataFolder(), FAppName);
    } else {
      TAppServerSettings s;
      s.AppName = FAppName;
      // The in-process server's application record: its file beside the data folder, written
      // with the defaults on the first start and the administrator's to change since.
      std::string why;
      if (!LoadOrCreateAppRecordFile(EmbeddedAppRecordFile(), s.Record, why)) RaiseMsg(why);
      InstallAppServerLibrary(EmbeddedDataFolder(), s, nullptr);
    }
  }
  std::string error;
  if (!asc->Connect(apMap, AppSessionName, "local", FAddress, static_cast<std::uint16_t>(FPort), FAppName, FClientIp, error)) {
    if (error.find(nxTlsCertificateRefusedText) != std::string::npos)
      RaiseMsg(error + " Otisk certifikátu (Fingerprint=) nebo soubor certifikačních autorit (CAFile=) uvádí soubor připojení " +
               FAscFileName + ".");
    RaiseMsg(error.empty() ? std::string("Spojení se serverem se nepodařilo navázat.") : error);
  }
  WriteLog(mtInf, "Připojeno k serveru " + FAddress);
}

namespace {
// The application server's key values for the program's own readers (the map service's key and
// the imagery services' addresses). The controls' idle update asks for them five times a second,
// so a value read is kept for ten seconds (a change made on another desktop shows within them);
// what this program writes is kept at once. A failed request says why in the error raised (the
// readers log it), never in a message box per tick.
class TAscKeyValuesClient : public virtual IAscKeyValues, public virtual TInterfacedObject {
public:
  explicit TAscKeyValuesClient(TAsc& Asc) : FAsc(Asc) {}
  std::string GetKeyValue(const std::string& Key) override {
    std::lock_guard<std::mutex> guard(FLock);
    const auto now = std::chrono::steady_clock::now();
    const auto it = FKept.find(Key);
    if (it != FKept.end() && now - it->second.second < std::chrono::seconds(10)) return it->second.first;
    std::string value, error;
    // A failed read counts as no value for the same ten seconds: a lost connection is not asked
    // again on every tick.
    if (!FAsc.TryGetKeyValue(Key, value, error)) value.clear();
    FKept[Key] = {value, now};
    return value;
  }
  void SetKeyValue(const std::string& Key, const std::string& Value) override {
    std::lock_guard<std::mutex> guard(FLock);
    std::string error;
    if (!FAsc.TrySetKeyValue(Key, Value, error)) throw Exception("SetKeyValue: " + error);
    FKept[Key] = {Value, std::chrono::steady_clock::now()};
  }
  std::string InstallationName() override { return FAsc.InstallationName(); }
  std::string ServerInstallationId() override { return FAsc.ServerInstallationId(); }

private:
  TAsc& FAsc;
  std::mutex FLock;
  std::map<std::string, std::pair<std::string, std::chrono::steady_clock::time_point>> FKept;
};
}  // namespace

void TMapLogin::Init_User() {
  TAsc* asc = MapAsc();
  TUserLoginRec rec;
  if (StartUp().FirstLoginUser) {
    rec.LoginName = AnsiUpperCase(FLoginName);
    StartUp().FirstLoginUser = false;
    // On the embedded server the program's first attempt without a name goes as the
    // operating-system account, which the server knows from the channel and made the first user
    // of an empty store: the first start logs in without a dialog.
    // The same over a server's Unix socket, where that server knows the peer's account too.
    if (rec.LoginName.empty() && (asc->ServerIsDLL() || IsLocalSocketAddress(asc->ServerAddress())))
      rec.LoginName = OsUserOfUid(::geteuid());
  }
  std::uint8_t stateType = mtInf;
  std::string stateMsg;
  bool changePassword = false;
  std::uint32_t userId = 0;
  for (;;) {
    // Without a name (a log-in after a log-out) nothing is tried: the dialog opens clean, not with
    // the refusal of an attempt nobody made.
    if (rec.LoginName.empty()) {
      stateType = mtInf;
      stateMsg = "Zadejte jméno a heslo";
    } else {
      if (asc->Login(rec.LoginName, rec.Password, rec.NewPassword, userId, stateType, stateMsg, changePassword)) break;
      WriteLog(mtWrn, "Přihlášení odmítnuto: " + LogEscapedText(stateMsg));
    }
    std::string title = asc->App() ? asc->App()->AppTitle() : std::string("Korvi");
    if (!TfrmAppLogin::Execute(rec, (stateType > mtDbg ? mtErr : static_cast<TMsgType>(stateType)), stateMsg, true,
                               changePassword, FAppName, title.empty() ? FAppName : title))
      throw EAbort();
  }
  WriteLog(mtInf, "Přihlášen uživatel " + LogEscapedText(rec.LoginName) + " (" + std::to_string(userId) + ")");
  // The application record comes with the log-in.
  if (asc->ServerIsDLL())
    UseLocalSettingsDatabase(*asc);
  else
    UseServerDataSession(*asc);
  // The name is shown as the account has it written, not as the log-in sent it (in capitals).
  std::string shown = rec.LoginName;
  TUserAccount account;
  if (IAccountStore* store = LocalAccounts(); store && store->FindUser(userId, account) && !account.LoginName.empty())
    shown = account.LoginName;
  else if (std::string client = asc->FindClient(userId).UserName; AnsiSameText(client, rec.LoginName))
    shown = client;
  if (auto admin = SysAdminSlot()) admin->Activate(userId, shown);
  // The key values of the logged-in session (the street view's key and addresses).
  SetCurrentAscKeyValues(MakeRef<TAscKeyValuesClient>(*asc));
}

void TMapLogin::Init_Managers() {
  if (auto tools = DbToolsSlot()) tools->Activate();
  // The change archive reads the user's last actions for undo; it needs the connection.
  if (auto archive = ArchiveSlot()) archive->Activate();
}

namespace {
// The configuration manager's registration contract over the plain adder: path parts joined by "\".
class TShellCfgRightsAdder : public virtual ICfgRightsReg, public virtual TInterfacedObject {
public:
  explicit TShellCfgRightsAdder(const TShellRightAdder& Add) : FAdd(Add) {}
  void RegisterRight(const std::vector<std::string>& Path, const std::vector<std::string>& Description,
                     TSystemGroup DefaultGroup) override {
    auto join = [](const std::vector<std::string>& Parts) {
      std::string s;
      for (const std::string& p : Parts) s += (s.empty() ? "" : "\\") + p;
      return s;
    };
    FAdd(join(Path), join(Description), DefaultGroup);
  }

private:
  const TShellRightAdder& FAdd;
};
}  // namespace

// The registration pass: every manager that keeps rights, in the order of the managers, then the
// toolbars and action modules through the GUI manager. A right missing here would count as an
// administrator's, so an ordinary user would lose the command it guards.
void ShellRightRegistrations(const TShellRightAdder& Add) {
  if (!MapRegistry() || !Add) return;
  if (auto cfg = CfgSlot()) cfg->RegisterRights(MakeRef<TShellCfgRightsAdder>(Add));
  if (auto tools = DbToolsSlot()) tools->RegisterRights(Add);
  Add(SysAdminUsersLogRight, SysAdminUsersLogRightCaption, sgAdministrators);
  for (const TAscRightDef& r : AscActionRights()) Add(r.KeyPath, r.CaptionPath, sgAdministrators);
  if (auto gui = GuiSlot()) gui->RegisterRights(Add);
}

// Reads the logged-in user's rights again (the managers' registrations, the user's set and the
// sets of the user's groups) and hands them to the GUI manager.
void UpdateShellRights() {
  auto admin = SysAdminSlot();
  // The accounts are read where this program carries the server; a server elsewhere hands the
  // user's sets out over the connection.
  TAppServer* server = LocalAppServer();
  TAsc* asc = MapAsc();
  if (!admin || (!server && !asc)) return;
  const std::uint32_t owner = server ? server->Settings().AppOwner
                              : asc->App()  ? static_cast<std::uint32_t>(asc->App()->AppOwner())
                                            : static_cast<std::uint32_t>(asc->ServerId());
  auto rights = MakeRef<TShellRightsMgr>(owner, server ? server->Settings().AppName : asc->AppName(),
                                         ShellRightRegistrations);
  if (server) {
    rights->Update(admin->ActiveUser(), server->Store());
    IAccountStore* store = &server->Store();
    admin->UserNames = [store](std::uint32_t User) {
      TUserAccount u;
      return store->FindUser(User, u) ? u.LoginName : std::string();
    };
  } else {
    rights->Update(admin->ActiveUser(), *asc);
  }
  admin->SetRights(rights);
  if (auto gui = GuiSlot()) gui->RefreshRights(rights);
  // The filter wizard offers the accounts for columns that hold users; the store is looked up
  // at each choice, so a server gone since offers nothing.
  InstallShellFilterSelect([] {
    std::vector<TFilterUser> users;
    if (IAccountStore* accounts = LocalAccounts())
      for (const TUserAccount& u : accounts->Users())
        users.push_back({u.UserID, u.FullName.empty() ? u.LoginName : u.LoginName + " (" + u.FullName + ")"});
    return users;
  });
}

namespace {

// The active user's own password: the old one and the new one twice, until the server takes
// them or the user gives up.
void ChangePasswordExecute() {
  auto admin = SysAdminSlot();
  TAsc* asc = MapAsc();
  if (!admin || !asc) return;
  TUserLoginRec rec;
  rec.LoginName = admin->ActiveUserName();
  TMsgType type = mtInf;
  std::string msg = "Zadejte staré a 2x nové heslo";
  const std::string title = asc->App() ? asc->App()->AppTitle() : AppIdent;
  for (;;) {
    // The name stays read-only in the change mode; the dialog then carries the change's title.
    if (!TfrmAppLogin::Execute(rec, type, msg, true, true, AppIdent, title.empty() ? AppIdent : title)) return;
    std::uint32_t id = 0;
    std::uint8_t stateType = mtInf;
    bool mustChange = false;
    if (asc->Login(rec.LoginName, rec.Password, rec.NewPassword, id, stateType, msg, mustChange)) {
      WriteLog(mtInf, "Uživatel " + LogEscapedText(rec.LoginName) + " si změnil heslo.");
      MessageInfo("Heslo bylo změněno.");
      return;
    }
    type = stateType > mtDbg ? mtErr : static_cast<TMsgType>(stateType);
  }
}
}  // namespace

void TMapLogin::Init_Rights() { UpdateShellRights(); }

void TMapLogin::Init_Configuration() {
  auto cfg = CfgSlot();
  if (!cfg) {
    // A log-out without a new log-in at once released it; this session keeps factory values.
    WriteLog(mtWrn, "Init_Configuration: není naalokováno rozhraní Map.Cfg!");
    return;
  }
  cfg->Activate();
  try {
    cfg->LoadConfiguration(true);
  } catch (const EMsg& e) {
    // The start fails naming the table and the engine's reason, not only that it failed.
    const std::string why = ShellCfgOpenError();
    if (why.empty()) throw;
    throw EMsg(e.Msg() + " (" + why + ")");
  }
}

void TMapLogin::Done_Configuration() {
  if (StartUp().LogoutAfterFailure) return;
  auto cfg = CfgSlot();
  if (!cfg) return;
  cfg->SaveConfiguration(true);
  cfg->Deactivate();
}

void TMapLogin::Done_CfgManager() {
  if (TestGlobalFlag(gfLoggingOut)) return;
  if (auto reg = MapRegistry()) reg->Set(msCfg, nullptr);
}

void TMapLogin::Init_Layers() {
  auto layers = LayersSlot();
  TAsc* asc = MapAsc();
  if (layers && asc && asc->App()) {
    layers->CreateLayers(TextToLayerSet(asc->App()->EnabledLayersText()));
    layers->InitLayers();
  }
}

void TMapLogin::Done_Managers() {
  if (auto layers = LayersSlot()) layers->FreeLayers();
  if (auto archive = ArchiveSlot()) archive->Deactivate();
  if (auto tools = DbToolsSlot()) tools->Deactivate();
}

namespace {
// The log-out followed at once by a new log-in, from the event loop (the menu it was chosen from
// is rebuilt); a log-in that fails or is cancelled ends the program.
void LogoutAndLoginAgain() {
  QTimer::singleShot(0, [] {
    SetGlobalFlag(gfClosing);
    SetGlobalFlag(gfLoggingOut);
    TMapLogin::Logout();
    ClearGlobalFlag(gfLoggingOut);
    ClearGlobalFlag(gfClosing);
    TStartUpState& state = StartUp();
    try {
      TMapLogin::Login();
      if (state.MainForm) state.MainForm->AfterLogin(state.MainForm->windowTitle().toStdString());
    } catch (const EAbort&) {
      if (state.MainForm) state.MainForm->close();
    } catch (const EMsg& e) {
      e.Show();
      state.ExitCode = KorviExitStartFailed;
      if (state.MainForm) state.MainForm->close();
    } catch (const std::exception& e) {
      MessageError(e.what());
      state.ExitCode = KorviExitStartFailed;
      if (state.MainForm) state.MainForm->close();
    }
  });
}

// Why the program lock cannot be offered to the active user: an account that logs in through
// the operating system has no password at the server (which takes any for it), so only the
// system's own password of the account can open the lock, where the system can check one.
std::string SystemLockUnavailable() {
  if (!ActiveIsSystemLogin()) return {};
  Ref<IOsPasswordChecker> checker = OsPasswordChecker();
  return checker ? checker->Unavailable(OsUserOfUid(::geteuid())) : std::string("Heslo účtu nelze ověřit.");
}

// The program lock: the user's password again (the server's account, or the operating system's
// for an account that logs in through it); cancelling or a failure ends the program through its
// own "/kill" path.
void SystemLockExecute() {
  auto admin = SysAdminSlot();
  TAsc* asc = MapAsc();
  TUserLoginRec rec;
  rec.LoginName = admin ? admin->ActiveUserName() : std::string();
  const bool osAccount = ActiveIsSystemLogin();
  if (const std::string why = SystemLockUnavailable(); !why.empty()) {
    MessageWarning("Program nelze zamknout: %s", {why});
    return;
  }
  Ref<IOsPasswordChecker> checker = osAccount ? OsPasswordChecker() : nullptr;
  const std::string osUser = osAccount ? OsUserOfUid(::geteuid()) : std::string();
  TMsgType stateType = mtInf;
  std::string stateMsg = osAccount ? "Zadejte heslo účtu operačního systému" : "Zadejte jméno a heslo";
  bool changePassword = false;
  const std::string title = asc && asc->App() ? asc->App()->AppTitle() : AppIdent;
  WriteLog(mtInf, "Program zamčen uživatelem " + LogEscapedText(rec.LoginName) + ".");
  try {
    for (;;) {
      if (!TfrmAppLogin::Execute(rec, stateType, stateMsg, false, changePassword, AppIdent, title)) break;
      changePassword = false;
      if (osAccount) {
        // Never an empty password, whatever the system would take.
        if (rec.Password.empty()) {
          stateType = mtErr;
          stateMsg = "Heslo musí být vyplněno.";
          continue;
        }
        std::string error;
        const bool ok = checker->Check(osUser, rec.Password, error);
        std::fill(rec.Password.begin(), rec.Password.end(), '\0');
        if (ok) {
          WriteLog(mtInf, "Program odemčen.");
          return;
        }
        WriteLog(mtWrn, "Zámek programu: heslo účtu operačního systému odmítnuto: " + error);
        stateType = mtErr;
        stateMsg = error;
        continue;
      }
      std::uint32_t userId = 0;
      std::uint8_t type = mtInf;
      if (asc && asc->Login(rec.LoginName, rec.Password, rec.NewPassword, userId, type, stateMsg, changePassword)) {
        WriteLog(mtInf, "Program odemčen.");
        return;
      }
      stateType = type > mtDbg ? mtErr : static_cast<TMsgType>(type);
    }
  } catch (const std::exception& e) {
    MessageError(e.what());
  }
  WriteLog(mtWrn, "Zámek programu nebyl odemčen: program se ukončí.");
  SetGlobalFlag(gfClosing);
  ::kill(::getpid(), SIGTERM);
}
}  // namespace

namespace {
void RegisterServerActions(TMapGUI& Gui) {
  TMapGUI* g = &Gui;
  Gui.RegisterActionModule(TASCActions::StaticClassName, [g](QObject* o) {
    auto* m = new TASCActions(o);
    TASCHooks& h = m->Hooks;
    h.HasRight = ActiveHasRight;
    h.ConnectedClients = [] {
      if (TAsc* asc = MapAsc()) TfrmConnectedClients::Execute(*asc, ActiveHasRight);
    };
    h.PluginInfo = [] {
      if (TAsc* asc = MapAsc()) TPluginInfoDlg::Execute(*asc);
    };
    h.PlaceInMenu = [g](TASCActions& M) {
      TTbMainMenu* menu = g->MainMenuBar();
      auto sys = menu ? menu->GetItem("SystemMnu") : nullptr;
      if (!sys) return;
      sys->Add(mikItem, "ConnectedClients", 2.0)->SetAction(M.Action("actConnectedClients"));
      sys->Add(mikItem, "PluginInfo", 2.5)->SetAction(M.Action("actPluginInfo"));
    };
    return m;
  });
}
}  // namespace

void TMapLogin::Init_MapGUI() {
  auto reg = MapRegistry();
  TMapMainForm* form = StartUp().MainForm;
  if (!reg || !form) return;
  // The dispatcher comes first: the log-in's modes are registered with it at once.
  auto omd = MakeRef<TMapOMD>();
  reg->Set(msOMD, omd);
  // The tool windows of a mode come and go with it (the GUI manager of the moment).
  omd->OnShowDependedTools = [](TOperatingModeType Mode) {
    if (auto gui = GuiSlot()) gui->ShowDependedTools(Mode);
  };
  omd->OnHideDependedTools = [](TOperatingModeType Mode) {
    if (auto gui = GuiSlot()) gui->HideDependedTools(Mode);
  };
  RegisterLoginModes(*omd);
  // Street view and panorama come with their application modules.
  TAsc* streetAsc = MapAsc();
  const bool streetView = streetAsc && streetAsc->GetEnabledModule(static_cast<TAppModule>(StreetViewModule));
  const bool panorama = streetAsc && streetAsc->GetEnabledModule(amPanorama);
  RegisterStreetViewModes(*omd, streetView, panorama);
  // The print of the map ("Tisk") belongs to the application module of the graphics' print.
  TAsc* printAsc = MapAsc();
  const bool printMap = printAsc && printAsc->GetEnabledModule(AppModuleOfName("ReportGrf"));
  if (printMap) {
    RegisterPrintMode(*omd);
    // The title line names the application's file.
    SetMapPrintFileNameSource([] {
      TAsc* asc = MapAsc();
      return asc && asc->App() ? asc->App()->DefaultAppTableName() : std::string();
    });
  }
  auto gui = MakeRef<TMapGUI>(form);
  reg->Set(msGUI, gui);
  gui->RegisterToolBar(TTbMainMenu::StaticClassName, [](QWidget* o) { return new TTbMainMenu(o); });
  gui->RegisterToolBar(TTBView::StaticClassName, [](QWidget* o) { return new TTBView(o); });
  gui->RegisterToolBar(TTBViewManager::StaticClassName, [](QWidget* o) { return new TTBViewManager(o); });
  RegisterSnapToolBars(*gui);
  TMapGUI* g = gui.get();
  // Process control's window: the running drawing's layer and count, its abort (Esc) and the
  // timing table of the last run.
  gui->RegisterToolWindow("TTwProcessControl", [](QMainWindow* o) -> TMapToolWindow* {
    auto pc = ProcessControlSlot();
    if (!pc) return nullptr;
    auto* w = new TTwProcessControl(o, pc);
    ConnectProcessControlWindow(*pc, w);
    return w;
  });
  gui->RegisterToolBar(TTbFind::StaticClassName, [g](QWidget* o) { return new TTbFind(o, g); });
  // The overview of the working area, where every map window shows what it looks at; "Zobrazit"
  // shows and hides it like the other tool windows.
  gui->RegisterToolWindow(TTwPreview::StaticClassName, [](QMainWindow* o) -> TMapToolWindow* { return new TTwPreview(o); });
  // The operating modes' own windows and toolbar: the identification's tree of what a click found,
  // the typed coordinates handed to the running mode, and the measuring toolbar.
  // Each layer registers its page of the identification window when the window exists.
  gui->RegisterToolWindow(TTWIdent::StaticClassName, [](QMainWindow* o) -> TMapToolWindow* { return new TTWIdent(o); });
  // Its "Vyhledat souřadnici" shows the typed position through the localisation manager.
  gui->RegisterToolWindow(TTwPrecissionInput::StaticClassName, [](QMainWindow* o) -> TMapToolWindow* {
    auto* w = new TTwPrecissionInput(o);
    w->Localize = [](const std::string& Caption, const Ref<IGrfObject>& Obj) {
      Ref<TMapInterface> reg = MapRegistry();
      if (Ref<TLocalizationMgr> loc = reg ? reg->As<TLocalizationMgr>(msLocalization) : nullptr)
        loc->Localize(Caption, Obj);
    };
    return w;
  });
  gui->RegisterToolBar(TtbMeasureDistance::StaticClassName, [](QWidget* o) { return new TtbMeasureDistance(o); });
  if (printMap) gui->RegisterToolBar(TtbPrint::StaticClassName, [](QWidget* o) { return new TtbPrint(o); });
  // The geodetic constructions over the measuring or an editing mode; after the print's toolbar,
  // so that the menu of the modes keeps the places of the items before them.
  gui->RegisterToolBar(TtbGeodetic::StaticClassName, [](QWidget* o) { return new TtbGeodetic(o); });
  // The print cut-out's toolbar comes last of the log-in's toolbars, as it does in their order.
  gui->RegisterToolBar(TtbCutOut::StaticClassName, [](QWidget* o) { return new TtbCutOut(o); });
  // "Zobrazení a identifikace": each layer's branch of the display tree for the chosen map window,
  // in the window's draw order; a switch redraws the window (or every window).
  gui->RegisterToolWindow(TTwLayerDisplay::StaticClassName, [g](QMainWindow* o) -> TMapToolWindow* {
    auto* w = new TTwLayerDisplay(o);
    w->SetCfgMgr(CfgSlot());
    w->BuildDisplaySettings = [](int WinID) -> Ref<IldItem> {
      Ref<IldItem> root = TldItem::CreateRoot();
      if (auto layers = LayersSlot())
        for (TLayerType kind : layers->GetDrawOrder(WinID))
          if (auto life = QueryInterface<IViewLayerLife>(layers->GetLayer(kind)))
            if (auto cfg = QueryInterface<ILayerConfig>(life->Settings())) cfg->WDADefine(root);
      return root;
    };
    w->DrawingRunning = [] {
      auto pc = ProcessControlSlot();
      return pc && pc->Running();
    };
    w->OnSwitched = [g](int WinID, bool AllWindows) {
      IMapWindows* windows = g->MapWindows();
      if (!windows) return;
      for (int i = 0; i < 4; ++i)
        if (IMapWindow* mw = windows->Window(i); mw && (AllWindows || i == WinID)) mw->RedrawMap();
    };
    w->Redefine();
    return w;
  });
  // The street-level imagery's windows come last: "Zobrazit" keeps the rows of those before them.
  if (streetView)
    gui->RegisterToolWindow(TTwStreetView::StaticClassName, [](QMainWindow* o) -> TMapToolWindow* { return new TTwStreetView(o); });
  if (panorama)
    gui->RegisterToolWindow(TTwPanorama::StaticClassName, [](QMainWindow* o) -> TMapToolWindow* { return new TTwPanorama(o); });
  // The kernel's commands ask this session's dispatcher: the GUI manager that creates them goes
  // at the same log-out.
  Ref<IMapOMD> sessionModes = omd;
  gui->RegisterActionModule(TMapKernelActions::StaticClassName, [g, sessionModes](QObject* o) {
    auto* k = new TMapKernelActions(o, g);
    auto* modes = new TKernelModesOMD(sessionModes);
    QObject::connect(k, &QObject::destroyed, [modes] { delete modes; });
    k->Modes = modes;
    TKernelHooks& h = k->Hooks;
    h.Logout = LogoutAndLoginAgain;
    h.SystemLock = SystemLockExecute;
    h.SystemLockUnavailable = SystemLockUnavailable;
    h.AboutApp = [] {
      TAsc* asc = MapAsc();
      std::string server = asc && asc->Connected() ? asc->ServerName() + " (" + asc->ServerAddress() + ")" : "";
      TfrmAbout::Execute(ApplicationTitle(), server);
    };
    h.Template = OpenTemplateBrowser;
    // The remembered answers of the optional questions live in the user's current store.
    auto desktop = [] {
      auto cfg = CfgSlot();
      return cfg ? cfg->Dyn() : nullptr;
    };
    h.OptionalMessages = [desktop] {
      if (auto store = desktop()) TfrmOptionalMsg::Execute(*store, StartUp().MainForm);
    };
    h.RestoreMessages = [desktop] {
      auto store = desktop();
      if (!store) return;
      std::set<int> all;
      for (const TOptionalMsgEntry& e : OptionalMsgEntries(*store)) all.insert(e.Number);
      OptionalMsgRemove(*store, all);
    };
    h.HasRight = ActiveHasRight;
    h.UserSystemLogin = ActiveIsSystemLogin;
    h.UserAdministrator = ActiveAdministersApplication;
    h.ToolHints = [] {
      auto tools = DbToolsSlot();
      if (tools && tools->ToolHints()) TToolHintsDlg::Execute(*tools->ToolHints());
    };
    // All the notes; the newest date shown goes to the user's store.
    h.News = [desktop] { TNewsDlg::Execute(true, desktop().get()); };
    // The counted uses of the street view, in the list browser of the table.
    h.StreetViewAccess = [] {
      TJivError error;
      Ref<IStreetViewAccessFile> file = TStreetViewAccessFile::Open(error);
      if (!file) {
        TAsc* asc = MapAsc();
        MessageJivTableError(asc && asc->App() ? asc->App()->GetAppModuleProxy(static_cast<TAppModule>(StreetViewModule)) : std::string(),
                             StreetViewAccessTableName, JivErrorText(error));
        return;
      }
      TbrwMulti::Execute(file->FetchDataSource(), StreetViewAccessWizardFields, "StreetViewAccess", "StreetViewAccess",
                         "Statistika přístupů StreetView");
      file->Close();
    };
    h.ModuleEnabled = [](int Module) {
      TAsc* asc = MapAsc();
      return asc && Module > 0 && Module < 40 && asc->GetEnabledModule(static_cast<TAppModule>(Module));
    };
    return k;
  });
  gui->RegisterActionModule(TGuiActions::StaticClassName, [g](QObject* o) {
    auto* m = new TGuiActions(o, g);
    // The street view's key and addresses belong to the administrators of an application that
    // carries the street view.
    m->StreetViewAllowed = [] {
      TAsc* asc = MapAsc();
      return asc && asc->GetEnabledModule(static_cast<TAppModule>(StreetViewModule)) && ActiveAdministersApplication();
    };
    m->StreetViewRunning = [] {
      Ref<IMapOMD> modes = ViewOMD();
      return modes && (modes->GetIsRunning(omStreetView) || modes->GetIsRunning(omPanorama));
    };
    m->OnStreetViewApiKey = [] { TfrmStreetViewApiKey::Execute(ActiveAdministersApplication()); };
    return m;
  });
  RegisterLocalizationActions(*gui);
  gui->RegisterActionModule(TSysAdminActions::StaticClassName, [g](QObject* o) {
    auto* m = new TSysAdminActions(o);
    TSysAdminHooks& h = m->Hooks;
    h.Administrator = ActiveIsAdministrator;
    h.SystemLogin = ActiveIsSystemLogin;
    h.HasRight = ActiveHasRight;
    h.ShowSysAdmin = [] {
      if (TfrmSysAdmin::Execute())
        if (auto reg = MapRegistry()) reg->RefreshCfg();
    };
    h.AfterSysAdmin = [g] {
      UpdateShellRights();
      g->RefreshControls();
    };
    h.ChangePassword = ChangePasswordExecute;
    h.UsersLog = [] {
      if (IAccountStore* store = LocalAccounts()) TfrmUsersLog::Execute(*store);
    };
    h.PlaceInMenu = [g](TSysAdminActions& M) {
      TTbMainMenu* menu = g->MainMenuBar();
      auto sys = menu ? menu->GetItem("SystemMnu") : nullptr;
      if (!sys) return;
      sys->Add(mikItem, "ShowSysAdmin", 1.0)->SetAction(M.Action("actShowSysAdmin"));
      sys->Add(mikItem, "ChangePassword", 3.0)->SetAction(M.Action("actChangePassword"));
      sys->Add(mikItem, "UsersLog", 1.1)->SetAction(M.Action("actUsersLog"));
    };
    return m;
  });
  // "Konfigurace ..." (F10): the active user's own settings, first in the settings menu.
  gui->RegisterActionModule("TCfgActions", [g](QObject* o) {
    auto* m = new TCfgActions(o, CfgSlot());
    m->PlaceInMenu = [g](TCfgActions& M) {
      TTbMainMenu* menu = g->MainMenuBar();
      auto settings = menu ? menu->GetItem("SettingsMnu") : nullptr;
      if (settings) settings->Add(mikItem, "EditCfg", 0.5)->SetAction(M.aEditCfg());
    };
    return m;
  });
  RegisterServerActions(*gui);
}

namespace {
// The news wait while the log-in still runs or a window waits for the user's answer (a question
// of a module's start): a modal window over an unanswered question would leave the question
// unreachable.
void ShowNewsWhenFree() {
  if (TestGlobalFlag(gfStarting) || QApplication::activeModalWidget()) {
    QTimer::singleShot(200, ShowNewsWhenFree);
    return;
  }
  auto cfg = CfgSlot();
  if (auto store = cfg ? cfg->Dyn() : nullptr) TNewsDlg::Execute(false, store.get());
}
}  // namespace

void TMapLogin::Init_AppHooks() {
  TStartUpState& state = StartUp();
  auto gui = GuiSlot();
  if (gui) {
    gui->Activate();
    // The toolbars and action modules exist from the activation on: the registration pass runs
    // again so that their rights count with the defaults they give, not as administrators' only.
    UpdateShellRights();
    InstallFindHooks(*gui);
  }
  TAsc* asc = MapAsc();
  std::string title = asc && asc->App() ? asc->App()->AppTitle() : std::string();
  if (title.empty()) title = FAppName;
  SetApplicationTitle(title);
  if (state.MainForm) state.MainForm->AfterLogin(title);
  // The release notes the user has not seen, by themselves once the log-in is over (they are
  // shown in the user's own store, so each appears once per user).
  if (state.NewsAfterLogin && !SilentMode()) QTimer::singleShot(0, ShowNewsWhenFree);
  // The idle update of every command, after what may change them and now and then.
  if (!state.IdleTimer) {
    state.IdleTimer = new TIdleGate([] {
      // While the definition editor holds the registry's GUI manager, dispatcher and snap
      // manager, the main window's tick waits: what it would update is the editor's.
      auto g = GuiSlot();
      if (g && g->EditedDefinition() != 0) return;
      if (g) g->UpdateControls();
      const Ref<TStatusBarMgr>& bar = StartUp().StatusBar;
      if (bar && !TestGlobalFlag(gfClosing)) bar->Update();
    });
  }
  state.IdleTimer->Start();
}

void TMapLogin::Init_PreviousRun() {
  auto timeText = [](const QVariant& v) {
    return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")).toStdString();
  };
  if (UserIniExists(PreviousRunKey("Terminated-time"))) {
    std::string when = timeText(ReadUserIni(PreviousRunKey("Terminated-time")));
    std::string sender = ReadUserIni(PreviousRunKey("Terminated-sender")).toString().toStdString();
    if (!sender.empty())
      MessageInfo("Předchozí běh aplikace byl " + when + " vzdáleně ukončen uživatelem " + sender);
    else
      MessageInfo("Předchozí běh aplikace byl " + when + " vzdáleně ukončen operátoren Pondexu");
  }
  if (UserIniExists(PreviousRunKey("Disconnected-time"))) {
    std::string when = timeText(ReadUserIni(PreviousRunKey("Disconnected-time")));
    MessageInfo("Předchozí běh aplikace byl " + when + " ukončen přerušením spojení s Pondexem!");
  }
  RemoveUserIni(PreviousRunKey("Terminated-time"));
  RemoveUserIni(PreviousRunKey("Terminated-sender"));
  RemoveUserIni(PreviousRunKey("Disconnected-time"));
}

void TMapLogin::Done_AppHooks() {
  if (TIdleGate* idle = StartUp().IdleTimer) idle->Stop();
  // The running modes end top-down while the settings and the GUI are still there: each saves its
  // own settings, and an open edit asks its question rather than being dropped.
  if (Ref<IMapOMD> omd = ViewOMD()) {
    try {
      omd->ModesDeactivate(AllOperatingModes);
    } catch (const std::exception& e) {
      WriteLog(mtErr, e.what());
    }
  }
  auto gui = GuiSlot();
  if (!gui) return;
  try {
    gui->Deactivate();
  } catch (const std::exception& e) {
    WriteLog(mtErr, e.what());
  }
}

void TMapLogin::Done_MapGUI() {
  auto reg = MapRegistry();
  if (!reg) return;
  if (auto gui = GuiSlot()) {
    gui->CloseAll();
    gui->FreeTools();
  }
  reg->Set(msOMD, nullptr);
  reg->Set(msGUI, nullptr);
}

void TMapLogin::Done_User() {
  SetCurrentAscKeyValues(nullptr);
  if (TAsc* asc = MapAsc()) asc->Logout();
  if (auto admin = SysAdminSlot()) admin->Deactivate();
}

void TMapLogin::Done_TempDir() {
  // The running program's temporary folder goes with its content; links in it are removed, never
  // followed. Folders left by copies of the program that are no longer running (a crash, a kill)
  // go too; those of copies still running stay theirs.
  if (!MapRegistry() || !MapAsc()) return;
  try {
    std::string dir = GetAppTempDir();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    RemoveTreeNoFollow(dir);
    RemoveTempDirsOfEndedPrograms(GetAppTempRoot());
  } catch (const std::exception& e) {
    WriteLog(mtWrn, e.what());
  }
}

void TMapLogin::Done_Connection() {
  if (TAsc* asc = MapAsc()) asc->Disconnect();
}

// --- program entry -----------------------------------------------------------------------------

namespace {
// Apart from the start-up state: the signal handler writes to it, and reaches it without the
// guard of a function's static.
int gTermPipe[2] = {-1, -1};

void OnTermSignal(int) {
  char c = 1;
  ssize_t w = ::write(gTermPipe[1], &c, 1);
  (void)w;
}

// "/kill" and the close request of another instance end this one in order: log-out, shut-down.
void InstallTermHandler(QApplication& App) {
  if (::pipe(gTermPipe) != 0) return;
  auto* n = new QSocketNotifier(gTermPipe[0], QSocketNotifier::Read, &App);
  QObject::connect(n, &QSocketNotifier::activated, &App, [n] {
    char c;
    ssize_t r = ::read(gTermPipe[0], &c, 1);
    (void)r;
    n->setEnabled(false);
    WriteLog(mtInf, "Program ukončen na žádost jiného procesu.");
    if (TMapMainForm* form = StartUp().MainForm) {
      form->OnCloseQuery = [] { return true; };
      form->close();
    }
    QApplication::quit();
  });
  struct sigaction sa {};
  sa.sa_handler = OnTermSignal;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGTERM, &sa, nullptr);
}
}  // namespace

int KorviMain(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string exe = ExeFileName();
  SetLogFileName(DefaultLogFileName(exe));
  if (!args.empty() && AnsiSameText(args[0], "/kill")) {
    pid_t pid = args.size() > 1 ? ParsePid(args[1]) : 0;
    if (pid > 0 && pid != ::getpid()) {
      bool ok = KillInstance(pid, 5000);
      WriteLog(ok ? mtInf : mtWrn, "Ukončení instance " + std::to_string(pid) + (ok ? ": provedeno" : ": nepodařilo se"));
    }
    return 0;
  }
  // Unattended runs (services, tests) answer every question as declined and show no box.
  if (const char* s = std::getenv("KORVI_SILENT"); s && *s == '1') SetSilentMode(true);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Korvi"));
  QApplication::setApplicationVersion(QStringLiteral("0.1"));
  if (!args.empty() && AnsiSameText(args[0], "/setup")) {
    // The embedded server's setup: the local data folder with its first user.
    try {
      bool created = false;
      EnsurePrivateFolder(LocalDataHome(), created);
      EnsurePrivateFolder(EmbeddedDataFolder(), created);
      WriteLog(mtInf, "Nastavení datové složky " + LocalDataHome() + " dokončeno.");
      return 0;
    } catch (const std::exception& e) {
      MessageError(e.what());
      return 1;
    }
  }
  if (!args.empty()) SetCommandLineLoginName(args[0]);

  TInstanceLock lock(TInstanceLock::FileNameFor(exe));
  if (!lock.Acquire()) {
    pid_t other = lock.Holder();
    WriteLog(mtInf, "Nalezena další instance aplikace (proces " + std::to_string(other) + ").");
    TInstanceAnswer answer = iaCancel;
    if (const TInstanceQuestion& question = StartUp().InstanceQuestion) {
      answer = question();
    } else if (!SilentMode()) {
      bool yes = false;
      if (MessageQuestion("Byla nalezena další instance aplikace.<br>Zrušit ji?<br>(prováděné změny mohou být ztraceny)", yes))
        answer = yes ? iaYes : iaNo;
    }
    if (answer != iaYes) {
      // Declined (or not asked): this start ends and says why.
      MessageWarning("Program už běží (proces " + std::to_string(other) + ").<br>Toto spuštění se ukončí.");
      return KorviExitOtherInstance;
    }
    if (!TerminateOtherInstances(5000)) {
      MessageWarning("Chyba při rušení procedů instancí.<br>Doporučujeme provést odhlášení a přihlášení uživatele.");
      return KorviExitOtherInstance;
    }
    lock.Acquire();
  }
  InstallTermHandler(app);
  const int rc = RunProgram();
  SetLogFileName("");
  return rc;
}

int RunProgram() {
  StartUp().ExitCode = 0;
  int rc = 0;
  try {
    TMapInit::MapInitialization();
    rc = QApplication::exec();
  } catch (const EAbort&) {
    // The user's own cancel.
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("Start programu selhal: ") + e.what());
    ReportStartFailure(e.what());
  } catch (...) {
    WriteLog(mtErr, "Start programu selhal: neznámá výjimka.");
    ReportStartFailure("Neznámá výjimka při startu programu.");
  }
  try {
    TMapInit::MapFinalization();
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("Ukončení programu selhalo: ") + e.what());
  } catch (...) {
    WriteLog(mtErr, "Ukončení programu selhalo: neznámá výjimka.");
  }
  WriteLog(mtInf, "Program ukončen.");
  return rc != 0 ? rc : StartUp().ExitCode;
}

}  // namespace korvi
