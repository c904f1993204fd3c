// The map-sheets layer over a table of base sheets: which grid lines a view draws and in which
// kind's style, the sheets a point identifies, sheet objects rebuilt from their identities, the
// text search, the names of grid lines and the settings kept under the layer's section.

#include <gtest/gtest.h>

#include <QImage>
#include <QTreeWidget>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/Fr_CfgAttrList.h"
#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/tests/LayerRegistryKit.h"
#include "layers/grf/tests/ViewPaintKit.h"
#include "layers/thematic/mapsheets/Fr_MSHIdent.h"
#include "layers/thematic/mapsheets/S_LayerMSH.h"
#include "mapview/T_MapCanvasWindow.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

// The base sheet under test and its neighbours: 3 by 3 sheets around (725, 1020) km.
const TMapCoordF LayerBase{725000, 1020000};

class LayerMsh : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    TJivError e;
    Ref<IMSHFile> f = TMSHFile::Open("DATA", e, true);
    ASSERT_TRUE(f) << e.ToString();
    for (int r = -1; r <= 1; ++r)
      for (int c = -1; c <= 1; ++c)
        ASSERT_TRUE(f->WriteSheet({"S" + std::to_string(r + 1) + std::to_string(c + 1),
                                   static_cast<std::int16_t>(725 + 25 * r), static_cast<std::int16_t>(1020 + 20 * c)}));
    f->Close();
    Layer = TLayerMSH::CreateWithCfg();
    Layer->SetDatabaseName("DATA");
    Layer->Activate();
  }
  void TearDown() override {
    Layer->Deactivate();
    Layer = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }

  // The grid lines a view of 200 by 200 pixels at 96 dpi draws: identity to its kind's level.
  std::map<std::pair<std::int32_t, std::int32_t>, std::uint16_t> Drawn(const TMapCoordF& Centre, double Scale,
                                                                       TReadResult Expected = lrOK) {
    QImage& map = Map;
    QImage ident(200, 200, QImage::Format_ARGB32);
    map = QImage(200, 200, QImage::Format_ARGB32);
    map.fill(0xFFFFFFFF);
    ident.fill(0xFF000000);
    std::vector<TSnapInfo> table;
    Ref<TMapCanvasWindow> canvas = MakeRef<TMapCanvasWindow>(TTargetID{twPaint, 0}, map, ident, [&](const TSnapInfo& I) {
      table.push_back(I);
      return static_cast<int>(table.size());
    });
    canvas->Projection()->SetProjection(96, Centre, Scale, 0);
    EXPECT_EQ(Layer->Draw(twPaint, 0, canvas), Expected);
    canvas->Flush();
    std::map<std::pair<std::int32_t, std::int32_t>, std::uint16_t> out;
    for (const TSnapInfo& i : table) {
      EXPECT_EQ(i.Layer, ltMsh);
      EXPECT_EQ(i.Idt.Kind, 2);
      auto [it, fresh] = out.emplace(std::make_pair(i.Idt.Specif, i.Idt.Number), i.Idt.Level);
      EXPECT_EQ(it->second, i.Idt.Level) << "a line is drawn in one kind's style only";
    }
    return out;
  }

  Ref<TLayerMSH> Layer;
  // The map of the last Drawn.
  QImage Map;
};

// An X line (constant X) and a Y line by their identities.
std::pair<std::int32_t, std::int32_t> XLine(double X) { return {0, static_cast<std::int32_t>(X * 1000)}; }
std::pair<std::int32_t, std::int32_t> YLine(double Y) { return {static_cast<std::int32_t>(Y * 1000), 0}; }

TEST_F(LayerMsh, DefaultKindsAndTheCoarsestStyleOnSharedLines) {
  // About 5.3 km across at 1:100 000 around a base-sheet corner: the 1:5000 lines 2 km and
  // 2.5 km apart, the base sheets' borders through the centre.
  const auto drawn = Drawn(LayerBase, 100000);
  const std::map<std::pair<std::int32_t, std::int32_t>, std::uint16_t> expected = {
      {XLine(1018000), 2}, {XLine(1020000), 1}, {XLine(1022000), 2},
      {YLine(722500), 2},  {YLine(725000), 1},  {YLine(727500), 2},
  };
  EXPECT_EQ(drawn, expected);
}

