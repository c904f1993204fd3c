// The lighting connect mode run by the dispatcher over the lighting layer of a small town: what
// a pointer move offers, what a click, a click beside every device, a double click and the accept
// command write into the object's application data, the automatic connection, the question when
// the choice would be lost, and the toolbar's inventory number.

#include <gtest/gtest.h>

#include <QLineEdit>

#include "layers/grf/layer/tests/LayerPlaceKit.h"
#include "layers/thematic/points/O_LgtConnect.h"
#include "layers/thematic/points/R_AdrFixture.h"
#include "layers/thematic/points/S_LayerLgt.h"
#include "layers/thematic/points/Tb_LgtConnect.h"
#include "mapview/T_MapProjection.h"
#include "modes/M_OMD.h"
#include "objects/T_ObjPoint.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

using placetest::TGuiDouble;
using placetest::TWindowDouble;

// A street layer that only answers whether connections are automatic.
class TAutoStreet : public virtual ILayerComm, public virtual ILayerStn, public virtual TInterfacedObject {
public:
  std::string ObjectName(const Ref<IGrfObject>&) override { return {}; }
  void GetDrawCfg(const std::string&, const TJivFullName&, TGrfDrawCfg&) override {}
  bool AutoConnect() override { return Auto; }
  bool FindLocation(const Ref<IGrfObject>&, bool, TStnLocation& L) override { return L = {}, false; }
  bool NearCrossing(const TMapCoordF&, double, TStnLocation& L) override { return L = {}, false; }
  bool NearStreetLap(const TMapCoordF&, double, TStnLocation& L) override { return L = {}, false; }
  bool NearStreetLapObj(const Ref<IGrfObject>&, double, TStnLocation& L) override { return L = {}, false; }
  Ref<IGrfObject> StreetLapObj(const TStreetLap&) override { return nullptr; }
  Ref<IGrfObject> CrossingObj(std::int32_t) override { return nullptr; }
  float CrossingDisplaySize(std::int32_t) override { return 1; }
  TStreetLapsInfo StreetLaps(std::int32_t) override { return {}; }
  std::int32_t StreetNumber(const TStreetLap&) override { return 0; }
  std::string StreetLapName(const TStreetLap&) override { return {}; }
  std::string StreetName(std::int32_t) override { return {}; }
  bool StreetLapRec(const TStreetLap&, TStreetLapRec&) override { return false; }
  bool Auto = false;
};

class TLgtLayers : public virtual ILayerMgr, public virtual TInterfacedObject {
public:
  Ref<ILayerComm> GetLayer(TLayerType Type) override {
    return Type == ltLgt ? Ref<ILayerComm>(Lighting) : Type == ltStn ? Ref<ILayerComm>(Street) : nullptr;
  }
  Ref<ILayerGRF> Grf() override { return nullptr; }
  Ref<TLayerLgt> Lighting;
  Ref<TAutoStreet> Street = MakeRef<TAutoStreet>();
};

// One pixel is 0.1 m.
class TLgtWindow : public TWindowDouble {
public:
  TLgtWindow() { Pr->SetProjection(96, TMapCoordF{50, 0}, 377.952755905, 0); }
  Ref<IMapProjection> GetProjection() override { return Pr; }
  Ref<TMapProjection> Pr = MakeRef<TMapProjection>(800, 600);
};

class TLgtRegistry : public layertest::TLayerTestRegistry {
public:
  Ref<ILayerMgr> Layers() override { return LayerMgr; }
  Ref<IMapOMD> OMD() override { return Dispatcher; }
  Ref<IViewGUI> ViewGUI() override { return Gui; }
  Ref<TLgtLayers> LayerMgr = MakeRef<TLgtLayers>();
  Ref<TMapOMD> Dispatcher = MakeRef<TMapOMD>();
  Ref<TGuiDouble> Gui = MakeRef<TGuiDouble>();
};

