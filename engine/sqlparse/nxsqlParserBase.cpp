#include "engine/sqlparse/nxsqlParserBase.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "rtl/Format.h"

namespace korvi {

// ---- Page memory --------------------------------------------------------------------------------

namespace {

// Most statements need one page; freed pages are kept per thread so that preparing one statement
// after another does not go to the allocator for 64 KiB aligned blocks each time. A long script
// takes pages by the hundred (a 100 000-row script about 160), which the allocator takes from the
// top of its heap and hands back to the system when they are freed, so that the next such script
// meets them as new memory again; up to 8 MiB of them stay, as much as the node cache keeps of
// each of its kinds.
// Set when the thread's cache is gone: other thread-local holders of token lists (the compiler's
// recognised texts) may be destroyed after it at the thread's end and free their pages then;
// those pages go straight back to the allocator instead of into a cache that no longer exists.
thread_local bool tlPageCacheGone = false;

struct TPageCache {
  static constexpr int Keep = 128;
  void* Pages[Keep] = {};
  int Count = 0;
  ~TPageCache() {
    for (int i = 0; i < Count; ++i) std::free(Pages[i]);
    Count = 0;
    tlPageCacheGone = true;
  }
};

thread_local TPageCache tlPageCache;

void* AllocPage() {
  if (!tlPageCacheGone) {
    TPageCache& c = tlPageCache;
    if (c.Count > 0) return c.Pages[--c.Count];
  }
  void* p = std::aligned_alloc(nxTokenPageSize, nxTokenPageSize);
  if (!p) throw std::bad_alloc();
  return p;
}

void FreePage(void* aPage) {
  if (!tlPageCacheGone) {
    TPageCache& c = tlPageCache;
    if (c.Count < TPageCache::Keep) {
      c.Pages[c.Count++] = aPage;
      return;
    }
  }
  std::free(aPage);
}

const char16_t* TextOf(const TTokenRecord* aRecord) { return TokenPage(aRecord)->Owner->Buffer(); }

}  // namespace

// ---- Record routines ----------------------------------------------------------------------------

std::u16string_view TokenRecordView(const TTokenRecord* aRecord) {
  if (!aRecord) return {};
  return std::u16string_view(TextOf(aRecord) + aRecord->BufferStart, aRecord->Len2);
}

std::u16string TokenRecordText(const TTokenRecord* aRecord) { return std::u16string(TokenRecordView(aRecord)); }

std::u16string TokenRecordUnquotedText(const TTokenRecord* aRecord) {
  std::u16string_view v = TokenRecordView(aRecord);
  if (v.size() >= 2 && ((v.front() == u'\'' && v.back() == u'\'') || (v.front() == u'"' && v.back() == u'"')))
    return std::u16string(v.substr(1, v.size() - 2));
  return std::u16string(v);
}

std::string TokenRecordPosText(const TTokenRecord* aRecord) {
  if (!aRecord) return {};
  // Every literal and column of a statement keeps its place in this form, so it is written
  // directly rather than through the general formatter.
  char buf[64];
  char* p = buf;
  auto put = [&p](std::string_view aText) {
    std::memcpy(p, aText.data(), aText.size());
    p += aText.size();
  };
  put(" at line ");
  p = std::to_chars(p, buf + sizeof buf, TokenRecordStartLine(aRecord)).ptr;
  put(", pos ");
  p = std::to_chars(p, buf + sizeof buf, TokenRecordStartPos(aRecord)).ptr;
  return std::string(buf, p);
}

std::int32_t TokenRecordIntValue(const TTokenRecord* aRecord) {
  std::uint32_t v = 0;  // wraps silently, as the stored form of the value does
  for (char16_t c : TokenRecordView(aRecord)) v = v * 10u + static_cast<std::uint32_t>(c - u'0');
  return static_cast<std::int32_t>(v);
}

bool TokenRecordSameText(const TTokenRecord* A, const TTokenRecord* B) {
  if (!A || !B) return false;
  if (A == B) return true;
  if (TextOf(A) + A->BufferStart == TextOf(B) + B->BufferStart && A->Len2 == B->Len2) return true;
  if (A->Len2 != B->Len2) return false;
  return TokenRecordView(A) == TokenRecordView(B);
}

int TokenRecordStartLine(const TTokenRecord* aRecord) {
  const TTokenPage* page = TokenPage(aRecord);
  int feeds = 0;
  std::size_t lineStart = 0;
  page->Owner->LineFeedsBefore(page, aRecord->BufferStart, feeds, lineStart);
  return page->StartLineFirst + feeds;
}

int TokenRecordStartPos(const TTokenRecord* aRecord) {
  const TTokenPage* page = TokenPage(aRecord);
  const TTokenRecord& first = page->Tokens[0];
  if (aRecord == &first) return page->StartPosFirst;
  // The character after the last line feed before the record is column 1. Without one, the
  // distance from the page's first token counts from its column.
  int feeds = 0;
  std::size_t lineStart = 0;
  page->Owner->LineFeedsBefore(page, aRecord->BufferStart, feeds, lineStart);
  if (lineStart != std::u16string::npos) return static_cast<int>(aRecord->BufferStart - lineStart) + 1;
  return page->StartPosFirst + static_cast<int>(aRecord->BufferStart - first.BufferStart);
}

void TokenRecordStartPlace(const TTokenRecord* aRecord, int& aLine, int& aPos) {
  const TTokenPage* page = TokenPage(aRecord);
  const TTokenRecord& first = page->Tokens[0];
  int feeds = 0;
  std::size_t lineStart = 0;
  page->Owner->LineFeedsBefore(page, aRecord->BufferStart, feeds, lineStart);
  aLine = page->StartLineFirst + feeds;
  if (aRecord == &first)
    aPos = page->StartPosFirst;
  else if (lineStart != std::u16string::npos)
    aPos = static_cast<int>(aRecord->BufferStart - lineStart) + 1;
  else
    aPos = page->StartPosFirst + static_cast<int>(aRecord->BufferStart - first.BufferStart);
}

int TokenRecordEndLine(const TTokenRecord* aRecord) {
  const TTokenPage* page = TokenPage(aRecord);
  int feeds = 0;
  std::size_t lineStart = 0;
  page->Owner->LineFeedsBefore(page, static_cast<std::size_t>(aRecord->BufferStart) + aRecord->Len2, feeds, lineStart);
  return page->StartLineFirst + feeds;
}

// The column of the place right after the token: the column of the character that follows it.
int TokenRecordEndPos(const TTokenRecord* aRecord) {
  int pos = TokenRecordStartPos(aRecord);
  for (char16_t c : TokenRecordView(aRecord)) pos = c == u'\n' ? 1 : pos + 1;
  return pos;
}

// ---- Token list ---------------------------------------------------------------------------------

TTokenList::TTokenList(const char16_t* aBuffer, std::size_t aSize) : FBuffer(aBuffer), FSize(aSize) {
  // A token takes at least one character mostly (a text of words and blanks about one in three):
  // room for one in two spares copying the list while it grows; pages never written are not used.
  FTypes.reserve(aSize / 2 + 2);
}

void TTokenList::LineFeedsBefore(const TTokenPage* aPage, std::size_t aAt, int& aLineFeeds,
                                 std::size_t& aLineStart) const {
  const std::size_t from = aPage->Tokens[0].BufferStart;
  if (FFeedsPage != aPage || FFeedsAt > aAt) {
    FFeedsPage = aPage;
    FFeedsAt = from;
    FFeedsCount = 0;
    FFeedsLineStart = std::u16string::npos;
  }
  int count = FFeedsCount;
  std::size_t lineStart = FFeedsLineStart;
  for (std::size_t i = FFeedsAt; i < aAt; ++i)
    if (FBuffer[i] == u'\n') {
      ++count;
      lineStart = i + 1;
    }
  FFeedsCount = count;
  FFeedsLineStart = lineStart;
  FFeedsAt = std::max(FFeedsAt, aAt);
  aLineFeeds = FFeedsCount;
  aLineStart = FFeedsLineStart;
}

TTokenList::~TTokenList() {
  for (TTokenPage* p : FPages) FreePage(p);
}

void TTokenList::RaiseInvalidIndex() { throw Exception("Invalid token index"); }

void TTokenList::NewPage(int aStartLine, int aStartPos) {
  FPages.reserve(FPages.size() + 1);
  auto* page = static_cast<TTokenPage*>(AllocPage());
  page->Owner = this;
  page->StartLineFirst = aStartLine;
  page->StartPosFirst = aStartPos;
  FPages.push_back(page);
  FLastPage = page;
  FInPage = 0;
}

const char16_t* TTokenList::TokenBufferStart(int aIndex) const { return FBuffer + LocateToken(aIndex)->BufferStart; }

const char16_t* TTokenList::TokenBufferEnd(int aIndex) const {
  const TTokenRecord* r = LocateToken(aIndex);
  return FBuffer + r->BufferStart + r->Len2;
}

std::u16string TTokenList::TokenStr(int aIndex) const { return TokenRecordText(LocateToken(aIndex)); }

std::u16string TTokenList::TokenStr(int T1, int T2) const {
  const TTokenRecord* a = LocateToken(T1);
  const TTokenRecord* b = LocateToken(T2);
  const std::size_t from = a->BufferStart;
  const std::size_t to = static_cast<std::size_t>(b->BufferStart) + b->Len2;
  if (to <= from) return {};
  return std::u16string(FBuffer + from, to - from);
}

std::int64_t TTokenList::TokenAsInt64(int aIndex) const {
  const TTokenRecord* r = LocateToken(aIndex);
  if (r->Len2 <= 9) return TokenRecordIntValue(r);
  std::uint64_t v = 0;
  for (char16_t c : TokenRecordView(r)) v = v * 10u + static_cast<std::uint64_t>(c - u'0');
  return static_cast<std::int64_t>(v);
}

int TTokenList::FindTokenIndex(int aLine, int aPos, int aHigh, int aLow) const {
  while (true) {
    if (aHigh < aLow) return -1;
    const int mid = aHigh == aLow ? aLow : aLow + (aHigh - aLow) / 2;
    const TTokenRecord* r = LocateToken(mid);
    const int sl = TokenRecordStartLine(r), sp = TokenRecordStartPos(r);
    const int el = TokenRecordEndLine(r), ep = TokenRecordEndPos(r);
    const bool before = aLine < sl || (aLine == sl && aPos < sp);
    const bool after = el < aLine || (el == aLine && aPos >= ep);
    if (!before && !after) return mid;
    if (aHigh == aLow) return -1;
    if (before)
      aHigh = mid - 1;
    else
      aLow = mid + 1;
  }
}

int TTokenList::TokenIndexFromLineAndPos(int aLine, int aPos) const {
  return FCount == 0 ? -1 : FindTokenIndex(aLine, aPos, FCount - 1, 0);
}

// ---- Ternary tree -------------------------------------------------------------------------------

void TTernaryTree::InsertStr(const char16_t* aWord, std::int32_t aValue) {
  if (FNodes.empty()) {
    FNodes.emplace_back();
    FNodes[0].SplitChar = aWord[0];
  }
  std::size_t idx = 0;
  std::size_t i = 0;
  while (true) {
    const char16_t c = aWord[i];
    std::int32_t* next;
    if (c < FNodes[idx].SplitChar) {
      next = &FNodes[idx].LoKid;
    } else if (c > FNodes[idx].SplitChar) {
      next = &FNodes[idx].HiKid;
    } else {
      if (c == 0) {
        FNodes[idx].Val = aValue;
        return;
      }
      ++i;
      next = &FNodes[idx].EqKid;
    }
    if (*next < 0) {
      const auto created = static_cast<std::int32_t>(FNodes.size());
      *next = created;  // before the vector may move, which leaves next dangling
      FNodes.emplace_back();
      FNodes.back().SplitChar = aWord[i];
      idx = static_cast<std::size_t>(created);
    } else {
      idx = static_cast<std::size_t>(*next);
    }
  }
}

std::int32_t TTernaryTree::SearchUC(const char16_t* aWord, std::size_t aLen) const {
  std::int32_t idx = FNodes.empty() ? -1 : 0;
  std::size_t i = 0;
  while (idx >= 0) {
    char16_t c = i < aLen ? aWord[i] : 0;
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    const TTernaryNode& n = FNodes[static_cast<std::size_t>(idx)];
    if (c < n.SplitChar) {
      idx = n.LoKid;
    } else if (c > n.SplitChar) {
      idx = n.HiKid;
    } else {
      if (c == 0) return n.Val;
      idx = n.EqKid;
      ++i;
    }
  }
  return 0;
}

std::int32_t TTernaryTree::SearchUC(const char16_t* aWord) const {
  std::size_t n = 0;
  while (aWord[n]) ++n;
  return SearchUC(aWord, n);
}

// ---- Scanner base -------------------------------------------------------------------------------

void TBaseTokenizer::PushMark() {
  if (STP >= MaxMarks) throw Exception("Scanner mark stack overflow");
  PtrStack[STP] = CurPtr;
  LineStack[STP] = CurLine;
  PosStack[STP] = CurPos;
  ++STP;
}

void TBaseTokenizer::PopMark(bool aKeep) {
  --STP;
  if (!aKeep) {
    CurPtr = PtrStack[STP];
    CurLine = LineStack[STP];
    CurPos = PosStack[STP];
  }
}

// ---- Parser base --------------------------------------------------------------------------------

TBaseParser::TBaseParser(TTokenList* aTokens) : FTokens(aTokens) {}

TBaseParser::~TBaseParser() = default;

bool TBaseParser::ExpectFailed(int aToken) {
  ActualTokenIndex = TokenPtr;
  AddExpected(aToken, CurType());
  return false;
}

// The code list is a buffer as long as the furthest code written; it grows by doubling and keeps its
// size for the next Parse.
void TBaseParser::GrowCodes() { FCodes.resize(std::max<std::size_t>(64, FCodes.size() * 2)); }

bool TBaseParser::ExpectSet(const TTokenSet& aSet, const std::int16_t* aExpected, int aCount) {
  const int t = CurType();
  if (aSet.Has(t)) {
    ++TokenPtr;
    return true;
  }
  if (aCount > 0 && !FQuiet) {
    ActualTokenIndex = TokenPtr;
    for (int i = 0; i < aCount; ++i) AddExpected(aExpected[i], t);
  }
  return false;
}

void TBaseParser::AddExpected(int aExpected, int aActual) {
  if (TokenPtr > FFailedTokenIndex) {
    FFailedTokenIndex = TokenPtr;
    ExpectedTokenList[0] = aExpected;
    FExpectedTokenCount = 1;
    ActualToken = aActual;
  } else if (TokenPtr == FFailedTokenIndex && FExpectedTokenCount < MaxExpected) {
    ExpectedTokenList[FExpectedTokenCount++] = aExpected;
    ActualToken = aActual;
  }
}

int TBaseParser::GetExpectedToken(int aIndex) const {
  if (aIndex < 0 || aIndex >= FExpectedTokenCount) throw Exception("Invalid failed token index");
  return ExpectedTokenList[aIndex];
}

namespace {

// Token names are ASCII; the expected list is sorted without regard to case, the same on every
// machine (it does not follow the process locale).
int CompareNoCase(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

std::string TBaseParser::ExpectedTokensString(std::string& aFoundToken, int& aFoundTokenIndex) const {
  std::vector<std::string> names;
  for (int i = 0; i < FExpectedTokenCount; ++i) {
    std::string t = TokenName(ExpectedTokenList[i]);
    if (t.size() == 1) t = t == "'" ? "\"'\"" : "'" + t + "'";
    auto at = std::lower_bound(names.begin(), names.end(), t,
                               [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
    if (at == names.end() || CompareNoCase(*at, t) != 0) names.insert(at, std::move(t));
  }
  std::string result;
  if (!names.empty()) {
    const std::size_t n = names.size();
    result = names[n - 1];
    if (n > 1) result = names[n - 2] + " or " + result;
    for (std::size_t i = n - 2; n > 2 && i-- > 0;) result = names[i] + ", " + result;
  }
  aFoundToken = TokenName(ActualToken);
  aFoundTokenIndex = ActualTokenIndex;
  return result;
}

std::string TBaseParser::ExpectedTokensString() const {
  std::string found;
  int index;
  return ExpectedTokensString(found, index);
}

void TBaseParser::DumpCodes() const {
  for (std::int32_t i = 0; i < FCodeEnd; ++i) {
    std::printf("%d ", static_cast<int>(FCodes[static_cast<std::size_t>(i)]));
  }
  std::printf("\n");
}

void TBaseParser::BeginParse(int aMemoRules) {
  TokenPtr = 0;
  CodePtr = 0;
  STP = 0;
  FTokenCount = FTokens ? FTokens->TokenCount() : 0;
  FFailedTokenIndex = -1;
  FExpectedTokenCount = 0;
  ActualToken = 0;
  ActualTokenIndex = -1;
  FMatched = false;
  FStackOverflowed = false;
  FOverflowTokenIndex = -1;
  FCodeEnd = 0;
  FTypes = FTokens ? FTokens->Types() : nullptr;
  // Room for the codes of the whole text at once: a few per token (a script of INSERTs writes
  // about three), so that a long script does not copy its list again and again while it grows.
  const std::size_t room = 4 * static_cast<std::size_t>(FTokenCount) + 64;
  if (FCodes.size() < room) FCodes.resize(room);
  FMemoStride = static_cast<std::size_t>(FTokenCount) + 1;
  FMemoRules = static_cast<std::size_t>(aMemoRules);
  FMemo.clear();
  FMemoEntries.clear();
  FMemoCodes.clear();
  FMemoFew.clear();
  FReach = -1;
  for (TShape& sh : FShapes) sh.Depth = -1;
  FShapeNext = 0;
  FShapeReplays = 0;
}

void TBaseParser::AdoptCodes(const std::vector<std::uint8_t>& aCodes) {
  static_assert(sizeof(TCode) == sizeof(std::uint8_t), "codes are kept as bytes");
  TokenPtr = 0;
  CodePtr = 0;
  STP = 0;
  FTokenCount = FTokens ? FTokens->TokenCount() : 0;
  FTypes = FTokens ? FTokens->Types() : nullptr;
  FFailedTokenIndex = -1;
  FExpectedTokenCount = 0;
  FStackOverflowed = false;
  FOverflowTokenIndex = -1;
  FCodes.assign(aCodes.begin(), aCodes.end());
  FCodeEnd = static_cast<std::int32_t>(aCodes.size());
  FMatched = true;
}

bool TBaseParser::EndParse(bool aMatched) {
  FMatched = aMatched;
  FCodeEnd = aMatched ? CodePtr : 0;
  return aMatched;
}

void TBaseParser::AbortParse(bool aOverflow) {
  FCodes.clear();
  FCodes.shrink_to_fit();
  FCodeEnd = 0;
  STP = 0;
  FMatched = false;
  FStackOverflowed = aOverflow;
  FOverflowTokenIndex = aOverflow ? TokenPtr : -1;
}

bool TBaseParser::MemoReplay(std::int32_t aState) {
  if (aState < 0) return false;
  const TMemoEntry& e = FMemoEntries[static_cast<std::size_t>(aState - 1)];
  const std::size_t at = static_cast<std::size_t>(CodePtr);
  const std::size_t n = static_cast<std::size_t>(e.CodeCount);
  while (FCodes.size() < at + n) GrowCodes();
  std::copy_n(FMemoCodes.begin() + e.CodeStart, n, FCodes.begin() + static_cast<std::ptrdiff_t>(at));
  CodePtr += e.CodeCount;
  TokenPtr = e.EndToken;
  return true;
}

std::int32_t TBaseParser::MemoFewState(int aMemo) const {
  for (const TMemoFew& f : FMemoFew)
    if (f.Memo == aMemo && f.Token == TokenPtr) return f.State;
  return 0;
}

void TBaseParser::MemoStore(int aMemo, std::int32_t aStartToken, std::int32_t aStartCode, bool aMatched) {
  if (!FRemembering) return;
  std::int32_t state = -1;
  if (aMatched) {
    TMemoEntry e;
    e.EndToken = TokenPtr;
    e.CodeStart = static_cast<std::int32_t>(FMemoCodes.size());
    e.CodeCount = CodePtr - aStartCode;
    FMemoCodes.insert(FMemoCodes.end(), FCodes.begin() + aStartCode, FCodes.begin() + CodePtr);
    FMemoEntries.push_back(e);
    state = static_cast<std::int32_t>(FMemoEntries.size());
  }
  if (FMemo.empty()) {
    for (TMemoFew& f : FMemoFew)
      if (f.Memo == aMemo && f.Token == aStartToken) {
        f.State = state;
        return;
      }
    if (FMemoFew.size() < MemoFewMax) {
      FMemoFew.push_back(TMemoFew{aMemo, aStartToken, state});
      return;
    }
    FMemo.assign(FMemoRules * FMemoStride, 0);
    for (const TMemoFew& f : FMemoFew)
      FMemo[static_cast<std::size_t>(f.Memo) * FMemoStride + static_cast<std::size_t>(f.Token)] = f.State;
    FMemoFew.clear();
  }
  FMemo[static_cast<std::size_t>(aMemo) * FMemoStride + static_cast<std::size_t>(aStartToken)] = state;
}

bool TBaseParser::ShapeReplay(std::int32_t aStartToken) {
  if (!FQuiet || !FRemembering) return false;
  for (const TShape& sh : FShapes) {
    const std::size_t n = sh.Types.size();
    if (sh.Depth != STP || static_cast<std::size_t>(aStartToken) + n > static_cast<std::size_t>(FTokenCount) ||
        std::memcmp(sh.Types.data(), FTypes + aStartToken, n * sizeof(std::uint16_t)) != 0)
      continue;
    const std::size_t at = static_cast<std::size_t>(CodePtr);
    while (FCodes.size() < at + sh.Codes.size()) GrowCodes();
    std::copy(sh.Codes.begin(), sh.Codes.end(), FCodes.begin() + static_cast<std::ptrdiff_t>(at));
    CodePtr += static_cast<std::int32_t>(sh.Codes.size());
    TokenPtr = aStartToken + sh.EndOffset;
    // The tokens the first recognition read count as read here too.
    const std::int32_t reach = aStartToken + static_cast<std::int32_t>(n) - 1;
    if (reach > FReach) FReach = reach;
    ++FShapeReplays;
    return true;
  }
  return false;
}

void TBaseParser::ShapeStore(std::int32_t aStartToken, std::int32_t aStartCode) {
  if (!FQuiet || !FRemembering || FReach < aStartToken || FReach >= FTokenCount) return;
  const std::size_t n = static_cast<std::size_t>(FReach - aStartToken) + 1;
  // A rule that read far ahead (a long statement, or a test that looked past it) is seldom
  // repeated token for token: not worth a copy.
  if (n > 512) return;
  for (const TShape& sh : FShapes)
    if (sh.Depth == STP && sh.Types.size() == n &&
        std::memcmp(sh.Types.data(), FTypes + aStartToken, n * sizeof(std::uint16_t)) == 0)
      return;
  TShape& sh = FShapes[FShapeNext];
  FShapeNext = (FShapeNext + 1) % ShapesKept;
  sh.Depth = STP;
  sh.EndOffset = TokenPtr - aStartToken;
  sh.Types.assign(FTypes + aStartToken, FTypes + aStartToken + n);
  sh.Codes.assign(FCodes.begin() + aStartCode, FCodes.begin() + CodePtr);
}

void TBaseParser::RaiseCodeMismatch() const {
  throw Exception("The decision codes do not match the grammar");
}

}  // namespace korvi
