// libFuzzer target: the hint markers of the status bar. Any hint is read without fault, with a
// finite cursor point; a hint that the map window writes (its text, "%COORD:", Y, ";", X with a
// decimal comma and up to three decimals) gives back its text and its point to the millimetre, and
// a "%VEHICLE:" tail is cut whatever it holds.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "shell/paint/R_StatusHint.h"

using namespace korvi;

namespace {

// The map window's number: three decimals at most, a decimal comma, trailing zeros dropped.
std::string StatusHintFuzzNumber(std::int64_t Millimetres) {
  const bool negative = Millimetres < 0;
  const std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(Millimetres) : static_cast<std::uint64_t>(Millimetres);
  std::string s = std::to_string(m / 1000);
  std::string frac = std::to_string(1000 + m % 1000).substr(1);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (!frac.empty()) s += "," + frac;
  return negative ? "-" + s : s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const TStatusHint any = DecodeStatusHint(StatusLongHint(text), [](const std::string&, std::int64_t, std::string& T) {
    T = "Číselník: položka";
    return true;
  });
  if (!std::isfinite(any.Coord.Y) || !std::isfinite(any.Coord.X)) __builtin_trap();
  if (any.Text.find("%COORD:") != std::string::npos) __builtin_trap();
  std::string cut = text;
  CutStatusVehicleMarker(cut);
  if (cut.find("%VEHICLE:") != std::string::npos || text.compare(0, cut.size(), cut) != 0) __builtin_trap();

  if (size >= 8) {
    // A point of the national grid (both coordinates up to 1 500 km, to the millimetre) behind
    // the rest of the input taken as the mode's hint without markers.
    std::int64_t y = 0, x = 0;
    std::memcpy(&y, data, 4);
    std::memcpy(&x, data + 4, 4);
    y = static_cast<std::int32_t>(y) % 1500000000;
    x = static_cast<std::int32_t>(x) % 1500000000;
    std::string before = text.substr(8);
    for (char& c : before)
      if (c == '%' || c == '|' || c == '\r' || c == '\n') c = ' ';
    const TStatusHint h =
        DecodeStatusHint(StatusLongHint(before + "%COORD:" + StatusHintFuzzNumber(y) + ";" + StatusHintFuzzNumber(x)));
    if (!h.HasCoord || h.Kind != shkText || h.Text != before) __builtin_trap();
    if (std::fabs(h.Coord.Y - static_cast<double>(y) / 1000) > 5e-4) __builtin_trap();
    if (std::fabs(h.Coord.X - static_cast<double>(x) / 1000) > 5e-4) __builtin_trap();
  }
  return 0;
}
