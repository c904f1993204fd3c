#pragma once
// What the storage's fuzz targets share: a working folder in memory (removed when the process
// ends), reading a whole file, and the leak suppression for the engine base's event cache.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace korvi::fuzz {

// A folder of its own under /dev/shm (the temporary folder when that fails), made once per
// prefix and removed at exit.
inline std::string WorkFolder(const char* aPrefix) {
  std::string tmpl = std::string("/dev/shm/") + aPrefix + "-XXXXXX";
  char* d = ::mkdtemp(tmpl.data());
  if (!d) return std::filesystem::temp_directory_path().string();
  static std::string dir;
  dir = d;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  });
  return dir;
}

inline std::string ReadAll(const std::string& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace korvi::fuzz

// The engine base keeps its cache of manual events until the process ends; they are not leaks of
// the storage. (Defined here, not inline, so that the sanitizer finds it: every fuzz target is one
// source file that includes this header once.)
extern "C" const char* __lsan_default_suppressions() { return "leak:korvi::nxAcquireManualEvent\n"; }
