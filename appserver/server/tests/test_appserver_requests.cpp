// The server's request decoders on their own: every request refuses a body that is shorter or
// longer than its form, nothing but the handshake passes before the handshake, nothing but the
// log-in and the ends of the session before a log-in, a log-in on a channel that is not
// protected is refused whatever the password, and each request asks for its right.

#include <set>
#include <tuple>

#include "appserver/accounts/R_Password.h"
#include "appserver/server/tests/AppServerKit.h"
#include "engine/base/nxllErrors.h"
#include "engine/remote/transport/nxtrMessage.h"
#include "engine/server/nxsrServerObjects.h"

using namespace korvi;
using namespace korvi::apptest;

namespace {



class Requests : public ::testing::Test {
protected:
  void SetUp() override {
    TAppServerSettings s;
    Server = std::make_unique<TAppServer>(s, Store);
    TUserAccount u;
    u.LoginName = "jana";
    u.UserID = MakeAccountID(1, "KORVI", "jana");
    u.HPassword = PasswordDigest(u.UserID, "Heslo-1");
    Store.InsertUser(u);
    TUserAccount root;
    root.LoginName = "root";
    root.UserID = MakeAccountID(1, "KORVI", "root");
    root.SystemLogin = true;
    root.Administrator = true;
    Store.InsertUser(root);
  }
  TnxErrorCode Call(std::uint32_t aSession, std::uint32_t aMsg, const std::vector<std::uint8_t>& aBody,
                    std::vector<std::uint8_t>* aReply = nullptr) {
    std::vector<std::uint8_t> reply;
    TnxErrorCode r = Server->Serve(aSession, aMsg, aBody, reply);
    if (aReply) *aReply = reply;
    return r;
  }
  TMemoryAccountStore Store;
  std::unique_ptr<TAppServer> Server;
};

}  // namespace

TEST_F(Requests, NothingButTheHandshakeBeforeTheHandshake) {
  Server->AddSession(1, ckTls, "10.0.0.9");
  EXPECT_NE(Call(1, ascreq::Login, LoginBody("jana", "Heslo-1", "root")), 0u);
  EXPECT_NE(Call(1, ascreq::Poll, {}), 0u);
  EXPECT_NE(Call(1, ascreq::UpdateClients, {}), 0u);
  EXPECT_EQ(Call(2, ascreq::Handshake, HandshakeBody()), DBIERR_INVALIDHNDL);  // no such session
  std::vector<std::uint8_t> reply;
  ASSERT_EQ(Call(1, ascreq::Handshake, HandshakeBody(), &reply), 0u);
  TAscReader r(reply);
  EXPECT_NE(r.U32(), 0u);
  // A second handshake on the same session is refused with a reason (client identifier 0).
  ASSERT_EQ(Call(1, ascreq::Handshake, HandshakeBody(), &reply), 0u);
  TAscReader again(reply);
  EXPECT_EQ(again.U32(), 0u);
  EXPECT_FALSE(again.Ansi().empty());
  // Another major version, or an application the server does not serve.
  Server->AddSession(3, ckTls, "");
  ASSERT_EQ(Call(3, ascreq::Handshake, HandshakeBody("KORVI", 3 * 256 + 9), &reply), 0u);
  EXPECT_EQ(TAscReader(reply).U32(), 0u);
  ASSERT_EQ(Call(3, ascreq::Handshake, HandshakeBody("JINA"), &reply), 0u);
  EXPECT_EQ(TAscReader(reply).U32(), 0u);
}

