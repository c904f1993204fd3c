// The graphic objects with the framework's managers present: names from the layers, drawing
// configurations from the layers and the vector layer, attribute themes, styles and the
// application's label texts.

#include <gtest/gtest.h>

#include <tuple>

#include "mapview/T_MapCanvasOutline.h"
#include "objects/T_ObjDimension.h"
#include "objects/tests/ObjTestKit.h"
#include "objects/tests/TestKinds.h"

using namespace korvi;
using namespace korvi::objtestkit;
using namespace korvi::testkinds;

namespace {

class TStylesDouble : public virtual IObjStyles, public virtual TInterfacedObject {
public:
  bool StyleApply(const std::string& Name, const Ref<IGrfObject>& Obj) override {
    if (Name != Known) return false;
    Obj->SetAttributes(Attrs);
    return true;
  }
  bool StyleAttrs(const std::string& Name, TGrfKind, TGrfAttrs& Out) override {
    if (Name != Known) return false;
    Out = Attrs;
    return true;
  }
  std::string Known;
  TGrfAttrs Attrs;
};

class TLayerCfgDouble : public virtual ILayerGrfCfg, public virtual TInterfacedObject {
public:
  std::int32_t ActiveStyleTheme() override { return 5; }
  std::int32_t ActiveLabelTheme() override { return 7; }
  void GetDrawCfg(const std::string&, const TJivFullName& Table, int, TGrfDrawCfg& Cfg) override {
    ++Asked;
    Cfg = Base;
    Cfg.Table = Table;
  }
  TGrfDrawCfg Base = EmptyGrfDrawCfg();
  int Asked = 0;
};

class TAppDouble : public virtual IGrfAppInterface, public virtual TInterfacedObject {
public:
  void BeforeLabelPaint(const Ref<IGrfObject>& Obj, const TGrfDrawCfg&, std::string& Text) override {
    Text = "app:" + std::to_string(Obj->Number()) + ":" + Text;
  }
};

class TLayerDouble : public virtual ILayerGRF, public virtual TInterfacedObject {
public:
  std::string ObjectName(const Ref<IGrfObject>& Obj) override { return "Strom " + std::to_string(Obj->Number()); }
  void GetDrawCfg(const std::string& Sharing, const TJivFullName& Table, TGrfDrawCfg& Cfg) override {
    Cfg = EmptyGrfDrawCfg();
    Cfg.Table = Table;
    Cfg.LabelTheme = 3;
    Cfg.Obj.LineZoom = Sharing == "x" ? 9 : 2;
  }
  Ref<ILayerGrfCfg> Cfg() override { return LayerCfg; }
  Ref<IGrfAppInterface> App() override { return AppI; }
  Ref<TLayerCfgDouble> LayerCfg = MakeRef<TLayerCfgDouble>();
  Ref<TAppDouble> AppI = MakeRef<TAppDouble>();
};

class TLayersDouble : public virtual ILayerMgr, public virtual TInterfacedObject {
public:
  Ref<ILayerComm> GetLayer(TLayerType L) override { return L == ltGrf ? Ref<ILayerComm>(Layer) : nullptr; }
  Ref<ILayerGRF> Grf() override {
    ++GrfAsked;
    return Layer;
  }
  Ref<TLayerDouble> Layer = MakeRef<TLayerDouble>();
  int GrfAsked = 0;
};

class TUsersDouble : public virtual ISysAdminMgr, public virtual TInterfacedObject {
public:
  std::uint32_t ActiveUser() override { return 1; }
  std::string GetUserName(std::uint32_t U) override { return "Uživatel " + std::to_string(U); }
};

struct TFull : TRegistry {
  TFull() {
    Slots->SetLayers(Ref<ILayerMgr>(Layers));
    Slots->SetSysAdmin(Ref<ISysAdminMgr>(MakeRef<TUsersDouble>()));
  }
  Ref<TLayersDouble> Layers = MakeRef<TLayersDouble>();
};

}  // namespace

