#pragma once
// The national grid S-JTSK (the Krovak conformal conic projection on the Bessel 1841 ellipsoid)
// and WGS84: geographic WGS84 coordinates to the grid and back, and the meridian convergence of a
// grid point. The forward direction is an explicit chain of standard formulas; the reverse
// direction inverts that chain in closed form and corrects the result by the forward direction
// (a search over the forward direction is its defined reference).
//
// Grid points are TMapCoordF in metres (both positive over the territory; Y grows westwards and X
// southwards). Geographic coordinates are degrees, latitude before longitude (east of Greenwich),
// ellipsoidal heights metres. Nothing here raises: arithmetic failures give the result false.

#include "base/T_Coord.h"

namespace korvi {

// Radians in, metres out, on WGS84.
void GeodeticToGeocentricWGS84(double Lat, double Lon, double Height, double& X, double& Y,
                               double& Z);
// The seven-parameter shift from the WGS84 frame to the Bessel frame.
void HelmertWGS84ToBessel(double X, double Y, double Z, double& BX, double& BY, double& BZ);
// Metres in, radians and metres out, on Bessel 1841 (Bowring's formula in one step).
void GeocentricToGeodeticBessel(double X, double Y, double Z, double& Lat, double& Lon,
                                double& Height);
// WGS84 degrees and metres replaced by Bessel values; false (values unchanged) on failure.
bool WGS84ToBessel(double& Lat, double& Lon, double& Height);
bool WGS84ToBesselDeg(double& Lat, double& Lon);
// The Krovak projection of Bessel degrees.
bool BesselToJTSK(double Lat, double Lon, TMapCoordF& Point);
// WGS84 degrees to the grid; positions outside latitude 40..60 and longitude 5..25 give the null
// point and false.
bool WGS84ToJTSK(double Lat, double Lon, TMapCoordF& Point);
// A grid point to WGS84 degrees: the closed inverse of the projection and the datum shift with
// one correction by the forward conversion, true when the forward conversion of the result comes
// within 0.0001 m of the point; where it does not, JTSKToWGS84Search answers.
bool JTSKToWGS84(const TMapCoordF& Point, double& Lat, double& Lon);
// The defined way back, by a shrinking four-candidate search over the forward conversion (some
// 176 of them per point); true when the search came within 0.0001 m. Lat and Lon hold the
// search's last position either way.
bool JTSKToWGS84Search(const TMapCoordF& Point, double& Lat, double& Lon);
// The Krovak projection turned round: grid metres to Bessel degrees; false off the projection.
bool JTSKToBessel(const TMapCoordF& Point, double& Lat, double& Lon);
// The angle between grid north and true north, radians.
float MeridianConvergence(const TMapCoordF& Point);

}  // namespace korvi
