#include "modes/M_Snap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/R_Geom.h"
#include "config/T_CfgReg.h"
#include "mapview/T_MapWindow.h"
#include "modes/O_Intersection.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

const char* SnapModeCaption(TSnapMode Mode) {
  static const char* const captions[SnapModeCount] = {"na bod", "na nejbližší bod", "na střed úsečky",
                                                      "na čáru", "na křížení", "na střed objektu",
                                                      "konstrukce křížení", "interpolace"};
  return Mode < SnapModeCount ? captions[Mode] : "";
}

namespace {

// Distances below a tenth of a millimetre count as none.
double Dist(const TMapCoordF& A, const TMapCoordF& B) {
  const double d = std::hypot(A.Y - B.Y, A.X - B.X);
  return d < CoordTolerance ? 0 : d;
}

TMapCoordF ToF(const TMapCoordI& P) { return TMapCoordF{P.Y / 1000.0, P.X / 1000.0}; }

// The point of the segment AB nearest to P.
TMapCoordF NearestOnSegment(const TMapCoordF& P, const TMapCoordF& A, const TMapCoordF& B) {
  const double dy = B.Y - A.Y, dx = B.X - A.X;
  const double len2 = dy * dy + dx * dx;
  if (len2 == 0) return A;
  double t = ((P.Y - A.Y) * dy + (P.X - A.X) * dx) / len2;
  t = std::clamp(t, 0.0, 1.0);
  return TMapCoordF{A.Y + t * dy, A.X + t * dx};
}

// The operating modes' own outlines during a snap.
TSnapInfo ModesInfo() { return TSnapInfo{ltNone, "OMD", TGrfIdt{}, TMapCoordF{}}; }

bool EmptyInfo(const TSnapInfo& I) { return I.Layer == ltNone && I.TableName.empty() && I.Idt.IsNull(); }

bool SameObject(const TSnapInfo& A, const TSnapInfo& B) {
  return A.Layer == B.Layer && A.Idt == B.Idt && SameText(A.TableName, B.TableName);
}

// The rectangle in thousandths around P where an entry's vertices must reach for the entry to
// offer anything within T (with a millimetre to spare for the rounding of the stored vertices).
struct TReach {
  double MinY, MinX, MaxY, MaxX;
  TReach(const TMapCoordF& P, double T) {
    const double r = (T + 0.001) * 1000;
    MinY = P.Y * 1000 - r;
    MaxY = P.Y * 1000 + r;
    MinX = P.X * 1000 - r;
    MaxX = P.X * 1000 + r;
  }
};

}  // namespace

// Whether an entry's layer lets the window snap to it: asked once per object and snap, and only
// for entries that would be taken.
class TSnapMgr::TAcceptance {
public:
  TAcceptance(int WinID, const std::vector<TSnapInfo>& Infos) : FWinID(WinID), FInfos(Infos) {
    if (Ref<IMapViewMgrs> mgrs = ViewMgrs()) FLayers = mgrs->ViewLayers();
  }
  bool operator()(const TEntry& E) {
    const TSnapInfo* info = &FInfos[E.Info];
    if (info == FLast) return FLastResult;
    FLast = info;
    FLastResult = Ask(*info);
    return FLastResult;
  }

private:
  bool Ask(const TSnapInfo& Info) {
    // Entries of no layer (the running modes' outlines) are always used.
    if (Info.Layer == ltNone) return true;
    if (!FLayers) return false;
    Ref<IViewLayer>& layer = FLayer[Info.Layer];
    if (!FAsked[Info.Layer]) {
      FAsked[Info.Layer] = true;
      layer = FLayers->GetLayer(Info.Layer);
    }
    return layer && layer->IsIdent(FWinID, Info);
  }

  int FWinID;
  const std::vector<TSnapInfo>& FInfos;
  Ref<IViewLayerMgr> FLayers;
  std::array<Ref<IViewLayer>, 256> FLayer;
  std::array<bool, 256> FAsked{};
  const TSnapInfo* FLast = nullptr;
  bool FLastResult = false;
};

TSnapMgr::TSnapMgr() {
  // Created with an empty configuration until its settings are loaded.
  FCfg.DismountDef = {false, false, false};
  FCfg.OperatingModes = false;
}

TSnapMgr::~TSnapMgr() = default;

TSnapMgr::TWinCache* TSnapMgr::Cache(int WinID) {
  return WinID >= 0 && WinID < WindowCount ? &FOutline[WinID] : nullptr;
}

bool TSnapMgr::GetDismountDef(std::uint8_t Kind) {
  return Kind >= 134 && Kind <= 136 && FCfg.DismountDef[Kind - 134];
}

bool TSnapMgr::GetOutlineReduced(int WinID) {
  TWinCache* c = Cache(WinID);
  return c && c->Reduced;
}

void TSnapMgr::SetOutlineReduced(int WinID, bool Value) {
  if (TWinCache* c = Cache(WinID)) c->Reduced = Value;
}

std::size_t TSnapMgr::OutlineCapacity(int WinID) const {
  return WinID >= 0 && WinID < WindowCount ? FOutline[WinID].Entries.capacity() : 0;
}

