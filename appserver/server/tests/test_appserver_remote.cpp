// korvi-server with the application server on a temporary folder, reached over TLS and over its
// Unix socket: the log-in by the operating-system account only where the server knows the peer,
// passwords over both, a halt that ends another client's process, and no password in any log or
// in the stored tables.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "cmake/ProgramPaths.h"
#include "appserver/accounts/R_Password.h"
#include "appserver/accounts/R_UsersInfo.h"
#include "appserver/accounts/T_JivAccounts.h"
#include "appserver/client/M_AscUsersInfo.h"
#include "appserver/server/tests/AppServerKit.h"
#include "base/R_Log.h"
#include "engine/remote/client/nxrcRemoteServer.h"
#include "engine/remote/nxrmCatalogue.h"
#include "engine/remote/nxrmServerHandler.h"
#include "engine/remote/objects/nxroChannel.h"
#include "engine/remote/transport/nxtrTlsTcp.h"

using namespace korvi;
using namespace korvi::apptest;

namespace {

constexpr const char* kEnginePassword = "Motor-heslo-{5A1B}";
constexpr const char* kJanaPassword = "Janino Tajné heslo 7";

// korvi-server --app KORVI on a folder of its own, with the engine account of the clients and a
// user "jana" with a password in its account store.
class TAppServerProcess {
public:
  TAppServerProcess() {
    char tmpl[] = "/tmp/korvi-appsrv-XXXXXX";
    Folder = mkdtemp(tmpl);
    std::filesystem::create_directories(Folder + "/data");
    // The server serves a data folder that is its owner's alone.
    ::chmod((Folder + "/data").c_str(), 0700);
    Settings = Folder + "/server.ini";
    Store = Folder + "/store";
    std::ofstream(Settings) << "[server]\nlisten=127.0.0.1\nport=0\nlocal-socket=" << Folder
                            << "/sock/korvi.sock\n[users]\n$bpu21$=" << nxHashPassword(kEnginePassword, 2000) << "\n";
    ::chmod(Settings.c_str(), 0600);
    auto store = TJivAccountStore::OpenFolder(Store);
    CreateFirstAccounts(*store, 1, "KORVI", OsUserOfUid(::geteuid()), 46000);
    TUserAccount u;
    u.LoginName = "jana";
    u.UserID = MakeAccountID(1, "KORVI", "jana");
    u.HPassword = PasswordDigest(u.UserID, kJanaPassword);  // as older tables hold it
    store->InsertUser(u);
  }
  ~TAppServerProcess() {
    Stop();
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
  bool Start() {
    Port = 0;
    Fingerprint.clear();
    LocalSocket.clear();
    int out[2];
    if (pipe(out) != 0) return false;
    Pid = fork();
    if (Pid == 0) {
      dup2(out[1], 1);
      int err = ::open((Folder + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(err, 2);
      close(out[0]);
      execl(KORVI_SERVER_PROGRAM, KORVI_SERVER_PROGRAM, "--data", (Folder + "/data").c_str(), "--settings",
            Settings.c_str(), "--app", "KORVI", "--app-store", Store.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char line[512];
    while (fgets(line, sizeof line, f)) {
      std::string l(line);
      while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
      if (l.rfind("PORT ", 0) == 0) Port = static_cast<std::uint16_t>(std::stoi(l.substr(5)));
      if (l.rfind("FINGERPRINT ", 0) == 0) Fingerprint = l.substr(12);
      if (l.rfind("LOCAL ", 0) == 0) LocalSocket = l.substr(6);
      if (l.rfind("DATA ", 0) == 0) break;
    }
    fclose(f);
    return Port != 0 && !Fingerprint.empty() && !LocalSocket.empty();
  }
  void Stop() {
    if (Pid <= 0) return;
    ::kill(Pid, SIGTERM);
    int st = 0;
    waitpid(Pid, &st, 0);
    Pid = -1;
  }
  std::string Folder, Settings, Store, Fingerprint, LocalSocket;
  std::uint16_t Port = 0;
  pid_t Pid = -1;
};

std::string RemoteFileText(const std::string& aPath) {
  std::ifstream f(aPath, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class RemoteAppServer : public ::testing::Test {
protected:
  void SetUp() override {
    Server = std::make_unique<TAppServerProcess>();
    ASSERT_TRUE(Server->Start());
    // The client's log lies in the folder too, so that the search for passwords covers it.
    SetLogFileName(Server->Folder + "/client.log");
  }
  void TearDown() override { SetLogFileName(""); }
  std::unique_ptr<TRecordingClient> Client(bool aTls, std::string* aError = nullptr) {
    auto c = std::make_unique<TRecordingClient>();
    c->Asc->RemoteSettings.Fingerprint = Server->Fingerprint;
    c->Asc->RemoteSettings.EnginePassword = kEnginePassword;
    std::string error;
    bool ok = aTls ? c->Asc->Connect(apMap, "applic", "", "127.0.0.1", Server->Port, "KORVI", "", error)
                   : c->Asc->Connect(apMap, "applic", "", "unix:" + Server->LocalSocket, 0, "KORVI", "", error);
    if (aError) *aError = error;
    EXPECT_TRUE(ok || aError) << error;
    return c;
  }
  std::uint32_t Login(TRecordingClient& c, const std::string& aName, const std::string& aPassword,
                      std::string* aMsg = nullptr) {
    std::uint32_t id = 0;
    std::uint8_t type = 0;
    std::string msg;
    bool change = false;
    c.Asc->Login(aName, aPassword, "", id, type, msg, change);
    if (aMsg) *aMsg = msg;
    return id;
  }
  std::unique_ptr<TAppServerProcess> Server;
};

}  // namespace

TEST_F(RemoteAppServer, TheOperatingSystemAccountOnlyOverTheUnixSocketPasswordsOverBoth) {
  std::string me = OsUserOfUid(::geteuid());
  auto tls = Client(true);
  EXPECT_EQ(tls->Asc->MsgTimer().interval(), 5000);
  EXPECT_EQ(tls->Asc->Channel()->Kind(), ckTls);
  std::string msg;
  EXPECT_EQ(Login(*tls, me, "", &msg), 0u);
  EXPECT_NE(msg.find("počítači serveru"), std::string::npos) << msg;
  auto local = Client(false);
  EXPECT_EQ(local->Asc->Channel()->Kind(), ckLocalSocket);
  EXPECT_EQ(Login(*local, me, ""), MakeAccountID(1, "KORVI", me));

  // The older digest is accepted once over TLS and moved into the server's own store.
  std::uint32_t jana = MakeAccountID(1, "KORVI", "jana");
  EXPECT_EQ(Login(*tls, "jana", "spatne"), 0u);
  EXPECT_EQ(Login(*tls, "jana", kJanaPassword), jana);
  tls->Asc->Logout();
  auto tls2 = Client(true);
  EXPECT_EQ(Login(*tls2, "JANA", kJanaPassword), jana);
  local->Asc->UpdateClients();
  EXPECT_EQ(local->Asc->FindClient(jana).CID, tls2->Asc->OwnCID());

  // A wrong engine password never reaches the application.
  auto bad = std::make_unique<TRecordingClient>();
  bad->Asc->RemoteSettings.Fingerprint = Server->Fingerprint;
  bad->Asc->RemoteSettings.EnginePassword = "jine";
  std::string error;
  EXPECT_FALSE(bad->Asc->Connect(apMap, "applic", "", "127.0.0.1", Server->Port, "KORVI", "", error));
  EXPECT_EQ(error, "Aplikační server nenalezen na adrese 127.0.0.1:" + std::to_string(Server->Port));
  // Nor does a server whose certificate is not the one trusted.
  bad->Asc->RemoteSettings.Fingerprint = std::string(64, '0');
  bad->Asc->RemoteSettings.EnginePassword = kEnginePassword;
  EXPECT_FALSE(bad->Asc->Connect(apMap, "applic", "", "127.0.0.1", Server->Port, "KORVI", "", error));
  // ... and says so, apart from a server that cannot be reached.
  EXPECT_NE(error.find(nxTlsCertificateRefusedText), std::string::npos) << error;

  tls.reset();
  tls2.reset();
  local.reset();
  Server->Stop();
  // After the server is gone: the moved digest, no password in the logs or the stored tables.
  {
    auto store = TJivAccountStore::OpenFolder(Server->Store);
    TUserAccount u;
    ASSERT_TRUE(store->FindUser(jana, u));
    EXPECT_EQ(u.HPassword, MovedPasswordMarker());
  }
  // Both logs are there and tell what happened.
  EXPECT_NE(RemoteFileText(Server->Store + "/korvi-server.log").find("jana"), std::string::npos);
  EXPECT_NE(RemoteFileText(Server->Folder + "/client.log").find("nenalezen"), std::string::npos);
  for (const auto& e : std::filesystem::recursive_directory_iterator(Server->Folder)) {
    if (!e.is_regular_file()) continue;
    std::string text = RemoteFileText(e.path().string());
    EXPECT_EQ(text.find(kJanaPassword), std::string::npos) << e.path();
    EXPECT_EQ(text.find(Utf8ToCp1250(kJanaPassword)), std::string::npos) << e.path();
    EXPECT_EQ(text.find(kEnginePassword), std::string::npos) << e.path();
  }
}

// The application record is the server's: its first start writes the section with the defaults
// (and the databases it names), the client reads what the section says, the administrator's
// change holds at the next start, and a line the server does not know stops the start.
TEST_F(RemoteAppServer, TheApplicationRecordComesFromTheServersSettings) {
  const std::string first = RemoteFileText(Server->Settings);
  EXPECT_NE(first.find("[application]"), std::string::npos) << first;
  EXPECT_NE(first.find("DATA=data"), std::string::npos) << first;
  EXPECT_TRUE(std::filesystem::is_directory(Server->Folder + "/data/data"));
  const std::string me = OsUserOfUid(::geteuid());
  {
    auto c = Client(false);
    ASSERT_NE(Login(*c, me, ""), 0u);
    ASSERT_NE(c->Asc->App(), nullptr);
    EXPECT_TRUE(c->Asc->GetEnabledModule(amArchive));
    EXPECT_TRUE(c->Asc->GetEnabledModule(amTemplate));
    EXPECT_FALSE(c->Asc->GetEnabledModule(amSynchronization));
    EXPECT_EQ(c->Asc->App()->GrfProxy(), "DATA");
    EXPECT_EQ(c->Asc->App()->GetAppModuleProxy(amCodebook), "NASTAVENI");
  }
  Server->Stop();
  std::string changed = first;
  const std::size_t at = changed.find("modules=");
  ASSERT_NE(at, std::string::npos);
  changed.replace(at, changed.find('\n', at) - at, "modules=Archive,Codebook");
  std::ofstream(Server->Settings, std::ios::trunc) << changed;
  ASSERT_TRUE(Server->Start());
  {
    auto c = Client(false);
    ASSERT_NE(Login(*c, me, ""), 0u);
    EXPECT_TRUE(c->Asc->GetEnabledModule(amArchive));
    EXPECT_TRUE(c->Asc->GetEnabledModule(amCodebook));
    EXPECT_FALSE(c->Asc->GetEnabledModule(amTemplate));
    // The section is written once: the next start appends nothing.
    EXPECT_EQ(RemoteFileText(Server->Settings), changed);
  }
  Server->Stop();
  changed.insert(changed.find("[application]\n") + 14, "archiv=ano\n");
  std::ofstream(Server->Settings, std::ios::trunc) << changed;
  EXPECT_FALSE(Server->Start());
  const std::string why = RemoteFileText(Server->Folder + "/stderr.txt");
  EXPECT_NE(why.find("neznámé nastavení archiv"), std::string::npos) << why;
  EXPECT_NE(why.find("řádku"), std::string::npos) << why;
}

TEST_F(RemoteAppServer, NoEngineSessionReachesTheAccountTables) {
  // The engine account of the clients with the key of an application log-in, as a client's own
  // engine session would use it.
  auto client = Client(false);
  ASSERT_NE(Login(*client, OsUserOfUid(::geteuid()), ""), 0u);
  TnxTlsTcpClientTransport transport("127.0.0.1", Server->Port, TnxTlsClientTrust{"", Server->Fingerprint});
  TnxRemoteServerEngine engine;
  engine.SetTransport(&transport);
  TnxAbstractSession* session = nullptr;
  ASSERT_EQ(engine.SessionOpen(session, "$bpu21$", client->Asc->EngineLoginPassword(), "", 10000), 0u);
  // A folder of the data folder opens; the account store's folders do not.
  std::filesystem::create_directories(Server->Folder + "/data/zelen");
  TnxAbstractDatabase* data = nullptr;
  ASSERT_EQ(session->DatabaseOpen(data, "Path", "zelen", nullptr, omReadWrite, smShared, 10000), 0u);
  TnxAbstractServerObject::Free(data);
  for (const std::string& path : {Server->Store + "/ucty", Server->Store + "/tajne", std::string("../store/ucty")}) {
    TnxAbstractDatabase* db = nullptr;
    EXPECT_NE(session->DatabaseOpen(db, "Path", path, nullptr, omReadWrite, smShared, 10000), 0u) << path;
    EXPECT_EQ(db, nullptr);
  }
  TnxAbstractServerObject::Free(session);
  engine.SetActive(false);
  transport.Stop();
}

// The far end of the halt test: a client process that logs in over the Unix socket and polls
// until a halt ends it. It runs only when the test below starts it.
TEST(RemoteAppServerChild, PollsUntilAHaltEndsTheProcess) {
  const char* socket = std::getenv("KORVI_APPSERVER_CHILD_SOCKET");
  if (!socket) GTEST_SKIP() << "started only by the halt test";
  EnsureQtCore();
  TAsc asc;
  asc.RemoteSettings.EnginePassword = std::getenv("KORVI_APPSERVER_CHILD_ENGINE");
  std::string error;
  if (!asc.Connect(apMap, "applic", "", std::string("unix:") + socket, 0, "KORVI", "", error)) _exit(3);
  std::uint32_t id = 0;
  std::uint8_t type = 0;
  std::string msg;
  bool change = false;
  if (!asc.Login(OsUserOfUid(::geteuid()), "", "", id, type, msg, change)) _exit(4);
  asc.SetReceiveMessage(mtHalt, [](std::uint32_t, const std::string&) { _exit(42); });
  std::printf("CID %u\n", asc.OwnCID());
  std::fflush(stdout);
  for (int i = 0; i < 600; ++i) {
    asc.PollMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  _exit(5);
}

TEST_F(RemoteAppServer, AHaltFromAnAdministratorEndsTheOtherClientsProcess) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    close(out[0]);
    setenv("KORVI_APPSERVER_CHILD_SOCKET", Server->LocalSocket.c_str(), 1);
    setenv("KORVI_APPSERVER_CHILD_ENGINE", kEnginePassword, 1);
    execl("/proc/self/exe", "appserver_server_tests", "--gtest_filter=RemoteAppServerChild.*",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  FILE* f = fdopen(out[0], "r");
  char line[256];
  TCID cid = 0;
  while (!cid && fgets(line, sizeof line, f))
    if (std::strncmp(line, "CID ", 4) == 0) cid = static_cast<TCID>(std::strtoul(line + 4, nullptr, 10));
  fclose(f);
  ASSERT_NE(cid, 0u);

  // Jana may not halt anybody; the administrator (the operating-system account) may.
  auto tls = Client(true);
  ASSERT_NE(Login(*tls, "jana", kJanaPassword), 0u);
  tls->Asc->PostMessage(cid, mtHalt, "");
  EXPECT_EQ(tls->Errors.size(), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int st = 0;
  EXPECT_EQ(waitpid(child, &st, WNOHANG), 0);  // still running

  auto local = Client(false);
  ASSERT_NE(Login(*local, OsUserOfUid(::geteuid()), ""), 0u);
  local->Asc->PostMessage(cid, mtHalt, "");
  EXPECT_TRUE(local->Errors.empty());
  ASSERT_EQ(waitpid(child, &st, 0), child);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 42);
}

TEST_F(RemoteAppServer, OverTheUnixSocketPluginsAnswerTheAdministratorOnlyAndTextsNeedTheirRight) {
  auto admin = Client(false);
  auto jana = Client(false);
  ASSERT_NE(Login(*admin, OsUserOfUid(::geteuid()), ""), 0u);
  ASSERT_NE(Login(*jana, "jana", kJanaPassword), 0u);
  const std::string list = admin->Asc->PluginList();
  EXPECT_NE(list.find(AppPluginMessagesId), std::string::npos) << list;
  EXPECT_NE(admin->Asc->PluginStatistics().find("<plugin-statistics"), std::string::npos);
  EXPECT_TRUE(admin->Errors.empty()) << admin->Errors[0];
  EXPECT_EQ(jana->Asc->PluginList(), "");
  EXPECT_EQ(jana->Asc->PluginInfo(AppPluginLoginsId), "");
  // Jana holds no right of the connected clients: her text and her halt go nowhere.
  jana->Asc->PostMessage(admin->Asc->OwnCID(), mtDialog, "ahoj");
  jana->Asc->PostMessage(admin->Asc->OwnCID(), mtHalt, "");
  EXPECT_EQ(jana->Errors.size(), 4u);
  admin->Asc->PostMessage(jana->Asc->OwnCID(), mtDialog, "Zavřete prosím mapu.");
  admin->Asc->PollMessages();
  jana->Asc->PollMessages();
  EXPECT_TRUE(admin->Of(mtDialog).empty());
  EXPECT_TRUE(admin->Of(mtHalt).empty());
  ASSERT_EQ(jana->Of(mtDialog).size(), 1u);
  EXPECT_EQ(jana->Of(mtDialog)[0].Sender, MakeAccountID(1, "KORVI", OsUserOfUid(::geteuid())));
}

// The users-info table of the administration over both channels: administrators list what the
// server's own process lists, write, delete and have the records brought up to date from the
// accounts; a user who is no administrator, or nobody logged in, is refused every request.
TEST_F(RemoteAppServer, TheUsersInfoTableServesAdministratorsOverBothChannels) {
  const std::uint32_t petr = MakeAccountID(1, "KORVI", "petr");
  {
    // An administrator with a password, for TLS.
    Server->Stop();
    auto store = TJivAccountStore::OpenFolder(Server->Store);
    TUserAccount u;
    u.LoginName = "petr";
    u.UserID = petr;
    u.Administrator = true;
    u.HPassword = PasswordDigest(petr, kJanaPassword);
    store->InsertUser(u);
  }
  ASSERT_TRUE(Server->Start());
  const std::string me = OsUserOfUid(::geteuid());
  auto local = Client(false);
  ASSERT_EQ(Login(*local, me, ""), MakeAccountID(1, "KORVI", me));
  auto tls = Client(true);
  ASSERT_EQ(Login(*tls, "petr", kJanaPassword), petr);
  TAscUsersInfoFile overSocket(*local->Asc), overTls(*tls->Asc);

  // Brought up to date by the server from its accounts: three users and the three system groups.
  EXPECT_TRUE(overSocket.ServerUpload());
  std::vector<TUsersInfoRec> listed = overTls.Records();
  ASSERT_EQ(listed.size(), 6u);
  for (const TUsersInfoRec& r : listed) {
    EXPECT_TRUE(r.Kind == uikUser || r.Kind == uikGroup) << r.Name;
    EXPECT_EQ(r.Server, 1);
    EXPECT_GT(r.CreateTime, 0.0);
  }
  TUsersInfoRec firm;
  firm.Kind = uikOwner;
  firm.ID = 7;
  firm.Name = "Zahradnictví Novák";
  firm.Description = "Sečení trávníků, \"keře\" a <ploty>";
  firm.CreateTime = firm.UpdateTime = 46001.5;
  overTls.RecordWrite(firm);
  EXPECT_TRUE(overSocket.RecordExists(uikOwner, 7));
  firm.Description = "Jen trávníky";
  overSocket.RecordWrite(firm);  // the same kind and number: replaced
  const std::uint32_t jana = MakeAccountID(1, "KORVI", "jana");
  overTls.RecordDelete(uikUser, jana);
  EXPECT_FALSE(overSocket.RecordExists(uikUser, jana));
  listed = overSocket.Records();
  EXPECT_EQ(listed, overTls.Records());
  ASSERT_EQ(listed.size(), 6u);

  // jana is no administrator; a client that has not logged in is nobody.
  auto plain = Client(true);
  ASSERT_EQ(Login(*plain, "jana", kJanaPassword), jana);
  auto nobody = Client(false);
  for (TRecordingClient* c : {plain.get(), nobody.get()}) {
    TAscUsersInfoFile refused(*c->Asc);
    EXPECT_THROW(refused.Records(), Exception);
    EXPECT_THROW(refused.RecordWrite(firm), Exception);
    EXPECT_THROW(refused.RecordDelete(uikOwner, 7), Exception);
    EXPECT_THROW(refused.ServerUpload(), Exception);
  }
  EXPECT_EQ(overSocket.Records(), listed);  // the refusals changed nothing

  local.reset();
  tls.reset();
  plain.reset();
  nobody.reset();
  Server->Stop();
  // What the remote clients listed is what the server's own process reads.
  auto store = TJivAccountStore::OpenFolder(Server->Store);
  EXPECT_EQ(store->UsersInfo()->Records(), listed);
  bool described = false;
  for (const TUsersInfoRec& r : listed) described |= r.Kind == uikOwner && r.Description == "Jen trávníky";
  EXPECT_TRUE(described);
}

namespace {

// A raw engine request on a session; its result code.
TnxErrorCode RemoteEngineRequest(TnxAbstractSession* aSession, std::uint32_t aMsg, std::vector<std::uint8_t> aBody) {
  auto* s = dynamic_cast<TnxRemoteSession*>(aSession);
  if (!s) return DBIERR_INVALIDHNDL;
  std::vector<std::uint8_t> reply;
  return s->ProcessRequest(nullptr, aMsg, 10000, aBody.data(), aBody.size(), &reply);
}

// Makes a table, writes a row and reads the count back through SQL on a database of a session.
TnxErrorCode RemoteSqlWork(TnxAbstractDatabase* aDb, const std::u16string& aTable) {
  for (const std::u16string& text :
       {u"CREATE TABLE " + aTable + u" (Id INTEGER PRIMARY KEY, Druh VARCHAR(40))",
        u"INSERT INTO " + aTable + u" VALUES (1, 'Lípa srdčitá')"}) {
    TnxAbstractStatement* st = nullptr;
    if (TnxErrorCode r = aDb->StatementAlloc(st, 10000)) return r;
    TnxMemoryStream out;
    TnxErrorCode r = st->Prepare(stQuery, text, &out);
    TnxAbstractCursor* result = nullptr;
    if (r == 0) r = st->Exec(result, omReadWrite, nullptr);
    if (result) TnxAbstractServerObject::Free(result);
    TnxAbstractServerObject::Free(st);
    if (r != 0) return r;
  }
  return 0;
}

}  // namespace

// The data are reached only through an application log-in, and the administration only by an
// administrator: an ordinary user tries each request of the administration and each engine route
// without a log-in, and is refused every one; the administrator is not.
TEST_F(RemoteAppServer, AnOrdinaryUserIsRefusedTheAdministrationAndNobodyReachesTheDataWithoutALogIn) {
  std::filesystem::create_directories(Server->Folder + "/data/zelen");
  TnxTlsTcpClientTransport transport("127.0.0.1", Server->Port, TnxTlsClientTrust{"", Server->Fingerprint});
  TnxRemoteServerEngine engine;
  engine.SetTransport(&transport);
  constexpr TnxErrorCode refused = 10498;

  // The engine account alone: the session opens (a client logs in on it) but reaches nothing.
  TnxAbstractSession* bare = nullptr;
  ASSERT_EQ(engine.SessionOpen(bare, "$bpu21$", kEnginePassword, "", 10000), 0u);
  TnxAbstractDatabase* db = nullptr;
  EXPECT_EQ(bare->DatabaseOpen(db, "Path", "zelen", nullptr, omReadWrite, smShared, 10000), refused);
  EXPECT_EQ(db, nullptr);
  struct {
    std::uint32_t Msg;
    const char* What;
  } routes[] = {{nxmsg::TableBuild, "table build"},
                {nxmsg::StatementExecDirect, "statement"},
                {nxmsg::CursorOpen, "cursor"},
                {nxmsg::RecordInsert, "insert"},
                {nxmsg::RecordInsertBatch, "batch insert"},
                {nxmsg::TransStart, "transaction"},
                {nxmsg::DatabaseCreateInstance, "object"},
                // The remote objects' own requests are served before any command handler sees
                // them: the session is refused them all the same.
                {nxmsgRemotingCreateInstance, "remote object by class"},
                {nxmsgRemotingChannelRequest, "remote object's call"}};
  for (const auto& route : routes)
    EXPECT_EQ(RemoteEngineRequest(bare, route.Msg, std::vector<std::uint8_t>(16, 1)), refused) << route.What;
  // A key that no log-in handed out opens nothing.
  TnxAbstractSession* forged = nullptr;
  EXPECT_NE(engine.SessionOpen(forged, "$bpu21$", AscEngineLoginPassword(kEnginePassword, std::string(32, 'a')), "",
                               10000),
            0u);
  EXPECT_EQ(forged, nullptr);

  // Jana logs in: her key opens a session that works on the data (database, table, row).
  auto jana = Client(true);
  const std::uint32_t janaId = MakeAccountID(1, "KORVI", "jana");
  ASSERT_EQ(Login(*jana, "jana", kJanaPassword), janaId);
  ASSERT_EQ(jana->Asc->LoginToken().size(), 32u);
  TnxAbstractSession* keyed = nullptr;
  ASSERT_EQ(engine.SessionOpen(keyed, "$bpu21$", jana->Asc->EngineLoginPassword(), "", 10000), 0u);
  ASSERT_EQ(keyed->DatabaseOpen(db, "Path", "zelen", nullptr, omReadWrite, smShared, 10000), 0u);
  EXPECT_EQ(RemoteSqlWork(db, u"Stromy"), 0u);
  // Her key is not the engine account's password: alone it opens nothing.
  TnxAbstractSession* keyOnly = nullptr;
  EXPECT_NE(engine.SessionOpen(keyOnly, "$bpu21$", AscEngineLoginPassword("jine", jana->Asc->LoginToken()), "",
                               10000),
            0u);
  // The bare session still reaches nothing, also after her log-in.
  TnxAbstractDatabase* other = nullptr;
  EXPECT_EQ(bare->DatabaseOpen(other, "Path", "zelen", nullptr, omReadWrite, smShared, 10000), refused);

  // Each request of the administration and of the connected clients, as Jana: refused.
  auto admin = Client(false);
  ASSERT_NE(Login(*admin, OsUserOfUid(::geteuid()), ""), 0u);
  jana->Errors.clear();
  jana->Asc->PostMessage(admin->Asc->OwnCID(), mtHalt, "");
  jana->Asc->PostMessage(admin->Asc->OwnCID(), mtDialog, "ahoj");
  jana->Asc->UpdateClients();
  EXPECT_TRUE(jana->Asc->ClientDataTable().empty());
  jana->Asc->SetKeyValue("KORVI\\AutoGainRights", "Ano");
  EXPECT_EQ(jana->Asc->PluginList(), "");
  EXPECT_EQ(jana->Asc->PluginStatistics(), "");
  EXPECT_EQ(jana->Asc->PluginInfo(AppPluginLoginsId), "");
  EXPECT_EQ(jana->Errors.size(), 7u);
  TAscUsersInfoFile janasInfo(*jana->Asc);
  EXPECT_THROW(janasInfo.Records(), Exception);
  EXPECT_THROW(janasInfo.ServerUpload(), Exception);
  EXPECT_EQ(jana->Asc->GetKeyValue("KORVI\\AutoGainRights"), "");
  // The administrator: every one of them.
  admin->Errors.clear();
  admin->Asc->UpdateClients();
  EXPECT_EQ(admin->Asc->FindClient(janaId).CID, jana->Asc->OwnCID());
  EXPECT_NE(admin->Asc->PluginList().find(AppPluginMessagesId), std::string::npos);
  EXPECT_NE(admin->Asc->PluginStatistics().find("<plugin-statistics"), std::string::npos);
  EXPECT_FALSE(admin->Asc->PluginInfo(AppPluginLoginsId).empty());
  admin->Asc->SetKeyValue("KORVI\\AutoGainRights", "Ne");
  EXPECT_EQ(jana->Asc->GetKeyValue("KORVI\\AutoGainRights"), "Ne");
  TAscUsersInfoFile adminsInfo(*admin->Asc);
  EXPECT_TRUE(adminsInfo.ServerUpload());
  EXPECT_FALSE(adminsInfo.Records().empty());
  admin->Asc->PostMessage(jana->Asc->OwnCID(), mtDialog, "Zavřete prosím mapu.");
  admin->Asc->PostMessage(jana->Asc->OwnCID(), mtHalt, "");
  EXPECT_TRUE(admin->Errors.empty()) << admin->Errors[0];
  jana->Asc->PollMessages();
  EXPECT_EQ(jana->Of(mtDialog).size(), 1u);
  EXPECT_EQ(jana->Of(mtHalt).size(), 1u);

  // Her log-out ends what her key opened: the open database refuses the next statement.
  const std::string key = jana->Asc->LoginToken();
  jana->Asc->Logout();
  EXPECT_EQ(RemoteSqlWork(db, u"Kere"), refused);
  TnxAbstractSession* late = nullptr;
  EXPECT_NE(engine.SessionOpen(late, "$bpu21$", AscEngineLoginPassword(kEnginePassword, key), "", 10000), 0u);
  EXPECT_EQ(late, nullptr);
  TnxAbstractServerObject::Free(keyed);
  TnxAbstractServerObject::Free(bare);
  engine.SetActive(false);
  transport.Stop();
}
