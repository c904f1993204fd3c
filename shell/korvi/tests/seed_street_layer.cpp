// Writes a street network over the view of a town's scale into the embedded default's map database
// of a local data folder, before the program first starts on it: a grid of streets 150 m apart
// over 3 by 3 km, the streets of one direction of one class and those crossing them of another, their laps
// between the crossings with labels and arrows, and each lap's location area (the part of the
// blocks on either side nearer to it than to the blocks' other sides: the diamond between its two
// crossings and the centres of the two blocks), written by the network's fixture builder.
//
//   korvi_seed_street_layer <local data folder>

#include <QApplication>

#include <cstdio>
#include <sstream>
#include <string>

#include "layers/network/street/R_StnFixture.h"
#include "shell/korvi/tests/SeedKit.h"

namespace {
// The south-west corner: the view of a town's scale lies inside.
constexpr double Y0 = 666500, X0 = 1080000, Step = 150;
constexpr int Lines = 21;
const char* const WestEast[] = {"Lipová", "Dubová", "Javorová", "Jasanová", "Lesní", "Polní", "Luční"};
const char* const SouthNorth[] = {"Hlavní", "Školní", "Zahradní", "Krátká", "Nová", "Okružní"};

std::string AtYX(double Y, double X) {
  std::ostringstream s;
  s.precision(12);
  s << Y << ' ' << X;
  return s.str();
}
std::string At(int Row, int Col) { return AtYX(Y0 + Step * Col, X0 + Step * Row); }
// The diamond of a lap from crossing (Row, Col) one step along the rows (AlongCol false) or the
// columns.
std::string LapArea(int Row, int Col, bool AlongCol) {
  const double y = Y0 + Step * Col, x = X0 + Step * Row, h = Step / 2;
  const std::string p1 = AtYX(y, x);
  const std::string p2 = AlongCol ? AtYX(y + Step, x) : AtYX(y, x + Step);
  const std::string c1 = AlongCol ? AtYX(y + h, x - h) : AtYX(y - h, x + h);
  const std::string c2 = AlongCol ? AtYX(y + h, x + h) : AtYX(y + h, x + h);
  return "POLYGON((" + p1 + ", " + c1 + ", " + p2 + ", " + c2 + ", " + p1 + "))";
}
int Crossing(int Row, int Col) { return 1 + Row * Lines + Col; }
}  // namespace

int main(int argc, char** argv) {
  using namespace korvi;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <local data folder>\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::string folder = std::string(argv[1]) + "/data/data";
  TSeedDatabase db = OpenSeedDatabase(folder);
  if (!db) return 1;
  TStnFixture net;
  // Streets 1..21 run along Y (one per row of crossings), 101..121 along X (one per column).
  for (int r = 0; r < Lines; ++r) net.Streets.push_back({1 + r, WestEast[r % 7] + std::string(r < 7 ? "" : r < 14 ? " II" : " III")});
  for (int c = 0; c < Lines; ++c)
    net.Streets.push_back({101 + c, SouthNorth[c % 6] + std::string(c < 6 ? "" : c < 12 ? " II" : c < 18 ? " III" : " IV")});
  for (int r = 0; r < Lines; ++r)
    for (int c = 0; c < Lines; ++c)
      net.Crossings.push_back({Crossing(r, c), "POINT(" + At(r, c) + ")", 1 + r, 101 + c, "", 0, ""});
  for (int r = 0; r < Lines; ++r)
    for (int c = 0; c + 1 < Lines; ++c) {
      net.Laps.push_back({1 + r, {Crossing(r, c), Crossing(r, c + 1)}, "LINESTRING(" + At(r, c) + ", " + At(r, c + 1) + ")",
                          4, 0, ""});
      net.Laps.push_back({101 + r, {Crossing(c, r), Crossing(c + 1, r)},
                          "LINESTRING(" + At(c, r) + ", " + At(c + 1, r) + ")", 5, 0, ""});
      net.Locations.push_back({{Crossing(r, c), Crossing(r, c + 1)}, 1 + r, LapArea(r, c, true), 0});
      net.Locations.push_back({{Crossing(c, r), Crossing(c + 1, r)}, 101 + r, LapArea(c, r, false), 0});
    }
  std::string error;
  const bool ok = net.Write("seed", "DATA", error);
  if (!ok) std::fprintf(stderr, "%s\n", error.c_str());
  SetMapInterface(nullptr);
  db.Session = nullptr;
  std::printf("%zu laps, %zu crossings, %zu location areas\n", net.Laps.size(), net.Crossings.size(), net.Locations.size());
  return ok ? 0 : 1;
}
