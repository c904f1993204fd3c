// The DGN import into a layer's graphic file on the engine: the controller's default links and
// settings, the pre-read of levels, quadrant and kinds, and the run: files of GDAL's ogr2ogr come in
// as ogrinfo reads them, the levels, the palette and the external dBase rows the elements are
// linked to go with the objects, and an emptied destination keeps only what the run brought.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "dbaccess/R_JIV.h"
#include "rtl/SysUtils.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "exchange/ImportDGNController.h"
#include "exchange/R_DbfSession.h"
#include "exchange/S_DgnLinkDbFile.h"
#include "exchange/dgn/DgnSetters.h"
#include "exchange/dgn/DgnWrite.h"
#include "exchange/dgn/tests/DgnTestKit.h"
#include "exchange/tests/ExchangeTestKit.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "objects/nonvisual/T_ObjPalette.h"

namespace korvi {
namespace {

using exchangetest::ExchangeFixture;

using dgntest::HaveTool;
using dgntest::RunCommand;

// The run with its closing box caught.
class TTestLayerImport : public TImportDGNController {
public:
  using TImportDGNController::TImportDGNController;
  std::vector<int> Counts;

protected:
  void ShowCount(int Count) override { Counts.push_back(Count); }
};

// The run with a stop or an error after the first object stored.
class TBreakingLayerImport : public TTestLayerImport {
public:
  using TTestLayerImport::TTestLayerImport;
  bool Fail = false;
  int Stored = 0;

protected:
  bool StoreObject(const Ref<IGrfObject>& Obj) override {
    if (Stored == 1 && Fail) throw EMsg("Cílový soubor je plný");
    const bool ok = TTestLayerImport::StoreObject(Obj);
    if (++Stored == 1 && !Fail) ProgressInterrupt();  // what a confirmed stop question does
    return ok;
  }
};

class DgnLayerImport : public ExchangeFixture {
protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    SetSilentMode(true);
  }
  Ref<TTestLayerImport> Make(const std::string& Dest, const std::string& Source) {
    auto c = MakeRef<TTestLayerImport>(ltGrf);
    c->SetDestDatabaseName("DATA");
    c->SetDestTableName(Dest);
    c->SetSourceFileName(Source);
    return c;
  }
  static std::vector<Ref<IGrfObject>> Objects(const Ref<IGrfFile>& F) {
    std::vector<Ref<IGrfObject>> r;
    const TGrfReadProc proc = [&](const Ref<IGrfObject>& O) { r.push_back(O); };
    F->ReadObjects(pmNone, "", proc);
    return r;
  }
  static Ref<IGrfFile> Dest(const std::string& Name) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", Name, "", true, e);
    EXPECT_TRUE(f) << e.ToString();
    return f;
  }
  // A file of our own: a line on each DGN level of Levels (named as given), at positive map
  // coordinates; with Link, each line's element carries a database linkage (entity 1, link i).
  void WriteLines(const std::string& Path, const std::vector<std::pair<std::uint8_t, std::string>>& Levels,
                  bool Link = false, const TPalette* Palette = nullptr) {
    tDgnWriter w(Path);
    std::uint16_t g = 1;
    for (const auto& [dgn, name] : Levels) w.LevelLinks.push_back({{g++, name}, 0, dgn, name});
    int next = 0;
    if (Link)
      w.GetDbLink = [&](const Ref<IGrfObject>&, tDbLinkParam& L) {
        L.EntNum = 1;
        L.MsLink = static_cast<std::uint32_t>(++next);
        return true;
      };
    std::string e;
    ASSERT_TRUE(w.WriteFileHdr(e)) << e;
    if (Palette) {
      ASSERT_TRUE(w.WritePalette(*Palette, 0xFF000000, e)) << e;
    }
    ASSERT_TRUE(w.WriteLevels(e)) << e;
    for (std::uint16_t i = 1; i < g; ++i) {
      auto l = MakeRef<TObjLine>();
      l->SetLevel(i);
      l->ElementAdd({{744000.0 + i, 1043000}, {744000.0 + i, 1043010}});
      ASSERT_TRUE(w.WriteObject(Ref<IGrfObject>(l.get()), TGrfDrawCfg{}, e)) << e;
    }
    ASSERT_TRUE(w.Close());
  }
};

