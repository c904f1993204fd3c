// What the application interface writes and opens on the embedded engine: the registered levels
// marked for synchronisation written into the active file (the question, the sections of a file
// without any, additions, renames and removals, one archive step, the cache's notice), the
// primary databases of levels, the fixed items of code books, and registered styles generated
// from stored code books.
#include <gtest/gtest.h>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/appinterface/tests/AppTestKit.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "ui/R_Msg.h"

// The engine fixture runs in process: no server program.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi::apptest {
namespace {

class LevelSync : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    RegisterNVObjectClasses();
    TJivError E;
    File = TGrfFile::Open("DATA", "PARK", "", true, E);
    ASSERT_TRUE(File) << E.ToString();
    F.Env->Layer->File = File;
    F.Env->ArchiveD = Archive;
    F.App->RegisterLevelSections({{"OST", "Ostatní", ""}});
    TGrfAppLevelRec Trees = Level(5, "Zeleň\\Stromy");
    Trees.LevelSync = true;
    TGrfAppLevelRec Poles = Level(6, "Ostatní\\Sloupy");
    Poles.Section = "OST";
    Poles.LevelSync = true;
    F.App->RegisterLevels({Trees, Poles, Level(7, "Zeleň\\Bez synchronizace")});
  }
  void TearDown() override {
    // The file closes while the engine still runs.
    F.Env->Layer->File = nullptr;
    File = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  // What the file stores now, and the cache's copy of it.
  Ref<INVLevels> Stored() {
    Ref<IMapObject> O = File->ObjectRead(TGrfIdt::Make(128, 0, 0, 0));
    Ref<INVLevels> L(dynamic_cast<INVLevels*>(O.get()));
    if (L) F.Env->Put("grfdb", "PARK", 128, 0, 0, L);
    return L;
  }

  TAppFixture F;
  Ref<IGrfFile> File;
};

TEST_F(LevelSync, NewFileTakesTheTickedSectionsAndTheirLevels) {
  F.Env->Put("grfdb", "PARK", 128, 0, 0, MakeRef<TObjLevels>());
  F.App->Ticks = {true, false};  // "Zeleň", not "Ostatní"
  F.App->AfterActiveFileChange();
  EXPECT_EQ(F.App->Questions, (std::vector<std::string>{"Aktualizovat vrstvy v souboru PARK?"}));
  EXPECT_EQ(F.App->SectionDialogs, 1);
  Ref<INVLevels> L = Stored();
  ASSERT_TRUE(L);
  EXPECT_TRUE(L->SectionExists("ZEL"));
  EXPECT_FALSE(L->SectionExists("OST"));
  EXPECT_EQ(L->AllLevels(), (TWordArray{5}));  // 6 has no section in the file, 7 is not synchronised
  EXPECT_EQ(L->GetLevelName(5), "Zeleň\\Stromy");
  EXPECT_EQ(Archive->Steps, (std::vector<std::string>{"Automatická aktualizace vrstev"}));
  EXPECT_EQ(Archive->Ended, 1);
  EXPECT_EQ(F.Env->Updated, (std::vector<std::string>{"grfdb/PARK/128"}));
  EXPECT_EQ(F.Env->LevelsChanged, 1);
  // The configuration re-checks the active level and themes after the levels.
  EXPECT_EQ(F.Env->Layer->CfgD->Calls,
            (std::vector<std::string>{"UpdateActiveLevel", "UpdateActiveStyleTheme", "UpdateActiveLabelTheme"}));

  // In step now: no question the next time.
  F.App->Questions.clear();
  F.App->UpdateActiveFileLevels();
  EXPECT_TRUE(F.App->Questions.empty());
}

