#pragma once
// Where korvi-server keeps its own files. The settings (every user's password hash, the login
// key), the certificate and its private key never lie in the data folder: a client's table
// there could name them in a file BLOB. By default they live in the configuration folder beside
// the data folder, "<data>.korvi-server" (mode 0700), as korvi-server.ini, korvi-server.crt and
// korvi-server.key.

#include <string>
#include <utility>
#include <vector>

namespace korvi {

// The configuration folder that goes with a data folder: its path followed by ".korvi-server".
std::string DefaultServerConfigFolder(const std::string& aDataFolder);

// Whether aPath lies in aFolder or is aFolder itself, judged on the real places: the part of each
// path that exists is resolved through its links. aFolder should exist.
bool PathLiesInFolder(const std::string& aPath, const std::string& aFolder);

// False, with a Czech message naming the first offender, when one of aFiles (what it is, its path)
// lies in the data folder.
bool CheckFilesOutsideDataFolder(const std::string& aDataFolder,
                                 const std::vector<std::pair<std::string, std::string>>& aFiles,
                                 std::string& aError);

}  // namespace korvi
