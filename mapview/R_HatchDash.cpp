#include "mapview/R_HatchDash.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "base/R_AreaQuery.h"
#include "base/R_Polyline.h"
#include "rtl/Exceptions.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

THatchPrimitive L3(double PosX) { return THatchPrimitive{3, PosX, 0, 0, 0, 0, 0}; }
THatchPrimitive L4(double PosY) { return THatchPrimitive{4, 0, PosY, 0, 0, 0, 0}; }
THatchPrimitive B1(double FromX, double ToX) { return THatchPrimitive{1, 0, 0, FromX, 0, ToX, 0}; }
THatchPrimitive B2(double FromY, double ToY) { return THatchPrimitive{2, 0, 0, 0, FromY, 0, ToY}; }
THatchPrimitive D5(double PosX, double FromY, double ToY) {
  return THatchPrimitive{5, PosX, 0, 0, FromY, 0, ToY};
}
THatchPrimitive D6(double PosY, double FromX, double ToX) {
  return THatchPrimitive{6, 0, PosY, FromX, 0, ToX, 0};
}

// Trunc for positive values, one less otherwise: the cell index at or below t.
int CellIndexHatchDash(double t) {
  double tr = std::trunc(t);
  if (!std::isfinite(tr)) return 0;
  tr = std::clamp(tr, -1.0e9, 1.0e9);
  return t > 0 ? static_cast<int>(tr) : static_cast<int>(tr) - 1;
}

}  // namespace

const std::array<THatchPrimitives, HatchStyleCount> HatchStyleTable = {{
    {},                                                   // hsSolid
    {L3(0)},                                              // hsSimple
    {L3(0), L3(0.125)},                                   // hsDouble
    {L3(0), L3(0.4375), L3(0.5625)},                      // hsSimpleDouble
    {L3(0), L3(0.125), L3(0.5), L3(0.625)},               // hsDoubleDouble
    {L3(0), L4(0)},                                       // hsSimpleCross
    {L3(0), L3(0.125), L4(0), L4(0.125)},                 // hsDoubleCross
    {L3(0), L4(0), L4(0.125)},                            // hsSimpleDoubleCross
    {B1(0, 0.0625)},                                      // hs06Width
    {B1(0, 0.125)},                                       // hs12Width
    {B1(0, 0.25)},                                        // hs25Width
    {B1(0, 0.5)},                                         // hs50Width
    {B1(0, 0.0625), B2(0, 0.0625)},                       // hs06WidthCross
    {B1(0, 0.125), B2(0, 0.125)},                         // hs12WidthCross
    {B1(0, 0.25), B2(0, 0.25)},                           // hs25WidthCross
    {B1(0, 0.5), B2(0, 0.5)},                             // hs50WidthCross
    {D5(0, 0, 0.5), D5(0.5, 0.5, 1)},                     // hsDash
    {L3(0), D5(0.5, 0.5, 1)},                             // hsSimpleDash
    {D5(0, 0, 0.5), D5(0.5, 0.5, 1), D6(0.5, 0, 0.5), D6(1, 0.5, 1)},  // hsWave
    {D5(0, 0, 0.5), D6(0.5, 0, 0.5), D5(0.5, 0.5, 1), D6(1, 0, 0.5)},  // hsSnake
    {D5(0.5, 0.25, 0.75), D6(0.5, 0.25, 0.75)},           // hsPlus
    {D5(0, 0.25, 0.75), D6(0, 0.25, 0.75)},               // hsNet
    {D5(0.25, 0.25, 0.75), D5(0.75, 0.25, 0.75), D6(0.25, 0.25, 0.75),
     D6(0.75, 0.25, 0.75)},                               // hsRect
    {L3(0), L3(0.5), D6(0, 0, 0.5), D6(0.5, 0.5, 1)},     // hsBrick
}};

