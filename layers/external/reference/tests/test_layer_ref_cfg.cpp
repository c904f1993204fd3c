// The reference layer's configuration: its defaults, the attached files with their enciphered
// passwords (keys against md5sum of the key text), the window orders through saving, loading and
// detaching, table names compared by the case of a to z only, and the layer's display-tree branch
// with the switches it reaches.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/R_Cipher.h"
#include "config/T_MapCfgStorage.h"
#include "config/T_ldItem.h"
#include "layers/external/reference/tests/RefTestKit.h"

const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi {
namespace {

// The installation's setting of the key prefix, when a test gives one.
class TPrefixAsc : public tablestest::TTestAsc {
public:
  std::string AppVariable(const std::string& Name) override { return Name == "RefPasswordConstant" ? Prefix : ""; }
  std::string Prefix;
};

// What md5sum says of the bytes of Text.
std::string Md5sumOf(const std::string& Text) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("korvi_refkey_" + std::to_string(::getpid()) + ".txt");
  {
    std::ofstream out(file, std::ios::binary);
    out << Text;
  }
  std::string said;
  if (FILE* p = ::popen(("md5sum '" + file.string() + "'").c_str(), "r")) {
    char buf[128];
    while (std::fgets(buf, sizeof buf, p)) said += buf;
    ::pclose(p);
  }
  std::filesystem::remove(file);
  return said.substr(0, said.find(' '));
}

class LayerRefCfg : public reftest::RefFixture {
protected:
  Ref<TLayerRefCfg> NewCfg() {
    Ref<TLayerRefCfg> c = MakeRef<TLayerRefCfg>();
    return c;
  }
  Ref<TLayerRefCfg> Cfg = MakeRef<TLayerRefCfg>();
};

TEST_F(LayerRefCfg, AnEmptyConfigurationHasNoFilesAndTheLayerOnEverywhereUpTo20000) {
  const Ref<IMapCfgStore> store = NewMapCfgStorage();
  Cfg->FileAdd(true, "Stary", "");
  Cfg->LoadConfiguration(*store, "Layers\\REF");
  EXPECT_EQ(Cfg->FileCount(), 0);
  for (int w = 0; w < 4; ++w) {
    EXPECT_TRUE(Cfg->GetDraw(w)) << w;
    EXPECT_TRUE(Cfg->GetIdent(w)) << w;
    EXPECT_TRUE(Cfg->GetWindowFileOrder(w).empty()) << w;
  }
  EXPECT_EQ(Cfg->ScaleRange().Min, 0);
  EXPECT_EQ(Cfg->ScaleRange().Max, 20000);
  EXPECT_EQ(Cfg->RenderQuality(), lrqCommon);
  EXPECT_EQ(Cfg->LayerSection(), "Layers\\REF");
}

TEST_F(LayerRefCfg, TheStoredPasswordKeyIsTheMd5sumOfPrefixTableAndUser) {
  if (std::system("command -v md5sum >/dev/null 2>&1") != 0) GTEST_SKIP() << "md5sum missing";
  auto asc = MakeRef<TPrefixAsc>();
  Reg->SetASC(asc);
  struct TCase {
    const char* Prefix;  // the installation's setting; empty: the layer's own default
    const char* Table;
    std::uint32_t User;
    const char* Password;
    // The text whose digest is the key: the base library hashes 7-bit text, each letter
    // beyond ASCII counting as "?".
    const char* KeyText;
  } cases[] = {
      {"", "Podklad", 1, "tajné", "rfQPodkladNov?k"},
      {"AbC", "Podklad", 1, "tajné", "AbCPodkladNov?k"},
      {"", "Kříže", 2, "ď ě ř", "rfQK???eDvo??k"},
      {"", "Prazdne", 1, "", "rfQPrazdneNov?k"},
  };
  for (const TCase& c : cases) {
    asc->Prefix = c.Prefix;
    SysAdmin->User = c.User;
    Ref<TLayerRefCfg> cfg = NewCfg();
    const std::string key = Md5sumOf(c.KeyText);
    ASSERT_EQ(key.size(), 32u);
    EXPECT_EQ(cfg->PasswordKey(c.Table), key) << c.KeyText;
    cfg->FileAdd(true, c.Table, c.Password);
    const Ref<IMapCfgStore> store = NewMapCfgStorage();
    cfg->SaveConfiguration(*store, "L");
    const std::string F = std::string("L\\File-") + c.Table;
    const std::string stored = store->ReadString(F, "BPassword", "?");
    if (*c.Password == 0) {
      EXPECT_EQ(stored, "") << "an empty password is stored empty";
      continue;
    }
    EXPECT_EQ(stored, EncryptText(key, c.Password)) << c.KeyText;
    EXPECT_EQ(store->Text().find(c.Password), std::string::npos) << "no password in the clear";
    // Read back by the same user it is the password; by another user, or under another prefix,
    // it is not.
    Ref<TLayerRefCfg> same = NewCfg();
    same->LoadConfiguration(*store, "L");
    EXPECT_EQ(same->FilePassword(c.Table), c.Password) << c.KeyText;
    SysAdmin->User = c.User == 1 ? 2 : 1;
    Ref<TLayerRefCfg> other = NewCfg();
    other->LoadConfiguration(*store, "L");
    EXPECT_NE(other->FilePassword(c.Table), c.Password) << c.KeyText;
    SysAdmin->User = c.User;
    asc->Prefix = std::string(c.Prefix) == "AbC" ? "" : "AbC";
    Ref<TLayerRefCfg> prefix = NewCfg();
    prefix->LoadConfiguration(*store, "L");
    EXPECT_NE(prefix->FilePassword(c.Table), c.Password) << c.KeyText;
  }
}

TEST_F(LayerRefCfg, APlainPasswordOfOlderSettingsWinsOnceAndIsStoredEncipheredInstead) {
  const Ref<IMapCfgStore> store = NewMapCfgStorage();
  store->WriteBoolean("L\\File-Mapa", "Use", true);
  store->WriteString("L\\File-Mapa", "Password", "staré");
  store->WriteString("L\\File-Mapa", "BPassword", EncryptText(Cfg->PasswordKey("Mapa"), "jiné"));
  Cfg->LoadConfiguration(*store, "L");
  EXPECT_EQ(Cfg->FilePassword("Mapa"), "staré");
  Cfg->SaveConfiguration(*store, "L");
  EXPECT_FALSE(store->KeyExists("L\\File-Mapa", "Password"));
  EXPECT_EQ(store->Text().find("staré"), std::string::npos);
  Ref<TLayerRefCfg> again = NewCfg();
  again->LoadConfiguration(*store, "L");
  EXPECT_EQ(again->FilePassword("Mapa"), "staré");
}

TEST_F(LayerRefCfg, SavedFilesLoadBackWithTheirUseSwitchesAndOrdersWhateverTheStoresOrder) {
  Cfg->FileAdd(true, "Zelen", "z");
  Cfg->FileAdd(false, "Aleje", "");
  Cfg->FileAdd(true, "Keře", "k");
  Cfg->GetFileCfg(0)->SetDraw(1, false);
  Cfg->SetWindowFileOrder(0, {2, 0});
  Cfg->SetWindowFileOrder(3, {1, 2, 0});
  Cfg->SetIdent(2, false);
  Cfg->SetScaleRange(TMapScaleRange{100, 5000});
  const Ref<IMapCfgStore> store = NewMapCfgStorage();
  Cfg->SaveConfiguration(*store, "Layers\\REF");

  Ref<TLayerRefCfg> again = NewCfg();
  again->LoadConfiguration(*store, "Layers\\REF");
  ASSERT_EQ(again->FileCount(), 3);
  auto names = [&](const TIntegerDynArray& Order) {
    std::vector<std::string> r;
    for (int i : Order) r.push_back(again->GetFileCfg(i)->TableName());
    return r;
  };
  EXPECT_EQ(names(again->GetWindowFileOrder(0)), (std::vector<std::string>{"Keře", "Zelen"}));
  EXPECT_EQ(names(again->StoredWindowFileOrder(3)), (std::vector<std::string>{"Aleje", "Keře", "Zelen"}));
  // A file not in use keeps its entry and its settings but is drawn in no window.
  const int aleje = again->GetFileIndex("Aleje");
  ASSERT_GE(aleje, 0);
  EXPECT_FALSE(again->GetFileUse(aleje));
  EXPECT_EQ(names(again->GetWindowFileOrder(3)), (std::vector<std::string>{"Keře", "Zelen"}));
  EXPECT_TRUE(store->KeyExists("Layers\\REF\\File-Aleje", "Use"));
  EXPECT_FALSE(again->GetFileCfg(again->GetFileIndex("Zelen"))->GetDraw(1));
  EXPECT_FALSE(again->GetIdent(2));
  EXPECT_EQ(again->ScaleRange().Min, 100);
  EXPECT_EQ(again->ScaleRange().Max, 5000);
  EXPECT_EQ(again->FilePassword("zelen"), "z");
  // Every file has its read handle, attached for the reference layer.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(again->GetFileReadCache(i)) << i;
    EXPECT_EQ(again->GetFileReadCache(i)->LayerType(), ltRef);
  }
  EXPECT_FALSE(again->GetFileReadCache(-1));
}

