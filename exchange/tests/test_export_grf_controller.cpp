// The export into another application file on the engine: a source with two levels, records of
// one level, a document, point definitions of its own, of a linked file and of a style, exported
// into a local file chosen by its path and read back; the answers to objects the destination holds
// already (over a double of the collision dialog), renumbering with the record and the documents
// following the new number, emptying the destination first, and the users' information file.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "documents/R_DocContent.h"
#include "documents/S_DocumentLink.h"
#include "documents/S_DocumentSite.h"
#include "exchange/ExportGrfController.h"
#include "exchange/tests/AppFileTestKit.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "objects/nonvisual/T_ObjPointDef.h"
#include "rtl/Stream.h"

namespace korvi::exportgrftest {

namespace fs = std::filesystem;
using namespace exchangetest;

// The controller with the collision dialog and the stop question answered from scripts.
class TScriptedExport : public TExportGrfController, public TCollisionScript {
public:
  using TExportGrfController::TExportGrfController;
  bool Stop = false;
  std::vector<std::string> StopsAsked;

protected:
  TCollisionSolution AskCollision(const std::string& TableName, const std::string& Text) override {
    return Answer(TableName, Text);
  }
  bool AskStop(const std::string& Text) override {
    StopsAsked.push_back(Text);
    return Stop;
  }
};

class GrfExport : public AppFileFixture {
protected:
  void SetUp() override {
    AppFileFixture::SetUp();
    Dest = Scratch + "/Cil.nx3";
  }

  Ref<IGrfFile> OpenDest(const std::string& Table = "Cil") {
    TJivError e;
    return TGrfFile::Exists(Scratch, Table) ? TGrfFile::Open(Scratch, Table, "", false, e) : nullptr;
  }
  Ref<TScriptedExport> Make() {
    auto c = MakeRef<TScriptedExport>("DATA", "PARK", "");
    c->SetLayer(Script.Layer());
    c->SetAppInterface(App);
    c->SetDestFileName(Dest);
    return c;
  }

