#include "shell/paint/R_StatusHint.h"

#include <cmath>
#include <cstdlib>

#include "rtl/Locale.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

bool HintStartsWith(const std::string& S, const char* Prefix) { return S.rfind(Prefix, 0) == 0; }

}  // namespace

std::string StatusLongHint(const std::string& Hint) {
  std::string h = Hint;
  for (char& c : h)
    if (c == '\r' || c == '\n') c = ' ';
  const std::size_t bar = h.find('|');
  return bar == std::string::npos ? h : h.substr(bar + 1);
}

double StatusCoordNumber(const std::string& Text) {
  std::string t;
  t.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == ' ') continue;
    if (static_cast<unsigned char>(Text[i]) == 0xC2 && i + 1 < Text.size() &&
        static_cast<unsigned char>(Text[i + 1]) == 0xA0) {
      ++i;  // a no-break blank between groups
      continue;
    }
    t += Text[i];
  }
  double v = 0;
  if (TryStrToFloat(t, v) && std::isfinite(v)) return v;
  // The invariant form as well: the hint may come from code that writes "."
  if (TryStrToFloat(t, v, InvariantFormatSettings()) && std::isfinite(v)) return v;
  return 0;
}

TStatusHint DecodeStatusHint(const std::string& Hint, const TStatusCodeBookText& CodeBookText) {
  TStatusHint out;
  out.Text = Hint;
  std::string& hint = out.Text;
  if (HintStartsWith(hint, "%CODEBOOK:")) {
    const std::string rest = hint.substr(10);
    const std::size_t colon = rest.find(':');
    const std::string name = rest.substr(0, colon);
    std::int64_t code = 0;
    if (colon != std::string::npos) TryStrToInt64(rest.substr(colon + 1), code);
    std::string text;
    if (CodeBookText && CodeBookText(name, code, text)) hint = text;
  }
  if (const std::size_t at = hint.find("%COORD:"); at != std::string::npos) {
    const std::string rest = hint.substr(at + 7);
    hint.resize(at);
    const std::size_t semi = rest.find(';');
    out.HasCoord = true;
    out.Coord.Y = StatusCoordNumber(rest.substr(0, semi));
    out.Coord.X = semi == std::string::npos ? 0 : StatusCoordNumber(rest.substr(semi + 1));
  }
  if (HintStartsWith(hint, "%VIEW:")) {
    out.Kind = shkView;
    out.Index = StrToIntDef(hint.substr(6), -1);
  } else if (HintStartsWith(hint, "%VIEWTO:")) {
    out.Kind = shkViewTo;
    out.Index = StrToIntDef(hint.substr(8), 0);
  } else if (HintStartsWith(hint, "%GRFSAMPLE:")) {
    hint = "Ukázka: " + hint.substr(11);
  } else if (HintStartsWith(hint, "%LOGTEXT:")) {
    const std::string rest = hint.substr(9);
    const std::size_t first = rest.find('\\'), last = rest.rfind('\\');
    // A text without parts is shown once rather than twice, and a hint without a reason (an
    // action that may start now) without empty brackets.
    if (first == std::string::npos)
      hint = rest;
    else if (first == 0)
      hint = rest.substr(last + 1);
    else
      hint = rest.substr(last + 1) + " (" + rest.substr(0, first) + ")";
    out.Kind = shkLogText;
  }
  return out;
}

void CutStatusVehicleMarker(std::string& Hint) {
  if (const std::size_t at = Hint.find("%VEHICLE:"); at != std::string::npos) Hint.resize(at);
}

}  // namespace korvi