// --- settings ---------------------------------------------------------------------------------

void TSnapMgr::LoadConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  int mode = Cfg->ReadInteger(Section, "SnapMode", smPoint);
  if (mode < 0 || mode >= SnapModeCount) mode = smPoint;
  FCfg.SnapMode = static_cast<TSnapMode>(mode);
  FCfg.SnapOnce = FCfg.SnapMode;
  FCfg.DismountDef[0] = Cfg->ReadBool(Section, "DismountPointDef", false);
  FCfg.DismountDef[1] = Cfg->ReadBool(Section, "DismountLineDef", true);
  FCfg.DismountDef[2] = Cfg->ReadBool(Section, "DismountHatchDef", false);
  FCfg.OperatingModes = Cfg->ReadBool(Section, "OperatingModes", true);
}

void TSnapMgr::SaveConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  Cfg->WriteInteger(Section, "SnapMode", FCfg.SnapMode);
  Cfg->WriteBool(Section, "DismountPointDef", FCfg.DismountDef[0]);
  Cfg->WriteBool(Section, "DismountLineDef", FCfg.DismountDef[1]);
  Cfg->WriteBool(Section, "DismountHatchDef", FCfg.DismountDef[2]);
  Cfg->WriteBool(Section, "OperatingModes", FCfg.OperatingModes);
}

void TSnapMgr::RegisterConfiguration(const Ref<ICfgReg>& Reg, const std::string& Section,
                                     const std::string& Description) {
  if (!Reg) return;
  Reg->RegisterFrame(Section, Description, "Příchyt", TOnActivateCfgUniFrame([](ICfgUniFrame* F) {
                       ICfgUniFrame::Strings modes;
                       for (int i = 0; i < SnapModeCount; ++i) modes.push_back(SnapModeCaption(static_cast<TSnapMode>(i)));
                       F->Combo(0, 0, "SnapMode", "Mód příchytu", "", modes, 150, smPoint);
                       F->Check(1, 0, "DismountPointDef", "Rozložit bodové definice",
                                "Rozložit definice bodového objektu a umožnit příchyt na detaily", false);
                       F->Check(2, 0, "DismountLineDef", "Rozložit uživ. čáry",
                                "Rozložit definice uživ. čáry a umožnit příchyt na detaily", true);
                       F->Check(3, 0, "DismountHatchDef", "Rozložit uživ. šrafy",
                                "Rozložit definice uživ. šrafy a umožnit příchyt na detaily", false);
                       F->Check(4, 0, "OperatingModes", "Editované objekty",
                                "Umožnit příchyt k právě editovaným objektům", true);
                     }));
}

// --- the cache --------------------------------------------------------------------------------

void TSnapMgr::OutlineClear(int WinID) {
  TWinCache* c = Cache(WinID);
  if (!c) return;
  ++FRemovals;
  // The runs first: they hold lines of the entries too.
  c->Runs.clear();
  for (TEntry& e : c->Entries)
    if (e.Pooled && e.Line.use_count() == 1) GiveBack(std::const_pointer_cast<TDynCoordIArray>(std::move(e.Line)));
  // The room is taken once and kept: clearing releases the lines and objects, not the room.
  c->Entries.clear();
  c->Boxes.clear();
  c->Grid.Count = 0;
  c->InfoCount = 0;
  c->InfoOf = 0;
  if (c->Entries.capacity() < static_cast<std::size_t>(MaxOutlines)) {
    c->Entries.reserve(MaxOutlines);
    c->Boxes.reserve(MaxOutlines);
  }
  c->Reduced = false;
}

void TSnapMgr::ObjectAdd(int, const TSnapInfo& Info) {
  // The same object begun again goes on with its record.
  if (FActive && FActiveInfo.Layer == Info.Layer && FActiveInfo.Idt == Info.Idt &&
      FActiveInfo.TableName == Info.TableName && FActiveInfo.Origin == Info.Origin)
    return;
  FActive = !EmptyInfo(Info);
  FActiveInfo = Info;
  ++FActiveNumber;
}

std::uint32_t TSnapMgr::ActiveInfo(TWinCache& C) {
  if (C.InfoCount == 0 || C.InfoOf != FActiveNumber) {
    // Assigned into a kept record, its table name reuses the memory of the last redraw's.
    if (C.InfoCount < C.Infos.size())
      C.Infos[C.InfoCount] = FActiveInfo;
    else
      C.Infos.push_back(FActiveInfo);
    ++C.InfoCount;
    C.InfoOf = FActiveNumber;
  }
  return static_cast<std::uint32_t>(C.InfoCount - 1);
}

void TSnapMgr::GiveBack(std::shared_ptr<TDynCoordIArray>&& Line) {
  if (Line->capacity() <= PooledLineMax && FLinePool.size() < static_cast<std::size_t>(MaxOutlines))
    FLinePool.push_back(std::move(Line));
  Line.reset();
}

std::shared_ptr<TDynCoordIArray> TSnapMgr::OutlineLine(std::size_t Count) {
  if (FLinePool.empty()) return std::make_shared<TDynCoordIArray>(Count);
  std::shared_ptr<TDynCoordIArray> line = std::move(FLinePool.back());
  FLinePool.pop_back();
  line->resize(Count);
  return line;
}

