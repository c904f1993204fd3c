// The import controller base over the engine: the destination opened (and created) on demand,
// its password asked again until it is right or the user gives up, the destination released after
// every run, and the settings stored without the database and the password. With them the page
// values of the import wizard: a fixed destination, the table proposed from the source file, and
// the refusals of the two pages.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dbaccess/R_JIV.h"
#include "dbaccess/T_JIV.h"
#include "exchange/ImportPages.h"
#include "exchange/tests/ExchangeTestKit.h"
#include "objects/nonvisual/T_ObjLevels.h"

namespace korvi {
namespace {

using exchangetest::ExchangeFixture;
using exchangetest::TLayerScript;
using exchangetest::TRecordingImport;

class ImportController : public ExchangeFixture {
protected:
  Ref<TRecordingImport> Make() { return MakeRef<TRecordingImport>(ltGrf); }
};

TEST_F(ImportController, TheDestinationDatabaseIsTheApplicationsAndNothingOpensWithoutATable) {
  Asc->GrfDb = "DATA";
  auto c = Make();
  EXPECT_EQ(c->DestDatabaseName(), "DATA");
  EXPECT_EQ(c->DestTableName(), "");
  EXPECT_TRUE(c->ClearDestFile());
  EXPECT_EQ(c->LayerType(), ltGrf);
  EXPECT_FALSE(c->DestFile());
  EXPECT_FALSE(TGrfFile::Exists("DATA", ""));
}

TEST_F(ImportController, AMissingDestinationIsCreatedAndKeptUntilItsNameChanges) {
  auto c = Make();
  c->SetDestTableName("Novy");
  ASSERT_FALSE(TGrfFile::Exists("DATA", "Novy"));
  Ref<IGrfFile> f = c->DestFile();
  ASSERT_TRUE(f);
  EXPECT_TRUE(TGrfFile::Exists("DATA", "Novy"));
  EXPECT_EQ(f->DroCount(), 0);
  EXPECT_EQ(c->DestFile().get(), f.get()) << "the same names give the open file";
  c->SetDestTableName("Druhy");
  Ref<IGrfFile> g = c->DestFile();
  ASSERT_TRUE(g);
  EXPECT_NE(g.get(), f.get());
  EXPECT_EQ(g->FetchTableName(), "Druhy");
}

TEST_F(ImportController, AWrongPasswordIsAskedAgainUntilItIsRight) {
  MakeSource(1, "Tajny", "heslo");
  auto c = Make();
  std::vector<bool> again;
  std::vector<std::string> answers = {"spatne", "heslo"};
  c->SetAskPassword([&](bool Again, std::string& Password) {
    again.push_back(Again);
    if (answers.empty()) return false;
    Password = answers.front();
    answers.erase(answers.begin());
    return true;
  });
  c->SetDestTableName("Tajny");
  Ref<IGrfFile> f = c->DestFile();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->DroCount(), 1);
  EXPECT_EQ(again, (std::vector<bool>{false, true})) << "the warning comes from the second question on";
  EXPECT_EQ(c->DestPassword(), "heslo");
}

TEST_F(ImportController, AGivenUpPasswordIsTheOpeningErrorWithThePasswordsReason) {
  MakeSource(1, "Tajny", "heslo");
  auto c = Make();
  int asked = 0;
  c->SetAskPassword([&](bool, std::string&) {
    ++asked;
    return false;
  });
  c->SetDestTableName("Tajny");
  c->SetDestPassword("spatne");
  try {
    c->DestFile();
    FAIL() << "a file that did not open must raise";
  } catch (const EMsg& e) {
    EXPECT_NE(e.Msg().find("<B>Nepodařilo se otevřít cílový grafický soubor ...</B>"), std::string::npos) << e.Msg();
    EXPECT_NE(e.Msg().find("Soubor: <I>Tajny</I>"), std::string::npos);
    EXPECT_NE(e.Msg().find(JivErrorText(TJivError(jivTblInvalidPassword))), std::string::npos) << e.Msg();
  }
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(c->DestPassword(), "spatne") << "a cancelled question changes nothing";
}

TEST_F(ImportController, TheDestinationIsReleasedAfterEveryRunAlsoAfterAnError) {
  for (bool raise : {false, true}) {
    SCOPED_TRACE(raise);
    auto c = Make();
    c->SetDestTableName("Cil");
    ASSERT_TRUE(c->DestFile());
    c->Raise = raise;
    if (raise)
      EXPECT_THROW(c->PerformProcessing(pmLog), Exception);
    else
      c->PerformProcessing(pmLog);
    EXPECT_EQ(c->Runs, 1);
    EXPECT_EQ(c->RunMode, pmLog);
    EXPECT_TRUE(c->HadDestFile);
    EXPECT_FALSE(c->HoldsDestFile()) << "released after the run";
    EXPECT_TRUE(c->DestFile()) << "and opened anew when asked";
  }
}

TEST_F(ImportController, TheSettingsKeepTheSourceTheTableAndTheEmptyingButNeverTheDatabaseOrPassword) {
  auto c = Make();
  c->SetSourceFileName("/data/park.dgn");
  c->SetDestTableName("Park");
  c->SetDestPassword("tajne-heslo");
  c->SetClearDestFile(false);
  c->SaveConfiguration(Cfg, "Forms\\TfrmImport\\UnknownDestFileName");
  const auto items = Cfg->Items();
  EXPECT_EQ(items.size(), 3u);
  const std::string s = "Forms\\TfrmImport\\UnknownDestFileName\\Controller|";
  EXPECT_EQ(items.at(s + "SourceFileName"), "/data/park.dgn");
  EXPECT_EQ(items.at(s + "DestTableName"), "Park");
  EXPECT_EQ(items.at(s + "ClearDestFile"), "False");
  for (const auto& [key, value] : items) {
    EXPECT_EQ(value.find("tajne-heslo"), std::string::npos) << key;
    EXPECT_NE(value, "DATA") << key;
  }
  auto d = Make();
  d->LoadConfiguration(Cfg, "Forms\\TfrmImport\\UnknownDestFileName");
  EXPECT_EQ(d->SourceFileName(), "/data/park.dgn");
  EXPECT_EQ(d->DestTableName(), "Park");
  EXPECT_FALSE(d->ClearDestFile());
  EXPECT_EQ(d->DestPassword(), "");
  // Loading goes through the writers, which derived controllers extend.
  EXPECT_EQ(d->Puts, (std::vector<std::string>{"source /data/park.dgn", "table Park"}));
}

// --- the wizard's page values ---

class ImportPages : public ImportController {
protected:
  std::string SourceFile(const std::string& Name) {
    const std::filesystem::path p = std::filesystem::path(Scratch) / "zdroje" / Name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << "x";
    return p.string();
  }
  TLayerScript Script;
};

TEST_F(ImportPages, AFixedDestinationIsNeverEmptiedItsPageIsPassedOverAndItsPermittedLevelsListed) {
  {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Vrstva", "", true, e);
    ASSERT_TRUE(f) << e.ToString();
    Ref<INVLevels> levels = QueryInterface<INVLevels>(f->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
    if (!levels) {
      auto made = MakeRef<TObjLevels>();
      made->SetIdt(TGrfIdt::Make(128, 0, 0, 0));
      levels = made;
    }
    levels->ClearLevels();
    levels->AddLevel(3, "Stromy");
    levels->AddLevel(5, "Keře");
    levels->AddLevel(9, "Trávníky");
    ASSERT_TRUE(f->ObjectWrite(levels, true));
  }
  auto c = Make();
  c->SetClearDestFile(true);
  Script.PermittedLevels = {3, 9};
  TImportPages p(c, Script.Layer());
  p.SetKnownDest("DATA", "Vrstva");
  p.InitControls();
  EXPECT_EQ(c->DestDatabaseName(), "DATA");
  EXPECT_EQ(c->DestTableName(), "Vrstva");
  EXPECT_FALSE(c->ClearDestFile());
  ASSERT_EQ(p.PermitLevels().size(), 2u);
  EXPECT_EQ(p.PermitLevels()[0].Number, 3);
  EXPECT_EQ(p.PermitLevels()[0].Name, "Stromy");
  EXPECT_EQ(p.PermitLevels()[1].Number, 9);
  const std::string a = std::to_string(dbaGrfImport);
  EXPECT_EQ(Script.Log, (std::vector<std::string>{"permit " + a + " 3 Vrstva", "permit " + a + " 5 Vrstva",
                                                   "permit " + a + " 9 Vrstva"}));
  bool skip = false;
  p.LoadDest(skip);
  EXPECT_TRUE(skip);
}

TEST_F(ImportPages, TheDestinationTableIsProposedFromTheSourceUntilTheUserChoosesOne) {
  auto c = Make();
  TImportPages p(c, Script.Layer());
  p.InitControls();
  EXPECT_EQ(p.Dest.DestText, "") << "no table yet";
  std::string warning;
  p.SourceFileName = SourceFile("park.nx3");
  ASSERT_TRUE(p.SaveSource(warning)) << warning;
  EXPECT_EQ(c->SourceFileName(), p.SourceFileName);
  bool skip = false;
  p.LoadDest(skip);
  EXPECT_FALSE(skip);
  EXPECT_EQ(p.TableName(), "park");
  EXPECT_EQ(p.Dest.DestText, JivTableText("DATA", "park.nx3"));
  EXPECT_FALSE(p.Dest.ClearEnabled) << "the table does not exist yet";
  p.DestChosen("DATA", "Zahrady", "");
  EXPECT_TRUE(p.ChangeDestFileName());
  EXPECT_EQ(p.Dest.DestText, JivTableText("DATA", "Zahrady.nx3"));
  p.SourceFileName = SourceFile("les.dgn");
  ASSERT_TRUE(p.SaveSource(warning));
  p.LoadDest(skip);
  EXPECT_EQ(p.TableName(), "Zahrady") << "a chosen table stays whatever the source";
}

TEST_F(ImportPages, TheSourcePageTakesOnlyAFileThatExists) {
  auto c = Make();
  c->SetSourceFileName("/drive/stary.dgn");
  TImportPages p(c, Script.Layer());
  p.InitControls();
  EXPECT_EQ(p.SourceFileName, "/drive/stary.dgn") << "the stored name is proposed";
  for (const std::string& name : {std::string("/drive/stary.dgn"), (std::filesystem::path(Scratch) / "zdroje").string(),
                                  std::string("")}) {
    std::string warning;
    p.SourceFileName = name;
    EXPECT_FALSE(p.SaveSource(warning)) << name;
    EXPECT_EQ(warning, "Zadejte prosím umístění a název zdrojového souboru.");
    EXPECT_EQ(c->SourceFileName(), "/drive/stary.dgn");
  }
  // A stored name that no file may have is not proposed.
  for (const char* bad : {"/a/b|c.dgn", "/a/<b>.dgn", "/a/b\\c.dgn", "/a/[b].dgn", "/a/\"b\".dgn", "/a/"}) {
    auto d = Make();
    d->SetSourceFileName(bad);
    TImportPages q(d, Script.Layer());
    q.InitControls();
    EXPECT_EQ(q.SourceFileName, "") << bad;
  }
}

TEST_F(ImportPages, TheDestinationPageRefusesAMissingDatabaseOrTableAndAnUnusableName) {
  MakeSource(2, "Existujici");
  struct TCase {
    const char* Name;
    std::string Db, Table;
    std::string Warning;
  };
  const std::vector<TCase> cases = {
      {"no database", "", "park", "Zadejte prosím databázi a název cílové tabulky."},
      {"a database that does not exist", "NIKDE", "park", "Zadejte prosím databázi a název cílové tabulky."},
      {"no table", "DATA", "", "Zadejte prosím databázi a název cílové tabulky."},
      {"a name with forbidden characters", "DATA", "pa*rk?",
       "Název cílové tabulky obsahuje nepovolené znaky. <BR>Zadejte prosím název znovu."},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    auto c = Make();
    c->SetDestTableName("Predtim");
    TImportPages p(c, Script.Layer());
    p.DestChosen(k.Db, k.Table, "");
    std::string warning, error;
    EXPECT_FALSE(p.SaveDest(warning, error));
    EXPECT_EQ(warning, k.Warning);
    EXPECT_EQ(error, "");
    EXPECT_EQ(c->DestTableName(), "Predtim");
  }
  // An existing table: the box is handed on and the file opens.
  auto c = Make();
  TImportPages p(c, Script.Layer());
  p.DestChosen("DATA", "Existujici", "");
  EXPECT_TRUE(p.Dest.ClearEnabled);
  p.Dest.ClearChecked = false;
  std::string warning, error;
  ASSERT_TRUE(p.SaveDest(warning, error)) << warning << error;
  EXPECT_EQ(c->DestTableName(), "Existujici");
  EXPECT_FALSE(c->ClearDestFile());
  EXPECT_TRUE(c->DestFile());
  // A new table: the box is not there, the choice stays, the file is created.
  auto d = Make();
  d->SetClearDestFile(true);
  TImportPages q(d, Script.Layer());
  q.DestChosen("DATA", "Uplne_novy", "");
  EXPECT_FALSE(q.Dest.ClearEnabled);
  q.Dest.ClearChecked = false;
  ASSERT_TRUE(q.SaveDest(warning, error)) << warning << error;
  EXPECT_TRUE(d->ClearDestFile());
  EXPECT_TRUE(TGrfFile::Exists("DATA", "Uplne_novy"));
}

TEST_F(ImportPages, ADestinationThatDoesNotOpenIsAnErrorOfThePage) {
  MakeSource(1, "Tajny", "heslo");
  auto c = Make();
  c->SetAskPassword([](bool, std::string&) { return false; });
  TImportPages p(c, Script.Layer());
  p.DestChosen("DATA", "Tajny", "spatne");
  std::string warning, error;
  EXPECT_FALSE(p.SaveDest(warning, error));
  EXPECT_EQ(warning, "");
  EXPECT_NE(error.find("Nepodařilo se otevřít cílový grafický soubor"), std::string::npos) << error;
  EXPECT_EQ(c->DestPassword(), "spatne") << "the dialog's password went to the controller";
}

}  // namespace
}  // namespace korvi
