// libFuzzer target: the saved-views document on arbitrary bytes. Reading never crashes, and the
// document written from what was read reads back to the same views and the same text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "mapview/Tb_ViewManager.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto views = ReadSavedViews(text);
  const std::string first = WriteSavedViews(views);
  const auto again = ReadSavedViews(first);
  if (again.size() != views.size()) __builtin_trap();
  for (std::size_t i = 0; i < views.size(); ++i)
    if (again[i].Use != views[i].Use) __builtin_trap();
  if (WriteSavedViews(again) != first) __builtin_trap();
  NewViewCaption(views);
  return 0;
}
