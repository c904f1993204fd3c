// The road network layer over a network written by the fixture builder on the embedded engine:
// the groups one drawing reads by the window's switches, a town without the drawing store, the
// identification of a lap with its road, the objects handed out (a road assembled from its laps
// without an object of its own), the nearest lap and junction, the search by number, and the
// edits with their object in one transaction, refused without module 29 or the right.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>

#include "dbaccess/tables/F_BrwMulti.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/network/road/R_RdnFixture.h"
#include "layers/network/road/S_LayerRdn.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/T_MapObject.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "base/R_Log.h"
#include "rtl/Exceptions.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace roadlayertest {

constexpr double Y0 = 700000, X0 = 1000000;

std::string Pt(double dy, double dx) {
  std::ostringstream s;
  s.precision(12);
  s << Y0 + dy << ' ' << X0 + dx;
  return s.str();
}

class RoadLayer : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
  }
  void TearDown() override {
    if (Layer) Layer->Deactivate();
    Layer = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  void Build(const TRdnFixture& Net) {
    std::string error;
    ASSERT_TRUE(Net.Write("eng", "DATA", error)) << error;
    Start();
  }
  void Start() {
    Layer = MakeRef<TLayerRdn>();
    Layer->SetDatabaseName("DATA");
    Layer->SetPileSession("eng");
    Layer->Activate();
  }
  TLayerRdnCfg& Cfg() { return dynamic_cast<TLayerRdnCfg&>(*Layer->GetCfg()); }
  // What a window of 400 by 400 pixels (about 2 km at 1:20000) around (Y0 + 1000, X0 + 1000)
  // draws at the scale: the
  // identities of the drawn elements in order.
  std::vector<TGrfIdt> Drawn(int WinID = 0, double Scale = 20000, TReadResult* Result = nullptr) {
    QImage map(400, 400, QImage::Format_ARGB32), ident(400, 400, QImage::Format_ARGB32);
    map.fill(0xFFFFFFFF);
    ident.fill(0xFF000000);
    std::vector<TGrfIdt> seen;
    Ref<TMapCanvasWindow> canvas =
        MakeRef<TMapCanvasWindow>(TTargetID{twPaint, static_cast<std::uint8_t>(WinID)}, map, ident,
                                  [&](const TSnapInfo& I) {
                                    EXPECT_EQ(I.Layer, ltRdn);
                                    seen.push_back(I.Idt);
                                    return static_cast<int>(seen.size());
                                  });
    canvas->Projection()->SetProjection(96, TMapCoordF{Y0 + 1000, X0 + 1000}, Scale, 0);
    const TReadResult r = Layer->Draw(twPaint, WinID, canvas);
    if (Result) *Result = r;
    canvas->Flush();
    int dark = 0;
    for (int x = 0; x < 400; ++x)
      for (int y = 0; y < 400; ++y) dark += qGray(map.pixel(x, y)) < 200;
    Dark = dark;
    return seen;
  }
  Ref<IMapObjects> Identified(const TMapCoordF& At, double Half = 10) {
    QImage map(400, 400, QImage::Format_ARGB32), ident(400, 400, QImage::Format_ARGB32);
    // Cleared: an image left unfilled holds whatever its memory held before, and once the heap
    // hands out used memory for it the identification hits at random.
    map.fill(0);
    ident.fill(0);
    Ref<TMapCanvasWindow> canvas = MakeRef<TMapCanvasWindow>(TTargetID{twIdent, 0}, map, ident,
                                                             [](const TSnapInfo&) { return 1; });
    canvas->Projection()->SetProjection(96, TMapCoordF{Y0 + 1000, X0 + 1000}, 20000, 0);
    Ref<IMapObjects> found = MakeRef<TMapObjects>();
    const TMapRectF r{{At.Y - Half, At.X - Half}, {At.Y + Half, At.X + Half}, 0};
    EXPECT_EQ(Layer->Ident(0, canvas, r, found), lrOK);
    return found;
  }
  // The store cuts a long lap at its tiles: a lap counts once however many pieces it drew.
  static int Count(const std::vector<TGrfIdt>& Seen, std::uint16_t Level) {
    std::vector<TGrfIdt> distinct;
    for (const TGrfIdt& i : Seen)
      if (i.Level == Level && std::find(distinct.begin(), distinct.end(), i) == distinct.end()) distinct.push_back(i);
    return static_cast<int>(distinct.size());
  }
  static int Elements(const std::vector<TGrfIdt>& Seen, std::uint16_t Level) {
    return static_cast<int>(std::count_if(Seen.begin(), Seen.end(), [&](const TGrfIdt& i) { return i.Level == Level; }));
  }
  // Road "35" along Y from junction 1 over 2 to 3 (two laps of 1 km), road "602" along X from
  // junction 2 to 4 (a 1 km lap), road "19" of a 2 m lap beyond junction 3 (its label too long
  // for it).
  static TRdnFixture Town() {
    TRdnFixture n;
    n.Junctions = {{1, "POINT(" + Pt(0, 1000) + ")", jcUnicity, "35", ""},
                   {2, "POINT(" + Pt(1000, 1000) + ")", jcLevelCrossing, "35", "602"},
                   {3, "POINT(" + Pt(2000, 1000) + ")", jcLevelCrossing, "35", "19"},
                   {4, "POINT(" + Pt(1000, 2000) + ")", jcUnicity, "602", ""}};
    n.Laps = {{"35", {1, 2}, "LINESTRING(" + Pt(0, 1000) + ", " + Pt(1000, 1000) + ")", rcMotorWay1, 1},
              {"35", {2, 3}, "LINESTRING(" + Pt(1000, 1000) + ", " + Pt(2000, 1000) + ")", rcMotorWay1, 2},
              {"602", {2, 4}, "LINESTRING(" + Pt(1000, 1000) + ", " + Pt(1000, 2000) + ")", rcMotorWay3, 1},
              {"19", {3, 5}, "LINESTRING(" + Pt(2000, 1000) + ", " + Pt(2002, 1000) + ")", rcMotorWay2, 1}};
    return n;
  }
  Ref<TLayerRdn> Layer;
  int Dark = 0;
};

