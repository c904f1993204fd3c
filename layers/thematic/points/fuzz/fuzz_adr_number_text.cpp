// libFuzzer target: an address number of arbitrary parts gives, in every format, the texts the
// parts make: the descriptive format begins with the descriptive number, the orientation format
// with the orientation number, and the full label holds a "/" exactly when both numbers are given;
// the descriptive and orientation parts cut from the full label of a number without suffix and
// letter give those numbers back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "layers/thematic/points/R_AdrText.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6 || size > 64) return 0;
  TAdrNumberRec n;
  std::memcpy(&n.DescriptiveNumber, data, 2);
  std::memcpy(&n.OrientationNumber, data + 2, 2);
  n.ONSequence = static_cast<char16_t>(data[4] | (data[5] << 8));
  // The suffix: at most three bytes of what is left, without "/".
  for (std::size_t i = 6; i < size && n.DNSpecs.size() < 3; ++i)
    if (data[i] != '/') n.DNSpecs += static_cast<char>(data[i]);
  const std::string dn = std::to_string(n.DescriptiveNumber), on = std::to_string(n.OrientationNumber);
  const std::string letter = AdrLetterText(n.ONSequence);
  if (AdrNumberToText(n, adfDN) != dn + n.DNSpecs) std::abort();
  if (AdrNumberToText(n, adfON) != on + letter) std::abort();
  const std::string both = AdrNumberToText(n, adfBoth);
  const bool slash = both.find('/') != std::string::npos;
  if (slash != (n.DescriptiveNumber != 0 && n.OrientationNumber != 0) && letter.find('/') == std::string::npos)
    std::abort();
  TAdrNumberRec plain = n;
  plain.DNSpecs.clear();
  plain.ONSequence = 0;
  const std::string label = AdrNumberToText(plain, adfBoth);
  const std::string expected = (plain.DescriptiveNumber ? dn : "") +
                               (plain.DescriptiveNumber && plain.OrientationNumber ? "/" : "") +
                               (plain.OrientationNumber ? on : "");
  if (label != expected) std::abort();
  return 0;
}
