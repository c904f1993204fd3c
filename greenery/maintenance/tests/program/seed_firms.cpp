// Writes the firms' table of operating and capital events into the embedded default's map
// database of a local data folder, before the program first starts on it, so that a session on a
// virtual screen has a firm to give a maintenance area: the register's own editor comes with the
// events' commands. With a level, an operation and a unit price it writes that firm's price of
// the operating event too, for the maintenance operation priced from the list.
//
//   greenery_maintenance_seed_firms <local data folder> <firm number> <firm name> [<level> <operation> <price>]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dbaccess/JIV.h"
#include "dbaccess/JIV_Vizer4.h"
#include "economics/S_WCEFirmFile.h"
#include "economics/S_WCEPriceFile.h"

int main(int argc, char** argv) {
  using namespace korvi;
  if (argc != 4 && argc != 7) {
    std::fprintf(stderr, "usage: %s <local data folder> <firm number> <firm name> [<level> <operation> <price>]\n",
                 argv[0]);
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/data/data";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  RegisterJivVizer4();
  Ref<TjivManager> jiv = MakeRef<TjivManager>();
  TjivSessionConfig cfg;
  cfg.Name = "seed";
  cfg.DBType = stVizer4;
  cfg.ConnType = ctLocalServer;
  if (!jiv->SessionAdd(cfg)) return 1;
  Ref<IjivSession> s = jiv->SessionOpen("seed");
  if (!s || (!s->DatabaseExists("DATA") && !s->DatabaseCreate("DATA", {TVariant(folder)}))) {
    std::fprintf(stderr, "no database: %s\n", jiv->LastErrorStr().c_str());
    return 1;
  }
  const TjivTableOpenOptions options{ooCanCreate, ooTestVersion, ooTestRecordSize};
  Ref<IjivTable> t = jiv->TableOpen("seed", "DATA", WCEFirmTableName, "", WCEFirmFields, WCEFirmIndices,
                                    TWCEFirmFile::TableInfo(), options, nullptr, nullptr);
  if (!t) {
    std::fprintf(stderr, "no table: %s\n", jiv->LastErrorStr().c_str());
    return 1;
  }
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
  t->SetValue(rec.data(), "Active", TjivValue(true));
  t->SetValue(rec.data(), "Id", TjivValue(std::atoi(argv[2])));
  t->SetValue(rec.data(), "Nazev", TjivValue(std::string(argv[3])));
  if (!t->RecordWrite(rec.data())) {
    std::fprintf(stderr, "not written: %s\n", t->LastErrorStr().c_str());
    return 1;
  }
  t->RecordNull(rec.data());
  t = nullptr;
  if (argc == 7) {
    Ref<IjivTable> p = jiv->TableOpen("seed", "DATA", WCEPriceTableName, "", WCEPriceFields, WCEPriceIndices,
                                      TWCEPriceFile::TableInfo(), options, nullptr, nullptr);
    if (!p) {
      std::fprintf(stderr, "no price table: %s\n", jiv->LastErrorStr().c_str());
      return 1;
    }
    std::vector<std::uint8_t> price(static_cast<std::size_t>(p->GetRecordSize()), 0);
    p->SetValue(price.data(), "Type", TjivValue(std::int32_t{WCETypeOperating}));
    p->SetValue(price.data(), "Firm", TjivValue(std::atoi(argv[2])));
    p->SetValue(price.data(), "Level", TjivValue(std::atoi(argv[4])));
    p->SetValue(price.data(), "Operation", TjivValue(std::atoi(argv[5])));
    p->SetValue(price.data(), "PriceUM1", TjivValue(std::atof(argv[6])));
    if (!p->RecordWrite(price.data())) {
      std::fprintf(stderr, "price not written: %s\n", p->LastErrorStr().c_str());
      return 1;
    }
    p->RecordNull(price.data());
  }
  s = nullptr;
  return 0;
}
