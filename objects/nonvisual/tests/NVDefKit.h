#pragma once
// Graphic objects for the definitions' tests: lines around DefinitionOrigin and their points.

#include "objects/R_ObjFactory.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/T_ObjDef.h"

namespace korvi::nvtest {

// A line through the points given relative to DefinitionOrigin (Y, X).
inline Ref<IGrfObject> DefLine(std::initializer_list<TMapCoordF> Relative, int Colour = 1) {
  Ref<IGrfObject> o = QueryInterface<IGrfObject>(CreateMapObjectByKind(2));
  Ref<IGrfLine> l = QueryInterface<IGrfLine>(o);
  TDynCoordFArray pts;
  for (const TMapCoordF& p : Relative) pts.push_back(TMapCoordF{DefinitionOrigin.Y + p.Y, DefinitionOrigin.X + p.X});
  l->ElementAdd(pts);
  o->SetAttributeByKind(akLineColor, TVariant(Colour));
  return o;
}

// The points of a line relative to DefinitionOrigin.
inline TDynCoordFArray RelPoints(const Ref<IGrfObject>& O) {
  TDynCoordFArray out;
  Ref<IGrfLine> l = QueryInterface<IGrfLine>(O);
  if (!l) return out;
  for (const TMapCoordF& p : l->GetElement(0)) out.push_back(TMapCoordF{p.Y - DefinitionOrigin.Y, p.X - DefinitionOrigin.X});
  return out;
}

inline std::vector<std::uint8_t> DynBytes(const Ref<IGrfObject>& O) {
  std::vector<std::uint8_t> b;
  TGrfWriter w(b);
  O->SaveToDataDyn(w);
  return b;
}

}  // namespace korvi::nvtest
