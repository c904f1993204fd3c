#include "engine/base/nxsdKeyFieldEngine.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>

#include "engine/base/nxllSync.h"
#include "engine/base/nxllWideString.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldConvert.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdFmtBcd.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

// ==== Collation ====================================================================================

namespace {
// Moves whenever a collator is made or ends, so that a remembered result of one (see
// TCollationMemo) is never taken for another that now stands at the same address.
std::atomic<std::uint64_t> gCollatorEpoch{1};
}  // namespace

TnxCollator::TnxCollator(std::uint32_t aLocale, std::uint32_t aFlags) {
  gCollatorEpoch.fetch_add(1, std::memory_order_acq_rel);
  std::string icu = nxLocaleToIcu(static_cast<std::int32_t>(nxConvertDefaultLocale(aLocale)));
  if (icu.empty()) icu = nxLocaleToIcu(static_cast<std::int32_t>(nxSystemDefaultLocale));
  UErrorCode e = U_ZERO_ERROR;
  UCollator* c = ucol_open(icu.c_str(), &e);
  if (U_FAILURE(e) || !c)
    throw EnxCompositeKeyFieldEngineException(DBIERR_OSUNKNOWN,
                                              Format("Operating system error in %s: %s", "CompareString", u_errorName(e)));
  bool ignoreCase = (aFlags & 0x1) != 0;
  bool ignoreNonSpace = (aFlags & 0x2) != 0;
  if (ignoreNonSpace) {
    ucol_setStrength(c, UCOL_PRIMARY);
    // Case still counts unless it is ignored as well.
    if (!ignoreCase) ucol_setAttribute(c, UCOL_CASE_LEVEL, UCOL_ON, &e);
  } else if (ignoreCase) {
    ucol_setStrength(c, UCOL_SECONDARY);
  } else {
    ucol_setStrength(c, UCOL_TERTIARY);
  }
  if (aFlags & 0x4) ucol_setAttribute(c, UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, &e);
  FCollator = c;
  // Digits have one primary weight each, rising from 0 to 9, in every locale's collation: two
  // texts of digits alone then compare as their bytes, unless numbers are collated by value. The
  // collator is asked for what that rests on, and a tailoring that breaks it keeps every compare.
  UErrorCode ne = U_ZERO_ERROR;
  bool digits = ucol_getAttribute(c, UCOL_NUMERIC_COLLATION, &ne) == UCOL_OFF && U_SUCCESS(ne);
  const char16_t probes[][3] = {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"};
  for (int d = 0; digits && d < 9; ++d) digits = Compare(probes[d], 1, probes[d + 1], 1) < 0;
  digits = digits && Compare(u"1", 1, u"10", 2) < 0 && Compare(u"10", 2, u"2", 1) < 0 && Compare(u"09", 2, u"1", 1) < 0;
  FDigitsInByteOrder = digits;
}

TnxCollator::~TnxCollator() {
  gCollatorEpoch.fetch_add(1, std::memory_order_acq_rel);
  if (FCollator) ucol_close(static_cast<UCollator*>(FCollator));
}

int TnxCollator::Compare(const char16_t* a, std::int32_t aLen, const char16_t* b, std::int32_t aLenB) const {
  UCollationResult r = ucol_strcoll(static_cast<const UCollator*>(FCollator), reinterpret_cast<const UChar*>(a), aLen,
                                    reinterpret_cast<const UChar*>(b), aLenB);
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

bool nxIsMultiByteCodePage(std::uint32_t aCodePage) {
  switch (aCodePage) {
    case 932: case 936: case 949: case 950: case 1361: case 20932: case 51932: case 51936: case 51949:
    case 54936: case 65001:
      return true;
    default:
      return false;
  }
}

namespace {

template <class T>
T GetKeyFieldEngine(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

template <class T>
void PutKeyFieldEngine(std::uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof(T));
}

template <class T>
int Cmp3(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

inline std::uint8_t FoldA(std::uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c; }
inline char16_t FoldW(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

std::int32_t ResolveN(std::int32_t n, std::int32_t la, std::int32_t lb) {
  if (n == nxPartialLenOfB) return lb;
  if (n == nxPartialLenOfA) return la;
  return n;
}

int CompareBytes(const std::uint8_t* a, std::int32_t la, const std::uint8_t* b, std::int32_t lb, bool fold) {
  std::int32_t n = std::min(la, lb);
  for (std::int32_t i = 0; i < n; ++i) {
    std::uint8_t x = fold ? FoldA(a[i]) : a[i], y = fold ? FoldA(b[i]) : b[i];
    if (x != y) return x < y ? -1 : 1;
  }
  return Cmp3(la, lb);
}

// UTF-16 units stored little-endian in a key.
int CompareUnits(const std::uint8_t* a, std::int32_t la, const std::uint8_t* b, std::int32_t lb, bool fold) {
  std::int32_t n = std::min(la, lb);
  for (std::int32_t i = 0; i < n; ++i) {
    char16_t x = GetKeyFieldEngine<char16_t>(a + 2 * i), y = GetKeyFieldEngine<char16_t>(b + 2 * i);
    if (fold) {
      x = FoldW(x);
      y = FoldW(y);
    }
    if (x != y) return x < y ? -1 : 1;
  }
  return Cmp3(la, lb);
}

std::u16string AnsiToWide(const std::uint8_t* p, std::int32_t n, std::uint32_t aCodePage) {
  WideString w;
  nxStringToWideString(AnsiString(reinterpret_cast<const char*>(p), static_cast<std::size_t>(std::max(0, n))),
                       aCodePage ? aCodePage : nxDefaultCodePage, w);
  return w;
}

std::u16string UnitsToWide(const std::uint8_t* p, std::int32_t n) {
  std::u16string w(static_cast<std::size_t>(std::max(0, n)), u'\0');
  for (std::int32_t i = 0; i < n; ++i) w[static_cast<std::size_t>(i)] = GetKeyFieldEngine<char16_t>(p + 2 * i);
  return w;
}

// Texts of the same bytes collate equal under every locale and flag: a key search compares a
// composite key's leading texts (a database's or table's name shared by every row) with equal ones
// at almost every step, and each such compare converted both to UTF-16 for the collator.
bool SameBytes(const std::uint8_t* a, std::int32_t la, const std::uint8_t* b, std::int32_t lb) {
  return la == lb && (la <= 0 || std::memcmp(a, b, static_cast<std::size_t>(la)) == 0);
}

int Collate(const TnxCompositeKeyFieldEngine& e, const std::u16string& a, const std::u16string& b) {
  return e.Collator()->Compare(a.data(), static_cast<std::int32_t>(a.size()), b.data(), static_cast<std::int32_t>(b.size()));
}

// Whether 8-bit text of at most 256 bytes is ASCII alone, and so (in a code page that keeps
// ASCII) its own UTF-16. The bytes are looked at eight at a time: a key search asks this twice at
// every compare, where a byte-by-byte look cost as much as a third of the collator's own work.
bool FitsAsciiWidening(const std::uint8_t* p, std::int32_t n) {
  return n >= 0 && n <= 256 && nxIsAsciiText(std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)));
}

// Widens text that FitsAsciiWidening into Out (room for 256), unit by unit.
void WidenAscii(const std::uint8_t* p, std::int32_t n, char16_t* aOut) {
  for (std::int32_t i = 0; i < n; ++i) aOut[i] = p[i];
}

// The results of the latest collations of short 8-bit texts on this thread. A key search meets
// the same pairs of texts again and again: the separators of a tree's upper nodes are compared
// with every key that passes them, and a column of few distinct texts (the names of a town's
// areas in every parcel's key) gives few pairs at all, each of which cost the collator some
// hundreds of instructions where finding it here costs a hash and two short compares. A result
// depends on the collator, the code page and the bytes alone, and is kept with all three; the
// collators' epoch tells when any collator was made or ended since, and every result kept before
// then is forgotten.
class TCollationMemo {
public:
  static constexpr std::int32_t MaxText = 32;
  // A text of at most MaxText bytes as words: loads of eight bytes that together cover it (the
  // last one may overlap the one before), fewer bytes for a text under eight. Two texts of the
  // same length are the same bytes exactly where their words are the same.
  struct TWords {
    std::uint64_t W[4] = {};
    void Take(const std::uint8_t* p, std::int32_t n) {
      if (n >= 8) {
        const std::int32_t words = (n + 7) / 8;
        for (std::int32_t k = 0; k < words; ++k) std::memcpy(&W[k], p + std::min(8 * k, n - 8), 8);
      } else if (n >= 4) {
        std::uint32_t x, y;
        std::memcpy(&x, p, 4);
        std::memcpy(&y, p + n - 4, 4);
        W[0] = static_cast<std::uint64_t>(x) | static_cast<std::uint64_t>(y) << 32;
      } else if (n > 0) {
        W[0] = static_cast<std::uint64_t>(p[0]) | static_cast<std::uint64_t>(p[n / 2]) << 8 |
               static_cast<std::uint64_t>(p[n - 1]) << 16;
      }
    }
    bool operator==(const TWords& o) const {
      return W[0] == o.W[0] && W[1] == o.W[1] && W[2] == o.W[2] && W[3] == o.W[3];
    }
    std::uint64_t Hash(std::uint64_t h) const {
      for (std::uint64_t w : W) {
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 31;
      }
      return h;
    }
  };

  // The slot for the pair (both texts of at most MaxText bytes).
  static TCollationMemo& Slot(const void* aCollator, std::uint32_t aCodePage, std::int32_t la, std::int32_t lb,
                              const TWords& a, const TWords& b) {
    thread_local std::unique_ptr<TCollationMemo[]> memo;
    if (!memo) memo = std::make_unique<TCollationMemo[]>(Slots);
    std::uint64_t h = (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(aCollator)) ^ aCodePage ^
                       static_cast<std::uint64_t>(la) << 40 ^ static_cast<std::uint64_t>(lb) << 48) *
                      0x9E3779B97F4A7C15ull;
    h = b.Hash(a.Hash(h));
    return memo[static_cast<std::size_t>(h >> (64 - SlotBits))];
  }
  // The kept result of the pair, if this slot holds it.
  bool Find(std::uint64_t aEpoch, const void* aCollator, std::uint32_t aCodePage, std::int32_t la, std::int32_t lb,
            const TWords& a, const TWords& b, int& aResult) const {
    if (Epoch != aEpoch || Collator != aCollator || CodePage != aCodePage || LenA != la || LenB != lb || !(A == a) ||
        !(B == b))
      return false;
    aResult = Result;
    return true;
  }
  void Keep(std::uint64_t aEpoch, const void* aCollator, std::uint32_t aCodePage, std::int32_t la, std::int32_t lb,
            const TWords& a, const TWords& b, int aResult) {
    Epoch = aEpoch;
    Collator = aCollator;
    CodePage = aCodePage;
    LenA = static_cast<std::uint8_t>(la);
    LenB = static_cast<std::uint8_t>(lb);
    Result = static_cast<std::int8_t>(aResult);
    A = a;
    B = b;
  }

private:
  static constexpr int SlotBits = 12;
  static constexpr std::size_t Slots = std::size_t(1) << SlotBits;

  std::uint64_t Epoch = 0;
  const void* Collator = nullptr;
  std::uint32_t CodePage = 0;
  std::uint8_t LenA = 0, LenB = 0;
  std::int8_t Result = 0;
  TWords A, B;
};

int CollateAnsiNow(const TnxCompositeKeyFieldEngine& e, std::uint32_t cp, const std::uint8_t* a, std::int32_t la,
                   const std::uint8_t* b, std::int32_t lb) {
  if (FitsAsciiWidening(a, la) && FitsAsciiWidening(b, lb) && nxCodePageKeepsAscii(cp)) {
    char16_t wa[256], wb[256];
    WidenAscii(a, la, wa);
    WidenAscii(b, lb, wb);
    return e.Collator()->Compare(wa, la, wb, lb);
  }
  return Collate(e, AnsiToWide(a, la, e.CompareCodepage()), AnsiToWide(b, lb, e.CompareCodepage()));
}

// Whether the 8-bit text is ASCII digits alone.
bool AsciiDigits(const std::uint8_t* p, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i)
    if (static_cast<unsigned>(p[i] - '0') > 9u) return false;
  return true;
}

// Collates two 8-bit texts of the compare code page. The ids and codes that most keys hold are
// ASCII: they go to the collator as they stand, where each compare made two wide strings through
// the code page's decoder before. The collator sees the same UTF-16 either way. Ids of digits
// alone (the register's, a subject's birth number) compare as their bytes where the collator
// orders them so: they are mostly distinct, so their results were seldom remembered, and each
// went to the collator.
int CollateAnsi(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* a, std::int32_t la, const std::uint8_t* b,
                std::int32_t lb) {
  const std::uint32_t cp = e.CompareCodepage() ? e.CompareCodepage() : nxDefaultCodePage;
  if (la >= 0 && lb >= 0 && e.Collator()->DigitsInByteOrder() && nxCodePageKeepsAscii(cp) && AsciiDigits(a, la) &&
      AsciiDigits(b, lb)) {
    const int c = std::memcmp(a, b, static_cast<std::size_t>(std::min(la, lb)));
    return c != 0 ? (c < 0 ? -1 : 1) : (la < lb ? -1 : (la > lb ? 1 : 0));
  }
  if (la < 0 || lb < 0 || la > TCollationMemo::MaxText || lb > TCollationMemo::MaxText)
    return CollateAnsiNow(e, cp, a, la, b, lb);
  const void* collator = e.Collator();
  TCollationMemo::TWords wa, wb;
  wa.Take(a, la);
  wb.Take(b, lb);
  TCollationMemo& slot = TCollationMemo::Slot(collator, cp, la, lb, wa, wb);
  const std::uint64_t epoch = gCollatorEpoch.load(std::memory_order_acquire);
  int r = 0;
  if (slot.Find(epoch, collator, cp, la, lb, wa, wb, r)) return r;
  r = CollateAnsiNow(e, cp, a, la, b, lb);
  slot.Keep(epoch, collator, cp, la, lb, wa, wb, r);
  return r;
}

std::int32_t ShortLen(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* p) {
  return std::min<std::int32_t>(p[0], std::max(0, e.KeyLength() - 1));
}

std::int32_t NullLen(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* p) {
  std::int32_t max = std::max(0, e.KeyLength() - 1), n = 0;
  while (n < max && p[n]) ++n;
  return n;
}

std::int32_t WideLen(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* p) {
  std::int32_t max = std::max(0, e.KeyLength() / 2 - 1), n = 0;
  while (n < max && GetKeyFieldEngine<char16_t>(p + 2 * n)) ++n;
  return n;
}

// ---- Numbers ----------------------------------------------------------------------------------

int CmpBool(const TnxCompositeKeyFieldEngine&, const std::uint8_t* a, const std::uint8_t* b) {
  return Cmp3(a[0] != 0, b[0] != 0);
}
template <class T>
int CmpNum(const TnxCompositeKeyFieldEngine&, const std::uint8_t* a, const std::uint8_t* b) {
  return Cmp3(GetKeyFieldEngine<T>(a), GetKeyFieldEngine<T>(b));
}

// The x87 80-bit form: 64-bit mantissa, then sign and 15-bit exponent. Compared exactly.
int CmpExtended(const TnxCompositeKeyFieldEngine&, const std::uint8_t* a, const std::uint8_t* b) {
  std::uint64_t ma = GetKeyFieldEngine<std::uint64_t>(a), mb = GetKeyFieldEngine<std::uint64_t>(b);
  std::uint16_t ea = GetKeyFieldEngine<std::uint16_t>(a + 8), eb = GetKeyFieldEngine<std::uint16_t>(b + 8);
  bool za = (ea & 0x7FFF) == 0 && ma == 0, zb = (eb & 0x7FFF) == 0 && mb == 0;
  if (za && zb) return 0;
  bool na = !za && (ea & 0x8000), nb = !zb && (eb & 0x8000);
  if (na != nb) return na ? -1 : 1;
  int mag = za ? -1 : zb ? 1 : (Cmp3(ea & 0x7FFF, eb & 0x7FFF) != 0 ? Cmp3(ea & 0x7FFF, eb & 0x7FFF) : Cmp3(ma, mb));
  return na ? -mag : mag;
}

int CmpFmtBcd(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* a, const std::uint8_t* b) {
  return nxBcdCompare(nxReadFmtBcdBuffer(a, e.KeyLength()), nxReadFmtBcdBuffer(b, e.KeyLength()));
}

// ---- Characters and bytes -----------------------------------------------------------------------

int CmpCharBytes(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* a, const std::uint8_t* b) {
  return CompareBytes(a, 1, b, 1, e.IgnoreCase());
}
int CmpCharLocale(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* a, const std::uint8_t* b) {
  return Collate(e, AnsiToWide(a, 1, e.CompareCodepage()), AnsiToWide(b, 1, e.CompareCodepage()));
}
int CmpWideCharBytes(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* a, const std::uint8_t* b) {
  return CompareUnits(a, 1, b, 1, e.IgnoreCase());
}
int CmpWideCharLocale(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* a, const std::uint8_t* b) {
  return Collate(e, UnitsToWide(a, 1), UnitsToWide(b, 1));
}
int CmpByteArray(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* a, const std::uint8_t* b) {
  return CompareBytes(a, e.KeyLength(), b, e.KeyLength(), false);
}
int PCmpByteArray(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* a, const std::uint8_t* b, std::int32_t n) {
  n = std::min(e.KeyLength(), ResolveN(n, e.KeyLength(), e.KeyLength()));
  n = std::max(0, n);
  return CompareBytes(a, n, b, n, false);
}
int CmpGuidText(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* a, const std::uint8_t* b) {
  auto text = [](const std::uint8_t* p) {
    TGUID g;
    g.D1 = GetKeyFieldEngine<std::uint32_t>(p);
    g.D2 = GetKeyFieldEngine<std::uint16_t>(p + 4);
    g.D3 = GetKeyFieldEngine<std::uint16_t>(p + 6);
    std::memcpy(g.D4.data(), p + 8, 8);
    std::u16string w = Utf8ToUtf16(nxGuidToStr(g));
    return w;
  };
  std::u16string x = text(a), y = text(b);
  return e.GuidCollator()->Compare(x.data(), static_cast<std::int32_t>(x.size()), y.data(),
                                   static_cast<std::int32_t>(y.size()));
}

// ---- Texts ----------------------------------------------------------------------------------------

int CmpShortBytes(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* a, const std::uint8_t* b) {
  return CompareBytes(a + 1, ShortLen(e, a), b + 1, ShortLen(e, b), e.IgnoreCase());
}
int PCmpShortBytes(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* a, const std::uint8_t* b, std::int32_t n) {
  std::int32_t la = ShortLen(e, a), lb = ShortLen(e, b);
  n = ResolveN(n, la, lb);
  return CompareBytes(a + 1, std::min(la, n), b + 1, std::min(lb, n), e.IgnoreCase());
}
int CmpShortLocale(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* a, const std::uint8_t* b) {
  const std::int32_t la = ShortLen(e, a), lb = ShortLen(e, b);
  if (SameBytes(a + 1, la, b + 1, lb)) return 0;
  return CollateAnsi(e, a + 1, la, b + 1, lb);
}
int PCmpAnsiLocale(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* a, std::int32_t la, const std::uint8_t* b,
                   std::int32_t lb, std::int32_t n) {
  // Cut alike, the same bytes stay the same text.
  if (SameBytes(a, la, b, lb)) return 0;
  n = ResolveN(n, la, lb);
  if (nxIsMultiByteCodePage(e.CompareCodepage())) {
    // Characters, not bytes, are cut in a multi-byte code page.
    std::u16string x = AnsiToWide(a, la, e.CompareCodepage()), y = AnsiToWide(b, lb, e.CompareCodepage());
    if (static_cast<std::int32_t>(x.size()) > n) x.resize(static_cast<std::size_t>(std::max(0, n)));
    if (static_cast<std::int32_t>(y.size()) > n) y.resize(static_cast<std::size_t>(std::max(0, n)));
    return Collate(e, x, y);
  }
  return CollateAnsi(e, a, std::min(la, n), b, std::min(lb, n));
}
int PCmpShortLocale(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* a, const std::uint8_t* b, std::int32_t n) {
  return PCmpAnsiLocale(e, a + 1, ShortLen(e, a), b + 1, ShortLen(e, b), n);
}
int CmpNullBytes(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* a, const std::uint8_t* b) {
  return CompareBytes(a, NullLen(e, a), b, NullLen(e, b), e.IgnoreCase());
}
int PCmpNullBytes(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* a, const std::uint8_t* b, std::int32_t n) {
  std::int32_t la = NullLen(e, a), lb = NullLen(e, b);
  n = ResolveN(n, la, lb);
  return CompareBytes(a, std::min(la, n), b, std::min(lb, n), e.IgnoreCase());
}
int CmpNullLocale(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* a, const std::uint8_t* b) {
  const std::int32_t la = NullLen(e, a), lb = NullLen(e, b);
  if (SameBytes(a, la, b, lb)) return 0;
  return CollateAnsi(e, a, la, b, lb);
}
int PCmpNullLocale(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* a, const std::uint8_t* b, std::int32_t n) {
  return PCmpAnsiLocale(e, a, NullLen(e, a), b, NullLen(e, b), n);
}
int CmpWideBytes(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* a, const std::uint8_t* b) {
  return CompareUnits(a, WideLen(e, a), b, WideLen(e, b), e.IgnoreCase());
}
int PCmpWideBytes(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* a, const std::uint8_t* b, std::int32_t n) {
  std::int32_t la = WideLen(e, a), lb = WideLen(e, b);
  n = ResolveN(n, la, lb);
  return CompareUnits(a, std::min(la, n), b, std::min(lb, n), e.IgnoreCase());
}
// Two texts of key units collated: on the stack when both fit there. A look-up in an index of
// names compares keys at every step of its way down, and two texts made on the heap for each
// compare were a tenth of a company search's time.
int CollateUnits(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* a, std::int32_t la, const std::uint8_t* b,
                 std::int32_t lb) {
  constexpr std::int32_t kRoom = 256;
  la = std::max(0, la);
  lb = std::max(0, lb);
  if (la > kRoom || lb > kRoom) return Collate(e, UnitsToWide(a, la), UnitsToWide(b, lb));
  char16_t wa[kRoom], wb[kRoom];
  for (std::int32_t i = 0; i < la; ++i) wa[i] = GetKeyFieldEngine<char16_t>(a + 2 * i);
  for (std::int32_t i = 0; i < lb; ++i) wb[i] = GetKeyFieldEngine<char16_t>(b + 2 * i);
  return e.Collator()->Compare(wa, la, wb, lb);
}

int CmpWideLocale(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* a, const std::uint8_t* b) {
  const std::int32_t la = WideLen(e, a), lb = WideLen(e, b);
  if (SameBytes(a, 2 * la, b, 2 * lb)) return 0;
  return CollateUnits(e, a, la, b, lb);
}
int PCmpWideLocale(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* a, const std::uint8_t* b, std::int32_t n) {
  std::int32_t la = WideLen(e, a), lb = WideLen(e, b);
  if (SameBytes(a, 2 * la, b, 2 * lb)) return 0;
  n = ResolveN(n, la, lb);
  return CollateUnits(e, a, std::min(la, n), b, std::min(lb, n));
}

// ---- Building key parts -------------------------------------------------------------------------

void BuildCopy(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* f, std::uint8_t* k) {
  std::memcpy(k, f, static_cast<std::size_t>(std::max(0, e.BuildKeyLength())));
}

void BuildShortCopy(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* f, std::uint8_t* k) {
  std::int32_t n = std::min<std::int32_t>({f[0], e.BuildKeyLength() - 1, e.FieldLength() - 1});
  n = std::max(0, n);
  k[0] = static_cast<std::uint8_t>(n);
  std::memcpy(k + 1, f + 1, static_cast<std::size_t>(n));
}

// The text cut to the key's characters and encoded into at most aRoom bytes of the target code
// page; characters that do not fit whole are left out.
AnsiString FitText(std::u16string w, std::int32_t aChars, std::uint32_t aCodePage, std::int32_t aRoom) {
  if (static_cast<std::int32_t>(w.size()) > aChars) w.resize(static_cast<std::size_t>(std::max(0, aChars)));
  AnsiString s;
  while (true) {
    nxWideStringToString(w, aCodePage ? aCodePage : nxDefaultCodePage, s);
    if (static_cast<std::int32_t>(s.size()) <= aRoom || w.empty()) break;
    w.pop_back();
    if (!w.empty() && w.back() >= 0xD800 && w.back() <= 0xDBFF) w.pop_back();
  }
  if (static_cast<std::int32_t>(s.size()) > aRoom) s.clear();
  return s;
}

std::uint32_t TargetCodePage(const TnxCompositeKeyFieldEngine& e) {
  bool same = e.StorageCodepage() == 0 || e.CompareCodepage() == 0 || e.StorageCodepage() == e.CompareCodepage();
  return same ? e.StorageCodepage() : e.CompareCodepage();
}

void BuildShortConvert(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* f, std::uint8_t* k) {
  std::int32_t n = std::max(0, std::min<std::int32_t>(f[0], e.FieldLength() - 1));
  AnsiString s = FitText(AnsiToWide(f + 1, n, e.StorageCodepage()), e.KeyChars(), TargetCodePage(e), e.KeyLength() - 1);
  k[0] = static_cast<std::uint8_t>(s.size());
  std::memcpy(k + 1, s.data(), s.size());
}

void BuildNullCopy(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* f, std::uint8_t* k) {
  std::int32_t n = std::max(0, e.BuildKeyLength());
  std::memcpy(k, f, static_cast<std::size_t>(n));
  if (n > 0) k[n - 1] = 0;
}

void BuildNullConvert(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* f, std::uint8_t* k) {
  std::int32_t n = 0;
  while (n < e.FieldLength() && f[n]) ++n;
  AnsiString s = FitText(AnsiToWide(f, n, e.StorageCodepage()), e.KeyChars(), TargetCodePage(e), e.KeyLength() - 1);
  std::memcpy(k, s.data(), s.size());
  k[s.size()] = 0;
}

void BuildWideCopy(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* f, std::uint8_t* k) {
  std::int32_t n = e.BuildKeyLength() & ~1;
  if (n < 2) return;
  std::memcpy(k, f, static_cast<std::size_t>(n));
  k[n - 2] = 0;
  k[n - 1] = 0;
}

// Digits only.
void BuildDigitsShort(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* f, std::uint8_t* k) {
  std::memset(k, 0, static_cast<std::size_t>(std::max(0, e.BuildKeyLength())));
  std::int32_t len = std::max(0, std::min<std::int32_t>(f[0], e.FieldLength() - 1)), count = 0;
  for (std::int32_t i = 0; i < len && count < e.BuildKeyLength() - 1; ++i)
    if (f[1 + i] >= '0' && f[1 + i] <= '9') k[1 + count++] = f[1 + i];
  k[0] = static_cast<std::uint8_t>(count);
}

void BuildDigitsNull(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* f, std::uint8_t* k) {
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < e.FieldLength() && f[i] && count < e.BuildKeyLength() - 1; ++i)
    if (f[i] >= '0' && f[i] <= '9') k[count++] = f[i];
  k[count] = 0;
}

