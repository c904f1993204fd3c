// The bordered area layers' point identification and location, the location of objects by their
// largest share and the lengths of lines per area, each against GDAL's SQLite dialect
// (ST_Contains, ST_Area(ST_Intersection), ST_Length(ST_Intersection)) on the very polygons the
// fixture builder turned into the layer's tables: the cadastral areas, regions, districts, city
// districts and the municipalities on either of their levels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

#include "layers/thematic/area/tests/AreaFixtureKit.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/T_MapObject.h"
#include "objects/T_ObjArea.h"
#include "ui/R_Msg.h"

// The tables run on the embedded engine only.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi {
namespace {

using namespace areatest;

double SegmentDistance(const TMapCoordF& P, const TMapCoordF& A, const TMapCoordF& B) {
  const double dy = B.Y - A.Y, dx = B.X - A.X, l = dy * dy + dx * dx;
  double t = l > 0 ? ((P.Y - A.Y) * dy + (P.X - A.X) * dx) / l : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(P.Y - (A.Y + t * dy), P.X - (A.X + t * dx));
}

// A member and the level its areas are written on and asked about.
struct TGdalCase {
  const TAreaMember* (*Member)();
  std::uint16_t Level;
  const char* Name;
};

const TAreaMember* Cad() { return &CadMember(); }
const TAreaMember* Reg() { return &RegMember(); }
const TAreaMember* Tws() { return &TwsMember(); }
const TAreaMember* Dst() { return &DstMember(); }
const TAreaMember* Vlg() { return &VlgMember(); }

class AreaGdal : public tablestest::TablesFixture, public ::testing::WithParamInterface<TGdalCase> {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    // The layers attach their pile tables in the session of the application's tables.
    Mgr->SessionAddAlias("applic", "eng");
    Areas = MakeCells(118);
    std::vector<TAreaFixtureArea> areas;
    std::string error;
    ASSERT_TRUE(ReadOgrAreaCsv(Folder.WriteAreas(Areas), areas, error)) << error;
    ASSERT_EQ(areas.size(), Areas.size());
    Member = GetParam().Member();
    Level = GetParam().Level;
    for (TAreaFixtureArea& a : areas) a.Level = Level;
    ASSERT_TRUE(WriteAreaTables(Session, "DATA", *Member, areas, error)) << error;
    Layer = TLayerArea::CreateWithCfg(*Member);
    Layer->SetDatabaseName("DATA");
    Layer->Activate();
    ASSERT_TRUE(Layer->ExistsPileFile() && Layer->ExistsObjFile() && Layer->ExistsDataFile());
  }
  void TearDown() override {
    if (Layer) Layer->Deactivate();
    Layer = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  // A centimetre or more from every border and from the 100 m tiles' borders of the pile.
  bool Clear(const TMapCoordF& P) const {
    const double ty = std::fmod(P.Y, 100), tx = std::fmod(P.X, 100);
    if (std::min({ty, 100 - ty, tx, 100 - tx}) < 0.01) return false;
    for (const TCell& c : Areas)
      for (const auto& r : c.Rings)
        for (std::size_t i = 0; i < r.size(); ++i)
          if (SegmentDistance(P, r[i], r[(i + 1) % r.size()]) < 0.01) return false;
    return true;
  }
  std::int32_t LocatePoint(const TMapCoordF& P) { return Layer->LocatePointOnLevel(P, Level); }
  std::int32_t Locate(const Ref<IGrfObject>& O, double Sum) { return Layer->LocateOnLevel(O, Sum, Level); }
  TIntersections LineIntersection(const TLines& L) { return Layer->LineIntersectionOnLevel(L, Level); }
  std::vector<TCell> Areas;
  TOgrFolder Folder;
  const TAreaMember* Member = nullptr;
  std::uint16_t Level = 0;
  Ref<TLayerArea> Layer;
};

// A canvas whose projection says the scale; identification reads it for the scale range only.
Ref<IMapCanvas> ScaleCanvas(double Scale, QImage& Map, QImage& Ident) {
  Map = QImage(50, 50, QImage::Format_ARGB32);
  Ident = QImage(50, 50, QImage::Format_ARGB32);
  Ref<TMapCanvasWindow> c =
      MakeRef<TMapCanvasWindow>(TTargetID{twIdent, 0}, Map, Ident, [](const TSnapInfo&) { return 1; });
  c->Projection()->SetProjection(96, TMapCoordF{Y0, X0}, Scale, 0);
  return c;
}

TEST_P(AreaGdal, PointsAgreeWithStContains) {
  std::mt19937 rng(4118);
  // The territory and a margin around it, where no area is.
  std::uniform_real_distribution<double> y(Y0 - 150, Y0 + Cells * CellSize + 150), x(X0 - 150, X0 + Cells * CellSize + 150);
  std::vector<TMapCoordF> points;
  std::vector<std::string> wkts;
  while (points.size() < 3000) {
    const TMapCoordF p{y(rng), x(rng)};
    if (!Clear(p)) continue;
    points.push_back(p);
    wkts.push_back(PointWkt(p));
  }
  Folder.WriteLayer("pts", "pid", wkts);
  std::map<int, std::set<std::int32_t>> want;
  for (const auto& f : Folder.Query("SELECT p.pid, a.number FROM pts p, areas a WHERE ST_Contains(a.geometry, p.geometry)"))
    want[std::stoi(f.at("pid"))].insert(std::stoi(f.at("number")));

  QImage map, ident;
  // Inside every member's default scale range (the regions and districts from 1:10000 up).
  const Ref<IMapCanvas> canvas = ScaleCanvas(20000, map, ident);
  int inside = 0, outside = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE("point " + std::to_string(i) + " " + PointWkt(points[i]));
    const std::set<std::int32_t>& w = want[static_cast<int>(i)];
    ASSERT_LE(w.size(), 1u) << "the cells do not overlap";
    const std::int32_t expected = w.empty() ? 0 : *w.begin();
    EXPECT_EQ(LocatePoint(points[i]), expected);
    // The first level is the one the layer's own questions ask about.
    if (Level == Member->Types.front().Level) {
      EXPECT_EQ(Layer->LocatePoint(points[i]), expected);
    }
    Ref<IMapObjects> found = MakeRef<TMapObjects>();
    const TMapRectF r{TMapCoordF{points[i].Y - 2, points[i].X - 3}, TMapCoordF{points[i].Y + 2, points[i].X + 3}, 0};
    ASSERT_EQ(Layer->Ident(0, canvas, r, found), lrOK);
    std::vector<std::int32_t> got;
    for (int k = 0; k < found->Count(); ++k) {
      Ref<IGrfObject> o = QueryInterface<IGrfObject>(found->GetObject(k));
      ASSERT_TRUE(o);
      EXPECT_EQ(o->LayerType(), Member->Kind);
      EXPECT_EQ(o->Idt().Level, Level);
      got.push_back(o->Number());
    }
    EXPECT_EQ(got, w.empty() ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{expected});
    (expected ? inside : outside)++;
  }
  // Both answers are exercised.
  EXPECT_GT(inside, 2000);
  EXPECT_GT(outside, 100);
}

