// korvi-server: the engine server. Serves the data folder given (or a new temporary one) to
// clients over TLS on TCP; users and limits come from its settings file (mode 0600). The data
// folder must be its owner's alone (mode 0700, made so when missing). The settings file, the
// certificate and its key never lie in the data folder: by default they live in the folder
// "<data>.korvi-server" beside it (server/ServerLayout.h), and the server refuses to start when
// any of them lies inside.
//
//   korvi-server [--data DIR] [--settings FILE] [--port N] [--listen ADDRESS] [--local SOCKET]
//                [--shared NAME] [--app NAME [--app-store DIR]]
//   korvi-server --hash-password        (reads a password on standard input, prints its line)
//
// On start it prints "PORT <n>", "FINGERPRINT <sha-256 of its certificate>", "LOCAL <socket>" and
// "SHARED <name>" (when it serves them) and "DATA <folder>", one per line, and serves until SIGINT
// or SIGTERM.
//
// With --app it also serves the application NAME to the application-server client: its requests
// on the engine sessions of every channel, its accounts (the first user is the operating-system
// account that runs the server, an administrator who logs in by that account). The accounts and
// the password hashes live in the folder of --app-store (by default the data folder's path
// followed by ".korvi-app"), outside the data folder, so that no client session opens them; the
// application server's log (log-ins, refusals; never a password) is korvi-server.log there.

#include <errno.h>
#include <malloc.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "appserver/accounts/T_JivAccounts.h"
#include "base/R_Log.h"
#include "appserver/server/S_AppRecord.h"
#include "appserver/server/S_AppServer.h"
#include "engine/base/nxllException.h"
#include "engine/remote/host/nxrhServerHost.h"
#include "engine/remote/nxrmServerHandler.h"
#include "engine/remote/transport/nxtrLocalSocket.h"
#include "engine/remote/transport/nxtrSharedMemory.h"
#include "engine/remote/transport/nxtrTlsTcp.h"
#include "engine/sqlrun/nxsqlStatementMemory.h"
#include "engine/storage/nxsrBlobEngineBase.h"
#include "rtl/SysUtils.h"
#include "server/ServerLayout.h"
#include "server/ServerSettings.h"

using namespace korvi;

namespace {
int Fail(const std::string& aText) {
  std::cerr << "korvi-server: " << aText << std::endl;
  return 1;
}
// The reason alone: the engine's exceptions dress their message for a dialog.
std::string Reason(const std::exception& aError) {
  if (auto* e = dynamic_cast<const EnxBaseException*>(&aError); e && !e->ErrorString().empty()) return e->ErrorString();
  return aError.what();
}
// The allocator's settings for a server of many threads: glibc gives each thread that allocates
// at once an arena of its own (up to eight a core) and keeps what was freed in it, so memory
// stayed allocated long after a peak of large requests (1.2 GB after one, 415 MB with a single
// arena). A few arenas, large blocks (message bodies, replies, BLOB pieces) mapped on their own
// whatever sizes came before (a fixed threshold, not one that rises with each large block
// freed), and the top of a heap trimmed once 4 MiB are free there give memory back after a
// peak; the handler trims the arenas after a request that held much. A setting the environment
// makes (MALLOC_ARENA_MAX and the like) is left as it is.
void ConfigureAllocator() {
  if (!std::getenv("MALLOC_ARENA_MAX")) ::mallopt(M_ARENA_MAX, 4);
  if (!std::getenv("MALLOC_MMAP_THRESHOLD_")) ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
  if (!std::getenv("MALLOC_TRIM_THRESHOLD_")) ::mallopt(M_TRIM_THRESHOLD, 4 << 20);
}
}  // namespace