void BuildDigitsWide(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* f, std::uint8_t* k) {
  std::int32_t count = 0, max = e.BuildKeyLength() / 2 - 1;
  for (std::int32_t i = 0; 2 * i + 1 < e.FieldLength() && count < max; ++i) {
    char16_t c = GetKeyFieldEngine<char16_t>(f + 2 * i);
    if (!c) break;
    if (c >= u'0' && c <= u'9') PutKeyFieldEngine<char16_t>(k + 2 * count++, c);
  }
  PutKeyFieldEngine<char16_t>(k + 2 * count, 0);
}

void BuildDate(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* f, std::uint8_t* k) {
  double v = GetKeyFieldEngine<double>(f);
  double ms = std::round(v);
  if (std::isfinite(ms) && std::fabs(ms) < 1e17) {
    double day = std::floor(ms / nxMSecsPerDay);
    if (day >= INT32_MIN && day <= INT32_MAX) {
      std::int32_t d = static_cast<const TnxDateOnlyCKFE&>(e).ProcessDay(static_cast<std::int32_t>(day));
      v = static_cast<double>(d) * nxMSecsPerDay;
    }
  }
  PutKeyFieldEngine<double>(k, v);
}

// ---- The registry ---------------------------------------------------------------------------------

struct TCKFEEntry {
  std::string Name;
  const TnxClass* Class;
  TnxCompositeKeyFieldEngine::Factory Make;
  TnxCompositeKeyFieldEngine::Supports SupportsType;
};

