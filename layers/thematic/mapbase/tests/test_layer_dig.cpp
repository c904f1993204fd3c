// The map-base layer over pile tables on the embedded engine: the list it loads from "DigInfo"
// (rows not in use left out, older tables upgraded), the order in which a window draws and
// identifies the files' levels in nested groups, the switches that keep files and levels from
// being read, the settings kept by the identifiers of files and levels, the display tree, the
// server message that reloads the list and the deletion of files.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <map>
#include <set>

#include "config/T_MapCfgStorage.h"
#include "config/T_ldItem.h"
#include "layers/thematic/mapbase/S_LayerDIG.h"
#include "layers/thematic/mapbase/tests/DigFixtureKit.h"
#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/T_MapObject.h"
#include "ui/R_Msg.h"

const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi {
namespace {

using digtest::TDigFixtureFile;
using digtest::X0;
using digtest::Y0;
using Levels = std::vector<std::uint16_t>;

struct TDrawn {
  std::string Table;
  std::uint16_t Level;
  std::int32_t Number = 0;
};

class LayerDig : public digtest::DigFixture {
protected:
  void SetUp() override {
    DigFixture::SetUp();
    SetSilentMode(true);
  }
  void TearDown() override {
    if (Layer) Layer->Deactivate();
    Layer = nullptr;
    TLayerDIG::SetMessagePoster(nullptr);
    SetSilentMode(false);
    DigFixture::TearDown();
  }
  void MakeLayer() {
    Layer = TLayerDIG::CreateWithCfg();
    Layer->SetDatabaseName("DATA");
    Layer->SetCfgDatabaseName("DATA");
    Layer->Activate();
    Ref<TMapCfgStorage> store = MakeRef<TMapCfgStorage>();
    Layer->Cfg()->LoadConfiguration(*store, "Layers\\DIG");
  }
  // What a window of 400 by 400 pixels around the fixture draws, in the order of drawing.
  std::vector<TDrawn> Drawn(int WinID = 0, double Scale = 500) {
    QImage map(400, 400, QImage::Format_ARGB32), ident(400, 400, QImage::Format_ARGB32);
    map.fill(0xFFFFFFFF);
    ident.fill(0xFF000000);
    std::vector<TSnapInfo> table;
    Ref<TMapCanvasWindow> canvas =
        MakeRef<TMapCanvasWindow>(TTargetID{twPaint, static_cast<std::uint8_t>(WinID)}, map, ident,
                                  [&](const TSnapInfo& I) {
                                    table.push_back(I);
                                    return static_cast<int>(table.size());
                                  });
    canvas->Projection()->SetProjection(96, TMapCoordF{Y0 + 5, X0 + 5}, Scale, 0);
    EXPECT_EQ(Layer->Draw(twPaint, WinID, canvas), lrOK);
    canvas->Flush();
    std::vector<TDrawn> out;
    for (const TSnapInfo& i : table) {
      EXPECT_EQ(i.Layer, ltDig);
      out.push_back({i.TableName, i.Idt.Level, i.Idt.Number});
    }
    return out;
  }
  Ref<TLayerDIG> Layer;
};

TEST_F(LayerDig, LoadsTheFilesInUseWithTheirLevelsAndKinds) {
  WriteMapBase({{"MB_B", {3, 1}}, {"MB_A", {7, 3}, true, 5, pkArea}, {"MB_C", {9, 40}, false}});
  MakeLayer();
  ASSERT_EQ(Layer->InfoCount(), 2);
  EXPECT_EQ(Layer->GetInfo(0).TableName, "MB_A");  // by table name
  EXPECT_EQ(Layer->GetInfo(1).TableName, "MB_B");
  ASSERT_TRUE(Layer->GetInfo(0).ReadCache);
  EXPECT_TRUE(Layer->GetInfo(0).ReadCache->GetTableExists()) << Layer->GetInfo(0).ReadCache->FetchLastErrorStr();
  EXPECT_EQ(Layer->GetInfo(0).Info.Count, 2);
  EXPECT_EQ(Layer->Levels(), (Levels{1, 3, 7}));  // the unused file's 9 and 40 are not there
  // The stored letter "L" stands for lines and labels alike: both kinds are wanted.
  EXPECT_EQ(Layer->Kinds(), (TPileKindArray{pkArea, pkLine, pkLabel}));
  EXPECT_EQ(Layer->Types(), (std::vector<std::uint8_t>{0, 1, 2}));
  const TMapRectF r = Layer->GetInfo(1).Info.Rect;
  EXPECT_NEAR(r.P1.Y, Y0 + 1, 1e-3);
  EXPECT_NEAR(r.P2.X, X0 + 5, 1e-3);
}

// A table of nested-group cases: the files are drawn in the list's order, each of them level by
// level in the order of the level tree; identification asks for the reverse.
TEST_F(LayerDig, DrawAndIdentifyInTheOrderOfTheLevelTree) {
  const struct {
    const char* Name;
    std::vector<TDigCode> LevelCodes, GroupCodes;
    std::vector<TDigFixtureFile> Files;
    Levels Order;  // the level draw sequence
  } cases[] = {
      {"nocodes", {}, {}, {{"F1", {5, 1, 3}}, {"F2", {2}}}, {1, 2, 3, 5}},
      {"two groups by group number",
       {{4, "Budovy\\Domy"}, {10, "Budovy\\Garáže"}, {2, "Cesty\\Silnice"}, {1, "Popisy"}},
       {{2, "Budovy"}, {1, "Cesty"}},
       {{"F1", {1, 10, 4, 2}}, {"F2", {4, 1}}},
       {2, 4, 10, 1}},
      {"sub-groups before the group's own levels",
       {{7, "A\\Sedm"}, {2, "A\\B\\Dva"}, {5, "A\\B\\C\\Pět"}, {1, "D\\Jedna"}, {9, "Devět"}},
       {{1, "A"}, {3, "A\\B"}, {4, "A\\B\\C"}, {2, "D"}},
       {{"F1", {9, 7, 2, 5, 1}}, {"F2", {2}}, {"F3", {9, 5}}},
       {5, 2, 7, 1, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteLevelCodes(c.LevelCodes, c.GroupCodes);
    // Each case's files under names of its own: the list holds only them.
    std::vector<TDigFixtureFile> files = c.Files;
    for (TDigFixtureFile& f : files) f.Table = std::string(c.Name).substr(0, 3) + "_" + f.Table;
    WriteMapBase(files);
    MakeLayer();
    EXPECT_EQ(Layer->Cfg()->GetLevelDrawSequence(0), c.Order);
    const Levels reversed(c.Order.rbegin(), c.Order.rend());
    EXPECT_EQ(Layer->Cfg()->GetLevelIdentSequence(0), reversed);
    // What the window draws: file by file (the list's order), within a file by the sequence.
    std::vector<TDrawn> expected;
    for (const TDigFixtureFile& f : files)
      for (std::uint16_t l : c.Order)
        if (std::find(f.Levels.begin(), f.Levels.end(), l) != f.Levels.end()) expected.push_back({f.Table, l});
    const std::vector<TDrawn> drawn = Drawn();
    std::string seen;
    for (const TDrawn& d : drawn) seen += d.Table + ":" + std::to_string(d.Level) + " ";
    ASSERT_EQ(drawn.size(), expected.size()) << seen;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      EXPECT_EQ(drawn[i].Table, expected[i].Table) << i;
      EXPECT_EQ(drawn[i].Level, expected[i].Level) << i;
    }
    Layer->Deactivate();
    Layer = nullptr;
  }
}

TEST_F(LayerDig, EachLevelIsDrawnInItsOwnStylesColour) {
  // Levels listed out of their numbers' order and a file of its own, each level a colour.
  WriteLevelCodes({{3, "Tři"}, {5, "Pět"}, {1, "Jedna"}, {2, "Dva"}}, {});
  WriteMapBase({{"F1", {5, 1, 3}}, {"F2", {2}, true, 10}});
  MakeLayer();
  std::vector<TPileAttr>& styles = Layer->Cfg()->LevelStyles();
  ASSERT_GE(styles.size(), 4u);
  for (std::size_t i = 0; i < styles.size(); ++i) {
    styles[i].LineColor = static_cast<TPaletteColor>(9 + i);
    styles[i].LineWidth = TMapSize{3, muPixel};
  }
  const TPalette palette = Layer->Palette();
  QImage img(400, 400, QImage::Format_ARGB32_Premultiplied);
  img.fill(0xFFFFFFFFu);
  Ref<TMapCanvasGdi> canvas = MakeRef<TMapCanvasGdi>(img);
  canvas->Projection()->SetProjection(96, TMapCoordF{Y0 + 5, X0 + 5}, 500, 0);
  ASSERT_EQ(Layer->Draw(twPaint, 0, canvas), lrOK);
  // The fixture's n-th line of a file runs from (n, n) to (n + 0.5, n + 3) past its offset; the
  // lines lie apart, so each one's pixels show its level's colour alone.
  const struct {
    std::uint16_t Level;
    double DY;
    int N;
  } lines[] = {{5, 0, 1}, {1, 0, 2}, {3, 0, 3}, {2, 10, 1}};
  const auto colourOf = [&](std::uint16_t Level) -> QRgb {
    return palette[Layer->Cfg()->GetLevelStyle(Level).LineColor].Color | 0xFF000000u;
  };
  std::set<QRgb> colours;
  for (const auto& l : lines) colours.insert(colourOf(l.Level));
  ASSERT_EQ(colours.size(), 4u);
  for (const auto& l : lines) {
    SCOPED_TRACE(l.Level);
    const QRgb want = colourOf(l.Level);
    const QPoint a = canvas->Projection()->TransformR2W(TMapCoordF{Y0 + l.DY + l.N, X0 + l.N});
    const QPoint b = canvas->Projection()->TransformR2W(TMapCoordF{Y0 + l.DY + l.N + 0.5, X0 + l.N + 3});
    const QRect box = QRect(a, b).normalized().adjusted(-2, -2, 2, 2) & img.rect();
    ASSERT_FALSE(box.isEmpty());
    int own = 0, other = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) {
        const QRgb c = img.pixel(x, y);
        if (c == want)
          ++own;
        else if (colours.count(c))
          ++other;
      }
    EXPECT_GT(own, 0);
    EXPECT_EQ(other, 0);
  }
}

TEST_F(LayerDig, SwitchedOffFilesGroupsAndTypesAreNotDrawn) {
  WriteLevelCodes({{1, "Cesty\\Silnice"}, {2, "Cesty\\Chodníky\\Asfalt"}, {3, "Domy"}},
                  {{1, "Cesty"}, {2, "Cesty\\Chodníky"}});
  WriteMapBase({{"F1", {1, 2, 3}}, {"F2", {3}}, {"F3", {3}, true, 0, pkArea}});
  MakeLayer();
  TLayerDigCfg& cfg = *Layer->Cfg();
  TDigLevelList& levels = cfg.Levels();
  // The outer group off in window 1: its nested level goes too, though its own switch is on.
  levels.Entries()[static_cast<std::size_t>(levels.FindLevel(100001))].Draw[1] = false;
  cfg.Files()[1].Draw[2] = false;   // F2 off in window 2
  cfg.Types()[0].Draw[3] = false;   // areas off in window 3
  const auto levelsOf = [](const std::vector<TDrawn>& D) {
    std::multiset<std::pair<std::string, int>> s;
    for (const TDrawn& d : D) s.insert({d.Table, d.Level});
    return s;
  };
  using S = std::multiset<std::pair<std::string, int>>;
  for (int w = 0; w < 4; ++w) cfg.SetDraw(w, true);
  EXPECT_EQ(levelsOf(Drawn(0)), (S{{"F1", 1}, {"F1", 2}, {"F1", 3}, {"F2", 3}, {"F3", 3}}));
  EXPECT_EQ(levelsOf(Drawn(1)), (S{{"F1", 3}, {"F2", 3}, {"F3", 3}}));
  EXPECT_EQ(levelsOf(Drawn(2)), (S{{"F1", 1}, {"F1", 2}, {"F1", 3}, {"F3", 3}}));
  EXPECT_EQ(levelsOf(Drawn(3)), (S{{"F1", 1}, {"F1", 2}, {"F1", 3}, {"F2", 3}}));
  // The scale range: its ends draw, beyond them nothing.
  cfg.SetScaleRange({200, 1000});
  EXPECT_FALSE(Drawn(0, 200).empty());
  EXPECT_FALSE(Drawn(0, 1000).empty());
  EXPECT_TRUE(Drawn(0, 1001).empty());
  EXPECT_TRUE(Drawn(0, 199).empty());
  cfg.SetScaleRange({0, 0});
  EXPECT_FALSE(Drawn(0, 1e7).empty());
  // The level order is sorted when the list changes, never by a paint.
  const int sorts = cfg.LevelSorts();
  Drawn(0);
  Drawn(1);
  EXPECT_EQ(cfg.LevelSorts(), sorts);
}

TEST_F(LayerDig, ReadErrorWhilePaintingStopsTheMapBaseWithOneReportLine) {
  TDigInfoRecs rows = WriteMapBase({{"F1", {1}}, {"F3", {1}}});
  // A listed file whose table is gone keeps its place and fails its read.
  TDigInfoRec gone = rows[0];
  gone.TableName = "F2";
  gone.Id = 9;
  rows.insert(rows.begin() + 1, gone);
  WriteDigInfo(rows);
  MakeLayer();
  ASSERT_EQ(Layer->InfoCount(), 3);
  QImage map(400, 400, QImage::Format_ARGB32), ident(400, 400, QImage::Format_ARGB32);
  std::vector<std::string> tables;
  Ref<TMapCanvasWindow> canvas = MakeRef<TMapCanvasWindow>(TTargetID{twPaint, 0}, map, ident, [&](const TSnapInfo& I) {
    tables.push_back(I.TableName);
    return static_cast<int>(tables.size());
  });
  canvas->Projection()->SetProjection(96, TMapCoordF{Y0 + 20, X0 + 20}, 500, 0);
  EXPECT_EQ(Layer->Draw(twPaint, 0, canvas), lrError);
  canvas->Flush();
  EXPECT_EQ(tables, (std::vector<std::string>{"F1"}));  // F3 after the failing file is not drawn
}

TEST_F(LayerDig, IdentifiesTopmostLevelFirstAndGoesOnAfterAnError) {
  WriteLevelCodes({{1, "Dole"}, {2, "Skupina\\Nahoře"}}, {{1, "Skupina"}});
  TDigInfoRecs rows = WriteMapBase({{"F1", {1, 2}}, {"F3", {1}}});
  TDigInfoRec gone = rows[0];
  gone.TableName = "F2";
  gone.Id = 9;
  rows.insert(rows.begin() + 1, gone);
  WriteDigInfo(rows);
  MakeLayer();
  for (int w = 0; w < 4; ++w) Layer->Cfg()->SetIdent(w, true);
  QImage map(400, 400, QImage::Format_ARGB32), ident(400, 400, QImage::Format_ARGB32);
  Ref<TMapCanvasWindow> canvas = MakeRef<TMapCanvasWindow>(TTargetID{twIdent, 0}, map, ident, [](const TSnapInfo&) { return -1; });
  canvas->Projection()->SetProjection(96, TMapCoordF{Y0 + 20, X0 + 20}, 500, 0);
  Ref<TMapObjects> found = MakeRef<TMapObjects>();
  const TMapRectF all{TMapCoordF{Y0 - 10, X0 - 10}, TMapCoordF{Y0 + 50, X0 + 50}, 0};
  // Asked as the identification manager asks every layer of a click.
  Ref<ILayerIdent> asked = QueryInterface<ILayerIdent>(Layer);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->Ident(0, canvas, all, found), lrOK);
  std::vector<std::pair<std::string, int>> got;
  for (int i = 0; i < found->Count(); ++i) {
    Ref<IMapObject> o = found->GetObject(i);
    EXPECT_EQ(o->LayerType(), ltDig);
    got.push_back({o->Table().TableName, o->Idt().Level});
  }
  // Level 2 lies in a group, so it is drawn before the ungrouped level 1; identification takes
  // the reverse (topmost first): 1, then 2, in every file.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"F1", 1}, {"F1", 2}, {"F3", 1}}));
  Layer->Cfg()->SetIdent(0, false);
  found->Clear();
  EXPECT_EQ(Layer->Ident(0, canvas, all, found), lrOK);
  EXPECT_EQ(found->Count(), 0);
}

TEST_F(LayerDig, IsIdentAndNames) {
  WriteLevelCodes({{3, "Stromy\\Lípy"}}, {{1, "Stromy"}});
  WriteMapBase({{"F1", {3, 4}}});
  MakeLayer();
  TLayerDigCfg& cfg = *Layer->Cfg();
  cfg.SetIdent(0, true);
  TSnapInfo s;
  s.Layer = ltDig;
  s.TableName = "f1";  // letter case ignored
  s.Idt = TGrfIdt::Make(pkLine, 3, 0, 1);
  EXPECT_TRUE(Layer->IsIdent(0, s));
  EXPECT_FALSE(Layer->IsIdent(1, s));  // layer not identified there
  s.Idt.Kind = 9;                      // no element kind
  EXPECT_FALSE(Layer->IsIdent(0, s));
  s.Idt.Kind = pkLine;
  cfg.Levels().Entries()[static_cast<std::size_t>(cfg.Levels().FindLevel(100001))].Ident[0] = false;
  EXPECT_FALSE(Layer->IsIdent(0, s));
  s.TableName = "F9";
  EXPECT_FALSE(Layer->IsIdent(0, s));
  EXPECT_EQ(Layer->ObjectName("F1", TGrfIdt::Make(pkLine, 3, 0, 1)), "3 Stromy\\Lípy");
  EXPECT_EQ(Layer->ObjectName("F1", TGrfIdt::Make(pkLine, 4, 0, 1)), "???");
}

TEST_F(LayerDig, SettingsFollowTheIdentifiersOfFilesAndLevels) {
  WriteLevelCodes({{3, "Stromy\\Lípy"}, {5, "Keře"}}, {{1, "Stromy"}});
  WriteMapBase({{"F1", {3}}, {"F2", {5}}});
  MakeLayer();
  TLayerDigCfg& cfg = *Layer->Cfg();
  cfg.Files()[1].Draw[2] = false;  // F2, identifier 2
  cfg.Levels().Entries()[static_cast<std::size_t>(cfg.Levels().FindLevel(100001))].Ident[1] = false;
  TPileAttr style = DefaultDigLevelStyle();
  style.LineColor = 12;
  style.FillingUse = true;
  cfg.LevelStyles()[static_cast<std::size_t>(cfg.Levels().FindLevel(5))] = style;
  TPileVerticesCfg v = cfg.Vertices();
  v.Color = 200;
  cfg.SetVertices(v);
  Ref<TMapCfgStorage> store = MakeRef<TMapCfgStorage>();
  cfg.SaveConfiguration(*store, "Layers\\DIG");
  // A new file F0 sorts first: its settings must not take F2's.
  TDigInfoRecs rows = WriteMapBase({{"F0", {5}}, {"F1", {3}}, {"F2", {5}}});
  rows[0].Id = 7;
  rows[1].Id = 1;
  rows[2].Id = 2;
  WriteDigInfo(rows);
  Layer->LoadInfoTable(false);
  cfg.LoadConfiguration(*store, "Layers\\DIG");
  ASSERT_EQ(cfg.Files().size(), 3u);
  EXPECT_EQ(cfg.Files()[0].Name, "F0");
  EXPECT_TRUE(cfg.GetFileDraw(0, 2));
  EXPECT_TRUE(cfg.GetFileDraw(1, 2));
  EXPECT_FALSE(cfg.GetFileDraw(2, 2));
  EXPECT_FALSE(cfg.GetLevelIdent(3, 1));
  EXPECT_TRUE(cfg.GetLevelIdent(3, 0));
  EXPECT_EQ(cfg.GetLevelStyle(5).LineColor, 12);
  EXPECT_TRUE(cfg.GetLevelStyle(5).FillingUse);
  EXPECT_EQ(cfg.GetLevelStyle(3).LineColor, 8);   // default level style
  EXPECT_EQ(cfg.GetLevelStyle(77).LineColor, 8);  // not a listed level
  EXPECT_EQ(cfg.Vertices().Color, 200);
  EXPECT_EQ(store->ReadString("Layers\\DIG\\Vertices", "Color", ""), "$000000C8");
  // Renaming the group: after the update its level follows the new path.
  WriteLevelCodes({{3, "Dřeviny\\Lípy"}, {5, "Keře"}}, {{1, "Dřeviny"}});
  cfg.Update();
  EXPECT_EQ(cfg.LevelName(3, "", "\\", true, false), "Dřeviny\\Lípy");
  EXPECT_FALSE(cfg.GetLevelIdent(3, 1));  // the group's switch is kept by its number
  EXPECT_EQ(cfg.Levels().LevelCount(), static_cast<int>(cfg.LevelStyles().size()));
  // The code list gone: levels and styles are emptied together.
  Db()->TableDelete("DigCodeFile");
  cfg.Update();
  EXPECT_EQ(cfg.Levels().LevelCount(), 0);
  EXPECT_TRUE(cfg.LevelStyles().empty());
  EXPECT_TRUE(cfg.GetLevelDraw(3, 0));
}

TEST_F(LayerDig, DisplayTreeHasTheLevelGroups) {
  WriteLevelCodes({{3, "Stromy\\Lípy"}, {4, "Stromy\\Jehličnany\\Smrky"}, {1, "Popisy"}},
                  {{1, "Stromy"}, {2, "Stromy\\Jehličnany"}});
  WriteMapBase({{"F1", {1, 3, 4}}});
  MakeLayer();
  Ref<IldItem> root = TldItem::CreateRoot();
  Layer->Cfg()->WDADefine(root);
  Ref<IldItem> layer = root->Find("Layer", TVariant(std::string("DIG")));
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->Text(), "Mapový podklad");
  Ref<IldItem> levels;
  for (int i = 0; i < layer->ItemCount(); ++i)
    if (layer->Items(i)->Name() == "Levels") levels = layer->Items(i);
  ASSERT_TRUE(levels);
  // Groups before levels: "Stromy" (with "Jehličnany" before its level "3 Lípy"), then "1 Popisy".
  ASSERT_EQ(levels->ItemCount(), 2);
  Ref<IldItem> trees = levels->Items(0);
  EXPECT_EQ(trees->Text(), "Stromy");
  EXPECT_EQ(levels->Items(1)->Text(), "1 Popisy");
  ASSERT_EQ(trees->ItemCount(), 2);
  EXPECT_EQ(trees->Items(0)->Text(), "Jehličnany");
  EXPECT_EQ(trees->Items(1)->Text(), "3 Lípy");
  ASSERT_EQ(trees->Items(0)->ItemCount(), 1);
  EXPECT_EQ(trees->Items(0)->Items(0)->Text(), "4 Smrky");
  EXPECT_TRUE(trees->Items(1)->StaticText().empty());  // the tree would show it beside the text
  // Switching the group off in the tree keeps its levels from being drawn.
  TLayerDigCfg& cfg = *Layer->Cfg();
  cfg.WDASaveValue(atDraw, trees.get(), 0, false);
  EXPECT_FALSE(cfg.WDALoadValue(atDraw, trees.get(), 0));
  EXPECT_FALSE(cfg.GetLevelDraw(4, 0));
  EXPECT_TRUE(cfg.GetLevelDraw(1, 0));
  EXPECT_EQ(Layer->Cfg()->GetLevelDrawSequence(0), (Levels{1}));
}

