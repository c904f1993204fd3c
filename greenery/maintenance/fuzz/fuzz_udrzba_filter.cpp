// The display filter by maintenance areas: any text is taken apart without reading past it or
// accepting an item that is no whole number, and the filter written of what was read reads back
// as the same areas.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "greenery/maintenance/T_UdrzbaFiltr.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view text(reinterpret_cast<const char*>(Data), Size);
  std::set<std::int32_t> ids;
  if (!korvi::UdrzbaFiltrIds(text, ids)) return 0;
  const std::string filtr = korvi::UdrzbaFiltrText(ids);
  std::set<std::int32_t> back;
  if (!korvi::UdrzbaFiltrIds(filtr, back) || back != ids) std::abort();
  if (ids.empty() != filtr.empty()) std::abort();
  return 0;
}
