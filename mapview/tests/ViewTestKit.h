#pragma once
// Doubles of the framework's managers for the map window family: a registry that holds them,
// a paint manager that draws a fixed scene (areas, lines, texts, points) bracketed for the
// identification bitmap, an operating-mode dispatcher that records what it is handed, and the
// small managers with settable answers. TViewFixture installs them for one test and removes them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "base/R_GlobalFlags.h"
#include "base/R_Geom.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/MapGUIToolBar.h"
#include "mapview/MapGUIToolWindow.h"
#include "mapview/T_MapWindow.h"
#include "ui/I_MapCfg.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"

namespace korvi::viewkit {

// A drawn object of the scene: an area (a closed contour) of a layer.
struct TSceneArea {
  TLayerType Layer = ltGrf;
  std::string Table = "applic\\trees";
  TGrfIdt Idt;
  TDynCoordFArray Contour;
  TARGB Color = 0xFF00A000;
  std::string Name;
};

class TViewObjectDouble : public virtual IViewObject, public virtual TInterfacedObject {
public:
  explicit TViewObjectDouble(TSceneArea A) : F(std::move(A)) {}
  TGrfIdt Idt() override { return F.Idt; }
  TMapCoordF Origin() override { return MapRectCentre(Rect(0)); }
  TMapRectF Rect(float) override {
    TMapRectF r{F.Contour[0], F.Contour[0], 0};
    for (const auto& p : F.Contour) r = MapRectIncludePoint(r, p);
    return r;
  }
  TLines Contour(const Ref<IMapProjection>&) override { return {F.Contour}; }
  void Draw(const Ref<IMapCanvas>& Canvas, TViewDrawMode Mode) override {
    ++Draws;
    Canvas->GetBrush()->AssignSolid(Mode == vdmIdent ? 0xFF0000FF : F.Color);
    Canvas->FillPolygon(F.Contour);
  }
  TSceneArea F;
  int Draws = 0;
};

class TLayerDouble : public virtual IViewLayer, public virtual TInterfacedObject {
public:
  bool IsIdent(int, const TSnapInfo&) override { return Ident; }
  std::string ObjectName(const TSnapInfo& Info) override { return Names[Info.Idt.Number]; }
  std::string ObjectName(const Ref<IViewObject>& Obj) override { return Names[Obj->Idt().Number]; }
  Ref<IViewObject> GetObject(const TGrfIdt& Idt) override {
    auto it = Objects.find(Idt.Number);
    return it == Objects.end() ? nullptr : it->second;
  }
  int RenderQuality() override { return 0; }
  bool Ident = true;
  std::map<int, std::string> Names;
  std::map<int, Ref<IViewObject>> Objects;
};

class TDisplayDouble : public virtual IViewDisplaySettings, public virtual TInterfacedObject {
public:
  void SaveToXml(int WinID, const Ref<IXmlNode>& Root) override {
    auto item = Root->Write("ld-item", TVariant::Null());
    item->WriteStr("name", "Layer");
    item->WriteStr("tag", "GRF");
    item->WriteStr("caption", "Grafické soubory");
    item->WriteBoolean("draw", true);
    item->WriteBoolean("ident", WinID == 0);
  }
  void LoadFromXmlByName(const Ref<IXmlNode>& Root, int WinID) override {
    ++Loads;
    LastWin = WinID;
    LastRootName = Root ? Root->Name() : "";
  }
  int Loads = 0;
  int LastWin = -1;
  std::string LastRootName;
};

class TLayersDouble : public virtual IViewLayerMgr, public virtual TInterfacedObject {
public:
  Ref<IViewLayer> GetLayer(TLayerType Layer) override {
    auto it = Layers.find(Layer);
    return it == Layers.end() ? nullptr : it->second;
  }
  std::vector<TLayerType> GetDrawOrder(int) override { return Order; }
  std::uint32_t ValidActiveLayers() override { return Valid; }
  Ref<IViewDisplaySettings> DisplaySettings() override { return Display; }
  bool GrfIsActiveFile() override { return true; }
  int GrfSelectionCount() override { return Selected; }
  void GrfDrawSelect(int, const Ref<IMapCanvas>&) override { ++SelectDraws; }
  Ref<IViewObject> GrfReadObject(const std::string& IdtText, std::string& Error) override {
    if (!Sample) Error = "Chyba při otevření grafického souboru!";
    LastSampleText = IdtText;
    return Sample;
  }
  std::map<TLayerType, Ref<TLayerDouble>> Layers;
  std::vector<TLayerType> Order{ltCad, ltGrf};
  std::uint32_t Valid = (1u << ltCad) | (1u << ltDst);
  Ref<TDisplayDouble> Display = MakeRef<TDisplayDouble>();
  int Selected = 0;
  int SelectDraws = 0;
  Ref<IViewObject> Sample;
  std::string LastSampleText;
};

class TPaintDouble : public virtual IViewPaintMgr, public virtual TInterfacedObject {
public:
  TARGB BackgroundColor() override { return 0xFFFFFFFF; }
  TARGB ErrorColor() override { return 0xFFFF0000; }
  TARGB ConflictColor() override { return 0xFFFFFFFF; }
  bool ResolveConflict() override { return false; }
  TRenderQuality RenderQuality() override { return rqStandard; }
  double PixelZoom() override { return 1; }
  double PointZoom() override { return 1; }
  double MonitorResolution() override { return 96; }
  std::uint32_t PreviewLayers() override { return Preview; }
  void DrawMap(int WinID, const Ref<IMapCanvas>& Canvas) override {
    ++MapDraws;
    LastWin = WinID;
    if (Scene) Scene(Canvas);
    DrawAreas(Canvas, Areas);
  }
  void DrawPreview(const Ref<IMapCanvas>& Canvas, std::uint32_t) override {
    ++PreviewDraws;
    Canvas->SetQuality(rqBest);
    DrawAreas(Canvas, PreviewAreas);
  }
  void DrawOverlays(int, const Ref<IMapCanvas>&) override { ++OverlayDraws; }

