// Selecting map objects by the ticked streets, laps and crossings over the application databases
// of the active file: which databases are asked (levels, tables, columns, the intersection's
// levels), how the found objects meet the current selection, and a failing statement.
#include <gtest/gtest.h>

#include <set>

#include "layers/grf/S_GRFFile.h"
#include "layers/network/Dlg_StnSelect.h"
#include "layers/network/tests/StnTestKit.h"
#include "objects/nonvisual/T_ObjLevels.h"

namespace korvi::stntest {
namespace {

using TNumbers = std::set<std::int32_t>;

TWizardField NetColumn(const char* Name, TWizardDataType Type) {
  TWizardField f;
  f.Name = Name;
  f.DataType = Type;
  return f;
}

// Two databases of trees (level 20) and shrubs (level 30); the numbers tell them apart: trees
// 1xx, shrubs 2xx.
struct TNetObj {
  std::uint16_t Level;
  std::int32_t Number, Street, C1, C2;
};
const TNetObj NetObjs[] = {
    {20, 101, 5, 3, 5}, {20, 102, 5, 5, 3}, {20, 103, 6, 0, 7}, {20, 104, 6, 7, 0},
    {30, 201, 5, 3, 5}, {30, 202, 6, 0, 7},
};

class SelectByNetwork : public StnFixture {
protected:
  void SetUp() override {
    StnFixture::SetUp();
    TJivError e;
    Grf = TGrfFile::Open("DATA", "Zelen", "", true, e);
    ASSERT_TRUE(Grf) << e.ToString();
    const auto f = [](const char* Name, TjivFieldType Type) { return TjivField::Make(Name, "", Type, 0, fmData, Name); };
    const TjivFields obj = {f("Kind", jivByte),     f("Level", jivWord16), f("Specif", jivInt32), f("Number", jivInt32),
                            f("Ulice", jivInt32),   f("Kriz1", jivInt32),  f("Kriz2", jivInt32)};
    for (const char* t : {"Zelen_Strom", "Zelen_Ker"}) {
      Tables.push_back(Open(t, obj));
      ASSERT_TRUE(Tables.back()) << t;
    }
    Tables.push_back(Open("Tick_Str", {f("StreetNumber", jivInt32)}));
    Tables.push_back(Open("Tick_Lap", {f("Crossing1", jivInt32), f("Crossing2", jivInt32)}));
    Tables.push_back(Open("Tick_Cro", {f("CrossingNumber", jivInt32)}));
    for (const TNetObj& o : NetObjs)
      Run("INSERT INTO \"" + std::string(o.Level == 20 ? "Zelen_Strom" : "Zelen_Ker") +
          "\" (Kind, Level, Specif, Number, Ulice, Kriz1, Kriz2) VALUES (4, " + std::to_string(o.Level) + ", 0, " +
          std::to_string(o.Number) + ", " + std::to_string(o.Street) + ", " + std::to_string(o.C1) + ", " +
          std::to_string(o.C2) + ")");
    Run("INSERT INTO \"Tick_Str\" (StreetNumber) VALUES (5)");
    Run("INSERT INTO \"Tick_Lap\" (Crossing1, Crossing2) VALUES (3, 5)");
    Run("INSERT INTO \"Tick_Cro\" (CrossingNumber) VALUES (7)");

    Levels = MakeRef<TObjLevels>();
    for (std::uint16_t l : {20, 30}) Levels->AddLevel(l, "L" + std::to_string(l));
    const TWizardFields cols = {NetColumn("Ulice", wtStreet), NetColumn("Kriz1", wtCrossing1),
                                NetColumn("Kriz2", wtCrossing2)};
    Dbs = {{20, "_Strom", {}, 0, {}, {}, cols, ""}, {30, "_Ker", {}, 0, {}, {}, cols, ""}};
    Site.SessionName = "eng";
    Site.Active = TJivFullName::Make("DATA", "Zelen", "");
    Site.Current = [this] { return Current; };
    Site.ActiveLevels = [this]() -> Ref<INVLevels> { return Levels; };
    Site.Databases = [this] { return Dbs; };
  }
  void TearDown() override {
    Current = nullptr;
    for (Ref<IjivTable>& t : Tables) t = nullptr;
    if (Grf) Grf->Close();
    Grf = nullptr;
    StnFixture::TearDown();
  }
  void Run(const std::string& Sql) {
    const Ref<IjivQuery> q = Mgr->ExecQuery("eng", "DATA", "", Sql, 60000);
    ASSERT_TRUE(q && Mgr->LastError().Number == EmptyJivError.Number) << Sql << ": " << Mgr->LastErrorStr();
  }
  TNumbers Numbers(const Ref<ISelectFile>& S) {
    TNumbers r;
    if (S) S->ReadIdts(pmNone, "", "", [&](const TGrfIdt& I, double) { r.insert(I.Number); });
    return r;
  }
  // The objects found for the kind's ticked table, or {-1} when the statement failed.
  TNumbers Found(TStnObjectSelect Kind, TSetOperation Operation = TSetOperation::New) {
    const char* ticked = Kind == TStnObjectSelect::Street ? "Tick_Str" : Kind == TStnObjectSelect::Lap ? "Tick_Lap" : "Tick_Cro";
    Ref<ISelectFile> found;
    std::string error;
    if (!StnSelectObjects(Site, Kind, "DATA", ticked, Operation, found, error)) return {-1};
    EXPECT_TRUE(error.empty());
    return Numbers(found);
  }
  void Select(std::initializer_list<std::pair<std::uint16_t, std::int32_t>> Objects) {
    Current = NewFoundSet(Site, Site.Active);
    for (const auto& [level, number] : Objects) Current->Insert(TGrfIdt::Make(4, level, 0, number), 1.0);
  }

