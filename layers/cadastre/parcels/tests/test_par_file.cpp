// The parcel layer's label table on the engine: writes that replace or add by parcel number,
// reads and deletes by number and by register id, and the labels inside map rectangles against
// a plain walk over the same records.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/cadastre/parcels/S_ParFile.h"

const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi {
namespace {

tPlotRec Plot(std::int32_t Cad, std::uint32_t Tribe, std::uint16_t Sap, std::uint8_t Part, const std::string& Id,
              std::uint32_t Y, std::uint32_t X) {
  tPlotRec r;
  r.PlotID.CadNumber = Cad;
  r.PlotID.PlotNumber.Make(Tribe, Sap, Part);
  r.ISKN_ID = Id;
  r.Point.Y = Y;
  r.Point.X = X;
  r.CharAscent = 25;
  r.Rotation = 0.5f;
  r.FontStyle = 2;
  r.FontType = ftTimes;
  r.Justify = 0x0102;
  return r;
}

class ParFile : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    TJivError error;
    File = TParFile::Open("DATA", "Plot_Lst", TjivTableOpenOptions{ooCanCreate, ooTestType, ooTestVersion, ooTestRecordSize},
                          error);
    ASSERT_TRUE(File) << error.ToString();
  }
  void TearDown() override {
    File = nullptr;
    TablesFixture::TearDown();
  }
  Ref<IPARFile> File;
};

TEST_F(ParFile, WritesReadsAndDeletesByNumberAndRegisterId) {
  EXPECT_EQ(File->RecordSize(), 35u);
  ASSERT_TRUE(File->RecordWrite(Plot(600001, 12, 0, 0, "3001", 1000, 2000)));
  ASSERT_TRUE(File->RecordWrite(Plot(600001, 12, 3, 0, "3002", 1100, 2100)));
  ASSERT_TRUE(File->RecordWrite(Plot(600001, 40, 0, 0, "", 1200, 2200)));
  EXPECT_EQ(File->RecordCount(), 3u);
  // The same number again replaces the record.
  ASSERT_TRUE(File->RecordWrite(Plot(600001, 12, 3, 0, "3002b", 1150, 2150)));
  EXPECT_EQ(File->RecordCount(), 3u);

  tPlotRec r;
  ASSERT_TRUE(File->RecordRead(Plot(600001, 12, 3, 0, "", 0, 0).PlotID, r));
  EXPECT_EQ(r.ISKN_ID, "3002b");
  EXPECT_EQ(r.Point.Y, 1150u);
  EXPECT_EQ(r.Point.X, 2150u);
  EXPECT_EQ(r.CharAscent, 25);
  EXPECT_FLOAT_EQ(r.Rotation, 0.5f);
  EXPECT_EQ(r.FontStyle, 2);
  EXPECT_EQ(r.FontType, ftTimes);
  EXPECT_EQ(r.Justify, 0x0102);
  ASSERT_TRUE(File->RecordRead(std::string("3001"), r));
  EXPECT_EQ(r.PlotID.PlotNumber.Tribe, 12u);
  EXPECT_EQ(r.PlotID.PlotNumber.Sap, 0);
  EXPECT_FALSE(File->RecordRead(std::string("3002"), r));
  EXPECT_EQ(r.ISKN_ID, "");

  const tPlotID missing = Plot(600001, 12, 0, 1, "", 0, 0).PlotID;
  struct TCase {
    tPlotID ID;
    bool Exists;
    const char* Id;
  };
  const TCase cases[] = {{Plot(600001, 12, 0, 0, "", 0, 0).PlotID, true, "3001"},
                         {Plot(600001, 40, 0, 0, "", 0, 0).PlotID, true, ""},
                         {missing, false, ""},
                         {Plot(600002, 12, 0, 0, "", 0, 0).PlotID, false, ""}};
  for (const TCase& c : cases) {
    EXPECT_EQ(File->RecordExist(c.ID), c.Exists) << c.ID.PlotNumber.ToString();
    EXPECT_EQ(File->GetISKNID(c.ID), c.Id) << c.ID.PlotNumber.ToString();
  }

  // A register id longer than stored is cut to 30 characters.
  ASSERT_TRUE(File->RecordWrite(Plot(600001, 99, 0, 0, std::string(40, '7'), 1, 1)));
  EXPECT_EQ(File->GetISKNID(Plot(600001, 99, 0, 0, "", 0, 0).PlotID), std::string(30, '7'));

  EXPECT_FALSE(File->RecordDelete(missing));
  EXPECT_TRUE(File->RecordDelete(Plot(600001, 12, 0, 0, "", 0, 0).PlotID));
  EXPECT_FALSE(File->RecordExist(Plot(600001, 12, 0, 0, "", 0, 0).PlotID));
  EXPECT_TRUE(File->RecordDelete(std::string("3002b")));
  EXPECT_FALSE(File->RecordDelete(std::string("3002b")));
  EXPECT_EQ(File->RecordCount(), 2u);
  EXPECT_TRUE(File->Clear());
  EXPECT_EQ(File->RecordCount(), 0u);
}

