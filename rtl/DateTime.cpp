#include "rtl/DateTime.h"

#include <bit>
#include <cmath>
#include <ctime>
#include <string_view>

#include "rtl/Exceptions.h"

namespace korvi {

namespace {

constexpr int kDaysBeforeMonth[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};

constexpr std::int64_t kMSecsPerDay = 86400000;
// Days from 0001-01-01 (day 0) to 9999-12-31.
constexpr std::int64_t kLastDayNumber = 3652058;

// Splits a value into its day (days since 1899-12-30, the whole part) and the milliseconds of
// its time (the fraction taken as positive, the Pascal rule for days before 1899-12-30). A time
// that rounds to a whole day moves to midnight of the next calendar day.
bool SplitDateTime(double v, std::int64_t& day, std::int64_t& ms) {
  if (!std::isfinite(v) || std::fabs(v) > 1e9) return false;
  double whole;
  const double frac = std::modf(v, &whole);
  day = static_cast<std::int64_t>(whole);
  ms = std::llround(std::fabs(frac) * MSecsPerDay);
  if (ms >= kMSecsPerDay) {
    ms -= kMSecsPerDay;
    day += 1;
  }
  return true;
}

// Calendar date of a day number (0 = 0001-01-01).
bool DayNumberToDate(std::int64_t n, int& year, int& month, int& day) {
  if (n < 0 || n > kLastDayNumber) return false;
  std::int64_t y = 1;
  y += n / 146097 * 400;
  n %= 146097;
  std::int64_t c = n / 36524;
  if (c == 4) c = 3;  // the last day of a 400-year cycle
  n -= c * 36524;
  y += c * 100;
  y += n / 1461 * 4;
  n %= 1461;
  std::int64_t k = n / 365;
  if (k == 4) k = 3;  // the last day of a leap year
  n -= k * 365;
  y += k;
  year = static_cast<int>(y);
  const int* table = kDaysBeforeMonth[IsLeapYear(year) ? 1 : 0];
  int m = 1;
  while (n >= table[m]) ++m;
  month = m;
  day = static_cast<int>(n - table[m - 1]) + 1;
  return true;
}

std::string Pad(int value, int digits) {
  std::string s = std::to_string(value < 0 ? -value : value);
  if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<std::size_t>(digits) - s.size(), '0');
  return value < 0 ? "-" + s : s;
}

bool StartsWithNoCase(std::string_view s, std::size_t at, std::string_view what) {
  if (what.empty() || at + what.size() > s.size()) return false;
  for (std::size_t i = 0; i < what.size(); ++i) {
    char a = s[at + i], b = what[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
    if (a != b) return false;
  }
  return true;
}

// The Pascal DateTimeToString.
class TDateTimeWriter {
public:
  TDateTimeWriter(TDateTime value, const TFormatSettings& fs) : FValue(value), FFs(fs) {
    std::int64_t day = 0, ms = 0;
    if (SplitDateTime(value, day, ms)) {
      DayNumberToDate(day + DateDelta - 1, FYear, FMonth, FDay);
      FHour = static_cast<int>(ms / 3600000);
      FMin = static_cast<int>(ms / 60000 % 60);
      FSec = static_cast<int>(ms / 1000 % 60);
      FMSec = static_cast<int>(ms % 1000);
    }
  }

  void Append(std::string_view fmt, int level) {
    if (level >= 2) return;  // a format named inside a named format is not expanded again
    char lastToken = ' ';
    bool use12Hour = false;
    std::size_t i = 0;
    while (i < fmt.size()) {
      const char starter = fmt[i++];
      char token = starter;
      if (token >= 'a' && token <= 'z') token = static_cast<char>(token - 32);
      if (token >= 'A' && token <= 'Z') {
        if (token == 'M' && lastToken == 'H') token = 'N';  // "h:mm" means minutes
        lastToken = token;
      }
      auto count = [&] {
        int n = 1;
        while (i < fmt.size() && fmt[i] == starter) {
          ++n;
          ++i;
        }
        return n;
      };
      switch (token) {
        case 'Y': {
          const int n = count();
          FOut += n <= 2 ? Pad(FYear % 100, 2) : Pad(FYear, 4);
          break;
        }
        case 'M': {
          const int n = count();
          if (n <= 2)
            FOut += Pad(FMonth, n);
          else
            FOut += MonthName(n == 3);
          break;
        }
        case 'D': {
          const int n = count();
          if (n <= 2)
            FOut += Pad(FDay, n);
          else if (n == 3)
            FOut += DayName(true);
          else if (n == 4)
            FOut += DayName(false);
          else
            Append(n == 5 ? FFs.ShortDateFormat : FFs.LongDateFormat, level + 1);
          break;
        }
        case 'H': {
          const int n = count();
          // A 12-hour clock when an am/pm marker follows before the next hour.
          bool quoted = false;
          for (std::size_t p = i; p < fmt.size(); ++p) {
            const char c = fmt[p];
            if (c == '\'' || c == '"') {
              quoted = !quoted;
            } else if (!quoted && (c == 'a' || c == 'A')) {
              if (StartsWithNoCase(fmt, p, "AM/PM") || StartsWithNoCase(fmt, p, "A/P") ||
                  StartsWithNoCase(fmt, p, "AMPM"))
                use12Hour = true;
              break;
            } else if (!quoted && (c == 'h' || c == 'H')) {
              break;
            }
          }
          int h = FHour;
          if (use12Hour) h = h == 0 ? 12 : h > 12 ? h - 12 : h;
          FOut += Pad(h, n > 2 ? 2 : n);
          break;
        }
        case 'N': {
          const int n = count();
          FOut += Pad(FMin, n > 2 ? 2 : n);
          break;
        }
        case 'S': {
          const int n = count();
          FOut += Pad(FSec, n > 2 ? 2 : n);
          break;
        }
        case 'Z': {
          const int n = count();
          FOut += Pad(FMSec, n > 3 ? 3 : n);
          break;
        }
        case 'T': {
          const int n = count();
          Append(n == 1 ? FFs.ShortTimeFormat : FFs.LongTimeFormat, level + 1);
          break;
        }
        case 'A': {
          const std::size_t p = i - 1;
          if (StartsWithNoCase(fmt, p, "AM/PM")) {
            FOut.append(fmt.substr(FHour >= 12 ? p + 3 : p, 2));  // as the format writes it
            i = p + 5;
            use12Hour = true;
          } else if (StartsWithNoCase(fmt, p, "A/P")) {
            FOut.append(fmt.substr(FHour >= 12 ? p + 2 : p, 1));
            i = p + 3;
            use12Hour = true;
          } else if (StartsWithNoCase(fmt, p, "AMPM")) {
            FOut += FHour < 12 ? FFs.TimeAMString : FFs.TimePMString;
            i = p + 4;
            use12Hour = true;
          } else if (StartsWithNoCase(fmt, p, "AAAA")) {
            FOut += DayName(false);
            i = p + 4;
          } else if (StartsWithNoCase(fmt, p, "AAA")) {
            FOut += DayName(true);
            i = p + 3;
          } else {
            FOut += starter;
          }
          break;
        }
        case 'C':
          count();
          Append(FFs.ShortDateFormat, level + 1);
          if (FHour != 0 || FMin != 0 || FSec != 0) {
            FOut += ' ';
            Append(FFs.LongTimeFormat, level + 1);
          }
          break;
        case '/':
          FOut += FFs.DateSeparator;
          break;
        case ':':
          FOut += FFs.TimeSeparator;
          break;
        case '\'':
        case '"': {
          const std::size_t close = fmt.find(starter, i);
          const std::size_t end = close == std::string_view::npos ? fmt.size() : close;
          FOut.append(fmt.substr(i, end - i));
          i = close == std::string_view::npos ? end : close + 1;
          break;
        }
        default:
          FOut += starter;
      }
    }
  }

  std::string Result() { return std::move(FOut); }

private:
  std::string MonthName(bool shortName) const {
    if (FMonth < 1 || FMonth > 12) return {};
    return (shortName ? FFs.ShortMonthNames : FFs.LongMonthNames)[static_cast<std::size_t>(FMonth - 1)];
  }
  std::string DayName(bool shortName) const {
    const int dow = DayOfWeek(FValue);
    if (dow < 1) return {};
    return (shortName ? FFs.ShortDayNames : FFs.LongDayNames)[static_cast<std::size_t>(dow - 1)];
  }

  TDateTime FValue;
  const TFormatSettings& FFs;
  int FYear = 0, FMonth = 0, FDay = 0, FHour = 0, FMin = 0, FSec = 0, FMSec = 0;
  std::string FOut;
};

// ---------------------------------------------------------------------------------------------
// Reading dates and times.

class TDateScanner {
public:
  TDateScanner(std::string_view s, const TFormatSettings& fs) : FS(s), FFs(fs) {}

  void SkipBlanks() {
    while (FPos < FS.size() && static_cast<unsigned char>(FS[FPos]) <= ' ') ++FPos;
  }
  bool AtEnd() {
    SkipBlanks();
    return FPos >= FS.size();
  }
  bool Number(int& value, int& digits, int maxDigits = 4) {
    SkipBlanks();
    std::size_t p = FPos;
    value = 0;
    while (p < FS.size() && FS[p] >= '0' && FS[p] <= '9' && static_cast<int>(p - FPos) < maxDigits)
      value = value * 10 + (FS[p++] - '0');
    digits = static_cast<int>(p - FPos);
    if (digits == 0 || (p < FS.size() && FS[p] >= '0' && FS[p] <= '9')) return false;
    FPos = p;
    return true;
  }
  bool Text(std::string_view what) {
    SkipBlanks();
    if (!StartsWithNoCase(FS, FPos, what)) return false;
    FPos += what.size();
    return true;
  }
  std::size_t Position() const { return FPos; }
  void SetPosition(std::size_t p) { FPos = p; }

  bool Date(TDateTime& value) {
    enum { DMY, MDY, YMD } order = DMY;
    for (std::size_t k = 0; k < FFs.ShortDateFormat.size(); ++k) {
      const char c = FFs.ShortDateFormat[k];
      if (c == '\'' || c == '"') {
        const std::size_t close = FFs.ShortDateFormat.find(c, k + 1);
        if (close == std::string::npos) break;
        k = close;
        continue;
      }
      if (c == 'd' || c == 'D') break;
      if (c == 'm' || c == 'M') {
        order = MDY;
        break;
      }
      if (c == 'y' || c == 'Y') {
        order = YMD;
        break;
      }
    }
    const std::string& sep = FFs.DateSeparator.empty() ? std::string(".") : FFs.DateSeparator;
    int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
    if (!Number(n1, l1) || !Text(sep) || !Number(n2, l2)) return false;
    bool three = false;
    const std::size_t afterTwo = FPos;
    if (Text(sep)) {
      const std::size_t afterSep = FPos;
      if (Number(n3, l3)) {
        three = true;
        const std::size_t afterThree = FPos;
        if (!Text(sep)) FPos = afterThree;  // "1.2.2024." as Czech writing allows
      } else {
        FPos = afterSep;  // "1.2." is a day and month
      }
    } else {
      FPos = afterTwo;
    }
    int y, m, d, yDigits;
    if (three) {
      if (order == YMD) {
        y = n1, yDigits = l1, m = n2, d = n3;
      } else {
        y = n3, yDigits = l3;
        m = order == DMY ? n2 : n1;
        d = order == DMY ? n1 : n2;
      }
    } else {
      int cm, cd;
      DecodeDate(Now(), y, cm, cd);
      yDigits = 4;
      m = order == DMY ? n2 : n1;
      d = order == DMY ? n1 : n2;
    }
    if (yDigits <= 2) {
      int cy, cm, cd;
      DecodeDate(Now(), cy, cm, cd);
      cy -= FFs.TwoDigitYearCenturyWindow;
      y += cy / 100 * 100;
      if (FFs.TwoDigitYearCenturyWindow > 0 && y < cy) y += 100;
    }
    return TryEncodeDate(y, m, d, value);
  }

  bool Time(TDateTime& value) {
    int base = -1;
    if (Text(FFs.TimeAMString) || Text("AM"))
      base = 0;
    else if (Text(FFs.TimePMString) || Text("PM"))
      base = 12;
    const std::string& sep = FFs.TimeSeparator.empty() ? std::string(":") : FFs.TimeSeparator;
    int h, n, s = 0, ms = 0, len;
    if (!Number(h, len) || !Text(sep) || !Number(n, len)) return false;
    const std::size_t afterMinutes = FPos;
    if (Text(sep)) {
      if (!Number(s, len)) return false;
      // A decimal part of the second, read as a fraction: ",5" is 500 ms.
      if (!FFs.DecimalSeparator.empty() && FS.substr(FPos, FFs.DecimalSeparator.size()) == FFs.DecimalSeparator) {
        FPos += FFs.DecimalSeparator.size();
        std::size_t p = FPos;
        int digits = 0;
        while (p < FS.size() && FS[p] >= '0' && FS[p] <= '9' && digits < 3) {
          ms = ms * 10 + (FS[p++] - '0');
          ++digits;
        }
        if (digits == 0 || (p < FS.size() && FS[p] >= '0' && FS[p] <= '9')) return false;
        for (int k = digits; k < 3; ++k) ms *= 10;
        FPos = p;
      }
    } else {
      FPos = afterMinutes;
    }
    if (base < 0) {
      if (Text(FFs.TimeAMString) || Text("AM"))
        base = 0;
      else if (Text(FFs.TimePMString) || Text("PM"))
        base = 12;
    }
    if (base >= 0) {
      if (h == 0 || h > 12) return false;
      if (h == 12) h = 0;
      h += base;
    }
    return TryEncodeTime(h, n, s, ms, value);
  }

private:
  std::string_view FS;
  const TFormatSettings& FFs;
  std::size_t FPos = 0;
};

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  return date < 0 ? date - time : date + time;
}

// ---------------------------------------------------------------------------------------------
// Extended.

// m * 2^-s rounded to nearest, ties to even (s >= 0).
std::uint64_t ShiftRoundEven(std::uint64_t m, int s) {
  if (s == 0) return m;
  if (s > 64) return 0;  // below half of the unit
  std::uint64_t q, rem, half;
  if (s == 64) {
    q = 0;
    rem = m;
    half = std::uint64_t{1} << 63;
  } else {
    q = m >> s;
    rem = m & ((std::uint64_t{1} << s) - 1);
    half = std::uint64_t{1} << (s - 1);
  }
  if (rem > half || (rem == half && (q & 1))) ++q;
  return q;
}

}  // namespace

