#pragma once
// What the connection modes of the vector layer's objects (street, road, address and lighting)
// draw and repaint alike: the segment from the object to the chosen network element, and the
// rectangle of the object and the element.

#include <functional>

#include "base/T_Coord.h"
#include "mapview/T_MapCanvas.h"
#include "objects/T_GrfObject.h"

namespace korvi {

// The union of the object's and the chosen element's rectangles at the angle, each when present;
// the null rectangle at the angle without either.
TMapRectF ConnectActiveRect(const Ref<IGrfObject>& Obj, const Ref<IGrfObject>& ConObj, float Angle);

// The connecting segment in solid opaque grey 0.6 printer points wide, a filled grey dot of
// radius 1.8 printer points at its end, and the chosen element drawn selected.
void PaintConnection(const Ref<IMapCanvas>& MC, const TAbscissa& Abs, IGrfObject& ConObj);

// The vector layer's mode objects (those Skip lets through), without their labels, drawn
// located; false when the layer has no set of mode objects.
bool PaintModeObjects(const Ref<IMapCanvas>& MC, const std::function<bool(const Ref<IGrfObject>&)>& Skip = nullptr);

}  // namespace korvi
