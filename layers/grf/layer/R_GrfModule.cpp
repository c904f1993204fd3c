#include "layers/grf/layer/R_GrfModule.h"

#include "appserver/client/M_Asc.h"
#include "config/I_CfgServices.h"
#include "config/T_MapCfgStorage.h"
#include "base/R_GlobalFlags.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_Template.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/actions/A_LayerGrf.h"
#include "objects/T_ObjGroup.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMenu.h"
#include "shell/managers/M_Localization.h"
#include "shell/startup/MapInterface.h"
#include "ui/R_Cursor.h"
#include "ui/R_Msg.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "shell/layers/MapLayerMgr.h"
#include "objects/R_ObjFactory.h"
#include "objects/nonvisual/R_NVClasses.h"

namespace korvi {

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
}

void TGrfMapLogin::Init_AppHooks() {
  TMapLogin::Init_AppHooks();
  Ref<TMapInterface> reg = MapRegistry();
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
  // The selected objects of the active file, found together on the map.
  h.Openers["A_GrfFindSelected"] = [] {
    Ref<TLayerGRF> l = CurrentGrfLayer();
    Ref<ISelectFile> sel = l ? l->SelectFile() : nullptr;
    Ref<TMapInterface> reg = MapRegistry();
    Ref<TLocalizationMgr> loc = reg ? reg->As<TLocalizationMgr>(msLocalization) : nullptr;
    if (!sel || !loc) return;
    auto group = MakeRef<tObjGroup>();
    group->SetLayerType(ltGrf);
    group->SetTable(TJivFullName::Make(l->ActiveDatabaseName(), l->ActiveTableName(), l->ActivePassword()));
    sel->ReadObjects(pmProgress, "Vyhledat vybrané", "", [&](const Ref<IGrfObject>& Obj) { group->ObjectAdd(Obj); });
    if (group->ObjectCount() > 0) loc->Localize(Ref<IGrfObject>(group));
  };
  // The bulk update of the work objects' records goes through the layer, which asks the
  // application first; it is offered where the program carries its dialog.
  if (layer && layer->DbUpdateDialog)
    h.Openers["A_GrfUpdateDb"] = [] {
      if (Ref<TLayerGRF> l = CurrentGrfLayer()) l->DbUpdate();
    };
  return m;
}

}  // namespace

void TGrfMapLogin::Init_MapGUI() {
  TMapLogin::Init_MapGUI();
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
  if (!gui || !CurrentGrfLayer()) return;
  TMapGUI* g = gui.get();
  gui->RegisterActionModule(TLayerGrfActions::StaticClassName, [g](QObject* Owner) { return NewGrfActions(Owner, g); });
}

void TGrfMapLogin::Done_Managers() {
  if (Ref<IGrfObjectCache> cache = CacheSlot()) cache->Deactivate();
  TMapLogin::Done_Managers();
}

void InstallGrfModule() {
  RegisterNVObjectClasses();
  InstallGrfObjectFactory();
  RegisterGrfLayer();
  MapInitClass = [] { return std::unique_ptr<TMapInit>(new TGrfMapInit); };
  MapLoginClass = [] { return std::unique_ptr<TMapLogin>(new TGrfMapLogin); };
}

}  // namespace korvi