class LgtConnectMode : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    Mgr->SessionAddAlias("applic", "eng");
    std::string error;
    // A at (50, 3), B at (50, -4) of two device types; the tree stands at (40, 0).
    auto lamp = [](std::int32_t ID, double Y, double X, const char* Inventory, std::int32_t Type) {
      TLightingRec r;
      r.ID = ID;
      r.Coord = TMapCoordI{static_cast<std::uint32_t>(std::llround(Y * 1000)),
                           static_cast<std::uint32_t>(std::llround(X * 1000))};
      r.InventoryNumber = Inventory;
      r.DeviceType = Type;
      return r;
    };
    // The map's coordinates are positive: the town lies at an offset.
    ASSERT_TRUE(WriteLgtTables(Session, "DATA", {lamp(1, Off + 50, Off + 3, "VO-A", 2), lamp(2, Off + 50, Off - 4, "VO-B", 3)},
                               {{"DeviceType", 2, "Sadové"}}, error))
        << error;
    Reg = MakeRef<TLgtRegistry>();
    Reg->SetJIV(Mgr);
    Reg->SetASC(Asc);
    Reg->SetSysAdmin(SysAdmin);
    Reg->SetArchive(Archive);
    SetMapInterface(Reg);
    Reg->Gui->Windows.Win = Window;
    Window->Pr->SetProjection(96, TMapCoordF{Off + 50, Off}, 377.952755905, 0);
    Reg->LayerMgr->Lighting = TLayerLgt::CreateWithCfg();
    Reg->LayerMgr->Lighting->SetDatabaseName("DATA");
    Reg->LayerMgr->Lighting->Activate();
    RegisterLgtConnectMode(*Reg->Dispatcher);
    Tree = MakeRef<TObjPoint>();
    Tree->SetOrigin({Off + 40, Off});
  }
  void TearDown() override {
    Reg->Dispatcher->ModesDeactivate(~TOperatingModeTypes{0});
    Reg->LayerMgr->Lighting->Deactivate();
    Reg->LayerMgr->Lighting = nullptr;
    SetMapInterface(Registry);
    Reg = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  // The mode started as the vector layer starts it.
  TOMLgtConnect& Start(const std::string& Present) {
    EXPECT_TRUE(Reg->Dispatcher->ModeActivate(omLgtConnect, dbaLgtConnect));
    Ref<IOMLgtConnect> mode = QueryInterface<IOMLgtConnect>(Reg->Dispatcher->GetRunningMode(omLgtConnect));
    EXPECT_TRUE(mode);
    mode->SetGrfObject(Tree);
    mode->SetInventoryNumber(Present);
    mode->PutCallBack([this](TDBAction A, bool Ok, const Ref<IGrfObject>& O) {
      EXPECT_EQ(A, dbaLgtConnect);
      ++Calls;
      SeenOk = Ok;
      Seen = O;
    });
    mode->SetAllowEmpty(true);
    return dynamic_cast<TOMLgtConnect&>(*mode);
  }
  TOMLgtConnect* Running() {
    return dynamic_cast<TOMLgtConnect*>(Reg->Dispatcher->GetRunningMode(omLgtConnect).get());
  }
  TMapCoordF P(double Y, double X) const { return TMapCoordF{Off + Y, Off + X}; }
  void Click(const TMapCoordF& At, TShiftState Shift = 0) {
    Reg->Dispatcher->PointingDeviceMove(Window.get(), At, 0);
    Reg->Dispatcher->PointingDeviceDown(Window.get(), At, mbLeft, Shift);
    Reg->Dispatcher->PointingDeviceUp(Window.get(), At, mbLeft, Shift);
    Reg->Dispatcher->PointingDeviceClick(Window.get(), At, mbLeft, Shift);
  }

  static constexpr double Off = 1000000;
  Ref<TLgtRegistry> Reg;
  Ref<TLgtWindow> Window = MakeRef<TLgtWindow>();
  Ref<TObjPoint> Tree;
  int Calls = 0;
  bool SeenOk = false;
  Ref<IGrfObject> Seen;
};

