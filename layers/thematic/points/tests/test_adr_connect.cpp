// The address connect mode run by the dispatcher over the address layer of a small town: what a
// pointer move offers, what a click, a click beside every point, a double click and the accept
// command write into the object's application data, the automatic connection, the question when
// the choice would be lost, the toolbar's texts, the command of the vector layer that stores the
// result, and the search dialog of the address list.

#include <gtest/gtest.h>

#include <QLineEdit>

#include "layers/grf/layer/tests/LayerPlaceKit.h"
#include "layers/thematic/points/Br_Adr.h"
#include "layers/thematic/points/F_FindAdr.h"
#include "layers/thematic/points/O_AdrConnect.h"
#include "layers/thematic/points/R_AdrFixture.h"
#include "layers/thematic/points/S_LayerAdr.h"
#include "layers/thematic/points/Tb_AdrConnect.h"
#include "mapview/T_MapProjection.h"
#include "modes/M_OMD.h"
#include "objects/T_ObjPoint.h"
#include "ui/I_MapCfg.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

using placetest::TGuiDouble;
using placetest::TWindowDouble;

// A street layer that answers whether connections are automatic and the names of its streets.
class TAdrStreet : public virtual ILayerComm, public virtual ILayerStn, public virtual TInterfacedObject {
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
  std::string StreetName(std::int32_t N) override { return "ulice " + std::to_string(N); }
  bool StreetLapRec(const TStreetLap&, TStreetLapRec&) override { return false; }
  bool Auto = false;
};

class TAdrLayers : public virtual ILayerMgr, public virtual TInterfacedObject {
public:
  Ref<ILayerComm> GetLayer(TLayerType Type) override {
    if (Type == ltAdr) return Address;
    if (Type == ltStn && WithStreet) return Street;
    return nullptr;
  }
  Ref<ILayerGRF> Grf() override { return nullptr; }
  Ref<TLayerAdr> Address;
  Ref<TAdrStreet> Street = MakeRef<TAdrStreet>();
  bool WithStreet = true;
};

// One pixel is 0.1 m.
class TAdrWindow : public TWindowDouble {
public:
  Ref<IMapProjection> GetProjection() override { return Pr; }
  Ref<TMapProjection> Pr = MakeRef<TMapProjection>(800, 600);
};

class TAdrRegistry : public layertest::TLayerTestRegistry {
public:
  Ref<ILayerMgr> Layers() override { return LayerMgr; }
  Ref<IMapOMD> OMD() override { return Dispatcher; }
  Ref<IViewGUI> ViewGUI() override { return Gui; }
  Ref<TAdrLayers> LayerMgr = MakeRef<TAdrLayers>();
  Ref<TMapOMD> Dispatcher = MakeRef<TMapOMD>();
  Ref<TGuiDouble> Gui = MakeRef<TGuiDouble>();
};

constexpr double Off = 1000000;

TAddressRec Address(std::int32_t ID, double Y, double X, std::int32_t Cad, const char* CadName, std::int32_t Street,
                    const char* StreetName, std::uint16_t DN, std::uint16_t ON, char16_t Letter = 0) {
  TAddressRec r;
  r.ID = ID;
  r.Coord = TMapCoordI{static_cast<std::uint32_t>(std::llround((Off + Y) * 1000)),
                       static_cast<std::uint32_t>(std::llround((Off + X) * 1000))};
  r.CadNumber = Cad;
  r.CadName = CadName;
  r.StreetNumber = Street;
  r.StreetName = StreetName;
  r.Number.DescriptiveNumber = DN;
  r.Number.DNSpecs = "";
  r.Number.OrientationNumber = ON;
  r.Number.ONSequence = Letter;
  return r;
}

