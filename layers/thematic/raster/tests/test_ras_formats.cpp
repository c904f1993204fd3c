// The stored forms of a pyramid that come from its builder: the "RasInfo" description in the
// table's identity and the "Clipes" clip stream of a tile.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "layers/thematic/raster/R_RasFormats.h"

namespace korvi {
namespace {

void Put16(std::string& S, std::uint16_t V) { S.append(reinterpret_cast<const char*>(&V), 2); }
void Put32(std::string& S, std::uint32_t V) { S.append(reinterpret_cast<const char*>(&V), 4); }

TEST(RasInfo, LevelsAndExtentSurviveTheirXmlText) {
  const TRasLevels levels{{7, 0.125, 64}, {3, 0.25, 128}, {250, 2.0, 1024}};
  const TMapRectF rect{{740000, 1040000}, {740512, 1040384}, 0};
  const std::string text = RasInfoToXml(levels, rect);
  EXPECT_NE(text.find("<RasInfo"), std::string::npos);
  // The pixel size goes out with three decimals and a point, whatever the user's locale.
  EXPECT_NE(text.find("0.125"), std::string::npos);
  EXPECT_NE(text.find("2.000"), std::string::npos);
  TRasInfo back;
  ASSERT_TRUE(RasInfoFromXml(text, back));
  EXPECT_EQ(back.Levels, levels);
  EXPECT_DOUBLE_EQ(back.Rect.P1.Y, 740000);
  EXPECT_DOUBLE_EQ(back.Rect.P1.X, 1040000);
  EXPECT_DOUBLE_EQ(back.Rect.P2.Y, 740512);
  EXPECT_DOUBLE_EQ(back.Rect.P2.X, 1040384);
}

TEST(RasInfo, DescriptionsOfOtherBuildersAndDamagedOnes) {
  struct Case {
    const char* Name;
    std::string Text;
    bool Parsed;
    TRasLevels Levels;
  };
  const std::string head = "<?xml version=\"1.0\"?>";
  const Case cases[] = {
      {"an older description has TileWidth instead of TileSize",
       head + "<RasInfo><Level><LevelId>1</LevelId><PixleSize>0.5</PixleSize><TileWidth>256</TileWidth></Level></RasInfo>",
       true,
       {{1, 0.5, 256}}},
      {"a decimal comma is read as well",
       head + "<RasInfo><Level><LevelId>0</LevelId><PixleSize>1,250</PixleSize><TileSize>512</TileSize></Level></RasInfo>",
       true,
       {{0, 1.25, 512}}},
      {"missing values take their defaults",
       head + "<RasInfo><Level></Level><Level><PixleSize>abc</PixleSize></Level></RasInfo>",
       true,
       {{0, 0, 0}, {0, 0, 0}}},
      {"an identity out of the byte's range is 0",
       head + "<RasInfo><Level><LevelId>300</LevelId><PixleSize>1</PixleSize><TileSize>-5</TileSize></Level></RasInfo>",
       true,
       {{0, 1, 0}}},
      {"no levels at all", head + "<RasInfo></RasInfo>", true, {}},
      {"an empty comment", "", false, {}},
      {"text that is no XML", "not xml at all <<<", false, {}},
  };
  for (const Case& c : cases) {
    TRasInfo info;
    EXPECT_EQ(RasInfoFromXml(c.Text, info), c.Parsed) << c.Name;
    EXPECT_EQ(info.Levels, c.Levels) << c.Name;
  }
}

TEST(RasClipes, RectangleEntriesAndPolygons) {
  // Two rectangle entries with names of different lengths, coordinates in thousandths.
  std::string rects;
  Put16(rects, 2);
  for (const auto& [name, y1, x1, y2, x2] :
       {std::tuple{std::string("okraj"), 740000500u, 1040000000u, 740100000u, 1040050250u},
        std::tuple{std::string(""), 1000u, 2000u, 3000u, 4000u}}) {
    Put16(rects, 0);
    Put32(rects, static_cast<std::uint32_t>(name.size()));
    rects += name;
    for (std::uint32_t v : {y1, x1, y2, x2}) Put32(rects, v);
  }
  TLines lines;
  ASSERT_EQ(BufReadRasClipes(rects, lines), rcOK);
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(lines[0].size(), 4u);
  EXPECT_DOUBLE_EQ(lines[0][0].Y, 740000.5);
  EXPECT_DOUBLE_EQ(lines[0][0].X, 1040000);
  EXPECT_DOUBLE_EQ(lines[0][2].Y, 740100);
  EXPECT_DOUBLE_EQ(lines[0][2].X, 1040050.25);
  EXPECT_DOUBLE_EQ(lines[1][1].Y, 3);
  EXPECT_DOUBLE_EQ(lines[1][1].X, 2);

  // The polygon form as the builder writes it, read back point for point.
  const TLines polys{{{740000, 1040000}, {740010.5, 1040000}, {740005, 1040020.125}}, {}};
  ASSERT_EQ(BufReadRasClipes(WriteRasClipes(polys), lines), rcOK);
  EXPECT_EQ(lines, polys);
}

TEST(RasClipes, StreamsThatCannotBeReadYieldNoPolygon) {
  std::string unknown;
  Put16(unknown, 32769);
  std::string shortEntry;
  Put16(shortEntry, 1);
  Put16(shortEntry, 0);
  Put32(shortEntry, 1000000);  // a name longer than the stream
  std::string shortPolygon = WriteRasClipes({{{1, 2}, {3, 4}, {5, 6}}});
  shortPolygon.resize(shortPolygon.size() - 3);
  const struct {
    const char* Name;
    std::string Data;
    TRasClipesResult Result;
  } cases[] = {
      {"first word above the polygon form", unknown, rcUnknownFormat},
      {"empty stream", "", rcTruncated},
      {"name runs past the end", shortEntry, rcTruncated},
      {"polygon cut inside a point", shortPolygon, rcTruncated},
  };
  for (const auto& c : cases) {
    TLines lines{{{1, 1}}};
    EXPECT_EQ(BufReadRasClipes(c.Data, lines), c.Result) << c.Name;
    EXPECT_TRUE(lines.empty()) << c.Name;
  }
  EXPECT_STREQ(RasClipesErrorText(rcUnknownFormat), "BufReadRasClipes: neznámý formát ořezu");
}

}  // namespace
}  // namespace korvi
