// Automatic creation checked from outside: the rule document the dialog hands over is well-formed
// XML with the root the layer reads, and every point the layer generates lies at its rule's
// distance from the guide line as GEOS measures it (not as our own geometry does).
#include "layers/grf/layer/tests/LayerPlaceKit.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "modes/edit/T_AutoCreate.h"
#include "objects/T_ObjPoint.h"

namespace korvi::placetest {
namespace {

std::string GeosDistance(const std::string& A, const std::string& B) {
  if (std::system("command -v geosop > /dev/null 2>&1") != 0) return {};
  std::string out;
  const std::string cmd = "geosop -a \"" + A + "\" -b \"" + B + "\" -f txt distance 2>/dev/null";
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

std::string Wkt(const TMapCoordF& P) { return "POINT(" + std::to_string(P.X) + " " + std::to_string(P.Y) + ")"; }

std::string Wkt(const TDynCoordFArray& Line) {
  std::string s = "LINESTRING(";
  for (std::size_t i = 0; i < Line.size(); ++i)
    s += (i ? ", " : "") + std::to_string(Line[i].X) + " " + std::to_string(Line[i].Y);
  return s + ")";
}

using AutoCreatePlaces = LayerPlace;

TEST_F(AutoCreatePlaces, RulesAreWellFormedAndPointsLieAtTheirDistanceFromTheAxis) {
  // A bent axis (40 m along Y, then 50 m along X) with points on both sides at 2.5 m and on the
  // axis, at four stations of the chainage 0 to 90.
  const TDynCoordFArray axis = {{Y0 + 10, X0 + 10}, {Y0 + 50, X0 + 10}, {Y0 + 50, X0 + 60}};
  TAutoCreateData d;
  d.Line = axis;
  d.StatStart = 0;
  d.StatStop = 90;
  d.Stat = {0, 25, 60, 90};
  d.Rule = {{1, 1, plBoth, 2.5, 0}, {1, 1, plCenter, 7, 0}};
  for (std::int32_t s = 0; s < 4; ++s) d.Sign.push_back({0, s, stStart});
  d.Sign.push_back({1, 2, stStart});
  TAutoCreateLevels levels;
  Ref<IXmlDocument> rules = d.ResultDocument(levels);
  std::string xml;
  rules->SaveToXml(xml);
  EXPECT_EQ(tablestest::XmllintComplaints(xml), "") << xml;
  EXPECT_EQ(rules->DocumentElement()->Name(), "AutoCreate");

  Layer->AutoGenerate(axis, rules);
  EXPECT_TRUE(Lines.empty()) << Lines[0];
  std::vector<Ref<IGrfObject>> points;
  for (auto& o : Stored())
    if (o->Kind() == 1) points.push_back(o);
  ASSERT_EQ(points.size(), 9u) << "two at each of four stations and one on the axis";
  if (GeosDistance("POINT(0 0)", "POINT(3 4)").empty()) GTEST_SKIP() << "geosop is missing";
  int onAxis = 0;
  for (auto& p : points) {
    const double dist = std::stod(GeosDistance(Wkt(axis), Wkt(p->Origin())));
    if (dist < 1e-6)
      ++onAxis;
    else
      EXPECT_NEAR(dist, 2.5, 1e-6) << Wkt(p->Origin());
  }
  EXPECT_EQ(onAxis, 1);
}

}  // namespace
}  // namespace korvi::placetest
