// Our shapefiles read by GDAL's ogrinfo (feature count, valid geometry with holes as holes,
// Czech attribute text, extent, coordinate system) and shapefiles written by ogr2ogr in every
// shape type read by ours. Skipped where GDAL's tools are missing.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "dbaccess/JIV_DBF.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "exchange/shapefile/T_ShpFile.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"

// The engine of the fixture runs in process; no server program is started.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi::shpgdaltest {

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
bool HaveGdal() { return std::system("command -v ogrinfo >/dev/null 2>&1 && command -v ogr2ogr >/dev/null 2>&1") == 0; }

// The numbers after "Name = " in ogrinfo's feature listing, one per feature.
std::vector<std::string> Values(const std::string& Out, const std::string& Name) {
  std::vector<std::string> r;
  std::istringstream in(Out);
  for (std::string line; std::getline(in, line);) {
    const auto at = line.find("  " + Name + " (");
    if (at == std::string::npos) continue;
    const auto eq = line.find(" = ", at);
    if (eq != std::string::npos) r.push_back(line.substr(eq + 3));
  }
  return r;
}

class ShpGdal : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    if (!HaveGdal()) GTEST_SKIP() << "GDAL's tools are not installed";
    TablesFixture::SetUp();
    RegisterJivDBF();
    Dir = fs::temp_directory_path() / ("korvi_shpgdal_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override {
    if (!Dir.empty()) fs::remove_all(Dir);
    if (Mgr) TablesFixture::TearDown();
  }
  std::string Path(const std::string& Name) { return (Dir / Name).string(); }

  // Writes the objects with their names into Name.shp/.shx/.dbf/.prj; Kind 1, level 7, numbered.
  void Write(const std::string& Name, TCoordType Ct, const std::vector<Ref<IGrfObject>>& Objs,
             const std::vector<std::string>& Texts) {
    TJivError e;
    TjivTableOpenOptions o;
    o.Include(ooCanCreate);
    Ref<IShpFile> shp = TShpFile::Open(Path(Name + ".shp"), o, Ct, uomtMetre, e);
    ASSERT_TRUE(shp) << e.ToString();
    const std::string session = ShpDbSessionName();
    ASSERT_FALSE(session.empty());
    Ref<IShpDbFile> dbf = TShpDbFile::Open(session, Dir.string(), Name,
                                           MakeJivFields({TjivField::Make("Název", "", jivAnsiString, 40, fmData, "Název"),
                                                          TjivField::Make("number", "", jivInt32, 0, fmData, "")}),
                                           true, true, e, cpLatin2);
    ASSERT_TRUE(dbf) << e.ToString();
    for (std::size_t i = 0; i < Objs.size(); ++i) {
      Objs[i]->SetIdt(TGrfIdt::Make(Objs[i]->Kind(), 7, 0, static_cast<std::int32_t>(i + 1)));
      Ref<IShpElement> s = CreateShpElementForGrf(Objs[i], Ct, uomtMetre);
      ASSERT_TRUE(s);
      s->LoadFromGrf(Objs[i]);
      ASSERT_TRUE(shp->ElementAdd(s));
      vizertest::TRec r(dbf->FetchDataSource());
      r.Set("Kind", TjivValue(TVariant(int(Objs[i]->Kind()))));
      r.Set("Level", TjivValue(TVariant(7)));
      r.Set("Specif", TjivValue(TVariant(0)));
      r.Set("Number", TjivValue(TVariant(static_cast<int>(i + 1))));
      r.Set("Nazev", TjivValue(TVariant(Texts[i])));
      ASSERT_TRUE(dbf->RecordWrite(r.data()));
    }
    Box = ShpHdrRect(shp->Hdr());
    shp->Close();
    dbf->Close();
    ASSERT_TRUE(WriteShpPrj(Path(Name + ".shp"), Ct));
  }

  fs::path Dir;
  TShpRect Box;
};

