// The level links of the DGN import into reference files as the wizard's stored settings give
// them, over arbitrary bytes: any text reads as a link without fault, and a link read back from
// the text it writes is that link, so the wizard offers what it stored.

#include <cstddef>
#include <cstdint>
#include <string>

#include "layers/external/reference/R_RefLevelLinks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace korvi;
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  const TDgnLevelLinkRec link = ParseDgnRefLevelLink(text);
  const TDgnLevelLinkRec back = ParseDgnRefLevelLink(DgnRefLevelLinkText(link));
  if (back.DGNLevel != link.DGNLevel || back.GrfLevel != link.GrfLevel || back.GrfName != link.GrfName)
    __builtin_trap();
  return 0;
}