TEST_F(LayerDig, OlderListsAreUpgradedWhenOpened) {
  const struct {
    std::uint16_t Version;
    std::size_t Rows;
  } cases[] = {{0x0203, 40}, {0x0202, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Version);
    Db()->TableDelete("DigInfo");
    {
      TJivError e;
      Ref<TDigInfoFile> old = TDigInfoFile::Open("DATA", false, e, TVersion(c.Version));
      ASSERT_TRUE(old) << e.ToString();
      TDigInfoRecs rows;
      for (int i = 0; i < 40; ++i) {
        TDigInfoRec r;
        r.TableName = "F" + std::to_string(100 + i);
        r.Use = true;
        r.Id = 0;  // the old table had no identifiers
        r.Levels = "1";
        r.Kinds = "L";
        rows.push_back(r);
      }
      ASSERT_TRUE(old->RewriteAll(rows));
      old->Close();
    }
    Layer = TLayerDIG::CreateWithCfg();
    Layer->SetDatabaseName("DATA");
    Layer->SetCfgDatabaseName("DATA");
    ASSERT_TRUE(Layer->LoadInfoTable(false));
    TJivError e;
    Ref<TDigInfoFile> now = TDigInfoFile::Open("DATA", false, e);
    ASSERT_TRUE(now) << e.ToString();
    EXPECT_EQ(now->FetchTableInfo().Version.Minor, 5);
    TDigInfoRecs rows;
    ASSERT_TRUE(now->ReadAll(rows));
    now->Close();
    EXPECT_EQ(rows.size(), c.Rows);
    std::set<std::uint16_t> ids;
    for (const TDigInfoRec& r : rows) EXPECT_TRUE(ids.insert(r.Id).second) << r.Id;
    EXPECT_EQ(Layer->InfoCount(), static_cast<int>(c.Rows));
    Layer = nullptr;
  }
}

