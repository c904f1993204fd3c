#pragma once
// The least of the point and group kinds that the pile elements convert into, beside the
// canvases' contract of lines, areas, arcs, ellipses, texts and pictures
// (mapview/I_GrfObjects.h). The kinds implement them.

#include <cstdint>
#include <string>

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

// A point symbol definition (non-visual kind 134): its objects lie relative to PointDefOrigin.
class IGrfObject;
class IObjPointDef : public virtual IInterface {
public:
  // A private copy with copies of the objects.
  virtual Ref<IObjPointDef> DuplicateDef() = 0;
  virtual int ObjectCount() = 0;
  virtual Ref<IGrfObject> GetObjects(int Index) = 0;
  // The symbol's extent from the reference point to the left, right, top and bottom on a north-up
  // screen, in definition units.
  virtual float Left() = 0;
  virtual float Right() = 0;
  virtual float Top() = 0;
  virtual float Bottom() = 0;
  // Sets the attributes that the definition binds to the parameter name on its objects.
  virtual void ParameterApply(const std::string& Name, const std::string& Value) = 0;
};
inline const TMapCoordF PointDefOrigin{1000000, 1000000};

class IObjGroup : public virtual IGrfObjectCore {
public:
  virtual void ObjectAdd(const Ref<IGrfObjectCore>& Obj) = 0;
  virtual int ObjectCount() = 0;
  virtual Ref<IGrfObjectCore> Objects(int Index) = 0;
};

}  // namespace korvi
