#pragma once
// What the events' editors read from the texts the user typed: unit prices and amounts (a decimal
// comma or point, blanks between thousands), dates and times, and record numbers (1 to 2147483647, at most ten
// digits). Kept apart from the dialogs so that any text can be tried on them.

#include <cstdint>
#include <string>

namespace korvi {

// A price or amount; an empty text is 0. False for anything but one finite number whose magnitude
// stays below a thousand billion crowns.
bool WCEPriceFromText(const std::string& Text, double& Value);
// A price as the editors show it: two decimals with the Czech decimal comma.
std::string WCEPriceText(double Value);
// The requested total of a batch run: at most twelve characters, not negative, brought to the
// hundredth; an empty text is 0. False (and 0) for anything else.
bool WCEAmountFromText(const std::string& Text, double& Value);
// A date of the Czech short form ("15.03.2027") without a time, as a whole day number; false (and
// 0) for an empty text, a time or anything that is no day between the years 1 and 9999.
bool WCEDateFromText(const std::string& Text, double& Value);
// The moment an event was carried out, typed as a date ("15.03.2027") and a time of day
// ("8:30:00"): either may be empty (no date is 0, no time midnight); the time's own day part, if
// the text gave one, is left out. False when a text does not read, BadTime telling whether it was
// the time's.
bool WCEMomentFromTexts(const std::string& DateText, const std::string& TimeText, double& Value, bool& BadTime);
// A record number; false (and 0) for an empty text, a sign, anything but digits, or a number
// past 2147483647.
bool WCEIdFromText(const std::string& Text, std::int32_t& Id);

}  // namespace korvi
