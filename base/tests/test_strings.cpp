#include <gtest/gtest.h>
#include <iconv.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/R_Strings.h"
#include "rtl/CodePage.h"
#include "rtl/Exceptions.h"

using namespace korvi;

TEST(StringLists, WalkCountsGetsAndDeletes) {
  struct Case {
    const char* text;
    const char* sep;
    std::vector<std::string> items;
  } cases[] = {
      {"", ";", {}},
      {"a", ";", {"a"}},
      {"a;b;", ";", {"a", "b"}},        // a separator at the very end adds no item
      {"a;;b", ";", {"a", "", "b"}},    // two in a row do
      {";a", ";", {"", "a"}},
      {"a, b, c", ", ", {"a", "b", "c"}},
      {"a;b", "", {"a;b"}},            // an empty separator never matches
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(ItemCount(c.text, c.sep), static_cast<int>(c.items.size()));
    for (std::size_t i = 0; i < c.items.size(); ++i)
      EXPECT_EQ(GetItem(c.text, static_cast<int>(i), c.sep), c.items[i]);
    EXPECT_EQ(GetItem(c.text, static_cast<int>(c.items.size()), c.sep), "");
    EXPECT_EQ(GetItem(c.text, -1, c.sep), "");
  }
  EXPECT_EQ(DeleteItem("a;b;c", 1, ";"), "a;c");
  EXPECT_EQ(DeleteItem("a;b;c;", 2, ";"), "a;b");  // the final separator is not kept
  EXPECT_EQ(DeleteItem("a;b", 5, ";"), "a;b");
  EXPECT_EQ(DeleteItem("a", 0, ";"), "");
}

TEST(StringLists, ItemExistsIgnoresCaseTheCzechWay) {
  EXPECT_TRUE(ItemExists("ŘEKA", "les;řeka;pole", ";"));
  EXPECT_TRUE(ItemExists("Pole", "les;řeka;pole", ";"));
  EXPECT_FALSE(ItemExists("reka", "les;řeka;pole", ";"));  // accents still count
  EXPECT_FALSE(ItemExists("x", "", ";"));
  EXPECT_EQ(JoinWithSeparator("a", "b", ", "), "a, b");
  EXPECT_EQ(JoinWithSeparator("", "b", ", "), "b");
  EXPECT_EQ(JoinWithSeparator("a", "", ", "), "a");
}

TEST(StringSearch, LastPosPosFromAndPadding) {
  EXPECT_EQ(LastPos("ab", "xabyab"), 5);
  EXPECT_EQ(LastPos("q", "xabyab"), 0);
  EXPECT_EQ(LastPos("", "abc"), 0);
  EXPECT_EQ(PosFrom("ab", "xabyab", 1), 2);
  EXPECT_EQ(PosFrom("ab", "xabyab", 3), 5);
  EXPECT_EQ(PosFrom("ab", "xabyab", 6), 0);
  EXPECT_EQ(PosFrom("ab", "xabyab", 7), 0);  // beyond the end
  EXPECT_EQ(PadLeft("7", 3, '0'), "007");
  EXPECT_EQ(PadLeft("čaj", 5, ' '), "  čaj");  // counts characters, not bytes
  EXPECT_EQ(PadLeft("dlouhý", 2, ' '), "dlouhý");
  EXPECT_EQ(IntToZeroPadded(42, 5), "00042");
  EXPECT_EQ(IntToZeroPadded(-42, 5), "-00042");
  EXPECT_EQ(IntToZeroPadded(123456, 3), "123456");
  EXPECT_EQ(IntToZeroPadded(std::numeric_limits<std::int64_t>::min(), 1), "-9223372036854775808");
  EXPECT_EQ(AnsiToWide("\x8A\x9A\xE8"), "Ššč");
}

