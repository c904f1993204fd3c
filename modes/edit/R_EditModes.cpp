#include "modes/edit/R_EditModes.h"

#include "mapview/I_MapViewMgrs.h"
#include "modes/edit/O_EditDimension.h"
#include "modes/edit/O_EditLine.h"
#include "modes/edit/O_EditPoint.h"

namespace korvi {

void RegisterEditModes(IMapOMD& Omd) {
  Omd.RegisterMode(omEditPoint, ModeClass<TOMEditPoint>("TOMEditPoint"));
  Omd.RegisterMode(omEditLine, ModeClass<TOMEditLine>("TOMEditLine"));
  Omd.RegisterMode(omEditDimension, ModeClass<TOMEditDimension>("TOMEditDimension"));
}

}  // namespace korvi
