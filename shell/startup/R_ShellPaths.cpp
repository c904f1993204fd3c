#include "shell/startup/R_ShellPaths.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <arpa/inet.h>
#include <climits>
#include <fcntl.h>
#include <netdb.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/T_CfgStorage.h"
#include "rtl/Exceptions.h"
#include "rtl/PrivateFile.h"
#include "rtl/SysUtils.h"
#include "shell/dialogs/R_UserIni.h"

namespace korvi {

namespace fs = std::filesystem;

const char* const DllAddress = "<dll>";

std::string ExeFileName() {
  std::error_code ec;
  auto p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("korvi") : p.string();
}

std::string ExeDir(const std::string& Exe) { return fs::path(Exe).parent_path().string(); }
std::string ExeStem(const std::string& Exe) { return fs::path(Exe).stem().string(); }

bool FolderWritable(const std::string& Folder) { return ::access(Folder.c_str(), W_OK | X_OK) == 0; }

namespace {
std::string UserStateDir() {
  if (const char* x = std::getenv("XDG_STATE_HOME"); x && *x) return std::string(x) + "/korvi";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/state/korvi";
}
}  // namespace

std::string ConnectionFileName(const std::string& Exe) {
  std::string beside = ExeDir(Exe) + "/" + ExeStem(Exe) + ".asc";
  std::error_code ec;
  if (fs::exists(beside, ec) || FolderWritable(ExeDir(Exe))) return beside;
  return UserConfigDir() + "/" + ExeStem(Exe) + ".asc";
}

std::string DefaultLogFileName(const std::string& Exe) {
  if (FolderWritable(ExeDir(Exe))) return ExeDir(Exe) + "/" + ExeStem(Exe) + ".log";
  std::error_code ec;
  fs::create_directories(UserStateDir(), ec);
  return UserStateDir() + "/" + ExeStem(Exe) + ".log";
}

std::string LocalDataHome() {
  if (const char* k = std::getenv("KORVI_DATA_HOME"); k && *k) return k;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/korvi";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/share/korvi";
}

void EnsurePrivateFolder(const std::string& Folder, bool& Created) {
  Created = false;
  struct stat st {};
  if (::lstat(Folder.c_str(), &st) != 0) {
    std::error_code ec;
    fs::create_directories(fs::path(Folder).parent_path(), ec);
    if (::mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST)
      throw Exception("Nelze založit datovou složku " + Folder + ": " + std::strerror(errno));
    Created = true;
    if (::lstat(Folder.c_str(), &st) != 0) throw Exception("Nelze založit datovou složku " + Folder);
  }
  if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode))
    throw Exception("Datová složka " + Folder + " není složka.");
  if (st.st_uid != ::geteuid()) throw Exception("Datová složka " + Folder + " patří jinému uživateli.");
  if ((st.st_mode & 0777) != 0700) ::chmod(Folder.c_str(), 0700);
}

bool IsDllAddress(const std::string& Address) { return AnsiCompareText(Address, DllAddress) == 0; }

namespace {
void ConnectionFromStorage(TCfgStorage& s, TConnectionCfg& Cfg) {
  Cfg.Address = s.ReadString("Connection", "address", Cfg.Address);
  Cfg.Port = s.ReadInteger("Connection", "port", DefaultAppPort);
  Cfg.LogFileName = s.ReadString("Connection", "log-file-name", "");
  Cfg.ShareDllPath = s.ReadString("Connection", "share-dll-path", Cfg.ShareDllPath);
  Cfg.Fingerprint = s.ReadString("Connection", "Fingerprint", Cfg.Fingerprint);
  Cfg.CAFile = s.ReadString("Connection", "CAFile", Cfg.CAFile);
  Cfg.EngineUser = s.ReadString("Connection", "EngineUser", Cfg.EngineUser);
  Cfg.EnginePasswordFile = s.ReadString("Connection", "EnginePasswordFile", Cfg.EnginePasswordFile);
}

void ConnectionToStorage(TCfgStorage& s, const TConnectionCfg& Cfg) {
  s.Clear();
  s.WriteString("Connection", "address", Cfg.Address);
  s.WriteInteger("Connection", "port", Cfg.Port);
  s.WriteString("Connection", "log-file-name", Cfg.LogFileName);
  s.WriteString("Connection", "share-dll-path", Cfg.ShareDllPath);
  for (const auto& [key, value] : {std::pair<const char*, const std::string&>{"Fingerprint", Cfg.Fingerprint},
                                   {"CAFile", Cfg.CAFile},
                                   {"EngineUser", Cfg.EngineUser},
                                   {"EnginePasswordFile", Cfg.EnginePasswordFile}})
    if (!value.empty()) s.WriteString("Connection", key, value);
}
}  // namespace

