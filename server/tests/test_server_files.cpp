// The server's own files: the settings file is checked and read through one descriptor, a new
// settings file and a new key are made as new private files and never through a link, and the
// place of every secret is judged on its real path.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/remote/nxrmServerHandler.h"
#include "engine/remote/transport/nxtrTlsTcp.h"
#include "server/ServerLayout.h"
#include "server/ServerSettings.h"

using namespace korvi;

namespace {

namespace fs = std::filesystem;

// A private temporary folder, removed with everything in it.
struct TFilesFolder {
  TFilesFolder() {
    char tmpl[] = "/tmp/korvi-srvfiles-XXXXXX";
    Path = mkdtemp(tmpl);
  }
  ~TFilesFolder() {
    std::error_code ec;
    fs::remove_all(Path, ec);
  }
  std::string File(const std::string& aName) const { return Path + "/" + aName; }
  std::string Path;
};

void WriteFile(const std::string& aPath, const std::string& aText, mode_t aMode) {
  std::ofstream(aPath, std::ios::trunc) << aText;
  ::chmod(aPath.c_str(), aMode);
}

std::string ReadFile(const std::string& aPath) {
  std::ifstream f(aPath, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

const std::string kGoodSettings = "[server]\nport=0\n[users]\njana=" + nxHashPassword("heslo", 2000) +
                                  "\n[hash-login]\njana=heslo\n[databases]\nDATA=db\n";

}  // namespace

TEST(ServerSettingsFile, IsCheckedAndReadThroughOneDescriptor) {
  TFilesFolder dir;
  const std::string file = dir.File("server.ini");
  WriteFile(file, kGoodSettings, 0600);
  // Every open of the file is seen: a second open by name could read another file than the
  // one the check passed (one put in its place meanwhile). The closes are watched too, so that
  // two opens never stand side by side, where the system would report them as one.
  int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, file.c_str(), IN_OPEN | IN_CLOSE), 0);
  TServerSettings s;
  std::string error;
  ASSERT_TRUE(LoadServerSettings(file, s, error)) << error;
  int opens = 0;
  alignas(inotify_event) char buf[4096];
  for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;)
    for (char* p = buf; p < buf + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
      if (reinterpret_cast<inotify_event*>(p)->mask & IN_OPEN) ++opens;
  ::close(watch);
  EXPECT_EQ(opens, 1);
  // What was read is the file: its user with the hash-login secret, its database.
  ASSERT_EQ(s.Users.size(), 1u);
  EXPECT_EQ(s.Users[0].Name, "jana");
  EXPECT_EQ(s.Users[0].HashLoginSecret, "heslo");
  ASSERT_EQ(s.Databases.size(), 1u);
  EXPECT_EQ(s.Databases[0].second, "db");
}

