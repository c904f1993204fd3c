// Point definitions and the list operations every definition shares: payloads of the seven data
// versions, the parameters and their renumbering, bounds and quarter turns.

#include <gtest/gtest.h>

#include <cmath>

#include "objects/nonvisual/T_ObjPointDef.h"
#include "objects/nonvisual/tests/NVDefKit.h"
#include "objects/nonvisual/tests/NVTestKit.h"
#include "ui/R_Msg.h"

using namespace korvi;
using namespace korvi::nvtest;

namespace {

Ref<tObjPointDef> ThreeObjects() {
  Ref<tObjPointDef> d(new tObjPointDef());
  d->ObjectAdd(DefLine({{0, 0}, {1, 0}}, 1));
  d->ObjectAdd(DefLine({{0, 0}, {0, 1}}, 2));
  d->ObjectAdd(DefLine({{-1, -1}, {1, 1}}, 3));
  return d;
}

int Colour(const Ref<IGrfObject>& O) { return static_cast<int>(AttrToInt(O->GetAttributeByKind(akLineColor))); }

void ExpectNear(const TDynCoordFArray& A, const TDynCoordFArray& B) {
  ASSERT_EQ(A.size(), B.size());
  for (std::size_t i = 0; i < A.size(); ++i) {
    EXPECT_NEAR(A[i].Y, B[i].Y, 1e-6) << i;
    EXPECT_NEAR(A[i].X, B[i].X, 1e-6) << i;
  }
}

}  // namespace

TEST(PointDef, ClearedStoresItsExtentsAndReadsBack) {
  Ref<tObjPointDef> d(new tObjPointDef());
  EXPECT_EQ(d->Kind(), 134);
  EXPECT_TRUE(d->ExistNVData());
  // version 6, empty name, 4 x 5.0, no parameter, no object
  const std::vector<std::uint8_t> golden = {6, 0, 0, 0, 0, 0, 0, 0xA0, 0x40, 0, 0, 0xA0, 0x40, 0, 0, 0xA0, 0x40,
                                            0, 0, 0xA0, 0x40, 0, 0, 0, 0};
  EXPECT_EQ(SavedPayload(Ref<IMapObject>(d)), golden);
  Ref<tObjPointDef> back = LoadRowOk<tObjPointDef>(PayloadRow(134, Ver(1, 4), golden));
  EXPECT_EQ(back->FetchName(), "");
  EXPECT_EQ(back->GetLeft(), 5.0f);
  EXPECT_EQ(back->GetBottom(), 5.0f);
  EXPECT_EQ(back->GetParametersCount(), 0);
  EXPECT_EQ(back->FetchObjectCount(), 0);
}

TEST(PointDef, CurrentPayloadWithParametersAndObjects) {
  Ref<tObjPointDef> d(new tObjPointDef());
  d->PutName("Strom");
  d->SetLeft(1);
  d->SetRight(2);
  d->SetTop(3);
  d->SetBottom(4);
  Ref<IGrfObject> line = DefLine({{0, 0}, {1, 0}});
  d->ObjectAdd(line);
  d->AddParameterLine("B=0.LineFgColor");
  TB golden;
  golden.u8(6).utf16("Strom").f32(1).f32(2).f32(3).f32(4).u16(1).utf16("B=0.LineFgColor").u16(1).u8(2);
  for (std::uint8_t b : DynBytes(line)) golden.u8(b);
  EXPECT_EQ(SavedPayload(Ref<IMapObject>(d)), golden.V);
  for (const Ref<tObjPointDef>& back : {ThroughRow(d), ThroughStream(d), ThroughXml(d)}) {
    EXPECT_EQ(back->FetchName(), "Strom");
    EXPECT_EQ(back->GetDefWidth(), 3.0f);
    EXPECT_EQ(back->GetDefHeight(), 7.0f);
    ASSERT_EQ(back->GetParametersCount(), 1);
    EXPECT_EQ(back->ParameterLine(0), "B=0.LineFgColor");
    ASSERT_EQ(back->FetchObjectCount(), 1);
    EXPECT_EQ(back->GetObjects(0)->Definition(), gdPointDef);
    ExpectNear(RelPoints(back->GetObjects(0)), RelPoints(line));
  }
}

