#pragma once
// The editing modes' tests: the vector layer as the modes reach it (ObjLayerGrf with its state,
// its real configuration over a host double and an application interface whose answers a test
// sets), a registry that offers it beside the map view's doubles, the real dispatcher with a map
// window, a canvas that records what is painted with which pen, the creator's callback that
// records its calls, and answers to the message boxes given by clicking their buttons.
//
// TEditFixture installs all of it for one test; mouse helpers send real Qt events to the map
// window at map points.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_LayerGRFCfg.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "layers/grf/tests/GrfCfgTestKit.h"
#include "mapview/T_MapCanvasOutline.h"
#include "mapview/tests/ViewTestKit.h"
#include "modes/M_OMD.h"
#include "modes/edit/I_OMEdit.h"
#include "modes/edit/T_OMEdit.h"
#include "objects/I_ObjServices.h"
#include "objects/T_ObjPoint.h"
#include "ui/R_Msg.h"

namespace korvi::edittest {

inline std::string MapPointText(const TMapCoordF& P) {
  std::ostringstream s;
  s.precision(10);
  s << P.Y << ";" << P.X;
  return s.str();
}

// The application interface of the vector layer: records what the modes ask and answers as set.
class TEditAppDouble : public TGrfAppInterface {
public:
  TEditAppDouble() : TGrfAppInterface(nullptr) {}
  bool AcceptChanges(TDBAction Action, const Ref<IGrfObject>& Obj, std::string& LogText) override {
    Accepts.push_back(static_cast<int>(Action));
    AcceptedObjects.push_back(Obj);
    LogText = RefuseText;
    return !RefuseChanges;
  }
  void OMEditDraw(IOperatingMode* Mode, IMapWindow*, const Ref<IMapCanvas>& MC) override {
    OverlayDraws.push_back(Mode ? Mode->GetModeType() : omNone);
    if (MC && DrawOverlay) MC->DrawLine(OverlayFrom, OverlayTo);
  }
  bool AcceptPointingDevice(std::uint8_t PDAction, const Ref<IGrfObject>&, int WinID, const TMapCoordF& P,
                            TShiftState) override {
    Pointing.push_back(std::to_string(PDAction) + " w" + std::to_string(WinID) + " " + MapPointText(P));
    return PDAction == 0 ? !RefusePress : !RefuseRelease;
  }
  bool AcceptSnap(const Ref<IGrfObject>&, int, const TSnapInfo&, const TMapCoordF& P) override {
    Snaps.push_back(P);
    return !RefuseSnap;
  }

  bool RefuseChanges = false;
  std::string RefuseText = "Objekt nemá vyplněnou položku <b>Druh</b>.";
  bool RefusePress = false, RefuseRelease = false, RefuseSnap = false;
  bool DrawOverlay = false;
  TMapCoordF OverlayFrom, OverlayTo;
  std::vector<int> Accepts;
  std::vector<Ref<IGrfObject>> AcceptedObjects;
  std::vector<TOperatingModeType> OverlayDraws;
  std::vector<std::string> Pointing;
  std::vector<TMapCoordF> Snaps;
};

// The vector layer as the modes see it: ILayerGRF with its configuration and application
// interface, and its state (the active table).
class TEditLayerDouble : public virtual ILayerGRF, public virtual ILayerGrfState, public virtual TInterfacedObject {
public:
  TEditLayerDouble() : LayerCfg(MakeRef<TLayerGrfCfg>(Host)), AppDouble(MakeRef<TEditAppDouble>()) {}

  // --- ILayerComm / ILayerGRF ---
  std::string ObjectName(const Ref<IGrfObject>& Obj) override {
    return Obj ? "strom č. " + std::to_string(Obj->Number()) : std::string();
  }
  void GetDrawCfg(const std::string&, const TJivFullName& Table, TGrfDrawCfg& Cfg) override {
    DrawCfgTables.push_back(Table.TableName);
    Cfg.Obj.PointZoom = PointZoom;
    Cfg.Obj.ShowUnknownPointDef = ShowUnknownPointDef;
    Cfg.Table = Table;
  }
  Ref<ILayerGrfCfg> Cfg() override { return LayerCfg; }
  Ref<IGrfAppInterface> App() override { return AppDouble; }

  // --- ILayerGrfState ---
  std::string ActiveTableName() override { return Table; }
  Ref<ISelectFile> SelectFile() override { return nullptr; }
  std::string ObjectName(const std::string&, const TGrfIdt& Idt) override {
    return "strom č. " + std::to_string(Idt.Number);
  }
  TGrfSpecifMode GrfSpecifMode() override { return gsmHide; }
  std::string GrfSpecifAsText(std::int32_t) override { return ""; }

