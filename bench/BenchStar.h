#pragma once
// Random simple polygons for the geometry pairs: a vertex in each of N sectors round a centre, its
// distance from the centre Radius shortened by up to Spread of it, on the millimetre grid the
// graphic files store, so that both sides of a pair read the same vertices.

#include <cmath>
#include <random>

#include "base/R_Polyline.h"

namespace korvi::bench {

inline double Grid(double V) { return std::round(V * 1000) / 1000; }

inline TDynCoordFArray Star(std::mt19937& Rng, double Cy, double Cx, double Radius, int N, double Spread) {
  std::uniform_real_distribution<double> unit(0, 1);
  TDynCoordFArray r;
  for (int i = 0; i < N; ++i) {
    // A vertex in each sector: the polygon is simple.
    const double a = (i + 0.8 * unit(Rng)) * 2 * M_PI / N;
    const double d = Radius * (1 - Spread * unit(Rng));
    r.push_back(TMapCoordF{Grid(Cy + d * std::sin(a)), Grid(Cx + d * std::cos(a))});
  }
  return r;
}

}  // namespace korvi::bench