TEST_F(LevelSync, RenamesRemovesAndAsksFirst) {
  F.Env->Put("grfdb", "PARK", 128, 0, 0, MakeRef<TObjLevels>());
  F.App->Ticks = {true, false};
  F.App->UpdateActiveFileLevels();
  Ref<INVLevels> L = Stored();
  ASSERT_TRUE(L);
  // Someone renamed level 5 and added level 6 of a section the file does not include.
  L->SetLevelName(5, "Zeleň\\Staré stromy");
  L->AddLevel(6, "Sloupy");
  ASSERT_TRUE(File->ObjectReplace(L, false));
  Stored();

  F.App->Answer = false;
  F.App->UpdateActiveFileLevels();
  ASSERT_EQ(F.App->Questions.size(), 2u);
  EXPECT_EQ(Stored()->GetLevelName(5), "Zeleň\\Staré stromy");  // declined: nothing written

  F.App->Answer = true;
  F.App->UpdateActiveFileLevels();
  L = Stored();
  EXPECT_EQ(L->GetLevelName(5), "Zeleň\\Stromy");
  EXPECT_FALSE(L->GetLevelExists(6));
  EXPECT_EQ(F.App->SectionDialogs, 1);  // a file with sections is not asked again
}

TEST_F(LevelSync, CancelledSectionsOrRefusedSynchronisationWriteNothing) {
  F.Env->Put("grfdb", "PARK", 128, 0, 0, MakeRef<TObjLevels>());
  F.App->Ticks.clear();  // cancelled
  F.App->UpdateActiveFileLevels();
  EXPECT_EQ(F.App->SectionDialogs, 1);
  EXPECT_FALSE(File->ObjectExists(TGrfIdt::Make(128, 0, 0, 0)));

  F.Env->SyncRefused = {"PARK"};
  F.App->Ticks = {true, true};
  F.App->UpdateActiveFileLevels();
  EXPECT_EQ(F.App->Questions.size(), 1u);
  EXPECT_FALSE(File->ObjectExists(TGrfIdt::Make(128, 0, 0, 0)));
  EXPECT_TRUE(Archive->Steps.empty());
}

}  // namespace
}  // namespace korvi::apptest