TEST(GrfServices, NamesAndConfigurationsComeFromTheLayers) {
  TFull reg;
  Ref<TTestLine> l(new TTestLine());
  l->SetNumber(12);
  EXPECT_EQ(l->ObjectName(), "Linie 0/0/12");
  l->SetLayerType(ltGrf);
  EXPECT_EQ(l->ObjectName(), "Strom 12");
  l->SetLayerType(ltCad);
  EXPECT_EQ(l->ObjectName(), "Linie 0/0/12");
  l->SetLayerType(ltGrf);
  l->SetSharingName("x");
  TGrfDrawCfg cfg;
  l->GetDrawCfg(cfg);
  EXPECT_EQ(cfg.Obj.LineZoom, 9);
  EXPECT_EQ(cfg.LabelTheme, 3);
  TStringList info;
  l->SetHistory(THistoryRec{0, 5, 0, 6});
  l->Info(info, true);
  EXPECT_NE(info.Text().find("Založil: Uživatel 5"), std::string::npos);
  Ref<IXmlNode> x = l->SaveToXML();
  EXPECT_EQ(x->Find("history", 0)->Find("update-user", 0)->Description(), "Uživatel 6");
  EXPECT_EQ(x->Find("idt", 0)->Description(), "Strom 12");
}

TEST(GrfServices, AttributeThemesOfTheVectorLayer) {
  TFull reg;
  reg.Layers->Layer->LayerCfg->Base.LabelTheme = 4;
  reg.Layers->Layer->LayerCfg->Base.StyleTheme = 6;
  Ref<TTestLine> l(new TTestLine());
  l->SetAttributeByKind(akLabelText, TVariant("nový"));
  l->SetAttributeByKind(akStyle, TVariant("Styl"));
  EXPECT_EQ(l->GetLabelText(7), "nový");
  EXPECT_EQ(l->GetStyle(5), "Styl");
  l->SetLabelText(4, "čtený");
  l->SetStyle(6, "Čtený styl");
  EXPECT_EQ(AttrToText(l->GetAttributeByKind(akLabelText)), "čtený");
  EXPECT_EQ(AttrToText(l->GetAttributeByKind(akStyle)), "Čtený styl");
}

// A style's sample answers all its attributes for every object drawn in the style: one pass asks
// the layer for the configuration once, and reads what each kind read alone gives.
TEST(GrfServices, AnAttributePassAsksForTheConfigurationOnceAndReadsWhatEachKindGives) {
  TFull reg;
  Ref<TLayerCfgDouble> layerCfg = reg.Layers->Layer->LayerCfg;
  Ref<TStylesDouble> styles = MakeRef<TStylesDouble>();
  styles->Known = "Plot";
  styles->Attrs = {TGrfAttr{akLabelColor, TVariant(9)}, TGrfAttr{akLabelFontName, TVariant("Verdana")}};
  layerCfg->Base.LabelTheme = 4;
  layerCfg->Base.StyleTheme = 6;
  layerCfg->Base.Styles = Ref<IObjStyles>(styles);
  for (bool applyStyle : {false, true}) {
    SCOPED_TRACE(applyStyle);
    Ref<TTestLine> l(new TTestLine());
    l->SetLabelText(4, "čtený");
    l->SetStyle(6, "Plot");
    TCrossOut c = l->CrossOut();
    c.Kind = ckCross;
    l->SetCrossOut(c);
    l->SetAttributeApplyStyle(applyStyle);
    // The cross-out is the object's own: read without the configuration.
    layerCfg->Asked = 0;
    EXPECT_EQ(AttrToInt(l->GetAttributeByKind(akCrossOutKind)), ckCross);
    EXPECT_EQ(layerCfg->Asked, 0);
    layerCfg->Asked = 0;
    const TGrfAttrs all = l->GetAttributes();
    EXPECT_EQ(layerCfg->Asked, 1);
    ASSERT_FALSE(all.empty());
    bool label = false, style = false, colour = false;
    for (const TGrfAttr& a : all) {
      SCOPED_TRACE(int(a.Kind));
      EXPECT_EQ(AttrToText(a.Value), AttrToText(l->GetAttributeByKind(a.Kind)));
      label = label || (a.Kind == akLabelText && AttrToText(a.Value) == "čtený");
      style = style || (a.Kind == akStyle && AttrToText(a.Value) == "Plot");
      const int wantColour = applyStyle ? 9 : l->LabelDisplay().Color;
      colour = colour || (a.Kind == akLabelColor && AttrToInt(a.Value) == wantColour);
    }
    EXPECT_TRUE(label && style && colour);
  }
}

