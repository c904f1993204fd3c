#include <gtest/gtest.h>

#include "mapview/T_MapCanvasGdi.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/tests/ObjTestKit.h"
#include "objects/tests/TestBytes.h"
#include "objects/tests/TestLog.h"

using namespace korvi;
using namespace korvi::objtestkit;
using korvi::testbytes::TB;
using korvi::testlog::TLogMark;

namespace {

Ref<tObjGroup> NewGroup() { return Ref<tObjGroup>(new tObjGroup()); }

Ref<TObjLine> Line(double Y, double X, std::int32_t Number = 0) {
  Ref<TObjLine> l(new TObjLine());
  l->SetNumber(Number);
  l->SetElements(TLines{{TMapCoordF{Y, X}, TMapCoordF{Y + 3, X + 4}}});
  return l;
}

Ref<tObjArea> Area(double Y, double X) {
  Ref<tObjArea> a(new tObjArea());
  a->SetElements(TLines{{TMapCoordF{Y, X}, TMapCoordF{Y + 2, X}, TMapCoordF{Y + 2, X + 2}, TMapCoordF{Y, X + 2}}});
  return a;
}

// A group of a line, an area, a point and a nested group with a line.
Ref<tObjGroup> Mixed() {
  Ref<tObjGroup> g = NewGroup();
  g->SetNumber(5);
  g->ObjectAdd(Ref<IGrfObjectCore>(Line(1000, 2000, 1)));
  g->ObjectAdd(Ref<IGrfObjectCore>(Area(1010, 2010)));
  Ref<TObjPoint> p(new TObjPoint());
  p->SetOrigin(TMapCoordF{1005, 2005});
  p->SetParameter("a", "b");
  g->ObjectAdd(Ref<IGrfObjectCore>(p));
  Ref<tObjGroup> inner = NewGroup();
  inner->ObjectAdd(Ref<IGrfObjectCore>(Line(1020, 2020, 9)));
  g->ObjectAdd(Ref<IGrfObjectCore>(inner));
  TOwnAttribs own = DefaultOwnAttribs();
  own.UseOutlineColor = true;
  own.OutlineColor = 12;
  g->SetOwnAttribs(own);
  return g;
}

std::vector<std::int32_t> Numbers(const Ref<tObjGroup>& G) {
  std::vector<std::int32_t> r;
  for (const auto& m : G->Members()) r.push_back(m->Number());
  return r;
}

}  // namespace

TEST(ObjGroup, MembersAndTheirPlaces) {
  Ref<tObjGroup> g = NewGroup();
  EXPECT_EQ(g->Kind(), 8);
  EXPECT_TRUE(MapRectIsNull(g->Rect(0)));
  TGrfFileRec rec;
  ASSERT_TRUE(g->SaveToData(rec));
  EXPECT_FALSE(g->EntityExist(gtDescription));
  for (int i = 0; i < 16; ++i) g->ObjectAdd(Ref<IGrfObjectCore>(Line(1000 + i, 2000, i)));
  EXPECT_EQ(g->Capacity(), 16);
  g->ObjectAdd(Ref<IGrfObjectCore>(Line(1100, 2000, 16)));
  EXPECT_EQ(g->Capacity(), 32);
  EXPECT_EQ(g->Members().size(), 17u);
  EXPECT_EQ(g->Member(3)->Definition(), gdGroup);

  Ref<tObjGroup> o = NewGroup();
  for (int i = 0; i < 4; ++i) o->ObjectAdd(Ref<IGrfObjectCore>(Line(1000, 2000, i)));
  o->ObjectBringTo(0, 3);
  EXPECT_EQ(Numbers(o), (std::vector<std::int32_t>{1, 2, 3, 0}));
  o->ObjectBringTo(3, 0);
  EXPECT_EQ(Numbers(o), (std::vector<std::int32_t>{0, 1, 2, 3}));
  o->ObjectInsert(Ref<IGrfObject>(Line(1, 1, 7)), 4);
  EXPECT_EQ(o->ObjectCount(), 5);
  const TLogMark mark;
  o->ObjectInsert(Ref<IGrfObject>(Line(1, 1, 8)), 6);
  EXPECT_EQ(o->ObjectCount(), 5);
  EXPECT_NE(mark.Text().find("tObjGroup: Index out of bounds in ObjectInsert (6)"), std::string::npos);
  EXPECT_EQ(o->ObjectFind(MakeGrfIdt(2, 0, 0, 7)), 4);

  // Places left empty are not measured, drawn or stored.
  o->SetObjectCount(7);
  EXPECT_NEAR(o->LineLength(), 5 * 5.0, 1e-9);
  Ref<tObjGroup> back = NewGroup();
  ASSERT_TRUE(o->SaveToData(rec));
  std::string log;
  ASSERT_TRUE(back->LoadFromData(rec, log)) << log;
  EXPECT_EQ(back->ObjectCount(), 5);

  // InArea is the mean over the members, not the capacity.
  Ref<tObjGroup> three = NewGroup();
  for (int i = 0; i < 3; ++i) three->ObjectAdd(Ref<IGrfObjectCore>(Line(1000 + i, 2000)));
  const TLines area{{TMapCoordF{990, 1990}, TMapCoordF{1020, 1990}, TMapCoordF{1020, 2020}, TMapCoordF{990, 2020}}};
  EXPECT_NEAR(three->InArea(area), 1.0, 1e-12);
}

