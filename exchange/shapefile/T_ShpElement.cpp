#include "exchange/shapefile/T_ShpElement.h"

#include <cstring>
#include <limits>

#include "base/R_AreaQuery.h"
#include "base/R_Geom.h"
#include "base/R_Jtsk.h"
#include "objects/T_ObjArc.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjEllipse.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_PileElement.h"

namespace korvi {

std::int32_t ShpReadBE32(const std::uint8_t* P) {
  return static_cast<std::int32_t>((std::uint32_t(P[0]) << 24) | (std::uint32_t(P[1]) << 16) |
                                   (std::uint32_t(P[2]) << 8) | std::uint32_t(P[3]));
}
void ShpWriteBE32(std::uint8_t* P, std::int32_t V) {
  const auto u = static_cast<std::uint32_t>(V);
  P[0] = std::uint8_t(u >> 24); P[1] = std::uint8_t(u >> 16); P[2] = std::uint8_t(u >> 8); P[3] = std::uint8_t(u);
}
std::int32_t ShpReadLE32(const std::uint8_t* P) {
  return static_cast<std::int32_t>((std::uint32_t(P[3]) << 24) | (std::uint32_t(P[2]) << 16) |
                                   (std::uint32_t(P[1]) << 8) | std::uint32_t(P[0]));
}
void ShpWriteLE32(std::uint8_t* P, std::int32_t V) {
  const auto u = static_cast<std::uint32_t>(V);
  P[3] = std::uint8_t(u >> 24); P[2] = std::uint8_t(u >> 16); P[1] = std::uint8_t(u >> 8); P[0] = std::uint8_t(u);
}
double ShpReadLEDouble(const std::uint8_t* P) {
  std::uint64_t u = 0;
  for (int i = 7; i >= 0; --i) u = (u << 8) | P[i];
  double d;
  std::memcpy(&d, &u, 8);
  return d;
}
void ShpWriteLEDouble(std::uint8_t* P, double V) {
  std::uint64_t u;
  std::memcpy(&u, &V, 8);
  for (int i = 0; i < 8; ++i, u >>= 8) P[i] = std::uint8_t(u);
}

// --- coordinates ---

namespace {

double UnitFactor(TUnitOfMeasureType UoM) {
  switch (UoM) {
    case uomtCentimetre: return 100;
    case uomtMillimetre: return 1000;
    default: return 1;
  }
}

}  // namespace

TMapCoordF ShpToMapCoord(const TShpCoord& P, TCoordType CoordType, TUnitOfMeasureType UoM) {
  if (CoordType == ctWGS) {
    TMapCoordF r;
    if (!WGS84ToJTSK(P.Y, P.X, r)) return TMapCoordF{};
    return r;
  }
  const double f = UnitFactor(UoM);
  return TMapCoordF{-P.X / f, -P.Y / f};
}

TShpCoord MapToShpCoord(const TMapCoordF& P, TCoordType CoordType) {
  if (CoordType == ctWGS) {
    double lat = 0, lon = 0;
    if (!JTSKToWGS84(P, lat, lon)) JTSKToWGS84Search(P, lat, lon);
    return TShpCoord{lon, lat};
  }
  return TShpCoord{-P.Y, -P.X};
}

TMapRectF ShpToMapRect(const TShpRect& R, TCoordType CoordType, TUnitOfMeasureType UoM) {
  return TMapRectF{ShpToMapCoord(R.Pmax, CoordType, UoM), ShpToMapCoord(R.Pmin, CoordType, UoM), 0};
}

TShpRect MapToShpRect(const TMapRectF& R, TCoordType CoordType) {
  TShpRect r{MapToShpCoord(R.P2, CoordType), MapToShpCoord(R.P1, CoordType)};
  // WGS84 corners of a grid box are not ordered by the grid's axes: keep the box a box.
  if (r.Pmin.X > r.Pmax.X) std::swap(r.Pmin.X, r.Pmax.X);
  if (r.Pmin.Y > r.Pmax.Y) std::swap(r.Pmin.Y, r.Pmax.Y);
  return r;
}

double ShpRingSignedArea2(const TShpCoords& Ring) {
  double s = 0;
  const std::size_t n = Ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    const TShpCoord& a = Ring[i];
    const TShpCoord& b = Ring[(i + 1) % n];
    s += a.X * b.Y - b.X * a.Y;
  }
  return s;
}

