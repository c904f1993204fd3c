#include "layers/grf/codes/R_CodesInstall.h"

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/S_DocumentLink.h"
#include "layers/grf/actions/A_LayerGrf.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/codes/Br_CodeBook.h"
#include "layers/grf/codes/F_ObjLinkTable.h"
#include "layers/grf/codes/F_ObjPalette.h"
#include "objects/I_ObjServices.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "rtl/Exceptions.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

// The link table of the vector layer's active file.
void EditActiveLinkTable(TLinkFrmType LinkType) {
  Ref<ILayerGrfApp> layer = QueryInterface<ILayerGrfApp>(ObjLayerGrf());
  if (!layer || layer->ActiveTableName().empty()) return;
  TfrmObjLinkTable::Execute(LinkType, layer->ActiveDatabaseName(), layer->ActiveTableName(), layer->ActivePassword());
}

}  // namespace

bool EditActiveDocSiteTable() {
  Ref<ILayerGrfApp> layer = QueryInterface<ILayerGrfApp>(ObjLayerGrf());
  if (!layer || layer->ActiveTableName().empty()) return false;
  return EditDocSiteTable(layer->ActiveDatabaseName(), layer->ActiveTableName(), layer->ActivePassword());
}

bool EditDocSiteTable(const std::string& DatabaseName, const std::string& FileTable, const std::string& Password) {
  const std::string& db = DatabaseName;
  const std::string table = FileTable + "_Doc";
  Ref<IjivManager> jiv = TablesJIV();
  const std::string session = jiv && !jiv->DefaultSession().empty() ? jiv->DefaultSession() : std::string("applic");
  TJivError error{};
  // A file without documents gets its link table here: the stores are registered before any
  // document is linked.
  Ref<TDocumentLinkFile> links = TDocumentLinkFile::Open(session, db, table, Password, true, error);
  if (!links) {
    MessageJivTableError(db, table, JivErrorText(error));
    return false;
  }
  auto edited = MakeRef<TObjLinkDocSite>();
  for (const TDocumentLinkTableRec& r : links->ReadLinkTable())
    edited->LinkAdd(r.Name, TJivFullName{r.DatabaseName, r.TableName, r.Password});
  if (!TfrmObjLinkTable::Execute(linDocSite, db, Ref<INVLinkTable>(edited), FileTable)) return false;
  std::vector<TDocumentLinkTableRec> sites;
  for (int i = 0; i < edited->LinkCount(); ++i)
    sites.push_back({edited->GetLinkName(i), edited->GetLinkDatabaseName(i), edited->GetLinkTableName(i),
                     edited->GetLinkPassword(i)});
  Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin("změna tabulky připojené dokumentace", db);
  bool ok = false;
  try {
    ok = links->WriteLinkTable(sites);
  } catch (...) {
    if (archive) archive->MemoryEnd();
    throw;
  }
  if (archive) archive->MemoryEnd();
  if (!ok) {
    MessageError("Chyba při zápisu tabulky připojené dokumentace" +
                           (links->LastErrorStr().empty() ? std::string() : " (" + links->LastErrorStr() + ")"));
    return false;
  }
  return true;
}

void InstallCodeBookWindows() {
  auto& openers = LayerGrfProgramOpeners();
  openers["A_EditCodeBook"] = [] { TCodeBookBrw::Execute(); };
  openers["A_EditObjLinkTable"] = [] { EditActiveLinkTable(linDef); };
  openers["A_EditObjLinkDbTable"] = [] { EditActiveLinkTable(linDb); };
  openers["A_EditObjLinkDocSite"] = [] { EditActiveDocSiteTable(); };
  // The definition files of the style file (the table "Styles" of the layer's database); the
  // command has checked the synchronisation before.
  openers["A_EditStyleObjLinkTable"] = [] {
    Ref<IAsc> asc = TablesASC();
    if (asc) TfrmObjLinkTable::Execute(linDef, asc->GetDbProxy(altGrf), "Styles", "");
  };
  // The palettes of the active file and of the style file; the commands have checked the file's
  // access to the tool and the style file's synchronisation.
  openers["A_EditObjPalette"] = [] {
    Ref<ILayerGrfApp> layer = QueryInterface<ILayerGrfApp>(ObjLayerGrf());
    if (!layer || layer->ActiveTableName().empty()) return;
    TfrmObjPalette::Execute(ltGrf, layer->ActiveDatabaseName(), layer->ActivePassword(), layer->ActiveTableName());
  };
  openers["A_EditStyleObjPalette"] = [] {
    Ref<IAsc> asc = TablesASC();
    if (asc) TfrmObjPalette::Execute(ltGrf, asc->GetDbProxy(altGrf), "", "Styles");
  };
}

}  // namespace korvi
