// The greenery application on the vector layer: what its activation registers (levels, tables,
// code books with the prescribed contents of four, file access, actions), its styles and labels,
// the acceptance and dispatch of its own actions, its configuration and settings page, and the
// names it gives objects and special fields.
#include <gtest/gtest.h>

#include "config/T_CfgReg.h"
#include "dbaccess/tables/M_CodeBook.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_T_Db.h"
#include "layers/grf/appinterface/tests/AppTestKit.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_ObjFactory.h"
#include "ui/I_MapCfg.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

class TKorviTestApp : public TKorviGrfAppInterface {
public:
  using TKorviGrfAppInterface::TKorviGrfAppInterface;
  std::vector<std::string> Infos;
  std::vector<std::string> Warns;
  std::vector<std::string> Errors;

protected:
  void InfoBox(const std::string& Text) override { Infos.push_back(Text); }
  void WarnBox(const std::string& Text) override { Warns.push_back(Text); }
  void ErrorBox(const std::string& Text) override { Errors.push_back(Text); }
  void WarningBox(const std::string& Text) override { Warns.push_back(Text); }
};

class KorviApp : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    ResetDbActionDefs();
    TJivError E;
    Books = TCodeBookMgr::Open("DATA", "CodeBook", "", true, E);
    ASSERT_TRUE(Books) << E.ToString();
    Env->CodeBookTableD = Books;
    Env->CodeBookMgr = Books;
    Env->ArchiveD = Archive;
    Env->AscD->Modules = {amCodebook};
    Env->Layer->WorkDb = "DATA";
    App = MakeRef<TKorviTestApp>(Env);
  }
  void TearDown() override {
    // As the log-out does: the server client gives back the handler that holds the application.
    if (App) App->Deactivate();
    App = nullptr;
    Env->CodeBookTableD = nullptr;
    Env->CodeBookMgr = nullptr;
    Books = nullptr;
    ResetDbActionDefs();
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  void Put(const std::string& Book, std::int64_t Code, const std::string& Text) {
    TCodeBookRec R;
    R.CodeBookName = Book;
    R.Order = Books->FreeOrder(Book, 0, true);
    R.Code = Code;
    R.Text = Text;
    ASSERT_TRUE(Books->Write(R));
  }
  std::vector<std::pair<std::int64_t, std::string>> Items(const std::string& Book) {
    TCodeBookRecs recs;
    Books->Read(Book, recs);
    std::vector<std::pair<std::int64_t, std::string>> r;
    for (const TCodeBookRec& c : recs) r.emplace_back(c.Code, c.Text);
    return r;
  }

  Ref<apptest::TEnvDouble> Env = MakeRef<apptest::TEnvDouble>();
  Ref<ICodeBookTableMgr> Books;
  Ref<TKorviTestApp> App;
};

TEST_F(KorviApp, ActivationRegistersTheRegister) {
  App->Activate();
  EXPECT_TRUE(App->Errors.empty()) << App->Errors.front();
  EXPECT_EQ(App->LevelSections().size(), 2u);
  EXPECT_EQ(App->LevelCount(), 34);
  EXPECT_EQ(App->GetLevelShortName(30), "Solitérní strom");
  ASSERT_EQ(App->DatabaseCount(), 32);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(App->GetDatabaseRec(i).LevelNumber, DbLevels()[static_cast<std::size_t>(i)]);
  EXPECT_EQ(App->GetDatabaseRec(2).SuffixName, "_STR");
  EXPECT_EQ(App->CodeBookCount(), 80);
  EXPECT_EQ(App->GrfSpecifMode(), gsmNumber);
  EXPECT_EQ(App->FileAccessName(1), "Databáze údržby");
  EXPECT_EQ(DbActionDef(dbaApp1).Name, "A_Split");
  EXPECT_EQ(DbActionDef(dbaApp7).Caption, "Sloučit objekty");
  EXPECT_TRUE(DbActionDef(dbaApp8).Name.empty());
  // The fixed item and the prescribed contents are in the code-book table.
  TCodeBookRec kontakt;
  ASSERT_TRUE(Books->Read("KONTAKT", 0, kontakt));
  EXPECT_EQ(kontakt.Text, "neurčeno");
  EXPECT_TRUE(kontakt.Fixed);
  using TItems = std::vector<std::pair<std::int64_t, std::string>>;
  EXPECT_EQ(Items("SVAZITOST"), (TItems{{1, "1:5 - 1:2"}, {2, "1:2 - 1:1"}}));
  EXPECT_EQ(Items("EXISTUJE"), (TItems{{0, "Ne"}, {1, "Ano"}}));
  EXPECT_EQ(Items("TRIDA"), (TItems{{0, "neurčeno"}, {1, "I"}, {2, "II"}, {3, "III"}, {4, "IV"}}));
  EXPECT_EQ(Items("PRISLUSNOSTSTROMU"), (TItems{{0, "nepřísluší"}, {1, "stromořadí"}, {2, "alej"}}));
  TCodeBookRec trida;
  ASSERT_TRUE(Books->Read("TRIDA", 3, trida));
  EXPECT_EQ(trida.CodeBookCaption, "Společné\\Intenzitní třída");
  EXPECT_EQ(trida.Order, 3);
  EXPECT_NE(trida.History.CreationTime, 0);
  EXPECT_EQ(trida.History.CreationUser, Env->ActiveUser());
}

