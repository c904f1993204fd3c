#include "engine/remote/transport/nxtrSharedMemory.h"

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "engine/mappers/nxllCipher.h"

namespace korvi {

constexpr std::uint32_t kRingSize = 65536;
constexpr std::uint32_t kMagic = 0x4B4F5356;  // marks a block that is set up

struct TRing {
  std::atomic<std::uint32_t> Head;  // read position (free running)
  std::atomic<std::uint32_t> Tail;  // write position (free running)
  sem_t Data;                       // posted after bytes were added
  sem_t Room;                       // posted after bytes were taken
  std::uint8_t Bytes[kRingSize];
};

struct TConnectionBlock {
  std::uint32_t Magic;
  std::atomic<std::uint32_t> ClientClosed, ServerClosed;
  pid_t ClientPid, ServerPid;
  TRing ToServer, ToClient;
};

struct TServerBlock {
  std::uint32_t Magic;
  pid_t ServerPid;
  pthread_mutex_t Slot;  // robust: a client dying while it holds it does not block the others
  sem_t Request, Accepted;
  char Name[64];          // the connection object a client offers
  std::int32_t Answer;    // 0 taken, else the refusal
};

namespace {

timespec Deadline(std::uint32_t aMs) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  ts.tv_sec += aMs / 1000;
  ts.tv_nsec += static_cast<long>(aMs % 1000) * 1000000L;
  if (ts.tv_nsec >= 1000000000L) {
    ts.tv_sec++;
    ts.tv_nsec -= 1000000000L;
  }
  return ts;
}

bool Alive(pid_t aPid) { return aPid > 0 && (::kill(aPid, 0) == 0 || errno == EPERM); }

// An object of our own user, closed to everyone else.
bool Private(int aFd) {
  struct stat st{};
  return ::fstat(aFd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

class TShmChannel : public TnxChannel {
public:
  TShmChannel(TConnectionBlock* aBlock, bool aServer, std::string aRemote)
      : b(aBlock), server(aServer), remote(std::move(aRemote)) {}
  ~TShmChannel() override {
    Close();
    ::munmap(b, sizeof(TConnectionBlock));
  }
  bool ReadExact(void* aBuffer, std::size_t aLen, std::uint32_t aTimeoutMs) override {
    TRing& r = server ? b->ToServer : b->ToClient;
    auto* out = static_cast<std::uint8_t*>(aBuffer);
    std::uint64_t deadline = aTimeoutMs ? nxNowMs() + aTimeoutMs : 0;
    std::size_t got = 0;
    while (got < aLen) {
      std::uint32_t head = r.Head.load(std::memory_order_relaxed), tail = r.Tail.load(std::memory_order_acquire);
      std::uint32_t avail = tail - head;
      if (avail > 0) {
        std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(avail, aLen - got));
        for (std::uint32_t i = 0; i < n; ++i) out[got + i] = r.Bytes[(head + i) % kRingSize];
        r.Head.store(head + n, std::memory_order_release);
        sem_post(&r.Room);
        got += n;
        continue;
      }
      if (!PeerThere()) return false;
      std::uint64_t now = nxNowMs();
      if (deadline && now >= deadline) return false;
      // Woken by the writer; every tenth of a second at least, to see whether the peer is still there.
      timespec ts = Deadline(static_cast<std::uint32_t>(deadline ? std::min<std::uint64_t>(100, deadline - now) : 100));
      sem_timedwait(&r.Data, &ts);
    }
    return true;
  }
  bool WriteAll(const void* aBuffer, std::size_t aLen) override {
    TRing& r = server ? b->ToClient : b->ToServer;
    const auto* in = static_cast<const std::uint8_t*>(aBuffer);
    std::size_t done = 0;
    std::uint64_t lastProgress = WriteTimeoutMs ? nxNowMs() : 0;
    while (done < aLen) {
      if (!PeerThere()) return false;
      std::uint32_t head = r.Head.load(std::memory_order_acquire), tail = r.Tail.load(std::memory_order_relaxed);
      std::uint32_t room = kRingSize - (tail - head);
      if (room == 0) {
        // A peer that takes nothing for the write time-out is let go (the connection is closed).
        if (WriteTimeoutMs && nxNowMs() - lastProgress >= WriteTimeoutMs) {
          Close();
          return false;
        }
        timespec ts = Deadline(100);
        sem_timedwait(&r.Room, &ts);
        continue;
      }
      if (WriteTimeoutMs) lastProgress = nxNowMs();
      std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(room, aLen - done));
      for (std::uint32_t i = 0; i < n; ++i) r.Bytes[(tail + i) % kRingSize] = in[done + i];
      r.Tail.store(tail + n, std::memory_order_release);
      sem_post(&r.Data);
      done += n;
    }
    return true;
  }
  void ForceDisconnect() override { Close(); }
  std::string RemoteAddress() override { return remote; }

private:
  void Close() {
    (server ? b->ServerClosed : b->ClientClosed).store(1);
    for (TRing* r : {&b->ToServer, &b->ToClient}) {
      sem_post(&r->Data);
      sem_post(&r->Room);
    }
  }
  // The other side has neither closed nor died (nor have we closed ours).
  bool PeerThere() {
    if ((server ? b->ServerClosed : b->ClientClosed).load()) return false;
    if ((server ? b->ClientClosed : b->ServerClosed).load()) return false;
    return Alive(server ? b->ClientPid : b->ServerPid);
  }
  TConnectionBlock* b;
  bool server;
  std::string remote;
};

}  // namespace