std::string& ActiveShareDllPath() {
  static std::string path = TConnectionCfg{}.ShareDllPath;
  return path;
}

bool ReadConnectionFile(const std::string& FileName, TConnectionCfg& Cfg) {
  auto s = MakeRef<TCfgStorage>();
  if (!s->LoadFromFile(FileName)) return false;
  ConnectionFromStorage(*s, Cfg);
  return true;
}

void WriteConnectionFile(const std::string& FileName, const TConnectionCfg& Cfg) {
  auto s = MakeRef<TCfgStorage>();
  ConnectionToStorage(*s, Cfg);
  std::error_code ec;
  fs::create_directories(fs::path(FileName).parent_path(), ec);
  s->SaveToFile(FileName);
}

std::string ConnectionFileText(const TConnectionCfg& Cfg) {
  auto s = MakeRef<TCfgStorage>();
  ConnectionToStorage(*s, Cfg);
  return s->Text();
}

bool ParseConnectionText(const std::string& Text, TConnectionCfg& Cfg) {
  auto s = MakeRef<TCfgStorage>();
  s->SetText(Text);
  ConnectionFromStorage(*s, Cfg);
  return s->KeyExists("Connection", "address");
}

bool ConnectionNeedsDialog(const TConnectionCfg& Cfg) {
  return Cfg.Address.empty() || (Cfg.Port == ServicePort && !IsDllAddress(Cfg.Address));
}

bool IsLocalSocketAddress(const std::string& Address) { return Address.rfind("unix:", 0) == 0; }

std::string ReadEnginePasswordFile(const std::string& ConnectionFile, const std::string& PasswordFile) {
  fs::path p(PasswordFile);
  if (p.is_relative()) p = fs::path(ConnectionFile).parent_path() / p;
  const std::string name = p.string();
  std::string text;
  switch (ReadPrivateFile(name, 1 << 20, text)) {
    case TPrivateFileRead::Ok:
      break;
    case TPrivateFileRead::Missing:
    case TPrivateFileRead::CannotOpen:
      throw Exception("Soubor hesla serveru " + name + " nelze otevřít: " + std::strerror(errno));
    case TPrivateFileRead::NotPrivate:
      throw Exception("Soubor hesla serveru " + name + " smí číst a měnit jen jeho vlastník (práva 0600).");
    case TPrivateFileRead::TooLarge:
    case TPrivateFileRead::CannotRead:
      throw Exception("Soubor hesla serveru " + name + " nelze přečíst.");
  }
  const std::size_t end = text.find_first_of("\r\n");
  std::string password = text.substr(0, end);
  std::fill(text.begin(), text.end(), '\0');
  if (password.empty()) throw Exception("Soubor hesla serveru " + name + " je prázdný.");
  return password;
}

void RemoveTreeNoFollow(const std::string& Folder) {
  struct stat st {};
  if (::lstat(Folder.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    ::unlink(Folder.c_str());
    return;
  }
  std::error_code ec;
  for (fs::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    struct stat cst {};
    if (::lstat(p.c_str(), &cst) != 0) continue;
    if (S_ISDIR(cst.st_mode))
      RemoveTreeNoFollow(p.string());
    else
      ::unlink(p.c_str());
  }
  ::rmdir(Folder.c_str());
}

void RemoveTempDirsOfEndedPrograms(const std::string& Root) {
  std::error_code ec;
  for (fs::directory_iterator it(Root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.size() > 9 ||
        name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (pid <= 0 || pid == ::getpid()) continue;
    // EPERM: the process runs under another user; only a process that does not exist ended.
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    RemoveTreeNoFollow(it->path().string());
  }
}

std::string ThisComputerName() {
  char host[HOST_NAME_MAX + 1] = {};
  if (::gethostname(host, sizeof host - 1) != 0) return {};
  return host;
}

std::string ComputerIpv4(const std::string& HostName) {
  // The whole name: a name cut to the 15 characters of old computer names resolves to another
  // computer, or to none.
  if (HostName.empty()) return {};
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* res = nullptr;
  if (::getaddrinfo(HostName.c_str(), nullptr, &hints, &res) != 0 || !res) return {};
  char buf[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr, buf, sizeof buf);
  ::freeaddrinfo(res);
  return buf;
}

}  // namespace korvi
