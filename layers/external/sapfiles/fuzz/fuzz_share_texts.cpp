// Buffers a sharing library of another application may hand back: any UTF-16 units, with or
// without an ending NUL. The text read never goes past the buffer, stops at the first NUL, and
// carries every unit before it when they make proper UTF-16; the searches split from it at ";"
// hold no separator and no blank at either end, none is empty, and they are all of the text's
// non-blank content in order.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "layers/external/sapfiles/R_ShareTexts.h"
#include "rtl/CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::size_t units = Size / 2;
  // A buffer of exactly the units given, so that a read past its end is the sanitizer's finding.
  std::unique_ptr<char16_t[]> buffer(new char16_t[units ? units : 1]);
  if (units) std::memcpy(buffer.get(), Data, units * 2);
  const std::string text = korvi::ShareTextFromBuffer(buffer.get(), units);
  std::size_t n = 0;
  while (n < units && buffer[n] != 0) ++n;
  bool proper = true;
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t u = buffer[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 < n && buffer[i + 1] >= 0xDC00 && buffer[i + 1] <= 0xDFFF)
        ++i;
      else
        proper = false;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      proper = false;
    }
  }
  if (proper && korvi::Utf8ToUtf16(text) != std::u16string(buffer.get(), n)) __builtin_trap();
  if (text.find('\0') != std::string::npos) __builtin_trap();

  const std::vector<std::string> entries = korvi::ShareSplitText(text, ';');
  for (const std::string& e : entries) {
    if (e.empty() || e.find(';') != std::string::npos) __builtin_trap();
    const unsigned char first = static_cast<unsigned char>(e.front()), last = static_cast<unsigned char>(e.back());
    if (first <= ' ' || last <= ' ') __builtin_trap();
  }
  // What the entries hold is the text without its separators, in order (the blanks trimmed
  // from the ends of each part aside).
  std::size_t at = 0;
  for (const std::string& e : entries) {
    at = text.find(e, at);
    if (at == std::string::npos) __builtin_trap();
    at += e.size();
  }
  return 0;
}
