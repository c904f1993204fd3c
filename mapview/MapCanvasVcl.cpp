#include "mapview/MapCanvasVcl.h"

#include <cmath>
#include <limits>
#include <QPainter>

#include "base/R_Conv.h"
#include "base/R_Curves.h"
#include "base/R_Geom.h"
#include "base/R_Jtsk.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/I_ObjDefs.h"
#include "ui/R_Msg.h"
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

bool TextToScale(const std::string& Text, double& Scale) {
  double v = 0;
  if (!TryStrToFloat(Trim(Text), v) || !(v > 0)) return false;
  Scale = v;
  return true;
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
  TJustification j = Canvas->GetFont()->Justify();
  // Widths move only centred and right-aligned lines; measuring the letters is the dearest part of
  // placing a text, so left-aligned lines skip it.
  std::vector<double> widths(lines.size());
  double W = 0;
  if (j.Horz != jhLeft)
    for (std::size_t i = 0; i < lines.size(); ++i) {
      widths[i] = prj->MapSize(Canvas->StringWidth(lines[i]), muPixel);
      W = std::max(W, widths[i]);
    }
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

// ==== map decorations ===========================================================================

namespace korvi {

const std::array<TScaleRec, 40> ScaleTableMeters = {{
    {0.001f, 5, "1 mm"},   {0.002f, 4, "2 mm"},   {0.0025f, 5, "2.5 mm"}, {0.005f, 5, "5 mm"},
    {0.01f, 5, "10 mm"},   {0.02f, 4, "20 mm"},   {0.025f, 5, "25 mm"},   {0.05f, 5, "50 mm"},
    {0.1f, 5, "10 cm"},    {0.2f, 4, "20 cm"},    {0.25f, 5, "25 cm"},    {0.5f, 5, "50 cm"},
    {1.f, 5, "1 m"},       {2.f, 4, "2 m"},       {2.5f, 5, "2.5 m"},     {5.f, 5, "5 m"},
    {10.f, 5, "10 m"},     {20.f, 4, "20 m"},     {25.f, 5, "25 m"},      {50.f, 5, "50 m"},
    {100.f, 5, "100 m"},   {200.f, 4, "200 m"},   {250.f, 5, "250 m"},    {500.f, 5, "500 m"},
    {1000.f, 5, "1 km"},   {2000.f, 4, "2 km"},   {2500.f, 5, "2.5 km"},  {5000.f, 5, "5 km"},
    {1e4f, 5, "10 km"},    {2e4f, 4, "20 km"},    {2.5e4f, 5, "25 km"},   {5e4f, 5, "50 km"},
    {1e5f, 5, "100 km"},   {2e5f, 4, "200 km"},   {2.5e5f, 5, "250 km"},  {5e5f, 5, "500 km"},
    {1e6f, 5, "1000 km"},  {2e6f, 4, "2000 km"},  {2.5e6f, 5, "2500 km"}, {5e6f, 5, "5000 km"},
}};
const std::array<TScaleRec, 6> ScaleTablePixels = {{{10, 5, "10 px"}, {20, 4, "20 px"},
                                                    {50, 5, "50 px"}, {100, 5, "100 px"},
                                                    {200, 4, "200 px"}, {500, 5, "500 px"}}};
const std::array<TScaleRec, 6> ScaleTablePoints = {{{10, 5, "10 pt"}, {20, 4, "20 pt"},
                                                    {50, 5, "50 pt"}, {100, 5, "100 pt"},
                                                    {200, 4, "200 pt"}, {500, 5, "500 pt"}}};
const std::array<TScaleRec, 6> ScaleTableDynamic = {{{1, 1, "1 dyn"}, {2, 2, "2 dyn"},
                                                     {5, 5, "5 dyn"}, {10, 5, "10 dyn"},
                                                     {20, 4, "20 dyn"}, {50, 5, "50 dyn"}}};

namespace {

template <std::size_t N>
const TScaleRec& PickFrom(const std::array<TScaleRec, N>& Table, IMapProjection* Pr, TMapUnit Units,
                          double MaxLen) {
  for (std::size_t i = N; i-- > 0;) {
    double len = Units == muMeter ? Table[i].M : Pr->MapSize(Table[i].M, Units);
    if (len < MaxLen) return Table[i];
  }
  return Table[0];
}

// The outline pen of the decorations: solid, no caps.
void OutlinePen(IMapCanvas* Canvas, const TMapSize& Width, TARGB Color) {
  Canvas->GetPen()->Assign(dsSolid, Width, Color, lcNone, lcwStandard, lchStandard, lcsCenter,
                           lcNone, lcwStandard, lchStandard, lcsCenter, dcFlat);
}

TDynCoordFArray Local(const TTransformation& T, std::initializer_list<std::pair<double, double>> Pts) {
  // Local points are (X, Y): the transformation takes the vector with Y first.
  TDynCoordFArray out;
  for (const auto& [x, y] : Pts) out.push_back(T.T(TMapCoordF{y, x}));
  return out;
}

TMapCoordF LocalPoint(const TTransformation& T, double X, double Y) { return T.T(TMapCoordF{Y, X}); }

}  // namespace

const TScaleRec& PickScaleEntry(IMapProjection* Projection, TMapUnit Units, double MaxLen) {
  switch (Units) {
    case muPixel: return PickFrom(ScaleTablePixels, Projection, Units, MaxLen);
    case muPoint: return PickFrom(ScaleTablePoints, Projection, Units, MaxLen);
    case muDynamic: return PickFrom(ScaleTableDynamic, Projection, Units, MaxLen);
    default: return PickFrom(ScaleTableMeters, Projection, muMeter, MaxLen);
  }
}

void DrawScale(IMapCanvas* Canvas, TMapUnit Units, const TMapCoordF& P, const TMapSize& MaxLength,
               const TMapSize& Height, const TMapSize& LineWidth, const TMapSize& TextHeight,
               std::uint8_t BackgroundOpacity) {
  if (Units > muDynamic) {
    MessageError("DrawScale: neznámé jednotky");
    return;
  }
  auto pr = Canvas->Projection();
  const double maxLen = pr->MapSize(MaxLength);
  const double h = pr->MapSize(Height);
  const TScaleRec& e = PickScaleEntry(pr.get(), Units, maxLen);
  const double len = Units == muMeter ? e.M : pr->MapSize(e.M, Units);
  const int d = e.P;
  TTransformation t;
  t.Move(P);
  t.Zoom(P, len, h);
  t.Rotation(P, -pr->Rotation());
  auto* brush = Canvas->GetBrush();
  if (BackgroundOpacity > 0) {
    brush->AssignSolid(ColorSetAlpha(0xFFFFFFFF, BackgroundOpacity));
    Canvas->FillPolygon(Local(t, {{0.1, -0.05}, {0.9, -0.05}, {0.9, 1.05}, {0.1, 1.05}}));
  }
  brush->AssignSolid(0xFFFFFFFF);
  auto bar = Local(t, {{0.4, 0}, {0.6, 0}, {0.6, 1}, {0.4, 1}});
  Canvas->FillPolygon(bar);
  OutlinePen(Canvas, LineWidth, 0xFF000000);
  Canvas->DrawPolygon(bar);
  Canvas->DrawLine(LocalPoint(t, 0.4, 0), LocalPoint(t, 0.3, 0));
  Canvas->DrawLine(LocalPoint(t, 0.4, 1), LocalPoint(t, 0.3, 1));
  brush->AssignSolid(0xFF000000);
  for (int i = 0; i < d; ++i) {
    const double s = (i % 2) ? 0.1 : 0.0;
    const double a = static_cast<double>(i) / d, b = static_cast<double>(i + 1) / d;
    auto part = Local(t, {{0.4 + s, a}, {0.5 + s, a}, {0.5 + s, b}, {0.4 + s, b}});
    Canvas->FillPolygon(part);
    Canvas->DrawPolygon(part);
  }
  auto* font = Canvas->GetFont();
  font->Assign("Tahoma", TextHeight, 0, MakeJustification(jhCenter, jvTop), TMapSize{0, muMeter},
               0x00FFFFFF, 0xFF000000);
  const float rot = -pr->Rotation();
  std::string unit;
  switch (Units) {
    case muMeter: unit = ScaleToText(pr->Scale()); break;
    case muPoint: unit = "tisk. body"; break;
    case muPixel: unit = "pixely"; break;
    default: break;
  }
  if (!unit.empty()) Canvas->DrawString(LocalPoint(t, 0.6, 0.5), rot, 1, 0, unit);
  font->SetJustify(MakeJustification(jhLeft, jvBottom));
  Canvas->DrawString(LocalPoint(t, 0.4, 1), rot, 1, 0, "0");
  font->SetJustify(MakeJustification(jhRight, jvBottom));
  Canvas->DrawString(LocalPoint(t, 0.4, 0), rot, 1, 0, std::string(e.S));
}

void DrawNorthArrow(IMapCanvas* Canvas, const TMapCoordF& P, std::uint8_t Mode, const TMapSize& Size,
                    const TMapSize& LineWidth, std::uint8_t BackgroundOpacity) {
  auto pr = Canvas->Projection();
  const double s = pr->MapSize(Size);
  TTransformation t;
  t.Move(P);
  float textAngle = 0;
  if (Mode == 1) {
    textAngle = MeridianConvergence(pr->Center());
    t.Rotation(P, -textAngle);
  }
  t.Zoom(P, s, -s);
  auto* brush = Canvas->GetBrush();
  if (BackgroundOpacity > 0) {
    brush->AssignSolid(ColorSetAlpha(0xFFFFFFFF, BackgroundOpacity));
    Canvas->FillCircle(P, s / 2);
  }
  OutlinePen(Canvas, LineWidth, 0xFF000000);
  Canvas->DrawCircle(P, s / 2);
  brush->AssignSolid(0xFF000000);
  Canvas->FillPolygon(Local(t, {{0, -0.1}, {0, 0}, {0.5, 0}}));
  brush->AssignSolid(0xFFFFFFFF);
  Canvas->FillPolygon(Local(t, {{0, 0.1}, {0, 0}, {0.5, 0}}));
  Canvas->DrawLine(LocalPoint(t, 0, 0.1), LocalPoint(t, 0.5, 0));
  Canvas->DrawLine(LocalPoint(t, 0, -0.1), LocalPoint(t, 0.5, 0));
  Canvas->DrawLine(LocalPoint(t, 0, -0.6), LocalPoint(t, 0, 0.6));
  Canvas->DrawLine(LocalPoint(t, -0.6, 0), LocalPoint(t, 0.6, 0));
  auto* font = Canvas->GetFont();
  font->Assign("Tahoma", TMapSize{0, muMeter}, 0, MakeJustification(jhCenter, jvCenter),
               TMapSize{0, muMeter}, 0x00FFFFFF, 0xFF000000);
  font->SetHeight(Size * 0.2);
  Canvas->DrawString(LocalPoint(t, -0.2, 0.2), textAngle, 1, 0, "S");
  font->SetHeight(Size * 0.15);
  Canvas->DrawString(LocalPoint(t, -0.2, -0.225), textAngle, 1, 0, Mode == 1 ? "astr." : "JTSK");
}

void DrawLocationMark(IMapCanvas* Canvas, const TMapCoordF& P, const TMapSize& Size, float Heading,
                      double Distance, TARGB Color, bool ShowDistance) {
  if (std::abs(P.Y) < 0.0001 && std::abs(P.X) < 0.0001) return;
  auto pr = Canvas->Projection();
  const double r = pr->MapSize(Size) / 2;
  OutlinePen(Canvas, Size / 10, Color);
  auto* brush = Canvas->GetBrush();
  brush->AssignSolid(ColorSetAlpha(Color, static_cast<std::uint8_t>(ColorAlpha(Color) / 2)));
  if (Distance > 0.0001) {
    TDynCoordFArray pin = ArcCoords(P, r, r, Heading, M_PI / 3, 5 * M_PI / 3, 0, 16);
    pin.push_back(EllipsePoint(P, 1.5 * r, 1.5 * r, Heading, 0));
    Canvas->FillPolygon(pin);
    Canvas->DrawPolygon(pin);
    if (ShowDistance) {
      TMapCoordF tp = EllipsePoint(P, 2 * r, 2 * r, Heading + M_PI, 0);
      float angle = Heading;
      if (NormalizeAngle(pr->Rotation() + M_PI / 2 + Heading) > M_PI) angle = Heading + M_PI;
      Canvas->GetFont()->Assign("tahoma", Size / 2, 0, MakeJustification(jhCenter, jvCenter), Color);
      Canvas->DrawString(tp, angle, 1, 0, LengthToUnitStr(Distance));
    }
  } else {
    Canvas->FillCircle(P, r);
    Canvas->DrawCircle(P, r);
  }
  brush->AssignSolid(Color);
  Canvas->FillCircle(P, r / 2);
}

// ==== the map canvas over a dialog canvas ======================================================

TMapCanvasVcl::TMapCanvasVcl(TVclCanvas* Canvas, const QRect& Rect, double Scale,
                             std::uint8_t BackgroundOpacity)
    : detail::TVclBitmap{QImage(std::max(Rect.width(), 1), std::max(Rect.height(), 1),
                                QImage::Format_ARGB32_Premultiplied)},
      TMapCanvasGdi(FBmp),
      FCanvas(Canvas),
      FRect(Rect) {
  FPr->SetProjection(ViewMonitorResolution(), SymbolOrigin, Scale, 0);
  SetBkColor(0xFFFFFFFF);
  if (auto paint = ViewPaintMgr()) {
    SetErrorColor(paint->ErrorColor());
    SetConflictColor(paint->ConflictColor());
    SetResolveConflict(paint->ResolveConflict());
    SetQuality(paint->RenderQuality());
  }
  const QColor bg = Canvas ? Canvas->brush().color() : QColor(Qt::white);
  FBmp.fill(QColor::fromRgba(ColorSetAlpha(bg.rgb(), BackgroundOpacity)));
}

TMapCanvasVcl::~TMapCanvasVcl() {
  if (FGraphics && FGraphics->isActive()) FGraphics->end();
  FGraphics = nullptr;
  if (FCanvas && FCanvas->isActive() && FRect.width() > 0 && FRect.height() > 0)
    FCanvas->drawImage(FRect.topLeft(), FBmp);
}

namespace {

TARGB Opaque(const QColor& C) { return ColorSetAlpha(C.rgb(), 255); }

// The common frame of the numbered samples: the number, then a sample bitmap of w × h beside it
// in which one map unit is one pixel.
template <class Draw>
void NumberedSample(TVclCanvas& Canvas, const QRect& Rect, int Value, Draw&& DrawSample) {
  Canvas.fillRect(Rect, Canvas.brush());
  Canvas.drawText(QPoint(Rect.left() + 4, Rect.top() + Canvas.fontMetrics().ascent()),
                  QString::number(Value) + ".");
  const int w = Rect.width() - 25, h = Rect.height();
  if (w <= 0 || h <= 0) return;
  QImage bmp(w, h, QImage::Format_ARGB32_Premultiplied);
  bmp.fill(Canvas.brush().color());
  {
    auto canvas = MakeRef<TMapCanvasGdi>(bmp);
    canvas->Projection()->SetProjection(ViewMonitorResolution(),
                                        TMapRectF{TMapCoordF{0, 0}, TMapCoordF{double(w), double(h)}, 0},
                                        TMapScaleRange{});
    DrawSample(canvas.get(), w, h);
  }
  Canvas.drawImage(QPoint(Rect.left() + 20, Rect.top()), bmp);
}

struct TCapSample {
  TMCLineCapStyle Style = lcNone;
  TMCLineCapZoom Zoom{lcwStandard, lchStandard};
  TMcLineCapShift Shift = lcsCenter;
};

void CapSample(TVclCanvas& Canvas, const QRect& Rect, int Value, bool AtStart, TCapSample Cap) {
  const TARGB color = Opaque(Canvas.pen().color());
  NumberedSample(Canvas, Rect, Value, [&](TMapCanvasGdi* c, int w, int h) {
    c->SetQuality(rqBest);
    auto* pen = c->GetPen();
    pen->Assign(dsSolid, TMapSize{1.2, muPoint}, ColorSetAlpha(color, 64), lcNone, lcwStandard,
                lchStandard, lcsCenter, lcNone, lcwStandard, lchStandard, lcsCenter, dcFlat);
    const double x = h / 2.0;
    if (AtStart) {
      pen->SetStartCap(Cap.Style);
      pen->SetStartCapZoom(Cap.Zoom);
      pen->SetStartCapShift(Cap.Shift);
      c->DrawLine(TMapCoordF{6, x}, TMapCoordF{double(w), x});
    } else {
      pen->SetEndCap(Cap.Style);
      pen->SetEndCapZoom(Cap.Zoom);
      pen->SetEndCapShift(Cap.Shift);
      c->DrawLine(TMapCoordF{0, x}, TMapCoordF{double(w - 6), x});
    }
    pen->SetColor(color);
    if (AtStart)
      c->DrawLine(TMapCoordF{6, x}, TMapCoordF{8, x});
    else
      c->DrawLine(TMapCoordF{double(w - 6), x}, TMapCoordF{double(w - 8), x});
  });
}

}  // namespace

void DrawDashStyleSample(TVclCanvas& Canvas, const QRect& Rect, TMCDashStyle Value) {
  const TARGB color = Opaque(Canvas.pen().color());
  NumberedSample(Canvas, Rect, Value, [&](TMapCanvasGdi* c, int w, int h) {
    c->SetQuality(rqStandard);
    c->GetPen()->Assign(Value, TMapSize{1.8, muPoint}, color, lcNone, lcwStandard, lchStandard,
                        lcsCenter, lcNone, lcwStandard, lchStandard, lcsCenter, dcFlat);
    c->DrawLine(TMapCoordF{0, h / 2.0}, TMapCoordF{double(w), h / 2.0});
  });
}

void DrawLineCapSample(TVclCanvas& Canvas, const QRect& Rect, TMCLineCapStyle Value, bool AtStart) {
  CapSample(Canvas, Rect, Value, AtStart, TCapSample{Value, {lcwStandard, lchStandard}, lcsCenter});
}

void DrawLineCapWidthSample(TVclCanvas& Canvas, const QRect& Rect, TMCLineCapWidth Value, bool AtStart) {
  CapSample(Canvas, Rect, Value, AtStart, TCapSample{lcArrow, {Value, lchStandard}, lcsInner});
}

void DrawLineCapHeightSample(TVclCanvas& Canvas, const QRect& Rect, TMCLineCapHeight Value, bool AtStart) {
  CapSample(Canvas, Rect, Value, AtStart, TCapSample{lcArrow, {lcwStandard, Value}, lcsInner});
}

void DrawLineCapShiftSample(TVclCanvas& Canvas, const QRect& Rect, TMcLineCapShift Value, bool AtStart) {
  CapSample(Canvas, Rect, Value, AtStart, TCapSample{lcBar, {lcwStandard, lchStandard}, Value});
}

void DrawDashCapSample(TVclCanvas& Canvas, const QRect& Rect, TMCDashCapStyle Value) {
  const TARGB color = Opaque(Canvas.pen().color());
  NumberedSample(Canvas, Rect, Value, [&](TMapCanvasGdi* c, int w, int h) {
    c->SetQuality(rqBest);
    auto* pen = c->GetPen();
    pen->Assign(dsSolid, TMapSize{5, muPoint}, ColorSetAlpha(color, 64), lcNone, lcwStandard,
                lchStandard, lcsCenter, lcNone, lcwStandard, lchStandard, lcsCenter, dcFlat);
    const double x = h / 2.0;
    c->DrawLine(TMapCoordF{8, x}, TMapCoordF{double(w - 8), x});
    pen->SetColor(color);
    pen->SetDashCap(Value);
    c->DrawLine(TMapCoordF{double(w - 10), x}, TMapCoordF{double(w - 8), x});
    c->DrawLine(TMapCoordF{8, x}, TMapCoordF{10, x});
  });
}

void DrawHatchSample(TVclCanvas& Canvas, const QRect& Rect, TMCHatchStyle Value) {
  {
    auto canvas = MakeRef<TMapCanvasVcl>(&Canvas, Rect, 1000, 255);
    canvas->Clear(Opaque(Canvas.brush().color()));
    auto pr = canvas->Projection();
    const int h = Rect.height(), w = Rect.width();
    const TMapCoordF p1 = pr->TransformW2R(QPoint(30, h / 10));
    const TMapCoordF p2 = pr->TransformW2R(QPoint(w - h / 10, h - h / 10));
    const double size = pr->MapSize(15, muPixel);
    auto frac = [](double v) { return v - std::trunc(v); };
    const double moveY = frac(p1.Y / size) * size, moveX = frac(p1.X / size) * size;
    canvas->GetBrush()->Assign(Value, TMapSize{15, muPixel}, TMapSize{15, muPixel},
                               TMapSize{moveY, muMeter}, TMapSize{moveX, muMeter}, 0,
                               Opaque(Canvas.pen().color()), 0x00FFFFFF);
    canvas->FillPolygon(TDynCoordFArray{p1, TMapCoordF{p2.Y, p1.X}, p2, TMapCoordF{p1.Y, p2.X}});
  }
  Canvas.drawText(QPoint(Rect.left() + 4, Rect.top() + Canvas.fontMetrics().ascent()),
                  QString::number(Value) + ".");
}

void DrawDisplaySample(TVclCanvas& Canvas, const QRect& Rect, const TDisplaySampleAttr& Attr,
                       bool AsArea,
                       const TPalette& Palette) {
  Canvas.fillRect(Rect, Canvas.brush());
  const int w = Rect.width(), h = Rect.height();
  if (w <= 0 || h <= 0) return;
  QImage bmp(w, h, QImage::Format_ARGB32_Premultiplied);
  bmp.fill(Canvas.brush().color());
  {
    auto c = MakeRef<TMapCanvasGdi>(bmp);
    c->Projection()->SetProjection(ViewMonitorResolution(),
                                   TMapRectF{TMapCoordF{0, 0}, TMapCoordF{double(w), double(h)}, 0},
                                   TMapScaleRange{});
    c->SetErrorColor(0xFFFF0000);
    IMapCanvas* mc = c.get();
    c->GetBrush()->Assign(Attr.FillingStyle, Attr.FillingSize, Attr.FillingSize, TMapSize{0, muMeter},
                          TMapSize{0, muMeter}, Attr.FillingAngle,
                          PaletteColorAlpha(mc, Palette, Attr.FillingFgColor, Attr.FillingFgOpacity),
                          PaletteColorAlpha(mc, Palette, Attr.FillingBgColor, Attr.FillingBgOpacity));
    c->GetPen()->Assign(Attr.LineStyle, Attr.LineWidth,
                        PaletteColorAlpha(mc, Palette, Attr.LineColor, Attr.LineOpacity), lcNone,
                        lcwStandard, lchStandard, lcsCenter, lcNone, lcwStandard, lchStandard,
                        lcsCenter, dcFlat);
    if (AsArea || Attr.FillingUse) {
      TDynCoordFArray poly{{0, 0}, {double(w), 0}, {double(w), double(h)}, {0, double(h)}};
      if (Attr.FillingUse) c->FillPolygon(poly);
      if (Attr.LineWidth.Size > 0) c->DrawPolygon(poly);
    } else {
      c->DrawLine(TMapCoordF{0, double(h / 2)}, TMapCoordF{double(w), double(h / 2)});
    }
  }
  Canvas.drawImage(Rect.topLeft(), bmp);
}

}  // namespace korvi
