#include "server/ServerSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>

#include "rtl/PrivateFile.h"

namespace korvi {

namespace {
std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}
// Far more than any list of users needs; a larger file is not read into memory.
constexpr std::size_t kMaxSettingsSize = 16u << 20;
bool Number(const std::string& s, std::uint64_t aMax, std::uint64_t& aOut) {
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 12) return false;
  aOut = std::strtoull(s.c_str(), nullptr, 10);
  return aOut <= aMax;
}
}  // namespace

bool LoadServerSettings(const std::string& aFile, TServerSettings& aSettings, std::string& aError) {
  std::string text;
  switch (ReadPrivateFile(aFile, kMaxSettingsSize, text)) {
    case TPrivateFileRead::Ok:
      break;
    case TPrivateFileRead::Missing:
    case TPrivateFileRead::CannotOpen:
      aError = "Soubor nastavení nelze otevřít: " + aFile;
      return false;
    case TPrivateFileRead::NotPrivate:
      aError = "Soubor nastavení smí číst a měnit jen vlastník (práva 0600): " + aFile;
      return false;
    case TPrivateFileRead::TooLarge:
    case TPrivateFileRead::CannotRead:
      aError = "Soubor nastavení nelze přečíst (nebo je větší než 16 MiB): " + aFile;
      return false;
  }
  std::istringstream in(text);
  std::string line, section;
  int no = 0;
  std::map<std::string, std::string> secrets;
  while (std::getline(in, line)) {
    ++no;
    line = Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      if (section == "application") aSettings.HasApplication = true;
      continue;
    }
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) {
      aError = "Nesrozumitelný řádek " + std::to_string(no) + " souboru nastavení";
      return false;
    }
    std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    std::uint64_t n = 0;
    bool ok = true;
    if (section == "server") {
      if (key == "listen") aSettings.Listen = value;
      else if (key == "port") ok = Number(value, 65535, n) && (aSettings.Port = static_cast<std::uint16_t>(n), true);
      else if (key == "certificate") aSettings.Certificate = value;
      else if (key == "key") aSettings.Key = value;
      else if (key == "max-message-size")
        ok = Number(value, 1u << 30, n) && n >= 65536 && (aSettings.MaxMessageSize = static_cast<std::uint32_t>(n), true);
      else if (key == "max-connections")
        ok = Number(value, 4096, n) && n >= 1 && (aSettings.MaxConnections = static_cast<std::uint32_t>(n), true);
      else if (key == "watchdog-interval")
        ok = Number(value, 3600000, n) && (aSettings.WatchdogInterval = static_cast<std::uint32_t>(n), true);
      else if (key == "lost-connection-timeout")
        ok = Number(value, 3600000, n) && (aSettings.LostConnectionTimeout = static_cast<std::uint32_t>(n), true);
      else if (key == "login-key") ok = (aSettings.LoginKey = value, !value.empty());
      else if (key == "local-socket") ok = (aSettings.LocalSocket = value, !value.empty());
      else if (key == "shared-memory")
        ok = !value.empty() && value.size() < 40 && value.find('/') == std::string::npos && (aSettings.SharedMemory = value, true);
      else if (key == "local-discovery") ok = (value == "on" || value == "off") && (aSettings.LocalDiscovery = value == "on", true);
      else if (key == "discovery-port")
        ok = Number(value, 65535, n) && (aSettings.DiscoveryPort = static_cast<std::uint16_t>(n), true);
      else if (key == "login-timeout")
        ok = Number(value, 3600000, n) && (aSettings.LoginTimeout = static_cast<std::uint32_t>(n), true);
      else if (key == "message-timeout")
        ok = Number(value, 3600000, n) && (aSettings.MessageTimeout = static_cast<std::uint32_t>(n), true);
      else if (key == "write-timeout")
        ok = Number(value, 3600000, n) && (aSettings.WriteTimeout = static_cast<std::uint32_t>(n), true);
      else if (key == "max-pending-connections")
        ok = Number(value, 4096, n) && (aSettings.MaxPendingConnections = static_cast<std::uint32_t>(n), true);
      else if (key == "max-pending-per-address")
        ok = Number(value, 4096, n) && (aSettings.MaxPendingPerAddress = static_cast<std::uint32_t>(n), true);
      else if (key == "max-total-message-memory")
        ok = Number(value, 1ull << 40, n) && n >= (1u << 20) && (aSettings.MaxTotalMessageMemory = n, true);
      else if (key == "statement-memory")
        // A result's records are held a block of 1 MiB at a time: below 16 MiB a sorted result of a
        // few rows beside a join's keys would not run, a typing error rather than a bound.
        ok = Number(value, 1ull << 40, n) && (n == 0 || n >= (16u << 20)) && (aSettings.StatementMemory = n, true);
      else ok = false;
    } else if (section == "users") {
      ok = !key.empty() && value.rfind("pbkdf2-sha256$", 0) == 0;
      if (ok) aSettings.Users.push_back(TnxServerUser{key, value, std::string()});
    } else if (section == "databases") {
      ok = !key.empty() && !value.empty();
      if (ok) aSettings.Databases.emplace_back(key, value);
    } else if (section == "application") {
      // Judged by the application server, which knows the record's keys.
      ok = !key.empty();
      if (ok) aSettings.Application.push_back({no, key, value});
    } else if (section == "hash-login") {
      ok = !key.empty() && !value.empty();
      if (ok) secrets[key] = value;
    } else {
      ok = false;
    }
    if (!ok) {
      aError = "Chybná hodnota na řádku " + std::to_string(no) + " souboru nastavení";
      return false;
    }
  }
  for (auto& u : aSettings.Users)
    if (auto it = secrets.find(u.Name); it != secrets.end()) u.HashLoginSecret = it->second;
  return true;
}

void ApplyConnectionBounds(const TServerSettings& aSettings, TnxPooledServerTransport& aTransport,
                           const std::shared_ptr<TnxMessageMemory>& aMemory) {
  aTransport.LoginTimeout = aSettings.LoginTimeout;
  aTransport.MessageTimeout = aSettings.MessageTimeout;
  aTransport.WriteTimeout = aSettings.WriteTimeout;
  aTransport.MaxPendingConnections = aSettings.MaxPendingConnections;
  aTransport.MaxPendingPerAddress = aSettings.MaxPendingPerAddress;
  aTransport.MessageMemory = aMemory;
}

bool CreateServerSettings(const std::string& aFile, std::string& aError) {
  int fd = ::open(aFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    aError = "Soubor nastavení nelze vytvořit: " + aFile;
    return false;
  }
  std::string text =
      "# korvi-server: readable by its owner only.\n"
      "[server]\nlisten=127.0.0.1\nport=16000\n\n"
      "# One line per user: name=pbkdf2-sha256$... (korvi-server --hash-password)\n[users]\n";
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!ok) aError = "Soubor nastavení nelze zapsat: " + aFile;
  return ok;
}

bool AppendServerSettings(const std::string& aFile, const std::string& aText, std::string& aError) {
  int fd = ::open(aFile.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  struct stat st{};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 077) != 0 || st.st_uid != ::geteuid()) {
    if (fd >= 0) ::close(fd);
    aError = "Do souboru nastavení nelze zapisovat: " + aFile;
    return false;
  }
  const std::string text = "\n" + aText;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = ::close(fd) == 0 && ok;
  if (!ok) aError = "Soubor nastavení nelze zapsat: " + aFile;
  return ok;
}

}  // namespace korvi
