// Writes a documentation archive into the settings database of a local data folder before the
// program first starts on it, as the archive's own administration does outside this program: an
// empty document store and the archive's list of stores ("PelmoInfo") offering it to one
// application. A session on a virtual screen then moves documents into that store and back.
//
//   korvi_seed_archive <local data folder> <store table> <application>

#include <QGuiApplication>

#include <cstdio>
#include <string>

#include "dbaccess/R_JIV.h"
#include "documents/S_DocumentSite.h"
#include "documents/S_PelmoInfoFile.h"
#include "shell/korvi/tests/SeedKit.h"

int main(int argc, char** argv) {
  using namespace korvi;
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <local data folder> <store table> <application>\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // The archive lives in the settings database, apart from the application's data.
  const std::string folder = std::string(argv[1]) + "/data/nastaveni", table = argv[2], application = argv[3];
  const std::string database = "NASTAVENI";
  TSeedDatabase db = OpenSeedDatabase(folder, database);
  if (!db) return 1;
  int result = 0;
  {
    TJivError e;
    Ref<TDocumentSiteFile> store = TDocumentSiteFile::Open("seed", database, table, "", true, e);
    if (!store) {
      std::fprintf(stderr, "no store: %s\n", JivErrorText(e).c_str());
      result = 1;
    } else {
      store->Close();
    }
    Ref<IPelmoInfoFile> list = result ? nullptr : TPelmoInfoFile::Open("seed", database, "PelmoInfo", true, e);
    if (!result && (!list || !list->Write(table, application))) {
      std::fprintf(stderr, "no list of stores: %s\n", JivErrorText(e).c_str());
      result = 1;
    }
  }
  SetMapInterface(nullptr);
  db.Session = nullptr;
  if (result == 0) std::printf("store %s offered to %s\n", table.c_str(), application.c_str());
  return result;
}