namespace korvi::apptest {
namespace {

// The primary databases of levels on the same engine.
class PrimaryDatabases : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    F.Env->Layer->WorkDb = "DATA";
    TjivFields Fields = {TjivField::Make("Kind", "", jivByte, 1, fmData, ""),
                         TjivField::Make("Level", "", jivWord16, 2, fmData, ""),
                         TjivField::Make("Specif", "", jivInt32, 4, fmData, ""),
                         TjivField::Make("Number", "", jivInt32, 4, fmData, ""),
                         TjivField::Make("Vyska", "", jivInt32, 4, fmData, "")};
    TjivIndex Idt;
    Idt.Name = "Idt";
    Idt.Definition = "Kind;Level;Specif;Number";
    Idt.Primary = true;
    Idt.Unique = true;
    F.App->RegisterDatabase(5, "_STR", TVersion(0x0102), 15, Fields, {Idt}, TWizardFields(5), "");
  }
  void TearDown() override {
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  TAppFixture F;
};

TEST_F(PrimaryDatabases, OpenCreateAndMissing) {
  EXPECT_FALSE(F.App->PrimaryDatabase("PARK", "", 6, true, false));
  EXPECT_TRUE(F.App->Boxes.empty());
  EXPECT_FALSE(F.App->PrimaryDatabase("PARK", "", 6, true, true));
  EXPECT_EQ(F.App->Boxes, (std::vector<std::string>{"Databáze k vrstvě 6 není registrována!"}));

  EXPECT_FALSE(F.App->PrimaryDatabase("PARK", "", 5, false, true));  // missing, not to be created
  EXPECT_EQ(F.App->OpenErrors, (std::vector<std::string>{"DATA/PARK_STR"}));
  EXPECT_FALSE(F.App->PrimaryDatabaseAttach("PARK", "", 5));

  Ref<IDbFile> Db = F.App->PrimaryWorkDatabase(5, true, true);
  ASSERT_TRUE(Db);
  EXPECT_TRUE(F.App->Warnings.empty());
  Db = nullptr;
  EXPECT_TRUE(F.App->PrimaryDatabase("PARK", "", 5, false, false));
  EXPECT_FALSE(F.App->PrimaryDatabaseAttach("PARK", "", 6));

  // A newer definition of the level's database restructures the table and says so.
  TAppFixture G;
  G.Env->Layer->WorkDb = "DATA";
  TGrfAppDatabaseRec D = F.App->GetDatabaseRec(0);
  D.FieldDef.push_back(TjivField::Make("Obvod", "", jivInt32, 4, fmData, ""));
  D.WizardDef.resize(6);
  G.App->RegisterDatabase(5, "_STR", TVersion(0x0103), 19, D.FieldDef, D.IndexDef, D.WizardDef, "");
  EXPECT_TRUE(G.App->PrimaryDatabase("PARK", "", 5, false, true));
  EXPECT_EQ(G.App->Warnings, (std::vector<std::string>{"Databáze PARK_STR byla zrestruktualizována na verzi 1.3"}));
}

// An application whose DGN export links databases and leaves out one field.
class TDgnDbApp : public TTestApp {
public:
  using TTestApp::TTestApp;
  bool MakeDbLink() override { return true; }
  bool ExportFieldAccept(const Ref<IDbFile>&, int, const TjivField& Field, std::uint16_t) override {
    return Field.Name != "Specif";
  }
};

TEST_F(PrimaryDatabases, DgnTableStructureFromTheLevelDatabase) {
  auto Dgn = MakeRef<TDgnDbApp>(F.Env);
  TGrfAppDatabaseRec D = F.App->GetDatabaseRec(0);
  D.FieldDef.push_back(TjivField::Make("ObvodKmeneVCm", "", jivInt32, 4, fmData, ""));
  D.FieldDef.push_back(TjivField::Make("Kod", "", jivByteArray, 4, fmData, ""));
  D.WizardDef.resize(7);
  Dgn->RegisterDatabase(5, "_STR", TVersion(0x0102), 23, D.FieldDef, D.IndexDef, D.WizardDef, "");
  ASSERT_TRUE(Dgn->PrimaryActiveDatabase(5, true, true));
  TjivFields Fields;
  Dgn->AddStructTbl()(Fields, 1, 5, "00005B");
  std::vector<std::string> Names;
  for (const auto& Fd : Fields) Names.push_back(Fd.Name);
  EXPECT_EQ(Names, (std::vector<std::string>{"KIND", "LEVEL", "NUMBER", "VYSKA", "OBVODKME05"}));

  // The export's value of a field is the record's own.
  Ref<IDbFile> Db = Dgn->PrimaryActiveDatabase(5, false, false);
  ASSERT_TRUE(Db);
  std::vector<std::uint8_t> Rec(23, 0);
  SetDbRecIdt(Rec.data(), TGrfIdt::Make(1, 5, 0, 9));
  Rec[11] = 42;  // "Vyska", a little-endian 32-bit integer after the identity
  EXPECT_EQ(Dgn->ExportFieldValue(nullptr, Db, Rec.data(), "Vyska").AsInteger(), 42);
  EXPECT_EQ(Dgn->ExportFieldValue(nullptr, Db, Rec.data(), "Number").AsInteger(), 9);
}

}  // namespace
}  // namespace korvi::apptest

