#pragma once
// The least of the framework's managers that the map window canvas calls: the identification
// manager's quick-info scale range and the snap manager, which collects the outlines of what a
// map window shows so that snapping works on what is visible. The application shell registers
// the real managers; until then the canvas is given them (or nothing) by its owner.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/T_Common.h"
#include "base/T_Coord.h"
#include "mapview/T_MapTypes.h"
#include "rtl/Interfaces.h"

namespace korvi {

class IMapProjection;

// The layer kinds, in the order of their stored numbers.
enum TLayerType : std::uint8_t {
  ltNone, ltDig, ltPar, ltAdr, ltStn, ltRdn, ltGrf, ltSgf, ltRef, ltRas, ltDst, ltCad, ltMsh,
  ltWtr, ltGrn, ltCnt, ltLgt, ltSec, ltVid, ltReg, ltTws, ltVlg, ltWms, ltDsp, ltSap
};

// A drawn object as the quick-info tables and snapping know it.
struct TSnapInfo {
  TLayerType Layer = ltNone;
  std::string TableName;
  TGrfIdt Idt;
  TMapCoordF Origin;
};

class IIdentMgr : public virtual IInterface {
public:
  // The scales at which objects are entered in a map window's quick-info table.
  virtual TMapScaleRange QuickInfoRange() = 0;
};

// A cached outline's vertices in thousandths of a metre, shared between whoever drew it and the
// snap cache: an entry keeps its line alive for as long as it lies in the cache.
using TSharedCoordsI = std::shared_ptr<const TDynCoordIArray>;

// The snap algorithms, in the order of their stored numbers.
enum TSnapMode : std::uint8_t {
  smPoint, smNearest, smCenter, smLine, smCross, smOrigin, smIntersection, smInterpolation
};
inline constexpr int SnapModeCount = smInterpolation + 1;
// Whether objects drawn with a point (134), line (135) or hatch (136) definition offer the
// definition's details to snapping.
using TSnapDismountDef = std::array<bool, 3>;

class ISnapMgr : public virtual IInterface {
public:
  // The object whose outlines follow, or the object that is erased.
  virtual void ObjectAdd(int WinID, const TSnapInfo& Info) = 0;
  virtual void ObjectDelete(int WinID, const TSnapInfo& Info) = 0;
  // A copy of the line goes into the cache (callers whose line lives on hand it over shared).
  virtual void OutlineAdd(int WinID, const TDynCoordIArray& Line, bool AutoClose) = 0;
  // The line itself goes into the cache, which holds it while the entry lives.
  virtual void OutlineAddShared(int WinID, const TSharedCoordsI& Line, bool AutoClose) {
    if (Line) OutlineAdd(WinID, *Line, AutoClose);
  }
  // A line of Count points (their values the caller's to set) for OutlineAddPooled: one a clear
  // of the cache took back, its memory reused, or a new one.
  virtual std::shared_ptr<TDynCoordIArray> OutlineLine(std::size_t Count) {
    return std::make_shared<TDynCoordIArray>(Count);
  }
  // As OutlineAddShared for a line of OutlineLine: the cache holds it from now on, and the clear
  // that drops its entry takes it back for OutlineLine when nobody else holds it then. The line
  // is not changed once added, nor watched through a weak pointer (a line taken back is reused).
  virtual void OutlineAddPooled(int WinID, std::shared_ptr<TDynCoordIArray>&& Line, bool AutoClose) {
    OutlineAddShared(WinID, Line, AutoClose);
  }
  virtual void OutlineClear(int WinID) = 0;
  // Whether snapping works inside definitions of that kind (134 point, 135 line, 136 hatch).
  virtual bool GetDismountDef(std::uint8_t Kind) = 0;
  // A precise point of the drawing near Mouse by the chosen snap algorithm: the object it lies on
  // and the point; false when nothing lies within the dispatcher's tolerance.
  virtual bool Snap(int WinID, const Ref<IMapProjection>& Projection, const TMapCoordF& Mouse,
                    TSnapInfo& SnapInfo, TMapCoordF& SnapCoord) {
    return false;
  }
  // The point a snap at Mouse would take, for the mark shown before the press: no construction
  // starts, no message comes and the next snap's mode stays.
  virtual bool SnapPreview(int WinID, const Ref<IMapProjection>& Projection, const TMapCoordF& Mouse,
                           TMapCoordF& SnapCoord) {
    return false;
  }
  // The number of outlines the window's cache holds.
  virtual int OutlineCount(int WinID) { return 0; }
  // The number of segments of those outlines (a closed one has its closing segment too).
  virtual int OutlineSegmentCount(int WinID) { return OutlineCount(WinID); }

  // The chosen algorithm, and the one the next snap uses (back to the chosen one after a snap
  // succeeds); setting the chosen one leaves the next one as it is.
  virtual TSnapMode GetSnapMode() { return smPoint; }
  virtual void SetSnapMode(TSnapMode Value) {}
  virtual TSnapMode GetSnapOnce() { return GetSnapMode(); }
  virtual void SetSnapOnce(TSnapMode Value) {}
  virtual TSnapDismountDef DismountDef() { return {GetDismountDef(134), GetDismountDef(135), GetDismountDef(136)}; }
  // Whether the outlines of what the running modes construct are snap targets too.
  virtual bool GetOperatingModes() { return false; }
  // The drawing offered only reduced outlines in the window (cleared with its cache).
  virtual bool GetOutlineReduced(int WinID) { return false; }
  virtual void SetOutlineReduced(int WinID, bool Value) {}
  // The nearest segment of the window's cache, however far.
  virtual bool NearOutline(int WinID, const TMapCoordF& P, TAbscissa& A) { return false; }
  // How a contour followed along A (from A.P1 through A.P2) goes on: the segments that start at
  // the junction, sorted by their turning angle, and the distance from A.P1 to the junction.
  virtual bool FollowEdge(int WinID, const TAbscissa& A, double& Len, TAbscisses& Lines) { return false; }
};

}  // namespace korvi
