#pragma once
// Number and text conversions in the Pascal manner. Texts are UTF-8; routines that take
// settings default to the Czech ones (decimal comma). Failing conversions raise EConvertError
// with a Czech message naming the text; Try... and ...Def forms do not raise.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/Locale.h"

namespace korvi {

using Currency = std::int64_t;  // ten-thousandths: 1.5 is 15000
constexpr std::int64_t CurrencyScale = 10000;

std::string IntToStr(std::int64_t value);
std::string UIntToStr(std::uint64_t value);
std::string IntToHex(std::uint64_t value, int digits);  // upper case, at least `digits` digits

// Decimal (and, as in Pascal, "$"/"0x" hexadecimal) whole numbers, blanks not allowed.
bool TryStrToInt(const std::string& text, int& value);
bool TryStrToInt64(const std::string& text, std::int64_t& value);
bool TryStrToUInt64(const std::string& text, std::uint64_t& value);
int StrToInt(const std::string& text);
std::int64_t StrToInt64(const std::string& text);
int StrToIntDef(const std::string& text, int def);
std::int64_t StrToInt64Def(const std::string& text, std::int64_t def);

// Shortest text (at most 15 significant digits) in the settings' decimal separator; exponent
// form "1,5E20", "1E-7" for magnitudes of 1e15 and more or below 1e-5; "NAN", "INF", "-INF".
std::string FloatToStr(double value, const TFormatSettings& fs = DefaultFormatSettings());
// Displays round half away from zero on the exact value of the double, as Pascal does:
// 0.125 -> "0,13" with 2 decimals, 2.5 -> "3" with none, 2.675 (really 2.67499...) -> "2,67".
// ffFixed, ffNumber and ffCurrency fall back to the general form when the number has more
// integer digits than `precision`; NAN, INF and -INF are written as such in every format.
enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& fs = DefaultFormatSettings());
// FormatFloat with the Pascal picture: 0 # . , E+ E- ; sections and quoted text.
std::string FormatFloat(const std::string& picture, double value,
                        const TFormatSettings& fs = DefaultFormatSettings());
// Accepts leading/trailing blanks, the settings' decimal separator, an exponent.
bool TryStrToFloat(const std::string& text, double& value,
                   const TFormatSettings& fs = DefaultFormatSettings());
double StrToFloat(const std::string& text, const TFormatSettings& fs = DefaultFormatSettings());
double StrToFloatDef(const std::string& text, double def,
                     const TFormatSettings& fs = DefaultFormatSettings());

std::string CurrToStr(Currency value, const TFormatSettings& fs = DefaultFormatSettings());
// FloatToStrF for money: formats the exact decimal value of the Currency, without a detour
// through double (precision up to 19 significant digits).
std::string CurrencyToStrF(Currency value, TFloatFormat format, int precision, int digits,
                           const TFormatSettings& fs = DefaultFormatSettings());
bool TryStrToCurr(const std::string& text, Currency& value,
                  const TFormatSettings& fs = DefaultFormatSettings());
Currency StrToCurr(const std::string& text, const TFormatSettings& fs = DefaultFormatSettings());
// Exact conversions; a double is rounded half to even to four decimals; out of range raises.
Currency DoubleToCurr(double value);
double CurrToDouble(Currency value);

// Text helpers. Blanks are characters <= ' ' as in Pascal's Trim.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// ASCII-only case mapping (UpperCase) and Unicode-aware mapping of Latin letters (AnsiUpperCase):
// covers Latin-1 and Latin Extended-A, so every Czech and Slovak letter.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
int CompareStr(std::string_view a, std::string_view b);   // ordinal, <0 / 0 / >0
int CompareText(std::string_view a, std::string_view b);  // ASCII case-insensitive
bool SameText(std::string_view a, std::string_view b);
// Locale-aware comparison of texts. The run-time layer compares by code point (with Latin case
// folding for the ...Text form); the base library installs Czech collation through the hook.
int AnsiCompareStr(std::string_view a, std::string_view b);
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);
using TStringCompareHook = int (*)(std::string_view a, std::string_view b, bool caseSensitive);
void SetLocaleCompareHook(TStringCompareHook hook);  // nullptr restores the default
TStringCompareHook LocaleCompareHook();                 // the hook in force; nullptr for the default

// 1-based Pascal position of sub in s (in bytes); 0 when absent.
int Pos(std::string_view sub, std::string_view s, int offset = 1);
std::string StringReplaceAll(std::string_view s, std::string_view from, std::string_view to,
                             bool ignoreCase = false);
std::string QuotedStr(std::string_view s, char quote = '\'');  // doubles inner quotes
// Splits at every occurrence of the whole delimiter text; an empty text gives no parts.
std::vector<std::string> SplitString(std::string_view s, std::string_view delimiter);

}  // namespace korvi
