// The greenery menu's commands: which are shown (rights, modules, hooks), which are enabled (the
// maintenance file, blocking modes, a running process), the rights asked again when a command
// runs, and the summary carried across the drawing of its territory.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "base/R_GlobalFlags.h"
#include "dbaccess/tests/QtTestEnv.h"
#include "base/I_SysAdmin.h"
#include "greenery/Korvi_Actions.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "layers/grf/appinterface/tests/AppTestKit.h"
#include "mapview/I_OperatingMode.h"
#include "objects/T_ObjArea.h"

namespace korvi::actionstest {

class TRightsDouble : public virtual IRightsMgr, public virtual TInterfacedObject {
public:
  bool HasRight(const std::string& KeyPath) override { return Granted.count(KeyPath) != 0; }
  std::set<std::string> Granted;
};

class TBoxedActions : public TKorviActions {
public:
  std::vector<std::string> Boxes;

protected:
  void WarnBox(const std::string& Text) override { Boxes.push_back("W:" + Text); }
  void InfoBox(const std::string& Text) override { Boxes.push_back("I:" + Text); }
};

class KorviActions : public ::testing::Test {
protected:
  void SetUp() override {
    qttest::EnsureApp();
    Module = std::make_unique<TBoxedActions>();
    TBoxedActions& A = *Module;
    App = MakeRef<TKorviGrfAppInterface>(Env);
    Rights = MakeRef<TRightsDouble>();
    A.HasRight = [this](const std::string& R) { return Rights->HasRight(R); };
    A.ModuleEnabled = [this](int M) { return Modules.count(M) != 0; };
    A.AppVariable = [](const std::string&) { return std::string(); };
    A.ServerApplications = [this] { return Apps; };
    A.App = [this]() -> Ref<IKorviGrfAppInterface> { return App; };
    A.WorkTableName = [this] { return WorkTable; };
    A.HasActiveFile = [] { return true; };
    A.HasWorkFile = [] { return true; };
    A.RunningModes = [this] { return Running; };
    // Every command has its dialog here, and records that it opened.
    A.BrwTaxon = [this](bool Edit) { Opened.push_back(Edit ? "taxa edit" : "taxa view"); };
    A.BrwUdrzba = [this] { Opened.push_back("areas"); };
    A.BrwUdrzbaOp = [this](const std::string& N, const std::string&) { Opened.push_back("operations " + N); };
    A.ExportUdrzba = [this] { Opened.push_back("export"); };
    A.ImportUdrzba = [this] { Opened.push_back("import"); };
    A.ExportHMG = [this] { Opened.push_back("export hmg"); };
    A.ImportHMG = [this] { Opened.push_back("import hmg"); };
    A.AktCenUdrzby = [this] { Opened.push_back("prices"); };
    A.SestavaEvidenceUdrzby = [this] { Opened.push_back("record report"); };
    A.NastaveniPKUDleUdrzby = [this] { Opened.push_back("asset history"); };
    A.ZasazeneObjekty = [](TMapRectF&) { return false; };
    A.SummaryDlg = [this](Ref<IGrfObject>& Area, bool& EditArea) {
      Opened.push_back(Area ? "summary with area" : "summary");
      EditArea = DrawNext;
    };
    A.EndViewModes = [] { return true; };
    A.DrawArea = [this](const Ref<IGrfObject>&) {
      Opened.push_back("drawing");
      return true;
    };
    for (const char* r : {"Brw\\Taxon\\View", "Brw\\Udrzba\\View", "Tools\\Udrzba\\Export", "Tools\\Udrzba\\Import",
                          "Tools\\Udrzba\\AktualizaceCen", "Brw\\BELVIKSml"})
      Rights->Granted.insert(r);
  }
  void TearDown() override {
    ClearGlobalFlag(gfProcessRunning);
    Module.reset();
  }
  void Refresh() {
    TBoxedActions& A = *Module;
    A.Activate();
    A.RefreshRights(Rights);
    A.UpdateActions();
  }
  std::vector<QAction*> Maintenance() {
    TBoxedActions& A = *Module;
    return {A.A_BrwUdrzba(), A.A_ExportUdrzba(), A.A_ImportUdrzba(), A.A_ExportHMG(), A.A_ImportHMG(),
            A.A_AktualizaceCenUdrzby(), A.A_BrwUdrzbaOp()};
  }