TEST_F(RoadLayer, DrawsEachGroupOnlyWhereItsSwitchAndScaleAllow) {
  Build(Town());
  const std::vector<TGrfIdt> all = Drawn();
  EXPECT_GT(Dark, 100);
  // The four laps, the stationing of each, the four junction symbols (their labels are off by
  // default).
  EXPECT_EQ(Count(all, 1), 4);
  EXPECT_EQ(Count(all, 4), 4);
  EXPECT_EQ(Elements(all, 3), 4);

  const struct {
    const char* Name;
    double Scale;
    std::function<void(TLayerRdnCfgRec&)> Set;
    int Laps, Stationing, Junctions;
  } cases[] = {
      {"window off", 20000, [](TLayerRdnCfgRec& r) { r.Draw[0] = false; }, 0, 0, 0},
      {"other window off", 20000, [](TLayerRdnCfgRec& r) { r.Draw[1] = false; }, 4, 4, 4},
      {"laps off", 20000, [](TLayerRdnCfgRec& r) { r.RoadLapDraw[0] = false; }, 0, 0, 4},
      // The labels alone: the 2 m lap's is too long for it.
      {"lap lines off", 20000, [](TLayerRdnCfgRec& r) { r.RoadLapLineDraw[0] = false; }, 3, 4, 4},
      {"lap lines and labels off", 20000,
       [](TLayerRdnCfgRec& r) { r.RoadLapLineDraw[0] = r.RoadLapLabelDraw[0] = false; }, 0, 4, 4},
      {"lines off beyond the label range", 200000, [](TLayerRdnCfgRec& r) { r.RoadLapLineDraw[0] = false; }, 0, 4,
       4},
      {"a line range without a maximum", 1000000, [](TLayerRdnCfgRec&) {}, 4, 4, 4},
      {"lines out of their range", 20000,
       [](TLayerRdnCfgRec& r) {
         r.RoadLapLineScaleRange = {1000, 5000};
         r.RoadLapLabelDraw[0] = false;
       },
       0, 4, 4},
      {"junctions off", 20000, [](TLayerRdnCfgRec& r) { r.JunctionDraw[0] = false; }, 4, 4, 0},
      {"junction labels on", 20000, [](TLayerRdnCfgRec& r) { r.JunctionLabelDraw[0] = true; }, 4, 4, 8},
      {"junction symbols off", 20000, [](TLayerRdnCfgRec& r) { r.JunctionSymbolDraw[0] = false; }, 4, 4, 0},
  };
  for (const auto& c : cases) {
    TLayerRdnCfgRec rec = DefaultLayerRdnCfg;
    c.Set(rec);
    Cfg().SetCfg(rec);
    const std::vector<TGrfIdt> seen = Drawn(0, c.Scale);
    EXPECT_EQ(Count(seen, 1), c.Laps) << c.Name;
    EXPECT_EQ(Count(seen, 4), c.Stationing) << c.Name;
    EXPECT_EQ(Elements(seen, 3), c.Junctions) << c.Name;
  }
}