TEST_F(LayerDig, RewriteIsAllOrNothing) {
  WriteMapBase({{"F1", {1}}, {"F2", {2}}});
  TJivError e;
  Ref<TDigInfoFile> t = TDigInfoFile::Open("DATA", false, e);
  ASSERT_TRUE(t) << e.ToString();
  TDigInfoRecs before;
  ASSERT_TRUE(t->ReadAll(before));
  // Two rows of one table name break the unique index: nothing of the new list is kept.
  TDigInfoRecs bad(3);
  bad[0].TableName = "G1";
  bad[1].TableName = "G2";
  bad[2].TableName = "g1";
  EXPECT_FALSE(t->RewriteAll(bad));
  TDigInfoRecs after;
  ASSERT_TRUE(t->ReadAll(after));
  EXPECT_EQ(after, before);
  t->Close();
}

TEST_F(LayerDig, MessageKindSixReloadsAndDeletionPostsIt) {
  WriteMapBase({{"F1", {1}}});
  MakeLayer();
  ASSERT_EQ(Layer->InfoCount(), 1);
  // Another client attached a file: its message reloads the list, the settings and their files.
  WriteMapBase({{"F1", {1}}, {"F2", {2}}});
  Asc->Receive(DigInfoMessageKind);
  EXPECT_EQ(Layer->InfoCount(), 2);
  EXPECT_EQ(Layer->Cfg()->Files().size(), 2u);
  EXPECT_EQ(Layer->Levels(), (Levels{1, 2}));
  std::vector<int> posted;
  TLayerDIG::SetMessagePoster([&posted](std::uint8_t Kind) { posted.push_back(Kind); });
  // Without the right nothing goes, whoever asks.
  SysAdmin->RightsMgr->AllowAll = false;
  EXPECT_FALSE(Layer->FileDelete({TJivFullName::Make("DATA", "F2", "")}));
  EXPECT_TRUE(Db()->TableExists("F2"));
  EXPECT_TRUE(posted.empty());
  SysAdmin->RightsMgr->Granted["Tools\\Dig\\Files\\Delete"] = true;
  EXPECT_TRUE(Layer->FileDelete({TJivFullName::Make("DATA", "f2", "")}));
  EXPECT_EQ(posted, (std::vector<int>{6}));
  EXPECT_FALSE(Db()->TableExists("F2"));
  EXPECT_TRUE(Db()->TableExists("F1"));
  EXPECT_EQ(Layer->InfoCount(), 1);
  EXPECT_EQ(Layer->Levels(), (Levels{1}));
  // After deactivation the message reaches the layer no more.
  Layer->Deactivate();
  WriteMapBase({{"F1", {1}}, {"F3", {3}}});
  Asc->Receive(DigInfoMessageKind);
  EXPECT_EQ(Layer->InfoCount(), 0);
  Layer = nullptr;
}

