// What is still shut in the running program, as a new user meets it: the program starts on its own
// configuration (never a stand-in that enables every module), logs in as the other program tests
// do, and walks what it offers. It lists
//   hook:<owner>::<member>   every hook of an action module, a layer or a shared hook table that the
//                            start-up left unset (an opener as "Openers/<command>", an editor of the
//                            attached files as "Editors/<command>");
//   command:<name>           every command that is hidden only because such a hook is unset: it
//                            shows once the walk gives every unset hook a do-nothing stand-in for
//                            one visibility pass (taken back at once, before anything runs);
//   answer:<name>            every command of the main menu, the toolbars and the object tools that,
//                            run with the real hooks, answers "tato verze programu ještě neumí",
//                            "není v této verzi programu k dispozici" or that its operating mode is
//                            not registered (the message boxes in their silent mode: the answers
//                            are read from the log, no box stays open);
//   mode:<name>              every operating mode a command asked for that the dispatcher has no
//                            class for.
// The list is compared with data/still-shut.txt, where each entry names the open issue that brings
// it: a door found shut that the file does not name fails the test, and so does a line whose door
// is open now (the file only shrinks and stays true).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "appserver/admin/A_ASC.h"
#include "appserver/admin/A_SysAdmin.h"
#include "dbaccess/JIV.h"
#include "engine/remote/nxrmServerHandler.h"
#include "base/R_Log.h"
#include "greenery/Korvi_Actions.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_MaskDlg.h"
#include "greenery/Korvi_OblastDlg.h"
#include "greenery/Korvi_S_DbFile.h"
#include "layers/cadastre/parcels/R_ParInstall.h"
#include "layers/grf/I_SelectFile.h"
#include "layers/grf/actions/A_GrfSelect.h"
#include "layers/grf/actions/A_LayerGrf.h"
#include "layers/grf/admin/R_GrfAdminHooks.h"
#include "layers/grf/admin/R_GrfObjectInfo.h"
#include "layers/grf/admin/R_Situation.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"
#include "layers/grf/browser/Br_Grf.h"
#include "layers/thematic/area/S_LayerArea.h"
#include "modes/M_OMD.h"
#include "modes/O_Ident.h"
#include "modes/edit/Tb_ObjectTools.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/dialogs/Tb_ActiveTheme.h"
#include "rtl/CodePage.h"
#include "shell/gui/A_MapKernel.h"
#include "shell/korvi/tests/ServerProcessKit.h"
#include "shell/korvi/tests/SittingKit.h"

