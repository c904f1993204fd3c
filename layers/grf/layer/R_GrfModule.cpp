#include "layers/grf/layer/R_GrfModule.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include "appserver/client/M_Asc.h"
#include "archive/M_Archive.h"
#include "layers/grf/admin/R_GrfAdminHooks.h"
#include "appserver/client/M_AscUsersInfo.h"
#include "config/I_CfgServices.h"
#include "config/T_MapCfgStorage.h"
#include "base/R_GlobalFlags.h"
#include "dbaccess/tables/Ed_FilterWizard.h"
#include "dbaccess/tables/R_FilterConditions.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_Template.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/S_DbFile.h"
#include "layers/grf/actions/A_GrfSelect.h"
#include "layers/grf/actions/A_LayerGrf.h"
#include "layers/grf/browser/Br_Grf.h"
#include "exchange/Ed_ExportToDGN.h"
#include "exchange/Ed_ExportToGrf.h"
#include "appserver/accounts/R_UsersInfo.h"
#include "exchange/Dlg_ImportGrfFromTxt.h"
#include "exchange/Ed_ImportApp.h"
#include "exchange/Ed_ImportGrfToGrf.h"
#include "exchange/Ed_ImportDgnToGrf.h"
#include "layers/grf/admin/Ed_FastDelete.h"
#include "layers/grf/codes/R_CodesInstall.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/I_MapInterface.h"
#include "layers/grf/admin/Ed_GrfInfoDlg.h"
#include "layers/grf/admin/S_GrfFileAdmin.h"
#include "config/Ed_CfgDlg.h"
#include "config/T_CfgReg.h"
#include "layers/grf/admin/Ed_ObjFileAccess.h"
#include "layers/grf/admin/R_FileAccessFile.h"
#include "layers/grf/admin/R_GrfObjectInfo.h"
#include "layers/grf/admin/R_GrfReports.h"
#include "layers/grf/browser/Br_Lock.h"
#include "base/R_Polyline.h"
#include "mapview/T_MapProjection.h"
#include "modes/edit/Fr_GrfIdent.h"
#include "layers/grf/admin/R_Situation.h"
#include "modes/O_CutOut.h"
#include "modes/O_Geodetic.h"
#include "modes/O_Ident.h"
#include "modes/Tb_Geodetic.h"
#include "modes/Tw_Ident.h"
#include "objects/T_ObjGroup.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMenu.h"
#include "shell/managers/M_Localization.h"
#include "shell/startup/MapInterface.h"
#include "ui/R_Cursor.h"
#include "ui/R_Msg.h"
#include "layers/grf/codes/D_CodeChanges.h"
#include "layers/grf/codes/S_GrfCodeChanges.h"
#include "layers/grf/layer/R_GrfProgramHooks.h"
#include "economics/F_CompanyBrw.h"
#include "economics/R_CompanyRegister.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "layers/grf/layer/S_GrfDocumentLinks.h"
#include "modes/edit/Dlg_DefSelect.h"
#include "selection/Dlg_SelectBasic.h"
#include "selection/Dlg_SelectByDocLinks.h"
#include "selection/Dlg_SelectByDocuments.h"
#include "selection/Dlg_SelectByPlot.h"
#include "selection/Tb_ActiveDrawMask.h"
#include "selection/Dlg_SelectInternalDb.h"
#include "selection/Dlg_SelectLoad.h"
#include "selection/Dlg_EditGrfAttributes.h"
#include "selection/Dlg_SelectByGrfAttr.h"
#include "selection/Dlg_SelectBySize.h"
#include "selection/Dlg_SelectGraphic.h"
#include "modes/edit/I_OMEdit.h"
#include "objects/T_ObjArea.h"
#include "selection/Br_Sql.h"
#include "selection/Dlg_DbHistory.h"
#include "selection/Dlg_DbUpdate.h"
#include "selection/Dlg_DbUpdateO.h"
#include "selection/Ed_SqlWizard.h"
#include "modes/edit/Dlg_LevelTable.h"
#include "objects/attributes/T_GrfAttrAppServices.h"
#include "objects/defeditor/ObjDefDlg.h"
#include "objects/defeditor/R_DefEditorTools.h"
#include "objects/dialogs/Dlg_DefAttr.h"
#include "objects/dialogs/Dlg_Defs.h"
#include "modes/edit/Tb_CreateByStn.h"
#include "modes/edit/Tb_ActiveLevel.h"
#include "modes/edit/Tb_EquidistantLine.h"
#include "modes/edit/Tb_FollowContour.h"
#include "modes/edit/Tb_GrfAttributes.h"
#include "modes/edit/Tb_GrfCreate.h"
#include "modes/edit/Tb_GrfTran.h"
#include "modes/edit/Tb_Label.h"
#include "modes/edit/Tb_ObjectTools.h"
#include "modes/edit/Tb_PresetCreate.h"
#include "objects/dialogs/Dlg_ObjStyles.h"
#include "objects/dialogs/Dlg_ObjThemes.h"
#include "objects/dialogs/Tb_ActiveTheme.h"
#include "shell/layers/MapLayerMgr.h"
#include "objects/R_ObjFactory.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "exchange/shapefile/Ed_ExportToShp.h"
#include "exchange/shapefile/Ed_ImportShpToGrf.h"
#include "selection/Dlg_GrfAttribute.h"

namespace korvi {

bool GrfImportMayStart(IGrfAppInterfaceEx* App, TDBAction Action, const std::string& DatabaseName,
                       const std::string& TableName) {
  std::string why;
  if (App && !App->PrepareAction(Action, why)) {
    if (!why.empty()) MessageWarning(why);
    return false;
  }
  // A synchronised table is written only while this client's copy may be: an import past that
  // would bring objects the next synchronisation overwrites or refuses.
  if (const Ref<IAscSyncNumbers> sync = GrfSyncNumbers()) {
    why.clear();
    if (!sync->SyncTableAccess(DatabaseName, TableName, false, why)) {
      MessageWarning(why.empty() ? std::string("Do souboru nyní nelze zapisovat.") : why);
      return false;
    }
  }
  return true;
}

namespace {

// The cache's messages go through the application-server client of the running log-in: the
// cache exists from the start-up on, the client only while a user is logged in.
class TLoginCacheMessenger : public virtual IGrfCacheMessenger, public virtual TInterfacedObject {
public:
  void PostToAll(std::uint8_t MsgType, const std::string& MsgData) override {
    if (Ref<IGrfCacheMessenger> m = Current()) m->PostToAll(MsgType, MsgData);
  }
  void SetReceiver(std::uint8_t MsgType, std::function<void(const std::string& MsgData)> Handler) override {
    if (Ref<IGrfCacheMessenger> m = Current()) m->SetReceiver(MsgType, std::move(Handler));
  }
  // The log-in ends: the next one has a client of its own.
  void Forget() {
    FAsc = nullptr;
    FInner = nullptr;
  }

private:
  Ref<IGrfCacheMessenger> Current() {
    TAsc* asc = MapAsc();
    if (asc != FAsc) {
      FAsc = asc;
      FInner = asc ? AscCacheMessenger(*asc) : nullptr;
    }
    return FInner;
  }
  TAsc* FAsc = nullptr;
  Ref<IGrfCacheMessenger> FInner;
};

// The cache as the registry holds it: also a participant of the settings, over the same keys.
class TGrfCacheSlot : public TGrfCache, public virtual ICfgParticipant {
public:
  explicit TGrfCacheSlot(Ref<TLoginCacheMessenger> Messenger) : TGrfCache(Messenger), FMessenger(std::move(Messenger)) {}
  void LoadConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) override {
    TGrfCache::LoadConfiguration(Ref<ICfgStorage>(Cfg), Section);
  }
  void SaveConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) override {
    TGrfCache::SaveConfiguration(Ref<ICfgStorage>(Cfg), Section);
  }
  using TGrfCache::LoadConfiguration;
  using TGrfCache::SaveConfiguration;
  void RegisterConfiguration(const Ref<ICfgReg>& Reg, const std::string& Section,
                             const std::string& Description) override {
    TGrfCache::RegisterConfiguration(Reg, Section, Description);
  }
  void Deactivate() override {
    TGrfCache::Deactivate();
    FMessenger->Forget();
  }

private:
  Ref<TLoginCacheMessenger> FMessenger;
};

Ref<IGrfObjectCache> CacheSlot() {
  Ref<TMapInterface> reg = MapRegistry();
  return reg ? reg->As<IGrfObjectCache>(msGRFCache) : nullptr;
}

}  // namespace

void TGrfMapInit::Init_Interfaces() {
  TMapInit::Init_Interfaces();
  if (Ref<TMapInterface> reg = MapRegistry()) reg->Set(msGRFCache, MakeRef<TGrfCacheSlot>(MakeRef<TLoginCacheMessenger>()));
}

void TGrfMapLogin::Init_Managers() {
  TMapLogin::Init_Managers();
  if (Ref<IGrfObjectCache> cache = CacheSlot()) cache->Activate();
  // An undo after a new start opens the tables of an enciphered application file by the password
  // the layer's configuration keeps, since the archive stores none: the tables of a file are
  // named after it, up to the first "_" (a file's name holds none).
  Ref<TMapInterface> reg = MapRegistry();
  if (Ref<TArchiveMgr> archive = reg ? reg->As<TArchiveMgr>(msArchive) : nullptr)
    archive->OnTablePassword = [](const std::string&, const std::string& Table) {
      return AdminFilePassword(Table.substr(0, Table.find('_')));
    };
}

