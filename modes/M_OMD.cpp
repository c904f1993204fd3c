#include "modes/M_OMD.h"

#include <QApplication>
#include <QCursor>
#include <cmath>

#include "base/R_Log.h"
#include "config/M_Sound.h"
#include "mapview/T_MapWindow.h"
#include "modes/O_ViewSkew.h"
#include "objects/T_MapObject.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "shell/paint/M_Paint.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

const char* const OmdSensitivityCaptions[SensitivityCount] = {"velmi přesná", "přesná", "normální", "široká",
                                                           "nejširší"};
constexpr TPointSize OmdSensitivityMarks[SensitivityCount] = {ps13, ps13, ps13, ps15, ps19};
const char* const OmdGestureCaptions[3] = {"tažení", "zvětšování", "natáčení"};
// The mark of the point a right-button press would snap to (magenta, opaque).
constexpr TARGB SnapMarkColor = 0xFFE000E0u;

TModeActionCaption& OmdActionCaptionHook() {
  static TModeActionCaption hook;
  return hook;
}

// Runs a routed event or a paint: what a mode raises is logged behind the operation's name and
// never reaches the map window; the stack stays as it was.
template <class F>
void OmdGuarded(const char* Prefix, F&& Body) {
  try {
    Body();
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string(Prefix) + e.what());
  } catch (...) {
    WriteLog(mtErr, std::string(Prefix) + "neznámá výjimka");
  }
}

bool OmdIsNullPoint(const TMapCoordF& P) { return std::fabs(P.Y) < 0.0001 && std::fabs(P.X) < 0.0001; }

constexpr const char* OmdModesSection = "Modes";
constexpr const char* OmdHintSection = "Modes\\WindowHint";
constexpr const char* OmdGesturesSection = "Modes\\Gestures";

bool OmdModuleEnabled(int Module) {
  Ref<IMapViewMgrs> m = ViewMgrs();
  Ref<IViewAsc> asc = m ? m->ViewAsc() : nullptr;
  return asc && asc->ModuleEnabled(Module);
}

// The status message of a snap; a definition's own editor shows none.
void OmdSnapStatus(const std::string& Text) {
  Ref<IViewGUI> gui = ViewGUIMgr();
  if (gui && gui->EditedDefinition() == 0) gui->StatusMessage(Text);
}

void OmdBeep(TBeepType Type) {
  Ref<IMapViewMgrs> m = ViewMgrs();
  if (Ref<ISoundMgr> s = m ? m->Sound() : nullptr) s->Beep(Type);
}

Ref<IMapCfgStorage> OmdModeCfgStore() {
  Ref<IMapInterface> reg = MapInterface();
  Ref<ICfgMgr> cfg = reg ? reg->Cfg() : nullptr;
  return cfg ? cfg->Dyn() : nullptr;
}

// The hourglass while the dispatcher snaps, put back on every path.
class TOmdWaitCursor {
public:
  TOmdWaitCursor() : FOn(qApp != nullptr) {
    if (FOn) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  ~TOmdWaitCursor() {
    if (FOn) QApplication::restoreOverrideCursor();
  }
  TOmdWaitCursor(const TOmdWaitCursor&) = delete;
  TOmdWaitCursor& operator=(const TOmdWaitCursor&) = delete;

private:
  bool FOn;
};

}  // namespace

const char* SensitivityCaption(int Sensitivity) {
  return Sensitivity >= 0 && Sensitivity < SensitivityCount ? OmdSensitivityCaptions[Sensitivity] : "";
}

TPointSize SensitivityMarkSize(int Sensitivity) {
  if (Sensitivity < 0) Sensitivity = 0;
  if (Sensitivity >= SensitivityCount) Sensitivity = SensitivityCount - 1;
  return OmdSensitivityMarks[Sensitivity];
}

const char* GestureCaption(TMapGesture Gesture) { return Gesture <= mgRotate ? OmdGestureCaptions[Gesture] : ""; }

void SetModeActionCaption(TModeActionCaption Hook) { OmdActionCaptionHook() = std::move(Hook); }

