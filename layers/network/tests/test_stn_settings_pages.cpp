// The street network's settings pages and its branch of the display tree: the pages in their
// order with and without own labels, the class and type style pages over the layer's list and
// defaults, the tree with and without the network's drawing, and its switches per window.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "config/Fr_CfgAttrList.h"
#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "layers/network/S_LayerStnCfg.h"
#include "layers/network/tests/StnTestKit.h"
#include "objects/R_PileStreams.h"

namespace korvi::stntest {
namespace {

class StnSettingsPages : public StnFixture {
protected:
  TRegisterFrames Register(TLayerStnCfg& Cfg) {
    Store = NewMapCfgStorage();
    Ref<TCfgReg> reg = MakeRef<TCfgReg>(Store);
    Cfg.RegisterConfiguration(reg, "Layers\\STN", "Mapové vrstvy\\Uliční síť");
    return reg->RegFrames();
  }
  Ref<IMapCfgStore> Store;
};

TEST_F(StnSettingsPages, ThePagesInTheirOrderAndTheOwnLabelsOnlyWhenTheLayerHasThem) {
  const struct {
    const char *Section, *Description, *Caption;
  } expected[] = {
      {"Layers\\STN", "Mapové vrstvy\\Uliční síť", "Uliční síť"},
      {"Layers\\STN\\Streetlap", "Mapové vrstvy\\Uliční síť\\Úseky", "Úseky liniové sítě"},
      {"Layers\\STN\\Streetlap\\Streetlap", "Mapové vrstvy\\Uliční síť\\Úseky\\Atributy spojnice", nullptr},
      {"Layers\\STN\\Streetlap\\StreetlapNN", "Mapové vrstvy\\Uliční síť\\Úseky\\Atributy spojnice NN", nullptr},
      {"Layers\\STN\\Streetlap\\CommunicationClass", "Mapové vrstvy\\Uliční síť\\Úseky\\Třída komunikace",
       "Atributy třídy komunikace"},
      {"Layers\\STN\\Streetlap\\CommunicationType", "Mapové vrstvy\\Uliční síť\\Úseky\\Typ komunikace",
       "Atributy typů komunikace"},
      {"Layers\\STN\\Crossing\\Crossing", "Mapové vrstvy\\Uliční síť\\Uzly\\Atributy křižovatky", nullptr},
      {"Layers\\STN\\Crossing\\Intermediate", "Mapové vrstvy\\Uliční síť\\Uzly\\Atributy vloženého bodu", nullptr},
      {"Layers\\STN\\Streetlap\\Label", "Mapové vrstvy\\Uliční síť\\Úseky\\Atributy popisek", "Atributy zobrazení textu"},
      {"Layers\\STN\\Crossing", "Mapové vrstvy\\Uliční síť\\Uzly", "Uzly liniové sítě"},
      {"Layers\\STN\\Crossing\\Label", "Mapové vrstvy\\Uliční síť\\Uzly\\Atributy popisky", "Atributy popisky uzlu"},
      {"Layers\\STN\\OwnLabel", "Mapové vrstvy\\Uliční síť\\Vlastní popisky", "Vlastní popisky liniové sítě"},
      {"Layers\\STN\\OwnLabel\\Display", "Mapové vrstvy\\Uliční síť\\Vlastní popisky\\Atributy",
       "Atributy zobrazení textu"},
  };
  for (bool own : {false, true}) {
    Stn->OwnLabels = own;
    TLayerStnCfg cfg;
    const TRegisterFrames frames = Register(cfg);
    ASSERT_EQ(frames.size(), own ? 13u : 11u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].Section, expected[i].Section) << i;
      EXPECT_EQ(frames[i].Description, expected[i].Description) << i;
      if (expected[i].Caption) {
        EXPECT_EQ(frames[i].Caption, expected[i].Caption) << i;
      }
    }
  }
}