TEST_F(LayerMsh, SmallScalesDrawOnlyTheBaseSheetsBorders) {
  // At 1:2 000 000 ten points are 7 km on the map: 2 km sheets are too small to show.
  const auto drawn = Drawn(TMapCoordF{LayerBase.Y + 5000, LayerBase.X + 5000}, 2000000);
  ASSERT_FALSE(drawn.empty());
  for (const auto& [idt, level] : drawn) EXPECT_EQ(level, 1) << idt.first << " " << idt.second;
  EXPECT_TRUE(drawn.count(XLine(1020000)));
  EXPECT_TRUE(drawn.count(YLine(750000)));
}

TEST_F(LayerMsh, FinerKindsShowWhenSwitchedOnAndLargeEnough) {
  for (int s = ss2000; s <= ss250; ++s) Layer->Cfg()->SetScaleDraw(0, static_cast<TMapSheetScale>(s), true);
  // At 1:1000 (53 m across) every kind is wide enough: the 1:250 line 125 m from the border lies
  // outside, the border itself is the base sheet's.
  const auto drawn = Drawn(TMapCoordF{LayerBase.Y + 10, LayerBase.X + 10}, 1000);
  EXPECT_EQ(drawn.at(XLine(1020000)), 1);
  EXPECT_EQ(drawn.at(YLine(725000)), 1);
  // 156.25 m into the sheet the first 1:250 line, 312.5 m the first 1:500 one.
  const auto near = Drawn(TMapCoordF{LayerBase.Y + 156.25, LayerBase.X + 10}, 1000);
  EXPECT_EQ(near.at(YLine(725156.25)), 6);
  const auto further = Drawn(TMapCoordF{LayerBase.Y + 312.5, LayerBase.X + 10}, 1000);
  EXPECT_EQ(further.at(YLine(725312.5)), 5);
  // Each kind's line positions are the coarsest kind's that is on: with only 1:250 on besides
  // the defaults, 312.5 m is a 1:250 line.
  Layer->Cfg()->SetScaleDraw(0, ss500, false);
  EXPECT_EQ(Drawn(TMapCoordF{LayerBase.Y + 312.5, LayerBase.X + 10}, 1000).at(YLine(725312.5)), 6);
  // The layer's switch for the window and its scale range.
  Layer->Cfg()->SetDraw(0, false);
  EXPECT_TRUE(Drawn(LayerBase, 100000).empty());
  Layer->Cfg()->SetDraw(0, true);
  Layer->Cfg()->SetScaleRange(TMapScaleRange{0, 50000});
  EXPECT_TRUE(Drawn(LayerBase, 100000).empty());
  EXPECT_FALSE(Drawn(LayerBase, 50000).empty());
}

TEST_F(LayerMsh, TheBaseSheetsNamesAtTheirCentresWhenSwitchedOn) {
  const TMapCoordF centre{LayerBase.Y + 12500, LayerBase.X + 10000};
  Drawn(centre, 100000);
  const QImage without = Map;
  Layer->Cfg()->SetCentLabelDraw(1, true);
  Drawn(centre, 100000);
  EXPECT_EQ(Map, without) << "the switch of another window";
  Layer->Cfg()->SetCentLabelDraw(0, true);
  Drawn(centre, 100000);
  // The name changes pixels around the centre only.
  int nearCentre = 0, elsewhere = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x)
      if (Map.pixel(x, y) != without.pixel(x, y)) (std::abs(x - 100) < 40 && std::abs(y - 100) < 20 ? nearCentre : elsewhere)++;
  EXPECT_GT(nearCentre, 20);
  EXPECT_EQ(elsewhere, 0);
}

