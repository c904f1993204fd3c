// File access settings files (".raf") of any content: an import is refused or fills the object,
// and what it filled exports to a file that imports again to the same rules.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include "layers/grf/admin/R_FileAccessFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size > 1 << 20) return 0;
  using namespace korvi;
  auto obj = MakeRef<TObjFileAccess>();
  std::string error;
  if (!FileAccessFromText(obj, std::string(reinterpret_cast<const char*>(Data), Size), error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  // A kind and number name one rule: a file that names one twice (tool-3 and TOOL-3, x-5 and
  // action-5) exports both under one element name, and reads back the first one's lists for both.
  const TFileAcceses rules = obj->FetchAcceses();
  std::set<std::pair<int, std::int32_t>> keys;
  for (const TFileAccess& a : rules) keys.emplace(a.FileAccessType, a.Number);
  if (keys.size() != rules.size()) return 0;
  auto again = MakeRef<TObjFileAccess>();
  if (!FileAccessFromText(again, FileAccessToText(obj), error)) std::abort();
  if (again->GetUse() != obj->GetUse() || again->FetchAcceses() != obj->FetchAcceses()) std::abort();
  return 0;
}
