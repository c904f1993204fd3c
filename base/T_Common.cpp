#include "base/T_Common.h"

#include <charconv>

#include "rtl/SysUtils.h"

namespace korvi {

namespace {

// A whole number as Pascal's Val reads it, 0 when it is not one; stored modulo 256.
std::uint8_t VersionPart(const std::string& s) {
  std::int64_t v = 0;
  if (!TryStrToInt64(s, v)) return 0;
  return static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) & 0xFF);
}

}  // namespace

TVersion TVersion::FromText(const std::string& text) {
  TVersion v;
  auto dot = text.find('.');
  std::string major = dot == std::string::npos ? std::string() : text.substr(0, dot);
  std::string minor = dot == std::string::npos ? text : text.substr(dot + 1);
  v.Major = VersionPart(Trim(major));
  v.Minor = VersionPart(Trim(minor));
  return v;
}

void TVersion::Make(const std::string& text) { TextToVersion(text, *this); }

std::string TVersion::ToString() const {
  return std::to_string(Major) + "." + std::to_string(Minor);
}

void TextToVersion(const std::string& text, TVersion& version) {
  auto dot = text.find('.');
  if (dot == std::string::npos) {
    version.Major = VersionPart(text);
    return;
  }
  version.Major = VersionPart(text.substr(0, dot));
  std::string rest = text.substr(dot + 1);
  auto dot2 = rest.find('.');
  version.Minor = VersionPart(dot2 == std::string::npos ? rest : rest.substr(0, dot2));
}

std::uint16_t PackedMajorMinor(const TFileVersion& fv) {
  return static_cast<std::uint16_t>((fv[0] & 0xFF) * 256 + (fv[1] & 0xFF));
}

std::string FileVersionText(const TFileVersion& fv) {
  if (fv[0] == 0 && fv[1] == 0 && fv[2] == 0 && fv[3] == 0) return {};
  return std::to_string(fv[0]) + "." + std::to_string(fv[1]) + "." + std::to_string(fv[2]) + "." +
         std::to_string(fv[3]);
}

const std::string& GrfKindName(TGrfKind kind) {
  static const std::array<std::string, 256> names = [] {
    std::array<std::string, 256> n;
    const char* low[] = {"???", "Bod", "Linie", "Plocha", "Text", "Elipsa",
                         "Kóta", "Obrázek", "Skupina", "Oblouk"};
    for (int i = 0; i < 10; ++i) n[i] = low[i];
    const char* high[] = {"Vrstvy",
                          "Použité identifikátory",
                          "Paleta",
                          "Font",
                          "Styly",
                          "Tabulka připojených souborů",
                          "Definice bodového objektu",
                          "Uživatelský styl čáry",
                          "Uživatelský styl šrafy",
                          "Tabulka externích databází",
                          "Přístup k souboru",
                          "X Systémová entita",
                          "Témata stylů",
                          "Témata popisek",
                          "Tabulka připojených úložišť",
                          "Dokument"};
    for (int i = 0; i < 16; ++i) n[128 + i] = high[i];
    return n;
  }();
  return names[kind];
}

std::string TGrfIdt::ToString() const {
  const std::string& name = GrfKindName(Kind);
  switch (Kind) {
    case 131: case 132: case 134: case 135: case 136:
      return name + " " + std::to_string(Number);
    case 128: case 129: case 130: case 133: case 137:
      return name;
    default:
      // Kinds below 128 and above 137 (kinds 138 to 143 included) show the full identity.
      return name + " " + std::to_string(Level) + "/" + std::to_string(Specif) + "/" +
             std::to_string(Number);
  }
}

void TGrfIdt::WriteTo(std::uint8_t* out) const {
  out[0] = Kind;
  out[1] = static_cast<std::uint8_t>(Level);
  out[2] = static_cast<std::uint8_t>(Level >> 8);
  auto put32 = [](std::uint8_t* p, std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
  };
  put32(out + 3, Specif);
  put32(out + 7, Number);
}

TGrfIdt TGrfIdt::ReadFrom(const std::uint8_t* in) {
  auto get32 = [](const std::uint8_t* p) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= std::uint32_t(p[i]) << (8 * i);
    return static_cast<std::int32_t>(u);
  };
  TGrfIdt r;
  r.Kind = in[0];
  r.Level = static_cast<std::uint16_t>(in[1] | (in[2] << 8));
  r.Specif = get32(in + 3);
  r.Number = get32(in + 7);
  return r;
}

TBytes StrToAnsiBytes(const std::string& text) {
  std::string a = Utf8ToCp1250(text);
  return TBytes(a.begin(), a.end());
}

std::string AnsiBytesToStr(TBytes& bytes) {
  if (bytes.empty()) return {};
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0) bytes[i] = 13;
  return Cp1250ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

TBytes StrToUtf8Bytes(const std::string& text) { return TBytes(text.begin(), text.end()); }

std::string Utf8BytesToStr(const TBytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

const std::array<const char*, 4> PlacementNames = {"doprostřed", "vlevo", "vpravo", "vpravo i vlevo"};
const std::array<const char*, 3> TrafficDirectionNames = {"oba směry", "směr tam", "směr zpět"};
const std::array<const char*, 3> SortNames = {"netřídit", "vzestupně", "sestupně"};
const std::array<const char*, 3> ModifyModeNames = {"založení", "aktualizace", "odebrání"};
const std::array<const char*, 7> MaskActionTypeNames = {
    "Prohlížení", "Editace", "Tvorba", "Duplikace", "Přenos", "Oprava", "Automatiocká oprava"};
const std::array<const char*, 4> TextTypeExtensions = {".*", ".html", ".txt", ".xml"};
const std::array<const char*, 4> TextTypeNames = {"Unknown", "Html", "Text", "Xml"};
const std::array<const char*, 4> TextTypeCzechNames = {"Neznámý", "Webová stránka", "Prostý text",
                                                       "XML dokument"};
const std::array<const char*, 4> TextTypeMimeTypes = {"text/unknown", "text/html", "text/plain",
                                                      "text/xml"};
const std::array<const char*, 2> BoolYesNoNames = {"Ne", "Ano"};
const std::array<const char*, 2> BoolXmlNames = {"false", "true"};
const std::array<const char*, 2> BoolNumberNames = {"0", "-1"};
const std::array<const char*, 7> ShortDayNamesCz = {"po", "ut", "st", "ct", "pa", "so", "ne"};
const std::array<const char*, 7> LongDayNamesCz = {"pondělí", "úterý",  "středa", "čtvrtek",
                                                   "pátek",   "sobota", "neděle"};

}  // namespace korvi
