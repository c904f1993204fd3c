// Compiling the maintenance records over a town of areas, operations and passport objects on the
// engine: the counts, measures, slope-class quantities and prices of every row against the same
// spatial join in SpatiaLite (the fixture exported with ogr2ogr), the calendar and frequency of the
// rows under the term conditions, and the ends of a compilation that is not whole; the same walk
// transferring performed maintenance into the events history, twice without a doubled event (the
// history exported into SQLite and grouped there).
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "economics/S_WCEHistoryFile.h"
#include "economics/S_WCEPriceFile.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>

#include "economics/F_WCEPriceBrw.h"
#include "greenery/maintenance/F_AktCenUdrzbaDlg.h"
#include "greenery/maintenance/F_SestEvUdrDlg.h"
#include "greenery/maintenance/F_UdrzbaDoWCEDlg.h"
#include "greenery/maintenance/F_ZasazeneObjUdrzbaDlg.h"
#include "greenery/maintenance/R_SestEvUdrRun.h"
#include "greenery/maintenance/R_UdrzbaDoWCE.h"
#include "rtl/DateTime.h"
#include "greenery/maintenance/S_SestEvUdr.h"
#include "greenery/maintenance/S_UdrzbaFile.h"
#include "greenery/maintenance/S_UdrzbaOpFile.h"
#include "greenery/maintenance/tests/MaintenanceTestKit.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "ui/R_Progress.h"

