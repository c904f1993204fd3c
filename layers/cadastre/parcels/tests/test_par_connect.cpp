// The linking of the parcel drawing with the register over the exchange fixture's parcels: the
// objects are found by their register id or by their number and numbering kind, a number already
// linked in the run is not linked twice, the simplified evidence is never linked by number, and
// "GRF-INFO" holds the drawing's time only after a complete run.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>
#include <map>

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/cadastre/parcels/A_LayerPar.h"
#include "layers/cadastre/parcels/A_ParConnect.h"
#include "layers/cadastre/parcels/Br_ParLst.h"
#include "layers/cadastre/register/Br_Iskn.h"
#include "layers/cadastre/parcels/S_LayerPar.h"
#include "layers/cadastre/parcels/tests/ParFixtureKit.h"
#include "layers/cadastre/register/R_IsknRead.h"
#include "objects/T_ObjArea.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {
namespace {

using namespace partest;

constexpr TDateTime DrawingTime = 46000.25;

class ParConnect : public ParFixture {
protected:
  void SetUp() override {
    ParFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    SetSilentMode(true);
    std::vector<TParFixtureParcel> reg = Parcels;
    // A parcel of the simplified evidence with a number that a drawing object carries.
    TParFixtureParcel pze = Parcels.front();
    pze.Id = "4010";
    pze.EntNumber = 4010;
    pze.PlotID.PlotNumber.Make(110, 0, 0);
    reg.push_back(pze);
    std::string error;
    ASSERT_TRUE(WriteRegisterParcels(Session, "DATA", reg, {TParFixtureArea{600001, "Zelená Hora"}}, error)) << error;
    SetRegister("4010", "PAR_TYPE", TjivValue(std::string("PZE")));
    Mgr->SessionAddAlias("applic", "eng");
    Layer = TLayerPar::CreateWithCfg();
    Layer->SetDatabaseName("DATA");
    Layer->Activate();
    ASSERT_TRUE(Layer->ExistsIsknPar());
  }
  void TearDown() override {
    ClosePar();
    if (Layer) Layer->Deactivate();
    Layer = nullptr;
    ParFixture::TearDown();
  }
  // The register's parcels; the table lives while its file is held.
  Ref<IjivTable> Par() {
    TJivError e;
    ParFile = TIsknParFile::Open("DATA", e, TIsknStoredProc{}, "PAR", TjivTableOpenOptions{ooTestType});
    EXPECT_TRUE(ParFile) << e.ToString();
    return ParFile ? QueryInterface<IjivTable>(ParFile->FetchDataSource()) : nullptr;
  }
  void ClosePar() {
    if (ParFile) ParFile->Close();
    ParFile = nullptr;
  }
  void SetRegister(const char* Id, const char* Field, const TjivValue& Value) {
    const Ref<IjivTable> t = Par();
    ASSERT_TRUE(t);
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
    t->SetActiveIndex("ID");
    const bool found = t->RecordFindF({TjivValue(std::string(Id))}, rec.data(), false);
    if (!found) {
      ClosePar();
      FAIL() << Id;
    }
    t->SetValue(rec.data(), Field, Value);
    EXPECT_TRUE(t->RecordModify(rec.data(), false));
    t->RecordNull(rec.data());
    ClosePar();
  }
  std::map<std::string, std::int64_t> Links() {
    std::map<std::string, std::int64_t> out;
    const Ref<IjivTable> t = Par();
    if (!t) return out;
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
    t->First();
    while (t->RecordRead(rec.data(), false)) {
      out[t->GetValueAsString(rec.data(), "ID")] = t->GetValue(rec.data(), "ID_ENT").AsInteger();
      t->RecordNull(rec.data());
      if (!t->Next()) break;
    }
    ClosePar();
    return out;
  }
  TDateTime Stamp() {
    const Ref<IjivTable> t = Par();
    TDateTime time = 0;
    ReadGrfInfo(t, time);
    ClosePar();
    return time;
  }
  // Rewrites the application data of a drawing object (an empty value removes nothing the link
  // reads: it reads empty as missing); a number not in the drawing gets a copy of the first area.
  void SetObject(std::int32_t Number, std::initializer_list<std::pair<const char*, const char*>> Data) {
    Ref<IGrfObject> o = Layer->GetPlotObject(Number);
    const bool copy = !o;
    if (copy) {
      o = Layer->GetPlotObject(Parcels.front().EntNumber);
      ASSERT_TRUE(o);
      o->SetIdt(TGrfIdt::Make(3, 3, 0, Number));
    }
    for (const auto& [name, value] : Data) o->SetAppData(name, value);
    const Ref<IGrfFile> f = Layer->GetParObjFile();
    ASSERT_TRUE(copy ? f->ObjectInsert(o, true) : f->ObjectReplace(o, true)) << Number;
  }
  // The fixture's objects turned into the cases of the link.
  void MakeCases() {
    SetObject(4002, {{"ISKN_ID", "9999"}});  // an id the register does not know: by number
    SetObject(4003, {{"ISKN_ID", ""}, {"KindNumber", "1"}});  // a land parcel asked as building first
    SetObject(4004, {{"ISKN_ID", ""}, {"KindNumber", "5"}});  // 5, then 2
    SetObject(4005, {{"ISKN_ID", ""}, {"KindNumber", "1"}});  // a building parcel
    SetObject(4006, {{"ISKN_ID", ""}, {"Tribe", "0"}, {"Sap", "0"}, {"Part", "0"}});  // no number
    // The number of 4003 once more: the run linked it already.
    SetObject(4007, {{"ISKN_ID", ""}, {"Tribe", "103"}, {"Sap", "0"}, {"Part", "0"}, {"KindNumber", "2"}});
    // The number of the simplified evidence's parcel.
    SetObject(4008, {{"ISKN_ID", ""}, {"Tribe", "110"}, {"Sap", "0"}, {"Part", "0"}});
  }
  // Runs Open, and once its modal window shows, What on it; the window is then closed.
  void WhileShown(const std::function<void()>& Open, const std::function<void(QWidget*)>& What) {
    bool seen = false;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w) return;
      timer.stop();
      seen = true;
      What(w);
      if (QWidget* still = QApplication::activeModalWidget()) still->close();
    });
    timer.start();
    Open();
    EXPECT_TRUE(seen) << "the window did not show";
  }
  // The labels' register ids of the parcel list.
  std::map<std::string, std::string> LabelIds() {
    std::map<std::string, std::string> out;
    TJivError e;
    const Ref<IPARFile> lst = TParFile::Open("DATA", ParLstTable, TjivTableOpenOptions{ooTestType}, e);
    if (!lst) return out;
    lst->First();
    tPlotRec r;
    while (lst->RecordRead(r)) {
      out[r.PlotID.PlotNumber.ToString()] = r.ISKN_ID;
      if (!lst->FetchDataSource()->Next()) break;
    }
    lst->Close();
    return out;
  }
  void SetLabelId(const char* Number, const char* Id) {
    TJivError e;
    const Ref<IPARFile> lst = TParFile::Open("DATA", ParLstTable, TjivTableOpenOptions{ooTestType}, e);
    ASSERT_TRUE(lst);
    const auto p = std::find_if(Parcels.begin(), Parcels.end(),
                                [&](const TParFixtureParcel& P) { return P.PlotID.PlotNumber.ToString() == Number; });
    ASSERT_NE(p, Parcels.end());
    tPlotRec r;
    ASSERT_TRUE(lst->RecordRead(p->PlotID, r));
    r.ISKN_ID = Id;
    EXPECT_TRUE(lst->RecordWrite(r));
    lst->Close();
  }
  Ref<TLayerPar> Layer;
  Ref<IIsknParFile> ParFile;
};