TMapOMD::TMapOMD() {
  // Until the settings are read the quick hint is empty and no gesture is obeyed.
  FCfg.WindowHint = TWindowHintCfg{false, false, "", 0, false, 0, false, 0};
  GridMgr = []() -> Ref<IGridMgr> {
    auto paint = QueryInterface<TPaintMgr>(ViewPaintMgr());
    return paint ? Ref<IGridMgr>(paint->Grid()) : nullptr;
  };
}

// Dropping the dispatcher only lets go of the modes: whoever wanted them ended went through
// ModesDeactivate before.
TMapOMD::~TMapOMD() = default;

// --- settings --------------------------------------------------------------------------------

bool TMapOMD::GetGestureUse(TMapGesture Gesture) { return Gesture <= mgRotate && FCfg.GestureUse[Gesture]; }

int TMapOMD::SnapRadiusPixels() const { return SensitivityPixels(FCfg.Sensitivity); }

void TMapOMD::LoadConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string&) {
  FCfg.WindowHint = TWindowHintCfg{false, false, "", 0, false, 0, false, 0};
  for (bool& g : FCfg.GestureUse) g = false;
  if (!Cfg) return;
  int s = Cfg->ReadInteger(OmdModesSection, "Sensitivity", isNormal);
  FCfg.Sensitivity = static_cast<TSensitivity>(s < 0 || s >= SensitivityCount ? isNormal : s);
  FCfg.Trim = Cfg->ReadBool(OmdModesSection, "Trim", true);
  TWindowHintCfg& h = FCfg.WindowHint;
  h.UseInSelect = Cfg->ReadBool(OmdHintSection, "UseInSelect", true);
  h.UseInIdent = Cfg->ReadBool(OmdHintSection, "UseInIdent", true);
  h.FontName = Cfg->ReadString(OmdHintSection, "FontName", "Tahoma");
  h.FontSize = Cfg->ReadInteger(OmdHintSection, "FontSize", 10);
  if (OmdModuleEnabled(ModuleDocuments)) {
    h.ShowPicture = Cfg->ReadBool(OmdHintSection, "ShowPicture", true);
    h.MaxWidth = Cfg->ReadInteger(OmdHintSection, "MaxWidth", 400);
    h.SlideShow = Cfg->ReadBool(OmdHintSection, "SlideShow", true);
    h.SlideShowInterval = Cfg->ReadFloat(OmdHintSection, "SlideShowInterval", 3.0);
  }
  if (OmdModuleEnabled(ModuleGestures))
    for (int g = 0; g < 3; ++g) FCfg.GestureUse[g] = Cfg->ReadBool(OmdGesturesSection, "GestureUse" + std::to_string(g), true);
}

void TMapOMD::SaveConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string&) {
  if (!Cfg) return;
  Cfg->WriteInteger(OmdModesSection, "Sensitivity", FCfg.Sensitivity);
  Cfg->WriteBool(OmdModesSection, "Trim", FCfg.Trim);
  const TWindowHintCfg& h = FCfg.WindowHint;
  Cfg->WriteBool(OmdHintSection, "UseInSelect", h.UseInSelect);
  Cfg->WriteBool(OmdHintSection, "UseInIdent", h.UseInIdent);
  Cfg->WriteString(OmdHintSection, "FontName", h.FontName);
  Cfg->WriteInteger(OmdHintSection, "FontSize", h.FontSize);
  if (OmdModuleEnabled(ModuleDocuments)) {
    Cfg->WriteBool(OmdHintSection, "ShowPicture", h.ShowPicture);
    Cfg->WriteInteger(OmdHintSection, "MaxWidth", h.MaxWidth);
    Cfg->WriteBool(OmdHintSection, "SlideShow", h.SlideShow);
    Cfg->WriteFloat(OmdHintSection, "SlideShowInterval", h.SlideShowInterval);
  }
  if (OmdModuleEnabled(ModuleGestures))
    for (int g = 0; g < 3; ++g) Cfg->WriteBool(OmdGesturesSection, "GestureUse" + std::to_string(g), FCfg.GestureUse[g]);
}

