#pragma once
// The small runtime under the SQL scanner and the generated SQL parser: token lists in 64 KiB
// pages of 10-byte records, the keyword dictionary (a ternary search tree), the base of a scanner
// and the base of a two-pass backtracking parser with its decision codes and its expected-token
// bookkeeping for syntax errors.
//
// Text is UTF-16. No class here owns the statement text: token records hold offsets into the
// caller's buffer, which must stay alive and unchanged while the token list is used.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/sqlparse/nxsqlNesting.h"
#include "rtl/Exceptions.h"

namespace korvi {

class TTokenList;

// ---- Token records and pages --------------------------------------------------------------------

// One token: where it starts in the text and its length in UTF-16 units. Its number is kept only
// in the list's table of numbers (TTokenList::Types), which the parser reads anyway: 8 bytes, so
// that 8 190 fit a 64 KiB page with its header, and a long script's pages, all of them memory new
// to the process, take a fifth less than with the number beside them.
struct TTokenRecord {
  std::uint32_t BufferStart;  // offset of the first character in the list's text
  std::uint32_t Len2;
};
static_assert(sizeof(TTokenRecord) == 8, "token records are 8 bytes");

constexpr int nxTokensPerPage = 8190;
constexpr std::size_t nxTokenPageSize = 65536;

// One page of records, allocated on a 64 KiB boundary so that the page of a record is found by
// clearing the low 16 bits of its address. The header names the list (whose text the records
// point into) and the line and column of the page's first token; every other token's line and
// column are computed from them and the text.
struct TTokenPage {
  TTokenList* Owner;
  std::int32_t StartLineFirst;
  std::int32_t StartPosFirst;
  TTokenRecord Tokens[nxTokensPerPage];
};
static_assert(sizeof(TTokenPage) == nxTokenPageSize, "a token page is 64 KiB");

// The page that holds a record.
inline TTokenPage* TokenPage(const TTokenRecord* aRecord) {
  return reinterpret_cast<TTokenPage*>(reinterpret_cast<std::uintptr_t>(aRecord) &
                                       ~static_cast<std::uintptr_t>(nxTokenPageSize - 1));
}

// Routines on single records; a record may be none where the result says so.
std::u16string TokenRecordText(const TTokenRecord* aRecord);          // empty for none
std::u16string_view TokenRecordView(const TTokenRecord* aRecord);     // the same, without a copy
// Between matching apostrophes or double quotes the characters inside, unchanged (doubled quotes
// stay doubled); otherwise the whole text. Empty for none.
std::u16string TokenRecordUnquotedText(const TTokenRecord* aRecord);
// " at line %d, pos %d" with the token's start; empty for none.
std::string TokenRecordPosText(const TTokenRecord* aRecord);
// value * 10 + digit over all characters, in 32 bits without overflow check.
std::int32_t TokenRecordIntValue(const TTokenRecord* aRecord);
// Same record, or the same characters (case-sensitive). False when either is none.
bool TokenRecordSameText(const TTokenRecord* A, const TTokenRecord* B);
int TokenRecordStartLine(const TTokenRecord* aRecord);
int TokenRecordStartPos(const TTokenRecord* aRecord);
// Both at once, with one count of the line feeds before the record (the builders keep the place
// of every literal).
void TokenRecordStartPlace(const TTokenRecord* aRecord, int& aLine, int& aPos);
int TokenRecordEndLine(const TTokenRecord* aRecord);
int TokenRecordEndPos(const TTokenRecord* aRecord);
inline int TokenRecordLen(const TTokenRecord* aRecord) { return aRecord ? static_cast<int>(aRecord->Len2) : 0; }

// The line feeds among the characters from aFrom up to aTo; aLineStart becomes the character after
// the last of them (unchanged without one). The scanner counts the whole text so, a page of tokens
// at a time, and the builders every literal's place on from the one before; four characters are
// tested at a time: a lane of 16 bits is a line feed when it equals 10, tested without a carry
// into the next lane.
inline int nxSqlCountLineFeeds(const char16_t* aFrom, const char16_t* aTo, const char16_t*& aLineStart) {
  int feeds = 0;
  const char16_t* p = aFrom;
  // Below a few words the setting up costs more than it saves (the builders' places are mostly a
  // few characters apart).
  if (std::endian::native == std::endian::little && aTo - p >= 16) {
    constexpr std::uint64_t kLow = 0x7FFF7FFF7FFF7FFFull, kHigh = 0x8000800080008000ull;
    constexpr std::uint64_t kFeeds = 0x000A000A000A000Aull;
    for (; aTo - p >= 4; p += 4) {
      std::uint64_t v;
      std::memcpy(&v, p, sizeof v);
      const std::uint64_t x = v ^ kFeeds;
      const std::uint64_t z = ~(((x & kLow) + kLow) | x) & kHigh;
      if (z) {
        feeds += std::popcount(z);
        aLineStart = p + (63 - std::countl_zero(z)) / 16 + 1;
      }
    }
  }
  for (; p < aTo; ++p)
    if (*p == u'\n') {
      ++feeds;
      aLineStart = p + 1;
    }
  return feeds;
}

// ---- Token list ---------------------------------------------------------------------------------

// The scanner's output. Pages are kept in a table of their own, so any index finds its page
// directly; the records point into the text given at construction.
class TTokenList {
public:
  TTokenList(const char16_t* aBuffer, std::size_t aSize);
  ~TTokenList();
  TTokenList(const TTokenList&) = delete;
  TTokenList& operator=(const TTokenList&) = delete;

