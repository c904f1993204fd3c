// The sheet division: rectangles, numbers and names of the examples, every generated sheet found
// again at its centre, the names read back, and the identities of all kinds decoded to the same
// sheet (the 1:250 kind included, whose numbers do not fit the identity number alone).

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "layers/thematic/mapsheets/R_MapSheetDivision.h"

namespace korvi {
namespace {

// A base sheet 29 widths and 52 heights from the grid's origin.
const TMapCoordF Base{29 * 25000.0, 52 * 20000.0};

const TMapSheetScale AllScales[] = {ss50000, ss5000, ss2000, ss1000, ss500, ss250};

TEST(MapSheetDivision, PointOfTheExampleInEveryKind) {
  // 17.6 km in Y and 1.5 km in X from the base origin.
  const TMapCoordF p{Base.Y + 17600, Base.X + 1500};
  struct TCase {
    TMapSheetScale Scale;
    std::int32_t Number;
    const char* Name;
    double Y1, X1, Y2, X2;  // from the base origin
  };
  const TCase cases[] = {
      {ss50000, 0, "B", 0, 0, 25000, 20000},
      {ss5000, 70, "B 7-0", 17500, 0, 20000, 2000},
      {ss2000, 281, "B 7-0/4", 17500, 1000, 18750, 2000},
      // 17.6 km is in the lower half of 17.5 to 18.125 km in Y, 1.5 km in the upper half of 1 to
      // 2 km in X: quadrant 4, then 1.5 km starts the upper half of 1.5 to 2 km again.
      {ss1000, 28 * 40 + 3, "B 7-0/44", 17500, 1500, 18125, 2000},
      {ss500, 56 * 80 + 6, "B 7-0/442", 17500, 1500, 17812.5, 1750},
      {ss250, 112 * 160 + 12, "B 7-0/4422", 17500, 1500, 17656.25, 1625},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(MapSheetScaleInfo(c.Scale).LongName);
    EXPECT_EQ(MapSheetNumber(p, c.Scale), c.Number);
    EXPECT_EQ(MapSheetName("B", c.Scale, c.Number), c.Name);
    const TMapRectF r = MapSheetRect(Base, c.Scale, c.Number);
    EXPECT_DOUBLE_EQ(r.P1.Y - Base.Y, c.Y1);
    EXPECT_DOUBLE_EQ(r.P1.X - Base.X, c.X1);
    EXPECT_DOUBLE_EQ(r.P2.Y - Base.Y, c.Y2);
    EXPECT_DOUBLE_EQ(r.P2.X - Base.X, c.X2);
    EXPECT_EQ(r.Angle, 0);
  }
}

TEST(MapSheetDivision, NamesOfTheQuadrants) {
  // The four 1:2000 sheets of 1:5000 sheet 7-3: Y grows to the west and X to the south.
  struct TCase {
    int Row, Column;  // of the 1:2000 sheet inside the base sheet
    const char* Name;
  };
  const TCase cases[] = {{15, 6, "B 7-3/1"}, {14, 6, "B 7-3/2"}, {15, 7, "B 7-3/3"}, {14, 7, "B 7-3/4"}};
  for (const TCase& c : cases) EXPECT_EQ(MapSheetName("B", ss2000, c.Row * 20 + c.Column), c.Name);
  // Inside 7-3/2 a point in the south-west quarter (3), inside that 1:1000 sheet's south-east
  // quarter (4) at its north-east corner (2).
  EXPECT_EQ(MapSheetName("B", ss250, MapSheetNumber({Base.Y + 14 * 1250 + 625, Base.X + 6 * 1000 + 750}, ss250)),
            "B 7-3/2342");
}

TEST(MapSheetDivision, EverySheetIsFoundAtItsCentreAndByItsName) {
  for (TMapSheetScale s : AllScales) {
    const TMapSheetScaleInfo& info = MapSheetScaleInfo(s);
    std::set<std::string> names;
    for (std::int32_t n = 0; n < info.N * info.N; ++n) {
      const TMapRectF r = MapSheetRect(Base, s, n);
      const TMapCoordF centre{(r.P1.Y + r.P2.Y) / 2, (r.P1.X + r.P2.X) / 2};
      ASSERT_EQ(MapSheetNumber(centre, s), n) << info.LongName;
      ASSERT_EQ(MapSheetBaseOrigin(centre).Y, Base.Y);
      ASSERT_EQ(MapSheetBaseOrigin(centre).X, Base.X);
      const std::string name = MapSheetName("B", s, n);
      names.insert(name);
      TMapSheetScale parsedScale;
      std::int32_t parsedNumber = -1;
      ASSERT_TRUE(ParseMapSheetNumber(name.size() > 2 ? name.substr(2) : "", parsedScale, parsedNumber)) << name;
      ASSERT_EQ(parsedScale, s) << name;
      ASSERT_EQ(parsedNumber, n) << name;
      // The identity decodes to the same sheet.
      const TGrfIdt idt = MapSheetIdt(Base, s, n);
      TMapCoordF origin;
      TMapSheetScale idScale;
      std::int32_t idNumber = -1;
      ASSERT_TRUE(MapSheetFromIdt(idt, origin, idScale, idNumber)) << idt.ToString();
      ASSERT_EQ(idScale, s);
      ASSERT_EQ(idNumber, n);
      ASSERT_EQ(origin.Y, Base.Y);
      ASSERT_EQ(origin.X, Base.X);
    }
    EXPECT_EQ(static_cast<int>(names.size()), info.N * info.N) << "names are unique in " << info.LongName;
  }
}

TEST(MapSheetDivision, IdentityNumbers) {
  EXPECT_EQ(MapSheetIdNumber(Base, ss5000, 70), 70 * 100000 + 1 * 10000 + 29 * 100 + 52);
  TMapCoordF origin;
  TMapSheetScale s;
  std::int32_t n;
  MapSheetFromIdNumber(70 * 100000 + 1 * 10000 + 29 * 100 + 52, origin, s, n);
  EXPECT_EQ(n, 70);
  EXPECT_EQ(s, ss5000);
  EXPECT_EQ(origin.Y, Base.Y);
  EXPECT_EQ(origin.X, Base.X);
  const TGrfIdt five = MapSheetIdt(Base, ss5000, 70);
  EXPECT_EQ(five, TGrfIdt::Make(3, 2, 0, 70 * 100000 + 10000 + 2952));
  // The last 1:250 sheet: its number would overflow the identity number.
  const TGrfIdt last = MapSheetIdt(Base, ss250, 25599);
  EXPECT_EQ(last, TGrfIdt::Make(3, 6, 25599, 5 * 10000 + 2952));
}

TEST(MapSheetDivision, IdentitiesThatAreNoSheet) {
  const TGrfIdt good = MapSheetIdt(Base, ss2000, 281);
  struct TCase {
    const char* What;
    TGrfIdt Idt;
  };
  const TCase cases[] = {
      {"a line's kind", TGrfIdt::Make(2, good.Level, 0, good.Number)},
      {"level of another kind", TGrfIdt::Make(3, 4, 0, good.Number)},
      {"Specif on a kind that has none", TGrfIdt::Make(3, good.Level, 1, good.Number)},
      {"number beyond the kind's sheets", TGrfIdt::Make(3, 3, 0, 400 * 100000 + 20000 + 2952)},
      {"kind beyond 1:250", TGrfIdt::Make(3, 7, 0, 60000 + 2952)},
      {"negative number", TGrfIdt::Make(3, 1, 0, -2952)},
      {"1:250 with a number part", TGrfIdt::Make(3, 6, 5, 100000 + 50000 + 2952)},
      {"1:250 beyond its sheets", TGrfIdt::Make(3, 6, 25600, 50000 + 2952)},
      {"1:250 with a negative Specif", TGrfIdt::Make(3, 6, -1, 50000 + 2952)},
  };
  for (const TCase& c : cases) {
    TMapCoordF origin;
    TMapSheetScale s;
    std::int32_t n;
    EXPECT_FALSE(MapSheetFromIdt(c.Idt, origin, s, n)) << c.What;
  }
}

TEST(MapSheetDivision, SheetNumberTexts) {
  struct TCase {
    const char* Text;
    bool Ok;
    TMapSheetScale Scale;
    std::int32_t Number;
  };
  const TCase cases[] = {
      {"", true, ss50000, 0},
      {"  ", true, ss50000, 0},
      {"7-3", true, ss5000, 73},
      {" 7-3 ", true, ss5000, 73},
      {"0-0", true, ss5000, 0},
      {"9-9", true, ss5000, 99},
      {"7-0/4", true, ss2000, 281},
      {"7-3/2244", true, ss250, 112 * 160 + 51},
      {"7", false, ss50000, 0},
      {"7-", false, ss50000, 0},
      {"7-3/", false, ss50000, 0},
      {"7-3/5", false, ss50000, 0},
      {"7-3/0", false, ss50000, 0},
      {"7-3/22441", false, ss50000, 0},
      {"7-3-2", false, ss50000, 0},
      {"17-3", false, ss50000, 0},
      {"a-3", false, ss50000, 0},
      {"7-3/2a", false, ss50000, 0},
      {"7 - 3", false, ss50000, 0},
  };
  for (const TCase& c : cases) {
    TMapSheetScale s = ss50000;
    std::int32_t n = -1;
    const bool ok = ParseMapSheetNumber(c.Text, s, n);
    EXPECT_EQ(ok, c.Ok) << '"' << c.Text << '"';
    if (ok && c.Ok) {
      EXPECT_EQ(s, c.Scale) << c.Text;
      EXPECT_EQ(n, c.Number) << c.Text;
    }
  }
  // "7-3/2244": twice the north-east quadrant (the lower halves), then twice the south-east one
  // (the upper half in X): 1:250 sheet 3 of the 1:5000 sheet's first row.
  TMapSheetScale s;
  std::int32_t n;
  ASSERT_TRUE(ParseMapSheetNumber("7-3/2244", s, n));
  EXPECT_EQ(s, ss250);
  const TMapRectF r = MapSheetRect(Base, s, n);
  EXPECT_DOUBLE_EQ(r.P1.Y - Base.Y, 7 * 2500);
  EXPECT_DOUBLE_EQ(r.P1.X - Base.X, 3 * 2000 + 3 * 125);
  EXPECT_EQ(MapSheetName("B", s, n), "B 7-3/2244");
}

TEST(MapSheetDivision, PointsBeforeTheGridKeepNumbersInRange) {
  for (TMapSheetScale s : AllScales) {
    const std::int32_t n = MapSheetNumber({-1.0, -1.0}, s);
    const int max = MapSheetScaleInfo(s).N * MapSheetScaleInfo(s).N;
    EXPECT_GE(n, 0);
    EXPECT_LT(n, max);
    // Just before the origin lies the last row and column of the base sheet before it.
    EXPECT_EQ(n, max - 1);
  }
}

}  // namespace
}  // namespace korvi
