// The greenery commands and the summary dialog wired to the running program: the vector layer,
// its selection and modes, the main menu and the application interface of the log-in.
#include "greenery/Korvi_Actions.h"

#include "appserver/client/asmAppData.h"
#include "base/R_Log.h"
#include "greenery/Korvi_CrossTest.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_SummaryDlg.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "mapview/I_MapViewMgrs.h"
#include "modes/edit/I_OMEdit.h"
#include "shell/gui/MapGUI.h"
#include "shell/layers/MapLayerMgr.h"
#include "shell/startup/MapInterface.h"
#include "shell/startup/R_ShellPaths.h"

namespace korvi {

namespace {

Ref<TLayerGRF> WiredLayer() {
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TLayerMgr> layers = reg ? reg->As<TLayerMgr>(msLayers) : nullptr;
  return layers ? Ref<TLayerGRF>(dynamic_cast<TLayerGRF*>(layers->GetLayer(ltGrf).get())) : nullptr;
}

Ref<IKorviGrfAppInterface> KorviApp() {
  Ref<TLayerGRF> l = WiredLayer();
  return l ? QueryInterface<IKorviGrfAppInterface>(l->AppEx()) : nullptr;
}

constexpr TOperatingModeTypes ViewModes =
    ModeBit(omGrfSelect) | ModeBit(omZoom) | ModeBit(omMoveView) | ModeBit(omRotateView) | ModeBit(omScaleView) |
    ModeBit(omSkewView) | ModeBit(omMeasureDistance) | ModeBit(omIdent) | ModeBit(omEquidistantLine) |
    ModeBit(omFollowContour) | ModeBit(omGeodetic) | ModeBit(omGrfTran) | ModeBit(omGrfAlign) | ModeBit(omVideo) |
    ModeBit(omStreetView) | ModeBit(omPanorama) | ModeBit(OmSetLocation);

void WireSummaryEnv() {
  TSummaryEnv& e = TSummaryDlg::Env();
  e.App = []() -> Ref<IGrfAppInterfaceEx> {
    Ref<TLayerGRF> l = WiredLayer();
    return l ? l->AppEx() : nullptr;
  };
  e.ActiveFile = []() -> Ref<IGrfFile> {
    Ref<TLayerGRF> l = WiredLayer();
    return l ? l->ActiveFile(true) : nullptr;
  };
  e.Selection = []() -> Ref<ISelectFile> {
    Ref<TLayerGRF> l = WiredLayer();
    return l ? l->SelectFile() : nullptr;
  };
  e.SelectedCount = [] {
    Ref<TLayerGRF> l = WiredLayer();
    Ref<ISelectFile> s = l ? l->SelectFile() : nullptr;
    return s ? s->Count() : 0;
  };
  e.PreselectedAllowed = [] {
    Ref<TLayerGRF> l = WiredLayer();
    return l && l->WorkCount() == 1 && l->WorkFirstIdt().Kind == 3;
  };
  e.PreselectedArea = []() -> Ref<IGrfObject> {
    Ref<TLayerGRF> l = WiredLayer();
    Ref<IGrfFile> f = l ? l->ActiveFile(true) : nullptr;
    Ref<IGrfObject> o = f ? f->ObjectReadGrf(l->WorkFirstIdt()) : nullptr;
    return o && o->Kind() == 3 ? o : nullptr;
  };
  e.VypocetVymer = [](const Ref<IGrfObject>& Obj, TCarryRec& Carry) {
    if (Ref<IKorviGrfAppInterface> app = KorviApp()) app->VypocetVymer(Obj, Carry);
  };
}

// The sharing libraries' folders of the connection file ("share-dll-path"), a relative one counted
// from the program's folder.
TKorviShareDlls ProgramShareDlls() {
  TKorviShareDlls r;
  const std::string exe = ExeFileName();
  r.BaseDir = ExeDir(exe);
  TConnectionCfg cfg;
  try {
    ReadConnectionFile(ConnectionFileName(exe), cfg);
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("Knihovny sdílení: ") + e.what());
  }
  r.Folders = cfg.ShareDllPath;
  return r;
}

}  // namespace

void KorviWireActions(TKorviActions& M, TMapGUI* Gui) {
  WireSummaryEnv();
  TKorviCrossTestDlg::Install();
  M.App = [] { return KorviApp(); };
  // The server's applications and the shared-files layer, for the contracts call.
  M.ServerApplications = [] {
    TAsc* asc = MapAsc();
    return asc && asc->Connected() ? asc->AppList() : std::string();
  };
  M.AppRegistrationName = [](const std::string& App) {
    TAsc* asc = MapAsc();
    return asc && asc->Connected() ? asc->AppNameOf(App) : std::string();
  };
  M.LayerEnabled = [](int Kind) {
    TAsc* asc = MapAsc();
    TApplicationData* app = asc ? asc->App() : nullptr;
    return app && Kind > ltNone && Kind <= ltSap &&
           (TextToLayerSet(app->EnabledLayersText()) & LayerBit(static_cast<TLayerType>(Kind))) != 0;
  };
  M.ShareDlls = ProgramShareDlls();
  M.WorkTableName = [] {
    Ref<TLayerGRF> l = WiredLayer();
    return l ? l->WorkTableName() : std::string();
  };
  M.HasWorkFile = [] {
    Ref<TLayerGRF> l = WiredLayer();
    return l && l->IsWorkFile();
  };
  M.HasActiveFile = [] {
    Ref<TLayerGRF> l = WiredLayer();
    return l && l->IsActiveFile();
  };
  M.RunningModes = []() -> std::uint64_t {
    Ref<IMapOMD> omd = ViewOMD();
    return omd ? omd->RunningModes() : 0;
  };
  M.SummaryDlg = [](Ref<IGrfObject>& Area, bool& EditArea) { TSummaryDlg::Execute(Area, EditArea); };
  M.EndViewModes = [] {
    Ref<IMapOMD> omd = ViewOMD();
    if (!omd) return false;
    while (omd->ActiveMode() != omNone && (ModeBit(omd->ActiveMode()) & ViewModes) != 0)
      if (!omd->ModeDeactivate(omd->ActiveMode())) return false;
    return true;
  };
  TKorviActions* m = &M;
  M.DrawArea = [m](const Ref<IGrfObject>& Area) {
    Ref<IMapOMD> omd = ViewOMD();
    if (!omd || !omd->ModeActivate(omEditArea, dbaGrfEdit)) return false;
    Ref<IOMEdit> mode = QueryInterface<IOMEdit>(omd->GetRunningMode(omEditArea));
    if (!mode) return false;
    if (Area) mode->SetGrfObject(Area);
    mode->SetAllowEmpty(true);
    QPointer<TKorviActions> guard(m);
    mode->PutCallBack([guard](TDBAction, bool Ok, const Ref<IGrfObject>& Obj) {
      if (guard) guard->AreaDrawn(Ok, Obj);
    });
    return true;
  };
  M.PlaceInMenu = [Gui](TKorviActions& A) {
    TTbMainMenu* menu = Gui ? Gui->MainMenuBar() : nullptr;
    if (!menu) return;
    A.PlaceMenus([menu](const std::string& Tag) { return menu->GetItem(Tag); });
  };
}

}  // namespace korvi
