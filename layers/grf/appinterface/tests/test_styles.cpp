// Style and label themes, registered styles (buffer, lazy sorting, look-ups), the generators over
// code books and company code books, the style queries over registered, common and private
// styles, and the theme synchronisation on activation.
#include <gtest/gtest.h>

#include "layers/grf/appinterface/tests/AppTestKit.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"

namespace korvi::apptest {
namespace {

TEST(Themes, DuplicatesByNumberFirstThenByNameIgnoringCase) {
  TAppFixture F;
  F.App->RegisterStyleThemes({{1, "A"}, {2, "a"}, {1, "B"}, {3, "C"}});
  F.App->RegisterLabelThemes({{1, "Popis"}, {1, "Jiný"}, {2, "POPIS"}});
  EXPECT_EQ(F.App->Boxes, (std::vector<std::string>{
                              "Pokus o duplikátní registraci tématu stylu se jménem a",
                              "Pokus o duplikátní registraci tématu stylu č. 1",
                              "Pokus o duplikátní registraci tématu popisky č. 1",
                              "Pokus o duplikátní registraci tématu popisky se jménem POPIS"}));
  EXPECT_EQ(F.App->StyleThemeCount(), 2);
  EXPECT_EQ(F.App->GetStyleThemeRec(1), (TGrfThemeRec{3, "C"}));
  EXPECT_EQ(F.App->GetStyleThemeName(1), "A");
  EXPECT_EQ(F.App->GetStyleThemeIndex(2), -1);
  EXPECT_EQ(F.App->GetLabelThemeName(1), "Popis");
  EXPECT_FALSE(F.App->GetLabelThemeExists(2));
  F.App->StyleThemesClear();
  EXPECT_EQ(F.App->StyleThemeCount(), 0);
}

TEST(RegisteredStyles, UnregisteredThemeAndBufferGrowth) {
  TAppFixture F;
  F.App->RegisterStyle(7, "1", "Strom", 1);
  EXPECT_EQ(F.App->Boxes, (std::vector<std::string>{"TGrfAppInterface.RegisterStyle: Téma 7 není registrováno"}));
  F.App->RegisterStyles(7, 0, "DRUH", "", "", 1);  // generators skip it silently
  EXPECT_EQ(F.App->Boxes.size(), 1u);
  EXPECT_EQ(F.App->GetRegStyleCount(7), 0);
  EXPECT_EQ(F.App->GetRegStyleIndex(7, "1", 1), -1);
  EXPECT_EQ(F.App->GetRegStyleRec(7, 0).Name, "");

  F.App->RegisterStyleTheme(1, "Stromy");
  const std::vector<std::pair<int, int>> Growth = {{1, 10}, {10, 10}, {11, 20}, {20, 20}, {21, 40}};
  int Done = 0;
  for (const auto& [Count, Capacity] : Growth) {
    for (; Done < Count; ++Done) F.App->RegisterStyle(1, "S" + std::to_string(Done), "", 1);
    EXPECT_EQ(F.App->GetRegStyleCount(1), Count);
    EXPECT_EQ(F.App->RegStyleCapacity(1), Capacity) << Count;
  }
  F.App->RegStylesClear(1);
  EXPECT_EQ(F.App->GetRegStyleCount(1), 0);
  EXPECT_FALSE(F.App->RegStyleExists(1, "S3", 1));
}

TEST(RegisteredStyles, LookupSortsByNameIgnoringCaseThenKind) {
  TAppFixture F;
  F.App->RegisterStyleTheme(1, "Stromy");
  F.App->RegisterStyles(1, {{"B", "bé", 1}, {"a", "á", 1}, {"A", "plocha", 3}, {"b", "linie", 2}});
  EXPECT_EQ(F.App->GetRegStyleRec(1, 0).Name, "B");  // registration order until the first look-up
  EXPECT_EQ(F.App->GetRegStyleIndex(1, "a", 1), 0);
  EXPECT_EQ(F.App->GetRegStyleRec(1, 0).Description, "á");
  EXPECT_EQ(F.App->GetRegStyleRec(1, 1).Description, "plocha");
  EXPECT_EQ(F.App->GetRegStyleIndex(1, "A", 3), 1);
  EXPECT_EQ(F.App->GetRegStyleIndex(1, "B", 2), 3);
  EXPECT_EQ(F.App->GetRegStyleIndex(1, "b", 1), 2);
  EXPECT_EQ(F.App->GetRegStyleIndex(1, "a", 2), -1);
  // A later registration is found after the next look-up sorts again.
  F.App->RegisterStyle(1, "0", "nula", 1);
  EXPECT_EQ(F.App->GetRegStyleIndex(1, "0", 1), 0);
  EXPECT_EQ(F.App->GetRegStyleIndex(1, "B", 2), 4);
  // Long names, and names that are prefixes of others, are found in any case.
  const std::string Long = "5\\" + std::string(300, 'x') + "\\Dub";
  F.App->RegisterStyles(1, {{Long, "dlouhý", 1}, {"Ab", "delší", 1}});
  std::string Upper = Long;
  for (char& C : Upper) C = C == 'x' ? 'X' : C;
  EXPECT_EQ(F.App->GetRegStyleRec(1, F.App->GetRegStyleIndex(1, Upper, 1)).Description, "dlouhý");
  EXPECT_EQ(F.App->GetRegStyleRec(1, F.App->GetRegStyleIndex(1, "AB", 1)).Description, "delší");
  EXPECT_EQ(F.App->GetRegStyleRec(1, F.App->GetRegStyleIndex(1, "A", 1)).Description, "á");
  EXPECT_EQ(F.App->GetRegStyleIndex(1, Upper.substr(0, 200), 1), -1);
}

// Three code books: DRUH with a second level under code 1, STAV and VEK; a company code book
// FIRMY with one company; level 5 "Zeleň\Stromy".
struct TStylesFixture : TAppFixture {
  TStylesFixture() {
    auto& Cb = *Env->CodeBooksD;
    Cb.Items = {{"DRUH", 0, 1, "Listnatý"}, {"DRUH", 1, 11, "Dub"},    {"DRUH", 0, 2, "Jehličnatý"},
                {"STAV", 0, 1, "Dobrý"},    {"STAV", 0, 2, "Špatný"}, {"VEK", 0, 5, "Mladý"}};
    Cb.Captions = {{"DRUH", "Zeleň\\Druh"}, {"STAV", "Stav"}, {"VEK", "Věk"}};
    Env->AscD->Modules = {amCompany, amCodebook};
    TAppCompanyRec Firms;
    Firms.Name = "FIRMY";
    Firms.Caption = "Firmy údržby";
    TAppCompanyRec Owners = Firms;
    Owners.Name = "VLASTNICI";
    Owners.Caption = "Vlastníci";
    App->RegisterCompanies({Firms, Owners});
    Env->Companies["FIRMY"] = {{12, "Sadovnictví Novák", "Údržba"}};
    Env->Companies["VLASTNICI"] = {{3, "Město", "Vlastník"}};
    App->RegisterLevel(Level(5, "Zeleň\\Stromy"));
    App->RegisterStyleTheme(1, "Stromy");
  }
  std::vector<std::string> Registered() {
    std::vector<std::string> R;
    for (int I = 0; I < App->GetRegStyleCount(1); ++I) {
      const TGrfAppStyleRec S = App->GetRegStyleRec(1, I);
      R.push_back(S.Name + "=" + S.Description + "#" + std::to_string(S.Kind));
    }
    return R;
  }
};

TEST(StyleGenerators, ThreeCodeBooksWithFullCodesAndTexts) {
  TStylesFixture F;
  F.App->RegisterStyles(1, 5, "DRUH", "STAV", "VEK", 1);
  const std::vector<std::string> Expected = {
      "5\\1\\1\\5=Stromy\\Listnatý (Druh)\\Dobrý (Stav)\\Mladý (Věk)#1",
      "5\\1\\2\\5=Stromy\\Listnatý (Druh)\\Špatný (Stav)\\Mladý (Věk)#1",
      "5\\1\\11\\1\\5=Stromy\\Listnatý\\Dub (Druh)\\Dobrý (Stav)\\Mladý (Věk)#1",
      "5\\1\\11\\2\\5=Stromy\\Listnatý\\Dub (Druh)\\Špatný (Stav)\\Mladý (Věk)#1",
      "5\\2\\1\\5=Stromy\\Jehličnatý (Druh)\\Dobrý (Stav)\\Mladý (Věk)#1",
      "5\\2\\2\\5=Stromy\\Jehličnatý (Druh)\\Špatný (Stav)\\Mladý (Věk)#1"};
  EXPECT_EQ(F.Registered(), Expected);
  // Every generated style is found by its name and kind, none under another kind.
  for (const auto& Line : Expected) {
    const std::string Name = Line.substr(0, Line.find('='));
    const int I = F.App->GetRegStyleIndex(1, Name, 1);
    ASSERT_GE(I, 0) << Name;
    EXPECT_EQ(F.App->GetRegStyleRec(1, I).Name, Name);
    EXPECT_FALSE(F.App->RegStyleExists(1, Name, 2));
  }
}

TEST(StyleGenerators, PrefixesLevelZeroAndNoCodeBook) {
  struct TCase {
    const char* Name;
    std::function<void(TStylesFixture&)> Register;
    std::vector<std::string> Expected;
  };
  const std::vector<TCase> Cases = {
      {"level 0 leaves the prefixes out", [](auto& F) { F.App->RegisterStyles(1, "P", "Park", 0, "STAV", "", "", 2); },
       {"1=Dobrý (Stav)#2", "2=Špatný (Stav)#2"}},
      {"prefixes before the level", [](auto& F) { F.App->RegisterStyles(1, "P", "Park", 5, "STAV", "", "", 2); },
       {"P\\5\\1=Park\\Stromy\\Dobrý (Stav)#2", "P\\5\\2=Park\\Stromy\\Špatný (Stav)#2"}},
      {"no code book", [](auto& F) { F.App->RegisterStyles(1, "P", "Park", 5, "", "", "", 3); },
       {"P\\5=Park\\Stromy#3"}},
      {"no code book, no prefixes", [](auto& F) { F.App->RegisterStyles(1, 5, "", "", "", 3); }, {"5=Stromy#3"}},
      {"company then code book", [](auto& F) { F.App->RegisterStylesCmCb(1, 5, "FIRMY", "STAV", 1); },
       {"5\\0\\1=Stromy\\Nezadáno (Firmy údržby)\\Dobrý (Stav)#1",
        "5\\0\\2=Stromy\\Nezadáno (Firmy údržby)\\Špatný (Stav)#1",
        "5\\12\\1=Stromy\\Sadovnictví Novák (Údržba)\\Dobrý (Stav)#1",
        "5\\12\\2=Stromy\\Sadovnictví Novák (Údržba)\\Špatný (Stav)#1"}},
      {"company alone", [](auto& F) { F.App->RegisterStylesCmCb(1, 5, "FIRMY", "", 1); },
       {"5\\0=Stromy\\Nezadáno (Firmy údržby)#1", "5\\12=Stromy\\Sadovnictví Novák (Údržba)#1"}},
      {"code book, company, code book", [](auto& F) { F.App->RegisterStylesCbCmCb(1, 0, "VEK", "FIRMY", "", 1); },
       {"5\\0=Mladý (Věk)\\Nezadáno (Firmy údržby)#1", "5\\12=Mladý (Věk)\\Sadovnictví Novák (Údržba)#1"}},
      {"two company code books", [](auto& F) { F.App->RegisterStylesCmCm(1, 5, "FIRMY", "VLASTNICI", 1); },
       {"5\\0\\0=Stromy\\Nezadáno (Firmy údržby)\\Nezadáno (Vlastníci)#1",
        "5\\0\\3=Stromy\\Nezadáno (Firmy údržby)\\Město (Vlastník)#1",
        "5\\12\\0=Stromy\\Sadovnictví Novák (Údržba)\\Nezadáno (Vlastníci)#1",
        "5\\12\\3=Stromy\\Sadovnictví Novák (Údržba)\\Město (Vlastník)#1"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TStylesFixture F;
    C.Register(F);
    EXPECT_EQ(F.Registered(), C.Expected);
  }
}

Ref<IGrfObject> Sample(int Kind) {
  if (Kind == 2) return MakeRef<TObjLine>();
  return MakeRef<TObjPoint>();
}

TEST(StyleQueries, RegisteredCommonAndPrivateMerged) {
  TStylesFixture F;
  F.App->RegisterStyles(1, {{"Reg", "Registrovaný", 1}, {"Obě", "Registrovaný obou", 1}});
  auto Common = MakeRef<tObjStyles>();
  Common->StyleWrite("Obě", "Společný obou", Sample(1));
  Common->StyleWrite("Spol", "Společný", Sample(1));
  Common->StyleWrite("Lin", "Linie", Sample(2));
  auto Private = MakeRef<tObjStyles>();
  Private->StyleWrite("Spol", "Soukromý přes společný", Sample(1));
  Private->StyleWrite("Můj", "Soukromý", Sample(1));
  F.Env->Put("grfdb", "Styles", 132, 1, 0, Common);
  F.Env->Put("cfgdb", "PrivateStyles", 132, 1, 7, Private);

  TStringList List;
  List.Add("zbytek");
  F.App->StyleList(1, List, 1);
  EXPECT_EQ(List.Text(), "Reg=Registrovaný\r\nObě=Registrovaný obou\r\nSpol=Společný\r\nMůj=Soukromý\r\n");

  struct TCase {
    const char* Name;
    TGrfKind Kind;
    bool Exists, Defined;
    std::string FoundDescription;
  };
  const std::vector<TCase> Cases = {
      {"Reg", 1, true, false, ""},  // only registered: the common object has no such style
      {"Obě", 1, true, true, "Společný obou"},
      {"Spol", 1, true, true, "Soukromý přes společný"},
      {"Můj", 1, true, true, "Soukromý"},
      {"Lin", 2, true, true, "Linie"},
      {"Lin", 1, false, false, ""},
      {"Nic", 1, false, false, ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(F.App->StyleExists(1, C.Name, C.Kind), C.Exists);
    EXPECT_EQ(F.App->StyleDefined(1, C.Name, C.Kind), C.Defined);
    EXPECT_EQ(F.App->StyleFind(1, C.Name, C.Kind).Description, C.FoundDescription);
  }
}

TEST(ThemeSynchronisation, RegisteredThemesJoinTheStoredOnes) {
  TAppFixture F;
  F.App->RegisterStyleThemes({{1, "Stromy"}, {2, "Keře"}});
  F.App->RegisterLabelThemes({{4, "Čísla"}});
  auto Styles = MakeRef<TObjStyleThemes>();
  Styles->ThemeAdd(1, "stromy");
  Styles->ThemeAdd(9, "Staré");
  auto Labels = MakeRef<TObjLabelThemes>();
  F.Env->Put("grfdb", "Styles", 140, 0, 0, Styles);
  F.Env->Put("grfdb", "Styles", 141, 0, 0, Labels);

  F.Env->SyncRefused = {"Styles"};
  F.App->AfterActivateApp();
  EXPECT_EQ(Styles->ThemeName(1), "stromy");  // a refused synchronisation changes nothing

  F.Env->SyncRefused.clear();
  F.Env->Layer->CfgD->Calls.clear();
  F.App->AfterActivateApp();
  EXPECT_EQ(Styles->ThemeName(1), "Stromy");
  EXPECT_EQ(Styles->ThemeName(2), "Keře");
  EXPECT_EQ(Styles->ThemeName(9), "Staré");
  EXPECT_EQ(Labels->ThemeName(4), "Čísla");
  EXPECT_EQ(F.Env->Layer->CfgD->Calls,
            (std::vector<std::string>{"UpdateActiveStyleTheme", "UpdateActiveLabelTheme"}));
}

}  // namespace
}  // namespace korvi::apptest
