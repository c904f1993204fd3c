#include "dbaccess/JIV_LocalServer.h"

#include "dbaccess/JIV.h"
#include "engine/remote/host/nxrhInProcessServer.h"
#include "engine/remote/host/nxrhServerHost.h"

namespace korvi {

TjivLocalServer::~TjivLocalServer() { Stop(); }

void TjivLocalServer::Start(const std::string& DataFolder) {
  Stop();
  const std::string folder = DataFolder.empty() ? DefaultDataFolder() : DataFolder;
  try {
    FHandle = nxInProcessServerStart(folder);
  } catch (const std::exception& e) {
    throw EjivException(jivConnNotEstablished, 0, e.what());
  }
  FDataFolder = nxInProcessServerFolder(FHandle);
}

void TjivLocalServer::Stop() {
  if (FHandle == 0) return;
  nxInProcessServerStop(FHandle);
  FHandle = 0;
  FDataFolder.clear();
}

std::string TjivLocalServer::Host() const { return FHandle ? std::to_string(FHandle) : std::string(); }

std::string TjivLocalServer::DefaultDataFolder() { return nxDefaultLocalDataFolder(); }

}  // namespace korvi
