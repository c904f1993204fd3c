#pragma once
// Lists of per-window switches, one entry per item identifier (a level, a file, an object type),
// kept in one string key. Text form: "0", then for each entry "," + the Id as six digits + "=" +
// four characters, the digit w + 1 for window w switched on and "0" for off:
//   (5: windows 0 and 2) (12: all)  ->  "0,000005=1030,000012=1234"
// Ids outside 0 to 999 999 have no place in the form: they are left out (one log line) rather
// than cut to six digits and mistaken for another item.

#include <cstdint>
#include <string>
#include <vector>

#include "config/T_MapCfgStorage.h"

namespace korvi {

struct TWindowCheckItem {
  std::int32_t Id = 0;
  TWindowCheck Check{};
};
using TWindowCheckArray = std::vector<TWindowCheckItem>;

constexpr std::int32_t MaxWindowCheckId = 999999;

std::string WindowCheckToStr(const TWindowCheckArray& Checks);
// Parses the text form into Checks; when Sorted, by ascending Id. Errors never reach the caller:
// they are logged ("StrToWindowChecks: <message> (<text>)") and Checks keeps what was parsed:
// empty after an unknown mark, else its full length with the entries before the faulty one.
void StrToWindowChecks(const std::string& Text, bool Sorted, TWindowCheckArray& Checks);
// The switches of the entry with that Id in a list sorted by Id, or all four equal to Default.
TWindowCheck WindowCheckValue(const TWindowCheckArray& Checks, std::int32_t Id, bool Default);
void SortWindowChecks(TWindowCheckArray& Checks);

}  // namespace korvi