TEST_F(LayerRefCfg, TheWindowOrderDropsStaleEntriesAndAddsTheMissingFilesInUse) {
  Cfg->FileAdd(true, "A", "");
  Cfg->FileAdd(true, "B", "");
  struct TCase {
    TIntegerDynArray Stored;
    bool BInUse;
    TIntegerDynArray Want;
  } cases[] = {
      {{5, 0, 0}, true, {0, 1}},
      {{5, 0, 0}, false, {0}},
      {{1, -1, 1}, true, {1, 0}},
      {{}, true, {0, 1}},
      {{1}, false, {0}},
  };
  for (const TCase& c : cases) {
    Cfg->SetFileUse(1, c.BInUse);
    Cfg->SetWindowFileOrder(2, c.Stored);
    EXPECT_EQ(Cfg->GetWindowFileOrder(2), c.Want) << ::testing::PrintToString(c.Stored) << " " << c.BInUse;
    EXPECT_EQ(Cfg->StoredWindowFileOrder(2), c.Stored) << "the stored order is kept as given";
  }
  EXPECT_TRUE(Cfg->GetWindowFileOrder(4).empty());
}

TEST_F(LayerRefCfg, DetachingAFileKeepsTheOthersOrderAndItsSectionGoesWithTheNextSave) {
  Cfg->FileAdd(true, "A", "");
  Cfg->FileAdd(true, "B", "");
  Cfg->FileAdd(true, "C", "");
  Cfg->SetWindowFileOrder(0, {2, 1, 0});
  Cfg->SetWindowFileOrder(1, {0});
  const Ref<IMapCfgStore> store = NewMapCfgStorage();
  Cfg->SaveConfiguration(*store, "L");
  Cfg->FileDelete(0);
  ASSERT_EQ(Cfg->FileCount(), 2);
  EXPECT_EQ(Cfg->GetFileCfg(0)->TableName(), "B");
  EXPECT_EQ(Cfg->GetFileCfg(1)->TableName(), "C");
  EXPECT_EQ(Cfg->GetWindowFileOrder(0), (TIntegerDynArray{1, 0}));  // C, B
  EXPECT_EQ(Cfg->GetWindowFileOrder(1), (TIntegerDynArray{0, 1}));
  Cfg->FileDelete(7);  // outside the list: nothing happens
  EXPECT_EQ(Cfg->FileCount(), 2);
  Cfg->SaveConfiguration(*store, "L");
  EXPECT_FALSE(store->KeyExists("L\\File-A", "Use"));
  Ref<TLayerRefCfg> again = NewCfg();
  again->LoadConfiguration(*store, "L");
  EXPECT_EQ(again->FileCount(), 2);
  EXPECT_EQ(again->GetFileIndex("A"), -1);
  // Deactivation closes and forgets every file.
  again->Deactivate();
  EXPECT_EQ(again->FileCount(), 0);
}