  Ref<apptest::TEnvDouble> Env = MakeRef<apptest::TEnvDouble>();
  Ref<TKorviGrfAppInterface> App;
  Ref<TRightsDouble> Rights;
  std::unique_ptr<TBoxedActions> Module;
  std::set<int> Modules;
  std::string Apps = "ZELEN;BELVIK2";
  std::string WorkTable = "PARK";
  std::uint64_t Running = 0;
  bool DrawNext = false;
  std::vector<std::string> Opened;
};

TEST_F(KorviActions, TheMaintenanceFileEnablesTheMaintenanceAndDisablesTheSummaries) {
  TBoxedActions& A = *Module;
  struct TCase {
    bool UseUdrzba;
    const char* Work;
    bool Maintenance;
  };
  const TCase cases[] = {{true, "udrzba", true}, {true, "UDRZBA", true}, {true, "PARK", false}, {false, "Udrzba", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Work) + (c.UseUdrzba ? " with" : " without") + " maintenance");
    App->SetCfg(TKorviCfgRec{c.UseUdrzba, "Udrzba"});
    WorkTable = c.Work;
    Refresh();
    for (QAction* a : Maintenance()) EXPECT_EQ(a->isEnabled(), c.Maintenance) << a->objectName().toStdString();
    // The summaries are for the register's files, never for the maintenance file.
    const bool registerFile = !(c.UseUdrzba && SameText(c.Work, "Udrzba"));
    EXPECT_EQ(A.A_Summary()->isEnabled(), registerFile);
    EXPECT_EQ(A.A_SestavaEvidenceUdrzby()->isEnabled(), registerFile);
  }
}

TEST_F(KorviActions, EditingModesAndRunningProcessesDisableTheCommands) {
  TBoxedActions& A = *Module;
  WorkTable = "Udrzba";
  Running = ModeBit(omEditLine) | ModeBit(omGrfSelect);
  Refresh();
  for (QAction* a : Maintenance()) EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  WorkTable = "PARK";
  Refresh();
  EXPECT_FALSE(A.A_Summary()->isEnabled());
  Running = ModeBit(omZoom);
  Refresh();
  EXPECT_TRUE(A.A_Summary()->isEnabled());
  EXPECT_TRUE(A.A_BrwTaxon()->isEnabled());
  SetGlobalFlag(gfProcessRunning);
  A.UpdateActions();
  EXPECT_FALSE(A.A_Summary()->isEnabled());
  EXPECT_FALSE(A.A_BrwTaxon()->isEnabled());
}

TEST_F(KorviActions, RightsModulesAndHooksDecideWhatIsShown) {
  TBoxedActions& A = *Module;
  Refresh();
  EXPECT_TRUE(A.A_BrwTaxon()->isVisible());
  EXPECT_FALSE(A.A_SettingWCEHistory_DleUdrzby()->isVisible()) << "without module 7";
  EXPECT_FALSE(A.A_ImportBodovehoPole()->isVisible()) << "without the application variable";
  Rights->Granted.erase("Brw\\Udrzba\\View");
  Refresh();
  EXPECT_FALSE(A.A_BrwUdrzba()->isVisible());
  EXPECT_FALSE(A.A_BrwUdrzbaOp()->isVisible());
  // A command whose dialog is not in the program stays hidden whatever the rights.
  A.ExportUdrzba = nullptr;
  Refresh();
  EXPECT_FALSE(A.A_ExportUdrzba()->isVisible());
  Modules.insert(7);
  Rights->Granted.insert("Tools\\WCE\\SettingHistory");
  Refresh();
  EXPECT_TRUE(A.A_SettingWCEHistory_DleUdrzby()->isVisible());
  // The contracts list has its own tests (the sharing library in the share folder).
}

TEST_F(KorviActions, EveryCommandAsksForItsRightAgainWhenItRuns) {
  TBoxedActions& A = *Module;
  Refresh();
  Rights->Granted.insert("Brw\\Taxon\\Edit");
  A.A_BrwTaxonExecute();
  Rights->Granted.erase("Brw\\Taxon\\Edit");
  A.A_BrwTaxonExecute();
  EXPECT_EQ(Opened, (std::vector<std::string>{"taxa edit", "taxa view"}));
  // The rights taken away after the menu was shown: the commands run nothing.
  Opened.clear();
  Rights->Granted.clear();
  A.A_BrwTaxonExecute();
  A.A_BrwUdrzbaExecute();
  A.A_BrwUdrzbaOpExecute();
  A.A_ExportUdrzbaExecute();
  A.A_ImportHMGExecute();
  A.A_AktualizaceCenUdrzbyExecute();
  A.actBrwBELVIKSmlExecute();
  EXPECT_TRUE(Opened.empty());
  EXPECT_EQ(A.Boxes, (std::vector<std::string>{"W:Nemáte právo prohlížet databázi taxonů",
                                               "I:Nemáte právo prohlížet databázi oblastí údržby",
                                               "I:Nemáte právo prohlížet databázi oblastí údržby"}));
}

