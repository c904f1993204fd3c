#pragma once
// The value types that every map canvas, the drawing code of the objects and the attribute
// editors share: ARGB colours, the dash, cap, hatch and justification styles, font styles, the
// render quality and the scale range of a view.

#include <cstdint>
#include <string>

#include "base/T_Coord.h"
#include "base/T_XorCanvas.h"  // TPointType, TPointSize

namespace korvi {

// 32-bit colour: alpha in bits 24 to 31 (255 opaque), red 16 to 23, green 8 to 15, blue 0 to 7.
using TARGB = std::uint32_t;

enum TMCDashStyle : std::uint8_t {
  dsSolid, dsThickDash, dsDash, dsThinDash, dsThinestDash, dsThickDot, dsDot, dsThinDot,
  dsThinestDot, dsThickDashDot, dsDashDot, dsThinDashDot, dsThinestDashDot, dsThickDashDotDot,
  dsDashDotDot, dsThinDashDotDot, dsThinestDashDotDot
};
constexpr int DashStyleCount = 17;

enum TMCDashCapStyle : std::uint8_t { dcFlat, dcRound, dcTriangle };

enum TMCLineCapStyle : std::uint8_t {
  lcNone, lcArrow, lcBackArrow, lcFillArrow, lcBackFillArrow, lcTriangleArrow,
  lcBackTriangleArrow, lcDoubleArrow, lcBackDoubleArrow, lcCircle, lcFillCircle, lcBar,
  lcFillBar, lcDiamond, lcFillDiamond, lcLeftFlag, lcFillLeftFlag, lcRightFlag, lcFillRightFlag
};
constexpr int LineCapStyleCount = 19;

enum TMCLineCapWidth : std::uint8_t { lcwSmall, lcwStandard, lcwLarge };
enum TMCLineCapHeight : std::uint8_t { lchSmall, lchStandard, lchLarge };
enum TMcLineCapShift : std::uint8_t { lcsInner, lcsCenter, lcsOuther };

// Width in the low byte and Height in the high byte of Both.
struct TMCLineCapZoom {
  TMCLineCapWidth Width = lcwSmall;
  TMCLineCapHeight Height = lchSmall;

  std::uint16_t Both() const { return static_cast<std::uint16_t>(Width | (Height << 8)); }
  void SetBoth(std::uint16_t Value) {
    Width = static_cast<TMCLineCapWidth>(Value & 0xFF);
    Height = static_cast<TMCLineCapHeight>(Value >> 8);
  }
  friend bool operator==(const TMCLineCapZoom&, const TMCLineCapZoom&) = default;
};

enum TMCHatchStyle : std::uint8_t {
  hsSolid, hsSimple, hsDouble, hsSimpleDouble, hsDoubleDouble, hsSimpleCross, hsDoubleCross,
  hsSimpleDoubleCross, hs06Width, hs12Width, hs25Width, hs50Width, hs06WidthCross,
  hs12WidthCross, hs25WidthCross, hs50WidthCross, hsDash, hsSimpleDash, hsWave, hsSnake, hsPlus,
  hsNet, hsRect, hsBrick
};
constexpr int HatchStyleCount = 24;

enum TRenderQuality : std::uint8_t { rqStandard, rqBest };

enum THorzJustification : std::uint8_t { jhLeft, jhCenter, jhRight };
enum TVertJustification : std::uint8_t { jvTop, jvCenter, jvBaseLine, jvBottom };

// Horz in the low byte and Vert in the high byte of Both.
struct TJustification {
  THorzJustification Horz = jhLeft;
  TVertJustification Vert = jvTop;

  std::uint16_t Both() const { return static_cast<std::uint16_t>(Horz | (Vert << 8)); }
  void SetBoth(std::uint16_t Value) {
    Horz = static_cast<THorzJustification>(Value & 0xFF);
    Vert = static_cast<TVertJustification>(Value >> 8);
  }
  friend bool operator==(const TJustification&, const TJustification&) = default;
};

enum TMapFontStyle : std::uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
// Bit n stands for the style of value n.
using TMapFontStyles = std::uint8_t;
constexpr TMapFontStyles FontStyleBit(TMapFontStyle S) { return static_cast<TMapFontStyles>(1u << S); }

// Scale denominators; 0 is no bound.
struct TMapScaleRange {
  double Min = 0;
  double Max = 0;
};

inline bool SameMapSize(const TMapSize& A, const TMapSize& B) {
  return A.Size == B.Size && A.Units == B.Units;
}

}  // namespace korvi
