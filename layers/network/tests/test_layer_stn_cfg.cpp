// The street-network layer's settings: the defaults of an empty section, a save read back to the
// same settings, the compound texts, and the communication types' styles.
#include <gtest/gtest.h>

#include "config/T_MapCfgStorage.h"
#include "layers/network/S_LayerStnCfg.h"
#include "layers/network/tests/StnTestKit.h"
#include "objects/R_PileStreams.h"

namespace korvi::stntest {
namespace {

std::vector<std::uint8_t> Bytes(const TPileAttr& A) { return PileAttrToBytes(A); }

class LayerStnCfg : public StnFixture {
protected:
  // What a configuration saves, as text: equal texts are equal settings.
  static std::string Saved(TLayerStnCfg& Cfg) {
    TMapCfgStorage store;
    Cfg.SaveConfiguration(store, "Layers\\STN");
    return store.Text();
  }
};

TEST_F(LayerStnCfg, AnEmptySectionGivesTheDefaults) {
  TLayerStnCfg cfg;
  TMapCfgStorage empty;
  cfg.LoadConfiguration(empty, "Layers\\STN");
  for (int w = 0; w < 4; ++w) {
    EXPECT_TRUE(cfg.GetDraw(w) && cfg.GetIdent(w) && cfg.GetStreetlapDraw(w) && cfg.GetStreetlapIdent(w)) << w;
    EXPECT_TRUE(cfg.GetStreetlapLineDraw(w) && cfg.GetStreetlapLabelDraw(w) && cfg.GetCrossingDraw(w)) << w;
    EXPECT_TRUE(cfg.GetCrossingIdent(w) && cfg.GetCrossingSymbolDraw(w) && cfg.GetCrossingLabelDraw(w)) << w;
    EXPECT_FALSE(cfg.GetOwnLabelDraw(w)) << "own labels are drawn in no window: " << w;
  }
  EXPECT_EQ(cfg.RenderQuality(), lrqCommon);
  EXPECT_FALSE(cfg.AutoConnect());
  EXPECT_EQ(cfg.StreetlapLineScaleRange().Max, 25000);
  EXPECT_EQ(cfg.StreetlapLabelScaleRange().Max, 5000);
  EXPECT_EQ(cfg.CrossingSybmolScaleRange().Max, 10000);
  EXPECT_EQ(cfg.CrossingLabelScaleRange().Max, 5000);
  EXPECT_EQ(cfg.OwnLabelScaleRange().Max, 5000);
  EXPECT_TRUE(cfg.StreetlapLabelShowNoname());
  EXPECT_EQ(cfg.StreetLapTypeHighlight(), shCommClass);
  EXPECT_EQ(cfg.StreetLapLabelCompound(), 1u << scStreetName);
  EXPECT_EQ(cfg.CrossingLabelCompound(), 1u << ccNumber);
  EXPECT_EQ(cfg.StreetlapArrowSize().Size, 3.0);
  EXPECT_EQ(cfg.StreetlapArrowSize().Units, muDynamic);
  EXPECT_EQ(cfg.GetStreetlapDisplay(ctLap)->Color(), 9);
  EXPECT_EQ(cfg.GetStreetlapDisplay(ctNN)->Color(), 12);
  EXPECT_EQ(cfg.GetCrossingDisplay(ctCrossing)->Color(), 14);
  EXPECT_EQ(cfg.GetCrossingDisplay(ctIntermediate)->Color(), 10);
  EXPECT_EQ(cfg.OwnLabelDisplay()->Height().Units, muMeter);
  for (int c = 0; c < CommunicationClassCount; ++c)
    EXPECT_EQ(Bytes(cfg.GetStreetlapClassDisplay(c)), Bytes(DefaultCommunicationClassStyles[std::size_t(c)])) << c;
  EXPECT_EQ(cfg.GetStreetlapClassDisplay(7).LineStyle, dsThickDash);
  EXPECT_EQ(cfg.GetStreetlapClassDisplay(4).LineColor, 9);
  // The drawing configuration of the layer's tables.
  const TGrfDrawCfg draw = cfg.GetDrawCfg("", TJivFullName::Make("DATA", "StreetNet_Lap", ""));
  EXPECT_EQ(draw.Table.TableName, "StreetNet_Lap");
  EXPECT_EQ(draw.Obj.LabelDisplayMode, ldmObject);
  EXPECT_EQ(draw.Obj.LineLabel, llMappedSize);
  EXPECT_EQ(draw.Obj.LineLabelStep, 1000.0);
  EXPECT_EQ(draw.Obj.LineDirectionArrowStep, 100.0);
  EXPECT_EQ(draw.Obj.LineDirectionArrowSize.Size, 3.0);
}

TEST_F(LayerStnCfg, SavedSettingsLoadBackTheSame) {
  Stn->CommTypeLines = {"1=Obslužná", "4=Sběrná"};
  TLayerStnCfg cfg;
  TMapCfgStorage empty;
  cfg.LoadConfiguration(empty, "Layers\\STN");
  TLayerStnCfgRec rec = cfg.Cfg();
  rec.RenderQuality = lrqBest;
  rec.Draw[2] = false;
  rec.StreetlapLabelDraw[1] = false;
  rec.OwnLabelDraw[3] = true;
  rec.StreetlapLineScaleRange = {100, 12500.5};
  rec.StreetLapTypeHighlight = shCommType;
  rec.StreetlapLabelCompound = (1u << scStreetNumber) | (1u << scCommunicationNumber);
  rec.CrossingLabelCompound = (1u << ccName) | (1u << ccShoulders);
  rec.StreetlapArrowSize = {2.5, muPoint};
  rec.AutoConnect = true;
  cfg.SetCfg(rec);
  TPileAttr red = DefaultCommunicationTypeStyle;
  red.LineColor = 3;
  cfg.SetCommTypeDisplay(4, red);
  TPileAttr thick = DefaultCommunicationClassStyles[2];
  thick.LineWidth = {4.0, muPoint};
  cfg.SetClassDisplay(2, thick);
  cfg.GetCrossingDisplay(ctIntermediate)->SetColor(5);
  cfg.OwnLabelDisplay()->SetFontName("Verdana");

  TMapCfgStorage store;
  cfg.SaveConfiguration(store, "Layers\\STN");
  TLayerStnCfg back;
  back.LoadConfiguration(store, "Layers\\STN");
  EXPECT_EQ(Saved(back), Saved(cfg));
  EXPECT_EQ(back.RenderQuality(), lrqBest);
  EXPECT_FALSE(back.GetDraw(2));
  EXPECT_TRUE(back.GetOwnLabelDraw(3));
  EXPECT_EQ(back.StreetlapLineScaleRange().Min, 100);
  EXPECT_EQ(back.StreetLapLabelCompound(), rec.StreetlapLabelCompound);
  EXPECT_EQ(back.CrossingLabelCompound(), rec.CrossingLabelCompound);
  EXPECT_EQ(Bytes(back.GetStreetLapCommTypeDisplay(4)), Bytes(red));
  EXPECT_EQ(Bytes(back.GetStreetlapClassDisplay(2)), Bytes(thick));
  EXPECT_EQ(back.GetCrossingDisplay(ctIntermediate)->Color(), 5);
  EXPECT_EQ(back.OwnLabelDisplay()->FontName(), "Verdana");
  EXPECT_TRUE(back.AutoConnect());
  EXPECT_EQ(store.ReadString("Layers\\STN\\Streetlap", "LabelCompound", ""), "C, K");
  EXPECT_EQ(store.ReadString("Layers\\STN\\Crossing", "LabelCompound", ""), "N, S");
}

TEST_F(LayerStnCfg, CompoundTextsAreReadWithoutRegardToCaseOrOrder) {
  const struct {
    const char* Text;
    TStreetLapCompound Lap;
    TCrossingCompound Crossing;
  } cases[] = {
      {"k, n", (1u << scStreetName) | (1u << scCommunicationNumber), 1u << ccName},
      {"N, C, K", 7, 3},
      {" c ,x, s", 1u << scStreetNumber, (1u << ccNumber) | (1u << ccShoulders)},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StreetLapCompoundFromText(c.Text), c.Lap) << c.Text;
    EXPECT_EQ(CrossingCompoundFromText(c.Text), c.Crossing) << c.Text;
  }
  TMapCfgStorage store;
  store.WriteString("Layers\\STN\\Streetlap", "LabelCompound", "k, n");
  TLayerStnCfg cfg;
  cfg.LoadConfiguration(store, "Layers\\STN");
  EXPECT_EQ(cfg.StreetLapLabelCompound(), (1u << scStreetName) | (1u << scCommunicationNumber));
}

// A communication type the layer gained after the styles were saved has the default style until
// one is saved for it; a code not in the list has it too.
TEST_F(LayerStnCfg, NewCommunicationTypesGetTheDefaultStyle) {
  Stn->CommTypeLines = {"1=Obslužná"};
  TLayerStnCfg cfg;
  TMapCfgStorage store;
  cfg.LoadConfiguration(store, "Layers\\STN");
  TPileAttr blue = DefaultCommunicationTypeStyle;
  blue.LineColor = 7;
  cfg.SetCommTypeDisplay(1, blue);
  cfg.SaveConfiguration(store, "Layers\\STN");

  Stn->CommTypeLines = {"1=Obslužná", "2=Sběrná", "x=Chybná"};
  TLayerStnCfg later;
  later.LoadConfiguration(store, "Layers\\STN");
  ASSERT_EQ(later.CommTypes().size(), 3u);
  EXPECT_EQ(later.CommTypes()[1].Name, "Sběrná");
  EXPECT_EQ(later.CommTypes()[2].Code, 0) << "a code that is no number reads 0";
  EXPECT_EQ(Bytes(later.GetStreetLapCommTypeDisplay(1)), Bytes(blue));
  EXPECT_EQ(Bytes(later.GetStreetLapCommTypeDisplay(2)), Bytes(DefaultCommunicationTypeStyle));
  EXPECT_EQ(Bytes(later.GetStreetLapCommTypeDisplay(99)), Bytes(DefaultCommunicationTypeStyle));
  // A class past the list is drawn as an unclassified lap.
  EXPECT_EQ(Bytes(later.GetStreetlapClassDisplay(20)), Bytes(DefaultCommunicationClassStyles[0]));
}

}  // namespace
}  // namespace korvi::stntest
