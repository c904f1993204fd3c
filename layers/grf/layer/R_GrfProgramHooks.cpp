#include "layers/grf/layer/R_GrfProgramHooks.h"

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
#include "layers/grf/codes/F_ObjPalette.h"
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

}  // namespace

TGrfCacheCounters GrfCacheCountersOf(IGrfObjectCache& Cache) {
  TGrfCacheCounters c;
  c.Objects = Cache.Count();
  c.MaxObjects = Cache.MaxObjects();
  c.Hits = Cache.CacheHits();
  c.Misses = Cache.CacheMiss();
  c.Files = Cache.UsedFiles();
  c.FileHits = Cache.FileHits();
  c.FileMisses = Cache.FileMiss();
  return c;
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
    for (const std::string& line : GrfCacheInfoLines(GrfCacheCountersOf(*cache))) report->Add(line);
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
  Hooks.Editors["PaletteMnu"] = [](const TJivFullName& T) {
    return TfrmObjPalette::Execute(ltGrf, T.DatabaseName, T.Password, T.TableName);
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
