#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <set>

#include "rtl/CodePage.h"

using namespace korvi;

namespace {

// glibc's iconv is the outside truth for the Windows-1250 table.
bool IconvCp1250Byte(std::uint8_t b, std::string& utf8) {
  iconv_t cd = iconv_open("UTF-8", "CP1250");
  if (cd == (iconv_t)-1) throw std::runtime_error("iconv has no CP1250");
  char in[1] = {char(b)};
  char out[8];
  char* ip = in;
  char* op = out;
  size_t il = 1, ol = sizeof out;
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == (size_t)-1) return false;
  utf8.assign(out, op - out);
  return true;
}

}  // namespace

TEST(CodePage, EveryCp1250ByteAgreesWithIconv) {
  const std::set<int> unassigned = {0x81, 0x83, 0x88, 0x90, 0x98};
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    std::string ours = Cp1250ToUtf8(std::string(1, char(b)));
    std::string theirs;
    if (IconvCp1250Byte(std::uint8_t(b), theirs)) {
      EXPECT_FALSE(unassigned.count(b));
      EXPECT_EQ(ours, theirs);
    } else {
      // No character in the code page: read as the C1 control of the same number.
      EXPECT_TRUE(unassigned.count(b));
      EXPECT_EQ(Cp1250ToCodePoint(std::uint8_t(b)), char32_t(b));
    }
    // Every byte survives the way there and back.
    EXPECT_EQ(Utf8ToCp1250(ours), std::string(1, char(b)));
    EXPECT_EQ(CodePointToCp1250(Cp1250ToCodePoint(std::uint8_t(b))), b);
  }
}

TEST(CodePage, CzechTextAndUnmappableCharacters) {
  const std::string czech = "Příliš žluťoučký kůň úpěl ďábelské ódy";
  EXPECT_EQ(Cp1250ToUtf8(Utf8ToCp1250(czech)), czech);
  EXPECT_EQ(Utf8ToCp1250("č").size(), 1u);
  EXPECT_EQ(static_cast<std::uint8_t>(Utf8ToCp1250("č")[0]), 0xE8);
  EXPECT_TRUE(IsCp1250Representable(czech));
  // Characters with no byte become '?', one per character.
  EXPECT_EQ(Utf8ToCp1250("a€→ж😀b"), std::string("a\x80???b"));
  EXPECT_FALSE(IsCp1250Representable("ж"));
}

TEST(CodePage, MalformedUtf8ReadsAsReplacement) {
  struct Case { std::string in; std::u16string out; };
  const Case cases[] = {
      {"a\x80" "b", u"a\uFFFDb"},              // stray continuation
      {"\xC0\xAF", u"\uFFFD\uFFFD"},           // overlong slash
      {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"}, // overlong, second byte out of range
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xE2\x82", u"\uFFFD"},                 // cut at the end
      {"\xE2\x82" "a", u"\uFFFDa"},            // cut in the middle
      {"\xF0\x9F\x98\x80", u"\U0001F600"},     // valid four-byte form
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Utf8ToUtf16(c.in), c.out);
  }
  EXPECT_TRUE(IsValidUtf8("žluť \xEF\xBF\xBD"));
  EXPECT_FALSE(IsValidUtf8("\xC3"));
  EXPECT_EQ(Utf8Length("kůň"), 3u);
}

TEST(CodePage, Utf16RoundTripsAndLoneSurrogates) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::uint32_t> dist(1, 0x10FFFF);
  std::string text;
  for (int i = 0; i < 5000; ++i) {
    char32_t cp = dist(rng);
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    Utf8Append(text, cp);
  }
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
  EXPECT_EQ(Utf16LEToUtf8(Utf8ToUtf16LE(text)), text);
  EXPECT_EQ(Utf8ToUtf16LE("Až"), std::string("A\0~\x01", 4));
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDC00), u'a'}), "\xEF\xBF\xBD" "a");
  // An odd trailing byte is ignored.
  EXPECT_EQ(Utf16LEToUtf8(std::string("A\0B", 3)), "A");
}

