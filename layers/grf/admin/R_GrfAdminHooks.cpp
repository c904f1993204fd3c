#include "layers/grf/admin/R_GrfAdminHooks.h"

namespace korvi {

TGrfAdminHooks& GrfAdminHooks() {
  static TGrfAdminHooks h;
  return h;
}

Ref<ILayerGrfApp> AdminLayer() { return GrfAdminHooks().Layer ? GrfAdminHooks().Layer() : nullptr; }

Ref<ILayerGrfCfgEx> AdminLayerCfg() {
  Ref<ILayerGrfApp> l = AdminLayer();
  return l ? QueryInterface<ILayerGrfCfgEx>(l->Cfg()) : nullptr;
}

Ref<IGrfAppInterfaceEx> AdminApp() {
  Ref<ILayerGrfApp> l = AdminLayer();
  return l ? QueryInterface<IGrfAppInterfaceEx>(l->App()) : nullptr;
}

std::string AdminFilePassword(const std::string& TableName) {
  Ref<ILayerGrfCfgEx> cfg = AdminLayerCfg();
  return cfg ? cfg->FilePassword(TableName) : std::string();
}

}  // namespace korvi
