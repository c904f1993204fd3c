#include "modes/edit/O_EditLine.h"

#include <QCursor>
#include <algorithm>
#include <cmath>

#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "config/M_Sound.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapWindow.h"
#include "modes/R_MapCursors.h"
#include "objects/I_ObjServices.h"
#include "objects/R_StreetLap.h"
#include "objects/T_ObjArc.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjEllipse.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "rtl/DateTime.h"
#include "ui/I_MapCfg.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

// The pick tolerance of the dispatcher's sensitivities in pixels, most precise first.
constexpr int TolerancePixels[] = {1, 3, 5, 10, 15};
constexpr TPointSize SmallSizes[] = {ps3, ps3, ps3, ps5, ps7};
constexpr TPointSize FirstSizes[] = {ps5, ps5, ps5, ps7, ps11};
constexpr TPointSize SelectSizes[] = {ps9, ps9, ps9, ps13, ps17};
constexpr TPointSize CrossSizes[] = {ps11, ps11, ps11, ps15, ps19};
// A drag on empty space released this soon counts as a click (in days).
constexpr double ClickTime = 0.1 / 86400.0;
// The largest turn of the parallel line's corners that is mitred (15°).
constexpr double EquidistantMaxAngle = 0.2617994;

int SensitivityIndex() {
  Ref<IMapOMD> omd = ViewOMD();
  int s = omd ? omd->Sensitivity() : 2;
  return std::clamp(s, 0, 4);
}

bool Placed(const TMapCoordF& P) { return std::fabs(P.Y) >= 0.0001 || std::fabs(P.X) >= 0.0001; }

double Dist(const TMapCoordF& A, const TMapCoordF& B) {
  const double d = std::hypot(A.Y - B.Y, A.X - B.X);
  return d < 0.0001 ? 0 : d;
}

void Beep(TBeepType Type) {
  Ref<IMapViewMgrs> mgrs = ViewMgrs();
  if (Ref<ISoundMgr> sound = mgrs ? mgrs->Sound() : nullptr) sound->Beep(Type);
}

IMapWindow* ActiveWindow() {
  IMapWindows* windows = ViewMapWindows();
  return windows ? windows->Active() : nullptr;
}

const char* HitCursorName(TELMovingMode Mode) {
  switch (Mode) {
    case TELMovingMode::mmInsert: return "CUR_CROSSINSERT";
    case TELMovingMode::mmCreate: return "CUR_CROSS";
    case TELMovingMode::mmMove: return "CUR_CROSSMOVE";
    case TELMovingMode::mmSelect:
    case TELMovingMode::mmSelectLine:
    case TELMovingMode::mmEquidistantSelect: return "CUR_CROSSSELECT";
    case TELMovingMode::mmCutNone: return "CUR_CUTDOWN";
    case TELMovingMode::mmCutPoint:
    case TELMovingMode::mmCutLine: return "CUR_CUTUP";
    case TELMovingMode::mmCutSelect: return "CUR_CUTSELECT";
    case TELMovingMode::mmEraseNone: return "CUR_ERASEDOWN";
    case TELMovingMode::mmErasePoint:
    case TELMovingMode::mmEraseLine: return "CUR_ERASEUP";
    case TELMovingMode::mmEraseSelect: return "CUR_ERASESELECT";
    case TELMovingMode::mmPaint: return "CUR_PAINT";
    case TELMovingMode::mmPaintSelect: return "CUR_PAINTSELECT";
    case TELMovingMode::mmPaintSelectLine: return "CUR_PAINTLINE";
    case TELMovingMode::mmEquidistant: return "CUR_CROSSLR";
    case TELMovingMode::mmSplitSelect: return "CUR_SELECT";
    default: return nullptr;
  }
}

bool AppAccepts(std::uint8_t Action, const Ref<IGrfObject>& Obj, IMapWindow* MapWin, const TMapCoordF& P,
                bool Shift) {
  Ref<IGrfAppInterfaceEx> app;
  if (Ref<ILayerGRF> layer = ObjLayerGrf()) app = QueryInterface<IGrfAppInterfaceEx>(layer->App());
  return !app || app->AcceptPointingDevice(Action, Obj, MapWin ? MapWin->FetchWinID() : -1, P, Shift ? ssShift : 0);
}

}  // namespace

std::string ElementName(int Index) { return "č. " + std::to_string(Index + 1); }
std::string PointName(int Index) { return "č. " + std::to_string(Index + 1); }
std::string EdgeName(int Index) { return std::to_string(Index + 1) + "-" + std::to_string(Index + 2); }

// --- the split list ------------------------------------------------------------------------------

TIntegerDynArray SplitListFromText(const std::string& Text) {
  TIntegerDynArray list;
  std::size_t at = 0;
  while (at <= Text.size()) {
    std::size_t end = Text.find(';', at);
    if (end == std::string::npos) end = Text.size();
    std::string piece = Text.substr(at, end - at);
    const std::size_t first = piece.find_first_not_of(" \t\r\n");
    const std::size_t last = piece.find_last_not_of(" \t\r\n");
    piece = first == std::string::npos ? std::string() : piece.substr(first, last - first + 1);
    int value = 0;
    if (!piece.empty() && CfgTextToInt(piece, value)) list.push_back(value);
    at = end + 1;
  }
  return list;
}

TIntegerDynArray ReadSplitList(IGrfObject& Obj) { return SplitListFromText(Obj.GetAppData("Split")); }

void WriteSplitList(IGrfObject& Obj, const TIntegerDynArray& List) { Obj.SetAppData("Split", ArrayToText(List, ";")); }

TIntegerDynArray SplitListWithout(const TIntegerDynArray& List, int Element) {
  TIntegerDynArray out;
  for (std::int32_t i : List) {
    if (i == Element) continue;
    out.push_back(i > Element ? i - 1 : i);
  }
  return out;
}

TIntegerDynArray SplitListAfterCut(const TLines& Elements, int E, int N) {
  const int count = static_cast<int>(Elements.size());
  if (count < 2 || E == N || E < 0 || N < 0 || E >= count || N >= count) return {};
  std::vector<bool> marked(static_cast<std::size_t>(count), false);
  marked[static_cast<std::size_t>(E)] = marked[static_cast<std::size_t>(N)] = true;
  TIntegerDynArray list{N};
  for (;;) {
    double best = 1e38;
    int bi = -1, bj = -1;
    for (int i = 0; i < count; ++i) {
      const TDynCoordFArray& ei = Elements[static_cast<std::size_t>(i)];
      if (ei.empty()) continue;
      for (int j = 0; j < count; ++j) {
        if (marked[static_cast<std::size_t>(i)] == marked[static_cast<std::size_t>(j)]) continue;
        const TDynCoordFArray& ej = Elements[static_cast<std::size_t>(j)];
        const double d = std::min(DistanceToPolyline(ei.front(), ej), DistanceToPolyline(ei.back(), ej));
        if (d < best) {
          best = d;
          bi = i;
          bj = j;
        }
      }
    }
    if (bi < 0) break;
    const int unmarked = marked[static_cast<std::size_t>(bi)] ? bj : bi;
    const int known = unmarked == bi ? bj : bi;
    marked[static_cast<std::size_t>(unmarked)] = true;
    if (ArrayExists(list, known)) list.push_back(unmarked);
  }
  double listed = 0, others = 0;
  for (int i = 0; i < count; ++i)
    (ArrayExists(list, i) ? listed : others) += PolylineLength(Elements[static_cast<std::size_t>(i)]);
  if (listed > others) {
    TIntegerDynArray complement;
    for (int i = 0; i < count; ++i)
      if (!ArrayExists(list, i)) complement.push_back(i);
    list = complement;
  }
  return list;
}

// --- creation and state --------------------------------------------------------------------------

TOMEditLine::TOMEditLine(TOperatingModeType ModeType, TDBAction Action)
    : TOMEdit(ModeType, Action), Clock([] { return Now(); }) {}

TOMEditLine::~TOMEditLine() = default;