  std::string Dest;
};

TEST_F(GrfExport, ObjectsTravelWithLevelsRecordsDocumentsDefinitionsAndStyles) {
  // Levels and palette of the source.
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
  // A linked definition file that is the destination's namesake in the source's database.
  auto links = MakeRef<tObjLinkTable>();
  links->SetIdt(TGrfIdt::Make(133, 0, 0, 0));
  links->LinkAdd("Cil", "", "", "Cil");
  links->LinkAdd("Znacky", "", "", "Znacky");
  ASSERT_TRUE(Park->ObjectWrite(Ref<IMapObject>(links), true));
  TJivError e;
  Ref<IGrfFile> linkedCil = TGrfFile::Open("DATA", "Cil", "", true, e);
  Ref<IGrfFile> linkedZnacky = TGrfFile::Open("DATA", "Znacky", "", true, e);
  ASSERT_TRUE(linkedCil && linkedZnacky);
  PointDef(Park, 7);
  PointDef(linkedCil, 9);
  PointDef(linkedZnacky, 11);
  ASSERT_TRUE(linkedZnacky->ObjectWrite(Ref<IMapObject>(palette), true));
  // The style file: theme 1 with the style "S1" of points, which draws them with definition 8.
  Ref<IGrfFile> styles = TGrfFile::Open("DATA", "Styles", "", true, e);
  ASSERT_TRUE(styles);
  auto themes = MakeRef<TObjStyleThemes>();
  themes->SetIdt(TGrfIdt::Make(140, 0, 0, 0));
  themes->ThemeAdd(1, "Druhy");
  ASSERT_TRUE(styles->ObjectWrite(Ref<IMapObject>(themes), true));
  auto list = MakeRef<tObjStyles>();
  list->SetIdt(TGrfIdt::Make(132, 0, 1, 0));
  auto sample = MakeRef<TObjPoint>();
  sample->SetDefNumber(8);
  list->StyleWrite("S1", "Listnaté", Ref<IGrfObject>(sample));
  list->StyleWrite("S2", "Jehličnaté", Ref<IGrfObject>(MakeRef<TObjPoint>()));
  ASSERT_TRUE(styles->ObjectWrite(Ref<IMapObject>(list), true));
  PointDef(styles, 8);
  // Objects on two levels: trees with own, linked and styled definitions, a hedge.
  Tree(Park, 1, 700001, 7);
  Tree(Park, 2, 700002, 9, "Cil");
  Tree(Park, 3, 700003, 11, "Znacky");
  {
    Ref<IGrfObject> t = Park->ObjectReadGrf(TGrfIdt::Make(1, Trees, 0, 3));
    t->SetStyle(1, "S1");
    ASSERT_TRUE(Park->ObjectReplace(Ref<IMapObject>(t), false));
  }
  Hedge(Park, 1);
  Record("DATA", "PARK", 1, 12);
  Record("DATA", "PARK", 3, 30);
  // A document of tree 1 in the source's own store.
  Ref<TDocumentLinkFile> docs = TDocumentLinkFile::Open("eng", "DATA", "PARK_Doc", "", true, e);
  ASSERT_TRUE(docs) << e.ToString();
  {
    TDocumentSiteRec rec;
    rec.DocId = 4;
    rec.SourceName = rec.Caption = "kmen.txt";
    rec.DocType = DocumentTypeOfFile("kmen.txt");
    TMemoryStream data;
    data.Write("kůra", 5);
    ASSERT_EQ(docs->DocSite()->WriteDoc(rec, data), lrOK);
  }
  ASSERT_TRUE(docs->AddLink(TGrfIdt::Make(1, Trees, 0, 1), {"", 4}));
  docs->Close();
  docs = nullptr;

  auto c = Make();
  c->PerformProcessing();
  EXPECT_EQ(c->ResultText(), ExportDoneText) << (c->Warnings().empty() ? "" : c->Warnings()[0]);
  EXPECT_TRUE(c->Warnings().empty()) << c->Warnings()[0];
  EXPECT_EQ(Script.Log, (std::vector<std::string>{"begin " + std::to_string(dbaGrfExport), "end " + std::to_string(dbaGrfExport)}));
  c = nullptr;

  Ref<IGrfFile> dest = OpenDest();
  ASSERT_TRUE(dest);
  EXPECT_EQ(dest->DroCount(), 4);
  const auto objects = Objects(dest);
  EXPECT_EQ(objects.size(), 4u);
  EXPECT_EQ(objects.at({Trees, 2}), 700002);
  EXPECT_TRUE(objects.count({Hedges, 1}));
  EXPECT_EQ(Records(Scratch, "Cil"), (std::map<std::int32_t, std::int32_t>{{1, 12}, {3, 30}}));
  const Ref<INVLevels> destLevels = QueryInterface<INVLevels>(dest->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
  ASSERT_TRUE(destLevels);
  EXPECT_EQ(destLevels->GetLevelName(Hedges), "Zeleň\\Živé ploty");
  EXPECT_TRUE(destLevels->SectionExists("ZEL"));
  const Ref<IObjPalette> destPalette = QueryInterface<IObjPalette>(dest->ObjectRead(TGrfIdt::Make(130, 0, 0, 0)));
  ASSERT_TRUE(destPalette);
  EXPECT_EQ(destPalette->Colors().size(), palette->Colors().size());
  // The linked definition whose table is the destination's name lies in the destination; the
  // other linked one in its own file beside it; the source's own one in the destination itself
  // (no file named like the source is made beside it); the style's in "Styles" beside the
  // destination with the style and its theme.
  EXPECT_TRUE(dest->ObjectExists(TGrfIdt::Make(134, 0, 0, 9)));
  EXPECT_TRUE(dest->ObjectExists(TGrfIdt::Make(134, 0, 0, 7)));
  EXPECT_FALSE(TGrfFile::Exists(Scratch, "PARK"));
  Ref<IGrfFile> znacky = OpenDest("Znacky");
  ASSERT_TRUE(znacky);
  EXPECT_TRUE(znacky->ObjectExists(TGrfIdt::Make(134, 0, 0, 11)));
  EXPECT_TRUE(znacky->ObjectExists(TGrfIdt::Make(130, 0, 0, 0)));  // a new definition file gets the palette
  // The destination's links lead to those copies in its own folder (an empty database), not to
  // the source's database.
  const Ref<INVLinkTable> destLinks = QueryInterface<INVLinkTable>(dest->ObjectRead(TGrfIdt::Make(133, 0, 0, 0)));
  ASSERT_TRUE(destLinks);
  for (const char* name : {"Cil", "Znacky"}) {
    ASSERT_TRUE(destLinks->LinkExists(name)) << name;
    const int i = destLinks->LinkIndex(name);
    EXPECT_EQ(destLinks->GetLinkDatabaseName(i), "") << name;
    EXPECT_EQ(destLinks->GetLinkTableName(i), name) << name;
    EXPECT_EQ(destLinks->LinkDatabaseName(name), Scratch) << name;
  }
  Ref<IGrfFile> destStyles = OpenDest("Styles");
  ASSERT_TRUE(destStyles);
  EXPECT_TRUE(destStyles->ObjectExists(TGrfIdt::Make(134, 0, 0, 8)));
  const Ref<INVStyles> destList = QueryInterface<INVStyles>(destStyles->ObjectRead(TGrfIdt::Make(132, 0, 1, 0)));
  ASSERT_TRUE(destList);
  EXPECT_TRUE(destList->StyleExists("S1", 1));
  EXPECT_FALSE(destList->StyleExists("S2", 1));  // only the styles the objects use
  const Ref<IObjStyleThemes> destThemes = QueryInterface<IObjStyleThemes>(destStyles->ObjectRead(TGrfIdt::Make(140, 0, 0, 0)));
  ASSERT_TRUE(destThemes);
  EXPECT_EQ(destThemes->ThemeName(1), "Druhy");
  // The document with its content in the destination's own store.
  Ref<TDocumentLinkFile> destDocs = TDocumentLinkFile::Open("eng", Scratch, "Cil_Doc", "", false, e);
  ASSERT_TRUE(destDocs) << e.ToString();
  const auto destLinksOf1 = destDocs->ReadLinks(TGrfIdt::Make(1, Trees, 0, 1));
  ASSERT_EQ(destLinksOf1.size(), 1u);
  TDocumentSiteRec head;
  ASSERT_TRUE(destDocs->DocSite()->ReadHead(destLinksOf1[0].Doc.Id, head));
  EXPECT_EQ(head.Caption, "kmen.txt");
  destDocs->Close();
}

// The destination holds trees 1, 2 and 10 (at Y 1, 2 and 10, tree 1 with a record); the source
// trees 1, 2, 3 (at Y 700001...) with records of their own.
struct TCollisionCase {
  const char* Name;
  TTriStateCollision Global;
  std::vector<TCollisionSolution> Answers;
  int Asked;
  std::map<std::int32_t, double> Trees;              // number -> Y in the destination
  std::map<std::int32_t, std::int32_t> Records;      // number -> height in the destination
  std::vector<std::pair<std::int32_t, std::int32_t>> Renumbered;
  const char* Result;
};

class GrfExportCollisions : public GrfExport, public ::testing::WithParamInterface<TCollisionCase> {};

TEST_P(GrfExportCollisions, AnswersDecideWhatTheDestinationKeeps) {
  const TCollisionCase& k = GetParam();
  for (std::int32_t n : {1, 2, 3}) {
    Tree(Park, n, 700000 + n);
    Record("DATA", "PARK", n, 100 + n);
  }
  auto c = Make();
  {
    TJivError e;
    Ref<IGrfFile> dest = c->GetDestFile(e);
    ASSERT_TRUE(dest) << e.ToString();
    for (std::int32_t n : {1, 2, 10}) Tree(dest, n, n);
  }
  Record(Scratch, "Cil", 1, 1);
  c->SetClearDestFile(false);
  c->SetGlobalCollision(k.Global);
  c->Answers = k.Answers;
  c->PerformProcessing();
  EXPECT_EQ(static_cast<int>(c->Asked.size()), k.Asked);
  if (!c->Asked.empty()) {
    EXPECT_EQ(c->Asked[0], "Cil: Objekt " + GrfIdtText(TGrfIdt::Make(1, Trees, 0, 1)) + " již v cílovém souboru existuje.");
  }
  EXPECT_EQ(c->ResultText(), k.Result);
  c = nullptr;
  std::map<std::int32_t, double> trees;
  for (const auto& [key, y] : Objects(OpenDest())) trees[key.second] = y;
  EXPECT_EQ(trees, k.Trees);
  EXPECT_EQ(Records(Scratch, "Cil"), k.Records);
  EXPECT_EQ(App->Changed, k.Renumbered);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, GrfExportCollisions,
    ::testing::Values(
        TCollisionCase{"SkipAllAsksNothing", gcsSkipAll, {}, 0,
                       {{1, 1}, {2, 2}, {3, 700003}, {10, 10}}, {{1, 1}, {3, 103}}, {}, ExportDoneText},
        TCollisionCase{"OverwriteAllAsksNothing", gcsOverwriteAll, {}, 0,
                       {{1, 700001}, {2, 700002}, {3, 700003}, {10, 10}}, {{1, 101}, {2, 102}, {3, 103}}, {},
                       ExportDoneText},
        // One above the highest of the kind, level and Specif; records follow.
        TCollisionCase{"RenumberAll", gcsInsertAll, {}, 0,
                       {{1, 1}, {2, 2}, {3, 700003}, {10, 10}, {11, 700001}, {12, 700002}},
                       {{1, 1}, {3, 103}, {11, 101}, {12, 102}}, {{1, 11}, {2, 12}}, ExportDoneText},
        TCollisionCase{"OverwriteOnceAsksAgain", gcsRequest, {csOverwrite, csSkip}, 2,
                       {{1, 700001}, {2, 2}, {3, 700003}, {10, 10}}, {{1, 101}, {3, 103}}, {}, ExportDoneText},
        TCollisionCase{"OverwriteAllStands", gcsRequest, {csOverwriteAll}, 1,
                       {{1, 700001}, {2, 700002}, {3, 700003}, {10, 10}}, {{1, 101}, {2, 102}, {3, 103}}, {},
                       ExportDoneText},
        TCollisionCase{"InsertOnceThenSkipAll", gcsRequest, {csInsert, csSkipAll}, 2,
                       {{1, 1}, {2, 2}, {3, 700003}, {10, 10}, {11, 700001}}, {{1, 1}, {3, 103}, {11, 101}},
                       {{1, 11}}, ExportDoneText},
        TCollisionCase{"AbortStopsAfterTheObject", gcsRequest, {csAbort}, 1,
                       {{1, 1}, {2, 2}, {10, 10}}, {{1, 1}}, {}, ExportInterruptedText}),
    [](const ::testing::TestParamInfo<TCollisionCase>& I) { return std::string(I.param.Name); });

TEST_F(GrfExport, EmptiedDestinationLosesItsObjectsRecordsAndLinks) {
  Tree(Park, 1, 700001);
  Record("DATA", "PARK", 1, 101);
  auto c = Make();
  {
    TJivError e;
    Ref<IGrfFile> dest = c->GetDestFile(e);
    ASSERT_TRUE(dest) << e.ToString();
    Tree(dest, 50, 50);
    PointDef(dest, 3);
    Ref<TDocumentLinkFile> docs = TDocumentLinkFile::Open("eng", Scratch, "Cil_Doc", "", true, e);
    ASSERT_TRUE(docs);
    ASSERT_TRUE(docs->AddLink(TGrfIdt::Make(1, Trees, 0, 50), {"", 1}));
    docs->Close();
  }
  Record(Scratch, "Cil", 50, 5);
  c->SetClearDestFile(true);
  c->SetExportDocuments(true);
  Ref<TDocumentLinkFile> sourceDocs;
  {
    TJivError e;
    sourceDocs = TDocumentLinkFile::Open("eng", "DATA", "PARK_Doc", "", true, e);  // an empty link table
    ASSERT_TRUE(sourceDocs);
    sourceDocs->Close();
  }
  c->PerformProcessing();
  EXPECT_EQ(c->ResultText(), ExportDoneText);
  c = nullptr;
  Ref<IGrfFile> dest = OpenDest();
  std::map<std::int32_t, double> trees;
  for (const auto& [key, y] : Objects(dest)) trees[key.second] = y;
  EXPECT_EQ(trees, (std::map<std::int32_t, double>{{1, 700001}}));
  EXPECT_TRUE(dest->ObjectExists(TGrfIdt::Make(134, 0, 0, 3)));  // the destination's definitions stay
  EXPECT_EQ(Records(Scratch, "Cil"), (std::map<std::int32_t, std::int32_t>{{1, 101}}));
  TJivError e;
  Ref<TDocumentLinkFile> docs = TDocumentLinkFile::Open("eng", Scratch, "Cil_Doc", "", false, e);
  ASSERT_TRUE(docs);
  EXPECT_TRUE(docs->ReadLinks(TGrfIdt::Make(1, Trees, 0, 50)).empty());
  docs->Close();
}

TEST_F(GrfExport, RenumberedObjectTakesItsDocumentsAlong) {
  Tree(Park, 1, 700001);
  TJivError e;
  Ref<TDocumentLinkFile> docs = TDocumentLinkFile::Open("eng", "DATA", "PARK_Doc", "", true, e);
  ASSERT_TRUE(docs);
  {
    TDocumentSiteRec rec;
    rec.DocId = 2;
    rec.SourceName = rec.Caption = "foto.txt";
    rec.DocType = DocumentTypeOfFile("foto.txt");
    TMemoryStream data;
    data.Write("abc", 3);
    ASSERT_EQ(docs->DocSite()->WriteDoc(rec, data), lrOK);
  }
  ASSERT_TRUE(docs->AddLink(TGrfIdt::Make(1, Trees, 0, 1), {"", 2}));
  docs->Close();
  auto c = Make();
  {
    Ref<IGrfFile> dest = c->GetDestFile(e);
    ASSERT_TRUE(dest);
    Tree(dest, 1, 1);
    Tree(dest, 4, 4);
  }
  c->SetClearDestFile(false);
  c->SetGlobalCollision(gcsInsertAll);
  c->PerformProcessing();
  c = nullptr;
  Ref<TDocumentLinkFile> destDocs = TDocumentLinkFile::Open("eng", Scratch, "Cil_Doc", "", false, e);
  ASSERT_TRUE(destDocs);
  EXPECT_TRUE(destDocs->ReadLinks(TGrfIdt::Make(1, Trees, 0, 1)).empty());
  EXPECT_EQ(destDocs->ReadLinks(TGrfIdt::Make(1, Trees, 0, 5)).size(), 1u);
  destDocs->Close();
}

TEST_F(GrfExport, UsersFileOnlyForWhoMayOpenTheAdministration) {
  Tree(Park, 1, 700001);
  struct TCase {
    bool Allowed;
    bool Writes;
    bool Throws;
    int Written;
    std::size_t Warnings;
  };
  for (const TCase& k : {TCase{false, true, false, 0, 1}, TCase{true, true, false, 1, 0}, TCase{true, false, true, 1, 0}}) {
    auto c = Make();
    c->SetExportUserInfoFile(true);
    int written = 0;
    std::string name;
    c->SetUsersInfo({[&] { return k.Allowed; }, [&](const std::string& N) {
                       ++written;
                       name = N;
                       return k.Writes;
                     }});
    if (k.Throws) {
      EXPECT_THROW(c->PerformProcessing(), EMsg);
    } else {
      c->PerformProcessing();
      EXPECT_EQ(c->ResultText(), ExportDoneText);
    }
    EXPECT_EQ(written, k.Written) << k.Allowed;
    if (written) {
      EXPECT_EQ(name, Scratch + "/Cil.uif");
    }
    EXPECT_EQ(c->Warnings().size(), k.Warnings) << k.Allowed;
  }
}

TEST_F(GrfExport, ObjectThatFailsIsOneWarningLineAndTheRunGoesOn) {
  // A tree whose point definition is missing in the source: its line names the definition, and
  // the other trees go out all the same.
  Tree(Park, 1, 700001, 99);
  Tree(Park, 2, 700002);
  auto c = Make();
  c->PerformProcessing();
  EXPECT_EQ(c->ResultText(), ExportDoneText);
  ASSERT_EQ(c->Warnings().size(), 1u) << c->Warnings()[1];
  EXPECT_NE(c->Warnings()[0].find("<B>Objekt se nepodařilo přečíst!</B><BR>Objekt: <I>" +
                                  GrfIdtText(TGrfIdt::Make(134, 0, 0, 99)) + "</I><BR>Databáze: <I>DATA</I><BR>Soubor: <I>PARK</I>"),
            std::string::npos)
      << c->Warnings()[0];
  // Documents were asked for, but the source has no link table: no question, none made beside.
  EXPECT_TRUE(c->StopsAsked.empty());
  EXPECT_FALSE(TablesJIV()->TableExists("eng", Scratch, "Cil_DocX"));
  c = nullptr;
  EXPECT_EQ(Objects(OpenDest()).size(), 2u);
}

TEST_F(GrfExport, SettingsKeepTheFlagsButNeverThePasswordOrTheAnswer) {
  auto c = Make();
  c->SetExportInternalDB(false);
  c->SetExportDocuments(false);
  c->SetExportUserInfoFile(true);
  c->SetDestPassword("tajne");
  c->SetGlobalCollision(gcsSkipAll);
  c->SaveConfiguration(Cfg, "Forms\\TfrmExportToGrf");
  EXPECT_EQ(Cfg->ReadString("Forms\\TfrmExportToGrf\\Controller", "DestFileName", ""), Dest);
  EXPECT_EQ(Cfg->ReadString("Forms\\TfrmExportToGrf\\Controller", "DestPassword", "-"), "-");
  auto d = Make();
  d->LoadConfiguration(Cfg, "Forms\\TfrmExportToGrf");
  EXPECT_FALSE(d->ExportInternalDB());
  EXPECT_FALSE(d->ExportDocuments());
  EXPECT_TRUE(d->ExportUserInfoFile());
  EXPECT_EQ(d->GlobalCollision(), gcsRequest);
  EXPECT_EQ(d->DestPassword(), "");
  EXPECT_EQ(d->DestDatabaseName(), Scratch);
  EXPECT_EQ(d->DestTableName(), "Cil");
}

}  // namespace korvi::exportgrftest
