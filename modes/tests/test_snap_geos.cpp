// The snap algorithms against GEOS's command-line tool on the same segments: nearest points for
// vertices, lines, ends and midpoints, intersections for crossings and for the two-step
// construction, the centroid of two points for the interpolation. Skipped where geosop is absent
// (the fixed cases of test_snap.cpp always run).

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <unistd.h>

#include "modes/tests/SnapTestKit.h"

namespace korvi {
namespace {

using namespace snaptest;

bool HaveGeosop() { return access("/usr/bin/geosop", X_OK) == 0 || access("/usr/local/bin/geosop", X_OK) == 0; }

// geosop's answer as its numbers in the order written; WKT here is "Y X".
std::vector<double> Geosop(const std::string& Op, const std::string& A, const std::string& B = "") {
  std::string cmd = "geosop -p 6 -f wkt -a '" + A + "'";
  if (!B.empty()) cmd += " -b '" + B + "'";
  cmd += " " + Op + " 2>/dev/null";
  std::string out;
  if (FILE* f = popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, f)) out.append(buf, n);
    pclose(f);
  }
  std::vector<double> r;
  for (char& c : out)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == 'e')) c = ' ';
  std::istringstream in(out);
  std::string w;
  while (in >> w)
    if (w != "e") r.push_back(std::stod(w));
  return r;
}

std::string Wkt(const TMapCoordF& P) {
  std::ostringstream s;
  s.precision(12);
  s << P.Y << " " << P.X;
  return s.str();
}
std::string Line(const TMapCoordF& A, const TMapCoordF& B) { return "LINESTRING(" + Wkt(A) + ", " + Wkt(B) + ")"; }
std::string Point(const TMapCoordF& P) { return "POINT(" + Wkt(P) + ")"; }

double Dist(const TMapCoordF& A, const TMapCoordF& B) { return std::hypot(A.Y - B.Y, A.X - B.X); }

TMapCoordF Mm(double Y, double X) { return {std::round(Y * 1000) / 1000, std::round(X * 1000) / 1000}; }

// Random single segments around the window's centre (no two share an end, so every meeting of
// two is a crossing for both sides).
class TSnapGeos : public TSnapFixture {
protected:
  void SetUp() override {
    TSnapFixture::SetUp();
    if (!HaveGeosop()) GTEST_SKIP() << "geosop is not installed: the comparison with GEOS is skipped";
  }
  void Scene(unsigned Seed, int Count) {
    std::mt19937 rng(Seed);
    std::uniform_real_distribution<double> d(-25, 25);
    for (int i = 0; i < Count; ++i) {
      const TMapCoordF a = Mm(Centre.Y + d(rng), Centre.X + d(rng));
      const TMapCoordF b = Mm(Centre.Y + d(rng), Centre.X + d(rng));
      Segments.push_back({a, b});
      AddObject(i + 1, {{a, b}});
    }
  }
  std::string AllLines(int Except = -1) {
    std::string s = "MULTILINESTRING(";
    bool first = true;
    for (int i = 0; i < static_cast<int>(Segments.size()); ++i) {
      if (i == Except) continue;
      s += (first ? "(" : ", (") + Wkt(Segments[i].P1) + ", " + Wkt(Segments[i].P2) + ")";
      first = false;
    }
    return s + ")";
  }
  std::string AllVertices() {
    std::string s = "MULTIPOINT(";
    for (std::size_t i = 0; i < Segments.size(); ++i)
      s += (i ? ", (" : "(") + Wkt(Segments[i].P1) + "), (" + Wkt(Segments[i].P2) + ")";
    return s + ")";
  }
  // The segment GEOS's nearest point Q lies on.
  int SegmentOf(const TMapCoordF& Q) {
    int best = -1;
    double bd = 1e-6;
    for (int i = 0; i < static_cast<int>(Segments.size()); ++i) {
      const auto& s = Segments[i];
      const double len = Dist(s.P1, s.P2);
      const double d = std::fabs(Dist(s.P1, Q) + Dist(Q, s.P2) - len);
      if (d < bd) {
        bd = d;
        best = i;
      }
    }
    return best;
  }
  void ExpectAt(TSnapMode Mode, const TMapCoordF& Mouse, bool Found, const TMapCoordF& Expected) {
    TSnapInfo info;
    TMapCoordF p;
    SCOPED_TRACE(std::string(SnapModeCaption(Mode)) + " at " + Wkt(Mouse));
    ASSERT_EQ(SnapAt(Mode, Mouse, info, p), Found);
    if (!Found) return;
    EXPECT_LT(Dist(p, Expected), 0.001) << "ours " << Wkt(p) << ", GEOS " << Wkt(Expected);
  }
  std::vector<TAbscissa> Segments;
};

