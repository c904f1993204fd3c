#include "engine/base/nxllWideString.h"

#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utrans.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "engine/base/nxllUtils.h"
#include "rtl/CodePage.h"

namespace korvi {

TnxLCMapStringRoutine nxDelphiWideLCMapString = nxDelphiWideLCMapStringW;

namespace {

std::uint32_t ActualCodePage(std::uint32_t aCodePage) { return aCodePage == 0 ? nxDefaultCodePage : aCodePage; }

const UChar* U(const char16_t* p) { return reinterpret_cast<const UChar*>(p); }
UChar* U(char16_t* p) { return reinterpret_cast<UChar*>(p); }

// Decodes 8-bit text of a code page; an unsupported code page fails as the system call would.
std::u16string Decode(const std::string& aBytes, std::uint32_t aCodePage, const char* aAction) {
  std::uint32_t cp = ActualCodePage(aCodePage);
  if (aBytes.empty()) return {};
  if (cp == 1250) return Utf8ToUtf16(Cp1250ToUtf8(aBytes));
  if (cp == 65001) return Utf8ToUtf16(aBytes);
  std::string icu = nxCodePageToIcu(static_cast<std::int32_t>(cp));
  UErrorCode e = U_ZERO_ERROR;
  UConverter* c = icu.empty() ? nullptr : ucnv_open(icu.c_str(), &e);
  if (!c || U_FAILURE(e)) {
    if (c) ucnv_close(c);
    nxRaiseLastOSError(aAction, 0);
  }
  std::u16string out(aBytes.size() * 2 + 2, u'\0');
  e = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(c, U(out.data()), static_cast<int32_t>(out.size()), aBytes.data(),
                            static_cast<int32_t>(aBytes.size()), &e);
  ucnv_close(c);
  if (U_FAILURE(e)) nxRaiseLastOSError(aAction, 0);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Encodes UTF-16 into a code page; characters without a byte become "?", as Windows does.
std::string Encode(const char16_t* aText, std::size_t aCount, std::uint32_t aCodePage, const char* aAction) {
  std::uint32_t cp = ActualCodePage(aCodePage);
  if (aCount == 0) return {};
  std::u16string_view text(aText, aCount);
  if (cp == 1250) return Utf8ToCp1250(Utf16ToUtf8(text));
  if (cp == 65001) return Utf16ToUtf8(text);
  std::string icu = nxCodePageToIcu(static_cast<std::int32_t>(cp));
  UErrorCode e = U_ZERO_ERROR;
  UConverter* c = icu.empty() ? nullptr : ucnv_open(icu.c_str(), &e);
  if (!c || U_FAILURE(e)) {
    if (c) ucnv_close(c);
    nxRaiseLastOSError(aAction, 0);
  }
  ucnv_setSubstChars(c, "?", 1, &e);
  e = U_ZERO_ERROR;
  std::string out(aCount * 4 + 4, '\0');
  int32_t n = ucnv_fromUChars(c, out.data(), static_cast<int32_t>(out.size()), U(aText), static_cast<int32_t>(aCount), &e);
  ucnv_close(c);
  if (U_FAILURE(e)) nxRaiseLastOSError(aAction, 0);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace

bool nxCodePageSupported(std::uint32_t aCodePage) {
  std::uint32_t cp = ActualCodePage(aCodePage);
  return cp == 1250 || cp == 65001 || nxIsKnownCodePage(static_cast<std::int32_t>(cp));
}

bool nxCodePageKeepsAscii(std::uint32_t aCodePage) {
  std::uint32_t cp = ActualCodePage(aCodePage);
  return cp == 1250 || cp == 65001;
}

bool nxIsAsciiText(std::string_view aText) {
  const char* p = aText.data();
  const std::size_t n = aText.size();
  std::size_t i = 0;
  for (; n - i >= 8; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w & 0x8080808080808080ull) return false;
  }
  for (; i < n; ++i)
    if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
  return true;
}

void nxStringToWideString(const AnsiString& aSource, std::uint32_t aCodePage, TnxWideString& aDest) {
  std::u16string w = Decode(aSource, aCodePage, "nxStringToWideString/MultiByteToWideChar/1");
  aDest.assign(w.begin(), w.end());
}

void nxStringToWideString(const AnsiString& aSource, std::uint32_t aCodePage, WideString& aDest) {
  aDest = Decode(aSource, aCodePage, "nxStringToWideString/MultiByteToWideChar/1");
}

void nxWideStringToString(const std::string& aSource, std::uint32_t aCodePage, AnsiString& aDest) {
  // Most stored text is ASCII: it goes in as it stands, without two conversions through UTF-16.
  if (nxCodePageKeepsAscii(aCodePage) && nxIsAsciiText(aSource)) {
    aDest = aSource;
    return;
  }
  std::u16string w = Utf8ToUtf16(aSource);
  aDest = Encode(w.data(), w.size(), aCodePage, "nxWideStringToString/WideCharToMultiByte/1");
}

void nxWideStringToString(const WideString& aSource, std::uint32_t aCodePage, AnsiString& aDest) {
  aDest = Encode(aSource.data(), aSource.size(), aCodePage, "nxWideStringToString/WideCharToMultiByte/1");
}

void nxWideStringToString(const WideString& aSource, std::uint32_t aCodePage, TnxBytes& aDest) {
  std::string s = Encode(aSource.data(), aSource.size(), aCodePage, "nxWideStringToString/WideCharToMultiByte/1");
  aDest.assign(s.begin(), s.end());
}

void nxWideStringToString(const std::string& aSource, std::uint32_t aCodePage, TnxBytes& aDest) {
  nxWideStringToString(Utf8ToUtf16(aSource), aCodePage, aDest);
}

void nxWideStringBufferToBytes(const char16_t* aBuffer, std::int32_t aCount, std::uint32_t aCodePage, TnxBytes& aDest) {
  std::string s = aCount > 0 ? Encode(aBuffer, static_cast<std::size_t>(aCount), aCodePage,
                                      "nxWideStringBufferToBytes/WideCharToMultiByte/1")
                             : std::string();
  aDest.assign(s.begin(), s.end());
}

void nxWideStringBufferToString(const char16_t* aBuffer, std::int32_t aCount, std::uint32_t aCodePage,
                                AnsiString& aDest) {
  aDest = aCount > 0 ? Encode(aBuffer, static_cast<std::size_t>(aCount), aCodePage,
                              "nxWideStringBufferToString/WideCharToMultiByte/1")
                     : std::string();
}

void nxUnicodeStringToWideArray(const std::string& aSource, TnxWideString& aDest) {
  aDest.clear();
  nxUnicodeStringToWideArray(aSource, aDest, true);
}

void nxUnicodeStringToWideArray(const std::string& aSource, TnxWideString& aDest, bool) {
  std::u16string w = Utf8ToUtf16(aSource);
  aDest.resize(w.size());
  std::copy(w.begin(), w.end(), aDest.begin());
}

void nxWideStringToWideArray(const WideString& aSource, TnxWideString& aDest) { aDest.assign(aSource.begin(), aSource.end()); }
void nxWideArrayToWideString(const TnxWideString& aSource, WideString& aDest) { aDest.assign(aSource.begin(), aSource.end()); }
void nxWideArrayToUnicodeString(const TnxWideString& aSource, std::string& aDest) {
  aDest = Utf16ToUtf8(std::u16string_view(aSource.data(), aSource.size()));
}

TnxWideString nxWideArrayConcat(const TnxWideString& a, const TnxWideString& b) {
  TnxWideString r;
  r.reserve(a.size() + b.size());
  r.insert(r.end(), a.begin(), a.end());
  r.insert(r.end(), b.begin(), b.end());
  return r;
}

TnxWideString nxWideArrayAppendChar(const TnxWideString& a, char16_t aChar) {
  TnxWideString r = a;
  r.push_back(aChar);
  return r;
}

std::uint32_t nxLocaleAnsiCodePage(std::int32_t aLocale) {
  std::int32_t cp = nxLocaleCodePage(aLocale);
  return cp < 0 ? nxDefaultCodePage : static_cast<std::uint32_t>(cp);
}

const char16_t* nxWideStrScan(const char16_t* aText, char16_t aChar) {
  for (const char16_t* p = aText;; ++p) {
    if (*p == aChar) return p;
    if (*p == 0) return nullptr;
  }
}

const char16_t* nxWideStrEnd(const char16_t* aText) {
  const char16_t* p = aText;
  while (*p) ++p;
  return p;
}

WideString nxQuotedWideString(const char16_t* aText, char16_t aQuote) {
  WideString r(1, aQuote);
  for (const char16_t* p = aText; *p; ++p) {
    r += *p;
    if (*p == aQuote) r += aQuote;
  }
  r += aQuote;
  return r;
}

// ---- Locale mapping -----------------------------------------------------------------------------

namespace {

std::u16string Transliterate(const std::u16string& aText, const char16_t* aId) {
  UErrorCode e = U_ZERO_ERROR;
  UTransliterator* t = utrans_openU(U(aId), -1, UTRANS_FORWARD, nullptr, 0, nullptr, &e);
  if (!t || U_FAILURE(e)) {
    if (t) utrans_close(t);
    return aText;
  }
  std::u16string buf = aText;
  buf.resize(aText.size() * 4 + 16);
  int32_t len = static_cast<int32_t>(aText.size()), limit = len;
  e = U_ZERO_ERROR;
  utrans_transUChars(t, U(buf.data()), &len, static_cast<int32_t>(buf.size()), 0, &limit, &e);
  utrans_close(t);
  if (U_FAILURE(e)) return aText;
  buf.resize(static_cast<std::size_t>(len));
  return buf;
}

std::u16string CaseMap(const std::u16string& aText, const std::string& aLocale, bool aUpper) {
  std::u16string out(aText.size() * 3 + 8, u'\0');
  UErrorCode e = U_ZERO_ERROR;
  int32_t n = aUpper ? u_strToUpper(U(out.data()), static_cast<int32_t>(out.size()), U(aText.data()),
                                    static_cast<int32_t>(aText.size()), aLocale.c_str(), &e)
                     : u_strToLower(U(out.data()), static_cast<int32_t>(out.size()), U(aText.data()),
                                    static_cast<int32_t>(aText.size()), aLocale.c_str(), &e);
  if (U_FAILURE(e)) nxRaiseLastOSError("nxDelphiWideLCMapStringW", 0);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace

void nxDelphiWideLCMapStringW(const WideString& aSource, std::int32_t aLocale, std::uint32_t aFlags, WideString& aDest) {
  if (aSource.empty()) {
    aDest.clear();
    return;
  }
  std::string icu = nxLocaleToIcu(aLocale);
  if (icu.empty() && aLocale != 0 && aLocale != 127 && aLocale != 0x400 && aLocale != 0x800) {
    errno = EINVAL;
    nxRaiseLastOSError("nxDelphiWideLCMapStringW", 0);
  }
  std::u16string r = aSource;
  if (aFlags & LCMAP_SORTKEY) {
    UErrorCode e = U_ZERO_ERROR;
    UCollator* c = ucol_open(icu.c_str(), &e);
    if (!c || U_FAILURE(e)) {
      if (c) ucol_close(c);
      nxRaiseLastOSError("nxDelphiWideLCMapStringW", 0);
    }
    std::vector<std::uint8_t> key(r.size() * 8 + 16);
    int32_t n = ucol_getSortKey(c, U(r.data()), static_cast<int32_t>(r.size()), key.data(), static_cast<int32_t>(key.size()));
    ucol_close(c);
    key.resize(static_cast<std::size_t>(std::max(0, n)));
    if (key.size() % 2) key.push_back(0);
    r.assign(key.size() / 2, u'\0');
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<char16_t>(key[2 * i] | (key[2 * i + 1] << 8));
    aDest = r;
    return;
  }
  if (aFlags & LCMAP_HIRAGANA) r = Transliterate(r, u"Katakana-Hiragana");
  if (aFlags & LCMAP_KATAKANA) r = Transliterate(r, u"Hiragana-Katakana");
  if (aFlags & LCMAP_HALFWIDTH) r = Transliterate(r, u"Fullwidth-Halfwidth");
  if (aFlags & LCMAP_FULLWIDTH) r = Transliterate(r, u"Halfwidth-Fullwidth");
  if (aFlags & LCMAP_SIMPLIFIED_CHINESE) r = Transliterate(r, u"Traditional-Simplified");
  if (aFlags & LCMAP_TRADITIONAL_CHINESE) r = Transliterate(r, u"Simplified-Traditional");
  if (aFlags & LCMAP_LOWERCASE) r = CaseMap(r, icu, false);
  if (aFlags & LCMAP_UPPERCASE) r = CaseMap(r, icu, true);
  if (aFlags & LCMAP_BYTEREV)
    for (auto& c : r) c = static_cast<char16_t>((c >> 8) | (c << 8));
  aDest = r;
}

void nxDelphiWideLCMapStringA(const WideString& aSource, std::int32_t aLocale, std::uint32_t aFlags, WideString& aDest) {
  if (aSource.empty()) {
    aDest.clear();
    return;
  }
  std::uint32_t cp = nxLocaleAnsiCodePage(aLocale);
  AnsiString bytes;
  nxWideStringToString(aSource, cp, bytes);
  WideString narrowed;
  nxStringToWideString(bytes, cp, narrowed);
  WideString mapped;
  nxDelphiWideLCMapStringW(narrowed, aLocale, aFlags, mapped);
  AnsiString back;
  nxWideStringToString(mapped, cp, back);
  nxStringToWideString(back, cp, aDest);
}

// ---- Character categories -----------------------------------------------------------------------

namespace {

using TRanges = std::vector<std::pair<std::int32_t, std::int32_t>>;

struct TCategoryTables {
  std::array<TRanges, 55> Ranges;
  std::array<std::unique_ptr<std::array<TnxCharacterCategories, 256>>, 256> Blocks;
};

std::atomic<bool> CategoriesLoaded{false};
std::mutex CategoriesLock;
TCategoryTables& Tables() {
  static TCategoryTables t;
  return t;
}

int GeneralCategory(UCharCategory c) {
  switch (c) {
    case U_UPPERCASE_LETTER: return ccLetterUppercase;
    case U_LOWERCASE_LETTER: return ccLetterLowercase;
    case U_TITLECASE_LETTER: return ccLetterTitlecase;
    case U_NON_SPACING_MARK: return ccMarkNonSpacing;
    case U_COMBINING_SPACING_MARK: return ccMarkSpacingCombining;
    case U_ENCLOSING_MARK: return ccMarkEnclosing;
    case U_DECIMAL_DIGIT_NUMBER: return ccNumberDecimalDigit;
    case U_LETTER_NUMBER: return ccNumberLetter;
    case U_OTHER_NUMBER: return ccNumberOther;
    case U_SPACE_SEPARATOR: return ccSeparatorSpace;
    case U_LINE_SEPARATOR: return ccSeparatorLine;
    case U_PARAGRAPH_SEPARATOR: return ccSeparatorParagraph;
    case U_CONTROL_CHAR: return ccOtherControl;
    case U_FORMAT_CHAR: return ccOtherFormat;
    case U_SURROGATE: return ccOtherSurrogate;
    case U_PRIVATE_USE_CHAR: return ccOtherPrivate;
    case U_MODIFIER_LETTER: return ccLetterModifier;
    case U_OTHER_LETTER: return ccLetterOther;
    case U_CONNECTOR_PUNCTUATION: return ccPunctuationConnector;
    case U_DASH_PUNCTUATION: return ccPunctuationDash;
    case U_START_PUNCTUATION: return ccPunctuationOpen;
    case U_END_PUNCTUATION: return ccPunctuationClose;
    case U_INITIAL_PUNCTUATION: return ccPunctuationInitialQuote;
    case U_FINAL_PUNCTUATION: return ccPunctuationFinalQuote;
    case U_OTHER_PUNCTUATION: return ccPunctuationOther;
    case U_MATH_SYMBOL: return ccSymbolMath;
    case U_CURRENCY_SYMBOL: return ccSymbolCurrency;
    case U_MODIFIER_SYMBOL: return ccSymbolModifier;
    case U_OTHER_SYMBOL: return ccSymbolOther;
    default: return -1;  // unassigned: the category data carries none
  }
}

int BidiCategory(UCharDirection d) {
  switch (d) {
    case U_LEFT_TO_RIGHT: return ccLeftToRight;
    case U_LEFT_TO_RIGHT_EMBEDDING: return ccLeftToRightEmbedding;
    case U_LEFT_TO_RIGHT_OVERRIDE: return ccLeftToRightOverride;
    case U_RIGHT_TO_LEFT: return ccRightToLeft;
    case U_RIGHT_TO_LEFT_ARABIC: return ccRightToLeftArabic;
    case U_RIGHT_TO_LEFT_EMBEDDING: return ccRightToLeftEmbedding;
    case U_RIGHT_TO_LEFT_OVERRIDE: return ccRightToLeftoverride;
    case U_POP_DIRECTIONAL_FORMAT: return ccPopDirectionalFormat;
    case U_EUROPEAN_NUMBER: return ccEuropeanNumber;
    case U_EUROPEAN_NUMBER_SEPARATOR: return ccEuropeanNumberSeparator;
    case U_EUROPEAN_NUMBER_TERMINATOR: return ccEuropeanNumberTerminator;
    case U_ARABIC_NUMBER: return ccArabicNumber;
    case U_COMMON_NUMBER_SEPARATOR: return ccCommonNumberSeparator;
    case U_BOUNDARY_NEUTRAL: return ccBoundaryNeutral;
    case U_SEGMENT_SEPARATOR: return ccSegmentSeparator;
    case U_WHITE_SPACE_NEUTRAL: return ccWhiteSpace;
    case U_OTHER_NEUTRAL: return ccOtherNeutrals;
    default: return -1;
  }
}

// The categories of one code point as the category data has them (16 and 48 to 53 carry none).
TnxCharacterCategories CategoriesOf(UChar32 cp) {
  TnxCharacterCategories set = 0;
  int g = GeneralCategory(static_cast<UCharCategory>(u_charType(cp)));
  if (g >= 0) set |= TnxCharacterCategories{1} << g;
  if (u_charType(cp) != U_UNASSIGNED) {
    int b = BidiCategory(u_charDirection(cp));
    if (b >= 0) set |= TnxCharacterCategories{1} << b;
    UChar decomposition[8];
    UErrorCode e = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&e);
    if (U_SUCCESS(e) && unorm2_getRawDecomposition(nfd, cp, decomposition, 8, &e) > 0 && U_SUCCESS(e))
      set |= nxCategory(ccComposed);
    set |= nxCategory(ccAssigned);
  }
  return set;
}

void AddRange(TRanges& aRanges, std::int32_t aCodePoint) {
  if (!aRanges.empty() && aRanges.back().second == aCodePoint - 1)
    aRanges.back().second = aCodePoint;
  else
    aRanges.emplace_back(aCodePoint, aCodePoint);
}

}  // namespace

void nxLoadCharacterCategories() {
  if (CategoriesLoaded.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(CategoriesLock);
  if (CategoriesLoaded.load(std::memory_order_relaxed)) return;
  TCategoryTables& t = Tables();
  for (UChar32 cp = 0; cp <= 0x10FFFF; ++cp) {
    TnxCharacterCategories set = CategoriesOf(cp);
    if (!set) continue;
    for (int c = 0; c < 55; ++c)
      if (set & (TnxCharacterCategories{1} << c)) AddRange(t.Ranges[static_cast<std::size_t>(c)], cp);
    if (cp <= 0xFFFF) {
      auto& block = t.Blocks[static_cast<std::size_t>(cp >> 8)];
      if (!block) block = std::make_unique<std::array<TnxCharacterCategories, 256>>();
      (*block)[static_cast<std::size_t>(cp & 0xFF)] = set;
    }
  }
  CategoriesLoaded.store(true, std::memory_order_release);
}

bool nxCharInCategories(char16_t aChar, TnxCharacterCategories aCategories) {
  nxLoadCharacterCategories();
  const auto& block = Tables().Blocks[aChar >> 8];
  if (!block) return false;
  return ((*block)[aChar & 0xFF] & aCategories) != 0;
}

const std::vector<std::pair<std::int32_t, std::int32_t>>& nxCategoryRanges(TnxCharacterCategory aCategory) {
  nxLoadCharacterCategories();
  return Tables().Ranges.at(aCategory);
}

void nxParseCharacterCategoryData(const std::string& aData,
                                  std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>>& aRanges) {
  aRanges.assign(55, {});
  auto int32At = [&](std::size_t pos) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(aData[pos + i])) << (8 * i);
    return static_cast<std::int32_t>(v);
  };
  std::size_t pos = 0;
  while (pos < aData.size()) {
    std::uint8_t cat = static_cast<std::uint8_t>(aData[pos]);
    if (cat > 54 || aData.size() - pos < 5) throw EnxBaseException(DBIERR_NX_INCOMPATIBLESTREAM);
    std::int32_t n = int32At(pos + 1);
    pos += 5;
    // The count is checked against the data before anything is reserved for it.
    if (n < 0 || static_cast<std::uint64_t>(n) * 8 > aData.size() - pos) throw EnxBaseException(DBIERR_NX_INCOMPATIBLESTREAM);
    auto& ranges = aRanges[cat];
    ranges.reserve(ranges.size() + static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i, pos += 8) {
      std::int32_t first = int32At(pos), last = int32At(pos + 4);
      if (first < 0 || last < first || last > 0x10FFFF) throw EnxBaseException(DBIERR_NX_INCOMPATIBLESTREAM);
      ranges.emplace_back(first, last);
    }
  }
}

}  // namespace korvi