TEST_F(KorviApp, PrescribedCodeBookContents) {
  App->RegisterCodeBooks(KorviCodeBooks());
  // A class book with the five prescribed items and one more is left as it is.
  for (int i = 0; i < 5; ++i) Put("TRIDA", i, TridaTexts[static_cast<std::size_t>(i)]);
  Put("TRIDA", 5, "V");
  TCodeBookRec before;
  Books->Read("TRIDA", 2, before);
  // A membership book whose third item reads otherwise gets its three rewritten and keeps the rest.
  Put("PRISLUSNOSTSTROMU", 0, "nepřísluší");
  Put("PRISLUSNOSTSTROMU", 1, "stromořadí");
  Put("PRISLUSNOSTSTROMU", 2, "Alej");
  Put("PRISLUSNOSTSTROMU", 3, "park");
  // A slope book with a foreign first item is written with the two prescribed.
  Put("SVAZITOST", 1, "rovina");
  App->WriteFixedCodeBooks();
  TCodeBookRec after;
  Books->Read("TRIDA", 2, after);
  EXPECT_EQ(after.History.UpdateTime, before.History.UpdateTime);
  EXPECT_EQ(Items("TRIDA").size(), 6u);
  using TItems = std::vector<std::pair<std::int64_t, std::string>>;
  EXPECT_EQ(Items("PRISLUSNOSTSTROMU"), (TItems{{0, "nepřísluší"}, {1, "stromořadí"}, {2, "alej"}, {3, "park"}}));
  EXPECT_EQ(Items("SVAZITOST"), (TItems{{1, "1:5 - 1:2"}, {2, "1:2 - 1:1"}}));
  // A short class book is lengthened to the five.
  ASSERT_TRUE(Books->Delete("TRIDA", 4));
  ASSERT_TRUE(Books->Delete("TRIDA", 5));
  App->WriteFixedCodeBooks();
  EXPECT_EQ(Items("TRIDA"), (TItems{{0, "neurčeno"}, {1, "I"}, {2, "II"}, {3, "III"}, {4, "IV"}}));
}

TEST_F(KorviApp, StylesAndLabels) {
  App->Activate();
  Put("UDRZOVATEL", 7, "Městské služby");
  Put("TYPSTROMU", 2, "listnatý");
  Put("TVAROVANI", 4, "řez");
  Put("ZPUSOBSBERU", 1, "ručně");
  App->DoRegisterStyles();
  App->DoRegisterLabels();
  ASSERT_EQ(App->StyleThemeCount(), 1);
  EXPECT_EQ(App->GetStyleThemeName(0), "Výchozí");
  // The name runs from the third book to the first; a level without books of its own has one.
  EXPECT_GE(App->GetRegStyleIndex(0, "30\\7\\4\\2", 1), 0);
  EXPECT_GE(App->GetRegStyleIndex(0, "10\\7", 3), 0);
  EXPECT_GE(App->GetRegStyleIndex(0, "161\\1", 3), 0);
  EXPECT_EQ(App->GetRegStyleIndex(0, "30\\2\\4\\7", 1), -1);
  for (int i = 0; i < App->GetRegStyleCount(0); ++i) {
    const std::string name = App->GetRegStyleRec(0, i).Name;
    for (const char* none : {"125", "160", "210"}) EXPECT_NE(name.rfind(std::string(none) + "\\", 0), 0u) << name;
  }
  ASSERT_EQ(App->LabelThemeCount(), 2);
  EXPECT_EQ(App->GetLabelThemeName(0), "Výchozí");
  EXPECT_EQ(App->GetLabelThemeName(1), "Inventární");
}