TnxPadlock& RegistryLock() {
  static TnxPadlock p(true);
  return p;
}
std::vector<TCKFEEntry>& RegistryList() {
  static std::vector<TCKFEEntry> l;
  return l;
}

const TCKFEEntry* FindEntry(const std::string& aName) {
  for (const TCKFEEntry& e : RegistryList())
    if (SameText(e.Name, aName)) return &e;
  return nullptr;
}

template <class T>
TnxCompositeKeyFieldEngine* MakeCKFE(TnxKeyFieldDescriptor* k) {
  return new T(k);
}

struct TCKFERegistration {
  TCKFERegistration() {
    TnxCompositeKeyFieldEngine::Register("", TnxCompositeKeyFieldEngine::StaticClass(), &MakeCKFE<TnxCompositeKeyFieldEngine>,
                                         &TnxCompositeKeyFieldEngine::SupportsFieldType);
    TnxCompositeKeyFieldEngine::Register("NumbersOnly", TnxNumbersOnlyCKFE::StaticClass(), &MakeCKFE<TnxNumbersOnlyCKFE>,
                                         &TnxNumbersOnlyCKFE::SupportsFieldType);
    TnxCompositeKeyFieldEngine::Register("DateOnly", TnxDateOnlyCKFE::StaticClass(), &MakeCKFE<TnxDateOnlyCKFE>,
                                         &TnxDateOnlyCKFE::SupportsFieldType);
    TnxCompositeKeyFieldEngine::Register("DateOnlyWeek", TnxDateOnlyWeekCKFE::StaticClass(),
                                         &MakeCKFE<TnxDateOnlyWeekCKFE>, &TnxCompositeKeyFieldEngine::SupportsFieldType);
    TnxCompositeKeyFieldEngine::Register("DateOnlyMonth", TnxDateOnlyMonthCKFE::StaticClass(),
                                         &MakeCKFE<TnxDateOnlyMonthCKFE>, &TnxCompositeKeyFieldEngine::SupportsFieldType);
    TnxCompositeKeyFieldEngine::Register("DateOnlyYear", TnxDateOnlyYearCKFE::StaticClass(),
                                         &MakeCKFE<TnxDateOnlyYearCKFE>, &TnxCompositeKeyFieldEngine::SupportsFieldType);
  }
};
const TCKFERegistration gCKFERegistration;

}  // namespace

