#pragma once
// The commands of the vector layer: selection, the tools over the active file and the style
// file, lists, finds, the stored SQL queries and the per-database list and find commands that the
// application's databases bring. The module places them in the main menu, registers the layer's
// rights, shows each command to holders of its right and enables it on every idle pass from the
// state of the map, the active file's synchronisation and the application's permissions. A
// refused command carries its reason in its hint ("%LOGTEXT:" + reason + "\" + hint).
//
// The dialogs most commands open belong to other parts of the program (selection dialogs, the
// SQL wizard and browser, document stores, definition editors, import and export). Each comes in
// through an opener of TLayerGrfActionHooks; a command whose opener is missing stays hidden, so
// nothing in the menu does nothing.

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/T_TemplateCfg.h"
#include "layers/grf/actions/R_SqlQueryDoc.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"
#include "mapview/I_MapViewMgrs.h"
#include "rtl/Interfaces.h"
#include "ui/T_xForm.h"

class QAction;
class QMenu;

namespace korvi {

class IGrfAppEnv;
class IGrfAppInterfaceEx;
class ITemplateMgr;
class IXmlDocument;
class TMapMenuItem;
class INVLevels;
class IjivDataSource;
class IjivManager;

// The application modules the commands depend on (the numbers are the server's).
enum TGrfActionModule : int {
  gamDocuments = 3, gamLocks = 4, gamISKN = 6, gamImportGrf = 15, gamImportShp = 16, gamImportDgn = 17,
  gamImportPointArray = 18, gamExportGrf = 19, gamExportShp = 20, gamExportDgn = 21, gamSynchronization = 22,
  gamStyleThemes = 23, gamLabelThemes = 24, gamSqlQuery = 26, gamCodebook = 30, gamCompany = 31, gamPelmo = 33
};

// The modes during which the layer's selection, list, find and file commands wait (they edit
// the objects those commands would read).
TOperatingModeTypes GrfEditModes();

// What the SQL browser is asked to show: the temporary table with the query's rows, its columns
// and whether the rows are graphic objects (the browser then offers their selection).
struct TSqlBrowserRequest {
  std::string DatabaseName, TableName, Caption, BrowserName;
  Ref<IjivDataSource> DataSource;  // keeps the temporary table while the browser shows it
  TjivFields Fields;
  TWizardFields Columns;
  bool Graphic = false;
};

struct TLayerGrfActionHooks {
  // A long process of the process-control manager runs.
  std::function<bool()> Busy;
  // The application-server client's enabled modules, names and databases.
  std::function<bool(int Module)> ModuleEnabled;
  std::function<std::string()> AppName;
  std::function<std::string()> LayerDatabase;  // the database of the vector layer's tables
  std::function<std::string()> CfgDatabase;    // the application's configuration database
  // Whether a table takes part in a synchronisation project; false when the query failed
  // (Msg says why).
  std::function<bool(const std::string& Database, const std::string& Table, bool& Exists, std::string& Msg)>
      SyncTableExists;
  // The database tools: the company file's table (empty: no company file); the code-book table
  // (false: no code-book manager).
  std::function<std::string()> CompanyTable;
  std::function<bool(std::string& Database, std::string& Table)> CodeBookTable;
  std::function<Ref<ITemplateMgr>()> Templates;
  // The vector layer's selected objects and the count of its selection file.
  std::function<int()> SelectCount;
  std::function<int()> SelectFileCount;
  // The main menu's tree and the GUI's registry of commands.
  std::function<Ref<TMapMenuItem>()> MainMenu;
  std::function<void(QAction* Action)> RegisterAction;
  std::function<int()> ControlSize;
  // Runs one statement in a database (time-out in ms); false with the engine's text in Error.
  // Columns receives the result's columns when asked.
  std::function<bool(const std::string& Database, const std::string& Sql, const std::string& Passwords,
                     int TimeOutMs, TjivFields* Columns, std::string& Error)>
      ExecSql;
  // A name for a new temporary table, unique in the database ("<Sql" ... ">").
  std::function<std::string(const std::string& Database, const std::string& Prefix, const std::string& Suffix)>
      UniqueTableName;
  // Creates the in-memory temporary table of the query's rows with a unique index on its first
  // column; none, with the error text, when it cannot be made. The table goes with its last
  // reference.
  std::function<Ref<IjivDataSource>(const std::string& Database, const std::string& Table, const TjivFields& Fields,
                                    std::string& Error)>
      CreateResultTable;
  std::function<void(const TSqlBrowserRequest& Request)> ShowSqlBrowser;
  // The SQL wizard: edits the query document of the template (access, name, data); false when
  // cancelled.
  std::function<bool(TTemplateCfg& Query)> SqlWizard;
  // Boxes and the wait cursor.
  std::function<void(const std::string& Text)> Warning;
  std::function<void(const std::string& Text)> Error;
  std::function<void(bool Wait)> WaitCursor;
  // The user-style migration: whether a table exists in a database; opens (creates) the style
  // table of the configuration database, false with the error text.
  std::function<bool(const std::string& Database, const std::string& Table)> TableExists;
  // Runs statements (database, text) in one transaction; false (all undone) with the error text.
  std::function<bool(const std::vector<std::pair<std::string, std::string>>& Steps, std::string& Error)>
      ExecInTransaction;
  std::function<bool(const std::string& Database, const std::string& Table, std::string& Error)> OpenStyleTable;
  // The operation behind each command that opens another part's dialog, by the command's name
  // (for a per-database command: "B" or "L" with its level number, handed the level). A command
  // without one stays hidden.
  std::map<std::string, std::function<void()>> Openers;
  // The graphic selection ("Grafický výběr ..."): its dialog, handed the area drawn last (none
  // at the first opening or after a cancelled drawing), which answers in EditArea whether the
  // user wants to draw the area on the map; and the start of the area mode on the map with the
  // current area, which calls Done once the drawing ends (Accepted false: cancelled). Without
  // the dialog the command stays hidden.
  std::function<void(const Ref<IGrfObject>& Area, bool& EditArea)> SelectGraphicDialog;
  std::function<bool(const Ref<IGrfObject>& Area,
                     std::function<void(bool Accepted, const Ref<IGrfObject>& Obj)> Done)>
      SelectAreaMode;
  std::function<void(std::uint16_t Level)> BrowseDatabase;
  std::function<void(std::uint16_t Level)> FindByDatabase;
  std::function<void(int Company, bool Editable)> EditCompany;
};

class TLayerGrfActions : public TMapActionModule {
  Q_OBJECT
public:
  static constexpr const char* StaticClassName = "TLayerGrfActions";
  // The module of the layer that Env reaches; its hooks are set before SetProperties.
  TLayerGrfActions(QObject* Owner, Ref<IGrfAppEnv> Env);
  ~TLayerGrfActions() override;

