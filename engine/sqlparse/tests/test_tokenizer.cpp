// The SQL scanner, the token table and the token pages: every token class, operator and keyword,
// line and column rules, the page boundary, and the texts of the tokens giving the input back.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cmake/ProgramPaths.h"
#include "engine/sqlparse/nxsqlParser.h"
#include "engine/sqlparse/nxsqlTokenizer.h"
#include "rtl/CodePage.h"

namespace korvi {
namespace {

struct TScan {
  bool Ok;
  std::vector<int> Types;
  std::vector<std::string> Texts;
  int ErrorLine, ErrorPos;
};

TScan Scan(const std::u16string& aText, bool aComments = false, bool aWhite = false) {
  TnxSQLTokenizer t;
  TTokenList* list = nullptr;
  TScan r;
  r.Ok = t.Tokenize(aText.data(), aText.size(), aComments, aWhite, list);
  std::unique_ptr<TTokenList> owned(list);
  for (int i = 0; i < list->TokenCount(); ++i) {
    r.Types.push_back(list->TokenType(i));
    r.Texts.push_back(Utf16ToUtf8(list->TokenStr(i)));
  }
  r.ErrorLine = t.ErrorLine();
  r.ErrorPos = t.ErrorPos();
  return r;
}

TScan Scan(const std::string& aUtf8, bool aComments = false, bool aWhite = false) {
  return Scan(Utf8ToUtf16(aUtf8), aComments, aWhite);
}

TEST(SqlTokenTable, NumbersTextsAndRanges) {
  EXPECT_EQ(nxSqlTokenName(0), "<eof>");
  EXPECT_EQ(nxSqlTokenName(21), ";");
  EXPECT_EQ(nxSqlTokenName(220), "SELECT");
  EXPECT_EQ(nxSqlTokenName(tkSYSTEM_ROW_HASH), "SYSTEM_ROW#");
  EXPECT_EQ(nxSqlTokenName(241), "#B");
  EXPECT_EQ(nxSqlTokenName(341), "X");
  EXPECT_EQ(nxSqlTokenName(342), "");
  EXPECT_EQ(nxSqlTokenName(-1), "");
  EXPECT_EQ(tkCOUNT, 34);
  EXPECT_EQ(tkSECOND, 240);
  EXPECT_EQ(tkABSOLUTE, 249);
}

TEST(SqlTokenizer, TokenClasses) {
  struct Case {
    const char* Text;
    std::vector<int> Types;
  } cases[] = {
      {"", {tkEof}},
      {"select * from t", {tkSELECT, tkAsterisk, tkFROM, tkIdentifier, tkEof}},
      {"abc Z_1 _x $y @v !w \\q ^r `s {t} ~u", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
      {"a1@b2", {tkIdentifier, tkEof}},
      // "!=" is "<>" also right after a name; a "!" before anything else is part of a name.
      {"a!=1 b != c !x x!y", {tkIdentifier, tkNotEqual, tkUnsignedIntegerLiteral, tkIdentifier, tkNotEqual, tkIdentifier,
                              tkIdentifier, tkIdentifier, tkEof}},
      {"#tmp ##tmp ###tmp", {1, 1, 1, 0}},
      {"Dřevina výška ž", {1, 1, 1, 0}},
      {"SELECTED selectx xselect", {1, 1, 1, 0}},
      {"123", {tkUnsignedIntegerLiteral, tkEof}},
      {"1. .5 1e5 1.5E-3 12.34e+5 1.e5 7E0", {2, 2, 2, 2, 2, 2, 2, 0}},
      {"1e", {tkUnsignedIntegerLiteral, tkIdentifier, tkEof}},
      {"1e+", {tkUnsignedIntegerLiteral, tkIdentifier, tkPlus, tkEof}},
      {"1..2", {tkFloatLiteral, tkFloatLiteral, tkEof}},
      {"a.b", {tkIdentifier, tkDot, tkIdentifier, tkEof}},
      {"'it''s'", {tkCharacterStringLiteral, tkEof}},
      {"''", {tkCharacterStringLiteral, tkEof}},
      {"'two\nlines'", {tkCharacterStringLiteral, tkEof}},
      {"N'x'", {tkN, tkCharacterStringLiteral, tkEof}},
      {"\"Name\" \"\" \"a b-c.d\"", {tkQuotedName, tkQuotedName, tkQuotedName, tkEof}},
      {"\"<#tmp>\"", {tkQuotedTempName, tkEof}},
      {"[0AFF] [deadBEEF]", {tkBracketedBinaryStringLiteral, tkBracketedBinaryStringLiteral, tkEof}},
      {"SYSTEM_ROW# system_row#x", {tkSYSTEM_ROW_HASH, tkIdentifier, tkEof}},
      {"#B #opt #L", {tkHash_B, tkHash_OPT, tkHash_L, tkEof}},
  };
  for (const Case& c : cases) {
    const TScan s = Scan(std::string(c.Text));
    EXPECT_TRUE(s.Ok) << c.Text;
    EXPECT_EQ(s.Types, c.Types) << c.Text;
  }
  EXPECT_EQ(Scan(std::string("'it''s'")).Texts[0], "'it''s'");
  EXPECT_EQ(Scan(std::string("'it''s'")).Texts[0].size(), 7u);
}

TEST(SqlTokenizer, EveryOperatorAndPunctuation) {
  for (int t = 12; t <= 33; ++t) {
    const TScan s = Scan(std::string(TokenNameTable[t]));
    ASSERT_TRUE(s.Ok) << TokenNameTable[t];
    EXPECT_EQ(s.Types, (std::vector<int>{t, tkEof})) << TokenNameTable[t];
  }
  // Between names without blanks, two-character operators stay one token.
  struct Case {
    const char* Text;
    int Op;
  } pairs[] = {{"a<>b", tkNotEqual}, {"a<=b", tkLessEqual}, {"a||b", tkConcat}, {"a::b", tkColonColon},
               {"a%%b", tkPercentPercent}, {"a>=b", tkGreaterEqual}, {"a<b", tkLess}, {"a>b", tkGreater},
               {"a%b", tkPercent}, {"a:b", tkColon}, {"a-b", tkMinus}, {"a/b", tkSlash}};
  for (const Case& c : pairs) {
    const TScan s = Scan(std::string(c.Text));
    EXPECT_EQ(s.Types, (std::vector<int>{tkIdentifier, c.Op, tkIdentifier, tkEof})) << c.Text;
  }
}

TEST(SqlTokenizer, EveryKeywordInAnyAsciiCase) {
  for (int t = nxSqlFirstReserved; t <= nxSqlLastNonReserved; ++t) {
    const std::string upper = TokenNameTable[t];
    std::string lower = upper, mixed = upper;
    for (std::size_t i = 0; i < upper.size(); ++i) {
      if (upper[i] >= 'A' && upper[i] <= 'Z') {
        lower[i] = static_cast<char>(upper[i] + 32);
        if (i % 2) mixed[i] = lower[i];
      }
    }
    for (const std::string& w : {upper, lower, mixed}) {
      const TScan s = Scan(w);
      ASSERT_TRUE(s.Ok) << w;
      EXPECT_EQ(s.Types, (std::vector<int>{t, tkEof})) << w;
    }
    // Only whole words: a longer word is a name.
    EXPECT_EQ(Scan(upper + "Q").Types[0], tkIdentifier) << upper;
    EXPECT_EQ(nxSqlIsReservedWord(lower), t <= nxSqlLastReserved) << upper;
  }
  EXPECT_FALSE(nxSqlIsReservedWord(std::string("Dřevina")));
  EXPECT_FALSE(nxSqlIsReservedWord(std::string("SELEC")));
}

TEST(SqlTokenizer, CommentsAndWhiteSpace) {
  struct Case {
    const char* Text;
    bool Comments, White;
    std::vector<int> Types;
  } cases[] = {
      {"-- x\r\nSELECT", true, false, {tkComment2, tkSELECT, tkEof}},
      {"-- x\r\nSELECT", false, false, {tkSELECT, tkEof}},
      {"-- x\nSELECT", false, false, {tkSELECT, tkEof}},
      {"-- x\rSELECT", false, false, {tkSELECT, tkEof}},
      // A comment at the very end of the text ends there; its words never become tokens.
      {"SELECT -- x WHERE", true, false, {tkSELECT, tkComment2, tkEof}},
      {"SELECT -- x WHERE", false, false, {tkSELECT, tkEof}},
      {"// x\nA", true, false, {tkComment1, tkIdentifier, tkEof}},
      {"a //", false, false, {tkIdentifier, tkEof}},
      {"/* a\n b */ c", true, false, {tkComment3, tkIdentifier, tkEof}},
      {"/* a * / b **/c", false, false, {tkIdentifier, tkEof}},
      {"/**/", true, false, {tkComment3, tkEof}},
      // An unterminated block comment is "/", "*" and its contents.
      {"/* a", false, false, {tkSlash, tkAsterisk, tkIdentifier, tkEof}},
      {" \t\r\n a \n", false, true, {tkWhiteSpace, tkIdentifier, tkWhiteSpace, tkEof}},
      {"a - b", false, false, {tkIdentifier, tkMinus, tkIdentifier, tkEof}},
  };
  for (const Case& c : cases) {
    const TScan s = Scan(std::string(c.Text), c.Comments, c.White);
    EXPECT_TRUE(s.Ok) << c.Text;
    EXPECT_EQ(s.Types, c.Types) << c.Text;
  }
  EXPECT_EQ(Scan(std::string("-- x\r\nSELECT"), true).Texts[0], "-- x\r\n");
}

TEST(SqlTokenizer, CharactersThatStartNoToken) {
  struct Case {
    std::u16string Text;
    std::vector<int> Before;  // the tokens recognised before the failing character
    int Line, Pos;
  } cases[] = {
      {u"a \x01", {tkIdentifier}, 1, 3},
      {u"\x1f", {}, 1, 1},
      {u"a ] b", {tkIdentifier}, 1, 3},
      {u"a | b", {tkIdentifier}, 1, 3},
      {u"a 'open", {tkIdentifier}, 1, 3},
      {u"\"ná\"", {}, 1, 1},
      {u"\"a*b\"", {}, 1, 1},
      {u"\"open", {}, 1, 1},
      {u"[0AF]", {}, 1, 1},
      {u"[]", {}, 1, 1},
      {u"[0G]", {}, 1, 1},
      {u"SELECT\n  a\n   ]", {tkSELECT, tkIdentifier}, 3, 4},
  };
  for (const Case& c : cases) {
    const TScan s = Scan(c.Text);
    EXPECT_FALSE(s.Ok) << Utf16ToUtf8(c.Text);
    EXPECT_EQ(s.Types, c.Before) << Utf16ToUtf8(c.Text);
    EXPECT_EQ(s.ErrorLine, c.Line) << Utf16ToUtf8(c.Text);
    EXPECT_EQ(s.ErrorPos, c.Pos) << Utf16ToUtf8(c.Text);
  }
  try {
    nxSqlTokenize(u"SELECT a\nFROM t\nWHERE b = ]");
    FAIL() << "no exception";
  } catch (const EnxInternalSQLException& e) {
    EXPECT_EQ(e.ErrorString(), "Invalid token: error at line 3 pos 11");
  }
}

TEST(SqlTokenizer, CharacterZeroEndsTheText) {
  const TScan s = Scan(std::u16string(u"SELECT a\0 ]]] garbage", 21));
  EXPECT_TRUE(s.Ok);
  EXPECT_EQ(s.Types, (std::vector<int>{tkSELECT, tkIdentifier, tkEof}));
}

// ---- Lines and columns ----------------------------------------------------------------------------

TEST(SqlTokenList, LinesAndColumns) {
  const std::u16string text = u"   a b\n\nc\rd 'x\ny' e\n\n  f";
  TTokenList* raw = nullptr;
  TnxSQLTokenizer tk;
  ASSERT_TRUE(tk.Tokenize(text.data(), text.size(), false, false, raw));
  std::unique_ptr<TTokenList> l(raw);
  // a, b, c, d, 'x\ny', e, f, eof
  ASSERT_EQ(l->TokenCount(), 8);
  struct Expect {
    int StartLine, StartPos, EndLine, EndPos;
  } expected[] = {
      {1, 4, 1, 5},  // after leading blanks: the first token's column plus the distance
      {1, 6, 1, 7},
      {3, 1, 3, 2},  // two line feeds: line 3
      {3, 3, 3, 4},  // a carriage return is an ordinary character
      {3, 5, 4, 3},  // a string over a line feed ends on the next line, counted from 1
      {4, 4, 4, 5},
      {6, 3, 6, 4},
      {6, 4, 6, 4},  // the end of the text: an empty token
  };
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(l->TokenStartLine(i), expected[i].StartLine) << i;
    EXPECT_EQ(l->TokenStartPos(i), expected[i].StartPos) << i;
    EXPECT_EQ(l->TokenEndLine(i), expected[i].EndLine) << i;
    EXPECT_EQ(l->TokenEndPos(i), expected[i].EndPos) << i;
  }
  // The count of line feeds goes on from the last place asked for: asked backwards and out of
  // order, every place is the same.
  for (int i : {7, 3, 5, 0, 6, 2, 4, 1}) {
    EXPECT_EQ(l->TokenStartPos(i), expected[i].StartPos) << i;
    EXPECT_EQ(l->TokenEndLine(i), expected[i].EndLine) << i;
    EXPECT_EQ(l->TokenStartLine(i), expected[i].StartLine) << i;
  }
  EXPECT_EQ(l->TokenStr(7), u"");
  EXPECT_EQ(l->TokenStr(0, 2), u"a b\n\nc");
  EXPECT_EQ(l->TokenStr(2, 0), u"");
  EXPECT_EQ(TokenRecordPosText(l->TokenPtr(4)), " at line 3, pos 5");
  EXPECT_EQ(TokenRecordPosText(nullptr), "");
  EXPECT_THROW(l->TokenType(8), Exception);
  EXPECT_THROW(l->TokenType(-1), Exception);
}

// Every character of a text with comments and white space kept is found in the token that holds
// it, by line and column; the texts of the tokens put together give the input again.
// Large texts are searched at the first and last character of one token in eight only (each search
// computes places from the page's start).
void CheckPlacesAndRoundTrip(const std::u16string& aText, bool aEveryCharacter = true) {
  TTokenList* raw = nullptr;
  TnxSQLTokenizer tk;
  const bool ok = tk.Tokenize(aText.data(), aText.size(), true, true, raw);
  std::unique_ptr<TTokenList> l(raw);
  std::u16string joined;
  for (int i = 0; i < l->TokenCount(); ++i) joined += l->TokenStr(i);
  if (ok) {
    ASSERT_EQ(joined, aText) << Utf16ToUtf8(aText);
  } else {
    // The tokens before the failing character give the text up to it, and the failure is placed
    // at that character.
    ASSERT_EQ(joined, aText.substr(0, joined.size()));
    int line = 1, pos = 1;
    for (char16_t c : joined) {
      if (c == u'\n') {
        ++line;
        pos = 1;
      } else {
        ++pos;
      }
    }
    EXPECT_EQ(tk.ErrorLine(), line);
    EXPECT_EQ(tk.ErrorPos(), pos);
  }
  int line = 1, pos = 1;
  for (int i = 0; i < l->TokenCount(); ++i) {
    const std::u16string t = l->TokenStr(i);
    ASSERT_EQ(l->TokenStartLine(i), line);
    ASSERT_EQ(l->TokenStartPos(i), pos);
    for (std::size_t k = 0; k < t.size(); ++k) {
      const char16_t c = t[k];
      if (aEveryCharacter || (i % 8 == 0 && (k == 0 || k + 1 == t.size()))) {
        ASSERT_EQ(l->TokenIndexFromLineAndPos(line, pos), i) << "line " << line << " pos " << pos;
      }
      if (c == u'\n') {
        ++line;
        pos = 1;
      } else {
        ++pos;
      }
    }
    ASSERT_EQ(l->TokenEndLine(i), line);
    ASSERT_EQ(l->TokenEndPos(i), pos);
  }
  EXPECT_EQ(l->TokenIndexFromLineAndPos(line + 1, 1), -1);
  EXPECT_EQ(l->TokenIndexFromLineAndPos(0, 1), -1);
}

TEST(SqlTokenList, TextsGiveTheInputBackAndPlacesFindTheirTokens) {
  const char16_t* texts[] = {
      u"SELECT a, b FROM t WHERE x = 'it''s' -- note\r\nAND y <> 2 /* block\n comment */ ORDER BY 1",
      u"\r\n\r\n  select\t*\tfrom \"Stromy\" // c\n;",
      u"/* a", u"-- at the end", u"a\rb\rc", u"x = [00FF] || N'á' || \"<#t>\"", u"1.5e-3+.5-2.",
      u"SELECT a FROM t WHERE b = ]", u"a 'unterminated\nstring",
  };
  for (const char16_t* t : texts) CheckPlacesAndRoundTrip(t);
  // The corpus of the grammar's tests.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::string(KORVI_TEST_DATA) + "/accepted")) {
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    CheckPlacesAndRoundTrip(Utf8ToUtf16(ss.str()), false);
    ++files;
  }
  EXPECT_GT(files, 3);
}

TEST(SqlTokenList, RandomTextsGiveTheInputBack) {
  // Characters that start, end and break every kind of token.
  const std::u16string alphabet = u"aZ_#@1.eE+-*/'\"<>[]|%:;()=?,\r\n\t ž\x01" u"0F";
  std::mt19937 rng(7);
  for (int n = 0; n < 3000; ++n) {
    std::u16string t;
    const int len = static_cast<int>(rng() % 40);
    for (int i = 0; i < len; ++i) t += alphabet[rng() % alphabet.size()];
    CheckPlacesAndRoundTrip(t);
  }
}

// Long random texts: the places of the tokens that start the later pages are counted from the text
// before them (line feeds in strings, comments and blanks, carriage returns that start no line),
// and a character that starts no token far into the text is placed where it stands.
TEST(SqlTokenList, RandomTextsOverSeveralPagesKeepTheirPlaces) {
  const std::u16string alphabet = u"aZ_#1.e+-*/'\"<>[]|%:;()=,\r\n\t ž" u"0F";
  std::mt19937 rng(11);
  for (int n = 0; n < 6; ++n) {
    std::u16string t;
    // Enough characters for three pages of tokens; short strings and comments keep it scanning.
    while (t.size() < 3u * nxTokensPerPage * 2) {
      const char16_t c = alphabet[rng() % alphabet.size()];
      if (c == u'\'') {
        t += u"'x\ny'";
      } else if (c == u'/') {
        t += u"/* c\r\n */";
      } else if (c == u'"' || c == u'[' || c == u'|') {
        t += u' ';
      } else {
        t += c;
      }
    }
    if (n % 2 == 1) t += u"\n  ]";  // fails at the end, after the pages
    CheckPlacesAndRoundTrip(t, false);
  }
}

// The line feeds counted four characters at a time: against one at a time, over every length and
// start, with characters that differ from a line feed in one bit of either byte.
TEST(SqlTokenList, LineFeedsCountedAsOneByOne) {
  const char16_t units[] = {u'\n', u'\n', u'\r', u'a', 0x000B, 0x0008, 0x010A, 0x800A, 0x8000, 0xFFFF, 0x0000, 0x0A0A};
  std::mt19937 rng(5);
  for (int n = 0; n < 2000; ++n) {
    std::u16string t;
    const int len = static_cast<int>(rng() % 40);
    for (int i = 0; i < len; ++i) t += units[rng() % std::size(units)];
    const std::size_t from = t.empty() ? 0 : rng() % t.size();
    int feeds = 0;
    const char16_t* lineStart = nullptr;
    for (std::size_t i = from; i < t.size(); ++i)
      if (t[i] == u'\n') {
        ++feeds;
        lineStart = t.data() + i + 1;
      }
    const char16_t* got = nullptr;
    ASSERT_EQ(nxSqlCountLineFeeds(t.data() + from, t.data() + t.size(), got), feeds);
    ASSERT_EQ(got, lineStart);
  }
}

// Words are looked up while they are passed: a keyword's spelling with a character beyond ASCII,
// a word longer than any keyword that starts with one, a keyword cut by "!=", and the same in any
// case and at the text's end.
TEST(SqlTokenizer, WordsNearKeywords) {
  const std::string longWord = "SELECT" + std::string(40, 'A');
  const struct {
    std::string Text;
    std::vector<int> Types;
  } cases[] = {
      {"select", {tkSELECT, tkEof}},
      {"sElEcT t1", {tkSELECT, tkIdentifier, tkEof}},
      {"selectž", {tkIdentifier, tkEof}},
      {"žselect", {tkIdentifier, tkEof}},
      {longWord, {tkIdentifier, tkEof}},
      {"select!=1", {tkSELECT, tkNotEqual, tkUnsignedIntegerLiteral, tkEof}},
      {"select!x", {tkIdentifier, tkEof}},
      {"#l+", {tkHash_L, tkPlus, tkEof}},
      {"VALUES(", {tkVALUES, tkLParen, tkEof}},
      {"zvalues", {tkIdentifier, tkEof}},
  };
  for (const auto& c : cases) {
    const TScan r = Scan(c.Text);
    EXPECT_TRUE(r.Ok) << c.Text;
    EXPECT_EQ(r.Types, c.Types) << c.Text;
  }
}

// ---- Pages ---------------------------------------------------------------------------------------------

TEST(SqlTokenList, PageBoundary) {
  // Short names over many lines; the token after the first nxTokensPerPage starts the second page.
  std::u16string text;
  std::vector<std::pair<int, int>> places;
  std::vector<std::size_t> ends;  // where each name ends in the text
  int line = 1, pos = 1;
  for (int i = 0; i < 3 * nxTokensPerPage; ++i) {
    const std::u16string name = u"n" + Utf8ToUtf16(std::to_string(i % 97));
    places.emplace_back(line, pos);
    text += name;
    ends.push_back(text.size());
    pos += static_cast<int>(name.size());
    if (i % 13 == 12) {
      text += u"\n  ";
      ++line;
      pos = 3;
    } else {
      text += u" ";
      ++pos;
    }
  }
  for (const int tokens : {nxTokensPerPage - 1, nxTokensPerPage, nxTokensPerPage + 1, nxTokensPerPage + 2,
                           3 * nxTokensPerPage + 1}) {
    // tokens - 1 names and the end of the text.
    const std::u16string part = text.substr(0, ends[static_cast<std::size_t>(tokens - 2)]);
    TTokenList* raw = nullptr;
    TnxSQLTokenizer tk;
    ASSERT_TRUE(tk.Tokenize(part.data(), part.size(), false, false, raw));
    std::unique_ptr<TTokenList> l(raw);
    ASSERT_EQ(l->TokenCount(), tokens);
    EXPECT_EQ(l->PageCount(), (tokens + nxTokensPerPage - 1) / nxTokensPerPage) << tokens;
    // Every token near the boundary, a sample elsewhere (each place is computed from its page).
    for (int i = 0; i + 1 < tokens; ++i) {
      if (i % 11 != 0 && (i < nxTokensPerPage - 20 || i > nxTokensPerPage + 20)) continue;
      ASSERT_EQ(l->TokenStartLine(i), places[static_cast<std::size_t>(i)].first) << i;
      ASSERT_EQ(l->TokenStartPos(i), places[static_cast<std::size_t>(i)].second) << i;
      ASSERT_EQ(l->TokenType(i), tkIdentifier);
    }
    EXPECT_EQ(l->TokenType(tokens - 1), tkEof);
    if (tokens == nxTokensPerPage + 1) {
      // The end of the text alone on the second page, placed right after the last name.
      const TTokenRecord* eof = l->TokenPtr(nxTokensPerPage);
      EXPECT_NE(TokenPage(eof), TokenPage(l->TokenPtr(nxTokensPerPage - 1)));
      EXPECT_EQ(TokenRecordStartLine(eof), places[nxTokensPerPage - 1].first);
      EXPECT_EQ(TokenRecordStartPos(eof), l->TokenEndPos(nxTokensPerPage - 1));
    } else if (tokens > nxTokensPerPage) {
      // The second page's first token carries its own line and column.
      const TTokenRecord* first = l->TokenPtr(nxTokensPerPage);
      EXPECT_EQ(TokenPage(first), TokenPage(l->TokenPtr(nxTokensPerPage + 1)));
      EXPECT_NE(TokenPage(first), TokenPage(l->TokenPtr(nxTokensPerPage - 1)));
      EXPECT_EQ(TokenPage(first)->StartLineFirst, places[nxTokensPerPage].first);
      EXPECT_EQ(TokenPage(first)->StartPosFirst, places[nxTokensPerPage].second);
      // Text and search across the boundary, backwards and forwards.
      const std::size_t from = static_cast<std::size_t>(l->TokenBufferStart(nxTokensPerPage - 1) - part.data());
      const std::size_t to = static_cast<std::size_t>(l->TokenBufferEnd(nxTokensPerPage) - part.data());
      EXPECT_EQ(l->TokenStr(nxTokensPerPage - 1, nxTokensPerPage), part.substr(from, to - from));
      for (int i : {tokens - 2, nxTokensPerPage, nxTokensPerPage - 1, 0, tokens / 2}) {
        const auto& p = places[static_cast<std::size_t>(i)];
        EXPECT_EQ(l->TokenIndexFromLineAndPos(p.first, p.second), i);
      }
    } else {
      EXPECT_EQ(TokenPage(l->TokenPtr(0)), TokenPage(l->TokenPtr(tokens - 1)));
    }
  }
}

// ---- Records and the keyword tree ---------------------------------------------------------------------

TEST(SqlTokenRecords, TextsValuesAndComparison) {
  const std::u16string text = u"'ab''c' \"Q\" x 123456789 123456789012 4294967297 x 'ab''c' X";
  TTokenList* raw = nullptr;
  TnxSQLTokenizer tk;
  ASSERT_TRUE(tk.Tokenize(text.data(), text.size(), false, false, raw));
  std::unique_ptr<TTokenList> l(raw);
  EXPECT_EQ(TokenRecordUnquotedText(l->TokenPtr(0)), u"ab''c");
  EXPECT_EQ(TokenRecordUnquotedText(l->TokenPtr(1)), u"Q");
  EXPECT_EQ(TokenRecordUnquotedText(l->TokenPtr(2)), u"x");
  EXPECT_EQ(TokenRecordUnquotedText(nullptr), u"");
  EXPECT_EQ(l->TokenAsInt(3), 123456789);
  EXPECT_EQ(l->TokenAsInt64(3), 123456789);
  EXPECT_EQ(l->TokenAsInt64(4), 123456789012LL);
  EXPECT_EQ(l->TokenAsInt(5), 1);  // 32 bits without overflow check
  EXPECT_TRUE(TokenRecordSameText(l->TokenPtr(2), l->TokenPtr(6)));
  EXPECT_TRUE(TokenRecordSameText(l->TokenPtr(0), l->TokenPtr(7)));
  EXPECT_TRUE(TokenRecordSameText(l->TokenPtr(2), l->TokenPtr(2)));
  EXPECT_FALSE(TokenRecordSameText(l->TokenPtr(2), l->TokenPtr(8)));  // case-sensitive
  EXPECT_FALSE(TokenRecordSameText(l->TokenPtr(2), l->TokenPtr(1)));
  EXPECT_FALSE(TokenRecordSameText(l->TokenPtr(2), nullptr));
  EXPECT_EQ(TokenRecordLen(l->TokenPtr(4)), 12);
}

TEST(SqlKeywordTree, LookupAndReplacement) {
  TTernaryTree t;
  EXPECT_EQ(t.SearchUC(u"A"), 0);
  t.InsertStr(u"SELECT", 1);
  t.InsertStr(u"SEL", 2);
  t.InsertStr(u"ŽLUŤ", 3);
  EXPECT_EQ(t.SearchUC(u"select"), 1);
  EXPECT_EQ(t.SearchUC(u"Select"), 1);
  EXPECT_EQ(t.SearchUC(u"SEL"), 2);
  EXPECT_EQ(t.SearchUC(u"SELE"), 0);
  EXPECT_EQ(t.SearchUC(u"SELECTS"), 0);
  EXPECT_EQ(t.SearchUC(u"ŽLUŤ"), 3);
  EXPECT_EQ(t.SearchUC(u"žluť"), 0);  // only ASCII letters ignore case
  EXPECT_EQ(t.SearchUC(u"SELECT", 3), 2);
  t.InsertStr(u"SELECT", 9);
  EXPECT_EQ(t.SearchUC(u"SELECT"), 9);
  const TTernaryTree& k = nxSqlInitKeywords();
  EXPECT_EQ(k.SearchUC(u"system_row#"), tkSYSTEM_ROW_HASH);
  EXPECT_EQ(k.SearchUC(u"#opt"), tkHash_OPT);
  EXPECT_EQ(k.SearchUC(u"SELECŤ"), 0);
}

// The scanner finds keywords by a hash of their spelling; the tree answers by walking the words
// character by character. Both must name the same token for every word, above all for the words
// that are nearly keywords (one character changed, cut short, made longer, non-ASCII).
TEST(SqlKeywordTree, HashAndTreeAgreeOnKeywordsAndNearMisses) {
  const TTernaryTree& tree = nxSqlInitKeywords();
  std::vector<std::u16string> words;
  std::mt19937 rnd(25);
  const std::u16string alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_#@ŽŤ";
  for (int t = nxSqlFirstReserved; t <= nxSqlLastNonReserved; ++t) {
    const std::u16string w = Utf8ToUtf16(TokenNameTable[t]);
    words.push_back(w);
    words.push_back(w.substr(0, w.size() - 1));
    words.push_back(w + u"S");
    words.push_back(u"X" + w);
    for (int k = 0; k < 4; ++k) {
      std::u16string v = w;
      v[rnd() % v.size()] = alphabet[rnd() % alphabet.size()];
      words.push_back(v);
    }
  }
  for (int k = 0; k < 2000; ++k) {
    std::u16string v(1 + rnd() % 12, u'A');
    for (char16_t& c : v) c = alphabet[rnd() % alphabet.size()];
    words.push_back(v);
  }
  words.push_back(std::u16string(41, u'A'));
  words.push_back(u"");
  int keywords = 0;
  for (const std::u16string& w : words) {
    const std::int32_t expected = tree.SearchUC(w.data(), w.size());
    keywords += expected != 0;
    EXPECT_EQ(nxSqlKeywordToken(w), expected) << Utf16ToUtf8(w);
  }
  EXPECT_GT(keywords, nxSqlLastNonReserved - nxSqlFirstReserved);  // the cases do reach keywords
}

TEST(SqlTokenizer, NumbersAndTheirEnds) {
  struct Case {
    const char* Text;
    std::vector<int> Types;
    std::vector<std::string> Texts;
  } cases[] = {
      {"12", {tkUnsignedIntegerLiteral, tkEof}, {"12", ""}},
      {"12.5e+3zz", {tkFloatLiteral, tkIdentifier, tkEof}, {"12.5e+3", "zz", ""}},
      {"12.", {tkFloatLiteral, tkEof}, {"12.", ""}},
      {"12e5", {tkFloatLiteral, tkEof}, {"12e5", ""}},
      {"12e", {tkUnsignedIntegerLiteral, tkIdentifier, tkEof}, {"12", "e", ""}},      // no digit: a name
      {"12E-", {tkUnsignedIntegerLiteral, tkIdentifier, tkMinus, tkEof}, {"12", "E", "-", ""}},
      {"1.e2", {tkFloatLiteral, tkEof}, {"1.e2", ""}},
      {".5E1,", {tkFloatLiteral, tkComma, tkEof}, {".5E1", ",", ""}},
      {"3.4.5", {tkFloatLiteral, tkFloatLiteral, tkEof}, {"3.4", ".5", ""}},
  };
  for (const Case& c : cases) {
    const TScan s = Scan(std::string(c.Text));
    ASSERT_TRUE(s.Ok) << c.Text;
    EXPECT_EQ(s.Types, c.Types) << c.Text;
    EXPECT_EQ(s.Texts, c.Texts) << c.Text;
  }
  // Columns after numbers and names still count from the line's start.
  TTokenList* raw = nullptr;
  TnxSQLTokenizer tk;
  const std::u16string text = u"12.5e3 abc\n  7 x";
  ASSERT_TRUE(tk.Tokenize(text.data(), text.size(), false, false, raw));
  std::unique_ptr<TTokenList> l(raw);
  EXPECT_EQ(l->TokenStartPos(1), 8);
  EXPECT_EQ(l->TokenStartLine(2), 2);
  EXPECT_EQ(l->TokenStartPos(2), 3);
  EXPECT_EQ(l->TokenStartPos(3), 5);
  // A character that starts no token is reported at its own column.
  const TScan bad = Scan(std::string("ab 12.5e3\n x9 ]"));
  EXPECT_FALSE(bad.Ok);
  EXPECT_EQ(bad.ErrorLine, 2);
  EXPECT_EQ(bad.ErrorPos, 5);
}

}  // namespace
}  // namespace korvi
