// The connection of the vector layer's objects to the networks and the creation along the street
// network, on the embedded engine with the real dispatcher and lock manager. The networks' layers
// and modes are not in this program: scripted modes stand for them (they hand back the user's
// choice as the connection modes do) and a street layer double answers for the network. The
// locks of a connection are held while its mode runs and released on every way out.
#include "layers/grf/layer/tests/LayerPlaceKit.h"

#include <functional>
#include <map>
#include <stdexcept>

#include "layers/grf/layer/S_LayerGRFNetwork.h"
#include "layers/grf/layer/tests/OtherClientKit.h"
#include "modes/T_OperatingMode.h"
#include "objects/T_ObjPoint.h"

namespace korvi::placetest {
namespace {

// A connection mode as the networks' parts will bring it: it keeps what the layer sets and ends
// with the user's choice (Choose) or without one (left, cancelled).
class TScriptConnect : public TOperatingMode,
                       public virtual IOMStnConnect,
                       public virtual IOMAdrConnect,
                       public virtual IOMRdnConnect,
                       public virtual IOMLgtConnect {
public:
  using TOperatingMode::TOperatingMode;
  void SetGrfObject(const Ref<IGrfObject>& Value) override { Obj = Value; }
  void SetAllowEmpty(bool Value) override { AllowEmpty = Value; }
  void PutCallBack(TModeCallBack Value) override { CallBack = std::move(Value); }
  void SetStreetLap(const TStreetLap& Value) override { Lap = Value; }
  void SetAllowCrossings(bool Value) override { AllowCrossings = Value; }
  void SetAllowModeObjects(bool Value) override { AllowModeObjects = Value; }
  void SetAddressId(std::int32_t Value) override { AddressId = Value; }
  void SetCreation(bool Value) override { Creation = Value; }
  void SetRoadLap(const TRoadLap& Value) override { RoadLap = Value; }
  void SetInventoryNumber(const std::string& Value) override { Inventory = Value; }
  void SignalDeactivate(bool) override { End(false); }
  void Choose(const std::map<std::string, std::string>& Values) {
    for (const auto& [key, value] : Values) Obj->SetAppData(key, value);
    End(true);
  }
  void End(bool Ok) {
    if (!CallBack) return;
    TModeCallBack call = std::move(CallBack);
    CallBack = nullptr;
    call(GetAction(), Ok, Obj);
  }

  Ref<IGrfObject> Obj;
  TModeCallBack CallBack;
  bool AllowEmpty = false, AllowCrossings = false, AllowModeObjects = false, Creation = false;
  TStreetLap Lap;
  std::int32_t AddressId = -1;
  TRoadLap RoadLap;
  std::string Inventory = "?";
};

// The creation along the street network as its mode will call the layer.
class TScriptCreateByStn : public TOperatingMode, public virtual IOmCreateByStn {
public:
  using TOperatingMode::TOperatingMode;
  Ref<IGrfObject> FetchGrfObject() override { return Template; }
  void PutGrfObject(const Ref<IGrfObject>& Value) override { Template = Value; }
  bool GetStreetAtOnce() override { return false; }
  void SetStreetAtOnce(bool) override {}
  bool GetInversionStreetLaps() override { return false; }
  void SetInversionStreetLaps(bool) override {}
  TSeparationType GetSeparationType() override { return TSeparationType::stNone; }
  void SetSeparationType(TSeparationType) override {}
  bool GetPermitSaveToAll() override { return false; }
  TCreateByStnInsertObject GetOnDatabaseCreation() override { return Insert; }
  void PutOnDatabaseCreation(TCreateByStnInsertObject Value) override { Insert = std::move(Value); }
  TCreateByStnDeleteObjects FetchOnDeleteObjects() override { return Delete; }
  void PutOnDeleteObjects(TCreateByStnDeleteObjects Value) override { Delete = std::move(Value); }
  Ref<IGrfObject> Template;
  TCreateByStnInsertObject Insert;
  TCreateByStnDeleteObjects Delete;
};

// A view mode whose end the test may refuse.
class TNetStubbornZoom : public TOperatingMode {
public:
  using TOperatingMode::TOperatingMode;
  bool CanFinish() override { return !Refuse; }
  static inline bool Refuse = false;
};

// The street network: one lap between crossings 3 and 4, drawn as a line, and their symbols.
class TStreetDouble : public TLayerComm, public virtual ILayerStn {
public:
  TStreetDouble() : TLayerComm(ltStn) {}
  bool HasNetwork() override { return Network; }
  bool AutoConnect() override { return Auto; }
  bool FindLocation(const Ref<IGrfObject>&, bool AllowCrossings, TStnLocation& L) override {
    Asked.push_back(std::string("find") + (AllowCrossings ? " crossings" : ""));
    if (Covering) L = TStnLocation{12, {3, 4}, 77};
    return Covering;
  }
  bool NearCrossing(const TMapCoordF&, double Distance, TStnLocation& L) override {
    Asked.push_back("crossing " + AppDataFloatText(Distance));
    if (CrossingNear) L = TStnLocation{14, {0, 5}, 0};
    return CrossingNear;
  }
  bool NearStreetLapObj(const Ref<IGrfObject>&, double Distance, TStnLocation& L) override {
    Asked.push_back("lap " + AppDataFloatText(Distance));
    if (LapNear) L = TStnLocation{13, {6, 7}, 88};
    return LapNear;
  }
  bool Auto = false, Covering = false, CrossingNear = false, LapNear = false, Network = true;
  std::vector<std::string> Asked;
  Ref<IGrfObject> StreetLapObj(const TStreetLap& L) override {
    if (!(L == TStreetLap{3, 4})) return nullptr;
    auto line = MakeRef<TObjLine>();
    line->SetNumber(34);
    line->SetLabelDraw(true);
    Given.push_back(line);
    return line;
  }
  Ref<IGrfObject> CrossingObj(std::int32_t Number) override {
    if (Number != 3 && Number != 4) return nullptr;
    auto p = MakeRef<TObjPoint>();
    p->SetNumber(Number);
    p->SetStore1(Number * 10);
    p->SetLabelDraw(true);
    Given.push_back(p);
    return p;
  }
  // The network's elements as the layer left them after it asked for them.
  std::vector<std::string> GivenText() {
    std::vector<std::string> out;
    for (const Ref<IGrfObject>& o : Given) {
      std::string line = std::to_string(o->Kind()) + "/" + std::to_string(o->Number());
      if (Ref<IObjPoint> p = QueryInterface<IObjPoint>(o))
        line += " zoom " + std::to_string(p->YZoom()) + "," + std::to_string(p->XZoom());
      if (o->LabelDraw()) line += " label";
      out.push_back(line);
    }
    return out;
  }
  std::vector<Ref<IGrfObject>> Given;
  float CrossingDisplaySize(std::int32_t Kind) override { return static_cast<float>(Kind) / 10.0f; }
  bool NearStreetLap(const TMapCoordF&, double, TStnLocation&) override { return false; }
  TStreetLapsInfo StreetLaps(std::int32_t) override { return {}; }
  std::int32_t StreetNumber(const TStreetLap&) override { return 0; }
  std::string StreetLapName(const TStreetLap&) override { return {}; }
  std::string StreetName(std::int32_t) override { return {}; }
  bool StreetLapRec(const TStreetLap&, TStreetLapRec&) override { return false; }
};

// The address points: one within reach (number 812) unless the test says none.
class TAddressDouble : public TLayerComm, public virtual ILayerAdr {
public:
  TAddressDouble() : TLayerComm(ltAdr) {}
  bool AutoConnect() override { return Auto; }
  bool Locate(const TMapCoordF&, std::int32_t& Id, double Distance) override {
    Distance_ = Distance;
    if (Found) Id = 812;
    return Found;
  }
  bool Auto = false, Found = true;
  double Distance_ = 0;
};

class TNetLayerMgr : public TLayerMgrDouble {
public:
  Ref<ILayerComm> GetLayer(TLayerType Type) override {
    if (Type == ltStn) return Street;
    if (Type == ltAdr) return Address;
    return TLayerMgrDouble::GetLayer(Type);
  }
  Ref<TStreetDouble> Street;
  Ref<TAddressDouble> Address;
};

// Counts what the layer draws into the window, with the zoom of the points it draws.
class TDrawWindow : public TWindowDouble {
public:
  void DrawObject(const Ref<IViewObject>& Obj, TViewDrawMode, bool Refresh) override {
    Ref<IGrfObject> o = QueryInterface<IGrfObject>(Obj);
    std::string line = o ? std::to_string(o->Kind()) + "/" + std::to_string(o->Number()) : "?";
    if (Ref<IObjPoint> p = QueryInterface<IObjPoint>(Obj)) line += " zoom " + std::to_string(p->XZoom());
    if (o && o->LabelDraw()) line += " label";
    Drawn.push_back(line + (Refresh ? " refresh" : ""));
  }
  std::vector<std::string> Drawn;
};

// The application: the connection each record gets, its hooks' answers, and its creation steps.
class TNetApp : public TPlaceApp {
public:
  using TPlaceApp::TPlaceApp;
  bool DbAdmin(TDBAction Action, Ref<IGrfObject>& Obj, std::string& LogText) override {
    if (Throw) throw std::runtime_error("aplikace selhala");
    std::string line = std::to_string(Action) + " " + std::to_string(Obj->Number());
    for (const char* key : {"StreetNumber", "Crossing1", "Crossing2", "GID", "AddressId", "RoadNumber", "RoadClass",
                            "Junction1", "Junction2", "InventoryNumber"})
      if (!Obj->GetAppData(key).empty()) line += std::string(" ") + key + "=" + Obj->GetAppData(key);
    Records.push_back(line);
    return TPlaceApp::DbAdmin(Action, Obj, LogText);
  }
  bool BeforeStnConnect(const Ref<IGrfObject>&, TStreetLap& Lap) override {
    Lap = TStreetLap{7, 8};
    return HookAnswer;
  }
  bool BeforeAdrConnect(const Ref<IGrfObject>&, std::int32_t& Address) override {
    Address = 55;
    return HookAnswer;
  }
  void AfterDatabaseCreation(TDBAction Action, const Ref<IGrfObject>& Obj) override {
    Log.push_back("after " + std::to_string(Action) + " " + std::to_string(Obj->Number()));
  }
  std::vector<std::string> Records;
  bool HookAnswer = true;
  bool Throw = false;
};

class LayerNetwork : public LayerPlace {
public:
  // The tables of ways out arrange the fixture from outside the test's own class.
  using LayerPlace::App;
  using LayerPlace::Layer;
  using LayerPlace::Reg;

protected:
  void SetUp() override {
    LayerPlace::SetUp();
    auto mgr = MakeRef<TNetLayerMgr>();
    mgr->Layer = Layer;
    Reg->LayerMgr = mgr;
    Layers = mgr;
    Window = MakeRef<TDrawWindow>();
    Reg->Gui->Windows.Win = Window;
    Net = MakeRef<TNetApp>(Layer->NewAppEnv());
    Net->Levels = App->Levels;
    App = Net;
    Layer->SetApp(App);
    for (TOperatingModeType m : {omStnConnect, omAdrConnect, omRdnConnect})
      Reg->Dispatcher->RegisterMode(m, ModeClass<TScriptConnect>(m == omStnConnect   ? "TScriptStnConnect"
                                                                  : m == omAdrConnect ? "TScriptAdrConnect"
                                                                                      : "TScriptRdnConnect"));
  }
  void RegisterLighting() {
    Reg->Dispatcher->RegisterMode(omLgtConnect, ModeClass<TScriptConnect>("TScriptLgtConnect"));
  }
  Ref<TScriptConnect> Mode(TOperatingModeType Kind) {
    return QueryInterface<TScriptConnect>(Reg->Dispatcher->GetRunningMode(Kind));
  }
  TGrfAppLevelRec& Level1() { return App->Levels[1]; }
  bool NoLockOfOurs() {
    for (int n = 1; n <= 9; ++n)
      if (LockKind(*Tools->Locks, LineIdt(n)) == ltTemporary) return false;
    return true;
  }

public:
  Ref<TNetLayerMgr> Layers;
  Ref<TDrawWindow> Window;
  Ref<TNetApp> Net;
};

TEST_F(LayerNetwork, AConfirmedStreetPlaceGoesIntoEveryLockedObjectsRecordAndTheLocksGo) {
  Level1().StreetLap = rlUserCross;
  ASSERT_TRUE(Tools->Locks->AcquirePermanent("DATA", "Park", LineIdt(2), "cizí", LockNeverExpires, 2));
  Select({1, 2, 3});
  Layer->StnConnect();
  Ref<TScriptConnect> mode = Mode(omStnConnect);
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->GetAction(), dbaStnConnect);
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0].rfind("W: objekt 2 ", 0), 0u) << Lines[0];
  EXPECT_EQ(mode->Obj->Number(), 3) << "the last object locked";
  EXPECT_TRUE((mode->Lap == TStreetLap{7, 8})) << "the application's present connection";
  EXPECT_TRUE(mode->AllowCrossings);
  EXPECT_TRUE(mode->AllowEmpty);
  EXPECT_TRUE(mode->AllowModeObjects);
  EXPECT_EQ(LockKind(*Tools->Locks, LineIdt(1)), ltTemporary);
  EXPECT_EQ(LockKind(*Tools->Locks, LineIdt(3)), ltTemporary);
  ASSERT_TRUE(Layer->ModeObjects());
  EXPECT_EQ(Layer->ModeObjects()->Count(), 2);

  mode->Choose({{"StreetNumber", "12"}, {"Crossing1", "3"}, {"Crossing2", "4"}, {"GID", "9007199254740993"}});
  EXPECT_EQ(Net->Records, (std::vector<std::string>{
                              "12 1 StreetNumber=12 Crossing1=3 Crossing2=4 GID=9007199254740993",
                              "12 3 StreetNumber=12 Crossing1=3 Crossing2=4 GID=9007199254740993"}));
  EXPECT_EQ(App->Log.front(), "begin 12");
  EXPECT_EQ(App->Log.back(), "end 12");
  ASSERT_TRUE(Archive_->CanUndo());
  EXPECT_EQ(Archive_->UndoCaption(), "připojit k úseku uliční sítě objekt");
  for (int n : {1, 3}) {
    Ref<IGrfLine> l = StoredLine(n);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->GetAppData("StreetNumber"), "") << "the connection lives in the record";
    EXPECT_TRUE(Unlocked(n));
  }
  EXPECT_EQ(LockKind(*Tools->Locks, LineIdt(2)), ltPermanent);
  EXPECT_FALSE(Layer->ModeObjects());
  EXPECT_FALSE(Layer->ConnectObj());
}