  static void DrawAreas(const Ref<IMapCanvas>& Canvas, const std::vector<TSceneArea>& Areas) {
    auto* wc = dynamic_cast<IMapCanvasWindow*>(Canvas.get());
    for (const auto& a : Areas) {
      if (wc) wc->ObjectBegin(a.Layer, a.Table, a.Idt, a.Contour[0]);
      Canvas->GetBrush()->AssignSolid(a.Color);
      Canvas->FillPolygon(a.Contour);
      if (wc) wc->ObjectEnd();
    }
  }

  std::vector<TSceneArea> Areas, PreviewAreas;
  std::function<void(const Ref<IMapCanvas>&)> Scene;
  std::uint32_t Preview = (1u << ltCad) | (1u << ltDst);
  int MapDraws = 0, PreviewDraws = 0, OverlayDraws = 0, LastWin = -1;
};

struct TOmdCall {
  std::string What;
  TMapCoordF P;
  TMouseButton Button = mbLeft;
};

class TOmdDouble : public virtual IMapOMD, public virtual TInterfacedObject {
public:
  void PointingDeviceEnter(IMapWindow*) override { Calls.push_back({"enter", {}, mbLeft}); }
  void PointingDeviceLeave(IMapWindow*) override { Calls.push_back({"leave", {}, mbLeft}); }
  void PointingDeviceDown(IMapWindow*, const TMapCoordF& P, TMouseButton B, TShiftState) override {
    Calls.push_back({"down", P, B});
  }
  void PointingDeviceDblClick(IMapWindow*, const TMapCoordF& P, TMouseButton B, TShiftState) override {
    Calls.push_back({"dblclick", P, B});
  }
  void PointingDeviceMove(IMapWindow*, const TMapCoordF& P, TShiftState) override { ++Moves; LastMove = P; }
  void PointingDeviceUp(IMapWindow*, const TMapCoordF& P, TMouseButton B, TShiftState) override {
    Calls.push_back({"up", P, B});
  }
  void PointingDeviceClick(IMapWindow*, const TMapCoordF& P, TMouseButton B, TShiftState) override {
    Calls.push_back({"click", P, B});
  }
  std::string Hint() override { return ModeHint; }
  int Sensitivity() override { return SensitivityValue; }
  bool Trim() override { return TrimOn; }
  TOperatingModeType ActiveMode() override { return Active; }
  TOperatingModeTypes RunningModes() override { return Active == omNone ? 0 : ModeBit(Active); }
  TWindowHintCfg WindowHint() override { return HintCfg; }
  bool ModeActivate(TOperatingModeType Mode, TDBAction) override { Active = Mode; ++Activations; return true; }
  bool ModeDeactivate(TOperatingModeType Mode) override {
    if (Active == Mode) Active = omNone;
    return true;
  }
  bool ModesDeactivate(TOperatingModeTypes Modes) override {
    if (RefuseDeactivate) return false;
    if (Active != omNone && (Modes & ModeBit(Active))) Active = omNone;
    return true;
  }
  void WindowPaint(IMapWindow*, const Ref<IMapCanvas>&) override { ++Paints; }
  bool GetGestureUse(TMapGesture) override { return true; }
  void SkewWheel(bool Up) override { SkewWheels += Up ? 1 : -1; }
  bool CanViewActive() override { return false; }

