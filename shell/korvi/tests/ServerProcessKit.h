#pragma once
// korvi-server for the tests of the running program: a server process of the test's own, with the
// application server, on folders of its own; a program logs in over its Unix socket.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/remote/nxrmServerHandler.h"
#include "cmake/ProgramPaths.h"
#include "shell/startup/MapInit.h"
#include "shell/startup/R_ShellPaths.h"

namespace korvi::programtest {

// korvi-server --app KORVI on a loopback port chosen by the system, on folders of its own; it ends
// with the test.
class TKorviServerProcess {
public:
  TKorviServerProcess() {
    char tmpl[] = "/tmp/korvi-shut-server-XXXXXX";
    Folder = mkdtemp(tmpl);
    std::filesystem::create_directories(Folder + "/data");
    ::chmod((Folder + "/data").c_str(), 0700);
    Settings = Folder + "/server.ini";
    // The engine account of the clients, and the Unix socket over which the server knows the
    // program's operating-system account.
    std::ofstream(Settings) << "[server]\nlisten=127.0.0.1\nport=0\nlocal-socket=" << Folder
                            << "/korvi.sock\n[users]\n$bpu21$=" << nxHashPassword(EnginePassword, 2000) << "\n";
    ::chmod(Settings.c_str(), 0600);
  }
  ~TKorviServerProcess() {
    Stop();
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
  // Started and its first lines read (the port and the certificate's fingerprint).
  bool Start() {
#ifndef KORVI_SERVER_PROGRAM
    return false;
#else
    int out[2];
    if (::pipe(out) != 0) return false;
    Pid = ::fork();
    if (Pid == 0) {
      ::dup2(out[1], 1);
      const int err = ::open((Folder + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(err, 2);
      ::close(out[0]);
      ::execl(KORVI_SERVER_PROGRAM, KORVI_SERVER_PROGRAM, "--data", (Folder + "/data").c_str(), "--settings",
              Settings.c_str(), "--app", "KORVI", "--app-store", (Folder + "/store").c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    FILE* f = ::fdopen(out[0], "r");
    char line[512];
    while (f && std::fgets(line, sizeof line, f)) {
      std::string l(line);
      while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
      if (l.rfind("PORT ", 0) == 0) Port = std::stoi(l.substr(5));
      if (l.rfind("FINGERPRINT ", 0) == 0) Fingerprint = l.substr(12);
      if (l.rfind("LOCAL ", 0) == 0) Socket = l.substr(6);
      if (l.rfind("DATA ", 0) == 0) break;
    }
    if (f) std::fclose(f);
    return Port > 0 && !Fingerprint.empty() && !Socket.empty();
#endif
  }
  void Stop() {
    if (Pid <= 0) return;
    ::kill(Pid, SIGTERM);
    int status = 0;
    ::waitpid(Pid, &status, 0);
    Pid = -1;
  }
  std::string StdErr() const {
    std::ifstream f(Folder + "/stderr.txt");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::string Folder, Settings, Fingerprint, Socket;
  const std::string EnginePassword = "Heslo-motoru-zkousky-9";
  int Port = 0;
  pid_t Pid = -1;
};

// The program's connection file in Root names the server's Unix socket (the operating-system
// account logs in there without a dialog) and the file of the engine account's password.
inline void ConnectToServer(const TKorviServerProcess& Server, const std::string& Root) {
  const std::string password = Root + "/korvi-server.heslo";
  std::ofstream(password) << Server.EnginePassword << "\n";
  ::chmod(password.c_str(), 0600);
  TConnectionCfg cfg;
  cfg.Address = "unix:" + Server.Socket;
  cfg.EnginePasswordFile = password;
  WriteConnectionFile(Root + "/korvi.asc", cfg);
  SetConnectionFileOverride(Root + "/korvi.asc");
}

}  // namespace korvi::programtest
