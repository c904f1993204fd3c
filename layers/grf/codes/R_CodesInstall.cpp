#include "layers/grf/codes/R_CodesInstall.h"

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/actions/A_LayerGrf.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/codes/Br_CodeBook.h"
#include "layers/grf/codes/F_ObjLinkTable.h"
#include "objects/I_ObjServices.h"

namespace korvi {

namespace {

// The link table of the vector layer's active file.
void EditActiveLinkTable(TLinkFrmType LinkType) {
  Ref<ILayerGrfApp> layer = QueryInterface<ILayerGrfApp>(ObjLayerGrf());
  if (!layer || layer->ActiveTableName().empty()) return;
  TfrmObjLinkTable::Execute(LinkType, layer->ActiveDatabaseName(), layer->ActiveTableName(), layer->ActivePassword());
}

}  // namespace

void InstallCodeBookWindows() {
  auto& openers = LayerGrfProgramOpeners();
  openers["A_EditCodeBook"] = [] { TCodeBookBrw::Execute(); };
  openers["A_EditObjLinkTable"] = [] { EditActiveLinkTable(linDef); };
  openers["A_EditObjLinkDbTable"] = [] { EditActiveLinkTable(linDb); };
  openers["A_EditObjLinkDocSite"] = [] { EditActiveLinkTable(linDocSite); };
  // The definition files of the style file (the table "Styles" of the layer's database); the
  // command has checked the synchronisation before.
  openers["A_EditStyleObjLinkTable"] = [] {
    Ref<IAsc> asc = TablesASC();
    if (asc) TfrmObjLinkTable::Execute(linDef, asc->GetDbProxy(altGrf), "Styles", "");
  };
}

}  // namespace korvi
