// Database masks of any content: the reader ends, what it accepts passes the mask check, and its
// XML reads back equal.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "printing/R_DbMask.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  korvi::TDbMask m;
  std::string error;
  if (!korvi::DbMaskFromXml(text, m, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (!korvi::CheckDbMask(m, error)) std::abort();
  korvi::TDbMask back;
  if (!korvi::DbMaskFromXml(korvi::DbMaskToXml(m), back, error) || !(back == m)) std::abort();
  return 0;
}
