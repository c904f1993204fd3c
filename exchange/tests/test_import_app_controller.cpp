// The complete import of an application file on the engine: a park is exported into a file of
// its own by the export, and that file is imported completely into the active file; the objects
// come back with their identifiers, records, documents, levels and definitions, the answers to
// identifiers the active file holds already over a double of the collision dialog, the run as one
// step that undo removes, a level the user may not import on, and the users' file beside the
// source only for an administrator who says yes to it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "archive/M_Archive.h"
#include "documents/R_DocContent.h"
#include "documents/S_DocumentLink.h"
#include "documents/S_DocumentSite.h"
#include "exchange/ExportGrfController.h"
#include "exchange/ImportAppController.h"
#include "exchange/tests/AppFileTestKit.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "objects/nonvisual/T_ObjPointDef.h"
#include "rtl/Stream.h"

namespace korvi::importapptest {

namespace fs = std::filesystem;
using namespace exchangetest;

// The controller with its dialogs answered from scripts.
class TScriptedImport : public TImportAppController, public TCollisionScript {
public:
  using TImportAppController::TImportAppController;
  std::vector<std::string> Questions;
  bool Yes = false;
  std::vector<std::string> Errors;

protected:
  TCollisionSolution AskCollision(const std::string& TableName, const std::string& Text) override {
    return Answer(TableName, Text);
  }
  bool AskYes(const std::string& Text) override {
    Questions.push_back(Text);
    return Yes;
  }
  void ShowError(const std::string& Text) override { Errors.push_back(Text); }
};

class TExport : public TExportGrfController {
public:
  using TExportGrfController::TExportGrfController;

protected:
  TCollisionSolution AskCollision(const std::string&, const std::string&) override { return csOverwrite; }
  bool AskStop(const std::string&) override { return false; }
};

constexpr std::uint16_t Other = 9;  // the active file's own level

class AppImport : public AppFileFixture {
protected:
  void SetUp() override {
    AppFileFixture::SetUp();
    TJivError e;
    Active = TGrfFile::Open("DATA", "AKT", "", true, e);
    ASSERT_TRUE(Active) << e.ToString();
    auto levels = MakeRef<TObjLevels>();
    levels->SetIdt(TGrfIdt::Make(128, 0, 0, 0));
    levels->AddLevel(Other, "Jiné");
    ASSERT_TRUE(Active->ObjectWrite(Ref<IMapObject>(levels), true));
    Exported = Scratch + "/Zdroj.nx3";
    Script.PermittedLevels = {Trees, Hedges, Other};
    Archive_ = MakeRef<TArchiveMgr>();
    Registry->SetArchive(Archive_);
    Archive_->Activate();
  }
  void TearDown() override {
    Registry->SetArchive(nullptr);
    Archive_ = nullptr;
    Active = nullptr;
    AppFileFixture::TearDown();
  }

  // The park exported by the export into a file of its own (records and documents with it).
  void ExportPark() {
    auto x = MakeRef<TExport>("DATA", "PARK", "");
    TLayerScript quiet;
    x->SetLayer(quiet.Layer());
    x->SetAppInterface(App);
    x->SetDestFileName(Exported);
    x->PerformProcessing();
    ASSERT_EQ(x->ResultText(), ExportDoneText);
    ASSERT_TRUE(x->Warnings().empty()) << x->Warnings()[0];
  }
  Ref<TScriptedImport> Make() {
    auto c = MakeRef<TScriptedImport>("DATA", "AKT", "");
    c->SetLayer(Script.Layer());
    c->SetAppInterface(App);
    c->SetSourceFileName(Exported);
    c->SetSelectedLevels({Trees, Hedges});
    return c;
  }
  static std::string Done(int N) { return "Import úspěšně dokončen.<br>Naimportováno " + std::to_string(N) + " objektů"; }

