// libFuzzer target: the word of any kind number and the text of any letter unit never crash; the
// five kinds have their words and every other number none; a letter outside the surrogates gives
// one character of valid UTF-8 that reads back to the same unit.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "layers/thematic/points/R_AdrText.h"
#include "rtl/CodePage.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  std::int32_t kind;
  std::memcpy(&kind, data, 4);
  const std::string word = DNKindWord(kind);
  if ((kind >= 0 && kind <= 4) == word.empty()) std::abort();
  const char16_t unit = static_cast<char16_t>(data[4] | (data[5] << 8));
  const std::string text = AdrLetterText(unit);
  if (unit == 0) {
    if (!text.empty()) std::abort();
    return 0;
  }
  if (unit >= 0xD800 && unit <= 0xDFFF) return 0;
  const std::u16string back = Utf8ToUtf16(text);
  if (back.size() != 1 || back[0] != unit) std::abort();
  return 0;
}
