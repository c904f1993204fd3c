#pragma once
// Shared helpers of the dBase tests: a fresh folder per test, the dBase session of a manager,
// raw file access and running the outside tools that check our files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dbaccess/JIV_DBF.h"

// After our headers: <fcntl.h> defines names that the stream adapters use as constants.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace korvi::dbftest {

inline std::string MakeTempFolder(const std::string& tag) {
  std::string tmpl = ::testing::TempDir() + "jivdbf_" + tag + "_XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  const char* dir = mkdtemp(buf.data());
  return dir ? std::string(dir) : std::string();
}

inline std::string ReadFileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFileBytes(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The full path of a program on the search path, or empty.
inline std::string FindTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty()) {
      const std::string full = dir + "/" + name;
      if (access(full.c_str(), X_OK) == 0) return full;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {};
}

struct TToolResult {
  int ExitCode = -1;
  std::string Out;
};

// Runs a program with a fixed argument list (no shell); its standard output goes to a file of
// ours and is read back. Extra entries are added to the environment.
inline TToolResult RunTool(const std::string& program, const std::vector<std::string>& args,
                           const std::string& workFolder, const std::vector<std::string>& extraEnv = {}) {
  TToolResult r;
  const std::string outFile = workFolder + "/tool_out.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> argStore;
  argStore.push_back(program);
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore;
  for (char** e = environ; e && *e; ++e) envStore.emplace_back(*e);
  envStore.insert(envStore.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return r;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.Out = ReadFileBytes(outFile);
  return r;
}

// A manager with the dBase session "dbf" and the database "DATA" over a fresh folder.
class DbfFixture : public ::testing::Test {
protected:
  void SetUp() override {
    BaseRefs = JivRefLiveCount();
    RegisterJivDBF();
    Folder = MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_FALSE(Folder.empty());
    Mgr = MakeRef<TjivManager>();
    TjivSessionConfig cfg;
    cfg.Name = "dbf";
    cfg.DBType = stDBF;
    ASSERT_TRUE(Mgr->SessionAdd(cfg));
    Session = Mgr->SessionOpen("dbf");
    ASSERT_TRUE(Session);
    ASSERT_TRUE(Session->DatabaseCreate("DATA", {TVariant(Folder)})) << Session->LastErrorStr();
  }
  void TearDown() override {
    Session = nullptr;
    Mgr = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
    EXPECT_EQ(JivRefLiveCount(), BaseRefs);  // every text and stream read was given back
  }
  std::string File(const std::string& name) const { return Folder + "/" + name; }

  std::size_t BaseRefs = 0;
  std::string Folder;
  Ref<TjivManager> Mgr;
  Ref<IjivSession> Session;
};

}  // namespace korvi::dbftest