TEST_F(DgnLayerImport, ANewControllerLinksTheSixtyThreeLevelsAndItsSettingsComeBack) {
  auto c = Make("Cil", "");
  ASSERT_EQ(c->LevelLinks().size(), 63u);
  for (std::uint16_t i = 1; i <= 63; ++i) {
    const TLevelLinkRec& l = c->LevelLinks()[i - 1];
    EXPECT_EQ(l.GrfLevel.Number, i);
    EXPECT_EQ(l.GrfLevel.Name, "Vrstva" + std::to_string(i));
    EXPECT_EQ(l.DGNLevelNumber, i);
    EXPECT_TRUE(c->SelectedLevels().test(i));
  }
  EXPECT_FALSE(c->SelectedLevels().test(0));
  EXPECT_EQ(c->ElementKinds(), DgnImportableKinds());
  EXPECT_EQ(c->ElementKinds().count(), 15u);
  EXPECT_TRUE(c->MimoUzemi());
  EXPECT_TRUE(c->ImportExternalDb());
  EXPECT_TRUE(c->StandardPalette());
  EXPECT_FALSE(c->ExternalDefFile());
  EXPECT_EQ(c->TextEncoding(), 0);

  // Saved with all 63 links, then loaded into a controller that holds two: only theirs are read.
  c->LevelLinks()[4].GrfLevel = {105, "Osy"};
  c->LevelLinks()[11].GrfLevel = {112, "Budovy"};
  c->LevelLinks()[20].GrfLevel = {121, "Jinde"};
  c->SetMimoUzemi(false);
  c->SetTextEncoding(4);
  c->SetStandardPalette(false);
  TByteSet sel;
  sel.set(5);
  sel.set(200);
  c->SetSelectedLevels(sel);
  tSetOfDgnKind kinds;
  kinds.set(3);
  kinds.set(17);
  c->SetElementKinds(kinds);
  c->SaveConfiguration(Cfg, "Forms\\TfrmImportFromDGN");
  auto d = Make("Cil", "");
  TLevelLinkRec a, b;
  a.GrfLevel = {5, "x"};
  a.DGNLevelNumber = 5;
  b.GrfLevel = {12, "y"};
  b.DGNLevelNumber = 12;
  d->SetLevelLinks({a, b});
  d->LoadConfiguration(Cfg, "Forms\\TfrmImportFromDGN");
  ASSERT_EQ(d->LevelLinks().size(), 2u);
  EXPECT_EQ(d->LevelLinks()[0].GrfLevel, (tGrfLevelRec{105, "Osy"}));
  EXPECT_EQ(d->LevelLinks()[1].GrfLevel, (tGrfLevelRec{112, "Budovy"}));
  EXPECT_FALSE(d->MimoUzemi());
  EXPECT_EQ(d->TextEncoding(), 4);
  EXPECT_FALSE(d->StandardPalette());
  EXPECT_EQ(d->SelectedLevels(), sel);
  EXPECT_EQ(d->ElementKinds(), kinds);
  EXPECT_EQ(d->SourceFileName(), "");
}

