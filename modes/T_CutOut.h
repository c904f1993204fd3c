#pragma once
// The frame of the map cut-out without a window: its record, its outline on the map and the values
// typed into its toolbar. The mode (modes/O_CutOut.h), its toolbar and the fuzz target share them.

#include <string>

#include "base/T_Coord.h"
#include "mapview/T_MapTypes.h"

namespace korvi {

// One frame: the scale number (500 for 1 : 500), the rotation in radians and the centre.
struct tOMCutOutRec {
  double Scale = 500;
  float Rotation = 0;
  TMapCoordF Origin;
};

// The frame of a page (its width along Y, its height along X, in metres of paper) at the frame's
// scale, turned about its centre: four corners closed by the first one again (five points).
TDynCoordFArray CutOutContour(const tOMCutOutRec& Frame, double PageWidth, double PageHeight);
// The same as a rectangle turned to the frame's rotation.
TMapRectF CutOutRect(const tOMCutOutRec& Frame, double PageWidth, double PageHeight);

// The scale that gives a page side of Page metres the extent Value on the map; false for a page
// without that side.
bool CutOutScaleOfExtent(double Value, double Page, double& Scale);

// A typed scale: a number in the user's locale, limited to the range (its bounds where they are
// set). False for a text that is no finite number or that leaves no positive scale.
bool CutOutScaleValue(const std::string& Text, const TMapScaleRange& Range, double& Scale);
// A typed angle in the format, in radians from 0 up to a whole turn. False for a text that is no
// finite number.
bool CutOutAngleValue(const std::string& Text, TMapAngleFormat Format, double& Radians);
// The decimals an angle of the format is typed with.
int CutOutAngleDecimals(TMapAngleFormat Format);

}  // namespace korvi
