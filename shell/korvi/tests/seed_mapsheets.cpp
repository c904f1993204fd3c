// Writes a table of base sheets into the embedded default's map database of a local data folder,
// before the program first starts on it, so that a session on a virtual screen has a grid to draw.
// The names are made up from each sheet's grid cell: the real table comes with a town's data.
//
//   korvi_seed_mapsheets <local data folder> <Y1 km> <X1 km> <rows> <columns>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "layers/thematic/mapsheets/S_MSHFile.h"
#include "shell/korvi/tests/SeedKit.h"

int main(int argc, char** argv) {
  using namespace korvi;
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s <local data folder> <Y1 km> <X1 km> <rows> <columns>\n", argv[0]);
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/data/data";
  const int y1 = std::atoi(argv[2]), x1 = std::atoi(argv[3]), rows = std::atoi(argv[4]), columns = std::atoi(argv[5]);
  // The sheets are written straight through the manager, not through the table managers.
  TSeedDatabase db = OpenSeedDatabase(folder, "DATA", false);
  if (!db) return 1;
  const TjivTableOpenOptions options{ooCanCreate, ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields,
                                     ooTestIndices};
  Ref<IjivTable> t = db.Jiv->TableOpen("seed", "DATA", MapSheetsTable, "", MshFileFields, MshFileIndices,
                                    TMSHFile::TableInfo(), options, nullptr, nullptr);
  if (!t) {
    std::fprintf(stderr, "no table: %s\n", db.Jiv->LastErrorStr().c_str());
    return 1;
  }
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const int y = y1 + 25 * r, x = x1 + 20 * c;
      t->SetValue(rec.data(), "Name", TjivValue(std::string("List ") + std::to_string(y / 25) + "-" + std::to_string(x / 20)));
      t->SetValue(rec.data(), "Y", TjivValue(y));
      t->SetValue(rec.data(), "X", TjivValue(x));
      if (!t->RecordWrite(rec.data())) {
        std::fprintf(stderr, "not written: %s\n", t->LastErrorStr().c_str());
        return 1;
      }
      t->RecordNull(rec.data());
    }
  t = nullptr;
  db.Session = nullptr;
  return 0;
}