TEST(PointDef, OlderVersionsAreCentredAndSkipTheirUnusedBytes) {
  // Versions 1 to 5 with width 4 and height 2 (version 5: the four extents), each with the bytes
  // it does not use filled with 0xEE, one parameter and one object.
  Ref<IGrfObject> line = DefLine({{0, 0}, {1, 0}});
  struct TCase {
    int Version;
    float L, R, T, B;
  };
  for (const TCase& c : {TCase{1, 2, 2, 1, 1}, TCase{2, 2, 2, 1, 1}, TCase{3, 2, 2, 1, 1}, TCase{4, 2, 2, 1, 1},
                         TCase{5, 0.5f, 1.5f, 2.5f, 3.5f}}) {
    TB p;
    p.u8(c.Version).ansi8("Keř").u8(0xEE);
    if (c.Version == 5)
      p.f32(0.5f).f32(1.5f).f32(2.5f).f32(3.5f);
    else
      p.f32(4).f32(2);
    if (c.Version == 2 || c.Version == 3)
      for (int i = 0; i < 8; ++i) p.u8(0xEE);
    if (c.Version >= 4)
      for (int i = 0; i < 22; ++i) p.u8(0xEE);
    p.u16(1);
    if (c.Version <= 2)
      p.ansi8("P=0.LineWidth");
    else
      p.ansi32("P=0.LineWidth");
    p.u16(1).u8(2);
    for (std::uint8_t b : DynBytes(line)) p.u8(b);
    Ref<tObjPointDef> d = LoadRowOk<tObjPointDef>(PayloadRow(134, Ver(1, 4), p.V));
    EXPECT_EQ(d->FetchName(), "Keř") << c.Version;
    EXPECT_EQ(d->GetLeft(), c.L) << c.Version;
    EXPECT_EQ(d->GetRight(), c.R) << c.Version;
    EXPECT_EQ(d->GetTop(), c.T) << c.Version;
    EXPECT_EQ(d->GetBottom(), c.B) << c.Version;
    EXPECT_EQ(d->ParameterLine(0), "P=0.LineWidth") << c.Version;
    ASSERT_EQ(d->FetchObjectCount(), 1) << c.Version;
    ExpectNear(RelPoints(d->GetObjects(0)), RelPoints(line));
  }
  bool ok = true;
  std::string log;
  LoadRow<tObjPointDef>(PayloadRow(134, Ver(1, 4), {7}), ok, log);
  EXPECT_EQ(log, "chyba čtení: neznámá verze dat (7)");
}

TEST(PointDef, VersionZeroTurnsTheNormalisedSymbolIntoMetres) {
  // The old form keeps points as fractions of 4e9 around a stored origin (here 0.5, 0.5): a
  // point 0.25 along Y and 0.5 along X from it, in a symbol 8 wide and 4 high, lands 2 and 2 from
  // DefinitionOrigin. The bytes of the object are those a line at 3e6 and 4e6 m writes, which
  // read as fractions are 0.75 and 1.0.
  Ref<IGrfObject> raw = QueryInterface<IGrfObject>(CreateMapObjectByKind(2));
  QueryInterface<IGrfLine>(raw)->ElementAdd(TDynCoordFArray{TMapCoordF{3000000, 4000000}, TMapCoordF{2000000, 2000000}});
  TB p;
  p.u8(0).ansi8("Starý").u8(0).f32(8).f32(4).u32(2000000000u).u32(2000000000u).u16(0).u16(1).u8(2);
  for (std::uint8_t b : DynBytes(raw)) p.u8(b);
  Ref<tObjPointDef> d = LoadRowOk<tObjPointDef>(PayloadRow(134, Ver(1, 4), p.V));
  EXPECT_EQ(d->GetLeft(), 4.0f);
  EXPECT_EQ(d->GetTop(), 2.0f);
  ASSERT_EQ(d->FetchObjectCount(), 1);
  EXPECT_EQ(d->GetObjects(0)->Definition(), gdPointDef);
  ExpectNear(RelPoints(d->GetObjects(0)), TDynCoordFArray{TMapCoordF{2, 2}, TMapCoordF{0, 0}});
}

