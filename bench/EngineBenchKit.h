#pragma once
// The embedded engine as the benchmarks of tables and graphic files open it: a local session
// "eng", made the default, with the database "DATA" in a folder of the benchmark's own.

#include <string>

#include "dbaccess/JIV.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/JIV_Vizer4Cipher.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "ui/I_MapInterface.h"

namespace korvi::benchkit {

// The application server as the benchmarks of tables and graphic files see it: the greenery
// application of owner 1, every proxy and the settings in "DATA", every module enabled, the
// server's time at Now (fixed, or moving on by a step at every call).
class TBenchAsc : public virtual IAsc, public virtual TInterfacedObject {
public:
  // With Step the server's time moves on by it at every call, as a running server's does.
  explicit TBenchAsc(TDateTime Now = 46000.5, TDateTime Step = 0) : FNow(Now), FStep(Step) {}
  std::uint32_t AppOwner() override { return 1; }
  std::string AppName() override { return "Zeleň"; }
  std::string CfgDbName() override { return "DATA"; }
  TDateTime ServerTime() override {
    const TDateTime now = FNow;
    FNow += FStep;
    return now;
  }
  std::string GetDbProxy(TAscLayerType) override { return "DATA"; }
  std::string GetAppModuleProxy(int) override { return "DATA"; }
  TMapRectF WorkingRect() override { return {}; }
  bool GetEnabledModule(int) override { return true; }
  void SetReceiveMessage(int, std::function<void()>) override {}

private:
  TDateTime FNow;
  TDateTime FStep;
};

// While it lives, the tables the back end makes are plain (no encryption engine in their header),
// where every table of the program is enciphered: the plain twin of a pair (`BM_<Case>Plain`)
// measures our side without the cipher's work, so that the enciphered pair's aim can say how much
// of its excess is the cipher's. The program never makes plain tables.
class TPlainTablesScope {
public:
  TPlainTablesScope() : FWas(VizerPlainTables()) { SetVizerPlainTables(true); }
  ~TPlainTablesScope() { SetVizerPlainTables(FWas); }
  TPlainTablesScope(const TPlainTablesScope&) = delete;
  TPlainTablesScope& operator=(const TPlainTablesScope&) = delete;

private:
  bool FWas;
};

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

// OpenBenchEngine behind a registry of the bench's own, which the program's managers then find:
// the registry holds the manager and the application server above.
inline Ref<IjivSession> OpenBenchRegistry(const Ref<TTableMgrsSlots>& Registry, const Ref<TjivManager>& Mgr,
                                          const std::string& Folder, int MaxRamMb) {
  Ref<IjivSession> s = OpenBenchEngine(*Mgr, Folder, MaxRamMb);
  Registry->SetJIV(Mgr);
  Registry->SetASC(MakeRef<TBenchAsc>());
  SetMapInterface(Registry);
  return s;
}

}  // namespace korvi::benchkit