namespace {
void SetDbHistoryHook();
void SetSituationHooks();
Ref<TLayerGRF> CurrentGrfLayer();
}  // namespace

Ref<IGrfAttrServices> GrfAttrServices() {
  Ref<TLayerGRF> l = CurrentGrfLayer();
  if (!l) return nullptr;
  TGrfAttrAppHooks hooks;
  hooks.ActiveStyleTheme = [] {
    Ref<TLayerGRF> layer = CurrentGrfLayer();
    return layer && layer->GrfCfg() ? layer->GrfCfg()->ActiveStyleTheme() : 0;
  };
  hooks.AngleFormat = [] { return ObjAngleFormat(); };
  // Sizes in metres take a finer step while the map shows a definition's drawing.
  hooks.GUIKind = [] {
    Ref<IViewGUI> gui = ViewGUIMgr();
    return gui ? gui->EditedDefinition() : 0;
  };
  return MakeRef<TGrfAttrAppServices>(l->AppEx(), CacheSlot(), std::move(hooks));
}

void TGrfMapLogin::Init_AppHooks() {
  TMapLogin::Init_AppHooks();
  Ref<TMapInterface> reg = MapRegistry();
  // The identification window exists from the GUI manager's activation on: the layer's objects
  // get their own page there.
  if (Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr)
    if (auto* w = dynamic_cast<TTWIdent*>(gui->FindToolWindow(TTWIdent::StaticClassName)))
      RegisterGrfIdentFrame(*w);
  // The object tools and the identification page open the external databases' submenu; the
  // layer of the moment fills it.
  ObjectToolHooks().ExternalDbPopup = [](QMenu* Menu) {
    Ref<TMapInterface> r = MapRegistry();
    Ref<TLayerMgr> m = r ? r->As<TLayerMgr>(msLayers) : nullptr;
    if (auto* l = m ? dynamic_cast<TLayerGRF*>(m->GetLayer(ltGrf).get()) : nullptr) l->ExternalDbPopup(Menu);
  };
  SetDbHistoryHook();
  SetSituationHooks();
  // The code-book pickers and the code-book manager ask which code books the application
  // registers, and by what caption.
  SetGrfAppCodeBooksSource([]() -> Ref<IGrfAppCodeBooks> {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    return l ? QueryInterface<IGrfAppInterfaceEx>(l->App()) : nullptr;
  });
  // The company columns' names, the filter wizard's choice of companies and the company editor's
  // pickers, by the code books the application registers.
  InstallCompanyRegisterHooks([](const std::string& CodeBook, TAppCompanyRec& Book) {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    Ref<IGrfAppInterfaceEx> app = l ? QueryInterface<IGrfAppInterfaceEx>(l->App()) : nullptr;
    const int index = app ? app->GetCompanyIndex(CodeBook) : -1;
    if (index < 0) return false;
    Book = app->GetCompany(index);
    return true;
  });
  Ref<TLayerMgr> layers = reg ? reg->As<TLayerMgr>(msLayers) : nullptr;
  if (Ref<TLayerGRF> grf = layers ? Ref<TLayerGRF>(dynamic_cast<TLayerGRF*>(layers->GetLayer(ltGrf).get())) : nullptr)
    grf->ActivateApp();
}

namespace {

Ref<TLayerGRF> CurrentGrfLayer() {
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TLayerMgr> layers = reg ? reg->As<TLayerMgr>(msLayers) : nullptr;
  return layers ? Ref<TLayerGRF>(dynamic_cast<TLayerGRF*>(layers->GetLayer(ltGrf).get())) : nullptr;
}

// Every map window draws anew: an import wrote into the active file past the layer's modes.
void RedrawMapWindows() {
  if (IMapWindows* windows = ViewMapWindows())
    for (int i = 0; i < 4; ++i)
      if (IMapWindow* w = windows->Window(i)) w->RedrawMap();
}

// Centres the active map window on the object: through the localisation manager when the
// program carries one (it keeps and highlights what it found), otherwise the view alone.
void CentreOn(const Ref<IGrfObject>& Obj) {
  if (!Obj) return;
  Ref<TMapInterface> reg = MapRegistry();
  if (Ref<TLocalizationMgr> loc = reg ? reg->As<TLocalizationMgr>(msLocalization) : nullptr) {
    loc->Localize(Obj);
    return;
  }
  IMapWindows* windows = ViewMapWindows();
  IMapWindow* w = windows ? windows->Active() : nullptr;
  if (!w && windows) w = windows->NewWindow(true);
  Ref<IMapProjection> proj = w ? w->GetProjection() : nullptr;
  if (!proj) return;
  TGrfDrawCfg cfg;
  Obj->GetDrawCfg(cfg);
  LocalizeProjection(proj.get(), LinesRect(Obj->Contour(proj, cfg), proj->Rotation()), TMapScaleRange{},
                     ViewMonitorResolution());
  w->RedrawMap();
}

// What the list of graphic objects reaches of the layer in the program.
void SetGrfBrowserHooks() {
  TGrfBrwHooks& h = GrfBrwHooks();
  h.Layer = [] { return Ref<ILayerGrfApp>(CurrentGrfLayer()); };
  h.SelectFile = []() -> Ref<ISelectFile> {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    return l ? l->SelectFile() : nullptr;
  };
  h.WorkActivate = [](const std::string& Work, const std::string& Table, const std::string& Password,
                      const TGrfIdt& Idt) {
    if (Ref<TLayerGRF> l = CurrentGrfLayer()) l->Work().WorkActivate(Work, Table, Password, Idt);
  };
  h.WorkDeactivate = [](const std::string& Work) {
    if (Ref<TLayerGRF> l = CurrentGrfLayer()) l->Work().WorkDeactivate(Work);
  };
  h.Localize = [](const Ref<IGrfObject>& Obj) { CentreOn(Obj); };
  // The layer's own object commands that the program carries act on the focused row (the
  // deletion, the change archive, the information, the record shown, its history and its mask,
  // the documents and the locks; the bulk update where its dialog is in the program); the
  // application's own actions run through the application.
  h.LayerAction = [](TDBAction Action) {
    switch (Action) {
      case dbaDelete:
      case dbaArchive:
      case dbaInfo:
      case dbaDbShow:
      case dbaDbHistory:
      case dbaDbEdit:
      case dbaDocumentsShow:
      case dbaDocumentsEdit:
      case dbaLock:
      case dbaUnlock:
        return true;
      case dbaDbUpdate: {
        Ref<TLayerGRF> l = CurrentGrfLayer();
        return l && l->DbUpdateDialog != nullptr;
      }
      default:
        return Action >= dbaApp1;
    }
  };
}

// The active file's object table with its records, or none (after the open's message).
Ref<IGrfFile> ActiveGrfFile() {
  Ref<TLayerGRF> l = CurrentGrfLayer();
  return l ? l->ActiveFile(true) : nullptr;
}

void BrowseGrfObjects() {
  Ref<IGrfFile> f = ActiveGrfFile();
  Ref<IjivDataSource> source = f ? f->FetchDataSource() : nullptr;
  if (!source) return;
  SetGrfBrowserHooks();
  TGrfBrw::Execute(source, GrfFileWizards, "GRF", "Grafický soubor", true, false);
}

// One object chosen in the list, the map centred on it.
void FindGrfObject() {
  Ref<IGrfFile> f = ActiveGrfFile();
  Ref<IjivDataSource> source = f ? f->FetchDataSource() : nullptr;
  if (!source) return;
  SetGrfBrowserHooks();
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(source->GetRecordSize()));
  if (!TGrfBrw::Select(source, GrfFileWizards, "GRF", "Grafický soubor", rec.data())) return;
  const TGrfIdt idt = reinterpret_cast<const TGrfFileRecBuf*>(rec.data())->Idt();
  source->RecordNull(rec.data());
  std::string error;
  Ref<IGrfObject> obj = f->ObjectReadGrf(idt, error);
  if (!obj) return MessageError(error.empty() ? "Objekt " + idt.ToString() + " nelze přečíst" : error);
  CentreOn(obj);
}

// What the selection dialogs see of the vector layer: its files, its current selection and the
// application's internal databases.
TSelectSite GrfSelectSite() {
  TSelectSite s;
  Ref<TLayerGRF> l = CurrentGrfLayer();
  Ref<IjivManager> jiv = TablesJIV();
  if (!l || !jiv) return s;
  s.SessionName = jiv->DefaultSession();
  if (l->IsActiveFile()) s.Active = TJivFullName::Make(l->ActiveDatabaseName(), l->ActiveTableName(), l->ActivePassword());
  s.Work = TJivFullName::Make(l->WorkDatabaseName(), l->WorkTableName(), l->WorkPassword());
  s.Current = [] {
    Ref<TLayerGRF> layer = CurrentGrfLayer();
    return layer ? layer->SelectFile() : nullptr;
  };
  s.SetCurrent = [](const Ref<ISelectFile>& Value) {
    if (Ref<TLayerGRF> layer = CurrentGrfLayer()) {
      layer->SetSelectFile(Value);
      layer->RefreshControls();
    }
  };
  s.RedrawSelect = [] {
    if (IMapWindows* windows = ViewMapWindows())
      for (int i = 0; i < 4; ++i)
        if (IMapWindow* w = windows->Window(i)) w->RedrawSelect();
  };
  s.ActiveLevels = [] {
    Ref<TLayerGRF> layer = CurrentGrfLayer();
    return layer ? layer->ActiveLevelObj() : nullptr;
  };
  s.WorkLevels = [] {
    Ref<TLayerGRF> layer = CurrentGrfLayer();
    return layer ? layer->WorkLevelObj() : nullptr;
  };
  s.Databases = [] {
    TGrfAppDatabaseRecs out;
    Ref<TLayerGRF> layer = CurrentGrfLayer();
    if (Ref<IGrfAppInterfaceEx> app = layer ? layer->AppEx() : nullptr)
      for (int i = 0, n = app->DatabaseCount(); i < n; ++i) out.push_back(app->GetDatabaseRec(i));
    return out;
  };
  s.UserName = [](std::uint32_t User) {
    Ref<IMapObjServices> o = ObjServices();
    Ref<ISysAdminMgr> admin = o ? o->SysAdmin() : nullptr;
    return admin ? admin->GetUserName(User) : std::string();
  };
  s.SelectionsChanged = [](bool) {
    if (Ref<TLayerGRF> layer = CurrentGrfLayer()) layer->LayerDisplayUpdate();
    TTbActiveDrawMask::UpdateData();
  };
  return s;
}

