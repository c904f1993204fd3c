#pragma once
// The dispatcher's tests: recording modes whose behaviour a test sets per kind, a snap manager
// with a settable answer, a canvas that records the points drawn on it, and a fixture that puts
// the real dispatcher into the map view's registry of doubles beside a grid.

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mapview/T_MapCanvasOutline.h"
#include "mapview/tests/ViewTestKit.h"
#include "modes/M_OMD.h"
#include "modes/T_OperatingMode.h"
#include "ui/tests/UiTestUtils.h"

namespace korvi::omdtest {

// What the recording modes of a kind answer and do.
struct TBehaviour {
  TSnapTypes Snap = 0;
  bool Popup = false;
  bool MayFinish = true;
  bool Throw = false;
  TMapCoordF Coord;
  TLines Outline;
  bool CanUndo = false;
};

inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}
inline std::map<TOperatingModeType, TBehaviour>& Behaviour() {
  static std::map<TOperatingModeType, TBehaviour> b;
  return b;
}

inline std::string PointText(const TMapCoordF& P) {
  std::ostringstream s;
  s << P.Y << ";" << P.X;
  return s.str();
}

inline std::string WindowText(IMapWindow* W) { return W ? "w" + std::to_string(W->FetchWinID()) : "w-"; }

// A mode that writes every call into the log as "<kind's name>: <call>".
class TRecMode : public TOperatingMode {
public:
  using TOperatingMode::TOperatingMode;
  ~TRecMode() override { Rec("destroyed"); }

  const TBehaviour& B() { return Behaviour()[FModeType]; }
  void Rec(const std::string& What) { Log().push_back(std::string(OperatingModeName(FModeType)) + ": " + What); }
  void Event(const char* Name, IMapWindow* W, const TMapCoordF& P, bool Shift) {
    Rec(std::string(Name) + " " + WindowText(W) + " " + PointText(P) + (Shift ? " shift" : ""));
    if (B().Throw) throw Exception("porucha režimu");
  }

  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override {
    Rec("load " + Section + (Cfg ? "" : " (no store)"));
  }
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override {
    Rec("save " + Section);
    if (Cfg) Cfg->WriteString(Section, "Saved", "1");
  }
  void RefreshCfg() override { Rec("refresh"); }
  bool CanFinish() override { return B().MayFinish; }
  void SignalActivate(bool Started) override { Rec(Started ? "activate started" : "activate"); }
  void SignalDeactivate(bool Finished) override { Rec(Finished ? "deactivate finished" : "deactivate"); }
  TMapCoordF ActiveCoord() override { return B().Coord; }
  TSnapTypes CanSnap() override { return B().Snap; }
  bool CanPopup() override { return B().Popup; }
  bool CanUndo() override { return B().CanUndo || TOperatingMode::CanUndo(); }
  void Undo() override {
    if (B().CanUndo)
      Rec("undo");
    else
      TOperatingMode::Undo();
  }
  bool CanAccept() override { return true; }
  void Accept() override { Rec("accept"); }
  void Clear() override { Rec("clear"); }
  std::string Hint() override { return std::string("nápověda ") + OperatingModeName(FModeType); }
  void PointingDeviceMove(IMapWindow* W, const TMapCoordF& P, bool S) override { Event("move", W, P, S); }
  void PointingDeviceDown(IMapWindow* W, const TMapCoordF& P, bool S) override { Event("down", W, P, S); }
  void PointingDeviceUp(IMapWindow* W, const TMapCoordF& P, bool S) override { Event("up", W, P, S); }
  void PointingDeviceClick(IMapWindow* W, const TMapCoordF& P, bool S) override { Event("click", W, P, S); }
  void PointingDeviceDblClick(IMapWindow* W, const TMapCoordF& P, bool S) override { Event("dblclick", W, P, S); }
  void PointingDeviceEnter(IMapWindow* W) override { Rec("enter " + WindowText(W)); }
  void PointingDeviceLeave(IMapWindow* W) override { Rec("leave " + WindowText(W)); }
  void SnapTo(IMapWindow* W, const TMapCoordF& P, TSnapType Type, const TSnapInfo& Info) override {
    Rec(std::string("snap ") + SnapTypeCaption(Type) + " " + WindowText(W) + " " + PointText(P) +
        (Info.Layer != ltNone ? " " + Info.TableName : ""));
  }
  void Popup(IMapWindow* W, const TMapCoordF& P) override { Rec("popup " + WindowText(W) + " " + PointText(P)); }
  void WindowPaint(IMapWindow* W, const Ref<IMapCanvas>&) override {
    Rec("paint " + WindowText(W));
    if (B().Throw) throw Exception("porucha kreslení");
  }
  TLines SnapOutline() override { return B().Outline; }
};

// A snap manager that finds the object it is told to, and counts the mode outlines it was offered.
class TSnapDouble : public virtual ISnapMgr, public virtual TInterfacedObject {
public:
  void ObjectAdd(int, const TSnapInfo&) override {}
  void ObjectDelete(int, const TSnapInfo&) override {}
  void OutlineAdd(int, const TDynCoordIArray&, bool) override {}
  void OutlineClear(int) override {}
  bool GetDismountDef(std::uint8_t) override { return false; }
  bool Snap(int WinID, const Ref<IMapProjection>&, const TMapCoordF& Mouse, TSnapInfo& Info,
            TMapCoordF& Coord) override {
    Asked.push_back(Mouse);
    if (Ref<IMapOMD> omd = ViewOMD()) OutlinesOffered.push_back(static_cast<int>(omd->SnapOutline().size()));
    if (!Found) return false;
    Info = Object;
    Coord = At;
    return true;
  }
  bool Found = false;
  TSnapInfo Object;
  TMapCoordF At;
  std::vector<TMapCoordF> Asked;
  std::vector<int> OutlinesOffered;
};

// Records the points drawn on it: "colour type size dx dy at".
class TPointCanvas : public TMapCanvasOutline {
public:
  TPointCanvas() : TMapCanvasOutline(400, 300) {}
  void DrawPoint(const TMapCoordF& P, TARGB Color, TPointType Type, TPointSize Size, int DX, int DY) override {
    std::ostringstream s;
    s << std::hex << Color << std::dec << " " << int(Type) << " " << int(Size) << " " << DX << " " << DY << " "
      << PointText(P);
    Points.push_back(s.str());
  }
  std::vector<std::string> Points;
};

class TOmdFixture : public viewkit::TViewFixture {
protected:
  void SetUp() override {
    TViewFixture::SetUp();
    Log().clear();
    Behaviour().clear();
    Dispatcher = MakeRef<TMapOMD>();
    Reg->FOMD = Dispatcher;
    Reg->FSnap = Snap = MakeRef<TSnapDouble>();
    Grid = MakeRef<TGridMgr>();
    Grid->SetOrigin(TMapCoordF{737500, 1042500});
    Dispatcher->GridMgr = [this]() -> Ref<IGridMgr> { return Grid; };
    Sound->Beeps.clear();
  }
  void TearDown() override {
    SetModeActionCaption(nullptr);
    Reg->FOMD = nullptr;
    Dispatcher = nullptr;
    TViewFixture::TearDown();
    Log().clear();
  }
  // Registers the recording mode under the kind with the class name given.
  void Register(TOperatingModeType Mode, const char* ClassName) {
    Dispatcher->RegisterMode(Mode, ModeClass<TRecMode>(ClassName));
  }
  // The log since the last call.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(Log());
    return out;
  }

  Ref<TMapOMD> Dispatcher;
  Ref<TSnapDouble> Snap;
  Ref<TGridMgr> Grid;
};

}  // namespace korvi::omdtest
