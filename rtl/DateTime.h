#pragma once
// TDateTime: days since 1899-12-30 as a double; the fraction is the time of day. Negative values
// count days before 1899-12-30 with a positive time fraction (the Pascal rule).

#include <array>
#include <cstdint>
#include <string>

#include "rtl/Locale.h"

namespace korvi {

using TDateTime = double;

constexpr double HoursPerDay = 24;
constexpr double MinsPerDay = 24 * 60;
constexpr double SecsPerDay = 24 * 60 * 60;
constexpr double MSecsPerDay = 24.0 * 60 * 60 * 1000;
constexpr int DateDelta = 693594;  // days from 0001-01-01 to 1899-12-30

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);

bool TryEncodeDate(int year, int month, int day, TDateTime& date);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time);
// Raise EConvertError on an impossible date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
void DecodeDate(TDateTime date, int& year, int& month, int& day);
void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec);
// 1 = Sunday ... 7 = Saturday (the Pascal DayOfWeek).
int DayOfWeek(TDateTime date);

TDateTime Now();   // local time
TDateTime Date();  // local date, no time
TDateTime Time();  // local time of day
// Offset of local time from UTC at the moment `value` (local), in minutes east of Greenwich.
int LocalUtcOffsetMinutes(TDateTime localValue);

// FormatDateTime with the Pascal format letters: c d dd ddd dddd ddddd dddddd m mm mmm mmmm
// yy yyyy h hh n nn s ss z zzz t tt am/pm a/p ampm / : "quoted" 'quoted'.
std::string FormatDateTime(const std::string& format, TDateTime value,
                           const TFormatSettings& fs = DefaultFormatSettings());
std::string DateToStr(TDateTime value, const TFormatSettings& fs = DefaultFormatSettings());
std::string TimeToStr(TDateTime value, const TFormatSettings& fs = DefaultFormatSettings());
// Short date and long time; only the date when the time is 0, only the time when the date is 0.
std::string DateTimeToStr(TDateTime value, const TFormatSettings& fs = DefaultFormatSettings());
// Readers of the settings' short date and time forms; Try... return false, the others raise
// EConvertError with a Czech message.
bool TryStrToDate(const std::string& text, TDateTime& value,
                  const TFormatSettings& fs = DefaultFormatSettings());
bool TryStrToTime(const std::string& text, TDateTime& value,
                  const TFormatSettings& fs = DefaultFormatSettings());
bool TryStrToDateTime(const std::string& text, TDateTime& value,
                      const TFormatSettings& fs = DefaultFormatSettings());
TDateTime StrToDate(const std::string& text, const TFormatSettings& fs = DefaultFormatSettings());
TDateTime StrToTime(const std::string& text, const TFormatSettings& fs = DefaultFormatSettings());
TDateTime StrToDateTime(const std::string& text, const TFormatSettings& fs = DefaultFormatSettings());

// The 10-byte Extended (x87 80-bit) stored form, little-endian, converted without the FPU.
using TExtended10 = std::array<std::uint8_t, 10>;
TExtended10 DoubleToExtended(double value);
double ExtendedToDouble(const TExtended10& bytes);  // rounds to nearest; out of range gives ±inf

}  // namespace korvi