TEST(ParConnectKeyTest, HoldsTheAreaSixteenDigitsOfNumberAndTheKind) {
  tPlotID p;
  p.CadNumber = 600001;
  p.PlotNumber.Make(102, 2, 1);
  EXPECT_EQ(ParConnectKey(p, 2), "600001" "00000102" "00002" "001" "2");
  p.PlotNumber.Make(4294967295u, 65535, 255);
  EXPECT_EQ(ParConnectKey(p, 0), "600001" "4294967295" "65535" "255" "0");
}

TEST(ParConnectValidity, TheStoredTimeAgainstTheDrawings) {
  struct TCase {
    TDateTime Stored, Drawing;
    bool SameDay, Valid;
  } const cases[] = {
      {0, 46000.5, false, true},                   // never linked by a run
      {46000.5, 0, false, true},                   // no drawing table
      {46000.5, 46000.5, false, true},
      {46000.5, 46000.75, false, false},           // the drawing changed since
      {46000.5, 46000.75, true, true},             // the same day, for the parcel list
      {46000.5, 46001.25, true, false},
      {GrfInfoNotCurrent, 0, false, false},        // an interrupted run, with or without a drawing
      {GrfInfoNotCurrent, 46000.5, true, false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(GrfLinksValid(c.Stored, c.Drawing, c.SameDay), c.Valid) << c.Stored << " " << c.Drawing << " " << c.SameDay;
}

TEST_F(ParConnect, LinksByIdAndByNumberOnceEachAndStampsTheDrawingsTime) {
  MakeCases();
  TParConnect run;
  const TParConnectResult r = run.Run(*Layer, pmNone, [] { return DrawingTime; });
  EXPECT_EQ(r.Stage, TParConnectResult::csRead) << r.Error;
  EXPECT_EQ(r.Read, lrOK);
  EXPECT_EQ(r.Red, 8u);
  EXPECT_EQ(r.Rep, 5u);
  EXPECT_EQ(r.Failed, 0u);
  EXPECT_TRUE(r.Stamped);
  const std::map<std::string, std::int64_t> expected{
      {"4001", 4001},  // by its id
      {"4002", 4002},  // by number, kind 2
      {"4003", 4003},  // kind 1 missed, kind 2 found; the later object 4007 of that number is not linked
      {"4004", 4004},  // kind 5 missed, kind 2 found
      {"4005", 4005},  // kind 1
      {"4006", 0},     // its object has no number: the link written by the import is cleared
      {"4010", 0},     // simplified evidence
  };
  EXPECT_EQ(Links(), expected);
  EXPECT_EQ(Stamp(), DrawingTime);
  // A second run over the same drawing gives the same links.
  const TParConnectResult again = run.Run(*Layer, pmNone, [] { return DrawingTime; });
  EXPECT_EQ(again.Rep, 5u);
  EXPECT_EQ(Links(), expected);
}

TEST_F(ParConnect, AnInterruptedRunIsNotCurrentAndKeepsWhatItLinked) {
  TParConnect run;
  ASSERT_TRUE(run.Run(*Layer, pmNone, [] { return DrawingTime; }).Stamped);
  ASSERT_TRUE(GrfLinksValid(Stamp(), DrawingTime, false));
  run.AfterObject = [](std::uint32_t Red) {
    if (Red == 2) ProgressInterrupt();
  };
  const TParConnectResult r = run.Run(*Layer, pmNone, [] { return DrawingTime; });
  EXPECT_EQ(r.Read, lrAbort);
  EXPECT_EQ(r.Red, 2u);
  EXPECT_EQ(r.Rep, 2u);
  EXPECT_FALSE(r.Stamped);
  // The time of the earlier complete run does not survive: these links are not current.
  EXPECT_EQ(Stamp(), GrfInfoNotCurrent);
  EXPECT_FALSE(GrfLinksValid(Stamp(), DrawingTime, true));
  const std::map<std::string, std::int64_t> links = Links();
  EXPECT_EQ(links.at("4001"), 4001);
  EXPECT_EQ(links.at("4002"), 4002);
  EXPECT_EQ(links.at("4003"), 0);
  // A complete run afterwards makes them current again.
  run.AfterObject = nullptr;
  EXPECT_TRUE(run.Run(*Layer, pmNone, [] { return DrawingTime; }).Stamped);
  EXPECT_EQ(Stamp(), DrawingTime);
}

TEST_F(ParConnect, WithoutTheRegistersParcelsNothingIsDone) {
  ASSERT_TRUE(Mgr->TableDelete("eng", "DATA", "PAR"));
  TParConnect run;
  const TParConnectResult r = run.Run(*Layer, pmNone, [] { return DrawingTime; });
  EXPECT_EQ(r.Stage, TParConnectResult::csOpen);
  EXPECT_FALSE(r.Error.empty());
  EXPECT_EQ(r.Red, 0u);
  EXPECT_FALSE(r.Stamped);
}

// "Vyhledání zvýrazněné parcely v mapě" of the register's parcels: offered on a linked row only
// while the links carry the drawing's present time.
TEST_F(ParConnect, TheRegisterListShowsALinkedParcelOnlyWhileTheLinksAreCurrent) {
  TIsknBrowserHooks& hooks = IsknBrowserHooks();
  const TIsknBrowserHooks saved = hooks;
  std::uint32_t shown = 0;
  hooks.LocalizePlot = [&](std::uint32_t IdEnt) { shown = IdEnt; };
  TDateTime drawing = DrawingTime;
  hooks.PlotPileTime = [&] { return drawing; };
  const auto offered = [&] {
    bool enabled = false;
    WhileShown([] { BrowserIsknPlot(); }, [&](QWidget* W) {
      auto* dlg = dynamic_cast<TfrmBrIsknPar*>(W);
      ASSERT_TRUE(dlg);
      ASSERT_TRUE(dlg->Grid()->IsSelected());
      EXPECT_TRUE(dlg->sbtViewOne->isVisible());
      enabled = dlg->sbtViewOne->isEnabled();
      if (enabled) dlg->sbtViewOneClick();
    });
    return enabled;
  };
  TParConnect run;
  ASSERT_TRUE(run.Run(*Layer, pmNone, [] { return DrawingTime; }).Stamped);
  EXPECT_TRUE(offered());
  EXPECT_NE(shown, 0u);
  // The drawing changed since the linking.
  shown = 0;
  drawing = DrawingTime + 2;
  EXPECT_FALSE(offered());
  EXPECT_EQ(shown, 0u);
  drawing = DrawingTime;
  run.AfterObject = [](std::uint32_t) { ProgressInterrupt(); };
  EXPECT_EQ(run.Run(*Layer, pmNone, [] { return DrawingTime; }).Read, lrAbort);
  EXPECT_FALSE(offered());
  hooks = saved;
}

// The relinking of the parcel list: every label of a land parcel gets its register id; a label
// whose number the register has only as a building parcel keeps what it had.
TEST_F(ParConnect, TheParcelListIsRelinkedToTheRegistersLandParcels) {
  SetLabelId("101", "");
  SetLabelId("102/2", "X");
  SetLabelId("105", "");
  const TParLstRelink r = RelinkPlotList("DATA", pmNone);
  ASSERT_TRUE(r.Opened) << r.Error;
  EXPECT_EQ(r.Read, Parcels.size());
  EXPECT_EQ(r.Linked, 2u);
  EXPECT_EQ(r.Failed, 0u);
  const std::map<std::string, std::string> ids = LabelIds();
  EXPECT_EQ(ids.at("101"), "4001");
  EXPECT_EQ(ids.at("102/2"), "4002");
  EXPECT_EQ(ids.at("103"), "4003");
  EXPECT_EQ(ids.at("105"), "");
  // Without the register nothing is read.
  ClosePar();
  ASSERT_TRUE(Mgr->TableDelete("eng", "DATA", "PAR"));
  EXPECT_FALSE(RelinkPlotList("DATA", pmNone).Opened);
}

// The graphic parcels' list: its rows are the parcel list's with the areas' names; the relinking
// from its toolbar needs its right, and a chosen row gives the parcel's label.
TEST_F(ParConnect, TheGraphicParcelsListChoosesALabelAndRelinks) {
  SetLabelId("103", "");
  SysAdmin->RightsMgr->AllowAll = false;
  Ref<IGrfObject> obj;
  WhileShown([&] { EXPECT_FALSE(ParListBrowser(*Layer, obj)); }, [&](QWidget* W) {
    auto* dlg = dynamic_cast<TfrmBrPar*>(W);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->windowTitle().toStdString(), "Parcely");
    EXPECT_EQ(dlg->Grid()->DataSource()->GetRecordCount(), static_cast<int>(Parcels.size()));
    EXPECT_FALSE(dlg->sbtAktIskn->isEnabled());
  });
  EXPECT_FALSE(obj);
  SysAdmin->RightsMgr->Granted[IsknAktIsknRight] = true;
  WhileShown([&] { EXPECT_TRUE(ParListBrowser(*Layer, obj)); }, [&](QWidget* W) {
    auto* dlg = dynamic_cast<TfrmBrPar*>(W);
    ASSERT_TRUE(dlg);
    ASSERT_TRUE(dlg->sbtAktIskn->isEnabled());
    dlg->sbtAktIsknClick();
    EXPECT_TRUE(dlg->Relinked());
    ASSERT_TRUE(dlg->Grid()->IsSelected());
    dlg->OkBtnClick();
  });
  ASSERT_TRUE(obj);
  EXPECT_EQ(obj->Kind(), 4);  // the parcel number's label
  EXPECT_FALSE(obj->GetAppData("Tribe").empty());
  EXPECT_EQ(LabelIds().at("103"), "4003");
  // The browse table copied the old ids: it is built anew at the next opening.
  EXPECT_FALSE(Mgr->TableExists("eng", "DATA", ParBrwTable));
}

// Whether a point lies inside a parcel's rings (even-odd).
bool Inside(const TLines& Rings, const TMapCoordF& P) {
  bool in = false;
  for (const TDynCoordFArray& r : Rings)
    for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++)
      if ((r[i].X > P.X) != (r[j].X > P.X) &&
          P.Y < (r[j].Y - r[i].Y) * (P.X - r[i].X) / (r[j].X - r[i].X) + r[i].Y)
        in = !in;
  return in;
}