  Ref<IGrfFile> Active;
  std::string Exported;
  Ref<TArchiveMgr> Archive_;
};

TEST_F(AppImport, ExportedParkComesBackWithIdentifiersRecordsDocumentsLevelsAndDefinitions) {
  auto levels = MakeRef<TObjLevels>();
  levels->SetIdt(TGrfIdt::Make(128, 0, 0, 0));
  levels->SectionAdd("ZEL");
  levels->AddLevel(Trees, "Zeleň\\Stromy");
  levels->AddLevel(Hedges, "Zeleň\\Živé ploty");
  ASSERT_TRUE(Park->ObjectWrite(Ref<IMapObject>(levels), true));
  auto palette = MakeRef<TObjPalette>();
  palette->SetIdt(TGrfIdt::Make(130, 0, 0, 0));
  palette->LoadDefault16();
  ASSERT_TRUE(Park->ObjectWrite(Ref<IMapObject>(palette), true));
  // Tree 1's definition is one of the park's own; tree 3's lies in a file of symbols in a folder
  // of its own, named by the park's link. Both travel with the exported file and come in with it.
  TJivError e;
  PointDef(Park, 7, 1.5f);
  const std::string symbols = Scratch + "/znacky";
  fs::create_directories(symbols);
  {
    Ref<IGrfFile> znacky = TGrfFile::Open(symbols, "Znacky", "", true, e);
    ASSERT_TRUE(znacky) << e.ToString();
    PointDef(znacky, 11, 2.5f);
  }
  auto linkTable = MakeRef<tObjLinkTable>();
  linkTable->SetIdt(TGrfIdt::Make(133, 0, 0, 0));
  linkTable->LinkAdd("Znacky", symbols, "", "Znacky");
  ASSERT_TRUE(Park->ObjectWrite(Ref<IMapObject>(linkTable), true));
  Tree(Park, 1, 700001, 7);
  Tree(Park, 3, 700003, 11, "Znacky");
  {
    Ref<IGrfObject> t = Park->ObjectReadGrf(TGrfIdt::Make(1, Trees, 0, 1));
    t->SetCreationTime(45000.25);
    t->SetUpdateTime(45001.5);
    ASSERT_TRUE(Park->ObjectReplace(Ref<IMapObject>(t), false));
  }
  Hedge(Park, 1, 4);  // a Specif number of its own
  Record("DATA", "PARK", 1, 12);
  Record("DATA", "PARK", 3, 30);
  {
    Ref<TDocumentLinkFile> docs = TDocumentLinkFile::Open("eng", "DATA", "PARK_Doc", "", true, e);
    ASSERT_TRUE(docs) << e.ToString();
    TDocumentSiteRec rec;
    rec.DocId = 4;
    rec.SourceName = rec.Caption = "kmen.txt";
    rec.DocType = DocumentTypeOfFile("kmen.txt");
    TMemoryStream data;
    data.Write("kůra", 5);
    ASSERT_EQ(docs->DocSite()->WriteDoc(rec, data), lrOK);
    ASSERT_TRUE(docs->AddLink(TGrfIdt::Make(1, Trees, 0, 1), {"", 4}));
    docs->Close();
  }
  // The export's own file, as it wrote it: nothing is added to it by hand.
  ExportPark();
  const Ref<IGrfObject> exportedTree = [&] {
    Ref<IGrfFile> f = TGrfFile::Open(Scratch, "Zdroj", "", false, e);
    return f ? f->ObjectReadGrf(TGrfIdt::Make(1, Trees, 0, 1)) : nullptr;
  }();
  ASSERT_TRUE(exportedTree);
  ASSERT_EQ(exportedTree->CreationTime(), 45000.25);

  auto c = Make();
  c->PerformProcessing(pmNone);
  EXPECT_EQ(c->ResultText(), Done(3)) << (c->Messages().empty() ? "" : c->Messages()[0]);
  EXPECT_TRUE(c->Messages().empty()) << c->Messages()[0];
  EXPECT_TRUE(c->Asked.empty());
  EXPECT_EQ(Script.Log, (std::vector<std::string>{"begin " + std::to_string(dbaAppImport),
                                                   "permit " + std::to_string(dbaAppImport) + " 5 AKT",
                                                   "permit " + std::to_string(dbaAppImport) + " 6 AKT",
                                                   "end " + std::to_string(dbaAppImport)}));
  c = nullptr;

  // The identifiers stay, Specif number included; so do the stamps.
  EXPECT_EQ(Objects(Active), (std::map<std::pair<std::uint16_t, std::int32_t>, double>{
                                 {{Trees, 1}, 700001}, {{Trees, 3}, 700003}, {{Hedges, 1}, -1}}));
  EXPECT_TRUE(Active->ObjectExists(TGrfIdt::Make(2, Hedges, 4, 1)));
  const Ref<IGrfObject> tree = Active->ObjectReadGrf(TGrfIdt::Make(1, Trees, 0, 1));
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->CreationTime(), 45000.25);
  EXPECT_EQ(tree->UpdateTime(), 45001.5);
  EXPECT_EQ(Records("DATA", "AKT"), (std::map<std::int32_t, std::int32_t>{{1, 12}, {3, 30}}));
  // The active file's own level stays beside the imported ones and their section.
  const Ref<INVLevels> got = QueryInterface<INVLevels>(Active->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->GetLevelName(Other), "Jiné");
  EXPECT_EQ(got->GetLevelName(Hedges), "Zeleň\\Živé ploty");
  EXPECT_TRUE(got->SectionExists("ZEL"));
  EXPECT_TRUE(Active->ObjectExists(TGrfIdt::Make(130, 0, 0, 0)));
  // Tree 1's definition came into the active file, tree 3's into the linked file of the active
  // file's database, each with the park's content; the active file's link leads there.
  EXPECT_EQ(PointDefLeft(Active, 7), 1.5f);
  EXPECT_FALSE(Active->ObjectExists(TGrfIdt::Make(134, 0, 0, 11)));
  {
    Ref<IGrfFile> linked = TGrfFile::Exists("DATA", "Znacky") ? TGrfFile::Open("DATA", "Znacky", "", false, e) : nullptr;
    ASSERT_TRUE(linked);
    EXPECT_EQ(PointDefLeft(linked, 11), 2.5f);
  }
  const Ref<INVLinkTable> destLinks = QueryInterface<INVLinkTable>(Active->ObjectRead(TGrfIdt::Make(133, 0, 0, 0)));
  ASSERT_TRUE(destLinks);
  ASSERT_TRUE(destLinks->LinkExists("Znacky"));
  EXPECT_EQ(destLinks->LinkDatabaseName("Znacky"), "DATA");
  EXPECT_EQ(destLinks->LinkTableName("Znacky"), "Znacky");
  Ref<TDocumentLinkFile> docs = TDocumentLinkFile::Open("eng", "DATA", "AKT_Doc", "", false, e);
  ASSERT_TRUE(docs) << e.ToString();
  const auto links = docs->ReadLinks(TGrfIdt::Make(1, Trees, 0, 1));
  ASSERT_EQ(links.size(), 1u);
  TDocumentSiteRec head;
  ASSERT_TRUE(docs->DocSite()->ReadHead(links[0].Doc.Id, head));
  EXPECT_EQ(head.Caption, "kmen.txt");
  EXPECT_TRUE(docs->ReadLinks(TGrfIdt::Make(1, Trees, 0, 3)).empty());
  docs->Close();
}

