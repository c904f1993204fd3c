#pragma once
// One running program per user and executable: a lock file in the user's runtime folder, held
// locked (flock) by the running instance and naming its process. A second start finds it there;
// ending another instance acts only on processes of the same user that run the same executable,
// never on the own process.

#include <string>
#include <sys/types.h>

namespace korvi {

// The user's runtime folder ($XDG_RUNTIME_DIR, else a folder of our own below the temporary
// folder, made with mode 0700 and refused when another user owns it).
std::string UserRuntimeDir();

class TInstanceLock {
public:
  // The lock file of an executable: "<runtime folder>/korvi-<file name>-<hash of the path>.lock".
  explicit TInstanceLock(std::string FileName);
  ~TInstanceLock();
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;

  static std::string FileNameFor(const std::string& ExeName);

  // Takes the lock and writes the own process identifier; false when another process holds it.
  bool Acquire();
  // The process that holds the lock now, or 0 when nobody does (a file left by a crash is free).
  pid_t Holder() const;
  void Release();
  bool Held() const { return FFd >= 0; }
  const std::string& FileName() const { return FFileName; }

private:
  std::string FFileName;
  int FFd = -1;
};

// The executable of a process (/proc/<pid>/exe), empty when it cannot be read.
std::string ProcessExe(pid_t Pid);
// Whether the process runs under the own user and the same executable, and is not the own one.
bool IsOtherInstance(pid_t Pid);
// "/kill": asks the process to close (SIGTERM) and, when it has not ended within Grace
// milliseconds, terminates it (SIGKILL). Only another instance is touched; false otherwise or
// when it could not be ended.
bool KillInstance(pid_t Pid, int GraceMs);
// "Ano" of the instance question: ends every other instance (same user, same executable);
// false when any of them could not be ended.
bool TerminateOtherInstances(int GraceMs);
// The decimal process identifier of "/kill"'s argument; text that is no number counts as 0.
pid_t ParsePid(const std::string& Text);

}  // namespace korvi
