// libFuzzer target: the stored caption of the last preset creation from any text; a caption read
// is stored and read back unchanged.

#include <cstddef>
#include <cstdint>
#include <string>

#include "layers/grf/appinterface/R_PresetCaption.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string Caption = PresetCaptionFromText(std::string(reinterpret_cast<const char*>(data), size));
  if (PresetCaptionFromText(PresetCaptionToText(Caption)) != Caption) __builtin_trap();
  return 0;
}