TEST_F(RoadLayer, WithoutTheDrawingStoreNothingIsDrawnFoundOrReported) {
  Start();
  TReadResult r = lrError;
  EXPECT_TRUE(Drawn(0, 20000, &r).empty());
  EXPECT_EQ(r, lrOK);
  EXPECT_EQ(Dark, 0);
  EXPECT_FALSE(Layer->ExistsObjFile());
  EXPECT_EQ(Identified({Y0 + 500, X0 + 1000})->Count(), 0);
  TRoadLapInfo info;
  EXPECT_FALSE(Layer->NearRoadLap(TMapCoordF{Y0 + 500, X0 + 1000}, 10, info));
  EXPECT_FALSE(Layer->NearJunction(TMapCoordF{Y0, X0 + 1000}, 10, info));
  EXPECT_EQ(Layer->RoadObj("35"), nullptr);
  Ref<IMapObjects> found = MakeRef<TMapObjects>();
  EXPECT_EQ(Layer->FindText("2", found), lrOK);
  EXPECT_EQ(found->Count(), 0);
}

TEST_F(RoadLayer, AClickOnALapIdentifiesTheLapAndThenItsRoad) {
  Build(Town());
  Ref<IMapObjects> found = Identified({Y0 + 500, X0 + 1000});
  ASSERT_EQ(found->Count(), 2);
  EXPECT_EQ(found->GetObject(0)->Idt(), TRdnFixture::LapIdt(0));
  EXPECT_EQ(found->GetObject(1)->Idt(), RoadNumberToIdt("35"));
  Ref<IGrfLine> road = QueryInterface<IGrfLine>(found->GetObject(1));
  ASSERT_TRUE(road);
  // The road's line is its two laps in their order.
  ASSERT_EQ(road->ElementCount(), 2);
  EXPECT_DOUBLE_EQ(road->GetElementCoords(0).front().Y, Y0);
  EXPECT_DOUBLE_EQ(road->GetElementCoords(1).back().Y, Y0 + 2000);
  EXPECT_EQ(Layer->ObjectName(QueryInterface<IGrfObject>(found->GetObject(0))), "úsek 35 (uzel 1 - 602)");
  EXPECT_EQ(Layer->ObjectName("", RoadNumberToIdt("35")), "Silnice 35");
  // A junction is identified alone; with junction identification off, not at all.
  found = Identified({Y0 + 2000, X0 + 1000}, 5);
  bool junction = false;
  for (int i = 0; i < found->Count(); ++i) junction |= found->GetObject(i)->Idt() == TRdnFixture::JunctionIdt(3);
  EXPECT_TRUE(junction);
  TLayerRdnCfgRec rec = DefaultLayerRdnCfg;
  rec.JunctionIdent[0] = false;
  rec.RoadLapIdent[0] = false;
  Cfg().SetCfg(rec);
  EXPECT_EQ(Identified({Y0 + 2000, X0 + 1000}, 5)->Count(), 0);
}