// --- shape types ---

TGrfKind ShapeTypeGeometryKind(TShpKind Kind) {
  switch (Kind) {
    case shpPoint: case shpPointZ: case shpPointM: return 1;
    case shpPolyLine: case shpPolyLineZ: case shpPolyLineM:
    case shpMultiPoint: case shpMultiPointZ: case shpMultiPointM: return 2;
    case shpPolygon: case shpPolygonZ: case shpPolygonM: return 3;
    default: return 0;
  }
}

std::string ShapeTypeName(TShpKind Kind) {
  switch (Kind) {
    case shpNull: return "NullShape";
    case shpPoint: return "Point";
    case shpPolyLine: return "PolyLine";
    case shpPolygon: return "Polygon";
    case shpMultiPoint: return "MultiPoint";
    case shpPointZ: return "PointZ";
    case shpPolyLineZ: return "PolyLineZ";
    case shpPolygonZ: return "PolygonZ";
    case shpMultiPointZ: return "MultiPointZ";
    case shpPointM: return "PointM";
    case shpPolyLineM: return "PolyLineM";
    case shpPolygonM: return "PolygonM";
    case shpMultiPointM: return "MultiPointM";
    case shpMultiPatch: return "MultiPatch";
    default: return "None";
  }
}

TShpFileType ShapeTypeFileType(TShpKind Kind) {
  if (Kind == shpPolyLine) return sftPolyline;
  if (Kind == shpPolygon) return sftPolygon;
  return sftPoint;
}

// --- the shapes ---

namespace {

class TShpElement : public virtual IShpElement, public virtual TInterfacedObject {
public:
  TShpElement(TCoordType CoordType, TUnitOfMeasureType UoM, TShpKind Kind, std::int32_t Words)
      : FCoordType(CoordType), FUoM(UoM) {
    ShpWriteBE32(FHdr.Number, 1);
    ShpWriteBE32(FHdr.CntLength, Words);
    ShpWriteLE32(FHdr.ShpKind, Kind);
  }
  TShpElmHdrRec Hdr() override { return FHdr; }
  // The shape type is the class's: a header read from a file brings number and length only.
  void SetHdr(const TShpElmHdrRec& Value) override {
    std::memcpy(FHdr.Number, Value.Number, 4);
    std::memcpy(FHdr.CntLength, Value.CntLength, 4);
  }
  std::int32_t Number() override { return ShpReadBE32(FHdr.Number); }
  void SetNumber(std::int32_t Value) override { ShpWriteBE32(FHdr.Number, Value); }
  std::int32_t CntLength() override { return ShpReadBE32(FHdr.CntLength) * 2 - 4; }
  TShpKind ShpKind() override { return ShpReadLE32(FHdr.ShpKind); }

protected:
  void SetWords(std::int64_t Words) {
    if (Words > std::numeric_limits<std::int32_t>::max()) throw EShpError("Tvar je pro soubor příliš velký");
    ShpWriteBE32(FHdr.CntLength, static_cast<std::int32_t>(Words));
  }
  TShpElmHdrRec FHdr;
  TCoordType FCoordType;
  TUnitOfMeasureType FUoM;
};

// Point, PointM, PointZ: the content record is a run of doubles, X and Y first.
template <class TCnt, class TIntf, TShpKind Kind>
class TShpPointT : public TShpElement, public virtual TIntf {
public:
  static constexpr int Doubles = sizeof(TCnt) / 8;
  TShpPointT(TCoordType CoordType, TUnitOfMeasureType UoM)
      : TShpElement(CoordType, UoM, Kind, 2 + Doubles * 4) {}
  TCnt Cnt() override { return FCnt; }

