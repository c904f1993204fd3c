#include <gtest/gtest.h>

#include <filesystem>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxllWideString.h"
#include "engine/base/nxllWideStrings.h"
#include "rtl/CodePage.h"

using namespace korvi;

namespace {
TnxWideString W_WIDESTRINGS(const char16_t* s) { return TnxWideString(s, s + std::char_traits<char16_t>::length(s)); }
}  // namespace

TEST(WideStringConversions, CodePagesAndEmptyInput) {
  TnxWideString w;
  nxStringToWideString("", 1250, w);
  EXPECT_TRUE(w.empty());
  nxStringToWideString("\x8A\xE8", 0, w);  // Š č in Windows-1250, code page 0 is the default
  EXPECT_EQ(w, W_WIDESTRINGS(u"Šč"));
  AnsiString a0, a1250;
  nxWideStringToString(WideString(u"Šč€"), 0, a0);
  nxWideStringToString(WideString(u"Šč€"), 1250, a1250);
  EXPECT_EQ(a0, a1250);
  EXPECT_EQ(a0, "\x8A\xE8\x80");
  nxWideStringToString(WideString(u"Ж"), 1250, a0);
  EXPECT_EQ(a0, "?");  // no byte for it: the default character
  nxWideStringToString(WideString(u"Жж"), 1251, a0);
  EXPECT_EQ(a0, "\xC6\xE6");
  WideString back;
  nxStringToWideString(a0, 1251, back);
  EXPECT_EQ(back, u"Жж");
  TnxBytes b;
  nxWideStringBufferToBytes(u"ab", 2, 65001, b);
  EXPECT_EQ(b, (TnxBytes{'a', 'b'}));
  EXPECT_THROW(nxStringToWideString("x", 4242, w), EnxBaseException);
  EXPECT_EQ(nxLocaleAnsiCodePage(1029), 1250u);
}

// UTF-8 text takes the same bytes as its UTF-16 form in every code page, whether it is ASCII
// alone (taken as it stands where the code page keeps ASCII) or not; the high bit is looked for
// in every position of a word and of the tail.
TEST(WideStringConversions, Utf8TextEncodesAsItsWideForm) {
  const std::string texts[] = {
      "", "a", "abcdefg", "abcdefgh", "abcdefghi", "0123456789abcdef", std::string("a\0b\x7F\x01 ~", 7),
      "\xC5\xA1", "abcdefg\xC5\xA1", "abcdefgh\xC5\xA1", "abcdefghijklmno\xC3\xA9", "\xC3\xA9" "abcdefghijklmnop",
      "ab\xE2\x82\xAC" "cdefghijkl", "\xD0\x96\xD0\xB6",
  };
  for (std::uint32_t cp : {0u, 1250u, 65001u, 1252u, 1251u}) {
    for (const std::string& t : texts) {
      SCOPED_TRACE(std::to_string(cp) + ": " + t);
      AnsiString fromUtf8, fromWide;
      nxWideStringToString(t, cp, fromUtf8);
      nxWideStringToString(WideString(Utf8ToUtf16(t)), cp, fromWide);
      EXPECT_EQ(fromUtf8, fromWide);
    }
  }
  EXPECT_TRUE(nxCodePageKeepsAscii(0));
  EXPECT_TRUE(nxCodePageKeepsAscii(65001));
  EXPECT_FALSE(nxCodePageKeepsAscii(1251));
  AnsiString a;
  EXPECT_THROW(nxWideStringToString(std::string("x"), 4242, a), EnxBaseException);
}

TEST(WideStringConversions, CopiesQuotingAndScanning) {
  TnxWideString w;
  nxUnicodeStringToWideArray("žluť", w);
  EXPECT_EQ(w, W_WIDESTRINGS(u"žluť"));
  std::string u;
  nxWideArrayToUnicodeString(w, u);
  EXPECT_EQ(u, "žluť");
  EXPECT_EQ(nxWideArrayConcat({}, W_WIDESTRINGS(u"ab")), W_WIDESTRINGS(u"ab"));
  EXPECT_EQ(nxWideArrayAppendChar({}, u'x'), W_WIDESTRINGS(u"x"));
  EXPECT_EQ(nxQuotedWideString(u"it's", u'\''), u"'it''s'");
  EXPECT_EQ(nxQuotedWideString(u"", u'"'), u"\"\"");
  const char16_t* text = u"abc";
  EXPECT_EQ(nxWideStrScan(text, u'b'), text + 1);
  EXPECT_EQ(nxWideStrScan(text, u'\0'), text + 3);
  EXPECT_EQ(nxWideStrScan(text, u'z'), nullptr);
  EXPECT_EQ(nxWideStrEnd(text), text + 3);
}