// The layer's "road-list": a document xmllint takes whatever the numbers hold, read back by our
// reader as the roads found, in number order; the bare root before the road table exists.
TEST_F(RoadLayer, TheRoadListIsAWellFormedDocumentOfTheFoundRoads) {
  const auto listed = [&](const std::string& Pattern, TMatchMode Mode) {
    // The document's bytes, as a file of it holds them.
    const std::string xml = dynamic_cast<TXmlDocument&>(*Layer->FindRoadNames(Pattern, Mode)).Bytes();
    EXPECT_EQ(tablestest::XmllintComplaints(xml), "") << xml;
    const Ref<TXmlDocument> back = MakeRef<TXmlDocument>();
    std::vector<std::string> names;
    if (!back->LoadFromBytes(xml) || !back->DocumentElement()) {
      ADD_FAILURE() << xml;
      return names;
    }
    EXPECT_EQ(back->DocumentElement()->Name(), "road-list");
    for (int i = 0; i < back->DocumentElement()->ChildCount(); ++i) {
      const Ref<IXmlNode> road = back->DocumentElement()->GetChildNodes(i);
      EXPECT_EQ(road->Name(), "road");
      names.push_back(road->ReadStr("name", 0, "?"));
    }
    return names;
  };
  Start();
  ASSERT_FALSE(Layer->ExistsRoadFile());
  EXPECT_TRUE(listed("", mmContains).empty());
  Layer->Deactivate();

  std::string error;
  ASSERT_TRUE(Town().Write("eng", "DATA", error)) << error;
  {
    TJivError e;
    const Ref<IRoadFile> roads = TRoadFile::Open("eng", "DATA", RoadTableName, 77, "Zeleň", {}, e);
    ASSERT_TRUE(roads) << JivErrorText(e);
    for (const char* number : {"3 & <5>", "O'R \"x\""}) {
      TRoadRec r;
      r.RoadNumber = number;
      ASSERT_TRUE(roads->AddRoad(r, false)) << number;
    }
    roads->Close();
  }
  Start();
  using TNames = std::vector<std::string>;
  EXPECT_EQ(listed("", mmStartsWith), (TNames{"19", "3 & <5>", "35", "602", "O'R \"x\""}));
  EXPECT_EQ(listed("3", mmStartsWith), (TNames{"3 & <5>", "35"}));
  EXPECT_EQ(listed("<", mmContains), (TNames{"3 & <5>"}));
  EXPECT_NE(dynamic_cast<TXmlDocument&>(*Layer->FindRoadNames("3 ", mmStartsWith)).Bytes().find("<name>3 &amp; &lt;5&gt;</name>"),
            std::string::npos);
  EXPECT_EQ(listed("\"", mmContains), (TNames{"O'R \"x\""}));
  EXPECT_TRUE(listed("Nikde", mmContains).empty());
}