TEST_F(DgnLayerImport, ThePreReadTakesTheFilesLevelNamesAndKeepsLevelsSelectedBefore) {
  const std::string path = Scratch + "/osy.dgn";
  WriteLines(path, {{5, "OSY"}, {12, "BUDOVY"}});
  auto c = Make("Cil", path);
  TByteSet before;
  before.set(40);
  c->SetSelectedLevels(before);
  ASSERT_TRUE(c->ReadLevels());
  ASSERT_EQ(c->LevelLinks().size(), 2u);
  struct TExpect {
    std::uint16_t Dgn;
    const char* Name;
  };
  const TExpect expect[] = {{5, "OSY"}, {12, "BUDOVY"}};
  for (std::size_t i = 0; i < 2; ++i) {
    const TLevelLinkRec& l = c->LevelLinks()[i];
    EXPECT_EQ(l.DGNLevelNumber, expect[i].Dgn);
    EXPECT_EQ(l.DGNSrcLevelName, expect[i].Name);
    EXPECT_EQ(l.GrfLevel, (tGrfLevelRec{expect[i].Dgn, expect[i].Name}));
    EXPECT_TRUE(c->SelectedLevels().test(expect[i].Dgn));
  }
  EXPECT_TRUE(c->SelectedLevels().test(40)) << "levels selected before stay";
  EXPECT_EQ(c->CoordKind(), ckPositive);
  EXPECT_TRUE(c->Kinds().test(3) || c->Kinds().test(4));
  EXPECT_NEAR(c->Rect().P1.Y, 744001, 0.01);
  EXPECT_NEAR(c->Rect().P2.X, 1043010, 0.01);

  // A file that is not there is a reading error; the links stay.
  auto d = Make("Cil", Scratch + "/neni.dgn");
  EXPECT_FALSE(d->ReadLevels());
  EXPECT_EQ(d->LevelLinks().size(), 63u);
}

// ogr2ogr's file: no level names (the links stay), everything below zero (the third quadrant).
TEST_F(DgnLayerImport, FilesOfOgr2ogrComeInOnTheLinkedLevelsAsOgrinfoReadsThem) {
  if (!HaveTool("ogr2ogr") || !HaveTool("ogrinfo")) GTEST_SKIP() << "ogr2ogr or ogrinfo is missing";
  const std::string csv = Scratch + "/src.csv";
  {
    std::ofstream f(csv);
    f.precision(12);
    f << "id,Level,WKT,OGR_STYLE\n";
    f << "1,7,\"LINESTRING (-744000.25 -1043000.5,-744010 -1043020,-744030 -1043025.75)\",\n";
    f << "2,12,\"POLYGON ((-744100 -1043100,-744100 -1043150,-744150 -1043150,-744150 -1043100,-744100 -1043100))\",\n";
    f << "3,12,\"LINESTRING (";
    for (int i = 0; i < 150; ++i) f << (i ? "," : "") << -744200 - i << " " << -1043200 - (i % 7) * 0.25;
    f << ")\",\n";
    f << "4,7,\"POINT (-744800.5 -1043800.25)\",\"LABEL(t:\"\"Buk\"\",s:2g)\"\n";
    f << "5,30,\"LINESTRING (-744900 -1043900,-744910 -1043910)\",\n";
  }
  const std::string dgn = Scratch + "/gdal.dgn";
  int status = 0;
  const std::string made = RunCommand("ogr2ogr -f DGN -dsco UOR_PER_SUB_UNIT=10 -dsco SUB_UNITS_PER_MASTER_UNIT=100 "
                                      "-dsco ORIGIN=0,0,0 " + dgn + " " + csv, status);
  ASSERT_EQ(status, 0) << made;
  const std::string info = RunCommand("ogrinfo -ro -al " + dgn, status);
  ASSERT_EQ(status, 0) << info;
  // ogrinfo's features by level.
  std::map<int, int> ogrLevels;
  {
    const std::regex level(R"(^\s*Level \(Integer\) = (\d+))");
    std::istringstream in(info);
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
      if (std::regex_search(line, m, level)) ++ogrLevels[std::stoi(m[1])];
  }
  ASSERT_EQ(ogrLevels[7], 2) << info;
  ASSERT_EQ(ogrLevels[12], 2) << info;
  ASSERT_EQ(ogrLevels[30], 1) << info;

  Ref<IGrfFile> dest = Dest("Cil");
  auto c = Make("Cil", dgn);
  ASSERT_TRUE(c->ReadLevels());
  EXPECT_EQ(c->LevelLinks().size(), 63u) << "without level names the links stay";
  EXPECT_EQ(c->CoordKind(), ckNegative);
  // DGN 7 -> 70, 12 -> 71; level 30 keeps its default link, level 63's link is dropped: nothing
  // lies there. Level 30 is then unlinked: its line goes to level 1.
  TLevelLinks links;
  for (const TLevelLinkRec& l : c->LevelLinks()) {
    if (l.DGNLevelNumber == 30) continue;
    TLevelLinkRec k = l;
    if (l.DGNLevelNumber == 7) k.GrfLevel = {70, "Stromy"};
    if (l.DGNLevelNumber == 12) k.GrfLevel = {71, "Budovy"};
    links.push_back(k);
  }
  c->SetLevelLinks(links);
  c->SetImportExternalDb(false);
  c->PerformProcessing(pmNone);
  EXPECT_EQ(c->Counts, (std::vector<int>{5}));
  std::map<int, int> levels;
  Ref<IGrfObject> first;
  for (const Ref<IGrfObject>& o : Objects(dest)) {
    ++levels[o->Level()];
    if (o->Level() == 70 && o->Kind() == okLine) first = o;
  }
  EXPECT_EQ(levels, (std::map<int, int>{{1, 1}, {70, 2}, {71, 2}}));
  ASSERT_TRUE(first);
  auto* line = dynamic_cast<IGrfLine*>(first.get());
  ASSERT_TRUE(line);
  const auto pts = line->GetElement(0);
  ASSERT_EQ(pts.size(), 3u);
  // ogrinfo's X is the map's Y, the third quadrant turns the signs; within a millimetre.
  EXPECT_NEAR(pts[0].Y, 744000.25, 0.001);
  EXPECT_NEAR(pts[0].X, 1043000.5, 0.001);
  EXPECT_NEAR(pts[2].Y, 744030, 0.001);
  EXPECT_NEAR(pts[2].X, 1043025.75, 0.001);
  // The used levels are written with their names; the unlinked level 1 is not one of them.
  std::string log;
  Ref<INVLevels> lv = QueryInterface<INVLevels>(dest->ObjectRead(TGrfIdt::Make(128, 0, 0, 0), log));
  ASSERT_TRUE(lv);
  EXPECT_EQ(lv->GetLevelName(70), "Stromy");
  EXPECT_EQ(lv->GetLevelName(71), "Budovy");
  EXPECT_FALSE(lv->GetLevelExists(1));
  EXPECT_EQ(c->UsedGrfLevels().size(), 2u);
  // Every object has an identifier of its own, none numbered 0.
  std::set<std::string> idts;
  for (const Ref<IGrfObject>& o : Objects(dest)) {
    idts.insert(GrfIdtText(o->Idt()));
    EXPECT_NE(o->Number(), 0) << GrfIdtText(o->Idt());
  }
  EXPECT_EQ(idts.size(), 5u);
}

