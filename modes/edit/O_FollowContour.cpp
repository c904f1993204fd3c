#include "modes/edit/O_FollowContour.h"

#include <QCursor>

#include <cmath>

#include "base/R_Conv.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "config/M_Sound.h"
#include "mapview/T_MapWindow.h"
#include "modes/O_Measure.h"
#include "modes/O_View.h"
#include "modes/edit/O_EditArea.h"
#include "modes/edit/O_EditLine.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Progress.h"
#include "ui/I_MapCfg.h"

namespace korvi {

namespace {

Ref<ISnapMgr> FollowSnap() {
  Ref<IMapViewMgrs> m = ViewMgrs();
  return m ? m->Snap() : nullptr;
}

IMapWindow* FollowActiveWindow() {
  IMapWindows* w = ViewMapWindows();
  return w ? w->Active() : nullptr;
}

// Whole thousandths, each coordinate to the nearest integer of them.
TDynCoordFArray FollowThousandths(const TDynCoordFArray& Line) {
  TDynCoordFArray out;
  out.reserve(Line.size());
  for (const TMapCoordF& p : Line) out.push_back(TMapCoordF{std::round(p.Y * 1000) / 1000, std::round(p.X * 1000) / 1000});
  return RemoveDuplicateCoords(out);
}

double FollowDirection(const TMapCoordF& Q, const TMapCoordF& E, const TMapCoordF& P) {
  return NormalizeAngle(Angle3Points(Q, E, P, true));
}

}  // namespace

// --- the polyline -------------------------------------------------------------------------------

bool TOMFollowContour::AppendPoint(const TMapCoordF& P) {
  const int n = static_cast<int>(FLine.size());
  if (n > 0) {
    const TMapCoordF last = FLine[n - 1];
    // The segment from the end to P is followed already: the contour has come back.
    for (int i = 0; i + 2 < n; ++i)
      if (FLine[i] == last && FLine[i + 1] == P) return false;
  }
  FLine.push_back(P);
  return true;
}

void TOMFollowContour::SaveToMemory(const std::string& Caption) {
  ++FMemoryIndex;
  FMemory.resize(FMemoryIndex + 1);
  FMemory[FMemoryIndex] = TMemoryItem{FLine, Caption};
}

void TOMFollowContour::FindSolutions(int WinId) {
  FSol.clear();
  if (FLine.size() < 2) return;
  Ref<ISnapMgr> snap = FollowSnap();
  double len = 0;
  if (snap) snap->FollowEdge(WinId, TAbscissa{FLine[FLine.size() - 2], FLine.back()}, len, FSol);
}

void TOMFollowContour::Follow(int WinId, TAbscissa A) {
  Ref<ISnapMgr> snap = FollowSnap();
  FLastSteps = 0;
  if (!snap) return;
  if (snap->GetOutlineReduced(WinId)) {
    MapMsgWarning("Následovat redukovanou kresbu",
                  "Následovaná linie nebude obsahovat všechny detaily.<br>Pro vykreslení byly použity redukované "
                  "vrstvy.<br>Zmenšete meřítko a překreslete mapový výřez.");
    snap->SetOutlineReduced(WinId, false);
  }
  const int segments = snap->OutlineSegmentCount(WinId);
  ProgressStart(pmProgress, 0, "Vyhledávám linii mezi " + FormatNumber(segments, 3, false) + " úsečkami",
                "Chcete skutečně přerušit průběh?");
  struct TDone {
    ~TDone() { ProgressDone(); }
  } done;
  // Each step takes one piece of an outline; a walk of more steps than the cache holds segments
  // goes round in it. (Counting the cache's outlines instead would stop the walk round a lawn,
  // one outline of four segments, at its first corner.)
  const int maxSteps = std::max(segments, 1);
  for (;;) {
    FSol.clear();
    double len = 0;
    snap->FollowEdge(WinId, A, len, FSol);
    ++FLastSteps;
    ProgressIncrement();
    if (ProgressInterrupted()) break;
    const TMapCoordF j = CoordAlongSegment(A.P1, A.P2, len, 0);
    if (FSol.empty()) {
      AppendPoint(j);
      break;
    }
    if (!FGoFar && FSol.size() > 1) {
      AppendPoint(j);
      break;
    }
    A = FSol.front();
    FSol.clear();
    if (CoordDistance(j, A.P1) >= 0.0001 && !AppendPoint(j)) break;
    if (!AppendPoint(A.P1)) break;
    if (FLastSteps >= maxSteps) break;
  }
  FSolIndex = 0;
}

// --- commands -----------------------------------------------------------------------------------

void TOMFollowContour::Left() {
  if (FSolIndex > 0) {
    --FSolIndex;
    RedrawModes();
  }
}

void TOMFollowContour::Right() {
  if (FSolIndex < static_cast<int>(FSol.size()) - 1) {
    ++FSolIndex;
    RedrawModes();
  }
}

void TOMFollowContour::Go() {
  IMapWindow* win = FollowActiveWindow();
  if (!win || FSolIndex < 0 || FSolIndex >= static_cast<int>(FSol.size())) return;
  Follow(win->FetchWinID(), FSol[FSolIndex]);
  SaveToMemory("následuj linii");
  RedrawModes();
}

void TOMFollowContour::DeleteLastLine() {
  if (FLine.size() < 3)
    FLine.clear();
  else
    FLine.pop_back();
  if (IMapWindow* win = FollowActiveWindow())
    FindSolutions(win->FetchWinID());
  else
    FSol.clear();
  FSolIndex = 0;
  SaveToMemory("vymazat poslední bod");
  RedrawModes();
}

void TOMFollowContour::Clear() {
  FLine.clear();
  FSol.clear();
  FSolIndex = 0;
  SaveToMemory("vymazat celou čáru");
  RedrawModes();
}

void TOMFollowContour::Restore() {
  FLine = FMemory[FMemoryIndex].Line;
  if (IMapWindow* win = FollowActiveWindow())
    FindSolutions(win->FetchWinID());
  else
    FSol.clear();
  FSolIndex = 0;
  RedrawModes();
}

void TOMFollowContour::Undo() {
  if (!CanUndo()) return;
  --FMemoryIndex;
  Restore();
}

void TOMFollowContour::Redo() {
  if (!CanRedo()) return;
  ++FMemoryIndex;
  Restore();
}

std::string TOMFollowContour::UndoCaption() { return CanUndo() ? FMemory[FMemoryIndex].Caption : std::string(); }

std::string TOMFollowContour::RedoCaption() { return CanRedo() ? FMemory[FMemoryIndex + 1].Caption : std::string(); }

TMapRectF TOMFollowContour::ActiveRect(float Angle) {
  TMapRectF r = CoordsRect(FLine, Angle);
  for (const TAbscissa& s : FSol) {
    r = MapRectIncludePoint(r, s.P1);
    r = MapRectIncludePoint(r, s.P2);
  }
  return r;
}

// --- configuration and hand-over ----------------------------------------------------------------

void TOMFollowContour::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (Cfg) FGoFar = Cfg->ReadBool(Section, "GoFar", true);
}