  int Count(const std::string& What) const {
    int n = 0;
    for (const auto& c : Calls) n += c.What == What;
    return n;
  }
  std::vector<TOmdCall> Calls;
  int Moves = 0, Paints = 0, SkewWheels = 0, Activations = 0;
  TMapCoordF LastMove;
  std::string ModeHint = "Výběr objektů";
  int SensitivityValue = 2;
  bool TrimOn = false;
  bool RefuseDeactivate = false;
  TOperatingModeType Active = omNone;
  TWindowHintCfg HintCfg;
};

class TViewControlDouble : public virtual IViewControlMgr, public virtual TInterfacedObject {
public:
  double ZoomKoef() override { return 2; }
  TMapScaleRange ZoomScaleRange() override { return Range; }
  bool ZoomDestination() override { return Destination; }
  void SetZoomDestination(bool V) override { Destination = V; }
  int MemorySteps() override { return Steps; }
  bool MemoryPictures() override { return Pictures; }
  TMapScaleRange ViewScaleRange() override { return Range; }
  void ViewActive() override {}
  TMapScaleRange Range{50, 100000};
  bool Destination = false;
  int Steps = 20;
  bool Pictures = false;
};

class TAscDouble : public virtual IViewAsc, public virtual TInterfacedObject {
public:
  TMapRectF WorkingRect() override { return Work; }
  bool ModuleEnabled(int Module) override { return Modules.count(Module) > 0; }
  TMapRectF Work{TMapCoordF{740000, 1040000}, TMapCoordF{735000, 1045000}, 0};
  std::set<int> Modules{3, 25};
};

class TProcessDouble : public virtual IProcessControlMgr, public virtual TInterfacedObject {
public:
  void Start(const std::string& Title) override {
    Titles.push_back(Title);
    SetGlobalFlag(gfProcessRunning);
    FRunning = true;
  }
  void StartLayer(const std::string& Name) override { Steps.push_back(Name); }
  void Stop() override {
    ClearGlobalFlag(gfProcessRunning);
    FRunning = false;
  }
  bool Running() override { return FRunning; }
  void Increment(int N) override { Increments += N; }
  bool Abort() override { return FAbort; }
  void SetAbort(bool V) override { FAbort = V; }
  void DisplayUpdating() override { ++DisplayUpdatings; }
  std::vector<std::string> Titles, Steps;
  int Increments = 0;
  int DisplayUpdatings = 0;
  bool FRunning = false;
  bool FAbort = false;
};

class TSoundDouble : public virtual ISoundMgr, public virtual TInterfacedObject {
public:
  void Beep(TBeepType T) override { Beeps.push_back(T); }
  void Tone(int F, int Ms) override { Tones.push_back({F, Ms}); }
  std::vector<TBeepType> Beeps;
  std::vector<std::pair<int, int>> Tones;
};

class TCfgDouble : public virtual IViewCfgMgr, public virtual TInterfacedObject {
public:
  TMapAngleFormat AngleFormat() override { return Angle; }
  int ControlSize() override { return Size; }
  void EditCfg(std::uint32_t User, const std::string& Frame) override { Edits.push_back({User, Frame}); }
  bool HasRight(const std::string& Path) override { return Rights.count(Path) > 0; }
  std::uint32_t ActiveUser() override { return 7; }
  TMapAngleFormat Angle = afDeg;
  int Size = 100;
  std::set<std::string> Rights{"Settings\\Cfg\\Edit", "Settings\\ViewManager"};
  std::vector<std::pair<std::uint32_t, std::string>> Edits;
};

class TLocationDouble : public virtual ILocationMgr, public virtual TInterfacedObject {
public:
  bool SensorExists() override { return Exists; }
  bool SensorActive() override { return Active; }
  bool AutoFollow() override { return Follow; }
  void SetAutoFollow(bool V) override { Follow = V; }
  TMapCoordF Position() override { return Pos; }
  bool GetWindowDraw(int W) override { return Draw.count(W) > 0; }
  void SetWindowDraw(int W, bool V) override { V ? (void)Draw.insert(W) : (void)Draw.erase(W); }
  bool Exists = true, Active = true, Follow = false;
  TMapCoordF Pos;
  std::set<int> Draw;
};

class TGuiDouble : public virtual IViewGUI, public virtual TInterfacedObject {
public:
  explicit TGuiDouble(QMainWindow* Main, Ref<IMapCfgStorage> Cfg) : FMain(Main), FList(Main, std::move(Cfg)) {}
  IMapWindows* MapWindows() override { return &FList; }
  QMainWindow* MainWindow() override { return FMain; }
  TMapGUIToolBar* FindToolBar(const char* ClassName) override {
    for (auto it = ToolBars.rbegin(); it != ToolBars.rend(); ++it)
      if (std::string((*it)->ClassName()) == ClassName) return *it;
    return nullptr;
  }
  TMapToolWindow* FindToolWindow(const char* ClassName) override {
    for (auto* t : ToolWindows)
      if (std::string(t->ClassName()) == ClassName) return t;
    return nullptr;
  }
  void RefreshControls() override { ++Refreshes; }
  void UpdateControls() override {
    for (auto* t : ToolBars) t->UpdateControls();
  }
  void CreateMenuVisibilityItems(QMenu* Menu) override { Menu->addAction("Ovládání pohledu"); }
  Ref<IXmlDocument> GetToolVisibility() override {
    auto doc = MakeRef<TXmlDocument>("tools");
    auto bars = doc->DocumentElement()->Write("ld-item", TVariant::Null());
    bars->WriteStr("name", "ToolBars");
    bars->WriteStr("caption", "Nástrojové panely");
    auto item = bars->Write("ld-item", TVariant::Null());
    item->WriteStr("name", "TTBView");
    item->WriteStr("caption", "Ovládání pohledu");
    item->WriteBoolean("draw", true);
    return doc;
  }
  void SetToolVisibility(const Ref<IXmlDocument>& Tools) override {
    ++ToolSets;
    LastTools = Tools;
  }
  int EditedDefinition() override { return DefinitionKind; }
  void StatusMessage(const std::string& Text) override { Status = Text; }
  bool ToolHintActive() override { return false; }
  QMenu* MainMenu(const std::string& Name) override {
    auto& m = Menus[Name];
    if (!m) m = std::make_unique<QMenu>();
    return m.get();
  }
  QMainWindow* FMain;
  TMapWindows FList;
  std::vector<TMapGUIToolBar*> ToolBars;
  std::vector<TMapToolWindow*> ToolWindows;
  std::map<std::string, std::unique_ptr<QMenu>> Menus;
  int Refreshes = 0, ToolSets = 0, DefinitionKind = 0;
  std::string Status;
  Ref<IXmlDocument> LastTools;
};

inline void Mouse(QWidget* W, QEvent::Type Type, QPoint P, Qt::MouseButton Button, Qt::MouseButtons Buttons,
                  Qt::KeyboardModifiers Mods = Qt::NoModifier) {
  QMouseEvent e(Type, QPointF(P), W->mapToGlobal(QPointF(P)), Button, Buttons, Mods);
  QApplication::sendEvent(W, &e);
}

inline TSceneArea Square(TLayerType Layer, int Number, TMapCoordF C, double Half, TARGB Color,
                         std::string Name = "") {
  TSceneArea a;
  a.Layer = Layer;
  a.Idt = TGrfIdt::Make(3, 1, 0, Number);
  a.Contour = {{C.Y - Half, C.X - Half}, {C.Y + Half, C.X - Half}, {C.Y + Half, C.X + Half}, {C.Y - Half, C.X + Half}};
  a.Color = Color;
  a.Name = std::move(Name);
  return a;
}

// Installs the registry with every double for one test; a main window holds the map windows.
class TViewFixture : public ::testing::Test {
protected:
  void SetUp() override {
    SetSilentMode(true);
    Main = std::make_unique<QMainWindow>();
    Main->resize(900, 700);
    Cfg = MakeRef<TMemCfgStorage>();
    Reg = NewRegistry();
    Reg->SetCfg(MakeRef<TCfgMgr>(Cfg));
    Reg->SetGUI(MakeRef<TMapGUISlots>());
    Gui = MakeRef<TGuiDouble>(Main.get(), Cfg);
    Reg->FGUIView = Gui;
    Reg->FPaint = Paint = MakeRef<TPaintDouble>();
    Reg->FOMD = Omd = MakeRef<TOmdDouble>();
    Reg->FViewControl = Vc = MakeRef<TViewControlDouble>();
    Reg->FAsc = Asc = MakeRef<TAscDouble>();
    Reg->FProcess = Process = MakeRef<TProcessDouble>();
    Reg->FSound = Sound = MakeRef<TSoundDouble>();
    Reg->FCfgView = ViewCfg = MakeRef<TCfgDouble>();
    Reg->FLayers = Layers = MakeRef<TLayersDouble>();
    Reg->FLocation = Location = MakeRef<TLocationDouble>();
    SetMapInterface(Reg);
  }
  void TearDown() override {
    Gui->ToolBars.clear();
    Gui->ToolWindows.clear();
    for (int i = 0; i < 4; ++i)
      if (auto* w = dynamic_cast<TMapWindow*>(Gui->FList.Window(i))) {
        Gui->FList.SetWindow(i, nullptr);
        delete w;
      }
    SetMapInterface(nullptr);
    Main.reset();
    for (std::uint8_t f = 0; f < 8; ++f) ClearGlobalFlag(f);
    SetSilentMode(false);
  }