// -----------------------------------------------------------------------------------------------

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInAMonth(int year, int month) {
  if (month < 1 || month > 12) return 0;
  const int* t = kDaysBeforeMonth[IsLeapYear(year) ? 1 : 0];
  return t[month] - t[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
    return false;
  const int y = year - 1;
  const int days = y * 365 + y / 4 - y / 100 + y / 400 + kDaysBeforeMonth[IsLeapYear(year) ? 1 : 0][month - 1] +
                   day - DateDelta;
  date = days;
  return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
    return false;
  time = (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime d;
  if (!TryEncodeDate(year, month, day, d))
    throw EConvertError("Neplatné datum " + std::to_string(day) + "." + std::to_string(month) + "." +
                        std::to_string(year));
  return d;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime t;
  if (!TryEncodeTime(hour, min, sec, msec, t))
    throw EConvertError("Neplatný čas " + std::to_string(hour) + ":" + Pad(min, 2) + ":" + Pad(sec, 2) + "," +
                        Pad(msec, 3));
  return t;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
  return ComposeDateTime(EncodeDate(year, month, day), EncodeTime(hour, min, sec, msec));
}

void DecodeDate(TDateTime date, int& year, int& month, int& day) {
  std::int64_t d, ms;
  if (!SplitDateTime(date, d, ms) || !DayNumberToDate(d + DateDelta - 1, year, month, day)) {
    year = month = day = 0;  // not a date of years 1..9999
  }
}

void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec) {
  std::int64_t d, ms;
  if (!SplitDateTime(time, d, ms)) ms = 0;
  hour = static_cast<int>(ms / 3600000);
  min = static_cast<int>(ms / 60000 % 60);
  sec = static_cast<int>(ms / 1000 % 60);
  msec = static_cast<int>(ms % 1000);
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec) {
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, min, sec, msec);
}