namespace korvi::udrzbatest {
namespace {

constexpr double CX0 = 5000, CY0 = 7000;
const TjivTableOpenOptions CompileCreateOptions{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize};

std::string Shell(const std::string& Command) {
  std::string out;
  if (FILE* p = ::popen((Command + " 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

bool HaveOgr() { return std::system("command -v ogr2ogr > /dev/null 2>&1") == 0; }

std::string Num(double V) {
  char b[64];
  std::snprintf(b, sizeof b, "%.6f", V);
  return b;
}

// The engine keeps coordinates in millimetres: the fixture's are whole ones, so that both sides
// measure the same shapes.
double Mm(double V) { return std::round(V * 1000) / 1000; }
TMapCoordF At(double X, double Y) { return TMapCoordF{Mm(CX0 + X), Mm(CY0 + Y)}; }

std::string Wkt(const TDynCoordFArray& L, bool Closed) {
  std::string s;
  for (std::size_t i = 0; i < L.size() + (Closed ? 1 : 0); ++i) {
    const TMapCoordF& p = L[i % L.size()];
    s += (i ? "," : "") + Num(p.X) + " " + Num(p.Y);
  }
  return Closed ? "POLYGON((" + s + "))" : "LINESTRING(" + s + ")";
}

TDynCoordFArray Box(double X, double Y, double W, double H, double Skew = 0) {
  return {At(X, Y), At(X + W, Y + Skew), At(X + W, Y + H), At(X - Skew, Y + H)};
}

Ref<IGrfObject> Polygon(std::uint16_t Level, std::int32_t Specif, std::int32_t Number, const TDynCoordFArray& Ring) {
  auto a = MakeRef<tObjArea>();
  a->SetElementCount(1);
  a->SetElementCoords(0, Ring);
  a->SetIdt(TGrfIdt::Make(3, Level, Specif, Number));
  return a;
}

// The slope-class shares an object's attribute record gives, by its number.
struct TShares {
  double F[3];
};

class Compile : public MaintenanceFixture {
protected:
  void SetUp() override {
    MaintenanceFixture::SetUp();
    RegisterNVObjectClasses();
    TJivError error;
    Work = TGrfFile::Open("DATA", "Zelen", "", true, error);
    ASSERT_TRUE(Work) << error.ToString();
    Surfaces = TGrfFile::Open("DATA", "Udrzba", "", true, error);
    ASSERT_TRUE(Surfaces) << error.ToString();
    Areas = TUdrzbaFile::Open(CompileCreateOptions, "Udrzba", "", error);
    ASSERT_TRUE(Areas);
    Ops = TUdrzbaOpFile::Open(CompileCreateOptions, "Udrzba", "", error);
    ASSERT_TRUE(Ops);
    Target = TSEUFile::Open(CompileCreateOptions, "DATA", "SEU_tmp", error);
    ASSERT_TRUE(Target);
    for (std::uint16_t l : {30, 80, 140}) Params.MaintenanceLevels.set(l);
    Params.WCEDataLevels.set(80);
    Params.SlopeQuantityLevels.set(80);
    Params.HasDatabase = [](std::uint16_t) { return true; };
    Params.ObjectData = [this](const Ref<IGrfObject>& Obj, tWCE_ValuesCodebook& Values, TWCE_CountUnitsMeasure& S) {
      const auto it = Shares.find(Obj->Number());
      if (it == Shares.end()) return false;
      const double m = SEUObjectMeasure(Obj);
      for (int i = 0; i < 3; ++i) S[i] = it->second.F[i] * m;
      Values = {Obj->Number() % 2, 0, 0, 0};
      return true;
    };
  }
  void TearDown() override {
    for (Ref<IjivFile> f : {Ref<IjivFile>(Work), Ref<IjivFile>(Surfaces), Ref<IjivFile>(Areas), Ref<IjivFile>(Ops),
                            Ref<IjivFile>(Target)})
      if (f) f->Close();
    Work = Surfaces = nullptr;
    Areas = nullptr;
    Ops = nullptr;
    Target = nullptr;
    MaintenanceFixture::TearDown();
  }
  void AddArea(std::int32_t Id) {
    TUdrzbaRec r;
    r.Id = Id;
    r.Nazev = "Oblast " + std::to_string(Id);
    ASSERT_TRUE(Areas->AddRec(r));
  }
  void AddOp(std::int32_t Area, std::uint16_t Level, const TWCE_SpecifPriceRec& Price, std::uint16_t Cetnost,
             const TTerminyArr& Terms) {
    TUdrzbaOpRec op;
    op.Id = Area;
    op.Order = Ops->NewOrder(Area);
    op.IdPrice = {3, Level, 10 + op.Order, false, "", 0};
    op.SpecifPrice = Price;
    op.Year = 2027;
    op.Cetnost = Cetnost;
    op.Terminy = UdrzbaBytesStream(ZapisTerminy(Terms));
    ASSERT_TRUE(Ops->AddRec(op));
  }
  void AddSurface(std::int32_t Area, const TDynCoordFArray& Ring) {
    ASSERT_TRUE(Surfaces->ObjectInsert(Ref<IMapObject>(Polygon(UdrzbaSurfaceLevel, Area, ++FSurface, Ring)), true));
    SurfacesCsv << Area << ",\"" << Wkt(Ring, true) << "\"\n";
  }
  void AddPassport(const Ref<IGrfObject>& Obj, const std::string& Geometry) {
    ASSERT_TRUE(Work->ObjectInsert(Ref<IMapObject>(Obj), true));
    const auto it = Shares.find(Obj->Number());
    const TShares s = it != Shares.end() ? it->second : TShares{{0, 0, 0}};
    char shares[96];
    std::snprintf(shares, sizeof shares, "%.17g,%.17g,%.17g", s.F[0], s.F[1], s.F[2]);
    ObjectsCsv << Obj->Number() << "," << int(Obj->Kind()) << "," << Obj->Level() << "," << shares << ",\""
               << Geometry << "\"\n";
  }
  std::vector<TSEURec> CompileRows(TSEUCompileEnd Expected = seDone) {
    Target->ClearDb();
    std::vector<std::string> log;
    EXPECT_EQ(SEUCompile(Params, TSEUSources{Work.get(), Surfaces.get(), Areas.get(), Ops.get()}, *Target, log),
              Expected);
    Log = log;
    return Target->Rows();
  }

  Ref<IGrfFile> Work, Surfaces;
  Ref<IUdrzbaFile> Areas;
  Ref<IUdrzbaOpFile> Ops;
  Ref<ISEUFile> Target;
  TSEUCompileParams Params;
  std::map<std::int32_t, TShares> Shares;
  std::ostringstream SurfacesCsv{"area,wkt\n", std::ios::ate};
  std::ostringstream ObjectsCsv{"id,kind,level,f1,f2,f3,wkt\n", std::ios::ate};
  std::vector<std::string> Log;

private:
  std::int32_t FSurface = 0;
};

TEST_F(Compile, RowsEqualTheSameSpatialJoinInSpatiaLite) {
  if (!HaveOgr()) GTEST_SKIP() << "ogr2ogr is missing";
  std::mt19937 random(4711);
  std::uniform_real_distribution<double> at(0, 300), size(4, 25), skew(-3, 3), share(0, 1);
  // Area 1 of two overlapping surfaces on the left, 2 on the right, 3 in the middle but not
  // chosen, 4 over the whole field; area 5 has no surface.
  for (std::int32_t a = 1; a <= 5; ++a) {
    AddArea(a);
    AddOp(a, 80, {false, {2.5, 0, 0}}, 2, {{41, 43, 0}, {61, 62, 1}});
    AddOp(a, 30, {false, {100, 0, 0}}, 1, {{101, 103, 0}});
    AddOp(a, 140, {true, {7, 9, 11}}, 3, {{51, 51, 1}});
  }
  AddSurface(1, Box(10.00031, 20.00017, 90, 200, 4));
  AddSurface(1, Box(60.00013, 90.00041, 70, 150, -2));
  AddSurface(2, Box(190.00023, 10.00029, 100, 260, 3));
  AddSurface(3, Box(120.00037, 40.00011, 60, 60));
  AddSurface(4, Box(30.00019, 130.00027, 240, 40, 5));
  // Lawns on the left steep (their slope classes sum past the tolerance), on the right gentle.
  for (int i = 1; i <= 70; ++i) {
    const double x = at(random), y = at(random) + 0.00007 * i;
    Shares[i] = x < 150 ? TShares{{0.9, 0.5, 0.2}} : TShares{{0.6 * share(random), 0.25, 0.1}};
    const TDynCoordFArray ring = Box(x, y, size(random), size(random), skew(random));
    AddPassport(Polygon(80, 0, i, ring), Wkt(ring, true));
  }
  for (int i = 1; i <= 90; ++i) {
    auto tree = MakeRef<TObjPoint>();
    tree->SetIdt(TGrfIdt::Make(1, 30, 0, 100 + i));
    const TMapCoordF p = At(at(random), at(random));
    tree->SetOrigin(p);
    AddPassport(tree, "POINT(" + Num(p.X) + " " + Num(p.Y) + ")");
  }
  for (int i = 1; i <= 30; ++i) {
    auto hedge = MakeRef<TObjLine>();
    hedge->SetIdt(TGrfIdt::Make(2, 140, 0, 300 + i));
    const double x = at(random), y = at(random);
    const TDynCoordFArray line{At(x, y), At(x + size(random), y + size(random)),
                               At(x + 2 * size(random), y - size(random))};
    hedge->SetElementCount(1);
    hedge->SetElementCoords(0, line);
    AddPassport(hedge, Wkt(line, false));
  }
  Params.VsechnyOblasti = false;
  Params.Oblasti = {1, 2, 4, 5};
  const std::vector<TSEURec> rows = CompileRows();
  // Every area taken (their surfaces read at once, not area by area) gives the chosen areas'
  // rows alike, and area 3's besides.
  Params.VsechnyOblasti = true;
  std::vector<TSEURec> every = CompileRows();
  Params.VsechnyOblasti = false;
  EXPECT_TRUE(std::any_of(every.begin(), every.end(), [](const TSEURec& r) { return r.IdUdrzba == 3; }));
  std::erase_if(every, [](const TSEURec& r) { return r.IdUdrzba == 3; });
  ASSERT_EQ(every.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(every[i].IdUdrzba, rows[i].IdUdrzba) << i;
    EXPECT_EQ(every[i].Level, rows[i].Level) << i;
    EXPECT_EQ(every[i].CountUnitsMeasure, rows[i].CountUnitsMeasure) << i;
    EXPECT_EQ(every[i].TotalPrice, rows[i].TotalPrice) << i;
  }

  // The same join in SpatiaLite: an object counts in an area when it shares area, length or a
  // point with one of its surfaces, once however many surfaces hold it.
  char dir[] = "/tmp/korvi-seu-XXXXXX";
  ASSERT_TRUE(::mkdtemp(dir));
  const std::string d = dir;
  ASSERT_EQ(std::system(("mkdir -p " + d + "/csv").c_str()), 0);
  std::ofstream(d + "/csv/surfaces.csv") << SurfacesCsv.str();
  std::ofstream(d + "/csv/objects.csv") << ObjectsCsv.str();
  Shell("ogr2ogr -f SQLite -dsco SPATIALITE=YES -oo GEOM_POSSIBLE_NAMES=wkt -oo KEEP_GEOM_COLUMNS=NO "
      "-oo AUTODETECT_TYPE=YES " + d + "/town.sqlite " + d + "/csv");
  const std::string sql =
      "SELECT area, level, count(*), printf('%.6f', sum(m)), printf('%.6f', sum(m*f1)), printf('%.6f', sum(m*f2)), "
      "printf('%.6f', sum(m*f3)) FROM (SELECT DISTINCT s.area AS area, "
      "o.level AS level, o.id AS id, o.f1 AS f1, o.f2 AS f2, o.f3 AS f3, CASE o.kind WHEN 1 THEN 1 WHEN 2 THEN "
      "ST_Length(o.GEOMETRY) ELSE ST_Area(o.GEOMETRY) END AS m FROM surfaces s JOIN objects o ON (CASE o.kind WHEN 3 "
      "THEN ST_Area(ST_Intersection(s.GEOMETRY, o.GEOMETRY)) > 0 WHEN 2 THEN ST_Length(ST_Intersection(s.GEOMETRY, "
      "o.GEOMETRY)) > 0 ELSE ST_Intersects(s.GEOMETRY, o.GEOMETRY) END) WHERE s.area IN (1, 2, 4, 5)) "
      "GROUP BY area, level ORDER BY area, level";
  std::istringstream out(Shell("ogr2ogr -f CSV /vsistdout/ " + d + "/town.sqlite -dialect sqlite -sql \"" + sql + "\""));
  EXPECT_EQ(std::system(("rm -rf " + d).c_str()), 0);
  std::string line;
  std::getline(out, line);
  struct TExpected {
    std::int32_t Area;
    std::uint16_t Level;
    double N, M, S1, S2, S3;
  };
  std::vector<TExpected> expected;
  while (std::getline(out, line)) {
    for (char& c : line)
      if (c == '"' || c == ',') c = ' ';
    std::istringstream l(line);
    TExpected e{};
    l >> e.Area >> e.Level >> e.N >> e.M >> e.S1 >> e.S2 >> e.S3;
    expected.push_back(e);
  }
  ASSERT_GE(expected.size(), 6u) << "the spatial join gave too little to compare";

  // Rows come area by area, operation by operation (lawns, trees, hedges).
  std::map<std::pair<std::int32_t, std::uint16_t>, TSEURec> byKey;
  for (const TSEURec& r : rows) EXPECT_TRUE(byKey.emplace(std::make_pair(r.IdUdrzba, r.Level), r).second);
  ASSERT_EQ(rows.size(), expected.size());
  int steep = 0, gentle = 0;
  for (const TExpected& e : expected) {
    SCOPED_TRACE("area " + std::to_string(e.Area) + " level " + std::to_string(e.Level));
    const auto it = byKey.find({e.Area, e.Level});
    ASSERT_NE(it, byKey.end());
    const TSEURec& r = it->second;
    if (e.Level == 80) {
      const double sum = e.S1 + e.S2 + e.S3;
      const bool trusted = sum <= 1.1 * e.M;
      (trusted ? gentle : steep)++;
      const TWCE_CountUnitsMeasure units = trusted ? TWCE_CountUnitsMeasure{e.S1, e.S2, e.S3}
                                                   : TWCE_CountUnitsMeasure{e.M, 0, 0};
      // Within a square millimetre, and the price within a hundredth.
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.CountUnitsMeasure[i], units[i], 1e-3);
      EXPECT_NEAR(r.TotalPrice, (units[0] + units[1] + units[2]) * 2.5 * 2, 0.01);
      EXPECT_EQ(r.Cetnost, 2);
      EXPECT_EQ(r.DekadyEvUdrzby[9], 1);   // 4/1
      EXPECT_EQ(r.DekadyEvUdrzby[16], 2);  // 6/2
    } else if (e.Level == 30) {
      EXPECT_EQ(r.CountUnitsMeasure, (TWCE_CountUnitsMeasure{e.N, 0, 0}));
      EXPECT_NEAR(r.TotalPrice, e.N * 100, 0.01);
    } else {
      // Hedges are priced by slope but have no attribute data here: all in the first class.
      EXPECT_NEAR(r.CountUnitsMeasure[0], e.M, 1e-3);
      EXPECT_EQ(r.CountUnitsMeasure[1], 0);
      EXPECT_NEAR(r.TotalPrice, e.M * 7 * 3, 0.01);
      EXPECT_TRUE(r.SpecifPrice.PriceBySlope);
    }
  }
  // The layout gives both outcomes of the slope classes' tolerance.
  EXPECT_GT(steep, 0);
  EXPECT_GT(gentle, 0);
  for (const TSEURec& r : rows) EXPECT_NE(r.IdUdrzba, 3);
}

class CompileSmall : public Compile {
protected:
  void SetUp() override {
    Compile::SetUp();
    AddArea(1);
    AddArea(2);
    // Two surfaces of area 1 overlapping over the lawn 1 and the tree 11.
    AddSurface(1, Box(0, 0, 50, 50));
    AddSurface(1, Box(20, 0, 50, 50));
    AddSurface(2, Box(200, 200, 20, 20));
    AddPassport(Polygon(80, 0, 1, Box(25, 10, 10, 10)), "");
    auto tree = MakeRef<TObjPoint>();
    tree->SetIdt(TGrfIdt::Make(1, 30, 0, 11));
    tree->SetOrigin(TMapCoordF{CX0 + 30, CY0 + 30});
    AddPassport(tree, "");
    // A hedge whose rectangle meets area 2's but which passes outside its outline.
    auto hedge = MakeRef<TObjLine>();
    hedge->SetIdt(TGrfIdt::Make(2, 140, 0, 21));
    hedge->SetElementCount(1);
    hedge->SetElementCoords(0, {TMapCoordF{CX0 + 190, CY0 + 215}, TMapCoordF{CX0 + 205, CY0 + 230}});
    AddPassport(hedge, "");
  }
};

TEST_F(CompileSmall, AnObjectUnderTwoSurfacesOfAnAreaCountsOnce) {
  AddOp(1, 30, {false, {100, 0, 0}}, 1, {{41, 41, 0}});
  AddOp(1, 80, {false, {2, 0, 0}}, 1, {{41, 41, 0}});
  AddOp(2, 140, {false, {5, 0, 0}}, 1, {{41, 41, 0}});
  const std::vector<TSEURec> rows = CompileRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].CountUnitsMeasure, (TWCE_CountUnitsMeasure{1, 0, 0}));
  EXPECT_DOUBLE_EQ(rows[0].TotalPrice, 100);
  EXPECT_DOUBLE_EQ(rows[1].CountUnitsMeasure[0], 100);
  // The hedge touches only area 2's rectangle: no row for area 2.
  EXPECT_EQ(rows[1].IdUdrzba, 1);
  EXPECT_NE(std::find(Log.begin(), Log.end(), "Vyhovujících pasportních objektů: 0"), Log.end());
  EXPECT_NE(std::find(Log.begin(), Log.end(), "Počet ploch: 2"), Log.end());
}

// Operations of one level in one area each count the area's objects, once each, whichever
// operation met them first.
TEST_F(CompileSmall, OperationsOfOneLevelEachCountTheAreasObjects) {
  AddOp(1, 30, {false, {100, 0, 0}}, 1, {{41, 41, 0}});
  AddOp(1, 80, {false, {2, 0, 0}}, 1, {{41, 41, 0}});
  AddOp(1, 30, {false, {40, 0, 0}}, 2, {{41, 41, 0}});
  AddOp(1, 80, {false, {3, 0, 0}}, 1, {{41, 41, 0}});
  const std::vector<TSEURec> rows = CompileRows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].CountUnitsMeasure, (TWCE_CountUnitsMeasure{1, 0, 0}));
  EXPECT_DOUBLE_EQ(rows[0].TotalPrice, 100);
  EXPECT_DOUBLE_EQ(rows[1].CountUnitsMeasure[0], 100);
  EXPECT_DOUBLE_EQ(rows[1].TotalPrice, 200);
  EXPECT_EQ(rows[2].CountUnitsMeasure, (TWCE_CountUnitsMeasure{1, 0, 0}));
  EXPECT_DOUBLE_EQ(rows[2].TotalPrice, 80);
  EXPECT_DOUBLE_EQ(rows[3].CountUnitsMeasure[0], 100);
  EXPECT_DOUBLE_EQ(rows[3].TotalPrice, 300);
}

// The compile writes its rows in a transaction of its own, but one the caller holds open is
// joined as it is: the caller's rollback takes the rows back.
TEST_F(CompileSmall, ACallersTransactionIsLeftToTheCaller) {
  AddOp(1, 30, {false, {100, 0, 0}}, 1, {{41, 41, 0}});
  ASSERT_EQ(CompileRows().size(), 1u);
  const Ref<IjivDatabase> db = Target->FetchDataSource()->GetDatabase();
  ASSERT_TRUE(db);
  EXPECT_FALSE(db->TransactionInProgress());
  Target->ClearDb();
  ASSERT_TRUE(db->TransactionStart(false));
  std::vector<std::string> log;
  EXPECT_EQ(SEUCompile(Params, TSEUSources{Work.get(), Surfaces.get(), Areas.get(), Ops.get()}, *Target, log), seDone);
  EXPECT_TRUE(db->TransactionInProgress());
  EXPECT_EQ(Target->Rows().size(), 1u);
  db->TransactionRollback();
  EXPECT_TRUE(Target->Rows().empty());
}

TEST_F(CompileSmall, TermConditionsAndMissingDataDecideWhichOperationsGiveRows) {
  AddOp(1, 30, {false, {100, 0, 0}}, 4, {{31, 42, 0}, {51, 52, 1}, {0, 72, 1}});
  AddOp(1, 80, {false, {2, 0, 0}}, 3, {{81, 83, 0}});
  const struct {
    const char* What;
    TSEUVolby Volby;
    std::size_t Rows;
    std::uint16_t TreeCetnost;
    const char* TreeCells;
  } cases[] = {
      {"no conditions", {0, 0, 0}, 2, 4, "3/1=1 3/2=1 3/3=1 4/1=1 4/2=1 5/1=2 5/2=2"},
      {"performed only", {SEUJenProvedene, 0, 0}, 1, 2, "5/1=2 5/2=2"},
      {"terms 4/1 - 6/3", {SEUFiltrTerminu, 41, 63}, 1, 2, "3/1=1 3/2=1 3/3=1 4/1=1 4/2=1 5/1=2 5/2=2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Params.Volby = c.Volby;
    const std::vector<TSEURec> rows = CompileRows();
    ASSERT_EQ(rows.size(), c.Rows);
    EXPECT_EQ(rows[0].Level, 30);
    EXPECT_EQ(rows[0].Cetnost, c.TreeCetnost);
    EXPECT_DOUBLE_EQ(rows[0].TotalPrice, 100.0 * c.TreeCetnost);
    std::string cells;
    for (int k = 0; k < 36; ++k)
      if (rows[0].DekadyEvUdrzby[k])
        cells += (cells.empty() ? "" : " ") + std::to_string(k / 3 + 1) + "/" + std::to_string(k % 3 + 1) + "=" +
                 std::to_string(rows[0].DekadyEvUdrzby[k]);
    EXPECT_EQ(cells, c.TreeCells);
  }
  // A level without its attribute database, or not maintained, gives no row.
  Params.Volby = {};
  Params.HasDatabase = [](std::uint16_t Level) { return Level != 80; };
  EXPECT_EQ(CompileRows().size(), 1u);
  Params.MaintenanceLevels.reset();
  EXPECT_TRUE(CompileRows().empty());
}

TEST_F(CompileSmall, AnInterruptedCompilationSaysSo) {
  AddOp(1, 80, {false, {2, 0, 0}}, 1, {{41, 41, 0}});
  AddOp(2, 80, {false, {2, 0, 0}}, 1, {{41, 41, 0}});
  // The user stops it while the first lawn is read.
  Params.ObjectData = [](const Ref<IGrfObject>&, tWCE_ValuesCodebook&, TWCE_CountUnitsMeasure&) {
    ProgressInterrupt();
    return false;
  };
  CompileRows(seInterrupted);
  EXPECT_EQ(Log.back(), "Přerušeno uživatelem");
  EXPECT_TRUE(Target->Rows().empty());
}

TEST(TransferFigures, PerformedTermsAreDatedAtTheEndOfTheirLastDecade) {
  const struct {
    const char* What;
    TTerminRec Term;
    int RefMonth;
    int Month, Day;  // 0: no date
  } cases[] = {
      {"third of February", {21, 23, 1}, 12, 2, 28},
      {"third of April", {41, 43, 1}, 5, 4, 30},
      {"third of May", {51, 53, 1}, 5, 5, 30},
      {"second of July", {61, 72, 1}, 9, 7, 20},
      {"first of March", {31, 31, 1}, 3, 3, 10},
      {"ending in June, asked in May", {51, 62, 1}, 5, 0, 0},
      {"November to March, asked in May", {111, 33, 1}, 5, 0, 0},
      {"November to March, asked in November", {111, 33, 1}, 11, 3, 30},
      {"not performed", {41, 43, 0}, 12, 0, 0},
      {"a state other than performed", {41, 43, 2}, 12, 0, 0},
      {"a decade 0", {40, 43, 1}, 12, 0, 0},
  };
  for (const auto& c : cases) {
    const std::vector<TDateTime> dates = UdrzbaDatumyProvedeni({c.Term}, EncodeDate(2027, c.RefMonth, 15));
    if (c.Month == 0) {
      EXPECT_TRUE(dates.empty()) << c.What;
      continue;
    }
    ASSERT_EQ(dates.size(), 1u) << c.What;
    EXPECT_EQ(dates[0], EncodeDate(2027, c.Month, c.Day)) << c.What;
  }
}

TEST(TransferFigures, AnEventsUnitsAndPriceFollowTheSlopeClasses) {
  const TWCE_SpecifPriceRec bySlope{true, {2, 3, 5}}, flat{false, {2.5, 9, 9}};
  EXPECT_EQ(UdrzbaEventUnits(12, bySlope, {0, 4, 2}), (TWCE_CountUnitsMeasure{12, 4, 2}));
  EXPECT_EQ(UdrzbaEventUnits(12, flat, {0, 4, 2}), (TWCE_CountUnitsMeasure{12, 0, 0}));
  EXPECT_DOUBLE_EQ(UdrzbaEventPrice(bySlope, {12, 4, 2}), 24 + 12 + 10);
  EXPECT_DOUBLE_EQ(UdrzbaEventPrice(flat, {1.234, 1, 0}), 5.59);  // 5.585 to hundredths
  EXPECT_EQ(UdrzbaUnitMeasure(1), twceUM_Item);
  EXPECT_EQ(UdrzbaUnitMeasure(2), twceUM_Meter);
  EXPECT_EQ(UdrzbaUnitMeasure(8), twceUM_SquareMeter);
  EXPECT_EQ(UdrzbaUnitMeasure(5), twceUM_Item);
}

// The history's rows in SQLite: the key an event is recognised by, for a GROUP BY there.
int DoubledEvents(IWCEHistoryFile& History, int& Rows) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  sqlite3_exec(db,
               "CREATE TABLE h (type, kind, level, specif, number, ord, finish, firm, plevel, operation, linkage, "
               "codebook, value)",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO h VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr);
  const Ref<IjivDataSource> ds = History.FetchDataSource();
  const char* fields[] = {"Type", "Kind", "Level", "Specif", "Number", "Order", "FinishDate",
                          "Firm", "PLevel", "Operation", "Linkage", "NameCodebook", "Value"};
  std::vector<std::uint8_t> buf(ds->GetRecordSize());
  Rows = 0;
  ds->SetActiveIndex("Id");
  if (ds->GetRecordCount() > 0) {
    ds->First();
    while (ds->RecordRead(buf.data(), false)) {
      for (int i = 0; i < 13; ++i) {
        const std::string v = i == 6 ? Num(ds->GetTrueValue(buf.data(), fields[i]).AsDouble())
                                     : ds->GetTrueValue(buf.data(), fields[i]).AsString();
        sqlite3_bind_text(ins, i + 1, v.c_str(), -1, SQLITE_TRANSIENT);
      }
      EXPECT_EQ(sqlite3_step(ins), SQLITE_DONE);
      sqlite3_reset(ins);
      ++Rows;
      ds->RecordNullDynFields(buf.data());
      if (!ds->Next()) break;
    }
  }
  sqlite3_finalize(ins);
  int doubled = -1;
  sqlite3_exec(
      db,
      "SELECT count(*) FROM (SELECT 1 FROM h GROUP BY type, kind, level, specif, number, finish, firm, plevel, "
      "operation, linkage, codebook, value HAVING count(*) > 1)",
      [](void* Out, int, char** Values, char**) {
        *static_cast<int*>(Out) = std::atoi(Values[0]);
        return 0;
      },
      &doubled, nullptr);
  sqlite3_close(db);
  return doubled;
}

TEST_F(CompileSmall, TransferringPerformedMaintenanceTwiceAddsNoEventTheSecondTime) {
  // Trees: two performed terms (ending 5/1 and 7/2) and a planned one; lawns: one performed term
  // at a price by slope; hedges of area 2: no object inside.
  AddOp(1, 30, {false, {100, 0, 0}}, 3, {{41, 51, 1}, {61, 72, 1}, {81, 83, 0}});
  AddOp(1, 80, {true, {2, 3, 5}}, 1, {{41, 43, 1}});
  AddOp(2, 140, {false, {5, 0, 0}}, 1, {{41, 41, 1}});
  Shares[1] = TShares{{0, 0.25, 0.5}};
  TJivError error;
  const Ref<IWCEHistoryFile> history = TWCEHistoryFile::Open(CompileCreateOptions, "DATA", "Zelen", "", error);
  ASSERT_TRUE(history) << JivErrorText(error);
  SyncAsc->Time = 46400.5;
  const TDateTime reference = EncodeDate(2027, 9, 1);
  std::int32_t added = 0;
  const TSEUSources sources{Work.get(), Surfaces.get(), Areas.get(), Ops.get()};
  std::vector<std::string> log;
  ASSERT_EQ(UdrzbaDoWCE(Params, sources, reference, *history, added, log), seDone);
  EXPECT_EQ(added, 3);
  const TGrfIdt tree = TGrfIdt::Make(1, 30, 0, 11), lawn = TGrfIdt::Make(3, 80, 0, 1);
  const TWCEHistoryRecs treeEvents = history->ReadRecs(WCETypeOperating, tree, false);
  ASSERT_EQ(treeEvents.size(), 2u);
  EXPECT_EQ(treeEvents[0].FinishDate, EncodeDate(2027, 5, 10));
  EXPECT_EQ(treeEvents[1].FinishDate, EncodeDate(2027, 7, 20));
  EXPECT_EQ(treeEvents[1].Order, 2);
  EXPECT_EQ(treeEvents[0].TotalPrice, 100);
  EXPECT_EQ(treeEvents[0].UnitMeasure, twceUM_Item);
  EXPECT_EQ(treeEvents[0].History.CreationTime, 46400.5);
  EXPECT_EQ(treeEvents[0].SourceFinance, 1);
  const TWCEHistoryRecs lawnEvents = history->ReadRecs(WCETypeOperating, lawn, false);
  ASSERT_EQ(lawnEvents.size(), 1u);
  EXPECT_EQ(lawnEvents[0].CountUnitsMeasure, (TWCE_CountUnitsMeasure{100, 25, 50}));
  EXPECT_DOUBLE_EQ(lawnEvents[0].TotalPrice, 200 + 75 + 250);
  EXPECT_EQ(lawnEvents[0].UnitMeasure, twceUM_SquareMeter);
  EXPECT_NE(std::find(log.begin(), log.end(), GrfIdtText(tree) + " - doplněno 2 PKU"), log.end());

  // Again, with an event of the tree added by hand meanwhile: nothing is added, nothing doubled.
  TWCEHistoryRec manual = treeEvents[0];
  manual.Order = history->NewOrder(WCETypeOperating, tree);
  manual.FinishDate = EncodeDate(2027, 6, 3);
  ASSERT_TRUE(history->AddRec(manual));
  added = 0;
  log.clear();
  ASSERT_EQ(UdrzbaDoWCE(Params, sources, reference, *history, added, log), seDone);
  EXPECT_EQ(added, 0);
  EXPECT_NE(std::find(log.begin(), log.end(), GrfIdtText(tree) + " - doplněno 0 PKU"), log.end());
  int rows = 0;
  EXPECT_EQ(DoubledEvents(*history, rows), 0);
  EXPECT_EQ(rows, 4);

  // A term filter holding no performed term's last decade leaves the trees out.
  Params.Volby = {SEUFiltrTerminu, 81, 93};
  history->ClearDb();
  added = 0;
  ASSERT_EQ(UdrzbaDoWCE(Params, sources, reference, *history, added, log), seDone);
  EXPECT_EQ(added, 0);
  history->Close();
}

class TTestSEUDlg : public TSEUDlg {
public:
  using TSEUDlg::TSEUDlg;
  void Show() { AfterShow(); }
  bool Answer = false;
  std::vector<std::string> Asked;
  int Listed = 0;

protected:
  bool Question(const std::string& Text) override {
    Asked.push_back(Text);
    return Answer;
  }
  void ShowList() override { ++Listed; }
};

TEST_F(CompileSmall, TheDialogCompilesListsAndDropsAnUnsavedTable) {
  AddOp(1, 30, {false, {100, 0, 0}}, 1, {{41, 41, 0}});
  AddOp(1, 80, {false, {2, 0, 0}}, 1, {{41, 41, 0}});
  MaintenanceFixture::Work = "Zelen";
  // The dialog opens the files itself, as the program's tables stand.
  Work->Close();
  Surfaces->Close();
  const TSEUCompileParams fixture = Params;
  UdrzbaEnv().RecordsParams = [fixture](TSEUCompileParams& P) {
    const TSEUVolby volby = P.Volby;
    const bool all = P.VsechnyOblasti;
    const std::set<std::int32_t> chosen = P.Oblasti;
    P = fixture;
    P.Volby = volby;
    P.VsechnyOblasti = all;
    P.Oblasti = chosen;
  };
  TTestSEUDlg d(nullptr);
  d.Show();
  ASSERT_TRUE(d.chbVsechno->isChecked());
  EXPECT_TRUE(d.StartBtn->isEnabled());
  EXPECT_FALSE(d.SaveBtn->isEnabled());
  EXPECT_FALSE(d.chbSelectedObjects->isEnabled());
  EXPECT_EQ(d.chbSelectedObjects->text().toStdString(), "Použít jen vybrané objekty  (0)");

  // A term filter without its range compiles nothing and is turned off.
  d.chbTerminy->setChecked(true);
  d.StartBtnClick();
  EXPECT_FALSE(d.chbTerminy->isChecked());
  EXPECT_FALSE(d.Table());

  d.chbJenProvedene->setChecked(true);
  d.StartBtnClick();
  // Only performed terms: none here, so no row; the table is there, listed, its condition kept.
  ASSERT_TRUE(d.Table());
  EXPECT_EQ(d.Listed, 1);
  EXPECT_EQ(d.Table()->RecordCount(), 0u);
  EXPECT_EQ(d.Table()->FetchPodminky(), "Jen provedené");
  EXPECT_TRUE(d.NoveVytvoreno());
  EXPECT_FALSE(d.Incomplete());
  EXPECT_FALSE(d.chbVsechno->isEnabled());
  EXPECT_FALSE(d.StartBtn->isEnabled());
  EXPECT_TRUE(d.SaveBtn->isEnabled());
  const std::string first = d.Table()->FetchTableName();
  EXPECT_EQ(first.rfind("SEU_", 0), 0u);

  // Deleted on the user's word, the conditions open again and a new compilation gives both rows.
  d.Answer = true;
  d.DeleteBtnClick();
  EXPECT_FALSE(d.Table());
  EXPECT_FALSE(TablesJIV()->TableExists(TablesJIV()->DefaultSession(), "DATA", first));
  EXPECT_TRUE(d.chbVsechno->isEnabled());
  d.chbJenProvedene->setChecked(false);
  d.StartBtnClick();
  ASSERT_TRUE(d.Table());
  EXPECT_EQ(d.Table()->RecordCount(), 2u);
  EXPECT_EQ(d.PocetPanel->text().toStdString(), "2");
  EXPECT_EQ(d.Table()->FetchPodminky(), "");

  // Closed unsaved, answered no: the temporary table goes.
  const std::string second = d.Table()->FetchTableName();
  d.Answer = false;
  d.Asked.clear();
  d.CloseUnsaved();
  EXPECT_EQ(d.Asked, std::vector<std::string>{"Nově vytvořená tabulka není uložena !\rPožadujete nyní její uložení ?"});
  EXPECT_FALSE(TablesJIV()->TableExists(TablesJIV()->DefaultSession(), "DATA", second));
  UdrzbaEnv().RecordsParams = nullptr;
}

class TTestDoWCEDlg : public TUdrzbaDoWCEDlg {
public:
  using TUdrzbaDoWCEDlg::TUdrzbaDoWCEDlg;
  void Show() { AfterShow(); }
};

TEST_F(CompileSmall, TheTransferDialogAddsTheEventsOnceInOneArchiveStep) {
  AddOp(1, 30, {false, {100, 0, 0}}, 3, {{41, 51, 1}, {61, 72, 1}});
  MaintenanceFixture::Work = "Zelen";
  Work->Close();
  Surfaces->Close();
  const TSEUCompileParams fixture = Params;
  UdrzbaEnv().RecordsParams = [fixture](TSEUCompileParams& P) {
    const TSEUCompileParams asked = P;
    P = fixture;
    P.Volby = asked.Volby;
    P.VsechnyOblasti = asked.VsechnyOblasti;
    P.Oblasti = asked.Oblasti;
  };
  TTestDoWCEDlg d(nullptr);
  d.Show();
  EXPECT_TRUE(d.StartBtn->isEnabled());
  EXPECT_FALSE(d.dtPozadovanyDatum->isEnabled());
  d.chbPozadovanyDatum->setChecked(true);
  d.chbPozadovanyDatumClick();
  EXPECT_TRUE(d.dtPozadovanyDatum->isEnabled());
  // In June only the term ending in May has been carried out.
  d.dtPozadovanyDatum->setDate(QDate(2027, 6, 15));
  d.chbArchivovat->setChecked(true);
  ForgetArchive();
  d.StartBtnClick();
  EXPECT_EQ(d.Naplneno(), 1);
  EXPECT_EQ(Archive->Steps, std::vector<std::string>{"doplnění údržby do historie PKU"});
  EXPECT_EQ(Archive->Depth, 0);
  EXPECT_TRUE(Archive->Outside.empty());
  d.dtPozadovanyDatum->setDate(QDate(2027, 9, 1));
  d.chbArchivovat->setChecked(false);
  d.StartBtnClick();
  EXPECT_EQ(d.Naplneno(), 1);
  d.StartBtnClick();
  EXPECT_EQ(d.Naplneno(), 0);
  TJivError error;
  const Ref<IWCEHistoryFile> history = TWCEHistoryFile::Open(CompileCreateOptions, "DATA", "Zelen", "", error);
  ASSERT_TRUE(history);
  EXPECT_EQ(history->ReadRecs(WCETypeOperating, TGrfIdt::Make(1, 30, 0, 11), false).size(), 2u);
  history->Close();
  UdrzbaEnv().RecordsParams = nullptr;
}

TEST_F(CompileSmall, TheObjectsHitAreThoseOfTheOperationsInTheTermRange) {
  AddOp(1, 30, {false, {100, 0, 0}}, 1, {{41, 42, 1}});
  AddOp(1, 80, {false, {2, 0, 0}}, 1, {{61, 63, 0}});
  AddOp(2, 140, {false, {5, 0, 0}}, 1, {{41, 41, 1}});
  const TSEUSources sources{Work.get(), Surfaces.get(), Areas.get(), Ops.get()};
  const TGrfIdt tree = TGrfIdt::Make(1, 30, 0, 11), lawn = TGrfIdt::Make(3, 80, 0, 1);
  const struct {
    const char* What;
    TSEUVolby Volby;
    std::vector<TGrfIdt> Found;
  } cases[] = {
      {"every term", {0, 0, 0}, {tree, lawn}},
      {"performed only", {SEUJenProvedene, 0, 0}, {tree}},
      {"terms ending 6/1 to 6/3", {SEUFiltrTerminu, 61, 63}, {lawn}},
      {"terms ending in the autumn", {SEUFiltrTerminu, 91, 113}, {}},
  };
  for (const auto& c : cases) {
    Params.Volby = c.Volby;
    std::vector<TGrfIdt> found;
    std::vector<std::string> log;
    EXPECT_EQ(UdrzbaZasazeneObjekty(Params, sources, found, log), seDone) << c.What;
    // The tree under both surfaces of area 1 is found once; the hedge outside area 2 not at all.
    EXPECT_EQ(found, c.Found) << c.What;
  }
}

class TTestHitDlg : public TZasazeneObjUdrzbouDlg {
public:
  using TZasazeneObjUdrzbouDlg::TZasazeneObjUdrzbouDlg;
  void Show() { AfterShow(); }
};

TEST_F(CompileSmall, TheObjectsHitBecomeTheSelectionWithTheirRectangle) {
  AddOp(1, 30, {false, {100, 0, 0}}, 1, {{41, 42, 1}});
  AddOp(1, 80, {false, {2, 0, 0}}, 1, {{61, 63, 0}});
  MaintenanceFixture::Work = "Zelen";
  Work->Close();
  Surfaces->Close();
  const TSEUCompileParams fixture = Params;
  UdrzbaEnv().RecordsParams = [fixture](TSEUCompileParams& P) {
    const TSEUCompileParams asked = P;
    P = fixture;
    P.Volby = asked.Volby;
    P.VsechnyOblasti = asked.VsechnyOblasti;
    P.Oblasti = asked.Oblasti;
  };
  std::vector<std::vector<TGrfIdt>> selected;
  UdrzbaEnv().SelectObjects = [&](const std::vector<TGrfIdt>& Found, bool, TMapRectF& Rect) {
    selected.push_back(Found);
    Rect.P1 = TMapCoordF{1, 2};
    Rect.P2 = TMapCoordF{3, 4};
    return true;
  };
  TTestHitDlg d(nullptr);
  d.Show();
  ASSERT_TRUE(d.StartBtn->isEnabled());
  // Terms ending in the autumn: nothing found, the dialog stays for another search.
  d.chbTerminy->setChecked(true);
  d.FiltrTermin() = {91, 113, 0};
  d.StartBtnClick();
  EXPECT_TRUE(d.Found().empty());
  EXPECT_TRUE(selected.empty());
  EXPECT_TRUE(d.StartBtn->isEnabled());
  d.chbTerminy->setChecked(false);
  d.chbJenProvedene->setChecked(true);
  d.StartBtnClick();
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0], std::vector<TGrfIdt>{TGrfIdt::Make(1, 30, 0, 11)});
  EXPECT_EQ(d.FoundRect().P2.X, 4);
  UdrzbaEnv().RecordsParams = nullptr;
  UdrzbaEnv().SelectObjects = nullptr;
}

