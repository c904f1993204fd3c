#include "base/R_CoordText.h"

#include <cmath>
#include <cstdint>

#include "base/R_Conv.h"
#include "base/R_Jtsk.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

constexpr double RadToDeg = 57.295779513082320877;
constexpr double RadToGrad = 63.661977236758134305;
constexpr double DegToRad = 0.017453292519943295769;
constexpr double GradToRad = 0.015707963267948966192;

// The whole part of a number of degrees for "%d"; a value beyond the integer range is not a
// position anyone can be shown.
std::int64_t WholePart(double v) {
  const double t = std::trunc(v);
  if (!(std::fabs(t) < 9.0e18)) return 0;
  return static_cast<std::int64_t>(t);
}

double Frac(double v) { return v - std::trunc(v); }

int JtskDecimals(TCoordFormat Format) {
  switch (Format) {
    case cfJTSKmm: return 3;
    case cfJTSKcm: return 2;
    case cfJTSKdm: return 1;
    case cfJTSKm: return 0;
    default: return 3;
  }
}

bool IsWgs(TCoordFormat Format) {
  return Format == cfWGSdeg || Format == cfWGSmin || Format == cfWGSsec;
}

std::string FormatTwo(const std::string& Template, const std::string& A, const std::string& B) {
  try {
    return Format(Template, A, B);
  } catch (const Exception&) {
    return Template;
  }
}

bool ReadNumber(const std::string& Text, double& Value) {
  return TryStrToFloat(Trim(Text), Value, CzechFormatSettings());
}

bool OnlyBlanks(const std::string& Text) { return Trim(Text).empty(); }

}  // namespace

std::string DegreesToStr(int Kind, double Degrees) {
  // Minutes or seconds that round up to 60 at the shown precision carry into the next unit
  // (14.9999999999 degrees reads 15° 0,0000000', not 14° 60,0000000').
  const double sign = Degrees < 0 ? -1 : 1;
  switch (Kind) {
    case 0:
      return Format("%0.9f°", Degrees);
    case 1: {
      std::int64_t d = WholePart(Degrees);
      double m = Frac(Degrees) * 60;
      if (std::fabs(std::nearbyint(m * 1e7) / 1e7) >= 60) {
        d += static_cast<std::int64_t>(sign);
        m -= sign * 60;
      }
      return Format("%d° %0.7f'", d, m);
    }
    case 2: {
      if (!std::isfinite(Degrees)) return Format("%d° %2d' %2.5f''", std::int64_t{0}, std::int64_t{0}, Degrees);
      // Degrees, minutes and seconds from one count of the shown unit (a hundred-thousandth of a
      // second), so that a value just below a whole minute and one just above it both read
      // as that minute (48.9 is 48° 54' 0'', never 48° 53' 0'').
      const std::int64_t units = std::llround(std::fabs(Degrees) * 3600e5);
      const auto s = static_cast<std::int64_t>(sign);
      const std::int64_t d = units / 360000000, m = units % 360000000 / 6000000;
      const double sec = static_cast<double>(units % 6000000) / 1e5;
      return Format("%d° %2d' %2.5f''", s * d, s * m, sign * sec);
    }
    default:
      return {};
  }
}

bool TryStrToDegrees(const std::string& Text, double& Degrees) {
  Degrees = 0;
  const std::string text = StringReplaceAll(Text, ".", ",");
  double deg = 0, min = 0, sec = 0;
  const std::size_t degMark = text.find("°");
  if (degMark == std::string::npos) {
    if (!ReadNumber(text, deg)) return false;
    Degrees = deg;
    return true;
  }
  if (!ReadNumber(text.substr(0, degMark), deg)) return false;
  std::string rest = text.substr(degMark + std::string("°").size());
  const std::size_t minMark = rest.find('\'');
  if (minMark == std::string::npos) {
    Degrees = deg;
    return true;
  }
  if (!ReadNumber(rest.substr(0, minMark), min)) return false;
  rest = rest.substr(minMark + 1);
  const std::size_t twoQuotes = rest.find("''");
  const std::size_t dquote = rest.find('"');
  if (twoQuotes == std::string::npos && dquote == std::string::npos) {
    Degrees = deg + min / 60;
    return true;
  }
  // The later of the two marks when both occur.
  std::size_t mark, markLen;
  if (dquote == std::string::npos || (twoQuotes != std::string::npos && twoQuotes > dquote)) {
    mark = twoQuotes;
    markLen = 2;
  } else {
    mark = dquote;
    markLen = 1;
  }
  if (!ReadNumber(rest.substr(0, mark), sec)) return false;
  if (!OnlyBlanks(rest.substr(mark + markLen))) return false;
  Degrees = deg + min / 60 + sec / 3600;
  return true;
}

