// libFuzzer target: the payload reader of every non-visual kind through a row. The first byte
// picks the kind, the second the row's format version (0.0 reads payloads without their data
// version byte); the rest is the payload between the payload tag and the end mark. What loads
// is written again and must load again with the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "objects/nonvisual/fuzz/NVFuzzKinds.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  Ref<IMapObject> obj = nvfuzz::NewObject(data[0]);
  if (!obj) return 0;
  TGrfFileRec rec;
  rec.Idt.Kind = obj->Kind();
  rec.Version.Make(data[1] & 1 ? 1 : 0, data[1] & 2 ? 4 : 0);
  std::vector<std::uint8_t> dyn;
  dyn.push_back(246);
  dyn.insert(dyn.end(), data + 2, data + size);
  dyn.push_back(254);
  rec.Data = BytesToIStream(std::move(dyn));
  std::string log;
  if (!obj->LoadFromData(rec, log)) return 0;
  TGrfFileRec once;
  if (!obj->SaveToData(once)) return 0;  // a value the stored form cannot hold is refused, not cut
  Ref<IMapObject> again = nvfuzz::NewObject(data[0]);
  if (!again->LoadFromData(once, log)) __builtin_trap();
  TGrfFileRec twice;
  if (!again->SaveToData(twice)) __builtin_trap();
  std::vector<std::uint8_t> b1, b2;
  GrfFileRecToBytes(once, b1);
  GrfFileRecToBytes(twice, b2);
  if (b1 != b2) __builtin_trap();
  TStringList info;
  again->Info(info, true);
  return 0;
}