void TnxCompositeKeyFieldEngine::Register(const std::string& aName, const TnxClass& aClass, Factory aFactory,
                                          Supports aSupports) {
  TnxPadlockGuard g(RegistryLock());
  auto& l = RegistryList();
  for (const TCKFEEntry& e : l)
    if (SameText(e.Name, aName))
      throw EnxCompositeKeyFieldEngineException(DBIERR_INVALIDPARAM, Format("Duplicate key field engine name: %s", aName));
  TCKFEEntry entry{aName, &aClass, aFactory, aSupports};
  auto pos = std::lower_bound(l.begin(), l.end(), entry,
                              [](const TCKFEEntry& a, const TCKFEEntry& b) { return CompareText(a.Name, b.Name) < 0; });
  l.insert(pos, entry);
}

void TnxCompositeKeyFieldEngine::Unregister(const TnxClass& aClass) {
  TnxPadlockGuard g(RegistryLock());
  auto& l = RegistryList();
  l.erase(std::remove_if(l.begin(), l.end(), [&](const TCKFEEntry& e) { return e.Class->InheritsFrom(aClass); }), l.end());
}

std::unique_ptr<TnxCompositeKeyFieldEngine> TnxCompositeKeyFieldEngine::CreateEngine(TnxKeyFieldDescriptor* aKeyField) {
  (void)gCKFERegistration;
  Factory make = nullptr;
  {
    TnxPadlockGuard g(RegistryLock());
    const TCKFEEntry* e = FindEntry(aKeyField->KeyFieldEngine());
    if (!e)
      throw EnxCompositeKeyFieldEngineException(
          DBIERR_NX_SUBENGINENOTSUPPORTED, "CompositeKeyFieldEngine \"" + aKeyField->KeyFieldEngine() + "\" is not registered");
    make = e->Make;
  }
  return std::unique_ptr<TnxCompositeKeyFieldEngine>(make(aKeyField));
}

