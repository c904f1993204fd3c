// User hatch definitions: the payload of data versions 0 to 3, the tile mappings of the quarter
// turns and mirrors, and an angle that is stored even when it is the only value.

#include <gtest/gtest.h>

#include "objects/nonvisual/T_ObjHatchDef.h"
#include "objects/nonvisual/tests/NVDefKit.h"
#include "objects/nonvisual/tests/NVTestKit.h"

using namespace korvi;
using namespace korvi::nvtest;

namespace {
void ExpectTilePoints(const Ref<IGrfObject>& O, const TDynCoordFArray& Expected) {
  const TDynCoordFArray a = RelPoints(O);
  ASSERT_EQ(a.size(), Expected.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(a[i].Y, Expected[i].Y, 1e-6) << i;
    EXPECT_NEAR(a[i].X, Expected[i].X, 1e-6) << i;
  }
}
}  // namespace

TEST(HatchDef, ClearedCurrentPayloadAndTheLoneAngle) {
  Ref<TObjHatchDef> d(new TObjHatchDef());
  EXPECT_EQ(d->Kind(), 136);
  Ref<TObjHatchDef> back = ThroughRow(d);
  EXPECT_EQ(back->GetWidth(), 10.0f);
  EXPECT_EQ(back->GetHeight(), 10.0f);
  EXPECT_EQ(back->GetAngle(), 0.0f);
  EXPECT_EQ(back->FetchObjectCount(), 0);

  Ref<TObjHatchDef> angle(new TObjHatchDef());
  angle->SetWidth(0);
  angle->SetHeight(0);
  angle->SetAngle(0.5f);
  const std::vector<std::uint8_t> golden = {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3F, 0, 0, 0, 0};
  EXPECT_EQ(SavedPayload(Ref<IMapObject>(angle)), golden);
  EXPECT_EQ(ThroughRow(angle)->GetAngle(), 0.5f);
  angle->SetAngle(0);
  EXPECT_EQ(SavedData(Ref<IMapObject>(angle)), std::vector<std::uint8_t>{254});

  Ref<IGrfObject> line = DefLine({{1, 0.5}, {2, 1}});
  d->PutName("Tráva");
  d->ObjectAdd(line);
  d->SetObjectXInfinity(0, true);
  TB p;
  p.u8(3).utf16("Tráva").f32(10).f32(10).f32(0).i32(1).u8(0).u8(1).u8(2);
  for (std::uint8_t b : DynBytes(line)) p.u8(b);
  EXPECT_EQ(SavedPayload(Ref<IMapObject>(d)), p.V);
  for (const Ref<TObjHatchDef>& r : {ThroughRow(d), ThroughStream(d), ThroughXml(d)}) {
    EXPECT_EQ(r->FetchName(), "Tráva");
    ASSERT_EQ(r->FetchObjectCount(), 1);
    EXPECT_FALSE(r->GetObjectYInfinity(0));
    EXPECT_TRUE(r->GetObjectXInfinity(0));
    EXPECT_EQ(r->GetObjects(0)->Definition(), gdHatchDef);
    ExpectTilePoints(r->GetObjects(0), {{1, 0.5}, {2, 1}});
  }
}

