// A shared-memory connection block as a peer of the same user may leave it: ring positions and
// bytes of any value. The server's side of the channel reads messages from it without reading or
// writing outside the block, and the message reader keeps its limits.
//
// Input: four bytes of head, four of tail, then the ring's bytes.

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/remote/transport/nxtrSharedMemory.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  if (aSize < 8) return 0;
  void* block = ::mmap(nullptr, nxSharedMemoryBlockSize(), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return 0;
  nxSharedMemoryInitBlock(block);
  std::uint32_t head, tail;
  std::memcpy(&head, aData, 4);
  std::memcpy(&tail, aData + 4, 4);
  // Positions a peer could write; a reader must cope with any of them.
  nxSharedMemoryPutToServer(block, head, tail, aData + 8, aSize - 8);
  std::unique_ptr<TnxChannel> ch = nxSharedMemoryChannel(block, true);
  TnxFrameLimits limits;
  limits.MaxMessageSize = 1u << 20;
  for (int i = 0; i < 16; ++i) {
    TnxReceivedMessage m;
    // A short time-out: a ring that never fills up ends the read.
    TnxErrorCode r = nxReadMessage(*ch, limits, true, 1, m);
    if (r == DBIERR_NX_LOSTCONNECTION || r == DBIERR_NX_VERSION) break;
    if (r == 0 && m.Body.size() > limits.MaxMessageSize) {
      std::fprintf(stderr, "fuzz_remote_shm: body over the limit\n");
      std::abort();
    }
  }
  return 0;
}
