#include "economics/R_WCEEntry.h"

#include <cmath>
#include <cstdlib>

#include "rtl/DateTime.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"

namespace korvi {

bool WCEPriceFromText(const std::string& Text, double& Value) {
  std::string t;
  for (char c : Text) {
    if (c == ' ' || c == '\t') continue;
    t += c == ',' ? '.' : c;
  }
  Value = 0;
  if (t.empty()) return true;
  // Digits with at most one decimal point and a leading sign: no exponents, no "inf" or "nan".
  bool digits = false, point = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else if (!((c == '-' || c == '+') && i == 0)) {
      return false;
    }
  }
  if (!digits) return false;
  const double v = std::strtod(t.c_str(), nullptr);
  if (!std::isfinite(v) || std::fabs(v) >= 1e12) return false;
  Value = v;
  return true;
}

bool WCEAmountFromText(const std::string& Text, double& Value) {
  Value = 0;
  double v = 0;
  if (Text.size() > 12 || !WCEPriceFromText(Text, v) || v < 0) return false;
  Value = std::round(v * 100) / 100;
  return true;
}

bool WCEDateFromText(const std::string& Text, double& Value) {
  Value = 0;
  const std::string t = Trim(Text);
  // Day, month and year only: a time or any other character is no date of this field.
  for (char c : t)
    if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
  TDateTime d = 0;
  if (t.empty() || !TryStrToDate(t, d, CzechFormatSettings())) return false;
  if (!std::isfinite(d) || d < -693593 || d > 2958465) return false;
  Value = std::floor(d);
  return true;
}

bool WCEMomentFromTexts(const std::string& DateText, const std::string& TimeText, double& Value, bool& BadTime) {
  Value = 0;
  BadTime = false;
  TDateTime day = 0, time = 0;
  const std::string date = Trim(DateText), clock = Trim(TimeText);
  if (!date.empty() && !TryStrToDate(date, day, CzechFormatSettings())) return false;
  if (!clock.empty() && !TryStrToTime(clock, time, CzechFormatSettings())) {
    BadTime = true;
    return false;
  }
  Value = day == 0 ? 0 : std::floor(day) + (time - std::floor(time));
  return true;
}

std::string WCEPriceText(double Value) { return FormatFloat("0.00", Value, CzechFormatSettings()); }

bool WCEIdFromText(const std::string& Text, std::int32_t& Id) {
  Id = 0;
  const std::string t = Trim(Text);
  if (t.empty() || t.size() > 10) return false;
  std::int64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > 2147483647) return false;
  Id = static_cast<std::int32_t>(v);
  return true;
}

}  // namespace korvi