// The files' tiles are kept decoded between paints: a change written through the layer's own
// file, and another client's change once its message came, are what the next paint draws.
TEST_F(LayerDig, APaintAfterAChangeDrawsTheNewState) {
  WriteMapBase({{"F1", {1, 2}}});
  MakeLayer();
  // The numbers drawn, sorted (a tile keeps its own order within a level).
  const auto numbers = [&] {
    std::vector<std::int32_t> n;
    for (const TDrawn& d : Drawn()) n.push_back(d.Number);
    std::sort(n.begin(), n.end());
    return n;
  };
  const auto line = [](std::int32_t Number, std::uint16_t Level, double D) {
    Ref<IPileElement> el = CreatePileElement(pkLine);
    QueryInterface<IPileLine>(el)->SetDescription({TMapCoordF{Y0 + D, X0 + D}, TMapCoordF{Y0 + D + 0.5, X0 + D + 3}});
    el->SetIdt(TGrfIdt::Make(pkLine, Level, 0, Number));
    el->SetLevel(Level);
    return el;
  };
  ASSERT_EQ(numbers(), (std::vector<std::int32_t>{1, 2}));
  ASSERT_EQ(numbers(), (std::vector<std::int32_t>{1, 2}));  // the second paint from the kept tiles

  // Written through the layer's own file.
  Ref<IPileFile> own = Layer->GetInfo(0).ReadCache;
  ASSERT_TRUE(own);
  ASSERT_TRUE(own->Write(line(3, 1, 4)));
  EXPECT_EQ(numbers(), (std::vector<std::int32_t>{1, 2, 3}));
  ASSERT_EQ(own->Delete(pmNone, "", own->GlobalInfo().Rect,
                        [](const Ref<IPileElement>& E, bool& Del) { Del = E->Number() == 1; }),
            lrOK);
  EXPECT_EQ(numbers(), (std::vector<std::int32_t>{2, 3}));

  // Another client moves line 2 and adds line 4, then announces it.
  {
    TJivError e;
    Ref<IPileFile> other = TPileFile::Open(Session, "DATA", "F1", "", false, e);
    ASSERT_TRUE(other) << e.ToString();
    ASSERT_EQ(other->Delete(pmNone, "", other->GlobalInfo().Rect,
                            [](const Ref<IPileElement>& E, bool& Del) { Del = E->Number() == 2; }),
              lrOK);
    ASSERT_TRUE(other->Write(line(2, 2, 6)));
    ASSERT_TRUE(other->Write(line(4, 2, 7)));
    ASSERT_TRUE(other->Flush());
    other->Close();
  }
  Asc->Receive(DigInfoMessageKind);
  EXPECT_EQ(numbers(), (std::vector<std::int32_t>{2, 3, 4}));
  // Line 2 stands where the other client put it: the window draws it there.
  QImage map(400, 400, QImage::Format_ARGB32), ident(400, 400, QImage::Format_ARGB32);
  map.fill(0xFFFFFFFF);
  ident.fill(0xFF000000);
  Ref<TMapCanvasWindow> canvas = MakeRef<TMapCanvasWindow>(TTargetID{twPaint, 0}, map, ident,
                                                           [](const TSnapInfo&) { return 1; });
  canvas->Projection()->SetProjection(96, TMapCoordF{Y0 + 5, X0 + 5}, 500, 0);
  ASSERT_EQ(Layer->Draw(twPaint, 0, canvas), lrOK);
  canvas->Flush();
  const auto inked = [&](const TMapCoordF& At) {
    const QPointF p = canvas->Projection()->TransformR2WF(At);
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (map.pixel(int(p.x()) + dx, int(p.y()) + dy) != 0xFFFFFFFFu) return true;
    return false;
  };
  EXPECT_TRUE(inked(TMapCoordF{Y0 + 6.25, X0 + 7.5}));
  EXPECT_FALSE(inked(TMapCoordF{Y0 + 2.25, X0 + 3.5})) << "line 2's old place";
}

}  // namespace
}  // namespace korvi
