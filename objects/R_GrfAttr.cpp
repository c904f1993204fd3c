#include "objects/R_GrfAttr.h"

#include <sys/random.h>

#include <cmath>
#include <cstring>

#include "base/R_Conv.h"
#include "base/R_Strings.h"
#include "objects/I_ObjServices.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"

namespace korvi {

TGrfIdt MakeGrfIdt(TGrfKind Kind, std::uint16_t Level, std::int32_t Specif, std::int32_t Number) {
  return TGrfIdt{Kind, Level, Specif, Number};
}

bool SameGrfIdt(const TGrfIdt& A, const TGrfIdt& B) {
  return A.Kind == B.Kind && A.Level == B.Level && A.Specif == B.Specif && A.Number == B.Number;
}

int CompareGrfIdt(const TGrfIdt& A, const TGrfIdt& B) {
  auto cmp = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
  if (int c = cmp(A.Kind, B.Kind)) return c;
  if (int c = cmp(A.Level, B.Level)) return c;
  if (int c = cmp(A.Specif, B.Specif)) return c;
  return cmp(A.Number, B.Number);
}

std::string GrfIdtText(const TGrfIdt& Idt) {
  const std::string& name = GrfKindName(Idt.Kind);
  switch (Idt.Kind) {
    case 128: case 129: case 130: case 133: case 137: case 142:
      return name;
    case 131: case 132: case 134: case 135: case 136: case 143:
      return name + " " + std::to_string(Idt.Number);
    default:
      return name + " " + std::to_string(Idt.Level) + "/" + std::to_string(Idt.Specif) + "/" +
             std::to_string(Idt.Number);
  }
}

namespace {

// The byte length of the first Count characters of Text (all of it when shorter).
std::size_t CharsToBytes(std::string_view Text, std::size_t Count) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < Count && pos < Text.size(); ++i) Utf8Next(Text, pos);
  return pos;
}

std::string BeforeSlash(std::string_view R) {
  const std::size_t p = R.find('/');
  return p == std::string_view::npos ? std::string() : std::string(R.substr(0, p));
}

std::string_view AfterSlash(std::string_view R) {
  const std::size_t p = R.find('/');
  return p == std::string_view::npos ? R : R.substr(p + 1);
}

}  // namespace

TGrfIdt StrToGrfIdt(std::string_view Text) {
  TGrfIdt result;
  std::size_t nameChars = Utf8Length(GrfKindName(0));
  for (int k = 0; k < 256; ++k) {
    const std::string& name = GrfKindName(static_cast<TGrfKind>(k));
    if (name.empty()) continue;
    const std::size_t chars = Utf8Length(name);
    const std::size_t bytes = CharsToBytes(Text, chars);
    if (AnsiSameText(Text.substr(0, bytes), name)) {
      result.Kind = static_cast<TGrfKind>(k);
      nameChars = chars;
      break;
    }
  }
  std::string_view r = Text.substr(CharsToBytes(Text, nameChars + 1));
  result.Level = static_cast<std::uint16_t>(DecStrToIntDef(BeforeSlash(r), 0));
  r = AfterSlash(r);
  result.Specif = DecStrToIntDef(BeforeSlash(r), 0);
  r = AfterSlash(r);
  result.Number = DecStrToIntDef(std::string(r), 0);
  return result;
}

const std::array<std::string_view, 10> GrfKindInitials = {"", "B", "L", "P", "T", "E",
                                                          "K", "O", "S", "A"};

TGrfKinds MakeGrfKinds(std::initializer_list<TGrfKind> Kinds) { return TGrfKinds(Kinds); }

int AddUniqueByte(TGrfKinds& Kinds, TGrfKind Kind) {
  for (std::size_t i = 0; i < Kinds.size(); ++i)
    if (Kinds[i] == Kind) return static_cast<int>(i);
  Kinds.push_back(Kind);
  return static_cast<int>(Kinds.size()) - 1;
}

