// The vector layer's commands: where they sit in the menu, which rights they register, who sees
// them, when they are enabled and why not, the guarded tools' order of checks, and the stored SQL
// queries run over the engine and compared with SQLite.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QAction>
#include <QMenu>

#include "dbaccess/I_JIV.h"
#include "dbaccess/JIV_DataSet.h"
#include "base/R_Hash.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/actions/A_LayerGrf.h"
#include "layers/grf/appinterface/tests/AppTestKit.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/T_ObjFileAccess.h"
#include "shell/gui/MapMenu.h"

// The engine runs in this process: no server program is started.
const char* const korvi::vizertest::kVizerServerProgram = "";

using namespace korvi;
using namespace korvi::apptest;

namespace {

// The layer double that hands out the test's application.
class TActionsLayer : public TLayerDouble {
public:
  Ref<IGrfAppInterface> AppRef;
  Ref<IGrfAppInterface> App() override { return AppRef; }
};

class TRightsDouble : public virtual IRightsMgr, public virtual TInterfacedObject {
public:
  std::set<std::string> Denied;
  bool HasRight(const std::string& KeyPath) override { return !Denied.count(KeyPath); }
};

class TRegDouble : public virtual IRightsReg, public virtual TInterfacedObject {
public:
  std::vector<std::pair<std::string, TSystemGroup>> Rows;
  void RegisterRight(const std::string& KeyPath, const std::string&, TSystemGroup Group) override {
    Rows.emplace_back(KeyPath, Group);
  }
  bool Has(const std::string& Key) const {
    for (auto& r : Rows)
      if (r.first == Key) return true;
    return false;
  }
};

struct TActionsFixture : TAppFixture {
  Ref<TActionsLayer> Layer = MakeRef<TActionsLayer>();
  Ref<TRightsDouble> Rights = MakeRef<TRightsDouble>();
  Ref<TMapMenuItem> Root = NewMainMenuRoot();
  std::unique_ptr<TLayerGrfActions> M;
  std::vector<std::string> Opened, Warnings, Errors;
  std::set<std::string> Shared;  // tables in a synchronisation project
  std::string CompanyTable;
  int Selected = 0;

  TActionsFixture() {
    qttest::EnsureApp();
    Layer->AppRef = App;
    Env->Layer = Layer;
    M = std::make_unique<TLayerGrfActions>(nullptr, Env);
    M->Hooks.ModuleEnabled = [this](int m) { return Env->AscD->Modules.count(m) > 0; };
    M->Hooks.LayerDatabase = [] { return std::string("grfdb"); };
    M->Hooks.AppName = [this] { return Env->AscD->AppName(); };
    M->Hooks.MainMenu = [this] { return Root; };
    M->Hooks.Warning = [this](const std::string& t) { Warnings.push_back(t); };
    M->Hooks.Error = [this](const std::string& t) { Errors.push_back(t); };
    M->Hooks.SyncTableExists = [this](const std::string&, const std::string& t, bool& e, std::string& msg) {
      e = Shared.count(t) > 0;
      msg = e ? "sdílená" : "";
      return true;
    };
    M->Hooks.CompanyTable = [this] { return CompanyTable; };
    M->Hooks.SelectCount = [this] { return Selected; };
    M->Hooks.SelectFileCount = [this] { return Selected; };
    M->Hooks.BrowseDatabase = [this](std::uint16_t l) { Opened.push_back("B" + std::to_string(l)); };
    M->Hooks.FindByDatabase = [this](std::uint16_t l) { Opened.push_back("L" + std::to_string(l)); };
    M->Hooks.EditCompany = [this](int i, bool e) { Opened.push_back("company " + std::to_string(i) + (e ? " edit" : " view")); };
  }
  // The layer hands out the application, whose services hold the layer: the cycle is broken here.
  ~TActionsFixture() {
    M.reset();
    Layer->AppRef = nullptr;
  }
  // Every command gets an opener that records its name.
  void OpenAll() {
    for (QAction* a : M->Actions()) {
      const std::string n = a->objectName().toStdString();
      M->Hooks.Openers[n] = [this, n] { Opened.push_back(n); };
    }
  }
  QAction* A(const std::string& n) { return M->Action(n); }
  Ref<TMapMenuItem> Item(std::initializer_list<const char*> Path) {
    Ref<TMapMenuItem> i = Root;
    for (const char* p : Path) {
      if (!i) return nullptr;
      i = i->GetItem(p);
    }
    return i;
  }
  void Ready() {
    M->SetProperties();
    M->RefreshRights(Rights);
    M->UpdateActions();
  }
};

TEST(LayerGrfActions, MenusPlaceTheCommandsAndTheDatabasesByTheirLevelPaths) {
  TActionsFixture F;
  F.App->RegisterLevel(Level(10, "Stromy\\Listnaté\\Lípy"));
  F.App->RegisterLevel(Level(11, "Stromy\\Jehličnaté"));
  F.App->RegisterDatabase(10, "LIP", TVersion{}, 100, {}, {}, {}, "");
  F.App->RegisterDatabase(11, "JEH", TVersion{}, 100, {}, {}, {}, "");
  F.App->RegisterDatabase(77, "NEZ", TVersion{}, 100, {}, {}, {}, "");  // a level the application does not know
  F.App->RegisterDatabase(0, "BEZ", TVersion{}, 100, {}, {}, {}, "");   // no level: no command
  F.OpenAll();
  F.M->SetProperties();

  auto sel = F.Item({"SelectMnu"});
  ASSERT_TRUE(sel);
  std::vector<std::string> order;
  for (auto& c : sel->SortedItems()) order.push_back(c->Kind() == mikSeparator ? "-" : c->TagName());
  EXPECT_EQ(order, (std::vector<std::string>{"-", "A_GrfSelectBasic", "A_GrfSelectGraphic", "A_GrfSelectBySize",
                                             "A_GrfSelectByGrfAttr", "A_GrfSelectByPlot", "A_GrfSelectInternalDb",
                                             "A_GrfSelectByDocuments", "A_GrfSelectByDocLinks", "-",
                                             "A_GrfSelectLoad", "A_GrfSelectSave"}));
  EXPECT_TRUE(F.Item({"ToolsMnu", "GrfActiveFile", "GrfImport", "A_GrfImportPointArray"}));
  EXPECT_TRUE(F.Item({"ToolsMnu", "GrfActiveFile", "GrfExport", "GrfExportToShp"}));
  EXPECT_TRUE(F.Item({"ToolsMnu", "GrfStyles", "A_EditObjStyles"}));
  EXPECT_EQ(F.A("A_GrfImportFromApp")->text().toStdString(), "kompletní import ze souboru aplikace Zelen");
  EXPECT_EQ(F.Item({"BrowsersMnu"})->Caption(), "Seznamy");
  EXPECT_EQ(F.Item({"LocalizationMnu", "GRF"})->Caption(), "Aktivní soubor");
  EXPECT_EQ(F.A("A_GrfFindObject")->shortcut(), QKeySequence(Qt::Key_F2));
  EXPECT_EQ(F.A("A_EditGrfAttributes")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));

