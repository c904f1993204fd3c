#include "layers/cadastre/parcels/R_ParInstall.h"

#include "dbaccess/tables/Ed_FilterWizard.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/cadastre/parcels/Dlg_ParSelect.h"
#include "layers/cadastre/parcels/S_LayerPar.h"
#include "layers/grf/browser/Br_Grf.h"
#include "layers/grf/layer/R_GrfModule.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "mapview/I_MapViewMgrs.h"
#include "objects/I_ObjServices.h"
#include "selection/Dlg_SelectByPlot.h"
#include "selection/R_FoundSet.h"

namespace korvi {

namespace {

// The parcel layer of the log-in, when the application record enables "PAR".
Ref<TLayerPar> ProgramParcelLayer() {
  const Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers ? Ref<TLayerPar>(dynamic_cast<TLayerPar*>(layers->GetLayer(ltPar).get())) : nullptr;
}

TPlotSelectSite ProgramPlotSelectSite() {
  TPlotSelectSite site;
  site.Select = GrfSelectionSite();
  site.Parcels = [] { return Ref<ILayerPar>(ProgramParcelLayer()); };
  site.ActiveFile = []() -> Ref<IGrfFile> {
    const Ref<ILayerMgr> layers = ObjLayerMgr();
    TLayerGRF* grf = layers ? dynamic_cast<TLayerGRF*>(layers->GetLayer(ltGrf).get()) : nullptr;
    return grf ? grf->ActiveFile(true) : nullptr;
  };
  site.ModuleEnabled = [](int Module) {
    const Ref<IAsc> asc = TablesASC();
    return asc && asc->GetEnabledModule(Module);
  };
  site.HasRight = [](const std::string& Right) {
    const Ref<IViewCfgMgr> cfg = ViewCfgMgr();
    return cfg && cfg->HasRight(Right);
  };
  return site;
}

}  // namespace

void InstallParLayer() {
  // Made at log-in when the application record enables "PAR".
  RegisterParLayer();
  ParLocalizeHook() = [](const Ref<IGrfObject>& Obj) {
    if (GrfBrwHooks().Localize) GrfBrwHooks().Localize(Obj);
  };
  // No register parcel browser is carried: the selection by parcels chooses them by number.
  ParFindNumberHook() = [] { TfrmFindParNumber::Execute(ProgramParcelLayer()); };
  // The layer sets this as the command's opener while it is active.
  ParSelectByPlotOpener() = [] { TSelectByPlotDlg::Execute(ProgramPlotSelectSite()); };
  // A filter's condition on a register column chooses its codes in the register's code book; the
  // layer is looked up at the time of the choice, so a log-in without it gets the wizard's warning.
  SetFilterSelectTypeHook(wtIskn, [](QWidget*, const TWizardField& Wizard, TjivFieldType, TFilterCondition& C) {
    return ParFilterSpecialChoice(ProgramParcelLayer().get(), Wizard.Name, C);
  });
}

}  // namespace korvi
