// The in-process server through the client: the library's lifetime, the handshake and record,
// log-in by the operating-system account and by password, messages between clients with their
// sender, the rights the server checks, key values and the other requests.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "appserver/accounts/R_Password.h"
#include "appserver/server/tests/AppServerKit.h"
#include "base/R_Log.h"
#include "base/T_Xml.h"
#include "base/I_SysAdmin.h"
#include "rtl/CodePage.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"

using namespace korvi;
using namespace korvi::apptest;

namespace {

class InProcess : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/korvi-inproc-XXXXXX";
    Folder = mkdtemp(tmpl);
    TAppServerSettings s;
    s.AppName = "KORVI";
    s.AppTitle = "Zeleň";
    s.Record.GrfDatabase = "DATA";
    // A line naming the server's own application is no other application.
    s.Record.SharedApps = {{"ZELEN", "ZELDATA", "Zeleň města"}, {"korvi", "CIZI", "Cizí"}};
    InstallAppServerLibrary(Folder, s, [] { return std::make_unique<TMemoryAccountStore>(); });
  }
  void TearDown() override {
    A.reset();
    B.reset();
    EXPECT_EQ(AscServerLibraryUseCount(), 0);
    EXPECT_EQ(InProcessAppServer(), nullptr);
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
  void Connect(std::unique_ptr<TRecordingClient>& aClient, const std::string& aAddress = "<dll>") {
    aClient = std::make_unique<TRecordingClient>();
    std::string error;
    ASSERT_TRUE(aClient->Asc->Connect(apMap, "applic", "local", aAddress, 0, "KORVI", "", error)) << error;
  }
  // A user with a password in the in-process server's store.
  std::uint32_t AddUser(const std::string& aName, const std::string& aPassword, bool aAdmin = false) {
    IAccountStore& st = InProcessAppServer()->Store();
    TUserAccount u;
    u.LoginName = aName;
    u.UserID = MakeAccountID(1, "KORVI", aName);
    u.HPassword = MovedPasswordMarker();
    u.Administrator = aAdmin;
    st.InsertUser(u);
    TUserSecret s;
    s.UserID = u.UserID;
    s.Hash = ScryptHash(aPassword, TScryptParams{1024, 8, 1});
    st.PutSecret(s);
    return u.UserID;
  }
  std::uint32_t Login(TRecordingClient& aClient, const std::string& aName, const std::string& aPassword,
                      std::string* aMsg = nullptr) {
    std::uint32_t id = 0;
    std::uint8_t type = 0;
    std::string msg;
    bool change = false;
    aClient.Asc->Login(aName, aPassword, "", id, type, msg, change);
    if (aMsg) *aMsg = msg;
    return id;
  }
  std::string Folder;
  std::unique_ptr<TRecordingClient> A, B;
};

}  // namespace

