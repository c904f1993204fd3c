#include "engine/remote/host/nxrhInProcessServer.h"

#include <pwd.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "engine/remote/host/nxrhServerHost.h"

namespace korvi {

namespace {

struct TInProcessServerEntry {
  std::unique_ptr<TnxServerHost> Host;
  std::shared_ptr<TnxInProcessServerTransport> Transport;
};

struct TInProcessServerTable {
  std::mutex Lock;
  std::uint32_t LastHandle = 0;
  std::map<std::uint32_t, std::unique_ptr<TInProcessServerEntry>> Servers;
};

TInProcessServerTable& InProcessServers() {
  static TInProcessServerTable table;
  return table;
}

std::string InProcessAccountName() {
  std::vector<char> buf(16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found) return found->pw_name;
  return std::to_string(::geteuid());
}

}  // namespace

std::uint32_t nxInProcessServerStart(const std::string& aDataFolder, const TnxInProcessServerOptions& aOptions) {
  nxEnsurePrivateFolder(aDataFolder);
  auto entry = std::make_unique<TInProcessServerEntry>();
  entry->Host = std::make_unique<TnxServerHost>(aDataFolder);
  entry->Host->Handler().SetUsers(aOptions.Users);
  entry->Host->Handler().AdmitProcessAccount(InProcessAccountName());
  entry->Host->Handler().ClientAliases = true;
  entry->Transport = std::make_shared<TnxInProcessServerTransport>();
  entry->Transport->CommandHandler = &entry->Host->Handler();
  entry->Transport->Start();
  auto& t = InProcessServers();
  std::lock_guard<std::mutex> g(t.Lock);
  // Handles only grow: one that was stopped is never given again in this process.
  if (t.LastHandle == UINT32_MAX) throw EnxBaseException(std::string("Vyčerpána čísla serverů v procesu."));
  const std::uint32_t handle = ++t.LastHandle;
  t.Servers[handle] = std::move(entry);
  return handle;
}

bool nxInProcessServerStop(std::uint32_t aHandle) {
  std::unique_ptr<TInProcessServerEntry> entry;
  {
    auto& t = InProcessServers();
    std::lock_guard<std::mutex> g(t.Lock);
    auto it = t.Servers.find(aHandle);
    if (it == t.Servers.end()) return false;
    entry = std::move(it->second);
    t.Servers.erase(it);
  }
  // Outside the table's lock. The transport's stop waits for the requests it is serving: they
  // are cancelled first (and no new one is taken), so that it does not wait for a long statement.
  entry->Host->Handler().Shutdown();
  entry->Transport->Stop();
  entry->Transport->CommandHandler = nullptr;
  entry->Host.reset();
  return true;
}

std::shared_ptr<TnxInProcessServerTransport> nxInProcessServer(std::uint32_t aHandle) {
  auto& t = InProcessServers();
  std::lock_guard<std::mutex> g(t.Lock);
  auto it = t.Servers.find(aHandle);
  return it == t.Servers.end() ? nullptr : it->second->Transport;
}

std::string nxInProcessServerFolder(std::uint32_t aHandle) {
  auto& t = InProcessServers();
  std::lock_guard<std::mutex> g(t.Lock);
  auto it = t.Servers.find(aHandle);
  return it == t.Servers.end() ? std::string() : it->second->Host->DataFolder();
}

std::uint32_t nxInProcessServerHandleOf(const std::string& aText) {
  if (aText.empty() || aText.size() > 10) return 0;
  std::uint64_t v = 0;
  for (char c : aText) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v > UINT32_MAX ? 0 : static_cast<std::uint32_t>(v);
}

}  // namespace korvi
