#include "exchange/R_ExchangeLayer.h"

#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "objects/I_ObjServices.h"

namespace korvi {

namespace {

Ref<ILayerGrfApp> ExchangeGrfLayer() { return QueryInterface<ILayerGrfApp>(ObjLayerGrf()); }

Ref<IGrfAppInterfaceEx> ExchangeGrfApp() {
  Ref<ILayerGrfApp> l = ExchangeGrfLayer();
  return l ? QueryInterface<IGrfAppInterfaceEx>(l->App()) : nullptr;
}

}  // namespace

TExchangeLayer VectorLayerExchange() {
  TExchangeLayer r;
  r.IsActiveFile = [](const std::string& Database, const std::string& Table) {
    Ref<ILayerGrfApp> l = ExchangeGrfLayer();
    return l && l->IsActiveFile() && l->ActiveDatabaseName() == Database && l->ActiveTableName() == Table;
  };
  r.SelectFile = []() -> Ref<ISelectFile> {
    Ref<ILayerGrfState> s = GrfLayerState();
    return s ? s->SelectFile() : nullptr;
  };
  r.BeginAction = [](TDBAction Action) {
    if (Ref<IGrfAppInterfaceEx> a = ExchangeGrfApp()) a->BeginAction(Action);
  };
  r.EndAction = [](TDBAction Action) {
    if (Ref<IGrfAppInterfaceEx> a = ExchangeGrfApp()) a->EndAction(Action);
  };
  r.LevelActionPermitted = [](TDBAction Action, std::uint16_t Level, const std::string& TableName) {
    Ref<IGrfAppInterfaceEx> a = ExchangeGrfApp();
    if (!a) return false;
    std::string log;
    return a->GetActionLevelPermited(Action, Level) && a->FileAccessAction(TableName, Level, Action, log);
  };
  r.AcceptImport = [](TDBAction Action, Ref<IGrfObject>& Obj, std::string& Why) {
    Ref<IGrfAppInterfaceEx> a = ExchangeGrfApp();
    if (!a) return true;
    return a->AcceptObject(Action, Obj, Why) && a->DbAdmin(Action, Obj, Why) && Obj &&
           a->AcceptChanges(Action, Obj, Why);
  };
  r.LevelShortName = [](std::uint16_t Level) {
    Ref<IGrfAppInterfaceEx> a = ExchangeGrfApp();
    return a ? a->GetLevelShortName(Level) : std::string();
  };
  return r;
}

}  // namespace korvi
