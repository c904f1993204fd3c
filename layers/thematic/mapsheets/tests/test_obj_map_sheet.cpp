// The sheet object: its rectangle is its contour, its copies keep the sheet, a clear empties it,
// and its measures are the rectangle's whatever angle is asked.

#include <gtest/gtest.h>

#include "layers/thematic/mapsheets/T_ObjMapSheet.h"
#include "mapview/I_MapServices.h"

namespace korvi {
namespace {

const TMapCoordF SheetBase{29 * 25000.0, 52 * 20000.0};

Ref<TObjMapSheet> Sheet(TMapSheetScale Scale, std::int32_t Number) {
  Ref<TObjMapSheet> s(new TObjMapSheet());
  s->SetMapSheetRec({Scale, "B", Number});
  s->SetMapSheetRect(MapSheetRect(SheetBase, Scale, Number));
  s->SetIdt(MapSheetIdt(SheetBase, Scale, Number));
  return s;
}

TEST(ObjMapSheet, TheRectangleIsTheContour) {
  Ref<TObjMapSheet> s = Sheet(ss5000, 70);
  EXPECT_EQ(s->LayerType(), ltMsh);
  EXPECT_EQ(s->Kind(), 3);
  ASSERT_EQ(s->ElementCount(), 1);
  const TDynCoordFArray c = s->GetElementCoords(0);
  ASSERT_EQ(c.size(), 4u);
  const TMapRectF r = MapSheetRect(SheetBase, ss5000, 70);
  EXPECT_DOUBLE_EQ(s->AreaSize(), 2500.0 * 2000.0);
  for (float angle : {0.0f, 0.7f}) {
    const TMapRectF got = s->Rect(angle);
    EXPECT_EQ(got.P1.Y, r.P1.Y);
    EXPECT_EQ(got.P1.X, r.P1.X);
    EXPECT_EQ(got.P2.Y, r.P2.Y);
    EXPECT_EQ(got.P2.X, r.P2.X);
    EXPECT_EQ(got.Angle, 0);
  }
  // A sheet's half inside a given area.
  const TLines half{{r.P1, TMapCoordF{r.P1.Y, r.P2.X}, TMapCoordF{(r.P1.Y + r.P2.Y) / 2, r.P2.X},
                     TMapCoordF{(r.P1.Y + r.P2.Y) / 2, r.P1.X}}};
  EXPECT_NEAR(s->InArea(half), 0.5, 1e-9);
  const TLines away{{TMapCoordF{0, 0}, TMapCoordF{0, 10}, TMapCoordF{10, 10}, TMapCoordF{10, 0}}};
  EXPECT_EQ(s->InArea(away), 0);
}

TEST(ObjMapSheet, CopiesKeepTheSheetAndAClearEmptiesIt) {
  Ref<TObjMapSheet> s = Sheet(ss250, 25599);
  Ref<IObjMapSheet> d = QueryInterface<IObjMapSheet>(s->Duplicate());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->MapSheetRec(), (TMapSheetRec{ss250, "B", 25599}));
  EXPECT_EQ(d->MapSheetRect().P1.Y, s->MapSheetRect().P1.Y);
  EXPECT_EQ(d->MapSheetRect().P2.X, s->MapSheetRect().P2.X);
  EXPECT_EQ(d->Idt(), s->Idt());
  EXPECT_EQ(d->GetElementCoords(0), s->GetElementCoords(0));

  Ref<TObjMapSheet> other = Sheet(ss2000, 3);
  other->Assign(s);
  EXPECT_EQ(other->MapSheetRec(), s->MapSheetRec());
  EXPECT_EQ(other->GetElementCoords(0), s->GetElementCoords(0));

  s->Clear();
  EXPECT_EQ(s->MapSheetRec(), TMapSheetRec{});
  EXPECT_EQ(s->LayerType(), ltMsh);
  EXPECT_TRUE(s->BodyDraw());
  EXPECT_TRUE(s->LabelDraw());
  EXPECT_EQ(s->Kind(), 3);
}

}  // namespace
}  // namespace korvi
