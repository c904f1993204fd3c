#pragma once
// The kill series' child: the test program started again as a child that commits in a loop and
// reports each commit it finished (an int64 on descriptor 3), killed with SIGKILL at a chosen moment.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace korvi::test {

struct TKilledChild {
  std::int64_t Reported = 0;  // the highest commit the child reported
  bool Signalled = false;     // the kill ended it (not an exit of its own)
  std::string ChildError;     // what it wrote to its error output
};

// Starts this program as `Program --gtest_filter=Filter` with the variables of Env set, kills it
// DelayMs after its first report (AfterFirst; at most 20 s waited for) or after its start, and
// gathers its reports; NoReport stands in Reported while it reported nothing.
inline TKilledChild RunKilledChild(const char* Program, const std::string& Filter,
                                   const std::vector<std::pair<std::string, std::string>>& Env, int DelayMs,
                                   bool AfterFirst, std::int64_t NoReport = 0) {
  TKilledChild c;
  c.Reported = NoReport;
  int fds[2], err[2];
  if (::pipe2(fds, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const std::string filter = "--gtest_filter=" + Filter;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 3);
    ::dup2(err[1], 2);
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 1);
    for (const auto& [name, value] : Env) ::setenv(name.c_str(), value.c_str(), 1);
    ::execl("/proc/self/exe", Program, filter.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  ::close(err[1]);
  std::int64_t v = 0;
  if (AfterFirst) {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 20000) > 0 && ::read(fds[0], &v, sizeof(v)) == sizeof(v)) c.Reported = v;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(DelayMs));
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  c.Signalled = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  while (::read(fds[0], &v, sizeof(v)) == sizeof(v)) c.Reported = std::max(c.Reported, v);
  char buf[512];
  ssize_t n;
  while ((n = ::read(err[0], buf, sizeof(buf))) > 0) c.ChildError.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  ::close(err[0]);
  if (!c.Signalled) c.ChildError += " (the child ended by itself, status " + std::to_string(status) + ")";
  return c;
}

}  // namespace korvi::test
