// libFuzzer target: the values the panorama page reports back in its hidden fields ("infoCoord",
// "infoAngle"), and the page made again from what was read. Any text is read or refused without
// fault; a read place is two finite numbers and a read angle lies in 0 <= a < 2 pi; the page of
// any place, yaw and web address keeps the template's mark-up: the values add no element, no
// attribute quote and no entity of their own, and no placeholder of the page is left.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/R_MapImagery.h"
#include "modes/T_StreetView.h"

using namespace korvi;

namespace {

void PanoramaFuzzCheck(bool Condition) {
  if (!Condition) std::abort();
}

std::size_t PanoramaFuzzCount(const std::string& Text, char C) {
  return static_cast<std::size_t>(std::count(Text.begin(), Text.end(), C));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto cut = input.find('\n');
  const std::string coord = input.substr(0, cut);
  const std::string rest = cut == std::string::npos ? std::string() : input.substr(cut + 1);
  const auto cut2 = rest.find('\n');
  const std::string angleText = rest.substr(0, cut2);
  const std::string script = cut2 == std::string::npos ? std::string() : rest.substr(cut2 + 1);

  double lat = 1234, lon = 5678;
  if (ReadPanoramaCoord(coord, lat, lon)) {
    PanoramaFuzzCheck(std::isfinite(lat) && std::isfinite(lon));
  } else {
    PanoramaFuzzCheck(lat == 1234 && lon == 5678);
  }
  const double angle = ReadPanoramaAngle(angleText);
  PanoramaFuzzCheck(std::isfinite(angle) && angle >= 0 && angle < 6.283185307179587);

  // The page of what was read (raw numbers too, whatever their size), under any web address.
  double raw = 0;
  if (size >= sizeof raw) std::memcpy(&raw, data, sizeof raw);
  const std::string& page0 = PanoramaPageTemplate();
  for (const double rotation : {angle, raw}) {
    const std::string url = IsWebAddress(script) ? script : std::string("https://p.example/l.js");
    const std::string page = PanoramaPage(url, lat, lon, rotation);
    for (char c : {'<', '>', '"'}) PanoramaFuzzCheck(PanoramaFuzzCount(page, c) == PanoramaFuzzCount(page0, c));
    for (std::size_t at = page.find('&'); at != std::string::npos; at = page.find('&', at + 1)) {
      bool entity = false;
      for (const char* e : {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"}) entity = entity || page.compare(at, std::strlen(e), e) == 0;
      PanoramaFuzzCheck(entity);
    }
    // (The address goes in last and as it stands: a placeholder written in it stays its text.)
    if (url.find('%') == std::string::npos)
      for (const char* placeholder : {"%latitude%", "%longitude%", "%rotation%", "%script%"})
        PanoramaFuzzCheck(page.find(placeholder) == std::string::npos);
  }
  return 0;
}
