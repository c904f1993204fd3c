#pragma once
// The object kinds the fuzz targets read into: a fresh object of every drawable kind (1 to 9) of
// the model, as the factory makes them.

#include <vector>

#include "objects/R_ObjFactory.h"
#include "objects/T_GrfObject.h"

namespace korvi::fuzzkind {

// The model's kinds register themselves; nothing to stand in for any more.
inline void Register() {}

inline std::vector<Ref<IGrfObject>> AllKinds() {
  std::vector<Ref<IGrfObject>> r;
  for (TGrfKind k = 1; k <= 9; ++k)
    if (Ref<IGrfObject> o = QueryInterface<IGrfObject>(CreateMapObjectByKind(k))) r.push_back(o);
  return r;
}

// The dynamic part of an object's row as bytes (nothing when it cannot be written).
inline bool RowBytes(const Ref<IMapObject>& Obj, std::vector<std::uint8_t>& Bytes) {
  TGrfFileRec rec;
  if (!Obj->SaveToData(rec)) return false;
  GrfFileRecToBytes(rec, Bytes);
  return true;
}

}  // namespace korvi::fuzzkind
