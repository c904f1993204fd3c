#pragma once
// TSweepLine: the plane-sweep engine over a set of contours (closed polygons, which together form
// an area under the even-odd rule) and open polylines, in map metres. It answers where contours
// cross or touch one another, whether a point lies in the area, the area's size and centre of
// gravity, which parts of lines lie inside or outside an area, and the Boolean combination of two
// areas.
//
// The sweep is defined by horizontal scan lines, one at every distinct Y of all points. An edge
// belongs to every scan line it spans, from its lower Y to its upper Y, with its X on that line
// and its slope; on each scan line the edges stand in the order X, then slope T, then contour
// index descending. Between two neighbouring scan lines there is no vertex, so once the crossing
// points are inserted into the contours (Crossing, InsertCrosses, MakeSweep again) no two edges
// cross inside a strip and the order of edges along a scan line tells inside from outside.
//
// Crossing points rounded to millimetres move their edges a little, which may make them cross
// other edges; the area queries therefore round all contours together by snap rounding
// (SnapRound) before they walk the scan lines.
//
// The object does not keep an edge list per scan line (that grows with the square of the input for
// contours with many long edges): MakeSweep keeps every edge once, and the queries walk the scan
// lines upwards with a balanced tree of the edges crossing the current strip, ordered as the scan
// line orders them. They give the results the per-line lists define; Data() builds those lists on
// demand.
//
// Calling order: AddContour once or more, MakeSweep, then queries. InsertCrosses changes only the
// contours; MakeSweep must run again before further queries (until then they answer for the
// contours as they were swept). Contour points are rounded to millimetres when added; a point with
// a coordinate that is not a finite number is left out of its contour.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/T_Coord.h"
#include "rtl/Interfaces.h"

namespace korvi {

class TStringList;

enum TCrossType : std::uint8_t {
  ctTouch,  // the two edges share an end point
  ctCross   // the edges cross or overlap
};
inline constexpr std::array<std::string_view, 2> CrossTypeNames = {"dotyk", "křížení"};

enum TIntersectLineOperator : std::uint8_t { iloIntersection, iloDifference };
enum TIntersectAreaOperator : std::uint8_t {
  iaoIntersection, iaoUnion, iaoDifferenceA, iaoDifferenceB
};

// An edge on one scan line. A is the end with the smaller Y (for a horizontal edge, the smaller X);
// T is dX/dY, or the largest finite double for a horizontal edge; Closed marks the edge from a
// contour's last point back to its first.
struct TEdge {
  double X = 0;
  double T = 0;
  std::int32_t ElmId = 0;
  std::int32_t CoordAId = 0;
  std::int32_t CoordBId = 0;
  bool Closed = false;
};
using TEdges = std::vector<TEdge>;

struct tActSegment {
  double Y = 0;
  TEdges Edges;
};
using tSLData = std::vector<tActSegment>;

// A touch or crossing, once for each of the two edges (Edge is the one the entry is for).
struct TCross {
  TCrossType CrossType = ctTouch;
  TMapCoordF Point;
  TEdge Edge;
};
using TCrosses = std::vector<TCross>;

class ISweepLine : public virtual IInterface {
public:
  virtual void AddContour(const TLines& Contour, bool Closed) = 0;
  virtual void MakeSweep() = 0;
  virtual void Info(TStringList& Info) = 0;
  virtual TLines Contour() = 0;
  virtual void Crossing(TCrosses& Crosses) = 0;
  virtual bool PointInArea(const TMapCoordF& Point) = 0;
  virtual void InsertCrosses(const TCrosses& Crosses) = 0;
  virtual double AreaSize() = 0;
  virtual TMapCoordF GravityCentre() = 0;
  virtual TLines LineIntersect(int LineIndex, TIntersectLineOperator IntersectOperator) = 0;
  virtual TLines AreaIntersect(int ElementIndex, TIntersectAreaOperator IntersectOperator) = 0;
  virtual TCrosses LinesCrossing(int LineIndex) = 0;
};

class TSweepLine : public virtual ISweepLine, public virtual TInterfacedObject {
public:
  TSweepLine();
  ~TSweepLine() override;
  TSweepLine(const TSweepLine&) = delete;
  TSweepLine& operator=(const TSweepLine&) = delete;