TEST_F(LayerMsh, IdentifyingAPointGivesTheSheetsOfEveryIdentifiableKind) {
  const TMapCoordF p{LayerBase.Y + 17600, LayerBase.X + 1500};
  Ref<TMapObjects> found = MakeRef<TMapObjects>();
  const TMapRectF small{{p.Y - 1, p.X - 1}, {p.Y + 1, p.X + 1}, 0};
  ASSERT_EQ(Layer->Ident(0, nullptr, small, found), lrOK);
  std::vector<std::string> names;
  for (int i = 0; i < found->Count(); ++i) names.push_back(Layer->ObjectName(QueryInterface<IGrfObject>(found->GetObject(i))));
  EXPECT_EQ(names, (std::vector<std::string>{"1:5000 S11 7-0", "1:50000 (setice) S11"}));

  for (int s = 0; s < MapSheetScaleCount; ++s) Layer->Cfg()->SetScaleIdent(0, static_cast<TMapSheetScale>(s), true);
  found->Clear();
  ASSERT_EQ(Layer->Ident(0, nullptr, small, found), lrOK);
  ASSERT_EQ(found->Count(), 6);
  EXPECT_EQ(Layer->ObjectName(QueryInterface<IGrfObject>(found->GetObject(0))), "1:250 S11 7-0/4422");
  EXPECT_EQ(Layer->ObjectName(QueryInterface<IGrfObject>(found->GetObject(3))), "1:2000 S11 7-0/4");
  // Every identified sheet holds the point and comes back from its identity.
  for (int i = 0; i < found->Count(); ++i) {
    Ref<IObjMapSheet> sheet = QueryInterface<IObjMapSheet>(found->GetObject(i));
    ASSERT_TRUE(sheet);
    const TMapRectF r = sheet->MapSheetRect();
    EXPECT_TRUE(r.P1.Y <= p.Y && p.Y <= r.P2.Y && r.P1.X <= p.X && p.X <= r.P2.X);
    Ref<IObjMapSheet> back = QueryInterface<IObjMapSheet>(Layer->GetObject(sheet->Idt()));
    ASSERT_TRUE(back) << sheet->Idt().ToString();
    EXPECT_EQ(back->MapSheetRec(), sheet->MapSheetRec());
    EXPECT_EQ(Layer->ObjectName("", sheet->Idt()), Layer->ObjectName(QueryInterface<IGrfObject>(sheet)));
  }
  // The layer's switch ends it.
  Layer->Cfg()->SetIdent(0, false);
  found->Clear();
  EXPECT_EQ(Layer->Ident(0, nullptr, small, found), lrOK);
  EXPECT_EQ(found->Count(), 0);
}

TEST_F(LayerMsh, TheIdentificationPageShowsTheSheet) {
  TMSHIdentFrame frame;
  const TMapCoordF p{LayerBase.Y + 17600, LayerBase.X + 1500};
  frame.Update(Layer->MapSheetObject(LayerBase, ss2000, MapSheetNumber(p, ss2000), "S11"));
  EXPECT_EQ(frame.HeadPnl->text().toStdString(), "Mapové listy");
  EXPECT_EQ(frame.NameEdi->text().toStdString(), "S11 7-0/4");
  EXPECT_EQ(frame.ScaleEdi->text().toStdString(), "1:2000");
  EXPECT_EQ(frame.RectEdi->text().toStdString(), "[Y 742 500 m, X 1 021 000 m] - [Y 743 750 m, X 1 022 000 m]");
  EXPECT_TRUE(frame.NameEdi->isReadOnly());
  // An object of no sheet leaves the fields empty.
  frame.Update(nullptr);
  EXPECT_TRUE(frame.NameEdi->text().isEmpty());
  EXPECT_TRUE(frame.RectEdi->text().isEmpty());
}

TEST_F(LayerMsh, TextSearchAndTheNamesOfGridLines) {
  Ref<TMapObjects> found = MakeRef<TMapObjects>();
  ASSERT_EQ(Layer->FindText("s1", found), lrOK);
  std::set<std::string> names;
  for (int i = 0; i < found->Count(); ++i) names.insert(Layer->ObjectName(QueryInterface<IGrfObject>(found->GetObject(i))));
  EXPECT_EQ(names, (std::set<std::string>{"1:50000 (setice) S10", "1:50000 (setice) S11", "1:50000 (setice) S12"}));
  EXPECT_EQ(Layer->ObjectName("", TGrfIdt::Make(2, 2, 0, 1022000000)), "1:5000 X: 1022000,000");
  EXPECT_EQ(Layer->ObjectName("", TGrfIdt::Make(2, 6, 725156250, 0)), "1:250 Y: 725156,250");
  EXPECT_FALSE(Layer->GetObject(TGrfIdt::Make(3, 9, 0, 1)));
}