TEST_F(LayerNetwork, TheStreetRulesOfTheLevelRefuseWhatTheyForbidAndTheLockStillGoes) {
  struct TCase {
    const char* Name;
    TGrfAppStreetLapMode Rule;
    std::map<std::string, std::string> Choice;
    const char* Refusal;  // empty: written
  } cases[] = {
      {"a crossing alone where the level has none", rlUser, {{"Crossing1", "0"}, {"Crossing2", "5"}},
       " nelze připojit ke křižovatce!"},
      {"a crossing alone where the level allows it", rlUserCross, {{"Crossing1", "0"}, {"Crossing2", "5"}}, ""},
      {"a crossing alone without a rule", rlNone, {{"Crossing1", "0"}, {"Crossing2", "5"}}, ""},
      {"cleared where a connection is required", rlNearForceUser, {{"Crossing1", "0"}, {"Crossing2", "0"}},
       " nelze vymazat připojení!"},
      {"cleared where it may be", rlUser, {{"Crossing1", "0"}, {"Crossing2", "0"}}, ""},
      {"a damaged number", rlUser, {{"Crossing1", "3x"}, {"Crossing2", "4"}}, " nelze připojit: chybný údaj připojení!"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Lines.clear();
    Net->Records.clear();
    Level1().StreetLap = c.Rule;
    Select({1});
    Layer->StnConnect();
    Ref<TScriptConnect> mode = Mode(omStnConnect);
    ASSERT_TRUE(mode);
    mode->Choose(c.Choice);
    if (*c.Refusal) {
      EXPECT_TRUE(Net->Records.empty());
      ASSERT_EQ(Lines.size(), 1u);
      EXPECT_EQ(Lines[0], "W: objekt 1" + std::string(c.Refusal));
    } else {
      EXPECT_EQ(Net->Records.size(), 1u);
      EXPECT_TRUE(Lines.empty()) << Lines[0];
    }
    EXPECT_TRUE(Unlocked(1));
    Reg->Dispatcher->ModeDeactivate(omStnConnect);
  }
}

TEST_F(LayerNetwork, TheStreetModeAllowsCrossingsAndNoConnectionAsSoonAsOneWorkLevelDoes) {
  {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    ASSERT_TRUE(f) << JivErrorText(e);
    auto l = MakeRef<TObjLine>();
    l->SetLevel(2);
    l->SetNumber(1);
    l->SetElementCount(1);
    l->SetElementCoords(0, {TMapCoordF{Y0, X0}, TMapCoordF{Y0 + 5, X0 + 5}});
    ASSERT_TRUE(f->ObjectInsert(l, true));
  }
  App->Levels[2] = App->Levels[1];
  App->Levels[2].Number = 2;
  struct TCase {
    TGrfAppStreetLapMode One, Two;
    bool Crossings, Empty;
  } cases[] = {
      {rlForceUser, rlNearForceUser, false, false},
      {rlForceUser, rlNearForceUserCross, true, false},
      {rlUser, rlForceUser, false, true},
      {rlNone, rlNone, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.One) + "/" + std::to_string(c.Two));
    App->Levels[1].StreetLap = c.One;
    App->Levels[2].StreetLap = c.Two;
    Layer->SelectFile()->Clear();
    Layer->SelectFile()->Insert(LineIdt(1), 1);
    Layer->SelectFile()->Insert(TGrfIdt::Make(2, 2, 0, 1), 1);
    Layer->WorkUpdate();
    Layer->StnConnect();
    Ref<TScriptConnect> mode = Mode(omStnConnect);
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->AllowCrossings, c.Crossings);
    EXPECT_EQ(mode->AllowEmpty, c.Empty);
    Reg->Dispatcher->ModeDeactivate(omStnConnect);
    EXPECT_TRUE(NoLockOfOurs());
  }
}