class AdrConnectMode : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    Mgr->SessionAddAlias("applic", "eng");
    std::string error;
    // 11 at (50, 3), 12 at (50, -4), both in one street; 13 and 14 far away, 13 with the same
    // descriptive number as 11 in another cadastral area. The tree stands at (40, 0).
    ASSERT_TRUE(WriteAdrTables(Session, "DATA",
                               {Address(11, 50, 3, 610003, "Žabovřesky", 7, "Šumavská", 120, 5),
                                Address(12, 50, -4, 610003, "Žabovřesky", 7, "Šumavská", 121, 7, u'a'),
                                Address(13, 400, 400, 610004, "Černá Pole", 8, "Lidická", 120, 2),
                                Address(14, 420, 400, 610004, "Černá Pole", 8, "Lidická", 300, 4)},
                               error))
        << error;
    Reg = MakeRef<TAdrRegistry>();
    Reg->SetJIV(Mgr);
    Reg->SetASC(Asc);
    Reg->SetSysAdmin(SysAdmin);
    Reg->SetArchive(Archive);
    SetMapInterface(Reg);
    Reg->Gui->Windows.Win = Window;
    Window->Pr->SetProjection(96, TMapCoordF{Off + 50, Off}, 377.952755905, 0);
    Reg->LayerMgr->Address = TLayerAdr::CreateWithCfg();
    Reg->LayerMgr->Address->SetDatabaseName("DATA");
    Reg->LayerMgr->Address->Activate();
    RegisterAdrConnectMode(*Reg->Dispatcher);
    Tree = MakeRef<TObjPoint>();
    Tree->SetOrigin({Off + 40, Off});
  }
  void TearDown() override {
    Reg->Dispatcher->ModesDeactivate(~TOperatingModeTypes{0});
    Reg->LayerMgr->Address->Deactivate();
    Reg->LayerMgr->Address = nullptr;
    SetMapInterface(Registry);
    Reg = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  // The mode started as the vector layer starts it.
  TOMAdrConnect& Start(std::int32_t Present, bool AllowEmpty = true) {
    EXPECT_TRUE(Reg->Dispatcher->ModeActivate(omAdrConnect, dbaAdrConnect));
    Ref<IOMAdrConnect> mode = QueryInterface<IOMAdrConnect>(Reg->Dispatcher->GetRunningMode(omAdrConnect));
    EXPECT_TRUE(mode);
    mode->SetGrfObject(Tree);
    mode->SetAddressId(Present);
    mode->PutCallBack([this](TDBAction A, bool Ok, const Ref<IGrfObject>& O) {
      EXPECT_EQ(A, dbaAdrConnect);
      ++Calls;
      SeenOk = Ok;
      Seen = O;
    });
    mode->SetAllowEmpty(AllowEmpty);
    return dynamic_cast<TOMAdrConnect&>(*mode);
  }
  TOMAdrConnect* Running() {
    return dynamic_cast<TOMAdrConnect*>(Reg->Dispatcher->GetRunningMode(omAdrConnect).get());
  }
  static TMapCoordF P(double Y, double X) { return TMapCoordF{Off + Y, Off + X}; }
  void Click(const TMapCoordF& At, TShiftState Shift = 0) {
    Reg->Dispatcher->PointingDeviceMove(Window.get(), At, 0);
    Reg->Dispatcher->PointingDeviceDown(Window.get(), At, mbLeft, Shift);
    Reg->Dispatcher->PointingDeviceUp(Window.get(), At, mbLeft, Shift);
    Reg->Dispatcher->PointingDeviceClick(Window.get(), At, mbLeft, Shift);
  }

  Ref<TAdrRegistry> Reg;
  Ref<TAdrWindow> Window = MakeRef<TAdrWindow>();
  Ref<TObjPoint> Tree;
  int Calls = 0;
  bool SeenOk = false;
  Ref<IGrfObject> Seen;
};

TEST_F(AdrConnectMode, AMoveOffersTheAddressUnderThePointerWithinThePickDistance) {
  TOMAdrConnect& mode = Start(0);
  // Normal sensitivity: 5 pixels of 0.1 m.
  Reg->Dispatcher->PointingDeviceMove(Window.get(), P(50, 3.3), 0);
  EXPECT_EQ(mode.Move(), 11);
  EXPECT_EQ(mode.Hint(), "Připojit k adrese Šumavská 120/5");
  Reg->Dispatcher->PointingDeviceMove(Window.get(), P(50, 3.6), 0);
  EXPECT_EQ(mode.Move(), 0);
  EXPECT_EQ(mode.Hint(), "Připojit k adrese");
  EXPECT_FALSE(mode.ConObj()) << "a move chooses nothing";
}