  std::string Table = "applic\\trees";
  // Marks the drawing configuration the layer gives, so a test sees that the mode took it.
  double PointZoom = 1;
  // Points without a definition are drawn as the unknown symbol, so that they show in pictures.
  bool ShowUnknownPointDef = true;
  std::vector<std::string> DrawCfgTables;
  testkit::TCfgHostDouble Host;
  Ref<TLayerGrfCfg> LayerCfg;
  Ref<TEditAppDouble> AppDouble;
};

class TEditLayerMgr : public virtual ILayerMgr, public virtual TInterfacedObject {
public:
  Ref<ILayerComm> GetLayer(TLayerType Type) override {
    if (Type == ltGrf) return Layer;
    auto it = Others.find(Type);
    return it == Others.end() ? nullptr : it->second;
  }
  Ref<ILayerGRF> Grf() override { return Layer; }
  Ref<TEditLayerDouble> Layer;
  // The other layers a test puts in (the street network's crossings, ...).
  std::map<TLayerType, Ref<ILayerComm>> Others;
};

// The object model's paint manager and graphic-object cache: drawing needs both present; the
// cache gives a point definition of a number when a test sets one.
class TObjPaintDouble : public virtual IPaintMgr, public virtual TInterfacedObject {
public:
  THighLightedCfg DisplaySelected() override { return {}; }
  THighLightedCfg DisplayIdent() override { return {}; }
  THighLightedCfg DisplayLocalization() override { return {}; }
};

class TGrfCacheDouble : public virtual IGRFCache, public virtual TInterfacedObject {
public:
  Ref<IInterface> CreateDefinition(TLayerType, const TJivFullName&, TGrfKind) override { return nullptr; }
  Ref<IInterface> CreateNumberedDefinition(TLayerType, const TJivFullName&, std::int32_t Number, TGrfKind Kind) override {
    auto it = PointDefs.find(Number);
    return Kind == 134 && it != PointDefs.end() ? it->second : nullptr;
  }
  std::map<std::int32_t, Ref<IInterface>> PointDefs;
};

// The map view's registry of doubles that also offers the object model's managers.
class TEditRegistry : public TMapViewMgrsSlots, public virtual IMapObjServices {
public:
  Ref<ILayerMgr> Layers() override { return LayerMgr; }
  Ref<IPaintMgr> Paint() override { return ObjPaint; }
  Ref<IGRFCache> GRFCache() override { return Cache; }
  Ref<ISysAdminMgr> SysAdmin() override { return nullptr; }
  Ref<IProcessControlMgr> ProcessControl() override { return TMapViewMgrsSlots::ProcessControl(); }
  Ref<TEditLayerMgr> LayerMgr = MakeRef<TEditLayerMgr>();
  Ref<TObjPaintDouble> ObjPaint = MakeRef<TObjPaintDouble>();
  Ref<TGrfCacheDouble> Cache = MakeRef<TGrfCacheDouble>();
};

// One drawing call as the recording canvas saw it.
struct TDrawn {
  std::string What;  // "point", "lines", "line", "polygon"
  TARGB Color = 0;   // the point's colour or the pen's
  TMCDashStyle Dash = dsSolid;
  TMapSize Width;
  TPointType Type = ptRect;
  TPointSize Size = ps1;
  int DX = 0, DY = 0;
  TLines Lines;
  TMapCoordF At;
};

// Records the points, lines and polygons drawn on it with the pen of the moment.
class TEditCanvas : public TMapCanvasOutline {
public:
  TEditCanvas(int Width, int Height) : TMapCanvasOutline(Width, Height) {}
  void DrawPoint(const TMapCoordF& P, TARGB Color, TPointType Type, TPointSize Size, int DX, int DY) override {
    TDrawn d;
    d.What = "point";
    d.Color = Color;
    d.Type = Type;
    d.Size = Size;
    d.DX = DX;
    d.DY = DY;
    d.At = P;
    Drawn.push_back(d);
  }
  void DrawLines(const TLines& Lines) override {
    Record("lines", Lines);
    TMapCanvasOutline::DrawLines(Lines);
  }
  void DrawLine(const TDynCoordFArray& Line) override {
    Record("line", {Line});
    TMapCanvasOutline::DrawLine(Line);
  }
  void DrawPolygon(const TDynCoordFArray& Line) override {
    Record("polygon", {Line});
    TMapCanvasOutline::DrawPolygon(Line);
  }
  using TMapCanvasOutline::DrawLine;

