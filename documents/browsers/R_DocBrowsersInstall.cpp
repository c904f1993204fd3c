#include "documents/browsers/R_DocBrowsersInstall.h"

#include <QCursor>
#include <QMenu>

#include <algorithm>
#include <cmath>

#include "config/M_Cfg.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/S_PelmoInfoFile.h"
#include "documents/browsers/Br_DocumentLink.h"
#include "documents/browsers/Br_DocumentSite.h"
#include "documents/browsers/F_DocumentPreview.h"
#include "documents/reminders/F_ReminderBrw.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapWindow.h"
#include "selection/S_SelectFile.h"
#include "ui/R_MapMsg.h"
#include "layers/grf/actions/A_LayerGrf.h"
#include "layers/grf/admin/R_GrfAdminHooks.h"
#include "layers/grf/codes/R_CodesInstall.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "objects/T_ObjGroup.h"
#include "shell/layers/MapLayerMgr.h"
#include "shell/managers/M_Localization.h"
#include "shell/startup/MapInterface.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr int PelmoModule = 33;

Ref<TLayerGRF> Layer() {
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TLayerMgr> layers = reg ? reg->As<TLayerMgr>(msLayers) : nullptr;
  return layers ? Ref<TLayerGRF>(dynamic_cast<TLayerGRF*>(layers->GetLayer(ltGrf).get())) : nullptr;
}

Ref<IMapCfgMgr> CfgMgr() {
  Ref<TMapInterface> reg = MapRegistry();
  return reg ? reg->As<IMapCfgMgr>(msCfg) : nullptr;
}

bool HasRight(const std::string& KeyPath) {
  Ref<ISysAdminMgr> sys = TablesSysAdmin();
  Ref<IRightsMgr> rights = sys ? sys->Rights() : nullptr;
  return rights && rights->HasRight(KeyPath);
}

// The objects of the active file, found together on the map (the localisation keeps and shows
// them).
void ShowObjects(const std::vector<TGrfIdt>& Idts) {
  Ref<TLayerGRF> l = Layer();
  Ref<IGrfFile> file = l ? l->ActiveFile(true) : nullptr;
  if (!file || Idts.empty()) return;
  auto group = MakeRef<tObjGroup>();
  group->SetLayerType(ltGrf);
  group->SetTable(TJivFullName::Make(l->ActiveDatabaseName(), l->ActiveTableName(), l->ActivePassword()));
  for (const TGrfIdt& i : Idts)
    if (Ref<IGrfObject> o = file->ObjectReadGrf(i)) group->ObjectAdd(o);
  if (group->ObjectCount() == 0) {
    MessageWarning("Objekty dokumentů nebyly v aktivním souboru nalezeny.");
    return;
  }
  Ref<TMapInterface> reg = MapRegistry();
  if (Ref<TLocalizationMgr> loc = reg ? reg->As<TLocalizationMgr>(msLocalization) : nullptr)
    loc->Localize(Ref<IGrfObject>(group));
}

// "Vyhledat\Aktivní soubor\Dokumenty ...": documents of the active file's store chosen, their
// objects found on the map.
void FindDocument() {
  Ref<TLayerGRF> l = Layer();
  if (!l || !l->IsActiveFile()) return;
  const std::string db = l->ActiveDatabaseName(), store = l->ActiveTableName() + "_Doc", pw = l->ActivePassword();
  std::vector<std::int32_t> docs;
  if (!TBrwDocumentSite::MultiSelect("applic", db, store, pw, docs, AllDocumentTypes) || docs.empty()) return;
  TJivError err;
  Ref<TDocumentLinkFile> links = TDocumentLinkFile::Open("applic", db, store, pw, false, err);
  if (!links) {
    MessageWarning("Dokumenty úložiště " + store + " nejsou připojeny k žádným objektům.");
    return;
  }
  std::vector<TGrfIdt> idts;
  for (std::int32_t d : docs)
    for (const TGrfIdt& i : links->ReadObjects(TDocumentLink{"", d}))
      if (std::find(idts.begin(), idts.end(), i) == idts.end()) idts.push_back(i);
  links->Close();
  ShowObjects(idts);
}

