#include "layers/grf/layer/R_GrfProgramHooks.h"

#include <cmath>
#include <memory>

#include <QClipboard>
#include <QGuiApplication>

#include "archive/D_SyncTest.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/actions/A_LayerGrf.h"
#include "layers/grf/admin/R_GrfAdminHooks.h"
#include "layers/grf/codes/F_ObjLinkTable.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "objects/T_MapObject.h"
#include "shell/gui/A_MapKernel.h"
#include "shell/gui/MapGUI.h"
#include "shell/layers/MapLayerMgr.h"
#include "shell/startup/MapInterface.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

namespace {

Ref<IGrfObjectCache> ProgramHooksCache() {
  Ref<TMapInterface> reg = MapRegistry();
  return reg ? reg->As<IGrfObjectCache>(msGRFCache) : nullptr;
}

Ref<TLayerGRF> ProgramHooksLayer() {
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TLayerMgr> layers = reg ? reg->As<TLayerMgr>(msLayers) : nullptr;
  return layers ? Ref<TLayerGRF>(dynamic_cast<TLayerGRF*>(layers->GetLayer(ltGrf).get())) : nullptr;
}

bool ProgramHooksRight(const std::string& Path) {
  Ref<ISysAdminMgr> sys = TablesSysAdmin();
  Ref<IRightsMgr> rights = sys ? sys->Rights() : nullptr;
  return rights && rights->HasRight(Path);
}

// Part of the whole in per cent, rounded half to even as the program's numbers are.
std::string CachePercent(int Part, int Whole) {
  if (Whole <= 0) return "0 %";
  return std::to_string(static_cast<long long>(std::nearbyint(100.0 * Part / Whole))) + " %";
}

}  // namespace

void GrfCacheInfoReport(IGrfObjectCache& Cache, IHtmlReport& Report) {
  const auto row = [&Report](const std::string& Label, const std::string& Value) {
    Report.Add("<tr>");
    Report.Add("  <td>" + Label + "</td>");
    Report.Add("  <td align=\"right\">" + Value + "</td>");
    Report.Add("</tr>");
  };
  const auto head = [&Report](const std::string& Caption) {
    Report.Add("<tr>");
    Report.Add("  <th colspan=\"2\">" + Caption + "</th>");
    Report.Add("</tr>");
  };
  Report.Add("<h1>Využití vyrovnávací paměti</h1>");
  Report.Add("<table align=\"center\">");
  head("Objekty");
  row("Počet objektů v paměti", std::to_string(Cache.Count()));
  row("Využití paměti", CachePercent(Cache.Count(), Cache.MaxObjects()));
  row("Ušetřené čtení", std::to_string(Cache.CacheHits()));
  row("Fyzické čtení", std::to_string(Cache.CacheMiss()));
  row("Výkonnost", CachePercent(Cache.CacheHits(), Cache.CacheHits() + Cache.CacheMiss()));
  head("Soubory");
  row("Počet otevřených souborů", std::to_string(Cache.UsedFiles()));
  row("Ušetřené otevření", std::to_string(Cache.FileHits()));
  row("Fyzické otevření", std::to_string(Cache.FileMiss()));
  row("Výkonnost", CachePercent(Cache.FileHits(), Cache.FileHits() + Cache.FileMiss()));
  Report.Add("</table>");
}

int ClipboardObjectCount() {
  if (!QGuiApplication::instance()) return 0;
  auto list = MakeRef<TMapObjects>();
  std::string error;
  if (!list->PasteFromClipBoard(error)) return 0;
  return list->Count();
}

void SetGrfKernelHooks(TMapGUI& Gui) {
  TMapKernelActions* kernel = nullptr;
  for (TMapActionModule* m : Gui.ActionModules())
    if (auto* k = dynamic_cast<TMapKernelActions*>(m)) kernel = k;
  if (!kernel) return;
  TKernelHooks& h = kernel->Hooks;
  h.GrfCacheEmpty = [] {
    if (Ref<IGrfObjectCache> cache = ProgramHooksCache()) {
      cache->EmptyCache();
      cache->EmptyFiles();
    }
  };
  h.GrfCacheInfo = [] {
    Ref<IGrfObjectCache> cache = ProgramHooksCache();
    if (!cache) return;
    Ref<THtmlReport> report = MakeRef<THtmlReport>("Využití vyrovnávací paměti");
    GrfCacheInfoReport(*cache, *report);
    report->Show();
  };
  // The kernel asks at every idle update of its commands, and a long list takes a while to read:
  // the count is read once for each content of the clipboard.
  if (!QGuiApplication::instance()) return;
  auto count = std::make_shared<int>(-1);
  QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, kernel, [count] { *count = -1; });
  h.ClipboardObjects = [count] {
    if (*count < 0) *count = ClipboardObjectCount();
    return *count;
  };
}

void SetGrfLinkTableEditors(TGrfAdminHooks& Hooks) {
  // The table of attached files has checked the right and the file's access to the tool.
  Hooks.Editors["DefLinkMnu"] = [](const TJivFullName& T) {
    return TfrmObjLinkTable::Execute(linDef, T.DatabaseName, T.TableName, T.Password);
  };
  Hooks.Editors["ExternalDbMnu"] = [](const TJivFullName& T) {
    return TfrmObjLinkTable::Execute(linDb, T.DatabaseName, T.TableName, T.Password);
  };
}

bool OpenGrfStyleTable(const std::string& Database, const std::string& Table, std::string& Error) {
  TJivError error{};
  if (TGrfFile::Open(Database, Table, "", true, error)) return true;
  Error = JivErrorText(error);
  return false;
}

void SetGrfProgramActionHooks(TLayerGrfActionHooks& Hooks) {
  Hooks.OpenStyleTable = OpenGrfStyleTable;
  // The command has checked the module, the right to the test, the file's access to it and that
  // the file is shared; repairs are allowed where the user may change the table now and holds the
  // right to repair.
  Hooks.Openers["A_SyncTest"] = [] {
    Ref<TLayerGRF> l = ProgramHooksLayer();
    if (!l) return;
    std::string msg;
    Ref<IAscSyncNumbers> sync = GrfSyncNumbers();
    const bool edit = sync && sync->SyncTableAccess(l->ActiveDatabaseName(), l->ActiveTableName(), false, msg) &&
                      ProgramHooksRight("Tools\\Grf\\ActiveFile\\SyncTest\\Repair");
    TSyncTestDlg::Execute(edit);
  };
}

}  // namespace korvi