  // A level path A\B\C puts "C ..." into B inside A; both trees share the section "Stromy".
  const std::string h1 = std::to_string(StrElfHash("Stromy")), h2 = std::to_string(StrElfHash("Listnaté"));
  auto lip = F.Item({"BrowsersMnu", ("H" + h1).c_str(), ("H" + h2).c_str(), "B10"});
  ASSERT_TRUE(lip);
  EXPECT_EQ(lip->Caption(), "Lípy ...");
  EXPECT_EQ(F.Item({"BrowsersMnu", ("H" + h1).c_str()})->Caption(), "Stromy");
  EXPECT_TRUE(F.Item({"BrowsersMnu", ("H" + h1).c_str(), "B11"}));
  EXPECT_TRUE(F.Item({"LocalizationMnu", "GRF", ("G" + h1).c_str(), ("G" + h2).c_str(), "L10"}));
  // An unknown level is named by its number and placed at 1.9.
  auto unknown = F.Item({"BrowsersMnu", "B77"});
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->Caption(), "77 ...");
  EXPECT_DOUBLE_EQ(unknown->Position(), 1.9);
  EXPECT_FALSE(F.A("B0"));
  F.A("L10")->trigger();
  EXPECT_EQ(F.Opened, std::vector<std::string>{"L10"});
}

TEST(LayerGrfActions, CompaniesFollowTheCompanyFile) {
  struct TCase {
    const char* Name;
    std::string Table;
    int Companies;
    bool Submenu, Item;
  };
  for (const TCase& c : {TCase{"no company file", "", 2, false, false}, TCase{"none registered: no empty submenu", "FIRMY", 0, false, false},
                         TCase{"one", "FIRMY", 1, false, true}, TCase{"two", "FIRMY", 2, true, false}}) {
    SCOPED_TRACE(c.Name);
    TActionsFixture F;
    TAppCompanyRecs recs;
    for (int i = 0; i < c.Companies; ++i) {
      TAppCompanyRec r;
      r.Name = "F" + std::to_string(i);
      r.Caption = "Firma " + std::to_string(i);
      r.ReadOnly = i == 1;
      recs.push_back(r);
    }
    F.Env->AscD->Modules.insert(gamCompany);
    F.App->RegisterCompanies(recs);
    F.CompanyTable = c.Table;
    F.M->SetProperties();
    auto item = F.Item({"ToolsMnu", "Companies"});
    EXPECT_EQ(static_cast<bool>(item), c.Submenu || c.Item);
    if (c.Submenu) {
      EXPECT_EQ(item->Caption(), "Číselníky firem");
    }
    if (c.Item) {
      EXPECT_EQ(item->Caption(), "Číselník firem - Firma 0 ...");
    }
    if (c.Companies == 2 && !c.Table.empty()) {
      F.Env->Rights["Tools\\Grf\\Companies\\Edit\\F0"] = false;
      F.M->RefreshRights(F.Rights);
      F.A("A_Company_F0")->trigger();  // has Show but not Edit
      F.A("A_Company_F1")->trigger();  // read-only
      EXPECT_EQ(F.Opened, (std::vector<std::string>{"company 0 view", "company 1 view"}));
    }
  }
}

