// Writes the address points and the lamps of a small fixture town into the embedded default's map
// database of a local data folder, before the program first starts on it: a few streets of
// numbered houses in the middle of the town, each a point with its number label and a record of
// the address table, and a row of lamps between the streets with their inventory numbers,
// lighting records and code names.
//
//   korvi_seed_addresses <local data folder>

#include <QApplication>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "layers/thematic/points/R_AdrFixture.h"
#include "shell/korvi/tests/SeedKit.h"

int main(int argc, char** argv) {
  using namespace korvi;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <local data folder>\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  TSeedDatabase db = OpenSeedDatabase(std::string(argv[1]) + "/data/data");
  if (!db) return 1;
  Ref<IjivSession> s = db.Session;
  // Two streets across the town's middle (map Y 667 800 to 668 200, X 1 081 450 and 1 081 550):
  // "Hlavní" with the descriptive numbers 10..19 and orientation numbers 1..10, "Krátká" with
  // 20..27 and 1..8.
  std::vector<TAddressRec> rows;
  auto add = [&](const std::string& Street, std::int32_t StreetNumber, double X, int Count, int First) {
    for (int i = 0; i < Count; ++i) {
      TAddressRec r;
      r.ID = static_cast<std::int32_t>(rows.size()) + 1;
      const double y = 667800 + i * 400.0 / (Count - 1);
      r.Coord = TMapCoordI{static_cast<std::uint32_t>(std::llround(y * 1000)), static_cast<std::uint32_t>(std::llround(X * 1000))};
      r.CadNumber = 610003;
      r.CadName = "Žabovřesky";
      r.StreetNumber = StreetNumber;
      r.StreetName = Street;
      r.Number.DescriptiveNumber = static_cast<std::uint16_t>(First + i);
      r.Number.OrientationNumber = static_cast<std::uint16_t>(i + 1);
      rows.push_back(r);
    }
  };
  add("Hlavní", 41, 1081450, 10, 10);
  add("Krátká", 42, 1081550, 8, 20);
  std::string error;
  bool ok = WriteAdrTables(s, "DATA", rows, error);
  if (!ok) std::fprintf(stderr, "ADR: %s\n", error.c_str());
  else std::printf("ADR: %zu addresses\n", rows.size());
  // Seven lamps down the middle between the two streets (map X 1 081 500, every 60 m from Y
  // 667 820), "VO-101" to "VO-107", park and street lamps by turns.
  std::vector<TLightingRec> lamps;
  for (int i = 0; i < 7; ++i) {
    TLightingRec r;
    r.ID = i + 1;
    r.Coord = TMapCoordI{static_cast<std::uint32_t>((667820 + i * 60) * 1000ull), 1081500u * 1000u};
    r.CadNumber = 610003;
    r.CadName = "Žabovřesky";
    r.StreetNumber = 41;
    r.StreetName = "Hlavní";
    r.InventoryNumber = "VO-" + std::to_string(101 + i);
    r.DeviceType = 2 + i % 2;
    r.PoleType = 1;
    r.AcquisitionType = 1;
    lamps.push_back(r);
  }
  const std::vector<TLgtFixtureCode> codes = {{"DeviceType", 2, "Sadové svítidlo"},
                                              {"DeviceType", 3, "Uliční svítidlo"},
                                              {"PoleType", 1, "Ocelový stožár"},
                                              {"AcquisitionType", 1, "Výstavba"}};
  if (ok) {
    ok = WriteLgtTables(s, "DATA", lamps, codes, error);
    if (!ok) std::fprintf(stderr, "LGT: %s\n", error.c_str());
    else std::printf("LGT: %zu lamps\n", lamps.size());
  }
  SetMapInterface(nullptr);
  s = nullptr;
  db = TSeedDatabase{};
  return ok ? 0 : 1;
}