void TOMEditLine::DoOnCreate() {
  FObj = Ref<IGrfObject>(new TObjLine());
  SEI = SPI = -1;
  TOMEdit::DoOnCreate();
  FElementIndex = 0;
}

Ref<IGrfLine> TOMEditLine::Line() { return QueryInterface<IGrfLine>(FObj); }

double TOMEditLine::Tolerance(IMapWindow* MapWin) {
  Ref<IMapProjection> pr = MapWin ? MapWin->GetProjection() : nullptr;
  return pr ? TolerancePixels[SensitivityIndex()] * pr->OnePixelSize() : 0;
}

void TOMEditLine::SignalActivate(bool Started) {
  TOMEdit::SignalActivate(Started);
  if (FMode == elmCut) SetMapCursor(MapCursor("CUR_CUTDOWN"), false);
  else if (FMode == elmErase) SetMapCursor(MapCursor("CUR_ERASEDOWN"), false);
}

TEditLineParams ReadEditLineParams(IMapCfgStorage& Cfg, const std::string& Section) {
  TEditLineParams p;
  const int mode = Cfg.ReadInteger(Section, "Mode", elmBasic);
  p.Mode = mode >= elmBasic && mode <= elmSplit ? static_cast<TEditLineMode>(mode) : elmBasic;
  p.ElementIndex = std::max(0, Cfg.ReadInteger(Section, "ElementIndex", 0));
  return p;
}

void WriteEditLineParams(IMapCfgStorage& Cfg, const std::string& Section, const TEditLineParams& Params) {
  Cfg.WriteInteger(Section, "Mode", Params.Mode);
  Cfg.WriteInteger(Section, "ElementIndex", Params.ElementIndex);
}

void TOMEditLine::SaveToMemory(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (Cfg) WriteEditLineParams(*Cfg, Section, TEditLineParams{FMode, FElementIndex});
}

void TOMEditLine::LoadFromMemory(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  const TEditLineParams p = ReadEditLineParams(*Cfg, Section);
  FMode = p.Mode;
  FElementIndex = p.ElementIndex;
  FSelect.clear();
}

// --- properties and commands ---------------------------------------------------------------------

void TOMEditLine::SetMode(TEditLineMode Value) {
  if (Value == FMode) return;
  FMode = Value;
  if (FMode == elmBasic) SetMapCursor(QCursor(Qt::CrossCursor), false);
  else if (FMode == elmCut) SetMapCursor(MapCursor("CUR_CUTDOWN"), false);
  else if (FMode == elmErase) SetMapCursor(MapCursor("CUR_ERASEDOWN"), false);
  RedrawModes();
}

void TOMEditLine::SetCreateAngle(float Value) {
  if (Value == FCreateAngle) return;
  FCreateAngle = Value;
  RedrawModes();
}

void TOMEditLine::SetCreateRadius(double Value) {
  if (Value == FCreateRadius) return;
  FCreateRadius = Value;
  RedrawModes();
}

void TOMEditLine::EnsureCurrentElement(IGrfLine& L) {
  if (FElementIndex >= L.ElementCount()) FElementIndex = L.ElementAdd({});
}

TDynCoordFArray TOMEditLine::GetFollowContour() {
  Ref<IGrfLine> l = Line();
  if (!l) return {};
  EnsureCurrentElement(*l);
  return l->GetElementCoords(FElementIndex);
}

void TOMEditLine::SetFollowContour(const TDynCoordFArray& Value) {
  Ref<IGrfLine> l = Line();
  if (!l) return;
  EnsureCurrentElement(*l);
  l->SetElementCoords(FElementIndex, Value);
  Memory("následovat linii");
  RedrawModes();
}

void TOMEditLine::DeleteLastPoint() {
  Ref<IGrfLine> l = Line();
  if (!l || FElementIndex >= l->ElementCount()) return;
  const int n = l->GetCoordCount(FElementIndex);
  if (n == 0) return;
  UnselectVertex(FElementIndex, n - 1);
  l->CoordDelete(FElementIndex, n - 1);
  Memory("vymazat poslední bod");
  Beep(btDeletePoint);
  RedrawModes();
}

void TOMEditLine::GoToPoint(bool Last) {
  Ref<IGrfLine> l = Line();
  if (!l || l->TotalCoordCount() < 2) return;
  TMapCoordF point;
  if (Last) {
    const int e = l->ElementCount() - 1;
    const int n = l->GetCoordCount(e);
    if (n == 0) return;
    point = l->GetCoord(e, n - 1);
  } else {
    if (l->GetCoordCount(0) == 0) return;
    point = l->GetCoord(0, 0);
  }
  IMapWindow* win = ActiveWindow();
  Ref<IMapProjection> pr = win ? win->GetProjection() : nullptr;
  if (!pr) return;
  pr->SetProjection(ViewMonitorResolution(), point, pr->Scale(), pr->Rotation());
  win->RedrawMap();
  win->Memory(Last ? "přesun na poslední bod" : "přesun na první bod", Last ? 434 : 433, wzClear);
}

void TOMEditLine::GoToFirstPoint() { GoToPoint(false); }
void TOMEditLine::GoToLastPoint() { GoToPoint(true); }

void TOMEditLine::SpinPoints() {
  Ref<IGrfLine> l = Line();
  if (!l || FElementIndex >= l->ElementCount()) return;
  FSelect.clear();
  l->CoordSwapAll(FElementIndex);
  Memory("převrácení orientace čáry");
  RedrawModes();
}

void TOMEditLine::CombineElements() {
  Ref<IGrfLine> l = Line();
  if (!l) return;
  FElementIndex = 0;
  FSelect.clear();
  l->ElementsCombine();
  Memory("spojení prvků čáry");
  RedrawModes();
}

void TOMEditLine::CreateNewElement() {
  Ref<IGrfLine> l = Line();
  if (!l) return;
  FElementIndex = l->ElementAdd({});
  FSelect.clear();
  RedrawModes();
}

void TOMEditLine::SelectNextElement() {
  Ref<IGrfLine> l = Line();
  if (!l || l->ElementCount() == 0) return;
  bool stay = false;
  if (FElementIndex < l->ElementCount()) {
    const int n = l->GetCoordCount(FElementIndex);
    for (int v = 0; v < n && !stay; ++v) stay = !IsVertexSelected(FElementIndex, v);
  }
  if (!stay) {
    ++FElementIndex;
    if (FElementIndex >= l->ElementCount()) FElementIndex = 0;
  }
  RemoveShortElements(0);
  if (FElementIndex < l->ElementCount())
    for (int v = 0; v < l->GetCoordCount(FElementIndex); ++v) FSelect.push_back({FElementIndex, v});
  RedrawModes();
}

int TOMEditLine::AllPointsCount() {
  Ref<IGrfLine> l = Line();
  return l ? l->TotalCoordCount() : 0;
}

int TOMEditLine::SelectElementPointsCount() {
  Ref<IGrfLine> l = Line();
  return l && FElementIndex < l->ElementCount() ? l->GetCoordCount(FElementIndex) : 0;
}

double TOMEditLine::LastLineLength() {
  Ref<IGrfLine> l = Line();
  if (!l || FElementIndex >= l->ElementCount()) return 0;
  const int n = l->GetCoordCount(FElementIndex);
  return n < 2 ? 0 : Dist(l->GetCoord(FElementIndex, n - 2), l->GetCoord(FElementIndex, n - 1));
}

double TOMEditLine::SelectLineLength() {
  Ref<IGrfLine> l = Line();
  return l && FElementIndex < l->ElementCount() ? l->ElementLength(FElementIndex) : 0;
}

double TOMEditLine::LineLength() { return FObj ? FObj->LineLength() : 0; }

int TOMEditLine::ElementCount() {
  Ref<IGrfLine> l = Line();
  return l ? l->ElementCount() : 0;
}

void TOMEditLine::Reduce(bool ElementsConstruct, double MaxSize) {
  Ref<IGrfLine> l = Line();
  if (!l) return;
  FElementIndex = 0;
  FSelect.clear();
  l->Reduce(ElementsConstruct, MaxSize);
  Memory("redukce vrcholů");
  RedrawModes();
}

