// The greenery application on the vector layer: what its activation registers (levels, tables,
// code books with the prescribed contents of four, file access, actions), its styles and labels,
// the acceptance and dispatch of its own actions, its configuration and settings page, and the
// names it gives objects and special fields.
#include <gtest/gtest.h>

#include "config/T_CfgReg.h"
#include "dbaccess/tables/M_CodeBook.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_Styles.h"
#include "greenery/Korvi_T_Db.h"
#include "greenery/Korvi_WCEData.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "objects/nonvisual/T_ObjPointDef.h"
#include "objects/nonvisual/T_ObjStyles.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjPoint.h"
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
  bool Question(const std::string& Text) override {
    Questions.push_back(Text);
    return Answer;
  }

public:
  std::vector<std::string> Questions;
  bool Answer = true;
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

TEST_F(KorviApp, TheFirmsCodeBookIsRegisteredWhileTheCompanyModuleIsOn) {
  // Without the module the log-in goes on as before, without the firms' code book.
  App->Activate();
  EXPECT_TRUE(App->Errors.empty()) << App->Errors.front();
  EXPECT_EQ(App->CompanyCount(), 0);
  EXPECT_EQ(App->CodeBookCount(), 80);
  App->Deactivate();

  // With it, one editable code book whose numbers the register gives; a second log-in of a new
  // application registers it once again, not twice.
  Env->AscD->Modules = {amCodebook, amCompany};
  for (int login = 0; login < 2; ++login) {
    SCOPED_TRACE(login);
    App = MakeRef<TKorviTestApp>(Env);
    App->Activate();
    EXPECT_TRUE(App->Errors.empty()) << App->Errors.front();
    ASSERT_EQ(App->CompanyCount(), 1);
    const TAppCompanyRec c = App->GetCompany(0);
    EXPECT_EQ(c.Name, "Company");
    EXPECT_EQ(c.Caption, "Firmy");
    EXPECT_FALSE(c.ReadOnly);
    EXPECT_FALSE(c.IDEditable);
    EXPECT_FALSE(c.RequiredFields.IC);
    EXPECT_EQ(App->GetCompanyIndex("company"), 0);
    EXPECT_EQ(App->CodeBookCount(), 80);
    App->Deactivate();
  }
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
  // Holding exactly the prescribed items, it is not written again at the next log-in (which
  // would put the order the user gave an item back).
  ASSERT_TRUE(Books->Read("TRIDA", 2, before));
  before.Order = 77;
  ASSERT_TRUE(Books->Write(before));
  App->WriteFixedCodeBooks();
  ASSERT_TRUE(Books->Read("TRIDA", 2, after));
  EXPECT_EQ(after.Order, 77);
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

// Every new object's style is the one of codes not given ("30\0\0\0"): it is described also
// while the books are empty, with a book's own text of 0 where it has one, and never twice.
TEST_F(KorviApp, TheStyleOfCodesNotGivenIsDescribed) {
  App->Activate();
  const auto described = [&](const std::string& Name, TGrfKind Kind) {
    int n = 0;
    std::string description;
    for (int i = 0; i < App->GetRegStyleCount(0); ++i) {
      const TGrfAppStyleRec r = App->GetRegStyleRec(0, i);
      if (r.Name != Name || r.Kind != Kind) continue;
      ++n;
      description = r.Description;
    }
    EXPECT_LE(n, 1) << Name;
    return description;
  };
  App->DoRegisterStyles();
  EXPECT_EQ(described("30\\0\\0\\0", 1),
            "Solitérní strom\\Nezadáno (Udržovatel)\\Nezadáno (Tvarování koruny)\\Nezadáno (Typ stromu)");
  EXPECT_EQ(described("10\\0", 3), "Oblast\\Nezadáno (Udržovatel)");
  EXPECT_EQ(described("140\\0\\0", 2), "Aleje\\Nezadáno (Udržovatel)\\Nezadáno (Typ aleje)");
  // A book that holds a code 0 names it; the generator's own style of it is not doubled.
  Put("UDRZOVATEL", 0, "bez udržovatele");
  Put("UDRZOVATEL", 7, "Městské služby");
  App->DoRegisterStyles();
  EXPECT_EQ(described("10\\0", 3), "Oblast\\bez udržovatele (UDRZOVATEL)");
  EXPECT_FALSE(described("10\\7", 3).empty());
  EXPECT_EQ(described("30\\0\\0\\0", 1),
            "Solitérní strom\\bez udržovatele (Udržovatel)\\Nezadáno (Tvarování koruny)\\Nezadáno (Typ stromu)");
}

TEST_F(KorviApp, OwnActionsAreAcceptedAndGuarded) {
  App->Activate();
  // The maintenance part's dialogs as doubles that open nothing.
  App->Udrzba.OpenArea = [](const std::string&, const std::string&, const std::string&, std::int32_t) {
    return std::unique_ptr<IKorviUdrzbaArea>();
  };
  App->Udrzba.AreaDlg = [](IKorviUdrzbaArea&, int) { return false; };
  App->Udrzba.OperationsBrw = [](IKorviUdrzbaArea&) {};
  App->Udrzba.SetActiveArea = [](std::int32_t) {};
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

// The crown radius the masks write into a point's mark reads as the officer knows it, in the
// user's number format; a text that is no number stays as written, other parameters stay raw.
TEST_F(KorviApp, TheCrownRadiusReadsInTheObjectsInformation) {
  struct Case {
    const char* Name;
    const char* Value;
    bool Known;
    std::string Text;
  } cases[] = {
      {"Polomer", "2.5", true, "Poloměr koruny: 2,5 m"},
      {"Polomer", "0", true, "Poloměr koruny: 0 m"},
      {"POLOMER", "3.25", true, "Poloměr koruny: 3,25 m"},
      {"Polomer", "2,5", true, "Poloměr koruny: 2,5 m"},
      {"Polomer", "asi 3", true, "Poloměr koruny: asi 3"},
      {"Sklon", "2.5", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + "=" + c.Value);
    std::string text;
    EXPECT_EQ(App->PointParameterInfo(TGrfIdt::Make(1, 30, 0, 1), c.Name, c.Value, text), c.Known);
    EXPECT_EQ(text, c.Text);
  }
}

// The asset economics' and the maintenance's structures as activation leaves them, filled only
// with application module 7 and afresh at every activation.
TEST_F(KorviApp, AssetEventSetUp) {
  const auto clear = [] {
    WCELevels.reset();
    WCESlopePriceLevels.reset();
    UdrzbaLevels.reset();
    WCELevelTable.clear();
    UdrzbaLevelTable.clear();
    WCELinkageTable.clear();
  };
  clear();
  int registered = 0;
  // Module 7 off: nothing is touched.
  WCELevelTable = {{999, "stopa"}};
  App->RegisterWCEActions = [&] { ++registered; };
  App->Activate();
  EXPECT_EQ(App->CodeBookCount(), 80);
  EXPECT_EQ(WCELevelTable, (std::vector<tWCE_LevelRec>{{999, "stopa"}}));
  EXPECT_TRUE(UdrzbaLevels.none());
  EXPECT_TRUE(UdrzbaLevelTable.empty());
  EXPECT_TRUE(WCELinkageTable.empty());
  EXPECT_EQ(registered, 0);
  App->Deactivate();

  // Module 7 on, twice in a row: the same content, not twice of it.
  Env->AscD->Modules = {amCodebook, amWCE};
  const auto numbers = [](const std::vector<tWCE_LevelRec>& T) {
    std::vector<std::uint16_t> r;
    for (const tWCE_LevelRec& l : T) r.push_back(l.Number);
    return r;
  };
  for (int login = 0; login < 2; ++login) {
    SCOPED_TRACE(login);
    App = MakeRef<TKorviTestApp>(Env);
    App->RegisterWCEActions = [&] { ++registered; };
    App->Activate();
    EXPECT_EQ(registered, login + 1);
    ASSERT_EQ(App->CodeBookCount(), 140);
    EXPECT_EQ(App->GetCodeBook(79).Name, KorviCodeBooks().back().Name);
    EXPECT_EQ(App->GetCodeBook(80).Name, "PRO_30");
    EXPECT_EQ(App->GetCodeBook(80).Caption, "PKU\\\"Biologické\\Solitérní strom\" - provozní události");
    EXPECT_EQ(App->GetCodeBook(81).Name, "KAP_30");
    EXPECT_EQ(App->GetCodeBook(81).Caption, "PKU\\\"Biologické\\Solitérní strom\" - kapitálové události");
    EXPECT_EQ(App->GetCodeBook(82).Name, "PRO_40");
    EXPECT_EQ(App->GetCodeBook(138).Name, "PKUZDROJFINANCOVANI");
    EXPECT_EQ(App->GetCodeBook(138).Caption, "PKU\\Zdroj financování PKU");
    EXPECT_EQ(App->GetCodeBook(139).Name, "PKUTYPLEGISLATIV");
    EXPECT_EQ(App->GetCodeBook(139).Caption, "PKU\\Typ legislativního dokumentu");
    EXPECT_EQ(numbers(WCELevelTable),
              (std::vector<std::uint16_t>{30, 40, 50, 60, 61, 62, 70, 73, 80, 90, 100, 111, 112, 113, 114, 115, 116,
                                          117, 118, 122, 123, 124, 125, 130, 140, 141, 142, 150, 161}));
    EXPECT_EQ(WCELevelTable[0].Name, "Biologické\\Solitérní strom");
    EXPECT_EQ(numbers(UdrzbaLevelTable),
              (std::vector<std::uint16_t>{30, 40, 50, 60, 61, 62, 70, 73, 80, 90, 140, 141, 142}));
    EXPECT_EQ(WCELevels.count(), 29u);
    EXPECT_FALSE(LevelInSet(WCELevels, 126));
    EXPECT_FALSE(LevelInSet(WCELevels, 300));
    EXPECT_EQ(WCESlopePriceLevels.count(), 10u);
    EXPECT_TRUE(LevelInSet(WCESlopePriceLevels, 161));
    EXPECT_EQ(UdrzbaLevels.count(), 13u);
    ASSERT_EQ(WCELinkageTable.size(), 29u);
    EXPECT_EQ(WCELinkageTable[3].Level, 60);
    EXPECT_EQ(WCELinkageTable[3].CodeBookNames, (std::vector<std::string>{"TYPSKPKERU", "SPECSKPKERU", "FYZIO"}));
    EXPECT_EQ(WCELinkageTable[16].Level, 112);
    EXPECT_TRUE(WCELinkageTable[16].CodeBookNames.empty());
    EXPECT_EQ(WCELinkageTable[28].Level, 161);
    App->Deactivate();
  }
  clear();
}

TEST_F(KorviApp, AssetEventDataOfRecords) {
  struct TCase {
    std::uint16_t Level;
    std::vector<std::pair<const char*, std::int32_t>> Codes;  // fields set in the record
    std::vector<std::pair<const char*, double>> Numbers;
    bool Result;
    tWCE_ValuesCodebook Values;
    TWCE_CountUnitsMeasure Quantity;
    tWCE_UnitMeasure Unit;
  };
  // -1 and 9 are what the caller had: a level leaves what it does not name.
  const TCase cases[] = {
      {30, {{"Typ", 1}, {"Fyzio", 2}, {"Tvarovani", 3}}, {{"Vyska", 20}}, true, {1, 2, 3, -1}, {1, 9, 9}, twceUM_Item},
      {60, {{"Typ", 1}, {"Spec", 2}, {"Fyzio", 3}, {"Zahon", 4}}, {{"Svaz1", 5.5}, {"Svaz2", 6}, {"Svaz3", 7}},
       true, {1, 2, 3, 4}, {5.5, 6, 7}, twceUM_SquareMeter},
      {80, {{"Typ", 8}, {"Lista", 9}}, {{"Svaz1", 1}, {"Vymera", 50}}, true, {8, 9, -1, -1}, {1, 0, 0}, twceUM_SquareMeter},
      {100, {{"Typ", 4}}, {{"Vymera", 3}}, true, {4, -1, -1, -1}, {1, 9, 9}, twceUM_Item},
      {112, {}, {{"Vymera", 12.5}}, true, {-1, -1, -1, -1}, {12.5, 9, 9}, twceUM_SquareMeter},
      {115, {{"Typ", 2}}, {{"Delka", 3}, {"DelkaMer", 4.25}}, true, {2, -1, -1, -1}, {4.25, 9, 9}, twceUM_Meter},
      {125, {{"Vyuziti", 1}, {"Zavlaha", 2}, {"TypHrana", 3}, {"TypMriz", 4}}, {{"Vymera", 2}}, true, {1, 2, 3, 4}, {2, 9, 9},
       twceUM_SquareMeter},
      {142, {{"Typ", 1}, {"Okoli", 4}}, {{"VymeraGr", 10}, {"VymeraMer", 11}}, true, {1, 0, 0, 4}, {11, 9, 9},
       twceUM_SquareMeter},
      {161, {{"ZpSberu", 6}}, {{"Svaz3", 2}}, true, {6, -1, -1, -1}, {0, 0, 2}, twceUM_SquareMeter},
      {10, {}, {}, false, {-1, -1, -1, -1}, {9, 9, 9}, twceUM_Minute},
      {126, {}, {}, false, {-1, -1, -1, -1}, {9, 9, 9}, twceUM_Minute},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Level);
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(KorviDatabase(c.Level)->Rec.RecordSize), 0);
    SetDbRecIdt(rec.data(), TGrfIdt::Make(3, c.Level, 0, 1));
    for (const auto& [f, v] : c.Codes) KorviSetRecInt32(rec.data(), c.Level, f, v);
    for (const auto& [f, v] : c.Numbers) KorviSetRecDouble(rec.data(), c.Level, f, v);
    tWCE_ValuesCodebook values{-1, -1, -1, -1};
    TWCE_CountUnitsMeasure quantity{9, 9, 9};
    tWCE_UnitMeasure unit = twceUM_Minute;
    EXPECT_EQ(App->GetDataForWCEFromDbRec(rec.data(), &values, &quantity, &unit), c.Result);
    EXPECT_EQ(values, c.Values);
    EXPECT_EQ(quantity, c.Quantity);
    EXPECT_EQ(unit, c.Unit);
  }
}

