#pragma once
// The texts in which the system shows positions, lengths and angles to users (status bar, editing
// hints such as "dY=%s, dX=%s", object properties, logs) and the parsing of typed angles in
// degrees. Numbers are written in the user's (Czech) number format: decimal comma, a blank between
// groups of thousands. The form is chosen by a TCoordFormat (S-JTSK metres at four precisions or
// WGS84 degrees in three forms) and a TMapAngleFormat.
//
// Templates are the system's own format texts with two "%s" directives (Y then X, or latitude then
// longitude); a template that cannot be used comes back unchanged.

#include <string>

#include "base/T_Coord.h"

namespace korvi {

// Kind 0: decimal degrees "50,500000000°"; 1: degrees and minutes "50° 30,0000000'";
// 2: degrees, minutes and seconds "50° 30' 45,00000''". Any other kind gives empty text.
std::string DegreesToStr(int Kind, double Degrees);
// The angle in degrees written as a number or with "°", "'" and "''" (or the double quote) marks;
// "." and "," both serve as the decimal separator. 0 for text that cannot be read.
double StrToDegrees(const std::string& Text);
// The same reading that tells an unreadable text (false, Degrees 0) from a typed zero.
bool TryStrToDegrees(const std::string& Text, double& Degrees);
void DegreesToDegMin(double Degrees, double& Deg, double& Min);
void DegreesToDegMinSec(double Degrees, double& Deg, double& Min, double& Sec);
std::string WGS84ToText(int Kind, const std::string& Template, double Lat, double Lon);
std::string CoordToText(const TMapCoordF& Point, TCoordFormat Format, const std::string& Template);
std::string CoordToMetresText(const TMapCoordF& Point, const std::string& Template);
std::string DistanceToStr(TCoordFormat Format, double Length);
double AngleFromRad(TMapAngleFormat Format, double Angle);
double AngleToRad(TMapAngleFormat Format, double Value);
std::string AngleToStr(TMapAngleFormat Format, int Decimals, bool WithSign, double Angle);
TMapAngleFormat MapAngleFormatOf(TSettingMapAngleFormat Setting, TMapAngleFormat Common);
std::string AbscissaToStr(const TAbscissa& Segment, TCoordFormat Format);

}  // namespace korvi
