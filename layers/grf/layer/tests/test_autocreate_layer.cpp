// Automatic creation along a chainage by the vector layer on the embedded engine, with the real
// dispatcher, line editing mode and change archive: the guide line comes from the single work
// object into the line mode, its acceptance opens the rules (a double of the dialog) and the
// generation writes every object at its hand-computed place as one archive step that undo takes
// back, inside one application action; the application's checks see the chainage and the street
// of the guide line, which never reach the file; refused data, another document and an empty
// chainage write nothing.
#include "layers/grf/layer/tests/LayerPlaceKit.h"

#include <cmath>
#include <set>

#include "modes/edit/I_OMEdit.h"
#include "modes/edit/T_AutoCreate.h"
#include "objects/T_ObjArea.h"
#include "layers/grf/layer/S_LayerGRFNetwork.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"

namespace korvi::placetest {
namespace {

// The application: records what its check sees of the carriers and refuses the objects of one
// station.
class TAutoApp : public TPlaceApp {
public:
  using TPlaceApp::TPlaceApp;
  bool AcceptChanges(TDBAction Action, const Ref<IGrfObject>& Obj, std::string& LogText) override {
    Seen.push_back(std::to_string(Obj->Kind()) + " " + Obj->GetAppData("Stat1") + "-" + Obj->GetAppData("Stat2") +
                   " w" + Obj->GetAppData("Width") + " d" + Obj->GetAppData("Dist") + " u" +
                   Obj->GetAppData("StreetNumber"));
    if (Action == dbaAutoCreate && Obj->GetAppData("Stat1") == RefuseStation) {
      LogText = "staničení " + RefuseStation + " nelze";
      return false;
    }
    return true;
  }
  std::vector<std::string> Seen;
  std::string RefuseStation = "-";
};

class LayerAutoCreate : public LayerPlace {
protected:
  void SetUp() override {
    LayerPlace::SetUp();
    Auto = MakeRef<TAutoApp>(Layer->NewAppEnv());
    App = Auto;
    Layer->SetApp(Auto);
  }
  // The guide line: 30 m along +Y, then 40 m along +X (70 m), chainage 100 to 200.
  TDynCoordFArray Axis() const {
    return {{Y0 + 100, X0 + 100}, {Y0 + 130, X0 + 100}, {Y0 + 130, X0 + 140}};
  }
  Ref<IXmlDocument> Rules(const TDynCoordFArray& Line) {
    TAutoCreateData d;
    d.Line = Line;
    d.StatStart = 100;
    d.StatStop = 200;
    d.Stat = {100, 120, 150, 200};
    d.Rule = {{1, 1, plBoth, 2, 0}, {1, 3, plRight, 1, 4}};
    d.Sign = {{0, 0, stStart}, {0, 1, stStart}, {0, 2, stStart}, {1, 0, stStart}, {1, 2, stStop}};
    TAutoCreateLevels levels;
    return d.ResultDocument(levels);
  }
  std::vector<Ref<IGrfObject>> StoredOfKind(int Kind) {
    std::vector<Ref<IGrfObject>> out;
    for (auto& o : Stored())
      if (o->Kind() == Kind) out.push_back(o);
    return out;
  }
  std::set<std::pair<long, long>> PointPlaces() {
    std::set<std::pair<long, long>> out;
    for (auto& o : StoredOfKind(1)) {
      const TMapCoordF p = o->Origin();
      out.insert({std::lround((p.Y - Y0) * 1000), std::lround((p.X - X0) * 1000)});
    }
    return out;
  }
  Ref<TAutoApp> Auto;
};

TEST_F(LayerAutoCreate, TheRulesAreGeneratedAtTheirPlacesAsOneArchiveStepThatUndoTakesBack) {
  Ref<IXmlDocument> rules = Rules(Axis());
  rules->DocumentElement()->WriteStr("AppParam", "")->WriteStr("StreetNumber", "17");
  Layer->AutoGenerate(Axis(), rules);
  EXPECT_TRUE(Lines.empty()) << Lines[0];
  // Stations 100, 120 and 150 lie 0, 14 and 35 m along the line; the points stand 2 m on both
  // sides (in thousandths of a metre from the fixture's origin).
  const std::set<std::pair<long, long>> expected = {{100000, 98000},  {100000, 102000}, {114000, 98000},
                                                    {114000, 102000}, {132000, 105000}, {128000, 105000}};
  EXPECT_EQ(PointPlaces(), expected);
  for (auto& o : StoredOfKind(1)) {
    // Each point is turned towards the line: along +X or -X on the first leg, along -Y or +Y on
    // the second.
    const TMapCoordF p = o->Origin();
    const float rot = QueryInterface<IGrfPoint>(o)->Rotation();
    const double expectRot = p.X - X0 < 99 ? 0 : p.X - X0 < 103 ? M_PI : p.Y - Y0 > 130 ? 1.5 * M_PI : 0.5 * M_PI;
    EXPECT_NEAR(std::fmod(rot + 2 * M_PI, 2 * M_PI), expectRot, 1e-5);
    EXPECT_TRUE(o->GetAppData("Stat1").empty());
    EXPECT_TRUE(o->GetAppData("StreetNumber").empty());
  }
  // The strip from 1 to 5 m on the outer side of the corner, beside the line from station 100 to
  // 150: 30 m of the first leg and 5 m of the second.
  const auto areas = StoredOfKind(3);
  ASSERT_EQ(areas.size(), 1u);
  const TDynCoordFArray ring = QueryInterface<IGrfArea>(areas[0])->GetElementCoords(0);
  double area2 = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const TMapCoordF& a = ring[(i + ring.size() - 1) % ring.size()];
    area2 += (a.Y - Y0) * (ring[i].X - X0) - (ring[i].Y - Y0) * (a.X - X0);
  }
  // Along the first leg 35 m by 4 m, along the second 4 m by 10 m, sharing the corner's 4 by 4 m.
  EXPECT_NEAR(std::abs(area2) / 2, 164, 1e-6);
  // The application saw the chainage, the rule's measures and the street of the guide line.
  ASSERT_EQ(Auto->Seen.size(), 7u);
  EXPECT_EQ(Auto->Seen[0], "1 100-100 w0 d2 u17");
  EXPECT_EQ(Auto->Seen[5], "1 150-150 w0 d2 u17");
  EXPECT_EQ(Auto->Seen[6], "3 100-150 w4 d1 u17");
  ASSERT_EQ(App->Log.size(), 9u);
  EXPECT_EQ(App->Log.front(), "begin 2");
  EXPECT_EQ(App->Log.back(), "end 2");
  ASSERT_TRUE(Archive_->CanUndo());
  EXPECT_EQ(Archive_->UndoCaption(), "automatická tvorba objektů");
  ASSERT_TRUE(Archive_->Undo()) << Archive_->LastError();
  EXPECT_TRUE(StoredOfKind(1).empty());
  EXPECT_TRUE(StoredOfKind(3).empty());
  EXPECT_EQ(StoredOfKind(2).size(), 3u);
  EXPECT_FALSE(Archive_->CanUndo());
}

TEST_F(LayerAutoCreate, ARefusedObjectIsAProgressLineAndTheOthersAreWritten) {
  Auto->RefuseStation = "120";
  Layer->AutoGenerate(Axis(), Rules(Axis()));
  EXPECT_EQ(Lines, (std::vector<std::string>{"W: staničení 120 nelze", "W: staničení 120 nelze"}));
  EXPECT_EQ(StoredOfKind(1).size(), 4u);
  EXPECT_EQ(StoredOfKind(3).size(), 1u);
  EXPECT_EQ(App->Log.front(), "begin 2");
  EXPECT_EQ(App->Log.back(), "end 2");
}

TEST_F(LayerAutoCreate, DataThatCannotBeGeneratedWriteNothing) {
  struct Case {
    const char* Name;
    std::string Text;
    std::vector<std::string> Lines;
    bool Bracketed;
  };
  const Case cases[] = {
      {"a kind outside 1 to 3",
       "<?xml version=\"1.0\"?><AutoCreate><Rule><Level>1</Level><Kind>4</Kind></Rule><Stat>0</Stat>"
       "<Sign/></AutoCreate>",
       {"box: Chybná data šablony nastavení automatické tvorby: předpis č. 1: druh 4 mimo rozsah 1 až 3"},
       false},
      {"a mark of a missing station",
       "<?xml version=\"1.0\"?><AutoCreate><Rule><Level>1</Level></Rule><Stat>0</Stat><Sign><StatIndex>5</StatIndex>"
       "</Sign></AutoCreate>",
       {"box: Chybná data šablony nastavení automatické tvorby: značka č. 1: staničení 5 mimo počet staničení 1"},
       false},
      {"another document", "<?xml version=\"1.0\"?><Filter><Rule/></Filter>", {}, false},
      {"an empty chainage",
       "<?xml version=\"1.0\"?><AutoCreate><Rule><Level>1</Level></Rule><StatStart>50</StatStart><StatStop>50"
       "</StatStop><Stat>50</Stat><Sign/></AutoCreate>",
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Lines.clear();
    App->Log.clear();
    Layer->AutoGenerate(Axis(), AutoCreateDocumentFromText(c.Text));
    EXPECT_EQ(Lines, c.Lines);
    EXPECT_TRUE(StoredOfKind(1).empty());
    EXPECT_EQ(App->Log, c.Bracketed ? (std::vector<std::string>{"begin 2", "end 2"}) : std::vector<std::string>{});
  }
  EXPECT_FALSE(Archive_->CanUndo());
}

TEST_F(LayerAutoCreate, TheWorkObjectBecomesTheGuideLineAndItsAcceptanceGenerates) {
  // Line 1 runs from (10, 0) to (15, 5) beside the fixture's origin.
  std::vector<TDynCoordFArray> axes;
  Layer->AutoCreateDialog = [&](const TDynCoordFArray& Line) {
    axes.push_back(Line);
    TAutoCreateData d;
    d.Line = Line;
    d.ResetStations();
    d.Rule = {{1, 1, plCenter, 0, 0}};
    d.ToggleSign(0, 1, false);
    TAutoCreateLevels levels;
    return d.ResultDocument(levels);
  };
  Layer->AutoCreation();
  Ref<IOMEdit> edit = QueryInterface<IOMEdit>(Reg->Dispatcher->GetRunningMode(omEditLine));
  ASSERT_TRUE(edit);
  EXPECT_EQ(Reg->Dispatcher->GetRunningMode(omEditLine)->GetAction(), dbaAutoCreate);
  Ref<IGrfLine> line = QueryInterface<IGrfLine>(edit->FetchGrfObject());
  ASSERT_TRUE(line);
  ASSERT_EQ(line->ElementCount(), 1);
  EXPECT_EQ(line->GetElementCoords(0), (TDynCoordFArray{{Y0 + 10, X0}, {Y0 + 15, X0 + 5}}));
  Reg->Dispatcher->Accept();
  ASSERT_EQ(axes.size(), 1u);
  EXPECT_EQ(axes[0], (TDynCoordFArray{{Y0 + 10, X0}, {Y0 + 15, X0 + 5}}));
  EXPECT_EQ(PointPlaces(), (std::set<std::pair<long, long>>{{15000, 5000}}));
  // The guide line itself is not stored.
  EXPECT_EQ(StoredOfKind(2).size(), 3u);
  EXPECT_EQ(Archive_->UndoCaption(), "automatická tvorba objektů");

  // Cancelled, the edit opens no dialog and writes nothing.
  Layer->AutoCreation();
  ASSERT_TRUE(Reg->Dispatcher->GetRunningMode(omEditLine));
  EXPECT_TRUE(Reg->Dispatcher->ModeDeactivate(omEditLine));
  EXPECT_EQ(axes.size(), 1u);
  EXPECT_EQ(StoredOfKind(1).size(), 1u);
}

TEST_F(LayerAutoCreate, ARefusedActionStartsNoMode) {
  App->PrepareRefusal = "automatickou tvorbu nelze";
  Layer->AutoCreation();
  EXPECT_EQ(Lines, (std::vector<std::string>{"box: automatickou tvorbu nelze"}));
  EXPECT_FALSE(Reg->Dispatcher->GetRunningMode(omEditLine));
}


// The street network: the graphic line of the lap 3 - 4, 40 m along +X, with its street.
class TAcStreetDouble : public TLayerComm, public virtual ILayerStn {
public:
  TAcStreetDouble() : TLayerComm(ltStn) {}
  bool AutoConnect() override { return false; }
  bool FindLocation(const Ref<IGrfObject>&, bool, TStnLocation&) override { return false; }
  bool NearCrossing(const TMapCoordF&, double, TStnLocation&) override { return false; }
  bool NearStreetLapObj(const Ref<IGrfObject>&, double, TStnLocation&) override { return false; }
  Ref<IGrfObject> StreetLapObj(const TStreetLap& L) override {
    if (!(L == TStreetLap{3, 4})) return nullptr;
    auto line = MakeRef<TObjLine>();
    line->SetElementCount(1);
    line->SetElementCoords(0, {{Y0 + 200, X0 + 200}, {Y0 + 200, X0 + 240}});
    line->SetIdt(TGrfIdt::Make(2, 1, 0, 34));
    line->SetAppData("StreetNumber", "17");
    line->SetAppData("Crossing1", "3");
    line->SetAppData("Crossing2", "4");
    return line;
  }
  Ref<IGrfObject> CrossingObj(std::int32_t) override { return nullptr; }
  float CrossingDisplaySize(std::int32_t) override { return 0; }
  bool NearStreetLap(const TMapCoordF&, double, TStnLocation&) override { return false; }
  TStreetLapsInfo StreetLaps(std::int32_t) override { return {}; }
  std::int32_t StreetNumber(const TStreetLap&) override { return 0; }
  std::string StreetLapName(const TStreetLap&) override { return {}; }
  std::string StreetName(std::int32_t) override { return {}; }
  bool StreetLapRec(const TStreetLap&, TStreetLapRec&) override { return false; }
};

class TAcStreetLayers : public TLayerMgrDouble {
public:
  Ref<ILayerComm> GetLayer(TLayerType Type) override {
    if (Type == ltStn) return Street;
    return TLayerMgrDouble::GetLayer(Type);
  }
  Ref<TAcStreetDouble> Street;
};

TEST_F(LayerAutoCreate, AStreetLapIsTheGuideLineAndItsStreetReachesTheApplication) {
  auto layers = MakeRef<TAcStreetLayers>();
  layers->Layer = Layer;
  Reg->LayerMgr = layers;
  Layer->AutoCreateDialog = [&](const TDynCoordFArray& Line) {
    TAutoCreateData d;
    d.Line = Line;
    d.ResetStations();
    d.AddStation(10);
    d.Rule = {{1, 1, plLeft, 1, 0}};
    d.ToggleSign(0, 1, false);
    TAutoCreateLevels levels;
    return d.ResultDocument(levels);
  };
  // Without the street network's layer, and for a lap without graphics, nothing starts.
  Layer->AutoCreationByStn(TStreetLap{3, 4});
  layers->Street = MakeRef<TAcStreetDouble>();
  Layer->AutoCreationByStn(TStreetLap{5, 6});
  EXPECT_EQ(Lines, (std::vector<std::string>{"box: Mapová vrstva uliční sítě není aktivní!",
                                             "box: Nenalezen grafický objekt uličního úseku 5 - 6!"}));
  EXPECT_FALSE(Reg->Dispatcher->GetRunningMode(omEditLine));

  Layer->AutoCreationByStn(TStreetLap{3, 4});
  ASSERT_TRUE(Reg->Dispatcher->GetRunningMode(omEditLine));
  EXPECT_EQ(Reg->Dispatcher->GetRunningMode(omEditLine)->GetAction(), dbaCreateByStn);
  Reg->Dispatcher->Accept();
  // Station 10 of the 40 m lap, 1 m to the side +1 (along +X the side +1 is -Y).
  EXPECT_EQ(PointPlaces(), (std::set<std::pair<long, long>>{{199000, 210000}}));
  ASSERT_FALSE(Auto->Seen.empty());
  EXPECT_EQ(Auto->Seen.back(), "1 10-10 w0 d1 u17");
  // The lap was the work object only until the selection was read again.
  Select({2});
  EXPECT_EQ(Layer->WorkCount(), 1);
  EXPECT_EQ(Layer->WorkFirstIdt(), LineIdt(2));
}

}  // namespace
}  // namespace korvi::placetest
