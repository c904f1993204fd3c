#pragma once
// The interfaces of pile elements: the light drawing elements of tiled geometry (pile tables)
// and of the point definitions of tiled layers. The classes are in objects/T_PileElement.h.

#include <cstdint>
#include <vector>

#include "base/T_Common.h"
#include "base/T_Coord.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvas.h"
#include "mapview/T_MapProjection.h"
#include "objects/R_GrfStream.h"
#include "rtl/Interfaces.h"

namespace korvi {

class IMapObject;

// Element kinds.
enum TPileKind : std::uint8_t {
  pkNone = 0, pkArea = 1, pkLine = 2, pkArc = 3, pkCircle = 4, pkText = 5, pkLabel = 6,
  pkLineLabel = 7, pkPoint = 8
};

class IPileElement : public virtual IInterface {
public:
  virtual std::uint8_t Kind() = 0;
  virtual std::uint16_t Level() = 0;
  virtual void SetLevel(std::uint16_t Value) = 0;
  virtual std::int32_t Specif() = 0;
  virtual void SetSpecif(std::int32_t Value) = 0;
  virtual std::int32_t Number() = 0;
  virtual void SetNumber(std::int32_t Value) = 0;
  virtual TGrfIdt Idt() = 0;
  virtual void SetIdt(const TGrfIdt& Value) = 0;
  // The graphic object kind the element stands for.
  virtual TGrfKind IdtKind() = 0;
  virtual void SetIdtKind(TGrfKind Value) = 0;
  virtual std::uint8_t DgnKind() = 0;
  virtual void SetDgnKind(std::uint8_t Value) = 0;
  // The stream itself is handed over and kept.
  virtual Ref<IStreamAdapter> AppData() = 0;
  virtual void SetAppData(const Ref<IStreamAdapter>& Value) = 0;
  virtual TMapCoordF Origin() = 0;
  virtual std::int32_t Temp1() = 0;
  virtual void SetTemp1(std::int32_t Value) = 0;
  virtual std::int32_t Temp2() = 0;
  virtual void SetTemp2(std::int32_t Value) = 0;
  virtual void Clear() = 0;
  virtual void ClearDescription() = 0;
  virtual void ClearDisplay() = 0;
  virtual void Assign(const Ref<IPileElement>& Elm) = 0;
  virtual Ref<IPileElement> Duplicate() = 0;
  // The element record; reading never raises (unknown parts and versions end with one log line).
  virtual void ReadFromData(TGrfReader& Data, std::uint16_t Version) = 0;
  virtual void WriteToData(TGrfWriter& Data) = 0;
  virtual TMapRectF Rect() = 0;
  virtual void Draw(IMapCanvas* MapCanvas, const TPalette& Palette) = 0;
  virtual void DrawDisplay(IMapCanvas* MapCanvas, const TPalette& Palette) = 0;
  virtual void DrawDisplayDef(IMapCanvas* MapCanvas, const TPalette& Palette, const TMapSize& Zoom) = 0;
  virtual void DrawDescription(IMapCanvas* MapCanvas) = 0;
  virtual void DrawDescriptionDef(IMapCanvas* MapCanvas, const TTransformation& Tran) = 0;
  virtual bool TestDescription(IMapCanvas* MapCanvas, const TMapRectF& Rect) = 0;
  virtual bool InRect(const TMapRectF& Rect, IMapProjection* Projection) = 0;
  // The element as a graphic object (through the object factory).
  virtual Ref<IMapObject> AsGrfObject() = 0;
  // The geometry as polylines in metres.
  virtual TLines Contour() = 0;
};
using TPileElements = std::vector<Ref<IPileElement>>;

}  // namespace korvi
