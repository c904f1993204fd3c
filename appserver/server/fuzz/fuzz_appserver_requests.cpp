// The application server's request decoders: any request numbers with any bodies on sessions of
// every channel, in any order. Every request is answered with a code; a successful poll reply
// decodes whole; the client table lists exactly the sessions that made a handshake.
//
// Input: requests, each: a byte choosing the session (0-3) and whether it is removed instead, a
// byte choosing the request number, two bytes of body length and the body.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "appserver/accounts/R_Password.h"
#include "appserver/server/S_AppServer.h"

using namespace korvi;

namespace {

[[noreturn]] void FuzzRequestsFail(const char* aWhat) {
  std::fprintf(stderr, "fuzz_appserver_requests: %s\n", aWhat);
  std::abort();
}

const std::uint32_t kFuzzRequestsNumbers[] = {
    ascreq::Disconnect, ascreq::Logout, ascreq::AppRecord, ascreq::Login, ascreq::Handshake, ascreq::Poll,
    ascreq::PostMessage, ascreq::ServerTime, ascreq::TableTime, ascreq::TableSize, ascreq::UpdateClients,
    ascreq::PluginInfo, ascreq::PluginExists, ascreq::PluginList, ascreq::PluginStatistics,
    ascreq::PluginMessageXml, ascreq::PluginMessageStream, ascreq::GetKeyValue, ascreq::SetKeyValue,
    ascreq::SyncDownloadTableHead, ascreq::SyncInfo, ascreq::UpdateVersion, ascreq::AppIdentList,
    ascreq::AppNameOf, ascreq::AppDbProxy, ascreq::AppList, ascreq::AppTitleOf, ascreq::AppIdentOfDatabase, 4099, ascreq::UsersInfoList, ascreq::UsersInfoWrite,
    ascreq::UsersInfoDelete, ascreq::UsersInfoUpload, ascreq::UserRightsSets};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  TMemoryAccountStore store;
  TUserAccount u;
  u.LoginName = "jana";
  u.UserID = MakeAccountID(1, "KORVI", "jana");
  // An account without a password: a log-in can succeed without the cost of a hash.
  u.HPassword = PasswordDigest(u.UserID, "");
  store.InsertUser(u);
  // The clients' table needs its right: with it the table's checks below are reached.
  store.WriteRights(u.UserID, std::string(AppRightShowClients) + "=True\r\n");
  TAppServerSettings settings;
  TAppServer server(settings, store);
  const TAscChannelKind kinds[4] = {ckInProcess, ckLocalSocket, ckTls, ckUnprotected};
  bool live[4];
  for (int i = 0; i < 4; ++i) {
    server.AddSession(static_cast<std::uint32_t>(i + 1), kinds[i], i == 1 ? "uid:0" : "10.0.0.1");
    live[i] = true;
  }
  std::size_t pos = 0;
  while (pos + 4 <= aSize) {
    std::uint8_t who = aData[pos];
    std::uint32_t msg = kFuzzRequestsNumbers[aData[pos + 1] % (sizeof kFuzzRequestsNumbers / sizeof(std::uint32_t))];
    std::size_t len = aData[pos + 2] | (aData[pos + 3] << 8);
    pos += 4;
    if (len > aSize - pos) len = aSize - pos;
    std::vector<std::uint8_t> body(aData + pos, aData + pos + len);
    pos += len;
    int s = who & 3;
    if (who & 0x80) {
      server.RemoveSession(static_cast<std::uint32_t>(s + 1));
      live[s] = false;
      continue;
    }
    std::vector<std::uint8_t> reply;
    TnxErrorCode r = server.Serve(static_cast<std::uint32_t>(s + 1), msg, body, reply);
    if (!live[s] && r == 0) FuzzRequestsFail("a removed session was served");
    if (r != 0 && !reply.empty()) FuzzRequestsFail("a refused request has a reply");
    if (r == 0 && msg == ascreq::Poll) {
      TAscReader p(reply);
      p.U8();
      p.Ansi();
      p.U32();
      if (p.Short() || !p.AtEnd()) FuzzRequestsFail("a poll reply does not decode whole");
    }
    if (r == 0 && msg == ascreq::UpdateClients) {
      TAscReader p(reply);
      std::uint32_t n = p.U32();
      if (n != server.ClientCount()) FuzzRequestsFail("the client table does not list the clients");
      for (std::uint32_t i = 0; i < n; ++i) p.ClientData();
      if (p.Short() || !p.AtEnd()) FuzzRequestsFail("the client table does not decode whole");
    }
  }
  return 0;
}
