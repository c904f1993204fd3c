#pragma once
// The map framework as split and join reach it in the running program: the vector layer's work
// selection and selection file, its lock manager, document links and map windows, the operating
// modes with the line and area editing modes, and the message boxes.

#include <functional>
#include <memory>

#include "greenery/Korvi_SplitJoin.h"

namespace korvi {

class TLayerGRF;

// A host over the vector layer Layer gives (asked anew on every call: the layer can go away
// while the application stays).
std::unique_ptr<IKorviEditHost> KorviMapEditHost(std::function<Ref<TLayerGRF>()> Layer);

}  // namespace korvi
