#pragma once
// Doubles for the snap manager's tests: a dispatcher with a real stack of modes created from
// their registered classes, layers that say whether a window identifies them, a GUI manager that
// keeps the status message, and a map window that records its XOR strokes.

#include <gtest/gtest.h>

#include <QCursor>
#include <QImage>

#include <map>
#include <memory>
#include <vector>

#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapProjection.h"
#include "mapview/T_MapWindow.h"
#include "modes/M_Snap.h"
#include "modes/O_Intersection.h"
#include "ui/R_Msg.h"

namespace korvi::snaptest {

class TStackOmd : public virtual IMapOMD, public virtual TInterfacedObject {
public:
  std::vector<Ref<IOperatingMode>> Chain;
  std::map<TOperatingModeType, TOperatingModeClass> Classes;
  TLines Outlines;
  int SensitivityValue = 2;
  std::vector<std::string> Calls;

  void PointingDeviceEnter(IMapWindow*) override {}
  void PointingDeviceLeave(IMapWindow*) override {}
  void PointingDeviceDown(IMapWindow* W, const TMapCoordF& P, TMouseButton, TShiftState) override {
    if (auto m = RunningActiveMode()) m->PointingDeviceDown(W, P, false);
  }
  void PointingDeviceDblClick(IMapWindow*, const TMapCoordF&, TMouseButton, TShiftState) override {}
  void PointingDeviceMove(IMapWindow* W, const TMapCoordF& P, TShiftState) override {
    if (auto m = RunningActiveMode()) m->PointingDeviceMove(W, P, false);
  }
  void PointingDeviceUp(IMapWindow*, const TMapCoordF&, TMouseButton, TShiftState) override {}
  void PointingDeviceClick(IMapWindow*, const TMapCoordF&, TMouseButton, TShiftState) override {}
  std::string Hint() override { return {}; }
  int Sensitivity() override { return SensitivityValue; }
  bool Trim() override { return true; }
  TOperatingModeType ActiveMode() override { return Chain.empty() ? omNone : Chain.back()->GetModeType(); }
  TOperatingModeTypes RunningModes() override {
    TOperatingModeTypes r = 0;
    for (auto& m : Chain) r |= ModeBit(m->GetModeType());
    return r;
  }
  TWindowHintCfg WindowHint() override { return {}; }
  void RegisterMode(TOperatingModeType Mode, const TOperatingModeClass& Class) override { Classes[Mode] = Class; }
  bool ModeActivate(TOperatingModeType Mode, TDBAction Action) override {
    Calls.push_back("activate " + std::to_string(Mode));
    auto it = Classes.find(Mode);
    if (it == Classes.end()) return false;
    Chain.push_back(it->second.Create(Mode, Action));
    return true;
  }
  bool ModeDeactivate(TOperatingModeType Mode) override {
    Calls.push_back("deactivate " + std::to_string(Mode));
    if (Chain.empty() || Chain.back()->GetModeType() != Mode) return false;
    Chain.pop_back();
    return true;
  }
  bool ModesDeactivate(TOperatingModeTypes) override { return true; }
  void WindowPaint(IMapWindow*, const Ref<IMapCanvas>&) override {}
  bool GetGestureUse(TMapGesture) override { return true; }
  void SkewWheel(bool) override {}
  bool CanViewActive() override { return false; }
  Ref<IOperatingMode> GetRunningMode(TOperatingModeType Mode) override {
    for (auto it = Chain.rbegin(); it != Chain.rend(); ++it)
      if ((*it)->GetModeType() == Mode) return *it;
    return nullptr;
  }
  Ref<IOperatingMode> RunningActiveMode() override { return Chain.empty() ? nullptr : Chain.back(); }
  Ref<IOperatingMode> GetRunningPreviousMode(IOperatingMode* Mode) override {
    for (size_t i = Chain.size(); i-- > 1;)
      if (Chain[i].get() == Mode) return Chain[i - 1];
    return nullptr;
  }
  TLines SnapOutline() override { return Outlines; }
  int MakeSnaps = 0;
  void MakeMouseSnap() override { ++MakeSnaps; }
};

// The working mode beneath the constructions: takes clicked snaps and records them.
class TWorkingMode : public TOperatingMode {
public:
  using TOperatingMode::TOperatingMode;
  struct TSnap {
    TMapCoordF P;
    TSnapType Type;
    TSnapInfo Info;
  };
  std::vector<TSnap> Snaps;
  TMapCoordF Active;
  TSnapTypes CanSnap() override { return SnapBit(stClick); }
  TMapCoordF ActiveCoord() override { return Active; }
  void SnapTo(IMapWindow*, const TMapCoordF& P, TSnapType Type, const TSnapInfo& Info) override {
    Snaps.push_back({P, Type, Info});
  }
};

class TLayer : public virtual IViewLayer, public virtual TInterfacedObject {
public:
  bool Ident = true;
  int Asked = 0;
  bool IsIdent(int, const TSnapInfo&) override {
    ++Asked;
    return Ident;
  }
  std::string ObjectName(const TSnapInfo&) override { return {}; }
  std::string ObjectName(const Ref<IViewObject>&) override { return {}; }
  Ref<IViewObject> GetObject(const TGrfIdt&) override { return nullptr; }
  int RenderQuality() override { return 0; }
};

class TLayers : public virtual IViewLayerMgr, public virtual TInterfacedObject {
public:
  std::map<TLayerType, Ref<TLayer>> Layers;
  Ref<IViewLayer> GetLayer(TLayerType Layer) override {
    auto it = Layers.find(Layer);
    return it == Layers.end() ? nullptr : it->second;
  }
  std::vector<TLayerType> GetDrawOrder(int) override { return {ltGrf, ltCad}; }
  std::uint32_t ValidActiveLayers() override { return 0; }
  Ref<IViewDisplaySettings> DisplaySettings() override { return nullptr; }
  bool GrfIsActiveFile() override { return false; }
  int GrfSelectionCount() override { return 0; }
  void GrfDrawSelect(int, const Ref<IMapCanvas>&) override {}
  Ref<IViewObject> GrfReadObject(const std::string&, std::string&) override { return nullptr; }
};

class TXorRecorder : public virtual IXORCanvas, public virtual TInterfacedObject {
public:
  std::vector<TAbscissa>* Strokes;
  explicit TXorRecorder(std::vector<TAbscissa>* S) : Strokes(S) {}
  void SetPenColor(std::uint32_t) override {}
  void SetPenWidth(int) override {}
  void DrawLine(const TMapCoordF& P1, const TMapCoordF& P2) override { Strokes->push_back({P1, P2}); }
  void DrawLine(const TMapCoordF*, int, bool) override {}
  void DrawLine(const TDynCoordFArray&, bool) override {}
  void DrawPoint(const TMapCoordF&, TPointType, TPointSize) override {}
  void DrawRectangle(const TMapCoordF&, const TMapCoordF&) override {}
  void DrawCircle(const TMapCoordF&, double) override {}
};

// A map window of the number given over a 0.1 m pixel, 800 × 600 pixels around Centre.
class TWindow : public virtual IMapWindow, public virtual TInterfacedObject {
public:
  TWindow(int WinID, TMapCoordF Centre) : FWinID(WinID), Projection(MakeRef<TMapProjection>(800, 600)) {
    // 96 dpi: one pixel is 0.2646 mm of paper, so 1 : 378 gives very nearly 0.1 m.
    Projection->SetProjection(96, Centre, 0.1 / 0.0254 * 96, 0);
  }
  int FetchWinID() override { return FWinID; }
  std::string GetCaption() override { return {}; }
  Ref<IXORCanvas> GetXorCanvas() override { return MakeRef<TXorRecorder>(&Strokes); }
  bool GetEnabled() override { return true; }
  void SetEnabled(bool) override {}
  Ref<IMapProjection> GetProjection() override { return Projection; }
  TWindowHint FetchWindowHint() override { return {}; }
  void LoadConfiguration(const Ref<IMapCfgStorage>&, bool, const TMapRectF*) override {}
  void SaveConfiguration(const Ref<IMapCfgStorage>&) override {}
  void RefreshCfg() override {}
  void SetFocus() override {}
  void SetCursor(const QCursor&, bool) override { ++Cursors; }
  void Refresh() override {}
  void StretchRefresh(double, double, const TMapCoordF&) override {}
  void RedrawMap() override { ++MapRedraws; }
  void RedrawSelect() override {}
  void RedrawModes() override { ++ModeRedraws; }
  void Close() override {}
  void FocusWindow() override {}
  void DrawObject(const Ref<IViewObject>&, TViewDrawMode, bool) override {}
  void StartFlashing(const Ref<IViewObject>&, int, int) override {}
  void StopFlashing() override {}
  void CopyCacheToBmp(QImage&) override {}
  QImage CreateCachedBitmap() override { return {}; }
  QPoint ClientToScreen(const QPoint& P) override { return P; }
  void Memory(const std::string&, int, TWindowZoom) override {}
  int PrevCount() override { return 0; }
  int NextCount() override { return 0; }
  std::string ViewCaption(int) override { return {}; }
  Ref<IGdiPicture> ViewPicture(int) override { return nullptr; }
  int ViewIconIndex(int) override { return 0; }
  int LastZoomIndex() override { return 0; }
  void ViewTo(int) override {}
  TSnapInfo QuickInfo(const TMapCoordF& Coord, const std::vector<TLayerType>& Layers) override {
    QuickAsked = Coord;
    QuickLayers = Layers;
    return Quick;
  }
  QWidget* Widget() override { return nullptr; }