  TShpRect BasicRect() override {
    const TMapCoordF p = ShpToMapCoord(FCnt.Coord, FCoordType, FUoM);
    const TMapRectF r = MapRectInflate(TMapRectF{p, p, 0}, 1.0, 1.0);
    return MapToShpRect(r, FCoordType);
  }
  bool LoadFromData(const TShpElmCnt& Data) override {
    if (Data.empty()) return true;
    // X and Y must be there; a Z or M value that a writer left out reads as 0 (some write a
    // PointZ without its measure).
    if (Data.size() < 16) {
      FCnt = TCnt{};
      return false;
    }
    double v[Doubles] = {};
    for (int i = 0; i < Doubles && std::size_t(8 * i + 8) <= Data.size(); ++i) v[i] = ShpReadLEDouble(Data.data() + 8 * i);
    std::memcpy(&FCnt, v, sizeof(TCnt));
    return true;
  }
  TShpElmCnt SaveToData() override {
    TShpElmCnt d(sizeof(TCnt));
    double v[Doubles];
    std::memcpy(v, &FCnt, sizeof(TCnt));
    for (int i = 0; i < Doubles; ++i) ShpWriteLEDouble(d.data() + 8 * i, v[i]);
    return d;
  }
  void LoadFromGrf(const Ref<IGrfObject>& Obj) override {
    if constexpr (Kind == shpPoint) {
      // A point's position, or a group's origin (the centre of its box).
      FCnt.Coord = MapToShpCoord(Obj->Origin(), FCoordType);
      return;
    }
    const Ref<IGrfPoint> p = QueryInterface<IGrfPoint>(Obj);
    if (!p) throw EShpError("Objekt není bod");
    FCnt = TCnt{};
    FCnt.Coord = MapToShpCoord(p->Origin(), FCoordType);
  }
  Ref<IGrfObject> SaveToGrf() override {
    Ref<TObjPoint> p(new TObjPoint());
    p->SetOrigin(ShpToMapCoord(FCnt.Coord, FCoordType, FUoM));
    p->SetNumber(Number());
    return Ref<IGrfObject>(p);
  }
  TPileElements SaveToPile() override {
    const Ref<IGrfObject> g = SaveToGrf();
    if (!g) return {};
    const Ref<IPilePoint> p = QueryInterface<IPilePoint>(CreatePileElement(pkPoint));
    if (!p) return {};
    p->SetIdtKind(1);
    p->SetDefNumber(1);
    p->SetOrigin(g->Origin());
    p->SetLevel(1);
    p->SetNumber(Number());
    return {Ref<IPileElement>(p)};
  }

private:
  TCnt FCnt;
};

// Reads Count points from Data at Offset; false when they do not fit.
bool ReadCoords(const TShpElmCnt& Data, std::size_t Offset, std::int32_t Count, TShpCoords& Coords) {
  if (Count < 0 || Offset > Data.size() || (Data.size() - Offset) / 16 < std::size_t(Count)) return false;
  Coords.resize(std::size_t(Count));
  for (std::size_t i = 0; i < Coords.size(); ++i) {
    Coords[i].X = ShpReadLEDouble(Data.data() + Offset + 16 * i);
    Coords[i].Y = ShpReadLEDouble(Data.data() + Offset + 16 * i + 8);
  }
  return true;
}
TShpRect ReadRect(const TShpElmCnt& Data) {
  return TShpRect{{ShpReadLEDouble(Data.data()), ShpReadLEDouble(Data.data() + 8)},
                  {ShpReadLEDouble(Data.data() + 16), ShpReadLEDouble(Data.data() + 24)}};
}
void WriteRect(std::uint8_t* P, const TShpRect& R) {
  ShpWriteLEDouble(P, R.Pmin.X); ShpWriteLEDouble(P + 8, R.Pmin.Y);
  ShpWriteLEDouble(P + 16, R.Pmax.X); ShpWriteLEDouble(P + 24, R.Pmax.Y);
}
void WriteCoords(std::uint8_t* P, const TShpCoords& Coords) {
  for (std::size_t i = 0; i < Coords.size(); ++i) {
    ShpWriteLEDouble(P + 16 * i, Coords[i].X);
    ShpWriteLEDouble(P + 16 * i + 8, Coords[i].Y);
  }
}

// A line object through the points, corrected; none without a usable element.
Ref<IGrfObject> LineOf(const std::vector<TDynCoordFArray>& Elements, std::int32_t Number) {
  Ref<TObjLine> line(new TObjLine());
  line->SetElementCount(static_cast<int>(Elements.size()));
  for (std::size_t i = 0; i < Elements.size(); ++i)
    for (const TMapCoordF& c : Elements[i]) line->CoordAdd(static_cast<int>(i), c);
  line->Correct();
  if (line->ElementCount() == 0) return nullptr;
  line->SetNumber(Number);
  return Ref<IGrfObject>(line);
}

TPileElements PileLinesOf(const Ref<IGrfObject>& G, std::int32_t Number) {
  TPileElements r;
  const Ref<IGrfLine> line = QueryInterface<IGrfLine>(G);
  if (!line) return r;
  for (int i = 0; i < line->ElementCount(); ++i) {
    const Ref<IPileLine> p = QueryInterface<IPileLine>(CreatePileElement(pkLine));
    if (!p) continue;
    p->SetDescription(line->GetElement(i));
    p->ClearDisplay();
    p->SetNumber(Number);
    r.push_back(Ref<IPileElement>(p));
  }
  return r;
}

// PolyLine and Polygon and their Z and M forms.
template <TShpKind Kind>
class TShpPolyLineT : public TShpElement, public virtual IShpPolyLine {
public:
  static constexpr bool IsPolygon = Kind == shpPolygon || Kind == shpPolygonZ || Kind == shpPolygonM;
  TShpPolyLineT(TCoordType CoordType, TUnitOfMeasureType UoM) : TShpElement(CoordType, UoM, Kind, 22) {}
  TShpElmCntPolyLine Cnt() override { return FCnt; }
  TShpRect BasicRect() override { return FCnt.Rect; }