namespace korvi {
namespace {

using namespace sittingtest;

// ---- the list file --------------------------------------------------------------------------------

const char* const ListFileName = "still-shut.txt";

std::string ListFilePath() { return (fs::path(KORVI_TEST_DATA) / ListFileName).string(); }

// The entries of the file by key with their issue numbers; blank lines and lines starting with
// "#" are comments. A line that is not "key<TAB>number" is a fault of the file.
std::map<std::string, int> ReadList(const std::string& Path, std::vector<std::string>& Faults) {
  std::map<std::string, int> out;
  std::ifstream f(Path);
  if (!f) {
    Faults.push_back("cannot read " + Path);
    return out;
  }
  std::string line;
  for (int n = 1; std::getline(f, line); ++n) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    int issue = 0;
    if (tab == std::string::npos || tab == 0 || std::sscanf(line.c_str() + tab + 1, "%d", &issue) != 1 || issue <= 0) {
      Faults.push_back(ListFileName + (":" + std::to_string(n)) + ": not \"key<TAB>issue\": " + line);
      continue;
    }
    if (!out.emplace(line.substr(0, tab), issue).second)
      Faults.push_back(ListFileName + (":" + std::to_string(n)) + ": named twice: " + line.substr(0, tab));
  }
  return out;
}

// ---- hooks ----------------------------------------------------------------------------------------

// A hook as the walk sees it: whether it is set, a do-nothing stand-in for the visibility probe,
// and taking the stand-in back.
struct THook {
  std::string Key;
  std::function<bool()> Set;
  std::function<void()> StandIn;
  std::function<void()> Clear;
};

// A stand-in that does nothing and answers the empty value of its result.
template <class R, class... A>
void GiveStandIn(std::function<R(A...)>& F) {
  F = [](A...) -> R {
    if constexpr (!std::is_void_v<R>) return R{};
  };
}

template <class F>
THook Hook(std::string Key, F* Slot) {
  return THook{std::move(Key), [Slot] { return static_cast<bool>(*Slot); }, [Slot] { GiveStandIn(*Slot); },
               [Slot] { *Slot = nullptr; }};
}

#define KORVI_HOOK(Owner, Object, Member) Hook(std::string("hook:" #Owner "::" #Member), &(Object).Member)

// The hooks of the program that open something or answer for a part of the program. Hooks whose
// header gives them a fallback of their own shut nothing when unset and are not walked: the
// layer's questions and boxes, the progress's question, the print manager's settings, the
// selection's "at once", the layer's own dialog of the automatic creation (AutoCreateDialog), the
// masks' own browser of the areas (TMaskDlg::ChooseOblast); nor TLayerGrfActionHooks::ControlSize,
// which no command reads.
std::vector<THook> ProgramHooks(TMapGUI& Gui, TLayerGRF& Layer) {
  std::vector<THook> out;
  for (TMapActionModule* m : Gui.ActionModules()) {
    if (auto* g = dynamic_cast<TLayerGrfActions*>(m)) {
      TLayerGrfActionHooks& h = g->Hooks;
      for (THook k : {KORVI_HOOK(TLayerGrfActionHooks, h, Busy), KORVI_HOOK(TLayerGrfActionHooks, h, ModuleEnabled),
                      KORVI_HOOK(TLayerGrfActionHooks, h, AppName), KORVI_HOOK(TLayerGrfActionHooks, h, LayerDatabase),
                      KORVI_HOOK(TLayerGrfActionHooks, h, CfgDatabase),
                      KORVI_HOOK(TLayerGrfActionHooks, h, SyncTableExists),
                      KORVI_HOOK(TLayerGrfActionHooks, h, CompanyTable),
                      KORVI_HOOK(TLayerGrfActionHooks, h, CodeBookTable), KORVI_HOOK(TLayerGrfActionHooks, h, Templates),
                      KORVI_HOOK(TLayerGrfActionHooks, h, SelectCount),
                      KORVI_HOOK(TLayerGrfActionHooks, h, SelectFileCount), KORVI_HOOK(TLayerGrfActionHooks, h, MainMenu),
                      KORVI_HOOK(TLayerGrfActionHooks, h, RegisterAction),
                      KORVI_HOOK(TLayerGrfActionHooks, h, ExecSql), KORVI_HOOK(TLayerGrfActionHooks, h, UniqueTableName),
                      KORVI_HOOK(TLayerGrfActionHooks, h, CreateResultTable),
                      KORVI_HOOK(TLayerGrfActionHooks, h, ShowSqlBrowser), KORVI_HOOK(TLayerGrfActionHooks, h, SqlWizard),
                      KORVI_HOOK(TLayerGrfActionHooks, h, Warning), KORVI_HOOK(TLayerGrfActionHooks, h, Error),
                      KORVI_HOOK(TLayerGrfActionHooks, h, WaitCursor), KORVI_HOOK(TLayerGrfActionHooks, h, TableExists),
                      KORVI_HOOK(TLayerGrfActionHooks, h, ExecInTransaction),
                      KORVI_HOOK(TLayerGrfActionHooks, h, OpenStyleTable),
                      KORVI_HOOK(TLayerGrfActionHooks, h, SelectGraphicDialog),
                      KORVI_HOOK(TLayerGrfActionHooks, h, SelectAreaMode),
                      KORVI_HOOK(TLayerGrfActionHooks, h, BrowseDatabase),
                      KORVI_HOOK(TLayerGrfActionHooks, h, FindByDatabase),
                      KORVI_HOOK(TLayerGrfActionHooks, h, EditCompany)})
        out.push_back(std::move(k));
      // The openers by command: only the commands whose opener is one of the map's entries (a
      // command that another hook opens shows no change when the map gets its name).
      for (QAction* a : g->Actions()) {
        const std::string name = a->objectName().toStdString();
        if (!g->HasOpener(name)) {
          h.Openers[name] = [] {};
          const bool byMap = g->HasOpener(name);
          h.Openers.erase(name);
          if (!byMap) continue;
        }
        out.push_back(THook{"hook:TLayerGrfActionHooks::Openers/" + name, [g, name] { return g->HasOpener(name); },
                            [g, name] { g->Hooks.Openers[name] = [] {}; },
                            [g, name] { g->Hooks.Openers.erase(name); }});
      }
    } else if (auto* k = dynamic_cast<TKorviActions*>(m)) {
      for (THook x : {KORVI_HOOK(TKorviActions, *k, PlaceInMenu), KORVI_HOOK(TKorviActions, *k, HasRight),
                      KORVI_HOOK(TKorviActions, *k, ModuleEnabled), KORVI_HOOK(TKorviActions, *k, AppVariable),
                      KORVI_HOOK(TKorviActions, *k, ServerApplications), KORVI_HOOK(TKorviActions, *k, RunningModes),
                      KORVI_HOOK(TKorviActions, *k, WorkTableName), KORVI_HOOK(TKorviActions, *k, HasWorkFile),
                      KORVI_HOOK(TKorviActions, *k, HasActiveFile), KORVI_HOOK(TKorviActions, *k, App),
                      KORVI_HOOK(TKorviActions, *k, BrwTaxon), KORVI_HOOK(TKorviActions, *k, BrwUdrzba),
                      KORVI_HOOK(TKorviActions, *k, BrwUdrzbaOp), KORVI_HOOK(TKorviActions, *k, ExportUdrzba),
                      KORVI_HOOK(TKorviActions, *k, ImportUdrzba), KORVI_HOOK(TKorviActions, *k, ExportHMG),
                      KORVI_HOOK(TKorviActions, *k, ImportHMG), KORVI_HOOK(TKorviActions, *k, AktCenUdrzby),
                      KORVI_HOOK(TKorviActions, *k, SestavaEvidenceUdrzby),
                      KORVI_HOOK(TKorviActions, *k, NastaveniPKUDleUdrzby),
                      KORVI_HOOK(TKorviActions, *k, ZasazeneObjekty), KORVI_HOOK(TKorviActions, *k, ShowRect),
                      KORVI_HOOK(TKorviActions, *k, ImportBodovehoPole), KORVI_HOOK(TKorviActions, *k, SpImportFromSHP),
                      KORVI_HOOK(TKorviActions, *k, SummaryDlg), KORVI_HOOK(TKorviActions, *k, EndViewModes),
                      KORVI_HOOK(TKorviActions, *k, DrawArea), KORVI_HOOK(TKorviActions, *k, AppRegistrationName),
                      KORVI_HOOK(TKorviActions, *k, LayerEnabled), KORVI_HOOK(TKorviActions, *k, GrfPassword)})
        out.push_back(std::move(x));
    } else if (auto* k = dynamic_cast<TMapKernelActions*>(m)) {
      TKernelHooks& h = k->Hooks;
      for (THook x : {KORVI_HOOK(TKernelHooks, h, Logout), KORVI_HOOK(TKernelHooks, h, SystemLock),
                      KORVI_HOOK(TKernelHooks, h, SystemLockUnavailable), KORVI_HOOK(TKernelHooks, h, AboutApp),
                      KORVI_HOOK(TKernelHooks, h, News), KORVI_HOOK(TKernelHooks, h, ToolHints),
                      KORVI_HOOK(TKernelHooks, h, OptionalMessages), KORVI_HOOK(TKernelHooks, h, RestoreMessages),
                      KORVI_HOOK(TKernelHooks, h, Template), KORVI_HOOK(TKernelHooks, h, StreetViewAccess),
                      KORVI_HOOK(TKernelHooks, h, GrfCacheEmpty), KORVI_HOOK(TKernelHooks, h, GrfCacheInfo),
                      KORVI_HOOK(TKernelHooks, h, UserSystemLogin), KORVI_HOOK(TKernelHooks, h, UserAdministrator),
                      KORVI_HOOK(TKernelHooks, h, ModuleEnabled), KORVI_HOOK(TKernelHooks, h, HasRight),
                      KORVI_HOOK(TKernelHooks, h, ClipboardObjects)})
        out.push_back(std::move(x));
    } else if (auto* s = dynamic_cast<TSysAdminActions*>(m)) {
      TSysAdminHooks& h = s->Hooks;
      for (THook x : {KORVI_HOOK(TSysAdminHooks, h, Administrator), KORVI_HOOK(TSysAdminHooks, h, SystemLogin),
                      KORVI_HOOK(TSysAdminHooks, h, HasRight), KORVI_HOOK(TSysAdminHooks, h, ShowSysAdmin),
                      KORVI_HOOK(TSysAdminHooks, h, AfterSysAdmin), KORVI_HOOK(TSysAdminHooks, h, ChangePassword),
                      KORVI_HOOK(TSysAdminHooks, h, UsersLog), KORVI_HOOK(TSysAdminHooks, h, PlaceInMenu)})
        out.push_back(std::move(x));
    } else if (auto* a = dynamic_cast<TASCActions*>(m)) {
      TASCHooks& h = a->Hooks;
      for (THook x : {KORVI_HOOK(TASCHooks, h, HasRight), KORVI_HOOK(TASCHooks, h, ConnectedClients),
                      KORVI_HOOK(TASCHooks, h, PluginInfo), KORVI_HOOK(TASCHooks, h, PlaceInMenu)})
        out.push_back(std::move(x));
    } else if (auto* g = dynamic_cast<TGrfSelectActions*>(m)) {
      TGrfSelectHooks& h = g->Hooks;
      for (THook x : {KORVI_HOOK(TGrfSelectHooks, h, OMD), KORVI_HOOK(TGrfSelectHooks, h, ActiveFile),
                      KORVI_HOOK(TGrfSelectHooks, h, DefinitionKind), KORVI_HOOK(TGrfSelectHooks, h, ProcessRunning),
                      KORVI_HOOK(TGrfSelectHooks, h, ControlledProcess), KORVI_HOOK(TGrfSelectHooks, h, MainMenu),
                      KORVI_HOOK(TGrfSelectHooks, h, SelectModeAvailable), KORVI_HOOK(TGrfSelectHooks, h, ModalShown)})
        out.push_back(std::move(x));
    }
  }
  // The vector layer's own: the dialogs and browsers other parts bring.
  for (THook x : {KORVI_HOOK(TLayerGRF, Layer, LockDialog), KORVI_HOOK(TLayerGRF, Layer, DbUpdateDialog),
                  KORVI_HOOK(TLayerGRF, Layer, DocumentLinksOfSelection),
                  KORVI_HOOK(TLayerGRF, Layer, DocumentLinksOfObject), KORVI_HOOK(TLayerGRF, Layer, DocumentStore)})
    out.push_back(std::move(x));
  // The reminder links its deletion removes and the application modules' object actions.
  out.push_back(KORVI_HOOK(TLayerGRF, Layer, ReminderLinks));
  out.push_back(KORVI_HOOK(TLayerGRF, Layer, ModuleAction));
  // The tables of hooks the layer's dialogs, modes and browsers share.
  TGrfAdminHooks& admin = GrfAdminHooks();
  for (THook x : {KORVI_HOOK(TGrfAdminHooks, admin, Layer), KORVI_HOOK(TGrfAdminHooks, admin, CreateFile),
                  KORVI_HOOK(TGrfAdminHooks, admin, ValidName), KORVI_HOOK(TGrfAdminHooks, admin, AttachedDatabases),
                  KORVI_HOOK(TGrfAdminHooks, admin, TableTime), KORVI_HOOK(TGrfAdminHooks, admin, TableSize),
                  KORVI_HOOK(TGrfAdminHooks, admin, FileCodeChanges), KORVI_HOOK(TGrfAdminHooks, admin, RefreshControls),
                  KORVI_HOOK(TGrfAdminHooks, admin, LayerDisplayChanged)})
    out.push_back(std::move(x));
  // The attached files dialog's commands on one file, as its header names them: the dialog hides
  // the command of an editor that is not there.
  for (const char* c : {"FileAccessMnu", "LevelsMnu", "PaletteMnu", "DefLinkMnu", "ExternalDbMnu", "DocSiteMnu",
                        "DefEditMnu", "FastDeleteMnu", "A_Cfg"}) {
    const std::string name = c;
    out.push_back(THook{"hook:TGrfAdminHooks::Editors/" + name,
                        [name] {
                          auto it = GrfAdminHooks().Editors.find(name);
                          return it != GrfAdminHooks().Editors.end() && it->second;
                        },
                        [name] { GrfAdminHooks().Editors[name] = [](const TJivFullName&) { return false; }; },
                        [name] { GrfAdminHooks().Editors.erase(name); }});
  }
  TGrfInfoHooks& info = GrfInfoHooks();
  TSituationHooks& situation = SituationHooks();
  TObjectToolHooks& tools = ObjectToolHooks();
  TIdentHooks& ident = IdentHooks();
  TGrfBrwHooks& brw = GrfBrwHooks();
  TThemeToolBarHooks& themes = ThemeToolBarHooks();
  for (THook x : {KORVI_HOOK(TGrfInfoHooks, info, DbHistoryDialog), KORVI_HOOK(TSituationHooks, situation, CutOutMode),
                  KORVI_HOOK(TObjectToolHooks, tools, ExternalDbPopup), KORVI_HOOK(TObjectToolHooks, tools, ReportPopup),
                  KORVI_HOOK(TIdentHooks, ident, GrfExists), KORVI_HOOK(TIdentHooks, ident, WorkTableName),
                  KORVI_HOOK(TIdentHooks, ident, WorkPassword), KORVI_HOOK(TIdentHooks, ident, WorkActivate),
                  KORVI_HOOK(TIdentHooks, ident, WorkDeactivate), KORVI_HOOK(TIdentHooks, ident, FindText),
                  KORVI_HOOK(TIdentHooks, ident, Localize), KORVI_HOOK(TGrfBrwHooks, brw, Layer),
                  KORVI_HOOK(TGrfBrwHooks, brw, SelectFile), KORVI_HOOK(TGrfBrwHooks, brw, WorkActivate),
                  KORVI_HOOK(TGrfBrwHooks, brw, WorkDeactivate), KORVI_HOOK(TGrfBrwHooks, brw, Localize),
                  KORVI_HOOK(TGrfBrwHooks, brw, LayerAction), KORVI_HOOK(TThemeToolBarHooks, themes, Themes)})
    out.push_back(std::move(x));
  // The greenery application's: the maintenance areas of its application interface and the
  // masks' and record files' lookups of other registers.
  if (auto* app = dynamic_cast<TKorviGrfAppInterface*>(Layer.AppEx().get())) {
    TKorviUdrzbaHooks& u = app->Udrzba;
    for (THook x : {KORVI_HOOK(TKorviUdrzbaHooks, u, OpenArea), KORVI_HOOK(TKorviUdrzbaHooks, u, AreaDlg),
                    KORVI_HOOK(TKorviUdrzbaHooks, u, OperationsBrw), KORVI_HOOK(TKorviUdrzbaHooks, u, SetActiveArea)})
      out.push_back(std::move(x));
  }
  out.push_back(Hook("hook:TMaskDlg::UserName", &TMaskDlg::UserName));
  out.push_back(Hook("hook:TMaskDlg::CadasterName", &TMaskDlg::CadasterName));
  out.push_back(Hook("hook:TMaskDlg::StreetName", &TMaskDlg::StreetName));
  out.push_back(Hook("hook:TMaskDlg::DistrictName", &TMaskDlg::DistrictName));
  out.push_back(Hook("hook:TOblastDlg::ChooseCadaster", &TOblastDlg::ChooseCadaster));
  out.push_back(Hook("hook:TOblastDlg::ChooseDistrict", &TOblastDlg::ChooseDistrict));
  out.push_back(Hook("hook:TKorviGrfDbFile::TaxonLookup", &TKorviGrfDbFile::TaxonLookup));
  out.push_back(Hook("hook:TKorviGrfDbFile::WorkFileOfLayer", &TKorviGrfDbFile::WorkFileOfLayer));
  out.push_back(Hook("hook:TKorviGrfDbFile::UserCoordFormat", &TKorviGrfDbFile::UserCoordFormat));
  return out;
}

// ---- the commands ---------------------------------------------------------------------------------

struct TCommand {
  QPointer<QAction> Action;
  std::string Key;   // the command's name, or its menu path when it has none
  std::string Path;  // where the user finds it
};

std::string Plain(QString Text) { return Text.remove(QLatin1Char('&')).trimmed().toStdString(); }

// The main menu's tree, each submenu as it fills itself when it opens.
void CollectMenu(QMenu* Menu, const std::string& Path, std::vector<TCommand>& Out, int Depth = 0) {
  if (Depth > 8) return;
  emit Menu->aboutToShow();
  for (QAction* a : Menu->actions()) {
    if (a->isSeparator()) continue;
    const std::string path = Path + " > " + Plain(a->text());
    if (a->menu()) {
      CollectMenu(a->menu(), path, Out, Depth + 1);
      continue;
    }
    const std::string name = a->objectName().toStdString();
    Out.push_back({a, name.empty() ? "menu/" + path : name, path});
  }
  emit Menu->aboutToHide();
}

// Every command the program offers: the main menu's tree, the registered commands of the action
// modules and the toolbars, each once.
std::vector<TCommand> Commands(TMapGUI& Gui) {
  std::vector<TCommand> all;
  if (TTbMainMenu* menu = Gui.MainMenuBar())
    for (QAction* top : menu->MenuBar()->actions())
      if (top->menu()) CollectMenu(top->menu(), Plain(top->text()), all);
  for (QAction* a : Gui.RegisteredActions()) all.push_back({a, a->objectName().toStdString(), "registered"});
  for (const std::string& name : Gui.RegisteredToolBars())
    if (TMapGUIToolBar* t = Gui.FindToolBar(name.c_str()))
      for (QAction* a : t->ToolBar()->actions())
        if (!a->isSeparator() && !a->objectName().isEmpty())
          all.push_back({a, a->objectName().toStdString(), "toolbar " + name});
  std::vector<TCommand> out;
  std::set<QAction*> seen;
  for (TCommand& c : all)
    if (c.Action && seen.insert(c.Action.data()).second) out.push_back(std::move(c));
  return out;
}

// The commands that end the log-in or the program: the walk does not run them.
bool EndsTheSession(const std::string& Key) {
  static const std::set<std::string> ends = {"A_Exit", "A_Logout", "A_SystemLock"};
  return ends.count(Key) > 0;
}

// ---- running a command ----------------------------------------------------------------------------

// The texts with which the program says it lacks what a command needs.
const char* const NotYetText = "tato verze programu ještě neumí";
const char* const NotHereText = "není v této verzi programu k dispozici";
const char* const NoModeText = "Mód není registrován (";

// The log's lines written since the mark, in UTF-8.
class TLogReader {
public:
  void Mark() {
    std::error_code ec;
    FOffset = fs::file_size(LogFileName(), ec);
    if (ec) FOffset = 0;
  }
  std::string Since() const {
    std::ifstream f(LogFileName(), std::ios::binary);
    if (!f) return {};
    f.seekg(static_cast<std::streamoff>(FOffset));
    std::stringstream s;
    s << f.rdbuf();
    return Cp1250ToUtf8(s.str());
  }

private:
  std::uintmax_t FOffset = 0;
};

// Closes every window a command opened while it runs (a modal dialog returns as rejected, a popup
// closes); the message boxes stay shut in their silent mode.
class TWindowCloser {
public:
  explicit TWindowCloser(std::set<QWidget*> Before) : FBefore(std::move(Before)) {
    FTimer.setInterval(30);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { CloseNew(); });
    FTimer.start();
  }
  int Closed() const { return FClosed; }
  void CloseNew() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || FBefore.count(w)) continue;
      if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != w && !qobject_cast<QMenu*>(w)) continue;
      ++FClosed;
      if (auto* d = qobject_cast<QDialog*>(w))
        d->reject();
      else
        w->close();
    }
  }

