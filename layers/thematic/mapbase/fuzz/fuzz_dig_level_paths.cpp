// Level-name paths of the map base's code lists: any names and numbers build a list whose
// parents are groups of it, whose names and switches answer without looping, and whose drawing
// order holds every level exactly once whatever order they come in.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "layers/thematic/mapbase/R_DigLevels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size > 1 << 14) return 0;
  // Records: a byte of kind and number, then a name up to a zero byte.
  std::vector<korvi::TDigCode> levels, groups;
  std::size_t i = 0;
  while (i + 2 <= Size) {
    const std::uint8_t head = Data[i++];
    const std::int32_t number = static_cast<std::int32_t>(Data[i++] % 40) + 1;
    std::string name;
    while (i < Size && Data[i] != 0) name += static_cast<char>(Data[i++]);
    ++i;
    ((head & 1) ? groups : levels).push_back({number, name});
  }
  korvi::TDigLevelList list;
  list.Build(levels, groups);
  const auto& entries = list.Entries();
  if (entries.size() != levels.size() + groups.size()) std::abort();
  for (std::size_t k = 1; k < entries.size(); ++k)
    if (entries[k - 1].Id > entries[k].Id) std::abort();
  for (const korvi::TDigLevelEntry& e : entries) {
    if (e.Parent != korvi::DigGroupBase && e.Parent <= korvi::DigGroupBase) std::abort();
    if (e.Parent != korvi::DigGroupBase && list.FindLevel(e.Parent) < static_cast<int>(list.LevelCount())) std::abort();
    (void)list.LevelName(e.Id, "???", " / ", true, true);
    (void)list.LevelSwitch(e.Id, 0, false);
  }
  std::vector<std::uint16_t> wanted;
  for (const korvi::TDigCode& l : levels) wanted.push_back(static_cast<std::uint16_t>(l.Number));
  wanted.push_back(77);  // a level without a code
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  std::vector<std::uint16_t> sorted = list.SortLevels(wanted);
  std::vector<std::uint16_t> reversed(wanted.rbegin(), wanted.rend());
  if (list.SortLevels(reversed) != sorted) std::abort();
  std::sort(sorted.begin(), sorted.end());
  if (sorted != wanted) std::abort();
  return 0;
}
