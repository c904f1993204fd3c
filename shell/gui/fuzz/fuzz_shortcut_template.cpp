// libFuzzer target: shortcut templates and key texts from arbitrary input never raise or crash;
// the keys a template gives are written into a template that gives the same keys again, and a
// key's text names the same key.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/gui/R_ShortCuts.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  std::string text(reinterpret_cast<const char*>(Data), Size);
  TDefaultShortCuts defaults;
  defaults.Assign({{"A_Exit", scAlt | 0x73}, {"A_Open", scCtrl | 'O'}, {"A_Find", 0x7A}});
  const std::vector<std::string> names = {"A_Exit", "A_Open", "A_Find", "A_New", "a_open"};
  TShortCutArray keys = ApplyShortCutsTemplate(text, names, defaults);
  if (keys.size() != names.size()) std::abort();
  std::string again = SaveShortCutsTemplate(keys, defaults);
  if (ApplyShortCutsTemplate(again, names, defaults) != keys) std::abort();
  TShortCut key = TextToShortCut(text);
  if (key && TextToShortCut(ShortCutToText(key)) != key) std::abort();
  return 0;
}
