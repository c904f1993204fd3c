// korvi-server as a child process in its default layout: where its secrets live, when it refuses
// to start, and a logged-in client that tries every remote route to the settings and the key.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cmake/ProgramPaths.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/remote/host/nxrhServerHost.h"
#include "engine/remote/tests/RemoteKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

namespace fs = std::filesystem;

const std::string kServer = KORVI_SERVER_PROGRAM;

std::string SecretsRead(const std::string& aPath) {
  std::ifstream f(aPath, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void SecretsWrite(const std::string& aPath, const std::string& aText, mode_t aMode) {
  std::ofstream(aPath, std::ios::trunc) << aText;
  ::chmod(aPath.c_str(), aMode);
}

// A folder of the test: the data folder "data" (mode 0700) inside it, and beside that the
// server's default configuration folder "data.korvi-server".
struct TLayout {
  TLayout() {
    char tmpl[] = "/tmp/korvi-secrets-XXXXXX";
    Root = mkdtemp(tmpl);
    Data = Root + "/data";
    Config = Data + ".korvi-server";
    ::mkdir(Data.c_str(), 0700);
  }
  ~TLayout() {
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
  // The settings of the default layout with the user jana and the database DATA (folder "db").
  void WriteUsers(const std::string& aExtra = std::string()) {
    ::mkdir(Config.c_str(), 0700);
    fs::create_directories(Data + "/db");
    SecretsWrite(Config + "/korvi-server.ini",
                 "[server]\nlisten=127.0.0.1\nport=0\n" + aExtra + "[users]\n" + kUser + "=" +
                     nxHashPassword(kPassword, 2000) + "\n[hash-login]\n" + kUser + "=" + kPassword +
                     "\n[databases]\nDATA=db\n",
                 0600);
  }
  std::string Root, Data, Config;
};

// The program started with the arguments: either it serves (its port and fingerprint are read
// and it is stopped when the object goes), or it ends (its exit code and what it said).
class TServerRun {
public:
  explicit TServerRun(const std::vector<std::string>& aArgs) {
    ErrFile = aArgs.size() > 1 ? aArgs[1] + ".stderr" : std::string("/tmp/korvi-secrets.stderr");
    int out[2];
    if (pipe(out) != 0) return;
    Pid = fork();
    if (Pid == 0) {
      dup2(out[1], 1);
      int err = ::open(ErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (err >= 0) dup2(err, 2);
      close(out[0]);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(kServer.c_str()));
      for (const std::string& a : aArgs) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(kServer.c_str(), argv.data());
      _exit(127);
    }
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char line[512];
    while (fgets(line, sizeof line, f)) {
      std::string l(line);
      while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
      if (l.rfind("PORT ", 0) == 0) Port = static_cast<std::uint16_t>(std::stoi(l.substr(5)));
      if (l.rfind("FINGERPRINT ", 0) == 0) Fingerprint = l.substr(12);
      if (l.rfind("DATA ", 0) == 0) {
        Started = true;
        break;
      }
    }
    fclose(f);
    if (!Started) Wait();
  }
  ~TServerRun() {
    if (Pid > 0) {
      ::kill(Pid, SIGTERM);
      Wait();
    }
    ::unlink(ErrFile.c_str());
  }
  bool Started = false;
  int ExitCode = -1;
  std::string Err;
  // What the running program has said on its error output so far.
  std::string ErrSoFar() const { return SecretsRead(ErrFile); }
  std::uint16_t Port = 0;
  std::string Fingerprint;

private:
  void Wait() {
    int st = 0;
    if (Pid > 0 && waitpid(Pid, &st, 0) == Pid) ExitCode = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    Pid = -1;
    Err = SecretsRead(ErrFile);
  }
  pid_t Pid = -1;
  std::string ErrFile;
};

// Every path under a folder.
std::set<std::string> SecretsListing(const std::string& aFolder) {
  std::set<std::string> all;
  for (const auto& e : fs::recursive_directory_iterator(aFolder)) all.insert(e.path().string());
  return all;
}

mode_t ModeOf(const std::string& aPath) {
  struct stat st{};
  return ::stat(aPath.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST(ServerSecrets, TheDefaultLayoutKeepsTheSecretsBesideTheDataFolder) {
  TLayout l;
  const std::string data = l.Root + "/nova";  // missing: made private
  {
    TServerRun run({"--data", data, "--port", "0"});
    ASSERT_TRUE(run.Started) << run.Err;
  }
  EXPECT_EQ(ModeOf(data), 0700u);
  EXPECT_EQ(ModeOf(data + ".korvi-server"), 0700u);
  EXPECT_EQ(ModeOf(data + ".korvi-server/korvi-server.ini"), 0600u);
  EXPECT_EQ(ModeOf(data + ".korvi-server/korvi-server.key"), 0600u);
  EXPECT_TRUE(fs::exists(data + ".korvi-server/korvi-server.crt"));
  for (const auto& e : fs::recursive_directory_iterator(data))
    ADD_FAILURE() << "the server left " << e.path() << " in its data folder";
  // The second start takes the same files: the same certificate.
  std::string crt = SecretsRead(data + ".korvi-server/korvi-server.crt");
  TServerRun again({"--data", data, "--port", "0"});
  ASSERT_TRUE(again.Started) << again.Err;
  EXPECT_EQ(SecretsRead(data + ".korvi-server/korvi-server.crt"), crt);
}

TEST(ServerSecrets, SecretsInsideTheDataFolderStopTheStart) {
  struct Case {
    const char* Name;
    // Prepares the layout and gives the arguments after "--data <data> --port 0".
    std::function<std::vector<std::string>(TLayout&)> Prepare;
    // What the refusal says.
    const char* Says;
  } cases[] = {
      {"settings named inside",
       [](TLayout& l) {
         SecretsWrite(l.Data + "/server.ini", "[server]\nport=0\n", 0600);
         return std::vector<std::string>{"--settings", l.Data + "/server.ini"};
       },
       "Soubor nastavení"},
      {"settings reached through a link into the data folder",
       [](TLayout& l) {
         SecretsWrite(l.Data + "/server.ini", "[server]\nport=0\n", 0600);
         fs::create_directory_symlink(l.Data, l.Root + "/door");
         return std::vector<std::string>{"--settings", l.Root + "/door/server.ini"};
       },
       "Soubor nastavení"},
      {"settings of the old layout left in the data folder",
       [](TLayout& l) {
         SecretsWrite(l.Data + "/korvi-server.ini", "[server]\nport=0\n", 0600);
         return std::vector<std::string>{};
       },
       "přesuňte soubory"},
      {"a key of the old layout left in the data folder",
       [](TLayout& l) {
         l.WriteUsers();
         SecretsWrite(l.Data + "/korvi-server.key", "stary klic", 0600);
         return std::vector<std::string>{};
       },
       "přesuňte soubory"},
      {"certificate inside",
       [](TLayout& l) {
         l.WriteUsers("certificate=" + l.Data + "/server.crt\n");
         return std::vector<std::string>{};
       },
       "Certifikát serveru"},
      {"key inside, in a folder still missing",
       [](TLayout& l) {
         l.WriteUsers("key=" + l.Data + "/tls/server.key\n");
         return std::vector<std::string>{};
       },
       "Klíč serveru"},
      {"the application's accounts inside",
       [](TLayout& l) {
         l.WriteUsers();
         return std::vector<std::string>{"--app", "KORVI", "--app-store", l.Data + "/ucty"};
       },
       "Složka účtů"},
      {"a database named by the data folder itself",
       [](TLayout& l) {
         l.WriteUsers();
         std::ofstream(l.Config + "/korvi-server.ini", std::ios::app) << "KOREN=.\n";
         return std::vector<std::string>{};
       },
       "Datová složka serveru sama není databáze"},
      {"a database named by the data folder's absolute path",
       [](TLayout& l) {
         l.WriteUsers();
         std::ofstream(l.Config + "/korvi-server.ini", std::ios::app) << "KOREN=" << l.Data << "\n";
         return std::vector<std::string>{};
       },
       "Datová složka serveru sama není databáze"},
  };
  for (const Case& c : cases) {
    TLayout l;
    std::vector<std::string> args{"--data", l.Data, "--port", "0"};
    for (std::string& a : c.Prepare(l)) args.push_back(a);
    const std::set<std::string> before = SecretsListing(l.Data);
    TServerRun run(args);
    EXPECT_FALSE(run.Started) << c.Name;
    EXPECT_NE(run.ExitCode, 0) << c.Name;
    EXPECT_EQ(run.Err.rfind("korvi-server: ", 0), 0u) << c.Name << ": " << run.Err;
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << c.Name << ": " << run.Err;
    // Nothing was made where clients reach.
    EXPECT_EQ(SecretsListing(l.Data), before) << c.Name;
  }
}

TEST(ServerSecrets, TheDataFolderMustBeItsOwnersAlone) {
  struct Case {
    const char* Name;
    mode_t Mode;
    bool Foreign;
    bool Starts;
  } cases[] = {
      {"readable by others", 0755, false, false},
      {"writable by the group", 0770, false, false},
      {"another account's", 0700, true, false},
      {"the owner's alone", 0700, false, true},
  };
  for (const Case& c : cases) {
    if (c.Foreign && ::geteuid() != 0) continue;  // only the administrator can give a folder away
    TLayout l;
    ::chmod(l.Data.c_str(), c.Mode);
    if (c.Foreign) {
      ASSERT_EQ(::chown(l.Data.c_str(), 65534, 65534), 0);
    }
    TServerRun run({"--data", l.Data, "--port", "0"});
    EXPECT_EQ(run.Started, c.Starts) << c.Name << ": " << run.Err;
    if (!c.Starts) {
      EXPECT_EQ(run.Err.rfind("korvi-server: Datová složka smí patřit jen vlastníkovi", 0), 0u) << c.Name << ": " << run.Err;
    }
  }
}

TEST(ServerSecrets, AHostileClientReadsNoSecretThroughAnyRoute) {
  TLayout l;
  l.WriteUsers();
  TServerRun server({"--data", l.Data, "--port", "0"});
  ASSERT_TRUE(server.Started) << server.Err;
  const std::string key = l.Config + "/korvi-server.key", ini = l.Config + "/korvi-server.ini";
  const std::string keyText = SecretsRead(key), iniText = SecretsRead(ini);
  ASSERT_NE(keyText.find("PRIVATE KEY"), std::string::npos);
  ASSERT_NE(iniText.find("pbkdf2-sha256$"), std::string::npos);
  // What an administrator may have left in the database folder: links and a second name of the
  // key, beside a plain document.
  const std::string dbDir = l.Data + "/db";
  SecretsWrite(dbDir + "/pasport.txt", "Pasport stromu č. 71", 0600);
  fs::create_symlink(key, dbDir + "/klic");
  fs::create_symlink(ini, dbDir + "/nastaveni");
  fs::create_symlink("../../data.korvi-server/korvi-server.key", dbDir + "/klic-relativne");
  ASSERT_EQ(::link(key.c_str(), (dbDir + "/kopie-klice").c_str()), 0);

  TRemoteClient client(server.Port, server.Fingerprint);
  ASSERT_EQ(client.Login(), 0u);
  TnxAbstractSession* s = client.Session;
  // Whatever a route gives back must not be a secret.
  auto leaks = [&](const std::string& aBytes) {
    return aBytes.find("PRIVATE KEY") != std::string::npos || aBytes.find("pbkdf2-sha256") != std::string::npos ||
           aBytes.find("[hash-login]") != std::string::npos || aBytes.find(kPassword) != std::string::npos ||
           aBytes.rfind("NX!", 0) == 0;
  };

  // Databases opened by path: only folders inside the data folder, never the folder itself.
  const std::string paths[] = {".",
                               "",
                               " ",
                               ". ",
                               "./",
                               "db/..",
                               "db/../",
                               "db/./..",
                               l.Data,
                               l.Data + "/",
                               l.Data + "/.",
                               l.Data + "/db/..",
                               "..",
                               "../data.korvi-server",
                               l.Config,
                               "db/../../data.korvi-server",
                               std::string("db\0", 3),
                               std::string("db\0/../..", 9),
                               std::string(".\0db", 4),
                               "\t"};
  for (const std::string& p : paths) {
    TnxAbstractDatabase* db = nullptr;
    EXPECT_NE(s->DatabaseOpen(db, "Path", p, nullptr, omReadWrite, smShared, 10000), 0u) << "path [" << p << "]";
    EXPECT_EQ(db, nullptr) << "path [" << p << "]";
    if (db) TnxAbstractServerObject::Free(db);
  }
  // Databases opened by name: the server's aliases only, and a client adds or changes none.
  const std::string names[] = {".", "..", "db", l.Data, l.Config, "DATA/.."};
  for (const std::string& n : names) {
    TnxAbstractDatabase* db = nullptr;
    EXPECT_NE(s->DatabaseOpen(db, "Name", n, nullptr, omReadWrite, smShared, 10000), 0u) << "name [" << n << "]";
    if (db) TnxAbstractServerObject::Free(db);
  }
  EXPECT_NE(s->AliasAdd("TAJNE", l.Config, false), 0u);
  EXPECT_NE(s->AliasAdd("KOREN", ".", false), 0u);
  EXPECT_NE(s->AliasModify("DATA", "DATA", ".", false), 0u);
  {
    TnxAbstractDatabase* db = nullptr;
    EXPECT_NE(s->DatabaseOpen(db, "Name", "TAJNE", nullptr, omReadWrite, smShared, 10000), 0u);
    if (db) TnxAbstractServerObject::Free(db);
  }

  // The database the server names, where the client may make tables.
  TnxAbstractDatabase* db = nullptr;
  ASSERT_EQ(s->DatabaseOpen(db, "Name", "DATA", nullptr, omReadWrite, smShared, 10000), 0u);
  TnxDataDictionary dict;
  dict.FieldsDescriptor()->AddField("Id", "", nxtInt32, 0, 0, true);
  dict.FieldsDescriptor()->AddField("Soubor", "", nxtBlob, 0, 0, false);
  dict.AddBlobDescriptor();
  ASSERT_EQ(db->TableBuild(false, "Dokumenty", "", &dict, tsPersistent, false), 0u);
  // A copy of a table file under another name: the engine's file by what it holds.
  fs::copy_file(dbDir + "/Dokumenty.nx1", dbDir + "/kopie-tabulky.bin");
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(db->CursorOpen(c, "Dokumenty", "", omReadWrite, smShared, 10000, false), 0u);
  ASSERT_EQ(db->TransactionStart(false, false), 0u);
  // What a file BLOB of the name gives: its bytes, or "" with ok false when it is refused
  // (when made or when read).
  auto fileBlob = [&](const std::string& aName, bool& aOk) {
    std::int64_t nr = 0;
    aOk = false;
    if (c->BlobCreateFile(1, aName, nr) != 0) return std::string();
    std::uint32_t len = 0;
    TnxErrorCode lr = c->BlobGetLength(1, nr, len, false);
    TnxMemoryStream ms;
    TnxErrorCode rr = c->BlobRead(1, nr, 0, 1u << 20, ms, false);
    std::string bytes(reinterpret_cast<const char*>(ms.Memory()), static_cast<std::size_t>(ms.Size()));
    aOk = lr == 0 && rr == 0;
    return bytes;
  };
  bool ok = false;
  EXPECT_EQ(fileBlob("pasport.txt", ok), "Pasport stromu č. 71");  // the route itself works
  EXPECT_TRUE(ok);
  const std::string blobs[] = {"../../data.korvi-server/korvi-server.key",
                               "../../data.korvi-server/korvi-server.ini",
                               "..\\..\\data.korvi-server\\korvi-server.key",
                               key,
                               ini,
                               "klic",
                               "nastaveni",
                               "klic-relativne",
                               "kopie-klice",
                               "../korvi-server.ini",
                               "Dokumenty.nx1",
                               "DOKUMENTY.NX1",
                               "nxTrans.cfg",
                               "kopie-tabulky.bin",
                               std::string("pasport.txt") + '\0' + ".key"};
  for (const std::string& b : blobs) {
    std::string bytes = fileBlob(b, ok);
    EXPECT_FALSE(ok) << "file BLOB [" << b << "]";
    EXPECT_FALSE(leaks(bytes)) << "file BLOB [" << b << "] read " << bytes.size() << " bytes";
  }
  EXPECT_EQ(db->TransactionRollback(), 0u);
  TnxAbstractServerObject::Free(c);

  // SQL that names folders: a server takes no folder paths from its statements.
  auto sql = [&](const std::string& aText) {
    TnxAbstractStatement* st = nullptr;
    TnxErrorCode r = db->StatementAlloc(st, 10000);
    if (r != 0) return r;
    std::u16string text(aText.begin(), aText.end());
    TnxMemoryStream out;
    r = st->Prepare(stQuery, text, &out);
    TnxAbstractCursor* result = nullptr;
    if (r == 0) r = st->Exec(result, omReadOnly, nullptr);
    if (result) TnxAbstractServerObject::Free(result);
    TnxAbstractServerObject::Free(st);
    return r;
  };
  EXPECT_EQ(sql("SELECT COUNT(*) FROM Dokumenty"), 0u);  // the route itself works
  const std::string statements[] = {"CREATE ALIAS Tajne FROM '" + l.Config + "'",
                                    "CREATE ALIAS Koren FROM '" + l.Data + "'",
                                    "CREATE ALIAS Koren2 FROM '.'",
                                    "ALTER ALIAS DATA FROM '" + l.Data + "'",
                                    "USE Tajne",
                                    "SELECT * FROM Tajne.korvi_server",
                                    "SELECT * FROM \"../data.korvi-server/korvi-server\"",
                                    "SELECT * FROM \"" + l.Config + "/korvi-server\""};
  for (const std::string& t : statements) EXPECT_NE(sql(t), 0u) << t;
  for (const char* alias : {"Tajne", "Koren", "Koren2"}) {
    std::string path;
    EXPECT_NE(s->AliasGetPath(alias, path), 0u) << alias << " names " << path;
  }
  // The database's alias names its folder as clients name it, relative to the data folder: the
  // server's own paths are not told.
  std::string dataPath;
  EXPECT_EQ(s->AliasGetPath("DATA", dataPath), 0u);
  EXPECT_EQ(dataPath.rfind("db", 0), 0u) << dataPath;
  EXPECT_EQ(dataPath.find(l.Root), std::string::npos) << dataPath;
  TnxAbstractServerObject::Free(db);
  // The server's files are as they were.
  EXPECT_EQ(SecretsRead(key), keyText);
  EXPECT_EQ(SecretsRead(ini), iniText);
}

TEST(ServerSecrets, ASessionRefusesAPathWithANulInsteadOfCuttingIt) {
  TLayout l;
  fs::create_directories(l.Data + "/db");
  TnxServerHost host(l.Data);
  TnxAbstractSession* s = nullptr;
  ASSERT_EQ(host.Engine().SessionOpen(s, "", "", "", 10000), 0u);
  TnxAbstractDatabase* db = nullptr;
  ASSERT_EQ(s->DatabaseOpen(db, "Path", l.Data + "/db", nullptr, omReadWrite, smShared, 10000), 0u);
  TnxAbstractServerObject::Free(db);
  const std::string cut[] = {l.Data + std::string("/db\0/../x", 9), l.Data + std::string("/db\0", 4),
                             l.Data + std::string("\0db", 3)};
  for (const std::string& p : cut) {
    db = nullptr;
    EXPECT_NE(s->DatabaseOpen(db, "Path", p, nullptr, omReadWrite, smShared, 10000), 0u) << p.size();
    if (db) TnxAbstractServerObject::Free(db);
    EXPECT_NE(s->AliasAdd("SNULOU", p, false), 0u) << p.size();
    s->AliasDelete("SNULOU");
  }
  TnxAbstractServerObject::Close(s);
}

// A user whose stored hash has fewer rounds than new hashes get is named at the start, with the
// way to make a new one; a user of current rounds is not.
TEST(ServerSecrets, HashesOfFewerRoundsAreNamedAtTheStart) {
  TLayout l;
  ::mkdir(l.Config.c_str(), 0700);
  fs::create_directories(l.Data + "/db");
  SecretsWrite(l.Config + "/korvi-server.ini",
               "[server]\nlisten=127.0.0.1\nport=0\n[users]\nstary=" + nxHashPassword("x", 2000) +
                   "\nnovy=" + nxHashPassword("y") + "\n[databases]\nDATA=db\n",
               0600);
  TServerRun run({"--data", l.Data});
  ASSERT_TRUE(run.Started) << run.Err;
  const std::string said = run.ErrSoFar();
  EXPECT_NE(said.find("uživatele stary má v nastavení hash jen o 2000 opakováních"), std::string::npos) << said;
  EXPECT_NE(said.find("--hash-password"), std::string::npos) << said;
  EXPECT_EQ(said.find("novy"), std::string::npos) << said;
}
