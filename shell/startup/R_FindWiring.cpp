#include "shell/startup/R_FindWiring.h"

#include "shell/startup/A_Localization.h"

#include "appserver/client/M_Asc.h"
#include "config/Ed_InputEdit.h"
#include "config/M_Cfg.h"
#include "mapview/T_MapWindow.h"
#include "modes/O_Ident.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/Tb_Find.h"
#include "shell/layers/MapLayerMgr.h"
#include "shell/managers/M_Localization.h"
#include "shell/startup/MapInterface.h"
#include "ui/R_Msg.h"
#include "ui/T_xForm.h"

namespace korvi {

namespace {

// The localisation over the running program: its map windows, its paint manager's screen, the
// application record's layer kinds and working area, the user's run-time store and the input
// dialogs of a coordinate.
// The application record enables the layer kind.
bool ShellLayerEnabled(int Kind) {
  TAsc* asc = MapAsc();
  TApplicationData* app = asc ? asc->App() : nullptr;
  return app && Kind >= 0 && Kind < 32 && (TextToLayerSet(app->EnabledLayersText()) & (TLayerSet{1} << Kind)) != 0;
}

Ref<IViewLayer> ShellLayer(int Kind) {
  Ref<IMapViewMgrs> mgrs = ViewMgrs();
  Ref<IViewLayerMgr> layers = mgrs ? mgrs->ViewLayers() : nullptr;
  return layers ? layers->GetLayer(static_cast<TLayerType>(Kind)) : nullptr;
}

class TShellLocalizationHost : public virtual ILocalizationHost, public virtual TInterfacedObject {
public:
  IMapWindow* ActiveOrNewMapWindow() override {
    IMapWindows* windows = ViewMapWindows();
    if (!windows) return nullptr;
    if (IMapWindow* w = windows->Active()) return w;
    return windows->NewWindow(true);
  }
  double MonitorResolution() override { return ViewMonitorResolution(); }
  bool LayerEnabled(int Kind) override { return ShellLayerEnabled(Kind); }
  TMapRectF WorkingRect() override {
    Ref<IMapViewMgrs> mgrs = ViewMgrs();
    Ref<IViewAsc> asc = mgrs ? mgrs->ViewAsc() : nullptr;
    return asc ? asc->WorkingRect() : TMapRectF{};
  }
  IMapCfgStore* Dyn() override {
    Ref<TMapInterface> reg = MapRegistry();
    Ref<IMapCfgMgr> cfg = reg ? reg->As<IMapCfgMgr>(msCfg) : nullptr;
    // The configuration manager keeps its store for the whole log-in.
    FDyn = cfg ? cfg->DynStore() : nullptr;
    return FDyn.get();
  }
  bool AskJtsk(double& Y, double& X) override {
    TInputEditDlg dlg(MainForm());
    double y = Y, x = X;
    dlg.AddFloat("Y", 100, y, 3, 0, 0, 0, "m", ipRequired);
    dlg.AddFloat("X", 100, x, 3, 0, 0, 0, "m", ipRequired);
    if (!dlg.Execute("Najdi souřadnici JTSK")) return false;
    Y = y;
    X = x;
    return true;
  }
  bool AskWgs84(std::string& Latitude, std::string& Longitude) override {
    const std::string hint = "Příklady podporovaného formátu souřadnic: 49,3456 nebo 49,3456° nebo 49° 23' 56,12''";
    TInputEditDlg dlg(MainForm());
    std::string lat = Latitude, lon = Longitude;
    dlg.AddString("severní výška", 150, lat, 0, 0, hint, ipRequired);
    dlg.AddString("východní délka", 150, lon, 0, 0, hint, ipRequired);
    if (!dlg.Execute("Najdi souřadnici WGS84 (±3 m)")) return false;
    Latitude = lat;
    Longitude = lon;
    return true;
  }
  void Warning(const std::string& Text) override { MessageWarning(Text); }
  // The found object over the map drawn anew (when the found list does not keep it, so the
  // selection's drawing would not show it), then flashing.
  void ShowFound(IMapWindow* Window, const Ref<IGrfObject>& Obj, bool Draw) override {
    Ref<IViewObject> view = LocatedView(Obj);
    if (!Window || !view) return;
    if (Draw) Window->DrawObject(view, vdmIdent, true);
    Window->StartFlashing(view, 3, 300);
  }

private:
  Ref<IMapCfgStore> FDyn;
};

Ref<TLocalizationMgr> Localization() {
  Ref<TMapInterface> reg = MapRegistry();
  return reg ? reg->As<TLocalizationMgr>(msLocalization) : nullptr;
}

// The find toolbar over the operating modes: a search waits while a construction runs beneath
// no identification, ends the modes the identification replaces, and lets the identification
// search the text.
void WireFindToolBar(TTbFind& Find) {
  Find.SearchBlocked = [] {
    Ref<IMapOMD> omd = ViewOMD();
    return omd && (omd->RunningModes() & IdentBlockingModes) != 0 && !omd->GetIsRunning(omIdent);
  };
  Find.DeactivateModes = [] {
    Ref<IMapOMD> omd = ViewOMD();
    return omd && omd->ModesDeactivate(IdentEndsModes);
  };
  Find.FindText = [](const std::string& Text) {
    Ref<IMapOMD> omd = ViewOMD();
    if (!omd) return false;
    if (omd->ActiveMode() != omIdent) omd->ModeActivate(omIdent, ModeNoAction);
    Ref<IOMIdent> ident = QueryInterface<IOMIdent>(omd->GetRunningMode(omIdent));
    if (!ident) return false;
    ident->FindText(Text);
    return ident->ObjCount() > 0;
  };
}

}  // namespace

void RegisterLocalizationActions(TMapGUI& Gui) {
  TMapGUI* gui = &Gui;
  Gui.RegisterActionModule(TLocalizationActions::StaticClassName, [gui](QObject* Owner) {
    TLocalizationHooks h;
    h.LayerEnabled = ShellLayerEnabled;
    h.LayerPresent = [](int Kind) { return ShellLayerEnabled(Kind) && ShellLayer(Kind) != nullptr; };
    h.Browse = [](int Kind, Ref<IGrfObject>& Obj) {
      Ref<ILayerBrowser> layer = QueryInterface<ILayerBrowser>(ShellLayer(Kind));
      return layer && layer->Browser(Obj);
    };
    h.Manager = [] { return Localization(); };
    h.RedrawSelect = [] {
      if (IMapWindows* windows = ViewMapWindows())
        for (int i = 0; i < 4; ++i)
          if (IMapWindow* w = windows->Window(i)) w->RedrawSelect();
    };
    h.Warning = [](const std::string& Text) { MessageWarning(Text); };
    return new TLocalizationActions(Owner, gui, std::move(h));
  });
}

void InstallFindHooks(TMapGUI& Gui) {
  if (Ref<TMapInterface> reg = MapRegistry(); reg && !reg->Get(msLocalization))
    reg->Set(msLocalization, MakeRef<TLocalizationMgr>(MakeRef<TShellLocalizationHost>()));
  if (auto* find = dynamic_cast<TTbFind*>(Gui.FindToolBar(TTbFind::StaticClassName))) WireFindToolBar(*find);
  // The hooks look the manager up at every call: they never hold one of an ended program.
  TIdentHooks& ident = IdentHooks();
  ident.FindText = [](int WinID, const std::string& Text) -> Ref<IMapObjects> {
    Ref<TLocalizationMgr> loc = Localization();
    return loc ? loc->FindText(WinID, Text) : nullptr;
  };
  ident.Localize = [](const Ref<IGrfObject>& Obj) {
    if (Ref<TLocalizationMgr> loc = Localization()) loc->Localize(Obj);
  };
}

}  // namespace korvi