TEST_F(StnSettingsPages, TheClassAndTypePagesListTheirItemsWithTheirDefaults) {
  Stn->CommTypeLines = {"3=Sběrná", "8=Obslužná"};
  TLayerStnCfg cfg;
  const TRegisterFrames frames = Register(cfg);
  // Added after the registration: the page lists what the layer knew then.
  Stn->CommTypeLines.push_back("9=Pozdní");

  TCfgAttrListFrm classes;
  classes.SetSection(frames[4].Section);
  classes.SetOnActivate(frames[4].OnActivate);
  classes.Activate();
  ASSERT_EQ(classes.Tree()->topLevelItemCount(), CommunicationClassCount);
  EXPECT_EQ(classes.NodeOf(0)->text(0).toStdString(), std::string("0 ") + CommunicationClassNames[0]);
  EXPECT_EQ(classes.NodeOf(13)->text(0).toStdString(), std::string("13 ") + CommunicationClassNames[13]);
  classes.Load(Store);
  for (int c = 0; c < CommunicationClassCount; ++c) {
    const TPileAttr s = classes.StyleOf(classes.NodeOf(c));
    EXPECT_EQ(s.LineStyle, DefaultCommunicationClassStyles[std::size_t(c)].LineStyle) << c;
    EXPECT_EQ(s.LineColor, DefaultCommunicationClassStyles[std::size_t(c)].LineColor) << c;
  }

  TCfgAttrListFrm types;
  types.SetSection(frames[5].Section);
  types.SetOnActivate(frames[5].OnActivate);
  types.Activate();
  ASSERT_EQ(types.Tree()->topLevelItemCount(), 2);
  ASSERT_TRUE(types.NodeOf(8));
  EXPECT_EQ(types.NodeOf(8)->text(0).toStdString(), "8 Obslužná");
  types.Load(Store);
  EXPECT_EQ(types.StyleOf(types.NodeOf(3)).LineWidth.Size, DefaultCommunicationTypeStyle.LineWidth.Size);

  // What the page writes is what the settings read.
  TPileAttr style = DefaultCommunicationClassStyles[6];
  style.LineColor = 44;
  WritePileAttrToCfg(Ref<ICfgStorage>(Store.get()), "Layers\\STN\\Streetlap\\CommunicationClass", "Style6", style);
  cfg.LoadConfiguration(*Store, "Layers\\STN");
  EXPECT_EQ(cfg.GetStreetlapClassDisplay(6).LineColor, 44);
}

TEST_F(StnSettingsPages, WithoutTheDrawingTheTreeHasTheLayerAloneWithoutItsBoxes) {
  TLayerStnCfg cfg;
  Ref<IldItem> root = TldItem::CreateRoot();
  cfg.WDADefine(root);
  ASSERT_EQ(root->ItemCount(), 1);
  Ref<IldItem> layer = root->Items(0);
  EXPECT_EQ(layer->Name(), "Layer");
  EXPECT_EQ(layer->Tag().AsString(), "STN");
  EXPECT_EQ(layer->Text(), "Uliční síť");
  EXPECT_FALSE(layer->DrawVisible());
  EXPECT_FALSE(layer->IdentVisible());
  EXPECT_EQ(layer->ItemCount(), 0);
}

TEST_F(StnSettingsPages, TheTreesSwitchesAreTheWindowChecks) {
  Stn->ObjFile = true;
  for (bool own : {false, true}) {
    Stn->OwnLabels = own;
    TLayerStnCfg cfg;
    Ref<IldItem> root = TldItem::CreateRoot();
    cfg.WDADefine(root);
    Ref<IldItem> layer = root->Items(0);
    EXPECT_TRUE(layer->DrawVisible() && layer->IdentVisible());
    ASSERT_EQ(layer->ItemCount(), own ? 3 : 2);
    Ref<IldItem> lap = layer->Items(0), crossing = layer->Items(1);
    EXPECT_EQ(lap->Text(), "úseky");
    EXPECT_TRUE(lap->IdentVisible());
    ASSERT_EQ(lap->ItemCount(), 2);
    Ref<IldItem> line = lap->Items(0);
    EXPECT_EQ(line->Text(), "spojnice");
    EXPECT_FALSE(line->IdentVisible());
    EXPECT_EQ(lap->Items(1)->Text(), "názvy úseků");
    EXPECT_EQ(crossing->Text(), "křižovatky");
    ASSERT_EQ(crossing->ItemCount(), 2);
    EXPECT_EQ(crossing->Items(0)->Text(), "uzly");
    EXPECT_EQ(crossing->Items(1)->Text(), "popisky");
    if (own) {
      EXPECT_EQ(layer->Items(2)->Text(), "Vlastní popis");
    }

    // "spojnice" off in window 2 changes that switch alone.
    cfg.WDASaveValue(atDraw, line.get(), 2, false);
    const TLayerStnCfgRec& r = cfg.Cfg();
    EXPECT_FALSE(r.StreetlapLineDraw[2]);
    EXPECT_TRUE(r.StreetlapLineDraw[1] && r.StreetlapLineDraw[3]);
    EXPECT_TRUE(r.StreetlapDraw[2] && r.StreetlapIdent[2] && r.Draw[2]);
    EXPECT_FALSE(cfg.WDALoadValue(atDraw, line.get(), 2));
    EXPECT_TRUE(cfg.WDALoadValue(atDraw, line.get(), 1));
    // A line has no identification switch, and atActive none anywhere: read false, set nothing.
    EXPECT_FALSE(cfg.WDALoadValue(atIdent, line.get(), 1));
    cfg.WDASaveValue(atActive, layer.get(), 1, false);
    EXPECT_TRUE(cfg.GetDraw(1) && cfg.GetIdent(1));
    cfg.WDASaveValue(atIdent, crossing.get(), 0, false);
    EXPECT_FALSE(cfg.GetCrossingIdent(0));
    EXPECT_TRUE(cfg.GetCrossingDraw(0));
    cfg.WDASaveValue(atIdent, layer.get(), 3, false);
    EXPECT_FALSE(cfg.WDALoadValue(atIdent, layer.get(), 3));
    EXPECT_TRUE(cfg.WDALoadValue(atDraw, layer.get(), 3));
  }
}

}  // namespace
}  // namespace korvi::stntest
