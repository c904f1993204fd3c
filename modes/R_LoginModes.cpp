#include "modes/R_LoginModes.h"

#include "modes/O_CutOut.h"
#include "modes/O_Geodetic.h"
#include "modes/O_Ident.h"
#include "modes/O_Intersection.h"
#include "modes/O_View.h"

namespace korvi {

void RegisterLoginModes(IMapOMD& Omd) {
  // In the log-in's order: the view modes and measuring, the geodetic constructions, the snap's
  // constructions, then identification and the print cut-out.
  RegisterViewModes(Omd);
  RegisterGeodeticMode(Omd);
  RegisterConstructionModes(Omd);
  RegisterIdentModes(Omd);
  RegisterCutOutMode(Omd);
}

}  // namespace korvi