TEST(AmountToWords, CzechWordsWithAndWithoutSpaces) {
  struct Case {
    double amount;
    bool spaces;
    const char* words;
  } cases[] = {
      {0, true, "nula korun českých "},
      {1, true, "jedna koruna česká "},
      {2, true, "dvě koruny české "},
      {5, true, "pět korun českých "},
      {21.5, true, "dvacet jedna korun českých padesát haléřů"},
      {21.5, false, "dvacetjedna korun českých padesát haléřů"},
      {1001, true, "jeden tisíc jedna korun českých "},
      {1001, false, "jedentisícjedna korun českých "},
      {2002000, true, "dva miliony dva tisíc korun českých "},
      {0.01, true, "nula korun českých jeden haléř"},
      {0.25, true, "nula korun českých dvacet pět haléřů"},
      {0.25, false, "nula korun českých dvacetpět haléřů"},
      {0.12, true, "nula korun českých dvanáct haléřů"},
      {0.03, true, "nula korun českých tři haléře"},
      {115, true, "jedno sto patnáct korun českých "},
      {-1, true, "mínus jedna koruna česká "},
      {1000000, true, "jeden milion korun českých "},
      {2000000000, true, "dvě miliardy korun českých "},
      {999999999999.0, true,
       "devět set devadesát devět miliard devět set devadesát devět milionů devět set devadesát "
       "devět tisíc devět set devadesát devět korun českých "},
      {1e12, true, "Částka musí být menší než jeden bilión."},
      {-1e12, true, "Částka musí být větší než mínus jeden bilión."},
      // Hundredths that round up to a whole crown carry it instead of losing it.
      {0.995, true, "jedna koruna česká "},
      {999999999999.996, true, "Částka musí být menší než jeden bilión."},
      {std::nan(""), true, "Částka musí být menší než jeden bilión."},
      {-0.001, true, "nula korun českých "},  // no "minus nothing"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(AmountToWords(c.amount, c.spaces), c.words);
  }
}

// ---------------------------------------------------------------------------------------------
// Recoding tables against glibc's iconv(3).

namespace {

// Converts one character between code pages with iconv; empty when iconv does not know either
// code page or the character has no byte there.
std::string Iconv(const std::string& text, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string in = text;
  std::string out(text.size() * 4 + 16, '\0');
  char* inp = in.data();
  char* outp = out.data();
  std::size_t inLeft = in.size(), outLeft = out.size();
  const std::size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1) || inLeft != 0) return {};
  out.resize(out.size() - outLeft);
  return out;
}

bool IconvKnows(const char* codePage) {
  iconv_t cd = iconv_open("UTF-8", codePage);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(cd);
  return true;
}

// Kamenický, which iconv does not know: code page 437 with the Czech and Slovak letters (and the
// section sign) in 0x80..0xAD. The upper half is code page 437's, taken from iconv.
std::string KamenickyChar(int code) {
  static const char* const low[48] = {
      "Č", "ü", "é", "ď", "ä", "Ď", "Ť", "č", "ě", "Ě", "Ĺ", "Í", "ľ", "ĺ", "Ä", "Á",
      "É", "ž", "Ž", "ô", "ö", "Ó", "ů", "Ú", "ý", "Ö", "Ü", "Š", "Ľ", "Ý", "Ř", "ť",
      "á", "í", "ó", "ú", "ň", "Ň", "Ů", "Ô", "š", "ř", "ŕ", "Ŕ", "¼", "§", "«", "»"};
  if (code < 0xB0) return low[code - 0x80];
  return Iconv(std::string(1, static_cast<char>(code)), "CP437", "UTF-8");
}

struct TableCodePage {
  int table;
  const char* codePage;
};
const TableCodePage kTables[] = {
    {cctWin1250, "CP1250"},   {cctWin1250Dash, "CP1250"}, {cctIso88592, "ISO-8859-2"},
    {cctCp852, "CP852"},      {cctCp437, "CP437"},        {cctAscii, "ASCII"},
    {cctAsciiBox, "ASCII"},   {cctMacCE, "MAC-CENTRALEUROPE"},
};

}  // namespace