void TMapOMD::RegisterConfiguration(const Ref<ICfgReg>& Reg, const std::string&, const std::string&) {
  if (!Reg) return;
  Reg->RegisterFrame(OmdModesSection, "Režimy", "Režimy", TOnActivateCfgUniFrame([](ICfgUniFrame* F) {
                       F->Radio(0, 0, "Sensitivity", "Citlivost", "Citlivost ukazovátka (myš, dotykové zažízení) v režimech",
                                {OmdSensitivityCaptions, OmdSensitivityCaptions + SensitivityCount}, isNormal);
                       F->Check(1, 0, "Trim", "Automaticky přichytit",
                                "Automatické přichytávání k výchozím hodnotám v režimech", true);
                     }));
  // The documents module is asked when the page is built, as the keys are read.
  Reg->RegisterFrame(OmdHintSection, "Režimy\\Rychlá nápověda", "Rychlá nápověda mapového okna",
                     TOnActivateCfgUniFrame([](ICfgUniFrame* F) {
                       F->Check(0, 0, "UseInSelect", "Použít v režimu výběru", "", true);
                       F->Check(1, 0, "UseInIdent", "Použít v režimu identifikace", "", true);
                       F->FontName(2, 0, "FontName", "Font", "", "Tahoma");
                       F->Numeric(3, 0, "FontSize", "Velikost", "", 4, 20, 1, 60, "px", 10);
                       if (!OmdModuleEnabled(ModuleDocuments)) return;
                       F->Check(5, 0, "ShowPicture", "Zobrazit obrázky", "", true);
                       F->Numeric(6, 0, "MaxWidth", "Max velikost", "", 100, 1000, 10, 80, "px", 400);
                       F->Check(7, 0, "SlideShow", "Automaticky načítat další obrázky", "", true);
                       F->Float(8, 0, "SlideShowInterval", "Interval načítání", "", 1, 60, 1, 1, 80, "s", 3.0);
                     }));
  if (OmdModuleEnabled(ModuleGestures))
    Reg->RegisterFrame(OmdGesturesSection, "Režimy\\Gesta", "Gesta dotytkového zařízení",
                       TOnActivateCfgUniFrame([](ICfgUniFrame* F) {
                         for (int g = 0; g < 3; ++g)
                           F->Check(g, 0, "GestureUse" + std::to_string(g), OmdGestureCaptions[g], "", true);
                       }));
}

void TMapOMD::RefreshCfg() {
  const std::vector<Ref<IOperatingMode>> chain = FOMChain;
  for (const Ref<IOperatingMode>& m : chain) m->RefreshCfg();
}

// --- the stack ---------------------------------------------------------------------------------

const TOperatingModeClass* TMapOMD::FindModeClass(TOperatingModeType Mode) const {
  for (const TOMRegistrationItem& r : FOMDB)
    if (r.ModeName == Mode) return &r.ImplementingClass;
  return nullptr;
}

std::string TMapOMD::SectionOf(TOperatingModeType Mode) const {
  const TOperatingModeClass* c = FindModeClass(Mode);
  return std::string("OperatingModes\\") + (c ? c->ClassName : std::string());
}

void TMapOMD::RegisterMode(TOperatingModeType Mode, const TOperatingModeClass& Class) {
  for (TOMRegistrationItem& r : FOMDB)
    if (r.ModeName == Mode) {
      if (r.ImplementingClass.ClassName == Class.ClassName) throw Exception("Error: mode already registered.");
      r.ImplementingClass = Class;
      return;
    }
  FOMDB.push_back({Mode, Class});
}

