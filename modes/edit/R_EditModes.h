#pragma once
// The registration of the editing modes with the operating-mode dispatcher. The vector layer calls
// it when it activates, so the modes exist exactly while the layer does.

namespace korvi {

class IMapOMD;

// Registers the selection mode and every editing mode class under its mode kind.
void RegisterEditModes(IMapOMD& Omd);

}  // namespace korvi
