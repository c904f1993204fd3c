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
#include "exchange/tests/ExchangeTestKit.h"
#include "layers/grf/appinterface/tests/AppTestKit.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "objects/nonvisual/T_ObjPointDef.h"
#include "rtl/Stream.h"

namespace korvi::exportgrftest {

namespace fs = std::filesystem;
using exchangetest::ExchangeFixture;
using exchangetest::TLayerScript;

// The application of the tests, which keeps the renumbering it was told of.
class TExportApp : public apptest::TTestApp {
public:
  using TTestApp::TTestApp;
  std::vector<std::pair<std::int32_t, std::int32_t>> Changed;
  void ExportGrfChangedIdt(const TGrfIdt& OldIdt, const TGrfIdt& NewIdt) override {
    Changed.emplace_back(OldIdt.Number, NewIdt.Number);
  }
};

// The controller with the collision dialog and the stop question answered from scripts.
class TScriptedExport : public TExportGrfController {
public:
  using TExportGrfController::TExportGrfController;
  std::vector<TCollisionSolution> Answers;
  std::vector<std::string> Asked;
  bool Stop = false;

protected:
  TCollisionSolution AskCollision(const std::string& TableName, const std::string& Text) override {
    Asked.push_back(TableName + ": " + Text);
    if (Answers.empty()) return csSkip;
    const TCollisionSolution a = Answers.front();
    Answers.erase(Answers.begin());
    return a;
  }
  bool AskStop(const std::string& Text) override {
    StopsAsked.push_back(Text);
    return Stop;
  }

public:
  std::vector<std::string> StopsAsked;
};

constexpr std::uint16_t Trees = 5;   // points with records
constexpr std::uint16_t Hedges = 6;  // lines, no database

class GrfExport : public ExchangeFixture {
protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    SetSilentMode(true);
    F.Env->Layer->WorkDb = "DATA";
    App = MakeRef<TExportApp>(F.Env);
    App->RegisterLevelSections({{"ZEL", "Zeleň", "PARK"}});
    App->RegisterLevel(apptest::Level(Trees, "Zeleň\\Stromy"));
    App->RegisterLevel(apptest::Level(Hedges, "Zeleň\\Živé ploty"));
    TjivIndex idt;
    idt.Name = "Idt";
    idt.Definition = "Kind;Level;Specif;Number";
    idt.Primary = true;
    idt.Unique = true;
    App->RegisterDatabase(Trees, "_STR", TVersion(0x0102), 15,
                          {TjivField::Make("Kind", "", jivByte, 1, fmData, ""),
                           TjivField::Make("Level", "", jivWord16, 2, fmData, ""),
                           TjivField::Make("Specif", "", jivInt32, 4, fmData, ""),
                           TjivField::Make("Number", "", jivInt32, 4, fmData, ""),
                           TjivField::Make("Vyska", "", jivInt32, 4, fmData, "")},
                          {idt}, TWizardFields(5), "");
    TJivError e;
    Source = TGrfFile::Open("DATA", "PARK", "", true, e);
    ASSERT_TRUE(Source) << e.ToString();
    Dest = Scratch + "/Cil.nx3";
  }
  void TearDown() override {
    Source = nullptr;
    App = nullptr;
    ExchangeFixture::TearDown();
  }

  void Tree(Ref<IGrfFile> File, std::int32_t Number, double Y, std::int32_t Def = 0, const std::string& Link = "") {
    auto p = MakeRef<TObjPoint>();
    p->SetOrigin({Y, 1000000.0 + Number});
    p->SetIdt(TGrfIdt::Make(1, Trees, 0, Number));
    p->SetDefNumber(Def);
    p->SetDefLink(Link);
    ASSERT_TRUE(File->ObjectInsert(Ref<IMapObject>(p), false)) << Number;
  }
  void Hedge(std::int32_t Number) {
    auto l = MakeRef<TObjLine>();
    l->SetElements({{TMapCoordF{700000, 1000000}, TMapCoordF{700010, 1000010}}});
    l->SetIdt(TGrfIdt::Make(2, Hedges, 0, Number));
    ASSERT_TRUE(Source->ObjectInsert(Ref<IMapObject>(l), false)) << Number;
  }
  void PointDef(Ref<IGrfFile> File, std::int32_t Number) {
    auto d = MakeRef<tObjPointDef>();
    d->SetIdt(TGrfIdt::Make(134, 0, 0, Number));
    ASSERT_TRUE(File->ObjectWrite(Ref<IMapObject>(d), true)) << Number;
  }
  // The record of a tree in a file's "_STR" part: its height.
  void Record(const std::string& Db, const std::string& Table, std::int32_t Number, std::int32_t Vyska) {
    TJivError e;
    const TGrfAppDatabaseRec d = App->GetDatabaseRec(App->GetPrimaryDatabaseIndex(Trees));
    Ref<IDbFile> db = TDbFile::Open(Db, Table, Table + "_STR", "", d.FieldDef, d.IndexDef, d.WizardDef, d.Version,
                                    d.RecordSize, true, e);
    ASSERT_TRUE(db) << e.ToString();
    std::vector<std::uint8_t> r(15, 0);
    SetDbRecIdt(r.data(), TGrfIdt::Make(1, Trees, 0, Number));
    std::memcpy(r.data() + 11, &Vyska, 4);
    ASSERT_TRUE(db->Write(r.data()));
  }
  // The heights of a file's records by number.
  std::map<std::int32_t, std::int32_t> Records(const std::string& Db, const std::string& Table) {
    std::map<std::int32_t, std::int32_t> out;
    TJivError e;
    const TGrfAppDatabaseRec d = App->GetDatabaseRec(App->GetPrimaryDatabaseIndex(Trees));
    Ref<IDbFile> db = TDbFile::Open(Db, Table, Table + "_STR", "", d.FieldDef, d.IndexDef, d.WizardDef, d.Version,
                                    d.RecordSize, false, e);
    if (!db) return out;
    db->ReadRecords(pmNone, "", "", false, rdForward, [&](void* Rec) {
      std::int32_t v = 0;
      std::memcpy(&v, static_cast<const std::uint8_t*>(Rec) + 11, 4);
      out[DbRecIdt(Rec).Number] = v;
    });
    return out;
  }
  Ref<IGrfFile> OpenDest(const std::string& Table = "Cil") {
    TJivError e;
    return TGrfFile::Exists(Scratch, Table) ? TGrfFile::Open(Scratch, Table, "", false, e) : nullptr;
  }
  // The drawing objects of a file: number and the first coordinate, by kind and level.
  std::map<std::pair<std::uint16_t, std::int32_t>, double> Objects(const Ref<IGrfFile>& File) {
    std::map<std::pair<std::uint16_t, std::int32_t>, double> out;
    const TGrfReadProc proc = [&](const Ref<IGrfObject>& O) {
      out[{O->Level(), O->Idt().Number}] = O->Kind() == 1 ? O->Origin().Y : -1;
    };
    File->ReadObjects(pmNone, "", proc);
    return out;
  }
  Ref<TScriptedExport> Make() {
    auto c = MakeRef<TScriptedExport>("DATA", "PARK", "");
    c->SetLayer(Script.Layer());
    c->SetAppInterface(App);
    c->SetDestFileName(Dest);
    return c;
  }

