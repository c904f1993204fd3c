// libFuzzer target: the element records of every pile element kind at every element version, and
// the stream of point definitions. Reading never crashes or raises; an element read writes a
// record that reads back to the same record.

#include <cstddef>
#include <cstdint>

#include "objects/T_MapObject.h"
#include "objects/T_PileElement.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint16_t version = data[1] % 4;
  if (Ref<IPileElement> e = CreatePileElement(data[0])) {
    TGrfReader r(data + 2, size - 2);
    e->ReadFromData(r, version);
    std::vector<std::uint8_t> first;
    TGrfWriter w(first);
    bool written = true;
    try {
      e->WriteToData(w);
    } catch (const EGrfDataError&) {
      written = false;  // more than 65 535 points cannot be written
    }
    if (written) {
      Ref<IPileElement> again = CreatePileElement(data[0]);
      TGrfReader r2(first.data(), first.size());
      again->ReadFromData(r2, 2);
      std::vector<std::uint8_t> second;
      TGrfWriter w2(second);
      again->WriteToData(w2);
      if (second != first || r2.Pos() != first.size()) __builtin_trap();
    }
    e->Rect();
    e->Contour();
    e->AsGrfObject();
  }
  TGrfReader defs(data, size);
  ReadPilePointDefs(defs);
  return 0;
}