TEST_F(Requests, BodiesShorterOrLongerThanTheirFormAreRefused) {
  Server->AddSession(1, ckLocalSocket, "uid:0");
  Server->AddSession(2, ckTls, "10.0.0.2");
  std::vector<std::uint8_t> hs = HandshakeBody();
  for (std::size_t cut : {std::size_t(0), std::size_t(1), hs.size() / 2, hs.size() - 1}) {
    std::vector<std::uint8_t> part(hs.begin(), hs.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(Call(1, ascreq::Handshake, part), DBIERR_INVALIDPARAM) << cut;
  }
  std::vector<std::uint8_t> longer = hs;
  longer.push_back(0);
  EXPECT_EQ(Call(1, ascreq::Handshake, longer), DBIERR_INVALIDPARAM);
  ASSERT_EQ(Call(1, ascreq::Handshake, hs), 0u);
  // The bodies are judged for a logged-in user (before a log-in every request is refused).
  ASSERT_EQ(Call(2, ascreq::Handshake, hs), 0u);
  std::vector<std::uint8_t> reply;
  ASSERT_EQ(Call(2, ascreq::Login, LoginBody("jana", "Heslo-1", "root"), &reply), 0u);
  ASSERT_NE(TAscReader(reply).U32(), 0u);

  struct Case {
    std::uint32_t Msg;
    std::vector<std::uint8_t> Body;
  } cases[] = {
      {ascreq::Login, {1, 0, 0, 0}},
      {ascreq::PostMessage, {1, 0, 0, 0, 2}},
      {ascreq::GetKeyValue, {5, 0, 0, 0, 'a'}},
      {ascreq::SetKeyValue, {1, 0, 0, 0, 'a'}},
      {ascreq::TableSize, {0xFF, 0xFF, 0xFF, 0xFF}},
      {ascreq::PluginMessageStream, {0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {ascreq::Poll, {0}},
      {ascreq::ServerTime, {1, 2, 3}},
      // The record history: more identities than the body holds, a byte past the table's name.
      {ascreq::SyncDbHistory, {2, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0}},
      {ascreq::SyncDbHistory, {0xFF, 0xFF, 0xFF, 0xFF}},
      {ascreq::SyncDbHistory, {0, 0, 0, 0, 0, 0, 0, 0, 9}},
  };
  for (const Case& c : cases) EXPECT_EQ(Call(2, c.Msg, c.Body), DBIERR_INVALIDPARAM) << c.Msg;
  EXPECT_EQ(Call(2, 4300, {}), DBIERR_NX_MSGUNKNOWN);
}

TEST_F(Requests, ALogInOnAnUnprotectedChannelIsRefusedWhateverItCarries) {
  Server->AddSession(1, ckUnprotected, "");
  ASSERT_EQ(Call(1, ascreq::Handshake, HandshakeBody()), 0u);
  std::vector<std::uint8_t> reply;
  ASSERT_EQ(Call(1, ascreq::Login, LoginBody("jana", "Heslo-1", "root"), &reply), 0u);
  TAscReader r(reply);
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_EQ(r.U8(), 1);
  EXPECT_NE(r.Utf16().find("chráněné"), std::string::npos);
  // The older digest was not moved: the password was never looked at.
  TUserAccount u;
  ASSERT_TRUE(Store.FindUser(MakeAccountID(1, "KORVI", "jana"), u));
  EXPECT_TRUE(IsPasswordDigest(u.HPassword));

  // Over TLS the password counts, the name the client claims for its process does not.
  Server->AddSession(2, ckTls, "10.0.0.2");
  ASSERT_EQ(Call(2, ascreq::Handshake, HandshakeBody()), 0u);
  ASSERT_EQ(Call(2, ascreq::Login, LoginBody("root", "", "root"), &reply), 0u);
  EXPECT_EQ(TAscReader(reply).U32(), 0u);
  ASSERT_EQ(Call(2, ascreq::Login, LoginBody("jana", "Heslo-1", "root"), &reply), 0u);
  EXPECT_EQ(TAscReader(reply).U32(), MakeAccountID(1, "KORVI", "jana"));

  // The journal has the refusals and the log-in, with the address the server saw, and no password.
  std::vector<TUsersLogRec> log = Store.ReadLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2].Msg, "přihlášení uživatele jana");
  EXPECT_EQ(log[2].UserId, MakeAccountID(1, "KORVI", "jana"));
  EXPECT_EQ(log[2].IpAddress, "10.0.0.2");
  EXPECT_EQ(log[1].UserId, 0u);
  for (const TUsersLogRec& l : log) EXPECT_EQ(l.Msg.find("Heslo-1"), std::string::npos);
}

TEST_F(Requests, TheClientTableHoldsConnectedClientsOnlyAndForgetsRemovedSessions) {
  Server->AddSession(1, ckTls, "10.0.0.7");
  Server->AddSession(2, ckTls, "10.0.0.2");
  ASSERT_EQ(Call(1, ascreq::Handshake, HandshakeBody()), 0u);
  // The table is for holders of its right.
  Store.WriteRights(MakeAccountID(1, "KORVI", "jana"), std::string(AppRightShowClients) + "=True\r\n");
  std::vector<std::uint8_t> reply;
  ASSERT_EQ(Call(1, ascreq::Login, LoginBody("jana", "Heslo-1", "root"), &reply), 0u);
  ASSERT_NE(TAscReader(reply).U32(), 0u);
  ASSERT_EQ(Call(1, ascreq::UpdateClients, {}, &reply), 0u);
  TAscReader r(reply);
  ASSERT_EQ(r.U32(), 1u);
  TClientData c = r.ClientData();
  EXPECT_EQ(c.BindingIp, "10.0.0.7");  // the address the server saw, not the one claimed
  EXPECT_EQ(c.DeviceName, "PC1");
  EXPECT_TRUE(r.AtEnd());
  Server->RemoveSession(1);
  EXPECT_EQ(Server->ClientCount(), 0u);
  EXPECT_EQ(Call(1, ascreq::UpdateClients, {}), DBIERR_INVALIDHNDL);
}

namespace {

// A valid body of each request that reads something (the reply does not matter here).
struct TReadingRequest {
  std::uint32_t Msg;
  std::vector<std::uint8_t> Body;
};
std::vector<TReadingRequest> ReadingRequests() {
  auto ansi = [](std::initializer_list<std::string> aTexts, std::initializer_list<std::uint8_t> aTail = {}) {
    TAscWriter w;
    for (const std::string& t : aTexts) w.Ansi(t);
    for (std::uint8_t b : aTail) w.U8(b);
    return w.Data;
  };
  TAscWriter post;
  post.U32(0);
  post.U8(mtUpdateCfg);
  post.Ansi("");
  return {{ascreq::AppRecord, {}},
          {ascreq::Poll, {}},
          {ascreq::PostMessage, post.Data},
          {ascreq::ServerTime, {}},
          {ascreq::TableTime, ansi({"Data", "Stromy"})},
          {ascreq::TableSize, ansi({"Data", "Stromy"})},
          {ascreq::UpdateClients, {}},
          {ascreq::GetKeyValue, ansi({"KORVI\\AutoGainRights"})},
          {ascreq::SetKeyValue, ansi({"Mapa\\Posledni", "Brno"})},
          {ascreq::AppList, {}},
          {ascreq::AppIdentList, {}},
          {ascreq::AppNameOf, ansi({"KORVI"})},
          {ascreq::AppTitleOf, ansi({"KORVI"})},
          {ascreq::AppIdentOfDatabase, ansi({"GRF"})},
          {ascreq::AppDbProxy, ansi({"KORVI"}, {5})},
          {ascreq::PluginExists, ansi({AppPluginLoginsId})},
          {ascreq::PluginInfo, ansi({AppPluginLoginsId})},
          {ascreq::PluginList, {}},
          {ascreq::PluginStatistics, {}},
          {ascreq::UpdateVersion, {}},
          {ascreq::SyncInfo, ansi({"GRF"})},
          {ascreq::UsersInfoList, {}},
          {ascreq::UserRightsSets, {}}};
}

}  // namespace

TEST_F(Requests, BeforeALogInTheSessionLearnsNothing) {
  Server->AddSession(1, ckTls, "10.0.0.1");
  ASSERT_EQ(Call(1, ascreq::Handshake, HandshakeBody()), 0u);
  Store.PutKeyValue("KORVI\\AUTOGAINRIGHTS", "Ano");
  for (const TReadingRequest& q : ReadingRequests()) {
    std::vector<std::uint8_t> reply;
    EXPECT_EQ(Call(1, q.Msg, q.Body, &reply), 10498u) << q.Msg;
    EXPECT_TRUE(reply.empty()) << q.Msg;
  }
  EXPECT_EQ(Store.KeyValues().count("MAPA\\POSLEDNI"), 0u);
  // The log-out and the disconnect read nothing and end what there is.
  EXPECT_EQ(Call(1, ascreq::Logout, {}), 0u);
  // After a failed log-in the session still learns nothing; after a log-in it does.
  std::vector<std::uint8_t> reply;
  ASSERT_EQ(Call(1, ascreq::Login, LoginBody("jana", "spatne", "root"), &reply), 0u);
  EXPECT_EQ(TAscReader(reply).U32(), 0u);
  EXPECT_EQ(Call(1, ascreq::AppRecord, {}), 10498u);
  ASSERT_EQ(Call(1, ascreq::Login, LoginBody("jana", "Heslo-1", "root"), &reply), 0u);
  EXPECT_NE(TAscReader(reply).U32(), 0u);
  EXPECT_EQ(Call(1, ascreq::AppRecord, {}, &reply), 0u);
  EXPECT_FALSE(reply.empty());
  EXPECT_EQ(Call(1, ascreq::GetKeyValue, ReadingRequests()[7].Body, &reply), 0u);
  EXPECT_EQ(TAscReader(reply).Ansi(), "Ano");
  // Logged out, the session is back where it was before the log-in.
  EXPECT_EQ(Call(1, ascreq::Logout, {}), 0u);
  EXPECT_EQ(Call(1, ascreq::ServerTime, {}), 10498u);
  EXPECT_EQ(Call(1, ascreq::Disconnect, {}), 0u);
}

// Every number of the application's range goes through the one check of what its request needs,
// whatever it carries: before the handshake only the handshake (and a disconnect, which has
// nothing to end) passes, before a log-in only the log-in and the ends, and a number the server
// does not serve is unknown at every stage.
TEST_F(Requests, EveryRequestNumberMeetsTheOneCheckBeforeItsBodyIsRead) {
  using namespace ascreq;
  const std::set<std::uint32_t> beforeLogIn = {Handshake, Login, Logout, Disconnect};
  const std::set<std::uint32_t> known = {Disconnect, Logout, AppRecord, Login, Handshake, Poll, PostMessage,
                                         ServerTime, TableTime, TableSize, UpdateClients, PluginInfo, PluginExists,
                                         PluginList, PluginStatistics, PluginMessageXml, PluginMessageStream,
                                         GetKeyValue, SetKeyValue, SyncDownloadTableHead, SyncDownloadTableRecs,
                                         SyncSendMsg, SyncDbHistory, SyncUserInfoUpdate, UpdateVersion, AppIdentList,
                                         AppNameOf, AppDbProxy, AppList, AppTitleOf, AppIdentOfDatabase,
                                         SyncDownloadDocPart, SyncArchiveUpdate, SyncUniqueNumber, SyncInfo,
                                         UsersInfoList, UsersInfoWrite, UsersInfoDelete, UsersInfoUpload,
                                         UserRightsSets};
  Server->AddSession(1, ckTls, "10.0.0.1");
  Server->AddSession(2, ckTls, "10.0.0.2");
  ASSERT_EQ(Call(2, Handshake, HandshakeBody()), 0u);
  const std::vector<std::uint8_t> junk = {1, 2, 3};
  for (std::uint32_t msg = 4096; msg < 4352; ++msg) {
    if (!IsAppRequest(msg) || msg == Handshake || msg == Disconnect || msg == Logout || msg == Login) continue;
    const TnxErrorCode unconnected = Call(1, msg, junk), connected = Call(2, msg, junk);
    if (!known.count(msg)) {
      EXPECT_EQ(unconnected, DBIERR_NX_MSGUNKNOWN) << msg;
      EXPECT_EQ(connected, DBIERR_NX_MSGUNKNOWN) << msg;
      continue;
    }
    EXPECT_EQ(unconnected, DBIERR_NX_NOTAPPLICABLE) << msg;
    EXPECT_EQ(connected, beforeLogIn.count(msg) ? 0u : 10498u) << msg;
  }
}

// An ordinary user is refused every request of the administration and of the connected clients
// (with none of them changing anything); an administrator, a member of "Správci", gets them all.
TEST_F(Requests, EachRequestOfTheAdministrationAsksForItsRight) {
  // "Správci" with an empty set (the defaults of its rights), and its member; jana is in no group.
  const std::uint32_t admins = MakeAccountID(1, "KORVI", SystemGroupNames[2]);
  Store.InsertGroup({admins, SystemGroupNames[2], ""});
  Store.WriteRights(admins, "");
  const std::uint32_t spravce = MakeAccountID(1, "KORVI", "spravce");
  TUserAccount admin;
  admin.UserID = spravce;
  admin.LoginName = "spravce";
  admin.Administrator = true;
  admin.HPassword = PasswordDigest(spravce, "Heslo-2");
  Store.InsertUser(admin);
  Store.WriteRights(spravce, "");
  Store.AddMembership(spravce, admins);
  Store.WriteRights(MakeAccountID(1, "KORVI", "jana"), "");
  Server->AddSession(1, ckTls, "10.0.0.1");
  Server->AddSession(2, ckTls, "10.0.0.2");
  std::vector<std::uint8_t> reply;
  for (auto [session, name, password] : {std::tuple{1u, "jana", "Heslo-1"}, std::tuple{2u, "spravce", "Heslo-2"}}) {
    ASSERT_EQ(Call(session, ascreq::Handshake, HandshakeBody()), 0u);
    ASSERT_EQ(Call(session, ascreq::Login, LoginBody(name, password, "root"), &reply), 0u);
    ASSERT_NE(TAscReader(reply).U32(), 0u) << name;
  }
  TAscWriter halt, text, autoGain, info;
  halt.U32(0);
  halt.U8(mtHalt);
  halt.Ansi("");
  text.U32(0);
  text.U8(mtDialog);
  text.Ansi("ahoj");
  autoGain.Ansi("KORVI\\AutoGainRights");
  autoGain.Ansi("Ano");
  TUsersInfoRec rec;
  rec.Kind = 5;
  rec.ID = 7;
  rec.Name = "Firma";
  info.UsersInfo(rec);
  TAscWriter del;
  del.U64(5);
  del.U64(7);
  TAscWriter plugin;
  plugin.Ansi(AppPluginLoginsId);
  const TReadingRequest administration[] = {
      {ascreq::PostMessage, halt.Data},       {ascreq::PostMessage, text.Data},
      {ascreq::UpdateClients, {}},            {ascreq::SetKeyValue, autoGain.Data},
      {ascreq::PluginList, {}},               {ascreq::PluginInfo, plugin.Data},
      {ascreq::PluginStatistics, {}},         {ascreq::UsersInfoWrite, info.Data},
      {ascreq::UsersInfoList, {}},            {ascreq::UsersInfoDelete, del.Data},
      {ascreq::UsersInfoUpload, {}},
  };
  for (const TReadingRequest& q : administration) {
    EXPECT_EQ(Call(1, q.Msg, q.Body, &reply), 10498u) << q.Msg;
    EXPECT_TRUE(reply.empty()) << q.Msg;
  }
  EXPECT_EQ(Store.KeyValues().count("KORVI\\AUTOGAINRIGHTS"), 0u);
  // The store in memory keeps no users-info table: the administrator hears that, not a refusal.
  for (const TReadingRequest& q : administration) {
    const bool info = q.Msg >= ascreq::UsersInfoList && q.Msg <= ascreq::UsersInfoUpload;
    EXPECT_EQ(Call(2, q.Msg, q.Body), info ? DBIERR_NX_NOTAPPLICABLE : 0u) << q.Msg;
  }
  EXPECT_EQ(Store.KeyValues()["KORVI\\AUTOGAINRIGHTS"], "Ano");
  // Whatever a user may not do, the user's own sets are the user's to read.
  EXPECT_EQ(Call(1, ascreq::UserRightsSets, {}, &reply), 0u);
  TAscReader sets(reply);
  EXPECT_FALSE(sets.Bool());  // no administrator
  EXPECT_TRUE(sets.Bool());   // AutoGainRights as the administrator just stored it
  EXPECT_TRUE(sets.Bool());   // an own set
  EXPECT_EQ(sets.Utf16(), "");
  EXPECT_EQ(sets.U32(), 0u);  // no group
  EXPECT_TRUE(sets.AtEnd());
}
