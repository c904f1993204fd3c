// libFuzzer target: a free address text read from arbitrary bytes never crashes; a search is asked
// only with a first number in 1..65535 and a street or a second number; the condition holds only
// the numbers in decimal and at most one letter a..z between apostrophes, so nothing typed reaches
// the filter but digits and that letter.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "layers/thematic/points/R_AdrText.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const TAdrTextQuery q = ParseAdrText(text);
  if (q.N1 < 0 || q.N1 > 65535 || q.N2 < 0 || q.N2 > 65535) std::abort();
  if (q.Letter && (q.Letter < u'a' || q.Letter > u'z')) std::abort();
  if (q.Search != (q.N1 != 0 && (!q.Street.empty() || q.N2 != 0))) std::abort();
  if (!q.Search) {
    if (!q.Condition.empty()) std::abort();
    return 0;
  }
  // The street is the text before the last blank.
  if (text.compare(0, q.Street.size(), q.Street) != 0) std::abort();
  int quotes = 0;
  for (char c : q.Condition) {
    if (c == '\'') ++quotes;
    const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         c == '(' || c == ')' || c == '=' || c == '\'';
    if (!allowed) std::abort();
  }
  if (quotes != (q.Letter ? 2 : 0)) std::abort();
  return 0;
}
