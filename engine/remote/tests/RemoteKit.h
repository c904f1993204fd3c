#pragma once
// Test kit of the remoting: a korvi-server child process on a temporary data folder and a free
// loopback port, and a client engine logged in to it over TLS.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "engine/remote/client/nxrcRemoteServer.h"
#include "engine/remote/nxrmServerHandler.h"
#include "engine/remote/transport/nxtrInProcess.h"
#include "engine/remote/transport/nxtrLocalSocket.h"
#include "engine/remote/transport/nxtrSharedMemory.h"
#include "engine/remote/transport/nxtrTlsTcp.h"

namespace korvi::test {

constexpr const char* kUser = "jana";
constexpr const char* kPassword = "Tajne-heslo 1";

class TServerProcess {
public:
  explicit TServerProcess(const std::string& aProgram) : Program(aProgram) {
    char tmpl[] = "/tmp/korvi-remote-XXXXXX";
    Folder = mkdtemp(tmpl);
    std::filesystem::create_directories(Folder + "/data/db");
    // The server serves a data folder that is its owner's alone.
    ::chmod((Folder + "/data").c_str(), 0700);
    Settings = Folder + "/server.ini";
    std::ofstream(Settings) << "[server]\nlisten=127.0.0.1\nport=0\nwatchdog-interval=500\n"
                               "lost-connection-timeout=1000\nlocal-socket=" << Folder << "/sock/korvi.sock\n"
                               "local-discovery=on\ndiscovery-port=" << DiscoveryPort << "\nshared-memory=t"
                            << getpid() << "-" << DiscoveryPort << "\n[users]\n"
                            << kUser << "=" << nxHashPassword(kPassword, 2000) << "\n"
                            << "[databases]\nDATA=db\n";
    ::chmod(Settings.c_str(), 0600);
  }
  ~TServerProcess() {
    Kill(SIGTERM);
    // A killed server cannot take its object away itself.
    if (!SharedMemory.empty()) ::shm_unlink(nxSharedMemoryServerObject(SharedMemory).c_str());
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
  // Starts the program (on Port when it is known) and reads its port and fingerprint: true only
  // when the new process announced them. A known port another process holds for the moment (the
  // system hands out the same range for the outgoing connections of everything running beside)
  // is asked for again for a few seconds.
  bool Start() {
    for (int attempt = 0;; ++attempt) {
      if (StartOnce()) return true;
      Kill(SIGKILL);
      if (Port == 0 || attempt >= 40) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  void Kill(int aSignal) {
    if (Pid <= 0) return;
    ::kill(Pid, aSignal);
    int st = 0;
    waitpid(Pid, &st, 0);
    Pid = -1;
  }

  bool StartOnce() {
    int out[2];
    if (pipe(out) != 0) return false;
    Pid = fork();
    if (Pid == 0) {
      dup2(out[1], 1);
      close(out[0]);
      std::string port = std::to_string(Port);
      execl(Program.c_str(), Program.c_str(), "--data", (Folder + "/data").c_str(), "--settings", Settings.c_str(),
            "--port", port.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char line[512];
    std::uint16_t port = 0;
    Fingerprint.clear();
    for (int i = 0; i < 6 && fgets(line, sizeof line, f); ++i) {
      std::string l(line);
      while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
      if (l.rfind("PORT ", 0) == 0) port = static_cast<std::uint16_t>(std::stoi(l.substr(5)));
      if (l.rfind("FINGERPRINT ", 0) == 0) Fingerprint = l.substr(12);
      if (l.rfind("LOCAL ", 0) == 0) LocalSocket = l.substr(6);
      if (l.rfind("SHARED ", 0) == 0) SharedMemory = l.substr(7);
      if (l.rfind("DATA ", 0) == 0) break;
    }
    fclose(f);
    if (port == 0 || Fingerprint.empty()) return false;
    Port = port;
    return true;
  }

  std::string Program;
  std::string Folder;
  std::string Settings;
  std::uint16_t Port = 0;
  std::string Fingerprint;
  std::string LocalSocket;
  std::string SharedMemory;
  // A loopback port for the local discovery, different for every server of the test run.
  std::uint16_t DiscoveryPort = static_cast<std::uint16_t>(20000 + (getpid() * 7 + sCount++ * 13) % 20000);
  static inline int sCount = 0;
  pid_t Pid = -1;
};

// A client: transport, engine and one session.
struct TRemoteClient {
  TRemoteClient(const TServerProcess& aServer, std::string aFingerprint = std::string())
      : TRemoteClient(aServer.Port, aFingerprint.empty() ? aServer.Fingerprint : aFingerprint) {}
  TRemoteClient(std::uint16_t aPort, const std::string& aFingerprint)
      : TRemoteClient(
            std::make_unique<TnxTlsTcpClientTransport>("127.0.0.1", aPort, TnxTlsClientTrust{"", aFingerprint})) {}
  explicit TRemoteClient(std::unique_ptr<TnxClientTransport> aTransport) {
    Transport = std::move(aTransport);
    Transport->CompressType = nxCompressZlib;
    Engine = std::make_unique<TnxRemoteServerEngine>();
    Engine->SetTransport(Transport.get());
  }
  ~TRemoteClient() {
    if (Session) TnxAbstractServerObject::Free(Session);
    Engine->SetActive(false);
    Transport->Stop();
  }
  TnxErrorCode Login(const std::string& aUser = kUser, const std::string& aPassword = kPassword) {
    return Engine->SessionOpen(Session, aUser, aPassword, "", 10000);
  }
  std::unique_ptr<TnxClientTransport> Transport;
  std::unique_ptr<TnxRemoteServerEngine> Engine;
  TnxAbstractSession* Session = nullptr;
};

// Runs SQL text on a database of a client (a time-out of aTimeout ms on the server); aPrepared
// is called between the preparation and the execution, and the result is let go of at once.
inline TnxErrorCode RunSql(TnxAbstractDatabase* aDb, const std::u16string& aText, std::uint32_t aTimeout,
                           const std::function<void()>& aPrepared = nullptr) {
  TnxAbstractStatement* st = nullptr;
  if (TnxErrorCode r = aDb->StatementAlloc(st, aTimeout)) return r;
  TnxMemoryStream out;
  TnxErrorCode r = st->Prepare(stQuery, aText, &out);
  if (aPrepared) aPrepared();
  TnxAbstractCursor* result = nullptr;
  if (r == 0) r = st->Exec(result, omReadOnly, nullptr);
  if (result) TnxAbstractServerObject::Free(result);
  TnxAbstractServerObject::Free(st);
  return r;
}

}  // namespace korvi::test
