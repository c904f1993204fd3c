// libFuzzer target: the three stream readers of pile files (level style, file information,
// palette), chosen by the first byte. Unknown versions are logged; what reads writes bytes that
// read back to the same record.

#include <cstddef>
#include <cstdint>

#include "objects/R_PileStreams.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  TGrfReader r(data + 1, size - 1);
  try {
    switch (data[0] % 3) {
      case 0: {
        TPileAttr a;
        PileAttrFromBytes(r, a, TPileAttr{});
        const auto bytes = PileAttrToBytes(a);
        TGrfReader rb(bytes.data(), bytes.size());
        TPileAttr b;
        PileAttrFromBytes(rb, b, TPileAttr{});
        if (PileAttrToBytes(b) != bytes) __builtin_trap();
        break;
      }
      case 1: {
        TPileFileGlobalInfo i;
        ReadPileFileInfo(r, i);
        std::vector<std::uint8_t> out, again;
        TGrfWriter w(out);
        WritePileFileInfo(w, i);
        TGrfReader rb(out.data(), out.size());
        TPileFileGlobalInfo j;
        ReadPileFileInfo(rb, j);
        TGrfWriter w2(again);
        WritePileFileInfo(w2, j);
        if (again != out) __builtin_trap();
        break;
      }
      default: {
        TPalette p;
        ReadPalette(r, p);
        std::vector<std::uint8_t> out, again;
        TGrfWriter w(out);
        WritePalette(w, p);
        TGrfReader rb(out.data(), out.size());
        TPalette q;
        ReadPalette(rb, q);
        TGrfWriter w2(again);
        WritePalette(w2, q);
        if (again != out) __builtin_trap();
      }
    }
  } catch (const EGrfDataError&) {
  }
  return 0;
}
