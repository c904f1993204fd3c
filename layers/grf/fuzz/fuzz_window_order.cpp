// A map window's stored order of files, of any text, over a list of files of which some are in
// use: the drawing order names every file in use exactly once and no other, and dropping a file
// from the stored order keeps every other position on its file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/T_CfgStorage.h"
#include "layers/grf/R_GrfCfgText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 3 || Size > 1 << 16) return 0;
  // The first byte gives the number of files, the next two which of them are in use.
  const std::size_t files = Data[0] % 17;
  const unsigned useBits = Data[1] | (Data[2] << 8);
  std::vector<bool> use(files);
  for (std::size_t i = 0; i < files; ++i) use[i] = (useBits >> i) & 1u;
  const std::string text(reinterpret_cast<const char*>(Data + 3), Size - 3);

  korvi::TCfgStorage store;
  try {
    store.WriteString("Layers\\GRF", "FileOrder0", text);
  } catch (...) {
    return 0;
  }
  const korvi::TIntegerDynArray stored = store.ReadLongintArray("Layers\\GRF", "FileOrder0", {});
  const korvi::TIntegerDynArray order = korvi::EffectiveFileOrder(stored, use);
  std::vector<int> seen(files, 0);
  for (const std::int32_t i : order) {
    if (i < 0 || static_cast<std::size_t>(i) >= files || !use[static_cast<std::size_t>(i)]) std::abort();
    if (++seen[static_cast<std::size_t>(i)] > 1) std::abort();
  }
  for (std::size_t i = 0; i < files; ++i)
    if (use[i] && seen[i] != 1) std::abort();

  const std::int32_t gone = files ? static_cast<std::int32_t>(Data[1] % files) : 0;
  const korvi::TIntegerDynArray left = korvi::FileOrderWithout(stored, gone);
  std::size_t j = 0;
  for (const std::int32_t i : stored) {
    if (i == gone) continue;
    if (j >= left.size() || left[j] != (i > gone ? i - 1 : i)) std::abort();
    ++j;
  }
  if (j != left.size()) std::abort();
  return 0;
}