TEST(HatchDef, OlderVersionsSkipTheirReservedBytes) {
  Ref<IGrfObject> line = DefLine({{0, 0}, {2, 0}});
  for (int version : {0, 1, 2}) {
    TB p;
    p.u8(version).ansi8("Stará").u8(0xEE).f32(4).f32(6).f32(0.25f);
    const int reserved = version == 1 ? 8 : version == 2 ? 35 : 0;
    for (int i = 0; i < reserved; ++i) p.u8(0xEE);
    p.i32(1).u8(1).u8(0).u8(0xEE).u8(2);
    for (std::uint8_t b : DynBytes(line)) p.u8(b);
    Ref<TObjHatchDef> d = LoadRowOk<TObjHatchDef>(PayloadRow(136, Ver(1, 4), p.V));
    EXPECT_EQ(d->FetchName(), "Stará") << version;
    EXPECT_EQ(d->GetHeight(), 6.0f);
    EXPECT_EQ(d->GetAngle(), 0.25f);
    ASSERT_EQ(d->FetchObjectCount(), 1) << version;
    EXPECT_TRUE(d->GetObjectYInfinity(0));
    ExpectTilePoints(d->GetObjects(0), {{0, 0}, {2, 0}});
  }
  bool ok = true;
  std::string log;
  LoadRow<TObjHatchDef>(PayloadRow(136, Ver(1, 4), {4}), ok, log);
  EXPECT_EQ(log, "chyba čtení: neznámá verze dat (4)");
}

TEST(HatchDef, TileMappings) {
  Ref<TObjHatchDef> d(new TObjHatchDef());
  d->SetWidth(4);
  d->SetHeight(2);
  d->ObjectAdd(DefLine({{1, 0.5}, {3, 1.5}}));
  d->Rotate90();
  ExpectTilePoints(d->GetObjects(0), {{0.5, 3}, {1.5, 1}});
  EXPECT_EQ(d->GetWidth(), 2.0f);
  EXPECT_EQ(d->GetHeight(), 4.0f);
  d->Rotate270();
  ExpectTilePoints(d->GetObjects(0), {{1, 0.5}, {3, 1.5}});
  EXPECT_EQ(d->GetWidth(), 4.0f);
  d->Rotate180();
  ExpectTilePoints(d->GetObjects(0), {{3, 1.5}, {1, 0.5}});
  d->Rotate180();
  d->FlipHorizontal();
  ExpectTilePoints(d->GetObjects(0), {{1, 1.5}, {3, 0.5}});
  d->FlipHorizontal();
  ExpectTilePoints(d->GetObjects(0), {{1, 0.5}, {3, 1.5}});
  d->FlipVertical();
  ExpectTilePoints(d->GetObjects(0), {{3, 0.5}, {1, 1.5}});
  EXPECT_EQ(d->GetWidth(), 4.0f);
  EXPECT_EQ(d->GetAngle(), 0.0f);
  d->Resize(0.5, 2);
  EXPECT_EQ(d->GetWidth(), 2.0f);
  EXPECT_EQ(d->GetHeight(), 4.0f);
  ExpectTilePoints(d->GetObjects(0), {{1.5, 1}, {0.5, 3}});
  // A tile without area cannot carry the objects; the record still turns.
  Ref<TObjHatchDef> flat(new TObjHatchDef());
  flat->SetWidth(0);
  flat->SetHeight(3);
  flat->ObjectAdd(DefLine({{1, 1}, {2, 2}}));
  flat->Rotate90();
  ExpectTilePoints(flat->GetObjects(0), {{1, 1}, {2, 2}});
  EXPECT_EQ(flat->GetWidth(), 3.0f);
}

TEST(HatchDef, InsertedElementsStartUnstretched) {
  Ref<TObjHatchDef> d(new TObjHatchDef());
  d->ObjectAdd(DefLine({{0, 0}, {1, 1}}, 1));
  d->SetObjectYInfinity(0, true);
  d->ObjectInsert(DefLine({{0, 0}, {1, 1}}, 2), 0);
  EXPECT_FALSE(d->GetObjectRec(0).YInfinity);
  EXPECT_TRUE(d->GetObjectRec(1).YInfinity);
  Ref<IObjHatchDef> contract(d);
  EXPECT_EQ(contract->ObjectCount(), 2);
  EXPECT_TRUE(contract->GetObjectYInfinity(1));
  const std::string info = InfoText(Ref<IMapObject>(d));
  EXPECT_NE(info.find("Objekt č. 2 druh Linie\r\n   protáhnout objekt do nekonečna v ose Y"), std::string::npos) << info;
}
