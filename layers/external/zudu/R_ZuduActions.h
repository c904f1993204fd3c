#pragma once
// The cached list of action numbers kept beside the action table as the table stream
// "ZUDU_Actions": a 32-bit little-endian signed count N followed by N 32-bit little-endian action
// numbers in ascending order. The stream is only a cache of the table's keys, so a damaged one is
// refused whole (and then rebuilt from the table) rather than half read.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvi {

inline constexpr const char* ZuduActionsStream = "ZUDU_Actions";

using TZuduActionList = std::vector<std::int32_t>;

std::vector<std::uint8_t> EncodeZuduActions(const TZuduActionList& Actions);
// False (and an empty list) when the count is negative or promises more numbers than the data
// holds; an empty stream is the empty list. Bytes after the numbers are ignored.
bool DecodeZuduActions(const std::uint8_t* Data, std::size_t Size, TZuduActionList& Actions);

// Inserts Number in the ascending list once; false when it was there already.
bool ZuduActionInsert(TZuduActionList& Actions, std::int32_t Number);
// Removes Number from the ascending list; false when it was not there.
bool ZuduActionRemove(TZuduActionList& Actions, std::int32_t Number);

}  // namespace korvi