std::string nxSharedMemoryServerObject(const std::string& aServerName) { return "/korvi-" + aServerName; }

std::size_t nxSharedMemoryBlockSize() { return sizeof(TConnectionBlock); }

std::unique_ptr<TnxChannel> nxSharedMemoryChannel(void* aBlock, bool aServerSide) {
  return std::make_unique<TShmChannel>(static_cast<TConnectionBlock*>(aBlock), aServerSide, "test");
}

void nxSharedMemoryInitBlock(void* aBlock) {
  auto* cb = static_cast<TConnectionBlock*>(aBlock);
  cb->ClientPid = cb->ServerPid = ::getpid();
  for (TRing* r : {&cb->ToServer, &cb->ToClient}) {
    sem_init(&r->Data, 1, 0);
    sem_init(&r->Room, 1, 0);
  }
  cb->Magic = kMagic;
}

void nxSharedMemoryPutToServer(void* aBlock, std::uint32_t aHead, std::uint32_t aTail, const std::uint8_t* aBytes,
                               std::size_t aLen) {
  TRing& r = static_cast<TConnectionBlock*>(aBlock)->ToServer;
  std::memcpy(r.Bytes, aBytes, std::min<std::size_t>(aLen, kRingSize));
  r.Head.store(aHead);
  r.Tail.store(aTail);
}

std::unique_ptr<TnxChannel> TnxSharedMemoryClientTransport::Connect(std::uint32_t aTimeoutMs) {
  std::uint32_t wait = aTimeoutMs ? aTimeoutMs : 3000;
  int sfd = ::shm_open(nxSharedMemoryServerObject(smName).c_str(), O_RDWR | O_CLOEXEC, 0);
  if (sfd < 0) throw EnxTransportException(DBIERR_NX_CANNOTCONNECT);
  if (!Private(sfd)) {
    ::close(sfd);
    throw EnxTransportException(DBIERR_NX_CANNOTCONNECT);
  }
  auto* sb = static_cast<TServerBlock*>(::mmap(nullptr, sizeof(TServerBlock), PROT_READ | PROT_WRITE, MAP_SHARED, sfd, 0));
  ::close(sfd);
  if (sb == MAP_FAILED) throw EnxTransportException(DBIERR_NX_CANNOTCONNECT);
  struct TUnmap {
    TServerBlock* p;
    ~TUnmap() { ::munmap(p, sizeof(TServerBlock)); }
  } unmapServer{sb};
  if (sb->Magic != kMagic || !Alive(sb->ServerPid)) throw EnxTransportException(DBIERR_NX_CANNOTCONNECT);

  // The connection's own object, private from its creation.
  std::uint32_t rnd = 0;
  nxGetRandomBytes(&rnd, sizeof rnd);
  std::string name = "/korvi-c" + std::to_string(::getpid()) + "-" + std::to_string(rnd);
  int cfd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (cfd < 0) throw EnxTransportException(DBIERR_NX_CANNOTCONNECT);
  if (::ftruncate(cfd, sizeof(TConnectionBlock)) != 0) {
    ::close(cfd);
    ::shm_unlink(name.c_str());
    throw EnxTransportException(DBIERR_NX_CANNOTCONNECT);
  }
  auto* cb = static_cast<TConnectionBlock*>(
      ::mmap(nullptr, sizeof(TConnectionBlock), PROT_READ | PROT_WRITE, MAP_SHARED, cfd, 0));
  ::close(cfd);
  if (cb == MAP_FAILED) {
    ::shm_unlink(name.c_str());
    throw EnxTransportException(DBIERR_NX_CANNOTCONNECT);
  }
  cb->ClientPid = ::getpid();
  cb->ServerPid = sb->ServerPid;
  for (TRing* r : {&cb->ToServer, &cb->ToClient}) {
    sem_init(&r->Data, 1, 0);
    sem_init(&r->Room, 1, 0);
  }
  cb->Magic = kMagic;

  // One request at a time through the server's slot.
  timespec ts = Deadline(wait);
  int lr = pthread_mutex_timedlock(&sb->Slot, &ts);
  if (lr == EOWNERDEAD) {
    pthread_mutex_consistent(&sb->Slot);
    lr = 0;
  }
  bool taken = false;
  if (lr == 0) {
    std::memset(sb->Name, 0, sizeof sb->Name);
    std::memcpy(sb->Name, name.c_str(), std::min(name.size(), sizeof sb->Name - 1));
    sb->Answer = -1;
    while (sem_trywait(&sb->Accepted) == 0) {
    }
    sem_post(&sb->Request);
    ts = Deadline(wait);
    taken = sem_timedwait(&sb->Accepted, &ts) == 0 && sb->Answer == 0;
    pthread_mutex_unlock(&sb->Slot);
  }
  // The server has mapped it (or never will): the name is not needed any more.
  ::shm_unlink(name.c_str());
  if (!taken) {
    ::munmap(cb, sizeof(TConnectionBlock));
    throw EnxTransportException(DBIERR_NX_CANNOTCONNECT);
  }
  return std::make_unique<TShmChannel>(cb, false, "pid:" + std::to_string(cb->ServerPid));
}

