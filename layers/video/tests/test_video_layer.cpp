// The video passport layer over a manager written on the embedded engine: the laps of its graphic
// file drawn as lines in the layer's look within the scale range, nothing read without an active
// manager, the lap filter of the lap browser, identification of a lap and the names of laps.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <functional>
#include <numbers>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/tests/LayerRegistryKit.h"
#include "layers/grf/tests/ViewPaintKit.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "objects/nonvisual/T_ObjPointDef.h"
#include "ui/R_Msg.h"
#include "layers/video/R_VidMgrList.h"
#include "layers/video/S_LayerVid.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/T_MapObject.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "config/T_MapCfgStorage.h"
#include "config/T_ldItem.h"
#include "objects/nonvisual/R_NVClasses.h"

namespace korvi::vidtest {
namespace {

constexpr double Y0 = 700000, X0 = 1000000;

class TVidPaint : public layertest::TViewReportPaint, public virtual IPaintMgr {
public:
  THighLightedCfg DisplaySelected() override { return {}; }
  THighLightedCfg DisplayIdent() override { return {}; }
  THighLightedCfg DisplayLocalization() override { return {}; }
};

// The tables' registry with the graphic-object cache and a paint manager, a definition file with
// its palette, and the manager "Jaro" of two laps with films of the street lap.
class VideoLayer : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    RegisterNVObjectClasses();
    SetSilentMode(true);
    Reg = MakeRef<layertest::TLayerTestRegistry>();
    Reg->SetJIV(Mgr);
    Reg->SetASC(Asc);
    Reg->SetSysAdmin(SysAdmin);
    Reg->SetArchive(Archive);
    Cache = MakeRef<TGrfCache>();
    Reg->Cache = Cache;
    Paint = MakeRef<TVidPaint>();
    Reg->ViewPaintMgr = Paint;
    Reg->ObjPaint = Paint;
    Cache->Activate();
    SetMapInterface(Reg);
    TJivError error;
    {
      Ref<IGrfFile> def = TGrfFile::Open("DATA", VidDefTable, "", true, error);
      ASSERT_TRUE(def);
      Ref<TObjPalette> palette = MakeRef<TObjPalette>();
      palette->LoadDefault();
      palette->SetIdt(TGrfIdt::Make(130, 0, 0, 0));
      ASSERT_TRUE(def->ObjectWrite(palette, true));
      // The point definition 1, the mark of the point style: a 10 m stroke across its origin.
      Ref<tObjPointDef> mark = MakeRef<tObjPointDef>();
      mark->PutName("VIDEO");
      mark->SetIdt(TGrfIdt::Make(134, 0, 0, 1));
      Ref<TObjLine> stroke = MakeRef<TObjLine>();
      stroke->ElementAdd({{DefinitionOrigin.Y - 5, DefinitionOrigin.X}, {DefinitionOrigin.Y + 5, DefinitionOrigin.X}});
      TLineDisplayRec look = stroke->DisplayRec();
      look.LineWidth = TMapSize{2, muMeter};
      look.LineColor = 1;
      stroke->SetDisplayRec(look);
      mark->ObjectAdd(stroke);
      ASSERT_TRUE(def->ObjectWrite(mark, true));
      def->Close();
    }
    ASSERT_TRUE(CreateVidMgr("DATA", "Jaro", "jarní jízdy", error)) << JivErrorText(error);
    Ref<IGrfFile> f = TVidObjFile::Open("DATA", "Jaro_OBJ", false, error, false);
    ASSERT_TRUE(f);
    // Street lap 1.2 along Y with films both ways, road lap 7.8 (stored negated) along X forward.
    AddLap(f, 1, 1, 2, {{Y0 - 200, X0}, {Y0 + 200, X0}}, "3");
    AddLap(f, 2, -7, -8, {{Y0, X0 - 200}, {Y0, X0 + 200}}, "1");
    f->Close();
    Ref<IVidFile> vid = TVidFile::Open(Mgr->SessionOpen("eng"), "DATA", "Jaro", "", error, false);
    ASSERT_TRUE(vid);
    tVidFileRec r;
    r.StreetLap = {1, 2};
    r.LayerType = ltStn;
    r.Idt = TGrfIdt::Make(2, 1, 0, 1);
    r.VideoDirect = vdForward;
    ASSERT_TRUE(vid->RecordWrite(0, r, true));
    r.VideoDirect = vdBack;
    r.LaneNumber = 1;
    ASSERT_TRUE(vid->RecordWrite(0, r, true));
    vid->Close();
    Layer = MakeRef<TLayerVid>();
    Layer->SetDatabaseName("DATA");
    Layer->Activate();
  }
  void TearDown() override {
    if (Layer) Layer->Deactivate();
    Layer = nullptr;
    Cache->Deactivate();
    SetMapInterface(Registry);
    Reg = nullptr;
    Cache = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  static void AddLap(const Ref<IGrfFile>& F, std::int32_t Number, std::int32_t S1, std::int32_t S2,
                     const TDynCoordFArray& Coords, const std::string& Dirs) {
    Ref<TObjLine> l = MakeRef<TObjLine>();
    l->SetIdt(TGrfIdt::Make(2, 1, 0, Number));
    l->ElementAdd(Coords);
    l->SetStore1(S1);
    l->SetStore2(S2);
    l->SetAppData(VideoDirectData, Dirs);
    ASSERT_TRUE(F->ObjectWrite(l, true));
  }
  // A 400 by 400 window around (Y0, X0): the identities announced and the dark pixels drawn.
  TReadResult Draw(double Scale, std::vector<TGrfIdt>& Seen) {
    QImage map(400, 400, QImage::Format_ARGB32), ident(400, 400, QImage::Format_ARGB32);
    map.fill(0xFFFFFFFF);
    ident.fill(0xFF000000);
    Ref<TMapCanvasWindow> canvas = MakeRef<TMapCanvasWindow>(TTargetID{twPaint, 0}, map, ident,
                                                             [&](const TSnapInfo& I) {
                                                               Seen.push_back(I.Idt);
                                                               return static_cast<int>(Seen.size());
                                                             });
    canvas->Projection()->SetProjection(96, TMapCoordF{Y0, X0}, Scale, 0);
    const TReadResult r = Layer->Draw(twPaint, 0, canvas);
    canvas->Flush();
    Painted = 0;
    for (int x = 0; x < 400; ++x)
      for (int y = 0; y < 400; ++y) Painted += map.pixel(x, y) != 0xFFFFFFFFu;
    return r;
  }
  Ref<IMapObjects> Identified(const TMapCoordF& At, TReadResult* Result = nullptr) {
    QImage map(400, 400, QImage::Format_ARGB32), ident(400, 400, QImage::Format_ARGB32);
    // The identification canvas tests for anything drawn: it starts transparent.
    map.fill(0);
    ident.fill(0);
    Ref<TMapCanvasWindow> canvas =
        MakeRef<TMapCanvasWindow>(TTargetID{twIdent, 0}, map, ident, [](const TSnapInfo&) { return 1; });
    canvas->Projection()->SetProjection(96, TMapCoordF{Y0, X0}, 5000, 0);
    Ref<IMapObjects> found = MakeRef<TMapObjects>();
    const TMapRectF r{{At.Y - 5, At.X - 5}, {At.Y + 5, At.X + 5}, 0};
    const TReadResult res = Layer->Ident(0, canvas, r, found);
    if (Result) *Result = res;
    return found;
  }
  Ref<layertest::TLayerTestRegistry> Reg;
  Ref<TGrfCache> Cache;
  Ref<TVidPaint> Paint;
  Ref<TLayerVid> Layer;
  int Painted = 0;
};

TEST(VideoLapKeys, KindKeyDirectionsAndNamesOfTheStores) {
  const struct {
    std::int32_t S1, S2;
    TLayerType Kind;
    TStreetLap Key;
    const char* Name;
  } cases[] = {
      {1, 2, ltStn, {1, 2}, "uliční úsek: 1.2"},
      {0, 0, ltStn, {0, 0}, "uliční úsek: 0.0"},
      {-7, -8, ltRdn, {7, 8}, "silniční úsek: 7.8"},
      // One negative store makes a road lap for the key, but the name keeps the street form.
      {-3, 5, ltRdn, {3, 5}, "uliční úsek: -3.5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VidLapKind(c.S1, c.S2), c.Kind) << c.Name;
    const TStreetLap key = VidLapKey(c.S1, c.S2);
    EXPECT_EQ(key.Crossing1, c.Key.Crossing1) << c.Name;
    EXPECT_EQ(key.Crossing2, c.Key.Crossing2) << c.Name;
    EXPECT_EQ(VidLapObjectName(c.S1, c.S2), c.Name);
  }
  const struct {
    const char* Text;
    std::uint8_t Bits;
  } dirs[] = {{"1", 1}, {"2", 2}, {"3", 3}, {"7", 3}, {"4", 0}, {"", 0}, {"x", 0}, {"1x", 0}};
  for (const auto& d : dirs) EXPECT_EQ(VidDirectsOfText(d.Text).Bits, d.Bits) << d.Text;
}

TEST(VideoLapMarks, CapsAndMarksByTheRecordedDirectionsAndTheFilter) {
  const auto only = [](tVideoDirect D) { return std::function<bool(tVideoDirect)>([D](tVideoDirect X) { return X == D; }); };
  const struct {
    const char* Name;
    std::uint8_t Dirs;
    std::function<bool(tVideoDirect)> Exist;
    TVidMarks Caps, Marks;
  } cases[] = {
      {"none recorded", 0, nullptr, {false, false}, {false, true}},
      {"forward", 1, nullptr, {true, false}, {true, false}},
      {"back", 2, nullptr, {false, true}, {false, true}},
      {"both", 3, nullptr, {true, true}, {true, true}},
      {"both, the filter keeps forward", 3, only(vdForward), {true, false}, {true, false}},
      {"both, the filter keeps back", 3, only(vdBack), {false, true}, {false, true}},
      {"none recorded, a filter", 0, only(vdForward), {false, false}, {false, true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VidLineCaps(tVideoDirects{c.Dirs}, c.Exist), c.Caps) << c.Name;
    EXPECT_EQ(VidPointMarks(tVideoDirects{c.Dirs}, c.Exist), c.Marks) << c.Name;
  }
}

TEST(VideoLapMarks, TheMarkStandsHalfwayOnItsSegment) {
  TMapCoordF at{};
  double angle = 0;
  // 30 m along X, then 10 m along Y: the middle lies 20 m along X.
  ASSERT_TRUE(VidHalfway({{0, 0}, {0, 30}, {10, 30}}, at, angle));
  EXPECT_DOUBLE_EQ(at.X, 20);
  EXPECT_DOUBLE_EQ(at.Y, 0);
  EXPECT_DOUBLE_EQ(angle, 0);
  ASSERT_TRUE(VidHalfway({{0, 0}, {0, 10}, {30, 10}}, at, angle));
  EXPECT_DOUBLE_EQ(at.Y, 10);
  EXPECT_DOUBLE_EQ(at.X, 10);
  EXPECT_NEAR(angle, std::numbers::pi / 2, 1e-12);
  // A repeated vertex and a line without length.
  ASSERT_TRUE(VidHalfway({{0, 0}, {0, 0}, {0, 8}}, at, angle));
  EXPECT_DOUBLE_EQ(at.X, 4);
  EXPECT_FALSE(VidHalfway({{5, 5}, {5, 5}}, at, angle));
  EXPECT_FALSE(VidHalfway({}, at, angle));
}

TEST_F(VideoLayer, WithoutAnActiveManagerNothingIsReadAndDrawingFails) {
  std::vector<TGrfIdt> seen;
  EXPECT_FALSE(Layer->ActiveVideoMgr());
  EXPECT_EQ(Draw(5000, seen), lrError);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(Painted, 0);
  EXPECT_FALSE(Layer->GetVidObj(TGrfIdt::Make(2, 1, 0, 1)));
  // The switch is asked first: switched off, the layer has nothing to report.
  Layer->Cfg()->SetDraw(0, false);
  EXPECT_EQ(Draw(5000, seen), lrOK);
}

TEST_F(VideoLayer, DrawsTheManagersLapsWithinTheScaleRange) {
  Layer->Cfg()->SetActVidMgrName("Jaro");
  const struct {
    TMapScaleRange Range;
    double Scale;
    bool Drawn;
  } cases[] = {{{0, 20000}, 5000, true},  {{0, 20000}, 20000, true}, {{0, 20000}, 20001, false},
               {{0, 0}, 100000, true},    {{6000, 0}, 5000, false}};
  for (const auto& c : cases) {
    Layer->Cfg()->SetScaleRange(c.Range);
    std::vector<TGrfIdt> seen;
    EXPECT_EQ(Draw(c.Scale, seen), lrOK);
    EXPECT_EQ(Painted > 0, c.Drawn) << c.Range.Min << " " << c.Range.Max << " at " << c.Scale;
    if (c.Drawn) {
      EXPECT_EQ(seen.size(), 2u);
    }
  }
}

TEST_F(VideoLayer, TheLineIsDrawnInTheLayersWidth) {
  Layer->Cfg()->SetActVidMgrName("Jaro");
  std::vector<TGrfIdt> seen;
  tVideoAttribute a = Layer->Cfg()->VideoAttribute();
  a.LineAtr.LineWidth = TMapSize{1, muPixel};
  Layer->Cfg()->SetVideoAttribute(a);
  ASSERT_EQ(Draw(5000, seen), lrOK);
  const int thin = Painted;
  a.LineAtr.LineWidth = TMapSize{6, muPixel};
  Layer->Cfg()->SetVideoAttribute(a);
  ASSERT_EQ(Draw(5000, seen), lrOK);
  EXPECT_GT(Painted, thin * 3);
}

TEST_F(VideoLayer, TheLapFilterKeepsOnlyLapsWithFilmsThatPassIt) {
  Layer->Cfg()->SetActVidMgrName("Jaro");
  tVideoAttribute a = Layer->Cfg()->VideoAttribute();
  a.AcceptFilter = true;
  Layer->Cfg()->SetVideoAttribute(a);
  // The road lap has no film in the table: a filter in force drops it.
  Layer->SetFilterVideoLap("LaneNumber >= 0");
  std::vector<TGrfIdt> seen;
  ASSERT_EQ(Draw(5000, seen), lrOK);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], TGrfIdt::Make(2, 1, 0, 1));
  // A filter no film passes leaves nothing drawn.
  Layer->SetFilterVideoLap("LaneNumber > 5");
  seen.clear();
  ASSERT_EQ(Draw(5000, seen), lrOK);
  EXPECT_TRUE(seen.empty());
  Layer->SetFilterVideoLap("");
  seen.clear();
  ASSERT_EQ(Draw(5000, seen), lrOK);
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(VideoLayer, AClickIdentifiesTheLapAndItsFilmsAreRead) {
  Layer->Cfg()->SetActVidMgrName("Jaro");
  TReadResult r = lrError;
  Ref<IMapObjects> found = Identified({Y0 + 100, X0}, &r);
  EXPECT_EQ(r, lrOK);
  ASSERT_EQ(found->Count(), 1);
  Ref<IGrfObject> obj = QueryInterface<IGrfObject>(found->GetObject(0));
  ASSERT_TRUE(obj);
  EXPECT_EQ(obj->Idt(), TGrfIdt::Make(2, 1, 0, 1));
  EXPECT_EQ(Layer->ObjectName(obj), "uliční úsek: 1.2");
  EXPECT_EQ(Layer->ObjectName("Jaro_OBJ", TGrfIdt::Make(2, 1, 0, 2)), "silniční úsek: 7.8");
  EXPECT_EQ(Identified({Y0 + 150, X0 + 150})->Count(), 0);
  const tVidFileRecs films = Layer->VidLapRead({1, 2}, ltStn, tVideoDirects{}, "", false);
  EXPECT_EQ(films.size(), 2u);
  EXPECT_EQ(Layer->VidLapRead({1, 2}, ltStn, tVideoDirects::Of(vdBack), "", false).size(), 1u);
  Ref<IGrfObject> lap = Layer->GetVidObj(TGrfIdt::Make(2, 1, 0, 2));
  ASSERT_TRUE(lap);
  EXPECT_EQ(lap->LayerType(), ltVid);
}

TEST_F(VideoLayer, ThePointStyleDrawsAMarkPerDirectionWithFilm) {
  Layer->Cfg()->SetActVidMgrName("Jaro");
  tVideoAttribute a = Layer->Cfg()->VideoAttribute();
  a.Style = vsPoint;
  Layer->Cfg()->SetVideoAttribute(a);
  std::vector<TGrfIdt> seen;
  ASSERT_EQ(Draw(5000, seen), lrOK);
  // The street lap records both directions (two marks), the road lap forward only (one).
  EXPECT_EQ(std::count(seen.begin(), seen.end(), TGrfIdt::Make(2, 1, 0, 1)), 2);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), TGrfIdt::Make(2, 1, 0, 2)), 1);
  EXPECT_GT(Painted, 0);
  // A click on the middle of the street lap finds it once, though two marks stand there.
  Ref<IMapObjects> found = Identified({Y0 + 0.5, X0});
  int street = 0;
  for (int i = 0; i < found->Count(); ++i)
    if (Ref<IGrfObject> o = QueryInterface<IGrfObject>(found->GetObject(i)); o && o->Store1() == 1) ++street;
  EXPECT_EQ(street, 1);
  // Far from the middles, on the lap's line, no mark stands to be found.
  EXPECT_EQ(Identified({Y0 + 150, X0})->Count(), 0);
  // With the filter in force only the directions with a film that passes it keep their marks:
  // the street lap's two, none of the road lap (no film in the table).
  a.AcceptFilter = true;
  Layer->Cfg()->SetVideoAttribute(a);
  Layer->SetFilterVideoLap("LaneNumber >= 0");
  seen.clear();
  ASSERT_EQ(Draw(5000, seen), lrOK);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), TGrfIdt::Make(2, 1, 0, 1)), 2);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), TGrfIdt::Make(2, 1, 0, 2)), 0);
}