  apptest::TAppFixture F;
  Ref<TExportApp> App;
  TLayerScript Script;
  Ref<IGrfFile> Source;
  std::string Dest;
};

TEST_F(GrfExport, ObjectsTravelWithLevelsRecordsDocumentsDefinitionsAndStyles) {
  // Levels and palette of the source.
  auto levels = MakeRef<TObjLevels>();
  levels->SetIdt(TGrfIdt::Make(128, 0, 0, 0));
  levels->SectionAdd("ZEL");
  levels->AddLevel(Trees, "Zeleň\\Stromy");
  levels->AddLevel(Hedges, "Zeleň\\Živé ploty");
  ASSERT_TRUE(Source->ObjectWrite(Ref<IMapObject>(levels), true));
  auto palette = MakeRef<TObjPalette>();
  palette->SetIdt(TGrfIdt::Make(130, 0, 0, 0));
  palette->LoadDefault16();
  ASSERT_TRUE(Source->ObjectWrite(Ref<IMapObject>(palette), true));
  // A linked definition file that is the destination's namesake in the source's database.
  auto links = MakeRef<tObjLinkTable>();
  links->SetIdt(TGrfIdt::Make(133, 0, 0, 0));
  links->LinkAdd("Cil", "", "", "Cil");
  links->LinkAdd("Znacky", "", "", "Znacky");
  ASSERT_TRUE(Source->ObjectWrite(Ref<IMapObject>(links), true));
  TJivError e;
  Ref<IGrfFile> linkedCil = TGrfFile::Open("DATA", "Cil", "", true, e);
  Ref<IGrfFile> linkedZnacky = TGrfFile::Open("DATA", "Znacky", "", true, e);
  ASSERT_TRUE(linkedCil && linkedZnacky);
  PointDef(Source, 7);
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
  Tree(Source, 1, 700001, 7);
  Tree(Source, 2, 700002, 9, "Cil");
  Tree(Source, 3, 700003, 11, "Znacky");
  {
    Ref<IGrfObject> t = Source->ObjectReadGrf(TGrfIdt::Make(1, Trees, 0, 3));
    t->SetStyle(1, "S1");
    ASSERT_TRUE(Source->ObjectReplace(Ref<IMapObject>(t), false));
  }
  Hedge(1);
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
  const Ref<INVLinkTable> destLinks = QueryInterface<INVLinkTable>(dest->ObjectRead(TGrfIdt::Make(133, 0, 0, 0)));
  ASSERT_TRUE(destLinks);
  EXPECT_TRUE(destLinks->LinkExists("Znacky"));
  // The linked definition whose table is the destination's name lies in the destination; the
  // other linked one in its own file beside it; the source's own one in the file named like the
  // source; the style's in "Styles" beside the destination with the style and its theme.
  EXPECT_TRUE(dest->ObjectExists(TGrfIdt::Make(134, 0, 0, 9)));
  EXPECT_FALSE(dest->ObjectExists(TGrfIdt::Make(134, 0, 0, 7)));
  Ref<IGrfFile> znacky = OpenDest("Znacky");
  ASSERT_TRUE(znacky);
  EXPECT_TRUE(znacky->ObjectExists(TGrfIdt::Make(134, 0, 0, 11)));
  EXPECT_TRUE(znacky->ObjectExists(TGrfIdt::Make(130, 0, 0, 0)));  // a new definition file gets the palette
  Ref<IGrfFile> park = OpenDest("PARK");
  ASSERT_TRUE(park);
  EXPECT_TRUE(park->ObjectExists(TGrfIdt::Make(134, 0, 0, 7)));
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
    Tree(Source, n, 700000 + n);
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
  Tree(Source, 1, 700001);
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
  Tree(Source, 1, 700001);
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
  Tree(Source, 1, 700001);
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
  Tree(Source, 1, 700001, 99);
  Tree(Source, 2, 700002);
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