// The graphic attributes frame's services over the layer's application and cache.

// The graphic selection's sources: the active file's area objects, the selection's areas, the
// drawn area, and the numbered areas and the street network the start-up's hook gives.
TGraphicSelectSite GrfGraphicSelectSite() {
  TGraphicSelectSite s;
  s.Select = GrfSelectSite();
  s.ActiveFile = [] { return ActiveGrfFile(); };
  s.PickActiveObject = [](TGrfIdt& Idt) {
    Ref<IGrfFile> f = ActiveGrfFile();
    Ref<IjivDataSource> source = f ? f->FetchDataSource() : nullptr;
    if (!source) return false;
    SetGrfBrowserHooks();
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(source->GetRecordSize()));
    if (!TGrfBrw::Select(source, GrfFileWizards, "GRF", "Grafický soubor", rec.data())) return false;
    Idt = reinterpret_cast<const TGrfFileRecBuf*>(rec.data())->Idt();
    source->RecordNull(rec.data());
    return true;
  };
  s.ObjectName = [](const TGrfIdt& Idt) {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    return l ? l->ObjectName(l->ActiveTableName(), Idt) : std::string();
  };
  s.WorkKinds = []() -> TDroKinds {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    return l ? l->WorkKinds() : 0;
  };
  if (GrfGraphicSelectAreasHook()) GrfGraphicSelectAreasHook()(s);
  return s;
}

}  // namespace

std::function<void(TGraphicSelectSite&)>& GrfGraphicSelectAreasHook() {
  static std::function<void(TGraphicSelectSite&)> hook;
  return hook;
}