TEST_F(LayerNetwork, AddressRoadAndLightingConnectionsKeepTheirOwnRules) {
  RegisterLighting();
  struct TCase {
    const char* Name;
    void (TLayerGRF::*Command)();
    TOperatingModeType Mode;
    TGrfAppAddressMode Address;
    std::map<std::string, std::string> Choice;
    bool AllowEmpty;
    const char* Result;  // the record written, or the refusal's line
  } cases[] = {
      {"address cleared where it is required", &TLayerGRF::AdrConnect, omAdrConnect, adForceUser,
       {{"AddressId", "0"}}, false, "W: objekt 1 nelze vymazat adresu!"},
      {"address cleared where it may be", &TLayerGRF::AdrConnect, omAdrConnect, adUser, {{"AddressId", "0"}}, true,
       "13 1 AddressId=0"},
      {"an address chosen", &TLayerGRF::AdrConnect, omAdrConnect, adForceUser, {{"AddressId", "812"}}, false,
       "13 1 AddressId=812"},
      {"a damaged address", &TLayerGRF::AdrConnect, omAdrConnect, adUser, {{"AddressId", "8,1"}}, true,
       "W: objekt 1 nelze připojit: chybný údaj připojení!"},
      {"road without its first junction", &TLayerGRF::RdnConnect, omRdnConnect, adNone,
       {{"RoadNumber", "3"}, {"Junction2", "B"}}, true, "W: objekt 1 nelze vymazat připojení k silničnímu úseku!"},
      {"road chosen", &TLayerGRF::RdnConnect, omRdnConnect, adNone,
       {{"RoadNumber", "3"}, {"RoadClass", "2"}, {"Junction1", "A"}, {"Junction2", "B"}}, true,
       "14 1 RoadNumber=3 RoadClass=2 Junction1=A Junction2=B"},
      {"lighting cleared where it is required", &TLayerGRF::LgtConnect, omLgtConnect, adForceUser,
       {{"InventoryNumber", ""}}, true, "W: objekt 1 nelze vymazat připojení!"},
      {"lighting chosen", &TLayerGRF::LgtConnect, omLgtConnect, adForceUser, {{"InventoryNumber", "SV-12"}}, true,
       "15 1 InventoryNumber=SV-12"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Lines.clear();
    Net->Records.clear();
    Level1().Address = c.Address;
    Select({1});
    ((*Layer).*c.Command)();
    Ref<TScriptConnect> mode = Mode(c.Mode);
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->AllowEmpty, c.AllowEmpty);
    if (c.Mode == omAdrConnect) {
      EXPECT_EQ(mode->AddressId, 55);
    }
    mode->Choose(c.Choice);
    const std::string result = Net->Records.empty() ? (Lines.empty() ? "" : Lines.back()) : Net->Records.back();
    EXPECT_EQ(result, c.Result);
    EXPECT_TRUE(Unlocked(1));
    Ref<IGrfLine> l = StoredLine(1);
    ASSERT_TRUE(l);
    for (const char* key : {"AddressId", "RoadNumber", "Junction1", "InventoryNumber"})
      EXPECT_EQ(l->GetAppData(key), "") << key;
    Reg->Dispatcher->ModeDeactivate(c.Mode);
  }
}

