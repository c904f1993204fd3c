#include <gtest/gtest.h>

#include <unicode/uloc.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "engine/base/nxllLocaleIds.h"
#include "engine/base/nxllUtils.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"

using namespace korvi;

namespace {

bool RunningIcuFitsTable() {
  UVersionInfo v;
  u_getVersion(v);
  const std::uint8_t running[4] = {v[0], v[1], v[2], v[3]};
  return nxIcuLocaleTableFits(running);
}

// The catalogue of the system's locales as it is made by asking ICU for each locale's id and
// comparing each new name with every name taken before it.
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

TEST(IcuLocaleIds, EveryLocaleIcuHasGetsTheIdIcuGivesFromTheTableOfThatIcu) {
  const bool fits = RunningIcuFitsTable();
  ASSERT_GT(uloc_countAvailable(), 100);
  for (std::int32_t i = 0; i < uloc_countAvailable(); ++i) {
    const char* loc = uloc_getAvailable(i);
    EXPECT_EQ(nxIcuLocaleLCID(loc), uloc_getLCID(loc)) << loc;
    // The ICU the table was taken from finds every one of its names in it, with its own id.
    std::uint32_t id = 0;
    if (fits) {
      EXPECT_TRUE(nxIcuLocaleTableLCID(loc, id)) << loc;
      EXPECT_EQ(id, uloc_getLCID(loc)) << loc;
    }
  }
}

TEST(IcuLocaleIds, NamesOutsideTheTableAndOtherIcuVersionsAreAskedOfIcu) {
  // Names ICU maps without listing them: keywords, a variant, a language it has no locale of.
  for (const char* loc : {"de_DE@collation=phonebook", "zh_CN@collation=stroke", "cs_CZ_X", "xx_YY", "c", ""}) {
    std::uint32_t id = 1;
    EXPECT_FALSE(nxIcuLocaleTableLCID(loc, id)) << loc;
    EXPECT_EQ(id, 0u) << loc;
    EXPECT_EQ(nxIcuLocaleLCID(loc), uloc_getLCID(loc)) << loc;
  }
  EXPECT_EQ(nxIcuLocaleLCID("de_DE@collation=phonebook"), 66567u);
  std::uint32_t id = 1;
  EXPECT_FALSE(nxIcuLocaleTableLCID(nullptr, id));
  // The table speaks for one version exactly: any other, a newer micro version too, asks ICU.
  const std::uint8_t taken[4] = {72, 1, 0, 0};
  EXPECT_TRUE(nxIcuLocaleTableFits(taken));
  for (const auto& other : {std::array<std::uint8_t, 4>{72, 1, 0, 1}, {72, 2, 0, 0}, {73, 1, 0, 0}, {71, 1, 0, 0}}) {
    const std::uint8_t v[4] = {other[0], other[1], other[2], other[3]};
    EXPECT_FALSE(nxIcuLocaleTableFits(v)) << int(v[0]) << "." << int(v[1]) << "." << int(v[2]) << "." << int(v[3]);
  }
}

TEST(IcuLocaleIds, TheLocalesCatalogueIsTheOneMadeByAskingIcuForEveryLocale) {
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