TEST_F(KorviActions, TheSummaryReopensWithTheDrawnAreaAtTheNextIdleUpdate) {
  TBoxedActions& A = *Module;
  Refresh();
  DrawNext = true;
  A.A_Summary()->trigger();
  EXPECT_EQ(Opened, (std::vector<std::string>{"summary", "drawing"}));
  DrawNext = false;
  auto area = MakeRef<tObjArea>();
  area->SetElements(TLines{{{1, 1}, {1, 10}, {10, 10}}});
  A.AreaDrawn(true, area);
  A.UpdateActions();
  EXPECT_EQ(Opened.back(), "summary with area");
  // A drawing cancelled without an object reopens the dialog without an area.
  A.AreaDrawn(false, nullptr);
  A.UpdateActions();
  EXPECT_EQ(Opened.back(), "summary");
  // With the summary disabled the drawn area is dropped unseen.
  const std::size_t seen = Opened.size();
  A.AreaDrawn(true, area);
  Running = ModeBit(omEditArea);
  A.UpdateActions();
  EXPECT_EQ(Opened.size(), seen);
  EXPECT_FALSE(A.FSelectGraphicAutoRun);
  EXPECT_FALSE(A.FSelectGraphicArea);
}

}  // namespace korvi::actionstest

namespace korvi::udrzbatest {

class TUdrzbaApp : public TKorviGrfAppInterface {
public:
  using TKorviGrfAppInterface::TKorviGrfAppInterface;
  std::vector<std::string> Warns;

protected:
  void WarnBox(const std::string& Text) override { Warns.push_back(Text); }
};

TEST(KorviUdrzbaHooks, TheMaintenanceDocumentsFollowTheMaintenanceRights) {
  auto env = MakeRef<apptest::TEnvDouble>();
  auto app = MakeRef<TUdrzbaApp>(env);
  const TGrfIdt idt = TGrfIdt::Make(3, 210, 5, 1);
  env->Rights["Brw\\Udrzba\\View"] = true;
  EXPECT_TRUE(app->GetOtherPermited("UDRZBA_UDR_DC", dbaDocumentsShow, idt));
  env->Rights["Brw\\Udrzba\\View"] = false;
  EXPECT_FALSE(app->GetOtherPermited("UDRZBA_UDR_DC", dbaDocumentsShow, idt));
  // The suffix is compared as written: in lower case the table is no maintenance document table.
  env->Rights["Brw\\Udrzba\\View"] = true;
  EXPECT_EQ(app->GetOtherPermited("UDRZBA_udr_dc", dbaDocumentsShow, idt),
            app->TGrfAppInterface::GetOtherPermited("UDRZBA_udr_dc", dbaDocumentsShow, idt));
  env->Rights["Brw\\Udrzba\\Edit"] = false;
  EXPECT_FALSE(app->GetOtherPermited("UDRZBA_UDR_DC", dbaDocumentsEdit, idt));
}

TEST(KorviUdrzbaHooks, ASurfaceIsCreatedOnlyWithAnActiveMaintenanceArea) {
  qttest::EnsureApp();
  auto env = MakeRef<apptest::TEnvDouble>();
  auto app = MakeRef<TUdrzbaApp>(env);
  std::int32_t active = 0;
  int looks = 0;
  app->ActiveUdrzbaArea = [&] { return active; };
  app->UdrzbaAreaLook = [&](std::int32_t, const Ref<IGrfObject>&) { return ++looks > 0; };
  EXPECT_FALSE(app->ObjectForCreation(dbaCreate, 3, 210));
  EXPECT_EQ(app->Warns, (std::vector<std::string>{"Není zadána aktivní oblast údržby !"}));
  active = 5;
  Ref<IGrfObject> o = app->ObjectForCreation(dbaCreate, 3, 210);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->Idt().Specif, 5);
  EXPECT_EQ(looks, 1);
  // A preset creation takes the area but not its look.
  Ref<IGrfObject> preset = app->ObjectForCreation(dbaPresetCreate, 3, 210);
  ASSERT_TRUE(preset);
  EXPECT_EQ(preset->Idt().Specif, 5);
  EXPECT_EQ(looks, 1);
  // Without the maintenance file's table in the work database nothing else is refused.
  EXPECT_TRUE(app->ObjectForCreation(dbaCreate, 1, 30));
  EXPECT_TRUE(app->ObjectForCreation(dbaCreate, 2, 160));
  EXPECT_EQ(app->Warns.size(), 1u);
}

}  // namespace korvi::udrzbatest
