// Stored filters of any content: the precompilation ends, and what it gives is either refused or
// free of the words it resolves outside quoted literals.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dbaccess/tables/R_FilterConditions.h"
#include "rtl/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  const korvi::TFilterPrecompiled r = korvi::FilterPrecompile(text, 46000.5);
  if (!r.Ok && !r.Text.empty()) std::abort();
  // A text without quotes: no word survives.
  if (r.Ok && text.find_first_of("'\"") == std::string::npos) {
    const std::string upper = korvi::UpperCase(r.Text);
    for (const char* w : {"CURRENTDAY(", "CURRENTWORKDAY(", "ACTIVERECTY1", "WORKINGRECTX2"})
      if (upper.find(w) != std::string::npos) std::abort();
  }
  return 0;
}