void TSnapMgr::OutlineAddPooled(int WinID, std::shared_ptr<TDynCoordIArray>&& Line, bool AutoClose) {
  if (!Line) return;
  TWinCache* c = Cache(WinID);
  if (!c || !FActive || c->Entries.size() >= static_cast<std::size_t>(MaxOutlines)) {
    // Not cached: nobody but the caller had it, and the caller handed it over.
    if (Line.use_count() == 1) GiveBack(std::move(Line));
    return;
  }
  AddEntry(*c, std::move(Line), AutoClose, true);
}

void TSnapMgr::AddEntry(TWinCache& C, TSharedCoordsI Line, bool AutoClose, bool Pooled) {
  TEntry e;
  e.Pooled = Pooled;
  e.Info = ActiveInfo(C);
  e.Points = Line->data();
  e.Count = static_cast<std::uint32_t>(Line->size());
  e.AutoClose = AutoClose;
  TBox b;
  if (e.Count > 0) {
    b.MinY = b.MaxY = e.Points[0].Y;
    b.MinX = b.MaxX = e.Points[0].X;
    for (std::uint32_t i = 1; i < e.Count; ++i) {
      b.MinY = std::min(b.MinY, e.Points[i].Y);
      b.MaxY = std::max(b.MaxY, e.Points[i].Y);
      b.MinX = std::min(b.MinX, e.Points[i].X);
      b.MaxX = std::max(b.MaxX, e.Points[i].X);
    }
  }
  e.Line = std::move(Line);
  C.Entries.push_back(std::move(e));
  C.Boxes.push_back(b);
}

void TSnapMgr::OutlineAdd(int WinID, const TDynCoordIArray& Line, bool AutoClose) {
  TWinCache* c = Cache(WinID);
  if (!c || !FActive || c->Entries.size() >= static_cast<std::size_t>(MaxOutlines)) return;
  AddEntry(*c, std::make_shared<const TDynCoordIArray>(Line), AutoClose);
}

void TSnapMgr::OutlineAddShared(int WinID, const TSharedCoordsI& Line, bool AutoClose) {
  TWinCache* c = Cache(WinID);
  if (!c || !Line || !FActive || c->Entries.size() >= static_cast<std::size_t>(MaxOutlines)) return;
  AddEntry(*c, Line, AutoClose);
}

int TSnapMgr::OutlineCount(int WinID) {
  TWinCache* c = Cache(WinID);
  return c ? static_cast<int>(c->Entries.size()) : 0;
}

int TSnapMgr::OutlineSegmentCount(int WinID) {
  TWinCache* c = Cache(WinID);
  if (!c) return 0;
  std::int64_t n = 0;
  for (const TEntry& e : c->Entries)
    if (e.Count >= 2) n += e.AutoClose ? e.Count : e.Count - 1;
  return static_cast<int>(std::min<std::int64_t>(n, std::numeric_limits<int>::max()));
}

void TSnapMgr::ObjectDelete(int WinID, const TSnapInfo& Info) {
  ++FRemovals;
  if (TWinCache* c = Cache(WinID)) {
    auto& e = c->Entries;
    auto& b = c->Boxes;
    for (std::size_t i = e.size(); i-- > 0;) {
      if (!SameObject(c->Infos[e[i].Info], Info)) continue;
      // An entry of the grid goes or another takes its place: the grid no longer holds.
      if (i < c->Grid.Count) c->Grid.Count = 0;
      // The last used entry takes the freed place; the freed last one lets go of its line.
      if (i + 1 != e.size()) {
        e[i] = std::move(e.back());
        b[i] = b.back();
      }
      e.pop_back();
      b.pop_back();
    }
    // The object's record is given back when it is the last one (the modes' outlines of a snap).
    if (c->InfoCount > 0 && SameObject(c->Infos[c->InfoCount - 1], Info)) {
      --c->InfoCount;
      c->InfoOf = 0;
    }
  }
  FActive = false;
}

// --- the grid of the extents --------------------------------------------------------------------

namespace {
// An entry meeting more cells than this is kept apart (Large) and looked at by every search.
constexpr std::uint64_t LargeCells = 16;
// Entries added after the grid was built that a search still passes one by one; with more the
// grid is built anew.
constexpr std::size_t UnindexedTail = 512;

// The cell of a coordinate in thousandths along one side, clamped to the grid.
std::uint32_t CellOf(double V, double Min, double Cell, std::uint32_t Cells) {
  const double c = std::floor((V - Min) / Cell);
  if (!(c > 0)) return 0;  // below the grid, or no number
  return c >= Cells - 1 ? Cells - 1 : static_cast<std::uint32_t>(c);
}
}  // namespace