TEST_F(LayerMsh, TheOverviewShowsTheSheetsOfTheBaseSheetsInTheTable) {
  // A view of 20 by 20 km around the far corner of the nine base sheets: the quarter towards
  // them shows the borders of their 1:5000 sheets, faintly (the sheets' fill is transparent, their
  // outline nearly so: the overview marks the sheet under the mouse), the rest stays as it was.
  QImage map(200, 200, QImage::Format_ARGB32);
  map.fill(0xFF808080);
  QImage ident(200, 200, QImage::Format_ARGB32);
  ident.fill(0xFF000000);
  std::vector<TSnapInfo> table;
  Ref<TMapCanvasWindow> canvas = MakeRef<TMapCanvasWindow>(TTargetID{twPreview, 0}, map, ident, [&](const TSnapInfo& I) {
    table.push_back(I);
    return static_cast<int>(table.size()) - 1;
  });
  const TMapCoordF corner{LayerBase.Y + 50000, LayerBase.X + 40000};
  canvas->Projection()->SetProjection(96, corner, 20000.0 / (200 / 96.0 * 0.0254), 0);
  EXPECT_EQ(Layer->Preview(canvas), lrOK);
  canvas->Flush();
  const auto red = [&](double Y, double X) {
    return qRed(map.pixel(canvas->Projection()->TransformR2W(TMapCoordF{Y, X})));
  };
  // 1:5000 sheets are 2.5 km by 2 km: X 1 054 km is a border, 1 055 km a sheet's middle.
  const struct {
    double Y, X;
    bool Border;
    const char* What;
  } points[] = {
      {corner.Y - 6250, corner.X - 5000, false, "a sheet's middle"},
      {corner.Y - 6250, corner.X - 6000, true, "a border along Y"},
      {corner.Y - 7500, corner.X - 5000, true, "a border along X"},
      {corner.Y - 6250, corner.X + 4000, false, "where a border would run beyond the base sheets"},
      {corner.Y + 5000, corner.X - 5000, false, "beyond the base sheets in Y"},
  };
  for (const auto& p : points) {
    if (p.Border) {
      EXPECT_LT(red(p.Y, p.X), 128) << p.What;
      EXPECT_GT(red(p.Y, p.X), 100) << p.What;
    } else {
      EXPECT_EQ(red(p.Y, p.X), 128) << p.What;
    }
  }
  // The identification picture names the 1:5000 sheet at a point of the base sheets, as the
  // overview reads it under the mouse (the entry's index plus one), and nothing beyond them.
  for (const auto& p : points) {
    if (p.Border) continue;
    const QPoint w = canvas->Projection()->TransformR2W(TMapCoordF{p.Y, p.X});
    const int n = static_cast<int>(ident.pixel(w) & 0xFFFFFFu);
    const bool inside = p.Y < corner.Y && p.X < corner.X;
    if (!inside) {
      EXPECT_TRUE(n == 0 || n > static_cast<int>(table.size())) << p.What;
      continue;
    }
    ASSERT_GT(n, 0) << p.What;
    ASSERT_LE(n, static_cast<int>(table.size())) << p.What;
    const TSnapInfo& info = table[static_cast<std::size_t>(n - 1)];
    EXPECT_EQ(info.Layer, ltMsh);
    const TMapCoordF origin{LayerBase.Y + 25000, LayerBase.X + 20000};  // the base sheet holding the point
    EXPECT_EQ(info.Idt, MapSheetIdt(origin, ss5000, MapSheetNumber(TMapCoordF{p.Y, p.X}, ss5000))) << p.What;
    Ref<IGrfObject> sheet = QueryInterface<IGrfObject>(Layer->GetObject(info.Idt));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(Layer->ObjectName(sheet), "1:5000 S22 7-7") << p.What;  // 18.75 km and 15 km into the base sheet
  }
}

