// Template files of any bytes: an import gives the file's text or, for an empty file, the read
// error; exporting the imported text writes the same bytes again.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "dbaccess/tables/R_TemplateData.h"

namespace {
std::string FuzzImportFile(const char* Suffix) {
  return "/tmp/korvi-fuzz-import-" + std::to_string(::getpid()) + Suffix;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size > 65536) return 0;
  const std::string bytes(reinterpret_cast<const char*>(Data), Size);
  const std::string in = FuzzImportFile(".flt"), out = FuzzImportFile("-out");
  {
    std::ofstream f(in, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string text, error;
  const bool read = korvi::TemplateFileRead(in, text, error);
  if (read != !bytes.empty()) std::abort();
  if (!read) {
    if (error != "Chyba při čtení souboru!") std::abort();
  } else {
    if (!korvi::TemplateFileWrite(korvi::TemplateExportFileName(out, korvi::tmFilter), text, error)) std::abort();
    std::ifstream f(out + ".flt", std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (written != bytes) std::abort();
  }
  std::remove(in.c_str());
  std::remove((out + ".flt").c_str());
  return 0;
}
