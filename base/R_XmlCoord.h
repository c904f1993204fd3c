#pragma once
// Points and rectangles stored in the system's XML documents: a child node with the version
// attribute "ver" = 1, "format" = "JTSK", a caption for people reading the file and the
// coordinates in machine-neutral text (millimetres) in the children "y"/"x" or "y1"/"x1"/"y2"/"x2".

#include <string>

#include "base/T_Coord.h"
#include "base/T_Xml.h"

namespace korvi {

Ref<IXmlNode> XmlWriteCoord(const Ref<IXmlNode>& Node, const std::string& Name,
                            const TMapCoordF& Point, const std::string& Description = "");
// Default when there is no such child; the error box and Default for a version other than 1.
TMapCoordF XmlReadCoord(const Ref<IXmlNode>& Node, const std::string& Name, int Index,
                        const TMapCoordF& Default);
// The point of a child found by the caller (readers of many points take their children in one
// pass); the same checks as XmlReadCoord.
TMapCoordF XmlReadCoordNode(const Ref<IXmlNode>& Child, const TMapCoordF& Default);
// The rectangle's angle is not stored; a rectangle read has Angle 0.
Ref<IXmlNode> XmlWriteRect(const Ref<IXmlNode>& Node, const std::string& Name,
                           const TMapRectF& Rect, const std::string& Description = "");
TMapRectF XmlReadRect(const Ref<IXmlNode>& Node, const std::string& Name, int Index,
                      const TMapRectF& Default);

}  // namespace korvi