TEST_F(LayerNetwork, EveryWayOutOfAConnectionLeavesNoLockOfItAndTheObjectsAsStored) {
  struct TCase {
    const char* Name;
    std::function<void(LayerNetwork&)> Arrange;
    void (TLayerGRF::*Command)();
    TOperatingModeType Mode;
    // What the test does with the running mode (none: the command stopped before it).
    std::function<void(TScriptConnect&)> End;
    bool Throws;
    const char* Line;
  } cases[] = {
      {"the user cancels", nullptr, &TLayerGRF::StnConnect, omStnConnect, [](TScriptConnect& M) { M.End(false); },
       false, ""},
      {"the mode is left", nullptr, &TLayerGRF::AdrConnect, omAdrConnect,
       [](TScriptConnect&) {}, false, ""},
      {"the application's hook refuses", [](LayerNetwork& T) { T.Net->HookAnswer = false; }, &TLayerGRF::StnConnect,
       omStnConnect, nullptr, false, ""},
      {"the network's mode is not in the program", nullptr, &TLayerGRF::LgtConnect, omLgtConnect, nullptr, false, ""},
      {"the view modes cannot be ended",
       [](LayerNetwork& T) {
         T.Reg->Dispatcher->RegisterMode(omZoom, ModeClass<TNetStubbornZoom>("TNetStubbornZoom"));
         ASSERT_TRUE(T.Reg->Dispatcher->ModeActivate(omZoom));
         TNetStubbornZoom::Refuse = true;
       },
       &TLayerGRF::RdnConnect, omRdnConnect, nullptr, false, ""},
      {"the application fails while writing", [](LayerNetwork& T) { T.Net->Throw = true; }, &TLayerGRF::StnConnect,
       omStnConnect,
       [](TScriptConnect& M) { M.Choose({{"StreetNumber", "1"}, {"Crossing1", "1"}, {"Crossing2", "2"}}); }, true,
       ""},
      {"the application refuses the record", [](LayerNetwork& T) { T.App->Refused = {1, 2, 3}; },
       &TLayerGRF::AdrConnect, omAdrConnect, [](TScriptConnect& M) { M.Choose({{"AddressId", "4"}}); }, false,
       "W: objekt 3 nelze změnit"},
      {"the action refused", [](LayerNetwork& T) { T.App->PrepareRefusal = "připojení nyní ne"; },
       &TLayerGRF::StnConnect, omStnConnect, nullptr, false, "box: připojení nyní ne"},
      {"nothing accepted", [](LayerNetwork& T) { T.App->NotAccepted = {1, 2, 3}; }, &TLayerGRF::StnConnect,
       omStnConnect, nullptr, false, "W: objekt 3 nelze použít"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Lines.clear();
    if (c.Arrange) c.Arrange(*this);
    Select({1, 2, 3});
    ((*Layer).*c.Command)();
    Ref<TScriptConnect> mode = Mode(c.Mode);
    EXPECT_EQ(static_cast<bool>(mode), static_cast<bool>(c.End));
    if (mode && c.End) {
      if (c.Throws)
        EXPECT_THROW(c.End(*mode), std::runtime_error);
      else
        c.End(*mode);
    }
    TNetStubbornZoom::Refuse = false;
    Reg->Dispatcher->ModesDeactivate(~TOperatingModeTypes{0});
    EXPECT_TRUE(NoLockOfOurs());
    EXPECT_FALSE(Layer->ModeObjects());
    EXPECT_FALSE(Layer->ConnectObj());
    for (int n : {1, 2, 3}) EXPECT_NEAR(StoredStart(n).Y, Y0 + 10 * n, 1e-6) << n;
    if (*c.Line) {
      ASSERT_FALSE(Lines.empty());
      EXPECT_EQ(Lines.back(), c.Line);
    }
    Net->HookAnswer = true;
    Net->Throw = false;
    App->Refused.clear();
    App->NotAccepted.clear();
    App->PrepareRefusal.clear();
  }
  // The single object locked by another: the command stops before it locks anything.
  ASSERT_TRUE(Tools->Locks->AcquirePermanent("DATA", "Park", LineIdt(1), "cizí", LockNeverExpires, 2));
  Lines.clear();
  Select({1});
  Layer->StnConnect();
  EXPECT_FALSE(Mode(omStnConnect));
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0].rfind("box: objekt 1 ", 0), 0u) << Lines[0];
}