private:
  std::set<QWidget*> FBefore;
  QTimer FTimer;
  int FClosed = 0;
};

std::set<QWidget*> ShownWindows() {
  std::set<QWidget*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) out.insert(w);
  return out;
}

struct TAnswer {
  bool NotThere = false;             // one of the program's texts of a missing part
  std::vector<std::string> NoModes;  // the modes asked for that have no class
};

TAnswer ReadAnswer(const std::string& Log) {
  TAnswer a;
  a.NotThere = Log.find(NotYetText) != std::string::npos || Log.find(NotHereText) != std::string::npos;
  for (std::size_t at = Log.find(NoModeText); at != std::string::npos; at = Log.find(NoModeText, at + 1)) {
    const std::size_t from = at + std::string(NoModeText).size();
    const std::size_t to = Log.find(')', from);
    if (to != std::string::npos) a.NoModes.push_back(Log.substr(from, to - from));
  }
  return a;
}

// ---- the walk -------------------------------------------------------------------------------------

constexpr std::uint16_t FreeLevel = 160;  // "Pomocná kresba": the free drawing of every kind

class TStillShutWalk : public TSitting {
protected:
  // The connection the program logs in through: the embedded default of TFreshProgram unless a
  // case names another (the connection file's override is set by then).
  virtual void Connect() {}

