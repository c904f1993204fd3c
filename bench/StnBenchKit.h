#pragma once
// The registry the street register's benches run their layer in: the layer manager knows the street
// network alone (its layer set by the bench), the object services give no paint manager nor cache.

#include "dbaccess/tables/I_TableMgrs.h"
#include "mapview/I_MapServices.h"
#include "objects/I_ObjServices.h"

namespace korvi::stnbench {

class TBenchLayers : public virtual ILayerMgr, public virtual TInterfacedObject {
public:
  Ref<ILayerComm> GetLayer(TLayerType Type) override { return Type == ltStn ? Stn : nullptr; }
  Ref<ILayerGRF> Grf() override { return nullptr; }
  Ref<ILayerComm> Stn;
};

class TBenchRegistry : public TTableMgrsSlots, public virtual IMapObjServices {
public:
  Ref<ILayerMgr> Layers() override { return LayerMgr; }
  Ref<IPaintMgr> Paint() override { return nullptr; }
  Ref<IGRFCache> GRFCache() override { return nullptr; }
  Ref<ISysAdminMgr> SysAdmin() override { return TTableMgrsSlots::SysAdmin(); }
  Ref<TBenchLayers> LayerMgr = MakeRef<TBenchLayers>();
};

}  // namespace korvi::stnbench