  // Appends a token from aBufferStart up to aBufferEnd (both inside the text). aEndLine and
  // aEndPos are accepted and not stored: line and column are computed when asked.
  // The scanner calls this for every token of a text, so it is inline: a page's first token is
  // the only one whose aStartLine and aStartPos are kept (NextStartsPage tells the scanner which
  // token needs them).
  void AddToken(const char16_t* aBufferStart, const char16_t* aBufferEnd, int aStartLine, int aEndLine,
                int aStartPos, int aEndPos, int aTokenType) {
    (void)aEndLine;
    (void)aEndPos;
    if (FInPage >= nxTokensPerPage) NewPage(aStartLine, aStartPos);
    TTokenRecord& r = FLastPage->Tokens[FInPage];
    r.BufferStart = static_cast<std::uint32_t>(aBufferStart - FBuffer);
    r.Len2 = static_cast<std::uint32_t>(aBufferEnd - aBufferStart);
    FTypes.push_back(static_cast<std::uint16_t>(aTokenType));
    ++FInPage;
    ++FCount;
  }
  // Whether the next token added starts a page.
  bool NextStartsPage() const { return FInPage >= nxTokensPerPage; }

  int TokenCount() const { return FCount; }
  // The token numbers in order, one per token: the parser tests them at every step and reads them
  // from here, not from the records.
  const std::uint16_t* Types() const { return FTypes.data(); }
  const char16_t* Buffer() const { return FBuffer; }
  std::size_t BufferSize() const { return FSize; }

  // Every indexed operation requires 0 <= aIndex < TokenCount ("Invalid token index").
  const TTokenRecord* TokenPtr(int aIndex) const { return LocateToken(aIndex); }
  int TokenType(int aIndex) const {
    LocateToken(aIndex);
    return FTypes[static_cast<std::size_t>(aIndex)];
  }
  int TokenStartLine(int aIndex) const { return TokenRecordStartLine(LocateToken(aIndex)); }
  int TokenStartPos(int aIndex) const { return TokenRecordStartPos(LocateToken(aIndex)); }
  int TokenEndLine(int aIndex) const { return TokenRecordEndLine(LocateToken(aIndex)); }
  int TokenEndPos(int aIndex) const { return TokenRecordEndPos(LocateToken(aIndex)); }
  const char16_t* TokenBufferStart(int aIndex) const;
  const char16_t* TokenBufferEnd(int aIndex) const;

  std::u16string TokenStr(int aIndex) const;
  // The text from the first character of token T1 to the end of token T2; empty when T2 ends
  // before T1 starts or they coincide.
  std::u16string TokenStr(int T1, int T2) const;
  std::int32_t TokenAsInt(int aIndex) const { return TokenRecordIntValue(LocateToken(aIndex)); }
  std::int64_t TokenAsInt64(int aIndex) const;

  // The token whose span contains (aLine, aPos), or -1.
  int TokenIndexFromLineAndPos(int aLine, int aPos) const;

  // The number of pages (for tests of the page boundary).
  int PageCount() const { return static_cast<int>(FPages.size()); }

