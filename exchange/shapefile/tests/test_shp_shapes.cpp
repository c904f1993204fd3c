// Shapes: their content bytes, the guard against counts that reach beyond a record, the
// coordinate conversions, the rings' orientation of areas with holes and the conversions to
// graphic objects and pile elements.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "exchange/shapefile/T_ShpElement.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_PileElement.h"

namespace korvi::shpshapestest {

void PutLE(TShpElmCnt& D, std::int32_t V) {
  std::uint8_t b[4];
  ShpWriteLE32(b, V);
  D.insert(D.end(), b, b + 4);
}
void PutD(TShpElmCnt& D, double V) {
  std::uint8_t b[8];
  ShpWriteLEDouble(b, V);
  D.insert(D.end(), b, b + 8);
}
// PolyLine content: box, counts (those of the lists unless given), parts, points.
constexpr std::int32_t Listed = INT32_MIN;
TShpElmCnt PolyData(std::vector<std::int32_t> Parts, std::vector<TShpCoord> Pts, std::int32_t PartCount = Listed,
                    std::int32_t CoordCount = Listed) {
  TShpElmCnt d;
  for (double v : {0.0, 0.0, 10.0, 10.0}) PutD(d, v);
  PutLE(d, PartCount == Listed ? static_cast<std::int32_t>(Parts.size()) : PartCount);
  PutLE(d, CoordCount == Listed ? static_cast<std::int32_t>(Pts.size()) : CoordCount);
  for (std::int32_t p : Parts) PutLE(d, p);
  for (const TShpCoord& c : Pts) {
    PutD(d, c.X);
    PutD(d, c.Y);
  }
  return d;
}

TEST(ShpShapes, NamesKindsAndClasses) {
  struct Case {
    TShpKind Kind;
    const char* Name;
    TGrfKind Geometry;
    bool HasClass;
  } cases[] = {{0, "NullShape", 0, false},  {1, "Point", 1, true},        {2, "None", 0, false},
               {3, "PolyLine", 2, true},    {5, "Polygon", 3, true},      {8, "MultiPoint", 2, true},
               {11, "PointZ", 1, true},     {13, "PolyLineZ", 2, true},   {15, "PolygonZ", 3, true},
               {18, "MultiPointZ", 2, true}, {21, "PointM", 1, true},     {23, "PolyLineM", 2, true},
               {25, "PolygonM", 3, true},   {28, "MultiPointM", 2, true}, {31, "MultiPatch", 0, false},
               {-7, "None", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Kind);
    EXPECT_EQ(ShapeTypeName(c.Kind), c.Name);
    EXPECT_EQ(ShapeTypeGeometryKind(c.Kind), c.Geometry);
    const Ref<IShpElement> e = CreateShpElement(c.Kind, ctJTSK, uomtMetre);
    EXPECT_EQ(static_cast<bool>(e), c.HasClass);
    if (e) {
      EXPECT_EQ(e->ShpKind(), c.Kind);
      EXPECT_EQ(e->Number(), 1);
    }
  }
  EXPECT_EQ(ShapeTypeFileType(3), sftPolyline);
  EXPECT_EQ(ShapeTypeFileType(5), sftPolygon);
  EXPECT_EQ(ShapeTypeFileType(1), sftPoint);
}

TEST(ShpShapes, CoordinateConversions) {
  const TMapCoordF m = ShpToMapCoord({-500, -900}, ctJTSK, uomtMillimetre);
  EXPECT_DOUBLE_EQ(m.Y, 0.5);
  EXPECT_DOUBLE_EQ(m.X, 0.9);
  const TShpCoord back = MapToShpCoord(m, ctJTSK);
  EXPECT_DOUBLE_EQ(back.X, -0.5);
  EXPECT_DOUBLE_EQ(back.Y, -0.9);
  EXPECT_DOUBLE_EQ(ShpToMapCoord({-70000, 0}, ctJTSK, uomtCentimetre).Y, 700);

  // The point's box in metres: a margin of 1 m on every side.
  const Ref<IShpElement> p = CreateShpElement(shpPoint, ctJTSK, uomtMetre);
  TShpElmCnt d;
  PutD(d, -700);
  PutD(d, -900);
  ASSERT_TRUE(p->LoadFromData(d));
  const TShpRect r = p->BasicRect();
  EXPECT_DOUBLE_EQ(r.Pmin.X, -701);
  EXPECT_DOUBLE_EQ(r.Pmin.Y, -901);
  EXPECT_DOUBLE_EQ(r.Pmax.X, -699);
  EXPECT_DOUBLE_EQ(r.Pmax.Y, -899);

  // WGS84: a grid point of Prague there and back within a millimetre; a longitude off the
  // accepted range gives the null point.
  const TMapCoordF prague{743000, 1043000};
  const TShpCoord w = MapToShpCoord(prague, ctWGS);
  EXPECT_NEAR(w.X, 14.4, 0.2);
  EXPECT_NEAR(w.Y, 50.07, 0.2);
  const TMapCoordF again = ShpToMapCoord(w, ctWGS, uomtMetre);
  EXPECT_NEAR(again.Y, prague.Y, 0.001);
  EXPECT_NEAR(again.X, prague.X, 0.001);
  const TMapCoordF off = ShpToMapCoord({120.0, 50.0}, ctWGS, uomtMetre);
  EXPECT_EQ(off.Y, 0);
  EXPECT_EQ(off.X, 0);
}

TEST(ShpShapes, PointFormsKeepTheirBytes) {
  for (TShpKind kind : {shpPoint, shpPointM, shpPointZ}) {
    SCOPED_TRACE(kind);
    const Ref<IShpElement> p = CreateShpElement(kind, ctJTSK, uomtMetre);
    TShpElmCnt d;
    const int doubles = p->CntLength() / 8;
    for (int i = 0; i < doubles; ++i) PutD(d, -1000.25 * (i + 1));
    ASSERT_TRUE(p->LoadFromData(d));
    EXPECT_EQ(p->SaveToData(), d);
    // Without its position: refused, the shape empty.
    TShpElmCnt shorter(d.begin(), d.begin() + 15);
    EXPECT_FALSE(p->LoadFromData(shorter));
    EXPECT_EQ(p->SaveToData(), TShpElmCnt(d.size(), 0));
    // A value left out at the end reads as 0, never from beyond the bytes.
    if (doubles > 2) {
      ASSERT_TRUE(p->LoadFromData(TShpElmCnt(d.begin(), d.end() - 8)));
      TShpElmCnt expected(d.begin(), d.end() - 8);
      expected.resize(d.size(), 0);
      EXPECT_EQ(p->SaveToData(), expected);
    }
  }
  EXPECT_EQ(CreateShpElement(shpPointZ, ctJTSK, uomtMetre)->CntLength(), 32);
  EXPECT_EQ(CreateShpElement(shpPointM, ctJTSK, uomtMetre)->CntLength(), 24);
}

TEST(ShpShapes, CountsBeyondTheRecordAreRefused) {
  const std::vector<TShpCoord> pts{{0, 0}, {1, 1}, {2, 0}};
  struct Case {
    const char* Name;
    TShpElmCnt Data;
    bool Ok;
  } cases[] = {
      {"whole", PolyData({0}, pts), true},
      {"part count beyond the bytes", PolyData({0}, pts, 1000000), false},
      {"point count beyond the bytes", PolyData({0}, pts, Listed, 4), false},
      {"point count near the integer's end", PolyData({0}, pts, Listed, 0x7fffffff), false},
      {"negative part count", PolyData({0}, pts, -2), false},
      {"negative point count", PolyData({0}, pts, Listed, -3), false},
      {"part after the points", PolyData({0, 7}, pts), false},
      {"parts out of order", PolyData({2, 1}, pts), false},
      {"head cut", TShpElmCnt(39, 0), false},
  };
  for (TShpKind kind : {shpPolyLine, shpPolygonZ, shpPolyLineM}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + " " + ShapeTypeName(kind));
      const Ref<IShpPolyLine> s = QueryInterface<IShpPolyLine>(CreateShpElement(kind, ctJTSK, uomtMetre));
      ASSERT_TRUE(s);
      EXPECT_EQ(s->LoadFromData(c.Data), c.Ok);
      if (!c.Ok) {
        EXPECT_EQ(s->Cnt().PartCount, 0);
        EXPECT_TRUE(s->Cnt().Coords.empty());
      }
    }
  }
  // Multi-points: a head of 36 bytes, then the points.
  TShpElmCnt mp;
  for (double v : {0.0, 0.0, 1.0, 1.0}) PutD(mp, v);
  PutLE(mp, 2);
  PutD(mp, 1);
  PutD(mp, 1);
  const Ref<IShpElement> m = CreateShpElement(shpMultiPoint, ctJTSK, uomtMetre);
  EXPECT_FALSE(m->LoadFromData(mp));
  PutD(mp, 0);
  PutD(mp, 0);
  EXPECT_TRUE(m->LoadFromData(mp));
  EXPECT_EQ(QueryInterface<IShpMultiPoint>(m)->Cnt().CoordCount, 2);
}

