#pragma once
// The modes the log-in registers with the dispatcher, in the order of the log-in's table: the view
// modes, measuring, the constructions, identification and the others that come with their own
// units. The vector layer registers its editing modes itself when it activates.

#include "mapview/I_MapViewMgrs.h"

namespace korvi {

void RegisterLoginModes(IMapOMD& Omd);

}  // namespace korvi
