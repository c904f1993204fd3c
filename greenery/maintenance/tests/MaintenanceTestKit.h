#pragma once
// The maintenance tables' tests: the engine fixture of the tables with an application-server
// client that also numbers synchronised tables, and the maintenance's environment pointing at the
// fixture's database.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "greenery/maintenance/R_UdrzbaEnv.h"
#include "layers/grf/I_GrfLayerState.h"
#include "ui/R_Msg.h"

namespace korvi::udrzbatest {

class TSyncAsc : public tablestest::TTestAsc, public virtual IAscSyncNumbers {
public:
  bool SyncTableExists(const std::string&, const std::string& Table, bool& Exists, std::string& ErrorText) override {
    Exists = Shared;
    ErrorText = Failure;
    Asked.push_back("exists " + Table);
    return Failure.empty();
  }
  bool SyncTableAccess(const std::string&, const std::string& Table, bool Control, std::string&) override {
    Asked.push_back(std::string(Control ? "control " : "access ") + Table);
    return true;
  }
  bool SyncUniqueNumber(const std::string&, const std::string& Key, std::int32_t Min, int Count, std::int32_t& Number,
                        std::string&) override {
    Asked.push_back("number " + Key + " from " + std::to_string(Min) + " x" + std::to_string(Count));
    Number = Min + 1000;
    return true;
  }
  TSyncKeyMode SyncKeyMode() override { return smOnline; }
  bool Shared = false;
  std::string Failure;
  std::vector<std::string> Asked;
};

class MaintenanceFixture : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SyncAsc = MakeRef<TSyncAsc>();
    Registry->SetASC(SyncAsc);
    TUdrzbaEnv& env = UdrzbaEnv();
    env = TUdrzbaEnv{};
    env.UseUdrzba = [this] { return Use; };
    env.UdrzbaName = [] { return std::string("Udrzba"); };
    env.WorkDatabaseName = [] { return std::string("DATA"); };
    env.WorkTableName = [this] { return Work; };
    env.WorkPassword = [] { return std::string(); };
  }
  void TearDown() override {
    UdrzbaEnv() = TUdrzbaEnv{};
    TablesFixture::TearDown();
  }
  void ForgetArchive() {
    Archive->Steps.clear();
    Archive->Entries.clear();
    Archive->Outside.clear();
    Archive->Ended = 0;
  }
  Ref<TSyncAsc> SyncAsc;
  bool Use = true;
  std::string Work = "Udrzba";
  TSilentModeScope Silent{true};
};

}  // namespace korvi::udrzbatest
