// libFuzzer target: the template data and the result document of automatic creation along a
// chainage. Any text is either refused with the data's error, leaving the rules as they were, or
// read into rules of kind 1 to 3 with a placement up to 3 and finite measures, and marks whose
// rule and station the text holds; what is read writes a text that reads back to the same rules,
// stations and marks, and the objects of every marked station are made without fault.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "modes/edit/T_AutoCreate.h"

using namespace korvi;

namespace {

bool FacSane(const TAutoCreateData& D) {
  for (const auto& r : D.Rule)
    if (r.Kind < 1 || r.Kind > 3 || r.Placement > plBoth || !std::isfinite(r.Distance) || !std::isfinite(r.Width))
      return false;
  for (const auto& s : D.Sign)
    if (s.RuleIndex < 0 || s.RuleIndex >= static_cast<int>(D.Rule.size()) || s.StatIndex < 0 ||
        s.StatIndex >= static_cast<int>(D.Stat.size()) || s.SignType > stStop)
      return false;
  for (double x : D.Stat)
    if (!std::isfinite(x)) return false;
  return std::isfinite(D.StatStart) && std::isfinite(D.StatStop);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  TAutoCreateLevels levels;
  levels.Offered = {{1, "Stromy", 0b0010}, {2, "Živé ploty", 0b1100}};
  const TDynCoordFArray line = {{700000, 1000000}, {700030, 1000000}, {700030, 1000040}};

  // As template data: the rules only.
  TAutoCreateData t;
  t.Line = line;
  t.SetTemplateData("", levels);
  const auto defaults = t.Rule;
  try {
    t.SetTemplateData(input, levels);
    if (!FacSane(t) || t.Stat.size() != 2 || !t.Sign.empty()) __builtin_trap();
    TAutoCreateData back;
    back.Line = line;
    back.SetTemplateData(t.GetTemplateData(levels), levels);
    if (!(back.Rule == t.Rule)) __builtin_trap();
  } catch (const EAutoCreateData&) {
    if (!(t.Rule == defaults)) __builtin_trap();
  }

  // As a result document: rules, range, stations and marks.
  TAutoCreateData r;
  try {
    ReadAutoCreateDocument(AutoCreateDocumentFromText(input)->DocumentElement(), line, r);
  } catch (const EAutoCreateData&) {
    return 0;
  }
  if (!FacSane(r)) __builtin_trap();
  TAutoCreateData again;
  ReadAutoCreateDocument(AutoCreateDocumentFromText(r.ResultDocument(levels)->Text())->DocumentElement(), line, again);
  if (!(again.Rule == r.Rule) || again.Stat != r.Stat || !(again.Sign == r.Sign) || again.StatStart != r.StatStart ||
      again.StatStop != r.StatStop)
    __builtin_trap();
  if (r.StatStop > r.StatStart && r.Rule.size() * r.Stat.size() <= 4096)
    for (int i = 0; i < static_cast<int>(r.Rule.size()); ++i)
      for (int s = 0; s < static_cast<int>(r.Stat.size()); ++s) (void)AutoCreateItemsAt(r, line, i, s);
  return 0;
}
