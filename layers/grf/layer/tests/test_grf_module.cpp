// The vector layer's part of the program's start-up: the graphic-object cache and the change
// archive are in the registry, the settings find their pages through it, and the object classes
// the layer reads are registered.

#include <gtest/gtest.h>

#include "base/tests/BaseTestKit.h"
#include "config/M_Cfg.h"
#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "dbaccess/tables/R_FilterConditions.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "dbaccess/tests/QtTestEnv.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "layers/grf/layer/R_GrfModule.h"
#include "layers/grf/S_GRFCache.h"
#include "objects/R_ObjFactory.h"
#include "shell/startup/MapInterface.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

TEST(GrfModule, TheStartUpRegistersTheCacheAndTheArchiveWithTheirSettingsPages) {
  const TMapInitFactory standardInit = MapInitClass;
  const TMapLoginFactory standardLogin = MapLoginClass;
  InstallGrfModule();
  std::unique_ptr<TMapInit> init = MapInitClass();
  ASSERT_STREQ(init->ClassName(), "TGrfMapInit");
  EXPECT_STREQ(MapLoginClass()->ClassName(), "TGrfMapLogin");
  // The definitions a graphic file holds are objects of registered classes (128 levels, 130
  // palette); without them every file would read its levels as unknown.
  EXPECT_TRUE(CreateMapObjectByKind(128));
  EXPECT_TRUE(CreateMapObjectByKind(130));

  init->Init_Interfaces();
  Ref<TMapInterface> reg = MapRegistry();
  ASSERT_TRUE(reg);
  Ref<IGrfObjectCache> cache = reg->As<IGrfObjectCache>(msGRFCache);
  ASSERT_TRUE(cache);
  EXPECT_TRUE(reg->GRFCache());
  auto cfg = reg->As<IMapCfgMgr>(msCfg);
  ASSERT_TRUE(cfg);
  // Both pages come from the registry's participants, under the sections the settings keep.
  auto pages = MakeRef<TCfgReg>(NewMapCfgStorage());
  cfg->RegisterConfiguration(pages);
  std::map<std::string, std::string> found;
  for (const TRegisterFrame& f : pages->RegFrames()) found[f.Caption] = f.Description;
  EXPECT_EQ(found["Vyrovnávací paměť"].rfind("Prostředí", 0), 0u) << found["Vyrovnávací paměť"];
  EXPECT_EQ(found["Krok zpět"], "Prostředí\\Krok zpět");
  // What the cache's page changes reaches the cache through the same participant.
  Ref<ICfgParticipant> part = cfg->Registry()->Participant(cpGRFCache);
  ASSERT_TRUE(part);
  Ref<IMapCfgStore> store = NewMapCfgStorage();
  store->WriteInteger("Cache", "MaxObjects", 700);
  part->LoadConfiguration(store, "Cache");
  EXPECT_EQ(cache->MaxObjects(), 700);
  EXPECT_TRUE(cfg->Registry()->Participant(cpArchive));

  init->Done_Interfaces();
  MapInitClass = standardInit;
  MapLoginClass = standardLogin;
}


// The server's synchronisation state as the imports ask it: which table was asked and what it says.
class TImportSyncAsc : public tablestest::TTestAsc, public virtual IAscSyncNumbers {
public:
  bool SyncTableExists(const std::string&, const std::string&, bool& Exists, std::string&) override {
    Exists = true;
    return true;
  }
  bool SyncTableAccess(const std::string& Db, const std::string& Table, bool Control, std::string& Why) override {
    Asked.push_back(Db + "|" + Table + "|" + (Control ? "check" : "write"));
    Why = Refusal;
    return Refusal.empty();
  }
  bool SyncUniqueNumber(const std::string&, const std::string&, std::int32_t, int, std::int32_t&,
                        std::string&) override {
    return false;
  }
  TSyncKeyMode SyncKeyMode() override { return smOnline; }
  std::string Refusal;
  std::vector<std::string> Asked;
};

// An application whose preparation of an action a test decides.
class TImportApp : public TGrfAppInterface {
public:
  TImportApp() : TGrfAppInterface(nullptr) {}
  bool PrepareAction(TDBAction Action, std::string& LogText) override {
    Prepared.push_back(Action);
    LogText = Refusal;
    return Refusal.empty();
  }
  std::string Refusal;
  std::vector<TDBAction> Prepared;
};

