#pragma once
// The folder of the benchmarks' kept fixtures (KORVI_BENCH_CACHE, else "bench-cache" beside the
// program) and one side's folder in it, named by the hash of its key and locked while in use:
// the key file beside it is written only when the files are complete, so a folder without its key
// (a build that stopped) or with another key is built anew. The engine's files cannot be opened
// by two processes at once, so a second process of the same side waits for the first.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace korvi::benchcache {

inline std::uint64_t Fnv1a(std::uint64_t H, const void* Data, std::size_t Size) {
  const auto* p = static_cast<const std::uint8_t*>(Data);
  for (std::size_t i = 0; i < Size; ++i) H = (H ^ p[i]) * 0x100000001b3ull;
  return H;
}

// KORVI_BENCH_CACHE, else "bench-cache" beside the program.
inline std::string CacheRoot() {
  if (const char* env = std::getenv("KORVI_BENCH_CACHE"); env && *env) return env;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (ec ? std::filesystem::temp_directory_path() : exe.parent_path()).string() + "/bench-cache";
}

// A file's whole content, empty when it cannot be read.
inline std::string ReadText(const std::string& Path) {
  std::string text;
  if (FILE* f = std::fopen(Path.c_str(), "rb")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

// Writes the file whole and durably under a temporary name first; throws when it cannot.
inline void WriteText(const std::string& Path, const std::string& Text) {
  const std::string tmp = Path + ".new";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f || std::fwrite(Text.data(), 1, Text.size(), f) != Text.size() || std::fflush(f) != 0 || fsync(fileno(f)) != 0)
    throw std::runtime_error("the key file " + Path + " cannot be written");
  std::fclose(f);
  std::filesystem::rename(tmp, Path);
}

// One side's kept folder: Name and the hash of Key in the cache, locked from the look at its key
// to the end of its use (Program names the waiting and building lines).
class TCachedFolder {
public:
  TCachedFolder(const std::string& Name, const std::string& Key, const char* Program) : FKey(Key), FProgram(Program) {
    const std::string root = CacheRoot();
    std::filesystem::create_directories(root);
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(Fnv1a(0xcbf29ce484222325ull, Key.data(), Key.size())));
    FFolder = root + "/" + Name + "-" + hash;
    FLock = open((FFolder + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (FLock < 0) throw std::runtime_error("the lock of " + FFolder + " cannot be made");
    if (flock(FLock, LOCK_EX | LOCK_NB) != 0) {
      std::fprintf(stderr, "%s: waiting for %s, in use by another process\n", FProgram, FFolder.c_str());
      if (flock(FLock, LOCK_EX) != 0) throw std::runtime_error("the lock of " + FFolder + " cannot be taken");
    }
  }
  ~TCachedFolder() { close(FLock); }
  TCachedFolder(const TCachedFolder&) = delete;
  TCachedFolder& operator=(const TCachedFolder&) = delete;
  const std::string& Folder() const { return FFolder; }
  // Whether the folder is complete for this key.
  bool Ready() const { return ReadText(FFolder + ".key") == FKey; }
  // Builds the folder anew: the key goes first, Build makes the files, then the key is written.
  template <typename TBuild>
  void Rebuild(TBuild&& Build) {
    std::error_code ec;
    std::filesystem::remove(FFolder + ".key", ec);
    std::filesystem::remove_all(FFolder, ec);
    std::filesystem::create_directories(FFolder);
    std::fprintf(stderr, "%s: building %s (once)\n", FProgram, FFolder.c_str());
    Build(FFolder);
    WriteText(FFolder + ".key", FKey);
  }

private:
  std::string FKey, FFolder;
  const char* FProgram;
  int FLock = -1;
};

}  // namespace korvi::benchcache
