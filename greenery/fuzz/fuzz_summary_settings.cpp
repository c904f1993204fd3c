// libFuzzer target: the summary dialog's stored territory, read from configuration text that
// anyone with the user's settings file may have changed. Lines "key=value" of arbitrary bytes go
// into the section the dialog reads; the read must never raise nor take more than the stored area
// may hold, gives only finite coordinates, and an area it gives is written and read back the same.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "greenery/Korvi_SummaryDlg.h"
#include "ui/I_MapCfg.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto cfg = MakeRef<TMemCfgStorage>();
  const std::string section = "TSummaryDlg\\Summary";
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) cfg->WriteString(section, line.substr(0, eq), line.substr(eq + 1));
    start = end + 1;
  }
  const TLines area = ReadSummaryArea(*cfg, section);
  if (area.size() > static_cast<std::size_t>(SummaryAreaMaxElements)) __builtin_trap();
  std::size_t coords = 0;
  for (const TDynCoordFArray& e : area) {
    coords += e.size();
    for (const TMapCoordF& p : e)
      if (!std::isfinite(p.Y) || !std::isfinite(p.X)) __builtin_trap();
  }
  if (coords > static_cast<std::size_t>(SummaryAreaMaxCoords)) __builtin_trap();
  auto again = MakeRef<TMemCfgStorage>();
  WriteSummaryArea(*again, section, area);
  const TLines back = ReadSummaryArea(*again, section);
  if (back.size() != area.size()) __builtin_trap();
  for (std::size_t i = 0; i < area.size(); ++i) {
    if (back[i].size() != area[i].size()) __builtin_trap();
    for (std::size_t j = 0; j < area[i].size(); ++j)
      if (std::fabs(back[i][j].Y - area[i][j].Y) > 0.001 || std::fabs(back[i][j].X - area[i][j].X) > 0.001)
        __builtin_trap();
  }
  return 0;
}