TEST(GrfServices, StylesOverlayDisplaysCrossOutsAndLabels) {
  TFull reg;
  Ref<TStylesDouble> styles = MakeRef<TStylesDouble>();
  styles->Known = "Kóty";
  styles->Attrs = {TGrfAttr{akDimensionLeaderColor, TVariant(7)}, TGrfAttr{akCrossOutKind, TVariant(3)},
                   TGrfAttr{akLabelColor, TVariant(9)}, TGrfAttr{akFontName, TVariant("Verdana")}};
  Ref<TStylesDouble> defaults = MakeRef<TStylesDouble>();
  defaults->Known = "Záložní";
  defaults->Attrs = {TGrfAttr{akDimensionArrowColor, TVariant(2)}};
  TGrfDrawCfg cfg = EmptyGrfDrawCfg();
  cfg.StyleTheme = 1;
  cfg.Styles = Ref<IObjStyles>(styles);
  cfg.DefaultStyles = Ref<IObjStyles>(defaults);
  reg.Layers->Layer->LayerCfg->Base = cfg;
  Ref<TObjDimension> d(new TObjDimension());
  d->SetStyle(1, "Kóty");
  bool styled = false;
  const TDimensionDisplay disp = d->StyledDisplay(cfg, styled);
  EXPECT_TRUE(styled);
  EXPECT_EQ(disp.LeaderColor, 7);
  EXPECT_EQ(disp.FontName, "Verdana");
  EXPECT_EQ(d->Display().LeaderColor, 0);
  std::string name;
  TCrossOut c = d->CrossOut();
  d->StyleApplyCrossOut(cfg, name, c);
  EXPECT_EQ(name, "Kóty");
  EXPECT_EQ(c.Kind, ckCross);
  TTextCfg t = d->LabelDisplay();
  d->StyleApplyLabelDisp(cfg, name, t);
  EXPECT_EQ(t.Color, 9);
  // A name the style list does not know goes to the default styles.
  d->SetStyle(1, "Záložní");
  EXPECT_EQ(d->StyledDisplay(cfg, styled).ArrowColor, 2);
  // A path without a style of its own takes the nearest style up the path, the user's own
  // before the shared at each step; a path of no known style has none.
  for (const auto& [style, leader, arrow] :
       {std::tuple{"Kóty\\5\\0", 7, 0}, std::tuple{"Záložní\\1", 0, 2}, std::tuple{"Kóty", 7, 0},
        std::tuple{"Jiné\\Kóty", 0, 0}, std::tuple{"\\Kóty", 0, 0}}) {
    SCOPED_TRACE(style);
    d->SetStyle(1, style);
    const TDimensionDisplay up = d->StyledDisplay(cfg, styled);
    EXPECT_EQ(up.LeaderColor, leader);
    EXPECT_EQ(up.ArrowColor, arrow);
  }
  // Without the user's styles the shared ones still apply.
  cfg.Styles = nullptr;
  d->SetStyle(1, "Záložní\\3\\4");
  EXPECT_EQ(d->StyledDisplay(cfg, styled).ArrowColor, 2);
  cfg.Styles = Ref<IObjStyles>(styles);
  d->SetStyle(1, "Záložní");
  // Attribute reads report the style's values when asked to.
  d->SetStyle(1, "Kóty");
  EXPECT_EQ(AttrToInt(d->GetAttributeByKind(akDimensionLeaderColor)), 0);
  d->SetAttributeApplyStyle(true);
  EXPECT_EQ(AttrToInt(d->GetAttributeByKind(akDimensionLeaderColor)), 7);
  // StyleApply copies the style of the table's style theme into the object.
  d->StyleApply(0);
  EXPECT_EQ(d->Display().LeaderColor, 7);
}

TEST(GrfServices, TheApplicationGivesTheLabelText) {
  TFull reg;
  Ref<TTestArea> a(new TTestArea());
  a->E = TLines{TDynCoordFArray{At(60, 60), At(140, 60), At(140, 140), At(60, 140)}};
  a->SetNumber(8);
  a->SetLabelText(0, "x");
  a->SetLayerType(ltGrf);
  Ref<TMapCanvasOutline> mc(new TMapCanvasOutline(200, 200));
  SetMetreProjection(mc->Projection().get());
  TGrfDrawCfg cfg = EmptyGrfDrawCfg();
  cfg.Obj.LabelCfg.FontName = "DejaVu Sans";
  cfg.Obj.LabelCfg.Height = TMapSize{20, muPixel};
  a->DrawLabel(mc.get(), cfg, dmNormal);
  const TLines l = mc->Lines();
  ASSERT_EQ(l.size(), 1u);
  // The frame of "app:8:x" is far wider than that of "x".
  EXPECT_GT(CoordDistance(l[0][0], l[0][1]) + CoordDistance(l[0][1], l[0][2]), 60);
}