TEST_F(LgtConnectMode, AMoveOffersTheDeviceUnderThePointerWithinThePickDistance) {
  TOMLgtConnect& mode = Start("");
  // Normal sensitivity: 5 pixels of 0.1 m.
  Reg->Dispatcher->PointingDeviceMove(Window.get(), P(50, 3.3), 0);
  EXPECT_EQ(mode.Move(), "VO-A");
  EXPECT_EQ(mode.Hint(), "Připojit k světelnému zařízení VO-A");
  Reg->Dispatcher->PointingDeviceMove(Window.get(), P(50, 3.6), 0);
  EXPECT_EQ(mode.Move(), "");
  EXPECT_EQ(mode.Hint(), "Připojit k světelnému zařízení");
  EXPECT_FALSE(mode.ConObj()) << "a move chooses nothing";
}

TEST_F(LgtConnectMode, AClickConnectsAndADoubleClickAcceptsWithoutEndingTheMode) {
  TOMLgtConnect& mode = Start("VO-B");
  EXPECT_EQ(mode.InventoryNumber(), "VO-B");
  Click(P(50, 3.1));
  ASSERT_TRUE(mode.ConObj());
  EXPECT_EQ(mode.InventoryNumber(), "VO-A");
  EXPECT_NEAR(mode.Abscissa().P1.Y, Off + 40, 1e-6);
  EXPECT_NEAR(mode.Abscissa().P2.X, Off + 3, 1e-6);
  Reg->Dispatcher->PointingDeviceDblClick(Window.get(), P(50, 3.1), mbLeft, 0);
  ASSERT_TRUE(Running()) << "the double click accepts but leaves the mode running";
  EXPECT_TRUE(mode.Ok());
  // Ending it now asks nothing (the silent answer would be no) and hands back the choice.
  EXPECT_TRUE(Reg->Dispatcher->ModeDeactivate(omLgtConnect));
  ASSERT_EQ(Calls, 1);
  EXPECT_TRUE(SeenOk);
  ASSERT_TRUE(Seen);
  EXPECT_EQ(Seen->GetAppData("InventoryNumber"), "VO-A");
  EXPECT_EQ(Tree->GetAppData("InventoryNumber"), "") << "the mode writes its own copy";
}

TEST_F(LgtConnectMode, AClickBesideEveryDeviceDisconnectsAndAcceptWritesAnEmptyNumber) {
  TOMLgtConnect& mode = Start("VO-A");
  Click(P(70, 20));
  EXPECT_FALSE(mode.ConObj());
  EXPECT_EQ(mode.InventoryNumber(), "");
  ASSERT_TRUE(Reg->Dispatcher->CanAccept());
  Reg->Dispatcher->Accept();
  EXPECT_FALSE(Running());
  ASSERT_EQ(Calls, 1);
  EXPECT_TRUE(SeenOk);
  EXPECT_EQ(Seen->GetAppData("InventoryNumber"), "");
}