TEST(ShpShapes, PolygonZReadsAsItsPlainForm) {
  const std::vector<TShpCoord> ring{{-10, -10}, {-10, 0}, {0, 0}, {0, -10}, {-10, -10}};
  TShpElmCnt plain = PolyData({0}, ring);
  TShpElmCnt z = plain;
  for (int i = 0; i < 2 + 5 + 2 + 5; ++i) PutD(z, 3.5);  // Z range and values, M range and values
  const Ref<IShpElement> a = CreateShpElement(shpPolygon, ctJTSK, uomtMetre);
  const Ref<IShpElement> b = CreateShpElement(shpPolygonZ, ctJTSK, uomtMetre);
  ASSERT_TRUE(a->LoadFromData(plain));
  ASSERT_TRUE(b->LoadFromData(z));
  const Ref<IGrfArea> ga = QueryInterface<IGrfArea>(a->SaveToGrf());
  const Ref<IGrfArea> gb = QueryInterface<IGrfArea>(b->SaveToGrf());
  ASSERT_TRUE(ga && gb);
  ASSERT_EQ(gb->ElementCount(), 1);
  EXPECT_EQ(ga->GetElement(0), gb->GetElement(0));
  EXPECT_EQ(gb->GetElement(0).size(), 5u);  // the closing point stays
  EXPECT_DOUBLE_EQ(gb->GetElement(0)[2].Y, 0);
  EXPECT_DOUBLE_EQ(gb->GetElement(0)[0].Y, 10);
}