bool TMapOMD::ModeActivate(TOperatingModeType Mode, TDBAction Action) {
  const TOperatingModeClass* cls = FindModeClass(Mode);
  if (!cls || !*cls) {
    MessageError(Format("TMapOMD: Mód není registrován (%s).", std::string(OperatingModeName(Mode))));
    return false;
  }
  if (Ref<IOperatingMode> top = Top()) top->SignalDeactivate(false);
  Ref<IOperatingMode> mode = cls->Create(Mode, Action);
  if (!mode) return false;
  FOMChain.push_back(mode);
  mode->LoadConfiguration(OmdModeCfgStore(), "OperatingModes\\" + cls->ClassName);
  mode->SignalActivate(true);
  if (IMapWindows* windows = ViewMapWindows()) windows->RedrawModes();
  if (OnShowDependedTools) OnShowDependedTools(Mode);
  if (Ref<IViewGUI> gui = ViewGUIMgr()) gui->RefreshControls();
  return true;
}

bool TMapOMD::ModeDeactivate(TOperatingModeType Mode) {
  Ref<IOperatingMode> top = Top();
  if (!top || top->GetModeType() != Mode) {
    MessageError(Format("Pokus o deaktivaci neaktivního módu (%s).", std::string(OperatingModeName(Mode))));
    return false;
  }
  if (!top->CanFinish()) return false;
  FOMChain.pop_back();
  top->SignalDeactivate(true);
  top->SaveConfiguration(OmdModeCfgStore(), SectionOf(Mode));
  top = nullptr;
  if (OnHideDependedTools) OnHideDependedTools(Mode);
  // What the ended mode said in the status bar goes with it; the mode beneath says its own again
  // when it comes back.
  if (Ref<IViewGUI> gui = ViewGUIMgr()) gui->StatusMessage("");
  if (Ref<IOperatingMode> next = Top())
    next->SignalActivate(false);
  else if (IMapWindows* windows = ViewMapWindows())
    for (int i = 0; i < 4; ++i)
      if (IMapWindow* w = windows->Window(i)) w->SetCursor(QCursor(), true);
  if (IMapWindows* windows = ViewMapWindows()) windows->RedrawModes();
  if (Ref<IViewGUI> gui = ViewGUIMgr()) gui->RefreshControls();
  return true;
}

bool TMapOMD::ModesDeactivate(TOperatingModeTypes Modes) {
  bool ok = true;
  while (ok && !FOMChain.empty() && (Modes & ModeBit(FOMChain.back()->GetModeType())))
    ok = ModeDeactivate(FOMChain.back()->GetModeType());
  return ok;
}

TOperatingModeType TMapOMD::ActiveMode() { return FOMChain.empty() ? omNone : FOMChain.back()->GetModeType(); }

TOperatingModeTypes TMapOMD::RunningModes() {
  TOperatingModeTypes out = 0;
  for (const Ref<IOperatingMode>& m : FOMChain) out |= ModeBit(m->GetModeType());
  return out;
}

bool TMapOMD::GetIsFirst(TOperatingModeType Mode) {
  return !FOMChain.empty() && FOMChain.front()->GetModeType() == Mode;
}

bool TMapOMD::GetIsRunning(TOperatingModeType Mode) { return (RunningModes() & ModeBit(Mode)) != 0; }

TOperatingModeType TMapOMD::GetNextMode(TOperatingModeType Mode) {
  for (std::size_t i = 0; i < FOMChain.size(); ++i)
    if (FOMChain[i]->GetModeType() == Mode)
      return i + 1 < FOMChain.size() ? FOMChain[i + 1]->GetModeType() : omNone;
  return omNone;
}

TOperatingModeType TMapOMD::GetPreviousMode(TOperatingModeType Mode) {
  for (std::size_t i = 1; i < FOMChain.size(); ++i)
    if (FOMChain[i]->GetModeType() == Mode) return FOMChain[i - 1]->GetModeType();
  return omNone;
}

Ref<IOperatingMode> TMapOMD::GetRunningPreviousMode(IOperatingMode* Mode) {
  for (std::size_t i = FOMChain.size(); i-- > 1;)
    if (FOMChain[i].get() == Mode) return FOMChain[i - 1];
  return nullptr;
}