TEST(PointDef, ObjectsThatCannotBeReadEndTheLoad) {
  Ref<tObjPointDef> d = ThreeObjects();
  for (int kind : {0, 128, 12}) {
    TB p;
    p.u8(6).utf16("").f32(1).f32(1).f32(1).f32(1).u16(0).u16(1).u8(kind).u8(254);
    std::string log;
    EXPECT_FALSE(d->LoadFromData(PayloadRow(134, Ver(1, 4), p.V), log)) << kind;
    EXPECT_NE(log.find("objekt druhu " + std::to_string(kind) + " nelze načíst"), std::string::npos) << log;
    EXPECT_EQ(d->FetchObjectCount(), 3);  // kept as before the load
  }
  Ref<IXmlDocument> doc = TXmlDocument::CreateFromXml(
      "<?xml version=\"1.0\"?>\r\n<nv-object><version>1.4</version><point-def><ver>1</ver>"
      "<object-count>2</object-count><object><kind>2</kind></object></point-def></nv-object>");
  EXPECT_FALSE(d->LoadFromXML(doc->DocumentElement()));
  EXPECT_EQ(d->FetchObjectCount(), 0);
  // Another "ver" of the element reads nothing.
  Ref<IXmlDocument> other = TXmlDocument::CreateFromXml(
      "<?xml version=\"1.0\"?>\r\n<nv-object><version>1.4</version><point-def><ver>2</ver><name>x</name>"
      "</point-def></nv-object>");
  ASSERT_TRUE(d->LoadFromXML(other->DocumentElement()));
  EXPECT_EQ(d->FetchName(), "");
  EXPECT_EQ(d->GetLeft(), 5.0f);
}

TEST(PointDef, SavingDropsEmptyPlacesWithALogLine) {
  Ref<tObjPointDef> d = ThreeObjects();
  d->SetNumber(17);
  d->PutObjectCount(5);
  d->SetObjects(1, nullptr);
  testlog::TLogMark mark;
  TGrfFileRec rec;
  ASSERT_TRUE(d->SaveToData(rec));
  EXPECT_NE(mark.Text().find("tObjPointDef.SaveNVData: Definice č. 17 obsahuje prázdný objekt na pozici 4!"),
            std::string::npos)
      << mark.Text();
  EXPECT_NE(mark.Text().find("na pozici 1!"), std::string::npos);
  Ref<tObjPointDef> back = LoadRowOk<tObjPointDef>(rec);
  ASSERT_EQ(back->FetchObjectCount(), 2);
  EXPECT_EQ(Colour(back->GetObjects(0)), 1);
  EXPECT_EQ(Colour(back->GetObjects(1)), 3);
}

