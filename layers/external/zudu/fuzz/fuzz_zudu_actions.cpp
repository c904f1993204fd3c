// The cached action list read from a stored stream: whatever the bytes, the reader never sizes the
// list beyond the data, and what it accepts writes back to the same leading bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "layers/external/zudu/R_ZuduActions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  korvi::TZuduActionList list;
  if (!korvi::DecodeZuduActions(Data, Size, list)) {
    if (!list.empty()) std::abort();
    return 0;
  }
  if (Size == 0) {
    if (!list.empty()) std::abort();
    return 0;
  }
  if (list.size() * 4 + 4 > Size) std::abort();
  const std::vector<std::uint8_t> again = korvi::EncodeZuduActions(list);
  if (again.size() > Size || std::memcmp(again.data(), Data, again.size()) != 0) std::abort();
  korvi::TZuduActionList back;
  if (!korvi::DecodeZuduActions(again.data(), again.size(), back) || back != list) std::abort();
  return 0;
}