TEST_F(LayerNetwork, CreationAlongTheStreetsNeedsTheNetworkAMapWindowAndALevelThatAllowsTheKind) {
  Layer->GrfCfg()->GetFileCfg(0)->SetActiveKind(2);
  Reg->Dispatcher->RegisterMode(omCreateByStn, ModeClass<TScriptCreateByStn>("TScriptCreateByStn"));
  Layer->CreationByStn();
  EXPECT_EQ(Lines, std::vector<std::string>{"box: Mapová vrstva uliční sítě není aktivní!"});
  Layers->Street = MakeRef<TStreetDouble>();
  Reg->Gui->Windows.Open = false;
  Lines.clear();
  Layer->CreationByStn();
  EXPECT_EQ(Lines, std::vector<std::string>{"box: Není aktivní mapové okno!"});
  Reg->Gui->Windows.Open = true;
  Level1().Kinds = 1u << 1;  // points only
  Lines.clear();
  Layer->CreationByStn();
  EXPECT_EQ(Lines, std::vector<std::string>{"box: Vrstva č. 1 nedovoluje tvorbu objektu druhu Linie!"});
  EXPECT_FALSE(Reg->Dispatcher->GetRunningMode(omCreateByStn));
}

TEST_F(LayerNetwork, CreationAlongTheStreetsStoresEachObjectAtOnceAndTakesBackWhatTheUserRemoves) {
  Layers->Street = MakeRef<TStreetDouble>();
  Layer->GrfCfg()->GetFileCfg(0)->SetActiveKind(2);
  Reg->Dispatcher->RegisterMode(omCreateByStn, ModeClass<TScriptCreateByStn>("TScriptCreateByStn"));
  Layer->CreationByStn();
  Ref<TScriptCreateByStn> mode =
      QueryInterface<TScriptCreateByStn>(Reg->Dispatcher->GetRunningMode(omCreateByStn));
  ASSERT_TRUE(mode);
  ASSERT_TRUE(mode->Template);
  EXPECT_EQ(mode->Template->Kind(), 2);
  EXPECT_EQ(mode->Template->Level(), 1);
  ASSERT_TRUE(mode->Insert && mode->Delete);

  // An object made from the lap between crossings 3 and 4, with the place the mode found.
  auto made = [&](int Number) {
    Ref<IGrfObject> o = mode->Template->DuplicateGrf();
    Ref<IGrfLine> l = QueryInterface<IGrfLine>(o);
    l->SetElementCount(1);
    l->SetElementCoords(0, {TMapCoordF{Y0 + 100, X0}, TMapCoordF{Y0 + 110, X0 + 5}});
    o->SetNumber(Number);
    o->SetStore1(3);
    o->SetStore2(4);
    SetStnLocation(*o, TStnLocation{12, {3, 4}, 77});
    o->SetAppData("Locate.District", "Střed");
    return o;
  };
  std::string why;
  App->Log.clear();
  ASSERT_TRUE(mode->Insert(made(0), why)) << why;
  const std::vector<Ref<IGrfObject>> all = Stored();
  ASSERT_EQ(all.size(), 4u);
  Ref<IGrfObject> stored;
  for (const Ref<IGrfObject>& o : all)
    if (o->Number() > 3) stored = o;
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Store1(), 3);
  for (const char* key : {"StreetNumber", "Crossing1", "Crossing2", "GID", "Locate.District"})
    EXPECT_EQ(stored->GetAppData(key), "") << key;
  const std::string number = std::to_string(stored->Number());
  EXPECT_EQ(App->Log, (std::vector<std::string>{"begin 4", "admin 4 " + number, "end 4", "after 4 " + number}));
  // The objects cannot be drawn alone: the windows draw again.
  EXPECT_GE(Window->MapRedraws, 1);

  // Refused by the application: not stored, not drawn, not reported; the bracket still closes.
  App->Log.clear();
  const int redraws = Window->MapRedraws;
  App->Refused = {stored->Number() + 1};
  EXPECT_FALSE(mode->Insert(made(0), why));
  EXPECT_EQ(why, "objekt " + std::to_string(stored->Number() + 1) + " nelze změnit");
  EXPECT_EQ(Stored().size(), 4u);
  EXPECT_EQ(App->Log.back(), "end 4");
  EXPECT_EQ(Window->MapRedraws, redraws);

  // Taken back with an empty identity and one that is gone: asked once, the empty one passed
  // over, the gone one a line, the object deleted and the lap and its crossings drawn again.
  App->Log.clear();
  Lines.clear();
  Layer->SelectFile()->Insert(stored->Idt(), 1);
  mode->Delete({stored->Idt(), TGrfIdt{}, LineIdt(29)});
  ASSERT_GE(Lines.size(), 2u);
  EXPECT_EQ(Lines[0], "ask: Tvorba podle liniové sítě\\Mazání objektu(ů) | Vymazat vybrané objekty (3)?");
  EXPECT_EQ(Stored().size(), 3u);
  EXPECT_FALSE(Layer->SelectFile()->Exists(stored->Idt()));
  EXPECT_EQ(Layers->Street->GivenText(),
            (std::vector<std::string>{"2/34", "1/3 zoom 3.000000,3.000000", "1/4 zoom 4.000000,4.000000"}));
  EXPECT_GT(Window->MapRedraws, redraws);
  EXPECT_EQ(App->Log.front(), "begin 20");
  EXPECT_EQ(App->Log.back(), "end 20");
  ASSERT_TRUE(Archive_->CanUndo());
  EXPECT_EQ(Archive_->UndoCaption(), "vymazat");

  // The application fails: storing and deleting close their brackets and leave the file whole.
  Net->Throw = true;
  App->Log.clear();
  EXPECT_THROW(mode->Insert(made(0), why), std::runtime_error);
  EXPECT_EQ(App->Log.back(), "end 4");
  EXPECT_EQ(Stored().size(), 3u);
  App->Log.clear();
  EXPECT_THROW(mode->Delete({LineIdt(3)}), std::runtime_error);
  EXPECT_EQ(App->Log.back(), "end 20");
  EXPECT_EQ(Stored().size(), 3u);
  Net->Throw = false;
  ASSERT_TRUE(mode->Insert(made(0), why)) << why << ": the work database takes writes again";
  EXPECT_EQ(Stored().size(), 4u);

  // Only empty identities: still asked and bracketed, nothing deleted.
  App->Log.clear();
  Lines.clear();
  mode->Delete({TGrfIdt{}});
  EXPECT_EQ(Lines, std::vector<std::string>{"ask: Tvorba podle liniové sítě\\Mazání objektu(ů) | Vymazat objekt " +
                                            Layer->ObjectName("Park", TGrfIdt{}) + "?"});
  EXPECT_EQ(App->Log, (std::vector<std::string>{"begin 20", "end 20"}));
  EXPECT_EQ(Stored().size(), 4u);
}