// The memory one statement may hold: the engine's 2 GiB unless named; 0 for no bound; a value
// below 16 MiB, of more than twelve digits or not a plain number stops the start.
TEST(ServerSettingsFile, StatementMemoryIsNoneOrABoundOfAtLeast16MiB) {
  TFilesFolder dir;
  const std::string file = dir.File("server.ini");
  const struct {
    const char* Value;  // nullptr: no line
    bool Accepted;
    std::uint64_t Bytes;
  } cases[] = {
      {nullptr, true, std::uint64_t(2) << 30},
      {"0", true, 0},
      {"16777216", true, 16777216},
      {"68719476736", true, std::uint64_t(64) << 30},
      {"999999999999", true, 999999999999u},
      {"16777215", false, 0},
      {"1048576", false, 0},
      {"1", false, 0},
      {"10000000000000", false, 0},
      {"-1", false, 0},
      {"2G", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    const std::string line = c.Value ? std::string("statement-memory=") + c.Value + "\n" : std::string();
    WriteFile(file, "[server]\nport=0\n" + line + "[users]\n", 0600);
    TServerSettings s;
    std::string error;
    EXPECT_EQ(LoadServerSettings(file, s, error), c.Accepted) << line << error;
    if (c.Accepted) EXPECT_EQ(s.StatementMemory, c.Bytes) << line;
    else EXPECT_NE(error.find("řádku 3"), std::string::npos) << line << error;
  }
}

TEST(ServerSettingsFile, OnlyTheOwnersPrivateRegularFileIsRead) {
  TFilesFolder dir;
  WriteFile(dir.File("private.ini"), kGoodSettings, 0600);
  fs::create_symlink(dir.File("private.ini"), dir.File("link.ini"));
  WriteFile(dir.File("readable.ini"), kGoodSettings, 0640);
  ASSERT_EQ(::mkfifo(dir.File("pipe.ini").c_str(), 0600), 0);
  struct Case {
    const char* Name;
    std::string File;
  } cases[] = {
      {"a link, even to a private file", dir.File("link.ini")},
      {"readable by the group", dir.File("readable.ini")},
      {"a pipe (must not hold the start)", dir.File("pipe.ini")},
      {"a folder", dir.Path},
      {"missing", dir.File("missing.ini")},
  };
  for (const Case& c : cases) {
    TServerSettings s;
    std::string error;
    EXPECT_FALSE(LoadServerSettings(c.File, s, error)) << c.Name;
    EXPECT_FALSE(error.empty()) << c.Name;
    EXPECT_TRUE(s.Users.empty()) << c.Name;
  }
  if (::geteuid() == 0) {
    // Another account's file, however private.
    WriteFile(dir.File("foreign.ini"), kGoodSettings, 0600);
    ASSERT_EQ(::chown(dir.File("foreign.ini").c_str(), 65534, 65534), 0);
    TServerSettings s;
    std::string error;
    EXPECT_FALSE(LoadServerSettings(dir.File("foreign.ini"), s, error));
  }
}

TEST(ServerSettingsFile, ANewFileIsPrivateAndNeverMadeThroughALink) {
  TFilesFolder dir;
  const mode_t old = ::umask(0);
  std::string error;
  EXPECT_TRUE(CreateServerSettings(dir.File("new.ini"), error)) << error;
  ::umask(old);
  struct stat st{};
  ASSERT_EQ(::stat(dir.File("new.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  TServerSettings s;
  EXPECT_TRUE(LoadServerSettings(dir.File("new.ini"), s, error)) << error;
  // A link in the file's place, to an existing file or to none: nothing is written through it.
  WriteFile(dir.File("victim"), "puvodni", 0644);
  fs::create_symlink(dir.File("victim"), dir.File("to-victim.ini"));
  fs::create_symlink(dir.File("nowhere"), dir.File("dangling.ini"));
  EXPECT_FALSE(CreateServerSettings(dir.File("to-victim.ini"), error));
  EXPECT_FALSE(CreateServerSettings(dir.File("dangling.ini"), error));
  EXPECT_EQ(ReadFile(dir.File("victim")), "puvodni");
  EXPECT_FALSE(fs::exists(dir.File("nowhere")));
}

TEST(ServerKeyFile, IsMadeNewAndPrivateAndNeverThroughALink) {
  TFilesFolder dir;
  // A fresh pair: the key private whatever the process's mask.
  const mode_t old = ::umask(0);
  nxTlsEnsureCertificate(dir.File("s.crt"), dir.File("s.key"), "test");
  ::umask(old);
  struct stat st{};
  ASSERT_EQ(::stat(dir.File("s.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(ReadFile(dir.File("s.key")).find("PRIVATE KEY"), std::string::npos);
  const std::string fingerprint = nxTlsCertificateFingerprint(dir.File("s.crt"));
  // A pair that is there stays as it is.
  nxTlsEnsureCertificate(dir.File("s.crt"), dir.File("s.key"), "test");
  EXPECT_EQ(nxTlsCertificateFingerprint(dir.File("s.crt")), fingerprint);

  // A link in the key's place (to a file someone else reads, or to a place of their choice): the
  // key is never written through it.
  WriteFile(dir.File("victim"), "puvodni", 0644);
  fs::create_symlink(dir.File("victim"), dir.File("link.key"));
  EXPECT_THROW(nxTlsEnsureCertificate(dir.File("link.crt"), dir.File("link.key"), "test"), std::exception);
  EXPECT_EQ(ReadFile(dir.File("victim")), "puvodni");
  fs::create_symlink(dir.File("chosen"), dir.File("dangling.key"));
  EXPECT_THROW(nxTlsEnsureCertificate(dir.File("dangling.crt"), dir.File("dangling.key"), "test"), std::exception);
  EXPECT_FALSE(fs::exists(dir.File("chosen")));
  // A key that is there without its certificate is not written over.
  WriteFile(dir.File("lone.key"), "cizi klic", 0600);
  EXPECT_THROW(nxTlsEnsureCertificate(dir.File("lone.crt"), dir.File("lone.key"), "test"), std::exception);
  EXPECT_EQ(ReadFile(dir.File("lone.key")), "cizi klic");
  // A certificate without its key is made anew together with a new key.
  fs::remove(dir.File("s.key"));
  nxTlsEnsureCertificate(dir.File("s.crt"), dir.File("s.key"), "test");
  EXPECT_NE(nxTlsCertificateFingerprint(dir.File("s.crt")), fingerprint);
}

TEST(ServerLayout, SecretsAreJudgedByTheirRealPlace) {
  TFilesFolder dir;
  const std::string data = dir.File("data");
  fs::create_directories(data + "/db");
  fs::create_directories(dir.File("conf"));
  fs::create_directory_symlink(data, dir.File("door"));
  struct Case {
    std::string Path;
    bool Inside;
  } cases[] = {
      {data, true},
      {data + "/", true},
      {data + "/korvi-server.ini", true},
      {data + "/db/x.key", true},
      {data + "/missing/deeper/x.key", true},
      {dir.File("door/x.key"), true},  // through a link into the data folder
      {data + "/../data/x.crt", true},
      {dir.File("conf/korvi-server.ini"), false},
      {dir.File("data.korvi-server/korvi-server.ini"), false},
      {dir.File("data2/x.key"), false},  // a sibling whose name begins alike
      {data + "/../conf/x.key", false},
  };
  for (const Case& c : cases) EXPECT_EQ(PathLiesInFolder(c.Path, data), c.Inside) << c.Path;
  EXPECT_EQ(DefaultServerConfigFolder(data + "/"), data + ".korvi-server");
  std::string error;
  EXPECT_FALSE(CheckFilesOutsideDataFolder(data, {{"Klíč serveru", dir.File("door/k.key")}}, error));
  EXPECT_NE(error.find("Klíč serveru"), std::string::npos) << error;
  EXPECT_TRUE(CheckFilesOutsideDataFolder(data, {{"Klíč serveru", dir.File("conf/k.key")}, {"Složka účtů", ""}}, error));
}