const std::array<TDashPatternRec, DashStyleCount> DashPatternTable = {{
    {1, 0, {}},
    {0, 2, {3, 1}},
    {0, 2, {3, 2}},
    {0, 2, {3, 4}},
    {0, 2, {3, 6}},
    {0, 2, {1, 1}},
    {0, 2, {1, 2}},
    {0, 2, {1, 4}},
    {0, 2, {1, 6}},
    {0, 4, {4, 1, 1, 1}},
    {0, 4, {4, 2, 1, 2}},
    {0, 4, {4, 4, 1, 4}},
    {0, 4, {4, 6, 1, 6}},
    {0, 6, {4, 1, 1, 1, 1, 1}},
    {0, 6, {4, 2, 1, 2, 1, 2}},
    {0, 6, {4, 4, 1, 4, 1, 4}},
    {0, 6, {4, 6, 1, 6, 1, 6}},
}};

void SplitHatch(const TLines& Areas, TMCHatchStyle Style, const TLinesProc& LineProc,
                double SizeY, double SizeX, double MoveY, double MoveX, float Angle,
                const TLinesProc& AreaProc) {
  if (Style == hsSolid || Style >= HatchStyleCount) {
    AreaProc(Areas);
    return;
  }
  if (SizeY < 0.0001 || SizeX < 0.0001) return;
  try {
    TTransformation t;
    t.Zoom(TMapCoordF{0, 0}, SizeY, SizeX);
    t.Move(MoveY, MoveX);
    t.Rotation(TMapCoordF{0, 0}, Angle);
    TTransformation inv = t;
    inv.Inversion();
    TMapRectF r = LinesRect(Areas, Angle);
    TMapCoordF c1 = inv.T(r.P1), c2 = inv.T(r.P2);
    const int imin = CellIndexHatchDash(c1.Y), jmin = CellIndexHatchDash(c1.X);
    const int imax = CellIndexHatchDash(c2.Y), jmax = CellIndexHatchDash(c2.X);
    const TLines cellAreas = TransformLines(Areas, inv);
    auto polygon = [&](double y1, double x1, double y2, double x2) {
      TDynCoordFArray p = {t.T(y1, x1), t.T(y1, x2), t.T(y2, x2), t.T(y2, x1)};
      TLines cut = AreasCrossing(TLines{p}, Areas, iaoIntersection);
      if (!cut.empty()) AreaProc(cut);
    };
    auto line = [&](double y1, double x1, double y2, double x2) {
      TDynCoordFArray l = {t.T(y1, x1), t.T(y2, x2)};
      TLines cut = LinesAreaCrossing(TLines{l}, Areas, iloIntersection);
      if (!cut.empty()) LineProc(cut);
    };
    for (const THatchPrimitive& pr : HatchStyleTable[Style]) {
      switch (pr.Kind) {
        case 1:
          for (int j = jmin; j <= jmax; ++j) polygon(imin, j + pr.FromX, imax + 1, j + pr.ToX);
          break;
        case 2:
          for (int i = imin; i <= imax; ++i) polygon(i + pr.FromY, jmin, i + pr.ToY, jmax + 1);
          break;
        case 3:
          for (int j = jmin; j <= jmax; ++j) line(imin, j + pr.PosX, imax + 1, j + pr.PosX);
          break;
        case 4:
          for (int i = imin; i <= imax; ++i) line(i + pr.PosY, jmin, i + pr.PosY, jmax + 1);
          break;
        case 5:
          for (int j = jmin; j <= jmax; ++j) {
            double x = j + pr.PosX;
            TDynCoordFArray l = {TMapCoordF{static_cast<double>(imin), x},
                                 TMapCoordF{static_cast<double>(imax + 1), x}};
            for (const auto& piece : LinesAreaCrossing(TLines{l}, cellAreas, iloIntersection)) {
              if (piece.size() < 2) continue;
              double y0 = std::min(piece.front().Y, piece.back().Y);
              double y1 = std::max(piece.front().Y, piece.back().Y);
              for (int i = imin; i <= imax; ++i) {
                double a = std::max(y0, i + pr.FromY), b = std::min(y1, i + pr.ToY);
                if (b > a) LineProc(TLines{TDynCoordFArray{t.T(a, x), t.T(b, x)}});
              }
            }
          }
          break;
        case 6:
          for (int i = imin; i <= imax; ++i) {
            double y = i + pr.PosY;
            TDynCoordFArray l = {TMapCoordF{y, static_cast<double>(jmin)},
                                 TMapCoordF{y, static_cast<double>(jmax + 1)}};
            for (const auto& piece : LinesAreaCrossing(TLines{l}, cellAreas, iloIntersection)) {
              if (piece.size() < 2) continue;
              double x0 = std::min(piece.front().X, piece.back().X);
              double x1 = std::max(piece.front().X, piece.back().X);
              for (int j = jmin; j <= jmax; ++j) {
                double a = std::max(x0, j + pr.FromX), b = std::min(x1, j + pr.ToX);
                if (b > a) LineProc(TLines{TDynCoordFArray{t.T(y, a), t.T(y, b)}});
              }
            }
          }
          break;
        default:
          break;
      }
    }
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    MessageError("Hatch: " + std::string(e.what()));
  }
}

