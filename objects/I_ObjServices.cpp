#include "objects/I_ObjServices.h"

#include "base/R_Log.h"

namespace korvi {

namespace {
thread_local TObjDrawingScope* CurrentDrawingScope = nullptr;
}  // namespace

TObjDrawingScope::TObjDrawingScope() : FOuter(CurrentDrawingScope) {
  Services = MapInterfaceAs<IMapObjServices>();
  if (Services) {
    Layers = Services->Layers();
    Grf = Layers ? Layers->Grf() : nullptr;
    Paint = Services->Paint();
    Cache = Services->GRFCache();
    Process = Services->ProcessControl();
  }
  CurrentDrawingScope = this;
}

TObjDrawingScope::~TObjDrawingScope() { CurrentDrawingScope = FOuter; }

const TObjDrawingScope* TObjDrawingScope::Current() { return CurrentDrawingScope; }

Ref<IMapObjServices> ObjServices() {
  if (const TObjDrawingScope* d = CurrentDrawingScope) return d->Services;
  return MapInterfaceAs<IMapObjServices>();
}

Ref<ILayerMgr> ObjLayerMgr() {
  if (const TObjDrawingScope* d = CurrentDrawingScope) return d->Layers;
  Ref<IMapObjServices> s = ObjServices();
  return s ? s->Layers() : nullptr;
}

Ref<ILayerGRF> ObjLayerGrf() {
  if (const TObjDrawingScope* d = CurrentDrawingScope) return d->Grf;
  Ref<ILayerMgr> m = ObjLayerMgr();
  return m ? m->Grf() : nullptr;
}

Ref<IPaintMgr> ObjPaint() {
  if (const TObjDrawingScope* d = CurrentDrawingScope) return d->Paint;
  Ref<IMapObjServices> s = ObjServices();
  return s ? s->Paint() : nullptr;
}

Ref<IGRFCache> ObjGrfCache() {
  if (const TObjDrawingScope* d = CurrentDrawingScope) return d->Cache;
  Ref<IMapObjServices> s = ObjServices();
  return s ? s->GRFCache() : nullptr;
}

bool ProcessControlStep() {
  Ref<IProcessControlMgr> pc;
  if (const TObjDrawingScope* d = CurrentDrawingScope) {
    pc = d->Process;
  } else {
    Ref<IMapObjServices> s = ObjServices();
    pc = s ? s->ProcessControl() : nullptr;
  }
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
  if ((Flags & cmiPaint) && !ObjPaint()) {
    WriteLog(mtErr, Caller + ": není naalokováno rozhraní Map.Paint!");
    return false;
  }
  if ((Flags & cmiGrfCache) && !ObjGrfCache()) {
    WriteLog(mtErr, Caller + ": není naalokováno rozhraní Map.GRFCache!");
    return false;
  }
  return true;
}

}  // namespace korvi
