#include "objects/R_DisplayParts.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/R_Conv.h"
#include "base/R_Polyline.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_GrfObject.h"

namespace korvi {

TMCDashStyle OldDashStyle(std::uint8_t Code) {
  return static_cast<TMCDashStyle>(Code < OldDashStyleMap.size() ? OldDashStyleMap[Code] : Code);
}

TOwnAttribs DefaultOwnAttribs() {
  TOwnAttribs a;
  a.OutlineWidth = TMapSize{1.0, muPixel};
  a.OutlineOpacity = 255;
  a.FillingOpacity = 255;
  return a;
}

bool SameOwnAttribs(const TOwnAttribs& A, const TOwnAttribs& B) {
  return A.UseOutlineWidth == B.UseOutlineWidth && A.UseOutlineColor == B.UseOutlineColor &&
         A.UseOutlineOpacity == B.UseOutlineOpacity && A.UseFillingColor == B.UseFillingColor &&
         A.UseFillingOpacity == B.UseFillingOpacity && SameMapSize(A.OutlineWidth, B.OutlineWidth) &&
         A.OutlineColor == B.OutlineColor && A.OutlineOpacity == B.OutlineOpacity &&
         A.FillingColor == B.FillingColor && A.FillingOpacity == B.FillingOpacity &&
         A.TextAdaptation == B.TextAdaptation;
}

void WriteOwnAttribs(TGrfWriter& W, const TOwnAttribs& A) {
  W.U8(A.UseOutlineWidth);
  W.U8(A.UseOutlineColor);
  W.U8(A.UseOutlineOpacity);
  W.U8(A.UseFillingColor);
  W.U8(A.UseFillingOpacity);
  W.MapSize(A.OutlineWidth);
  W.U16(A.OutlineColor);
  W.U8(A.OutlineOpacity);
  W.U16(A.FillingColor);
  W.U8(A.FillingOpacity);
  W.U8(A.TextAdaptation);
}

TOwnAttribs ReadOwnAttribs(TGrfReader& R) {
  TOwnAttribs a;
  a.UseOutlineWidth = R.U8() != 0;
  a.UseOutlineColor = R.U8() != 0;
  a.UseOutlineOpacity = R.U8() != 0;
  a.UseFillingColor = R.U8() != 0;
  a.UseFillingOpacity = R.U8() != 0;
  a.OutlineWidth = R.MapSize();
  a.OutlineColor = R.U16();
  a.OutlineOpacity = R.U8();
  a.FillingColor = R.U16();
  a.FillingOpacity = R.U8();
  a.TextAdaptation = static_cast<TTextAdaptation>(R.U8());
  return a;
}

void ReadOwnColour(TGrfReader& R, TOwnAttribs& A) {
  A.UseOutlineColor = R.U8() != 0;
  A.OutlineColor = R.U16();
  A.OutlineOpacity = R.U8();
  A.UseFillingColor = A.UseOutlineColor;
  A.FillingColor = A.OutlineColor;
  A.FillingOpacity = A.OutlineOpacity;
}

TVariant GetOwnAttr(const TOwnAttribs& A, int Which) {
  switch (Which) {
    case 0: return TVariant(MapSizeToText(MapSizeFromStored(A.UseOutlineWidth, A.OutlineWidth)));
    case 1: return TVariant(A.UseOutlineColor ? static_cast<int>(A.OutlineColor) : -1);
    case 2: return TVariant(A.UseOutlineOpacity ? static_cast<int>(A.OutlineOpacity) : -1);
    case 3: return TVariant(A.UseFillingColor ? static_cast<int>(A.FillingColor) : -1);
    case 4: return TVariant(A.UseFillingOpacity ? static_cast<int>(A.FillingOpacity) : -1);
    default: return TVariant(static_cast<int>(A.TextAdaptation));
  }
}

void SetOwnAttr(TOwnAttribs& A, int Which, const TVariant& Value) {
  if (Which == 0) {
    // "-1 -" only switches the own width off: the width itself stays, so that an attribute set
    // or an XML display read back gives the same record (and the same stored bytes).
    const TMapSizeOpt size = TextToMapSize(AttrToText(Value));
    const TMapSize width = MapSizeToStored(size, A);
    if (size.Units != 0) A.OutlineWidth = width;
    return;
  }
  if (Which == 5) {
    A.TextAdaptation = static_cast<TTextAdaptation>(AttrToInt(Value, A.TextAdaptation));
    return;
  }
  const std::int64_t v = AttrToInt(Value, -1);
  const bool on = v >= 0;
  switch (Which) {
    case 1:
      A.UseOutlineColor = on;
      A.OutlineColor = on ? static_cast<TPaletteColor>(v) : 0;
      break;
    case 2:
      A.UseOutlineOpacity = on;
      A.OutlineOpacity = on ? static_cast<TOpacity>(v) : 255;
      break;
    case 3:
      A.UseFillingColor = on;
      A.FillingColor = on ? static_cast<TPaletteColor>(v) : 0;
      break;
    case 4:
      A.UseFillingOpacity = on;
      A.FillingOpacity = on ? static_cast<TOpacity>(v) : 255;
      break;
    default: break;
  }
}

std::string FloatText(double Value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, Value);
  return std::string(buf, r.ptr);
}

std::string FloatText(float Value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, Value);
  return std::string(buf, r.ptr);
}

std::string ZoomText(double Zoom) { return FormatNumber(Zoom, 2, false) + " x"; }