TEST_P(AreaGdal, ObjectsGoToTheirLargestShareAsStIntersectionSays) {
  std::mt19937 rng(2118);
  std::uniform_real_distribution<double> y(Y0 - 100, Y0 + Cells * CellSize + 100),
      x(X0 - 100, X0 + Cells * CellSize + 100), size(5, 160), unit(0, 1);
  std::vector<Ref<IGrfObject>> objects;
  std::vector<std::string> wkts;
  for (int i = 0; i < 400; ++i) {
    // A star of 3 to 8 points about a random centre (not convex from 5 points on).
    const TMapCoordF c{y(rng), x(rng)};
    const int n = 3 + i % 6;
    const double r = size(rng);
    TDynCoordFArray ring;
    for (int k = 0; k < n; ++k) {
      const double a = 2 * M_PI * k / n, rr = r * (k % 2 && n > 4 ? 0.3 + 0.4 * unit(rng) : 1);
      ring.push_back(TMapCoordF{std::nearbyint((c.Y + rr * std::sin(a)) * 1000) / 1000,
                                std::nearbyint((c.X + rr * std::cos(a)) * 1000) / 1000});
    }
    auto o = MakeRef<tObjArea>();
    o->SetElementCount(1);
    o->SetElementCoords(0, ring);
    objects.push_back(o);
    wkts.push_back(PolygonWkt({ring}));
  }
  Folder.WriteLayer("objs", "oid", wkts);
  std::map<int, std::map<std::int32_t, double>> share;
  for (const auto& f : Folder.Query("SELECT o.oid, a.number, ST_Area(ST_Intersection(a.geometry, o.geometry)) AS s, "
                                    "ST_Area(o.geometry) AS oa FROM objs o, areas a "
                                    "WHERE ST_Intersects(a.geometry, o.geometry)"))
    share[std::stoi(f.at("oid"))][std::stoi(f.at("number"))] = std::stod(f.at("s")) / std::stod(f.at("oa"));

  int winners = 0, zeros = 0, split = 0;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    SCOPED_TRACE("object " + wkts[i]);
    const auto& s = share[static_cast<int>(i)];
    double total = 0, best = 0, second = 0;
    std::int32_t winner = 0;
    for (const auto& [n, v] : s) {
      total += v;
      if (v > best) {
        second = best;
        best = v;
        winner = n;
      } else {
        second = std::max(second, v);
      }
    }
    if (best - second < 1e-6) continue;  // a tie decides by reading order
    split += s.size() > 1;
    for (double sum : {0.0, 0.5, 0.9}) {
      if (std::abs(total - sum) < 1e-6) continue;
      const std::int32_t got = Locate(objects[i], sum);
      if (total > sum) {
        EXPECT_EQ(got, winner) << "sum " << sum << " total " << total;
        ++winners;
      } else {
        EXPECT_EQ(got, 0) << "sum " << sum << " total " << total;
        ++zeros;
      }
    }
  }
  EXPECT_GT(winners, 600);
  EXPECT_GT(zeros, 30);
  EXPECT_GT(split, 150) << "most objects lie over several areas";
}

