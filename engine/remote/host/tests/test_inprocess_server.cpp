// The in-process server: its data folder's rights, its handles, who may log in and which folders
// its clients may name.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/remote/host/nxrhInProcessServer.h"
#include "engine/remote/host/nxrhServerHost.h"
#include "engine/remote/tests/RemoteKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

struct TInProcFolder {
  TInProcFolder() {
    char tmpl[] = "/tmp/korvi-inproc-XXXXXX";
    Root = mkdtemp(tmpl);
  }
  ~TInProcFolder() {
    std::error_code ec;
    std::filesystem::remove_all(Root, ec);
  }
  std::string Root;
};

std::string InProcUserName() {
  struct passwd* pw = ::getpwuid(::geteuid());
  return pw ? pw->pw_name : std::to_string(::geteuid());
}

// A client of the server with this handle, through the in-process transport.
std::unique_ptr<TRemoteClient> InProcClient(std::uint32_t aHandle) {
  auto t = std::make_unique<TnxInProcessClientTransport>();
  std::shared_ptr<TnxInProcessServerTransport> server = nxInProcessServer(aHandle);
  t->OnAttachTo = [server](const Ref<InxInProcTransport>& aClient) { return server->AttachRemoteTransport(aClient); };
  return std::make_unique<TRemoteClient>(std::move(t));
}

