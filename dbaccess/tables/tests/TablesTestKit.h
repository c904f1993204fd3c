#pragma once
// The tables' tests: the embedded engine session "eng" with the database "DATA" in a fresh
// folder (in memory where /dev/shm exists), a registry in the thread's slot that offers the
// database manager and the doubles of the application-server client, the system administration
// and the change archive, and a Qt application for the timers and the browsers.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tests/QtTestEnv.h"
#include "dbaccess/tests/VizerTestUtils.h"

namespace korvi::tablestest {

class TTestAsc : public virtual IAsc, public virtual TInterfacedObject {
public:
  std::uint32_t AppOwner() override { return Owner; }
  std::string AppName() override { return Name; }
  std::string CfgDbName() override { return "DATA"; }
  TDateTime ServerTime() override { return Time; }
  std::string GetDbProxy(TAscLayerType) override { return GrfDb; }
  std::string DefaultAppTableName() override { return DefaultTable; }
  std::string GetAppModuleProxy(int Module) override {
    const auto it = ModuleDb.find(Module);
    return it == ModuleDb.end() ? GrfDb : it->second;
  }
  TMapRectF WorkingRect() override { return Working; }
  bool GetEnabledModule(int Module) override { return !DisabledModules.count(Module); }
  void SetReceiveMessage(int MsgKind, std::function<void()> Handler) override {
    if (Handler)
      Handlers[MsgKind] = std::move(Handler);
    else
      Handlers.erase(MsgKind);
  }
  bool SyncTableAccess(int, const std::string& TableName, bool Write) override {
    return !Write || !ReadOnlyTables.count(TableName);
  }
  // A server message arrives.
  void Receive(int MsgKind) {
    const auto it = Handlers.find(MsgKind);
    if (it != Handlers.end()) it->second();
  }

  std::uint32_t Owner = 77;
  std::string Name = "Zeleň";
  TDateTime Time = 46000.5;
  std::string GrfDb = "DATA";
  std::string DefaultTable;
  TMapRectF Working;
  std::map<int, std::string> ModuleDb;
  std::map<int, bool> DisabledModules;
  std::map<std::string, bool> ReadOnlyTables;  // tables the server's synchronisation keeps read-only
  std::map<int, std::function<void()>> Handlers;
};

class TTestRights : public virtual IRightsMgr, public virtual TInterfacedObject {
public:
  bool HasRight(const std::string& KeyPath) override { return AllowAll || Granted.count(KeyPath) > 0; }
  bool AllowAll = true;
  std::map<std::string, bool> Granted;
};

class TTestSysAdmin : public virtual ISysAdminMgr, public virtual TInterfacedObject {
public:
  std::uint32_t ActiveUser() override { return User; }
  std::string GetUserName(std::uint32_t U) override {
    const auto it = Names.find(U);
    return it == Names.end() ? "?" : it->second;
  }
  Ref<IRightsMgr> Rights() override { return RightsMgr; }
  std::uint32_t User = 1;
  std::map<std::uint32_t, std::string> Names{{1, "Novák"}, {2, "Dvořák"}};
  Ref<TTestRights> RightsMgr = MakeRef<TTestRights>();
};

class TTestArchive : public virtual IArchiveMgr, public virtual TInterfacedObject {
public:
  struct TEntry {
    std::string Table;
    TGrfIdt Idt;
    bool HasNew = false;
    bool HasOld = false;
    std::string NewXml, OldXml;  // the records as the table writes them in XML
  };
  void Activate() override {}
  void Deactivate() override {}
  void RegisterRights(const Ref<IRightsReg>&) override {}
  void MemoryBegin(const std::string& Caption, const std::vector<std::string>&, std::uint32_t, TDateTime) override {
    Steps.push_back(Caption);
    ++Depth;
  }
  void MemoryDb(const Ref<IjivDataSource>& Table, const TGrfIdt& Idt, const void* OldRec, const void* NewRec) override {
    // The program's archive refuses (and logs) a change outside a step.
    if (Depth == 0) Outside.push_back(Table ? Table->GetName() : std::string());
    TEntry e;
    e.Table = Table ? Table->GetName() : std::string();
    e.Idt = Idt;
    e.HasNew = NewRec != nullptr;
    e.HasOld = OldRec != nullptr;
    if (Table && NewRec) e.NewXml = Table->RecordToXMLText(NewRec, false, false);
    if (Table && OldRec) e.OldXml = Table->RecordToXMLText(OldRec, false, false);
    Entries.push_back(e);
  }
  void MemoryObj(const Ref<IjivDataSource>& Table, const TGrfIdt& Idt, const std::string&, const void* OldRec,
                 const void* NewRec) override {
    MemoryDb(Table, Idt, OldRec, NewRec);
  }
  void MemoryDbArray(const Ref<IjivDataSource>&, const TGrfIdt&, const void*, int, const void*, int) override {}
  void MemoryObjInfo(const std::string&, const std::string&, const TMapRectF&) override {}
  void MemoryStreet(const std::string&, std::int32_t) override {}
  void MemoryMark() override {}
  void MemoryBackToMark() override {}
  bool CanUndo() override { return false; }
  bool CanRedo() override { return false; }
  std::string UndoCaption() override { return {}; }
  std::string RedoCaption() override { return {}; }
  bool Undo() override { return false; }
  bool Redo() override { return false; }
  void MemoryEnd() override {
    ++Ended;
    if (Depth > 0) --Depth;
  }
  std::vector<std::string> Steps;
  std::vector<TEntry> Entries;
  std::vector<std::string> Outside;  // the tables of changes recorded while no step was open
  int Ended = 0;
  int Depth = 0;
};

// The engine fixture with the registry installed.
class TablesFixture : public vizertest::VizerFixture {
protected:
  TablesFixture() { InMemoryFolder = true; }
  void SetUp() override {
    qttest::EnsureApp();
    vizertest::VizerFixture::SetUp();
    Mgr->SetDefaultSession("eng");
    Asc = MakeRef<TTestAsc>();
    SysAdmin = MakeRef<TTestSysAdmin>();
    Archive = MakeRef<TTestArchive>();
    Registry = MakeRef<TTableMgrsSlots>();
    Registry->SetJIV(Mgr);
    Registry->SetASC(Asc);
    Registry->SetSysAdmin(SysAdmin);
    Registry->SetArchive(Archive);
    SetMapInterface(Registry);
  }
  void TearDown() override {
    SetMapInterface(nullptr);
    Registry = nullptr;
    vizertest::VizerFixture::TearDown();
  }

  Ref<TTestAsc> Asc;
  Ref<TTestSysAdmin> SysAdmin;
  Ref<TTestArchive> Archive;
  Ref<TTableMgrsSlots> Registry;
};

// What xmllint says against a document, empty when it is well-formed (or xmllint is missing: the
// CI machine installs it).
inline std::string XmllintComplaints(const std::string& Xml) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) return {};
  const std::string file =
      (std::filesystem::temp_directory_path() / ("korvi_xmllint_" + std::to_string(::getpid()) + ".xml")).string();
  {
    std::ofstream out(file, std::ios::binary);
    out << Xml;
  }
  std::string said;
  if (FILE* p = ::popen(("xmllint --noout " + file + " 2>&1").c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) said += buf;
    if (::pclose(p) != 0 && said.empty()) said = "xmllint failed";
  }
  std::filesystem::remove(file);
  return said;
}

}  // namespace korvi::tablestest
