// libFuzzer target: web-address documents and names from stored data. Reading a shortcut never
// fails hard and gives an address that, written as a shortcut, reads back the same; a base name
// never holds a path separator or "..".

#include <cstddef>
#include <cstdint>
#include <string>

#include "documents/R_DocFiles.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string url = ReadInternetShortcut(bytes);
  if (!url.empty() && ReadInternetShortcut(MakeInternetShortcut(url)) != url) __builtin_trap();
  const std::string base = DocBaseName(bytes);
  if (base.find_first_of("/\\") != std::string::npos || base.find("..") != std::string::npos) __builtin_trap();
  if (base == "." || DocBaseName(base) != base) __builtin_trap();
  return 0;
}