// The definition points: the list is emptied and refilled with a label inside every parcel area
// that has a number and a register id (a building parcel's by its kind), the others skipped; the
// browse table goes, and the layer reads the new list.
TEST_F(ParConnect, TheDefinitionPointsRefillTheParcelListInsideTheAreas) {
  ASSERT_TRUE(Layer->BrowserTable());
  SetObject(4006, {{"CadNumber", "0"}, {"Tribe", "0"}, {"Sap", "0"}, {"Part", "0"}});  // no number
  SetObject(4009, {{"Tribe", "999"}, {"Sap", "0"}, {"Part", "0"}});  // a number the register lacks
  const TParDefPointsResult r = FindDefPoints(*Layer, pmNone);
  ASSERT_EQ(r.Stage, TParDefPointsResult::dsRead) << r.Error;
  EXPECT_EQ(r.Read, lrOK);
  EXPECT_EQ(r.Written, 5u);
  EXPECT_EQ(r.Skipped, 2u);
  EXPECT_EQ(r.Failed, 0u);
  const std::map<std::string, std::string> ids = LabelIds();
  const std::map<std::string, std::string> expected{
      {"101", "4001"}, {"102/2", "4002"}, {"103", "4003"}, {"104", "4004"}, {"105", "4005"}};
  EXPECT_EQ(ids, expected);
  for (const TParFixtureParcel& p : Parcels) {
    if (p.Id == "4006") continue;
    const tPlotRec label = Layer->GetData(p.PlotID);
    ASSERT_EQ(label.ISKN_ID, p.Id);
    const TMapCoordF at{label.Point.Y / 1000.0, label.Point.X / 1000.0};
    EXPECT_TRUE(Inside(p.Rings, at)) << p.Id << " at " << at.Y << " " << at.X;
  }
  EXPECT_FALSE(Mgr->TableExists("eng", "DATA", ParBrwTable));
}

