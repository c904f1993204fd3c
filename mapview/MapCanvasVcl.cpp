#include "mapview/MapCanvasVcl.h"

#include <cmath>
#include <limits>

#include "base/R_Conv.h"
#include "base/R_Geom.h"
#include "rtl/SysUtils.h"

namespace korvi {

const std::array<std::string_view, 3> HorzJustificationTexts = {"doleva", "doprostřed", "doprava"};
const std::array<std::string_view, 4> VertJustificationTexts = {"nahoru", "doprostřed",
                                                                "na řádek", "dolů"};
const std::array<std::string_view, 4> FontStyleTexts = {"tučné", "kurzíva", "podtržené",
                                                        "přeškrtnuté"};
const std::array<std::string_view, 4> FontStyleLetters = {"B", "I", "U", "S"};
const std::array<std::string_view, 3> LineCapWidthTexts = {"úzká", "normální", "široká"};
const std::array<std::string_view, 3> LineCapLengthTexts = {"krátká", "normální", "dlouhá"};
const std::array<double, 10> RoundScales = {50,   100,  200,   500,   1000,
                                            2000, 5000, 10000, 20000, 50000};

const std::array<std::string_view, NamedColorCount> NamedColorEnglishNames = {
    "AliceBlue", "AntiqueWhite", "Aqua", "Aquamarine", "Azure", "Beige", "Bisque", "Black",
    "BlanchedAlmond", "Blue", "BlueViolet", "Brown", "BurlyWood", "CadetBlue", "Chartreuse",
    "Chocolate", "Coral", "CornflowerBlue", "Cornsilk", "Crimson", "Cyan", "DarkBlue", "DarkCyan",
    "DarkGoldenrod", "DarkGray", "DarkGreen", "DarkKhaki", "DarkMagenta", "DarkOliveGreen",
    "DarkOrange", "DarkOrchid", "DarkRed", "DarkSalmon", "DarkSeaGreen", "DarkSlateBlue",
    "DarkSlateGray", "DarkTurquoise", "DarkViolet", "DeepPink", "DeepSkyBlue", "DimGray",
    "DodgerBlue", "Firebrick", "FloralWhite", "ForestGreen", "Fuchsia", "Gainsboro", "GhostWhite",
    "Gold", "Goldenrod", "Gray", "Green", "GreenYellow", "Honeydew", "HotPink", "IndianRed",
    "Indigo", "Ivory", "Khaki", "Lavender", "LavenderBlush", "LawnGreen", "LemonChiffon",
    "LightBlue", "LightCoral", "LightCyan", "LightGoldenrodYellow", "LightGray", "LightGreen",
    "LightPink", "LightSalmon", "LightSeaGreen", "LightSkyBlue", "LightSlateGray",
    "LightSteelBlue", "LightYellow", "Lime", "LimeGreen", "Linen", "Magenta", "Maroon",
    "MediumAquamarine", "MediumBlue", "MediumOrchid", "MediumPurple", "MediumSeaGreen",
    "MediumSlateBlue", "MediumSpringGreen", "MediumTurquoise", "MediumVioletRed", "MidnightBlue",
    "MintCream", "MistyRose", "Moccasin", "NavajoWhite", "Navy", "OldLace", "Olive", "OliveDrab",
    "Orange", "OrangeRed", "Orchid", "PaleGoldenrod", "PaleGreen", "PaleTurquoise",
    "PaleVioletRed", "PapayaWhip", "PeachPuff", "Peru", "Pink", "Plum", "PowderBlue", "Purple",
    "Red", "RosyBrown", "RoyalBlue", "SaddleBrown", "Salmon", "SandyBrown", "SeaGreen",
    "SeaShell", "Sienna", "Silver", "SkyBlue", "SlateBlue", "SlateGray", "Snow", "SpringGreen",
    "SteelBlue", "Tan", "Teal", "Thistle", "Tomato", "Transparent", "Turquoise", "Violet",
    "Wheat", "White", "WhiteSmoke", "Yellow", "YellowGreen"};

const std::array<TNamedColor, NamedColorCount> NamedColors = {{
    {0xFFF0F8FF, "Eliščina modř"}, {0xFFFAEBD7, "Antická bílá"}, {0xFF00FFFF, "Vodová"},
    {0xFF7FFFD4, "Akvamarínová"}, {0xFFF0FFFF, "Azurová"}, {0xFFF5F5DC, "Béžová"},
    {0xFFFFE4C4, "Nepolévaný porcelán"}, {0xFF000000, "Černá"}, {0xFFFFEBCD, "Mandlová"},
    {0xFF0000FF, "Modrá"}, {0xFF8A2BE2, "Modrofialová"}, {0xFFA52A2A, "Hnědá"},
    {0xFFDEB887, "BurlyWood"}, {0xFF5F9EA0, "Vojenská modrá"}, {0xFF7FFF00, "Světle zelená"},
    {0xFFD2691E, "Čokoládová"}, {0xFFFF7F50, "Korálová"}, {0xFF6495ED, "Chrpová modř"},
    {0xFFFFF8DC, "Cornsilk"}, {0xFFDC143C, "Karmínová"}, {0xFF00FFFF, "Modrozelená"},
    {0xFF00008B, "Tmavě modrá"}, {0xFF008B8B, "Tmavě modrozelená"},
    {0xFFB8860B, "Tmavě zlatistá"}, {0xFFA9A9A9, "Tmavě šedá"}, {0xFF006400, "Tmavě zelená"},
    {0xFFBDB76B, "Tmavá khaki"}, {0xFF8B008B, "Tmavě fialová"},
    {0xFF556B2F, "Tmavá olivově zelená"}, {0xFFFF8C00, "Tmavě oranžová"},
    {0xFF9932CC, "Tmavě fialová"}, {0xFF8B0000, "Tmavě červená"}, {0xFFE9967A, "Tmavě lososová"},
    {0xFF8FBC8F, "Tmavá mořská modř"}, {0xFF483D8B, "Tmavá břidlicová modř"},
    {0xFF2F4F4F, "Tmavě šedá břidlicová modř"}, {0xFF00CED1, "Tyrkysová"},
    {0xFF9400D3, "Tmavě fialová"}, {0xFFFF1493, "Temně růžová"},
    {0xFF00BFFF, "Temná nebeská modř"}, {0xFF696969, "Matná šeď"}, {0xFF1E90FF, "DodgerBlue"},
    {0xFFB22222, "Ohnivě cihelná"}, {0xFFFFFAF0, "Květinová bílá"}, {0xFF228B22, "Lesní zeleň"},
    {0xFFFF00FF, "Světle fialová"}, {0xFFDCDCDC, "Gainsboro"}, {0xFFF8F8FF, "Přízračná bílá"},
    {0xFFFFD700, "Zlatá"}, {0xFFDAA520, "Tmavě zlatistá"}, {0xFF808080, "Šedá"},
    {0xFF008000, "Zelená"}, {0xFFADFF2F, "Zelenožlutá"}, {0xFFF0FFF0, "Medovinová"},
    {0xFFFF69B4, "Ostře růžová"}, {0xFFCD5C5C, "Indiánská červeň"},
    {0xFF4B0082, "Indigová modř"}, {0xFFFFFFF0, "Slonovinově bílá"}, {0xFFF0E68C, "Khaki"},
    {0xFFE6E6FA, "Levandulová"}, {0xFFFFF0F5, "Levandulově nachová "},
    {0xFF7CFC00, "Travní zeleň"}, {0xFFFFFACD, "Nadýchaná citrónová žluť"},
    {0xFFADD8E6, "Světle modrá"}, {0xFFF08080, "Světle korálová"},
    {0xFFE0FFFF, "Světle modrozelená"}, {0xFFFAFAD2, "Světle zlatistá žluť"},
    {0xFFD3D3D3, "Světle šedá"}, {0xFF90EE90, "Svetle zelená"}, {0xFFFFB6C1, "Světle růžová"},
    {0xFFFFA07A, "Světle lososová"}, {0xFF20B2AA, "Světlá mořská zeleň"},
    {0xFF87CEFA, "Světlá nebeská modř"}, {0xFF778899, "Světlá šedá břidlicová modř"},
    {0xFFB0C4DE, "Světle ocelová modř"}, {0xFFFFFFE0, "Světle žlutá "}, {0xFF00FF00, "Limeta"},
    {0xFF32CD32, "Limetová zeleň"}, {0xFFFAF0E6, "Plátěná"}, {0xFFFF00FF, "Fialová"},
    {0xFF800000, "Kaštanová"}, {0xFF66CDAA, "Středně akvamarínová"},
    {0xFF0000CD, "Středně modrá"}, {0xFFBA55D3, "Středně fialová"},
    {0xFF9370DB, "Středně purpurová"}, {0xFF3CB371, "Střední mořská zeleň"},
    {0xFF7B68EE, "Střední břidlicová modř"}, {0xFF00FA9A, "Střední jarní zeleň"},
    {0xFF48D1CC, "Středně tyrkysová"}, {0xFFC71585, "Středně fialovočervená"},
    {0xFF191970, "Půlnoční modř"}, {0xFFF5FFFA, "Mátově krémová"},
    {0xFFFFE4E1, "Mlhavá růžová červeň"}, {0xFFFFE4B5, "Mokasínová"},
    {0xFFFFDEAD, "Navažská běloba"}, {0xFF000080, "Námořnická modř"},
    {0xFFFDF5E6, "Starokrajková"}, {0xFF808000, "Olivová"}, {0xFF6B8E23, "Olivově šedohnědá"},
    {0xFFFFA500, "Oranžová"}, {0xFFFF4500, "Oranžovočervená"}, {0xFFDA70D6, "Fialová"},
    {0xFFEEE8AA, "Bledě zlatistá"}, {0xFF98FB98, "Bledě zelená"},
    {0xFFAFEEEE, "Bledě tyrkysová"}, {0xFFDB7093, "Bledě fialovočervená"},
    {0xFFFFEFD5, "PapayaWhip"}, {0xFFFFDAB9, "Broskvová nadýchaná"}, {0xFFCD853F, "Peru"},
    {0xFFFFC0CB, "Růžová"}, {0xFFDDA0DD, "Švestková"}, {0xFFB0E0E6, "Práškově modrá"},
    {0xFF800080, "Purpurová"}, {0xFFFF0000, "Červená"}, {0xFFBC8F8F, "Růžově hnědá"},
    {0xFF4169E1, "Pruská modř"}, {0xFF8B4513, "Sedlová hněď"}, {0xFFFA8072, "Lososová"},
    {0xFFF4A460, "Písková hněď"}, {0xFF2E8B57, "Mořská zeleň"}, {0xFFFFF5EE, "Perleťová"},
    {0xFFA0522D, "Siena pálená"}, {0xFFC0C0C0, "Stříbrná"}, {0xFF87CEEB, "Nebeská modř"},
    {0xFF6A5ACD, "Břidlicová modř"}, {0xFF708090, "Šedá břidlicová modř"},
    {0xFFFFFAFA, "Sněhobílá"}, {0xFF00FF7F, "Jarní zeleň"}, {0xFF4682B4, "Ocelová modř"},
    {0xFFD2B48C, "Žlutohnědá"}, {0xFF008080, "Kachní modř"}, {0xFFD8BFD8, "Bodláková"},
    {0xFFFF6347, "Rajská červeň"}, {0x00FFFFFF, "Průhledná"}, {0xFF40E0D0, "Tyrkysová"},
    {0xFFEE82EE, "Fialová"}, {0xFFF5DEB3, "Pšeničná žluť"}, {0xFFFFFFFF, "Bílá"},
    {0xFFF5F5F5, "Kouřově bílá"}, {0xFFFFFF00, "Žlutá"}, {0xFF9ACD32, "Žlutozelená"},
}};

namespace {

const std::array<TARGB, 120> DefaultPaletteColors = {
    0xFF000000, 0xFF000080, 0xFF008000, 0xFF008080, 0xFF800000, 0xFF800080, 0xFF808000, 0xFFC0C0C0,
    0xFF808080, 0xFF0000FF, 0xFF00FF00, 0xFF00FFFF, 0xFFFF0000, 0xFFFF00FF, 0xFFFFFF00, 0xFFFFFFFF,
    0xFFFFFFFE, 0xFFF0F0F0, 0xFFD8D8D8, 0xFFC0C0C0, 0xFFA8A8A8, 0xFF909090, 0xFF787878, 0xFF606060,
    0xFFFFCCCC, 0xFFFF9999, 0xFFFF6666, 0xFFFF3333, 0xFFFF0000, 0xFFCC0000, 0xFF990000, 0xFF660000,
    0xFFFFE6CC, 0xFFFFCC99, 0xFFFFB266, 0xFFFF9933, 0xFFFF8000, 0xFFCC6600, 0xFF994C00, 0xFF663300,
    0xFFFFFFCC, 0xFFFFFF99, 0xFFFFFF66, 0xFFFFFF33, 0xFFFFFF00, 0xFFCCCC00, 0xFF999900, 0xFF666600,
    0xFFE6FFCC, 0xFFCCFF99, 0xFFB2FF66, 0xFF99FF33, 0xFF7FFF00, 0xFF66CC00, 0xFF4C9900, 0xFF336600,
    0xFFCCFFCC, 0xFF99FF99, 0xFF66FF66, 0xFF33FF33, 0xFF00FF00, 0xFF00CC00, 0xFF009900, 0xFF006600,
    0xFFCCFFE6, 0xFF99FFCC, 0xFF66FFB3, 0xFF33FF99, 0xFF00FF80, 0xFF00CC66, 0xFF00994D, 0xFF006633,
    0xFFCCFFFF, 0xFF99FFFF, 0xFF66FFFF, 0xFF33FFFF, 0xFF00FFFF, 0xFF00CCCC, 0xFF009999, 0xFF006666,
    0xFFCCE6FF, 0xFF99CCFF, 0xFF66B2FF, 0xFF3399FF, 0xFF007FFF, 0xFF0066CC, 0xFF004C99, 0xFF003366,
    0xFFCCCCFF, 0xFF9999FF, 0xFF6666FF, 0xFF3333FF, 0xFF0000FF, 0xFF0000CC, 0xFF000099, 0xFF000066,
    0xFFE5CCFF, 0xFFCC99FF, 0xFFB266FF, 0xFF9933FF, 0xFF7F00FF, 0xFF6600CC, 0xFF4C0099, 0xFF330066,
    0xFFFFCCFF, 0xFFFF99FF, 0xFFFF66FF, 0xFFFF33FF, 0xFFFF00FF, 0xFFCC00CC, 0xFF990099, 0xFF660066,
    0xFFFFCCE6, 0xFFFF99CC, 0xFFFF66B3, 0xFFFF3399, 0xFFFF0080, 0xFFCC0066, 0xFF99004D, 0xFF660033};

const char* DefaultPaletteName(int i) {
  switch (i) {
    case 0: return "Černá";
    case 1: return "Námořnická modř";
    case 2: return "Zelená";
    case 3: return "Kachní modř";
    case 4: return "Kaštanová";
    case 5: return "Purpurová";
    case 6: return "Olivová";
    case 7: return "Stříbrná";
    case 8: return "Šedá";
    case 9: return "Modrá";
    case 10: return "Limeta";
    case 11: return "Vodová";
    case 12: return "Červená";
    case 13: return "Světle fialová";
    case 14: return "Žlutá";
    case 15: return "Průhledná";
    case 16: return "kontrastní bílá";
    case 19: return "Stříbrná";
    case 28: return "Červená";
    case 44: return "Žlutá";
    case 52: return "Světle zelená";
    case 60: return "Limeta";
    case 76: return "Vodová";
    case 92: return "Modrá";
    case 108: return "Světle fialová";
  }
  return "";
}

std::string GroupedInteger(double v) { return FormatNumber(std::nearbyint(v), 0, false); }

}  // namespace

TJustification MakeJustification(std::uint8_t Horz, std::uint8_t Vert) {
  TJustification j;
  j.SetBoth(static_cast<std::uint16_t>(Horz | (Vert << 8)));
  return j;
}

std::string JustificationToText(TJustification J) {
  std::string h = J.Horz < 3 ? std::string(HorzJustificationTexts[J.Horz]) : std::string();
  std::string v = J.Vert < 4 ? std::string(VertJustificationTexts[J.Vert]) : std::string();
  return h + ", " + v;
}

std::string FontStylesToText(TMapFontStyles Styles) {
  std::string r;
  for (int i = 0; i < 4; ++i)
    if (Styles & (1u << i)) {
      if (!r.empty()) r += ", ";
      r += FontStyleTexts[i];
    }
  return r;
}

void FontStylesToVariant(TMapFontStyles Styles, TVariant& V) {
  std::string r;
  for (int i = 0; i < 4; ++i)
    if (Styles & (1u << i)) {
      if (!r.empty()) r += " ";
      r += FontStyleLetters[i];
    }
  V = TVariant(r);
}

TMapFontStyles VariantToFontStyles(const TVariant& V) {
  std::string s = VarToStr(V);
  TMapFontStyles r = 0;
  for (int i = 0; i < 4; ++i)
    if (s.find(FontStyleLetters[i]) != std::string::npos) r |= static_cast<TMapFontStyles>(1u << i);
  return r;
}

TMCLineCapZoom MakeLineCapZoom(std::uint8_t Width, std::uint8_t Height) {
  TMCLineCapZoom z;
  z.SetBoth(static_cast<std::uint16_t>(Width | (Height << 8)));
  return z;
}

std::string LineCapZoomToText(TMCLineCapZoom Z) {
  std::string w = Z.Width < 3 ? std::string(LineCapWidthTexts[Z.Width]) : std::string();
  std::string h = Z.Height < 3 ? std::string(LineCapLengthTexts[Z.Height]) : std::string();
  return w + ", " + h;
}

std::string ScaleToText(double Scale) {
  if (!(Scale > 0)) return "";
  if (Scale > 1) return "1 : " + GroupedInteger(Scale);
  return GroupedInteger(1 / Scale) + " : 1";
}

std::string ScaleRangeToText(const TMapScaleRange& Range) {
  return FloatToStr(Range.Min) + "—" + FloatToStr(Range.Max);
}

TMapScaleRange TextToScaleRange(const std::string& Text) {
  static const std::string dash = "—";
  std::size_t pos = Text.find(dash);
  if (pos == std::string::npos) return {};
  TMapScaleRange r;
  r.Min = StrToFloatDef(Text.substr(0, pos), 0);
  r.Max = StrToFloatDef(Text.substr(pos + dash.size()), 0);
  return r;
}

double SnapToRoundScale(double Scale, double Tolerance) {
  for (double c : RoundScales)
    if (std::fabs(1 - Scale / c) < Tolerance) return c;
  return Scale;
}

void BasicPalette(TPalette& P) {
  P.clear();
  for (int i = 0; i < 16; ++i) P.push_back({DefaultPaletteColors[i], DefaultPaletteName(i)});
}

void DefaultPalette(TPalette& P) {
  P.clear();
  for (int i = 0; i < 120; ++i) P.push_back({DefaultPaletteColors[i], DefaultPaletteName(i)});
}

TARGB PaletteColorAlpha(IMapCanvas* Canvas, const TPalette& Palette, std::uint16_t Index,
                        std::uint8_t Opacity) {
  TARGB c = Index < Palette.size() ? Palette[Index].Color
                                   : (Canvas ? Canvas->ErrorColor() : 0xFFFF0000u);
  return ColorSetAlpha(c, Opacity);
}

std::uint16_t NearestPaletteIndex(TARGB Color, const TPalette& Palette) {
  double best = 2147483647.0;
  std::uint16_t result = 0;
  for (std::size_t i = 0; i < Palette.size(); ++i) {
    double dr = ColorRed(Color) - ColorRed(Palette[i].Color);
    double dg = ColorGreen(Color) - ColorGreen(Palette[i].Color);
    double db = ColorBlue(Color) - ColorBlue(Palette[i].Color);
    double d = dr * dr + dg * dg + db * db;
    if (d < best) {
      best = d;
      result = static_cast<std::uint16_t>(i);
    }
  }
  return result;
}

std::string ColorToName(TARGB Color) {
  for (const auto& c : NamedColors)
    if (c.Color == Color) return std::string(c.Name);
  return "";
}

float ApplyRotationMode(IMapCanvas* Canvas, TSymbolRotation Mode, double Angle) {
  double prj = Canvas ? Canvas->Projection()->Rotation() : 0;
  switch (Mode) {
    case srObject: return static_cast<float>(Angle);
    case srNonZeroAngle:
      return std::fabs(NormalizeAngle(Angle)) <= 0.0001 ? static_cast<float>(-prj)
                                                         : static_cast<float>(Angle);
    case srNone: return static_cast<float>(-prj);
  }
  return static_cast<float>(Angle);
}

void MapSizesMax(const std::array<std::array<double, 2>, 3>& Sizes, IMapProjection* Projection,
                 std::array<double, 3>& Result) {
  for (int i = 0; i < 3; ++i)
    Result[i] = std::max(Projection->MapSize(Sizes[i][0], muMeter),
                         Projection->MapSize(Sizes[i][1], muPoint));
}

double FitZoom(const TMapRectF& Rect, double SizeY, double SizeX, double Factor, double MinZoom) {
  if (SizeY < 0.0001 || SizeX < 0.0001) return MinZoom;
  TMapRectF r = MapRectRotate(Rect, MapRectCentre(Rect), 0);
  double dY = std::fabs(r.P2.Y - r.P1.Y), dX = std::fabs(r.P2.X - r.P1.X);
  double z = std::max(dY / SizeY, dX / SizeX);
  return std::max(MinZoom, Factor * z);
}

std::vector<std::string> SplitTextLines(const std::string& Text) {
  std::vector<std::string> lines;
  if (Text.empty()) return lines;
  std::string cur;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    char c = Text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  lines.push_back(cur);
  return lines;
}

void LayoutTextLines(IMapCanvas* Canvas, const TMapCoordF& P, const std::string& Text,
                     float Rotation, float Proportion, float Skew, const TTextLineProc& Proc) {
  std::vector<std::string> lines = SplitTextLines(Text);
  if (lines.empty()) return;
  Ref<IMapProjection> prj = Canvas->Projection();
  const double n = static_cast<double>(lines.size());
  std::vector<double> widths(lines.size());
  double W = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    widths[i] = prj->MapSize(Canvas->StringWidth(lines[i]), muPixel);
    W = std::max(W, widths[i]);
  }
  TJustification j = Canvas->GetFont()->Justify();
  double H0 = j.Horz == jhCenter ? W / 2 : j.Horz == jhRight ? W : 0;
  double L = prj->MapSize(Canvas->StringHeight("M"), muPixel);
  double V0 = 0;
  switch (j.Vert) {
    case jvTop: V0 = 0; break;
    case jvCenter: V0 = n * (-L / 2); break;
    case jvBaseLine: V0 = lines.size() > 1 ? n * (-L / 2) : -Canvas->StringAscent() * L; break;
    case jvBottom: V0 = -n * L; break;
  }
  TTransformation t;
  t.Make(P, Proportion, 1, Skew, Rotation);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    double w = widths[i];
    double Hi = j.Horz == jhCenter ? (w - W) / 2 : j.Horz == jhRight ? w - W : 0;
    Proc(t.T(H0 + Hi, static_cast<double>(i) * L + V0), lines[i]);
  }
}

}  // namespace korvi