void TOMEditLine::UpdateByStn() {
  Ref<IGrfLine> l = Line();
  if (!l) return;
  Ref<ILayerMgr> layers = ObjLayerMgr();
  Ref<IStnLaps> stn = layers ? QueryInterface<IStnLaps>(layers->GetLayer(ltStn)) : nullptr;
  const std::int32_t first = l->Store1(), second = l->Store2();
  const TStreetLap lap = MakeStreetLap(first, second);
  if (stn && stn->StreetLapExists(lap)) {
    Ref<IGrfLine> source = QueryInterface<IGrfLine>(stn->StreetLapObj(lap));
    if (!source) {
      MessageInfo("Objekt úseku nenalezen.");
      return;
    }
    l->SetElements(source->Elements());
    FSelect.clear();
    Memory("korespondence objektu a uliční sítě");
    RedrawModes();
  } else if (first != 0 || second != 0) {
    MessageInfo("Úsek uliční sítě neexistuje.<BR>Číslo úseku: " + std::to_string(first) + " - " +
                std::to_string(second));
  } else {
    MessageInfo("Objekt není propojen na uliční síť.");
  }
}

// --- the selection -------------------------------------------------------------------------------

bool TOMEditLine::IsVertexSelected(int E, int V) const {
  return std::find(FSelect.begin(), FSelect.end(), TELSelectRec{E, V}) != FSelect.end();
}

void TOMEditLine::SelectVertex(int E, int V) {
  if (!IsVertexSelected(E, V)) FSelect.push_back({E, V});
}

void TOMEditLine::UnselectVertex(int E, int V) {
  FSelect.erase(std::remove(FSelect.begin(), FSelect.end(), TELSelectRec{E, V}), FSelect.end());
}

void TOMEditLine::MakeVertexActive(int E, int V) {
  UnselectVertex(E, V);
  FSelect.push_back({E, V});
}

void TOMEditLine::SelectAll() {
  FSelect.clear();
  if (Ref<IGrfLine> l = Line())
    for (int e = 0; e < l->ElementCount(); ++e)
      for (int v = 0; v < l->GetCoordCount(e); ++v) FSelect.push_back({e, v});
  RedrawModes();
}

void TOMEditLine::UnselectAll() {
  FSelect.clear();
  RedrawModes();
}

void TOMEditLine::InvertSelect() {
  if (Ref<IGrfLine> l = Line())
    for (int e = 0; e < l->ElementCount(); ++e)
      for (int v = 0; v < l->GetCoordCount(e); ++v) {
        if (IsVertexSelected(e, v)) UnselectVertex(e, v);
        else FSelect.push_back({e, v});
      }
  RedrawModes();
}

TMapCoordF TOMEditLine::ActiveCoord() {
  Ref<IGrfLine> l = Line();
  if (!l || FMode != elmBasic) return {};
  if (!FSelect.empty()) return l->GetCoord(FSelect.back().Obj, FSelect.back().Point);
  if (FElementIndex >= l->ElementCount()) return {};
  const int n = l->GetCoordCount(FElementIndex);
  return n > 0 ? l->GetCoord(FElementIndex, n - 1) : TMapCoordF{};
}

TMapRectF TOMEditLine::ActiveRect(float Angle) {
  Ref<IGrfLine> l = Line();
  if (!l) return {};
  if (FSelect.empty() || FMode != elmBasic) return FObj->Rect(Angle);
  TMapRectF r{};
  r.Angle = Angle;
  for (const TELSelectRec& s : FSelect) r = MapRectIncludePoint(r, l->GetCoord(s.Obj, s.Point));
  return r;
}

// --- editing operations --------------------------------------------------------------------------

void TOMEditLine::DeleteVertex(IGrfLine& L, int E, int V) {
  L.CoordDelete(E, V);
  UnselectVertex(E, V);
  for (TELSelectRec& s : FSelect)
    if (s.Obj == E && s.Point > V) --s.Point;
}

void TOMEditLine::RemoveShortElements(int N) {
  FSelect.clear();
  Ref<IGrfLine> l = Line();
  if (!l) return;
  TIntegerDynArray split = ReadSplitList(*FObj);
  for (int e = l->ElementCount() - 1; e >= 0; --e) {
    if (l->GetCoordCount(e) > N) continue;
    l->ElementDelete(e);
    split = SplitListWithout(split, e);
    if (e < FElementIndex) --FElementIndex;
  }
  WriteSplitList(*FObj, split);
}

void TOMEditLine::CutAtVertex(IGrfLine& L, int E, int V) {
  const TDynCoordFArray coords = L.GetElementCoords(E);
  L.ElementAdd(TDynCoordFArray(coords.begin() + V, coords.end()));
  L.SetElementCoords(E, TDynCoordFArray(coords.begin(), coords.begin() + V + 1));
}

void TOMEditLine::CutAtSegment(IGrfLine& L, int E, int V, const TMapCoordF& P) {
  const TDynCoordFArray coords = L.GetElementCoords(E);
  const TMapCoordF q = ProjectPointOnLine(P, coords[static_cast<std::size_t>(V)], coords[static_cast<std::size_t>(V + 1)]);
  TDynCoordFArray tail{q};
  tail.insert(tail.end(), coords.begin() + V + 1, coords.end());
  L.ElementAdd(tail);
  TDynCoordFArray head(coords.begin(), coords.begin() + V + 1);
  head.push_back(q);
  L.SetElementCoords(E, head);
}

void TOMEditLine::EraseSegment(IGrfLine& L, int E, int V) {
  const TDynCoordFArray coords = L.GetElementCoords(E);
  TDynCoordFArray tail(coords.begin() + V + 1, coords.end());
  if (tail.size() == 1) tail.clear();
  L.ElementAdd(tail);
  TDynCoordFArray head(coords.begin(), coords.begin() + V + 1);
  if (head.size() == 1) head.clear();
  L.SetElementCoords(E, head);
  FSelect.clear();
}

void TOMEditLine::UpdateSplitList(int E, int N) {
  if (!FAllowSplit) return;
  Ref<IGrfLine> l = Line();
  if (!l) return;
  WriteSplitList(*FObj, SplitListAfterCut(l->Elements(), E, N));
}

void TOMEditLine::DeleteSelect() {
  Ref<IGrfLine> l = Line();
  if (!l) return;
  while (!FSelect.empty()) DeleteVertex(*l, FSelect.front().Obj, FSelect.front().Point);
  RemoveShortElements(0);
  Memory("vymazat vybrané body");
  Beep(btDeletePoint);
  RedrawModes();
}

void TOMEditLine::Clear() {
  Ref<IGrfLine> l = Line();
  if (!l) return;
  l->SetElementCount(0);
  FElementIndex = 0;
  FSelect.clear();
  Memory("vymazat celou čáru");
  Beep(btDeletePoint);
  RedrawModes();
}

// --- clipboard -----------------------------------------------------------------------------------

void TOMEditLine::CopySelect(const Ref<IMapObjects>& ClipBoard) {
  Ref<IGrfLine> l = Line();
  if (!l || !ClipBoard) return;
  auto addLine = [&](const TDynCoordFArray& Coords) {
    Ref<TObjLine> o(new TObjLine());
    o->ElementAdd(Coords);
    ClipBoard->Add(Ref<IMapObject>(o));
  };
  for (int e = 0; e < l->ElementCount(); ++e) {
    const TDynCoordFArray coords = l->GetElementCoords(e);
    std::vector<TDynCoordFArray> runs;
    TDynCoordFArray run;
    for (int v = 0; v < static_cast<int>(coords.size()); ++v) {
      if (IsVertexSelected(e, v)) {
        run.push_back(coords[static_cast<std::size_t>(v)]);
      } else if (!run.empty()) {
        runs.push_back(run);
        run.clear();
      }
    }
    if (!run.empty()) runs.push_back(run);
    if (runs.size() == 1 && runs[0].size() == coords.size()) {
      addLine(coords);
      continue;
    }
    for (const TDynCoordFArray& r : runs) {
      if (r.size() == 1) {
        Ref<TObjPoint> p(new TObjPoint());
        p->SetOrigin(r[0]);
        ClipBoard->Add(Ref<IMapObject>(p));
      } else {
        addLine(r);
      }
    }
  }
  Beep(btDeletePoint);
}

