#pragma once
// Design-file elements as graphic objects of the map, for the imports: lines, strings, curves,
// shapes and complex elements become lines and areas, ellipses and arcs their kinds, a shared cell
// instance a point placing the definition of its name code, a cell header a group (or one area
// with holes when it is a hole cell of shapes). Kept apart from the element classes, so that the
// element model and the reader stand without the object model.

#include "exchange/dgn/DgnElements.h"
#include "exchange/dgn/DgnElements2d.h"
#include "objects/T_GrfObject.h"
#include "objects/T_GrfTypes.h"
#include "objects/I_PileElement.h"
#include "rtl/Interfaces.h"

namespace korvi {

// The graphic object of an element; none for an element that gives none (too few vertices, a
// kind that has no object). Texts are measured with the program's fonts (a GUI application).
Ref<IGrfObject> ConvertVesk(tDgnDisplayElement& Element);

class IObjPointDef;

// The element as pile elements of the layers that draw design files directly, each with its
// level and its element type as DgnKind; empty for an element that gives none.
TPileElements ConvertPile(tDgnDisplayElement& Element);

// Applies the object's style of the configuration's style theme from the configuration's styles
// (or, when they lack it, the default styles), so that its own attributes show what the map
// shows; nothing for an object without a style or a configuration without styles.
void AtribFromGrf(const Ref<IGrfObject>& GrfObj, const TGrfDrawCfg& DrawCfg);

// A shared cell definition as a point definition of the map (its objects about the definition
// centre, named and numbered by the cell's name); none for a cell that gives no objects.
Ref<IObjPointDef> ConvertToObjPointDef(tDgnCellHdr2d& Cell);

class IGrfLine;
class IGrfArea;
class IGrfEllipse;
class IGrfArc;
class IGrfPoint;
class IGrfText;

// The elements filled from graphic objects for the writer, in design-file units of the
// element's settings: element IndElm of a line or an area (a complex element splits it into
// chains of 101 vertices), an ellipse, an arc, a point placing a shared cell (its rectangle and
// the definition's nominal size in metres). Colours and widths are taken as the object holds them:
// the writer maps them to the written colour table and pixels first. False when the element has
// no vertices to take; EDgnError when a coordinate does not fit the design file.
bool LoadGrfObject(tDgnLineString2d& E, IGrfLine& Line, int IndElm);
bool LoadGrfObject(tDgnComplexChains2d& E, IGrfLine& Line, int IndElm);
bool LoadGrfObject(tDgnShape2d& E, IGrfArea& Area, int IndElm);
bool LoadGrfObject(tDgnComplexShapes2d& E, IGrfArea& Area, int IndElm);
bool LoadGrfObject(tDgnEllipse2d& E, IGrfEllipse& Ellipse);
bool LoadGrfObject(tDgnArc2d& E, IGrfArc& Arc);
bool LoadGrfObject(tDgnCell2d& E, IGrfPoint& Point, const TMapRectF& Rect, double DefHeight, double DefWidth);
// A text of one line; Contour is its outline (the element's range). Switches the source's label
// drawing off.
bool LoadGrfObject(tDgnText2d& E, IGrfText& Text, const TDynCoordFArray& Contour);
// The projection texts are measured in when converted: 100 x 100 pixels about the zero point.
Ref<IMapProjection> DgnTextProjection();

}  // namespace korvi