// The style file gets the register's looks: a style per level under its number and its default
// style, in the level's kind, colours the palette holds, the point kinds' definitions (the tree's
// crown following "Polomer"). A second run writes nothing, and a style the user changed stays his.
TEST_F(KorviApp, TheStyleFileGetsTheRegistersLooksOnceAndKeepsTheUsersOwn) {
  RegisterNVObjectClasses();
  App->Activate();
  TJivError E;
  Ref<IGrfFile> file = TGrfFile::Open("DATA", "STYLY", "", true, E);
  ASSERT_TRUE(file) << E.ToString();
  Env->Layer->File = file;
  struct TRelease {
    apptest::TEnvDouble* E;
    Ref<IGrfFile>& File;
    ~TRelease() {
      E->Layer->File = nullptr;
      File = nullptr;
    }
  } release{Env.get(), file};
  App->InstallStyleDefinitions();
  EXPECT_EQ(Env->Updated, (std::vector<std::string>{"grfdb/Styles/130", "grfdb/Styles/132", "grfdb/Styles/134",
                                                    "grfdb/Styles/134", "grfdb/Styles/134", "grfdb/Styles/134"}));
  EXPECT_EQ(Archive->Steps.back(), "definice vzhledu zeleně");
  EXPECT_EQ(Archive->Depth, 0);
  Ref<INVStyles> styles = QueryInterface<INVStyles>(file->ObjectRead(TGrfIdt::Make(132, 0, 0, 0)));
  Ref<INVPalette> palette = QueryInterface<INVPalette>(file->ObjectRead(TGrfIdt::Make(130, 0, 0, 0)));
  ASSERT_TRUE(styles);
  ASSERT_TRUE(palette);
  struct TCase {
    std::uint16_t Level;
    TGrfKind Kind;
    const char* Default;
  };
  for (const TCase& c : {TCase{30, 1, "30\\0\\0\\0"}, TCase{126, 1, "126\\0"}, TCase{80, 3, "80\\0\\0\\0"},
                         TCase{142, 3, "142\\0\\0"}, TCase{61, 3, "61\\0\\0"}, TCase{60, 3, "60\\0\\0\\0"},
                         TCase{140, 2, "140\\0\\0"}, TCase{10, 3, "10\\0"}}) {
    SCOPED_TRACE(c.Level);
    EXPECT_TRUE(styles->StyleExists(std::to_string(c.Level), c.Kind));
    EXPECT_TRUE(styles->StyleExists(c.Default, c.Kind));
    EXPECT_FALSE(styles->StyleExists(std::to_string(c.Level), c.Kind == 1 ? 3 : 1)) << "a style of another kind";
    const TKorviLevelLook* look = KorviLevelLook(c.Level);
    ASSERT_NE(look, nullptr);
    if (c.Kind == 3) {
      const TAreaDisplayRec d =
          QueryInterface<IObjAreaDisplay>(styles->StyleFind(c.Default, 3).StyleObj)->AreaDisplay();
      EXPECT_EQ(palette->GetColor(d.OutlineColor), look->Line);
      if (look->Fill) {
        EXPECT_EQ(d.FillingMode, dmStandard);
        EXPECT_EQ(palette->GetColor(d.FillingFgColor), look->Fill);
        EXPECT_EQ(d.FillingFgOpacity, look->FillOpacity);
      }
    }
  }
  // Each level of its own look: the lawn, the shrub group, the hedge and the tree row differ.
  std::vector<TARGB> fills;
  for (std::uint16_t level : {80, 60, 61, 142}) fills.push_back(KorviLevelLook(level)->Fill);
  std::sort(fills.begin(), fills.end());
  EXPECT_EQ(std::unique(fills.begin(), fills.end()), fills.end());
  // The tree's symbol: a point definition of the style file whose crown takes "Polomer".
  const TPointDisplayRec tree = QueryInterface<IGrfPoint>(styles->StyleFind("30", 1).StyleObj)->PointDisplay();
  EXPECT_EQ(tree.DefNumber, KorviDefTree);
  EXPECT_EQ(tree.DefLink, "");
  EXPECT_EQ(QueryInterface<IGrfPoint>(styles->StyleFind("126", 1).StyleObj)->PointDisplay().DefNumber,
            KorviDefFelledTree);
  Ref<INVPointDef> def = QueryInterface<INVPointDef>(file->ObjectRead(TGrfIdt::Make(134, 0, 0, KorviDefTree)));
  ASSERT_TRUE(def);
  EXPECT_EQ(def->GetParameter("Polomer"),
            (TPointParamDef{TPointParamItem{0, akArcAxisA}, TPointParamItem{0, akArcAxisB}}));
  for (std::int32_t n : {KorviDefFelledTree, KorviDefShrub, KorviDefFitting})
    EXPECT_TRUE(file->ObjectExists(TGrfIdt::Make(134, 0, 0, n))) << n;

  // The user's own look of the lawn stays; a run over a complete file writes nothing.
  Ref<IGrfObject> mine = QueryInterface<IGrfObject>(CreateMapObjectByKind(3));
  TAreaDisplayRec d = DefaultAreaDisplay();
  d.OutlineWidth = TMapSize{3, muPoint};
  QueryInterface<IObjAreaDisplay>(mine)->SetAreaDisplay(d);
  styles->StyleWrite("80", "Trávník po mém", mine);
  ASSERT_TRUE(file->ObjectReplace(styles, true));
  Env->Updated.clear();
  const std::size_t steps = Archive->Steps.size();
  App->InstallStyleDefinitions();
  EXPECT_EQ(Env->Updated, std::vector<std::string>{});
  EXPECT_EQ(Archive->Steps.size(), steps) << "no step for nothing written";
  styles = QueryInterface<INVStyles>(file->ObjectRead(TGrfIdt::Make(132, 0, 0, 0)));
  EXPECT_EQ(styles->StyleFind("80", 3).Description, "Trávník po mém");
  // A copy: the display's record is packed, and a reference to its member would be misaligned.
  const double width = QueryInterface<IObjAreaDisplay>(styles->StyleFind("80", 3).StyleObj)->AreaDisplay().OutlineWidth.Size;
  EXPECT_EQ(width, 3);
  EXPECT_TRUE(App->Warns.empty());
}

