#include "engine/sqlparse/nxsqlTokenizer.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "rtl/CodePage.h"

namespace korvi {

const char* const TokenNameTable[nxSqlTokenCount] = {
#define NXSQL_TOKEN(Number, Name, Text) Text,
#include "engine/sqlparse/nxsqlTokenTable.inc"
#undef NXSQL_TOKEN
};

std::string nxSqlTokenName(int aToken) {
  if (aToken < 0 || aToken >= nxSqlTokenCount) return {};
  return TokenNameTable[aToken];
}

const TTernaryTree& nxSqlInitKeywords() {
  static const TTernaryTree tree = [] {
    TTernaryTree t;
    for (int i = nxSqlFirstReserved; i <= nxSqlLastNonReserved; ++i) {
      const std::u16string w = Utf8ToUtf16(TokenNameTable[i]);
      t.InsertStr(w.c_str(), i);
    }
    return t;
  }();
  return tree;
}

namespace {

// The keywords by a hash of their upper-case spelling, probed linearly: every word of a text that
// may be a keyword is looked up, and a long script spends more on this than on anything else of the
// scanner. Keywords are ASCII ([A-Z0-9_#]), so a word with any other character, or longer than the
// longest keyword, is a name without a look-up; a-z compare as A-Z, everything else exactly.
class TKeywordHash {
public:
  static constexpr std::size_t MaxLen = 40;

  TKeywordHash() {
    for (int t = nxSqlFirstReserved; t <= nxSqlLastNonReserved; ++t) {
      const char* w = TokenNameTable[t];
      const std::size_t n = std::strlen(w);
      if (n == 0 || n > MaxLen) throw Exception("A keyword is longer than the keyword table allows");
      std::size_t at = Hash(w, n) & Mask;
      while (FSlots[at] != 0) at = (at + 1) & Mask;
      FSlots[at] = static_cast<std::uint16_t>(t);
      FLens[t] = static_cast<std::uint8_t>(n);
    }
  }

  std::int32_t Find(const char16_t* aWord, std::size_t aLen) const {
    if (aLen == 0 || aLen > MaxLen) return 0;
    char up[MaxLen];
    std::uint32_t h = HashStart;
    for (std::size_t i = 0; i < aLen; ++i) {
      char16_t c = aWord[i];
      if (c >= 0x80) return 0;
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
      up[i] = static_cast<char>(c);
      h = HashStep(h, up[i]);
    }
    return Lookup(up, aLen, h);
  }

