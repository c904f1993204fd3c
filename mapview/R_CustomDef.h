#pragma once
// Custom lines and hatches: the user's line definitions laid along polylines and contours, and
// the user's hatch definitions tiled over areas. Neither draws anything itself: every piece of
// the pattern is a transformed (and, where it reaches over the line's corners or the area's
// border, cut) copy of a definition object, handed to the caller's drawing callback, which draws
// it with its own drawing configuration.

#include <functional>

#include "mapview/I_ObjDefs.h"
#include "mapview/T_MapProjection.h"

namespace korvi {

// Setting Abort stops the whole call with the silent abort; what was drawn stays.
using TDefDrawProc = std::function<void(const Ref<IGrfObjectCore>& Obj, bool& Abort)>;

// ZoomWidth and ZoomLength: map units per definition unit across and along the line. The
// layout is ignored for closed contours.
void CustomLine(const Ref<IMapProjection>& Projection, const TLines& Lines,
                const Ref<IObjLineDef>& Def, double ZoomWidth, double ZoomLength,
                TLineLayout Layout, bool Closed, const TDefDrawProc& DrawProc);

// Areas: the closed contours to fill (holes included). The lattice is anchored to the map point
// (0, 0), shifted by MoveY, MoveX and turned by the definition's angle plus Angle, so
// neighbouring areas continue one another's pattern; cells are laid only over the part of the
// areas inside the projection's view.
void CustomHatch(const Ref<IMapProjection>& Projection, const TLines& Areas,
                 const Ref<IObjHatchDef>& Def, double ZoomWidth, double ZoomHeight, double MoveY,
                 double MoveX, float Angle, const TDefDrawProc& DrawProc);

}  // namespace korvi