  void SetUp() override {
    TFreshProgram::SetUp();
    Connect();
    if (HasFatalFailure() || IsSkipped()) return;
    fs::create_directories(fs::path(KORVI_ARTIFACTS));
    InstallKorviModule();
    // The area layers' classes, as the program registers them: their log-in sets the masks' name
    // of the carried cadastral area.
    RegisterAreaLayers();
    // The parcel layer, as the program installs it: while it is active it opens the vector
    // layer's selection by parcels.
    InstallParLayer();
    programtest::TAnswerYes answer;
    TMapInit::MapInitialization();
    Main = MapMainForm();
    ASSERT_NE(Main, nullptr);
    ASSERT_TRUE(programtest::RunUntil([&] { return Main->LoggedIn(); }, 120000)) << OpenDialogs();
    answer.Stop();
    Reg = MapRegistry();
    Gui = Reg->As<TMapGUI>(msGUI);
    ASSERT_TRUE(Gui);
    Layer = dynamic_cast<TLayerGRF*>(Reg->As<TLayerMgr>(msLayers)->GetLayer(ltGrf).get());
    ASSERT_NE(Layer, nullptr);
  }

  Ref<IRightsMgr> Rights() {
    Ref<ISysAdminMgr> admin = Reg ? Reg->SysAdmin() : nullptr;
    return admin ? admin->Rights() : nullptr;
  }

