#pragma once
// What the design-file tests share: a sink that collects what elements write (appends and
// rewrites at a position, like the writer's file), a reader of element bytes back into their
// class, and the external tools' runner.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "exchange/dgn/DgnElements.h"

namespace korvi::dgntest {

struct Sink {
  tDgnData Bytes;
  std::vector<std::size_t> Calls;  // the size of each append
  tSaveDgnData Save() {
    return [this](const tDgnData& D, std::int32_t Position) {
      if (Position < 0) {
        Bytes.insert(Bytes.end(), D.begin(), D.end());
        Calls.push_back(D.size());
        return true;
      }
      if (static_cast<std::size_t>(Position) + D.size() > Bytes.size()) return false;
      std::copy(D.begin(), D.end(), Bytes.begin() + Position);
      return true;
    };
  }
  tGetDgnPosition Position() {
    return [this] { return static_cast<std::int32_t>(Bytes.size()); };
  }
};

// The elements of a byte sequence: (header, data behind the 28-byte head) per element.
struct RawElement {
  tElementHdr Hdr;
  tDgnData Data;
  std::size_t Offset = 0;
};
inline std::vector<RawElement> SplitElements(const tDgnData& Bytes, std::size_t From = 0) {
  std::vector<RawElement> r;
  std::size_t at = From;
  while (at + DgnElementHdrSize <= Bytes.size()) {
    if (Bytes[at] == 0xFF && Bytes[at + 1] == 0xFF) break;
    RawElement e;
    e.Hdr = DecodeElementHdr(Bytes.data() + at);
    e.Offset = at;
    const std::size_t next = at + 2 * static_cast<std::size_t>(e.Hdr.Words) + 4;
    if (next > Bytes.size()) break;
    e.Data.assign(Bytes.begin() + at + DgnElementHdrSize, Bytes.begin() + next);
    r.push_back(std::move(e));
    at = next;
  }
  return r;
}

// Builds an element of its class from raw bytes.
template <class T>
std::unique_ptr<T> Rebuild(const RawElement& E, tDgnSettings* Settings) {
  auto t = std::make_unique<T>();
  t->Create(E.Hdr, Settings, E.Data);
  return t;
}

inline bool HaveTool(const char* Name) {
  const std::string cmd = std::string("command -v ") + Name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Runs a shell command; its standard output, and the exit status in Status.
inline std::string RunCommand(const std::string& Command, int& Status) {
  std::string out;
  FILE* p = popen((Command + " 2>&1").c_str(), "r");
  if (!p) {
    Status = -1;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  Status = pclose(p);
  return out;
}

inline std::vector<std::uint8_t> Bytes(const std::filesystem::path& P) {
  std::ifstream f(P, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline std::filesystem::path TempDir(const std::string& Name) {
  auto d = std::filesystem::temp_directory_path() / ("korvi-dgn-" + Name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d;
}

}  // namespace korvi::dgntest
