// The parcel layer over the tables built from the exchange fixture: identification at random
// points agrees with geosop's point-in-polygon, its switches decide what is identified and
// drawn, the numbers are drawn and identified at their points, and its configuration keeps what
// it is given.

#include <gtest/gtest.h>

#include <QImage>

#include "base/R_AreaQuery.h"
#include "config/T_MapCfgStorage.h"
#include "config/T_ldItem.h"
#include "layers/cadastre/parcels/S_LayerPar.h"
#include "layers/cadastre/parcels/tests/ParFixtureKit.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/T_MapObject.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

using namespace partest;

class LayerPar : public ParFixture {
protected:
  void SetUp() override {
    ParFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    SetSilentMode(true);
    // The layer attaches its drawing in the session of the application's tables.
    Mgr->SessionAddAlias("applic", "eng");
    Layer = TLayerPar::CreateWithCfg();
    Layer->SetDatabaseName("DATA");
    Layer->Activate();
    ASSERT_TRUE(Layer->FetchExistsPileFile());
    ASSERT_TRUE(Layer->FetchExistsLstFile());
  }
  void TearDown() override {
    if (Layer) Layer->Deactivate();
    Layer = nullptr;
    Canvas = nullptr;
    ParFixture::TearDown();
  }
  Ref<IMapCanvas> NewCanvas(TTarget Target, double Scale) {
    Canvas = nullptr;
    MapImage = QImage(1200, 700, QImage::Format_ARGB32);
    MapImage.fill(0xFFFFFFFF);
    IdentImage = QImage(1200, 700, QImage::Format_ARGB32);
    IdentImage.fill(0xFF000000);
    Canvas = MakeRef<TMapCanvasWindow>(TTargetID{Target, 0}, MapImage, IdentImage, [](const TSnapInfo&) { return 1; });
    Canvas->Projection()->SetProjection(96, TMapCoordF{721060, 1041030}, Scale, 0);
    return Canvas;
  }
  // The entity numbers of the objects found in a small rectangle about the point.
  std::vector<std::int32_t> IdentAt(const TMapCoordF& P, double Half = 0.02) {
    Ref<IMapObjects> found = MakeRef<TMapObjects>();
    const TMapRectF r{TMapCoordF{P.Y - Half, P.X - Half}, TMapCoordF{P.Y + Half, P.X + Half}, 0};
    EXPECT_EQ(Layer->Ident(0, NewCanvas(twIdent, 500), r, found), lrOK);
    std::vector<std::int32_t> out;
    for (int k = 0; k < found->Count(); ++k) {
      Ref<IGrfObject> o = QueryInterface<IGrfObject>(found->GetObject(k));
      EXPECT_TRUE(o);
      if (!o) continue;
      EXPECT_EQ(o->LayerType(), ltPar);
      out.push_back(o->Idt().Level == 1 ? -static_cast<std::int32_t>(Layer->GetPlotId(o).PlotNumber.Tribe) : o->Number());
    }
    return out;
  }
  QRgb Drawn(const TMapCoordF& P) {
    Canvas->Flush();
    return MapImage.pixel(Canvas->Projection()->TransformR2W(P));
  }
  const TParFixtureParcel& Parcel(const char* Id) {
    return *std::find_if(Parcels.begin(), Parcels.end(), [&](const TParFixtureParcel& p) { return p.Id == Id; });
  }

  Ref<TLayerPar> Layer;
  QImage MapImage, IdentImage;
  Ref<TMapCanvasWindow> Canvas;
};

TEST_F(LayerPar, IdentificationAtRandomPointsAgreesWithGeosop) {
  Ref<TLayerParCfg> cfg = Layer->Cfg();
  // The whole layer is not identifiable until switched on; the numbers are asked separately.
  cfg->SetIdent(0, true);
  cfg->SetPlotNumIdent(0, false);
  const std::vector<TMapCoordF> points = RandomPoints(Parcels, 300, 1190);
  const std::vector<std::uint32_t> want = GeosopOwners(Work, Parcels, points);
  int inside = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE("Y " + Num(points[i].Y) + " X " + Num(points[i].X));
    const std::vector<std::int32_t> got = IdentAt(points[i]);
    EXPECT_EQ(got, want[i] ? std::vector<std::int32_t>{static_cast<std::int32_t>(want[i])} : std::vector<std::int32_t>{});
    inside += want[i] != 0;
  }
  EXPECT_GT(inside, 100);
  EXPECT_LT(inside, 290);
}

