#pragma once
// The embedded engine as the benchmarks of tables and graphic files open it: a local session
// "eng", made the default, with the database "DATA" in a folder of the benchmark's own.

#include <string>

#include "dbaccess/JIV.h"
#include "dbaccess/JIV_Vizer4.h"

namespace korvi::benchkit {

// The session "eng" (default) of the manager, with "DATA" made in Folder; MaxRamMb of cache.
inline Ref<IjivSession> OpenBenchEngine(TjivManager& Mgr, const std::string& Folder, int MaxRamMb) {
  RegisterJivVizer4();
  TjivSessionConfig cfg;
  cfg.Name = "eng";
  cfg.DBType = stVizer4;
  cfg.ConnType = ctLocalServer;
  cfg.Params = "MaxRAM=" + std::to_string(MaxRamMb);
  Mgr.SessionAdd(cfg);
  Mgr.SetDefaultSession("eng");
  Ref<IjivSession> s = Mgr.SessionOpen("eng");
  s->DatabaseCreate("DATA", {TVariant(Folder)});
  return s;
}

}  // namespace korvi::benchkit
