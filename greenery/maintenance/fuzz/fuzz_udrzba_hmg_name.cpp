// The base name of a schedule file: any name gives the part of its own name (without folder and
// extension) before its first "_UDR" in any letter case, or nothing when it has none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "greenery/maintenance/T_UdrzbaHmgName.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view text(reinterpret_cast<const char*>(Data), Size);
  const std::string name = korvi::HmgChosenTableName(text);
  const std::string base = korvi::HmgBaseName(text);
  if (base.size() > name.size() || name.compare(0, base.size(), base) != 0) std::abort();
  std::string upper = name;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const std::size_t at = upper.find("_UDR");
  if (base.size() != (at == std::string::npos ? 0 : at)) std::abort();
  return 0;
}