  // Appends every polyline as a further contour. A polyline of two points or fewer added as
  // closed is kept as an empty contour (its index is still taken).
  void AddContour(const TLines& Contour, bool Closed) override;
  void MakeSweep() override;
  // Appends a readable dump of the contours and scan lines.
  void Info(TStringList& Info) override;
  TLines Contour() override { return FContour; }
  // Every touch (on every scan line on which both edges appear) and every crossing (once, on the
  // scan line of the strip that holds it), in the order of the scan lines and of the edges on them.
  void Crossing(TCrosses& Crosses) override;
  // Even-odd rule; points on the outline count as inside.
  bool PointInArea(const TMapCoordF& Point) override;
  // Inserts the ctCross points into the contours. A point listed twice for the same edge is
  // inserted once. An entry naming a contour or point that does not exist raises EListError.
  void InsertCrosses(const TCrosses& Crosses) override;
  // Raise "TSweepLine: Lichý počet hran při výpočtu výměry plochy" when a strip is crossed by an
  // odd number of edges.
  double AreaSize() override;
  TMapCoordF GravityCentre() override;
  TLines LineIntersect(int LineIndex, TIntersectLineOperator IntersectOperator) override;
  TLines AreaIntersect(int ElementIndex, TIntersectAreaOperator IntersectOperator) override;
  TCrosses LinesCrossing(int LineIndex) override;

  // The ctCross entries of Crossing (or of LinesCrossing for LineIndex >= 0) without the touches,
  // in no particular order: what InsertCrosses needs, without the touch entries that a vertex
  // shared by long edges repeats on every scan line.
  TCrosses CrossingPoints(int LineIndex = -1);
  // MakeSweep, then InsertCrosses of those entries; true when a point was inserted.
  bool InsertCrossingPoints(int LineIndex = -1);
  // Snap rounding to the millimetre grid: every edge is replaced by the polyline through the
  // grid points whose pixels (the half-open squares of a millimetre around them) it passes
  // through, taking the pixels of all contour points and of all crossing points; rounds repeat it
  // until no edge passes through the pixel of a point other than its own ends (at most 16). The
  // contours then cross nowhere but at common points, and a contour point keeps half a millimetre
  // from every edge that does not end in it. Then MakeSweep; true when a point was inserted.
  // Contours with a point beyond 5.5·10^8 m get InsertCrossingPoints instead.
  bool SnapRound();
  // The standard sequences of the area queries: SnapRound, then the query, with the same result.
  // Each rounding round first walks the points in exact arithmetic: contours that need no
  // rounding get their area or outlines from that walk (the scan-line walk's terms and segments,
  // in its order), isolated crossings are rounded by it; otherwise the round's scan-line walk
  // answers the query as well, and the answer of the round that finds nothing to round stands.
  // They may answer without making the sweep: MakeSweep before other queries.
  double CrossedAreaSize();
  TMapCoordF CrossedGravityCentre();
  TLines CrossedLineIntersect(int LineIndex, TIntersectLineOperator IntersectOperator);
  TLines CrossedAreaIntersect(int ElementIndex, TIntersectAreaOperator IntersectOperator);
  // The area of what CrossedAreaIntersect outlines, measured on the way without the outline
  // where the contours need no further rounding (otherwise the outline's own area).
  double CrossedAreaIntersectSize(int ElementIndex, TIntersectAreaOperator IntersectOperator);
  // The scan lines with every edge on every line it spans, built from the last sweep.
  tSLData Data() const;
  // The highest scan line not above Y; -1 when there are no scan lines or Y lies outside them.
  int ScanLineIndex(double Y) const;
  int ScanLineCount() const;

  struct TSweep;  // the last sweep: scan lines and edges, each edge once

private:
  friend class TSweepQueries;
  struct TInsertion;
  // Inserts the points into their contours; true when a contour changed.
  bool InsertPoints(std::vector<TInsertion>& Points);

  TLines FContour;
  std::vector<bool> FClosed;
  std::unique_ptr<TSweep> FSweep;
  // Changes of the contours, and the change the sweep was made for.
  std::uint64_t FVersion = 1, FSweptVersion = 0;
};

}  // namespace korvi
