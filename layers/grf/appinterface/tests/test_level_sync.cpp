// The registered levels marked for synchronisation written into the active file, on a graphic
// file of the embedded engine: the question, the sections of a file without any, additions,
// renames and removals, one archive step, and the cache's notice.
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

}  // namespace
}  // namespace korvi::apptest