// A greenery file holds every greenery level under its caption and not the maintenance level; the
// maintenance file the other way round. A change of active file finds a difference, asks, and on
// yes writes the file's levels, tells the cache and the level display; on no nothing changes.
TEST_F(KorviApp, TheActiveFileKeepsThePrescribedLevels) {
  RegisterNVObjectClasses();
  App->Activate();
  TJivError E;
  Ref<IGrfFile> file = TGrfFile::Open("DATA", "PARK", "", true, E);
  ASSERT_TRUE(file) << E.ToString();
  Env->Layer->File = file;
  // The file closes while the engine still runs, whichever way the test ends.
  struct TRelease {
    apptest::TEnvDouble* E;
    Ref<IGrfFile>& File;
    ~TRelease() {
      E->Layer->File = nullptr;
      File = nullptr;
    }
  } release{Env.get(), file};
  const TGrfIdt key = TGrfIdt::Make(128, 0, 0, 0);
  auto stored = [&] {
    Ref<INVLevels> l(dynamic_cast<INVLevels*>(file->ObjectRead(key).get()));
    if (l) Env->Put("grfdb", "PARK", 128, 0, 0, l);
    return l;
  };
  const std::string question = "Aktualizovat předepsané vrstvy v souboru PARK?";
  const std::string lawn = App->GetLevel(80).Name;

  // A new file: asked once, then every greenery level under its caption and no 210.
  Env->Put("grfdb", "PARK", 128, 0, 0, MakeRef<TObjLevels>());
  App->AfterActiveFileChange();
  EXPECT_EQ(App->Questions, std::vector<std::string>{question});
  Ref<INVLevels> l = stored();
  ASSERT_TRUE(l) << (App->Warns.empty() ? std::string() : App->Warns.back());
  for (std::uint16_t n : DbLevels()) {
    EXPECT_TRUE(l->GetLevelExists(n)) << n;
    EXPECT_EQ(l->GetLevelName(n), App->GetLevel(n).Name) << n;
  }
  EXPECT_FALSE(l->GetLevelExists(210));
  // (The double serves this file as the style file too: the register's looks were written first.)
  std::vector<std::string> levelUpdates;
  for (const std::string& u : Env->Updated)
    if (u.rfind("grfdb/Styles/", 0) != 0) levelUpdates.push_back(u);
  EXPECT_EQ(levelUpdates, std::vector<std::string>{"grfdb/PARK/128"});
  EXPECT_EQ(Env->LevelsChanged, 1);
  // The levels are written in a step of the change archive of their own.
  EXPECT_EQ(Archive->Outside, std::vector<std::string>{});
  EXPECT_EQ(Archive->Steps.back(), "aktualizace předepsaných vrstev");
  EXPECT_EQ(Archive->Depth, 0);
  App->Questions.clear();
  App->AfterActiveFileChange();
  EXPECT_TRUE(App->Questions.empty()) << "asked again about a file in order";

  // A renamed lawn level and a maintenance level: asked; no keeps them, yes puts them right. A
  // level the application does not know stays as it is.
  l->SetLevelName(80, "Tráva");
  ASSERT_TRUE(l->AddLevel(210, "Údržba"));
  ASSERT_TRUE(l->AddLevel(999, "Vlastní kresba"));
  ASSERT_TRUE(file->ObjectReplace(l, false));
  stored();
  App->Answer = false;
  App->AfterActiveFileChange();
  EXPECT_EQ(App->Questions.size(), 1u);
  EXPECT_EQ(stored()->GetLevelName(80), "Tráva");
  App->Answer = true;
  App->AfterActiveFileChange();
  l = stored();
  EXPECT_EQ(l->GetLevelName(80), lawn);
  EXPECT_FALSE(l->GetLevelExists(210));
  EXPECT_EQ(l->GetLevelName(999), "Vlastní kresba");

  // The same file as the maintenance file: level 210 under its caption, no greenery level.
  TKorviCfgRec cfg = App->Cfg();
  cfg.UseUdrzba = true;
  cfg.UdrzbaName = "park";
  App->SetCfg(cfg);
  App->Questions.clear();
  App->AfterActiveFileChange();
  EXPECT_EQ(App->Questions, std::vector<std::string>{question});
  l = stored();
  EXPECT_EQ(l->GetLevelName(210), App->GetLevel(210).Name);
  for (std::uint16_t n : DbLevels()) EXPECT_FALSE(l->GetLevelExists(n)) << n;
  EXPECT_TRUE(l->GetLevelExists(999));

  // Without an active file nothing is asked.
  Env->Layer->HasWorkFile = false;
  App->Questions.clear();
  l->RemoveLevel(210);
  Env->Put("grfdb", "PARK", 128, 0, 0, l);
  App->AfterActiveFileChange();
  EXPECT_TRUE(App->Questions.empty());
  Env->Layer->HasWorkFile = true;
}

}  // namespace
}  // namespace korvi