TEST_F(InProcess, ConnectReadsTheServerAndTheLogInTheRecordAndCountsTheLibrary) {
  Connect(A, "<DLL>");  // capitals select the in-process server too
  EXPECT_TRUE(A->Asc->ServerIsDLL());
  EXPECT_NE(A->Asc->OwnCID(), 0u);
  EXPECT_EQ(A->Asc->ServerName(), "korvi-server");
  EXPECT_EQ(A->Asc->ServerVersion().ToString(), "4.9");
  EXPECT_FALSE(A->Asc->ServerInstallationId().empty());
  // The record and the messages come with a log-in.
  EXPECT_EQ(A->Asc->App(), nullptr);
  EXPECT_FALSE(A->Asc->MsgTimer().isActive());
  ASSERT_NE(Login(*A, OsUserOfUid(::geteuid()), ""), 0u);
  ASSERT_NE(A->Asc->App(), nullptr);
  EXPECT_EQ(A->Asc->App()->AppTitle(), "Zeleň");
  EXPECT_EQ(A->Asc->MsgTimer().interval(), 1000);
  EXPECT_TRUE(A->Asc->MsgTimer().isActive());
  EXPECT_EQ(AscServerLibraryUseCount(), 1);
  Connect(B);
  EXPECT_EQ(AscServerLibraryUseCount(), 2);
  EXPECT_NE(A->Asc->OwnCID(), B->Asc->OwnCID());
  A->Asc->UpdateClients();
  EXPECT_EQ(A->Asc->ClientDataTable().size(), 2u);
  EXPECT_EQ(A->Asc->ClientInfo(B->Asc->OwnCID()).AppName, "KORVI");
  EXPECT_EQ(A->Asc->FindClient(12345).CID, 0u);
  A->Asc->Disconnect();
  EXPECT_FALSE(A->Asc->MsgTimer().isActive());
  EXPECT_EQ(AscServerLibraryUseCount(), 1);
  EXPECT_NE(A->Asc->App(), nullptr);  // the record stays
  B->Asc->Disconnect();
  EXPECT_EQ(AscServerLibraryUseCount(), 0);
  EXPECT_EQ(InProcessAppServer(), nullptr);
  // Nothing is sent without a session; the empty answers come back.
  EXPECT_EQ(A->Asc->ServerTime(), 0.0);
  EXPECT_EQ(A->Asc->GetKeyValue("x"), "");
  EXPECT_TRUE(A->Errors.empty());
}

TEST_F(InProcess, AnApplicationTheServerDoesNotKnowIsRefusedWithTheServersText) {
  A = std::make_unique<TRecordingClient>();
  std::string error;
  EXPECT_FALSE(A->Asc->Connect(apMap, "applic", "local", "<dll>", 0, "JINA", "", error));
  EXPECT_NE(error.find("JINA"), std::string::npos);
  EXPECT_EQ(A->Asc->App(), nullptr);
  A->Asc->Disconnect();
}

TEST_F(InProcess, TheOperatingSystemAccountLogsInInProcessAndPasswordsAreChecked) {
  Connect(A);
  std::string me = OsUserOfUid(::geteuid());
  ASSERT_FALSE(me.empty());
  EXPECT_EQ(Login(*A, me, ""), MakeAccountID(1, "KORVI", me));
  EXPECT_FALSE(A->Asc->LoginToken().empty());
  Connect(B);
  std::uint32_t jana = AddUser("jana", "Heslo-1");
  std::string msg;
  EXPECT_EQ(Login(*B, "jana", "spatne", &msg), 0u);
  EXPECT_EQ(msg, "Neznámý uživatel nebo chybné heslo.");
  EXPECT_EQ(Login(*B, "jana", "Heslo-1"), jana);
  A->Asc->UpdateClients();
  EXPECT_EQ(A->Asc->FindClient(jana).CID, B->Asc->OwnCID());
  EXPECT_EQ(A->Asc->FindClient(jana).UserName, "jana");
}