// The multiple choice of roads: the list opens with the given roads ticked (quoted numbers and
// numbers not there included), OK answers every ticked one, a cancel leaves the numbers, and the
// ticks go with the call's working table.
TEST_F(RoadLayer, TheMultipleChoiceOfRoadsStartsWithTheGivenAndAnswersTheTicked) {
  std::string error;
  ASSERT_TRUE(Town().Write("eng", "DATA", error)) << error;
  {
    TJivError e;
    const Ref<IRoadFile> roads = TRoadFile::Open("eng", "DATA", RoadTableName, 77, "Zeleň", {}, e);
    ASSERT_TRUE(roads) << JivErrorText(e);
    TRoadRec r;
    r.RoadNumber = "O'R";
    ASSERT_TRUE(roads->AddRoad(r, false));
    roads->Close();
  }
  Start();
  const auto roadOf = [](TbrwMulti& Dlg, PVirtualNode Node) {
    const Ref<IjivDataSource> ds = Dlg.Grid()->DataSource();
    std::vector<std::uint8_t> rec(std::size_t(ds->GetRecordSize()));
    const std::string road = Dlg.Grid()->GetRecord(Node, rec.data()) ? ds->GetValueAsString(rec.data(), "RoadNumber") : "?";
    ds->RecordNull(rec.data());
    return road;
  };
  using TSet = std::set<std::string>;
  std::vector<std::string> numbers{"O'R", "R52", "602"};
  TSet ticked;
  std::string caption;
  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<TbrwMulti*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dlg);
    caption = dlg->windowTitle().toStdString();
    for (PVirtualNode n = dlg->Grid()->GetFirst(); n; n = dlg->Grid()->GetNext(n)) {
      const std::string road = roadOf(*dlg, n);
      if (dlg->IsNodeSelected(n)) ticked.insert(road);
      if (road == "19") dlg->SetNodeSelected(n, true);
      if (road == "602") dlg->SetNodeSelected(n, false);
    }
    dlg->OkBtnClick();
  });
  ASSERT_TRUE(Layer->MultiSelectRoad(numbers));
  EXPECT_EQ(ticked, (TSet{"602", "O'R"}));
  EXPECT_EQ(caption, "Silniční síť");
  EXPECT_EQ(TSet(numbers.begin(), numbers.end()), (TSet{"19", "O'R"}));
  ASSERT_EQ(numbers.size(), 2u);
  const std::vector<std::string> answered = numbers;

  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<TbrwMulti*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dlg);
    ticked.clear();
    for (PVirtualNode n = dlg->Grid()->GetFirst(); n; n = dlg->Grid()->GetNext(n))
      if (dlg->IsNodeSelected(n)) ticked.insert(roadOf(*dlg, n));
    dlg->CancelButton()->click();
  });
  EXPECT_FALSE(Layer->MultiSelectRoad(numbers));
  EXPECT_EQ(ticked, (TSet{"19", "O'R"}));
  EXPECT_EQ(numbers, answered);

  // Without the road table nothing opens.
  Layer->SetDatabaseName("NIKDE");
  EXPECT_FALSE(Layer->MultiSelectRoad(numbers));
  EXPECT_EQ(numbers, answered);
}

TEST_F(RoadLayer, ObjectsHandedOutNearestAndSearchByNumber) {
  Build(Town());
  // A road's identity never reads the object table: it is the road assembled from its laps.
  Ref<IGrfObject> road = Layer->ObjectOf(RoadNumberToIdt("602"));
  ASSERT_TRUE(road);
  EXPECT_EQ(road->GetAppData("RoadNumber"), "602");
  EXPECT_EQ(Layer->RoadObj(""), nullptr);
  EXPECT_EQ(Layer->RoadObj("999"), nullptr);
  Ref<IGrfLine> lap = QueryInterface<IGrfLine>(Layer->RoadlapObj(TRoadLap{2, 3}));
  ASSERT_TRUE(lap);
  EXPECT_EQ(lap->GetLabelText(0), "35");
  EXPECT_EQ(Layer->RoadlapObj(TRoadLap{7, 8}), nullptr);
  Ref<IGrfPoint> junction = QueryInterface<IGrfPoint>(Layer->JunctionObj(2));
  ASSERT_TRUE(junction);
  EXPECT_EQ(junction->GetLabelText(0), "2");
  // Each names the object table it stands in, within the layer's database.
  for (const Ref<IGrfObject>& o : {road, Ref<IGrfObject>(QueryInterface<IGrfObject>(lap)),
                                   Ref<IGrfObject>(QueryInterface<IGrfObject>(junction))}) {
    const TJivFullName t = o->Table();
    EXPECT_EQ(t.DatabaseName, Layer->DatabaseName());
    EXPECT_EQ(t.TableName, RoadObjTableName);
    EXPECT_EQ(t.Password, "");
  }
  EXPECT_EQ(Layer->JunctionObj(0), nullptr);

  TRoadLapInfo info;
  ASSERT_TRUE(Layer->NearRoadLap(TMapCoordF{Y0 + 1500, X0 + 1003}, 10, info));
  EXPECT_EQ(info.RoadNumber, "35");
  EXPECT_EQ(info.RoadLap.Junction1, 2);
  EXPECT_EQ(info.RoadLap.Junction2, 3);
  EXPECT_EQ(info.RoadClass, rcMotorWay1);
  // Exactly at the limit: not found.
  EXPECT_FALSE(Layer->NearRoadLap(TMapCoordF{Y0 + 1500, X0 + 1010}, 10, info));
  ASSERT_TRUE(Layer->NearJunction(TMapCoordF{Y0 + 1001, X0 + 1999}, 5, info));
  EXPECT_EQ(info.RoadLap.Junction1, 0);
  EXPECT_EQ(info.RoadLap.Junction2, 4);
  EXPECT_FALSE(Layer->NearJunction(TMapCoordF{Y0 + 1500, X0 + 1500}, 5, info));
  EXPECT_EQ(info.RoadLap.Junction2, 0);

  // "2": junction 2 and its three laps; "602": the road.
  Ref<IMapObjects> found = MakeRef<TMapObjects>();
  EXPECT_EQ(Layer->FindText("2", found), lrOK);
  EXPECT_EQ(found->Count(), 4);
  EXPECT_GE(found->IndexOf(TRdnFixture::JunctionIdt(2)), 0);
  for (std::size_t i : {0u, 1u, 2u}) EXPECT_GE(found->IndexOf(TRdnFixture::LapIdt(i)), 0) << i;
  found = MakeRef<TMapObjects>();
  EXPECT_EQ(Layer->FindText("602", found), lrOK);
  ASSERT_EQ(found->Count(), 1);
  EXPECT_EQ(found->GetObject(0)->Idt(), RoadNumberToIdt("602"));
}

