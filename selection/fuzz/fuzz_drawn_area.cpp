// The hand-drawn area of the graphic selection read from a session store section of any content
// (one "Ident=Value" a line): the reading takes no more points than the section holds keys, every
// point is finite, and the area written out and read back keeps its contours and, from the first
// writing on, its points exactly.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "rtl/SysUtils.h"
#include "selection/R_DrawnArea.h"

namespace {

using TAreaSection = std::map<std::string, std::string>;

korvi::TDrawnAreaStore AreaSectionStore(TAreaSection& S) {
  korvi::TDrawnAreaStore a;
  a.Exists = [&S](const std::string& Ident) { return S.count(Ident) != 0; };
  a.Integer = [&S](const std::string& Ident) {
    const auto it = S.find(Ident);
    return it == S.end() ? 0 : korvi::StrToIntDef(it->second, 0);
  };
  a.Text = [&S](const std::string& Ident) {
    const auto it = S.find(Ident);
    return it == S.end() ? std::string() : it->second;
  };
  a.WriteInteger = [&S](const std::string& Ident, int V) { S[Ident] = std::to_string(V); };
  a.WriteText = [&S](const std::string& Ident, const std::string& V) { S[Ident] = V; };
  return a;
}

bool SameArea(const korvi::TLines& A, const korvi::TLines& B, bool Points) {
  if (A.size() != B.size()) return false;
  for (std::size_t e = 0; e < A.size(); ++e) {
    if (A[e].size() != B[e].size()) return false;
    for (std::size_t i = 0; Points && i < A[e].size(); ++i)
      if (A[e][i].X != B[e][i].X || A[e][i].Y != B[e][i].Y) return false;
  }
  return true;
}

korvi::TLines AreaWrittenAndRead(const korvi::TLines& Area) {
  TAreaSection fresh;
  korvi::WriteDrawnArea(AreaSectionStore(fresh), Area);
  return korvi::ReadDrawnArea(AreaSectionStore(fresh));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TAreaSection section;
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(from, end - from);
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) section[line.substr(0, eq)] = line.substr(eq + 1);
    from = end + 1;
  }
  const korvi::TLines area = korvi::ReadDrawnArea(AreaSectionStore(section));
  std::size_t points = 0;
  for (const auto& ring : area) {
    points += ring.size();
    for (const auto& p : ring)
      if (!std::isfinite(p.X) || !std::isfinite(p.Y)) __builtin_trap();
  }
  if (points > section.size() || area.size() > section.size()) __builtin_trap();
  const korvi::TLines second = AreaWrittenAndRead(area);
  if (!SameArea(area, second, false)) __builtin_trap();
  if (!SameArea(second, AreaWrittenAndRead(second), true)) __builtin_trap();
  return 0;
}