int main(int argc, char** argv) {
  ConfigureAllocator();
  std::string data, settingsFile, listen, local, shared, app, appStore;
  long port = -1;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (a == "--data") data = next();
    else if (a == "--settings") settingsFile = next();
    else if (a == "--listen") listen = next();
    else if (a == "--local") local = next();
    else if (a == "--shared") shared = next();
    else if (a == "--app") {
      app = next();
      if (app.empty()) return Fail("Chybí jméno aplikace.");
    } else if (a == "--app-store") {
      appStore = next();
      if (appStore.empty()) return Fail("Chybí složka účtů.");
    }
    else if (a == "--port") {
      std::string v = next();
      char* end = nullptr;
      port = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || port < 0 || port > 65535) return Fail("Neplatný port: " + v);
    } else if (a == "--hash-password") {
      std::string pwd;
      std::getline(std::cin, pwd);
      if (pwd.empty()) return Fail("Heslo nesmí být prázdné.");
      std::cout << nxHashPassword(pwd) << std::endl;
      return 0;
    } else {
      return Fail("Neznámý přepínač: " + a);
    }
  }
  // Blocked here, taken by sigwait below: no handler runs inside the engine's threads.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  signal(SIGPIPE, SIG_IGN);

  if (data.empty()) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "korvi-server-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return Fail("Dočasnou složku nelze vytvořit.");
    data = tmpl;
  }
  std::error_code ec;
  try {
    // The same check as the in-process server's: made private when missing, and a folder others
    // may read or change, or another account's, is refused.
    nxEnsurePrivateFolder(data);
  } catch (const std::exception& e) {
    return Fail(Reason(e));
  }
  data = std::filesystem::canonical(data, ec).string();
  if (ec) return Fail("Datová složka není dostupná: " + data);
  // The server's own files live outside the data folder, whose subfolders clients open.
  if (settingsFile.empty()) {
    const std::string config = DefaultServerConfigFolder(data);
    // The files of the older layout, which kept them in the data folder: moved by the
    // administrator, never taken up or left behind silently.
    for (const char* name : {"korvi-server.ini", "korvi-server.crt", "korvi-server.key"}) {
      const std::string old = data + "/" + name;
      if (std::filesystem::exists(std::filesystem::symlink_status(old, ec)))
        return Fail("Soubor " + old + " leží v datové složce, kam sahají klienti serveru; přesuňte soubory " +
                    "korvi-server.ini, korvi-server.crt a korvi-server.key do složky " + config + ".");
    }
    try {
      nxEnsurePrivateFolder(config);
    } catch (const std::exception& e) {
      return Fail("Složka nastavení serveru: " + Reason(e));
    }
    settingsFile = config + "/korvi-server.ini";
  }
  std::string error;
  if (!CheckFilesOutsideDataFolder(data, {{"Soubor nastavení", settingsFile}}, error)) return Fail(error);
  if (!std::filesystem::exists(std::filesystem::symlink_status(settingsFile, ec)) &&
      !CreateServerSettings(settingsFile, error))
    return Fail(error);
  TServerSettings s;
  if (!LoadServerSettings(settingsFile, s, error)) return Fail(error);
  if (port >= 0) s.Port = static_cast<std::uint16_t>(port);
  if (!listen.empty()) s.Listen = listen;
  if (!local.empty()) s.LocalSocket = local;
  if (!shared.empty()) s.SharedMemory = shared;
  std::string dir = std::filesystem::path(settingsFile).parent_path().string();
  if (dir.empty()) dir = ".";
  if (s.Certificate.empty()) s.Certificate = dir + "/korvi-server.crt";
  if (s.Key.empty()) s.Key = dir + "/korvi-server.key";
  if (!app.empty() && appStore.empty()) appStore = data + ".korvi-app";
  if (!CheckFilesOutsideDataFolder(
          data, {{"Certifikát serveru", s.Certificate}, {"Klíč serveru", s.Key}, {"Složka účtů", appStore}}, error))
    return Fail(error);
  // The application record: the settings' section, written with the defaults on the first start
  // that serves the application, together with the databases it names where the settings name
  // none of theirs.
  TAppRecordSettings record;
  if (!app.empty() && !s.HasApplication) {
    record = DefaultAppRecordSettings();
    std::string text = AppRecordSectionText(record), databases;
    for (const std::string name : {AppRecordDataDatabase, AppRecordSettingsDatabase}) {
      bool named = false;
      for (const auto& d : s.Databases) named = named || d.first == name;
      if (named) continue;
      const std::string folder = AnsiLowerCase(name);
      if (::mkdir((data + "/" + folder).c_str(), 0700) != 0 && errno != EEXIST)
        return Fail("Složku databáze " + name + " nelze vytvořit: " + data + "/" + folder);
      s.Databases.emplace_back(name, folder);
      databases += name + "=" + folder + "\n";
    }
    if (!databases.empty()) text += "\n# The databases the application record names.\n[databases]\n" + databases;
    if (!AppendServerSettings(settingsFile, text, error)) return Fail(error);
    std::cerr << "korvi-server: do souboru nastavení " << settingsFile
              << " zapsán záznam aplikace s výchozími hodnotami (oddíl [application])" << std::endl;
  } else if (!app.empty()) {
    for (const TServerSettings::TLine& line : s.Application)
      if (!ReadAppRecordLine(line.Key, line.Value, record, error))
        return Fail("Chybná hodnota na řádku " + std::to_string(line.No) + " souboru nastavení: " + error);
  }

  try {
    nxTlsEnsureCertificate(s.Certificate, s.Key, "korvi-server");
    // Whatever name leads to them from a database folder (a link an administrator made, a second
    // name of the same file), no file BLOB reads the server's secrets.
    for (const std::string& f : {settingsFile, s.Certificate, s.Key}) nxKeepFromFileBlobs(f);
    // Every statement of every session starts with this account (the engine's default unless the
    // settings name one).
    nxSqlSetStatementMemoryBudget(static_cast<std::int64_t>(s.StatementMemory));
    // The same start-up as the in-process server's: engine, SQL engine and command handler.
    TnxServerHost host(data);
    TnxEngineCommandHandler& handler = host.Handler();
    handler.SetUsers(s.Users);
    // A hash of fewer rounds than new ones get still admits its user, but a stolen settings file
    // gives its password up sooner: the administrator is told whose to make anew. (The server
    // never writes the settings file itself.)
    for (const TnxServerUser& u : s.Users)
      if (int rounds = nxPasswordHashRoundsOf(u.Hash); rounds < nxPasswordHashRounds)
        std::cerr << "korvi-server: heslo uživatele " << u.Name << " má v nastavení "
                  << (rounds == 0 ? std::string("nečitelný hash") : "hash jen o " + std::to_string(rounds) + " opakováních")
                  << " (nová hesla mají " << nxPasswordHashRounds
                  << "); vytvořte nový příkazem korvi-server --hash-password." << std::endl;
    for (const auto& [name, folder] : s.Databases)
      if (TnxErrorCode r = handler.AddAlias(name, folder)) {
        // The handler's own reason where it left one (a folder outside the data folder, the data
        // folder itself), else the code's text.
        TnxErrorCode last = 0;
        std::string why;
        EnxBaseException::GetLastConvertedException(last, why);
        return Fail("Databázi " + name + " nelze pojmenovat: " + (last == r && !why.empty() ? why : nxErrorCodeToText(r)));
      }
    handler.MaxReply = s.MaxMessageSize - 1024;
    // What the received messages of every connection may hold together, whatever their medium,
    // and beside them what the requests hold: replies, pieces read for them, statements.
    auto messageMemory = std::make_shared<TnxMessageMemory>(s.MaxTotalMessageMemory);
    handler.Memory = messageMemory;
    // The application server rides on the engine's handler: one handler per channel, so that it
    // knows by which one a client came.
    std::unique_ptr<IAccountStore> accounts;
    std::unique_ptr<TAppServer> appServer;
    TnxBaseCommandHandler* tlsHandler = &handler;
    TnxBaseCommandHandler* localHandler = &handler;
    TnxBaseCommandHandler* sharedHandler = &handler;
    std::unique_ptr<TAppCommandHandler> appTls, appLocal, appShared;
    if (!app.empty()) {
      TAppServerSettings as;
      as.AppName = app;
      as.AppTitle = app;
      as.DataFolder = data;
      as.Record = record;
      accounts = TJivAccountStore::OpenFolder(appStore);
      SetLogFileName(appStore + "/korvi-server.log");
      if (CreateFirstAccounts(*accounts, as.AppOwner, as.AppName, OsUserOfUid(::geteuid()), Now()))
        std::cerr << "korvi-server: založen první uživatel " << OsUserOfUid(::geteuid()) << std::endl;
      appServer = std::make_unique<TAppServer>(as, *accounts);
      appTls = std::make_unique<TAppCommandHandler>(&handler, appServer.get(), ckTls);
      appLocal = std::make_unique<TAppCommandHandler>(&handler, appServer.get(), ckLocalSocket);
      appShared = std::make_unique<TAppCommandHandler>(&handler, appServer.get(), ckUnprotected);
      tlsHandler = appTls.get();
      localHandler = appLocal.get();
      sharedHandler = appShared.get();
    }
    TnxTlsTcpServerTransport transport;
    ApplyConnectionBounds(s, transport, messageMemory);
    transport.CommandHandler = tlsHandler;
    transport.ListenAddress = s.Listen;
    transport.Port = s.Port;
    transport.CertFile = s.Certificate;
    transport.KeyFile = s.Key;
    transport.Limits.MaxMessageSize = s.MaxMessageSize;
    transport.MaxConnections = s.MaxConnections;
    transport.WatchdogInterval = s.WatchdogInterval;
    transport.LostConnectionTimeout = s.LostConnectionTimeout;
    transport.CompressType = nxCompressZlib;
    if (!s.LoginKey.empty()) transport.LoginKey = s.LoginKey;
    transport.Open();
    TnxLocalServerTransport localTransport;
    if (!s.LocalSocket.empty()) {
      ApplyConnectionBounds(s, localTransport, messageMemory);
      localTransport.CommandHandler = localHandler;
      localTransport.SocketPath = s.LocalSocket;
      localTransport.ServerName = "korvi-server";
      localTransport.AnswerDiscovery = s.LocalDiscovery;
      localTransport.DiscoveryPort = s.DiscoveryPort;
      localTransport.Limits.MaxMessageSize = s.MaxMessageSize;
      localTransport.MaxConnections = s.MaxConnections;
      localTransport.WatchdogInterval = s.WatchdogInterval;
      localTransport.LostConnectionTimeout = s.LostConnectionTimeout;
      if (!s.LoginKey.empty()) localTransport.LoginKey = s.LoginKey;
      localTransport.Open();
    }
    TnxSharedMemoryServerTransport sharedTransport;
    if (!s.SharedMemory.empty()) {
      ApplyConnectionBounds(s, sharedTransport, messageMemory);
      sharedTransport.CommandHandler = sharedHandler;
      sharedTransport.ServerName = s.SharedMemory;
      sharedTransport.Limits.MaxMessageSize = s.MaxMessageSize;
      sharedTransport.MaxConnections = s.MaxConnections;
      sharedTransport.WatchdogInterval = s.WatchdogInterval;
      sharedTransport.LostConnectionTimeout = s.LostConnectionTimeout;
      if (!s.LoginKey.empty()) sharedTransport.LoginKey = s.LoginKey;
      sharedTransport.Open();
    }
    std::cout << "PORT " << transport.BoundPort() << "\n"
              << "FINGERPRINT " << nxTlsCertificateFingerprint(s.Certificate) << "\n";
    if (!s.LocalSocket.empty()) std::cout << "LOCAL " << s.LocalSocket << "\n";
    if (!s.SharedMemory.empty()) std::cout << "SHARED " << s.SharedMemory << "\n";
    std::cout << "DATA " << data << std::endl;
    if (s.Users.empty()) std::cerr << "korvi-server: v nastavení není žádný uživatel, nikdo se nepřihlásí." << std::endl;
    int sig = 0;
    sigwait(&stop, &sig);
    // Running statements are cancelled first and no new work is taken, so that no transport
    // waits for a client's long statement; what is left open is rolled back as its session goes.
    handler.Shutdown();
    sharedTransport.Close();
    localTransport.Close();
    transport.Close();
  } catch (const std::exception& e) {
    return Fail(Reason(e));
  }
  return 0;
}
