#include <gtest/gtest.h>

#include <unicode/uloc.h>

#include <algorithm>
#include <map>
#include <string>

#include "engine/base/nxllUtils.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"

using namespace korvi;

namespace {

// The catalogue of the system's locales as it was made: each new name compared with every name
// taken before it.
TnxCatalogue LocalesAskedOfIcu() {
  std::map<std::int32_t, std::string> byId;
  // Windows locale ids have 20 bits (the language's 16 and the sort's 4).
  for (std::int32_t id = 1; id < 0x100000; ++id) {
    std::string fixed = nxFixedLocaleName(id);
    if (!fixed.empty() && !nxLocaleToIcu(id).empty()) byId[id] = fixed;
  }
  for (std::int32_t i = 0; i < uloc_countAvailable(); ++i) {
    const char* loc = uloc_getAvailable(i);
    const auto id = static_cast<std::int32_t>(uloc_getLCID(loc));
    if (id < 0x400 || byId.count(id)) continue;
    UChar buf[256];
    UErrorCode e = U_ZERO_ERROR;
    const int32_t n = uloc_getDisplayName(loc, "en", buf, 256, &e);
    if (U_FAILURE(e) || n <= 0) continue;
    std::string name = Trim(Utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(buf), static_cast<std::size_t>(std::min(n, 256)))));
    if (name.empty()) continue;
    bool taken = false;
    for (const auto& [otherId, otherName] : byId) taken = taken || CompareText(otherName, name) == 0;
    if (!taken) byId[id] = name;
  }
  TnxCatalogue r;
  for (const auto& [id, name] : byId) r.emplace_back(name, id);
  std::sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return CompareText(a.first, b.first) < 0; });
  return r;
}

}  // namespace

// Names already taken are told by a set of their CompareText forms, not by a walk of the taken.
TEST(LocalesCatalogue, IsTheOneMadeByComparingEveryNameWithEveryNameTaken) {
  const TnxCatalogue expected = LocalesAskedOfIcu();
  const TnxCatalogue& locales = nxSystemLocales();
  ASSERT_EQ(locales.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(locales[i].first, expected[i].first) << i;
    EXPECT_EQ(locales[i].second, expected[i].second) << expected[i].first;
  }
  // ICU adds names beside the fixed ones (and so may the longest, which a column's width takes).
  std::size_t fromIcu = 0;
  for (const auto& [name, id] : expected) fromIcu += nxFixedLocaleName(id).empty() ? 1 : 0;
  EXPECT_GT(fromIcu, 0u);
}
