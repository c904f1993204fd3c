#pragma once
// The national grid S-JTSK (the Krovak conformal conic projection on the Bessel 1841 ellipsoid)
// and WGS84: geographic WGS84 coordinates to the grid and back, and the meridian convergence of a
// grid point. The forward direction is an explicit chain of standard formulas; the reverse
// direction is a search that calls the forward direction.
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
// A grid point to WGS84 degrees by a shrinking four-candidate search; true when the search came
// within 0.0001 m. Lat and Lon hold the search's last position either way.
bool JTSKToWGS84(const TMapCoordF& Point, double& Lat, double& Lon);
// The angle between grid north and true north, radians.
float MeridianConvergence(const TMapCoordF& Point);

}  // namespace korvi