TEST_F(CompileSmall, PricesComeFromTheListsOperatingPricesOnly) {
  AddOp(1, 30, {false, {100, 0, 0}}, 1, {{41, 42, 1}});  // {3, 30, 11}
  AddOp(1, 80, {false, {2, 0, 0}}, 1, {{61, 63, 0}});    // {3, 80, 12}, already at the list's price
  AddOp(2, 30, {false, {100, 0, 0}}, 1, {{41, 41, 1}});  // {3, 30, 11} in another area
  TJivError error;
  const Ref<IWCEPriceFile> prices = TWCEPriceFile::Open(
      CompileCreateOptions, TWCEPriceFile::TableInfo(), TablesJIV()->DefaultSession(), "DATA", "CENY_PKU", "", error);
  ASSERT_TRUE(prices) << JivErrorText(error);
  const auto price = [&](std::uint8_t Type, std::uint16_t Level, std::int32_t Operation, TWCE_SpecifPriceRec P) {
    TWCEPriceRec r;
    r.WCEType = Type;
    r.IdPrice = {3, Level, Operation, false, "", 0};
    r.SpecifPrice = P;
    ASSERT_TRUE(prices->AddRec(r));
  };
  price(WCETypeOperating, 30, 11, {true, {150, 160, 170}});
  price(WCETypeCapital, 30, 11, {false, {999, 0, 0}});
  price(WCETypeOperating, 80, 12, {false, {2, 0, 0}});
  const struct {
    const char* What;
    bool All;
    std::set<std::string> Chosen;
    std::int32_t Changed;
  } cases[] = {
      {"nothing chosen", false, {}, 0},
      {"the capital price chosen", false, {WCEPriceKeyText(WCETypeCapital, {3, 30, 11, false, "", 0})}, 0},
      {"all prices", true, {}, 2},
      {"again: nothing left to change", true, {}, 0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> log;
    EXPECT_EQ(UdrzbaAktualizaceCen(*prices, *Ops, c.All, c.Chosen, log), c.Changed) << c.What;
    EXPECT_EQ(log.back(), "Upraveno cenových záznamů: " + std::to_string(c.Changed)) << c.What;
  }
  // The operating price, never the capital one of the same identification.
  for (std::int32_t area : {1, 2}) {
    TUdrzbaOpRec op;
    ASSERT_TRUE(Ops->ReadRec(area, 1, op, false));
    EXPECT_EQ(op.SpecifPrice, (TWCE_SpecifPriceRec{true, {150, 160, 170}})) << area;
  }
  prices->Close();
}

class TTestAktCenDlg : public TAktCenUdrzbaDlg {
public:
  using TAktCenUdrzbaDlg::TAktCenUdrzbaDlg;
  void Show() { AfterShow(); }
};

TEST_F(CompileSmall, ThePriceDialogAppliesTheChosenOrEveryOperatingPrice) {
  AddOp(1, 30, {false, {100, 0, 0}}, 1, {{41, 42, 1}});  // {3, 30, 11}
  AddOp(1, 80, {false, {2, 0, 0}}, 1, {{61, 63, 0}});    // {3, 80, 12}
  AddOp(2, 30, {false, {100, 0, 0}}, 1, {{41, 41, 1}});  // {3, 30, 11} in another area
  TJivError error;
  const Ref<IWCEPriceFile> prices = TWCEPriceFile::Open(
      CompileCreateOptions, TWCEPriceFile::TableInfo(), TablesJIV()->DefaultSession(), "DATA", "CENY_PKU", "", error);
  ASSERT_TRUE(prices) << JivErrorText(error);
  const auto price = [&](std::uint8_t Type, std::uint16_t Level, std::int32_t Operation, TWCE_SpecifPriceRec P) {
    TWCEPriceRec r;
    r.WCEType = Type;
    r.IdPrice = {3, Level, Operation, false, "", 0};
    r.SpecifPrice = P;
    ASSERT_TRUE(prices->AddRec(r));
  };
  price(WCETypeOperating, 30, 11, {true, {150, 160, 170}});
  price(WCETypeCapital, 30, 11, {false, {999, 0, 0}});
  price(WCETypeOperating, 80, 12, {false, {3.5, 0, 0}});

  // The choice lists the operating prices only, each under its key.
  const std::vector<TWCEPriceBrw::TMultiVyberItem> items = TWCEPriceBrw::MultiVyberItems(*prices, WCETypeOperating);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].Key, WCEPriceKeyText(WCETypeOperating, {3, 30, 11, false, "", 0}));
  EXPECT_EQ(items[1].Key, WCEPriceKeyText(WCETypeOperating, {3, 80, 12, false, "", 0}));
  EXPECT_NE(items[0].Text.find("150.00 Kč"), std::string::npos) << items[0].Text;
  EXPECT_NE(items[1].Text.find("operace 12"), std::string::npos) << items[1].Text;
  prices->Close();

  std::set<std::string> offered;
  struct TKeep {
    std::function<bool(std::set<std::string>&)> Choose = TAktCenUdrzbaDlg::ChoosePrices;
    ~TKeep() { TAktCenUdrzbaDlg::ChoosePrices = Choose; }
  } keep;
  TAktCenUdrzbaDlg::ChoosePrices = [&offered](std::set<std::string>& Sele) {
    Sele = offered;
    return true;
  };
  TTestAktCenDlg d(nullptr);
  d.Show();
  EXPECT_TRUE(d.StartBtn->isEnabled());
  EXPECT_FALSE(d.SeznamCenBtn->isEnabled());
  d.chbVsechno->setChecked(false);
  d.chbVsechnoClick();
  EXPECT_TRUE(d.SeznamCenBtn->isEnabled());
  EXPECT_FALSE(d.StartBtn->isEnabled()) << "nothing chosen yet";

  const struct {
    const char* What;
    bool All;
    std::set<std::string> Chosen;
    std::int32_t Changed;
  } cases[] = {
      {"a capital price chosen", false, {WCEPriceKeyText(WCETypeCapital, {3, 30, 11, false, "", 0})}, 0},
      {"a price no longer in the list", false, {WCEPriceKeyText(WCETypeOperating, {3, 30, 99, false, "", 0})}, 0},
      {"the trees' price chosen", false, {items[0].Key}, 2},
      {"every price: the lawns' left", true, {}, 1},
      {"every price again: nothing left", true, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    d.chbVsechno->setChecked(c.All);
    d.chbVsechnoClick();
    if (!c.All) {
      offered = c.Chosen;
      d.SeznamCenBtnClick();
      EXPECT_EQ(d.PocetVybranychNumLb->text(), QString::number(c.Chosen.size()));
    }
    ASSERT_TRUE(d.StartBtn->isEnabled());
    d.StartBtnClick();
    EXPECT_EQ(d.Pocet(), c.Changed);
    const std::vector<std::string>& log = d.Log();
    EXPECT_EQ(log.front(), "Aktualizace cen operací údržby");
    EXPECT_NE(std::find(log.begin(), log.end(), "Upraveno cenových záznamů: " + std::to_string(c.Changed)), log.end());
    EXPECT_EQ(log.back(), "Zpracování ukončeno");
  }
  for (const auto& [area, level, expected] :
       {std::tuple{1, 30, TWCE_SpecifPriceRec{true, {150, 160, 170}}}, std::tuple{2, 30, TWCE_SpecifPriceRec{true, {150, 160, 170}}},
        std::tuple{1, 80, TWCE_SpecifPriceRec{false, {3.5, 0, 0}}}}) {
    bool seen = false;
    for (const TUdrzbaOpRec& op : Ops->Operations(area, false))
      if (op.IdPrice.Level == level) {
        seen = true;
        EXPECT_EQ(op.SpecifPrice, expected) << area << "/" << level;
      }
    EXPECT_TRUE(seen) << area << "/" << level;
  }
}

}  // namespace
}  // namespace korvi::udrzbatest
