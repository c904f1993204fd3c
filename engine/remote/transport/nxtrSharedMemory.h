#pragma once
// The shared-memory transport, for clients on the server's own machine: every connection is a
// POSIX shared-memory object of its client (mode 0600) with one ring of 64 KiB for each direction
// and a semaphore pair per ring (data there, room there). A client asks for a connection through
// the server's own object, whose request slot a robust mutex guards, so that a client dying while
// it asks never blocks the server. Both objects must belong to the server's user; a peer whose
// process is gone or who closed its side is a lost connection.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "engine/remote/transport/nxtrTransport.h"

namespace korvi {

class TnxSharedMemoryClientTransport : public TnxPooledClientTransport {
public:
  // aServerName names the server's object ("/korvi-" + name).
  explicit TnxSharedMemoryClientTransport(std::string aServerName) : smName(std::move(aServerName)) {}
  ~TnxSharedMemoryClientTransport() override { Stop(); }
  std::unique_ptr<TnxChannel> Connect(std::uint32_t aTimeoutMs) override;

private:
  std::string smName;
};

class TnxSharedMemoryServerTransport : public TnxPooledServerTransport {
public:
  TnxSharedMemoryServerTransport();
  ~TnxSharedMemoryServerTransport() override { Close(); }
  std::string ServerName = "korvi";
  void Open();
  void Close();

private:
  void AcceptLoop();
  struct TServerBlock* smBlock = nullptr;
  std::atomic<bool> smStop{false};
  std::thread smAccept;
};

// The name of a server's shared-memory object.
std::string nxSharedMemoryServerObject(const std::string& aServerName);

// The layout of a connection's object, for tools that look at one: two rings of this size.
std::size_t nxSharedMemoryBlockSize();
// A channel over a connection block mapped at aBlock (the channel unmaps it), as the server or the
// client side; the block's rings and positions are taken as they are.
std::unique_ptr<TnxChannel> nxSharedMemoryChannel(void* aBlock, bool aServerSide);
// Fills a block as a client does before it asks for the connection (both sides this process).
void nxSharedMemoryInitBlock(void* aBlock);
// The block's ring towards the server: its positions and bytes, to put a peer's writing there.
void nxSharedMemoryPutToServer(void* aBlock, std::uint32_t aHead, std::uint32_t aTail, const std::uint8_t* aBytes,
                               std::size_t aLen);

}  // namespace korvi