// "Archiv dokumentace": a menu of the archive's stores of this application; the chosen one is
// shown in the store browser, editable with the archive's right to edit.
void PelmoMenu() {
  Ref<IAsc> asc = TablesASC();
  if (!asc || !asc->GetEnabledModule(PelmoModule)) return;
  const std::string db = asc->GetAppModuleProxy(PelmoModule);
  TJivError err;
  Ref<IPelmoInfoFile> pelmo = TPelmoInfoFile::Open("applic", db, "PelmoInfo", true, err);
  if (!pelmo) {
    MessageJivTableError(db, "PelmoInfo", JivErrorText(err));
    return;
  }
  const std::vector<std::string> tables = pelmo->Tables(asc->AppName());
  pelmo->Close();
  if (tables.empty()) {
    MessageInfo("Archiv dokumentace nemá pro tuto aplikaci žádné úložiště.");
    return;
  }
  QMenu menu(MainForm());
  menu.setObjectName("PelmoPopup");
  for (const std::string& t : tables) menu.addAction(QString::fromStdString(t))->setData(QString::fromStdString(t));
  QAction* chosen = menu.exec(QCursor::pos());
  if (!chosen) return;
  const bool editable = HasRight("Tools\\Grf\\Pelmo\\Edit");
  TBrwDocumentSite::Execute("applic", db, chosen->data().toString().toStdString(), "", editable, nullptr, nullptr);
}

}  // namespace

