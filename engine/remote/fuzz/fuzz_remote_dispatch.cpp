// A listening pooled transport fed by a peer that sends anything: open transport (10), attach (12),
// open and close session (20, 22), register callback (30), heartbeats, requests and posts with any
// handles, versions, flags and bodies, in any order on one connection. The server answers or drops
// the connection, keeps its handle tables consistent and leaves nothing behind when the peer goes.
//
// Input: one byte of choices (bit 0: the peer first opens a transport and logs in properly, so
// that the first transport and session handles, 0x00010001 each, are there to be named), then the
// bytes the peer sends.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <thread>

#include "engine/mappers/nxllCipher.h"
#include "engine/remote/transport/nxtrTransport.h"

using namespace korvi;

namespace {

class TPeer : public TnxChannel {
public:
  TPeer(const std::uint8_t* aData, std::size_t aLen) : p(aData), n(aLen) {}
  bool ReadExact(void* aBuffer, std::size_t aLen, std::uint32_t) override {
    if (aLen > n - pos) return false;
    std::memcpy(aBuffer, p + pos, aLen);
    pos += aLen;
    return true;
  }
  bool WriteAll(const void*, std::size_t aLen) override {
    written += aLen;
    return true;
  }
  void ForceDisconnect() override { pos = n; }
  std::string RemoteAddress() override { return "fuzz"; }
  std::size_t written = 0;

private:
  const std::uint8_t* p;
  std::size_t n;
  std::size_t pos = 0;
};

class THandler : public TnxBaseCommandHandler {
public:
  std::atomic<int> Sessions{0};
  TnxErrorCode bchAddSession(const TnxLoginInfo& aLogin, std::uint32_t& aID, std::uint32_t& aVersion) override {
    if (aLogin.UserName != "fuzz" || aLogin.Password != "fuzz") return DBIERR_NX_BADLOGIN;
    aID = static_cast<std::uint32_t>(++Sessions);
    aVersion = 45015;
    return 0;
  }
  TnxErrorCode bchRemoveSession(std::uint32_t) override {
    --Sessions;
    return 0;
  }
  void bchProcessMessage(const TnxDataMessage& m) override {
    if (m.dmMsg % 3 == 0) throw EnxTransportException(DBIERR_NX_PARAM);
    if (m.dmMsg % 3 == 1) nxTransportReply(m.dmMsg, 0, m.dmData.data(), m.dmData.size());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  if (aSize < 1) return 0;
  static THandler handler;
  static std::vector<std::uint8_t> prefix = [] {
    // A proper start: open a transport, log in as the one user.
    TnxBlowFishRC4 cipher(nxDefaultLoginKey());
    TnxLoginInfo info;
    info.UserName = info.Password = "fuzz";
    info.Timeout = 1000;
    info.ClientVersion = 45015;
    std::uint8_t block[nxLoginBlockSize];
    nxEncodeLoginBlock(cipher, info, block);
    TnxBaseHeader open;
    open.bhMsgType = nxmtOpenTransport;
    std::uint8_t beat[4] = {0, 0, 0, 0};
    std::vector<std::uint8_t> out = nxBuildMessage(open, beat, 4);
    TnxBaseHeader login;
    login.bhMsgType = nxmtOpenSession;
    login.bhMsgID = 1;
    login.bhTransportID = 0x00010001;
    std::vector<std::uint8_t> l = nxBuildMessage(login, block, sizeof block);
    out.insert(out.end(), l.begin(), l.end());
    return out;
  }();
  std::vector<std::uint8_t> bytes;
  if (aData[0] & 1) bytes = prefix;
  bytes.insert(bytes.end(), aData + 1, aData + aSize);

  // A server of its own for every input, so that handles are the same from run to run.
  TnxPooledServerTransport server;
  server.CommandHandler = &handler;
  server.WatchdogInterval = 0;
  server.LostConnectionTimeout = 0;
  server.Limits.MaxMessageSize = 1u << 20;
  server.Start();
  server.ServeConnection(std::make_unique<TPeer>(bytes.data(), bytes.size()));
  // The connection ends when the peer's bytes do, unless the peer made it a callback connection:
  // that one is read only when the server sends on it, and goes at the watchdog's look, which
  // finds its transport without a connection for requests.
  auto settled = [&] {
    std::size_t n = server.ConnectionCount();
    return n == 0 || n == server.CallbackConnectionCount();
  };
  for (int i = 0; i < 20000 && !settled(); ++i) std::this_thread::sleep_for(std::chrono::microseconds(50));
  if (settled() && server.ConnectionCount() != 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server.CheckRemoteTransports();
    for (int i = 0; i < 20000 && server.ConnectionCount() != 0; ++i)
      std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  if (server.ConnectionCount() != 0) {
    std::fprintf(stderr, "fuzz_remote_dispatch: a connection outlived its bytes\n");
    std::abort();
  }
  // A transport without connections goes at once without sessions, and at the watchdog's look
  // with them (its lost-connection time-out is 0 here).
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  server.CheckRemoteTransports();
  if (server.RemoteTransportCount() != 0 || server.RemoteSessionCount() != 0 || handler.Sessions.load() != 0) {
    std::fprintf(stderr, "fuzz_remote_dispatch: something stayed behind\n");
    std::abort();
  }
  server.Stop();
  return 0;
}