Ref<IOperatingMode> TMapOMD::GetRunningMode(TOperatingModeType Mode) {
  for (std::size_t i = FOMChain.size(); i-- > 0;)
    if (FOMChain[i]->GetModeType() == Mode) return FOMChain[i];
  return nullptr;
}

Ref<IOperatingMode> TMapOMD::RunningActiveMode() { return Top(); }

TDBAction TMapOMD::GetActionMode(TOperatingModeType Mode) {
  Ref<IOperatingMode> m = GetRunningMode(Mode);
  return m ? m->GetAction() : ModeNoAction;
}

TDBAction TMapOMD::ActiveAction() {
  for (std::size_t i = FOMChain.size(); i-- > 0;)
    if (FOMChain[i]->GetAction() != ModeNoAction) return FOMChain[i]->GetAction();
  return ModeNoAction;
}

TOMDActions TMapOMD::RunningActions() {
  TOMDActions out;
  for (const Ref<IOperatingMode>& m : FOMChain) out.set(m->GetAction());
  return out;
}

bool TMapOMD::ActiveModeShift() {
  Ref<IOperatingMode> top = Top();
  return top && top->GetShift();
}

void TMapOMD::SetActiveModeShift(bool Value) {
  if (Ref<IOperatingMode> top = Top()) top->SetShift(Value);
}

// --- pointer events ------------------------------------------------------------------------------

bool TMapOMD::CombinedShift(IOperatingMode* Mode, TShiftState Shift) { return Mode->GetShift() || (Shift & ssShift); }

IMapWindow* TMapOMD::ActiveWindowOr(IMapWindow* Window) {
  IMapWindows* windows = ViewMapWindows();
  IMapWindow* active = windows ? windows->Active() : nullptr;
  return active ? active : Window;
}

void TMapOMD::PointingDeviceMove(IMapWindow* Window, const TMapCoordF& P, TShiftState Shift) {
  Ref<IOperatingMode> top = Top();
  if (!top) return;
  OmdGuarded("TMapOMD.PointingDeviceMove: ", [&] {
    if (Shift & ssRight) {
      // A mode with its own menu opens it on the click; one that snaps drops the drag.
      if (top->CanPopup() || (top->CanSnap() & SnapBit(stClick))) return;
      top->PointingDeviceMove(Window, P, true);
      return;
    }
    top->PointingDeviceMove(Window, P, CombinedShift(top.get(), Shift));
    ShowSnapMark(Window, P);
  });
}

void TMapOMD::PointingDeviceDown(IMapWindow* Window, const TMapCoordF& P, TMouseButton Button, TShiftState Shift) {
  Ref<IOperatingMode> top = Top();
  if (!top) return;
  OmdGuarded("TMapOMD.PointingDeviceDown: ", [&] {
    if (Button == mbRight) {
      if (top->CanPopup()) return;
      if (top->CanSnap() & SnapBit(stClick))
        SnapClick(Window, P);
      else
        top->PointingDeviceDown(Window, P, true);
      return;
    }
    top->PointingDeviceDown(Window, P, CombinedShift(top.get(), Shift));
  });
}

void TMapOMD::PointingDeviceUp(IMapWindow* Window, const TMapCoordF& P, TMouseButton Button, TShiftState Shift) {
  Ref<IOperatingMode> top = Top();
  if (!top) return;
  OmdGuarded("TMapOMD.PointingDeviceUp: ", [&] {
    if (Button == mbRight) {
      if (top->CanPopup() || (top->CanSnap() & SnapBit(stClick))) return;
      top->PointingDeviceUp(Window, P, true);
      return;
    }
    top->PointingDeviceUp(Window, P, CombinedShift(top.get(), Shift));
  });
}

void TMapOMD::PointingDeviceClick(IMapWindow* Window, const TMapCoordF& P, TMouseButton Button, TShiftState Shift) {
  Ref<IOperatingMode> top = Top();
  if (!top || Button == mbMiddle) return;
  OmdGuarded("TMapOMD.PointingDeviceClick: ", [&] {
    if (Button == mbRight) {
      IMapWindow* active = ActiveWindowOr(Window);
      if (top->CanPopup())
        top->Popup(active, P);
      else if (!(top->CanSnap() & SnapBit(stClick)))
        top->PointingDeviceClick(active, P, true);
      return;
    }
    top->PointingDeviceClick(Window, P, CombinedShift(top.get(), Shift));
  });
}

