#include "layers/grf/admin/R_GrfReports.h"

#include <QAction>
#include <QMenu>

#include "dbaccess/tables/F_Browser.h"
#include "dbaccess/tables/I_ReportHost.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_Template.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/admin/Ed_FastDelete.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "rtl/StringList.h"
#include "ui/R_Cursor.h"
#include "ui/R_Msg.h"
#include "ui/T_AplikRes.h"

namespace korvi {

namespace {

constexpr int FastReportModule = 13;

Ref<IGrfAppInterfaceEx> ReportApp(ILayerGrfApp& Layer) { return QueryInterface<IGrfAppInterfaceEx>(Layer.App()); }

Ref<ITemplateMgr> Templates() {
  Ref<ITableMgrs> t = TableMgrs();
  return t ? t->Template() : nullptr;
}

std::string Quoted(const std::string& Name) {
  std::string out;
  for (char c : Name) {
    out += c;
    if (c == '"') out += '"';
  }
  return out;
}

std::string ReportSession() {
  Ref<IjivManager> jiv = TablesJIV();
  return jiv && !jiv->DefaultSession().empty() ? jiv->DefaultSession() : std::string("applic");
}

}  // namespace

std::string GrfReportCopyStatement(const std::string& TempTable, const std::string& SelectTable,
                                   const std::string& SourceTable) {
  // The places are filled one by one: a name is data and never read as a format.
  std::string out = GrfReportCopySql;
  std::size_t from = 0;
  for (const std::string* name : {&TempTable, &SelectTable, &SourceTable}) {
    const std::size_t at = out.find("%s", from);
    const std::string quoted = Quoted(*name);
    out.replace(at, 2, quoted);
    // What was put in is passed over by the next search.
    from = at + quoted.size();
  }
  return out;
}

void GrfReportPopup(ILayerGrfApp& Layer, QMenu* Menu) {
  if (!Menu) return;
  Ref<IAsc> asc = TablesASC();
  if (!asc || !asc->GetEnabledModule(FastReportModule) || !ReportHost() || Layer.WorkCount() <= 0) return;
  Ref<IGrfAppInterfaceEx> app = ReportApp(Layer);
  if (!app) return;
  const std::uint16_t level = Layer.WorkFirstIdt().Level;
  const int index = app->GetPrimaryDatabaseIndex(level);
  if (index < 0) return MessageError("Vrstva " + std::to_string(level) + " neobsahuje primární databázi");
  const TGrfAppDatabaseRec rec = app->GetDatabaseRec(index);
  Menu->clear();
  Ref<ITemplateMgr> store = Templates();
  if (!store) return;
  const std::string group = "Db" + rec.SuffixName;
  for (TTemplateAccess access : {tacFactory, tacCommon, tacPrivate}) {
    TStringList names;
    store->ListNames(tmFastReport, group, access, names);
    for (int i = 0; i < names.Count(); ++i) {
      const std::string name = names[i];
      QAction* a = Menu->addAction(QString::fromStdString(name));
      a->setData(static_cast<int>(access));
      const int image = access == tacPrivate ? 126 : access == tacCommon ? 127 : 0;
      if (image > 0 && AplikRes()) a->setIcon(AplikRes()->Images.Icon(image));
      // The layer of the moment runs the report: the submenu outlives a log-in and must not hold
      // the layer of an ended one.
      QObject::connect(a, &QAction::triggered, Menu, [access, name] {
        Ref<ILayerGrfApp> layer = GrfAdminHooks().Layer ? GrfAdminHooks().Layer() : nullptr;
        if (layer) GrfReport(*layer, access, name);
      });
    }
    Menu->addSeparator();
  }
}

bool GrfReport(ILayerGrfApp& Layer, TTemplateAccess Access, const std::string& Name) {
  Ref<IGrfAppInterfaceEx> app = ReportApp(Layer);
  Ref<IjivManager> jiv = TablesJIV();
  if (!app || !jiv) return false;
  const std::uint16_t level = Layer.WorkFirstIdt().Level;
  const int index = app->GetPrimaryDatabaseIndex(level);
  if (index < 0) {
    MessageError("Vrstva " + std::to_string(level) + " neobsahuje primární databázi");
    return false;
  }
  const TGrfAppDatabaseRec rec = app->GetDatabaseRec(index);
  const std::string group = "Db" + rec.SuffixName;
  TTemplateCfg report;
  report.Make(Access, Name, "");
  Ref<ITemplateMgr> store = Templates();
  if (!store || !store->Read(tmFastReport, group, Access, Name, report.Data)) {
    MessageError("Chyba při čtení záznamu šablony " + Name);
    return false;
  }
  Ref<IDbFile> db = app->PrimaryActiveDatabase(level, true, true);
  if (!db) return false;
  Ref<ILayerGrfState> state = QueryInterface<ILayerGrfState>(Ref<ILayerGrfApp>(&Layer));
  Ref<ISelectFile> sel = state ? state->SelectFile() : nullptr;
  if (!sel) return false;
  const TJivFullName work = Layer.WorkTable();
  const std::string session = ReportSession();
  Ref<IjivSession> s = jiv->SessionOpen(session);
  Ref<IjivDatabase> database = s ? s->DatabaseOpen(work.DatabaseName) : nullptr;
  const std::string temp = database ? database->GetUniqueTableName("<" + work.TableName, ">") : std::string();
  Ref<IjivDataSource> source = db->FetchDataSource();
  Ref<IjivTable> table =
      temp.empty() ? nullptr
                   : jiv->TableOpen(session, work.DatabaseName, temp, work.Password, rec.FieldDef, rec.IndexDef,
                                    EmptyJivTableInfo, TjivTableOpenOptions{ooInMemory, ooCanCreate, ooTemporary},
                                    source ? source->GetStoredProc() : TjivStoredProcedure{}, nullptr);
  if (!table) {
    MessageJivOpenError("soubor výběru", work.DatabaseName, temp, jiv->LastErrorStr());
    return false;
  }
  const std::string sql = GrfReportCopyStatement(temp, sel->FetchTableName(), db->FetchTableName());
  SetScreenCursorValue(crSQLWait);
  Ref<IjivQuery> q;
  try {
    q = jiv->ExecQuery(session, work.DatabaseName, work.Password, sql, 60000);
  } catch (...) {
    SetScreenCursorValue(crDefault);
    throw;
  }
  SetScreenCursorValue(crDefault);
  if (jiv->LastError().Number != jivNone) {
    MessageError("Chyba při vykonávání SQL");
    return false;
  }
  table->First();
  TBrowserDlg dlg;
  dlg.InternalReport(table, rec.WizardDef, group, app->GetLevelShortName(rec.LevelNumber), report);
  return true;
}

}  // namespace korvi
