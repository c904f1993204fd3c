// libFuzzer target: the reader of graphic object rows (header and tagged dynamic part) of every
// kind. Reading never crashes; a row that reads writes a row that reads back to the
// same bytes.

#include <cstddef>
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
    if (!fuzzkind::RowBytes(copy, second) || second != first) __builtin_trap();
  }
  return 0;
}
