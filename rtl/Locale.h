#pragma once
// Number, date and time formats. The system formats for a Czech user whatever the process locale
// is: the settings are fixed in code (Windows' Czech defaults), never read from the environment.

#include <array>
#include <string>

namespace korvi {

struct TFormatSettings {
  std::string DecimalSeparator;   // ","
  std::string ThousandSeparator;  // " " (a plain blank)
  std::string DateSeparator;      // "."
  std::string TimeSeparator;      // ":"
  std::string ShortDateFormat;    // "dd.mm.yyyy"   (FormatDateTime letters: m is month, n is minute)
  std::string LongDateFormat;     // "d. mmmm yyyy"
  std::string ShortTimeFormat;    // "h:nn"
  std::string LongTimeFormat;     // "h:nn:ss"
  std::string TimeAMString;       // "dop."
  std::string TimePMString;       // "odp."
  std::string CurrencyString;     // "Kč"
  int CurrencyFormat = 3;         // 0 "$n", 1 "n$", 2 "$ n", 3 "n $"
  int NegCurrFormat = 8;          // the 16 Windows forms; 8 is "-n $"
  int CurrencyDecimals = 2;
  std::array<std::string, 12> ShortMonthNames;  // "led" ...
  std::array<std::string, 12> LongMonthNames;   // "leden" ...
  std::array<std::string, 7> ShortDayNames;     // from Sunday: "ne", "po", ...
  std::array<std::string, 7> LongDayNames;      // from Sunday: "neděle", ...
  int TwoDigitYearCenturyWindow = 50;
};

// The Czech settings, fixed in code.
const TFormatSettings& CzechFormatSettings();
// The settings used by every routine that takes none: the Czech settings.
const TFormatSettings& DefaultFormatSettings();
// Settings for machine-neutral text: "." decimal, no grouping, ISO-like dates.
const TFormatSettings& InvariantFormatSettings();

}  // namespace korvi