TEST(PointDef, ParameterItemsAreParsedAndReported) {
  struct TCase {
    int Objects;
    const char* Value;
    std::vector<TPointParamItem> Items;
    const char* Report;
  };
  const std::vector<TCase> cases = {
      {3, "0.LineFgColor;2.FontColor", {{0, akLineColor}, {2, akFontColor}}, nullptr},
      {2, "0.LineFgColor;2.FontColor", {{0, akLineColor}}, " nenalezen objekt v definici parametru P - 2.FontColor"},
      {3, "0.LineWidth;1.LineFgColor", {{0, akLineWidth}}, " je nesoulad typů v definici parametru P - 1.LineFgColor"},
      {3, "1.rotation", {{1, akArcRotation}}, nullptr},
      {3, "abc;0.LineWidth", {{0, akLineWidth}}, " je chyba v definici parametru P - abc"},
      {3, "0.Nic", {}, " nenalezen atribut v definici parametru P - 0.Nic"},
      {3, "-1.LineWidth;x.LineWidth", {}, " nenalezen objekt v definici parametru P - -1.LineWidth"},
  };
  TSilentModeScope silent;
  for (const TCase& c : cases) {
    Ref<tObjPointDef> d(new tObjPointDef());
    d->PutName("Sym");
    for (int i = 0; i < c.Objects; ++i) d->ObjectAdd(DefLine({{0, 0}, {1, 1}}));
    d->AddParameterLine(std::string("P=") + c.Value);
    testlog::TLogMark mark;
    EXPECT_EQ(d->GetParameter("P"), c.Items) << c.Value;
    if (c.Report) {
      EXPECT_NE(mark.Text().find(std::string("V bodové definici Sym") + c.Report), std::string::npos) << mark.Text();
    } else {
      EXPECT_EQ(mark.Lines(), 0) << mark.Text();
    }
  }
  Ref<tObjPointDef> d = ThreeObjects();
  d->SetParameter("Barva", {{0, akLineColor}, {2, akLineColor}});
  EXPECT_EQ(d->ParameterLine(0), "Barva=0.LineFgColor;2.LineFgColor");
  EXPECT_EQ(d->GetParameterType("BARVA"), atColor);
  EXPECT_EQ(d->GetParameterType("žádný"), atNone);
  d->ParameterApply("Barva", "9");
  EXPECT_EQ(Colour(d->GetObjects(0)), 9);
  EXPECT_EQ(Colour(d->GetObjects(1)), 2);
  EXPECT_EQ(Colour(d->GetObjects(2)), 9);
  d->SetParameter("barva", {});
  EXPECT_EQ(d->GetParametersCount(), 0);
}

TEST(PointDef, MovingObjectsRenumbersTheParameters) {
  Ref<tObjPointDef> d = ThreeObjects();
  d->AddParameterLine("A=0.LineWidth;2.LineWidth");
  d->ObjectSwap(0, 2);
  EXPECT_EQ(d->ParameterLine(0), "A=2.LineWidth;0.LineWidth");
  EXPECT_EQ(Colour(d->GetObjects(0)), 3);

  Ref<tObjPointDef> del = ThreeObjects();
  del->AddParameterLine("A=1.LineWidth;2.LineWidth");
  del->AddParameterLine("B=1.LineWidth");
  del->AddParameterLine("C=0.LineWidth;1.LineWidth;1.LineFgColor");
  del->ObjectDelete(1);
  EXPECT_EQ(del->ParameterLine(0), "A=1.LineWidth");
  EXPECT_EQ(del->ParameterLine(1), "B=");
  EXPECT_EQ(del->ParameterLine(2), "C=0.LineWidth");
  EXPECT_EQ(Colour(del->GetObjects(1)), 3);

  Ref<tObjPointDef> ins = ThreeObjects();
  ins->AddParameterLine("A=0.LineWidth;2.LineWidth");
  testlog::TLogMark mark;
  ins->ObjectInsert(DefLine({{0, 0}, {1, 1}}, 7), 3);
  EXPECT_EQ(ins->FetchObjectCount(), 3);
  EXPECT_NE(mark.Text().find("tObjPointDef: Index out of bounds in ObjectInsert (3)"), std::string::npos);
  ins->ObjectInsert(DefLine({{0, 0}, {1, 1}}, 7), 0);
  EXPECT_EQ(ins->ParameterLine(0), "A=1.LineWidth;3.LineWidth");
  EXPECT_EQ(Colour(ins->GetObjects(0)), 7);
  EXPECT_EQ(Colour(ins->GetObjects(3)), 3);

  Ref<tObjPointDef> first = ThreeObjects();
  first->AddParameterLine("A=2.LineWidth");
  first->ObjectBringToFirst(2);
  EXPECT_EQ(first->ParameterLine(0), "A=0.LineWidth");
  EXPECT_EQ(Colour(first->GetObjects(1)), 1);
  first->ObjectBringToLast(0);
  EXPECT_EQ(first->ParameterLine(0), "A=2.LineWidth");
}

