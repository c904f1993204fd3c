#include "config/T_MapCfgStorage.h"

#include <cmath>

#include "base/R_Conv.h"
#include "rtl/Exceptions.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

const std::string MapCfgDash = "\xE2\x80\x94";  // U+2014

// A stored number of an older store may carry the regional form: a decimal comma and blanks
// (also no-break spaces) between thousands.
double MapCfgNumber(const std::string& Text) {
  std::string t;
  t.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(Text[i]);
    if (c == ' ' || c == '\t') continue;
    if (c == 0xC2 && i + 1 < Text.size() && static_cast<unsigned char>(Text[i + 1]) == 0xA0) {
      ++i;
      continue;
    }
    t += Text[i];
  }
  const double v = StrToFloatDot(t, 0);
  return std::isfinite(v) ? v : 0;
}

std::string MapCfgIdent(const std::string& Ident, const char* Part) { return Ident + Part; }

}  // namespace

Ref<IMapCfgStore> NewMapCfgStorage() { return Ref<IMapCfgStore>(new TMapCfgStorage); }

std::string MapScaleRangeToCfgText(const TMapScaleRange& Value) {
  const TFormatSettings& fs = InvariantFormatSettings();
  return FloatToStr(Value.Min, fs) + MapCfgDash + FloatToStr(Value.Max, fs);
}

TMapScaleRange CfgTextToMapScaleRange(const std::string& Text) {
  const std::size_t pos = Text.find(MapCfgDash);
  if (pos == std::string::npos) return {};
  TMapScaleRange r;
  r.Min = MapCfgNumber(Text.substr(0, pos));
  r.Max = MapCfgNumber(Text.substr(pos + MapCfgDash.size()));
  return r;
}

std::string MapSizeToCfgText(const TMapSize& Value) {
  const unsigned unit = Value.Units < MapUnitSigns.size() ? Value.Units : 0;
  double size = std::isfinite(Value.Size) ? Value.Size : 0;
  std::string text = FloatToStrDot(size, 3);
  if (text == "-0") text = "0";
  return text + " " + std::string(MapUnitSigns[unit]);
}

TMapSize CfgTextToMapSize(const std::string& Text) {
  const std::size_t pos = Text.find(' ');
  if (pos == std::string::npos) return {0, muMeter};
  TMapSize r;
  r.Size = MapCfgNumber(Text.substr(0, pos));
  const std::string sign = LowerCase(Trim(Text.substr(pos + 1)));
  r.Units = muMeter;
  for (std::size_t i = 0; i < MapUnitSigns.size(); ++i)
    if (sign == MapUnitSigns[i]) r.Units = static_cast<TMapUnit>(i);
  return r;
}

std::string WindowCheckToCfgText(const TWindowCheck& Value) {
  std::string text;
  for (int w = 0; w < 4; ++w)
    if (Value[static_cast<std::size_t>(w)]) text += static_cast<char>('0' + w);
  return text;
}

TWindowCheck CfgTextToWindowCheck(const std::string& Text) {
  TWindowCheck r{};
  for (int w = 0; w < 4; ++w) r[static_cast<std::size_t>(w)] = Text.find(static_cast<char>('0' + w)) != std::string::npos;
  return r;
}

TMapCoordF TMapCfgStorage::ReadMapCoord(const std::string& Section, const std::string& Ident,
                                        const TMapCoordF& Default) {
  TMapCoordF r;
  r.Y = ReadFloat(Section, MapCfgIdent(Ident, "\\Y"), Default.Y);
  r.X = ReadFloat(Section, MapCfgIdent(Ident, "\\X"), Default.X);
  return r;
}

TMapRectF TMapCfgStorage::ReadMapRect(const std::string& Section, const std::string& Ident,
                                      const TMapRectF& Default) {
  TMapRectF r;
  r.P1.Y = ReadFloat(Section, MapCfgIdent(Ident, "\\Y1"), Default.P1.Y);
  r.P1.X = ReadFloat(Section, MapCfgIdent(Ident, "\\X1"), Default.P1.X);
  r.P2.Y = ReadFloat(Section, MapCfgIdent(Ident, "\\Y2"), Default.P2.Y);
  r.P2.X = ReadFloat(Section, MapCfgIdent(Ident, "\\X2"), Default.P2.X);
  r.Angle = static_cast<float>(ReadFloat(Section, MapCfgIdent(Ident, "\\Angle"), Default.Angle));
  return r;
}

