#pragma once
// What the vector layer uses of the networks its objects are tied to: the street network (laps
// between two numbered crossings, crossings), the address points, the road network and the public
// lighting. Their layers and connection modes come with their own parts of the program; the
// vector layer finds a layer through the layer manager by its kind and a mode through the
// dispatcher by its kind, and asks them only through these contracts. While a network's layer is
// absent the connections to it are skipped. The street network's and the thematic area layers'
// contracts (ILayerStn, ILayerArea) are the layer framework's (layers/grf/I_NetworkLayers.h),
// since the editing modes ask them too; the creation along the street network's mode contract is
// the editing modes' (modes/edit/I_OmCreateByStn.h).
//
// The texts of the application data in which a connection travels are in
// S_LayerGRFNetworkText.h.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/T_Coord.h"
#include "base/T_SharedRecords.h"
#include "layers/grf/I_NetworkLayers.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"
#include "layers/grf/layer/S_LayerGRFNetworkText.h"
#include "modes/edit/I_OMEdit.h"
#include "modes/edit/I_OmCreateByStn.h"
#include "objects/T_GrfObject.h"
#include "rtl/Interfaces.h"

namespace korvi {

// --- the network layers -----------------------------------------------------------------------------

// The address point layer (kind ltAdr).
class ILayerAdr : public virtual IInterface {
public:
  virtual bool AutoConnect() = 0;
  // The address point within Distance of the point, its identifier in Id.
  virtual bool Locate(const TMapCoordF& At, std::int32_t& Id, double Distance) = 0;
};

// --- the connection modes ---------------------------------------------------------------------------

// What every connection mode takes: the object it shows, whether no connection may be chosen,
// and the callback it calls once when it ends (Ok: the user confirmed; Obj carries the choice in
// its application data under the keys of the network).
class IOMConnect : public virtual IInterface {
public:
  virtual void SetGrfObject(const Ref<IGrfObject>& Obj) = 0;
  virtual void SetAllowEmpty(bool Value) = 0;
  virtual void PutCallBack(TModeCallBack CallBack) = 0;
};

class IOMStnConnect : public virtual IOMConnect {
public:
  virtual void SetStreetLap(const TStreetLap& Lap) = 0;
  virtual void SetAllowCrossings(bool Value) = 0;
  // The layer's mode objects are shown beside the object.
  virtual void SetAllowModeObjects(bool Value) = 0;
};

class IOMAdrConnect : public virtual IOMConnect {
public:
  virtual void SetAddressId(std::int32_t Value) = 0;
  // The object is being created (it is not in the file yet).
  virtual void SetCreation(bool Value) = 0;
};

class IOMRdnConnect : public virtual IOMConnect {
public:
  virtual void SetRoadLap(const TRoadLap& Lap) = 0;
};

class IOMLgtConnect : public virtual IOMConnect {
public:
  virtual void SetInventoryNumber(const std::string& Value) = 0;
};

// The creation along the street network (IOmCreateByStn) is the editing modes' contract.

}  // namespace korvi