TEST_F(LayerNetwork, TheCreationChainTakesThePlaceAndAddressTheLevelAsksForFromTheNetworksPresent) {
  struct TCase {
    const char* Name;
    TGrfAppStreetLapMode Street;
    TGrfAppAddressMode Address;
    std::function<void(TStreetDouble&, TAddressDouble&)> Arrange;
    const char* StnDist;
    std::vector<std::string> Asked;
    const char* Mode;  // the connection mode that takes the object over, or none
    std::map<std::string, std::string> Choice;
    std::string Record;  // what the application's record got
    const char* Note;    // the notification, or none
  } cases[] = {
      {"automatic, covered", rlAuto, adNone, [](TStreetDouble& S, TAddressDouble&) { S.Covering = true; }, "",
       {"find"}, "", {}, "StreetNumber=12 Crossing1=3 Crossing2=4 GID=77", ""},
      {"automatic, not covered", rlAuto, adNone, nullptr, "", {"find"}, "", {}, "",
       "Nepodařilo se automaticky přiřadit objekt k uličnímu<br>úseku či křižovatce dle lokalizačních ploch!"},
      // A town without a street network: nothing is asked and nobody is told.
      {"automatic, the layer without a network", rlAutoCross, adNone,
       [](TStreetDouble& S, TAddressDouble&) { S.Network = false; }, "", {}, "", {}, "", ""},
      {"the user's, found and connected automatically", rlUserCross, adNone,
       [](TStreetDouble& S, TAddressDouble&) { S.Covering = S.Auto = true; }, "", {"find crossings"}, "", {},
       "StreetNumber=12 Crossing1=3 Crossing2=4 GID=77", ""},
      {"the user's, chosen in the mode", rlUser, adNone, [](TStreetDouble& S, TAddressDouble&) { S.Covering = true; },
       "", {"find"}, "street", {{"StreetNumber", "5"}, {"Crossing1", "1"}, {"Crossing2", "2"}, {"GID", "9"}},
       "StreetNumber=5 Crossing1=1 Crossing2=2 GID=9", ""},
      {"near, a crossing within the object's distance", rlNearAutoCross, adNone,
       [](TStreetDouble& S, TAddressDouble&) { S.CrossingNear = S.LapNear = true; }, "2,5", {"crossing 2.5"}, "", {},
       "StreetNumber=14 Crossing1=0 Crossing2=5 GID=0", ""},
      {"near, no crossing: the lap", rlNearAutoCross, adNone, [](TStreetDouble& S, TAddressDouble&) { S.LapNear = true; },
       "4.25", {"crossing 4.25", "lap 4.25"}, "", {}, "StreetNumber=13 Crossing1=6 Crossing2=7 GID=88", ""},
      {"near, a damaged distance", rlNearAuto, adNone, [](TStreetDouble& S, TAddressDouble&) { S.LapNear = true; },
       "daleko", {"lap 10"}, "", {}, "StreetNumber=13 Crossing1=6 Crossing2=7 GID=88", ""},
      {"near, nothing near", rlNearAuto, adNone, nullptr, "", {"lap 10"}, "", {}, "",
       "Nepodařilo se automaticky přiřadit objekt k uličnímu<br>úseku či křižovatce!"},
      {"address found automatically", rlNone, adAuto, nullptr, "", {}, "", {}, "AddressId=812", ""},
      {"address chosen in the mode", rlNone, adUser, nullptr, "", {}, "address", {{"AddressId", "9"}}, "AddressId=9",
       ""},
  };
  Layers->Street = MakeRef<TStreetDouble>();
  Layers->Address = MakeRef<TAddressDouble>();
  Layer->KeyedNotification = [this](const std::string& Key, const std::string& Text) {
    Lines.push_back("note: " + Key + " | " + Text);
  };
  int number = 40;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Ref<TStreetDouble> street = Layers->Street;
    street->Auto = street->Covering = street->CrossingNear = street->LapNear = false;
    street->Network = true;
    street->Asked.clear();
    Layers->Address->Auto = false;
    Layers->Address->Found = true;
    if (c.Arrange) c.Arrange(*Layers->Street, *Layers->Address);
    Level1().StreetLap = c.Street;
    Level1().Address = c.Address;
    Lines.clear();
    Net->Records.clear();
    auto obj = MakeRef<TObjLine>();
    obj->SetLayerType(ltGrf);
    obj->SetTable(Layer->WorkTable());
    obj->SetLevel(1);
    obj->SetNumber(++number);
    obj->SetElementCount(1);
    obj->SetElementCoords(0, {TMapCoordF{Y0 + 200, X0}, TMapCoordF{Y0 + 205, X0 + 5}});
    if (*c.StnDist) obj->SetAppData("StnDist", c.StnDist);
    Layer->StnConnectCreate(dbaCreate, true, obj);
    EXPECT_EQ(Layers->Street->Asked, c.Asked);
    if (*c.Mode) {
      const TOperatingModeType kind = std::string(c.Mode) == "street" ? omStnConnect : omAdrConnect;
      Ref<TScriptConnect> mode = Mode(kind);
      ASSERT_TRUE(mode);
      EXPECT_TRUE(Net->Records.empty()) << "the mode holds the object";
      if (kind == omStnConnect) {
        EXPECT_TRUE((mode->Lap == TStreetLap{3, 4}));
        EXPECT_FALSE(mode->AllowModeObjects);
        EXPECT_FALSE(mode->AllowCrossings);
        EXPECT_TRUE(mode->AllowEmpty);
      } else {
        EXPECT_TRUE(mode->Creation);
        EXPECT_EQ(mode->AddressId, 812);
        EXPECT_TRUE(mode->AllowEmpty);
      }
      mode->Choose(c.Choice);
      Reg->Dispatcher->ModeDeactivate(kind);
    }
    ASSERT_EQ(Net->Records.size(), 1u);
    EXPECT_EQ(Net->Records[0], "1 " + std::to_string(number) + (c.Record.empty() ? "" : " " + c.Record));
    Ref<IGrfLine> stored = StoredLine(number);
    ASSERT_TRUE(stored);
    for (const char* key : {"StnDist", "StreetNumber", "Crossing1", "GID"}) EXPECT_EQ(stored->GetAppData(key), "") << key;
    std::vector<std::string> notes;
    for (const std::string& l : Lines)
      if (l.rfind("note: ", 0) == 0) notes.push_back(l);
    if (*c.Note) {
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_EQ(notes[0], std::string("note: Automatická lokalizace k uličnímu úseku či křižovatce\\Upozornění na "
                                      "nepřiřazení | ") + c.Note);
    } else {
      EXPECT_TRUE(notes.empty()) << notes[0];
    }
  }
  // Without the networks' layers the levels' rules are skipped: the object goes on unconnected.
  Layers->Street = nullptr;
  Layers->Address = nullptr;
  Level1().StreetLap = rlForceUser;
  Level1().Address = adForceUser;
  Net->Records.clear();
  auto obj = MakeRef<TObjLine>();
  obj->SetLayerType(ltGrf);
  obj->SetTable(Layer->WorkTable());
  obj->SetLevel(1);
  obj->SetNumber(60);
  Layer->StnConnectCreate(dbaCreate, true, obj);
  EXPECT_EQ(Net->Records, std::vector<std::string>{"1 60"});
}