TEST_F(DgnLayerImport, ThePaletteIsTheFilesOrTheStandardOneAndLevelsAndKindsChoose) {
  TPalette own;
  for (int i = 0; i < 20; ++i) own.push_back({static_cast<TARGB>(0xFF000000u | (i * 0x0A0B0Cu)), ""});
  const std::string path = Scratch + "/barvy.dgn";
  WriteLines(path, {{3, "A"}, {8, "B"}}, false, &own);
  TPalette standard;
  SetStandardDgnPalette(standard);
  struct TCase {
    const char* Name;
    bool StandardPalette;
    std::vector<int> Selected;  // DGN levels
    bool LinesKind;             // element types 3 and 4 chosen
    int Objects;
  };
  const TCase cases[] = {
      {"the file's palette", false, {3, 8}, true, 2},
      {"the standard palette", true, {3, 8}, true, 2},
      {"one level", true, {8}, true, 1},
      {"no line kinds", true, {3, 8}, false, 0},
  };
  int n = 0;
  for (const TCase& k : cases) {
    const std::string table = "Cil" + std::to_string(++n);
    Ref<IGrfFile> dest = Dest(table);
    auto c = Make(table, path);
    ASSERT_TRUE(c->ReadLevels()) << k.Name;
    c->SetStandardPalette(k.StandardPalette);
    TByteSet sel;
    for (int s : k.Selected) sel.set(static_cast<std::size_t>(s));
    c->SetSelectedLevels(sel);
    if (!k.LinesKind) {
      tSetOfDgnKind kinds = c->ElementKinds();
      kinds.reset(3);
      kinds.reset(4);
      c->SetElementKinds(kinds);
    }
    c->PerformProcessing(pmNone);
    EXPECT_EQ(static_cast<int>(Objects(dest).size()), k.Objects) << k.Name;
    EXPECT_EQ(c->SavedPalette(), !k.StandardPalette) << k.Name;
    const TPalette stored = dest->GetPalette();
    ASSERT_FALSE(stored.empty()) << k.Name;
    const TPalette& want = k.StandardPalette ? standard : own;
    ASSERT_GE(stored.size(), 2u) << k.Name;
    // The file's table holds the background first, then the map colours.
    if (k.StandardPalette)
      EXPECT_EQ(stored[5].Color, want[5].Color) << k.Name;
    else
      EXPECT_NE(stored[5].Color, standard[5].Color) << k.Name;
  }
}

