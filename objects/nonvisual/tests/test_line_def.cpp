// User line definitions: the payload of data versions 0 to 3, elements and their placement in
// the pieces of a line, the per-piece half turn and mirror, and the XML form.

#include <gtest/gtest.h>

#include "objects/nonvisual/T_ObjLineDef.h"
#include "objects/nonvisual/tests/NVDefKit.h"
#include "objects/nonvisual/tests/NVTestKit.h"

using namespace korvi;
using namespace korvi::nvtest;

namespace {
void ExpectPoints(const Ref<IGrfObject>& O, const TDynCoordFArray& Expected) {
  const TDynCoordFArray a = RelPoints(O);
  ASSERT_EQ(a.size(), Expected.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(a[i].Y, Expected[i].Y, 1e-6) << i;
    EXPECT_NEAR(a[i].X, Expected[i].X, 1e-6) << i;
  }
}
}  // namespace

TEST(LineDef, ClearedAndCurrentPayload) {
  Ref<TObjLineDef> d(new TObjLineDef());
  EXPECT_EQ(d->Kind(), 135);
  Ref<TObjLineDef> back = ThroughRow(d);
  EXPECT_EQ(back->GetWidth(), 10.0f);
  EXPECT_EQ(back->GetLength(), 10.0f);
  EXPECT_EQ(back->GetStartLength(), 0.0f);
  EXPECT_EQ(back->GetEndLength(), 0.0f);
  EXPECT_EQ(back->FetchObjectCount(), 0);

  d->PutName("Plot");
  d->SetStartLength(1.5f);
  Ref<IGrfObject> line = DefLine({{0, 0}, {1, 0}});
  d->ObjectAdd(line);
  d->SetObjectPeriode(0, 3);
  d->SetObjectShift(0, -1);
  d->SetObjectInstant(0, true);
  TB golden;
  golden.u8(3).utf16("Plot").f32(10).f32(10).f32(1.5f).f32(0).i32(1);
  golden.u8(1).u16(3).u16(0xFFFF).u8(1).u8(2);
  for (std::uint8_t b : DynBytes(line)) golden.u8(b);
  EXPECT_EQ(SavedPayload(Ref<IMapObject>(d)), golden.V);
  for (const Ref<TObjLineDef>& r : {ThroughRow(d), ThroughStream(d), ThroughXml(d)}) {
    EXPECT_EQ(r->FetchName(), "Plot");
    EXPECT_EQ(r->GetStartLength(), 1.5f);
    ASSERT_EQ(r->FetchObjectCount(), 1);
    const tLineDefObject e = r->GetObjectRec(0);
    EXPECT_EQ(e.Placement, lopNormal);
    EXPECT_EQ(e.Periode, 3);
    EXPECT_EQ(e.Shift, -1);
    EXPECT_TRUE(e.Instant);
    EXPECT_EQ(e.Obj->Definition(), gdLineDef);
  }
}

TEST(LineDef, OlderVersionsSkipTheirReservedBytes) {
  Ref<IGrfObject> line = DefLine({{0, 0}, {2, 0}});
  for (int version : {0, 1, 2}) {
    TB p;
    p.u8(version).ansi8("Stará").u8(0xEE).f32(4).f32(6).f32(1).f32(2);
    const int reserved = version == 1 ? 8 : version == 2 ? 31 : 0;
    for (int i = 0; i < reserved; ++i) p.u8(0xEE);
    p.i32(1).u8(2).u16(2).u16(1).u8(0).u8(0xEE).u8(2);
    for (std::uint8_t b : DynBytes(line)) p.u8(b);
    Ref<TObjLineDef> d = LoadRowOk<TObjLineDef>(PayloadRow(135, Ver(1, 4), p.V));
    EXPECT_EQ(d->FetchName(), "Stará") << version;
    EXPECT_EQ(d->GetWidth(), 4.0f);
    EXPECT_EQ(d->GetEndLength(), 2.0f);
    ASSERT_EQ(d->FetchObjectCount(), 1) << version;
    EXPECT_EQ(d->GetObjectPlacement(0), lopStart);
    EXPECT_EQ(d->GetObjectPeriode(0), 2);
    ExpectPoints(d->GetObjects(0), {{0, 0}, {2, 0}});
  }
  bool ok = true;
  std::string log;
  LoadRow<TObjLineDef>(PayloadRow(135, Ver(1, 4), {4}), ok, log);
  EXPECT_EQ(log, "chyba čtení: neznámá verze dat (4)");
  TB bad;
  bad.u8(3).utf16("").f32(1).f32(1).f32(0).f32(0).i32(1).u8(3).u16(1).u16(0).u8(0).u8(2).u8(254);
  LoadRow<TObjLineDef>(PayloadRow(135, Ver(1, 4), bad.V), ok, log);
  EXPECT_FALSE(ok);  // a placement that is none of the three
}

