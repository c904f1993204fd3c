#pragma once
// The least of the framework's managers that the map window canvas calls: the identification
// manager's quick-info scale range and the snap manager, which collects the outlines of what a
// map window shows so that snapping works on what is visible. The application shell registers
// the real managers; until then the canvas is given them (or nothing) by its owner.

#include <cstdint>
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

class ISnapMgr : public virtual IInterface {
public:
  // The object whose outlines follow, or the object that is erased.
  virtual void ObjectAdd(int WinID, const TSnapInfo& Info) = 0;
  virtual void ObjectDelete(int WinID, const TSnapInfo& Info) = 0;
  virtual void OutlineAdd(int WinID, const TDynCoordIArray& Line, bool AutoClose) = 0;
  virtual void OutlineClear(int WinID) = 0;
  // Whether snapping works inside definitions of that kind (134 point, 135 line, 136 hatch).
  virtual bool GetDismountDef(std::uint8_t Kind) = 0;
  // A precise point of the drawing near Mouse by the chosen snap algorithm: the object it lies on
  // and the point; false when nothing lies within the dispatcher's tolerance.
  virtual bool Snap(int WinID, const Ref<IMapProjection>& Projection, const TMapCoordF& Mouse,
                    TSnapInfo& SnapInfo, TMapCoordF& SnapCoord) {
    return false;
  }
  // The number of outlines the window's cache holds.
  virtual int OutlineCount(int WinID) { return 0; }
};

}  // namespace korvi