TEST_P(AreaGdal, LineLengthsPerAreaAgreeWithStLength) {
  std::mt19937 rng(8118);
  std::uniform_real_distribution<double> y(Y0 - 200, Y0 + Cells * CellSize + 200),
      x(X0 - 200, X0 + Cells * CellSize + 200), step(-400, 400);
  std::vector<TDynCoordFArray> lines;
  std::vector<std::string> wkts;
  for (int i = 0; i < 300; ++i) {
    TDynCoordFArray l{TMapCoordF{y(rng), x(rng)}};
    for (int k = 1 + i % 5; k > 0; --k) l.push_back(TMapCoordF{l.back().Y + step(rng), l.back().X + step(rng)});
    for (TMapCoordF& p : l) p = TMapCoordF{std::nearbyint(p.Y * 1000) / 1000, std::nearbyint(p.X * 1000) / 1000};
    lines.push_back(l);
    wkts.push_back(LineWkt(l));
  }
  Folder.WriteLayer("lines", "lid", wkts);
  std::map<int, std::map<std::int32_t, double>> want;
  for (const auto& f : Folder.Query("SELECT l.lid, a.number, ST_Length(ST_Intersection(a.geometry, l.geometry)) AS s "
                                    "FROM lines l, areas a WHERE ST_Intersects(a.geometry, l.geometry)")) {
    const double s = std::stod(f.at("s"));
    if (s > 1e-9) want[std::stoi(f.at("lid"))][std::stoi(f.at("number"))] = s;
  }
  int stretches = 0, none = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("line " + wkts[i]);
    std::map<std::int32_t, double> got;
    std::map<std::int32_t, int> gotPieces;
    for (const TIntersection& it : LineIntersection({lines[i]})) {
      EXPECT_TRUE(got.emplace(it.Number, it.Size).second) << "one entry per area";
      gotPieces[it.Number] = static_cast<int>(it.Lines.size());
      EXPECT_GT(it.Size, 0);
      double clipped = 0;
      for (const auto& stretch : it.Lines)
        for (std::size_t k = 1; k < stretch.size(); ++k)
          clipped += std::hypot(stretch[k].Y - stretch[k - 1].Y, stretch[k].X - stretch[k - 1].X);
      EXPECT_NEAR(clipped, it.Size, 1e-6) << "the stretches make the length";
    }
    // The crossings with slanted borders fall on the map's millimetre grid: each end of a stretch
    // may lie up to a millimetre from GDAL's, and nothing more.
    const auto& w = want[static_cast<int>(i)];
    std::set<std::int32_t> numbers;
    for (const auto& [n, len] : w) numbers.insert(n);
    for (const auto& [n, len] : got) numbers.insert(n);
    for (std::int32_t n : numbers) {
      const double ours = got.count(n) ? got[n] : 0, theirs = w.count(n) ? w.at(n) : 0;
      const int ends = 2 * std::max(1, gotPieces.count(n) ? gotPieces[n] : 1);
      EXPECT_NEAR(ours, theirs, ends * 0.001 + 1e-6 * theirs) << "area " << n;
    }
    stretches += static_cast<int>(w.size());
    none += w.empty();
  }
  EXPECT_GT(stretches, 1000);
  EXPECT_GT(none, 3) << "some lines miss the territory";
}

INSTANTIATE_TEST_SUITE_P(Members, AreaGdal,
                         ::testing::Values(TGdalCase{Cad, 40, "Cadaster"}, TGdalCase{Reg, 100, "Region"},
                                           TGdalCase{Tws, 110, "Township"}, TGdalCase{Dst, 50, "District"},
                                           TGdalCase{Vlg, 120, "Village"}, TGdalCase{Vlg, 121, "VillageEC"}),
                         [](const ::testing::TestParamInfo<TGdalCase>& I) { return std::string(I.param.Name); });

}  // namespace
}  // namespace korvi
