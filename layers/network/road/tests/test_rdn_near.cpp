// The nearest road lap and junction: a generated network measured against GEOS within 1 mm (point
// and polyline queries), and the rules of the search: ties keep the lap read first, a lap exactly
// at the limit is not found, a junction within 0.0001 counts as 0, unreadable items give 0.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>

#include "layers/network/road/R_RdnNear.h"

namespace korvi {
namespace {

constexpr double Y0 = -1045000, X0 = -745000;  // a town in the national grid

std::string Pt(const TMapCoordF& C) {
  std::ostringstream s;
  s.precision(12);
  s << C.Y << ' ' << C.X;
  return s.str();
}

std::string LineWkt(const TDynCoordFArray& Line) {
  std::string w = "LINESTRING(";
  for (std::size_t k = 0; k < Line.size(); ++k) w += (k ? ", " : "") + Pt(Line[k]);
  return w + ")";
}

bool HaveGeos() { return std::system("command -v geosop >/dev/null 2>&1") == 0; }

// The distance GEOS gives from the geometry A to each geometry of the list, in order.
std::vector<double> GeosDistances(const std::string& A, const std::vector<std::string>& Geometries) {
  const std::string file = ::testing::TempDir() + "rdn_geos_" + std::to_string(::getpid()) + ".wkt";
  {
    std::FILE* f = std::fopen(file.c_str(), "w");
    for (const std::string& g : Geometries) std::fprintf(f, "%s\n", g.c_str());
    std::fclose(f);
  }
  std::vector<double> out;
  const std::string cmd = "geosop -a " + file + " -b '" + A + "' -f txt distance";
  if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out.push_back(std::strtod(buf, nullptr));
    ::pclose(p);
  }
  std::remove(file.c_str());
  return out;
}

// The index of the strictly smallest value below Limit (the first of equals), -1 for none; and
// whether the answer is clear of rounding: no other value and not the limit within 1 mm of it.
std::pair<int, bool> Expected(const std::vector<double>& D, double Limit) {
  int best = -1;
  for (std::size_t i = 0; i < D.size(); ++i)
    if (D[i] < (best < 0 ? Limit : D[std::size_t(best)])) best = int(i);
  const double b = best < 0 ? Limit : D[std::size_t(best)];
  bool clear = std::abs(b - Limit) > 1e-3 || best < 0;
  for (std::size_t i = 0; i < D.size(); ++i)
    if (int(i) != best && std::abs(D[i] - b) <= 1e-3) clear = false;
  return {best, clear};
}

TEST(RdnNear, AgreesWithGeosOnAGeneratedNetwork) {
  if (!HaveGeos()) GTEST_SKIP() << "geosop is not installed";
  std::mt19937 rng(1150);
  std::uniform_real_distribution<double> u(0, 200);
  const auto at = [&] { return TMapCoordF{Y0 + u(rng), X0 + u(rng)}; };
  std::vector<TRdnLapCandidate> laps;
  std::vector<std::string> lapWkt;
  for (int i = 0; i < 30; ++i) {
    TRdnLapCandidate c;
    c.Idt = TGrfIdt::Make(2, 1, 0, i + 1);
    TDynCoordFArray line;
    for (int k = 0; k < 2 + i % 3; ++k) line.push_back(at());
    c.Lines = {line};
    c.Junction1 = std::to_string(100 + i);
    c.Junction2 = std::to_string(101 + i);
    c.RoadClass = std::to_string(i % 6);
    c.RoadNumber = "II/" + std::to_string(i);
    laps.push_back(c);
    lapWkt.push_back(LineWkt(line));
  }
  std::vector<TMapCoordF> junctions;
  std::vector<std::string> junctionWkt;
  for (int i = 0; i < 20; ++i) {
    junctions.push_back(at());
    junctionWkt.push_back("POINT(" + Pt(junctions.back()) + ")");
  }

  int checked = 0, found = 0;
  for (int q = 0; q < 50; ++q) {
    // Points first, then polylines of two or three vertices.
    TDynCoordFArray query;
    for (int k = 0; k < (q < 30 ? 1 : 2 + q % 2); ++k) query.push_back(TMapCoordF{Y0 - 20 + u(rng) * 1.2, X0 - 20 + u(rng) * 1.2});
    const double dist = 2 + u(rng) / 8;
    // The lap distance of a polyline is the greatest of its vertices' distances.
    std::vector<double> lapD(laps.size(), 0);
    for (const TMapCoordF& v : query) {
      const std::vector<double> d = GeosDistances("POINT(" + Pt(v) + ")", lapWkt);
      ASSERT_EQ(d.size(), laps.size());
      for (std::size_t i = 0; i < d.size(); ++i) lapD[i] = std::max(lapD[i], d[i]);
    }
    TRdnNearLap near(query, dist);
    for (std::size_t i = 0; i < laps.size(); ++i) {
      EXPECT_NEAR(near.Distance(laps[i]), lapD[i], 1e-3) << q << " lap " << i;
      near.Visit(laps[i]);
    }
    const auto [best, clear] = Expected(lapD, dist);
    if (clear) {
      ++checked;
      ASSERT_EQ(near.Found(), best >= 0) << q;
      if (best >= 0) {
        ++found;
        const TRdnLapCandidate& l = laps[std::size_t(best)];
        EXPECT_EQ(near.Info().Idt, l.Idt) << q;
        EXPECT_EQ(near.Info().RoadLap.Junction1, 100 + best);
        EXPECT_EQ(near.Info().RoadLap.Junction2, 101 + best);
        EXPECT_EQ(near.Info().RoadClass, TRoadClass(best % 6));
        EXPECT_EQ(near.Info().RoadNumber, l.RoadNumber);
        EXPECT_NEAR(near.Best(), lapD[std::size_t(best)], 1e-3);
      }
    }
    // The rectangle to read holds every lap that can be found.
    if (near.Found()) {
      const TMapRectF r = near.SearchRect();
      EXPECT_LE(std::min(r.P1.Y, r.P2.Y), query[0].Y - dist + 1e-9);
      EXPECT_GE(std::max(r.P1.X, r.P2.X), query[0].X + dist - 1e-9);
    }

    if (query.size() == 1) {
      const std::vector<double> jd = GeosDistances("POINT(" + Pt(query[0]) + ")", junctionWkt);
      ASSERT_EQ(jd.size(), junctions.size());
      TRdnNearJunction nj(query[0], dist * 3);
      for (std::size_t i = 0; i < junctions.size(); ++i)
        nj.Visit(TGrfIdt::Make(1, 3, 0, int(i) + 1), junctions[i], std::to_string(500 + i));
      const auto [jbest, jclear] = Expected(jd, dist * 3);
      if (jclear) {
        ASSERT_EQ(nj.Found(), jbest >= 0) << q;
        EXPECT_EQ(nj.Info().RoadLap.Junction1, 0);
        EXPECT_EQ(nj.Info().RoadLap.Junction2, jbest >= 0 ? 500 + jbest : 0);
        if (jbest >= 0) {
          EXPECT_NEAR(nj.Best(), jd[std::size_t(jbest)], 1e-3);
        }
      }
    }
  }
  // The generated queries must exercise both answers.
  EXPECT_GT(checked, 40);
  EXPECT_GT(found, 10);
  EXPECT_LT(found, checked);
}

TEST(RdnNear, TiesLimitsAndItems) {
  const TDynCoordFArray line{{0, 0}, {0, 10}};
  const auto lap = [&](int Number, double Y, const char* J1, const char* RoadClass) {
    TRdnLapCandidate c;
    c.Idt = TGrfIdt::Make(2, 1, 0, Number);
    c.Lines = {{{Y, 0}, {Y, 10}}};
    c.Junction1 = J1;
    c.Junction2 = "2";
    c.RoadClass = RoadClass;
    c.RoadNumber = "D1";
    return c;
  };
  {
    // Two laps at the same distance: the one read first.
    TRdnNearLap near(TDynCoordFArray{{1, 5}}, 5);
    near.Visit(lap(1, 3, "1", "1"));
    near.Visit(lap(2, -1, "1", "1"));
    ASSERT_TRUE(near.Found());
    EXPECT_EQ(near.Info().Idt.Number, 1);
    EXPECT_EQ(near.Best(), 2);
  }
  {
    // A lap exactly at the limit is not found.
    TRdnNearLap near(TDynCoordFArray{{1, 5}}, 2);
    near.Visit(lap(1, 3, "1", "1"));
    EXPECT_FALSE(near.Found());
    EXPECT_TRUE(RoadLapIsEmpty(near.Info().RoadLap));
    EXPECT_TRUE(near.Info().Idt.IsNull());
  }
  {
    // A polyline is as far as its farthest vertex: the lap at 1 and 9 loses to the one at 4 and 4.
    TRdnNearLap near(TDynCoordFArray{{1, 5}, {9, 5}}, 20);
    near.Visit(lap(1, 0, "1", "1"));
    near.Visit(lap(2, 5, "7", "2"));
    ASSERT_TRUE(near.Found());
    EXPECT_EQ(near.Info().Idt.Number, 2);
    EXPECT_EQ(near.Best(), 4);
    EXPECT_EQ(near.Info().RoadLap.Junction1, 7);
    EXPECT_EQ(near.Info().RoadClass, rcSpeedWay);
  }
  {
    // Items that are no decimal numbers read as 0; a class past the list is unknown.
    TRdnNearLap near(TDynCoordFArray{{0, 5}}, 1);
    near.Visit(lap(3, 0, "x1", "9"));
    ASSERT_TRUE(near.Found());
    EXPECT_EQ(near.Info().RoadLap.Junction1, 0);
    EXPECT_EQ(near.Info().RoadLap.Junction2, 2);
    EXPECT_EQ(near.Info().RoadClass, rcUnknown);
    TRdnNearLap none(TDynCoordFArray{}, 1);
    none.Visit(lap(3, 0, "1", "1"));
    EXPECT_FALSE(none.Found()) << "a query without vertices finds nothing";
  }
  {
    // Junctions within 0.0001 count as 0: the first of them wins over every farther one.
    TRdnNearJunction nj({10, 10}, 1);
    nj.Visit(TGrfIdt::Make(1, 3, 0, 1), {10.5, 10}, "11");
    nj.Visit(TGrfIdt::Make(1, 3, 0, 2), {10.00005, 10}, "12");
    nj.Visit(TGrfIdt::Make(1, 3, 0, 3), {10, 10.00002}, "13");
    nj.Visit(TGrfIdt::Make(1, 3, 0, 4), {10, 10}, "14");
    ASSERT_TRUE(nj.Found());
    EXPECT_EQ(nj.Info().RoadLap.Junction2, 12);
    EXPECT_EQ(nj.Info().Idt.Number, 2);
    EXPECT_EQ(nj.Best(), 0);
    EXPECT_TRUE(nj.Info().RoadNumber.empty());
    EXPECT_EQ(nj.Info().RoadClass, rcUnknown);
  }
  {
    // Nothing nearer than the limit: false, Junction2 0.
    TRdnNearJunction nj({10, 10}, 1);
    nj.Visit(TGrfIdt::Make(1, 3, 0, 1), {11, 10}, "11");
    nj.Visit(TGrfIdt::Make(1, 3, 0, 2), {12, 10}, "12");
    EXPECT_FALSE(nj.Found());
    EXPECT_EQ(nj.Info().RoadLap.Junction2, 0);
  }
}

}  // namespace
}  // namespace korvi