TEST(PointDef, IndexErrorsAreLoggedAndIgnored) {
  Ref<tObjPointDef> d = ThreeObjects();
  testlog::TLogMark quiet;
  EXPECT_FALSE(d->GetObjects(-1));
  EXPECT_FALSE(d->GetObjects(3));
  EXPECT_EQ(quiet.Lines(), 0);
  struct TCase {
    std::function<void()> Call;
    const char* Text;
  };
  const std::vector<TCase> cases = {
      {[&] { d->PutObjectCount(-2); }, "tObjPointDef: Index out of bounds in SetObjectCount (-2)"},
      {[&] { d->SetObjects(3, nullptr); }, "tObjPointDef: Index out of bounds in SetObjects (3)"},
      {[&] { d->ObjectDelete(5); }, "tObjPointDef: Index out of bounds in ObjectDelete (5)"},
      {[&] { d->ObjectSwap(0, 3); }, "tObjPointDef: Index out of bounds in ObjectSwap (0/3)"},
      {[&] { d->ObjectBringToFirst(-1); }, "tObjPointDef: Index out of bounds in ObjectBringFront (-1)"},
      {[&] { d->ObjectBringToLast(3); }, "tObjPointDef: Index out of bounds in ObjectBringBottom (3)"},
  };
  for (const TCase& c : cases) {
    testlog::TLogMark mark;
    c.Call();
    EXPECT_EQ(mark.Lines(), 1) << c.Text;
    EXPECT_NE(mark.Text().find(c.Text), std::string::npos) << mark.Text();
    EXPECT_EQ(d->FetchObjectCount(), 3);
  }
  EXPECT_EQ(d->GetIncludedKinds(), 1u << 2);
}

TEST(PointDef, BoundsAndGeometry) {
  Ref<tObjPointDef> d(new tObjPointDef());
  d->ObjectAdd(DefLine({{-3, -1}, {-1, 2}}));  // wholly towards -Y
  d->CalcBounds();
  EXPECT_EQ(d->GetLeft(), 0.0f);
  EXPECT_NEAR(d->GetRight(), 3.0f, 1e-3);
  EXPECT_NEAR(d->GetTop(), 1.0f, 1e-3);
  EXPECT_NEAR(d->GetBottom(), 2.0f, 1e-3);

  Ref<tObjPointDef> r(new tObjPointDef());
  r->SetLeft(1);
  r->SetRight(2);
  r->SetTop(3);
  r->SetBottom(4);
  r->ObjectAdd(DefLine({{1, 0}, {0.5, 2}}));
  const TDynCoordFArray before = RelPoints(r->GetObjects(0));
  r->Rotate90();
  EXPECT_EQ(r->GetLeft(), 4.0f);
  EXPECT_EQ(r->GetBottom(), 2.0f);
  EXPECT_EQ(r->GetRight(), 3.0f);
  EXPECT_EQ(r->GetTop(), 1.0f);
  for (int i = 0; i < 3; ++i) r->Rotate90();
  EXPECT_EQ(r->GetLeft(), 1.0f);
  EXPECT_EQ(r->GetTop(), 3.0f);
  ExpectNear(RelPoints(r->GetObjects(0)), before);
  r->Rotate270();
  r->Rotate90();
  ExpectNear(RelPoints(r->GetObjects(0)), before);
  EXPECT_EQ(r->GetLeft(), 1.0f);

  r->FlipHorizontal();
  EXPECT_EQ(r->GetTop(), 4.0f);
  ExpectNear(RelPoints(r->GetObjects(0)), TDynCoordFArray{{1, 0}, {0.5, -2}});
  r->FlipVertical();
  EXPECT_EQ(r->GetLeft(), 2.0f);
  ExpectNear(RelPoints(r->GetObjects(0)), TDynCoordFArray{{-1, 0}, {-0.5, -2}});
  r->Resize(2, 0.5);
  EXPECT_EQ(r->GetLeft(), 4.0f);
  EXPECT_EQ(r->GetTop(), 2.0f);
  ExpectNear(RelPoints(r->GetObjects(0)), TDynCoordFArray{{-2, 0}, {-1, -1}});

  Ref<IPilePointDef> pile = r->AsPile();
  r->SetNumber(33);
  EXPECT_EQ(r->AsPile()->DefNumber(), 33);
  EXPECT_EQ(pile->Elements().size(), r->GetObjects(0)->AsPileElements().size());
}