Ref<IGrfObject> PointAt(double Y, double X) {
  Ref<TObjPoint> p(new TObjPoint());
  p->SetOrigin({Y, X});
  return Ref<IGrfObject>(p);
}
Ref<IGrfObject> LineOf(const TLines& Elements) {
  Ref<TObjLine> l(new TObjLine());
  l->SetElementCount(static_cast<int>(Elements.size()));
  for (std::size_t i = 0; i < Elements.size(); ++i)
    for (const TMapCoordF& c : Elements[i]) l->CoordAdd(static_cast<int>(i), c);
  return Ref<IGrfObject>(l);
}
TDynCoordFArray Square(double Y, double X, double S, bool Reverse = false) {
  TDynCoordFArray r{{Y, X}, {Y + S, X}, {Y + S, X + S}, {Y, X + S}};
  if (Reverse) std::reverse(r.begin(), r.end());
  return r;
}
Ref<IGrfObject> AreaOf(const TLines& Rings) {
  Ref<tObjArea> a(new tObjArea());
  a->SetElementCount(static_cast<int>(Rings.size()));
  for (std::size_t i = 0; i < Rings.size(); ++i)
    for (const TMapCoordF& c : Rings[i]) a->CoordAdd(static_cast<int>(i), c);
  return Ref<IGrfObject>(a);
}

TEST_F(ShpGdal, OurFilesReadByGdal) {
  // Around Prague's centre in the grid.
  const double Y = 743000, X = 1043000;
  struct Case {
    const char* Name;
    std::vector<Ref<IGrfObject>> Objs;
    const char* Geometry;  // the layer's geometry type in ogrinfo
    std::vector<int> Holes;  // interior rings of each feature (areas)
  };
  const std::vector<std::string> texts{"Lípa srdčitá", "Jírovec maďal - řada Ř", "Šeřík obecný"};
  for (TCoordType ct : {ctJTSK, ctWGS}) {
    std::vector<Case> cases;
    cases.push_back({"body", {PointAt(Y, X), PointAt(Y + 35.5, X + 12.25), PointAt(Y - 80, X + 300)}, "Point", {}});
    cases.push_back({"linie",
                     {LineOf({{{Y, X}, {Y + 50, X + 10}, {Y + 60, X + 90}}}),
                      LineOf({{{Y + 100, X}, {Y + 120, X}}, {{Y + 130, X + 5}, {Y + 150, X + 25}}}),
                      LineOf({{{Y - 10, X - 10}, {Y - 20, X - 40}}})},
                     "Line String", {}});
    // Areas with holes, given in either direction; the third with two holes.
    cases.push_back({"plochy",
                     {AreaOf({Square(Y, X, 100), Square(Y + 20, X + 20, 10)}),
                      AreaOf({Square(Y + 200, X, 50, true), Square(Y + 210, X + 10, 5, true)}),
                      AreaOf({Square(Y - 300, X, 80), Square(Y - 290, X + 10, 10, true), Square(Y - 260, X + 40, 10)})},
                     "Polygon", {1, 1, 2}});
    for (const Case& c : cases) {
      const std::string name = std::string(c.Name) + (ct == ctWGS ? "_wgs" : "_jtsk");
      SCOPED_TRACE(name);
      Write(name, ct, c.Objs, texts);
      const std::string shp = Path(name + ".shp");
      const std::string info = RunTool("ogrinfo -ro -al " + shp);
      EXPECT_NE(info.find("Feature Count: 3"), std::string::npos) << info;
      EXPECT_NE(info.find("Geometry: " + std::string(c.Geometry)), std::string::npos) << info;
      // Czech text of the table, names made plain; the standard columns.
      EXPECT_EQ(Values(info, "Nazev"), texts) << info;
      EXPECT_EQ(Values(info, "Number"), (std::vector<std::string>{"1", "2", "3"}));
      EXPECT_EQ(Values(info, "Level"), (std::vector<std::string>{"7", "7", "7"}));
      // The coordinate system of the source.
      if (ct == ctWGS) {
        EXPECT_NE(info.find("WGS"), std::string::npos) << info;
      } else {
        EXPECT_NE(info.find("Krovak"), std::string::npos) << info;
      }
      if (std::system("command -v gdalsrsinfo >/dev/null 2>&1") == 0) {
        EXPECT_NE(RunTool("gdalsrsinfo -e " + Path(name + ".prj")).find(ct == ctWGS ? "EPSG:4326" : "EPSG:5514"),
                  std::string::npos);
      }
      // The extent is our header's box, and it holds every feature.
      std::smatch m;
      const std::regex ext(R"(Extent: \(([-0-9.e]+), ([-0-9.e]+)\) - \(([-0-9.e]+), ([-0-9.e]+)\))");
      ASSERT_TRUE(std::regex_search(info, m, ext)) << info;
      const double tol = ct == ctWGS ? 1e-6 : 1e-3;
      EXPECT_NEAR(std::stod(m[1]), Box.Pmin.X, tol);
      EXPECT_NEAR(std::stod(m[2]), Box.Pmin.Y, tol);
      EXPECT_NEAR(std::stod(m[3]), Box.Pmax.X, tol);
      EXPECT_NEAR(std::stod(m[4]), Box.Pmax.Y, tol);
      const std::string layer = name;
      const std::string sql = RunTool("ogrinfo -ro -q " + shp + " -dialect SQLite -sql \"SELECT ST_IsValid(geometry) AS v, "
                                  "ST_NumInteriorRing(geometry) AS h, ST_GeometryType(geometry) AS t, "
                                  "ST_MinX(geometry) >= " + std::to_string(Box.Pmin.X - tol) + " AND ST_MaxX(geometry) <= " +
                                  std::to_string(Box.Pmax.X + tol) + " AND ST_MinY(geometry) >= " +
                                  std::to_string(Box.Pmin.Y - tol) + " AND ST_MaxY(geometry) <= " +
                                  std::to_string(Box.Pmax.Y + tol) + " AS inside FROM \\\"" + layer + "\\\"\"");
      EXPECT_EQ(Values(sql, "v"), (std::vector<std::string>{"1", "1", "1"})) << sql;
      EXPECT_EQ(Values(sql, "inside"), (std::vector<std::string>{"1", "1", "1"})) << sql;
      if (!c.Holes.empty()) {
        std::vector<std::string> holes;
        for (int h : c.Holes) holes.push_back(std::to_string(h));
        EXPECT_EQ(Values(sql, "h"), holes) << sql;
        EXPECT_EQ(Values(sql, "t"), (std::vector<std::string>{"POLYGON", "POLYGON", "POLYGON"})) << sql;
      }
    }
  }
}

