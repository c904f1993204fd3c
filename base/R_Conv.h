#pragma once
// Conversions between values and their text forms shared by the whole system: Base64, ISO dates,
// machine-neutral and Czech number texts, durations and lengths, Boolean words, sets of small
// numbers, content types and a few small utilities.

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/CodePage.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"
#include "rtl/Guid.h"
#include "rtl/Interfaces.h"

namespace korvi {

class TStream;
class IStream;

using TByteSet = std::bitset<256>;

// Base64 (MIME alphabet, "=" fill, one line). Decoders skip line breaks and blanks and raise
// EConvertError on any other character outside the alphabet.
std::string EncodeBinToText(const void* buffer, int length);
std::string EncodeBytesToText(const TBytes& bytes);
std::string EncodeStreamToText(TStream& stream);
std::string EncodeIStreamToText(const Ref<IStream>& stream);
std::string EncodeUniStrToText(const std::string& text);  // the text's UTF-16LE bytes
std::string EncodeStrToText(const std::string& text);     // the text's Windows-1250 bytes
void DecodeTextToBin(const std::string& text, void* buffer, int& length);
TBytes DecodeTextToBytes(const std::string& text);
void DecodeTextToStream(const std::string& text, TStream& stream);
void DecodeTextToIStream(const std::string& text, const Ref<IStream>& stream);
std::string DecodeTextToUniStr(const std::string& text);
std::string DecodeTextToStr(const std::string& text);

// ISO dates. The readers never raise: a malformed text is logged at level ERR and gives 0.
std::string DateTimeToIso(TDateTime value);
std::string DateToIso(TDateTime value);
TDateTime IsoToDateTime(const std::string& text);
TDateTime IsoToDate(const std::string& text);
std::int64_t DateTimeToFileTime(TDateTime value);

// Numbers.
std::string FloatToStrDot(double value, int decimals);
double StrToFloatDot(const std::string& text, double def);
int DecStrToIntDef(const std::string& text, int def);
std::int64_t DecStrToInt64Def(const std::string& text, std::int64_t def);
std::string FormatNumber(double value, int decimals, bool pad);
std::string FormatNumberHtml(double value);
std::string FloatToPercent(double fraction);
int CompareDouble(double a, double b, double tolerance);
std::string TextBySign(const std::string& zeroText, const std::string& positiveText,
                       const std::string& negativeText, double value);

// Durations (in days) and lengths (in metres) for display.
enum class TDurationUnit { duDays, duHours, duMinutes, duSeconds, duHundredths };
std::string DurationToShortStr(double days);
std::string DurationToStr(double days, TDurationUnit smallest);
std::string LengthToUnitStr(double metres);

// Booleans.
std::string BoolToText(bool value);
bool TextToBool(const std::string& text, bool def);
std::string BoolToXmlText(bool value);
bool XmlTextToBool(const std::string& text, bool def);

// Sets of 0..255.
std::string ByteSetToStr(const TByteSet& set, const std::string& separator);
std::string ByteSetToNames(const TByteSet& set, const std::vector<std::string>& names,
                           const std::string& separator);
void NamesToByteSet(const std::string& text, const std::vector<std::string>& names,
                    const std::string& separator, TByteSet& set);

// Content types: "text/unknown", "text/html", "text/plain", "text/xml".
int StrToContentType(const std::string& text);
bool IsKnownContentType(const std::string& text);

TGUID TextToGUID(const std::string& text);
std::string GUIDToString(const TGUID& guid);
std::string JoinPathParts(const std::vector<std::string>& parts);
bool IsMemoryZero(const void* buffer, std::size_t size);
bool IntervalElapsed(int milliseconds);
[[noreturn]] void RaiseError(const std::string& text);
[[noreturn]] void RaiseErrorFmtV(const std::string& format, const TVarRecs& args);
template <class... Args>
[[noreturn]] void RaiseErrorFmt(const std::string& format, Args&&... args) {
  RaiseErrorFmtV(format, TVarRecs{TVarRec(std::forward<Args>(args))...});
}

}  // namespace korvi