TEST(RecodeCzech, TablesAgreeWithIconvWhereTheCodePageHasTheCharacter) {
  int checked = 0;
  for (const auto& t : kTables) {
    if (!IconvKnows(t.codePage)) continue;
    SCOPED_TRACE(t.codePage);
    for (int k = 0x80; k <= 0xFE; ++k) {
      const std::string ch = KamenickyChar(k);
      ASSERT_FALSE(ch.empty()) << k;
      const std::string expected = Iconv(ch, "UTF-8", t.codePage);
      const std::uint8_t got = CzechCodeTables[t.table][k - 0x80];
      if (expected.size() == 1) {
        EXPECT_EQ(got, static_cast<std::uint8_t>(expected[0]))
            << "table " << t.table << " Kamenický " << std::hex << k << " (" << ch << ")";
        ++checked;
      } else if (got >= 0x80 && std::string(t.codePage) != "ASCII") {
        // An approximation is a character of the code page, never a byte it leaves undefined
        // or a control. (The ASCII tables keep the symbols' own bytes by design.)
        const std::string back = Iconv(std::string(1, static_cast<char>(got)), t.codePage, "UTF-8");
        ASSERT_FALSE(back.empty()) << "table " << t.table << " byte " << std::hex << int(got);
        std::size_t pos = 0;
        const char32_t cp = Utf8Next(back, pos);
        EXPECT_FALSE(cp >= 0x80 && cp < 0xA0) << "table " << t.table << " byte " << std::hex << int(got);
      }
    }
  }
  EXPECT_GT(checked, 300);
}

TEST(RecodeCzech, EveryCharacterRecodesBackToKamenicky) {
  for (const auto& t : kTables) {
    if (!IconvKnows(t.codePage)) continue;
    SCOPED_TRACE(t.codePage);
    for (int k = 0x80; k <= 0xFE; ++k) {
      const std::string ch = KamenickyChar(k);
      const std::string bytes = Iconv(ch, "UTF-8", t.codePage);
      if (bytes.size() != 1 || static_cast<std::uint8_t>(bytes[0]) < 0x80) continue;
      EXPECT_EQ(RecodeCzech(bytes, t.table, cctKamenicky), std::string(1, static_cast<char>(k)))
          << "table " << t.table << " character " << ch;
    }
  }
}

TEST(RecodeCzech, MacCentralEuropeanLettersFixed) {
  // ä, Ä and ľ had no or wrong bytes in the Mac table; iconv's bytes are 0x8A, 0x80, 0xBC.
  EXPECT_EQ(RecodeCzech("\x84\x8E\x8C", cctKamenicky, cctMacCE), "\x8A\x80\xBC");
  EXPECT_EQ(RecodeCzech("\x8A\x80\xBC", cctMacCE, cctKamenicky), "\x84\x8E\x8C");
}

TEST(RecodeCzech, WindowsTextToAsciiAndBack) {
  const std::string word = Utf8ToCp1250("Příliš žluťoučký kůň úpěl ďábelské ódy; 100 %");
  EXPECT_EQ(RecodeCzech(word, cctWin1250Dash, cctAscii), "Prilis zlutoucky kun upel dabelske ody; 100 %");
  const std::string kam = RecodeCzech(word, cctWin1250Dash, cctKamenicky);
  EXPECT_EQ(RecodeCzech(kam, cctKamenicky, cctWin1250Dash), word);
  EXPECT_EQ(RecodeCzech(kam, cctKamenicky, cctIso88592),
            Iconv("Příliš žluťoučký kůň úpěl ďábelské ódy; 100 %", "UTF-8", "ISO-8859-2"));
  EXPECT_EQ(RecodeCzech("", cctWin1250, cctAscii), "");
  EXPECT_EQ(RecodeCzech("abc\x7F", cctWin1250, cctCp852), "abc\x7F");
  EXPECT_THROW(RecodeCzech("a", 9, 0), EConvertError);
  EXPECT_THROW(RecodeCzech("a", 0, -1), EConvertError);
}