void SplitDashes(const TLines& Lines, TMCDashStyle DashStyle, const TPolylineProc& LineProc,
                 double UnitLength) {
  if (DashStyle == dsSolid || DashStyle >= DashStyleCount) {
    for (const auto& l : Lines) LineProc(l);
    return;
  }
  if (!(UnitLength > 0)) return;
  const TDashPatternRec& pattern = DashPatternTable[DashStyle];
  double sum = 0;
  for (int i = 0; i < pattern.Count; ++i) sum += pattern.Values[i];
  // Each dash is the line's section from e to e + dash (PolylineSection), found by one walk along
  // the line: the segments' lengths, their starts and directions are reckoned once for the line,
  // with the same sums in the same order as the section and CoordAlongSegment reckon them for
  // every dash, so the dashes' points are the same numbers (a fence has dozens of dashes).
  struct TSegment {
    double Start, Length;
    TMapCoordF Dir;
  };
  std::vector<TSegment> segments;
  TDynCoordFArray section;
  for (const auto& l : Lines) {
    if (l.empty()) continue;
    segments.clear();
    segments.reserve(l.size());
    section.reserve(2 * l.size());
    double s = 0;
    for (std::size_t i = 1; i < l.size(); ++i) {
      const double d = CoordDistance(l[i - 1], l[i]);
      segments.push_back(TSegment{s, d, UnitDirection(l[i - 1], l[i])});
      s += d;
    }
    double n = std::trunc(s / UnitLength / sum);
    if (!(n >= 0)) continue;
    // CoordAlongSegment's point at Along from the segment's start.
    auto along = [&](std::size_t I, double Along) {
      const TMapCoordF& a = l[I];
      const TMapCoordF& u = segments[I].Dir;
      if (u.Y == 0 && u.X == 0) return a;
      return TMapCoordF{a.Y + Along * u.Y - 0.0 * u.X, a.X + Along * u.X + 0.0 * u.Y};
    };
    auto add = [&](const TMapCoordF& P) {
      if (section.empty() || !(section.back() == P)) section.push_back(P);
    };
    // The dashes' starts only grow, so the segments that end before one dash's start end before
    // every later one's too.
    std::size_t first = 0;
    double e = 0;
    for (double k = 0; k <= n; ++k)
      for (int p = 0; p + 1 < pattern.Count; p += 2) {
        const double dash = pattern.Values[p], gap = pattern.Values[p + 1];
        const double from = e, to = e + dash * UnitLength;
        e += (dash + gap) * UnitLength;
        if (!(to > from)) continue;
        while (first < segments.size() && segments[first].Start + segments[first].Length < from) ++first;
        section.clear();
        for (std::size_t i = first; i < segments.size(); ++i) {
          const TSegment& g = segments[i];
          if (g.Start >= to) break;
          if (from <= g.Start + g.Length && to > g.Start) {
            add(along(i, std::max(g.Start, from) - g.Start));
            add(along(i, std::min(g.Start + g.Length, to) - g.Start));
          }
        }
        if (!section.empty()) LineProc(section);
      }
  }
}

