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
    for (std::size_t i = 0; i < aLen; ++i) {
      char16_t c = aWord[i];
      if (c >= 0x80) return 0;
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
      up[i] = static_cast<char>(c);
    }
    for (std::size_t at = Hash(up, aLen) & Mask;; at = (at + 1) & Mask) {
      const int t = FSlots[at];
      if (t == 0) return 0;
      if (FLens[t] == aLen && std::memcmp(TokenNameTable[t], up, aLen) == 0) return t;
    }
  }

private:
  static constexpr std::size_t Mask = 1023;  // a third full: one probe mostly
  static std::uint32_t Hash(const char* aUpper, std::size_t aLen) {
    std::uint32_t h = 2166136261u ^ static_cast<std::uint32_t>(aLen);
    for (std::size_t i = 0; i < aLen; ++i) h = (h ^ static_cast<unsigned char>(aUpper[i])) * 16777619u;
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

bool TnxSQLTokenizer::ScanIdentifier() {
  const char16_t* p = CurPtr;
  if (p >= EndPtr || !(IsLetter(*p) || *p == u'@')) return false;
  ++p;
  // "!=" ends a name: "a!=1" compares, as the filters of the access layer write it.
  while (p < EndPtr && IsNameChar(*p) && !(*p == u'!' && p + 1 < EndPtr && p[1] == u'=')) ++p;
  // No character of a name ends a line: the column moves by the name's length.
  CurPos += static_cast<int>(p - CurPtr);
  CurPtr = p;
  return true;
}

bool TnxSQLTokenizer::ScanString() {
  PushMark();
  if (!AcceptChar(u'\'')) {
    PopMark(false);
    return false;
  }
  while (CurPtr < EndPtr) {
    if (*CurPtr == u'\'') {
      if (PeekChar(1) == u'\'') {
        Advance(2);
        continue;
      }
      NextChar();
      PopMark(true);
      return true;
    }
    NextChar();
  }
  PopMark(false);
  return false;
}

bool TnxSQLTokenizer::ScanQuotedName() {
  PushMark();
  if (AcceptChar(u'"')) {
    while (CurPtr < EndPtr && IsQuotedNameChar(*CurPtr)) NextChar();
    if (AcceptChar(u'"')) {
      PopMark(true);
      return true;
    }
  }
  PopMark(false);
  return false;
}

bool TnxSQLTokenizer::ScanQuotedTempName() {
  PushMark();
  if (AcceptChar(u'"') && AcceptChar(u'<')) {
    while (CurPtr < EndPtr && IsQuotedNameChar(*CurPtr)) NextChar();
    if (AcceptChar(u'>') && AcceptChar(u'"')) {
      PopMark(true);
      return true;
    }
  }
  PopMark(false);
  return false;
}

bool TnxSQLTokenizer::ScanBinaryString() {
  PushMark();
  if (AcceptChar(u'[')) {
    int pairs = 0;
    while (IsHexDigit(CurChar()) && IsHexDigit(PeekChar(1)) && CurPtr < EndPtr) {
      Advance(2);
      ++pairs;
    }
    if (pairs > 0 && AcceptChar(u']')) {
      PopMark(true);
      return true;
    }
  }
  PopMark(false);
  return false;
}

// "--" or "//" up to the end of the line: a carriage return, a line feed, both, or the end of the
// text. The line end belongs to the comment.
bool TnxSQLTokenizer::ScanLineComment(char16_t aSecond) {
  if (PeekChar(1) != aSecond) return false;
  Advance(2);
  while (CurPtr < EndPtr && *CurPtr != u'\r' && *CurPtr != u'\n') NextChar();
  if (AcceptChar(u'\r')) {
    AcceptChar(u'\n');
  } else {
    AcceptChar(u'\n');
  }
  return true;
}

bool TnxSQLTokenizer::ScanBlockComment() {
  PushMark();
  if (AcceptChar(u'/') && AcceptChar(u'*')) {
    while (CurPtr < EndPtr) {
      if (*CurPtr == u'*' && PeekChar(1) == u'/') {
        Advance(2);
        PopMark(true);
        return true;
      }
      NextChar();
    }
  }
  PopMark(false);
  return false;
}

bool TnxSQLTokenizer::ScanNumberFromDot() {
  if (!IsDigit(PeekChar(1))) return false;
  const char16_t* p = CurPtr + 1;
  while (p < EndPtr && IsDigit(*p)) ++p;
  p = ExponentEnd(p, EndPtr);
  CurPos += static_cast<int>(p - CurPtr);
  CurPtr = p;
  return true;
}

// Recognises one token at CurPtr: its number, kSkip for white space and comments that are left
// out, kFail for a character that starts no token, kEnd for the character 0.
int TnxSQLTokenizer::Dispatch(bool aIncludeComments, bool aIncludeWhitespace) {
  const char16_t c = *CurPtr;
  switch (c) {
    case 0:
      return kEnd;
    case 9: case 10: case 13: case 32:
    {
      const char16_t* p = CurPtr;
      int line = CurLine, pos = CurPos;
      for (; p < EndPtr && IsWhite(*p); ++p) {
        if (*p == u'\n') {
          ++line;
          pos = 1;
        } else {
          ++pos;
        }
      }
      CurPtr = p;
      CurLine = line;
      CurPos = pos;
      return aIncludeWhitespace ? tkWhiteSpace : kSkip;
    }
    case u'-':
      if (ScanLineComment(u'-')) return aIncludeComments ? tkComment2 : kSkip;
      NextChar();
      return tkMinus;
    case u'/':
      if (ScanLineComment(u'/')) return aIncludeComments ? tkComment1 : kSkip;
      if (ScanBlockComment()) return aIncludeComments ? tkComment3 : kSkip;
      NextChar();
      return tkSlash;
    case u'\'':
      return ScanString() ? tkCharacterStringLiteral : kFail;
    case u'"':
      if (ScanQuotedTempName()) return tkQuotedTempName;
      if (ScanQuotedName()) return tkQuotedName;
      return kFail;
    case u'[':
      return ScanBinaryString() ? tkBracketedBinaryStringLiteral : kFail;
    case u'0': case u'1': case u'2': case u'3': case u'4':
    case u'5': case u'6': case u'7': case u'8': case u'9':
    {
      // Numbers hold no line end: the column moves by the number's length.
      const char16_t* p = CurPtr;
      while (p < EndPtr && IsDigit(*p)) ++p;
      int token = tkUnsignedIntegerLiteral;
      if (p < EndPtr && *p == u'.') {
        ++p;
        while (p < EndPtr && IsDigit(*p)) ++p;
        p = ExponentEnd(p, EndPtr);
        token = tkFloatLiteral;
      } else if (const char16_t* e = ExponentEnd(p, EndPtr); e != p) {
        p = e;
        token = tkFloatLiteral;
      }
      CurPos += static_cast<int>(p - CurPtr);
      CurPtr = p;
      return token;
    }
    case u'.':
      if (ScanNumberFromDot()) return tkFloatLiteral;
      NextChar();
      return tkDot;
    case u'%':
      NextChar();
      return AcceptChar(u'%') ? tkPercentPercent : tkPercent;
    case u':':
      NextChar();
      return AcceptChar(u':') ? tkColonColon : tkColon;
    case u'<':
      NextChar();
      if (AcceptChar(u'=')) return tkLessEqual;
      if (AcceptChar(u'>')) return tkNotEqual;
      return tkLess;
    case u'>':
      NextChar();
      return AcceptChar(u'=') ? tkGreaterEqual : tkGreater;
    case u'!':
      // "!=" is "<>"; a "!" before anything else begins a name.
      if (PeekChar(1) == u'=') {
        Advance(2);
        return tkNotEqual;
      }
      break;
    case u'|':
      if (PeekChar(1) != u'|') return kFail;
      Advance(2);
      return tkConcat;
    case u'&': NextChar(); return tkAmpersand;
    case u'(': NextChar(); return tkLParen;
    case u')': NextChar(); return tkRParen;
    case u'*': NextChar(); return tkAsterisk;
    case u'+': NextChar(); return tkPlus;
    case u',': NextChar(); return tkComma;
    case u';': NextChar(); return tkSemicolon;
    case u'=': NextChar(); return tkEqual;
    case u'?': NextChar(); return tkQuestion;
    default:
      break;
  }
  // Words: only those that begin as a keyword can begin are looked up.
  if ((c >= u'A' && c <= u'Y') || (c >= u'a' && c <= u'y') || c == u'#') {
    ScanIdentifier();
    const std::int32_t kw = KeywordHash().Find(StartPtr, static_cast<std::size_t>(CurPtr - StartPtr));
    return kw > 0 ? kw : tkIdentifier;
  }
  if (IsLetter(c) || c == u'@') {
    ScanIdentifier();
    return tkIdentifier;
  }
  return kFail;  // the other controls and "]"
}

bool TnxSQLTokenizer::Tokenize(const char16_t* aBuffer, std::size_t aSize, bool aIncludeComments,
                               bool aIncludeWhitespace, TTokenList*& aTokens) {
  aTokens = nullptr;
  FErrorLine = 0;
  FErrorPos = 0;
  try {
    aTokens = new TTokenList(aBuffer, aSize);
    // Records keep 32-bit offsets into the text.
    if (aSize >= std::numeric_limits<std::uint32_t>::max()) {
      FErrorLine = 1;
      FErrorPos = 1;
      return false;
    }
    CurPtr = aBuffer;
    EndPtr = aBuffer + aSize;
    CurLine = 1;
    CurPos = 1;
    STP = 0;
    while (CurPtr < EndPtr) {
      StartPtr = CurPtr;
      StartLine = CurLine;
      StartPos = CurPos;
      const int t = Dispatch(aIncludeComments, aIncludeWhitespace);
      if (t == kEnd) {
        aTokens->AddToken(StartPtr, StartPtr, StartLine, StartLine, StartPos, StartPos, tkEof);
        return true;
      }
      if (t == kFail) {
        CurPtr = StartPtr;
        CurLine = StartLine;
        CurPos = StartPos;
        break;
      }
      if (t != kSkip) aTokens->AddToken(StartPtr, CurPtr, StartLine, CurLine, StartPos, CurPos, t);
    }
    if (CurPtr >= EndPtr) {
      aTokens->AddToken(CurPtr, CurPtr, CurLine, CurLine, CurPos, CurPos, tkEof);
      return true;
    }
    FErrorLine = CurLine;
    FErrorPos = CurPos;
    return false;
  } catch (...) {
    FErrorLine = CurLine;
    FErrorPos = CurPos;
    return false;
  }
}

}  // namespace korvi
