#include "ui/R_Graphics.h"

#include <QGuiApplication>
#include <QPalette>

#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

struct TColorName {
  TColor Color;
  const char* Name;
};

// The colour table of the system, in the order of the original platform.
const TColorName ColorNames[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"},
    {clMedGray, "clMedGray"}, {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"}, {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"}, {clBtnFace, "clBtnFace"}, {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"}, {clBtnText, "clBtnText"}, {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"}, {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"}, {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"}, {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"}, {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"}, {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"}, {clMenu, "clMenu"}, {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"}, {clMenuText, "clMenuText"}, {clNone, "clNone"},
    {clScrollBar, "clScrollBar"}, {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"}, {clWindowFrame, "clWindowFrame"}, {clWindowText, "clWindowText"},
};

QColor PaletteColor(QPalette::ColorGroup group, QPalette::ColorRole role) {
  QPalette pal = QGuiApplication::instance() ? QGuiApplication::palette() : QPalette();
  return pal.color(group, role);
}

}  // namespace

bool IdentToColor(const std::string& Ident, TColor& Color) {
  for (const auto& c : ColorNames) {
    if (SameText(Ident, c.Name)) {
      Color = c.Color;
      return true;
    }
  }
  return false;
}

std::string ColorToString(TColor Color) {
  for (const auto& c : ColorNames)
    if (c.Color == Color) return c.Name;
  return "$" + IntToHex(static_cast<std::uint32_t>(Color), 8);
}

QColor ColorToQColor(TColor Color) {
  if (Color == clNone) return QColor(Qt::transparent);
  if (Color == clDefault) Color = clWindowText;
  if ((static_cast<std::uint32_t>(Color) & 0xFF000000u) == 0xFF000000u) {
    using P = QPalette;
    switch (static_cast<std::uint32_t>(Color) & 0xFF) {
      case 0x00: return PaletteColor(P::Active, P::Button);          // scroll bar
      case 0x01: return PaletteColor(P::Active, P::Window);          // desktop
      case 0x02: return PaletteColor(P::Active, P::Highlight);       // active caption
      case 0x03: return PaletteColor(P::Inactive, P::Highlight);     // inactive caption
      case 0x04: return PaletteColor(P::Active, P::Window);          // menu
      case 0x05: return PaletteColor(P::Active, P::Base);            // window
      case 0x06: return PaletteColor(P::Active, P::Shadow);          // window frame
      case 0x07: return PaletteColor(P::Active, P::WindowText);      // menu text
      case 0x08: return PaletteColor(P::Active, P::Text);            // window text
      case 0x09: return PaletteColor(P::Active, P::HighlightedText); // caption text
      case 0x0A: case 0x0B: return PaletteColor(P::Active, P::Window);
      case 0x0C: return PaletteColor(P::Active, P::Dark);            // workspace
      case 0x0D: return PaletteColor(P::Active, P::Highlight);
      case 0x0E: return PaletteColor(P::Active, P::HighlightedText);
      case 0x0F: return PaletteColor(P::Active, P::Button);          // button face
      case 0x10: return PaletteColor(P::Active, P::Dark);            // button shadow
      case 0x11: return PaletteColor(P::Disabled, P::Text);          // grey text
      case 0x12: return PaletteColor(P::Active, P::ButtonText);
      case 0x13: return PaletteColor(P::Inactive, P::HighlightedText);
      case 0x14: return PaletteColor(P::Active, P::Light);           // button highlight
      case 0x15: return PaletteColor(P::Active, P::Shadow);          // 3D dark shadow
      case 0x16: return PaletteColor(P::Active, P::Midlight);        // 3D light
      case 0x17: return PaletteColor(P::Active, P::ToolTipText);
      case 0x18: return PaletteColor(P::Active, P::ToolTipBase);
      case 0x1A: return PaletteColor(P::Active, P::Link);
      case 0x1B: return PaletteColor(P::Active, P::Highlight);
      case 0x1C: return PaletteColor(P::Inactive, P::Highlight);
      case 0x1D: return PaletteColor(P::Active, P::Highlight);
      case 0x1E: return PaletteColor(P::Active, P::Window);
      default: return QColor(Qt::black);
    }
  }
  return QColor(GetRValue(Color), GetGValue(Color), GetBValue(Color));
}

TColor QColorToColor(const QColor& Color) {
  return RGBToColor(Color.red(), Color.green(), Color.blue());
}

}  // namespace korvi