namespace korvi::apptest {
namespace {

// The code-book table of the engine: fixed items and registered styles over its code books.
class CodeBookTable : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    TJivError E;
    Mgr = TCodeBookMgr::Open("DATA", "CodeBook", "", true, E);
    ASSERT_TRUE(Mgr) << E.ToString();
    F.Env->CodeBookTableD = Mgr;
    F.Env->ArchiveD = Archive;
    F.Env->AscD->Modules = {amCodebook};
    TGrfAppCodeBookRec Druh;
    Druh.Name = "DRUH";
    Druh.Caption = "Zeleň\\Druh";
    F.App->RegisterCodeBooks({Druh});
  }
  void TearDown() override {
    F.Env->CodeBookTableD = nullptr;
    F.Env->CodeBookMgr = nullptr;
    Mgr = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  TCodeBookRec Stored(std::int64_t Code) {
    TCodeBookRec R;
    Mgr->Read("DRUH", Code, R);
    return R;
  }
  TAppFixture F;
  Ref<ICodeBookTableMgr> Mgr;
};

TEST_F(CodeBookTable, FixedItemsFromTheLastStopAtAnUnregisteredCodeBook) {
  F.App->RegisterCodeFixItems({{"DRUH", 0, 1, "Listnatý", std::nullopt},
                               {"CIZI", 0, 1, "Cizí", std::nullopt},
                               {"DRUH", 1, 11, "Dub", std::string("data")}});
  EXPECT_EQ(F.App->Boxes, (std::vector<std::string>{"RegisterCodeFixItems: CIZI není zaregistrovaný číselník!"}));
  EXPECT_EQ(Stored(11).Text, "Dub");  // after the bad one in the array: written before it
  EXPECT_TRUE(Stored(11).Fixed && Stored(11).Active);
  EXPECT_EQ(Stored(11).Data, "data");
  EXPECT_EQ(Stored(11).CodeBookCaption, "Zeleň\\Druh");
  EXPECT_FALSE(Mgr->GetCodeExists("DRUH", 1));
  EXPECT_EQ(Archive->Steps, (std::vector<std::string>{"Fixní položky číselníku"}));
  EXPECT_EQ(Archive->Ended, 1);

  const TGrfAppCodeFixedItemRecs Good = {{"DRUH", 0, 1, "Listnatý", std::nullopt},
                                         {"DRUH", 1, 11, "Dub", std::string("data")}};
  F.App->RegisterCodeFixItems(Good);
  EXPECT_EQ(Stored(1).Text, "Listnatý");
  const THistoryRec Before = Stored(11).History;
  // Items already stored as they are stay untouched; a changed text or data is written again.
  F.App->RegisterCodeFixItems(Good);
  EXPECT_EQ(Stored(11).History.UpdateTime, Before.UpdateTime);
  F.App->RegisterCodeFixItems({{"DRUH", 1, 11, "Dub letní", std::string("data")}});
  EXPECT_EQ(Stored(11).Text, "Dub letní");
  F.App->RegisterCodeFixItems({{"DRUH", 1, 11, "Dub letní", std::string("jiná")}});
  EXPECT_EQ(Stored(11).Data, "jiná");

  // A refused synchronisation writes nothing; no code-book table is an error.
  F.Env->SyncRefused = {"CodeBook"};
  F.App->RegisterCodeFixItems({{"DRUH", 0, 2, "Jehličnatý", std::nullopt}});
  EXPECT_FALSE(Mgr->GetCodeExists("DRUH", 2));
  F.Env->CodeBookTableD = nullptr;
  EXPECT_THROW(F.App->RegisterCodeFixItems({}), EMsg);
}

TEST_F(CodeBookTable, RegisteredStylesOverThreeStoredCodeBooks) {
  auto Put = [&](const std::string& Book, const std::string& Caption, std::int64_t Parent, std::int64_t Code,
                 const std::string& Text) {
    TCodeBookRec R;
    R.CodeBookName = Book;
    R.CodeBookCaption = Caption;
    R.Order = Mgr->FreeOrder(Book, Parent, true);
    R.ParentCode = Parent;
    R.Code = Code;
    R.Text = Text;
    ASSERT_TRUE(Mgr->Write(R));
  };
  Put("DRUH", "Zeleň\\Druh", 0, 1, "Listnatý");
  Put("DRUH", "Zeleň\\Druh", 1, 11, "Dub");
  Put("STAV", "Stav", 0, 3, "Dobrý");
  Put("VEK", "Věk", 0, 5, "Mladý");
  Put("VEK", "Věk", 0, 6, "Starý");
  F.Env->CodeBookMgr = Mgr;
  F.App->RegisterLevel(Level(5, "Zeleň\\Stromy"));
  F.App->RegisterStyleTheme(1, "Stromy");
  F.App->RegisterStyles(1, 5, "DRUH", "STAV", "VEK", 1);
  ASSERT_EQ(F.App->GetRegStyleCount(1), 4);
  const int I = F.App->GetRegStyleIndex(1, "5\\1\\11\\3\\6", 1);
  ASSERT_GE(I, 0);
  EXPECT_EQ(F.App->GetRegStyleRec(1, I).Description, "Stromy\\Listnatý\\Dub (Druh)\\Dobrý (Stav)\\Starý (Věk)");
  EXPECT_GE(F.App->GetRegStyleIndex(1, "5\\1\\3\\5", 1), 0);
  EXPECT_EQ(F.App->GetRegStyleIndex(1, "5\\11\\3\\5", 1), -1);  // the full code, not the plain one
}

}  // namespace
}  // namespace korvi::apptest

