#include "exchange/dgn/DgnAttributes.h"

#include <cmath>

namespace korvi {

void tAttributeLinkage::ClearAttrLinkage() {
  FFillDBase = {};
  FDBase = {};
  FStyleLine = 0;
  FTypeText = 0;
}

void tAttributeLinkage::AddDataBaseEntry(std::uint16_t EntityNumber, std::uint32_t LinkNumber) {
  if (FDBase.IDDataBaseCount < FDBase.IDDataBase.size()) ++FDBase.IDDataBaseCount;
  FDBase.IDDataBase[FDBase.IDDataBaseCount - 1] = {EntityNumber, LinkNumber};
}

TLink8 DgnFillLinkage(std::uint8_t Color) {
  TLink8 l = DgnFillLinkageTemplate;
  l[4] = Color;
  return l;
}

TMCDashStyle GetGrfLineStyle(std::uint8_t DgnStyle) {
  switch (DgnStyle) {
    case 1: case 2: case 3: case 5: case 7: return dsDash;
    case 4: return dsDashDot;
    case 6: return dsDashDotDot;
    default: return dsSolid;
  }
}

std::uint8_t GetDGNLineStyle(TMCDashStyle Style) {
  switch (Style) {
    case dsSolid: return 0;
    case dsThickDash: case dsDash: return 3;
    case dsThinDash: case dsThinestDash: return 2;
    case dsThickDot: case dsDot: case dsThinDot: case dsThinestDot: return 1;
    case dsThickDashDot: case dsDashDot: return 7;
    case dsThinDashDot: case dsThinestDashDot: return 4;
    case dsThickDashDotDot: case dsDashDotDot: case dsThinDashDotDot: case dsThinestDashDotDot: return 6;
  }
  return 0;
}

TMapSize GetGrfLineWidth(std::uint8_t Weight) {
  return {Weight > 0 ? static_cast<double>(Weight) : 1.0, muPixel};
}

std::uint8_t GetDGNLineWidth(const TMapSize& Width) {
  const double v = Width.Size;
  if (!(v >= 1.1)) return 0;
  if (v >= 31) return 31;
  return static_cast<std::uint8_t>(std::nearbyint(v));
}

std::uint8_t GetDgnJustification(const TJustification& J) {
  int h = 0;
  switch (J.Horz) {
    case jhLeft: h = 0; break;
    case jhCenter: h = 6; break;
    case jhRight: h = 12; break;
    default: return 2;
  }
  switch (J.Vert) {
    case jvTop: return static_cast<std::uint8_t>(h);
    case jvCenter: case jvBaseLine: return static_cast<std::uint8_t>(h + 1);
    default: return static_cast<std::uint8_t>(h + 2);
  }
}

TJustification GetGrfJustification(std::uint8_t) { return TJustification{jhLeft, jvBottom}; }

}  // namespace korvi