TEST_F(DgnLayerImport, AnErrorTakesTheWholeRunBackAndAStopKeepsWhatTheObjectsUse) {
  const std::string path = Scratch + "/dve.dgn";
  WriteLines(path, {{3, "A"}, {8, "B"}});
  for (const bool fail : {true, false}) {
    SCOPED_TRACE(fail ? "error" : "stop");
    const std::string table = fail ? "Chyba" : "Stop";
    Ref<IGrfFile> dest = Dest(table);
    // What the destination held before: a point the emptying removes unless the run is taken back.
    auto p = MakeRef<TObjPoint>();
    p->SetOrigin({744500, 1043500});
    p->SetIdt(TGrfIdt::Make(okPoint, 9, 0, 1));
    ASSERT_TRUE(dest->ObjectInsert(p, false));
    auto c = MakeRef<TBreakingLayerImport>(ltGrf);
    c->SetDestDatabaseName("DATA");
    c->SetDestTableName(table);
    c->SetSourceFileName(path);
    c->Fail = fail;
    ASSERT_TRUE(c->ReadLevels());
    c->SetClearDestFile(true);
    if (fail) {
      EXPECT_THROW(c->PerformProcessing(pmNone), std::exception);
      const auto objects = Objects(dest);
      ASSERT_EQ(objects.size(), 1u) << "neither the emptying nor the first object stays";
      EXPECT_EQ(objects[0]->Idt(), p->Idt());
    } else {
      c->PerformProcessing(pmNone);
      EXPECT_TRUE(c->Counts.empty()) << "an interrupted run shows no count";
      std::vector<Ref<IGrfObject>> drawn;
      for (const Ref<IGrfObject>& o : Objects(dest))
        if (o->Kind() < 128) drawn.push_back(o);
      ASSERT_EQ(drawn.size(), 1u) << "the first line only; the point was emptied";
      EXPECT_EQ(drawn[0]->Level(), 3);
      std::string log;
      Ref<INVLevels> levels = QueryInterface<INVLevels>(dest->ObjectRead(TGrfIdt::Make(128, 0, 0, 0), log));
      ASSERT_TRUE(levels) << "the levels the kept object uses are written";
      EXPECT_EQ(levels->GetLevelName(3), "A");
      EXPECT_FALSE(dest->GetPalette().empty());
    }
  }
}

