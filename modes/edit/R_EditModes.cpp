#include "modes/edit/R_EditModes.h"

#include "mapview/I_MapViewMgrs.h"

namespace korvi {

void RegisterEditModes(IMapOMD& Omd) { (void)Omd; }

}  // namespace korvi