  bool LoadFromData(const TShpElmCnt& Data) override {
    if (Data.empty()) return true;
    TShpElmCntPolyLine c;
    bool ok = Data.size() >= 40;
    if (ok) {
      c.Rect = ReadRect(Data);
      c.PartCount = ShpReadLE32(Data.data() + 32);
      c.CoordCount = ShpReadLE32(Data.data() + 36);
      ok = c.PartCount >= 0 && (Data.size() - 40) / 4 >= std::size_t(c.PartCount);
    }
    if (ok) {
      c.Parts.resize(std::size_t(c.PartCount));
      for (std::size_t i = 0; i < c.Parts.size(); ++i) {
        c.Parts[i] = ShpReadLE32(Data.data() + 40 + 4 * i);
        // A part must start inside the points and after the part before it.
        if (c.Parts[i] < 0 || c.Parts[i] > c.CoordCount || (i > 0 && c.Parts[i] < c.Parts[i - 1])) ok = false;
      }
      ok = ok && ReadCoords(Data, 40 + 4 * std::size_t(c.PartCount), c.CoordCount, c.Coords);
    }
    FCnt = ok ? std::move(c) : TShpElmCntPolyLine{};
    return ok;
  }

  TShpElmCnt SaveToData() override {
    const std::size_t size = 40 + 4 * FCnt.Parts.size() + 16 * FCnt.Coords.size();
    TShpElmCnt d(std::max<std::size_t>(size, std::size_t(std::max(CntLength(), 0))), 0);
    WriteRect(d.data(), FCnt.Rect);
    ShpWriteLE32(d.data() + 32, static_cast<std::int32_t>(FCnt.Parts.size()));
    ShpWriteLE32(d.data() + 36, static_cast<std::int32_t>(FCnt.Coords.size()));
    for (std::size_t i = 0; i < FCnt.Parts.size(); ++i) ShpWriteLE32(d.data() + 40 + 4 * i, FCnt.Parts[i]);
    WriteCoords(d.data() + 40 + 4 * FCnt.Parts.size(), FCnt.Coords);
    return d;
  }

