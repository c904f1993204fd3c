#include "engine/remote/host/nxrhServerHost.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "engine/remote/objects/nxroChannel.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlrun/nxsqlEngine.h"

namespace korvi {

TnxServerHost::TnxServerHost(const std::string& aDataFolder) {
  std::error_code ec;
  shDataFolder = std::filesystem::canonical(aDataFolder, ec).string();
  if (ec || !std::filesystem::is_directory(shDataFolder))
    throw EnxBaseException("Datová složka serveru není dostupná: " + aDataFolder);
  // The SQL engine's statements compile their texts with the front end's building pass.
  nxSqlInstallBuilder();
  shSql = std::make_unique<TnxSqlEngine>();
  shEngine = std::make_unique<TnxServerEngine>();
  shEngine->SetSqlEngine(shSql.get());
  shEngine->SetActive(true);
  shHandler = std::make_unique<TnxEngineCommandHandler>(shEngine.get(), shDataFolder);
  // Remote objects: only the classes registered in this program can be created.
  nxInstallRemoting();
}

TnxServerHost::~TnxServerHost() {
  // The handler frees its sessions first: they belong to the engine.
  shHandler.reset();
  try {
    shEngine->SetActive(false);
  } catch (...) {
  }
  shEngine->SetSqlEngine(nullptr);
  shEngine.reset();
  shSql.reset();
}

std::string nxDefaultLocalDataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') return std::string(xdg) + "/korvi";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/share/korvi";
}

void nxEnsurePrivateFolder(const std::string& aFolder) {
  namespace fs = std::filesystem;
  if (aFolder.empty()) throw EnxBaseException(std::string("Datová složka není zadána."));
  std::error_code ec;
  const fs::path p(aFolder);
  if (!fs::exists(p, ec)) {
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST)
      throw EnxBaseException("Datovou složku nelze vytvořit: " + aFolder);
  }
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw EnxBaseException("Datová složka není složka: " + aFolder);
  // The folder holds the user's databases: nobody else may read or change them.
  if (st.st_uid != ::geteuid() || (st.st_mode & 0077) != 0)
    throw EnxBaseException("Datová složka smí patřit jen vlastníkovi (práva 0700): " + aFolder);
}

}  // namespace korvi
