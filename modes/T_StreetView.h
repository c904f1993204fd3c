#pragma once
// What the street view and the panorama compute without a window: the null point, the direction
// along the street at a clicked place, the direction mark, the heading handed to the imagery,
// the panorama page and the reading of the values its hidden fields report back.

#include <string>

#include "base/T_Common.h"
#include "base/T_Coord.h"

namespace korvi {

// Both coordinates below 0.0001 in absolute value.
bool StreetViewNullPoint(const TMapCoordF& P);

// The viewing direction at P along a street line (its first element): the segment whose straight
// line lies strictly nearest to P (the earlier one on ties), taken along the traffic direction
// (tdBackward from the segment's first vertex to its second, otherwise the other way round, as the
// line was drawn), as the grid bearing clockwise from north, 0 .. 2 pi. A line of fewer than two
// points gives the angle of a null segment.
float StreetViewDirection(const TLines& Elements, TTrafficDirection Direction, const TMapCoordF& P);

// The direction mark 0 .. 15 for an angle (mark k shows k x 22.5 degrees), by the odd multiples
// of pi / 16 written with three decimals.
int StreetViewMarkIndex(double Angle);

// The heading of the imagery: the angle in whole degrees from 0 to 359, a half going to the even
// degree (a half under a whole turn to 0).
int StreetViewHeading(double Angle);

// The panorama page (XHTML 1.1, UTF-8) with its placeholders "%latitude%", "%longitude%" (seven
// decimals) and "%rotation%" (three decimals) replaced, whatever their letter case, and the
// service's script address in its script element (escaped for the attribute).
std::string PanoramaPage(const std::string& ScriptUrl, double Latitude, double Longitude, double Rotation);
// The page as the program keeps it, placeholders included.
const std::string& PanoramaPageTemplate();

// The value of the hidden field "infoCoord": the latitude and the longitude joined by ",", each
// piece trimmed and read with "." as the decimal separator. False (values unchanged) unless it
// gives exactly two finite numbers.
bool ReadPanoramaCoord(const std::string& Text, double& Latitude, double& Longitude);
// The value of "infoAngle" in radians brought into 0 <= a < 2 pi; text that is no number counts 0.
double ReadPanoramaAngle(const std::string& Text);

}  // namespace korvi