std::string ReadAnsi32(TGrfReader& R) { return R.Ansi(R.I32()); }
std::string ReadAnsi8(TGrfReader& R) { return R.Ansi(R.U8()); }

TMapRectF ElementsRect(const TLines& Lines, float Angle) {
  if (Angle != 0.0f) return LinesRect(Lines, Angle);
  // A point near the origin is no point; a rectangle of two such corners is no rectangle.
  auto isNull = [](double Y, double X) { return std::fabs(Y) < CoordTolerance && std::fabs(X) < CoordTolerance; };
  double rY1 = 0, rX1 = 0, rY2 = 0, rX2 = 0;
  auto include = [&](double Y, double X) {
    if (isNull(Y, X)) return;
    if (isNull(rY1, rX1) && isNull(rY2, rX2)) {
      rY1 = rY2 = Y;
      rX1 = rX2 = X;
      return;
    }
    rY1 = std::min(rY1, Y);
    rX1 = std::min(rX1, X);
    rY2 = std::max(rY2, Y);
    rX2 = std::max(rX2, X);
  };
  for (const auto& line : Lines) {
    // The element's own rectangle, as CoordsRect makes it.
    double bY1 = 0, bX1 = 0, bY2 = 0, bX2 = 0;
    bool empty = true;
    for (const TMapCoordF& p : line) {
      if (isNull(p.Y, p.X)) continue;
      if (empty) {
        bY1 = bY2 = p.Y;
        bX1 = bX2 = p.X;
        empty = false;
        continue;
      }
      bY1 = std::min(bY1, p.Y);
      bX1 = std::min(bX1, p.X);
      bY2 = std::max(bY2, p.Y);
      bX2 = std::max(bX2, p.X);
    }
    if (isNull(bY1, bX1) && isNull(bY2, bX2)) continue;
    // Its corners as the rectangle's polygon gives them: the centre plus half the size, in the
    // order of that polygon.
    const double cY = (bY1 + bY2) / 2, cX = (bX1 + bX2) / 2;
    const double sY = std::fabs(bY2 - bY1), sX = std::fabs(bX2 - bX1);
    include(cY + sY * -0.5, cX + sX * -0.5);
    include(cY + sY * 0.5, cX + sX * -0.5);
    include(cY + sY * 0.5, cX + sX * 0.5);
    include(cY + sY * -0.5, cX + sX * 0.5);
  }
  return TMapRectF{TMapCoordF{rY1, rX1}, TMapCoordF{rY2, rX2}, Angle};
}

std::uint16_t StoredCount(std::size_t Count, const std::string& ObjectName) {
  if (Count > 0xFFFF)
    throw EGrfDataError(ObjectName + ": počet prvků nebo vrcholů " + std::to_string(Count) +
                        " přesahuje 65 535, objekt nelze uložit");
  return static_cast<std::uint16_t>(Count);
}

}  // namespace korvi

#include "base/R_XmlCoord.h"
#include "base/T_Xml.h"
#include "rtl/SysUtils.h"

namespace korvi {

void WriteXmlElements(const Ref<IXmlNode>& Desc, const TLines& Elements) {
  Desc->WriteInteger("element-count", static_cast<std::int64_t>(Elements.size()), "počet prvků");
  for (std::size_t e = 0; e < Elements.size(); ++e) {
    Ref<IXmlNode> el = Desc->Write("element", TVariant::Null(), "prvek č. " + std::to_string(e + 1));
    if (!el) continue;
    el->WriteInteger("coord-count", static_cast<std::int64_t>(Elements[e].size()), "počet vrcholů");
    for (std::size_t c = 0; c < Elements[e].size(); ++c)
      XmlWriteCoord(el, "coord", Elements[e][c], "vrchol č. " + std::to_string(c + 1));
  }
}

std::vector<Ref<IXmlNode>> XmlChildrenNamed(const Ref<IXmlNode>& Node, std::string_view Name) {
  std::vector<Ref<IXmlNode>> r;
  if (!Node) return r;
  const int n = Node->ChildCount();
  for (int i = 0; i < n; ++i)
    if (Ref<IXmlNode> c = Node->GetChildNodes(i))
      if (SameText(c->Name(), Name)) r.push_back(c);
  return r;
}

std::size_t XmlCount(std::int64_t Count, const std::string& What) {
  if (Count > 0xFFFF)
    throw EGrfDataError(What + ": počet " + std::to_string(Count) + " přesahuje 65 535, popis nelze načíst");
  return Count < 0 ? 0 : static_cast<std::size_t>(Count);
}

TLines ReadXmlElements(const Ref<IXmlNode>& Desc) {
  const std::vector<Ref<IXmlNode>> els = XmlChildrenNamed(Desc, "element");
  const std::size_t count = XmlCount(Desc->ReadInteger("element-count", 0, 0), "element-count");
  const std::size_t n = std::min(count, els.size());
  TLines r(n);
  for (std::size_t e = 0; e < n; ++e) {
    const std::vector<Ref<IXmlNode>> coords = XmlChildrenNamed(els[e], "coord");
    const std::size_t m = std::min(XmlCount(els[e]->ReadInteger("coord-count", 0, 0), "coord-count"), coords.size());
    r[e].resize(m);
    for (std::size_t c = 0; c < m; ++c) r[e][c] = XmlReadCoordNode(coords[c], TMapCoordF{});
  }
  return r;
}

}  // namespace korvi