std::vector<std::uint16_t> MakeWordArray(std::initializer_list<std::uint16_t> Values) {
  return std::vector<std::uint16_t>(Values);
}

void GrfKindSetToStrings(TDroKinds Set, TStringList* List) {
  if (!List) return;
  List->Clear();
  for (int k = 0; k < 16; ++k)
    if (k != 8 && (Set & KindBit(k)))
      List->Add(std::to_string(k) + List->NameValueSeparator() + GrfKindName(static_cast<TGrfKind>(k)));
}

int FlagSetCount(TDroKinds Set) {
  int n = 0;
  for (int k = 1; k <= 9; ++k)
    if (Set & KindBit(k)) ++n;
  return n;
}

std::string FlagsToLetters(TDroKinds Set) {
  std::string s;
  for (int k = 1; k <= 9; ++k)
    if (Set & KindBit(k)) s += GrfKindInitials[static_cast<std::size_t>(k)];
  return s;
}

std::string FlagSetToText(TDroKinds Set, std::string_view Separator) {
  std::string s;
  for (int k = 1; k <= 9; ++k)
    if (Set & KindBit(k)) s = JoinWithSeparator(s, std::to_string(k), Separator);
  return s;
}

TGrfAttrKinds MakeAttrKinds(std::initializer_list<TGrfAttrKind> Kinds) {
  TGrfAttrKinds s;
  for (TGrfAttrKind k : Kinds) s.set(k);
  return s;
}

void AddAttrKindRange(TGrfAttrKinds& Kinds, TGrfAttrKind First, TGrfAttrKind Last) {
  for (int k = First; k <= Last; ++k) Kinds.set(static_cast<std::size_t>(k));
}

namespace {

void AddCrossOut(TGrfAttrKinds& s) { AddAttrKindRange(s, akCrossOutKind, akCrossOutLineOpacity); }
void AddLabels(TGrfAttrKinds& s) {
  AddAttrKindRange(s, akLabelText, akLabelVertJustification);
  AddAttrKindRange(s, akLabelMoveY, akLabelOpacity);
}
// Outline and filling of areas and ellipses.
void AddAreaDisplay(TGrfAttrKinds& s) {
  AddAttrKindRange(s, akLineMode, akLineOpacity);
  AddAttrKindRange(s, akLineDashCap, akLineCustomTextAdaptation);
  AddAttrKindRange(s, akFillingMode, akFillingCustomTextAdaptation);
}

TGrfAttrKinds AreaBasic() {
  return MakeAttrKinds({akLineMode, akLineDashStyle, akLineWidth, akLineColor, akLineCustomDefLink,
                        akLineCustomDefNumber, akFillingMode, akFillingHatchStyle,
                        akFillingFgColor, akFillingCustomDefLink, akFillingCustomDefNumber});
}

}  // namespace

