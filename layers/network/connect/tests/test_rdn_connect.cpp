// The road connection mode run by the dispatcher over a road network double: the pick distances
// (a road lap always 5 pixels, a junction by the sensitivity), what clicks, a double click and the
// toolbar's accept choose and write, the empty connection, a click with Shift rejecting, the
// question when the choice would be lost, and what the toolbar shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QToolBar>

#include "layers/grf/layer/tests/LayerPlaceKit.h"
#include "layers/network/connect/tests/ConnectTestKit.h"
#include "layers/network/road/R_RdnFixture.h"
#include "layers/network/road/S_LayerRdn.h"
#include "layers/network/R_RoadLap.h"
#include "layers/network/connect/O_RdnConnect.h"
#include "layers/network/connect/R_RdnConnect.h"
#include "layers/network/connect/Tb_RdnConnect.h"
#include "mapview/T_MapProjection.h"
#include "modes/M_OMD.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "ui/R_Msg.h"

#include "dbaccess/tests/VizerServerKit.h"

// The tables' kit needs the program of a server; these tests run on the embedded engine only.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi {
namespace {

using placetest::TGuiDouble;
using placetest::TWindowDouble;

// Road "35" (class 3) of one lap, junctions 1 - 2, along X = 0 from Y = 0 to Y = 100, and
// junction 4 (main road class 2) at (50, 50), written as the network writes its junction objects:
// by "JunctionNumber" alone.
class TRdnDouble : public virtual ILayerComm, public virtual IRdnConnectNetwork, public virtual TInterfacedObject {
public:
  std::string ObjectName(const Ref<IGrfObject>&) override { return {}; }
  void GetDrawCfg(const std::string&, const TJivFullName&, TGrfDrawCfg&) override {}

  bool NearRoadLap(const TMapCoordF& At, double Dist, TRoadLapInfo& Info) override {
    LapTolerances.push_back(Dist);
    if (std::fabs(At.X) >= Dist || At.Y < 0 || At.Y > 100) return false;
    Info = TRoadLapInfo{"35", rcMotorWay1, TRoadLap{1, 2}, TGrfIdt{2, 1, 0, 1}};
    return true;
  }
  bool NearJunction(const TMapCoordF& At, double Dist, TRoadLapInfo& Info) override {
    JunctionTolerances.push_back(Dist);
    if (std::hypot(At.Y - 50, At.X - 50) >= Dist) return false;
    Info = TRoadLapInfo{"", rcUnknown, TRoadLap{0, 4}, TGrfIdt{1, 3, 0, 4}};
    return true;
  }
  Ref<IGrfObject> NetObject(const TGrfIdt& Idt) override {
    return Idt.Kind == 2 ? RoadlapObj({1, 2}) : Idt.Kind == 1 ? JunctionObj(static_cast<std::int32_t>(Idt.Number)) : nullptr;
  }
  Ref<IGrfObject> RoadlapObj(const TRoadLap& Lap) override {
    if (!(Lap.Junction1 == 1 && Lap.Junction2 == 2)) return nullptr;
    Ref<TObjLine> line = MakeRef<TObjLine>();
    line->SetElements({{{0, 0}, {100, 0}}});
    line->SetAppData("RoadNumber", "35");
    line->SetAppData("RoadClass", ClassText);
    line->SetAppData("Junction1", "1");
    line->SetAppData("Junction2", "2");
    return line;
  }
  Ref<IGrfObject> JunctionObj(std::int32_t Number) override {
    if (Number != 4) return nullptr;
    Ref<TObjPoint> point = MakeRef<TObjPoint>();
    point->SetOrigin({50, 50});
    point->SetAppData("JunctionNumber", "4");
    point->SetAppData("MainRoadClass", "2");
    return point;
  }
  std::string RoadlapName(const TRoadLap& Lap, bool) override { return Lap.Junction2 == 2 ? "35 (1 - 2)" : ""; }
  std::string JunctionName(std::int32_t Number, bool) override { return Number == 4 ? "uzel 4 (35, 602)" : ""; }
  bool CanSelect() override { return true; }
  bool SelectRoadLap(TRoadLap& Lap) override {
    Offered = Lap;
    Lap = TRoadLap{1, 2};
    return Choose;
  }
  bool SelectJunction(std::int32_t& Number) override {
    OfferedJunction = Number;
    Number = 4;
    return Choose;
  }

