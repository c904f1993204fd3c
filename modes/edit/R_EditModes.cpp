#include "modes/edit/R_EditModes.h"

#include "mapview/I_MapViewMgrs.h"
#include "modes/edit/O_EditPoint.h"
#include "modes/edit/O_GrfLabel.h"

namespace korvi {

void RegisterEditModes(IMapOMD& Omd) {
  Omd.RegisterMode(omEditPoint, ModeClass<TOMEditPoint>("TOMEditPoint"));
  Omd.RegisterMode(omGrfLabel, ModeClass<TOMGrfLabel>("TOMGrfLabel"));
}

}  // namespace korvi