TEST_F(LayerMsh, TheNameLabelIsDrawnWithItsTextSettings) {
  const TMapCoordF centre{LayerBase.Y + 12500, LayerBase.X + 10000};
  Drawn(centre, 100000);
  const QImage without = Map;
  Layer->Cfg()->SetCentLabelDraw(0, true);
  const auto changed = [&] {
    Drawn(centre, 100000);
    int n = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) n += Map.pixel(x, y) != without.pixel(x, y);
    return n;
  };
  const int normal = changed();
  EXPECT_GT(normal, 20);
  Ref<IObjTextCfg> label = Layer->Cfg()->DisplayCentLabel();
  label->SetHeight(TMapSize{20, muPoint});
  EXPECT_GT(changed(), normal * 2) << "a label twice as high";
  label->SetOpacity(0);
  EXPECT_EQ(changed(), 0) << "a transparent label";

  // Kept under the layer's section as the label's own keys.
  label->SetColor(12);
  Ref<IMapCfgStore> store = NewMapCfgStorage();
  Layer->Cfg()->SaveConfiguration(*store, "Layers\\MSH");
  Ref<TLayerMSH> other = TLayerMSH::CreateWithCfg();
  EXPECT_EQ(other->Cfg()->DisplayCentLabel()->Color(), DefaultMapSheetLabelCfg().Color);
  other->Cfg()->LoadConfiguration(*store, "Layers\\MSH");
  EXPECT_EQ(other->Cfg()->DisplayCentLabel()->Color(), 12);
  EXPECT_EQ(other->Cfg()->DisplayCentLabel()->Height().Size, 20);
  EXPECT_EQ(other->Cfg()->DisplayCentLabel()->Opacity(), 0);
}

TEST_F(LayerMsh, TheSettingsPagesOfTheGridTheKindsStylesAndTheLabel) {
  Ref<IMapCfgStore> store = NewMapCfgStorage();
  Ref<TCfgReg> reg = MakeRef<TCfgReg>(store);
  Layer->Cfg()->RegisterConfiguration(reg, "Layers\\MSH", "Mapové vrstvy\\Mapové listy");
  const TRegisterFrames frames = reg->RegFrames();
  ASSERT_EQ(frames.size(), 3u);
  const struct {
    const char *Section, *Description, *Caption;
    TCfgFrameType Type;
  } expected[] = {
      {"Layers\\MSH", "Mapové vrstvy\\Mapové listy", "Mapové listy", cftUni},
      {"Layers\\MSH\\Display", "Mapové vrstvy\\Mapové listy\\Atributy listů", "Atributy mapových listů", cftAttrList},
      {"Layers\\MSH\\CentLabelDisplay", "Mapové vrstvy\\Mapové listy\\Atributy zobrazení popisky setice",
       "Atributy popisky", cftUni},
  };
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].Section, expected[i].Section) << i;
    EXPECT_EQ(frames[i].Description, expected[i].Description) << i;
    EXPECT_EQ(frames[i].Caption, expected[i].Caption) << i;
    EXPECT_EQ(frames[i].FrameType, expected[i].Type) << i;
  }

  // The kinds' page lists the six kinds by number with their default styles, and what it writes
  // is what the layer reads.
  TCfgAttrListFrm page;
  page.SetSection(frames[1].Section);
  page.SetOnActivate(frames[1].OnActivate);
  page.Activate();
  ASSERT_EQ(page.Tree()->topLevelItemCount(), MapSheetScaleCount);
  for (int s = 0; s < MapSheetScaleCount; ++s) {
    QTreeWidgetItem* node = page.NodeOf(s);
    ASSERT_TRUE(node) << s;
    EXPECT_EQ(node->text(0).toStdString(),
              std::to_string(s) + " " + MapSheetScaleInfo(static_cast<TMapSheetScale>(s)).LongName);
  }
  page.Load(store);
  EXPECT_EQ(page.StyleOf(page.NodeOf(ss5000)).LineStyle, dsDash);
  EXPECT_EQ(page.StyleOf(page.NodeOf(ss2000)).LineColor, 12);
  page.Select();
  page.Save(store);
  TPileAttr style = DefaultMapSheetStyle(ss500);
  style.LineColor = 40;
  WritePileAttrToCfg(Ref<ICfgStorage>(store.get()), "Layers\\MSH\\Display", "Style4", style);
  Layer->Cfg()->LoadConfiguration(*store, "Layers\\MSH");
  EXPECT_EQ(Layer->Cfg()->GetDisplay(ss500).LineColor, 40);
  EXPECT_EQ(Layer->Cfg()->GetDisplay(ss250).LineStyle, dsDash);
  EXPECT_EQ(Layer->Cfg()->GetDisplay(ss50000).LineColor, 9);
}