  void SetProperties() override;
  // The GUI manager activates its modules before it builds the menu: the menus are built then.
  void Activate() override;
  void UpdateActions() override;
  void RegisterRights(const Ref<IRightsReg>& Rights) override;
  void RefreshRights(const Ref<IRightsMgr>& Rights) override;
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

  // A command of the module by its name (design-time, company, "B" or "L" + level), or none.
  QAction* Action(const std::string& Name) const;
  // The last query run or edited (the SQL menu's edit item and the wizard start from it).
  const TTemplateCfg& SqlQuery() const { return FSqlQuery; }
  void SetSqlQuery(const TTemplateCfg& Value) { FSqlQuery = Value; }

  // The stored query templates' submenu, rebuilt each time it opens.
  // Menu: the built menu of the item, rebuilt from the new children (none before the build).
  void SqlQueryPopup(TMapMenuItem& Item, QMenu* Menu = nullptr);
  // Runs a query document and shows its rows; false (after its error box) when it failed.
  bool RunSqlQuery(const std::string& Title, const std::string& QueryXml);
  // Runs a stored template of that access and name.
  void SqlQueryItemClick(TTemplateAccess Access, const std::string& Name);

  // "Grafický výběr ...": the dialog; when the user asks to draw the area, the area mode starts
  // and its end (SelectGraphicAreaDone) makes the next update of the commands open the dialog
  // again with the area drawn.
  void SelectGraphicExecute();
  void SelectGraphicAreaDone(bool Accepted, const Ref<IGrfObject>& Obj);
  bool SelectGraphicAutoRun() const { return FSelectGraphicAutoRun; }

  TLayerGrfActionHooks Hooks;
  // Whether the command's opener is there (the module's own hook or the program's); a command
  // without one stays hidden.
  bool HasOpener(const std::string& Name) const;

private:
  struct TDbAction {
    QAction* Action = nullptr;
    bool HasRight = false;
  };
  void Define(const char* Name, const char* Category, const char* Caption, const char* Hint, const char* ShortCut);
  void Connect(const char* Name, std::function<void()> Handler);
  void Open(const std::string& Name);
  // The guarded file tools: right, then file access, then synchronisation, then the opener.
  void GuardedTool(const std::string& Name);
  // The right of a style-file command, asked again when it runs; false after its warning.
  bool StyleRight(const std::string& Name);
  void SetReasonHint(QAction* Action, const std::string& Reason);
  void BuildMenus();
  void BuildDatabaseActions(const Ref<TMapMenuItem>& Lists, const Ref<TMapMenuItem>& Find);
  void BuildCompanies(const Ref<TMapMenuItem>& Tools, double Base);
  void MigrateUserStyles();
  void SqlBrowserExecute();
  bool ModuleOn(int Module) const { return Hooks.ModuleEnabled && Hooks.ModuleEnabled(Module); }
  bool IsBusy() const { return Hooks.Busy && Hooks.Busy(); }
  Ref<IGrfAppInterfaceEx> App() const;
  bool HasRight(const std::string& Path) const;
  void Warn(const std::string& Text) const;
  void Fail(const std::string& Text) const;

  Ref<IGrfAppEnv> FEnv;
  std::map<std::string, QAction*> FByName;
  std::vector<TDbAction> FBrw, FLoc;
  std::vector<QAction*> FCompany;
  std::vector<std::string> FCompanyNames;
  TTemplateCfg FSqlQuery;
  bool FSelectGraphicAutoRun = false;
  Ref<IGrfObject> FSelectGraphicArea;
  Ref<IRightsMgr> FRights;
  std::vector<QAction*> FSqlItems;  // the stored queries' items of the last popup
  bool FBuilt = false;
};

// Openers the program adds at start-up for dialogs that stand above the vector layer's libraries
// (they need the layer itself), by command name; a module's own opener of the same name wins.
std::map<std::string, std::function<void()>>& LayerGrfProgramOpeners();

// The SQL hooks over the database layer's default session of Jiv: statements, unique names,
// temporary result tables and statements in one transaction.
void SetEngineSqlHooks(TLayerGrfActionHooks& Hooks, const Ref<IjivManager>& Jiv);


}  // namespace korvi