void TnxCompositeKeyFieldEngine::CheckValidBase(TnxKeyFieldDescriptor* aKeyField) { CreateEngine(aKeyField); }

bool TnxCompositeKeyFieldEngine::CheckSupportsFieldType(const std::string& aEngineName, TnxFieldType aType) {
  TnxPadlockGuard g(RegistryLock());
  const TCKFEEntry* e = FindEntry(aEngineName);
  return e && e->SupportsType(aType);
}

std::string TnxCompositeKeyFieldEngine::RegisteredEngines() {
  TnxPadlockGuard g(RegistryLock());
  std::string s;
  bool first = true;
  for (const TCKFEEntry& e : RegistryList()) {
    if (!first) s += ",";
    s += e.Name;
    first = false;
  }
  return s;
}

bool TnxCompositeKeyFieldEngine::SupportsFieldType(TnxFieldType aType) {
  return (aType >= nxtBoolean && aType <= nxtInterval) || (aType >= nxtByteArray && aType <= nxtGuid);
}

// ==== The base engine ================================================================================

TnxCompositeKeyFieldEngine::TnxCompositeKeyFieldEngine(TnxKeyFieldDescriptor* aKeyField) {
  TnxFieldDescriptor* field = aKeyField->Field();
  if (!field)
    throw EnxCompositeKeyFieldEngineException(9999, Format("Invalid field number: %d", aKeyField->FieldNumber()));
  ckfeKeyChars = aKeyField->KeyChars();
  ckfeAscend = aKeyField->Ascend();
  switch (aKeyField->NullBehaviour()) {
    case nbBottom: InvertNull = true; break;
    case nbAsAscend: InvertNull = !ckfeAscend; break;
    case nbFilterNull: FilterNull = true; break;
    case nbFilterNonNull: FilterNonNull = true; break;
    default: break;
  }
  ckfeFieldName = field->Name();
  ckfeFieldType = field->FieldType();
  ckfeFieldDecPl = field->DecPl();
  ckfeFieldLength = field->Length();
  ckfeFieldOffset = field->Offset();
  ckfeFieldNumber = field->Number();
  ckfeKeyUnits = nxIsStringFieldType(ckfeFieldType) ? ckfeKeyChars : field->Units();
  ckfeStorageCodepage = field->GetUsedStorageCodePage();
  ckfeKeyLength = aKeyField->KeyLength();
  ckfeBuildKeyLength = std::min(ckfeKeyLength, ckfeFieldLength);
  ckfeLocaleDescriptor = aKeyField->UsedLocaleDescriptor();
  auto* text = dynamic_cast<TnxTextKeyFieldDescriptor*>(aKeyField);
  FIgnoreCase = text && text->IgnoreCase();
  if (FIgnoreCase) ckfeCompareFlags |= 0x1;
  if (ckfeLocaleDescriptor) {
    ckfeLocale = ckfeLocaleDescriptor->Locale();
    ckfeCompareCodepage = ckfeLocaleDescriptor->CompareCodepage();
    ckfeCompareFlags |= ckfeLocaleDescriptor->Flags();
    switch (ckfeFieldType) {
      case nxtChar: case nxtWideChar: case nxtBlobMemo: case nxtShortString: case nxtNullString: case nxtWideString:
      case nxtBlobWideMemo:
        ckfeNLSVersionChanged = !ckfeLocaleDescriptor->CurrentLocaleVersionEqualToBuildVersion();
        break;
      default: break;
    }
  }
  if (ckfeLocale != 0) {
    ckfeUseByteOrder = false;
  } else if (ckfeFieldType == nxtWideChar || ckfeFieldType == nxtWideString) {
    TnxDataDictionary* dd = aKeyField->Dictionary();
    ckfeUseByteOrder = dd ? dd->UseByteOrderForWideString() : nxDefaultUseByteOrderForWideString();
  }
  FStorageMBCS = nxIsMultiByteCodePage(ckfeStorageCodepage);
  FCompareMBCS = nxIsMultiByteCodePage(ckfeCompareCodepage);
  if (!ckfeUseByteOrder) FCollator = std::make_unique<TnxCollator>(ckfeLocale, ckfeCompareFlags);

  switch (ckfeFieldType) {
    case nxtBoolean: FCompareKey = &CmpBool; break;
    case nxtChar: FCompareKey = ckfeUseByteOrder ? &CmpCharBytes : &CmpCharLocale; break;
    case nxtWideChar: FCompareKey = ckfeUseByteOrder ? &CmpWideCharBytes : &CmpWideCharLocale; break;
    case nxtByte: FCompareKey = &CmpNum<std::uint8_t>; break;
    case nxtWord16: FCompareKey = &CmpNum<std::uint16_t>; break;
    case nxtWord32: case nxtAutoInc: case nxtRecRev: FCompareKey = &CmpNum<std::uint32_t>; break;
    case nxtInt8: FCompareKey = &CmpNum<std::int8_t>; break;
    case nxtInt16: FCompareKey = &CmpNum<std::int16_t>; break;
    case nxtInt32: case nxtDate: case nxtTime: FCompareKey = &CmpNum<std::int32_t>; break;
    case nxtInt64: case nxtCurrency: case nxtBCD: FCompareKey = &CmpNum<std::int64_t>; break;
    case nxtSingle: FCompareKey = &CmpNum<float>; break;
    case nxtDouble: case nxtDateTime: case nxtInterval: FCompareKey = &CmpNum<double>; break;
    case nxtExtended: FCompareKey = &CmpExtended; break;
    case nxtByteArray:
      FCompareKey = &CmpByteArray;
      FPartialCompareKey = &PCmpByteArray;
      break;
    case nxtShortString:
      FCompareKey = ckfeUseByteOrder ? &CmpShortBytes : &CmpShortLocale;
      FPartialCompareKey = ckfeUseByteOrder ? &PCmpShortBytes : &PCmpShortLocale;
      break;
    case nxtNullString:
      FCompareKey = ckfeUseByteOrder ? &CmpNullBytes : &CmpNullLocale;
      FPartialCompareKey = ckfeUseByteOrder ? &PCmpNullBytes : &PCmpNullLocale;
      break;
    case nxtWideString:
      FCompareKey = ckfeUseByteOrder ? &CmpWideBytes : &CmpWideLocale;
      FPartialCompareKey = ckfeUseByteOrder ? &PCmpWideBytes : &PCmpWideLocale;
      break;
    case nxtGuid:
      if (text) {
        FGuidCollator = std::make_unique<TnxCollator>(nxSystemDefaultLocale, 0);
        FCompareKey = &CmpGuidText;
      } else {
        FCompareKey = &CmpByteArray;
      }
      break;
    case nxtFmtBCD: FCompareKey = &CmpFmtBcd; break;
    default:
      throw EnxCompositeKeyFieldEngineException(DBIERR_NOTSUPPORTED,
                                                std::string("FieldType \"") + nxFieldTypeName(ckfeFieldType) +
                                                    "\" not supported by TnxCompositeKeyFieldEngine");
  }

  bool sameCodePage = ckfeStorageCodepage == 0 || ckfeCompareCodepage == 0 || ckfeStorageCodepage == ckfeCompareCodepage;
  FBuildKey = &BuildCopy;
  switch (ckfeFieldType) {
    case nxtShortString:
      if (sameCodePage && ckfeKeyChars >= field->Units()) {
        FBuildKey = &BuildShortCopy;
      } else if (sameCodePage && !FStorageMBCS) {
        FBuildKey = &BuildShortCopy;
        ckfeBuildKeyLength = ckfeKeyChars + 1;
        FKeySameAsRecordFormat = false;
      } else {
        FBuildKey = &BuildShortConvert;
        FKeySameAsRecordFormat = false;
      }
      break;
    case nxtNullString:
      if (sameCodePage && ckfeKeyChars >= field->Units()) {
        FBuildKey = &BuildNullCopy;
      } else if (sameCodePage && !FStorageMBCS) {
        FBuildKey = &BuildNullCopy;
        ckfeBuildKeyLength = ckfeKeyChars + 1;
        FKeySameAsRecordFormat = false;
      } else {
        FBuildKey = &BuildNullConvert;
        FKeySameAsRecordFormat = false;
      }
      break;
    case nxtWideString:
      FBuildKey = &BuildWideCopy;
      if (ckfeKeyChars < field->Units()) {
        ckfeBuildKeyLength = ckfeKeyChars * 2 + 2;
        FKeySameAsRecordFormat = false;
      }
      break;
    default: break;
  }
  FDirectIsKey = FKeySameAsRecordFormat && ckfeKeyLength == ckfeFieldLength;
}