// A file as exports wrote it before their links led to the copies: the link names a database of
// its own, so the definition stays there and only the link comes along; the objects come in all
// the same.
TEST_F(AppImport, ALinkToAnotherDatabaseComesAlongAndItsDefinitionStaysThere) {
  TJivError e;
  {
    Ref<IGrfFile> znacky = TGrfFile::Open("DATA", "Znacky", "", true, e);
    ASSERT_TRUE(znacky) << e.ToString();
    PointDef(znacky, 11, 2.5f);
  }
  {
    Ref<IGrfFile> s = TGrfFile::Open(Scratch, "Zdroj", "", true, e);
    ASSERT_TRUE(s) << e.ToString();
    auto linkTable = MakeRef<tObjLinkTable>();
    linkTable->SetIdt(TGrfIdt::Make(133, 0, 0, 0));
    linkTable->LinkAdd("Znacky", "DATA", "", "Znacky");
    ASSERT_TRUE(s->ObjectWrite(Ref<IMapObject>(linkTable), true));
    Tree(s, 3, 700003, 11, "Znacky");
  }
  auto c = Make();
  c->PerformProcessing(pmNone);
  EXPECT_EQ(c->ResultText(), Done(1)) << (c->Messages().empty() ? "" : c->Messages()[0]);
  EXPECT_TRUE(c->Asked.empty());
  c = nullptr;
  EXPECT_TRUE(Active->ObjectExists(TGrfIdt::Make(1, Trees, 0, 3)));
  EXPECT_FALSE(Active->ObjectExists(TGrfIdt::Make(134, 0, 0, 11)));
  const Ref<INVLinkTable> destLinks = QueryInterface<INVLinkTable>(Active->ObjectRead(TGrfIdt::Make(133, 0, 0, 0)));
  ASSERT_TRUE(destLinks);
  ASSERT_TRUE(destLinks->LinkExists("Znacky"));
  EXPECT_EQ(destLinks->LinkDatabaseName("Znacky"), "DATA");
  EXPECT_EQ(destLinks->LinkTableName("Znacky"), "Znacky");
}