TEST(WideStringConversions, LocaleMapping) {
  WideString out;
  nxDelphiWideLCMapStringW(u"Žluťoučký", 1029, LCMAP_UPPERCASE, out);
  EXPECT_EQ(out, u"ŽLUŤOUČKÝ");
  nxDelphiWideLCMapStringW(u"ISTANBUL", 1055, LCMAP_LOWERCASE, out);  // Turkish dotless i
  EXPECT_EQ(out, u"ıstanbul");
  nxDelphiWideLCMapStringA(u"Čaj", 1029, LCMAP_LOWERCASE, out);
  EXPECT_EQ(out, u"čaj");
  nxDelphiWideLCMapStringW(u"ab", 1033, LCMAP_BYTEREV, out);
  EXPECT_EQ(out, std::u16string({0x6100, 0x6200}));
  nxDelphiWideLCMapStringW(u"", 1033, LCMAP_UPPERCASE, out);
  EXPECT_TRUE(out.empty());
}

TEST(WideStringConversions, CharacterCategories) {
  EXPECT_TRUE(nxCharInCategories(u'A', nxCategory(ccLetterUppercase)));
  EXPECT_FALSE(nxCharInCategories(u'a', nxCategory(ccLetterUppercase)));
  EXPECT_TRUE(nxCharInCategories(u'5', nxCategory(ccNumberDecimalDigit) | nxCategory(ccEuropeanNumber)));
  EXPECT_TRUE(nxCharInCategories(u' ', nxCategory(ccSeparatorSpace)));
  EXPECT_TRUE(nxCharInCategories(u'\u05D0', nxCategory(ccRightToLeft)));
  EXPECT_TRUE(nxCharInCategories(u'é', nxCategory(ccComposed)));
  EXPECT_FALSE(nxCharInCategories(u'\u0378', nxCategory(ccAssigned)));  // unassigned
  EXPECT_FALSE(nxCharInCategories(u'F', nxCategory(ccHexDigit)));       // absent from the data
  const auto& upper = nxCategoryRanges(ccLetterUppercase);
  ASSERT_FALSE(upper.empty());
  EXPECT_EQ(upper.front(), std::make_pair(0x41, 0x5A));
  std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> ranges;
  nxParseCharacterCategoryData(std::string("\x00\x01\x00\x00\x00\x41\x00\x00\x00\x5A\x00\x00\x00", 13), ranges);
  EXPECT_EQ(ranges[0], (std::vector<std::pair<std::int32_t, std::int32_t>>{{0x41, 0x5A}}));
  EXPECT_THROW(nxParseCharacterCategoryData(std::string("\x00\xFF\xFF\xFF\x7F", 5), ranges), EnxBaseException);
  EXPECT_THROW(nxParseCharacterCategoryData(std::string("\x40\x00\x00\x00\x00", 5), ranges), EnxBaseException);
}

TEST(WideStringLists, ComparersAndTransformers) {
  TnxWideStringByteComparer byte;
  EXPECT_EQ(byte.Compare(W_WIDESTRINGS(u"\u0100"), W_WIDESTRINGS(u"\u00FF")), -1);  // the low byte is compared first
  EXPECT_EQ(byte.Compare(W_WIDESTRINGS(u"ab"), W_WIDESTRINGS(u"abc")), -1);
  EXPECT_EQ(byte.Compare({}, {}), 0);
  TnxWideStringCompareStringWComparer cz(1029, NORM_IGNORECASE);
  EXPECT_EQ(cz.Compare(W_WIDESTRINGS(u"chata"), W_WIDESTRINGS(u"hrad")), 1);  // "ch" after "h"
  EXPECT_EQ(cz.Compare(W_WIDESTRINGS(u"ŽÁK"), W_WIDESTRINGS(u"žák")), 0);
  EXPECT_EQ(cz.Compare({}, W_WIDESTRINGS(u"a")), -1);
  TnxWideString out;
  TnxWideStringTruncateTransformer trunc(3);
  trunc.Transform(W_WIDESTRINGS(u"ab\xD83D\xDE00"), out);
  EXPECT_EQ(out.size(), 2u);
  trunc.Transform(W_WIDESTRINGS(u"ab"), out);
  EXPECT_EQ(out, W_WIDESTRINGS(u"ab"));
  TnxWideStringPreComposeTransformer pre;
  pre.Transform(W_WIDESTRINGS(u"e\u0301"), out);
  EXPECT_EQ(out, W_WIDESTRINGS(u"é"));
  TnxWideStringFoldStringTransformer digits(MAP_FOLDDIGITS | MAP_EXPAND_LIGATURES);
  digits.Transform(W_WIDESTRINGS(u"\u0663\uFB01"), out);
  EXPECT_EQ(out, W_WIDESTRINGS(u"3fi"));
  TnxWideStringTransformerHub hub({Ref<InxWideStringTransformer>(new TnxWideStringUpperCaseTransformer(1029)),
                                   Ref<InxWideStringTransformer>(new TnxWideStringTruncateTransformer(2))});
  hub.Transform(W_WIDESTRINGS(u"čaj"), out);
  EXPECT_EQ(out, W_WIDESTRINGS(u"ČA"));
  try {
    TnxWideStringLocaleMappingTransformer bad(1029, LCMAP_SORTKEY);
    FAIL();
  } catch (const EnxWideStringLocaleMappingTransformerException& e) {
    EXPECT_EQ(e.ErrorCode(), 12289u);
    EXPECT_EQ(e.ErrorString(), "LCMAP_SORTKEY is not supported by TnxWideStringLocaleMappingTransformer");
  }
}

