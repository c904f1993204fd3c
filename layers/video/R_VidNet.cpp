#include "layers/video/R_VidNet.h"

#include "layers/grf/I_NetworkLayers.h"
#include "layers/network/I_LayerStnRegister.h"
#include "layers/network/road/S_LayerRdn.h"
#include "layers/network/R_RoadLap.h"
#include "objects/I_ObjServices.h"

namespace korvi {

namespace {
Ref<ILayerStn> StnLayer() {
  const Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers ? QueryInterface<ILayerStn>(layers->GetLayer(ltStn)) : nullptr;
}
TLayerRdn* RdnLayer() {
  const Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers ? dynamic_cast<TLayerRdn*>(layers->GetLayer(ltRdn).get()) : nullptr;
}
}  // namespace

bool VidStreetNetThere() { return static_cast<bool>(StnLayer()); }
bool VidRoadNetThere() { return RdnLayer() != nullptr; }

bool VidLapExists(const tVidFileRec& Rec) {
  if (Rec.LayerType == ltStn) {
    const Ref<ILayerStn> stn = StnLayer();
    TStreetLapRec r;
    return stn && stn->StreetLapRec(Rec.StreetLap, r);
  }
  if (Rec.LayerType == ltRdn) {
    TLayerRdn* rdn = RdnLayer();
    return rdn && rdn->RoadLapExists(Rec.RoadLap);
  }
  return false;
}

bool VidStreetExists(std::int32_t StreetNumber) {
  const Ref<ILayerStn> stn = StnLayer();
  return stn && StreetNumber != 0 && !stn->StreetName(StreetNumber).empty();
}

bool VidRoadExists(const std::string& RoadNumber) {
  TLayerRdn* rdn = RdnLayer();
  return rdn && !RoadNumber.empty() && !rdn->RoadRec(RoadNumber).RoadNumber.empty();
}

Ref<IGrfObject> VidLapLineObj(const tVidFileRec& Rec) {
  if (Rec.LayerType == ltStn) {
    const Ref<ILayerStn> stn = StnLayer();
    return stn ? stn->StreetLapObj(Rec.StreetLap) : nullptr;
  }
  if (Rec.LayerType == ltRdn) {
    TLayerRdn* rdn = RdnLayer();
    return rdn ? rdn->RoadlapObj(Rec.RoadLap) : nullptr;
  }
  return nullptr;
}

bool VidSelectLap(tVidFileRec& Rec, bool Road) {
  if (!Road) {
    const Ref<ILayerStnRegister> reg = StnRegister();
    const Ref<ILayerStn> stn = StnLayer();
    TStreetLap lap = Rec.StreetLap;
    if (!reg || !stn || !reg->SelectStreetLap(lap)) return false;
    Rec.StreetLap = lap;
    Rec.StreetNumber = stn->StreetNumber(lap);
    Rec.StreetLapName = stn->StreetLapName(lap);
    Rec.StreetName = stn->StreetName(Rec.StreetNumber);
    return true;
  }
  TLayerRdn* rdn = RdnLayer();
  TRoadLap lap = Rec.RoadLap;
  if (!rdn || !rdn->SelectRoadLap(lap)) return false;
  Rec.RoadLap = lap;
  Rec.RoadLapName = rdn->RoadlapName(lap, false);
  Rec.RoadNumber = rdn->RoadlapRec(lap).RoadNumber;
  return true;
}

std::string VidLapSign(const tVidFileRec& Rec) {
  if (Rec.LayerType == ltRdn)
    return "RDN-" + RoadLapToStr(Rec.RoadLap);
  return "STN-" + std::to_string(Rec.StreetLap.Crossing1) + " - " + std::to_string(Rec.StreetLap.Crossing2);
}

}  // namespace korvi
