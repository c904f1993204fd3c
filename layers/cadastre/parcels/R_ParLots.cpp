// The parcels an object hits: the parcel area objects of "Plot_Obj" whose rectangles meet the
// object's, each tested by the share of it the object covers against the threshold of the
// layer's settings.

#include <cmath>
#include <cstdlib>

#include "base/R_AreaQuery.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "layers/cadastre/parcels/S_LayerPar.h"

namespace korvi {

bool LotSharePasses(double Share, tPercentPlot Threshold) {
  switch (Threshold) {
    case pp1A: return Share >= 0.01;
    case pp10A: return Share >= 0.1;
    case pp50A: return Share >= 0.5;
    case pp90A: return Share >= 0.9;
    case pp99A: return Share >= 0.99;
    case ppArea: return Share > 0.999999999;
    case ppAll:
    default: return Share > 0.000000001;
  }
}

bool LotShare(const Ref<IGrfObject>& Obj, const Ref<IGrfObject>& Parcel, double& Share) {
  Share = 0;
  if (!Obj || !Parcel) return false;
  const TLines outline = Parcel->BasicContour();
  switch (Obj->Kind()) {
    case 1:  // point
    case 4:  // text
      Share = PointInLines(Obj->Origin(), outline) ? 1.0 : 0.0;
      return true;
    case 2: {  // line: the part of its length inside
      const double length = Obj->LineLength();
      Share = length > 0.0001 ? LinesLength(LinesAreaCrossing(Obj->BasicContour(), outline, iloIntersection)) / length
                              : 0.0;
      return true;
    }
    case 3:  // area
    case 5:  // ellipse
    case 6:  // dimension
    case 7:  // picture: its border
    case 9: {  // arc
      // The part of the parcel covered, so that a small tree pit on a large parcel still hits it
      // and a parcel wholly under a lawn counts as covered.
      const double own = LinesAreaSize(outline);
      Share = own > 0.0001 ? AreasCrossingSize(outline, Obj->BasicContour(), iaoIntersection) / own : 0.0;
      return true;
    }
    default: return false;
  }
}

void TLayerPar::EnsureObjFileExtent() {
  if (!FParObjFile || !FParObjFile->GetTableExists()) return;
  const Ref<IGrfSystemInfo> info = FParObjFile->SystemInfo();
  const TMapRectF r = info ? info->GlobalRect() : TMapRectF{};
  const auto zero = [](double V) { return std::fabs(V) < 0.0001; };
  if (!info || (zero(r.P1.Y) && zero(r.P1.X) && zero(r.P2.Y) && zero(r.P2.X))) FParObjFile->CalcSystemInfo();
}

bool TLayerPar::CollectObjectLots(const Ref<IGrfObject>& Ob, std::vector<Ref<IGrfObject>>* Objects,
                                  std::vector<tSelPlotID>* Ids, const std::string& Caption, TProgressMode Mode) {
  if (!Ob || !FParObjFile || !FParObjFile->GetTableExists()) return false;
  EnsureObjFileExtent();
  const TMapRectF rect = Ob->Rect(0);
  const tPercentPlot threshold = FParCfg ? FParCfg->PercentPlot() : ppAll;
  std::vector<tPlotID> seen;
  const TReadResult r = FParObjFile->ReadObjectsRect(
      Mode, Caption, TGrfKinds{3}, {3}, roLevel, rect, "", TMapSpread{}, [&](const Ref<IGrfObject>& P) {
        if (!P || !RectIntersect(P->Rect(0), rect)) return;
        double share = 0;
        if (!LotShare(Ob, P, share) || !LotSharePasses(share, threshold)) return;
        const tPlotID id = GetPlotId(P);
        // A parcel drawn as several objects is one parcel.
        for (const tPlotID& s : seen)
          if (s == id) return;
        seen.push_back(id);
        if (Ids) {
          tSelPlotID sel;
          sel.Number = P->Idt().Number;
          sel.PlotID = id;
          Ids->push_back(sel);
        }
        if (Objects) Objects->push_back(P);
      });
  return r == lrOK;
}

bool TLayerPar::GetObjectLots(const Ref<IGrfObject>& Ob, std::vector<Ref<IGrfObject>>& Lots,
                              const std::string& Caption, TProgressMode Mode) {
  Lots.clear();
  return CollectObjectLots(Ob, &Lots, nullptr, Caption, Mode);
}

bool TLayerPar::GetObjectLots(const Ref<IGrfObject>& Ob, std::vector<tSelPlotID>& Lots, const std::string& Caption,
                              TProgressMode Mode) {
  Lots.clear();
  std::vector<tSelPlotID> found;
  const bool ok = CollectObjectLots(Ob, nullptr, &found, Caption, Mode);
  if (ok) Lots = std::move(found);
  return ok;
}

}  // namespace korvi
