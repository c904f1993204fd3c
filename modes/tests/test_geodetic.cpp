// The geodetic constructions without a window: their solutions in a table of cases per
// construction, the degenerate inputs that have none, the typed values each construction takes
// or ignores, the next input a click fills, the dragged values with trimming, the decimals of the
// values on the map, the reading of typed values, and the solutions against GEOS (geosop) on the
// same circles (as rings whose chords stay within 0.1 mm of the circle) and lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/R_Geom.h"
#include "modes/T_Geodetic.h"

namespace korvi {
namespace {

using GM = TGMovingMode;

const TMapCoordF GeoO{737500, 1042500};

TMapCoordF GeoAt(double DY, double DX) { return {GeoO.Y + DY, GeoO.X + DX}; }

double GeoDistance(const TMapCoordF& A, const TMapCoordF& B) { return std::hypot(A.Y - B.Y, A.X - B.X); }

TGeodeticRec GeoRec(TGeodeticMode Mode, TMapCoordF A, TMapCoordF B, TMapCoordF C, TMapCoordF D, double Ra, double Rb) {
  TGeodeticRec r;
  r.GeodeticMode = Mode;
  r.A = A;
  r.B = B;
  r.C = C;
  r.D = D;
  r.Ra = Ra;
  r.Rb = Rb;
  r.Ia = r.Ib = true;
  return r;
}

struct TSolutionCase {
  const char* Name;
  TGeodeticRec Rec;
  bool Solved;
  TMapCoordF Expected;  // with SC false
  TMapCoordF Other;     // the null point where there is no other solution
};

TEST(GeodeticSolution, EachConstructionGivesItsPointAndNoneWhereItCannot) {
  const TMapCoordF null;
  const TSolutionCase cases[] = {
      // Centres 10 m apart, radii 6 and 8: a right angle at the solution, 3.6 m along and 4.8 m
      // across the line of centres.
      {"circles", GeoRec(gmCirclesIntersection, GeoAt(0, 0), GeoAt(10, 0), {}, {}, 6, 8), true, GeoAt(3.6, -4.8),
       GeoAt(3.6, 4.8)},
      {"circles touching outside", GeoRec(gmCirclesIntersection, GeoAt(0, 0), GeoAt(10, 0), {}, {}, 4, 6), false, null, null},
      {"circles touching inside", GeoRec(gmCirclesIntersection, GeoAt(0, 0), GeoAt(2, 0), {}, {}, 8, 6), false, null, null},
      {"circle inside the other", GeoRec(gmCirclesIntersection, GeoAt(0, 0), GeoAt(1, 0), {}, {}, 8, 3), false, null, null},
      {"circles apart", GeoRec(gmCirclesIntersection, GeoAt(0, 0), GeoAt(20, 0), {}, {}, 6, 8), false, null, null},
      {"same centres", GeoRec(gmCirclesIntersection, GeoAt(0, 0), GeoAt(0, 0), {}, {}, 6, 6), false, null, null},
      {"second centre missing", GeoRec(gmCirclesIntersection, GeoAt(0, 0), {}, {}, {}, 6, 8), false, null, null},
      // The line runs along +Y at X + 3: its positive offsets lie toward +X.
      {"circle and line", GeoRec(gmCircleLineIntersection, GeoAt(0, 0), GeoAt(-10, 3), GeoAt(10, 3), {}, 5, 0), true,
       GeoAt(-4, 3), GeoAt(4, 3)},
      {"circle and shifted line through the centre",
       GeoRec(gmCircleLineIntersection, GeoAt(0, 0), GeoAt(-10, 3), GeoAt(10, 3), {}, 5, -3), true, GeoAt(-5, 0),
       GeoAt(5, 0)},
      {"line touching the circle", GeoRec(gmCircleLineIntersection, GeoAt(0, 0), GeoAt(-10, 3), GeoAt(10, 3), {}, 5, 2),
       true, GeoAt(0, 5), GeoAt(0, 5)},
      {"line missing the circle", GeoRec(gmCircleLineIntersection, GeoAt(0, 0), GeoAt(-10, 3), GeoAt(10, 3), {}, 5, 2.5),
       false, null, null},
      {"line of one point", GeoRec(gmCircleLineIntersection, GeoAt(0, 0), GeoAt(1, 3), GeoAt(1, 3), {}, 5, 0), false, null,
       null},
      // The line's points 1000 m before B lie at Y below 0: no solution there.
      {"line reaching below zero", GeoRec(gmCircleLineIntersection, {600, 1000}, {500, 1003}, {520, 1003}, {}, 5, 0),
       false, null, null},
      // Along +X from A: the positive offset lies toward -Y.
      {"traced point", GeoRec(gmVerticalLine, GeoAt(0, 0), GeoAt(0, 10), {}, {}, 4, 3), true, GeoAt(-3, 4), null},
      {"traced point behind A on the other side", GeoRec(gmVerticalLine, GeoAt(0, 0), GeoAt(0, 10), {}, {}, -4, -3), true,
       GeoAt(3, -4), null},
      {"traced point without values", GeoRec(gmVerticalLine, GeoAt(0, 0), GeoAt(0, 10), {}, {}, 0, 0), true, GeoAt(0, 0),
       null},
      {"traced point on a line of one point", GeoRec(gmVerticalLine, GeoAt(0, 0), GeoAt(0, 0), {}, {}, 4, 3), false, null,
       null},
      // Line 1 along +Y shifted 2 m toward +X, line 2 along +X shifted 3 m toward -Y.
      {"two shifted lines", GeoRec(gmParalelLinesIntersection, GeoAt(0, 0), GeoAt(10, 0), GeoAt(0, 0), GeoAt(0, 10), 2, 3),
       true, GeoAt(-3, 2), null},
      {"parallel lines", GeoRec(gmParalelLinesIntersection, GeoAt(0, 0), GeoAt(10, 0), GeoAt(0, 5), GeoAt(10, 5), 2, 3),
       false, null, null},
      {"the same line shifted alike",
       GeoRec(gmParalelLinesIntersection, GeoAt(0, 0), GeoAt(10, 0), GeoAt(20, 0), GeoAt(30, 0), 2, 2), false, null, null},
      {"no construction", GeoRec(gmNone, GeoAt(0, 0), GeoAt(10, 0), GeoAt(0, 0), GeoAt(0, 10), 2, 3), false, null, null},
  };
  for (const TSolutionCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TMapCoordF s = GeodeticSolution(c.Rec);
    ASSERT_EQ(s.NotNull(), c.Solved);
    if (!c.Solved) {
      EXPECT_TRUE(GeodeticOtherSolution(c.Rec).IsNull());
      continue;
    }
    EXPECT_NEAR(s.Y, c.Expected.Y, 1e-6);
    EXPECT_NEAR(s.X, c.Expected.X, 1e-6);
    const TMapCoordF o = GeodeticOtherSolution(c.Rec);
    EXPECT_EQ(o.NotNull(), c.Other.NotNull());
    if (c.Other.NotNull()) {
      EXPECT_NEAR(o.Y, c.Other.Y, 1e-6);
      EXPECT_NEAR(o.X, c.Other.X, 1e-6);
      // The choice switches the two.
      TGeodeticRec flipped = c.Rec;
      flipped.SC = true;
      EXPECT_NEAR(GeodeticSolution(flipped).X, c.Other.X, 1e-6);
      EXPECT_NEAR(GeodeticOtherSolution(flipped).X, c.Expected.X, 1e-6);
    }
  }
}

TEST(GeodeticSolution, AnOffsetReadFromThePointerPutsTheLineOnThePointersSide) {
  // Whatever the direction of the line, the signed distance of a point and the offset of the
  // construction agree: the traced point with the read offset lies at the pointer's foot.
  for (double angle = 0.1; angle < 6.3; angle += 0.7) {
    const TMapCoordF a = GeoAt(0, 0), b = GeoAt(10 * std::sin(angle), 10 * std::cos(angle));
    const TMapCoordF pointer = GeoAt(-3.5, 6.25);
    TGeodeticRec r;
    r.GeodeticMode = gmVerticalLine;
    for (const TMapCoordF& p : {a, b, pointer, pointer}) GeodeticCreationInput(r, p);
    ASSERT_TRUE(r.Ia && r.Ib);
    const TMapCoordF s = GeodeticSolution(r);
    EXPECT_NEAR(s.Y, pointer.Y, 1e-9) << angle;
    EXPECT_NEAR(s.X, pointer.X, 1e-9) << angle;
  }
}

TEST(GeodeticValues, TypedValuesAreTakenOrIgnoredAsTheConstructionCanUseThem) {
  struct TCase {
    TGeodeticMode Mode;
    bool First;
    double Value;
    const char* Caption;  // empty: ignored
  };
  const TCase cases[] = {
      {gmCirclesIntersection, true, 0, ""},
      {gmCirclesIntersection, true, -2, ""},
      {gmCirclesIntersection, true, 12.5, "zadání prvního poloměru"},
      {gmCirclesIntersection, false, 0, ""},
      {gmCirclesIntersection, false, 3, "zadání druhého poloměru"},
      {gmCircleLineIntersection, true, 0, ""},
      {gmCircleLineIntersection, true, 4, "zadání poloměru"},
      {gmCircleLineIntersection, false, 0, "zadání vzdálenosti od přímky"},
      {gmCircleLineIntersection, false, -1.5, "zadání vzdálenosti od přímky"},
      {gmVerticalLine, true, -7, "zadání posunu po přímce"},
      {gmVerticalLine, false, 0, "zadání vzdálenosti od přímky"},
      {gmParalelLinesIntersection, true, 0, "zadání vzdálenosti od první přímky"},
      {gmParalelLinesIntersection, false, -2, "zadání vzdálenosti od druhé přímky"},
      {gmVerticalLine, true, std::nan(""), ""},
      {gmParalelLinesIntersection, false, HUGE_VAL, ""},
      {gmNone, true, 5, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(GeodeticModeName(c.Mode)) + (c.First ? " Ra " : " Rb ") + std::to_string(c.Value));
    TGeodeticRec r;
    r.GeodeticMode = c.Mode;
    r.Ra = r.Rb = 9;
    const std::string caption = c.First ? GeodeticSetRA(r, c.Value) : GeodeticSetRB(r, c.Value);
    EXPECT_EQ(caption, c.Caption);
    const bool taken = *c.Caption != 0;
    EXPECT_EQ(c.First ? r.Ia : r.Ib, taken);
    EXPECT_EQ(c.First ? r.Ra : r.Rb, taken ? c.Value : 9);
  }
}

// The hints a construction shows while it is built click by click, and the element that each
// click leaves active.
TEST(GeodeticInput, ClicksFillTheInputsInOrderWithTheirHints) {
  struct TStep {
    TMapCoordF P;
    const char* HintBefore;
  };
  struct TCase {
    TGeodeticMode Mode;
    std::vector<TStep> Steps;
    GM LastActive;
  };
  const TCase cases[] = {
      {gmCirclesIntersection,
       {{GeoAt(0, 0), "umístění prvního středu"},
        {GeoAt(0, 6), "zadání prvního poloměru"},
        {GeoAt(10, 0), "umístění druhého středu"},
        {GeoAt(10, 8), "zadání druhého poloměru"}},
       GM::mmB},
      {gmCircleLineIntersection,
       {{GeoAt(0, 0), "umístění středu kružnice"},
        {GeoAt(5, 0), "zadání poloměru kružnice"},
        {GeoAt(-10, 3), "umístění prvního bodu přímky"},
        {GeoAt(10, 3), "umístění druhého bodu přímky"},
        {GeoAt(0, 2), "zadáná vzdálenost od přímky"}},
       GM::mmC},
      {gmVerticalLine,
       {{GeoAt(0, 0), "umístění prvního bodu přímky"},
        {GeoAt(0, 10), "umístění druhého bodu přímky"},
        {GeoAt(7, 4), "zadání posunu po přímce"},
        {GeoAt(-3, 2), "zadání vzdálenosti od přímky"}},
       GM::mmB},
      {gmParalelLinesIntersection,
       {{GeoAt(0, 0), "umístění prvního bodu první přímky"},
        {GeoAt(10, 0), "umístění druhého bodu první přímky"},
        {GeoAt(5, 2), "zadání vzdálenosti od první přímky"},
        {GeoAt(0, 20), "umístění prvního bodu druhé přímky"},
        {GeoAt(1, 30), "umístění druhého bodu druhé přímky"},
        {GeoAt(-3, 25), "zadání vzdálenosti od druhé přímky"}},
       GM::mmD},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(GeodeticModeName(c.Mode));
    TGeodeticRec r;
    r.GeodeticMode = c.Mode;
    for (size_t i = 0; i < c.Steps.size(); ++i) {
      std::string hint;
      ASSERT_FALSE(GeodeticFinished(r)) << i;
      // Far from everything, so the hint is the input's.
      EXPECT_EQ(GeodeticHitTest(r, GeoAt(500, 500), 0.5, hint), GM::mmCreation);
      EXPECT_EQ(hint, c.Steps[i].HintBefore) << i;
      GeodeticCreationInput(r, c.Steps[i].P);
      EXPECT_EQ(r.ActiveCoord, c.Steps[i].P);
      if (i + 1 < c.Steps.size()) {
        EXPECT_EQ(r.ActiveMode, GM::mmCreation);
      }
    }
    EXPECT_TRUE(GeodeticFinished(r));
    EXPECT_EQ(r.ActiveMode, c.LastActive);
  }
  // The read values: radii 6 and 8, the offset of the pointer 1 m toward -X, the chainage 4 and
  // the offset 3 toward -Y, the two lines' offsets.
  TGeodeticRec circles;
  circles.GeodeticMode = gmCirclesIntersection;
  for (const TMapCoordF& p : {GeoAt(0, 0), GeoAt(0, 6), GeoAt(10, 0), GeoAt(10, 8)}) GeodeticCreationInput(circles, p);
  EXPECT_DOUBLE_EQ(circles.Ra, 6);
  EXPECT_DOUBLE_EQ(circles.Rb, 8);
  EXPECT_EQ(circles.C, GeoAt(0, 6));
  EXPECT_EQ(circles.D, GeoAt(10, 8));
}

TEST(GeodeticInput, AFinishedConstructionOffersItsElementsTheLaterTestWinning) {
  TGeodeticRec r = GeoRec(gmCirclesIntersection, GeoAt(0, 0), GeoAt(10, 0), GeoAt(0, 6), GeoAt(10, 8), 6, 8);
  struct TCase {
    TMapCoordF P;
    GM Hit;
    const char* Hint;
  };
  const TCase cases[] = {
      {GeoAt(-6.2, 0), GM::mmRA, "změna prvního poloměru"},
      {GeoAt(18.3, 0), GM::mmRB, "změna druhého poloměru"},
      {GeoAt(0.2, 0.1), GM::mmA, "posun prvního středu"},
      {GeoAt(10, -0.3), GM::mmB, "posun druhého středu"},
      {GeoAt(3.6, 4.9), GM::mmSolution2, "druhé řešení"},  // on both circles too: the later test wins
      {GeoAt(3.5, -4.8), GM::mmSolution, "přijmout řešení"},
      {GeoAt(30, 30), GM::mmNone, ""},
  };
  for (const TCase& c : cases) {
    std::string hint = "x";
    EXPECT_EQ(GeodeticHitTest(r, c.P, 0.5, hint), c.Hit) << c.Hint;
    EXPECT_EQ(hint, c.Hint);
  }
  // The traced point: the perpendicular at the chainage and the parallel.
  TGeodeticRec t = GeoRec(gmVerticalLine, GeoAt(0, 0), GeoAt(0, 10), {}, {}, 4, 3);
  std::string hint;
  EXPECT_EQ(GeodeticHitTest(t, GeoAt(20, 4.2), 0.5, hint), GM::mmRA);
  EXPECT_EQ(hint, "změna posunu po přímce");
  EXPECT_EQ(GeodeticHitTest(t, GeoAt(-3.1, -20), 0.5, hint), GM::mmRB);
  EXPECT_EQ(GeodeticHitTest(t, GeoAt(0, 10.1), 0.5, hint), GM::mmB);
  EXPECT_EQ(hint, "posun druhého bodu přímky");
}

TEST(GeodeticInput, DraggedValuesFollowThePointerAndTrimToZeroAndTheLinesLength) {
  TGeodeticRec t = GeoRec(gmVerticalLine, GeoAt(0, 0), GeoAt(0, 10), {}, {}, 4, 3);
  struct TCase {
    GM Moving;
    TMapCoordF P;
    bool Trim;
    double Expected;
  };
  const TCase cases[] = {
      {GM::mmRA, GeoAt(5, 6.5), true, 6.5},   {GM::mmRA, GeoAt(5, 0.3), true, 0},
      {GM::mmRA, GeoAt(5, 0.3), false, 0.3},  {GM::mmRA, GeoAt(5, 9.7), true, 10},
      {GM::mmRA, GeoAt(5, -2), true, -2},     {GM::mmRB, GeoAt(0.3, 5), true, 0},
      {GM::mmRB, GeoAt(0.3, 5), false, -0.3}, {GM::mmRB, GeoAt(-2.5, 5), true, 2.5},
  };
  for (const TCase& c : cases)
    EXPECT_NEAR(GeodeticDragValue(t, c.Moving, c.P, 0.5, c.Trim), c.Expected, 1e-9)
        << int(c.Moving) << " " << c.P.Y - GeoO.Y << " " << c.P.X - GeoO.X << " " << c.Trim;
  // A dragged radius of a circle takes the pointer's distance and, on release, the pointer
  // becomes the point that sets the radius's direction.
  TGeodeticRec r = GeoRec(gmCirclesIntersection, GeoAt(0, 0), GeoAt(10, 0), GeoAt(0, 6), GeoAt(10, 8), 6, 8);
  EXPECT_TRUE(GeodeticDragIsRadius(r, GM::mmRB));
  r.MovingMode = GM::mmRB;
  r.MP2 = GeoAt(10, -9);
  r.MR2 = GeodeticDragValue(r, GM::mmRB, r.MP2, 0.5, true);
  GeodeticApplyDrag(r);
  EXPECT_DOUBLE_EQ(r.Rb, 9);
  EXPECT_EQ(r.D, GeoAt(10, -9));
  EXPECT_EQ(r.C, GeoAt(0, 6));
}

TEST(GeodeticValues, DecimalsFollowThePixelSizeAndTypedTextsAreReadStrictly) {
  const std::pair<double, int> decimals[] = {{1, 0}, {10, 0}, {0.5, 0}, {0.1, 1}, {0.004, 2}, {0.0001, 3}, {1e-6, 3}, {0, 0}};
  for (auto [pixel, n] : decimals) EXPECT_EQ(GeodeticValueDecimals(pixel), n) << pixel;
  EXPECT_EQ(GeodeticValueText(12.346, 2), "12.35 m");
  EXPECT_EQ(GeodeticValueText(12.346, 0), "12 m");
  EXPECT_EQ(GeodeticValueText(-0.5004, 3), "-0.500 m");

  const std::pair<const char*, double> read[] = {
      {"12,5", 12.5}, {"12.5", 12.5}, {" -3,25 m", -3.25}, {"1 234,5", 1234.5}, {"1\xC2\xA0" "234", 1234},
      {"+7", 7},      {"0", 0},       {",5", 0.5},         {"8.", 8},
  };
  for (auto [text, value] : read) {
    double v = -99;
    EXPECT_TRUE(ReadGeodeticValue(text, v)) << text;
    EXPECT_DOUBLE_EQ(v, value) << text;
  }
  for (const char* text : {"", " ", "m", "abc", "1,2,3", "1e5", "--1", "12 m m", "0x10", "inf", "nan", "1-2"}) {
    double v = -99;
    EXPECT_FALSE(ReadGeodeticValue(text, v)) << text;
    EXPECT_EQ(v, -99) << text;
  }
  double huge = 0;
  EXPECT_FALSE(ReadGeodeticValue(std::string(400, '9'), huge)) << "beyond a double";
}

// --- against GEOS -----------------------------------------------------------------------------

std::string GeoGeosop(const std::string& Args) {
  std::string out;
  if (FILE* p = ::popen(("geosop " + Args + " 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

bool GeoHaveGeosop() { return std::system("command -v geosop > /dev/null 2>&1") == 0; }

// WKT in the order Y X: GEOS's left (its positive offset) is then the side of our positive
// offsets.
std::string GeoPointText(const TMapCoordF& P) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "%.6f %.6f", P.Y, P.X);
  return buf;
}

// A file of this process for a geometry (runs side by side keep apart).
std::string GeoFile(const std::string& Name) {
  return ::testing::TempDir() + "geodetic_" + std::to_string(::getpid()) + "_" + Name + ".wkt";
}

// The circle as a closed ring whose chords stay within 0.1 mm of it, written into a file.
std::string GeoCircleFile(const TMapCoordF& C, double R, const std::string& Name) {
  const double step = 2 * std::acos(1 - 0.0001 / R);
  const int n = static_cast<int>(std::ceil(2 * Pi / step));
  std::ostringstream s;
  s << "LINESTRING(";
  for (int i = 0; i <= n; ++i) {
    const double a = 2 * Pi * (i % n) / n;
    s << (i ? ", " : "") << GeoPointText({C.Y + R * std::cos(a), C.X + R * std::sin(a)});
  }
  s << ")";
  const std::string path = GeoFile(Name);
  std::ofstream(path) << s.str() << "\n";
  return path;
}

// The line through P and Q, 1000 m either side of P, shifted by GEOS by Offset.
std::string GeoShiftedLineFile(const TMapCoordF& P, const TMapCoordF& Q, double Offset, const std::string& Name) {
  const double d = GeoDistance(P, Q);
  const TMapCoordF u{(Q.Y - P.Y) / d, (Q.X - P.X) / d};
  const std::string before = GeoPointText({P.Y - 1000 * u.Y, P.X - 1000 * u.X});
  const std::string after = GeoPointText({P.Y + 1000 * u.Y, P.X + 1000 * u.X});
  // geosop takes no negative argument: a shift to the right is the reversed line's to the left.
  const std::string line =
      Offset >= 0 ? "LINESTRING(" + before + ", " + after + ")" : "LINESTRING(" + after + ", " + before + ")";
  const std::string path = GeoFile(Name);
  std::string shifted = GeoGeosop("-a \"" + line + "\" -f wkt -p 6 offsetCurve " + std::to_string(std::fabs(Offset)));
  std::ofstream(path) << shifted;
  return path;
}

// The points where the two geometries of the files meet, as GEOS gives them.
std::vector<TMapCoordF> GeoMeet(const std::string& A, const std::string& B) {
  std::string out = GeoGeosop("-a " + A + " -b " + B + " -e -p 6 -f wkt intersection");
  std::remove(A.c_str());
  std::remove(B.c_str());
  std::vector<TMapCoordF> points;
  std::istringstream lines(out);
  std::string l;
  while (std::getline(lines, l)) {
    double y = 0, x = 0;
    if (std::sscanf(l.c_str(), "POINT (%lf %lf)", &y, &x) == 2) points.push_back({y, x});
  }
  return points;
}

void GeoExpectAmong(const TMapCoordF& S, const std::vector<TMapCoordF>& Geos, const char* What) {
  double best = 1e9;
  for (const TMapCoordF& g : Geos) best = std::min(best, GeoDistance(S, g));
  EXPECT_LT(best, 0.001) << What << ": " << GeoPointText(S) << " against " << Geos.size() << " GEOS points";
}

TEST(GeodeticGeos, ConstructedPointsAgreeWithGeosWithinAMillimetre) {
  if (!GeoHaveGeosop()) GTEST_SKIP() << "geosop is missing";
  // Circles at a skewed angle with radii of tens of metres.
  {
    TGeodeticRec r = GeoRec(gmCirclesIntersection, GeoAt(12.34, -5.67), GeoAt(48.9, 20.1), {}, {}, 31.25, 27.5);
    const auto geos = GeoMeet(GeoCircleFile(r.A, r.Ra, "c1"), GeoCircleFile(r.B, r.Rb, "c2"));
    ASSERT_EQ(geos.size(), 2u);
    GeoExpectAmong(GeodeticSolution(r), geos, "circles");
    GeoExpectAmong(GeodeticOtherSolution(r), geos, "circles, other");
  }
  // A circle and a line shifted to either side.
  for (double offset : {6.5, -11.75}) {
    TGeodeticRec r = GeoRec(gmCircleLineIntersection, GeoAt(3, 4), GeoAt(-30, -12), GeoAt(25, 9), {}, 22.5, offset);
    const auto geos = GeoMeet(GeoCircleFile(r.A, r.Ra, "c3"), GeoShiftedLineFile(r.B, r.C, offset, "l1"));
    ASSERT_EQ(geos.size(), 2u) << offset;
    GeoExpectAmong(GeodeticSolution(r), geos, "circle and line");
    GeoExpectAmong(GeodeticOtherSolution(r), geos, "circle and line, other");
  }
  // The traced point: on the line shifted by the offset and on the perpendicular through A
  // shifted by the chainage (GEOS's left of the perpendicular lies behind A).
  for (auto [chainage, offset] : {std::pair{17.5, 4.25}, std::pair{-6.0, -9.5}}) {
    TGeodeticRec r = GeoRec(gmVerticalLine, GeoAt(1, 2), GeoAt(21, 13), {}, {}, chainage, offset);
    const TMapCoordF across = CoordAlongSegment(r.A, r.B, 0, 10);
    const auto geos = GeoMeet(GeoShiftedLineFile(r.A, r.B, offset, "l2"), GeoShiftedLineFile(r.A, across, -chainage, "l3"));
    ASSERT_EQ(geos.size(), 1u) << chainage;
    GeoExpectAmong(GeodeticSolution(r), geos, "traced point");
  }
  // Two lines, each shifted.
  {
    TGeodeticRec r = GeoRec(gmParalelLinesIntersection, GeoAt(0, 0), GeoAt(40, 7), GeoAt(-5, 30), GeoAt(12, -25), -3.5, 8.25);
    const auto geos = GeoMeet(GeoShiftedLineFile(r.A, r.B, r.Ra, "l4"), GeoShiftedLineFile(r.C, r.D, r.Rb, "l5"));
    ASSERT_EQ(geos.size(), 1u);
    GeoExpectAmong(GeodeticSolution(r), geos, "two lines");
  }
}

}  // namespace
}  // namespace korvi