  // The registry the doubles go into; a test that needs more of the framework's managers (the
  // object model's services) hands back a registry that offers them too.
  virtual Ref<TMapViewMgrsSlots> NewRegistry() { return MakeRef<TMapViewMgrsSlots>(); }

  // A shown map window of number 0 over the working rectangle, drawn once.
  TMapWindow* OpenWindow(int Width = 400, int Height = 300) {
    auto* w = dynamic_cast<TMapWindow*>(Gui->FList.NewWindow(false));
    w->resize(Width, Height);
    QApplication::processEvents();
    w->GetProjection()->SetClientWidth(Width);
    w->GetProjection()->SetClientHeight(Height);
    w->GetProjection()->SetProjection(96, TMapCoordF{737500, 1042500}, 1000, 0);
    w->RedrawMap();
    return w;
  }

  std::unique_ptr<QMainWindow> Main;
  Ref<TMemCfgStorage> Cfg;
  Ref<TMapViewMgrsSlots> Reg;
  Ref<TGuiDouble> Gui;
  Ref<TPaintDouble> Paint;
  Ref<TOmdDouble> Omd;
  Ref<TViewControlDouble> Vc;
  Ref<TAscDouble> Asc;
  Ref<TProcessDouble> Process;
  Ref<TSoundDouble> Sound;
  Ref<TCfgDouble> ViewCfg;
  Ref<TLayersDouble> Layers;
  Ref<TLocationDouble> Location;
};

}  // namespace korvi::viewkit
