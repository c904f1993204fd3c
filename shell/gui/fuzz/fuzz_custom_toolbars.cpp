// libFuzzer target: custom-toolbar templates from arbitrary text never crash either reader; what
// the editor reads is written into a text that it reads back the same, and that the builder reads
// into as many toolbars as the editor shows.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/gui/R_CustomToolBars.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  std::string text(reinterpret_cast<const char*>(Data), Size);
  std::string error;
  (void)ReadCustomToolBars(text, &error);
  TCustomToolNodes edited = ReadCustomToolBarsForEditor(text);
  std::string written = WriteCustomToolBars(edited);
  TCustomToolNodes back = ReadCustomToolBarsForEditor(written);
  if (!(back == edited)) std::abort();
  std::size_t toolbars = 0;
  for (const TCustomToolNode& n : edited) toolbars += n.Kind == cnkToolbar;
  if (ReadCustomToolBars(written, &error).size() != toolbars || !error.empty()) std::abort();
  return 0;
}
