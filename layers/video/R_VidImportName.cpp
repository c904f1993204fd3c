#include "layers/video/R_VidImportName.h"

#include <cctype>
#include <limits>

#include "rtl/CodePage.h"
#include "rtl/DateTime.h"

namespace korvi {

std::string VidRejectText(int Code) {
  switch (Code) {
    case vrcNameLength: return "nesprávná délka názvu";
    case vrcLapNumber: return "chybné číslo úseku";
    case vrcNoLap: return "neexistující úsek";
    case vrcDate: return "nekorektní datum";
    case vrcRecordWrite: return "chyba zápisu záznamu";
    case vrcNoLapObject: return "objekt uličního úseku nenalezen";
    case vrcLapObjectWrite: return "chyba zápisu objektu úseku";
    case vrcFilmStore: return "chyba uložení video souboru";
    case vrcCalibration: return "chyba zpracování kalibračního spouboru";
    default: return "";
  }
}

namespace {

// A decimal integer as the whole of the text, with an optional sign; no blanks. A number beyond
// 64 bits is no number either.
bool WholeNumber(std::string_view Text, std::int64_t& Value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) negative = Text[i++] == '-';
  if (i >= Text.size()) return false;
  std::int64_t v = 0;
  for (; i < Text.size(); ++i) {
    if (Text[i] < '0' || Text[i] > '9') return false;
    const int digit = Text[i] - '0';
    if (v > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return false;
    v = v * 10 + digit;
  }
  Value = negative ? -v : v;
  return true;
}

std::string Trimmed(std::string_view S) {
  std::size_t b = 0, e = S.size();
  while (b < e && static_cast<unsigned char>(S[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(S[e - 1]) <= ' ') --e;
  return std::string(S.substr(b, e - b));
}

bool SameAscii(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(A[i])) != std::toupper(static_cast<unsigned char>(B[i]))) return false;
  return true;
}

std::vector<std::string> Lines(std::string_view Text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < Text.size()) {
    std::size_t end = Text.find('\n', start);
    if (end == std::string_view::npos) end = Text.size();
    std::string_view line = Text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

// The name of a section header line ("[name]"), false for another line.
bool SectionOf(const std::string& Line, std::string& Name) {
  const std::string t = Trimmed(Line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  Name = Trimmed(std::string_view(t).substr(1, t.size() - 2));
  return true;
}

bool BoolOf(const std::string& Value, bool Default) {
  std::int64_t v = 0;
  if (WholeNumber(Value, v)) return v != 0;
  if (SameAscii(Value, "true")) return true;
  if (SameAscii(Value, "false")) return false;
  return Default;
}

}  // namespace

int ParseVidFileName(std::string_view Name, TVidNameParts& Parts) {
  Parts = TVidNameParts{};
  if (Name.size() < 24 || Name.size() > 27) return vrcNameLength;
  Parts.Source = std::string(Name.substr(0, 2));
  std::int64_t lap1 = 0, lap2 = 0;
  if (!WholeNumber(Name.substr(2, 8), lap1) || !WholeNumber(Name.substr(10, 8), lap2) || lap1 <= 0 || lap2 <= 0)
    return vrcLapNumber;
  Parts.Lap1 = static_cast<std::int32_t>(lap1);
  Parts.Lap2 = static_cast<std::int32_t>(lap2);
  std::int64_t year = 0, month = 0, day = 1;
  Parts.DateDigits = WholeNumber(Name.substr(18, 4), year) && WholeNumber(Name.substr(22, 2), month) &&
                     (Name.size() != 27 || WholeNumber(Name.substr(24, 2), day));
  Parts.Year = static_cast<int>(year);
  Parts.Month = static_cast<int>(month);
  Parts.Day = static_cast<int>(day);
  const std::size_t lanePos = Name.size() == 25 ? 24 : Name.size() == 27 ? 26 : std::string_view::npos;
  if (lanePos != std::string_view::npos && Name[lanePos] >= '0' && Name[lanePos] <= '9')
    Parts.Lane = static_cast<std::uint8_t>(Name[lanePos] - '0');
  return vrcNone;
}

bool VidNameDate(const TVidNameParts& Parts, double& Date) {
  TDateTime d = 0;
  if (!Parts.DateDigits || !TryEncodeDate(Parts.Year, Parts.Month, Parts.Day, d)) return false;
  Date = d;
  return true;
}

TVidImportParams ReadVidImportParams(std::string_view Bytes) {
  // The file is ours in UTF-8; one written elsewhere may be in the stored code page.
  const std::string text = IsValidUtf8(Bytes) ? std::string(Bytes) : Cp1250ToUtf8(Bytes);
  TVidImportParams p;
  p.BlobRef = true;
  p.Ref = false;
  bool inSection = false;
  for (const std::string& line : Lines(text)) {
    std::string section;
    if (SectionOf(line, section)) {
      inSection = SameAscii(section, VidImportSection);
      continue;
    }
    if (!inSection) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Trimmed(std::string_view(line).substr(0, eq));
    const std::string value = Trimmed(std::string_view(line).substr(eq + 1));
    if (SameAscii(key, "PATH")) p.Path = value;
    else if (SameAscii(key, "EXT")) p.Ext = value;
    else if (SameAscii(key, "SUB")) p.Sub = BoolOf(value, p.Sub);
    else if (SameAscii(key, "CAL")) p.Cal = BoolOf(value, p.Cal);
    else if (SameAscii(key, "CLEAR")) p.Clear = BoolOf(value, p.Clear);
    else if (SameAscii(key, "BLOB")) p.Blob = BoolOf(value, p.Blob);
    else if (SameAscii(key, "BLOBREF")) p.BlobRef = BoolOf(value, p.BlobRef);
    else if (SameAscii(key, "REF")) p.Ref = BoolOf(value, p.Ref);
    else if (SameAscii(key, "UNC")) p.Unc = BoolOf(value, p.Unc);
    else if (SameAscii(key, "MAP")) p.Map = BoolOf(value, p.Map);
    else if (SameAscii(key, "TYPENET")) {
      std::int64_t v = 0;
      if (WholeNumber(value, v) && v >= INT32_MIN && v <= INT32_MAX) p.TypeNet = static_cast<int>(v);
    }
  }
  return p;
}

std::string WriteVidImportParams(std::string_view Bytes, const TVidImportParams& P) {
  const std::string text = IsValidUtf8(Bytes) ? std::string(Bytes) : Cp1250ToUtf8(Bytes);
  std::string out;
  bool skipping = false;
  for (const std::string& line : Lines(text)) {
    std::string section;
    if (SectionOf(line, section)) skipping = SameAscii(section, VidImportSection);
    if (skipping) continue;
    out += line;
    out += '\n';
  }
  // A value is one line: a line break in the folder would start a key of its own.
  auto oneLine = [](std::string S) {
    for (char& c : S)
      if (c == '\r' || c == '\n') c = ' ';
    return S;
  };
  auto b = [](bool V) { return V ? "1" : "0"; };
  // One empty line between the sections kept and ours.
  while (out.size() >= 2 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n') out.pop_back();
  if (out == "\n") out.clear();
  if (!out.empty()) out += '\n';
  out += std::string("[") + VidImportSection + "]\n";
  out += "PATH=" + oneLine(P.Path) + "\n";
  out += std::string("SUB=") + b(P.Sub) + "\n";
  out += std::string("CAL=") + b(P.Cal) + "\n";
  out += std::string("CLEAR=") + b(P.Clear) + "\n";
  out += "EXT=" + oneLine(P.Ext) + "\n";
  out += std::string("BLOB=") + b(P.Blob) + "\n";
  out += std::string("BLOBREF=") + b(P.BlobRef) + "\n";
  out += std::string("REF=") + b(P.Ref) + "\n";
  out += std::string("UNC=") + b(P.Unc) + "\n";
  out += std::string("MAP=") + b(P.Map) + "\n";
  out += "TYPENET=" + std::to_string(P.TypeNet) + "\n";
  return out;
}

std::vector<std::string> VidImportExtensions(const std::string& Entry) {
  std::string compact;
  for (char c : Entry)
    if (c != ' ' && c != '\t') compact += c;
  std::vector<std::string> exts;
  std::size_t start = 0;
  while (true) {
    const std::size_t semi = compact.find(';', start);
    exts.push_back(compact.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  for (const std::string& e : exts)
    if (e.empty()) return {};
  return exts;
}

}  // namespace korvi
