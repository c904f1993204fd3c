#include "objects/I_ObjServices.h"

#include "base/R_Log.h"

namespace korvi {

Ref<IMapObjServices> ObjServices() { return MapInterfaceAs<IMapObjServices>(); }

Ref<ILayerMgr> ObjLayerMgr() {
  Ref<IMapObjServices> s = ObjServices();
  return s ? s->Layers() : nullptr;
}

Ref<ILayerGRF> ObjLayerGrf() {
  Ref<ILayerMgr> m = ObjLayerMgr();
  return m ? m->Grf() : nullptr;
}

bool ProcessControlStep() {
  Ref<IMapObjServices> s = ObjServices();
  Ref<IProcessControlMgr> pc = s ? s->ProcessControl() : nullptr;
  if (!pc) return false;
  pc->Increment(1);
  return pc->Abort();
}

TCoordFormat ObjCoordFormat() {
  Ref<IMapInterface> mi = MapInterface();
  if (!mi) return cfJTSKmm;
  Ref<ICfgCoordFormat> cfg = QueryInterface<ICfgCoordFormat>(mi->Cfg());
  return cfg ? cfg->CoordFormat() : cfJTSKmm;
}

TMapAngleFormat ObjAngleFormat() {
  Ref<IMapInterface> mi = MapInterface();
  if (!mi) return afDeg;
  Ref<ICfgAngleFormat> cfg = QueryInterface<ICfgAngleFormat>(mi->Cfg());
  return cfg ? cfg->AngleFormat() : afDeg;
}

bool CheckObjInterfaces(const std::string& Caller, int Flags) {
  Ref<IMapObjServices> s = ObjServices();
  if (!s) {
    WriteLog(mtErr, Caller + ": není naalokováno globální rozhraní Map!");
    return false;
  }
  if ((Flags & cmiPaint) && !s->Paint()) {
    WriteLog(mtErr, Caller + ": není naalokováno rozhraní Map.Paint!");
    return false;
  }
  if ((Flags & cmiGrfCache) && !s->GRFCache()) {
    WriteLog(mtErr, Caller + ": není naalokováno rozhraní Map.GRFCache!");
    return false;
  }
  return true;
}

}  // namespace korvi
