// The real program, started as a person starts it (offscreen), on a fresh local data folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cmake/ProgramPaths.h"
#include "rtl/CodePage.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A copy of the program in a folder of its own (its connection file and log beside it) and the
// user's folders of a fresh user.
struct TProgramSandbox {
  TProgramSandbox() {
    char tmpl[] = "/tmp/korvi-program-XXXXXX";
    Root = mkdtemp(tmpl);
    fs::create_directories(Root + "/bin");
    for (const char* d : {"/data", "/config", "/run", "/state"}) fs::create_directories(Root + d);
    ::chmod((Root + "/run").c_str(), 0700);
    Exe = Root + "/bin/korvi";
    fs::copy_file(KORVI_PROGRAM, Exe);
    fs::copy_file(fs::path(KORVI_PROGRAM).parent_path() / "korvi.asc", Root + "/bin/korvi.asc");
  }
  ~TProgramSandbox() {
    std::error_code ec;
    fs::remove_all(Root, ec);
  }

  pid_t Start(const std::vector<std::string>& Args) {
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "KORVI_SILENT=1", "HOME=" + Root,
                                    "XDG_DATA_HOME=" + Root + "/data", "XDG_CONFIG_HOME=" + Root + "/config",
                                    "XDG_RUNTIME_DIR=" + Root + "/run", "XDG_STATE_HOME=" + Root + "/state"};
    if (const char* p = std::getenv("PATH")) env.push_back(std::string("PATH=") + p);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> all = {Exe};
    all.insert(all.end(), Args.begin(), Args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    int rc = posix_spawn(&pid, Exe.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
  }

  // Waits for the process to end; its exit code, or -1 when it did not end in time.
  static int Wait(pid_t Pid, int Seconds) {
    for (int i = 0; i < Seconds * 50; ++i) {
      int status = 0;
      pid_t r = ::waitpid(Pid, &status, WNOHANG);
      if (r == Pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  std::string Log() const {
    std::ifstream f(Root + "/bin/korvi.log", std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return korvi::Cp1250ToUtf8(ss.str());
  }
  static int Occurrences(const std::string& Text, const std::string& What) {
    int n = 0;
    for (std::size_t p = Text.find(What); p != std::string::npos; p = Text.find(What, p + 1)) ++n;
    return n;
  }
  bool WaitForLog(const std::string& What, int Count, int Seconds) const {
    for (int i = 0; i < Seconds * 20; ++i) {
      if (Occurrences(Log(), What) >= Count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::string Root, Exe;
};

TEST(Program, FirstStartMakesTheDataFolderLogsInAndIsFoundKilledAndStartedAgain) {
  TProgramSandbox box;
  const std::string loggedIn = "Hlavní okno přihlášeno";
  pid_t first = box.Start({});
  ASSERT_GT(first, 0);
  ASSERT_TRUE(box.WaitForLog(loggedIn, 1, 60)) << box.Log();

  // The local data folder with the server's data and its accounts, private to the user.
  std::string home = box.Root + "/data/korvi";
  struct stat st {};
  ASSERT_EQ(::stat(home.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::is_directory(home + "/data"));
  EXPECT_TRUE(fs::is_directory(home + "/data.korvi-app"));
  std::string log = box.Log();
  EXPECT_EQ(TProgramSandbox::Occurrences(log, "Založena místní datová složka"), 1) << log;
  // The first user is the operating-system account, logged in at the first attempt: no dialog.
  const passwd* pw = ::getpwuid(::geteuid());
  ASSERT_NE(pw, nullptr);
  EXPECT_GE(TProgramSandbox::Occurrences(log, std::string("Přihlášen uživatel ") + pw->pw_name + " ("), 1) << log;
  EXPECT_EQ(TProgramSandbox::Occurrences(log, "Přihlášení odmítnuto"), 0) << log;

  // A second start finds the running instance, names it, and (declining, as unattended) says
  // that the other one runs and ends with its own code.
  pid_t second = box.Start({});
  ASSERT_GT(second, 0);
  EXPECT_EQ(TProgramSandbox::Wait(second, 30), 2);
  EXPECT_EQ(TProgramSandbox::Occurrences(box.Log(), "Nalezena další instance aplikace (proces " + std::to_string(first) + ")"), 1)
      << box.Log();
  EXPECT_EQ(TProgramSandbox::Occurrences(box.Log(), "WRN: Program už běží (proces " + std::to_string(first) + ")"), 1)
      << box.Log();
  EXPECT_EQ(::kill(first, 0), 0) << "the second start must not touch the first";

  // "/kill" with a text that is no number addresses nobody; with the own process identifier of
  // the killer nothing happens either; with the first one's identifier it ends.
  pid_t noNumber = box.Start({"/KILL", "abc"});
  EXPECT_EQ(TProgramSandbox::Wait(noNumber, 30), 0);
  EXPECT_EQ(::kill(first, 0), 0);
  pid_t killer = box.Start({"/kill", std::to_string(first)});
  EXPECT_EQ(TProgramSandbox::Wait(killer, 30), 0);
  EXPECT_EQ(TProgramSandbox::Wait(first, 30), 0) << box.Log();
  EXPECT_TRUE(box.WaitForLog("Program ukončen na žádost jiného procesu.", 1, 5)) << box.Log();

  // A new start on the same folder logs in again, without making the folder anew.
  pid_t again = box.Start({});
  ASSERT_GT(again, 0);
  ASSERT_TRUE(box.WaitForLog(loggedIn, 2, 60)) << box.Log();
  log = box.Log();
  EXPECT_EQ(TProgramSandbox::Occurrences(log, "Založena místní datová složka"), 1) << log;
  ::kill(again, SIGTERM);
  EXPECT_EQ(TProgramSandbox::Wait(again, 30), 0);
}

// Starts that cannot succeed: each ends with the failure code after the error box (logged, as
// unattended) that names the cause and the log file; nothing fails in silence.
TEST(Program, EveryStartFailureNamesItsCauseAndTheLogAndEndsWithAFailureCode) {
  const struct {
    const char* What;
    std::function<void(TProgramSandbox&)> Prepare;
    std::string Cause;
  } cases[] = {
      {"data folder", [](TProgramSandbox& B) { std::ofstream(B.Root + "/data/korvi") << "soubor"; },
       "není složka"},
      {"damaged settings table",
       [](TProgramSandbox& B) {
         pid_t first = B.Start({});
         ASSERT_TRUE(B.WaitForLog("Hlavní okno přihlášeno", 1, 60)) << B.Log();
         ::kill(first, SIGTERM);
         ASSERT_EQ(TProgramSandbox::Wait(first, 30), 0);
         std::fstream f(B.Root + "/data/korvi/data/nastaveni/Config.nx3", std::ios::in | std::ios::out | std::ios::binary);
         ASSERT_TRUE(f.is_open());
         const std::string noise(4096, '\x5A');
         f.write(noise.data(), static_cast<std::streamsize>(noise.size()));
       },
       "nastaveni/Config.nx3"},
      {"refused connection",
       [](TProgramSandbox& B) {
         std::ofstream(B.Root + "/bin/korvi.asc", std::ios::trunc)
             << "[Connection]\naddress=unix:" << B.Root << "/run/nikdo.sock\nport=8403\n";
       },
       "Aplikační server nenalezen"},
      {"server over TLS", [](TProgramSandbox& B) {
         std::ofstream(B.Root + "/bin/korvi.asc", std::ios::trunc) << "[Connection]\naddress=127.0.0.1\nport=9\n";
       },
       "Server nelze ověřit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TProgramSandbox box;
    c.Prepare(box);
    if (::testing::Test::HasFatalFailure()) return;
    const std::size_t before = box.Log().size();
    pid_t pid = box.Start({});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(TProgramSandbox::Wait(pid, 60), 1) << box.Log();
    const std::string log = box.Log().substr(before);
    const std::size_t at = log.find("ERR: <B>Program se nepodařilo spustit.</B>");
    ASSERT_NE(at, std::string::npos) << log;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find(c.Cause), std::string::npos) << line;
    EXPECT_NE(line.find("Podrobnosti jsou v záznamu <plaintext>" + box.Root + "/bin/korvi.log</plaintext>"),
              std::string::npos)
        << line;
  }
}

// korvi-server --app KORVI in a folder of its own, with the engine account the program's
// connection file names; it serves TLS on a loopback port and its Unix socket.
struct TServerBeside {
  explicit TServerBeside(const std::string& Folder) : Root(Folder) {
    fs::create_directories(Root + "/data");
    ::chmod(Root.c_str(), 0700);
    ::chmod((Root + "/data").c_str(), 0700);
    const std::string hash = Run({"--hash-password"}, EnginePassword + "\n");
    std::ofstream(Root + "/server.ini") << "[server]\nlisten=127.0.0.1\nport=0\nlocal-socket=" << Root
                                        << "/korvi.sock\n[users]\n$bpu21$=" << hash << "\n";
    ::chmod((Root + "/server.ini").c_str(), 0600);
  }
  ~TServerBeside() {
    if (Pid > 0) {
      ::kill(Pid, SIGTERM);
      int st = 0;
      ::waitpid(Pid, &st, 0);
    }
  }
  // korvi-server with the arguments and the input given; what it printed, its last line trimmed.
  static std::string Run(const std::vector<std::string>& Args, const std::string& Input) {
    std::string cmd = std::string("printf '%s' '") + Input + "' | '" + KORVI_SERVER_PROGRAM + "'";
    for (const std::string& a : Args) cmd += " '" + a + "'";
    std::string out;
    if (FILE* f = ::popen(cmd.c_str(), "r")) {
      char buf[512];
      while (std::fgets(buf, sizeof buf, f)) out += buf;
      ::pclose(f);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }
  bool Start() {
    int out[2];
    if (::pipe(out) != 0) return false;
    Pid = ::fork();
    if (Pid == 0) {
      ::dup2(out[1], 1);
      const int err = ::open((Root + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(err, 2);
      ::close(out[0]);
      ::execl(KORVI_SERVER_PROGRAM, KORVI_SERVER_PROGRAM, "--data", (Root + "/data").c_str(), "--settings",
              (Root + "/server.ini").c_str(), "--app", "KORVI", "--app-store", (Root + "/store").c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    FILE* f = ::fdopen(out[0], "r");
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
      std::string l(line);
      while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
      if (l.rfind("PORT ", 0) == 0) Port = std::stoi(l.substr(5));
      if (l.rfind("FINGERPRINT ", 0) == 0) Fingerprint = l.substr(12);
      if (l.rfind("LOCAL ", 0) == 0) Socket = l.substr(6);
      if (l.rfind("DATA ", 0) == 0) break;
    }
    std::fclose(f);
    return Port != 0 && !Fingerprint.empty() && !Socket.empty();
  }
  std::string Root, Fingerprint, Socket;
  const std::string EnginePassword = "Heslo-motoru-pro-mesto-7";
  int Port = 0;
  pid_t Pid = -1;
};

// The program on a town's korvi-server: over the server's Unix socket it logs in by the
// operating-system account (which the server knows there) and opens the application's database
// session on the server; over TCP it talks only to the server its connection file trusts, and
// never reads the engine account's password from a file others may read.
TEST(Program, OnKorviServerItWorksThereAndTalksOnlyToTheServerItTrusts) {
  TProgramSandbox box;
  TServerBeside server(box.Root + "/srv");
  ASSERT_TRUE(server.Start()) << box.Root;
  const std::string pwd = box.Root + "/bin/korvi-server.heslo";
  std::ofstream(pwd) << server.EnginePassword << "\n";
  ::chmod(pwd.c_str(), 0600);
  std::ofstream(box.Root + "/bin/korvi.asc", std::ios::trunc)
      << "[Connection]\naddress=unix:" << server.Socket << "\nport=8403\nEnginePasswordFile=korvi-server.heslo\n";
  pid_t pid = box.Start({});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(box.WaitForLog("Hlavní okno přihlášeno", 1, 60)) << box.Log();
  std::string log = box.Log();
  EXPECT_NE(log.find("Otevřena databázová relace applic na serveru unix:" + server.Socket), std::string::npos) << log;
  ::kill(pid, SIGTERM);
  EXPECT_EQ(TProgramSandbox::Wait(pid, 30), 0) << box.Log();
  // The server's application record named its databases, which its first start made.
  EXPECT_TRUE(fs::is_directory(server.Root + "/data/data"));
  EXPECT_TRUE(fs::is_directory(server.Root + "/data/nastaveni"));

  const struct {
    const char* What;
    std::string Connection;
    mode_t PasswordMode;
    std::string Says;
  } refused[] = {
      {"a certificate not the trusted one",
       "address=127.0.0.1\nport=" + std::to_string(server.Port) + "\nFingerprint=" + std::string(64, 'a') +
           "\nEnginePasswordFile=korvi-server.heslo\n",
       0600, "Certifikát serveru neodpovídá otisku"},
      {"a password file others may read",
       "address=127.0.0.1\nport=" + std::to_string(server.Port) + "\nFingerprint=" + server.Fingerprint +
           "\nEnginePasswordFile=korvi-server.heslo\n",
       0644, "smí číst a měnit jen jeho vlastník"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.What);
    ::chmod(pwd.c_str(), c.PasswordMode);
    std::ofstream(box.Root + "/bin/korvi.asc", std::ios::trunc) << "[Connection]\n" << c.Connection;
    const std::size_t before = box.Log().size();
    pid = box.Start({});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(TProgramSandbox::Wait(pid, 60), 1) << box.Log();
    log = box.Log().substr(before);
    const std::size_t at = log.find("ERR: <B>Program se nepodařilo spustit.</B>");
    ASSERT_NE(at, std::string::npos) << log;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find(c.Says), std::string::npos) << line;
  }
  // The refusal of the certificate names the connection file where the trust is mended.
  EXPECT_NE(box.Log().find("uvádí soubor připojení " + box.Root + "/bin/korvi.asc"), std::string::npos) << box.Log();
}

}  // namespace