namespace {

// The conversions and the check character by character, from the single-character functions:
// the bulk ones pass runs of ASCII eight bytes at a time and must give exactly these results.
std::string Cp1250ToUtf8ByChar(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) Utf8Append(out, Cp1250ToCodePoint(static_cast<std::uint8_t>(c)));
  return out;
}

bool IsValidUtf8ByChar(std::string_view utf8) {
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t start = pos;
    if (Utf8Next(utf8, pos) == 0xFFFD && utf8.substr(start, pos - start) != "\xEF\xBF\xBD") return false;
  }
  return true;
}

std::string Utf8ToCp1250ByChar(std::string_view utf8) {
  std::string out;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const int v = CodePointToCp1250(Utf8Next(utf8, pos));
    out.push_back(v < 0 ? '?' : char(v));
  }
  return out;
}

// The bytes Utf8ToCp1250Into writes for the first `limit` characters must be the start of the
// whole text's conversion, cut after as many characters, whatever the runs of ASCII around the cut.
void ExpectIntoIsTheCutConversion(const std::string& text) {
  const std::string whole = Utf8ToCp1250ByChar(text);
  for (std::size_t limit = 0; limit <= whole.size() + 1; ++limit) {
    std::string out(limit, '\xFF');
    const std::size_t n = Utf8ToCp1250Into(text, limit, reinterpret_cast<std::uint8_t*>(out.data()));
    ASSERT_EQ(out.substr(0, n), whole.substr(0, std::min(limit, whole.size()))) << "limit " << limit;
  }
}

}  // namespace

TEST(CodePage, BulkConversionsAndCheckAgreeWithCharacterByCharacter) {
  // Each piece at every place of an ASCII text, so that it meets the edges of the eight-byte
  // runs from both sides and the text's end.
  const std::string pieces[] = {
      "č", "€", "→", "😀", "\xC2\x80", "\xC2\x81", "\xDF\xBF",  // mappable and not
      "\xC3", "\xE0\x80", "\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",  // malformed
      "\xC3\xA1\xC3", "\x9A\x9E\xE8",  // Windows-1250 bytes read as UTF-8
  };
  const std::string filler = "Lipa srdcita 12.5 m <a&b> \"x\"";
  for (const std::string& piece : pieces)
    for (std::size_t at = 0; at <= 18; ++at)
      for (const std::size_t len : {at, at + 1, at + 8, filler.size()}) {
        std::string text = filler.substr(0, std::min(len, filler.size()));
        text.insert(std::min(at, text.size()), piece);
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(Utf8ToCp1250(text), Utf8ToCp1250ByChar(text));
        EXPECT_EQ(Cp1250ToUtf8(text), Cp1250ToUtf8ByChar(text));
        EXPECT_EQ(IsValidUtf8(text), IsValidUtf8ByChar(text));
        ExpectIntoIsTheCutConversion(text);
      }
  // Texts of ASCII alone, of every length around the runs, come back as they are.
  for (std::size_t len = 0; len <= 33; ++len) {
    const std::string text = filler.substr(0, len);
    EXPECT_EQ(Utf8ToCp1250(text), text);
    EXPECT_EQ(Cp1250ToUtf8(text), text);
    EXPECT_TRUE(IsValidUtf8(text));
  }
  // Random texts, mostly ASCII with high bytes here and there, and random bytes alike.
  std::mt19937 rng(69);
  std::uniform_int_distribution<int> length(0, 40), ascii(0x20, 0x7E), any(0, 255), kind(0, 9);
  for (int i = 0; i < 3000; ++i) {
    std::string text(static_cast<std::size_t>(length(rng)), ' ');
    for (char& c : text) c = char(kind(rng) == 0 || i % 3 == 0 ? any(rng) : ascii(rng));
    SCOPED_TRACE(testing::PrintToString(text));
    ASSERT_EQ(Utf8ToCp1250(text), Utf8ToCp1250ByChar(text));
    ASSERT_EQ(Cp1250ToUtf8(text), Cp1250ToUtf8ByChar(text));
    ASSERT_EQ(IsValidUtf8(text), IsValidUtf8ByChar(text));
    ExpectIntoIsTheCutConversion(text);
    const std::string utf8 = Cp1250ToUtf8ByChar(text);
    ASSERT_EQ(Utf8ToCp1250(utf8), text);
  }
}
