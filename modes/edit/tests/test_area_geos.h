#pragma once
// GEOS's geosop as the outside truth of the area tests: the elements of an area read by the
// even-odd rule (the symmetric difference of their rings), validity, areas and the area of the
// symmetric difference between two geometries. A test that needs geosop skips where it is absent.

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// The area of the polygons of a geometry in WKT as GEOS wrote them: each polygon's first ring
// less its others. geosop prints its own area with six digits only, too few for square
// millimetres of an area of hundreds of square metres; its coordinates come in full. Lines and
// points of a collection have no area. -1 for no text.
inline double WktArea(const std::string& W) {
  if (W.empty()) return -1;
  double total = 0;
  std::string keyword;
  int ringInPolygon = 0;
  std::size_t i = 0;
  const auto skipGroup = [&] {
    int depth = 0;
    for (; i < W.size(); ++i) {
      if (W[i] == '(') ++depth;
      if (W[i] == ')' && --depth == 0) return;
    }
  };
  while (i < W.size()) {
    const char c = W[i];
    if (std::isalpha(static_cast<unsigned char>(c))) {
      keyword.clear();
      while (i < W.size() && std::isalpha(static_cast<unsigned char>(W[i]))) keyword += W[i++];
      continue;
    }
    if (c != '(') {
      ++i;
      continue;
    }
    if (keyword == "LINESTRING" || keyword == "POINT" || keyword == "MULTILINESTRING" || keyword == "MULTIPOINT") {
      skipGroup();
      keyword.clear();
      continue;
    }
    std::size_t j = i + 1;
    while (j < W.size() && W[j] == ' ') ++j;
    if (j < W.size() && std::isalpha(static_cast<unsigned char>(W[j]))) {  // a collection's members
      i = j;
      continue;
    }
    if (j < W.size() && W[j] == '(') {  // a polygon (or the list of them): its rings follow
      ringInPolygon = 0;
      i = j;
      continue;
    }
    // One ring: its points up to ")".
    const std::size_t end = W.find(')', j);
    std::vector<double> v;
    std::string numbers = W.substr(j, end - j);
    for (char& ch : numbers)
      if (ch == ',') ch = ' ';
    const char* p = numbers.c_str();
    char* stop = nullptr;
    for (double x = std::strtod(p, &stop); stop != p; x = std::strtod(p, &stop)) {
      v.push_back(x);
      p = stop;
    }
    double twice = 0;
    for (std::size_t k = 2; k + 3 < v.size(); k += 2)
      twice += (v[k] - v[0]) * (v[k + 3] - v[1]) - (v[k + 2] - v[0]) * (v[k + 1] - v[1]);
    total += (++ringInPolygon == 1 ? 1 : -1) * std::fabs(twice) / 2;
    i = end + 1;
    if (i < W.size() && W[i] == ')') keyword.clear();
  }
  return total;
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
