// The street connection mode run by the dispatcher over a street network double: what a pointer
// move offers, what clicks, a double click and the accept command choose and write into the
// object's application data, the empty connection, the question when the choice would be lost,
// and what the call-back receives.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "layers/grf/layer/S_LayerGRFNetworkText.h"
#include "layers/grf/layer/tests/LayerPlaceKit.h"
#include "layers/network/connect/tests/ConnectTestKit.h"
#include "layers/network/T_StreetNet.h"
#include "layers/network/connect/O_StnConnect.h"
#include "layers/network/connect/R_StnConnect.h"
#include "layers/network/connect/Tb_StnConnect.h"
#include "layers/network/street/S_LayerStn.h"
#include "mapview/T_MapProjection.h"
#include "modes/M_OMD.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "rtl/Exceptions.h"
#include "base/R_Log.h"
#include "ui/R_Msg.h"

#include <QLineEdit>

namespace korvi {
namespace {

using placetest::TGuiDouble;
using placetest::TWindowDouble;

// A network of one lap (street 7, crossings 1 - 2) along X = 0 from Y = 0 to Y = 100 and one
// crossing (3, main street 8) at (50, 50). Near* answer within the tolerance asked.
class TStnDouble : public virtual ILayerComm, public virtual ILayerStn, public virtual ILayerStnTexts,
                   public virtual TInterfacedObject {
public:
  std::string ObjectName(const Ref<IGrfObject>&) override { return {}; }
  void GetDrawCfg(const std::string&, const TJivFullName&, TGrfDrawCfg&) override {}

  bool AutoConnect() override { return Auto; }
  bool FindLocation(const Ref<IGrfObject>&, bool, TStnLocation& L) override {
    L = {};
    return false;
  }
  bool NearCrossing(const TMapCoordF& At, double Distance, TStnLocation& L) override {
    Tolerances.push_back(Distance);
    L = {};
    if (std::hypot(At.Y - 50, At.X - 50) > Distance) return false;
    L = TStnLocation{8, TStreetLap{0, 3}, 0};
    return true;
  }
  bool NearStreetLap(const TMapCoordF& At, double Distance, TStnLocation& L) override {
    L = {};
    if (std::fabs(At.X) > Distance || At.Y < 0 || At.Y > 100) return false;
    L = TStnLocation{7, TStreetLap{1, 2}, 0};
    return true;
  }
  bool NearStreetLapObj(const Ref<IGrfObject>&, double, TStnLocation& L) override {
    L = {};
    return false;
  }
  Ref<IGrfObject> StreetLapObj(const TStreetLap& Lap) override {
    if (!(Lap == TStreetLap{1, 2})) return nullptr;
    Ref<TObjLine> line = MakeRef<TObjLine>();
    line->SetElements({{{0, 0}, {100, 0}}});
    line->SetAppData("StreetNumber", LapStreetText);
    line->SetAppData("Crossing1", "1");
    line->SetAppData("Crossing2", "2");
    line->SetGid(1234567);
    return line;
  }
  Ref<IGrfObject> CrossingObj(std::int32_t Number) override {
    if (Number != 3) return nullptr;
    Ref<TObjPoint> point = MakeRef<TObjPoint>();
    point->SetOrigin({50, 50});
    point->SetAppData("MainStreetNumber", "8");
    point->SetAppData("CrossingNumber", "3");
    return point;
  }
  float CrossingDisplaySize(std::int32_t) override { return 1; }
  TStreetLapsInfo StreetLaps(std::int32_t) override { return {}; }
  std::int32_t StreetNumber(const TStreetLap&) override { return 0; }
  std::string StreetLapName(const TStreetLap& Lap) override { return StreetLapName(Lap, true); }
  std::string StreetName(std::int32_t Number) override { return StreetName(Number, ""); }
  bool StreetLapRec(const TStreetLap&, TStreetLapRec&) override { return false; }

  std::string StreetName(std::int32_t Number, const std::string& D) override {
    return Number == 7 ? "Lipová" : Number == 8 ? "Dubová" : D;
  }
  std::string TailName(std::int32_t, std::int32_t) override { return {}; }
  std::string StreetLapName(const TStreetLap& Lap, bool) override {
    return Lap == TStreetLap{1, 2} ? "Lipová (A - B)" : std::string();
  }
  std::string CrossingName(std::int32_t Number, TCrossingNameCompound) override {
    return Number == 3 ? "U dubu" : std::string();
  }
  std::string Provider(std::int32_t, const std::string& D) override { return D; }
  std::string CommunicationType(std::int32_t, const std::string& D) override { return D; }
  std::string BuildingType(std::int32_t, const std::string& D) override { return D; }
  std::vector<std::string> StreetNetTypeList() override { return {}; }
  std::vector<std::string> CommunicationTypeList() override { return {}; }
  std::vector<std::string> AuthorityList() override { return {}; }
  std::vector<std::string> DivisionList() override { return {}; }
  std::string GetNameAuthority(std::int32_t) override { return {}; }
  std::string GetNameDivision(std::int32_t) override { return {}; }
  TPalette DrawPalette(const std::string&) override { return {}; }
  double StreetLength(std::int32_t, TStreetLengthType) override { return 0; }

  bool Auto = false;
  std::string LapStreetText = "7";
  std::vector<double> Tolerances;
};

// The street layer double as the layer manager's street layer.
class TStnLayers : public connecttest::TNetLayers<TStnDouble, ltStn> {
public:
  const Ref<TStnDouble>& Street = Net;
};
using TConnectWindow = connecttest::TConnectWindow;
using TConnectRegistry = connecttest::TConnectRegistry<TStnLayers>;

struct TCallBackSeen {
  int Calls = 0;
  bool Ok = false;
  Ref<IGrfObject> Obj;
};

class StnConnectMode : public ::testing::Test {
protected:
  void SetUp() override {
    SetSilentMode(true);
    Reg = MakeRef<TConnectRegistry>();
    SetMapInterface(Reg);
    Reg->Gui->Windows.Win = Window;
    RegisterStnConnectMode(*Reg->Dispatcher);
    Tree = MakeRef<TObjPoint>();
    Tree->SetOrigin({40, 5});
  }
  void TearDown() override {
    Reg->Dispatcher->ModesDeactivate(~TOperatingModeTypes{0});
    SetMapInterface(nullptr);
    Reg = nullptr;
    SetSilentMode(false);
  }
  // The mode started as the vector layer starts it, over the tree with its present connection.
  TOmStnConnect& Start(const TStreetLap& Present, bool Crossings, bool Empty) {
    EXPECT_TRUE(Reg->Dispatcher->ModeActivate(omStnConnect, dbaStnConnect));
    Ref<IOMStnConnect> mode = QueryInterface<IOMStnConnect>(Reg->Dispatcher->GetRunningMode(omStnConnect));
    EXPECT_TRUE(mode);
    mode->SetGrfObject(Tree);
    mode->SetStreetLap(Present);
    mode->SetAllowCrossings(Crossings);
    mode->SetAllowEmpty(Empty);
    mode->PutCallBack([this](TDBAction A, bool Ok, const Ref<IGrfObject>& O) {
      EXPECT_EQ(A, dbaStnConnect);
      ++Seen.Calls;
      Seen.Ok = Ok;
      Seen.Obj = O;
    });
    return dynamic_cast<TOmStnConnect&>(*mode);
  }
  TOmStnConnect* Running() {
    return dynamic_cast<TOmStnConnect*>(Reg->Dispatcher->GetRunningMode(omStnConnect).get());
  }
  void Click(const TMapCoordF& At, TShiftState Shift = 0) {
    Reg->Dispatcher->PointingDeviceMove(Window.get(), At, 0);
    Reg->Dispatcher->PointingDeviceDown(Window.get(), At, mbLeft, Shift);
    Reg->Dispatcher->PointingDeviceUp(Window.get(), At, mbLeft, Shift);
    Reg->Dispatcher->PointingDeviceClick(Window.get(), At, mbLeft, Shift);
  }
  std::map<std::string, std::string> Items(const Ref<IGrfObject>& O) {
    std::map<std::string, std::string> m;
    for (const char* k : {"StreetNumber", "Crossing1", "Crossing2", "GID"}) m[k] = O->GetAppData(k);
    return m;
  }
  Ref<TConnectRegistry> Reg;
  Ref<TConnectWindow> Window = MakeRef<TConnectWindow>();
  Ref<TObjPoint> Tree;
  TCallBackSeen Seen;
};

TEST_F(StnConnectMode, AMoveOffersTheCrossingBeforeTheLapAndSaysWhatIsUnderThePointer) {
  TOmStnConnect& mode = Start({}, true, false);
  // Normal sensitivity: 5 pixels of 0.1 m.
  Reg->Dispatcher->PointingDeviceMove(Window.get(), {50, 50.3}, 0);
  ASSERT_FALSE(Reg->LayerMgr->Street->Tolerances.empty());
  EXPECT_NEAR(Reg->LayerMgr->Street->Tolerances.back(), 0.5, 1e-6);
  EXPECT_EQ(mode.Hint(), "Vybrat uliční křižovatku U dubu");
  EXPECT_EQ(mode.Move().Lap, (TStreetLap{0, 3}));
  Reg->Dispatcher->PointingDeviceMove(Window.get(), {30, 0.2}, 0);
  EXPECT_EQ(mode.Hint(), "Vybrat uliční úsek Lipová (A - B)");
  Reg->Dispatcher->PointingDeviceMove(Window.get(), {30, 20}, 0);
  EXPECT_EQ(mode.Hint(), "Vybrat uliční úsek nebo křižovatku");
  EXPECT_TRUE(mode.Move().Lap.IsNull());
  // A move chooses nothing.
  EXPECT_FALSE(mode.ConObj());
  // Without crossings the crossing is not offered.
  Reg->Dispatcher->ModeDeactivate(omStnConnect);
  TOmStnConnect& laps = Start({}, false, false);
  Reg->Dispatcher->PointingDeviceMove(Window.get(), {50, 50.3}, 0);
  EXPECT_EQ(laps.Hint(), "Vybrat uliční úsek ");
}

TEST_F(StnConnectMode, AClickChoosesTheLapAndADoubleClickWritesItIntoTheObjectAndEnds) {
  TOmStnConnect& mode = Start({}, true, false);
  Click({30, 0.2});
  ASSERT_TRUE(mode.ConObj());
  // The segment runs from the tree to the nearest point of the lap.
  EXPECT_NEAR(mode.Abscissa().P1.X, 5, 1e-9);
  EXPECT_NEAR(mode.Abscissa().P2.Y, 40, 1e-9);
  EXPECT_NEAR(mode.Abscissa().P2.X, 0, 1e-9);
  const TStreetLapInfo info = mode.LapInfo();
  EXPECT_EQ(info.StreetNumber, 7);
  EXPECT_EQ(info.StreetLap, (TStreetLap{1, 2}));
  EXPECT_EQ(info.GID, 1234567);
  Reg->Dispatcher->PointingDeviceDblClick(Window.get(), {30, 0.2}, mbLeft, 0);
  EXPECT_FALSE(Running());
  ASSERT_EQ(Seen.Calls, 1);
  EXPECT_TRUE(Seen.Ok);
  ASSERT_TRUE(Seen.Obj);
  EXPECT_EQ(Items(Seen.Obj), (std::map<std::string, std::string>{
                                 {"StreetNumber", "7"}, {"Crossing1", "1"}, {"Crossing2", "2"}, {"GID", "1234567"}}));
  // The mode wrote its own copy, never the caller's object.
  EXPECT_EQ(Tree->GetAppData("StreetNumber"), "");
}

TEST_F(StnConnectMode, ACrossingIsWrittenWithItsMainStreetAndTheAcceptCommandEndsTheMode) {
  Start({}, true, false);
  Click({50, 50.3});
  ASSERT_TRUE(Reg->Dispatcher->CanAccept());
  Reg->Dispatcher->Accept();
  EXPECT_FALSE(Running());
  ASSERT_EQ(Seen.Calls, 1);
  EXPECT_TRUE(Seen.Ok);
  EXPECT_EQ(Items(Seen.Obj), (std::map<std::string, std::string>{
                                 {"StreetNumber", "8"}, {"Crossing1", "0"}, {"Crossing2", "3"}, {"GID", "0"}}));
}

TEST_F(StnConnectMode, AClickOnNothingKeepsTheChoiceUnlessEmptyIsAllowedWhichThenAcceptsZeros) {
  {
    TOmStnConnect& mode = Start({1, 2}, true, false);
    ASSERT_TRUE(mode.ConObj());
    Click({30, 20});
    EXPECT_TRUE(mode.ConObj());
    mode.Clear();
    EXPECT_FALSE(mode.CanClear());
    // No connection and none allowed: nothing to accept.
    EXPECT_FALSE(mode.CanAccept());
  }
  Reg->Dispatcher->ModesDeactivate(~TOperatingModeTypes{0});
  Seen = {};
  TOmStnConnect& mode = Start({1, 2}, true, true);
  Click({30, 20});
  EXPECT_FALSE(mode.ConObj());
  ASSERT_TRUE(mode.CanAccept());
  Reg->Dispatcher->Accept();
  ASSERT_EQ(Seen.Calls, 1);
  EXPECT_TRUE(Seen.Ok);
  EXPECT_EQ(Items(Seen.Obj), (std::map<std::string, std::string>{
                                 {"StreetNumber", "0"}, {"Crossing1", "0"}, {"Crossing2", "0"}, {"GID", "0"}}));
}

TEST_F(StnConnectMode, EndingWithoutAcceptAsksOnlyWhenTheChoiceChangedAndHandsBackNotOk) {
  // Unchanged: a click with Shift ends at once, the call-back told no.
  Start({1, 2}, true, false);
  Click({30, 20}, ssShift);
  EXPECT_FALSE(Running());
  ASSERT_EQ(Seen.Calls, 1);
  EXPECT_FALSE(Seen.Ok);
  // Changed: the question is asked; the silent answer is no, and the mode keeps running.
  Seen = {};
  TOmStnConnect& mode = Start({1, 2}, true, false);
  Click({50, 50.3});
  EXPECT_FALSE(Reg->Dispatcher->ModeDeactivate(omStnConnect));
  ASSERT_TRUE(Running());
  EXPECT_EQ(Seen.Calls, 0);
  EXPECT_EQ(mode.StreetLap(), (TStreetLap{0, 3}));
  // The list's choice replaces the reference: cancelling then ends without the question.
  mode.SetStreetLap({0, 3});
  EXPECT_TRUE(Reg->Dispatcher->ModeDeactivate(omStnConnect));
  EXPECT_EQ(Seen.Calls, 1);
  EXPECT_FALSE(Seen.Ok);
}

TEST_F(StnConnectMode, AutoConnectAcceptsTheClickedLapAtOnce) {
  Reg->LayerMgr->Street->Auto = true;
  Start({}, false, false);
  Click({30, 0.2});
  EXPECT_FALSE(Running());
  ASSERT_EQ(Seen.Calls, 1);
  EXPECT_TRUE(Seen.Ok);
  EXPECT_EQ(Seen.Obj->GetAppData("Crossing2"), "2");
}

TEST_F(StnConnectMode, ALapOrCrossingTheNetworkLacksLeavesNoConnectionAndDamagedDataIsAnError) {
  TOmStnConnect& mode = Start({5, 6}, true, false);
  EXPECT_FALSE(mode.ConObj());
  EXPECT_TRUE(mode.StreetLap().IsNull());
  mode.SetStreetLap({0, 99});
  EXPECT_FALSE(mode.ConObj());
  Reg->LayerMgr->Street->LapStreetText = "sedm";
  mode.SetStreetLap({1, 2});
  ASSERT_TRUE(mode.ConObj());
  EXPECT_THROW(mode.LapInfo(), EConvertError);
  // A damaged lap's data is not accepted as a connection of 0s either.
  EXPECT_THROW(mode.Accept(), EConvertError);
}

TEST_F(StnConnectMode, TheToolbarShowsTheLapOrTheCrossingAndDamagedDataAsNoConnectionLoggedOnce) {
  TTbStnConnect tb(nullptr);
  tb.Init();
  tb.UpdateControls();
  // No mode: nothing shown.
  EXPECT_TRUE(tb.Crossing1Edi->text().isEmpty());
  TOmStnConnect& mode = Start({1, 2}, true, false);
  tb.UpdateControls();
  EXPECT_TRUE(tb.UsekLab->isVisible());
  EXPECT_FALSE(tb.CrossLab->isVisible());
  EXPECT_EQ(tb.Crossing1Edi->text().toStdString(), "1");
  EXPECT_EQ(tb.Crossing2Edi->text().toStdString(), "2");
  EXPECT_EQ(tb.LapNameEdi->text().toStdString(), "Lipová");
  EXPECT_TRUE(tb.GidItem->isVisible());
  EXPECT_EQ(tb.GidEdi->text().toStdString(), "1 234 567");
  EXPECT_TRUE(tb.A_StreetCrossSelect->isVisible());
  // A crossing: its number alone, its main street, no identifier.
  mode.SetStreetLap({0, 3});
  tb.UpdateControls();
  EXPECT_FALSE(tb.UsekLab->isVisible());
  EXPECT_TRUE(tb.CrossLab->isVisible());
  EXPECT_FALSE(tb.Crossing2Item->isVisible());
  EXPECT_EQ(tb.Crossing1Edi->text().toStdString(), "3");
  EXPECT_EQ(tb.LapNameEdi->text().toStdString(), "Dubová");
  EXPECT_FALSE(tb.GidItem->isVisible());
  // A lap whose street number is no number: shown as no connection, one log line for any number
  // of refreshes.
  Reg->LayerMgr->Street->LapStreetText = "sedm";
  mode.SetStreetLap({1, 2});
  const std::string log = ::testing::TempDir() + "stn_connect_toolbar.log";
  std::remove(log.c_str());
  const std::string previous = LogFileName();
  SetLogFileName(log);
  tb.UpdateControls();
  tb.UpdateControls();
  SetLogFileName(previous);
  std::ifstream in(log);
  int lines = 0;
  for (std::string l; std::getline(in, l);) lines += l.find("TTbStnConnect") != std::string::npos;
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(tb.Crossing1Edi->text().toStdString(), "0");
  EXPECT_EQ(tb.Crossing2Edi->text().toStdString(), "0");
  EXPECT_TRUE(tb.LapNameEdi->text().isEmpty());
}

TEST(StnConnectRegistration, TheModeAndToolbarJoinTheStreetLayersRegistrations) {
  RegisterStnConnect();
  const std::vector<std::string> names = StnLayerRegistrations();
  EXPECT_EQ(std::count(names.begin(), names.end(), "omStnConnect"), 1);
  RegisterStnConnect();
  const std::vector<std::string> again = StnLayerRegistrations();
  EXPECT_EQ(std::count(again.begin(), again.end(), "omStnConnect"), 1);
}

}  // namespace
}  // namespace korvi