TEST_F(LayerPar, SwitchesDecideWhatIsIdentified) {
  const TParFixtureParcel& p = Parcel("4004");
  const tPlotRec label = Layer->GetData(p.PlotID);
  ASSERT_EQ(label.ISKN_ID, "4004");
  const TMapCoordF at{label.Point.Y / 1000.0, label.Point.X / 1000.0};
  // Beside the label, inside the parcel, and on the label point itself.
  const TMapCoordF beside{at.Y + 3, at.X};
  ASSERT_TRUE(PointInLines(beside, p.Rings));
  struct TCase {
    const char* Name;
    void (*Set)(TLayerParCfg&);
    std::vector<std::int32_t> Beside, OnLabel;
  };
  const TCase cases[] = {
      {"defaults: the layer is not identifiable", [](TLayerParCfg&) {}, {}, {}},
      {"layer on", [](TLayerParCfg& C) { C.SetIdent(0, true); }, {4004}, {-104, 4004}},
      {"areas off", [](TLayerParCfg& C) { C.SetIdent(0, true), C.SetPlotAreaIdent(0, false); }, {}, {-104}},
      {"numbers off", [](TLayerParCfg& C) { C.SetIdent(0, true), C.SetPlotNumIdent(0, false); }, {4004}, {4004}},
      {"the land type off", [](TLayerParCfg& C) { C.SetIdent(0, true), C.SetShowAreaIdent(2, 0, false); }, {}, {-104}},
      {"another window's switch", [](TLayerParCfg& C) { C.SetIdent(1, true); }, {}, {}},
      {"out of the scale range", [](TLayerParCfg& C) { C.SetIdent(0, true), C.SetScaleRange(TMapScaleRange{0, 400}); }, {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh layer with the default configuration and the case's switches.
    Layer->Deactivate();
    Layer = TLayerPar::CreateWithCfg();
    Layer->SetDatabaseName("DATA");
    Layer->Activate();
    c.Set(*Layer->Cfg());
    EXPECT_EQ(IdentAt(beside), c.Beside);
    EXPECT_EQ(IdentAt(at), c.OnLabel);
  }
}

TEST_F(LayerPar, IdentifiedObjectsAreNamedByAreaAndNumber) {
  Layer->Cfg()->SetIdent(0, true);
  const TParFixtureParcel& p = Parcel("4002");
  const tPlotRec label = Layer->GetData(p.PlotID);
  Ref<IMapObjects> found = MakeRef<TMapObjects>();
  const TMapCoordF at{label.Point.Y / 1000.0, label.Point.X / 1000.0};
  ASSERT_EQ(Layer->Ident(0, NewCanvas(twIdent, 500), TMapRectF{at, at, 0}, found), lrOK);
  ASSERT_EQ(found->Count(), 2);
  std::vector<std::string> names;
  for (int k = 0; k < found->Count(); ++k) names.push_back(Layer->ObjectName(QueryInterface<IGrfObject>(found->GetObject(k))));
  // Without the register's code book the area is named by its code.
  EXPECT_EQ(names, (std::vector<std::string>{"bod 600001 102/2", "plocha 600001 102/2"}));
  Ref<IGrfObject> area = Layer->GetPlotObject(4002);
  ASSERT_TRUE(area);
  // 40 by 30 metres less the two boundary bends (30 m long, 8 m deep) that cut into it.
  EXPECT_NEAR(area->AreaSize(), 40 * 30 - 2 * (30 * 8 / 2), 1e-6);
  EXPECT_FALSE(Layer->GetPlotObject(4999));
}

TEST_F(LayerPar, DrawsAreasBoundariesAndNumbersAsSwitched) {
  const TParFixtureParcel& p = Parcel("4005");
  const tPlotRec label = Layer->GetData(p.PlotID);
  const TMapCoordF at{label.Point.Y / 1000.0, label.Point.X / 1000.0};
  const TMapCoordF inside{at.Y + 6, at.X - 4};
  ASSERT_TRUE(PointInLines(inside, p.Rings));
  // A boundary point: the straight edge at X = 1041060 between Y 721040 and 721080.
  const TMapCoordF edge{721060, 1041060};
  const TMapCoordF outside{720990, 1041030};
  auto dark = [](QRgb c) { return qGray(c) < 200; };
  auto draw = [&](void (*Set)(TLayerParCfg&)) {
    Layer->Deactivate();
    Layer = TLayerPar::CreateWithCfg();
    Layer->SetDatabaseName("DATA");
    Layer->Activate();
    Set(*Layer->Cfg());
    EXPECT_EQ(Layer->Draw(twPaint, 0, NewCanvas(twPaint, 500)), lrOK);
  };
  // The number's pixels: dark ones in a small box about the label point.
  auto numberPixels = [&] {
    Canvas->Flush();
    const QPoint c = Canvas->Projection()->TransformR2W(at);
    int n = 0;
    for (int y = c.y() - 6; y <= c.y() + 6; ++y)
      for (int x = c.x() - 12; x <= c.x() + 12; ++x) n += dark(MapImage.pixel(x, y));
    return n;
  };
  draw([](TLayerParCfg&) {});
  EXPECT_NE(Drawn(inside), 0xFFFFFFFFu) << "the land type fills the parcel";
  EXPECT_EQ(Drawn(outside), 0xFFFFFFFFu);
  EXPECT_GT(numberPixels(), 5);
  const QRgb filled = Drawn(inside);

  // The boundary's pen is faint: any pixel of it on the edge or beside it.
  auto edgeDrawn = [&] {
    Canvas->Flush();
    const QPoint c = Canvas->Projection()->TransformR2W(edge);
    for (int d = -1; d <= 1; ++d)
      if (MapImage.pixel(c.x(), c.y() + d) != 0xFFFFFFFFu || MapImage.pixel(c.x() + d, c.y()) != 0xFFFFFFFFu) return true;
    return false;
  };
  draw([](TLayerParCfg& C) { C.SetPlotAreaDraw(0, false); });
  EXPECT_EQ(Drawn(inside), 0xFFFFFFFFu);
  EXPECT_TRUE(edgeDrawn());
  draw([](TLayerParCfg& C) { C.SetShowAreaDraw(2, 0, false); });
  EXPECT_EQ(Drawn(inside), 0xFFFFFFFFu);
  draw([](TLayerParCfg& C) { C.SetPlotAreaTypeDraw(ptFill, 0, false); });
  EXPECT_EQ(Drawn(inside), 0xFFFFFFFFu);
  // Another style for the parcel's land type.
  draw([](TLayerParCfg& C) {
    TPileAttr s = C.PlotUtilizationStyle(2);
    s.FillingFgColor = 12;
    s.FillingFgOpacity = 255;
    C.SetPlotUtilizationStyle(2, s);
  });
  EXPECT_NE(Drawn(inside), filled);
  draw([](TLayerParCfg& C) { C.SetPlotLineDraw(0, false), C.SetPlotAreaDraw(0, false); });
  EXPECT_FALSE(edgeDrawn());
  draw([](TLayerParCfg& C) { C.SetPlotNumDraw(0, false), C.SetPlotAreaDraw(0, false); });
  EXPECT_EQ(numberPixels(), 0);
  draw([](TLayerParCfg& C) { C.SetDraw(0, false); });
  EXPECT_EQ(Drawn(inside), 0xFFFFFFFFu);
  EXPECT_EQ(numberPixels(), 0);
}

TEST_F(LayerPar, TheDisplayTreesBranchHoldsTheDrawingsLevelsAndSwitchesTheirSettings) {
  Ref<TLayerParCfg> cfg = Layer->Cfg();
  Ref<IldItem> root = TldItem::CreateRoot();
  cfg->WDADefine(root);
  ASSERT_EQ(root->ItemCount(), 1);
  Ref<IldItem> layer = root->Items(0);
  EXPECT_EQ(layer->Tag().AsString(), "PAR");
  EXPECT_EQ(layer->Text(), "Parcely");
  // The drawing holds numbers, boundaries and areas (no buildings): areas, boundaries, numbers.
  std::vector<std::string> rows;
  for (int i = 0; i < layer->ItemCount(); ++i) rows.push_back(layer->Items(i)->Name() + "=" + layer->Items(i)->Text());
  EXPECT_EQ(rows, (std::vector<std::string>{"AreaPar=plošná hranice", "LinePar=liniová hranice", "NumPar=parcelní číslo"}));
  Ref<IldItem> area = layer->Items(0);
  ASSERT_EQ(area->ItemCount(), 3 + ParLandTypeCount);
  EXPECT_EQ(area->Items(3 + 5)->Text(), "vodní plochy, močály");
  // Every row reads and writes its own switch; the layer's row, tagged by its sign, too.
  struct TRow {
    Ref<IldItem> Item;
    TWdaActionType Action;
    bool (TLayerParCfg::*Get)(int);
  };
  auto util5 = [](TLayerParCfg& C, int W) { return C.GetShowAreaDraw(5, W); };
  const TRow table[] = {
      {layer, atDraw, &TLayerParCfg::GetDraw},          {layer, atIdent, &TLayerParCfg::GetIdent},
      {area, atDraw, &TLayerParCfg::GetPlotAreaDraw},    {area, atIdent, &TLayerParCfg::GetPlotAreaIdent},
      {layer->Items(1), atDraw, &TLayerParCfg::GetPlotLineDraw},
      {layer->Items(2), atIdent, &TLayerParCfg::GetPlotNumIdent},
      {area->Items(2), atDraw, &TLayerParCfg::GetPlotSeleAreaDraw},
  };
  for (const TRow& r : table) {
    SCOPED_TRACE(r.Item->Name() + (r.Action == atDraw ? " draw" : " ident"));
    const bool before = cfg->WDALoadValue(r.Action, r.Item.get(), 2);
    EXPECT_EQ(before, ((*cfg).*r.Get)(2));
    cfg->WDASaveValue(r.Action, r.Item.get(), 2, !before);
    EXPECT_EQ(((*cfg).*r.Get)(2), !before);
    EXPECT_EQ(cfg->WDALoadValue(r.Action, r.Item.get(), 2), !before);
  }
  cfg->WDASaveValue(atDraw, area->Items(3 + 5).get(), 1, false);
  EXPECT_FALSE(util5(*cfg, 1));
  EXPECT_TRUE(util5(*cfg, 0));
  cfg->WDASaveValue(atDraw, area->Items(0).get(), 3, false);
  EXPECT_FALSE(cfg->GetPlotAreaTypeDraw(ptFill, 3));
  EXPECT_TRUE(cfg->GetPlotAreaTypeDraw(ptDraw, 3));
  // Without its tables the layer shows no row.
  TLayerPar empty;
  Ref<IldItem> none = TldItem::CreateRoot();
  TLayerParCfg(&empty).WDADefine(none);
  EXPECT_EQ(none->ItemCount(), 0);
}

TEST(LayerParCfg, ActiveLevelsFollowSwitchesAndRanges) {
  TLayerParCfg cfg;
  const std::vector<std::uint16_t> all{1, 2, 3, 4};
  struct TCase {
    int Mode;
    double Scale;
    std::vector<std::uint16_t> Available, Want;
  };
  const TCase cases[] = {
      {0, 500, all, {1, 2, 4, 3, 100}},  // numbers first, selected parcels last
      {1, 500, all, {1, 2, 4, 3}},        // identification has no selection level
      {0, 2000, all, {2, 4, 3, 100}},     // numbers only up to 1:1000
      {0, 9000, all, {}},
      {0, 500, {2, 3}, {2, 3, 100}},       // only what the drawing holds
      {0, 500, {1}, {1}},
  };
  for (const TCase& c : cases) EXPECT_EQ(cfg.ActiveLevels(c.Mode, 0, c.Scale, c.Available), c.Want) << c.Mode << " " << c.Scale;
  cfg.SetPlotSeleAreaDraw(0, false);
  cfg.SetBuildingDraw(0, false);
  EXPECT_EQ(cfg.ActiveLevels(0, 0, 500, all), (std::vector<std::uint16_t>{1, 2, 3}));
  EXPECT_EQ(cfg.ActiveLevels(0, 1, 500, all), (std::vector<std::uint16_t>{1, 2, 4, 3, 100}));
}

TEST(LayerParCfg, DefaultsAndTheStoredSettingsRoundTrip) {
  Ref<IMapCfgStore> storeRef = NewMapCfgStorage();
  IMapCfgStore& store = *storeRef;
  TLayerParCfg loaded;
  loaded.LoadConfiguration(store, "Layers\\PAR");
  for (int w = 0; w < 4; ++w) {
    EXPECT_TRUE(loaded.GetDraw(w));
    EXPECT_FALSE(loaded.GetIdent(w)) << "the layer as a whole is not identifiable by default";
    EXPECT_TRUE(loaded.GetPlotNumIdent(w) && loaded.GetPlotAreaIdent(w) && loaded.GetShowAreaDraw(17, w));
  }
  EXPECT_EQ(loaded.ScaleRange().Max, 8000);
  EXPECT_EQ(loaded.NumScaleRange().Max, 1000);
  EXPECT_EQ(loaded.SourceInfoPar(), siINTERNET);
  EXPECT_EQ(loaded.OwnerLen(), 500);
  EXPECT_EQ(loaded.PlotUtilizationStyle(5).FillingFgColor, 81);
  EXPECT_TRUE(loaded.PlotUtilizationStyle(12).FillingUse);

  TLayerParCfg cfg;
  cfg.SetIdent(2, true);
  cfg.SetPlotLineDraw(1, false);
  cfg.SetShowAreaDraw(7, 3, false);
  cfg.SetShowAreaIdent(16, 0, false);
  cfg.SetPlotAreaTypeDraw(ptDraw, 2, false);
  cfg.SetAreaScaleRange(TMapScaleRange{100, 5000});
  cfg.SetSourceInfoPar(siDATA);
  TPileAttr s = cfg.PlotUtilizationStyle(3);
  s.FillingFgColor = 99;
  s.FillingUse = false;
  cfg.SetPlotUtilizationStyle(3, s);
  cfg.SaveConfiguration(store, "Layers\\PAR");
  TLayerParCfg back;
  back.LoadConfiguration(store, "Layers\\PAR");
  EXPECT_TRUE(back.GetIdent(2));
  EXPECT_FALSE(back.GetIdent(1));
  EXPECT_FALSE(back.GetPlotLineDraw(1));
  EXPECT_TRUE(back.GetPlotLineDraw(0));
  EXPECT_FALSE(back.GetShowAreaDraw(7, 3));
  EXPECT_TRUE(back.GetShowAreaDraw(7, 2));
  EXPECT_FALSE(back.GetShowAreaIdent(16, 0));
  EXPECT_TRUE(back.GetShowAreaIdent(15, 0));
  EXPECT_FALSE(back.GetPlotAreaTypeDraw(ptDraw, 2));
  EXPECT_EQ(back.AreaScaleRange().Min, 100);
  EXPECT_EQ(back.AreaScaleRange().Max, 5000);
  EXPECT_EQ(back.SourceInfoPar(), siDATA);
  EXPECT_EQ(back.PlotUtilizationStyle(3).FillingFgColor, 99);
  EXPECT_FALSE(back.PlotUtilizationStyle(3).FillingUse);
  EXPECT_EQ(back.PlotUtilizationStyle(4).FillingFgColor, 70);
}

}  // namespace
}  // namespace korvi
