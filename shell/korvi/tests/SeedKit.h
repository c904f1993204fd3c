#pragma once
// What the seed tools of the sessions share: the embedded engine opened on a database of a local
// data folder, before the program first starts on it, as the session "seed", with the table
// managers' connection set to it (the layers' tables open through them).

#include <cstdio>
#include <filesystem>
#include <string>

#include "dbaccess/JIV.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tables/I_TableMgrs.h"

namespace korvi {

struct TSeedDatabase {
  Ref<TjivManager> Jiv;
  Ref<IjivSession> Session;
  explicit operator bool() const { return Jiv && Session; }
};

// The database Database in Folder (both made when missing), open as the default session "seed";
// empty, with the reason on the error output, when it does not open. A tool that writes its tables
// straight through the manager passes TableManagers false: the session is then neither the default
// nor set for the table managers.
inline TSeedDatabase OpenSeedDatabase(const std::string& Folder, const std::string& Database = "DATA",
                                      bool TableManagers = true) {
  std::error_code ec;
  std::filesystem::create_directories(Folder, ec);
  RegisterJivVizer4();
  TSeedDatabase out;
  Ref<TjivManager> jiv = MakeRef<TjivManager>();
  TjivSessionConfig cfg;
  cfg.Name = "seed";
  cfg.DBType = stVizer4;
  cfg.ConnType = ctLocalServer;
  if (!jiv->SessionAdd(cfg)) {
    std::fprintf(stderr, "no session: %s\n", jiv->LastErrorStr().c_str());
    return out;
  }
  if (TableManagers) jiv->SetDefaultSession("seed");
  Ref<IjivSession> s = jiv->SessionOpen("seed");
  if (!s || (!s->DatabaseExists(Database) && !s->DatabaseCreate(Database, {TVariant(Folder)}))) {
    std::fprintf(stderr, "no database: %s\n", jiv->LastErrorStr().c_str());
    return out;
  }
  if (TableManagers) {
    Ref<TTableMgrsSlots> reg = MakeRef<TTableMgrsSlots>();
    reg->SetJIV(jiv);
    SetMapInterface(reg);
  }
  out.Jiv = jiv;
  out.Session = s;
  return out;
}

}  // namespace korvi