// "Hranice parcel ...": the chosen register parcel's area is shown while the links are current; a
// link left by an interrupted run is not followed.
TEST_F(ParConnect, TheBoundaryOfAChosenParcelFollowsOnlyCurrentLinks) {
  auto& hook = ParLocalizeHook();
  const auto saved = hook;
  int shown = 0;
  hook = [&](const Ref<IGrfObject>&) { ++shown; };
  TDateTime drawing = DrawingTime;
  IsknBrowserHooks().PlotPileTime = [&] { return drawing; };
  const auto choose = [&] {
    WhileShown([&] { FindPlot(*Layer); }, [&](QWidget* W) {
      auto* dlg = dynamic_cast<TfrmBrIsknPar*>(W);
      ASSERT_TRUE(dlg);
      EXPECT_EQ(dlg->windowTitle().toStdString(), "Vyhledat hranice parcel");
      ASSERT_TRUE(dlg->Grid()->IsSelected());
      dlg->OkBtnClick();
    });
  };
  TParConnect run;
  ASSERT_TRUE(run.Run(*Layer, pmNone, [] { return DrawingTime; }).Stamped);
  choose();
  EXPECT_EQ(shown, 1);
  run.AfterObject = [](std::uint32_t) { ProgressInterrupt(); };
  ASSERT_EQ(run.Run(*Layer, pmNone, [] { return DrawingTime; }).Read, lrAbort);
  choose();
  EXPECT_EQ(shown, 1);
  hook = saved;
  IsknBrowserHooks().PlotPileTime = nullptr;
}

