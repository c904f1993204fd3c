#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/R_Files.h"
#include "rtl/Exceptions.h"

using namespace korvi;
namespace fs = std::filesystem;

namespace {

class FilesTempDir {
public:
  FilesTempDir() {
    static int counter = 0;
    path_ = fs::temp_directory_path() /
            ("korvi-files-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::create_directories(path_);
  }
  ~FilesTempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  std::string str() const { return path_.string(); }

private:
  fs::path path_;
};

void Touch(const fs::path& p) { std::ofstream(p) << "x"; }

// Sets an environment variable for the life of the object.
class EnvVar {
public:
  EnvVar(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvVar() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }

private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

}  // namespace

TEST(AppFiles, NameAndPathOfTheRunningProgram) {
  EXPECT_EQ(GetAppName(), "base_tests");
  const std::string path = GetAppPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.back(), '/');
  EXPECT_TRUE(fs::exists(path + "base_tests"));
}

TEST(AppFiles, TempDirIsPrivateToTheUser) {
  FilesTempDir home;
  fs::create_directories(home / "run");
  fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
  {
    EnvVar rt("XDG_RUNTIME_DIR", (home / "run").string());
    const std::string dir = GetAppTempRoot();
    EXPECT_EQ(dir, (home / "run" / "base_tests").string() + "/");
    // The running program's own folder lies inside, named by its process number, as private.
    const std::string own = GetAppTempDir();
    EXPECT_EQ(own, dir + std::to_string(::getpid()) + "/");
    struct stat ost {};
    ASSERT_EQ(::lstat(own.c_str(), &ost), 0);
    EXPECT_TRUE(S_ISDIR(ost.st_mode));
    EXPECT_EQ(ost.st_mode & 0777, 0700u);
    struct stat st {};
    ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    // An existing folder of ours opened to others is closed again.
    ::chmod(dir.c_str(), 0777);
    EXPECT_EQ(GetAppTempRoot(), dir);
    ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  {
    // A runtime folder open to others is not trusted; the user's cache folder is used.
    fs::permissions(home / "run", fs::perms::all, fs::perm_options::replace);
    EnvVar rt("XDG_RUNTIME_DIR", (home / "run").string());
    EnvVar cache("XDG_CACHE_HOME", (home / "cache").string());
    EXPECT_EQ(GetAppTempRoot(), (home / "cache" / "base_tests").string() + "/");
  }
  {
    // A symbolic link planted in place of the folder is refused.
    fs::create_directories(home / "cache2");
    fs::create_directories(home / "elsewhere");
    fs::create_directory_symlink(home / "elsewhere", home / "cache2" / "base_tests");
    EnvVar rt("XDG_RUNTIME_DIR", "");
    EnvVar cache("XDG_CACHE_HOME", (home / "cache2").string());
    EXPECT_THROW(GetAppTempDir(), EOSError);
    try {
      GetAppTempDir();
      ADD_FAILURE() << "a folder reached through a symbolic link was taken";
    } catch (const EOSError& e) {
      EXPECT_NE(std::string(e.what()).find("Chyba při zakládání dočasného adresáře"), std::string::npos);
    }
  }
  if (::geteuid() != 0) {
    // A folder that cannot be made raises instead of giving an error text as a path.
    fs::create_directories(home / "locked");
    fs::permissions(home / "locked", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    EnvVar rt("XDG_RUNTIME_DIR", "");
    EnvVar cache("XDG_CACHE_HOME", (home / "locked").string());
    EXPECT_THROW(GetAppTempDir(), EOSError);
  }
}

TEST(AppFiles, UniqueTempFilesAreCreatedAtomically) {
  FilesTempDir dir;
  std::set<std::string> names;
  const std::regex form(R"(.*/pre\d{4}\.tmp)");
  for (int i = 0; i < 200; ++i) {
    const std::string name = GetUniqueTempFileName(dir.str(), "pre", "");
    EXPECT_TRUE(std::regex_match(name, form)) << name;
    EXPECT_TRUE(fs::exists(name)) << "the file is made by the call, not only named";
    EXPECT_TRUE(names.insert(name).second) << "a name is never handed out twice";
    struct stat st {};
    ::stat(name.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0077, 0u);
  }
  EXPECT_EQ(GetUniqueTempFileName(dir.str() + "/", "x", ".dat").substr(dir.str().size()).size(),
            std::string("/x0000.dat").size());
  EXPECT_THROW(GetUniqueTempFileName((dir / "missing").string(), "p", ""), EOSError);
}

TEST(AppFiles, UniqueTempFileNamesRunOutWithAnError) {
  FilesTempDir dir;
  for (int i = 0; i < 10000; ++i) {
    // Room for any int: at -Og gcc checks the format against the type's range, not the loop's.
    char name[24];
    std::snprintf(name, sizeof name, "f%04d.tmp", i);
    std::ofstream(dir / name).put('x');
  }
  EXPECT_THROW(GetUniqueTempFileName(dir.str(), "f", ".tmp"), EOSError);
  EXPECT_NO_THROW(GetUniqueTempFileName(dir.str(), "g", ".tmp"));
}

TEST(AppFiles, MinimizePathAndFileName) {
  EXPECT_EQ(MinimizePath("C:\\a\\b\\c\\file.txt", 8), "C:\\..\\c\\");
  EXPECT_EQ(MinimizePath("C:\\a\\b\\c\\file.txt", 40), "C:\\a\\b\\c\\");
  EXPECT_EQ(MinimizeFileName("C:\\a\\b\\c\\file.txt", 30), "C:\\a\\b\\c\\file.txt");
  EXPECT_EQ(MinimizeFileName("C:\\a\\b\\c\\file.txt", 17), "C:\\..\\c\\file.txt");
  EXPECT_EQ(MinimizePath("/home/user/projects/korvi/data/file.txt", 20), "/../korvi/data/");
  EXPECT_EQ(MinimizePath("/home/user/projects/korvi/data/file.txt", 3), "/../");
  EXPECT_EQ(MinimizeFileName("/home/žluťoučký/kůň/soubor.txt", 22), "/../kůň/soubor.txt");  // characters
  EXPECT_EQ(MinimizePath("", 5), "");
  EXPECT_EQ(MinimizeFileName("", 5), "");
  EXPECT_EQ(MinimizePath("file.txt", 5), "");
  EXPECT_EQ(MinimizeFileName("file.txt", 3), "file.txt");
  EXPECT_EQ(MinimizeFileName("/file.txt", 3), "/file.txt");
}

TEST(AppFiles, NameSuffixes) {
  EXPECT_EQ(ExcludeNameSuffix("<Layer_2>"), "<Layer>");
  EXPECT_EQ(ExcludeNameSuffix("Road_12"), "Road");
  EXPECT_EQ(ExcludeNameSuffix("Road"), "Road");
  EXPECT_EQ(ExcludeNameSuffix("a_b_c"), "a");
  EXPECT_EQ(ExtractNameSuffix("Road_12"), "_12");
  EXPECT_EQ(ExtractNameSuffix("a_b_c"), "_b_c");
  EXPECT_EQ(ExtractNameSuffix("Road"), "");
}

TEST(AppFiles, ScanFilesWalksMatchesAndStopsOnAbort) {
  FilesTempDir dir;
  fs::create_directories(dir / "sub" / "deep");
  fs::create_directories(dir / "maps.dgn");
  Touch(dir / "a.dgn");
  Touch(dir / "B.DGN");
  Touch(dir / "readme");
  Touch(dir / "sub" / "c.dgn");
  Touch(dir / "sub" / "deep" / "d.txt");
  Touch(dir / "maps.dgn" / "e.dgn");
  fs::create_directory_symlink(dir / "sub", dir / "sub" / "deep" / "loop");

  std::vector<std::string> seen;
  auto collect = [&](const std::string& path, const TSearchRec& e, bool&) {
    seen.push_back(path.substr(dir.str().size()) + e.Name + ((e.Attr & faDirectory) ? "/" : ""));
  };
  EXPECT_TRUE(ScanFiles(dir.str() + "/*.*", true, collect, false));
  EXPECT_EQ(seen, (std::vector<std::string>{"/B.DGN", "/a.dgn", "/maps.dgn/e.dgn", "/readme",
                                            "/sub/c.dgn", "/sub/deep/d.txt"}));
  seen.clear();
  EXPECT_TRUE(ScanFiles(dir.str() + "/*.dgn", true, collect, true));
  // Only folders whose names match are entered; a folder is reported with its sub-mask first.
  EXPECT_EQ(seen, (std::vector<std::string>{"/B.DGN", "/a.dgn", "/maps.dgn/*.dgnmaps.dgn/", "/maps.dgn/e.dgn"}));
  seen.clear();
  EXPECT_TRUE(ScanFiles(dir.str() + "/*.dgn", false, collect, true));
  EXPECT_EQ(seen, (std::vector<std::string>{"/B.DGN", "/a.dgn"}));
  EXPECT_FALSE(ScanFiles(dir.str() + "/*.none", true, collect, true));
  EXPECT_FALSE(ScanFiles((dir / "missing").string() + "/*", true, collect, true));

  int calls = 0;
  ScanFiles(dir.str() + "/*", true, [&](const std::string&, const TSearchRec&, bool& abort) {
    if (++calls == 2) abort = true;
  }, true);
  EXPECT_EQ(calls, 2);
}

TEST(AppFiles, WriteFileAtomicallyReplacesWholeFiles) {
  FilesTempDir dir;
  const fs::path file = dir / "data.txt";
  WriteFileAtomically(file.string(), "first");
  WriteFileAtomically(file.string(), "second, longer");
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "second, longer");
  // Through a symbolic link the target is replaced and the link stays.
  fs::create_symlink(file, dir / "link.txt");
  WriteFileAtomically((dir / "link.txt").string(), "via link");
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  std::ifstream in2(file);
  std::string text2((std::istreambuf_iterator<char>(in2)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text2, "via link");
  EXPECT_THROW(WriteFileAtomically((dir / "no" / "x").string(), "x"), EFCreateError);
  int entries = 0;
  for (auto& e : fs::directory_iterator(dir / "")) entries += 1 + 0 * e.is_regular_file();
  EXPECT_EQ(entries, 2);
}