  void LoadFromGrf(const Ref<IGrfObject>& Obj) override {
    FCnt = TShpElmCntPolyLine{};
    if constexpr (IsPolygon) LoadArea(Obj);
    else LoadLine(Obj);
    // The box of the points written, as readers check it against them (a WGS84 box of the
    // object's grid box would not hold them all); the object's box when there are none.
    if (FCnt.Coords.empty()) {
      FCnt.Rect = MapToShpRect(Obj->Rect(0), FCoordType);
    } else {
      FCnt.Rect = TShpRect{FCnt.Coords[0], FCnt.Coords[0]};
      for (const TShpCoord& c : FCnt.Coords) {
        FCnt.Rect.Pmin.X = std::min(FCnt.Rect.Pmin.X, c.X);
        FCnt.Rect.Pmin.Y = std::min(FCnt.Rect.Pmin.Y, c.Y);
        FCnt.Rect.Pmax.X = std::max(FCnt.Rect.Pmax.X, c.X);
        FCnt.Rect.Pmax.Y = std::max(FCnt.Rect.Pmax.Y, c.Y);
      }
    }
    FCnt.PartCount = static_cast<std::int32_t>(FCnt.Parts.size());
    FCnt.CoordCount = static_cast<std::int32_t>(FCnt.Coords.size());
    SetWords((std::int64_t(FCnt.PartCount) * 4 + std::int64_t(FCnt.CoordCount) * 16 + 44) / 2);
  }

  Ref<IGrfObject> SaveToGrf() override {
    const std::vector<TDynCoordFArray> parts = PartsInMap();
    if constexpr (IsPolygon) {
      Ref<tObjArea> area(new tObjArea());
      area->SetElementCount(static_cast<int>(parts.size()));
      for (std::size_t i = 0; i < parts.size(); ++i)
        for (const TMapCoordF& c : parts[i]) area->CoordAdd(static_cast<int>(i), c);
      area->SetNumber(Number());
      return Ref<IGrfObject>(area);
    } else {
      return LineOf(parts, Number());
    }
  }

