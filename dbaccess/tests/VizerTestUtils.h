#pragma once
// Shared helpers of the engine back end's tests: a manager with the engine session "eng" and the
// database "DATA" over a fresh folder, by the fixture's route (embedded with MaxRAM=50 unless a
// fixture chooses another, see VizerServerKit.h).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tests/DbfTestUtils.h"
#include "dbaccess/tests/VizerServerKit.h"

namespace korvi::vizertest {

class VizerFixture : public ::testing::Test {
protected:
  void SetUp() override {
    BaseRefs = JivRefLiveCount();
    RegisterJivVizer4();
    std::string tag = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : tag)
      if (c == '/') c = '_';
    // A test that checks what the tables answer, not what survives a crash, may keep its folder
    // in memory: every commit is synced, which on a disk costs minutes over a long random run.
    if (Route.Conn == ctLocalServer && InMemoryFolder && std::filesystem::is_directory("/dev/shm")) {
      std::string tmpl = "/dev/shm/jivdbf_" + tag + "_XXXXXX";
      std::vector<char> buf(tmpl.begin(), tmpl.end());
      buf.push_back('\0');
      if (const char* dir = mkdtemp(buf.data())) Folder = dir;
    }
    if (Folder.empty()) {
      Server.InMemory = InMemoryFolder;
      ASSERT_TRUE(Server.Start(Route, tag));
      Folder = Server.Folder;
    }
    ASSERT_FALSE(Folder.empty());
    SetVizerTempTablesFile(Folder + "/temp-tables.ini");
    Mgr = MakeRef<TjivManager>();
    TjivSessionConfig cfg;
    cfg.Name = "eng";
    Server.Fill(cfg);
    ASSERT_TRUE(Mgr->SessionAdd(cfg));
    Session = Mgr->SessionOpen("eng");
    ASSERT_TRUE(Session) << Mgr->LastErrorStr();
    ASSERT_TRUE(Server.MakeDatabase(Session, Folder)) << Session->LastErrorStr();
  }
  void TearDown() override {
    Session = nullptr;
    Mgr = nullptr;
    SetVizerTempTablesFile("");
    Server.Stop();
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
    EXPECT_EQ(JivRefLiveCount(), BaseRefs);  // every text and stream read was given back
  }
  Ref<IjivDatabase> Db() { return Session->DatabaseOpen("DATA"); }
  Ref<IjivTable> Open(const std::string& Name, const TjivFields& Fields, const TjivIndices& Indices = {},
                      TjivTableOpenOptions Options = {ooCanCreate}, const TjivTableInfo& Info = EmptyJivTableInfo) {
    return Mgr->TableOpen("eng", "DATA", Name, "", Fields, Indices, Info, Options, nullptr, nullptr);
  }

  std::size_t BaseRefs = 0;
  // Set by a fixture's constructor: the route to the engine.
  TVizerRoute Route = kVizerRoutes[0];
  TVizerServer Server;
  // Set by a fixture's constructor: the folder is made in memory (/dev/shm) where there is one.
  bool InMemoryFolder = false;
  std::string Folder;
  Ref<TjivManager> Mgr;
  Ref<IjivSession> Session;
};

// A zero-filled record buffer of a data source that gives its references back when it goes.
class TRec {
public:
  explicit TRec(const Ref<IjivDataSource>& Source, int Count = 1)
      : FSource(Source), FSize(Source->GetRecordSize()), FData(static_cast<std::size_t>(FSize) * Count, 0) {}
  ~TRec() {
    for (std::size_t i = 0; FSize > 0 && i < FData.size() / FSize; ++i) FSource->RecordNull(At(static_cast<int>(i)));
  }
  std::uint8_t* data() { return FData.data(); }
  std::uint8_t* At(int I) { return FData.data() + static_cast<std::size_t>(I) * FSize; }
  TjivValue Get(const std::string& Field, int I = 0) { return FSource->GetTrueValue(At(I), Field); }
  void Set(const std::string& Field, const TjivValue& V, int I = 0) { FSource->SetValue(At(I), Field, V); }

private:
  Ref<IjivDataSource> FSource;
  int FSize;
  std::vector<std::uint8_t> FData;
};

}  // namespace korvi::vizertest
