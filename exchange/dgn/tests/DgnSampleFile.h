#pragma once
// A sample file of every kind of element the writer writes (with levels, a palette and a
// database link), and a reader of ogrinfo's feature listing.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/dgn/DgnWrite.h"

namespace korvi::dgntest {

inline void WriteSample(const std::filesystem::path& P, TCoordKind Kind = ckPositive) {
  tDgnWriter w(P.string());
  w.CoordKind = Kind;
  w.LevelLinks.push_back({{10, "Stromy"}, 0, 2, ""});
  w.LevelLinks.push_back({{20, "Keře"}, 0, 5, ""});
  std::string e;
  ASSERT_TRUE(w.WriteFileHdr(e)) << e;
  TPalette pal;
  SetStandardDgnPalette(pal);
  ASSERT_TRUE(w.WritePalette(pal, 0, e)) << e;
  ASSERT_TRUE(w.WriteLevels(e)) << e;
  tDgnSettings& s = w.DgnSettings();
  auto pt = [&](double Y, double X) { return s.ConvertFromMapCoord({Y, X}); };

  tDgnLine2d line;
  line.SetSettings(&s);
  line.PutLevel(w.DgnLevel(10));
  line.DisplayHdrRef().Symbology.Color = 3;
  line.SetPoints(pt(-744123.456, -1043210.789), pt(-744100.001, -1043200.002));
  line.PutDbLinkParam({4, 0, 7, 1234});
  ASSERT_TRUE(w.WriteElement(line, e)) << e;

  tDgnLineString2d ls;
  ls.SetSettings(&s);
  ls.PutLevel(w.DgnLevel(20));
  ls.DisplayHdrRef().Symbology = {0, 3, 4};
  ls.PutPoints({pt(-744000, -1043000), pt(-744010.5, -1043001.25), pt(-744020, -1042990)});
  ls.SetRangeFromPoints(ls.Points());
  ASSERT_TRUE(w.WriteElement(ls, e)) << e;

  tDgnShape2d sh;
  sh.SetSettings(&s);
  sh.PutLevel(w.DgnLevel(99));  // no link: level 1
  sh.DisplayHdrRef().Symbology.Color = 5;
  sh.AddFill(5);
  sh.PutPoints({pt(-744000, -1043000), pt(-744000, -1043010), pt(-744010, -1043010), pt(-744010, -1043000)});
  sh.SetRangeFromPoints(sh.Points());
  ASSERT_TRUE(w.WriteElement(sh, e)) << e;

  tDgnPoints ring;
  for (int i = 0; i < 150; ++i) {
    const double a = 2 * 3.141592653589793 * i / 150;
    ring.push_back(pt(-744500 + 20 * std::cos(a), -1043500 + 20 * std::sin(a)));
  }
  tDgnComplexShapes2d cs;
  cs.SetSettings(&s);
  cs.PutLevel(2);
  cs.DisplayHdrRef().Symbology.Color = 6;
  cs.SetElmLines(tDgnComplexChains2d::SplitIntoChains(ring));
  cs.SetRangeFromChains(cs.ElmLines());
  ASSERT_TRUE(w.WriteElement(cs, e)) << e;

  tDgnText2d t;
  t.SetSettings(&s);
  t.PutLevel(5);
  t.DisplayHdrRef().Symbology.Color = 7;
  t.SetText("Lípa srdčitá");
  t.SetOrigin(pt(-744200, -1043300));
  t.SetMultipliers(1000, 1000);
  ASSERT_TRUE(w.WriteElement(t, e)) << e;

  tDgnEllipse2d el;
  el.SetSettings(&s);
  el.PutLevel(5);
  const tDgnPoint2d c = pt(-744300, -1043400);
  el.SetGeometry(5000, 3000, 0, {double(c.X), double(c.Y)});
  tDgnRange r{c.X - 5000, c.Y - 5000, 0, c.X + 5000, c.Y + 5000, 0};
  el.SetRange(r);
  ASSERT_TRUE(w.WriteElement(el, e)) << e;

  tDgnArc2d arc;
  arc.SetSettings(&s);
  arc.PutLevel(5);
  std::int32_t st = 0;
  std::int32_t sw = 0;
  tDgnArc2d::AnglesFromMap(0, 3.141592653589793 / 2, st, sw);
  arc.SetAngles(st, sw);
  arc.SetGeometry(4000, 4000, 0, {double(c.X), double(c.Y)});
  arc.SetRange(r);
  ASSERT_TRUE(w.WriteElement(arc, e)) << e;

  tDgnCellHdr2d cell;
  cell.SetSettings(&s);
  cell.SetElementType(2);
  cell.PutLevel(2);
  for (int i = 0; i < 2; ++i) {
    auto l = std::make_unique<tDgnLine2d>();
    const tDgnPoint2d a = pt(-744600 - i, -1043600);
    const tDgnPoint2d b = pt(-744610 - i, -1043610);
    l->SetPoints(a, b);
    l->SetRange(RangeOfPoints({a, b}));
    cell.AddComponent(std::move(l));
  }
  cell.LoadGrfObject();
  ASSERT_TRUE(w.WriteElement(cell, e)) << e;
  ASSERT_TRUE(w.Close());
}

struct OgrFeature {
  std::map<std::string, std::string> Fields;
  std::string Geometry;
};

inline std::vector<OgrFeature> OgrFeatures(const std::string& Output) {
  std::vector<OgrFeature> r;
  std::istringstream in(Output);
  std::string line;
  const std::regex field(R"(^\s+(\w+) \(\w+(\(\d+\))?\) = (.*)$)");
  while (std::getline(in, line)) {
    if (line.rfind("OGRFeature(", 0) == 0) {
      r.emplace_back();
      continue;
    }
    if (r.empty()) continue;
    std::smatch m;
    if (line.rfind("  Style = ", 0) == 0) {
      r.back().Fields["Style"] = line.substr(10);
    } else if (std::regex_match(line, m, field)) {
      // The element's line style number, apart from the style string of the line above.
      r.back().Fields[m[1] == "Style" ? std::string("LineStyle") : m[1].str()] = m[3];
    } else if (line.rfind("  ", 0) == 0 && line.find('(') != std::string::npos && line.find(" = ") == std::string::npos) {
      r.back().Geometry += line.substr(2);
    }
  }
  return r;
}

inline std::vector<double> Numbers(const std::string& S) {
  std::vector<double> r;
  const std::regex num(R"(-?\d+(\.\d+)?(e[-+]?\d+)?)");
  for (auto it = std::sregex_iterator(S.begin(), S.end(), num); it != std::sregex_iterator(); ++it) r.push_back(std::stod(it->str()));
  return r;
}

}  // namespace korvi::dgntest