TEST(PointDef, AssignDuplicatesObjectsAndCopiesValidParameters) {
  Ref<tObjPointDef> d = ThreeObjects();
  d->AddParameterLine("A=0.LineWidth;9.LineWidth");
  Ref<tObjPointDef> copy(new tObjPointDef());
  TSilentModeScope silent;
  copy->Assign(Ref<IMapObject>(d));
  EXPECT_EQ(copy->ParameterLine(0), "A=0.LineWidth");
  ASSERT_EQ(copy->FetchObjectCount(), 3);
  EXPECT_NE(copy->GetObjects(0).get(), d->GetObjects(0).get());
  Ref<IObjPointDef> contract(d);
  Ref<IObjPointDef> dup = contract->DuplicateDef();
  dup->ParameterApply("A", "5");
  EXPECT_EQ(Colour(d->GetObjects(0)), 1);  // the original is never changed by a drawing copy
  EXPECT_EQ(contract->Left(), 5.0f);
}

TEST(PointDef, InformationText) {
  Ref<tObjPointDef> d = ThreeObjects();
  d->PutName("Strom");
  d->AddParameterLine("A=0.LineWidth");
  const std::string info = InfoText(Ref<IMapObject>(d));
  EXPECT_EQ(info.rfind("Jméno definice: Strom\r\nRozměry definice: 10", 0), 0u) << info;
  EXPECT_NE(info.find("\r\nParametry:\r\n   1: A=0.LineWidth\r\n"), std::string::npos);
  EXPECT_NE(info.find("   Počet objektů: 3\r\n\r\nObjekt č. 1 druh Linie\r\n"), std::string::npos);
}

TEST(PointDef, NoMoreObjectsOrParametersThanSixteenBitsCount) {
  Ref<tObjPointDef> d(new tObjPointDef());
  Ref<IGrfObject> line = DefLine({{0, 0}, {1, 1}});
  for (int i = 0; i < 65535; ++i) d->ObjectAdd(line->DuplicateGrf());
  testlog::TLogMark mark;
  d->ObjectAdd(line->DuplicateGrf());
  d->ObjectInsert(line->DuplicateGrf(), 0);
  EXPECT_EQ(d->FetchObjectCount(), 65535);
  EXPECT_EQ(mark.Lines(), 2);
  for (int i = 0; i < 65535; ++i) ASSERT_TRUE(d->AddParameterLine("P" + std::to_string(i) + "=0.LineWidth"));
  EXPECT_FALSE(d->AddParameterLine("navíc=0.LineWidth"));
  d->SetParameter("jiný", {{0, akLineWidth}});
  EXPECT_EQ(d->GetParametersCount(), 65535);
  TGrfFileRec rec;
  ASSERT_TRUE(d->SaveToData(rec));
  Ref<tObjPointDef> back = LoadRowOk<tObjPointDef>(rec);
  EXPECT_EQ(back->FetchObjectCount(), 65535);
  EXPECT_EQ(back->GetParametersCount(), 65535);
}
