#pragma once
// Another client of the tests' server (its own database manager and session, user 2) that holds
// temporary locks in the server's lock table, so that a command of the test's client meets a
// lock another program wrote, not one of its own lock table. The client works under its own
// registry while it is asked and gives the test's registry back afterwards.

#include <gtest/gtest.h>

#include <string>

#include "dbaccess/JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_LockFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "dbaccess/tests/VizerServerKit.h"
#include "ui/I_MapInterface.h"

namespace korvi::layertest {

class TOtherLockClient {
public:
  ~TOtherLockClient() { Stop(); }
  // Connects to the server of the test's route as user 2.
  void Start(vizertest::TVizerServer& Server, const Ref<IAsc>& Asc) {
    FMgr = MakeRef<TjivManager>();
    TjivSessionConfig cfg;
    cfg.Name = "eng";
    Server.Fill(cfg);
    ASSERT_TRUE(FMgr->SessionAdd(cfg));
    FMgr->SetDefaultSession("eng");
    Ref<IjivSession> session = FMgr->SessionOpen("eng");
    ASSERT_TRUE(session) << FMgr->LastErrorStr();
    ASSERT_TRUE(session->DatabaseExists("DATA"));
    FAdmin->User = 2;
    FReg->SetJIV(FMgr);
    FReg->SetASC(Asc);
    FReg->SetSysAdmin(FAdmin);
  }
  void Stop() {
    if (!FMgr) return;
    const Ref<IMapInterface> back = MapInterface();
    SetMapInterface(FReg);
    FLocks->Deactivate();
    SetMapInterface(back);
    FMgr = nullptr;
  }
  // Runs Work under this client's registry.
  template <class F>
  auto As(F Work) {
    const Ref<IMapInterface> back = MapInterface();
    SetMapInterface(FReg);
    auto result = Work();
    SetMapInterface(back);
    return result;
  }
  bool Acquire(const std::string& Table, const TGrfIdt& Idt) {
    return As([&] { return FLocks->Acquire("DATA", Table, Idt, "editace", false); });
  }
  bool Release(const std::string& Table, const TGrfIdt& Idt) {
    return As([&] { return FLocks->Release("DATA", Table, Idt); });
  }
  // The lock on the object as this client sees it.
  TLockType Kind(const std::string& Table, const TGrfIdt& Idt) {
    return As([&] {
      TLockRec r{};
      const TLockType t = FLocks->Info("DATA", Table, Idt, r);
      r.TableName.Clear();
      r.Description.Clear();
      return t;
    });
  }

private:
  Ref<TjivManager> FMgr;
  Ref<tablestest::TTestSysAdmin> FAdmin = MakeRef<tablestest::TTestSysAdmin>();
  Ref<TTableMgrsSlots> FReg = MakeRef<TTableMgrsSlots>();
  Ref<TLockMgr> FLocks = MakeRef<TLockMgr>();
};

}  // namespace korvi::layertest