namespace {

// The area the graphic selection showed last: the area mode starts from it.
Ref<IGrfObject>& LastSelectionArea() {
  static Ref<IGrfObject> area;
  return area;
}

// What the bulk change of graphic attributes asks of the layer, its application and the locks.
TGrfAttrEditSite GrfAttrEditSite() {
  TGrfAttrEditSite s;
  Ref<TLayerGRF> l = CurrentGrfLayer();
  if (!l) return s;
  if (l->IsActiveFile()) s.Active = TJivFullName::Make(l->ActiveDatabaseName(), l->ActiveTableName(), l->ActivePassword());
  s.Current = [] {
    Ref<TLayerGRF> layer = CurrentGrfLayer();
    return layer ? layer->SelectFile() : nullptr;
  };
  s.ForbiddenLevels = [](const TJivFullName& File) {
    std::vector<std::uint16_t> out;
    Ref<TLayerGRF> layer = CurrentGrfLayer();
    Ref<IGrfAppInterfaceEx> app = layer ? layer->AppEx() : nullptr;
    Ref<INVLevels> levels = layer ? layer->ActiveLevelObj() : nullptr;
    if (!app || !levels) return out;
    for (std::uint16_t level : levels->AllLevels()) {
      std::string why;
      if (!app->FileAccessAction(File.TableName, level, dbaGrfEdit, why)) out.push_back(level);
    }
    return out;
  };
  s.GraphicLock = [](std::uint16_t Level) {
    Ref<TLayerGRF> layer = CurrentGrfLayer();
    Ref<IGrfAppInterfaceEx> app = layer ? layer->AppEx() : nullptr;
    if (!app) return false;
    const std::int32_t theme = layer->GrfCfg() ? layer->GrfCfg()->ActiveStyleTheme() : 0;
    return !app->GetLevel(Level).AllowEditAttributes && app->GetStyleThemeExists(theme);
  };
  s.Accept = [](const Ref<IGrfObject>& Obj, std::string& Why) {
    Ref<TLayerGRF> layer = CurrentGrfLayer();
    Ref<IGrfAppInterfaceEx> app = layer ? layer->AppEx() : nullptr;
    return !app || app->AcceptChanges(dbaGrfEdit, Obj, Why);
  };
  s.Unlocked = [](const TJivFullName& File, const TGrfIdt& Idt, std::string& Why) {
    Ref<ILockMgr> locks = GrfLockMgr();
    if (!locks) return true;
    Ref<TLayerGRF> layer = CurrentGrfLayer();
    const bool ignoreOwn = layer && layer->GrfCfg() && layer->GrfCfg()->IgnoreOwnLock();
    if (locks->Unlocked(File.DatabaseName, File.TableName, Idt, ignoreOwn)) return true;
    Why = locks->LastMsg();
    return false;
  };
  s.RedrawSelect = [] {
    if (IMapWindows* windows = ViewMapWindows())
      for (int i = 0; i < 4; ++i)
        if (IMapWindow* w = windows->Window(i)) {
          w->RedrawMap();
          w->RedrawSelect();
        }
  };
  return s;
}

// What the bulk updates of records ask of the layer, its application, the locks and the server.
TDbUpdateSite GrfDbUpdateSite() {
  TDbUpdateSite s;
  Ref<TLayerGRF> l = CurrentGrfLayer();
  if (!l) return s;
  s.Fields.App = l->AppEx();
  s.Fields.Levels = [] {
    Ref<TLayerGRF> layer = CurrentGrfLayer();
    return layer ? layer->ActiveLevelObj() : nullptr;
  };
  s.Fields.UserName = [](std::uint32_t User) {
    Ref<IMapObjServices> o = ObjServices();
    Ref<ISysAdminMgr> admin = o ? o->SysAdmin() : nullptr;
    return admin ? admin->GetUserName(User) : std::string();
  };
  s.Fields.ActiveUser = [] {
    Ref<IMapObjServices> o = ObjServices();
    Ref<ISysAdminMgr> admin = o ? o->SysAdmin() : nullptr;
    return admin ? admin->ActiveUser() : std::uint32_t(0);
  };
  s.Fields.ServerTime = [] {
    TAsc* asc = MapAsc();
    return asc ? asc->ServerTime() : Now();
  };
  // The pickers of users, companies and the other layers' numbers are the program's.
  TakeDbUpdateProgramChoices(s.Fields);
  s.Locks = GrfLockMgr();
  if (Ref<TLayerGrfCfg> cfg = l->GrfCfg()) {
    s.IgnoreOwnLock = cfg->IgnoreOwnLock();
    s.MaxDrawEditedCount = cfg->MaxDrawEditedCount();
  }
  s.Work = TJivFullName::Make(l->WorkDatabaseName(), l->WorkTableName(), l->WorkPassword());
  s.ActiveFile = [] { return ActiveGrfFile(); };
  s.Selection = [] {
    Ref<TLayerGRF> layer = CurrentGrfLayer();
    return layer ? layer->SelectFile() : nullptr;
  };
  s.WorkObjects = [](const std::string& Caption, const TGrfReadProc& Proc) {
    Ref<TLayerGRF> layer = CurrentGrfLayer();
    return layer ? layer->Work().WorkObjects(pmProgress, Caption, Proc, false) : lrError;
  };
  s.WorkDatabase = [] {
    Ref<TLayerGRF> layer = CurrentGrfLayer();
    return layer ? layer->Work().WorkDatabase() : nullptr;
  };
  s.ObjectName = [](const Ref<IGrfObject>& Obj) {
    Ref<TLayerGRF> layer = CurrentGrfLayer();
    return layer ? layer->ObjectName(Obj) : std::string();
  };
  // The object's old picture erased (the objects' drawing mode 2) and the new one drawn in every
  // map window; the windows show it at once.
  s.DrawObject = [](const Ref<IGrfObject>& Obj, int DrawMode) {
    const Ref<IViewObject> view = QueryInterface<IViewObject>(Obj);
    IMapWindows* windows = ViewMapWindows();
    if (!view || !windows) return;
    for (int i = 0; i < 4; ++i)
      if (IMapWindow* w = windows->Window(i))
        w->DrawObject(view, DrawMode == dmErase ? vdmErase : vdmNormal, DrawMode != dmErase);
  };
  s.RedrawSelect = [] {
    if (IMapWindows* windows = ViewMapWindows())
      for (int i = 0; i < 4; ++i)
        if (IMapWindow* w = windows->Window(i)) {
          w->RedrawMap();
          w->RedrawSelect();
        }
  };
  return s;
}

void SetSituationHooks() {
  // The situation drawing of one object frames its page in the cut-out mode of this log-in's
  // dispatcher, over the mode that runs.
  SituationHooks().CutOutMode = [](const Ref<IGrfObject>& Obj, const TSituationView& Default,
                                   const TSituationView& View, TSituationDone Done) {
    Ref<IMapOMD> omd = ViewOMD();
    if (!omd || !omd->ModeActivate(omCutOut, dbaSituation)) return false;
    Ref<IOMCutOut> mode = QueryInterface<IOMCutOut>(omd->GetRunningMode(omCutOut));
    if (!mode) return false;
    mode->SetPageSize(SituationPageWidth, SituationPageHeight);
    mode->SetDefault(Default.Origin, Default.Scale, Default.Rotation);
    mode->SetData(View.Origin, View.Scale, View.Rotation);
    mode->SetSelectObject(Obj);
    mode->SetCallBack(std::move(Done));
    mode->InitMemory();
    return true;
  };
}

void SetDbHistoryHook() {
  // A record's history: the level's primary database of the work file and the change archive
  // beside it; the layer of the moment answers.
  GrfInfoHooks().DbHistoryDialog = [](const TGrfIdt& Idt) {
    TDbHistorySite site;
    site.PrimaryDb = [](std::uint16_t Level) -> Ref<IDbFile> {
      Ref<TLayerGRF> l = CurrentGrfLayer();
      Ref<IGrfAppInterfaceEx> app = l ? l->AppEx() : nullptr;
      return app ? app->PrimaryWorkDatabase(Level, false, true) : nullptr;
    };
    site.WorkFile = []() -> Ref<IGrfFile> {
      Ref<TLayerGRF> l = CurrentGrfLayer();
      Ref<IGrfFile> f;
      if (!l || !l->WorkFile(true, f)) return nullptr;
      return f;
    };
    site.ObjectName = [](const Ref<IGrfObject>& Obj) {
      Ref<TLayerGRF> l = CurrentGrfLayer();
      return l ? l->ObjectName(Obj) : std::string();
    };
    site.ModuleEnabled = [](int Module) {
      Ref<TLayerGRF> l = CurrentGrfLayer();
      return l && l->ModuleEnabled(Module);
    };
    // The main synchronisation server's lines, asked through the application-server client.
    site.ServerHistory = [](const std::vector<TGrfIdt>& Idts, const std::string& Table,
                            std::vector<TArchiveDbHistoryRec>& Lines, std::string& Error) {
      Ref<IAsc> asc = TablesASC();
      if (!asc) {
        Error = "Archiv hlavního synchronizačního serveru není k dispozici.";
        return false;
      }
      return asc->SyncDbHistory(Idts, Table, Lines, Error);
    };
    TDbHistoryDlg::Execute(Idt, site);
  };
}

// The parcel layer of the program: none until it carries one.
std::function<Ref<ILayerPar>()>& GrfParcelLayerHook() {
  static std::function<Ref<ILayerPar>()> hook = [] { return Ref<ILayerPar>(); };
  return hook;
}

// What the selection by parcels sees beyond the other selection dialogs.
TPlotSelectSite GrfPlotSelectSite() {
  TPlotSelectSite s;
  s.Select = GrfSelectSite();
  s.Parcels = [] { return GrfParcelLayerHook()(); };
  s.ActiveFile = [] { return ActiveGrfFile(); };
  s.ModuleEnabled = [](int Module) {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    return l && l->ModuleEnabled(Module);
  };
  s.HasRight = [](const std::string& Right) {
    Ref<IViewCfgMgr> cfg = ViewCfgMgr();
    return cfg && cfg->HasRight(Right);
  };
  return s;
}

// The drawing-mask toolbar over the layer: its active file, the file's settings, the layer
// display and the map windows.
void SetDrawMaskToolBarHooks() {
  TDrawMaskToolBarHooks& h = DrawMaskToolBarHooks();
  h.Site = [] { return GrfSelectSite(); };
  h.FileCfg = []() -> Ref<IGrfFileCfg> {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    Ref<TLayerGrfCfg> cfg = l && l->IsActiveFile() ? l->GrfCfg() : nullptr;
    return cfg ? cfg->ActiveFileCfg() : nullptr;
  };
  h.LayerDisplay = [](bool) {
    if (Ref<TLayerGRF> l = CurrentGrfLayer()) l->LayerDisplayUpdate();
  };
  h.RedrawMap = [] {
    if (IMapWindows* windows = ViewMapWindows())
      for (int i = 0; i < 4; ++i)
        if (IMapWindow* w = windows->Window(i)) w->RedrawMap();
  };
}

// The application's primary database of a level of the active file, with its registration.
Ref<IDbFile> LevelDatabase(std::uint16_t Level, TGrfAppDatabaseRec& Rec, std::string& Caption, bool CanCreate) {
  Ref<TLayerGRF> l = CurrentGrfLayer();
  Ref<IGrfAppInterfaceEx> app = l ? l->AppEx() : nullptr;
  if (!app || !l->IsActiveFile()) return nullptr;
  const int i = app->GetPrimaryDatabaseIndex(Level);
  if (i < 0) return nullptr;
  Rec = app->GetDatabaseRec(i);
  Caption = app->GetLevelShortName(Level);
  // The list of an empty register opens too: the level's table is made when it is missing. A
  // find only reads, and makes nothing.
  Ref<IDbFile> db = app->PrimaryActiveDatabase(Level, CanCreate, CanCreate);
  if (db) db->BeforeCallingDbBrowser(Level);
  return db;
}

// Closes the level's table when its list or choice ends, so that no table is left open for its
// last holder to release.
struct TLevelDbCloser {
  Ref<IDbFile> Db;
  ~TLevelDbCloser() {
    if (Db) Db->Close();
  }
};

// The list of a level's records is the graphic-object browser over them: a row's check selects
// its object, its object actions (the record's mask on a double click) and the find in the map
// act on it. The map windows then draw the selection as the list left it.
void BrowseLevelDatabase(std::uint16_t Level) {
  TGrfAppDatabaseRec rec;
  std::string caption;
  Ref<IDbFile> db = LevelDatabase(Level, rec, caption, true);
  const TLevelDbCloser closer{db};
  Ref<IjivDataSource> source = db ? db->FetchDataSource() : nullptr;
  if (!source) return;
  SetGrfBrowserHooks();
  TGrfBrw::Execute(source, rec.WizardDef, "Db" + rec.SuffixName, caption, true, false);
  if (IMapWindows* windows = ViewMapWindows())
    for (int i = 0; i < 4; ++i)
      if (IMapWindow* w = windows->Window(i)) w->RedrawSelect();
}

// A record of the level's database chosen in its list, the map centred on its object.
void FindByLevelDatabase(std::uint16_t Level) {
  TGrfAppDatabaseRec rec;
  std::string caption;
  Ref<IDbFile> db = LevelDatabase(Level, rec, caption, false);
  if (!db) {
    // The level's table is not made yet (the list makes it): nothing is recorded to find.
    if (!caption.empty()) MessageInfo("Vrstva „" + caption + "“ zatím nemá žádné záznamy, není co vyhledat.");
    return;
  }
  const TLevelDbCloser closer{db};
  Ref<IjivDataSource> source = db->FetchDataSource();
  if (!source) return;
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(source->GetRecordSize()));
  SetGrfBrowserHooks();
  if (!TGrfBrw::Select(source, rec.WizardDef, "Db" + rec.SuffixName, caption, buf.data())) return;
  const TGrfIdt idt = DbRecIdt(buf.data());
  source->RecordNull(buf.data());
  Ref<IGrfFile> f = ActiveGrfFile();
  std::string error;
  Ref<IGrfObject> obj = f ? f->ObjectReadGrf(idt, error) : nullptr;
  if (!obj) {
    if (f) MessageError(error.empty() ? "Objekt " + idt.ToString() + " nelze přečíst" : error);
    return;
  }
  CentreOn(obj);
}

