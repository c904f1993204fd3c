#pragma once
// The road connection mode and its toolbar, for the road network layer to register once the
// log-in's dispatcher and GUI manager exist and the layer manager holds a vector layer.

namespace korvi {

class IMapOMD;
class TMapGUI;

// The mode with the dispatcher and, when the GUI manager is not active yet and lacks it, the
// toolbar; nothing without a vector layer.
void RegisterRdnConnect(IMapOMD* Omd, TMapGUI* Gui);
// Adds the above, over the registry's dispatcher and GUI manager, to the road layer's
// registrations, which the layer runs as it reads its settings at log-in.
void RegisterRdnConnect();

}  // namespace korvi