TEST_F(TSnapGeos, VerticesLinesEndsMidpointsAndCrossingsAgreeWithGeos) {
  Scene(11, 30);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> along(0, 1), off(-0.45, 0.45);
  const double t = T();
  int found = 0, crossings = 0;
  for (int k = 0; k < 25; ++k) {
    // Near a random point of a random segment, now and then near one of its ends.
    const TAbscissa& s = Segments[rng() % Segments.size()];
    const double u = k % 5 == 0 ? 0.002 : along(rng);
    const TMapCoordF mouse{s.P1.Y + u * (s.P2.Y - s.P1.Y) + off(rng), s.P1.X + u * (s.P2.X - s.P1.X) + off(rng)};

    const std::vector<double> v = Geosop("nearestPoints", AllVertices(), Point(mouse));
    ASSERT_GE(v.size(), 2u);
    const TMapCoordF vertex{v[0], v[1]};
    ExpectAt(smPoint, mouse, Dist(vertex, mouse) < t, vertex);

    const std::vector<double> n = Geosop("nearestPoints", AllLines(), Point(mouse));
    ASSERT_GE(n.size(), 2u);
    const TMapCoordF q{n[0], n[1]};
    if (Dist(q, mouse) >= t) {
      for (TSnapMode m : {smNearest, smCenter, smLine, smCross}) ExpectAt(m, mouse, false, {});
      continue;
    }
    ++found;
    const int i = SegmentOf(q);
    ASSERT_GE(i, 0);
    const TAbscissa& seg = Segments[i];
    const bool first = Dist(mouse, seg.P1) < Dist(mouse, seg.P2);
    ExpectAt(smNearest, mouse, true, first ? seg.P1 : seg.P2);
    ExpectAt(smCenter, mouse, true, {(seg.P1.Y + seg.P2.Y) / 2, (seg.P1.X + seg.P2.X) / 2});
    TMapCoordF online = q;
    if (Dist(mouse, seg.P1) < t) online = seg.P1;
    if (Dist(mouse, seg.P2) < t) online = seg.P2;
    ExpectAt(smLine, mouse, true, online);

    // The crossings of that segment with all others; the nearest within the tolerance.
    const std::vector<double> x = Geosop("intersection", Line(seg.P1, seg.P2), AllLines(i));
    bool any = false;
    TMapCoordF best;
    double bd = t;
    for (std::size_t j = 0; j + 1 < x.size(); j += 2) {
      const TMapCoordF c{x[j], x[j + 1]};
      if (Dist(c, mouse) < bd) {
        bd = Dist(c, mouse);
        best = c;
        any = true;
      }
    }
    crossings += any;
    ExpectAt(smCross, mouse, any, best);
  }
  EXPECT_GT(found, 15) << "most pointers lie near a line";
  // Crossings near a random pointer are rare: the table of test_snap.cpp has its own.
  (void)crossings;
}

TEST_F(TSnapGeos, CrossingsNearThePointerAgreeWithGeos) {
  Scene(23, 40);
  int checked = 0;
  for (std::size_t i = 0; i < Segments.size() && checked < 12; ++i) {
    // The pointer beside each crossing GEOS finds on segment i.
    const std::vector<double> x = Geosop("intersection", Line(Segments[i].P1, Segments[i].P2), AllLines(static_cast<int>(i)));
    if (x.size() < 2) continue;
    const TMapCoordF c{x[0], x[1]};
    const TMapCoordF mouse{c.Y + 0.05, c.X - 0.04};
    const std::vector<double> n = Geosop("nearestPoints", AllLines(), Point(mouse));
    const int s = SegmentOf(TMapCoordF{n[0], n[1]});
    ASSERT_GE(s, 0);
    const std::vector<double> y = Geosop("intersection", Line(Segments[s].P1, Segments[s].P2), AllLines(s));
    TMapCoordF best;
    double bd = T();
    for (std::size_t j = 0; j + 1 < y.size(); j += 2)
      if (Dist(TMapCoordF{y[j], y[j + 1]}, mouse) < bd) {
        bd = Dist(TMapCoordF{y[j], y[j + 1]}, mouse);
        best = TMapCoordF{y[j], y[j + 1]};
      }
    ExpectAt(smCross, mouse, true, best);
    ++checked;
  }
  EXPECT_GE(checked, 5);
}