TEST_F(VideoLayer, AnEmptySectionLoadsTheFactoryRecordAndAStoreRoundTrips) {
  Ref<IMapCfgStore> empty = NewMapCfgStorage();
  TLayerVidCfg& cfg = *Layer->Cfg();
  cfg.SetActVidMgrName("Jaro");
  cfg.LoadConfiguration(*empty, "Layers\\VID");
  const tLayerVidCfgRec& d = LayerVidCfgDefault();
  const tLayerVidCfgRec& r = cfg.Record();
  EXPECT_TRUE(r.ActVidMgrName.empty());
  EXPECT_EQ(r.ScaleRange.Min, 0);
  EXPECT_EQ(r.ScaleRange.Max, 20000);
  EXPECT_TRUE(r.VideoViewer == d.VideoViewer);
  EXPECT_EQ(r.VideoViewer.Step.Count, 330u);
  EXPECT_EQ(r.MarkRefreshRate, 50);
  EXPECT_EQ(r.VideoAttribute.Style, vsLine);
  EXPECT_EQ(r.VideoAttribute.LineAtr.LineColor, 30);
  EXPECT_EQ(r.VideoAttribute.LineAtr.LineWidth.Size, 2.0);

  tLayerVidCfgRec changed = r;
  cfg.SetActVidMgrName("Jaro");
  tVideoAttribute a = cfg.VideoAttribute();
  a.Style = vsPoint;
  a.AcceptFilter = true;
  a.LineAtr.LineColor = 12;
  a.LineAtr.LineDrawCap = true;
  a.PointAtr.XZoom = 2.5f;
  cfg.SetVideoAttribute(a);
  TVideoViewer v = cfg.VideoViewer();
  v.Step = {5, suFrame};
  v.ContraViewDistance = 40;
  v.Operating = vvoPlayer;
  cfg.SetVideoViewer(v);
  cfg.SetMarkRefreshRate(120);
  cfg.SetDraw(2, false);
  cfg.SetScaleRange({500, 8000});
  Ref<IMapCfgStore> store = NewMapCfgStorage();
  cfg.SaveConfiguration(*store, "Layers\\VID");
  // Caps come from no store: a value written by another program is ignored.
  store->WriteInteger("Layers\\VID\\AttribLine", "LineStartCap", 0);

  TLayerVidCfg other;
  other.SetDatabaseName("DATA");
  other.LoadConfiguration(*store, "Layers\\VID");
  const tLayerVidCfgRec& o = other.Record();
  EXPECT_EQ(o.ActVidMgrName, "Jaro");
  EXPECT_EQ(o.VideoAttribute.Style, vsPoint);
  EXPECT_TRUE(o.VideoAttribute.AcceptFilter);
  EXPECT_EQ(o.VideoAttribute.LineAtr.LineColor, 12);
  EXPECT_TRUE(o.VideoAttribute.LineAtr.LineDrawCap);
  EXPECT_EQ(o.VideoAttribute.LineAtr.LineStartCap, lcTriangleArrow);
  EXPECT_FLOAT_EQ(o.VideoAttribute.PointAtr.XZoom, 2.5f);
  EXPECT_TRUE(o.VideoViewer == v);
  EXPECT_EQ(o.MarkRefreshRate, 120);
  EXPECT_FALSE(other.GetDraw(2));
  EXPECT_TRUE(other.GetDraw(1));
  EXPECT_EQ(o.ScaleRange.Min, 500);
  EXPECT_EQ(o.ScaleRange.Max, 8000);

  // A manager whose table has gone since is dropped at loading.
  store->WriteString("Layers\\VID", "ActVidMgrName", "Zrusen");
  other.LoadConfiguration(*store, "Layers\\VID");
  EXPECT_TRUE(other.ActVidMgrName().empty());
}

TEST_F(VideoLayer, TheDisplayTreeHasTheBranchOnlyWithAnActiveManager) {
  Ref<IldItem> root = TldItem::CreateRoot();
  Layer->Cfg()->WDADefine(root);
  EXPECT_EQ(root->ItemCount(), 0);
  Layer->Cfg()->SetActVidMgrName("Jaro");
  Layer->Cfg()->WDADefine(root);
  ASSERT_EQ(root->ItemCount(), 1);
  Ref<IldItem> item = root->Items(0);
  EXPECT_EQ(item->Text(), "Videopasport");
  EXPECT_TRUE(item->DrawVisible());
  Layer->Cfg()->WDASaveValue(atIdent, 1, false);
  EXPECT_FALSE(Layer->Cfg()->GetIdent(1));
  EXPECT_TRUE(Layer->Cfg()->WDALoadValue(atDraw, 1));
  EXPECT_FALSE(Layer->Cfg()->WDALoadValue(atActive, 0));
}

}  // namespace
}  // namespace korvi::vidtest