TEST_F(AdrConnectMode, AClickConnectsAndADoubleClickAcceptsAndEndsTheMode) {
  TOMAdrConnect& mode = Start(12);
  EXPECT_EQ(mode.AddressId(), 12);
  Click(P(50, 3.1));
  ASSERT_TRUE(mode.ConObj());
  EXPECT_EQ(mode.AddressId(), 11);
  EXPECT_NEAR(mode.Abscissa().P1.Y, Off + 40, 1e-6);
  EXPECT_NEAR(mode.Abscissa().P2.Y, Off + 50, 1e-6);
  EXPECT_NEAR(mode.Abscissa().P2.X, Off + 3, 1e-6);
  Ref<IOperatingMode> keep(&mode);
  Reg->Dispatcher->PointingDeviceDblClick(Window.get(), P(50, 3.1), mbLeft, 0);
  EXPECT_FALSE(Running()) << "the double click confirms and ends the mode";
  ASSERT_EQ(Calls, 1);
  EXPECT_TRUE(SeenOk);
  ASSERT_TRUE(Seen);
  EXPECT_EQ(Seen->GetAppData("AddressId"), "11");
  EXPECT_EQ(Tree->GetAppData("AddressId"), "") << "the mode writes its own copy";
}

TEST_F(AdrConnectMode, AClickBesideEveryPointDisconnectsOnlyWhenNoAddressIsAllowed) {
  struct TCase {
    bool AllowEmpty;
    std::int32_t After;
    bool CanAccept;
  };
  for (const TCase& c : {TCase{true, 0, true}, TCase{false, 11, true}}) {
    SCOPED_TRACE(c.AllowEmpty);
    Calls = 0;
    TOMAdrConnect& mode = Start(11, c.AllowEmpty);
    Click(P(70, 20));
    EXPECT_EQ(mode.AddressId(), c.After);
    ASSERT_EQ(Reg->Dispatcher->CanAccept(), c.CanAccept);
    Reg->Dispatcher->Accept();
    EXPECT_FALSE(Running());
    ASSERT_EQ(Calls, 1);
    EXPECT_TRUE(SeenOk);
    EXPECT_EQ(Seen->GetAppData("AddressId"), std::to_string(c.After));
  }
  // Without a connection and without leave to have none, nothing can be confirmed.
  TOMAdrConnect& bare = Start(0, false);
  EXPECT_FALSE(bare.ConObj());
  EXPECT_FALSE(Reg->Dispatcher->CanAccept());
  Click(P(70, 20));
  EXPECT_FALSE(Reg->Dispatcher->CanAccept());
}

TEST_F(AdrConnectMode, EndingWithoutAcceptAsksOnlyWhenAMapClickChangedTheAddress) {
  // Unchanged: a click with Shift ends at once, nothing written, the call-back told no.
  Start(11);
  Click(P(70, 20), ssShift);
  EXPECT_FALSE(Running());
  ASSERT_EQ(Calls, 1);
  EXPECT_FALSE(SeenOk);
  EXPECT_EQ(Seen->GetAppData("AddressId"), "");
  // Changed by a click: the question is asked; the silent answer is no and the mode keeps running.
  Calls = 0;
  TOMAdrConnect& mode = Start(11);
  Click(P(50, -4));
  EXPECT_EQ(mode.AddressId(), 12);
  EXPECT_FALSE(Reg->Dispatcher->ModeDeactivate(omAdrConnect));
  ASSERT_TRUE(Running());
  EXPECT_EQ(Calls, 0);
  // Clear (like a number the list gave) replaces the reference: ending then asks nothing...
  mode.Clear();
  EXPECT_FALSE(mode.ConObj());
  EXPECT_FALSE(mode.CanClear());
  // ...until a click changes the address again.
  Click(P(50, 3));
  EXPECT_FALSE(Reg->Dispatcher->ModeDeactivate(omAdrConnect));
  mode.SetAddressId(11);
  EXPECT_TRUE(Reg->Dispatcher->ModeDeactivate(omAdrConnect));
  EXPECT_EQ(Calls, 1);
  EXPECT_FALSE(SeenOk);
}