TEST(ObjGroup, StoredFormsRoundTripNestedMembers) {
  Ref<tObjGroup> g = Mixed();
  TGrfFileRec rec;
  ASSERT_TRUE(g->SaveToData(rec));
  Ref<tObjGroup> b = NewGroup();
  std::string log;
  ASSERT_TRUE(b->LoadFromData(rec, log)) << log;
  EXPECT_TRUE(g->SameObject(Ref<IMapObject>(b)));
  ASSERT_EQ(b->ObjectCount(), 4);
  EXPECT_EQ(QueryInterface<IGrfPoint>(b->Member(2))->GetParameter("a"), "b");
  // The row form of a member holds its parts, not its identity.
  EXPECT_NEAR(QueryInterface<tObjGroup>(b->Member(3))->Member(0)->LineLength(), 5, 1e-9);
  EXPECT_EQ(b->OwnAttribs().OutlineColor, 12);

  Ref<IXmlNode> node = g->SaveToXML();
  ASSERT_TRUE(node);
  Ref<IMapObject> x = CreateMapObjectFromXML(node);
  ASSERT_TRUE(x);
  EXPECT_TRUE(g->SameObject(x));

  // Assign duplicates the members.
  Ref<tObjGroup> c = NewGroup();
  c->Assign(Ref<IMapObject>(g));
  EXPECT_NE(c->Member(0).get(), g->Member(0).get());
  EXPECT_TRUE(g->SameObject(Ref<IMapObject>(c)));
}

TEST(ObjGroup, HostileDescriptionsAreRefused) {
  // 70 groups, each the only member of the one before.
  TB deep;
  deep.u8(1);
  for (int i = 0; i < 70; ++i) deep.u8(241).u8(0).u32(1).u8(8);
  deep.u8(254);
  for (int i = 0; i < 70; ++i) deep.u8(254);
  Ref<tObjGroup> g = NewGroup();
  g->SetVersion(GrfCurrentVersion());
  TGrfReader r(deep.V.data() + 1, deep.V.size() - 1);
  EXPECT_THROW(g->LoadFromDataDyn(r), Exception);
  // An unknown kind byte.
  TB unknown = TB().u8(0).u32(1).u8(130).u8(254);
  TGrfReader ru(unknown.V.data(), unknown.V.size());
  EXPECT_THROW(g->LoadDescription(ru), Exception);
  // A count that the bytes cannot hold.
  TB many = TB().u8(0).u32(0x7FFFFFFF);
  TGrfReader rm(many.V.data(), many.V.size());
  EXPECT_THROW(g->LoadDescription(rm), Exception);
}

TEST(ObjGroup, DrawingImposesTheOwnAttributesOnDuplicates) {
  TRegistry reg;
  const TGrfDrawCfg cfg = PaletteDrawCfg();
  Ref<tObjGroup> g = NewGroup();
  Ref<TObjLine> l(new TObjLine());
  l->SetElements(TLines{{At(20, 100), At(180, 100)}});
  TLineDisplayRec d = LineDisplayDefault();
  d.LineWidth = TMapSize{3, muPixel};
  d.LineColor = 4;
  l->SetDisplayRec(d);
  g->ObjectAdd(Ref<IGrfObjectCore>(l));
  TOwnAttribs own = DefaultOwnAttribs();
  own.UseOutlineColor = true;
  own.OutlineColor = 9;
  g->SetOwnAttribs(own);
  QImage img = NewImage();
  Ref<TMapCanvasGdi> mc = MakeRef<TMapCanvasGdi>(img);
  SetMetreProjection(mc->Projection().get());
  g->DrawBody(mc.get(), cfg, dmNormal);
  EXPECT_EQ(img.pixel(100, 100), PaletteColorAlpha(mc.get(), cfg.Palette->Colors(), 9, 255));
  EXPECT_EQ(l->DisplayRec().LineColor, 4);  // the member keeps its colour
  own.UseOutlineColor = false;
  g->SetOwnAttribs(own);
  QImage img2 = NewImage();
  Ref<TMapCanvasGdi> mc2 = MakeRef<TMapCanvasGdi>(img2);
  SetMetreProjection(mc2->Projection().get());
  g->DrawBody(mc2.get(), cfg, dmNormal);
  EXPECT_EQ(img2.pixel(100, 100), PaletteColorAlpha(mc2.get(), cfg.Palette->Colors(), 4, 255));
}