// The users' own style files (kind 132, a user's number) move from the layer's style table into
// the private style table of the configuration database when the commands are made and that table
// is missing: the originals are deleted only after their copy was stored.
TEST(LayerGrfActions, TheUsersOwnStylesMoveOnlyOnceTheirCopyIsStored) {
  struct TCase {
    const char* Name;
    bool PrivateExists, Opens, CopyStored;
    std::vector<std::string> Steps;
    std::size_t Errors;
    bool StylesExist = true;
  };
  const std::string copy =
      "cfgdb: INSERT INTO PrivateStyles SELECT * FROM \"grfdb\".Styles WHERE (Kind = 132) and (Number > 0);";
  const std::string remove = "grfdb: DELETE FROM Styles WHERE (Kind = 132) and (Number > 0);";
  for (const TCase& c : {TCase{"the private table is there", true, true, true, {}, 0},
                         TCase{"it cannot be made", false, false, true, {}, 1},
                         TCase{"the copy fails", false, true, false, {copy}, 0},
                         TCase{"the copy is stored", false, true, true, {copy, remove}, 0},
                         // A fresh installation: nothing to move, and no query on a missing table.
                         TCase{"the layer has no style table yet", false, true, true, {}, 0, false}}) {
    SCOPED_TRACE(c.Name);
    TActionsFixture F;
    std::vector<std::string> steps, opened;
    F.M->Hooks.CfgDatabase = [] { return std::string("cfgdb"); };
    F.M->Hooks.TableExists = [&](const std::string& Db, const std::string& Table) {
      if (Db == "grfdb" && Table == "Styles") return c.StylesExist;
      return Db == "cfgdb" && Table == "PrivateStyles" && c.PrivateExists;
    };
    F.M->Hooks.OpenStyleTable = [&](const std::string& Db, const std::string& Table, std::string& Error) {
      opened.push_back(Db + "." + Table);
      Error = "tabulku nelze založit";
      return c.Opens;
    };
    F.M->Hooks.ExecInTransaction = [&](const std::vector<std::pair<std::string, std::string>>& Steps,
                                       std::string& Error) {
      EXPECT_EQ(Steps.size(), 1u) << "each database in a transaction of its own";
      for (const auto& [db, sql] : Steps) steps.push_back(db + ": " + sql);
      const bool isCopy = Steps.front().second.rfind("INSERT", 0) == 0;
      Error = isCopy && !c.CopyStored ? "chyba při vykonávání dotazu" : "";
      return !isCopy || c.CopyStored;
    };
    F.M->SetProperties();
    EXPECT_EQ(steps, c.Steps);
    EXPECT_EQ(opened, c.PrivateExists ? std::vector<std::string>{} : std::vector<std::string>{"cfgdb.PrivateStyles"});
    ASSERT_EQ(F.Errors.size(), c.Errors);
    if (c.Errors) {
      EXPECT_NE(F.Errors[0].find("tabulku nelze založit"), std::string::npos) << F.Errors[0];
    }
  }
}

TEST(LayerGrfActions, RightsTreeFollowsModulesDatabasesAndCompanies) {
  TActionsFixture F;
  auto regRef = MakeRef<TRegDouble>();
  TRegDouble& reg = *regRef;
  F.M->RegisterRights(regRef);
  EXPECT_TRUE(reg.Has("Select\\SelectBasic"));
  EXPECT_TRUE(reg.Has("Tools\\Grf\\ActiveFile\\FastDelete"));  // the synchronisation module is off
  EXPECT_FALSE(reg.Has("Select\\SelectInternalDb"));           // no primary database
  EXPECT_FALSE(reg.Has("Brw\\GrfSql"));
  EXPECT_FALSE(reg.Has("Localization\\Grf\\Db"));

  TAppCompanyRec ro, rw;
  ro.Name = "RO", ro.ReadOnly = true;
  rw.Name = "RW";
  F.Env->AscD->Modules.insert(gamCompany);
  F.App->RegisterCompanies({ro, rw});
  F.App->RegisterLevel(Level(10, "Stromy"));
  F.App->RegisterDatabase(10, "S", TVersion{}, 100, {}, {}, {}, "");
  F.Env->AscD->Modules = {gamSqlQuery, gamSynchronization, gamLocks};
  auto reg2Ref = MakeRef<TRegDouble>();
  TRegDouble& reg2 = *reg2Ref;
  F.M->RegisterRights(reg2Ref);
  EXPECT_TRUE(reg2.Has("Brw\\GrfSql"));
  EXPECT_TRUE(reg2.Has("Tools\\Grf\\ActiveFile\\SyncTest\\Repair"));
  EXPECT_FALSE(reg2.Has("Tools\\Grf\\ActiveFile\\FastDelete"));
  EXPECT_TRUE(reg2.Has("Localization\\Grf\\Db"));
  EXPECT_TRUE(reg2.Has("Tools\\Grf\\Companies\\Show\\RO"));
  EXPECT_FALSE(reg2.Has("Tools\\Grf\\Companies\\Edit\\RO"));
  EXPECT_TRUE(reg2.Has("Tools\\Grf\\Companies\\Edit\\RW"));
  EXPECT_TRUE(reg2.Has("Brw\\GrfLock\\UnlockAllUsers"));
  // The application's own rights come with the layer's: its object actions for users.
  bool appAction = false;
  for (auto& [key, group] : reg2.Rows)
    if (key.rfind("Actions\\", 0) == 0) appAction = appAction || group == sgUsers;
  EXPECT_TRUE(appAction);
  for (auto& [key, group] : reg2.Rows)
    if (key == "Brw\\GrfLock\\UnlockAllUsers") {
      EXPECT_EQ(group, sgAdministrators);
    }
}

