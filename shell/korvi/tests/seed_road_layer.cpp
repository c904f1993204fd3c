// Writes a road network over the view of a town's scale into the embedded default's map database
// of a local data folder, before the program first starts on it: a grid of roads 600 m apart over
// 3 by 3 km, the roads of one direction of the first class and those crossing them of the second,
// their laps between the junctions with labels, arrows and stationing, written by the network's
// fixture builder.
//
//   korvi_seed_road_layer <local data folder>

#include <QApplication>

#include <cstdio>
#include <sstream>
#include <string>

#include "layers/network/road/R_RdnFixture.h"
#include "shell/korvi/tests/SeedKit.h"

namespace {
// The south-west corner: the view of a town's scale lies inside.
constexpr double Y0 = 666500, X0 = 1080000, Step = 600;
constexpr int Lines = 6;
const char* const AlongY[Lines] = {"35", "37", "38", "43", "44", "46"};
const char* const AlongX[Lines] = {"602", "603", "604", "605", "606", "607"};

std::string At(int Row, int Col) {
  std::ostringstream s;
  s.precision(12);
  s << Y0 + Step * Col << ' ' << X0 + Step * Row;
  return s.str();
}
int Junction(int Row, int Col) { return 1 + Row * Lines + Col; }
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
  TRdnFixture net;
  // Row r: the road along Y at X0 + r × Step; column c: the road along X at Y0 + c × Step.
  for (int r = 0; r < Lines; ++r)
    for (int c = 0; c < Lines; ++c)
      net.Junctions.push_back({Junction(r, c), "POINT(" + At(r, c) + ")", jcLevelCrossing, AlongY[r], AlongX[c]});
  for (int r = 0; r < Lines; ++r)
    for (int c = 0; c + 1 < Lines; ++c) {
      net.Laps.push_back({AlongY[r], {Junction(r, c), Junction(r, c + 1)}, "LINESTRING(" + At(r, c) + ", " + At(r, c + 1) + ")",
                          rcMotorWay1, c + 1});
      net.Laps.push_back({AlongX[r], {Junction(c, r), Junction(c + 1, r)},
                          "LINESTRING(" + At(c, r) + ", " + At(c + 1, r) + ")", rcMotorWay2, c + 1});
    }
  std::string error;
  const bool ok = net.Write("seed", "DATA", error);
  if (!ok) std::fprintf(stderr, "%s\n", error.c_str());
  SetMapInterface(nullptr);
  db.Session = nullptr;
  std::printf("%zu road laps, %zu junctions\n", net.Laps.size(), net.Junctions.size());
  return ok ? 0 : 1;
}
