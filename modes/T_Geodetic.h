#pragma once
// The surveyor's constructions of one new point: the intersection of two circles, of a circle with
// a line shifted sideways, a point traced along a line (chainage and perpendicular offset), and
// the intersection of two lines each shifted sideways. This unit holds the whole state of one
// construction as a plain record and everything that reads or changes it without a window: the
// solution, the element the pointer is over, the next input a click fills, the value a drag
// reads, the typed values a construction takes, and the texts of the values on the map. The
// mode (modes/O_Geodetic.h) adds the undo memory, the painting and the hand-over of the result.
//
// Offsets are signed: positive on the side where CoordAlongSegment moves a positive
// perpendicular distance and SignedDistanceToLine measures positively, so a value read from the
// pointer by the signed distance puts the line on the pointer's side.

#include <cstdint>
#include <string>

#include "base/T_Coord.h"

namespace korvi {

enum TGeodeticMode : std::uint8_t {
  gmNone,
  gmCirclesIntersection,
  gmCircleLineIntersection,
  gmVerticalLine,
  gmParalelLinesIntersection
};
inline constexpr int GeodeticModeCount = gmParalelLinesIntersection + 1;

// What the pointer acts on. Scoped: the view modes' drag states share some names.
enum class TGMovingMode : std::uint8_t {
  mmNone,
  mmCreation,  // the next input of an unfinished construction
  mmA,
  mmB,
  mmC,
  mmD,
  mmRA,  // the first value
  mmRB,  // the second value
  mmSolution,
  mmSolution2  // the other of two intersections
};

// The whole state of one construction, copied as a unit into the undo memory. Meaning of the
// points and values per construction:
//   circles:        A, B the centres; C, D the points that set the radii Ra, Rb (> 0)
//   circle + line:  A the centre, B→C the line, D the point that set the radius Ra (> 0);
//                   Rb the line's offset
//   traced point:   A→B the line; Ra the chainage from A, Rb the perpendicular offset
//   two lines:      A→B line 1 shifted by Ra, C→D line 2 shifted by Rb
// A null point is a point not placed yet.
struct TGeodeticRec {
  TGeodeticMode GeodeticMode = gmNone;
  TMapCoordF A, B, C, D;
  double Ra = 0, Rb = 0;
  bool Ia = false, Ib = false;  // Ra / Rb has been given
  bool SC = false;              // which of two intersections
  TMapCoordF MP1, MP2;          // the dragged point at the start of the drag and now
  double MR1 = 0, MR2 = 0;      // the dragged value at the start of the drag and now
  TMapCoordF ActiveCoord;       // the last point entered for an unfinished construction
  TGMovingMode MovingMode = TGMovingMode::mmNone;
  TGMovingMode ActiveMode = TGMovingMode::mmNone;  // the last placed or moved element
};

// The undo caption of choosing the construction: "průnik kružnic", ...; empty for gmNone.
const char* GeodeticModeName(TGeodeticMode Mode);

// Half the length in metres of the base lines that stand for infinite ones in the computations.
inline constexpr double GeodeticLineReach = 1000;

// The computed point, or the null point while the construction is incomplete or has no solution
// (circles apart, touching or one inside the other; a line that misses the circle; parallel
// lines; a line whose two points coincide). Circle constructions give the intersection SC
// chooses.
TMapCoordF GeodeticSolution(const TGeodeticRec& Rec);
// The same with SC inverted (the null point where there is only one solution).
TMapCoordF GeodeticOtherSolution(const TGeodeticRec& Rec);

// The two points that stand for the line A→B shifted across by Offset: at -1000 m and +1000 m
// along from A.
TAbscissa GeodeticShiftedLine(const TMapCoordF& A, const TMapCoordF& B, double Offset);

// Writing a typed first or second value: a value the construction cannot use (not greater than 0
// for a radius, or no finite number) is ignored and the result is empty; otherwise the value is
// stored with its flag and the result is the undo caption of the step.
std::string GeodeticSetRA(TGeodeticRec& Rec, double Value);
std::string GeodeticSetRB(TGeodeticRec& Rec, double Value);

// Resets the points, values, flags and the solution choice; the construction stays.
void GeodeticReset(TGeodeticRec& Rec);

// The element a press at P would act on, with its hint; Tolerance in metres (a pointer closer
// than it is near; distances under 0.0001 m count as 0). mmNone with an empty hint when nothing.
TGMovingMode GeodeticHitTest(const TGeodeticRec& Rec, const TMapCoordF& P, double Tolerance, std::string& Hint);
// The construction is finished: its hit test no longer asks for an input.
bool GeodeticFinished(const TGeodeticRec& Rec);

// Fills the next input of an unfinished construction from P (a centre, a radius by its point, a
// line point, a chainage or an offset), sets ActiveCoord to P and the active element: the
// creation, or when the construction is now finished its last point (B, C or D).
void GeodeticCreationInput(TGeodeticRec& Rec, const TMapCoordF& P);

// The value a drag of the first (mmRA) or second (mmRB) value reads at P: a radius as the
// distance from its centre, a chainage as the station of P on A→B, an offset as the signed
// distance of P from its line. With Trim a chainage within Tolerance of 0 or of |AB| becomes
// that, and an offset within Tolerance of 0 becomes 0.
double GeodeticDragValue(const TGeodeticRec& Rec, TGMovingMode Moving, const TMapCoordF& P, double Tolerance,
                         bool Trim);
// The dragged value is a radius (its status text says "poloměr na ").
bool GeodeticDragIsRadius(const TGeodeticRec& Rec, TGMovingMode Moving);

// The release of a drag: a moved point goes to its place (MP2), a dragged value to its field
// (MR2), and a dragged radius of a circle moves the point that sets its direction.
void GeodeticApplyDrag(TGeodeticRec& Rec);

// The point a moving element stands at now (A ... D), the null point for another element.
TMapCoordF GeodeticElementPoint(const TGeodeticRec& Rec, TGMovingMode Moving);

// Decimals of the values on the map: -round(log10(pixel size in metres)) within 0 ... 3.
int GeodeticValueDecimals(double OnePixelSize);
// "12.35 m" with the decimals given.
std::string GeodeticValueText(double Value, int Decimals);

// A value typed into the toolbar: a number with "," or "." as the decimal separator, blanks
// between digit groups and an optional unit "m". False for an empty text, any other text or a
// number that is not finite.
bool ReadGeodeticValue(const std::string& Text, double& Value);

}  // namespace korvi