// A name typed at the log-in goes into the server's log and the account journal with its control
// characters escaped: it can neither break a line nor forge one.
TEST_F(InProcess, ARefusedNameIsLoggedWithItsControlCharactersEscaped) {
  SetLogFileName(Folder + "/korvi.log");
  Connect(A);
  EXPECT_EQ(Login(*A, "jana\r\nERR: podvrh\x1B", "x"), 0u);
  SetLogFileName("");
  std::ifstream f(Folder + "/korvi.log", std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string log = Cp1250ToUtf8(ss.str());
  EXPECT_NE(log.find("Nepřihlášen uživatel jana\\x0D\\x0AERR: podvrh\\x1B (klient "), std::string::npos) << log;
  EXPECT_EQ(log.find("\nERR: podvrh"), std::string::npos) << log;
  bool journal = false;
  for (const TUsersLogRec& r : InProcessAppServer()->Store().ReadLog()) {
    EXPECT_EQ(r.Msg.find_first_of("\r\n\x1B"), std::string::npos) << r.Msg;
    journal = journal || r.Msg.find("jana\\x0D\\x0AERR: podvrh\\x1B") != std::string::npos;
  }
  EXPECT_TRUE(journal);
}

TEST_F(InProcess, MessagesReachOtherClientsInOrderWithTheSendersUser) {
  Connect(A);
  Connect(B);
  std::string me = OsUserOfUid(::geteuid());
  std::uint32_t admin = Login(*A, me, "");
  std::uint32_t jana = AddUser("jana", "Heslo-1");
  ASSERT_EQ(Login(*B, "jana", "Heslo-1"), jana);
  A->Asc->PollMessages();
  B->Asc->PollMessages();
  A->Received.clear();
  B->Received.clear();

  A->Asc->PostMessage(B->Asc->OwnCID(), mtDialog, "Dobrý den\r\nřádek dva");
  A->Asc->PostMessage(B->Asc->OwnCID(), mtUpdateCfg, "");
  A->Asc->PostMessage(0, mtUpdateCodeBook, "");
  B->Asc->PollMessages();
  ASSERT_EQ(B->Received.size(), 3u);
  EXPECT_EQ(B->Received[0].Kind, mtDialog);
  EXPECT_EQ(B->Received[0].Text, "Dobrý den\r\nřádek dva");
  EXPECT_EQ(B->Received[0].Sender, admin);
  EXPECT_EQ(B->Received[1].Kind, mtUpdateCfg);
  EXPECT_EQ(B->Received[2].Kind, mtUpdateCodeBook);
  // The sender does not get its own broadcast.
  A->Asc->PollMessages();
  EXPECT_TRUE(A->Of(mtUpdateCodeBook).empty());

  // A halt or a text needs the administration's right; the refusal is shown, nothing arrives.
  B->Asc->PostMessage(A->Asc->OwnCID(), mtHalt, "");
  ASSERT_EQ(B->Errors.size(), 1u);
  EXPECT_EQ(B->Errors[0].rfind("PostMessage: ", 0), 0u);
  B->Asc->PostMessage(A->Asc->OwnCID(), mtUpdateRights, "");
  A->Asc->PollMessages();
  EXPECT_TRUE(A->Of(mtHalt).empty());
  ASSERT_EQ(A->Of(mtUpdateRights).size(), 1u);
  EXPECT_EQ(A->Of(mtUpdateRights)[0].Sender, jana);

  // A client that logs out can still be told of changes, but posts nothing.
  B->Asc->Logout();
  B->Errors.clear();
  B->Asc->PostMessage(A->Asc->OwnCID(), mtUpdateCfg, "");
  EXPECT_EQ(B->Errors.size(), 1u);
}

TEST_F(InProcess, RightsUpdatesReachEveryClientOfTheUser) {
  Connect(A);
  Connect(B);
  std::unique_ptr<TRecordingClient> C;
  Connect(C);
  std::uint32_t admin = Login(*A, OsUserOfUid(::geteuid()), "");
  ASSERT_NE(admin, 0u);
  AddUser("jana", "Heslo-1");
  ASSERT_NE(Login(*B, "jana", "Heslo-1"), 0u);
  ASSERT_NE(Login(*C, "jana", "Heslo-1"), 0u);
  A->Asc->PostMessage(B->Asc->OwnCID(), mtUpdateRights, "");
  B->Asc->PollMessages();
  C->Asc->PollMessages();
  EXPECT_EQ(B->Of(mtUpdateRights).size(), 1u);
  EXPECT_EQ(C->Of(mtUpdateRights).size(), 1u);
  C.reset();
}

TEST_F(InProcess, ClientTablesFollowLogInsThroughTheServersNotice) {
  Connect(A);
  ASSERT_NE(Login(*A, OsUserOfUid(::geteuid()), ""), 0u);
  A->Asc->PollMessages();
  EXPECT_EQ(A->Asc->ClientDataTable().size(), 1u);
  Connect(B);
  A->Asc->PollMessages();
  EXPECT_EQ(A->Asc->ClientDataTable().size(), 2u);
  EXPECT_FALSE(A->Of(mtUpdateClients).empty());
  B->Asc->Disconnect();
  A->Asc->PollMessages();
  EXPECT_EQ(A->Asc->ClientDataTable().size(), 1u);
}

TEST_F(InProcess, KeyValuesAndTheAutoGainRightsKeyOfAdministrators) {
  Connect(A);
  Connect(B);
  ASSERT_NE(Login(*A, OsUserOfUid(::geteuid()), ""), 0u);
  AddUser("jana", "Heslo-1");
  ASSERT_NE(Login(*B, "jana", "Heslo-1"), 0u);
  B->Asc->SetKeyValue("Mapa\\Posledni", "Brno-střed");
  EXPECT_EQ(A->Asc->GetKeyValue("MAPA\\posledni"), "Brno-střed");
  B->Asc->SetKeyValue("KORVI\\AutoGainRights", "1");
  ASSERT_EQ(B->Errors.size(), 1u);
  EXPECT_EQ(B->Errors[0].rfind("SetKeyValue: ", 0), 0u);
  EXPECT_EQ(A->Asc->GetKeyValue("KORVI\\AutoGainRights"), "");
  A->Asc->SetKeyValue("KORVI\\AutoGainRights", "1");
  EXPECT_EQ(B->Asc->GetKeyValue("KORVI\\AutoGainRights"), "1");
}

TEST_F(InProcess, QuietKeyValuesAnswerWithTheirErrorInsteadOfABox) {
  Connect(A);
  Connect(B);
  std::string value = "unchanged", error;
  EXPECT_FALSE(A->Asc->TryGetKeyValue("Mapa\\Posledni", value, error)) << "before the log-in";
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(value, "unchanged");
  ASSERT_NE(Login(*A, OsUserOfUid(::geteuid()), ""), 0u);
  AddUser("jana", "Heslo-1");
  ASSERT_NE(Login(*B, "jana", "Heslo-1"), 0u);
  EXPECT_TRUE(B->Asc->TrySetKeyValue("Mapa\\Posledni", "Brno-střed", error)) << error;
  EXPECT_TRUE(A->Asc->TryGetKeyValue("MAPA\\posledni", value, error)) << error;
  EXPECT_EQ(value, "Brno-střed");
  // A refused write says why, and nobody saw a box.
  EXPECT_FALSE(B->Asc->TrySetKeyValue("KORVI\\AutoGainRights", "1", error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(A->Asc->TryGetKeyValue("KORVI\\AutoGainRights", value, error));
  EXPECT_EQ(value, "") << "not stored";
  EXPECT_TRUE(A->Errors.empty());
  EXPECT_TRUE(B->Errors.empty());
}

TEST_F(InProcess, TheServersMapKeyAndItsChoiceAreTheAdministrators) {
  Connect(A);
  Connect(B);
  ASSERT_NE(Login(*A, OsUserOfUid(::geteuid()), ""), 0u);
  AddUser("jana", "Heslo-1");
  ASSERT_NE(Login(*B, "jana", "Heslo-1"), 0u);
  const std::string server = A->Asc->ServerInstallationId();
  ASSERT_FALSE(server.empty());
  struct Case {
    std::string Key, Value;
    bool Everyone;
  } cases[] = {{server + "\\ApiKey", "stored-key", false},
               {server + "\\ApiKeyDefault", "stored-key", false},
               {"Pracoviste\\ApiKeyMode", "1", false},
               {"Pracoviste\\ApiKeyMode", " +01", false},
               {"Pracoviste\\ApiKeyMode", "2", true},
               {"Pracoviste\\ApiKey", "own-key", true},
               {"Pracoviste\\StreetViewUrl", "https://sv.example/", true}};
  for (const Case& c : cases) {
    std::string error, value;
    EXPECT_EQ(B->Asc->TrySetKeyValue(c.Key, c.Value, error), c.Everyone) << c.Key << "=" << c.Value;
    ASSERT_TRUE(A->Asc->TryGetKeyValue(c.Key, value, error));
    EXPECT_EQ(value == c.Value, c.Everyone) << c.Key;
    EXPECT_TRUE(A->Asc->TrySetKeyValue(c.Key, c.Value, error)) << "the administrator: " << c.Key << " " << error;
  }
}

TEST_F(InProcess, TheOtherRequestsAnswer) {
  Connect(A);
  ASSERT_NE(Login(*A, OsUserOfUid(::geteuid()), ""), 0u);
  TDateTime t = A->Asc->ServerTime();
  EXPECT_NEAR(t, Now(), 2.0 / 86400);
  // The server's own application first, then the others its settings name.
  EXPECT_EQ(A->Asc->AppList(), "KORVI,ZELEN");
  EXPECT_EQ(A->Asc->AppIdentList(), "KORVI,ZELEN");
  EXPECT_EQ(A->Asc->AppNameOf("korvi"), "KORVI");
  EXPECT_EQ(A->Asc->AppTitleOf("KORVI"), "Zeleň");
  EXPECT_EQ(A->Asc->AppNameOf("zelen"), "ZELEN");
  EXPECT_EQ(A->Asc->AppTitleOf("ZELEN"), "Zeleň města");
  EXPECT_EQ(A->Asc->AppNameOf("JINA"), "");
  EXPECT_EQ(A->Asc->AppIdentOfDatabase("data"), "KORVI");
  EXPECT_EQ(A->Asc->AppIdentOfDatabase("ZELDATA"), "ZELEN");
  EXPECT_EQ(A->Asc->AppIdentOfDatabase("JINDE"), "");
  EXPECT_EQ(A->Asc->AppIdentOfDatabase("CIZI"), "");
  EXPECT_EQ(A->Asc->AppDbProxy("KORVI", 5), "DATA");
  EXPECT_EQ(A->Asc->AppDbProxy("ZELEN", 5), "ZELDATA");
  EXPECT_EQ(A->Asc->AppDbProxy("ZELEN", 4), "");
  EXPECT_EQ(A->Asc->AppDbProxy("JINA", 5), "");
  EXPECT_FALSE(A->Asc->PluginExists("{00000000-0000-0000-0000-000000000000}"));
  std::vector<std::uint8_t> reply;
  std::string msg;
  EXPECT_FALSE(A->Asc->PluginMessage("{00000000-0000-0000-0000-000000000000}", 1, {1, 2, 3}, reply, msg));
  EXPECT_EQ(msg, "Obslužná rutina pluginu nebyla nalezena");
  // Table times and sizes: files of the data folder only, named without paths.
  std::filesystem::create_directories(Folder + "/Data");
  { std::ofstream(Folder + "/Data/Stromy.nx1") << std::string(1234, 'x'); }
  EXPECT_EQ(A->Asc->GetTableSize("Data", "Stromy"), 1234);
  EXPECT_NEAR(A->Asc->GetTableTime("Data", "Stromy"), Now(), 5.0 / 86400);
  // The folders the program makes are named in small letters, the embedded engine's files end in
  // ".nx3".
  std::filesystem::create_directories(Folder + "/rasdata");
  { std::ofstream(Folder + "/rasdata/Orto.nx3") << std::string(4321, 'x'); }
  EXPECT_EQ(A->Asc->GetTableSize("RASDATA", "Orto"), 4321);
  EXPECT_EQ(A->Asc->GetTableSize("RASDATA", "Jiny"), 0);
  EXPECT_EQ(A->Asc->GetTableSize("..", "etc"), 0);
  EXPECT_EQ(A->Asc->GetTableSize("Data", "../Data/Stromy.nx1"), 0);
  // The record history of a synchronisation project: the server keeps none, and its refusal
  // reads whole in the reply's own layout (no lines, an error with the server's text).
  std::vector<TAscDbHistoryLine> lines{TAscDbHistoryLine{}};
  std::uint8_t type = 0;
  EXPECT_FALSE(A->Asc->SyncDbHistory({TGrfIdt::Make(1, 30, 0, 1), TGrfIdt::Make(1, 30, 0, 2)}, "KORVI_STR", lines,
                                     type, msg));
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(type, 1);
  EXPECT_EQ(msg, "Projekt synchronizace nenalezen");
  EXPECT_TRUE(A->Errors.empty()) << A->Errors[0];
}

TEST_F(InProcess, TheRightToHaltComesFromTheUsersGroupsAsTheClientJudgesIt) {
  Connect(A);
  Connect(B);
  ASSERT_NE(Login(*A, OsUserOfUid(::geteuid()), ""), 0u);
  std::uint32_t jana = AddUser("jana", "Heslo-1");
  ASSERT_EQ(Login(*B, "jana", "Heslo-1"), jana);
  IAccountStore& st = InProcessAppServer()->Store();
  // Without a stored set the user holds nothing.
  B->Asc->PostMessage(A->Asc->OwnCID(), mtHalt, "");
  EXPECT_EQ(B->Errors.size(), 1u);
  // A set of her own without the right, a group that holds it: she may halt.
  st.WriteRights(jana, std::string(AppRightHaltRelation) + "=False\r\n");
  std::uint32_t gardeners = MakeAccountID(1, "KORVI", "Zahradníci");
  st.InsertGroup({gardeners, "Zahradníci", ""});
  st.WriteRights(gardeners, std::string(AppRightHaltRelation) + "=True\r\n");
  B->Asc->PostMessage(A->Asc->OwnCID(), mtHalt, "");
  EXPECT_EQ(B->Errors.size(), 2u);  // not a member yet
  st.AddMembership(jana, gardeners);
  B->Asc->PostMessage(A->Asc->OwnCID(), mtHalt, "");
  EXPECT_EQ(B->Errors.size(), 2u);
  // The right to halt is not the right to send texts.
  B->Asc->PostMessage(A->Asc->OwnCID(), mtDialog, "ahoj");
  EXPECT_EQ(B->Errors.size(), 3u);
  A->Asc->PollMessages();
  EXPECT_EQ(A->Of(mtHalt).size(), 1u);
  EXPECT_TRUE(A->Of(mtDialog).empty());
}

TEST(InProcessDefaultStore, TheAccountsAndKeyValuesLiveInTheEnginesTablesBesideTheDataFolder) {
  char tmpl[] = "/tmp/korvi-inproc-store-XXXXXX";
  std::string folder = mkdtemp(tmpl);
  std::string me = OsUserOfUid(::geteuid());
  for (int round = 0; round < 2; ++round) {
    InstallAppServerLibrary(folder, TAppServerSettings(), nullptr);
    TRecordingClient c;
    std::string error;
    ASSERT_TRUE(c.Asc->Connect(apMap, "applic", "", "<dll>", 0, "KORVI", "", error)) << error;
    std::uint32_t id = 0;
    std::uint8_t type = 0;
    std::string msg;
    bool change = false;
    EXPECT_TRUE(c.Asc->Login(me, "", "", id, type, msg, change)) << msg;
    if (round == 0) c.Asc->SetKeyValue("Mapa\\Posledni", "Brno-střed");
    // A value set by the first start is there for the second.
    EXPECT_EQ(c.Asc->GetKeyValue("MAPA\\posledni"), "Brno-střed");
    if (round == 1) {
      // The second start found the first one's accounts and journal: one user, two log-ins.
      EXPECT_EQ(InProcessAppServer()->Store().Users().size(), 1u);
      EXPECT_EQ(InProcessAppServer()->Store().ReadLog().size(), 2u);
    }
    c.Asc->Disconnect();
    EXPECT_EQ(InProcessAppServer(), nullptr);
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder + ".korvi-app/tajne"));
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::remove_all(folder + ".korvi-app", ec);
}

// A figure of a statistics document: a child of the root, or of one of its modules' blocks; -1
// when it is not there.
std::int64_t StatisticsFigure(const std::string& aXml, const std::string& aName) {
  Ref<TXmlDocument> doc = MakeRef<TXmlDocument>("");
  if (!doc->LoadFromXml(aXml)) return -1;
  Ref<IXmlNode> root = doc->DocumentElement();
  if (Ref<IXmlNode> n = root->Find(aName)) return std::stoll(n->Value().AsString());
  for (int i = 0; i < root->ChildCount(); ++i)
    if (Ref<IXmlNode> n = root->ChildNodes(i)->Find(aName)) return std::stoll(n->Value().AsString());
  return -1;
}

TEST_F(InProcess, PluginsAreShownToHoldersOfTheirRightWithWhatTheServerCounts) {
  Connect(A);
  Connect(B);
  ASSERT_NE(Login(*A, OsUserOfUid(::geteuid()), ""), 0u);  // an administrator
  std::uint32_t jana = AddUser("jana", "Heslo-1");
  ASSERT_EQ(Login(*B, "jana", "Heslo-1"), jana);
  // Every queue read empty; then two texts from the administrator, one read.
  A->Asc->PollMessages();
  B->Asc->PollMessages();
  const std::int64_t delivered = StatisticsFigure(A->Asc->PluginStatistics(), "Delivered");
  A->Asc->PostMessage(B->Asc->OwnCID(), mtDialog, "první");
  A->Asc->PostMessage(B->Asc->OwnCID(), mtDialog, "druhá");
  {
    std::vector<std::uint8_t> reply;
    std::string error;
    ASSERT_TRUE(B->Asc->Channel()->Request(ascreq::Poll, 10000, {}, reply, error)) << error;
  }
  const std::string list = A->Asc->PluginList();
  for (const char* id : {AppPluginMessagesId, AppPluginLoginsId, AppPluginSyncId}) {
    EXPECT_NE(list.find(id), std::string::npos) << id;
    EXPECT_TRUE(A->Asc->PluginExists(id));
  }
  EXPECT_NE(A->Asc->PluginInfo(AppPluginMessagesId).find("Zprávy klientů"), std::string::npos);
  EXPECT_EQ(A->Asc->PluginInfo("{00000000-0000-0000-0000-000000000000}"), "");
  const std::string stats = A->Asc->PluginStatistics();
  EXPECT_EQ(StatisticsFigure(stats, "Posted"), 2) << stats;
  EXPECT_EQ(StatisticsFigure(stats, "Delivered"), delivered + 1) << stats;
  EXPECT_EQ(StatisticsFigure(stats, "Waiting"), 1) << stats;
  EXPECT_EQ(StatisticsFigure(stats, "Succeeded"), 2) << stats;
  EXPECT_EQ(StatisticsFigure(stats, "Clients"), 2) << stats;
  {
    Ref<TXmlDocument> doc = MakeRef<TXmlDocument>("");
    ASSERT_TRUE(doc->LoadFromXml(stats));
    Ref<IXmlNode> messages = doc->DocumentElement()->Find("P1");
    ASSERT_TRUE(messages);
    EXPECT_EQ(messages->Caption(), "Zprávy klientů");
    EXPECT_EQ(messages->Find("Posted")->Caption(), "Odeslané zprávy");
  }
  EXPECT_TRUE(A->Errors.empty()) << A->Errors[0];
  // Without the right the three requests are refused; with it from a group they answer.
  EXPECT_EQ(B->Asc->PluginList(), "");
  EXPECT_EQ(B->Asc->PluginStatistics(), "");
  EXPECT_EQ(B->Asc->PluginInfo(AppPluginMessagesId), "");
  ASSERT_EQ(B->Errors.size(), 3u);
  EXPECT_EQ(B->Errors[0].rfind("PluginList: ", 0), 0u);
  IAccountStore& st = InProcessAppServer()->Store();
  std::uint32_t viewers = MakeAccountID(1, "KORVI", "Dohled");
  st.InsertGroup({viewers, "Dohled", ""});
  st.WriteRights(viewers, std::string(AppRightPluginInfo) + "=True\r\n");
  st.AddMembership(jana, viewers);
  st.WriteRights(jana, std::string(AppRightSendMessage) + "=False\r\n");  // a set of her own
  EXPECT_EQ(B->Asc->PluginList(), list);
  EXPECT_EQ(B->Errors.size(), 3u) << B->Errors.back();
}

// "Automaticky přidělit nově vzniklé právo" as the administration stores it, straight into the
// account store: the server judges the next request by the stored value.
TEST_F(InProcess, TheServerJudgesByTheStoredAutomaticGranting) {
  Connect(A);
  Connect(B);
  ASSERT_NE(Login(*A, OsUserOfUid(::geteuid()), ""), 0u);
  std::uint32_t jana = AddUser("jana", "Heslo-1");
  ASSERT_EQ(Login(*B, "jana", "Heslo-1"), jana);
  IAccountStore& st = InProcessAppServer()->Store();
  st.WriteRights(jana, "");  // a set of her own that names no right
  B->Asc->PostMessage(A->Asc->OwnCID(), mtHalt, "");
  EXPECT_EQ(B->Errors.size(), 1u);
  st.PutKeyValue(AnsiUpperCase("KORVI\\AutoGainRights"), "Ano");
  B->Asc->PostMessage(A->Asc->OwnCID(), mtHalt, "");
  EXPECT_EQ(B->Errors.size(), 1u);
  EXPECT_EQ(B->Asc->GetKeyValue("KORVI\\AutoGainRights"), "Ano");
  st.PutKeyValue(AnsiUpperCase("KORVI\\AutoGainRights"), "Ne");
  B->Asc->PostMessage(A->Asc->OwnCID(), mtHalt, "");
  EXPECT_EQ(B->Errors.size(), 2u);
  A->Asc->PollMessages();
  EXPECT_EQ(A->Of(mtHalt).size(), 1u);
}

// The sets the server hands a logged-in user for the program's own rights: the user's set, the
// user's groups with theirs, and the stored automatic granting.
TEST_F(InProcess, TheUserReadsTheOwnRightsSetsOnly) {
  Connect(A);
  std::uint32_t jana = AddUser("jana", "Heslo-1");
  IAccountStore& st = InProcessAppServer()->Store();
  std::uint32_t gardeners = MakeAccountID(1, "KORVI", "Zahradníci");
  st.InsertGroup({gardeners, "Zahradníci", ""});
  st.WriteRights(gardeners, "Tisk\\Mapa=True\r\n");
  std::uint32_t users = MakeAccountID(1, "KORVI", SystemGroupNames[sgUsers]);
  st.SetGroupsOf(jana, {gardeners, users});
  st.WriteRights(jana, "Tisk\\Export=False\r\n");
  TAscRightsSets sets;
  std::string error;
  EXPECT_FALSE(A->Asc->UserRightsSets(sets, error));  // nobody logged in
  ASSERT_EQ(Login(*A, "jana", "Heslo-1"), jana);
  ASSERT_TRUE(A->Asc->UserRightsSets(sets, error)) << error;
  EXPECT_FALSE(sets.Administrator);
  EXPECT_FALSE(sets.AutoGainRights);
  EXPECT_TRUE(sets.HasOwn);
  EXPECT_EQ(sets.Own, "Tisk\\Export=False\r\n");
  ASSERT_EQ(sets.Groups.size(), 2u);
  for (const TAscRightsSets::TGroupSet& g : sets.Groups) {
    EXPECT_TRUE(g.ID == gardeners || g.ID == users);
    EXPECT_TRUE(g.Stored);  // the system groups got an empty set with the first accounts
    EXPECT_EQ(g.Text, g.ID == gardeners ? "Tisk\\Mapa=True\r\n" : "");
  }
}