void TOMEditLine::CutSelect(const Ref<IMapObjects>& ClipBoard) {
  CopySelect(ClipBoard);
  DeleteSelect();
}

void TOMEditLine::PasteSelect(const Ref<IMapObjects>& ClipBoard) {
  Ref<IGrfLine> l = Line();
  if (!l || !ClipBoard) return;
  FSelect.clear();
  auto paste = [&](const TDynCoordFArray& Coords) {
    FElementIndex = l->ElementAdd(Coords);
    for (int v = 0; v < static_cast<int>(Coords.size()); ++v) FSelect.push_back({FElementIndex, v});
  };
  for (int i = 0; i < ClipBoard->Count(); ++i) {
    Ref<IGrfObject> o = QueryInterface<IGrfObject>(ClipBoard->GetObject(i));
    if (!o) continue;
    switch (o->Kind()) {
      case 1:
      case 4: paste(TDynCoordFArray{o->Origin()}); break;
      case 2:
        if (Ref<IGrfLine> src = QueryInterface<IGrfLine>(o))
          for (const TDynCoordFArray& e : src->Elements()) paste(e);
        break;
      case 3:
        if (Ref<IObjArea> src = QueryInterface<IObjArea>(o))
          for (TDynCoordFArray e : src->Elements()) {
            if (!e.empty()) e.push_back(e.front());
            paste(e);
          }
        break;
      case 5:
        if (Ref<IGrfEllipse> src = QueryInterface<IGrfEllipse>(o)) paste(src->Coords());
        break;
      case 9:
        if (Ref<IGrfArc> src = QueryInterface<IGrfArc>(o)) paste(src->Coords());
        break;
      default: break;
    }
  }
  Memory("vložení ze schránky");
  Beep(btInsertPoint);
  RedrawModes();
}

// --- completion ----------------------------------------------------------------------------------

bool TOMEditLine::CanAccept() {
  Ref<IGrfLine> l = Line();
  if (!l) return false;
  if (FAllowSplit) {
    const TIntegerDynArray split = ReadSplitList(*FObj);
    bool listed = false, other = false;
    for (int e = 0; e < l->ElementCount(); ++e) (ArrayExists(split, e) ? listed : other) = true;
    return listed && other;
  }
  if (!TOMEdit::CanAccept()) return false;
  for (int e = 0; e < l->ElementCount(); ++e)
    if (l->GetCoordCount(e) >= 2) return true;
  return FAllowEmpty;
}

void TOMEditLine::Accept() {
  RemoveShortElements(1);
  Ref<IGrfLine> l = Line();
  if (FAllowMoreElements || !l || l->ElementCount() < 2) {
    TOMEdit::Accept();
  } else {
    FAcceptRefused = true;
    MessageWarning("Objekt smí obsahovat pouze jeden prvek!");
  }
}

// --- construction --------------------------------------------------------------------------------

TMapCoordF TOMEditLine::ConstrainPoint(const TMapCoordF& P) {
  TMapCoordF r = P;
  Ref<IGrfLine> l = Line();
  if (!l || l->ElementCount() == 0 || FElementIndex >= l->ElementCount()) return r;
  const int n = l->GetCoordCount(FElementIndex);
  if (n == 0) return r;
  const TMapCoordF last = l->GetCoord(FElementIndex, n - 1);
  if (FCreateAngle > 0) {
    const TMapCoordF k = n >= 2 ? l->GetCoord(FElementIndex, n - 2) : OffsetCoord(last, 1, 0);
    const double theta = Angle3Points(P, last, k, true);
    const double snapped = std::nearbyint(theta / FCreateAngle) * FCreateAngle;
    const double phi = DirectionAngle(last, k, true) - snapped;
    r = PolarCoord(last, Dist(last, P), static_cast<float>(phi));
  }
  if (FCreateRadius > 0) r = CoordAlongSegment(last, r, FCreateRadius, 0);
  return r;
}

// --- the hover test ------------------------------------------------------------------------------

TELMovingMode TOMEditLine::HitTest(IMapWindow* MapWin, const TMapCoordF& P, bool, int& E, int& V, std::string& Hint) {
  E = V = -1;
  Hint.clear();
  Ref<IGrfLine> l = Line();
  if (!l) return TELMovingMode::mmNone;
  const double t = Tolerance(MapWin);
  const int count = l->ElementCount();
  const bool current = FElementIndex < count;
  const TIntegerDynArray split = FMode == elmSplit ? ReadSplitList(*FObj) : TIntegerDynArray{};

  // One copy of the elements serves the whole test; distances are compared squared.
  const TLines lines = l->Elements();
  const double t2 = t * t;
  auto near2 = [&](const TMapCoordF& A) {
    const double dy = P.Y - A.Y, dx = P.X - A.X;
    return dy * dy + dx * dx < t2;
  };
  auto nearSegment = [&](const TMapCoordF& A, const TMapCoordF& B) {
    if (P.Y + t <= std::min(A.Y, B.Y) || P.Y - t >= std::max(A.Y, B.Y) || P.X + t <= std::min(A.X, B.X) ||
        P.X - t >= std::max(A.X, B.X))
      return false;
    return DistanceToSegment(P, A, B) < t;
  };

  // 1. Vertices: the current element first, then every element; the last vertex in reach wins.
  // The current element is not tested again in its turn: it gave nothing the first time.
  auto vertexHit = [&](int e) -> TELMovingMode {
    const TDynCoordFArray& c = lines[static_cast<std::size_t>(e)];
    const int n = static_cast<int>(c.size());
    for (int v = n - 1; v >= 0; --v) {
      if (!near2(c[static_cast<std::size_t>(v)])) continue;
      E = e;
      V = v;
      const bool inCurrent = e == FElementIndex;
      const bool end = v == 0 || v == n - 1;
      switch (FMode) {
        case elmBasic:
          if (IsVertexSelected(e, v)) {
            Hint = FSelect.size() < 2 ? "v prvku " + ElementName(e) + " posunout bod " + PointName(v)
                                      : "posunout vybrané body (" + std::to_string(FSelect.size()) + ")";
            return TELMovingMode::mmMove;
          }
          Hint = "v prvku " + ElementName(e) + " vybrat bod " + PointName(v);
          return TELMovingMode::mmSelect;
        case elmCut:
          if (!inCurrent) {
            Hint = "vybrat prvek " + ElementName(e) + " pro rozříznutí";
            return TELMovingMode::mmCutSelect;
          }
          if (end) return TELMovingMode::mmCutNone;
          Hint = "rozříznout prvek " + ElementName(e) + " v bodě " + PointName(v);
          return TELMovingMode::mmCutPoint;
        case elmErase:
          if (inCurrent) {
            Hint = "v prvku " + ElementName(e) + " vymazat bod " + PointName(v);
            return TELMovingMode::mmErasePoint;
          }
          Hint = "vybrat prvek " + ElementName(e) + " pro mazání";
          return TELMovingMode::mmEraseSelect;
        case elmPaint:
          if (!end) return TELMovingMode::mmNone;
          Hint = "pokračovat v malování prvku " + ElementName(e);
          return TELMovingMode::mmPaintSelect;
        case elmEquidistant:
          if (v == n - 1) return TELMovingMode::mmNone;
          if (inCurrent) {
            Hint = "posunout prvek " + ElementName(e) + " equidistantně";
            return TELMovingMode::mmEquidistant;
          }
          Hint = "vybrat prvek " + ElementName(e) + " pro posunutí";
          return TELMovingMode::mmEquidistantSelect;
        case elmSplit: return TELMovingMode::mmNone;
      }
      return TELMovingMode::mmNone;
    }
    return TELMovingMode::mmNone;
  };
  // A vertex in reach that the sub-mode turns into nothing still ends the element's search but not
  // the test; a later element is searched only when no vertex was found at all.
  if (current) {
    const TELMovingMode r = vertexHit(FElementIndex);
    if (r != TELMovingMode::mmNone) return r;
  }
  for (int e = 0; e < count; ++e) {
    if (e == FElementIndex) continue;
    const TELMovingMode r = vertexHit(e);
    if (r != TELMovingMode::mmNone) return r;
  }

  // 2. Segments of the current element.
  if (current && lines[static_cast<std::size_t>(FElementIndex)].size() >= 2) {
    const TDynCoordFArray& c = lines[static_cast<std::size_t>(FElementIndex)];
    for (int j = 0; j + 1 < static_cast<int>(c.size()); ++j) {
      if (!nearSegment(c[static_cast<std::size_t>(j)], c[static_cast<std::size_t>(j + 1)])) continue;
      E = FElementIndex;
      V = j;
      const std::string en = ElementName(E);
      switch (FMode) {
        case elmBasic: Hint = "v prvku " + en + " vložit bod za bod " + PointName(j); return TELMovingMode::mmInsert;
        case elmCut: Hint = "rozříznout prvek " + en + " v úsečce " + EdgeName(j); return TELMovingMode::mmCutLine;
        case elmErase: Hint = "v prvku " + en + " vymazat úsečku " + EdgeName(j); return TELMovingMode::mmEraseLine;
        case elmEquidistant: Hint = "posunout prvek " + en + " equidistantně"; return TELMovingMode::mmEquidistant;
        default: return TELMovingMode::mmNone;
      }
    }
  }

  // 3. Segments of every element (the current one gave nothing in step 2).
  for (int e = 0; e < count; ++e) {
    if (e == FElementIndex) continue;
    const TDynCoordFArray& c = lines[static_cast<std::size_t>(e)];
    for (int j = 0; j + 1 < static_cast<int>(c.size()); ++j) {
      if (!nearSegment(c[static_cast<std::size_t>(j)], c[static_cast<std::size_t>(j + 1)])) continue;
      E = e;
      V = j;
      const std::string en = ElementName(e);
      switch (FMode) {
        case elmBasic: Hint = "vybrat prvek " + en + " pro editaci"; return TELMovingMode::mmSelectLine;
        case elmCut: Hint = "vybrat prvek " + en + " pro rozříznutí"; return TELMovingMode::mmCutSelect;
        case elmErase: Hint = "vybrat prvek " + en + " pro mazání"; return TELMovingMode::mmEraseSelect;
        case elmPaint: Hint = "namalovat od prvku " + en; return TELMovingMode::mmPaintSelectLine;
        case elmEquidistant: Hint = "vybrat prvek " + en + " pro posunutí"; return TELMovingMode::mmEquidistantSelect;
        case elmSplit:
          Hint = std::string(ArrayExists(split, e) ? "neoddělovat" : "oddělit") + " prvek " + en;
          return TELMovingMode::mmSplitSelect;
      }
    }
  }

  // 4. Nothing under the pointer.
  E = V = -1;
  switch (FMode) {
    case elmBasic:
      Hint = current ? "v prvku " + ElementName(FElementIndex) + " přidat nový bod " +
                           PointName(l->GetCoordCount(FElementIndex))
                     : "v prvku " + ElementName(FElementIndex) + " přidat první bod";
      return TELMovingMode::mmCreate;
    case elmCut: Hint = "vybrat prvek pro rozříznutí"; return TELMovingMode::mmCutNone;
    case elmErase: Hint = "vybrat prvek pro mazání"; return TELMovingMode::mmEraseNone;
    case elmPaint: Hint = "tažením namalovat nový prvek"; return TELMovingMode::mmPaint;
    case elmSplit:
      if (!ReadSplitList(*FObj).empty()) {
        Hint = "vyprázdnit výběr prvků pro rozdělění";
        return TELMovingMode::mmSplitClear;
      }
      Hint = "vybrat prvky pro rozdělení";
      return TELMovingMode::mmSplitNone;
    case elmEquidistant: return TELMovingMode::mmNone;
  }
  return TELMovingMode::mmNone;
}