// The layer's commands over the program's managers. Commands whose dialogs belong to parts not
// in the program yet get no opener and stay hidden.
TMapActionModule* NewGrfActions(QObject* Owner, TMapGUI* Gui) {
  Ref<TLayerGRF> layer = CurrentGrfLayer();
  auto* m = new TLayerGrfActions(Owner, layer ? layer->NewAppEnv() : nullptr);
  TLayerGrfActionHooks& h = m->Hooks;
  h.Busy = [] { return TestGlobalFlag(gfProcessRunning); };
  h.ModuleEnabled = [](int Module) {
    Ref<IAsc> asc = TablesASC();
    return asc && asc->GetEnabledModule(Module);
  };
  h.AppName = [] {
    Ref<IAsc> asc = TablesASC();
    return asc ? asc->AppName() : std::string();
  };
  h.LayerDatabase = [] {
    Ref<IAsc> asc = TablesASC();
    return asc ? asc->GetDbProxy(altGrf) : std::string();
  };
  h.CfgDatabase = [] {
    Ref<IAsc> asc = TablesASC();
    return asc ? asc->CfgDbName() : std::string();
  };
  h.SyncTableExists = [](const std::string& Db, const std::string& Table, bool& Exists, std::string& Msg) {
    Ref<IAscSyncNumbers> sync = GrfSyncNumbers();
    if (!sync) {
      Exists = false;
      return true;
    }
    return sync->SyncTableExists(Db, Table, Exists, Msg);
  };
  h.Templates = [] {
    Ref<ITableMgrs> t = TableMgrs();
    return t ? t->Template() : nullptr;
  };
  h.SelectCount = h.SelectFileCount = [] {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    return l ? l->SelectionCount() : 0;
  };
  h.MainMenu = [Gui]() -> Ref<TMapMenuItem> {
    TTbMainMenu* menu = Gui ? Gui->MainMenuBar() : nullptr;
    return menu ? menu->Root() : nullptr;
  };
  h.RegisterAction = [Gui](QAction* Action) {
    if (Gui && Gui->Actions()) Gui->Actions()->RegisterAction(Action);
  };
  h.Warning = [](const std::string& Text) { MessageWarning(Text); };
  h.Error = [](const std::string& Text) { MessageError(Text); };
  h.WaitCursor = [](bool Wait) { SetScreenCursorValue(Wait ? crSQLWait : crDefault); };
  if (Ref<IjivManager> jiv = TablesJIV()) SetEngineSqlHooks(h, jiv);
  // The private style table of the users' own styles, and the synchronisation test.
  SetGrfProgramActionHooks(h);
  // The company register: the table "Company" in the database of the company module while the
  // module is enabled; a code book's command opens its browser.
  h.CompanyTable = [] {
    Ref<IAsc> asc = TablesASC();
    return asc && asc->GetEnabledModule(amCompany) ? std::string(CompanyTableName) : std::string();
  };
  h.EditCompany = [](int Company, bool Editable) {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    Ref<IGrfAppInterfaceEx> app = l ? QueryInterface<IGrfAppInterfaceEx>(l->App()) : nullptr;
    Ref<IAsc> asc = TablesASC();
    if (!app || !asc || Company < 0 || Company >= app->CompanyCount()) return;
    const TAppCompanyRec book = app->GetCompany(Company);
    TBrwCompanyFile::Execute({asc->GetAppModuleProxy(amCompany), CompanyTableName, ""}, book, Editable);
    if (book.UseInStyle) app->DoRegisterStyles();
  };
  // The selection dialogs over the active file and its internal databases; a kept selection is
  // offered as a drawing mask in the layer display at once.
  h.Openers["A_GrfSelectBasic"] = [] { TSelectBasicDlg::Execute(GrfSelectSite()); };
  h.Openers["A_GrfSelectInternalDb"] = [] { TSelectInternalDbDlg::Execute(GrfSelectSite()); };
  h.Openers["A_GrfSelectLoad"] = [] {
    const TSelectSite site = GrfSelectSite();
    if (TSelectLoadDlg::Load(site) && site.SelectionsChanged) site.SelectionsChanged(false);
  };
  h.Openers["A_GrfSelectSave"] = [] {
    const TSelectSite site = GrfSelectSite();
    std::string name;
    if (TSelectLoadDlg::Save(site, name) && site.SelectionsChanged) site.SelectionsChanged(true);
  };
  // The selection by graphic attributes and by size, the graphic selection with its area mode,
  // and the bulk change of graphic attributes of the selection or the active file.
  h.Openers["A_GrfSelectByGrfAttr"] = [] { TfrmSelectByGrfAttr::Execute(GrfSelectSite(), GrfAttrServices()); };
  h.Openers["A_GrfSelectBySize"] = [] { TSelectBySizeDlg::Execute(GrfSelectSite()); };
  h.Openers["A_EditGrfAttributes"] = [] {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    if (l && l->IsActiveFile())
      TfrmGrfAttributes::Execute(GrfAttrEditSite(), GrfAttrServices(), l->ActiveDatabaseName(), l->ActiveTableName(),
                                 l->ActivePassword());
  };
  // The export of the active file (all or the selected objects) into a design file.
  h.Openers["A_GrfExportToDGN"] = [] {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    if (!l || !l->IsActiveFile()) return;
    if (Ref<IGrfAppInterfaceEx> app = QueryInterface<IGrfAppInterfaceEx>(l->App())) {
      std::string why;
      if (!app->PrepareAction(dbaDgnExport, why)) {
        if (!why.empty()) MessageWarning(why);
        return;
      }
    }
    TfrmProcessing::Execute<TfrmExportToDGN>(l->ActiveDatabaseName(), l->ActiveTableName(), l->ActivePassword());
  };
  // The import of a design file's graphics into the active file, one step that undo removes; the
  // map shows what it brought as soon as the wizard closes.
  h.Openers["A_GrfImportFromDGN"] = [] {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    if (!l || !l->IsActiveFile()) return;
    if (!GrfImportMayStart(QueryInterface<IGrfAppInterfaceEx>(l->App()).get(), dbaDgnImport, l->ActiveDatabaseName(),
                           l->ActiveTableName()))
      return;
    TfrmProcessing::Execute<TfrmImportDgnToGrf>(l->ActiveDatabaseName(), l->ActiveTableName(), l->ActivePassword());
    RedrawMapWindows();
  };
  h.SelectGraphicDialog = [](const Ref<IGrfObject>& Area, bool& EditArea) {
    Ref<IGrfObject> area = Area;
    TSelectGraphicDlg::Execute(GrfGraphicSelectSite(), area, EditArea);
    LastSelectionArea() = area;
  };
  h.SelectAreaMode = [](const Ref<IGrfObject>& Area, std::function<void(bool, const Ref<IGrfObject>&)> Done) {
    Ref<IMapOMD> omd = ViewOMD();
    Ref<TLayerGRF> l = CurrentGrfLayer();
    if (!omd || !l || !l->IsActiveFile()) return false;
    if (!omd->ModesDeactivate(ModeBit(omGrfSelect) | ModeBit(omZoom) | ModeBit(omMoveView) | ModeBit(omIdent) |
                              ModeBit(omMeasureDistance)))
      return false;
    if (!omd->ModeActivate(omSelectArea, dbaNone)) return false;
    Ref<IOMEdit> edit = QueryInterface<IOMEdit>(omd->GetRunningMode(omSelectArea));
    if (!edit) return false;
    Ref<IGrfObject> area = Area ? Area : LastSelectionArea();
    if (!area) {
      auto a = MakeRef<tObjArea>();
      a->SetLayerType(ltGrf);
      a->SetTable(TJivFullName::Make(l->ActiveDatabaseName(), l->ActiveTableName(), l->ActivePassword()));
      area = a;
    }
    // The drawn area is no object of the file: the mode hands it back and stores nothing.
    edit->SetGrfObject(area);
    edit->SetAllowMoreElements(true);
    edit->SetAllowEditAttributes(false);
    edit->SetAllowAcceptObject(false);
    edit->PutCallBack([Done](TDBAction, bool Ok, const Ref<IGrfObject>& Obj) {
      if (Done) Done(Ok, Obj);
    });
    edit->StartMemory();
    return true;
  };
  // The SQL wizard over the session's databases (the layer's file passwords open its tables) and
  // the browser of a query's rows, whose ticked objects become the selection.
  h.SqlWizard = [](TTemplateCfg& Query) {
    TSqlWizardSite site;
    site.FilePassword = [](const std::string& BaseName) {
      Ref<TLayerGRF> l = CurrentGrfLayer();
      return l && l->GrfCfg() ? l->GrfCfg()->FilePassword(BaseName) : std::string();
    };
    return TfrmSqlWizard::Execute("", Query.Access, Query.Name, Query.Data, site);
  };
  h.ShowSqlBrowser = [](const TSqlBrowserRequest& Request) {
    if (Request.Graphic)
      TbrwSql::MultiSelect(Request.DataSource, Request.Columns, Request.BrowserName, Request.Caption, GrfSelectSite());
    else
      TbrwSql::Execute(Request.DataSource, Request.Columns, Request.BrowserName, Request.Caption);
  };
  // --- selection by documents, document links and parcels ---
  // The file's documents and their links select objects (module 3). The parcels do only where a
  // parcel layer is carried: without one the command stays hidden.
  h.Openers["A_GrfSelectByDocuments"] = [] { TSelectByDocumentsDlg::Execute(GrfSelectSite()); };
  h.Openers["A_GrfSelectByDocLinks"] = [] { TSelectByDocLinks::Execute(GrfSelectSite()); };
  if (GrfParcelLayerHook()())
    h.Openers["A_GrfSelectByPlot"] = [] { TSelectByPlotDlg::Execute(GrfPlotSelectSite()); };
  // --- end of selection by documents, document links and parcels ---
  // The selected objects of the active file, found together on the map.
  h.Openers["A_GrfFindSelected"] = [] {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    Ref<ISelectFile> sel = l ? l->SelectFile() : nullptr;
    if (!sel) return;
    auto group = MakeRef<tObjGroup>();
    group->SetLayerType(ltGrf);
    group->SetTable(TJivFullName::Make(l->ActiveDatabaseName(), l->ActiveTableName(), l->ActivePassword()));
    sel->ReadObjects(pmProgress, "Vyhledat vybrané", "", [&](const Ref<IGrfObject>& Obj) { group->ObjectAdd(Obj); });
    // The program may carry no localisation manager: the view is then centred alone.
    if (group->ObjectCount() > 0) CentreOn(Ref<IGrfObject>(group));
  };
  // The definitions table of the active file; its picker by look is the editing modes' picker and
  // its editor the definition editor (which also answers the object toolbar while it is open).
  InstallDefinitionEditor();
  // The editor's map constructs points with the geodetic constructions as the program's does.
  DefEditorTools().ToolBars[TtbGeodetic::StaticClassName] = [](QWidget* o) -> TMapGUIToolBar* {
    return new TtbGeodetic(o);
  };
  DefEditorTools().Modes[omGeodetic] = GeodeticModeClass();
  // The code-book window and the link tables window open from the layer's commands.
  InstallCodeBookWindows();
  TDefsDlg::PickerHook() = [](const TJivFullName& Table, std::uint8_t Kind, std::int32_t& Number) {
    std::string name;
    return TDefSelectDlg::Select(Table, Kind, name, Number);
  };
  // The graphic-attribute dialog of definitions edits with the graphic attributes frame over the
  // layer's application and cache.
  InstallGrfAttributesFrame([] { return GrfAttrServices(); });
  h.Openers["A_EditDefs"] = [] {
    if (Ref<TLayerGRF> l = CurrentGrfLayer())
      TDefsDlg::Execute(l->ActiveDatabaseName(), l->ActiveTableName(), l->ActivePassword());
  };
  // The definitions of the style file (the table "Styles" of the layer's database), when a
  // synchronisation allows writing it.
  h.Openers["A_EditStyleDefs"] = [] {
    Ref<IAsc> asc = TablesASC();
    const std::string db = asc ? asc->GetDbProxy(altGrf) : std::string();
    std::string msg;
    if (Ref<IAscSyncNumbers> sync = GrfSyncNumbers(); sync && !sync->SyncTableAccess(db, "Styles", false, msg)) {
      MessageWarning(msg);
      return;
    }
    TDefsDlg::Execute(db, "Styles", "");
  };
  // The style editor on the layer's standard style file for the active style theme, and the
  // managers of the style and label themes; the theme toolbars then show what changed.
  h.Openers["A_EditObjStyles"] = [] {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    Ref<IAsc> asc = TablesASC();
    if (l && asc) TfrmObjStyles::Execute(l->GrfCfg()->ActiveStyleTheme(), asc->GetDbProxy(altGrf), "Styles", "");
  };
  h.Openers["A_EditObjStyleThemes"] = [] {
    if (!TObjStyleThemesDlg::Execute()) return;
    if (Ref<TLayerGRF> l = CurrentGrfLayer()) l->GrfCfg()->UpdateActiveStyleTheme();
    TTbActiveStyleTheme::UpdateData();
  };
  h.Openers["A_EditObjLabelThemes"] = [] {
    if (!TObjLabelThemesDlg::Execute()) return;
    if (Ref<TLayerGRF> l = CurrentGrfLayer()) l->GrfCfg()->UpdateActiveLabelTheme();
    TTbActiveLabelTheme::UpdateData();
  };
  // The list of the active file's objects, and the choice of one that the map is centred on.
  h.Openers["A_GrfBrwObject"] = [] { BrowseGrfObjects(); };
  h.Openers["A_GrfFindObject"] = [] { FindGrfObject(); };
  // The permanent locks of the active file's objects.
  h.Openers["A_GrfBrwLock"] = [] {
    SetGrfBrowserHooks();
    TLockBrw::Execute();
  };
  // --- code books and code changes ---
  // Stored code changes applied to the active file's primary databases; the file's own password
  // opens them, the run checks the right again.
  h.Openers["A_CodeChanges"] = [] {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    Ref<IGrfAppInterfaceEx> app = l ? l->AppEx() : nullptr;
    if (!l || !app || !l->GrfCfg()) return;
    TCodeChangesRun run;
    run.Database = l->ActiveDatabaseName();
    run.TableName = l->ActiveTableName();
    run.Password = l->GrfCfg()->FilePassword(run.TableName);
    run.Right = CodeChangesActiveRight;
    if (Ref<IAsc> asc = TablesASC()) {
      run.Owner = asc->AppOwner();
      run.AppName = asc->AppName();
    }
    for (int i = 0, n = app->DatabaseCount(); i < n; ++i) run.Registrations.push_back(app->GetDatabaseRec(i));
    const std::string db = run.Database;
    FileCodeChanges(
        run, [l](const std::string& T) { return l->GrfCfg()->FileExists(T); },
        [db](std::string& Name) { return TCodeChangesDlg::Execute(db, Name); });
  };
  // --- end of code books and code changes ---
  // Administration of the active file: the fast delete dialog (the module has checked its right and
  // the file's access; the dialog asks the application about the tool on the table itself).
  GrfAdminHooks().Layer = [] { return Ref<ILayerGrfApp>(CurrentGrfLayer()); };
  h.Openers["A_FastDelete"] = [] {
    if (Ref<TLayerGRF> l = CurrentGrfLayer())
      TFastDeleteDlg::Execute(TJivFullName::Make(l->ActiveDatabaseName(), l->ActiveTableName(), l->ActivePassword()));
  };
  // The file access dialog of the active file: it checks its right itself; its settings files are
  // chosen with the file dialogs, and other clients learn of a change through the server.
  FileAccessPostHook() = [](std::uint8_t Type, const std::string& Data) {
    if (TAsc* asc = MapAsc()) asc->PostMessage(0, Type, Data);
  };
  FileAccessFileNameHook() = [](bool Save, const std::string& Proposed) {
    const QString filter = QString::fromUtf8(FileAccessFileFilter);
    const QString name = Save ? QFileDialog::getSaveFileName(MainForm(), QString(), QString::fromStdString(Proposed), filter)
                              : QFileDialog::getOpenFileName(MainForm(), QString(), QString(), filter);
    std::string r = name.toStdString();
    if (Save && !r.empty() && !QString::fromStdString(r).endsWith(".raf", Qt::CaseInsensitive)) r += ".raf";
    return r;
  };
  // The users and groups come from the server's users-info table; a refused or failed read is
  // the dialog's error box and an empty tree.
  FileAccessUsersHook() = [](std::vector<TUsersInfoRec>& Records) {
    TAsc* asc = MapAsc();
    if (!asc) return false;
    try {
      Records = TAscUsersInfoFile(*asc).Records();
      return true;
    } catch (const Exception&) {
      return false;
    }
  };
  h.Openers["A_EditObjFileAccess"] = [] {
    if (Ref<TLayerGRF> l = CurrentGrfLayer())
      TObjFileAccessDlg::Execute(l->ActiveDatabaseName(), l->ActiveTableName(), l->ActivePassword());
  };
  // --- attached application files ---
  // The administration of whole files and the table of attached files reach the layer, the
  // server's table information and the editors of one file through the admin hooks.
  {
    TGrfAdminHooks& a = GrfAdminHooks();
    a.CreateFile = [](const std::string& Table, const std::string& Password, const std::vector<std::string>& Sections) {
      Ref<TLayerGRF> l = CurrentGrfLayer();
      return l ? l->CreateGrfFile(Table, Password, Sections) : nullptr;
    };
    a.ValidName = [](const std::string& Table, std::string& Reason) {
      Ref<TLayerGRF> l = CurrentGrfLayer();
      return l && l->ValidGrfTableName(Table, Reason);
    };
    a.AttachedDatabases = [](const std::string& Table) {
      Ref<TLayerGRF> l = CurrentGrfLayer();
      return l ? l->AttachedDatabases(Table) : std::vector<std::string>{};
    };
    a.TableTime = [](const std::string& Db, const std::string& Table) {
      TAsc* asc = MapAsc();
      return asc ? asc->GetTableTime(Db, Table) : TDateTime(0);
    };
    a.TableSize = [](const std::string& Db, const std::string& Table) {
      TAsc* asc = MapAsc();
      return asc ? asc->GetTableSize(Db, Table) : std::int64_t(0);
    };
    a.RefreshControls = [] {
      if (Ref<TLayerGRF> l = CurrentGrfLayer()) l->RefreshControls();
    };
    // Code changes of one attached file: its own password opens its databases, the run checks
    // the right of the files' table again.
    a.FileCodeChanges = [](const std::string& Table) {
      Ref<TLayerGRF> l = CurrentGrfLayer();
      Ref<IGrfAppInterfaceEx> app = l ? l->AppEx() : nullptr;
      if (!app || !l->GrfCfg()) return;
      TCodeChangesRun run;
      run.Database = l->LayerDatabaseName();
      run.TableName = Table;
      run.Password = l->GrfCfg()->FilePassword(Table);
      run.Right = CodeChangesFilesRight;
      if (Ref<IAsc> asc = TablesASC()) {
        run.Owner = asc->AppOwner();
        run.AppName = asc->AppName();
      }
      for (int i = 0, n = app->DatabaseCount(); i < n; ++i) run.Registrations.push_back(app->GetDatabaseRec(i));
      const std::string db = run.Database;
      FileCodeChanges(
          run, [l](const std::string& T) { return l->GrfCfg()->FileExists(T); },
          [db](std::string& Name) { return TCodeChangesDlg::Execute(db, Name); });
    };
    // The editors of one file of the table; each checks its own right and the file's access.
    a.Editors["FileAccessMnu"] = [](const TJivFullName& T) {
      return TObjFileAccessDlg::Execute(T.DatabaseName, T.TableName, T.Password);
    };
    a.Editors["LevelsMnu"] = [](const TJivFullName& T) {
      return TObjLevelsDlg::Execute(T.DatabaseName, T.TableName, T.Password);
    };
    a.Editors["DefEditMnu"] = [](const TJivFullName& T) {
      TDefsDlg::Execute(T.DatabaseName, T.TableName, T.Password);
      return true;
    };
    SetGrfLinkTableEditors(a);
    a.Editors["FastDeleteMnu"] = [](const TJivFullName& T) {
      TFastDeleteDlg::Execute(T);
      return true;
    };
    // The file's own settings in the universal settings dialog over a store of their own.
    a.Editors["A_Cfg"] = [](const TJivFullName& T) {
      Ref<TLayerGRF> l = CurrentGrfLayer();
      Ref<TLayerGrfCfg> cfg = l ? l->GrfCfg() : nullptr;
      Ref<IGrfFileCfg> f = cfg ? cfg->GetFileCfg(cfg->GetFileIndex(T.TableName)) : nullptr;
      if (!f) return false;
      Ref<IMapCfgStore> store = NewMapCfgStorage();
      f->SaveConfiguration(*store, "GrfFile");
      auto reg = MakeRef<TCfgReg>(store);
      f->RegisterConfiguration(reg, "GrfFile", "Soubor " + T.TableName);
      if (!TUniCfgDlg::Execute("Nastavení souboru", reg->RegFrames(), store)) return false;
      f->LoadConfiguration(*store, "GrfFile");
      return true;
    };
  }
  // --- the table of attached files as the layer opens it ---
  // The table is run around the layer: the active file, the layer display tool window and the
  // active-level toolbar follow what it changed.
  GrfAdminHooks().ReleaseTransactionFiles = [] {
    if (Ref<TLayerGRF> l = CurrentGrfLayer()) l->ReleaseTransactionFiles();
  };
  GrfAdminHooks().LayerDisplayChanged = [] {
    if (Ref<TLayerGRF> l = CurrentGrfLayer()) l->LayerDisplayUpdate();
    TTbActiveLevel::UpdateData();
  };
  // The shapefile export of the active file; the application prepares the export first and may
  // refuse it, saying why.
  h.Openers["A_GrfExportToShp"] = [] {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    if (!l || !l->IsActiveFile()) return;
    if (Ref<IGrfAppInterfaceEx> app = QueryInterface<IGrfAppInterfaceEx>(l->App())) {
      std::string why;
      if (!app->PrepareAction(dbaShpExport, why)) {
        if (!why.empty()) MessageWarning(why);
        return;
      }
    }
    TfrmProcessing::Execute<TfrmExportToShp>(l->ActiveDatabaseName(), l->ActiveTableName(), l->ActivePassword());
  };
  // The export of the active file's objects into another application file, with their records,
  // documents, styles and definitions. The users' information file goes with them only for a user
  // the server counts as an administrator (who may open the system administration).
  h.Openers["A_GrfExportToGrf"] = [] {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    if (!l || !l->IsActiveFile()) return;
    if (Ref<IGrfAppInterfaceEx> app = QueryInterface<IGrfAppInterfaceEx>(l->App())) {
      std::string why;
      if (!app->PrepareAction(dbaGrfExport, why)) {
        if (!why.empty()) MessageWarning(why);
        return;
      }
    }
    TUsersInfoExport users;
    users.Allowed = [] {
      TAsc* asc = MapAsc();
      TAscRightsSets sets;
      std::string error;
      return asc && asc->UserRightsSets(sets, error) && sets.Administrator;
    };
    users.Write = [](const std::string& FileName) {
      TAsc* asc = MapAsc();
      if (!asc) return false;
      try {
        TAscUsersInfoFile file(*asc);
        return ExportInfoFile(file, FileName);
      } catch (const Exception&) {
        return false;
      }
    };
    TfrmProcessing::Execute<TfrmExportToGrf>(l->ActiveDatabaseName(), l->ActiveTableName(), l->ActivePassword(), users,
                                             TJivFullName::Make(l->LayerDatabaseName(), "Styles", ""));
  };
  // The complete import of another file of the application into the active file. The users'
  // information file beside the source is read only for a user the server counts as an
  // administrator (who may open the system administration), after the controller's question.
  h.Openers["A_GrfImportFromApp"] = [] {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    if (!l || !l->IsActiveFile()) return;
    if (!GrfImportMayStart(QueryInterface<IGrfAppInterfaceEx>(l->App()).get(), dbaAppImport, l->ActiveDatabaseName(),
                           l->ActiveTableName()))
      return;
    TUsersInfoImport users;
    users.Allowed = [] {
      TAsc* asc = MapAsc();
      TAscRightsSets sets;
      std::string error;
      return asc && asc->UserRightsSets(sets, error) && sets.Administrator;
    };
    users.Read = [](const std::string& FileName) {
      TAsc* asc = MapAsc();
      if (!asc) return false;
      try {
        TAscUsersInfoFile file(*asc);
        return ImportInfoFile(file, FileName);
      } catch (const Exception&) {
        return false;
      }
    };
    TfrmProcessing::Execute<TfrmImportApp>(l->ActiveDatabaseName(), l->ActiveTableName(), l->ActivePassword(), users);
    RedrawMapWindows();
  };
  // The graphic import of another application file into the active file, one step that undo
  // removes; the map shows what it brought as soon as the wizard closes.
  h.Openers["A_GrfImportFromGrf"] = [] {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    if (!l || !l->IsActiveFile()) return;
    if (!GrfImportMayStart(QueryInterface<IGrfAppInterfaceEx>(l->App()).get(), dbaGrfImport, l->ActiveDatabaseName(),
                           l->ActiveTableName()))
      return;
    TfrmProcessing::Execute<TfrmImportGrfToGrf>(l->ActiveDatabaseName(), l->ActiveTableName(), l->ActivePassword());
    RedrawMapWindows();
  };
  // --- the imports into the active file from shapefiles and point files ---
  // The shapefile import, after the application prepared the action and may have refused it.
  h.Openers["A_GrfImportFromShp"] = [] {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    if (!l || !l->IsActiveFile()) return;
    if (!GrfImportMayStart(QueryInterface<IGrfAppInterfaceEx>(l->App()).get(), dbaShpImport, l->ActiveDatabaseName(),
                           l->ActiveTableName()))
      return;
    TfrmProcessing::Execute<TfrmImportShpToGrf>(l->ActiveDatabaseName(), l->ActiveTableName(), l->ActivePassword(),
                                                GrfAttrServices());
    RedrawMapWindows();
  };
  // The point-field text import asks the layer of the moment for its files and the application
  // for its levels and numbers; the layer's command asks before importing into a level with a
  // primary database and refuses such levels (the greenery's command only asks).
  PointFieldProgramSite() = [] {
    TPointFieldSite s;
    s.ActiveFile = [](std::string& Db, std::string& Table, std::string& Pw) -> Ref<IGrfFile> {
      Ref<TLayerGRF> l = CurrentGrfLayer();
      if (!l || !l->IsActiveFile()) return nullptr;
      Db = l->ActiveDatabaseName();
      Table = l->ActiveTableName();
      Pw = l->ActivePassword();
      return l->ActiveFile(true);
    };
    s.WorkLevels = [] {
      tGrfLevelRecs r;
      Ref<TLayerGRF> l = CurrentGrfLayer();
      Ref<IGrfFile> f;
      if (!l || !l->WorkFile(true, f) || !f) return r;
      std::string log;
      if (Ref<INVLevels> levels = QueryInterface<INVLevels>(f->ObjectRead(TGrfIdt::Make(128, 0, 0, 0), log)))
        for (int i = 0; i < levels->LevelCount(); ++i) r.push_back(levels->GetLevelRec(i));
      return r;
    };
    s.LevelKinds = [](std::uint16_t Level) -> TDroKinds {
      Ref<TLayerGRF> l = CurrentGrfLayer();
      Ref<IGrfAppInterfaceEx> app = l ? QueryInterface<IGrfAppInterfaceEx>(l->App()) : nullptr;
      return app ? app->GetLevel(Level).Kinds : TDroKinds(0);
    };
    s.PrimaryDatabase = [](std::uint16_t Level) {
      Ref<TLayerGRF> l = CurrentGrfLayer();
      Ref<IGrfAppInterfaceEx> app = l ? QueryInterface<IGrfAppInterfaceEx>(l->App()) : nullptr;
      return app && app->GetPrimaryDatabaseExists(Level);
    };
    s.SpecifByNumber = [] {
      Ref<TLayerGRF> l = CurrentGrfLayer();
      return l && l->GrfSpecifMode() == gsmNumber;
    };
    s.MakeNewIdt = [](const Ref<IGrfObject>& Obj, std::string& Log) {
      Ref<TLayerGRF> l = CurrentGrfLayer();
      Ref<IGrfAppInterfaceEx> app = l ? QueryInterface<IGrfAppInterfaceEx>(l->App()) : nullptr;
      return app && app->MakeNewIdt(dbaGrfImport, Obj, Log);
    };
    s.EditTemplate = [](const Ref<IGrfObject>& Obj, const std::string& Db, const std::string& Table) {
      return TGrfAttributeDlg::Execute(GrfAttrServices(), Db, Table, false, Obj);
    };
    return s;
  };
  // The map shows what the point-field import brought as soon as its dialog closes.
  h.Openers["A_GrfImportPointArray"] = [] {
    TImportGrfFromTxtDlg::Execute(true, true);
    RedrawMapWindows();
  };
  // --- end of the imports into the active file ---
  h.Openers["A_GrfInfoTable"] = [] { TGrfInfoDlg::Browse(); };
  // --- end of the table of attached files as the layer opens it ---
  h.Openers["A_ShowFileInfo"] = [] {
    if (Ref<TLayerGRF> l = CurrentGrfLayer()) TGrfFileAdmin().FileInfo(l->ActiveTableName());
  };
  // The level table of the active file; confirmed, the file's settings, the active level, the
  // work files, the display tool window and the active-level toolbar follow the new levels.
  h.Openers["A_EditObjLevels"] = [] {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    if (!l || !TObjLevelsDlg::Execute(l->ActiveDatabaseName(), l->ActiveTableName(), l->ActivePassword())) return;
    if (Ref<TLayerGrfCfg> cfg = l->GrfCfg()) {
      if (Ref<IGrfFileCfg> active = cfg->ActiveFileCfg()) active->Update();
      cfg->UpdateActiveLevel();
    }
    l->WorkUpdate();
    LayerDisplayUpdateData();
    TTbActiveLevel::UpdateData();
  };
  // --- end of attached application files ---
  // --- reports of the selected objects ---
  // The reports submenu of the object tools and of the identification page: the layer of the
  // moment fills it with the report templates of its first work object's level (left as it is
  // without the reports module or a report host).
  ObjectToolHooks().ReportPopup = [](QMenu* Menu) {
    if (Ref<TLayerGRF> l = CurrentGrfLayer()) GrfReportPopup(*l, Menu);
  };
  // --- end of reports of the selected objects ---
  // The code-book table of the database tools: the code-book window opens over it.
  h.CodeBookTable = [](std::string& Database, std::string& Table) {
    Ref<IMapInterface> reg = MapInterface();
    Ref<IDbToolsMgr> tools = reg ? reg->DbTools() : nullptr;
    Ref<ICodeBookTableMgr> books = tools ? QueryInterface<ICodeBookTableMgr>(tools->CodeBookMgr()) : nullptr;
    if (!books) return false;
    Database = books->FetchDatabaseName();
    Table = books->FetchTableName();
    return true;
  };
  h.BrowseDatabase = [](std::uint16_t Level) { BrowseLevelDatabase(Level); };
  h.FindByDatabase = [](std::uint16_t Level) { FindByLevelDatabase(Level); };
  // The bulk updates of records: the layer's own over its work set, which asks the application
  // first and holds the objects locked while its dialog is open, and the active file's over the
  // selection or the whole file.
  if (layer) layer->DbUpdateDialog = [] { TDbUpdateDlg::Execute(GrfDbUpdateSite()); };
  if (layer)
    h.Openers["A_GrfUpdateDb"] = [] {
      if (CurrentGrfLayer()) TDbUpdateDlgO::Execute(GrfDbUpdateSite());
    };
  return m;
}