class TRightsSeen : public virtual IRightsReg, public virtual TInterfacedObject {
public:
  std::map<std::string, TSystemGroup> Rights;
  void RegisterRight(const std::string& Key, const std::string&, TSystemGroup Group) override { Rights[Key] = Group; }
};

class ParActionRights : public tablestest::TablesFixture {};

// The linking, the definition points and the relinking of the labels write: they default to
// users, not guests; with the register's module off they are neither registered nor shown.
TEST_F(ParActionRights, TheRightsThatWriteDefaultToUsersAndFollowTheRegistersModule) {
  TLayerPlotActions actions(nullptr, nullptr);
  auto seen = MakeRef<TRightsSeen>();
  actions.RegisterRights(seen);
  for (const char* key : {"Tools\\Par\\Area", "Tools\\Par\\DefPoint", "Tools\\Par\\AktIskn",
                          "Localization\\Par\\Plot", "Localization\\Par\\Point"}) {
    ASSERT_TRUE(seen->Rights.count(key)) << key;
    EXPECT_EQ(seen->Rights.at(key), sgUsers) << key;
  }
  SysAdmin->RightsMgr->AllowAll = false;
  SysAdmin->RightsMgr->Granted[ParAreaRight] = true;
  actions.RefreshRights(SysAdmin->RightsMgr);
  EXPECT_TRUE(actions.A_ConnectInfoGr->isVisible());
  EXPECT_FALSE(actions.A_FindingDefPoint->isVisible());
  EXPECT_FALSE(actions.A_ParFindPlot->isVisible());

  Asc->DisabledModules[IsknModule] = true;
  auto without = MakeRef<TRightsSeen>();
  actions.RegisterRights(without);
  for (const char* key : {"Tools\\Par\\Area", "Tools\\Par\\DefPoint", "Tools\\Par\\AktIskn",
                          "Localization\\Par\\Plot"})
    EXPECT_FALSE(without->Rights.count(key)) << key;
  EXPECT_TRUE(without->Rights.count("Localization\\Par\\Point"));
  actions.RefreshRights(SysAdmin->RightsMgr);
  EXPECT_FALSE(actions.A_ConnectInfoGr->isVisible());
}

}  // namespace
}  // namespace korvi