TEST(WideStringLists, TransformedStorageAndSearch) {
  TnxWideStringList l(nullptr, Ref<InxWideStringTransformer>(new TnxWideStringUpperCaseTransformer(1029)));
  l.Add(W_WIDESTRINGS(u"slovo"));
  EXPECT_EQ(l.Strings(0), W_WIDESTRINGS(u"SLOVO"));
  EXPECT_EQ(l.IndexOf(W_WIDESTRINGS(u"SlOvO")), 0);
  l.wsSetValue(W_WIDESTRINGS(u"klíč"), W_WIDESTRINGS(u"x"));
  EXPECT_EQ(l.wsGetValue(W_WIDESTRINGS(u"KLÍČ")), W_WIDESTRINGS(u"X"));
  l.wsSetValue(W_WIDESTRINGS(u"klíč"), {});
  EXPECT_EQ(l.Count(), 1);
}

TEST(WideStringLists, SortedDuplicatesAndErrors) {
  TnxWideStringList l;
  l.SetSorted(true);
  l.SetDuplicates(dupAccept);
  l.Add(W_WIDESTRINGS(u"b"));
  l.Add(W_WIDESTRINGS(u"a"));
  l.Add(W_WIDESTRINGS(u"b"));
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Strings(0), W_WIDESTRINGS(u"a"));
  l.SetDuplicates(dupIgnore);
  EXPECT_EQ(l.Add(W_WIDESTRINGS(u"a")), 0);
  EXPECT_EQ(l.Count(), 3);
  l.SetDuplicates(dupError);
  EXPECT_THROW(l.Add(W_WIDESTRINGS(u"a")), EStringListError);
  EXPECT_THROW(l.Insert(0, W_WIDESTRINGS(u"z")), EStringListError);
  EXPECT_THROW(l.SetStrings(0, W_WIDESTRINGS(u"z")), EStringListError);
  try {
    l.Delete(7);
    FAIL() << "an index beyond the list was deleted";
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (7)");
  }
  std::int32_t i;
  EXPECT_FALSE(l.Find(W_WIDESTRINGS(u"c"), i));
  EXPECT_EQ(i, 3);
}

TEST(WideStringLists, TextNotificationsAndFiles) {
  TnxWideStringList l;
  int changing = 0, changed = 0;
  l.OnChanging = [&](TnxWideStringList&) { ++changing; };
  l.OnChange = [&](TnxWideStringList&) { ++changed; };
  l.SetText(W_WIDESTRINGS(u"word\r\nother"));
  EXPECT_EQ(changing, 1);  // one bracket around the whole change
  EXPECT_EQ(changed, 1);
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(l.Text(), W_WIDESTRINGS(u"word\u2028other"));
  l.SetText(W_WIDESTRINGS(u"a\u2029b\nc\r"));
  EXPECT_EQ(l.Count(), 3);
  l.Move(0, 2);
  EXPECT_EQ(l.Strings(2), W_WIDESTRINGS(u"a"));
  EXPECT_EQ(l.GetSeparatedText(u','), W_WIDESTRINGS(u"b,c,a"));

  auto path = std::filesystem::temp_directory_path() / ("nx_ws_" + std::to_string(::getpid()));
  l.SaveToFile(path.string(), true, true, nxDefaultAnsiCodePage);
  TnxWideStringList a, b;
  a.LoadFromFile(path.string(), false, nxDefaultAnsiCodePage);
  b.LoadFromFile(path.string(), true, nxDefaultAnsiCodePage);
  EXPECT_TRUE(a.Equals(l));
  EXPECT_TRUE(b.Equals(l));
  std::filesystem::remove(path);

  TnxMemoryStream big(-1);
  big.Write("\xFE\xFF\x00\x41\x01\x0D", 6);  // big-endian with a mark
  big.SetPosition(0);
  TnxWideStringList c;
  c.LoadFromStream(big, false, nxDefaultAnsiCodePage);
  EXPECT_EQ(c.Strings(0), W_WIDESTRINGS(u"A\u010D"));
  TnxMemoryStream ansi(-1);
  l.SaveToStream(ansi, false, false, 1250);
  // The line separators have no byte in Windows-1250: the default character stands in.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ansi.Memory()), static_cast<std::size_t>(ansi.Size())), "b?c?a");
}