TEST_F(LayerRefCfg, TableNamesCompareByTheCaseOfAToZOnly) {
  Cfg->FileAdd(true, "Ulice", "u");
  Cfg->FileAdd(true, "Čáry", "c");
  Cfg->FileAdd(true, "ulice", "druhá");
  const struct {
    const char* Name;
    int Index;
  } cases[] = {{"Ulice", 0}, {"ULICE", 0}, {"ulice", 0}, {"Čáry", 1}, {"ČÁRY", -1}, {"čáry", -1}, {"Ulic", -1}, {"", -1}};
  for (const auto& c : cases) EXPECT_EQ(Cfg->GetFileIndex(c.Name), c.Index) << c.Name;
  EXPECT_EQ(Cfg->FilePassword("uLiCe"), "u") << "the first entry wins";
  EXPECT_EQ(Cfg->FilePassword("Nic"), "");
}

void TreeLines(IldItem* Item, int Depth, std::vector<std::string>& Out) {
  for (int i = 0; i < Item->ItemCount(); ++i) {
    Ref<IldItem> c = Item->Items(i);
    Out.push_back(std::string(static_cast<std::size_t>(Depth) * 2, ' ') + c->Name() + ":" + c->Text() +
                  (c->StaticText().empty() ? "" : " [" + c->StaticText() + "]"));
    TreeLines(c.get(), Depth + 1, Out);
  }
}

