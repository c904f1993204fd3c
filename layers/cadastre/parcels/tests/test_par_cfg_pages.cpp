// The parcel layer's settings pages on the real pages of the settings dialog: every page is
// registered under its section and tree path, and what the style pages save is what the layer's
// configuration reads back.

#include <gtest/gtest.h>

#include <memory>

#include "config/Fr_CfgAttrList.h"
#include "config/Fr_CfgDrawIdentTree.h"
#include "config/Fr_CfgUni.h"
#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "dbaccess/tests/QtTestEnv.h"
#include "layers/cadastre/parcels/S_LayerPar.h"
#include "layers/cadastre/parcels/tests/ParFixtureKit.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

using namespace partest;

const std::string Sec = "Layers\\PAR", Desc = "Mapové vrstvy\\Parcely";

class ParCfgPages : public ParFixture {
protected:
  void SetUp() override {
    qttest::EnsureApp();
    ParFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    SetSilentMode(true);
    Mgr->SessionAddAlias("applic", "eng");
    Layer = TLayerPar::CreateWithCfg();
    Layer->SetDatabaseName("DATA");
    Layer->Activate();
    ASSERT_TRUE(Layer->FetchExistsDataFile());
  }
  void TearDown() override {
    if (Layer) Layer->Deactivate();
    Layer = nullptr;
    ParFixture::TearDown();
  }
  // The registrations of the layer's configuration over the store.
  TRegisterFrames Pages(const Ref<IMapCfgStore>& Store) {
    auto reg = MakeRef<TCfgReg>(Store);
    Layer->Cfg()->RegisterConfiguration(reg, Sec, Desc);
    return reg->RegFrames();
  }
  static const TRegisterFrame* Page(const TRegisterFrames& Frames, const std::string& Section) {
    for (const TRegisterFrame& f : Frames)
      if (f.Section == Section) return &f;
    ADD_FAILURE() << "no page of " << Section;
    return nullptr;
  }
  // The page shown from the store, every value marked and saved into another store.
  template <class TPage>
  void Through(const TRegisterFrame& Frame, const Ref<IMapCfgStore>& From, const Ref<IMapCfgStore>& To,
               bool Defaults = false) {
    auto page = std::make_unique<TPage>();
    page->SetSection(Frame.Section);
    page->SetCaption(Frame.Caption);
    page->SetOnActivate(Frame.OnActivate);
    page->Activate();
    if (Defaults)
      page->Default(From);
    else
      page->Load(From);
    page->Select();
    page->Save(To);
  }

  Ref<TLayerPar> Layer;
};

TEST_F(ParCfgPages, EveryPageIsRegisteredUnderItsSectionAndPath) {
  const TRegisterFrames frames = Pages(NewMapCfgStorage());
  struct Expected {
    std::string Section, Description, Caption;
    TCfgFrameType Type;
  };
  const Expected expected[] = {
      {Sec, Desc, "Parcely", cftUni},
      {Sec + "\\NumAttr", Desc + "\\Parcelní čísla", "Nastavení parcelních čísel", cftUni},
      {Sec + "\\LineAttr", Desc + "\\Liniové hranice", "Nastavení liniových hranic parcel", cftUni},
      {Sec + "\\Building", Desc + "\\Budovy", "Nastavení zobrazení budov", cftUni},
      {Sec + "\\NumAttr\\Attrib", Desc + "\\Parcelní čísla\\Atributy", "Atributy parcelních čísel", cftUni},
      {Sec + "\\Building\\Attrib", Desc + "\\Budovy\\Atributy", "Atributy zobrazení ploch", cftUni},
      {Sec + "\\AreaAttr", Desc + "\\Plošné hranice", "Nastavení plošných hranic parcel", cftUni},
      {Sec + "\\AreaAttr\\Attrib", Desc + "\\Plošné hranice\\Atributy využití", "Atributy plošné hranice", cftAttrList},
      {Sec + "\\AreaAttr\\Show", Desc + "\\Plošné hranice\\Zobrazení", "Zobrazení stylů plošné hranice",
       cftDrawIdentTree},
      {Sec + "\\AreaAttr\\SeleAttrib", Desc + "\\Plošné hranice\\Vybrané parcely", "Atributy zobrazení ploch", cftUni},
  };
  // The eleventh, the boundary pen's, is the line set's own with its own caption.
  EXPECT_EQ(frames.size(), std::size(expected) + 1);
  ASSERT_TRUE(Page(frames, Sec + "\\LineAttr\\Attrib"));
  EXPECT_EQ(Page(frames, Sec + "\\LineAttr\\Attrib")->Description, Desc + "\\Liniové hranice\\Atributy");
  for (const Expected& e : expected) {
    const TRegisterFrame* f = Page(frames, e.Section);
    if (!f) continue;
    EXPECT_EQ(f->Description, e.Description) << e.Section;
    EXPECT_EQ(f->Caption, e.Caption) << e.Section;
    EXPECT_EQ(f->FrameType, e.Type) << e.Section;
  }
}