void TOMFollowContour::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (Cfg) Cfg->WriteBool(Section, "GoFar", FGoFar);
}

void TOMFollowContour::SignalActivate(bool Started) {
  FActive = true;
  SetMapCursor(ViewModeCursor("CUR_CROSSSELECT"), false);
  if (!Started) return;
  if (Ref<IMapOMD> omd = ViewOMD()) {
    const TOperatingModeType beneath = omd->GetPreviousMode(omFollowContour);
    Ref<IOperatingMode> mode = beneath != omNone ? omd->GetRunningMode(beneath) : nullptr;
    if (beneath == omMeasureDistance) {
      if (auto m = QueryInterface<IOMMeasureDistance>(mode)) FLine = m->GetFollowContour();
    } else if (beneath == omEditLine) {
      if (auto m = QueryInterface<IOMEditLine>(mode)) FLine = m->GetFollowContour();
    } else if (beneath == omEditArea) {
      if (auto m = QueryInterface<IOMEditArea>(mode)) FLine = m->FetchFollowContour();
    }
  }
  FMemory.assign(1, TMemoryItem{FLine, ""});
  FMemoryIndex = 0;
}

void TOMFollowContour::SignalDeactivate(bool Finished) {
  FActive = false;
  if (!Finished) return;
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd) return;
  const TOperatingModeType active = omd->ActiveMode();
  Ref<IOperatingMode> mode = omd->GetRunningMode(active);
  const TDynCoordFArray line = FollowThousandths(FLine);
  if (active == omMeasureDistance) {
    if (auto m = QueryInterface<IOMMeasureDistance>(mode)) m->SetFollowContour(line);
  } else if (active == omEditLine) {
    if (auto m = QueryInterface<IOMEditLine>(mode)) m->SetFollowContour(line);
  } else if (active == omEditArea) {
    if (auto m = QueryInterface<IOMEditArea>(mode)) m->PutFollowContour(NormalizeContour(line));
  }
}

// --- pointer ------------------------------------------------------------------------------------