TEST_F(KorviApp, OwnActionsAreAcceptedAndGuarded) {
  App->Activate();
  struct TCase {
    TDBAction Action;
    std::uint16_t Level;  // of the work selection
    int Count;
    bool UseUdrzba;
    const char* UdrzbaName;
    std::int32_t ActiveArea;
    bool Accepted;
  };
  // The work file of the layer double is "PARK"; lawns (80) split and join, the maintenance
  // surfaces (210) take the maintenance-area actions.
  const TCase cases[] = {
      {dbaApp1, 80, 1, true, "Udrzba", 0, true},   {dbaApp7, 80, 2, true, "Udrzba", 0, true},
      {dbaApp2, 210, 1, true, "Udrzba", 0, true},  {dbaApp3, 210, 1, true, "Udrzba", 0, false},
      {dbaApp3, 210, 1, true, "park", 0, true},    {dbaApp4, 210, 1, false, "PARK", 0, false},
      {dbaApp5, 210, 1, true, "PARK", 0, true},    {dbaApp6, 210, 1, true, "PARK", 0, false},
      {dbaApp6, 210, 1, true, "PARK", 12, true},   {dbaApp6, 210, 1, true, "Udrzba", 12, false},
  };
  Env->Layer->Kinds = DroKinds({3});
  for (const TCase& c : cases) {
    SCOPED_TRACE(DbActionDef(c.Action).Name + " " + c.UdrzbaName);
    Env->Layer->Levs = {c.Level};
    Env->Layer->FirstIdt = TGrfIdt::Make(3, c.Level, 0, 1);
    Env->Layer->Count = c.Count;
    App->SetCfg(TKorviCfgRec{c.UseUdrzba, c.UdrzbaName});
    const std::int32_t area = c.ActiveArea;
    App->ActiveUdrzbaArea = [area] { return area; };
    std::string log = "old";
    EXPECT_EQ(App->AcceptAction(c.Action, log), c.Accepted) << log;
    if (c.Accepted) {
      EXPECT_EQ(log, "");
    }
  }
  // Editing a maintenance area needs its right before anything else.
  Env->Rights["Brw\\Udrzba\\Edit"] = false;
  App->ActionExecute(dbaApp3);
  EXPECT_EQ(App->Infos, (std::vector<std::string>{"Nemáte právo editovat databázi oblastí údržby"}));
  App->Infos.clear();
  Env->Rights.erase("Brw\\Udrzba\\Edit");
  App->ActionExecute(dbaApp1);
  EXPECT_EQ(App->Infos, (std::vector<std::string>{"Příkaz „Rozdělit objekt na více dílů“ tato verze programu ještě neumí."}));
}

TEST_F(KorviApp, ConfigurationAndItsPage) {
  auto store = MakeRef<TMemCfgStorage>();
  App->LoadConfiguration(store, "App");
  EXPECT_EQ(App->Cfg(), KorviDefaultCfg());
  App->SetCfg(TKorviCfgRec{false, "Udrzba2"});
  App->SaveConfiguration(store, "App");
  EXPECT_EQ(store->ReadString("App", "UdrzbaName", ""), "Udrzba2");
  auto other = MakeRef<TKorviTestApp>(Env);
  other->LoadConfiguration(store, "App");
  EXPECT_EQ(other->Cfg(), (TKorviCfgRec{false, "Udrzba2"}));
  auto reg = MakeRef<TCfgReg>(nullptr);
  App->RegisterConfiguration(reg, "App", "Aplikace");
  ASSERT_EQ(reg->RegFrames().size(), 1u);
  EXPECT_EQ(reg->RegFrames()[0].Caption, "Nastavení aplikace Korvi");
  TStringList news;
  App->RegisterNews(news);
  ASSERT_EQ(news.Count(), 5);
  EXPECT_EQ(news[0], "24.9.2015=Přidána vrstva č.161 pro sběr listí");
  EXPECT_EQ(news[4], "8.10.2019=Rozšířeny databáze biologických prvků o položky \"Kontakt s okolím, Defekty a Růsty\"");
  App->SetActiveFilter("Typ = 2");
  EXPECT_EQ(App->GetDrawIdentFilter("PARK", 1, 0), "Typ = 2");
}

TEST_F(KorviApp, NamesOfObjectsAndSpecialFields) {
  App->Activate();
  Env->Layer->Levels->AddLevel(30, "Biologické\\Solitérní strom");
  Ref<IMapObject> tree = CreateMapObjectByKind(1);
  ASSERT_TRUE(tree);
  tree->SetIdt(TGrfIdt::Make(1, 30, 0, 15));
  EXPECT_EQ(App->ObjectName(tree), "Solitérní strom .. " + GrfIdtText(TGrfIdt::Make(1, 30, 0, 15)));
  // An area with a record is named by it; one without shows its number; a taxon its number.
  Ref<IDbFile> areas = App->PrimaryWorkDatabase(10, true, true);
  ASSERT_TRUE(areas);
  const TGrfAppDatabaseRec& def = KorviDatabase(10)->Rec;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(def.RecordSize), 0);
  rec[0] = 3;
  rec[1] = 10;
  rec[7] = 4;  // Number 4
  JivSlotSetText(rec.data() + KorviRecordOffset(def, "Nazev"), "Park Na Výsluní");
  ASSERT_TRUE(areas->Write(rec.data()));
  areas->RecordNull(rec.data());
  EXPECT_EQ(App->SpecialDescription("oblast", "", "4", ""), "Park Na Výsluní");
  EXPECT_EQ(App->SpecialDescription("A_Oblast", "", "5", ""), "5");
  EXPECT_EQ(App->SpecialDescription("Taxon", "", "17", ""), "17");
  EXPECT_EQ(App->SpecialDescription("Oblast", "", "x", ""), "x");
  std::string v = "1";
  EXPECT_FALSE(App->SelectSpecial("Neznámé", "", v, ""));
  EXPECT_EQ(v, "1");
}

}  // namespace
}  // namespace korvi