TELMovingMode TOMEditLine::HitTestSnapTarget(IMapWindow* MapWin, const TMapCoordF& P) {
  SEI = SPI = -1;
  Ref<IGrfLine> l = Line();
  if (!l) return TELMovingMode::mmNone;
  const double t = Tolerance(MapWin);
  const TLines lines = l->Elements();
  const int count = static_cast<int>(lines.size());
  const int draggedCount = MEI >= 0 && MEI < count ? static_cast<int>(lines[static_cast<std::size_t>(MEI)].size()) : 0;
  auto search = [&](int a) -> TELMovingMode {
    const TDynCoordFArray& c = lines[static_cast<std::size_t>(a)];
    const int n = static_cast<int>(c.size());
    for (int i = 0; i < n; ++i) {
      const TMapCoordF& A = c[static_cast<std::size_t>(i)];
      const double dy = P.Y - A.Y, dx = P.X - A.X;
      if (dy * dy + dx * dx >= t * t || IsVertexSelected(a, i)) continue;
      SEI = a;
      SPI = i;
      if (a == MEI && std::abs(MPI - i) == 1) return TELMovingMode::mmJoin;
      const bool draggedEnd = draggedCount > 0 && (MPI == 0 || MPI == draggedCount - 1);
      if (a != MEI && draggedEnd && (i == 0 || i == n - 1)) return TELMovingMode::mmConnect;
      return TELMovingMode::mmSnap;
    }
    return TELMovingMode::mmNone;
  };
  if (FElementIndex < count) {
    const TELMovingMode r = search(FElementIndex);
    if (r != TELMovingMode::mmNone) return r;
  }
  for (int a = 0; a < count; ++a) {
    if (a == FElementIndex) continue;
    const TELMovingMode r = search(a);
    if (r != TELMovingMode::mmNone) return r;
  }
  return TELMovingMode::mmNone;
}

void TOMEditLine::SetHoverCursor(TELMovingMode Hit) {
  const char* name = HitCursorName(Hit);
  SetMapCursor(name ? MapCursor(name) : QCursor(), true);
}

// --- the pointer ---------------------------------------------------------------------------------

const TMapCoordF* TOMEditLine::RubberBandFrom() {
  if (!FHoverCreate || FMode != elmBasic || FMovingMode != TELMovingMode::mmNone) return nullptr;
  Ref<IGrfLine> l = Line();
  if (!l || FElementIndex < 0 || FElementIndex >= l->ElementCount()) return nullptr;
  const int n = l->GetCoordCount(FElementIndex);
  if (n <= 0) return nullptr;
  FBandFrom = l->GetCoord(FElementIndex, n - 1);
  return &FBandFrom;
}

