#include "layers/external/zudu/R_ZuduActions.h"

#include <algorithm>

namespace korvi {

namespace {

void PutI32(std::vector<std::uint8_t>& Out, std::int32_t V) {
  const auto u = static_cast<std::uint32_t>(V);
  for (int i = 0; i < 4; ++i) Out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

std::int32_t GetI32(const std::uint8_t* P) {
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= std::uint32_t(P[i]) << (8 * i);
  return static_cast<std::int32_t>(u);
}

}  // namespace

std::vector<std::uint8_t> EncodeZuduActions(const TZuduActionList& Actions) {
  std::vector<std::uint8_t> out;
  out.reserve(4 + 4 * Actions.size());
  PutI32(out, static_cast<std::int32_t>(Actions.size()));
  for (std::int32_t a : Actions) PutI32(out, a);
  return out;
}

bool DecodeZuduActions(const std::uint8_t* Data, std::size_t Size, TZuduActionList& Actions) {
  Actions.clear();
  if (Size == 0) return true;
  if (Size < 4 || !Data) return false;
  const std::int32_t n = GetI32(Data);
  if (n < 0) return false;
  // The count is trusted only as far as the data goes: a count read from a damaged stream must
  // not size the list.
  if (static_cast<std::uint64_t>(n) > (Size - 4) / 4) return false;
  Actions.resize(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) Actions[static_cast<std::size_t>(i)] = GetI32(Data + 4 + 4 * i);
  return true;
}

bool ZuduActionInsert(TZuduActionList& Actions, std::int32_t Number) {
  const auto it = std::lower_bound(Actions.begin(), Actions.end(), Number);
  if (it != Actions.end() && *it == Number) return false;
  Actions.insert(it, Number);
  return true;
}

bool ZuduActionRemove(TZuduActionList& Actions, std::int32_t Number) {
  const auto it = std::lower_bound(Actions.begin(), Actions.end(), Number);
  if (it == Actions.end() || *it != Number) return false;
  Actions.erase(it);
  return true;
}

}  // namespace korvi
