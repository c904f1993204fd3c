#include "layers/grf/layer/R_GrfModule.h"

#include "appserver/client/M_Asc.h"
#include "config/I_CfgServices.h"
#include "config/T_MapCfgStorage.h"
#include "layers/grf/S_GRFCache.h"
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
