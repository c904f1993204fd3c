// libFuzzer target: the stream form of object lists (the clipboard's content). A stream that
// fails leaves the list empty; one that reads writes a stream that reads back to the same bytes.

#include <cstddef>
#include <cstdint>

#include "objects/T_ObjDimension.h"
#include "objects/fuzz/FuzzKind.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzkind::Register();
  Ref<TMapObjects> list(new TMapObjects());
  TGrfReader r(data, size);
  std::string log;
  if (!list->LoadFromStreamData(r, log)) {
    if (list->Count() != 0 || log.empty()) __builtin_trap();
    return 0;
  }
  std::vector<std::uint8_t> first;
  TGrfWriter w(first);
  if (!list->SaveToStreamData(w)) return 0;
  Ref<TMapObjects> again(new TMapObjects());
  TGrfReader r2(first.data(), first.size());
  if (!again->LoadFromStreamData(r2, log) || again->Count() != list->Count()) __builtin_trap();
  std::vector<std::uint8_t> second;
  TGrfWriter w2(second);
  if (!again->SaveToStreamData(w2) || second != first) __builtin_trap();
  return 0;
}