  std::vector<TDrawn> Of(const std::string& What) const {
    std::vector<TDrawn> out;
    for (const auto& d : Drawn)
      if (d.What == What) out.push_back(d);
    return out;
  }
  std::vector<TDrawn> Drawn;

private:
  void Record(const char* What, const TLines& Lines) {
    TDrawn d;
    d.What = What;
    d.Color = GetPen()->Color();
    d.Dash = GetPen()->DashStyle();
    d.Width = GetPen()->Width();
    d.Lines = Lines;
    Drawn.push_back(d);
  }
};

// One call of the creator's callback.
struct TCallBackRec {
  int Action = 0;
  bool Ok = false;
  Ref<IGrfObject> Obj;
  bool LabelDraw = false;  // the object's label switch when the callback ran
};

// Answers the message boxes that open, in order, by the caption of the button to click ("Ano",
// "Ne", "Zrušit", "OK"), and keeps the text of each box it answered.
class TMessageAnswers {
public:
  TMessageAnswers() {
    FTimer.setInterval(5);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
    FTimer.start();
  }
  void Push(const std::string& Button) { FQueue.push_back(Button); }
  std::vector<std::string> Texts;
  size_t Pending() const { return FQueue.size(); }

private:
  void Poll() {
    auto* d = qobject_cast<TAniDialog*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible() || d == FLast) return;
    FLast = d;
    Texts.push_back(d->Text());
    std::string button = FQueue.empty() ? "Zrušit" : FQueue.front();
    if (!FQueue.empty()) FQueue.pop_front();
    QPushButton* b = button == "Ano" || button == "OK" ? d->OKBtn : button == "Ne" ? d->NoBtn : d->CancelBtn;
    b->click();
  }
  QTimer FTimer;
  std::deque<std::string> FQueue;
  TAniDialog* FLast = nullptr;
};

