// Stored filters of any content: the precompilation ends, and what it gives is either refused or
// free of the words it resolves outside quoted literals.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dbaccess/tables/R_FilterConditions.h"
#include "rtl/SysUtils.h"

namespace {
bool FuzzIdent(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
// The word standing alone (not part of a longer name).
bool FuzzHasWord(const std::string& Upper, const std::string& Word) {
  for (std::size_t at = Upper.find(Word); at != std::string::npos; at = Upper.find(Word, at + 1)) {
    const bool before = at > 0 && FuzzIdent(Upper[at - 1]);
    const bool after = Word.back() != '(' && at + Word.size() < Upper.size() && FuzzIdent(Upper[at + Word.size()]);
    if (!before && !after) return true;
  }
  return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  const korvi::TFilterPrecompiled r = korvi::FilterPrecompile(text, 46000.5);
  if (!r.Ok && !r.Text.empty()) std::abort();
  // A text without quotes: no word survives where it stands alone.
  if (r.Ok && text.find_first_of("'\"") == std::string::npos) {
    const std::string upper = korvi::UpperCase(r.Text);
    for (const char* w : {"CURRENTDAY(", "CURRENTWORKDAY(", "ACTIVERECTY1", "WORKINGRECTX2"})
      if (FuzzHasWord(upper, w)) std::abort();
  }
  return 0;
}