  std::map<QAction*, bool> Visibility(const std::vector<TCommand>& All) {
    std::map<QAction*, bool> v;
    for (const TCommand& c : All)
      if (c.Action) v[c.Action.data()] = c.Action->isVisible();
    return v;
  }

  // The unset hooks, and the commands that show only with them: every unset hook gets its
  // stand-in for one visibility pass, and the program's own hooks come back before anything runs.
  void WalkHooks(std::set<std::string>& Found) {
    std::vector<THook> hooks = ProgramHooks(*Gui, *Layer);
    std::vector<THook*> unset;
    for (THook& h : hooks)
      if (!h.Set()) {
        Found.insert(h.Key);
        unset.push_back(&h);
      }
    const Ref<IRightsMgr> rights = Rights();
    ASSERT_TRUE(rights) << "no rights manager after the log-in";
    Gui->RefreshRights(rights);
    Gui->UpdateControls();
    const std::vector<TCommand> all = Commands(*Gui);
    const std::map<QAction*, bool> before = Visibility(all);
    for (THook* h : unset) h->StandIn();
    Gui->RefreshRights(rights);
    Gui->UpdateControls();
    const std::map<QAction*, bool> with = Visibility(all);
    for (THook* h : unset) h->Clear();
    Gui->RefreshRights(rights);
    Gui->UpdateControls();
    EXPECT_EQ(Visibility(all), before) << "the probe's stand-ins left the program changed";
    for (const TCommand& c : all)
      if (c.Action && with.at(c.Action.data()) && !before.at(c.Action.data())) Found.insert("command:" + c.Key);
    std::printf("%zu hooks walked, %zu unset; %zu commands\n", hooks.size(), unset.size(), all.size());
  }