  // The line feeds of a page's text from its first token up to aAt, and the place after the last
  // of them (npos when none). The builder asks for places in text order (every literal and
  // column keeps its place), so the count goes on from the last place asked for on that page:
  // asking for every token costs one pass over the text, not one pass per token.
  void LineFeedsBefore(const TTokenPage* aPage, std::size_t aAt, int& aLineFeeds, std::size_t& aLineStart) const;

private:
  const TTokenRecord* LocateToken(int aIndex) const {
    if (aIndex < 0 || aIndex >= FCount) RaiseInvalidIndex();
    return &FPages[static_cast<std::size_t>(aIndex) / nxTokensPerPage]->Tokens[aIndex % nxTokensPerPage];
  }
  [[noreturn]] static void RaiseInvalidIndex();
  void NewPage(int aStartLine, int aStartPos);
  int FindTokenIndex(int aLine, int aPos, int aHigh, int aLow) const;

  const char16_t* FBuffer;
  std::size_t FSize;
  std::vector<TTokenPage*> FPages;
  TTokenPage* FLastPage = nullptr;
  std::vector<std::uint16_t> FTypes;
  int FCount = 0;
  int FInPage = nxTokensPerPage;  // records used in the last page
  // The last place asked for by LineFeedsBefore, its page and what was counted up to it.
  mutable const TTokenPage* FFeedsPage = nullptr;
  mutable std::size_t FFeedsAt = 0;
  mutable int FFeedsCount = 0;
  mutable std::size_t FFeedsLineStart = 0;
};

// ---- Keyword dictionary -------------------------------------------------------------------------

// A ternary search tree from a word to a value above 0.
class TTernaryTree {
public:
  TTernaryTree() = default;
  // Inserts a zero-terminated word; inserting it again replaces the value.
  void InsertStr(const char16_t* aWord, std::int32_t aValue);
  // The value of a word, ASCII letters a to z compared as A to Z and every other character
  // exactly; 0 when absent.
  std::int32_t SearchUC(const char16_t* aWord) const;
  std::int32_t SearchUC(const char16_t* aWord, std::size_t aLen) const;

private:
  struct TTernaryNode {
    std::int32_t LoKid = -1, EqKid = -1, HiKid = -1;
    std::int32_t Val = 0;
    char16_t SplitChar = 0;
  };
  std::vector<TTernaryNode> FNodes;  // node 0 is the root
};

// ---- Scanner base -------------------------------------------------------------------------------

class TBaseTokenizer {
public:
  virtual ~TBaseTokenizer() = default;
  // Splits aSize characters at aBuffer into tokens. aTokens receives a new list, which the
  // caller owns in every outcome; false when a character starts no token.
  virtual bool Tokenize(const char16_t* aBuffer, std::size_t aSize, bool aIncludeComments,
                        bool aIncludeWhitespace, TTokenList*& aTokens) = 0;

protected:
  static constexpr int MaxMarks = 5;

  char16_t CurChar() const { return CurPtr < EndPtr ? *CurPtr : 0; }
  char16_t PeekChar(std::ptrdiff_t aOffset) const {
    return aOffset < EndPtr - CurPtr ? CurPtr[aOffset] : 0;
  }
  void NextChar() {
    if (*CurPtr == u'\n') {
      ++CurLine;
      CurPos = 1;
    } else {
      ++CurPos;
    }
    ++CurPtr;
  }
  void Advance(int aCount) {
    while (aCount-- > 0) NextChar();
  }
  bool AcceptChar(char16_t aCh) {
    if (CurPtr < EndPtr && *CurPtr == aCh) {
      NextChar();
      return true;
    }
    return false;
  }
  bool AcceptCharExcept(char16_t aCh) {
    if (CurPtr < EndPtr && *CurPtr != aCh) {
      NextChar();
      return true;
    }
    return false;
  }
  void PushMark();
  void PopMark(bool aKeep);