TEST(LayerGrfActions, VisibleOnlyWithRightModuleAndSomethingToOpen) {
  TActionsFixture F;
  F.App->RegisterLevel(Level(10, "Stromy"));
  F.App->RegisterDatabase(10, "S", TVersion{}, 100, {}, {}, {}, "");
  F.M->Hooks.Openers["A_GrfBrwObject"] = [] {};
  F.M->Hooks.Openers["A_GrfBrwLock"] = [] {};
  F.M->SetProperties();
  F.Layer->Levels->AddLevel(10, "Stromy");
  F.M->RefreshRights(F.Rights);
  F.M->UpdateActions();
  EXPECT_TRUE(F.A("A_GrfBrwObject")->isVisible());
  EXPECT_FALSE(F.A("A_GrfBrwLock")->isVisible());       // module 4 off
  EXPECT_FALSE(F.A("A_GrfSelectBasic")->isVisible());   // its dialog has not come yet
  EXPECT_FALSE(F.A("A_GrfBrwSql")->isVisible());        // no runner
  EXPECT_TRUE(F.A("B10")->isVisible());
  F.Rights->Denied = {"Brw\\GrfObject", "Brw\\GrfDb"};
  F.M->RefreshRights(F.Rights);
  F.M->UpdateActions();
  EXPECT_FALSE(F.A("A_GrfBrwObject")->isVisible());
  EXPECT_FALSE(F.A("B10")->isVisible());
  EXPECT_TRUE(F.A("L10")->isVisible());
  // A level gone from the work file hides its commands at the next pass.
  F.Layer->Levels = MakeRef<TObjLevels>();
  F.M->UpdateActions();
  EXPECT_FALSE(F.A("L10")->isVisible());
}

TEST(LayerGrfActions, EnabledStatesFollowModesActiveFileAndSynchronisation) {
  TActionsFixture F;
  F.Env->AscD->Modules = {gamImportShp, gamExportShp, gamImportPointArray};
  F.OpenAll();
  F.Ready();
  const std::vector<std::string> readyRows = {"A_GrfSelectBasic", "A_GrfExportToShp", "A_EditObjLevels",
                                              "A_GrfBrwObject",   "A_GrfFindObject",  "A_FastDelete"};
  for (auto& n : readyRows) EXPECT_TRUE(F.A(n)->isEnabled()) << n;
  EXPECT_FALSE(F.A("A_GrfSelectSave")->isEnabled());  // nothing selected
  EXPECT_FALSE(F.A("A_GrfFindSelected")->isEnabled());
  F.Selected = 3;
  F.M->UpdateActions();
  EXPECT_TRUE(F.A("A_GrfSelectSave")->isEnabled());

  // An editing mode: selections, lists, finds and file tools wait; imports follow their own checks.
  F.Env->Running = ModeBit(omEditLine);
  F.M->UpdateActions();
  for (auto& n : readyRows) EXPECT_FALSE(F.A(n)->isEnabled()) << n;
  EXPECT_FALSE(F.A("A_GrfInfoTable")->isEnabled());
  std::string why;
  EXPECT_EQ(F.A("A_GrfImportFromShp")->isEnabled(),
            F.A("A_GrfImportFromShp")->isVisible() && F.App->AcceptAction(dbaShpImport, why));
  EXPECT_TRUE(F.A("A_GrfImportPointArray")->isEnabled());

  // No active file: the quiet rows stay usable.
  F.Env->Running = 0;
  F.Layer->HasWorkFile = false;
  F.M->UpdateActions();
  for (auto& n : {"A_GrfInfoTable", "A_EditStyleDefs", "A_EditObjStyles"}) EXPECT_TRUE(F.A(n)->isEnabled()) << n;
  for (auto& n : readyRows) EXPECT_FALSE(F.A(n)->isEnabled()) << n;

  // A shared file: no fast delete; the synchronisation test needs its module to be seen.
  F.Layer->HasWorkFile = true;
  F.Shared = {"PARK"};
  F.M->UpdateActions();
  EXPECT_FALSE(F.A("A_FastDelete")->isEnabled());
  EXPECT_EQ(F.A("A_FastDelete")->statusTip().toStdString(),
            "%LOGTEXT:sdílená\\Rychlé odstranění objektů podle druhů a vrstev bez moznosti obnovy a archivace");
  F.Env->AscD->Modules.insert(gamSynchronization);
  F.M->RefreshRights(F.Rights);
  F.M->UpdateActions();
  EXPECT_TRUE(F.A("A_SyncTest")->isEnabled());
  EXPECT_FALSE(F.A("A_FastDelete")->isVisible());
}

