#include "modes/R_LoginModes.h"

#include "modes/O_Geodetic.h"
#include "modes/O_Ident.h"
#include "modes/O_Intersection.h"
#include "modes/O_View.h"

namespace korvi {

void RegisterLoginModes(IMapOMD& Omd) {
  // In the log-in's order: the view modes and measuring, the geodetic constructions, the snap's
  // constructions, then identification.
  RegisterViewModes(Omd);
  RegisterGeodeticMode(Omd);
  RegisterConstructionModes(Omd);
  RegisterIdentModes(Omd);
}

}  // namespace korvi