void TSnapMgr::BuildGrid(TWinCache& C) {
  TGrid& g = C.Grid;
  const std::size_t n = C.Entries.size();
  g.Count = n;
  g.Rows = g.Cols = 0;
  g.Start.clear();
  g.Items.clear();
  g.Large.clear();
  std::uint32_t minY = std::numeric_limits<std::uint32_t>::max(), minX = minY, maxY = 0, maxX = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (C.Entries[i].Count == 0) continue;
    const TBox& b = C.Boxes[i];
    minY = std::min(minY, b.MinY);
    minX = std::min(minX, b.MinX);
    maxY = std::max(maxY, b.MaxY);
    maxX = std::max(maxX, b.MaxX);
  }
  if (minY > maxY) return;  // no entry with a vertex
  const double h = double(maxY) - minY + 1, w = double(maxX) - minX + 1;
  // About one cell an entry, and no side of more cells than entries.
  const double count = static_cast<double>(n);
  g.Cell = std::max({std::sqrt(h * w / count), std::max(h, w) / count, 1.0});
  g.MinY = minY;
  g.MinX = minX;
  g.Rows = static_cast<std::uint32_t>(std::ceil(h / g.Cell));
  g.Cols = static_cast<std::uint32_t>(std::ceil(w / g.Cell));
  g.Rows = std::max<std::uint32_t>(g.Rows, 1);
  g.Cols = std::max<std::uint32_t>(g.Cols, 1);
  g.Start.assign(static_cast<std::size_t>(g.Rows) * g.Cols + 1, 0);
  // Counted, summed, then filled in ascending order of the entries.
  auto cells = [&](const TBox& b, std::uint32_t& r0, std::uint32_t& r1, std::uint32_t& c0, std::uint32_t& c1) {
    r0 = CellOf(b.MinY, g.MinY, g.Cell, g.Rows);
    r1 = CellOf(b.MaxY, g.MinY, g.Cell, g.Rows);
    c0 = CellOf(b.MinX, g.MinX, g.Cell, g.Cols);
    c1 = CellOf(b.MaxX, g.MinX, g.Cell, g.Cols);
    return std::uint64_t(r1 - r0 + 1) * (c1 - c0 + 1);
  };
  std::uint32_t r0, r1, c0, c1;
  for (std::size_t i = 0; i < n; ++i) {
    if (C.Entries[i].Count == 0) continue;
    if (cells(C.Boxes[i], r0, r1, c0, c1) > LargeCells) continue;
    for (std::uint32_t r = r0; r <= r1; ++r)
      for (std::uint32_t c = c0; c <= c1; ++c) ++g.Start[static_cast<std::size_t>(r) * g.Cols + c + 1];
  }
  for (std::size_t k = 1; k < g.Start.size(); ++k) g.Start[k] += g.Start[k - 1];
  g.Items.resize(g.Start.back());
  std::vector<std::uint32_t> next(g.Start.begin(), g.Start.end() - 1);
  for (std::size_t i = 0; i < n; ++i) {
    if (C.Entries[i].Count == 0) continue;
    if (cells(C.Boxes[i], r0, r1, c0, c1) > LargeCells) {
      g.Large.push_back(static_cast<std::uint32_t>(i));
      continue;
    }
    for (std::uint32_t r = r0; r <= r1; ++r)
      for (std::uint32_t c = c0; c <= c1; ++c)
        g.Items[next[static_cast<std::size_t>(r) * g.Cols + c]++] = static_cast<std::uint32_t>(i);
  }
}

template <class F>
void TSnapMgr::ForEntriesIn(TWinCache& C, double MinY, double MinX, double MaxY, double MaxX, F&& Visit) {
  const std::size_t n = C.Entries.size();
  TGrid& g = C.Grid;
  if (g.Count > n) g.Count = 0;
  if (n - g.Count > UnindexedTail) BuildGrid(C);
  std::size_t from = 0;  // the entries from here on are passed one by one
  if (g.Count > 0 && g.Rows > 0) {
    from = g.Count;
    const double top = g.MinY + double(g.Rows) * g.Cell, right = g.MinX + double(g.Cols) * g.Cell;
    const bool meets = MaxY >= g.MinY && MinY <= top && MaxX >= g.MinX && MinX <= right;
    const std::uint32_t r0 = CellOf(MinY, g.MinY, g.Cell, g.Rows), r1 = CellOf(MaxY, g.MinY, g.Cell, g.Rows);
    const std::uint32_t c0 = CellOf(MinX, g.MinX, g.Cell, g.Cols), c1 = CellOf(MaxX, g.MinX, g.Cell, g.Cols);
    const std::uint64_t cells = meets ? std::uint64_t(r1 - r0 + 1) * (c1 - c0 + 1) : 0;
    if (cells > std::max<std::uint64_t>(64, g.Count / 16)) {
      // A reach over much of the grid (the contour following's wide search): every entry.
      from = 0;
    } else {
      std::vector<std::uint32_t>& found = C.Found;
      found.assign(g.Large.begin(), g.Large.end());
      if (cells > 0)
        for (std::uint32_t r = r0; r <= r1; ++r)
          for (std::uint32_t c = c0; c <= c1; ++c) {
            const std::size_t k = static_cast<std::size_t>(r) * g.Cols + c;
            found.insert(found.end(), g.Items.begin() + g.Start[k], g.Items.begin() + g.Start[k + 1]);
          }
      // In the entries' order, each once: the searches keep the first of equally near answers.
      std::sort(found.begin(), found.end());
      found.erase(std::unique(found.begin(), found.end()), found.end());
      for (std::uint32_t i : found) Visit(static_cast<std::size_t>(i));
    }
  }
  for (std::size_t i = from; i < n; ++i) Visit(i);
}

