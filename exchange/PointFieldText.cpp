#include "exchange/PointFieldText.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "base/R_Jtsk.h"

namespace korvi {

namespace {

bool PfBlank(char C) { return static_cast<unsigned char>(C) <= ' '; }

}  // namespace

std::string CollapseSeparators(const std::string& Line, char Separator) {
  std::string r;
  r.reserve(Line.size());
  for (std::size_t i = 0; i < Line.size(); ++i)
    if (Line[i] != Separator || i == 0 || Line[i - 1] != Separator) r += Line[i];
  return r;
}

double PointFieldNumber(const std::string& Field) {
  std::string t = Field;
  for (char& c : t)
    if (c == ',') c = '.';
  std::size_t at = 0;
  if (!t.empty() && t[0] == '+') at = 1;
  // A sign after a plus is no number.
  if (at == 1 && t.size() > 1 && t[1] == '-') return 0;
  double v = 0;
  const char* end = t.data() + t.size();
  const auto r = std::from_chars(t.data() + at, end, v, std::chars_format::fixed);
  if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return 0;
  return v;
}

TPointFieldLine ParsePointFieldLine(const std::string& Line, const TPointFieldFormat& Format) {
  TPointFieldLine r;
  std::size_t b = 0, e = Line.size();
  while (b < e && PfBlank(Line[b])) ++b;
  while (e > b && PfBlank(Line[e - 1])) --e;
  const std::string line = CollapseSeparators(Line.substr(b, e - b), Format.Separator);
  std::vector<std::string> fields;
  std::size_t at = 0;
  while (fields.size() < 3) {
    const std::size_t next = line.find(Format.Separator, at);
    if (next == std::string::npos) {
      // Text after the last separator is a field only when there is some.
      if (at < line.size()) fields.push_back(line.substr(at));
      break;
    }
    fields.push_back(line.substr(at, next - at));
    at = next + 1;
  }
  if (fields.size() < 3) {
    r.Kind = pflShort;
    return r;
  }
  r.Id = fields[0];
  double a = std::fabs(PointFieldNumber(fields[1]));
  double c = std::fabs(PointFieldNumber(fields[2]));
  if (a == 0 || c == 0) {
    r.Kind = pflZero;
    return r;
  }
  if (Format.SwapXY) std::swap(a, c);
  if (Format.Coord == pfcWGS84) {
    TMapCoordF p;
    if (!WGS84ToJTSK(a, c, p)) {
      r.Kind = pflRefused;
      return r;
    }
    r.Point = p;
  } else {
    const double div = Format.Unit == pfuCentimetre ? 100.0 : Format.Unit == pfuMillimetre ? 1000.0 : 1.0;
    r.Point = TMapCoordF{a / div, c / div};
  }
  r.Kind = pflPoint;
  return r;
}

std::string PointFieldLabel(const std::string& Id, int Count) {
  if (Count <= 0 || Id.size() <= static_cast<std::size_t>(Count)) return Id;
  return Id.substr(Id.size() - static_cast<std::size_t>(Count));
}

}  // namespace korvi
