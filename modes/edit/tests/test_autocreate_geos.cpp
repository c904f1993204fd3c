// The places of generated points against GEOS (geosop) as the outside truth: a point beside the
// guide line lies on GEOS's offset curve of the line at the rule's distance, on the side its Side
// names, and its foot on the line lies at the station's chainage measured along the line as GEOS
// cuts it. The guide line turns three times, obliquely, so the chainage crosses vertices. Skipped
// where geosop is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/R_Polyline.h"
#include "modes/edit/T_AutoCreate.h"
#include "modes/edit/tests/test_area_geos.h"

namespace korvi {
namespace {

using namespace areageos;

constexpr double Mm = 0.001;

std::string LineWkt(const TDynCoordFArray& L) {
  std::string s = "LINESTRING(";
  for (std::size_t i = 0; i < L.size(); ++i) s += (i ? "," : "") + areageos::Num(L[i].X) + " " + areageos::Num(L[i].Y);
  return s + ")";
}

std::string PointWkt(const TMapCoordF& P) { return "POINT(" + areageos::Num(P.X) + " " + areageos::Num(P.Y) + ")"; }

// The vertices of the first linestring of a WKT text, as map points (WKT gives X first).
TDynCoordFArray FirstLine(const std::string& W) {
  TDynCoordFArray out;
  std::size_t i = W.find('(');
  while (i != std::string::npos && i < W.size() && W[i] == '(') ++i;
  if (i == std::string::npos) return out;
  const std::size_t end = W.find(')', i);
  std::string part = W.substr(i, end - i);
  std::size_t p = 0;
  while (p < part.size()) {
    char* next = nullptr;
    const double x = std::strtod(part.c_str() + p, &next);
    const double y = std::strtod(next, &next);
    out.push_back({y, x});
    p = static_cast<std::size_t>(next - part.c_str());
    while (p < part.size() && (part[p] == ',' || part[p] == ' ')) ++p;
  }
  return out;
}

double PolyLength(const TDynCoordFArray& L) {
  double s = 0;
  for (std::size_t i = 1; i < L.size(); ++i) s += std::hypot(L[i].Y - L[i - 1].Y, L[i].X - L[i - 1].X);
  return s;
}

// GEOS's distance between two geometries (geosop prints six significant digits: below 1e-5 m
// for the few metres measured here).
double GeosDistance(const std::string& A, const std::string& B) {
  const std::string out = Run("geosop -f wkt -a '" + A + "' -b '" + B + "' distance");
  return out.empty() ? -1 : std::strtod(out.c_str(), nullptr);
}

// The chainage of P's foot on the line: GEOS finds the nearest point of the line, cuts the line
// there by a disc of 10 µm, and the part from the start is measured (plus the disc's radius).
double GeosChainage(const std::string& Line, const TMapCoordF& P) {
  const std::string nearest = Run("geosop -f wkt -a '" + Line + "' -b '" + PointWkt(P) + "' nearestPoints");
  const TDynCoordFArray foot = FirstLine(nearest);
  if (foot.empty()) return -1;
  const std::string cut = Run("geosop -f wkt -a '" + PointWkt(foot[0]) + "' buffer 0.00001 | geosop -f wkt -a '" +
                              Line + "' -b stdin difference");
  return PolyLength(FirstLine(cut)) + 0.00001;
}

// The guide line: 30 m north, an oblique leg of 36 m to the east, 41 m back south-east, then 25 m
// due east; about 132 m in all. The chainage 0 to 200 stretches stations over it; none lies within
// 5 m of a turn, where a point on the inner side is nearer to the other leg than its distance.
TAutoCreateData Axis() {
  TAutoCreateData d;
  d.Line = {{1000, 2000}, {1030, 2000}, {1050, 2030}, {1040, 2070}, {1040, 2095}};
  d.StatStart = 0;
  d.StatStop = 200;
  d.Stat = {0, 11, 30, 60, 80, 115, 140, 175, 190, 200};
  return d;
}

TEST(AutoCreateGeos, PointsBesideTheLineLieOnGeosOffsetCurveAtTheirStationsChainage) {
  if (!HaveGeosop()) GTEST_SKIP() << "geosop is not installed";
  TAutoCreateData d = Axis();
  d.Rule = {{5, 1, plBoth, 2.5, 0}, {5, 1, plCenter, 0, 0}};
  for (int s = 0; s < static_cast<int>(d.Stat.size()); ++s) {
    d.Sign.push_back({0, s, stStart});
    d.Sign.push_back({1, s, stStart});
  }
  const std::string line = LineWkt(d.Line);
  const double length = PolyLength(d.Line);
  const double geosLength = std::strtod(areageos::Run("geosop -f wkt -a '" + line + "' length").c_str(), nullptr);
  ASSERT_NEAR(geosLength, length, 0.01) << "geosop did not read the line";
  // GEOS's offset to the left (positive) and to the right; the map's Y is WKT's y, so the side
  // -1 of the generation, left of the line as the map shows it, is GEOS's positive offset.
  const std::string left = areageos::Run("geosop -f wkt -a '" + line + "' offsetCurve 2.5");
  const std::string right = areageos::Run("geosop -f wkt -a '" + line + "' offsetCurve N-2.5");
  ASSERT_NE(left.find("LINESTRING"), std::string::npos) << left;
  ASSERT_NE(right.find("LINESTRING"), std::string::npos) << right;

  int checked = 0;
  for (int s = 1; s + 1 < static_cast<int>(d.Stat.size()); ++s) {
    const double along = StationDistance(d, length, d.Stat[s]);
    for (int r = 0; r < 2; ++r) {
      for (const TAutoCreateItem& item : AutoCreateItemsAt(d, d.Line, r, s)) {
        SCOPED_TRACE("station " + std::to_string(d.Stat[s]) + " side " + std::to_string(item.Side));
        ++checked;
        const std::string p = PointWkt(item.Origin);
        // Offset from the axis: the rule's distance, on the curve of its own side.
        EXPECT_NEAR(GeosDistance(line, p), r == 0 ? 2.5 : 0.0, Mm);
        if (item.Side != 0) {
          EXPECT_LT(GeosDistance(item.Side < 0 ? left : right, p), Mm);
        }
        // Interpolated along the line: the foot's chainage is the station's.
        EXPECT_NEAR(GeosChainage(line, item.Origin), along, Mm);
      }
    }
  }
  // Eight inner stations, three points each (both sides and the line).
  EXPECT_EQ(checked, 24);
}

}  // namespace
}  // namespace korvi