// A square ring in map coordinates, running one way or the other in the file.
TDynCoordFArray Square(double Y0, double X0, double Size, bool Reverse) {
  TDynCoordFArray r{{Y0, X0}, {Y0 + Size, X0}, {Y0 + Size, X0 + Size}, {Y0, X0 + Size}};
  if (Reverse) std::reverse(r.begin(), r.end());
  return r;
}

TEST(ShpShapes, AreaRingsFollowTheFileRule) {
  // Every orientation of outer ring and hole as the object holds them: the file has the outer
  // ring clockwise and the hole counter-clockwise, each closed by its first point.
  for (bool outerRev : {false, true}) {
    for (bool holeRev : {false, true}) {
      SCOPED_TRACE(std::to_string(outerRev) + std::to_string(holeRev));
      Ref<tObjArea> area(new tObjArea());
      area->SetElementCount(3);
      for (const TMapCoordF& c : Square(1000, 2000, 100, outerRev)) area->CoordAdd(0, c);
      for (const TMapCoordF& c : Square(1020, 2020, 10, holeRev)) area->CoordAdd(1, c);
      // Only two distinct vertices: dropped.
      for (const TMapCoordF& c : TDynCoordFArray{{0, 0}, {5, 5}, {5, 5}}) area->CoordAdd(2, c);
      const Ref<IShpElement> s = CreateShpElementForGrf(Ref<IGrfObject>(area), ctJTSK, uomtMetre);
      ASSERT_TRUE(s);
      s->LoadFromGrf(Ref<IGrfObject>(area));
      const TShpElmCntPolyLine c = QueryInterface<IShpPolyLine>(s)->Cnt();
      ASSERT_EQ(c.PartCount, 2);
      ASSERT_EQ(c.CoordCount, 10);
      EXPECT_EQ(c.Parts, (std::vector<std::int32_t>{0, 5}));
      EXPECT_EQ(s->CntLength(), 40 + 2 * 4 + 10 * 16);
      const TShpCoords outer(c.Coords.begin(), c.Coords.begin() + 5);
      const TShpCoords hole(c.Coords.begin() + 5, c.Coords.end());
      EXPECT_EQ(outer.front(), outer.back());
      EXPECT_EQ(hole.front(), hole.back());
      EXPECT_LT(ShpRingSignedArea2(outer), 0);
      EXPECT_GT(ShpRingSignedArea2(hole), 0);
      EXPECT_DOUBLE_EQ(c.Rect.Pmin.X, -1100);
      EXPECT_DOUBLE_EQ(c.Rect.Pmax.Y, -2000);
      // And back: an area of both rings.
      ASSERT_TRUE(s->LoadFromData(s->SaveToData()));
      const Ref<IGrfArea> g = QueryInterface<IGrfArea>(s->SaveToGrf());
      ASSERT_TRUE(g);
      EXPECT_EQ(g->ElementCount(), 2);
    }
  }
}

