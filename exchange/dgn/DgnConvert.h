#pragma once
// Design-file elements as graphic objects of the map, for the imports: lines, strings, curves,
// shapes and complex elements become lines and areas, ellipses and arcs their kinds, a shared cell
// instance a point placing the definition of its name code, a cell header a group (or one area
// with holes when it is a hole cell of shapes). Kept apart from the element classes, so that the
// element model and the reader stand without the object model.

#include "exchange/dgn/DgnElements.h"
#include "objects/T_GrfObject.h"
#include "rtl/Interfaces.h"

namespace korvi {

// The graphic object of an element; none for an element that gives none (too few vertices, a
// kind that has no object) and for texts, whose placement needs the text layout.
Ref<IGrfObject> ConvertVesk(tDgnDisplayElement& Element);

}  // namespace korvi