// The active file holds trees 1, 2 and 10 (at Y 1, 2 and 10, tree 1 with the record 1); the
// exported park trees 1, 2, 3 (at Y 700001...) with records 101...
struct TCollisionCase {
  const char* Name;
  TTriStateCollision Global;
  std::vector<TCollisionSolution> Answers;
  int Asked;
  std::map<std::int32_t, double> Kept;           // number -> Y of the identifiers 1, 2, 3, 10
  std::map<std::int32_t, std::int32_t> Records;  // their records
  std::vector<std::int32_t> Renumbered;          // old numbers that came under new ones
  int Written;
  bool Interrupted;
};

class AppImportCollisions : public AppImport, public ::testing::WithParamInterface<TCollisionCase> {};

TEST_P(AppImportCollisions, AnswersDecideWhatTheActiveFileKeeps) {
  const TCollisionCase& k = GetParam();
  for (std::int32_t n : {1, 2, 3}) {
    Tree(Park, n, 700000 + n);
    Record("DATA", "PARK", n, 100 + n);
  }
  ExportPark();
  for (std::int32_t n : {1, 2, 10}) Tree(Active, n, n);
  Record("DATA", "AKT", 1, 1);
  auto c = Make();
  c->SetGlobalCollision(k.Global);
  c->Answers = k.Answers;
  c->PerformProcessing(pmNone);
  EXPECT_EQ(static_cast<int>(c->Asked.size()), k.Asked);
  if (!c->Asked.empty()) {
    EXPECT_EQ(c->Asked[0], "AKT: " + GrfIdtText(TGrfIdt::Make(1, Trees, 0, 1)) + " již v cílovém souboru existuje.");
  }
  EXPECT_EQ(c->ResultText(), std::string("Import ") + (k.Interrupted ? "přerušen uživatelem." : "úspěšně dokončen") +
                                 ".<br>Naimportováno " + std::to_string(k.Written) + " objektů");
  EXPECT_EQ(c->WrittenCount(), k.Written);
  c = nullptr;
  std::map<std::int32_t, double> kept;
  std::map<std::int32_t, double> all;
  for (const auto& [key, y] : Objects(Active)) {
    all[key.second] = y;
    if (key.second == 1 || key.second == 2 || key.second == 3 || key.second == 10) kept[key.second] = y;
  }
  EXPECT_EQ(kept, k.Kept);
  const auto records = Records("DATA", "AKT");
  std::map<std::int32_t, std::int32_t> keptRecords;
  for (const auto& [n, v] : records)
    if (n == 1 || n == 2 || n == 3 || n == 10) keptRecords[n] = v;
  EXPECT_EQ(keptRecords, k.Records);
  // A renumbered tree lies under its new number, told to the application, with its record.
  ASSERT_EQ(App->Changed.size(), k.Renumbered.size());
  for (std::size_t i = 0; i < App->Changed.size(); ++i) {
    const auto [from, to] = App->Changed[i];
    EXPECT_EQ(from, k.Renumbered[i]);
    EXPECT_TRUE(to != 1 && to != 2 && to != 3 && to != 10) << to;
    EXPECT_EQ(all[to], 700000 + from) << to;
    EXPECT_EQ(records.count(to) ? records.at(to) : 0, 100 + from) << to;
  }
  EXPECT_EQ(all.size(), kept.size() + k.Renumbered.size());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AppImportCollisions,
    ::testing::Values(
        TCollisionCase{"SkipAllAsksNothing", gcsSkipAll, {}, 0, {{1, 1}, {2, 2}, {3, 700003}, {10, 10}},
                       {{1, 1}, {3, 103}}, {}, 1, false},
        TCollisionCase{"OverwriteAllAsksNothing", gcsOverwriteAll, {}, 0,
                       {{1, 700001}, {2, 700002}, {3, 700003}, {10, 10}}, {{1, 101}, {2, 102}, {3, 103}}, {}, 3, false},
        TCollisionCase{"InsertAllRenumbers", gcsInsertAll, {}, 0, {{1, 1}, {2, 2}, {3, 700003}, {10, 10}},
                       {{1, 1}, {3, 103}}, {1, 2}, 3, false},
        TCollisionCase{"OverwriteOnceAsksAgain", gcsRequest, {csOverwrite, csSkip}, 2,
                       {{1, 700001}, {2, 2}, {3, 700003}, {10, 10}}, {{1, 101}, {3, 103}}, {}, 2, false},
        TCollisionCase{"OverwriteAllStands", gcsRequest, {csOverwriteAll}, 1,
                       {{1, 700001}, {2, 700002}, {3, 700003}, {10, 10}}, {{1, 101}, {2, 102}, {3, 103}}, {}, 3, false},
        TCollisionCase{"InsertOnceThenSkipAll", gcsRequest, {csInsert, csSkipAll}, 2,
                       {{1, 1}, {2, 2}, {3, 700003}, {10, 10}}, {{1, 1}, {3, 103}}, {1}, 2, false},
        TCollisionCase{"AbortInTheFirstEndsTheReading", gcsRequest, {csAbort}, 1, {{1, 1}, {2, 2}, {10, 10}},
                       {{1, 1}}, {}, 0, true}),
    [](const ::testing::TestParamInfo<TCollisionCase>& I) { return std::string(I.param.Name); });

