#pragma once
// The snap manager: for a point clicked in a map window it finds a precise point of the drawing
// (a vertex, the nearer end or the middle of a segment, a point on a line, a crossing, an
// object's reference point, or the start of the two-step intersection and interpolation). It
// works on a cache per window of the outlines the window's canvas drew, so snapping reads no
// database, and offers the cache to the contour following (NearOutline, FollowEdge).
//
// Each window's cache takes at most MaxOutlines entries; its room is reserved at the first clear
// and reused by every redraw. An entry holds its line shared, so the line cannot go away while
// the entry lies in the cache; the lines of OutlineLine the cache alone held are taken back at a
// clear and handed out again by OutlineLine, so a redraw reuses their memory; the objects are the cache's own records, one per object drawn,
// whose memory the next redraw reuses.

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/I_CfgServices.h"
#include "mapview/I_MapServices.h"
#include "mapview/I_MapViewMgrs.h"

namespace korvi {

// "na bod", "na nejbližší bod", ... in the order of the values; "" beyond them.
const char* SnapModeCaption(TSnapMode Mode);

struct TSnapCfg {
  TSnapMode SnapMode = smPoint;
  TSnapMode SnapOnce = smPoint;
  TSnapDismountDef DismountDef{false, true, false};
  bool OperatingModes = true;
};

class TSnapMgr : public virtual ISnapMgr, public virtual ICfgParticipant, public virtual TInterfacedObject {
public:
  static constexpr int MaxOutlines = 200000;
  static constexpr int WindowCount = 4;
  // The text of the full cache's warning.
  static constexpr const char* OverflowText = "V tomto měřítku nelze použít příchyt<br>Paměť příchytu přeplněna";

  TSnapMgr();
  ~TSnapMgr() override;

  TSnapMode GetSnapMode() override { return FCfg.SnapMode; }
  void SetSnapMode(TSnapMode Value) override { FCfg.SnapMode = Value; }
  TSnapMode GetSnapOnce() override { return FCfg.SnapOnce; }
  void SetSnapOnce(TSnapMode Value) override { FCfg.SnapOnce = Value; }
  bool GetDismountDef(std::uint8_t Kind) override;
  TSnapDismountDef DismountDef() override { return FCfg.DismountDef; }
  bool GetOperatingModes() override { return FCfg.OperatingModes; }
  bool GetOutlineReduced(int WinID) override;
  void SetOutlineReduced(int WinID, bool Value) override;
  const TSnapCfg& Cfg() const { return FCfg; }

  // Keys "SnapMode" (also the next snap's mode), "DismountPointDef", "DismountLineDef",
  // "DismountHatchDef", "OperatingModes" of the section; and the page "Příchyt".
  void LoadConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) override;
  void RegisterConfiguration(const Ref<ICfgReg>& Reg, const std::string& Section,
                             const std::string& Description) override;

  bool Snap(int WinID, const Ref<IMapProjection>& Projection, const TMapCoordF& Mouse,
            TSnapInfo& SnapInfo, TMapCoordF& SnapCoord) override;
  bool SnapPreview(int WinID, const Ref<IMapProjection>& Projection, const TMapCoordF& Mouse,
                   TMapCoordF& SnapCoord) override;

  void OutlineClear(int WinID) override;
  void ObjectAdd(int WinID, const TSnapInfo& Info) override;
  void OutlineAdd(int WinID, const TDynCoordIArray& Line, bool AutoClose) override;
  void OutlineAddShared(int WinID, const TSharedCoordsI& Line, bool AutoClose) override;
  std::shared_ptr<TDynCoordIArray> OutlineLine(std::size_t Count) override;
  void OutlineAddPooled(int WinID, std::shared_ptr<TDynCoordIArray>&& Line, bool AutoClose) override;
  int OutlineCount(int WinID) override;
  int OutlineSegmentCount(int WinID) override;
  void ObjectDelete(int WinID, const TSnapInfo& Info) override;
  bool NearOutline(int WinID, const TMapCoordF& P, TAbscissa& A) override;
  bool FollowEdge(int WinID, const TAbscissa& A, double& Len, TAbscisses& Lines) override;