double StrToDegrees(const std::string& Text) {
  double degrees = 0;
  TryStrToDegrees(Text, degrees);
  return degrees;
}

void DegreesToDegMin(double Degrees, double& Deg, double& Min) {
  Deg = std::trunc(Degrees);
  Min = Frac(Degrees) * 60;
}

void DegreesToDegMinSec(double Degrees, double& Deg, double& Min, double& Sec) {
  double minutes;
  DegreesToDegMin(Degrees, Deg, minutes);
  DegreesToDegMin(minutes, Min, Sec);
}

std::string WGS84ToText(int Kind, const std::string& Template, double Lat, double Lon) {
  return FormatTwo(Template, "N " + DegreesToStr(Kind, Lat), "E " + DegreesToStr(Kind, Lon));
}

std::string CoordToText(const TMapCoordF& Point, TCoordFormat Format,
                        const std::string& Template) {
  if (IsWgs(Format)) {
    double lat = 0, lon = 0;
    JTSKToWGS84(Point, lat, lon);  // an unconvertible point shows the search's last position
    return WGS84ToText(static_cast<int>(Format) - static_cast<int>(cfWGSdeg), Template, lat, lon);
  }
  const int d = JtskDecimals(Format);
  return FormatTwo(Template, "Y " + FormatNumber(Point.Y, d, false) + " m",
                   "X " + FormatNumber(Point.X, d, false) + " m");
}

std::string CoordToMetresText(const TMapCoordF& Point, const std::string& Template) {
  return FormatTwo(Template, FormatNumber(Point.Y, 3, false) + " m",
                   FormatNumber(Point.X, 3, false) + " m");
}

std::string DistanceToStr(TCoordFormat Format, double Length) {
  return FormatNumber(Length, JtskDecimals(Format), false) + " m";
}

double AngleFromRad(TMapAngleFormat Format, double Angle) {
  switch (Format) {
    case afDeg: return Angle * RadToDeg;
    case afGrad: return Angle * RadToGrad;
    default: return Angle;
  }
}

double AngleToRad(TMapAngleFormat Format, double Value) {
  switch (Format) {
    case afDeg: return Value * DegToRad;
    case afGrad: return Value * GradToRad;
    default: return Value;
  }
}

std::string AngleToStr(TMapAngleFormat Format, int Decimals, bool WithSign, double Angle) {
  double v = AngleFromRad(Format, Angle);
  if (Decimals >= 0 && Decimals <= 15) {
    const double k = std::pow(10.0, Decimals);
    const double r = std::nearbyint(v * k) / k;
    if (std::isfinite(r)) v = r;
  }
  std::string s = FloatToStr(v);
  if (WithSign) {
    const auto i = static_cast<std::size_t>(Format);
    s += " ";
    s += i < MapAngleFormatSigns.size() ? std::string(MapAngleFormatSigns[i]) : std::string();
  }
  return s;
}

TMapAngleFormat MapAngleFormatOf(TSettingMapAngleFormat Setting, TMapAngleFormat Common) {
  switch (Setting) {
    case safDeg: return afDeg;
    case safRad: return afRad;
    case safGrad: return afGrad;
    default: return Common;
  }
}

std::string AbscissaToStr(const TAbscissa& Segment, TCoordFormat Format) {
  return CoordToText(Segment.P1, Format, "[%s, %s]") + " - " +
         CoordToText(Segment.P2, Format, "[%s, %s]");
}

}  // namespace korvi