void AttrKindsOfKind(TGrfKind Kind, TGrfAttrKinds& Kinds) {
  TGrfAttrKinds s;
  switch (Kind & 0x7F) {
    case 1:
      s.set(akStyle);
      AddAttrKindRange(s, akPointDefLink, akPointTextAdaptation);
      AddCrossOut(s);
      AddLabels(s);
      break;
    case 2:
      s.set(akStyle);
      AddAttrKindRange(s, akLineMode, akLineCustomTextAdaptation);
      AddCrossOut(s);
      AddLabels(s);
      break;
    case 3:
      s.set(akStyle);
      AddAreaDisplay(s);
      AddCrossOut(s);
      AddLabels(s);
      break;
    case 4:
      s = MakeAttrKinds({akStyle, akTextDescription, akTextRotation, akLineWidth, akLineColor,
                         akLineOpacity, akFillingFgColor, akFillingFgOpacity});
      AddAttrKindRange(s, akFontName, akFontVertJustification);
      AddCrossOut(s);
      break;
    case 5:
      s.set(akStyle);
      AddAttrKindRange(s, akArcAxisB, akArcEndAngle);
      AddAreaDisplay(s);
      AddCrossOut(s);
      AddLabels(s);
      break;
    case 6:
      s = MakeAttrKinds({akStyle, akDimensionUnits, akDimensionDecimalPlaces,
                         akDimensionTextSpace, akDimensionLeaderDistance, akDimensionLeaderRip,
                         akDimensionLeaderLap, akDimensionLeaderDashStyle, akDimensionLeaderWidth,
                         akDimensionLeaderColor, akDimensionLeaderOpacity, akDimensionArrowStyle,
                         akDimensionArrowSize, akDimensionArrowDashStyle, akDimensionArrowWidth,
                         akDimensionArrowColor, akDimensionArrowOpacity, akFontName, akFontHeight,
                         akFontStyles, akFontColor, akFontOpacity});
      AddCrossOut(s);
      break;
    case 7:
      s = MakeAttrKinds({akStyle, akLineWidth, akLineColor, akLineOpacity});
      AddAttrKindRange(s, akPictureWidth, akPictureOpacity);
      AddCrossOut(s);
      AddLabels(s);
      break;
    case 8:
      break;
    case 9:
      s.set(akStyle);
      AddAttrKindRange(s, akArcAxisB, akArcEndAngle);
      AddAttrKindRange(s, akLineMode, akLineOpacity);
      AddAttrKindRange(s, akLineDashCap, akLineCustomTextAdaptation);
      AddCrossOut(s);
      AddLabels(s);
      break;
    default:
      return;
  }
  Kinds = s;
}

TGrfAttrKinds AttrKindsOfKind(TGrfKind Kind) {
  TGrfAttrKinds s;
  AttrKindsOfKind(Kind, s);
  return s;
}

void BasicAttrKindsOfKind(TGrfKind Kind, TGrfAttrKinds& Kinds) {
  TGrfAttrKinds s;
  switch (Kind & 0x7F) {
    case 1: s = MakeAttrKinds({akStyle, akPointDefLink, akPointDefNumber, akPointRotation}); break;
    case 2:
    case 9:
      s = MakeAttrKinds({akStyle, akLineMode, akLineDashStyle, akLineWidth, akLineColor,
                         akLineCustomDefLink, akLineCustomDefNumber});
      break;
    case 3: s = AreaBasic(); break;
    case 4:
      s = MakeAttrKinds({akStyle, akTextDescription, akTextRotation, akFontName, akFontHeight,
                         akFontStyles, akFontHorzJustification, akFontVertJustification,
                         akFillingFgColor});
      break;
    case 5:
      s = AreaBasic();
      s.set(akStyle);
      break;
    case 6:
      AddAttrKindRange(s, akDimensionUnits, akDimensionLeaderLap);
      s |= MakeAttrKinds({akDimensionLeaderColor, akDimensionArrowSize, akDimensionArrowColor,
                          akFontName, akFontHeight, akFontStyles, akFontColor});
      break;
    case 7: s = MakeAttrKinds({akPictureWidth, akPictureHeight, akLineWidth, akLineColor}); break;
    case 8: break;
    default: return;
  }
  Kinds = s;
}

TGrfAttrKinds BasicAttrKindsOfKind(TGrfKind Kind) {
  TGrfAttrKinds s;
  BasicAttrKindsOfKind(Kind, s);
  return s;
}

int AttrKindCount(TGrfKind Kind) { return static_cast<int>(AttrKindsOfKind(Kind).count()); }

std::string OpacityText(TOpacity Opacity) {
  return std::to_string(static_cast<int>(std::nearbyint(Opacity / 255.0 * 100.0))) + " %";
}

