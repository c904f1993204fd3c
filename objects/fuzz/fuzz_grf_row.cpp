// libFuzzer target: the reader of graphic object rows (header and tagged dynamic part) of every
// kind. Reading never crashes; a row that reads writes a row that reads back to the
// same data. The first write may still move the header's bounding rectangle by a unit: an object
// read from an older form holds its geometry finer than the stored millimetres, and its rectangle
// is taken from that finer geometry. From then on the row is stable to the byte.

#include <cstddef>
#include <algorithm>
#include <cstdint>

#include "objects/T_ObjDimension.h"
#include "objects/fuzz/FuzzKind.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzkind::Register();
  TGrfFileRec rec;
  if (!GrfFileRecFromBytes(data, size, rec)) return 0;
  for (Ref<IMapObject> obj : fuzzkind::AllKinds()) {
    rec.Idt.Kind = obj->Kind();
    std::string log;
    if (!obj->LoadFromData(rec, log)) continue;
    std::vector<std::uint8_t> first, second;
    if (!fuzzkind::RowBytes(obj, first)) continue;
    TGrfFileRec again;
    if (!GrfFileRecFromBytes(first.data(), first.size(), again)) __builtin_trap();
    Ref<IMapObject> copy = CreateMapObjectByKind(obj->Kind());
    if (!copy->LoadFromData(again, log)) __builtin_trap();
    if (!fuzzkind::RowBytes(copy, second) || second.size() != first.size() ||
        !std::equal(first.begin() + GrfFileRecHeaderSize, first.end(), second.begin() + GrfFileRecHeaderSize))
      __builtin_trap();
    std::vector<std::uint8_t> third;
    TGrfFileRec thirdRec;
    if (!GrfFileRecFromBytes(second.data(), second.size(), thirdRec)) __builtin_trap();
    Ref<IMapObject> copy2 = CreateMapObjectByKind(obj->Kind());
    if (!copy2->LoadFromData(thirdRec, log)) __builtin_trap();
    if (!fuzzkind::RowBytes(copy2, third) || third != second) __builtin_trap();
  }
  return 0;
}