int DayOfWeek(TDateTime date) {
  std::int64_t d, ms;
  if (!SplitDateTime(date, d, ms)) return 0;
  // Day number DateDelta + d counts 0001-01-01, a Monday, as 1.
  std::int64_t r = (d + DateDelta) % 7;
  if (r < 0) r += 7;
  return static_cast<int>(r) + 1;
}

TDateTime Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  TDateTime date = 0, time = 0;
  if (!TryEncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, date)) return 0;
  // A leap second (tm_sec 60) is shown as the last millisecond of its minute.
  const int sec = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  const int msec = tm.tm_sec > 59 ? 999 : static_cast<int>(ts.tv_nsec / 1000000);
  TryEncodeTime(tm.tm_hour, tm.tm_min, sec, msec, time);
  return date + time;
}

TDateTime Date() { return std::floor(Now()); }

TDateTime Time() {
  const TDateTime n = Now();
  return n - std::floor(n);
}

int LocalUtcOffsetMinutes(TDateTime localValue) {
  int y, mo, d, h, mi, s, ms;
  DecodeDateTime(localValue, y, mo, d, h, mi, s, ms);
  std::tm tm{};
  std::time_t t;
  if (y == 0) {
    t = std::time(nullptr);  // not a date: the offset now
  } else {
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;  // let the zone rules decide summer time
    t = std::mktime(&tm);
  }
  std::tm local{};
  if (!localtime_r(&t, &local)) return 0;
  return static_cast<int>(local.tm_gmtoff / 60);
}

