// The registries of level sections, levels, databases, code books and companies.
#include <gtest/gtest.h>

#include "layers/grf/appinterface/tests/AppTestKit.h"
#include "ui/R_Msg.h"

namespace korvi::apptest {
namespace {

TEST(Levels, RegistrationErrorsAreBoxesAndRegistrationGoesOn) {
  TAppFixture F;
  TGrfAppLevelRec NoSection = Level(3, "Bez oddílu");
  NoSection.Section.clear();
  TGrfAppLevelRec Unknown = Level(4, "Cizí");
  Unknown.Section = "XYZ";
  F.App->RegisterLevelSections({{"PRAZDNY", "", ""}});
  TGrfAppLevelRec EmptyName = Level(6, "Prázdný oddíl");
  EmptyName.Section = "prazdny";
  TGrfAppLevelRec First = Level(5, "Zeleň\\Stromy");
  First.Style = "první";
  TGrfAppLevelRec Again = Level(5, "Jiné stromy");
  F.App->RegisterLevels({NoSection, Unknown, EmptyName, First, Again, Level(7, "Louky")});
  EXPECT_EQ(F.App->Boxes, (std::vector<std::string>{
                              "Chyba při registraci vrstvy č. 3 - Bez oddílu<br>Není zadán oddíl vrstev",
                              "Chyba při registraci vrstvy č. 4 - Cizí<br>Neznámý oddíl vrstev XYZ",
                              "Chyba při registraci vrstvy č. 6 - Prázdný oddíl<br>Neznámý oddíl vrstev prazdny",
                              "Chyba při registraci vrstvy č. 5 - Jiné stromy<br>Duplicitní vrstva"}));
  EXPECT_EQ(F.App->LevelCount(), 2);
  EXPECT_EQ(F.App->GetLevel(5).Style, "první");
  EXPECT_EQ(F.App->GetLevelSectionName("zel"), "Zeleň");
  EXPECT_EQ(F.App->GetLevelRec(-1).Number, 0);
  EXPECT_EQ(F.App->GetLevelRec(2).Name, "");
}

TEST(Levels, LookupsShortNamesAndTheDefaultRecord) {
  TAppFixture F;
  F.App->RegisterLevels({Level(5, "Zeleň\\Stromy\\Listnaté"), Level(2000, "Velké číslo"), Level(1023, "Hranice")});
  EXPECT_EQ(F.App->GetLevelIndex(5), 0);
  EXPECT_EQ(F.App->GetLevelIndex(2000), 1);  // above the index: found by searching
  EXPECT_EQ(F.App->GetLevelIndex(1023), 2);
  EXPECT_EQ(F.App->GetLevelIndex(6), -1);
  EXPECT_EQ(F.App->GetLevelIndex(2001), -1);
  EXPECT_EQ(F.App->GetLevelShortName(5), "Listnaté");
  EXPECT_EQ(F.App->GetLevelShortName(2000), "Velké číslo");
  EXPECT_EQ(F.App->GetLevelShortName(6), "");

  const TGrfAppLevelRec D = F.App->GetLevel(6);
  EXPECT_EQ(D.Number, 6);
  EXPECT_EQ(D.Section, "");
  EXPECT_EQ(D.Kinds, AllDroKinds);
  EXPECT_TRUE(D.AllowEditAttributes);
  EXPECT_FALSE(D.AllowEditParams);
  EXPECT_TRUE(D.AllowEditLabelText && D.AllowMoreElements);
  EXPECT_TRUE(D.PermitActions.test(dbaCreate));
  EXPECT_TRUE(D.PermitActions.test(dbaEditREM));
  for (TDBAction A : {dbaNone, dbaCreateByStn, dbaStnConnect, dbaDbShow, dbaDbEdit, dbaSituation, dbaReport,
                      dbaShowPE, dbaApp1})
    EXPECT_FALSE(D.PermitActions.test(A)) << static_cast<int>(A);
  EXPECT_EQ(D.PermitActions.count(), 37u);
}

TjivFields Fields(std::initializer_list<std::pair<const char*, TjivFieldType>> L) {
  TjivFields R;
  for (const auto& [N, T] : L) R.push_back(TjivField::Make(N, "", T, 4, fmData, ""));
  return R;
}

TjivIndices Index(const char* Name) {
  TjivIndex I;
  I.Name = Name;
  return {I};
}

TEST(Databases, PrimaryPerLevelSuffixesAndIdtFields) {
  TAppFixture F;
  const TjivFields Idt = Fields({{"kind", jivByte}, {"LEVEL", jivWord16}, {"Specif", jivInt32}, {"Number", jivInt32}});
  F.App->RegisterDatabase(5, "_STR", TVersion(0x0102), 40, Idt, Index("idt"), {}, "");
  F.App->RegisterDatabase(5, "_JINA", TVersion(0x0100), 40, Idt, Index("Idt"), {}, "");
  F.App->RegisterDatabase(6, "_str", TVersion(0x0100), 40, Idt, Index("Idt"), {}, "");
  F.App->RegisterDatabase(0, "_CIS", TVersion(0x0100), 10, Fields({{"Kod", jivInt32}}), {}, {}, "");
  F.App->RegisterDatabase(7, "_BAD", TVersion(0x0100), 10,
                          Fields({{"Kind", jivInt32}, {"Level", jivWord16}, {"Idt", jivInt32}}), Index("Kod"), {}, "");
  EXPECT_EQ(F.App->Boxes,
            (std::vector<std::string>{
                "RegisterDatabase: pokus o zaregistrování dvou primárníh databází k jedné vrstvě 5",
                "RegisterDatabase: pokus o zaregistrování duplicitní přípony _str",
                "Aplikační databáze 7 nezačíná povinnými položkami Idt!",
                "Aplikační databáze 7 nezačíná povinnými položkami Idt!",
                "Aplikační databáze 7 nezačíná povinnými položkami Idt!",
                "Aplikační databáze 7 neobzahuje povinný index Idt!"}));
  EXPECT_EQ(F.App->DatabaseCount(), 3);  // the one with wrong Idt fields stays registered
  EXPECT_EQ(F.App->PrimaryDatabaseCount(), 2);
  EXPECT_EQ(F.App->GetPrimaryDatabaseIndex(0), 1);
  EXPECT_EQ(F.App->GetPrimaryDatabaseIndex(7), 2);
  EXPECT_FALSE(F.App->GetPrimaryDatabaseExists(6));
  EXPECT_EQ(F.App->GetDatabaseRec(0).Version.Major, 1);
  EXPECT_EQ(F.App->GetDatabaseRec(99).SuffixName, "");
  EXPECT_TRUE(F.App->ShareAllowLevel("PARK", "", 0));
  EXPECT_TRUE(F.App->ShareAllowLevel("PARK", "", 5));
  EXPECT_FALSE(F.App->ShareAllowLevel("PARK", "", 6));
}

TEST(Databases, UpdatableFields) {
  TAppFixture F;
  TjivFields Fs = Fields({{"Kind", jivByte}, {"Level", jivWord16}, {"Specif", jivInt32}, {"Number", jivInt32},
                          {"Vyska", jivInt32}, {"Objem", jivInt32}, {"Pozn", jivInt32}});
  Fs[5].Mode = fmCalculated;
  TWizardFields W(7);
  W[6].ReadOnly = true;
  F.App->RegisterDatabase(5, "_STR", TVersion(0x0100), 40, Fs, Index("Idt"), W, "");
  EXPECT_TRUE(F.App->GetUpdateFieldPermited(5, 4, "Vyska"));
  EXPECT_FALSE(F.App->GetUpdateFieldPermited(5, 5, "Objem"));  // calculated
  EXPECT_FALSE(F.App->GetUpdateFieldPermited(5, 6, "Pozn"));   // read-only in the wizard
  EXPECT_FALSE(F.App->GetUpdateFieldPermited(5, 7, ""));       // past the fields
  EXPECT_FALSE(F.App->GetUpdateFieldPermited(6, 4, "Vyska"));  // no database
}

TEST(CodeBooksAndCompanies, NeedTheirModules) {
  TAppFixture F;
  TGrfAppCodeBookRec Cb;
  Cb.Name = "DRUH";
  Cb.Caption = "Druh";
  TAppCompanyRec Cm;
  Cm.Name = "FIRMY";
  try {
    F.App->RegisterCodeBooks({Cb});
    FAIL() << "no exception";
  } catch (const EMsg& E) {
    EXPECT_EQ(E.Msg(), "Modul databázového číselníku není povolen!");
  }
  try {
    F.App->RegisterCompanies({Cm});
    FAIL() << "no exception";
  } catch (const EMsg& E) {
    EXPECT_EQ(E.Msg(), "Modul číselníků firem není povolen!");
  }
  EXPECT_EQ(F.App->CodeBookCount(), 0);
  F.Env->AscD->Modules = {amCodebook, amCompany};
  F.App->RegisterCodeBooks({Cb});
  F.App->RegisterCompanies({Cm});
  EXPECT_EQ(F.App->GetCodeBookIndex("druh"), 0);
  EXPECT_EQ(F.App->GetCodeBookIndex("STAV"), -1);
  EXPECT_EQ(F.App->GetCompanyIndex("Firmy"), 0);
  EXPECT_EQ(F.App->GetCompany(-1).Name, "");
  EXPECT_EQ(F.App->GetCompany(0).Name, "FIRMY");
}

}  // namespace
}  // namespace korvi::apptest