void TMapOMD::PointingDeviceDblClick(IMapWindow* Window, const TMapCoordF& P, TMouseButton Button,
                                     TShiftState Shift) {
  Ref<IOperatingMode> top = Top();
  if (!top || Button == mbMiddle) return;
  OmdGuarded("TMapOMD.PointingDblClic: ", [&] {
    if (Button == mbRight) {
      if (!top->CanPopup() && !(top->CanSnap() & SnapBit(stClick)))
        top->PointingDeviceDblClick(ActiveWindowOr(Window), P, true);
      return;
    }
    top->PointingDeviceDblClick(Window, P, CombinedShift(top.get(), Shift));
  });
}

void TMapOMD::PointingDeviceEnter(IMapWindow* Window) {
  Ref<IOperatingMode> top = Top();
  if (!top) return;
  OmdGuarded("TMapOMD.PointingDeviceEnter: ", [&] { top->PointingDeviceEnter(ActiveWindowOr(Window)); });
}

void TMapOMD::PointingDeviceLeave(IMapWindow* Window) {
  Ref<IOperatingMode> top = Top();
  if (!top) return;
  OmdGuarded("TMapOMD.PointingDeviceLeave: ", [&] { top->PointingDeviceLeave(ActiveWindowOr(Window)); });
  HideSnapMark();
}

void TMapOMD::SnapClick(IMapWindow* Window, const TMapCoordF& P) {
  if (!Window) return;
  TOmdWaitCursor wait;
  const int winID = Window->FetchWinID();
  Ref<IMapProjection> projection = Window->GetProjection();
  Ref<IMapViewMgrs> mgrs = ViewMgrs();
  Ref<ISnapMgr> snap = mgrs ? mgrs->Snap() : nullptr;
  TSnapInfo info;
  TMapCoordF snapped;
  if (snap && snap->Snap(winID, projection, P, info, snapped)) {
    OmdSnapStatus("Příchyt k vrstvě " + LayerTypeName(info.Layer, false));
    OmdBeep(btSnap);
    if (Ref<IOperatingMode> top = Top()) top->SnapTo(Window, snapped, stClick, info);
    return;
  }
  // A vertex within the radius wins over the grid.
  TMapCoordF node;
  if (GridNode(Window, P, node)) {
    OmdSnapStatus("Příchyt k mřížce");
    if (Ref<IOperatingMode> top = Top()) top->SnapTo(Window, node, stGrid, TSnapInfo{});
    return;
  }
  OmdBeep(btError);
}

bool TMapOMD::GridNode(IMapWindow* Window, const TMapCoordF& P, TMapCoordF& Node) {
  Ref<IGridMgr> grid = GridMgr ? GridMgr() : nullptr;
  Ref<IMapProjection> projection = Window ? Window->GetProjection() : nullptr;
  if (!grid || !projection || !grid->GetWindowSnap(Window->FetchWinID())) return false;
  Node = grid->Snap(P);
  double d = std::hypot(Node.Y - P.Y, Node.X - P.X);
  if (d < 0.0001) d = 0;
  return d < SnapRadiusPixels() * projection->OnePixelSize();
}

