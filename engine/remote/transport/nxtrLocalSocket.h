#pragma once
// The local transport: Unix-domain sockets of the SEQPACKET kind, for clients on the server's own
// machine. A message travels in packets of at most 65 504 bytes (bhParts says how many); the
// socket file lives in a folder only its owner may enter and has mode 0600, and the server takes
// only peers of its own user (the peer's uid is its remote address). Servers are found by a
// datagram on the loopback interface, which they answer only from and to the loopback.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/remote/transport/nxtrTransport.h"

namespace korvi {

constexpr std::size_t nxLocalPartSize = 65504;

class TnxLocalClientTransport : public TnxPooledClientTransport {
public:
  explicit TnxLocalClientTransport(std::string aSocketPath) : lcPath(std::move(aSocketPath)) {}
  ~TnxLocalClientTransport() override { Stop(); }
  std::unique_ptr<TnxChannel> Connect(std::uint32_t aTimeoutMs) override;

private:
  std::string lcPath;
};

class TnxLocalServerTransport : public TnxPooledServerTransport {
public:
  TnxLocalServerTransport();
  ~TnxLocalServerTransport() override { Close(); }

  // The socket file; its folder is made with mode 0700 when missing.
  std::string SocketPath;
  std::string ServerName = "korvi";
  // Whether the server answers discovery, and on which loopback UDP port (0: a free one).
  bool AnswerDiscovery = false;
  std::uint16_t DiscoveryPort = 16000;

  void Open();
  void Close();
  std::uint16_t BoundDiscoveryPort() const { return lsDiscoveryBound; }

private:
  void AcceptLoop();
  void DiscoveryLoop();
  int lsFd = -1;
  int lsUdp = -1;
  std::uint16_t lsDiscoveryBound = 0;
  std::atomic<bool> lsStop{false};
  std::thread lsAccept, lsDiscovery;
};

struct TnxLocalServerInfo {
  std::string Name;
  std::string SocketPath;
  std::uint32_t Version = 0;
};
// Asks on the loopback interface for local servers answering on aPort; sorted by name, no
// duplicates.
std::vector<TnxLocalServerInfo> nxFindLocalServers(std::uint16_t aPort, std::uint32_t aTimeoutMs);
// Reads one answer datagram (at most 420 bytes are looked at): false for anything else.
bool nxParseLocalServerAnswer(const std::uint8_t* aData, std::size_t aLen, TnxLocalServerInfo& aInfo);
// A channel over a connected SEQPACKET socket (taken over).
std::unique_ptr<TnxChannel> nxLocalChannel(int aFd, const std::string& aRemote);

}  // namespace korvi
