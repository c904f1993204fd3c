#pragma once
// The embedded engine of the fuzz targets that read through tables: the session "eng" with the
// database "DATA" in a private folder of its own, and a registry in the thread's slot that offers
// the database manager. A target makes it once (a static) and adds its tables and the registry's
// other managers itself. The folder goes when the run ends normally (after the engine itself, which
// was made before the removal was registered).

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dbaccess/JIV.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "ui/I_MapInterface.h"

namespace korvi {

struct TTablesFuzzEngine {
  Ref<TjivManager> Mgr;
  Ref<IjivSession> Session;
  Ref<TTableMgrsSlots> Registry;
  std::string Folder;
  // Prefix names the private folder (in the system's temporary folder) after the target.
  explicit TTablesFuzzEngine(const std::string& Prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (Prefix + "_XXXXXX")).string();
    Folder = mkdtemp(tmpl.data()) ? tmpl : std::string();
    if (Folder.empty()) __builtin_trap();
    static std::string removed;
    removed = Folder;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(removed, ec);
    });
    RegisterJivVizer4();
    SetVizerTempTablesFile(Folder + "/temp-tables.ini");
    Mgr = MakeRef<TjivManager>();
    TjivSessionConfig cfg;
    cfg.Name = "eng";
    cfg.DBType = stVizer4;
    cfg.ConnType = ctLocalServer;
    cfg.Params = "MaxRAM=50";
    Mgr->SessionAdd(cfg);
    Mgr->SetDefaultSession("eng");
    Session = Mgr->SessionOpen("eng");
    Session->DatabaseCreate("DATA", {TVariant(Folder)});
    Registry = MakeRef<TTableMgrsSlots>();
    Registry->SetJIV(Mgr);
    SetMapInterface(Registry);
  }
};

}  // namespace korvi