TEST_F(AdrConnectMode, AnAddressTheTableDoesNotHoldShowsNoConnectionAndAcceptWritesZero) {
  TOMAdrConnect& gone = Start(999);
  EXPECT_FALSE(gone.ConObj());
  EXPECT_EQ(gone.AddressId(), 0);
  EXPECT_EQ(gone.Abscissa().P1.Y, 0);
  ASSERT_TRUE(Reg->Dispatcher->CanAccept());
  Reg->Dispatcher->Accept();
  ASSERT_EQ(Calls, 1);
  EXPECT_EQ(Seen->GetAppData("AddressId"), "0");
}

TEST_F(AdrConnectMode, AnAutomaticConnectionConfirmsTheFirstPickAndEndsTheMode) {
  Reg->LayerMgr->Street->Auto = true;
  Start(0);
  // A click beside every point confirms nothing.
  Click(P(70, 20));
  ASSERT_TRUE(Running());
  Click(P(50, -4));
  EXPECT_FALSE(Running());
  ASSERT_EQ(Calls, 1);
  EXPECT_TRUE(SeenOk);
  EXPECT_EQ(Seen->GetAppData("AddressId"), "12");
}

TEST_F(AdrConnectMode, TheToolbarShowsTheConnectedAddress) {
  TTBAdrConnect tb(nullptr);
  tb.Init();
  tb.UpdateControls();
  EXPECT_TRUE(tb.StreetEdi->text().isEmpty());
  EXPECT_FALSE(tb.A_AdrSelect->isEnabled()) << "no mode";
  TOMAdrConnect& mode = Start(12);
  tb.UpdateControls();
  EXPECT_TRUE(tb.A_AdrSelect->isEnabled());
  // The street by the street layer's name; without the cadastral layer its number.
  EXPECT_EQ(tb.StreetEdi->text().toStdString(), "ulice 7");
  EXPECT_EQ(tb.OrientationNumberEdi->text().toStdString(), "7a");
  EXPECT_EQ(tb.DescriptiveNumberEdi->text().toStdString(), "121");
  EXPECT_EQ(tb.CadasterEdi->text().toStdString(), "610003");
  Reg->LayerMgr->WithStreet = false;
  tb.UpdateControls();
  EXPECT_EQ(tb.StreetEdi->text().toStdString(), "7");
  mode.Clear();
  tb.UpdateControls();
  for (QLineEdit* e : {tb.CadasterEdi, tb.DescriptiveNumberEdi, tb.StreetEdi, tb.OrientationNumberEdi})
    EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
}

// The search dialog's confirmation: which address it returns, when it stays open and what it warns.
TEST_F(AdrConnectMode, TheSearchDialogFindsByNumbersAndNamePrefixes) {
  struct TCase {
    const char* Name;
    const char* Cad;
    const char* Pop;
    const char* Street;
    const char* Ori;
    const char* Letter;
    std::vector<std::int32_t> Found;  // empty: the dialog stays open
    const char* Warning;
  };
  const TCase cases[] = {
      {"no number", "Žabovřesky", "", "Šumavská", "", "", {}, "Není zadáno číslo popisné ani orientační"},
      {"a descriptive number alone, in all areas", "", "120", "", "", "", {11, 13},
       "Zadané podmínce vyhovuje více adres (2)"},
      {"the area's prefix in another case", "žabo", "120", "", "", "", {11}, ""},
      {"the street's prefix and the number with its letter", "", "", "šum", "7", "a", {12}, ""},
      // A letter not given is no condition on it.
      {"the letter not given", "", "", "Šumavská", "7", "", {12}, ""},
      {"another letter", "", "", "Šumavská", "7", "b", {}, ""},
      {"nothing of that number", "", "555", "", "", "", {}, ""},
      {"a number above the field's range", "", "99999", "", "", "", {}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TfrmFindAdr dlg(nullptr);
    dlg.cmbCad->setText(QString::fromUtf8(c.Cad));
    dlg.edtPop->setText(QString::fromUtf8(c.Pop));
    dlg.cmbUlice->setText(QString::fromUtf8(c.Street));
    dlg.edtOri->setText(QString::fromUtf8(c.Ori));
    dlg.edtPor->setText(QString::fromUtf8(c.Letter));
    dlg.sbtOKClick();
    EXPECT_EQ(dlg.LastWarning(), c.Warning);
    std::vector<std::int32_t> ids;
    for (const TAddressRec& r : dlg.Found()) ids.push_back(r.ID);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, c.Found);
    EXPECT_EQ(dlg.ModalResult(), c.Found.empty() ? mrNone : mrOk);
  }
}

