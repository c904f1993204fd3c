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
  auto step = [](IProcessControlMgr& Pc) {
    Pc.Increment(1);
    return Pc.Abort();
  };
  // The scope holds its process control while it lasts: no reference taken for each step.
  if (const TObjDrawingScope* d = CurrentDrawingScope) return d->Process && step(*d->Process);
  Ref<IMapObjServices> s = ObjServices();
  Ref<IProcessControlMgr> pc = s ? s->ProcessControl() : nullptr;
  return pc && step(*pc);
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

bool CheckObjInterfaces(std::string_view Caller, int Flags) {
  // Inside a drawing scope its managers answer the check directly: no reference is taken and
  // given back three times for every object drawn.
  const TObjDrawingScope* d = CurrentDrawingScope;
  if (!(d ? static_cast<bool>(d->Services) : static_cast<bool>(ObjServices()))) {
    WriteLog(mtErr, std::string(Caller) + ": není naalokováno globální rozhraní Map!");
    return false;
  }
  if ((Flags & cmiPaint) && !(d ? static_cast<bool>(d->Paint) : static_cast<bool>(ObjPaint()))) {
    WriteLog(mtErr, std::string(Caller) + ": není naalokováno rozhraní Map.Paint!");
    return false;
  }
  if ((Flags & cmiGrfCache) && !(d ? static_cast<bool>(d->Cache) : static_cast<bool>(ObjGrfCache()))) {
    WriteLog(mtErr, std::string(Caller) + ": není naalokováno rozhraní Map.GRFCache!");
    return false;
  }
  return true;
}

}  // namespace korvi