  TPileElements SaveToPile() override {
    const Ref<IGrfObject> g = SaveToGrf();
    if (!g) return {};
    if constexpr (IsPolygon) {
      TPileElements r;
      const Ref<IGrfArea> area = QueryInterface<IGrfArea>(g);
      TLines rings;
      for (int i = 0; i < area->ElementCount(); ++i) rings.push_back(area->GetElement(i));
      if (const Ref<IPileArea> a = QueryInterface<IPileArea>(CreatePileElement(pkArea))) {
        a->SetDescription(rings);
        a->ClearDisplay();
        a->SetNumber(Number());
        r.push_back(Ref<IPileElement>(a));
      }
      for (const TDynCoordFArray& ring : rings) {
        if (const Ref<IPileLine> l = QueryInterface<IPileLine>(CreatePileElement(pkLine))) {
          l->SetDescription(ring);
          l->ClearDisplay();
          l->SetNumber(Number());
          r.push_back(Ref<IPileElement>(l));
        }
      }
      return r;
    } else {
      return PileLinesOf(g, Number());
    }
  }

private:
  std::vector<TDynCoordFArray> PartsInMap() {
    std::vector<TDynCoordFArray> r(FCnt.Parts.size());
    for (std::size_t i = 0; i < FCnt.Parts.size(); ++i) {
      const std::size_t from = std::size_t(std::max(FCnt.Parts[i], 0));
      const std::size_t to = i + 1 < FCnt.Parts.size() ? std::size_t(std::max(FCnt.Parts[i + 1], 0)) : FCnt.Coords.size();
      for (std::size_t j = from; j < to && j < FCnt.Coords.size(); ++j)
        r[i].push_back(ShpToMapCoord(FCnt.Coords[j], FCoordType, FUoM));
    }
    return r;
  }
  void AddPart(const TDynCoordFArray& Points) {
    FCnt.Parts.push_back(static_cast<std::int32_t>(FCnt.Coords.size()));
    for (const TMapCoordF& p : Points) FCnt.Coords.push_back(MapToShpCoord(p, FCoordType));
  }
  void LoadLine(const Ref<IGrfObject>& Obj) {
    switch (Obj->Kind()) {
      case okLine:
        if (const Ref<IGrfLine> line = QueryInterface<IGrfLine>(Obj))
          for (int i = 0; i < line->ElementCount(); ++i) AddPart(line->GetElement(i));
        break;
      case 6:  // dimension
        for (const TDynCoordFArray& e : Obj->BasicContour()) AddPart(e);
        break;
      case okArc:
        if (const Ref<IGrfArc> arc = QueryInterface<IGrfArc>(Obj)) AddPart(arc->Coords());
        break;
      default: break;
    }
  }
  // The file's rule for rings: outer rings run clockwise, holes counter-clockwise, every ring
  // closed by its first point. A ring is a hole when an odd number of the other rings hold it.
  void AddRings(const TLines& Rings) {
    for (std::size_t i = 0; i < Rings.size(); ++i) {
      if (Rings[i].empty()) continue;
      int holders = 0;
      for (std::size_t j = 0; j < Rings.size(); ++j)
        if (j != i && Rings[j].size() >= 3 && PointInContour(Rings[i][0], Rings[j])) ++holders;
      const bool hole = holders % 2 == 1;
      TShpCoords ring;
      for (const TMapCoordF& p : Rings[i]) ring.push_back(MapToShpCoord(p, FCoordType));
      const bool clockwise = ShpRingSignedArea2(ring) < 0;
      if (clockwise == hole) std::reverse(ring.begin(), ring.end());
      ring.push_back(ring.front());
      FCnt.Parts.push_back(static_cast<std::int32_t>(FCnt.Coords.size()));
      FCnt.Coords.insert(FCnt.Coords.end(), ring.begin(), ring.end());
    }
  }
  void LoadArea(const Ref<IGrfObject>& Obj) {
    if (Obj->Kind() == okArea) {
      const Ref<IGrfArea> area = QueryInterface<IGrfArea>(Obj);
      if (!area) return;
      area->RemDuplPoints();
      TLines rings;
      for (int i = 0; i < area->ElementCount(); ++i) rings.push_back(area->GetElement(i));
      AddRings(rings);
    } else if (Obj->Kind() == okEllipse) {
      if (const Ref<IGrfEllipse> e = QueryInterface<IGrfEllipse>(Obj)) {
        TDynCoordFArray c = e->Coords();
        if (c.size() >= 2 && c.front().Y == c.back().Y && c.front().X == c.back().X) c.pop_back();
        if (!c.empty()) AddRings(TLines{c});
      }
    }
  }

