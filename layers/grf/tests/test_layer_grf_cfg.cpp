// The configuration of the vector layer: its files and their stored passwords, the window orders
// and the active file through saving, loading, adding and deleting, the guarded changes of the
// active file, level, kind and themes, and the files' drawing order of a window.

#include <gtest/gtest.h>

#include "base/R_Cipher.h"
#include "base/R_Hash.h"
#include "base/tests/BaseTestKit.h"
#include "layers/grf/R_GrfCfgText.h"
#include "layers/grf/S_LayerGRFCfg.h"
#include "layers/grf/tests/GrfCfgTestKit.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "objects/nonvisual/T_ObjStyles.h"

namespace korvi {
namespace {

using testkit::TCfgHostDouble;

struct LayerGrfCfg : ::testing::Test {
  TCfgHostDouble host;
  Ref<TLayerGrfCfg> cfg{new TLayerGrfCfg(host)};
  LayerGrfCfg() { host.Cfg = cfg.get(); }
  // Files A (in use), B (not in use), C (in use).
  void AddABC() {
    cfg->FileAdd(true, "A", "heslo A");
    cfg->FileAdd(false, "B", "");
    cfg->FileAdd(true, "C", "tajné");
  }
};

TEST_F(LayerGrfCfg, WindowOrderListsEachFileInUseOnce) {
  AddABC();
  cfg->SetWindowFileOrder(0, {2, 1, 7, 2});
  EXPECT_EQ(cfg->GetWindowFileOrder(0), (TIntegerDynArray{2, 0}));
  EXPECT_EQ(cfg->GetWindowFileOrder(1), (TIntegerDynArray{0, 2}));
  cfg->SetWindowFileOrder(2, {-1, 0});
  EXPECT_EQ(cfg->GetWindowFileOrder(2), (TIntegerDynArray{0, 2}));
  EXPECT_TRUE(cfg->GetWindowFileOrder(4).empty());
}

TEST_F(LayerGrfCfg, UpdateActiveFilePicksTheFirstFileInUse) {
  cfg->FileAdd(false, "A", "");
  cfg->FileAdd(false, "B", "");
  cfg->UpdateActiveFile();
  EXPECT_EQ(cfg->ActiveFileIndex(), -1);
  cfg->SetFileUse(1, true);
  cfg->FileAdd(true, "C", "");
  cfg->SetActiveFileIndex(0);  // A, switched off
  EXPECT_EQ(cfg->ActiveFileIndex(), 0);
  cfg->UpdateActiveFile();
  EXPECT_EQ(cfg->ActiveFileIndex(), 1);
  cfg->SetActiveFileIndex(2);
  cfg->UpdateActiveFile();
  EXPECT_EQ(cfg->ActiveFileIndex(), 2) << "a file in use stays active";
  EXPECT_EQ(host.Calls.back(), "AfterActiveFileChange");
}

TEST_F(LayerGrfCfg, FileIndexIgnoresTheCaseOfLettersAndTheFirstWins) {
  cfg->FileAdd(true, "Stromy", "1");
  cfg->FileAdd(true, "STROMY", "2");
  EXPECT_EQ(cfg->GetFileIndex("sTrOmY"), 0);
  EXPECT_EQ(cfg->FilePassword("stromy"), "1");
  EXPECT_EQ(cfg->GetFileIndex("Stromy2"), -1);
  // Only the ASCII letters' case is ignored.
  cfg->FileAdd(true, "Keře", "");
  EXPECT_EQ(cfg->GetFileIndex("kEře"), 2);
  EXPECT_EQ(cfg->GetFileIndex("KEŘE"), -1);
  EXPECT_EQ(cfg->FilePassword("Lípy"), "");
  EXPECT_FALSE(cfg->FileExists("Lípy"));
}

TEST_F(LayerGrfCfg, ChangingTheActiveFileAsksTheApplicationAndTellsEveryone) {
  AddABC();
  cfg->SetActiveFileIndex(0);
  host.Calls.clear();
  cfg->SetActiveFileIndex(2);
  EXPECT_EQ(host.Calls, (std::vector<std::string>{"Accept C", "WorkUpdate", "MainMenu", "RedrawSelect",
                                                  "AfterActiveFileChange", "LayerDisplay", "Toolbars"}));
  EXPECT_EQ(cfg->ActiveFileIndex(), 2);

  host.Calls.clear();
  host.Refuse = true;
  host.RefuseText = "Soubor je uzamčen";
  cfg->SetActiveFileIndex(0);
  EXPECT_EQ(cfg->ActiveFileIndex(), 2);
  EXPECT_EQ(host.Notices, (std::vector<std::string>{"Aktivní soubor nelze měnit|Soubor je uzamčen"}));
  // A refusal without a text does not stop the change.
  host.RefuseText.clear();
  cfg->SetActiveFileIndex(0);
  EXPECT_EQ(cfg->ActiveFileIndex(), 0);

  host.Refuse = false;
  host.Notices.clear();
  host.Modes = "Editace linie";
  cfg->SetActiveFileIndex(2);
  EXPECT_EQ(cfg->ActiveFileIndex(), 0);
  EXPECT_EQ(host.Notices,
            (std::vector<std::string>{"Aktivní soubor nelze měnit|Aktivní soubor nelze měnit během režimu Editace linie!"}));
}

TEST_F(LayerGrfCfg, BlockingModesGuardTheActiveLevelKindAndThemes) {
  AddABC();
  cfg->SetActiveFileIndex(0);
  cfg->SetActiveLevel(3);
  EXPECT_EQ(cfg->ActiveLevel(), 3);
  host.Modes = "Editace linie";
  host.Notices.clear();
  cfg->SetActiveLevel(3);
  EXPECT_TRUE(host.Notices.empty()) << "the present value is no change";
  cfg->SetActiveLevel(4);
  cfg->SetActiveKind(2);
  cfg->SetActiveStyleTheme(0);  // the present value, still refused: themes are not compared
  cfg->SetActiveLabelTheme(5);
  EXPECT_EQ(cfg->ActiveLevel(), 3);
  EXPECT_EQ(cfg->ActiveKind(), 1);
  EXPECT_EQ(cfg->ActiveLabelTheme(), 0);
  EXPECT_EQ(host.Notices,
            (std::vector<std::string>{
                "Aktivní vrstvu nelze měnit|Aktivní vrstvu nelze měnit během režimu Editace linie!",
                "Aktivní druh nelze měnit|Aktivní druh nelze měnit během režimu Editace linie!",
                "Aktivní téma stylu nelze měnit|Aktivní téma stylu nelze měnit během režimu Editace linie!",
                "Aktivní téma popisky nelze měnit|Aktivní téma popisky nelze měnit během režimu Editace linie!"}));

  host.Modes.clear();
  host.StyleThemes = {7, 9};
  host.FileLevels = {};
  cfg->UpdateActiveStyleTheme();
  EXPECT_EQ(cfg->ActiveStyleTheme(), 7);
  cfg->UpdateActiveLabelTheme();
  EXPECT_EQ(cfg->ActiveLabelTheme(), 0);
  cfg->UpdateActiveLevel();
  EXPECT_EQ(cfg->ActiveLevel(), 0);

  // Without a usable active file the reads give the neutral values and the writes do nothing.
  cfg->SetActiveFileIndex(1);
  EXPECT_EQ(cfg->ActiveLevel(), 0);
  EXPECT_EQ(cfg->ActiveKind(), 1);
  EXPECT_EQ(cfg->EnableKinds(), 0);
  cfg->SetActiveLevel(9);
  EXPECT_EQ(cfg->GetFileCfg(1)->ActiveLevel(), 0);
}

TEST_F(LayerGrfCfg, SavedLayerLoadsBackWithItsFilesPasswordsOrdersAndActiveFile) {
  // Added in an order that the store does not keep: it lists sections by name.
  cfg->FileAdd(true, "Zelen", "z-heslo");
  cfg->FileAdd(false, "Aleje", "");
  cfg->FileAdd(true, "Keře", "ď ě ř");
  cfg->GetFileCfg(0)->SetDraw(1, false);
  cfg->SetWindowFileOrder(0, {2, 0});
  cfg->SetWindowFileOrder(3, {1, 2, 0});
  cfg->SetActiveFileIndex(2);
  cfg->SetIgnoreOwnLock(false);
  cfg->SetDrawEditedObject(deoHide);
  cfg->SetIdent(2, false);

  const Ref<IMapCfgStore> store = NewMapCfgStorage();
  cfg->SaveConfiguration(*store, "Layers\\GRF");
  const std::string text = store->Text();
  EXPECT_EQ(text.find("z-heslo"), std::string::npos) << "no password in the clear";
  EXPECT_FALSE(store->KeyExists("Layers\\GRF\\File-Zelen", "Password"));
  EXPECT_EQ(store->ReadString("Layers\\GRF", "ActiveFile", ""), "Keře");
  EXPECT_EQ(host.Calls.back(), "AppSave Layers\\GRF\\App");

  TCfgHostDouble host2;
  Ref<TLayerGrfCfg> again(new TLayerGrfCfg(host2));
  host2.Cfg = again.get();
  again->LoadConfiguration(*store, "Layers\\GRF");
  ASSERT_EQ(again->FileCount(), 3);
  // Whatever the order of the list, each name keeps its use flag, password and switches, and
  // the window orders and the active file name the same files as before.
  auto name = [&](int i) { return again->GetFileCfg(i)->TableName(); };
  auto names = [&](const TIntegerDynArray& order) {
    std::vector<std::string> r;
    for (const int i : order) r.push_back(name(i));
    return r;
  };
  const int zelen = again->GetFileIndex("Zelen");
  ASSERT_GE(zelen, 0);
  EXPECT_TRUE(again->GetFileUse(zelen));
  EXPECT_FALSE(again->GetFileUse(again->GetFileIndex("Aleje")));
  EXPECT_EQ(again->FilePassword("Zelen"), "z-heslo");
  EXPECT_EQ(again->FilePassword("Keře"), "ď ě ř");
  EXPECT_EQ(again->FilePassword("Aleje"), "");
  EXPECT_FALSE(again->GetFileCfg(zelen)->GetDraw(1));
  EXPECT_EQ(names(again->GetWindowFileOrder(0)), (std::vector<std::string>{"Keře", "Zelen"}));
  EXPECT_EQ(names(again->StoredWindowFileOrder(3)), (std::vector<std::string>{"Aleje", "Keře", "Zelen"}));
  EXPECT_EQ(name(again->ActiveFileIndex()), "Keře");
  EXPECT_FALSE(again->IgnoreOwnLock());
  EXPECT_EQ(again->DrawEditedObject(), deoHide);
  EXPECT_FALSE(again->GetIdent(2));
  EXPECT_EQ(host2.Attached.size(), 3u);
  EXPECT_EQ(host2.Calls, (std::vector<std::string>{"AppLoad Layers\\GRF\\App", "WorkUpdate"}));
}

TEST_F(LayerGrfCfg, StoredPasswordIsTiedToTheUserAndTheTable) {
  cfg->FileAdd(true, "Stromy", "tajné");
  const Ref<IMapCfgStore> store = NewMapCfgStorage();
  cfg->SaveConfiguration(*store, "L");
  const std::string stored = store->ReadString("L\\File-Stromy", "BPassword", "");
  EXPECT_EQ(stored, EncryptText(StrToMD5("k7RStromynovak"), "tajné"));

  struct Case {
    const char* User;
    const char* Constant;
    bool Same;
  };
  for (const Case& c : {Case{"novak", "k7R", true}, Case{"svoboda", "k7R", false}, Case{"novak", "xyz", false}}) {
    TCfgHostDouble other;
    other.User = c.User;
    other.Constant = c.Constant;
    Ref<TLayerGrfCfg> l(new TLayerGrfCfg(other));
    l->LoadConfiguration(*store, "L");
    EXPECT_EQ(l->FilePassword("Stromy") == "tajné", c.Same) << c.User << " " << c.Constant;
  }

  testkit::LogCapture log;
  store->WriteString("L\\File-Stromy", "BPassword", "%%%nic%%%");
  Ref<TLayerGrfCfg> l(new TLayerGrfCfg(host));
  l->LoadConfiguration(*store, "L");
  EXPECT_EQ(l->FileCount(), 1);
  EXPECT_EQ(l->FilePassword("Stromy"), "");
  EXPECT_TRUE(log.Has("Stromy"));
  EXPECT_FALSE(log.Has("%%%nic%%%")) << "the stored text stays out of the log";
}

TEST_F(LayerGrfCfg, LegacyPlainPasswordIsReadButNeverWritten) {
  const Ref<IMapCfgStore> store = NewMapCfgStorage();
  store->WriteBoolean("L\\File-Stromy", "Use", true);
  store->WriteString("L\\File-Stromy", "Password", "staré");
  cfg->LoadConfiguration(*store, "L");
  EXPECT_EQ(cfg->FilePassword("Stromy"), "staré");
  cfg->GetFileCfg(0)->SetPassword("nové");
  cfg->SaveConfiguration(*store, "L");
  EXPECT_FALSE(store->KeyExists("L\\File-Stromy", "Password"));
  EXPECT_EQ(store->Text().find("staré"), std::string::npos);
  Ref<TLayerGrfCfg> again(new TLayerGrfCfg(host));
  again->LoadConfiguration(*store, "L");
  EXPECT_EQ(again->FilePassword("Stromy"), "nové") << "the changed password, not the legacy one";
}

TEST_F(LayerGrfCfg, DeletedFileLeavesTheWindowOrdersAndTheActiveIndexWithTheirFiles) {
  AddABC();
  cfg->FileAdd(true, "D", "");
  cfg->SetWindowFileOrder(0, {3, 1, 2, 0});
  cfg->SetWindowFileOrder(1, {2});
  cfg->SetActiveFileIndex(2);
  cfg->FileDelete("b");
  ASSERT_EQ(cfg->FileCount(), 3);
  EXPECT_EQ(cfg->StoredWindowFileOrder(0), (TIntegerDynArray{2, 1, 0}));  // D, C, A
  EXPECT_EQ(cfg->StoredWindowFileOrder(1), (TIntegerDynArray{1}));
  EXPECT_EQ(cfg->ActiveFileCfg()->TableName(), "C");
  cfg->FileDelete("c");
  EXPECT_EQ(cfg->ActiveFileIndex(), -1) << "no other file takes a deleted active file's place";
  EXPECT_EQ(cfg->StoredWindowFileOrder(0), (TIntegerDynArray{1, 0}));
  EXPECT_TRUE(cfg->StoredWindowFileOrder(1).empty());
  cfg->UpdateActiveFile();
  EXPECT_EQ(cfg->ActiveFileCfg()->TableName(), "A");
  cfg->FileDelete("nic");
  EXPECT_EQ(cfg->FileCount(), 2);
}

TEST_F(LayerGrfCfg, DeletedFileDoesNotComeBackFromTheSameStore) {
  AddABC();
  const Ref<IMapCfgStore> store = NewMapCfgStorage();
  cfg->SaveConfiguration(*store, "L");
  cfg->FileDelete("B");
  cfg->SaveConfiguration(*store, "L");
  Ref<TLayerGrfCfg> again(new TLayerGrfCfg(host));
  again->LoadConfiguration(*store, "L");
  EXPECT_EQ(again->FileCount(), 2);
  EXPECT_FALSE(again->FileExists("B"));
}

TEST_F(LayerGrfCfg, WithConfigurationDisabledOnlyTheApplicationLoadsAndSaves) {
  AddABC();
  cfg->SetIgnoreOwnLock(false);
  const Ref<IMapCfgStore> store = NewMapCfgStorage();
  store->WriteBoolean("L", "IgnoreOwnLock", true);
  host.Enabled = false;
  host.Calls.clear();
  cfg->LoadConfiguration(*store, "L");
  cfg->SaveConfiguration(*store, "L");
  EXPECT_EQ(cfg->FileCount(), 3);
  EXPECT_FALSE(cfg->IgnoreOwnLock());
  EXPECT_FALSE(store->ExistsSection("L\\File-A"));
  EXPECT_EQ(host.Calls, (std::vector<std::string>{"AppLoad L\\App", "AppSave L\\App"}));
}

TEST_F(LayerGrfCfg, DrawingConfigurationCarriesTheFilesThemesStylesAndOptions) {
  AddABC();
  std::vector<Ref<IMapObject>> made;
  host.DefinitionOf = [&](const TJivFullName&, TGrfKind Kind) -> Ref<IMapObject> {
    Ref<IMapObject> o;
    if (Kind == 130) o = MakeRef<TObjPalette>();
    if (Kind == 132) o = MakeRef<tObjStyles>();
    if (o) made.push_back(o);
    return o;
  };
  cfg->SetActiveFileIndex(2);
  cfg->SetActiveStyleTheme(3);
  cfg->SetActiveLabelTheme(8);
  TGrfObjectCfg o = cfg->GetFileCfg(2)->ObjectCfg();
  o.PointZoom = 2;
  cfg->GetFileCfg(2)->SetObjectCfg(o);
  host.Definitions.clear();
  const TGrfDrawCfg d = cfg->GetDrawCfg("", TJivFullName{"GRFDB", "c", ""});
  EXPECT_EQ(d.StyleTheme, 3);
  EXPECT_EQ(d.LabelTheme, 8);
  EXPECT_EQ(d.Obj.PointZoom, 2);
  // The file's and the style table's palettes and link tables, the user's own styles of the theme
  // from the private styles and the shared styles of the same theme.
  EXPECT_EQ(host.Definitions, (std::vector<std::string>{"GRFDB/c/130/0/0", "GRFDB/c/133/0/0", "GRFDB/Styles/130/0/0",
                                                        "GRFDB/Styles/133/0/0", "CFGDB/PrivateStyles/132/3/12",
                                                        "GRFDB/Styles/132/3/0"}));
  ASSERT_TRUE(d.Palette && d.StylesPalette && d.Styles && d.DefaultStyles);
  EXPECT_FALSE(d.LinkTable);
  ASSERT_EQ(made.size(), 4u);
  EXPECT_EQ(made[2]->Table().TableName, "Styles") << "the user's styles draw with the shared table's definitions";
  EXPECT_EQ(made[2]->Table().DatabaseName, "GRFDB");

  host.Definitions.clear();
  const TGrfDrawCfg other = cfg->GetDrawCfg("", TJivFullName{"GRFDB", "X", ""});
  EXPECT_EQ(other.StyleTheme, 0);
  EXPECT_EQ(other.Obj.LineLabelStep, 1000);
  EXPECT_EQ(host.Definitions[4], "CFGDB/PrivateStyles/132/0/12");
  EXPECT_EQ(host.Definitions[5], "GRFDB/Styles/132/0/0");
}

}  // namespace
}  // namespace korvi