  int FWinID;
  Ref<TMapProjection> Projection;
  std::vector<TAbscissa> Strokes;
  int Cursors = 0, ModeRedraws = 0, MapRedraws = 0;
  TSnapInfo Quick;
  TMapCoordF QuickAsked;
  std::vector<TLayerType> QuickLayers;
};

class TWindows : public IMapWindows {
public:
  IMapWindow* W[4] = {};
  int Active_ = 0;
  int Count() override { return 4; }
  IMapWindow* Window(int WinID) override { return WinID >= 0 && WinID < 4 ? W[WinID] : nullptr; }
  void SetWindow(int WinID, IMapWindow* Window) override { W[WinID] = Window; }
  IMapWindow* Active() override { return W[Active_]; }
  void SetActive(int WinID) override { Active_ = WinID; }
  IMapWindow* NewWindow(bool) override { return nullptr; }
  void RedrawModes() override {
    for (auto* w : W)
      if (w) w->RedrawModes();
  }
};

class TGui : public virtual IViewGUI, public virtual TInterfacedObject {
public:
  TWindows List;
  std::string Status;
  int Refreshes = 0;
  std::vector<TMapGUIToolBar*> ToolBars;
  IMapWindows* MapWindows() override { return &List; }
  QMainWindow* MainWindow() override { return nullptr; }
  TMapGUIToolBar* FindToolBar(const char*) override { return nullptr; }
  TMapToolWindow* FindToolWindow(const char*) override { return nullptr; }
  void RefreshControls() override { ++Refreshes; }
  void UpdateControls() override {}
  void CreateMenuVisibilityItems(QMenu*) override {}
  Ref<IXmlDocument> GetToolVisibility() override { return nullptr; }
  void SetToolVisibility(const Ref<IXmlDocument>&) override {}
  int EditedDefinition() override { return 0; }
  void StatusMessage(const std::string& Text) override { Status = Text; }
  bool ToolHintActive() override { return false; }
  QMenu* MainMenu(const std::string&) override { return nullptr; }
};

// The registry with the doubles and a snap manager whose settings are the stored defaults.
class TSnapFixture : public ::testing::Test {
protected:
  static constexpr TMapCoordF Centre{1000, 2000};

