#pragma once
// The routes by which the engine back end's tests reach the engine: embedded (ctLocalServer,
// "MaxRAM=50"), an in-process server of the test program (ctLocalCOM) and korvi-server started
// by the test as a child process (ctTCP over TLS, ctNamedPipe over its Unix socket,
// ctSharedMemory). The kit makes the server and the folder the tests' database lives in, and
// fills the session's configuration.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dbaccess/JIV.h"
#include "dbaccess/JIV_LocalServer.h"
#include "dbaccess/tests/DbfTestUtils.h"
#include "engine/remote/tests/RemoteKit.h"

namespace korvi::vizertest {

struct TVizerRoute {
  const char* Name;
  TjivConnectionType Conn;
};

inline const TVizerRoute kVizerRoutes[] = {
    {"Embedded", ctLocalServer},
    {"InProcess", ctLocalCOM},
    {"Tcp", ctTCP},
    {"UnixSocket", ctNamedPipe},
    {"SharedMemory", ctSharedMemory},
};

// korvi-server's path, defined by one file of each test program that reaches it (the file that
// gets the program's path from the build).
extern const char* const kVizerServerProgram;

inline std::string VizerRouteName(const ::testing::TestParamInfo<TVizerRoute>& Info) { return Info.param.Name; }

class TVizerServer {
public:
  ~TVizerServer() { Stop(); }
  // Starts the route's server and makes the database folder; false (with a failure recorded)
  // when it cannot.
  bool Start(const TVizerRoute& Route, std::string Tag) {
    FRoute = Route;
    // A parameterised test's name holds "/": the folder's name must not.
    for (char& c : Tag)
      if (c == '/') c = '_';
    switch (Route.Conn) {
      case ctLocalServer:
        Folder = dbftest::MakeTempFolder(Tag);
        return !Folder.empty();
      case ctLocalCOM:
        // The in-process server's folder may lie in memory too (InMemory): see VizerFixture.
        if (InMemory && std::filesystem::is_directory("/dev/shm")) {
          std::string tmpl = "/dev/shm/jivsrv_" + Tag + "_XXXXXX";
          std::vector<char> buf(tmpl.begin(), tmpl.end());
          buf.push_back('\0');
          if (const char* dir = mkdtemp(buf.data())) Folder = dir;
        }
        if (Folder.empty()) Folder = dbftest::MakeTempFolder(Tag);
        if (Folder.empty()) return false;
        // The server's data folder is no database itself: the database is a folder inside it.
        LocalRoot = Folder;
        Folder = LocalRoot + "/db";
        std::filesystem::create_directories(Folder);
        Local.Start(LocalRoot);
        return Local.Running();
      default:
        Process = std::make_unique<test::TServerProcess>(kVizerServerProgram);
        if (!Process->Start()) {
          ADD_FAILURE() << "korvi-server did not start";
          return false;
        }
        Folder = Process->Folder + "/data/db";
        return true;
    }
  }
  void Fill(TjivSessionConfig& Cfg) const {
    Cfg.DBType = stVizer4;
    Cfg.ConnType = FRoute.Conn;
    switch (FRoute.Conn) {
      case ctLocalServer:
        Cfg.Params = "MaxRAM=50";
        break;
      case ctLocalCOM:
        Cfg.Host = Local.Host();
        break;
      case ctTCP:
        Cfg.Host = "127.0.0.1";
        Cfg.Port = Process->Port;
        Cfg.Params = "Fingerprint=" + Process->Fingerprint;
        break;
      case ctNamedPipe:
        Cfg.Host = Process->LocalSocket;
        break;
      default:
        Cfg.Host = Process->SharedMemory;
        break;
    }
    if (Process) {
      Cfg.User = test::kUser;
      Cfg.Password = test::kPassword;
    }
  }
  // The database "DATA" over DataFolder (Folder or one of the test's own for the embedded
  // engine): made by the session where clients may name databases, named by korvi-server's
  // settings otherwise.
  bool MakeDatabase(const Ref<IjivSession>& Session, const std::string& DataFolder) {
    if (Process) return Session->DatabaseExists("DATA");
    return Session->DatabaseCreate("DATA", {TVariant(DataFolder)});
  }
  void Stop() {
    Local.Stop();
    Process.reset();
    if (!Folder.empty() && (FRoute.Conn == ctLocalServer || FRoute.Conn == ctLocalCOM)) {
      std::error_code ec;
      std::filesystem::remove_all(LocalRoot.empty() ? Folder : LocalRoot, ec);
    }
    Folder.clear();
    LocalRoot.clear();
  }

  std::string Folder;
  // Set before Start: the in-process server's folder is made in memory where there is one.
  bool InMemory = false;
  // The in-process server's data folder (Folder is the database inside it).
  std::string LocalRoot;
  TjivLocalServer Local;
  std::unique_ptr<test::TServerProcess> Process;

private:
  TVizerRoute FRoute{"", ctLocalServer};
};

}  // namespace korvi::vizertest