TDynCoordFArray JoinContours(const TLines& Contours) {
  if (Contours.empty()) return {};
  if (Contours.size() == 1) return Contours[0];
  TDynCoordFArray r;
  for (const auto& c : Contours) {
    if (c.size() <= 2) continue;
    r = JoinCoords(r, c);
    r.push_back(c.front());
  }
  for (int i = static_cast<int>(Contours.size()) - 2; i >= 0; --i)
    if (Contours[i].size() > 2) r.push_back(Contours[i].front());
  return r;
}

}  // namespace korvi

namespace korvi {

namespace {

// The lattice of LayHatchLattice with its lines as two points each: Segment(a, b) for every
// line or dash, Band(polygon) for every band.
template <class TSegment, class TBand>
void LayLatticeCells(const TLines& Areas, TMCHatchStyle Style, double SizeY, double SizeX, double MoveY,
                     double MoveX, float Angle, const TMapRectF& Limit, TSegment&& Segment, TBand&& Band) {
  if (SizeY < 0.0001 || SizeX < 0.0001) return;
  TTransformation t;
  t.Zoom(TMapCoordF{0, 0}, SizeY, SizeX);
  t.Move(MoveY, MoveX);
  t.Rotation(TMapCoordF{0, 0}, Angle);
  TTransformation inv = t;
  inv.Inversion();
  TMapRectF r = LinesRect(Areas, Angle);
  TMapCoordF c1 = inv.T(r.P1), c2 = inv.T(r.P2);
  int imin = CellIndexHatchDash(c1.Y), jmin = CellIndexHatchDash(c1.X);
  int imax = CellIndexHatchDash(c2.Y), jmax = CellIndexHatchDash(c2.X);
  if (!MapRectIsNull(Limit)) {
    // The view's corners in cell units bound the cells that can show.
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (const TMapCoordF& p : {Limit.P1, Limit.P2, TMapCoordF{Limit.P1.Y, Limit.P2.X},
                                TMapCoordF{Limit.P2.Y, Limit.P1.X}}) {
      TMapCoordF c = inv.T(p);
      lo[0] = std::min(lo[0], c.Y);
      lo[1] = std::min(lo[1], c.X);
      hi[0] = std::max(hi[0], c.Y);
      hi[1] = std::max(hi[1], c.X);
    }
    imin = std::max(imin, CellIndexHatchDash(lo[0]));
    jmin = std::max(jmin, CellIndexHatchDash(lo[1]));
    imax = std::min(imax, CellIndexHatchDash(hi[0]));
    jmax = std::min(jmax, CellIndexHatchDash(hi[1]));
    if (imin > imax || jmin > jmax) return;
  }
  auto polygon = [&](double y1, double x1, double y2, double x2) {
    Band(TLines{TDynCoordFArray{t.T(y1, x1), t.T(y1, x2), t.T(y2, x2), t.T(y2, x1)}});
  };
  auto line = [&](double y1, double x1, double y2, double x2) { Segment(t.T(y1, x1), t.T(y2, x2)); };
  for (const THatchPrimitive& pr : HatchStyleTable[Style]) {
    switch (pr.Kind) {
      case 1:
        for (int j = jmin; j <= jmax; ++j) polygon(imin, j + pr.FromX, imax + 1, j + pr.ToX);
        break;
      case 2:
        for (int i = imin; i <= imax; ++i) polygon(i + pr.FromY, jmin, i + pr.ToY, jmax + 1);
        break;
      case 3:
        for (int j = jmin; j <= jmax; ++j) line(imin, j + pr.PosX, imax + 1, j + pr.PosX);
        break;
      case 4:
        for (int i = imin; i <= imax; ++i) line(i + pr.PosY, jmin, i + pr.PosY, jmax + 1);
        break;
      case 5:
        for (int j = jmin; j <= jmax; ++j)
          for (int i = imin; i <= imax; ++i)
            line(i + pr.FromY, j + pr.PosX, i + pr.ToY, j + pr.PosX);
        break;
      case 6:
        for (int i = imin; i <= imax; ++i)
          for (int j = jmin; j <= jmax; ++j)
            line(i + pr.PosY, j + pr.FromX, i + pr.PosY, j + pr.ToX);
        break;
      default:
        break;
    }
  }
}

}  // namespace

void LayHatchLattice(const TLines& Areas, TMCHatchStyle Style, const TLinesProc& LineProc,
                     double SizeY, double SizeX, double MoveY, double MoveX, float Angle,
                     const TLinesProc& AreaProc, const TMapRectF& Limit) {
  if (Style == hsSolid || Style >= HatchStyleCount) {
    AreaProc(Areas);
    return;
  }
  LayLatticeCells(
      Areas, Style, SizeY, SizeX, MoveY, MoveX, Angle, Limit,
      [&](const TMapCoordF& A, const TMapCoordF& B) { LineProc(TLines{TDynCoordFArray{A, B}}); },
      [&](const TLines& Band) { AreaProc(Band); });
}

void LayHatchSegments(const TLines& Areas, TMCHatchStyle Style, const THatchSegmentProc& SegmentProc,
                      double SizeY, double SizeX, double MoveY, double MoveX, float Angle,
                      const TMapRectF& Limit) {
  if (Style == hsSolid || Style >= HatchStyleCount) return;
  LayLatticeCells(Areas, Style, SizeY, SizeX, MoveY, MoveX, Angle, Limit, SegmentProc, [](const TLines&) {});
}

}  // namespace korvi