  // Runs the command with the message boxes silent and every window it opens closed; ends the
  // modes it started. What it answered goes into Found under Key.
  void Run(QAction* A, const std::string& Key, std::set<std::string>& Found) {
    Ref<IMapOMD> omd = ViewOMD();
    const TOperatingModeTypes modes = omd ? omd->RunningModes() : 0;
    TLogReader log;
    log.Mark();
    {
      TSilentModeScope silent;
      TWindowCloser closer(ShownWindows());
      A->trigger();
      programtest::Settle(60);
      closer.CloseNew();
      if (omd) {
        const TOperatingModeTypes started = omd->RunningModes() & ~modes;
        if (started) omd->ModesDeactivate(started);
      }
      programtest::Settle(30);
      closer.CloseNew();
    }
    const TAnswer a = ReadAnswer(log.Since());
    if (a.NotThere || !a.NoModes.empty()) Found.insert("answer:" + Key);
    for (const std::string& m : a.NoModes) Found.insert("mode:" + m);
    ++FRun;
  }

  // Every command of the menu, the toolbars and the modules that the user can choose now.
  void WalkCommands(std::set<std::string>& Found) {
    Gui->UpdateControls();
    for (const TCommand& c : Commands(*Gui)) {
      if (!c.Action) continue;
      Gui->UpdateControls();
      if (!c.Action || !c.Action->isVisible() || !c.Action->isEnabled() || c.Action->menu()) continue;
      if (EndsTheSession(c.Key)) continue;
      FWhere.emplace(c.Key, c.Path);
      Run(c.Action.data(), c.Key, Found);
      if (!Main->LoggedIn()) break;
    }
  }

