// libFuzzer target: the main menu tree's reader on arbitrary texts never raises or crashes, and a
// tree it accepts is written into a text that reads back into the same text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/gui/MapMenu.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  std::string text(reinterpret_cast<const char*>(Data), Size);
  Ref<TMapMenuItem> tree = MenuTreeFromXml(text, nullptr);
  if (!tree) return 0;
  std::string written = MenuTreeToXml(tree);
  Ref<TMapMenuItem> back = MenuTreeFromXml(written, nullptr);
  if (!back || MenuTreeToXml(back) != written) std::abort();
  (void)back->SortedItems();
  tree->Clear();
  back->Clear();
  return 0;
}
