// libFuzzer target: the tagged dynamic part read directly into every kind, in an object of the current version
// and of the null version (whose parts have no conditional version bytes). Broken data raises the
// reader's error and nothing else.

#include <cstddef>
#include <cstdint>

#include "objects/T_ObjDimension.h"
#include "objects/fuzz/FuzzKind.h"
#include "rtl/StringList.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool nullVersion = data[0] & 1;
  for (Ref<IGrfObject> obj : fuzzkind::AllKinds()) {
    if (nullVersion) obj->SetVersion(TVersion{});
    TGrfReader r(data + 1, size - 1);
    try {
      obj->LoadFromDataDyn(r);
    } catch (const EGrfDataError&) {
      continue;
    }
    if (r.Pos() > size - 1) __builtin_trap();
    std::vector<std::uint8_t> out;
    TGrfWriter w(out);
    try {
      obj->SaveToDataDyn(w);
    } catch (const EGrfDataError&) {
      // Values read that the current form cannot hold (a coordinate beyond 32 bits of
      // thousandths read as a fraction) are refused when writing.
    }
    TStringList info;
    obj->Info(info, true);
  }
  return 0;
}