TEST(InProcessServer, MakesAPrivateFolderAndRefusesOneOpenToOthers) {
  TInProcFolder f;
  const std::string data = f.Root + "/a/korvi";
  const std::uint32_t h = nxInProcessServerStart(data);
  ASSERT_NE(h, 0u);
  struct stat st {};
  ASSERT_EQ(::stat(data.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(nxInProcessServerFolder(h), std::filesystem::canonical(data).string());
  EXPECT_TRUE(nxInProcessServerStop(h));

  const std::string open = f.Root + "/open";
  ASSERT_EQ(::mkdir(open.c_str(), 0755), 0);
  ::chmod(open.c_str(), 0755);
  EXPECT_THROW(nxInProcessServerStart(open), EnxBaseException);
  const std::string file = f.Root + "/file";
  std::ofstream(file) << "x";
  EXPECT_THROW(nxInProcessServerStart(file), EnxBaseException);
}

TEST(InProcessServer, HandlesAreNeverGivenTwice) {
  TInProcFolder f;
  const std::uint32_t a = nxInProcessServerStart(f.Root + "/a");
  const std::uint32_t b = nxInProcessServerStart(f.Root + "/b");
  EXPECT_NE(a, b);
  EXPECT_TRUE(nxInProcessServerStop(a));
  EXPECT_FALSE(nxInProcessServerStop(a));
  EXPECT_EQ(nxInProcessServer(a), nullptr);
  const std::uint32_t c = nxInProcessServerStart(f.Root + "/a");
  EXPECT_NE(c, a);
  EXPECT_NE(nxInProcessServer(c), nullptr);
  EXPECT_TRUE(nxInProcessServerStop(b));
  EXPECT_TRUE(nxInProcessServerStop(c));

  struct TCase {
    const char* Text;
    std::uint32_t Handle;
  } cases[] = {{"1", 1},           {"4294967295", 4294967295u}, {"4294967296", 0}, {"", 0},
               {"-1", 0},          {"0x10", 0},                 {" 1", 0},         {"12a", 0},
               {"00000000017", 0}, {"0000000017", 17}};
  for (const TCase& c2 : cases) EXPECT_EQ(nxInProcessServerHandleOf(c2.Text), c2.Handle) << c2.Text;
}

TEST(InProcessServer, AdmitsTheProcessAccountAndChecksOthers) {
  TInProcFolder f;
  TnxInProcessServerOptions o;
  o.Users.push_back(TnxServerUser{kUser, nxHashPassword(kPassword, 2000), ""});
  const std::uint32_t h = nxInProcessServerStart(f.Root + "/d", o);
  struct TCase {
    std::string User;
    std::string Password;
    TnxErrorCode Result;
  } cases[] = {
      {InProcUserName(), "", 0},
      {"", "cokoli", 0},
      {kUser, kPassword, 0},
      {kUser, "spatne", DBIERR_NX_BADLOGIN},
      {"cizi", "", DBIERR_NX_BADLOGIN},
  };
  for (const TCase& c : cases) {
    auto client = InProcClient(h);
    EXPECT_EQ(client->Login(c.User, c.Password), c.Result) << c.User;
  }
  EXPECT_TRUE(nxInProcessServerStop(h));
}

TEST(InProcessServer, ClientsNameFoldersInsideTheDataFolderOnly) {
  TInProcFolder f;
  const std::string data = f.Root + "/d";
  const std::uint32_t h = nxInProcessServerStart(data);
  std::filesystem::create_directories(data + "/mapa");
  auto client = InProcClient(h);
  ASSERT_EQ(client->Login("", ""), 0u);
  EXPECT_EQ(client->Session->AliasAdd("Mapa", "mapa", false), 0u);
  std::string path;
  ASSERT_EQ(client->Session->AliasGetPath("Mapa", path), 0u);
  EXPECT_EQ(path, std::filesystem::canonical(data).string() + "/mapa");
  EXPECT_NE(client->Session->AliasAdd("Venku", f.Root, false), 0u);
  EXPECT_NE(client->Session->AliasAdd("Venku", "../..", false), 0u);
  EXPECT_NE(client->Session->AliasGetPath("Venku", path), 0u);
  EXPECT_EQ(client->Session->AliasDelete("Mapa"), 0u);
  client.reset();
  EXPECT_TRUE(nxInProcessServerStop(h));
}

// Stopping the server while a client's statement runs cancels the statement instead of waiting
// for it; the client's call ends with an error and the client can still let go of its objects.
TEST(InProcessServer, StoppingCancelsARunningStatement) {
  TInProcFolder f;
  const std::uint32_t h = nxInProcessServerStart(f.Root + "/d");
  auto* handler = dynamic_cast<TnxEngineCommandHandler*>(nxInProcessServer(h)->CommandHandler);
  ASSERT_NE(handler, nullptr);
  auto client = InProcClient(h);
  ASSERT_EQ(client->Engine->SessionOpen(client->Session, "", "", "", 60000), 0u);
  TnxAbstractDatabase* db = nullptr;
  // A database is a folder inside the data folder, never the data folder itself.
  std::filesystem::create_directories(f.Root + "/d/db");
  ASSERT_EQ(client->Session->DatabaseOpen(db, "Path", "db", nullptr, omReadWrite, smShared, 60000), 0u);
  auto sql = [&](const std::u16string& aText, const std::function<void()>& aPrepared = nullptr) {
    return RunSql(db, aText, 60000, aPrepared);
  };
  ASSERT_EQ(sql(u"CREATE TABLE Kere (Id INTEGER)"), 0u);
  ASSERT_EQ(sql(u"INSERT INTO Kere VALUES (1), (2), (3), (4)"), 0u);
  for (int i = 0; i < 9; ++i) ASSERT_EQ(sql(u"INSERT INTO Kere SELECT Id + (SELECT MAX(Id) FROM Kere) FROM Kere"), 0u);
  std::atomic<bool> prepared{false};
  std::atomic<TnxErrorCode> got{0};
  std::thread longOne([&] {
    got = sql(u"SELECT COUNT(*) FROM Kere a, Kere b, Kere c, Kere d WHERE a.Id + b.Id + c.Id + d.Id < 0",
              [&] { prepared = true; });
  });
  for (int i = 0; i < 500 && !(prepared.load() && handler->RunningRequests() == 1); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(handler->RunningRequests(), 1u);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(nxInProcessServerStop(h));
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  longOne.join();
  // A generous bound for a loaded machine: waiting for the statement would take its minute.
  EXPECT_LT(took, 15000);
  EXPECT_NE(got.load(), 0u);
  client.reset();
}

}  // namespace