  // The layer's object actions as the object tools offer them. Each runs on fixture objects the
  // walk writes: of a kind it takes, on the free drawing level or on a level of the application's
  // table that permits it (that level active), chosen alone or all of that level together; it
  // runs on the first choice that enables it.
  void WalkObjectActions(std::set<std::string>& Found, std::vector<std::string>& NotReached) {
    auto* tools = dynamic_cast<TTbObjectTool*>(Gui->FindToolBar(TTbObjectTool::StaticClassName));
    ASSERT_NE(tools, nullptr) << "the program shows no object tools";
    Ref<IGrfAppInterfaceEx> app = Layer->AppEx();
    ASSERT_TRUE(app);
    for (int j = 0; j < DbActionCount; ++j) {
      const auto action = static_cast<TDBAction>(j);
      QAction* a = tools->DbAction(action);
      if (!a) continue;
      tools->RefreshRights();
      if (!a->isVisible()) continue;
      const TDbActionRec& def = DbActionDef(action);
      std::vector<std::uint16_t> levels = {FreeLevel};
      for (int k = 0; k < app->LevelCount() && levels.size() < 4; ++k) {
        const TGrfAppLevelRec rec = app->GetLevelRec(k);
        if (rec.Number != FreeLevel && rec.PermitActions.test(action)) levels.push_back(rec.Number);
      }
      bool ran = false;
      std::string why;
      for (std::uint16_t level : levels) {
        std::vector<TGrfIdt> onLevel;
        for (TGrfKind kind : {TGrfKind(2), TGrfKind(3), TGrfKind(1), TGrfKind(8)})
          if (KindIn(app->GetLevel(level).Kinds, kind) || level == FreeLevel) onLevel.push_back(FixtureIdt(kind, level));
        std::vector<std::vector<TGrfIdt>> choices;
        for (const TGrfIdt& idt : onLevel)
          if (def.Kinds == 0 || KindIn(def.Kinds, idt.Kind)) choices.push_back({idt});
        if (onLevel.size() > 1) choices.push_back(onLevel);
        for (const std::vector<TGrfIdt>& choice : choices) {
          if (!Choose(choice)) continue;
          Gui->UpdateControls();
          if (!a->isEnabled()) {
            why = a->statusTip().toStdString();
            continue;
          }
          Run(a, def.Name, Found);
          ran = true;
          break;
        }
        if (ran) break;
      }
      if (!ran) NotReached.push_back(def.Name + " (" + def.Caption + "): " + why);
    }
  }

  static TGrfIdt FixtureIdt(TGrfKind Kind, std::uint16_t Level) { return TGrfIdt::Make(Kind, Level, 0, 90 + Kind); }