TEST(LayerGrfActions, AReasonHintKeepsOnePrefixOverManyPasses) {
  TActionsFixture F;
  F.OpenAll();
  F.Ready();
  F.Env->SyncRefused = {"PARK"};
  for (int i = 0; i < 5; ++i) F.M->UpdateActions();
  EXPECT_FALSE(F.A("A_EditObjLevels")->isEnabled());
  EXPECT_EQ(F.A("A_EditObjLevels")->statusTip().toStdString(),
            "%LOGTEXT:Tabulka PARK se synchronizuje\\Nastavení vrstev aktivního souboru");
  F.Env->SyncRefused.clear();
  for (int i = 0; i < 3; ++i) F.M->UpdateActions();
  EXPECT_TRUE(F.A("A_EditObjLevels")->isEnabled());
  EXPECT_EQ(F.A("A_EditObjLevels")->statusTip().toStdString(), "%LOGTEXT:\\Nastavení vrstev aktivního souboru");
  // A reason with backslashes of its own: only the part after the last one is carried over.
  EXPECT_EQ(HintWithReason(HintWithReason("Nápověda", "a\\b"), "c\\d"), "%LOGTEXT:c\\d\\Nápověda");
}

TEST(LayerGrfActions, GuardedToolsCheckRightThenFileAccessThenSynchronisation) {
  TActionsFixture F;
  F.OpenAll();
  F.Ready();
  auto access = MakeRef<TObjFileAccess>();
  F.Env->Put("grfdb", "PARK", 138, 0, 0, access);
  struct TCase {
    const char* Name;
    std::function<void()> Setup;
    std::string Warning;  // empty: the tool opens
  };
  const std::vector<TCase> cases = {
      {"everything allowed", [] {}, ""},
      {"no right", [&] { F.Env->Rights["Tools\\Grf\\ActiveFile\\EditObjLevels"] = false; },
       "Nemáte oprávnění k editaci vrstev aplikačního souboru"},
      {"file access forbids the tool", [&] { access->SetUse(true); },
       "V souboru <b>PARK</b> nemáte povolen nástroj <b>Vrstvy</b>"},
      {"synchronisation refuses", [&] { F.Env->SyncRefused = {"PARK"}; }, "Tabulka PARK se synchronizuje"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    F.Env->Rights.clear();
    F.Env->SyncRefused.clear();
    access->SetUse(false);
    F.App = MakeRef<TTestApp>(F.Env);  // a fresh file-access cache
    F.Layer->AppRef = F.App;
    c.Setup();
    F.Opened.clear();
    F.Warnings.clear();
    F.A("A_EditObjLevels")->trigger();
    if (c.Warning.empty()) {
      EXPECT_EQ(F.Opened, std::vector<std::string>{"A_EditObjLevels"});
      EXPECT_TRUE(F.Warnings.empty());
    } else {
      EXPECT_TRUE(F.Opened.empty());
      EXPECT_EQ(F.Warnings, std::vector<std::string>{c.Warning});
    }
  }
  // With the synchronisation module on, fast delete is refused before any right is asked.
  F.Env->AscD->Modules.insert(gamSynchronization);
  F.Warnings.clear();
  const int asked = F.Env->HasRightCalls;
  F.A("A_FastDelete")->trigger();
  EXPECT_EQ(F.Warnings, std::vector<std::string>{"Tato funkce není dovolena v režimu synchronizace"});
  EXPECT_EQ(F.Env->HasRightCalls, asked);
}

// A shortcut or a toolbar reaches the style file's commands whatever the menu shows: each asks
// its right again when it runs.
TEST(LayerGrfActions, StyleFileCommandsCheckTheirRightAgain) {
  TActionsFixture F;
  F.Env->AscD->Modules.insert(gamStyleThemes);
  F.Env->AscD->Modules.insert(gamLabelThemes);
  F.OpenAll();
  F.Ready();
  struct TCase {
    const char* Name;
    const char* Key;
    const char* Refusal;
  };
  for (const TCase& c :
       {TCase{"A_EditStyleObjPalette", "Tools\\Grf\\Styles\\EditStyleObjPalette", "Nemáte oprávnění k editaci palety souboru stylů"},
        TCase{"A_EditStyleObjLinkTable", "Tools\\Grf\\Styles\\EditStyleObjLinkTable",
              "Nemáte oprávnění k editaci tabulky definičních souborů souboru stylů"},
        TCase{"A_EditStyleDefs", "Tools\\Grf\\Styles\\EditStyleDefs", "Nemáte oprávnění k editaci definic souboru stylů"},
        TCase{"A_EditObjStyles", "Tools\\Grf\\Styles\\EditObjStyles\\Edit", "Nemáte oprávnění k editaci definic stylů"},
        TCase{"A_EditObjStyleThemes", "Tools\\Grf\\Styles\\EditObjStyleThemes", "Nemáte oprávnění k editaci témat stylů"},
        TCase{"A_EditObjLabelThemes", "Tools\\Grf\\Styles\\EditObjLabelThemes", "Nemáte oprávnění k editaci témat popisek"}}) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(F.A(c.Name)->isEnabled());
    F.Env->Rights.clear();
    F.Env->Rights[c.Key] = false;
    F.Opened.clear();
    F.Warnings.clear();
    F.A(c.Name)->trigger();
    EXPECT_TRUE(F.Opened.empty());
    EXPECT_EQ(F.Warnings, std::vector<std::string>{c.Refusal});
    F.Env->Rights.clear();
    F.Warnings.clear();
    F.A(c.Name)->trigger();
    EXPECT_EQ(F.Opened, std::vector<std::string>{c.Name});
    EXPECT_TRUE(F.Warnings.empty());
  }
}

