// The configuration of an attached file: its keys read back every switch, order, range and
// option; the kind and level orders and sequences; the level tree of groups with its effective
// switches; the keyed switch lists as stored; the kinds enabled on the active level.

#include <gtest/gtest.h>

#include "base/tests/BaseTestKit.h"
#include "layers/grf/S_GRFFileCfg.h"
#include "layers/grf/tests/GrfCfgTestKit.h"

namespace korvi {
namespace {

using testkit::MakeLevels;
using testkit::TCfgHostDouble;

Ref<TGrfFileCfg> NewCfg(TCfgHostDouble* Host = nullptr, TLayerType Layer = ltGrf) {
  return Ref<TGrfFileCfg>(new TGrfFileCfg(Layer, "DB", "Stromy", "pw", "DB", "Styles", "", Host));
}

TGrfKinds Kinds(std::initializer_list<int> k) {
  TGrfKinds r;
  for (const int v : k) r.push_back(static_cast<TGrfKind>(v));
  return r;
}

// Levels 3 "A\X", 5 "Top" and 7 "A\B\C": groups A (1) and A\B (2).
Ref<INVLevels> TreeLevels() { return MakeLevels({{5, "Top"}, {7, "A\\B\\C"}, {3, "A\\X"}}); }

TEST(GrfFileCfg, SavedConfigurationLoadsBackEqual) {
  TCfgHostDouble host;
  host.Levels = TreeLevels();
  Ref<TGrfFileCfg> a = NewCfg(&host);
  a->Update();
  // Something other than the default in every group of keys.
  TGrfFileCfgRec r = a->Cfg();
  r.ScaleRange = TMapScaleRange{500, 25000};
  r.LabelScaleRange = TMapScaleRange{0, 2000};
  r.Draw = {true, false, true, false};
  r.Ident = {false, true, false, true};
  r.LabelDraw = {false, false, false, true};
  r.Spread.Point = TSpread{1.5, 2};
  r.Spread.Text = TSpread{30, 40};
  r.Spread.LineStyle = TSpread{0.5, 7};
  r.ReadingOrder = roKind;
  r.AcceptExpiried = true;
  r.ActiveStyleTheme = 4;
  r.ActiveLabelTheme = 6;
  r.ActiveDrawMask = "maska 1";
  r.DrawMasked = false;
  r.ActiveLevel = 7;
  r.ActiveKind = 3;
  a->SetCfg(r);
  a->SetKindDraw(3, 1, false);
  a->SetKindIdent(9, 3, false);
  a->SetKindOrder(2, Kinds({1, 2}));
  a->SetLevelOrder(1, {5, 3});
  a->SetLevelCfg(7, 2, lcIdent, false);
  a->SetGroupeCfg(100001, 0, lcDraw, false);
  a->SetGroupeCfg(100002, 3, lcLabelDraw, false);
  a->SetVerticesDraw(2, true);
  TGrfObjectCfg o = a->ObjectCfg();
  o.Monostyle.Use = true;
  o.Monostyle.OwnAttribs.UseFillingOpacity = false;
  o.Monostyle.OwnAttribs.OutlineWidth = TMapSize{0.3, muMeter};
  o.Monostyle.OwnAttribs.OutlineColor = 300;
  o.Monostyle.OwnAttribs.FillingOpacity = 12;
  o.Monostyle.OwnAttribs.TextAdaptation = taNormal;
  o.PointZoom = 1.5;
  o.HatchZoom = 0.25;
  o.SymbolRotation = srNone;
  o.LabelMode = lmGrfIdtObject;
  o.LabelDisplayMode = ldmObject;
  o.LineLabel = llMappedSize;
  o.LineLabelStep = 250;
  o.LineDirectionArrowSize = TMapSize{4, muPoint};
  o.LineStationingDist = 20;
  o.ShowUnknownPointDef = false;
  o.LabelCfg.FontName = "Verdana";
  o.LabelCfg.FontStyles = FontStyleBit(fsBold);
  a->SetObjectCfg(o);
  a->StatCfg()->SetColor(33);

  const Ref<IMapCfgStore> store = NewMapCfgStorage();
  a->SaveConfiguration(*store, "Layers\\GRF\\File-Stromy");
  Ref<TGrfFileCfg> b = NewCfg(&host);
  b->LoadConfiguration(*store, "Layers\\GRF\\File-Stromy");

  const TGrfFileCfgRec x = a->Cfg(), y = b->Cfg();
  EXPECT_EQ(y.ScaleRange.Min, 500);
  EXPECT_EQ(y.ScaleRange.Max, 25000);
  EXPECT_EQ(y.LabelScaleRange.Max, 2000);
  EXPECT_EQ(y.Draw, x.Draw);
  EXPECT_EQ(y.Ident, x.Ident);
  EXPECT_EQ(y.LabelDraw, x.LabelDraw);
  EXPECT_EQ(y.Spread.Point.Meters, 1.5);
  EXPECT_EQ(y.Spread.Text.Points, 40);
  EXPECT_EQ(y.Spread.LineStyle.Points, 7);
  EXPECT_EQ(y.ReadingOrder, roKind);
  EXPECT_TRUE(y.AcceptExpiried);
  EXPECT_EQ(y.ActiveStyleTheme, 4);
  EXPECT_EQ(y.ActiveLabelTheme, 6);
  EXPECT_EQ(y.ActiveDrawMask, "maska 1");
  EXPECT_FALSE(y.DrawMasked);
  EXPECT_EQ(y.ActiveLevel, 7);
  EXPECT_EQ(y.ActiveKind, 3);
  for (int w = 0; w < 4; ++w) {
    EXPECT_EQ(y.LevelOrder[w], x.LevelOrder[w]) << w;
    EXPECT_EQ(y.KindOrder[w], x.KindOrder[w]) << w;
    for (std::uint8_t k = 1; k <= 9; ++k) {
      EXPECT_EQ(b->GetKindDraw(k, w), a->GetKindDraw(k, w));
      EXPECT_EQ(b->GetKindIdent(k, w), a->GetKindIdent(k, w));
    }
    for (const std::int32_t id : {3, 5, 7, 100001, 100002})
      for (const TGrfLevelCfgType t : {lcDraw, lcIdent, lcLabelDraw})
        EXPECT_EQ(b->GetGroupeCfg(id, w, t), a->GetGroupeCfg(id, w, t)) << id << " " << w << " " << int(t);
    EXPECT_EQ(b->GetVerticesDraw(w), a->GetVerticesDraw(w));
  }
  ASSERT_EQ(y.Levels.size(), 5u);
  EXPECT_FALSE(b->GetGroupeCfg(100001, 0, lcDraw));
  EXPECT_FALSE(b->GetGroupeCfg(7, 2, lcIdent));

  const TGrfObjectCfg p = b->ObjectCfg();
  EXPECT_TRUE(p.Monostyle.Use);
  EXPECT_FALSE(p.Monostyle.OwnAttribs.UseFillingOpacity);
  EXPECT_TRUE(p.Monostyle.OwnAttribs.UseOutlineColor);
  EXPECT_TRUE(SameMapSize(p.Monostyle.OwnAttribs.OutlineWidth, TMapSize{0.3, muMeter}));
  EXPECT_EQ(p.Monostyle.OwnAttribs.OutlineColor, 300);
  EXPECT_EQ(p.Monostyle.OwnAttribs.FillingOpacity, 12);
  EXPECT_EQ(p.Monostyle.OwnAttribs.TextAdaptation, taNormal);
  EXPECT_EQ(p.PointZoom, 1.5);
  EXPECT_EQ(p.HatchZoom, 0.25);
  EXPECT_EQ(p.SymbolRotation, srNone);
  EXPECT_EQ(p.LabelMode, lmGrfIdtObject);
  EXPECT_EQ(p.LabelDisplayMode, ldmObject);
  EXPECT_EQ(p.LineLabel, llMappedSize);
  EXPECT_EQ(p.LineLabelStep, 250);
  EXPECT_TRUE(SameMapSize(p.LineDirectionArrowSize, TMapSize{4, muPoint}));
  EXPECT_EQ(p.LineStationingDist, 20);
  EXPECT_FALSE(p.ShowUnknownPointDef);
  // The label set took the drawing options' labels, and both sets came back through their keys.
  EXPECT_EQ(p.LabelCfg.FontName, "Verdana");
  EXPECT_EQ(p.LabelCfg.FontStyles, FontStyleBit(fsBold));
  EXPECT_EQ(p.LineStationingDisplay.Color, 33);
  EXPECT_EQ(b->Vertices().Color, 14);
  EXPECT_EQ(store->ReadString("Layers\\GRF\\File-Stromy\\Vertices", "Color", ""), "$0000000E");
}

TEST(GrfFileCfg, FreshConfigurationHasTheDefaultsAndLoadsThemFromAnEmptyStore) {
  Ref<TGrfFileCfg> c = NewCfg();
  const Ref<IMapCfgStore> store = NewMapCfgStorage();
  c->LoadConfiguration(*store, "X");
  const TGrfFileCfgRec r = c->Cfg();
  EXPECT_EQ(r.LabelScaleRange.Max, 10000);
  EXPECT_EQ(r.Spread.LineStyle.Meters, 2.5);
  EXPECT_TRUE(r.DrawMasked);
  EXPECT_EQ(r.ActiveKind, 1);
  EXPECT_EQ(r.Draw, (TWindowCheck{true, true, true, true}));
  const TGrfObjectCfg o = c->ObjectCfg();
  EXPECT_EQ(o.Monostyle.OwnAttribs.FillingOpacity, 51);
  EXPECT_EQ(o.Monostyle.OwnAttribs.OutlineOpacity, 128);
  EXPECT_EQ(o.Monostyle.OwnAttribs.TextAdaptation, taOutline);
  EXPECT_TRUE(o.Monostyle.OwnAttribs.UseFillingOpacity);
  EXPECT_EQ(o.LineLabelStep, 1000);
  EXPECT_TRUE(o.ShowUnknownPointDef);
  EXPECT_EQ(c->Vertices().ScaleRange.Max, 500);
  EXPECT_EQ(c->Vertices().Draw, (TWindowCheck{false, false, false, false}));
  for (std::uint8_t k = 1; k <= 9; ++k) EXPECT_TRUE(c->GetKindDraw(k, 3));
}

TEST(GrfFileCfg, OnlyTheVectorLayerKeepsTheDrawingMask) {
  const Ref<IMapCfgStore> store = NewMapCfgStorage();
  Ref<TGrfFileCfg> shared = NewCfg(nullptr, ltSgf);
  shared->SetActiveDrawMask("m");
  shared->SaveConfiguration(*store, "S");
  EXPECT_FALSE(store->KeyExists("S\\Style", "ActiveDrawMask"));
  EXPECT_FALSE(store->KeyExists("S\\Style", "DrawMasked"));
  Ref<TGrfFileCfg> grf = NewCfg(nullptr, ltGrf);
  grf->SetActiveDrawMask("m");
  grf->SaveConfiguration(*store, "G");
  EXPECT_EQ(store->ReadString("G\\Style", "ActiveDrawMask", ""), "m");
}

TEST(GrfFileCfg, KindOrdersHoldEveryKindOnce) {
  struct Case {
    TGrfKinds Wish;
    TGrfKinds Stored;
  };
  for (const Case& c : {Case{Kinds({3}), Kinds({3, 8, 7, 5, 2, 9, 6, 4, 1})},
                        Case{Kinds({}), Kinds({8, 7, 3, 5, 2, 9, 6, 4, 1})},
                        // Repeats and kinds that do not exist never reach the drawing.
                        Case{Kinds({3, 3, 0, 12, 1}), Kinds({3, 1, 8, 7, 5, 2, 9, 6, 4})},
                        Case{Kinds({1, 2, 3, 4, 5, 6, 7, 8, 9}), Kinds({1, 2, 3, 4, 5, 6, 7, 8, 9})}}) {
    Ref<TGrfFileCfg> cfg = NewCfg();
    cfg->SetKindOrder(2, c.Wish);
    EXPECT_EQ(cfg->GetKindOrder(2), c.Stored);
  }
}

TEST(GrfFileCfg, KindSequencesFollowTheOrderAndTheSwitches) {
  Ref<TGrfFileCfg> cfg = NewCfg();
  cfg->SetKindOrder(0, {});
  EXPECT_EQ(cfg->GetKindSequence(stDraw, 0), Kinds({8, 7, 3, 5, 2, 9, 6, 4, 1}));
  EXPECT_EQ(cfg->GetKindSequence(stIdent, 0), Kinds({1, 4, 6, 9, 2, 5, 3, 7, 8}));
  cfg->SetKindDraw(3, 0, false);
  cfg->SetKindIdent(8, 0, false);
  cfg->SetKindDraw(5, 1, false);
  EXPECT_EQ(cfg->GetKindSequence(stDraw, 0), Kinds({8, 7, 5, 2, 9, 6, 4, 1}));
  EXPECT_EQ(cfg->GetKindSequence(stIdent, 0), Kinds({1, 4, 6, 9, 2, 5, 3, 7}));
  // A window without an order (never updated) draws nothing rather than guessing.
  EXPECT_TRUE(cfg->GetKindSequence(stDraw, 1).empty());
  EXPECT_TRUE(cfg->GetKindSequence(stDraw, 7).empty());
}

TEST(GrfFileCfg, LevelTreeGivesParentsOrdersAndEffectiveSwitches) {
  TCfgHostDouble host;
  host.Levels = TreeLevels();
  Ref<TGrfFileCfg> cfg = NewCfg(&host);
  cfg->Update();
  const TGrfFileCfgRec r = cfg->Cfg();
  ASSERT_EQ(r.Levels.size(), 5u);
  struct Entry {
    std::int32_t Id, Parent;
  };
  const Entry expected[] = {{3, 100001}, {5, 100000}, {7, 100002}, {100001, 100000}, {100002, 100001}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(r.Levels[i].Id, expected[i].Id);
    EXPECT_EQ(r.Levels[i].Parent, expected[i].Parent) << r.Levels[i].Id;
  }
  // Groups first in each group, levels after; a wished order moves its entries to the front of
  // their own group.
  EXPECT_EQ(cfg->GetLevelOrder(0), (TIntegerDynArray{100001, 100002, 7, 3, 5}));
  cfg->SetLevelOrder(0, {5, 3, 424242});
  EXPECT_EQ(cfg->GetLevelOrder(0), (TIntegerDynArray{5, 100001, 3, 100002, 7}));
  // Group entries stay out of the sequences: they name no level.
  EXPECT_EQ(cfg->GetLevelSequence(stDraw, 0), (TWordDynArray{5, 3, 7}));
  EXPECT_EQ(cfg->GetLevelSequence(stIdent, 0), (TWordDynArray{7, 3, 5}));

  cfg->SetGroupeCfg(100002, 0, lcDraw, false);
  EXPECT_FALSE(cfg->GetLevelCfg(7, 0, lcDraw)) << "a level inside a switched-off group is hidden";
  EXPECT_TRUE(cfg->GetGroupeCfg(7, 0, lcDraw)) << "its own switch stays on";
  EXPECT_EQ(cfg->GetLevelSequence(stDraw, 0), (TWordDynArray{5, 3}));
  EXPECT_TRUE(cfg->GetLevelCfg(7, 1, lcDraw)) << "other windows keep their switches";

  cfg->SetGroupeCfg(100001, 0, lcDraw, false);
  cfg->SetLevelCfg(7, 0, lcDraw, true);
  EXPECT_TRUE(cfg->GetGroupeCfg(100002, 0, lcDraw));
  EXPECT_TRUE(cfg->GetGroupeCfg(100001, 0, lcDraw)) << "switching a level on switches its groups on";
  cfg->SetLevelCfg(3, 0, lcDraw, false);
  EXPECT_TRUE(cfg->GetGroupeCfg(100001, 0, lcDraw)) << "switching off leaves the groups";
  EXPECT_EQ(cfg->GetLevelSequence(stDraw, 0), (TWordDynArray{5, 7}));

  // Unknown entries read on and ignore writes.
  EXPECT_TRUE(cfg->GetLevelCfg(99, 0, lcDraw));
  cfg->SetLevelCfg(99, 0, lcDraw, false);
  EXPECT_TRUE(cfg->GetLevelCfg(99, 0, lcDraw));

  // Update keeps the switches of the entries it finds again.
  cfg->Update();
  EXPECT_FALSE(cfg->GetGroupeCfg(3, 0, lcDraw));
  EXPECT_EQ(cfg->GetLevelOrder(0), (TIntegerDynArray{5, 100001, 3, 100002, 7}));
}

TEST(GrfFileCfg, LevelOrderWithoutALevelsObjectIsEmpty) {
  TCfgHostDouble host;
  Ref<TGrfFileCfg> cfg = NewCfg(&host);
  cfg->SetLevelOrder(1, {5, 3});
  EXPECT_TRUE(cfg->GetLevelOrder(1).empty());
  ASSERT_EQ(host.LevelsAsked.size(), 1u);
  EXPECT_EQ(host.LevelsAsked[0], "Stromy") << "the order never creates a levels object";
}

TEST(GrfFileCfg, KeyedSwitchListsAsStored) {
  const Ref<IMapCfgStore> store = NewMapCfgStorage();
  store->WriteString("F\\Levels", "Draw", "0,000005=1030");
  Ref<TGrfFileCfg> cfg = NewCfg();
  cfg->LoadConfiguration(*store, "F");
  EXPECT_EQ(cfg->Cfg().Levels.size(), 1u);
  EXPECT_TRUE(cfg->GetGroupeCfg(5, 0, lcDraw));
  EXPECT_FALSE(cfg->GetGroupeCfg(5, 1, lcDraw));
  EXPECT_TRUE(cfg->GetGroupeCfg(5, 2, lcDraw));
  EXPECT_FALSE(cfg->GetGroupeCfg(5, 3, lcDraw));
  EXPECT_TRUE(cfg->GetGroupeCfg(5, 1, lcIdent)) << "missing from the ident list: on";

  testkit::LogCapture log;
  store->WriteString("F\\Levels", "Draw", "1,000005=1030");
  cfg->LoadConfiguration(*store, "F");
  EXPECT_TRUE(cfg->Cfg().Levels.empty());
  EXPECT_TRUE(log.Has("Neznámý formát"));

  cfg->SetLevelCfg(5, 0, lcDraw, false);  // no entry: ignored
  store->WriteString("F\\Levels", "Draw", "0,000005=1030");
  cfg->LoadConfiguration(*store, "F");
  cfg->SaveConfiguration(*store, "G");
  EXPECT_EQ(store->ReadString("G\\Levels", "Draw", ""), "0,000005=1030");
  EXPECT_EQ(store->ReadString("G\\Kinds", "Draw", ""),
            "0,000001=1234,000002=1234,000003=1234,000004=1234,000005=1234,000006=1234,000007=1234,000008=1234,"
            "000009=1234");
}

TEST(GrfFileCfg, EnabledKindsAndTheActiveKindsFallback) {
  TCfgHostDouble host;
  Ref<TGrfFileCfg> cfg = NewCfg(&host);
  const TDroKinds all = 0x3FE;  // kinds 1 to 9
  EXPECT_EQ(cfg->EnableKinds(), all) << "a level the application did not register allows every kind";
  cfg->SetActiveKind(4);
  EXPECT_EQ(cfg->ActiveKind(), 4);

  host.DefinitionEdited = gdkPoint;
  EXPECT_EQ(cfg->EnableKinds(), (1 << 2) | (1 << 3) | (1 << 4) | (1 << 5) | (1 << 7) | (1 << 9));
  cfg->SetActiveKind(1);
  EXPECT_EQ(cfg->ActiveKind(), 2) << "points cannot be drawn into a point definition";
  host.DefinitionEdited = gdkHatch;
  EXPECT_EQ(cfg->EnableKinds(), (1 << 2) | (1 << 3) | (1 << 4) | (1 << 5) | (1 << 9));

  host.DefinitionEdited = gdkNone;
  host.LevelKinds = {{40, static_cast<TDroKinds>((1 << 3) | (1 << 7))}};
  cfg->SetActiveLevel(40);
  cfg->SetActiveKind(1);
  EXPECT_EQ(cfg->ActiveKind(), 3);
  EXPECT_EQ(cfg->Cfg().ActiveKind, 3) << "the fallback is kept";
  host.GroupEdit = true;
  EXPECT_EQ(cfg->EnableKinds(), all);
  host.GroupEdit = false;
  host.LevelKinds = {{40, 0}};
  cfg->SetActiveKind(6);
  EXPECT_EQ(cfg->ActiveKind(), 6) << "no kind enabled: the stored kind stays";
}

}  // namespace
}  // namespace korvi