TEST(NetworkTexts, NumbersAreWrittenWithADotAndReadWithEitherSeparatorAndDamagedTextsAreRefused) {
  struct TFloat {
    const char* Text;
    bool Read;
    double Value;
  } floats[] = {
      {"10.5", true, 10.5},   {"10,5", true, 10.5},   {"-0.25", true, -0.25}, {"1e3", true, 1000},
      {"7", true, 7},         {"", false, 0},         {" 1", false, 0},       {"1 ", false, 0},
      {"1.2.3", false, 0},    {"1,000.5", false, 0},  {"nan", false, 0},      {"inf", false, 0},
      {"1e400", false, 0},    {"0x10", false, 0},     {"12m", false, 0},
  };
  for (const TFloat& c : floats) {
    SCOPED_TRACE(c.Text);
    double v = -99;
    EXPECT_EQ(AppDataFloat(c.Text, v), c.Read);
    EXPECT_EQ(v, c.Read ? c.Value : -99) << "a refusal leaves the value alone";
    if (c.Read) {
      const std::string written = AppDataFloatText(v);
      EXPECT_EQ(written.find(','), std::string::npos) << written;
      double back = 0;
      EXPECT_TRUE(AppDataFloat(written, back));
      EXPECT_EQ(back, v);
    }
  }
  struct TWhole {
    const char* Text;
    bool Read32, Read64;
    std::int64_t Value;
  } wholes[] = {
      {"12", true, true, 12},
      {"-5", true, true, -5},
      {"2147483647", true, true, 2147483647},
      {"2147483648", false, true, 2147483648},
      {"9007199254740993", false, true, 9007199254740993},
      {"+5", false, false, 0},
      {"0x10", false, false, 0},
      {" 3", false, false, 0},
      {"3.0", false, false, 0},
      {"", false, false, 0},
      {"99999999999999999999", false, false, 0},
  };
  for (const TWhole& c : wholes) {
    SCOPED_TRACE(c.Text);
    std::int32_t i = -1;
    std::int64_t l = -1;
    EXPECT_EQ(AppDataInt(c.Text, i), c.Read32);
    EXPECT_EQ(AppDataInt64(c.Text, l), c.Read64);
    EXPECT_EQ(i, c.Read32 ? c.Value : -1);
    EXPECT_EQ(l, c.Read64 ? c.Value : -1);
  }
  // The near rules' distance: 10 m unless a distance that is a number and not negative is given.
  EXPECT_EQ(StnDistance(""), 10.0);
  EXPECT_EQ(StnDistance("2,5"), 2.5);
  EXPECT_EQ(StnDistance("-3"), 10.0);
  EXPECT_EQ(StnDistance("daleko"), 10.0);
  // A street place with a damaged value: that value counts as none, and the place says so.
  bool valid = true;
  const TStnLocation loc = StnLocationFromTexts("12", "3", "x4", "77", &valid);
  EXPECT_FALSE(valid);
  EXPECT_TRUE((loc == TStnLocation{12, {3, 0}, 77}));
  StnLocationFromTexts("", "", "", "", &valid);
  EXPECT_TRUE(valid) << "absent values are no damage";
}

}  // namespace
}  // namespace korvi::placetest