  std::string ClassText = "3";
  bool Choose = true;
  TRoadLap Offered;
  std::int32_t OfferedJunction = -1;
  std::vector<double> LapTolerances, JunctionTolerances;
};

// The road layer double as the layer manager's road layer.
class TRdnLayers : public connecttest::TNetLayers<TRdnDouble, ltRdn> {
public:
  const Ref<TRdnDouble>& Road = Net;
};
using TRdnWindow = connecttest::TConnectWindow;
using TRdnRegistry = connecttest::TConnectRegistry<TRdnLayers>;

using TItems = std::map<std::string, std::string>;

class RdnConnectMode : public ::testing::Test {
protected:
  void SetUp() override {
    SetSilentMode(true);
    Reg = MakeRef<TRdnRegistry>();
    SetMapInterface(Reg);
    Reg->Gui->Windows.Win = Window;
    RegisterRdnConnectMode(*Reg->Dispatcher);
    Tree = MakeRef<TObjPoint>();
    Tree->SetOrigin({40, 5});
  }
  void TearDown() override {
    Reg->Dispatcher->ModesDeactivate(~TOperatingModeTypes{0});
    SetMapInterface(nullptr);
    Reg = nullptr;
    SetSilentMode(false);
  }
  // The mode started as the vector layer starts it.
  TOmRdnConnect& Start(const TRoadLap& Present, bool Junctions, bool Empty) {
    EXPECT_TRUE(Reg->Dispatcher->ModeActivate(omRdnConnect, dbaRdnConnect));
    auto* mode = dynamic_cast<TOmRdnConnect*>(Reg->Dispatcher->GetRunningMode(omRdnConnect).get());
    EXPECT_TRUE(mode);
    mode->SetGrfObject(Tree);
    mode->SetRoadLap(Present);
    mode->SetAllowJunction(Junctions);
    mode->SetAllowEmpty(Empty);
    mode->PutCallBack([this](TDBAction A, bool Ok, const Ref<IGrfObject>& O) {
      EXPECT_EQ(A, dbaRdnConnect);
      ++Calls;
      SeenOk = Ok;
      SeenObj = O;
    });
    return *mode;
  }
  TOmRdnConnect* Running() {
    return dynamic_cast<TOmRdnConnect*>(Reg->Dispatcher->GetRunningMode(omRdnConnect).get());
  }
  void Click(const TMapCoordF& At, TShiftState Shift = 0) {
    Reg->Dispatcher->PointingDeviceMove(Window.get(), At, 0);
    Reg->Dispatcher->PointingDeviceDown(Window.get(), At, mbLeft, Shift);
    Reg->Dispatcher->PointingDeviceUp(Window.get(), At, mbLeft, Shift);
    Reg->Dispatcher->PointingDeviceClick(Window.get(), At, mbLeft, Shift);
  }
  void SetSensitivity(TSensitivity S) {
    TOMDCfg cfg = Reg->Dispatcher->Cfg();
    cfg.Sensitivity = S;
    Reg->Dispatcher->SetCfg(cfg);
  }
  static TItems Items(const Ref<IGrfObject>& O) {
    TItems m;
    for (const char* k : {"RoadNumber", "RoadClass", "Junction1", "Junction2"}) m[k] = O->GetAppData(k);
    return m;
  }
  Ref<TRdnRegistry> Reg;
  Ref<TRdnWindow> Window = MakeRef<TRdnWindow>();
  Ref<TObjPoint> Tree;
  int Calls = 0;
  bool SeenOk = false;
  Ref<IGrfObject> SeenObj;
};

TEST_F(RdnConnectMode, TheRoadLapIsSought5PixelsAroundWhateverTheSensitivityTheJunctionByIt) {
  const struct {
    TSensitivity Sensitivity;
    double JunctionMetres;
  } cases[] = {{isMostPrecise, 0.1}, {isPrecise, 0.3}, {isNormal, 0.5}, {isImprecise, 1.0}, {isMostImprecisse, 1.5}};
  for (const auto& c : cases) {
    SetSensitivity(c.Sensitivity);
    TOmRdnConnect& mode = Start({}, true, false);
    Reg->LayerMgr->Road->LapTolerances.clear();
    Reg->LayerMgr->Road->JunctionTolerances.clear();
    Reg->Dispatcher->PointingDeviceMove(Window.get(), {30, 20}, 0);
    ASSERT_EQ(Reg->LayerMgr->Road->JunctionTolerances.size(), 1u);
    ASSERT_EQ(Reg->LayerMgr->Road->LapTolerances.size(), 1u);
    EXPECT_NEAR(Reg->LayerMgr->Road->JunctionTolerances[0], c.JunctionMetres, 1e-6) << int(c.Sensitivity);
    EXPECT_NEAR(Reg->LayerMgr->Road->LapTolerances[0], 0.5, 1e-6) << int(c.Sensitivity);
    EXPECT_EQ(mode.Hint(), "Vybrat silniční úsek nebo křižovatku");
    Reg->Dispatcher->ModesDeactivate(~TOperatingModeTypes{0});
  }
}

TEST_F(RdnConnectMode, AMoveOffersTheJunctionBeforeTheLapAndChoosesNothing) {
  TOmRdnConnect& mode = Start({}, true, false);
  Reg->Dispatcher->PointingDeviceMove(Window.get(), {50, 50.3}, 0);
  EXPECT_EQ(mode.Hint(), "Vybrat silniční kžižovatku uzel 4 (35, 602)");
  Reg->Dispatcher->PointingDeviceMove(Window.get(), {30, 0.2}, 0);
  EXPECT_EQ(mode.Hint(), "Vybrat silniční úsek 35 (1 - 2)");
  EXPECT_FALSE(mode.ConObj());
  Reg->Dispatcher->PointingDeviceMove(Window.get(), {30, 20}, 0);
  EXPECT_EQ(mode.Move().Idt.Kind, 0);
  Reg->Dispatcher->ModeDeactivate(omRdnConnect);
  // Without junctions the junction is not even sought.
  TOmRdnConnect& laps = Start({}, false, false);
  Reg->LayerMgr->Road->JunctionTolerances.clear();
  Reg->Dispatcher->PointingDeviceMove(Window.get(), {50, 50.3}, 0);
  EXPECT_EQ(laps.Hint(), "Vybrat silniční úsek ");
  EXPECT_TRUE(Reg->LayerMgr->Road->JunctionTolerances.empty());
}

TEST_F(RdnConnectMode, ADoubleClickAfterAClickWritesTheLapOrTheJunctionIntoTheObjectsCopy) {
  const struct {
    const char* Name;
    TMapCoordF At;
    TItems Written;
  } cases[] = {
      {"road lap", {30, 0.2}, {{"RoadNumber", "35"}, {"RoadClass", "3"}, {"Junction1", "1"}, {"Junction2", "2"}}},
      {"junction", {50, 50.3}, {{"RoadNumber", ""}, {"RoadClass", "2"}, {"Junction1", "0"}, {"Junction2", "4"}}},
  };
  for (const auto& c : cases) {
    Calls = 0;
    TOmRdnConnect& mode = Start({}, true, false);
    Click(c.At);
    ASSERT_TRUE(mode.ConObj()) << c.Name;
    // The segment runs from the tree to the nearest point of the chosen element.
    EXPECT_NEAR(mode.Abscissa().P1.X, 5, 1e-9);
    Reg->Dispatcher->PointingDeviceDblClick(Window.get(), c.At, mbLeft, 0);
    EXPECT_FALSE(Running()) << c.Name;
    ASSERT_EQ(Calls, 1) << c.Name;
    EXPECT_TRUE(SeenOk);
    EXPECT_EQ(Items(SeenObj), c.Written) << c.Name;
    EXPECT_EQ(Tree->GetAppData("RoadNumber"), "") << "the caller's object is never written";
  }
}

TEST_F(RdnConnectMode, AClickOnNothingKeepsTheChoiceUnlessEmptyIsAllowedWhichAcceptsEmptyTexts) {
  {
    TOmRdnConnect& mode = Start({1, 2}, false, false);
    ASSERT_TRUE(mode.ConObj());
    Click({30, 20});
    EXPECT_TRUE(mode.ConObj());
    mode.SetRoadLap({});
    EXPECT_FALSE(mode.CanAcceptRoadLap()) << "no connection and none allowed";
  }
  Reg->Dispatcher->ModesDeactivate(~TOperatingModeTypes{0});
  Calls = 0;
  TOmRdnConnect& mode = Start({1, 2}, false, true);
  Click({30, 20});
  EXPECT_FALSE(mode.ConObj());
  EXPECT_TRUE(mode.Abscissa().P2 == TMapCoordF{});
  ASSERT_TRUE(mode.CanAcceptRoadLap());
  mode.AcceptRoadLap();
  EXPECT_FALSE(Running());
  ASSERT_EQ(Calls, 1);
  EXPECT_TRUE(SeenOk);
  EXPECT_EQ(Items(SeenObj), (TItems{{"RoadNumber", ""}, {"RoadClass", ""}, {"Junction1", ""}, {"Junction2", ""}}));
}

TEST_F(RdnConnectMode, AShiftClickRejectsAskingOnlyWhenTheChoiceChanged) {
  Start({1, 2}, true, false);
  Click({30, 20}, ssShift);
  EXPECT_FALSE(Running());
  ASSERT_EQ(Calls, 1);
  EXPECT_FALSE(SeenOk);
  // Changed: the question's silent answer is no and the mode keeps running.
  Calls = 0;
  TOmRdnConnect& mode = Start({1, 2}, true, false);
  Click({50, 50.3});
  Click({30, 20}, ssShift);
  ASSERT_TRUE(Running());
  EXPECT_EQ(Calls, 0);
  EXPECT_EQ(mode.RoadLap().Junction2, 4);
  // Clearing replaces the reference too: rejecting then ends without the question.
  mode.SetRoadLap({});
  mode.RejectRoadLap();
  EXPECT_FALSE(Running());
  EXPECT_EQ(Calls, 1);
  EXPECT_FALSE(SeenOk);
}

TEST_F(RdnConnectMode, AMissingLapOrJunctionLeavesNoConnectionAndUnreadableNumbersCountZero) {
  TOmRdnConnect& mode = Start({7, 8}, true, false);
  EXPECT_FALSE(mode.ConObj());
  mode.SetRoadLap({0, 99});
  EXPECT_FALSE(mode.ConObj());
  Reg->LayerMgr->Road->ClassText = "dálnice";
  mode.SetRoadLap({1, 2});
  ASSERT_TRUE(mode.ConObj());
  const TRoadLapInfo info = mode.RoadLapInfo();
  EXPECT_EQ(info.RoadClass, rcUnknown);
  EXPECT_EQ(info.RoadNumber, "35");
  EXPECT_EQ(info.RoadLap.Junction2, 2);
}

TEST_F(RdnConnectMode, TheToolbarShowsTheLapOrTheJunctionAndItsCommandsFollowTheMode) {
  TTbRdnConnect tb(nullptr);
  tb.Init();
  tb.UpdateControls();
  // No vector layer here can start the mode: the toolbars' list does not offer the toolbar.
  EXPECT_FALSE(tb.ToolBar()->toggleViewAction()->isEnabled());
  EXPECT_TRUE(tb.LapNumber1Edi->text().isEmpty());
  EXPECT_FALSE(tb.A_RoadLapAccept->isEnabled());
  TOmRdnConnect& mode = Start({1, 2}, true, false);
  tb.UpdateControls();
  EXPECT_TRUE(tb.UsekLab->isVisible());
  EXPECT_FALSE(tb.CrossLab->isVisible());
  EXPECT_EQ(tb.LapNumber1Edi->text().toStdString(), "1");
  EXPECT_EQ(tb.LapNumber2Edi->text().toStdString(), "2");
  EXPECT_EQ(tb.LapNameEdi->text().toStdString(), "35");
  EXPECT_TRUE(tb.A_RoadLapAccept->isEnabled());
  EXPECT_TRUE(tb.A_RoadCrossSelect->isVisible());
  // The junction from the list: the junction offered is the present one's, the number alone shown.
  tb.A_RoadCrossSelect->trigger();
  EXPECT_EQ(Reg->LayerMgr->Road->OfferedJunction, 2);
  EXPECT_FALSE(tb.UsekLab->isVisible());
  EXPECT_TRUE(tb.CrossLab->isVisible());
  EXPECT_FALSE(tb.LapNumber2Item->isVisible());
  EXPECT_EQ(tb.LapNumber1Edi->text().toStdString(), "4");
  // Cleared: nothing to accept without the empty connection allowed.
  tb.A_RoadLapClear->trigger();
  EXPECT_FALSE(mode.ConObj());
  EXPECT_FALSE(tb.A_RoadLapAccept->isEnabled());
  // The lap from the list, then the toolbar's accept ends the mode with it.
  tb.A_RoadLapSelect->trigger();
  ASSERT_TRUE(mode.ConObj());
  tb.A_RoadLapAccept->trigger();
  EXPECT_FALSE(Running());
  ASSERT_EQ(Calls, 1);
  EXPECT_TRUE(SeenOk);
  EXPECT_EQ(SeenObj->GetAppData("Junction2"), "2");
}


// The vector layer's road connect command, as a test application that permits every action on its
// level offers it (no level of the program's own application permits it): the selected object is
// connected to the road lap a click picks on the road layer over a network the fixture builder
// wrote; the record the layer writes carries the lap.
class TRdnVectorLayers : public placetest::TLayerMgrDouble {
public:
  Ref<ILayerComm> GetLayer(TLayerType Type) override {
    return Type == ltRdn ? Ref<ILayerComm>(Road) : placetest::TLayerMgrDouble::GetLayer(Type);
  }
  Ref<TLayerRdn> Road;
};

class TRdnVectorApp : public placetest::TPlaceApp {
public:
  using TPlaceApp::TPlaceApp;
  bool DbAdmin(TDBAction Action, Ref<IGrfObject>& Obj, std::string& LogText) override {
    std::string r = std::to_string(Action) + " " + std::to_string(Obj->Number());
    for (const char* k : {"RoadNumber", "RoadClass", "Junction1", "Junction2"}) r += std::string(" ") + k + "=" + Obj->GetAppData(k);
    Records.push_back(r);
    return TPlaceApp::DbAdmin(Action, Obj, LogText);
  }
  std::vector<std::string> Records;
};

class RdnConnectThroughVectorLayer : public placetest::LayerPlace {
protected:
  void SetUp() override {
    LayerPlace::SetUp();
    using placetest::X0;
    using placetest::Y0;
    auto pt = [](double dy, double dx) { return std::to_string(Y0 + dy) + " " + std::to_string(X0 + dx); };
    TRdnFixture net;
    net.Junctions = {{1, "POINT(" + pt(0, 20) + ")", jcLevelCrossing, "35", ""},
                     {2, "POINT(" + pt(100, 20) + ")", jcLevelCrossing, "35", ""}};
    net.Laps = {{"35", TRoadLap{1, 2}, "LINESTRING(" + pt(0, 20) + ", " + pt(100, 20) + ")", rcMotorWay1, 1}};
    std::string error;
    ASSERT_TRUE(net.Write("eng", "DATA", error)) << error;
    auto mgr = MakeRef<TRdnVectorLayers>();
    mgr->Layer = Layer;
    mgr->Road = MakeRef<TLayerRdn>();
    mgr->Road->SetDatabaseName("DATA");
    mgr->Road->SetPileSession("eng");
    mgr->Road->Activate();
    Layers = mgr;
    Reg->LayerMgr = mgr;
    Reg->Gui->Windows.Win = Window;
    RegisterRdnConnectMode(*Reg->Dispatcher);
    Rdn = MakeRef<TRdnVectorApp>(Layer->NewAppEnv());
    Rdn->Levels = App->Levels;
    App = Rdn;
    Layer->SetApp(App);
  }
  void TearDown() override {
    Reg->Dispatcher->ModesDeactivate(~TOperatingModeTypes{0});
    if (Layers && Layers->Road) Layers->Road->Deactivate();
    Layers = nullptr;
    LayerPlace::TearDown();
  }
  void ClickAt(const TMapCoordF& At) {
    Reg->Dispatcher->PointingDeviceMove(Window.get(), At, 0);
    Reg->Dispatcher->PointingDeviceDown(Window.get(), At, mbLeft, 0);
    Reg->Dispatcher->PointingDeviceUp(Window.get(), At, mbLeft, 0);
    Reg->Dispatcher->PointingDeviceClick(Window.get(), At, mbLeft, 0);
  }
  Ref<TRdnVectorLayers> Layers;
  Ref<TRdnVectorApp> Rdn;
  Ref<TRdnWindow> Window = [] {
    auto w = MakeRef<TRdnWindow>();
    w->Pr->SetProjection(96, TMapCoordF{placetest::Y0 + 20, placetest::X0}, 377.952755905, 0);
    return w;
  }();
};

TEST_F(RdnConnectThroughVectorLayer, TheClickedRoadLapIsStoredWithTheObjectAndADoubleClickAcceptsIt) {
  Select({1});
  Layer->RdnConnect();
  auto* mode = dynamic_cast<TOmRdnConnect*>(Reg->Dispatcher->GetRunningMode(omRdnConnect).get());
  ASSERT_TRUE(mode) << "the command runs the road connect mode";
  EXPECT_TRUE(mode->AllowEmpty());
  EXPECT_FALSE(mode->ConObj());
  const TMapCoordF onLap{placetest::Y0 + 12, placetest::X0 + 20.2};
  ClickAt(onLap);
  EXPECT_EQ(mode->Hint(), "Vybrat silniční úsek " + Layers->Road->RoadlapName(TRoadLap{1, 2}, true));
  ASSERT_TRUE(mode->ConObj()) << "the road layer's lap under the pointer";
  // The segment ends on the lap, level with the object's origin.
  EXPECT_NEAR(mode->Abscissa().P2.X, placetest::X0 + 20, 1e-3);
  EXPECT_EQ(mode->RoadLap().Junction1, 1);
  EXPECT_EQ(mode->RoadLap().Junction2, 2);
  Reg->Dispatcher->PointingDeviceDblClick(Window.get(), onLap, mbLeft, 0);
  EXPECT_FALSE(Reg->Dispatcher->GetRunningMode(omRdnConnect));
  EXPECT_EQ(Rdn->Records, (std::vector<std::string>{std::to_string(dbaRdnConnect) +
                                                    " 1 RoadNumber=35 RoadClass=3 Junction1=1 Junction2=2"}));
  EXPECT_TRUE(Unlocked(1));
}

TEST(RdnConnectRegistration, TheModeAndToolbarJoinTheRoadLayersRegistrationsOnce) {
  RegisterRdnConnect();
  RegisterRdnConnect();
  const std::vector<std::string> names = RdnLayerRegistrations();
  EXPECT_EQ(std::count(names.begin(), names.end(), "omRdnConnect"), 1);
}

}  // namespace
}  // namespace korvi