TEST_F(LgtConnectMode, EndingWithoutAcceptAsksOnlyWhenTheChoiceChanged) {
  // Unchanged: a click with Shift ends at once, the call-back told no.
  Start("VO-A");
  Click(P(70, 20), ssShift);
  EXPECT_FALSE(Running());
  ASSERT_EQ(Calls, 1);
  EXPECT_FALSE(SeenOk);
  // Changed: the question is asked; the silent answer is no and the mode keeps running.
  Calls = 0;
  TOMLgtConnect& mode = Start("VO-A");
  Click(P(50, -4));
  EXPECT_EQ(mode.InventoryNumber(), "VO-B");
  EXPECT_FALSE(Reg->Dispatcher->ModeDeactivate(omLgtConnect));
  ASSERT_TRUE(Running());
  EXPECT_EQ(Calls, 0);
  // A number the list gave replaces the reference: ending then asks nothing.
  mode.SetInventoryNumber("VO-B");
  EXPECT_TRUE(Reg->Dispatcher->ModeDeactivate(omLgtConnect));
  EXPECT_EQ(Calls, 1);
  EXPECT_FALSE(SeenOk);
  // A number of no device (one removed from the register) shows no connection; what is shown then
  // differs from what was given, so ending asks.
  TOMLgtConnect& gone = Start("VO-X");
  EXPECT_FALSE(gone.ConObj());
  EXPECT_EQ(gone.InventoryNumber(), "");
  EXPECT_FALSE(Reg->Dispatcher->ModeDeactivate(omLgtConnect));
}

TEST_F(LgtConnectMode, AnAutomaticConnectionAcceptsTheClickAndLeavesTheModeRunning) {
  Reg->LayerMgr->Street->Auto = true;
  TOMLgtConnect& mode = Start("");
  Click(P(50, -4));
  ASSERT_TRUE(Running());
  EXPECT_TRUE(mode.Ok());
  EXPECT_EQ(mode.GrfObject()->GetAppData("InventoryNumber"), "VO-B");
  EXPECT_TRUE(Reg->Dispatcher->ModeDeactivate(omLgtConnect));
  EXPECT_EQ(Calls, 1);
  EXPECT_TRUE(SeenOk);
}

TEST_F(LgtConnectMode, TheToolbarShowsTheConnectedInventoryNumber) {
  TTBLgtConnect tb(nullptr);
  tb.Init();
  tb.UpdateControls();
  EXPECT_TRUE(tb.InventoryNumberEdi->text().isEmpty());
  EXPECT_FALSE(tb.A_LgtSelect->isEnabled()) << "no mode";
  TOMLgtConnect& mode = Start("VO-B");
  tb.UpdateControls();
  EXPECT_EQ(tb.InventoryNumberEdi->text().toStdString(), "VO-B");
  EXPECT_TRUE(tb.A_LgtSelect->isEnabled());
  mode.Clear();
  tb.UpdateControls();
  EXPECT_TRUE(tb.InventoryNumberEdi->text().isEmpty());
}

// The command of the vector layer, as a test application that permits every action on its level
// offers it: the selected object is connected to the lamp a click picks; the record the layer
// writes carries the lamp's inventory number.
class TLgtVectorLayers : public placetest::TLayerMgrDouble {
public:
  Ref<ILayerComm> GetLayer(TLayerType Type) override {
    return Type == ltLgt ? Ref<ILayerComm>(Lighting) : placetest::TLayerMgrDouble::GetLayer(Type);
  }
  Ref<TLayerLgt> Lighting;
};

class TLgtVectorWindow : public TWindowDouble {
public:
  TLgtVectorWindow() { Pr->SetProjection(96, TMapCoordF{placetest::Y0 + 20, placetest::X0}, 377.952755905, 0); }
  Ref<IMapProjection> GetProjection() override { return Pr; }
  Ref<TMapProjection> Pr = MakeRef<TMapProjection>(800, 600);
};

// The application's database work with the inventory number the object brought.
class TLgtApp : public placetest::TPlaceApp {
public:
  using TPlaceApp::TPlaceApp;
  bool DbAdmin(TDBAction Action, Ref<IGrfObject>& Obj, std::string& LogText) override {
    Records.push_back(std::to_string(Action) + " " + std::to_string(Obj->Number()) + " InventoryNumber=" +
                      Obj->GetAppData("InventoryNumber"));
    return TPlaceApp::DbAdmin(Action, Obj, LogText);
  }
  std::vector<std::string> Records;
};

