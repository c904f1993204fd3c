#pragma once
// Wide strings of the engine: conversions between 8-bit code pages and UTF-16 (code page 0 is
// the engine's default, Windows-1250), copies between the string forms, the locale mapping
// (upper and lower case and the other mappings) through ICU, quoting, and the Unicode character
// categories of the full-text category separator.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/nxllException.h"
#include "engine/base/nxllTypes.h"

namespace korvi {

// ---- Conversions through a code page -----------------------------------------------------------

void nxStringToWideString(const AnsiString& aSource, std::uint32_t aCodePage, TnxWideString& aDest);
void nxStringToWideString(const AnsiString& aSource, std::uint32_t aCodePage, WideString& aDest);
// From UTF-8 text.
void nxWideStringToString(const std::string& aSource, std::uint32_t aCodePage, AnsiString& aDest);
void nxWideStringToString(const WideString& aSource, std::uint32_t aCodePage, AnsiString& aDest);
void nxWideStringToString(const WideString& aSource, std::uint32_t aCodePage, TnxBytes& aDest);
void nxWideStringToString(const std::string& aSource, std::uint32_t aCodePage, TnxBytes& aDest);
void nxWideStringBufferToBytes(const char16_t* aBuffer, std::int32_t aCount, std::uint32_t aCodePage, TnxBytes& aDest);
void nxWideStringBufferToString(const char16_t* aBuffer, std::int32_t aCount, std::uint32_t aCodePage,
                                AnsiString& aDest);
// Whether a code page can be converted here.
bool nxCodePageSupported(std::uint32_t aCodePage);
// Whether text of ASCII alone is its own bytes in the code page (the engine's default and UTF-8):
// such text needs no conversion to go in or out.
bool nxCodePageKeepsAscii(std::uint32_t aCodePage);
// Whether every byte of the text is ASCII.
bool nxIsAsciiText(std::string_view aText);

// ---- Copies without conversion ------------------------------------------------------------------

void nxUnicodeStringToWideArray(const std::string& aSource, TnxWideString& aDest);
// Only resizes the destination (the units past the text are left as they were).
void nxUnicodeStringToWideArray(const std::string& aSource, TnxWideString& aDest, bool aResizeOnly);
void nxWideStringToWideArray(const WideString& aSource, TnxWideString& aDest);
void nxWideArrayToWideString(const TnxWideString& aSource, WideString& aDest);
void nxWideArrayToUnicodeString(const TnxWideString& aSource, std::string& aDest);
TnxWideString nxWideArrayConcat(const TnxWideString& a, const TnxWideString& b);
TnxWideString nxWideArrayAppendChar(const TnxWideString& a, char16_t aChar);

// ---- Other routines -----------------------------------------------------------------------------

std::uint32_t nxLocaleAnsiCodePage(std::int32_t aLocale);
// Position of the first aChar in the zero-terminated text (the terminator for 0), or nullptr.
const char16_t* nxWideStrScan(const char16_t* aText, char16_t aChar);
const char16_t* nxWideStrEnd(const char16_t* aText);
WideString nxQuotedWideString(const char16_t* aText, char16_t aQuote);

// The Windows locale mapping flags the engine uses.
constexpr std::uint32_t LCMAP_LOWERCASE = 0x100;
constexpr std::uint32_t LCMAP_UPPERCASE = 0x200;
constexpr std::uint32_t LCMAP_SORTKEY = 0x400;
constexpr std::uint32_t LCMAP_BYTEREV = 0x800;
constexpr std::uint32_t LCMAP_HIRAGANA = 0x100000;
constexpr std::uint32_t LCMAP_KATAKANA = 0x200000;
constexpr std::uint32_t LCMAP_HALFWIDTH = 0x400000;
constexpr std::uint32_t LCMAP_FULLWIDTH = 0x800000;
constexpr std::uint32_t LCMAP_LINGUISTIC_CASING = 0x1000000;
constexpr std::uint32_t LCMAP_SIMPLIFIED_CHINESE = 0x2000000;
constexpr std::uint32_t LCMAP_TRADITIONAL_CHINESE = 0x4000000;

void nxDelphiWideLCMapStringW(const WideString& aSource, std::int32_t aLocale, std::uint32_t aFlags, WideString& aDest);
void nxDelphiWideLCMapStringA(const WideString& aSource, std::int32_t aLocale, std::uint32_t aFlags, WideString& aDest);
using TnxLCMapStringRoutine = void (*)(const WideString&, std::int32_t, std::uint32_t, WideString&);
// The routine chosen at start-up: the wide one.
extern TnxLCMapStringRoutine nxDelphiWideLCMapString;

// ---- Character categories -----------------------------------------------------------------------

enum TnxCharacterCategory : std::uint8_t {
  ccLetterUppercase, ccLetterLowercase, ccLetterTitlecase, ccMarkNonSpacing, ccMarkSpacingCombining,
  ccMarkEnclosing, ccNumberDecimalDigit, ccNumberLetter, ccNumberOther, ccSeparatorSpace, ccSeparatorLine,
  ccSeparatorParagraph, ccOtherControl, ccOtherFormat, ccOtherSurrogate, ccOtherPrivate, ccOtherUnassigned,
  ccLetterModifier, ccLetterOther, ccPunctuationConnector, ccPunctuationDash, ccPunctuationOpen,
  ccPunctuationClose, ccPunctuationInitialQuote, ccPunctuationFinalQuote, ccPunctuationOther, ccSymbolMath,
  ccSymbolCurrency, ccSymbolModifier, ccSymbolOther, ccLeftToRight, ccLeftToRightEmbedding,
  ccLeftToRightOverride, ccRightToLeft, ccRightToLeftArabic, ccRightToLeftEmbedding, ccRightToLeftoverride,
  ccPopDirectionalFormat, ccEuropeanNumber, ccEuropeanNumberSeparator, ccEuropeanNumberTerminator,
  ccArabicNumber, ccCommonNumberSeparator, ccBoundaryNeutral, ccSegmentSeparator, ccWhiteSpace,
  ccOtherNeutrals, ccComposed, ccNonBreaking, ccSymmetric, ccHexDigit, ccQuotationMark, ccMirroring,
  ccSpaceOther, ccAssigned,
};

// A set of categories: bit n is category n (7 bytes' worth).
using TnxCharacterCategories = std::uint64_t;
constexpr TnxCharacterCategories nxCategory(TnxCharacterCategory c) { return TnxCharacterCategories{1} << c; }

// Builds the tables once (from ICU's character database, in the layout of the category data).
void nxLoadCharacterCategories();
bool nxCharInCategories(char16_t aChar, TnxCharacterCategories aCategories);
// The ranges of one category (first and last code point, inclusive).
const std::vector<std::pair<std::int32_t, std::int32_t>>& nxCategoryRanges(TnxCharacterCategory aCategory);
// Reads category data in its stored form: records of category (1 byte), range count (int32 LE)
// and the ranges (two int32 LE each). Damaged data raises EnxBaseException 15498.
void nxParseCharacterCategoryData(const std::string& aData,
                                  std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>>& aRanges);

}  // namespace korvi