TEST_F(ShpGdal, GridAndWgsFilesAgreeInGdal) {
  // The same point in both systems: GDAL's own transformation of our grid file lands where our
  // WGS84 file says, within a metre (the two datum shifts differ slightly).
  const double Y = 743000.0, X = 1043000.0;
  Write("g", ctJTSK, {PointAt(Y, X)}, {"a"});
  Write("w", ctWGS, {PointAt(Y, X)}, {"a"});
  const std::string out = RunTool("ogr2ogr -f CSV /vsistdout/ " + Path("g.shp") + " -t_srs EPSG:4326 -lco GEOMETRY=AS_XY");
  const std::string ours = RunTool("ogr2ogr -f CSV /vsistdout/ " + Path("w.shp") + " -lco GEOMETRY=AS_XY");
  double gx = 0, gy = 0, wx = 0, wy = 0;
  ASSERT_EQ(std::sscanf(out.substr(out.find('\n') + 1).c_str(), "%lf,%lf", &gx, &gy), 2) << out;
  ASSERT_EQ(std::sscanf(ours.substr(ours.find('\n') + 1).c_str(), "%lf,%lf", &wx, &wy), 2) << ours;
  EXPECT_NEAR(gx, wx, 1.5e-5);  // about a metre
  EXPECT_NEAR(gy, wy, 1e-5);
  EXPECT_NEAR(wx, 14.4, 0.3);
  EXPECT_NEAR(wy, 50.07, 0.3);
}