std::string NumbersToRangeText(const std::vector<std::uint16_t>& Values) {
  if (Values.empty()) return {};
  std::string s;
  unsigned start = Values[0];
  for (std::size_t i = 0; i + 1 < Values.size(); ++i) {
    const unsigned v = Values[i], w = Values[i + 1];
    if (w != v + 1) {
      if (start == v)
        s += std::to_string(v) + ",";
      else
        s += std::to_string(start) + ".." + std::to_string(v) + ",";
      start = w;
    }
  }
  const unsigned last = Values.back();
  if (start == last)
    s += std::to_string(last);
  else
    s += std::to_string(start) + ".." + std::to_string(last);
  return s;
}

void SortIntersections(std::vector<TIntersection>& Items) {
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (std::size_t i = 0; i + 1 < Items.size(); ++i)
      if (Items[i + 1].Size > Items[i].Size) {
        std::swap(Items[i], Items[i + 1]);
        swapped = true;
      }
  }
}

TLineDisplay LineDisplayFromStyle(const TPileAttr& Style) {
  TLineDisplay d;
  d.LineMode = dmStandard;
  d.DashStyle = Style.LineStyle;
  d.Width = Style.LineWidth;
  d.Color = Style.LineColor;
  d.Opacity = Style.LineOpacity;
  return d;
}

TLineDisplay PileAttrToLineDisplay(const TPileAttr& Style) { return LineDisplayFromStyle(Style); }

TTextDisplay TextCfgToTextDisplay(const TTextCfg& Cfg) {
  TTextDisplay d;
  d.FontName = Cfg.FontName;
  d.Height = Cfg.Height;
  d.Proportion = 1.0f;
  d.Skew = 0;
  d.FontStyles = Cfg.FontStyles;
  d.Justification = Cfg.Justification;
  d.OutlineWidth = TMapSize{0, muMeter};
  d.OutlineColor = 0;
  d.OutlineOpacity = 0;
  d.FillingColor = Cfg.Color;
  d.FillingOpacity = Cfg.Opacity;
  return d;
}

TJivFullName GrfDrawCfgLinkTable(const TGrfDrawCfg& Cfg, bool Styled, const std::string& LinkName) {
  if (!Styled && LinkName.empty()) return Cfg.Table;
  if (!Styled && Cfg.LinkTable) return Cfg.LinkTable->LinkTable(LinkName);
  if (Styled && !LinkName.empty() && Cfg.StylesLinkTable) return Cfg.StylesLinkTable->LinkTable(LinkName);
  if (Styled && LinkName.empty() && Cfg.StylesPalette) return Cfg.StylesPalette->Table();
  return TJivFullName{};
}

TGrfKind DefKindOfKind(TGrfKind Kind) {
  switch (Kind) {
    case 1: return 134;
    case 2: return 135;
    case 3: return 136;
    default: return 0;
  }
}

TGrfKind KindOfDefKind(TGrfKind Kind) {
  switch (Kind) {
    case 134: return 1;
    case 135: return 2;
    case 136: return 3;
    default: return 0;
  }
}

void OwnAttribsToStrings(const TOwnAttribs& A, TStringList& List) {
  const std::string keep = "neměnit";
  List.Add("  tloušťka obrysu: " + (A.UseOutlineWidth ? SizeToText(A.OutlineWidth) : keep));
  List.Add("  barva obrysu: " + (A.UseOutlineColor ? std::to_string(A.OutlineColor) : keep));
  List.Add("  krytí obrysu: " + (A.UseOutlineOpacity ? OpacityText(A.OutlineOpacity) : keep));
  List.Add("  barva výplně: " + (A.UseFillingColor ? std::to_string(A.FillingColor) : keep));
  List.Add("  krytí výplně: " + (A.UseFillingOpacity ? OpacityText(A.FillingOpacity) : keep));
  const std::size_t ta = A.TextAdaptation < TextAdaptationCaptions.size() ? A.TextAdaptation : 0;
  List.Add("  přizpůsobení textů: " + std::string(TextAdaptationCaptions[ta]));
}

