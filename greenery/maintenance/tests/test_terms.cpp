// The stored terms of a maintenance operation, the decades they mark in the operation browser's
// 36 columns, and the display filter by areas.
#include <gtest/gtest.h>

#include <string>

#include "greenery/maintenance/T_UdrzbaFiltr.h"
#include "greenery/maintenance/T_UdrzbaTerminy.h"

namespace korvi {
namespace {

std::string Bytes(std::initializer_list<int> B) {
  std::string s;
  for (int b : B) s.push_back(static_cast<char>(b));
  return s;
}

TEST(UdrzbaTerms, TwoTermsAreTheSixteenStoredBytesAndReadBack) {
  const TTerminyArr terms{{11, 13, 0}, {62, 71, 1}};
  const std::string stored = Bytes({0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x0D, 0x00, 0x00, 0x3E, 0x00,
                                    0x47, 0x00, 0x01});
  EXPECT_EQ(ZapisTerminy(terms), stored);
  TTerminyArr back;
  EXPECT_EQ(NactiTerminy(stored, back), tfTerms);
  EXPECT_EQ(back, terms);
  // Every count and every value of the two bytes round-trips.
  TTerminyArr many;
  for (int i = 0; i < 300; ++i)
    many.push_back(TTerminRec{static_cast<std::uint16_t>(i * 257), static_cast<std::uint16_t>(65535 - i),
                              static_cast<std::uint8_t>(i)});
  EXPECT_EQ(NactiTerminy(ZapisTerminy(many)), many);
  EXPECT_EQ(ZapisTerminy({}), "");
}

// A value of another form is told apart from no terms, so that the operation's editor keeps it
// instead of storing an empty list over it; a count is never read beyond the bytes that hold it.
TEST(UdrzbaTerms, ValuesOfAnotherFormAreNotTerms) {
  const struct {
    const char* What;
    std::string Data;
    TTerminyForm Form;
    std::size_t Count;
  } cases[] = {
      {"nothing stored", "", tfNone, 0},
      {"the mark with a count of 0", Bytes({1, 0, 0, 0, 0, 0}), tfNone, 0},
      {"one term", Bytes({1, 0, 1, 0, 0, 0, 11, 0, 11, 0, 0}), tfTerms, 1},
      {"one term and bytes after it", Bytes({1, 0, 1, 0, 0, 0, 11, 0, 11, 0, 0, 9, 9}), tfTerms, 1},
      {"another mark", Bytes({2, 0, 1, 0, 0, 0, 11, 0, 11, 0, 0}), tfUnknown, 0},
      {"one byte", Bytes({1}), tfUnknown, 0},
      {"the mark without its count", Bytes({1, 0, 1, 0}), tfUnknown, 0},
      {"a term cut short", Bytes({1, 0, 1, 0, 0, 0, 11, 0, 11, 0}), tfUnknown, 0},
      {"two terms counted, one stored", Bytes({1, 0, 2, 0, 0, 0, 11, 0, 11, 0, 0}), tfUnknown, 0},
      {"a count of four thousand million", Bytes({1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 11, 0, 11, 0, 0}), tfUnknown, 0},
  };
  for (const auto& c : cases) {
    TTerminyArr terms{{11, 12, 0}};
    EXPECT_EQ(NactiTerminy(c.Data, terms), c.Form) << c.What;
    EXPECT_EQ(terms.size(), c.Count) << c.What;
  }
}

// The decades a term marks, as the operation browser's columns show them.
TEST(UdrzbaTerms, TermsMarkTheirDecades) {
  const struct {
    const char* What;
    TTerminyArr Terms;
    std::vector<std::pair<int, int>> Marked;  // decade, value
    int Else = 0;                              // the value of every other decade
  } cases[] = {
      {"planned from 4/2 to 5/3", {{42, 53, 0}}, {{42, 1}, {43, 1}, {51, 1}, {52, 1}, {53, 1}}},
      {"carried out from 4/2 to 5/3", {{42, 53, 1}}, {{42, 2}, {43, 2}, {51, 2}, {52, 2}, {53, 2}}},
      {"a term ending before it starts marks its two ends", {{113, 21, 0}}, {{113, 1}, {21, 1}}},
      {"a later term overwrites", {{31, 33, 0}, {33, 41, 1}}, {{31, 1}, {32, 1}, {33, 2}, {41, 2}}},
      {"a whole year", {{11, 123, 0}}, {}, 1},
      {"numbers that are no decades are skipped", {{10, 22, 1}, {21, 134, 1}, {14, 21, 1}, {0, 0, 1}}, {}},
      {"one decade", {{123, 123, 1}}, {{123, 2}}},
  };
  for (const auto& c : cases) {
    const TDekadyEvUdrzby d = ZpracovaniTerminu(c.Terms);
    for (int m = 1; m <= 12; ++m)
      for (int j = 1; j <= 3; ++j) {
        int expected = c.Else;
        for (const auto& [dek, v] : c.Marked)
          if (dek == 10 * m + j) expected = v;
        EXPECT_EQ(d[m][j], expected) << c.What << " at " << m << "/" << j;
      }
  }
}

TEST(UdrzbaTerms, DecadeColumnsAreNamedByTheirDecade) {
  const struct {
    const char* Name;
    int Decade;
  } cases[] = {{"DEK_11", 11}, {"DEK_42", 42}, {"dek_123", 123}, {"Dek_103", 103}, {"DEK_10", 0},  {"DEK_134", 0},
               {"DEK_14", 0},  {"DEK_1", 0},   {"DEK_", 0},       {"DEKA11", 0},    {"DEK_1a", 0}, {"DEK_0011", 0},
               {"Year", 0}};
  for (const auto& c : cases) EXPECT_EQ(DekadaOfFieldName(c.Name), c.Decade) << c.Name;
  for (int v : {11, 12, 13, 61, 121, 123}) EXPECT_TRUE(IsDekada(v)) << v;
  for (int v : {0, 1, 10, 14, 20, 124, 130, 131, -11}) EXPECT_FALSE(IsDekada(v)) << v;
  EXPECT_EQ(UdrzbaOpKeyText(5, 2), "5/2");
}

TEST(UdrzbaFilter, TheAreasFilterIsWrittenAndReadBack) {
  EXPECT_EQ(UdrzbaFiltrText({5, 7}), "((Level<>210))or(((Level=210))and((Specif=5)or(Specif=7)))");
  EXPECT_EQ(UdrzbaFiltrText({}), "");
  const struct {
    const char* Text;
    bool Ours;
    std::set<std::int32_t> Ids;
  } cases[] = {
      {"((Level<>210))or(((Level=210))and((Specif=5)or(Specif=7)))", true, {5, 7}},
      {"", true, {}},
      {"(Level=30)", true, {}},
      {"(Specif=)", true, {}},
      {"(Specif=-2147483648)or(Specif=2147483647)", true, {-2147483648, 2147483647}},
      {"(Specif=12", true, {12}},
      // Items that are no whole 32-bit numbers make the text a filter of someone else's.
      {"(Specif=2147483648)", false, {}},
      {"(Specif=5 or 1=1)", false, {}},
      {"(Specif=0x10)", false, {}},
      {"(Specif= 5)", false, {}},
      {"(Specif=5.0)", false, {}},
  };
  for (const auto& c : cases) {
    std::set<std::int32_t> ids{99};
    EXPECT_EQ(UdrzbaFiltrIds(c.Text, ids), c.Ours) << c.Text;
    if (c.Ours) {
      EXPECT_EQ(ids, c.Ids) << c.Text;
    }
  }
}

}  // namespace
}  // namespace korvi
