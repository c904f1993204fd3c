#include "base/R_MapImagery.h"

#include <cctype>
#include <cstdio>

#include "base/I_AscKeyValues.h"
#include "base/R_Conv.h"
#include "base/R_Log.h"

namespace korvi {

namespace {

std::string AsciiLower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string ReadAddress(const char* name) {
  try {
    Ref<IAscKeyValues> asc = CurrentAscKeyValues();
    if (!asc) return {};
    const std::string stored = asc->GetKeyValue(asc->InstallationName() + "\\" + name);
    return IsWebAddress(stored) ? stored : std::string();
  } catch (...) {
    return {};
  }
}

bool WriteAddress(const char* what, const char* name, const std::string& value) {
  const auto notStored = [what](const std::string& why) {
    WriteLogFmt(mtErr, "%s: adresa služby nebyla uložena: %s", what, why);
    return false;
  };
  if (!value.empty() && !IsWebAddress(value)) return notStored("není to adresa http nebo https");
  try {
    Ref<IAscKeyValues> asc = CurrentAscKeyValues();
    if (!asc) return notStored("aplikační server není připojen");
    asc->SetKeyValue(asc->InstallationName() + "\\" + name, value);
    return true;
  } catch (const std::exception& e) {
    return notStored(e.what());
  } catch (...) {
    return notStored("neznámá chyba");
  }
}

std::string PercentEncoded(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

}  // namespace

bool IsWebAddress(const std::string& Text) {
  const std::string lower = AsciiLower(Text);
  std::size_t start = 0;
  if (lower.rfind("http://", 0) == 0)
    start = 7;
  else if (lower.rfind("https://", 0) == 0)
    start = 8;
  else
    return false;
  if (start >= Text.size() || Text[start] == '/') return false;
  for (unsigned char c : Text)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

std::string GetStreetViewUrlTemplate() { return ReadAddress("StreetViewUrl"); }
bool SetStreetViewUrlTemplate(const std::string& Template) {
  return WriteAddress("SetStreetViewUrlTemplate", "StreetViewUrl", Template);
}
std::string GetPanoramaScriptUrl() { return ReadAddress("PanoramaScript"); }
bool SetPanoramaScriptUrl(const std::string& Url) { return WriteAddress("SetPanoramaScriptUrl", "PanoramaScript", Url); }

std::string ReplaceTextNoCase(const std::string& Text, const std::string& From, const std::string& To) {
  if (From.empty()) return Text;
  const std::string lower = AsciiLower(Text);
  const std::string from = AsciiLower(From);
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t hit = lower.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(Text, pos, hit - pos);
    out += To;
    pos = hit + from.size();
  }
  out.append(Text, pos, std::string::npos);
  return out;
}

std::string StreetViewUrl(const std::string& Template, double Latitude, double Longitude, int Heading,
                          const std::string& Key) {
  // Eight decimals: a millimetre on the ground, finer than the grid's conversion.
  std::string url = ReplaceTextNoCase(Template, "%latitude%", FloatToStrDot(Latitude, 8));
  url = ReplaceTextNoCase(url, "%longitude%", FloatToStrDot(Longitude, 8));
  url = ReplaceTextNoCase(url, "%heading%", std::to_string(Heading));
  return ReplaceTextNoCase(url, "%key%", PercentEncoded(Key));
}

}  // namespace korvi