TEST(LayerGrfActions, QueryTextsAreRewrittenAndOnlyOneSelectRuns) {
  EXPECT_EQ(SqlQueryWithRowNumber("  SELECT a, b FROM t "), "SELECT SYSTEM_ROW#, a, b FROM t");
  EXPECT_EQ(SqlQueryWithSelect(SqlQueryWithRowNumber("SELECT Kind, Level FROM t")),
            "SELECT SYSTEM_ROW#, False AS \"Select\", Kind, Level FROM t");
  struct TCase {
    const char* Query;
    bool Single;
  };
  for (const TCase& c : {TCase{"SELECT 1", true}, TCase{"select * from t;", true}, TCase{"SELECT * FROM t; -- konec", true},
                         TCase{"SELECT ';' FROM t", true}, TCase{"SELECT \"a;b\" FROM t", true},
                         TCase{"SELECT * FROM t; DELETE FROM t", false}, TCase{"SELECT 1;;", false},
                         TCase{"DELETE FROM t", false}, TCase{"SELECTED FROM t", false},
                         TCase{"SELECT 1 /* ; */ ; /* x */", true}, TCase{"SELECT 'it''s;' ; DROP TABLE t", false},
                         TCase{"", false}})
    EXPECT_EQ(IsSingleSelect(c.Query), c.Single) << c.Query;
}

// The query runner over the engine: the rows of a template's query equal SQLite's answer on the
// same data, with the row number first and the selection column of graphic queries.
class LayerGrfSql : public tablestest::TablesFixture {
protected:
  std::vector<std::vector<std::string>> Lite(const std::string& Sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_exec(
        Db, Sql.c_str(),
        [](void* p, int n, char** v, char**) {
          auto* out = static_cast<std::vector<std::vector<std::string>>*>(p);
          out->emplace_back();
          for (int i = 0; i < n; ++i) out->back().push_back(v[i] ? v[i] : "");
          return 0;
        },
        &rows, nullptr);
    return rows;
  }
  void SetUp() override {
    TablesFixture::SetUp();
    ASSERT_EQ(sqlite3_open(":memory:", &Db), SQLITE_OK);
    const std::string create = "CREATE TABLE Trees (Kind INTEGER, Level INTEGER, Specif INTEGER, Number INTEGER, "
                               "Taxon VARCHAR(30), Height DOUBLE PRECISION)";
    ASSERT_TRUE(Mgr->ExecQuery("eng", "DATA", "", create, 10000)) << Mgr->LastErrorStr();
    sqlite3_exec(Db, create.c_str(), nullptr, nullptr, nullptr);
    for (int i = 1; i <= 40; ++i) {
      const std::string row = "INSERT INTO Trees VALUES (1, " + std::to_string(10 + i % 3) + ", 0, " + std::to_string(i) +
                              ", '" + (i % 4 ? "Tilia cordata" : "Acer platanoides") + "', " + std::to_string(i * 0.5) +
                              ")";
      ASSERT_TRUE(Mgr->ExecQuery("eng", "DATA", "", row, 10000)) << Mgr->LastErrorStr();
      sqlite3_exec(Db, row.c_str(), nullptr, nullptr, nullptr);
    }
    M = std::make_unique<TLayerGrfActions>(nullptr, nullptr);
    SetEngineSqlHooks(M->Hooks, Mgr);
    M->Hooks.LayerDatabase = [] { return std::string("DATA"); };
    M->Hooks.Error = [this](const std::string& t) { Errors.push_back(t); };
    M->Hooks.ShowSqlBrowser = [this](const TSqlBrowserRequest& r) { Shown = r; };
  }
  void TearDown() override {
    Shown = {};
    M.reset();
    sqlite3_close(Db);
    TablesFixture::TearDown();
  }
  // The shown table's rows in row-number order, as texts.
  std::vector<std::vector<std::string>> ShownRows() {
    std::vector<std::vector<std::string>> rows;
    Ref<IjivQuery> q = Mgr->ExecQuery("eng", "DATA", "", "SELECT * FROM \"" + Shown.TableName + "\" ORDER BY 1", 10000);
    if (!q) return rows;
    TjivDataSet* ds = q->GetDataSet();
    for (ds->First(); !ds->Eof(); ds->Next()) {
      rows.emplace_back();
      for (int i = 0; i < q->GetFieldCount(); ++i) {
        if (q->GetField(i).DataType == jivBoolean) {
          QVariant v;
          ds->GetFieldData(i, v);
          rows.back().push_back(v.toBool() ? "1" : "0");
        } else {
          rows.back().push_back(ds->DisplayText(i));
        }
      }
    }
    return rows;
  }
  sqlite3* Db = nullptr;
  std::unique_ptr<TLayerGrfActions> M;
  std::vector<std::string> Errors;
  TSqlBrowserRequest Shown;
};