void TSnapMgr::TakeBackModes(int WinID, TWinCache& C, std::size_t Entries, std::size_t Infos,
                             std::uint64_t Removals) {
  // Entries taken out meanwhile may have moved the modes' ones below the mark: then they are
  // looked for.
  if (FRemovals != Removals) {
    ObjectDelete(WinID, ModesInfo());
    return;
  }
  if (C.Entries.size() > Entries) {
    C.Entries.erase(C.Entries.begin() + static_cast<std::ptrdiff_t>(Entries), C.Entries.end());
    C.Boxes.erase(C.Boxes.begin() + static_cast<std::ptrdiff_t>(Entries), C.Boxes.end());
  }
  if (C.Grid.Count > Entries) C.Grid.Count = 0;
  if (C.InfoCount > Infos) {
    C.InfoCount = Infos;
    C.InfoOf = 0;
  }
  FActive = false;
}

// --- searches ---------------------------------------------------------------------------------

double TSnapMgr::Tolerance(const Ref<IMapProjection>& Projection) {
  Ref<IMapOMD> omd = ViewOMD();
  const int pixels = SensitivityPixels(omd ? omd->Sensitivity() : 2);
  return pixels * (Projection ? Projection->OnePixelSize() : 0);
}

TSnapMgr::TFound TSnapMgr::NearestVertex(int WinID, const TMapCoordF& P, double T, TAcceptance& Accept) {
  TFound f;
  TWinCache* c = Cache(WinID);
  if (!c) return f;
  const TReach r(P, T);
  double best = T;
  const auto& entries = c->Entries;
  const TBox* boxes = c->Boxes.data();
  ForEntriesIn(*c, r.MinY, r.MinX, r.MaxY, r.MaxX, [&](std::size_t i) {
    const TBox& x = boxes[i];
    if (x.MaxY < r.MinY || x.MinY > r.MaxY || x.MaxX < r.MinX || x.MinX > r.MaxX) return;
    const TEntry& e = entries[i];
    for (std::uint32_t k = 0; k < e.Count; ++k) {
      const TMapCoordF v = ToF(e.Points[k]);
      const double d = Dist(P, v);
      if (d < best && Accept(e)) {
        best = d;
        f.Entry = static_cast<int>(i);
        f.Index = static_cast<int>(k);
        f.A = v;
      }
    }
  });
  return f;
}

TSnapMgr::TFound TSnapMgr::NearestSegment(int WinID, const TMapCoordF& P, double T, TAcceptance& Accept) {
  TFound f;
  TWinCache* c = Cache(WinID);
  if (!c) return f;
  const TReach r(P, T);
  double best = T, bestEnd = 0;
  const auto& entries = c->Entries;
  const TBox* boxes = c->Boxes.data();
  ForEntriesIn(*c, r.MinY, r.MinX, r.MaxY, r.MaxX, [&](std::size_t i) {
    const TBox& x = boxes[i];
    if (x.MaxY < r.MinY || x.MinY > r.MaxY || x.MaxX < r.MinX || x.MinX > r.MaxX) return;
    const TEntry& e = entries[i];
    if (e.Count < 2) return;
    const std::uint32_t segments = e.AutoClose ? e.Count : e.Count - 1;
    for (std::uint32_t k = 0; k < segments; ++k) {
      const TMapCoordF a = ToF(e.Points[k]);
      const TMapCoordF b = ToF(e.Points[k + 1 == e.Count ? 0 : k + 1]);
      const double d = Dist(P, NearestOnSegment(P, a, b));
      if (d >= best + CoordTolerance) continue;
      const double end = std::min(Dist(P, a), Dist(P, b));
      // Nearly as near as the best: the segment whose end is nearer wins (the corner of two
      // segments goes to the one the point lies along).
      const bool take = d < best || (f.Entry >= 0 && end < bestEnd);
      if (take && Accept(e)) {
        best = d;
        bestEnd = end;
        f.Entry = static_cast<int>(i);
        f.Index = static_cast<int>(k);
        f.A = a;
        f.B = b;
      }
    }
  });
  return f;
}

bool TSnapMgr::NearestCrossing(int WinID, const TAbscissa& S, const TMapCoordF& P, double T,
                               TAcceptance& Accept, TMapCoordF& Cross) {
  TWinCache* c = Cache(WinID);
  if (!c) return false;
  const TReach r(P, T);
  double best = T;
  bool found = false;
  const TBox* boxes = c->Boxes.data();
  ForEntriesIn(*c, r.MinY, r.MinX, r.MaxY, r.MaxX, [&](std::size_t i) {
    const TBox& b = boxes[i];
    if (b.MaxY < r.MinY || b.MinY > r.MaxY || b.MaxX < r.MinX || b.MinX > r.MaxX) return;
    const TEntry& e = c->Entries[i];
    if (e.Count < 2) return;
    const std::uint32_t segments = e.AutoClose ? e.Count : e.Count - 1;
    for (std::uint32_t k = 0; k < segments; ++k) {
      const TAbscissa s{ToF(e.Points[k]), ToF(e.Points[k + 1 == e.Count ? 0 : k + 1])};
      TMapCoordF x, y;
      if (AbscissaeIntersection(S, s, x, y) != 1) continue;
      const double d = Dist(P, x);
      if (d < best && Accept(e)) {
        best = d;
        Cross = x;
        found = true;
      }
    }
  });
  return found;
}