TEST_F(AdrConnectMode, TheSearchDialogsListsWarnWithoutTheirLayersAndClearingKeepsTheChoices) {
  TfrmFindAdr dlg(nullptr);
  dlg.cmbCadButtonClick();
  EXPECT_EQ(dlg.LastWarning(), "Vrstva katastrů není k dispozici");
  // The street stand-in is not the register: its list is not there either.
  dlg.cmbUliceButtonClick();
  EXPECT_EQ(dlg.LastWarning(), "Vrstva uliční sítě není k dispozici");
  dlg.cmbCad->setText("A");
  dlg.edtPop->setText("1");
  dlg.edtSpc->setText("b");
  dlg.cmbUlice->setText("U");
  dlg.edtOri->setText("2");
  dlg.edtPor->setText("c");
  dlg.ClearCadBtnClick();
  EXPECT_TRUE(dlg.cmbCad->text().isEmpty() && dlg.edtPop->text().isEmpty() && dlg.edtSpc->text().isEmpty());
  EXPECT_EQ(dlg.cmbUlice->text().toStdString(), "U");
  dlg.ClearStrBtnClick();
  EXPECT_TRUE(dlg.cmbUlice->text().isEmpty() && dlg.edtOri->text().isEmpty() && dlg.edtPor->text().isEmpty());
  // The edits hold what the fields can: five digits, one letter, a suffix of four.
  dlg.edtOri->setText("1234567");
  dlg.edtPor->setText("ab");
  EXPECT_EQ(dlg.edtOri->text().size(), 5);
  EXPECT_EQ(dlg.edtPor->text().size(), 1);
}

TEST_F(AdrConnectMode, TheSearchDialogReopensWithTheLastSearch) {
  // The per-user store of the dialogs' placements and stored values.
  SetRegistryCfgStorage(MakeRef<TMemCfgStorage>());
  struct TReset {
    ~TReset() { SetRegistryCfgStorage(nullptr); }
  } reset;
  {
    TfrmFindAdr dlg(nullptr);
    dlg.cmbUlice->setText(QString::fromUtf8("Šum"));
    dlg.edtOri->setText("7");
    dlg.edtPor->setText("a");
    dlg.show();
    dlg.hide();
  }
  TfrmFindAdr again(nullptr);
  EXPECT_EQ(again.cmbUlice->text().toStdString(), "Šum");
  EXPECT_EQ(again.edtOri->text().toStdString(), "7");
  EXPECT_EQ(again.edtPor->text().toStdString(), "a");
  EXPECT_TRUE(again.cmbCad->text().isEmpty());
  again.sbtOKClick();
  ASSERT_EQ(again.Found().size(), 1u);
  EXPECT_EQ(again.Found().front().ID, 12);
}

TEST(AdrBrowser, TheNumberFieldsArePaintedInTheirColours) {
  // Red and blue in the platform's layout (red in the lowest byte), never a system colour.
  for (int f = 0; f < 15; ++f) {
    SCOPED_TRACE(f);
    const TColor want = f >= 10 && f <= 12 ? 0x0000FFu : f >= 13 ? 0xFF0000u : 0x000000u;
    EXPECT_EQ(TfrmBrAdr::FieldColor(f), want);
    EXPECT_NE(TfrmBrAdr::FieldColor(f) & 0xFF000000u, clSystemColor);
  }
}

// The command of the vector layer, as a test application that permits every action on its level
// offers it: the selected object is connected to the address a click picks; the record the layer
// writes carries the address number.
class TAdrVectorLayers : public placetest::TLayerMgrDouble {
public:
  Ref<ILayerComm> GetLayer(TLayerType Type) override {
    return Type == ltAdr ? Ref<ILayerComm>(Address) : placetest::TLayerMgrDouble::GetLayer(Type);
  }
  Ref<TLayerAdr> Address;
};

