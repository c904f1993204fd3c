// Everything a peer sends before the catalogue sees it: a stream of messages (header, error-text
// block, compressed body), the login block, and batches as the client's queue expands them.
// Whatever the bytes, the reader refuses or parses without reading past them or allocating more
// than the limits allow, and a parsed message written again parses to the same content.
//
// Input: the first byte holds the flags (bit 0: the transport has a login), then the messages.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/mappers/nxllCipher.h"
#include "engine/remote/transport/nxtrMessage.h"
#include "engine/remote/transport/nxtrTransport.h"

using namespace korvi;

namespace {

[[noreturn]] void Fail(const char* aWhat) {
  std::fprintf(stderr, "fuzz_remote_frames: %s\n", aWhat);
  std::abort();
}

// A channel over the fuzzer's bytes.
class TBytesChannel : public TnxChannel {
public:
  TBytesChannel(const std::uint8_t* aData, std::size_t aLen) : p(aData), n(aLen) {}
  bool ReadExact(void* aBuffer, std::size_t aLen, std::uint32_t) override {
    if (aLen > n - pos) return false;
    std::memcpy(aBuffer, p + pos, aLen);
    pos += aLen;
    return true;
  }
  bool WriteAll(const void*, std::size_t) override { return true; }
  void ForceDisconnect() override {}
  std::string RemoteAddress() override { return "fuzz"; }

private:
  const std::uint8_t* p;
  std::size_t n;
  std::size_t pos = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  if (aSize < 1) return 0;
  bool loggedIn = (aData[0] & 1) != 0;
  TnxFrameLimits limits;
  limits.MaxMessageSize = 1u << 20;
  TBytesChannel ch(aData + 1, aSize - 1);
  static TnxBlowFishRC4 cipher(nxDefaultLoginKey());
  for (int i = 0; i < 64; ++i) {
    TnxReceivedMessage m;
    TnxErrorCode r = nxReadMessage(ch, limits, loggedIn, 0, m);
    if (r == DBIERR_NX_LOSTCONNECTION || r == DBIERR_NX_VERSION) break;
    if (r != 0) continue;  // malformed block or body: answered, the stream goes on
    if (m.Body.size() > limits.Limit(loggedIn)) Fail("body over the limit");
    // Written again, it reads back the same.
    std::string text = m.ErrorText;
    std::vector<std::uint8_t> again =
        nxBuildMessage(m.Header, m.Body.data(), m.Body.size(), m.Header.bhCompressType ? nxCompressZlib : 0, 512,
                       m.HasErrorText ? &text : nullptr, m.Header.bhVersion);
    TBytesChannel back(again.data(), again.size());
    TnxReceivedMessage m2;
    if (nxReadMessage(back, TnxFrameLimits{}, true, 0, m2) != 0) Fail("a written message does not read back");
    if (m2.Body != m.Body) Fail("body changed on the way back");
    if (m.Body.size() == nxLoginBlockSize) {
      TnxLoginInfo info;
      if (nxDecodeLoginBlock(cipher, m.Body.data(), info) == 0 && (info.UserName.size() > 255 || info.Password.size() > 255))
        Fail("login names longer than their short strings");
    }
    // The body as a batch of replies.
    TnxDataMessageQueue q;
    q.Push(nullptr, nxBatchMsgID, 1, 0, m.Body.data(), m.Body.size());
    std::size_t total = 0;
    while (auto msg = q.Pop()) {
      total += msg->dmData.size() + 12;
      if (total > m.Body.size() + 12) Fail("batch expanded past its bytes");
    }
  }
  return 0;
}
