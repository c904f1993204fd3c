// The graphic import of an application file on the engine: a park is exported into a file of its
// own by the export, and that file's graphics come into the active file as new objects on the
// levels linked to their own, in the active file's colours, with the look of a style theme and
// the definitions they refer to; the answers to definitions the active file holds over a double of
// the collision dialog (a new number taken in the file the definition goes to), the answers to an
// identifier the application keeps, the run as one step that undo removes, and a level the user
// may not import on.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "archive/M_Archive.h"
#include "exchange/ExportGrfController.h"
#include "exchange/ImportGrfToGrfController.h"
#include "exchange/tests/AppFileTestKit.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "objects/nonvisual/T_ObjPointDef.h"
#include "objects/nonvisual/T_ObjStyles.h"
#include "objects/nonvisual/T_ObjThemes.h"

namespace korvi::importgrftest {

namespace fs = std::filesystem;
using namespace exchangetest;

class TScriptedImport : public TImportGrfToGrfController, public TCollisionScript {
public:
  using TImportGrfToGrfController::TImportGrfToGrfController;
  std::vector<std::string> Errors;

protected:
  TCollisionSolution AskCollision(const std::string& TableName, const std::string& Text) override {
    return Answer(TableName, Text);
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

constexpr std::uint16_t Other = 9;   // the active file's own level
constexpr std::uint16_t Ploty = 20;  // the level the hedges go to, new in the active file

class GrfImport : public AppFileFixture {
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
    Script.PermittedLevels = {Trees, Ploty, Other};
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
  void ExportPark() {
    auto x = MakeRef<TExport>("DATA", "PARK", "");
    TLayerScript quiet;
    x->SetLayer(quiet.Layer());
    x->SetAppInterface(App);
    x->SetDestFileName(Exported);
    x->PerformProcessing();
    ASSERT_EQ(x->ResultText(), ExportDoneText);
  }
  // The trees stay on their level, the hedges go to a level of their own.
  Ref<TScriptedImport> Make() {
    auto c = MakeRef<TScriptedImport>("DATA", "AKT", "");
    TExchangeLayer layer = Script.Layer();
    layer.AcceptImport = [this](TDBAction, Ref<IGrfObject>& Obj, std::string&) {
      Seen.push_back(Obj->GetAppData("OldNumber") + "@" + Obj->GetAppData("OldLevel") + " " +
                     Obj->GetAppData("SourceTableName") + " " + Obj->GetAppData("NewIdtMethod"));
      if (KeepNumber) Obj->SetNumber(std::stoi(Obj->GetAppData("OldNumber")));
      return true;
    };
    c->SetLayer(layer);
    c->SetAppInterface(App);
    c->SetSourceFileName(Exported);
    c->SetSelectedLevels({Trees, Hedges});
    c->SetLevelLinks({{Trees, Trees, "Zeleň\\Stromy"}, {Hedges, Ploty, "Nové\\Ploty"}});
    c->SetApplyStyle(false);
    return c;
  }
  static std::string Done(int N) { return "Import úspěšně dokončen.<br>Naimportováno " + std::to_string(N) + " objektů"; }
  // The Y of the trees of the active file (-1 for another kind) by level.
  std::multiset<std::pair<std::uint16_t, double>> Placed() {
    std::multiset<std::pair<std::uint16_t, double>> out;
    for (const auto& [key, y] : Objects(Active)) out.insert({key.first, y});
    return out;
  }
  Ref<IGrfObject> TreeAt(double Y) {
    Ref<IGrfObject> found;
    const TGrfReadProc proc = [&](const Ref<IGrfObject>& O) {
      if (O->Kind() == 1 && O->Origin().Y == Y) found = O;
    };
    Active->ReadObjects(pmNone, "", proc);
    return found;
  }
  static std::int32_t DefOf(const Ref<IGrfObject>& O) {
    auto* p = O ? dynamic_cast<TObjPoint*>(O.get()) : nullptr;
    return p ? p->DefNumber() : -1;
  }

  Ref<IGrfFile> Active;
  std::string Exported;
  Ref<TArchiveMgr> Archive_;
  std::vector<std::string> Seen;
  bool KeepNumber = false;
};

TEST_F(GrfImport, ExportedParkComesInAsNewObjectsWithLevelsColoursStylesAndDefinitions) {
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
  // The active file's palette holds the park's colour 3 at index 9.
  auto own = MakeRef<TObjPalette>();
  own->SetIdt(TGrfIdt::Make(130, 0, 0, 0));
  own->LoadDefault16();
  own->ColorChange(3, 9);
  ASSERT_TRUE(Active->ObjectWrite(Ref<IMapObject>(own), true));
  TJivError e;
  // Tree 1 is drawn by the park's own definition 7, tree 3 by definition 11 of a linked file of
  // symbols, tree 2 by its style "S1" of theme 1, whose sample draws with definition 8 of the
  // style file.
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
  {
    Ref<IGrfFile> styles = TGrfFile::Open("DATA", "Styles", "", true, e);
    ASSERT_TRUE(styles) << e.ToString();
    auto themes = MakeRef<TObjStyleThemes>();
    themes->SetIdt(TGrfIdt::Make(140, 0, 0, 0));
    themes->ThemeAdd(1, "Druhy");
    ASSERT_TRUE(styles->ObjectWrite(Ref<IMapObject>(themes), true));
    auto list = MakeRef<tObjStyles>();
    list->SetIdt(TGrfIdt::Make(132, 0, 1, 0));
    auto sample = MakeRef<TObjPoint>();
    sample->SetDefNumber(8);
    list->StyleWrite("S1", "Listnaté", Ref<IGrfObject>(sample));
    ASSERT_TRUE(styles->ObjectWrite(Ref<IMapObject>(list), true));
    PointDef(styles, 8, 3.5f);
  }
  Tree(Park, 1, 700001, 7);
  Tree(Park, 2, 700002);
  Tree(Park, 3, 700003, 11, "Znacky");
  {
    Ref<IGrfObject> t = Park->ObjectReadGrf(TGrfIdt::Make(1, Trees, 0, 2));
    t->SetStyle(1, "S1");
    t->SetCreationTime(45000.25);
    ASSERT_TRUE(Park->ObjectReplace(Ref<IMapObject>(t), false));
  }
  Hedge(Park, 1, 4);
  {
    Ref<IGrfObject> h = Park->ObjectReadGrf(TGrfIdt::Make(2, Hedges, 4, 1));
    auto* line = dynamic_cast<TObjLineDisplay*>(h.get());
    ASSERT_TRUE(line);
    TLineDisplayRec d = line->DisplayRec();
    d.LineColor = 3;
    line->SetDisplayRec(d);
    ASSERT_TRUE(Park->ObjectReplace(Ref<IMapObject>(h), false));
  }
  ExportPark();
  // The active file holds a tree 1 of its own.
  Tree(Active, 1, 1);

  auto c = Make();
  c->SetApplyStyle(true);
  c->SetTheme(1);
  c->PerformProcessing(pmNone);
  EXPECT_EQ(c->ResultText(), Done(4)) << (c->Messages().empty() ? "" : c->Messages()[0]);
  EXPECT_TRUE(c->Messages().empty()) << c->Messages()[0];
  EXPECT_TRUE(c->Asked.empty());
  EXPECT_TRUE(c->Errors.empty()) << c->Errors[0];
  // The application saw where each object came from, and the numbering.
  EXPECT_EQ(Seen, (std::vector<std::string>{"1@5 Zdroj 0", "2@5 Zdroj 0", "3@5 Zdroj 0", "1@6 Zdroj 0"}));
  c = nullptr;

  // New objects: the trees beside the active file's own, the hedge on its new level with Specif 0.
  EXPECT_EQ(Placed(), (std::multiset<std::pair<std::uint16_t, double>>{
                          {Trees, 1}, {Trees, 700001}, {Trees, 700002}, {Trees, 700003}, {Ploty, -1}}));
  const Ref<IGrfObject> first = TreeAt(700001), styled = TreeAt(700002), linked = TreeAt(700003);
  ASSERT_TRUE(first && styled && linked);
  EXPECT_NE(first->Number(), 1);
  EXPECT_NE(styled->CreationTime(), 45000.25);
  EXPECT_TRUE(first->GetAppData("OldNumber").empty());
  Ref<IGrfObject> hedge;
  const TGrfReadProc proc = [&](const Ref<IGrfObject>& O) {
    if (O->Level() == Ploty) hedge = O;
  };
  Active->ReadObjects(pmNone, "", proc);
  ASSERT_TRUE(hedge);
  EXPECT_EQ(hedge->Idt().Specif, 0);
  auto* line = dynamic_cast<TObjLineDisplay*>(hedge.get());
  ASSERT_TRUE(line);
  EXPECT_EQ(line->DisplayRec().LineColor, 9);
  // The levels: the hedges' one added with its name, the active file's own kept.
  const Ref<INVLevels> got = QueryInterface<INVLevels>(Active->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->GetLevelName(Ploty), "Nové\\Ploty");
  EXPECT_EQ(got->GetLevelName(Trees), "Zeleň\\Stromy");
  EXPECT_EQ(got->GetLevelName(Other), "Jiné");
  // The styled tree has the style's look and no style of its own; its definition came from the
  // style file into the active file.
  EXPECT_TRUE(styled->Styles().empty());
  EXPECT_EQ(DefOf(styled), 8);
  EXPECT_EQ(PointDefLeft(Active, 8), 3.5f);
  // The park's own definition into the active file, the linked one into the linked file of the
  // active file's database, its link leading there.
  EXPECT_EQ(DefOf(first), 7);
  EXPECT_EQ(PointDefLeft(Active, 7), 1.5f);
  EXPECT_EQ(DefOf(linked), 11);
  ASSERT_TRUE(TGrfFile::Exists("DATA", "Znacky"));
  EXPECT_EQ(PointDefLeft(TGrfFile::Open("DATA", "Znacky", "", false, e), 11), 2.5f);
  const Ref<INVLinkTable> destLinks = QueryInterface<INVLinkTable>(Active->ObjectRead(TGrfIdt::Make(133, 0, 0, 0)));
  ASSERT_TRUE(destLinks);
  ASSERT_TRUE(destLinks->LinkExists("Znacky"));
  EXPECT_EQ(destLinks->LinkDatabaseName("Znacky"), "DATA");
  // The records stay where they are: the graphic import brings the drawing only.
  EXPECT_TRUE(Records("DATA", "AKT").empty());
}

// Two trees of the source refer to its point definition 7 (left edge 1.5), a third to the linked
// file's definition 11 (left edge 2.5); the active file holds definitions 7 and 30 (left edge 9.5)
// and its linked file definition 11 (left edge 8.5). A definition is asked about once a run and
// file; a new number is the next one of the file it goes to.
struct TDefCase {
  const char* Name;
  TTriStateCollision Global;
  std::vector<TCollisionSolution> Answers;
  int Asked;
  float Left7, Left11;           // the active files' definitions 7 and 11 afterwards
  std::int32_t Own, Linked;      // the definitions the trees refer to
  bool Interrupted;
};

class GrfImportDefinitions : public GrfImport, public ::testing::WithParamInterface<TDefCase> {};

TEST_P(GrfImportDefinitions, AnswersDecideAboutDefinitionsTheActiveFilesHold) {
  const TDefCase& k = GetParam();
  TJivError e;
  {
    Ref<IGrfFile> s = TGrfFile::Open(Scratch, "Zdroj", "", true, e);
    ASSERT_TRUE(s) << e.ToString();
    PointDef(s, 7, 1.5f);
    Ref<IGrfFile> znacky = TGrfFile::Open(Scratch, "Znacky", "", true, e);
    ASSERT_TRUE(znacky) << e.ToString();
    PointDef(znacky, 11, 2.5f);
    auto links = MakeRef<tObjLinkTable>();
    links->SetIdt(TGrfIdt::Make(133, 0, 0, 0));
    links->LinkAdd("Znacky", "", "", "Znacky");
    ASSERT_TRUE(s->ObjectWrite(Ref<IMapObject>(links), true));
    Tree(s, 1, 700001, 7);
    Tree(s, 2, 700002, 7);
    Tree(s, 3, 700003, 11, "Znacky");
  }
  PointDef(Active, 7, 9.5f);
  PointDef(Active, 30, 9.5f);
  {
    Ref<IGrfFile> znacky = TGrfFile::Open("DATA", "Znacky", "", true, e);
    ASSERT_TRUE(znacky) << e.ToString();
    PointDef(znacky, 11, 8.5f);
  }
  auto c = Make();
  c->SetGlobalCollisionDef(k.Global);
  c->Answers = k.Answers;
  c->PerformProcessing(pmNone);
  ASSERT_EQ(static_cast<int>(c->Asked.size()), k.Asked);
  if (k.Asked) {
    EXPECT_EQ(c->Asked[0], "AKT: " + GrfIdtText(TGrfIdt::Make(134, 0, 0, 7)) + " již v souboru AKT existuje.");
  }
  if (k.Interrupted) {
    EXPECT_EQ(c->ResultText(), "Import přerušen uživatelem..<br>Naimportováno 0 objektů");
    c = nullptr;
    EXPECT_EQ(Placed().size(), 0u);
    EXPECT_EQ(PointDefLeft(Active, 7), 9.5f);
    return;
  }
  EXPECT_EQ(c->ResultText(), Done(3));
  c = nullptr;
  EXPECT_EQ(PointDefLeft(Active, 7), k.Left7);
  const Ref<IGrfFile> znacky = TGrfFile::Open("DATA", "Znacky", "", false, e);
  ASSERT_TRUE(znacky);
  EXPECT_EQ(PointDefLeft(znacky, 11), k.Left11);
  EXPECT_EQ(DefOf(TreeAt(700001)), k.Own);
  EXPECT_EQ(DefOf(TreeAt(700002)), k.Own);
  EXPECT_EQ(DefOf(TreeAt(700003)), k.Linked);
  // A definition added under a new number has the source's content there.
  if (k.Own != 7) {
    EXPECT_EQ(PointDefLeft(Active, k.Own), 1.5f);
  }
  if (k.Linked != 11) {
    EXPECT_EQ(PointDefLeft(znacky, k.Linked), 2.5f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, GrfImportDefinitions,
    ::testing::Values(
        TDefCase{"SkipAllKeepsTheActiveFilesOwn", gcsSkipAll, {}, 0, 9.5f, 8.5f, 7, 11, false},
        TDefCase{"OverwriteAll", gcsOverwriteAll, {}, 0, 1.5f, 2.5f, 7, 11, false},
        // 31 above the active file's 30; 12 above the linked file's 11, not 31.
        TDefCase{"InsertAllNumbersInTheFileWrittenTo", gcsInsertAll, {}, 0, 9.5f, 8.5f, 31, 12, false},
        TDefCase{"SkipOnceIsAskedForEachFile", gcsRequest, {csSkip, csOverwrite}, 2, 9.5f, 2.5f, 7, 11, false},
        TDefCase{"InsertOnceServesTheSecondTreeToo", gcsRequest, {csInsert, csSkip}, 2, 9.5f, 8.5f, 31, 11, false},
        TDefCase{"AbortInTheFirstEndsTheReading", gcsRequest, {csAbort}, 1, 9.5f, 8.5f, 0, 0, true}),
    [](const ::testing::TestParamInfo<TDefCase>& I) { return std::string(I.param.Name); });

// The application keeps each tree's own number; the active file holds trees 1 and 2 (at Y 1 and
// 2), the source trees 1, 2 and 10 (at Y 700001, 700002, 700010).
struct TIdtCase {
  const char* Name;
  bool AcceptIdt;
  std::vector<TCollisionSolution> Answers;
  int Asked;
  std::map<std::int32_t, double> Kept;  // number -> Y of the identifiers 1 and 2
  int Renumbered;                       // trees told to the application under new numbers
  int Written;
  bool Interrupted;
};

class GrfImportIdentifiers : public GrfImport, public ::testing::WithParamInterface<TIdtCase> {};

TEST_P(GrfImportIdentifiers, AnExistingObjectIsReplacedOnlyByTheAnswer) {
  const TIdtCase& k = GetParam();
  for (std::int32_t n : {1, 2, 10}) Tree(Park, n, 700000 + n);
  ExportPark();
  for (std::int32_t n : {1, 2}) Tree(Active, n, n);
  KeepNumber = true;
  auto c = Make();
  c->SetSelectedLevels({Trees});
  c->SetAcceptIdt(k.AcceptIdt);
  c->Answers = k.Answers;
  c->PerformProcessing(pmNone);
  EXPECT_EQ(static_cast<int>(c->Asked.size()), k.Asked);
  if (!c->Asked.empty()) {
    EXPECT_EQ(c->Asked[0], "AKT: " + GrfIdtText(TGrfIdt::Make(1, Trees, 0, 1)) + " již v cílovém souboru existuje.");
  }
  EXPECT_EQ(c->ResultText(), std::string("Import ") + (k.Interrupted ? "přerušen uživatelem." : "úspěšně dokončen") +
                                 ".<br>Naimportováno " + std::to_string(k.Written) + " objektů");
  c = nullptr;
  std::map<std::int32_t, double> kept;
  for (const auto& [key, y] : Objects(Active))
    if (key.second <= 2) kept[key.second] = y;
  EXPECT_EQ(kept, k.Kept);
  // Tree 10's number is free in the active file: it keeps it whatever the answers.
  if (k.Written > 0) {
    EXPECT_EQ(Objects(Active).at({Trees, 10}), 700010);
  }
  EXPECT_EQ(static_cast<int>(App->Changed.size()), k.Renumbered);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, GrfImportIdentifiers,
    ::testing::Values(
        // Without AcceptIdt a number the active file holds is replaced by a new one, unasked.
        TIdtCase{"WithoutAcceptIdtNewNumbers", false, {}, 0, {{1, 1}, {2, 2}}, 0, 3, false},
        TIdtCase{"OverwriteOnceThenSkip", true, {csOverwrite, csSkip}, 2, {{1, 700001}, {2, 2}}, 0, 2, false},
        TIdtCase{"OverwriteAllStands", true, {csOverwriteAll}, 1, {{1, 700001}, {2, 700002}}, 0, 3, false},
        TIdtCase{"SkipAll", true, {csSkipAll}, 1, {{1, 1}, {2, 2}}, 0, 1, false},
        TIdtCase{"InsertAllRenumbers", true, {csInsertAll}, 1, {{1, 1}, {2, 2}}, 2, 3, false},
        TIdtCase{"AbortEndsTheReading", true, {csAbort}, 1, {{1, 1}, {2, 2}}, 0, 0, true}),
    [](const ::testing::TestParamInfo<TIdtCase>& I) { return std::string(I.param.Name); });

TEST_F(GrfImport, TheImportIsOneStepThatUndoRemovesWhole) {
  PointDef(Park, 7, 1.5f);
  Tree(Park, 1, 700001, 7);
  Hedge(Park, 1);
  ExportPark();
  Tree(Active, 1, 1);
  auto c = Make();
  c->PerformProcessing(pmNone);
  ASSERT_EQ(c->WrittenCount(), 2) << c->ResultText();
  c = nullptr;
  ASSERT_EQ(Placed().size(), 3u);
  ASSERT_TRUE(Archive_->CanUndo());
  EXPECT_NE(Archive_->UndoCaption().find(ImportGrfCaption), std::string::npos) << Archive_->UndoCaption();
  ASSERT_TRUE(Archive_->Undo()) << Archive_->LastError();
  // The new objects, the added level and the definition are gone; the active file's tree stays.
  EXPECT_EQ(Placed(), (std::multiset<std::pair<std::uint16_t, double>>{{Trees, 1}}));
  const Ref<INVLevels> got = QueryInterface<INVLevels>(Active->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->GetLevelExists(Ploty));
  EXPECT_TRUE(got->GetLevelExists(Other));
  EXPECT_FALSE(Active->ObjectExists(TGrfIdt::Make(134, 0, 0, 7)));
  EXPECT_FALSE(Archive_->CanUndo());
}

TEST_F(GrfImport, ASourceLevelGoingToALevelTheUserMayNotImportOnIsRefused) {
  Tree(Park, 1, 700001);
  Hedge(Park, 1);
  ExportPark();
  Script.PermittedLevels = {Trees};
  auto c = Make();
  c->PerformProcessing(pmNone);
  EXPECT_EQ(c->ResultText(), Done(1));
  ASSERT_EQ(c->Messages().size(), 1u);
  EXPECT_EQ(c->Messages()[0], "Do vrstvy 20 nemáte právo importovat; její objekty se neimportují.");
  c = nullptr;
  EXPECT_EQ(Placed(), (std::multiset<std::pair<std::uint16_t, double>>{{Trees, 700001}}));
  // Nor is its level added.
  const Ref<INVLevels> got = QueryInterface<INVLevels>(Active->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->GetLevelExists(Ploty));
}

// A run that cannot start writes nothing and still closes its action: a source that does not
// open, or styles to apply from a source without a style file.
TEST_F(GrfImport, ARunThatCannotStartWritesNothingAndClosesItsAction) {
  Tree(Park, 1, 700001);
  ExportPark();
  struct TCase {
    const char* Name;
    bool MissingSource;
    bool ApplyStyle;
  };
  for (const TCase& k : {TCase{"SourceMissing", true, false}, TCase{"NoStyleFile", false, true}}) {
    Script.Log.clear();
    auto c = Make();
    if (k.MissingSource) c->SetSourceFileName(Scratch + "/Chybi.nx3");
    c->SetApplyStyle(k.ApplyStyle);
    c->PerformProcessing(pmNone);
    EXPECT_EQ(c->WrittenCount(), 0) << k.Name;
    EXPECT_TRUE(c->ResultText().empty()) << k.Name << ": " << c->ResultText();
    EXPECT_FALSE(c->Messages().empty()) << k.Name;
    EXPECT_EQ(Script.Log, (std::vector<std::string>{"begin " + std::to_string(dbaGrfImport), "end " + std::to_string(dbaGrfImport)}))
        << k.Name;
    EXPECT_TRUE(Placed().empty()) << k.Name;
  }
}

TEST_F(GrfImport, SettingsKeepTheChoicesAndLinksButNeverThePassword) {
  auto cfg = MakeRef<TMemCfgStorage>();
  auto c = Make();
  c->SetSourcePassword("tajne");
  c->SetSourceConnectionType(ctTCP);
  c->SetSourceFileName("DATA->PARK");
  c->SetLevelLinks({{12, 40, "Čtyřicítka"}, {5, 12, ""}});
  c->SetApplyStyle(false);
  c->SetTheme(3);
  c->SetAcceptIdt(true);
  c->SetGlobalCollisionDef(gcsInsertAll);
  c->SetNewIdtMethod(nimRandom);
  c->SaveConfiguration(cfg, "Imp");
  EXPECT_EQ(cfg->ReadString("Imp\\Controller", "LevelLinks", ""), "12=40,5=12");
  auto d = MakeRef<TImportGrfToGrfController>("DATA", "AKT", "");
  d->LoadConfiguration(cfg, "Imp");
  EXPECT_EQ(d->SourceConnectionType(), ctTCP);
  EXPECT_EQ(d->SourceTableName(), "PARK");
  EXPECT_TRUE(d->SourcePassword().empty());
  ASSERT_EQ(d->LevelLinks().size(), 2u);
  EXPECT_EQ(d->DestLevelOf(12), 40);
  EXPECT_EQ(d->DestLevelOf(5), 12);
  EXPECT_EQ(d->DestLevelOf(7), 0);
  EXPECT_TRUE(d->LevelLinks()[0].DestName.empty());
  EXPECT_FALSE(d->ApplyStyle());
  EXPECT_EQ(d->Theme(), 3);
  EXPECT_TRUE(d->AcceptIdt());
  EXPECT_EQ(d->GlobalCollisionDef(), gcsInsertAll);
  EXPECT_EQ(d->NewIdtMethod(), nimRandom);
  // Text that is no link reads as numbers of 0; a fresh store gives the defaults.
  cfg->WriteString("Imp\\Controller", "LevelLinks", "x=3,7");
  d->LoadConfiguration(cfg, "Imp");
  ASSERT_EQ(d->LevelLinks().size(), 2u);
  EXPECT_EQ(d->LevelLinks()[0].SrcLevel, 0);
  EXPECT_EQ(d->LevelLinks()[0].DestLevel, 3);
  EXPECT_EQ(d->DestLevelOf(7), 7);
  auto f = MakeRef<TImportGrfToGrfController>("DATA", "AKT", "");
  f->LoadConfiguration(MakeRef<TMemCfgStorage>(), "Imp");
  EXPECT_EQ(f->SourceConnectionType(), ctTCP);
  EXPECT_TRUE(f->ApplyStyle());
  EXPECT_TRUE(f->ImportDefs());
  EXPECT_FALSE(f->AcceptIdt());
  EXPECT_EQ(f->SelectedKinds().count(), 9u);
}

}  // namespace korvi::importgrftest