  void SetUp() override {
    SetSilentMode(true);
    Reg = MakeRef<TMapViewMgrsSlots>();
    Reg->FOMD = Omd = MakeRef<TStackOmd>();
    Reg->FLayers = Layers = MakeRef<TLayers>();
    Reg->FGUIView = Gui = MakeRef<TGui>();
    Layers->Layers[ltGrf] = Grf = MakeRef<TLayer>();
    Layers->Layers[ltCad] = MakeRef<TLayer>();
    Window = MakeRef<TWindow>(0, Centre);
    Gui->List.W[0] = Window.get();
    Saved = MapInterface();
    SetMapInterface(Reg);
    Snap = MakeRef<TSnapMgr>();
    Snap->LoadConfiguration(MakeRef<TMapCfgStorage>(), "Modes\\Snap");
    RegisterConstructionModes(*Omd);
    Omd->RegisterMode(omEditLine, ModeClass<TWorkingMode>("TWorkingMode"));
    Omd->ModeActivate(omEditLine, ModeNoAction);
    Snap->OutlineClear(0);
  }
  void TearDown() override {
    Omd->Chain.clear();
    SetMapInterface(Saved);
    SetSilentMode(false);
  }

  TWorkingMode* Working() { return dynamic_cast<TWorkingMode*>(Omd->Chain.front().get()); }

  static TGrfIdt Idt(int Number) { return TGrfIdt::Make(2, 1, 0, Number); }
  // An object of the vector layer with its polylines (metres).
  void AddObject(int Number, const std::vector<TDynCoordFArray>& Lines, bool Closed = false, int WinID = 0,
                 TLayerType Layer = ltGrf, const std::string& Table = "data.grf") {
    Snap->ObjectAdd(WinID, TSnapInfo{Layer, Table, Idt(Number), Lines.empty() || Lines[0].empty() ? TMapCoordF{} : Lines[0][0]});
    for (const auto& l : Lines) {
      TDynCoordIArray li;
      for (const auto& p : l) li.push_back(CoordFToCoordI(p));
      Snap->OutlineAdd(WinID, li, Closed);
    }
  }
  // Snaps at the point with the mode given once.
  bool SnapAt(TSnapMode Mode, TMapCoordF P, TSnapInfo& Info, TMapCoordF& Coord) {
    Snap->SetSnapOnce(Mode);
    return Snap->Snap(0, Window->GetProjection(), P, Info, Coord);
  }
  double T() { return TSnapMgr::Tolerance(Window->GetProjection()); }

  Ref<TMapViewMgrsSlots> Reg;
  Ref<TStackOmd> Omd;
  Ref<TLayers> Layers;
  Ref<TLayer> Grf;
  Ref<TGui> Gui;
  Ref<TWindow> Window;
  Ref<TSnapMgr> Snap;
  Ref<IMapInterface> Saved;
};

}  // namespace korvi::snaptest
