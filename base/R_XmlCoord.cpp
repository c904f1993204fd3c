#include "base/R_XmlCoord.h"

#include "base/R_CoordText.h"
#include "base/R_Conv.h"
#include "base/R_Geom.h"

namespace korvi {

namespace {

constexpr int kXmlCoordVersion = 1;

void WriteNumber(const Ref<IXmlNode>& node, const std::string& name, double value) {
  node->Write(name, TVariant(FloatToStrDot(value, 3)));
}

double ReadNumberXmlCoord(const Ref<IXmlNode>& node, const std::string& name) {
  TVariant v = node->Read(name, 0, TVariant(std::int32_t(0)));
  return StrToFloatDot(VarToStr(v), 0);
}

// The child when it is of our version; a version other than ours is reported and gives none.
Ref<IXmlNode> Versioned(const Ref<IXmlNode>& child, const char* routine) {
  if (!child) return nullptr;
  std::int64_t ver = 0;
  try {
    ver = child->ReadAttribute("ver", TVariant(std::int32_t(0))).AsInt64();
  } catch (const std::exception&) {
    ver = 0;
  }
  if (ver != kXmlCoordVersion) {
    GeomErrorBox(std::string(routine) + ": Neznáná verze XML dat");
    return nullptr;
  }
  return child;
}

// The child to read, or none.
Ref<IXmlNode> FindVersioned(const Ref<IXmlNode>& node, const std::string& name, int index,
                            const char* routine) {
  if (!node) return nullptr;
  return Versioned(node->Find(name, index), routine);
}

}  // namespace

Ref<IXmlNode> XmlWriteCoord(const Ref<IXmlNode>& Node, const std::string& Name,
                            const TMapCoordF& Point, const std::string& Description) {
  Ref<IXmlNode> child =
      Node->Write(Name, TVariant::Null(), CoordToText(Point, cfJTSKmm, "[%s, %s]"), Description);
  if (!child) return nullptr;
  child->SetAttributes("ver", TVariant(std::int32_t(kXmlCoordVersion)));
  child->SetAttributes("format", TVariant(std::string("JTSK")));
  WriteNumber(child, "y", Point.Y);
  WriteNumber(child, "x", Point.X);
  return child;
}

TMapCoordF XmlReadCoord(const Ref<IXmlNode>& Node, const std::string& Name, int Index,
                        const TMapCoordF& Default) {
  return XmlReadCoordNode(Node ? Node->Find(Name, Index) : nullptr, Default);
}

TMapCoordF XmlReadCoordNode(const Ref<IXmlNode>& Child, const TMapCoordF& Default) {
  Ref<IXmlNode> child = Versioned(Child, "XmlReadCoord");
  if (!child) return Default;
  TMapCoordF p = Default;
  p.Y = ReadNumberXmlCoord(child, "y");
  p.X = ReadNumberXmlCoord(child, "x");
  return p;
}

Ref<IXmlNode> XmlWriteRect(const Ref<IXmlNode>& Node, const std::string& Name,
                           const TMapRectF& Rect, const std::string& Description) {
  Ref<IXmlNode> child = Node->Write(Name, TVariant(std::string()),
                                    AbscissaToStr(TAbscissa{Rect.P1, Rect.P2}, cfJTSKmm),
                                    Description);
  if (!child) return nullptr;
  child->SetAttributes("ver", TVariant(std::int32_t(kXmlCoordVersion)));
  child->SetAttributes("format", TVariant(std::string("JTSK")));
  WriteNumber(child, "y1", Rect.P1.Y);
  WriteNumber(child, "x1", Rect.P1.X);
  WriteNumber(child, "y2", Rect.P2.Y);
  WriteNumber(child, "x2", Rect.P2.X);
  return child;
}

TMapRectF XmlReadRect(const Ref<IXmlNode>& Node, const std::string& Name, int Index,
                      const TMapRectF& Default) {
  Ref<IXmlNode> child = FindVersioned(Node, Name, Index, "XmlReadRect");
  if (!child) return Default;
  TMapRectF r;
  r.P1.Y = ReadNumberXmlCoord(child, "y1");
  r.P1.X = ReadNumberXmlCoord(child, "x1");
  r.P2.Y = ReadNumberXmlCoord(child, "y2");
  r.P2.X = ReadNumberXmlCoord(child, "x2");
  r.Angle = 0;
  return r;
}

}  // namespace korvi