// The labels inside a rectangle are those a plain walk finds inside it.
TEST_F(ParFile, LabelsInsideRectangles) {
  std::mt19937 rnd(119);
  std::vector<tPlotRec> all;
  for (std::uint32_t i = 1; i <= 700; ++i) {
    const tPlotRec r = Plot(600001, i, static_cast<std::uint16_t>(i % 3), 0, std::to_string(3000 + i),
                            740000000u + rnd() % 2000000u, 1040000000u + rnd() % 2000000u);
    ASSERT_TRUE(File->RecordWrite(r));
    all.push_back(r);
  }
  struct TRect {
    double Y1, X1, Y2, X2;
  };
  const TRect rects[] = {{740000.0, 1040000.0, 742000.0, 1042000.0}, {740500.25, 1040250.5, 741000.75, 1041900.0},
                         {741999.0, 1040000.0, 742000.0, 1040001.0}, {741000.0, 1041000.0, 740000.0, 1042000.0}};
  int nonEmpty = 0;
  for (const TRect& c : rects) {
    TMapRectF rect;
    rect.P1 = {c.Y1, c.X1};
    rect.P2 = {c.Y2, c.X2};
    std::set<std::uint32_t> expected, got;
    const auto milli = [](double V) { return static_cast<std::int64_t>(std::llround(V * 1000.0)); };
    for (const tPlotRec& r : all)
      if (r.Point.Y >= milli(c.Y1) && r.Point.Y <= milli(c.Y2) && r.Point.X >= milli(c.X1) && r.Point.X <= milli(c.X2))
        expected.insert(r.PlotID.PlotNumber.Tribe);
    const int result = File->ReadRecords(false, "", [&](const tPlotRec& r) {
      EXPECT_EQ(r.ISKN_ID, std::to_string(3000 + r.PlotID.PlotNumber.Tribe));
      got.insert(r.PlotID.PlotNumber.Tribe);
    }, rect);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(got, expected) << c.Y1 << " " << c.X1;
    nonEmpty += !expected.empty();
  }
  EXPECT_GE(nonEmpty, 2);
  // The range and the filter are gone afterwards: every record is read again.
  int count = 0;
  File->First();
  tPlotRec r;
  while (File->RecordRead(r)) {
    ++count;
    File->Next();
    if (count > 800) break;
  }
  EXPECT_EQ(count, 700);
}

// A stored table of another form does not open.
TEST_F(ParFile, RefusesAnotherForm) {
  TjivFields fields = PlotLstFields;
  fields.pop_back();
  TjivTableInfo info = TParFile::TableInfo();
  info.RecordSize = 33;
  ASSERT_TRUE(Mgr->TableCreate("eng", "DATA", "Plot_Old", "", fields, PlotLstIndices, info, true, ""));
  TJivError error;
  EXPECT_FALSE(TParFile::Open("DATA", "Plot_Old", TjivTableOpenOptions{ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices}, error));
  EXPECT_NE(error, jivNone);
  const Ref<IPARFile> attached = TParFile::Attach("DATA", "Plot_Old");
  ASSERT_TRUE(attached);
  tPlotRec r;
  EXPECT_FALSE(attached->RecordRead(Plot(600001, 1, 0, 0, "", 0, 0).PlotID, r));
  EXPECT_EQ(attached->ReadRecords(false, "", nullptr, TMapRectF{}), 2);
}

}  // namespace
}  // namespace korvi
