#pragma once
// The core of an engine server on one data folder: the server engine with the SQL engine joined
// and the command handler that serves the remote request catalogue from it. korvi-server puts its
// listening transports in front of it; the in-process server puts the in-process transport in
// front of it. Both start it here, so a client gets the same answers from either.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/remote/nxrmServerHandler.h"

namespace korvi {

class TnxSqlEngine;

class TnxServerHost {
public:
  // Activates the engine on aDataFolder, which must exist (its canonical path is kept). Raises
  // when the engine cannot start.
  explicit TnxServerHost(const std::string& aDataFolder);
  // Ends every session of the handler, then deactivates the engine.
  ~TnxServerHost();
  TnxServerHost(const TnxServerHost&) = delete;
  TnxServerHost& operator=(const TnxServerHost&) = delete;

  TnxServerEngine& Engine() { return *shEngine; }
  TnxEngineCommandHandler& Handler() { return *shHandler; }
  const std::string& DataFolder() const { return shDataFolder; }

private:
  std::string shDataFolder;
  std::unique_ptr<TnxSqlEngine> shSql;
  std::unique_ptr<TnxServerEngine> shEngine;
  std::unique_ptr<TnxEngineCommandHandler> shHandler;
};

// The user's local data folder: $XDG_DATA_HOME/korvi, or ~/.local/share/korvi when unset.
std::string nxDefaultLocalDataFolder();
// Makes the folder (and its missing parents) when it is missing, the last one with mode 0700;
// refuses (raises) a folder that others may read or write, or a path that is no folder.
void nxEnsurePrivateFolder(const std::string& aFolder);

}  // namespace korvi
