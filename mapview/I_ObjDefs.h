#pragma once
// The least of the user definitions that custom lines and hatches are drawn from: a line
// definition (kind 135) lays a small drawing along lines, a hatch definition (kind 136) tiles
// one over areas. Both are drawings of ordinary graphic objects stored around SymbolOrigin. The
// definitions subsystem implements these interfaces.

#include <cstdint>

#include "mapview/I_GrfObjects.h"

namespace korvi {

// The fixed map point around which the objects of point, line and hatch definitions are stored.
inline constexpr TMapCoordF SymbolOrigin{1000000, 1000000};

enum TLineObjPlacement : std::uint8_t { lopEnd, lopNormal, lopStart };
enum TLineLayout : std::uint8_t { llTrim, llFixed, llStretched };

class IObjLineDef : public virtual IInterface {
public:
  virtual int Number() = 0;
  virtual float Width() = 0;
  virtual float Length() = 0;
  virtual float StartLength() = 0;
  virtual float EndLength() = 0;
  virtual int ObjectCount() = 0;
  virtual Ref<IGrfObjectCore> Objects(int Index) = 0;
  virtual TLineObjPlacement GetObjectPlacement(int Index) = 0;
  virtual std::int16_t GetObjectPeriode(int Index) = 0;
  virtual std::int16_t GetObjectShift(int Index) = 0;
  virtual bool GetObjectInstant(int Index) = 0;
};

class IObjHatchDef : public virtual IInterface {
public:
  virtual int Number() = 0;
  virtual float Width() = 0;
  virtual float Height() = 0;
  virtual float Angle() = 0;
  virtual int ObjectCount() = 0;
  virtual Ref<IGrfObjectCore> Objects(int Index) = 0;
  virtual bool GetObjectYInfinity(int Index) = 0;
  virtual bool GetObjectXInfinity(int Index) = 0;
};

}  // namespace korvi
