#include "modes/R_LoginModes.h"

#include "modes/O_Ident.h"
#include "modes/O_Intersection.h"
#include "modes/O_View.h"

namespace korvi {

void RegisterLoginModes(IMapOMD& Omd) {
  // In the log-in's order: the view modes and measuring, the constructions, then identification.
  RegisterViewModes(Omd);
  RegisterConstructionModes(Omd);
  RegisterIdentModes(Omd);
}

}  // namespace korvi
