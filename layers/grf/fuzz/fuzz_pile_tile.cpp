// Tile blobs of any content: the head and the elements are read within the blob or refused with
// the tile's error, and what was read encodes into a blob that reads back with as many elements
// as the encoding kept.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "layers/grf/R_PileTile.h"
#include "objects/R_GrfStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size > 65536) return 0;
  using namespace korvi;
  TPileElements read;
  try {
    TPileTileReader reader;
    reader.ReadAll(Data, Size, nullptr, [&](const Ref<IPileElement>& e) { read.push_back(e->Duplicate()); }, nullptr,
                   nullptr, nullptr);
  } catch (const EPileTileError&) {
    return 0;
  }
  std::vector<std::uint8_t> blob;
  std::int64_t removed = 0;
  try {
    blob = EncodePileTile(read, removed);
  } catch (const EGrfDataError&) {
    // A value the element record cannot hold is refused, never wrapped.
    return 0;
  }
  std::size_t again = 0;
  TPileTileReader reader;
  reader.ReadAll(blob.data(), blob.size(), nullptr, [&](const Ref<IPileElement>&) { ++again; }, nullptr, nullptr, nullptr);
  if (again != read.size()) std::abort();
  return 0;
}