// A catalogue and one linked table beside the design file, through the dBase back end.
void LayWriteDbf(const std::string& Folder, const std::vector<std::pair<std::uint32_t, std::string>>& Rows,
                 const std::string& CatalogName = "stromy") {
  const std::string session = DbfSessionName();
  ASSERT_FALSE(session.empty());
  const Ref<IjivManager> jiv = TablesJIV();
  const Ref<IjivSession> s = jiv->SessionOpen(session);
  ASSERT_TRUE(s);
  const std::string alias = "TESTDBF";
  if (s->DatabaseExists(alias)) s->DatabaseDelete(alias);
  ASSERT_TRUE(s->DatabaseCreate(alias, {TVariant(Folder)}));
  const Ref<IjivDatabase> db = s->DatabaseOpen(alias);
  ASSERT_TRUE(db);
  TjivTableInfo info;
  ASSERT_TRUE(db->TableCreate("MSCATLOG", "",
                              MakeJivFields({TjivField::Make("TABLENAME", "", jivAnsiString, 32, fmData, ""),
                                             TjivField::Make("ENTITYNUM", "", jivWord32, 0, fmData, "")}),
                              {}, info, true, ""));
  ASSERT_TRUE(db->TableCreate("STROMY", "",
                              MakeJivFields({TjivField::Make("MSLINK", "", jivWord32, 0, fmData, ""),
                                             TjivField::Make("DRUH", "", jivAnsiString, 20, fmData, "")}),
                              {}, info, true, ""));
  auto add = [&](const std::string& Table, const std::function<void(const Ref<IjivTable>&, void*)>& Fill) {
    const Ref<IjivTable> t = jiv->TableOpen(session, alias, Table, "");
    ASSERT_TRUE(t);
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(t->GetRecordSize()) + 8, 0);
    t->RecordNull(buf.data());
    Fill(t, buf.data());
    ASSERT_TRUE(t->RecordAdd(buf.data()));
    t->RecordNull(buf.data());
    t->Close();
  };
  add("MSCATLOG", [&](const Ref<IjivTable>& T, void* B) {
    T->SetValue(B, "TABLENAME", TjivValue(CatalogName));
    T->SetValue(B, "ENTITYNUM", TjivValue(static_cast<std::int64_t>(1)));
  });
  for (const auto& [link, druh] : Rows)
    add("STROMY", [&](const Ref<IjivTable>& T, void* B) {
      T->SetValue(B, "MSLINK", TjivValue(static_cast<std::int64_t>(link)));
      T->SetValue(B, "DRUH", TjivValue(druh));
    });
  s->DatabaseDelete(alias);
}

// The catalogue's table names are taken only as plain names of the design file's folder: a name
// with a path leads nowhere, not even to the table it would reach, and its objects come without
// rows. The run's alias of the folder is only forgotten: the dBase files stay.
TEST_F(DgnLayerImport, ACatalogueNameWithAPathLinksNothingAndTheDbaseFilesStay) {
  struct Case {
    const char* Catalog;
    bool Linked;
  };
  const Case cases[] = {{"stromy", true}, {"../dgn/stromy", false}, {"dgn\\stromy", false}, {"..", false}};
  int run = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Catalog);
    const std::string folder = Scratch + "/run" + std::to_string(++run) + "/dgn";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/stromy.dgn";
    WriteLines(path, {{3, "A"}}, true);
    LayWriteDbf(folder, {{1, "Lípa"}}, k.Catalog);
    const std::string name = "Cil" + std::to_string(run);
    Ref<IGrfFile> dest = Dest(name);
    auto c = Make(name, path);
    ASSERT_TRUE(c->ReadLevels());
    c->PerformProcessing(pmNone);
    ASSERT_EQ(c->CountEnt(), 1);
    const auto objects = Objects(dest);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->TableExtDbCount(), k.Linked ? 1 : 0);
    EXPECT_EQ(c->UsedLinks().size(), k.Linked ? 1u : 0u);
    EXPECT_EQ(TablesJIV()->TableExists("eng", "DATA", name + "_stromy"), k.Linked);
    std::set<std::string> files;
    for (const auto& f : std::filesystem::directory_iterator(folder)) files.insert(UpperCase(f.path().filename().string()));
    EXPECT_TRUE(files.count("MSCATLOG.DBF") && files.count("STROMY.DBF") && files.count("STROMY.DGN"));
  }
}