TEST(LineDef, NewElementsStartPlainWhereverInserted) {
  Ref<TObjLineDef> d(new TObjLineDef());
  d->ObjectAdd(DefLine({{0, 0}, {1, 0}}, 1));
  d->SetObjectInstant(0, true);
  d->SetObjectShift(0, 4);
  d->SetObjectPlacement(0, lopEnd);
  d->ObjectInsert(DefLine({{0, 0}, {1, 0}}, 2), 0);
  const tLineDefObject e = d->GetObjectRec(0);
  EXPECT_FALSE(e.Instant);
  EXPECT_EQ(e.Shift, 0);
  EXPECT_EQ(e.Periode, 1);
  EXPECT_EQ(e.Placement, lopNormal);
  EXPECT_TRUE(d->GetObjectInstant(1));  // the whole element moved
  d->ObjectSwap(0, 1);
  EXPECT_EQ(d->GetObjectPlacement(0), lopEnd);
  testlog::TLogMark mark;
  d->ObjectDelete(2);
  EXPECT_NE(mark.Text().find("TObjLineDef: Index out of bounds in ObjectDelete (2)"), std::string::npos);
}

TEST(LineDef, Geometry) {
  Ref<TObjLineDef> d(new TObjLineDef());
  d->SetStartLength(4);
  d->ObjectAdd(DefLine({{1, 2}, {3, -1}}));
  d->ObjectAdd(DefLine({{1, 1}, {2, 1}}));
  d->SetObjectPlacement(1, lopStart);
  d->ObjectAdd(DefLine({{1, 1}, {2, 1}}));
  d->SetObjectPlacement(2, lopEnd);  // an end piece of length 0 stays
  d->Rotate90();
  d->Rotate270();
  ExpectPoints(d->GetObjects(0), {{1, 2}, {3, -1}});
  d->Rotate180();
  ExpectPoints(d->GetObjects(0), {{9, -2}, {7, 1}});
  ExpectPoints(d->GetObjects(1), {{3, -1}, {2, -1}});
  ExpectPoints(d->GetObjects(2), {{1, 1}, {2, 1}});
  d->Rotate180();
  ExpectPoints(d->GetObjects(0), {{1, 2}, {3, -1}});
  ExpectPoints(d->GetObjects(1), {{1, 1}, {2, 1}});
  d->FlipVertical();
  ExpectPoints(d->GetObjects(0), {{9, 2}, {7, -1}});
  d->FlipVertical();
  d->FlipHorizontal();
  ExpectPoints(d->GetObjects(0), {{1, -2}, {3, 1}});
  d->Resize(2, 0.5);
  EXPECT_EQ(d->GetLength(), 20.0f);
  EXPECT_EQ(d->GetStartLength(), 8.0f);
  EXPECT_EQ(d->GetWidth(), 5.0f);
  ExpectPoints(d->GetObjects(0), {{2, -1}, {6, 0.5}});
}

TEST(LineDef, RepetitionsOfTheRegularSegment) {
  std::vector<int> drawn;
  for (int n = 0; n < 10; ++n)
    if (TObjLineDef::DrawnInRepetition(3, 1, n)) drawn.push_back(n);
  EXPECT_EQ(drawn, (std::vector<int>{2, 5, 8}));
  for (std::int16_t p : {0, 1})
    for (int n = 0; n < 5; ++n) EXPECT_TRUE(TObjLineDef::DrawnInRepetition(p, 7, n));
}

TEST(LineDef, XmlDefaultsAndTheCanvasContract) {
  Ref<IXmlDocument> doc = TXmlDocument::CreateFromXml(
      "<?xml version=\"1.0\"?>\r\n<nv-object><version>1.4</version><number>8</number><line-def><width>x</width>"
      "<object-count>1</object-count><object><kind>2</kind></object></line-def></nv-object>");
  Ref<TObjLineDef> d(new TObjLineDef());
  ASSERT_TRUE(d->LoadFromXML(doc->DocumentElement()));
  EXPECT_EQ(d->GetWidth(), 0.0f);    // not a number
  EXPECT_EQ(d->GetLength(), 10.0f);  // missing: the cleared value
  ASSERT_EQ(d->FetchObjectCount(), 1);
  EXPECT_EQ(d->GetObjectPlacement(0), lopEnd);
  EXPECT_EQ(d->GetObjectPeriode(0), 0);
  Ref<IObjLineDef> contract(d);
  EXPECT_EQ(contract->Number(), 8);
  EXPECT_EQ(contract->Length(), 10.0f);
  EXPECT_EQ(contract->ObjectCount(), 1);
  EXPECT_TRUE(contract->Objects(0));
  const std::string info = InfoText(Ref<IMapObject>(d));
  EXPECT_NE(info.find("   umístění zakončení čáry"), std::string::npos) << info;
  EXPECT_EQ(info.find("perioda"), std::string::npos);
}
