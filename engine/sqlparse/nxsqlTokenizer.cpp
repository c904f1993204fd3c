#include "engine/sqlparse/nxsqlTokenizer.h"

#include <cstdint>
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

bool nxSqlIsReservedWord(std::u16string_view aWord) {
  const std::int32_t v = nxSqlInitKeywords().SearchUC(aWord.data(), aWord.size());
  return v >= nxSqlFirstReserved && v <= nxSqlLastReserved;
}

bool nxSqlIsReservedWord(std::string_view aUtf8Word) { return nxSqlIsReservedWord(Utf8ToUtf16(aUtf8Word)); }

namespace {

constexpr int kSkip = -2, kFail = -1, kEnd = -3;

// Letters: every character but the controls and the blank, the double quote, the characters from
// "%" to "@", the square brackets and the vertical bar.
inline bool IsLetter(char16_t c) {
  if (c <= 32) return false;
  if (c == u'"' || c == u'[' || c == u']' || c == u'|') return false;
  if (c >= u'%' && c <= u'@') return false;
  return true;
}

inline bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

inline bool IsHexDigit(char16_t c) {
  return IsDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

inline bool IsWhite(char16_t c) { return c == 9 || c == 10 || c == 13 || c == 32; }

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
  const char16_t c = CurChar();
  if (CurPtr >= EndPtr || !(IsLetter(c) || c == u'@')) return false;
  NextChar();
  // "!=" ends a name: "a!=1" compares, as the filters of the access layer write it.
  while (CurPtr < EndPtr && (IsLetter(*CurPtr) || IsDigit(*CurPtr) || *CurPtr == u'@') &&
         !(*CurPtr == u'!' && PeekChar(1) == u'='))
    NextChar();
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

bool TnxSQLTokenizer::ScanExponent() {
  PushMark();
  if (AcceptChar(u'E') || AcceptChar(u'e')) {
    if (!AcceptChar(u'+')) AcceptChar(u'-');
    if (IsDigit(CurChar()) && CurPtr < EndPtr) {
      while (CurPtr < EndPtr && IsDigit(*CurPtr)) NextChar();
      PopMark(true);
      return true;
    }
  }
  PopMark(false);
  return false;
}

bool TnxSQLTokenizer::ScanNumberWithIntegerPart() {
  PushMark();
  while (CurPtr < EndPtr && IsDigit(*CurPtr)) NextChar();
  if (AcceptChar(u'.')) {
    while (CurPtr < EndPtr && IsDigit(*CurPtr)) NextChar();
    ScanExponent();
    PopMark(true);
    return true;
  }
  if (ScanExponent()) {
    PopMark(true);
    return true;
  }
  PopMark(false);
  return false;
}

bool TnxSQLTokenizer::ScanNumberFromDot() {
  if (!IsDigit(PeekChar(1))) return false;
  Advance(1);
  while (CurPtr < EndPtr && IsDigit(*CurPtr)) NextChar();
  ScanExponent();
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
      while (CurPtr < EndPtr && IsWhite(*CurPtr)) NextChar();
      return aIncludeWhitespace ? tkWhiteSpace : kSkip;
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
      if (ScanNumberWithIntegerPart()) return tkFloatLiteral;
      while (CurPtr < EndPtr && IsDigit(*CurPtr)) NextChar();
      return tkUnsignedIntegerLiteral;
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
    const std::int32_t kw = nxSqlInitKeywords().SearchUC(StartPtr, static_cast<std::size_t>(CurPtr - StartPtr));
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
