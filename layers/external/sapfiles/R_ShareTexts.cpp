#include "layers/external/sapfiles/R_ShareTexts.h"

#include <algorithm>
#include <string_view>

#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"

namespace korvi {

std::string ShareTextFromBuffer(const char16_t* Buffer, std::size_t Size) {
  std::size_t n = 0;
  while (Buffer && n < Size && Buffer[n] != 0) ++n;
  return Utf16ToUtf8(std::u16string_view(Buffer, n));
}

std::vector<std::string> ShareSplitText(const std::string& Text, char Separator) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at <= Text.size()) {
    const std::size_t end = std::min(Text.find(Separator, at), Text.size());
    std::string part = Trim(std::string_view(Text).substr(at, end - at));
    if (!part.empty()) out.push_back(std::move(part));
    at = end + 1;
  }
  return out;
}

}  // namespace korvi