void TOMEditLine::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  MM = true;
  Ref<IGrfLine> l = Line();
  if (!l) return;
  switch (FMovingMode) {
    case TELMovingMode::mmNone: {
      int e = -1, v = -1;
      const TELMovingMode hit = HitTest(MapWin, RP, Shift, e, v, FHint);
      SetHoverCursor(hit);
      const TMapCoordF oldCur = Cur;
      const int oldSEI = SEI, oldSPI = SPI;
      const bool wasHover = FHoverCreate;
      FHoverCreate = hit == TELMovingMode::mmCreate && FMode == elmBasic;
      switch (hit) {
        case TELMovingMode::mmCreate: Cur = ConstrainPoint(RP); break;
        case TELMovingMode::mmCutPoint:
        case TELMovingMode::mmErasePoint:
          SEI = e;
          SPI = v;
          break;
        case TELMovingMode::mmCutNone:
        case TELMovingMode::mmCutLine:
        case TELMovingMode::mmCutSelect:
        case TELMovingMode::mmEraseNone:
        case TELMovingMode::mmEraseLine:
        case TELMovingMode::mmEraseSelect: SEI = SPI = -1; break;
        default: break;
      }
      // The marks are part of the mode layer: repaint it only when one of them moved.
      const bool curShown =
          Placed(Cur) && ((FSelect.empty() && (FCreateAngle > 0 || FCreateRadius > 0)) || RubberBandFrom() != nullptr);
      if ((curShown && !(oldCur.Y == Cur.Y && oldCur.X == Cur.X)) || oldSEI != SEI || oldSPI != SPI ||
          wasHover != FHoverCreate)
        RedrawActiveWindowModes();
      return;
    }
    case TELMovingMode::mmMove: {
      const TELMovingMode target = HitTestSnapTarget(MapWin, RP);
      const char* cursor = target == TELMovingMode::mmSnap      ? "CUR_CROSSSELECT"
                           : target == TELMovingMode::mmConnect ? "CUR_CROSSCONNECT"
                           : target == TELMovingMode::mmJoin    ? "CUR_CROSSJOIN"
                                                                : "CUR_CROSSMOVE";
      SetMapCursor(MapCursor(cursor), true);
      M2 = SEI >= 0 ? l->GetCoord(SEI, SPI) : RoundCoord(RP);
      Preview();
      return;
    }
    case TELMovingMode::mmSelect:
      if (Clock() - MT < ClickTime) return;
      SetMapCursor(MapCursor("CUR_CROSSSELECT"), true);
      M2 = RP;
      RedrawActiveWindowModes();
      return;
    case TELMovingMode::mmPaint: {
      M2 = RP;
      Ref<IMapProjection> pr = MapWin ? MapWin->GetProjection() : nullptr;
      const double step = pr ? 10 * pr->OnePixelSize() : 0;
      if (Dist(M1, M2) > step) {
        FPaintLine.push_back(M2);
        M1 = M2;
        Preview();
      }
      return;
    }
    case TELMovingMode::mmEquidistant: {
      if (MEI < 0 || MEI >= l->ElementCount() || MPI + 1 >= l->GetCoordCount(MEI)) return;
      EDist = SignedDistanceToLine(RP, l->GetCoord(MEI, MPI), l->GetCoord(MEI, MPI + 1));
      if (std::fabs(EDist) < Tolerance(MapWin) / 2) EDist = 0;
      if (FCreateRadius > 0) EDist = std::nearbyint(EDist / FCreateRadius) * FCreateRadius;
      FHint = "posunout prvek " + ElementName(FElementIndex) + " o " + DistanceToStr(ObjCoordFormat(), EDist);
      Preview();
      return;
    }
    default: return;
  }
}

void TOMEditLine::PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  if (!AppAccepts(0, FObj, MapWin, RP, Shift)) return;
  MM = false;
  if (FMovingMode != TELMovingMode::mmNone) return;
  Ref<IGrfLine> l = Line();
  if (!l) return;
  FHint.clear();
  int e = -1, v = -1;
  const TELMovingMode hit = HitTest(MapWin, RP, Shift, e, v, FHint);
  switch (hit) {
    case TELMovingMode::mmInsert: {
      const TMapCoordF q = ProjectPointOnLine(RP, l->GetCoord(e, v), l->GetCoord(e, v + 1));
      M1 = M2 = q;
      MEI = e;
      MPI = v + 1;
      SEI = SPI = -1;
      l->CoordInsert(e, v + 1, q);
      Beep(btInsertPoint);
      FSelect = {{e, v + 1}};
      FMovingMode = TELMovingMode::mmMove;
      FElementIndex = e;
      RedrawModes();
      return;
    }
    case TELMovingMode::mmCreate:
      MS = !FSelect.empty();
      if (MS && !Shift) FSelect.clear();
      RedrawModes();
      FMovingMode = TELMovingMode::mmSelect;
      MT = Clock();
      M1 = M2 = RP;
      SEI = SPI = -1;
      return;
    case TELMovingMode::mmMove:
      if (Shift) MDel = true;
      MakeVertexActive(e, v);
      FMovingMode = TELMovingMode::mmMove;
      M1 = M2 = l->GetCoord(e, v);
      MEI = e;
      MPI = v;
      SEI = SPI = -1;
      return;
    case TELMovingMode::mmSelect: {
      if (!Shift) {
        FSelect = {{e, v}};
        FElementIndex = e;
      } else {
        FSelect.push_back({e, v});
      }
      RedrawModes();
      int e2 = -1, v2 = -1;
      FMovingMode = HitTest(MapWin, RP, Shift, e2, v2, FHint);
      if (e2 >= 0 && v2 >= 0) M1 = M2 = l->GetCoord(e2, v2);
      MEI = e2;
      MPI = v2;
      SEI = SPI = -1;
      // Only a drag state may stay: anything else the second test gives ends the press here.
      if (FMovingMode != TELMovingMode::mmMove) FMovingMode = TELMovingMode::mmNone;
      return;
    }
    case TELMovingMode::mmSelectLine:
    case TELMovingMode::mmCutSelect:
    case TELMovingMode::mmEraseSelect:
    case TELMovingMode::mmEquidistantSelect:
      FElementIndex = e;
      FSelect.clear();
      SEI = SPI = -1;
      RedrawModes();
      return;
    case TELMovingMode::mmCutPoint:
    case TELMovingMode::mmCutLine:
      if (hit == TELMovingMode::mmCutPoint) CutAtVertex(*l, e, v);
      else CutAtSegment(*l, e, v, RP);
      UpdateSplitList(e, l->ElementCount() - 1);
      Beep(btInsertPoint);
      Memory(FHint);
      SetMapCursor(MapCursor("CUR_CUTDOWN"), false);
      FSelect.clear();
      SEI = SPI = -1;
      RedrawModes();
      return;
    case TELMovingMode::mmErasePoint:
    case TELMovingMode::mmEraseLine:
      if (hit == TELMovingMode::mmErasePoint) {
        l->CoordDelete(e, v);
        FSelect.clear();
      } else {
        EraseSegment(*l, e, v);
      }
      Beep(btDeletePoint);
      RemoveShortElements(0);
      Memory(FHint);
      SetMapCursor(MapCursor("CUR_ERASEDOWN"), false);
      SEI = SPI = -1;
      RedrawModes();
      return;
    case TELMovingMode::mmPaint:
      FMovingMode = TELMovingMode::mmPaint;
      M1 = M2 = RP;
      FPaintLine = {RP};
      MEI = MPI = -1;
      SEI = SPI = -1;
      RedrawModes();
      return;
    case TELMovingMode::mmPaintSelect:
      FMovingMode = TELMovingMode::mmPaint;
      M1 = M2 = l->GetCoord(e, v);
      FElementIndex = e;
      FPaintLine = {M1};
      MEI = e;
      MPI = v;
      SEI = SPI = -1;
      RedrawModes();
      return;
    case TELMovingMode::mmPaintSelectLine: {
      const TMapCoordF q = NearestPointOnSegment(RP, l->GetCoord(e, v), l->GetCoord(e, v + 1));
      FMovingMode = TELMovingMode::mmPaint;
      M1 = M2 = q;
      FPaintLine = {q};
      MEI = MPI = -1;
      SEI = SPI = -1;
      RedrawModes();
      return;
    }
    case TELMovingMode::mmEquidistant:
      FMovingMode = TELMovingMode::mmEquidistant;
      MEI = e;
      MPI = v;
      EDist = 0;
      return;
    case TELMovingMode::mmSplitClear:
      WriteSplitList(*FObj, {});
      Memory(FHint);
      RedrawModes();
      return;
    case TELMovingMode::mmSplitSelect: {
      TIntegerDynArray split = ReadSplitList(*FObj);
      ArrayToggle(split, e);
      WriteSplitList(*FObj, split);
      Memory(FHint);
      RedrawModes();
      return;
    }
    default: return;
  }
}

void TOMEditLine::ApplyMove(IGrfLine& L) {
  const double dy = M2.Y - M1.Y, dx = M2.X - M1.X;
  for (const TELSelectRec& s : FSelect) {
    const TMapCoordF c = L.GetCoord(s.Obj, s.Point);
    L.SetCoord(s.Obj, s.Point, TMapCoordF{c.Y + dy, c.X + dx});
  }
}

void TOMEditLine::ApplyPaint(IGrfLine& L) {
  if (MEI < 0 || MPI < 0 || MEI >= L.ElementCount()) {
    FElementIndex = L.ElementAdd(FPaintLine);
  } else if (MPI == 0) {
    L.SetElementCoords(MEI, JoinCoords(ReverseCoords(FPaintLine), L.GetElementCoords(MEI)));
  } else {
    L.SetElementCoords(MEI, JoinCoords(L.GetElementCoords(MEI), FPaintLine));
  }
}