  // The hash of an upper-cased word, character by character (so that the scanner hashes a word
  // while it passes it), then closed with its length.
  static constexpr std::uint32_t HashStart = 2166136261u;
  static std::uint32_t HashStep(std::uint32_t aHash, char aUpper) {
    return (aHash ^ static_cast<unsigned char>(aUpper)) * 16777619u;
  }
  // The keyword of an upper-cased word of 1 to MaxLen characters with its open hash; 0 for none.
  std::int32_t Lookup(const char* aUpper, std::size_t aLen, std::uint32_t aHash) const {
    aHash ^= static_cast<std::uint32_t>(aLen);
    for (std::size_t at = (aHash ^ (aHash >> 15)) & Mask;; at = (at + 1) & Mask) {
      const int t = FSlots[at];
      if (t == 0) return 0;
      if (FLens[t] == aLen && std::memcmp(TokenNameTable[t], aUpper, aLen) == 0) return t;
    }
  }

private:
  static constexpr std::size_t Mask = 1023;  // a third full: one probe mostly
  static std::uint32_t Hash(const char* aUpper, std::size_t aLen) {
    std::uint32_t h = HashStart;
    for (std::size_t i = 0; i < aLen; ++i) h = HashStep(h, aUpper[i]);
    h ^= static_cast<std::uint32_t>(aLen);
    return h ^ (h >> 15);
  }
  std::uint16_t FSlots[Mask + 1] = {};
  std::uint8_t FLens[nxSqlTokenCount] = {};
};

const TKeywordHash& KeywordHash() {
  static const TKeywordHash table;
  return table;
}

}  // namespace

std::int32_t nxSqlKeywordToken(std::u16string_view aWord) { return KeywordHash().Find(aWord.data(), aWord.size()); }

bool nxSqlIsReservedWord(std::u16string_view aWord) {
  const std::int32_t v = nxSqlKeywordToken(aWord);
  return v >= nxSqlFirstReserved && v <= nxSqlLastReserved;
}

bool nxSqlIsReservedWord(std::string_view aUtf8Word) { return nxSqlIsReservedWord(Utf8ToUtf16(aUtf8Word)); }

namespace {

constexpr int kSkip = -2, kFail = -1, kEnd = -3;

// Letters: every character but the controls and the blank, the double quote, the characters from
// "%" to "@", the square brackets and the vertical bar.
constexpr bool IsLetter(char16_t c) {
  if (c <= 32) return false;
  if (c == u'"' || c == u'[' || c == u']' || c == u'|') return false;
  if (c >= u'%' && c <= u'@') return false;
  return true;
}

constexpr bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

inline bool IsHexDigit(char16_t c) {
  return IsDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

inline bool IsWhite(char16_t c) { return c == 9 || c == 10 || c == 13 || c == 32; }

// The characters after the first of a name: letters, digits and "@", decided for ASCII by a table
// (every character of a name passes this test).
struct TNameChars {
  bool Is[128] = {};
  constexpr TNameChars() {
    for (int c = 0; c < 128; ++c) Is[c] = IsLetter(static_cast<char16_t>(c)) || IsDigit(static_cast<char16_t>(c)) || c == '@';
  }
};
constexpr TNameChars kNameChars;

inline bool IsNameChar(char16_t c) { return c < 128 ? kNameChars.Is[c] : IsLetter(c); }

// Where an exponent ("E" or "e", a sign, at least one digit) that starts at p ends; p when there
// is none.
inline const char16_t* ExponentEnd(const char16_t* p, const char16_t* aEnd) {
  if (p >= aEnd || (*p != u'E' && *p != u'e')) return p;
  const char16_t* q = p + 1;
  if (q < aEnd && (*q == u'+' || *q == u'-')) ++q;
  if (q >= aEnd || !IsDigit(*q)) return p;
  while (q < aEnd && IsDigit(*q)) ++q;
  return q;
}

// Characters allowed inside a double-quoted name: printable ASCII except the quotes, "*", ",",
// "/", ";", "<", "=", ">", "?", the back quote and the vertical bar.
inline bool IsQuotedNameChar(char16_t c) {
  if (c < 32 || c >= 127) return false;
  switch (c) {
    case u'"': case u'\'': case u'*': case u',': case u'/': case u';':
    case u'<': case u'=': case u'>': case u'?': case u'`': case u'|':
      return false;
    default:
      return true;
  }
}

}  // namespace

namespace {

// The scanner keeps only its place in the text: a token's line and column follow from the text
// before it (a line feed starts a line, every other character moves one column; no name or number
// holds a line feed), so they are counted only where a page of tokens starts or a character
// starts no token.
class TSqlPlaceCounter {
public:
  explicit TSqlPlaceCounter(const char16_t* aText) : FText(aText) {}
  // The line and column of the character at aAt, which is never before the last one asked for.
  void PlaceOf(const char16_t* aAt, int& aLine, int& aPos) {
    FLine += nxSqlCountLineFeeds(FAt, aAt, FLineStart);
    FAt = aAt;
    aLine = FLine;
    aPos = static_cast<int>(aAt - FLineStart) + 1;
  }

private:
  const char16_t* FText;
  const char16_t* FAt = FText;
  const char16_t* FLineStart = FText;
  int FLine = 1;
};

// Where a name that starts at p (a letter or "@") ends. "!=" ends a name: "a!=1" compares, as the
// filters of the access layer write it.
inline const char16_t* NameEnd(const char16_t* p, const char16_t* aEnd) {
  ++p;
  while (p < aEnd && IsNameChar(*p) && !(*p == u'!' && p + 1 < aEnd && p[1] == u'=')) ++p;
  return p;
}

// Where a string that starts at p (an apostrophe) ends after its closing apostrophe, doubled
// apostrophes inside; nullptr when it is not closed.
inline const char16_t* StringEnd(const char16_t* p, const char16_t* aEnd) {
  for (++p; p < aEnd; ++p)
    if (*p == u'\'') {
      if (p + 1 < aEnd && p[1] == u'\'') {
        ++p;
        continue;
      }
      return p + 1;
    }
  return nullptr;
}

// "<name>" (a temporary table's name) or "name"; nullptr when neither closes.
inline const char16_t* QuotedTempNameEnd(const char16_t* p, const char16_t* aEnd) {
  if (p + 1 >= aEnd || p[1] != u'<') return nullptr;
  p += 2;
  while (p < aEnd && IsQuotedNameChar(*p)) ++p;
  if (p + 1 < aEnd && p[0] == u'>' && p[1] == u'"') return p + 2;
  return nullptr;
}

inline const char16_t* QuotedNameEnd(const char16_t* p, const char16_t* aEnd) {
  ++p;
  while (p < aEnd && IsQuotedNameChar(*p)) ++p;
  return p < aEnd && *p == u'"' ? p + 1 : nullptr;
}

// "[" pairs of hex digits "]", at least one pair; nullptr otherwise.
inline const char16_t* BinaryStringEnd(const char16_t* p, const char16_t* aEnd) {
  ++p;
  int pairs = 0;
  while (p + 1 < aEnd && IsHexDigit(p[0]) && IsHexDigit(p[1])) {
    p += 2;
    ++pairs;
  }
  return pairs > 0 && p < aEnd && *p == u']' ? p + 1 : nullptr;
}

// "--" or "//" up to the end of the line: a carriage return, a line feed, both, or the end of the
// text. The line end belongs to the comment.
inline const char16_t* LineCommentEnd(const char16_t* p, const char16_t* aEnd) {
  p += 2;
  while (p < aEnd && *p != u'\r' && *p != u'\n') ++p;
  if (p < aEnd && *p == u'\r') ++p;
  if (p < aEnd && *p == u'\n') ++p;
  return p;
}

// "/*" up to the first "*/"; nullptr when it is not closed (the "/" is then a slash).
inline const char16_t* BlockCommentEnd(const char16_t* p, const char16_t* aEnd) {
  for (p += 2; p + 1 < aEnd; ++p)
    if (p[0] == u'*' && p[1] == u'/') return p + 2;
  return nullptr;
}

// Recognises one token at p (p < aEnd) and sets p after it: its number, kSkip for white space and
// comments that are left out, kFail for a character that starts no token (p unchanged), kEnd for
// the character 0.
inline int ScanToken(const char16_t*& p, const char16_t* aEnd, const TKeywordHash& aKeywords, bool aIncludeComments,
                     bool aIncludeWhitespace) {
  const char16_t c = *p;
  const bool more = p + 1 < aEnd;
  const char16_t next = more ? p[1] : 0;
  switch (c) {
    case 0:
      return kEnd;
    case 9: case 10: case 13: case 32:
      ++p;
      while (p < aEnd && IsWhite(*p)) ++p;
      return aIncludeWhitespace ? tkWhiteSpace : kSkip;
    case u'-':
      if (next == u'-') {
        p = LineCommentEnd(p, aEnd);
        return aIncludeComments ? tkComment2 : kSkip;
      }
      ++p;
      return tkMinus;
    case u'/':
      if (next == u'/') {
        p = LineCommentEnd(p, aEnd);
        return aIncludeComments ? tkComment1 : kSkip;
      }
      if (next == u'*')
        if (const char16_t* e = BlockCommentEnd(p, aEnd)) {
          p = e;
          return aIncludeComments ? tkComment3 : kSkip;
        }
      ++p;
      return tkSlash;
    case u'\'':
      if (const char16_t* e = StringEnd(p, aEnd)) {
        p = e;
        return tkCharacterStringLiteral;
      }
      return kFail;
    case u'"':
      if (const char16_t* e = QuotedTempNameEnd(p, aEnd)) {
        p = e;
        return tkQuotedTempName;
      }
      if (const char16_t* e = QuotedNameEnd(p, aEnd)) {
        p = e;
        return tkQuotedName;
      }
      return kFail;
    case u'[':
      if (const char16_t* e = BinaryStringEnd(p, aEnd)) {
        p = e;
        return tkBracketedBinaryStringLiteral;
      }
      return kFail;
    case u'0': case u'1': case u'2': case u'3': case u'4':
    case u'5': case u'6': case u'7': case u'8': case u'9':
    {
      const char16_t* q = p + 1;
      while (q < aEnd && IsDigit(*q)) ++q;
      int token = tkUnsignedIntegerLiteral;
      if (q < aEnd && *q == u'.') {
        ++q;
        while (q < aEnd && IsDigit(*q)) ++q;
        q = ExponentEnd(q, aEnd);
        token = tkFloatLiteral;
      } else if (const char16_t* e = ExponentEnd(q, aEnd); e != q) {
        q = e;
        token = tkFloatLiteral;
      }
      p = q;
      return token;
    }
    case u'.':
      if (IsDigit(next)) {
        const char16_t* q = p + 1;
        while (q < aEnd && IsDigit(*q)) ++q;
        p = ExponentEnd(q, aEnd);
        return tkFloatLiteral;
      }
      ++p;
      return tkDot;
    case u'%':
      p += next == u'%' ? 2 : 1;
      return next == u'%' ? tkPercentPercent : tkPercent;
    case u':':
      p += next == u':' ? 2 : 1;
      return next == u':' ? tkColonColon : tkColon;
    case u'<':
      if (next == u'=') {
        p += 2;
        return tkLessEqual;
      }
      if (next == u'>') {
        p += 2;
        return tkNotEqual;
      }
      ++p;
      return tkLess;
    case u'>':
      p += next == u'=' ? 2 : 1;
      return next == u'=' ? tkGreaterEqual : tkGreater;
    case u'!':
      // "!=" is "<>"; a "!" before anything else begins a name.
      if (next == u'=') {
        p += 2;
        return tkNotEqual;
      }
      break;
    case u'|':
      if (next != u'|') return kFail;
      p += 2;
      return tkConcat;
    case u'&': ++p; return tkAmpersand;
    case u'(': ++p; return tkLParen;
    case u')': ++p; return tkRParen;
    case u'*': ++p; return tkAsterisk;
    case u'+': ++p; return tkPlus;
    case u',': ++p; return tkComma;
    case u';': ++p; return tkSemicolon;
    case u'=': ++p; return tkEqual;
    case u'?': ++p; return tkQuestion;
    default:
      break;
  }
  // Words: only those that begin as a keyword can begin are looked up, upper-cased and hashed
  // while the name is passed (its rules are NameEnd's).
  if ((c >= u'A' && c <= u'Y') || (c >= u'a' && c <= u'y') || c == u'#') {
    char up[TKeywordHash::MaxLen];
    std::uint32_t h = TKeywordHash::HashStart;
    std::size_t n = 0;
    bool plain = true;
    const char16_t* q = p;
    do {
      char16_t d = *q;
      if (n < TKeywordHash::MaxLen) {
        if (d >= 0x80) plain = false;
        if (d >= u'a' && d <= u'z') d = static_cast<char16_t>(d - 32);
        up[n] = static_cast<char>(d);
        h = TKeywordHash::HashStep(h, up[n]);
      }
      ++n;
      ++q;
    } while (q < aEnd && IsNameChar(*q) && !(*q == u'!' && q + 1 < aEnd && q[1] == u'='));
    p = q;
    const std::int32_t kw = plain && n <= TKeywordHash::MaxLen ? aKeywords.Lookup(up, n, h) : 0;
    return kw > 0 ? kw : tkIdentifier;
  }
  if (IsLetter(c) || c == u'@') {
    p = NameEnd(p, aEnd);
    return tkIdentifier;
  }
  return kFail;  // the other controls and "]"
}

}  // namespace

bool TnxSQLTokenizer::Tokenize(const char16_t* aBuffer, std::size_t aSize, bool aIncludeComments,
                               bool aIncludeWhitespace, TTokenList*& aTokens) {
  aTokens = nullptr;
  FErrorLine = 0;
  FErrorPos = 0;
  TSqlPlaceCounter places(aBuffer);
  const char16_t* p = aBuffer;
  const char16_t* const end = aBuffer + aSize;
  // Adds a token; the one that starts a page brings its line and column, which the page keeps.
  const auto add = [&](const char16_t* aStart, const char16_t* aEnd, int aType) __attribute__((always_inline)) {
    int line = 0, pos = 0;
    if (aTokens->NextStartsPage()) places.PlaceOf(aStart, line, pos);
    aTokens->AddToken(aStart, aEnd, line, line, pos, pos, aType);
  };
  try {
    aTokens = new TTokenList(aBuffer, aSize);
    // Records keep 32-bit offsets into the text.
    if (aSize >= std::numeric_limits<std::uint32_t>::max()) {
      FErrorLine = 1;
      FErrorPos = 1;
      return false;
    }
    const TKeywordHash& keywords = KeywordHash();
    while (p < end) {
      // White space left out is passed here, without the dispatch of a token: most tokens have a
      // blank after them.
      if (!aIncludeWhitespace && IsWhite(*p)) {
        while (++p < end && IsWhite(*p)) {
        }
        continue;
      }
      const char16_t* start = p;
      const int t = ScanToken(p, end, keywords, aIncludeComments, aIncludeWhitespace);
      if (t == kEnd) {
        add(start, start, tkEof);
        return true;
      }
      if (t == kFail) {
        p = start;
        break;
      }
      if (t != kSkip) add(start, p, t);
    }
    if (p >= end) {
      add(p, p, tkEof);
      return true;
    }
  } catch (...) {
  }
  places.PlaceOf(p, FErrorLine, FErrorPos);
  return false;
}

}  // namespace korvi