// The selection mode's command over the program's dispatcher, layer and managers.
TMapActionModule* NewGrfSelectActions(QObject* Owner, TMapGUI* Gui) {
  auto* m = new TGrfSelectActions(Owner);
  TGrfSelectHooks& h = m->Hooks;
  h.OMD = [] { return ViewOMD(); };
  h.ActiveFile = [] {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    return l && l->IsActiveFile();
  };
  h.DefinitionKind = [Gui] { return Gui ? Gui->EditedDefinition() : 0; };
  h.ProcessRunning = [] {
    Ref<IProcessControlMgr> p = ProcessControl();
    return p && p->Running();
  };
  h.ControlledProcess = [] { return TestGlobalFlag(gfProcessRunning); };
  h.MainMenu = [Gui]() -> Ref<TMapMenuItem> {
    TTbMainMenu* menu = Gui ? Gui->MainMenuBar() : nullptr;
    return menu ? menu->Root() : nullptr;
  };
  // The layer registers the selection mode with its editing modes.
  h.SelectModeAvailable = [] { return true; };
  h.Defer = [m](std::function<void()> Start) { QTimer::singleShot(0, m, std::move(Start)); };
  h.ModalShown = [] { return QApplication::activeModalWidget() != nullptr; };
  return m;
}

// What the identification reaches of the layer: its work stack, where the mode keeps the
// identified object as the work entry "ident". The hooks look the layer up at every call, so
// they never hold a layer of an ended log-in.
void SetIdentHooks() {
  TIdentHooks& h = IdentHooks();
  h.GrfExists = [] { return CurrentGrfLayer() != nullptr; };
  h.WorkTableName = [] {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    return l ? l->Work().WorkTableName() : std::string();
  };
  h.WorkPassword = [] {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    return l ? l->Work().WorkPassword() : std::string();
  };
  h.WorkActivate = [](const std::string& Work, const std::string& Table, const TGrfIdt& Idt,
                      const std::string& Password) {
    if (Ref<TLayerGRF> l = CurrentGrfLayer()) l->Work().WorkActivate(Work, Table, Password, Idt);
  };
  h.WorkDeactivate = [](const std::string& Work) {
    if (Ref<TLayerGRF> l = CurrentGrfLayer()) l->Work().WorkDeactivate(Work);
  };
}