bool TSnapMgr::Snap(int WinID, const Ref<IMapProjection>& Projection, const TMapCoordF& Mouse,
                    TSnapInfo& SnapInfo, TMapCoordF& SnapCoord) {
  return SnapAt(WinID, Projection, Mouse, SnapInfo, SnapCoord, false);
}

bool TSnapMgr::SnapPreview(int WinID, const Ref<IMapProjection>& Projection, const TMapCoordF& Mouse,
                           TMapCoordF& SnapCoord) {
  TSnapInfo info;
  return SnapAt(WinID, Projection, Mouse, info, SnapCoord, true);
}

bool TSnapMgr::SnapAt(int WinID, const Ref<IMapProjection>& Projection, const TMapCoordF& Mouse,
                      TSnapInfo& SnapInfo, TMapCoordF& SnapCoord, bool Preview) {
  SnapInfo = TSnapInfo{};
  SnapCoord = TMapCoordF{};
  TWinCache* c = Cache(WinID);
  if (!c) return false;
  if (c->Entries.size() == static_cast<std::size_t>(MaxOutlines)) {
    // The pointer's moves pass in silence; the press says why nothing snaps.
    if (!Preview) MessageWarning(OverflowText);
    return false;
  }
  const double t = Tolerance(Projection);
  Ref<IMapOMD> omd = ViewOMD();
  const bool modes = FCfg.OperatingModes && omd;
  // The modes' outlines lie in the cache only while it snaps: added after every other entry and
  // taken out again by cutting the cache back to where it was (a search of every entry for them
  // took longer than the snap).
  const std::size_t entries = c->Entries.size(), infos = c->InfoCount;
  const std::uint64_t changes = FRemovals;
  if (modes) {
    ObjectAdd(WinID, ModesInfo());
    for (const TDynCoordFArray& line : omd->SnapOutline()) {
      auto l = std::make_shared<TDynCoordIArray>(line.size());
      for (std::size_t i = 0; i < line.size(); ++i) (*l)[i] = CoordFToCoordI(line[i]);
      OutlineAddShared(WinID, l, false);
    }
  }
  bool ok = false;
  try {
    ok = SnapBy(WinID, Projection, Mouse, t, SnapInfo, SnapCoord, Preview);
  } catch (...) {
    if (modes) TakeBackModes(WinID, *c, entries, infos, changes);
    throw;
  }
  if (modes) TakeBackModes(WinID, *c, entries, infos, changes);
  if (ok && !Preview) FCfg.SnapOnce = FCfg.SnapMode;
  return ok;
}

