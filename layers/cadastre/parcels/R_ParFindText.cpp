#include "layers/cadastre/parcels/R_ParFindText.h"

#include <algorithm>
#include <cstdint>

#include "rtl/SysUtils.h"

namespace korvi {

bool ParseParFindText(const std::string& Text, std::string& Name, TPlotNumber& Number) {
  Name.clear();
  Number = TPlotNumber();
  const std::string t = Trim(Text);
  const std::size_t blank = t.find(' ');
  std::string number = t;
  if (blank != std::string::npos) {
    Name = Trim(t.substr(0, blank));
    number = Trim(t.substr(blank + 1));
  }
  std::uint32_t parts[3] = {0, 0, 0};
  std::size_t from = 0;
  for (int k = 0; k < 3 && from <= number.size(); ++k) {
    const std::size_t slash = number.find('/', from);
    const std::string piece = number.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    parts[k] = static_cast<std::uint32_t>(std::max(0, StrToIntDef(piece, 0)));
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  Number.Make(parts[0], static_cast<std::uint16_t>(std::min<std::uint32_t>(parts[1], 65535)),
              static_cast<std::uint8_t>(std::min<std::uint32_t>(parts[2], 255)));
  return !Name.empty() && Number.Tribe != 0;
}

}  // namespace korvi