TEST_F(DgnLayerImport, LinkedDbaseRowsGoToTheLinkTableOfTheirObjects) {
  const std::string folder = Scratch + "/dgn";
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/stromy.dgn";
  WriteLines(path, {{3, "A"}, {8, "B"}}, true);
  LayWriteDbf(folder, {{1, "Lípa"}, {2, "Buk"}});
  Ref<IGrfFile> dest = Dest("Cil");
  for (int run = 0; run < 2; ++run) {
    auto c = Make("Cil", path);
    ASSERT_TRUE(c->ReadLevels());
    // The second run empties the destination and, once, the link table.
    c->SetClearDestFile(run == 1);
    c->PerformProcessing(pmNone);
    ASSERT_EQ(c->CountEnt(), 2) << run;
    ASSERT_EQ(c->UsedLinks().size(), 1u) << run;
    EXPECT_EQ(c->UsedLinks()[0].Name, "Cil_stromy");
    if (run == 0) {
      // A row of an object the second run does not bring: the emptying must take it away.
      const Ref<IjivTable> t = TablesJIV()->TableOpen("eng", "DATA", "Cil_stromy", "");
      ASSERT_TRUE(t);
      EXPECT_EQ(t->GetRecordCount(), 2);
      std::vector<std::uint8_t> buf(static_cast<std::size_t>(t->GetRecordSize()) + 8, 0);
      t->RecordNull(buf.data());
      t->SetValue(buf.data(), "Kind", TjivValue(static_cast<std::int64_t>(2)));
      t->SetValue(buf.data(), "Level", TjivValue(static_cast<std::int64_t>(99)));
      t->SetValue(buf.data(), "Number", TjivValue(static_cast<std::int64_t>(5)));
      t->SetValue(buf.data(), "DRUH", TjivValue(std::string("Stará")));
      ASSERT_TRUE(t->RecordAdd(buf.data()));
      t->RecordNull(buf.data());
      t->Close();
    }
  }
  const auto objects = Objects(dest);
  ASSERT_EQ(objects.size(), 2u);
  // The link table's rows, by their objects' identifiers.
  const Ref<IjivTable> link = TablesJIV()->TableOpen("eng", "DATA", "Cil_stromy", "");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->GetRecordCount(), 2) << "emptied once before the second run's rows";
  std::map<std::string, std::string> rows;
  {
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(link->GetRecordSize()) + 8, 0);
    link->First();
    while (link->RecordRead(buf.data(), true)) {
      auto v = [&](const char* F) { return link->GetTrueValue(buf.data(), F); };
      const TGrfIdt idt = TGrfIdt::Make(static_cast<std::uint8_t>(v("Kind").AsInteger()),
                                        static_cast<std::uint16_t>(v("Level").AsInteger()), v("Specif").AsInteger(),
                                        v("Number").AsInteger());
      rows[GrfIdtText(idt)] = Trim(v("DRUH").AsString());
      EXPECT_EQ(v("MSLINK").AsInteger(), rows[GrfIdtText(idt)] == "Lípa" ? 1 : 2);
      link->RecordNull(buf.data());
      if (!link->Next()) break;
    }
  }
  std::set<std::string> kinds;
  for (const Ref<IGrfObject>& o : objects) {
    ASSERT_EQ(o->TableExtDbCount(), 1);
    EXPECT_EQ(o->GetTableExtDbLink(0), "Cil_stromy");
    ASSERT_TRUE(rows.count(GrfIdtText(o->Idt()))) << GrfIdtText(o->Idt());
    kinds.insert(rows[GrfIdtText(o->Idt())]);
  }
  EXPECT_EQ(kinds, (std::set<std::string>{"Lípa", "Buk"}));
  std::string log;
  Ref<INVLinkTable> table = QueryInterface<INVLinkTable>(dest->ObjectRead(TGrfIdt::Make(137, 0, 0, 0), log));
  ASSERT_TRUE(table);
  EXPECT_TRUE(table->LinkExists("Cil_stromy"));
  EXPECT_EQ(table->LinkTableName("Cil_stromy"), "Cil_stromy");
}

}  // namespace
}  // namespace korvi