namespace korvi::placetest {
namespace {

// The connections between two clients of the in-process server: another client holds an object
// under a temporary lock of the server's lock table.
class LayerNetworkTwoClients : public LayerNetwork {
protected:
  LayerNetworkTwoClients() { Route = vizertest::kVizerRoutes[1]; }
  void SetUp() override {
    LayerNetwork::SetUp();
    if (HasFatalFailure()) return;
    Other.Start(Server, Asc);
  }
  void TearDown() override {
    Other.Stop();
    LayerNetwork::TearDown();
  }
  layertest::TOtherLockClient Other;
};

TEST_F(LayerNetworkTwoClients, AnObjectTheOtherClientHoldsIsLeftOutOrRefusedAndNoLockOfTheCommandStays) {
  RegisterLighting();
  ASSERT_TRUE(Other.Acquire("Park", LineIdt(2)));
  const std::string held = "objekt 2 dočasně uzamčeno uživatelem Dvořák";
  struct TCase {
    const char* Name;
    void (TLayerGRF::*Command)();
    TOperatingModeType Mode;
    std::function<void(TScriptConnect&)> End;
    bool Written;
  } cases[] = {
      {"ulice, potvrzeno", &TLayerGRF::StnConnect, omStnConnect,
       [](TScriptConnect& M) { M.Choose({{"StreetNumber", "12"}, {"Crossing1", "3"}, {"Crossing2", "4"}}); }, true},
      {"adresa, potvrzeno", &TLayerGRF::AdrConnect, omAdrConnect,
       [](TScriptConnect& M) { M.Choose({{"AddressId", "4"}}); }, true},
      {"silnice, zrušeno", &TLayerGRF::RdnConnect, omRdnConnect, [](TScriptConnect& M) { M.End(false); }, false},
      {"osvětlení, opuštěno", &TLayerGRF::LgtConnect, omLgtConnect, [](TScriptConnect&) {}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Lines.clear();
    Net->Records.clear();
    Select({1, 2, 3});
    ((*Layer).*c.Command)();
    Ref<TScriptConnect> mode = Mode(c.Mode);
    ASSERT_TRUE(mode);
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0].rfind("W: " + held, 0), 0u) << Lines[0];
    ASSERT_TRUE(Layer->ModeObjects());
    EXPECT_EQ(Layer->ModeObjects()->Count(), 2);
    c.End(*mode);
    Reg->Dispatcher->ModesDeactivate(~TOperatingModeTypes{0});
    EXPECT_EQ(Net->Records.size(), c.Written ? 2u : 0u);
    // Action and object number lead each record line: the held object gets none.
    for (const std::string& r : Net->Records) EXPECT_NE(r.substr(r.find(' ') + 1, 2), "2 ") << r;
    EXPECT_FALSE(Layer->ModeObjects());
    EXPECT_EQ(Stored().size(), 3u) << "no object lost or doubled";
    for (int n : {1, 2, 3}) {
      SCOPED_TRACE(n);
      ASSERT_TRUE(StoredLine(n));
      EXPECT_NEAR(StoredStart(n).Y, Y0 + 10 * n, 1e-6);
      if (n != 2) {
        EXPECT_TRUE(Unlocked(n));
        EXPECT_EQ(Other.Kind("Park", LineIdt(n)), ltUnlocked);
      }
    }
    EXPECT_EQ(Other.Kind("Park", LineIdt(2)), ltTemporary) << "the other client's lock stays";
  }
  // Alone in the work: the command stops before it locks anything, with the box.
  Lines.clear();
  Select({2});
  Layer->StnConnect();
  EXPECT_FALSE(Mode(omStnConnect));
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0].rfind("box: " + held, 0), 0u) << Lines[0];
  EXPECT_TRUE(Other.Release("Park", LineIdt(2)));
}

}  // namespace
}  // namespace korvi::placetest
