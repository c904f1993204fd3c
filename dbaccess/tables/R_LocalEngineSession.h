#pragma once
// The session of files on this computer (exports to a folder, document stores, graphic files
// opened locally): the default session when it is the embedded engine, another embedded one of the
// manager's when there is one, else an embedded engine of our own, "local", added to the manager.

#include <string>

namespace korvi {

// The name of that session; empty without a table manager or when the session cannot be added.
std::string LocalEngineSessionName();

}  // namespace korvi