void MergeOwnAttribs(TOwnAttribs& Target, const TOwnAttribs& Source, bool CopySwitches) {
  if (CopySwitches) {
    Target.UseOutlineWidth = Source.UseOutlineWidth;
    Target.UseOutlineColor = Source.UseOutlineColor;
    Target.UseOutlineOpacity = Source.UseOutlineOpacity;
    Target.UseFillingColor = Source.UseFillingColor;
    Target.UseFillingOpacity = Source.UseFillingOpacity;
  }
  if (Source.UseOutlineWidth) {
    Target.UseOutlineWidth = true;
    Target.OutlineWidth = Source.OutlineWidth;
  }
  if (Source.UseOutlineColor) {
    Target.UseOutlineColor = true;
    Target.OutlineColor = Source.OutlineColor;
  }
  if (Source.UseOutlineOpacity) {
    Target.UseOutlineOpacity = true;
    Target.OutlineOpacity = Source.OutlineOpacity;
  }
  if (Source.UseFillingColor) {
    Target.UseFillingColor = true;
    Target.FillingColor = Source.FillingColor;
  }
  if (Source.UseFillingOpacity) {
    Target.UseFillingOpacity = true;
    Target.FillingOpacity = Source.FillingOpacity;
  }
}

std::string MapSizeToText(const TMapSizeOpt& Size) {
  const std::string_view unit = Size.Units < MapSizeOptUnitNames.size() ? MapSizeOptUnitNames[Size.Units] : "";
  return FloatToStrDot(Size.Size, 3) + " " + std::string(unit);
}

TMapSizeOpt TextToMapSize(std::string_view Text) {
  TMapSizeOpt r;
  const std::size_t blank = Text.find(' ');
  if (blank == std::string_view::npos) return r;
  r.Size = StrToFloatDot(std::string(Text.substr(0, blank)), 0);
  const std::string_view unit = Text.substr(blank + 1);
  r.Units = 0;
  for (std::size_t i = 0; i < MapSizeOptUnitNames.size(); ++i)
    if (SameText(MapSizeOptUnitNames[i], unit)) {
      r.Units = static_cast<std::uint8_t>(i);
      break;
    }
  return r;
}

TMapSizeOpt MapSizeFromStored(bool Use, const TMapSize& Size) {
  TMapSizeOpt r;
  if (!Use) return r;
  r.Size = Size.Size;
  if (Size.Units <= muDynamic) r.Units = static_cast<std::uint8_t>(Size.Units + 1);
  return r;
}

TMapSize MapSizeToStored(const TMapSizeOpt& Size, TOwnAttribs& Attribs) {
  Attribs.UseOutlineWidth = Size.Units != 0;
  TMapSize r;
  r.Size = Size.Size;
  r.Units = Size.Units >= 1 && Size.Units <= 4 ? static_cast<TMapUnit>(Size.Units - 1) : muMeter;
  return r;
}

TMapSizeOpt MakeMapSize(std::uint8_t Units, double Size) { return TMapSizeOpt{Size, Units}; }

std::int64_t CallWideResult() {
  for (;;) {
    std::uint64_t v = 0;
    std::size_t got = 0;
    while (got < sizeof v) {
      const ssize_t n = getrandom(reinterpret_cast<char*>(&v) + got, sizeof v - got, 0);
      if (n > 0) got += static_cast<std::size_t>(n);
    }
    if (v != 0) return static_cast<std::int64_t>(v);
  }
}

std::string SizeToText(const TMapSize& Size) {
  const std::string_view sign = Size.Units <= muDynamic ? MapUnitSigns[Size.Units] : "";
  return FloatToStrDot(Size.Size, 3) + " " + std::string(sign);
}

TMapSize TextToSize(std::string_view Text) {
  const std::size_t blank = Text.find(' ');
  if (blank == std::string_view::npos) return TMapSize{0, muMeter};
  return TMapSize{StrToFloatDot(std::string(Text.substr(0, blank)), 0),
                  StrToMapUnit(Text.substr(blank + 1))};
}

}  // namespace korvi