  const char16_t* StartPtr = nullptr;
  const char16_t* CurPtr = nullptr;
  const char16_t* EndPtr = nullptr;
  int CurLine = 1, CurPos = 1;
  int StartLine = 1, StartPos = 1;
  int STP = 0;
  const char16_t* PtrStack[MaxMarks] = {};
  int LineStack[MaxMarks] = {};
  int PosStack[MaxMarks] = {};
};

// The token sets the generated recogniser tests in one step (a choice of single tokens): a bit
// per token number, and the tokens recorded as expected when none matches.
struct TTokenSet {
  std::uint64_t Bits[6];
  bool Has(int aToken) const {
    return aToken >= 0 && aToken < 384 && ((Bits[aToken >> 6] >> (aToken & 63)) & 1) != 0;
  }
};

// ---- Parser base --------------------------------------------------------------------------------

// An allocator whose new elements are left uninitialised: the decision codes are written before
// they are read, and the room laid out for a long script is mostly pages that a shorter list never
// touches, so nothing is cleared that is then overwritten.
template <class T>
struct TUninitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = TUninitAllocator<U>;
  };
  TUninitAllocator() = default;
  template <class U>
  TUninitAllocator(const TUninitAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* aPlace) noexcept {
    ::new (static_cast<void*>(aPlace)) U;
  }
  template <class U, class... A>
  void construct(U* aPlace, A&&... aArgs) {
    ::new (static_cast<void*>(aPlace)) U(std::forward<A>(aArgs)...);
  }
};

// Raised by a push onto a full mark stack; Parse catches it and fails.
class EParseStackOverflow : public Exception {
public:
  EParseStackOverflow() : Exception("Parse stack overflow") {}
};

// The base of a generated two-pass backtracking parser.
//
// The recognition pass (Parse) tries the grammar with marks and writes every decision as an
// integer code; the building pass (Compile, and the walk that counts the rules a text reaches)
// replays the codes instead of trying anything. The base also keeps the furthest failure
// position and the tokens expected there, from which the syntax error is made.
//
// Beside the marks, the recogniser may remember the outcome of chosen rules at a token position
// (their codes on success), so that a rule tried again at the same position by another
// alternative costs a copy instead of a second descent: without that, nested derived tables and
// parenthesised queries would take time exponential in their depth.
class TBaseParser {
public:
  static constexpr int MaxMarks = nxSqlMaxNesting;
  static constexpr int MaxExpected = 312;

  explicit TBaseParser(TTokenList* aTokens);
  virtual ~TBaseParser();
  TBaseParser(const TBaseParser&) = delete;
  TBaseParser& operator=(const TBaseParser&) = delete;

  // True when the token list matches the grammar; never raises.
  virtual bool Parse() = 0;
  // The text of a token number, for messages.
  virtual std::string TokenName(int aIndex) const = 0;

  TTokenList* TokenList() const { return FTokens; }
  const std::u16string& Source() const { return FSource; }
  void SetSource(std::u16string aSource) { FSource = std::move(aSource); }

  // Furthest token index at which an expected token was recorded; -1 before the first failure.
  int FailedTokenIndex() const { return FFailedTokenIndex; }
  int ExpectedTokenCount() const { return FExpectedTokenCount; }
  int ExpectedToken(int aIndex) const { return GetExpectedToken(aIndex); }
  int GetExpectedToken(int aIndex) const;
  // The names of the expected tokens, each once, sorted, single characters quoted, joined by
  // ", " with " or " before the last; empty when nothing was recorded.
  std::string ExpectedTokensString() const;
  std::string ExpectedTokensString(std::string& aFoundToken, int& aFoundTokenIndex) const;
  // True when the last Parse matched; its codes may then be replayed.
  bool Matched() const { return FMatched; }
  // True when the last Parse stopped because the mark stack was full, and the token it was at.
  bool StackOverflowed() const { return FStackOverflowed; }
  int OverflowTokenIndex() const { return FOverflowTokenIndex; }
  // The codes the last successful Parse left (for tests and the building pass).
  int CodeCount() const { return FCodeEnd; }
  std::vector<std::int32_t> Codes() const {
    return std::vector<std::int32_t>(FCodes.begin(), FCodes.begin() + FCodeEnd);
  }
  // Writes every code to standard output (a debugging aid).
  void DumpCodes() const;
  // The decisions of the last successful Parse as they are kept, and their adoption by a parser
  // over a token list of the same text: a text recognised before is built again without being
  // recognised again (the codes depend on the tokens alone).
  std::vector<std::uint8_t> KeptCodes() const {
    return std::vector<std::uint8_t>(FCodes.begin(), FCodes.begin() + FCodeEnd);
  }
  void AdoptCodes(const std::vector<std::uint8_t>& aCodes);

