#pragma once
// Small fixtures shared by the base library's tests: a private temporary folder, a log file that
// a test can read back, and a file's bytes.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/R_Log.h"
#include "rtl/CodePage.h"

namespace korvi::testkit {

namespace fs = std::filesystem;

inline std::string FileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class TempDir {
public:
  explicit TempDir(const std::string& prefix = "korvi-test") {
    static int counter = 0;
    path_ = fs::temp_directory_path() /
            (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  const fs::path& path() const { return path_; }

private:
  fs::path path_;
};

// Points the log at a file of its own for the test's lifetime.
class LogCapture {
public:
  LogCapture() : file_(dir_ / "test.log") { SetLogFileName(file_.string()); }
  ~LogCapture() { SetLogFileName(""); }
  std::string Text() const { return Cp1250ToUtf8(FileBytes(file_)); }
  bool Has(const std::string& s) const { return Text().find(s) != std::string::npos; }

private:
  TempDir dir_{"korvi-log"};
  fs::path file_;
};

}  // namespace korvi::testkit
