#pragma once
// The settings file of korvi-server: an INI text readable by its owner only (mode 0600), with the
// server's address, port, certificate and limits in [server] and its users in [users].

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/remote/nxrmServerHandler.h"
#include "engine/remote/transport/nxtrTransport.h"

namespace korvi {

struct TServerSettings {
  std::string Listen = "127.0.0.1";
  std::uint16_t Port = 16000;
  std::string Certificate;  // default: beside the settings file
  std::string Key;
  std::uint32_t MaxMessageSize = 64u << 20;
  std::uint32_t MaxConnections = 256;
  std::uint32_t WatchdogInterval = 10000;
  std::uint32_t LostConnectionTimeout = 10000;
  std::string LoginKey;  // empty: the built-in key
  std::string LocalSocket;       // a Unix-domain socket for clients on this machine (empty: none)
  bool LocalDiscovery = false;   // answer discovery on the loopback
  std::uint16_t DiscoveryPort = 16000;
  std::string SharedMemory;      // the name of a shared-memory server object (empty: none)
  // What keeps peers that never log in, or stall, from holding the server (ms; 0: no bound).
  std::uint32_t LoginTimeout = 5000;
  std::uint32_t MessageTimeout = 30000;
  std::uint32_t WriteTimeout = 30000;
  std::uint32_t MaxPendingConnections = 0;  // not logged in yet (0: a quarter of max-connections)
  std::uint32_t MaxPendingPerAddress = 16;  // of them from one address (0: no bound)
  std::uint64_t MaxTotalMessageMemory = nxDefaultMessageMemory;  // received messages of all connections
  // What one SQL statement's results, sorts, joins and sub-queries may hold together (bytes; 0: no
  // bound); past it the statement fails with 9473 and the server serves the others.
  std::uint64_t StatementMemory = std::uint64_t(2) << 30;
  std::vector<TnxServerUser> Users;
  // [databases]: name=folder, the databases clients open by name (folders inside the data
  // folder, relative to it or absolute inside it).
  std::vector<std::pair<std::string, std::string>> Databases;
  // [application]: the application record of korvi-server --app, line by line as the file holds
  // them (the application server reads them: appserver/server/S_AppRecord.h).
  struct TLine {
    int No = 0;
    std::string Key, Value;
  };
  bool HasApplication = false;
  std::vector<TLine> Application;
};

// Reads the file; refuses (with a Czech message in aError) a file others may read or write, a
// line it does not understand, or a value out of range.
bool LoadServerSettings(const std::string& aFile, TServerSettings& aSettings, std::string& aError);
// Gives a listening transport the bounds above; aMemory is shared by the server's transports.
void ApplyConnectionBounds(const TServerSettings& aSettings, TnxPooledServerTransport& aTransport,
                           const std::shared_ptr<TnxMessageMemory>& aMemory);
// Writes a new file with mode 0600 (the defaults and no users).
bool CreateServerSettings(const std::string& aFile, std::string& aError);
// Adds aText at the end of the file (a section a first start writes); the file must be its
// owner's alone, as LoadServerSettings demands.
bool AppendServerSettings(const std::string& aFile, const std::string& aText, std::string& aError);

}  // namespace korvi