  // The room reserved for the window's cache (0 before its first clear).
  std::size_t OutlineCapacity(int WinID) const;
  // The tolerance of a snap in the projection: the dispatcher's snap radius times one pixel.
  static double Tolerance(const Ref<IMapProjection>& Projection);

private:
  struct TEntry {
    // The object: its record in the window's Infos.
    std::uint32_t Info = 0;
    TSharedCoordsI Line;
    // The line's vertices and their count, read without going through the shared pointer.
    const TMapCoordI* Points = nullptr;
    std::uint32_t Count = 0;
    bool AutoClose = false;
    // The line came from OutlineLine: a clear takes it back when the entry is its only holder.
    bool Pooled = false;
  };
  // An entry's vertices' extent in thousandths, kept apart from the entries so that a search
  // passes by the entries far from the point reading a third of the memory.
  struct TBox {
    std::uint32_t MinY = 0, MinX = 0, MaxY = 0, MaxX = 0;
  };
  // A grid over the extents of the first Count entries, kept until an entry among them goes or
  // the cache is cleared (entries added after them are searched one by one until there are many,
  // so the running modes' outlines added and taken away at every snap keep it). An entry lies in
  // every cell its extent meets; one that meets more than LargeCells cells is in Large instead.
  // Cell c's entries are Items[Start[c]] to Items[Start[c + 1]], in ascending order.
  struct TGrid {
    std::size_t Count = 0;
    double MinY = 0, MinX = 0, Cell = 1;
    std::uint32_t Rows = 0, Cols = 0;
    std::vector<std::uint32_t> Start, Items, Large;
  };
  // The extents of runs of FollowRun segments of one long entry, for the contour following,
  // which meets the same long outline (a boundary of thousands of vertices) at every step and
  // would otherwise try each of its segments. Made when the following first meets the entry and
  // kept, holding the entry's line, until the cache is cleared; an entry whose line is no longer
  // the one held gets them made again.
  static constexpr std::uint32_t FollowRun = 32;
  struct TRuns {
    TSharedCoordsI Line;
    std::uint32_t Count = 0;
    bool AutoClose = false;
    std::vector<TBox> Boxes;
  };
  struct TWinCache {
    std::vector<TEntry> Entries;
    std::vector<TBox> Boxes;
    TGrid Grid;
    // By entry: the runs of the long entries the contour following met.
    std::unordered_map<std::uint32_t, TRuns> Runs;
    // The candidates of one search, its memory kept.
    std::vector<std::uint32_t> Found;
    // The objects of the entries: the first InfoCount records are used, the rest keep their
    // memory for the next redraw. InfoOf is the active object's number whose record is last.
    std::vector<TSnapInfo> Infos;
    std::size_t InfoCount = 0;
    std::uint64_t InfoOf = 0;
    bool Reduced = false;
  };
  class TAcceptance;
  struct TFound {
    int Entry = -1;
    int Index = -1;  // the vertex, or the segment's first vertex
    TMapCoordF A, B;  // the vertex (A), or the segment from A to B
  };

  TWinCache* Cache(int WinID);
  TFound NearestVertex(int WinID, const TMapCoordF& P, double T, TAcceptance& Accept);
  TFound NearestSegment(int WinID, const TMapCoordF& P, double T, TAcceptance& Accept);
  bool NearestCrossing(int WinID, const TAbscissa& S, const TMapCoordF& P, double T, TAcceptance& Accept,
                       TMapCoordF& Cross);
  bool SnapAt(int WinID, const Ref<IMapProjection>& Projection, const TMapCoordF& Mouse, TSnapInfo& SnapInfo,
              TMapCoordF& SnapCoord, bool Preview);
  // Preview: what the press would take, without starting a construction, warning or using up the
  // next snap's mode.
  bool SnapBy(int WinID, const Ref<IMapProjection>& Projection, const TMapCoordF& Mouse, double T,
              TSnapInfo& SnapInfo, TMapCoordF& SnapCoord, bool Preview);
  void AddEntry(TWinCache& C, TSharedCoordsI Line, bool AutoClose, bool Pooled = false);
  // Takes a line back for OutlineLine (one no larger than PooledLineMax points, while the pool
  // holds fewer than MaxOutlines).
  void GiveBack(std::shared_ptr<TDynCoordIArray>&& Line);
  static constexpr std::size_t PooledLineMax = 4096;
  // Calls Visit(i) for every entry whose extent may meet the rectangle (in thousandths), in
  // ascending order of i, building the grid first when it lags behind the entries.
  template <class F>
  void ForEntriesIn(TWinCache& C, double MinY, double MinX, double MaxY, double MaxX, F&& Visit);
  static void BuildGrid(TWinCache& C);
  // The runs of the long entry Index, made or made again when its line is not the one held.
  static const TRuns& FollowRuns(TWinCache& C, std::uint32_t Index);
  // Takes out the running modes' outlines a snap added after Entries and their record after
  // Infos, and ends their object; Removals is FRemovals before they were added.
  void TakeBackModes(int WinID, TWinCache& C, std::size_t Entries, std::size_t Infos, std::uint64_t Removals);
  // The record of the active object in the window's cache, made at its first outline there.
  std::uint32_t ActiveInfo(TWinCache& C);

  TSnapCfg FCfg;
  // The object whose outlines follow (none after a delete), and its number: every object begun
  // gets a new one.
  TSnapInfo FActiveInfo;
  bool FActive = false;
  std::uint64_t FActiveNumber = 0;
  std::array<TWinCache, WindowCount> FOutline;
  // The lines the clears took back, for OutlineLine: a redraw fills them again instead of
  // allocating two blocks for each outline.
  std::vector<std::shared_ptr<TDynCoordIArray>> FLinePool;
  // Counts the clears and deletes of entries.
  std::uint64_t FRemovals = 0;
};

}  // namespace korvi
