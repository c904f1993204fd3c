#pragma once
// GEOS's geosop as the outside truth of the area tests: the elements of an area read by the
// even-odd rule (the symmetric difference of their rings), validity, areas and the area of the
// symmetric difference between two geometries. A test that needs geosop skips where it is absent.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/T_Coord.h"

namespace korvi::areageos {

inline bool HaveGeosop() { return std::system("command -v geosop > /dev/null 2>&1") == 0; }

// The output of a shell pipeline, trimmed.
inline std::string Run(const std::string& Command) {
  std::string out;
  if (FILE* p = ::popen((Command + " 2>/dev/null").c_str(), "r")) {
    char buf[8192];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return out;
}

inline std::string Num(double V) {
  char b[64];
  std::snprintf(b, sizeof b, "%.6f", V);
  return b;
}

// One ring as a polygon (X first), closed.
inline std::string RingWkt(const TDynCoordFArray& R) {
  std::string s = "POLYGON((";
  for (std::size_t i = 0; i <= R.size(); ++i) {
    const TMapCoordF& p = R[i % R.size()];
    s += (i ? "," : "") + Num(p.X) + " " + Num(p.Y);
  }
  return s + "))";
}

// A pipeline whose output is the even-odd area of the rings (rings of fewer than three vertices
// enclose nothing).
inline std::string EvenOddPipe(const TLines& Rings) {
  std::string cmd;
  for (const auto& r : Rings) {
    if (r.size() < 3) continue;
    if (cmd.empty())
      cmd = "geosop -f wkt -a '" + RingWkt(r) + "' copy";
    else
      cmd += " | geosop -f wkt -a stdin -b '" + RingWkt(r) + "' symDifference";
  }
  return cmd.empty() ? "echo 'POLYGON EMPTY'" : cmd;
}

inline std::string Wkt(const std::string& Pipe) { return Run(Pipe); }

// The area of a geometry in WKT (geosop reads no empty geometry from a pipe, so it is given as text).
inline double WktArea(const std::string& W) {
  if (W.empty()) return -1;
  const std::string s = Run("geosop -f txt -a '" + W + "' area");
  return s.empty() ? -1 : std::atof(s.c_str());
}

inline double Area(const std::string& Pipe) { return WktArea(Run(Pipe)); }

// The area of the symmetric difference of the output of a pipeline and a geometry in WKT.
inline double SymDiffArea(const std::string& Pipe, const std::string& WktB) {
  return WktArea(Run(Pipe + " | geosop -f wkt -a stdin -b '" + WktB + "' symDifference"));
}

inline bool RingValid(const TDynCoordFArray& R) {
  return Run("geosop -f txt -a '" + RingWkt(R) + "' isValid") == "true";
}

// The result of a binary operation of two geometries in WKT.
inline std::string Binary(const std::string& Op, const std::string& A, const std::string& B) {
  return Run("geosop -f wkt -a '" + A + "' -b '" + B + "' " + Op);
}

}  // namespace korvi::areageos