TEST_F(RoadLayer, IsIdentFollowsTheLayerSwitchThenTheLevelsSwitch) {
  Start();
  const struct {
    const char* Name;
    std::function<void(TLayerRdnCfgRec&)> Set;
    std::uint16_t Level;
    bool Ident;
  } cases[] = {
      {"lap", [](TLayerRdnCfgRec&) {}, 1, true},
      {"road", [](TLayerRdnCfgRec&) {}, 2, true},
      {"junction", [](TLayerRdnCfgRec&) {}, 3, true},
      {"stationing", [](TLayerRdnCfgRec&) {}, 4, false},
      {"layer off", [](TLayerRdnCfgRec& r) { r.Ident[0] = false; }, 1, false},
      {"laps off, road", [](TLayerRdnCfgRec& r) { r.RoadLapIdent[0] = false; }, 2, false},
      {"laps off, junction", [](TLayerRdnCfgRec& r) { r.RoadLapIdent[0] = false; }, 3, true},
      {"junctions off", [](TLayerRdnCfgRec& r) { r.JunctionIdent[0] = false; }, 3, false},
  };
  for (const auto& c : cases) {
    TLayerRdnCfgRec rec = DefaultLayerRdnCfg;
    c.Set(rec);
    Cfg().SetCfg(rec);
    TSnapInfo info;
    info.Idt = TGrfIdt::Make(2, c.Level, 0, 1);
    EXPECT_EQ(Layer->IsIdent(0, info), c.Ident) << c.Name;
  }
}

