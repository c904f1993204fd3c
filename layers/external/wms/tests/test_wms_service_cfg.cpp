// A service's settings and its tree of levels: tags, the per-window order of children, the names
// a window requests and identifies, the stored form and the passwords' cipher.

#include <gtest/gtest.h>

#include <string>

#include "base/R_Cipher.h"
#include "layers/external/wms/S_WmsServiceCfg.h"

namespace korvi {
namespace {

// root (named) ─ g (group) ─ a, b (queryable)
//              ├ n (named parent) ─ c
//              └ d
Ref<IWmsLevel> SampleTree() {
  Ref<IWmsLevel> root = MakeRef<TWmsLevel>(nullptr);
  root->SetName("root");
  Ref<IWmsLevel> g = root->AddLevel();
  g->SetName("g");
  g->SetGroup(true);
  for (const char* n : {"a", "b"}) {
    Ref<IWmsLevel> l = g->AddLevel();
    l->SetName(n);
    l->SetIdentifiable(true);
  }
  Ref<IWmsLevel> n = root->AddLevel();
  n->SetName("n");
  n->AddLevel()->SetName("c");
  root->AddLevel()->SetName("d");
  return root;
}

TEST(WmsLevel, TagsFollowTheParentAndRenaming) {
  Ref<IWmsLevel> root = SampleTree();
  Ref<IWmsLevel> a = root->FindByTag("root\\g\\a");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Name(), "a");
  a->SetName("Lípy");
  EXPECT_EQ(a->Tag(), "root\\g\\Lípy");
  root->SetName("kořen");
  EXPECT_EQ(root->Tag(), "kořen");
  // The children keep the tags they were given: a tag is set when the name is.
  EXPECT_EQ(root->GetChildLevel(0)->Tag(), "root\\g");
  EXPECT_FALSE(root->FindByTag("root"));
  EXPECT_EQ(root->GetChildLevelIndex("root\\n"), 1);
  EXPECT_EQ(root->GetChildLevelIndex("root\\x"), -1);
  EXPECT_FALSE(root->GetChildLevel(3));
}

TEST(WmsLevel, OrderIsCleanedAndCompleted) {
  Ref<IWmsLevel> root = SampleTree();
  struct Case {
    TWmsTags Stored;
    TWmsTags Expected;
  };
  const Case cases[] = {
      {{}, {"root\\g", "root\\n", "root\\d"}},
      {{"root\\d", "root\\g", "root\\n"}, {"root\\d", "root\\g", "root\\n"}},
      // Unknown tags and repeats are dropped; a missing child comes in at its own index.
      {{"root\\d", "x", "root\\d", "root\\n"}, {"root\\g", "root\\d", "root\\n"}},
      {{"root\\n"}, {"root\\g", "root\\n", "root\\d"}},
  };
  for (const Case& c : cases) {
    root->SetOrder(2, c.Stored);
    EXPECT_EQ(root->GetOrder(2), c.Expected);
    EXPECT_EQ(root->StoredOrder(2), c.Stored);
  }
  EXPECT_EQ(root->GetOrder(0), (TWmsTags{"root\\g", "root\\n", "root\\d"}));
}

TEST(WmsLevel, DrawAndIdentNamesPerWindow) {
  Ref<IWmsLevel> root = SampleTree();
  root->SetOrder(0, {"root\\d", "root\\g"});
  // The stored order [d, g] misses n, which comes in at its own index 1.
  EXPECT_EQ(root->DrawNames(0, false), "d,c,a,b");
  EXPECT_EQ(root->DrawNames(1, false), "a,b,c,d");
  // A parent switched off hides its children, even those switched on.
  root->FindByTag("root\\g")->SetDraw(1, false);
  EXPECT_EQ(root->DrawNames(1, false), "c,d");
  // A named parent whose children are all off is asked for by its own name when allowed; a
  // group in the same situation gives nothing.
  root->FindByTag("root\\n\\c")->SetDraw(1, false);
  EXPECT_EQ(root->DrawNames(1, false), "d");
  EXPECT_EQ(root->DrawNames(1, true), "n,d");
  root->FindByTag("root\\g")->SetDraw(1, true);
  root->FindByTag("root\\g\\a")->SetDraw(1, false);
  root->FindByTag("root\\g\\b")->SetDraw(1, false);
  EXPECT_EQ(root->DrawNames(1, true), "n,d");
  EXPECT_TRUE(root->HasAnyDraw(1, false));
  root->FindByTag("root\\d")->SetDraw(1, false);
  EXPECT_FALSE(root->HasAnyDraw(1, false));
  EXPECT_TRUE(root->HasAnyDraw(1, true));   // "n" and the named root itself
  root->SetDraw(1, false);
  EXPECT_FALSE(root->HasAnyDraw(1, true));
  EXPECT_EQ(root->DrawNames(1, true), "");

  EXPECT_TRUE(root->HasAnyIdentifiable());
  EXPECT_EQ(root->IdentNames(0), "a,b");
  // A parent's own identification switch is not looked at.
  root->FindByTag("root\\g")->SetIdent(0, false);
  EXPECT_EQ(root->IdentNames(0), "a,b");
  root->FindByTag("root\\g\\a")->SetIdent(0, false);
  EXPECT_EQ(root->IdentNames(0), "b");
  root->FindByTag("root\\g\\b")->SetIdent(0, false);
  EXPECT_FALSE(root->HasAnyIdent(0));
  EXPECT_TRUE(root->HasAnyIdent(3));
}

TEST(WmsServiceCfg, StoredFormReadsBack) {
  Ref<IMapCfgStore> store = NewMapCfgStorage();
  Ref<IWmsServiceCfg> s = MakeRef<TWmsServiceCfg>();
  s->SetUse(true);
  s->SetName("Wms0042");
  s->SetCaption("Ortofoto");
  s->SetVersion("1.1.1");
  s->SetUrl("http://mapy.example/wms?map=zelen");
  s->SetUserName("zahradnik");
  s->SetPassword("Lipa-2027");
  s->SetCRSCode(ct5514);
  s->SetMaxWidth(400);
  s->SetMaxHeight(300);
  s->SetMapFormat(itJpeg);
  s->SetInfoFormat(ttPlain);
  s->SetDrawNodeLevel(true);
  s->SetScaleRange({500, 20000});
  s->SetDraw(2, true);
  s->SetIdent(3, true);
  s->SetMonochromeUse(true);
  s->SetMonochromeColor(0xFF336699u);
  s->SetBrightness(-30);
  s->SetContrast(40);
  s->SetGamma(1.5f);
  s->SetOpacity(128);
  s->SetTransparent(false);
  Ref<IWmsLevel> root = SampleTree();
  root->SetOrder(1, {"root\\d"});
  root->FindByTag("root\\g\\b")->SetDraw(0, false);
  s->SetLevels(root);
  s->SaveConfiguration(*store, "S");
  // The password is never in the store in clear.
  EXPECT_EQ(store->Text().find("Lipa-2027"), std::string::npos);
  EXPECT_EQ(store->ReadString("S", "Password", ""), s->StoredPassword());
  EXPECT_EQ(store->ReadInteger("S\\Levels", "Count", 0), 3);
  EXPECT_FALSE(store->KeyExists("S\\Levels\\2", "Count"));  // a leaf has no count and no orders
  EXPECT_FALSE(store->KeyExists("S\\Levels\\2", "Order0"));

  Ref<IWmsServiceCfg> r = MakeRef<TWmsServiceCfg>();
  r->LoadConfiguration(*store, "S");
  EXPECT_TRUE(r->Use());
  EXPECT_EQ(r->Name(), "Wms0042");
  EXPECT_EQ(r->Url(), "http://mapy.example/wms?map=zelen");
  EXPECT_EQ(r->Password(), "Lipa-2027");
  EXPECT_EQ(r->CRSCode(), ct5514);
  EXPECT_EQ(r->MapFormat(), itJpeg);
  EXPECT_EQ(r->InfoFormat(), ttPlain);
  EXPECT_EQ(r->MaxWidth(), 400);
  EXPECT_TRUE(r->DrawNodeLevel());
  EXPECT_EQ(r->ScaleRange().Max, 20000);
  EXPECT_FALSE(r->GetDraw(0));
  EXPECT_TRUE(r->GetDraw(2));
  EXPECT_EQ(r->MonochromeColor(), 0xFF336699u);
  EXPECT_EQ(r->Brightness(), -30);
  EXPECT_EQ(r->Contrast(), 40);
  EXPECT_FLOAT_EQ(r->Gamma(), 1.5f);
  EXPECT_EQ(r->Opacity(), 128);
  EXPECT_FALSE(r->Transparent());
  ASSERT_TRUE(r->Levels());
  EXPECT_EQ(r->Levels()->DrawNames(0, false), root->DrawNames(0, false));
  EXPECT_EQ(r->Levels()->GetOrder(1), root->GetOrder(1));
  EXPECT_TRUE(r->Levels()->FindByTag("root\\g\\a")->Identifiable());
  EXPECT_TRUE(r->Levels()->FindByTag("root\\g")->Group());

  // Without levels: "LevelsExist" false and no subsection; loading leaves the levels empty.
  s->SetLevels(nullptr);
  Ref<IMapCfgStore> bare = NewMapCfgStorage();
  s->SaveConfiguration(*bare, "S");
  EXPECT_FALSE(bare->ReadBoolean("S", "LevelsExist", true));
  EXPECT_FALSE(bare->ExistsSection("S\\Levels"));
  r->LoadConfiguration(*bare, "S");
  EXPECT_FALSE(r->Levels());
}

TEST(WmsServiceCfg, MissingKeysTakeTheDefaults) {
  Ref<IMapCfgStore> store = NewMapCfgStorage();
  Ref<IWmsServiceCfg> r = MakeRef<TWmsServiceCfg>();
  r->LoadConfiguration(*store, "Nic");
  EXPECT_TRUE(r->Use());
  EXPECT_TRUE(r->Transparent());
  EXPECT_EQ(r->Opacity(), 255);
  EXPECT_FLOAT_EQ(r->Gamma(), 1.0f);
  EXPECT_EQ(r->MonochromeColor(), 0xFF000000u);
  for (int w = 0; w < 4; ++w) EXPECT_TRUE(r->GetDraw(w) && r->GetIdent(w)) << w;
  EXPECT_FALSE(r->Levels());
  // A damaged stored value is brought into its range.
  store->WriteInteger("Bad", "Brightness", 900);
  store->WriteFloat("Bad", "Gamma", 0);
  store->WriteByte("Bad", "CRSCode", 200);
  r->LoadConfiguration(*store, "Bad");
  EXPECT_EQ(r->Brightness(), 100);
  EXPECT_FLOAT_EQ(r->Gamma(), 0.1f);
  EXPECT_EQ(r->CRSCode(), ctUnknown);
}

TEST(WmsServiceCfg, PasswordsAreEncipheredAsBase64) {
  EXPECT_EQ(WmsEncryptPassword(""), "");
  EXPECT_EQ(WmsDecryptPassword(""), "");
  for (const std::string p : {"a", "Lipa-2027", "heslo s mezerou", "Žluťoučký kůň"}) {
    const std::string e = WmsEncryptPassword(p);
    EXPECT_NE(e, p);
    EXPECT_EQ(e.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="), std::string::npos) << e;
    EXPECT_EQ(WmsDecryptPassword(e), p);
    // Under another key it is something else.
    EXPECT_NE(DecryptText("jiny-klic", e), p);
  }
  EXPECT_EQ(WmsPasswordKey().size(), 23u);
  // A text that is no Base64 was typed in clear (the proxy's page edits the key directly).
  EXPECT_EQ(WmsDecryptPassword("tajné heslo!"), "tajné heslo!");
}

}  // namespace
}  // namespace korvi