namespace korvi {

void ClipSegmentToAreas(const TMapCoordF& A, const TMapCoordF& B, const TLines& Areas,
                        std::vector<std::pair<double, double>>& Out) {
  Out.clear();
  const double ux = B.X - A.X, uy = B.Y - A.Y;
  const double len2 = ux * ux + uy * uy;
  if (len2 <= 0) return;
  // Crossings of the segment's line with every edge, half-open at the edge ends so that a vertex
  // on the line is counted once or not at all. The buffer keeps its memory from call to call: a
  // hatch cuts every lattice line of every area.
  thread_local std::vector<double> ts;
  ts.clear();
  for (const auto& ring : Areas) {
    const std::size_t n = ring.size();
    if (n < 3) continue;
    for (std::size_t i = 0; i < n; ++i) {
      const TMapCoordF& p = ring[i];
      const TMapCoordF& q = ring[(i + 1) % n];
      const double dp = (p.X - A.X) * uy - (p.Y - A.Y) * ux;
      const double dq = (q.X - A.X) * uy - (q.Y - A.Y) * ux;
      if ((dp > 0) == (dq > 0)) continue;
      const double s = dp / (dp - dq);
      const TMapCoordF x{p.Y + (q.Y - p.Y) * s, p.X + (q.X - p.X) * s};
      ts.push_back(((x.X - A.X) * ux + (x.Y - A.Y) * uy) / len2);
    }
  }
  std::sort(ts.begin(), ts.end());
  for (std::size_t i = 0; i + 1 < ts.size(); i += 2) {
    const double a = std::max(0.0, ts[i]), b = std::min(1.0, ts[i + 1]);
    if (b > a) Out.emplace_back(a, b);
  }
}

}  // namespace korvi
