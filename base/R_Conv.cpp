#include "base/R_Conv.h"

#include <atomic>
#include <chrono>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/R_Common.h"
#include "base/R_Log.h"
#include "rtl/Exceptions.h"
#include "rtl/Stream.h"
#include "rtl/SysUtils.h"

namespace korvi {

// ---------------------------------------------------------------------------------------------
// Base64

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64Encode(const std::uint8_t* p, std::size_t n) {
  std::string out;
  out.reserve((n + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    std::uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  if (n - i == 1) {
    std::uint32_t v = p[i] << 16;
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out += "==";
  } else if (n - i == 2) {
    std::uint32_t v = (p[i] << 16) | (p[i + 1] << 8);
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    out.push_back('=');
  }
  return out;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

TBytes Base64Decode(const std::string& text) {
  TBytes out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t acc = 0;
  int bits = 0;
  bool fill = false;
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
    if (c == '=') {
      fill = true;
      continue;
    }
    int v = Base64Value(c);
    if (v < 0 || fill) throw EConvertError("Neplatný text v kódování Base64");
    acc = (acc << 6) | std::uint32_t(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(acc >> bits));
    }
  }
  return out;
}

}  // namespace

std::string EncodeBinToText(const void* buffer, int length) {
  if (length <= 0 || !buffer) return {};
  return Base64Encode(static_cast<const std::uint8_t*>(buffer), std::size_t(length));
}

std::string EncodeBytesToText(const TBytes& bytes) {
  return Base64Encode(bytes.data(), bytes.size());
}

std::string EncodeStreamToText(TStream& stream) {
  stream.SetPosition(0);
  std::string data(static_cast<std::size_t>(stream.Size()), '\0');
  std::int64_t got = data.empty() ? 0 : stream.Read(data.data(), std::int64_t(data.size()));
  data.resize(static_cast<std::size_t>(got));
  return Base64Encode(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

std::string EncodeIStreamToText(const Ref<IStream>& stream) {
  if (!stream) return {};
  TIStreamAdapter adapter(stream);
  return EncodeStreamToText(adapter);
}

std::string EncodeUniStrToText(const std::string& text) {
  std::string w = Utf8ToUtf16LE(text);
  return Base64Encode(reinterpret_cast<const std::uint8_t*>(w.data()), w.size());
}

std::string EncodeStrToText(const std::string& text) {
  std::string a = Utf8ToCp1250(text);
  return Base64Encode(reinterpret_cast<const std::uint8_t*>(a.data()), a.size());
}

void DecodeTextToBin(const std::string& text, void* buffer, int& length) {
  if (text.empty()) {
    length = 0;
    return;
  }
  TBytes bytes = Base64Decode(text);
  if (length < 0 || bytes.size() > std::size_t(length))
    throw Exception("Data too small in DecodeTextToBin");
  if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
  length = static_cast<int>(bytes.size());
}

TBytes DecodeTextToBytes(const std::string& text) { return Base64Decode(text); }

void DecodeTextToStream(const std::string& text, TStream& stream) {
  if (text.empty()) return;
  TBytes bytes = Base64Decode(text);
  if (!bytes.empty()) stream.WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
}

void DecodeTextToIStream(const std::string& text, const Ref<IStream>& stream) {
  if (!stream) return;
  TIStreamAdapter adapter(stream);
  DecodeTextToStream(text, adapter);
}

std::string DecodeTextToUniStr(const std::string& text) {
  TBytes bytes = Base64Decode(text);
  return Utf16LEToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string DecodeTextToStr(const std::string& text) {
  TBytes bytes = Base64Decode(text);
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0) bytes[i] = 13;
  return Cp1250ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// ---------------------------------------------------------------------------------------------
// ISO dates

namespace {

constexpr double kOneMillisecond = 1.0 / 86400000.0;

std::string Two(int v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

std::string Four(int v) {
  std::string s = std::to_string(v);
  while (s.size() < 4) s = "0" + s;
  return s;
}

// Reads the fields of an ISO text one after another, with the separators between them.
class IsoReader {
public:
  explicit IsoReader(const std::string& text) : FText(text) {}

  int Field(std::size_t width, char separator) {
    std::string part = FText.substr(std::min(FPos, FText.size()), width);
    int value = StrToInt(part);
    FPos += width;
    if (separator) {
      if (FPos >= FText.size()) throw EConvertError("Unexpacted end");
      if (FText[FPos] != separator)
        throw EConvertError(std::string("Unknown terminator ") + FText[FPos]);
      ++FPos;
    }
    return value;
  }

private:
  const std::string& FText;
  std::size_t FPos = 0;
};

}  // namespace

std::string DateTimeToIso(TDateTime value) {
  if (std::fabs(value) < kOneMillisecond || !std::isfinite(value)) return {};
  int y, mo, d, h, mi, s, ms;
  DecodeDateTime(value, y, mo, d, h, mi, s, ms);
  int offset = LocalUtcOffsetMinutes(Now());
  char sign = offset < 0 ? '-' : '+';
  offset = std::abs(offset);
  return Four(y) + "-" + Two(mo) + "-" + Two(d) + "T" + Two(h) + ":" + Two(mi) + ":" + Two(s) +
         sign + Two(offset / 60) + ":" + Two(offset % 60);
}

std::string DateToIso(TDateTime value) {
  if (std::fabs(value) < kOneMillisecond || !std::isfinite(value)) return {};
  int y, mo, d;
  DecodeDate(value, y, mo, d);
  return Four(y) + "-" + Two(mo) + "-" + Two(d);
}

TDateTime IsoToDateTime(const std::string& text) {
  if (text.empty()) return 0;
  try {
    IsoReader r(text);
    int y = r.Field(4, '-');
    int mo = r.Field(2, '-');
    int d = r.Field(2, 'T');
    int h = r.Field(2, ':');
    int mi = r.Field(2, ':');
    int s = r.Field(2, 0);
    return EncodeDateTime(y, mo, d, h, mi, s, 0);
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("IsoToDateTime: ") + e.what());
    return 0;
  }
}

TDateTime IsoToDate(const std::string& text) {
  if (text.empty()) return 0;
  try {
    IsoReader r(text);
    int y = r.Field(4, '-');
    int mo = r.Field(2, '-');
    int d = r.Field(2, 0);
    return EncodeDate(y, mo, d);
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("IsoToDate: ") + e.what());
    return 0;
  }
}

std::int64_t DateTimeToFileTime(TDateTime value) {
  return static_cast<std::int64_t>(std::llround((value + 109205.0) * 864000000000.0));
}

// ---------------------------------------------------------------------------------------------
// Numbers

namespace {

// Rounds to `decimals` places, a tie going to the even neighbour. Magnitudes beyond the
// precision of a double have no fraction to round.
double RoundDecimals(double value, int decimals) {
  if (!std::isfinite(value) || std::fabs(value) >= 1e15) return value;
  double scale = std::pow(10.0, decimals);
  double scaled = value * scale;
  if (!std::isfinite(scaled)) return value;
  double r = std::nearbyint(scaled);  // the default rounding mode rounds ties to even
  double out = r / scale;
  return out == 0 ? 0.0 : out;  // no "-0"
}

}  // namespace

std::string FloatToStrDot(double value, int decimals) {
  return FloatToStr(RoundDecimals(value, decimals), InvariantFormatSettings());
}

double StrToFloatDot(const std::string& text, double def) {
  std::string t = text;
  for (char& c : t)
    if (c == ',') c = '.';
  double v;
  return TryStrToFloat(t, v, InvariantFormatSettings()) ? v : def;
}

int DecStrToIntDef(const std::string& text, int def) {
  if (text.empty() || text.find_first_of("$xX") != std::string::npos) return def;
  int v;
  return TryStrToInt(text, v) ? v : def;
}

std::int64_t DecStrToInt64Def(const std::string& text, std::int64_t def) {
  if (text.empty() || text.find_first_of("$xX") != std::string::npos) return def;
  std::int64_t v;
  return TryStrToInt64(text, v) ? v : def;
}

std::string FormatNumber(double value, int decimals, bool pad) {
  const TFormatSettings& fs = DefaultFormatSettings();
  // Whole numbers (codes, counts, keys: most of what lists and analyses show) print their digits
  // without the float formatting, which reads the same for them.
  std::string s = decimals >= 0 && value != 0 && std::fabs(value) < 1e12 && std::trunc(value) == value
                      ? IntToStr(static_cast<std::int64_t>(value))
                      : FloatToStr(RoundDecimals(value, decimals), fs);
  std::size_t sep = s.find(fs.DecimalSeparator);
  std::size_t intEnd = sep == std::string::npos ? s.size() : sep;
  std::size_t intBegin = (!s.empty() && s[0] == '-') ? 1 : 0;
  // Only plain digit runs are grouped (an exponent form is left as it stands).
  bool digits = intEnd > intBegin;
  for (std::size_t i = intBegin; i < intEnd; ++i)
    if (s[i] < '0' || s[i] > '9') digits = false;
  if (digits) {
    int blanks = 0;
    for (std::size_t pos = intEnd; pos > intBegin + 3 && blanks < 4; pos -= 3, ++blanks)
      s.insert(pos - 3, " ");
  }
  if (pad && decimals > 0) {
    sep = s.find(fs.DecimalSeparator);
    if (sep == std::string::npos) {
      s += fs.DecimalSeparator;
      sep = s.size() - fs.DecimalSeparator.size();
    }
    std::size_t have = s.size() - sep - fs.DecimalSeparator.size();
    if (have < std::size_t(decimals)) s.append(std::size_t(decimals) - have, '0');
  }
  return s;
}

std::string FormatNumberHtml(double value) {
  return StringReplaceAll(FormatNumber(value, 3, false), " ", "&nbsp;");
}

std::string FloatToPercent(double fraction) {
  double v = std::nearbyint(fraction * 100.0);
  if (!std::isfinite(v)) return FloatToStr(v) + "%";
  return IntToStr(static_cast<std::int64_t>(v)) + "%";
}

int CompareDouble(double a, double b, double tolerance) {
  if (std::isnan(a) || std::isnan(b)) return 0;
  if (std::fabs(a - b) < tolerance) return 0;
  return a < b ? -1 : 1;
}

std::string TextBySign(const std::string& zeroText, const std::string& positiveText,
                       const std::string& negativeText, double value) {
  if (std::fabs(value) < 1e-8) return zeroText;
  return value > 0 ? positiveText : negativeText;
}

// ---------------------------------------------------------------------------------------------
// Durations and lengths

std::string DurationToShortStr(double days) {
  // Whole milliseconds first: three minutes must not read as 2.9999 minutes.
  if (!std::isfinite(days)) days = 0;
  auto ms = static_cast<std::int64_t>(std::llround(days * MSecsPerDay));
  if (ms >= 86400000) return IntToStr(ms / 86400000) + " d";
  if (ms >= 3600000) return IntToStr(ms / 3600000) + " hod";
  if (ms >= 60000) return IntToStr(ms / 60000) + " min";
  return IntToStr(ms / 1000) + " sec";
}

std::string DurationToStr(double days, TDurationUnit smallest) {
  if (!std::isfinite(days) || days < 0) days = 0;
  // Whole milliseconds first, so that the parts add up exactly.
  auto ms = static_cast<std::int64_t>(std::llround(days * MSecsPerDay));
  std::int64_t d = ms / 86400000;
  std::int64_t h = (ms / 3600000) % 24;
  std::int64_t m = (ms / 60000) % 60;
  std::int64_t s = (ms / 1000) % 60;
  std::string out;
  auto rank = static_cast<int>(smallest);  // 0 days ... 3 seconds, 4 hundredths
  if (d >= 1 || rank == 0) out += IntToStr(d) + " d ";
  if (rank >= 1 && (h >= 1 || rank == 1)) out += IntToStr(h) + " hod ";
  if (rank >= 2 && (m >= 1 || rank == 2)) out += IntToStr(m) + " min ";
  if (rank == 3) {
    out += IntToStr(s) + " sec";
  } else if (rank >= 4) {
    double sec = double(ms % 60000) / 1000.0;
    out += FloatToStr(RoundDecimals(sec, 2)) + " sec";
  }
  return out;
}

std::string LengthToUnitStr(double metres) {
  if (metres >= 10000) return FormatNumber(metres / 1000, 0, false) + " km";
  if (metres >= 1000) return FormatNumber(metres / 1000, 1, false) + " km";
  if (metres >= 10) return FormatNumber(metres, 0, false) + " m";
  if (metres >= 1) return FormatNumber(metres, 1, false) + " m";
  if (metres >= 0.1) return FormatNumber(metres * 100, 0, false) + " cm";
  return FormatNumber(metres * 100, 1, false) + " cm";
}

// ---------------------------------------------------------------------------------------------
// Booleans

std::string BoolToText(bool value) { return value ? "Ano" : "Ne"; }

bool TextToBool(const std::string& text, bool def) {
  if (AnsiSameText(text, "Ano")) return true;
  if (AnsiSameText(text, "Ne")) return false;
  return def;
}

std::string BoolToXmlText(bool value) { return value ? "true" : "false"; }

bool XmlTextToBool(const std::string& text, bool def) {
  if (SameText(text, "true") || text == "-1") return true;
  if (SameText(text, "false") || text == "0") return false;
  return def;
}

// ---------------------------------------------------------------------------------------------
// Sets

std::string ByteSetToStr(const TByteSet& set, const std::string& separator) {
  std::string out;
  for (int i = 0; i < 256; ++i) {
    if (!set.test(i)) continue;
    if (!out.empty()) out += separator;
    out += std::to_string(i);
  }
  return out;
}

std::string ByteSetToNames(const TByteSet& set, const std::vector<std::string>& names,
                           const std::string& separator) {
  std::string out;
  bool first = true;
  for (std::size_t i = 0; i < names.size() && i < 256; ++i) {
    if (!set.test(i)) continue;
    if (!first) out += separator;
    out += names[i];
    first = false;
  }
  return out;
}

void NamesToByteSet(const std::string& text, const std::vector<std::string>& names,
                    const std::string& separator, TByteSet& set) {
  for (std::size_t i = 0; i < names.size() && i < 256; ++i) set.reset(i);
  std::vector<std::string> items =
      separator.empty() ? std::vector<std::string>{text} : SplitString(text, separator);
  for (const std::string& raw : items) {
    std::string item = Trim(raw);
    for (std::size_t i = 0; i < names.size() && i < 256; ++i)
      if (AnsiSameText(item, names[i])) set.set(i);
  }
}

// ---------------------------------------------------------------------------------------------
// Other

namespace {
const char* const kContentTypes[] = {"text/unknown", "text/html", "text/plain", "text/xml"};
}

int StrToContentType(const std::string& text) {
  for (int i = 0; i < 4; ++i)
    if (text == kContentTypes[i]) return i;
  return 0;
}

bool IsKnownContentType(const std::string& text) {
  for (const char* t : kContentTypes)
    if (text == t) return true;
  return false;
}

TGUID TextToGUID(const std::string& text) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  TGUID g;
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return TGUID{};
  auto hex = [&](std::size_t pos, int count, std::uint64_t& out) {
    out = 0;
    for (int i = 0; i < count; ++i) {
      char c = text[pos + i];
      int v = (c >= '0' && c <= '9') ? c - '0'
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                       : -1;
      if (v < 0) return false;
      out = out * 16 + std::uint64_t(v);
    }
    return true;
  };
  if (text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-') return TGUID{};
  std::uint64_t v;
  if (!hex(1, 8, v)) return TGUID{};
  g.D1 = std::uint32_t(v);
  if (!hex(10, 4, v)) return TGUID{};
  g.D2 = std::uint16_t(v);
  if (!hex(15, 4, v)) return TGUID{};
  g.D3 = std::uint16_t(v);
  const std::size_t pos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!hex(pos[i], 2, v)) return TGUID{};
    g.D4[i] = std::uint8_t(v);
  }
  return g;
}

std::string GUIDToString(const TGUID& g) {
  std::string s = "{" + IntToHex(g.D1, 8) + "-" + IntToHex(g.D2, 4) + "-" + IntToHex(g.D3, 4) + "-";
  for (int i = 0; i < 8; ++i) {
    if (i == 2) s += "-";
    s += IntToHex(g.D4[i], 2);
  }
  return s + "}";
}

std::string JoinPathParts(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (out.empty()) out = p;
    else out += "\\" + p;
  }
  return out;
}

bool IsMemoryZero(const void* buffer, std::size_t size) {
  auto p = static_cast<const std::uint8_t*>(buffer);
  for (std::size_t i = 0; i < size; ++i)
    if (p[i]) return false;
  return true;
}

bool IntervalElapsed(int milliseconds) {
  using Clock = std::chrono::steady_clock;
  static std::atomic<std::int64_t> last{std::numeric_limits<std::int64_t>::min()};
  std::int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
  std::int64_t prev = last.load();
  if (prev != std::numeric_limits<std::int64_t>::min() && now - prev <= milliseconds) return false;
  last.store(now);
  return true;
}

void RaiseError(const std::string& text) { throw Exception(text); }

void RaiseErrorFmtV(const std::string& format, const TVarRecs& args) {
  throw Exception(FormatV(format, args));
}

}  // namespace korvi
