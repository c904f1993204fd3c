// libFuzzer target: the parser of per-window switch lists on arbitrary texts never raises or
// crashes, a parsed list writes a text of the right length, and that text parses back into the
// same list.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/R_WindowCheck.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TWindowCheckArray list;
  StrToWindowChecks(text, (size & 1) != 0, list);
  for (const auto& item : list)
    if (item.Id < 0 || item.Id > MaxWindowCheckId) std::abort();
  const std::string back = WindowCheckToStr(list);
  if (back.size() != 1 + 12 * list.size()) std::abort();
  TWindowCheckArray again;
  StrToWindowChecks(back, false, again);
  if (again.size() != list.size()) std::abort();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (again[i].Id != list[i].Id || again[i].Check != list[i].Check) std::abort();
  SortWindowChecks(again);
  for (const auto& item : list)
    if (WindowCheckValue(again, item.Id, false) != WindowCheckValue(again, item.Id, true)) std::abort();
  return 0;
}
