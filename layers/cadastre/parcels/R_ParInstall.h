#pragma once
// The parcel layer's part of the program: its class with the layer manager, and what it hands to
// the rest of the program (a found parcel shown on the map as the object lists show theirs, the
// parcels of the selection by parcels chosen by number, and that selection's opener over the
// vector layer's selection). The program calls it once before it starts.

namespace korvi {

void InstallParLayer();

}  // namespace korvi