class LgtConnectThroughVectorLayer : public placetest::LayerPlace {
protected:
  void SetUp() override {
    LayerPlace::SetUp();
    Mgr->SessionAddAlias("applic", "eng");
    TLightingRec r;
    r.ID = 9;
    r.Coord = TMapCoordI{static_cast<std::uint32_t>((placetest::Y0 + 12) * 1000), static_cast<std::uint32_t>((placetest::X0 + 8) * 1000)};
    r.InventoryNumber = "SV-9";
    r.DeviceType = 2;
    std::string error;
    ASSERT_TRUE(WriteLgtTables(Session, "DATA", {r}, {}, error)) << error;
    auto mgr = MakeRef<TLgtVectorLayers>();
    mgr->Layer = Layer;
    mgr->Lighting = TLayerLgt::CreateWithCfg();
    mgr->Lighting->SetDatabaseName("DATA");
    mgr->Lighting->Activate();
    Layers = mgr;
    Reg->LayerMgr = mgr;
    Reg->Gui->Windows.Win = Window;
    RegisterLgtConnectMode(*Reg->Dispatcher);
    Lgt = MakeRef<TLgtApp>(Layer->NewAppEnv());
    Lgt->Levels = App->Levels;
    App = Lgt;
    Layer->SetApp(App);
  }
  void TearDown() override {
    Reg->Dispatcher->ModesDeactivate(~TOperatingModeTypes{0});
    if (Layers && Layers->Lighting) Layers->Lighting->Deactivate();
    Layers = nullptr;
    LayerPlace::TearDown();
  }
  Ref<TLgtVectorLayers> Layers;
  Ref<TLgtApp> Lgt;
  Ref<TLgtVectorWindow> Window = MakeRef<TLgtVectorWindow>();
};

TEST_F(LgtConnectThroughVectorLayer, TheChosenLampsInventoryNumberIsStoredWithTheObject) {
  Select({1});
  Layer->LgtConnect();
  auto* mode = dynamic_cast<TOMLgtConnect*>(Reg->Dispatcher->GetRunningMode(omLgtConnect).get());
  ASSERT_TRUE(mode) << "the command runs the lighting connect mode";
  EXPECT_TRUE(mode->AllowEmpty());
  EXPECT_EQ(mode->InventoryNumber(), "");
  const TMapCoordF lamp{placetest::Y0 + 12, placetest::X0 + 8};
  Reg->Dispatcher->PointingDeviceMove(Window.get(), lamp, 0);
  Reg->Dispatcher->PointingDeviceDown(Window.get(), lamp, mbLeft, 0);
  Reg->Dispatcher->PointingDeviceUp(Window.get(), lamp, mbLeft, 0);
  Reg->Dispatcher->PointingDeviceClick(Window.get(), lamp, mbLeft, 0);
  EXPECT_EQ(mode->InventoryNumber(), "SV-9");
  ASSERT_TRUE(Reg->Dispatcher->CanAccept());
  Reg->Dispatcher->Accept();
  EXPECT_FALSE(Reg->Dispatcher->GetRunningMode(omLgtConnect));
  EXPECT_EQ(Lgt->Records, (std::vector<std::string>{std::to_string(dbaLgtConnect) + " 1 InventoryNumber=SV-9"}));
  EXPECT_TRUE(Unlocked(1));
  // Again, with a click beside the lamp: the object is disconnected.
  Lgt->Records.clear();
  Layer->LgtConnect();
  const TMapCoordF beside{placetest::Y0 + 40, placetest::X0 + 40};
  Reg->Dispatcher->PointingDeviceMove(Window.get(), beside, 0);
  Reg->Dispatcher->PointingDeviceClick(Window.get(), beside, mbLeft, 0);
  ASSERT_TRUE(Reg->Dispatcher->CanAccept());
  Reg->Dispatcher->Accept();
  EXPECT_EQ(Lgt->Records, (std::vector<std::string>{std::to_string(dbaLgtConnect) + " 1 InventoryNumber="}));
}

}  // namespace
}  // namespace korvi
