// What a local peer sends: discovery answers as the client reads them, and messages cut into
// SEQPACKET packets of any sizes (a packet too large for the reader, a message split anywhere, an
// empty packet) as the local channel and the message reader take them.
//
// Input: two bytes giving the length of a discovery answer, the answer, then packets, each two
// bytes of length and its bytes.

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/remote/transport/nxtrLocalSocket.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  if (aSize < 2) return 0;
  std::size_t answer = std::min<std::size_t>(aData[0] | (aData[1] << 8), aSize - 2);
  TnxLocalServerInfo info;
  if (nxParseLocalServerAnswer(aData + 2, answer, info) && (info.Name.size() > 420 || info.SocketPath.size() > 420)) {
    std::fprintf(stderr, "fuzz_remote_local: an answer longer than its datagram\n");
    std::abort();
  }
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  int sz = 1 << 20;
  setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &sz, sizeof sz);
  setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &sz, sizeof sz);
  std::size_t pos = 2 + answer;
  std::size_t sent = 0;
  while (pos + 2 <= aSize && sent < 64) {
    std::size_t len = std::min<std::size_t>(aData[pos] | (aData[pos + 1] << 8), aSize - pos - 2);
    pos += 2;
    if (::send(fds[0], aData + pos, len, MSG_NOSIGNAL | MSG_DONTWAIT) < 0) break;
    pos += len;
    ++sent;
  }
  ::shutdown(fds[0], SHUT_WR);
  std::unique_ptr<TnxChannel> ch = nxLocalChannel(fds[1], "fuzz");
  TnxFrameLimits limits;
  limits.MaxMessageSize = 1u << 20;
  for (int i = 0; i < 64; ++i) {
    TnxReceivedMessage m;
    TnxErrorCode r = nxReadMessage(*ch, limits, (aData[0] & 1) != 0, 1000, m);
    if (r == DBIERR_NX_LOSTCONNECTION || r == DBIERR_NX_VERSION) break;
    if (r == 0 && m.Body.size() > limits.MaxMessageSize) {
      std::fprintf(stderr, "fuzz_remote_local: body over the limit\n");
      std::abort();
    }
  }
  ch.reset();
  ::close(fds[0]);
  return 0;
}
