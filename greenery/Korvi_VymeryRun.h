#pragma once
// The areas of the planted area kinds by slope class. A measured area object is cut by the slope
// areas of level 20 (their application data "Sklon" names the class: "1" for 1:5 - 1:2, "2" for
// 1:2 - 1:1); what no counted slope area covers is the class 0 - 1:5. The tree group, the shrub
// group, the lawn and the leaves also get the parts of their area that lie over other planted
// kinds, split the same way.
//
// Every step reads the work graphic file anew (areas of one level meeting the measured outline's
// rectangle) and cuts outlines with the area queries of the base library on the millimetre grid.
// A step whose file cannot be opened adds nothing and makes the class method answer false, so
// that a caller can keep the areas it has instead of storing zeros.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/T_Coord.h"
#include "greenery/Korvi_T_GrfAppInterface.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/T_GrfObject.h"

namespace korvi {

// Opens the work graphic file for one step; none when it cannot be opened.
using TVymeryWorkFile = std::function<Ref<IGrfFile>()>;

// The slope class of a slope area's application data "Sklon": the text as an integer, 0 for a
// text that is no integer.
int SklonOfText(const std::string& Text);

// A slope area as the split reads it: its outline, its extent and its class.
struct TSlopeArea {
  TLines Outline;
  TMapRectF Rect;  // P1 the smaller, P2 the larger ordinates
  int Sklon = 0;
};

// The smallest axis-parallel rectangle around the outline (P1 smaller, P2 larger ordinates).
TMapRectF OutlineRect(const TLines& Outline);
bool RectsMeet(const TMapRectF& A, const TMapRectF& B);

// The area of the outline that lies in the slope areas of class 1 and 2, added into Split[1] and
// Split[2]; areas whose rectangle does not meet Rect, and every area when the outline's own area
// (AreaSize) is 0.0001 m² or less, add nothing. Overlapping slope areas are each counted.
void AddSlopeSplit(const TLines& Outline, double AreaSize, const TMapRectF& Rect,
                   const std::vector<TSlopeArea>& SlopeAreas, TWCE_CountUnitsMeasure& Split);

// The values below 0.01 m² (and values that are no number) become 0, the others are rounded to
// two decimals; halves away from zero, or to the even neighbour. A value is a half when it lies
// within a billionth of one, so that 2.345, which a double holds a little below, counts as one.
double RoundArea(double Value, bool HalvesToEven);
void RoundSplit(TWCE_CountUnitsMeasure& Split, bool HalvesToEven);

class TVymeryRun {
public:
  // The object's area in the three slope classes. Zeros for an object that is no area object
  // (kind 3) of a measured level, and zeros with the answer false when the work file cannot be
  // opened.
  static bool VymeryDleSvazitosti(const Ref<IGrfObject>& Obj, TWCE_CountUnitsMeasure& Svz,
                                  const TVymeryWorkFile& WorkFile);
  // The parts of the area over other planted kinds (levels 40, 60, 80 and 161; others are not
  // touched): First and Second get the two groupings, and Svz (the object's split) keeps what lies
  // over none of them. False when a step could not open the work file (the splits then hold what
  // the other steps gave).
  static bool VymeryPrunikuDleSvazitosti(const Ref<IGrfObject>& Obj, TWCE_CountUnitsMeasure& Svz,
                                         TWCE_CountUnitsMeasure& First, TWCE_CountUnitsMeasure& Second,
                                         const TVymeryWorkFile& WorkFile);

  static bool MeasuredLevel(std::uint16_t Level);
  static bool OverlapLevel(std::uint16_t Level);

private:
  explicit TVymeryRun(const TVymeryWorkFile& WorkFile) : FWorkFile(WorkFile) {}

  // Area → its slope split into Split (index 0 stays as it came).
  bool SlopeSplit(const TLines& Area, TWCE_CountUnitsMeasure& Split);
  // Area → the sum of the slope splits of its intersections with the areas of Level.
  bool OverlapSplit(const TLines& Area, std::uint16_t Level, TWCE_CountUnitsMeasure& Split);
  // Area → the sum, over the areas of Level1, of the overlap splits of its intersections with
  // the areas of Level2.
  bool DoubleOverlapSplit(const TLines& Area, std::uint16_t Level1, std::uint16_t Level2,
                          TWCE_CountUnitsMeasure& Split);
  // The outlines of the area objects of the level whose rectangle meets Rect, with the "Sklon"
  // of each; false when the work file does not open.
  bool ReadAreas(std::uint16_t Level, const TMapRectF& Rect, std::vector<TSlopeArea>& Areas);
  // The intersections of Area with the areas of Level that hold part of it.
  bool Intersections(const TLines& Area, std::uint16_t Level, std::vector<TLines>& Parts);

  TWCE_CountUnitsMeasure FSvz{};   // one slope split
  TWCE_CountUnitsMeasure FSvz1{};  // one overlap split
  TWCE_CountUnitsMeasure FSvz2{};  // one double-overlap split
  std::uint16_t FLevel = 0;        // the second level of a double overlap
  TVymeryWorkFile FWorkFile;
  bool FFailed = false;            // a step could not open the work file
};

}  // namespace korvi