bool TSnapMgr::SnapBy(int WinID, const Ref<IMapProjection>& Projection, const TMapCoordF& Mouse, double T,
                      TSnapInfo& SnapInfo, TMapCoordF& SnapCoord, bool Preview) {
  TWinCache& cache = FOutline[WinID];
  TAcceptance accept(WinID, cache.Infos);
  auto infoOf = [&](const TFound& f) { return cache.Infos[cache.Entries[f.Entry].Info]; };
  Ref<IMapOMD> omd = ViewOMD();
  Ref<IViewGUI> gui = ViewGUIMgr();
  switch (FCfg.SnapOnce) {
    case smPoint: {
      const TFound f = NearestVertex(WinID, Mouse, T, accept);
      if (f.Entry < 0) return false;
      SnapInfo = infoOf(f);
      SnapCoord = f.A;
      break;
    }
    case smNearest: {
      const TFound f = NearestSegment(WinID, Mouse, T, accept);
      if (f.Entry < 0) return false;
      SnapInfo = infoOf(f);
      // The nearer end; the second on a tie.
      const bool first = Dist(Mouse, f.A) < Dist(Mouse, f.B);
      TMapCoordF nearer = first ? f.A : f.B;
      const TMapCoordF other = first ? f.B : f.A;
      // A construction never snaps back onto its own working point.
      Ref<IOperatingMode> top = omd ? omd->RunningActiveMode() : nullptr;
      if (top && top->ActiveCoord().NotNull() && top->ActiveCoord() == nearer) nearer = other;
      SnapCoord = nearer;
      break;
    }
    case smCenter: {
      const TFound f = NearestSegment(WinID, Mouse, T, accept);
      if (f.Entry < 0) return false;
      SnapInfo = infoOf(f);
      SnapCoord = InterpolateCoord(f.A, f.B, 0.5);
      break;
    }
    case smLine: {
      const TFound f = NearestSegment(WinID, Mouse, T, accept);
      if (f.Entry < 0) return false;
      SnapInfo = infoOf(f);
      SnapCoord = NearestOnSegment(Mouse, f.A, f.B);
      if (Dist(Mouse, f.A) < T) SnapCoord = f.A;
      if (Dist(Mouse, f.B) < T) SnapCoord = f.B;
      break;
    }
    case smCross: {
      const TFound f = NearestSegment(WinID, Mouse, T, accept);
      if (f.Entry < 0) return false;
      TMapCoordF x;
      if (!NearestCrossing(WinID, TAbscissa{f.A, f.B}, Mouse, T, accept, x)) return false;
      SnapInfo = infoOf(f);
      SnapCoord = x;
      break;
    }
    case smOrigin: {
      IMapWindows* windows = ViewMapWindows();
      IMapWindow* w = windows ? windows->Window(WinID) : nullptr;
      Ref<IMapViewMgrs> mgrs = ViewMgrs();
      Ref<IViewLayerMgr> layers = mgrs ? mgrs->ViewLayers() : nullptr;
      if (!w || !layers) return false;
      SnapInfo = w->QuickInfo(Mouse, layers->GetDrawOrder(WinID));
      SnapCoord = SnapInfo.Origin;
      break;
    }
    case smIntersection: {
      // Which of the two lines the crossing takes is known only at the press.
      if (Preview) return false;
      const TFound f = NearestSegment(WinID, Mouse, T, accept);
      if (f.Entry < 0 || !omd) return false;
      const TAbscissa s{f.A, f.B};
      if (omd->ActiveMode() != omIntersection) {
        omd->ModeActivate(omIntersection);
        auto mode = QueryInterface<IOMIntersection>(omd->GetRunningMode(omIntersection));
        if (mode) mode->SetAbcissa(s);
        if (gui) gui->StatusMessage("Konstrukce průsečíku - zadej druhou úsečku");
        return false;
      }
      auto mode = QueryInterface<IOMIntersection>(omd->GetRunningMode(omIntersection));
      if (!mode) return false;
      const TMapCoordF x = LinesIntersection(mode->GetAbcissa(), s);
      if (x.IsNull()) return false;
      // Lines nearly parallel meet far away: only a crossing within twice the view counts.
      if (Projection && !PointInRect(x, MapRectScale(Projection->Rect(), 2))) return false;
      SnapInfo = infoOf(f);
      SnapCoord = x;
      omd->ModeDeactivate(omIntersection);
      break;
    }
    case smInterpolation: {
      const TFound f = NearestVertex(WinID, Mouse, T, accept);
      if (f.Entry < 0 || !omd) return false;
      if (Preview) {
        // The vertex the press takes, as the first point or the second.
        SnapInfo = infoOf(f);
        SnapCoord = f.A;
        break;
      }
      if (omd->ActiveMode() != omInterpolation) {
        omd->ModeActivate(omInterpolation);
        auto mode = QueryInterface<IOMInterpolation>(omd->GetRunningMode(omInterpolation));
        if (mode) mode->SetPoint(f.A);
        if (gui) gui->StatusMessage("Interpolace - zadej druhý bod");
        return false;
      }
      auto mode = QueryInterface<IOMInterpolation>(omd->GetRunningMode(omInterpolation));
      if (!mode) return false;
      SnapCoord = InterpolateCoord(mode->GetPoint(), f.A, 0.5);
      SnapInfo = infoOf(f);
      omd->ModeDeactivate(omInterpolation);
      break;
    }
  }
  return SnapCoord.NotNull();
}

bool TSnapMgr::NearOutline(int WinID, const TMapCoordF& P, TAbscissa& A) {
  if (!Cache(WinID)) return false;
  TAcceptance accept(WinID, Cache(WinID)->Infos);
  const TFound f = NearestSegment(WinID, P, 1000000, accept);
  if (f.Entry < 0) return false;
  A = TAbscissa{f.A, f.B};
  return true;
}

const TSnapMgr::TRuns& TSnapMgr::FollowRuns(TWinCache& C, std::uint32_t Index) {
  const TEntry& e = C.Entries[Index];
  TRuns& r = C.Runs[Index];
  if (r.Line && r.Line->data() == e.Points && r.Count == e.Count && r.AutoClose == e.AutoClose) return r;
  r.Line = e.Line;
  r.Count = e.Count;
  r.AutoClose = e.AutoClose;
  const std::uint32_t segments = e.AutoClose ? e.Count : e.Count - 1;
  r.Boxes.assign((segments + FollowRun - 1) / FollowRun, TBox{});
  for (std::uint32_t k = 0; k < segments; ++k) {
    // A segment's two ends; the run's extent holds every segment of the run whole.
    const TMapCoordI& a = e.Points[k];
    const TMapCoordI& b = e.Points[k + 1 == e.Count ? 0 : k + 1];
    TBox& x = r.Boxes[k / FollowRun];
    if (k % FollowRun == 0) {
      x.MinY = x.MaxY = a.Y;
      x.MinX = x.MaxX = a.X;
    }
    for (const TMapCoordI* p : {&a, &b}) {
      x.MinY = std::min<std::uint32_t>(x.MinY, p->Y);
      x.MaxY = std::max<std::uint32_t>(x.MaxY, p->Y);
      x.MinX = std::min<std::uint32_t>(x.MinX, p->X);
      x.MaxX = std::max<std::uint32_t>(x.MaxX, p->X);
    }
  }
  return r;
}

