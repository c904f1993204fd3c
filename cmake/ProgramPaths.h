// Paths of build products and test data that a test or bench program needs at run time.
//
// The build gives each such path relative to the folder of the program that uses it
// (korvi_program_path() in cmake/Korvi.cmake), never as an absolute path: an absolute folder of the
// checkout on a compile line made that unit miss the shared compiler cache in every other clone.
// The program resolves the path against its own location (/proc/self/exe), so it also runs outside
// CTest, from any working folder.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace korvi::buildpaths {

// The absolute path of aRelative, taken from the running program's folder. The text lives as long
// as the process, so callers may keep the pointer (argument vectors of a child, globals).
inline const char* BesideProgram(const char* aRelative) {
  static std::mutex lock;
  static std::map<std::string, std::string> resolved;
  std::lock_guard<std::mutex> hold(lock);
  auto it = resolved.find(aRelative);
  if (it == resolved.end()) {
    std::string self(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
    self.resize(n > 0 ? static_cast<size_t>(n) : 0);
    // The program's own folder is a real path, so resolving ".." lexically is what the file system
    // would do with it.
    const std::filesystem::path dir = std::filesystem::path(self).parent_path();
    it = resolved.emplace(aRelative, (dir / aRelative).lexically_normal().string()).first;
  }
  return it->second.c_str();
}

}  // namespace korvi::buildpaths

#define KORVI_BESIDE_PROGRAM(aRelative) (::korvi::buildpaths::BesideProgram(aRelative))