  TShpElmCntPolyLine FCnt;
};

template <TShpKind Kind>
class TShpMultiPointT : public TShpElement, public virtual IShpMultiPoint {
public:
  TShpMultiPointT(TCoordType CoordType, TUnitOfMeasureType UoM) : TShpElement(CoordType, UoM, Kind, 20) {}
  TShpElmCntMultiPoint Cnt() override { return FCnt; }
  TShpRect BasicRect() override { return FCnt.Rect; }
  bool LoadFromData(const TShpElmCnt& Data) override {
    if (Data.empty()) return true;
    TShpElmCntMultiPoint c;
    bool ok = Data.size() >= 36;
    if (ok) {
      c.Rect = ReadRect(Data);
      c.CoordCount = ShpReadLE32(Data.data() + 32);
      ok = ReadCoords(Data, 36, c.CoordCount, c.Coords);
    }
    FCnt = ok ? std::move(c) : TShpElmCntMultiPoint{};
    return ok;
  }
  TShpElmCnt SaveToData() override {
    TShpElmCnt d(std::max<std::size_t>(36 + 16 * FCnt.Coords.size(), std::size_t(std::max(CntLength(), 0))), 0);
    WriteRect(d.data(), FCnt.Rect);
    ShpWriteLE32(d.data() + 32, static_cast<std::int32_t>(FCnt.Coords.size()));
    WriteCoords(d.data() + 36, FCnt.Coords);
    return d;
  }
  void LoadFromGrf(const Ref<IGrfObject>&) override {
    throw EShpError("Tvar " + ShapeTypeName(Kind) + " se z objektu nevytváří");
  }
  Ref<IGrfObject> SaveToGrf() override {
    TDynCoordFArray pts;
    for (const TShpCoord& c : FCnt.Coords) pts.push_back(ShpToMapCoord(c, FCoordType, FUoM));
    if (pts.size() == 1) {
      Ref<TObjPoint> p(new TObjPoint());
      p->SetOrigin(pts[0]);
      p->SetNumber(Number());
      return Ref<IGrfObject>(p);
    }
    if (pts.empty()) return nullptr;
    return LineOf({pts}, Number());
  }
  TPileElements SaveToPile() override {
    const Ref<IGrfObject> g = SaveToGrf();
    if (!g) return {};
    if (g->Kind() == okPoint) {
      const Ref<IPileCircle> c = QueryInterface<IPileCircle>(CreatePileElement(pkCircle));
      if (!c) return {};
      c->SetOrigin(g->Origin());
      c->SetRadius(0.25);
      c->ClearDisplay();
      c->SetNumber(Number());
      TPileElements r{Ref<IPileElement>(c)};
      if (const Ref<IPileArea> a = c->AsArea()) {
        a->SetNumber(Number());
        r.push_back(Ref<IPileElement>(a));
      }
      return r;
    }
    return PileLinesOf(g, Number());
  }

private:
  TShpElmCntMultiPoint FCnt;
};

template <class T>
Ref<IShpElement> Make(TCoordType CoordType, TUnitOfMeasureType UoM) {
  return Ref<IShpElement>(new T(CoordType, UoM));
}

}  // namespace

Ref<IShpElement> CreateShpElement(TShpKind Kind, TCoordType CoordType, TUnitOfMeasureType UoM) {
  switch (Kind) {
    case shpPoint: return Make<TShpPointT<TShpElmCntPoint, IShpPoint, shpPoint>>(CoordType, UoM);
    case shpPointM: return Make<TShpPointT<TShpElmCntPointM, IShpPointM, shpPointM>>(CoordType, UoM);
    case shpPointZ: return Make<TShpPointT<TShpElmCntPointZ, IShpPointZ, shpPointZ>>(CoordType, UoM);
    case shpPolyLine: return Make<TShpPolyLineT<shpPolyLine>>(CoordType, UoM);
    case shpPolyLineZ: return Make<TShpPolyLineT<shpPolyLineZ>>(CoordType, UoM);
    case shpPolyLineM: return Make<TShpPolyLineT<shpPolyLineM>>(CoordType, UoM);
    case shpPolygon: return Make<TShpPolyLineT<shpPolygon>>(CoordType, UoM);
    case shpPolygonZ: return Make<TShpPolyLineT<shpPolygonZ>>(CoordType, UoM);
    case shpPolygonM: return Make<TShpPolyLineT<shpPolygonM>>(CoordType, UoM);
    case shpMultiPoint: return Make<TShpMultiPointT<shpMultiPoint>>(CoordType, UoM);
    case shpMultiPointZ: return Make<TShpMultiPointT<shpMultiPointZ>>(CoordType, UoM);
    case shpMultiPointM: return Make<TShpMultiPointT<shpMultiPointM>>(CoordType, UoM);
    default: return nullptr;
  }
}

Ref<IShpElement> CreateShpElementForKind(TGrfKind Kind, TCoordType CoordType, TUnitOfMeasureType UoM) {
  switch (Kind) {
    case okPoint: case okGroup: return CreateShpElement(shpPoint, CoordType, UoM);
    case okLine: case 6: case okArc: return CreateShpElement(shpPolyLine, CoordType, UoM);
    case okArea: case okEllipse: return CreateShpElement(shpPolygon, CoordType, UoM);
    default: return nullptr;
  }
}

Ref<IShpElement> CreateShpElementForGrf(const Ref<IGrfObject>& Obj, TCoordType CoordType,
                                        TUnitOfMeasureType UoM) {
  return Obj ? CreateShpElementForKind(Obj->Kind(), CoordType, UoM) : nullptr;
}

}  // namespace korvi