TEST_F(RoadLayer, AnEditWritesTheRecordAndItsObjectOnlyWithTheModuleAndTheRight) {
  Build(Town());
  TJunctionRec rec = Layer->JunctionRec(4);
  rec.JunctionCharacter = jcFerry;
  rec.Comment = "přívoz";
  // Refused without module 29 or without the right: nothing changes.
  Asc->DisabledModules[RdnModuleRdnEdit] = true;
  EXPECT_FALSE(Layer->WriteJunctionEdit(rec));
  Asc->DisabledModules.clear();
  SysAdmin->RightsMgr->AllowAll = false;
  EXPECT_FALSE(Layer->WriteJunctionEdit(rec));
  EXPECT_EQ(Layer->JunctionRec(4).JunctionCharacter, jcUnicity);
  SysAdmin->RightsMgr->Granted["Tools\\Rdn\\EditJunction"] = true;
  ASSERT_TRUE(Layer->WriteJunctionEdit(rec));
  EXPECT_EQ(Layer->JunctionRec(4).JunctionCharacter, jcFerry);
  EXPECT_EQ(Layer->JunctionRec(4).Comment, "přívoz");
  Ref<IGrfPoint> obj = QueryInterface<IGrfPoint>(Layer->ObjFile()->ObjectReadGrf(TRdnFixture::JunctionIdt(4)));
  ASSERT_TRUE(obj);
  EXPECT_EQ(obj->GetAppData("JunctionCharacter"), std::to_string(int(jcFerry)));

  // A lap whose object is missing: the record's write is rolled back with it.
  SysAdmin->RightsMgr->AllowAll = true;
  ASSERT_TRUE(Layer->ObjFile()->ObjectDelete(TRdnFixture::LapIdt(2)));
  TRoadLapRec lap = Layer->RoadlapRec(TRoadLap{2, 4});
  lap.Comment = "objekt chybí";
  EXPECT_FALSE(Layer->WriteRoadLapEdit(lap));
  EXPECT_EQ(Layer->RoadlapRec(TRoadLap{2, 4}).Comment, "");
  // One whose object is there gets the class into its object too.
  lap = Layer->RoadlapRec(TRoadLap{1, 2});
  lap.RoadClass = rcHighWay;
  ASSERT_TRUE(Layer->WriteRoadLapEdit(lap));
  EXPECT_EQ(Layer->RoadlapRec(TRoadLap{1, 2}).RoadClass, rcHighWay);
  Ref<IGrfObject> line = Layer->ObjFile()->ObjectReadGrf(TRdnFixture::LapIdt(0));
  ASSERT_TRUE(line);
  EXPECT_EQ(line->GetAppData("RoadClass"), std::to_string(int(rcHighWay)));
  EXPECT_EQ(line->Store1(), rcHighWay);
}

// The parts that stand on the layer register as it reads its settings: in the order added, a
// failing one logged without stopping the others, a name added again replacing its registration.
TEST(RoadLayerRegistrations, RunInOrderAtSettingsAFailureLoggedAndANameReplaced) {
  std::vector<std::string> ran;
  AddRdnLayerRegistration("test-first", [&](TLayerRdn&) { ran.push_back("first"); });
  AddRdnLayerRegistration("test-failing", [&](TLayerRdn&) -> void { throw Exception("nelze"); });
  AddRdnLayerRegistration("test-last", [&](TLayerRdn&) { ran.push_back("last"); });
  AddRdnLayerRegistration("test-first", [&](TLayerRdn&) { ran.push_back("first again"); });
  const std::vector<std::string> names = RdnLayerRegistrations();
  const auto at = [&](const char* Name) { return std::find(names.begin(), names.end(), Name) - names.begin(); };
  EXPECT_EQ(std::count(names.begin(), names.end(), "test-first"), 1);
  EXPECT_LT(at("test-first"), at("test-failing"));
  EXPECT_LT(at("test-failing"), at("test-last"));

  const std::string log = ::testing::TempDir() + "road_layer_registrations.log";
  std::remove(log.c_str());
  const std::string previous = LogFileName();
  SetLogFileName(log);
  Ref<TLayerRdn> layer = MakeRef<TLayerRdn>();
  layer->LoadLayerConfiguration(nullptr, "Layers\\RDN");
  SetLogFileName(previous);
  EXPECT_EQ(ran, (std::vector<std::string>{"first again", "last"}));
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("test-failing: nelze"), std::string::npos) << text;
  // Later tests of the process read the settings again: nothing of this test stays behind.
  for (const char* name : {"test-first", "test-failing", "test-last"}) AddRdnLayerRegistration(name, [](TLayerRdn&) {});
}

}  // namespace roadlayertest
}  // namespace korvi
