#include "layers/external/reference/R_RefLevelLinks.h"

#include <charconv>

#include "rtl/SysUtils.h"

namespace korvi {

namespace {

// The whole text as a number, else -1.
long long RefLinkNumber(const std::string& T) {
  long long v = 0;
  const std::string t = Trim(T);
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  return !t.empty() && r.ec == std::errc() && r.ptr == t.data() + t.size() ? v : -1;
}

}  // namespace

std::string DgnRefLevelLinkText(const TDgnLevelLinkRec& Link) {
  return std::to_string(Link.DGNLevel) + "=" + std::to_string(Link.GrfLevel) + "\\" + Link.GrfName;
}

TDgnLevelLinkRec ParseDgnRefLevelLink(const std::string& Text) {
  TDgnLevelLinkRec l;
  const std::size_t eq = Text.find('=');
  const long long dgn = RefLinkNumber(Text.substr(0, eq));
  l.DGNLevel = dgn >= 0 && dgn <= 255 ? static_cast<std::uint8_t>(dgn) : 0;
  if (eq == std::string::npos) return l;
  const std::size_t slash = Text.find('\\', eq + 1);
  const long long n = RefLinkNumber(Text.substr(eq + 1, slash == std::string::npos ? std::string::npos : slash - eq - 1));
  l.GrfLevel = n >= 0 && n <= 0xFFFF ? static_cast<std::uint16_t>(n) : 0;
  if (slash != std::string::npos) l.GrfName = Text.substr(slash + 1);
  return l;
}

}  // namespace korvi