  // Test access to the mark and code primitives.
  int MarkCount() const { return STP; }
  // Whether rule outcomes are remembered per position (on by default); off only to measure what
  // remembering saves.
  void SetRemembering(bool aOn) { FRemembering = aOn; }
  // How often the last recognition took a rule's decisions by its shape (for tests).
  int ShapeReplays() const { return FShapeReplays; }

protected:
  struct TMark {
    std::int32_t TokenPtr;
    std::int32_t CodePtr;
  };

  // -- recognition --
  // The number of the token at TokenPtr; -1 past the end of the list.
  // Every test of a token reads it here, so the furthest token read is noted here too (FReach).
  int CurType() {
    if (TokenPtr > FReach) FReach = TokenPtr;
    return TokenPtr < FTokenCount ? FTypes[static_cast<std::size_t>(TokenPtr)] : -1;
  }
  bool Expect(int aToken) {
    if (CurType() == aToken) {
      ++TokenPtr;
      return true;
    }
    return FQuiet ? false : ExpectFailed(aToken);
  }
  [[gnu::noinline]] bool ExpectFailed(int aToken);
  bool ExpectRange(int aLow, int aHigh) {
    const int t = CurType();
    if (t >= aLow && t <= aHigh) {
      ++TokenPtr;
      return true;
    }
    return false;
  }
  // One of a set of single tokens; when none matches, each of aExpected is recorded.
  bool ExpectSet(const TTokenSet& aSet, const std::int16_t* aExpected, int aCount);
  void AddExpected(int aExpected, int aActual);

  void Mark() {
    if (STP >= MaxMarks) throw EParseStackOverflow();
    Stack[STP].TokenPtr = TokenPtr;
    Stack[STP].CodePtr = CodePtr;
    ++STP;
  }
  void PushN(int aCode) {
    Mark();
    AddCode(aCode);
  }
  void Push0() { PushN(0); }
  void Push1() { PushN(1); }
  void Push2() { PushN(2); }
  void PopRestore() {
    --STP;
    TokenPtr = Stack[STP].TokenPtr;
    CodePtr = Stack[STP].CodePtr;
  }
  void PopRestoreN(int aCode) {
    PopRestore();
    AddCode(aCode);
  }
  void PopRestore0() { PopRestoreN(0); }
  void RestoreN(int aCode) {
    TokenPtr = Stack[STP - 1].TokenPtr;
    CodePtr = Stack[STP - 1].CodePtr;
    AddCode(aCode);
  }
  void PopIf(bool aKeep) {
    if (aKeep)
      --STP;
    else
      PopRestore();
  }
  // Drops the top mark after a success.
  void Drop() { --STP; }

  bool AddCode(std::int32_t aItem) {
    if (static_cast<std::size_t>(CodePtr) >= FCodes.size()) GrowCodes();
    FCodes[static_cast<std::size_t>(CodePtr++)] = static_cast<TCode>(aItem);
    return true;
  }
  [[gnu::noinline]] void GrowCodes();

  // Starts a recognition: resets positions, codes, the expected tokens and the remembered rules
  // (aMemoRules of them).
  void BeginParse(int aMemoRules);
  // Ends a recognition with its result; a failure or an exception leaves no codes behind.
  bool EndParse(bool aMatched);
  void AbortParse(bool aOverflow);

  // Remembered outcomes: 0 unknown, -1 failed, else entry + 1. The table is laid out by the first
  // outcome stored past the few kept aside (FMemoFew): most texts reach a remembered rule seldom.
  std::int32_t MemoState(int aMemo) const {
    if (!FRemembering) return 0;
    if (FMemo.empty()) return FMemoFew.empty() ? 0 : MemoFewState(aMemo);
    return FMemo[static_cast<std::size_t>(aMemo) * FMemoStride + static_cast<std::size_t>(TokenPtr)];
  }
  // Replays a remembered outcome at TokenPtr: its codes and the token position after it.
  bool MemoReplay(std::int32_t aState);
  // Remembers the outcome of a rule that started at aStartToken with aStartCode.
  void MemoStore(int aMemo, std::int32_t aStartToken, std::int32_t aStartCode, bool aMatched);