TEST_F(LayerMsh, SettingsRoundTripUnderTheLayersSection) {
  Ref<ILayerMshCfg> cfg = Layer->Cfg();
  cfg->SetScaleDraw(2, ss500, true);
  cfg->SetScaleIdent(1, ss5000, false);
  cfg->SetCentLabelDraw(3, true);
  cfg->SetScaleRange(TMapScaleRange{100, 200000});
  TPileAttr style = DefaultMapSheetStyle(ss1000);
  style.LineColor = 33;
  cfg->SetDisplay(ss1000, style);
  Ref<IMapCfgStore> store = NewMapCfgStorage();
  cfg->SaveConfiguration(*store, "Layers\\MSH");
  EXPECT_TRUE(store->KeyExists("Layers\\MSH", "Draw1:500"));
  EXPECT_TRUE(store->KeyExists("Layers\\MSH", "DrawCentLabel"));
  EXPECT_TRUE(store->KeyExists("Layers\\MSH\\Display", "Style3"));

  Ref<TLayerMSH> other = TLayerMSH::CreateWithCfg();
  Ref<ILayerMshCfg> back = other->Cfg();
  EXPECT_FALSE(back->GetScaleDraw(2, ss500)) << "the defaults before loading";
  EXPECT_TRUE(back->GetScaleDraw(2, ss5000));
  back->LoadConfiguration(*store, "Layers\\MSH");
  EXPECT_TRUE(back->GetScaleDraw(2, ss500));
  EXPECT_FALSE(back->GetScaleDraw(1, ss500));
  EXPECT_FALSE(back->GetScaleIdent(1, ss5000));
  EXPECT_TRUE(back->GetScaleIdent(0, ss5000));
  EXPECT_TRUE(back->GetCentLabelDraw(3));
  EXPECT_FALSE(back->GetCentLabelDraw(0));
  EXPECT_EQ(back->ScaleRange().Max, 200000);
  EXPECT_EQ(back->GetDisplay(ss1000).LineColor, 33);
  EXPECT_EQ(back->GetDisplay(ss1000).LineStyle, dsDash);
  EXPECT_EQ(back->GetDisplay(ss250).LineColor, 14);
}

TEST_F(LayerMsh, WithoutTheTable) {
  auto reg = MakeRef<layertest::TLayerTestRegistry>();
  reg->SetJIV(Mgr);
  reg->SetASC(Asc);
  reg->SetSysAdmin(SysAdmin);
  reg->SetArchive(Archive);
  auto paint = MakeRef<layertest::TViewReportPaint>();
  reg->ViewPaintMgr = paint;
  SetMapInterface(reg);
  Layer->Deactivate();
  Layer->SetDatabaseName("NOWHERE");
  Layer->Activate();
  EXPECT_FALSE(Layer->ExistsCentFile());
  EXPECT_TRUE(Drawn(LayerBase, 100000, lrError).empty());
  EXPECT_TRUE(paint->Report.empty()) << "the display tree tells a drawing that the table is missing";
  // The text search has no tree beside it: it says so in the report, once per search.
  for (int search = 0; search < 2; ++search) {
    paint->DrawingReportClear();
    Ref<TMapObjects> found = MakeRef<TMapObjects>();
    EXPECT_EQ(Layer->FindText("S", found), lrError);
    EXPECT_EQ(found->Count(), 0);
    EXPECT_EQ(paint->Report, std::vector<std::string>{"MapSheets: soubor nenalezen"});
  }
  SetMapInterface(Registry);
}

}  // namespace
}  // namespace korvi