void TOMEditLine::ApplyEquidistant(IGrfLine& L) {
  if (FElementIndex >= L.ElementCount()) return;
  L.SetElementCoords(FElementIndex, ParallelLine(L.GetElementCoords(FElementIndex), EDist, EquidistantMaxAngle));
}

void TOMEditLine::Preview() {
  if (!FObj) return;
  Ref<IGrfObject> copy = FObj->DuplicateGrf();
  Ref<IGrfLine> l = QueryInterface<IGrfLine>(copy);
  if (!l) return;
  switch (FMovingMode) {
    case TELMovingMode::mmMove: ApplyMove(*l); break;
    case TELMovingMode::mmPaint: {
      const int index = FElementIndex;
      ApplyPaint(*l);
      FElementIndex = index;
      break;
    }
    case TELMovingMode::mmEquidistant: ApplyEquidistant(*l); break;
    default: break;
  }
  FPreview = copy;
  RedrawActiveWindowModes();
}

void TOMEditLine::PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  if (!AppAccepts(1, FObj, MapWin, RP, Shift)) return;
  FReleaseRecorded = false;
  FPreview = nullptr;
  Ref<IGrfLine> l = Line();
  if (!l) return;
  switch (FMovingMode) {
    case TELMovingMode::mmMove: {
      ApplyMove(*l);
      if (MM) {
        switch (HitTestSnapTarget(MapWin, RP)) {
          case TELMovingMode::mmConnect:
            if (MEI != SEI) {
              const bool reverseDragged = MPI == 0;
              const bool reverseTarget = SPI > 0;
              DeleteVertex(*l, MEI, MPI);
              Beep(btDeletePoint);
              if (reverseDragged) l->CoordSwapAll(MEI);
              if (reverseTarget) l->CoordSwapAll(SEI);
              l->SetElementCoords(MEI, JoinCoords(l->GetElementCoords(MEI), l->GetElementCoords(SEI)));
              l->SetElementCoords(SEI, {});
              RemoveShortElements(0);
            }
            break;
          case TELMovingMode::mmJoin:
            DeleteVertex(*l, SEI, SPI);
            Beep(btDeletePoint);
            break;
          default: break;
        }
      }
      if (MDel) {
        MDel = false;
        UnselectVertex(MEI, MPI);
      }
      FMovingMode = TELMovingMode::mmNone;
      SEI = SPI = -1;
      Memory(FHint);
      FReleaseRecorded = true;
      RedrawModes();
      return;
    }
    case TELMovingMode::mmSelect: {
      const bool click = !MM || Clock() - MT < ClickTime;
      if (click) {
        if (!MS) {
          EnsureCurrentElement(*l);
          l->CoordAdd(FElementIndex, RoundCoord(ConstrainPoint(M1)));
          Beep(btInsertPoint);
          Memory(FHint);
          FReleaseRecorded = true;
        }
      } else if (Ref<IMapProjection> pr = MapWin ? MapWin->GetProjection() : nullptr) {
        const QPoint a = pr->TransformR2W(M1), b = pr->TransformR2W(M2);
        const int x1 = std::min(a.x(), b.x()), x2 = std::max(a.x(), b.x());
        const int y1 = std::min(a.y(), b.y()), y2 = std::max(a.y(), b.y());
        for (int e = 0; e < l->ElementCount(); ++e)
          for (int v = 0; v < l->GetCoordCount(e); ++v) {
            const QPoint p = pr->TransformR2W(l->GetCoord(e, v));
            if (p.x() < x1 || p.x() > x2 || p.y() < y1 || p.y() > y2) continue;
            if (Shift && IsVertexSelected(e, v)) UnselectVertex(e, v);
            else if (Shift || !IsVertexSelected(e, v)) FSelect.push_back({e, v});
          }
      }
      FMovingMode = TELMovingMode::mmNone;
      RedrawModes();
      return;
    }
    case TELMovingMode::mmPaint: {
      int e = -1, v = -1;
      std::string discarded;
      switch (HitTest(MapWin, RP, Shift, e, v, discarded)) {
        case TELMovingMode::mmPaint: FPaintLine.push_back(RP); break;
        case TELMovingMode::mmPaintSelect: FPaintLine.push_back(l->GetCoord(e, v)); break;
        case TELMovingMode::mmPaintSelectLine:
          FPaintLine.push_back(NearestPointOnSegment(RP, l->GetCoord(e, v), l->GetCoord(e, v + 1)));
          break;
        default: break;
      }
      ApplyPaint(*l);
      Memory(FHint);
      FReleaseRecorded = true;
      FMovingMode = TELMovingMode::mmNone;
      RedrawModes();
      return;
    }
    case TELMovingMode::mmEquidistant:
      ApplyEquidistant(*l);
      FMovingMode = TELMovingMode::mmNone;
      RedrawModes();
      Memory(FHint);
      FReleaseRecorded = true;
      return;
    default: return;
  }
}

void TOMEditLine::PointingDeviceDblClick(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  if (!AppAccepts(2, FObj, MapWin, RP, Shift) || FMode != elmBasic) return;
  // The release of the double click's first click recorded a step of its own (a plain click on
  // a vertex); the deletion stands in for it. A release that recorded nothing keeps its place.
  if (FReleaseRecorded && FMemoryIndex > 0) --FMemoryIndex;
  FReleaseRecorded = false;
  DeleteSelect();
}

void TOMEditLine::SnapTo(IMapWindow* MapWin, const TMapCoordF& RP, TSnapType, const TSnapInfo& SnapInfo) {
  const TMapCoordF p = ConstrainPoint(RP);
  Ref<IGrfAppInterfaceEx> app = AppInterface();
  if (app && !app->AcceptSnap(FObj, MapWin ? MapWin->FetchWinID() : -1, SnapInfo, p)) return;
  if (FMovingMode != TELMovingMode::mmNone) {
    PointingDeviceMove(MapWin, p, false);
    // The snapped point is where the drag ends, whatever the vertices nearby.
    if (FMovingMode == TELMovingMode::mmMove) M2 = p;
    PointingDeviceUp(MapWin, p, false);
    return;
  }
  if (FMode != elmBasic) return;
  Ref<IGrfLine> l = Line();
  if (!l) return;
  const TMapCoordF active = ActiveCoord();
  if (p.Y == active.Y && p.X == active.X) return;
  if (!FSelect.empty()) {
    M1 = active;
    M2 = p;
    ApplyMove(*l);
    Beep(btSnap);
    Memory("přichytit vybrané body (" + std::to_string(FSelect.size()) + ")");
  } else {
    EnsureCurrentElement(*l);
    l->CoordAdd(FElementIndex, p);
    Beep(btSnap);
    Memory("v prvku č. " + std::to_string(FElementIndex + 1) + " přichytit nový bod č. " +
           std::to_string(l->GetCoordCount(FElementIndex)));
  }
  RedrawModes();
}

// --- painting ------------------------------------------------------------------------------------

TCrosses TOMEditLine::SelfCrossings() {
  Ref<IGrfLine> l = Line();
  if (!l) return {};
  TLines lines = l->Elements();
  // Hovering repaints the mode layer without changing the line: the sweep runs once per shape.
  if (!FCrossesValid || !LinesEqual(lines, FCrossLines)) {
    TSweepLine sweep;
    sweep.AddContour(lines, false);
    sweep.MakeSweep();
    FCrosses.clear();
    sweep.Crossing(FCrosses);
    FCrossLines = std::move(lines);
    FCrossesValid = true;
  }
  return FCrosses;
}