TnxSharedMemoryServerTransport::TnxSharedMemoryServerTransport() {
  // Only this user's processes come here, but any of them: whoever does not log in soon, or
  // stalls, is let go.
  LoginTimeout = 5000;
  MessageTimeout = 30000;
  WriteTimeout = 30000;
}

void TnxSharedMemoryServerTransport::Open() {
  std::string name = nxSharedMemoryServerObject(ServerName);
  ::shm_unlink(name.c_str());  // left behind by a server that died
  int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 || ::ftruncate(fd, sizeof(TServerBlock)) != 0) {
    if (fd >= 0) ::close(fd);
    throw EnxTransportException(DBIERR_NX_CANNOTCONNECT, std::string("Sdílenou paměť serveru nelze vytvořit"));
  }
  smBlock = static_cast<TServerBlock*>(::mmap(nullptr, sizeof(TServerBlock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  ::close(fd);
  if (smBlock == MAP_FAILED) {
    smBlock = nullptr;
    throw EnxTransportException(DBIERR_NX_CANNOTCONNECT, std::string("Sdílenou paměť serveru nelze vytvořit"));
  }
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&smBlock->Slot, &a);
  pthread_mutexattr_destroy(&a);
  sem_init(&smBlock->Request, 1, 0);
  sem_init(&smBlock->Accepted, 1, 0);
  smBlock->ServerPid = ::getpid();
  smBlock->Magic = kMagic;
  Start();
  smStop = false;
  smAccept = std::thread([this] { AcceptLoop(); });
}

void TnxSharedMemoryServerTransport::Close() {
  smStop = true;
  if (smAccept.joinable()) smAccept.join();
  Stop();
  if (smBlock) {
    smBlock->Magic = 0;
    ::shm_unlink(nxSharedMemoryServerObject(ServerName).c_str());
    ::munmap(smBlock, sizeof(TServerBlock));
    smBlock = nullptr;
  }
}

void TnxSharedMemoryServerTransport::AcceptLoop() {
  while (!smStop.load()) {
    timespec ts = Deadline(100);
    if (sem_timedwait(&smBlock->Request, &ts) != 0) continue;
    char name[64];
    std::memcpy(name, smBlock->Name, sizeof name);
    name[sizeof name - 1] = 0;
    std::int32_t answer = DBIERR_NX_CANNOTCONNECT;
    TConnectionBlock* cb = nullptr;
    // Only objects of the connection's own naming, of our own user and closed to others.
    if (std::strncmp(name, "/korvi-c", 8) == 0 && !std::strchr(name + 1, '/')) {
      int fd = ::shm_open(name, O_RDWR | O_CLOEXEC, 0);
      struct stat st{};
      if (fd >= 0 && Private(fd) && ::fstat(fd, &st) == 0 && st.st_size == static_cast<off_t>(sizeof(TConnectionBlock))) {
        void* p = ::mmap(nullptr, sizeof(TConnectionBlock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED) {
          cb = static_cast<TConnectionBlock*>(p);
          if (cb->Magic == kMagic && cb->ServerPid == ::getpid() && Alive(cb->ClientPid)) {
            answer = 0;
          } else {
            ::munmap(cb, sizeof(TConnectionBlock));
            cb = nullptr;
          }
        }
      }
      if (fd >= 0) ::close(fd);
    }
    smBlock->Answer = answer;
    sem_post(&smBlock->Accepted);
    if (cb) ServeConnection(std::make_unique<TShmChannel>(cb, true, "pid:" + std::to_string(cb->ClientPid)));
  }
}

}  // namespace korvi
