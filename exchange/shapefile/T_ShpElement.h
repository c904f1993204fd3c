#pragma once
// One record of a shapefile's main file in memory, and its conversions to and from the graphic
// objects and pile elements of the map.
//
// Byte layout (the published shapefile format): the record header holds the record number and
// the content length in 16-bit words, both big-endian; everything after it (shape type, box,
// counts, points) is little-endian. The Z and M variants carry their 2D part only: their Z and M
// values are neither kept on reading nor written (zeros) on saving.
//
// Coordinates: a file in the national grid (ctJTSK) holds east-north values, file X = -map Y and
// file Y = -map X, in metres on the way out (centimetres and millimetres are read too); a WGS84
// file (ctWGS) holds longitude as X and latitude as Y.

#include <cstdint>
#include <string>
#include <vector>

#include "base/T_Coord.h"
#include "objects/T_GrfObject.h"
#include "objects/I_PileElement.h"
#include "rtl/Exceptions.h"
#include "rtl/Interfaces.h"

namespace korvi {

using TShpKind = std::int32_t;

constexpr TShpKind shpNull = 0, shpPoint = 1, shpPolyLine = 3, shpPolygon = 5, shpMultiPoint = 8,
                   shpPointZ = 11, shpPolyLineZ = 13, shpPolygonZ = 15, shpMultiPointZ = 18,
                   shpPointM = 21, shpPolyLineM = 23, shpPolygonM = 25, shpMultiPointM = 28,
                   shpMultiPatch = 31;

enum TCoordType : std::uint8_t { ctJTSK, ctWGS };
enum TUnitOfMeasureType : std::uint8_t { uomtMetre, uomtCentimetre, uomtMillimetre };
enum TShpFileType : std::uint8_t { sftPoint, sftPolyline, sftPolygon };

// A record whose counts or lengths do not fit its bytes.
class EShpError : public Exception {
public:
  using Exception::Exception;
};

#pragma pack(push, 1)
// The 8-byte record header and the shape type, in file byte order.
struct TShpElmHdrRec {
  std::uint8_t Number[4] = {0, 0, 0, 1};
  std::uint8_t CntLength[4] = {0, 0, 0, 0};
  std::uint8_t ShpKind[4] = {0, 0, 0, 0};
};
#pragma pack(pop)
static_assert(sizeof(TShpElmHdrRec) == 12);

struct TShpCoord {
  double X = 0;
  double Y = 0;
  friend bool operator==(const TShpCoord&, const TShpCoord&) = default;
};
using TShpCoords = std::vector<TShpCoord>;
struct TShpRect {
  TShpCoord Pmin;
  TShpCoord Pmax;
  friend bool operator==(const TShpRect&, const TShpRect&) = default;
};

struct TShpElmCntPoint {
  TShpCoord Coord;
};
struct TShpElmCntPointM {
  TShpCoord Coord;
  double Measure = 0;
};
struct TShpElmCntPointZ {
  TShpCoord Coord;
  double Z = 0;
  double Measure = 0;
};
// PolyLine and Polygon and their Z and M forms (2D part).
struct TShpElmCntPolyLine {
  TShpRect Rect;
  std::int32_t PartCount = 0;
  std::int32_t CoordCount = 0;
  std::vector<std::int32_t> Parts;
  TShpCoords Coords;
};
using TShpElmCntPolygon = TShpElmCntPolyLine;
// MultiPoint and its Z and M forms (2D part).
struct TShpElmCntMultiPoint {
  TShpRect Rect;
  std::int32_t CoordCount = 0;
  TShpCoords Coords;
};

// The bytes of a record after its shape type.
using TShpElmCnt = std::vector<std::uint8_t>;

// Big- and little-endian 32-bit integers and little-endian doubles at a byte position.
std::int32_t ShpReadBE32(const std::uint8_t* P);
void ShpWriteBE32(std::uint8_t* P, std::int32_t V);
std::int32_t ShpReadLE32(const std::uint8_t* P);
void ShpWriteLE32(std::uint8_t* P, std::int32_t V);
double ShpReadLEDouble(const std::uint8_t* P);
void ShpWriteLEDouble(std::uint8_t* P, double V);

class IShpElement : public virtual IInterface {
public:
  virtual TShpElmHdrRec Hdr() = 0;
  virtual void SetHdr(const TShpElmHdrRec& Value) = 0;
  virtual std::int32_t Number() = 0;
  virtual void SetNumber(std::int32_t Value) = 0;
  // Content bytes after the shape type: the header's length in words × 2 − 4.
  virtual std::int32_t CntLength() = 0;
  virtual TShpKind ShpKind() = 0;
  // The box in the file's coordinates; a point's box has a margin of 1 m on every side.
  virtual TShpRect BasicRect() = 0;
  // Fills the shape from a record's content; content whose counts reach beyond its bytes leaves
  // the shape empty and gives false. An empty array leaves the shape as it is (true).
  virtual bool LoadFromData(const TShpElmCnt& Data) = 0;
  // Fills the shape from a graphic object (not for the multi-point forms: EShpError).
  virtual void LoadFromGrf(const Ref<IGrfObject>& Obj) = 0;
  virtual TShpElmCnt SaveToData() = 0;
  // A new graphic object, or none when the shape gives no usable one.
  virtual Ref<IGrfObject> SaveToGrf() = 0;
  virtual TPileElements SaveToPile() = 0;
};

class IShpPoint : public virtual IShpElement {
public:
  virtual TShpElmCntPoint Cnt() = 0;
};
class IShpPointM : public virtual IShpElement {
public:
  virtual TShpElmCntPointM Cnt() = 0;
};
class IShpPointZ : public virtual IShpElement {
public:
  virtual TShpElmCntPointZ Cnt() = 0;
};
// Shared by PolyLine, Polygon and their Z and M forms.
class IShpPolyLine : public virtual IShpElement {
public:
  virtual TShpElmCntPolyLine Cnt() = 0;
};
class IShpMultiPoint : public virtual IShpElement {
public:
  virtual TShpElmCntMultiPoint Cnt() = 0;
};

// The empty shape of a shape type; none for 0, 31 and unknown types.
Ref<IShpElement> CreateShpElement(TShpKind Kind, TCoordType CoordType, TUnitOfMeasureType UoM);
// Point for points and groups, PolyLine for lines, dimensions and arcs, Polygon for areas and
// ellipses; none for other kinds.
Ref<IShpElement> CreateShpElementForKind(TGrfKind Kind, TCoordType CoordType, TUnitOfMeasureType UoM);
Ref<IShpElement> CreateShpElementForGrf(const Ref<IGrfObject>& Obj, TCoordType CoordType,
                                        TUnitOfMeasureType UoM);
// 1 point, 2 line (multi-points too), 3 area, 0 none.
TGrfKind ShapeTypeGeometryKind(TShpKind Kind);
std::string ShapeTypeName(TShpKind Kind);
TShpFileType ShapeTypeFileType(TShpKind Kind);

TMapCoordF ShpToMapCoord(const TShpCoord& P, TCoordType CoordType, TUnitOfMeasureType UoM);
TShpCoord MapToShpCoord(const TMapCoordF& P, TCoordType CoordType);
TMapRectF ShpToMapRect(const TShpRect& R, TCoordType CoordType, TUnitOfMeasureType UoM);
TShpRect MapToShpRect(const TMapRectF& R, TCoordType CoordType);

// Twice the signed area of a ring in file coordinates (x east, y north): negative for a ring
// running clockwise.
double ShpRingSignedArea2(const TShpCoords& Ring);

}  // namespace korvi
