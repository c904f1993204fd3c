#pragma once
// Free functions shared by the drawing code, the attribute dialogs and the stored forms of
// objects: Czech texts and compact forms of text justification, font styles and line-cap sizes;
// text forms of scales and scale ranges; the built-in palettes; colour arithmetic on ARGB values
// and the table of named colours; the rotation of symbols against the map; zoom fitting; and the
// layout of multi-line text on a canvas. None of them keeps state.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mapview/T_MapCanvasGdi.h"
#include "rtl/Variant.h"

namespace korvi {

struct TPaletteRec {
  TARGB Color = 0;
  std::string Name;
};
// The index of an entry is the palette colour number stored in objects.
using TPalette = std::vector<TPaletteRec>;

enum TSymbolRotation : std::uint8_t { srObject, srNonZeroAngle, srNone };

extern const std::array<std::string_view, 3> HorzJustificationTexts;
extern const std::array<std::string_view, 4> VertJustificationTexts;
extern const std::array<std::string_view, 4> FontStyleTexts;
extern const std::array<std::string_view, 4> FontStyleLetters;
extern const std::array<std::string_view, 3> LineCapWidthTexts;
extern const std::array<std::string_view, 3> LineCapLengthTexts;
extern const std::array<double, 10> RoundScales;

struct TNamedColor {
  TARGB Color;
  std::string_view Name;
};
constexpr int NamedColorCount = 141;
// In the alphabetical order of the English colour names, Transparent between Tomato and
// Turquoise; the English names are kept for tests and diagnostics.
extern const std::array<TNamedColor, NamedColorCount> NamedColors;
extern const std::array<std::string_view, NamedColorCount> NamedColorEnglishNames;

TJustification MakeJustification(std::uint8_t Horz, std::uint8_t Vert);
std::string JustificationToText(TJustification J);
std::string FontStylesToText(TMapFontStyles Styles);
void FontStylesToVariant(TMapFontStyles Styles, TVariant& V);
TMapFontStyles VariantToFontStyles(const TVariant& V);
TMCLineCapZoom MakeLineCapZoom(std::uint8_t Width, std::uint8_t Height);
std::string LineCapZoomToText(TMCLineCapZoom Z);

// "1 : 5 000" above 1, "2 : 1" at and below 1, empty for 0 and below.
std::string ScaleToText(double Scale);
std::string ScaleRangeToText(const TMapScaleRange& Range);
// (0, 0) without a "—"; a part that is not a number gives 0.
TMapScaleRange TextToScaleRange(const std::string& Text);
// A scale as the user types it: a number above zero (surrounding spaces allowed) into Scale;
// false and Scale untouched for anything else.
bool TextToScale(const std::string& Text, double& Scale);
double SnapToRoundScale(double Scale, double Tolerance);

void BasicPalette(TPalette& P);
void DefaultPalette(TPalette& P);
TARGB PaletteColorAlpha(IMapCanvas* Canvas, const TPalette& Palette, std::uint16_t Index,
                        std::uint8_t Opacity);
// The entry nearest in red, green and blue; the first of equal ones; 0 for an empty palette.
std::uint16_t NearestPaletteIndex(TARGB Color, const TPalette& Palette);
// The name of the first named colour equal to Color in all four bytes, alpha included, so that
// opaque white is "Bílá" and only a transparent colour "Průhledná"; empty when none is.
std::string ColorToName(TARGB Color);
inline TARGB ColorSetAlpha(TARGB Color, std::uint8_t Alpha) {
  return (Color & 0x00FFFFFFu) | (static_cast<TARGB>(Alpha) << 24);
}
inline std::uint8_t ColorAlpha(TARGB C) { return static_cast<std::uint8_t>(C >> 24); }
inline std::uint8_t ColorRed(TARGB C) { return static_cast<std::uint8_t>(C >> 16); }
inline std::uint8_t ColorGreen(TARGB C) { return static_cast<std::uint8_t>(C >> 8); }
inline std::uint8_t ColorBlue(TARGB C) { return static_cast<std::uint8_t>(C); }
inline bool SameColorRGB(TARGB A, TARGB B) { return (A & 0xFFFFFF) == (B & 0xFFFFFF); }

float ApplyRotationMode(IMapCanvas* Canvas, TSymbolRotation Mode, double Angle);
// Three pairs (metres, points): each gives the larger of the two as map metres.
void MapSizesMax(const std::array<std::array<double, 2>, 3>& Sizes, IMapProjection* Projection,
                 std::array<double, 3>& Result);
double FitZoom(const TMapRectF& Rect, double SizeY, double SizeX, double Factor, double MinZoom);

using TTextLineProc = std::function<void(const TMapCoordF& Anchor, const std::string& Line)>;
// Places the lines of a text by the canvas font's justification and calls Proc once per
// non-empty line with its anchor.
void LayoutTextLines(IMapCanvas* Canvas, const TMapCoordF& P, const std::string& Text,
                     float Rotation, float Proportion, float Skew, const TTextLineProc& Proc);
// Text split at line breaks (CR LF, LF or CR), empty lines kept.
std::vector<std::string> SplitTextLines(const std::string& Text);

// --- map decorations: each builds its figure in a local frame mapped onto the map -------------

struct TScaleRec {
  float M;              // the bar's length in the table's unit
  std::uint8_t P;       // divisions
  std::string_view S;   // the caption of the length
};
extern const std::array<TScaleRec, 40> ScaleTableMeters;
extern const std::array<TScaleRec, 6> ScaleTablePixels;
extern const std::array<TScaleRec, 6> ScaleTablePoints;
extern const std::array<TScaleRec, 6> ScaleTableDynamic;

// The entry a scale bar of at most MaxLen map metres takes: the last one shorter, else the first.
const TScaleRec& PickScaleEntry(IMapProjection* Projection, TMapUnit Units, double MaxLen);

// A scale bar whose end at P carries the length caption; an unknown unit is refused with the
// error box "DrawScale: neznámé jednotky" and nothing is drawn.
void DrawScale(IMapCanvas* Canvas, TMapUnit Units, const TMapCoordF& P, const TMapSize& MaxLength,
               const TMapSize& Height, const TMapSize& LineWidth, const TMapSize& TextHeight,
               std::uint8_t BackgroundOpacity);
// A north arrow centred at P; Mode 1 astronomical north (turned by the meridian convergence at
// the view centre), any other grid north.
void DrawNorthArrow(IMapCanvas* Canvas, const TMapCoordF& P, std::uint8_t Mode, const TMapSize& Size,
                    const TMapSize& LineWidth, std::uint8_t BackgroundOpacity);
// The mark of a found location: a circle, or with Distance above 0.0001 a pin along Heading.
void DrawLocationMark(IMapCanvas* Canvas, const TMapCoordF& P, const TMapSize& Size, float Heading,
                      double Distance, TARGB Color, bool ShowDistance);

// --- the map canvas over a dialog canvas, and the samples of attribute lists ------------------

// The dialog canvas of the form library: a painter on a widget or an image, whose brush colour is
// the background and whose pen colour the drawing colour of the samples.
using TVclCanvas = QPainter;

namespace detail {
struct TVclBitmap {
  QImage FBmp;
};
}  // namespace detail

// A painting canvas over a rectangle of a dialog canvas: it paints into an off-screen bitmap of
// the rectangle's size, centred on SymbolOrigin, and copies it onto the dialog canvas when it is
// destroyed (the dialog canvas receives nothing before).
class TMapCanvasVcl : private detail::TVclBitmap, public TMapCanvasGdi {
public:
  TMapCanvasVcl(TVclCanvas* Canvas, const QRect& Rect, double Scale, std::uint8_t BackgroundOpacity);
  ~TMapCanvasVcl() override;
  const QImage& Bitmap() const { return FBmp; }

private:
  TVclCanvas* FCanvas;
  QRect FRect;
};

void DrawDashStyleSample(TVclCanvas& Canvas, const QRect& Rect, TMCDashStyle Value);
void DrawLineCapSample(TVclCanvas& Canvas, const QRect& Rect, TMCLineCapStyle Value, bool AtStart);
void DrawLineCapWidthSample(TVclCanvas& Canvas, const QRect& Rect, TMCLineCapWidth Value, bool AtStart);
void DrawLineCapHeightSample(TVclCanvas& Canvas, const QRect& Rect, TMCLineCapHeight Value, bool AtStart);
void DrawLineCapShiftSample(TVclCanvas& Canvas, const QRect& Rect, TMcLineCapShift Value, bool AtStart);
void DrawDashCapSample(TVclCanvas& Canvas, const QRect& Rect, TMCDashCapStyle Value);
void DrawHatchSample(TVclCanvas& Canvas, const QRect& Rect, TMCHatchStyle Value);

// The line and filling of a level style (the object model's TPileAttr) with palette colours.
struct TDisplaySampleAttr {
  TMCDashStyle LineStyle = dsSolid;
  TMapSize LineWidth{0.5, muPoint};
  std::uint16_t LineColor = 0;
  std::uint8_t LineOpacity = 255;
  bool FillingUse = false;
  TMCHatchStyle FillingStyle = hsSolid;
  TMapSize FillingSize{6, muPoint};
  float FillingAngle = 0;
  std::uint16_t FillingFgColor = 0;
  std::uint8_t FillingFgOpacity = 255;
  std::uint16_t FillingBgColor = 15;
  std::uint8_t FillingBgOpacity = 0;
};
void DrawDisplaySample(TVclCanvas& Canvas, const QRect& Rect, const TDisplaySampleAttr& Attr,
                       bool AsArea, const TPalette& Palette);
// Any level style with the fields of TDisplaySampleAttr (the object model's TPileAttr).
template <class TAttr>
void DrawDisplaySample(TVclCanvas& Canvas, const QRect& Rect, const TAttr& Attr, bool AsArea,
                       const TPalette& Palette) {
  TDisplaySampleAttr a;
  a.LineStyle = Attr.LineStyle;
  a.LineWidth = Attr.LineWidth;
  a.LineColor = Attr.LineColor;
  a.LineOpacity = Attr.LineOpacity;
  a.FillingUse = Attr.FillingUse;
  a.FillingStyle = Attr.FillingStyle;
  a.FillingSize = Attr.FillingSize;
  a.FillingAngle = Attr.FillingAngle;
  a.FillingFgColor = Attr.FillingFgColor;
  a.FillingFgOpacity = Attr.FillingFgOpacity;
  a.FillingBgColor = Attr.FillingBgColor;
  a.FillingBgOpacity = Attr.FillingBgOpacity;
  DrawDisplaySample(Canvas, Rect, a, AsArea, Palette);
}

}  // namespace korvi