TEST_F(LayerGrfSql, AGraphicQueryGetsItsSelectionColumnAndSQLitesRows) {
  const std::string query = "SELECT Kind, Level, Specif, Number, Taxon FROM Trees WHERE Height > 12 ORDER BY Number";
  ASSERT_TRUE(M->RunSqlQuery("Vysoké", "<?xml version=\"1.0\"?><q><Query>" + query + "</Query></q>")) << Errors[0];
  EXPECT_TRUE(Shown.Graphic);
  EXPECT_EQ(Shown.Caption, "Sql sestava - Vysoké");
  EXPECT_EQ(Shown.BrowserName, "BrwSqlVysoké");
  ASSERT_GE(Shown.Fields.size(), 6u);
  EXPECT_EQ(Shown.Fields[0].Name, "SYSTEM_ROW#");
  EXPECT_EQ(Shown.Fields[1].Name, "Select");
  EXPECT_EQ(Shown.Fields[1].Caption, "Výběr");
  EXPECT_EQ(Shown.Columns[0].Visible, wvNever);
  EXPECT_EQ(Shown.Columns[0].LinkIndex, "Row_Index");
  EXPECT_EQ(Shown.Columns[1].DataType, wtSelect);
  EXPECT_TRUE(Shown.Columns[1].ReadOnly);
  EXPECT_EQ(Shown.TableName.rfind("<Sql", 0), 0u);
  auto lite = Lite("SELECT ROW_NUMBER() OVER (ORDER BY Number), 'False', Kind, Level, Specif, Number, Taxon FROM "
                   "Trees WHERE Height > 12 ORDER BY Number");
  auto ours = ShownRows();
  ASSERT_EQ(ours.size(), lite.size());
  ASSERT_FALSE(ours.empty());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    ASSERT_EQ(ours[i].size(), lite[i].size());
    EXPECT_EQ(ours[i][0], lite[i][0]);
    EXPECT_EQ(ours[i][1], "0");
    for (std::size_t j = 2; j < ours[i].size(); ++j) EXPECT_EQ(ours[i][j], lite[i][j]) << i << "," << j;
  }
}

TEST_F(LayerGrfSql, AnOwnSelectColumnStaysAndAPlainQueryGetsNone) {
  ASSERT_TRUE(M->RunSqlQuery("", "<?xml version=\"1.0\"?><q><Query>SELECT kind, level, specif, number, True AS "
                                 "\"Select\" FROM Trees</Query></q>"))
      << (Errors.empty() ? std::string() : Errors.back());
  EXPECT_TRUE(Shown.Graphic);
  int selects = 0;
  for (auto& f : Shown.Fields) selects += f.Name == "Select";
  EXPECT_EQ(selects, 1);
  EXPECT_EQ(Shown.Caption, "Sql sestava");
  ASSERT_TRUE(M->RunSqlQuery("", "<?xml version=\"1.0\"?><q><Query>SELECT Taxon, COUNT(*) FROM Trees GROUP BY Taxon"
                                 "</Query></q>"));
  EXPECT_FALSE(Shown.Graphic);
  EXPECT_EQ(ShownRows().size(), Lite("SELECT Taxon, COUNT(*) FROM Trees GROUP BY Taxon").size());
}

TEST_F(LayerGrfSql, ASecondStatementOrAnErrorRunsNothing) {
  ASSERT_FALSE(M->RunSqlQuery("", "<?xml version=\"1.0\"?><q><Query>SELECT * FROM Trees; DELETE FROM Trees</Query></q>"));
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find("Chyba při vykonávání SQL dotazu"), std::string::npos);
  EXPECT_EQ(Lite("SELECT COUNT(*) FROM Trees")[0][0], "40");
  Ref<IjivQuery> q = Mgr->ExecQuery("eng", "DATA", "", "SELECT COUNT(*) FROM Trees", 10000);
  ASSERT_TRUE(q);
  q->GetDataSet()->First();
  EXPECT_EQ(q->GetDataSet()->DisplayText(0), "40");
  // A query the engine refuses: the box names the database, the query and the engine's text,
  // with the mark-up of the data escaped.
  EXPECT_FALSE(M->RunSqlQuery("", "<?xml version=\"1.0\"?><q><Query>SELECT &lt;b&gt; FROM Nikde</Query></q>"));
  ASSERT_EQ(Errors.size(), 2u);
  EXPECT_NE(Errors[1].find("Databáze: <I>DATA</I>"), std::string::npos);
  EXPECT_NE(Errors[1].find("&lt;b&gt;"), std::string::npos);
  EXPECT_EQ(Errors[1].find("<b>"), std::string::npos);
}

}  // namespace

