#pragma once
// The memo of the record dialogs' sheet "Umístění": where an element of the street or road network
// lies among the city districts, cadastral areas and areas of influence of the map. A layer of
// those kinds that the map does not carry is left out of the text.

#include <string>

#include "base/T_Coord.h"
#include "layers/grf/I_NetworkLayers.h"
#include "objects/T_GrfObject.h"

class QPlainTextEdit;

namespace korvi {

struct TNetAreaLayers {
  Ref<ILayerArea> Districts, Cadasters, Sectors;
};

// The layer manager's city districts, cadastral areas and areas of influence; an absent one empty.
TNetAreaLayers NetAreaLayers();

// A line (lap, street, road): for each present layer its header, one line per area that the lines
// pass ("  " name " - " length " m", the longest first, the length to hundredths of a metre in the
// user's form) and an empty line.
std::string NetLineLocalization(const TLines& Lines, const TNetAreaLayers& Areas);

// A point (a junction): for each present layer that locates it, the header, "  " and the area's
// name, and an empty line.
std::string NetPointLocalization(const Ref<IGrfObject>& Obj, const TNetAreaLayers& Areas);

// The basic contour of an object added to Lines (nothing for none).
void AddNetObjectLines(const Ref<IGrfObject>& Obj, TLines& Lines);

// The memo of the sheet: the text of the object (a point by Locate, else by its lines) with the
// hourglass shown meanwhile, or the error line when there is no object. True when an object was
// there.
bool FillNetLocalization(QPlainTextEdit* Memo, const Ref<IGrfObject>& Obj, bool Point, const char* Error,
                         const TNetAreaLayers& Areas);

// The street network layer of the layer manager, none without it.
Ref<ILayerStn> NetStreetLayer();

}  // namespace korvi
