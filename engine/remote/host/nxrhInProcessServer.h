#pragma once
// The process's table of in-process servers. An in-process server is a server host (engine, SQL
// engine, command handler) on a local data folder with the in-process transport in front of it:
// the access layer reaches it through the remote protocol without any socket. A server is named
// by its handle, a number that is never given twice in one process, so a stale or made-up handle
// is simply not found.
//
// Logins: only code of this process reaches an in-process server, and it runs with this
// process's rights on the data folder anyway. So the server admits the operating-system account
// that runs the process (or an empty user name) without a password; any other name is checked
// against the users given at start, like korvi-server does. For the same reason its clients may
// name databases (aliases) themselves, of folders inside the data folder only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/remote/nxrmServerHandler.h"
#include "engine/remote/transport/nxtrInProcess.h"

namespace korvi {

struct TnxInProcessServerOptions {
  std::vector<TnxServerUser> Users;  // further accounts, checked by password
};

// Starts a server on aDataFolder (made with mode 0700 when missing, refused when others may use
// it); returns its handle (never 0). Raises when the folder or the engine cannot be used.
std::uint32_t nxInProcessServerStart(const std::string& aDataFolder,
                                     const TnxInProcessServerOptions& aOptions = {});
// Ends the server's sessions and stops it; false for an unknown handle.
bool nxInProcessServerStop(std::uint32_t aHandle);
// The listening side of a running server, or null for an unknown handle. Clients hold it only
// while they attach: a stopped server refuses every later login.
std::shared_ptr<TnxInProcessServerTransport> nxInProcessServer(std::uint32_t aHandle);
// The data folder of a running server (empty for an unknown handle).
std::string nxInProcessServerFolder(std::uint32_t aHandle);
// The handle of "0" .. "4294967295" written in decimal digits only; 0 for any other text.
std::uint32_t nxInProcessServerHandleOf(const std::string& aText);

}  // namespace korvi