void TOMEditLine::WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) {
  if (!MC) return;
  // While a drag runs the duplicate with the change in progress stands in for the object.
  Ref<IGrfObject> edited = FObj;
  if (FPreview && FMovingMode != TELMovingMode::mmNone) FObj = FPreview;
  struct TRestore {
    Ref<IGrfObject>& Slot;
    Ref<IGrfObject> Value;
    ~TRestore() { Slot = Value; }
  } restore{FObj, edited};

  TOMEdit::WindowPaint(MapWin, MC);
  Ref<IGrfLine> l = Line();
  if (!l) return;
  const int s = SensitivityIndex();
  const TLines elements = l->Elements();
  const int count = static_cast<int>(elements.size());
  const TIntegerDynArray split = ReadSplitList(*FObj);
  IMCPen* pen = MC->GetPen();
  // Marks and labels outside the canvas are left out: a long line shows a small part of itself.
  // The view's bounding box is widened by 200 pixels so that marks and labels cut by the edge
  // still show.
  double minY = -1e300, maxY = 1e300, minX = -1e300, maxX = 1e300;
  if (Ref<IMapProjection> pr = MC->Projection()) {
    const int w = pr->ClientWidth(), h = pr->ClientHeight();
    if (w > 0 && h > 0) {
      const double margin = 200 * pr->OnePixelSize();
      minY = minX = 1e300;
      maxY = maxX = -1e300;
      for (const QPoint& c : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h)}) {
        const TMapCoordF m = pr->TransformW2R(c);
        minY = std::min(minY, m.Y - margin);
        maxY = std::max(maxY, m.Y + margin);
        minX = std::min(minX, m.X - margin);
        maxX = std::max(maxX, m.X + margin);
      }
    }
  }
  auto visible = [&](const TMapCoordF& P) { return P.Y >= minY && P.Y <= maxY && P.X >= minX && P.X <= maxX; };
  auto segmentVisible = [&](const TMapCoordF& A, const TMapCoordF& B) {
    return std::max(A.Y, B.Y) >= minY && std::min(A.Y, B.Y) <= maxY && std::max(A.X, B.X) >= minX &&
           std::min(A.X, B.X) <= maxX;
  };

  if (FAllowSplit)
    for (int i = 0; i < count; ++i) {
      const TARGB c = GripColor(ArrayExists(split, i) ? 0xFFFF0000u : 0xFF0000FFu);
      pen->SetDashStyle(dsSolid);
      pen->SetWidth(TMapSize{3.0, muDynamic});
      pen->SetColor((c & 0x00FFFFFFu) | 0x20000000u);
      MC->DrawLine(elements[static_cast<std::size_t>(i)]);
    }

  for (const TCross& c : SelfCrossings())
    MC->DrawPoint(c.Point, GripColor(c.CrossType == ctTouch ? 0xFF00FF00u : 0xFFFFFF00u), ptFullCircle, CrossSizes[s], 0, 0);

  for (int i = 0; i < count; ++i) {
    const TDynCoordFArray& e = elements[static_cast<std::size_t>(i)];
    pen->SetDashStyle(dsSolid);
    pen->SetWidth(TMapSize{i == FElementIndex && count >= 2 ? 1.8 : 0.6, muPoint});
    pen->SetColor(GripColor(FAllowSplit && ArrayExists(split, i) ? 0xFFFF0000u : 0xFF0000FFu));
    MC->DrawLine(e);
    TDynCoordFArray shown;
    for (const TMapCoordF& p : e)
      if (visible(p)) shown.push_back(p);
    MC->DrawPoints(shown, GripColor(0xFFFFFFFFu), ptFullRect, SmallSizes[s], 0, 0);
    if (i == FElementIndex && !e.empty() && visible(e.front()))
      MC->DrawPoint(e.front(), GripColor(0xFFFFFFFFu), ptFullRect, FirstSizes[s], 0, 0);
  }

  if (FMode == elmBasic)
    for (const TELSelectRec& sel : FSelect)
      if (sel.Obj < count && sel.Point < static_cast<int>(elements[static_cast<std::size_t>(sel.Obj)].size()))
        MC->DrawPoint(elements[static_cast<std::size_t>(sel.Obj)][static_cast<std::size_t>(sel.Point)], 0xFF808080u,
                      ptRect, SelectSizes[s], 0, 0);

  // The marks between repaints: the rubber band, the vertex under the pointer and the
  // construction point.
  if (FMovingMode == TELMovingMode::mmSelect && !(M1.Y == M2.Y && M1.X == M2.X)) {
    pen->SetDashStyle(dsSolid);
    pen->SetWidth(TMapSize{1, muPixel});
    pen->SetColor(0xFF000000u);
    const TMapCoordF c1{M1.Y, M2.X}, c2{M2.Y, M1.X};
    MC->DrawPolygon(TDynCoordFArray{M1, c1, M2, c2});
  }
  if (SEI >= 0 && SPI >= 0 && SEI < count && SPI < static_cast<int>(elements[static_cast<std::size_t>(SEI)].size()))
    MC->DrawPoint(elements[static_cast<std::size_t>(SEI)][static_cast<std::size_t>(SPI)], 0xFF000000u, ptRect,
                  SelectSizes[s], 0, 0);
  if (Placed(Cur) && FSelect.empty() && (FCreateAngle > 0 || FCreateRadius > 0))
    MC->DrawPoint(Cur, 0xFF000000u, ptFullRect, SmallSizes[s], 0, 0);
  // The segment a click would add, from the element's last vertex to the pointer.
  if (const TMapCoordF* from = RubberBandFrom(); from && Placed(Cur)) {
    pen->SetDashStyle(dsDash);
    pen->SetWidth(TMapSize{1, muPixel});
    pen->SetColor(GripColor(0xFF0000FFu));
    MC->DrawLine(TDynCoordFArray{*from, Cur});
    pen->SetDashStyle(dsSolid);
  }

  if (FShowSize == ssNone) return;
  Ref<IMapProjection> pr = MC->Projection();
  if (!pr) return;
  const double px = pr->OnePixelSize();
  const double rot = pr->Rotation();
  static constexpr double heights[] = {0, 7, 10, 14};
  MC->GetBrush()->AssignSolid(MC->BkColor());
  IMCFont* font = MC->GetFont();
  font->Assign("Tahoma", TMapSize{heights[FShowSize], muPoint}, FontStyleBit(fsBold), MakeJustification(1, 1),
               0xFF000000u);
  double total = 0;
  for (int i = 0; i < count; ++i) {
    const TDynCoordFArray& e = elements[static_cast<std::size_t>(i)];
    const int n = static_cast<int>(e.size());
    for (int j = 0; j + 1 < n; ++j) {
      const TMapCoordF a = e[static_cast<std::size_t>(j)], b = e[static_cast<std::size_t>(j + 1)];
      const TMapCoordF m{(a.Y + b.Y) / 2, (a.X + b.X) / 2};
      const double len = Dist(a, b);
      total += len;
      if (!segmentVisible(a, b)) continue;
      const std::string t = FormatNumber(len, 1, false) + " m";
      const double alpha = DirectionAngle(a, b, true) + rot;
      const float angle =
          static_cast<float>(NormalizeAngle(alpha) < Pi ? alpha + Pi + Pi / 2 - rot : alpha + Pi / 2 - rot);
      const double pixels = px > 0 ? len / px : 0;
      if (pixels > MC->StringWidth(t) + 10) {
        MC->FillPolygon(MC->StringBoundPolygon(m, angle, 1, 0, t));
        font->SetFillingColor(0xFF000000u);
        MC->DrawString(m, angle, 1, 0, t);
      }
      const std::string u = FormatNumber(total, 1, false) + " m";
      if (pixels > 20) {
        double d = (MC->StringWidth(u) / 2 + 10) * px;
        const bool next = j + 2 < n;
        if (!(next && Angle3Points(a, b, e[static_cast<std::size_t>(j + 2)], true) >= Pi)) d = -d;
        const TMapCoordF p = CoordAlongSegment(a, b, len, d);
        const float uAngle = static_cast<float>(DirectionAngle(a, b, true) + Pi);
        MC->FillPolygon(MC->StringBoundPolygon(p, uAngle, 1, 0, u));
        font->SetFillingColor(j == n - 2 ? 0xFFFF0000u : 0xFF000000u);
        MC->DrawString(p, uAngle, 1, 0, u);
      }
    }
  }
}

}  // namespace korvi