TEST(GrfServices, DefinitionsDrawWithTheirOwnPalettes) {
  TFull reg;
  Ref<TObjPaletteTable> def = MakeRef<TObjPaletteTable>(TPalette{{0xFF123456, ""}});
  reg.Cache->Palette = Ref<IObjPalette>(def);
  Ref<TTestLine> l(new TTestLine());
  TGrfDrawCfg cfg = EmptyGrfDrawCfg();
  cfg.Palette = MakeRef<TObjPaletteTable>(TPalette{{0xFF000000, ""}});
  TOwnAttribs own;
  own.UseOutlineColor = true;
  TGrfDrawCfg out;
  l->DefDrawCfg(cfg, own, out, TJivFullName{"D", "Def", ""}, false);
  EXPECT_EQ(out.Table.TableName, "Def");
  EXPECT_EQ(out.OutlinePalette.get(), cfg.Palette.get());
  EXPECT_EQ(out.FillingPalette.get(), static_cast<IObjPalette*>(def.get()));
}

TEST(GrfServices, ADrawingAsksTheRegistryOnceAndItsScopesNest) {
  TFull reg;
  Ref<TMapCanvasOutline> mc(new TMapCanvasOutline(200, 200));
  SetMetreProjection(mc->Projection().get());
  TGrfDrawCfg cfg = EmptyGrfDrawCfg();
  cfg.Obj.LabelCfg.FontName = "DejaVu Sans";
  cfg.Obj.LabelCfg.Height = TMapSize{20, muPixel};
  auto label = [&](std::int32_t Number) {
    Ref<TTestArea> a(new TTestArea());
    a->E = TLines{TDynCoordFArray{At(60, 60), At(140, 60), At(140, 140), At(60, 140)}};
    a->SetNumber(Number);
    a->SetLabelText(0, "x");
    a->SetLayerType(ltGrf);
    mc->Clear();
    a->DrawLabel(mc.get(), cfg, dmNormal);
    const TLines l = mc->Lines();
    return l.size() == 1 ? CoordDistance(l[0][0], l[0][1]) + CoordDistance(l[0][1], l[0][2]) : 0.0;
  };
  const double withApp = label(8);
  ASSERT_GT(withApp, 60);
  {
    const TObjDrawingScope drawing;
    EXPECT_EQ(TObjDrawingScope::Current(), &drawing);
    const int asked = reg.Layers->GrfAsked;
    for (std::int32_t n = 1; n <= 5; ++n) EXPECT_GT(label(n), 60) << n;
    EXPECT_EQ(reg.Layers->GrfAsked, asked);
    EXPECT_EQ(ObjPaint().get(), static_cast<IPaintMgr*>(reg.Paint.get()));
    EXPECT_EQ(ObjGrfCache().get(), static_cast<IGRFCache*>(reg.Cache.get()));
    EXPECT_TRUE(CheckObjInterfaces("test", cmiPaint | cmiGrfCache));
    // The vector layer goes: the running drawing keeps the one it started with, a drawing
    // started now finds none, and the outer drawing is served again once the inner one ends.
    Ref<TLayerDouble> kept = reg.Layers->Layer;
    reg.Layers->Layer = nullptr;
    reg.Slots->SetGRFCache(nullptr);
    EXPECT_GT(label(9), 60);
    {
      const TObjDrawingScope inner;
      EXPECT_EQ(TObjDrawingScope::Current(), &inner);
      EXPECT_LT(label(9), 60);
      EXPECT_EQ(ObjGrfCache(), nullptr);
      EXPECT_FALSE(CheckObjInterfaces("test", cmiGrfCache));
    }
    EXPECT_EQ(TObjDrawingScope::Current(), &drawing);
    EXPECT_GT(label(9), 60);
    EXPECT_NE(ObjGrfCache(), nullptr);
    reg.Layers->Layer = kept;
  }
  // Outside a drawing every look-up asks the registry as it is now.
  EXPECT_EQ(TObjDrawingScope::Current(), nullptr);
  const int asked = reg.Layers->GrfAsked;
  EXPECT_GT(label(3), 60);
  EXPECT_EQ(reg.Layers->GrfAsked, asked + 1);
  reg.Slots->SetGRFCache(nullptr);
  EXPECT_EQ(ObjGrfCache(), nullptr);
}