void ClearIdentHooks() {
  TIdentHooks& h = IdentHooks();
  h.GrfExists = nullptr;
  h.WorkTableName = nullptr;
  h.WorkPassword = nullptr;
  h.WorkActivate = nullptr;
  h.WorkDeactivate = nullptr;
}

}  // namespace

void TGrfMapLogin::Init_MapGUI() {
  TMapLogin::Init_MapGUI();
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
  if (!gui || !CurrentGrfLayer()) return;
  // The dispatcher exists from here on: the layer's editing and selection modes join it.
  CurrentGrfLayer()->RegisterEditingModes();
  // Before the GUI manager activates: its first update of the commands may start the
  // identification, which opens its work entry on the layer at once.
  SetIdentHooks();
  // The layer's record pickers open the graphic-object browser from any command.
  SetGrfBrowserHooks();
  TMapGUI* g = gui.get();
  gui->RegisterActionModule(TLayerGrfActions::StaticClassName, [g](QObject* Owner) {
    // The kernel's module is made before this one and builds its menu after it: the cache's
    // commands and the clipboard's count reach it in time.
    SetGrfKernelHooks(*g);
    return NewGrfActions(Owner, g);
  });
  // The toolbars that choose what is created and start the object actions.
  RegisterActiveLevelToolBars(*gui);
  RegisterObjectToolBar(*gui);
  RegisterAttrToolBars(*gui);
  RegisterLabelToolBar(*gui);
  RegisterTransformToolBars(*gui);
  RegisterGrfEditToolBar(*gui);
  RegisterEquidistantToolBar(*gui);
  RegisterFollowContourToolBar(*gui);
  RegisterPresetToolBar(*gui);
  // The creation along the street network exists only where the application has the network.
  if (Ref<ILayerMgr> layers = ObjLayerMgr(); layers && layers->GetLayer(ltStn)) RegisterCreateByStnToolBar(*gui);
  // The theme toolbars exist only with the application's style and label theme modules.
  ThemeToolBarHooks().Themes = [](bool Labels) -> Ref<IObjStyleThemes> {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    return l ? QueryInterface<IObjStyleThemes>(Labels ? l->LabelThemeObj() : l->StyleThemeObj()) : nullptr;
  };
  RegisterThemeToolBars(*gui, CurrentGrfLayer()->ModuleEnabled(23), CurrentGrfLayer()->ModuleEnabled(24));
  // The kept selections of the active file as its drawing mask.
  SetDrawMaskToolBarHooks();
  RegisterDrawMaskToolBar(*gui);
  // The layer activates with the layers, before the GUI manager exists: its selection mode's
  // module is registered here, with the layer's other commands.
  gui->RegisterActionModule(TGrfSelectActions::StaticClassName,
                            [g](QObject* Owner) { return NewGrfSelectActions(Owner, g); });
}