TEST_F(ShpGdal, Ogr2ogrFilesReadByOurs) {
  struct Case {
    const char* Shpt;  // ogr2ogr's shape type option
    const char* Wkt;
    TShpKind Kind;
    TGrfKind Object;   // the kind of the graphic object read, 0 for none (a null shape)
    int Elements;      // its elements (rings of an area, elements of a line)
    TMapCoordF First;  // its first point in map coordinates
  } cases[] = {
      {"POINT", "POINT (-743000.5 -1043000.25)", shpPoint, okPoint, 1, {743000.5, 1043000.25}},
      {"POINTZ", "POINT Z (-10 -20 3)", shpPointZ, okPoint, 1, {10, 20}},
      {"POINTM", "POINT M (-10 -20 4)", shpPointM, okPoint, 1, {10, 20}},
      {"POINTZM", "POINT ZM (-10 -20 3 4)", shpPointZ, okPoint, 1, {10, 20}},
      {"MULTIPOINT", "MULTIPOINT ((-1 -2),(-3 -4),(-5 -6))", shpMultiPoint, okLine, 1, {1, 2}},
      {"MULTIPOINT", "MULTIPOINT ((-1 -2))", shpMultiPoint, okPoint, 1, {1, 2}},
      {"MULTIPOINTZ", "MULTIPOINT Z ((-1 -2 5),(-3 -4 5))", shpMultiPointZ, okLine, 1, {1, 2}},
      {"MULTIPOINTM", "MULTIPOINT M ((-1 -2 5),(-3 -4 5))", shpMultiPointM, okLine, 1, {1, 2}},
      {"ARC", "MULTILINESTRING ((-1 -1,-2 -2),(-5 -5,-6 -7,-8 -8))", shpPolyLine, okLine, 2, {1, 1}},
      {"ARCZ", "LINESTRING Z (-1 -1 1,-2 -2 2)", shpPolyLineZ, okLine, 1, {1, 1}},
      {"ARCM", "LINESTRING M (-1 -1 1,-2 -2 2)", shpPolyLineM, okLine, 1, {1, 1}},
      {"POLYGON", "POLYGON ((0 0,0 -10,-10 -10,-10 0,0 0),(-2 -2,-4 -2,-4 -4,-2 -4,-2 -2))", shpPolygon, okArea, 2, {0, 0}},
      {"POLYGONZ", "POLYGON Z ((0 0 1,0 -10 1,-10 -10 1,0 0 1))", shpPolygonZ, okArea, 1, {0, 0}},
      {"POLYGONM", "POLYGON M ((0 0 1,0 -10 1,-10 -10 1,0 0 1))", shpPolygonM, okArea, 1, {0, 0}},
      {"POLYGON", "MULTIPOLYGON (((0 0,0 -1,-1 -1,0 0)),((-5 -5,-5 -6,-6 -6,-5 -5)))", shpPolygon, okArea, 2, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Shpt) + " " + c.Wkt);
    // Two records of the shape and a null shape between them.
    {
      std::ofstream csv(Path("in.csv"));
      csv << "id,WKT\n1,\"" << c.Wkt << "\"\n2,\n3,\"" << c.Wkt << "\"\n";
    }
    fs::remove_all(Path("out"));
    const std::string made = RunTool("ogr2ogr -f \"ESRI Shapefile\" " + Path("out") + " " + Path("in.csv") +
                                 " -lco SHPT=" + c.Shpt);
    const std::string shp = Path("out/in.shp");
    ASSERT_TRUE(fs::exists(shp)) << made;
    TJivError e;
    TjivTableOpenOptions o;
    o.Include(ooReadOnly);
    o.Include(ooTestVersion);
    Ref<IShpFile> f = TShpFile::Open(shp, o, ctJTSK, uomtMetre, e);
    ASSERT_TRUE(f) << e.ToString();
    EXPECT_EQ(ShpHdrKind(f->Hdr()), c.Kind);
    EXPECT_EQ(f->ElementCount(), 3);
    std::vector<Ref<IShpElement>> read;
    std::string log;
    ASSERT_EQ(f->ReadElements([&](const Ref<IShpElement>& S, void*, bool&, std::string&) { read.push_back(S); }, nullptr,
                              log),
              lrOK)
        << log;
    ASSERT_EQ(read.size(), 3u);
    EXPECT_FALSE(read[1]);  // the null shape
    for (int i : {0, 2}) {
      ASSERT_TRUE(read[i]);
      EXPECT_EQ(read[i]->ShpKind(), c.Kind);
      EXPECT_EQ(read[i]->Number(), i + 1);
      const Ref<IGrfObject> g = read[i]->SaveToGrf();
      ASSERT_TRUE(g);
      EXPECT_EQ(g->Kind(), c.Object);
      EXPECT_EQ(g->Number(), i + 1);
      TDynCoordFArray first;
      int elements = 1;
      if (const Ref<IGrfLine> l = QueryInterface<IGrfLine>(g)) {
        elements = l->ElementCount();
        first = l->GetElement(0);
      } else if (const Ref<IGrfArea> a = QueryInterface<IGrfArea>(g)) {
        elements = a->ElementCount();
        first = a->GetElement(0);
      } else {
        first = {g->Origin()};
      }
      EXPECT_EQ(elements, c.Elements);
      ASSERT_FALSE(first.empty());
      EXPECT_NEAR(first[0].Y, c.First.Y, 1e-9);
      EXPECT_NEAR(first[0].X, c.First.X, 1e-9);
    }
  }
}

}  // namespace korvi::shpgdaltest
