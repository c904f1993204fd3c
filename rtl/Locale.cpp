#include "rtl/Locale.h"

namespace korvi {

namespace {

// Built as aggregates: member-by-member assignment trips a false -Wrestrict alarm of g++ 12 at -O3.
TFormatSettings MakeCzech() {
  return TFormatSettings{
      .DecimalSeparator = ",",
      // Windows writes a no-break space here; a plain blank is what users type and what stored
      // texts of the system carry, so the readers and writers agree on it.
      .ThousandSeparator = " ",
      .DateSeparator = ".",
      .TimeSeparator = ":",
      .ShortDateFormat = "dd.mm.yyyy",
      .LongDateFormat = "d. mmmm yyyy",
      .ShortTimeFormat = "h:nn",
      .LongTimeFormat = "h:nn:ss",
      .TimeAMString = "dop.",
      .TimePMString = "odp.",
      .CurrencyString = "Kč",
      .CurrencyFormat = 3,  // "n Kč"
      .NegCurrFormat = 8,   // "-n Kč"
      .CurrencyDecimals = 2,
      .ShortMonthNames = {"led", "úno", "bře", "dub", "kvě", "čvn", "čvc", "srp", "zář", "říj", "lis", "pro"},
      .LongMonthNames = {"leden", "únor", "březen", "duben", "květen", "červen", "červenec", "srpen", "září",
                         "říjen", "listopad", "prosinec"},
      .ShortDayNames = {"ne", "po", "út", "st", "čt", "pá", "so"},
      .LongDayNames = {"neděle", "pondělí", "úterý", "středa", "čtvrtek", "pátek", "sobota"},
      .TwoDigitYearCenturyWindow = 50,
  };
}

TFormatSettings MakeInvariant() {
  return TFormatSettings{
      .DecimalSeparator = ".",
      .ThousandSeparator = ",",  // only where a format asks for grouping; FloatToStr never groups
      .DateSeparator = "-",
      .TimeSeparator = ":",
      .ShortDateFormat = "yyyy-mm-dd",
      .LongDateFormat = "yyyy-mm-dd",
      .ShortTimeFormat = "hh:nn",
      .LongTimeFormat = "hh:nn:ss",
      .TimeAMString = "AM",
      .TimePMString = "PM",
      .CurrencyString = "\xC2\xA4",  // the generic currency sign
      .CurrencyFormat = 0,
      .NegCurrFormat = 0,
      .CurrencyDecimals = 2,
      .ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
      .LongMonthNames = {"January", "February", "March", "April", "May", "June", "July", "August", "September",
                         "October", "November", "December"},
      .ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
      .LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
      .TwoDigitYearCenturyWindow = 50,
  };
}

}  // namespace

const TFormatSettings& CzechFormatSettings() {
  static const TFormatSettings fs = MakeCzech();
  return fs;
}

const TFormatSettings& DefaultFormatSettings() { return CzechFormatSettings(); }

const TFormatSettings& InvariantFormatSettings() {
  static const TFormatSettings fs = MakeInvariant();
  return fs;
}

}  // namespace korvi