void TMapOMD::ShowSnapMark(IMapWindow* Window, const TMapCoordF& P) {
  Ref<IOperatingMode> top = Top();
  if (!Window || !top || !(top->CanSnap() & SnapBit(stClick))) {
    HideSnapMark();
    return;
  }
  TSnapMark mark;
  Ref<IMapViewMgrs> mgrs = ViewMgrs();
  Ref<ISnapMgr> snap = mgrs ? mgrs->Snap() : nullptr;
  TMapCoordF at;
  if (snap && snap->SnapPreview(Window->FetchWinID(), Window->GetProjection(), P, at)) {
    mark = TSnapMark{Window->FetchWinID(), at, false};
  } else if (GridNode(Window, P, at)) {
    mark = TSnapMark{Window->FetchWinID(), at, true};
  }
  const bool same = mark.WinID == FSnapMark.WinID && mark.Grid == FSnapMark.Grid && mark.P == FSnapMark.P;
  if (same) return;
  const int old = FSnapMark.WinID;
  FSnapMark = mark;
  IMapWindows* windows = ViewMapWindows();
  if (!windows) return;
  if (old >= 0 && old != mark.WinID)
    if (IMapWindow* w = windows->Window(old)) w->RedrawModes();
  Window->RedrawModes();
}

void TMapOMD::HideSnapMark() {
  if (FSnapMark.WinID < 0) return;
  const int old = FSnapMark.WinID;
  FSnapMark = TSnapMark{};
  if (IMapWindows* windows = ViewMapWindows())
    if (IMapWindow* w = windows->Window(old)) w->RedrawModes();
}

void TMapOMD::MakeMouseSnap() {
  Ref<IOperatingMode> top = Top();
  IMapWindows* windows = ViewMapWindows();
  IMapWindow* active = windows ? windows->Active() : nullptr;
  if (!top || !active) return;
  const TMapCoordF p = top->ActiveCoord();
  struct TMaking {
    bool& Flag;
    explicit TMaking(bool& F) : Flag(F) { Flag = true; }
    ~TMaking() { Flag = false; }
  } making(FMakingSnap);
  SnapClick(active, p);
}

void TMapOMD::WindowPaint(IMapWindow* Window, const Ref<IMapCanvas>& Canvas) {
  if (FOMChain.empty() || !Canvas) return;
  OmdGuarded("TMapOMD.PointingDevicePaint: ", [&] {
    // Bottom first, so that the top mode's drawing lies over the others'.
    const std::vector<Ref<IOperatingMode>> chain = FOMChain;
    for (const Ref<IOperatingMode>& m : chain) m->WindowPaint(Window, Canvas);
    Ref<IOperatingMode> top = Top();
    if (!top) return;
    if (FSnapMark.WinID >= 0 && FSnapMark.WinID == Window->FetchWinID() && (top->CanSnap() & SnapBit(stClick))) {
      // Where the right button would snap: a square on a vertex or line, a diamond on the grid.
      const TPointType kind = FSnapMark.Grid ? ptDiamond : ptRect;
      Canvas->DrawPoint(FSnapMark.P, 0xFFFFFFFFu, kind, ps11, 1, 1);
      Canvas->DrawPoint(FSnapMark.P, SnapMarkColor, kind, ps11, 0, 0);
      Canvas->DrawPoint(FSnapMark.P, SnapMarkColor, kind, ps9, 0, 0);
    }
    const TMapCoordF p = top->ActiveCoord();
    if (OmdIsNullPoint(p)) return;
    const TPointSize size = SensitivityMarkSize(FCfg.Sensitivity);
    Canvas->DrawPoint(p, 0xFFFFFFFFu, ptStar, size, 1, 0);
    Canvas->DrawPoint(p, 0xFF000080u, ptStar, size, 0, 0);
    Canvas->DrawPoint(p, 0xFF000080u, ptStar, size, 0, 1);
  });
}

void TMapOMD::SkewWheel(bool Up) {
  auto skew = QueryInterface<IOMSkewView>(Top());
  if (!skew) return;
  if (Up)
    skew->WheelUp();
  else
    skew->WheelDown();
}

bool TMapOMD::CanViewActive() {
  Ref<IOperatingMode> top = Top();
  return top && top->IsActiveRect();
}

std::string TMapOMD::Hint() {
  Ref<IOperatingMode> top = Top();
  return top ? top->Hint() : std::string();
}

// --- the top mode's commands -------------------------------------------------------------------

#define KORVI_OMD_TEST(Name)                     \
  bool TMapOMD::Name() {                         \
    Ref<IOperatingMode> top = Top();             \
    return top && top->Name();                   \
  }