namespace korvi {
namespace {

// A command whose dialog the program adds at start-up shows with it and opens it, through the
// same guard as the module's own openers; an opener of the module comes first.
TEST(LayerGrfActions, TheProgramsOpenersShowTheirCommandsAndTheModulesOwnComeFirst) {
  struct TRestore {
    ~TRestore() { LayerGrfProgramOpeners().erase("A_CrossTest"); }
  } restore;
  TActionsFixture F;
  F.Ready();
  EXPECT_FALSE(F.A("A_CrossTest")->isVisible());
  std::vector<std::string> opened;
  LayerGrfProgramOpeners()["A_CrossTest"] = [&] { opened.push_back("program"); };
  F.Ready();
  EXPECT_TRUE(F.A("A_CrossTest")->isVisible());
  EXPECT_TRUE(F.A("A_CrossTest")->isEnabled());
  F.A("A_CrossTest")->trigger();
  EXPECT_EQ(opened, std::vector<std::string>{"program"});
  // Without the right the guard refuses before the program's opener is asked.
  F.Env->Rights["Tools\\Grf\\ActiveFile\\CrossTest"] = false;
  F.A("A_CrossTest")->trigger();
  EXPECT_EQ(opened, std::vector<std::string>{"program"});
  EXPECT_EQ(F.Warnings, std::vector<std::string>{"Nemáte oprávnění k provádění křížového testu"});
  F.Env->Rights.clear();
  F.M->Hooks.Openers["A_CrossTest"] = [&] { opened.push_back("module"); };
  F.A("A_CrossTest")->trigger();
  EXPECT_EQ(opened, (std::vector<std::string>{"program", "module"}));
}

}  // namespace
}  // namespace korvi
namespace {

// The graphic selection's round trip through the area mode: the dialog asks for a drawing, the
// area mode starts with the current area, and its end makes the next update of the commands open
// the dialog again, with the area drawn (an accepted area) or without one (a cancelled drawing,
// or an object that is no area).
class LayerGrfSelectGraphic : public tablestest::TablesFixture {};

TEST_F(LayerGrfSelectGraphic, TheDrawnAreaReopensTheDialogAtTheNextPassAndACancelledDrawingWithout) {
  {
    // Without the dialog the command is not offered.
    TActionsFixture G;
    G.Ready();
    EXPECT_FALSE(G.A("A_GrfSelectGraphic")->isVisible());
  }
  TActionsFixture F;
  TJivError e;
  Ref<IGrfFile> file = TGrfFile::Open("DATA", "PARK", "", true, e);
  ASSERT_TRUE(file) << JivErrorText(e);
  F.Layer->File = file;
  struct TOpening {
    std::string Area;  // what the dialog was handed
    bool Draw;         // the user's answer: draw the area on the map
  };
  std::vector<TOpening> openings;
  std::vector<bool> draws = {true, true, true, false};
  F.M->Hooks.SelectGraphicDialog = [&](const Ref<IGrfObject>& Area, bool& EditArea) {
    EditArea = openings.size() < draws.size() && draws[openings.size()];
    openings.push_back({Area ? "area " + std::to_string(Area->Number()) : "none", EditArea});
  };
  std::function<void(bool, const Ref<IGrfObject>&)> done;
  std::vector<std::string> modes;  // the area each start of the mode was handed
  F.M->Hooks.SelectAreaMode = [&](const Ref<IGrfObject>& Area, std::function<void(bool, const Ref<IGrfObject>&)> Done) {
    modes.push_back(Area ? "area " + std::to_string(Area->Number()) : "none");
    done = std::move(Done);
    return true;
  };
  auto area = [](std::int32_t Number) {
    auto a = MakeRef<tObjArea>();
    a->SetElementCount(1);
    a->SetElementCoords(0, {TMapCoordF{700000, 1000000}, TMapCoordF{700010, 1000000}, TMapCoordF{700010, 1000010}});
    a->SetIdt(TGrfIdt::Make(3, 1, 0, Number));
    return Ref<IGrfObject>(a);
  };
  auto line = MakeRef<TObjLine>();
  line->SetIdt(TGrfIdt::Make(2, 1, 0, 9));
  F.Ready();
  QAction* a = F.A("A_GrfSelectGraphic");
  ASSERT_TRUE(a->isVisible());
  ASSERT_TRUE(a->isEnabled()) << a->statusTip().toStdString();

  a->trigger();
  F.M->UpdateActions();  // nothing reopens while the area is being drawn
  struct TStep {
    const char* Name;
    bool Accepted;
    Ref<IGrfObject> Drawn;
    std::vector<std::string> Openings, Modes;  // all of them after the next pass
  };
  const TStep steps[] = {
      {"accepted area", true, area(7), {"none", "area 7"}, {"none", "area 7"}},
      {"cancelled", false, area(8), {"none", "area 7", "none"}, {"none", "area 7", "none"}},
      {"no area drawn", true, Ref<IGrfObject>(line), {"none", "area 7", "none", "none"}, {"none", "area 7", "none"}},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.Name);
    ASSERT_TRUE(done);
    auto end = std::move(done);
    done = nullptr;
    end(s.Accepted, s.Drawn);
    EXPECT_TRUE(F.M->SelectGraphicAutoRun());
    F.M->UpdateActions();
    EXPECT_FALSE(F.M->SelectGraphicAutoRun());
    std::vector<std::string> seen;
    for (const TOpening& o : openings) seen.push_back(o.Area);
    EXPECT_EQ(seen, s.Openings);
    EXPECT_EQ(modes, s.Modes);
  }
  // The last opening asked for no drawing: the next passes open nothing.
  F.M->UpdateActions();
  F.M->UpdateActions();
  EXPECT_EQ(openings.size(), 4u);
  EXPECT_FALSE(done);
  // Without an active file the command opens nothing.
  F.Layer->File = nullptr;
  a->trigger();
  EXPECT_EQ(openings.size(), 4u);
}

}  // namespace