TEST(ShpShapes, LinesFromObjectsAndBack) {
  Ref<TObjLine> line(new TObjLine());
  line->SetElementCount(2);
  for (const TMapCoordF& c : TDynCoordFArray{{10, 20}, {30, 40}, {50, 20}}) line->CoordAdd(0, c);
  for (const TMapCoordF& c : TDynCoordFArray{{0, 0}, {5, 5}}) line->CoordAdd(1, c);
  line->SetNumber(8);
  const Ref<IShpElement> s = CreateShpElementForGrf(Ref<IGrfObject>(line), ctJTSK, uomtMetre);
  ASSERT_EQ(s->ShpKind(), shpPolyLine);
  s->LoadFromGrf(Ref<IGrfObject>(line));
  const TShpElmCntPolyLine c = QueryInterface<IShpPolyLine>(s)->Cnt();
  EXPECT_EQ(c.Parts, (std::vector<std::int32_t>{0, 3}));
  EXPECT_EQ(c.Coords[1], (TShpCoord{-30, -40}));

  // A second part of one point leaves a line of one element.
  const Ref<IShpElement> r = CreateShpElement(shpPolyLine, ctJTSK, uomtMetre);
  ASSERT_TRUE(r->LoadFromData(PolyData({0, 2}, {{-1, -1}, {-2, -3}, {-9, -9}})));
  r->SetNumber(5);
  const Ref<IGrfLine> g = QueryInterface<IGrfLine>(r->SaveToGrf());
  ASSERT_TRUE(g);
  EXPECT_EQ(g->ElementCount(), 1);
  EXPECT_EQ(g->Number(), 5);
  EXPECT_EQ(g->GetElement(0), (TDynCoordFArray{{1, 1}, {2, 3}}));
  const TPileElements pile = r->SaveToPile();
  ASSERT_EQ(pile.size(), 1u);
  EXPECT_EQ(QueryInterface<IPileLine>(pile[0])->Description().size(), 2u);
  EXPECT_EQ(pile[0]->Number(), 5);

  // Nothing usable: no object, no pile elements.
  ASSERT_TRUE(r->LoadFromData(PolyData({0}, {{-1, -1}})));
  EXPECT_FALSE(r->SaveToGrf());
  EXPECT_TRUE(r->SaveToPile().empty());
}

TEST(ShpShapes, MultiPoints) {
  const Ref<IShpElement> m = CreateShpElement(shpMultiPointZ, ctJTSK, uomtMetre);
  auto load = [&](std::vector<TShpCoord> Pts) {
    TShpElmCnt d;
    for (double v : {0.0, 0.0, 1.0, 1.0}) PutD(d, v);
    PutLE(d, static_cast<std::int32_t>(Pts.size()));
    for (const TShpCoord& c : Pts) {
      PutD(d, c.X);
      PutD(d, c.Y);
    }
    ASSERT_TRUE(m->LoadFromData(d));
  };
  load({{-4, -6}});
  const Ref<IGrfObject> one = m->SaveToGrf();
  ASSERT_TRUE(one);
  EXPECT_EQ(one->Kind(), okPoint);
  const TPileElements pile = m->SaveToPile();
  ASSERT_EQ(pile.size(), 2u);
  const Ref<IPileCircle> circle = QueryInterface<IPileCircle>(pile[0]);
  ASSERT_TRUE(circle);
  EXPECT_NEAR(circle->Radius(), 0.25, 1e-3);
  EXPECT_TRUE(QueryInterface<IPileArea>(pile[1]));

  load({{-1, -1}, {-2, -2}, {-3, -1}});
  const Ref<IGrfLine> three = QueryInterface<IGrfLine>(m->SaveToGrf());
  ASSERT_TRUE(three);
  EXPECT_EQ(three->ElementCount(), 1);
  EXPECT_EQ(three->GetElement(0).size(), 3u);

  Ref<TObjPoint> p(new TObjPoint());
  EXPECT_THROW(m->LoadFromGrf(Ref<IGrfObject>(p)), EShpError);
}

TEST(ShpShapes, PointsFromObjects) {
  Ref<TObjPoint> p(new TObjPoint());
  p->SetOrigin({700.5, 900.25});
  for (TShpKind kind : {shpPoint, shpPointZ, shpPointM}) {
    const Ref<IShpElement> s = CreateShpElement(kind, ctJTSK, uomtMetre);
    s->LoadFromGrf(Ref<IGrfObject>(p));
    const TShpElmCnt d = s->SaveToData();
    EXPECT_DOUBLE_EQ(ShpReadLEDouble(d.data()), -700.5);
    EXPECT_DOUBLE_EQ(ShpReadLEDouble(d.data() + 8), -900.25);
  }
  // Only point objects give the Z and M forms.
  Ref<TObjLine> line(new TObjLine());
  EXPECT_THROW(CreateShpElement(shpPointZ, ctJTSK, uomtMetre)->LoadFromGrf(Ref<IGrfObject>(line)), EShpError);
  const Ref<IShpElement> s = CreateShpElement(shpPoint, ctJTSK, uomtMetre);
  s->LoadFromGrf(Ref<IGrfObject>(p));
  const TPileElements pile = s->SaveToPile();
  ASSERT_EQ(pile.size(), 1u);
  const Ref<IPilePoint> pp = QueryInterface<IPilePoint>(pile[0]);
  ASSERT_TRUE(pp);
  EXPECT_EQ(pp->DefNumber(), 1);
  EXPECT_EQ(pp->Level(), 1);
  EXPECT_NEAR(pp->Origin().Y, 700.5, 1e-3);
}

}  // namespace korvi::shpshapestest