// The least editing mode on the base: it edits a point object whose centre each Step moves
// 1 m along Y (one undo step with the caption given), keeps the number of its steps as its
// parameter of an undo state, and draws a marked grip at the centre. A test registers it under
// any editing kind: RegisterProbe(Omd, omEditLine, "TOMEditProbe").
class TProbeEditMode : public TOMEdit {
public:
  using TOMEdit::TOMEdit;
  void Step(const std::string& Caption) {
    if (auto p = QueryInterface<IGrfPoint>(FObj)) {
      const TMapCoordF o = p->Origin();
      p->SetOrigin(TMapCoordF{o.Y + 1, o.X});
    }
    ++FSteps;
    Memory(Caption);
  }
  // The centre is the probe's whole geometry: without it there is nothing to accept or clear.
  bool IsActiveRect() override {
    auto p = QueryInterface<IGrfPoint>(FObj);
    return p && (std::fabs(p->Origin().Y) >= 0.0001 || std::fabs(p->Origin().X) >= 0.0001);
  }
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override {
    TOMEdit::WindowPaint(MapWin, MC);
    if (auto p = QueryInterface<IGrfPoint>(FObj)) DrawGrip(MC, p->Origin(), true);
  }
  int Steps() const { return FSteps; }
  Ref<IGrfPoint> Point() { return QueryInterface<IGrfPoint>(FObj); }

protected:
  void DoOnCreate() override {
    FObj = Ref<IGrfObject>(new TObjPoint());
    TOMEdit::DoOnCreate();
  }
  void SaveToMemory(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override {
    Cfg->WriteInteger(Section, "Steps", FSteps);
  }
  void LoadFromMemory(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override {
    FSteps = Cfg->ReadInteger(Section, "Steps", -1);
  }

private:
  int FSteps = 0;
};

inline void RegisterProbe(IMapOMD& Omd, TOperatingModeType Mode, const char* ClassName) {
  Omd.RegisterMode(Mode, ModeClass<TProbeEditMode>(ClassName));
}

// The real dispatcher over the map view's doubles with the vector layer in the registry and one
// shown map window (number 0) over the working rectangle.
class TEditFixture : public viewkit::TViewFixture {
protected:
  Ref<TMapViewMgrsSlots> NewRegistry() override {
    EditReg = MakeRef<TEditRegistry>();
    return EditReg;
  }
  void SetUp() override {
    TViewFixture::SetUp();
    Dispatcher = MakeRef<TMapOMD>();
    Reg->FOMD = Dispatcher;
    Layer = MakeRef<TEditLayerDouble>();
    EditReg->LayerMgr->Layer = Layer;
    App = Layer->AppDouble;
    Window = OpenWindow();
  }
  void TearDown() override {
    // Running modes are dropped without their questions: an edit is confirmed without asking the
    // application, so it ends.
    SetSilentMode(true);
    while (Dispatcher && !Dispatcher->Chain().empty()) {
      Ref<IOperatingMode> top = Dispatcher->RunningActiveMode();
      if (Ref<IOMEdit> edit = QueryInterface<IOMEdit>(top)) {
        edit->SetAllowAcceptObject(false);
        edit->Accept();
      }
      if (!Dispatcher->ModeDeactivate(Dispatcher->ActiveMode())) break;
    }
    Reg->FOMD = nullptr;
    Dispatcher = nullptr;
    EditReg->LayerMgr->Layer = nullptr;
    TViewFixture::TearDown();
  }

  // The creator's callback that records each call.
  TModeCallBack CallBack() {
    return [this](TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj) {
      CallBacks.push_back({static_cast<int>(Action), Ok, Obj, Obj ? Obj->LabelDraw() : false});
    };
  }
  // The running editing mode of a kind.
  template <class T = IOMEdit>
  Ref<T> Running(TOperatingModeType Mode) {
    return QueryInterface<T>(Dispatcher->GetRunningMode(Mode));
  }
  // Paints every running mode on a recording canvas with the window's projection.
  Ref<TEditCanvas> PaintModes() {
    auto mc = MakeRef<TEditCanvas>(Window->GetProjection()->ClientWidth(), Window->GetProjection()->ClientHeight());
    mc->Projection()->SetProjection(Window->GetProjection());
    mc->SetBkColor(0xFFFFFFFFu);
    Dispatcher->WindowPaint(Window, mc);
    return mc;
  }

  // Real mouse events on the map window at map points.
  QPoint Pixel(const TMapCoordF& P) { return Window->GetProjection()->TransformR2WF(P).toPoint(); }
  // The map point of the pixel that a map point falls in (what the mode receives).
  TMapCoordF OnScreen(const TMapCoordF& P) { return Window->GetProjection()->TransformW2R(Pixel(P)); }
  void Press(const TMapCoordF& P, Qt::KeyboardModifiers Mods = Qt::NoModifier, Qt::MouseButton B = Qt::LeftButton) {
    viewkit::Mouse(Window, QEvent::MouseButtonPress, Pixel(P), B, B, Mods);
  }
  void MoveTo(const TMapCoordF& P, Qt::MouseButtons Held = Qt::LeftButton, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    viewkit::Mouse(Window, QEvent::MouseMove, Pixel(P), Qt::NoButton, Held, Mods);
  }
  void Release(const TMapCoordF& P, Qt::KeyboardModifiers Mods = Qt::NoModifier, Qt::MouseButton B = Qt::LeftButton) {
    viewkit::Mouse(Window, QEvent::MouseButtonRelease, Pixel(P), B, Qt::NoButton, Mods);
  }
  void Click(const TMapCoordF& P, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    Press(P, Mods);
    Release(P, Mods);
  }
  void Drag(const TMapCoordF& From, const TMapCoordF& To, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    Press(From, Mods);
    MoveTo(TMapCoordF{(From.Y + To.Y) / 2, (From.X + To.X) / 2}, Qt::LeftButton, Mods);
    MoveTo(To, Qt::LeftButton, Mods);
    Release(To, Mods);
  }
  double PixelSize() { return Window->GetProjection()->OnePixelSize(); }

  Ref<TEditRegistry> EditReg;
  Ref<TMapOMD> Dispatcher;
  Ref<TEditLayerDouble> Layer;
  Ref<TEditAppDouble> App;
  TMapWindow* Window = nullptr;
  std::vector<TCallBackRec> CallBacks;
};

// A placed point object of the trees' table: number 7, its label shown.
inline Ref<IGrfObject> TreePoint(const TMapCoordF& Origin, std::int32_t Number = 7) {
  Ref<TObjPoint> p(new TObjPoint());
  p->SetLayerType(ltGrf);
  p->SetIdt(TGrfIdt::Make(1, 3, 0, Number));
  p->SetTable(TJivFullName::Make("GRFDB", "applic\\trees", ""));
  p->SetOrigin(Origin);
  p->SetLabelDraw(true);
  return p;
}

}  // namespace korvi::edittest
