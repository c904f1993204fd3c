// libFuzzer target: StrToGrfIdt on any text; the full form of an identity it gives reads back the
// same identity.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "objects/R_GrfAttr.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TGrfIdt idt = StrToGrfIdt(std::string_view(reinterpret_cast<const char*>(data), size));
  const bool fullForm = idt.Kind < 128 || (idt.Kind >= 138 && idt.Kind <= 141);
  if (fullForm && !GrfKindName(idt.Kind).empty() && !SameGrfIdt(StrToGrfIdt(GrfIdtText(idt)), idt))
    __builtin_trap();
  return 0;
}
