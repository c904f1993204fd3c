// The parcel drawing built from an exchange file's parcels, as GDAL's reader of the format
// assembles them from the boundary lines: the point location over the built drawing agrees with
// geosop's point-in-polygon at random points, and the object table and the label list hold every
// parcel under its register id and number.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "base/R_AreaQuery.h"
#include "cmake/ProgramPaths.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/cadastre/parcels/R_ParFixture.h"
#include "layers/cadastre/parcels/S_ParFile.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/S_LayerComm.h"
#include "layers/grf/S_PileFile.h"

namespace korvi {
namespace {

bool ToolThere(const char* Tool) {
  return std::system((std::string("command -v ") + Tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string RunTool(const std::string& Cmd) {
  std::string out;
  FILE* p = ::popen(Cmd.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << Cmd;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(::pclose(p), 0) << Cmd << "\n" << out;
  return out;
}

std::string Num(double V) {
  char b[64];
  std::snprintf(b, sizeof b, "%.3f", V);
  return b;
}

double SegmentDistance(const TMapCoordF& P, const TMapCoordF& A, const TMapCoordF& B) {
  const double dy = B.Y - A.Y, dx = B.X - A.X, l = dy * dy + dx * dx;
  double t = l > 0 ? ((P.Y - A.Y) * dy + (P.X - A.X) * dx) / l : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(P.Y - (A.Y + t * dy), P.X - (A.X + t * dx));
}

class ParFixture : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    if (!ToolThere("ogr2ogr") || !ToolThere("geosop")) GTEST_SKIP() << "GDAL's ogr2ogr or geosop is missing";
    TablesFixture::SetUp();
    // GDAL keeps its working database beside the exchange file: it reads a copy.
    Work = std::filesystem::temp_directory_path() / ("korvi-parfix-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Work);
    std::filesystem::copy_file(std::string(KORVI_TEST_DATA) + "/parcels.vfk", Work / "parcels.vfk");
    RunTool("ogr2ogr -f CSV -lco GEOMETRY=AS_WKT " + (Work / "par.csv").string() + " " + (Work / "parcels.vfk").string() +
        " PAR 2>&1");
    std::string error;
    ASSERT_TRUE(ReadOgrParcelCsv((Work / "par.csv").string(), Parcels, error)) << error;
    ASSERT_FALSE(Parcels.empty());
    ASSERT_TRUE(WriteParcelTables(Session, "DATA", Parcels, error)) << error;
  }
  void TearDown() override {
    if (!Work.empty()) std::filesystem::remove_all(Work);
    TablesFixture::TearDown();
  }
  std::filesystem::path Work;
  std::vector<TParFixtureParcel> Parcels;
};

TEST_F(ParFixture, PointLocationOverTheDrawingAgreesWithGeosop) {
  // The polygons as GDAL gave them (negated S-JTSK) and random points over them and a margin,
  // kept off the boundaries where the two answers may round differently.
  std::ofstream polys(Work / "polys.wkt");
  double y1 = 1e12, y2 = -1e12, x1 = 1e12, x2 = -1e12;
  for (const TParFixtureParcel& p : Parcels) {
    ASSERT_EQ(p.Rings.size(), 1u);
    polys << "POLYGON ((";
    for (const TMapCoordF& c : p.Rings[0]) {
      polys << Num(-c.Y) << " " << Num(-c.X) << ",";
      y1 = std::min(y1, c.Y), y2 = std::max(y2, c.Y), x1 = std::min(x1, c.X), x2 = std::max(x2, c.X);
    }
    polys << Num(-p.Rings[0][0].Y) << " " << Num(-p.Rings[0][0].X) << "))\n";
  }
  polys.close();
  std::mt19937 rng(119);
  std::uniform_real_distribution<double> y(y1 - 10, y2 + 10), x(x1 - 10, x2 + 10);
  std::vector<TMapCoordF> points;
  std::ofstream pts(Work / "pts.wkt");
  while (points.size() < 400) {
    const TMapCoordF c{y(rng), x(rng)};
    bool near = false;
    for (const TParFixtureParcel& p : Parcels)
      for (std::size_t i = 0; i < p.Rings[0].size(); ++i)
        near = near || SegmentDistance(c, p.Rings[0][i], p.Rings[0][(i + 1) % p.Rings[0].size()]) < 0.01;
    if (near) continue;
    points.push_back(c);
    pts << "POINT (" << Num(-c.Y) << " " << Num(-c.X) << ")\n";
  }
  pts.close();
  // geosop answers every polygon against every point, polygon by polygon.
  const std::string said =
      RunTool("geosop -a " + (Work / "polys.wkt").string() + " -b " + (Work / "pts.wkt").string() + " -f txt contains");
  std::vector<std::string> answers;
  std::size_t p = 0;
  while (p < said.size()) {
    const std::size_t e = said.find('\n', p);
    answers.push_back(said.substr(p, e == std::string::npos ? std::string::npos : e - p));
    p = e == std::string::npos ? said.size() : e + 1;
  }
  ASSERT_EQ(answers.size(), Parcels.size() * points.size());

  TJivError e;
  Ref<IPileFile> pile = TPileFile::Open(Session, "DATA", ParPileTable, "", false, e);
  ASSERT_TRUE(pile) << e.ToString();
  int inside = 0, outside = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    std::uint32_t want = 0;
    for (std::size_t k = 0; k < Parcels.size(); ++k)
      if (answers[k * points.size() + i] == "true") {
        ASSERT_EQ(want, 0u) << "the parcels do not overlap";
        want = static_cast<std::uint32_t>(Parcels[k].EntNumber);
      }
    EXPECT_EQ(TLayerComm::LocateArea2(pile, 3, points[i]), want) << "at Y " << Num(points[i].Y) << " X " << Num(points[i].X);
    (want ? inside : outside)++;
  }
  // Both answers are exercised.
  EXPECT_GT(inside, 100);
  EXPECT_GT(outside, 50);
}

TEST_F(ParFixture, ObjectsAndLabelsCarryTheRegisterIdsAndNumbers) {
  // The fixture's parcels, as the register lists them (id, numbering, stem, subdivision).
  struct TWant {
    const char* Id;
    std::uint8_t Numbering;
    std::uint32_t Tribe;
    std::uint16_t Sap;
  };
  const TWant want[] = {{"4001", 2, 101, 0}, {"4002", 2, 102, 2}, {"4003", 2, 103, 0},
                        {"4004", 2, 104, 0}, {"4005", 1, 105, 0}, {"4006", 2, 106, 0}};
  ASSERT_EQ(Parcels.size(), std::size(want));
  TJivError e;
  Ref<IGrfFile> obj = TGrfFile::FreeOpen(ltPar, Mgr->DefaultSession(), "DATA", ParObjTable, "", 0, "",
                                         TGrfFile::PublicOptions(ltPar), e);
  ASSERT_TRUE(obj) << e.ToString();
  Ref<IPARFile> lst = TParFile::Open("DATA", ParLstTable, TjivTableOpenOptions{ooTestType, ooTestFields}, e);
  ASSERT_TRUE(lst) << e.ToString();
  EXPECT_EQ(lst->RecordCount(), std::size(want));
  for (const TWant& w : want) {
    SCOPED_TRACE(w.Id);
    const auto it = std::find_if(Parcels.begin(), Parcels.end(), [&](const TParFixtureParcel& p) { return p.Id == w.Id; });
    ASSERT_NE(it, Parcels.end());
    EXPECT_EQ(it->Numbering, w.Numbering);
    EXPECT_EQ(it->PlotID.CadNumber, 600001);
    EXPECT_EQ(it->PlotID.PlotNumber.Tribe, w.Tribe);
    EXPECT_EQ(it->PlotID.PlotNumber.Sap, w.Sap);
    Ref<IGrfObject> o = obj->ObjectReadGrf(TGrfIdt::Make(3, 3, 0, std::atoi(w.Id)));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->GetAppData("ISKN_ID"), w.Id);
    EXPECT_EQ(o->GetAppData("Tribe"), std::to_string(w.Tribe));
    EXPECT_EQ(o->GetAppData("Sap"), std::to_string(w.Sap));
    EXPECT_EQ(lst->GetISKNID(it->PlotID), w.Id);
    tPlotRec r;
    ASSERT_TRUE(lst->RecordRead(std::string(w.Id), r));
    // The label lies inside its parcel.
    EXPECT_TRUE(PointInLines(TMapCoordF{r.Point.Y / 1000.0, r.Point.X / 1000.0}, it->Rings));
  }
}

}  // namespace
}  // namespace korvi