TEST_F(ParCfgPages, TheStylePagesSaveWhatTheConfigurationReads) {
  TLayerParCfg& cfg = *Layer->Cfg();
  TPileAttr building = cfg.BuildingAttr();
  building.LineColor = 7;
  building.LineWidth = TMapSize{2.5, muPoint};
  building.FillingUse = false;
  building.FillingFgOpacity = 128;
  cfg.SetBuildingAttr(building);
  TPileAttr sele = cfg.SeleAttr();
  sele.LineColor = 3;
  sele.FillingStyle = hsSolid;
  cfg.SetSeleAttr(sele);
  cfg.SetMaxSelePlots(2500);
  TPileAttr water = cfg.PlotUtilizationStyle(5);
  water.FillingFgColor = 99;
  water.LineOpacity = 200;
  cfg.SetPlotUtilizationStyle(5, water);
  cfg.SetShowAreaDraw(7, 3, false);
  cfg.SetShowAreaIdent(16, 0, false);
  const Ref<IMapCfgStore> in = NewMapCfgStorage(), out = NewMapCfgStorage();
  cfg.SaveConfiguration(*in, Sec);
  const TRegisterFrames frames = Pages(in);
  Through<TCfgUniFrm>(*Page(frames, Sec + "\\Building\\Attrib"), in, out);
  Through<TCfgUniFrm>(*Page(frames, Sec + "\\AreaAttr\\SeleAttrib"), in, out);
  Through<TCfgAttrListFrm>(*Page(frames, Sec + "\\AreaAttr\\Attrib"), in, out);
  Through<TCfgDrawIdentTreeFrm>(*Page(frames, Sec + "\\AreaAttr\\Show"), in, out);
  TLayerParCfg back;
  back.LoadConfiguration(*out, Sec);
  EXPECT_EQ(back.BuildingAttr().LineColor, 7);
  EXPECT_DOUBLE_EQ(back.BuildingAttr().LineWidth.Size, 2.5);
  EXPECT_FALSE(back.BuildingAttr().FillingUse);
  EXPECT_EQ(back.BuildingAttr().FillingFgOpacity, 128);
  EXPECT_EQ(back.SeleAttr().LineColor, 3);
  EXPECT_EQ(back.SeleAttr().FillingStyle, hsSolid);
  EXPECT_EQ(back.MaxSelePlots(), 2500u);
  EXPECT_EQ(back.PlotUtilizationStyle(5).FillingFgColor, 99);
  EXPECT_EQ(back.PlotUtilizationStyle(5).LineOpacity, 200);
  EXPECT_EQ(back.PlotUtilizationStyle(4).FillingFgColor, 70);
  EXPECT_FALSE(back.GetShowAreaDraw(7, 3));
  EXPECT_TRUE(back.GetShowAreaDraw(7, 2));
  EXPECT_FALSE(back.GetShowAreaIdent(16, 0));
  EXPECT_TRUE(back.GetShowAreaIdent(15, 0));
}

TEST_F(ParCfgPages, TheDefaultButtonLeavesTheUndeterminedAndTheErrorsUnfilled) {
  const Ref<IMapCfgStore> empty = NewMapCfgStorage(), out = NewMapCfgStorage();
  Through<TCfgAttrListFrm>(*Page(Pages(empty), Sec + "\\AreaAttr\\Attrib"), empty, out, true);
  TLayerParCfg back;
  back.LoadConfiguration(*out, Sec);
  for (int code = 0; code < ParLandTypeCount; ++code) {
    EXPECT_EQ(back.PlotUtilizationStyle(code).FillingUse, code != 0 && code != 12) << code;
    EXPECT_EQ(back.PlotUtilizationStyle(code).FillingFgColor, ParLandTypeDefault(code).FillingFgColor) << code;
  }
  // Without stored styles every land type is filled.
  TLayerParCfg loaded;
  loaded.LoadConfiguration(*empty, Sec);
  EXPECT_TRUE(loaded.PlotUtilizationStyle(0).FillingUse && loaded.PlotUtilizationStyle(12).FillingUse);
}

TEST(ParPileAttrib, OnlyTheGroupsGivenAreKeptAndATextZoomOfNothingReadsOne) {
  const Ref<IMapCfgStore> store = NewMapCfgStorage();
  TPileAttr a;
  a.LineColor = 9;
  a.FillingFgColor = 11;
  a.TextColor = 13;
  a.TextZoom = 0;
  WritePileAttrib(*store, "S", (1u << ptDraw) | (1u << ptText), a);
  EXPECT_TRUE(store->KeyExists("S", "LineColor"));
  EXPECT_TRUE(store->KeyExists("S", "TextColor"));
  EXPECT_FALSE(store->KeyExists("S", "FillingFgColor"));
  TPileAttr def;
  def.FillingFgColor = 4;
  TPileAttr back;
  ReadPileAttrib(*store, "S", (1u << ptDraw) | (1u << ptFill) | (1u << ptText), back, def);
  EXPECT_EQ(back.LineColor, 9);
  EXPECT_EQ(back.TextColor, 13);
  EXPECT_EQ(back.FillingFgColor, 4) << "a group not stored reads its default";
  EXPECT_FLOAT_EQ(back.TextZoom, 1.0f);
}

}  // namespace
}  // namespace korvi
