// The layer's commands whose work lives with the administration of application files: the
// information report and the record's history, the situation drawings and the archived actions of
// the work objects. The layer gives them itself, the work objects and the map's active window.
#include "archive/D_ArchiveAct.h"
#include "layers/grf/admin/R_GrfArchiveQuery.h"
#include "layers/grf/admin/R_GrfObjectInfo.h"
#include "layers/grf/admin/R_Situation.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapWindow.h"
#include "ui/R_Progress.h"

namespace korvi {

void TLayerGRF::Info() { GrfInfo(*this); }

void TLayerGRF::DbHistory() { GrfDbHistory(*this); }

void TLayerGRF::Situation() { korvi::Situation(*this); }

void TLayerGRF::Archive() {
  TGrfArchiveRun run;
  run.WorkObjects = [this](const TGrfReadProc& Proc) { FWork->WorkObjects(pmProgress, "Archiv akcí", Proc, false); };
  run.ActiveWindow = [] {
    Ref<IViewGUI> gui = ViewGUIMgr();
    IMapWindows* windows = gui ? gui->MapWindows() : nullptr;
    return windows && windows->Active() != nullptr;
  };
  run.Browser = [](const std::string& Database, const std::string& TableName, const std::string& Filter,
                   const std::string& Caption) { TArchiveActDlg::Execute(Database, TableName, Filter, Caption); };
  run.Message = [this](TAniDialogType Kind, const std::string& Text) { ShowMessage(Kind, Text); };
  run.ProgressWarning = [](const std::string& Text) { ProgressWarning(Text); };
  GrfArchiveExecute(*this, std::move(run));
}

}  // namespace korvi
