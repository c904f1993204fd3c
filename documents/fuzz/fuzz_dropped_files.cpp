// libFuzzer target: the list of files a drop or a paste brings. Reading it never fails hard and
// gives at most the bounded number of absolute paths, each of bounded length, without a NUL or a
// line break, each once, each with a base name.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "documents/R_DocFiles.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> files = DroppedFileNames(bytes);
  if (files.size() > MaxDroppedFiles) __builtin_trap();
  std::set<std::string> seen;
  for (const std::string& f : files) {
    if (f.empty() || f.front() != '/' || f.size() > MaxDroppedFileName) __builtin_trap();
    if (f.find_first_of(std::string("\0\r\n", 3)) != std::string::npos) __builtin_trap();
    if (DocBaseName(f).empty() || !seen.insert(f).second) __builtin_trap();
  }
  return 0;
}
