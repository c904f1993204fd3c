#pragma once
// The connection modes' tests: a layer manager holding one network layer double, a map window
// whose pixel is 0.1 m, and the registry with a real dispatcher over them.

#include "layers/grf/layer/tests/LayerPlaceKit.h"
#include "mapview/T_MapProjection.h"
#include "modes/M_OMD.h"

namespace korvi::connecttest {

// The layer manager with the network double Net as the layer of kind Kind, without a vector layer.
template <class TNet, TLayerType Kind>
class TNetLayers : public virtual ILayerMgr, public virtual TInterfacedObject {
public:
  Ref<ILayerComm> GetLayer(TLayerType Type) override { return Type == Kind ? Ref<ILayerComm>(Net) : nullptr; }
  Ref<ILayerGRF> Grf() override { return nullptr; }
  Ref<TNet> Net = MakeRef<TNet>();
};

// One pixel is 0.1 m.
class TConnectWindow : public placetest::TWindowDouble {
public:
  TConnectWindow() { Pr->SetProjection(96, TMapCoordF{50, 0}, 377.952755905, 0); }
  Ref<IMapProjection> GetProjection() override { return Pr; }
  Ref<TMapProjection> Pr = MakeRef<TMapProjection>(800, 600);
};

template <class TLayers>
class TConnectRegistry : public layertest::TLayerTestRegistry {
public:
  Ref<ILayerMgr> Layers() override { return LayerMgr; }
  Ref<IMapOMD> OMD() override { return Dispatcher; }
  Ref<IViewGUI> ViewGUI() override { return Gui; }
  Ref<TLayers> LayerMgr = MakeRef<TLayers>();
  Ref<TMapOMD> Dispatcher = MakeRef<TMapOMD>();
  Ref<placetest::TGuiDouble> Gui = MakeRef<placetest::TGuiDouble>();
};

}  // namespace korvi::connecttest