std::string FormatDateTime(const std::string& format, TDateTime value, const TFormatSettings& fs) {
  TDateTimeWriter w(value, fs);
  w.Append(format.empty() ? std::string_view("c") : std::string_view(format), 0);
  return w.Result();
}

std::string DateToStr(TDateTime value, const TFormatSettings& fs) {
  return FormatDateTime(fs.ShortDateFormat, value, fs);
}

std::string TimeToStr(TDateTime value, const TFormatSettings& fs) {
  return FormatDateTime(fs.LongTimeFormat, value, fs);
}

std::string DateTimeToStr(TDateTime value, const TFormatSettings& fs) {
  int h, n, s, ms;
  DecodeTime(value, h, n, s, ms);
  const bool noTime = h == 0 && n == 0 && s == 0;
  std::int64_t day = 0, msOfDay;
  const bool noDate = SplitDateTime(value, day, msOfDay) && day == 0;
  if (noTime) return DateToStr(value, fs);
  if (noDate) return TimeToStr(value, fs);
  return DateToStr(value, fs) + " " + TimeToStr(value, fs);
}

bool TryStrToDate(const std::string& text, TDateTime& value, const TFormatSettings& fs) {
  TDateScanner sc(text, fs);
  TDateTime d;
  if (!sc.Date(d) || !sc.AtEnd()) return false;
  value = d;
  return true;
}