  // The fixture objects alone in the selection, in the selection mode, their level the active
  // file's active level (each written first where the file lacks it: a walk's action before may
  // have taken it out).
  bool Choose(const std::vector<TGrfIdt>& Idts) {
    Ref<IMapOMD> omd = ViewOMD();
    if (omd && omd->ActiveMode() != omGrfSelect) {
      QAction* select = Gui->FindAction("A_GrfSelectMode");
      Gui->UpdateControls();
      if (!select || !select->isEnabled()) return false;
      TSilentModeScope silent;
      select->trigger();
    }
    if (!omd || omd->ActiveMode() != omGrfSelect) return false;
    for (const TGrfIdt& idt : Idts) {
      Ref<IGrfFile> f = Layer->ActiveFile(false);
      if (!f) return false;
      if (!f->ObjectExists(idt)) {
        Ref<INVLevels> levels = QueryInterface<INVLevels>(f->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
        if (levels && !levels->GetLevelExists(idt.Level)) {
          levels->AddLevel(idt.Level, Layer->AppEx()->GetLevelShortName(idt.Level));
          f->ObjectWrite(levels, true);
        }
        f->ObjectInsert(Fixture(idt), true);
      }
      if (!f->ObjectExists(idt)) return false;
    }
    Ref<IGrfFileCfg> fc = Layer->GrfCfg() ? Layer->GrfCfg()->ActiveFileCfg() : nullptr;
    if (fc) fc->SetActiveLevel(Idts.front().Level);
    Ref<ISelectFile> sel = Layer->SelectFile();
    if (!sel) return false;
    sel->Clear();
    for (const TGrfIdt& idt : Idts) sel->Insert(idt, 1.0);
    return sel->Count() == static_cast<int>(Idts.size());
  }

  // A line, an area, a point and a group of one point apart from one another, one of each kind
  // per level.
  static Ref<IGrfObject> Fixture(const TGrfIdt& Idt) {
    const double dy = (Idt.Level % 7) * 5.0;
    if (Idt.Kind == 8) {
      auto member = MakeRef<TObjPoint>();
      member->SetOrigin({CY - 30 + dy, CX + 30});
      auto group = MakeRef<tObjGroup>();
      group->ObjectAdd(Ref<IGrfObject>(member));
      group->SetIdt(Idt);
      return Ref<IGrfObject>(group);
    }
    if (Idt.Kind == 2) {
      auto line = MakeRef<TObjLine>();
      line->SetElementCount(1);
      line->SetElementCoords(0, {{CY - 20 + dy, CX - 60}, {CY + 20 + dy, CX - 60}, {CY + 20 + dy, CX - 40}});
      line->SetIdt(Idt);
      return Ref<IGrfObject>(line);
    }
    if (Idt.Kind == 3) {
      auto area = MakeRef<tObjArea>();
      area->SetElementCount(1);
      area->SetElementCoords(0, {{CY - 10 + dy, CX - 20}, {CY + 10 + dy, CX - 20}, {CY + 10 + dy, CX}, {CY - 10 + dy, CX}});
      area->SetIdt(Idt);
      return Ref<IGrfObject>(area);
    }
    auto point = MakeRef<TObjPoint>();
    point->SetOrigin({CY + 30 + dy, CX + 30});
    point->SetIdt(Idt);
    return Ref<IGrfObject>(point);
  }

  // The whole walk, compared with the list file.
  void WalkAndCompare() {
    std::set<std::string> found;
    WalkHooks(found);
    if (HasFatalFailure()) return;
    WriteFixtures({{FreeLevel, "Pomocná kresba"}}, {});
    if (HasFatalFailure()) return;
    ShowMap();
    if (HasFatalFailure()) return;
    std::vector<std::string> notReached;
    WalkObjectActions(found, notReached);
    if (HasFatalFailure()) return;
    WalkCommands(found);
    ASSERT_TRUE(Main->LoggedIn()) << "a command the walk ran ended the log-in";
    std::printf("%d commands and object actions run\n", FRun);
    for (const std::string& n : notReached) std::printf("object action not reached: %s\n", n.c_str());
    if (auto* omd = dynamic_cast<TMapOMD*>(ViewOMD().get())) {
      std::set<TOperatingModeType> registered;
      for (const TOMRegistrationItem& r : omd->Registrations())
        if (r.ImplementingClass) registered.insert(r.ModeName);
      std::string none;
      for (int m = omGrfSelect; m < OperatingModeCount; ++m)
        if (!registered.count(static_cast<TOperatingModeType>(m)))
          none += std::string(none.empty() ? "" : ", ") + OperatingModeName(static_cast<TOperatingModeType>(m));
      std::printf("%zu operating modes registered; without a class: %s\n", registered.size(), none.c_str());
    }

    std::vector<std::string> faults;
    const std::map<std::string, int> listed = ReadList(ListFilePath(), faults);
    std::map<int, int> perIssue;
    std::map<std::string, int> perKind;
    std::string newOnes, goneOnes;
    for (const std::string& k : found) {
      auto it = listed.find(k);
      const int issue = it == listed.end() ? 0 : it->second;
      std::printf("SHUT %s\t%d\n", k.c_str(), issue);
      ++perKind[k.substr(0, k.find(':'))];
      const std::string name = k.substr(k.find(':') + 1);
      if (issue == 0)
        newOnes += "  " + k + (FWhere.count(name) ? "   (" + FWhere.at(name) + ")" : std::string()) + "\n";
      else
        ++perIssue[issue];
    }
    for (const auto& [k, issue] : listed)
      if (!found.count(k)) goneOnes += "  " + k + "\t" + std::to_string(issue) + "\n";
    for (const auto& [kind, n] : perKind) std::printf("kind %s: %d\n", kind.c_str(), n);
    for (const auto& [issue, n] : perIssue) std::printf("issue %d: %d\n", issue, n);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    EXPECT_TRUE(newOnes.empty()) << "shut in the running program, not in " << ListFilePath()
                                 << " (open the door, or add the line with the open issue that brings it):\n"
                                 << newOnes;
    EXPECT_TRUE(goneOnes.empty()) << "open in the running program now: remove the line from " << ListFilePath()
                                  << ":\n"
                                  << goneOnes;
  }

  int FRun = 0;
  std::map<std::string, std::string> FWhere;  // where the user finds each command run
};

// The program as a town starts it on one desktop: the embedded default, its own application record.
class StillShutOnTheEmbeddedDefault : public TStillShutWalk {};

TEST_F(StillShutOnTheEmbeddedDefault, EveryShutDoorIsListedWithTheIssueThatOpensIt) { WalkAndCompare(); }

// ---- the same walk on a korvi-server ----------------------------------------------------------------

class StillShutOnKorviServer : public TStillShutWalk {
protected:
  void Connect() override {
#ifndef KORVI_SERVER_PROGRAM
    GTEST_SKIP() << "this build has no korvi-server";
#endif
    Server = std::make_unique<programtest::TKorviServerProcess>();
    ASSERT_TRUE(Server->Start()) << Server->StdErr();
    // The connection file names the server's Unix socket (the operating-system account logs in
    // there without a dialog) and the file of the engine account's password.
    const std::string password = FRoot + "/korvi-server.heslo";
    std::ofstream(password) << Server->EnginePassword << "\n";
    ::chmod(password.c_str(), 0600);
    TConnectionCfg cfg;
    cfg.Address = "unix:" + Server->Socket;
    cfg.EnginePasswordFile = password;
    WriteConnectionFile(FRoot + "/korvi.asc", cfg);
    SetConnectionFileOverride(FRoot + "/korvi.asc");
  }
  // Until the program logs in there, nothing of it started: only the folders and the server go.
  void TearDown() override {
    if (Main) {
      TStillShutWalk::TearDown();
    } else {
      SetConnectionFileOverride("");
      std::error_code ec;
      if (!FRoot.empty()) fs::remove_all(FRoot, ec);
    }
    Server.reset();
  }
  std::unique_ptr<programtest::TKorviServerProcess> Server;
};

TEST_F(StillShutOnKorviServer, EveryShutDoorIsListedWithTheIssueThatOpensIt) {
  // The program works on the server: its application session is the one over the server's socket.
  auto jiv = Reg->As<TjivManager>(msJIV);
  ASSERT_TRUE(jiv);
  ASSERT_TRUE(jiv->SessionExists("applic"));
  EXPECT_EQ(jiv->GetSessionConfigByName("applic").ConnType, ctNamedPipe);
  EXPECT_EQ(jiv->DefaultSession(), "applic");
  WalkAndCompare();
}

}  // namespace
}  // namespace korvi