TnxCompositeKeyFieldEngine::~TnxCompositeKeyFieldEngine() = default;

void TnxCompositeKeyFieldEngine::UseBuildKey(TnxCKFEBuildKey aBuildKey, bool aSameAsRecordFormat) {
  FBuildKey = aBuildKey;
  FKeySameAsRecordFormat = aSameAsRecordFormat;
  FDirectIsKey = FKeySameAsRecordFormat && ckfeKeyLength == ckfeFieldLength;
}

void TnxCompositeKeyFieldEngine::RefuseFieldType(const char* aEngine) const {
  throw EnxCompositeKeyFieldEngineException(DBIERR_NOTSUPPORTED, std::string("FieldType \"") +
                                                                     nxFieldTypeName(ckfeFieldType) +
                                                                     "\" not supported by " + aEngine);
}

int TnxCompositeKeyFieldEngine::CompareFieldDirect(const std::uint8_t* a, const std::uint8_t* b) const {
  if (FDirectIsKey) return CompareKey(a, b);
  std::size_t n = static_cast<std::size_t>(std::max(1, ckfeKeyLength));
  std::vector<std::uint8_t> ka(n, 0), kb(n, 0);
  BuildKey(a, ka.data());
  BuildKey(b, kb.data());
  return CompareKey(ka.data(), kb.data());
}