void InstallDocumentBrowsers() {
  TDocBrowserEnv& env = DocBrowserEnv();
  env.DocumentCfg = [] {
    Ref<IMapCfgMgr> c = CfgMgr();
    return c ? c->Document() : FactoryDocumentCfg;
  };
  env.CoordFormat = [] {
    Ref<IMapCfgMgr> c = CfgMgr();
    return c ? c->CoordFormat() : cfJTSKcm;
  };
  env.EditCfg = [](const std::string& Page) {
    Ref<IMapCfgMgr> c = CfgMgr();
    Ref<ISysAdminMgr> sys = TablesSysAdmin();
    if (c && sys) c->EditCfg(sys->ActiveUser(), Page);
  };
  TDocSiteBrowserEnv& site = DocSiteBrowserEnv();
  site.VectorDatabase = [] {
    Ref<IAsc> asc = TablesASC();
    return asc ? asc->GetDbProxy(altGrf) : std::string();
  };
  site.ActiveDatabase = [] {
    Ref<TLayerGRF> l = Layer();
    return l && l->IsActiveFile() ? l->ActiveDatabaseName() : std::string();
  };
  site.ActiveTable = [] {
    Ref<TLayerGRF> l = Layer();
    return l && l->IsActiveFile() ? l->ActiveTableName() : std::string();
  };
  site.SelectionCount = [] {
    Ref<TLayerGRF> l = Layer();
    return l ? l->SelectionCount() : 0;
  };
  site.SelectionTable = [] {
    Ref<TLayerGRF> l = Layer();
    Ref<ISelectFile> s = l ? l->SelectFile() : nullptr;
    return s ? s->FetchTableName() : std::string();
  };
  site.ShowGroup = [](const std::string& Caption, const Ref<IGrfObject>& Group) {
    Ref<TMapInterface> reg = MapRegistry();
    if (Ref<TLocalizationMgr> loc = reg ? reg->As<TLocalizationMgr>(msLocalization) : nullptr)
      loc->Localize(Caption, Group);
  };
  TDocLinkBrowserEnv& link = DocLinkBrowserEnv();
  link.ObjectName = [](const std::string& Table, const TGrfIdt& Idt) {
    Ref<TLayerGRF> l = Layer();
    return l ? l->ObjectName(Table, Idt) : Idt.ToString();
  };
  link.FileExists = [](const std::string& Table) {
    Ref<TLayerGRF> l = Layer();
    return l && l->GrfCfg() && l->GrfCfg()->FileExists(Table);
  };
  link.ShowObjects = ShowObjects;
  link.HasRight = HasRight;

  TReminderObjectsHooks& rem = ReminderObjectsHooks();
  rem.NewSelection = []() -> Ref<ISelectFile> {
    Ref<TLayerGRF> l = Layer();
    Ref<IjivManager> jiv = TablesJIV();
    if (!l || !jiv || !l->IsActiveFile()) return nullptr;
    Ref<ISelectFile> s = TSelectFile::Create();
    s->Assign(jiv->DefaultSession(), l->ActiveDatabaseName(), l->ActiveTableName(), l->ActivePassword(), true);
    return s;
  };
  rem.Current = []() -> Ref<ISelectFile> {
    Ref<TLayerGRF> l = Layer();
    return l ? l->SelectFile() : nullptr;
  };
  rem.SetCurrent = [](const Ref<ISelectFile>& S) {
    if (Ref<TLayerGRF> l = Layer()) {
      l->SetSelectFile(S);
      l->RefreshControls();
    }
    if (IMapWindows* windows = ViewMapWindows())
      for (int i = 0; i < 4; ++i)
        if (IMapWindow* w = windows->Window(i)) w->RedrawSelect();
  };
  rem.ShowRect = [](const TMapRectF& R) {
    IMapWindows* windows = ViewMapWindows();
    IMapWindow* w = windows ? windows->Active() : nullptr;
    Ref<IMapProjection> pr = w ? w->GetProjection() : nullptr;
    if (!pr) return;
    Ref<IMapViewMgrs> m = ViewMgrs();
    const TMapScaleRange range = m && m->ViewControl() ? m->ViewControl()->ZoomScaleRange() : TMapScaleRange{};
    // The objects of one point have no extent: the map is centred on them at its scale rather
    // than zoomed to the smallest scale the range allows.
    if (std::abs(R.P2.X - R.P1.X) < 0.001 && std::abs(R.P2.Y - R.P1.Y) < 0.001)
      pr->SetProjection(ViewMonitorResolution(), TMapCoordF::Of((R.P1.Y + R.P2.Y) / 2, (R.P1.X + R.P2.X) / 2),
                        pr->Scale(), pr->Rotation());
    else
      pr->SetProjection(ViewMonitorResolution(), R, range);
    w->RedrawMap();
    w->Memory("výběr objektů dle připomínky", 365, wzIgnore);
  };
  rem.Confirm = [](const std::string& Key, const std::string& Text) { return MapMsgConfirm(Key, Text, false); };
  rem.Warning = [](const std::string& Key, const std::string& Text) { MapMsgWarning(Key, Text); };
  rem.Notify = [](const std::string& Key, const std::string& Text) { MapMsgNotification(Key, Text); };

  if (Ref<TLayerGRF> l = Layer()) {
    l->DocumentLinksOfSelection = [](const Ref<ISelectFile>& Objects, const std::string& Db, bool Editable,
                                     const std::string& Password, const std::string& Table) {
      TBrwDocumentLink::ExecuteSelected(Objects, Db, Table, Password, Editable);
    };
    l->DocumentLinksOfObject = [](const TGrfIdt& Idt, const std::string& Db, std::uint8_t Sites, std::uint16_t Types,
                                  TLayerType LayerType, bool Editable, const std::string& Password,
                                  const std::string& Table) {
      TBrwDocumentLink::Execute(Idt, Db, Table, Password, Editable, LayerType, Types, Sites);
    };
    l->DocumentStore = [](const std::string& Session, const std::string& Db, std::function<bool(const TGrfIdt&)> Exists,
                          std::function<Ref<IGrfObject>(const TGrfIdt&)> Get, bool Editable,
                          const std::string& Password, const std::string& Table) {
      TBrwDocumentSite::Execute(Session, Db, Table, Password, Editable, Get, Exists);
    };
  }
  auto& openers = LayerGrfProgramOpeners();
  openers["A_GrfBrwDocuments"] = [] {
    if (Ref<TLayerGRF> l = Layer()) l->DocumentsBrw();
  };
  openers["A_GrfFindDocument"] = FindDocument;
  openers["A_Pelmo"] = PelmoMenu;
  GrfAdminHooks().Editors["DocSiteMnu"] = [](const TJivFullName& T) {
    return EditDocSiteTable(T.DatabaseName, T.TableName, T.Password);
  };
}

void UninstallDocumentBrowsers() {
  if (Ref<TLayerGRF> l = Layer()) {
    l->DocumentLinksOfSelection = nullptr;
    l->DocumentLinksOfObject = nullptr;
    l->DocumentStore = nullptr;
  }
  auto& openers = LayerGrfProgramOpeners();
  for (const char* n : {"A_GrfBrwDocuments", "A_GrfFindDocument", "A_Pelmo"}) openers.erase(n);
  GrfAdminHooks().Editors.erase("DocSiteMnu");
  DocBrowserEnv() = TDocBrowserEnv{};
  DocSiteBrowserEnv() = TDocSiteBrowserEnv{};
  DocLinkBrowserEnv() = TDocLinkBrowserEnv{};
  ReminderObjectsHooks() = TReminderObjectsHooks{};
}

}  // namespace korvi
