#pragma once
// Routines on point arrays: one polyline or contour (TDynCoordFArray) or several (TLines).
// Building and editing, lengths and positions along a line, bounding rectangles, transformation,
// simplification, parallel (offset) lines and bands, clipping by a rectangle or a straight line,
// joining pieces, comparison, and the placing of repeated marks, cross-out marks, stationing marks
// and labels along lines. Except where an entry says it changes its argument, every routine
// returns a new array and leaves its inputs untouched.

#include <functional>

#include "base/T_Coord.h"

namespace korvi {

// Mark and label callbacks: the position, the angle (single precision) and, for stationing marks
// the station, for labels the length of the straight run the label sits on.
using TMarkPositionProc = std::function<void(const TMapCoordF& Point, float Angle)>;
using TStationMarkProc = std::function<void(const TMapCoordF& Point, float Angle, double Station)>;
using TLabelPositionProc =
    std::function<void(const TMapCoordF& Point, float Angle, double RunLength)>;

// Corners sharper than this (15 degrees) are bevelled by the offset lines.
inline constexpr double ParallelMaxAngle = 0.2617994;

// --- building and editing (the first five change the array they are given) ---------------------

void AddCoord(TDynCoordFArray& Coords, const TMapCoordF& Point);
// Before position Index (0-based); an index beyond the end appends, a negative one inserts first.
void InsertCoord(TDynCoordFArray& Coords, int Index, const TMapCoordF& Point);
// An index outside 0 .. count-1 is ignored.
void DeleteCoord(TDynCoordFArray& Coords, int Index);
void AddLine(TLines& Lines, const TDynCoordFArray& Coords);
// An index outside 0 .. count-1 is ignored.
void DeleteLine(TLines& Lines, int Index);
TDynCoordFArray ReverseCoords(const TDynCoordFArray& Coords);
// A followed by B; when the last point of A equals the first of B, that point is stored once.
TDynCoordFArray JoinCoords(const TDynCoordFArray& A, const TDynCoordFArray& B);
TLines JoinLines(const TLines& A, const TLines& B);
// The LastIndex + 1 points of a raw buffer, the first appended again when Close is set.
TDynCoordFArray CoordsFromPoints(pCoordArray Points, int LastIndex, bool Close);
// The first (LastIndex + 1) div 2 points of a raw buffer, the first appended when Close is set.
TDynCoordFArray CoordsFirstHalf(pCoordArray Points, int LastIndex, bool Close);
TDynCoordFArray RemoveDuplicateCoords(const TDynCoordFArray& Coords);
TDynCoordFArray NormalizeContour(const TDynCoordFArray& Coords);
TDynCoordFArray CloseContour(const TDynCoordFArray& Coords);
TLines CloseLines(const TLines& Lines);
TDynCoordFArray RoundCoordsI(const TDynCoordFArray& Coords);

// --- measures and positions (fewer than two points have length 0) ------------------------------

double PolylineLength(const TDynCoordFArray& Coords);
double LinesLength(const TLines& Lines);
TMapCoordF PolylinePointAt(const TDynCoordFArray& Coords, double Distance, double Offset);
float PolylineAngleAt(const TDynCoordFArray& Coords, double Distance);
double DistanceToPolyline(const TMapCoordF& Point, const TDynCoordFArray& Coords);
double DistanceToLines(const TMapCoordF& Point, const TLines& Lines);
TMapCoordF NearestPointOnPolyline(const TMapCoordF& Point, const TDynCoordFArray& Coords);
// Empty polylines hold no point and take no part.
TMapCoordF NearestPointOnLines(const TLines& Lines, const TMapCoordF& Point);
double StationingOnPolyline(const TMapCoordF& Point, const TDynCoordFArray& Coords);
TMapRectF CoordsRect(const TDynCoordFArray& Coords, float Angle);
TMapRectF LinesRect(const TLines& Lines, float Angle);
double LinesOverlapLength(const TLines& Lines1, const TLines& Lines2);

// --- transforming ------------------------------------------------------------------------------

TDynCoordFArray TransformCoords(const TDynCoordFArray& Coords, const TTransformation& Tran);
TDynCoordFArray TransformCoordsI(const TDynCoordIArray& CoordsI, const TTransformation& Tran);
TLines TransformLines(const TLines& Lines, const TTransformation& Tran);
TLines TransformLinesI(const TLinesI& LinesI, const TTransformation& Tran);

// --- comparison (results -1, 0, 1) -------------------------------------------------------------

int CompareCoords(const TMapCoordF& A, const TMapCoordF& B);
int ComparePolylines(const TDynCoordFArray& A, const TDynCoordFArray& B);
int CompareLines(const TLines& A, const TLines& B);
bool PolylinesEqual(const TDynCoordFArray& A, const TDynCoordFArray& B);
bool LinesEqual(const TLines& A, const TLines& B);

// --- simplification, offsets, clipping and joining ---------------------------------------------

TDynCoordFArray ReducePolyline(const TDynCoordFArray& Coords, double Tolerance);
TDynCoordFArray ReduceContour(const TDynCoordFArray& Coords, double Tolerance);
TLines ReduceAreaContours(const TLines& Lines);
TDynCoordFArray ParallelLine(const TDynCoordFArray& Coords, double Distance, double MaxAngle);
TDynCoordFArray ParallelContour(const TDynCoordFArray& Coords, double Distance, double MaxAngle);
TDynCoordFArray PolylineBand(const TDynCoordFArray& Coords, double Distance1, double Distance2);
TDynCoordFArray PolylinePart(const TDynCoordFArray& Coords, double FromDistance, double ToDistance);
TDynCoordFArray PolylineSection(const TDynCoordFArray& Coords, double FromDistance,
                                double ToDistance);
TLines ClipPolylineToRect(const TDynCoordFArray& Coords, const TMapRectF& Rect);
TLines ClipLinesToRect(const TLines& Lines, const TMapRectF& Rect);
TLines ClipAreasToRect(const TLines& Lines, const TMapRectF& Rect);

// An area cut to many small rectangles in turn (a district against each object near its border):
// its contours are split once into runs of vertices with their extents, and a cut passes over the
// runs that lie wholly beyond one edge of the rectangle, keeping of them only the first and last
// vertex. The chord between those lies beyond the same edge as the path it stands for, so the
// part inside the rectangle is the one ClipAreasToRect gives (up to points on the rectangle's
// edges), at a fraction of the vertices for a rectangle small against the area.
class TAreaCutter {
 public:
  explicit TAreaCutter(TLines Area);
  // The contours of the area inside Rect, as ClipAreasToRect(Area, Rect) gives them.
  TLines Cut(const TMapRectF& Rect) const;
  // The area as given.
  const TLines& Area() const { return FArea; }

 private:
  struct TRun {
    std::size_t First, Last;  // the run's vertices, both included
    double MinX, MinY, MaxX, MaxY;
  };
  TLines FArea;
  std::vector<std::vector<TRun>> FRuns;  // per contour
};
TLines SplitByLine(const TLines& Lines, const TMapCoordF& A, const TMapCoordF& B);
TLines SplitLinesByLine(const TLines& Lines, const TMapCoordF& A, const TMapCoordF& B);
TLines MergeLines(const TLines& Lines);
TDynCoordFArray ChainLines(const TLines& Lines);

// --- marks and labels --------------------------------------------------------------------------

// Mode 0 draws nothing, 1 turns the marks by pi, 2 keeps the line's direction.
void LinesMarkPositions(const TLines& Lines, int Mode, const TMarkPositionProc& Callback,
                        double Spacing);
void CrossOutMarks(const TDynCoordFArray& Coords, const TMarkPositionProc& Callback,
                   double Spacing);
void PolylineMarkPosition(const TDynCoordFArray& Coords, const TStationing& Stationing,
                          const TStationMarkProc& Callback, double Spacing);
void LinesLabelPosition(const TLines& Lines, const TLabelPositionProc& Callback,
                        double PieceLength);

}  // namespace korvi
