#pragma once
// The colours of the user interface: the named colour table of the system over the colour value
// of the base library (TColor: 0x00BBGGRR for an RGB colour, 0xFF0000nn for a system colour of
// the desktop theme), their Qt counterparts, and rectangles (TRect of the base library: right and
// bottom lie outside) to and from Qt's.

#include <cstdint>
#include <string>

#include <QColor>
#include <QRect>

#include "base/R_Graphics.h"

namespace korvi {

constexpr TColor TColorOf(std::uint32_t v) { return static_cast<TColor>(v); }

// Plain colours.
constexpr TColor clBlack = TColorOf(0x000000);
constexpr TColor clMaroon = TColorOf(0x000080);
constexpr TColor clGreen = TColorOf(0x008000);
constexpr TColor clOlive = TColorOf(0x008080);
constexpr TColor clNavy = TColorOf(0x800000);
constexpr TColor clPurple = TColorOf(0x800080);
constexpr TColor clTeal = TColorOf(0x808000);
constexpr TColor clGray = TColorOf(0x808080);
constexpr TColor clSilver = TColorOf(0xC0C0C0);
constexpr TColor clRed = TColorOf(0x0000FF);
constexpr TColor clLime = TColorOf(0x00FF00);
constexpr TColor clYellow = TColorOf(0x00FFFF);
constexpr TColor clBlue = TColorOf(0xFF0000);
constexpr TColor clFuchsia = TColorOf(0xFF00FF);
constexpr TColor clAqua = TColorOf(0xFFFF00);
constexpr TColor clLtGray = TColorOf(0xC0C0C0);
constexpr TColor clDkGray = TColorOf(0x808080);
constexpr TColor clWhite = TColorOf(0xFFFFFF);
constexpr TColor clMoneyGreen = TColorOf(0xC0DCC0);
constexpr TColor clSkyBlue = TColorOf(0xF0CAA6);
constexpr TColor clCream = TColorOf(0xF0FBFF);
constexpr TColor clMedGray = TColorOf(0xA4A0A0);
constexpr TColor clNone = TColorOf(0x1FFFFFFF);
constexpr TColor clDefault = TColorOf(0x20000000);

// Colours of the desktop theme, resolved through the application's palette when drawn.
constexpr TColor clScrollBar = TColorOf(0xFF000000);
constexpr TColor clBackground = TColorOf(0xFF000001);
constexpr TColor clActiveCaption = TColorOf(0xFF000002);
constexpr TColor clInactiveCaption = TColorOf(0xFF000003);
constexpr TColor clMenu = TColorOf(0xFF000004);
constexpr TColor clWindow = TColorOf(0xFF000005);
constexpr TColor clWindowFrame = TColorOf(0xFF000006);
constexpr TColor clMenuText = TColorOf(0xFF000007);
constexpr TColor clWindowText = TColorOf(0xFF000008);
constexpr TColor clCaptionText = TColorOf(0xFF000009);
constexpr TColor clActiveBorder = TColorOf(0xFF00000A);
constexpr TColor clInactiveBorder = TColorOf(0xFF00000B);
constexpr TColor clAppWorkSpace = TColorOf(0xFF00000C);
constexpr TColor clHighlight = TColorOf(0xFF00000D);
constexpr TColor clHighlightText = TColorOf(0xFF00000E);
constexpr TColor clBtnFace = TColorOf(0xFF00000F);
constexpr TColor clBtnShadow = TColorOf(0xFF000010);
constexpr TColor clGrayText = TColorOf(0xFF000011);
constexpr TColor clBtnText = TColorOf(0xFF000012);
constexpr TColor clInactiveCaptionText = TColorOf(0xFF000013);
constexpr TColor clBtnHighlight = TColorOf(0xFF000014);
constexpr TColor cl3DDkShadow = TColorOf(0xFF000015);
constexpr TColor cl3DLight = TColorOf(0xFF000016);
constexpr TColor clInfoText = TColorOf(0xFF000017);
constexpr TColor clInfoBk = TColorOf(0xFF000018);
constexpr TColor clHotLight = TColorOf(0xFF00001A);
constexpr TColor clGradientActiveCaption = TColorOf(0xFF00001B);
constexpr TColor clGradientInactiveCaption = TColorOf(0xFF00001C);
constexpr TColor clMenuHighlight = TColorOf(0xFF00001D);
constexpr TColor clMenuBar = TColorOf(0xFF00001E);

constexpr TColor RGBToColor(int r, int g, int b) {
  return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
inline int GetRValue(TColor c) { return static_cast<int>(c & 0xFF); }
inline int GetGValue(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int GetBValue(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }

// The colour of a name of the colour table ("clNavy", "clBtnFace", ...), compared ignoring case;
// false when the name is not in the table.
bool IdentToColor(const std::string& Ident, TColor& Color);
// The table's name of a colour ("clNavy"), or "$00BBGGRR" for a colour without a name.
std::string ColorToString(TColor Color);
// An RGB colour as it stands; a system colour through the application's palette; clNone is
// transparent and clDefault the window text colour.
QColor ColorToQColor(TColor Color);
TColor QColorToColor(const QColor& Color);

inline QRect RectToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }
inline TRect QRectToRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

}  // namespace korvi