// Two trees of the source refer to its point definition 7 (left edge 1.5); the active file holds
// a definition 7 of its own (left edge 9.5). The definition is asked about once a run.
struct TDefCase {
  const char* Name;
  TTriStateCollision Global;
  std::vector<TCollisionSolution> Answers;
  int Asked;
  float Left7;      // the active file's definition 7 afterwards
  bool Renumbered;  // the trees refer to a new definition with the source's content
};

class AppImportDefinitions : public AppImport, public ::testing::WithParamInterface<TDefCase> {};

TEST_P(AppImportDefinitions, AnswersDecideAboutDefinitionsTheActiveFileHolds) {
  const TDefCase& k = GetParam();
  TJivError e;
  {
    Ref<IGrfFile> s = TGrfFile::Open(Scratch, "Zdroj", "", true, e);
    ASSERT_TRUE(s) << e.ToString();
    auto def = MakeRef<tObjPointDef>();
    def->SetIdt(TGrfIdt::Make(134, 0, 0, 7));
    def->SetLeft(1.5f);
    ASSERT_TRUE(s->ObjectWrite(Ref<IMapObject>(def), true));
    Tree(s, 1, 700001, 7);
    Tree(s, 2, 700002, 7);
  }
  auto own = MakeRef<tObjPointDef>();
  own->SetIdt(TGrfIdt::Make(134, 0, 0, 7));
  own->SetLeft(9.5f);
  ASSERT_TRUE(Active->ObjectWrite(Ref<IMapObject>(own), true));
  auto c = Make();
  c->SetGlobalCollisionDef(k.Global);
  c->Answers = k.Answers;
  c->PerformProcessing(pmNone);
  EXPECT_EQ(c->WrittenCount(), 2) << c->ResultText();
  ASSERT_EQ(static_cast<int>(c->Asked.size()), k.Asked);
  if (k.Asked) {
    EXPECT_EQ(c->Asked[0], "AKT: " + GrfIdtText(TGrfIdt::Make(134, 0, 0, 7)) + " již v souboru AKT existuje.");
  }
  c = nullptr;
  const auto defOf = [&](std::int32_t N) {
    const Ref<IGrfObject> t = Active->ObjectReadGrf(TGrfIdt::Make(1, Trees, 0, N));
    auto* p = t ? dynamic_cast<TObjPoint*>(t.get()) : nullptr;
    return p ? p->DefNumber() : -1;
  };
  const Ref<IObjPointDef> seven = QueryInterface<IObjPointDef>(Active->ObjectRead(TGrfIdt::Make(134, 0, 0, 7)));
  ASSERT_TRUE(seven);
  EXPECT_EQ(seven->Left(), k.Left7);
  EXPECT_EQ(defOf(1), defOf(2));
  if (k.Renumbered) {
    const std::int32_t n = defOf(1);
    EXPECT_NE(n, 7);
    const Ref<IObjPointDef> added = QueryInterface<IObjPointDef>(Active->ObjectRead(TGrfIdt::Make(134, 0, 0, n)));
    ASSERT_TRUE(added) << n;
    EXPECT_EQ(added->Left(), 1.5f);
  } else {
    EXPECT_EQ(defOf(1), 7);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AppImportDefinitions,
    ::testing::Values(TDefCase{"SkipAllKeepsTheActiveFilesOwn", gcsSkipAll, {}, 0, 9.5f, false},
                      TDefCase{"OverwriteAll", gcsOverwriteAll, {}, 0, 1.5f, false},
                      TDefCase{"InsertAllAddsOneForBothTrees", gcsInsertAll, {}, 0, 9.5f, true},
                      TDefCase{"SkipOnceIsAskedOnce", gcsRequest, {csSkip}, 1, 9.5f, false},
                      TDefCase{"InsertOnceServesTheSecondTreeToo", gcsRequest, {csInsert}, 1, 9.5f, true}),
    [](const ::testing::TestParamInfo<TDefCase>& I) { return std::string(I.param.Name); });

TEST_F(AppImport, TheImportIsOneStepThatUndoRemovesWhole) {
  auto levels = MakeRef<TObjLevels>();
  levels->SetIdt(TGrfIdt::Make(128, 0, 0, 0));
  levels->AddLevel(Trees, "Zeleň\\Stromy");
  ASSERT_TRUE(Park->ObjectWrite(Ref<IMapObject>(levels), true));
  for (std::int32_t n : {1, 2}) Tree(Park, n, 700000 + n);
  ExportPark();
  Tree(Active, 2, 2);
  Tree(Active, 7, 7);
  auto c = Make();
  c->SetGlobalCollision(gcsOverwriteAll);
  c->PerformProcessing(pmNone);
  ASSERT_EQ(c->WrittenCount(), 2) << c->ResultText();
  EXPECT_EQ(Objects(Active).at({Trees, 2}), 700002);
  ASSERT_TRUE(Archive_->CanUndo());
  EXPECT_NE(Archive_->UndoCaption().find(ImportAppCaption), std::string::npos) << Archive_->UndoCaption();
  ASSERT_TRUE(Archive_->Undo()) << Archive_->LastError();
  // The new tree and the level are gone, the overwritten tree is what it was.
  EXPECT_EQ(Objects(Active), (std::map<std::pair<std::uint16_t, std::int32_t>, double>{{{Trees, 2}, 2}, {{Trees, 7}, 7}}));
  const Ref<INVLevels> got = QueryInterface<INVLevels>(Active->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->GetLevelExists(Trees));
  EXPECT_TRUE(got->GetLevelExists(Other));
  EXPECT_FALSE(Archive_->CanUndo());
}

TEST_F(AppImport, ALevelTheUserMayNotImportOnIsRefused) {
  Tree(Park, 1, 700001);
  Hedge(Park, 1);
  ExportPark();
  Script.PermittedLevels = {Trees};
  auto c = Make();
  c->PerformProcessing(pmNone);
  EXPECT_EQ(c->ResultText(), Done(1));
  ASSERT_EQ(c->Messages().size(), 1u);
  EXPECT_EQ(c->Messages()[0], "Do vrstvy 6 nemáte právo importovat; její objekty se neimportují.");
  c = nullptr;
  EXPECT_EQ(Objects(Active), (std::map<std::pair<std::uint16_t, std::int32_t>, double>{{{Trees, 1}, 700001}}));
}

TEST_F(AppImport, UsersFileOnlyForAnAdministratorWhoSaysYes) {
  Tree(Park, 1, 700001);
  ExportPark();
  const std::string uif = Scratch + "/Zdroj.uif";
  struct TCase {
    const char* Name;
    bool File;
    bool Allowed;
    bool Yes;
    bool Reads;
    std::size_t Questions;
    int Read;
    const char* Message;  // the run's one line, if any
  };
  for (const TCase& k : {TCase{"NoFile", false, true, true, true, 0, 0, nullptr},
                         TCase{"NotAdministrator", true, false, true, true, 0, 0, ImportAppUsersInfoRefused},
                         TCase{"AdministratorSaysNo", true, true, false, true, 1, 0, nullptr},
                         TCase{"AdministratorSaysYes", true, true, true, true, 1, 1, nullptr},
                         TCase{"ReadingFails", true, true, true, false, 1, 1, ImportAppUsersInfoError}}) {
    std::error_code ec;
    fs::remove(uif, ec);
    if (k.File) std::ofstream(uif) << "users";
    auto c = Make();
    c->SetGlobalCollision(gcsSkipAll);
    c->Yes = k.Yes;
    int read = 0;
    std::string name;
    c->SetUsersInfo({[&] { return k.Allowed; }, [&](const std::string& N) {
                       ++read;
                       name = N;
                       return k.Reads;
                     }});
    c->PerformProcessing(pmNone);
    EXPECT_EQ(read, k.Read) << k.Name;
    ASSERT_EQ(c->Questions.size(), k.Questions) << k.Name;
    if (k.Questions) {
      EXPECT_EQ(c->Questions[0], "Importovat informační soubor uživatelů <I>" + uif + "</I>?") << k.Name;
    }
    if (read) {
      EXPECT_EQ(name, uif) << k.Name;
    }
    if (k.Message) {
      ASSERT_EQ(c->Messages().size(), 1u) << k.Name;
      EXPECT_EQ(c->Messages()[0], k.Message) << k.Name;
    } else {
      EXPECT_TRUE(c->Messages().empty()) << k.Name << ": " << c->Messages()[0];
    }
    // The objects come in either way.
    EXPECT_TRUE(Active->ObjectExists(TGrfIdt::Make(1, Trees, 0, 1))) << k.Name;
  }
}

TEST_F(AppImport, SettingsKeepTheChoicesButNeverThePassword) {
  auto cfg = MakeRef<TMemCfgStorage>();
  auto c = Make();
  c->SetSourcePassword("tajne");
  c->SetSourceConnectionType(ctTCP);
  c->SetSourceFileName("DATA->PARK");
  c->SetImportDocuments(false);
  c->SetSelectedLevels({Hedges, 300});
  c->SetGlobalCollision(gcsInsertAll);
  c->SetGlobalCollisionDef(gcsSkipAll);
  c->SetNewIdtMethod(nimRandom);
  c->SaveConfiguration(cfg, "Imp");
  auto d = MakeRef<TImportAppController>("DATA", "AKT", "");
  d->LoadConfiguration(cfg, "Imp");
  EXPECT_EQ(d->SourceConnectionType(), ctTCP);
  EXPECT_EQ(d->SourceDatabaseName(), "DATA");
  EXPECT_EQ(d->SourceTableName(), "PARK");
  EXPECT_TRUE(d->SourcePassword().empty());
  EXPECT_FALSE(d->ImportDocuments());
  EXPECT_TRUE(d->ImportDefs());
  EXPECT_EQ(d->SelectedLevels(), (std::vector<std::uint16_t>{Hedges, 300}));
  EXPECT_EQ(d->GlobalCollision(), gcsInsertAll);
  EXPECT_EQ(d->GlobalCollisionDef(), gcsSkipAll);
  EXPECT_EQ(d->NewIdtMethod(), nimRandom);
  // A fresh store gives the defaults: a server source, everything imported, asked.
  auto e = MakeRef<TImportAppController>("DATA", "AKT", "");
  e->LoadConfiguration(MakeRef<TMemCfgStorage>(), "Imp");
  EXPECT_EQ(e->SourceConnectionType(), ctTCP);
  EXPECT_TRUE(e->ImportDocuments());
  EXPECT_EQ(e->GlobalCollision(), gcsRequest);
  EXPECT_EQ(e->SelectedKinds().count(), 9u);
}

}  // namespace korvi::importapptest