void TGrfMapLogin::Done_Managers() {
  // The modes ended at the log-out's start; the next log-in wires the hooks again.
  ClearIdentHooks();
  RemoveCompanyRegisterHooks();
  SetGrfAppCodeBooksSource(nullptr);
  GrfInfoHooks().DbHistoryDialog = nullptr;
  SituationHooks().CutOutMode = nullptr;
  if (Ref<IGrfObjectCache> cache = CacheSlot()) cache->Deactivate();
  TMapLogin::Done_Managers();
}

TFilterConditions GrfSpecialFilterConditions(IGrfAppInterfaceEx* App, const TWizardField& Wizard) {
  TFilterConditions r;
  if (!App) return r;
  for (const TSpecialFilter& f : App->RegisterSpecialFiltres(Wizard.Name)) {
    TFilterCondition c;
    c.Name = f.Symbol;
    c.Text = f.Text;
    c.FullText = f.WideText;
    c.Filter = f.Filter;
    r.push_back(std::move(c));
  }
  return r;
}

int GrfFilterSpecialChoice(IGrfAppInterfaceEx* App, const TWizardField& Wizard, TFilterCondition& Condition) {
  if (!App) return -1;
  std::string value = Condition.Value;
  if (!App->SelectSpecial(Wizard.Name, Wizard.Params, value, Condition.Name)) return 0;
  // The template's operator stays ("= "), the description of the value chosen follows it.
  const std::size_t blank = Condition.Text.find(' ');
  const std::string head = blank == std::string::npos ? std::string() : Condition.Text.substr(0, blank + 1);
  Condition.Text = head + App->SpecialDescription(Wizard.Name, Wizard.Params, value, Condition.Name);
  App->SpecialFilter(Wizard.Name, Wizard.Params, value, Condition.Name, Condition.Filter);
  Condition.Value = value;
  return 1;
}

void InstallGrfModule() {
  RegisterNVObjectClasses();
  InstallGrfObjectFactory();
  RegisterGrfLayer();
  InstallGrfDocumentLinks();
  // A filter's condition on an application's special field chooses its value in the
  // application's own picker (the firms, the maintenance areas).
  // Such a field's conditions are the application's special filters.
  SpecialFilterConditionsHook() = [](const TWizardField& Wizard) {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    Ref<IGrfAppInterfaceEx> app = l ? l->AppEx() : nullptr;
    return GrfSpecialFilterConditions(app.get(), Wizard);
  };
  SetFilterSelectTypeHook(wtSpecial, [](QWidget*, const TWizardField& Wizard, TjivFieldType, TFilterCondition& C) {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    Ref<IGrfAppInterfaceEx> app = l ? l->AppEx() : nullptr;
    return GrfFilterSpecialChoice(app.get(), Wizard, C);
  });
  MapInitClass = [] { return std::unique_ptr<TMapInit>(new TGrfMapInit); };
  MapLoginClass = [] { return std::unique_ptr<TMapLogin>(new TGrfMapLogin); };
}

TSelectSite GrfSelectionSite() { return GrfSelectSite(); }

}  // namespace korvi