// Every import into the active file asks the application and then the synchronisation whether it
// may write the file's table, and says why not; the synchronisation is not asked after the
// application refused, and without a server client nothing but the application decides.
TEST(GrfModule, AnImportStartsOnlyWhenTheApplicationAndTheSynchronisationAllowWritingTheTable) {
  TSilentModeScope silent;
  auto mgrs = MakeRef<TTableMgrsSlots>();
  auto sync = MakeRef<TImportSyncAsc>();
  mgrs->SetASC(sync);
  SetMapInterface(mgrs);
  auto app = MakeRef<TImportApp>();

  struct TCase {
    std::string AppRefusal, SyncRefusal;
    bool Starts;
    std::size_t SyncAsked;
    std::string Warning;
  };
  const std::vector<TCase> cases = {
      {"", "", true, 1, ""},
      {"Akce <b>Import dgn</b> není povolena v právech uživatele!", "", false, 0, "Import dgn"},
      {"", "Synchronizace: nemáte aktivní přístup k souboru <b>Zelen</b>", false, 1, "nemáte aktivní přístup"},
      {"", "Příliš dlouho bez spojení. Proveďte synchronizaci dat", false, 1, "Příliš dlouho bez spojení"},
  };
  for (const TCase& c : cases) {
    testkit::LogCapture log;
    app->Refusal = c.AppRefusal;
    sync->Refusal = c.SyncRefusal;
    sync->Asked.clear();
    EXPECT_EQ(GrfImportMayStart(app.get(), dbaDgnImport, "DATA", "Zelen"), c.Starts) << c.AppRefusal << c.SyncRefusal;
    EXPECT_EQ(app->Prepared.back(), dbaDgnImport);
    ASSERT_EQ(sync->Asked.size(), c.SyncAsked);
    if (c.SyncAsked) {
      EXPECT_EQ(sync->Asked[0], "DATA|Zelen|write");
    }
    if (!c.Warning.empty()) {
      EXPECT_TRUE(log.Has(c.Warning)) << log.Text();
    }
  }
  // Without the application only the synchronisation decides.
  sync->Refusal = "Probíhá synchronizace dat";
  EXPECT_FALSE(GrfImportMayStart(nullptr, dbaShpImport, "DATA", "Zelen"));
  // Without a server client (no synchronisation) the table may be written.
  mgrs->SetASC(nullptr);
  EXPECT_TRUE(GrfImportMayStart(nullptr, dbaShpImport, "DATA", "Zelen"));

  SetMapInterface(nullptr);
}

// An application whose special field "Firm" picks firm 9 (or is cancelled) and names firms.
class TFirmApp : public TGrfAppInterface {
public:
  TFirmApp() : TGrfAppInterface(nullptr) {}
  bool SelectSpecial(const std::string& FieldName, const std::string&, std::string& Value,
                     const std::string& Symbol) override {
    Asked.push_back(FieldName + " " + Value + " " + Symbol);
    if (Cancel) return false;
    Value = "9";
    return true;
  }
  std::string SpecialDescription(const std::string&, const std::string&, const std::string& Value,
                                 const std::string&) override {
    return Value == "9" ? "Zahrady s.r.o." : "?";
  }
  bool Cancel = false;
  std::vector<std::string> Asked;
};

TEST(GrfModule, AFilterConditionOnASpecialFieldTakesTheApplicationsChoice) {
  TWizardField firm;
  firm.Name = "Firm";
  firm.DataType = wtSpecial;
  TFilterCondition c;
  c.Name = "Equal";
  c.Text = "= %VDS%";
  c.Filter = "%FDS%=%VDS%";
  c.Value = "4";
  auto app = MakeRef<TFirmApp>();
  EXPECT_EQ(GrfFilterSpecialChoice(app.get(), firm, c), 1);
  EXPECT_EQ(app->Asked, std::vector<std::string>{"Firm 4 Equal"}) << "the choice starts at the value";
  EXPECT_EQ(c.Text, "= Zahrady s.r.o.");
  EXPECT_EQ(c.Value, "9");
  EXPECT_EQ(c.Filter, "%FDS%=%VDS%");
  // Cancelled: the condition stays as it was; without an application the wizard says so itself.
  app->Cancel = true;
  EXPECT_EQ(GrfFilterSpecialChoice(app.get(), firm, c), 0);
  EXPECT_EQ(c.Text, "= Zahrady s.r.o.");
  EXPECT_EQ(c.Value, "9");
  EXPECT_EQ(GrfFilterSpecialChoice(nullptr, firm, c), -1);
  // The field's conditions are the application's special filters ("= ..." by default), through
  // the wizard's hook once the module is installed; none without an application.
  const std::vector<TFilterCondition> conditions = GrfSpecialFilterConditions(app.get(), firm);
  ASSERT_EQ(conditions.size(), 1u);
  EXPECT_EQ(conditions[0].Name, "Equal");
  EXPECT_EQ(conditions[0].Text, "= %VDS%");
  EXPECT_EQ(conditions[0].Filter, "%FDS%=%VDS%");
  EXPECT_TRUE(GrfSpecialFilterConditions(nullptr, firm).empty());
  bool offered = false;
  SpecialFilterConditionsHook() = [&](const TWizardField& W) { return GrfSpecialFilterConditions(app.get(), W); };
  EXPECT_EQ(FilterConditionsOf(firm, jivInt32, {firm}, offered).size(), 1u);
  SpecialFilterConditionsHook() = nullptr;
  EXPECT_TRUE(FilterConditionsOf(firm, jivInt32, {firm}, offered).empty());
}

}  // namespace
}  // namespace korvi