Ref<IldItem> Find(const Ref<IldItem>& Item, const std::string& Name, const std::string& Text) {
  for (int i = 0; i < Item->ItemCount(); ++i) {
    Ref<IldItem> c = Item->Items(i);
    if (c->Name() == Name && c->Text() == Text) return c;
    if (Ref<IldItem> d = Find(c, Name, Text)) return d;
  }
  return nullptr;
}

TEST_F(LayerRefCfg, TheDisplayTreeListsFilesInUseWithGroupsLevelsAndKindsAndSwitchesReachTheFile) {
  {
    // No file attached: no branch at all.
    Ref<IldItem> root = TldItem::CreateRoot();
    Cfg->WDADefine(root);
    EXPECT_EQ(root->ItemCount(), 0);
  }
  NewRefFile("Plan", {{1, "Hranice"}, {2, "Zeleň\\Keře\\Živé ploty"}, {3, "Zeleň\\Trávníky"}},
             {{1, "Zeleň"}, {2, "Zeleň\\Keře"}});
  NewRefFile("Vypnuty");
  TJivError e;
  // A table without a levels object.
  ASSERT_TRUE(TGrfFile::Open("DATA", "Holy", "", true, e));
  Cfg->FileAdd(true, "Plan", "");
  Cfg->FileAdd(false, "Vypnuty", "");
  Cfg->FileAdd(true, "Holy", "");
  Cfg->FileAdd(true, "Zmizely", "");
  Ref<IldItem> root = TldItem::CreateRoot();
  Cfg->WDADefine(root);
  std::vector<std::string> lines;
  TreeLines(root.get(), 0, lines);
  const std::vector<std::string> want{
      "Layer:Referenční soubory",
      "  File:Plan",
      "    Vertices:Vrcholy",
      "    Labels:Popisky",
      "      Label:1 Hranice",
      "      LabelGroupe:Zeleň",
      "        Label:3 Trávníky",
      "        LabelGroupe:Keře",
      "          Label:2 Živé ploty",
      "    Levels:Vrstvy",
      "      Level:1 Hranice",
      "      Groupe:Zeleň",
      "        Level:3 Trávníky",
      "        Groupe:Keře",
      "          Level:2 Živé ploty",
      "    Kinds:Druhy",
      "      Kind:Bod",
      "      Kind:Linie",
      "      Kind:Plocha",
      "      Kind:Text",
      "      Kind:Elipsa",
      "      Kind:Kóta",
      "      Kind:Obrázek",
      "      Kind:Skupina",
      "      Kind:Oblouk",
      "  File:Holy [chybí vrstvy!]",
      "  File:Zmizely [" + JivErrorText(Cfg->GetFileReadCache(3)->FetchOpenResult()) + "]",
  };
  EXPECT_EQ(lines, want);
  EXPECT_NE(JivErrorText(Cfg->GetFileReadCache(3)->FetchOpenResult()), "");
  Ref<IldItem> layer = root->Items(0);
  EXPECT_EQ(VarToStr(layer->Tag()), "REF");
  EXPECT_EQ(layer->Items(0)->CfgFrame(), "Layers\\REF\\file-Plan");

  // The switches of each item reach the file's settings, window by window.
  Ref<IGrfFileCfg> fc = Cfg->GetFileCfg(0);
  Ref<IldItem> file = layer->Items(0);
  Ref<IldItem> level = Find(file, "Level", "3 Trávníky");
  Ref<IldItem> group = Find(file, "Groupe", "Keře");
  Ref<IldItem> kind = Find(file, "Kind", "Plocha");
  Ref<IldItem> vertices = Find(file, "Vertices", "Vrcholy");
  ASSERT_TRUE(level && group && kind && vertices);
  Cfg->WDASaveValue(atDraw, level.get(), 1, false);
  EXPECT_FALSE(fc->GetLevelCfg(3, 1, lcDraw));
  EXPECT_TRUE(fc->GetLevelCfg(3, 0, lcDraw));
  EXPECT_FALSE(Cfg->WDALoadValue(atDraw, level.get(), 1));
  Cfg->WDASaveValue(atIdent, kind.get(), 0, false);
  EXPECT_FALSE(fc->GetKindIdent(3, 0));
  EXPECT_TRUE(fc->GetKindDraw(3, 0));
  Cfg->WDASaveValue(atDraw, vertices.get(), 2, true);
  EXPECT_TRUE(fc->GetVerticesDraw(2));
  Cfg->WDASaveValue(atIdent, group.get(), 0, false);
  EXPECT_FALSE(fc->GetLevelCfg(2, 0, lcIdent)) << "a group's switch reaches its levels";
  Cfg->WDASaveValue(atDraw, file.get(), 3, false);
  EXPECT_FALSE(fc->GetDraw(3));
  Cfg->WDASaveValue(atIdent, layer.get(), 2, false);
  EXPECT_FALSE(Cfg->GetIdent(2));
  EXPECT_FALSE(Cfg->WDALoadValue(atActive, file.get(), 0));

  // The layer item's order names the files; a saved order of names comes back as positions.
  EXPECT_EQ(Cfg->WDALoadOrder(layer.get(), 0), (TWdaOrder{TVariant(std::string("Plan")), TVariant(std::string("Holy")),
                                                           TVariant(std::string("Zmizely"))}));
  Cfg->WDASaveOrder(layer.get(), 0, {TVariant(std::string("Zmizely")), TVariant(std::string("plan"))});
  EXPECT_EQ(Cfg->StoredWindowFileOrder(0), (TIntegerDynArray{3, 0}));
  EXPECT_EQ(Cfg->GetWindowFileOrder(0), (TIntegerDynArray{3, 0, 2}));
}

}  // namespace
}  // namespace korvi