#define KORVI_OMD_COMMAND(Name)                  \
  void TMapOMD::Name() {                         \
    if (Ref<IOperatingMode> top = Top()) top->Name(); \
  }

KORVI_OMD_TEST(CanDeleteSelect)
KORVI_OMD_TEST(CanCutSelect)
KORVI_OMD_TEST(CanCopySelect)
KORVI_OMD_TEST(CanPasteSelect)
KORVI_OMD_TEST(CanUndo)
KORVI_OMD_TEST(CanRedo)
KORVI_OMD_TEST(CanSelectAll)
KORVI_OMD_TEST(CanUnselectAll)
KORVI_OMD_TEST(CanInvertSelect)
KORVI_OMD_TEST(CanAccept)
KORVI_OMD_TEST(CanClear)
KORVI_OMD_COMMAND(DeleteSelect)
KORVI_OMD_COMMAND(Undo)
KORVI_OMD_COMMAND(Redo)
KORVI_OMD_COMMAND(SelectAll)
KORVI_OMD_COMMAND(UnselectAll)
KORVI_OMD_COMMAND(InvertSelect)
KORVI_OMD_COMMAND(Clear)

#undef KORVI_OMD_TEST
#undef KORVI_OMD_COMMAND

std::string TMapOMD::UndoCaption() {
  Ref<IOperatingMode> top = Top();
  return top ? top->UndoCaption() : std::string();
}

std::string TMapOMD::RedoCaption() {
  Ref<IOperatingMode> top = Top();
  return top ? top->RedoCaption() : std::string();
}

void TMapOMD::CutSelect() {
  Ref<IOperatingMode> top = Top();
  if (!top) return;
  auto list = MakeRef<TMapObjects>();
  top->CutSelect(list);
  if (list->Count() > 0) list->CopyToClipBoard();
}

void TMapOMD::CopySelect() {
  Ref<IOperatingMode> top = Top();
  if (!top) return;
  auto list = MakeRef<TMapObjects>();
  top->CopySelect(list);
  if (list->Count() > 0) list->CopyToClipBoard();
}

void TMapOMD::PasteSelect() {
  Ref<IOperatingMode> top = Top();
  if (!top) return;
  auto list = MakeRef<TMapObjects>();
  std::string error;
  if (list->PasteFromClipBoard(error))
    top->PasteSelect(list);
  else
    MessageError(error);
}

void TMapOMD::Accept() {
  Ref<IOperatingMode> top = Top();
  if (!top) return;
  top->Accept();
  // A mode that ended itself while accepting leaves the one beneath running.
  if (Top() == top) ModeDeactivate(ActiveMode());
}

TLines TMapOMD::SnapOutline() {
  TLines out;
  if (FMakingSnap) return out;
  const std::vector<Ref<IOperatingMode>> chain = FOMChain;
  for (const Ref<IOperatingMode>& m : chain) {
    TLines lines = m->SnapOutline();
    out.insert(out.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
  }
  return out;
}

// --- status ------------------------------------------------------------------------------------

std::string TMapOMD::RunningModesStr() {
  std::string out;
  const TModeActionCaption& caption = OmdActionCaptionHook();
  for (const Ref<IOperatingMode>& m : FOMChain) {
    std::string text;
    if (m->GetAction() != ModeNoAction && caption) text = caption(m->GetAction());
    if (text.empty()) text = OperatingModeName(m->GetModeType());
    if (text.empty()) continue;
    if (!out.empty()) out += " - ";
    out += text;
  }
  return out;
}

TMapCoordF TMapOMD::ActiveCoord() {
  Ref<IOperatingMode> top = Top();
  return top ? top->ActiveCoord() : TMapCoordF{};
}

TMapRectF TMapOMD::ActiveRect(float Angle) {
  Ref<IOperatingMode> top = Top();
  if (top && top->IsActiveRect()) return top->ActiveRect(Angle);
  TMapRectF r;
  r.Angle = Angle;
  return r;
}

}  // namespace korvi