TEST_F(TSnapGeos, TheTwoStepConstructionsAgreeWithGeos) {
  Scene(31, 12);
  std::mt19937 rng(9);
  int checked = 0;
  for (int k = 0; k < 30; ++k) {
    const int a = rng() % Segments.size(), b = rng() % Segments.size();
    if (a == b) continue;
    const TAbscissa& s1 = Segments[a];
    const TAbscissa& s2 = Segments[b];
    // The straight lines through both, as long lines for GEOS.
    auto longLine = [](const TAbscissa& s) {
      const double l = Dist(s.P1, s.P2);
      const TMapCoordF u{(s.P2.Y - s.P1.Y) / l, (s.P2.X - s.P1.X) / l};
      return Line({s.P1.Y - u.Y * 500, s.P1.X - u.X * 500}, {s.P1.Y + u.Y * 500, s.P1.X + u.X * 500});
    };
    const std::vector<double> x = Geosop("intersection", longLine(s1), longLine(s2));
    // The pointer at each segment's three-quarter point, clear of the others most of the time.
    auto at = [](const TAbscissa& s) { return TMapCoordF{s.P1.Y + 0.7 * (s.P2.Y - s.P1.Y), s.P1.X + 0.7 * (s.P2.X - s.P1.X)}; };
    // Only pairs whose pointers lie nearest to their own segments are the pairs asked.
    auto nearestSegment = [&](const TMapCoordF& P) {
      const std::vector<double> n = Geosop("nearestPoints", AllLines(), Point(P));
      return n.size() < 2 ? -1 : SegmentOf(TMapCoordF{n[0], n[1]});
    };
    if (nearestSegment(at(s1)) != a || nearestSegment(at(s2)) != b) continue;
    TSnapInfo info;
    TMapCoordF p;
    ASSERT_FALSE(SnapAt(smIntersection, at(s1), info, p)) << "the first step only starts the mode";
    const bool ok = Snap->Snap(0, Window->GetProjection(), at(s2), info, p);
    if (x.size() < 2) {
      EXPECT_FALSE(ok) << "parallel lines";
    } else {
      const TMapCoordF g{x[0], x[1]};
      // Twice the view of 80 × 60 m around the centre.
      const bool inView = std::fabs(g.Y - Centre.Y) < 80 && std::fabs(g.X - Centre.X) < 60;
      EXPECT_EQ(ok, inView) << "GEOS " << Wkt(g);
      if (ok) {
        EXPECT_LT(Dist(p, g), 0.001) << "ours " << Wkt(p) << ", GEOS " << Wkt(g);
        EXPECT_EQ(info.Idt, Idt(b + 1));
        ++checked;
      }
    }
    while (Omd->ActiveMode() == omIntersection) Omd->ModeDeactivate(omIntersection);
  }
  EXPECT_GE(checked, 3);

  // Interpolation: the centroid of the two vertices.
  for (int k = 0; k < 6; ++k) {
    const TMapCoordF v1 = Segments[k].P1, v2 = Segments[k + 5].P2;
    TSnapInfo info;
    TMapCoordF p;
    ASSERT_FALSE(SnapAt(smInterpolation, {v1.Y + 0.01, v1.X}, info, p));
    ASSERT_TRUE(Snap->Snap(0, Window->GetProjection(), {v2.Y, v2.X + 0.01}, info, p));
    const std::vector<double> c = Geosop("centroid", "MULTIPOINT((" + Wkt(v1) + "), (" + Wkt(v2) + "))");
    ASSERT_GE(c.size(), 2u);
    EXPECT_LT(Dist(p, {c[0], c[1]}), 0.001);
    EXPECT_EQ(Omd->ActiveMode(), omEditLine);
  }
}

}  // namespace
}  // namespace korvi
