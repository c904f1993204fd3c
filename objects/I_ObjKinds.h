#pragma once
// The least of the point and group kinds that the pile elements convert into, beside the
// canvases' contract of lines, areas, arcs, ellipses, texts and pictures
// (mapview/I_GrfObjects.h). The kinds implement them.

#include <cstdint>

#include "mapview/I_GrfObjects.h"

namespace korvi {

class IObjPoint : public virtual IGrfObjectCore {
public:
  virtual std::int32_t DefNumber() = 0;
  virtual void SetDefNumber(std::int32_t Value) = 0;
  virtual float YZoom() = 0;
  virtual void SetYZoom(float Value) = 0;
  virtual float XZoom() = 0;
  virtual void SetXZoom(float Value) = 0;
  virtual float Skew() = 0;
  virtual void SetSkew(float Value) = 0;
  virtual void SetOrigin(const TMapCoordF& Value) = 0;
  virtual float Rotation() = 0;
  virtual void SetRotation(float Value) = 0;
};

class IObjGroup : public virtual IGrfObjectCore {
public:
  virtual void ObjectAdd(const Ref<IGrfObjectCore>& Obj) = 0;
  virtual int ObjectCount() = 0;
  virtual Ref<IGrfObjectCore> Objects(int Index) = 0;
};

}  // namespace korvi
