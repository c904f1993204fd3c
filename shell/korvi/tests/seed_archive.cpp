// Writes a documentation archive into the settings database of a local data folder before the
// program first starts on it, as the archive's own administration does outside this program: an
// empty document store and the archive's list of stores ("PelmoInfo") offering it to one
// application. A session on a virtual screen then moves documents into that store and back.
//
//   korvi_seed_archive <local data folder> <store table> <application>

#include <QGuiApplication>

#include <cstdio>
#include <filesystem>
#include <string>

#include "dbaccess/JIV.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/S_DocumentSite.h"
#include "documents/S_PelmoInfoFile.h"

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
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  RegisterJivVizer4();
  Ref<TjivManager> jiv = MakeRef<TjivManager>();
  TjivSessionConfig cfg;
  cfg.Name = "seed";
  cfg.DBType = stVizer4;
  cfg.ConnType = ctLocalServer;
  if (!jiv->SessionAdd(cfg)) return 1;
  jiv->SetDefaultSession("seed");
  Ref<IjivSession> s = jiv->SessionOpen("seed");
  if (!s || (!s->DatabaseExists(database) && !s->DatabaseCreate(database, {TVariant(folder)}))) {
    std::fprintf(stderr, "no database: %s\n", jiv->LastErrorStr().c_str());
    return 1;
  }
  Ref<TTableMgrsSlots> reg = MakeRef<TTableMgrsSlots>();
  reg->SetJIV(jiv);
  SetMapInterface(reg);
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
  s = nullptr;
  if (result == 0) std::printf("store %s offered to %s\n", table.c_str(), application.c_str());
  return result;
}
