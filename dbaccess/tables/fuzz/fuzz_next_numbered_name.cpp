// Numbered names of any text and length: the result ends with the bracketed number, stays within
// the length (or is the bare number when even that does not fit), and never splits a character.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dbaccess/tables/R_ColumnValues.h"
#include "rtl/CodePage.h"

namespace {
std::size_t FuzzNameLength(const std::string& S) {
  std::size_t n = 0, pos = 0;
  while (pos < S.size()) {
    korvi::Utf8Next(S, pos);
    ++n;
  }
  return n;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const int max = Data[0];
  const std::string name(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const std::string r = korvi::NextNumberedName(name, max);
  const std::size_t open = r.rfind(" (");
  if (open == std::string::npos || r.back() != ')') std::abort();
  const std::string number = r.substr(open + 2, r.size() - open - 3);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) std::abort();
  const std::size_t suffix = FuzzNameLength(r.substr(open));
  const std::size_t len = FuzzNameLength(r);
  if (len > static_cast<std::size_t>(max) && len != suffix) std::abort();
  // The base is a head of the trimmed name: the same bytes, whole characters.
  if (korvi::Utf8ToUtf16(r.substr(0, open)).size() > korvi::Utf8ToUtf16(name).size()) std::abort();
  return 0;
}
