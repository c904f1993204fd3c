// libFuzzer target: the application data texts of the network connections ("StnDist",
// "StreetNumber", "Crossing1", "Crossing2", "GID", "AddressId"), as a mode or another program's
// object may leave them. The input is up to four texts separated by line feeds. Every reader
// refuses without fault what is not its number; what it accepts is written back and read again to
// the same value, a decimal number with either separator.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "layers/grf/layer/S_LayerGRFNetworkText.h"

using namespace korvi;

namespace {

std::vector<std::string> NetworkFuzzFields(const std::uint8_t* Data, std::size_t Size) {
  std::vector<std::string> out(1);
  for (std::size_t i = 0; i < Size; ++i) {
    if (Data[i] == '\n' && out.size() < 4)
      out.emplace_back();
    else
      out.back() += static_cast<char>(Data[i]);
  }
  out.resize(4);
  return out;
}

// Equal as numbers: a negative zero may come back without its sign.
bool NetworkFuzzSameDouble(double A, double B) { return A == B; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> f = NetworkFuzzFields(data, size);
  for (const std::string& text : f) {
    double v = 12345.0;
    if (AppDataFloat(text, v)) {
      if (!std::isfinite(v)) std::abort();
      double back = 0;
      if (!AppDataFloat(AppDataFloatText(v), back) || !NetworkFuzzSameDouble(back, v)) std::abort();
      // The other separator reads to the same value.
      std::string other = text;
      for (char& c : other)
        if (c == '.') c = ',';
        else if (c == ',') c = '.';
      double swapped = 0;
      if (!AppDataFloat(other, swapped) || !NetworkFuzzSameDouble(swapped, v)) std::abort();
    } else if (v != 12345.0) {
      std::abort();  // a refusal leaves the value alone
    }
    const double d = StnDistance(text);
    if (!std::isfinite(d) || d < 0) std::abort();

    std::int32_t i = 7;
    if (AppDataInt(text, i)) {
      std::int32_t back = 0;
      if (!AppDataInt(std::to_string(i), back) || back != i) std::abort();
    } else if (i != 7) {
      std::abort();
    }
    std::int64_t l = 7;
    if (AppDataInt64(text, l)) {
      std::int64_t back = 0;
      if (!AppDataInt64(std::to_string(l), back) || back != l) std::abort();
    } else if (l != 7) {
      std::abort();
    }
  }
  // The four texts as a street place: damaged values count as none, and the place written as
  // texts reads back whole and valid.
  bool valid = true;
  const TStnLocation loc = StnLocationFromTexts(f[0], f[1], f[2], f[3], &valid);
  bool again = false;
  const TStnLocation back = StnLocationFromTexts(std::to_string(loc.StreetNumber), std::to_string(loc.Lap.Crossing1),
                                                 std::to_string(loc.Lap.Crossing2), std::to_string(loc.GID), &again);
  if (!again || !(back == loc)) std::abort();
  return 0;
}
