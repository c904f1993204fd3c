// The road network layer's settings: the factory defaults of an empty section, a save read back,
// the displays of the unknown class and character that are never saved, the settings pages in
// their order, and the layer's branch of the display tree with its switches per window.
#include <gtest/gtest.h>

#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "layers/network/road/S_LayerRdnCfg.h"
#include "layers/network/road/tests/RdnTestKit.h"

namespace korvi::stntest {
namespace {

constexpr const char* Section = "Layers\\RDN";

class LayerRdnCfg : public RdnFixture {
protected:
  static std::string Saved(TLayerRdnCfg& Cfg) {
    TMapCfgStorage store;
    Cfg.SaveConfiguration(store, Section);
    return store.Text();
  }
};

TEST_F(LayerRdnCfg, AnEmptySectionGivesTheFactoryDefaults) {
  TLayerRdnCfg cfg;
  // Changed before loading: the empty section must bring every default back.
  TLayerRdnCfgRec changed = cfg.Cfg();
  changed.JunctionLabelDraw = {true, true, true, true};
  changed.RoadLapDraw[1] = false;
  changed.RoadLapLineScaleRange = {5, 7};
  cfg.SetCfg(changed);
  TMapCfgStorage empty;
  cfg.LoadConfiguration(empty, Section);
  for (int w = 0; w < 4; ++w) {
    EXPECT_TRUE(cfg.GetDraw(w) && cfg.GetIdent(w) && cfg.GetRoadlapDraw(w) && cfg.GetRoadlapIdent(w)) << w;
    EXPECT_TRUE(cfg.GetRoadlapLineDraw(w) && cfg.GetRoadlapLabelDraw(w) && cfg.GetRoadlapStatDraw(w)) << w;
    EXPECT_TRUE(cfg.GetRoadlapArrowDraw(w) && cfg.GetJunctionDraw(w) && cfg.GetJunctionIdent(w)) << w;
    EXPECT_TRUE(cfg.GetJunctionSymbolDraw(w)) << w;
    EXPECT_FALSE(cfg.GetJunctionLabelDraw(w)) << "junction labels are off in every window: " << w;
  }
  EXPECT_EQ(cfg.RenderQuality(), lrqCommon);
  const struct {
    const char* Name;
    TMapScaleRange Range, Expected;
  } ranges[] = {{"line", cfg.RoadlapLineScaleRange(), {0, 0}},
                {"label", cfg.RoadlapLabelScaleRange(), {0, 100000}},
                {"symbol", cfg.JunctionSymbolScaleRange(), {0, 100000}},
                {"junction label", cfg.JunctionLabelScaleRange(), {0, 50000}}};
  for (const auto& r : ranges) {
    EXPECT_EQ(r.Range.Min, r.Expected.Min) << r.Name;
    EXPECT_EQ(r.Range.Max, r.Expected.Max) << r.Name;
  }
  EXPECT_EQ(cfg.RoadlapRoadLapArrowSize().Size, 10);
  EXPECT_EQ(cfg.RoadlapRoadLapArrowSize().Units, muDynamic);

  const struct {
    TRoadClass Class;
    double Width;
    TPaletteColor Color;
  } lines[] = {{rcUnknown, 0.6, 0},   {rcHighWay, 1.8, 11},  {rcSpeedWay, 1.8, 0},
               {rcMotorWay1, 1.2, 12}, {rcMotorWay2, 1.2, 9}, {rcMotorWay3, 1.2, 4}};
  for (const auto& l : lines) {
    const Ref<IObjLineCfg> d = cfg.GetRoadlapDisplay(l.Class);
    EXPECT_EQ(d->DashStyle(), dsSolid) << int(l.Class);
    EXPECT_EQ(d->Width().Size, l.Width) << int(l.Class);
    EXPECT_EQ(d->Width().Units, muPoint) << int(l.Class);
    EXPECT_EQ(d->Color(), l.Color) << int(l.Class);
    EXPECT_EQ(d->Opacity(), 255) << int(l.Class);
  }
  EXPECT_EQ(cfg.GetRoadlapDisplay(TRoadClass(9)), cfg.GetRoadlapDisplay(rcUnknown)) << "a foreign class";
  const double heights[JunctionCharacterCount] = {10, 10, 10, 15, 15, 10, 20, 20, 20, 20, 10, 10, 10, 10, 10};
  const TPaletteColor colours[JunctionCharacterCount] = {0, 14, 14, 12, 12, 14, 1, 1, 2, 12, 10, 10, 10, 10, 10};
  for (int j = 0; j < JunctionCharacterCount; ++j) {
    const Ref<IObjPointCfg> p = cfg.GetJunctionDisplay(TJunctionCharacter(j));
    EXPECT_EQ(p->Height().Size, heights[j]) << j;
    EXPECT_EQ(p->Height().Units, muDynamic) << j;
    EXPECT_EQ(p->Color(), colours[j]) << j;
    EXPECT_EQ(p->Rotation(), srNonZeroAngle) << j;
  }
  const struct {
    const char* Name;
    Ref<IObjTextCfg> Text;
    double Height;
    TJustification Justification;
    TSymbolRotation Rotation;
    double MoveY, MoveX;
    TPaletteColor Color;
  } texts[] = {{"lap", cfg.RoadlapLabelDisplay(), 10, {jhCenter, jvTop}, srObject, 0, 2, 0},
               {"stat", cfg.RoadlapStatDisplay(), 7, {jhLeft, jvCenter}, srObject, -2, 0, 9},
               {"junction", cfg.JunctionLabelDisplay(), 10, {jhCenter, jvTop}, srNonZeroAngle, 0, 2, 0}};
  for (const auto& t : texts) {
    EXPECT_EQ(t.Text->FontName(), "Arial") << t.Name;
    EXPECT_EQ(t.Text->FontStyle(), 0) << t.Name;
    EXPECT_EQ(t.Text->Height().Size, t.Height) << t.Name;
    EXPECT_EQ(t.Text->Height().Units, muDynamic) << t.Name;
    EXPECT_EQ(t.Text->Justification().Horz, t.Justification.Horz) << t.Name;
    EXPECT_EQ(t.Text->Justification().Vert, t.Justification.Vert) << t.Name;
    EXPECT_EQ(t.Text->Rotation(), t.Rotation) << t.Name;
    EXPECT_EQ(t.Text->MoveY(), t.MoveY) << t.Name;
    EXPECT_EQ(t.Text->MoveX(), t.MoveX) << t.Name;
    EXPECT_EQ(t.Text->Color(), t.Color) << t.Name;
  }

  // Road-lap lines get arrows and stationing every 500 m, labels every 5000 m.
  cfg.RoadlapStatDisplay()->SetColor(3);
  const TGrfDrawCfg draw = cfg.GetDrawCfg("", TJivFullName::Make("DATA", "RoadNet_Obj", ""));
  EXPECT_EQ(draw.Table.TableName, "RoadNet_Obj");
  EXPECT_EQ(draw.Obj.LabelDisplayMode, ldmObject);
  EXPECT_EQ(draw.Obj.LineLabel, llMappedSize);
  EXPECT_EQ(draw.Obj.LineLabelStep, 5000);
  EXPECT_EQ(draw.Obj.LineDirectionArrowStep, 500);
  EXPECT_EQ(draw.Obj.LineDirectionArrowSize.Size, 10);
  EXPECT_EQ(draw.Obj.LineStationingDist, 500);
  EXPECT_EQ(draw.Obj.LineStationingDisplay.Color, 3) << "the stationing display as it is now";
  EXPECT_EQ(draw.Obj.LineStationingDisplay.MoveY, -2);
}

TEST_F(LayerRdnCfg, SavedSettingsLoadBackTheSame) {
  TLayerRdnCfg cfg;
  TLayerRdnCfgRec rec = cfg.Cfg();
  rec.RenderQuality = lrqBest;
  rec.Draw[2] = false;
  rec.RoadLapStatDraw[1] = false;
  rec.RoadLapArrowDraw[3] = false;
  rec.JunctionLabelDraw[0] = true;
  rec.RoadLapLineScaleRange = {100, 12500.5};
  rec.JunctionSymbolScaleRange = {10, 20000};
  rec.RoadLapArrowSize = {2.5, muPoint};
  cfg.SetCfg(rec);
  cfg.GetRoadlapDisplay(rcMotorWay3)->SetColor(7);
  cfg.GetJunctionDisplay(jcBorder)->SetColor(8);
  cfg.RoadlapStatDisplay()->SetFontName("Verdana");
  cfg.JunctionLabelDisplay()->SetColor(5);

  TMapCfgStorage store;
  cfg.SaveConfiguration(store, Section);
  TLayerRdnCfg back;
  back.LoadConfiguration(store, Section);
  EXPECT_EQ(Saved(back), Saved(cfg));
  EXPECT_EQ(back.RenderQuality(), lrqBest);
  EXPECT_FALSE(back.GetDraw(2));
  EXPECT_TRUE(back.GetDraw(1));
  EXPECT_FALSE(back.GetRoadlapStatDraw(1));
  EXPECT_FALSE(back.GetRoadlapArrowDraw(3));
  EXPECT_TRUE(back.GetJunctionLabelDraw(0));
  EXPECT_FALSE(back.GetJunctionLabelDraw(1));
  EXPECT_EQ(back.RoadlapLineScaleRange().Max, 12500.5);
  EXPECT_EQ(back.RoadlapRoadLapArrowSize().Units, muPoint);
  EXPECT_EQ(back.GetRoadlapDisplay(rcMotorWay3)->Color(), 7);
  EXPECT_EQ(back.GetJunctionDisplay(jcBorder)->Color(), 8);
  EXPECT_EQ(back.RoadlapStatDisplay()->FontName(), "Verdana");
  EXPECT_EQ(back.JunctionLabelDisplay()->Color(), 5);
  // The junction symbols' range lives under its own key of the junction section.
  TMapScaleRange none{-1, -1};
  const TMapScaleRange symbols = store.ReadMapScaleRange("Layers\\RDN\\Junction", "SymbolScaleRange", none);
  EXPECT_EQ(symbols.Min, 10);
  EXPECT_EQ(symbols.Max, 20000);
  TMapCfgStorage edited;
  edited.WriteMapScaleRange("Layers\\RDN\\Junction", "SymbolScaleRange", TMapScaleRange{0, 2500});
  back.LoadConfiguration(edited, Section);
  EXPECT_EQ(back.JunctionSymbolScaleRange().Max, 2500);
  EXPECT_EQ(back.JunctionLabelScaleRange().Max, 50000);
}

TEST_F(LayerRdnCfg, TheUnknownClassAndCharacterAreNeverSaved) {
  TLayerRdnCfg cfg;
  cfg.GetRoadlapDisplay(rcUnknown)->SetColor(7);
  cfg.GetJunctionDisplay(jcUnknown)->SetColor(8);
  TMapCfgStorage store;
  cfg.SaveConfiguration(store, Section);
  EXPECT_EQ(store.Text().find("\\Uwn"), std::string::npos) << store.Text();
  EXPECT_EQ(store.Text().find("Character\\0"), std::string::npos) << store.Text();
  EXPECT_NE(store.Text().find("Class\\III"), std::string::npos) << store.Text();
  EXPECT_NE(store.Text().find("Character\\H"), std::string::npos) << store.Text();
  TLayerRdnCfg back;
  back.LoadConfiguration(store, Section);
  EXPECT_EQ(back.GetRoadlapDisplay(rcUnknown)->Color(), 0) << "the factory default";
  EXPECT_EQ(back.GetJunctionDisplay(jcUnknown)->Color(), 0);

  // A value an earlier configuration stored in their sections is read.
  TLayerRdnCfg earlier;
  earlier.GetRoadlapDisplay(rcUnknown)->SetColor(6);
  earlier.GetJunctionDisplay(jcUnknown)->SetColor(4);
  TMapCfgStorage old;
  earlier.GetRoadlapDisplay(rcUnknown)->SaveConfiguration(old, "Layers\\RDN\\Roadlap\\Class\\Uwn");
  earlier.GetJunctionDisplay(jcUnknown)->SaveConfiguration(old, "Layers\\RDN\\Junction\\Character\\0");
  back.LoadConfiguration(old, Section);
  EXPECT_EQ(back.GetRoadlapDisplay(rcUnknown)->Color(), 6);
  EXPECT_EQ(back.GetJunctionDisplay(jcUnknown)->Color(), 4);
  // Saving again keeps what was stored there.
  back.SaveConfiguration(old, Section);
  TLayerRdnCfg again;
  again.LoadConfiguration(old, Section);
  EXPECT_EQ(again.GetRoadlapDisplay(rcUnknown)->Color(), 6);
}

TEST_F(LayerRdnCfg, ThePagesInTheirOrder) {
  const Ref<IMapCfgStore> store = NewMapCfgStorage();
  Ref<TCfgReg> reg = MakeRef<TCfgReg>(store);
  TLayerRdnCfg cfg;
  cfg.RegisterConfiguration(reg, Section, "Mapové vrstvy\\Silniční síť");
  const TRegisterFrames frames = reg->RegFrames();
  const std::string D = "Mapové vrstvy\\Silniční síť";
  struct TPage {
    std::string Section, Description;
    const char* Caption;
  };
  std::vector<TPage> expected = {
      {"Layers\\RDN", D, "Silniční síť"},
      {"Layers\\RDN\\Roadlap", D + "\\Úseky", "Úseky silniční sítě"},
      {"Layers\\RDN\\Roadlap\\Label", D + "\\Úseky\\Atributy popisek", "Atributy zobrazení textu"},
      {"Layers\\RDN\\Roadlap\\Stat", D + "\\Úseky\\Atributy staničení", "Atributy zobrazení textu"},
      {"Layers\\RDN\\Roadlap\\Class\\D", D + "\\Úseky\\Třída silnice\\1. Dálnice", nullptr},
      {"Layers\\RDN\\Roadlap\\Class\\R", D + "\\Úseky\\Třída silnice\\2. Rychlostní silnice", nullptr},
      {"Layers\\RDN\\Roadlap\\Class\\I", D + "\\Úseky\\Třída silnice\\3. Silnice I. třídy", nullptr},
      {"Layers\\RDN\\Roadlap\\Class\\II", D + "\\Úseky\\Třída silnice\\4. Silnice II. třídy", nullptr},
      {"Layers\\RDN\\Roadlap\\Class\\III", D + "\\Úseky\\Třída silnice\\5.  Silnice III. třídy", nullptr},
      {"Layers\\RDN\\Junction", D + "\\Uzly", "Uzly silniční sítě"},
  };
  for (int j = 1; j < JunctionCharacterCount; ++j)
    expected.push_back({std::string("Layers\\RDN\\Junction\\Character\\") + JunctionCharacterSigns[std::size_t(j)],
                        D + "\\Uzly\\Charakter\\" + (j < 10 ? "0" : "") + std::to_string(j) + ". " +
                            JunctionCharacterCaptions[std::size_t(j)],
                        nullptr});
  expected.push_back({"Layers\\RDN\\Junction\\Label", D + "\\Uzly\\Atributy popisky", "Atributy popisky uzlu"});
  ASSERT_EQ(frames.size(), expected.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].Section, expected[i].Section) << i;
    EXPECT_EQ(frames[i].Description, expected[i].Description) << i;
    if (expected[i].Caption) {
      EXPECT_EQ(frames[i].Caption, expected[i].Caption) << i;
    }
  }
  EXPECT_EQ(frames[10].Description, D + "\\Uzly\\Charakter\\01. Křižovatka úrovňová");
  EXPECT_EQ(frames[23].Description, D + "\\Uzly\\Charakter\\14. Hranice okresu");
}