  Ref<IGrfFile> Grf;
  std::vector<Ref<IjivTable>> Tables;
  Ref<TObjLevels> Levels;
  TGrfAppDatabaseRecs Dbs;
  TSelectSite Site;
  Ref<ISelectFile> Current;
};

TEST_F(SelectByNetwork, EachKindFindsTheObjectsOfEveryDatabaseThatRefersToTheNetwork) {
  using K = TStnObjectSelect;
  EXPECT_EQ(Found(K::Street), (TNumbers{101, 102, 201}));
  EXPECT_EQ(Found(K::Lap), (TNumbers{101, 201})) << "lap 3 - 5 only in its stored orientation";
  EXPECT_EQ(Found(K::Crossing), (TNumbers{103, 202})) << "crossing 7: first column 0, second 7";
}

TEST_F(SelectByNetwork, DatabasesWithoutTheirLevelTableOrColumnsAreSkipped) {
  const struct {
    const char* What;
    std::function<void(TObjLevels&, TGrfAppDatabaseRecs&)> Change;
    TNumbers Street, Lap;
  } cases[] = {
      {"the shrubs' level is not in the file", [](TObjLevels& L, TGrfAppDatabaseRecs&) { L.RemoveLevel(30); },
       {101, 102}, {101}},
      {"a database whose table is missing",
       [](TObjLevels&, TGrfAppDatabaseRecs& D) { D[1].SuffixName = "_Nic"; }, {101, 102}, {101}},
      {"the trees have no street column, the crossings stay",
       [](TObjLevels&, TGrfAppDatabaseRecs& D) { D[0].WizardDef.erase(D[0].WizardDef.begin()); }, {201}, {101, 201}},
      {"the shrubs have only a first crossing column",
       [](TObjLevels&, TGrfAppDatabaseRecs& D) { D[1].WizardDef.pop_back(); }, {101, 102, 201}, {101}},
      {"two street columns: the last one, here the second crossing's column",
       [](TObjLevels&, TGrfAppDatabaseRecs& D) { D[0].WizardDef.push_back(NetColumn("Kriz2", wtStreetNumber)); },
       {101, 201}, {101, 201}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const TGrfAppDatabaseRecs saved = Dbs;
    c.Change(*Levels, Dbs);
    EXPECT_EQ(Found(TStnObjectSelect::Street), c.Street);
    EXPECT_EQ(Found(TStnObjectSelect::Lap), c.Lap);
    Dbs = saved;
    for (std::uint16_t l : {20, 30}) Levels->AddLevel(l, "L" + std::to_string(l));
  }
}

TEST_F(SelectByNetwork, TheFoundObjectsMeetTheCurrentSelection) {
  using O = TSetOperation;
  Select({{20, 102}, {20, 104}});
  EXPECT_EQ(Found(TStnObjectSelect::Street, O::New), (TNumbers{101, 102, 201}));
  EXPECT_EQ(Found(TStnObjectSelect::Street, O::Disjunction), (TNumbers{101, 102, 104, 201}));
  EXPECT_EQ(Found(TStnObjectSelect::Street, O::Conjunction), (TNumbers{102}));
  // Nothing of the shrubs' level was selected: their database is not asked, so even a statement
  // that would fail there does not run.
  Dbs[1].WizardDef[0].Name = "NeniTam";
  EXPECT_EQ(Found(TStnObjectSelect::Street, O::Conjunction), (TNumbers{102}));
  EXPECT_EQ(Found(TStnObjectSelect::Street, O::New), (TNumbers{-1})) << "the failing statement stops the run";
  EXPECT_EQ(Numbers(Current), (TNumbers{102, 104})) << "the current selection is left as it was";
}

}  // namespace
}  // namespace korvi::stntest
