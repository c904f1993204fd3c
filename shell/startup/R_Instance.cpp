#include "shell/startup/R_Instance.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvi {

std::string UserRuntimeDir() {
  if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x) {
    struct stat st {};
    if (::stat(x, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) return x;
  }
  std::string dir = std::filesystem::temp_directory_path().string() + "/korvi-run-" + std::to_string(::geteuid());
  ::mkdir(dir.c_str(), 0700);
  struct stat st {};
  // A folder of another user (or a link planted in its place) is never used.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return {};
  ::chmod(dir.c_str(), 0700);
  return dir;
}

TInstanceLock::TInstanceLock(std::string FileName) : FFileName(std::move(FileName)) {}
TInstanceLock::~TInstanceLock() { Release(); }

std::string TInstanceLock::FileNameFor(const std::string& ExeName) {
  std::string dir = UserRuntimeDir();
  if (dir.empty()) return {};
  // The full path's hash tells apart copies of the program in different folders.
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : ExeName) h = (h ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return dir + "/korvi-" + std::filesystem::path(ExeName).filename().string() + "-" + hex + ".lock";
}

bool TInstanceLock::Acquire() {
  if (FFd >= 0) return true;
  if (FFileName.empty()) return true;  // no runtime folder: nothing to check against
  int fd = ::open(FFileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) {
    ssize_t w = ::pwrite(fd, pid.data(), pid.size(), 0);
    (void)w;
  }
  FFd = fd;
  return true;
}

pid_t TInstanceLock::Holder() const {
  if (FFileName.empty()) return 0;
  int fd = ::open(FFileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  pid_t holder = 0;
  // Held only when the lock cannot be taken: a file left behind by a crash names nobody.
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    char buf[32] = {};
    ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n > 0) holder = ParsePid(std::string(buf, static_cast<std::size_t>(n)));
  } else {
    ::flock(fd, LOCK_UN);
  }
  ::close(fd);
  return holder;
}

void TInstanceLock::Release() {
  if (FFd < 0) return;
  ::flock(FFd, LOCK_UN);
  ::close(FFd);
  FFd = -1;
}

pid_t ParsePid(const std::string& Text) {
  std::size_t b = Text.find_first_not_of(" \t");
  std::size_t e = Text.find_last_not_of(" \t\r\n");
  if (b == std::string::npos) return 0;
  std::string t = Text.substr(b, e - b + 1);
  if (t.empty() || t.size() > 10) return 0;
  long long v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v > INT_MAX ? 0 : static_cast<pid_t>(v);
}

std::string ProcessExe(pid_t Pid) {
  if (Pid <= 0) return {};
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/" + std::to_string(Pid) + "/exe", ec);
  return ec ? std::string() : p.string();
}

namespace {
uid_t InstanceOwner(pid_t Pid) {
  struct stat st {};
  if (::stat(("/proc/" + std::to_string(Pid)).c_str(), &st) != 0) return static_cast<uid_t>(-1);
  return st.st_uid;
}

bool InstanceGone(pid_t Pid) {
  if (::kill(Pid, 0) != 0) return errno == ESRCH;
  // A zombie has ended; only its parent's wait is missing.
  FILE* f = std::fopen(("/proc/" + std::to_string(Pid) + "/stat").c_str(), "r");
  if (!f) return true;
  char buf[512] = {};
  std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  std::string s(buf, n);
  std::size_t r = s.rfind(')');
  return r != std::string::npos && r + 2 < s.size() && s[r + 2] == 'Z';
}
}  // namespace

bool IsOtherInstance(pid_t Pid) {
  if (Pid <= 0 || Pid == ::getpid()) return false;
  if (InstanceOwner(Pid) != ::geteuid()) return false;
  std::string own = ProcessExe(::getpid());
  std::string other = ProcessExe(Pid);
  return !own.empty() && own == other;
}

bool KillInstance(pid_t Pid, int GraceMs) {
  if (!IsOtherInstance(Pid)) return false;
  ::kill(Pid, SIGTERM);
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(GraceMs);
  while (std::chrono::steady_clock::now() < until) {
    if (InstanceGone(Pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (InstanceGone(Pid)) return true;
  ::kill(Pid, SIGKILL);
  for (int i = 0; i < 100 && !InstanceGone(Pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return InstanceGone(Pid);
}

bool TerminateOtherInstances(int GraceMs) {
  bool ok = true;
  DIR* d = ::opendir("/proc");
  if (!d) return false;
  while (dirent* e = ::readdir(d)) {
    pid_t pid = ParsePid(e->d_name);
    if (pid > 0 && IsOtherInstance(pid) && !KillInstance(pid, GraceMs)) ok = false;
  }
  ::closedir(d);
  return ok;
}

}  // namespace korvi