TEST_F(LayerRdnCfg, WithoutTheDrawingTheTreeHasNoRowOfTheLayer) {
  TLayerRdnCfg cfg;
  Ref<IldItem> root = TldItem::CreateRoot();
  cfg.WDADefine(root);
  EXPECT_EQ(root->ItemCount(), 0);
  // With the drawing the layer's row is there, named and tagged by its sign.
  Rdn->ObjFile = true;
  cfg.WDADefine(root);
  ASSERT_EQ(root->ItemCount(), 1);
  Ref<IldItem> layer = root->Items(0);
  EXPECT_EQ(layer->Name(), "Layer");
  EXPECT_EQ(layer->Tag().AsString(), "RDN");
  EXPECT_EQ(layer->Text(), "Silniční síť");
}

TEST_F(LayerRdnCfg, TheTreesSwitchesAreTheWindowChecks) {
  Rdn->ObjFile = true;
  TLayerRdnCfg cfg;
  Ref<IldItem> root = TldItem::CreateRoot();
  cfg.WDADefine(root);
  Ref<IldItem> layer = root->Items(0);
  EXPECT_TRUE(layer->DrawVisible() && layer->IdentVisible());
  ASSERT_EQ(layer->ItemCount(), 2);
  const struct {
    Ref<IldItem> Parent;
    const char* Text;
    std::vector<std::pair<const char*, const char*>> Children;
  } branches[] = {
      {layer->Items(0), "úseky", {{"RoadlapLine", "spojnice"}, {"RoadlapLabel", "názvy silnic"}, {"RoadlapStat", "staničení"}}},
      {layer->Items(1), "uzly", {{"JunctionSymbol", "symbol"}, {"JunctionLabel", "popisky"}}},
  };
  for (const auto& b : branches) {
    EXPECT_EQ(b.Parent->Text(), b.Text);
    EXPECT_TRUE(b.Parent->DrawVisible() && b.Parent->IdentVisible()) << b.Text;
    ASSERT_EQ(b.Parent->ItemCount(), int(b.Children.size())) << b.Text;
    for (std::size_t i = 0; i < b.Children.size(); ++i) {
      const Ref<IldItem> child = b.Parent->Items(int(i));
      EXPECT_EQ(child->Name(), b.Children[i].first);
      EXPECT_EQ(child->Text(), b.Children[i].second);
      EXPECT_TRUE(child->DrawVisible()) << child->Name();
      EXPECT_FALSE(child->IdentVisible()) << child->Name();
    }
  }

  // Each item's draw switch alone, in the one window.
  const struct {
    Ref<IldItem> Item;
    TWindowCheck TLayerRdnCfgRec::*Switch;
  } draws[] = {{layer, &TLayerRdnCfgRec::Draw},
               {layer->Items(0), &TLayerRdnCfgRec::RoadLapDraw},
               {layer->Items(0)->Items(0), &TLayerRdnCfgRec::RoadLapLineDraw},
               {layer->Items(0)->Items(1), &TLayerRdnCfgRec::RoadLapLabelDraw},
               {layer->Items(0)->Items(2), &TLayerRdnCfgRec::RoadLapStatDraw},
               {layer->Items(1), &TLayerRdnCfgRec::JunctionDraw},
               {layer->Items(1)->Items(0), &TLayerRdnCfgRec::JunctionSymbolDraw}};
  for (const auto& d : draws) {
    cfg.SetCfg(DefaultLayerRdnCfg);
    cfg.WDASaveValue(atDraw, d.Item.get(), 2, false);
    EXPECT_FALSE((cfg.Cfg().*d.Switch)[2]) << d.Item->Name();
    EXPECT_TRUE((cfg.Cfg().*d.Switch)[1]) << d.Item->Name();
    EXPECT_FALSE(cfg.WDALoadValue(atDraw, d.Item.get(), 2)) << d.Item->Name();
    EXPECT_TRUE(cfg.WDALoadValue(atDraw, d.Item.get(), 3)) << d.Item->Name();
    EXPECT_TRUE(cfg.WDALoadValue(atIdent, layer.get(), 2)) << "identification untouched: " << d.Item->Name();
  }
  cfg.SetCfg(DefaultLayerRdnCfg);
  const Ref<IldItem> junctionLabel = layer->Items(1)->Items(1);
  EXPECT_FALSE(cfg.WDALoadValue(atDraw, junctionLabel.get(), 0)) << "off by default";
  cfg.WDASaveValue(atDraw, junctionLabel.get(), 0, true);
  EXPECT_TRUE(cfg.GetJunctionLabelDraw(0));
  EXPECT_FALSE(cfg.GetJunctionLabelDraw(1));

  // Identification: the layer, the laps and the junctions only.
  const Ref<IldItem> line = layer->Items(0)->Items(0);
  EXPECT_FALSE(cfg.WDALoadValue(atIdent, line.get(), 1)) << "a line has no identification switch";
  cfg.WDASaveValue(atIdent, line.get(), 1, false);
  EXPECT_TRUE(cfg.GetRoadlapLineDraw(1) && cfg.GetRoadlapIdent(1) && cfg.GetIdent(1));
  cfg.WDASaveValue(atIdent, layer->Items(0).get(), 0, false);
  EXPECT_FALSE(cfg.GetRoadlapIdent(0));
  EXPECT_TRUE(cfg.GetRoadlapDraw(0));
  cfg.WDASaveValue(atIdent, layer->Items(1).get(), 3, false);
  EXPECT_FALSE(cfg.GetJunctionIdent(3));
  cfg.WDASaveValue(atIdent, layer.get(), 1, false);
  EXPECT_FALSE(cfg.GetIdent(1));
  cfg.WDASaveValue(atActive, layer.get(), 2, false);
  EXPECT_TRUE(cfg.GetDraw(2) && cfg.GetIdent(2));
  EXPECT_FALSE(cfg.WDALoadValue(atDraw, layer.get(), 4)) << "no fifth window";
}

}  // namespace
}  // namespace korvi::stntest
