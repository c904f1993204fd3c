// The server's request decoders on their own: every request refuses a body that is shorter or
// longer than its form, nothing but the handshake passes before the handshake, and a log-in on a
// channel that is not protected is refused whatever the password.

#include "appserver/accounts/R_Password.h"
#include "appserver/server/tests/AppServerKit.h"
#include "engine/base/nxllErrors.h"
#include "engine/remote/transport/nxtrMessage.h"
#include "engine/server/nxsrServerObjects.h"

using namespace korvi;
using namespace korvi::apptest;

namespace {

std::vector<std::uint8_t> RequestsHandshake(const std::string& aApp = "KORVI", std::uint16_t aVersion = AppClientVersion) {
  TAscWriter w;
  w.Version(TVersion(aVersion));
  w.U8(apMap);
  w.Version(TVersion(0x0100));
  w.Utf16("");
  w.Utf16(aApp);
  w.Utf16("MW-0000000001");
  w.Utf16("10.0.0.1");
  w.Utf16("PC1");
  w.Utf16("verze");
  w.DateTime(46000);
  w.Utf16("Linux");
  w.Utf16("PC");
  return w.Data;
}

std::vector<std::uint8_t> RequestsLogin(const std::string& aUser, const std::string& aPassword) {
  TAscWriter w;
  w.Utf16("root");  // what the client claims for its process: never believed
  w.Utf16(aUser);
  w.Utf16(aPassword);
  w.Utf16("");
  w.Bool(false);
  return w.Data;
}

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
  EXPECT_NE(Call(1, ascreq::Login, RequestsLogin("jana", "Heslo-1")), 0u);
  EXPECT_NE(Call(1, ascreq::Poll, {}), 0u);
  EXPECT_NE(Call(1, ascreq::UpdateClients, {}), 0u);
  EXPECT_EQ(Call(2, ascreq::Handshake, RequestsHandshake()), DBIERR_INVALIDHNDL);  // no such session
  std::vector<std::uint8_t> reply;
  ASSERT_EQ(Call(1, ascreq::Handshake, RequestsHandshake(), &reply), 0u);
  TAscReader r(reply);
  EXPECT_NE(r.U32(), 0u);
  // A second handshake on the same session is refused with a reason (client identifier 0).
  ASSERT_EQ(Call(1, ascreq::Handshake, RequestsHandshake(), &reply), 0u);
  TAscReader again(reply);
  EXPECT_EQ(again.U32(), 0u);
  EXPECT_FALSE(again.Ansi().empty());
  // Another major version, or an application the server does not serve.
  Server->AddSession(3, ckTls, "");
  ASSERT_EQ(Call(3, ascreq::Handshake, RequestsHandshake("KORVI", 3 * 256 + 9), &reply), 0u);
  EXPECT_EQ(TAscReader(reply).U32(), 0u);
  ASSERT_EQ(Call(3, ascreq::Handshake, RequestsHandshake("JINA"), &reply), 0u);
  EXPECT_EQ(TAscReader(reply).U32(), 0u);
}

TEST_F(Requests, BodiesShorterOrLongerThanTheirFormAreRefused) {
  Server->AddSession(1, ckLocalSocket, "uid:0");
  std::vector<std::uint8_t> hs = RequestsHandshake();
  for (std::size_t cut : {std::size_t(0), std::size_t(1), hs.size() / 2, hs.size() - 1}) {
    std::vector<std::uint8_t> part(hs.begin(), hs.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(Call(1, ascreq::Handshake, part), DBIERR_INVALIDPARAM) << cut;
  }
  std::vector<std::uint8_t> longer = hs;
  longer.push_back(0);
  EXPECT_EQ(Call(1, ascreq::Handshake, longer), DBIERR_INVALIDPARAM);
  ASSERT_EQ(Call(1, ascreq::Handshake, hs), 0u);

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
  };
  for (const Case& c : cases) EXPECT_EQ(Call(1, c.Msg, c.Body), DBIERR_INVALIDPARAM) << c.Msg;
  EXPECT_EQ(Call(1, 4300, {}), DBIERR_NX_MSGUNKNOWN);
}

TEST_F(Requests, ALogInOnAnUnprotectedChannelIsRefusedWhateverItCarries) {
  Server->AddSession(1, ckUnprotected, "");
  ASSERT_EQ(Call(1, ascreq::Handshake, RequestsHandshake()), 0u);
  std::vector<std::uint8_t> reply;
  ASSERT_EQ(Call(1, ascreq::Login, RequestsLogin("jana", "Heslo-1"), &reply), 0u);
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
  ASSERT_EQ(Call(2, ascreq::Handshake, RequestsHandshake()), 0u);
  ASSERT_EQ(Call(2, ascreq::Login, RequestsLogin("root", ""), &reply), 0u);
  EXPECT_EQ(TAscReader(reply).U32(), 0u);
  ASSERT_EQ(Call(2, ascreq::Login, RequestsLogin("jana", "Heslo-1"), &reply), 0u);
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
  Server->AddSession(1, ckTls, "10.0.0.1");
  Server->AddSession(2, ckTls, "10.0.0.2");
  ASSERT_EQ(Call(1, ascreq::Handshake, RequestsHandshake()), 0u);
  std::vector<std::uint8_t> reply;
  ASSERT_EQ(Call(1, ascreq::UpdateClients, {}, &reply), 0u);
  TAscReader r(reply);
  ASSERT_EQ(r.U32(), 1u);
  TClientData c = r.ClientData();
  EXPECT_EQ(c.BindingIp, "10.0.0.1");  // the address the server saw, not the one claimed
  EXPECT_EQ(c.DeviceName, "PC1");
  EXPECT_TRUE(r.AtEnd());
  Server->RemoveSession(1);
  EXPECT_EQ(Server->ClientCount(), 0u);
  EXPECT_EQ(Call(1, ascreq::UpdateClients, {}), DBIERR_INVALIDHNDL);
}