namespace korvi::apptest {
namespace {

// The registered themes stored into the styles file when the application activates.
class ThemeStore : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    RegisterNVObjectClasses();
    TJivError E;
    File = TGrfFile::Open("DATA", "Styles", "", true, E);
    ASSERT_TRUE(File) << E.ToString();
    F.Env->Layer->File = File;
    F.Env->ArchiveD = Archive;
  }
  void TearDown() override {
    F.Env->Layer->File = nullptr;
    File = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  TAppFixture F;
  Ref<IGrfFile> File;
};

TEST_F(ThemeStore, ChangedThemesAreStoredOnceEach) {
  auto Styles = MakeRef<TObjStyleThemes>();
  Styles->ThemeAdd(9, "Staré");
  F.Env->Put("grfdb", "Styles", 140, 0, 0, Styles);
  F.Env->Put("grfdb", "Styles", 141, 0, 0, MakeRef<TObjLabelThemes>());
  F.App->RegisterStyleThemes({{1, "Stromy"}});
  F.App->RegisterLabelThemes({{2, "Čísla"}});
  F.App->AfterActivateApp();
  EXPECT_EQ(Archive->Steps, (std::vector<std::string>{"Automatiká aktualizace témat stylů",
                                                      "Automatiká aktualizace témat popisek"}));
  EXPECT_EQ(Archive->Ended, 2);
  EXPECT_EQ(F.Env->Updated, (std::vector<std::string>{"grfdb/Styles/140", "grfdb/Styles/141"}));
  EXPECT_EQ(F.Env->ThemeChanges, (std::vector<bool>{false, true}));
  Ref<IMapObject> Read = File->ObjectRead(TGrfIdt::Make(140, 0, 0, 0));
  auto* Stored = dynamic_cast<IObjStyleThemes*>(Read.get());
  ASSERT_TRUE(Stored);
  EXPECT_EQ(Stored->ThemeName(1), "Stromy");
  EXPECT_EQ(Stored->ThemeName(9), "Staré");
  Read = File->ObjectRead(TGrfIdt::Make(141, 0, 0, 0));
  ASSERT_TRUE(dynamic_cast<IObjStyleThemes*>(Read.get()));
  EXPECT_EQ(dynamic_cast<IObjStyleThemes*>(Read.get())->ThemeName(2), "Čísla");

  // In step: the next activation writes nothing.
  F.App->AfterActivateApp();
  EXPECT_EQ(Archive->Steps.size(), 2u);
  EXPECT_EQ(F.Env->ThemeChanges.size(), 2u);
}

}  // namespace
}  // namespace korvi::apptest