TMapScaleRange TMapCfgStorage::ReadMapScaleRange(const std::string& Section, const std::string& Ident,
                                                 const TMapScaleRange& Default) {
  return CfgTextToMapScaleRange(ReadString(Section, Ident, MapScaleRangeToCfgText(Default)));
}

TMapSize TMapCfgStorage::ReadMapSize(const std::string& Section, const std::string& Ident,
                                     const TMapSize& Default) {
  return CfgTextToMapSize(ReadString(Section, Ident, MapSizeToCfgText(Default)));
}

TMapAngleFormat TMapCfgStorage::ReadMapAngleFormat(const std::string& Section, const std::string& Ident,
                                                   TMapAngleFormat Default) {
  // An ordinal the enumeration does not have would be an angle format nobody can show.
  const int v = ReadInteger(Section, Ident, Default);
  return v >= afDeg && v <= afGrad ? static_cast<TMapAngleFormat>(v) : Default;
}

TSettingMapAngleFormat TMapCfgStorage::ReadMapAngleFormat(const std::string& Section, const std::string& Ident,
                                                          TSettingMapAngleFormat Default) {
  const int v = ReadInteger(Section, Ident, Default);
  return v >= safCommon && v <= safGrad ? static_cast<TSettingMapAngleFormat>(v) : Default;
}

TWindowCheck TMapCfgStorage::ReadMapWindowCheck(const std::string& Section, const std::string& Ident,
                                                bool Default) {
  return CfgTextToWindowCheck(ReadString(Section, Ident, Default ? "0123" : ""));
}

TPaletteRec TMapCfgStorage::ReadPaletteColor(const std::string& Section, const std::string& Ident,
                                             const TPaletteRec& Default) {
  TPaletteRec r;
  try {
    r.Color = ReadCardinal(Section, MapCfgIdent(Ident, ".Color"), Default.Color);
  } catch (const Exception&) {
    // The store's cardinal reader raises on a malformed text; a setting falls back instead.
    r.Color = Default.Color;
  }
  r.Name = ReadString(Section, MapCfgIdent(Ident, ".Name"), Default.Name);
  return r;
}

void TMapCfgStorage::WriteMapCoord(const std::string& Section, const std::string& Ident, const TMapCoordF& Value) {
  WriteFloat(Section, MapCfgIdent(Ident, "\\Y"), Value.Y);
  WriteFloat(Section, MapCfgIdent(Ident, "\\X"), Value.X);
}

void TMapCfgStorage::WriteMapRect(const std::string& Section, const std::string& Ident, const TMapRectF& Value) {
  WriteFloat(Section, MapCfgIdent(Ident, "\\Y1"), Value.P1.Y);
  WriteFloat(Section, MapCfgIdent(Ident, "\\X1"), Value.P1.X);
  WriteFloat(Section, MapCfgIdent(Ident, "\\Y2"), Value.P2.Y);
  WriteFloat(Section, MapCfgIdent(Ident, "\\X2"), Value.P2.X);
  WriteFloat(Section, MapCfgIdent(Ident, "\\Angle"), Value.Angle);
}

void TMapCfgStorage::WriteMapScaleRange(const std::string& Section, const std::string& Ident,
                                        const TMapScaleRange& Value) {
  WriteString(Section, Ident, MapScaleRangeToCfgText(Value));
}

void TMapCfgStorage::WriteMapSize(const std::string& Section, const std::string& Ident, const TMapSize& Value) {
  WriteString(Section, Ident, MapSizeToCfgText(Value));
}

void TMapCfgStorage::WriteMapAngleFormat(const std::string& Section, const std::string& Ident,
                                         TMapAngleFormat Value) {
  WriteInteger(Section, Ident, Value);
}

void TMapCfgStorage::WriteMapAngleFormat(const std::string& Section, const std::string& Ident,
                                         TSettingMapAngleFormat Value) {
  WriteInteger(Section, Ident, Value);
}

void TMapCfgStorage::WriteMapWindowCheck(const std::string& Section, const std::string& Ident,
                                         const TWindowCheck& Value) {
  WriteString(Section, Ident, WindowCheckToCfgText(Value));
}

void TMapCfgStorage::WritePaletteColor(const std::string& Section, const std::string& Ident,
                                       const TPaletteRec& Value) {
  WriteCardinal(Section, MapCfgIdent(Ident, ".Color"), Value.Color);
  WriteString(Section, MapCfgIdent(Ident, ".Name"), Value.Name);
}

}  // namespace korvi