bool TryStrToTime(const std::string& text, TDateTime& value, const TFormatSettings& fs) {
  TDateScanner sc(text, fs);
  TDateTime t;
  if (!sc.Time(t) || !sc.AtEnd()) return false;
  value = t;
  return true;
}

bool TryStrToDateTime(const std::string& text, TDateTime& value, const TFormatSettings& fs) {
  TDateScanner sc(text, fs);
  TDateTime d, t;
  if (sc.Date(d)) {
    if (sc.AtEnd()) {
      value = d;
      return true;
    }
    if (sc.Time(t) && sc.AtEnd()) {
      value = ComposeDateTime(d, t);
      return true;
    }
  }
  return TryStrToTime(text, value, fs);
}

TDateTime StrToDate(const std::string& text, const TFormatSettings& fs) {
  TDateTime v;
  if (!TryStrToDate(text, v, fs)) throw EConvertError("'" + text + "' není platné datum");
  return v;
}

TDateTime StrToTime(const std::string& text, const TFormatSettings& fs) {
  TDateTime v;
  if (!TryStrToTime(text, v, fs)) throw EConvertError("'" + text + "' není platný čas");
  return v;
}

TDateTime StrToDateTime(const std::string& text, const TFormatSettings& fs) {
  TDateTime v;
  if (!TryStrToDateTime(text, v, fs)) throw EConvertError("'" + text + "' není platné datum a čas");
  return v;
}

