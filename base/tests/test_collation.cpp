// Sort keys of the Czech collation: byte order of the keys is the comparison's order, for single
// texts and for compound keys joined field by field.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/R_Collation.h"

namespace korvi {
namespace {

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int KeyOrder(const std::string& a, const std::string& b) { return Sign(a.compare(b)); }

TEST(CzechSortKey, KeysOrderAsTheComparisonInBothStrengths) {
  // Pieces where the orders differ most: "ch" in every case, accents, digits, punctuation,
  // blanks, control bytes and invalid UTF-8 (compared as U+FFFD).
  const std::vector<std::string> pieces = {"c", "C", "h", "H", "ch", "Ch", "CH", "i", "a", "A", "á", "Á",
                                           "č", "Č", "d", "ř", "R", "s", "š", "z", "ž", "0", "9", " ",
                                           "-", "_", ".", "\x01", "\t", "\xC3", "\xFF", "*Summ*"};
  std::mt19937 random(20261214);
  auto text = [&] {
    std::string t;
    const int n = static_cast<int>(random() % 6);
    for (int k = 0; k < n; ++k) t += pieces[random() % pieces.size()];
    return t;
  };
  for (const bool caseSensitive : {false, true}) {
    for (int round = 0; round < 20000; ++round) {
      const std::string a = text(), b = random() % 6 == 0 ? a : text();
      const std::string ka = CzechSortKey(a, caseSensitive), kb = CzechSortKey(b, caseSensitive);
      ASSERT_EQ(KeyOrder(ka, kb), Sign(CzechCompare(a, b, caseSensitive)))
          << "'" << a << "' '" << b << "' case " << caseSensitive;
      ASSERT_FALSE(ka.empty());
      ASSERT_EQ(ka.back(), '\0');
      ASSERT_EQ(std::strlen(ka.c_str()), ka.size() - 1) << "a zero byte inside the key of '" << a << "'";
    }
  }
}

TEST(CzechSortKey, JoinedKeysOrderFieldByField) {
  // ("a", "zz") before ("ab", "a"): the first field decides although "azz" > "aba" as one text.
  const struct {
    std::vector<std::string> A, B;
    int Order;
  } cases[] = {
      {{"a", "zz"}, {"ab", "a"}, -1},
      {{"Cesta", "1"}, {"cesta", "2"}, -1},   // equal first fields without regard to case
      {{"hrad", "x"}, {"chata", "a"}, -1},    // "ch" sorts after "h"
      {{"Č", ""}, {"č", ""}, 0},
      {{"", "b"}, {"a", ""}, -1},
  };
  for (const auto& c : cases) {
    std::string a, b;
    for (const std::string& f : c.A) a += CzechSortKey(f, false);
    for (const std::string& f : c.B) b += CzechSortKey(f, false);
    EXPECT_EQ(KeyOrder(a, b), c.Order) << c.A[0] << "|" << c.A[1] << " vs " << c.B[0] << "|" << c.B[1];
  }
  // A long text (past the key's first buffer) keys as the comparison says.
  const std::string longA(5000, 'x'), longB = std::string(4999, 'x') + "y";
  EXPECT_EQ(KeyOrder(CzechSortKey(longA, true), CzechSortKey(longB, true)), Sign(CzechCompare(longA, longB, true)));
}

}  // namespace
}  // namespace korvi

// A table closed by a static object's destructor still compares Czech after main has returned,
// when the thread's own objects are gone: the answer stays the collation's, never a crash.
TEST(CzechCompareDeathTest, ComparesAfterTheThreadsObjectsAreGone) {
  EXPECT_EXIT(
      {
        ASSERT_LT(korvi::CzechCompare("č", "d", true), 0);  // the thread's collator is in use
        std::atexit([] {
          const bool right = korvi::CzechCompare("č", "d", true) < 0 && korvi::CzechCompare("CH", "H", false) > 0 &&
                             korvi::CzechSortKey("č", false) < korvi::CzechSortKey("d", false);
          std::_Exit(right ? 0 : 3);
        });
        std::exit(1);
      },
      ::testing::ExitedWithCode(0), "");
}