void TOMFollowContour::PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  if (!MapWin) return;
  const int win = MapWin->FetchWinID();
  if (!Shift && !FSol.empty() && FSolIndex >= 0 && FSolIndex < static_cast<int>(FSol.size())) {
    Follow(win, FSol[FSolIndex]);
    SaveToMemory("následuj");
    RedrawModes();
    return;
  }
  Ref<ISnapMgr> snap = FollowSnap();
  TAbscissa a;
  if (!snap || !snap->NearOutline(win, RP, a) || a.P1 == a.P2) {
    if (Ref<IMapViewMgrs> m = ViewMgrs())
      if (Ref<ISoundMgr> sound = m->Sound()) sound->Beep(btError);
    return;
  }
  // The pressed point lies on the left of the direction of following.
  if (SignedDistanceToLine(RP, a.P1, a.P2) < 0) std::swap(a.P1, a.P2);
  const TMapCoordF f = NearestPointOnSegment(RP, a.P1, a.P2);
  if (f == a.P1) {
    AppendPoint(a.P1);
  } else {
    // The start is the junction behind the pressed point, or the segment's start.
    TAbscisses back;
    double len = 0;
    snap->FollowEdge(win, TAbscissa{f, a.P1}, len, back);
    AppendPoint(back.empty() ? a.P1 : CoordAlongSegment(f, a.P1, len, 0));
  }
  Follow(win, TAbscissa{FLine.back(), a.P2});
  SaveToMemory("zahájit následování");
  RedrawModes();
}

void TOMFollowContour::PointingDeviceMove(IMapWindow*, const TMapCoordF& RP, bool) {
  SetMapCursor(ViewModeCursor("CUR_CROSSSELECT"), true);
  UpdateHint();
  if (FLine.size() < 2) return;
  const TMapCoordF q = FLine[FLine.size() - 2], e = FLine.back();
  const double pointer = FollowDirection(q, e, RP);
  double best = 1000;
  int index = FSolIndex;
  for (int i = 0; i < static_cast<int>(FSol.size()); ++i) {
    const double diff = std::fabs(FollowDirection(q, e, FSol[i].P2) - pointer);
    if (diff < best) {
      best = diff;
      index = i;
    }
  }
  if (index != FSolIndex) {
    FSolIndex = index;
    UpdateHint();
    RedrawModes();
  }
}

// --- painting -----------------------------------------------------------------------------------

void TOMFollowContour::WindowPaint(IMapWindow*, const Ref<IMapCanvas>& MC) {
  if (!MC) return;
  const auto colour = [this](TARGB C) { return FActive ? C : (C & 0x00FFFFFFu) | 0x50000000u; };
  IMCPen* pen = MC->GetPen();
  pen->SetDashStyle(dsSolid);
  pen->SetStartCap(lcNone);
  pen->SetEndCap(lcNone);
  pen->SetWidth(TMapSize{0.6, muPoint});
  pen->SetColor(colour(0xFF0000FFu));
  if (FLine.size() > 1) MC->DrawLine(FLine);
  MC->DrawPoints(FLine, colour(0xFFFF0000u), ptFullRect, ps3, 0, 0);
  if (!FLine.empty()) MC->DrawPoint(FLine.front(), colour(0xFFFF0000u), ptFullRect, ps5, 0, 0);
  pen->SetWidth(TMapSize{1.2, muPoint});
  pen->SetColor(colour(0xFFFFFFFFu));
  for (const TAbscissa& s : FSol) MC->DrawLine(TDynCoordFArray{s.P1, s.P2});
  if (FSolIndex >= 0 && FSolIndex < static_cast<int>(FSol.size())) {
    pen->SetWidth(TMapSize{1.8, muPoint});
    pen->SetColor(colour(0xFFFFFF00u));
    pen->SetEndCap(lcArrow);
    MC->DrawLine(TDynCoordFArray{FSol[FSolIndex].P1, FSol[FSolIndex].P2});
    pen->SetEndCap(lcNone);
  }
  UpdateHint();
}

void TOMFollowContour::UpdateHint() {
  FHint = FSol.empty() ? "vybrat výchozí linii (klikněte vlevo od směru následování)"
                       : "následovat " + std::to_string(FSolIndex + 1) + " linii ze " + std::to_string(FSol.size()) +
                             " (shift - nová výchozí linie)";
}

void RegisterFollowContourMode(IMapOMD& Omd) {
  Omd.RegisterMode(omFollowContour, ModeClass<TOMFollowContour>("TOMFollowContour"));
}

}  // namespace korvi