int TnxCompositeKeyFieldEngine::PartialCompareFieldDirect(const std::uint8_t* a, const std::uint8_t* b,
                                                          std::int32_t n) const {
  if (!FPartialCompareKey) return CompareFieldDirect(a, b);
  if (FDirectIsKey) return PartialCompareKey(a, b, n);
  std::size_t len = static_cast<std::size_t>(std::max(1, ckfeKeyLength));
  std::vector<std::uint8_t> ka(len, 0), kb(len, 0);
  BuildKey(a, ka.data());
  BuildKey(b, kb.data());
  return PartialCompareKey(ka.data(), kb.data(), n);
}

TVariant TnxCompositeKeyFieldEngine::KeyAsVariant(const std::uint8_t* aKey) const {
  TVariant v;
  nxFieldBufferToVariant(ckfeFieldType, ckfeCompareCodepage, ckfeKeyUnits, ckfeFieldDecPl, aKey, ckfeKeyLength, v);
  return v;
}

// ==== Transforming engines ===========================================================================

TnxNumbersOnlyCKFE::TnxNumbersOnlyCKFE(TnxKeyFieldDescriptor* aKeyField) : TnxCompositeKeyFieldEngine(aKeyField) {
  switch (ckfeFieldType) {
    case nxtShortString: UseBuildKey(&BuildDigitsShort, false); break;
    case nxtNullString: UseBuildKey(&BuildDigitsNull, false); break;
    case nxtWideString: UseBuildKey(&BuildDigitsWide, false); break;
    default: RefuseFieldType("TnxNumbersOnlyCKFE");
  }
  ckfeBuildKeyLength = ckfeKeyLength;
}