  // Rules recognised by shape (@shapes): a rule that matched at one place and is tried at another
  // whose tokens have the same numbers from the start up to the furthest token read so far, at
  // the same depth of marks, takes the same decisions and reaches the same token, since the
  // recogniser reads nothing but the numbers of the tokens (a script's statements of one form:
  // INSERT ... VALUES of other values). Only the quiet pass uses them: a failing text is
  // recognised again loudly with every test made, for its expected tokens.
  bool ShapeReplay(std::int32_t aStartToken);
  void ShapeStore(std::int32_t aStartToken, std::int32_t aStartCode);

  // -- building (and walking) --
  void BeginReplay() {
    TokenPtr = 0;
    CodePtr = 0;
  }
  std::int32_t NextCode() {
    if (CodePtr >= FCodeEnd) RaiseCodeMismatch();
    return FCodes[static_cast<std::size_t>(CodePtr++)];
  }
  [[noreturn]] void RaiseCodeMismatch() const;
  int CurToken() const { return TokenPtr - 1; }
  const TTokenRecord* CurTokenPtr() const { return FTokens->TokenPtr(TokenPtr - 1); }
  std::int32_t CurTokenAsInt() const { return FTokens->TokenAsInt(TokenPtr - 1); }
  std::int64_t CurTokenAsInt64() const { return FTokens->TokenAsInt64(TokenPtr - 1); }
  std::u16string SourceExtract(int aFirstToken, int aLastToken) const {
    return FTokens->TokenStr(aFirstToken, aLastToken);
  }

  std::int32_t TokenPtr = 0;
  std::int32_t CodePtr = 0;
  int STP = 0;
  TTokenList* FTokens;
  int FTokenCount = 0;
  int FFailedTokenIndex = -1;
  // A code is the number of the alternative taken at a decision, below 256 (the generator refuses
  // a choice of more alternatives): a byte each keeps a long script's codes a quarter of
  // the memory that four bytes would take, all of it new to the process.
  using TCode = std::uint8_t;
  std::vector<TCode, TUninitAllocator<TCode>> FCodes;
  std::int32_t FCodeEnd = 0;  // codes left by the last successful Parse
  std::u16string FSource;
  std::int32_t ExpectedTokenList[MaxExpected];  // the first FExpectedTokenCount are used
  int ActualToken = 0;
  int ActualTokenIndex = -1;
  int FExpectedTokenCount = 0;
  bool FMatched = false;
  bool FStackOverflowed = false;
  int FOverflowTokenIndex = -1;
  TMark Stack[MaxMarks];  // the first STP are used
  // Whether failed tests leave out the expected tokens: a recognition that matches never needs
  // them, so a parser may try quietly first and recognise again, recording, only when that fails.
  bool FQuiet = false;
  const std::uint16_t* FTypes = nullptr;  // the token numbers of the list, read at every test

private:
  struct TMemoEntry {
    std::int32_t EndToken;
    std::int32_t CodeStart;
    std::int32_t CodeCount;
  };
  bool FRemembering = true;
  std::vector<std::int32_t> FMemo;  // per remembered rule, per token position; empty until needed
  std::size_t FMemoStride = 0;
  std::size_t FMemoRules = 0;
  std::vector<TMemoEntry> FMemoEntries;
  std::vector<TCode> FMemoCodes;
  // The first few outcomes, kept before the table is laid out: a text that reaches remembered
  // rules only a few times (a long script of INSERTs tries a query once, at its end) does not lay
  // out, clear and free a table as long as the text for them.
  struct TMemoFew {
    std::int32_t Memo;
    std::int32_t Token;
    std::int32_t State;
  };
  static constexpr std::size_t MemoFewMax = 16;
  std::vector<TMemoFew> FMemoFew;
  std::int32_t MemoFewState(int aMemo) const;
  // The furthest token read by a test in this recognition (it only grows: a rule's decisions
  // depend on no token past it).
  std::int32_t FReach = -1;
  // The shapes kept: the numbers of the tokens from a rule's start to the furthest token read
  // when it matched, the mark depth it was tried at, the codes it wrote and the token it reached.
  struct TShape {
    std::int32_t Depth = -1;
    std::int32_t EndOffset = 0;
    std::vector<std::uint16_t> Types;
    std::vector<TCode> Codes;
  };
  static constexpr std::size_t ShapesKept = 4;
  TShape FShapes[ShapesKept];
  std::size_t FShapeNext = 0;
  int FShapeReplays = 0;
};

}  // namespace korvi
