// libFuzzer target: the binary display and description parts of every kind, read directly in
// every version. The first byte chooses the kind (bits 2 to 5), the part (bit 1) and an object of
// the null version (bit 0, whose parts have no version byte). Broken data raises the reader's
// error and nothing else; a part that reads writes a part that reads back to the same bytes.

#include <cstddef>
#include <cstdint>

#include "objects/fuzz/FuzzKind.h"
#include "rtl/StringList.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const TGrfKind kind = static_cast<TGrfKind>((data[0] >> 2) % 9 + 1);
  const bool description = data[0] & 2;
  Ref<IGrfObject> obj = QueryInterface<IGrfObject>(CreateMapObjectByKind(kind));
  if (!obj) return 0;
  if (data[0] & 1) obj->SetVersion(TVersion{});
  TGrfReader r(data + 1, size - 1);
  try {
    if (description)
      obj->LoadDescription(r);
    else
      obj->LoadDisplay(r);
  } catch (const Exception&) {
    return 0;
  }
  if (r.Pos() > size - 1) __builtin_trap();
  std::vector<std::uint8_t> first, second;
  TGrfWriter w(first);
  try {
    if (description)
      obj->SaveDescription(w);
    else
      obj->SaveDisplay(w);
  } catch (const EGrfDataError&) {
    return 0;  // a value the current form cannot hold is refused, not cut
  }
  Ref<IGrfObject> again = QueryInterface<IGrfObject>(CreateMapObjectByKind(kind));
  TGrfReader r2(first.data(), first.size());
  TGrfWriter w2(second);
  if (description) {
    again->LoadDescription(r2);
    again->SaveDescription(w2);
  } else {
    again->LoadDisplay(r2);
    again->SaveDisplay(w2);
  }
  if (second != first) __builtin_trap();
  TStringList info;
  obj->Info(info, false);
  return 0;
}
