// A client's callback connection fed by a server that sends anything: requests and posts to any
// session (the client's own, one the server opened here, the remoting's session 0, forged ones),
// logins of the server on the client (20) with any block, closes (22), heartbeats and whatever
// else, in any order. The client answers requests only, serves only its own sessions and, when
// the connection ends, has ended every session the server opened on it.
//
// Input: one byte of choices (bit 0: the server first logs in to the client properly, so that
// the session handle 0x00010001 is there to be named on the client's side too), then the bytes
// the server sends on the callback connection after the client's start, its login (session
// handle 0x00010001 on the server) and the callback registration.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/mappers/nxllCipher.h"
#include "engine/remote/transport/nxtrTransport.h"

using namespace korvi;

namespace {

class TCbServerSide : public TnxChannel {
public:
  explicit TCbServerSide(std::vector<std::uint8_t> aBytes) : b(std::move(aBytes)) {}
  bool ReadExact(void* aBuffer, std::size_t aLen, std::uint32_t) override {
    std::lock_guard<std::mutex> g(lock);
    if (aLen > b.size() - pos) return false;
    std::memcpy(aBuffer, b.data() + pos, aLen);
    pos += aLen;
    return true;
  }
  bool WriteAll(const void*, std::size_t) override { return true; }
  void ForceDisconnect() override {
    std::lock_guard<std::mutex> g(lock);
    pos = b.size();
  }
  std::string RemoteAddress() override { return "fuzz"; }

private:
  std::mutex lock;
  std::vector<std::uint8_t> b;
  std::size_t pos = 0;
};

class TCbClient : public TnxPooledClientTransport {
public:
  explicit TCbClient(std::vector<std::uint8_t> aBytes) : cBytes(std::move(aBytes)) {}
  ~TCbClient() override { Stop(); }
  // One connection only: the handshake, the login and the registration are answered on it, and
  // then it carries the server's messages. A second one is refused.
  std::unique_ptr<TnxChannel> Connect(std::uint32_t) override {
    if (cConnected.exchange(true)) throw EnxTransportException(DBIERR_NX_CANNOTCONNECT);
    return std::make_unique<TCbServerSide>(std::move(cBytes));
  }

private:
  std::vector<std::uint8_t> cBytes;
  std::atomic<bool> cConnected{false};
};

class TCbClientHandler : public TnxBaseCommandHandler {
public:
  std::atomic<int> Sessions{0};
  TnxErrorCode bchAddSession(const TnxLoginInfo& aLogin, std::uint32_t& aID, std::uint32_t& aVersion) override {
    if (aLogin.UserName != "fuzz" || aLogin.Password != "fuzz") return DBIERR_NX_BADLOGIN;
    aID = static_cast<std::uint32_t>(++Sessions) + 100;
    aVersion = 1;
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

std::vector<std::uint8_t> CbMessage(std::uint8_t aType, std::uint32_t aTransportID, std::uint32_t aSessionID,
                                  std::uint32_t aMsgID, const std::vector<std::uint8_t>& aBody) {
  TnxBaseHeader h;
  h.bhMsgType = aType;
  h.bhTransportID = aTransportID;
  h.bhSessionID = aSessionID;
  h.bhMsgID = aMsgID;
  return nxBuildMessage(h, aBody.data(), aBody.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  if (aSize < 1) return 0;
  static TCbClientHandler handler;
  // A proper login of the server on the client.
  static const std::vector<std::uint8_t> serverLogin = [] {
    TnxBlowFishRC4 cipher(nxDefaultLoginKey());
    TnxLoginInfo info;
    info.UserName = info.Password = "fuzz";
    info.Timeout = 1000;
    info.ClientVersion = 1;
    std::vector<std::uint8_t> block(nxLoginBlockSize);
    nxEncodeLoginBlock(cipher, info, block.data());
    return CbMessage(nxmtOpenSession, 0xFFFFFFFF, 0, 1, block);
  }();
  // The server's side of the start: the transport's handle and marker, the login's session
  // handle and version, the registration's answer.
  static const std::vector<std::uint8_t> start = [] {
    std::vector<std::uint8_t> out = CbMessage(nxmtTransportReply, 0x00010001, 0, 0, {1, 2, 3, 4});
    std::vector<std::uint8_t> login = CbMessage(nxmtSessionReply, 0x00010001, 0x00010001, 1,
                                              {0x01, 0x00, 0x01, 0x00, 0xD7, 0xAF, 0, 0});
    std::vector<std::uint8_t> registered = CbMessage(nxmtCallbackReply, 0x00010001, 0, 0, {});
    out.insert(out.end(), login.begin(), login.end());
    out.insert(out.end(), registered.begin(), registered.end());
    return out;
  }();
  std::vector<std::uint8_t> bytes = start;
  if (aData[0] & 1) bytes.insert(bytes.end(), serverLogin.begin(), serverLogin.end());
  bytes.insert(bytes.end(), aData + 1, aData + aSize);

  TCbClient client(std::move(bytes));
  client.HeartbeatInterval = 0;
  client.Limits.MaxMessageSize = 1u << 20;
  client.CommandHandler = &handler;
  client.Start();
  std::uint32_t version = 0, session = 0;
  if (client.EstablishConnection("fuzz", "fuzz", 1000, 1, version, session) != 0 || session != 0x00010001) {
    std::fprintf(stderr, "fuzz_remote_callbacks: the scripted login failed\n");
    std::abort();
  }
  if (client.EnableCallbacks([](std::uint32_t aMsg) { return aMsg % 2 == 0; }) != 0) {
    std::fprintf(stderr, "fuzz_remote_callbacks: the scripted registration failed\n");
    std::abort();
  }
  // The callback thread ends with the bytes; Stop waits for it.
  for (int i = 0; i < 20000 && !client.CallbacksEnded(); ++i) std::this_thread::sleep_for(std::chrono::microseconds(50));
  if (!client.CallbacksEnded()) {
    std::fprintf(stderr, "fuzz_remote_callbacks: the callback connection outlived its bytes\n");
    std::abort();
  }
  client.Stop();
  if (handler.Sessions.load() != 0) {
    std::fprintf(stderr, "fuzz_remote_callbacks: a session the server opened stayed behind\n");
    std::abort();
  }
  return 0;
}