// -----------------------------------------------------------------------------------------------
// Extended: 64-bit mantissa with an explicit integer bit, then 15-bit exponent (bias 16383) and
// the sign, little-endian.

TExtended10 DoubleToExtended(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = bits >> 63;
  const int expField = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t frac = bits & ((std::uint64_t{1} << 52) - 1);
  std::uint64_t mantissa = 0;
  int exponent = 0;
  if (expField == 0x7FF) {
    exponent = 0x7FFF;  // infinity, or a NaN keeping its payload and quiet bit
    mantissa = (std::uint64_t{1} << 63) | (frac << 11);
  } else if (expField != 0) {
    exponent = expField - 1023 + 16383;
    mantissa = (std::uint64_t{1} << 63) | (frac << 11);
  } else if (frac != 0) {
    // Subnormal double: frac * 2^-1074, a normal number for Extended.
    const int top = 63 - std::countl_zero(frac);
    mantissa = frac << (63 - top);
    exponent = top - 1074 + 16383;
  }
  TExtended10 out{};
  for (int i = 0; i < 8; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(mantissa >> (8 * i));
  const unsigned se = static_cast<unsigned>(exponent) | (negative ? 0x8000u : 0u);
  out[8] = static_cast<std::uint8_t>(se & 0xFF);
  out[9] = static_cast<std::uint8_t>(se >> 8);
  return out;
}

double ExtendedToDouble(const TExtended10& bytes) {
  std::uint64_t m = 0;
  for (int i = 7; i >= 0; --i) m = (m << 8) | bytes[static_cast<std::size_t>(i)];
  const unsigned se = bytes[8] | (static_cast<unsigned>(bytes[9]) << 8);
  const std::uint64_t sign = static_cast<std::uint64_t>(se >> 15) << 63;
  const int e = static_cast<int>(se & 0x7FFF);
  constexpr std::uint64_t fracMask = (std::uint64_t{1} << 52) - 1;
  if (e == 0x7FFF) {
    const std::uint64_t fraction = m & ~(std::uint64_t{1} << 63);
    if (fraction == 0 && (m >> 63)) return std::bit_cast<double>(sign | (std::uint64_t{0x7FF} << 52));
    // A NaN (also the invalid forms without the integer bit); the payload's top bits survive.
    std::uint64_t payload = (fraction >> 11) & fracMask;
    if (payload == 0) payload = std::uint64_t{1} << 51;
    return std::bit_cast<double>(sign | (std::uint64_t{0x7FF} << 52) | payload);
  }
  if (m == 0) return std::bit_cast<double>(sign);
  // value = m * 2^(E - 63) with E the unbiased exponent; denormals (e = 0) use E = 1 - 16383, and
  // a mantissa without its integer bit is taken for the number it spells.
  const int lz = std::countl_zero(m);
  m <<= lz;
  const int b = (e == 0 ? 1 : e) - 16383 - lz;  // value = 1.f * 2^b
  if (b > 1023) return std::bit_cast<double>(sign | (std::uint64_t{0x7FF} << 52));
  if (b >= -1022) {
    std::uint64_t q = ShiftRoundEven(m, 11);  // 53 bits, possibly 2^53 after rounding up
    int be = b;
    if (q >> 53) {
      q >>= 1;
      ++be;
    }
    if (be > 1023) return std::bit_cast<double>(sign | (std::uint64_t{0x7FF} << 52));
    return std::bit_cast<double>(sign | (static_cast<std::uint64_t>(be + 1023) << 52) | (q & fracMask));
  }
  // Subnormal double: units of 2^-1074. m * 2^(b - 63) = q * 2^-1074 with q = m >> (-1011 - b).
  // A q rounded up to 2^52 is the smallest normal number, which the same bits express.
  const std::uint64_t q = ShiftRoundEven(m, -1011 - b);
  return std::bit_cast<double>(sign | q);
}

}  // namespace korvi