bool TSnapMgr::FollowEdge(int WinID, const TAbscissa& A, double& Len, TAbscisses& Lines) {
  constexpr double Tol = 0.002;
  Lines.clear();
  Len = Dist(A.P1, A.P2);
  TWinCache* c = Cache(WinID);
  if (!c) return true;
  TAcceptance accept(WinID, Cache(WinID)->Infos);
  const double lenA = Len;
  auto add = [&](const TEntry& e, const TMapCoordF& From, const TMapCoordF& To) {
    if (Dist(From, To) > Tol && accept(e)) Lines.push_back(TAbscissa{From, To});
  };
  // Every candidate starts on A (or within the tolerance of its end): entries beside A's extent
  // offer none.
  const double minY = (std::min(A.P1.Y, A.P2.Y) - 2 * Tol) * 1000, maxY = (std::max(A.P1.Y, A.P2.Y) + 2 * Tol) * 1000;
  const double minX = (std::min(A.P1.X, A.P2.X) - 2 * Tol) * 1000, maxX = (std::max(A.P1.X, A.P2.X) + 2 * Tol) * 1000;
  ForEntriesIn(*c, minY, minX, maxY, maxX, [&](std::size_t i) {
    const TBox& b = c->Boxes[i];
    if (b.MaxY < minY || b.MinY > maxY || b.MaxX < minX || b.MinX > maxX) return;
    const TEntry& e = c->Entries[i];
    if (e.Count < 2) return;
    const std::uint32_t segments = e.AutoClose ? e.Count : e.Count - 1;
    // A long entry is passed run by run: only the runs whose extent meets A's are tried, in the
    // order of their segments, so the candidates come as they would segment by segment.
    const TRuns* runs = segments > FollowRun ? &FollowRuns(*c, static_cast<std::uint32_t>(i)) : nullptr;
    for (std::uint32_t k = 0; k < segments; ++k) {
      if (runs && k % FollowRun == 0) {
        const TBox& r = runs->Boxes[k / FollowRun];
        if (r.MaxY < minY || r.MinY > maxY || r.MaxX < minX || r.MinX > maxX) {
          k += FollowRun - 1;
          continue;
        }
      }
      // A segment beside A's extent offers nothing: it is passed before any arithmetic.
      const TMapCoordI& ci = e.Points[k];
      const TMapCoordI& wi = e.Points[k + 1 == e.Count ? 0 : k + 1];
      if (std::max(ci.Y, wi.Y) < minY || std::min(ci.Y, wi.Y) > maxY || std::max(ci.X, wi.X) < minX ||
          std::min(ci.X, wi.X) > maxX)
        continue;
      const TMapCoordF cp = ToF(ci);
      const TMapCoordF wp = ToF(wi);
      const double lenCW = Dist(cp, wp);
      if (lenCW == 0) continue;
      const TMapCoordF x = NearestOnSegment(A.P2, cp, wp);
      if (Dist(x, A.P2) < Tol) {
        add(e, x, cp);
        add(e, x, wp);
        continue;
      }
      const TMapCoordF y = LinesIntersection(A, TAbscissa{cp, wp});
      if (y.IsNull()) continue;
      const double alongA = StationOnLine(y, A.P1, A.P2);
      const double alongCW = StationOnLine(y, cp, wp);
      if (alongA < Tol || alongA > lenA + Tol || alongCW < -Tol || alongCW > lenCW + Tol) continue;
      add(e, y, A.P2);
      add(e, y, cp);
      add(e, y, wp);
    }
  });
  // The junction is the nearest start along A.
  for (const TAbscissa& l : Lines) Len = std::min(Len, StationOnLine(l.P1, A.P1, A.P2));
  auto removeIf = [&](auto Pred) {
    for (std::size_t i = 0; i < Lines.size();) {
      if (Pred(Lines[i])) {
        Lines[i] = Lines.back();
        Lines.pop_back();
      } else {
        ++i;
      }
    }
  };
  removeIf([&](const TAbscissa& l) { return StationOnLine(l.P1, A.P1, A.P2) > Len + Tol; });
  const TMapCoordF j = CoordAlongSegment(A.P1, A.P2, Len, 0);
  // The turn at the junction from the way back along A to the candidate's end.
  auto turn = [&](const TAbscissa& l) {
    const double back = std::atan2(A.P1.Y - j.Y, A.P1.X - j.X);
    const double to = std::atan2(l.P2.Y - j.Y, l.P2.X - j.X);
    return to - back;
  };
  removeIf([&](const TAbscissa& l) { return NormalizeAngle(turn(l) + 0.0001) < 0.0002; });
  std::vector<std::pair<double, TAbscissa>> sorted;
  sorted.reserve(Lines.size());
  for (const TAbscissa& l : Lines) sorted.emplace_back(NormalizeAngle(turn(l)), l);
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < sorted.size(); ++i) Lines[i] = sorted[i].second;
  return true;
}

}  // namespace korvi
