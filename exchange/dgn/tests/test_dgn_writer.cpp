// Files the writer writes, read by GDAL's ogrinfo: element types, levels, colours, weights,
// texts, database links and coordinates.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "exchange/dgn/DgnRead.h"
#include "exchange/dgn/DgnWrite.h"
#include "exchange/dgn/tests/DgnSampleFile.h"
#include "exchange/dgn/tests/DgnTestKit.h"
#include "rtl/CodePage.h"

namespace korvi {
namespace {

using dgntest::OgrFeature;

using dgntest::HaveTool;
using dgntest::Numbers;
using dgntest::OgrFeatures;
using dgntest::RunCommand;
using dgntest::WriteSample;

struct WriterTest : ::testing::Test {
  std::filesystem::path Dir = dgntest::TempDir("writer");
  ~WriterTest() override { std::filesystem::remove_all(Dir); }
};

TEST_F(WriterTest, OgrinfoReadsWhatWeWrite) {
  if (!HaveTool("ogrinfo")) GTEST_SKIP() << "ogrinfo is missing";
  const auto path = Dir / "ogr.dgn";
  WriteSample(path);
  int status = 0;
  const std::string out = RunCommand("ogrinfo -ro -al " + path.string(), status);
  ASSERT_EQ(status, 0) << out;
  const auto f = OgrFeatures(out);
  std::vector<std::string> types;
  for (const auto& x : f) types.push_back(x.Fields.count("Type") ? x.Fields.at("Type") : "?");
  // GDAL leaves out the non-graphic elements and shows a complex shape's and a cell's parts.
  ASSERT_GE(f.size(), 8u) << out;
  auto find = [&](const std::string& Type) -> const OgrFeature* {
    for (const auto& x : f)
      if (x.Fields.count("Type") && x.Fields.at("Type") == Type) return &x;
    return nullptr;
  };
  const OgrFeature* line = find("3");
  ASSERT_NE(line, nullptr) << out;
  EXPECT_EQ(line->Fields.at("Level"), "2");
  EXPECT_EQ(line->Fields.at("ColorIndex"), "3");
  EXPECT_EQ(line->Fields.at("EntityNum"), "7");
  EXPECT_EQ(line->Fields.at("MSLink"), "1234");
  const auto c = Numbers(line->Geometry);
  ASSERT_GE(c.size(), 4u) << line->Geometry;
  // GDAL's X is the design file's X: the map's Y.
  EXPECT_NEAR(c[0], -744123.456, 0.001);
  EXPECT_NEAR(c[1], -1043210.789, 0.001);
  EXPECT_NEAR(c[2], -744100.001, 0.001);
  EXPECT_NEAR(c[3], -1043200.002, 0.001);
  const OgrFeature* ls = find("4");
  ASSERT_NE(ls, nullptr);
  EXPECT_EQ(ls->Fields.at("Level"), "5");
  EXPECT_EQ(ls->Fields.at("ColorIndex"), "4");
  EXPECT_EQ(ls->Fields.at("Weight"), "3");
  const auto lc = Numbers(ls->Geometry);
  ASSERT_EQ(lc.size(), 6u) << ls->Geometry;
  EXPECT_NEAR(lc[2], -744010.5, 0.001);
  EXPECT_NEAR(lc[3], -1043001.25, 0.001);
  const OgrFeature* sh = find("6");
  ASSERT_NE(sh, nullptr);
  EXPECT_EQ(sh->Fields.at("Level"), "1");
  EXPECT_NE(sh->Geometry.find("POLYGON"), std::string::npos) << sh->Geometry;
  const OgrFeature* cs = find("14");
  ASSERT_NE(cs, nullptr) << out;
  EXPECT_EQ(cs->Fields.at("ColorIndex"), "6");
  EXPECT_GE(Numbers(cs->Geometry).size(), 2u * 150);
  const OgrFeature* t = find("17");
  ASSERT_NE(t, nullptr);
  // Design-file texts are 8-bit: GDAL shows the Windows-1250 bytes as they stand.
  EXPECT_EQ(t->Fields.at("Text"), Utf8ToCp1250("Lípa srdčitá"));
  const auto tc = Numbers(t->Geometry);
  ASSERT_GE(tc.size(), 2u);
  EXPECT_NEAR(tc[0], -744200, 0.001);
  EXPECT_NEAR(tc[1], -1043300, 0.001);
  EXPECT_NE(find("15"), nullptr);
  EXPECT_NE(find("16"), nullptr);
  // The colour table: GDAL's style of the line names colour 3 of the standard palette.
  ASSERT_TRUE(line->Fields.count("Style")) << out;
  EXPECT_NE(line->Fields.at("Style").find("c:#ff0000"), std::string::npos) << line->Fields.at("Style");
}

}  // namespace
}  // namespace korvi
