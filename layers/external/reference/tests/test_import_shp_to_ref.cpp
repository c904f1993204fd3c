// The shapefile import into a reference file on the embedded engine, from shapefiles that GDAL's
// ogr2ogr writes in every shape type (Latin-2 attribute texts, an accented field name, a null
// shape among the records), checked against what ogrinfo reads from the same files: the objects,
// their extents and the attribute rows beside the reference file. Skipped without GDAL's tools.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "config/T_MapCfgStorage.h"
#include "dbaccess/JIV_DBF.h"
#include "layers/external/reference/T_ImportShpToRefController.h"
#include "layers/external/reference/tests/RefTestKit.h"
#include "mapview/T_MapCanvas.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/T_ObjLinkTable.h"

namespace korvi::refshptest {

namespace fs = std::filesystem;

std::string RunTool(const std::string& Cmd) {
  std::string out;
  if (FILE* p = ::popen((Cmd + " 2>&1").c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

bool HaveGdal() {
  return std::system("command -v ogrinfo >/dev/null 2>&1 && command -v ogr2ogr >/dev/null 2>&1") == 0;
}

// The values after "  Name (" ... " = " in ogrinfo's feature listing, one per feature that has it.
std::vector<std::string> Values(const std::string& Out, const std::string& Name) {
  std::vector<std::string> r;
  std::istringstream in(Out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("  " + Name + " (", 0) != 0) continue;
    const auto eq = line.find(" = ");
    r.push_back(eq == std::string::npos ? std::string() : line.substr(eq + 3));
  }
  return r;
}

struct TBox {
  double MinX = 1e300, MinY = 1e300, MaxX = -1e300, MaxY = -1e300;
  void Add(double X, double Y) {
    MinX = std::min(MinX, X);
    MinY = std::min(MinY, Y);
    MaxX = std::max(MaxX, X);
    MaxY = std::max(MaxY, Y);
  }
};

// The extent of an object in the shapefile's own axes (the grid's east-north form: file X is
// minus the map's Y, file Y minus the map's X).
TBox FileBox(const Ref<IGrfObject>& Obj) {
  TBox b;
  auto add = [&](const TMapCoordF& C) { b.Add(-C.Y, -C.X); };
  if (const Ref<IGrfLine> l = QueryInterface<IGrfLine>(Obj)) {
    for (int e = 0; e < l->ElementCount(); ++e)
      for (const TMapCoordF& c : l->GetElementCoords(e)) add(c);
  } else if (const Ref<IGrfArea> a = QueryInterface<IGrfArea>(Obj)) {
    for (int e = 0; e < a->ElementCount(); ++e)
      for (const TMapCoordF& c : a->GetElementCoords(e)) add(c);
  } else {
    add(Obj->Origin());
  }
  return b;
}

class ImportShpToRef : public reftest::RefFixture {
protected:
  void SetUp() override {
    if (!HaveGdal()) GTEST_SKIP() << "GDAL's tools are not installed";
    RefFixture::SetUp();
    RegisterJivDBF();
    Dir = fs::temp_directory_path() / ("korvi_refshp_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override {
    if (!Dir.empty()) fs::remove_all(Dir);
    if (Mgr) RefFixture::TearDown();
  }

  // A shapefile Name.shp written by ogr2ogr from GeoJSON features (geometry texts, "null" for a
  // null shape), each with an accented text field and a count, in ISO-8859-2.
  std::string MakeShp(const std::string& Name, const std::vector<std::string>& Geometries,
                      const std::vector<std::string>& Texts, const std::string& Options = "") {
    std::ofstream j(Dir / (Name + ".geojson"));
    j << "{\"type\":\"FeatureCollection\",\"features\":[";
    for (std::size_t i = 0; i < Geometries.size(); ++i)
      j << (i ? "," : "") << "{\"type\":\"Feature\",\"properties\":{\"Název\":\"" << Texts[i] << "\",\"počet\":" << i * 10
        << "},\"geometry\":" << Geometries[i] << "}";
    j << "]}";
    j.close();
    const std::string shp = (Dir / (Name + ".shp")).string();
    const std::string out = RunTool("ogr2ogr -f \"ESRI Shapefile\" " + shp + " " + (Dir / (Name + ".geojson")).string() +
                                    " -lco ENCODING=ISO-8859-2 " + Options);
    EXPECT_TRUE(fs::exists(shp)) << out;
    return shp;
  }

  Ref<TImportShpToRefController> NewController(const std::string& Shp, const std::string& Dest) {
    auto c = MakeRef<TImportShpToRefController>();
    c->SetSourceFileName(Shp);
    c->SetDestTableName(Dest);
    c->SetCopyObjDef(false);
    c->SetImportDb(true);
    return c;
  }

  std::vector<Ref<IGrfObject>> Objects(const std::string& Table) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", Table, "", false, e);
    std::vector<Ref<IGrfObject>> r;
    if (!f) return r;
    f->ReadObjects(pmNone, "", TGrfReadProc([&](const Ref<IGrfObject>& O) {
                     if (O && O->Kind() >= 1 && O->Kind() <= 9) r.push_back(O);
                   }));
    std::sort(r.begin(), r.end(), [](const Ref<IGrfObject>& A, const Ref<IGrfObject>& B) {
      return std::make_pair(A->Kind(), A->Number()) < std::make_pair(B->Kind(), B->Number());
    });
    return r;
  }

  // The rows of the attribute table beside a reference file: its fields by name, per row.
  std::vector<std::map<std::string, std::string>> Rows(const std::string& Table) {
    std::vector<std::map<std::string, std::string>> r;
    Ref<IjivTable> t = Mgr->TableOpen("eng", "DATA", Table, "");
    if (!t) return r;
    const TjivFields fields = t->GetFields();
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
    t->First();
    if (t->GetRecordCount() > 0) do {
        if (!t->RecordRead(rec.data(), true)) break;
        std::map<std::string, std::string> row;
        for (int i = 0; i < static_cast<int>(fields.size()); ++i) row[fields[i].Name] = t->GetValueAsString(rec.data(), i);
        t->RecordNull(rec.data());
        r.push_back(row);
      } while (t->Next());
    t->Close();
    return r;
  }

  fs::path Dir;
};

TEST_F(ImportShpToRef, EveryShapeTypeAgreesWithOgrinfo) {
  const std::vector<std::string> texts{"Lípa srdčitá", "Žádný tvar", "Jírovec maďal - řada Ř", "Šeřík obecný"};
  const std::string P1 = "[-743000.5,-1043000.25]", P2 = "[-743100,-1043050]", P3 = "[-743050,-1042900]";
  const std::string Ring = "[[-743000,-1043000],[-742900,-1043000],[-742900,-1042900],[-743000,-1042900],[-743000,-1043000]]";
  const std::string Hole = "[[-742980,-1042980],[-742980,-1042960],[-742960,-1042960],[-742960,-1042980],[-742980,-1042980]]";
  const std::string Ring2 = "[[-743300,-1043300],[-743200,-1043300],[-743200,-1043200],[-743300,-1043300]]";
  struct Case {
    const char* Name;
    std::vector<std::string> Geometries;  // the second is the null shape
    const char* Options;
    const char* OgrType;  // the layer's geometry as ogrinfo names it
    std::vector<TGrfKind> Kinds;  // of each feature's object (the null shape's none)
  };
  const std::string pt = "{\"type\":\"Point\",\"coordinates\":";
  const std::string mpt = "{\"type\":\"MultiPoint\",\"coordinates\":";
  const std::string ln = "{\"type\":\"LineString\",\"coordinates\":";
  const std::string mln = "{\"type\":\"MultiLineString\",\"coordinates\":";
  const std::string pg = "{\"type\":\"Polygon\",\"coordinates\":";
  const std::string mpg = "{\"type\":\"MultiPolygon\",\"coordinates\":";
  const std::vector<std::string> points{pt + P1 + "}", "null", pt + P2 + "}", pt + P3 + "}"};
  const std::vector<std::string> lines{ln + "[" + P1 + "," + P2 + "]}", "null", mln + "[[" + P1 + "," + P3 + "],[" + P2 + "," + P3 + "]]}",
                                       ln + "[" + P2 + "," + P3 + "," + P1 + "]}"};
  const std::vector<std::string> areas{pg + "[" + Ring + "," + Hole + "]}", "null", mpg + "[[" + Ring2 + "],[" + Ring + "]]}",
                                       pg + "[" + Ring2 + "]}"};
  const std::vector<std::string> multipoints{mpt + "[" + P1 + "," + P2 + "]}", "null", mpt + "[" + P3 + "]}",
                                             mpt + "[" + P1 + "," + P2 + "," + P3 + "]}"};
  const std::vector<Case> cases{
      {"body", points, "", "Point", {1, 0, 1, 1}},
      {"bodyz", points, "-dim XYZ", "3D Point", {1, 0, 1, 1}},
      {"bodym", points, "-dim XYM", "Measured Point", {1, 0, 1, 1}},
      {"linie", lines, "-nlt MULTILINESTRING", "Line String", {2, 0, 2, 2}},
      {"liniez", lines, "-nlt MULTILINESTRING -dim XYZ", "3D Line String", {2, 0, 2, 2}},
      {"liniem", lines, "-nlt MULTILINESTRING -dim XYM", "Measured Line String", {2, 0, 2, 2}},
      {"plochy", areas, "-nlt MULTIPOLYGON", "Polygon", {3, 0, 3, 3}},
      {"plochyz", areas, "-nlt MULTIPOLYGON -dim XYZ", "3D Polygon", {3, 0, 3, 3}},
      {"plochym", areas, "-nlt MULTIPOLYGON -dim XYM", "Measured Polygon", {3, 0, 3, 3}},
      // A multi-point is a line through its points; one of a single point is that point.
      {"multibody", multipoints, "", "Multi Point", {2, 0, 1, 2}},
      {"multibodyz", multipoints, "-dim XYZ", "3D Multi Point", {2, 0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string shp = MakeShp(c.Name, c.Geometries, texts, c.Options);
    const std::string info = RunTool("ogrinfo -ro -al " + shp);
    ASSERT_NE(info.find("Geometry: " + std::string(c.OgrType)), std::string::npos) << info;
    ASSERT_NE(info.find("Feature Count: 4"), std::string::npos) << info;
    // The features' texts as ogrinfo reads them (through the ".cpg" file).
    const std::vector<std::string> names = Values(info, "Název");
    ASSERT_EQ(names.size(), 4u) << info;

    const std::string dest = std::string("Ref") + c.Name;
    Ref<TImportShpToRefController> ctl = NewController(shp, dest);
    ctl->PerformProcessing(pmNone);
    EXPECT_EQ(ctl->ResultText(), "Import úspěšně dokončen.<br>Naimportováno 3 objektů");
    EXPECT_EQ(ctl->DestCount(), 3);

    // Each feature with a geometry, as ogrinfo reads it: its extent.
    const std::string ext = RunTool("ogrinfo -ro -q " + shp + " -dialect SQLite -sql \"SELECT ST_MinX(geometry) AS x1, "
                                    "ST_MinY(geometry) AS y1, ST_MaxX(geometry) AS x2, ST_MaxY(geometry) AS y2 FROM \\\"" +
                                    c.Name + "\\\" WHERE geometry IS NOT NULL\"");
    const std::vector<std::string> x1 = Values(ext, "x1"), y1 = Values(ext, "y1"), x2 = Values(ext, "x2"), y2 = Values(ext, "y2");
    ASSERT_EQ(x1.size(), 3u) << ext;
    const std::vector<std::string> counts = Values(info, "počet");
    ASSERT_EQ(counts.size(), 4u);
    std::vector<std::size_t> shapedIndex;  // the features with a geometry, in file order
    for (std::size_t i = 0; i < c.Geometries.size(); ++i)
      if (c.Geometries[i] != "null") shapedIndex.push_back(i);

    // The rows beside the file: one per object, the null shape's row left out with its shape.
    const auto rows = Rows(dest + "_Dat");
    ASSERT_EQ(rows.size(), 3u);
    std::map<std::pair<int, int>, std::map<std::string, std::string>> rowOf;
    for (const auto& r : rows) rowOf[{std::stoi(r.at("Kind")), std::stoi(r.at("Number"))}] = r;

    const std::vector<Ref<IGrfObject>> objs = Objects(dest);
    ASSERT_EQ(objs.size(), 3u);
    std::map<int, int> perKind;
    for (const Ref<IGrfObject>& o : objs) {
      SCOPED_TRACE(GrfIdtText(o->Idt()));
      EXPECT_EQ(o->Level(), 1);
      EXPECT_EQ(o->Specif(), 0);
      // Numbered from 1 on each kind, in file order.
      EXPECT_EQ(o->Number(), ++perKind[o->Kind()]);
      ASSERT_EQ(o->TableExtDbCount(), 1);
      EXPECT_EQ(o->GetTableExtDbLink(0), dest + "_Dat");
      const auto r = rowOf.find({o->Kind(), o->Number()});
      ASSERT_NE(r, rowOf.end());
      // The row's count names the feature (the n-th has n * 10).
      const std::size_t feature = static_cast<std::size_t>(std::stoi(r->second.at("pocet")) / 10);
      ASSERT_LT(feature, 4u);
      EXPECT_EQ(r->second.at("pocet"), counts[feature]);
      EXPECT_EQ(r->second.at("Nazev"), names[feature]);
      EXPECT_EQ(r->second.at("Level"), "1");
      EXPECT_EQ(o->Kind(), c.Kinds[feature]);
      const std::size_t shaped = static_cast<std::size_t>(
          std::find(shapedIndex.begin(), shapedIndex.end(), feature) - shapedIndex.begin());
      ASSERT_LT(shaped, 3u) << "the null shape gave an object";
      const TBox b = FileBox(o);
      EXPECT_NEAR(b.MinX, std::stod(x1[shaped]), 1e-3);
      EXPECT_NEAR(b.MinY, std::stod(y1[shaped]), 1e-3);
      EXPECT_NEAR(b.MaxX, std::stod(x2[shaped]), 1e-3);
      EXPECT_NEAR(b.MaxY, std::stod(y2[shaped]), 1e-3);
    }
  }
}

TEST_F(ImportShpToRef, RepeatedImportAddsAfterExistingAndKeepsOneLink) {
  const std::string shp = MakeShp("body", {"{\"type\":\"Point\",\"coordinates\":[-743000,-1043000]}",
                                           "{\"type\":\"Point\",\"coordinates\":[-743010,-1043010]}"},
                                  {"První", "Druhý"});
  // The destination has level 1 under another name already.
  NewRefFile("Podklad", {{1, "Stará"}, {5, "Jiná"}});
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    Ref<TImportShpToRefController> c = NewController(shp, "Podklad");
    c->PerformProcessing(pmNone);
    EXPECT_EQ(c->DestCount(), 2);
  }
  const std::vector<Ref<IGrfObject>> objs = Objects("Podklad");
  ASSERT_EQ(objs.size(), 4u);
  for (std::size_t i = 0; i < objs.size(); ++i) EXPECT_EQ(objs[i]->Number(), static_cast<std::int32_t>(i + 1));
  TJivError e;
  Ref<IGrfFile> f = TGrfFile::Open("DATA", "Podklad", "", false, e);
  ASSERT_TRUE(f);
  Ref<INVLevels> levels = QueryInterface<INVLevels>(f->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
  ASSERT_TRUE(levels);
  EXPECT_EQ(levels->GetLevelName(1), "Shp1");
  EXPECT_EQ(levels->GetLevelName(5), "Jiná");
  Ref<INVLinkTable> links = QueryInterface<INVLinkTable>(f->ObjectRead(TGrfIdt::Make(137, 0, 0, 0)));
  ASSERT_TRUE(links);
  ASSERT_EQ(links->LinkCount(), 1);
  EXPECT_EQ(links->GetLinkName(0), "Podklad_Dat");
  EXPECT_EQ(links->GetLinkTableName(0), "Podklad_Dat");
  EXPECT_TRUE(f->ObjectExists(TGrfIdt::Make(130, 0, 0, 0)));
  // Both runs' rows, each keyed by its object.
  const auto rows = Rows("Podklad_Dat");
  ASSERT_EQ(rows.size(), 4u);
  std::map<std::string, std::string> names;
  for (const auto& r : rows) names[r.at("Number")] = r.at("Nazev");
  EXPECT_EQ(names, (std::map<std::string, std::string>{{"1", "První"}, {"2", "Druhý"}, {"3", "První"}, {"4", "Druhý"}}));

  // Emptied first, the file numbers from 1 again; the attribute table keeps its rows.
  Ref<TImportShpToRefController> c = NewController(shp, "Podklad");
  c->SetClearDestFile(true);
  c->PerformProcessing(pmNone);
  EXPECT_EQ(c->DestCount(), 2);
  const std::vector<Ref<IGrfObject>> left = Objects("Podklad");
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0]->Number(), 1);
  EXPECT_EQ(left[1]->Number(), 2);
  EXPECT_EQ(Rows("Podklad_Dat").size(), 4u);
}

// A run longer than one of its transactions writes every object and row and leaves none open.
TEST_F(ImportShpToRef, ALongRunWritesEveryObjectAndRowAndLeavesNoTransactionOpen) {
  constexpr int Count = 2345;
  std::vector<std::string> geometries, texts;
  for (int i = 0; i < Count; ++i) {
    geometries.push_back("{\"type\":\"Point\",\"coordinates\":[" + std::to_string(-743000 - i) + ",-1043000]}");
    texts.push_back("Bod " + std::to_string(i));
  }
  const std::string shp = MakeShp("mnoho", geometries, texts);
  Ref<IjivDatabase> db = Mgr->SessionOpen("eng")->DatabaseOpen("DATA");
  ASSERT_TRUE(db);
  {
    Ref<TImportShpToRefController> c = NewController(shp, "Mnoho");
    // Transactions of 1 000 objects: the run spans three of them, the last one partial.
    c->SetChunkSize(1000);
    c->PerformProcessing(pmNone);
    EXPECT_EQ(c->DestCount(), Count);
  }
  EXPECT_FALSE(db->TransactionInProgress());
  EXPECT_EQ(Objects("Mnoho").size(), static_cast<std::size_t>(Count));
  const auto rows = Rows("Mnoho_Dat");
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(Count));
  EXPECT_EQ(rows.back().at("Nazev"), "Bod " + std::to_string(Count - 1));

}

TEST_F(ImportShpToRef, WithoutTableAndWithDefinitionLinks) {
  const std::string shp = MakeShp("linie", {"{\"type\":\"LineString\",\"coordinates\":[[-743000,-1043000],[-743100,-1043100]]}"},
                                  {"Úsek"});
  Ref<TImportShpToRefController> c = NewController(shp, "Bez");
  c->SetImportDb(false);
  c->SetGrfLevel({7, "Cesty"});
  c->ObjLinkTable()->LinkAdd("Def", "", "", "Definice");
  c->PerformProcessing(pmNone);
  EXPECT_EQ(c->DestCount(), 1);
  const std::vector<Ref<IGrfObject>> objs = Objects("Bez");
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_EQ(objs[0]->Level(), 7);
  EXPECT_EQ(objs[0]->TableExtDbCount(), 0);
  EXPECT_FALSE(Mgr->TableExists("eng", "DATA", "Bez_Dat"));
  TJivError e;
  Ref<IGrfFile> f = TGrfFile::Open("DATA", "Bez", "", false, e);
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->ObjectExists(TGrfIdt::Make(137, 0, 0, 0)));
  // The definition files the templates use are linked from the reference file, in its database.
  Ref<INVLinkTable> defs = QueryInterface<INVLinkTable>(f->ObjectRead(TGrfIdt::Make(133, 0, 0, 0)));
  ASSERT_TRUE(defs);
  ASSERT_EQ(defs->LinkCount(), 1);
  EXPECT_EQ(defs->GetLinkName(0), "Def");
  EXPECT_EQ(defs->GetLinkTableName(0), "Definice");
  EXPECT_EQ(defs->GetLinkDatabaseName(0), "DATA");
}

TEST_F(ImportShpToRef, EndTellsTheLayer) {
  const std::string shp = MakeShp("body", {"{\"type\":\"Point\",\"coordinates\":[-743000,-1043000]}"}, {"Bod"});
  struct Case {
    bool Attached;
    std::vector<std::string> Calls;  // in silent mode the attach question answers no
  };
  for (const Case& k : {Case{true, {"exists Podklad", "update Podklad"}}, Case{false, {"exists Podklad"}}}) {
    std::vector<std::string> calls;
    Ref<TImportShpToRefController> c = NewController(shp, "Podklad");
    TShpRefLayerSite site;
    site.FileExists = [&](const std::string& T) {
      calls.push_back("exists " + T);
      return k.Attached;
    };
    site.FileUpdate = [&](const std::string& T) { calls.push_back("update " + T); };
    site.FileAdd = [&](const std::string& T, const std::string&) { calls.push_back("add " + T); };
    c->SetLayerSite(site);
    c->PerformProcessing(pmNone);
    EXPECT_EQ(calls, k.Calls);
  }
}

TEST_F(ImportShpToRef, SettingsRoundTrip) {
  Ref<IMapCfgStorage> store = MakeRef<TMemCfgStorage>();
  {
    auto c = MakeRef<TImportShpToRefController>();
    c->SetSourceFileName("/data/stromy.shp");
    c->SetGrfLevel({12, "Stromy"});
    c->SetImportDb(false);
    c->SetCopyObjDef(false);
    c->SetCoordType(ctWGS);
    c->SetDestTableName("Stromy");
    c->SetDestPassword("tajne");
    c->SetClearDestFile(true);
    c->ObjLinkTable()->LinkAdd("Body", "DB", "", "BodyDef");
    c->SaveConfiguration(store, "Forms\\TfrmImportShpToRef");
  }
  auto c = MakeRef<TImportShpToRefController>();
  // Unset values read as their defaults.
  EXPECT_EQ(c->GrfLevel(), (tGrfLevelRec{1, "Shp1"}));
  c->LoadConfiguration(store, "Forms\\TfrmImportShpToRef");
  EXPECT_EQ(c->SourceFileName(), "/data/stromy.shp");
  EXPECT_EQ(c->GrfLevel(), (tGrfLevelRec{12, "Stromy"}));
  EXPECT_FALSE(c->ImportDb());
  EXPECT_FALSE(c->CopyObjDef());
  EXPECT_EQ(c->CoordType(), ctWGS);
  EXPECT_EQ(c->DestTableName(), "Stromy");
  EXPECT_TRUE(c->ClearDestFile());
  // The password is never stored.
  EXPECT_EQ(c->DestPassword(), "");
  ASSERT_EQ(c->ObjLinkTable()->LinkCount(), 1);
  EXPECT_EQ(c->ObjLinkTable()->GetLinkName(0), "Body");
  EXPECT_EQ(c->ObjLinkTable()->GetLinkTableName(0), "BodyDef");
}

// A window's canvas that counts the lines drawn on it.
class TLineCountCanvas : public TMapCanvas {
public:
  TLineCountCanvas(const TMapCoordF& Centre, double Scale) : TMapCanvas(1920, 1080) {
    FPr->SetProjection(96, Centre, Scale, 0);
  }
  using TMapCanvas::DrawLine;
  void DrawLine(const TDynCoordFArray& Line) override { Lines += Line.empty() ? 0 : 1; }
  void DrawPolygon(const TDynCoordFArray&) override {}
  using TMapCanvas::FillPolygons;
  void FillPolygons(const TLines&) override {}
  void DrawString(const TMapCoordF&, float, float, float, const std::string&) override {}
  using TMapCanvas::DrawImage;
  void DrawImage(const Ref<IPicture>&, const TMapCoordF&, const TMapCoordF&, const TMapCoordF&, TARGB, float, float,
                 float, std::uint8_t) override {}
  void DrawImage(const Ref<IPicture>&, const TMapCoordF&) override {}
  void DrawPoint(const TMapCoordF&, TARGB, TPointType, TPointSize, int, int) override {}
  int Lines = 0;
};

// The program repaints the map while the run's boxes stand over it: the layer reads the file
// before the run has let go of it. The new objects must still be drawn at once after the run,
// both for a file attached at the end of its first run and for an attached file imported into
// again, whose new objects lie beyond what it held before.
TEST_F(ImportShpToRef, TheImportedObjectsDrawAtOnceAfterTheRun) {
  auto line = [](int Y, int X) {
    return "{\"type\":\"LineString\",\"coordinates\":[[" + std::to_string(-Y) + "," + std::to_string(-X) + "],[" +
           std::to_string(-Y - 50) + "," + std::to_string(-X - 50) + "]]}";
  };
  const std::string first = MakeShp("linie", {line(700000, 1000000), line(700010, 1000000)}, {"Jedna", "Dvě"});
  const std::string second = MakeShp("dalsi", {line(700200, 1000100), line(700210, 1000100)}, {"Tři", "Čtyři"});
  auto drawn = [&](TLayerRef& Layer) {
    auto c = MakeRef<TLineCountCanvas>(TMapCoordF{700100, 1000075}, 1000);
    EXPECT_EQ(Layer.Draw(twPaint, 0, c), lrOK) << ::testing::PrintToString(Paint->Report);
    return c->Lines;
  };

  // A new file, attached at the end of its run with the map repainted at once.
  {
    Ref<TLayerRef> layer = TLayerRef::CreateWithCfg();
    layer->Activate();
    Ref<TImportShpToRefController> c = NewController(first, "Linie");
    // The wizard's destination page opens (and so makes) the destination before the run.
    ASSERT_TRUE(c->DestFile());
    TShpRefLayerSite site;
    site.FileExists = [&](const std::string& T) {
      EXPECT_TRUE(layer->FileAdd(true, T, ""));
      drawn(*layer);
      return true;
    };
    site.FileUpdate = [](const std::string&) {};
    c->SetLayerSite(site);
    c->PerformProcessing(pmNone);
    ASSERT_EQ(c->DestCount(), 2);
    EXPECT_EQ(drawn(*layer), 2);
    layer->Deactivate();
  }
  // The same file, attached and drawn, imported into again: the layer is told to update it.
  {
    Ref<TLayerRef> layer = TLayerRef::CreateWithCfg();
    layer->Activate();
    ASSERT_TRUE(layer->FileAdd(true, "Linie", ""));
    ASSERT_EQ(drawn(*layer), 2);
    Ref<TImportShpToRefController> c = NewController(second, "Linie");
    c->SetClearDestFile(false);
    TShpRefLayerSite site;
    site.FileExists = [&](const std::string& T) {
      drawn(*layer);
      return layer->FileExists(T);
    };
    site.FileUpdate = [&](const std::string& T) { layer->FileUpdate(T); };
    c->SetLayerSite(site);
    c->PerformProcessing(pmNone);
    ASSERT_EQ(c->DestCount(), 2);
    EXPECT_EQ(drawn(*layer), 4);
    layer->Deactivate();
  }
}


// The templates' display attributes reach every object of their kind, as the templates were when
// the run started: a template changed for the next run gives that run's objects its new values.
TEST_F(ImportShpToRef, EveryObjectTakesItsKindsTemplateAttributesOfItsRun) {
  const std::string areas = MakeShp(
      "plochy",
      {"{\"type\":\"Polygon\",\"coordinates\":[[[-743000,-1043000],[-743010,-1043000],[-743010,-1043010],[-743000,-1043000]]]}",
       "{\"type\":\"Polygon\",\"coordinates\":[[[-743100,-1043100],[-743110,-1043100],[-743110,-1043110],[-743100,-1043100]]]}"},
      {"Jedna", "Dvě"});
  const std::string lines = MakeShp("cary",
                                    {"{\"type\":\"LineString\",\"coordinates\":[[-743000,-1043000],[-743020,-1043020]]}",
                                     "{\"type\":\"LineString\",\"coordinates\":[[-743200,-1043200],[-743220,-1043220]]}"},
                                    {"Tři", "Čtyři"});
  const auto attr = [](const Ref<IGrfObject>& O, TGrfAttrKind K) { return AttrToInt(O->GetAttributeByKind(K), -1); };
  Ref<TImportShpToRefController> c = NewController(areas, "Podklad");
  c->GetGrfAttrObjects(2)->SetAttributeByKind(akLineColor, TVariant(static_cast<std::uint16_t>(7)));
  c->GetGrfAttrObjects(2)->SetAttributeByKind(akFillingFgColor, TVariant(static_cast<std::uint16_t>(9)));
  c->GetGrfAttrObjects(1)->SetAttributeByKind(akLineColor, TVariant(static_cast<std::uint16_t>(4)));
  c->PerformProcessing(pmNone);
  ASSERT_EQ(c->DestCount(), 2);
  // The same controller's next run, into the same file, with the line template changed.
  c->GetGrfAttrObjects(1)->SetAttributeByKind(akLineColor, TVariant(static_cast<std::uint16_t>(12)));
  c->SetSourceFileName(lines);
  c->PerformProcessing(pmNone);
  ASSERT_EQ(c->DestCount(), 2);
  const std::vector<Ref<IGrfObject>> objs = Objects("Podklad");
  ASSERT_EQ(objs.size(), 4u);
  for (const Ref<IGrfObject>& o : objs) {
    SCOPED_TRACE(GrfIdtText(o->Idt()));
    if (o->Kind() == 3) {
      EXPECT_EQ(attr(o, akLineColor), 7);
      EXPECT_EQ(attr(o, akFillingFgColor), 9);
    } else {
      EXPECT_EQ(o->Kind(), 2);
      EXPECT_EQ(attr(o, akLineColor), 12);
    }
  }
  // Each kind numbered from the file's first free number on.
  EXPECT_EQ(objs[0]->Number(), 1);
  EXPECT_EQ(objs[1]->Number(), 2);
  EXPECT_EQ(objs[2]->Number(), 1);
  EXPECT_EQ(objs[3]->Number(), 2);
}

}  // namespace korvi::refshptest
