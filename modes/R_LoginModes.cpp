#include "modes/R_LoginModes.h"

namespace korvi {

void RegisterLoginModes(IMapOMD& Omd) {
  // Each family of modes registers its own classes here as it comes, in the log-in's order:
  // view modes, measuring, constructions, identification, cut-out.
  (void)Omd;
}

}  // namespace korvi
