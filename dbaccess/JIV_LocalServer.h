#pragma once
// The program's in-process database server: the engine server on the user's local data folder,
// started inside the process and reached through the engine back end's connection kind
// ctLocalCOM. The shell starts one at start-up and names it in its sessions by Host():
//
//   TjivLocalServer server;                      // not running yet
//   server.Start();                              // $XDG_DATA_HOME/korvi (made with mode 0700)
//   cfg.DBType = stVizer4; cfg.ConnType = ctLocalCOM; cfg.Host = server.Host();
//   ...
//   server.Stop();                               // or the destructor
//
// Sessions of the process's account (or with an empty user name) log in without a password:
// only this process reaches the server. Databases are folders inside the data folder (an alias
// made by DatabaseCreate with a path relative to it, or an absolute one inside it).

#include <cstdint>
#include <string>

namespace korvi {

class TjivLocalServer {
public:
  TjivLocalServer() = default;
  // Stops the server when it runs.
  ~TjivLocalServer();
  TjivLocalServer(const TjivLocalServer&) = delete;
  TjivLocalServer& operator=(const TjivLocalServer&) = delete;

  // Starts the server on DataFolder (empty: DefaultDataFolder()); raises EjivException
  // (jivConnNotEstablished, with the reason) when the folder cannot be made or is open to others,
  // or the engine cannot start. A running server is stopped first.
  void Start(const std::string& DataFolder = std::string());
  // Ends the server's sessions and stops it; nothing when it does not run.
  void Stop();
  bool Running() const { return FHandle != 0; }
  // The session's Host for ctLocalCOM: the server's handle in decimal (empty when not running).
  std::string Host() const;
  const std::string& DataFolder() const { return FDataFolder; }

  // The user's local data folder: $XDG_DATA_HOME/korvi (~/.local/share/korvi when unset).
  static std::string DefaultDataFolder();

private:
  std::uint32_t FHandle = 0;
  std::string FDataFolder;
};

}  // namespace korvi