class TAdrVectorWindow : public TWindowDouble {
public:
  TAdrVectorWindow() { Pr->SetProjection(96, TMapCoordF{placetest::Y0 + 20, placetest::X0}, 377.952755905, 0); }
  Ref<IMapProjection> GetProjection() override { return Pr; }
  Ref<TMapProjection> Pr = MakeRef<TMapProjection>(800, 600);
};

// The application's database work with the address number the object brought.
class TAdrApp : public placetest::TPlaceApp {
public:
  using TPlaceApp::TPlaceApp;
  bool DbAdmin(TDBAction Action, Ref<IGrfObject>& Obj, std::string& LogText) override {
    Records.push_back(std::to_string(Action) + " " + std::to_string(Obj->Number()) + " AddressId=" +
                      Obj->GetAppData("AddressId"));
    return TPlaceApp::DbAdmin(Action, Obj, LogText);
  }
  std::vector<std::string> Records;
};

class AdrConnectThroughVectorLayer : public placetest::LayerPlace {
protected:
  void SetUp() override {
    LayerPlace::SetUp();
    Mgr->SessionAddAlias("applic", "eng");
    TAddressRec r = Address(9, 0, 0, 610003, "Žabovřesky", 7, "Šumavská", 44, 3);
    r.Coord = TMapCoordI{static_cast<std::uint32_t>((placetest::Y0 + 12) * 1000),
                         static_cast<std::uint32_t>((placetest::X0 + 8) * 1000)};
    std::string error;
    ASSERT_TRUE(WriteAdrTables(Session, "DATA", {r}, error)) << error;
    auto mgr = MakeRef<TAdrVectorLayers>();
    mgr->Layer = Layer;
    Layers = mgr;
    Reg->LayerMgr = mgr;
    mgr->Address = TLayerAdr::CreateWithCfg();
    mgr->Address->SetDatabaseName("DATA");
    mgr->Address->Activate();
    // The test registry is not the program's, whose dispatcher the activation registers the mode
    // with: the mode is registered here.
    RegisterAdrConnectMode(*Reg->Dispatcher);
    Reg->Gui->Windows.Win = Window;
    Adr = MakeRef<TAdrApp>(Layer->NewAppEnv());
    Adr->Levels = App->Levels;
    App = Adr;
    Layer->SetApp(App);
  }
  void TearDown() override {
    Reg->Dispatcher->ModesDeactivate(~TOperatingModeTypes{0});
    if (Layers && Layers->Address) Layers->Address->Deactivate();
    Layers = nullptr;
    LayerPlace::TearDown();
  }
  Ref<TAdrVectorLayers> Layers;
  Ref<TAdrApp> Adr;
  Ref<TAdrVectorWindow> Window = MakeRef<TAdrVectorWindow>();
};

TEST_F(AdrConnectThroughVectorLayer, TheChosenAddressIsStoredWithTheObject) {
  Select({1});
  Layer->AdrConnect();
  auto* mode = dynamic_cast<TOMAdrConnect*>(Reg->Dispatcher->GetRunningMode(omAdrConnect).get());
  ASSERT_TRUE(mode) << "the command runs the address connect mode";
  EXPECT_EQ(mode->AddressId(), 0);
  const TMapCoordF point{placetest::Y0 + 12, placetest::X0 + 8};
  Reg->Dispatcher->PointingDeviceMove(Window.get(), point, 0);
  Reg->Dispatcher->PointingDeviceDown(Window.get(), point, mbLeft, 0);
  Reg->Dispatcher->PointingDeviceUp(Window.get(), point, mbLeft, 0);
  Reg->Dispatcher->PointingDeviceClick(Window.get(), point, mbLeft, 0);
  EXPECT_EQ(mode->AddressId(), 9);
  ASSERT_TRUE(Reg->Dispatcher->CanAccept());
  Reg->Dispatcher->Accept();
  EXPECT_FALSE(Reg->Dispatcher->GetRunningMode(omAdrConnect));
  EXPECT_EQ(Adr->Records, (std::vector<std::string>{std::to_string(dbaAdrConnect) + " 1 AddressId=9"}));
  EXPECT_TRUE(Unlocked(1));
}

}  // namespace
}  // namespace korvi