TnxDateOnlyCKFE::TnxDateOnlyCKFE(TnxKeyFieldDescriptor* aKeyField) : TnxCompositeKeyFieldEngine(aKeyField) {
  // The date engines read and write a date-time: another type would be read past its end.
  if (ckfeFieldType != nxtDateTime || ckfeKeyLength < 8) RefuseFieldType(ClassName().c_str());
  UseBuildKey(&BuildDate, false);
}

std::int32_t TnxDateOnlyWeekCKFE::ProcessDay(std::int32_t aDay) const {
  if (aDay < 8) return 1;
  return aDay - ((aDay - 1) % 7);
}

namespace {
std::int32_t FirstDayOf(std::int32_t aDay, bool aYear) {
  int y, m, d;
  DecodeDate(static_cast<double>(aDay - nxDateDelta), y, m, d);
  return static_cast<std::int32_t>(EncodeDate(y, aYear ? 1 : m, 1)) + nxDateDelta;
}
}  // namespace

std::int32_t TnxDateOnlyMonthCKFE::ProcessDay(std::int32_t aDay) const {
  return aDay < 32 ? 1 : FirstDayOf(aDay, false);
}

std::int32_t TnxDateOnlyYearCKFE::ProcessDay(std::int32_t aDay) const {
  return aDay < 366 ? 1 : FirstDayOf(aDay, true);
}

}  // namespace korvi
