#include "shell/startup/MapInterface.h"

#include <charconv>
#include <cmath>

#include "shell/layers/MapLayerMgr.h"
#include "mapview/T_MapWindow.h"
#include "rtl/SysUtils.h"
#include "shell/managers/M_DbTools.h"
#include "dbaccess/tables/S_ArchiveFile.h"

#include "base/R_Log.h"
#include "config/M_Cfg.h"

namespace korvi {

const char* MapSlotName(TMapSlot Slot) {
  static const char* const names[MapSlotCount] = {
      "JIV", "Layers", "Paint", "Ident", "DbTools", "Archive", "GRFCache", "Cfg", "SysAdmin",
      "ProcessControl", "Localization", "ViewControl", "GUI", "OMD", "Print", "Snap", "Sound", "ASC"};
  return Slot < MapSlotCount ? names[Slot] : "";
}

TMapRectF DefaultWorkingRect() {
  // The country in S-JTSK (Y west-east, X north-south), rounded outwards to whole kilometres.
  return TMapRectF{TMapCoordF{431000, 935000}, TMapCoordF{905000, 1228000}, 0};
}

TMapRectF TAscRef::WorkingRect() {
  TMapRectF r;
  if (ParseWorkingRect(FAsc->GetAppvar("WorkingRect"), r)) return r;
  return DefaultWorkingRect();
}

void TMapInterface::FreeInterfaces() {
  // Users before what they use: the GUI and the modes hold layers and the cache, everything
  // holds the database manager, which goes last.
  static const TMapSlot order[] = {msGRFCache, msGUI, msOMD, msPrint, msSnap, msSound,
                                   msLocalization, msProcessControl, msSysAdmin, msCfg, msDbTools,
                                   msArchive, msIdent, msPaint, msLayers, msASC, msJIV};
  for (TMapSlot s : order)
    if (FSlots[s]) FSlots[s] = nullptr;
}

namespace {
// The link is made per call and holds the manager only while its caller does: the log-out's
// release of the configuration manager is not delayed by the registry.
class TShellViewCfgLink : public TViewCfgMgrLink, public virtual ICfgCoordFormat {
public:
  explicit TShellViewCfgLink(const Ref<IMapCfgMgr>& Mgr) : TViewCfgMgrLink(Mgr), FMgr(Mgr) {}
  TCoordFormat CoordFormat() override { return FMgr->CoordFormat(); }

private:
  Ref<IMapCfgMgr> FMgr;
};
}  // namespace

Ref<IViewCfgMgr> TMapInterface::ViewCfg() {
  if (auto own = As<IViewCfgMgr>(msCfg)) return own;
  auto mgr = As<IMapCfgMgr>(msCfg);
  return mgr ? Ref<IViewCfgMgr>(MakeRef<TShellViewCfgLink>(mgr)) : nullptr;
}

void TMapInterface::RefreshCfg() {
  for (TMapSlot s : {msGUI, msOMD})
    if (auto r = QueryInterface<IMapRefreshCfg>(FSlots[s])) r->RefreshCfg();
}

TAsc* TMapInterface::AscClient() const {
  auto a = As<TAscRef>(msASC);
  return a ? &a->Asc() : nullptr;
}

namespace {
// The registered client as the application tables see it. It holds the registry's client, so it
// stays valid for as long as a table keeps it.
class TTablesAsc : public virtual IAsc, public virtual TInterfacedObject {
public:
  explicit TTablesAsc(Ref<TAscRef> Client) : FClient(std::move(Client)) {}
  std::uint32_t AppOwner() override { return App() ? App()->AppOwner() : 0; }
  std::string AppName() override { return FClient->Asc().AppName(); }
  std::string CfgDbName() override { return App() ? App()->CfgDbName() : std::string(); }
  TDateTime ServerTime() override { return FClient->Asc().Connected() ? FClient->Asc().ServerTime() : Now(); }
  std::string GetDbProxy(TAscLayerType) override { return App() ? App()->GrfProxy() : std::string(); }
  std::string DefaultAppTableName() override { return App() ? App()->DefaultAppTableName() : std::string(); }
  std::string AppVariable(const std::string& Name) override { return FClient->Asc().GetAppvar(Name); }
  std::string GetAppModuleProxy(int Module) override {
    if (!App()) return {};
    std::string db = Module > 0 && Module < AppModuleCount ? App()->GetAppModuleProxy(static_cast<TAppModule>(Module))
                                                           : std::string();
    return db.empty() ? App()->GrfProxy() : db;
  }
  bool GetEnabledModule(int Module) override { return FClient->ModuleEnabled(Module); }
  TMapRectF WorkingRect() override { return FClient->WorkingRect(); }
  bool SyncDbHistory(const std::vector<TGrfIdt>& Idts, const std::string& TableName,
                     std::vector<TArchiveDbHistoryRec>& Lines, std::string& Error) override {
    std::vector<TAscDbHistoryLine> got;
    std::uint8_t type = 0;
    std::string msg;
    if (!FClient->Asc().SyncDbHistory(Idts, TableName, got, type, msg)) {
      Error = msg.empty() ? std::string("Historie záznamů: server neodpověděl.") : msg;
      return false;
    }
    Lines.clear();
    Lines.reserve(got.size());
    for (TAscDbHistoryLine& g : got) {
      TArchiveDbHistoryRec r;
      r.GroupName = std::move(g.GroupName);
      r.User = g.User;
      r.UpdateTime = g.UpdateTime;
      r.GroupId = g.GroupId;
      r.OriginalServerId = g.OriginalServerId;
      r.OriginalId = g.OriginalId;
      r.Id = g.Id;
      // A state the archive does not know reads as none, as a local line of it would.
      r.State = g.State <= asEdit ? static_cast<TArchiveState>(g.State) : asNone;
      r.OldRec = std::move(g.OldRec);
      r.NewRec = std::move(g.NewRec);
      Lines.push_back(std::move(r));
    }
    return true;
  }
  void SetReceiveMessage(int MsgKind, std::function<void()> Handler) override {
    if (MsgKind < 0 || MsgKind > 255) return;
    TReceiveMessageEvent e;
    if (Handler) e = [Handler](std::uint32_t, const std::string&) { Handler(); };
    FClient->Asc().SetReceiveMessage(static_cast<std::uint8_t>(MsgKind), std::move(e));
  }
  void PostMessage(int MsgKind) override {
    if (MsgKind < 0 || MsgKind > 255) return;
    FClient->Asc().PostMessage(0, static_cast<std::uint8_t>(MsgKind), "");
  }

private:
  TApplicationData* App() { return FClient->Asc().App(); }
  Ref<TAscRef> FClient;
};
}  // namespace

Ref<IAsc> TMapInterface::ASC() {
  auto a = As<TAscRef>(msASC);
  return a ? MakeRef<TTablesAsc>(a) : nullptr;
}

bool TMapInterface::ActiveMapRect(TMapRectF& Rect) {
  auto gui = As<IViewGUI>(msGUI);
  IMapWindows* windows = gui ? gui->MapWindows() : nullptr;
  IMapWindow* w = windows ? windows->Active() : nullptr;
  if (!w || !w->GetProjection()->Assigned()) return false;
  Rect = w->GetProjection()->BoundingRect();
  return true;
}

namespace {
std::function<Ref<IGrfAppCodeBooks>()>& GrfAppCodeBooksSource() {
  static std::function<Ref<IGrfAppCodeBooks>()> source;
  return source;
}
}  // namespace

void SetGrfAppCodeBooksSource(std::function<Ref<IGrfAppCodeBooks>()> Source) { GrfAppCodeBooksSource() = std::move(Source); }

Ref<IGrfAppCodeBooks> TMapInterface::GrfApp() {
  const auto& source = GrfAppCodeBooksSource();
  return source ? source() : nullptr;
}

TDbToolsMgr* TMapInterface::DbToolsManager() { return As<TDbToolsMgr>(msDbTools).get(); }

Ref<TMapInterface> MapRegistry() { return MapInterfaceAs<TMapInterface>(); }

TAsc* MapAsc() {
  auto r = MapRegistry();
  return r ? r->AscClient() : nullptr;
}

bool CheckMapRegistry(const std::string& Caller, int Flags) {
  auto r = MapRegistry();
  if (!r) {
    WriteLog(mtErr, Caller + ": není naalokováno globální rozhraní Map!");
    return false;
  }
  if ((Flags & cmiJiv) && !r->Get(msJIV)) {
    WriteLog(mtErr, Caller + ": není naalokováno rozhraní Map.Jiv!");
    return false;
  }
  if ((Flags & cmiAsc) && !r->Get(msASC)) {
    WriteLog(mtErr, Caller + ": není naalokováno rozhraní Map.Asc!");
    return false;
  }
  // Bits 4 and 8 are the object model's own check, with the same texts.
  return CheckObjInterfaces(Caller, Flags & (cmiPaint | cmiGrfCache));
}

bool LayerExists(TLayerType Layer) {
  auto r = MapRegistry();
  if (!r || Layer == ltNone) return false;
  auto l = r->ViewLayers();
  return l && l->GetLayer(Layer);
}

Ref<ILayerMgr> TMapInterface::Layers() {
  if (auto layers = As<TLayerMgr>(msLayers)) return ObjectLayerMgr(layers);
  return As<ILayerMgr>(msLayers);
}

}  // namespace korvi
